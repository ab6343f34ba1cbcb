/*
 * pdf_draw.cpp — what the PDF device writes inside a page: the graphics
 * state (colour, opacity, font, render mode, line width and dashes), the
 * clip, the background, and the primitives (lines, segments, polygons, text
 * and plotting symbols).
 *
 * Within a page the device remembers what it last wrote and writes only
 * changes; a new page, a clip change and the end of a clip write the whole
 * state again, since "Q" restores the state saved by "q".
 */
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/connections/newio.h"
#include "core/evaluator/errors.h"
#include "graphics/device/latin1.h"
#include "graphics/device/pch.h"
#include "graphics/drivers/pdf.h"
#include "graphics/grz/grz.h"

namespace pdf {
extern bool font_used[35];
}

using namespace pdf;

namespace {

const char *const dash_patterns[10] = {"[]",        "[1 2]",     "[4 4]", "[8 4]", "[13 3]",
                                       "[16 2 2 2]", "[8 2 2 2]", "[1 13]", "[6 5]", "[12 4]"};

/* Character height and fixed advance width (0: proportional), 1/1000 of the size. */
struct font_metric {
  short height, fixed;
};
const font_metric font_data[35] = {
    {718, 0},   {629, 600}, {699, 0}, {718, 0}, {718, 0}, {718, 0}, {629, 600}, {626, 600}, {626, 600},
    {699, 0},   {699, 0},   {699, 0}, {629, 600}, {740, 0}, {740, 0}, {740, 0}, {740, 0}, {732, 0},
    {732, 0},   {732, 0},   {732, 0}, {718, 0}, {718, 0}, {718, 0}, {718, 0}, {737, 0}, {737, 0},
    {737, 0},   {737, 0},   {733, 0}, {726, 0}, {733, 0}, {726, 0}, {714, 0}, {629, 600}};

/* Plotting symbols 0 to 18 as characters: font, code, render mode. */
const int mark_font[19][3] = {{35, 110, 1}, {35, 108, 1}, {35, 115, 1}, {35, 59, 0},  {35, 53, 0},
                              {35, 117, 1}, {35, 116, 1}, {35, 39, 0},  {35, 84, 0},  {35, 118, 0},
                              {13, 197, 0}, {35, 65, 0},  {35, 90, 0},  {13, 196, 0}, {35, 72, 0},
                              {35, 110, 0}, {35, 108, 0}, {35, 115, 0}, {35, 117, 0}};

inline float S(int slot) { return bgrp_[slot - 1]; }

int font_number() { return (int)ok_mod((int64_t)S(G_FONT) - 1, 35) + 1; }

const std::vector<int64_t> &kind_map(doc *d, int kind) {
  switch (kind) {
    case 2: return d->polygon_map;
    case 4: return d->line_map;
    case 8: return d->text_map;
    default: return d->image_map;
  }
}

/* Writes "/ALPHAn gs", registering the value; a document without transparency gets none. */
void set_alpha(doc *d, double a) {
  int64_t v = std::isnan(a) ? 255 : a < 0 ? 0 : a > 255 ? 255 : (int64_t)a;
  if (v == 255 && d->alphas.empty()) return;
  bool known = false;
  for (int64_t x : d->alphas)
    if (x == v) known = true;
  if (!known) d->alphas.push_back(v);
  outf(d, "/ALPHA%lld gs\n", (long long)v);
}

/* The table colour e (from 0), as red, green, blue or a grey level. */
void table_rgb(doc *d, int64_t e, double *rgb) {
  e = ok_mod(e, d->n_colors);
  if (d->color)
    for (int k = 0; k < 3; k++) rgb[k] = d->colors[(size_t)(3 * e + k)];
  else
    rgb[0] = rgb[1] = rgb[2] = d->colors[(size_t)e];
}

/* Writes the colour and opacity of the current record. */
void write_color(doc *d, double r, double g, double b) {
  if (!std::isfinite(r) || !std::isfinite(g) || !std::isfinite(b)) {
    if (d->color) {
      outf(d, "%f %f %f rg\n", r, g, b);
      outf(d, "%f %f %f RG\n", r, g, b);
    } else {
      outf(d, "%f g\n", r);
      outf(d, "%f G\n", r);
    }
    return;
  }
  // each number as "%f" writes it (to_chars with a precision is printf's
  // form), without printf's cost: this runs for every drawing call
  char line[1400];
  char *p = line;
  auto num = [&](double v) {
    p = std::to_chars(p, line + sizeof line, v, std::chars_format::fixed, 6).ptr;
    *p++ = ' ';
  };
  if (d->color) {
    num(r), num(g), num(b);
  } else {
    num(r);
  }
  size_t n = (size_t)(p - line);
  std::memcpy(p, d->color ? "rg\n" : "g\n", d->color ? 4 : 3);
  out_bytes(d, line, n + (d->color ? 3 : 2));
  std::memcpy(p, d->color ? "RG\n" : "G\n", d->color ? 4 : 3);
  out_bytes(d, line, n + (d->color ? 3 : 2));
}

}  // namespace

