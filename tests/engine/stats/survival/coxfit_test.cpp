// Cox fit for right-censored data.  Reference log-likelihoods, scores,
// inverse information and coefficients come from statsmodels' PHReg (used
// as a black box) on the same tied, stratified data with offsets.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "stats/survival/survival.h"

namespace {

// Checks the right-censored Cox fit, S_coxfit2, and its null model, S_coxfit_null, against stored
// references and against properties that must hold for a correct fit. The run helper copies the
// data, starts from the given coefficients and returns the routine's in-out arguments in a Fit.
// With maxiter 0 the results describe the starting point; otherwise loglik[0] belongs to the start
// and loglik[1] to the end.
struct Fit {
  std::vector<double> beta, u, imat, loglik{0, 0}, means;
  s_int maxiter = 0, flag = 0;
  double sctest = 0;
};

struct Data {
  std::vector<double> time, x, off, wt;
  std::vector<s_int> status, strata;
};

// Two strata (the last row of each marked 1), times ascending in each.
Data sample() {
  Data d;
  d.time = {1, 2, 2, 3, 4, 4, 5, 1, 1, 3, 3, 6};
  d.status = {1, 1, 1, 0, 1, 1, 0, 1, 1, 1, 0, 1};
  d.strata = {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Stored by column: the first 12 values are covariate 0, the next 12 covariate 1, so row r of
  // covariate j is x[j * 12 + r].
  d.x = {0.5, 1.2, -0.3, 0.8, 2.0, -1.0, 0.1, 1.5, -0.5, 0.3, 0.9, -1.2,
         1,   0,   1,    1,   0,   0,    1,   0,   1,    1,   0,   1};
  d.off = {0.1, 0, -0.2, 0, 0.3, 0, 0, 0.1, 0, 0, -0.1, 0.2};
  d.wt.assign(12, 1.0);
  return d;
}

Fit run(Data d, double method, std::vector<double> start, s_int maxiter) {
  s_int n = static_cast<s_int>(d.time.size()), p = static_cast<s_int>(start.size());
  Fit f;
  f.beta = start;
  f.u.assign(p, 0);
  f.imat.assign(p * p, 0);
  f.means.assign(p, 0);
  f.maxiter = maxiter;
  // This slot is used both ways: the tie method goes in (0 Breslow, 1 Efron) and the score test
  // statistic comes out.
  f.sctest = method;
  std::vector<double> work(2 * p * p + 3 * p + 2 * n);
  double eps = 1e-9, tol = 1e-9;
  S_coxfit2(&f.maxiter, &n, &p, d.time.data(), d.status.data(), d.x.data(), d.off.data(),
            d.wt.data(), d.strata.data(), f.means.data(), f.beta.data(), f.u.data(),
            f.imat.data(), f.loglik.data(), &f.flag, work.data(), &eps, &tol, &f.sctest);
  return f;
}

// The inverse information is symmetric, so inv0 and invfit keep just the entries (0,0), (0,1) and
// (1,1). The 0 group is taken at (0.2, -0.3), the fit group at the maximum, and llnull at zero
// coefficients.
struct Ref {
  double method, ll0, u0[2], inv0[3], beta[2], llfit, invfit[3], llnull;
};
const Ref kRefs[] = {
    {0, -12.433360956544803, {-1.717803243458698, 0.9563481983420592},
     {0.15356466784825143, 0.18202580172705712, 0.7801844086466164},
     {0.10443321364823903, 0.11299290606360936}, -12.15324131395959,
     {0.1526693471850015, 0.16631773099769007, 0.7192144489924402}, -12.190243404052428},
    {1, -11.514635691060924, {-1.475941218212763, 0.7689725533194214},
     {0.155514320860522, 0.17934160971513735, 0.7514416104165765},
     {0.10439876819427617, 0.00402726150653843}, -11.327454857329599,
     {0.15234708839195077, 0.16138562960703645, 0.6995637382778258}, -11.374183928150773},
};

TEST(CoxFit2, NoIterationsGivesValuesAtTheStart) {
  for (const Ref &r : kRefs) {
    Fit f = run(sample(), r.method, {0.2, -0.3}, 0);
    EXPECT_EQ(f.beta[0], 0.2);
    EXPECT_EQ(f.beta[1], -0.3);
    EXPECT_NEAR(f.loglik[0], r.ll0, 1e-10);
    EXPECT_EQ(f.loglik[1], f.loglik[0]);
    EXPECT_EQ(f.flag, 2);
    for (int i = 0; i < 2; i++) EXPECT_NEAR(f.u[i], r.u0[i], 1e-10);
    EXPECT_NEAR(f.imat[0], r.inv0[0], 1e-10);
    EXPECT_NEAR(f.imat[1], r.inv0[1], 1e-10);
    EXPECT_NEAR(f.imat[2], r.inv0[1], 1e-10);
    EXPECT_NEAR(f.imat[3], r.inv0[2], 1e-10);
    // Score test: u' I^-1 u.
    double sc = r.u0[0] * (r.inv0[0] * r.u0[0] + r.inv0[1] * r.u0[1]) +
                r.u0[1] * (r.inv0[1] * r.u0[0] + r.inv0[2] * r.u0[1]);
    // For the Breslow row this is about 0.569, so it also shows that the method passed in was
    // overwritten.
    EXPECT_NEAR(f.sctest, sc, 1e-10);
  }
}

TEST(CoxFit2, ConvergesToThePartialLikelihoodMaximum) {
  for (const Ref &r : kRefs) {
    Fit f = run(sample(), r.method, {0, 0}, 20);
    EXPECT_EQ(f.flag, 2);
    // maxiter returns the number of iterations used; a value below the limit shows that the fit
    // stopped by converging.
    EXPECT_LT(f.maxiter, 20);
    EXPECT_NEAR(f.loglik[0], r.llnull, 1e-10);
    EXPECT_NEAR(f.loglik[1], r.llfit, 1e-9);
    EXPECT_NEAR(f.beta[0], r.beta[0], 1e-6);
    EXPECT_NEAR(f.beta[1], r.beta[1], 1e-6);
    EXPECT_NEAR(f.imat[0], r.invfit[0], 1e-6);
    EXPECT_NEAR(f.imat[1], r.invfit[1], 1e-6);
    EXPECT_NEAR(f.imat[3], r.invfit[2], 1e-6);
    // The means run over all 12 rows, across both strata: the columns sum to 4.3 and 7.
    EXPECT_NEAR(f.means[0], 4.3 / 12, 1e-15);
    EXPECT_NEAR(f.means[1], 7.0 / 12, 1e-15);
  }
}

TEST(CoxFit2, IntegerWeightsMatchRepeatedRows) {
  Data w = sample();
  w.wt[1] = 2;
  w.wt[8] = 3;
  Data rep = sample();
  // Repeat row 1 once and row 8 twice, keeping the sort order.
  auto dup = [](Data &d, int row, int times) {
    // The row count before any insertion; at pass t each column has already grown to n + t rows.
    int n = static_cast<int>(d.time.size());
    for (int t = 0; t < times; t++) {
      d.time.insert(d.time.begin() + row, d.time[row]);
      d.status.insert(d.status.begin() + row, d.status[row]);
      d.strata.insert(d.strata.begin() + row, 0);
      d.off.insert(d.off.begin() + row, d.off[row]);
      d.wt.insert(d.wt.begin() + row, 1.0);
      // The second column goes first, while it still starts at n + t. Inserting into the first
      // column beforehand would shift it by one. For row 8 the source is x[20] on the first pass
      // and x[21] on the second.
      d.x.insert(d.x.begin() + n + t + row, d.x[n + t + row]);
      d.x.insert(d.x.begin() + row, d.x[row]);
    }
  };
  // The higher row goes first, since a copy inserted at row 1 would move row 8 to 9. Two extra
  // copies match weight 3, and one extra copy matches weight 2.
  dup(rep, 8, 2);
  dup(rep, 1, 1);
  // Breslow only: the copies are extra tied events, which Efron's correction would treat
  // differently from a single weighted event.
  Fit a = run(w, 0, {0.2, -0.3}, 0), b = run(rep, 0, {0.2, -0.3}, 0);
  EXPECT_NEAR(a.loglik[0], b.loglik[0], 1e-12);
  for (int i = 0; i < 2; i++) EXPECT_NEAR(a.u[i], b.u[i], 1e-12);
  for (int i = 0; i < 4; i++) EXPECT_NEAR(a.imat[i], b.imat[i], 1e-12);
}

TEST(CoxFit2, HalvedStepThatConvergesFlags1000) {
  // One covariate, a start far beyond the maximum: the first Newton step
  // overshoots (the likelihood falls), and the fit ends after halving.
  Data d;
  d.time = {1, 2, 3, 4, 5, 6};
  d.status = {1, 1, 1, 1, 1, 1};
  d.strata = {0, 0, 0, 0, 0, 1};
  d.x = {0, 1, 0, 1, 1, 0};
  d.off.assign(6, 0);
  d.wt.assign(6, 1);
  bool saw_halving = false;
  // The maximum is finite, near -1.44. At 3 the score is about -1.93 and the information only
  // about 0.07, so the full Newton step is near -27 and lands where the likelihood is lower.
  for (double start : {3.0, 5.0, 8.0, -6.0}) {
    Fit f = run(d, 0, {start}, 30);
    // Ending at the maximum in either case; flag 1000 only after a halving.
    EXPECT_TRUE(f.flag == 1 || f.flag == 1000);
    if (f.flag == 1000) saw_halving = true;
  }
  EXPECT_TRUE(saw_halving);
}

TEST(CoxFitNull, LogLikelihoodAndResidualsPerStratum) {
  for (const Ref &r : kRefs) {
    Data d = sample();
    std::vector<double> score(12), resid(12);
    // This routine takes the risk score exp(offset), not the offset itself as S_coxfit2 does.
    for (int k = 0; k < 12; k++) score[k] = std::exp(d.off[k]);
    s_int n = 12, method = static_cast<s_int>(r.method);
    double ll = 0;
    S_coxfit_null(&n, &method, d.time.data(), d.status.data(), score.data(), d.wt.data(),
                  d.strata.data(), &ll, resid.data());
    EXPECT_NEAR(ll, r.llnull, 1e-10);
    // Events minus expected events cancel within a stratum, so rows 0-6 and 7-11 must each sum to
    // zero; a total over both could hide a leak across the boundary.
    EXPECT_NEAR(std::accumulate(resid.begin(), resid.begin() + 7, 0.0), 0, 1e-12);
    EXPECT_NEAR(std::accumulate(resid.begin() + 7, resid.end(), 0.0), 0, 1e-12);
  }
}

}  // namespace
