/*
 * hpgl.cpp — the HP-GL pen plotter device.
 *
 * Drives a plotter in the HP-GL command language through the engine's
 * standard output (a plotter in line with the terminal) or into a file.  The
 * device does the elementary operations (move, line to, one character) with
 * pen, line type, paper and digitizer handling; points, lines, polygons,
 * segments and text come from the plotting layer's software primitives.
 * Units are thousandths of an inch with a margin of 250.
 */
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/connections/newio.h"
#include "core/evaluator/errors.h"
#include "core/memory/object.h"
#include "graphics/device/device.h"
#include "graphics/drivers/devfile.h"
#include "graphics/grz/grz.h"

extern "C" {
S_EXPORT s_object *hpgl(float *width, float *height, s_int *ask, s_int *advance, s_int *pen_mode,
                        s_int *velocity, s_int *rotate, char **file, s_int *escapes);
}

namespace {

struct hpgl_state {
  long cur_pen;
  int32_t plotter_on;
  float cur_size, cur_dir;
  float width_in, height_in;
  long cur_lty;
  int32_t pen_up;
  int32_t advance;
  int32_t pen_mode;
  int32_t rotate;
  S_newio_FILE *out;
  int32_t escapes;
  char file_name[512];  // the file (none: the terminal), for messages
};

hpgl_state *state() { return static_cast<hpgl_state *>(cur_device->private_state); }

__attribute__((format(printf, 2, 3))) void putf(hpgl_state *s, const char *fmt, ...) {
  if (!s->out) return;
  va_list ap;
  va_start(ap, fmt);
  // A file's bytes are held in large pieces (gr_file_put); the terminal's
  // stream is shared with everything else the engine prints, whose order
  // they keep.
  if (s->out == S_newio_stdout) S_newio_vfprintf(s->out, fmt, ap);
  else gr_file_vputf(s->out, fmt, ap);
  va_end(ap);
}

void turn_on(hpgl_state *s) {
  if (s->plotter_on) return;
  if (s->escapes) putf(s, "\033.Y");
  s->plotter_on = 1;
}

/* Reads the terminal up to a newline. */
void wait_for_newline() {
  int c;
  while ((c = S_newio_getc(S_newio_stdin)) != EOF && c != '\n') {
  }
}

s_object *hpgl_flush(void) {
  hpgl_state *s = state();
  if (!s->pen_up) putf(s, "PU;");
  s->pen_up = 1;
  if (s->plotter_on) {
    if (s->escapes) putf(s, "\033.Z");
    s->plotter_on = 0;
  }
  if (s->out == S_newio_stdout) S_newio_fflush(s->out);
  return S_void;
}

s_object *hpgl_signalled(void) { return S_void; }

/* A whole value of a slot, safe for NaN and huge values. */
long whole(float v) { return std::isfinite(v) && std::fabs(v) < 1e15f ? (long)v : 0; }

/* The graphics library's drawing colour is fully transparent (colour mode on,
   alpha below one half): the plotter draws with pens by colour number, so
   what is drawn in it is left out rather than drawn with a pen. */
inline bool transparent() { return bgrp_[132] != 0 && bgrp_[136] < 0.5f; }

void hpgl_seek(s_int *x, s_int *y, gr_device *) {
  if (transparent()) return;
  hpgl_state *s = state();
  long c = whole(bgrp_[G_COL - 1]);
  if (s->pen_mode > 0 && c != s->cur_pen) {
    long p = ((c - 1) % 24) + 1;
    if (s->pen_mode > 1) {
      turn_on(s);
      putf(s, "SP%d;", (int)p);
    } else {
      hpgl_flush();
      S_newio_fprintf(S_newio_stderr, "Load pen %d\a ", (int)p);
      S_newio_fflush(S_newio_stderr);
      wait_for_newline();
    }
    s->cur_pen = c;
  }
  turn_on(s);
  long t = whole(bgrp_[G_LTY - 1]);
  if (t != s->cur_lty) {
    if (t == 1) {
      putf(s, "LT;");
    } else {
      long pattern = ((t - 2) % 6) + 1;
      long length = pattern < 4 ? (t - 2) / 6 + 1 : (t - 2) / 6 + 3;
      putf(s, "LT%d,%d;", (int)pattern, (int)length);
    }
    s->cur_lty = t;
  }
  putf(s, "PU;PA%ld,%ld;", (long)*x, (long)*y);
  s->pen_up = 1;
}

void hpgl_line(s_int *x, s_int *y, gr_device *) {
  if (transparent()) return;
  hpgl_state *s = state();
  if (s->pen_up) putf(s, "PD;");
  s->pen_up = 0;
  putf(s, "PA%ld,%ld;", (long)*x, (long)*y);
}

void hpgl_point(char *ch, float *angle, gr_device *) {
  if (transparent()) return;
  hpgl_state *s = state();
  if (*angle != s->cur_dir) {
    double a = *angle * M_PI / 180;
    putf(s, "DI%d,%d;", (int)(std::cos(a) * 127 + 0.5), (int)(std::sin(a) * 127 + 0.5));
    s->cur_dir = *angle;
  }
  float cex = bgrp_[G_CEX - 1];
  if (cex != s->cur_size) {
    // A size that six decimals write as 0 is one the plotter refuses (SI takes no zero width or height):
    // the smallest it can be told, 0.000001 cm, is written instead.
    auto size = [](double cm) { return std::fabs(cm) < 0.0000005 ? std::copysign(0.000001, cm) : cm; };
    putf(s, "SI%f,%f;", size(bgrp_[G_CHW - 1] * cex * 2 / 3 * 0.0025), size(bgrp_[G_CHH - 1] * cex * 0.5 * 0.0025));
    s->cur_size = cex;
  }
  // The digit zero is labelled as the letter O.  A control byte would end
  // the label early (ETX) or move the pen inside it (CR, LF, BS, HT): it is
  // labelled as a blank, so every character stays one label of one cell.
  unsigned char u = (unsigned char)*ch;
  char c = *ch == '0' ? 'O' : (u < 32 || u == 127) ? ' ' : *ch;
  putf(s, "LB%c%c", c, 3);
}

s_object *hpgl_clear(void) {
  hpgl_state *s = state();
  if (s->advance) {
    turn_on(s);
    putf(s, s->width_in > 8 ? "AF;" : "AH;");
    hpgl_flush();
  } else if (bgrp_[G_ASK - 1] != 0) {
    S_newio_fprintf(S_newio_stderr, "GO? ");
    S_newio_fflush(S_newio_stderr);
    wait_for_newline();
  }
  return S_void;
}

s_object *hpgl_wrap(void) {
  hpgl_state *s = state();
  if (!s->out) return S_void;
  turn_on(s);
  putf(s, "SP0;");
  hpgl_flush();
  if (s->out != S_newio_stdout) {
    S_newio_FILE *f = s->out;
    s->out = nullptr;
    int err = gr_file_close(f, true);
    if (err) gr_file_failed("hpgl", s->file_name, err);
  } else {
    s->out = nullptr;
  }
  return S_void;
}

/* The plotter's digitizer when it is in line with the terminal, else the terminal locator. */
void hpgl_getxy(s_int *x, s_int *y, s_int *pen) {
  hpgl_state *s = state();
  if (s->out != S_newio_stdout) {
    gr_file_pass(s->out);  // the plot so far, before the user points into it
    bquxyz_(x, y, pen);
    return;
  }
  turn_on(s);
  putf(s, "DP;");
  char line[100];
  for (int i = 1;; i++) {
    if (i > 1) sleep((unsigned)(i / 5 + 2));
    putf(s, "OS;");
    S_newio_fflush(s->out);
    if (!S_newio_fgets(line, sizeof line, S_newio_stdin)) break;
    int status;
    if (std::sscanf(line, "%d", &status) != 1) break;
    if (status & 4) {
      putf(s, "OD;");
      break;
    }
  }
  S_newio_fflush(s->out);
  long a, b, c;
  if (!S_newio_fgets(line, sizeof line, S_newio_stdin) || std::sscanf(line, "%ld,%ld,%ld", &a, &b, &c) != 3) {
    *pen = -1;
    putf(s, "DC;");
    return;
  }
  *x = a;
  *y = b;
  *pen = c;
}

void hpgl_points(float *x, float *y, s_int *n, gr_device *) { bpntsz_(x, y, n); }
void hpgl_lines(float *x, float *y, s_int *n, gr_device *) { blinsz_(x, y, n); }
void hpgl_polygon(float *x, float *y, s_int *n, gr_device *) { bpolyz_(x, y, n); }
void hpgl_segments(float *x0, float *y0, float *x1, float *y1, s_int *n, gr_device *) { bsegsz_(x0, y0, x1, y1, n); }
void hpgl_text(float *x, float *y, char *chars, s_int *n, float *adj, gr_device *) {
  btextz_(x, y, chars, n, adj, (f_charlen)(*n > 0 ? *n : 0));
}
void hpgl_readpen(float *x, float *y, s_int *count, s_int *m, gr_device *) { brdpnz_(x, y, count, m); }

gr_device make_template() {
  static hpgl_state local_template{};
  gr_device d{};
  d.n_private = sizeof(hpgl_state);
  d.private_state = &local_template;
  d.ops.wrap = hpgl_wrap;
  d.ops.flush = hpgl_flush;
  d.ops.signalled = hpgl_signalled;
  d.ops.points = hpgl_points;
  d.ops.lines = hpgl_lines;
  d.ops.polygon = hpgl_polygon;
  d.ops.text = hpgl_text;
  d.ops.segments = hpgl_segments;
  d.ops.clear = hpgl_clear;
  d.ops.readpen = hpgl_readpen;
  d.ops.seek = hpgl_seek;
  d.ops.point = hpgl_point;
  d.ops.line = hpgl_line;
  d.ops.getxy = hpgl_getxy;
  return d;
}

}  // namespace

