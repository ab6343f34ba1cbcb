/*
 * spline.cpp — the interpolating cubic spline (spline_): second derivatives
 * at the knots from the tridiagonal (or, for periodic data, cyclic
 * tridiagonal) system of the continuity conditions, then values at about
 * nper evenly spread points over [xmin, xmax], written from the right end
 * leftwards.
 *
 * With h(i) = x(i) - x(i-1) and slopes s(i) = (y(i) - y(i-1))/h(i), the
 * equations are h(i)M(i-1) + 2(h(i) + h(i+1))M(i) + h(i+1)M(i+1) =
 * 6(s(i+1) - s(i)).  A non-periodic spline closes the system with
 * M(0) = end*M(1) and M(n-1) = end*M(n-2) (end 0: the natural spline).  A
 * periodic spline identifies knot n-1 with knot 0; the elimination then
 * carries the entries of the last column (the corner term) and the
 * corrections they make to the last equation.  Abscissae that are not
 * strictly increasing give no output.
 */
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/interface/arg_check.h"
#include "stats/classic/classic.h"

namespace {

/* 6(s(i+1) - s(i)) in double; at i = n-1 the next interval is the first. */
float rhs_term(int i, int n, const float *x, const float *y) {
  const double si = ((double)y[i] - y[i - 1]) / ((double)x[i] - x[i - 1]);
  const double sn = i == n - 1 ? ((double)y[1] - y[0]) / ((double)x[1] - x[0])
                               : ((double)y[i + 1] - y[i]) / ((double)x[i + 1] - x[i]);
  return (float)(6.0 * (sn - si));
}

void r_spline(const float *x, const float *y, int n, float *diag, float *rhs, int periodic,
              double end_, double xmin_, double xmax_, int nper, float *xout, float *yout,
              f_int *nout) {
  const int32_t capacity = (int32_t)(uint32_t)(uint64_t)*nout;
  *nout = 0;
  if (n <= 2) return;
  const float end = periodic ? 0.0f : (float)end_, xmin = (float)xmin_, xmax = (float)xmax_;
  const int last = periodic ? n - 1 : n - 2;
  diag[0] = 1.0f;
  rhs[0] = 0.0f;
  float c = periodic ? -1.0f : 0.0f, G = 0.0f, H = 0.0f;
  for (int i = 1; i <= last; ++i) {
    const float t = x[i] - x[i - 1];
    const float w = i == n - 1 ? x[1] - x[0] : x[i + 1] - x[i];
    if (w * t <= 0.0f) return;  // abscissae not strictly increasing
    if (periodic && i > 1) {
      G -= c * c / diag[i - 1];
      H -= c * rhs[i - 1] / diag[i - 1];
    }
    rhs[i] = rhs_term(i, n, x, y) - t * rhs[i - 1] / diag[i - 1];
    c = -t * c / diag[i - 1];
    float D = 2.0f * (t + w);
    if (!periodic) {
      if (i == 1) D += end * t;
      if (i == n - 2) D += end * w;
    }
    if (i != 1) D -= t * t / diag[i - 1];
    diag[i] = D;
  }
  std::vector<float> M(n, 0.0f);
  float Mnext = 0.0f, W = 0.0f;
  for (int i = last; i >= 1; --i) {
    const float h = i == n - 1 ? x[1] - x[0] : x[i + 1] - x[i];
    float num = rhs[i] - h * Mnext - W * c, den = diag[i];
    if (i == n - 1) {
      num += H;
      den += G + 2.0f * c;
    }
    M[i] = num / den;
    if (i == n - 1) W = M[i];
    if (i > 1) c = -c * diag[i - 1] / (x[i] - x[i - 1]);
    Mnext = M[i];
  }
  M[0] = periodic ? W : end * M[1];
  if (!periodic) M[n - 1] = end * M[n - 2];
  int count = 0;
  for (int i = n - 2; i >= 0; --i) {
    if (!(x[i] <= xmax && xmin <= x[i + 1])) continue;
    const float h = x[i + 1] - x[i];
    const float ratio = (float)nper * 1.001f * h / (xmax - xmin);
    int k = (int)(ratio < 0 ? -ratio : ratio);
    if (k < 1) k = 1;
    const float delta = h / (float)k;
    for (int j = k; j >= (i == 0 ? 0 : 1); --j) {
      const float t = x[i] + (float)j * delta;
      if (!(xmin <= t && t <= xmax)) continue;
      if (count >= capacity) {
        std::fputs("Warning: ran out of space, returning partial result\n", stderr);
        *nout = count;
        return;
      }
      const float B = (float)j * delta / h, A = (float)(k - j) * delta / h;
      xout[count] = t;
      yout[count] = A * y[i] + B * y[i + 1] -
                    h * h * ((A - A * A * A) * M[i] + (B - B * B * B) * M[i + 1]) / 6.0f;
      ++count;
    }
  }
  *nout = count;
}

}  // namespace

void spline_(float *x, float *y, f_int *n, float *diag, float *rhs, float *end, f_int *periodic,
             float *xmin, float *xmax, f_int *nper, float *xout, float *yout, f_int *nout) {
  const s_arg_check check("spline");
  const double nn = check.size(n, "n"), no = check.size(nout, "nout");
  check(x, nn, "x");
  check(y, nn, "y");
  check(diag, nn, "diag");
  check(rhs, nn, "rhs");
  check(end, 1, "end");
  check(periodic, 1, "periodic");
  check(xmin, 1, "xmin");
  check(xmax, 1, "xmax");
  check.size(nper, "nper");
  check(xout, no, "xout");
  check(yout, no, "yout");
  r_spline(x, y, (int)*n, diag, rhs, (int)*periodic, *end, *xmin, *xmax, (int)*nper, xout, yout,
           nout);
}
