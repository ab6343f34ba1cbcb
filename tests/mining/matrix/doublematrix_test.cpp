// The numeric matrix and its QR factorisation against NumPy.
#include <gtest/gtest.h>

#include "doublematrix.h"
#include "dqk_test_util.h"
#include "oracle.h"

#include <cmath>

namespace {
// Fills by the linear index, which runs down the columns.
DoubleMatrix randomMatrix(TestRng& g, long r, long c) {
  DoubleMatrix m(r, c);
  for (long k = 0; k < r * c; ++k) m((unsigned long)k) = g.next() * 2 - 1;
  return m;
}
// Writes m by columns, the order in which take() in the script reads it back.
void append(std::vector<double>& v, const TMatrix<double>& m) {
  for (unsigned long k = 0; k < m.length(); ++k) v.push_back(m.get(k));
}
// Compares m with the next m.length() oracle values (column-major).
void expectMatrix(const TMatrix<double>& m, const std::vector<double>& want, size_t& at,
                  const char* what) {
  // A failed ASSERT leaves only this helper, not the test, and at is then not advanced.
  ASSERT_LE(at + m.length(), want.size()) << what;
  for (unsigned long k = 0; k < m.length(); ++k)
    EXPECT_REL(m.get(k), want[at + k], 1e-12) << what << " element " << k;
  // Moves on even when elements differed, so that one wrong result does not shift the comparisons
  // after it.
  at += m.length();
}
}  // namespace

TEST(DoubleMatrix, AgreesWithNumPy) {
  TestRng g(86);
  DoubleMatrix A = randomMatrix(g, 4, 3), B = randomMatrix(g, 3, 2), C = randomMatrix(g, 5, 3),
               D = randomMatrix(g, 4, 2), S = randomMatrix(g, 3, 3), Y = randomMatrix(g, 3, 2);
  for (int i = 0; i < 3; ++i) S(i, i) += 3.0;  // well conditioned
  // A scale of 0 stands for no scaling: the script divides the second column by 1.0 where sv holds
  // 0.0.
  double cv[] = {0.5, -1.0, 2.0}, sv[] = {2.0, 0.0, 4.0};
  DoubleMatrix center(cv, 3, 1), scl(sv, 3, 1);
  std::vector<double> in;
  // The order here must be that of the take() calls in the script, and the expectMatrix calls
  // below must follow its put() calls.
  for (auto* m : {&A, &B, &C, &D, &S, &Y}) append(in, *m);
  const char* script = R"(
def take(r, c):
    global x
    m = x[:r*c].reshape((c, r)).T
    x = x[r*c:]
    return m
A = take(4, 3); B = take(3, 2); C = take(5, 3); D = take(4, 2); S = take(3, 3); Y = take(3, 2)
out = []
def put(m): out.extend(np.asarray(m).T.ravel())
put(A @ B); put(A @ C.T); put(A.T @ D)
s = np.array([2.0, 1.0, 4.0]); put((A - [0.5, -1.0, 2.0]) / s)
SPD = S.T @ S; put(np.linalg.cholesky(SPD).T)
R = np.triu(S); put(np.linalg.solve(R, Y)); put(np.linalg.solve(R.T, Y)); put(np.linalg.solve(R, D[:3, :2] * 0 + Y))
put(np.linalg.solve(S, Y)); put(np.linalg.inv(S))
L = A.copy(); L[:, 2] = L[:, 0] + 2 * L[:, 1]; put([np.linalg.matrix_rank(L), np.linalg.matrix_rank(A)])
print(" ".join(repr(float(v)) for v in out))
)";
  std::vector<double> want = oracle(script, in);
  ASSERT_FALSE(want.empty()) << "NumPy oracle did not run";
  size_t at = 0;
  expectMatrix(A.multiply(B, 0, true), want, at, "multiply 0");
  // Operation 2 multiplies by the transpose of the argument: 4 x 3 times the transpose of 5 x 3
  // gives 4 x 5. Operation 0 is the plain product.
  expectMatrix(A.multiply(C, 2, true), want, at, "multiply 2");
  expectMatrix(A.crossprod(D, true), want, at, "crossprod");
  expectMatrix(A.scale(center, scl, true), want, at, "scale");
  DoubleMatrix SPD = S.crossprod(true);
  // The result is the upper factor, while NumPy returns the lower one, so the script transposes
  // it.
  expectMatrix(SPD.choleski(true), want, at, "choleski");
  // Only the upper triangle of S is used, as np.triu(S) in the script. Operation 0 solves with
  // that triangle and operation 1 with its transpose.
  expectMatrix(S.backsolve(Y, 0, true), want, at, "backsolve 0");
  expectMatrix(S.backsolve(Y, 1, true), want, at, "backsolve 1");
  // Operation 2 takes the right-hand sides as rows, so Y is passed transposed; the elements must
  // still come out in the order of operation 0.
  DoubleMatrix Yt(2, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) Yt(j, i) = Y.get(i, j);
  expectMatrix(S.backsolve(Yt, 2, true), want, at, "backsolve 2");
  expectMatrix(S.solve(Y, 1e-7, true), want, at, "solve");
  expectMatrix(S.inverse(1e-7, true), want, at, "inverse");
  DoubleMatrix L(A);
  // The third column becomes a combination of the first two, which brings the rank down to 2. L is
  // a copy, so A keeps its rank of 3.
  for (int i = 0; i < 4; ++i) L(i, 2) = L.get(i, 0) + 2 * L.get(i, 1);
  EXPECT_EQ(L.rank(1e-7, true), want.at(at));
  EXPECT_EQ(A.rank(1e-7, true), want.at(at + 1));
}

