/*
 * pie.cpp — pie charts, arcs of circles for them and filled, outlined
 * circular arcs for the symbol plots.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"
#include "graphlib/grzlib.h"

using namespace gr;

// Draws pie charts and closed circular arcs as polygons and polylines, with all angles counted in
// degrees at the interfaces. S_pie checks the arguments, applies the in-line parameters, converts
// the values, labels and styles to plain arrays and hands them to grz_piez, which draws the slices
// and then the labels. Slice outlines come from grz_gnarcz and symbol arcs from grz_plarcz; both
// take their step from arc_step, so smoothness follows the device and the smo parameter. Colour,
// rotation and adjustment are shared graphics state, so they are saved before drawing and put back
// afterwards. The in-line parameters likewise have to be put back whether the pie is drawn or
// refused.
extern "C" S_EXPORT void zpolyz_c(float *x, float *y, s_int *n);
GRZ_EXPORT s_object *S_title(s_object *call, s_object *args, s_evaluator *ev);
void setcolor_fromrgb(int64_t *values, long i, long n);

namespace {
/* The angular step of arcs of radius r on the current device. */
double arc_step(float r) {
  float ux, uy, px, py;
  get_uin(&ux, &uy);
  get_pin(&px, &py);
  double rsz = std::min(get_am(G_RSZ), get_am(G_RSZ + 1)), smo = get_am(G_SMO);
  double u = std::max(ux, uy);
  // The step shrinks as u * r grows, so large arcs get more points. The clamp keeps it between 1
  // and 45 degrees: a full circle takes from 8 to 360 steps, and the callers' buffers and limits
  // rely on that upper figure.
  double s = 4 * std::sqrt(rsz * smo * std::sqrt(std::max(0.1, u * r / std::min(px, py))) / (u * r));
  return std::clamp(s, M_PI / 180, M_PI / 4);
}
}  // namespace

/* The arc of radius r around (x, y) from a0 to a1 degrees into x[1..*m], y[1..*m].
 * The arrays hold capacity + 3 values: the caller's start point at index 0,
 * the arc, and one point a caller may append after it. */
GRZ_EXPORT void grz_gnarcz(float x, float y, float r, float a0, float a1, float *xs, float *ys, s_int *cap_m) {
  long capacity = *cap_m;
  // Written as a negated test so that a NaN radius is turned away along with zero and negative
  // ones; the count of 0 tells the caller that no point was stored.
  if (!(r > 0)) {
    *cap_m = 0;
    return;
  }
  double s = arc_step(r);
  double b0 = a0 * M_PI / 180, b1 = a1 * M_PI / 180;
  if (b1 < b0) s = -s;
  /* the points at b0, b0 + s, ... inside [b0, b1), then one at the end */
  long steps = 0;
  // Without this margin, rounding could count a 361st step in a full circle of 1-degree steps, and
  // a capacity of 360 would be refused.
  double eps = 1e-9 * std::fabs(s); /* an end reached but for rounding is the end */
  while (steps <= capacity + 1 && (s > 0 ? b0 + steps * s < b1 - eps : b0 + steps * s > b1 + eps)) steps++;
  // The loop above stops soon after the capacity is passed, so a very long arc reaches this error
  // without counting all its steps.
  if (steps + 1 > capacity + 1) S_error("not enough storage for arc segments");
  long j = 1;
  for (long k = 0; k < steps; k++, j++) {
    double phi = b0 + k * s;
    xs[j] = (float)(x + r * std::cos(phi)), ys[j] = (float)(y + r * std::sin(phi));
  }
  double end = std::max(b0, b1);
  xs[j] = (float)(x + r * std::cos(end)), ys[j] = (float)(y + r * std::sin(end));
  *cap_m = (s_int)j;
}

// Draws one arc as a filled polygon and then strokes its edge. The angles may come in either
// order. The index picks the element of border, fill, lty and lwd, and an empty or null vector
// leaves that attribute alone, except that without a fill the colour becomes "NA".
GRZ_EXPORT void grz_plarcz(float x, float y, float r, float a0, float a1, s_object *border, s_object *fill,
                           s_object *lty, s_object *lwd, long index) {
  if (!(r > 0)) return;
  kept_colour kc;
  kc.keep();
  double s = arc_step(r);
  double b0 = std::min(a0, a1) * M_PI / 180, b1 = std::max(a0, a1) * M_PI / 180;
  if (lty && lty->length > 0) setlty(lty, index, lty->length);
  if (lwd && lwd->length > 0) setlwd(lwd, index, lwd->length);
  std::vector<float> xs, ys;
  for (double phi = b0;; phi += s) {
    // The last step is cut back to b1 exactly, so the arc ends on its angle: 0 to 100 degrees in
    // steps of 45 gives 0, 45, 90 and 100.
    if (!(phi < b1)) phi = b1;
    xs.push_back((float)(x + r * std::cos(phi))), ys.push_back((float)(y + r * std::sin(phi)));
    // A full circle at the finest step needs about 361 points and passes. The cap also ends the
    // loop when b1 is NaN, since phi == b1 would then never hold.
    if (xs.size() > 400) S_error("internal error: asking for too many points in circle");
    if (phi == b1) break;
  }
  if (fill && fill->length > 0) setcolor(fill, index, fill->length);
  else set_col_fromstr("NA");
  s_int m = (s_int)xs.size();
  zpolyz_c(xs.data(), ys.data(), &m);
  // The fill colour must go before the edge is drawn; with no border given, the edge takes the
  // caller's colour.
  kc.put_back();
  if (border && border->length > 0) setcolor(border, index, border->length);
  grz_linesz(xs.data(), ys.data(), m);
}

