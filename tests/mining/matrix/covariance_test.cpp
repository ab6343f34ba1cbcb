// The covariance accumulator against numpy.cov and numpy.linalg.eigh.
#include <gtest/gtest.h>

#include "covariance.h"
#include "dqk_test_util.h"
#include "oracle.h"

#include <cmath>

namespace {
// Column j is scaled by j + 1, and column 1 also adds column 0, so the covariances differ from
// column to column and are not all near 0. Column 0 of a row must be filled before column 1 reads
// it.
DoubleMatrix rows(TestRng& g, long n, long p, long from = 0) {
  DoubleMatrix m(n, p);
  for (long i = 0; i < n; ++i)
    for (long j = 0; j < p; ++j) m(i, j) = g.next() * (j + 1) + (j == 1 ? m.get(i, 0) : 0.0) + from;
  return m;
}
// Appends b after a, each by columns. The script gets X back with reshape((3, 10)).T from the
// first 30 values and the weights from the 10 after them.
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
  // The 39 results lie in want as follows: 0 to 8 the covariances, 9 to 17 the weighted ones, 18
  // to 20 the eigenvalues, 21 to 29 the eigenvectors one after the other, 30 to 38 the
  // correlations. eigh returns ascending eigenvalues, so the script reverses them and their
  // vectors.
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
  // Both ends of a Range are included: 0 to 3 is four rows and 4 to 9 is six, together the ten
  // rows of X. An empty weight matrix means an unweighted block.
  c.rowBind(DoubleMatrix(X(Range{0, 3}, _dot)), DoubleMatrix(), true);
  c.rowBind(DoubleMatrix(X(Range{4, 9}, _dot)), DoubleMatrix(), true);
  c.scale(false, true);
  for (int k = 0; k < 9; ++k) EXPECT_REL(c.get(k), want[k], 1e-12) << k;
  DoubleMatrix vectors;
  DoubleMatrix values = c.eigen(vectors, true);
  for (int i = 0; i < 3; ++i) {
    EXPECT_REL(values.get(i), want[18 + i], 1e-12) << i;
    // An eigenvector is fixed only up to its sign, so the first components decide whether the
    // computed vector is flipped before the comparison. Vector i starts at want[21 + 3 * i].
    double sign = vectors.get(0, i) * want[21 + 3 * i] < 0 ? -1.0 : 1.0;
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(sign * vectors.get(r, i), want[21 + 3 * i + r], 1e-10);
  }
  EXPECT_GE(values.get(0), values.get(1));
  EXPECT_GE(values.get(1), values.get(2));
  // Weighted: divisor the weight sum 4.5.
  Covariance cw;
  cw.rowBind(X, W, true);
  // getN counts rows whatever their weights, here 10, while getSumWt adds the weights to 4.5. The
  // latter is the divisor, as with ddof=0 in NumPy.
  EXPECT_EQ(cw.getN(), 10.0);
  EXPECT_REL(cw.getSumWt(), 4.5, 1e-15);
  cw.scale(false, true);
  for (int k = 0; k < 9; ++k) EXPECT_REL(cw.get(k), want[9 + k], 1e-12) << k;
  Covariance cr;
  cr.rowBind(X, DoubleMatrix(), true);
  // The first argument asks for correlations instead of covariances, and must be chosen at the
  // first scaling.
  cr.scale(true, true);
  for (int k = 0; k < 9; ++k) EXPECT_REL(cr.get(k), want[30 + k], 1e-12) << k;
}

