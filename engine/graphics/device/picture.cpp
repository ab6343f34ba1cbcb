/*
 * picture.cpp — picture objects and the low-level primitives from S code.
 *
 * A picture (mode 313) is a list of calls such as `.Lines(x, y)`, named
 * parameter settings and nested pictures.  Between the begin and the end of
 * a picture, with the `show` option off, the entry points append calls to
 * `cur_pic`, allocated in the storage frame that was current at the begin.
 * Displaying a picture replays its calls through the low-level primitives,
 * which take their data from an argument list and call the device's slots
 * directly (nothing is recorded in the display list).  Picture names that
 * stand for slots needing arguments the picture cannot give (`.Initial`,
 * `.Input`, `.Switchmode`) are skipped when displaying; the same operation
 * indexes of the internal routine are refused.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtins/na.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/frames.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/names.h"
#include "core/memory/object.h"
#include "graphics/device/finite.h"
#include "graphics/device/pch.h"
#include "graphics/device/graphics.h"
#include "graphics/device/grz_imports.h"

namespace {

// Builds pictures while the show option is off, replays them on the current device and measures
// how far a point lies from their marks. S_cur_pic opens and closes a picture; in between, each
// item goes through check_pic, then alc_pic_fun where a call object is needed, then append_pic, in
// that order. S_gr_disp hands a finished picture to do_gr_disp, which walks its elements and calls
// do_primitive, while S_gr_things reaches the same switch by index. Building state lives in the
// file-level variables below, and drawing reads and changes the shared gr_state and bgrp_ arrays.
constexpr int MODE_PICTURE = 313;

// Stays null from the begin until the first check_pic, so a picture in which nothing was drawn is
// never allocated and the end returns S_void for it.
s_object *cur_pic = nullptr;
bool pic_begun = false;     // a begin was seen and no end yet
long cur_pic_frame = 0;     // the frame current at the begin
// True from check_pic to the matching append_pic. A second check_pic in that span would overwrite
// prev_frame and lose the caller's frame, so it is refused.
bool prev_set = false;      // a primitive is being appended
long prev_frame = 0;        // the caller's frame meanwhile

struct pic_name {
  const char *name;
  // The same number is the case in do_primitive and the index S_gr_things receives, so one switch
  // serves both ways in.
  int code;
};
// Two names, .Clear and .Eject, share code 9. Code 2, the flush slot, has no name here, so a
// picture cannot ask for it and it is reached by index alone.
const pic_name pic_names[] = {{".Initial", 0},   {".Wrap", 1},     {".Signalled", 3}, {".Marks", 4},
                              {".Lines", 5},     {".Polygon", 6},  {".Text", 7},      {".Segments", 8},
                              {".Clear", 9},     {".Eject", 9},    {".Input", 10},    {".Menu", 11},
                              {".Hook", 12},     {".Image", 18},   {".Printgraph", 19}, {".Redraw", 20},
                              {".Brush", 21},    {".Spin", 22},    {".Switchmode", 23}, {".Image_rgba", 26}};

int pic_fun_code(const char *name) {
  for (const pic_name &p : pic_names)
    if (name_eq(p.name, name)) return p.code;
  // -1 means the name is no primitive; do_gr_disp then evaluates the element as an ordinary call.
  return -1;
}

[[noreturn]] void unimplemented() { S_error("Inactive device or unimplemented device primitive"); }

/* The single-precision NA. */
float single_na() {
  uint32_t bits = S_SINGLE_NA_BITS;
  float f;
  // The bits are copied, not converted: assigning the integer to a float would give its numeric
  // value instead of the NA pattern.
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

/* One element of a primitive's data, evaluated first when it is a name or
 * a call of another mode, then coerced to `mode` (a private copy). */
s_object *data_arg(s_object *obj, int mode, s_evaluator *ev) {
  if (!obj) obj = blt_in_NULL;
  // The first test leaves a name or call unevaluated when that is the very mode asked for.
  if (obj->mode != mode && (obj->mode == S_MODE_NAME || obj->mode == S_MODE_CALL)) obj = eval(obj, ev);
  // Callers rely on the copy being private: measure_marks transforms the coordinates in place, and
  // the picture must keep its own values.
  s_object *v = coevec(obj, mode, 0, 1, ev);
  if (!v) S_error("Cannot coerce graphics primitive data");
  return v;
}

/* Values repeated cyclically to `count` (count 0: none). */
std::vector<float> cyc(const s_object *v, long count) {
  std::vector<float> out((size_t)count);
  // Two values 1, 2 stretched to a count of 5 give 1, 2, 1, 2, 1. An empty v with a positive count
  // would divide by zero, so callers return before this when a vector is empty.
  for (long i = 0; i < count; i++) out[(size_t)i] = v->value.Float[i % v->length];
  return out;
}

// Reached only by index, since do_gr_disp refuses menus in a picture. A device menu's choice is
// wrapped in a one-element integer; without that slot the value of S_menu is returned as it comes.
s_object *menu_primitive(s_object **a, long n, s_evaluator *ev) {
  if (n != 1) S_error("invalid low-level menu structure");
  s_object *items = a[0];
  if (items && (items->mode == S_MODE_NAME || items->mode == S_MODE_CALL)) items = eval(items, ev);
  s_object *chars = data_arg(items, S_MODE_CHARACTER, ev);
  s_int count = chars->length, choice = 0;
  if (cur_device->ops.menu) {
    choice = cur_device->ops.menu(chars->value.Char, &count, "", cur_device);
  } else {
    // The engine's text menu, with the empty title.
    s_object *args = alcvec(S_MODE_LIST, 3, ev);
    args->value.tree[0] = chars;
    args->value.tree[1] = S_void;
    args->value.tree[2] = S_void;
    return S_menu(nullptr, args, ev);
  }
  s_object *r = alcvec(S_MODE_INTEGER, 1, ev);
  r->value.Long[0] = choice;
  return r;
}

/* Runs the primitive of `code` with the data in a[0..n).  The primitives
 * draw on the device directly, except while a picture is being built (the
 * show option off): then what they would draw goes into the picture, as the
 * drawing of the plotting routines does, instead of onto the device. */
s_object *do_primitive(int code, s_object **a, long n, s_evaluator *ev) {
  gr_device *d = cur_device;
  gr_ops &op = d->ops;
  // Read once, so the whole primitive goes one way, either all to the picture or all to the
  // device.
  const bool capture = !gr_show_mode();
  switch (code) {
    case 9:
      // With the show option off, the clear goes through zejecz_c and the device's clear slot is
      // not called; otherwise control falls into the shared code for slots without arguments.
      if (capture) {
        zejecz_c();
        return S_void;
      }
      [[fallthrough]];
    case 1: case 2: case 3: {
      // Code 9 takes the last branch, op.clear. A slot the device leaves null ends in an error,
      // not in silence.
      gr_op_plain f = code == 1 ? op.wrap : code == 2 ? op.flush : code == 3 ? op.signalled : op.clear;
      if (!f) unimplemented();
      f();
      return S_void;
    }
    case 4: {
      // The count is tested before a[] is touched, here and in the other cases that take data,
      // because S_gr_things passes a null array when there are no arguments.
      if (n != 3) S_error("invalid low-level mark structure");
      s_object *x = data_arg(a[0], S_MODE_SINGLE, ev), *y = data_arg(a[1], S_MODE_SINGLE, ev);
      s_object *pch = data_arg(a[2], S_MODE_INTEGER, ev);
      // The slot is required even when capture will send the marks into the picture. The same
      // holds for lines, polygons, text and segments.
      if (!op.points) unimplemented();
      float old = bgrp_[14];
      long count = x->length > y->length ? x->length : y->length;
      // An empty vector draws nothing. Returning here also keeps the remainders below from
      // dividing by zero, and bgrp_[14] has not been changed yet.
      if (x->length == 0 || y->length == 0 || pch->length == 0) return S_void;
      // Equal lengths and a single mark code allow one call for all points. Otherwise each point
      // is a call of its own, because the code is taken from bgrp_[14] and may differ: four points
      // with codes 1 and 2 get 1, 2, 1, 2.
      if (x->length == y->length && pch->length == 1) {
        bgrp_[14] = (float)pch->value.Long[0];
        s_int m = count;
        if (capture) zpntsz_c(x->value.Float, y->value.Float, &m);
        else gr_draw_points(d, x->value.Float, y->value.Float, &m);
      } else {
        for (long i = 0; i < count; i++) {
          float px = x->value.Float[i % x->length], py = y->value.Float[i % y->length];
          bgrp_[14] = (float)pch->value.Long[i % pch->length];
          s_int one = 1;
          if (capture) zpntsz_c(&px, &py, &one);
          else gr_draw_points(d, &px, &py, &one);
        }
      }
      int code;
      // The mark in force before is put back: the code pch_code finds for the old value, or the
      // old value itself when pch_code does not accept it.
      bgrp_[14] = pch_code(old, &code) ? (float)code : old;
      return S_void;
    }
    case 5: case 6: {
      if (n != 2) S_error(code == 5 ? "invalid low-level lines structure" : "invalid low-level polygon structure");
      s_object *x = data_arg(a[0], S_MODE_SINGLE, ev), *y = data_arg(a[1], S_MODE_SINGLE, ev);
      gr_op_xyn f = code == 5 ? op.lines : op.polygon;
      if (!f) unimplemented();
      if (x->length == 0 || y->length == 0) return S_void;
      long count = x->length > y->length ? x->length : y->length;
      // Both vectors are stretched to the longer length, since the routines below take one count
      // for the pair. With 4 x values and 1 y value, all four points share that y.
      std::vector<float> xs = cyc(x, count), ys = cyc(y, count);
      s_int m = count;
      if (capture && code == 5) zlinsz_c(xs.data(), ys.data(), &m);
      else if (capture) zpolyz_c(xs.data(), ys.data(), &m);
      else if (code == 5) gr_draw_lines(d, xs.data(), ys.data(), &m);
      else gr_draw_polygon(d, xs.data(), ys.data(), &m);
      return S_void;
    }
    case 7: {
      if (n != 4) S_error("invalid low-level text structure");
      s_object *x = data_arg(a[0], S_MODE_SINGLE, ev), *y = data_arg(a[1], S_MODE_SINGLE, ev);
      s_object *s = data_arg(a[2], S_MODE_CHARACTER, ev), *adj = data_arg(a[3], S_MODE_SINGLE, ev);
      if (!op.text) unimplemented();
      if (x->length == 0 || y->length == 0 || s->length == 0) return S_void;
      float aj = adj->length > 0 ? adj->value.Float[0] : 0;
      // Positions alone set the number of texts: with 3 x values, 1 y value and 5 strings, the
      // first three strings are drawn and the other two ignored.
      long count = x->length > y->length ? x->length : y->length;
      for (long i = 0; i < count; i++) {
        float px = x->value.Float[i % x->length], py = y->value.Float[i % y->length];
        const char *t = s->value.Char[i % s->length];
        // A null string is drawn as an empty one, and leading blanks, tabs and newlines are
        // dropped before the length is taken.
        if (!t) t = "";
        while (*t == ' ' || *t == '\t' || *t == '\n') t++;
        std::string text(t);
        s_int len = (s_int)text.size();
        if (capture) ztextz_c(&px, &py, text.data(), &len, &aj);
        else gr_draw_text(d, &px, &py, text.data(), &len, &aj);
      }
      return S_void;
    }
    case 8: {
      if (n != 4) S_error("invalid low-level segments structure");
      s_object *v[4];
      long count = 0;
      for (int k = 0; k < 4; k++) {
        v[k] = data_arg(a[k], S_MODE_SINGLE, ev);
        // The longest of the four vectors sets the number of segments and the shorter ones repeat,
        // so a single starting point with 6 end points gives 6 segments from it.
        if (v[k]->length > count) count = v[k]->length;
      }
      if (!op.segments) unimplemented();
      for (int k = 0; k < 4; k++)
        if (v[k]->length == 0) return S_void;
      std::vector<float> c[4];
      for (int k = 0; k < 4; k++) c[k] = cyc(v[k], count);
      s_int m = count;
      if (capture) zsegsz_c(c[0].data(), c[1].data(), c[2].data(), c[3].data(), &m);
      else gr_draw_segments(d, c[0].data(), c[1].data(), c[2].data(), c[3].data(), &m);
      return S_void;
    }
    case 11: return menu_primitive(a, n, ev);
    case 12: {
      if (n < 2) S_error("invalid low-level hook structure");
      s_object *c = data_arg(a[0], S_MODE_INTEGER, ev), *x = data_arg(a[1], S_MODE_SINGLE, ev);
      // The third argument is optional; without it the slot gets a null pointer and a length of 0.
      s_object *y = n > 2 ? data_arg(a[2], S_MODE_SINGLE, ev) : nullptr;
      if (!op.hook) unimplemented();
      if (c->length < 1) S_error("invalid low-level hook structure");
      s_int nx = x->length, ny = y ? y->length : 0;
      op.hook(c->value.Long, x->value.Float, &nx, y ? y->value.Float : nullptr, &ny, d);
      // This is the same private vector the hook was given, so whatever the device writes into it
      // reaches the caller.
      return y ? y : blt_in_NULL;
    }
    case 18: case 26: {
      // Code 26 takes the six image arguments followed by four integer vectors. Extra arguments
      // are ignored, as only a smaller count is refused.
      long need = code == 18 ? 6 : 10;
      const char *bad = code == 18 ? "invalid low-level image structure" : "invalid low-level image_rgba structure";
      if (n < need) S_error(bad);
      s_object *x = data_arg(a[0], S_MODE_SINGLE, ev), *y = data_arg(a[1], S_MODE_SINGLE, ev);
      s_object *z = data_arg(a[2], S_MODE_SINGLE, ev);
      // The limits scale every cell to a colour: both must be present and
      // finite (a device would index its colours with NaN otherwise). The
      // empty-cell value may be NA.
      float v3[3];
      for (int k = 0; k < 3; k++) {
        s_object *o = data_arg(a[3 + k], S_MODE_SINGLE, ev);
        if (o->length < 1 || (k < 2 && !std::isfinite(o->value.Float[0]))) S_error(bad);
        v3[k] = o->value.Float[0];
      }
      s_int nx = x->length, ny = y->length, nz = z->length;
      // Devices read (nx - 1) * (ny - 1) cells from z.
      if (nx >= 2 && ny >= 2 && (double)nz < (double)(nx - 1) * (double)(ny - 1)) S_error("zimagz: bad dimensions");
      // Unlike the cases above, capture is handled before the slot is tested, so an image can be
      // recorded on a device that has no image slot. The rgba variant does the same.
      if (code == 18 && capture) {
        zimagz_(x->value.Float, y->value.Float, z->value.Float, &nx, &ny, &nz, &v3[0], &v3[1], &v3[2]);
        return S_void;
      }
      if (code == 18) {
        if (!op.image) unimplemented();
        if (gr_image_drawable(x->value.Float, nx, y->value.Float, ny))
          op.image(x->value.Float, y->value.Float, z->value.Float, &nx, &ny, &nz, &v3[0], &v3[1], &v3[2]);
        return S_void;
      }
      s_object *rgba[4];
      for (int k = 0; k < 4; k++) rgba[k] = data_arg(a[6 + k], S_MODE_INTEGER, ev);
      // The first vector sets the number of colours. The other three may be longer but not
      // shorter, because all four are passed on with this one count.
      s_int k = rgba[0]->length;
      for (int j = 1; j < 4; j++)
        if (rgba[j]->length < k) S_error("invalid low-level image_rgba structure");
      if (capture) {
        zimagrgbaz_(x->value.Float, y->value.Float, z->value.Float, &nx, &ny, &nz, &v3[0], &v3[1], &v3[2],
                    rgba[0]->value.Long, rgba[1]->value.Long, rgba[2]->value.Long, rgba[3]->value.Long, &k);
        return S_void;
      }
      if (!op.image_rgba) unimplemented();
      if (gr_image_drawable(x->value.Float, nx, y->value.Float, ny))
        op.image_rgba(x->value.Float, y->value.Float, z->value.Float, &nx, &ny, &nz, &v3[0], &v3[1], &v3[2],
                    rgba[0]->value.Long, rgba[1]->value.Long, rgba[2]->value.Long, rgba[3]->value.Long, &k);
      return S_void;
    }
    // Accepted and ignored, so that pictures holding these calls still display.
    case 19: case 20: case 23: return S_void;
    case 21:
      std::fputs("graphics : brush not implemented\n", stderr);
      return S_void;
    case 22:
      std::fputs("graphics : spin not implemented\n", stderr);
      return S_void;
    default: S_error("Invalid index for graphics primitive");
  }
}

// Replays the elements in order. Each level of nesting saves and restores the state for itself, so
// settings made inside a nested picture do not reach the elements after it, while those at the
// same level stay in force until the end.
void do_gr_disp(s_object *pic, s_evaluator *ev) {
  if (!pic || pic == S_void || pic->mode == S_MODE_MISSING || pic->length == 0) return;
  if (ev->_S_options && ev->_S_options->Check) Sanity(pic, "picture object to be displayed", ev);
  if (pic->mode != MODE_PICTURE) S_error("Cannot display non-graphics data");
  float saved[GR_STATE_N];
  std::memcpy(saved, gr_state, sizeof saved);
  // The plot region follows the clip the picture sets; setting the clip
  // back brings it back to within rounding, and then to its own bits.
  float plt[4];
  std::memcpy(plt, &bgrp_[39], sizeof plt);
  for (long i = 0; i < pic->length; i++) {
    s_object *el = pic->value.tree[i];
    if (!el) continue;
    if (el->mode == S_MODE_CALL) {
      s_object *fn = el->length > 0 ? el->value.tree[0] : nullptr;
      if (!fn || fn->mode != S_MODE_NAME) S_error("Invalid mode for picture function name");
      int code = pic_fun_code(fn->value.name);
      if (code == -1) {
        // A function that is not a primitive runs as normal S code, and its value is dropped.
        eval(el, ev);
      } else if (code == 11) {
        S_error("Menu interaction meaningless from graphics structure");
      } else if (code == 0 || code == 10 || code == 23) {
        // Slots that need arguments a picture does not carry: skipped.
      } else {
        // The name in slot 0 is skipped, so do_primitive sees just the arguments.
        do_primitive(code, el->value.tree + 1, el->length - 1, ev);
      }
    } else if (el->mode == MODE_PICTURE) {
      do_gr_disp(el, ev);
    } else {
      // Anything that is neither a call nor a picture is taken as a parameter setting.
      do_set(el, 0, ev);
    }
  }
  gr_reset(saved, ev);
  bool back = true;
  for (int k = 0; k < 4; k++)
    if (!(std::fabs(bgrp_[39 + k] - plt[k]) <= 1e-5f)) back = false;
  if (back) std::memcpy(&bgrp_[39], plt, sizeof plt);
}

/* Distance from (px, py) (device units) to the points of a .Marks call. */
s_object *measure_marks(s_object *call, float px, float py, s_evaluator *ev) {
  // The call must hold the name, x and y. A shorter one is not measured, and gr_distance adds
  // nothing for it.
  if (call->length < 3) return nullptr;
  s_object *x = data_arg(call->value.tree[1], S_MODE_SINGLE, ev);
  s_object *y = data_arg(call->value.tree[2], S_MODE_SINGLE, ev);
  // Direction 0 turns the copies into device units, the units of px and py, so the xy returned is
  // in device units too.
  gr_transform(x->value.Float, y->value.Float, x->length, y->length, 0);
  long n = x->length > y->length ? x->length : y->length;
  float best = single_na();
  long bi = -1;
  if (x->length > 0 && y->length > 0)
    for (long i = 0; i < n; i++) {
      double dx = (double)x->value.Float[i % x->length] - px, dy = (double)y->value.Float[i % y->length] - py;
      float d2 = (float)(dx * dx + dy * dy);
      // The first point is accepted without comparing it with the NA in best. Later ones must be
      // strictly nearer, so the earliest wins a tie. The value kept is squared: 3 across and 4 up
      // gives 25.
      if (bi < 0 || d2 < best) best = d2, bi = i;
    }
  s_object *res = alcvec(S_MODE_LIST, 3, ev);
  s_object *xy = alcvec(S_MODE_SINGLE, 2, ev);
  s_object *dist = alcvec(S_MODE_SINGLE, 1, ev);
  dist->value.Float[0] = best;
  s_object *which;
  // Happens only when x or y is empty: the point, its index and the distance are then all NA.
  if (bi < 0) {
    xy->value.Float[0] = xy->value.Float[1] = single_na();
    which = alcvec(S_MODE_INTEGER, 1, ev);
    which->value.Long[0] = S_INT_NA;
  } else {
    long ix = bi % x->length, iy = bi % y->length;
    xy->value.Float[0] = x->value.Float[ix];
    xy->value.Float[1] = y->value.Float[iy];
    // One index is enough when both coordinates come from the same position. With 4 x values, 2 y
    // values and the nearest point at bi = 3, ix is 3 and iy is 1, so which becomes 4, 2, counted
    // from 1.
    if (ix == iy) {
      which = alcvec(S_MODE_INTEGER, 1, ev);
      which->value.Long[0] = ix + 1;
    } else {
      which = alcvec(S_MODE_INTEGER, 2, ev);
      which->value.Long[0] = ix + 1;
      which->value.Long[1] = iy + 1;
    }
  }
  xy->name = const_cast<char *>(make_name("xy", ev)->text);
  dist->name = const_cast<char *>(make_name("distance", ev)->text);
  which->name = const_cast<char *>(make_name("which", ev)->text);
  res->value.tree[0] = xy;
  res->value.tree[1] = dist;
  res->value.tree[2] = which;
  return res;
}

}  // namespace

