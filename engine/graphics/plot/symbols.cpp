/*
 * symbols.cpp — symbol plots (zsymbo_): a circle, square, rectangle, star,
 * thermometer or box plot at each point, each described by one row of a
 * parameter matrix whose argument name picks the kind.  Sizes are scaled so
 * that the largest is `inches` inches: the drawing is done with user units
 * temporarily set to inches from the lower left corner of the plot region,
 * so the symbols keep their shape whatever the user scales.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/interface/fortran_util.h"
#include "graphics/plot/frame.h"

extern "C" {
S_EXPORT f_int zsymbo_(f_int *w);
S_EXPORT void typlot_(const float *x, const float *y, const f_int *n, const char *type, f_charlen len);
S_EXPORT void timaxz_(const f_int *axis, const char *style, const float *start, const float *end, const float *f,
                      const f_int *mode, f_charlen len);
}

using plot::W;

namespace {

plot::Saved symbols_state;

const char *const kKinds[6] = {"circles", "squares", "rectangles", "stars", "thermometers", "boxplots"};
const long kScale[6] = {1, 1, 2, 0, 2, 4};

bool na(float v) { return grz::missing(v); }

/* The parameter matrix by columns. */
struct Params {
  std::vector<float> v;
  long n = 0, m = 0;
  float &at(long i, long j) { return v[(size_t)(i + j * n)]; }
};

/* Points and sizes to inches from the lower left corner of the plot region (usr and uin as they are). */
void transf_(std::vector<float> &x, std::vector<float> &y, Params &P, float inches, long nscale) {
  if (inches == 0) return;
  float u1 = AM(G_USR), u3 = AM(G_USR + 2), ux = AM(G_UIN), uy = AM(G_UIN + 1);
  grz::set_usr(0, AM(G_PIN), 0, AM(G_PIN + 1));
  long ns = std::min(P.m, nscale);
  if (nscale > 0) {
    float big = 0;
    for (long j = 0; j < ns; j++)
      for (long i = 0; i < P.n; i++)
        if (!na(P.at(i, j))) big = std::max(big, P.at(i, j));
    if (big > 0)
      for (long j = 0; j < ns; j++)
        for (long i = 0; i < P.n; i++)
          if (!na(P.at(i, j))) P.at(i, j) *= inches / big;
  }
  for (long j = ns; j < P.m; j++)
    for (long i = 0; i < P.n; i++)
      if (!na(P.at(i, j))) P.at(i, j) *= inches;
  for (size_t i = 0; i < x.size(); i++)
    if (!na(x[i]) && !na(y[i])) x[i] = (x[i] - u1) * ux, y[i] = (y[i] - u3) * uy;
}

/* The same on an existing plot: coordinates by the plot size over the user range. */
void conver_(std::vector<float> &x, std::vector<float> &y, Params &P, float inches, long nscale) {
  if (inches == 0) return;
  float u1 = AM(G_USR), u2 = AM(G_USR + 1), u3 = AM(G_USR + 2), u4 = AM(G_USR + 3);
  float px = AM(G_PIN), py = AM(G_PIN + 1);
  std::vector<float> xs(x.size(), 0), ys(y.size(), 0);
  transf_(xs, ys, P, inches, nscale);  // sizes and the inch scale; the coordinates follow
  for (size_t i = 0; i < x.size(); i++) {
    if (!na(x[i])) x[i] = px / (u2 - u1) * (x[i] - u1);
    if (!na(y[i])) y[i] = py / (u4 - u3) * (y[i] - u3);
  }
}

/* The range of v -/+ s over the points where both are present. */
void limit_(const std::vector<float> &v, const float *s, float *lo, float *hi) {
  *lo = 1e38f, *hi = -1e38f;
  for (size_t i = 0; i < v.size(); i++)
    if (!na(v[i]) && !na(s[i])) *lo = std::min(*lo, v[i] - s[i]), *hi = std::max(*hi, v[i] + s[i]);
}

/* The range along one axis that leaves room for the largest symbol of `inches` inches. */
void range_of(const std::vector<float> &v, float *lo, float *hi);

