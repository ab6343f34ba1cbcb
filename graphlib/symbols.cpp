/*
 * symbols.cpp — data-sized symbols at points: circles, squares,
 * rectangles, stars, thermometers and box plots, sized in user units or so
 * that the largest measures a given number of inches.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/builtins/attributes.h"
#include "core/evaluator/errors.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"
#include "graphlib/grzlib.h"

using namespace gr;

// Draws one symbol per point, reading its sizes from a matrix stored column by column. S_symbols
// works on private copies of the coordinates and sizes: it validates them, finds axis ranges, then
// for a non-zero inches rescales both in place so that plot coordinates are inches from the lower
// left corner. The drawing routines therefore run between the rescaling and the final set_usr,
// which brings the user coordinates back. Line type, width and colour are current graphics state,
// so a colour left by one step is what the next step draws with.
extern "C" S_EXPORT void zpolyz_c(float *x, float *y, s_int *n);
GRZ_EXPORT s_object *S_axes(s_object *call, s_object *args, s_evaluator *ev);
GRZ_EXPORT void grz_plarcz(float x, float y, float r, float a0, float a1, s_object *border, s_object *fill,
                           s_object *lty, s_object *lwd, long index);

namespace {
bool has(s_object *o) { return o && o->length > 0; }
// An absent or empty vector leaves the line setting in force, so symbol i then takes whatever was
// set before it.
void attrs(s_object *lty, s_object *lwd, long i) {
  if (has(lty)) setlty(lty, i, lty->length);
  if (has(lwd)) setlwd(lwd, i, lwd->length);
}
/* The body of a rectangle: filled with bg (or transparent), outlined with fg
 * (or the colour on entry). */
void body(s_object *fg, s_object *bg, long i, float x, float y, float a, float b) {
  // The colour on entry has to be saved before the fill replaces it, or an outline without fg
  // would come out in the fill colour. The outline follows the fill so that it is not painted
  // over. On return the colour is fg or the entry colour, and grz_thbx and grz_flbx go on drawing
  // with it.
  kept_colour kc;
  kc.keep();
  // a and b are half the width and half the height. The first corner is repeated as the fifth
  // point to close the outline: x = 2 and a = 1 run 1, 3, 3, 1, 1.
  float xs[5] = {x - a, x + a, x + a, x - a, x - a}, ys[5] = {y + b, y + b, y - b, y - b, y + b};
  if (has(bg)) setcolor(bg, i, bg->length);
  else set_col_fromstr("NA");
  s_int five = 5;
  zpolyz_c(xs, ys, &five);
  if (has(fg)) setcolor(fg, i, fg->length);
  else kc.put_back();
  grz_linesz(xs, ys, 5);
}
// Row i of an n by m matrix lies n elements apart: with n = 3, row 1 is z[1], z[4], z[7]. One
// missing value rejects the row.
bool row_ok(const float *z, long n, long m, long i) {
  for (long j = 0; j < m; j++)
    if (isna_f(z[j * n + i])) return false;
  return true;
}
}  // namespace

void grz_circs(float *x, float *y, float *r, long n, s_object *fg, s_object *bg, s_object *lty, s_object *lwd) {
  // The index i goes along with the circle, so fg, bg, lty and lwd stay matched to their points
  // even when earlier points are skipped as missing.
  for (long i = 0; i < n; i++)
    if (!isna_f(x[i]) && !isna_f(y[i]) && !isna_f(r[i])) grz_plarcz(x[i], y[i], r[i], 0, 360, fg, bg, lty, lwd, i);
}

void grz_bx(s_object *fg, s_object *bg, s_object *lty, s_object *lwd, long i, float x, float y, float a, float b) {
  attrs(lty, lwd, i);
  body(fg, bg, i, x, y, a, b);
}

void grz_rects(float *x, float *y, float *w, float *h, long n, s_object *fg, s_object *bg, s_object *lty,
               s_object *lwd) {
  // w and h are full sizes and are halved here for grz_bx. S_symbols passes the same column for
  // both to get squares.
  for (long i = 0; i < n; i++)
    if (!isna_f(x[i]) && !isna_f(y[i]) && !isna_f(w[i]) && !isna_f(h[i]))
      grz_bx(fg, bg, lty, lwd, i, x[i], y[i], 0.5f * w[i], 0.5f * h[i]);
}