TEST(Covariance, ChecksAndMessages) {
  Covariance c;
  EXPECT_DQK(c.resize(3UL, 4UL), "number of rows 3 must equal the number of columns 4 for a covariance matrix");
  // One size sets both dimensions and the length of the center; the scaling vector stays empty.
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
  // The first block bound to an empty object fixes its size and names. The column names of the
  // data label the rows and columns of the covariance and the rows of the center, and later blocks
  // must have the same five columns.
  d.rowBind(five, DoubleMatrix(), true);
  EXPECT_EQ(d.nrow(), 5u);
  EXPECT_EQ(d.colNames()(4), "e");
  EXPECT_EQ(d.rowNames()(0), "a");
  EXPECT_EQ(d.getCenter().rowNames()(2), "c");
  EXPECT_DQK(d.rowBind(rows(g, 10, 4), DoubleMatrix(), true),
             "incompatable dimensions: covariance has 5 columns and data matrix has 4 columns");
  // Ten rows would match the data, but the weights must also be a single column.
  EXPECT_DQK(d.rowBind(five, DoubleMatrix(10, 2), true),
             "weights should be a column vector of nonnegative values");
  EXPECT_DQK(d.rowBind(five, DoubleMatrix(9L), true),
             "weights have length of 9, but the data has length of 10");
  d.scale(false, true);
  EXPECT_DQK(d.rowBind(five, DoubleMatrix(), true),
             "sums of crossproducts matrix has already been scaled. More data cannot be added.");
  double before = d.get(0);
  // Scaling again in the same mode must change nothing; a second division would shrink the
  // covariances.
  d.scale(false, true);
  EXPECT_EQ(d.get(0), before);
  EXPECT_DQK(d.scale(true, true), "need to update scaling to do/undo correlations");
}

