// Cox fits for (start, stop] data.  References: statsmodels' PHReg with
// entry times (black box) for the Breslow and Efron fits, and a brute-force
// enumeration of the exact partial likelihood in Python.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stats/survival/survival.h"

namespace {

// Runs the start-stop Cox routines on small data sets and compares them with stored references or
// with each other. The wrappers take the data by value, hand the routine work arrays sized from n
// and p, and return what it wrote in an Out. A maxiter of 0 evaluates the model at the given
// coefficients, while 30 lets it fit. Covariates are stored by column, and a 1 in strata marks the
// last row of a stratum.
struct Ag {
  std::vector<double> start, stop, x, off, wt;
  std::vector<s_int> event, strata;
};

// Two strata, rows 0-6 and 7-11, with stop ascending in each and events ahead of censored rows at
// a tied stop. Late entry changes the risk sets: row 3 is (1.5, 3], so it counts at time 2 but not
// at time 1.
Ag sample() {
  Ag d;
  d.start = {0, 0.5, 0, 1.5, 0, 0.5, 2.5, 0, 0, 1.5, 0.5, 0};
  d.stop = {1, 2, 2, 3, 4, 4, 5, 1, 1, 3, 3, 6};
  d.event = {1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 0, 1};
  d.strata = {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  d.x = {0.5, 1.2, -0.3, 0.8, 2.0, -1.0, 0.1, 1.5, -0.5, 0.3, 0.9, -1.2,
         1,   0,   1,    1,   0,   0,    1,   0,   1,    1,   0,   1};
  d.off = {0.1, 0, -0.2, 0, 0.3, 0, 0, 0.1, 0, 0, -0.1, 0.2};
  d.wt.assign(12, 1.0);
  return d;
}

struct Out {
  std::vector<double> beta, u, imat, loglik{0, 0};
  // -5 matches neither expected flag (2 or 0), so a routine that leaves flag unset fails the
  // checks.
  s_int maxiter, flag = -5;
  double sctest;
};

Out agfit2(Ag d, double method, std::vector<double> b, s_int maxiter) {
  s_int n = static_cast<s_int>(d.stop.size()), p = static_cast<s_int>(b.size());
  Out o;
  o.beta = b;
  o.u.assign(p, 0);
  o.imat.assign(p * p, 0);
  o.maxiter = maxiter;
  // The last argument carries the tie method in: 0 for Breslow, 1 for Efron.
  o.sctest = method;
  // For p = 2 and n = 12 this is 8 + 6 + 12 = 26 doubles; agexact passes one p x p block less, 22.
  std::vector<double> means(p), work(2 * p * p + 3 * p + n);
  std::vector<s_int> end(n);
  double eps = 1e-10, tol = 1e-9;
  S_agfit2(&o.maxiter, &n, &p, d.start.data(), d.stop.data(), d.event.data(), d.x.data(),
           d.off.data(), d.wt.data(), d.strata.data(), means.data(), o.beta.data(), o.u.data(),
           o.imat.data(), o.loglik.data(), &o.flag, work.data(), end.data(), &eps, &tol,
           &o.sctest);
  return o;
}

Out agexact(Ag d, std::vector<double> b, s_int maxiter) {
  s_int n = static_cast<s_int>(d.stop.size()), p = static_cast<s_int>(b.size());
  Out o;
  o.beta = b;
  o.u.assign(p, 0);
  o.imat.assign(p * p, 0);
  o.maxiter = maxiter;
  std::vector<double> means(p), work(p * p + 3 * p + n);
  std::vector<s_int> work2(n);
  double eps = 1e-10, tol = 1e-9;
  S_agexact(&o.maxiter, &n, &p, d.start.data(), d.stop.data(), d.event.data(), d.x.data(),
            d.off.data(), d.strata.data(), means.data(), o.beta.data(), o.u.data(),
            o.imat.data(), o.loglik.data(), &o.flag, work.data(), work2.data(), &eps, &tol,
            &o.sctest);
  return o;
}

// ll0, u0 and inv0 belong to the coefficients (0.2, -0.3); beta and llfit belong to the converged
// fit.
struct Ref {
  double method, ll0, u0[2], inv0[4], beta[2], llfit;
};
const Ref kRefs[] = {
    {0, -11.716492395061877, {-0.26468602387758167, 2.361691568676524},
     {0.1481842410651671, 0.18517085499196065, 0.18517085499196065, 0.8283308375932477},
     {1.0918751448694504, 2.2684378954641256}, -9.22537815376499},
    {1, -11.215689512657525, {-0.16866603958438509, 2.3569470488069806},
     {0.14380569455342224, 0.17767424921157224, 0.17767424921157224, 0.8167020146952944},
     {1.107167574635167, 2.2829402837227675}, -8.707716501500038},
};

TEST(Agfit2, AgreesWithAnIndependentFitWithEntryTimes) {
  for (const Ref &r : kRefs) {
    Out o = agfit2(sample(), r.method, {0.2, -0.3}, 0);
    EXPECT_EQ(o.flag, 2);
    EXPECT_NEAR(o.loglik[0], r.ll0, 1e-10);
    for (int i = 0; i < 2; i++) EXPECT_NEAR(o.u[i], r.u0[i], 1e-10);
    for (int i = 0; i < 4; i++) EXPECT_NEAR(o.imat[i], r.inv0[i], 1e-10);
    Out f = agfit2(sample(), r.method, {0, 0}, 30);
    EXPECT_EQ(f.flag, 2);
    EXPECT_NEAR(f.loglik[1], r.llfit, 1e-8);
    // The likelihood is flat at its maximum, so an error in beta changes it only to second order;
    // beta therefore gets the looser tolerance.
    for (int i = 0; i < 2; i++) EXPECT_NEAR(f.beta[i], r.beta[i], 1e-5);
  }
}

TEST(Agexact, MatchesBruteForceEnumeration) {
  // Ties make this differ from both approximations: at time 2 the first stratum has two events
  // among five rows at risk, so the exact denominator sums over 10 pairs.
  Out o = agexact(sample(), {0.2, -0.3}, 0);
  EXPECT_EQ(o.flag, 0);
  EXPECT_NEAR(o.loglik[0], -9.727902188928056, 1e-10);
  Out z = agexact(sample(), {0, 0}, 0);
  EXPECT_NEAR(z.loglik[0], -9.443603541044043, 1e-10);
}

TEST(Agfit, UntiedRightCensoredDataGiveOneLikelihood) {
  // Distinct times, start 0, unit weights, one stratum.
  Ag d;
  d.stop = {1, 2, 3, 4, 5, 6};
  d.start.assign(6, 0);
  d.event = {1, 0, 1, 1, 0, 1};
  d.strata = {0, 0, 0, 0, 0, 1};
  d.x = {0.3, -1, 2, 0.5, 1, -0.2};
  d.off.assign(6, 0);
  d.wt.assign(6, 1);
  Out ag = agfit2(d, 0, {0.4}, 0), ex = agexact(d, {0.4}, 0);
  s_int maxiter = 0, n = 6, p = 1, flag;
  // S_coxfit2 gets 2p^2 + 3p + 2n work doubles, here 17. The copies keep d unchanged for the null
  // model below.
  std::vector<double> time = d.stop, x = d.x, beta = {0.4}, u(1), imat(1), ll(2), means(1),
                      work(2 + 3 + 12);
  double eps = 1e-9, tol = 1e-9, sc = 0;
  std::vector<s_int> status = d.event, strata = d.strata;
  S_coxfit2(&maxiter, &n, &p, time.data(), status.data(), x.data(), d.off.data(), d.wt.data(),
            strata.data(), means.data(), beta.data(), u.data(), imat.data(), ll.data(), &flag,
            work.data(), &eps, &tol, &sc);
  EXPECT_NEAR(ag.loglik[0], ll[0], 1e-12);
  EXPECT_NEAR(ex.loglik[0], ll[0], 1e-12);
  // The null model: the Breslow log-likelihood at 0.
  Out z = agfit2(d, 0, {0.0}, 0);
  s_int method = 0;
  double lnull = 0;
  S_agfit_null(&n, &method, d.start.data(), d.stop.data(), d.event.data(), d.off.data(),
               d.wt.data(), d.strata.data(), &lnull);
  // With zero offsets this is -(ln 5 + ln 3 + ln 2) = -ln 30: the risk sets at 1, 3 and 4 hold 5,
  // 3 and 2 rows, and the lone row of the second stratum adds 0.
  EXPECT_NEAR(lnull, z.loglik[0], 1e-12);
}

TEST(AgfitNull, TiedEventsBothMethods) {
  for (const Ref &r : kRefs) {
    Ag d = sample();
    s_int n = 12, method = static_cast<s_int>(r.method);
    double lnull = 0;
    S_agfit_null(&n, &method, d.start.data(), d.stop.data(), d.event.data(), d.off.data(),
                 d.wt.data(), d.strata.data(), &lnull);
    // At zero coefficients the covariates drop out and only the offsets remain, which is the model
    // S_agfit_null evaluates without being given x.
    Out z = agfit2(sample(), r.method, {0, 0}, 0);
    EXPECT_NEAR(lnull, z.loglik[0], 1e-12);
  }
}

TEST(Doloop, EnumeratesSubsets) {
  int idx[2];
  // The range is passed only here and is remembered between S_doloop calls, so each enumeration
  // has to start with this call. The upper bound is exclusive: 4 gives indices 0 to 3.
  S_init_doloop(0, 4);
  std::vector<std::pair<int, int>> seen;
  while (S_doloop(2, idx) >= 0) seen.emplace_back(idx[0], idx[1]);
  const std::vector<std::pair<int, int>> want = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  EXPECT_EQ(seen, want);
  int big[3];
  // No three distinct indices fit in {0, 1}, so the very first call already reports the end.
  S_init_doloop(0, 2);
  EXPECT_EQ(S_doloop(3, big), -1);
}

}  // namespace
