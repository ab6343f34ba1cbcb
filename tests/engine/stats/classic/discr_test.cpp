// Canonical discrimination against SciPy's generalised eigh (directions up
// to sign and scale, eigenvalues through l = s²/(1 - s²)), the scaling of
// the scores, and the column insertion's failure and zero-column cases.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stats/classic/classic.h"
#include "stats/linalg/gram_schmidt.h"
#include "stats/linalg/single_qr.h"
#include "classic_tables.h"

namespace {

TEST(Discr, DirectionsMatchGeneralisedEigh) {
  f_int n = 21, p = 3, g = 3;
  std::vector<f_int> gsize = {7, 6, 8};
  std::vector<float> x(DS_X, DS_X + 63), v(9), coef(9), sv(3);
  discr_(x.data(), &n, &p, gsize.data(), &g, v.data(), coef.data(), sv.data());
  for (int k = 0; k < 2; ++k) {
    const double s2 = (double)sv[k] * sv[k];
    EXPECT_NEAR(s2 / (1 - s2), DS_EIGVAL[k], 2e-4 * (1 + DS_EIGVAL[k])) << k;
    double dot = 0, na = 0, nb = 0;
    for (int i = 0; i < 3; ++i) {
      dot += coef[i + 3 * k] * DS_EIGVEC[i + 3 * k];
      na += coef[i + 3 * k] * coef[i + 3 * k];
      nb += DS_EIGVEC[i + 3 * k] * DS_EIGVEC[i + 3 * k];
    }
    EXPECT_NEAR(std::fabs(dot) / std::sqrt(na * nb), 1.0, 1e-5) << k;
  }
  EXPECT_NEAR(sv[2], 0, 1e-5);  // three groups: at most two directions
  // pooled within-group variance (divisor n - 1) of every direction's scores is 1
  for (int k = 0; k < 3; ++k) {
    double ss = 0;
    int start = 0;
    for (f_int nk : gsize) {
      double mean = 0;
      std::vector<double> s(nk);
      for (int i = 0; i < nk; ++i) {
        for (int j = 0; j < 3; ++j) s[i] += (double)DS_X[start + i + 21 * j] * coef[j + 3 * k];
        mean += s[i] / nk;
      }
      for (double si : s) ss += (si - mean) * (si - mean);
      start += nk;
    }
    EXPECT_NEAR(ss / 20, 1.0, 1e-4) << k;
  }
}

TEST(Discr, RowOrderWithinGroupsDoesNotMatter) {
  f_int n = 21, p = 3, g = 3;
  std::vector<f_int> gsize = {7, 6, 8};
  std::vector<float> x(DS_X, DS_X + 63), y = x, v(9), c1(9), c2(9), s1(3), s2(3);
  for (int j = 0; j < 3; ++j) std::swap(y[0 + 21 * j], y[6 + 21 * j]);  // within group 1
  discr_(x.data(), &n, &p, gsize.data(), &g, v.data(), c1.data(), s1.data());
  discr_(y.data(), &n, &p, gsize.data(), &g, v.data(), c2.data(), s2.data());
  for (int k = 0; k < 2; ++k) EXPECT_NEAR(s1[k], s2[k], 1e-5);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(std::fabs(c1[i]), std::fabs(c2[i]), 1e-3 * (1 + std::fabs(c1[i])));
}

TEST(ColumnInsertion, FactorsAndStopsAtAFailure) {
  f_int n = 6, p = 3;
  std::vector<float> a = {1, 2, 0, 1, 3, 1, 0, 1, 1, 2, 0, 1, 2, 0, 1, 1, 1, 3};
  std::vector<float> q(18), r(9);
  globl_ = gs_controls{0, 0.0f, 1.4f, 1.2e-7f};
  std::vector<float> z = a;
  qrfact_(&n, &p, z.data(), q.data(), r.data());
  EXPECT_EQ(globl_.ierr, 0);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k <= j; ++k) s += q[i + 6 * k] * r[k + 3 * j];
      EXPECT_NEAR(s, a[i + 6 * j], 1e-5);
    }
  for (int j = 0; j < 3; ++j)
    for (int l = 0; l < 3; ++l) {
      double s = 0;
      for (int i = 0; i < 6; ++i) s += q[i + 6 * j] * q[i + 6 * l];
      EXPECT_NEAR(s, j == l ? 1 : 0, 1e-6);
    }
  // tolerances never set: nothing is accepted, the first column fails and the flag stays set
  globl_ = gs_controls{0, 0.0f, 0.0f, 0.0f};
  std::vector<float> q2(18, -9), r2(9, -9);
  z = a;
  qrfact_(&n, &p, z.data(), q2.data(), r2.data());
  EXPECT_EQ(globl_.ierr, 1);
  EXPECT_EQ(q2[6], -9);  // the second column was never inserted
  // a zero new column: remainder and its length stay 0, nothing divides by 0
  globl_ = gs_controls{0, 0.0f, 1.4f, 1.2e-7f};
  std::vector<float> zero(6, 0.0f);
  f_int k = 3, j = 3, ldr = 3;
  std::vector<float> q3 = q, r3 = r;
  icol_(&n, &k, q3.data(), r3.data(), &j, zero.data(), &ldr);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(q3[i + 12], 0.0f);
  EXPECT_EQ(r3[8], 0.0f);
  EXPECT_EQ(globl_.ierr, 0);
}

}  // namespace