void scalsy_(const std::vector<float> &v, const float *s, float inches, float pin, float *lo, float *hi) {
  float smax = 0, vlo, vhi;
  for (size_t i = 0; i < v.size(); i++)
    if (!na(s[i])) smax = std::max(smax, s[i]);
  // the range of the coordinates (the range routine's error when none is finite)
  range_of(v, &vlo, &vhi);
  float d = vhi - vlo;
  *lo = vlo, *hi = vhi;
  if (!(smax > 0)) return;
  for (int it = 0; it < 40; it++) {
    float e = inches / (pin * smax) * d;
    *lo = 1e38f, *hi = -1e38f;
    for (size_t i = 0; i < v.size(); i++)
      if (!na(v[i]) && !na(s[i])) *lo = std::min(*lo, v[i] - e * s[i]), *hi = std::max(*hi, v[i] + e * s[i]);
    if (std::fabs((*hi - *lo) - d) <= 1e-4f * d) break;
    d = *hi - *lo;
  }
}

void range_of(const std::vector<float> &v, float *lo, float *hi) {
  f_int n = (f_int)v.size();
  narang_(v.data(), &n, lo, hi);
}

void scaler_(const std::vector<float> &x, const std::vector<float> &y, Params &P, float inches, long nscale,
            float r[4]) {
  if (nscale > 0) {
    const float *sx = &P.at(0, 0), *sy = &P.at(0, std::min<long>(P.m, 2) - 1);
    if (inches == 0) {
      // coordinates without a finite value end the call with the range routine's error
      range_of(x, &r[0], &r[1]);
      range_of(y, &r[2], &r[3]);
      limit_(x, sx, &r[0], &r[1]);
      limit_(y, sy, &r[2], &r[3]);
    } else {
      scalsy_(x, sx, inches, AM(G_PIN), &r[0], &r[1]);
      scalsy_(y, sy, inches, AM(G_PIN + 1), &r[2], &r[3]);
    }
    return;
  }
  range_of(x, &r[0], &r[1]);
  range_of(y, &r[2], &r[3]);
  for (int a = 0; a < 2; a++) {
    float &lo = r[2 * a], &hi = r[2 * a + 1], pin = AM(G_PIN + a);
    if (inches == 0) {
      lo -= 1, hi += 1;
    } else {
      lo = lo - inches * (hi - lo) / (pin - 2 * inches);
      hi = hi + inches * (hi - lo) / (pin - 2 * inches);
    }
  }
}

void closed(std::initializer_list<float> xy) {
  std::vector<float> X, Y;
  bool ex = true;
  for (float v : xy) (ex ? X : Y).push_back(v), ex = !ex;
  X.push_back(X[0]), Y.push_back(Y[0]);
  f_int n = (f_int)X.size();
  linesz_(X.data(), Y.data(), &n);
}

void line(float x0, float y0, float x1, float y1) {
  float X[2] = {x0, x1}, Y[2] = {y0, y1};
  const f_int two = 2;
  linesz_(X, Y, &two);
}

void bx(float x, float y, float w, float h) {
  closed({x - w / 2, y + h / 2, x + w / 2, y + h / 2, x + w / 2, y - h / 2, x - w / 2, y - h / 2});
}

// Point i is drawn only where both its coordinates are present.
bool drawn(const std::vector<float> &x, const std::vector<float> &y, long i) {
  return !na(x[(size_t)i]) && !na(y[(size_t)i]);
}

// Whether any parameter of point i is NA.
bool any_missing(Params &P, long i) {
  bool any_na = false;
  for (long j = 0; j < P.m; j++) any_na = any_na || na(P.at(i, j));
  return any_na;
}

// Circles of the radii in column 1.
void circs_(const std::vector<float> &x, const std::vector<float> &y, Params &P) {
  for (long i = 0; i < P.n; i++) {
    if (!drawn(x, y, i)) continue;
    float cx = x[(size_t)i], cy = y[(size_t)i];
    float r = P.at(i, 0), a1 = 0, a2 = 360;
    if (!na(r)) plarcz_(&cx, &cy, &r, &a1, &a2);
  }
}

