/*
 * polygon.cpp — polygons (filled, hatched and outlined, split into pieces
 * at missing and infinite values), grids of coloured cells, segments and
 * arrows.  The entries work on a copy of their argument list, apply the
 * in-line graphics parameters around the drawing and put the colour back
 * at the end.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/builtins/na.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"
#include "graphlib/grzlib.h"

using namespace gr;

// Draws polygons, grids of coloured cells, segments and arrows in user coordinates. S_polygon and
// S_segments read their tagged arguments into single-precision copies, apply in-line parameters
// through S_process_par, take logarithms in place where an axis is logarithmic, and then draw.
// S_segments serves both segments and arrows and leaves the loop to do_arrows, which sends each
// one either to the plain segment primitive or to grz_zarowz for a shaft with a head. Colour, line
// type, width and user coordinates are shared global state, kept before drawing and put back
// afterwards.
extern "C" S_EXPORT void zpolyz_c(float *x, float *y, s_int *n);

namespace {

s_object *single_copy(s_object *a, s_evaluator *ev) {
  s_object *v = coevec(a, S_MODE_SINGLE, 1, 0, ev);
  return copy_data(v, nullptr, ev); /* changed in place by the log transform */
}
// Null and zero length are treated alike, as "not given".
bool empty(s_object *a) { return !a || a->length < 1; }
long first_long(s_object *a, s_evaluator *ev) { return long_value(a, nullptr, ev); }
bool numeric(s_object *a) { return a->mode == S_MODE_NUMERIC || a->mode == S_MODE_SINGLE; }

/* The name of the called function, "" when the call object has none. */
const char *called_name(s_object *call) {
  if (call && call->length > 0 && call->value.tree[0] && call->value.tree[0]->mode == S_MODE_NAME)
    return call->value.tree[0]->value.name;
  return "";
}

// An axis counts as logarithmic by either its axis type or its log flag, so both have to be asked.
bool log_x() { return get_xaxt() == 'l' || get_xlog(); }
bool log_y() { return get_yaxt() == 'l' || get_ylog(); }

}  // namespace

