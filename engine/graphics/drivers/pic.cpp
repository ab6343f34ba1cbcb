/*
 * pic.cpp — the troff pic device.
 *
 * Writes each page as a ".PS" to ".PE" block of pic input: "move to",
 * "line to" and quoted characters in inches.  Points, polylines, polygons and
 * segments come from the plotting layer's software primitives, which break
 * them into the three elementary operations; text is written as one quoted
 * string when horizontal, else character by character, upright.
 *
 * Every write to a command runs with SIGPIPE caught; a broken pipe closes the
 * output and is reported once the write has returned.  Labels are escaped
 * for pic and troff: a backslash as "\e", a double quote as "\(dq", control
 * characters left out.
 */
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/connections/newio.h"
#include "core/evaluator/errors.h"
#include "core/memory/object.h"
#include "graphics/device/device.h"
#include "graphics/device/latin1.h"
#include "graphics/drivers/devfile.h"
#include "graphics/grz/grz.h"

extern "C" {
S_EXPORT s_object *pic(char **output, s_int *is_command, s_int *xmax, s_int *ymax, s_int *pointsize);
}

namespace {

struct pic_state {
  S_newio_FILE *out;
  int32_t is_command;
  int32_t page_empty;
  double gsize;  // the point size
  int32_t write_warned;  // a failed write to the file was reported
  char file_name[512];   // the file, for messages
  int32_t outside_warned;  // characters beyond Latin-1 were reported
};

volatile sig_atomic_t pipe_broken = 0;
extern "C" void pic_pipe_err(int) { pipe_broken = 1; }

pic_state *state() { return static_cast<pic_state *>(cur_device->private_state); }

/* Runs writes to a command with SIGPIPE caught; a broken pipe closes the
 * output and raises the device's error after the writes. */
struct guard {
  pic_state *s;
  struct sigaction saved {};
  bool active;
  explicit guard(pic_state *st) : s(st), active(st->is_command != 0) {
    if (!active) return;
    pipe_broken = 0;
    struct sigaction sa {};
    sa.sa_handler = pic_pipe_err;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPIPE, &sa, &saved);
  }
  /* Ends the guard; reports a broken pipe. */
  void done() {
    if (!active) return;
    active = false;
    bool broken = pipe_broken || (s->out && (s->out->flags & S_NEWIO_ERR));
    if (broken && s->out) {
      S_newio_FILE *f = s->out;
      s->out = nullptr;
      gr_file_close(f, false);
    }
    sigaction(SIGPIPE, &saved, nullptr);
    if (broken) S_error("pic device: error on writing to command");
  }
  ~guard() {
    if (active) sigaction(SIGPIPE, &saved, nullptr);
  }
};

__attribute__((format(printf, 2, 3))) void putf(pic_state *s, const char *fmt, ...) {
  if (!s->out) return;
  va_list ap;
  va_start(ap, fmt);
  gr_file_vputf(s->out, fmt, ap);
  va_end(ap);
}

/* What "%g" writes for k / 1000 inches: for the coordinates of any page
 * (|k| below 10^6, which six digits hold) the whole inches and the
 * thousandths without their trailing zeros, written by hand, as printf was
 * most of the time of a long hatched fill; beyond, printf itself.  The
 * buffer holds 32 characters. */
size_t milli(char *out, s_int k) {
  if (k <= -1000000 || k >= 1000000) return (size_t)std::snprintf(out, 32, "%g", (double)k / 1000);
  char *p = out;
  if (k < 0) *p++ = '-', k = -k;
  long i = k / 1000, f = k % 1000;
  char t[4];
  int n = 0;
  do t[n++] = (char)('0' + i % 10), i /= 10;
  while (i);
  while (n) *p++ = t[--n];
  if (f) {
    char d[3] = {(char)('0' + f / 100), (char)('0' + f / 10 % 10), (char)('0' + f % 10)};
    int m = 3;
    while (d[m - 1] == '0') m--;
    *p++ = '.';
    for (int j = 0; j < m; j++) *p++ = d[j];
  }
  return (size_t)(p - out);
}

