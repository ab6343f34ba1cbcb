/*
 * scale.cpp — the user-to-device transform, clip box and the shared
 * conversion helpers: equal scales, margin lines, nice intervals, log
 * transformation, segment clipping and out-of-bounds reports.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/interface/fortran/fortran.h"
#include "graphics/grz/clipbox.h"
#include "graphics/grz/grz.h"

using grz::report;

/* True when the user limits and their ranges are finite: limits or a range
 * beyond single precision would make the transform and the clip box NaN. */
static bool finite_usr(float uw, float uh) {
  for (int i = 0; i < 4; i++)
    if (!std::isfinite((float)AM(G_USR + i))) return false;
  return std::isfinite(uw) && std::isfinite(uh);
}

/* Transform, clip box and sizes from fig, plt, usr and the device. */
void zscalz_(void) {
  bool silenced = AM(G_ERR) < 0;
  if (silenced) AM(G_ERR) = 0;
  float fw = AM(G_FIG + 1) - AM(G_FIG), fh = AM(G_FIG + 3) - AM(G_FIG + 2);
  float pw = AM(G_PLT + 1) - AM(G_PLT), ph = AM(G_PLT + 3) - AM(G_PLT + 2);
  float uw = AM(G_USR + 1) - AM(G_USR), uh = AM(G_USR + 3) - AM(G_USR + 2);
  // NaN differences pass the checks: only a known empty or inverted range fails.
  if (fw <= 0 || fh <= 0) {
    report("zscalz", "Invalid figure region -- scaling not done");
  } else if (pw <= 0 || ph <= 0) {
    report("zscalz", "Invalid plotting region -- scaling not done");
  } else if (uw <= 0 || uh <= 0 || !finite_usr(uw, uh)) {
    report("zscalz", "Invalid user co-ordinates -- scaling not done");
  } else {
    float dw = AM(G_DX2) - AM(G_DX1), dh = AM(G_DY2) - AM(G_DY1);
    AM(G_FIN) = fw * AM(G_DIN);
    AM(G_FIN + 1) = fh * AM(G_DIN + 1);
    AM(G_PIN) = AM(G_FIN) * pw;
    AM(G_PIN + 1) = AM(G_FIN + 1) * ph;
    AM(G_UIN) = AM(G_PIN) / uw;
    AM(G_UIN + 1) = AM(G_PIN + 1) / uh;
    float xs = dw * fw * pw / uw, ys = dh * fh * ph / uh;
    AM(G_TRANS + 1) = xs;
    AM(G_TRANS) = (fw * AM(G_PLT) + AM(G_FIG)) * dw + AM(G_DX1) - xs * AM(G_USR);
    AM(G_TRANS + 3) = ys;
    AM(G_TRANS + 2) = (fh * AM(G_PLT + 2) + AM(G_FIG + 2)) * dh + AM(G_DY1) - ys * AM(G_USR + 2);
    if (AM(G_XPD) > 0.5f) {
      AM(G_CLIP) = AM(G_DX1) + dw * AM(G_FIG);
      AM(G_CLIP + 1) = AM(G_DX1) + dw * AM(G_FIG + 1);
      AM(G_CLIP + 2) = AM(G_DY1) + dh * AM(G_FIG + 2);
      AM(G_CLIP + 3) = AM(G_DY1) + dh * AM(G_FIG + 3);
    } else {
      AM(G_CLIP) = grz::devx(AM(G_USR));
      AM(G_CLIP + 1) = grz::devx(AM(G_USR + 1));
      AM(G_CLIP + 2) = grz::devy(AM(G_USR + 2));
      AM(G_CLIP + 3) = grz::devy(AM(G_USR + 3));
    }
    AM(G_SCALED) = 3;
    zcsizz_();
  }
  if (silenced) AM(G_ERR) = -1;
}

/* User limits and a change of coordinates that give equal scales in x and y. */
void escalz_(f_int *kind, float *x1, float *x2, float *y1, float *y2, float *ax, float *bx, float *ay, float *by) {
  float uw = AM(G_USR + 1) - AM(G_USR), uh = AM(G_USR + 3) - AM(G_USR + 2);
  float r = AM(G_PIN) / AM(G_PIN + 1), t = r * uh;
  *x1 = AM(G_USR), *x2 = AM(G_USR + 1), *y1 = AM(G_USR + 2), *y2 = AM(G_USR + 3);
  *ax = 0, *bx = 1, *ay = 0, *by = 1;
  if (std::fabs(uw - t) / uw <= 0.001f) {
    *kind = 0;
  } else if (t > uw) {
    *kind = 1;
    *x1 = 0, *x2 = t;
    *bx = t / uw;
    *ax = -*bx * AM(G_USR);
  } else {
    *kind = 2;
    *y1 = 0, *y2 = uw / r;
    *by = uw / t;
    *ay = -*by * AM(G_USR + 2);
  }
}

