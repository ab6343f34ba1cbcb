// QR column updates (addall_, delcol_, nrmsub_) and Cholesky with column
// dropping (dpocp_, dpofa1_, sshift_).
#include <gtest/gtest.h>

#include <cmath>

#include "core/evaluator/errors.h"
#include "linpack_test_util.h"
#include "stats/linalg/chol_drop.h"
#include "stats/linalg/dqrls.h"
#include "stats/linalg/linpack_chol.h"
#include "stats/linalg/qr_update.h"

using namespace lt;

namespace {

// Residual sum of squares of y on the columns of x, by a full refit.
double refit_rss(Mat x, f_int n, f_int p, Mat y) {
  f_int xd[2] = {n, p}, yd[2] = {n, 1}, rank = 0;
  Mat qraux(p), b(p), rsd(n), qty(n), work(2 * p);
  std::vector<f_int> piv(p);
  for (f_int j = 0; j < p; ++j) piv[j] = j + 1;
  double tol = 1e-7;
  dqrls_(x.data(), xd, piv.data(), qraux.data(), y.data(), yd, b.data(), rsd.data(), qty.data(),
         &tol, work.data(), &rank);
  double s = 0;
  for (double r : rsd) s += r * r;
  return s;
}

}  // namespace

TEST(Addall, ScoresAgreeWithRefits) {
  const f_int n = 12, k = 3;
  Mat x0 = random_matrix(n, k, 50), y = random_matrix(n, 1, 51);
  // Current model.
  Mat qr = x0, qraux(k), work0(2 * k), qty(n), rsd(n), b(k);
  std::vector<f_int> piv0 = {1, 2, 3};
  f_int xd[2] = {n, k}, yd[2] = {n, 1}, rank = 0;
  double tol = 1e-7;
  dqrls_(qr.data(), xd, piv0.data(), qraux.data(), y.data(), yd, b.data(), rsd.data(), qty.data(),
         &tol, work0.data(), &rank);
  // Candidates: term 1 = model column 2; term 2 = two copies of one new
  // column; term 3 = two new columns.
  Mat c = random_matrix(n, 3, 52);
  const f_int m = 5, nterms = 3;
  Mat x(n * m);
  for (f_int i = 0; i < n; ++i) {
    x[i] = x0[i + n];
    x[i + n] = x[i + 2 * n] = c[i];
    x[i + 3 * n] = c[i + n];
    x[i + 4 * n] = c[i + 2 * n];
  }
  Mat xorig = x;
  std::vector<f_int> start = {1, 2, 4}, tsize = {1, 2, 2}, pivot(m), trank(nterms, -1);
  Mat tqty(n * nterms), rss(nterms), work(3 * m + std::max<f_int>(n, 4));
  f_int nn = n, mm = m, nt = nterms, kk = k;
  addall_(x.data(), &nn, &mm, start.data(), tsize.data(), &nt, qty.data(), tqty.data(),
          pivot.data(), trank.data(), rss.data(), nullptr, qr.data(), qraux.data(), nullptr, &kk,
          work.data(), &tol);
  EXPECT_EQ(trank, (std::vector<f_int>{0, 1, 2}));
  EXPECT_EQ(pivot, (std::vector<f_int>{1, 2, 3, 4, 5}));
  double rss0 = 0;
  for (double r : rsd) rss0 += r * r;
  EXPECT_NEAR(rss[0], rss0, 1e-12 * rss0);
  for (int t = 1; t < 3; ++t) {
    Mat xa(n * (k + tsize[t]));
    std::copy(x0.begin(), x0.end(), xa.begin());
    std::copy(xorig.begin() + (start[t] - 1) * n, xorig.begin() + (start[t] - 1 + tsize[t]) * n,
              xa.begin() + k * n);
    double want = refit_rss(xa, n, k + tsize[t], y);
    EXPECT_NEAR(rss[t], want, 1e-12 * rss0) << t;
  }
  // k = n: empty residual ranges.
  Mat full = random_matrix(4, 4, 53), fq(4), fw(8), fy = random_matrix(4, 1, 54), fb(4), fr(4),
      fqty(4);
  f_int fd[2] = {4, 4}, fyd[2] = {4, 1};
  std::vector<f_int> fp = {1, 2, 3, 4};
  dqrls_(full.data(), fd, fp.data(), fq.data(), fy.data(), fyd, fb.data(), fr.data(), fqty.data(),
         &tol, fw.data(), &rank);
  Mat cand = random_matrix(4, 2, 55), tq(8), rs(2, -1.0), w(6 + 4);
  std::vector<f_int> st = {1, 2}, ts = {1, 1}, pv(2), tr(2, -1);
  f_int four = 4, two = 2;
  addall_(cand.data(), &four, &two, st.data(), ts.data(), &two, fqty.data(), tq.data(), pv.data(),
          tr.data(), rs.data(), nullptr, full.data(), fq.data(), nullptr, &four, w.data(), &tol);
  EXPECT_EQ(rs, (Mat{0, 0}));
  EXPECT_EQ(tr, (std::vector<f_int>{0, 0}));
  // A term outside the candidate columns is refused.
  std::vector<f_int> badstart = {2, 2};
  EXPECT_THROW(addall_(cand.data(), &four, &two, badstart.data(), std::vector<f_int>{2, 1}.data(),
                       &two, fqty.data(), tq.data(), pv.data(), tr.data(), rs.data(), nullptr,
                       full.data(), fq.data(), nullptr, &four, w.data(), &tol),
               s_unwind);
}