/* The words, then the point x,y (device units in thousandths of an inch) and a newline. */
void put_point(pic_state *s, const char *words, s_int x, s_int y) {
  if (!s->out) return;
  char b[96];
  size_t n = std::strlen(words);
  std::memcpy(b, words, n);
  n += milli(b + n, x);
  b[n++] = ',';
  n += milli(b + n, y);
  b[n++] = '\n';
  gr_file_put(s->out, b, n);
}

/* A character made safe inside a quoted pic string. */
/* The graphics library's drawing colour is fully transparent (colour mode on,
   alpha below one half): pic has no colours, so what is drawn in it is left
   out rather than drawn in black. */
inline bool transparent() { return bgrp_[132] != 0 && bgrp_[136] < 0.5f; }

void add_escaped(std::string &r, unsigned char c) {
  if (c < 32 || c == 127) return;
  if (c == '\\')
    r += "\\e";
  else if (c == '"')
    r += "\\(dq";
  else
    r += (char)c;
}

void pic_seek(s_int *x, s_int *y, gr_device *) {
  if (transparent()) return;
  pic_state *s = state();
  s->page_empty = 0;
  guard g(s);
  put_point(s, "move to ", *x, *y);
  g.done();
}

void pic_line(s_int *x, s_int *y, gr_device *) {
  if (transparent()) return;
  pic_state *s = state();
  s->page_empty = 0;
  float lwd = bgrp_[G_LWD - 1];
  // a width without a value (NaN after a failed in-line lwd = NA) is the
  // plain width: pic takes no ".ps nan"
  if (!std::isfinite(lwd)) lwd = 1;
  guard g(s);
  if (lwd != 1) putf(s, ".ps %g\n", lwd * s->gsize);
  putf(s, "line");
  float lty = bgrp_[G_LTY - 1];
  long t = std::isfinite(lty) && std::fabs(lty) < 1e9f ? (long)lty : 1;
  if (t > 1)
    putf(s, " dashed %g", 1.0 / (double)t);
  else if (t < 0)
    putf(s, " dotted %g", -1.0 / (double)t);
  put_point(s, " to ", *x, *y);
  if (lwd != 1) putf(s, ".ps\n");
  g.done();
}

void put_char(pic_state *s, unsigned char c) {
  s->page_empty = 0;
  float cex = bgrp_[G_CEX - 1];
  if (!std::isfinite(cex)) cex = 1;
  guard g(s);
  if (cex != 1) putf(s, ".ps %g\n", cex * s->gsize);
  std::string q = "\"";
  add_escaped(q, c);
  q += "\"\n";
  putf(s, "%s", q.c_str());
  if (cex != 1) putf(s, ".ps\n");
  g.done();
}

void pic_point(char *ch, float *, gr_device *) {
  if (!transparent()) put_char(state(), (unsigned char)*ch);
}

