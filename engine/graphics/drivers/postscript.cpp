/*
 * postscript.cpp — the PostScript file device.
 *
 * Writes Encapsulated PostScript to a file or to a command through a pipe.
 * The device is a thin writer: the drawing procedures (A, B, M, L, ...)
 * come from a prolog that S code hands over at open time; the device writes
 * the structure comments, the fixed definitions the prolog needs, and one
 * short line per drawing step in device units (rasters).  Graphics
 * parameters are passed to the prolog's parameter procedures (St, Sw, ...)
 * only when they changed since they were last written.
 *
 * Writes to a command run inside a guard that catches SIGPIPE, so a
 * command that went away costs one warning per page, never the session.
 */
#include <signal.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "core/connections/newio.h"
#include "core/evaluator/errors.h"
#include "core/memory/object.h"
#include "graphics/device/device.h"
#include "graphics/device/graphics.h"
#include "graphics/device/latin1.h"
#include "graphics/device/pch.h"
#include "graphics/drivers/devfile.h"
#include "graphics/grz/grz.h"

extern "C" {
S_EXPORT const char *whoami(void);
S_EXPORT s_object *postscript(char **output, s_int *is_command, s_int *landscape, float *width,
                              float *height, float *region, s_int *rasters, float *pointsize,
                              s_int *font, char **fonts, s_int *nfonts, s_int *single_colors,
                              float *colors, s_int *ncolors, char **prolog, s_int *nprolog);
S_EXPORT void PS_raw(char **lines, s_int *n);
}

namespace {

struct ps_state {
  S_newio_FILE *out;
  float last_pars[GR_NPARS];  // slot n at position n (position 0 unused)
  int32_t is_command;
  int32_t page_count;
  int32_t need_page;
  int32_t pipe_warned;
  int32_t write_warned;   // a failed write to the file was reported
  char file_name[512];    // the file, for messages
  int32_t latin1_page;    // the page whose fonts were given the Latin-1 encoding (0: none yet)
  int32_t outside_warned; // characters beyond Latin-1 were reported
  int64_t ncolors;        // entries of /Colors, for colour numbers written whole
};

/* The text fonts of /Fonts in the Latin-1 encoding, under the names
 * "Latin1-" and the font's own; a font with an encoding of its own (Symbol)
 * is kept.  Written on each page before its first text that holds a byte
 * above 127, so that text in ASCII leaves the file as it was; a second
 * time it keeps what the first made. */
const char *const latin1_fonts =
    "/Fonts [ Fonts { dup findfont dup /Encoding get StandardEncoding eq\n"
    "  { dup length dict begin { 1 index /FID ne { def } { pop pop } ifelse } forall\n"
    "    /Encoding ISOLatin1Encoding def currentdict end\n"
    "    exch 128 string cvs dup length 7 add string dup 0 (Latin1-) putinterval\n"
    "    dup 7 4 -1 roll putinterval cvn dup 3 1 roll exch definefont pop }\n"
    "  { pop } ifelse } forall ] def\n";

volatile sig_atomic_t pipe_error = 0;

extern "C" void pipe_error_handler(int) {
  pipe_error = 1;
  signal(SIGPIPE, SIG_IGN);
}

const char hex_digit[] = "0123456789abcdef";

struct param_row {
  int first, count;
  const char *proc;
};
const param_row g_param[] = {{8, 1, "St"},  {9, 1, "Sw"},  {10, 1, "Sc"}, {14, 1, "Sr"},
                             {15, 1, "Sp"}, {18, 1, "Sx"}, {40, 4, "So"}, {44, 4, "Sg"},
                             {48, 1, "Sh"}, {65, 1, "Sd"}, {79, 1, "Sf"}};

ps_state *state() { return static_cast<ps_state *>(cur_device->private_state); }

/* Catches SIGPIPE while writing to a command; reports a broken pipe once. */
struct guard {
  ps_state *s;
  bool active;
  struct sigaction saved {};
  explicit guard(ps_state *st) : s(st), active(st->is_command != 0) {
    if (!active) return;
    pipe_error = 0;
    struct sigaction sa {};
    sa.sa_handler = pipe_error_handler;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPIPE, &sa, &saved);
  }
  ~guard() {
    if (!active) return;
    // A stream in error (the command gone) counts as a broken pipe, as SIGPIPE does.
    if (s->out && (s->out->flags & S_NEWIO_ERR)) pipe_error = 1;
    if (pipe_error && !s->pipe_warned) {
      s->pipe_warned = 1;
      sigaction(SIGPIPE, &saved, nullptr);
      active = false;
      if (s->out)
        S_warning("Cannot send PostScript output to this command, you should shut down this graphics device");
      else
        S_warning("Could not send all PostScript output to that command");
      return;
    }
    sigaction(SIGPIPE, &saved, nullptr);
  }
  guard(const guard &) = delete;
  guard &operator=(const guard &) = delete;
};

