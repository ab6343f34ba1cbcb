/*
 * biweight.cpp — a straight line resistant to outliers, by iteratively
 * reweighted least squares with Tukey's biweight; the scale of each round
 * is CT times the median absolute residual.  Also returns a biweight
 * estimate of the residual scale.
 */
#include <cmath>

#include "core/interface/arg_check.h"
#include "core/interface/fortran_util.h"
#include "stats/classic/classic.h"
#include "stats/classic/classic2.h"

/* Fits y = a + b x.  With MAXIT below 1 no round is made, so no scale d
   exists: SCALE is then 0, as when the last d is not positive. */
void rbiwt_(float *x, float *y, f_int *np, float *a, float *b, float *scale, float *w, float *a0,
            float *b0, float *ct, f_int *maxit, float *tol) {
  {
    const s_arg_check check("rbiwt");
    const double n = check.size(np, "n");
    check(x, n, "x");
    check(y, n, "y");
    check(a, 1, "a");
    check(b, 1, "b");
    check(scale, 1, "scale");
    check(w, n, "w");
    check(a0, 1, "a0");
    check(b0, 1, "b0");
    check(ct, 1, "ct");
    check(maxit, 1, "maxit");
    check(tol, 1, "tol");
  }
  const f_int n = *np;
  if (n <= 1) vclassic::fail("Error: rbiwt: Too few points to fit line");
  if (*a0 == 0 && *b0 == 0) {  // least-squares start
    const double sx = sum_(x, np), sy = sum_(y, np), sxx = sumxy_(x, x, np),
                 sxy = sumxy_(x, y, np);
    const double nn = (double)n, d = nn * sxx - sx * sx;
    // all x equal (or not finite): no line through them, and the NaN start
    // would reach the median of the residuals
    if (!(d > 0)) vclassic::fail("Error: assertion failed: d>0");
    *a = (float)((sxx * sy - sxy * sx) / d);
    *b = (float)((nn * sxy - sy * sx) / d);
  } else {
    *a = *a0;
    *b = *b0;
  }
  float d = 0;
  for (f_int it = 1; it <= *maxit; it++) {
    const float aold = *a, bold = *b;
    for (f_int i = 0; i < n; i++) w[i] = std::fabs(y[i] - *b * x[i] - *a);
    d = *ct * xmedu_(w, np);
    for (f_int i = 0; i < n; i++) {
      const float r = y[i] - *a - *b * x[i];
      if (d > 0) {
        const float u = r / d;
        w[i] = std::fabs(u) <= 1 ? (1 - u * u) * (1 - u * u) : 0.0f;
      } else w[i] = r == 0 ? 1.0f : 0.0f;
    }
    double s0 = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (f_int i = 0; i < n; i++) {
      s0 += w[i];
      sx += (double)w[i] * x[i];
      sy += (double)w[i] * y[i];
      sxx += (double)w[i] * x[i] * x[i];
      sxy += (double)w[i] * x[i] * y[i];
    }
    const double dd = s0 * sxx - sx * sx;
    if (!(dd > 0)) vclassic::fail("Error: assertion failed: d>0");
    *a = (float)((sxx * sy - sx * sxy) / dd);
    *b = (float)((s0 * sxy - sx * sy) / dd);
    if (std::fabs(*a * *tol) > std::fabs(aold - *a) && std::fabs(*b * *tol) > std::fabs(bold - *b))
      break;
  }
  if (d > 0) {
    float num = 0, den = 0;
    for (f_int i = 0; i < n; i++) {
      const float u = (y[i] - *b * x[i] - *a) / d, u2 = u * u;
      if (u2 > 1) continue;
      const float c = 1 - u2;
      num += u2 * c * c * c * c;
      den += c * (1 - 5 * u2);
    }
    *scale = std::sqrt((float)n * num) / std::fabs(den) * d;
  } else *scale = 0;
}