TEST(DoubleMatrix, ChecksAndMessages) {
  // By columns this is (1, 1) and (2, 2), the second twice the first, so the rank is 1 at each of
  // the tolerances tried.
  double e[] = {1, 1, 2, 2};
  DoubleMatrix sing(e, 2, 2), wide(2, 3), tall(3, 2), m4(4, 3);
  for (double tol : {1e-7, 1e-20, 0.5})
    EXPECT_DQK(sing.inverse(tol, true), "the matrix is apperantly singular: rank = 1");
  EXPECT_DQK(wide.inverse(1e-7, true), "the matrix is not square: dim=(2,3)");
  EXPECT_DQK(DoubleMatrix().validate(), "bad DoubleMatrix");
  EXPECT_TRUE(DoubleMatrix(2, 2).isValid());
  EXPECT_DQK(sing.getPtr(-1, 0), "Zero based row index -1 exceeds the number of rows 2");
  EXPECT_DQK(sing.getPtr(0, 2), "Zero based column index 2 exceeds the number of columns 2");
  EXPECT_DQK(wide.binaryOp(tall, '+', true), "invalid dimensions for binary operation +");
  DoubleMatrix r = wide.multiply(m4, 2, true);
  EXPECT_EQ(r.nrow(), 2u);
  EXPECT_EQ(r.ncol(), 4u);
  // Inner dimensions that differ are refused before the library reads anything.
  EXPECT_DQK(wide.multiply(DoubleMatrix(2, 2), 0, true),
             "non-conformable matrices for multiplication: A(2,3) and B(2,2), operation 0");
  EXPECT_DQK(wide.multiply(wide, 0, true),
             "non-conformable matrices for multiplication: A(2,3) and B(2,3), operation 0");
  double c3[] = {1, 2, 3};
  DoubleMatrix c(c3, 3, 1);
  EXPECT_DQK(tall.scale(c, c, true), "Cannot scale a 3 x 2 matrix with a center vector of length 3");
  DoubleMatrix empty;
  // With false, an empty matrix takes over the storage of tall instead of copying it, so the two
  // share their elements. With true the empty matrix is refused, as the next check shows.
  empty.rowBind(tall, false);
  EXPECT_EQ(empty.ptr(), tall.ptr());
  DoubleMatrix empty2;
  EXPECT_DQK(empty2.rowBind(tall, true), "bad DoubleMatrix");
  EXPECT_DQK(empty2.init(0, 3), "Number of rows/columns of a matrix cannot be zero");
  DoubleMatrix named(4, 4, strVector{"a", "b", "c", "d"}, strVector{"a", "b", "c", "d"});
  // A new size drops the old names, which would no longer fit, and sets the elements to zero.
  named.init(2, 3);
  EXPECT_EQ(named.nrow(), 2u);
  EXPECT_TRUE(named.rowNames().empty());
  EXPECT_EQ(named.sum(), 0.0);
  double t32[] = {2, 0, 9, 0, 3, 9};
  // For three rows and two columns the factor has two rows; the leading 2 x 2 block here is
  // diagonal with 2 and 3.
  EXPECT_EQ(DoubleMatrix(t32, 3, 2).choleski(false).nrow(), 2u);
  EXPECT_DQK(tall.choleski(true), "choleski factorization failed: the matrix is not positive definite");
  DoubleMatrix rhs(3, 1);
  // Operation 2 needs one column per coefficient on the right-hand side: tall has two columns, rhs
  // only one.
  EXPECT_DQK(tall.backsolve(rhs, 2, true), "Invalid right hand size for computing back solve");
  double sv[] = {0, 4}, cv[] = {1, 2}, t6[] = {1, 2, 3, 4, 5, 6};
  // The center is a column and the scale a row, and both are accepted. Element (0, 0) is (1 - 1) /
  // 1, its scale of 0 counting as 1, and element (2, 1) is (6 - 2) / 4 = 1.
  DoubleMatrix sc = DoubleMatrix(t6, 3, 2).scale(DoubleMatrix(cv, 2, 1), DoubleMatrix(sv, 1, 2), true);
  EXPECT_EQ(sc.get(0, 0), 0.0);
  EXPECT_EQ(sc.get(2, 1), 1.0);
  DoubleMatrix f = 5.0 - DoubleMatrix(t6, 3, 2);
  EXPECT_EQ(f.get(5), -1.0);
  // Memory exhaustion in init passes on and leaves the matrix empty.
  DoubleMatrix big(2, 2);
  try {
    // 2^58 doubles take 2^61 bytes, which still fits in a long, so the request fails in the
    // allocation and not through a wrapped size.
    big.init(1L << 30, 1L << 28);
    ADD_FAILURE();
  } catch (const DQKMemoryException&) {
  }
  EXPECT_EQ(big.length(), 0u);
  EXPECT_EQ(big.ptr(), nullptr);
}

TEST(DoubleQR, ShapesAndFactors) {
  DoubleQR q(3, 2);
  EXPECT_EQ(q.getTau().size(), 2u);
  q.resize(4L, 5L);
  // There is one pivot per column, 5 for a 4 x 5 matrix.
  EXPECT_EQ(q.getPivots().size(), 5u);
  EXPECT_DQK(DoubleQR().validate(), "bad DoubleQR");
  EXPECT_TRUE(DoubleQR(2, 2).isValid());
  double x[] = {1, 2, 3, 4, 5, 1, 0, 1, 0, 2}, y[] = {1, 2, 3, 4, 6};
  DoubleMatrix X(x, 5, 2), Y(y, 5, 1);
  DoubleQR f = X.qr(true);
  EXPECT_EQ(X.get(0, 0), 1.0);  // the factorisation has its own copy
  // Only the first two rows of Q'Y come back, one per column of X, and Y itself stays unchanged.
  DoubleMatrix r = f.qty(Y, true);
  EXPECT_EQ(r.nrow(), 2u);
  EXPECT_EQ(Y.get(4), 6.0);
  EXPECT_DOUBLE_EQ(f.conditionNumber(false), 1.0 / f.rcond(true, false));
}
