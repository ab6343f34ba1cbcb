// The covariance accumulator against numpy.cov and numpy.linalg.eigh.
#include <gtest/gtest.h>

#include "covariance.h"
#include "dqk_test_util.h"
#include "oracle.h"

#include <cmath>

namespace {
DoubleMatrix rows(TestRng& g, long n, long p, long from = 0) {
  DoubleMatrix m(n, p);
  for (long i = 0; i < n; ++i)
    for (long j = 0; j < p; ++j) m(i, j) = g.next() * (j + 1) + (j == 1 ? m.get(i, 0) : 0.0) + from;
  return m;
}
std::vector<double> colMajor(const DoubleMatrix& a, const DoubleMatrix& b) {
  std::vector<double> v;
  for (unsigned long k = 0; k < a.length(); ++k) v.push_back(a.get(k));
  for (unsigned long k = 0; k < b.length(); ++k) v.push_back(b.get(k));
  return v;
}
}  // namespace

TEST(Covariance, MatchesNumPy) {
  TestRng g(31);
  DoubleMatrix X = rows(g, 10, 3);
  DoubleMatrix W(10);
  double w[10] = {0.1, 0.9, 0.3, 0.2, 0.6, 0.4, 0.5, 0.5, 0.7, 0.3};  // sum 4.5
  for (int i = 0; i < 10; ++i) W(i) = w[i];
  std::vector<double> want = oracle(R"(
X = x[:30].reshape((3, 10)).T; w = x[30:]
out = []
c = np.cov(X, rowvar=False); out.extend(c.ravel())
cw = np.cov(X, rowvar=False, aweights=w, ddof=0); out.extend(cw.ravel())
vals, vecs = np.linalg.eigh(c); out.extend(vals[::-1]); out.extend(vecs[:, ::-1].T.ravel())
s = np.sqrt(np.diag(c)); out.extend((c / np.outer(s, s)).ravel())
print(" ".join(repr(float(v)) for v in out))
)", colMajor(X, W));
  ASSERT_EQ(want.size(), 9u * 4 + 3) << "NumPy oracle did not run";
  // Unweighted, in two chunks: divisor 9.
  Covariance c;
  c.rowBind(DoubleMatrix(X(Range{0, 3}, _dot)), DoubleMatrix(), true);
  c.rowBind(DoubleMatrix(X(Range{4, 9}, _dot)), DoubleMatrix(), true);
  c.scale(false, true);
  for (int k = 0; k < 9; ++k) EXPECT_REL(c.get(k), want[k], 1e-12) << k;
  DoubleMatrix vectors;
  DoubleMatrix values = c.eigen(vectors, true);
  for (int i = 0; i < 3; ++i) {
    EXPECT_REL(values.get(i), want[18 + i], 1e-12) << i;
    double sign = vectors.get(0, i) * want[21 + 3 * i] < 0 ? -1.0 : 1.0;
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(sign * vectors.get(r, i), want[21 + 3 * i + r], 1e-10);
  }
  EXPECT_GE(values.get(0), values.get(1));
  EXPECT_GE(values.get(1), values.get(2));
  // Weighted: divisor the weight sum 4.5.
  Covariance cw;
  cw.rowBind(X, W, true);
  EXPECT_EQ(cw.getN(), 10.0);
  EXPECT_REL(cw.getSumWt(), 4.5, 1e-15);
  cw.scale(false, true);
  for (int k = 0; k < 9; ++k) EXPECT_REL(cw.get(k), want[9 + k], 1e-12) << k;
  Covariance cr;
  cr.rowBind(X, DoubleMatrix(), true);
  cr.scale(true, true);
  for (int k = 0; k < 9; ++k) EXPECT_REL(cr.get(k), want[30 + k], 1e-12) << k;
}

TEST(Covariance, ChecksAndMessages) {
  Covariance c;
  EXPECT_DQK(c.resize(3UL, 4UL), "number of rows 3 must equal the number of columns 4 for a covariance matrix");
  c.resize(3UL);
  EXPECT_EQ(c.nrow(), 3u);
  EXPECT_EQ(c.getCenter().length(), 3u);
  EXPECT_EQ(c.getScaling().length(), 0u);
  EXPECT_DQK(c.getPtr(3, 0), "Zero based row index 3 exceeds the number of rows 3");
  EXPECT_DQK(c.colBind(DoubleMatrix(2, 2), true), "column binding is not allowed for covariance matrices");
  TestRng g(2);
  Covariance d;
  DoubleMatrix five = rows(g, 10, 5);
  five.setColNames(strVector{"a", "b", "c", "d", "e"});
  d.rowBind(five, DoubleMatrix(), true);
  EXPECT_EQ(d.nrow(), 5u);
  EXPECT_EQ(d.colNames()(4), "e");
  EXPECT_EQ(d.rowNames()(0), "a");
  EXPECT_EQ(d.getCenter().rowNames()(2), "c");
  EXPECT_DQK(d.rowBind(rows(g, 10, 4), DoubleMatrix(), true),
             "incompatable dimensions: covariance has 5 columns and data matrix has 4 columns");
  EXPECT_DQK(d.rowBind(five, DoubleMatrix(10, 2), true),
             "weights should be a column vector of nonnegative values");
  EXPECT_DQK(d.rowBind(five, DoubleMatrix(9L), true),
             "weights have length of 9, but the data has length of 10");
  d.scale(false, true);
  EXPECT_DQK(d.rowBind(five, DoubleMatrix(), true),
             "sums of crossproducts matrix has already been scaled. More data cannot be added.");
  double before = d.get(0);
  d.scale(false, true);
  EXPECT_EQ(d.get(0), before);
  EXPECT_DQK(d.scale(true, true), "need to update scaling to do/undo correlations");
}
