// LINPACK Cholesky, band and inverse routines and the Cholesky drivers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "linpack_numpy_tables.h"
#include "linpack_test_util.h"
#include "stats/linalg/chol_drivers.h"
#include "stats/linalg/lapack.h"
#include "stats/linalg/linpack_chol.h"

using namespace lt;

namespace {

Mat upper_only(const Mat &a, long n) {
  Mat u(n * n, 0.0);
  for (long j = 0; j < n; ++j)
    for (long i = 0; i <= j; ++i) u[i + j * n] = a[i + j * n];
  return u;
}

}  // namespace

TEST(LinpackChol, FactorsAgreeWithNumpy) {
  f_int n = 5, info = -1;
  Mat want = from(chol_r, 25);
  {  // dpofa_
    Mat a = from(chol_a, 25);
    dpofa_(a.data(), &n, &n, &info);
    EXPECT_EQ(info, 0);
    EXPECT_LT(reldiff(upper_only(a, n), want), 1e-12);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(a[i], chol_a[i]);  // lower triangle untouched
  }
  {  // dchdc_ without pivoting, and chol_ (lower triangle zeroed)
    Mat a = from(chol_a, 25), work(5);
    f_int job = 0;
    dchdc_(a.data(), &n, &n, work.data(), nullptr, &job, &info);
    EXPECT_EQ(info, 5);
    EXPECT_LT(reldiff(upper_only(a, n), want), 1e-12);
    Mat c = from(chol_a, 25);
    std::vector<f_int> piv(5, 0);
    chol_(c.data(), &n, work.data(), piv.data(), &job, &info);
    EXPECT_EQ(info, 5);
    EXPECT_LT(reldiff(c, want), 1e-12);
  }
  {  // dchdc_ with pivoting: Rᵀ·R = Pᵀ·A·P
    Mat a = from(chol_a, 25), work(5);
    std::vector<f_int> piv(5, 0);
    f_int job = 1;
    chol_(a.data(), &n, work.data(), piv.data(), &job, &info);
    EXPECT_EQ(info, 5);
    Mat rtr = mul(a, a, 5, 5, 5, true, false), pap(25);
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) pap[i + 5 * j] = chol_a[(piv[i] - 1) + 5 * (piv[j] - 1)];
    EXPECT_LT(reldiff(rtr, pap), 1e-13);
    for (int k = 1; k < 5; ++k) EXPECT_LE(a[k + 5 * k], a[(k - 1) + 5 * (k - 1)] * (1 + 1e-14));
  }
}

