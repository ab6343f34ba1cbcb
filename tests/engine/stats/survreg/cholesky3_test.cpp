// The sparse-block Cholesky kit: the hand-worked 2 x 2 case, and on random
// matrices with a diagonal sparse block, solves checked by multiplying back
// and the dense block of the inverse checked against solves for unit vectors.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "stats/survival/survreg.h"

namespace {

// p dense rows of n values each, with their row pointers.
struct Rows {
  int n, p;
  std::vector<double> a;
  std::vector<double *> r;
  Rows(int n_, int p_) : n(n_), p(p_), a(static_cast<size_t>(n_) * p_), r(p_) {
    for (int i = 0; i < p; i++) r[i] = a.data() + static_cast<size_t>(i) * n;
  }
  double **m() { return r.data(); }
};

TEST(SurvregCholesky3, HandWorked) {
  Rows M(2, 1);
  M.r[0][0] = 1;  // cross term
  M.r[0][1] = 3;  // dense diagonal
  double diag[1] = {2};
  EXPECT_EQ(S_cholesky3(M.m(), 2, 1, diag, 1e-9), 2);
  EXPECT_DOUBLE_EQ(diag[0], 2);
  EXPECT_DOUBLE_EQ(M.r[0][1], 2.5);
  EXPECT_DOUBLE_EQ(M.r[0][0], 0.5);
  double y[2] = {1, 1};
  S_chsolve3(M.m(), 2, 1, diag, y);
  EXPECT_NEAR(y[0], 0.4, 1e-15);
  EXPECT_NEAR(y[1], 0.2, 1e-15);
}

TEST(SurvregCholesky3, NegativeDenseDiagonal) {
  Rows M(2, 2);
  M.r[0][0] = 1;
  M.r[1][1] = -1;
  M.r[1][0] = 0;
  double d[1];
  EXPECT_EQ(S_cholesky3(M.m(), 2, 0, d, 1e-9), -1);
}

TEST(SurvregCholesky3, OnlySparseTerms) {
  Rows M(3, 0);
  double diag[3] = {2, 0, 4};
  EXPECT_EQ(S_cholesky3(M.m(), 3, 3, diag, 1e-9), 3);  // eps is 0: a zero pivot counts
  double y[3] = {1, 5, 2};
  S_chsolve3(M.m(), 3, 3, diag, y);
  EXPECT_DOUBLE_EQ(y[0], 0.5);
  EXPECT_DOUBLE_EQ(y[1], 0);
  EXPECT_DOUBLE_EQ(y[2], 0.5);
}

TEST(SurvregCholesky3, SingularDensePivot) {
  // dense block [[1, 1], [1, 1]]: the second pivot is 0 after elimination
  Rows M(2, 2);
  M.r[0][0] = 1;
  M.r[1][0] = 1;
  M.r[1][1] = 1;
  double d[1];
  EXPECT_EQ(S_cholesky3(M.m(), 2, 0, d, 1e-9), 1);
  double y[2] = {2, 2};
  S_chsolve3(M.m(), 2, 0, d, y);
  EXPECT_DOUBLE_EQ(y[0], 2);
  EXPECT_DOUBLE_EQ(y[1], 0);
}

TEST(SurvregCholesky3, RandomAgainstMultiplyBack) {
  std::mt19937_64 gen(4711);
  std::uniform_real_distribution<double> U(-1, 1);
  for (int m : {0, 1, 5, 40}) {
    for (int p : {1, 2, 4}) {
      int n = m + p;
      // A = full symmetric with zero sparse off-diagonals, made diagonally dominant
      std::vector<double> A(static_cast<size_t>(n) * n, 0);
      auto at = [&](int i, int j) -> double & { return A[static_cast<size_t>(i) * n + j]; };
      for (int i = m; i < n; i++)
        for (int j = 0; j < i; j++) at(i, j) = at(j, i) = U(gen);
      for (int i = 0; i < n; i++) {
        double s = 0;
        for (int j = 0; j < n; j++) s += std::fabs(at(i, j));
        at(i, i) = s + 0.5 + std::fabs(U(gen));
      }
      Rows M(n, p);
      std::vector<double> diag(m);
      for (int k = 0; k < m; k++) diag[k] = at(k, k);
      for (int i = 0; i < p; i++)
        for (int j = 0; j < n; j++) M.r[i][j] = j <= m + i ? at(m + i, j) : 12345;  // upper junk
      ASSERT_EQ(S_cholesky3(M.m(), n, m, diag.data(), 1e-9), n);
      std::vector<double> y(n), x(n);
      for (int i = 0; i < n; i++) y[i] = x[i] = U(gen);
      S_chsolve3(M.m(), n, m, diag.data(), x.data());
      for (int i = 0; i < n; i++) {
        double s = 0;
        for (int j = 0; j < n; j++) s += at(i, j) * x[j];
        EXPECT_NEAR(s, y[i], 1e-12) << "m " << m << " p " << p;
      }
      // the dense block of the inverse, from solves for unit vectors
      std::vector<double> inv(static_cast<size_t>(p) * p);
      for (int j = 0; j < p; j++) {
        std::vector<double> e(n, 0);
        e[m + j] = 1;
        S_chsolve3(M.m(), n, m, diag.data(), e.data());
        for (int i = 0; i < p; i++) inv[static_cast<size_t>(i) * p + j] = e[m + i];
      }
      // sparse part of A^-1's diagonal inverse block: solve for e_k
      std::vector<double> sparse_inv(m);
      for (int k = 0; k < m; k++) {
        std::vector<double> e(n, 0);
        e[k] = 1;
        S_chsolve3(M.m(), n, m, diag.data(), e.data());
        sparse_inv[k] = e[k];
      }
      S_chinv3(M.m(), n, m, diag.data());
      // L^-T D^-1 L^-1 at (k, k) for sparse k: D^-1_k + sum over dense rows
      for (int k = 0; k < m; k++) {
        double s = diag[k];
        for (int i = 0; i < p; i++) s += M.r[i][k] * M.r[i][k] * M.r[i][m + i];
        EXPECT_NEAR(s, sparse_inv[k], 1e-12);
      }
      S_chprod3(M.m(), n, m);
      for (int i = 0; i < p; i++)
        for (int j = i; j < p; j++)
          EXPECT_NEAR(M.r[i][m + j], inv[static_cast<size_t>(i) * p + j], 1e-12)
              << "m " << m << " p " << p << " (" << i << "," << j << ")";
    }
  }
}

}  // namespace
