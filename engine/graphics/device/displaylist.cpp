/*
 * displaylist.cpp — recording, replaying, copying and dumping a page.
 *
 * The list of the current device grows as the entry points draw: each
 * primitive is preceded by a parameter-change entry when the live block
 * differs from what replaying the list so far would leave (`recorded`).  A
 * new page empties the list and starts it with the whole block.  Copying a
 * list onto another device records every entry again and, after each
 * parameter entry, appends the changes that adapt the page to the target's
 * geometry (bgrp_resize), keeping the page's shape and centring it.
 *
 * Recording is held (nothing is appended) while a replay runs, while a
 * device's own operation draws through the entry points and while a fill
 * hatches: each has one entry that draws all of it again.
 */
#include "graphics/device/displaylist.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/connections/newio.h"
#include "core/evaluator/errors.h"
#include "graphics/device/finite.h"
#include "graphics/device/graphics.h"
#include "graphics/grz/grz.h"

namespace {

[[noreturn]] void out_of_memory() { S_error("Out of memory for graphics display list"); }

template <class T>
T *copy_array(const T *src, s_int n) {
  if (n <= 0 || !src) return nullptr;
  T *p = static_cast<T *>(std::malloc((size_t)n * sizeof(T)));
  if (!p) out_of_memory();
  std::memcpy(p, src, (size_t)n * sizeof(T));
  return p;
}

/* Two values differ when unequal or when either is not a number. */
inline bool differs(float a, float b) { return !(a == b); }

int held = 0;                           // holds of recording under way
int replays = 0;                        // replays under way
gr_display_entry *open_fill = nullptr;  // the entry of the fill being hatched
s_int fill_limit = -1;                  // the count a replayed fill draws

gr_displaylist *current_list() { return cur_device && !held ? cur_device->displaylist : nullptr; }

/* Recording held for a scope (exceptions included). */
struct hold_scope {
  hold_scope() { held++; }
  ~hold_scope() { held--; }
};

/* Appends a new entry of the kind to the current list and returns it; the
 * payload arrays are filled by the caller through `fill`, so an allocation
 * failure leaves nothing appended. */
template <class F>
void append(int kind, F fill) {
  gr_displaylist *h = current_list();
  if (!h) return;
  gr_display_entry *e = disp_new_entry();
  e->kind = kind;
  try {
    fill(e);
  } catch (...) {
    disp_free_entry(e);
    throw;
  }
  disp_append_entry(h, e);
}

const char *kind_name(int kind) {
  static const char *names[] = {"null", "DISPLAY_LINES", "DISPLAY_POLYGON", "DISPLAY_POINTS",
                                "DISPLAY_SEGMENTS", "DISPLAY_TEXT", "DISPLAY_DIFFPAR", "DISPLAY_INITPAR",
                                "DISPLAY_BRUSH", "DISPLAY_SPIN", "DISPLAY_IMAGE", "DISPLAY_IMAGE_RGBA",
                                "DISPLAY_HATCH", "DISPLAY_SHADE"};
  return kind >= 0 && kind <= 13 ? names[kind] : "unknown";
}

}  // namespace

/* ---- List management ---------------------------------------------------- */

gr_displaylist *disp_alloc_head(void) {
  auto *h = static_cast<gr_displaylist *>(std::calloc(1, sizeof(gr_displaylist)));
  if (!h) out_of_memory();
  return h;
}

gr_display_entry *disp_new_entry(void) {
  auto *e = static_cast<gr_display_entry *>(std::calloc(1, sizeof(gr_display_entry)));
  if (!e) out_of_memory();
  return e;
}

gr_displaylist *disp_append_entry(gr_displaylist *head, gr_display_entry *entry) {
  if (!head) head = disp_alloc_head();
  if (head->last)
    head->last->next = entry;
  else
    head->first = entry;
  gr_display_entry *tail = entry;
  while (tail->next) tail = tail->next;
  head->last = tail;
  return head;
}

