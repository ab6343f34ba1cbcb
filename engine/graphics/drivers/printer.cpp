/*
 * printer.cpp — the character printer device.
 *
 * Draws a page as a grid of character cells in memory: lines are marked with
 * ".", plotting characters and text are placed as themselves.  A finished
 * page is printed row by row, top row first, without trailing blanks, to the
 * engine's standard output, a file or a command; a file or command gets a
 * form feed before each page and one at the end.  Cells outside the grid are
 * never stored.
 *
 * A cell holds one character: a byte as itself, or a character of a label's
 * UTF-8 that takes more than one byte, kept aside by its cell (the grid holds
 * a NUL there, a byte no label or mark puts in a cell) and printed as its
 * UTF-8.  A label thus takes one cell a character, as the other file devices
 * count its width; a byte that begins no well-formed sequence (Latin-1) is a
 * character of its own.
 *
 * Also here: the routines that report devices this system does not have.
 */
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/connections/newio.h"
#include "core/evaluator/errors.h"
#include "core/memory/object.h"
#include "core/utf8.h"
#include "graphics/device/device.h"
#include "graphics/drivers/devfile.h"
#include "graphics/grz/grz.h"

extern "C" {
S_EXPORT s_object *printer(s_int *columns, s_int *rows, char **output, s_int *is_command);
S_EXPORT void iris4d(void);
S_EXPORT void iris_image(void);
S_EXPORT void x11_image(void);
}

namespace {

struct printer_state {
  s_int columns;
  s_int rows;
  int32_t dirty;
  s_int cur_x, cur_y;
  int32_t is_command;
  char *grid;
  std::unordered_map<s_int, uint32_t> *wide;  // the cells holding a character of more than one byte
  S_newio_FILE *out;
  int32_t write_warned;  // a failed write to the file was reported
  char file_name[512];   // the file (none: the terminal), for messages
};

volatile sig_atomic_t pipe_broken = 0;

/* The label being placed: one byte a character, and for each character of
 * more than one byte its code (0 for the others).  The character operation
 * is handed a pointer into the bytes and finds the character there. */
struct label_cells {
  const char *bytes = nullptr;
  size_t n = 0;
  const uint32_t *wide = nullptr;
} placing;

/* A character's UTF-8. */
void put_utf8(std::string &out, uint32_t cp) {
  if (cp < 0x800) {
    out += (char)(0xC0 | (cp >> 6));
  } else if (cp < 0x10000) {
    out += (char)(0xE0 | (cp >> 12));
    out += (char)(0x80 | ((cp >> 6) & 0x3F));
  } else {
    out += (char)(0xF0 | (cp >> 18));
    out += (char)(0x80 | ((cp >> 12) & 0x3F));
    out += (char)(0x80 | ((cp >> 6) & 0x3F));
  }
  out += (char)(0x80 | (cp & 0x3F));
}
extern "C" void printer_pipe_err(int) { pipe_broken = 1; }

printer_state *state() { return static_cast<printer_state *>(cur_device->private_state); }

bool inside(const printer_state *s, s_int x, s_int y) {
  return x >= 0 && x < s->columns && y >= 0 && y < s->rows;
}

void mark(printer_state *s, s_int x, s_int y) {
  if (!inside(s, x, y)) return;
  char &c = s->grid[y * s->columns + x];
  if (c == ' ') c = '.';
}

/* Runs writes with SIGPIPE caught; a broken pipe closes the output and
 * raises the device's error once the writes have returned. */
struct guard {
  printer_state *s;
  struct sigaction saved {};
  bool active = true;
  explicit guard(printer_state *st) : s(st) {
    pipe_broken = 0;
    struct sigaction sa {};
    sa.sa_handler = printer_pipe_err;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPIPE, &sa, &saved);
  }
  void done() {
    active = false;
    bool broken = pipe_broken || (s->is_command && s->out && (s->out->flags & S_NEWIO_ERR));
    if (broken && s->out && s->out != S_newio_stdout) {
      S_newio_FILE *f = s->out;
      s->out = nullptr;
      gr_file_close(f, false);
    }
    sigaction(SIGPIPE, &saved, nullptr);
    if (broken) S_error("printer device: error on writing to command");
  }
  ~guard() {
    if (active) sigaction(SIGPIPE, &saved, nullptr);
  }
};

