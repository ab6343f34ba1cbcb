// Tests of the solvers and inverses: residuals, inverses multiplied back,
// the condition gate, reuse of a factorisation and the refused shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "stats/linalg/matlib.h"

namespace {

using Vec = std::vector<double>;
using IVec = std::vector<f_int>;

// Solves and inverts small systems through LU, QR, symmetric, Hermitian and triangular routines,
// then multiplies the answer by the original matrix or compares it with hand-worked values. The
// routines overwrite the matrix with factors or an inverse and the right-hand side with the
// solution, so tests work on copies and keep the original for the check. On entry info selects the
// job (2 solves, 0 inverts in the LU case, -2 solves with factors already made) and on return it
// is usually a status. The last two tests compare block-wise inverses with LAPACK's own, byte for
// byte.
const Vec kA = {4, 1, 2, 1, 3, 0, 2, 0, 5};  // symmetric, well conditioned

// Forms A x by the definition, independently of the library, so a residual never relies on the
// routines under test.
Vec matvec(const Vec &a, f_int n, const Vec &x) {
  Vec y(n, 0.0);
  for (f_int i = 0; i < n; ++i)
    for (f_int j = 0; j < n; ++j) y[i] += a[i + j * n] * x[j];
  return y;
}

TEST(SolveLu, SolveReuseGateInverseSingular) {
  char N = 'N';
  f_int n = 3, nrhs = 1, info = 2, lwork = 64;
  Vec a = kA, b = {1, 2, 3}, work(64);
  IVec ipiv(3), iwork(3);
  // On entry rcond is the smallest reciprocal condition accepted, and on return it is the
  // estimate. Zero therefore asks for the estimate and lets this matrix through.
  double rcond = 0, anorm = 0;
  dsollu_(&N, &rcond, &anorm, &n, a.data(), &n, &nrhs, b.data(), &n, ipiv.data(), work.data(),
          &lwork, iwork.data(), &info, 1);
  EXPECT_EQ(info, 0);
  EXPECT_GT(rcond, 0.1);
  // The column sums of kA are 7, 4 and 7.
  EXPECT_EQ(anorm, 7.0);
  Vec r = matvec(kA, 3, b);
  EXPECT_NEAR(r[0], 1, 1e-14);
  EXPECT_NEAR(r[1], 2, 1e-14);
  EXPECT_NEAR(r[2], 3, 1e-14);
  // Reuse the factorisation with mode -2.
  Vec b2 = {0, 1, 0};
  // This call depends on the first one: a holds the factors, ipiv the interchanges and anorm the
  // norm of the original matrix, which can no longer be read from a. Changing any of them in
  // between would spoil the solution or the estimate.
  info = -2;
  double rc2 = 0;
  dsollu_(&N, &rc2, &anorm, &n, a.data(), &n, &nrhs, b2.data(), &n, ipiv.data(), work.data(),
          &lwork, iwork.data(), &info, 1);
  EXPECT_EQ(info, 0);
  EXPECT_NEAR(rc2, rcond, 1e-15);
  r = matvec(kA, 3, b2);
  EXPECT_NEAR(r[1], 1, 1e-14);
  // The gate: rcond = 1e300 always refuses; b untouched, a factored.
  Vec a3 = kA, b3 = {1, 2, 3};
  info = 2;
  // No reciprocal condition reaches 1e300, so the solve is refused with -9. That decision needs
  // the factors, which is why a3 has changed while b3 has not, and rc3 returns the real estimate
  // in place of the limit.
  double rc3 = 1e300;
  dsollu_(&N, &rc3, &anorm, &n, a3.data(), &n, &nrhs, b3.data(), &n, ipiv.data(), work.data(),
          &lwork, iwork.data(), &info, 1);
  EXPECT_EQ(info, -9);
  EXPECT_NEAR(rc3, rcond, 1e-15);
  EXPECT_EQ(b3, (Vec{1, 2, 3}));
  EXPECT_NE(a3, kA);
  // Mode 0: the inverse and the optimal lwork.
  Vec a4 = kA;
  info = 0;
  double rc4 = -1;
  // lwork comes back as the optimal size, so the true length of work is stored again before the
  // call.
  lwork = 64;
  dsollu_(&N, &rc4, &anorm, &n, a4.data(), &n, &nrhs, b3.data(), &n, ipiv.data(), work.data(),
          &lwork, iwork.data(), &info, 1);
  EXPECT_EQ(info, 0);
  EXPECT_GE(lwork, 3);
  for (f_int j = 0; j < 3; ++j) {
    // Column j of the inverse times kA must give column j of the identity.
    Vec col(a4.begin() + 3 * j, a4.begin() + 3 * j + 3);
    Vec e = matvec(kA, 3, col);
    for (f_int i = 0; i < 3; ++i) EXPECT_NEAR(e[i], i == j ? 1 : 0, 1e-14);
  }
  // Exactly singular: dgetrf's positive info and no inverse.
  Vec s = {1, 2, 0, 2, 4, 0, 0, 0, 1};
  // The second column is twice the first. Elimination with pivot 2 leaves 2 - 0.5*4 = 0 exactly,
  // so the zero pivot is met without rounding.
  info = 0;
  lwork = 64;
  dsollu_(&N, &rc4, &anorm, &n, s.data(), &n, &nrhs, b3.data(), &n, ipiv.data(), work.data(),
          &lwork, iwork.data(), &info, 1);
  EXPECT_GT(info, 0);
}

TEST(SolveQr, WideSolvePseudoInverseTransposeSolve) {
  char N = 'N', T = 'T';
  // 2-by-3 system: basic solution with the last pivoted unknown 0.
  Vec a = {1, 0, 2, 1, 0, 3}, b = {3, 4, 0}, tau(2), work(100);
  IVec jpvt(3, 0), iwork(3);
  // ldb is 3 although the system has two equations, because b is overwritten by a solution with
  // three unknowns.
  f_int m = 2, n = 3, k = 2, nrhs = 1, ldb = 3, lwork = 100, info = 2;
  double rcond = -1;
  dsolqr_(&N, &rcond, &m, &n, &k, a.data(), &m, &nrhs, b.data(), &ldb, jpvt.data(), tau.data(),
          work.data(), &lwork, iwork.data(), &info, 1);
  EXPECT_EQ(info, 0);
  // jpvt reads 1, 2, 3 after the solve and b is in the original column order, so the residuals
  // below use the columns of a as they were given.
  EXPECT_EQ(jpvt, (IVec{1, 2, 3}));
  int zeros = 0;
  // A basic solution of two equations uses two of the three columns. The test counts near-zero
  // unknowns, so it does not depend on which column pivoting leaves out.
  for (double x : b) zeros += std::fabs(x) < 1e-14;
  EXPECT_GE(zeros, 1);
  EXPECT_NEAR(1 * b[0] + 2 * b[1] + 0 * b[2], 3, 1e-13);
  EXPECT_NEAR(0 * b[0] + 1 * b[1] + 3 * b[2], 4, 1e-13);
  // Pseudo-inverse of a wide matrix is refused.
  Vec a2 = {1, 0, 2, 1, 0, 3};
  info = 1;
  std::fill(jpvt.begin(), jpvt.end(), 0);
  // The refusal is printed to stdout, so the capture has to start before the call and be read
  // right after it.
  testing::internal::CaptureStdout();
  dsolqr_(&N, &rcond, &m, &n, &k, a2.data(), &m, &nrhs, b.data(), &ldb, jpvt.data(), tau.data(),
          work.data(), &lwork, iwork.data(), &info, 1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(info, 999);
  EXPECT_NE(out.find("dsolqr : no pseudo inverse if m .lt. n"), std::string::npos) << out;
  // Square: mode 1 leaves the transpose of the inverse.
  const f_int n3 = 3;
  f_int kk = 3, nn = 3;
  Vec sq = kA, scratch(9), t3(3);
  // A symmetric matrix has a symmetric inverse, which would hide whether the transpose was
  // returned. Only entry (2, 1) changes, and orig is copied afterwards so that it holds the matrix
  // really inverted.
  sq[1] = 7;  // make it non-symmetric
  Vec orig = sq;
  IVec jp3(3, 0), iw3(3);
  info = 1;
  dsolqr_(&N, &rcond, &nn, &nn, &kk, sq.data(), &nn, &nn, scratch.data(), &nn, jp3.data(),
          t3.data(), work.data(), &lwork, iw3.data(), &info, 1);
  EXPECT_EQ(info, 0);
  for (f_int i = 0; i < n3; ++i)
    for (f_int j = 0; j < n3; ++j) {
      double s = 0;  // (A · inv(A))(i, j) with inv(A) = transpose of sq
      for (f_int q = 0; q < n3; ++q) s += orig[i + q * n3] * sq[j + q * n3];
      EXPECT_NEAR(s, i == j ? 1 : 0, 1e-13);
    }
  // Transposed solve on a 4-by-4 matrix with a non-trivial pivot order.
  Vec a4 = {1, 0, 0, 0, 5, 1, 0, 0, 0.5, 0, 2, 0, 0, 7, 1, 3}, a40 = a4, bt = {1, 2, 3, 4},
      tau4(4);
  IVec jp4(4, 0), iw4(4);
  f_int four = 4, one = 1;
  info = 2;
  dsolqr_(&T, &rcond, &four, &four, &four, a4.data(), &four, &one, bt.data(), &four, jp4.data(),
          tau4.data(), work.data(), &lwork, iw4.data(), &info, 1);
  EXPECT_EQ(info, 0);
  // The fourth column is the longest (squared length 59 against 26 for the second), so pivoting
  // must reorder. Without that, the transposed solve would pass even if it ignored the
  // permutation.
  EXPECT_NE(jp4, (IVec{1, 2, 3, 4}));
  for (f_int i = 0; i < 4; ++i) {
    double s = 0;  // (A' x)(i)
    // Row i of A' is column i of A, hence the index q + i*4.
    for (f_int q = 0; q < 4; ++q) s += a40[q + i * 4] * bt[q];
    EXPECT_NEAR(s, i + 1.0, 1e-13);
  }
}

TEST(SolveSymmetric, FullInverseInBothTriangles) {
  char L = 'L';
  Vec a = kA, b(3), work(64);
  IVec ipiv(3), iwork(3);
  f_int n = 3, nrhs = 1, lwork = 64, info = 0;
  double rcond = 0, anorm = 0;
  dsolsy_(&L, &rcond, &anorm, &n, a.data(), &n, &nrhs, b.data(), &n, ipiv.data(), work.data(),
          &lwork, iwork.data(), &info, 1);
  EXPECT_EQ(info, 0);
  EXPECT_GT(rcond, 0.1);
  // Only the lower triangle is named in the call, yet whole columns are multiplied back, so the
  // upper triangle of the result must be filled in as well.
  for (f_int j = 0; j < 3; ++j) {
    Vec col(a.begin() + 3 * j, a.begin() + 3 * j + 3);
    Vec e = matvec(kA, 3, col);
    for (f_int i = 0; i < 3; ++i) EXPECT_NEAR(e[i], i == j ? 1 : 0, 1e-14);
  }
  // Hermitian solve of [[2, i], [-i, 2]] x = (1, 0).
  std::vector<zc> h = {zc{2, 0}, zc{0, -1}, zc{0, 1}, zc{2, 0}}, hb = {zc{1, 0}, zc{0, 0}}, zw(64);
  char U = 'U';
  f_int two = 2;
  info = 2;
  lwork = 64;
  rcond = -1;
  zsolhe_(&U, &rcond, &anorm, &two, h.data(), &two, &nrhs, hb.data(), &two, ipiv.data(), zw.data(),
          &lwork, &info, 1);
  EXPECT_EQ(info, 0);
  EXPECT_NEAR(hb[0].r, 2.0 / 3, 1e-14);  // inverse is [[2, -i], [i, 2]] / 3
  // The determinant is 4 - 1 = 3, and the second unknown is i/3, the first column of the inverse.
  EXPECT_NEAR(hb[1].i, 1.0 / 3, 1e-14);
}

TEST(SolveTriangular, InfoUnchangedWithoutEstimate) {
  char L = 'L', U = 'U', N = 'N';
  Vec a = {2, 0, 1, 4}, b = {4, 8}, work(6);
  IVec iwork(2);
  f_int n = 2, mb = 2, nb = 1, info = 2;
  double rcond = -1, alpha = 1;
  dsoltr_(&L, &U, &N, &N, &rcond, &n, a.data(), &n, &mb, &nb, b.data(), &n, &alpha, work.data(),
          iwork.data(), &info, 1, 1, 1, 1);
  // With rcond = -1 the mode passed in info comes back as it was, so here 2 does not signal an
  // error.
  EXPECT_EQ(info, 2);
  // Back substitution gives x2 = 8/4 = 2 and x1 = (4 - 2)/2 = 1.
  EXPECT_EQ(b, (Vec{1, 2}));  // [[2, 1], [0, 4]] x = (4, 8)
  info = 0;
  rcond = 0;
  dsoltr_(&L, &U, &N, &N, &rcond, &n, a.data(), &n, &mb, &nb, b.data(), &n, &alpha, work.data(),
          iwork.data(), &info, 1, 1, 1, 1);
  EXPECT_EQ(info, 0);
  EXPECT_NEAR(a[0], 0.5, 1e-15);
  // The off-diagonal entry of the inverse is -1/(2*4) = -0.125, stored above the diagonal like the
  // original 1.
  EXPECT_NEAR(a[2], -0.125, 1e-15);
  EXPECT_NEAR(a[3], 0.25, 1e-15);
}

TEST(SolveComplex, LuAndQr) {
  char N = 'N';
  std::vector<zc> a = {zc{1, 1}, zc{0, 0}, zc{2, 0}, zc{0, 1}}, b = {zc{3, 1}, zc{0, 1}}, w(64);
  Vec rwork(4);
  IVec ipiv(2);
  f_int n = 2, nrhs = 1, lwork = 64, info = 2;
  double rcond = 0, anorm = 0;
  zsollu_(&N, &rcond, &anorm, &n, a.data(), &n, &nrhs, b.data(), &n, ipiv.data(), w.data(), &lwork,
          rwork.data(), &info, 1);
  EXPECT_EQ(info, 0);
  // [[1+i, 2], [0, i]] x = (3+i, i): x2 = 1, x1 = (1+i)/(1+i) = 1
  EXPECT_NEAR(b[0].r, 1, 1e-14);
  EXPECT_NEAR(b[0].i, 0, 1e-14);
  EXPECT_NEAR(b[1].r, 1, 1e-14);
  // The LU call has overwritten a and b, so QR gets the same system afresh and must reach the same
  // solution (1, 1).
  std::vector<zc> q = {zc{1, 1}, zc{0, 0}, zc{2, 0}, zc{0, 1}}, qb = {zc{3, 1}, zc{0, 1}}, tau(2);
  IVec jp(2, 0);
  f_int k = 2;
  info = 2;
  rcond = -1;
  zsolqr_(&N, &rcond, &n, &n, &k, q.data(), &n, &nrhs, qb.data(), &n, jp.data(), tau.data(),
          w.data(), &lwork, rwork.data(), &info, 1);
  EXPECT_EQ(info, 0);
  EXPECT_NEAR(qb[0].r, 1, 1e-14);
  EXPECT_NEAR(qb[1].r, 1, 1e-14);
  EXPECT_NEAR(qb[1].i, 0, 1e-14);
}

}  // namespace

// The inverse is made block column by block column so that an interrupt can
// be taken between them; it is the library's own inverse to the bit, for
// sizes of one block, a few blocks with a narrow last one, and a work array
// too short for blocks.
TEST(SolveLu, InverseByBlocksEqualsTheLibrarysInverse) {
  char N = 'N';
  // Counted in blocks of 64, 65 leaves a last block of one column, 200 = 3*64 + 8 and 333 = 5*64 +
  // 13.
  for (f_int n : {1, 5, 64, 65, 200, 333}) {
    // n is the least workspace dgetri_ accepts, and 64*n has room for blocks of 64 columns.
    for (f_int lwork : {64 * n, n}) {
      Vec a0(n * n);
      unsigned long long seed = 1234567 + n;
      for (double &v : a0) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift keeps the top 53 bits and the divisor is 2^53, so the quotient lies in [0, 1)
        // and is exact in a double. Subtracting 0.5 centres the entries on zero, and the unsigned
        // overflow in the step above is well defined.
        v = static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5;
      }
      for (f_int i = 0; i < n; ++i) a0[i + i * n] += 0.25;
      Vec a = a0, ref = a0, work(lwork), work2(lwork), b(1);
      IVec ipiv(n), ipiv2(n), iwork(n);
      // lw is a separate copy because dsollu_ writes the optimal size into it, while the reference
      // call below still needs the real length in lwork.
      f_int info = 0, nrhs = 1, one = 1, lw = lwork, info2 = 0;
      double rcond = -1, anorm = 0;
      dsollu_(&N, &rcond, &anorm, &n, a.data(), &n, &nrhs, b.data(), &one, ipiv.data(), work.data(), &lw,
              iwork.data(), &info, 1);
      dgetrf_(&n, &n, ref.data(), &n, ipiv2.data(), &info2);
      ASSERT_EQ(info2, 0);
      dgetri_(&n, ref.data(), &n, ipiv2.data(), work2.data(), &lwork, &info2);
      EXPECT_EQ(info, info2) << n;
      EXPECT_EQ(lw, static_cast<f_int>(work2[0])) << n;
      // Comparing bytes admits no rounding difference and even tells -0 from 0, so the block-wise
      // path must round exactly as dgetri_ does.
      EXPECT_EQ(std::memcmp(a.data(), ref.data(), sizeof(double) * a.size()), 0) << n << " " << lwork;
    }
  }
}

