// Weighted least squares: the residuals may share the weights' array.
#include <gtest/gtest.h>

#include <vector>

#include "core/s_types.h"

S_EXPORT void wls_(f_int *n, f_int *p, float *x, float *y, f_int *wflag, float *w, double *xx,
                   f_int *ipvt, double *cnorm, double *rdiag, double *yy, f_int *ierr,
                   float *coef, float *resid);

TEST(Wls, ResidualsMayOverwriteTheWeights) {
  // y = 1 + 2t exactly except the last row, which has weight 0.
  f_int n = 5, p = 2, wflag = 1, ierr = -9;
  std::vector<float> x = {1, 1, 1, 1, 1, 0, 1, 2, 3, 4}, y = {1, 3, 5, 7, 100};
  std::vector<float> w = {1, 2, 1, 3, 0}, coef(2);
  std::vector<double> xx(10), cn(2), rd(2), yy(5);
  std::vector<f_int> ip(2);
  wls_(&n, &p, x.data(), y.data(), &wflag, w.data(), xx.data(), ip.data(), cn.data(), rd.data(),
       yy.data(), &ierr, coef.data(), w.data());
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(coef[0], 1, 1e-5);
  EXPECT_NEAR(coef[1], 2, 1e-5);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(w[i], 0, 1e-5) << i;
  EXPECT_NEAR(w[4], 100 - 9, 1e-4);  // the zero-weight row keeps its residual
}