TEST(Delcol, DroppingAColumnKeepsTheFactorAndMovesTheEffect) {
  const f_int n = 10, p = 4, kdrop = 2;
  Mat x = random_matrix(n, p, 60), y = random_matrix(n, 1, 61);
  Mat f = x, qraux(p), b(p), rsd(n), qty(n), work(2 * p);
  std::vector<f_int> piv = {1, 2, 3, 4};
  f_int xd[2] = {n, p}, yd[2] = {n, 1}, rank = 0;
  double tol = 1e-7;
  dqrls_(f.data(), xd, piv.data(), qraux.data(), y.data(), yd, b.data(), rsd.data(), qty.data(),
         &tol, work.data(), &rank);
  Mat r(p * p, 0.0);
  for (f_int j = 1; j <= p; ++j)
    for (f_int i = 1; i <= j; ++i) el(r, p, i, j) = el(f, n, i, j);
  f_int pp = p, kk = kdrop, nn = n, nz = 1;
  delcol_(r.data(), &pp, &kk, qty.data(), &nn, &nz);
  // Columns k+1..p, read as the factor without column k: upper triangular,
  // row p zero, and R'ᵀ·R' = X'ᵀ·X'.
  Mat rr((p - 1) * (p - 1)), xr(n * (p - 1));
  for (f_int j = 1, jj = 1; j <= p; ++j) {
    if (j == kdrop) continue;
    for (f_int i = 0; i < n; ++i) xr[i + (jj - 1) * n] = x[i + (j - 1) * n];
    if (j > kdrop) {
      EXPECT_NEAR(el(r, p, p, j), 0.0, 1e-14);
    }
    for (f_int i = 1; i <= p - 1; ++i)
      el(rr, p - 1, i, jj) = j < kdrop ? (i <= j ? el(r, p, i, j) : 0.0) : el(r, p, i, j);
    ++jj;
  }
  for (f_int j = 1; j <= p - 1; ++j)
    for (f_int i = j + 1; i <= p - 1; ++i) EXPECT_NEAR(el(rr, p - 1, i, j), 0.0, 1e-14);
  EXPECT_LT(reldiff(mul(rr, rr, p - 1, p - 1, p - 1, true), mul(xr, xr, p - 1, n, p - 1, true)),
            1e-13);
  // z(p) is the effect that passes into the residual space.
  double rss = 0;
  for (double v : rsd) rss += v * v;
  EXPECT_NEAR(rss + qty[p - 1] * qty[p - 1], refit_rss(xr, n, p - 1, y), 1e-12);
  // k = p does nothing; a zero b skips its step.
  Mat r2 = {1, 0, 2, 3}, r2c = r2, z2 = {1, 2};
  f_int two = 2, one = 1;
  delcol_(r2.data(), &two, &two, z2.data(), &two, &one);
  EXPECT_EQ(r2, r2c);
  Mat r3 = {1, 0, 2, 0}, r3c = r3, z3 = {1, 2}, z3c = z3;
  delcol_(r3.data(), &two, &one, z3.data(), &two, &one);
  EXPECT_EQ(r3, r3c);
  EXPECT_EQ(z3, z3c);
  // p = 2, k = 1: one rotation zeroing r(2,2).
  delcol_(r2.data(), &two, &one, z2.data(), &two, &one);
  EXPECT_NEAR(std::fabs(r2[2]), std::sqrt(13.0), 1e-15);
  EXPECT_EQ(r2[3], 0.0);
  EXPECT_NEAR(z2[0] * z2[0] + z2[1] * z2[1], 5.0, 1e-14);
  // nrmsub_.
  double res = 0;
  f_int n2 = 2;
  Mat v = {3, 4};
  nrmsub_(&n2, v.data(), &res);
  EXPECT_EQ(res, 5.0);
}

