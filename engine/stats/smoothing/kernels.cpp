/*
 * kernels.cpp — Nadaraya–Watson kernel regression and kernel density in
 * one dimension with the box, triangle, Parzen and normal kernels.  Every
 * kernel is scaled so that bandwidth h matches the box kernel of width h.
 * The constants are single-precision values widened to double, written
 * with the digits the double holds.
 */
#include <cmath>

#include "core/interface/arg_check.h"
#include "stats/smoothing/smoothing.h"

namespace {
/* The threshold below which the Parzen and normal kernels take their centre
 * value: the root of 1 over the largest single value the code allows. */
double tiny_t() { return std::sqrt(1.0 / (double)1e38f); }

double kernel(f_int code, double u, double h) {
  switch (code) {
    case 1: return ksbox8_(&u, &h);
    case 2: return kstriangle8_(&u, &h);
    case 3: return ksparzen8_(&u, &h);
    default: return ksnormal8_(&u, &h);
  }
}
}  // namespace

double ksbox8_(double *u, double *h) {
  const double t = std::fabs(*u / *h);
  return t <= 0.5 ? 1 / *h : 0;
}

/* Height 1/h at the centre, so the kernel integrates to c, not 1. */
double kstriangle8_(double *u, double *h) {
  const double c = 0.8535534143447876, t = std::fabs(*u / *h);
  return t <= c ? (c - t) / (c * *h) : 0;
}

double ksparzen8_(double *u, double *h) {
  const double t = std::fabs(*u / *h);
  if (t < tiny_t()) return 1.0585793256759644 / *h;
  if (t <= 0.35424837470054626) return (0.3764756917953491 - t * t) / (0.3556424081325531 * *h);
  if (t <= 1.0627450942993164)
    return (t * t / 0.7112848162651062 - 2.9882407188415527 * t + 1.5878690481185913) / *h;
  return 0;
}

double ksnormal8_(double *u, double *h) {
  const double t = std::fabs(*u / *h), scale = 0.9294977188110352;
  if (t < tiny_t()) return 1 / (scale * *h);
  const double e = t * t / 0.27500879764556885;
  if (e > 87.49822998046875) return 0;
  return std::exp(-e) / (scale * *h);
}

void ksmoreg8_(double *x, double *y, f_int *n, double *xp, double *yp, f_int *m, f_int *kernel_,
               double *h) {
  {
    const s_arg_check check("ksmoreg8");
    const double nn = check.size(n, "n"), mm = check.size(m, "m");
    check(x, nn, "x");
    check(y, nn, "y");
    check(xp, mm, "x.points");
    check(yp, mm, "yp");
    check(kernel_, 1, "kernel");
    check(h, 1, "bandwidth");
  }
  for (f_int i = 0; i < *m; ++i) {
    const f_int code = *kernel_;  // read afresh for every point
    double s0 = 0, s1 = 0;
    for (f_int j = 0; j < *n; ++j) {
      const double k = kernel(code, xp[i] - x[j], *h);
      s0 += k;
      s1 += k * y[j];
    }
    if (*n < 1 || s0 == 0) vsmooth::set_na(&yp[i]);
    else yp[i] = s1 / s0;
  }
}

void ksmoden8_(double *x, f_int *n, double *xp, double *dens, f_int *m, f_int *kernel_, double *h) {
  {
    const s_arg_check check("ksmoden8");
    const double nn = check.size(n, "n"), mm = check.size(m, "m");
    check(x, nn, "x");
    check(xp, mm, "x.points");
    check(dens, mm, "y");
    check(kernel_, 1, "kernel");
    check(h, 1, "bandwidth");
  }
  for (f_int i = 0; i < *m; ++i) {
    double s = 0;
    for (f_int j = 0; j < *n; ++j) s += kernel(*kernel_, xp[i] - x[j], *h);
    dens[i] = s / (double)*n;
  }
}
