/*
 * supsmu.cpp — the super smoother: running straight lines over symmetric
 * nearest-neighbour windows, updated incrementally (one point out, one in)
 * so that one smooth costs O(n).  The automatic smoother fits three spans,
 * smooths their cross-validated absolute residuals, picks a span per point
 * (optionally pulled towards the largest by the bass control), smooths the
 * chosen spans, interpolates between the three fits and smooths once more.
 *
 * A window wider than the data holds all of it once: without wrap-around
 * that is one straight line through every point (span 1, or the automatic
 * spans on fewer than five points); a periodic window is clamped to
 * 2 ibw + 1 <= n points around each one.  No point is read twice and
 * nothing beyond the arrays.
 */
#include <algorithm>
#include <cmath>

#include "stats/additive/additive.h"

// tweeter, midrange and woofer spans (single-precision values widened)
double supspans8_[3] = {0.05000000074505806, 0.20000000298023224, 0.5};
// big, sml, eps (single-precision values widened)
double supconsts8_[3] = {1.0000000200408773e20, 1.0000000116860974e-7,
                                  0.0010000000474974513};

namespace {

// Weighted window of a running-lines smooth.
struct Window {
  double xm = 0, ym = 0, var = 0, cvar = 0, fbw = 0;
  void add(double xt, double yt, double wt) {
    const double old = fbw;
    fbw += wt;
    if (fbw > 0) {
      xm = (old * xm + wt * xt) / fbw;
      ym = (old * ym + wt * yt) / fbw;
    }
    const double t = old > 0 ? fbw * wt * (xt - xm) / old : 0;
    var += t * (xt - xm);
    cvar += t * (yt - ym);
  }
  void remove(double xo, double yo, double wo) {
    const double old = fbw;
    fbw -= wo;
    const double t = fbw > 0 ? old * wo * (xo - xm) / fbw : 0;
    var -= t * (xo - xm);
    cvar -= t * (yo - ym);
    if (fbw > 0) {
      xm = (old * xm - wo * xo) / fbw;
      ym = (old * ym - wo * yo) / fbw;
    }
  }
};

}  // namespace

// Running-lines smooth of y on x with a fixed span; |iper| = 2 periodic on
// [0, 1]; with iper > 0 the cross-validated absolute residuals go to acvr.
void supsmooth8_(f_int *n_, double *x, double *y, double *w, double *span,
                          f_int *iper, double *vsmlsq, double *smo, double *acvr) {
  const f_int n = *n_;
  if (n < 1) return;
  const bool periodic = *iper == 2 || *iper == -2;
  auto X = [&](f_int i) { return x[i - 1]; };
  auto Y = [&](f_int i) { return y[i - 1]; };
  auto W = [&](f_int i) { return w[i - 1]; };
  f_int ibw = (f_int)(0.5 * *span * (double)n + 0.5);
  if (ibw < 2) ibw = 2;
  // (without wrap-around a window of all n points never slides: a point
  // leaving at one end would need one past the other)
  if (periodic && 2 * ibw + 1 > n) ibw = (n - 1) / 2;
  Window win;
  const f_int it = std::min<f_int>(2 * ibw + 1, n);
  for (f_int i = 1; i <= it; ++i) {
    f_int j = i;
    double xti;
    if (periodic) {
      j = i - ibw - 1;
      if (j < 1) {
        j += n;
        xti = X(j) - 1;
      } else {
        xti = X(j);
      }
    } else {
      xti = X(j);
    }
    win.add(xti, Y(j), W(j));
  }
  for (f_int j = 1; j <= n; ++j) {
    f_int out = j - ibw - 1, in = j + ibw;
    bool shift = true;
    double xto = 0, xti = 0;
    if (periodic) {
      if (out < 1) {
        out += n;
        xto = X(out) - 1;
        xti = X(in);
      } else if (in > n) {
        in -= n;
        xti = X(in) + 1;
        xto = X(out);
      } else {
        xto = X(out);
        xti = X(in);
      }
    } else if (out >= 1 && in <= n) {
      xto = X(out);
      xti = X(in);
    } else {
      shift = false;
    }
    if (shift) {
      win.remove(xto, Y(out), W(out));
      win.add(xti, Y(in), W(in));
    }
    const double a = win.var > *vsmlsq ? win.cvar / win.var : 0;
    smo[j - 1] = a * (X(j) - win.xm) + win.ym;
    if (*iper > 0) {
      double h = win.fbw > 0 ? 1 / win.fbw : 0;
      if (win.var > *vsmlsq) h += (X(j) - win.xm) * (X(j) - win.xm) / win.var;
      acvr[j - 1] = 0;
      const double d = 1 - W(j) * h;
      if (d > 0) acvr[j - 1] = std::fabs(Y(j) - smo[j - 1]) / d;
      else if (j > 1) acvr[j - 1] = acvr[j - 2];
    }
  }
  // tie runs share the weighted mean of their fitted values
  for (f_int j = 1; j <= n;) {
    f_int j0 = j;
    while (j < n && X(j + 1) <= X(j)) ++j;
    if (j > j0) {
      double sy = 0, fbw = 0;
      for (f_int i = j0; i <= j; ++i) {
        sy += W(i) * smo[i - 1];
        fbw += W(i);
      }
      const double m = fbw > 0 ? sy / fbw : 0;
      for (f_int i = j0; i <= j; ++i) smo[i - 1] = m;
    }
    ++j;
  }
}

