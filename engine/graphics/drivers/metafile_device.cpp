/*
 * metafile_device.cpp — the WMF and EMF devices: opening (S_wmf, S_emf),
 * colours, pens, brushes and fonts, page files and the drawing operations.
 *
 * No file is opened with the device: the first drawing of a page creates the
 * next numbered page file, and the end of the page (clear or close)
 * completes it.  A page on which nothing is drawn makes no file.  The state
 * caches the metafile's pen, brush, font, text colour and alignment; each
 * page start writes all of them afresh, so the caches hold from the first
 * record of each file on.
 */
#include <cmath>
#include <cstring>

#include "core/evaluator/errors.h"
#include "core/memory/object.h"
#include "core/utf8.h"
#include "graphics/drivers/devfile.h"
#include "graphics/device/pch.h"
#include "graphics/drivers/metafile.h"
#include "graphics/grz/grz.h"

extern "C" {
// All arguments arrive by address. Three also carry results back: open_device stores the number of
// colours in use in n_colors, replaces a pointsize of 0 by the computed size, and replaces a ratio
// that is not positive by 0.8.
S_EXPORT s_object *S_wmf(char **file, double *width, double *height, double *unused1, double *unused2,
                         double *pointsize, char **fonts, s_int *n_fonts, s_int *gray, s_int *colors,
                         s_int *n_colors, s_int *text_map, s_int *n_text_map, s_int *polygon_map,
                         s_int *n_polygon_map, s_int *line_map, s_int *n_line_map, s_int *image_map,
                         s_int *n_image_map, s_int *bg_color, s_int *fill_bg, s_int *lwd_unit, double *ratio);
S_EXPORT s_object *S_emf(char **file, double *width, double *height, double *unused1, double *unused2,
                         double *pointsize, char **fonts, s_int *n_fonts, s_int *gray, s_int *colors,
                         s_int *n_colors, s_int *text_map, s_int *n_text_map, s_int *polygon_map,
                         s_int *n_polygon_map, s_int *line_map, s_int *n_line_map, s_int *image_map,
                         s_int *n_image_map, s_int *bg_color, s_int *fill_bg, s_int *lwd_unit, double *ratio);
}