TEST(LinpackChol, PivotingRulesOfDchdc) {
  f_int n = 4, info = 0, job = 1;
  Mat a = {1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1}, work(4);
  std::vector<f_int> piv(4, 0);
  dchdc_(a.data(), &n, &n, work.data(), piv.data(), &job, &info);
  EXPECT_EQ(info, 2);
  EXPECT_EQ(piv, (std::vector<f_int>{1, 3, 2, 4}));
  // Leading zero without pivoting: info 0, nothing changed.
  Mat z = {0, 0, 0, 1}, z0 = z;
  f_int n2 = 2, none = 0;
  dchdc_(z.data(), &n2, &n2, work.data(), nullptr, &none, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(z, z0);
  // Entries (1, 0, 0, −1): 1 stays first, 4 last; 3 before 2 when larger.
  for (double d3 : {2.0, 9.0}) {
    Mat b = identity(4);
    b[0] = 4;
    b[1 + 4] = 5;
    b[2 + 8] = d3;
    b[3 + 12] = 50;
    std::vector<f_int> p = {1, 0, 0, -1};
    dchdc_(b.data(), &n, &n, work.data(), p.data(), &job, &info);
    EXPECT_EQ(info, 4);
    EXPECT_EQ(p, d3 > 5 ? (std::vector<f_int>{1, 3, 2, 4}) : (std::vector<f_int>{1, 2, 3, 4}));
  }
}

TEST(LinpackChol, ComplexTwin) {
  f_int n = 5, info = -1, job = 0;
  // A real matrix stored as complex gives dchdc_'s factor with zero imaginary parts.
  std::vector<zc> a(25), work(5);
  for (int i = 0; i < 25; ++i) a[i] = chol_a[i];
  zchdc_(reinterpret_cast<f_dcomplex *>(a.data()), &n, &n,
         reinterpret_cast<f_dcomplex *>(work.data()), nullptr, &job, &info);
  EXPECT_EQ(info, 5);
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i <= j; ++i) {
      EXPECT_NEAR(a[i + 5 * j].real(), chol_r[i + 5 * j], 1e-12);
      EXPECT_EQ(a[i + 5 * j].imag(), 0.0);
    }
  // A Hermitian matrix: agrees with NumPy; with pivoting Rᴴ·R = Pᵀ·A·P.
  f_int n3 = 3;
  std::vector<zc> h = zfrom(zchol_a, 9), hw(3), want = zfrom(zchol_r, 9);
  std::vector<f_int> piv(3, 0);
  zchol_(reinterpret_cast<f_dcomplex *>(h.data()), &n3, reinterpret_cast<f_dcomplex *>(hw.data()),
         piv.data(), &job, &info);
  EXPECT_EQ(info, 3);
  for (int i = 0; i < 9; ++i) EXPECT_LT(std::abs(h[i] - want[i]), 1e-12);
  std::vector<zc> hp = zfrom(zchol_a, 9), orig = hp;
  f_int pj = 1;
  zchol_(reinterpret_cast<f_dcomplex *>(hp.data()), &n3, reinterpret_cast<f_dcomplex *>(hw.data()),
         piv.data(), &pj, &info);
  EXPECT_EQ(info, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      zc s = 0;
      for (int k = 0; k < 3; ++k) s += std::conj(hp[k + 3 * i]) * hp[k + 3 * j];
      EXPECT_LT(std::abs(s - orig[(piv[i] - 1) + 3 * (piv[j] - 1)]), 1e-12);
    }
  // Not Hermitian: info −1, untouched.
  std::vector<zc> nh = zfrom(zchol_a, 9);
  nh[1] = std::conj(nh[1]) + zc(0, 1e-3);
  std::vector<zc> nh0 = nh;
  zchol_(reinterpret_cast<f_dcomplex *>(nh.data()), &n3, reinterpret_cast<f_dcomplex *>(hw.data()),
         piv.data(), &job, &info);
  EXPECT_EQ(info, -1);
  EXPECT_EQ(nh, nh0);
}

TEST(CholDriver, SymmetryCheckAndSemidefinite) {
  f_int n = 5, info = 0, job = 0;
  Mat work(5);
  std::vector<f_int> piv(5, 0);
  // One bit of one off-diagonal element: info −1, unchanged.
  Mat a = from(chol_a, 25);
  uint64_t bits;
  std::memcpy(&bits, &a[3 + 5 * 1], 8);
  bits ^= 1;
  std::memcpy(&a[3 + 5 * 1], &bits, 8);
  Mat a0 = a;
  chol_(a.data(), &n, work.data(), piv.data(), &job, &info);
  EXPECT_EQ(info, -1);
  EXPECT_EQ(std::memcmp(a.data(), a0.data(), 25 * 8), 0);
  // NaN off the diagonal fails the check; NaN on it passes to dchdc_.
  Mat b = identity(3);
  f_int n3 = 3;
  b[1] = b[3] = std::nan("");
  chol_(b.data(), &n3, work.data(), piv.data(), &job, &info);
  EXPECT_EQ(info, -1);
  Mat c = identity(3);
  c[4] = std::nan("");
  chol_(c.data(), &n3, work.data(), piv.data(), &job, &info);
  EXPECT_EQ(info, 1);
  // 1 by 1: no check; info 1 for a positive element, 0 otherwise.
  f_int one = 1;
  double d = 4, w;
  chol_(&d, &one, &w, piv.data(), &job, &info);
  EXPECT_EQ(info, 1);
  EXPECT_EQ(d, 2);
  d = -1;
  chol_(&d, &one, &w, piv.data(), &job, &info);
  EXPECT_EQ(info, 0);
  // Semidefinite of rank 2 with pivoting: info 2, lower triangle zero.
  // (Integer entries keep every pivot exact.)
  Mat v = {1, 0, 2, 0, 0, 3, 2, 0}, g = mul(v, v, 4, 2, 4, true, false);
  f_int n4 = 4, pj = 1;
  std::vector<f_int> p4(4, 0);
  chol_(g.data(), &n4, work.data(), p4.data(), &pj, &info);
  EXPECT_EQ(info, 2);
  for (int j = 0; j < 4; ++j)
    for (int i = j + 1; i < 4; ++i) EXPECT_EQ(g[i + 4 * j], 0.0);
}