/* The output is held in large pieces (gr_file_put): it goes on with the
 * page, at the close, at a flush and before the engine waits for input,
 * not with every line drawn. */
void put(ps_state *s, const char *text) {
  if (s->out) gr_file_put(s->out, text, std::strlen(text));
}

__attribute__((format(printf, 2, 3))) void putf(ps_state *s, const char *fmt, ...) {
  if (!s->out) return;
  va_list ap;
  va_start(ap, fmt);
  gr_file_vputf(s->out, fmt, ap);
  va_end(ap);
}

/* Drawing lines gathered in memory and written in large pieces. */
struct batch {
  ps_state *s;
  std::string b;
  explicit batch(ps_state *st) : s(st) { b.reserve(1 << 16); }
  void num(int v) {
    char t[16];
    auto r = std::to_chars(t, t + sizeof t, v);
    b.append(t, (size_t)(r.ptr - t));
  }
  /* "x y <op>\n" */
  void pair(int x, int y, const char *op) {
    num(x);
    b += ' ';
    num(y);
    b += op;
    if (b.size() > (1 << 16) - 64) flush();
  }
  void text(const char *t) { b += t; }
  void flush() {
    if (s->out && !b.empty()) gr_file_put(s->out, b.data(), b.size());
    b.clear();
  }
  ~batch() { flush(); }
};

/* The graphics library's drawing colour is fully transparent (colour mode on,
   alpha below one half): the device draws by colour numbers alone, so what
   is drawn in it is left out rather than painted in a colour of the table. */
inline bool transparent() { return bgrp_[132] != 0 && bgrp_[136] < 0.5f; }

inline int dev_x(float u) { return (int)(u * bgrp_[36] + bgrp_[35] + 0.5f); }
inline int dev_y(float u) { return (int)(u * bgrp_[38] + bgrp_[37] + 0.5f); }

/* A parameter as the prolog's procedures get it: PostScript has no number
   for an infinity or a NaN ("inf" and "nan" are undefined names that stop
   the interpreter), so a value that is not finite goes out as 0. */
float ps_value(float v) { return std::isfinite(v) ? v : 0.0f; }

/* Writes the parameter rows (all, or only those that changed). */
void setparam(ps_state *s, bool changed_only) {
  for (const param_row &r : g_param) {
    if (changed_only) {
      bool differs = false;
      for (int k = 0; k < r.count; k++) {
        float a = ps_value(bgrp_[r.first + k - 1]), b = s->last_pars[r.first + k];
        if (a != b) differs = true;
      }
      if (!differs) continue;
    }
    guard g(s);
    for (int k = 0; k < r.count; k++) {
      float v = ps_value(bgrp_[r.first + k - 1]);
      s->last_pars[r.first + k] = v;
      if (r.first == 10 && std::fabs(v) >= 1e6f && s->ncolors > 0) {
        /* a colour number that %g would write with an exponent (1e+10) goes
           out as the number of the same entry of /Colors, which every
           interpreter reads as an integer: 0 (the background) below 1 */
        long long nc = s->ncolors, r = (long long)std::fmod(std::trunc((double)v), (double)nc);  // exact
        long long k = v < 1 ? 0 : (r - 1 + nc) % nc + 1;
        putf(s, "%lld ", k);
      } else putf(s, "%g ", (double)v);
    }
    putf(s, "%s\n", r.proc);
  }
}

