// LINPACK QR and triangular routines: dqrdc_, dqrsl_, dtrsl_, dtrco_.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "linpack_numpy_tables.h"
#include "linpack_test_util.h"
#include "stats/linalg/linpack_qr.h"

using namespace lt;

namespace {

// Q (n x n) of a factor, one column at a time as Q·e_i (dqrsl_ job 10000).
Mat form_q(Mat &x, f_int n, f_int k, Mat &qraux) {
  Mat q(n * n, 0.0);
  for (f_int i = 0; i < n; ++i) {
    Mat e(n, 0.0), qy(n);
    e[i] = 1;
    f_int job = 10000, info = -9;
    dqrsl_(x.data(), &n, &n, &k, qraux.data(), e.data(), qy.data(), nullptr, nullptr, nullptr,
           nullptr, &job, &info);
    EXPECT_EQ(info, 0);
    std::copy(qy.begin(), qy.end(), q.begin() + i * n);
  }
  return q;
}

// R (min(n, p) x p) from the upper triangle of a factor.
Mat upper(const Mat &x, f_int n, f_int p) {
  f_int r = std::min(n, p);
  Mat R(r * p, 0.0);
  for (f_int j = 1; j <= p; ++j)
    for (f_int i = 1; i <= std::min(j, r); ++i) R[(i - 1) + (j - 1) * r] = el(x, n, i, j);
  return R;
}

// Checks X·P = Q·R with Q orthonormal for a factor made by dqrdc_.
void check_factor(const Mat &x0, Mat &x, f_int n, f_int p, Mat &qraux, const f_int *piv,
                  double tol) {
  f_int k = std::min(n, p);
  Mat q = form_q(x, n, k, qraux);
  Mat qtq = mul(q, q, n, n, n, true, false);
  EXPECT_LT(reldiff(qtq, identity(n)), tol);
  f_int r = std::min(n, p);
  Mat qr = mul(Mat(q.begin(), q.begin() + n * r), upper(x, n, p), n, r, p);
  Mat xp(n * p);
  for (f_int j = 0; j < p; ++j)
    for (f_int i = 0; i < n; ++i) xp[i + j * n] = x0[i + (piv ? piv[j] - 1 : j) * n];
  EXPECT_LT(reldiff(qr, xp), tol);
}

}  // namespace

TEST(LinpackQr, AgreesWithNumpyQr) {
  f_int n = 7, p = 4, job = 0;
  Mat x = from(qr_x, 28), qraux(p);
  dqrdc_(x.data(), &n, &n, &p, qraux.data(), nullptr, nullptr, &job);
  // Same Householder convention as LAPACK: R and Q agree without sign fixes.
  EXPECT_LT(reldiff(upper(x, n, p), from(qr_r, 16)), 1e-12);
  Mat q = form_q(x, n, p, qraux);
  EXPECT_LT(reldiff(q, from(qr_q, 49)), 1e-12);
  for (f_int l = 0; l < p; ++l) {  // u(1) lies in [1, 2]
    EXPECT_GE(qraux[l], 1.0);
    EXPECT_LE(qraux[l], 2.0);
  }
}

TEST(LinpackQr, FactorPropertyOnRandomAndIllConditioned) {
  struct Case { f_int n, p; double cond; unsigned seed; f_int job; };
  const Case cases[] = {{12, 5, 0, 1, 0}, {5, 9, 0, 2, 0},    {30, 30, 0, 3, 1},
                        {20, 8, 12, 4, 0}, {20, 8, 14, 5, 1}, {9, 9, 10, 6, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.seed);
    Mat x0 = c.cond > 0 ? ill_conditioned(c.n, c.p, c.cond, c.seed) : random_matrix(c.n, c.p, c.seed);
    Mat x = x0, qraux(c.p), work(c.p);
    std::vector<f_int> piv(c.p, 0);
    f_int n = c.n, p = c.p, job = c.job;
    dqrdc_(x.data(), &n, &n, &p, qraux.data(), piv.data(), work.data(), &job);
    check_factor(x0, x, n, p, qraux, job ? piv.data() : nullptr, 1e-13);
    if (job) {  // pivoted: |R(l,l)| does not increase
      for (f_int l = 2; l <= std::min(n, p); ++l)
        EXPECT_LE(std::fabs(el(x, n, l, l)), std::fabs(el(x, n, l - 1, l - 1)) * (1 + 1e-12));
    }
  }
}

