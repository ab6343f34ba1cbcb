/*
 * grpars.cpp — the named graphics parameters seen from S code.
 *
 * Ten parameters in device-independent units (a transformation from user
 * coordinates to points, a clip rectangle, the device box in points, the
 * rotations, colour, line type and width, character size and font).  The
 * 21-value `gr_state` holds their values at the last synchronisation;
 * comparing it with the device's values tells which changed, which is how a
 * picture learns of changes made by other means.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/names.h"
#include "core/memory/object.h"
#include "graphics/device/graphics.h"
#include "graphics/device/grz_imports.h"

float gr_state[GR_STATE_N];
const float gr_deflt[GR_STATE_N] = {1, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0};
float gr_last[GR_STATE_N];
int gr_last_set = 0;

namespace {

enum { K_PLAIN = 0, K_CHARSIZE = 1, K_ROTATION = 3, K_CHARROT = 4, K_TRANSFORM = 6, K_CLIP = 7, K_BOX = 8 };

struct gr_par {
  const char *name;
  int kind;
  int slot;
  int length;
  int place;
};

const gr_par pars[] = {
    {"transformation", K_TRANSFORM, 0, 6, 0}, {"clip", K_CLIP, 0, 4, 6},      {"box", K_BOX, 0, 4, 17},
    {"rotation", K_ROTATION, 14, 1, 10},      {"char.rotation", K_CHARROT, 48, 1, 11},
    {"color", K_PLAIN, 10, 1, 12},            {"line.type", K_PLAIN, 8, 1, 13},
    {"line.width", K_PLAIN, 9, 1, 14},        {"char.size", K_CHARSIZE, 18, 1, 15},
    {"font", K_PLAIN, 79, 1, 16},             {nullptr, 0, 0, 0, 0}};

constexpr int NPARS = 10;

inline float S(int slot) { return bgrp_[slot - 1]; }
inline bool differs(float a, float b) { return !(a == b); }

/* The parameter's value on the device. */
void device_value(const gr_par &p, float *out) {
  switch (p.kind) {
    case K_TRANSFORM: get_transform(out); break;
    case K_CLIP: get_clip(out); break;
    case K_BOX: get_box(out); break;
    default: out[0] = S(p.slot);
  }
}

int find_par(const char *name) {
  if (!name) return -1;
  for (int i = 0; pars[i].name; i++)
    if (std::strcmp(pars[i].name, name) == 0) return i;
  return -1;
}

s_object *named_single(const char *name, const float *v, long n, s_evaluator *ev) {
  s_object *x = alcvec(S_MODE_SINGLE, n, ev);
  if (n > 0) std::memcpy(x->value.Float, v, (size_t)n * sizeof(float));
  x->name = const_cast<char *>(make_name(name, ev)->text);
  return x;
}

/* Parameter i set or compared with `values` (its length), or with the
 * device value when none; a fresh named vector when they differed. */
s_object *del1_par(int i, const float *values, s_evaluator *ev) {
  const gr_par &p = pars[i];
  float dev[6];
  if (!values) {
    device_value(p, dev);
    values = dev;
  }
  bool changed = false;
  for (int k = 0; k < p.length; k++)
    if (differs(gr_state[p.place + k], values[k])) changed = true;
  if (!changed) return nullptr;
  std::memcpy(&gr_state[p.place], values, (size_t)p.length * sizeof(float));
  return named_single(p.name, values, p.length, ev);
}

/* Gathers results: none, the one, or a list of them. */
s_object *gather(std::vector<s_object *> &found, s_evaluator *ev) {
  if (found.empty()) return nullptr;
  if (found.size() == 1) return found[0];
  s_object *list = alcvec(S_MODE_LIST, (long)found.size(), ev);
  for (size_t i = 0; i < found.size(); i++) list->value.tree[i] = found[i];
  return list;
}

bool atomic_mode(int mode) { return mode >= 0 && mode <= 20 && mode != S_MODE_LIST; }

