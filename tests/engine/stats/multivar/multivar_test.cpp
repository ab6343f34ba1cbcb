// The cubic root and criterion of the oblique rotation, the hull's inside
// test and the degenerate pairs of the rotations, against values worked out
// by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stats/multivar/hull.h"
#include "stats/multivar/rotation.h"

using multivar::crit;
using multivar::obliqueCubic;

TEST(ObliqueCubic, RootsOfKnownCubics) {
  EXPECT_EQ(obliqueCubic(0, 0, 0), 0.0);  // D = 0, root 0
  // x^3 + x - 2 = (x - 1)(x^2 + x + 2): one real root 1.
  EXPECT_NEAR(obliqueCubic(0, 1, -2), 1.0, 1e-12);
  // x^3 + 8: one real root -2 through the cube root of a negative number.
  EXPECT_NEAR(obliqueCubic(0, 0, 8), -2.0, 1e-12);
  // (x - 1)(x - 2)(x - 4) = x^3 - 7x^2 + 14x - 8: of the outer roots 1 and 4
  // the quartic x^4/4 - 7x^3/3 + 7x^2 - 8x is -37/12 at 1 and -16/3 at 4.
  EXPECT_NEAR(obliqueCubic(-7, 14, -8), 4.0, 1e-6);
  // (x + 4)(x + 2)(x - 1) = x^3 + 5x^2 + 2x - 8: quartic 16/3 at -4, -61/12 at 1.
  EXPECT_NEAR(obliqueCubic(5, 2, -8), 1.0, 1e-6);
}

TEST(Crit, FourTerms) {
  // L = [1 2; 3 4]: row sums of squares 5, 25; column sums 10, 20; fourth powers 354.
  const double L[] = {1, 3, 2, 4};
  const double k1[] = {1, 0, 0, 0}, k2[] = {0, 1, 0, 0}, k3[] = {0, 0, 1, 0}, k4[] = {0, 0, 0, 1};
  EXPECT_EQ(crit(2, 2, L, k1), 30);
  EXPECT_EQ(crit(2, 2, L, k2), 650);
  EXPECT_EQ(crit(2, 2, L, k3), 500);
  EXPECT_EQ(crit(2, 2, L, k4), 354);
}

TEST(CrawFerg, FactorWithoutLoadingsIsSkipped) {
  // Column 2 is zero: the pair (2, 1) has no quartic term and is skipped
  // instead of dividing by zero; nothing becomes NaN.
  s_int p = 3, m = 2, norm = 0, limit = 5;
  std::vector<double> L = {0.8, 0.7, 0.1, 0, 0, 0}, Phi = {1, 0, 0, 1}, T = {1, 0, 0, 1};
  double k[] = {0, 1, 0, -1}, tol = 1e-10;
  S_crawFerg(&p, &m, L.data(), Phi.data(), T.data(), k, &tol, &norm, &limit);
  for (double v : L) EXPECT_TRUE(std::isfinite(v));
  for (double v : Phi) EXPECT_TRUE(std::isfinite(v));
  for (double v : T) EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(L, (std::vector<double>{0.8, 0.7, 0.1, 0, 0, 0}));
  EXPECT_EQ(limit, 0);
}

TEST(Dinside, SidesOfTheLine) {
  // Line from (0,0) to (2,0), G = (1,1).
  const double x[] = {0, 1, 2, 1, 1}, y[] = {0, 0.5, 0, -1, 0};
  const double gx = 1, gy = 1, eps = 1e-9;
  const f_int i = 1, k = 3, inner = 2, outer = 4, on = 5, keep0 = 0, keep1 = 1;
  EXPECT_EQ(dinside_(x, y, &i, &inner, &k, &gx, &gy, &eps, &keep0), 1);
  EXPECT_EQ(dinside_(x, y, &i, &outer, &k, &gx, &gy, &eps, &keep0), 0);
  EXPECT_EQ(dinside_(x, y, &i, &on, &k, &gx, &gy, &eps, &keep0), 1);
  EXPECT_EQ(dinside_(x, y, &i, &on, &k, &gx, &gy, &eps, &keep1), 0);
}