void emit_picture(printer_state *s) {
  s->dirty = 0;
  if (!s->out) return;
  guard g(s);
  if (s->out != S_newio_stdout) S_newio_fputs("\f", s->out);
  std::string line;
  for (s_int r = s->rows - 1; r >= 0; r--) {
    const char *row = s->grid + r * s->columns;
    s_int last = s->columns - 1;
    while (last >= 0 && row[last] == ' ') last--;
    line.assign(row, (size_t)(last + 1));
    if (s->wide && !s->wide->empty() && std::memchr(row, 0, (size_t)(last + 1))) {
      line.clear();
      for (s_int k = 0; k <= last; k++) {
        if (row[k]) {
          line += row[k];
          continue;
        }
        auto it = s->wide->find(r * s->columns + k);
        if (it != s->wide->end()) put_utf8(line, it->second);
        else line += '?';
      }
    }
    line += '\n';
    S_newio_fwrite(line.data(), 1, line.size(), s->out);
  }
  S_newio_fflush(s->out);
  g.done();
  if (s->out && s->out != S_newio_stdout && !s->is_command) {
    int err = gr_file_flush(s->out);
    if (err && !s->write_warned) {
      s->write_warned = 1;
      gr_file_warn("printer", s->file_name, err);
    }
  }
}

void printer_seek(s_int *x, s_int *y, gr_device *) {
  printer_state *s = state();
  s->dirty = 1;
  s->cur_x = *x;
  s->cur_y = *y;
}

/* A byte the page shows as itself.  A control byte would act on the
 * terminal or printer the page goes to (a form feed starts a page, ESC
 * begins a command, a carriage return or backspace moves the head), so it
 * is placed as '?'. */
char shown(unsigned char c) { return c < 32 || c == 127 ? '?' : (char)c; }

void printer_point(char *ch, float *, gr_device *) {
  printer_state *s = state();
  if (!inside(s, s->cur_x, s->cur_y)) return;
  s_int cell = s->cur_y * s->columns + s->cur_x;
  uint32_t cp = 0;
  if (placing.bytes && ch >= placing.bytes && ch < placing.bytes + placing.n) cp = placing.wide[ch - placing.bytes];
  if (cp && s->wide) {
    (*s->wide)[cell] = cp;
    s->grid[cell] = 0;
  } else {
    s->grid[cell] = shown((unsigned char)*ch);
  }
}

/* Cuts a line to the cells around the page (one beyond each edge), so that
 * the walk along it is never longer than the page; false when it misses. */
bool cut_to_page(const printer_state *s, s_int *x0, s_int *y0, s_int *x1, s_int *y1) {
  const double lo_x = -1, hi_x = (double)s->columns, lo_y = -1, hi_y = (double)s->rows;
  double X0 = (double)*x0, Y0 = (double)*y0, X1 = (double)*x1, Y1 = (double)*y1;
  if (X0 >= lo_x && X0 <= hi_x && X1 >= lo_x && X1 <= hi_x && Y0 >= lo_y && Y0 <= hi_y && Y1 >= lo_y &&
      Y1 <= hi_y)
    return true;
  double a = 0, b = 1, dx = X1 - X0, dy = Y1 - Y0;
  const double p[4] = {-dx, dx, -dy, dy}, q[4] = {X0 - lo_x, hi_x - X0, Y0 - lo_y, hi_y - Y0};
  for (int k = 0; k < 4; k++) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    double r = q[k] / p[k];
    if (p[k] < 0) a = std::max(a, r);
    else b = std::min(b, r);
    if (a > b) return false;
  }
  *x0 = (s_int)std::lround(X0 + a * dx), *y0 = (s_int)std::lround(Y0 + a * dy);
  *x1 = (s_int)std::lround(X0 + b * dx), *y1 = (s_int)std::lround(Y0 + b * dy);
  return true;
}

