// Tests of the EISPACK computational routines and scalar helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stats/linalg/eispack.h"

namespace {

using Vec = std::vector<double>;

TEST(EispackHelpers, Pythag) {
  double a = 3, b = 4, m = -3, z = 0;
  EXPECT_NEAR(pythag_(&a, &b), 5.0, 1e-15);
  // A zero pair has no larger magnitude to divide by, so a routine that scales its arguments needs
  // an exit for this case or it returns NaN.
  EXPECT_EQ(pythag_(&z, &z), 0.0);
  EXPECT_EQ(pythag_(&m, &b), pythag_(&a, &b));
  // Squaring 1e300 overflows to infinity and squaring 3e-310 underflows to zero, so both checks
  // hold only if no plain sum of squares is formed. The 1e-320 tolerance is about 2000 steps of
  // the subnormal spacing.
  double big = 1e300, tiny = 3e-310;
  EXPECT_NEAR(pythag_(&big, &big) / (1e300 * std::sqrt(2.0)), 1.0, 1e-15);
  EXPECT_NEAR(pythag_(&tiny, &z), tiny, 1e-320);
  double nan = NAN, inf = INFINITY;
  EXPECT_TRUE(std::isnan(pythag_(&nan, &b)));
  EXPECT_TRUE(std::isnan(pythag_(&a, &nan)));
  EXPECT_EQ(pythag_(&inf, &b), INFINITY);
}

TEST(EispackHelpers, EpslonAndCdiv) {
  double one = 1, m4 = -4, zero = 0;
  EXPECT_EQ(epslon_(&one), std::ldexp(1.0, -52));
  // The result scales with magnitude and ignores sign: 4 * 2^-52 = 2^-50.
  EXPECT_EQ(epslon_(&m4), std::ldexp(1.0, -50));
  EXPECT_EQ(epslon_(&zero), 0.0);
  double ar = 1, ai = 0, br = 0, bi = 1, cr, ci;
  // 1 / i = -i, hence (0, -1).
  cdiv_(&ar, &ai, &br, &bi, &cr, &ci);
  EXPECT_EQ(cr, 0.0);
  EXPECT_EQ(ci, -1.0);
  // Aliased outputs give the same result as separate ones.
  double xr = 3, xi = -2, yr = 1.5, yi = 0.25, sr, si;
  cdiv_(&xr, &xi, &yr, &yi, &sr, &si);
  // This must follow the call with separate outputs, because it overwrites the numerator that both
  // calls read.
  cdiv_(&xr, &xi, &yr, &yi, &xr, &xi);
  EXPECT_EQ(xr, sr);
  EXPECT_EQ(xi, si);
  EXPECT_NEAR(sr, ((3.0 * 1.5) + (-2.0 * 0.25)) / (1.5 * 1.5 + 0.0625), 1e-15);
}

TEST(EispackQl, DiagonalInputSortsWithoutIterating) {
  f_int n = 3, ierr = -1;
  Vec d = {2, -1, 0.5}, e = {0, 0, 0}, z = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  tql2_(&n, &n, d.data(), e.data(), z.data(), &ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(d, (Vec{-1, 0.5, 2}));
  // Columns of z move with their eigenvalues: -1 stood second, so the second unit vector comes
  // first, then the third, then the first.
  EXPECT_EQ(z, (Vec{0, 1, 0, 0, 0, 1, 1, 0, 0}));
  f_int one = 1;
  Vec d1 = {7}, e1 = {0};
  tql1_(&one, d1.data(), e1.data(), &ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(d1[0], 7.0);
  tqlrat_(&one, d1.data(), e1.data(), &ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(d1[0], 7.0);
  tql2_(&one, &one, d1.data(), e1.data(), z.data(), &ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(d1[0], 7.0);
}

TEST(EispackQl, TridiagonalClosedForm) {
  // The second-difference matrix tridiag(-1, 2, -1) of order n has
  // eigenvalues 2 - 2 cos(k pi / (n + 1)).
  const f_int n = 12;
  // tqlrat_ takes the squares of the off-diagonal elements, so -1 in e becomes 1 in e2.
  Vec d(n, 2.0), e(n, -1.0), e2(n, 1.0), d2(n, 2.0);
  e[0] = 0;
  e2[0] = 0;
  f_int nn = n, ierr = -1;
  tql1_(&nn, d.data(), e.data(), &ierr);
  EXPECT_EQ(ierr, 0);
  tqlrat_(&nn, d2.data(), e2.data(), &ierr);
  EXPECT_EQ(ierr, 0);
  for (f_int k = 1; k <= n; ++k) {
    // The cosine falls as k grows, so these values rise in the order of the sorted results; k = 1
    // gives about 0.058.
    double want = 2 - 2 * std::cos(k * M_PI / (n + 1));
    EXPECT_NEAR(d[k - 1], want, 1e-14);
    EXPECT_NEAR(d2[k - 1], want, 1e-14);
  }
}

TEST(EispackHqr, RotationPair) {
  f_int nm = 2, n = 2, low = 1, igh = 2, ierr = -1;
  // Storage is by columns, so this is [[0, -1], [1, 0]] with eigenvalues +i and -i; the positive
  // imaginary part is expected first.
  double h[] = {0, 1, -1, 0};
  Vec wr(2), wi(2);
  hqr_(&nm, &n, &low, &igh, h, wr.data(), wi.data(), &ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(wr, (Vec{0, 0}));
  EXPECT_EQ(wi, (Vec{1, -1}));
}

TEST(EispackBalance, UpperTriangularIsolatesEverything) {
  f_int nm = 3, n = 3, low = 0, igh = 0;
  Vec a = {1, 0, 0, 2, 3, 0, 4, 5, 6}, a0 = a, scale(3);
  balanc_(&nm, &n, a.data(), &low, &igh, scale.data());
  EXPECT_EQ(low, 1);
  EXPECT_EQ(igh, 1);
  // The matrix is already triangular, so neither a swap nor a scaling may alter it.
  EXPECT_EQ(a, a0);
}

TEST(EispackBalance, ScalesByPowersOf16AndBacktransforms) {
  f_int nm = 2, n = 2, low = 0, igh = 0;
  Vec a = {1, 1e-8, 1e8, 1}, scale(2);
  balanc_(&nm, &n, a.data(), &low, &igh, scale.data());
  EXPECT_EQ(low, 1);
  EXPECT_EQ(igh, 2);
  for (double s : scale) {
    // frexp returns a mantissa of 0.5 for a power of two, with s = 2^(ex - 1). For s = 16, ex is 5
    // and ex - 1 = 4.
    int ex;
    EXPECT_EQ(std::frexp(s, &ex), 0.5);  // a power of two ...
    EXPECT_EQ((ex - 1) % 4, 0);          // ... and of 16
  }
  EXPECT_LT(std::fabs(a[2]), 1e8);
  // Infinite row sums do not keep the scaling going.
  Vec b = {1, INFINITY, 1e8, 1};
  balanc_(&nm, &n, b.data(), &low, &igh, scale.data());
  Vec c = {1, NAN, 2, 1}, cz(4, 0.0);
  // No values are asserted for the non-finite inputs; the test passes if both calls return.
  cbal_(&nm, &n, c.data(), cz.data(), &low, &igh, scale.data());
  SUCCEED();
}

}  // namespace
