/*
 * figures.cpp — figure-level routines: boxes around the plot, box-plot
 * placement, arcs and pies, series by type letter, histogram helpers, the
 * picture transform and the logo.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/interface/fortran/fortran.h"
#include "graphics/grz/grz.h"
#include "graphics/grz/usamap.h"

// Draws whole figures and computes the layouts behind them, working from the current device's
// parameter block and handing the results to the line, point, polygon and text routines. Arcs
// share one step rule: piez_ collects slice edges through gnarcz_, while plarcz_ draws its arc
// directly. slogo_ first calls pictur_, which fills ptrans_ and pparam_, and then draws in picture
// units. State also lasts between calls in bxxvz_, whose scale is set by the first call of a
// series, and in the index that the caller of usabdy_ passes back.
extern "C" float ptrans_[6];
extern "C" {
// The last arguments of pictur_ as given; ptrans_ holds the coefficients worked out from them.
__attribute__((visibility("default"))) float pparam_[4];
}

namespace {

// The length goes out twice, once by reference and once as the hidden Fortran length. Control does
// not come back, so callers need no cleanup path after it.
[[noreturn]] void fail(const char *line) {
  const f_int unit = 2, n = (f_int)std::strlen(line);
  ptline_(&unit, line, &n, n);
  zzabt_();
}

/* The angular step of arcs, in radians. */
float arc_step(float r) {
  // The radius is measured along the axis with the larger scale. Beyond a tenth of the smaller
  // plot side the step shrinks with the fourth root of the radius, so 16 times the radius halves
  // it. The limits are 1 and 45 degrees; callers must ensure r > 0.
  float R = std::max(AM(G_UIN), AM(G_UIN + 1)) * r;
  float s = 4 * std::sqrt(std::min(AM(G_RSZ), AM(G_RSZ + 1)) * AM(G_SMO) *
                          std::sqrt(std::max(0.1f, R / std::min(AM(G_PIN), AM(G_PIN + 1)))) / R);
  return std::clamp(s, 0.0174533f, 0.785398f);
}

}  // namespace

// These four are not declared in grz.h, so a caller's own declaration must match the signatures
// here.
extern "C" S_EXPORT void pictur_(const float *x0, const float *y0, const float *scale, const float *angle);
extern "C" S_EXPORT void slogo_(const float *x0, const float *y0, const float *scale);
extern "C" S_EXPORT void typlot_(const float *x, const float *y, const f_int *n, const char *type, f_charlen len);
extern "C" S_EXPORT void piez_(const float *x, const f_int *n, const f_int *labels, const float *scale,
                               const float *dmin, const float *dmax, const f_int *explode, const float *angles,
                               const float *densities, const float *colours, const f_int *rotate);

/* n nested boxes around the plot region, by box type. */
void bboxz_(const f_int *n) {
  if (*n < 1) return;
  float x1 = AM(G_USR), x2 = AM(G_USR + 1), y1 = AM(G_USR + 2), y2 = AM(G_USR + 3);
  float dx = AM(G_RSZ) / AM(G_UIN), dy = AM(G_RSZ + 1) / AM(G_UIN + 1);
  // The flag is switched off at the end only if it was switched on here, so a caller that already
  // had it on keeps it.
  bool entered = !(AM(G_OMO) > 0.5f);
  const f_int on = 1, off = 0;
  if (entered) spomoz_(&on);
  int bty = (int)AM(G_BTY);
  for (f_int k = 0; k < *n; k++) {
    // The corners run from top left down, right and up, and P4 repeats P0 to close the box. Type
    // 'c' needs two strokes because its open side lies between P2 and P3.
    float X[5] = {x1, x1, x2, x2, x1}, Y[5] = {y2, y1, y1, y2, y2};  // P0 .. P4
    auto draw = [&](std::initializer_list<int> idx) {
      std::vector<float> px, py;
      for (int i : idx) px.push_back(X[i]), py.push_back(Y[i]);
      f_int m = (f_int)px.size();
      linesz_(px.data(), py.data(), &m);
    };
    bool drawn = true;
    switch (bty) {
      case 'o': draw({0, 1, 2, 3, 4}); break;
      case 'l': draw({0, 1, 2}); break;
      case '7': draw({2, 3, 4}); break;
      case 'c': draw({3, 4}), draw({0, 1, 2}); break;
      case 'u': draw({0, 1, 2, 3}); break;
      default: drawn = false;
    }
    // An unknown type draws nothing, but the loop is left rather than the function, so the flag is
    // still put back.
    if (!drawn) break;
    x1 += dx, x2 -= dx, y1 += dy, y2 -= dy;
  }
  if (entered) spomoz_(&off);
}