/* A user coordinate as a (negative) number of margin lines from a side. */
void zutomz_(const float *v, f_int *side, float *line) {
  f_int s0 = *side;
  f_int k = (s0 < 0 ? -s0 : s0) % 2;
  *side = 2 - k;
  float lo = k ? AM(G_USR + 2) : AM(G_USR), hi = k ? AM(G_USR + 3) : AM(G_USR + 1);
  float d = (*v - lo) / (hi - lo);
  if (s0 < -2 || (s0 >= 0 && d > 0.5001f)) {
    *side = 4 - k;
    d = 1 - d;
  }
  float pin = k ? AM(G_PIN + 1) : AM(G_PIN);
  *line = -d * pin / (AM(G_CIN + 1) * AM(G_MEX) / (AM(G_CEX) / AM(G_CSC)));
}

/* The user coordinate of margin line `line` of a side. */
void zmtouz_(const f_int *side, const float *line, float *v) {
  f_int s = ((*side - 1) % 4 + 4) % 4 + 1;
  static const int edge[4] = {G_USR + 2, G_USR, G_USR + 3, G_USR + 1};
  static const float dir[4] = {-1, -1, 1, 1};
  float em = (*side % 2 != 0) ? AM(G_1EM + 1) : AM(G_1EM);
  *v = AM(edge[s - 1]) + dir[s - 1] * *line * em * AM(G_MEX) / (AM(G_CEX) / AM(G_CSC));
}

namespace {

template <class R>
R nice_step(R lo, R hi, f_int n) {
  R a = std::min(lo, hi), b = std::max(lo, hi);
  f_int k = n > 1 ? n : 1;
  if (a == b) {
    R g = std::max((R)0.01, std::fabs(a) / 4);
    a -= g, b += g;
    k = 1;
  }
  R raw = (b - a) / (R)k;
  long e = (long)std::log10(raw);
  if (raw < 1) e -= 1;
  R p = (R)std::pow(10.0, (double)e);
  R m = raw / p;
  R f = m < (R)1.414214 ? 1 : m < (R)3.162278 ? 2 : m < (R)7.071068 ? 5 : 10;
  return f * p;
}

/* floor (up = false) or ceiling of a ratio that should stay put when it is a whole number. */
template <class R>
long whole_of(R r, bool up) {
  R n = std::round(r);
  if (std::fabs(r - n) <= (R)1e-5 * std::max((R)1, std::fabs(r))) return (long)n;
  return (long)(up ? std::ceil(r) : std::floor(r));
}

template <class R>
void widen(R lo, R hi, R step, R *lo2, R *hi2, f_int *count) {
  long c = whole_of<R>(lo / step, false), f = whole_of<R>(hi / step, true);
  *lo2 = (R)c * step;
  *hi2 = (R)f * step;
  if (*lo2 > lo) *lo2 = lo;
  if (*hi2 < hi) *hi2 = hi;
  *count = f > c ? f - c : c - f;
}

}  // namespace

void zdistz_(const float *lo, const float *hi, const f_int *n, float *step) { *step = nice_step<float>(*lo, *hi, *n); }
void zdistz8_(const double *lo, const double *hi, const f_int *n, double *step) {
  *step = nice_step<double>(*lo, *hi, *n);
}
void zulimz_(const float *lo, const float *hi, const float *step, float *lo2, float *hi2, f_int *count) {
  widen<float>(*lo, *hi, *step, lo2, hi2, count);
}
void zulimz8_(const double *lo, const double *hi, const double *step, double *lo2, double *hi2, f_int *count) {
  widen<double>(*lo, *hi, *step, lo2, hi2, count);
}
void zuintz_(float *lo, float *hi, f_int *n, float *step) {
  zdistz_(lo, hi, n, step);
  float a, b;
  zulimz_(lo, hi, step, &a, &b, n);
  *lo = a, *hi = b;
}
void zuintz8_(double *lo, double *hi, f_int *n, double *step) {
  zdistz8_(lo, hi, n, step);
  double a, b;
  zulimz8_(lo, hi, step, &a, &b, n);
  *lo = a, *hi = b;
}

