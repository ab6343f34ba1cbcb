/*
 * wls.cpp — linear least squares, optionally weighted, on single-precision
 * data: the rows are scaled by the square roots of the weights, decomposed
 * in double precision with the pivoted Householder QR of householder.cpp,
 * and the residuals are formed from the unweighted data.
 */
#include <cmath>

#include "core/interface/arg_check.h"
#include "core/interface/fortran_util.h"
#include "stats/robustts/robustts.h"

// Coefficients and unweighted residuals of the (weighted) fit of y on x.
void wls_(f_int *n, f_int *p, float *x, float *y, f_int *wflag, float *w, double *xx, f_int *ipvt, double *cnorm,
          double *rdiag, double *yy, f_int *ierr, float *coef, float *resid) {
  {
    const s_arg_check check("wls");
    const double nd = check.size(n, "n"), pd = check.size(p, "p");
    check(x, nd * pd, "x");
    check(y, nd, "y");
    check(wflag, 1, "wflag");
    if (*wflag != 0) check(w, nd, "w");
    check(xx, nd * pd, "xx");
    check(ipvt, pd, "ipvt");
    check(cnorm, pd, "cnorm");
    check(rdiag, pd, "rdiag");
    check(yy, nd, "yy");
    check(ierr, 1, "ierr");
    check(coef, pd, "coef");
    check(resid, nd, "resid");
  }
  *ierr = -1;
  const f_int N = *n, P = *p;
  if (P < 1 || P > N) return;
  if (*wflag == 0) {
    rltodb_(x, n, p, xx);
    f_int one = 1;
    rltodb_(y, n, &one, yy);
  } else {
    for (f_int i = 0; i < N; i++) {
      const float h = w[i] > 0 ? std::sqrt(w[i]) : 0.0f;  // every weight read before resid is written
      yy[i] = (double)y[i] * h;
      for (f_int j = 0; j < P; j++) xx[i + j * N] = (double)x[i + j * N] * h;
    }
  }
  dhouse_(n, p, xx, ipvt, cnorm, rdiag, ierr);
  if (*ierr > 0) return;
  bhouse_(n, p, xx, ipvt, rdiag, yy, coef);
  static const float zero = 0;
  static const f_int one = 1;
  for (f_int i = 0; i < N; i++) resid[i] = y[i] - dot_(&zero, x + i, n, p, coef, &one);
}
