/*
 * plot.cpp — the plot, points and lines entries and the renderer beneath
 * them: points, lines, steps and vertical bars whose attributes may vary
 * from point to point.  A run of points whose attributes do not change is
 * drawn with one call of the points primitive and a run of segments with
 * one polyline, so scalar attributes cost one device call however many
 * points there are.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include "core/builtins/na.h"
#include "core/evaluator/errors.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"
#include "graphlib/grzlib.h"

using namespace gr;

// Draws data on the current device as points, lines, steps or vertical bars. S_plot and S_points
// copy their argument list, let read_args sort it into a plot_args and put the in-line parameters
// in force with S_process_par, then hand the data to S_grz_render_points. The renderer cuts the
// data into runs of valid points with equal attributes and passes them to the grz_ helpers, which
// call the device layer. Line width, symbol, colour and the like are global state, so the renderer
// keeps them on entry and puts them back at the end. S_plot finishes with the axes.
GRZ_EXPORT s_object *S_axes(s_object *call, s_object *args, s_evaluator *ev);

// The primitive takes its count by address, hence the s_int copy. Clearing the new flag afterwards
// records that something has been drawn.
void grz_pointz(float *x, float *y, long n) {
  s_int m = n;
  zpntsz_c(x, y, &m);
  set_new(0);
}

// Bad coordinates break the polyline instead of being bridged. With points good, good, bad, good,
// good, good the primitive is called twice, with 2 and then 3 points. A lone good point between
// bad ones has no segment and draws nothing.
void grz_linesz(float *x, float *y, long n) {
  long i = 0;
  while (i < n) {
    while (i < n && (bad_f(x[i]) || bad_f(y[i]))) i++;
    long j = i;
    while (j < n && !bad_f(x[j]) && !bad_f(y[j])) j++;
    if (j - i >= 2) {
      s_int m = j - i;
      zlinsz_c(x + i, y + i, &m);
    }
    i = j;
  }
  set_new(0);
}

// The binding is optional: with no segment routine bound nothing is drawn, yet the new flag is
// still cleared.
void grz_segmtz(float *x0, float *y0, float *x1, float *y1, long n) {
  s_int m = n;
  if (bound.segmtz) bound.segmtz(x0, y0, x1, y1, &m);
  set_new(0);
}

// Draws the segments of type 'b', shortened at both ends to leave room for the symbols. Lengths
// are measured in inches through uin, so the gap of half a character height looks the same in
// every direction. With cy 0.2 the gap is 0.1; a horizontal segment from 0 to 10 at 0.1 inch per
// unit is 1 inch long, f is 0.1, and the part from 1 to 9 is drawn.
void grz_dlinez(float *x, float *y, long n) {
  float ux, uy, cx, cy;
  get_uin(&ux, &uy);
  get_cin(&cx, &cy);
  float gap = 0.5f * cy;
  for (long i = 0; i + 1 < n; i++) {
    if (bad_f(x[i]) || bad_f(y[i]) || bad_f(x[i + 1]) || bad_f(y[i + 1])) continue;
    float dx = (x[i + 1] - x[i]) * ux, dy = (y[i + 1] - y[i]) * uy;
    float len = std::sqrt(dx * dx + dy * dy);
    // Points closer than two gaps leave nothing to draw. The test also catches coincident points,
    // whose zero length would otherwise be a divisor in the next step.
    if (len <= 2 * gap) continue;
    float f = gap / len;
    float xs[2] = {x[i] + f * (x[i + 1] - x[i]), x[i + 1] - f * (x[i + 1] - x[i])};
    float ys[2] = {y[i] + f * (y[i + 1] - y[i]), y[i + 1] - f * (y[i + 1] - y[i])};
    s_int two = 2;
    if (bound.linesz) bound.linesz(xs, ys, &two);
  }
}

namespace {

/* One per-point attribute: single values or strings, recycled. */
struct attr {
  // Null or zero length means that the attribute was not given. chr() and f() read v directly, so
  // given() must hold before they are called.
  s_object *v = nullptr;
  bool given() const { return v && v->length > 0; }
  bool chr() const { return v->mode == S_MODE_CHARACTER; }
  // An attribute that was not given never rules a point out. A given one does so by a missing
  // number, a null string or an empty string at the recycled position.
  bool valid(long i) const {
    if (!given()) return true;
    long k = i % v->length;
    if (chr()) return v->value.Char[k] && *v->value.Char[k];
    return !isna_f(v->value.Float[k]);
  }
  // Compares the recycled values, not the positions: with values 1, 2, 2 the points 1 and 2 match
  // and points 2 and 3 do not, as point 3 takes value 0 again. Strings must be non-null here, so
  // valid() has to be asked first for both points.
  bool same(long i, long j) const {
    if (!given() || v->length <= 1) return true;
    long a = i % v->length, b = j % v->length;
    if (chr()) return std::strcmp(v->value.Char[a], v->value.Char[b]) == 0;
    return v->value.Float[a] == v->value.Float[b];
  }
  float f(long i) const { return v->value.Float[i % v->length]; }
};

