// Covariance of the parametric fit: the Gauss-Jordan inverse with complete
// pivoting, the Jacobi eigenvalues, and the status codes of varcov_.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stats/lifedata/lifedata.h"

// Tests the linear algebra under the covariance first, then the status that varcov_ reports.
// dinsss_ inverts in place and counts its pivots, and deign_ leaves the eigenvalues on the
// diagonal of its input. The last test gives varcov_ a design with two equal columns, then the
// same data with all parameters fixed. Matrices are stored by column with an explicit leading
// dimension.
S_EXPORT void dinsss_(double *H, f_int *n, double *tol, f_int *npiv, f_int *perm1, f_int *perm2,
                      f_int *ld);
S_EXPORT void deign_(double *A, double *Vec, f_int *n, double *tol, f_int *ld);
S_EXPORT void varcov_(double *xnew, float *y, float *codes, float *weights, f_int *nty, float *ty,
                      float *tcodes, f_int *nrow, f_int *nter, f_int *ny, f_int *kdist,
                      double *gam, double *score, f_int *lfix, f_int *nparm, double *cq,
                      double *V, double *dwork, f_int *iwork, f_int *iervcv, f_int *kprint);

TEST(LifeVarcov, GaussJordanInverse) {
  // A non-symmetric matrix whose pivots need row and column interchanges.
  const double A[9] = {1, 4, 2, 0.5, 3, 9, 7, 1, 0.25};  // by column
  // The leading dimension is one more than n, and H has n + 1 columns, so element (i, j) sits at i
  // + j * 4 and not at i + j * 3 as in A.
  f_int n = 3, ld = 4, npiv = 0;
  std::vector<double> H(ld * (n + 1), 0.0);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) H[i + j * ld] = A[i + j * 3];
  f_int p1[4], p2[4];
  double tol = 1e-12;
  dinsss_(H.data(), &n, &tol, &npiv, p1, p2, &ld);
  // npiv counts the pivots used; 3 means full rank.
  EXPECT_EQ(npiv, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // H now holds the inverse, so the product with the untouched A must be the identity.
      double s = 0;
      for (int k = 0; k < 3; ++k) s += A[i + k * 3] * H[k + j * ld];
      EXPECT_NEAR(s, i == j ? 1 : 0, 1e-13) << i << j;
    }
  // a singular matrix stops one pivot early
  double S[12] = {1, 2, 0, 0, 2, 4, 0, 0, 0, 0, 0, 0};
  // The 2 by 2 matrix has rows (1, 2) and (2, 4). Complete pivoting takes the 4 first, which
  // leaves 1 - 2·2/4 = 0, so only one pivot is found.
  n = 2, ld = 4;
  std::vector<double> Hs(S, S + 12);
  dinsss_(Hs.data(), &n, &tol, &npiv, p1, p2, &ld);
  EXPECT_EQ(npiv, 1);
}

TEST(LifeVarcov, JacobiEigenvaluesInDecreasingOrder) {
  // The block with 2 on its diagonal and 1 beside it has eigenvalues 3 and 1, and the 5 stands
  // alone. The 5 comes last in the input but must come first in the output.
  double A[9] = {2, 1, 0, 1, 2, 0, 0, 0, 5}, V[9];
  f_int n = 3, ld = 3;
  double tol = 1e-12;
  deign_(A, V, &n, &tol, &ld);
  EXPECT_NEAR(A[0], 5, 1e-12);
  EXPECT_NEAR(A[4], 3, 1e-12);
  EXPECT_NEAR(A[8], 1, 1e-12);
}

TEST(LifeVarcov, StatusCodes) {
  const f_int N = 6;
  float y[N] = {1.1f, 2.3f, 0.7f, 1.9f, 3.0f, 2.2f}, codes[N] = {1, 1, 1, 2, 1, 1};
  float w[N] = {1, 1, 1, 1, 1, 1}, ty = 0, tc = 0;
  std::vector<double> x(N * 3);
  for (int i = 0; i < N; ++i) x[i] = 1, x[N + i] = x[2 * N + i] = 0.1 * i;  // columns 2 and 3 equal
  // nparm is 4: three coefficients and the scale. gam follows that order, with 0.8 last.
  f_int nrow = N, nter = 3, ny = 1, kdist = 3, nparm = 4, nty = 0, kprint = 0, iervcv = -1;
  double gam[4] = {1, 0.3, 0.3, 0.8}, score[4], V[16], cq = 0;
  std::vector<double> dw(200);
  // A nonzero entry in lfix holds a parameter fixed; here all four are free, so the equal columns
  // make the information matrix singular.
  f_int iw[10], lfix[4] = {0, 0, 0, 0};
  lstd_ = 0;
  varcov_(x.data(), y, codes, w, &nty, &ty, &tc, &nrow, &nter, &ny, &kdist, gam, score, lfix,
          &nparm, &cq, V, dw.data(), iw, &iervcv, &kprint);
  // Only these two bits are required, other bits may be set; the call with all parameters fixed
  // must return exactly 6.
  EXPECT_EQ(iervcv & 6, 6);  // inversion stopped early, and ill-conditioned
  f_int all[4] = {1, 1, 1, 1};
  varcov_(x.data(), y, codes, w, &nty, &ty, &tc, &nrow, &nter, &ny, &kdist, gam, score, all,
          &nparm, &cq, V, dw.data(), iw, &iervcv, &kprint);
  EXPECT_EQ(iervcv, 6);  // no free parameter
  lstd_ = 1;
}
