// QR with limited pivoting and least squares: dqrdca_, dqrsl1_, dqrls_,
// dqrls2_ and the complex twins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/evaluator/errors.h"
#include "linpack_numpy_tables.h"
#include "linpack_test_util.h"
#include "stats/linalg/dqrls.h"
#include "stats/linalg/linpack_qr.h"

using namespace lt;

namespace {

struct Qr {
  Mat x, qraux, work;
  std::vector<f_int> pivot;
  f_int rank = -1;
};

Qr decompose(const Mat &x, f_int n, f_int p, double tol) {
  Qr q{x, Mat(p, -7.0), Mat(2 * p), {}, -1};
  q.pivot.resize(p);
  for (f_int j = 0; j < p; ++j) q.pivot[j] = j + 1;
  dqrdca_(q.x.data(), &n, &n, &p, q.qraux.data(), q.pivot.data(), q.work.data(), &q.rank, &tol);
  return q;
}

std::string last_message() {
  char *m = get_last_message(nullptr);
  std::string s(m);
  std::free(m);
  return s;
}

}  // namespace

TEST(Dqrls, RankDeficientModelAgreesWithNumpy) {
  // cbind(1, 1:5, 2 * (1:5)): the third column is twice the second.
  f_int xd[2] = {5, 3}, yd[2] = {5, 1}, rank = -1;
  Mat x = {1, 1, 1, 1, 1, 1, 2, 3, 4, 5, 2, 4, 6, 8, 10};
  Mat y(rd_y, rd_y + 5), qraux(3), b(3, 0.0), rsd(5), qty(5), work(6);
  std::vector<f_int> piv = {1, 2, 3};
  double tol = 1e-7;
  dqrls_(x.data(), xd, piv.data(), qraux.data(), y.data(), yd, b.data(), rsd.data(), qty.data(),
         &tol, work.data(), &rank);
  EXPECT_EQ(rank, 2);
  EXPECT_EQ(piv, (std::vector<f_int>{1, 2, 3}));
  EXPECT_EQ(qraux[2], 0.0);
  EXPECT_LT(reldiff(Mat(b.begin(), b.begin() + 2), Mat(rd_coef, rd_coef + 2)), 1e-12);
  EXPECT_EQ(b[2], 0.0);  // row 3 not written
  EXPECT_LT(reldiff(rsd, Mat(rd_resid, rd_resid + 5)), 1e-12);
  EXPECT_LT(reldiff(qty, Mat(rd_effects, rd_effects + 5)), 1e-12);
}

TEST(Dqrls, FullRankTwoResponsesAgreeWithNumpy) {
  f_int xd[2] = {7, 4}, yd[2] = {7, 2}, rank = -1;
  Mat x = from(qr_x, 28), y = from(ls_y, 14), qraux(4), b(8), rsd(14), qty(14), work(8);
  std::vector<f_int> piv = {1, 2, 3, 4};
  double tol = 1e-7;
  dqrls_(x.data(), xd, piv.data(), qraux.data(), y.data(), yd, b.data(), rsd.data(), qty.data(),
         &tol, work.data(), &rank);
  EXPECT_EQ(rank, 4);
  EXPECT_LT(reldiff(b, from(ls_coef, 8)), 1e-12);
  EXPECT_LT(reldiff(rsd, from(ls_resid, 14)), 1e-12);
  EXPECT_LT(reldiff(qty, from(ls_effects, 14)), 1e-12);
  // Without exclusions the factor is LINPACK's unpivoted dqrdc_ factor.
  EXPECT_LT(reldiff(Mat{x[0], x[7], x[8], x[14], x[15], x[16]},
                    Mat{qr_r[0], qr_r[4], qr_r[5], qr_r[8], qr_r[9], qr_r[10]}),
            1e-12);
}

