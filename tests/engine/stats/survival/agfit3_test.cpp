// The counting-process Cox fit over sort indices.  References: statsmodels'
// PHReg with entry times (black box) on tied, stratified data with offsets,
// Breslow and Efron; S_agfit2 (the rescan) on the same data for the risk
// set rule at a start equal to an event time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "stats/survival/agfit3.h"
#include "stats/survival/survival.h"

namespace {

using V = std::vector<double>;
using I = std::vector<s_int>;

// Fits the same start-stop data with two Cox routines and compares them with each other and with
// stored reference values. The data struct holds one row per interval, with strata as consecutive
// blocks of rows. One helper turns those blocks into sort indices and stratum ends for S_agfit3,
// while the other hands the stratum marks straight to S_agfit2. Both copy the inputs first and
// return the same result struct, so one data set can be run repeatedly with different methods,
// starting coefficients and iteration limits.
struct Ag {
  V start, stop, x, off, wt;
  I event, marks;  // marks: 1 on the last row of each stratum
};

// Two strata of 7 and 5 rows and two covariates, stored one column after the other. Stop times are
// tied, with two events at time 2 in the first stratum and two at time 1 in the second, so Breslow
// and Efron differ. No start equals an event time here.
Ag sample() {
  Ag d;
  d.start = {0, 0.5, 0, 1.5, 0, 0.5, 2.5, 0, 0, 1.5, 0.5, 0};
  d.stop = {1, 2, 2, 3, 4, 4, 5, 1, 1, 3, 3, 6};
  d.event = {1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 0, 1};
  d.marks = {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  d.x = {0.5, 1.2, -0.3, 0.8, 2.0, -1.0, 0.1, 1.5, -0.5, 0.3, 0.9, -1.2,
         1,   0,   1,    1,   0,   0,    1,   0,   1,    1,   0,   1};
  d.off = {0.1, 0, -0.2, 0, 0.3, 0, 0, 0.1, 0, 0, -0.1, 0.2};
  d.wt.assign(12, 1.0);
  return d;
}

// Several members carry input and output: beta enters as the start and leaves as the estimate,
// maxiter enters as the limit and leaves as the count used, and sctest enters as the method (0
// Breslow, 1 Efron) and leaves as the score test. The -5 in flag shows whether it was set.
struct Out {
  V beta, u, imat, loglik{0, 0}, x, means;
  s_int maxiter, flag = -5;
  double sctest;
};

Out agfit3(const Ag &d, double method, V b, s_int maxiter) {
  s_int n = static_cast<s_int>(d.stop.size()), p = static_cast<s_int>(b.size());
  I ends, sort1, sort2;
  long s0 = 0;
  for (long k = 0; k < n; k++) {
    // The last row closes a stratum even without a mark, so no rows are dropped.
    if (d.marks[k] != 1 && k != n - 1) continue;
    std::vector<long> rows(k + 1 - s0);
    std::iota(rows.begin(), rows.end(), s0);
    auto a = rows, c = rows;
    // Both orders run from latest to earliest and hold 0-based row numbers of the whole data set,
    // not positions within the stratum. Ties keep their row order.
    std::stable_sort(a.begin(), a.end(), [&](long i, long j) { return d.stop[i] > d.stop[j]; });
    std::stable_sort(c.begin(), c.end(), [&](long i, long j) { return d.start[i] > d.start[j]; });
    sort1.insert(sort1.end(), a.begin(), a.end());
    sort2.insert(sort2.end(), c.begin(), c.end());
    // An end is the number of rows up to and including this stratum, so the sample gives 7 and 12.
    ends.push_back(k + 1);
    s0 = k + 1;
  }
  s_int nstrat = static_cast<s_int>(ends.size());
  Out o;
  o.beta = b;
  o.u.assign(p, 0);
  o.imat.assign(p * p, 0);
  o.means.assign(p, 0);
  o.maxiter = maxiter;
  o.sctest = method;
  o.x = d.x;
  // The work array needs 2p^2 + 3p + n doubles: 8 + 6 + 12 = 26 for the sample.
  V start = d.start, stop = d.stop, off = d.off, wt = d.wt, work(2 * p * p + 3 * p + n);
  I event = d.event;
  double eps = 1e-10, tol = 1e-9;
  S_agfit3(&o.maxiter, &n, &p, start.data(), stop.data(), event.data(), o.x.data(), off.data(),
           wt.data(), &nstrat, ends.data(), sort1.data(), sort2.data(), o.means.data(),
           o.beta.data(), o.u.data(), o.imat.data(), o.loglik.data(), &o.flag, work.data(), &eps,
           &tol, &o.sctest);
  return o;
}

// Takes no sort indices: rows go in as they stand, with an extra integer work array of length n.
Out agfit2(const Ag &d, double method, V b, s_int maxiter) {
  s_int n = static_cast<s_int>(d.stop.size()), p = static_cast<s_int>(b.size());
  Out o;
  o.beta = b;
  o.u.assign(p, 0);
  o.imat.assign(p * p, 0);
  o.means.assign(p, 0);
  o.maxiter = maxiter;
  o.sctest = method;
  o.x = d.x;
  V start = d.start, stop = d.stop, off = d.off, wt = d.wt, work(2 * p * p + 3 * p + n);
  I event = d.event, strata = d.marks, end(n);
  double eps = 1e-10, tol = 1e-9;
  S_agfit2(&o.maxiter, &n, &p, start.data(), stop.data(), event.data(), o.x.data(), off.data(),
           wt.data(), strata.data(), o.means.data(), o.beta.data(), o.u.data(), o.imat.data(),
           o.loglik.data(), &o.flag, work.data(), end.data(), &eps, &tol, &o.sctest);
  return o;
}

// The members ending in 0 belong to the coefficients (0.2, -0.3), with inv0 the inverse
// information matrix; beta and llfit belong to the maximum.
struct Ref {
  double method, ll0, u0[2], inv0[4], beta[2], llfit;
};
// statsmodels PHReg with entry times, strata and offsets
const Ref kRefs[] = {
    {0, -11.716492395061877, {-0.26468602387758167, 2.361691568676524},
     {0.1481842410651671, 0.18517085499196065, 0.18517085499196065, 0.8283308375932477},
     {1.0918751448694504, 2.2684378954641256}, -9.22537815376499},
    {1, -11.215689512657525, {-0.16866603958438509, 2.3569470488069806},
     {0.14380569455342224, 0.17767424921157224, 0.17767424921157224, 0.8167020146952944},
     {1.107167574635167, 2.2829402837227675}, -8.707716501500038},
};

TEST(Agfit3, AgreesWithAnIndependentFitWithEntryTimes) {
  for (const Ref &r : kRefs) {
    Out o = agfit3(sample(), r.method, {0.2, -0.3}, 0);
    EXPECT_EQ(o.maxiter, 0);
    EXPECT_EQ(o.flag, 2);
    // A limit of 0 takes no step, so the initial and final log-likelihoods are the same number.
    EXPECT_EQ(o.loglik[0], o.loglik[1]);
    EXPECT_NEAR(o.loglik[0], r.ll0, 1e-10);
    for (int i = 0; i < 2; i++) EXPECT_NEAR(o.u[i], r.u0[i], 1e-10);
    for (int i = 0; i < 4; i++) EXPECT_NEAR(o.imat[i], r.inv0[i], 1e-10);
    // score test u' I^-1 u at the start
    double sc = 0;
    for (int i = 0; i < 2; i++)
      for (int j = 0; j < 2; j++) sc += o.u[i] * r.inv0[i * 2 + j] * o.u[j];
    EXPECT_NEAR(o.sctest, sc, 1e-10);
    // the covariates come back centred
    for (int j = 0; j < 2; j++) {
      double s = 0;
      for (int k = 0; k < 12; k++) s += o.x[j * 12 + k];
      EXPECT_NEAR(s, 0, 1e-12);
    }
    Out f = agfit3(sample(), r.method, {0, 0}, 30);
    EXPECT_EQ(f.flag, 2);
    // Stopping below the limit shows that the fit converged and did not just run out of
    // iterations.
    EXPECT_LT(f.maxiter, 30);
    EXPECT_NEAR(f.loglik[1], r.llfit, 1e-8);
    for (int i = 0; i < 2; i++) EXPECT_NEAR(f.beta[i], r.beta[i], 1e-5);
  }
}

TEST(Agfit3, StartAtAnEventTimeIsNotAtRisk) {
  Ag d;
  // A row is at risk at time t when start < t <= stop. At time 1 that leaves rows 1, 3 and 5; rows
  // 2 and 6 start at 1 and stay out. Row 4 likewise misses the event at 2.
  d.start = {0, 1, 0, 2, 0, 1};
  d.stop = {1, 2, 2, 3, 3, 4};
  d.event = {1, 1, 0, 1, 0, 1};
  d.marks = {0, 0, 0, 0, 0, 1};
  d.x = {0.4, -1, 2, 0.3, 1, -0.5};
  d.off.assign(6, 0);
  // Unequal weights make the two routines agree on weighted sums too, not just on who is at risk.
  d.wt = {1, 2, 1, 0.5, 1, 1};
  for (double method : {0.0, 1.0}) {
    Out a = agfit3(d, method, {0.3}, 0), b = agfit2(d, method, {0.3}, 0);
    EXPECT_NEAR(a.loglik[0], b.loglik[0], 1e-12);
    EXPECT_NEAR(a.u[0], b.u[0], 1e-12);
    EXPECT_NEAR(a.imat[0], b.imat[0], 1e-12);
    Out fa = agfit3(d, method, {0.0}, 20), fb = agfit2(d, method, {0.0}, 20);
    EXPECT_NEAR(fa.beta[0], fb.beta[0], 1e-8);
    EXPECT_EQ(fa.flag, fb.flag);
  }
}

TEST(Agfit3, GuardThatCannotPullInEndsWithFlag1000AtTheAcceptedCoefficients) {
  // centred x = -50, 50, -50, 50: the starting coefficient 1 already puts a
  // covariate part at 50, and pulling toward it never goes below 45
  Ag d;
  d.start.assign(4, 0);
  d.stop = {1, 2, 3, 4};
  d.event = {1, 1, 0, 1};
  d.marks = {0, 0, 0, 1};
  d.x = {0, 100, 0, 100};
  d.off.assign(4, 0);
  d.wt.assign(4, 1);
  // Risk weights are e^50 against e^-50, so the information is almost zero and a Newton step is
  // enormous. No pulled-back step is accepted, so all 10 iterations are used and the coefficient
  // stays exactly 1.
  Out o = agfit3(d, 0, {1.0}, 10);
  EXPECT_EQ(o.flag, 1000);
  EXPECT_EQ(o.beta[0], 1.0);
  EXPECT_EQ(o.maxiter, 10);
  EXPECT_NEAR(o.loglik[1], o.loglik[0], 1e-12);
  EXPECT_TRUE(std::isfinite(o.imat[0]));
}

}  // namespace
