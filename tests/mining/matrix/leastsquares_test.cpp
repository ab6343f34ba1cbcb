// Chunked least squares and linear restrictions, against NumPy and statsmodels.
#include <gtest/gtest.h>

#include "dqk_test_util.h"
#include "leastsquares.h"
#include "oracle.h"

#include <cmath>

namespace {
const long P = 4, Q = 2, CHUNK = 8, CHUNKS = 10;

// Row i of the design (intercept and three regressors), responses and weight.
struct Data {
  std::vector<double> X, Y, W;  // row-major
  explicit Data(unsigned long seed, long n) {
    TestRng g(seed);
    for (long i = 0; i < n; ++i) {
      double x1 = g.next() * 4, x2 = g.next() - 0.5, x3 = g.next() * g.next();
      double row[P] = {1.0, x1, x2, x3};
      for (double v : row) X.push_back(v);
      Y.push_back(1 + 2 * x1 - x2 + 0.5 * x3 + (g.next() - 0.5));
      Y.push_back(-3 + x2 * 4 + (g.next() - 0.5) * 2);
      W.push_back(0.5 + g.next());
    }
  }
  DoubleMatrix chunk(const std::vector<double>& v, long cols, long from, long rows) const {
    DoubleMatrix m(rows, cols);
    for (long i = 0; i < rows; ++i)
      for (long j = 0; j < cols; ++j) m(i, j) = v[(from + i) * cols + j];
    return m;
  }
  std::vector<double> all() const {
    std::vector<double> v(X);
    v.insert(v.end(), Y.begin(), Y.end());
    v.insert(v.end(), W.begin(), W.end());
    return v;
  }
};

void expectMatrix(const TMatrix<double>& m, const std::vector<double>& want, size_t& at,
                  const char* what, double tol = 1e-10) {
  ASSERT_LE(at + m.length(), want.size()) << what;
  for (unsigned long k = 0; k < m.length(); ++k)
    EXPECT_REL(m.get(k), want[at + k], tol) << what << " element " << k;
  at += m.length();
}

const char* READ = R"(
n = len(x) // 7
X = x[:4*n].reshape((n, 4)); Y = x[4*n:6*n].reshape((n, 2)); W = x[6*n:]
out = []
def put(m): out.extend(np.asarray(m, dtype=float).T.ravel())
)";
}  // namespace

TEST(DoubleLLS, WeightedChunksEqualStackedLeastSquares) {
  Data d(7, CHUNK * CHUNKS);
  DoubleLLS ls;
  for (long c = 0; c < CHUNKS; ++c)
    ls.rowBind(d.chunk(d.X, P, c * CHUNK, CHUNK), d.chunk(d.Y, Q, c * CHUNK, CHUNK),
               d.chunk(d.W, 1, c * CHUNK, CHUNK), 1);
  std::string script = std::string(READ) + R"(
sw = np.sqrt(W)[:, None]
b = np.linalg.lstsq(X * sw, Y * sw, rcond=None)[0]; put(b)
put(np.linalg.inv(X.T @ (X * W[:, None])))
e = Y - X @ b; put(e.T @ (e * W[:, None]))
put([n, W.sum()])
print(" ".join(repr(float(v)) for v in out))
)";
  std::vector<double> want = oracle(script, d.all());
  ASSERT_FALSE(want.empty()) << "NumPy oracle did not run";
  size_t at = 0;
  expectMatrix(ls.coef(1e-7, true), want, at, "coefficients");
  expectMatrix(ls.XtXinv(1e-7, true), want, at, "XtXinv");
  expectMatrix(ls.SCPE(true), want, at, "SCPE", 1e-9);
  EXPECT_EQ(ls.getN(true), want.at(at));
  EXPECT_REL(ls.getSumWt(true), want.at(at + 1), 1e-13);
  DoubleLLS copy(ls);
  EXPECT_EQ(copy.getN(false), ls.getN(false));
  EXPECT_EQ(copy.getSumWt(false), ls.getSumWt(false));
  EXPECT_EQ(ls.rank(1e-7, true), P);
  ls.erase();
  EXPECT_EQ(ls.getN(false), CHUNK * CHUNKS);
  EXPECT_EQ(ls.getR(false).length(), 0u);
}