TEST(Dqrdca, ExclusionOrderAndEdgeCases) {
  // Zero matrix: rank 0, qraux 0, pivot reversed, x still zero.
  {
    Qr q = decompose(Mat(12, 0.0), 4, 3, 1e-7);
    EXPECT_EQ(q.rank, 0);
    EXPECT_EQ(q.qraux, Mat(3, 0.0));
    EXPECT_EQ(q.pivot, (std::vector<f_int>{3, 2, 1}));
    EXPECT_EQ(q.x, Mat(12, 0.0));
  }
  // Two identical columns: the second goes last.
  {
    Mat x = random_matrix(6, 3, 5);
    for (int i = 0; i < 6; ++i) x[i + 6] = x[i];
    Qr q = decompose(x, 6, 3, 1e-7);
    EXPECT_EQ(q.rank, 2);
    EXPECT_EQ(q.pivot, (std::vector<f_int>{1, 3, 2}));
  }
  // c2 then c3 excluded: order c1, c4, c3, c2.
  {
    Mat x = random_matrix(6, 4, 6);
    for (int i = 0; i < 6; ++i) {
      x[i + 6] = 2 * x[i];
      x[i + 12] = -3 * x[i];
    }
    Qr q = decompose(x, 6, 4, 1e-7);
    EXPECT_EQ(q.rank, 2);
    EXPECT_EQ(q.pivot, (std::vector<f_int>{1, 4, 3, 2}));
    EXPECT_EQ(q.qraux[2], 0.0);
    EXPECT_EQ(q.qraux[3], 0.0);
  }
  // n < p: rank n; columns beyond the last step keep their downdated norms.
  {
    Mat x = random_matrix(2, 4, 7);
    Qr q = decompose(x, 2, 4, 1e-7);
    EXPECT_EQ(q.rank, 2);
    EXPECT_EQ(q.qraux[1], 0.0);  // the step l = n does nothing
    EXPECT_GT(q.qraux[2], 0.0);
  }
  // n = 1: no transformation; all-zero row gives rank 0.
  {
    Qr q = decompose(Mat{0, 3, 4}, 1, 3, 1e-7);
    EXPECT_EQ(q.rank, 1);
    EXPECT_EQ(q.pivot, (std::vector<f_int>{2, 3, 1}));
    EXPECT_EQ(q.qraux[0], 0.0);
    EXPECT_EQ(decompose(Mat{0, 0}, 1, 2, 1e-7).rank, 0);
  }
  // tol = 0 keeps a column dependent up to rounding; tol > 1 drops all.
  {
    Mat x = random_matrix(5, 2, 8);
    for (int i = 0; i < 5; ++i) x[i + 5] = x[i] * (1.0 / 3.0) * 3.0 + 1e-14 * i;
    EXPECT_EQ(decompose(x, 5, 2, 0.0).rank, 2);
    EXPECT_EQ(decompose(x, 5, 2, 1.5).rank, 0);
  }
}

TEST(Dqrdca, FactorPropertyWithExclusions) {
  // X·P = Q·R over the retained columns for random and ill-conditioned inputs.
  for (unsigned seed : {31u, 32u, 33u}) {
    f_int n = 15, p = 6;
    Mat x0 = seed == 33 ? ill_conditioned(n, p, 12, seed) : random_matrix(n, p, seed);
    if (seed == 32)
      for (int i = 0; i < n; ++i) x0[i + 3 * n] = x0[i] - 2 * x0[i + n];  // c4 = c1 − 2 c2
    // The ill-conditioned case keeps its columns with a tolerance below 1e-12.
    Qr q = decompose(x0, n, p, seed == 33 ? 1e-15 : 1e-7);
    EXPECT_EQ(q.rank, seed == 32 ? 5 : 6);
    f_int k = q.rank;
    // Build X·P column by column through Q·(R column) using dqrsl1_ job 10000.
    Mat r(n * k, 0.0);
    for (f_int j = 1; j <= k; ++j)
      for (f_int i = 1; i <= j; ++i) r[(i - 1) + (j - 1) * n] = el(q.x, n, i, j);
    Mat out(n * k), dummy(1);
    f_int nn = n, job = 10000, info = 0;
    dqrsl1_(q.x.data(), &nn, q.qraux.data(), &k, r.data(), &k, out.data(), dummy.data(), &job, &info);
    Mat xp(n * k);
    for (f_int j = 0; j < k; ++j)
      for (f_int i = 0; i < n; ++i) xp[i + j * n] = x0[i + (q.pivot[j] - 1) * n];
    EXPECT_LT(reldiff(out, xp), 1e-13);
  }
}