/* ---- Picture building --------------------------------------------------- */

void gr_forget_picture(int frames) {
  // With frames zero just the object is dropped and an open begin stays in force, so the next
  // check_pic starts a fresh picture in the same frame. A nonzero value closes the begin as well.
  cur_pic = nullptr;
  if (frames) {
    prev_set = false;
    prev_frame = 0;
    pic_begun = false;
    cur_pic_frame = 0;
  }
}

// First half of an append: it switches allocation to the picture's frame and leaves it there, so
// that what the caller builds next lives as long as the picture. append_pic must follow to switch
// back.
void check_pic(void) {
  s_evaluator *ev = S_evaluator;
  if (prev_set) S_error("Internal problem in frame assignment for picture");
  // Without a begin, the picture is allocated in the frame current now.
  long target = pic_begun ? cur_pic_frame : ev->_cur_frame;
  prev_frame = set_alloc(target, ev);
  prev_set = true;
  try {
    s_object *changes;
    if (!cur_pic) {
      cur_pic = alcvec(MODE_PICTURE, 0, ev);
      // A new picture opens with what start_pars returns; an existing one gets just what
      // delta_pars reports. Either way the settings stand before the call that depends on them.
      changes = start_pars(ev);
    } else {
      changes = delta_pars(ev);
    }
    if (changes) {
      if (changes->mode == S_MODE_LIST)
        for (long i = 0; i < changes->length; i++)
          append_data(cur_pic, cur_pic->length, 1, &changes->value.tree[i], ev);
      else
        append_data(cur_pic, cur_pic->length, 1, &changes, ev);
    }
  } catch (...) {
    // The frame must be put back before the error goes on, or later allocations would land in the
    // picture's frame and the next check_pic would be refused.
    set_alloc(prev_frame, ev);
    prev_set = false;
    throw;
  }
}