/* Applies `count` new values of parameter p to the device. */
void apply(const gr_par &p, const float *v, long count) {
  switch (p.kind) {
    case K_PLAIN:
      for (long k = 0; k < count; k++) bgrp_[p.slot - 1 + k] = v[k];
      break;
    case K_TRANSFORM:
    case K_CLIP: {
      // Places a short value does not give keep their current values.
      float full[6];
      device_value(p, full);
      for (long k = 0; k < count; k++) full[k] = v[k];
      if (p.kind == K_TRANSFORM)
        set_transform(full);
      else
        set_clip(full);
      break;
    }
    case K_BOX: break;
    default: {
      if (count < 1) break;
      s_int kind = p.kind;
      float value = v[0];
      zgrspz_(&kind, &value);
    }
  }
}

}  // namespace

/* ---- Conversions -------------------------------------------------------- */

void get_transform(float *m) {
  m[0] = S(28) * 72 * S(37);
  m[1] = 0;
  m[2] = 0;
  m[3] = S(29) * 72 * S(39);
  m[4] = S(28) * 72 * S(36);
  m[5] = S(29) * 72 * S(38);
}

void set_transform(const float *m) {
  bgrp_[36] = m[0] / (S(28) * 72);
  bgrp_[38] = m[3] / (72 * S(29));
  bgrp_[35] = m[4] / (S(28) * 72);
  bgrp_[37] = m[5] / (S(29) * 72);
  set_rclip();
}

void get_clip(float *c) {
  if (S(65) == 0) {
    c[0] = S(61), c[1] = S(63), c[2] = S(62), c[3] = S(64);
    return;
  }
  float rx = (S(62) - S(61)) / (S(41) - S(40));
  float ry = (S(64) - S(63)) / (S(43) - S(42));
  c[0] = S(61) - rx * S(40);
  c[1] = S(63) - ry * S(42);
  c[2] = S(61) + (1 - S(40)) * rx;
  c[3] = S(63) + (1 - S(42)) * ry;
}

void set_clip(const float *c) {
  bgrp_[60] = c[0];
  bgrp_[62] = c[1];
  bgrp_[61] = c[2];
  bgrp_[63] = c[3];
  bgrp_[64] = 0;
  set_rclip();
}

namespace {

/* The plot region (`plt`, slots 40-43) made the clip box of slots 32-35.
 * Some devices do not read the clip box: they clip to the plot region, or to
 * the figure region when `xpd` is set, and some place user coordinates in the
 * plot region by `usr`.  A clip or a transformation set by name moves the
 * user limits and the clip box together; the plot region must move with
 * them, or those devices clip a picture's axes and titles away.  A region
 * within a hundred-thousandth of the one it would be is kept as it is, so
 * that setting back the values a plot had leaves its region bit for bit. */
void plot_region_from_clip() {
  double dw = (double)S(23) - S(22), dh = (double)S(25) - S(24);
  double fw = (double)S(45) - S(44), fh = (double)S(47) - S(46);
  if (!(dw > 0 && dh > 0 && fw > 0 && fh > 0)) return;
  double p[4] = {((S(32) - S(22)) / dw - S(44)) / fw, ((S(33) - S(22)) / dw - S(44)) / fw,
                 ((S(34) - S(24)) / dh - S(46)) / fh, ((S(35) - S(24)) / dh - S(46)) / fh};
  for (double v : p)
    if (!std::isfinite(v) || std::fabs(v) > 1e6) return;
  // Only a region the scaling accepts (user limits in increasing order).
  if (!(p[0] < p[1] && p[2] < p[3])) return;
  bool moved = false;
  for (int k = 0; k < 4; k++)
    if (std::fabs(p[k] - S(40 + k)) > 1e-5) moved = true;
  if (!moved) return;
  for (int k = 0; k < 4; k++) bgrp_[39 + k] = (float)p[k];
}

}  // namespace

void set_rclip(void) {
  bgrp_[31] = S(61) * S(37) + S(36);
  bgrp_[32] = S(62) * S(37) + S(36);
  bgrp_[33] = S(63) * S(39) + S(38);
  bgrp_[34] = S(64) * S(39) + S(38);
  bgrp_[75] = (S(33) - S(32)) * S(28) / (S(62) - S(61));
  bgrp_[76] = (S(35) - S(34)) * S(29) / (S(64) - S(63));
  plot_region_from_clip();
}