void grz_thbx(long i, s_object *bg, s_object *fg, float x, float y, float a, float b) {
  body(fg, bg, i, x, y, a, b);
  // Each side tick starts at the box edge and reaches half of a further out, at the height of the
  // centre. With a = 2 the left one runs from x - 2 to x - 3.
  float l[2] = {x - a, (float)(x - 1.5 * a)}, r[2] = {x + a, (float)(x + 1.5 * a)}, yy[2] = {y, y};
  grz_linesz(l, yy, 2);
  grz_linesz(r, yy, 2);
}

void grz_flbx(float x, float y, float a, float b, float f1, float f2) {
  // Turns a fraction of the box height into a y value: 0 gives the bottom edge y - b, 0.5 the
  // centre, 1 the top edge y + b, and 0.25 gives y - 0.5 * b.
  float y1 = (float)(y - (1 - 2.0 * f1) * b), y2 = (float)(y - (1 - 2.0 * f2) * b);
  float xs[4] = {x - a, x + a, x + a, x - a}, ys[4] = {y1, y1, y2, y2};
  s_int four = 4;
  zpolyz_c(xs, ys, &four);
}

void grz_therms(float *x, float *y, float *z, long n, long m, s_object *fg, s_object *bg, s_object *lty,
                s_object *lwd, float inches) {
  // scale_matrix has multiplied the fraction columns by inches along with the rest, so they are
  // divided by it again: 0.4 at 2 inches arrives as 0.8 and becomes 0.4. With inches at 0 nothing
  // was scaled, and the divisor is 1.
  float d = inches != 0 ? inches : 1;
  for (long i = 0; i < n; i++) {
    if (isna_f(x[i]) || isna_f(y[i]) || !row_ok(z, n, m, i)) continue;
    attrs(lty, lwd, i);
    float a = 0.5f * z[i], b = 0.5f * z[n + i];
    grz_thbx(i, bg, fg, x[i], y[i], a, b);
    // Three columns fill from the bottom up to the third; with four or more, the fill is the band
    // between the fractions in the third and fourth.
    if (m <= 3) grz_flbx(x[i], y[i], a, b, 0, z[2 * n + i] / d);
    else grz_flbx(x[i], y[i], a, b, z[2 * n + i] / d, z[3 * n + i] / d);
  }
}

// up and down are whisker lengths measured from the box edges, not from the centre, and f places
// the inner bar by the same rule as in grz_flbx. No colour is set here, so the caller must have
// chosen it.
void grz_bxplt(float x, float y, float a, float b, float up, float down, float f) {
  float bxs[5] = {x - a, x + a, x + a, x - a, x - a}, bys[5] = {y + b, y + b, y - b, y - b, y + b};
  grz_linesz(bxs, bys, 5);
  float wx[2] = {x, x}, lo[2] = {y - b, y - b - down}, hi[2] = {y + b, y + b + up};
  grz_linesz(wx, lo, 2);
  grz_linesz(wx, hi, 2);
  float ym = (float)(y - (1 - 2.0 * f) * b);
  float mx[2] = {x - a, x + a}, my[2] = {ym, ym};
  grz_linesz(mx, my, 2);
}

// The size columns are width, height, upper whisker and lower whisker; the fifth is the fraction
// for the bar. The background argument is unnamed because these boxes are not filled.
void grz_boxes(float *x, float *y, float *z, long n, long m, s_object *fg, s_object *, s_object *lty,
               s_object *lwd, float inches) {
  float d = inches != 0 ? inches : 1;
  for (long i = 0; i < n; i++) {
    if (isna_f(x[i]) || isna_f(y[i]) || !row_ok(z, n, m, i)) continue;
    attrs(lty, lwd, i);
    if (has(fg)) setcolor(fg, i, fg->length);
    grz_bxplt(x[i], y[i], 0.5f * z[i], 0.5f * z[n + i], z[2 * n + i], z[3 * n + i], z[4 * n + i] / d);
  }
}

// For each ray the path goes centre, tip, next tip, so the outline closes as the last ray joins
// ray 0 (with m = 5, ray 4 to ray 0). A missing ray is skipped, and its predecessor draws just its
// own spoke, which leaves a gap in the outline.
void grz_str(float x, float y, const float *r, long m, const float *c, const float *s) {
  for (long j = 0; j < m; j++) {
    if (isna_f(r[j])) continue;
    long k = j + 1 < m ? j + 1 : 0;
    float px[3] = {x, x + r[j] * c[j], 0}, py[3] = {y, y + r[j] * s[j], 0};
    if (isna_f(r[k])) grz_linesz(px, py, 2);
    else {
      px[2] = x + r[k] * c[k], py[2] = y + r[k] * s[k];
      grz_linesz(px, py, 3);
    }
  }
}