// Columns far from 0 against their spread, weighted and not, in one block and
// in several: the covariances against mpmath's two-pass sums at 40 digits,
// each error measured against sqrt(c_ii c_jj).  About the rounded block mean
// the cross-products of one block lost them to 1e-6 .. 1e-4, and a weighted
// mean was 2e-6 off.  A column of one value has a
// variance of exactly 0 (rounding made it 1e-29, and the correlations 1 and 0)
// and no correlations (NaN, as numpy.corrcoef).
TEST(Covariance, FarFromZeroAndConstantColumns) {
  const struct Case {
    const char* name;
    double shift, spread;
    bool weighted;
    long chunk;
    double tol;
  } cases[] = {
      {"1e9 + 1e-3 noise, one block", 1e9, 1e-3, false, 4000, 1e-12},
      {"1e12 + 1e-2 noise, one block", 1e12, 1e-2, false, 4000, 1e-10},
      {"1e9 + 1e-3 noise, weighted", 1e9, 1e-3, true, 4000, 1e-12},
      // Across blocks the running mean is a double: its rounding, a
      // thousandth of the spread here, bounds what the merge can keep.
      {"1e9 + 1e-3 noise, blocks of 500", 1e9, 1e-3, false, 500, 1e-5},
      {"-3e8 + 1e-4 noise, blocks of 1000, weighted", -3e8, 1e-4, true, 1000, 1e-4},
  };
  const long n = 4000;
  for (const Case& c : cases) {
    TestRng g(57);
    DoubleMatrix X(n, 2L), W(n);
    for (long i = 0; i < n; ++i) {
      double a = g.next() - 0.5, b = g.next() - 0.5;
      X(i, 0) = c.shift + c.spread * a;
      // Both columns share the draw a, so the covariance between them is of the same order as the
      // variances and the off-diagonal check has something to measure.
      X(i, 1) = c.shift + c.spread * (a + b);
      // In the weighted cases rows 0, 7, 14 and so on have weight 0 and must add nothing to the
      // sums.
      W(i) = c.weighted ? (i % 7 == 0 ? 0.0 : g.next() * 2) : 1.0;
    }
    std::vector<double> in;
    // The oracle gets the stored doubles, so the rounding done when the shift was added to the
    // noise is part of the input and does not count as an error of the accumulator.
    for (unsigned long k = 0; k < X.length(); ++k) in.push_back(X.get(k));
    for (unsigned long k = 0; k < W.length(); ++k) in.push_back(W.get(k));
    // Unweighted cases send weights of 1, so sw is n and m the plain mean, and only the divisor
    // has to switch to n - 1. The output is the two means and then the four covariances.
    std::vector<double> want = oracle(std::string(R"(
import mpmath as mp
mp.mp.dps = 40
n = len(x) // 3
cols = [[mp.mpf(float(v)) for v in x[j * n:(j + 1) * n]] for j in range(2)]
w = [mp.mpf(float(v)) for v in x[2 * n:]]
sw = sum(w)
m = [sum(wi * v for wi, v in zip(w, c)) / sw for c in cols]
div = sw if )") + (c.weighted ? "True" : "False") + R"( else n - 1
out = [sum(wi * (a - m[i]) * (b - m[j]) for wi, a, b in zip(w, cols[i], cols[j])) / div for i in range(2) for j in range(2)]
print(" ".join(mp.nstr(v, 25) for v in m + out))
)", in);
    ASSERT_EQ(want.size(), 6u) << "mpmath oracle did not run";
    Covariance cov;
    for (long s = 0; s < n; s += c.chunk) {
      // The last row is included in the range, hence the - 1: with blocks of 500 the first is 0 to
      // 499 and the last 3500 to 3999.
      long e = std::min(n, s + c.chunk) - 1;
      // Unweighted cases must pass an empty matrix and not the ones in W, since with weights the
      // divisor is their sum, 4000 instead of 3999.
      DoubleMatrix Wc = c.weighted ? DoubleMatrix(W(Range{(unsigned long)s, (unsigned long)e}, _dot)) : DoubleMatrix();
      cov.rowBind(DoubleMatrix(X(Range{(unsigned long)s, (unsigned long)e}, _dot)), Wc, true);
    }
    cov.scale(false, true);
    for (int j = 0; j < 2; ++j) EXPECT_REL(cov.getCenter().get(j), want[j], 1e-15) << c.name;
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) {
        // The variances are want[2] and want[5], which 2 + 3 * i gives for i = 0 and 1.
        double scale = std::sqrt(want[2 + 3 * i] * want[2 + 3 * j]);
        EXPECT_NEAR(cov.get(i, j), want[2 + i + 2 * j], c.tol * scale) << c.name << " " << i << " " << j;
      }
  }
  // A constant column, in blocks of 100 (the sum of 100 values of 7.3 is not
  // 730) and of 3 (the blocks' means differ in the other column).
  for (long block : {100L, 3L})
    for (bool corr : {false, true}) {
      const long n = 1000;
      DoubleMatrix X(n, 2L);
      for (long i = 0; i < n; ++i) {
        // i * i % 7 runs through 0, 1, 4, 2, 2, 4, 1, so the first block of three has the mean 0.5
        // / 3 and the second 0.8 / 3. Merging blocks then has a shift of means to correct in this
        // column but none in the constant one.
        X(i, 0) = 0.1 * (double)(i * i % 7);
        X(i, 1) = 7.3;
      }
      Covariance cov;
      // 1000 rows in blocks of 3 leave a last block of one row, 999, which the min in the range
      // allows for.
      for (long s = 0; s < n; s += block)
        cov.rowBind(DoubleMatrix(X(Range{(unsigned long)s, (unsigned long)std::min(n - 1, s + block - 1)}, _dot)),
                    DoubleMatrix(), true);
      cov.scale(corr, true);
      EXPECT_EQ(cov.getCenter().get(1), 7.3);
      if (!corr) {
        // The comparison is exact on purpose, since a tiny positive variance would turn the
        // correlations into numbers instead of NaN.
        EXPECT_EQ(cov.get(1, 1), 0.0);
        EXPECT_EQ(cov.get(0, 1), 0.0);
        EXPECT_GT(cov.get(0, 0), 0.0);
      } else {
        // The NaN must stay in the row and column of the constant column; the other column keeps
        // its correlation of 1 with itself.
        EXPECT_NEAR(cov.get(0, 0), 1.0, 1e-15);
        EXPECT_TRUE(std::isnan(cov.get(1, 1)));
        EXPECT_TRUE(std::isnan(cov.get(0, 1)));
      }
    }
}