gr_display_entry *disp_free_entry(gr_display_entry *e) {
  if (!e) return nullptr;
  gr_display_entry *next = e->next;
  switch (e->kind) {
    case DISPLAY_LINES:
    case DISPLAY_POLYGON:
    case DISPLAY_POINTS:
      std::free(e->u.xy.x);
      std::free(e->u.xy.y);
      break;
    case DISPLAY_SEGMENTS:
      std::free(e->u.seg.x1);
      std::free(e->u.seg.y1);
      std::free(e->u.seg.x2);
      std::free(e->u.seg.y2);
      break;
    case DISPLAY_TEXT:
      std::free(e->u.text.chars);
      break;
    case DISPLAY_HATCH:
      std::free(e->u.hatch.x);
      std::free(e->u.hatch.y);
      break;
    case DISPLAY_SHADE:
      break;
    case DISPLAY_DIFFPAR:
      std::free(e->u.diff.pairs);
      break;
    case DISPLAY_INITPAR:
      std::free(e->u.init.block);
      break;
    case DISPLAY_IMAGE_RGBA:
      std::free(e->u.image.red);
      std::free(e->u.image.green);
      std::free(e->u.image.blue);
      std::free(e->u.image.alpha);
      [[fallthrough]];
    case DISPLAY_IMAGE:
      std::free(e->u.image.x);
      std::free(e->u.image.y);
      std::free(e->u.image.z);
      break;
    default:
      S_warning("Unrecognized display list entry type %d", e->kind);
  }
  std::free(e);
  return next;
}

void disp_free_list(gr_displaylist *head) {
  if (!head) return;
  gr_display_entry *e = head->first;
  head->first = head->last = nullptr;
  while (e) e = disp_free_entry(e);
}

gr_displaylist *disp_free_head(gr_displaylist *head) {
  if (!head) return nullptr;
  disp_free_list(head);
  std::free(head);
  return nullptr;
}

/* ---- Recorders ---------------------------------------------------------- */

void disp_zinitz(const float *block, s_int n) {
  gr_displaylist *h = current_list();
  if (!h) return;
  if (n != GR_NPARS) S_newio_printf("*** n should be %ld ***\n", (long)GR_NPARS);
  append(DISPLAY_INITPAR, [&](gr_display_entry *e) {
    e->u.init.block = copy_array(block, n);
    e->u.init.n = n;
  });
  s_int m = n < GR_NPARS ? n : GR_NPARS;
  if (m > 0) std::memcpy(h->recorded, block, (size_t)m * sizeof(float));
}

void disp_saveam(void) {
  gr_displaylist *h = current_list();
  if (!h) return;
  // A list that holds nothing yet (the first page of a new device) starts
  // with the whole block, as every later page does, so a replay or a copy
  // begins from the parameters the page was drawn with.
  if (!h->first) {
    disp_zinitz(bgrp_, GR_NPARS);
    return;
  }
  float pairs[2 * GR_NPARS];
  s_int c = 0;
  for (int i = 0; i < GR_NPARS; i++)
    if (differs(bgrp_[i], h->recorded[i])) {
      pairs[c++] = (float)(i + 1);
      pairs[c++] = bgrp_[i];
    }
  if (c > 0) disp_amdiff(pairs, c);
}

void disp_amdiff(const float *pairs, s_int c) {
  gr_displaylist *h = current_list();
  if (!h) return;
  append(DISPLAY_DIFFPAR, [&](gr_display_entry *e) {
    e->u.diff.pairs = copy_array(pairs, c);
    e->u.diff.n = c;
  });
  for (s_int i = 0; i + 1 < c; i += 2) {
    long slot = (long)pairs[i];
    if (slot >= 1 && slot <= GR_NPARS) h->recorded[slot - 1] = pairs[i + 1];
  }
}

namespace {
void record_xy(int kind, const float *x, const float *y, s_int n) {
  append(kind, [&](gr_display_entry *e) {
    e->u.xy.x = copy_array(x, n);
    e->u.xy.y = copy_array(y, n);
    e->u.xy.n = n;
  });
}
}  // namespace

void disp_zlinsz(const float *x, const float *y, s_int n) { record_xy(DISPLAY_LINES, x, y, n); }
void disp_zpolyz(const float *x, const float *y, s_int n) { record_xy(DISPLAY_POLYGON, x, y, n); }
void disp_zpntsz(const float *x, const float *y, s_int n) { record_xy(DISPLAY_POINTS, x, y, n); }