void boxz_(void) {
  const f_int one = 1;
  bboxz_(&one);
}

/* Equal-width placement of box k on the 0 .. 100 axis. */
void bxxfz_(const f_int *nbox, const f_int *k, float *centre, float *half) {
  // A box is 2a wide and the gaps are a, which makes 3 nbox + 1 units across the axis. For 3 boxes
  // a is 10 and the centres are 20, 50 and 80.
  float a = 100.0f / (3 * (float)*nbox + 1);
  *half = a;
  *centre = a * (3 * (float)*k - 1);
}

/* Placement of box k by relative widths; the scale is fixed on the first call of a series. */
void bxxvz_(const f_int *nbox, const f_int *k, const float *w, const f_int *started, float *centre, float *half) {
  // Scale and gap survive between calls, so a series must begin with *started at 0 and be finished
  // before another begins.
  static float f = 1, ss = 0;
  if (*started == 0) {
    float T = 0;
    for (f_int i = 0; i < *nbox; i++) T += w[i];
    // The nbox + 1 gaps together take half the total width of the boxes. Widths 1 and 2 give g =
    // 0.5, f = 22.2 and a gap of 11.1, so the centres are 22.2 and 66.7.
    float g = T / (2 * (float)*nbox + 2);
    f = 100 / (T + (float)(*nbox + 1) * g);
    ss = g * f;
  }
  *half = f * w[*k - 1] / 2;
  float c = ss;
  for (f_int i = 0; i + 1 < *k; i++) c += f * w[i] + ss;
  *centre = c + *half;
}

/* Points of an arc (angles in degrees); m is the room in and the count out. */
void gnarcz_(const float *cx, const float *cy, const float *r, const float *a1, const float *a2, float *X, float *Y,
             f_int *m) {
  if (!(*r > 0)) {
    *m = 0;
    return;
  }
  float s = arc_step(*r);
  float t1 = *a1 * 0.0174533f, t2 = *a2 * 0.0174533f;
  // The points are the angles t1 + i s below t2 and then t2 itself: count the points, not
  // the steps, against the room.
  if (!((t2 - t1) / s <= (float)*m + 2)) fail("Error: not enough storage for arc segments");
  // The count uses the same expression as the loop that fills the arrays. From 0 to 100 degrees in
  // steps of 45 it gives 4 points: 0, 45, 90 and 100. If t2 is not above t1, only the point at t2
  // is produced.
  f_int need = 1;
  while (t1 + (float)(need - 1) * s < t2) need++;
  if (need > *m) fail("Error: not enough storage for arc segments");
  f_int k = 0;
  for (; k + 1 < need; k++) {
    float t = t1 + (float)k * s;
    X[k] = *cx + *r * std::cos(t);
    Y[k] = *cy + *r * std::sin(t);
  }
  X[k] = *cx + *r * std::cos(t2);
  Y[k] = *cy + *r * std::sin(t2);
  *m = k + 1;
}

/* Draws an arc in pieces of up to 20 points that join. */
void plarcz_(const float *cx, const float *cy, const float *r, const float *a1, const float *a2) {
  if (!(*r > 0)) return;
  float s = arc_step(*r);
  float lo = std::min(*a1, *a2) * 0.0174533f, hi = std::max(*a1, *a2) * 0.0174533f;
  float X[20], Y[20];
  f_int k = 0;
  auto put = [&](float t) {
    // The buffer is drawn when the 21st point arrives, and its last point becomes the first of the
    // next piece, so no gap opens between them.
    if (k == 20) {
      linesz_(X, Y, &k);
      X[0] = X[19], Y[0] = Y[19];
      k = 1;
    }
    X[k] = *cx + *r * std::cos(t);
    Y[k] = *cy + *r * std::sin(t);
    k++;
  };
  for (long i = 0;; i++) {
    float t = lo + (float)i * s;
    if (!(t < hi)) break;
    put(t);
  }
  put(hi);
  // With equal angles a single point is left and nothing is drawn.
  if (k > 1) linesz_(X, Y, &k);
}

