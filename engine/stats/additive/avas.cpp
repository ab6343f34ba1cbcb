/*
 * avas.cpp — additivity and variance stabilisation.  The predictors are
 * backfitted as in ACE; the response transformation is the integral of the
 * reciprocal of the estimated spread, the spread being a running-line
 * smooth (span chosen by leave-one-out cross-validation) of the log
 * absolute residuals against the fitted values.  Its own copy of the super
 * smoother works wholly in single precision without the weight tests of
 * the double-precision one; windows are clamped to the data.
 */
#include <algorithm>
#include <cmath>

#include "core/interface/arg_check.h"
#include "stats/additive/ace.h"

// The values follow the field order: itape 6, maxit 20, nterm 3, span 0 and alf 5. A span of 0 is
// the value that asks supsmuf to choose spans by cross-validation.
AvasParms avasparms_ = {6, 20, 3, 0.0f, 5.0f};
// The spans have to increase strictly, since supsmuf divides by their differences when it
// interpolates.
float avasspans_[3] = {0.05f, 0.2f, 0.5f};
// In order: the starting value for the search for the smallest residual, the floor of the residual
// ratio, and the fraction of the x scale below which a window counts as having no spread.
float avasconsts_[3] = {1.0e20f, 1.0e-4f, 1.0e-3f};