/* Begins a page when none is open; otherwise writes the changed parameters. */
void ocheck(ps_state *s) {
  if (!s->need_page) {
    setparam(s, true);
    return;
  }
  s->page_count++;
  {
    guard g(s);
    putf(s, "\n%%%%Page: %d %d\n", s->page_count, s->page_count);
    put(s, "A\n");
  }
  setparam(s, false);
  s->need_page = 0;
}

s_object *ps_clear(void) {
  ps_state *s = state();
  if (!s->need_page) {
    guard g(s);
    s->pipe_warned = 0;
    put(s, "Z\n");
    // The page goes on to the file now, so a full disk is reported at the page that meets it.
    int err = gr_file_flush(s->out);
    if (err && !s->is_command && !s->write_warned) {
      s->write_warned = 1;
      gr_file_warn("postscript", s->file_name, err);
    }
  }
  s->need_page = 1;
  return S_void;
}

s_object *ps_flush(void) {
  ps_state *s = state();
  guard g(s);
  gr_file_pass(s->out);
  return S_void;
}

s_object *ps_wrap(void) {
  ps_state *s = state();
  if (!s->out) return S_void;
  guard g(s);
  s->write_warned = 1;  // a failure is the close's error, not a page's warning
  if (!s->need_page) ps_clear();
  put(s, "\n%%Trailer\n");
  put(s, "W\n");
  putf(s, "%%%%Pages: %d\n", s->page_count);
  S_newio_FILE *f = s->out;
  s->out = nullptr;
  int err = gr_file_close(f, !s->is_command);
  if (err && !s->is_command) gr_file_failed("postscript", s->file_name, err);
  return S_void;
}

s_object *ps_signalled(void) {
  ps_state *s = state();
  {
    guard g(s);
    put(s, " X\n");
  }
  s->need_page = 1;
  return ps_flush();
}

void ps_lines(float *x, float *y, s_int *np, gr_device *) {
  ps_state *s = state();
  s_int n = *np;
  if (n < 1 || transparent()) return;  // nothing to draw, and no first point to read
  ocheck(s);
  guard g(s);
  batch w(s);
  w.text("B\n");
  w.pair(dev_x(x[0]), dev_y(y[0]), " M\n");
  int run = 0;
  for (s_int i = 1; i < n; i++) {
    w.pair(dev_x(x[i]), dev_y(y[i]), " L\n");
    if (++run == 501) {
      w.text("C\n");
      run = 0;
    }
  }
  w.text("E\n");
}

void ps_polygon(float *x, float *y, s_int *np, gr_device *) {
  ps_state *s = state();
  s_int n = *np;
  if (n < 1 || transparent()) return;
  ocheck(s);
  guard g(s);
  batch w(s);
  w.text("B\n");
  w.pair(dev_x(x[0]), dev_y(y[0]), " M\n");
  for (s_int i = 1; i < n; i++) w.pair(dev_x(x[i]), dev_y(y[i]), " L\n");
  w.text("F\n");
}

void ps_segments(float *x0, float *y0, float *x1, float *y1, s_int *np, gr_device *) {
  ps_state *s = state();
  if (transparent()) return;
  ocheck(s);
  guard g(s);
  for (s_int i = 0; i < *np; i++)
    putf(s, "%d %d %d %d S\n", dev_x(x0[i]), dev_y(y0[i]), dev_x(x1[i]), dev_y(y1[i]));
}

void ps_points(float *x, float *y, s_int *np, gr_device *) {
  ps_state *s = state();
  int c;
  if (!pch_code(bgrp_[G_PCH - 1], &c) || transparent()) return;
  if (c <= 31) {
    if (*np > 0) {
      f_int k = c;
      dmarkz_(x, y, np, &k);
    }
    return;
  }
  ocheck(s);
  guard g(s);
  // the prolog shows pch as a character of the font (its low byte)
  if ((c & 255) >= 128 && s->latin1_page != s->page_count) {
    s->latin1_page = s->page_count;
    put(s, latin1_fonts);
  }
  batch w(s);
  for (s_int i = 0; i < *np; i++) w.pair(dev_x(x[i]), dev_y(y[i]), " P\n");
}

