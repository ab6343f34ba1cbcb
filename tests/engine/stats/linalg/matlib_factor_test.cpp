// Tests of factor pieces, permutations, determinants, norms, condition
// estimates, Schur forms and packed symmetric eigenvalues.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

#include "stats/linalg/matlib.h"

namespace {

using Vec = std::vector<double>;
using IVec = std::vector<f_int>;

// Each test feeds a small matrix, stored by columns, to Fortran-style routines that take every
// argument by pointer, then compares the results with hand-worked values, with products rebuilt
// from the factors, or with the input itself. Arguments often carry data both ways: info goes in
// as a mode and comes back as a status, and rcond entries go in as requests and come back as
// estimates. Such variables are therefore set afresh before a call that depends on them. Index
// vectors hold 1-based Fortran positions, so they are reduced by one before they index a C++
// array.
TEST(Determinants, TwoByTwoBlock) {
  char L = 'L';
  for (f_int mode : {0, -2}) {
    // A zero diagonal offers no 1-by-1 pivot, so the factorisation has to take a 2-by-2 block. The
    // determinant is 0*0 - 3*3 = -9, returned as magnitude 9 (or its logarithm in mode -2) and
    // sign -1.
    Vec a = {0, 3, 3, 0}, work(64);
    IVec ipiv(2);
    f_int n = 2, lda = 2, lwork = 64, info = mode;
    double det = 0, sign = 0;
    ddetsy_(&L, &n, a.data(), &lda, ipiv.data(), work.data(), &lwork, &det, &sign, &info, 1);
    EXPECT_EQ(info, 0);
    EXPECT_LT(ipiv[0], 0);  // one 2-by-2 block
    EXPECT_NEAR(det, mode == 0 ? 9.0 : std::log(9.0), 1e-14);
    EXPECT_EQ(sign, -1.0);
    EXPECT_GE(lwork, 1);
  }
  // Supplied singular factorisation: sign 0, det 0 or minus the largest double.
  for (f_int mode : {1, -1}) {
    // Read as factors, this is D = diag(2, 0), and the positive ipiv entries mark two 1-by-1
    // blocks without interchanges. The product 2*0 is zero, whose logarithm has no finite value,
    // hence -DBL_MAX in mode -1.
    Vec a = {2, 0, 0, 0};
    IVec ipiv = {1, 2};
    f_int n = 2, lda = 2, lwork = 1, info = mode;
    // det and sign start at 5, a value neither mode may return, so an output left unwritten fails
    // the test.
    double det = 5, sign = 5, work[1];
    ddetsy_(&L, &n, a.data(), &lda, ipiv.data(), work, &lwork, &det, &sign, &info, 1);
    EXPECT_EQ(sign, 0.0);
    EXPECT_EQ(det, mode == 1 ? 0.0 : -DBL_MAX);
  }
  // Hermitian 2x2 [[2, 1-i], [1+i, 3]]: det = 6 - 2 = 4.
  std::vector<zc> h = {zc{2, 0}, zc{1, 1}, zc{1, -1}, zc{3, 0}}, zw(64);
  IVec ipiv(2);
  f_int n = 2, lda = 2, lwork = 64, info = 0;
  double det, sign;
  zdethe_(&L, &n, h.data(), &lda, ipiv.data(), zw.data(), &lwork, &det, &sign, &info, 1);
  EXPECT_EQ(info, 0);
  EXPECT_NEAR(det, 4.0, 1e-14);
  EXPECT_EQ(sign, 1.0);
}

TEST(Permutations, ParityPivotsAndBadInput) {
  // 2, 3, 1 is a single 3-cycle, which two swaps undo, so the parity is even. S_detperm returns it
  // through n and sorts the vector in place, which is why n is set to 3 again before each further
  // call.
  s_int n = 3, p1[] = {2, 3, 1};
  S_detperm(&n, p1);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(std::vector<s_int>(p1, p1 + 3), (std::vector<s_int>{1, 2, 3}));
  n = 3;
  s_int p2[] = {2, 1, 3};
  S_detperm(&n, p2);
  EXPECT_EQ(n, -1);
  // One vector for each way of not being a permutation of 1..3: a duplicate, an entry above n and
  // an entry below 1. The answer is 0 and the vector must come back unsorted.
  for (auto bad : {std::vector<s_int>{1, 1, 3}, std::vector<s_int>{4, 1, 2}, std::vector<s_int>{0, 1, 2}}) {
    n = 3;
    auto copy = bad;
    S_detperm(&n, bad.data());
    EXPECT_EQ(n, 0);
    EXPECT_EQ(bad, copy);
  }
  f_int np = 3, nn = 3;
  // The interchanges apply in order to 1, 2, 3: swapping places 1 and 3 gives 3, 2, 1, swapping 2
  // and 3 gives 3, 1, 2, and the last swaps place 3 with itself.
  IVec ipiv = {3, 3, 3}, perm(3);
  lupgen_(&np, ipiv.data(), &nn, perm.data());
  EXPECT_EQ(perm, (IVec{3, 1, 2}));
  char L = 'L';
  // In the lower form an equal negative pair is one 2-by-2 block whose second row was exchanged
  // with row 3, so 1, 2, 3 becomes 1, 3, 2.
  IVec bk = {-3, -3, 3};
  lupsym_(&L, &nn, bk.data(), perm.data(), 1);
  EXPECT_EQ(perm, (IVec{1, 3, 2}));
}

// A(perm, perm) = T D T' from the pieces, for both triangles.
TEST(FactorPieces, BunchKaufmanReassembles) {
  const f_int n = 6;
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> u(-1, 1);
  Vec a(n * n);
  for (f_int j = 0; j < n; ++j)
    for (f_int i = 0; i <= j; ++i) a[i + j * n] = a[j + i * n] = u(gen);
  // With n = 6, offset 7 is 1 + 1*6, the second diagonal entry.
  a[0] = a[7] = 0;  // small diagonal forces 2-by-2 pivots
  for (char uplo : {'U', 'L'}) {
    Vec f = a, work(256), dm, tm;
    IVec ipiv(n), perm(n);
    f_int nn = n, lwork = 256, info = 0;
    dsytrf_(&uplo, &nn, f.data(), &nn, ipiv.data(), work.data(), &lwork, &info, 1);
    ASSERT_EQ(info, 0);
    // dlubsy_ and dlutsy_ overwrite their argument with a full D or T, so each gets its own copy.
    // f has to stay in the compact dsytrf_ form, because the dlubsm_ and dlutsm_ calls below read
    // it together with ipiv.
    dm = f;
    tm = f;
    dlubsy_(&uplo, &nn, ipiv.data(), dm.data(), 1);
    dlutsy_(&uplo, &nn, ipiv.data(), tm.data(), 1);
    lupsym_(&uplo, &nn, ipiv.data(), perm.data(), 1);
    // T D T' by hand, and D·T' through dlubsm_ as a second route.
    Vec td(n * n, 0.0), tdt(n * n, 0.0);
    for (f_int i = 0; i < n; ++i)
      for (f_int j = 0; j < n; ++j)
        for (f_int k = 0; k < n; ++k) td[i + j * n] += tm[i + k * n] * dm[k + j * n];
    // The right factor is T', so its entry (k, j) is read from tm as (j, k).
    for (f_int i = 0; i < n; ++i)
      for (f_int j = 0; j < n; ++j)
        for (f_int k = 0; k < n; ++k) tdt[i + j * n] += td[i + k * n] * tm[j + k * n];
    for (f_int i = 0; i < n; ++i)
      for (f_int j = 0; j < n; ++j)
        EXPECT_NEAR(tdt[i + j * n], a[(perm[i] - 1) + (perm[j] - 1) * n], 1e-13) << uplo;
    Vec tt(n * n), wk(n);
    // T' is written out in full because dlubsm_ replaces this array with the product D T'.
    for (f_int i = 0; i < n; ++i)
      for (f_int j = 0; j < n; ++j) tt[i + j * n] = tm[j + i * n];
    char side = 'L';
    f_int m = n, k = n;
    dlubsm_(&side, &uplo, &nn, ipiv.data(), f.data(), wk.data(), &m, &k, tt.data(), 1, 1);
    for (f_int i = 0; i < n; ++i)
      for (f_int j = 0; j < n; ++j) {
        double want = 0;
        for (f_int q = 0; q < n; ++q) want += dm[i + q * n] * tm[j + q * n];
        EXPECT_NEAR(tt[i + j * n], want, 1e-13);
      }
    // op(T)·b through dlutsm_ equals T·b.
    Vec g = f, b(n, 1.0);
    // b is all ones, so T b is the vector of row sums of T, which the loop below adds up directly
    // from tm.
    char nt = 'N';
    f_int one = 1;
    dlutsm_(&side, &uplo, &nt, &nn, ipiv.data(), g.data(), &m, &one, b.data(), 1, 1, 1);
    for (f_int i = 0; i < n; ++i) {
      double want = 0;
      for (f_int q = 0; q < n; ++q) want += tm[i + q * n];
      EXPECT_NEAR(b[i], want, 1e-13);
    }
  }
}

TEST(FactorPieces, OrderOneAndRightSideBlock) {
  char L = 'L', R = 'R';
  // At order one both extractions leave the entry alone. In particular dlutsy_ keeps 4.5 and does
  // not put a unit diagonal there.
  f_int n1 = 1;
  IVec p1 = {1};
  Vec a1 = {4.5};
  dlutsy_(&L, &n1, p1.data(), a1.data(), 1);
  EXPECT_EQ(a1[0], 4.5);
  dlubsy_(&L, &n1, p1.data(), a1.data(), 1);
  EXPECT_EQ(a1[0], 4.5);
  // D = [[1, 2], [2, 3]] as a lower 2-by-2 block; b·D for b = [[1, 0], [0, 1], [1, 1]].
  Vec d = {1, 2, 99, 3}, b = {1, 0, 1, 0, 1, 1}, work(3);
  // The equal negative pair marks rows 1 and 2 as one block with no real interchange. The 99 in d
  // sits above the diagonal, so a product that read the wrong triangle would show it.
  IVec ip = {-2, -2};
  f_int n = 2, m = 3, k = 2;
  dlubsm_(&R, &L, &n, ip.data(), d.data(), work.data(), &m, &k, b.data(), 1, 1);
  // By rows the product is (1, 2), (2, 3), (3, 5); the expected vector lists it by columns.
  EXPECT_EQ(b, (Vec{1, 2, 3, 2, 3, 5}));
}

TEST(NormsAndConditions, Basics) {
  char F = 'F', one = '1';
  Vec a = {1, 2, 3, 4}, w(4);
  f_int m = 2, n = 2;
  double v = 0;
  dnrmge_(&F, &m, &n, a.data(), &m, w.data(), &v, 1);
  EXPECT_NEAR(v, std::sqrt(30.0), 1e-14);
  dnrmge_(&one, &m, &n, a.data(), &m, w.data(), &v, 1);
  // The matrix is [[1, 3], [2, 4]], so the column sums are 3 and 7. Row sums would give 6, which
  // tells the one norm from the infinity norm.
  EXPECT_EQ(v, 7.0);
  // dconqr_ on a 3-by-2 matrix.
  Vec q = {1, 0, 0, 0, 2, 0}, wk(3 * 2 + 2);
  IVec jp(2, 0);
  f_int m3 = 3, n2 = 2;
  // A zero entry asks for an estimate. The columns have lengths 1 and 2 and are orthogonal, so
  // both estimates are 1/(2*1) = 0.5.
  double rc[2] = {0, 0};
  dconqr_(&m3, &n2, q.data(), &m3, jp.data(), wk.data(), rc);
  EXPECT_NEAR(rc[0], 0.5, 1e-14);
  EXPECT_NEAR(rc[1], 0.5, 1e-14);
  Vec q2 = {1, 0, 0, 0, 2, 0};
  double rc2[2] = {0, 5};
  // The previous call may have left a pivot order in jp; zeros make every column free again.
  std::fill(jp.begin(), jp.end(), 0);
  dconqr_(&m3, &n2, q2.data(), &m3, jp.data(), wk.data(), rc2);
  EXPECT_EQ(rc2[1], 5.0);  // skipped, absolute value kept
  // rcond = (-1, -1): estimate both from the triangle already there.
  Vec r = {2, 0, 0, 0, 4, 0};
  double rc3[2] = {-1, -1};
  dconqr_(&m3, &n2, r.data(), &m3, jp.data(), wk.data(), rc3);
  EXPECT_NEAR(rc3[0], 0.5, 1e-14);
  // The triangle has diagonal 2, 4, giving 2/4 = 0.5, and the array must be unchanged because
  // nothing is factored in this mode.
  EXPECT_EQ(r, (Vec{2, 0, 0, 0, 4, 0}));
  // A 2-by-3 matrix: reduction step, 2-by-2 estimate.
  Vec wide = {1, 0, 0, 1, 0, 0}, wk2(3 * 3 + 2);
  IVec jp3(3, 0);
  f_int m2 = 2, n3 = 3;
  double rc4[2] = {0, 0};
  dconqr_(&m2, &n3, wide.data(), &m2, jp3.data(), wk2.data(), rc4);
  EXPECT_NEAR(rc4[0], 1.0, 1e-14);
  // dconsy_: singular diagonal gives 0; a supplied anorm is kept.
  char U = 'U';
  Vec s = {1, 0, 0, 0}, sw(64);
  IVec ipiv(2), iw(2);
  f_int lw = 64;
  // anorm = 0 leaves the norm to the routine. rcond starts at 1 so that the expected 0 has to be
  // written.
  double anorm = 0, rcond = 1;
  dconsy_(&U, &anorm, &n, s.data(), &n, ipiv.data(), sw.data(), &lw, iw.data(), &rcond, 1);
  EXPECT_EQ(rcond, 0.0);
  Vec s2 = {2, 0, 0, 1};
  // The true one norm of diag(2, 1) is 2, which would give 0.5. The supplied 5 gives 0.2, so the
  // result shows which norm was used.
  anorm = 5;
  rcond = 1;
  lw = 64;
  dconsy_(&U, &anorm, &n, s2.data(), &n, ipiv.data(), sw.data(), &lw, iw.data(), &rcond, 1);
  EXPECT_EQ(anorm, 5.0);
  EXPECT_NEAR(rcond, 1.0 / (5.0 * 1.0), 1e-14);  // 1 / (anorm * ||A^-1||_1)
}

TEST(Schur, SortingRules) {
  // Runs the real driver on a copy of a and returns the number of eigenvalues sorted to the front
  // with the real parts in their final order. The matrix order is recovered from the element
  // count, so a must be square: 4 elements give n = 2.
  auto run = [](double thresh, char sense, Vec a) {
    f_int n = static_cast<f_int>(std::sqrt(a.size())), sdim = -1, info = -1, lwork = 100,
          liwork = 100;
    Vec wr(n), wi(n), vs(n * n), work(100);
    IVec iwork(100), bwork(n);
    double rce, rcv;
    char V = 'V';
    dgeesd_(&V, &thresh, &sense, &n, a.data(), &n, &sdim, wr.data(), wi.data(), vs.data(), &n,
            &rce, &rcv, work.data(), &lwork, iwork.data(), &liwork, bwork.data(), &info, 1, 1);
    EXPECT_EQ(info, 0);
    return std::make_pair(sdim, wr);
  };
  Vec d = {1, 0, 0, 3};
  EXPECT_EQ(run(0, 'N', d).first, 0);
  // With a zero threshold the sense letter decides: 'N' sorts nothing, while 'B' selects both
  // eigenvalues.
  EXPECT_EQ(run(0, 'B', d).first, 2);
  EXPECT_EQ(run(-1, 'N', d).first, 2);
  // Threshold 2 selects 3 and not 1, so 3 moves ahead of 1 on the diagonal.
  auto r = run(2, 'N', d);
  EXPECT_EQ(r.first, 1);
  EXPECT_EQ(r.second[0], 3.0);
  // dschur_ is shared state that still holds the threshold of the latest dgeesd_ call, so this
  // check must directly follow the run with 2.
  EXPECT_EQ(dschur_, 2.0);
  // Complex driver: a negative threshold with sense 'N' sorts nothing.
  std::vector<zc> z = {zc{1, 0}, zc{0, 0}, zc{0, 0}, zc{3, 0}}, w(2), vs(4), work(100);
  Vec rwork(10);
  IVec bwork(2);
  f_int n = 2, sdim = -1, info = -1, lwork = 100;
  double thresh = -1, rce, rcv;
  char V = 'V', N = 'N';
  zgeesd_(&V, &thresh, &N, &n, z.data(), &n, &sdim, w.data(), vs.data(), &n, &rce, &rcv,
          work.data(), &lwork, rwork.data(), bwork.data(), &info, 1, 1);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(sdim, 0);
}

TEST(PackedEigen, AllAndSelected) {
  // Lower triangle of [[2, 1, 0], [1, 2, 1], [0, 1, 2]] packed by columns.
  const double r2 = std::sqrt(2.0);
  Vec ap = {2, 1, 0, 2, 1, 2}, w(3), z(9), work(24);
  IVec iwork(15), ifail(3);
  // il = iu = 3 asks for the third eigenvalue in ascending order, the largest of 2 - sqrt(2), 2
  // and 2 + sqrt(2).
  f_int n = 3, il = 3, iu = 3, m = 0, ldz = 3, info = -1;
  double vl = 0, vu = 0, abstol = 0;
  eigvni_(&n, ap.data(), &vl, &vu, &il, &iu, &abstol, &m, w.data(), z.data(), &ldz, work.data(),
          iwork.data(), ifail.data(), &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(m, 1);
  EXPECT_NEAR(w[0], 2 + r2, 1e-14);
  Vec ap2 = {2, 1, 0, 2, 1, 2};
  // The same il and iu are passed, yet all three pairs are expected, so eigvva_ does not narrow
  // its result to that range. The packed matrix is supplied afresh because the solver may
  // overwrite it.
  eigvva_(&n, ap2.data(), &vl, &vu, &il, &iu, &abstol, &m, w.data(), z.data(), &ldz, work.data(),
          iwork.data(), ifail.data(), &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(m, 3);
  EXPECT_NEAR(w[0], 2 - r2, 1e-14);
  EXPECT_NEAR(w[1], 2, 1e-14);
  EXPECT_NEAR(w[2], 2 + r2, 1e-14);
  // An eigenvector is fixed only up to its sign, hence the absolute value.
  EXPECT_NEAR(std::fabs(z[0 + 1 * 3]), 1 / r2, 1e-14);  // vector of 2: (1, 0, -1)/sqrt(2)
}

}  // namespace
