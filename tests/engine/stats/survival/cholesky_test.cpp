// The survival matrix kit: row views, LDL' decomposition, inverse and solve.
// Expected values are checked by multiplying back (A x = y, A A^-1 = I,
// L D L' = A) and by hand-worked diagonal cases.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "stats/survival/survival.h"

namespace {

// An n x n matrix with its own row pointers (the tests need no storage frame).
struct Mat {
  int n;
  std::vector<double> a;
  std::vector<double *> rows;
  Mat(int n_, std::vector<double> v) : n(n_), a(std::move(v)), rows(n_) {
    for (int i = 0; i < n; i++) rows[i] = a.data() + i * n;
  }
  double **m() { return rows.data(); }
  double &operator()(int i, int j) { return rows[i][j]; }
};

const std::vector<double> kSpd = {4, 2, 2, 2, 5, 3, 2, 3, 6};

TEST(SurvivalCholesky, EmptyMatrix) {
  EXPECT_EQ(S_cholesky2(nullptr, 0, 1e-9), 0);
  S_chinv2(nullptr, 0);
  S_chsolve2(nullptr, 0, nullptr);
}

TEST(SurvivalCholesky, DiagonalWithSingularPivot) {
  Mat d(3, {4, 0, 0, 0, 1e-12, 0, 0, 0, 9});
  EXPECT_EQ(S_cholesky2(d.m(), 3, 1e-9), 2);
  EXPECT_EQ(d(1, 1), 0);
  double y[] = {8, 5, 18};
  S_chsolve2(d.m(), 3, y);
  EXPECT_DOUBLE_EQ(y[0], 2);
  EXPECT_EQ(y[1], 0);
  EXPECT_DOUBLE_EQ(y[2], 2);
  S_chinv2(d.m(), 3);
  EXPECT_DOUBLE_EQ(d(0, 0), 0.25);
  EXPECT_EQ(d(1, 1), 0);
  EXPECT_DOUBLE_EQ(d(2, 2), 1.0 / 9);
  EXPECT_EQ(d(0, 1), 0);
  EXPECT_EQ(d(1, 2), 0);
}

TEST(SurvivalCholesky, RankAndSignOfPivots) {
  struct Case {
    std::vector<double> diag;
    int rank;
  };
  // eps = toler x largest positive diagonal; a pivot equal to eps is kept,
  // one below -8 eps negates the rank, and with no positive diagonal eps is
  // 0 so a zero pivot counts.
  const Case cases[] = {
      {{1, 1e-9}, 2},   {{1, 0.5e-9}, 1}, {{1, -1}, -1},
      {{1, -5e-9}, 1},  {{0}, 1},         {{-1}, 0},
      {{-1, 2, 3}, -2}, {{2, 3, 1}, 3},
  };
  for (const auto &c : cases) {
    int n = static_cast<int>(c.diag.size());
    std::vector<double> v(n * n, 0.0);
    for (int i = 0; i < n; i++) v[i * n + i] = c.diag[i];
    Mat a(n, v);
    EXPECT_EQ(S_cholesky2(a.m(), n, 1e-9), c.rank) << "first diagonal " << c.diag[0];
  }
}

TEST(SurvivalCholesky, FactorsReproduceTheMatrix) {
  Mat a(3, kSpd);
  EXPECT_EQ(S_cholesky2(a.m(), 3, 1e-9), 3);
  // L D L' from the stored factors equals the input.
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      double s = 0;
      for (int k = 0; k <= std::min(i, j); k++) {
        double lik = i == k ? 1 : a(i, k), ljk = j == k ? 1 : a(j, k);
        s += lik * a(k, k) * ljk;
      }
      EXPECT_NEAR(s, kSpd[i * 3 + j], 1e-12);
    }
  // Hand-worked pivots: 4, 5 - 2^2/4 = 4, 6 - 2^2/4 - (3 - 1)^2/4 = 4.
  EXPECT_DOUBLE_EQ(a(0, 0), 4);
  EXPECT_DOUBLE_EQ(a(1, 1), 4);
  EXPECT_DOUBLE_EQ(a(2, 2), 4);
  // The strict upper part is left as it was.
  EXPECT_EQ(a(0, 1), 2);
  EXPECT_EQ(a(1, 2), 3);
}