void grz_strs(float *x, float *y, float *z, long n, long m, s_object *fg, s_object *, s_object *lty,
              s_object *lwd) {
  // Ray directions are the same for every star, so sines and cosines are computed once. With m = 4
  // the step is a quarter turn and the rays point to 0, 90, 180 and 270 degrees.
  float *c = (float *)S_alloc(m, sizeof(float), S_evaluator);
  float *s = (float *)S_alloc(m, sizeof(float), S_evaluator);
  float *r = (float *)S_alloc(m, sizeof(float), S_evaluator);
  float step = (float)(6.283185307179586 / (double)m);
  for (long j = 0; j < m; j++) {
    float a = (float)j * step;
    c[j] = cosf(a), s[j] = sinf(a);
  }
  for (long i = 0; i < n; i++) {
    // Only the centre is tested, unlike the other matrix symbols that use row_ok: a star with some
    // rays missing is still drawn, and grz_str handles the gaps.
    if (isna_f(x[i]) || isna_f(y[i])) continue;
    // Gathers row i into adjacent elements, since its values lie n apart in z and grz_str reads
    // them consecutively.
    for (long j = 0; j < m; j++) r[j] = z[j * n + i];
    attrs(lty, lwd, i);
    if (has(fg)) setcolor(fg, i, fg->length);
    grz_str(x[i], y[i], r, m, c, s);
  }
}

/* ---- scaling ------------------------------------------------------------------ */
void grz_narang(const float *v, long n, float *lo, float *hi) {
  // lo and hi are set from the first usable value rather than from a sentinel. With no usable
  // value, including n = 0, they are never set and the error is raised.
  bool any = false;
  for (long i = 0; i < n; i++) {
    if (bad_f(v[i])) continue;
    if (!any) *lo = *hi = v[i], any = true;
    else *lo = std::min(*lo, v[i]), *hi = std::max(*hi, v[i]);
  }
  if (!any) S_error("vector of all missing values or infinities");
}

// Finds a range in user units that holds v[i] - s[i] to v[i] + s[i] for each complete pair. A
// circle passes its radius; a rectangle passes its full width, so its margin is wider than the
// half width it is drawn with.
void grz_limit(const float *v, const float *s, long n, float *lo, float *hi) {
  *lo = 1e38f, *hi = -1e38f;
  for (long i = 0; i < n; i++) {
    if (isna_f(v[i]) || isna_f(s[i])) continue;
    *lo = std::min(*lo, v[i] - s[i]), *hi = std::max(*hi, v[i] + s[i]);
  }
}

void grz_scalsy(const float *v, long n, const float *s, float *lo, float *hi, float *factor, float inches,
                float pin) {
  float smin, smax, vmin, vmax;
  grz_narang(s, n, &smin, &smax);
  grz_narang(v, n, &vmin, &vmax);
  // The range must hold the symbols, yet their size in user units depends on the range, so the two
  // are found by iteration. Take points at 0 and 10, both of size 1, inches = 1 and pin = 10: q is
  // 0.1, f goes 1, 1.2, 1.24 and the range 12, 12.4, 12.48, settling near 12.5 with f = 1.25.
  double q = inches / (pin * smax), R = vmax - vmin, f = 0;
  // These sentinels survive when no point gives a usable bound, as when the largest size is 0 and
  // q is infinite. The plain data range is then returned in their place.
  double L = 1e38, H = -1e38;
  for (int it = 0; it < 40; it++) {
    f = q * R;
    L = 1e38, H = -1e38;
    for (long i = 0; i < n; i++) {
      if (isna_f(v[i]) || isna_f(s[i])) continue;
      H = std::max(H, v[i] + f * s[i]), L = std::min(L, v[i] - f * s[i]);
    }
    // Stops once the range changes by at most one part in 10000. The limit of 40 rounds ends the
    // case where it keeps growing, as with symbols at both ends and 2 * inches above pin.
    if (std::fabs((H - L) - R) <= 0.0001 * R) break;
    R = H - L;
  }
  *lo = L == 1e38 || std::isinf(L) ? vmin : (float)L;
  *hi = H == -1e38 || std::isinf(H) ? vmax : (float)H;
  *factor = (float)f;
}