/* Plots a series by type letter, in runs of points without NA. */
void typlot_(const float *x, const float *y, const f_int *n, const char *type, f_charlen) {
  char t = type[0];
  if (t == 'n') return;
  f_int i = 0;
  while (i < *n) {
    while (i < *n && (grz::missing(x[i]) || grz::missing(y[i]))) i++;
    f_int s = i;
    while (i < *n && !grz::missing(x[i]) && !grz::missing(y[i])) i++;
    f_int m = i - s;
    // An empty run occurs only when trailing missing points have used up the series.
    if (m == 0) break;
    const float *px = x + s, *py = y + s;
    switch (t) {
      case 'p': pointz_(px, py, &m); break;
      case 'l':
        if (m > 1) linesz_(px, py, &m);
        break;
      case 'o':
        pointz_(px, py, &m);
        if (m > 1) linesz_(px, py, &m);
        break;
      case 'b':
        pointz_(px, py, &m);
        if (m > 1) dlinez_(px, py, &m);
        break;
      case 'h': hdlinz_(px, py, &m); break;
      case 's':
      case 'S':
        if (m > 1) {
          f_int k = m - 1;
          // Type 's' goes across first and then up: the corner between two points has the next x
          // and the present y.
          std::vector<float> mx(px + 1, px + m), my(py, py + k);
          if (t == 's') {
            segmtz_(px, py, mx.data(), py, &k);
            segmtz_(mx.data(), py, px + 1, py + 1, &k);
          } else {
            // Type 'S' goes up first, so its corner has the present x and the next y.
            std::vector<float> ux(px, px + k), uy(py + 1, py + m);
            segmtz_(px, py, ux.data(), uy.data(), &k);
            segmtz_(ux.data(), uy.data(), px + 1, py + 1, &k);
          }
        }
        break;
      default: fail("Error: Invalid type");
    }
  }
}

/* A pie chart; user units become inches from the centre of the plot region. */
void piez_(const float *x, const f_int *n, const f_int *labels, const float *scale, const float *dmin,
           const float *dmax, const f_int *explode, const float *angles, const float *densities,
           const float *colours, const f_int *rotate) {
  const f_int room = 361, cap = room + 3, mode = 3, two = 2;
  // A slice holds its centre, up to 361 arc points and a closing point.
  f_int ix = jstkgt_(&cap, &mode), iy = jstkgt_(&cap, &mode);
  float *X = fort_real(ix), *Y = fort_real(iy);
  float srt = AM(G_SRT), adj = AM(G_ADJ), col = AM(G_COL), ch = AM(G_CIN + 1);
  float pw = AM(G_PIN), ph = AM(G_PIN + 1);
  // The origin moves to the centre of the plot region and a unit is an inch on both axes, which
  // keeps the pie round. This scale stays in force after the return.
  grz::set_usr(-pw / 2, pw / 2, -ph / 2, ph / 2);
  float r = std::min(pw, ph) / 2 * *scale;
  float S = 0;
  // Negative values count by their size. Values 1, 1 and 2 give k = 90 and slices of 90, 90 and
  // 180 degrees.
  for (f_int i = 0; i < *n; i++) S += std::fabs(x[i]);
  float k = 360 / S, before = 0;
  for (f_int j = 0; j < *n; j++) {
    float a1 = k * before, a2 = k * (before + std::fabs(x[j]));
    before += std::fabs(x[j]);
    float u = 0, v = 0;
    // An exploded slice moves outward by a tenth of the radius along its middle angle.
    if (explode[j]) {
      float mid = (a1 + a2) / 2 * 0.0174533f;
      u = 0.1f * r * std::cos(mid), v = 0.1f * r * std::sin(mid);
    }
    X[0] = u, Y[0] = v;
    f_int m = 361;
    gnarcz_(&u, &v, &r, &a1, &a2, X + 1, Y + 1, &m);
    f_int np = 1 + m;
    // The closing edge is normally drawn by the next slice, which starts from the same centre
    // along the same angle. If either of the two is exploded their edges no longer coincide, so
    // this slice draws its own. The modulo pairs the last slice with the first.
    if (explode[j] || explode[(j + 1) % *n]) X[np] = u, Y[np] = v, np++;
    AM(G_COL) = colours[j];
    // Density 0 fills the slice, and any other density draws its outline, to which a positive one
    // adds hatching. Fewer than three points cannot form an area and are drawn as a line.
    if (densities[j] != 0 || np - 1 < 2) {
      linesz_(X, Y, &np);
    } else {
      polyz_(X, Y, &np);
    }
    if (densities[j] > 0 && np - 1 >= 2) {
      float sp = 1 / densities[j];
      hatch_(X, Y, &np, &sp, &angles[j]);
    }
  }
  AM(G_COL) = col;
  if (*n > 0 && labels[0] != 0) {
    grz::set_xpd(1);
    before = 0;
    for (f_int i = 0; i < *n; i++) {
      float ax = std::fabs(x[i]);
      if (x[i] == 0) continue;
      float mdeg = k * (before + ax / 2);
      before += ax;
      float m = mdeg * 0.0174533f;
      float u = 0, v = 0;
      if (explode[i]) u = 0.1f * r * std::cos(m), v = 0.1f * r * std::sin(m);
      // The label distance, in radii, is the character height over the slice's arc length, so
      // narrow slices push their labels outward. At height 0.15 and r = 1 a quarter slice gives
      // 0.095 and a 2 percent slice 1.19, before the limits apply. dmin must not exceed dmax.
      float d = std::clamp(ch / (ax / S * r * 2 * 3.14159f), *dmin, *dmax);
      bool left = std::cos(m) < 0;
      // Labels on the left half are right-justified so that they run away from the pie. Rotated
      // ones are also turned by 180 degrees to stay upright: 135 becomes -45.
      AM(G_ADJ) = left ? 1 : 0;
      if (*rotate) {
        AM(G_SRT) = AM(G_CRT) = left ? mdeg - 180 : mdeg;
        zcsizz_();
      }
      float lx = u + d * r * std::cos(m), ly = v + d * r * std::sin(m);
      const char *s = fort_char(labels[i]);
      textz_(&lx, &ly, s, (f_charlen)std::strlen(s));
    }
    grz::set_xpd(0);
  }
  AM(G_SRT) = AM(G_CRT) = srt;
  zcsizz_();
  AM(G_ADJ) = adj;
  jstkrl_(&two);
}