TEST(LinpackPoco, ConditionEstimate) {
  f_int n = 4, info = -1;
  Mat a = identity(4), z(4);
  double rcond = -1;
  dpoco_(a.data(), &n, &n, &rcond, z.data(), &info);
  EXPECT_EQ(info, 0);
  EXPECT_DOUBLE_EQ(rcond, 1.0);
  Mat bad = identity(4);
  bad[2 + 8] = -1;
  rcond = 123;
  dpoco_(bad.data(), &n, &n, &rcond, z.data(), &info);
  EXPECT_EQ(info, 3);
  EXPECT_EQ(rcond, 123);  // untouched
  // dpofa_ with a(1,1) = 0.
  Mat zero1 = identity(2);
  zero1[0] = 0;
  f_int n2 = 2;
  dpofa_(zero1.data(), &n2, &n2, &info);
  EXPECT_EQ(info, 1);
  // diag(4, 2, 0.5): worked by hand through the four solves, the estimate
  // is 11/69 (the true reciprocal condition 1/8 is never overshot).
  Mat dg = identity(3);
  dg[0] = 4;
  dg[4] = 2;
  dg[8] = 0.5;
  f_int n3 = 3;
  dpoco_(dg.data(), &n3, &n3, &rcond, z.data(), &info);
  EXPECT_NEAR(rcond, 11.0 / 69.0, 1e-15);
}

TEST(LinpackPodi, DeterminantAndInverse) {
  f_int n = 2, job = 11;
  Mat r = {2, 0, 0, 5};
  double det[2];
  dpodi_(r.data(), &n, &n, det, &job);
  EXPECT_EQ(det[0], 1.0);
  EXPECT_EQ(det[1], 2.0);
  EXPECT_EQ(r[0], 0.25);
  EXPECT_EQ(r[3], 0.2 * 0.2);
  // From the numpy factor: inverse and determinant of A.
  f_int n5 = 5, info = 0;
  Mat a = from(chol_a, 25);
  dpofa_(a.data(), &n5, &n5, &info);
  dpodi_(a.data(), &n5, &n5, det, &job);
  EXPECT_NEAR(det[0] * std::pow(10.0, det[1]), chol_det[0], 1e-12 * chol_det[0]);
  EXPECT_GE(det[0], 1.0);
  EXPECT_LT(det[0], 10.0);
  EXPECT_LT(reldiff(upper_only(a, 5), upper_only(from(chol_inv, 25), 5)), 1e-12);
  // Zero diagonal element, job 10: d1 = 0, d2 keeps the exponent so far.
  Mat z = {100, 0, 0, 0, 0, 0, 0, 0, 1};
  f_int n3 = 3, j10 = 10;
  dpodi_(z.data(), &n3, &n3, det, &j10);
  EXPECT_EQ(det[0], 0.0);
  EXPECT_EQ(det[1], 4.0);
  // Huge but finite factors: still a finite pair; non-finite ones end.
  Mat big = {1e200, 0, 0, 3e200};
  dpodi_(big.data(), &n, &n, det, &j10);
  EXPECT_NEAR(det[0], 9.0, 1e-12);
  EXPECT_EQ(det[1], 800.0);
  for (double bad : {std::numeric_limits<double>::infinity(), std::nan("")}) {
    Mat nf = {2, 0, 0, bad};
    dpodi_(nf.data(), &n, &n, det, &j10);
    EXPECT_FALSE(std::isfinite(det[0]));
    EXPECT_EQ(det[1], 0.0);
  }
}