// The attributes are judged together: one invalid value drops the point, and one differing value
// ends the run.
struct attrs {
  attr col, pch, cex, bg, lwd, lty, font;
  bool valid(long i) const {
    return col.valid(i) && pch.valid(i) && cex.valid(i) && bg.valid(i) && lwd.valid(i) && lty.valid(i) &&
           font.valid(i);
  }
  bool same(long i, long j) const {
    return col.same(i, j) && pch.same(i, j) && cex.same(i, j) && bg.same(i, j) && lwd.same(i, j) &&
           lty.same(i, j) && font.same(i, j);
  }
};

// Null passes through and later reads as "not given", which leaves the current graphics setting in
// force. The mode check guards attr::f(), which reads the Float member without looking at the
// mode.
s_object *single_or_null(s_object *x, const char *what, s_evaluator *ev) {
  if (!x) return nullptr;
  x = coevec(x, S_MODE_SINGLE, 1, 0, ev);
  if (x->mode != S_MODE_SINGLE) S_error("internal error: mode of %s is %s, not single", what, token_name(x->mode, ev));
  return x;
}
// Colour names stay strings and numbers end up in single precision, the two forms that attr can
// read.
s_object *colour_attr(s_object *x, const char *what, s_evaluator *ev) {
  if (!x) return nullptr;
  x = coevec(x, S_MODE_ANY, 1, 0, ev);
  check_colour_mode(x, what);
  // a single-precision copy: the argument itself stays as given, for the
  // in-line parameters that are set from it and put back afterwards
  if (x->mode != S_MODE_CHARACTER && x->mode != S_MODE_SINGLE)
    x = coevec(copy_data(x, nullptr, ev), S_MODE_SINGLE, 1, 0, ev);
  if (x->mode != S_MODE_SINGLE && x->mode != S_MODE_CHARACTER)
    S_error("internal error: mode of %s is %s, not single or character", what, token_name(x->mode, ev));
  return x;
}

/* The colour number and RGBA of each element of a colour attribute, resolved
 * once: a run then costs five stores instead of a resolution. */
struct colour_cache {
  // Element k occupies v[5k] to v[5k + 4]. With 3 colours point 4 recycles to element 1 and reads
  // v[5] to v[9].
  std::vector<float> v;  // 5 per element: col, r, g, b, a
  /* src, when given, is the attribute as S gave it (double precision), from
     which the colours are resolved so that a value beyond single precision
     is named as given in a warning. */
  void fill(s_object *col, s_object *src) {
    long n = col->length;
    // Both vectors are indexed by the same k, so a source of another length cannot be used.
    if (!src || src->length != n) src = col;
    v.resize(5 * n);
    // Resolving works by setting the current colour and reading it back, so the colour in force
    // has to be kept around the loop.
    kept_colour kc;
    kc.keep();
    for (long k = 0; k < n; k++) {
      bool ok = col->mode == S_MODE_CHARACTER ? col->value.Char[k] && *col->value.Char[k]
                                              : !isna_f(col->value.Float[k]);
      // A missing element stores whatever colour is current at that moment. That does no harm,
      // because the renderer skips points whose colour is invalid and so does not apply the entry.
      if (ok) setcolor(src, k, n);
      v[5 * k] = get_am(G_COL);
      for (int c = 0; c < 4; c++) v[5 * k + 1 + c] = get_am(G_COLRGBA + c);
    }
    kc.put_back();
  }
  // Needs a filled cache with at least one element, as the recycling divides by the element count.
  // The renderer ensures this by testing A.col.given() before both fill and apply.
  void apply(long i) const {
    long k = 5 * (i % (long)(v.size() / 5));
    set_am(G_COL, v[k]);
    for (int c = 0; c < 4; c++) set_am(G_COLRGBA + c, v[k + 1 + c]);
  }
};

}  // namespace