// Rectangles of the widths in column w and the heights in column h (the
// same column for squares).
void rects_(const std::vector<float> &x, const std::vector<float> &y, Params &P, long w, long h) {
  for (long i = 0; i < P.n; i++) {
    if (!drawn(x, y, i)) continue;
    float wd = P.at(i, w), ht = P.at(i, h);
    if (!na(wd) && !na(ht)) bx(x[(size_t)i], y[(size_t)i], wd, ht);
  }
}

// Stars: the m rays of each row, the tips of neighbouring rays joined.
void strs_(const std::vector<float> &x, const std::vector<float> &y, Params &P) {
  const long m = P.m;
  for (long i = 0; i < P.n; i++) {
    if (!drawn(x, y, i)) continue;
    float cx = x[(size_t)i], cy = y[(size_t)i];
    for (long k = 0; k < m; k++) {
      float rk = P.at(i, k);
      if (na(rk)) continue;
      float ak = (float)k * 6.283185f / (float)m, an = (float)((k + 1) % m) * 6.283185f / (float)m;
      float tx = cx + rk * std::cos(ak), ty = cy + rk * std::sin(ak);
      float rn = P.at(i, (k + 1) % m);
      if (na(rn)) {
        line(cx, cy, tx, ty);
      } else {
        float X[3] = {cx, tx, cx + rn * std::cos(an)}, Y[3] = {cy, ty, cy + rn * std::sin(an)};
        const f_int three = 3;
        linesz_(X, Y, &three);
      }
    }
  }
}

// Thermometers: width, height and the filled fraction (or the lower and
// upper fractions with four columns); fractions were scaled by inches.
void therms_(const std::vector<float> &x, const std::vector<float> &y, Params &P, float inches) {
  const float f_div = inches == 0 ? 1 : inches;
  for (long i = 0; i < P.n; i++) {
    if (!drawn(x, y, i) || any_missing(P, i)) continue;
    float cx = x[(size_t)i], cy = y[(size_t)i];
    float hw = P.at(i, 0) / 2, hh = P.at(i, 1) / 2;
    bx(cx, cy, 2 * hw, 2 * hh);
    line(cx - hw, cy, cx - 1.5f * hw, cy);
    line(cx + hw, cy, cx + 1.5f * hw, cy);
    float fl = P.m >= 4 ? P.at(i, 2) / f_div : 0, fu = (P.m >= 4 ? P.at(i, 3) : P.at(i, 2)) / f_div;
    float y0 = cy - (1 - 2 * fl) * hh, y1 = cy - (1 - 2 * fu) * hh;
    float X[4] = {cx - hw, cx + hw, cx + hw, cx - hw}, Y[4] = {y0, y0, y1, y1};
    const f_int four = 4;
    polyz_(X, Y, &four);
  }
}

// Box plots: width, height, the whiskers above and below, and the
// fraction at which the median line lies.
void boxes_(const std::vector<float> &x, const std::vector<float> &y, Params &P, float inches) {
  const float f_div = inches == 0 ? 1 : inches;
  for (long i = 0; i < P.n; i++) {
    if (!drawn(x, y, i) || any_missing(P, i)) continue;
    float cx = x[(size_t)i], cy = y[(size_t)i];
    float hw = P.at(i, 0) / 2, hh = P.at(i, 1) / 2;
    bx(cx, cy, 2 * hw, 2 * hh);
    line(cx, cy - hh, cx, cy - hh - P.at(i, 3));
    line(cx, cy + hh, cx, cy + hh + P.at(i, 2));
    float fm = P.at(i, 4) / f_div, ym = cy - (1 - 2 * fm) * hh;
    line(cx - hw, ym, cx + hw, ym);
  }
}

void draw(long kind, const std::vector<float> &x, const std::vector<float> &y, Params &P, float inches) {
  switch (kind) {
    case 0: circs_(x, y, P); break;
    case 1: rects_(x, y, P, 0, 0); break;
    case 2: rects_(x, y, P, 0, P.m - 1); break;
    case 3: strs_(x, y, P); break;
    case 4: therms_(x, y, P, inches); break;
    case 5: boxes_(x, y, P, inches); break;
  }
}

}  // namespace