extern "C" const gr_device d_hpgl = make_template();

s_object *hpgl(float *width, float *height, s_int *ask, s_int *advance, s_int *pen_mode, s_int *velocity,
               s_int *rotate, char **file, s_int *escapes) {
  // Checked and opened before a device is made, so a failure leaves none.
  // Device coordinates are thousandths of an inch held in single precision:
  // beyond 2^24 they are no longer whole numbers, and far beyond they do not
  // fit the integers the commands carry.
  if (!(*width > 0) || !(*height > 0) || *width > 16776 || *height > 16776)
    S_error("Illegal plot size %g by %g (each at most 16776 inches)", (double)*width, (double)*height);
  const char *name = file && *file ? *file : "";
  S_newio_FILE *out = S_newio_stdout;
  if (*name) {
    gr_file_room("Cannot open file", 1);
    gr_file_busy(std::string("Cannot open file ") + name, name);
    out = S_newio_fopen(name, "w");
    if (!out) S_error("Cannot open file");
    gr_file_track(out);
  }
  gr_device *d;
  try {
    d = new_device(&d_hpgl, 0);
    set_device(d->number);
  } catch (...) {
    if (out != S_newio_stdout) gr_file_close(out, false);
    throw;
  }
  for (int i = 1; i <= 39; i++) bgrp_[i - 1] = 0;
  bgrp_[0] = 2;
  bgrp_[G_ASK - 1] = (float)*ask;
  bgrp_[19] = 114;
  bgrp_[20] = 216;
  bgrp_[21] = 250;
  bgrp_[22] = 1000 * *width + 250;
  bgrp_[23] = 250;
  bgrp_[24] = 1000 * *height + 250;
  bgrp_[25] = 1.0f / 6;
  bgrp_[26] = 0.25f;
  bgrp_[27] = bgrp_[28] = 0.001f;
  bgrp_[29] = -997;
  bgrp_[30] = 1;
  hpgl_state *s = state();
  s->cur_pen = -1;
  s->plotter_on = 0;
  s->cur_size = -1;
  s->cur_dir = 0;
  s->width_in = *width;
  s->height_in = *height;
  s->cur_lty = -1;
  s->pen_up = 1;
  s->advance = *advance != 0;
  s->pen_mode = (int32_t)*pen_mode;
  s->rotate = *rotate != 0;
  s->escapes = *escapes != 0;
  s->out = out;
  std::snprintf(s->file_name, sizeof s->file_name, "%s", name);
  if (out != S_newio_stdout) {
    bgrp_[G_ASK - 1] = 0;
    if (s->pen_mode == 1) s->pen_mode = 2;
  }
  turn_on(s);
  if (s->escapes) putf(s, "\033.K\033.@:\033.I200;;17:\033.N;19:\033.M;;10:");
  putf(s, "DF;RO%d;", s->rotate ? 90 : 0);
  if (*velocity <= 39) putf(s, "VS%ld;", (long)*velocity);
  hpgl_flush();
  defltz_();
  bgrp_[G_NEW - 1] = 1;
  return S_void;
}