void get_box(float *b) {
  b[0] = 0;
  b[1] = 0;
  b[2] = S(98) * 72;
  b[3] = S(99) * 72;
}

void set_box(const float *) {}

void zgrspz_(s_int *kind, float *value) {
  switch (*kind) {
    case K_CHARSIZE:
      if (spcexz_) spcexz_(value);
      break;
    case K_ROTATION:
      bgrp_[13] = *value;
      bgrp_[47] = *value;
      if (zcsizz_) zcsizz_();
      break;
    case K_CHARROT:
      bgrp_[47] = *value;
      if (zcsizz_) zcsizz_();
      break;
    default: break;
  }
}

/* ---- Synchronisation ---------------------------------------------------- */

s_object *delta_pars(s_evaluator *ev) {
  std::vector<s_object *> found;
  for (int i = 0; i < NPARS; i++)
    if (s_object *x = del1_par(i, nullptr, ev)) found.push_back(x);
  return gather(found, ev);
}

s_object *start_pars(s_evaluator *ev) {
  std::memcpy(gr_state, gr_deflt, sizeof gr_state);
  return delta_pars(ev);
}

s_object *gr_reset(const float *saved, s_evaluator *ev) {
  if (!saved) saved = gr_deflt;
  std::vector<s_object *> found;
  for (int i = 0; i < NPARS; i++) {
    const gr_par &p = pars[i];
    bool changed = false;
    for (int k = 0; k < p.length; k++)
      if (differs(gr_state[p.place + k], saved[p.place + k])) changed = true;
    if (!changed) continue;
    found.push_back(do_set(named_single(p.name, &saved[p.place], p.length, ev), 0, ev));
  }
  return gather(found, ev);
}

s_object *do_set(s_object *value, int query, s_evaluator *ev) {
  if (!value) return S_void;
  const char *name = value->name;
  if (query && (!name || !*name)) {
    if (value->mode == S_MODE_CHARACTER && value->length > 0) name = value->value.Char[0];
  }
  if (!query && !atomic_mode(value->mode)) {
    if (value->mode == S_MODE_LIST || value->mode == 313) {
      s_object *pic = alcvec(313, value->length, ev);
      for (long i = 0; i < value->length; i++) pic->value.tree[i] = do_set(value->value.tree[i], 0, ev);
      return pic;
    }
    if (value->mode == S_MODE_MISSING) return S_void;  // a missing value sets nothing
    if (!name || !*name) S_error("Un-named graphics parameter ignored");
    value = coevec(value, S_MODE_SINGLE, 0, 1, ev);
  }
  int i = find_par(name);
  if (i < 0) return S_void;
  const gr_par &p = pars[i];
  long count = p.length;
  s_object *newv = nullptr;
  if (!query) {
    newv = coevec(value, S_MODE_SINGLE, 0, 1, ev);
    if (!newv) return S_void;
    if (newv->length < count) count = newv->length;
  }
  s_object *old = named_single(p.name, &gr_state[p.place], count, ev);
  if (query) return old;
  for (long k = 0; k < count; k++) gr_state[p.place + k] = newv->value.Float[k];
  apply(p, newv->value.Float, count);
  return old;
}

s_object *S_gr_set(s_object *, s_object *args, s_evaluator *ev) {
  if (!gr_real_device_active()) S_error("No active graphics device");
  long index = ev->_sys_index;
  if (index == 3) {
    std::memcpy(gr_state, gr_deflt, sizeof gr_state);
    std::memcpy(gr_last, gr_deflt, sizeof gr_last);
    gr_last_set = 1;
    return S_void;
  }
  int query = index != 0;
  delta_pars(ev);
  long n = args ? args->length : 0;
  if (n == 1) return do_set(args->value.tree[0], query, ev);
  if (n == 0 && index == 1) {
    s_object *list = alcvec(S_MODE_LIST, NPARS, ev);
    for (int i = 0; i < NPARS; i++)
      list->value.tree[i] = named_single(pars[i].name, &gr_state[pars[i].place], pars[i].length, ev);
    return list;
  }
  s_object *list = alcvec(S_MODE_LIST, n, ev);
  for (long i = 0; i < n; i++) list->value.tree[i] = do_set(args->value.tree[i], query, ev);
  return list;
}