TEST(Dpocp, DropsDependentColumns) {
  // Third column the sum of the first two (cross-product matrix).
  Mat xc = {1, 2, 0, 1, 1, -1, 3, 1, 2, 1, 3, 2};  // 4x3: columns a, b, a+b
  Mat a = mul(xc, xc, 3, 4, 3, true);
  Mat z(3), tolv(3);
  std::vector<f_int> piv(3);
  f_int lda = 3, n = 3, info = -1;
  float tol = 1e-4f;
  double rcond = -1;
  dpocp_(a.data(), &lda, &n, &rcond, z.data(), tolv.data(), &tol, &info, piv.data());
  EXPECT_EQ(n, 2);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(piv, (std::vector<f_int>{1, 2, 3}));
  Mat full = mul(xc, xc, 3, 4, 3, true);
  for (int j = 0; j < 3; ++j)
    for (int i = j + 1; i < 3; ++i) EXPECT_EQ(a[i + 3 * j], 0.0);
  // rcond: dpoco_'s estimate of the leading 2x2, rescaled to the 3x3 norm.
  Mat lead = {full[0], full[1], full[3], full[4]}, z2(2);
  f_int two = 2;
  double rc2 = 0;
  dpoco_(lead.data(), &two, &two, &rc2, z2.data(), &info);
  double norm2 = std::max(std::fabs(full[0]) + std::fabs(full[3]), std::fabs(full[3]) + std::fabs(full[4]));
  double norm3 = 0;
  for (int j = 0; j < 3; ++j)
    norm3 = std::max(norm3, std::fabs(full[3 * j]) + std::fabs(full[1 + 3 * j]) + std::fabs(full[2 + 3 * j]));
  EXPECT_NEAR(rcond, rc2 * norm2 / norm3, 1e-14);
  EXPECT_NEAR(a[0], lead[0], 0);
  // Second column duplicates the first: pivot 1, 3, ..., n, 2; RᵀR is the
  // retained part of the matrix.
  Mat xd = random_matrix(8, 5, 70);
  for (int i = 0; i < 8; ++i) xd[i + 8] = xd[i];
  Mat g = mul(xd, xd, 5, 8, 5, true), g0 = g, z5(5), t5(5);
  std::vector<f_int> p5(5);
  f_int n5 = 5, l5 = 5;
  dpocp_(g.data(), &l5, &n5, &rcond, z5.data(), t5.data(), &tol, &info, p5.data());
  EXPECT_EQ(n5, 4);
  EXPECT_EQ(p5, (std::vector<f_int>{1, 3, 4, 5, 2}));
  Mat r4(16);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) r4[i + 4 * j] = i <= j ? g[i + 5 * j] : 0;
  Mat rtr = mul(r4, r4, 4, 4, 4, true), want(16);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) want[i + 4 * j] = g0[(p5[i] - 1) + 5 * (p5[j] - 1)];
  EXPECT_LT(reldiff(rtr, want), 1e-13);
  EXPECT_GT(rcond, 0.0);
  // A dependent last column is not moved; tol 0 keeps a column whose pivot
  // is positive at rounding level.
  Mat xl = random_matrix(6, 3, 71);
  for (int i = 0; i < 6; ++i) xl[i + 12] = xl[i] - xl[i + 6];
  Mat gl = mul(xl, xl, 3, 6, 3, true), zl(3), tl(3);
  std::vector<f_int> pl(3);
  f_int n3 = 3, l3 = 3;
  dpocp_(gl.data(), &l3, &n3, &rcond, zl.data(), tl.data(), &tol, &info, pl.data());
  EXPECT_EQ(n3, 2);
  EXPECT_EQ(pl, (std::vector<f_int>{1, 2, 3}));
  // Zero matrix: everything dropped, rcond 0.
  Mat zero(9, 0.0);
  f_int nz = 3;
  dpocp_(zero.data(), &l3, &nz, &rcond, zl.data(), tl.data(), &tol, &info, pl.data());
  EXPECT_EQ(nz, 0);
  EXPECT_EQ(rcond, 0.0);
  // tol >= 1 drops every column of a non-zero matrix: rcond 0, not +Inf.
  Mat id = identity(3);
  f_int ni = 3;
  float big = 1.0f;
  dpocp_(id.data(), &l3, &ni, &rcond, zl.data(), tl.data(), &big, &info, pl.data());
  EXPECT_EQ(ni, 0);
  EXPECT_EQ(rcond, 0.0);
  EXPECT_EQ(pl, (std::vector<f_int>{3, 2, 1}));
  // An order beyond the leading dimension is refused.
  f_int toolarge = 4;
  EXPECT_THROW(dpocp_(id.data(), &l3, &toolarge, &rcond, zl.data(), tl.data(), &tol, &info,
                      pl.data()),
               s_unwind);
}