/* The string of a label, Latin-1 bytes escaped for PostScript, at its anchor. */
void write_text(ps_state *s, const std::string &l1, size_t outside, float x, float y, float adj) {
  ocheck(s);
  if (outside && !s->outside_warned) {
    s->outside_warned = 1;
    S_warning("postscript: a label holds characters beyond Latin-1, which the device's fonts cannot show: "
              "they are written as ?");
  }
  {
    guard g(s);
    if (gr_text::has_high(l1) && s->latin1_page != s->page_count) {
      s->latin1_page = s->page_count;
      put(s, latin1_fonts);
    }
    std::string t = "(";
    char oct[8];
    for (size_t i = 0; i < l1.size(); i++) {
      unsigned char c = (unsigned char)l1[i];
      if (c >= 32 && c <= 126) {
        if (c == '(' || c == ')' || c == '\\') t += '\\';
        t += (char)c;
      } else {
        std::snprintf(oct, sizeof oct, "\\%03o", c);
        t += oct;
      }
    }
    t += ')';
    put(s, t.c_str());
    putf(s, " %d %d %g T\n", dev_x(x), dev_y(y), (double)adj);
  }
}

void ps_text(float *x, float *y, char *chars, s_int *np, float *adj, gr_device *) {
  ps_state *s = state();
  if (!(bgrp_[G_CEX - 1] > 0)) return;
  size_t outside = 0;
  std::string l1 = gr_text::to_latin1(chars, (size_t)*np, &outside);
  s_int n = (s_int)l1.size();
  if (!transparent()) write_text(s, l1, outside, *x, *y, *adj);
  float dx, dy, w, cu, su;
  f_int rot;
  zcposz_(&dx, &dy, &w, &cu, &su, &rot);
  float e = (float)n * *adj * w - w / 2;
  bgrp_[G_NCP - 1] = *x - e * cu + (float)n * dx - dx / 2;
  bgrp_[G_NCP] = *y - e * su + (float)n * dy - dy / 2;
}

/* Writes an image as hexadecimal grey levels 1 to 15 (0 for an empty cell). */
void write_image(float *x, float *y, float *z, s_int *nxp, s_int *nyp, float *zlow, float *zhigh,
                 float *empty, bool rgba) {
  ps_state *s = state();
  s_int nx = *nxp, ny = *nyp;
  ocheck(s);
  if (*zlow > *zhigh) std::swap(*zlow, *zhigh);
  if (*zlow == *zhigh) {
    *zlow -= 0.5f;
    *zhigh += 0.5f;
  }
  if (nx < 2 || ny < 2) return;
  guard g(s);
  put(s, "gsave\n");
  putf(s, "/picstr %ld string def %% begin image stuff\n", (long)(nx / 2));
  putf(s, "%d %d translate\n", dev_x(x[0]), dev_y(y[ny - 1]));
  putf(s, "%d %d scale\n", dev_x(x[nx - 1]) - dev_x(x[0]), dev_y(y[ny - 1]) - dev_y(y[0]));
  put(s, "{ 1 exch sub } currenttransfer concatprocs settransfer\n");
  putf(s, "%ld %ld 4 [ %ld 0 0 %ld 0 %ld ]\n", (long)(nx - 1), (long)(ny - 1), (long)(nx - 1),
       (long)(ny - 1), (long)(ny - 1));
  put(s, "{ currentfile picstr readhexstring pop }\n");
  putf(s, "%%%%BeginBinary: %ld\n", (long)((nx - 1) * (ny - 1) + (rgba ? 11 : 6)));
  put(s, rgba ? "image_rgba\n" : "image\n");
  float f = 14.0f / (*zhigh - *zlow);
  std::string row;
  for (s_int i = 0; i < ny - 1; i++) {
    row.clear();
    for (s_int j = 0; j < nx - 1; j++) {
      float v = z[i * (nx - 1) + j];
      if (v == *empty || std::isnan(v)) {
        row += '0';
        continue;
      }
      float level = (v - *zlow) * f + 1.0f;
      // Values outside the limits take the nearest of the levels 1 to 15.
      int k = level < 1.0f ? 1 : level >= 15.0f ? 15 : (int)level;
      row += hex_digit[k];
    }
    if ((nx - 1) % 2) row += '0';
    row += '\n';
    put(s, row.c_str());
  }
  put(s, "%%EndBinary\n");
  put(s, rgba ? "grestore % end image_rgba stuff\n" : "grestore % end image stuff\n");
}