TEST(DoubleLLS, EdgeCases) {
  EXPECT_DQK(DoubleLLS().rowBind(DoubleMatrix(10, 3), DoubleMatrix(9, 1), DoubleMatrix(), 0),
             "wrong number of rows");
  DoubleLLS empty;
  EXPECT_TRUE(empty.rowBind(DoubleMatrix(), DoubleMatrix(), DoubleMatrix(), 0));
  EXPECT_EQ(empty.getRPtr(0, 0), nullptr);
  try {
    empty.validate();
    ADD_FAILURE();
  } catch (const char* s) {
    EXPECT_STREQ(s, "bad object");
  }
  Data d(3, 6);
  DoubleLLS ls(d.chunk(d.X, 3, 0, 6), d.chunk(d.Y, 1, 0, 6), 0);
  EXPECT_DQK(ls.getRPtr(3, 0), "Zero based row index 3 exceeds the number of rows 3");
  EXPECT_DQK(ls.rowBind(d.chunk(d.X, 3, 0, 6), d.chunk(d.Y, 1, 0, 6), DoubleMatrix(5L), 0),
             "the weights do not match the rows");
  ls.setPivot(lVector{1, 3, 2}, false);
  ls.extendR(lVector{2});
  EXPECT_EQ(ls.getPivot(false), (lVector{1, 4, 3, 2}));
  EXPECT_EQ(ls.getR(false).nrow(), 4u);
  EXPECT_EQ(ls.getR(false).ncol(), 4u);
  EXPECT_EQ(ls.getQTY(false).nrow(), 4u);
}

TEST(DoubleLRLS, RestrictedFitEqualsTheKktSolution) {
  Data d(11, 40);
  std::vector<double> y1;
  for (long i = 0; i < 40; ++i) y1.push_back(d.Y[2 * i]);
  DoubleLRLS ls(d.chunk(d.X, P, 0, 40), d.chunk(y1, 1, 0, 40));
  ls.beginRestrictions();
  // b1 + b2 = 1 and b3 = 2 b0.
  dVector H1{0, 1, 1, 0}, G1{1}, H2{-2, 0, 0, 1}, G2{0};
  EXPECT_TRUE(ls.addRestriction(H1, G1));
  EXPECT_TRUE(ls.addRestriction(H2, G2));
  ls.endRestrictions();
  std::vector<double> in = d.X;
  for (long i = 0; i < 40; ++i) in.push_back(d.Y[2 * i]);
  std::vector<double> want = oracle(R"(
n = len(x) // 5
X = x[:4*n].reshape((n, 4)); y = x[4*n:]
H = np.array([[0, 1, 1, 0], [-2, 0, 0, 1]], dtype=float).T; G = np.array([1.0, 0.0])
K = np.block([[X.T @ X, H], [H.T, np.zeros((2, 2))]])
s = np.linalg.solve(K, np.concatenate([X.T @ y, G]))
print(" ".join(repr(float(v)) for v in s[:4]))
)", in);
  ASSERT_EQ(want.size(), 4u) << "NumPy oracle did not run";
  DoubleMatrix b = ls.coef(1e-13, true);
  for (int j = 0; j < 4; ++j) EXPECT_REL(b.get(j), want[j], 1e-10) << j;
  EXPECT_EQ(ls.rIndex().size(), 2u);
}