// The shared renderer of plot, points and lines. Each attribute may be null, shorter than the data
// or of full length; shorter ones are recycled. For types 'b' and 'o' the symbols are drawn first
// and the lines in a second pass.
GRZ_EXPORT void S_grz_render_points(float *x, float *y, long n, char type, s_object *col, s_object *pch,
                                    s_object *cex, s_object *bg, s_object *lwd, s_object *lty, s_object *font,
                                    s_evaluator *ev) {
  bool points = type == 'b' || type == 'o' || type == 'p' || type == 'h';
  bool lines = type == 'b' || type == 'l' || type == 's' || type == 'o' || type == 'S';
  kept_colour kc;
  kc.keep();
  float keep[5] = {get_lwd(), get_cex(), get_pch(), get_lty(), get_font()};
  attrs A;
  A.cex.v = single_or_null(cex, "cex", ev);
  A.lwd.v = single_or_null(lwd, "lwd", ev);
  A.font.v = single_or_null(font, "font", ev);
  A.pch.v = pch ? s_pch_to_single_vector(pch, ev) : nullptr;
  A.lty.v = lty ? s_lty_to_single_index_vector(lty, ev) : nullptr;
  // the colours as given (double precision), from which they are resolved
  s_object *col_given = col ? coevec(col, S_MODE_ANY, 1, 0, ev) : nullptr;
  // The second source is useful for double precision data only; for other modes the cache resolves
  // from A.col.v itself.
  if (col_given && col_given->mode != S_MODE_NUMERIC) col_given = nullptr;
  A.col.v = colour_attr(col, "col", ev);
  A.bg.v = colour_attr(bg, "bg", ev);
  // Nothing has been set yet, so there is nothing to put back. The conversions above have already
  // run, so an unusable attribute is reported for type 'n' too.
  if (type == 'n') return;
  colour_cache cc;
  if (A.col.given()) cc.fill(A.col.v, col_given);
  float u[4];
  get_usr(&u[0], &u[1], &u[2], &u[3]);
  // A point with a missing coordinate or attribute is left out of the symbols and also interrupts
  // the lines.
  auto ok = [&](long i) { return !isna_f(x[i]) && !isna_f(y[i]) && A.valid(i); };
  if (points) {
    std::vector<float> base;
    long i = 0;
    while (i < n) {
      if (!ok(i)) {
        i++;
        continue;
      }
      // Comparing neighbours is enough, since equality carries along the run. Point i can
      // therefore stand for the attributes of all m points.
      long j = i + 1;
      while (j < n && ok(j) && A.same(j - 1, j)) j++;
      long m = j - i;
      bool skip = false;
      if (type == 'h') {
        if (A.lwd.given()) {
          if (A.lwd.f(i) < 0) skip = true;
          else set_lwd(A.lwd.f(i));
        }
        if (A.col.given()) cc.apply(i);
        if (A.lty.given()) {
          if (A.lty.f(i) <= 0) skip = true;
          else set_lty(A.lty.f(i));
        }
        if (!skip) {
          // Bars start at zero when the y axis spans it, otherwise at the first y limit. Limits -3
          // and 5 give a product of -15 and a base of 0; limits 2 and 10 give 20 and a base of 2.
          float b = u[2] * u[3] >= 0 ? u[2] : 0;
          base.assign(m, b);
          grz_segmtz(x + i, y + i, x + i, base.data(), m);
        }
      } else {
        if (A.pch.given()) set_pch(A.pch.f(i));
        if (A.cex.given()) {
          // A size of zero or less hides the symbols of this run but not those of later runs.
          if (A.cex.f(i) <= 0) skip = true;
          else set_cex(A.cex.f(i));
        }
        if (A.lwd.given()) set_lwd(A.lwd.f(i));
        if (A.col.given()) cc.apply(i);
        if (A.lty.given()) set_lty(A.lty.f(i));
        if (A.font.given()) set_font(A.font.f(i));
        if (!skip) grz_pointz(x + i, y + i, m);
      }
      i = j;
    }
  }
  // A missing first colour suppresses the lines altogether, even when later colours are valid.
  if (lines && (!A.col.given() || A.col.valid(0))) {
    long i = 0;
    std::vector<float> xs, ys, xe, ye;
    while (i < n) {
      while (i < n && !ok(i)) i++;
      if (i >= n) break;
      long j = i;
      bool changed = false;
      while (j + 1 < n && ok(j + 1)) {
        j++;
        // Stops with j on the first point whose attributes differ. The segment that leads to j
        // still belongs to this run, so a segment takes the attributes of its starting point.
        if (!A.same(j - 1, j)) {
          changed = true;
          break;
        }
      }
      long k = j - i;
      if (k > 0) {
        bool skip = false;
        if (A.lwd.given()) {
          if (A.lwd.f(i) < 0) skip = true;
          else set_lwd(A.lwd.f(i));
        }
        if (A.col.given()) cc.apply(i);
        if (A.lty.given()) {
          if (A.lty.f(i) <= 0) skip = true;
          else set_lty(A.lty.f(i));
        }
        if (!skip) {
          if (type == 'l' || type == 'o') grz_linesz(x + i, y + i, k + 1);
          else if (type == 'b') grz_dlinez(x + i, y + i, k + 1);
          else {
            xs.resize(k), ys.resize(k), xe.resize(k), ye.resize(k);
            // First half of each step: 's' goes across at the old y, 'S' goes up or down at the
            // old x. From (1, 2) to (3, 5) the corner is (3, 2) for 's' and (1, 5) for 'S'.
            for (long q = 0; q < k; q++) {
              long a = i + q, b = a + 1;
              xs[q] = x[a], ys[q] = y[a];
              if (type == 's') xe[q] = x[b], ye[q] = y[a];
              else xe[q] = x[a], ye[q] = y[b];
            }
            grz_segmtz(xs.data(), ys.data(), xe.data(), ye.data(), k);
            for (long q = 0; q < k; q++) {
              long b = i + q + 1;
              // Second half, from the corner to the next point. The corner must be moved out of xe
              // and ye before they are overwritten.
              xs[q] = xe[q], ys[q] = ye[q], xe[q] = x[b], ye[q] = y[b];
            }
            grz_segmtz(xs.data(), ys.data(), xe.data(), ye.data(), k);
          }
        }
      }
      // After a change of attributes the next run starts at the shared point j, so the line stays
      // connected. Otherwise j + 1 is invalid or past the end.
      i = changed ? j : j + 1;
    }
  }
  kc.put_back();
  set_lwd(keep[0]), set_cex(keep[1]), set_pch(keep[2]), set_lty(keep[3]), set_font(keep[4]);
}