// Builds the call with the name in slot 0 and copies of x and y after it, so the caller may reuse
// its buffers. With nargs above 2 the further slots are left for the caller to fill.
s_object *alc_pic_fun(const char *name, int nargs, const float *x, const float *y, s_int n) {
  s_evaluator *ev = S_evaluator;
  s_object *call = alcvec(S_MODE_CALL, nargs + 1, ev);
  call->value.tree[0] = make_name_object(make_name(name, ev), ev);
  if (nargs >= 1) {
    s_object *v = alcvec(S_MODE_SINGLE, n, ev);
    if (n > 0 && x) std::memcpy(v->value.Float, x, (size_t)n * sizeof(float));
    call->value.tree[1] = v;
  }
  if (nargs >= 2) {
    s_object *v = alcvec(S_MODE_SINGLE, n, ev);
    if (n > 0 && y) std::memcpy(v->value.Float, y, (size_t)n * sizeof(float));
    call->value.tree[2] = v;
  }
  return call;
}

// Second half of an append, valid only after check_pic has set cur_pic and prev_frame. A list is
// added element by element, anything else as one element; the caller's frame is restored on
// success and on error alike.
void append_pic(s_object *obj) {
  s_evaluator *ev = S_evaluator;
  try {
    if (obj->mode == S_MODE_LIST)
      for (long i = 0; i < obj->length; i++) append_data(cur_pic, cur_pic->length, 1, &obj->value.tree[i], ev);
    else
      append_data(cur_pic, cur_pic->length, 1, &obj, ev);
  } catch (...) {
    set_alloc(prev_frame, ev);
    prev_set = false;
    throw;
  }
  set_alloc(prev_frame, ev);
  prev_set = false;
  prev_frame = 0;
}

