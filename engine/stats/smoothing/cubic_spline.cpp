/*
 * cubic_spline.cpp — interpolating cubic splines with a choice of end
 * conditions per end (periodic, M(0) = q·M(1), clamped slope, fixed second
 * derivative, not-a-knot, slope ratio), evaluated with their first three
 * derivatives and extended beyond the ends by quadratic or cubic tails.
 *
 * The unknowns are the second derivatives M(i) at the knots.  Each interior
 * row of the tridiagonal system is scaled so that its diagonal is 2; the end
 * rows depend on the codes.  Two end conditions lose the coefficient of the
 * end unknown (not-a-knot on equal intervals, slope ratio q ≤ -2): then the
 * neighbour's M is known directly, and the system is rearranged so that the
 * end slot solves for the neighbour and the neighbour's slot for the end;
 * the two are swapped back after the solve.
 *
 * Knots must be strictly increasing: repeated or unsorted knots are refused
 * rather than divided by.  A periodic spline reduces points outside
 * [x(0), x(n-1)] into the period before evaluating them.
 */
#include <cmath>
#include <vector>

#include "core/interface/arg_check.h"
#include "core/memory/alloc.h"
#include "core/memory/object.h"
#include "stats/smoothing/smoothing.h"

using vsmooth::fail;

/* Tridiagonal elimination without pivoting; below(0), above(n-1) unread. */
void linear_tridiagonal_band(s_int n, const double *diag, const double *below,
                             const double *above, double *u, const double *rhs,
                             double *scratch) {
  if (n <= 0) return;
  double p = diag[0];
  u[0] = rhs[0] / p;
  for (s_int i = 1; i < n; ++i) {
    scratch[i - 1] = above[i - 1] / p;
    p = diag[i] - below[i] * scratch[i - 1];
    u[i] = (rhs[i] - below[i] * u[i - 1]) / p;
  }
  for (s_int i = n - 2; i >= 0; --i) u[i] -= scratch[i] * u[i + 1];
}

/* Cyclic tridiagonal system by the Sherman–Morrison correction of a band
 * solve: corner_below sits at (n-1, 0), corner_above at (0, n-1). */
void linear_tridiagonal_periodic(s_int n, const double *diag, const double *below,
                                 const double *above, double corner_below,
                                 double corner_above, double *u, const double *rhs,
                                 double *scratch, double *mdiag, double *cvec, double *corr) {
  if (n <= 0) return;
  const double gamma = -diag[0];
  for (s_int i = 0; i < n; ++i) mdiag[i] = diag[i];
  mdiag[0] = diag[0] - gamma;
  mdiag[n - 1] = diag[n - 1] - corner_below * corner_above / gamma;
  linear_tridiagonal_band(n, mdiag, below, above, u, rhs, scratch);
  for (s_int i = 0; i < n; ++i) cvec[i] = 0;
  cvec[0] = gamma;
  cvec[n - 1] = corner_below;
  linear_tridiagonal_band(n, mdiag, below, above, corr, cvec, scratch);
  const double f = (u[0] + corner_above * u[n - 1] / gamma) /
                   (1 + corr[0] + corner_above * corr[n - 1] / gamma);
  for (s_int i = 0; i < n; ++i) u[i] -= f * corr[i];
}