void disp_zsegsz(const float *x1, const float *y1, const float *x2, const float *y2, s_int n) {
  append(DISPLAY_SEGMENTS, [&](gr_display_entry *e) {
    e->u.seg.x1 = copy_array(x1, n);
    e->u.seg.y1 = copy_array(y1, n);
    e->u.seg.x2 = copy_array(x2, n);
    e->u.seg.y2 = copy_array(y2, n);
    e->u.seg.n = n;
  });
}

void disp_ztextz(float x, float y, const char *chars, s_int count, float adj) {
  append(DISPLAY_TEXT, [&](gr_display_entry *e) {
    s_int len = count > 0 ? count : 0;
    char *s = static_cast<char *>(std::malloc((size_t)len + 1));
    if (!s) out_of_memory();
    if (len) std::memcpy(s, chars, (size_t)len);
    s[len] = 0;
    e->u.text = {x, y, s, count, adj};
  });
}

void disp_zimagz(const float *x, const float *y, const float *z, s_int nx, s_int ny, s_int nz, float zlow,
                 float zhigh, float zmissing) {
  append(DISPLAY_IMAGE, [&](gr_display_entry *e) {
    auto &im = e->u.image;
    im.x = copy_array(x, nx);
    im.y = copy_array(y, ny);
    im.z = copy_array(z, nz);
    im.nx = nx, im.ny = ny, im.nz = nz;
    im.zlow = zlow, im.zhigh = zhigh, im.zmissing = zmissing;
  });
}

void disp_zimagz_rgba(const float *x, const float *y, const float *z, s_int nx, s_int ny, s_int nz, float zlow,
                      float zhigh, float zmissing, const s_int *red, const s_int *green, const s_int *blue,
                      const s_int *alpha, s_int k) {
  append(DISPLAY_IMAGE_RGBA, [&](gr_display_entry *e) {
    auto &im = e->u.image;
    im.x = copy_array(x, nx);
    im.y = copy_array(y, ny);
    im.z = copy_array(z, nz);
    im.nx = nx, im.ny = ny, im.nz = nz;
    im.zlow = zlow, im.zhigh = zhigh, im.zmissing = zmissing;
    im.red = copy_array(red, k);
    im.green = copy_array(green, k);
    im.blue = copy_array(blue, k);
    im.alpha = copy_array(alpha, k);
    im.k = k;
  });
}

void disp_zhatcz(const float *x, const float *y, s_int n, float spacing, float angle, s_int drawn) {
  append(DISPLAY_HATCH, [&](gr_display_entry *e) {
    e->u.hatch.x = copy_array(x, n);
    e->u.hatch.y = copy_array(y, n);
    e->u.hatch.n = n;
    e->u.hatch.spacing = spacing;
    e->u.hatch.angle = angle;
    e->u.hatch.drawn = drawn;
  });
}

void disp_zshadz(const float *args, s_int drawn) {
  append(DISPLAY_SHADE, [&](gr_display_entry *e) {
    std::memcpy(e->u.shade.args, args, sizeof e->u.shade.args);
    e->u.shade.drawn = drawn;
  });
}

void disp_zejecz(void) {
  gr_displaylist *h = current_list();
  if (!h) return;
  disp_free_list(h);
  disp_zinitz(bgrp_, GR_NPARS);
}

void disp_zwrapz(void) {}

/* ---- Fills and holds ---------------------------------------------------- */

namespace {
/* The start of a fill: its entry (made by `record`) unless recording is
 * held, then the hold; answers the count a replay gives it. */
template <class F>
s_int begin_fill(F record) {
  s_int limit = fill_limit;  // for the fill a replay starts, not for any inside it
  fill_limit = -1;
  // The parameters the fill starts from are recorded before it, as the
  // replay must hatch with them; in picture mode the lines go to the picture.
  if (current_list() && gr_show_mode()) {
    disp_saveam();
    record();
    open_fill = current_list()->last;
  }
  held++;
  return limit;
}
}  // namespace

s_int gr_fill_begin(const float *x, const float *y, s_int n, float spacing, float angle) {
  return begin_fill([&] { disp_zhatcz(x, y, n, spacing, angle, -1); });
}

s_int gr_shade_begin(float angle, float density, float x1, float x2, float y1, float y2, float x0, float y0) {
  const float args[8] = {angle, density, x1, x2, y1, y2, x0, y0};
  return begin_fill([&] { disp_zshadz(args, -1); });
}

