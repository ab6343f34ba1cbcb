// Gram-Schmidt column insertion icol_ and its controls block globl_.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gram_schmidt_tables.h"
#include "stats/linalg/gram_schmidt.h"

namespace {

using FMat = std::vector<float>;

// The controls the discriminant code sets before it factorises.
void set_controls() { globl_ = {0, 0.0f, 1.4f, 1.2e-7f}; }

// Largest |Qᵀ Q − I| over the first k columns of an m-row q.
double orth_error(const FMat &q, long m, long k) {
  double e = 0;
  for (long a = 0; a < k; ++a)
    for (long b = 0; b < k; ++b) {
      double s = 0;
      for (long i = 0; i < m; ++i) s += (double)q[i + a * m] * q[i + b * m];
      e = std::max(e, std::fabs(s - (a == b)));
    }
  return e;
}

}  // namespace

TEST(GramSchmidtInsert, InsertsInTheMiddleLikeAFreshFactorisation) {
  // Factor X[,1:3] by appending, then insert v as column 2: the result is the
  // factorisation of cbind(X[,1], v, X[,2], X[,3]) (NumPy QR, diag(R) >= 0).
  set_controls();
  f_int m = 6, ldr = 4;
  FMat q(6 * 4, 0.0f), r(4 * 4, 0.0f), col(6);
  for (f_int k = 1; k <= 3; ++k) {
    for (int i = 0; i < 6; ++i) col[i] = (float)gs_x[i + (k - 1) * 6];
    icol_(&m, &k, q.data(), r.data(), &k, col.data(), &ldr);
    ASSERT_EQ(globl_.ierr, 0);
  }
  for (int i = 0; i < 6; ++i) col[i] = (float)gs_v[i];
  f_int k = 4, j = 2;
  icol_(&m, &k, q.data(), r.data(), &j, col.data(), &ldr);
  EXPECT_EQ(globl_.ierr, 0);
  EXPECT_LT(orth_error(q, 6, 4), 1e-6);
  // The reflections may leave a negative diagonal; compare with the factors
  // scaled to a non-negative diagonal (column of Q and row of R together).
  for (int c = 0; c < 4; ++c)
    if (r[c + 4 * c] < 0) {
      for (int i = 0; i < 6; ++i) q[i + 6 * c] = -q[i + 6 * c];
      for (int b = 0; b < 4; ++b) r[c + 4 * b] = -r[c + 4 * b];
    }
  for (int i = 0; i < 24; ++i) EXPECT_NEAR(q[i], gs_ins_q[i], 2e-5) << i;
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 4; ++b) {
      if (a <= b) {
        EXPECT_NEAR(r[a + 4 * b], gs_ins_r[a + 4 * b], 2e-5 * 4) << a << "," << b;
      } else {
        EXPECT_EQ(std::fabs(r[a + 4 * b]), 0.0f);  // the reflections leave exact zeros below
      }
    }
}

TEST(GramSchmidtInsert, AppendingAndSpecialColumns) {
  set_controls();
  // Appending (J = K): R(1..K, K) is the coefficient vector with the
  // remainder's length last.  Q = e1, new column (3, 4, 0): s = 3, rho = 4.
  f_int m = 3, ldr = 3, k = 1;
  FMat q(9, 0.0f), r(9, 0.0f), v = {2, 0, 0};
  icol_(&m, &k, q.data(), r.data(), &k, v.data(), &ldr);
  EXPECT_EQ(r[0], 2.0f);
  EXPECT_EQ(q[0], 1.0f);
  v = {3, 4, 0};
  k = 2;
  icol_(&m, &k, q.data(), r.data(), &k, v.data(), &ldr);
  EXPECT_FLOAT_EQ(r[3], 3.0f);
  EXPECT_FLOAT_EQ(r[4], 4.0f);
  EXPECT_FLOAT_EQ(q[4], 1.0f);  // Q(:,2) = e2
  // A column orthogonal to Q is accepted after one pass with zero coefficients.
  v = {0, 0, -5};
  k = 3;
  icol_(&m, &k, q.data(), r.data(), &k, v.data(), &ldr);
  EXPECT_EQ(globl_.ierr, 0);
  EXPECT_EQ(r[6], 0.0f);
  EXPECT_EQ(r[7], 0.0f);
  EXPECT_FLOAT_EQ(r[8], 5.0f);
  EXPECT_FLOAT_EQ(q[8], -1.0f);
  // Q now square (M = K-1): a fourth column lies in its span, R(K,K) = 0.
  f_int ldr4 = 4, k4 = 4;
  FMat r4(16, 0.0f), q4(12, 0.0f);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 3; ++i) { r4[i + 4 * c] = r[i + 3 * c]; q4[i + 3 * c] = q[i + 3 * c]; }
  v = {1, 2, 3};
  icol_(&m, &k4, q4.data(), r4.data(), &k4, v.data(), &ldr4);
  EXPECT_FLOAT_EQ(r4[12], 1.0f);
  EXPECT_FLOAT_EQ(r4[13], 2.0f);
  EXPECT_FLOAT_EQ(r4[14], -3.0f);
  EXPECT_EQ(r4[15], 0.0f);
}

TEST(GramSchmidtInsert, UnsetControlsNeverAcceptARemainder) {
  // With sigma = theta = eps = 0 a non-zero remainder is never accepted: the
  // fifth pass sets the flag and the column is not inserted (R shifted only).
  globl_ = {0, 0.0f, 0.0f, 0.0f};
  f_int m = 2, ldr = 2, k = 1;
  FMat q(4, 0.0f), r(4, 0.0f), v = {1, 1};
  icol_(&m, &k, q.data(), r.data(), &k, v.data(), &ldr);
  EXPECT_EQ(globl_.ierr, 1);
  EXPECT_EQ(q, FMat(4, 0.0f));
  EXPECT_EQ(r, FMat(4, 0.0f));
  set_controls();
  icol_(&m, &k, q.data(), r.data(), &k, v.data(), &ldr);
  EXPECT_EQ(globl_.ierr, 0);  // cleared by the next orthogonalisation
  EXPECT_FLOAT_EQ(r[0], std::sqrt(2.0f));
}

TEST(GramSchmidtInsert, ZeroColumnGivesZeroDiagonalNotNaN) {
  set_controls();
  f_int m = 3, ldr = 1, k = 1;
  FMat q(3, 7.0f), r(1, 7.0f), v(3, 0.0f);
  icol_(&m, &k, q.data(), r.data(), &k, v.data(), &ldr);
  EXPECT_EQ(r[0], 0.0f);
  for (float x : q) EXPECT_EQ(x, 0.0f);
}