TEST(DoubleLRLS, SequentialSumsOfSquaresEqualAnovaTypeOne) {
  Data d(5, 30);
  std::vector<double> y1;
  for (long i = 0; i < 30; ++i) y1.push_back(d.Y[2 * i]);
  DoubleLRLS ls(d.chunk(d.X, P, 0, 30), d.chunk(y1, 1, 0, 30));
  std::vector<double> in = d.X;
  in.insert(in.end(), y1.begin(), y1.end());
  std::vector<double> want = oracle(R"(
import pandas as pd
import statsmodels.formula.api as smf
from statsmodels.stats.anova import anova_lm
n = len(x) // 5
X = x[:4*n].reshape((n, 4)); y = x[4*n:]
df = pd.DataFrame({"y": y, "x1": X[:, 1], "x2": X[:, 2], "x3": X[:, 3]})
a = anova_lm(smf.ols("y ~ x1 + x2 + x3", data=df).fit(), typ=1)
print(" ".join(repr(float(v)) for v in a["sum_sq"].values[:3]))
)", in);
  ASSERT_EQ(want.size(), 3u) << "statsmodels oracle did not run";
  TMatrix<double> ss = ls.getRegSS();
  for (int j = 1; j < 4; ++j) EXPECT_REL(ss.get(j), want[j - 1], 1e-10) << j;
  TMatrix<double> again = ls.getRegSS();
  for (int j = 0; j < 4; ++j) EXPECT_EQ(again.get(j), ss.get(j));
  TMatrix<double> D = ls.getD();
  DoubleMatrix V = ls.XtXinv(1e-13, true);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(D.get(j), V.get(j, j));
}

TEST(DoubleLRLS, RestrictionEdgeCases) {
  Data d(9, 12);
  DoubleLRLS ls(d.chunk(d.X, P, 0, 12), d.chunk(d.Y, Q, 0, 12));
  EXPECT_EQ(ls.fitRank(), P);
  ls.beginRestrictions();
  EXPECT_FALSE(ls.addRestriction(dVector{0, 0, 0, 0}, dVector{1, 1}));
  EXPECT_DQK(ls.addRestriction(dVector{1, 0, 0}, dVector{1, 1}), "length of H is 3. It must be at least 4");
  EXPECT_DQK(ls.addRestriction(dVector{1, 0, 0, 0}, dVector{1}), "length of G is 1. It must be at least 2");
  dVector H{0, 0, 1, 0}, G{2, 3};
  EXPECT_TRUE(ls.addRestriction(H, G));
  unsigned long k = ls.getRestrictionRows().at(0);
  const lVector& piv = ls.getPivot(false);
  EXPECT_EQ(piv[k], 3);                          // the restricted coefficient's row
  EXPECT_EQ(ls.getR(false).get(k, k), 1.0);      // holds the restriction
  EXPECT_EQ(ls.getQTY(false).get(k, 0), 2.0);    // and its right-hand side
  EXPECT_EQ(ls.getQTY(false).get(k, 1), 3.0);
  EXPECT_EQ(ls.rIndex().at(0), 2u);
  EXPECT_FALSE(ls.addRestriction(H, G));
  DoubleLRLS copy(ls);
  EXPECT_EQ(copy.fitRank(), P);
  // Restrictions in rows 0, 1 and 3; resizing to 2 coefficients keeps rows 0 and 1.
  DoubleLRLS three(d.chunk(d.X, P, 0, 12), d.chunk(d.Y, Q, 0, 12));
  three.beginRestrictions();
  for (int row : {0, 1, 3}) {
    dVector e(P);
    e[three.getPivot(false)[row] - 1] = 1.0;
    EXPECT_TRUE(three.addRestriction(e, dVector{0, 0}));
  }
  EXPECT_EQ(three.getRestrictionRows(), (Index{0, 1, 3}));
  three.resize(4, 2, 1);
  EXPECT_EQ(three.getRestrictionRows(), (Index{0, 1}));
  ls.resize(0, 0, 0);
  EXPECT_EQ(ls.getN(false), 0.0);
  EXPECT_EQ(ls.getSumWt(false), 0.0);
  EXPECT_TRUE(ls.getRestrictionRows().empty());
}