namespace pdf {

double rgb2frac(double v) {
  double f = v / 255;
  return f < 0 ? 0 : f > 1 ? 1 : f;
}

double rgbGray(double r, double g, double b) {
  double v = 0.3 * rgb2frac(r) + 0.59 * rgb2frac(g) + 0.11 * rgb2frac(b);
  return v < 0 ? 0 : v > 1 ? 1 : v;
}

color_rec get_am_color() {
  return color_rec{{S(10), S(133), S(134), S(135), S(136), S(137)}};
}

void set_am_color(const color_rec &c) {
  bgrp_[9] = c.v[0];
  for (int i = 1; i < 6; i++) bgrp_[131 + i] = c.v[i];
}

void setparam(doc *d, int m) {
  int kind = m & ~1;
  bool incr = (m & 1) != 0;
  float col = S(G_COL);
  bool fraction = false;
  if (col == 0) {
    d->cur_index = (float)(d->background - 1);
  } else if (col > 0 && col < 1) {
    d->cur_index = col;
    fraction = true;
  } else if (kind != 0) {
    const auto &map = kind_map(d, kind);
    d->cur_index = (float)(map[(size_t)ok_mod((int64_t)col - 1, (int64_t)map.size())] - 1);
  }
  bool changed = false;
  if (incr) {
    changed = d->cur_index != d->last_index || (kind == 8 && S(G_FONT) != d->last_font) ||
              d->text_render != d->last_render || (kind == 2 && S(G_LWD) != d->last_lwd) ||
              ((kind == 4 || d->text_render != 0) && (S(G_LTY) != d->last_lty || S(G_LWD) != d->last_lwd));
  }
  if (kind == 8 && d->mode != 8) {
    output_bytes(d, "BT\n");
    d->in_text = 1;
  } else if (kind != 8 && d->mode == 8) {
    output_bytes(d, "ET\n");
    d->in_text = 0;
  }
  d->mode = kind;
  color_rec now = get_am_color();
  if (!incr || d->cur_index != d->last_index || !(now == d->last_color)) {
    double rgb[3];
    bool colmode = S(133) != 0;
    if (colmode) {
      if (d->color)
        for (int k = 0; k < 3; k++) rgb[k] = rgb2frac(S(134 + k));
      else
        rgb[0] = rgb[1] = rgb[2] = rgbGray(S(134), S(135), S(136));
    } else if (fraction) {
      double bg[3], fg[3];
      table_rgb(d, d->background - 1, bg);
      table_rgb(d, d->line_map[0] - 1, fg);
      double f = d->cur_index;
      for (int k = 0; k < 3; k++) rgb[k] = (1 - f) * bg[k] + f * fg[k];
    } else {
      table_rgb(d, (int64_t)d->cur_index, rgb);
    }
    write_color(d, rgb[0], rgb[1], rgb[2]);
    set_alpha(d, colmode ? S(137) : 255);
    d->last_color = now;
    d->last_index = d->cur_index;
  }
  if (!incr || changed) {
    if (kind == 8 || !incr) {
      if (!incr || S(G_FONT) != d->last_font) {
        int n = font_number();
        outf(d, "/F%d 1 Tf\n", n);
        font_used[n - 1] = true;
        d->last_font = S(G_FONT);
      }
      if (!incr || d->text_render != d->last_render) {
        outf(d, "%d Tr\n", d->text_render);
        d->last_render = d->text_render;
      }
    }
    if (kind != 8 || d->text_render != 0 || !incr) {
      if (!incr || S(G_LWD) != d->last_lwd) {
        float w = S(G_LWD);
        outf(d, "%d w\n", w < 1 || std::isnan(w) ? 0 : w > 1e6f ? 1000000 : (int)w);
        d->last_lwd = S(G_LWD);
      }
      if (!incr || ((kind == 4 || d->text_render != 0) && S(G_LTY) != d->last_lty)) {
        float t = S(G_LTY);
        int64_t lt = std::isnan(t) || std::fabs(t) > 1e15f ? 1 : (int64_t)t;
        outf(d, "%s 0 d\n", dash_patterns[ok_mod(lt - 1, 10)]);
        d->last_lty = S(G_LTY);
      }
    }
  }
}

}  // namespace pdf

