// Distances against SciPy's pdist, the rescaling for missing variables,
// Mahalanobis forms and the centred cross products, worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "stats/classic/classic.h"
#include "stats/robust/cov_kernels.h"
#include "classic_tables.h"

namespace {

// Distance routines are called on small column-major tables and their packed output is compared
// with stored tables, hand results or a plain loop over pairs. Pairs run (1,2), (1,3), ..., (2,3),
// ..., so n objects give n(n - 1)/2 values. The metric is chosen by a number in ddistca_ and by a
// function pointer in distan_ and ddistan_. The later cases cover a quadratic form, covariances
// and column centring, where some inputs are overwritten.
const double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(Distances, MatchPdist) {
  f_int n = 7, p = 4;
  std::vector<double> x(DIST_X, DIST_X + 28), r(21);
  const double *want[] = {DIST_EUC, DIST_MAX, DIST_MAN};
  for (f_int m = 1; m <= 3; ++m) {
    ddistca_(x.data(), &n, &p, r.data(), &m);
    for (int i = 0; i < 21; ++i) EXPECT_NEAR(r[i], want[m - 1][i], 1e-13) << m << " " << i;
  }
  f_int p5 = 5, four = 4;
  std::vector<double> b(BIN_X, BIN_X + 35);
  ddistca_(b.data(), &n, &p5, r.data(), &four);
  // rows 2 and 3 hold no 1: their pair gets the missing value
  for (int i = 0; i < 21; ++i) {
    // Row 1 fills entries 0 to 5 of the seven-object result, so entry 6 is the pair (2,3).
    if (i == 6)
      EXPECT_TRUE(std::isnan(r[i])) << i;
    else
      EXPECT_NEAR(r[i], BIN_D[i], 1e-15) << i;
  }
  // No distance can be negative, so a surviving -5 shows that metric number 5 writes nothing.
  std::vector<double> keep(21, -5);
  f_int five = 5;
  ddistca_(x.data(), &n, &p, keep.data(), &five);
  for (double v : keep) EXPECT_EQ(v, -5);
}

// Whole rows of pairs are summed together; every pair must still be the
// sum of its terms in variable order, as one pair alone would give it.
TEST(Distances, RowsOfPairsAsOnePairAtATime) {
  for (f_int n : {2, 5, 37}) {
    for (f_int p : {1, 3, 10}) {
      std::vector<double> x(n * p);
      // Terms of very different size make the rounded sum depend on the order of addition, so the
      // exact comparison below would expose a reordered sum.
      for (f_int e = 0; e < n * p; ++e) x[e] = std::sin(1.7 * e + 0.3 * n) * (e % 3 ? 1e3 : 1e-3);
      x[0] = -0.0;
      for (f_int m = 1; m <= 3; ++m) {
        std::vector<double> r(n * (n - 1) / 2);
        ddistca_(x.data(), &n, &p, r.data(), &m);
        size_t k = 0;
        for (f_int i = 0; i < n; ++i)
          for (f_int j = i + 1; j < n; ++j, ++k) {
            double s = 0;
            for (f_int v = 0; v < p; ++v) {
              const double d = x[i + v * n] - x[j + v * n];
              if (m == 1) s += d * d;
              if (m == 2) s = std::max(s, std::fabs(d));
              if (m == 3) s += std::fabs(d);
            }
            if (m == 1) s = std::sqrt(s);
            EXPECT_EQ(r[k], s) << n << " " << p << " " << m << " " << i << " " << j;
          }
      }
    }
  }
}

TEST(Distances, MissingVariables) {
  // two objects, four variables, the third missing for object 1
  std::vector<double> x = {0, 1, 0, 2, NaN, 5, 0, 2};
  // Stored by column, the objects are (0, 0, NaN, 0) and (1, 2, 5, 2). Three of four variables are
  // usable, so the sums 9 and 5 are scaled by 4/3, giving sqrt(12) and 20/3; the maximum 2 is not
  // scaled.
  f_int n = 2, p = 4;
  double r;
  f_int m = 1;
  ddistca_(x.data(), &n, &p, &r, &m);
  EXPECT_DOUBLE_EQ(r, std::sqrt(4.0 * (1 + 4 + 4) / 3));
  m = 3;
  ddistca_(x.data(), &n, &p, &r, &m);
  EXPECT_DOUBLE_EQ(r, 4.0 * 5 / 3);
  m = 2;
  ddistca_(x.data(), &n, &p, &r, &m);
  EXPECT_DOUBLE_EQ(r, 2);
  std::vector<double> allna = {NaN, 1, NaN, 2};
  f_int p2 = 2;
  // With no variable present in both objects there is nothing to rescale, and the four metrics
  // tried here give NaN.
  for (m = 1; m <= 4; ++m) {
    ddistca_(allna.data(), &n, &p2, &r, &m);
    EXPECT_TRUE(std::isnan(r));
  }
  f_int one = 1;
  r = 3;
  m = 1;
  ddistca_(x.data(), &one, &p, &r, &m);
  EXPECT_EQ(r, 3);  // one object: no pairs
}

TEST(Distances, SinglePrecisionThroughTheMetricPointer) {
  std::vector<float> x = {0, 3, 1, 0, 4, 1};  // objects (0,0), (3,4), (1,1)
  f_int n = 3, p = 2;
  std::vector<float> r(3);
  distan_(x.data(), &n, &p, r.data(), diseuc_);
  EXPECT_FLOAT_EQ(r[0], 5);
  EXPECT_FLOAT_EQ(r[1], std::sqrt(2.0f));
  EXPECT_FLOAT_EQ(r[2], std::sqrt(13.0f));
  distan_(x.data(), &n, &p, r.data(), dismax_);
  EXPECT_FLOAT_EQ(r[0], 4);
  distan_(x.data(), &n, &p, r.data(), disman_);
  EXPECT_FLOAT_EQ(r[2], 5);
  std::vector<double> xd(x.begin(), x.end()), rd(3);
  ddistan_(xd.data(), &n, &p, rd.data(), ddiseuc_);
  EXPECT_DOUBLE_EQ(rd[0], 5);
}

TEST(Distances, MahalanobisAndCovariance) {
  std::vector<double> x = {3, 1}, c = {1, 0}, s = {2, 1, 1, 3};
  f_int p = 2;
  double r;
  // The matrix is applied as given, not inverted, and no root is taken: with x - c = (2, 1) the
  // form is 8 + 4 + 3 = 15.
  mahads_(x.data(), &p, c.data(), s.data(), &r);
  EXPECT_DOUBLE_EQ(r, 2 * 4 + 2 * 2 + 3 * 1);
  std::vector<double> data = {1, 2, 3, 4, 2, 4, 6, 9};
  f_int n = 4;
  std::vector<double> cov(4), means(2);
  double scale = 1.0 / 3;
  covari_(data.data(), &n, &p, cov.data(), means.data(), &scale);
  EXPECT_DOUBLE_EQ(means[0], 2.5);
  EXPECT_DOUBLE_EQ(means[1], 5.25);
  // covari_ centres the caller's data in place: 1 - 2.5 = -1.5. A second call on the same array
  // would see centred columns.
  EXPECT_DOUBLE_EQ(data[0], -1.5);
  EXPECT_NEAR(cov[0], 5.0 / 3, 1e-14);
  EXPECT_NEAR(cov[3], (3.25 * 3.25 + 1.25 * 1.25 + 0.75 * 0.75 + 3.75 * 3.75) / 3, 1e-14);
  EXPECT_EQ(cov[1], cov[2]);
  EXPECT_NEAR(cov[1], (1.5 * 3.25 + 0.5 * 1.25 + 0.5 * 0.75 + 1.5 * 3.75) / 3, 1e-14);
  double zero = 0;
  tovancovmulmat_(cov.data(), &p, &p, &zero);
  for (double v : cov) EXPECT_EQ(v, 0);
}

TEST(Distances, ColumnCentring) {
  std::vector<float> x = {1, 2, 3, 99, 10, 20, 30, 99}, out(8, -1), means(2);
  // Columns are 4 apart but only 3 rows count, so the 99s must not enter the means. Output keeps
  // the same spacing: out[6] is row 3 of column 2, 30 - 20.
  f_int n = 3, ld = 4, p = 2;
  dev_(x.data(), &n, &ld, &p, out.data(), means.data());
  EXPECT_FLOAT_EQ(means[0], 2);
  EXPECT_FLOAT_EQ(means[1], 20);
  EXPECT_FLOAT_EQ(out[0], -1);
  EXPECT_FLOAT_EQ(out[6], 10);
  EXPECT_FLOAT_EQ(out[3], -1);  // beyond n: untouched
}

}  // namespace