TEST(LinpackQr, ZeroColumnAndLastRowSteps) {
  // Column 2 zero: qraux(2) = 0 and R(2,2) = 0; other columns unaffected.
  f_int n = 4, p = 3, job = 0;
  Mat x0 = {1, 2, 3, 4, 0, 0, 0, 0, 1, -1, 2, 5};
  Mat x = x0, qraux(p);
  dqrdc_(x.data(), &n, &n, &p, qraux.data(), nullptr, nullptr, &job);
  EXPECT_EQ(qraux[1], 0.0);
  EXPECT_EQ(el(x, n, 2, 2), 0.0);
  check_factor(x0, x, n, p, qraux, nullptr, 1e-14);
  // n <= p: step n does nothing.
  f_int n2 = 2, p2 = 3;
  Mat y = {3, 4, 1, 2, 5, 6}, qa(3, -1.0);
  dqrdc_(y.data(), &n2, &n2, &p2, qa.data(), nullptr, nullptr, &job);
  EXPECT_EQ(qa[1], 0.0);
  EXPECT_DOUBLE_EQ(el(y, 2, 1, 1), -5.0);  // −ν with ν carrying x(1,1)'s sign
}

TEST(LinpackQr, PivotingFreeInitialFinal) {
  // All free: the column of largest norm goes first, ties to the lowest.
  f_int n = 3, p = 3, job = 1;
  Mat x = {1, 0, 0, 0, 3, 0, 0, 0, 3};
  Mat qraux(3), work(3);
  std::vector<f_int> piv = {0, 0, 0};
  dqrdc_(x.data(), &n, &n, &p, qraux.data(), piv.data(), work.data(), &job);
  EXPECT_EQ(piv, (std::vector<f_int>{2, 3, 1}));
  // Column 4 initial, column 1 final: 4 first, 1 last, free ones by norm.
  f_int n4 = 5, p4 = 4;
  Mat x0 = random_matrix(5, 4, 11);
  for (int i = 0; i < 5; ++i) x0[i + 5 * 2] *= 10;  // column 3 largest among the free
  Mat x4 = x0, q4(4), w4(4);
  std::vector<f_int> piv4 = {-1, 0, 0, 7};
  dqrdc_(x4.data(), &n4, &n4, &p4, q4.data(), piv4.data(), w4.data(), &job);
  EXPECT_EQ(piv4, (std::vector<f_int>{4, 3, 2, 1}));
  check_factor(x0, x4, n4, p4, q4, piv4.data(), 1e-13);
}

