/*
 * graphics.cpp — the primitive entry points.
 *
 * Recording entries, in show mode: call the current device's slot, then
 * record the parameter changes and the primitive in its display list; in
 * picture mode: append the call (`.Lines(x, y)` and the rest) to the picture
 * being built.  Guarded entries check for a real, active device with the
 * slot filled and run the slot with `in_graphics` set, so that an interrupt
 * in the middle of a device operation is known to the recovery path
 * (gr_signalled).  A recording entry whose slot is empty refuses with the
 * same message as the guard instead of calling through a null slot.
 */
#include "graphics/device/graphics.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/builtins/na.h"
#include "core/connections/newio.h"
#include "core/databases/lookup.h"
#include "core/evaluator/errors.h"
#include "graphics/device/signalled.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/hooks.h"
#include "core/interface/fortran/fortran.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/names.h"
#include "core/memory/object.h"
#include "graphics/device/displaylist.h"
#include "graphics/device/finite.h"
#include "graphics/device/pch.h"
#include "graphics/device/grz_imports.h"

int in_graphics = 0;
int do_graphics_ask = 0;
s_int dont_do_high_level_axis = 1;

namespace {

[[noreturn]] void unimplemented() { S_error("Inactive device or unimplemented device primitive"); }

/* The slot of a recording entry, refusing when it is empty. */
template <class F>
F need(F slot) {
  if (!slot) unimplemented();
  return slot;
}

/* The guard of the guarded entries: a real, active device with the slot. */
gr_device *guard(int slot) {
  if (!cur_device || cur_device == &deflt_device || !cur_device->active || !gr_slot_filled(cur_device, slot))
    unimplemented();
  return cur_device;
}

/* Runs a guarded device call with in_graphics set; an unwind leaves it set
 * for the recovery path. */
template <class F>
void guarded(F call) {
  in_graphics = 1;
  call();
  in_graphics = 0;
}

/* Appends a single vector of length 1 holding v to the call at element i. */
void set_single(s_object *call, long i, float v, s_evaluator *ev) {
  s_object *x = alcvec(S_MODE_SINGLE, 1, ev);
  x->value.Float[0] = v;
  call->value.tree[i] = x;
}

void set_ints(s_object *call, long i, const s_int *v, s_int n, s_evaluator *ev) {
  s_object *x = alcvec(S_MODE_INTEGER, n, ev);
  if (n > 0) std::memcpy(x->value.Long, v, (size_t)n * sizeof(s_int));
  call->value.tree[i] = x;
}

void set_floats(s_object *call, long i, const float *v, s_int n, s_evaluator *ev) {
  s_object *x = alcvec(S_MODE_SINGLE, n, ev);
  if (n > 0) std::memcpy(x->value.Float, v, (size_t)n * sizeof(float));
  call->value.tree[i] = x;
}

/* Picture-mode body of the x-y recording entries. */
void picture_xy(const char *name, float *x, float *y, s_int n) {
  check_pic();
  append_pic(alc_pic_fun(name, 2, x, y, n));
}

}  // namespace

int gr_show_mode(void) {
  // A replay draws on its device whatever the picture option says (a fill
  // it hatches again draws through the entry points).
  if (disp_replaying()) return 1;
  s_evaluator *ev = S_evaluator;
  return !ev || !ev->_S_options || ev->_S_options->Gr_show != 0;
}

/* ---- Recording entries -------------------------------------------------- */

void zlinsz_c(float *x, float *y, s_int *n) {
  if (!gr_show_mode()) return picture_xy(".Lines", x, y, *n);
  need(cur_device->ops.lines);
  gr_draw_lines(cur_device, x, y, n);
  disp_saveam();
  disp_zlinsz(x, y, *n);
}
void zlinsz_(float *x, float *y, s_int *n) { zlinsz_c(x, y, n); }

void zpntsz_c(float *x, float *y, s_int *n) {
  if (!gr_show_mode()) {
    check_pic();
    s_object *call = alc_pic_fun(".Marks", 3, x, y, *n);
    // A pch with no whole number is recorded as NA, which draws nothing when replayed.
    int code;
    s_int pch = pch_code(bgrp_[14], &code) ? (s_int)code : S_integer_NA;
    set_ints(call, 3, &pch, 1, S_evaluator);
    return append_pic(call);
  }
  need(cur_device->ops.points);
  gr_draw_points(cur_device, x, y, n);
  disp_saveam();
  disp_zpntsz(x, y, *n);
}
void zpntsz_(float *x, float *y, s_int *n) { zpntsz_c(x, y, n); }