namespace {

struct plot_args {
  s_object *x = nullptr, *y = nullptr, *xlim = nullptr, *ylim = nullptr, *log = nullptr, *col = nullptr,
           *pch = nullptr, *cex = nullptr, *lwd = nullptr, *font = nullptr, *lty = nullptr, *mark = nullptr;
  char type = 0;
  bool has_type = false;
};

s_object *nonempty(s_object *a) { return a && a->length > 0 ? a : nullptr; }
// Infinite values become missing here, so the renderer's test for missing values leaves them out
// as well.
s_object *data_of(s_object *a, s_evaluator *ev) {
  s_object *v = coevec(a, S_MODE_SINGLE, 1, 0, ev);
  v = copy_data(v, nullptr, ev); /* the data are changed in place later */
  return S_graph_inf_to_na(v, ev);
}

// Sorts the arguments by tag. x and y are taken even when empty; other empty arguments count as
// not given. With points set, the tags that concern limits and log axes are ignored.
void read_args(s_object *args, plot_args &p, bool points, s_evaluator *ev) {
  for (long i = 0; i < args->length; i++) {
    s_object *a = arg_el(args, i);
    const char *t = tag_of(a);
    if (!std::strcmp(t, "x")) p.x = data_of(a, ev);
    else if (!std::strcmp(t, "y")) p.y = data_of(a, ev);
    else if (!nonempty(a)) continue;
    else if (!points && !std::strcmp(t, "xlim")) p.xlim = coevec(a, S_MODE_SINGLE, 1, 0, ev);
    else if (!points && !std::strcmp(t, "ylim")) p.ylim = coevec(a, S_MODE_SINGLE, 1, 0, ev);
    else if (!points && !std::strcmp(t, "log")) p.log = a;
    else if (!std::strcmp(t, "col")) p.col = a;
    else if (!std::strcmp(t, "pch")) p.pch = a;
    else if (!std::strcmp(t, "cex")) p.cex = coevec(a, S_MODE_SINGLE, 1, 0, ev);
    else if (!std::strcmp(t, "lwd")) p.lwd = coevec(a, S_MODE_SINGLE, 1, 0, ev);
    else if (!std::strcmp(t, "font")) p.font = coevec(a, S_MODE_SINGLE, 1, 0, ev);
    else if (!std::strcmp(t, "lty")) p.lty = s_lty_to_single_index_vector(a, ev);
    else if (!std::strcmp(t, "srt") || !std::strcmp(t, "adj")) coevec(a, S_MODE_SINGLE, 1, 0, ev);
    else if (!std::strcmp(t, "mark")) p.mark = coevec(a, S_MODE_SINGLE, 1, 0, ev);
    else if (!points && !std::strcmp(t, "xpd")) coevec(a, S_MODE_LOGICAL, 1, 0, ev);
    else if (!std::strcmp(t, "type")) {
      p.has_type = true;
      // For points and lines the type arrives as a number holding the character code; for plot it
      // arrives as a string and is checked.
      if (points) {
        p.type = (char)(long)get_dvalue(a);
      } else {
        s_object *s = coevec(a, S_MODE_CHARACTER, 1, 0, ev);
        const char *c = s->value.Char[0] ? s->value.Char[0] : "";
        if (!*c) S_error("invalid value specified for graphics parameter \"%s\"", "type");
        if (!std::strchr("plbosSnh", c[0])) S_error("invalid plot type '%c'", c[0]);
        p.type = c[0];
      }
    }
  }
}

}  // namespace