// Each piece between bad points is filled or hatched first and outlined second, so the outline
// lies on top. The piece number k selects the colour, line width and line type.
GRZ_EXPORT s_object *S_polygon(s_object *call, s_object *args0, s_evaluator *ev) {
  gr::colour_warnings_once once;
  kept_colour kc;
  kc.keep();
  s_object *args = copy_data(args0, nullptr, ev);
  check_arglist(args, ev, "polygon");
  static const char *const own[] = {"x", "y", "angle", "density", "border", "type", nullptr};
  check_arg_names(args, own, nullptr);
  s_object *x = nullptr, *y = nullptr, *col = nullptr, *border = nullptr, *lty = nullptr, *lwd = nullptr;
  // A negative density means a solid fill, zero no fill, and a positive one hatching. One for
  // nborder means that an outline is drawn unless border says otherwise.
  long angle = 45, density = -1, nborder = 1;
  bool has_angle = false, has_density = false;
  for (long i = 0; i < args->length; i++) {
    s_object *a = arg_el(args, i);
    const char *t = *tag_of(a) ? tag_of(a) : "<no tag>";
    if (!std::strcmp(t, "x")) x = single_copy(a, ev);
    else if (!std::strcmp(t, "y")) y = single_copy(a, ev);
    else if (!std::strcmp(t, "col")) col = a;
    else if (!std::strcmp(t, "angle")) angle = first_long(a, ev), has_angle = true;
    else if (!std::strcmp(t, "density")) density = first_long(numeric(a) ? density_integers(a, ev) : a, ev), has_density = true;
    else if (!std::strcmp(t, "border")) {
      nborder = (long)get_dvalue(a);
      border = a;
    } else if (!std::strcmp(t, "lty")) lty = s_lty_to_single_index_vector(a, ev);
    else if (!std::strcmp(t, "lwd")) lwd = coevec(a, S_MODE_SINGLE, 1, 0, ev);
    else if (!std::strcmp(t, "pch")) s_pch_to_single_vector(a, ev);
    else if (!std::strcmp(t, "type")) get_dvalue(a);
    else if (!std::strcmp(t, "mark") || !std::strcmp(t, "font")) coevec(a, S_MODE_SINGLE, 1, 0, ev);
  }
  // An angle alone asks for hatching, since it would have no effect on a solid fill.
  if (has_angle && !has_density) density = 5;
  s_object *saved = S_process_par(call, args, ev, 1);
  long nx = x ? x->length : 0, ny = y ? y->length : 0;
  if (nx != ny) S_error("Error in polygon: Lengths of x and y do not match");
  float *px = x ? x->value.Float : nullptr, *py = y ? y->value.Float : nullptr;
  // The log flags are read after S_process_par so that in-line settings count. The transform
  // overwrites its input, which is why x and y were copied.
  if (log_x()) grz_logtrn(px, nx);
  if (log_y()) grz_logtrn(py, ny);
  long ncol = col ? col->length : 0;
  // Density counts lines per unit, the hatch routine wants the distance between them: 5 becomes
  // 0.2.
  float spacing = density > 0 ? 1.0f / (float)density : 0, fangle = (float)angle;
  long i = 0, k = 0;
  while (i < nx) {
    long s = i;
    while (i < nx && !bad_f(px[i]) && !bad_f(py[i])) i++;
    long m = i - s;
    // The empty run before leading bad points is let through with m 0 and draws nothing, but it
    // uses up piece number 0. For NA, 1, 2, 3 the visible polygon is piece 1 and asks for the
    // second colour. For 1, 2, 3, NA, NA, 4, 5, 6 the two missing points advance k once, giving
    // pieces 0 and 1.
    if (m > 0 || s == 0) {
      if (col) setcolor(col, k, ncol);
      if (lwd) setlwd(lwd, k, lwd->length);
      if (lty) setlty(lty, k, lty->length);
      s_int mm = (s_int)m;
      if (density < 0) {
        if (m > 1) zpolyz_c(px + s, py + s, &mm);
      } else if (density > 0) {
        if (m > 1 && bound.hatch) bound.hatch(px + s, py + s, &mm, &spacing, &fangle);
      }
      // A fill that an interrupt stopped ends the call: no border and no
      // more pieces are drawn before the interrupt is taken.
      if (hatch_stop()) break;
      // With density 0 the outline is drawn even if border is 0.
      if (density == 0 || nborder != 0) {
        if (!empty(border)) {
          // A logical border only switches the outline on or off, and TRUE draws it in colour 1.
          // Any other mode is a colour, chosen by piece number.
          if (border->mode == S_MODE_LOGICAL) {
            if (border->value.Long[0]) set_col_fromstr("1");
          } else {
            setcolor(border, k, border->length);
          }
        }
        if (m > 1) {
          zlinsz_c(px + s, py + s, &mm);
          // The polyline is open, so one more segment joins the last point to the first.
          grz_segmtz(px + s + m - 1, py + s + m - 1, px + s, py + s, 1);
        }
      }
    }
    /* the piece number advances after every run of invalid points */
    if (i < nx) {
      while (i < nx && (bad_f(px[i]) || bad_f(py[i]))) i++;
      k++;
    }
  }
  S_process_par(call, arg_el(saved, 0), ev, 0);
  kc.put_back();
  return S_void;
}

// x and y hold the cell edges, so there are (nx - 1) * (ny - 1) cells, and fewer than two edges in
// either direction draw nothing.
GRZ_EXPORT void S_polygon_matrix(float *x, s_int *nx, float *y, s_int *ny, float *codes, char **names,
                                 s_int *use_names) {
  kept_colour kc;
  kc.keep();
  for (s_int i = 0; i + 1 < *nx; i++)
    for (s_int j = 0; j + 1 < *ny; j++) {
      // The y index runs fastest: with 4 y edges there are 3 cells per column, and cell i = 1, j =
      // 2 is number 5.
      long k = (long)i * (*ny - 1) + j;
      if (*use_names) set_col_fromstr(names[k]);
      else {
        char b[32];
        // The colour setter takes text, so a numeric code is cut to a whole number and written
        // out.
        std::snprintf(b, sizeof b, "%ld", (long)codes[k]);
        set_col_fromstr(b);
      }
      // The corners go round the cell in order; another order would make the outline cross itself.
      float cx[4] = {x[i], x[i + 1], x[i + 1], x[i]}, cy[4] = {y[j], y[j], y[j + 1], y[j + 1]};
      s_int four = 4;
      zpolyz_c(cx, cy, &four);
    }
  kc.put_back();
}