namespace {

/* Value or derivative of the cubic on interval i at t. */
double on_interval(const double *x, const double *y, const double *M, s_int i, double t,
                   s_int deriv) {
  const double h = x[i + 1] - x[i];
  const double A = (x[i + 1] - t) / h, B = (t - x[i]) / h;
  switch (deriv) {
    case 1:
      return (y[i + 1] - y[i]) / h - (3 * A * A - 1) * h * M[i] / 6 +
             (3 * B * B - 1) * h * M[i + 1] / 6;
    case 2:
      return A * M[i] + B * M[i + 1];
    case 3:
      return (M[i + 1] - M[i]) / h;
    default:
      return A * y[i] + B * y[i + 1] + ((A * A * A - A) * M[i] + (B * B * B - B) * M[i + 1]) * h * h / 6;
  }
}

/* Quadratic or cubic tail from the end value y0, slope s, second
 * derivative m and third derivative c at u = t - end. */
double tail(double y0, double s, double m, double c, s_int degree, double u, s_int deriv) {
  const bool cubic = degree == 3;
  switch (deriv) {
    case 1:
      return s + m * u + (cubic ? c * u * u / 2 : 0);
    case 2:
      return m + (cubic ? c * u : 0);
    case 3:
      return cubic ? c : 0;
    default:
      return y0 + s * u + m * u * u / 2 + (cubic ? c * u * u * u / 6 : 0);
  }
}

void check_degree(s_int degree, const char *side) {
  if (degree != 2 && degree != 3)
    fail("Extrapolation degree = %ld for %s tail is not recognized, must be 2 or 3.", degree, side);
}

}  // namespace

/* Evaluates the spline with second derivatives M at the increasing points
 * xout (the end values are not read). */
void cubic_spline_new_y(s_int *codes, double * /*values*/, s_int n, const double *x,
                        const double *y, const double *M, s_int nout, const double *xout,
                        double *out, s_int deriv, const s_int *extrap) {
  if (nout <= 0) return;
  const double x0 = x[0], xn = x[n - 1];
  if (codes[0] == 0 && codes[1] == 0) {
    const double period = xn - x0;
    s_int i = 0;
    for (s_int j = 0; j < nout; ++j) {
      double t = xout[j];
      if (t < x0 || t > xn) {  // reduce into [x0, xn]
        t = x0 + std::fmod(t - x0, period);
        if (t < x0) t += period;
        if (t > xn) t = xn;
      }
      if (t < x[i]) i = 0;  // a reduced point may lie behind the scan
      while (i < n - 2 && t > x[i + 1]) ++i;
      out[j] = on_interval(x, y, M, i, t, deriv);
    }
    return;
  }
  bool all_left = true, all_right = true, any_right = false;
  for (s_int j = 0; j < nout; ++j) {
    if (!(xout[j] <= x0)) all_left = false;
    if (!(xout[j] >= xn)) all_right = false;
    if (xout[j] > xn) any_right = true;
  }
  const double h0 = x[1] - x0, hn = xn - x[n - 2];
  const double s0 = (y[1] - y[0]) / h0, sn = (y[n - 1] - y[n - 2]) / hn;
  const double sL = s0 - h0 * M[0] / 3 - h0 * M[1] / 6;
  const double sR = sn + hn * M[n - 2] / 6 + hn * M[n - 1] / 3;
  const double l3 = (M[1] - M[0]) / h0, r3 = (M[n - 1] - M[n - 2]) / hn;
  if (xout[0] == x0 && any_right) check_degree(extrap[0], "left");
  s_int i = 0;
  for (s_int j = 0; j < nout; ++j) {
    const double t = xout[j];
    const bool left = all_left || (!all_right && t < x0);
    const bool right = !left && (all_right || t > xn);
    if (left) {
      check_degree(extrap[0], "left");
      out[j] = tail(y[0], sL, M[0], l3, extrap[0], t - x0, deriv);
    } else if (right) {
      check_degree(extrap[1], "right");
      out[j] = tail(y[n - 1], sR, M[n - 1], r3, extrap[1], t - xn, deriv);
    } else {
      while (i < n - 2 && t > x[i + 1]) ++i;
      out[j] = on_interval(x, y, M, i, t, deriv);
    }
  }
}

/* Solves for the second derivatives under the end codes and evaluates the
 * spline (or a derivative) at the nout increasing points xout. */