void zpolyz_c(float *x, float *y, s_int *n) {
  if (!gr_show_mode()) return picture_xy(".Polygon", x, y, *n);
  need(cur_device->ops.polygon);
  {
    // A device that hatches its polygons draws the lines through the entry
    // points: the polygon's entry replays them, they are not recorded.
    struct hold {
      hold() { disp_hold(); }
      ~hold() { disp_release(); }
    } h;
    gr_draw_polygon(cur_device, x, y, n);
  }
  bgrp_[120] = 1;
  disp_saveam();
  disp_zpolyz(x, y, *n);
}
void zpolyz_(float *x, float *y, s_int *n) { zpolyz_c(x, y, n); }

void zsegsz_c(float *x1, float *y1, float *x2, float *y2, s_int *n) {
  if (!gr_show_mode()) {
    check_pic();
    s_object *call = alc_pic_fun(".Segments", 4, x1, y1, *n);
    set_floats(call, 3, x2, *n, S_evaluator);
    set_floats(call, 4, y2, *n, S_evaluator);
    return append_pic(call);
  }
  need(cur_device->ops.segments);
  gr_draw_segments(cur_device, x1, y1, x2, y2, n);
  disp_saveam();
  disp_zsegsz(x1, y1, x2, y2, *n);
}
void zsegsz_(float *x1, float *y1, float *x2, float *y2, s_int *n) { zsegsz_c(x1, y1, x2, y2, n); }

void ztextz_c(float *x, float *y, char *chars, s_int *n, float *adj) {
  if (!gr_show_mode()) {
    check_pic();
    s_evaluator *ev = S_evaluator;
    s_object *call = alc_pic_fun(".Text", 4, x, y, 1);
    s_object *s = alcvec(S_MODE_CHARACTER, 1, ev);
    std::string text(chars, (size_t)(*n > 0 ? *n : 0));
    s->value.Char[0] = c_s_cpy(text.c_str(), ev);
    call->value.tree[3] = s;
    set_single(call, 4, *adj, ev);
    return append_pic(call);
  }
  need(cur_device->ops.text);
  gr_draw_text(cur_device, x, y, chars, n, adj);
  disp_saveam();
  disp_ztextz(*x, *y, chars, *n, *adj);
}
void ztextz_(float *x, float *y, char *chars, s_int *n, float *adj, f_charlen) { ztextz_c(x, y, chars, n, adj); }

void zejecz_c(void) {
  if (!gr_show_mode()) {
    check_pic();
    return append_pic(alc_pic_fun(".Eject", 0, nullptr, nullptr, 0));
  }
  if (do_graphics_ask) call_ask();
  need(cur_device->ops.clear)();
  disp_zejecz();
}
void zejecz_(void) { zejecz_c(); }

void zimagz_(float *x, float *y, float *z, s_int *nx, s_int *ny, s_int *nz, float *zlow, float *zhigh,
             float *zmissing) {
  if (!gr_show_mode()) {
    check_pic();
    s_evaluator *ev = S_evaluator;
    s_object *call = alc_pic_fun(".Image", 6, x, y, 0);
    set_floats(call, 1, x, *nx, ev);
    set_floats(call, 2, y, *ny, ev);
    set_floats(call, 3, z, *nz, ev);
    set_single(call, 4, *zlow, ev);
    set_single(call, 5, *zhigh, ev);
    set_single(call, 6, *zmissing, ev);
    return append_pic(call);
  }
  gr_device *d = guard(GR_IMAGE);
  if (gr_image_drawable(x, *nx, y, *ny))
    guarded([&] { d->ops.image(x, y, z, nx, ny, nz, zlow, zhigh, zmissing); });
  bgrp_[120] = 1;
  disp_saveam();
  disp_zimagz(x, y, z, *nx, *ny, *nz, *zlow, *zhigh, *zmissing);
}

void zimagrgbaz_(float *x, float *y, float *z, s_int *nx, s_int *ny, s_int *nz, float *zlow, float *zhigh,
                 float *zmissing, s_int *red, s_int *green, s_int *blue, s_int *alpha, s_int *k) {
  if (!gr_show_mode()) {
    check_pic();
    s_evaluator *ev = S_evaluator;
    s_object *call = alc_pic_fun(".Image_rgba", 11, x, y, 0);
    set_floats(call, 1, x, *nx, ev);
    set_floats(call, 2, y, *ny, ev);
    set_floats(call, 3, z, *nz, ev);
    set_single(call, 4, *zlow, ev);
    set_single(call, 5, *zhigh, ev);
    set_single(call, 6, *zmissing, ev);
    set_ints(call, 7, red, *k, ev);
    set_ints(call, 8, green, *k, ev);
    set_ints(call, 9, blue, *k, ev);
    set_ints(call, 10, alpha, *k, ev);
    set_ints(call, 11, k, 1, ev);
    return append_pic(call);
  }
  gr_device *d = guard(GR_IMAGE_RGBA);
  if (gr_image_drawable(x, *nx, y, *ny))
    guarded([&] { d->ops.image_rgba(x, y, z, nx, ny, nz, zlow, zhigh, zmissing, red, green, blue, alpha, k); });
  bgrp_[120] = 1;
  disp_saveam();
  disp_zimagz_rgba(x, y, z, *nx, *ny, *nz, *zlow, *zhigh, *zmissing, red, green, blue, alpha, *k);
}