// The super smoother (span <= 0: automatic spans; alpha: bass control).
void supsupsmu8_(f_int *n_, double *x, double *y, double *w, f_int *iper, double *span,
                          double *alpha, double *smo, double *sc) {
  const f_int n = *n_;
  if (n < 1) return;
  if (x[n - 1] <= x[0]) {  // constant abscissae: the weighted mean
    double sy = 0, sw = 0;
    for (f_int j = 0; j < n; ++j) {
      sy += w[j] * y[j];
      sw += w[j];
    }
    const double a = sw > 0 ? sy / sw : 0;
    for (f_int j = 0; j < n; ++j) smo[j] = a;
    return;
  }
  const double *spans = supspans8_, big = supconsts8_[0], sml = supconsts8_[1],
               eps = supconsts8_[2];
  f_int i = n / 4, j = 3 * i;
  if (i < 1) i = 1;  // fewer than four points: start from the first
  if (j < 1) j = 1;
  auto X = [&](f_int k) { return x[k - 1]; };
  double scale = X(j) - X(i);
  while (scale <= 0) {
    if (j < n) ++j;
    if (i > 1) --i;
    scale = X(j) - X(i);
  }
  double vsmlsq = (eps * scale) * (eps * scale);
  f_int jper = *iper;
  if (*iper == 2 && (X(1) < 0 || X(n) > 1)) jper = 1;
  if (jper < 1 || jper > 2) jper = 1;
  auto col = [&](int c) { return sc + (c - 1) * n; };
  if (*span > 0) {
    supsmooth8_(n_, x, y, w, span, &jper, &vsmlsq, smo, sc);
    return;
  }
  f_int mjper = -jper;
  double mid = spans[1], tw = spans[0];
  for (int k = 1; k <= 3; ++k) {
    double s = spans[k - 1];
    supsmooth8_(n_, x, y, w, &s, &jper, &vsmlsq, col(2 * k - 1), col(7));
    double h;
    supsmooth8_(n_, x, col(7), w, &mid, &mjper, &vsmlsq, col(2 * k), &h);
  }
  for (f_int jj = 0; jj < n; ++jj) {
    double resmin = big;
    for (int k = 1; k <= 3; ++k) {
      if (col(2 * k)[jj] < resmin) {
        resmin = col(2 * k)[jj];
        col(7)[jj] = spans[k - 1];
      }
    }
    if (*alpha > 0 && *alpha <= 10 && resmin < col(6)[jj] && resmin > 0)
      col(7)[jj] += (spans[2] - col(7)[jj]) *
                    std::pow(std::max(sml, resmin / col(6)[jj]), 10 - *alpha);
  }
  double h;
  supsmooth8_(n_, x, col(7), w, &mid, &mjper, &vsmlsq, col(2), &h);
  for (f_int jj = 0; jj < n; ++jj) {
    double &s = col(2)[jj];
    if (s <= spans[0]) s = spans[0];
    if (s >= spans[2]) s = spans[2];
    double f = s - spans[1];
    if (f >= 0) {
      f /= spans[2] - spans[1];
      col(4)[jj] = (1 - f) * col(3)[jj] + f * col(5)[jj];
    } else {
      f = -f / (spans[1] - spans[0]);
      col(4)[jj] = (1 - f) * col(3)[jj] + f * col(1)[jj];
    }
  }
  supsmooth8_(n_, x, col(4), w, &tw, &mjper, &vsmlsq, smo, &h);
}