/* ---- Internal routines -------------------------------------------------- */

s_object *S_gr_things(s_object *, s_object *args, s_evaluator *ev) {
  long index = ev->_sys_index;
  if (!gr_real_device_active()) {
    // Index 1 is accepted quietly when no device is active; other indexes need one.
    if (index == 1) return S_void;
    S_error("No active graphics device");
  }
  if (bgrp_[16] < 2.5 && zscalz_) zscalz_();
  // True marks exactly the indexes for which do_primitive has no case: 0, 10, 13 to 17, 24, 25 and
  // 27 to 29. A case added there needs its entry changed here.
  static const bool refused[30] = {true, false, false, false, false, false, false, false, false, false,
                                   true, false, false, true,  true,  true,  true,  true,  false, false,
                                   false, false, false, false, true,  true,  false, true,  true,  true};
  if (index < 0 || index > 29 || refused[index]) S_error("Invalid index for graphics primitive");
  long n = args ? args->length : 0;
  return do_primitive((int)index, n ? args->value.tree : nullptr, n, ev);
}

s_object *S_gr_disp(s_object *, s_object *args, s_evaluator *ev) {
  if (!gr_real_device_active()) S_error("No active graphics device");
  delta_pars(ev);
  for (long i = 0; args && i < args->length; i++) do_gr_disp(args->value.tree[i], ev);
  return S_void;
}