void zwrapz_(void) {
  if (!gr_show_mode()) return gr_forget_picture(0);
  need(cur_device->ops.wrap)();
  disp_saveam();
  disp_zwrapz();
}

s_int zhookz_(s_int *code, float *x, s_int *nx, float *y, s_int *ny) {
  if (!gr_show_mode()) {
    check_pic();
    s_object *call = alc_pic_fun(".Hook", 2, x, x, *nx);  // element 2 is the copy of x
    set_ints(call, 1, code, 1, S_evaluator);
    append_pic(call);
    return 0;
  }
  if (!cur_device->ops.hook) return 0;
  return cur_device->ops.hook(code, x, nx, y, ny, cur_device);
}

/* ---- Guarded entries ---------------------------------------------------- */

void zflshz_c(void) {
  gr_device *d = guard(GR_FLUSH);
  guarded([&] { d->ops.flush(); });
}
void zflshz_(void) { zflshz_c(); }

void zrdpnz_c(float *x, float *y, s_int *count, s_int *m) {
  gr_device *d = guard(GR_READPEN);
  guarded([&] { d->ops.readpen(x, y, count, m, d); });
}
void zrdpnz_(float *x, float *y, s_int *count, s_int *m) { zrdpnz_c(x, y, count, m); }

void zquxyz_(s_int *x, s_int *y, s_int *button) {
  gr_device *d = guard(GR_GETXY);
  guarded([&] { d->ops.getxy(x, y, button); });
}

void zseekz_c(s_int *x, s_int *y) {
  gr_device *d = guard(GR_SEEK);
  guarded([&] { d->ops.seek(x, y, d); });
}
void zseekz_(s_int *x, s_int *y) { zseekz_c(x, y); }

void zlinez_c(s_int *x, s_int *y) {
  gr_device *d = guard(GR_LINE);
  guarded([&] { d->ops.line(x, y, d); });
}
void zlinez_(s_int *x, s_int *y) { zlinez_c(x, y); }

void zptchz_c(char *ch, float *value) {
  gr_device *d = guard(GR_POINT);
  guarded([&] { d->ops.point(ch, value, d); });
}
void zptchz_(char *ch, float *value, f_charlen) { zptchz_c(ch, value); }

void zlengz_(float *a, float *b) {
  gr_device *d = guard(GR_LENGTH);
  guarded([&] { d->ops.length(a, b, d); });
}

void zsavez_(char *option, s_int *len, f_charlen) {
  if (!gr_show_mode()) return;
  gr_device *d = guard(GR_PRINTGRAPH);
  guarded([&] { d->ops.printgraph(option, len, d); });
}

void zrfshz_(void) {
  if (!gr_show_mode()) return;
  gr_device *d = guard(GR_REDRAW);
  guarded([&] { d->ops.redraw(); });
}

void zsmodz_(char *mode, f_charlen) {
  if (!gr_show_mode()) return;
  gr_device *d = guard(GR_SWITCHMODE);
  guarded([&] { d->ops.switchmode(mode); });
}

void zbrshz_(float *data, s_int *nrow, s_int *ncol, s_int *hist, s_int *spin, s_int *col_pos, char *col_text,
             s_int *row_pos, char *row_text, s_int *highlight, s_int *chosen, s_int *nchosen) {
  if (!gr_show_mode()) {
    std::fputs("graphics : brush plot cannot be saved as graphics object yet\n", stderr);
    return;
  }
  gr_device *d = guard(GR_BRUSH);
  guarded([&] {
    d->ops.brush(data, nrow, ncol, hist, spin, col_pos, col_text, row_pos, row_text, highlight, chosen, nchosen);
  });
}

void zspinz_(float *data, s_int *nrow, s_int *ncol, s_int *col_pos, char *col_text, char *type,
             s_int *highlight) {
  if (!gr_show_mode()) {
    std::fputs("graphics : spin plot cannot be saved as graphics object yet\n", stderr);
    return;
  }
  gr_device *d = guard(GR_SPIN);
  guarded([&] { d->ops.spin(data, nrow, ncol, col_pos, col_text, type, highlight); });
}