/* The background of a new page, over the imageable region. */
void pdf_draw_background(doc *d) {
  d->cur_index = (float)(d->background - 1);
  double rgb[3];
  if (S(133) != 0) {
    if (d->color)
      for (int k = 0; k < 3; k++) rgb[k] = rgb2frac(S(158 + k));
    else
      rgb[0] = rgb[1] = rgb[2] = rgbGray(S(158), S(159), S(160));
  } else {
    table_rgb(d, d->background - 1, rgb);
  }
  write_color(d, rgb[0], rgb[1], rgb[2]);
  set_alpha(d, 255);
  d->last_color.v[0] = -1;
  d->last_index = -1;
  outf(d, "%.4f %.4f %.4f %.4f re f\n", d->region[0], d->region[1], d->region[2] - d->region[0],
       d->region[3] - d->region[1]);
}

static void end_clip(doc *d) {
  if (d->clipping) {
    d->clipping = 0;
    setparam(d, 1);
    output_bytes(d, "Q\n");
    setparam(d, 0);
  }
  for (float &c : d->clip) c = -1;
}

void pdf_set_clip(doc *d) {
  if (d->clipping && S(32) == d->clip[0] && S(33) == d->clip[1] && S(34) == d->clip[2] && S(35) == d->clip[3])
    return;
  end_clip(d);
  d->clipping = 1;
  setparam(d, 0);
  output_bytes(d, "q\n");
  double x = std::floor(S(32)), y = std::floor(S(34));
  outf(d, "%.4f %.4f %.4f %.4f re W n\n", x, y, std::ceil(S(33)) - x, std::ceil(S(35)) - y);
  for (int i = 0; i < 4; i++) d->clip[i] = S(32 + i);
}