/* Break points of a histogram; the first break lies below the smallest value. */
void hhbrkz_(const float *x, const f_int *n, const f_int *nclass, f_int *nbreaks, float *breaks) {
  if (*n < 1) return;
  float lo, hi;
  rangev_(x, n, &lo, &hi);
  float a = lo, b = hi, step;
  f_int c = *nclass - 1;
  for (int tries = 0; tries < 10000; tries++) {
    // zuintz_ writes to its arguments, so each try works on copies. If its lower limit is not
    // strictly below the data, the start is lowered slightly and the limits are computed again.
    f_int cc = c;
    float aa = a, bb = b;
    zuintz_(&aa, &bb, &cc, &step);
    if (aa < lo) {
      a = aa, b = bb;
      break;
    }
    a = (a == b) ? a - 1 : a - 0.001f * (b - a);
  }
  f_int t = 0;
  for (f_int i = 0; i < *n; i++) {
    float e = x[i] - a + 5e-8f;
    // Counts values within about 5e-8 of a break; the small shift catches those just under one as
    // well.
    if (e - std::trunc(e / step) * step < 1e-7f) t++;
  }
  // When more than about a third of the values sit on breaks, half a step moves them to the middle
  // of their classes. For 9 values that takes at least 4.
  if (*n >= 3 && t > (*n + 2) / 3) a -= step / 2;
  f_int k = 0;
  breaks[k++] = a;
  // The last break ends up strictly above the largest value. The number of breaks is not checked,
  // so the caller's array must have room for them.
  while (!(breaks[k - 1] > hi)) {
    breaks[k] = breaks[k - 1] + step;
    k++;
  }
  *nbreaks = k;
}

/* Number of histogram classes by Doane's rule. */
void hhdonz_(const float *x, const f_int *n, f_int *nclass, float *extra) {
  if (*n < 1) return;
  *nclass = (f_int)(std::log10((double)*n) / 0.30103 + 2);
  // For one or two values, and below for values without spread, *extra is not written and *nclass
  // keeps its first term.
  if (*n <= 2) return;
  double mean = 0;
  for (f_int i = 0; i < *n; i++) mean += x[i];
  mean /= (double)*n;
  double m2 = 0, m3 = 0;
  for (f_int i = 0; i < *n; i++) {
    double d = x[i] - mean;
    m2 += d * d;
    m3 += d * d * d;
  }
  m2 /= (double)*n;
  if (!(m2 > 0)) return;
  double nn = (double)*n;
  // m3 is still a plain sum here while m2 is already a mean. g is the absolute skewness and sg its
  // standard error. With n = 100 and g = 0.75, sg is 0.238 and the correction log2(4.15) rounds to
  // 2, so 8 classes become 10.
  double g = std::sqrt((m3 / nn) * (m3 / nn) / (m2 * m2 * m2));
  double sg = std::sqrt(6 * (nn - 2) / ((nn + 1) * (nn + 3)));
  *extra = (float)(long)(std::log10(1 + g / sg) / 0.30103 + 0.5);
  *nclass += (f_int)*extra;
}