/* ---- Other entries ------------------------------------------------------ */

void zinitz_c(void) {
  if (cur_device != &deflt_device) return;
  s_evaluator *ev = S_evaluator;
  s_object *call = alcvec(S_MODE_CALL, 1, ev);
  call->value.tree[0] = make_name_object(make_name("dev.start", ev), ev);
  eval(call, ev);
  if (cur_device == &deflt_device) S_error("No active graphics device");
}
void zinitz_(void) { zinitz_c(); }

void zintrz_(void) { gr_signalled(); }

s_int devvaxisz_(s_int *side, float *label_line, float *axis_line, float *at, float *values, s_int *labels,
                 s_int *n, s_int *label_flag, s_int *style) {
  if (!cur_device || !cur_device->ops.axis || !S_do_high_level_axis(nullptr)) return 0;
  s_int code = *style < 0 ? -*style : *style;
  code %= 10;
  float *vals = nullptr;
  char **labs = nullptr;
  if (code == 2) {
    vals = values;
  } else if (code >= 3) {
    s_evaluator *ev = S_evaluator;
    labs = static_cast<char **>(S_alloc(*n > 0 ? *n : 1, sizeof(char *), ev));
    for (s_int i = 0; i < *n; i++) labs[i] = c_s_cpy(fort_char(labels[i]), ev);
  }
  if (!gr_show_mode()) return 0;
  s_int done = 0;
  cur_device->ops.axis(side, label_line, axis_line, at, vals, labs, n, label_flag, style, &done);
  bgrp_[120] = 1;
  return done;
}

void devvaxiszdone_(s_int *side) {
  if (!cur_device || !cur_device->ops.axis) return;
  s_int done = 1;
  cur_device->ops.axis(side, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &done);
}

s_int S_do_high_level_axis(s_int *flag) {
  s_int old = dont_do_high_level_axis;
  if (flag) {
    if (*flag < 2) dont_do_high_level_axis = *flag;
    *flag = old;
  }
  return old;
}

void beginz_(void) {
  float was_new = bgrp_[120];
  if (bgrp_[29] == 0) zinitz_();
  if (!(was_new < 0.5) && nextz_) nextz_();
}

void S_set_graphics_ask(s_int *flag) {
  s_int old = do_graphics_ask;
  do_graphics_ask = *flag != 0 ? 1 : 0;
  *flag = old;
}

void call_ask(void) {
  s_evaluator *ev = S_evaluator;
  s_object *fn = ev ? get_data("graphics.ask", ev) : nullptr;
  if (fn && fn != S_void && fn->mode != S_MODE_UNKNOWN) {
    s_object *call = alcvec(S_MODE_CALL, 3, ev);
    call->value.tree[0] = make_name_object(make_name("graphics.ask", ev), ev);
    s_object *msg = alcvec(S_MODE_CHARACTER, 1, ev);
    msg->value.Char[0] = c_s_cpy("Hit <return> to see next plot", ev);
    msg->name = const_cast<char *>(make_name("message", ev)->text);
    s_object *which = alcvec(S_MODE_CHARACTER, 1, ev);
    which->value.Char[0] = c_s_cpy("graphics_ask", ev);
    which->name = const_cast<char *>(make_name("which", ev)->text);
    call->value.tree[1] = msg;
    call->value.tree[2] = which;
    eval(call, ev);
    return;
  }
  S_newio_fputs("Hit <return> to see next plot", S_newio_stderr);
  S_newio_fflush(S_newio_stderr);
  // The engine's own standard input, so the answer comes from the same
  // buffered stream the session reads.
  int c;
  while ((c = S_newio_getc(S_newio_stdin)) != EOF && c != '\n') {
  }
  if (c == EOF) S_newio_clearerr(S_newio_stdin);
}

/* ---- Recovery ----------------------------------------------------------- */

void gr_signalled(void) {
  if (!in_graphics) return;
  // The flag is cleared first, so a device without a `signalled` operation
  // does not raise again on every later recovery.
  in_graphics = 0;
  if (cur_device && cur_device != &deflt_device && cur_device->ops.signalled) {
    try {
      cur_device->ops.signalled();
    } catch (...) {
      // Recovery goes on whatever the device reports.
    }
  }
  try {
    gr_reset(nullptr, S_evaluator);
  } catch (...) {
  }
  gr_forget_picture(1);
}

int gr_signal_waiting(void) { return SignalPending != 0; }
