// B-spline routines against SciPy's BSpline (values in bspline_cases.inc,
// made by make_fixtures.py) and against values worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stats/additive/additive.h"

namespace {

struct Case {
  f_int k, n;
  std::vector<double> t, c, xs, vals;  // vals: derivatives 0..k-1 at each x
  f_int left;                          // interval of xs[2]
  std::vector<double> db;              // k by k: B-spline derivatives at xs[2]
};

const std::vector<Case> kCases = {
#include "bspline_cases.inc"
};

TEST(BSpline, ValuesAndDerivativesMatchOracle) {
  for (const Case &cs : kCases) {
    std::vector<double> t = cs.t, c = cs.c;
    f_int n = cs.n, k = cs.k;
    for (size_t i = 0; i < cs.xs.size(); ++i) {
      for (f_int d = 0; d < k; ++d) {
        double x = cs.xs[i];
        const double want = cs.vals[i * k + d];
        EXPECT_NEAR(bvalue_(t.data(), c.data(), &n, &k, &x, &d), want,
                    1e-11 * (1 + std::fabs(want)))
            << "k=" << k << " x=" << x << " deriv=" << d;
      }
    }
  }
}

TEST(BSpline, BasisDerivativesMatchOracle) {
  for (const Case &cs : kCases) {
    std::vector<double> t = cs.t, a(cs.k * cs.k), db(cs.k * cs.k);
    f_int k = cs.k, left = cs.left, nd = cs.k, lxt = cs.n + cs.k, l2, mflag;
    double x = cs.xs[2];
    interv_(t.data(), &lxt, &x, &l2, &mflag);
    EXPECT_EQ(l2, left);
    EXPECT_EQ(mflag, 0);
    bsplvd_(t.data(), &k, &x, &left, a.data(), db.data(), &nd);
    for (f_int i = 0; i < k * k; ++i)
      EXPECT_NEAR(db[i], cs.db[i], 1e-10 * (1 + std::fabs(cs.db[i]))) << "k=" << k << " i=" << i;
  }
}

TEST(BSpline, RightEndBelongsToLastInterval) {
  // linear B-splines on 0,0,1,2,2: the spline through (0,1), (1,3), (2,7)
  std::vector<double> t = {0, 0, 1, 2, 2}, c = {1, 3, 7};
  f_int n = 3, k = 2, d0 = 0, d1 = 1;
  double x = 2, beyond = 2.0000001, mid = 1.5;
  EXPECT_DOUBLE_EQ(bvalue_(t.data(), c.data(), &n, &k, &x, &d0), 7);
  EXPECT_DOUBLE_EQ(bvalue_(t.data(), c.data(), &n, &k, &x, &d1), 4);
  EXPECT_EQ(bvalue_(t.data(), c.data(), &n, &k, &beyond, &d0), 0);
  EXPECT_DOUBLE_EQ(bvalue_(t.data(), c.data(), &n, &k, &mid, &d0), 5);
  // derivative at or above the order is 0
  f_int d2 = 2;
  EXPECT_EQ(bvalue_(t.data(), c.data(), &n, &k, &mid, &d2), 0);
  // left of the knots: 0
  double before = -0.5;
  EXPECT_EQ(bvalue_(t.data(), c.data(), &n, &k, &before, &d0), 0);
}

TEST(BSpline, IntervalSearch) {
  std::vector<double> t = {0, 1, 2, 3, 4, 5, 6, 7};
  f_int lxt = 8, left, mflag;
  // an interior knot belongs to the interval on its right, from any start
  for (double x : {3.0, 0.5, 6.5, 3.0, 1.0, 7.0, 2.0}) {
    interv_(t.data(), &lxt, &x, &left, &mflag);
    if (x >= 7) {
      EXPECT_EQ(mflag, 1);
      EXPECT_EQ(left, 8);
    } else {
      EXPECT_EQ(mflag, 0);
      EXPECT_EQ(left, (f_int)x + 1) << x;
    }
  }
  double x = -1;
  interv_(t.data(), &lxt, &x, &left, &mflag);
  EXPECT_EQ(mflag, -1);
  EXPECT_EQ(left, 1);
  // repeated knots: the last of the run
  std::vector<double> r = {0, 0, 0, 1, 1, 2, 2, 2};
  x = 1;
  interv_(r.data(), &lxt, &x, &left, &mflag);
  EXPECT_EQ(left, 5);
}

TEST(BSpline, OrthogonalPolynomials) {
  std::vector<double> x = {1, 2, 4, 7, 11};
  f_int n = 5, deg = 3;
  std::vector<double> Z(n * (deg + 2)), alpha(deg), norm2(deg + 2, 0.0);
  orth_(x.data(), Z.data(), &n, &deg, alpha.data(), norm2.data());
  EXPECT_DOUBLE_EQ(alpha[0], 5.0);  // mean of x
  EXPECT_DOUBLE_EQ(norm2[0], 1);
  EXPECT_DOUBLE_EQ(norm2[1], 5);
  EXPECT_NEAR(norm2[2], 16 + 9 + 1 + 4 + 36, 1e-12);  // sum of squares about the mean
  for (f_int i = 0; i < n; ++i) {
    EXPECT_EQ(Z[i], 0);
    EXPECT_NEAR(Z[n + i], 1 / std::sqrt(5.0), 1e-15);
    EXPECT_NEAR(Z[2 * n + i], (x[i] - 5) / std::sqrt(66.0), 1e-15);
  }
  for (f_int a = 1; a < deg + 2; ++a)
    for (f_int b = 1; b < deg + 2; ++b) {
      double s = 0;
      for (f_int i = 0; i < n; ++i) s += Z[a * n + i] * Z[b * n + i];
      EXPECT_NEAR(s, a == b ? 1 : 0, 1e-12);
    }
  // evaluated at the fit's own points with the stored coefficients: same basis
  std::vector<double> Z2(Z.size());
  orth_(x.data(), Z2.data(), &n, &deg, alpha.data(), norm2.data());
  for (size_t i = 0; i < Z.size(); ++i) EXPECT_NEAR(Z2[i], Z[i], 1e-13);
  // degree 0: columns 1 and 2 only
  f_int d0 = 0;
  std::vector<double> Z0(2 * n), n0(2, 0.0);
  orth_(x.data(), Z0.data(), &n, &d0, nullptr, n0.data());
  for (f_int i = 0; i < n; ++i) EXPECT_NEAR(Z0[n + i], 1 / std::sqrt(5.0), 1e-15);
}

}  // namespace
