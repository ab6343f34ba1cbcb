// Levenberg-Marquardt kernel: optima of standard problems against SciPy's
// least_squares (method "trf"), refusals and the callback's stop.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stats/fracdiff/fracdiff.h"

namespace {

// Runs the least-squares kernel on small problems through one callback, which switches on this
// global because its signature has no room for a problem number. A test sets it before calling
// run, which sizes the workspace, calls lmder1_ and returns the status. The data pointer given to
// lmder1_ reaches the callback as y. The final residual norm is read from the shared tolsfd_.
int which = 0;  // problem selected for the callback
const double ts[8] = {0, 1, 2, 3, 4, 5, 6, 7};
const double ys[8] = {2.9, 2.1, 1.45, 1.1, 0.8, 0.55, 0.42, 0.3};

// With *iflag equal to 1 the callback fills the residuals, otherwise the Jacobian, stored by
// column with stride *ld: fj[i + k * L] is the derivative of residual i by parameter k.
void fcn(double *x, double *fv, double *fj, f_int *ld, f_int *iflag, double *y) {
  const f_int L = *ld;
  if (which == 0) {  // Rosenbrock as two residuals
    if (*iflag == 1) {
      fv[0] = 10 * (x[1] - x[0] * x[0]);
      fv[1] = 1 - x[0];
    } else {
      fj[0] = -20 * x[0];
      fj[1] = -1;
      fj[L] = 10;
      fj[1 + L] = 0;
    }
  } else if (which == 1) {  // a exp(b t) + c through 8 points; y carries the data
    for (int i = 0; i < 8; ++i) {
      const double e = std::exp(x[1] * ts[i]);
      if (*iflag == 1) {
        fv[i] = x[0] * e + x[2] - y[i];
      } else {
        fj[i] = e;
        fj[i + L] = x[0] * ts[i] * e;
        fj[i + 2 * L] = 1;
      }
    }
  } else {
    *iflag = -3;  // the callback asks to stop
  }
}

struct Lm : ::testing::Test {
  // The kernel takes its machine constants from this call: the double rounding unit, the smallest
  // normal and the largest finite value.
  void SetUp() override { fd_set_machine(2.220446049250313e-16, 2.2250738585072014e-308,
                                         1.7976931348623157e308, 1); }
  f_int run(f_int m, f_int n, double *x, double tol = 1e-12, f_int *nfev_out = nullptr) {
    std::vector<double> fvec(m), fjac(m * n), diag(n), qtf(n), wa1(n), wa2(n), wa3(n), wa4(m);
    std::vector<f_int> ipvt(n);
    // info, nfev and njev start at values no test expects, so an output left unwritten shows up as
    // a failure.
    f_int ld = m, maxfev = 400, mode = 1, info = -99, nfev = -1, njev = -1;
    // One tol serves all three stopping tests, so passing -1 makes the three of them negative at
    // once.
    double factor = 100, ftol = tol, xtol = tol, gtol = tol;
    lmder1_(fcn, &m, &n, x, fvec.data(), fjac.data(), &ld, &ftol, &xtol, &gtol, &maxfev,
            diag.data(), &mode, &factor, &info, &nfev, &njev, ipvt.data(), qtf.data(),
            wa1.data(), wa2.data(), wa3.data(), wa4.data(), const_cast<double *>(ys));
    if (nfev_out) *nfev_out = nfev;
    return info;
  }
};

TEST_F(Lm, ReachesTheOptimaOfStandardProblems) {
  which = 0;
  double x[2] = {-1.2, 1};
  f_int info = run(2, 2, x);  // m = n is accepted
  EXPECT_GE(info, 1);
  EXPECT_LE(info, 4);
  EXPECT_NEAR(x[0], 1, 1e-9);
  EXPECT_NEAR(x[1], 1, 1e-9);
  which = 1;
  double z[3] = {1, -0.1, 0};
  info = run(8, 3, z);
  EXPECT_GE(info, 1);
  // Codes up to 8 pass here, so the comparison with ref is what shows that the optimum was
  // reached.
  EXPECT_LE(info, 8);
  const double ref[3] = {2.8660544228136193, -0.3373217460955308, 0.035467818027372186};
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(z[k], ref[k], 1e-7) << k;
  // SciPy's cost is half the sum of squared residuals, hence the squared norm divided by 2.
  EXPECT_NEAR(tolsfd_.fnorm * tolsfd_.fnorm / 2, 0.0018491754317381246, 1e-12);
}

TEST_F(Lm, ImproperInputIsRefusedBeforeAnyEvaluation) {
  which = 1;
  double z[3] = {1, -0.1, 0};
  f_int nfev = -1;
  EXPECT_EQ(run(2, 3, z, 1e-12, &nfev), 0);  // m < n
  // The count must be 0: with m = 2 the residual buffer holds two values, while this problem's
  // callback writes eight.
  EXPECT_EQ(nfev, 0);
  EXPECT_EQ(run(8, 3, z, -1, &nfev), 0);  // negative tolerances
  EXPECT_EQ(z[0], 1);
}

TEST_F(Lm, NegativeFlagOfTheCallbackEndsTheFit) {
  which = 2;
  double z[3] = {1, -0.1, 0};
  // The flag set by the callback comes back unchanged as the status.
  EXPECT_EQ(run(8, 3, z), -3);
}

TEST_F(Lm, EuclideanNormSurvivesExtremeScales) {
  // Squaring directly would overflow (9e400) here and underflow to zero (9e-400) for the small
  // vector, so the norm has to scale its components.
  double v[3] = {3e200, 4e200, 0};
  f_int n = 3;
  EXPECT_DOUBLE_EQ(enorm_(&n, v), 5e200);
  double s[2] = {3e-200, 4e-200};
  n = 2;
  EXPECT_DOUBLE_EQ(enorm_(&n, s), 5e-200);
  double mixed[3] = {1e-30, 3, 4};
  n = 3;
  EXPECT_DOUBLE_EQ(enorm_(&n, mixed), 5);
}

}  // namespace