// Every column of X multiplied by one factor s puts the entries of R beyond
// 1e154 or below 1e-154, where a rotation's squares leave the double range.
// The sequential sums of squares do not depend on s, the coefficients of the
// restricted fit (restriction H s'b = G) are those at s = 1 divided by s.
TEST(DoubleLRLS, ExtremeScalesOfTheDesign) {
  Data d(5, 30);
  std::vector<double> y1;
  for (long i = 0; i < 30; ++i) y1.push_back(d.Y[2 * i]);
  std::vector<double> in = d.X;
  in.insert(in.end(), y1.begin(), y1.end());
  std::vector<double> want = oracle(R"(
import pandas as pd
import statsmodels.formula.api as smf
from statsmodels.stats.anova import anova_lm
n = len(x) // 5
X = x[:4*n].reshape((n, 4)); y = x[4*n:]
df = pd.DataFrame({"y": y, "x1": X[:, 1], "x2": X[:, 2], "x3": X[:, 3]})
a = anova_lm(smf.ols("y ~ x1 + x2 + x3", data=df).fit(), typ=1)
H = np.array([[0, 1, 1, 0], [-2, 0, 0, 1]], dtype=float).T; G = np.array([1.0, 0.0])
K = np.block([[X.T @ X, H], [H.T, np.zeros((2, 2))]])
s = np.linalg.solve(K, np.concatenate([X.T @ y, G]))
print(" ".join(repr(float(v)) for v in list(a["sum_sq"].values[:3]) + list(s[:4])))
)", in);
  ASSERT_EQ(want.size(), 7u) << "statsmodels oracle did not run";
  for (double s : {1e200, 1e-200, 0x1p600, 0x1p-600, 1e160}) {
    std::vector<double> xs(d.X);
    for (double& v : xs) v *= s;
    DoubleLRLS ls(d.chunk(xs, P, 0, 30), d.chunk(y1, 1, 0, 30));
    TMatrix<double> ss = ls.getRegSS();
    for (int j = 1; j < 4; ++j) EXPECT_REL(ss.get(j), want[j - 1], 1e-10) << "s " << s << " ss " << j;
    ls.beginRestrictions();
    dVector H1{0, s, s, 0}, G1{1}, H2{-2 * s, 0, 0, s}, G2{0};
    EXPECT_TRUE(ls.addRestriction(H1, G1));
    EXPECT_TRUE(ls.addRestriction(H2, G2));
    ls.endRestrictions();
    DoubleMatrix b = ls.coef(1e-13, true);
    for (int j = 0; j < 4; ++j) EXPECT_REL(b.get(j) * s, want[3 + j], 1e-10) << "s " << s << " b " << j;
  }
}

namespace {
// mpmath at 40 digits: the weighted residual sum of squares and the fitted
// values of the least-squares fit of y on the columns of X, by Gram-Schmidt
// that leaves out a column the ones before it hold.  Input: n, p, X by rows,
// y, w.
const char* GRAM = R"(
import mpmath as mp
mp.mp.dps = 40
n, p = int(x[0]), int(x[1])
X = [[mp.mpf(float(v)) for v in x[2 + i * p:2 + (i + 1) * p]] for i in range(n)]
y = [mp.mpf(float(v)) for v in x[2 + n * p:2 + n * p + n]]
r = [mp.sqrt(mp.mpf(float(v))) for v in x[2 + n * p + n:]]
basis = []
for j in range(p):
    c = [X[i][j] * r[i] for i in range(n)]
    size = mp.sqrt(sum(v * v for v in c))
    for q in basis:
        d = sum(a * b for a, b in zip(q, c))
        c = [a - d * b for a, b in zip(c, q)]
    s = mp.sqrt(sum(v * v for v in c))
    if s > mp.mpf(10) ** -25 * size:
        basis.append([v / s for v in c])
wy = [a * b for a, b in zip(y, r)]
fit = [mp.mpf(0)] * n
for q in basis:
    d = sum(a * b for a, b in zip(q, wy))
    fit = [a + d * b for a, b in zip(fit, q)]
rss = sum((a - b) ** 2 for a, b in zip(wy, fit))
print(len(basis), mp.nstr(rss, 25), " ".join(mp.nstr(f / ri, 25) if ri != 0 else "0" for f, ri in zip(fit, r)))
)";
}  // namespace

