// Sample and normal quantiles, trimmed means and variances and the median:
// the worked cases, SciPy's norm.ppf within the approximation's error bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/evaluator/errors.h"
#include "stats/classic/classic.h"
#include "classic_tables.h"

namespace {

TEST(Quantiles, Qantle) {
  std::vector<float> x = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  f_int n = 10, np = 7;
  // Each n*p picks the order statistic: 7.5 rounds up to X(8) and 3.5 to X(4), while a whole
  // product averages two neighbours. 0.3f lies slightly above 0.3, so its product with 10 must
  // still count as exactly 3, or the result would be 4, not 3.5.
  std::vector<float> p = {0.3f, 0.5f, 0.0f, 1.0f, 0.25f, 0.75f, 0.35f}, q(7);
  qantle_(x.data(), &n, q.data(), p.data(), &np);
  EXPECT_FLOAT_EQ(q[0], 3.5f);  // (X(3) + X(4)) / 2
  EXPECT_FLOAT_EQ(q[1], 5.5f);
  EXPECT_FLOAT_EQ(q[2], 1.0f);  // clamped to the sample
  EXPECT_FLOAT_EQ(q[3], 10.0f);
  EXPECT_FLOAT_EQ(q[4], 3.0f);  // 2.5 -> X(3)
  EXPECT_FLOAT_EQ(q[5], 8.0f);
  EXPECT_FLOAT_EQ(q[6], 4.0f);
  f_int five = 5, one = 1;
  float half = 0.5f, r;
  qantle_(x.data(), &five, &r, &half, &one);
  EXPECT_EQ(r, 3);
  // Both products are whole here, 2 and 6, giving (2 + 3) / 2 and (6 + 7) / 2.
  f_int eight = 8, two = 2;
  float quart[] = {0.25f, 0.75f}, rq[2];
  qantle_(x.data(), &eight, rq, quart, &two);
  EXPECT_EQ(rq[0], 2.5f);
  EXPECT_EQ(rq[1], 6.5f);
  f_int zero = 0;
  // The sentinel shows that an empty sample leaves the output unwritten; only a negative count
  // throws.
  r = -7;
  qantle_(x.data(), &zero, &r, &half, &one);
  EXPECT_EQ(r, -7);
  f_int neg = -1;
  EXPECT_THROW(qantle_(x.data(), &neg, &r, &half, &one), s_unwind);
}

TEST(Quantiles, NormalQuantilesWithinTheBound) {
  // QN_Q is read at the same index, so both tables must keep the same length and order.
  const int n = sizeof(QN_P) / sizeof(QN_P[0]);
  for (int i = 0; i < n; ++i) {
    float p = (float)QN_P[i];
    // the approximation's bound 4.5e-4, plus single-precision rounding
    EXPECT_NEAR(qnorms_(&p), QN_Q[i], 4.5e-4 + 2e-6 * std::fabs(QN_Q[i])) << p;
  }
  // The endpoints 0 and 1 are refused too, since the normal quantile is infinite there.
  for (float bad : {0.0f, 1.0f, -0.5f}) EXPECT_THROW(qnorms_(&bad), s_unwind);
}

TEST(Trimmed, Means) {
  std::vector<float> x = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  f_int n = 10;
  float a = 0.25f;
  EXPECT_FLOAT_EQ(trmean_(x.data(), &n, &a), 5.5f);
  a = 0.2f;
  EXPECT_FLOAT_EQ(trmean_(x.data(), &n, &a), (3 + 4 + 5 + 6 + 7 + 8) / 6.0f);
  a = 0.0f;
  EXPECT_FLOAT_EQ(trmean_(x.data(), &n, &a), 5.5f);
  f_int four = 4;
  // Trimming half from each end is accepted and yields the median, (2 + 4) / 2; the plain mean
  // would be 4.
  a = 0.5f;
  std::vector<float> y = {1, 2, 4, 9};
  EXPECT_FLOAT_EQ(trmean_(y.data(), &four, &a), 3.0f);
  std::vector<double> xd = {1, 2, 3, 4, 5, 6, 7, 8, 9, 100};
  double ad = 0.1;
  EXPECT_DOUBLE_EQ(trmean8_(xd.data(), &n, &ad), (2 + 3 + 4 + 5 + 6 + 7 + 8 + 9) / 8.0);
  for (float bad : {-0.1f, 0.6f}) EXPECT_THROW(trmean_(x.data(), &n, &bad), s_unwind);
  f_int zero = 0;
  EXPECT_THROW(trmean_(x.data(), &zero, &a), s_unwind);
}

TEST(Trimmed, UnsortedMeanAndMedian) {
  std::vector<double> x = {5, 1, 4, 2, 3};
  f_int n = 5;
  double a = 0.45;
  EXPECT_DOUBLE_EQ(trmnu8_(x.data(), &n, &a), 3);
  // The input is reordered in place, but only partitioned around the middle value, so the test
  // does not demand a full sort.
  EXPECT_EQ(x[2], 3);
  EXPECT_LE(std::max(x[0], x[1]), 3);
  EXPECT_GE(std::min(x[3], x[4]), 3);
  std::vector<double> y = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
  f_int ten = 10;
  double q = 0.25;
  EXPECT_DOUBLE_EQ(trmnu8_(y.data(), &ten, &q), 5.5);
  std::vector<double> withna = {1, std::nan(""), 3};
  f_int three = 3;
  EXPECT_THROW(trmnu8_(withna.data(), &three, &q), s_unwind);
  std::vector<float> m = {4, 1, 3, 2};
  f_int four = 4;
  EXPECT_FLOAT_EQ(xmedu_(m.data(), &four), 2.5f);
  // Unlike the partition above, the median call leaves its argument fully sorted.
  EXPECT_EQ(m, (std::vector<float>{1, 2, 3, 4}));
  std::vector<float> odd = {7, 1, 5};
  EXPECT_FLOAT_EQ(xmedu_(odd.data(), &three), 5);
  f_int zero = 0;
  EXPECT_THROW(xmedu_(m.data(), &zero), s_unwind);
}

TEST(Trimmed, Variance) {
  std::vector<float> x = {1, 2, 3, 4};
  f_int n = 4, one = 1;
  float a = 0;
  EXPECT_FLOAT_EQ(trvar_(x.data(), &n, &a), 5.0f / 3);
  // A single observation gives 0 instead of dividing by n - 1 = 0.
  EXPECT_EQ(trvar_(x.data(), &one, &a), 0);
  // ALPHA 0.25 on 1..10: e = 2.5, L = 7, T = 5.5; S = Σ_{4..7}(x-T)² + 0.5((3-T)² + (8-T)²)
  std::vector<float> y = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  f_int ten = 10;
  a = 0.25f;
  const double z = 0.6744897501960817;  // the normal quantile at 0.75
  // K is the variance of a standard normal restricted to its middle half, about 0.143; dividing by
  // it rescales the trimmed variance to the full normal one.
  const double K = 1 - 0.7978845608 * z * std::exp(-z * z / 2) / 0.5;
  // S is 11.25. The weights sum to 5, and the divisor 4 is one less, so the expected value is
  // about 19.7.
  const double S = 2.25 + 0.25 + 0.25 + 2.25 + 0.5 * (6.25 + 6.25);
  // qnorms_ differs from z by at most 4.5e-4, which moves K by under 1e-3 relative
  EXPECT_NEAR(trvar_(y.data(), &ten, &a), S / 4 / K, 2e-3 * S / 4 / K);
  // Unlike trmean_, a trim of 0.5 is refused: the kept share 1 - 2 * 0.5, a divisor in K, would be
  // 0.
  for (float bad : {-0.1f, 0.5f}) EXPECT_THROW(trvar_(x.data(), &n, &bad), s_unwind);
}

}  // namespace