void S_cubic_spline(s_int *n_, double *x, double *y, s_int *codes, double *values,
                    s_int *nout, double *xout, double *out, s_int *deriv, s_int *extrap) {
  {
    const s_arg_check check("S_cubic_spline");
    const double n = check.size(n_, "n"), m = check.size(nout, "nout");
    check(x, n, "x");
    check(y, n, "y");
    check(codes, 2, "codes");
    check(values, 2, "values");
    check(xout, m, "xout");
    check(out, m, "out");
    check(deriv, 1, "deriv");
    check(extrap, 1, "extrap");
  }
  const s_int n = *n_;
  if (n < 3) fail("Number of knots is %ld, must be at least 3", n);
  for (s_int i = 0; i + 1 < n; ++i)
    if (!(x[i + 1] > x[i]))
      fail("Knots must be strictly increasing: x[%ld]=%g, x[%ld]=%g", i + 1, x[i], i + 2, x[i + 1]);
  const s_int lc = codes[0], rc = codes[1];
  if (lc < 0 || lc > 5) fail("Left boundary constraint code, %ld, is not recognized", lc);
  if (lc != 0 && (rc < 1 || rc > 5))
    fail("Right boundary constraint code, %ld, is not recognized", rc);
  s_evaluator *ev = S_evaluator;
  auto vec = [&](s_int k) { return (double *)S_alloc(k > 0 ? k : 1, sizeof(double), ev); };
  double *h = vec(n), *diag = vec(n), *below = vec(n), *above = vec(n), *rhs = vec(n),
         *M = vec(n), *scratch = vec(n);
  for (s_int i = 0; i + 1 < n; ++i) h[i] = x[i + 1] - x[i];
  for (s_int i = 1; i <= n - 2; ++i) {
    const double sum = h[i - 1] + h[i];
    diag[i] = 2;
    below[i] = h[i - 1] / sum;
    above[i] = h[i] / sum;
    rhs[i] = 6 * ((y[i + 1] - y[i]) / h[i] - (y[i] - y[i - 1]) / h[i - 1]) / sum;
  }
  diag[0] = diag[n - 1] = 2;
  const double s0 = (y[1] - y[0]) / h[0], sn = (y[n - 1] - y[n - 2]) / h[n - 2];
  const double h0 = h[0], h1 = h[1], hn = h[n - 2], hm = h[n - 3];

  if (lc == 0) {  // periodic: n-1 unknowns M(0..n-2) on a cycle
    above[0] = h0 / (hn + h0);
    below[0] = 1 - above[0];
    rhs[0] = 6 * (s0 - sn) / (hn + h0);
    const s_int m = n - 1;
    double *mdiag = vec(m), *cvec = vec(m), *corr = vec(m);
    linear_tridiagonal_periodic(m, diag, below, above, above[m - 1], below[0], M, rhs, scratch,
                                mdiag, cvec, corr);
    M[n - 1] = M[0];
    cubic_spline_new_y(codes, values, n, x, y, M, *nout, xout, out, *deriv, extrap);
    return;
  }

  bool swap_left = false, swap_right = false;
  const double ql = values[0], qr = values[1];
  switch (lc) {  // row 0
    case 1: above[0] = -2 * ql; rhs[0] = 0; break;
    case 2: above[0] = 1; rhs[0] = (6 / h0) * (s0 - ql); break;
    case 3: above[0] = 0; rhs[0] = 2 * ql; break;
    case 4:
      if (std::fabs((h1 - h0) / (h1 + h0)) < 1e-10) {  // equal intervals: M(1) known
        const double Q = rhs[1] / 3;
        above[0] = 0;
        rhs[0] = 2 * Q;
        rhs[1] = 2 * Q / below[1];
        above[1] = 2 * h0 / h1;
        below[1] = 0;
        rhs[2] -= Q * below[2];
        below[2] = 0;
        swap_left = true;
      } else {
        above[0] = 2 * ((h0 + h1) * above[1] + 2 * h0) / (h0 - h1);
        rhs[0] = 2 * h0 * rhs[1] / (h0 - h1);
      }
      break;
    case 5:
      if (0.5 * ql + 1 < 1e-10) {  // slope ratio -2: M(1) known
        const double Q = -6 * s0 / h0;
        above[0] = 0;
        rhs[0] = 2 * Q;
        above[1] = 2 * above[1] / below[1];
        rhs[1] = 2 * (rhs[1] - 2 * Q) / below[1];
        below[1] = 0;
        rhs[2] -= Q * below[2];
        below[2] = 0;
        swap_left = true;
      } else {
        above[0] = (2 * ql + 1) / (0.5 * ql + 1);
        rhs[0] = 6 * (1 - ql) * s0 / (h0 * (0.5 * ql + 1));
      }
      break;
  }
  switch (rc) {  // row n-1
    case 1: below[n - 1] = -2 * qr; rhs[n - 1] = 0; break;
    case 2: below[n - 1] = 1; rhs[n - 1] = (6 / hn) * (qr - sn); break;
    case 3: below[n - 1] = 0; rhs[n - 1] = 2 * qr; break;
    case 4:
      if (std::fabs((hn - hm) / (hn + hm)) < 1e-10) {
        const double Q = rhs[n - 2] / 3;
        below[n - 1] = 0;
        rhs[n - 1] = 2 * Q;
        below[n - 2] = 2 * hn / hm;
        rhs[n - 2] = 2 * Q / above[n - 2];
        above[n - 2] = 0;
        rhs[n - 3] -= Q * above[n - 3];
        above[n - 3] = 0;
        swap_right = true;
      } else {
        below[n - 1] = 2 * ((hn + hm) * below[n - 2] + 2 * hn) / (hn - hm);
        rhs[n - 1] = 2 * hn * rhs[n - 2] / (hn - hm);
      }
      break;
    case 5:
      if (0.5 * qr + 1 < 1e-10) {
        const double Q = 6 * sn / hn;
        below[n - 1] = 0;
        rhs[n - 1] = 2 * Q;
        below[n - 2] = 2 * below[n - 2] / above[n - 2];
        rhs[n - 2] = 2 * (rhs[n - 2] - 2 * Q) / above[n - 2];
        above[n - 2] = 0;
        rhs[n - 3] -= Q * above[n - 3];
        above[n - 3] = 0;
        swap_right = true;
      } else {
        below[n - 1] = (2 * qr + 1) / (0.5 * qr + 1);
        rhs[n - 1] = -6 * (1 - qr) * sn / (hn * (0.5 * qr + 1));
      }
      break;
  }
  linear_tridiagonal_band(n, diag, below, above, M, rhs, scratch);
  if (swap_left) std::swap(M[0], M[1]);
  if (swap_right) std::swap(M[n - 1], M[n - 2]);
  cubic_spline_new_y(codes, values, n, x, y, M, *nout, xout, out, *deriv, extrap);
}