// Draws n slices anticlockwise from angle 0, each in proportion to the absolute value of x, then
// the labels on top. It needs n of at least 1 and a finite total above 0, because it divides by
// the total and takes indices modulo n; S_pie checks both. The arrays explode, angle and density
// hold n values each, while the ncol colours are recycled.
void grz_piez(const float *x, long n, char *const *labels, float size, float inner, float outer,
              const unsigned char *explode, const float *angle, const float *density, int64_t *rgba, long ncol,
              long rotate) {
  kept_colour kc;
  kc.keep();
  float srt = get_srt(), adj = get_adj(), csi = get_csi();
  float px, py;
  get_pin(&px, &py);
  // User coordinates become inches with the origin in the centre of the plot, which keeps the pie
  // round on a plot that is not square. With a 6 by 4 inch plot and size 0.75 the radius below is
  // 1.5.
  set_usr(-px / 2, px / 2, -py / 2, py / 2);
  float r = std::min(px, py) * 0.5f * size;
  double total = 0;
  for (long i = 0; i < n; i++) total += std::fabs(x[i]);
  // Degrees per unit of x: values 1, 1, 2 give k = 90 and slices 0 to 90, 90 to 180 and 180 to
  // 360.
  double k = 360 / total;
  // Room for 360 steps plus three points: the centre at index 0, the arc's end point at up to 361
  // and the closing centre at up to 362.
  std::vector<float> xs(363), ys(363);
  double c = 0;
  for (long i = 0; i < n; i++) {
    float a0 = (float)(c * k), a1 = (float)((c + std::fabs(x[i])) * k);
    c += std::fabs(x[i]);
    float ox = 0, oy = 0;
    if (explode[i]) {
      // An exploded slice moves out by a tenth of the radius along its middle angle.
      double mu = (a0 + a1) / 2.0 * M_PI / 180;
      ox = (float)(std::cos(mu) * 0.1 * r), oy = (float)(std::sin(mu) * 0.1 * r);
    }
    s_int m = 360;
    grz_gnarcz(ox, oy, r, a0, a1, xs.data(), ys.data(), &m);
    xs[0] = ox, ys[0] = oy;
    // The outline starts at the centre, so it always has its first radius. The second is added
    // only where this slice or the next one is moved; otherwise the next slice's first radius is
    // the same line. The modulo makes slice 0 the neighbour of the last one.
    if (explode[i] || explode[(i + 1) % n]) {
      m++;
      xs[m] = ox, ys[m] = oy;
    }
    if (rgba && ncol > 0) setcolor_fromrgb(rgba, i % ncol, ncol);
    float d = density[i];
    // m is the index of the last point, so counting the centre at index 0 there are m + 1 points.
    s_int np = m + 1;
    if (d == 0 && m > 1) {
      zpolyz_c(xs.data(), ys.data(), &np);
      set_new(0);
    } else {
      grz_linesz(xs.data(), ys.data(), np);
    }
    if (d > 0 && m > 1 && bound.hatch) {
      float sp = 1 / d, an = angle[i];
      bound.hatch(xs.data(), ys.data(), &np, &sp, &an);
    }
    kc.put_back();
  }
  if (labels) {
    set_xpd(1);
    double sum = 0;
    for (long i = 0; i < n; i++) {
      if (!labels[i] || x[i] == 0) continue;
      // Half the value is added before the label and half after it, so sum stands at the middle of
      // the slice: values 1, 1, 2 put the labels at 45, 135 and 270 degrees.
      sum += std::fabs(x[i]) / 2;
      double th = sum * k, t = th * M_PI / 180;
      float ox = 0, oy = 0;
      if (explode[i]) ox = (float)(std::cos(t) * 0.1 * r), oy = (float)(std::sin(t) * 0.1 * r);
      // The character height over the slice's arc length gives the label's distance in radii, so
      // narrow slices push their labels outwards. With r = 1.5, csi = 0.15, inner 0.3 and outer
      // 1.1, a quarter slice gives 0.06 and is raised to 0.3, while a 1 percent slice gives 1.6
      // and is cut to 1.1.
      double f = csi / ((std::fabs(x[i]) / total) * r * 2 * 3.14159);
      f = std::clamp(f, (double)inner, (double)outer);
      // Text on the left half ends at its point and text on the right half starts there, so both
      // run outwards.
      set_adj(std::cos(t) < 0 ? 1 : 0);
      // Turning by 180 degrees on the left half keeps the text from standing upside down: a label
      // at 135 degrees is written at -45.
      if (rotate) set_srt(std::cos(t) < 0 ? th - 180 : th);
      grz_textz(labels[i], (float)(ox + std::cos(t) * f * r), (float)(oy + std::sin(t) * f * r));
      sum += std::fabs(x[i]) / 2;
    }
    set_xpd(0);
  }
  set_adj(adj), set_srt(srt);
  kc.put_back();
}