void grz_scaler(float *x, float *y, float *z, long n, long m, float *xmin, float *xmax, float *ymin, float *ymax,
                long c, float inches) {
  float px, py, f;
  get_pin(&px, &py);
  // Points at the second column, or back at the first when there is only one, so circles and
  // squares use one size in both directions.
  float *col2 = z + (std::min(2L, m) - 1) * n;
  if (c > 0 && inches != 0) {
    grz_scalsy(x, n, z, xmin, xmax, &f, inches, px);
    grz_scalsy(y, n, col2, ymin, ymax, &f, inches, py);
  } else if (c > 0) {
    grz_limit(x, z, n, xmin, xmax);
    grz_limit(y, col2, n, ymin, ymax);
  } else {
    grz_narang(x, n, xmin, xmax);
    grz_narang(y, n, ymin, ymax);
    // Only stars have no size columns and get here. In user units their rays are at most 1 long,
    // because S_symbols refuses larger values, so one unit on each side makes room for them.
    if (inches == 0) {
      *xmin -= 1, *xmax += 1, *ymin -= 1, *ymax += 1;
    } else {
      *xmin -= (*xmax - *xmin) * inches / (px - 2 * inches);
      *xmax += (*xmax - *xmin) * inches / (px - 2 * inches);
      *ymin -= (*ymax - *ymin) * inches / (py - 2 * inches);
      *ymax += (*ymax - *ymin) * inches / (py - 2 * inches);
    }
  }
}

GRZ_EXPORT void symbols_setup(float *xr, float *yr, s_object *xlim, s_object *ylim, s_evaluator *ev) {
  s_object *x = alcvec(S_MODE_SINGLE, 2, ev), *y = alcvec(S_MODE_SINGLE, 2, ev);
  x->value.Float[0] = xr[0], x->value.Float[1] = xr[1];
  y->value.Float[0] = yr[0], y->value.Float[1] = yr[1];
  if (!xlim) xlim = copy_data(x, nullptr, ev);
  if (!ylim) ylim = copy_data(y, nullptr, ev);
  grz_setup(x, y, xlim, ylim, 1, 0);
}

namespace {
// The first k columns are divided by their joint maximum, so the largest entry becomes inches and
// widths keep their ratio to heights: 2 and 4 at 1 inch become 0.5 and 1. The remaining columns
// hold fractions and are just multiplied by inches, which makes a star ray of 1 exactly that long.
void scale_matrix(float *z, long n, long m, long c, float inches) {
  long k = std::min(c, m);
  if (k > 0) {
    float smax = -1e38f;
    for (long i = 0; i < k * n; i++)
      if (!bad_f(z[i])) smax = std::max(smax, z[i]);
    for (long i = 0; i < k * n; i++)
      if (!isna_f(z[i])) z[i] = inches * z[i] / smax;
  }
  for (long i = k * n; i < m * n; i++)
    if (!isna_f(z[i])) z[i] *= inches;
}
}  // namespace

void grz_transf(float *x, float *y, float *z, long n, long m, long c, float xlo, float ylo, float inches) {
  if (inches == 0) return;
  float px, py, ux, uy;
  get_pin(&px, &py);
  // The inches per user unit must be read before set_usr replaces the coordinates they belong to.
  get_uin(&ux, &uy);
  set_usr(0, px, 0, py);
  scale_matrix(z, n, m, c, inches);
  for (long i = 0; i < n; i++)
    if (!isna_f(x[i]) && !isna_f(y[i])) x[i] = (x[i] - xlo) * ux, y[i] = (y[i] - ylo) * uy;
}

void grz_conver(float *x, float *y, float *z, long n, long m, float *u, long c, float inches) {
  // u is filled even when inches is 0 and nothing is converted, because S_symbols restores the
  // coordinates from it in either case.
  get_usr(&u[0], &u[1], &u[2], &u[3]);
  if (inches == 0) return;
  float px, py;
  get_pin(&px, &py);
  float sx = px / (u[1] - u[0]), sy = py / (u[3] - u[2]);
  set_usr(0, px, 0, py);
  for (long i = 0; i < n; i++) {
    if (!isna_f(x[i])) x[i] = (x[i] - u[0]) * sx;
    if (!isna_f(y[i])) y[i] = (y[i] - u[2]) * sy;
  }
  scale_matrix(z, n, m, c, inches);
}