/* The arrow head of the segment P0 -> P1, drawn with its shaft. */
GRZ_EXPORT void grz_zarowz(int open, int relative, float x0, float y0, float x1, float y1, float size) {
  float ux, uy;
  get_uin(&ux, &uy);
  double dx = (double)x1 - x0, dy = (double)y1 - y0;
  double L = std::sqrt(std::pow(dx * ux, 2.0) + std::pow(dy * uy, 2.0));
  // A segment without length has no direction, and L is a divisor below.
  if (L <= 0) return;
  // A relative size is a share of the shaft length, an absolute one is in inches.
  double g = relative ? (size * 0.5 * L) / L : (size * 0.5) / L;
  float bx = (float)((1 - g) * x1 + g * x0), by = (float)((1 - g) * y1 + g * y0);
  float a1x = (float)(bx + g * dy), a1y = (float)(by - g * dx);
  float a2x = (float)(bx - g * dy), a2y = (float)(by + g * dx);
  if (open) {
    // An open head needs two strokes: the shaft with one barb, then the other barb back to the
    // tip.
    float xs[3] = {x0, x1, a1x}, ys[3] = {y0, y1, a1y};
    grz_linesz(xs, ys, 3);
    float xt[2] = {a2x, x1}, yt[2] = {a2y, y1};
    grz_linesz(xt, yt, 2);
  } else {
    // A closed head is one stroke that runs along the shaft, round the triangle and back to the
    // tip.
    float xs[5] = {x0, x1, a1x, a2x, x1}, ys[5] = {y0, y1, a1y, a2y, y1};
    grz_linesz(xs, ys, 5);
  }
}

// The four coordinate vectors are recycled to the longest one, so none may be empty. A negative
// size asks for plain segments without heads.
GRZ_EXPORT void do_arrows(float *x0, float *y0, float *x1, float *y1, long n0, long n1, long n2, long n3,
                          long open, long rel, s_object *col, long ncol, s_object *lty, s_object *lwd, long nlty,
                          long nlwd, float size) {
  int used = get_new();
  float keep[4];
  get_usr(&keep[0], &keep[1], &keep[2], &keep[3]);
  long n = std::max(std::max(n0, n1), std::max(n2, n3));
  if (n < 1 || std::min(std::min(n0, n1), std::min(n2, n3)) < 1)
    S_error("internal error: at least one point is needed");
  float u[4] = {keep[0], keep[1], keep[2], keep[3]};
  float pinx = get_am(G_PIN), piny = get_am(G_PIN + 1);
  // For arrows the user coordinates are switched to inches of the plot region, so that heads keep
  // their shape whatever the axis scales are. The old limits in u are still needed to convert each
  // end point: 4 on an axis from 0 to 10 that is 5 inches wide becomes 2.
  if (size >= 0) set_usr(0, pinx, 0, piny);
  for (long i = 0; i < n; i++) {
    float a = x0[i % n0], b = y0[i % n1], c = x1[i % n2], d = y1[i % n3];
    if (isna_f(a) || isna_f(b) || isna_f(c) || isna_f(d)) continue;
    if (ncol > 0) setcolor(col, i, ncol);
    if (nlty > 0) setlty(lty, i, nlty);
    if (nlwd > 0) setlwd(lwd, i, nlwd);
    // Tested after this segment's own values are set. A negative width, a line type of zero or
    // less, or a missing value of either skips it.
    if (!(get_lwd() >= 0 && get_lty() > 0)) continue;
    if (size < 0) {
      s_int one = 1;
      zsegsz_c(&a, &b, &c, &d, &one);
    } else {
      float X0 = (a - u[0]) * pinx / (u[1] - u[0]), Y0 = (b - u[2]) * piny / (u[3] - u[2]);
      float X1 = (c - u[0]) * pinx / (u[1] - u[0]), Y1 = (d - u[2]) * piny / (u[3] - u[2]);
      grz_zarowz((int)open, (int)rel, X0, Y0, X1, Y1, size);
    }
  }
  // Puts back the user coordinates and the new flag, both of which may have changed during the
  // loop.
  set_usr(keep[0], keep[1], keep[2], keep[3]);
  set_new(used);
}