// Index 1 begins a picture and index 0 ends it; others do nothing. While the show option is on,
// the begin has no effect and the end returns its first argument.
s_object *S_cur_pic(s_object *, s_object *args, s_evaluator *ev) {
  long index = ev->_sys_index;
  if (index == 1) {
    if (gr_show_mode()) return S_void;
    cur_pic_frame = ev->_cur_frame;
    pic_begun = true;
    // One picture is built at a time: a second begin before the end drops the unfinished one.
    cur_pic = nullptr;
    prev_set = false;
    // Puts back the state saved in gr_last, where the end below stores it, so drawing between two
    // pictures does not change how the next one starts.
    if (gr_last_set) gr_reset(gr_last, ev);
    return S_void;
  }
  if (index != 0) return S_void;
  if (gr_show_mode()) return args && args->length > 0 ? args->value.tree[0] : S_void;
  if (!pic_begun) S_error(".Begin.pic() should have been called earlier");
  if (gr_real_device_active()) delta_pars(ev);
  std::memcpy(gr_last, gr_state, sizeof gr_last);
  gr_last_set = 1;
  s_object *pic = cur_pic;
  // The variables are cleared before returning, so the caller holds the picture and later drawing
  // cannot append to it.
  cur_pic = nullptr;
  pic_begun = false;
  cur_pic_frame = 0;
  return pic ? pic : S_void;
}