/* Marks the cells of a line from (x0, y0) towards (x1, y1). */
void mark_line(printer_state *s, s_int x0, s_int y0, s_int x1, s_int y1) {
  if (!cut_to_page(s, &x0, &y0, &x1, &y1)) return;
  if (x0 == x1) {
    s_int lo = y0 < y1 ? y0 : y1, hi = y0 < y1 ? y1 : y0;
    for (s_int y = lo; y <= hi; y++) mark(s, x0, y);
    return;
  }
  if (y0 == y1) {
    s_int lo = x0 < x1 ? x0 : x1, hi = x0 < x1 ? x1 : x0;
    for (s_int x = lo; x <= hi; x++) mark(s, x, y0);
    return;
  }
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  s_int dx = x1 - x0, dy = y1 - y0, x = x0, y = y0;
  if (dy >= 0 && dy <= dx) {
    s_int e = 2 * dy - dx;
    for (s_int i = 0; i < dx; i++) {
      mark(s, x, y);
      if (e > 0) {
        y++;
        e += 2 * (dy - dx);
      } else {
        e += 2 * dy;
      }
      x++;
    }
  } else if (dy < 0 && -dy <= dx) {
    s_int e = dx + 2 * dy;
    for (s_int i = 0; i < dx; i++) {
      mark(s, x, y);
      if (e < 0) {
        y--;
        e += 2 * (dy + dx);
      } else {
        e += 2 * dy;
      }
      x++;
    }
  } else if (dy > dx) {
    s_int e = 2 * dx - dy;
    for (s_int i = 0; i < dy; i++) {
      mark(s, x, y);
      if (e > 0) {
        x++;
        e += 2 * (dx - dy);
      } else {
        e += 2 * dx;
      }
      y++;
    }
  } else {
    s_int e = dy + 2 * dx;
    for (s_int i = 0; i < -dy; i++) {
      mark(s, x, y);
      if (e > 0) {
        x++;
        e += 2 * (dx + dy);
      } else {
        e += 2 * dx;
      }
      y--;
    }
  }
}

void printer_line(s_int *x, s_int *y, gr_device *) {
  printer_state *s = state();
  mark_line(s, s->cur_x, s->cur_y, *x, *y);
  s->cur_x = *x;
  s->cur_y = *y;
}

s_object *printer_clear(void) {
  printer_state *s = state();
  if (s->dirty) emit_picture(s);
  if (s->grid) std::memset(s->grid, ' ', (size_t)(s->columns * s->rows));
  if (s->wide) s->wide->clear();
  return S_void;
}

s_object *printer_flush(void) { return S_void; }

s_object *printer_signalled(void) {
  printer_state *s = state();
  if (s->out) S_newio_fflush(s->out);
  return S_void;
}

s_object *printer_wrap(void) {
  printer_state *s = state();
  s->write_warned = 1;  // a failure is the close's error, not a page's warning
  if (s->dirty && s->out && s->grid) emit_picture(s);
  std::free(s->grid);
  s->grid = nullptr;
  delete s->wide;
  s->wide = nullptr;
  if (s->out && s->out != S_newio_stdout) {
    guard g(s);
    S_newio_fputs("\f", s->out);
    S_newio_fflush(s->out);
    bool broken = pipe_broken || (s->is_command && (s->out->flags & S_NEWIO_ERR));
    S_newio_FILE *f = s->out;
    s->out = nullptr;
    int err = gr_file_close(f, !s->is_command);
    if (broken) pipe_broken = 1;
    g.done();
    if (err && !s->is_command) gr_file_failed("printer", s->file_name, err);
  }
  s->out = nullptr;
  return S_void;
}

s_int printer_hook(s_int *, float *, s_int *, float *, s_int *m, gr_device *) {
  printer_state *s = state();
  if (s->grid) emit_picture(s);
  *m = 0;
  return 0;
}

void printer_points(float *x, float *y, s_int *n, gr_device *) { bpntsz_(x, y, n); }
void printer_lines(float *x, float *y, s_int *n, gr_device *) { blinsz_(x, y, n); }
void printer_polygon(float *x, float *y, s_int *n, gr_device *) { bpolyz_(x, y, n); }
void printer_segments(float *x0, float *y0, float *x1, float *y1, s_int *n, gr_device *) {
  bsegsz_(x0, y0, x1, y1, n);
}
/* The software text of a label, one cell a character: each well-formed
 * UTF-8 sequence is one character, any other byte (Latin-1) one of its
 * own.  The C1 control characters are '?': those of the label's UTF-8
 * (U+0080 to U+009F) and the lone bytes 0x80 to 0x9F, which a terminal also
 * takes as commands (0x9B begins one as ESC [ does).  The control bytes
 * below 32 are left to the character operation.  The software text is
 * handed one byte a character; a character of more than one byte stands
 * there as '?' (so in the message of a label out of bounds) and the
 * character operation places the character itself. */