GRZ_EXPORT s_object *S_symbols(s_object *call, s_object *args0, s_evaluator *ev) {
  gr::colour_warnings_once once;
  static const char *const kinds[7] = {"kind", "circles", "squares", "rectangles", "stars", "thermometers",
                                       "boxplots"};
  // For each kind, the number of leading columns that are sizes. Columns after these are fractions
  // from 0 to 1: all rays of a star, the third column on for thermometers, the fifth on for box
  // plots.
  static const long size_cols[7] = {0, 1, 1, 2, 0, 2, 4};
  kept_colour kc;
  kc.keep();
  s_object *args = copy_data(args0, nullptr, ev);
  check_arglist(args, ev, "symbols");
  static const char *const own[] = {"x", "y", "xlim", "ylim", "main", "sub", "xlab", "ylab", "axes", nullptr},
                           *const prefix[] = {"kind",         "circles",  "squares", "rectangles", "stars",
                                              "thermometers", "boxplots", "add",     "inches",     nullptr};
  check_arg_names(args, own, prefix);
  s_object *x = nullptr, *y = nullptr, *xlim = nullptr, *ylim = nullptr, *zobj = nullptr, *lty = nullptr,
           *lwd = nullptr, *fg = nullptr, *bg = nullptr;
  bool given[7] = {};
  long add = 0, fg_at = -1, bg_at = -1;
  float inches = 1;
  // The explicit copy matters: grz_transf and grz_conver overwrite these vectors, and the caller's
  // data must not change with them.
  auto data = [&](s_object *a) { return S_graph_inf_to_na(copy_data(coevec(a, S_MODE_SINGLE, 1, 0, ev), nullptr, ev), ev); };
  for (long i = 0; i < args->length; i++) {
    s_object *a = arg_el(args, i);
    const char *t = tag_of(a);
    if (!std::strcmp(t, "x")) x = data(a);
    else if (!std::strcmp(t, "y")) y = data(a);
    else if (!std::strcmp(t, "xlim")) xlim = copy_data(coevec(a, S_MODE_SINGLE, 1, 0, ev), nullptr, ev);
    else if (!std::strcmp(t, "ylim")) ylim = copy_data(coevec(a, S_MODE_SINGLE, 1, 0, ev), nullptr, ev);
    else if (!std::strcmp(t, "pch")) continue;
    else {
      bool kind = false;
      for (int k = 1; k <= 6 && !kind; k++)
        if (check_argkey(t, kinds[k])) given[k] = true, zobj = a, kind = true;
      if (kind) continue;
      if (check_argkey(t, "add")) add = get_flag(a, add);
      else if (check_argkey(t, "inches")) {
        inches = (float)get_dvalue(a);
        // a missing value (of any mode) is NaN, refused below
        s_object *v =
            a && a->length > 0 && a->mode != S_MODE_CHARACTER ? coevec(a, S_MODE_SINGLE, 1, 0, ev) : nullptr;
        if (v && v->length > 0 && isna_f(v->value.Float[0])) inches = std::nanf("");
      }
      else if (!std::strcmp(t, "col")) continue;
      else if (!std::strcmp(t, "lty")) lty = s_lty_to_single_index_vector(a, ev);
      else if (!std::strcmp(t, "lwd")) lwd = coevec(a, S_MODE_SINGLE, 1, 0, ev);
      else if (!std::strcmp(t, "fg")) fg = a, fg_at = i;
      else if (!std::strcmp(t, "bg")) bg = a, bg_at = i;
    }
  }
  // fg and bg are applied per symbol here, so they are left out of the list given to S_process_par
  // and S_axes. Each comparison counts as 0 or 1: six arguments including both leave four.
  s_object *plist = args;
  if (fg_at >= 0 || bg_at >= 0) {
    plist = alcvec(S_MODE_LIST, args->length - (fg_at >= 0) - (bg_at >= 0), ev);
    for (long i = 0, j = 0; i < args->length; i++)
      if (i != fg_at && i != bg_at) plist->value.tree[j++] = args->value.tree[i];
  }
  s_object *saved = S_process_par(call, plist, ev, 1);
  auto finish = [&] {
    S_process_par(call, arg_el(saved, 0), ev, 0);
    kc.put_back();
    return S_void;
  };
  long n = x ? x->length : 0;
  if ((y ? y->length : 0) != n) S_error("Lengths of x and y do not match");
  // Leaving through finish puts back the parameters and the colour. No points is not an error,
  // even if no symbol kind was named.
  if (n == 0) return finish();
  long kind = 0;
  for (int k = 1; k <= 6; k++)
    if (given[k]) {
      kind = k;
      break;
    }
  if (!kind) S_error("Missing symbol name (circles rectangles squares stars thermometers boxplots)");
  if (!zobj) S_error("internal error: which=%ld (%s) but s_z=0", kind, kinds[kind]);
  long rows;
  s_object *dim = zobj->mode == S_MODE_STRUCTURE ? get_attr(zobj, ".Dim", 1, ev) : nullptr;
  s_object *z = data(zobj);
  long total = z->length;
  if (dim && dim->length > 1) rows = coevec(dim, S_MODE_INTEGER, 1, 0, ev)->value.Long[0];
  else rows = total;
  if (rows != n) S_error("Number of symbol parameters (%ld) must match number of points (%ld)", rows, n);
  if (rows == 0 || total == 0) S_error("internal error: nrows=%ld, not 0, or nz=%ld, not 0", rows, total);
  // Columns per point: 30 values for 10 points give 3. Without a .Dim of two or more extents the
  // argument is a single column.
  long m = total / rows;
  if (kind == 5 && m <= 2) S_error("Thermometers need width height fill");
  if (kind == 6 && m <= 4) S_error("Boxplots need width height top bottom fraction");
  // a size in inches that is missing, infinite or negative has no symbol to draw
  if (!(inches >= 0) || std::isinf(inches)) S_error("inches must be a finite number, 0 or more");
  long c = size_cols[kind];
  float *zv = z->value.Float;
  float lo, hi;
  grz_narang(zv, total, &lo, &hi);
  if (lo < 0) S_error("Parameters may not be negative");
  // Rechecks just the fraction columns, which start at c * n. A thermometer matrix with 3 columns
  // has c = 2, so its last n values are tested.
  if (c < m) {
    grz_narang(zv + c * n, (m - c) * n, &lo, &hi);
    if (lo < 0 || hi > 1.0f) S_error("parameters not properly scaled between 0 and 1");
  }
  float *xv = x->value.Float, *yv = y->value.Float;
  float u[4];
  // A new plot gets linear axes. The order then matters: the ranges are found in user units, the
  // setup turns them into plot coordinates, and those are saved in u before grz_transf replaces
  // them.
  if (!add) {
    set_xlog(0), set_ylog(0);
    if (get_xaxt() == 'l') set_xaxt('s');
    if (get_yaxt() == 'l') set_yaxt('s');
    float xr[2], yr[2];
    grz_scaler(xv, yv, zv, n, m, &xr[0], &xr[1], &yr[0], &yr[1], c, inches);
    symbols_setup(xr, yr, xlim, ylim, ev);
    get_usr(&u[0], &u[1], &u[2], &u[3]);
    grz_transf(xv, yv, zv, n, m, c, u[0], u[2], inches);
  } else {
    grz_setup_axis(xv, yv, n, n);
    grz_conver(xv, yv, zv, n, m, u, c, inches);
  }
  // Rectangles given with one column take it for the height too.
  float *col2 = zv + (m > 1 ? n : 0);
  switch (kind) {
    case 1: grz_circs(xv, yv, zv, n, fg, bg, lty, lwd); break;
    case 2: grz_rects(xv, yv, zv, zv, n, fg, bg, lty, lwd); break;
    case 3: grz_rects(xv, yv, zv, col2, n, fg, bg, lty, lwd); break;
    case 4: grz_strs(xv, yv, zv, n, m, fg, bg, lty, lwd); break;
    case 5: grz_therms(xv, yv, zv, n, m, fg, bg, lty, lwd, inches); break;
    case 6: grz_boxes(xv, yv, zv, n, m, fg, bg, lty, lwd, inches); break;
    default: S_error("internal error: unrecognized symbol type code (%ld)", kind);
  }
  set_usr(u[0], u[1], u[2], u[3]);
  if (!add) {
    // The colour goes back before the axes are drawn, or they would take the last symbol's fg.
    kc.put_back();
    S_axes(call, plist, ev);
  }
  return finish();
}