void pic_text(float *xp, float *yp, char *chars, s_int *np, float *adjp, gr_device *d) {
  pic_state *s = state();
  s_int n = *np;
  if (n < 0) n = 0;
  std::string copy(chars, (size_t)n);
  copy = copy.c_str();  // stops at a NUL
  // troff reads its input as Latin-1
  size_t outside = 0;
  copy = gr_text::to_latin1(copy.data(), copy.size(), &outside);
  if (outside && !s->outside_warned) {
    s->outside_warned = 1;
    S_warning("pic: a label holds characters beyond Latin-1, which troff cannot read: they are written as ?");
  }
  n = (s_int)copy.size();
  float x = *xp, y = *yp, adj = *adjp, cex = bgrp_[G_CEX - 1];
  float dx, dy, w, c, sn;
  f_int rot;
  zcposz_(&dx, &dy, &w, &c, &sn, &rot);
  float e = (float)n * adj * w - w / 2;
  float x0 = x - e * c, y0 = y - e * sn;
  bgrp_[G_NCP - 1] = x0 + (float)n * dx - dx / 2;
  bgrp_[G_NCP] = y0 + (float)n * dy - dy / 2;
  // text in a transparent colour moves the next character position only
  if (transparent()) return;
  s->page_empty = 0;
  if (!std::isfinite(cex)) cex = 1;
  if (cex != 1) {
    guard g(s);
    putf(s, ".ps %g\n", cex * s->gsize);
    g.done();
  }
  if (dy == 0 && dx >= 0) {
    std::string q = "\"";
    for (char ch : copy) add_escaped(q, (unsigned char)ch);
    q += "\"";
    if (adj < 0.5f)
      q += " ljust with .e";
    else if (adj > 0.5f)
      q += " rjust with .w";
    guard g(s);
    putf(s, "%s at %g,%g\n", q.c_str(), (double)(long)grz::devx(x) / 1000, (double)(long)grz::devy(y) / 1000);
    g.done();
  } else {
    float cw = bgrp_[G_CHW - 1], ch = bgrp_[G_CHH - 1], fx = bgrp_[G_CFX - 1], fy = bgrp_[G_CFY - 1];
    float rx = bgrp_[G_RASX - 1], ry = bgrp_[G_RASY - 1];
    float ox = cw * cex * (0.5f - fx) * rx, oy = ch * cex * (0.5f - fy) * ry;
    float a = bgrp_[G_CRT - 1] * (float)M_PI / 180;
    float offx = (std::cos(a) * ox - std::sin(a) * oy) / rx, offy = (std::sin(a) * ox + std::cos(a) * oy) / ry;
    float px = grz::devx(x0) - offx, py = grz::devy(y0) - offy;
    float sx = dx * bgrp_[G_TRANS], sy = dy * bgrp_[G_TRANS + 2];
    if (std::fabs((float)n * sx) < 1 && sy > 0) {
      // Vertical text is stacked downward, each character upright.
      float cy = bgrp_[G_CIN];  // character height in inches (slot 75)
      sy = -std::fabs(ch * cex * sn) / sn;
      py = grz::devy(y + ((1 - adj) * (float)n * cy - cy / 2) * sn) - ch * (0.5f - fy) * cex;
    }
    for (char chr : copy) {
      if (px >= bgrp_[G_CLIP - 1] && px <= bgrp_[G_CLIP] && py >= bgrp_[G_CLIP + 1] && py <= bgrp_[G_CLIP + 2] &&
          chr != ' ') {
        s_int ix = (s_int)px, iy = (s_int)py;
        pic_seek(&ix, &iy, d);
        put_char(s, (unsigned char)chr);
      }
      px += sx;
      py += sy;
    }
  }
  if (cex != 1) {
    guard g(s);
    putf(s, ".ps\n");
    g.done();
  }
}

s_object *pic_clear(void) {
  pic_state *s = state();
  if (!s->page_empty) {
    guard g(s);
    putf(s, ".PE\n.bp\n.PS\n");
    g.done();
    int err = gr_file_flush(s->out);
    if (err && !s->is_command && !s->write_warned) {
      s->write_warned = 1;
      gr_file_warn("pic", s->file_name, err);
    }
  }
  s->page_empty = 1;
  return S_void;
}

s_object *pic_signalled(void) {
  pic_state *s = state();
  {
    guard g(s);
    putf(s, "\n");
    g.done();
  }
  return pic_clear();
}

/* The output is held in large pieces (gr_file_put): what the software
 * primitives flush after every polyline goes out with the page, at the
 * close, at a locator or before the engine waits for input. */
s_object *pic_flush(void) { return S_void; }

s_object *pic_wrap(void) {
  pic_state *s = state();
  if (!s->out) return S_void;
  struct sigaction ign {}, old {};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  sigaction(SIGPIPE, &ign, &old);
  putf(s, ".ps \\n(pS\n");
  putf(s, ".PE\n");
  S_newio_FILE *f = s->out;
  s->out = nullptr;
  int err = gr_file_close(f, !s->is_command);
  sigaction(SIGPIPE, &old, nullptr);
  if (err && !s->is_command) gr_file_failed("pic", s->file_name, err);
  return S_void;
}

void pic_points(float *x, float *y, s_int *n, gr_device *) { bpntsz_(x, y, n); }
void pic_lines(float *x, float *y, s_int *n, gr_device *) { blinsz_(x, y, n); }
void pic_polygon(float *x, float *y, s_int *n, gr_device *) { bpolyz_(x, y, n); }
void pic_segments(float *x0, float *y0, float *x1, float *y1, s_int *n, gr_device *) { bsegsz_(x0, y0, x1, y1, n); }
void pic_readpen(float *x, float *y, s_int *count, s_int *m, gr_device *) { brdpnz_(x, y, count, m); }
void pic_getxy(s_int *x, s_int *y, s_int *status) {
  pic_state *s = state();
  {
    guard g(s);
    gr_file_pass(s->out);  // the picture so far, before the user points into it
    g.done();
  }
  bquxyz_(x, y, status);
}