// Works in place on both vectors. Direction 0 scales and shifts to device units, 1 undoes that and
// other values leave the numbers alone. With scale 10 and offset 5, 2 becomes 25, and direction 1
// turns 25 back into 2.
void gr_transform(float *x, float *y, s_int nx, s_int ny, int direction) {
  if (direction == 1) {
    double det = (double)gr_state[0] * gr_state[3] - (double)gr_state[1] * gr_state[2];
    if (det == 0) S_error("Invalid (i.e., singular) transformation matrix");
  }
  // Each vector is converted once over its own length.
  for (s_int i = 0; i < nx; i++)
    x[i] = direction == 0 ? x[i] * bgrp_[36] + bgrp_[35] : direction == 1 ? (x[i] - bgrp_[35]) / bgrp_[36] : x[i];
  for (s_int i = 0; i < ny; i++)
    y[i] = direction == 0 ? y[i] * bgrp_[38] + bgrp_[37] : direction == 1 ? (y[i] - bgrp_[37]) / bgrp_[38] : y[i];
}

void to_device(float *x, float *y) { gr_transform(x, y, 1, 1, 0); }
void to_world(float *x, float *y) { gr_transform(x, y, 1, 1, 1); }

s_object *gr_distance(s_object *, s_object *args, s_evaluator *ev) {
  s_object *pic = args && args->length > 0 ? args->value.tree[0] : nullptr;
  if (!pic || pic->mode != MODE_PICTURE) S_error("Argument should be a graphics object");
  s_object *pt = coevec(args->length > 1 ? args->value.tree[1] : blt_in_NULL, S_MODE_SINGLE, 0, 1, ev);
  if (!pt || pt->length < 2) S_error("Argument should be a graphics object");
  float px = pt->value.Float[0], py = pt->value.Float[1];
  // The point is converted once, with the transformation in force now. Settings inside the picture
  // are passed over, not applied, so they do not affect the measurement.
  to_device(&px, &py);
  s_object *result = alcvec(S_MODE_LIST, 0, ev);
  long measured = 0;
  for (long i = 0; i < pic->length; i++) {
    s_object *el = pic->value.tree[i];
    if (!el) continue;
    if (el->mode == S_MODE_CALL) {
      s_object *fn = el->length > 0 ? el->value.tree[0] : nullptr;
      if (!fn || fn->mode != S_MODE_NAME) S_error("Bad function in graphics object");
      int code = pic_fun_code(fn->value.name);
      if (code == 0) {
        S_warning("Non-graphics function ignored");
        continue;
      }
      s_object *r = nullptr;
      if (code == 4) r = measure_marks(el, px, py, ev);
      else if (code >= 5 && code <= 8) S_error("Not implemented yet");
      if (r) {
        measured++;
        // Each measured .Marks call adds its xy, distance and which to one flat list, so two such
        // calls give six elements, the second with a warning.
        for (long k = 0; k < r->length; k++) append_data(result, result->length, 1, &r->value.tree[k], ev);
      }
      if (measured != 1) S_warning("Extra graphics information ignored");
    } else if (el->mode == MODE_PICTURE) {
      S_warning("Subpictures ignored");
    }
  }
  return result;
}
