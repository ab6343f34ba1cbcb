// The Levenberg-Marquardt step on a QR factor, with and without bounds.
// Expected values are worked by hand on small triangles, or checked by a
// second method: the step must solve the normal equations
// (R'R + alpha D^2) s = -R'c, formed here densely, for the alpha returned.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stats/port/port.h"

namespace {

struct Lm {
  std::vector<double> v = std::vector<double>(80, 0.0), w = std::vector<double>(40, 0.0);
  Lm(double radius) {
    v[7] = radius;   // V(8)
    v[19] = -0.1;    // V(20)
    v[20] = 0.1;     // V(21)
  }
  double V(int k) const { return v[k - 1]; }
};

// R(i,j) of a 2 by 2 triangle packed by columns: (R11, R12, R22).
double R2(const double *r, int i, int j) { return i > j ? 0 : (j == 1 ? r[0] : (i == 1 ? r[1] : r[2])); }

// max |(R'R + alpha D^2) s + R'c| over the two equations.
double normal_residual(const double *r, const double *c, const double *d, double alpha, const double *s) {
  double worst = 0;
  for (int i = 1; i <= 2; i++) {
    double e = alpha * d[i - 1] * d[i - 1] * s[i - 1];
    for (int j = 1; j <= 2; j++) {
      double h = 0;
      for (int k = 1; k <= 2; k++) h += R2(r, k, i) * R2(r, k, j);
      e += h * s[j - 1];
    }
    for (int k = 1; k <= 2; k++) e += R2(r, k, i) * c[k - 1];
    worst = std::fmax(worst, std::fabs(e));
  }
  return worst;
}

TEST(LevenbergMarquardt, GaussNewtonStepInsideTheRadiusIsTaken) {
  // R = [2 1; 0 3], c = (1, 3): R s = -c gives s = (0, -1), ||s|| = 1, and
  // the model falls by 0.5 ||c||^2 = 5
  const double r[3] = {2, 1, 3}, c[2] = {1, 3}, d[2] = {1, 1}, g[2] = {2, 10};
  const f_int ip[2] = {1, 2}, ierr = 0, p = 2;
  f_int ka = -1;
  Lm m(2.0);
  double step[2];
  dl7mst_(d, g, &ierr, ip, &ka, &p, c, r, step, m.v.data(), m.w.data());
  EXPECT_NEAR(step[0], 0.0, 1e-15);
  EXPECT_NEAR(step[1], -1.0, 1e-15);
  EXPECT_EQ(m.V(5), 0.0);
  EXPECT_NEAR(m.V(2), 1.0, 1e-15);
  EXPECT_NEAR(m.V(3), 1.0, 1e-15);
  EXPECT_NEAR(m.V(6), 5.0, 1e-14);
  EXPECT_NEAR(m.V(7), 5.0, 1e-14);
  EXPECT_NEAR(m.V(4), -10.0, 1e-14);  // g's with g = R'c = (2, 10)
}

TEST(LevenbergMarquardt, ShortRadiusSolvesTheShiftedNormalEquations) {
  struct Case {
    double r[3], c[2], d[2];
    f_int ip[2];
    double radius;
  } cases[] = {
      {{2, 1, 3}, {1, 3}, {1, 1}, {1, 2}, 0.5},
      {{2, 1, 3}, {1, 3}, {1, 1}, {1, 2}, 0.05},
      {{1, -4, 0.5}, {2, -1}, {3, 0.2}, {2, 1}, 0.7},  // pivoted columns, uneven scale
  };
  for (const Case &k : cases) {
    const f_int ierr = 0, p = 2;
    f_int ka = -1;
    Lm m(k.radius);
    // the gradient in natural order: g(ip(j)) = (R'c)_j
    double g[2];
    for (int j = 1; j <= 2; j++) g[k.ip[j - 1] - 1] = R2(k.r, 1, j) * k.c[0] + R2(k.r, 2, j) * k.c[1];
    double dn[2];
    for (int j = 0; j < 2; j++) dn[k.ip[j] - 1] = k.d[j];
    double step[2];
    dl7mst_(dn, g, &ierr, k.ip, &ka, &p, k.c, k.r, step, m.v.data(), m.w.data());
    double s[2] = {step[k.ip[0] - 1], step[k.ip[1] - 1]};  // in the order of R's columns
    double alpha = m.V(5);
    EXPECT_GT(alpha, 0.0);
    EXPECT_LT(normal_residual(k.r, k.c, k.d, alpha, s), 1e-10);
    double len = std::hypot(k.d[0] * s[0], k.d[1] * s[1]);
    EXPECT_NEAR(m.V(2), len, 1e-14);
    EXPECT_GE(len, 0.9 * k.radius);
    EXPECT_LE(len, 1.1 * k.radius);
    // the predicted reduction is the model's: -c'Rs - 0.5 ||Rs||^2
    double rs0 = k.r[0] * s[0] + k.r[1] * s[1], rs1 = k.r[2] * s[1];
    EXPECT_NEAR(m.V(7), -(k.c[0] * rs0 + k.c[1] * rs1) - 0.5 * (rs0 * rs0 + rs1 * rs1), 1e-12);
    EXPECT_NEAR(m.V(4), g[0] * step[0] + g[1] * step[1], 1e-12);
    EXPECT_GT(ka, 0);
  }
}

TEST(LevenbergMarquardt, ZeroGradientGivesTheZeroStep) {
  const double r[3] = {2, 1, 3}, c[2] = {0, 0}, d[2] = {1, 1}, g[2] = {0, 0};
  const f_int ip[2] = {1, 2}, ierr = 0, p = 2;
  f_int ka = -1;
  Lm m(1.0);
  double step[2] = {7, 7};
  dl7mst_(d, g, &ierr, ip, &ka, &p, c, r, step, m.v.data(), m.w.data());
  EXPECT_EQ(step[0], 0.0);
  EXPECT_EQ(step[1], 0.0);
  EXPECT_EQ(m.V(5), 0.0);
  EXPECT_EQ(m.V(7), 0.0);
}

TEST(LevenbergMarquardt, RankDeficientFactorNeverTakesTheGaussNewtonStep) {
  // R = [1 1; 0 0]: only the first column is usable (IERR = 2); however
  // large the radius, alpha stays positive and the shifted system holds
  const double r[3] = {1, 1, 0}, c[2] = {1, 0}, d[2] = {1, 1}, g[2] = {1, 1};
  const f_int ip[2] = {1, 2}, ierr = 2, p = 2;
  f_int ka = -1;
  Lm m(100.0);
  double step[2];
  dl7mst_(d, g, &ierr, ip, &ka, &p, c, r, step, m.v.data(), m.w.data());
  EXPECT_GT(m.V(5), 0.0);
  EXPECT_LT(normal_residual(r, c, d, m.V(5), step), 1e-10);
  // the minimum-norm least-squares solution is (-1/2, -1/2); the step tends to it
  EXPECT_NEAR(step[0], -0.5, 1e-3);
  EXPECT_NEAR(step[1], -0.5, 1e-3);
}

TEST(LevenbergMarquardt, BoundedStepPinsTheVariableItReachesAndGoesOn) {
  // R = I, Q'r = (-1, -1): the Gauss-Newton step from 0 is (1, 1).  x1 <= 0.5
  // cuts it at half way, s = (0.5, 0.5); x1 is pinned and x2 alone goes on
  // to its own Gauss-Newton point 1.  The model falls by -g's - 0.5 s's with
  // g = (-1, -1), s = (0.5, 1): 1.5 - 0.625 = 0.875.
  const double b[4] = {-10, 0.5, -10, 10}, d[2] = {1, 1}, g[2] = {-1, -1}, x0[2] = {0, 0};
  double qtr[2] = {-1, -1}, rmat[3] = {1, 0, 1};
  f_int ipiv[2] = {1, 2}, ipiv1[2], ipiv2[2], pc = 2, ka = -1;
  const f_int ierr = 0, p = 2, p0 = 2, lv = 80;
  double lmat[3], td[2], tg[2], wlm[30], x[2], step[2];
  Lm m(10.0);
  dl7msb_(b, d, g, &ierr, ipiv, ipiv1, ipiv2, &ka, lmat, &lv, &p, &p0, &pc, qtr, rmat, step, td, tg, m.v.data(),
          m.w.data(), wlm, x, x0);
  EXPECT_EQ(pc, 1);
  EXPECT_EQ(ipiv[0], 2);
  EXPECT_EQ(ipiv[1], 1);
  EXPECT_GT(step[0], 0.5);  // pushed just past the bound, so projection lands on it
  EXPECT_LT(step[0], 0.5 + 1e-14);
  EXPECT_NEAR(step[1], 1.0, 1e-14);
  EXPECT_NEAR(m.V(7), 0.875, 1e-14);
  EXPECT_NEAR(m.V(4), -1.5, 1e-14);
}

TEST(LevenbergMarquardt, BoundedStepWithEveryVariablePinnedIsZero) {
  const double b[4] = {0, 0, 0, 0}, d[2] = {1, 1}, g[2] = {-1, -1}, x0[2] = {0, 0};
  double qtr[2] = {-1, -1}, rmat[3] = {1, 0, 1};
  f_int ipiv[2] = {1, 2}, ipiv1[2], ipiv2[2], pc = 0, ka = -1;
  const f_int ierr = 0, p = 2, p0 = 0, lv = 80;
  double lmat[3], td[2], tg[2], wlm[30], x[2], step[2] = {5, 5};
  Lm m(1.0);
  dl7msb_(b, d, g, &ierr, ipiv, ipiv1, ipiv2, &ka, lmat, &lv, &p, &p0, &pc, qtr, rmat, step, td, tg, m.v.data(),
          m.w.data(), wlm, x, x0);
  EXPECT_EQ(pc, 0);
  EXPECT_EQ(step[0], 0.0);
  EXPECT_EQ(step[1], 0.0);
  EXPECT_EQ(m.V(7), 0.0);
}

}  // namespace