void printer_text(float *x, float *y, char *chars, s_int *n, float *adj, gr_device *) {
  size_t len = (size_t)(*n > 0 ? *n : 0);
  const unsigned char *b = reinterpret_cast<const unsigned char *>(chars);
  std::string t;
  std::vector<uint32_t> wide;
  t.reserve(len);
  wide.reserve(len);
  for (size_t i = 0; i < len;) {
    uint32_t cp;
    size_t k = utf8::next_char(b + i, len - i, &cp);
    if (k <= 1) {
      t += b[i] >= 0x80 && b[i] < 0xA0 ? '?' : (char)b[i];
      wide.push_back(0);
      i++;
    } else {
      t += '?';
      wide.push_back(cp >= 0xA0 ? cp : 0);
      i += k;
    }
  }
  if (t.empty()) t.push_back('\0');  // the software text reports the empty label itself
  s_int count = *n > 0 ? (s_int)wide.size() : *n;
  struct placed {
    ~placed() { placing = label_cells{}; }
  } reset;
  placing = label_cells{t.data(), wide.size(), wide.data()};
  btextz_(x, y, t.data(), &count, adj, (f_charlen)(wide.empty() ? 0 : wide.size()));
}
void printer_readpen(float *x, float *y, s_int *count, s_int *m, gr_device *) { brdpnz_(x, y, count, m); }
void printer_getxy(s_int *x, s_int *y, s_int *status) { bquxyz_(x, y, status); }

gr_device make_template() {
  static printer_state local_template{};
  gr_device d{};
  d.n_private = sizeof(printer_state);
  d.private_state = &local_template;
  d.ops.wrap = printer_wrap;
  d.ops.flush = printer_flush;
  d.ops.signalled = printer_signalled;
  d.ops.points = printer_points;
  d.ops.lines = printer_lines;
  d.ops.polygon = printer_polygon;
  d.ops.text = printer_text;
  d.ops.segments = printer_segments;
  d.ops.clear = printer_clear;
  d.ops.readpen = printer_readpen;
  d.ops.hook = printer_hook;
  d.ops.seek = printer_seek;
  d.ops.point = printer_point;
  d.ops.line = printer_line;
  d.ops.getxy = printer_getxy;
  return d;
}

}  // namespace

extern "C" const gr_device d_printer = make_template();

s_object *printer(s_int *columns, s_int *rows, char **output, s_int *is_command) {
  // Checked and opened before a device is made, so a failure leaves none.
  if (*columns < 1 || *rows < 1)
    S_error("Illegal printer page: %ld columns and %ld rows", (long)*columns, (long)*rows);
  if (*columns > 100000 || *rows > 100000 || *columns * *rows > 100000000)
    S_error("Illegal printer page: %ld columns and %ld rows", (long)*columns, (long)*rows);
  const char *name = output && *output ? *output : "";
  S_newio_FILE *out = S_newio_stdout;
  if (*name) {
    gr_file_room(std::string(*is_command ? "Cannot exec " : "Cannot open ") + name + " for printer output",
                 *is_command ? 2 : 1);
    if (!*is_command) gr_file_busy(std::string("Cannot open ") + name + " for printer output", name);
    struct sigaction ign {}, old_int {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGINT, &ign, &old_int);
    out = *is_command ? S_newio_popen(name, "w") : S_newio_fopen(name, "w");
    sigaction(SIGINT, &old_int, nullptr);
    if (!out) S_error("Cannot %s %s for printer output", *is_command ? "exec" : "open", name);
    gr_file_track(out);
  }
  char *grid = static_cast<char *>(std::calloc((size_t)(*columns * *rows), 1));
  if (!grid) {
    if (out != S_newio_stdout) gr_file_close(out, false);
    S_error("Out of memory");
  }
  gr_device *d;
  try {
    d = new_device(&d_printer, 0);
    set_device(d->number);
  } catch (...) {
    std::free(grid);
    if (out != S_newio_stdout) gr_file_close(out, false);
    throw;
  }
  for (int i = 1; i <= 39; i++) bgrp_[i - 1] = 0;
  bgrp_[0] = 0;
  bgrp_[19] = 1;
  bgrp_[20] = 1;
  bgrp_[21] = 0;
  bgrp_[22] = (float)(*columns - 1);
  bgrp_[23] = 0;
  bgrp_[24] = (float)(*rows - 1);
  bgrp_[25] = bgrp_[26] = 0.5f;
  bgrp_[27] = 0.1f;
  bgrp_[28] = 1.0f / 6;
  bgrp_[29] = -996;
  bgrp_[30] = 0;
  printer_state *s = state();
  s->out = out;
  s->columns = *columns;
  s->rows = *rows;
  s->dirty = 0;
  s->grid = grid;
  s->wide = new std::unordered_map<s_int, uint32_t>();
  s->is_command = *is_command != 0;
  s->write_warned = 0;
  std::snprintf(s->file_name, sizeof s->file_name, "%s", name);
  printer_clear();
  defltz_();
  return S_void;
}

void iris4d(void) { S_error("No iris device on this machine"); }
void iris_image(void) { S_error("No iris device on this machine"); }
void x11_image(void) { S_error("Cannot draw QZW style images on x11 window"); }