void ps_image(float *x, float *y, float *z, s_int *nx, s_int *ny, s_int *, float *zlow, float *zhigh,
              float *empty) {
  write_image(x, y, z, nx, ny, zlow, zhigh, empty, false);
}

void ps_image_rgba(float *x, float *y, float *z, s_int *nx, s_int *ny, s_int *, float *zlow,
                   float *zhigh, float *empty, s_int *, s_int *, s_int *, s_int *, s_int *) {
  write_image(x, y, z, nx, ny, zlow, zhigh, empty, true);
}

/* A debugging aid on the terminal: shows the values, reads the answers. */
s_int ps_hook(s_int *type, float *x, s_int *n, float *y, s_int *m, gr_device *) {
  S_newio_fprintf(S_newio_stderr, "type=%ld\n", (long)*type);
  for (s_int i = 0; i < *n; i++) S_newio_fprintf(S_newio_stderr, "%g ", (double)x[i]);
  S_newio_fprintf(S_newio_stderr, "\n");
  char line[256];
  for (s_int i = 0; i < *m; i++) {
    S_newio_fprintf(S_newio_stderr, "%d: ", (int)i);
    S_newio_fflush(S_newio_stderr);
    if (S_newio_fgets(line, sizeof line, S_newio_stdin)) {
      float v;
      if (std::sscanf(line, "%f", &v) == 1) y[i] = v;
    }
  }
  return 0;
}

void ps_readpen(float *x, float *y, s_int *count, s_int *m, gr_device *) { brdpnz_(x, y, count, m); }
void ps_getxy(s_int *x, s_int *y, s_int *status) { bquxyz_(x, y, status); }

gr_device make_template() {
  static ps_state local_template{};
  gr_device d{};
  d.n_private = sizeof(ps_state);
  d.private_state = &local_template;
  d.ops.open = nullptr;
  d.ops.wrap = ps_wrap;
  d.ops.flush = ps_flush;
  d.ops.signalled = ps_signalled;
  d.ops.points = ps_points;
  d.ops.lines = ps_lines;
  d.ops.polygon = ps_polygon;
  d.ops.text = ps_text;
  d.ops.segments = ps_segments;
  d.ops.clear = ps_clear;
  d.ops.readpen = ps_readpen;
  d.ops.hook = ps_hook;
  d.ops.getxy = ps_getxy;
  d.ops.image = ps_image;
  d.ops.image_rgba = ps_image_rgba;
  return d;
}

/* Fits the plot into the region (points), centred; width and height come back fitted, in inches. */
void bounding_box(bool landscape, float *width, float *height, float *r) {
  float w = *width * 72, h = *height * 72;
  if (landscape) std::swap(w, h);
  float ew = r[2] - r[0], eh = r[3] - r[1];
  if (!(w > 0) || w > 0.99f * ew) w = 0.99f * ew;
  if (!(h > 0) || h > 0.99f * eh) h = 0.99f * eh;
  r[0] = r[0] + (ew - w) / 2;
  r[1] = r[1] + (eh - h) / 2;
  r[2] = r[0] + w;
  r[3] = r[1] + h;
  if (landscape) std::swap(w, h);
  *width = w / 72;
  *height = h / 72;
}