GRZ_EXPORT s_object *S_segments(s_object *call, s_object *args0, s_evaluator *ev) {
  gr::colour_warnings_once once;
  kept_colour kc;
  kc.keep();
  s_object *args = copy_data(args0, nullptr, ev);
  check_arglist(args, ev, "segments");
  static const char *const own[] = {"x1", "y1", "x2", "y2", "size", "open", "rel", "subset", "zero", nullptr};
  check_arg_names(args, own, nullptr);
  s_object *x1 = nullptr, *y1 = nullptr, *x2 = nullptr, *y2 = nullptr, *col = nullptr, *subset = nullptr,
           *lty = nullptr, *lwd = nullptr;
  float size = 0.2f;
  long open = 0, rel = 0;
  for (long i = 0; i < args->length; i++) {
    s_object *a = arg_el(args, i);
    const char *t = *tag_of(a) ? tag_of(a) : "<no tag>";
    if (!std::strcmp(t, "x1")) x1 = single_copy(a, ev);
    else if (!std::strcmp(t, "y1")) y1 = single_copy(a, ev);
    else if (!std::strcmp(t, "x2")) x2 = empty(a) ? nullptr : single_copy(a, ev);
    else if (!std::strcmp(t, "y2")) y2 = empty(a) ? nullptr : single_copy(a, ev);
    else if (empty(a)) continue;
    else if (!std::strcmp(t, "col")) col = a;
    else if (!std::strcmp(t, "size")) size = (float)double_value(a, ev);
    else if (!std::strcmp(t, "open")) open = logical_value(a, nullptr, ev);
    else if (!std::strcmp(t, "rel")) rel = logical_value(a, nullptr, ev);
    else if (!std::strcmp(t, "subset")) subset = coevec(a, S_MODE_INTEGER, 1, 0, ev);
    else if (!std::strcmp(t, "zero")) logical_value(a, nullptr, ev);
    else if (!std::strcmp(t, "lty")) lty = s_lty_to_single_index_vector(a, ev);
    else if (!std::strcmp(t, "lwd")) lwd = coevec(a, S_MODE_SINGLE, 1, 0, ev);
  }
  s_object *saved = S_process_par(call, args, ev, 1);
  // The called name decides between the two uses, and the negative size overrides any size
  // argument. Under other names size keeps its default of 0.2 or the given value.
  if (!std::strcmp(called_name(call), "segments")) size = -1;
  if (!x1 || !y1) S_error("segments needs x1 and y1");
  // A missing end coordinate repeats the start, so giving y2 alone yields vertical segments. It
  // has to be a copy: a shared vector would go through the log transform twice.
  if (!x2) x2 = copy_data(x1, nullptr, ev);
  if (!y2) y2 = copy_data(y1, nullptr, ev);
  if (log_x()) grz_logtrn(x1->value.Float, x1->length), grz_logtrn(x2->value.Float, x2->length);
  if (log_y()) grz_logtrn(y1->value.Float, y1->length), grz_logtrn(y2->value.Float, y2->length);
  float *v[4] = {x1->value.Float, y1->value.Float, x2->value.Float, y2->value.Float};
  long len[4] = {x1->length, y1->length, x2->length, y2->length};
  if (subset) {
    /* a run of segments f .. f+c-1 (from 0) that every coordinate vector holds */
    long f = subset->value.Long[0], c = subset->length;
    for (int k = 0; k < 4; k++)
      if (f < 0 || f + c > len[k]) S_error("subset of segments outside the coordinates");
    // Colours, line types and widths are not shifted, so the first segment drawn takes their first
    // value.
    for (int k = 0; k < 4; k++) v[k] += f, len[k] = c;
  }
  do_arrows(v[0], v[1], v[2], v[3], len[0], len[1], len[2], len[3], open, rel, col, col ? col->length : 0, lty,
            lwd, lty ? lty->length : 0, lwd ? lwd->length : 0, size);
  S_process_par(call, arg_el(saved, 0), ev, 0);
  kc.put_back();
  return S_void;
}