/* Base-10 logarithms of data; values not above 0 become NA, with one warning line. */
void logtrn_(float *v, const f_int *n) {
  bool quiet = (long)AM(G_ERR) < 0;
  bool dropped = false;
  for (f_int i = 0; i < *n; i++) {
    if (grz::missing(v[i])) continue;
    if (v[i] > 0) {
      v[i] = std::log10(v[i]);
    } else {
      v[i] = grz::na_real();
      dropped = true;
    }
  }
  if (dropped && !quiet) {
    const char *m = "Warning: Data values <=0 omitted from logarithmic plot";
    const f_int unit = 2, len = (f_int)std::strlen(m);
    ptline_(&unit, m, &len, len);
  }
}

/* One segment clipped to a box: code 0 unchanged, -1 wholly outside, k > 0 cut at k edges. */
void lclipz_(const float *x, const float *y, const float *bx, const float *by, float *ox, float *oy, f_int *code) {
  ox[0] = x[0], ox[1] = x[1], oy[0] = y[0], oy[1] = y[1];
  float xmin = std::min(bx[0], bx[1]), xmax = std::max(bx[0], bx[1]);
  float ymin = std::min(by[0], by[1]), ymax = std::max(by[0], by[1]);
  // Segments well inside the box are not cut (clipbox.h).
  grz::inner_box inner(bx, by);
  if (inner.holds(x[0], y[0]) && inner.holds(x[1], y[1])) {
    *code = 0;
    return;
  }
  float tx = 0.0001f * (xmax - xmin), ty = 0.0001f * (ymax - ymin);
  bool outside = false;
  for (int i = 0; i < 2; i++)
    if (x[i] < xmin - tx || x[i] > xmax + tx || y[i] < ymin - ty || y[i] > ymax + ty) outside = true;
  f_int c = 0;
  // y edges: bottom then (after left) top.
  auto yedge = [&](float yv, bool lower) {
    if (std::fabs(oy[1] - oy[0]) < ty || oy[1] == oy[0]) return;
    float t = (yv - oy[0]) / (oy[1] - oy[0]);
    if (!(t >= 0 && t <= 1)) return;
    float xc = ox[0] + (ox[1] - ox[0]) * t;
    if (!(xc >= xmin && xc <= xmax)) return;
    int end = lower ? (oy[0] < oy[1] ? 0 : 1) : (oy[1] < oy[0] ? 0 : 1);
    ox[end] = xc, oy[end] = yv;
    c++;
  };
  auto xedge = [&](float xv, bool left) {
    if (std::fabs(ox[1] - ox[0]) < tx || ox[1] == ox[0]) return;
    float t = (xv - ox[0]) / (ox[1] - ox[0]);
    if (!(t >= 0 && t <= 1)) return;
    float yc = oy[0] + (oy[1] - oy[0]) * t;
    if (!(yc >= ymin && yc <= ymax)) return;
    int end = left ? (ox[0] < ox[1] ? 0 : 1) : (ox[1] < ox[0] ? 0 : 1);
    ox[end] = xv, oy[end] = yc;
    c++;
  };
  yedge(ymin, true);
  xedge(xmin, true);
  yedge(ymax, false);
  xedge(xmax, false);
  bool same = ox[0] == x[0] && ox[1] == x[1] && oy[0] == y[0] && oy[1] == y[1];
  if (!outside && same) c = 0;
  else if (c == 0) c = -1;
  *code = c;
}

namespace {
void put_text(const char *s, long n) {
  const f_int len = n, q = 0;
  if (n > 0) encs00_(s, &len, &q, n);
}
void put_free(float v) {
  const f_int w = 0, d = 0, code = F_OMITTED;
  encr00_(&v, &w, &d, &code);
}
}  // namespace

/* Reports a point out of bounds on the error unit. */
void zobdsz_(const char *name, const float *x, const float *y, f_charlen) {
  if ((long)AM(G_ERR) < 0) return;
  fort_encode_clear();
  put_text(name, (long)std::strlen(name));
  put_text(" out of bounds X=", 17);
  put_free(*x);
  put_text(" Y=", 3);
  put_free(*y);
  const f_int unit = 2;
  prtfil_(&unit);
}

/* Reports a text string out of bounds on the error unit (two lines). */
void ztobdz_(const char *text, const f_int *n, const float *x, const float *y, f_charlen) {
  if ((long)AM(G_ERR) < 0) return;
  fort_encode_clear();
  const f_int unit = 2;
  put_text("Text string: ", 13);
  put_text(text, (long)*n);
  prtfil_(&unit);
  put_text(" out of bounds at X=", 20);
  put_free(*x);
  put_text(" Y=", 3);
  put_free(*y);
  prtfil_(&unit);
}