/* The login name with control characters left out, for a comment line. */
std::string comment_safe(const char *s) {
  std::string r;
  for (; s && *s; s++)
    if ((unsigned char)*s >= 32 && *s != 127) r += *s;
  return r;
}

/* A PostScript name: printable ASCII without blanks and without the
 * characters that end a name (the delimiters and "%"). */
bool ps_font_name(const char *s) {
  if (!s || !*s) return false;
  for (; *s; s++) {
    unsigned char c = (unsigned char)*s;
    if (c <= 32 || c >= 127 || std::strchr("()<>[]{}/%", c)) return false;
  }
  return true;
}

}  // namespace

extern "C" const gr_device d_postscript = make_template();

namespace {
/* The sizes, the block and the prolog of a new device. */
void begin_document(ps_state *s, s_int *landscape, float *width, float *height, float *region, s_int *rasters,
                    float *pointsize, s_int *font, char **fonts, s_int *nfonts, s_int *single_colors,
                    float *colors, s_int *ncolors, char **prolog, s_int *nprolog);
}  // namespace

s_object *postscript(char **output, s_int *is_command, s_int *landscape, float *width, float *height,
                     float *region, s_int *rasters, float *pointsize, s_int *font, char **fonts,
                     s_int *nfonts, s_int *single_colors, float *colors, s_int *ncolors, char **prolog,
                     s_int *nprolog) {
  // Everything is checked and the output opened before a device is made, so
  // a failure leaves no half-made device behind.
  if (*pointsize < 0) S_error("Illegal pointsize %g", (double)*pointsize);
  if (*rasters < 1) S_error("Illegal raster resolution %ld", (long)*rasters);
  if (!(region[0] < region[2]) || !(region[1] < region[3]))
    S_error("Illegal imageable region: %g %g %g %g", (double)region[0], (double)region[1],
            (double)region[2], (double)region[3]);
  if (*nfonts < 1) S_error("postscript: fonts must name at least one font");
  // Each name is written after a "/" in the prolog's font array: a character
  // that ends a PostScript name there would make the rest of it PostScript.
  for (s_int i = 0; i < *nfonts; i++)
    if (!ps_font_name(fonts[i]))
      S_error("postscript: font %ld is not a PostScript font name (blanks, control characters, characters "
              "beyond ASCII and ( ) < > [ ] { } / %% have no place in one)",
              (long)(i + 1));
  if (*ncolors < 1) S_error("postscript: colors must give at least one colour");
  const char *name = output && *output ? *output : "";
  gr_file_room(std::string(*is_command ? "Cannot exec " : "Cannot open ") + name + " for postscript output",
               *is_command ? 2 : 1);
  if (!*is_command) gr_file_busy(std::string("Cannot open ") + name + " for postscript output", name);
  struct sigaction ign {}, old_int {};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  sigaction(SIGINT, &ign, &old_int);
  S_newio_FILE *out = *is_command ? S_newio_popen(name, "w") : S_newio_fopen(name, "w");
  sigaction(SIGINT, &old_int, nullptr);
  if (!out) S_error("Cannot %s %s for postscript output", *is_command ? "exec" : "open", name);
  gr_file_track(out);

  gr_device *d;
  try {
    d = new_device(&d_postscript, 0);
    set_device(d->number);
  } catch (...) {
    gr_file_close(out, false);
    throw;
  }
  ps_state *s = state();
  s->out = out;
  s->is_command = *is_command != 0;
  s->pipe_warned = 0;
  s->write_warned = 0;
  std::snprintf(s->file_name, sizeof s->file_name, "%s", name);
  try {
    begin_document(s, landscape, width, height, region, rasters, pointsize, font, fonts, nfonts, single_colors,
                   colors, ncolors, prolog, nprolog);
  } catch (...) {
    // A device whose opening fails is not left behind.
    S_newio_FILE *f = s->out;
    s->out = nullptr;
    gr_file_close(f, false);
    gr_open_failed(d);
    throw;
  }
  return S_void;
}