namespace mf {

// The drawing operations ignore the gr_device they are handed and work on the current device, so
// that device must be a metafile device whenever they run.
state *cur() { return static_cast<state *>(cur_device->private_state); }

namespace {

const char *const DefaultFonts[8] = {"Arial", "Times New Roman", "Courier New", "Tahoma",
                                     "Modern", "MS Sans Serif",   "Script",      "Symbol"};
const int DefaultGrays[7][3] = {{0, 0, 0},       {200, 200, 200}, {100, 100, 100}, {240, 240, 240},
                                {110, 110, 110}, {40, 40, 40},    {160, 160, 160}};
const int DefaultColors[7][3] = {{0, 0, 0},     {255, 0, 0},   {0, 255, 0},  {0, 0, 255},
                                 {255, 255, 0}, {255, 0, 255}, {0, 255, 255}};

// Slots are numbered from 1 while bgrp_ is indexed from 0: slot(10) and bgrp_[9] are the same
// cell. Both notations occur below, so shift by one when comparing them.
inline float slot(int n) { return bgrp_[n - 1]; }

/* The whole part of a slot, safe for NaN and huge values. */
int64_t whole(double v) {
  // NaN is the one value unequal to itself. It has to go first, since it would pass both range
  // tests and converting it to an integer is undefined, as it is for values beyond the integer's
  // range.
  if (!(v == v)) return 0;
  if (v > 9e15) return (int64_t)9e15;
  if (v < -9e15) return -(int64_t)9e15;
  return (int64_t)v;
}

// Truncates rather than rounds, then clamps: 254.9 gives 254, -3 gives 0 and 300 gives 255.
uint8_t float2byte(double v) {
  int64_t i = whole(v);
  return (uint8_t)(i < 0 ? 0 : i > 255 ? 255 : i);
}

// Packs a direct colour into a code at or below -1000, so that it can share one integer with table
// indexes, which are 0 or more. Pure red (255, 0, 0) becomes -1255 and black -1000. In gray mode
// the weighted sum replaces all three parts: pure red gives 76.5, truncated to 76. RGBi undoes the
// packing, so the two must change together.
int64_t make_newcolor_long(state *s, double red, double green, double blue) {
  int r = float2byte(red), g = float2byte(green), b = float2byte(blue);
  if (s->gray) {
    float y = 0.3f * (float)r + 0.59f * (float)g + 0.11f * (float)b;
    r = g = b = float2byte(y);
  }
  return -(int64_t)(r + 256 * g + 65536 * b) - 1000;
}

// Turns a colour code into a value with red in the low byte, then green, then blue. Codes from 0
// up index the colour table by triples; codes from -1000 down are packed colours, so -1255 gives
// 255, pure red. The codes between, among them the -1 of a background colour number 0, give 0,
// which is black.
uint32_t RGBi(state *s, int64_t code) {
  if (code >= 0) {
    if (code >= s->n_colors) return 0;
    const int32_t *c = &(*s->colors)[3 * code];
    return (uint32_t)(c[0] & 0xff) | ((uint32_t)(c[1] & 0xff) << 8) | ((uint32_t)(c[2] & 0xff) << 16);
  }
  if (code <= -1000) return (uint32_t)(-code - 1000);
  return 0;
}

// Slot 133 chooses between a direct colour in slots 134 to 136 and a colour number in slot 10.
// Number 0 means the background; other numbers lose their sign and cycle through the map, so with
// seven entries number 8 takes the first again. Map entries and bg_color count from 1, hence the
// subtraction that makes them table indexes.
int64_t get_am_newcolor(state *s, const std::vector<int64_t> &map) {
  if (slot(133) != 0) return make_newcolor_long(s, slot(134), slot(135), slot(136));
  int64_t c = whole(slot(10));
  if (c == 0) return s->bg_color - 1;
  int64_t len = (int64_t)map.size();
  if (len == 0) return 0;
  int64_t a = c < 0 ? -c : c;
  return map[(size_t)((a - 1) % len)] - 1;
}

// Opacity is all or nothing here: in direct-colour mode a primitive with slot 137 below 0.5 is
// skipped, and one at or above it is drawn in full colour.
bool using_newgraph_transparent() { return slot(133) != 0 && slot(137) < 0.5f; }

/* Replaces the selected object of a kind by a new one. */
void replace(state *s, hobject *o) { DeleteObject(SelectObject(s->dc, o)); }

// Scales the line width by lwd_unit and holds it between 1 and the format's limit. With the
// default unit of 15, width 2 gives 30 units; in WMF width 3000 would give 45000 and is held to
// 32767, the largest signed 16-bit value.
int32_t pen_width(state *s, int64_t lwd) {
  int64_t w = lwd * s->lwd_unit;
  int64_t lim = s->fmt == WMF ? 32767 : 2000000000;
  if (w > lim) w = lim;
  if (w < 1) w = 1;
  return (int32_t)w;
}

// Brings the selected pen in line with the colour, width and type slots. With flag 0 it writes the
// pen whatever the cache says, which is needed when a new file starts or when image_rgba has
// selected pens behind the cache.
void set_line_params(state *s, int flag) {
  int64_t color = get_am_newcolor(s, *s->line_map);
  int64_t lwd = whole(slot(9)), lty = whole(slot(8));
  if (flag && color == s->pen_color && lwd == s->pen_lwd && lty == s->pen_lty) return;
  s->pen_color = color;
  s->pen_lwd = lwd;
  s->pen_lty = lty < 1 ? 1 : lty;
  // Line types repeat in fives: 1 and 6 are solid, 2 to 5 select dash patterns 0 to 3. Type 9, for
  // example, gives k = 4 and pattern 2.
  int64_t k = (s->pen_lty - 1) % 5 + 1;
  int32_t width = s->pen_lwd > 0 ? pen_width(s, s->pen_lwd) : 1;
  s->polydash_isDashed = k > 1;
  if (k > 1) {
    // Dashes are drawn as filled polygons, so the real width moves to polydash_lineWidth and the
    // pen shrinks to one unit for their outline. The filling needs a brush, and its colour is
    // noted in brush_color so that set_polygon_params knows what is selected.
    s->polydash_lineWidth = width;
    width = 1;
    s->polydash_lineDash = (int32_t)(k - 2);
    s->brush_color = get_am_newcolor(s, *s->polygon_map);
    replace(s, CreateBrushIndirect(0, RGBi(s, s->brush_color), 0));
  }
  replace(s, CreatePenIndirect(0, width, RGBi(s, color)));
}

// Brings font, text colour and alignment in line with the slots, writing only the records whose
// cached value differs; flag 0 writes all three.
void set_text_params(state *s, int flag, double adj) {
  double csc = slot(89);
  // Slot 21 holds the character height in metafile units and the quotient scales it. A zero
  // divisor gives size 0. For 12 points and ratio 0.8, open_device puts 133.3 in slot 21, so a
  // quotient of 1 gives height 133.
  double size = csc != 0 ? slot(18) / csc * slot(21) : 0;
  int64_t height = whole(size);
  // A height of 0 asks a reader for its default font, drawn at the usual size: text smaller than one unit
  // gets the smallest font instead.
  if (height == 0 && size > 0) height = 1;
  int64_t font = whole(slot(79)), srt = whole(slot(14));
  if (!flag || srt != s->font_srt || font != s->font_num || height != s->font_height) {
    s->font_num = font;
    s->font_srt = srt;
    s->font_height = height;
    logobj f;
    // The record gets a height within the coordinate range, while the cache keeps the unclamped
    // one, which is what the next call compares.
    int64_t lim = coord_limit(s->fmt);
    f.height = (int32_t)(height > lim ? lim : height < -lim ? -lim : height);
    // Escapement counts tenths of a degree, so a rotation of 90 becomes -900. The remainder by
    // 3600, ten full turns, leaves the direction unchanged and bounds the product.
    f.escapement = (int32_t)(-10 * (srt % 3600));
    if (s->fmt == EMF) f.orientation = f.escapement;
    f.weight = 400;
    f.bytes[4] = 4;   // output precision
    f.bytes[5] = 16;  // clip precision
    f.bytes[6] = 2;   // quality
    // Font numbers cycle through the list: with the eight default faces, font 9 is the first
    // again, and anything below 1 counts as 1. The list must not be empty, or the remainder would
    // divide by zero; open_device sees to that.
    int64_t fn = font < 1 ? 1 : font;
    const std::string &face = (*s->fonts)[(size_t)((fn - 1) % (int64_t)s->fonts->size())];
    std::strncpy(f.face, face.c_str(), 31);
    f.face[31] = 0;
    replace(s, CreateFontIndirect(f));
  }
  int64_t color = get_am_newcolor(s, *s->text_map);
  if (!flag || color != s->text_color) {
    SetTextColor(s->dc, RGBi(s, color));
    s->text_color = color;
  }
  if (!flag || adj != s->text_adj) {
    s->text_adj = adj;
    // The text stands on its baseline in all three cases: right-aligned above 0.75, centred from
    // 0.25 to 0.75, left-aligned below. The -1.0 that start_picture passes therefore selects left
    // alignment.
    SetTextAlign(s->dc, adj > 0.75 ? 26 : adj >= 0.25 ? 30 : 24);
  }
}

// Selects a brush and a solid one-unit pen of the same colour, so that a shape's outline merges
// with its filling.
void set_polygon_params(state *s, int flag) {
  int64_t color = get_am_newcolor(s, *s->polygon_map);
  if (!flag || color != s->brush_color) {
    s->brush_color = color;
    replace(s, CreateBrushIndirect(0, RGBi(s, color), 0));
  }
  if (flag && s->pen_color == color && s->pen_lwd == 1 && s->pen_lty == 1) return;
  s->pen_lty = 1;
  s->pen_color = color;
  // Width 0 is what set_line_params also turns into a one-unit pen, so the cache still describes
  // the selected pen. A following line of width 1 or more sees a difference and makes its own pen.
  // Dashing is switched off as well, to match the recorded line type 1.
  s->pen_lwd = 0;
  s->polydash_isDashed = 0;
  replace(s, CreatePenIndirect(0, 1, RGBi(s, color)));
}

// Page width and height are taken from slots 23 and 25, in thousandths of an inch, and cut to the
// largest coordinate the format holds.
int32_t ext(int n, format fmt) {
  int64_t v = whole(slot(n));
  int64_t lim = coord_limit(fmt);
  return (int32_t)(v > lim ? lim : v);
}

// Creates the next page file, sets up its coordinate system, writes every cached attribute and
// paints the background. The order matters: the window must be defined before anything is drawn,
// and the forced writes must precede the background, which already relies on the caches.
void start_picture(state *s) {
  s->page += 1;
  std::string name;
  gr_file_room("Cannot open " + *s->templ +
                   (s->fmt == WMF ? " for WMF output" : " for EMF output"),
               1);
  // the first page of a name without '#' replaces the file: not one another device is writing
  if (s->page == 1 && s->templ->find('#') == std::string::npos)
    gr_file_busy("Cannot open " + *s->templ + (s->fmt == WMF ? " for WMF output" : " for EMF output"),
                 s->templ->c_str());
  s->dc = CreateMetaFile(s->fmt, *s->templ, s->page, name);
  if (!s->dc) S_error(s->fmt == WMF ? "Cannot open %s for WMF output" : "Cannot open %s for EMF output", name.c_str());
  gr_file_claim(s->dc, s->dc->fd);
  int32_t w = ext(23, s->fmt), h = ext(25, s->fmt);
  if (s->fmt == WMF) {
    // A negative height with the origin at h makes y grow upwards: y = h maps to the top edge and
    // y = 0 to the bottom. A page of 7 by 5 inches gets extents 7000 and -5000. These two records
    // precede SaveDC, so the RestoreDC in end_picture leaves them in force.
    SetWindowExt(s->dc, w, -h);
    SetWindowOrg(s->dc, 0, h);
    SaveDC(s->dc);
    SetMapMode(s->dc, 8);
    SetBkMode(s->dc, 1);
  } else {
    // In this branch the context is saved first, so the RestoreDC in end_picture undoes the
    // mapping, window and viewport set here.
    SaveDC(s->dc);
    SetMapMode(s->dc, 8);
    SetWindowExt(s->dc, w, -h);
    SetWindowOrg(s->dc, 0, h);
    SetViewportExt(s->dc, 1280, 1024);
    SetBkMode(s->dc, 1);
  }
  // Flag 0 makes each of the three write its records without consulting the caches, which still
  // describe the previous page's file.
  set_line_params(s, 0);
  set_text_params(s, 0, -1.0);
  set_polygon_params(s, 0);
  // The background is drawn by the ordinary polygon code, so the user's colour slots are set aside
  // and restored below. Colour number 0 selects the background in table mode, and slots 158 to 161
  // replace 134 to 137 for direct-colour mode.
  float col = bgrp_[9], rgba[4];
  for (int i = 0; i < 4; i++) rgba[i] = bgrp_[133 + i];
  bgrp_[9] = 0;
  for (int i = 0; i < 4; i++) bgrp_[133 + i] = bgrp_[157 + i];
  bool transparent = slot(133) != 0 && slot(161) < 0.5f;
  set_polygon_params(s, 1);
  // A background with slot 161 below 0.5 is left unpainted in direct-colour mode, the same
  // threshold that using_newgraph_transparent applies to primitives.
  if (s->fill_bg && !transparent) Rectangle(s->dc, 0, 0, w, h);
  bgrp_[9] = col;
  for (int i = 0; i < 4; i++) bgrp_[133 + i] = rgba[i];
}

// The state lets go of the context before DeleteMetaFile completes the file, so begin opens a new
// page next time even if that call does not return normally.
void end_picture(state *s) {
  RestoreDC(s->dc);
  hdc *dc = s->dc;
  s->dc = nullptr;
  DeleteMetaFile(dc);
}

/* Opens a page when none is; true when the primitive is to be drawn. */
bool begin(state *s) {
  // The page opens before the transparency test, so a wholly transparent primitive still produces
  // a file with its background.
  if (!s->dc) start_picture(s);
  return !using_newgraph_transparent();
}

// User coordinates become metafile units by a scale and an offset: slots 37 and 36 for x, 39 and
// 38 for y.
inline float to_x(float u) { return u * bgrp_[36] + bgrp_[35]; }
inline float to_y(float u) { return u * bgrp_[38] + bgrp_[37]; }

// Truncates towards zero and holds the result to the format's range; NaN becomes 0. The range
// tests come before the conversion, which is undefined for a float too large for the integer.
int32_t coord(state *s, float v) {
  int32_t lim = coord_limit(s->fmt);
  if (!(v == v)) return 0;
  if (v > (float)lim) return lim;
  if (v < -(float)lim) return -lim;
  return (int32_t)v;
}

// Clips each segment on its own and lets the line buffer rejoin those that still meet. When
// clipping moves an end, the next segment no longer starts where the last one stopped, and the
// buffer breaks the polyline there. A single point draws nothing, though it does open the page.
void lines(float *x, float *y, s_int *n, gr_device *) {
  state *s = cur();
  if (*n < 1) return;
  if (!begin(s)) return;
  set_line_params(s, 1);
  float cx[2] = {slot(32), slot(33)}, cy[2] = {slot(34), slot(35)};
  float px = to_x(x[0]), py = to_y(y[0]);
  init_line_buf(s);
  for (s_int i = 1; i < *n; i++) {
    float qx = to_x(x[i]), qy = to_y(y[i]);
    float sx[2] = {px, qx}, sy[2] = {py, qy}, ox[2], oy[2];
    if (clip_line(sx, sy, cx, cy, ox, oy) >= 0) add_to_line_buf(s, ox, oy);
    px = qx;
    py = qy;
  }
  flush_line_buf(s);
}

// Each pair is drawn as its own two-point polyline without the line buffer, so a dash pattern
// starts anew with every segment.
void segments(float *x0, float *y0, float *x1, float *y1, s_int *n, gr_device *) {
  state *s = cur();
  if (*n <= 0) return;
  if (!begin(s)) return;
  set_line_params(s, 1);
  float cx[2] = {slot(32), slot(33)}, cy[2] = {slot(34), slot(35)};
  for (s_int i = 0; i < *n; i++) {
    float sx[2] = {to_x(x0[i]), to_x(x1[i])}, sy[2] = {to_y(y0[i]), to_y(y1[i])}, ox[2], oy[2];
    if (clip_line(sx, sy, cx, cy, ox, oy) < 0) continue;
    point p[2] = {{coord(s, ox[0]), coord(s, oy[0])}, {coord(s, ox[1]), coord(s, oy[1])}};
    thickdashpoly(s, p, 2);
    // GDI lines stop short of their last point, so the end pixel is set separately.
    SetPixel(s->dc, p[1].x, p[1].y, RGBi(s, s->pen_color));
  }
}

void polygon(float *x, float *y, s_int *n, gr_device *) {
  state *s = cur();
  if (*n < 1) return;
  // A WMF record counts its points in one 16-bit word.
  if (s->fmt == WMF && *n > 32767) S_error("A polygon of %ld points is too large for WMF output (at most 32767)", (long)*n);
  // The size test stands before this call so that a refused polygon does not create a page file.
  if (!begin(s)) return;
  std::vector<point> p((size_t)*n);
  // Unlike lines, polygons are not clipped to the box in slots 32 to 35; the vertices are just
  // held to the coordinate range.
  for (s_int i = 0; i < *n; i++) p[(size_t)i] = {coord(s, to_x(x[i])), coord(s, to_y(y[i]))};
  set_polygon_params(s, 1);
  PolygonRecord(s->dc, p.data(), *n);
  SetPixel(s->dc, p.back().x, p.back().y, RGBi(s, s->brush_color));
}

/* The characters of a label as the text record holds them.  A well-formed
 * UTF-8 sequence is one character and any other byte a Latin-1 character of
 * its own, as on the other file devices.  EMF text is UTF-16 and holds every
 * character (those beyond 16 bits as a surrogate pair); WMF text is one byte
 * a character in the font's ANSI character set, which holds Latin-1, and a
 * character beyond it is written as '?', said once a device. */
std::vector<uint16_t> label_codes(state *s, const char *chars, s_int n) {
  std::vector<uint16_t> codes;
  const unsigned char *b = reinterpret_cast<const unsigned char *>(chars);
  size_t len = n > 0 ? (size_t)n : 0;
  // The byte count is enough room: a sequence yields at most two codes, and the pairs come from
  // sequences of four bytes.
  codes.reserve(len);
  bool outside = false;
  for (size_t i = 0; i < len;) {
    uint32_t cp;
    size_t k = utf8::next_char(b + i, len - i, &cp);
    // A return of 0 means no valid sequence starts here. Taking the byte itself and stepping by
    // one also guarantees that the loop advances.
    if (k == 0) cp = b[i], k = 1;
    i += k;
    if (cp <= 0xFF || (s->fmt == EMF && cp <= 0xFFFF)) {
      codes.push_back((uint16_t)cp);
    } else if (s->fmt == EMF) {
      // Surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper bits give 0xD83D and whose
      // lower ten bits give 0xDE00.
      cp -= 0x10000;
      codes.push_back((uint16_t)(0xD800 + (cp >> 10)));
      codes.push_back((uint16_t)(0xDC00 + (cp & 0x3FF)));
    } else {
      codes.push_back('?');
      outside = true;
    }
  }
  if (outside && !s->outside_warned) {
    s->outside_warned = 1;
    S_warning("wmf.graph: a label holds characters beyond Latin-1, which the metafile's fonts cannot show: "
              "they are written as ?");
  }
  return codes;
}

// The anchor decides visibility: a label whose anchor lies in the clip box, edges included, is
// written whole even if it runs past the box, and one whose anchor lies outside is dropped. The
// test is phrased so that a NaN anchor fails it.
void text(float *x, float *y, char *chars, s_int *n, float *adj, gr_device *) {
  state *s = cur();
  if (!begin(s)) return;
  set_text_params(s, 1, *adj);
  float ax = to_x(*x), ay = to_y(*y);
  float x1 = std::fmin(slot(32), slot(33)), x2 = std::fmax(slot(32), slot(33));
  float y1 = std::fmin(slot(34), slot(35)), y2 = std::fmax(slot(34), slot(35));
  if (!(ax >= x1 && ax <= x2 && ay >= y1 && ay <= y2)) return;
  // The text stands on its baseline, so the anchor is shifted by 0.325 of the font height at right
  // angles to the writing direction, which centres the characters on it. At height 133 the shift
  // is about 43 units: downwards for rotation 0, to the right for rotation 90.
  double h = (double)s->font_height, th = slot(14) * 3.141592653589793 / 180;
  double tx = ax + h * std::sin(th) * 0.65 * 0.5, ty = ay - h * std::cos(th) * 0.65 * 0.5;
  std::vector<uint16_t> codes = label_codes(s, chars, *n);
  TextOut(s->dc, coord(s, (float)tx), coord(s, (float)ty), codes.data(), (int64_t)codes.size());
}

void points(float *x, float *y, s_int *n, gr_device *d) {
  state *s = cur();
  if (!begin(s)) return;
  float pch = slot(15);
  int code;
  if (!pch_code(pch, &code)) return;
  // Symbols below 19 are drawn from lines and polygons by dev_marks, which ignores codes outside 0
  // to 18. The others are characters, written one at a time through text with adj 0.5, which
  // centres them and applies its clip test to each point.
  if (pch < 19) {
    dev_marks(x, y, *n, (int)(signed char)code);
    return;
  }
  char c = (char)(code & 0xff);
  float adj = 0.5f;
  s_int one = 1;
  for (s_int i = 0; i < *n; i++) text(&x[i], &y[i], &c, &one, &adj, d);
}

// Draws a grid of filled rectangles. x and y hold cell edges, so nx by ny edges enclose (nx - 1)
// by (ny - 1) values, stored in z with x varying fastest. Colours come from the red, green, blue
// and alpha arrays when red is given and k is positive, otherwise from the device's image map.
void image_rgba(float *x, float *y, float *z, s_int *nx, s_int *ny, s_int *, float *zlim1, float *zlim2,
                float *missing, s_int *red, s_int *green, s_int *blue, s_int *alpha, s_int *k) {
  state *s = cur();
  if (*nx <= 0 || *ny <= 0) return;
  // The page is opened directly instead of through begin, because the current colour's
  // transparency has no bearing on the image.
  if (!s->dc) start_picture(s);
  double lo = std::fmin(*zlim1, *zlim2), hi = std::fmax(*zlim1, *zlim2);
  // Equal limits would divide by zero below, so they are widened to a range of 1 around the value.
  if (lo == hi) {
    lo = *zlim1 - 0.5;
    hi = *zlim1 + 0.5;
  }
  bool arrays = red && k && *k > 0;
  int64_t g = arrays ? *k : (int64_t)s->image_map->size();
  // The arrays split the range into k equal bins: with k = 4 and limits 0 to 1, 0.5 falls in bin
  // 2, and 1 gives 4, held to 3. The map leaves entry 0 for values well below the lower limit:
  // with seven entries, 0 gives 1.5, so entry 1, and 1 gives 6.5, so entry 6.
  double scale = arrays ? g / (hi - lo) : (g - 2) / (hi - lo);
  // No colour code equals -999, so the first cell drawn creates its brush and pen. Later cells
  // make new ones only where the colour changes.
  s->image_color = -999;
  for (s_int i = 0; i < *ny - 1; i++) {
    for (s_int j = 0; j < *nx - 1; j++) {
      float v = z[(*nx - 1) * i + j];
      if (v == *missing) continue;
      int64_t color;
      if (arrays) {
        double t = (v - lo) * scale;
        // A NaN value fails the comparison and takes entry 0 instead of an undefined index.
        int64_t kk = t >= 0 ? whole(t) : 0;
        if (kk > g - 1) kk = g - 1;
        if (alpha[kk] <= 0) continue;
        color = make_newcolor_long(s, (double)red[kk], (double)green[kk], (double)blue[kk]);
      } else {
        if (g < 1) continue;
        double t = (v - lo) * scale + 1.5;
        // Values outside the limits take the end colours of the map.
        int64_t kk = t >= 0 ? whole(t) : 0;
        if (kk > g - 1) kk = g - 1;
        color = (*s->image_map)[(size_t)kk] - 1;
      }
      if (color != s->image_color) {
        s->image_color = color;
        replace(s, CreateBrushIndirect(0, RGBi(s, color), 0));
        replace(s, CreatePenIndirect(0, 0, RGBi(s, color)));
      }
      Rectangle(s->dc, coord(s, to_x(x[j])), coord(s, to_y(y[i])), coord(s, to_x(x[j + 1])),
                coord(s, to_y(y[i + 1])));
    }
  }
  // The cells selected brushes and pens without touching brush_color or pen_color, so both are
  // rewritten with flag 0; otherwise the next primitive could trust a stale cache and draw in an
  // image colour.
  set_polygon_params(s, 0);
  set_line_params(s, 0);
}

void image(float *x, float *y, float *z, s_int *nx, s_int *ny, s_int *nz, float *zlim1, float *zlim2,
           float *missing) {
  image_rgba(x, y, z, nx, ny, nz, zlim1, zlim2, missing, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// With no page open this does nothing, so repeated clears use up no page numbers.
s_object *clear() {
  state *s = cur();
  if (s->dc) end_picture(s);
  return S_void;
}

s_object *flush() { return S_void; }

// Completes an open page before freeing what the state owns. The pointers are cleared so that a
// second call finds nothing to free.
s_object *wrap() {
  state *s = cur();
  if (s->dc) end_picture(s);
  delete s->colors;
  delete s->image_map;
  delete s->text_map;
  delete s->polygon_map;
  delete s->line_map;
  delete s->fonts;
  delete s->templ;
  s->colors = nullptr;
  s->image_map = s->text_map = s->polygon_map = s->line_map = nullptr;
  s->fonts = nullptr;
  s->templ = nullptr;
  return S_void;
}

// Both devices get the same operations; the fmt that open_device stores in the state tells them
// apart at run time.
gr_device make_template() {
  static state local_template{};
  gr_device d{};
  d.n_private = sizeof(state);
  d.private_state = &local_template;
  d.ops.wrap = wrap;
  d.ops.flush = flush;
  d.ops.points = points;
  d.ops.lines = lines;
  d.ops.polygon = polygon;
  d.ops.text = text;
  d.ops.segments = segments;
  d.ops.clear = clear;
  d.ops.image = image;
  d.ops.image_rgba = image_rgba;
  return d;
}

/* A colour map: the caller's, or 1 to n_colors; every entry names a colour. */
std::vector<int64_t> take_map(const s_int *map, s_int n, int64_t n_colors, const char *what, const char *who) {
  // The entries stay numbered from 1, as the caller gave them. Code that reads a map subtracts 1
  // to get a colour table index.
  std::vector<int64_t> m;
  if (n < 0) S_error("Bad length (%ld) for the %s color map in %s", (long)n, what, who);
  if (n == 0) {
    for (int64_t i = 1; i <= n_colors; i++) m.push_back(i);
    return m;
  }
  for (s_int i = 0; i < n; i++) {
    if (map[i] < 1 || map[i] > n_colors)
      S_error("Color number %ld in the %s color map is not between 1 and %ld", (long)map[i], what, (long)n_colors);
    m.push_back(map[i]);
  }
  return m;
}

// Checks the arguments into local vectors, then makes the device and moves them into its state,
// then fills the slots that describe page and character size.
s_object *open_device(format fmt, const gr_device *templ, char **file, double *width, double *height,
                      double *pointsize, char **fonts, s_int *n_fonts, s_int *gray, s_int *colors,
                      s_int *n_colors, s_int *text_map, s_int *n_text_map, s_int *polygon_map,
                      s_int *n_polygon_map, s_int *line_map, s_int *n_line_map, s_int *image_map,
                      s_int *n_image_map, s_int *bg_color, s_int *fill_bg, s_int *lwd_unit, double *ratio) {
  const char *who = fmt == WMF ? "S_wmf" : "S_emf";
  // Everything is checked before the device is made, so a refusal leaves none.
  const char *name = file && *file ? *file : "";
  if (!*name) S_error("No file name given for %s output", fmt == WMF ? "WMF" : "EMF");
  if (*pointsize < 0) S_error("Illegal pointsize %g", *pointsize);
  // Slots count thousandths of an inch, so 32.767 inches is 32767 units, the most a signed 16-bit
  // word holds. The negated comparisons below also refuse a NaN size.
  double limit = fmt == WMF ? 32.767 : 2000000.0;
  if (!(*width > 0) || !(*height > 0) || *width > limit || *height > limit)
    S_error("Illegal page size %g by %g inches for %s output (each at most %g)", *width, *height,
            fmt == WMF ? "WMF" : "EMF", limit);
  if (*n_colors < 0) S_error("Bad number of colors (%ld) in %s", (long)*n_colors, who);
  if (*n_fonts < 0) S_error("Bad number of fonts (%ld) in %s", (long)*n_fonts, who);
  std::vector<int32_t> table;
  int64_t nc = *n_colors;
  if (nc == 0) {
    nc = 7;
    const int(*def)[3] = *gray ? DefaultGrays : DefaultColors;
    for (int i = 0; i < 7; i++) table.insert(table.end(), def[i], def[i] + 3);
  } else {
    for (int64_t i = 0; i < 3 * nc; i++) {
      s_int v = colors[i];
      table.push_back((int32_t)(v < 0 ? 0 : v > 255 ? 255 : v));
    }
  }
  auto imap = take_map(image_map, *n_image_map, nc, "image", who);
  auto tmap = take_map(text_map, *n_text_map, nc, "text", who);
  auto lmap = take_map(line_map, *n_line_map, nc, "line", who);
  auto pmap = take_map(polygon_map, *n_polygon_map, nc, "polygon", who);
  if (*bg_color < 0 || *bg_color > nc)
    S_error("Background color %ld is not between 1 and %ld", (long)*bg_color, (long)nc);
  std::vector<std::string> faces;
  if (*n_fonts == 0) {
    faces.assign(DefaultFonts, DefaultFonts + 8);
  } else {
    // Names are cut to the 31 characters that fit beside the terminator in the font record; a null
    // name becomes an empty one.
    for (s_int i = 0; i < *n_fonts; i++) faces.push_back(std::string(fonts[i] ? fonts[i] : "").substr(0, 31));
  }

  gr_device *d = new_device(templ, 0);
  // cur reads the current device, so the new one has to be made current before its state can be
  // reached.
  set_device(d->number);
  state *s = cur();
  // Clearing raw bytes works because the state holds its vectors and strings by pointer. A member
  // with a constructor of its own would be destroyed by this.
  std::memset(s, 0, sizeof *s);
  s->fmt = fmt;
  *n_colors = nc;
  s->n_colors = nc;
  s->colors = new std::vector<int32_t>(std::move(table));
  s->image_map = new std::vector<int64_t>(std::move(imap));
  s->text_map = new std::vector<int64_t>(std::move(tmap));
  s->line_map = new std::vector<int64_t>(std::move(lmap));
  s->polygon_map = new std::vector<int64_t>(std::move(pmap));
  // Colour codes are -1 or more, or -1000 or less, so -999 matches none and marks an attribute
  // that has not been written.
  s->image_color = s->text_color = s->brush_color = s->pen_color = -999;
  s->fonts = new std::vector<std::string>(std::move(faces));
  s->pen_lty = s->pen_lwd = -999;
  s->lwd_unit = *lwd_unit > 0 ? *lwd_unit : 15;
  s->font_num = s->font_srt = s->font_height = -999;
  s->text_adj = -999.0;
  s->gray = *gray;
  s->bg_color = *bg_color;
  s->fill_bg = *fill_bg;
  // The default size grows with the page: a height of 7 inches gives 0.75 * 7 + 5.75 = 11 points,
  // and the result is at least 5.
  if (*pointsize == 0) {
    *pointsize = 0.75 * *height + 5.75;
    if (*pointsize < 5) *pointsize = 5;
  }
  s->templ = new std::string(name);
  s->page = 0;
  for (int i = 1; i <= 39; i++) bgrp_[i - 1] = 0;
  // Character width and height in thousandths of an inch: 12 points with ratio 0.8 gives about
  // 108.3 here and 133.3 in slot 21, from which set_text_params derives the font height.
  bgrp_[19] = (float)(*pointsize / 72 * 1000 * 0.65);
  if (!(*ratio > 0)) *ratio = 0.8;
  bgrp_[20] = (float)(*pointsize / 72 * 1000 * *ratio);
  bgrp_[21] = 0;
  // Slots 22 to 25 hold the page's left, right, bottom and top edges. The cast drops fractions of
  // a unit, so 7.0006 inches becomes 7000.
  bgrp_[22] = (float)(int64_t)(1000 * *width);
  bgrp_[23] = 0;
  bgrp_[24] = (float)(int64_t)(1000 * *height);
  bgrp_[25] = bgrp_[26] = 0.5f;
  bgrp_[27] = bgrp_[28] = 0.001f;
  bgrp_[29] = fmt == WMF ? -985 : -986;
  bgrp_[30] = 1;
  bgrp_[0] = 1;
  defltz_();
  s->polydash_isDashed = 0;
  s->polydash_lineWidth = 0;
  s->polydash_joinType = 0;
  // With -1 LineTo moves without drawing; set_line_params stores a pattern from 0 to 3 when a
  // dashed type is chosen.
  s->polydash_lineDash = -1;
  s->polydash_connected = 0;
  s->polydash_dashOffset = 0;
  return S_void;
}

}  // namespace
}  // namespace mf

extern "C" const gr_device d_wmf = mf::make_template();
extern "C" const gr_device d_emf = mf::make_template();

s_object *S_wmf(char **file, double *width, double *height, double *, double *, double *pointsize, char **fonts,
                s_int *n_fonts, s_int *gray, s_int *colors, s_int *n_colors, s_int *text_map, s_int *n_text_map,
                s_int *polygon_map, s_int *n_polygon_map, s_int *line_map, s_int *n_line_map, s_int *image_map,
                s_int *n_image_map, s_int *bg_color, s_int *fill_bg, s_int *lwd_unit, double *ratio) {
  return mf::open_device(mf::WMF, &d_wmf, file, width, height, pointsize, fonts, n_fonts, gray, colors, n_colors,
                         text_map, n_text_map, polygon_map, n_polygon_map, line_map, n_line_map, image_map,
                         n_image_map, bg_color, fill_bg, lwd_unit, ratio);
}

s_object *S_emf(char **file, double *width, double *height, double *, double *, double *pointsize, char **fonts,
                s_int *n_fonts, s_int *gray, s_int *colors, s_int *n_colors, s_int *text_map, s_int *n_text_map,
                s_int *polygon_map, s_int *n_polygon_map, s_int *line_map, s_int *n_line_map, s_int *image_map,
                s_int *n_image_map, s_int *bg_color, s_int *fill_bg, s_int *lwd_unit, double *ratio) {
  return mf::open_device(mf::EMF, &d_emf, file, width, height, pointsize, fonts, n_fonts, gray, colors, n_colors,
                         text_map, n_text_map, polygon_map, n_polygon_map, line_map, n_line_map, image_map,
                         n_image_map, bg_color, fill_bg, lwd_unit, ratio);
}

namespace mf {
// Gives the line buffer's code in the other source file the pen colour, since RGBi is private to
// this one.
uint32_t pen_colorref(state *s) { return RGBi(s, s->pen_color); }
}  // namespace mf