TEST(Dqrsl1, JobTable) {
  f_int n = 7, p = 4;
  Qr q = decompose(from(qr_x, 28), n, p, 1e-7);
  Mat y = from(ls_y, 14), out1(14), out2(14, -1.0);
  f_int ny = 2, k = 3, job = 100, info = -5;
  dqrsl1_(q.x.data(), &n, q.qraux.data(), &k, y.data(), &ny, out1.data(), out2.data(), &job, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(out2[6], -1.0);  // only 2·k = 6 elements written
  // Column 2's coefficients at elements 4..6: compare with a one-column call.
  Mat y2(y.begin() + 7, y.end()), o1(7), o2(3);
  f_int one = 1;
  dqrsl1_(q.x.data(), &n, q.qraux.data(), &k, y2.data(), &one, o1.data(), o2.data(), &job, &info);
  EXPECT_EQ(Mat(out2.begin() + 3, out2.begin() + 6), o2);
  // 10 residuals, 1 fitted values: they add up to y.
  Mat res(14), fit(14);
  f_int j10 = 10, j1 = 1;
  dqrsl1_(q.x.data(), &n, q.qraux.data(), &p, y.data(), &ny, out1.data(), res.data(), &j10, &info);
  dqrsl1_(q.x.data(), &n, q.qraux.data(), &p, y.data(), &ny, out1.data(), fit.data(), &j1, &info);
  for (int i = 0; i < 14; ++i) EXPECT_NEAR(res[i] + fit[i], y[i], 1e-13);
  EXPECT_LT(reldiff(res, from(ls_resid, 14)), 1e-12);
  // 1000 then 10000 return to y; out1 may be y itself.
  Mat t = y;
  f_int j1000 = 1000, j10000 = 10000;
  dqrsl1_(q.x.data(), &n, q.qraux.data(), &p, t.data(), &ny, t.data(), nullptr, &j1000, &info);
  EXPECT_LT(reldiff(t, from(ls_effects, 14)), 1e-12);
  dqrsl1_(q.x.data(), &n, q.qraux.data(), &p, t.data(), &ny, t.data(), nullptr, &j10000, &info);
  EXPECT_LT(reldiff(t, y), 1e-13);
  // Any other job: info −1 and nothing touched.
  Mat before = out1;
  f_int bad = 110;
  dqrsl1_(q.x.data(), &n, q.qraux.data(), &p, y.data(), &ny, out1.data(), out2.data(), &bad, &info);
  EXPECT_EQ(info, -1);
  EXPECT_EQ(out1, before);
  // k outside 1..n is refused.
  f_int k0 = 0;
  EXPECT_THROW(dqrsl1_(q.x.data(), &n, q.qraux.data(), &k0, y.data(), &ny, out1.data(),
                       out2.data(), &j1000, &info),
               s_unwind);
}

TEST(Dqrls, RankZeroLeavesResultsAndSizesAreChecked) {
  f_int xd[2] = {3, 2}, yd[2] = {3, 1}, rank = -1;
  Mat x(6, 0.0), y = {1, 2, 3}, qraux(2), b = {9, 9}, rsd(3, 9.0), qty(3, 9.0), work(4);
  std::vector<f_int> piv = {1, 2};
  double tol = 1e-7;
  dqrls_(x.data(), xd, piv.data(), qraux.data(), y.data(), yd, b.data(), rsd.data(), qty.data(),
         &tol, work.data(), &rank);
  EXPECT_EQ(rank, 0);
  EXPECT_EQ(b, (Mat{9, 9}));
  EXPECT_EQ(rsd, Mat(3, 9.0));
  EXPECT_EQ(qty, Mat(3, 9.0));
  // y with another row count than x is refused.
  f_int ybad[2] = {4, 1};
  EXPECT_THROW(dqrls_(x.data(), xd, piv.data(), qraux.data(), y.data(), ybad, b.data(), rsd.data(),
                      qty.data(), &tol, work.data(), &rank),
               s_unwind);
  EXPECT_NE(last_message().find("rows"), std::string::npos);
  // dqrls2_ needs 1 <= p <= n.
  f_int wide[2] = {1, 2}, y1[2] = {1, 1};
  EXPECT_THROW(dqrls2_(x.data(), wide, piv.data(), qraux.data(), y.data(), y1, b.data(),
                       rsd.data(), qty.data(), work.data(), &tol),
               s_unwind);
}

TEST(Dqrls2, SolvesWithAllColumns) {
  // Full rank: same answer as dqrls_.
  f_int xd[2] = {7, 4}, yd[2] = {7, 2};
  Mat x = from(qr_x, 28), y = from(ls_y, 14), qraux(4), b(8), rsd(14), qty(14), work(8);
  std::vector<f_int> piv = {1, 2, 3, 4};
  double tol = 1e-7;
  dqrls2_(x.data(), xd, piv.data(), qraux.data(), y.data(), yd, b.data(), rsd.data(), qty.data(),
          work.data(), &tol);
  EXPECT_LT(reldiff(b, from(ls_coef, 8)), 1e-12);
  EXPECT_LT(reldiff(rsd, from(ls_resid, 14)), 1e-12);
}

TEST(Zqrdca, ComplexLeastSquaresAgreesWithNumpy) {
  f_int n = 6, p = 3, rank = -1, one = 1, info = -1;
  std::vector<zc> x = zfrom(zls_x, 18), y = zfrom(zls_y, 6), qraux(3), work(6), qty(6), b(3),
                  rsd(6);
  std::vector<f_int> piv = {1, 2, 3};
  double tol = 1e-7;
  auto F = [](std::vector<zc> &v) { return reinterpret_cast<f_dcomplex *>(v.data()); };
  zqrdca_(F(x), &n, &n, &p, F(qraux), piv.data(), F(work), &rank, &tol);
  EXPECT_EQ(rank, 3);
  f_int j100 = 100, j10 = 10;
  zqrsl1_(F(x), &n, F(qraux), &p, F(y), &one, F(qty), F(b), &j100, &info);
  EXPECT_EQ(info, 0);
  std::vector<zc> want = zfrom(zls_coef, 3), wr = zfrom(zls_resid, 6);
  for (int i = 0; i < 3; ++i) EXPECT_LT(std::abs(b[i] - want[i]), 1e-12 * std::abs(want[i]) + 1e-14);
  zqrsl1_(F(x), &n, F(qraux), &p, F(y), &one, F(qty), F(rsd), &j10, &info);
  for (int i = 0; i < 6; ++i) EXPECT_LT(std::abs(rsd[i] - wr[i]), 1e-12);
  // A duplicated column (times i) is excluded and goes last.
  std::vector<zc> x2 = zfrom(zls_x, 18);
  for (int i = 0; i < 6; ++i) x2[i + 6] = zc(0, 1) * x2[i];
  std::vector<f_int> piv2 = {1, 2, 3};
  zqr_(F(x2), std::vector<f_int>{6, 3}.data(), piv2.data(), F(qraux), &tol, F(work), &rank);
  EXPECT_EQ(rank, 2);
  EXPECT_EQ(piv2, (std::vector<f_int>{1, 3, 2}));
}

TEST(Dqrdca, NanColumnIsNeverExcluded) {
  Mat x = random_matrix(5, 2, 9);
  x[6] = std::nan("");
  Qr q = decompose(x, 5, 2, 1e-7);
  EXPECT_EQ(q.rank, 2);
  EXPECT_EQ(q.pivot, (std::vector<f_int>{1, 2}));
}

TEST(Zqrsl, OneRowAndZeroDiagonal) {
  f_int n = 1, k = 1, job = 11111, info = 0;
  std::vector<zc> x = {zc(0, 0)}, qraux = {zc(0, 0)}, y = {zc(2, 1)}, qy(1), qty(1), b = {zc(7, 7)},
                  rsd(1, zc(5, 5)), xb(1);
  auto F = [](std::vector<zc> &v) { return reinterpret_cast<f_dcomplex *>(v.data()); };
  zqrsl_(F(x), &n, &n, &k, F(qraux), F(y), F(qy), F(qty), F(b), F(rsd), F(xb), &job, &info);
  EXPECT_EQ(info, 1);
  EXPECT_EQ(qy[0], y[0]);
  EXPECT_EQ(qty[0], y[0]);
  EXPECT_EQ(xb[0], y[0]);
  EXPECT_EQ(b[0], zc(7, 7));
  EXPECT_EQ(rsd[0], zc(0, 0));
  x[0] = zc(0, 2);  // (2 + i) / 2i = 0.5 − i
  zqrsl_(F(x), &n, &n, &k, F(qraux), F(y), F(qy), F(qty), F(b), F(rsd), F(xb), &job, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(b[0], zc(0.5, -1.0));
}