// The same for complex matrices.
TEST(SolveLu, ComplexInverseByBlocksEqualsTheLibrarysInverse) {
  char N = 'N';
  for (f_int n : {3, 64, 65, 150}) {
    for (f_int lwork : {64 * n, n}) {
      std::vector<zc> a0(n * n);
      unsigned long long seed = 7654321 + n;
      for (zc &v : a0) {
        // The generator advances once for the real part and again for the imaginary part, so the
        // two parts differ.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        v.r = static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5;
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        v.i = static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5;
      }
      std::vector<zc> a = a0, ref = a0, work(lwork), work2(lwork), b(n);
      IVec ipiv(n), ipiv2(n);
      Vec rwork(2 * n);
      f_int info = 0, nrhs = 1, lw = lwork, info2 = 0;
      double rcond = -1, anorm = 0;
      zsollu_(&N, &rcond, &anorm, &n, a.data(), &n, &nrhs, b.data(), &n, ipiv.data(), work.data(), &lw,
              rwork.data(), &info, 1);
      zgetrf_(&n, &n, ref.data(), &n, ipiv2.data(), &info2);
      ASSERT_EQ(info2, 0);
      zgetri_(&n, ref.data(), &n, ipiv2.data(), work2.data(), &lwork, &info2);
      EXPECT_EQ(info, info2) << n;
      // zgetri_ reports its optimal workspace as a complex number, with the size in the real part.
      EXPECT_EQ(lw, static_cast<f_int>(work2[0].r)) << n;
      EXPECT_EQ(std::memcmp(a.data(), ref.data(), sizeof(zc) * a.size()), 0) << n << " " << lwork;
    }
  }
}
