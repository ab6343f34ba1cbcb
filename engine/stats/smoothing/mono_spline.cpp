/*
 * mono_spline.cpp — monotone piecewise cubic Hermite interpolation.  The
 * slope at an interior knot is the weighted harmonic mean of the secant
 * slopes on its two sides (zero where they differ in sign or one is flat);
 * an end slope is a factor times the end secant, the factor checked against
 * the region in which the Hermite cubic stays monotone.  Beyond the ends
 * the curve continues along its end tangents.
 */
#include <cmath>

#include "core/interface/arg_check.h"
#include "core/memory/alloc.h"
#include "core/memory/object.h"
#include "stats/smoothing/smoothing.h"

using vsmooth::fail;

namespace {
double phi(double s) { return s * s * (3 - 2 * s); }
double psi(double s) { return s * s * (s - 1); }

/* End slope from the end secant delta and the neighbouring knot slope. */
double end_slope(double delta, double dnext, double *boundary, const char *side) {
  if (delta == 0) return 0;
  const double r = dnext / delta;
  if (*boundary < 0) {
    *boundary = (3 - r) / 2;
  } else {
    const double limit = (6 - r + std::sqrt(3 * r * (4 - r))) / 2;
    if (*boundary > limit) fail("Stopped: %s 'boundary' must be no more than %g.", side, limit);
  }
  return *boundary * delta;
}
}  // namespace

void S_mono_cubic_spline(s_int *n_, double *x, double *y, double *boundary, s_int *nout_,
                         double *xout, double *out) {
  {
    const s_arg_check check("S_mono_cubic_spline");
    const double n = check.size(n_, "n"), m = check.size(nout_, "nout");
    check(x, n, "x");
    check(y, n, "y");
    check(boundary, 2, "boundary");
    check(xout, m, "xout");
    check(out, m, "out");
  }
  const s_int n = *n_, nout = *nout_;
  if (n <= 1) fail("Length of x is %ld, must be at least 2", n);
  if (n == 2) {
    const double slope = (y[1] - y[0]) / (x[1] - x[0]);
    for (s_int j = 0; j < nout; ++j) out[j] = y[0] + (xout[j] - x[0]) * slope;
    return;
  }
  s_evaluator *ev = S_evaluator;
  double *h = (double *)S_alloc(n - 1, sizeof(double), ev);
  double *del = (double *)S_alloc(n - 1, sizeof(double), ev);
  double *d = (double *)S_alloc(n, sizeof(double), ev);
  double prev = 0;
  for (s_int i = 0; i <= n - 2; ++i) {
    h[i] = x[i + 1] - x[i];
    if (h[i] <= 0)
      fail("x values not increasing. x[%ld]=%g, x[%ld]=%g", i + 1, x[i], i + 2, x[i + 1]);
    const double delta = y[i + 1] - y[i];
    if (delta * prev < 0)
      fail("y is not monotone, values %ld through %ld are %g, %g, %g", i, i + 2, y[i - 1], y[i],
           y[i + 1]);
    prev = delta;
    del[i] = delta / h[i];
  }
  for (s_int j = 1; j <= n - 2; ++j) {
    if (del[j - 1] * del[j] == 0) {
      d[j] = 0;
    } else {
      const double f = (1 + h[j] / (h[j - 1] + h[j])) / 3;
      d[j] = del[j - 1] * del[j] / (f * del[j] + (1 - f) * del[j - 1]);
    }
  }
  d[0] = end_slope(del[0], d[1], &boundary[0], "left");
  d[n - 1] = end_slope(del[n - 2], d[n - 2], &boundary[1], "right");
  s_int lo = 0;
  for (s_int j = 0; j < nout; ++j) {
    const double t = xout[j];
    if (t <= x[0]) {
      out[j] = y[0] + (t - x[0]) * d[0];
    } else if (t >= x[n - 1]) {
      out[j] = y[n - 1] + (t - x[n - 1]) * d[n - 1];
    } else {
      s_int hi = n - 1;
      if (x[lo] > t) lo = 0;  // the search keeps its lower end; restart if behind
      while (hi - lo > 1) {
        const s_int mid = (lo + hi) / 2;
        if (x[mid] > t) hi = mid;
        else lo = mid;
      }
      const double H = h[lo], a = (x[hi] - t) / H, b = (t - x[lo]) / H;
      const double v = phi(a) * y[lo] + phi(b) * y[hi] - H * psi(a) * d[lo] + H * psi(b) * d[hi];
      // The cubic lies between its end values; rounding can carry the sum
      // an ulp past them (a flat stretch would wobble about its level), so
      // the value is held to the segment's range and the curve stays monotone.
      const double ylo = std::fmin(y[lo], y[hi]), yhi = std::fmax(y[lo], y[hi]);
      out[j] = v < ylo ? ylo : v > yhi ? yhi : v;
    }
  }
}