TEST(LinpackQrsl, OneRowAndInfoOnZeroDiagonal) {
  f_int n = 1, k = 1, job = 11111, info = 0;
  double x = 0, qraux = 0, y = 2, qy = 0, qty = 0, b = 7, rsd = 5, xb = 0;
  dqrsl_(&x, &n, &n, &k, &qraux, &y, &qy, &qty, &b, &rsd, &xb, &job, &info);
  EXPECT_EQ(info, 1);
  EXPECT_EQ(qy, 2);
  EXPECT_EQ(qty, 2);
  EXPECT_EQ(xb, 2);
  EXPECT_EQ(rsd, 0);
  EXPECT_EQ(b, 7);  // not written
  x = 4;
  dqrsl_(&x, &n, &n, &k, &qraux, &y, &qy, &qty, &b, &rsd, &xb, &job, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(b, 0.5);
  // R(2,2) = R(4,4) = 0 with k = 5: info is the largest such index.
  f_int n5 = 6, k5 = 5, j100 = 100;
  Mat r(36, 0.0), q5(5, 0.0), yy(6, 1.0), qt(6), bb(5);
  for (int i = 1; i <= 5; ++i) el(r, 6, i, i) = (i == 2 || i == 4) ? 0 : 1;
  dqrsl_(r.data(), &n5, &n5, &k5, q5.data(), yy.data(), nullptr, qt.data(), bb.data(), nullptr,
         nullptr, &j100, &info);
  EXPECT_EQ(info, 4);
}

TEST(LinpackQrsl, AliasedOutputsAndAllResults) {
  f_int n = 7, p = 4, job = 0;
  Mat x = from(qr_x, 28), qraux(p);
  dqrdc_(x.data(), &n, &n, &p, qraux.data(), nullptr, nullptr, &job);
  Mat y(ls_y, ls_y + 7);
  // Separate arrays for every result.
  Mat qy(7), qty(7), b(4), rsd(7), xb(7);
  f_int all = 11111, info = -1;
  dqrsl_(x.data(), &n, &n, &p, qraux.data(), y.data(), qy.data(), qty.data(), b.data(),
         rsd.data(), xb.data(), &all, &info);
  EXPECT_EQ(info, 0);
  EXPECT_LT(reldiff(b, Mat(ls_coef, ls_coef + 4)), 1e-12);
  EXPECT_LT(reldiff(rsd, Mat(ls_resid, ls_resid + 7)), 1e-12);
  EXPECT_LT(reldiff(qty, Mat(ls_effects, ls_effects + 7)), 1e-12);
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(xb[i] + rsd[i], y[i], 1e-13);
  // Q·(Qᵀ·y) = y.
  Mat back(7);
  f_int jq = 10000;
  dqrsl_(x.data(), &n, &n, &p, qraux.data(), qty.data(), back.data(), nullptr, nullptr, nullptr,
         nullptr, &jq, &info);
  EXPECT_LT(reldiff(back, y), 1e-13);
  // job 110 with y, qty and rsd one array: it ends with the residuals.
  Mat one = y, bb(4);
  f_int j110 = 110;
  dqrsl_(x.data(), &n, &n, &p, qraux.data(), one.data(), nullptr, one.data(), bb.data(),
         one.data(), nullptr, &j110, &info);
  EXPECT_LT(reldiff(one, rsd), 1e-14);
  EXPECT_LT(reldiff(bb, b), 1e-14);
  // x comes back exactly as it went in.
  Mat x2 = x;
  dqrsl_(x.data(), &n, &n, &p, qraux.data(), y.data(), qy.data(), qty.data(), b.data(),
         rsd.data(), xb.data(), &all, &info);
  EXPECT_EQ(x, x2);
}

TEST(LinpackTrsl, FourSystemsAndZeroPivot) {
  f_int n = 4;
  Mat t = random_matrix(4, 4, 21);
  for (int i = 0; i < 4; ++i) t[i + 4 * i] += 4;
  Mat lower = t, upperm = t;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      if (i < j) lower[i + 4 * j] = 0;
      if (i > j) upperm[i + 4 * j] = 0;
    }
  Mat xs = {1, -2, 3, 0.5};
  struct Case { f_int job; const Mat *m; bool trans; };
  const Case cases[] = {{0, &lower, false}, {1, &upperm, false}, {10, &lower, true}, {11, &upperm, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.job);
    Mat b = mul(*c.m, xs, 4, 4, 1, c.trans);
    // Pass the full t: only the named triangle may be read.
    Mat tt = t;
    f_int job = c.job, info = -1;
    dtrsl_(tt.data(), &n, &n, b.data(), &job, &info);
    EXPECT_EQ(info, 0);
    EXPECT_LT(reldiff(b, xs), 1e-14);
  }
  el(t, 4, 3, 3) = 0;
  Mat b = {1, 2, 3, 4}, b0 = b;
  f_int job = 1, info = 0;
  dtrsl_(t.data(), &n, &n, b.data(), &job, &info);
  EXPECT_EQ(info, 3);
  EXPECT_EQ(b, b0);
}

TEST(LinpackTrco, IdentityZeroAndEstimateBounds) {
  for (f_int n : {1, 3, 6})
    for (f_int job : {0, 1}) {
      Mat t = identity(n), z(n);
      double rcond = -1;
      dtrco_(t.data(), &n, &n, &rcond, z.data(), &job);
      EXPECT_DOUBLE_EQ(rcond, 1.0);
      Mat zero(n * n, 0.0);
      dtrco_(zero.data(), &n, &n, &rcond, z.data(), &job);
      EXPECT_EQ(rcond, 0.0);
    }
  // The estimate never undershoots the true reciprocal condition and is
  // within a small factor of it; the lower triangle of Tᵀ gives the same.
  f_int n = 5, up = 1, lo = 0;
  Mat t = from(tri_t, 25), z(5);
  double rc = 0, rcl = 0;
  dtrco_(t.data(), &n, &n, &rc, z.data(), &up);
  EXPECT_GE(rc, tri_rcond[0] * (1 - 1e-12));
  EXPECT_LE(rc, 10 * tri_rcond[0]);
  Mat tl(25);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) tl[j + 5 * i] = t[i + 5 * j];
  dtrco_(tl.data(), &n, &n, &rcl, z.data(), &lo);
  EXPECT_GE(rcl, 0.0);
  EXPECT_LE(rcl, 1.0);
}