/* The picture transform: a picture unit is scale em, rotated about (x0, y0). */
void pictur_(const float *x0, const float *y0, const float *scale, const float *angle) {
  pparam_[0] = *x0, pparam_[1] = *y0, pparam_[2] = *scale, pparam_[3] = *angle;
  // The angle is in degrees, counterclockwise. The em is taken per axis, so the rotation keeps its
  // shape where x and y scales differ. At 90 degrees and scale 2 the picture point (1, 0) lands 2
  // em above (x0, y0).
  float q = *angle * 0.0174533f, ex = AM(G_1EM), ey = AM(G_1EM + 1);
  ptrans_[0] = *scale * ex * std::cos(q);
  ptrans_[1] = -*scale * ex * std::sin(q);
  ptrans_[2] = *x0;
  ptrans_[3] = *scale * ey * std::sin(q);
  ptrans_[4] = *scale * ey * std::cos(q);
  ptrans_[5] = *y0;
}

/* The logo at (x0, y0). */
void slogo_(const float *x0, const float *y0, const float *scale) {
  static const float half[22][2] = {
      {0.4314f, 0.1658f},  {0.4224f, 0.2151f},  {0.4023f, 0.2554f},  {0.3720f, 0.3047f},  {0.3194f, 0.3584f},
      {0.2465f, 0.3943f},  {0.1625f, 0.4257f},  {0.0840f, 0.4436f},  {0, 0.4525f},        {-0.0840f, 0.4436f},
      {-0.1625f, 0.4257f}, {-0.2465f, 0.3943f}, {-0.3194f, 0.3584f}, {-0.3720f, 0.3047f}, {-0.4023f, 0.2554f},
      {-0.4224f, 0.2151f}, {-0.4314f, 0.1658f}, {-0.4180f, 0.1210f}, {-0.4034f, 0.0807f}, {-0.3675f, 0.0403f},
      {-0.3339f, 0.0045f}, {-0.2936f, 0}};
  const float zero = 0;
  pictur_(x0, y0, scale, &zero);
  float cx[44], cy[44];
  // The second half is stored in reverse, so the curve runs on from (-0.2936, 0) to (0.2936, 0)
  // through the centre.
  for (int k = 0; k < 22; k++) {
    cx[k] = half[k][0], cy[k] = half[k][1];
    cx[43 - k] = -half[k][0], cy[43 - k] = -half[k][1];  // point 45 - k mirrors point k
  }
  const f_int n44 = 44, n5 = 5;
  linesp_(cx, cy, &n44);
  float sx[5] = {-0.5f, 0.5f, 0.5f, -0.5f, -0.5f}, sy[5] = {-0.5f, -0.5f, 0.5f, 0.5f, -0.5f};
  linesp_(sx, sy, &n5);
}

/* Hands out map outlines one by one (index 0 .. 74, then count 0), or draws them:
 * index -1 all 75, below -1 the national outline (outlines 1 to 24) only. */
void usabdy_(float *x, float *y, f_int *count, f_int *index) {
  // Count 0 ends the series and the index returns to 0, so the next call starts over.
  if (*index >= 75) {
    *count = 0;
    *index = 0;
    return;
  }
  if (*index >= 0) {
    // usa_start counts from 1, and the entry after an outline's own marks its end. The caller's
    // arrays must hold the longest outline.
    long a = usa_start[*index] - 1, b = usa_start[*index + 1] - 1;
    for (long i = a; i < b; i++) x[i - a] = usa_x[i], y[i - a] = usa_y[i];
    *count = b - a;
    ++*index;
    return;
  }
  long last = *index == -1 ? 75 : 24;
  for (long k = 0; k < last; k++) {
    long a = usa_start[k] - 1;
    f_int n = usa_start[k + 1] - usa_start[k];
    linesz_(usa_x + a, usa_y + a, &n);
  }
}