// The error sum of squares of a response far from 0, a column that depends on
// the ones before it found only after a first chunk of one row, and zero
// weights, against mpmath.  Before, the error sum of squares was the total
// sum of squares less the fitted one, which for a response of 1e9 plus noise
// of 0.3 cancelled to 4.7e6 for 54 (or to a negative number); and the first
// chunk's pivots kept the dependent column in front of an independent one,
// whose coefficient the fit then dropped (fitted values off by 0.8).
TEST(DoubleLLS, FarResponsesAndLateDependentColumns) {
  const struct Case {
    const char* name;
    double shift;      // added to the response
    bool dependent;    // column 2 is twice column 1
    long first, chunk; // rows of the first chunk, then of each chunk
    int weights;       // 0 unit, 1 some zero, 2 random
    long rank;
    double tol;
  } cases[] = {
      {"response 1e9 + noise, one chunk", 1e9, false, 600, 600, 0, 4, 1e-8},
      {"response 1e9 + noise, chunks of 50", 1e9, false, 50, 50, 0, 4, 1e-6},
      {"response -4e7 + noise, chunks of 7, weighted", -4e7, false, 7, 7, 2, 4, 1e-7},
      {"2 x1 after x1, first chunk of 1 row", 0, true, 1, 50, 0, 3, 1e-10},
      {"2 x1 after x1, first chunk of 2 rows, chunks of 3", 0, true, 2, 3, 0, 3, 1e-10},
      {"2 x1 after x1, first chunk of 1 row, zero weights", 5e6, true, 1, 20, 1, 3, 1e-7},
  };
  const long n = 600;
  for (const Case& c : cases) {
    TestRng g(91);
    std::vector<double> X, y, w;
    for (long i = 0; i < n; ++i) {
      double x1 = g.next() * 4, x2 = g.next() - 0.5, x3 = g.next();
      double row[4] = {1.0, x1, c.dependent ? 2 * x1 : x2, x3};
      X.insert(X.end(), row, row + 4);
      y.push_back(c.shift + 1 + 2 * x1 - x2 + 0.5 * x3 + (g.next() - 0.5));
      w.push_back(c.weights == 0 ? 1.0 : c.weights == 1 ? (i % 3 == 0 ? 0.0 : 1.0) : g.next() * 3);
    }
    std::vector<double> in{(double)n, 4.0};
    in.insert(in.end(), X.begin(), X.end());
    in.insert(in.end(), y.begin(), y.end());
    in.insert(in.end(), w.begin(), w.end());
    std::vector<double> want = oracle(GRAM, in);
    ASSERT_EQ(want.size(), (size_t)n + 2) << "mpmath oracle did not run";
    DoubleLLS ls;
    for (long s = 0; s < n;) {
      long m = std::min(n - s, s == 0 ? c.first : c.chunk);
      DoubleMatrix Xc(m, 4L), Yc(m, 1L), Wc(m, 1L);
      for (long i = 0; i < m; ++i) {
        for (long j = 0; j < 4; ++j) Xc(i, j) = X[(s + i) * 4 + j];
        Yc(i, 0) = y[s + i];
        Wc(i, 0) = w[s + i];
      }
      ls.rowBind(Xc, Yc, c.weights ? Wc : DoubleMatrix(), 1);
      s += m;
    }
    EXPECT_EQ(want[0], (double)c.rank) << c.name;
    EXPECT_EQ(ls.rank(1e-13, true), c.rank) << c.name;
    EXPECT_REL(ls.SCPE(true).get(0, 0), want[1], c.tol) << c.name;
    DoubleMatrix b = ls.coef(1e-13, true);
    double worst = 0;
    for (long i = 0; i < n; ++i) {
      if (w[i] == 0) continue;
      double f = 0;
      for (long j = 0; j < 4; ++j) f += X[i * 4 + j] * b.get(j, 0);
      worst = std::max(worst, std::fabs(f - want[2 + i]) / (1.0 + std::fabs(want[2 + i])));
    }
    EXPECT_LT(worst, 1e-12) << c.name;
  }
}