TEST(LinpackBand, FactorAndSolve) {
  // m = 0: square roots of the diagonal.
  f_int n = 3, m = 0, lda = 1, info = -1;
  Mat d = {4, 9, 16};
  dpbfa_(d.data(), &lda, &n, &m, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(d, (Mat{2, 3, 4}));
  // Two superdiagonals: solve agrees with NumPy.
  f_int n6 = 6, m2 = 2, ld = 3;
  Mat bnd(3 * 6, 0.0);
  for (int j = 1; j <= 6; ++j)
    for (int i = std::max(1, j - 2); i <= j; ++i) bnd[(i - j + 2) + 3 * (j - 1)] = band_full[(i - 1) + 6 * (j - 1)];
  dpbfa_(bnd.data(), &ld, &n6, &m2, &info);
  EXPECT_EQ(info, 0);
  Mat b = from(band_b, 6);
  dpbsl_(bnd.data(), &ld, &n6, &m2, b.data());
  EXPECT_LT(reldiff(b, from(band_x, 6)), 1e-13);
  // Not positive definite: info = order of the failing minor.
  Mat nb = {0, 1, 1, 1};  // [[1, 1], [1, 1]] in band form, m = 1
  f_int n2 = 2, m1 = 1, ld2 = 2;
  dpbfa_(nb.data(), &ld2, &n2, &m1, &info);
  EXPECT_EQ(info, 2);
}

TEST(Dbksl, BackSubstitution) {
  f_int ld = 3, k = 3, nb = 2, info = -1;
  Mat r = {2, 0, 0, 1, 3, 0, -1, 2, 4};
  Mat x = {1, 2, 3, -1, 0, 5};
  Mat b = mul(r, x, 3, 3, 2);
  dbksl_(r.data(), &ld, &k, b.data(), &nb, &info);
  EXPECT_EQ(info, 0);
  EXPECT_LT(reldiff(b, x), 1e-15);
  // r(k,k) = 0: info k, b untouched.
  Mat r0 = r;
  r0[8] = 0;
  Mat b0 = {1, 1, 1, 1, 1, 1}, bb = b0;
  dbksl_(r0.data(), &ld, &k, bb.data(), &nb, &info);
  EXPECT_EQ(info, 3);
  EXPECT_EQ(bb, b0);
  // r(2,2) = 0: row 3 solved, then info 2.
  Mat r2 = r;
  r2[4] = 0;
  bb = b0;
  dbksl_(r2.data(), &ld, &k, bb.data(), &nb, &info);
  EXPECT_EQ(info, 2);
  EXPECT_EQ(bb[2], 0.25);
  // nb = 0 still reports the zero diagonal; k = 0 touches nothing.
  f_int nb0 = 0, k0 = 0;
  dbksl_(r2.data(), &ld, &k, bb.data(), &nb0, &info);
  EXPECT_EQ(info, 2);
  dbksl_(r2.data(), &ld, &k0, bb.data(), &nb, &info);
  EXPECT_EQ(info, 0);
  // Complex twin: (1+i)·x = 2i gives x = 1 + i.
  std::vector<zc> zr = {zc(1, 1)}, zb = {zc(0, 2)};
  f_int one = 1;
  zbksl_(reinterpret_cast<f_dcomplex *>(zr.data()), &one, &one,
         reinterpret_cast<f_dcomplex *>(zb.data()), &one, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(zb[0], zc(1, 1));
}

TEST(LinpackChol, ComplexPivotClassesMatchTheRealRoutine) {
  // A real positive definite matrix with initial, free and final elements:
  // zchdc_ (real data as complex) permutes exactly as dchdc_.
  f_int n = 5, info = 0, job = 1;
  Mat a = from(chol_a, 25), work(5);
  std::vector<zc> za(25), zw(5);
  for (int i = 0; i < 25; ++i) za[i] = chol_a[i];
  std::vector<f_int> pd = {0, -1, 0, 1, 0}, pz = pd;
  dchdc_(a.data(), &n, &n, work.data(), pd.data(), &job, &info);
  f_int zinfo = 0;
  zchdc_(reinterpret_cast<f_dcomplex *>(za.data()), &n, &n,
         reinterpret_cast<f_dcomplex *>(zw.data()), pz.data(), &job, &zinfo);
  EXPECT_EQ(info, 5);
  EXPECT_EQ(zinfo, 5);
  EXPECT_EQ(pd, pz);
  EXPECT_EQ(pd[0], 4);
  EXPECT_EQ(pd[4], 2);
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i <= j; ++i) EXPECT_NEAR(za[i + 5 * j].real(), a[i + 5 * j], 1e-12);
}

namespace {

// The dot product of the reference BLAS: terms added one at a time from
// the first to the last (an optimised BLAS may keep several partial sums).
double dot_in_order(f_int n, const double *x, const double *y) {
  double s = 0;
  for (f_int i = 0; i < n; ++i) s += x[i] * y[i];
  return s;
}

// Column-by-column Cholesky, each r(k, j) from that dot product: the
// order of operations the blocked factorisation must reproduce exactly.
f_int column_cholesky(Mat &a, f_int lda, f_int n) {
  for (f_int j = 1; j <= n; ++j) {
    double s = 0;
    double *aj = &a[(j - 1) * lda];
    for (f_int k = 1; k <= j - 1; ++k) {
      double t = aj[k - 1] - dot_in_order(k - 1, &a[(k - 1) * lda], aj);
      t /= a[(k - 1) + (k - 1) * lda];
      aj[k - 1] = t;
      s += t * t;
    }
    s = aj[j - 1] - s;
    if (s <= 0) return j;
    aj[j - 1] = std::sqrt(s);
  }
  return 0;
}

}  // namespace

TEST(LinpackChol, BlockedFactorMatchesColumnOrderBitForBit) {
  std::mt19937_64 g(7);
  std::normal_distribution<double> d;
  // Orders around and across the eight-column blocks; a leading dimension
  // larger than n; a matrix that fails at a column inside a block.
  struct Case { f_int n, lda, fail_at; };
  for (Case cs : {Case{1, 1, 0}, Case{7, 7, 0}, Case{8, 9, 0}, Case{9, 9, 0}, Case{23, 25, 0},
                  Case{64, 64, 0}, Case{131, 133, 0}, Case{40, 40, 13}}) {
    const f_int n = cs.n, lda = cs.lda;
    Mat b(static_cast<size_t>(n * n));
    for (double &v : b) v = d(g);
    Mat a(static_cast<size_t>(lda * n));
    for (double &v : a) v = d(g);  // the lower part and the padding must survive
    for (f_int j = 0; j < n; ++j)
      for (f_int i = 0; i <= j; ++i) {
        double s = 0;
        for (f_int k = 0; k < n; ++k) s += b[k + i * n] * b[k + j * n];
        a[i + j * lda] = s / n + (i == j ? (j + 1 == cs.fail_at ? -100.0 : 0.5) : 0.0);
      }
    Mat want = a;
    const f_int want_info = column_cholesky(want, lda, n);
    f_int info = -1;
    dpofa_(a.data(), const_cast<f_int *>(&lda), const_cast<f_int *>(&n), &info);
    EXPECT_EQ(info, want_info) << "n = " << n;
    EXPECT_EQ(info, cs.fail_at);
    EXPECT_EQ(0, std::memcmp(a.data(), want.data(), a.size() * sizeof(double))) << "n = " << n;
  }
}