void gr_fill_end(s_int drawn) {
  if (held > 0) held--;
  if (held == 0 && open_fill) {
    if (drawn >= 0) (open_fill->kind == DISPLAY_SHADE ? open_fill->u.shade.drawn : open_fill->u.hatch.drawn) = drawn;
    open_fill = nullptr;
  }
}

void disp_hold(void) { held++; }
void disp_release(void) {
  if (held > 0) held--;
}
int disp_replaying(void) { return replays > 0; }

/* ---- S-level operations ------------------------------------------------- */

void S_init_displaylist(void) {
  if (current_list()) disp_zinitz(bgrp_, GR_NPARS);
}

void S_inhibit_displaylist(void) {
  if (cur_device) cur_device->displaylist = disp_free_head(cur_device->displaylist);
}

void S_dump_displaylist(s_int *verbose) {
  S_newio_printf("Device %ld\n", (long)(cur_device ? cur_device->number : 0));
  gr_displaylist *h = current_list();
  if (!h) {
    S_newio_printf("No display list for this device\n");
    S_newio_fflush(S_newio_stdout);
    return;
  }
  int count = 0;
  for (gr_display_entry *e = h->first; e; e = e->next) count++;
  S_newio_printf("%d entries in displaylist\n", count);
  if (verbose && *verbose)
    for (gr_display_entry *e = h->first; e; e = e->next) {
      S_newio_printf("%s", kind_name(e->kind));
      if (e->kind == DISPLAY_LINES || e->kind == DISPLAY_POINTS)
        S_newio_printf(" n=%ld", (long)e->u.xy.n);
      else if (e->kind == DISPLAY_SEGMENTS)
        S_newio_printf(" n=%ld", (long)e->u.seg.n);
      else if (e->kind == DISPLAY_TEXT)
        S_newio_printf(" string=%s", e->u.text.chars);
      S_newio_printf("\n");
    }
  S_newio_fflush(S_newio_stdout);
}

void S_draw_displaylist(void) {
  gr_device *d = cur_device;
  gr_displaylist *h = current_list();
  if (!h) {
    S_newio_printf("No display list for this device\n");
    S_newio_fflush(S_newio_stdout);
    return;
  }
  // The replay sets the parameters of each entry in turn; afterwards, and on
  // an unwind, the block is the one before the replay, so no primitive's
  // in-line parameters outlive it.  Only the error-reporting slot (96) ends
  // as the page left it.
  struct keep_block {
    float block[GR_NPARS];
    keep_block() { std::memcpy(block, bgrp_, sizeof block); }
    ~keep_block() {
      float err = bgrp_[95];
      std::memcpy(bgrp_, block, sizeof block);
      bgrp_[95] = err;
    }
  } kept;
  // What the replay draws is on the list already: nothing is recorded
  // again (a polygon that the device hatches draws through the entry
  // points, and a fill hatches again).
  hold_scope hold;
  struct replay_scope {
    replay_scope() { replays++; }
    ~replay_scope() { replays--; fill_limit = -1; }
  } replay;
  if (d->ops.clear) d->ops.clear();
  float saved_err = 0;
  gr_ops &op = d->ops;
  for (gr_display_entry *e = h->first; e; e = e->next) {
    switch (e->kind) {
      case DISPLAY_LINES:
        if (op.lines) gr_draw_lines(d, e->u.xy.x, e->u.xy.y, &e->u.xy.n);
        break;
      case DISPLAY_POLYGON:
        if (op.polygon) gr_draw_polygon(d, e->u.xy.x, e->u.xy.y, &e->u.xy.n);
        break;
      case DISPLAY_POINTS:
        if (op.points) gr_draw_points(d, e->u.xy.x, e->u.xy.y, &e->u.xy.n);
        break;
      case DISPLAY_SEGMENTS:
        if (op.segments) gr_draw_segments(d, e->u.seg.x1, e->u.seg.y1, e->u.seg.x2, e->u.seg.y2, &e->u.seg.n);
        break;
      case DISPLAY_TEXT:
        if (op.text) gr_draw_text(d, &e->u.text.x, &e->u.text.y, e->u.text.chars, &e->u.text.count, &e->u.text.adj);
        break;
      case DISPLAY_HATCH: {
        auto &f = e->u.hatch;
        if (!op.lines) break;
        fill_limit = f.drawn;
        hatch_(f.x, f.y, &f.n, &f.spacing, &f.angle);
        fill_limit = -1;
        break;
      }
      case DISPLAY_SHADE: {
        const float *a = e->u.shade.args;
        if (!op.lines) break;
        fill_limit = e->u.shade.drawn;
        shadez_(a, a + 1, a + 2, a + 3, a + 4, a + 5, a + 6, a + 7);
        fill_limit = -1;
        break;
      }
      case DISPLAY_IMAGE: {
        auto &im = e->u.image;
        if (op.image && gr_image_drawable(im.x, im.nx, im.y, im.ny)) op.image(im.x, im.y, im.z, &im.nx, &im.ny, &im.nz, &im.zlow, &im.zhigh, &im.zmissing);
        break;
      }
      case DISPLAY_IMAGE_RGBA: {
        auto &im = e->u.image;
        if (op.image_rgba && gr_image_drawable(im.x, im.nx, im.y, im.ny))
          op.image_rgba(im.x, im.y, im.z, &im.nx, &im.ny, &im.nz, &im.zlow, &im.zhigh, &im.zmissing, im.red,
                        im.green, im.blue, im.alpha, &im.k);
        break;
      }
      case DISPLAY_DIFFPAR:
        for (s_int i = 0; i + 1 < e->u.diff.n; i += 2) {
          float fs = e->u.diff.pairs[i];
          if (!(fs >= 1 && fs < GR_NPARS + 1)) continue;
          long slot = (long)fs;
          bgrp_[slot - 1] = e->u.diff.pairs[i + 1];
          if (slot == 96) {
            saved_err = bgrp_[95];
            bgrp_[95] = -1;
          }
        }
        break;
      case DISPLAY_INITPAR: {
        s_int m = e->u.init.n < GR_NPARS ? e->u.init.n : GR_NPARS;
        std::memcpy(bgrp_, e->u.init.block, (size_t)m * sizeof(float));
        saved_err = bgrp_[95];
        bgrp_[95] = -1;
        break;
      }
      default:
        break;
    }
  }
  bgrp_[95] = saved_err;
}