/* A grid from `from` to `to` of about nout points that holds every knot
 * strictly between them; the count goes to out(len-1) as a double. */
void S_cubic_spline_newx(double *x, double *from, double *to, s_int *n_, s_int *nout,
                         s_int *len, double *out) {
  {
    const s_arg_check check("S_cubic_spline_newx");
    check(x, check.size(n_, "n"), "x");
    check(from, 1, "from");
    check(to, 1, "to");
    check.size(nout, "nout");
    check(out, check.size(len, "len"), "out");
  }
  const s_int n = *n_, cap = *len - 1;  // the last slot holds the count
  if (cap < 1) fail("Grid vector of length %ld is too short", *len);
  s_int count = 0;
  auto put = [&](double v) {
    if (count >= cap) fail("Grid needs more than %ld points", cap);
    out[count++] = v;
  };
  put(*from);
  const double factor = (double)*nout * 1.001 / (*to - *from);
  s_int idx = 0;
  while (idx < n && x[idx] <= *from) ++idx;
  double last = *from;
  for (;;) {
    bool final = false;
    double target;
    if (idx < n && x[idx] < *to) target = x[idx++];
    else { target = *to; final = true; }
    const double delta = target - last;
    if (delta != 0) {
      const double kd = std::floor(factor * delta);
      if (kd > 1) {
        const s_int k = (s_int)kd;
        const double step = delta / kd;
        for (s_int r = 1; r < k; ++r) { last += step; put(last); }
      }
      put(target);
      last = target;
    }
    if (final) break;
  }
  out[*len - 1] = (double)count;
}