// Restrictions with a zero right-hand side on a response far from 0: the
// error sum of squares is the restricted fit's, from the Lagrange system in
// mpmath (before: 469.46 for 468.82 at 1e6).
TEST(DoubleLRLS, ErrorSumOfSquaresOfAFarResponseUnderRestrictions) {
  const long n = 300;
  TestRng g(12);
  std::vector<double> X, y;
  for (long i = 0; i < n; ++i) {
    double row[4] = {1.0, g.next() * 2 - 1, g.next() * 2 - 1, g.next() * 2 - 1};
    X.insert(X.end(), row, row + 4);
    y.push_back(1e6 + 1 + 2 * row[1] - row[2] + 0.5 * row[3] + (g.next() - 0.5));
  }
  const double H[2][4] = {{0, 1, 1, 0}, {0, 0, 1, -2}};
  std::vector<double> in{(double)n};
  in.insert(in.end(), X.begin(), X.end());
  in.insert(in.end(), y.begin(), y.end());
  std::vector<double> want = oracle(R"(
import mpmath as mp
mp.mp.dps = 40
n = int(x[0])
X = mp.matrix([[mp.mpf(float(v)) for v in x[1 + i * 4:5 + i * 4]] for i in range(n)])
y = mp.matrix([mp.mpf(float(v)) for v in x[1 + 4 * n:]])
H = mp.matrix([[0, 1, 1, 0], [0, 0, 1, -2]])
A = mp.zeros(6, 6); rhs = mp.zeros(6, 1)
XtX = X.T * X; Xty = X.T * y
for i in range(4):
    for j in range(4): A[i, j] = XtX[i, j]
    rhs[i] = Xty[i]
    for k in range(2): A[i, 4 + k] = H[k, i]; A[4 + k, i] = H[k, i]
s = mp.lu_solve(A, rhs)
b = mp.matrix([s[i] for i in range(4)])
e = y - X * b
print(mp.nstr(sum(v * v for v in e), 25), " ".join(mp.nstr(v, 25) for v in b))
)", in);
  ASSERT_EQ(want.size(), 5u) << "mpmath oracle did not run";
  DoubleLRLS ls;
  for (long s = 0; s < n; s += 50) {
    DoubleMatrix Xc(50L, 4L), Yc(50L, 1L);
    for (long i = 0; i < 50; ++i) {
      for (long j = 0; j < 4; ++j) Xc(i, j) = X[(s + i) * 4 + j];
      Yc(i, 0) = y[s + i];
    }
    ls.rowBind(Xc, Yc, DoubleMatrix(), 1);
  }
  ls.beginRestrictions();
  for (const auto& h : H) EXPECT_TRUE(ls.addRestriction(dVector{h[0], h[1], h[2], h[3]}, dVector{0.0}));
  ls.endRestrictions();
  EXPECT_REL(ls.SCPE(true).get(0, 0), want[0], 1e-8);
  DoubleMatrix b = ls.coef(1e-13, true);
  for (long j = 1; j < 4; ++j) EXPECT_NEAR(b.get(j, 0), want[1 + j], 1e-8) << j;
}