gr_device make_template() {
  static pic_state local_template{};
  gr_device d{};
  d.n_private = sizeof(pic_state);
  d.private_state = &local_template;
  d.ops.wrap = pic_wrap;
  d.ops.flush = pic_flush;
  d.ops.signalled = pic_signalled;
  d.ops.points = pic_points;
  d.ops.lines = pic_lines;
  d.ops.polygon = pic_polygon;
  d.ops.text = pic_text;
  d.ops.segments = pic_segments;
  d.ops.clear = pic_clear;
  d.ops.readpen = pic_readpen;
  d.ops.seek = pic_seek;
  d.ops.point = pic_point;
  d.ops.line = pic_line;
  d.ops.getxy = pic_getxy;
  return d;
}

}  // namespace

extern "C" const gr_device d_pic = make_template();

namespace {
/* The block and the picture's first lines of a new device. */
void begin_picture(pic_state *s, s_int *xmax, s_int *ymax, s_int *pointsize);
}  // namespace

s_object *pic(char **output, s_int *is_command, s_int *xmax, s_int *ymax, s_int *pointsize) {
  // The output is opened before a device is made, so a failure leaves none.
  // Device coordinates are thousandths of an inch held in single precision,
  // whole numbers up to 2^24.
  if (*xmax < 1 || *ymax < 1 || *xmax > 16777216 || *ymax > 16777216)
    S_error("Illegal pic plot size %ld by %ld (thousandths of an inch, each at most 16777216)", (long)*xmax,
            (long)*ymax);
  const char *name = output && *output ? *output : "";
  gr_file_room(std::string(*is_command ? "Cannot exec " : "Cannot open ") + name + " for pic output",
               *is_command ? 2 : 1);
  if (!*is_command) gr_file_busy(std::string("Cannot open ") + name + " for pic output", name);
  struct sigaction ign {}, old_int {};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  sigaction(SIGINT, &ign, &old_int);
  S_newio_FILE *out = *is_command ? S_newio_popen(name, "w") : S_newio_fopen(name, "w");
  sigaction(SIGINT, &old_int, nullptr);
  if (!out) S_error("Cannot %s %s for pic output", *is_command ? "exec" : "open", name);
  gr_file_track(out);
  gr_device *d;
  try {
    d = new_device(&d_pic, 0);
    set_device(d->number);
  } catch (...) {
    gr_file_close(out, false);
    throw;
  }
  pic_state *s = state();
  s->out = out;
  s->is_command = *is_command != 0;
  s->gsize = (double)*pointsize;
  s->write_warned = 0;
  std::snprintf(s->file_name, sizeof s->file_name, "%s", name);
  try {
    begin_picture(s, xmax, ymax, pointsize);
  } catch (...) {
    // A device whose opening fails is not left behind.
    if (s->out) {
      S_newio_FILE *f = s->out;
      s->out = nullptr;
      gr_file_close(f, false);
    }
    gr_open_failed(d);
    throw;
  }
  return S_void;
}

namespace {
void begin_picture(pic_state *s, s_int *xmax, s_int *ymax, s_int *pointsize) {
  double P = (double)*pointsize;
  for (int i = 1; i <= 39; i++) bgrp_[i - 1] = 0;
  bgrp_[0] = 2;
  bgrp_[19] = (float)(10 * P);
  bgrp_[20] = (float)(12 * P);
  bgrp_[21] = 0;
  bgrp_[22] = (float)*xmax;
  bgrp_[23] = 0;
  bgrp_[24] = (float)*ymax;
  bgrp_[25] = 0.5f;
  bgrp_[26] = 0.26f;
  bgrp_[27] = bgrp_[28] = 0.001f;
  bgrp_[29] = -2000;
  bgrp_[30] = 0;
  if (s->is_command) sleep(3);
  {
    guard g(s);
    putf(s, ".PS\n");
    putf(s, ".nr pS \\n(.s\n");
    putf(s, ".ps %g\n", s->gsize);
    gr_file_pass(s->out);
    g.done();
  }
  s->page_empty = 1;
  defltz_();
  bgrp_[G_NEW - 1] = 1;
}
}  // namespace
