/*
 * stars.cpp — star plots: one star per row of a data matrix, one ray per
 * column, each star in a figure of its own in a grid that may run over
 * several pages, with labels and page headings.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/builtins/attributes.h"
#include "core/connections/newio.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/interface/fortran_util.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"
#include "graphlib/grzlib.h"

using namespace gr;

// z is column-major with n rows and m columns and is overwritten when scale is set, so the caller
// must pass a copy of its own.
GRZ_EXPORT void grz_stars(float *z, long, long n, long m, long full, long scale, long radius, char type,
                          s_object *labels, long nlabels, s_object *head, long nhead, long max, long byrow, long nrow,
                          long ncol, s_object *col, long ncolours) {
  if (scale)
    for (long j = 0; j < m; j++) {
      f_int nn = (f_int)n;
      uscale_(z + j * n, &nn, z + j * n);
    }
  float step, aspect;
  long npts;
  if (full) {
    // This comes to a full turn divided by m: four columns give 6.2832 * 3 / 4 / 3 = 1.5708, a
    // quarter turn. The extra point closes the outline.
    step = (float)((m - 1) * 6.2832f / m) / (float)std::max(1L, m - 1);
    aspect = 1.0f, npts = m + 1;
  } else {
    // The half circle has a ray at both ends, so five columns give 3.1416 / 4 = 0.7854; the
    // maximum avoids dividing by zero for one column.
    step = 3.1416f / (float)std::max(1L, m - 1);
    aspect = 2.0f, npts = m;
  }
  s_int sn = (s_int)n, smax = (s_int)max, snr = (s_int)nrow, snc = (s_int)ncol, sby = (s_int)byrow;
  // setmf gets pointers and may choose the grid, so nrow and ncol are read back before the loops
  // use them.
  if (bound.setmf) bound.setmf(&sn, &aspect, &smax, &snr, &snc, &sby);
  nrow = snr, ncol = snc;
  float keep_pch = get_pch();
  set_usr(-0.01f, 1.01f, -0.01f, 1.01f);
  set_pch(46);
  // One block holds vx and vy with m + 1 points each, the last for closing the star, then m half
  // sines and m half cosines.
  float *w = (float *)S_alloc(4 * m + 4, sizeof(float), S_evaluator);
  float *vx = w, *vy = w + (m + 1), *sn5 = w + 2 * (m + 1), *cs5 = sn5 + m;
  for (long j = 0; j < m; j++) {
    float a = (float)j * step;
    // The factor 0.5 makes a value of 1 reach 0.5 from the centre at 0.5, which is the edge of the
    // unit square inside the user limits set above.
    sn5[j] = (float)(0.5 * std::sin((double)a)), cs5[j] = (float)(0.5 * std::cos((double)a));
  }
  bool pages = nrow * ncol < n;
  long drawn = 0, page = 0;
  while (drawn < n) {
    grz_beginz();
    page++;
    if (pages) {
      // On several pages the heading is picked by the number of stars already drawn: a 2 by 2 grid
      // uses entries 0, 4 and so on, and a page past the last entry has none.
      if (drawn < nhead) grz_runhd(head->value.Char[drawn], page);
    } else if (nhead > 0) {
      grz_runhd(head->value.Char[0], 1);
    }
    for (long r = 0; r < nrow && drawn < n; r++)
      for (long c = 0; c < ncol && drawn < n; c++) {
        long k = ++drawn;
        grz_beginz();
        for (long j = 0; j < m; j++) {
          if (ncolours > 0) setcolor(col, (k - 1) % ncolours, ncolours);
          long idx = j * n + k - 1;
          float v = z[idx];
          // S_stars has already turned infinities into NA, so they stop the plot here too.
          if (isna_f(v)) {
            S_newio_printf(" got NaN at index=%ld\n", idx);
            S_newio_printf("Inf value at i=%ld\n", idx);
            S_error("cgrz_stars, NaN value");
          }
          vx[j] = v * cs5[j] + 0.5f, vy[j] = v * sn5[j] + 0.5f;
        }
        vx[m] = vx[0], vy[m] = vy[0];
        // With radius 2 the rays run to full length, with other positive values to the data point;
        // otherwise only the centre is marked.
        if (radius > 0) {
          for (long j = 0; j < m; j++) {
            float x0 = 0.5f, y0 = 0.5f;
            float x1 = radius == 2 ? 0.5f + cs5[j] : vx[j], y1 = radius == 2 ? 0.5f + sn5[j] : vy[j];
            s_int one = 1;
            if (bound.segmtz) bound.segmtz(&x0, &y0, &x1, &y1, &one);
          }
        } else {
          float x0 = 0.5f, y0 = 0.5f;
          s_int one = 1;
          if (bound.pointz) bound.pointz(&x0, &y0, &one);
        }
        grz_typlot(vx, vy, npts, type, col, ncolours);
        if (nlabels > 0) {
          // Labels are recycled: with 3 labels, star 4 gets the first one again.
          s_object *s = coevec(labels, S_MODE_CHARACTER, 1, 0, S_evaluator);
          grz_gtextz(1, s->value.Char[(k - 1) % nlabels], 0.75f, 0.5f);
        }
      }
  }
  if (bound.rsetmf) bound.rsetmf();
  set_pch(keep_pch);
}

GRZ_EXPORT s_object *S_stars(s_object *call, s_object *args0, s_evaluator *ev) {
  gr::colour_warnings_once once;
  kept_colour kc;
  // The colour is kept before the arguments can change it and put back last, after the closing
  // S_process_par call.
  kc.keep();
  s_object *args = copy_data(args0, nullptr, ev);
  check_arglist(args, ev, "stars");
  static const char *const own[] = {"x",    "full", "scale", "radius", "type", "labels",
                                    "head", "max",  "byrow", "nrow",   "ncol", nullptr};
  check_arg_names(args, own, nullptr);
  s_object *x = nullptr, *col = nullptr, *labels = nullptr, *head = nullptr, *ux = nullptr, *uhead = nullptr;
  long full = 1, scale = 0, radius = 1, max = -1, byrow = 0, nrow = 0, ncol = 0;
  char type = 'l';
  for (long i = 0; i < args->length; i++) {
    s_object *a = arg_el(args, i);
    const char *t = tag_of(a);
    auto is = [&](const char *k) { return std::strcmp(t, k) == 0; };
    if (!*t) {
      // Unnamed arguments are told apart by mode, a structure being x and a character vector head,
      // and they count only if the named one is absent.
      const char *mode = token_name(a->mode, ev);
      if (mode && !std::strcmp(mode, "structure")) ux = a;
      else if (mode && !std::strcmp(mode, "character")) uhead = a;
    } else if (is("x")) x = a;
    else if (is("col")) col = a;
    else if (is("full")) full = logical_value(a, nullptr, ev);
    else if (is("scale")) scale = logical_value(a, nullptr, ev);
    else if (is("radius")) radius = long_value(a, nullptr, ev);
    else if (is("type")) {
      if (a->mode != S_MODE_CHARACTER) S_warning("type mode should be S_MODE_CHAR");
      else if (a->length > 0 && a->value.Char[0] && a->value.Char[0][0]) type = a->value.Char[0][0];
    } else if (is("labels")) labels = a;
    else if (is("head")) head = a;
    else if (is("max")) max = long_value(a, nullptr, ev);
    else if (is("byrow")) byrow = logical_value(a, nullptr, ev);
    else if (is("nrow")) nrow = long_value(a, nullptr, ev);
    else if (is("ncol")) ncol = long_value(a, nullptr, ev);
  }
  if (!x) x = ux;
  if (!head) head = uhead;
  if (!x) S_error("internal error: x not specified");
  if (!head) S_error("internal error: head not specified");
  s_object *dim = x->mode == S_MODE_STRUCTURE ? get_attr(x, ".Dim", 1, ev) : nullptr;
  // The values are copied because grz_stars may scale them in place.
  s_object *z = S_graph_inf_to_na(copy_data(coevec(x, S_MODE_SINGLE, 1, 0, ev), nullptr, ev), ev);
  // A structure without the attribute (a factor) gives the shared null
  // object, which must not be coerced in place.
  if (!dim || dim->mode == S_MODE_NULL) S_error("x has no dimension attribute");
  dim = coevec(dim, S_MODE_INTEGER, 1, 0, ev);
  if (dim->length != 2) S_error("Contrasts are a %ld-way array, should be a matrix", dim->length);
  long n = dim->value.Long[0], m = dim->value.Long[1];
  // grz_stars reads z up to element n * m - 1, so a shorter vector has to be refused here.
  if (z->length < n * m) S_error("x has no dimension attribute");
  if (max < 0) max = n;
  // The result must be kept: its first element goes to the closing S_process_par call once drawing
  // is done.
  s_object *saved = S_process_par(call, args, ev, 1);
  long ncolours = col ? col->length : 0;
  if (ncolours > 0) setcolor(col, 0, ncolours);
  s_object *hs = head->length > 0 ? coevec(head, S_MODE_CHARACTER, 1, 0, ev) : head;
  grz_stars(z->value.Float, z->length, n, m, full, scale, radius, type, labels, labels ? labels->length : 0, hs,
            head->length, max, byrow, nrow, ncol, col, ncolours);
  S_process_par(call, arg_el(saved, 0), ev, 0);
  kc.put_back();
  return S_void;
}
