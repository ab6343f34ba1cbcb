// Trimmed means, variances and correlations against SciPy's trim_mean and
// normal quantile (covariance_tables.h) and hand-worked cases; the partial
// sort against its defining property; Mahalanobis distances against NumPy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "stats/covariance/covariance.h"
#include "covariance_tables.h"

namespace {

using V = std::vector<double>;

TEST(Trimmed, MeanMedianAndTrimmedMean) {
  V x(TR_X, TR_X + 10);
  f_int n = 10;
  double a0 = 0, a5 = 0.5, a1 = 0.1;
  EXPECT_NEAR(dtrmean_(x.data(), &n, &a0), TR_MEAN0[0], 1e-14);
  // Trimming half from each end leaves the median; for even n that is the mean of the two middle
  // values.
  EXPECT_NEAR(dtrmean_(x.data(), &n, &a5), TR_MEDIAN[0], 1e-14);
  EXPECT_NEAR(dtrmean_(x.data(), &n, &a1), TR_MEAN10[0], 1e-14);
  f_int n9 = 9;
  EXPECT_EQ(dtrmean_(x.data(), &n9, &a5), x[4]);  // odd n: the middle value
  f_int one = 1;
  double a3 = 0.3;
  // With a single value nothing can be trimmed, so it comes back whatever the fraction.
  EXPECT_EQ(dtrmean_(x.data(), &one, &a3), x[0]);
}

TEST(Trimmed, VarianceAndConsistencyFactor) {
  V x(TR_X, TR_X + 10);
  f_int n = 10;
  double a0 = 0, a1 = 0.1;
  EXPECT_NEAR(dtrvar_(x.data(), &n, &a0), TR_VAR0[0], 1e-13);
  EXPECT_NEAR(dtrvar_(x.data(), &n, &a1), TR_VAR10[0], 1e-13);
  // The seven-digit constant moves the factor by about 1e-8 from the exact one.
  EXPECT_NEAR(TR_FACTOR_7[0], TR_FACTOR_FULL[0], 1e-7);
  f_int one = 1, two = 2;
  double a4 = 0.4;
  // One or two values give a variance of exactly 0 under these fractions, not a NaN.
  EXPECT_EQ(dtrvar_(x.data(), &one, &a1), 0);
  EXPECT_EQ(dtrvar_(x.data(), &two, &a4), 0);
}

TEST(Trimmed, Correlation) {
  f_int n = 10;
  double a = 0.1;
  V x(TR_X, TR_X + 10), y(x), w(20);
  // Reversed so that the input is not in the table's order; a series against itself must still
  // give 1.
  std::reverse(x.begin(), x.end());
  EXPECT_DOUBLE_EQ(dcorssd_(x.data(), x.data(), &n, &a, w.data()), 1);
  for (double &v : y) v = -2 * v + 3;  // a decreasing linear image
  V xs(TR_X, TR_X + 10);
  EXPECT_DOUBLE_EQ(dcorssd_(xs.data(), y.data(), &n, &a, w.data()), -1);
  // A constant series has no spread, so its correlation is undefined.
  V c(10, 4.0);
  const double r = dcorssd_(c.data(), xs.data(), &n, &a, w.data());
  uint64_t bits;
  // The bits are compared because the NA value is a NaN, which is unequal even to itself.
  std::memcpy(&bits, &r, sizeof bits);
  EXPECT_EQ(bits, 0x7fffffff7fffffffULL);  // the NA value
  EXPECT_EQ(xs, V(TR_X, TR_X + 10));  // inputs are not changed
  f_int p = 1;
  double r11 = 0;
  dcormts1_(xs.data(), &n, &p, &a, &r11, w.data());
  EXPECT_EQ(r11, 1);
}

TEST(Trimmed, PartialSortPlacesWantedPositions) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-5, 5);
  for (f_int n : {2, 3, 11, 12, 40, 257}) {
    V a(n);
    // Rounding to quarters leaves at most 41 distinct values between -5 and 5, so n = 257 must
    // contain ties.
    for (double &v : a) v = std::round(u(gen) * 4) / 4;  // with ties
    V sorted(a);
    std::sort(sorted.begin(), sorted.end());
    // Wanted positions are 1-based, and are made ascending and distinct. For n = 40 they are 1,
    // 13, 39, 40; for n = 2 the list 1, 1, 1, 2 shrinks to 1, 2.
    std::vector<f_int> ind = {1, std::max<f_int>(1, n / 3), n - 1, n};
    std::sort(ind.begin(), ind.end());
    ind.erase(std::unique(ind.begin(), ind.end()), ind.end());
    f_int ni = static_cast<f_int>(ind.size());
    dpsort_(a.data(), &n, ind.data(), &ni);
    V check(a);
    std::sort(check.begin(), check.end());
    EXPECT_EQ(check, sorted);  // a permutation
    for (f_int q : ind) {
      EXPECT_EQ(a[q - 1], sorted[q - 1]) << n << " " << q;
      // Beyond holding the right value, each wanted position must split the array: nothing larger
      // before it, nothing smaller after it.
      for (f_int t = 0; t < q - 1; ++t) EXPECT_LE(a[t], a[q - 1]);
      for (f_int t = q; t < n; ++t) EXPECT_GE(a[t], a[q - 1]);
    }
  }
}

TEST(Mahala, MatchesNumpyAndIgnoresUpperTriangle) {
  f_int n = 6, p = 3;
  // d starts at -1, which no distance can equal, so the skipped row shows that it was not written.
  V x(MH_X, MH_X + 18), c(MH_CENTRE, MH_CENTRE + 3), icov(MH_ICOV, MH_ICOV + 9), dev(3), d(6, -1);
  icov[0 + 3 * 1] = 1e6;  // upper triangle: never read
  icov[0 + 3 * 2] = -3;
  icov[1 + 3 * 2] = 42;
  // A nonzero entry leaves out that row, here the third.
  std::vector<f_int> skip = {0, 0, 1, 0, 0, 0};
  mahala_(x.data(), c.data(), icov.data(), &n, &p, skip.data(), dev.data(), d.data());
  for (int i = 0; i < 6; ++i) {
    if (i == 2)
      EXPECT_EQ(d[i], -1);
    else
      EXPECT_NEAR(d[i], MH_DIST[i], 1e-12);
  }
  f_int p0 = 0;
  mahala_(x.data(), c.data(), icov.data(), &n, &p0, skip.data(), dev.data(), d.data());
  // With no variables the sum is empty: 0 must replace the distance left by the first call.
  EXPECT_EQ(d[0], 0);
}

}  // namespace