TEST(SurvivalCholesky, OnlyTheUpperPartIsRead) {
  std::vector<double> junk = kSpd;
  junk[3] = 99;  // [1][0]
  junk[6] = -7;  // [2][0]
  junk[7] = 1e30;  // [2][1]
  Mat a(3, kSpd), b(3, junk);
  EXPECT_EQ(S_cholesky2(a.m(), 3, 1e-9), S_cholesky2(b.m(), 3, 1e-9));
  for (int i = 0; i < 9; i++) EXPECT_EQ(a.a[i], b.a[i]);
}

TEST(SurvivalCholesky, SolveAndInverse) {
  Mat a(3, kSpd);
  S_cholesky2(a.m(), 3, 1e-9);
  double y[] = {1, -2, 3};
  S_chsolve2(a.m(), 3, y);
  const double rhs[] = {1, -2, 3};
  for (int i = 0; i < 3; i++) {
    double s = 0;
    for (int j = 0; j < 3; j++) s += kSpd[i * 3 + j] * y[j];
    EXPECT_NEAR(s, rhs[i], 1e-12);
  }
  // Keep the unit lower factor to check the lower part after inversion.
  double l10 = a(1, 0), l20 = a(2, 0), l21 = a(2, 1);
  S_chinv2(a.m(), 3);
  // Upper part: the inverse.  Complete it symmetrically and multiply back.
  double inv[3][3];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) inv[i][j] = j >= i ? a(i, j) : a(j, i);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      double s = 0;
      for (int k = 0; k < 3; k++) s += kSpd[i * 3 + k] * inv[k][j];
      EXPECT_NEAR(s, i == j ? 1 : 0, 1e-12);
    }
  // Strict lower part: the inverse of L, so L times it is the identity.
  double li10 = a(1, 0), li20 = a(2, 0), li21 = a(2, 1);
  EXPECT_NEAR(l10 + li10, 0, 1e-15);
  EXPECT_NEAR(l21 + li21, 0, 1e-15);
  EXPECT_NEAR(l20 + l21 * li10 + li20, 0, 1e-15);
}

TEST(SurvivalCholesky, SingularMatrixHoldsAliasedCoefficientAtZero) {
  // X'X for columns c1, c2 and c1 + c2: rank 2.
  const double c1[] = {1, 2, 0, 1}, c2[] = {0, 1, 3, 1};
  double x[3][4];
  for (int r = 0; r < 4; r++) x[0][r] = c1[r], x[1][r] = c2[r], x[2][r] = c1[r] + c2[r];
  std::vector<double> v(9);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      double s = 0;
      for (int r = 0; r < 4; r++) s += x[i][r] * x[j][r];
      v[i * 3 + j] = s;
    }
  Mat a(3, v);
  EXPECT_EQ(S_cholesky2(a.m(), 3, 1e-9), 2);
  EXPECT_EQ(a(2, 2), 0);
  // y = A (1, 2, 0) lies in the range; the solve returns (1, 2, 0).
  double y[3];
  for (int i = 0; i < 3; i++) y[i] = v[i * 3] + 2 * v[i * 3 + 1];
  S_chsolve2(a.m(), 3, y);
  EXPECT_NEAR(y[0], 1, 1e-12);
  EXPECT_NEAR(y[1], 2, 1e-12);
  EXPECT_EQ(y[2], 0);
  S_chinv2(a.m(), 3);
  // The leading 2 x 2 block inverts the leading block of A; row and column 3 are 0.
  double b00 = a(0, 0), b01 = a(0, 1), b11 = a(1, 1);
  EXPECT_NEAR(v[0] * b00 + v[1] * b01, 1, 1e-12);
  EXPECT_NEAR(v[0] * b01 + v[1] * b11, 0, 1e-12);
  EXPECT_NEAR(v[3] * b01 + v[4] * b11, 1, 1e-12);
  EXPECT_EQ(a(0, 2), 0);
  EXPECT_EQ(a(1, 2), 0);
  EXPECT_EQ(a(2, 2), 0);
}

TEST(SurvivalCholesky, RowViewAliasesAColumnStoredMatrix) {
  S_init(0, nullptr);
  // A 2 x 3 S matrix stored by column: 3 pointers with stride 2 see it as
  // view[column][row].
  double s[] = {11, 21, 12, 22, 13, 23};
  double **view = S_dmatrix(s, 2, 3);
  ASSERT_NE(view, nullptr);
  for (int col = 0; col < 3; col++)
    for (int row = 0; row < 2; row++) EXPECT_EQ(view[col][row], 10 * (row + 1) + col + 1);
  view[2][1] = -1;
  EXPECT_EQ(s[5], -1);
}

}  // namespace