void S_copy_displaylist(s_int *from) {
  s_int n = *from;
  gr_device *src = get_devicep(n);
  if (!src) S_error("Invalid device number");
  if (!src->displaylist) S_error("No display list for this device");
  gr_displaylist *h = current_list();
  if (!h) S_error("No display list for this device");
  // The source's entries are read before the target's are freed, so a
  // device can copy its own page; its block is the live one when current.
  const float *src_block = (src == cur_device) ? bgrp_ : src->saved_pars;
  std::vector<gr_display_entry *> entries;
  for (gr_display_entry *e = src->displaylist->first; e; e = e->next) entries.push_back(e);
  gr_displaylist detached{};
  if (src == cur_device) {
    // Keep the old entries alive until the copy is made, then free them.
    detached.first = h->first;
    detached.last = h->last;
    h->first = h->last = nullptr;
  }
  std::memcpy(h->source, src_block, sizeof h->source);
  std::memcpy(h->target, bgrp_, sizeof h->target);
  h->resize = 0;
  for (int s : {28, 29, 22, 23, 24, 25})
    if (differs(h->target[s - 1], h->source[s - 1])) h->resize = 1;
  if (src != cur_device) disp_free_list(h);
  try {
    for (gr_display_entry *e : entries) {
      switch (e->kind) {
        case DISPLAY_LINES: disp_zlinsz(e->u.xy.x, e->u.xy.y, e->u.xy.n); break;
        case DISPLAY_POLYGON: disp_zpolyz(e->u.xy.x, e->u.xy.y, e->u.xy.n); break;
        case DISPLAY_POINTS: disp_zpntsz(e->u.xy.x, e->u.xy.y, e->u.xy.n); break;
        case DISPLAY_SEGMENTS:
          disp_zsegsz(e->u.seg.x1, e->u.seg.y1, e->u.seg.x2, e->u.seg.y2, e->u.seg.n);
          break;
        case DISPLAY_TEXT:
          disp_ztextz(e->u.text.x, e->u.text.y, e->u.text.chars, e->u.text.count, e->u.text.adj);
          break;
        case DISPLAY_HATCH:
          disp_zhatcz(e->u.hatch.x, e->u.hatch.y, e->u.hatch.n, e->u.hatch.spacing, e->u.hatch.angle,
                      e->u.hatch.drawn);
          break;
        case DISPLAY_SHADE:
          disp_zshadz(e->u.shade.args, e->u.shade.drawn);
          break;
        case DISPLAY_IMAGE: {
          auto &im = e->u.image;
          disp_zimagz(im.x, im.y, im.z, im.nx, im.ny, im.nz, im.zlow, im.zhigh, im.zmissing);
          break;
        }
        case DISPLAY_IMAGE_RGBA: {
          auto &im = e->u.image;
          disp_zimagz_rgba(im.x, im.y, im.z, im.nx, im.ny, im.nz, im.zlow, im.zhigh, im.zmissing, im.red,
                           im.green, im.blue, im.alpha, im.k);
          break;
        }
        case DISPLAY_DIFFPAR:
          disp_amdiff(e->u.diff.pairs, e->u.diff.n);
          if (h->resize) bgrp_resize();
          break;
        case DISPLAY_INITPAR:
          disp_zinitz(e->u.init.block, e->u.init.n);
          if (h->resize) bgrp_resize();
          break;
        default:
          S_warning("unrecognized displaylist type, %d", e->kind);
      }
    }
  } catch (...) {
    disp_free_list(&detached);
    throw;
  }
  disp_free_list(&detached);
}