// The order matters: the arguments are checked before in-line parameters are applied, the
// coordinate system is set up before the data are drawn, and the axes come last, after the in-line
// parameters have been taken back.
GRZ_EXPORT s_object *S_plot(s_object *call, s_object *args0, s_evaluator *ev) {
  gr::colour_warnings_once once;
  zinitz_c();
  set_xlog(0), set_ylog(0);
  // An axis type 'l' left by an earlier plot would count as logarithmic, so it goes back to the
  // standard type.
  if (get_xaxt() == 'l') set_xaxt('s');
  if (get_yaxt() == 'l') set_yaxt('s');
  kept_colour kc;
  kc.keep();
  s_object *args = copy_data(args0, nullptr, ev);
  check_arglist(args, ev, "plot");
  static const char *const own[] = {"x",    "y",   "xlim", "ylim", "type", "mark", "main",
                                    "sub",  "xlab", "ylab", "axes", "callingFromPlot", nullptr};
  check_arg_names(args, own, nullptr);
  plot_args p;
  read_args(args, p, false, ev);
  if (!p.x || !p.y) S_error("plot needs both x and y data");
  if (p.x->length != p.y->length)
    S_error("data lengths do not match: x and y arguments have different lengths (%ld and %ld)", p.x->length,
            p.y->length);
  // Read before the in-line parameters take effect, so a suppressed axis found here is the lasting
  // setting. It is put back after a log plot, before S_axes runs.
  char xaxt = get_xaxt(), yaxt = get_yaxt();
  s_object *saved = S_process_par(call, args, ev, 1);
  if (p.log) grz_logplot(p.log);
  grz_setup(p.x, p.y, p.xlim, p.ylim, 1, 0);
  S_grz_render_points(p.x->value.Float, p.y->value.Float, p.x->length, p.has_type ? p.type : 'p', p.col, p.pch,
                      p.cex, nullptr, p.lwd, p.lty, p.font, ev);
  S_process_par(call, arg_el(saved, 0), ev, 0);
  if (p.log) {
    if (xaxt == 'n') set_xaxt('n');
    if (yaxt == 'n') set_yaxt('n');
  }
  // Whatever line type and width the axes use must not outlast the call.
  float lty = get_lty(), lwd = get_lwd();
  S_axes(call, args, ev);
  set_lty(lty), set_lwd(lwd);
  kc.put_back();
  return S_void;
}

GRZ_EXPORT s_object *S_points(s_object *call, s_object *args0, s_evaluator *ev) {
  gr::colour_warnings_once once;
  const char *fname = "";
  if (call && call->length > 0 && call->value.tree[0] && call->value.tree[0]->mode == S_MODE_NAME)
    fname = call->value.tree[0]->value.name;
  // One entry serves both functions: a called name that starts with 'l' draws lines by default,
  // any other name or none draws points. An explicit type overrides this.
  char deflt = fname && fname[0] == 'l' ? 'l' : 'p';
  s_object *args = copy_data(args0, nullptr, ev);
  check_arglist(args, ev, "points");
  static const char *const own[] = {"x", "y", "type", "mark", nullptr};
  check_arg_names(args, own, nullptr);
  s_object *saved = S_process_par(call, args, ev, 1);
  plot_args p;
  read_args(args, p, true, ev);
  if (!p.x || !p.y) S_error("points and lines need both x and y data");
  if (p.x->length != p.y->length)
    S_error("x and y arguments to points/lines have different lengths (%ld and %ld)", p.x->length, p.y->length);
  grz_setup_axis(p.x->value.Float, p.y->value.Float, p.x->length, p.y->length);
  float pch = get_pch();
  if (p.mark) set_pch(p.mark->value.Float[0]);
  S_grz_render_points(p.x->value.Float, p.y->value.Float, p.x->length, p.has_type ? p.type : deflt, p.col, p.pch,
                      p.cex, nullptr, p.lwd, p.lty, p.font, ev);
  S_process_par(call, arg_el(saved, 0), ev, 0);
  if (p.mark) set_pch(pch);
  return S_void;
}