// Restrictions whose right-hand sides are not 0, on two responses fitted in
// chunks: the error cross-products are those of the restricted fit's
// residuals, from the Lagrange system in NumPy, with the restrictions added
// in either order (the second reduced by the first's row when it comes
// after it).  Before, the right-hand sides entered them as if fitted (b1 +
// b2 = 1, and 3 for the second response, alone: 1332.7 for 4.52 and
// -5485.1 for 24.7).
TEST(DoubleLRLS, ErrorCrossProductsWithNonZeroRightHandSides) {
  const long n = 60;
  Data d(21, n);
  struct Case {
    const char* name;
    std::vector<dVector> H, G;  // per restriction: H (P), G (Q)
  };
  const Case cases[] = {
      {"one", {{0, 1, 1, 0}}, {{1, 3}}},
      {"two", {{0, 1, 1, 0}, {0, 0, 0, 1}}, {{1, 3}, {0.5, -2}}},
      {"two the other way", {{0, 0, 0, 1}, {0, 1, 1, 0}}, {{0.5, -2}, {1, 3}}},
      {"overlapping", {{1, 0, 1, 0}, {0, 0, 1, 1}}, {{-4, 2}, {7, 0}}},
      {"zero and not", {{0, 1, -1, 0}, {1, 0, 0, 0}}, {{0, 0}, {2, -1}}},
  };
  for (const Case& c : cases) {
    DoubleLRLS ls;
    for (long s = 0; s < n; s += 20) ls.rowBind(d.chunk(d.X, P, s, 20), d.chunk(d.Y, Q, s, 20), DoubleMatrix(), 1);
    ls.beginRestrictions();
    for (size_t k = 0; k < c.H.size(); ++k) EXPECT_TRUE(ls.addRestriction(c.H[k], c.G[k])) << c.name;
    ls.endRestrictions();
    std::vector<double> in = d.X;
    in.insert(in.end(), d.Y.begin(), d.Y.end());
    in.push_back((double)c.H.size());
    for (size_t k = 0; k < c.H.size(); ++k) in.insert(in.end(), c.H[k].begin(), c.H[k].end());
    for (size_t k = 0; k < c.H.size(); ++k) in.insert(in.end(), c.G[k].begin(), c.G[k].end());
    std::vector<double> want = oracle(R"(
n = 60
X = x[:4*n].reshape((n, 4)); Y = x[4*n:6*n].reshape((n, 2)); m = int(x[6*n])
H = x[6*n+1:6*n+1+4*m].reshape((m, 4)).T; G = x[6*n+1+4*m:].reshape((m, 2))
K = np.block([[X.T @ X, H], [H.T, np.zeros((m, m))]])
s = np.linalg.solve(K, np.vstack([X.T @ Y, G]))
b = s[:4]; e = Y - X @ b
# the null-space way as a second check: b = b0 + N z
b0 = np.linalg.lstsq(H.T, G, rcond=None)[0]
N = np.linalg.svd(H.T)[2][m:].T
z = np.linalg.lstsq(X @ N, Y - X @ b0, rcond=None)[0]
e2 = Y - X @ (b0 + N @ z)
assert np.allclose(e.T @ e, e2.T @ e2, rtol=1e-12, atol=0)
print(" ".join(repr(float(v)) for v in list((e.T @ e).T.ravel()) + list(b.T.ravel())))
)", in);
    ASSERT_EQ(want.size(), 12u) << c.name << ": NumPy oracle did not run";
    DoubleMatrix E = ls.SCPE(true), b = ls.coef(1e-13, true);
    for (long k = 0; k < 4; ++k) EXPECT_REL(E.get(k), want[k], 1e-10) << c.name << " SCPE " << k;
    for (long k = 0; k < 8; ++k) EXPECT_NEAR(b.get(k), want[4 + k], 1e-10) << c.name << " coefficient " << k;
  }
}