namespace {

// Weighted means and sums of a moving window, updated point by point so that a shift costs the
// same for any span. var and cvar are sums about the means, not divided by the weight fbw.
struct WindowF {
  float xm = 0, ym = 0, var = 0, cvar = 0, fbw = 0;
  void add(float xt, float yt, float wt) {
    const float old = fbw;
    fbw += wt;
    xm = (old * xm + wt * xt) / fbw;
    ym = (old * ym + wt * yt) / fbw;
    // The first point has no spread and would divide by zero. Adding x = 0 and then x = 2 with
    // unit weights gives mean 1, t = 2 and var = 2.
    const float t = old > 0 ? fbw * wt * (xt - xm) / old : 0.0f;
    var += t * (xt - xm);
    cvar += t * (yt - ym);
  }
  void remove(float xo, float yo, float wo) {
    const float old = fbw;
    fbw -= wo;
    // Undoes add, so the sums must be corrected while xm and ym still include the departing point;
    // the means follow afterwards.
    const float t = fbw > 0 ? old * wo * (xo - xm) / fbw : 0.0f;
    var -= t * (xo - xm);
    cvar -= t * (yo - ym);
    xm = (old * xm - wo * xo) / fbw;
    ym = (old * ym - wo * yo) / fbw;
  }
};

// Fits a weighted line in a window around each point and evaluates it there. x must be ascending.
// An iper of 2 or -2 treats x as periodic with period 1.
void smoothf(f_int n, const float *x, const float *y, const float *w, float span, f_int iper,
             float vsmlsq, float *smo, float *acvr) {
  if (n < 1) return;
  const bool periodic = iper == 2 || iper == -2;
  auto X = [&](f_int i) { return x[i - 1]; };
  auto Y = [&](f_int i) { return y[i - 1]; };
  auto W = [&](f_int i) { return w[i - 1]; };
  // ibw counts the neighbours on each side: n = 100 and span 0.2 give 10, a window of 21 points.
  // It is at least 2, unless the window would outgrow the data, as with n = 4, where it drops to
  // 1.
  f_int ibw = (f_int)(0.5f * span * (float)n + 0.5f);
  if (ibw < 2) ibw = 2;
  if (2 * ibw + 1 > n) ibw = (n - 1) / 2;
  WindowF win;
  for (f_int i = 1; i <= 2 * ibw + 1; ++i) {
    f_int j = i;
    float xti;
    if (periodic) {
      // The periodic window starts centred one place before the first point, because the main loop
      // shifts it before its first fit. Wrapped points have x lowered by one period to stay in
      // order.
      j = i - ibw - 1;
      if (j < 1) {
        j += n;
        xti = X(j) - 1.0f;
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
    float xto = 0, xti = 0;
    if (periodic) {
      if (out < 1) {
        out += n;
        xto = X(out) - 1.0f;
        xti = X(in);
      } else if (in > n) {
        in -= n;
        xti = X(in) + 1.0f;
        xto = X(out);
      } else {
        xto = X(out);
        xti = X(in);
      }
    } else if (out >= 1 && in <= n) {
      xto = X(out);
      xti = X(in);
    } else {
      // Near the ends the window stays put, so the outer points are fitted from a line that is not
      // centred on them.
      shift = false;
    }
    if (shift) {
      win.remove(xto, Y(out), W(out));
      win.add(xti, Y(in), W(in));
    }
    // With too little spread in x the slope is unreliable, and the fit falls back to the window
    // mean.
    const float a = win.var > vsmlsq ? win.cvar / win.var : 0.0f;
    smo[j - 1] = a * (X(j) - win.xm) + win.ym;
    if (iper > 0) {
      // h is the leverage of the point per unit weight, and dividing by 1 - w * h turns the
      // residual into the one left when the point is omitted. At the centre of five equally
      // weighted points h is 0.2, so a residual of 1 becomes 1.25.
      float h = 1 / win.fbw;
      if (win.var > vsmlsq) h += (X(j) - win.xm) * (X(j) - win.xm) / win.var;
      acvr[j - 1] = std::fabs(Y(j) - smo[j - 1]) / (1 - W(j) * h);
    }
  }
  // Points with equal x get one common fitted value, their weighted mean. acvr keeps the residuals
  // from before this averaging.
  for (f_int j = 1; j <= n;) {
    const f_int j0 = j;
    while (j < n && X(j + 1) <= X(j)) ++j;
    if (j > j0) {
      float sy = 0, fbw = 0;
      for (f_int i = j0; i <= j; ++i) {
        sy += W(i) * smo[i - 1];
        fbw += W(i);
      }
      const float m = sy / fbw;
      for (f_int i = j0; i <= j; ++i) smo[i - 1] = m;
    }
    ++j;
  }
}

// Smooths with three spans, picks the best one at each point from smoothed cross-validated
// residuals, and blends the fits accordingly. A positive span skips all this and makes a single
// pass.
void supsmuf(f_int n, const float *x, const float *y, const float *w, f_int iper, float span,
             float alpha, float *smo, float *sc) {
  if (n < 1) return;
  const float *spans = avasspans_, *consts = avasconsts_;
  // With all x equal there is no line to fit, so the result is the weighted mean.
  if (x[n - 1] <= x[0]) {
    float sy = 0, sw = 0;
    for (f_int j = 0; j < n; ++j) {
      sy += w[j] * y[j];
      sw += w[j];
    }
    for (f_int j = 0; j < n; ++j) smo[j] = sy / sw;
    return;
  }
  // These 1-based ranks give roughly the quartiles, 2 and 6 for n = 8, as a measure of scale that
  // extreme x do not disturb.
  f_int i = std::max<f_int>(n / 4, 1), j = std::max<f_int>(3 * (n / 4), 1);
  float scale = x[j - 1] - x[i - 1];
  // Ties can make the quartile range zero. Widening it must end, because the first and last x are
  // known to differ.
  while (scale <= 0) {
    if (j < n) ++j;
    if (i > 1) --i;
    scale = x[j - 1] - x[i - 1];
  }
  const float vsmlsq = (consts[2] * scale) * (consts[2] * scale);
  f_int jper = iper;
  // Periodic smoothing assumes x within 0 and 1; otherwise the ordinary kind is used. Type 3 from
  // smothr_ also becomes 1 on the next line.
  if (iper == 2 && (x[0] < 0 || x[n - 1] > 1)) jper = 1;
  if (jper < 1 || jper > 2) jper = 1;
  // Columns 1, 3 and 5 hold the three fits, 2, 4 and 6 their smoothed residuals, and 7 first the
  // raw residuals and later the chosen span.
  auto col = [&](int c) { return sc + (c - 1) * n; };
  if (span > 0) {
    smoothf(n, x, y, w, span, jper, vsmlsq, smo, sc);
    return;
  }
  float h;
  for (int k = 1; k <= 3; ++k) {
    smoothf(n, x, y, w, spans[k - 1], jper, vsmlsq, col(2 * k - 1), col(7));
    // The negated jper suppresses residuals, so h is never written.
    smoothf(n, x, col(7), w, spans[1], -jper, vsmlsq, col(2 * k), &h);
  }
  for (f_int jj = 0; jj < n; ++jj) {
    // The comparison is strict, so equal residuals keep the smaller span.
    float resmin = consts[0];
    for (int k = 1; k <= 3; ++k)
      if (col(2 * k)[jj] < resmin) {
        resmin = col(2 * k)[jj];
        col(7)[jj] = spans[k - 1];
      }
    // Moves the span towards the largest one, more so when that fits nearly as well. With alpha 5
    // and a ratio of 0.5 the factor is 0.5 to the fifth, 0.03125, and a span of 0.05 becomes about
    // 0.064.
    if (alpha > 0 && alpha <= 10 && resmin < col(6)[jj])
      col(7)[jj] += (spans[2] - col(7)[jj]) *
                    std::pow(std::max(consts[1], resmin / col(6)[jj]), 10.0f - alpha);
  }
  smoothf(n, x, col(7), w, spans[1], -jper, vsmlsq, col(2), &h);
  for (f_int jj = 0; jj < n; ++jj) {
    float &s = col(2)[jj];
    // Smoothing the spans can push them outside the range of the three fits, which would turn the
    // interpolation into extrapolation.
    if (s <= spans[0]) s = spans[0];
    if (s >= spans[2]) s = spans[2];
    // A span of 0.35 lies halfway between 0.2 and 0.5, so f is 0.5 and the middle and widest fits
    // are averaged.
    float f = s - spans[1];
    if (f >= 0) {
      f /= spans[2] - spans[1];
      col(4)[jj] = (1 - f) * col(3)[jj] + f * col(5)[jj];
    } else {
      f = -f / (spans[1] - spans[0]);
      col(4)[jj] = (1 - f) * col(3)[jj] + f * col(1)[jj];
    }
  }
  // A last pass with the smallest span evens out the jumps left by switching between fits.
  smoothf(n, x, col(4), w, spans[0], -jper, vsmlsq, smo, &h);
}

}  // namespace

void avassmooth_(f_int *n, float *x, float *y, float *w, float *span, f_int *iper,
                 float *vsmlsq, float *smo, float *acvr) {
  smoothf(*n, x, y, w, *span, *iper, *vsmlsq, smo, acvr);
}

void avassupsmu_(f_int *n, float *x, float *y, float *w, f_int *iper, float *span, float *alpha,
                 float *smo, float *sc) {
  supsmuf(*n, x, y, w, *iper, *span, *alpha, smo, sc);
}

void montne_(float *x, f_int *n) { acemontne_(x, n); }
void avassort_(float *v, f_int *a, f_int *ii, f_int *jj) { acesort_(v, a, ii, jj); }

// Smoother of one variable by its type (x sorted).
void smothr_(f_int *type, f_int *n_, float *x, float *y, float *w, float *smo, float *scr) {
  {
    // The super smoother (types below 4) works in 7 columns of n in scr.
    const s_arg_check check("smothr");
    check(type, 1, "type");
    const double n = check.size(n_, "n");
    check(x, n, "x");
    check(y, n, "y");
    check(w, n, "w");
    check(smo, n, "smo");
    // Only the super smoother uses scr, so the other types accept any size.
    if (*type < 4) check(scr, 7 * n, "scr");
  }
  const f_int n = *n_, t = *type;
  if (t >= 5) {
    for (f_int j = 0; j < n;) {
      // (the run holds j itself, also when x[j] is not a number)
      f_int k = j + 1;
      double sy = (double)w[j] * y[j], sw = w[j];
      while (k < n && x[k] == x[j]) {
        sy += (double)w[k] * y[k];
        sw += w[k];
        ++k;
      }
      for (f_int r = j; r < k; ++r) smo[r] = (float)(sy / sw);
      j = k;
    }
    return;
  }
  // The fitted line is returned without its intercept, so its weighted mean is 0. For x = 1, 2, 3
  // and y = 2, 4, 6 the slope is 2 and the result is -2, 0, 2.
  if (t == 4) {
    double sxy = 0, sxx = 0, sx = 0, sy = 0, sw = 0;
    for (f_int j = 0; j < n; ++j) {
      sxy += (double)w[j] * x[j] * y[j];
      sxx += (double)w[j] * x[j] * x[j];
      sx += (double)w[j] * x[j];
      sy += (double)w[j] * y[j];
      sw += w[j];
    }
    // cross-products about the means, so that y need not be centred
    const double a = (sxy - sx * sy / sw) / (sxx - sx * sx / sw);
    for (f_int j = 0; j < n; ++j) smo[j] = (float)(a * (x[j] - sx / sw));
    return;
  }
  // The type doubles as iper, and the span of 0 asks for cross-validated spans.
  supsmuf(n, x, y, w, t, 0.0f, 5.0f, smo, scr);
  if (t != 3) return;
  // supsmuf has finished with scr, so its first two columns are free for the two monotone
  // candidates.
  float *inc = scr, *dec = scr + n;
  for (f_int j = 0; j < n; ++j) {
    inc[j] = smo[j];
    // Reversing the order lets the same routine fit the opposite direction; dec is read backwards
    // from here on.
    dec[j] = smo[n - 1 - j];
  }
  acemontne_(inc, n_);
  acemontne_(dec, n_);
  double e1 = 0, e2 = 0;
  for (f_int j = 0; j < n; ++j) {
    e1 += ((double)smo[j] - inc[j]) * ((double)smo[j] - inc[j]);
    e2 += ((double)smo[j] - dec[n - 1 - j]) * ((double)smo[j] - dec[n - 1 - j]);
  }
  // The candidate closer to the smooth in squared distance wins, the reversed one on a tie.
  for (f_int j = 0; j < n; ++j) smo[j] = e2 <= e1 ? dec[n - 1 - j] : inc[j];
  // flat runs of the monotone fit become ramps between the neighbouring midpoints
  for (f_int a = 0; a < n;) {
    f_int b = a;
    while (b + 1 < n && smo[b + 1] == smo[a]) ++b;
    if (b > a) {
      // g and h are half the steps to the neighbours. For 1, 3, 3, 5 both are 1, and the flat pair
      // becomes 2, 4. At an end one of them is 0, so the step is doubled to spread the ramp evenly
      // about v. A fit that is flat throughout stays unchanged.
      const float v = smo[a];
      const float g = a == 0 ? 0.0f : (v - smo[a - 1]) / 2;
      const float h = b == n - 1 ? 0.0f : (smo[b + 1] - v) / 2;
      float step = (g + h) / (float)(b - a);
      if (g == 0 || h == 0) step *= 2;
      const float c = g != 0 ? g : h;
      for (f_int r = 0; r <= b - a; ++r) smo[a + r] = v - c + (float)r * step;
    }
    a = b + 1;
  }
  // The ramps can give different values to equal x, so each such run is levelled again by its
  // plain mean.
  for (f_int j = 0; j < n;) {
    f_int k = j + 1;
    float s = smo[j];
    while (k < n && x[k] == x[j]) s += smo[k++];
    for (f_int r = j; r < k; ++r) smo[r] = s / (float)(k - j);
    j = k;
  }
}