namespace {
void begin_document(ps_state *s, s_int *landscape, float *width, float *height, float *region, s_int *rasters,
                    float *pointsize, s_int *font, char **fonts, s_int *nfonts, s_int *single_colors,
                    float *colors, s_int *ncolors, char **prolog, s_int *nprolog) {
  float r[4] = {region[0], region[1], region[2], region[3]};
  bounding_box(*landscape != 0, width, height, r);
  for (int i = 0; i < 4; i++) region[i] = r[i];
  float P = *pointsize;
  if (P == 0) {
    P = 0.75f * *height + 5.75f;
    if (P < 5) P = 5;
    *pointsize = P;
  }
  float R = (float)*rasters;
  for (int i = 1; i <= 39; i++) bgrp_[i - 1] = 0;
  bgrp_[0] = 1;
  bgrp_[19] = P / 72 * R * 0.65f;
  bgrp_[20] = P / 72 * R * 1.2f;
  bgrp_[21] = 0;
  bgrp_[22] = R * *width;
  bgrp_[23] = 0;
  bgrp_[24] = R * *height;
  bgrp_[25] = bgrp_[26] = 0;
  bgrp_[27] = bgrp_[28] = 1 / R;
  bgrp_[29] = -998;
  bgrp_[30] = 1;
  defltz_();
  bgrp_[G_FONT - 1] = (float)*font;

  {
    guard g(s);
    put(s, "%!PS-Adobe-2.0 EPSF-2.0\n");
    put(s, "%%Title: S graphics\n");
    putf(s, "%%%%Creator: %s\n", comment_safe(whoami()).c_str());
    time_t now = time(nullptr);
    char when[64];
    ctime_r(&now, when);
    putf(s, "%%%%CreationDate: %s", when);
    put(s, "%%Pages: (atend)\n");
    putf(s, "%%%%BoundingBox: %g %g %g %g\n", std::floor((double)r[0]), std::floor((double)r[1]),
         std::ceil((double)r[2]), std::ceil((double)r[3]));
    put(s, "%%EndComments\n");
    for (s_int i = 0; i < *nprolog; i++) {
      put(s, prolog[i]);
      put(s, "\n");
    }
    put(s, "/concatprocs\n\t{ /proc2 exch cvlit def\n\t/proc1 exch cvlit def\n");
    put(s, "\t/newproc proc1 length proc2 length add array def\n");
    put(s, "\tnewproc 0 proc1 putinterval\n\tnewproc proc1 length proc2 putinterval\n");
    put(s, "\tnewproc cvx\n\t} def\n");
    put(s, "\n% fixed controlling parameters\n");
    putf(s, "/Landscape %s def\n", *landscape ? "true" : "false");
    putf(s, "/Region [%g %g %g %g] def\n", (double)r[0], (double)r[1], (double)r[2], (double)r[3]);
    putf(s, "/RastersPerInch %ld def\n", (long)*rasters);
    putf(s, "/PointSize %g def\n", (double)P);
    put(s, "/Fonts [\n");
    for (s_int i = 0; i < *nfonts; i++) putf(s, "\t/%s\n", fonts[i]);
    put(s, "] def\n");
    put(s, "/Colors [\n");
    s_int nc = *ncolors;
    s->ncolors = nc;
    for (s_int i = 0; i < nc; i++) {
      if (*single_colors)
        putf(s, "\t%g\n", (double)colors[i]);
      else
        putf(s, "\t[%g %g %g]\n", (double)colors[i], (double)colors[nc + i], (double)colors[2 * nc + i]);
    }
    put(s, "] def\n");
    put(s, "\n% all initialization action here\n");
    put(s, "I\n");
    put(s, "\n%%EndProlog\n\n");
  }
  s->page_count = 0;
  s->need_page = 1;
}
}  // namespace

void PS_raw(char **lines, s_int *n) {
  // Raw lines only ever go into a PostScript document.
  if (!cur_device || cur_device->ops.wrap != d_postscript.ops.wrap) return;
  ps_state *s = state();
  if (!s->out) return;
  ocheck(s);
  guard g(s);
  for (s_int i = 0; i < *n; i++) {
    put(s, lines[i]);
    put(s, "\n");
  }
}