namespace pdf {

void lines(float *x, float *y, s_int *np, gr_device *) {
  doc *d = current();
  s_int n = *np;
  if (!d || n < 1) return;
  ocheck(d, 4);
  bracket b(d);
  // The operators are gathered and handed on in large pieces; each number
  // is written as "%.4f" writes it.
  constexpr size_t cap = 1 << 16, room = 800;  // room: one point's operators, whatever the numbers
  // not cleared: every byte handed on is written first (a short line's
  // buffer is as long as its points need)
  std::unique_ptr<char[]> buf(new char[std::min(cap, (size_t)n * room) + room]);
  char *const start = buf.get();
  char *p = start;
  auto pair = [&](float u, float v) {
    p = put_fixed4(p, u);
    *p++ = ' ';
    p = put_fixed4(p, v);
  };
  auto text = [&](const char *s, size_t n) {
    std::memcpy(p, s, n);
    p += n;
  };
  float px = dev_x(x[0]), py = dev_y(y[0]);
  pair(px, py);
  text(" m\n", 3);
  int run = 0;
  for (s_int i = 1; i < n; i++) {
    px = dev_x(x[i]);
    py = dev_y(y[i]);
    pair(px, py);
    text(" l\n", 3);
    if (++run == 501) {
      text("S\n ", 3);
      pair(px, py);
      text(" m\n", 3);
      run = 0;
    }
    if ((size_t)(p - start) > cap) {
      out_bytes(d, start, (size_t)(p - start));
      p = start;
    }
  }
  text("S\n", 2);
  out_bytes(d, start, (size_t)(p - start));
}

void segments(float *x0, float *y0, float *x1, float *y1, s_int *np, gr_device *) {
  doc *d = current();
  if (!d) return;
  ocheck(d, 4);
  bracket b(d);
  // "%.4f %.4f m %.4f %.4f l S\n" a segment, each number as "%.4f" writes it
  std::string t;
  for (s_int i = 0; i < *np; i++) {
    put_fixed4(t, dev_x(x0[i]));
    t += ' ';
    put_fixed4(t, dev_y(y0[i]));
    t += " m ";
    put_fixed4(t, dev_x(x1[i]));
    t += ' ';
    put_fixed4(t, dev_y(y1[i]));
    t += " l S\n";
    if (t.size() > (1 << 16) - 1024) {
      out_bytes(d, t.data(), t.size());
      t.clear();
    }
  }
  out_bytes(d, t.data(), t.size());
}

void polygon(float *x, float *y, s_int *np, gr_device *) {
  doc *d = current();
  s_int n = *np;
  if (!d || n < 1) return;
  ocheck(d, 2);
  bracket b(d);
  // "%.4f %.4f m\n" and then "%.4f %.4f l\n" a vertex, each number as "%.4f" writes it
  std::string t;
  for (s_int i = 0; i < n; i++) {
    put_fixed4(t, dev_x(x[i]));
    t += ' ';
    put_fixed4(t, dev_y(y[i]));
    t += i == 0 ? " m\n" : " l\n";
    if (t.size() > (1 << 16) - 1024) {
      out_bytes(d, t.data(), t.size());
      t.clear();
    }
  }
  out_bytes(d, t.data(), t.size());
  output_bytes(d, "h f\n");
}

/* Width and height of n bytes of text at the current size and font, in points. */
static void string_size(const char *t, s_int n, double *w, double *h) {
  double a = S(G_CEX) / S(G_CSC) * S(G_CHH) / 1.2;
  int f = font_number();
  double sum = 0;
  if (font_data[f - 1].fixed)
    sum = (double)font_data[f - 1].fixed * (double)n;
  else
    for (s_int i = 0; i < n; i++) sum += pdf_font_widths[f - 1][(unsigned char)t[i]];
  *w = a * sum / 1000;
  *h = a * font_data[f - 1].height / 1000;
}

/* A PDF string body: printable bytes as themselves (parentheses and backslash
 * escaped), the rest as three octal digits. */
static std::string escaped(const char *t, s_int n) {
  std::string r;
  char oct[8];
  for (s_int i = 0; i < n; i++) {
    unsigned char c = (unsigned char)t[i];
    if (c >= 32 && c <= 126) {
      if (c == '(' || c == ')' || c == '\\') r += '\\';
      r += (char)c;
    } else {
      std::snprintf(oct, sizeof oct, "\\%03o", c);
      r += oct;
    }
  }
  return r;
}

/* Where the next character of a text goes after n characters drawn at (x, y)
 * with adjustment adj: the plotting layer's current position. */
static void next_character_position(s_int n, float x, float y, float adj) {
  float dx, dy, cw, ux, uy;
  f_int rot;
  zcposz_(&dx, &dy, &cw, &ux, &uy, &rot);
  float m = (float)n * adj * cw - cw / 2;
  bgrp_[G_NCP - 1] = x - m * ux + (float)n * dx - dx / 2;
  bgrp_[G_NCP] = y - m * uy + (float)n * dy - dy / 2;
}

void text(float *x, float *y, char *label, s_int *np, float *adj, gr_device *) {
  doc *d = current();
  if (!d) return;
  double s = S(G_CEX) / S(G_CSC) * S(G_CHH) / 1.2;
  if (!(s > 0)) return;
  // the fonts' encoding holds Latin-1 from 160 up
  size_t outside = 0;
  std::string l1 = gr_text::to_latin1(label, (size_t)(*np > 0 ? *np : 0), &outside);
  const char *chars = l1.data();
  s_int n = (s_int)l1.size();
  if (outside && !d->outside_warned) {
    d->outside_warned = 1;
    S_warning("pdf.graph: a label holds characters beyond Latin-1, which the device's fonts cannot show: "
              "they are written as ?");
  }
  ocheck(d, 8);
  double w, h;
  string_size(chars, n, &w, &h);
  // An angle without a value (srt = Inf, or 1e300 beyond the single
  // precision it is kept in) writes the text unrotated, as the PostScript
  // device does, instead of a text matrix of NaN.
  double srt = S(G_SRT);
  if (!std::isfinite(srt)) srt = 0;
  double th = srt * M_PI / 180, c = std::cos(th), dd = std::sin(th);
  double w1 = *adj * w, h1 = h / 2;
  double x0 = dev_x(*x) - (c * w1 - dd * h1), y0 = dev_y(*y) - (dd * w1 + c * h1);
  {
    bracket b(d);
    outf(d, "%.4f %.4f %.4f %.4f %.4f %.4f Tm\n(", c * s, dd * s, -(dd * s), c * s, x0, y0);
    std::string body = escaped(chars, n);
    out_bytes(d, body.data(), body.size());
    output_bytes(d, ") Tj\n");
  }
  next_character_position(n, *x, *y, *adj);
}

static void draw_marks(float *x, float *y, s_int *n, int code, gr_device *dev);

void points(float *x, float *y, s_int *np, gr_device *dev) {
  doc *d = current();
  s_int n = *np;
  int c;
  if (!d || n < 1 || !pch_code(S(G_PCH), &c)) return;
  if (c <= 31 || c == '.') {
    draw_marks(x, y, np, c, dev);
    return;
  }
  float srt = S(G_SRT);
  bgrp_[G_SRT - 1] = 0;
  ocheck(d, 8);
  char ch = (char)(unsigned char)c;
  std::string body = escaped(&ch, 1);
  double w, h;
  string_size(&ch, 1, &w, &h);
  double s = S(G_CEX) / S(G_CSC) * S(G_CHH) / 1.4;
  {
    bracket b(d);
    {
      // "%.4f %.4f %.4f %.4f %.4f %.4f Tm\n (%s) Tj\n", each number as "%.4f" writes it
      std::string t;
      const double tm[6] = {s, 0.0, -0.0, s, dev_x(x[0]) - w / 2, dev_y(y[0]) - h / 2};
      for (double v : tm) {
        put_fixed4(t, v);
        t += ' ';
      }
      t += "Tm\n (";
      t += body;
      t += ") Tj\n";
      out_bytes(d, t.data(), t.size());
    }
    // The moves are gathered and handed on in large pieces, each number as "%.4f" writes it.
    const std::string show = " Td (" + body + ") Tj\n";
    std::string t;
    t.reserve(1 << 16);
    for (s_int i = 1; i < n; i++) {
      put_fixed4(t, (x[i] - x[i - 1]) / s * S(37));
      t += ' ';
      put_fixed4(t, (y[i] - y[i - 1]) / s * S(39));
      t += show;
      if (t.size() > (1 << 16) - 128) {
        out_bytes(d, t.data(), t.size());
        t.clear();
      }
    }
    out_bytes(d, t.data(), t.size());
  }
  bgrp_[G_SRT - 1] = srt;
}

/* Plotting symbols as characters of the symbol fonts. */
static void draw_marks(float *x, float *y, s_int *n, int code, gr_device *dev) {
  doc *d = current();
  float font = S(G_FONT), pch = S(G_PCH);
  if (code == '.') {
    bgrp_[G_FONT - 1] = 13;
    bgrp_[G_PCH - 1] = 183;
    points(x, y, n, dev);
    bgrp_[G_FONT - 1] = font;
    bgrp_[G_PCH - 1] = pch;
    return;
  }
  const int *row = mark_font[ok_mod(code, 19)];
  float lty = S(G_LTY), lwd = S(G_LWD);
  bgrp_[G_FONT - 1] = (float)row[0];
  bgrp_[G_PCH - 1] = (float)row[1];
  bgrp_[G_LTY - 1] = 1;
  bgrp_[G_LWD - 1] = 1;
  d->text_render = row[2];
  try {
    points(x, y, n, dev);
  } catch (...) {
    bgrp_[G_FONT - 1] = font;
    bgrp_[G_PCH - 1] = pch;
    bgrp_[G_LTY - 1] = lty;
    bgrp_[G_LWD - 1] = lwd;
    d->text_render = 0;
    throw;
  }
  bgrp_[G_FONT - 1] = font;
  bgrp_[G_PCH - 1] = pch;
  bgrp_[G_LTY - 1] = lty;
  bgrp_[G_LWD - 1] = lwd;
  d->text_render = 0;
}

/* A diagnostic exchange on the terminal: shows the values, reads the answers. */
s_int hook(s_int *type, float *x, s_int *n, float *y, s_int *m, gr_device *) {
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

}  // namespace pdf