GRZ_EXPORT s_object *S_pie(s_object *call, s_object *args0, s_evaluator *ev) {
  gr::colour_warnings_once once;
  kept_colour kc;
  kc.keep();
  set_xlog(0), set_ylog(0);
  // check_arglist deletes elements from the list it is given, so it works on a copy and the
  // caller's arguments stay whole.
  s_object *args = copy_data(args0, nullptr, ev);
  check_arglist(args, ev, "pie");
  static const char *const own[] = {"x",   "style", "names", "labels", "explode", "main",
                                    "sub", "xlab",  "ylab",  "axes",   nullptr};
  // Runs before S_process_par, so an unknown name is refused while no in-line parameter has been
  // set yet. With no prefix list, the names in own must be spelled in full.
  check_arg_names(args, own, nullptr);
  // Element 0 of the result holds the former parameter values; each later exit hands it back to
  // S_process_par with mode 0.
  s_object *saved = S_process_par(call, args, ev, 1);
  s_object *x = nullptr, *style = nullptr, *labels = nullptr, *explode = nullptr, *col = nullptr, *angle = nullptr,
           *density = nullptr, *xd = nullptr;
  float size = 0.75f, inner = 0.3f, outer = 1.1f;
  long rotate = 1;
  for (long i = 0; i < args->length; i++) {
    s_object *a = arg_el(args, i);
    const char *t = tag_of(a);
    bool names = !std::strcmp(t, "names"), labs = !std::strcmp(t, "labels");
    if (!std::strcmp(t, "x")) {
      xd = coevec(a, S_MODE_ANY, 1, 0, ev);
      // The copy is taken before the conversion to single below, so the range check still has the
      // doubles as given.
      if (xd->mode == S_MODE_NUMERIC) xd = copy_data(xd, nullptr, ev);
      x = coevec(a, S_MODE_SINGLE, 1, 0, ev);
    }
    else if (!std::strcmp(t, "style")) {
      if (a->mode == S_MODE_LIST && a->length < 1) S_warning("style.pie argument length < 1");
      if (a->mode == S_MODE_LIST) style = a;
    } else if (names || labs) {
      if (a->mode != S_MODE_CHARACTER && a->mode != S_MODE_LIST) continue;
      // When both are given, labels wins in either order: a later labels replaces names, and a
      // later names is skipped.
      if (labels) {
        S_warning("argument \"name\"/\"labels\" specified more than once");
        if (names) continue;
      }
      labels = a;
    } else if (!std::strcmp(t, "explode")) explode = a;
  }
  if (style)
    for (long i = 0; i < style->length; i++) {
      s_object *a = style->value.tree[i];
      const char *t = tag_of(a);
      if (!a || a->length < 1) continue;
      if (!std::strcmp(t, "col")) col = a;
      else if (!std::strcmp(t, "size")) size = (float)get_dvalue(a);
      else if (!std::strcmp(t, "inner")) inner = (float)get_dvalue(a);
      else if (!std::strcmp(t, "outer")) outer = (float)get_dvalue(a);
      else if (!std::strcmp(t, "angle")) angle = coevec(a, S_MODE_INTEGER, 1, 0, ev);
      else if (!std::strcmp(t, "density")) density = density_integers(a, ev);
      else if (!std::strcmp(t, "rotate")) rotate = (long)get_dvalue(a);
    }
  /* a refused call leaves the in-line parameters and the colour as it found them */
  char problem[200] = "";
  // The message must be in problem before the call. The code after each call counts on S_error not
  // returning; the loop over x, for one, would otherwise read a null x.
  auto refuse = [&]() {
    S_process_par(call, arg_el(saved, 0), ev, 0);
    kc.put_back();
    S_error("%s", problem);
  };
  if (!x || x->length < 1) {
    std::snprintf(problem, sizeof problem, "pie needs the values x");
    refuse();
  }
  long n = x->length;
  /* a missing or infinite value, or values that are all 0, leave the
     slices' angles undefined: nothing would be drawn, without a word */
  double total = 0, given_total = 0;
  /* the values as given: one beyond single precision would read as Inf,
     and one below it as 0, which the user never typed */
  s_object *given = xd && xd->mode == S_MODE_NUMERIC ? xd : nullptr;
  for (long i = 0; i < n; i++) {
    float v = x->value.Float[i];
    double g = given && i < given->length ? given->value.Double[i] : v;
    // Tested before the check for infinite values, so that 1e39, finite as a double but Inf in
    // single precision, is reported as out of range and not as an Inf the user never gave.
    if (std::isfinite(g) && !std::isfinite(v)) {
      std::snprintf(problem, sizeof problem,
                    "pie values outside the single-precision range of the plotting layer (magnitudes to 3.4e38)");
      refuse();
    }
    if (std::isfinite(g)) given_total += std::fabs(g);
    if (!std::isfinite(v)) {
      std::snprintf(problem, sizeof problem, "pie values must be finite numbers: value %ld is %s", i + 1,
                    std::isnan(v) ? "NA" : v > 0 ? "Inf" : "-Inf");
      refuse();
    }
    total += std::fabs(v);
  }
  // Values such as 1e-50 become 0 in single precision; given_total, summed from the doubles, tells
  // them from values that really are 0.
  if (total == 0 && given_total > 0) {
    std::snprintf(problem, sizeof problem,
                  "pie values too small for the single precision of the plotting layer (magnitudes from 1.2e-38)");
    refuse();
  }
  if (total == 0) {
    std::snprintf(problem, sizeof problem, "pie values are all 0: there is no slice to draw");
    refuse();
  }
  /* a radius of no size (or an undefined one) draws nothing at all */
  if (!(size > 0) || !std::isfinite(size)) {
    std::snprintf(problem, sizeof problem, "the pie's size must be a number above 0");
    refuse();
  }
  std::vector<char *> texts;
  if (labels) {
    if (labels->mode == S_MODE_CHARACTER) {
      // A character vector must match the number of values exactly. In a list only the first
      // element is used, and it may hold more names than values; the surplus is ignored.
      if (labels->length != n) {
        std::snprintf(problem, sizeof problem,
                      "There must be as many names as data values: number of values = %ld, number of names = %ld ", n,
                      labels->length);
        refuse();
      }
      texts.assign(labels->value.Char, labels->value.Char + n);
    } else {
      s_object *first = labels->length > 0 ? coevec(labels->value.tree[0], S_MODE_CHARACTER, 1, 0, ev) : nullptr;
      long have = first ? first->length : 0;
      if (have < n) {
        std::snprintf(problem, sizeof problem,
                      "There must be as many names as data values: number of values = %ld, number of names = %ld ", n,
                      have);
        refuse();
      }
      for (long i = 0; i < n; i++) texts.push_back(c_s_cpy(first->value.Char[i], ev));
    }
  }
  auto repeat_last = [&](s_object *v, float d) {
    std::vector<float> out(n, d);
    // A short vector is extended with its last value, not recycled: angles 45, 30 for four slices
    // give 45, 30, 30, 30.
    if (v && v->length > 0)
      for (long i = 0; i < n; i++) out[i] = (float)v->value.Long[std::min(i, v->length - 1)];
    return out;
  };
  std::vector<float> A = repeat_last(angle, 45), D = repeat_last(density, 1);
  std::vector<unsigned char> E(n, 1);
  if (explode && explode->mode == S_MODE_LOGICAL && explode->length > 0)
    for (long i = 0; i < n; i++) E[i] = explode->value.Long[std::min(i, explode->length - 1)] != 0;
  std::vector<int64_t> rgba;
  if (col) {
    rgba.resize(col->length);
    get_rgba_colors(col, rgba.data(), col->length);
  }
  // Drawing starts only here, after the last refusal.
  grz_beginz();
  grz_piez(x->value.Float, n, texts.empty() ? nullptr : texts.data(), size, inner, outer, E.data(), A.data(),
           D.data(), rgba.empty() ? nullptr : rgba.data(), (long)rgba.size(), rotate);
  S_process_par(call, arg_el(saved, 0), ev, 0);
  kc.put_back();
  // The title comes after the in-line parameters are put back and receives the list already
  // stripped by check_arglist; the colour is put back once more in case the title changed it.
  S_title(call, args, ev);
  kc.put_back();
  return S_void;
}