void bgrp_resize(void) {
  gr_displaylist *h = current_list();
  if (!h) return;
  const float *R = h->recorded, *T = h->target, *S = h->source;
  float N[GR_NPARS];
  std::memcpy(N, R, sizeof N);
  auto r = [&](int s) { return R[s - 1]; };
  auto t = [&](int s) { return T[s - 1]; };
  for (int s = 20; s <= 31; s++) N[s - 1] = t(s);
  N[97] = t(98);
  N[98] = t(99);
  float A = r(99) / r(98);
  float W, H;
  if (A <= t(99) / t(98)) {
    W = t(98);
    H = W * A;
  } else {
    H = t(99);
    W = H / A;
  }
  float left = t(22) + (t(23) - t(22)) * (t(98) - W) / (2 * t(98));
  float w = (t(23) - t(22)) * W / t(98);
  float bottom = t(24) + (t(25) - t(24)) * (t(99) - H) / (2 * t(99));
  float hh = (t(25) - t(24)) * H / t(99);
  float fig_left = left + w * r(44);
  float fig_bottom = bottom + hh * r(46);
  float plot_left = fig_left + w * (r(45) - r(44)) * r(40);
  float plot_bottom = fig_bottom + hh * (r(47) - r(46)) * r(42);
  N[36] = w * (r(45) - r(44)) * (r(41) - r(40)) / (r(62) - r(61));
  N[35] = plot_left - N[36] * r(61);
  N[38] = hh * (r(47) - r(46)) * (r(43) - r(42)) / (r(64) - r(63));
  N[37] = plot_bottom - N[38] * r(63);
  N[31] = (r(32) - r(36)) / r(37) * N[36] + N[35];
  N[32] = (r(33) - r(36)) / r(37) * N[36] + N[35];
  N[33] = (r(34) - r(38)) / r(39) * N[38] + N[37];
  N[34] = (r(35) - r(38)) / r(39) * N[38] + N[37];
  N[43] = (fig_left - t(22)) / (t(23) - t(22));
  N[44] = (fig_left + w * (r(45) - r(44)) - t(22)) / (t(23) - t(22));
  N[45] = (fig_bottom - t(24)) / (t(25) - t(24));
  N[46] = (fig_bottom + hh * (r(47) - r(46)) - t(24)) / (t(25) - t(24));
  N[17] = r(18) * (S[20] / (S[24] - S[23])) / (t(21) / hh);
  float pairs[2 * GR_NPARS];
  s_int c = 0;
  for (int i = 0; i < GR_NPARS; i++)
    if (differs(N[i], R[i])) {
      pairs[c++] = (float)(i + 1);
      pairs[c++] = N[i];
    }
  if (c > 0)
    append(DISPLAY_DIFFPAR, [&](gr_display_entry *e) {
      e->u.diff.pairs = copy_array(pairs, c);
      e->u.diff.n = c;
    });
}