/* Symbols at points, sized by the rows of a parameter matrix. */
f_int zsymbo_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, symbols_state);
  plot::Frame f(*w, symbols_state,
                {"x", "y", "circles", "squares", "rectangles", "stars", "thermometers", "boxplots", "add", "inches",
                 "PAR", "xlim", "ylim"});
  long ex = f.find("x", true);
  plot::Reals x, y;
  bool times;
  float tsp[3];
  if (f.xy(ex, "y", true, &x, &y, &times, tsp)) return 3;
  if (x.n() != y.n()) return f.error("Lengths of x and y do not match");
  long kind = -1, es = 0;
  for (long k = 1; k <= W(f.d + 2) && kind < 0; k++) {
    long e = f.d + 4 * k + 4;
    if (W(e) == 0 || W(e) == 1) continue;
    std::string nm = fort_char(W(e));
    if (nm.empty()) continue;
    long exact = -1, partial = -1, count = 0;
    for (long j = 0; j < 6; j++) {
      if (nm == kKinds[j]) exact = j;
      else if (std::string(kKinds[j]).compare(0, nm.size(), nm) == 0) partial = j, count++;
    }
    long j = exact >= 0 ? exact : count == 1 ? partial : -1;
    if (j >= 0) {
      kind = j;
      es = e;
      W(e) = 1;
    }
  }
  if (kind < 0) return f.error("Missing symbol name (circles rectangles squares stars thermometers boxplots)");
  Params P;
  {
    f_int p = es, data, dim, mode = 3, naok = 1;
    coemas_(&p, &data, &dim, &mode, &naok);
    plot::Vec dv{data}, mv{dim};
    P.v.assign(dv.r(), dv.r() + dv.n());
    P.n = mv.n() >= 2 ? mv.w()[0] : dv.n();
    P.m = mv.n() >= 2 ? mv.w()[1] : 1;
  }
  if (P.n != x.n()) return f.error("Number of symbol parameters must match number of points");
  bool add = f.int_first(f.find("add", true), 1, 0) != 0;
  float inches = f.real_first(f.find("inches", true), 1);
  f.start_par();
  if (kind == 4 && P.m < 3) return f.error("Thermometers need width height fill");
  if (kind == 5 && P.m < 5) return f.error("Boxplots need width height top bottom fraction");
  const long nscale = kScale[kind];
  {
    float lo, hi;
    range_of(P.v, &lo, &hi);
    if (lo < 0) return f.error("Parameters may not be negative");
    if (P.m > nscale) {
      std::vector<float> rest(P.v.begin() + nscale * P.n, P.v.end());
      range_of(rest, &lo, &hi);
      if (lo < 0 || hi > 1) return f.error("parameters not properly scaled between 0 and 1");
    }
  }
  float usr[4];
  if (!add) {
    float r[4];
    scaler_(x.v, y.v, P, inches, nscale, r);
    long e_xlim = f.find("xlim", false), e_ylim = f.find("ylim", false);
    if (e_xlim) {
      plot::Vec v = f.vec(e_xlim, 3, false);
      if (v.n() < 2) return f.error("Bad Xlim");
      r[0] = v.r()[0], r[1] = v.r()[1];
    }
    if (e_ylim) {
      plot::Vec v = f.vec(e_ylim, 3, false);
      if (v.n() < 2) return f.error("Bad Ylim");
      r[2] = v.r()[0], r[3] = v.r()[1];
    }
    beginz_();
    const f_int one = 1, two = 2, mode = 2;
    f_int lx = (f_int)AM(G_LAB), ly = (f_int)AM(G_LAB + 1);
    stdaxz_(&two, " ", &r[2], &r[3], &ly, &mode, 1);
    if (times) timaxz_(&one, " ", &tsp[0], &tsp[1], &tsp[2], &mode, 1);
    else stdaxz_(&one, " ", &r[0], &r[1], &lx, &mode, 1);
    for (int i = 0; i < 4; i++) usr[i] = AM(G_USR + i);
    transf_(x.v, y.v, P, inches, nscale);
  } else {
    for (int i = 0; i < 4; i++) usr[i] = AM(G_USR + i);
    conver_(x.v, y.v, P, inches, nscale);
  }
  draw(kind, x.v, y.v, P, inches);
  for (int i = 0; i < 4; i++) AM(G_USR + i) = usr[i];
  zscalz_();
  if (!add) return f.chain("axes");
  return f.finish();
}
