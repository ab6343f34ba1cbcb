// Finite-difference Hessians by reverse communication.  On a quadratic
// f = 0.5 x'Ax + b'x the differences of gradients and the second
// differences of f are exact but for rounding, so the result must be A;
// the order of the requests and the failure rules are worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stats/port/port.h"

namespace {

const double A[3][3] = {{4, 1, 0}, {1, 3, -1}, {0, -1, 2}};
const double B[3] = {1, -2, 0.5};

double f(const double *x) {
  double s = 0;
  for (int i = 0; i < 3; i++) {
    s += B[i] * x[i];
    for (int j = 0; j < 3; j++) s += 0.5 * x[i] * A[i][j] * x[j];
  }
  return s;
}
void grad(const double *x, double *g) {
  for (int i = 0; i < 3; i++) {
    g[i] = B[i];
    for (int j = 0; j < 3; j++) g[i] += A[i][j] * x[j];
  }
}

struct HessRun {
  static constexpr f_int p = 3, liv = 80, lv = 200;
  std::vector<f_int> iv = std::vector<f_int>(liv, 0);
  std::vector<double> v = std::vector<double>(lv, 0.0);
  double x[3], g[3], d[3] = {1, 1, 1};
  const double *b = nullptr;
  int requests = 0;
  HessRun(int kind, double x1, double x2, double x3) {
    x[0] = x1, x[1] = x2, x[2] = x3;
    iv[14] = kind;    // IV(15): -1 differences of f, 1 of gradients
    iv[55] = 100;     // IV(56): the Hessian at V(100)
    iv[64] = 120;     // IV(65): the work values at V(120)
    v[41] = 1e-4;     // V(42): step factor for f differences
    v[43] = 1e-6;     // V(44): step factor for gradient differences
    v[9] = f(x);      // V(10)
    grad(x, g);
  }
  f_int call() {
    f_int irt;
    if (b)
      df7dhb_(b, d, g, &irt, iv.data(), &liv, &lv, &p, v.data(), x);
    else
      df7hes_(d, g, &irt, iv.data(), &liv, &lv, &p, v.data(), x);
    return irt;
  }
  void solve() {
    for (f_int irt = call(); irt != 3; irt = call()) {
      requests++;
      if (irt == 1)
        v[9] = f(x);
      else
        grad(x, g);
      ASSERT_LT(requests, 100);
    }
  }
  double H(int i, int j) const {  // 1-based, from the location in IV(74)
    if (i < j) std::swap(i, j);
    return v[iv[73] - 1 + i * (i - 1) / 2 + j - 1];
  }
};

TEST(FdHessian, GradientAndFunctionDifferencesRecoverTheQuadratic) {
  struct Case {
    int kind, requests;
    double tol;
  } cases[] = {{1, 3, 1e-7}, {-1, 9, 1e-5}};  // f: for component k, k + 1 points
  for (const Case &c : cases) {
    HessRun r(c.kind, 2, -0.5, 0);
    double f0 = r.v[9];
    r.solve();
    EXPECT_EQ(r.requests, c.requests);
    EXPECT_EQ(r.iv[73], 100);  // IV(74): where the Hessian is
    EXPECT_EQ(r.iv[55], 100);  // IV(56) positive again
    for (int i = 1; i <= 3; i++)
      for (int j = 1; j <= i; j++) EXPECT_NEAR(r.H(i, j), A[i - 1][j - 1], c.tol) << c.kind << " " << i << j;
    EXPECT_EQ(r.x[0], 2.0);  // the base point and its value come back
    EXPECT_EQ(r.x[1], -0.5);
    EXPECT_EQ(r.x[2], 0.0);
    EXPECT_EQ(r.v[9], f0);
    EXPECT_EQ(r.iv[34], 0);  // IV(35): no phase in progress
  }
}

TEST(FdHessian, FailedPointIsTriedOnceMoreReversedAndHalved) {
  // x1 = 2, D = 1: the first step is 2e-6; after a failure it is -1e-6;
  // a second failure ends the phase with IV(74) = -2 and f restored
  HessRun r(1, 2, -0.5, 0);
  double f0 = r.v[9];
  EXPECT_EQ(r.call(), 2);
  EXPECT_EQ(r.x[0], 2 + 2e-6);
  r.v[9] = 12345;  // whatever the caller left there
  r.iv[1] = 1;     // IV(2): could not evaluate
  EXPECT_EQ(r.call(), 2);
  EXPECT_EQ(r.x[0], 2 - 1e-6);
  EXPECT_EQ(r.iv[1], 0);
  r.iv[1] = 1;
  EXPECT_EQ(r.call(), 3);
  EXPECT_EQ(r.iv[73], -2);
  EXPECT_EQ(r.v[9], f0);
  EXPECT_EQ(r.x[0], 2.0);
}

TEST(FdHessian, BoundedStepsStayInTheBoxAndFixedVariablesGetZeroRows) {
  // x1 = 1 at its upper bound: its steps go down; x3 is fixed (equal bounds),
  // so row and column 3 are zero and it is never displaced.  By f values the
  // diagonal of x1 is one-sided: points 1 - h and 1 - 2h.
  const double box[6] = {0, 1, -5, 5, 0.25, 0.25};
  for (int kind : {1, -1}) {
    HessRun r(kind, 1, -0.5, 0.25);
    r.b = box;
    double lowest = 1, x3min = 0.25, x3max = 0.25;
    for (f_int irt = r.call(); irt != 3; irt = r.call()) {
      r.requests++;
      lowest = std::fmin(lowest, r.x[0]);
      EXPECT_LE(r.x[0], 1.0);
      x3min = std::fmin(x3min, r.x[2]);
      x3max = std::fmax(x3max, r.x[2]);
      if (irt == 1)
        r.v[9] = f(r.x);
      else
        grad(r.x, r.g);
      ASSERT_LT(r.requests, 100);
    }
    EXPECT_EQ(x3min, 0.25);
    EXPECT_EQ(x3max, 0.25);
    EXPECT_EQ(r.requests, kind == 1 ? 2 : 5);  // f: x1 takes 2 points, x2 three
    if (kind == -1) {
      EXPECT_EQ(lowest, 1 - 2e-4);  // the one-sided diagonal: 1 + 2h with h = -1e-4
    }
    double tol = kind == 1 ? 1e-7 : 1e-4;
    EXPECT_NEAR(r.H(1, 1), 4, tol);
    EXPECT_NEAR(r.H(2, 1), 1, tol);
    EXPECT_NEAR(r.H(2, 2), 3, tol);
    EXPECT_EQ(r.H(3, 1), 0.0);
    EXPECT_EQ(r.H(3, 2), 0.0);
    EXPECT_EQ(r.H(3, 3), 0.0);
  }
}

TEST(FdHessian, BoundedFailuresHalveTheStepDownToATenthOfItsFirstSize) {
  // h = 2e-6 for x1 = 2: retried at 1e-6, 5e-7 and 2.5e-7; the next half
  // would be below a tenth of the first size, so the fourth failure ends it
  const double box[6] = {-10, 10, -10, 10, -10, 10};
  HessRun r(1, 2, -0.5, 0);
  r.b = box;
  std::vector<double> tried;
  f_int irt = r.call();
  while (irt == 2) {
    tried.push_back(r.x[0] - 2);
    r.iv[1] = 1;
    irt = r.call();
  }
  EXPECT_EQ(irt, 3);
  EXPECT_EQ(r.iv[73], -2);
  ASSERT_EQ(tried.size(), 4u);
  const double want[4] = {2e-6, 1e-6, 5e-7, 2.5e-7};
  for (int i = 0; i < 4; i++) EXPECT_NEAR(tried[i], want[i], 1e-15);
}

}  // namespace
