/*
 * ljwriter.cpp — the LaserJet writer: a page replay drawn into a one-bit
 * bitmap in printer orientation and sent as PCL raster rows.
 *
 * Lines are Bresenham lines with dash patterns, polygons a scan-line fill
 * with a 4 x 4 ordered halftone, text a stroke font; image cells go out as
 * PCL filled rectangles.  At the end of the page each bitmap row is sent as
 * runs of bytes, runs of 31 or more zero bytes skipped by cursor
 * positioning.  Positions are in dots of 1/300 inch; the bitmap holds
 * rasters at the chosen resolution (r = rasters per inch / 300).
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework.h"
#include "strokefont.h"
#include "graphics/device/pch.h"

namespace {

int left_m, top_m, right_m, bottom_m, wide, high, pic_w, pic_h;
double r_factor;
int Rows, BytesPerRow, Cols;
std::vector<unsigned char> bitmap;
bool page_empty = true, bitmap_ready = false;
int landscape, rasters, onefile, paper, printfiles;
float char_height;
long pen_px, pen_py;
float cur_lty = -1;
unsigned pattern_value = 1, pattern_bits = 1, pattern_pos = 0;
FILE *file = nullptr;
std::string file_name;
long template_counter = 0;

const unsigned patterns[8][2] = {{1, 1}, {1, 4}, {241, 11}, {255, 11}, {757, 11}, {767, 11}, {21, 9}, {15, 8}};
const int threshold[4][4] = {{1, 13, 4, 16}, {9, 5, 12, 8}, {3, 15, 2, 14}, {11, 7, 10, 6}};
const int colour_levels[11] = {0, 16, 6, 11, 1, 10, 5, 14, 8, 3, 13};
const int grey_percent[9] = {0, 1, 3, 11, 21, 36, 56, 81, 100};

bool is_yes(const char *t) {
  if (!t || std::strlen(t) > 10) return false;
  std::string s;
  for (const char *p = t; *p; p++) s += (char)std::tolower((unsigned char)*p);
  for (const char *y : {"y", "t", "1", "yes", "on", "true"})
    if (s == y) return true;
  return false;
}

void set_pattern(float lty) {
  int t = (int)lty;
  if (t > 8) t = ((t - 1) % 8) + 1;
  if (t < 1) t = 1;
  pattern_value = patterns[t - 1][0];
  pattern_bits = patterns[t - 1][1];
  pattern_pos = 0;
  cur_lty = lty;
}

int N(double v) { return (int)(v + 0.5); }

void store(long px, long py, bool on) {
  long byte, col;
  unsigned char bit;
  if (!landscape) {
    col = px;
    byte = py * BytesPerRow + px / 8;
    bit = (unsigned char)(0x80 >> (px & 7));
  } else {
    col = py;
    byte = (Rows - px) * BytesPerRow + py / 8;
    bit = (unsigned char)(0x80 >> (py & 7));
  }
  if (col < 0 || col >= Cols || byte < 0 || byte >= (long)bitmap.size()) return;
  if (on) bitmap[(size_t)byte] |= bit;
  else bitmap[(size_t)byte] &= (unsigned char)~bit;
}

void line_pixel(long x, long y) {
  bool bit = (pattern_value >> (pattern_bits - 1 - pattern_pos)) & 1;
  pattern_pos = (pattern_pos + 1) % pattern_bits;
  if (AM(10) == 0) store(x, y, false);
  else if ((int)cur_lty == 1 || bit) store(x, y, true);
}

/* Bresenham from the pen pixel to (x1, y1), both ends included. */
void draw_to(long x1, long y1) {
  long x = pen_px, y = pen_py, dx = x1 - x, dy = y1 - y;
  long sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  long ax = std::labs(dx), ay = std::labs(dy);
  if (2 * ay < 2 * ax) {
    long err = 2 * ay - ax;
    for (long i = 0; i <= ax; i++) {
      line_pixel(x, y);
      if (err >= 0) y += sy, err += 2 * ay - 2 * ax;
      else err += 2 * ay;
      x += sx;
    }
  } else {
    long err = 2 * ax - ay;
    for (long i = 0; i <= ay; i++) {
      line_pixel(x, y);
      if (err >= 0) x += sx, err += 2 * ax - 2 * ay;
      else err += 2 * ax;
      y += sy;
    }
  }
  pen_px = x1, pen_py = y1;
}

double pix_xf(double x) { return (x - AM(22)) / (AM(23) - AM(22)) * pic_w + (wide - pic_w) / 2 + 0.5; }
double pix_yf(double y) { return (y - AM(24)) / (AM(25) - AM(24)) * pic_h + (high - pic_h) / 2 + 0.5; }
long pix_x(double x) { return (long)pix_xf(x); }
long pix_y(double y) { return high - (long)pix_yf(y); }

/* The pen in device units: a move (the line type's pattern set anew when
 * it changed) and a line from the pen's pixel. */
void hplj_zseekz(double x, double y) {
  pen_px = pix_x(x), pen_py = pix_y(y);
  page_empty = false;
  if (AM(8) != cur_lty) set_pattern(AM(8));
}
void hplj_zlinez(double x, double y) { draw_to(pix_x(x), pix_y(y)); }

float dev_x(float u) { return AM(36) + AM(37) * u; }
float dev_y(float u) { return AM(38) + AM(39) * u; }

f_int clip(float x0, float y0, float x1, float y1, float *ox, float *oy) {
  float x[2] = {x0, x1}, y[2] = {y0, y1}, bx[2] = {AM(32), AM(33)}, by[2] = {AM(34), AM(35)};
  f_int code = 0;
  lclipz_(x, y, bx, by, ox, oy, &code);
  return code;
}

long round_away(double v) { return v < 0 ? -(long)(-v + 0.5) : (long)(v + 0.5); }

/* One glyph drawn from origin (ox, oy) with direction (c, s) and scale. */
void glyph_strokes(const signed char *g, long ox, long oy, double c, double s, double scale) {
  int n = g[0];
  bool down = false;
  for (int i = 0; i < n; i++) {
    int gx = g[3 + 2 * i], gy = g[4 + 2 * i];
    if (gx == 31) {
      down = false;
      continue;
    }
    long px = ox + (long)((c * gx - s * gy) * scale), py = oy - (long)((s * gx + c * gy) * scale);
    if (down) draw_to(px, py);
    else pen_px = px, pen_py = py;
    down = true;
  }
}

// Strokes and polygon edges are walked a raster at a time, so their work
// grows with their length: a character scaled (or a vertex placed) more
// than 2^20 rasters across, some 3000 pages, is beyond any page and would
// hold the program for hours.  Such characters are not drawn, and vertices
// that far off are drawn as if at that distance.
constexpr double FAR_RASTERS = 1048576.0;
bool drawable_scale(double scale) { return std::fabs(scale) * 64 <= FAR_RASTERS; }  // false for NaN too

void direction(double angle, double &c, double &s) {
  if (angle == 0) c = 1, s = 0;
  else if (angle == 90) c = 0, s = 1;
  else c = std::cos(angle * 0.017453), s = std::sin(angle * 0.017453);
}

void draw_char(char ch, double angle) {
  double scale = AM(18) * char_height / 28, c, s;
  if (!drawable_scale(scale)) return;
  direction(angle, c, s);
  float saved = cur_lty;
  set_pattern(1);
  const signed char *g = stroke_glyph((unsigned char)ch);
  // The glyph's x is measured from its centre, so the pen pixel is the origin.
  glyph_strokes(g, pen_px, pen_py, c, s, scale);
  set_pattern(saved);
}

void out(const char *s) {
  if (file) std::fputs(s, file);
}
void outf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void outf(const char *fmt, ...) {
  if (!file) return;
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(file, fmt, ap);
  va_end(ap);
}

// Opens name for appending pages when it is a plain file of this user's
// own (made new, with mode, when missing): never through a link, never a
// file that has other names (a hard link to someone's file put in a shared
// directory), never a device or fifo.  The descriptor, or -1.
int open_own_append(const std::string &name, mode_t mode) {
  int fd = open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_nlink != 1) {
    close(fd);
    errno = EPERM;
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

enum page_file_kind { NAMED_FILE, ONE_FILE, NEW_FILE };

// The page file in the directory dir ("" for the current one): the output
// file the settings name, opened for appending as named; the one file of
// every page ("LaserJet.out"), appended to when it is this user's own; or
// a new file by the template, else made unique, created exclusively and
// never through a link.  `mode` is the mode of a file made new.  Sets
// file_name to the name tried; the descriptor, or -1.
int open_page_file(page_file_kind kind, const std::string &dir, mode_t mode) {
  print_params &p = *CurrentPrinterParameters;
  std::string pre = dir.empty() ? "" : dir + "/";
  if (kind == NAMED_FILE) {  // in another directory than the user named, a file of the user's own
    file_name = pre + p.output;
    return dir.empty() ? open(file_name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666)
                       : open_own_append(file_name, mode);
  }
  if (kind == ONE_FILE) {
    file_name = pre + "LaserJet.out";
    return open_own_append(file_name, mode);
  }
  const char *templ = p.temp_template[0] ? p.temp_template : "lj.out.####.lj";
  file_name = next_template_name((pre + templ).c_str(), &template_counter);
  int fd = -1;
  if (!file_name.empty()) fd = open(file_name.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_APPEND | O_CLOEXEC, mode);
  if (fd < 0) {
    file_name = pre + "lj.out.XXXXXXX";
    fd = create_unique(file_name);
    if (fd >= 0 && fchmod(fd, mode & 0777) != 0) {
      close(fd);
      unlink(file_name.c_str());
      fd = -1;
    }
  }
  return fd;
}

// Opens the file of the page: in the current directory, else in S_TMPDIR,
// where what is made is private to its user.
bool open_file() {
  print_params &p = *CurrentPrinterParameters;
  page_file_kind kind = p.output[0] ? NAMED_FILE : onefile ? ONE_FILE : NEW_FILE;
  if (kind == NEW_FILE) dmstat_("Starting to make laserjet file.");
  mode_t mask = umask(0);
  umask(mask);
  int fd = open_page_file(kind, "", (kind == ONE_FILE ? 0666 : 0644) & ~mask);
  if (fd < 0) {
    const char *tmp = std::getenv("S_TMPDIR");
    dmerrof("Cannot open file '%s' in current directory. Will try to open a file in %s.", file_name.c_str(),
            tmp ? tmp : "");
    if (tmp && *tmp) fd = open_page_file(kind, tmp, 0600);
    if (fd < 0) {
      dmerrof("Cannot open file '%s'.", file_name.c_str());
      return false;
    }
  }
  file = fdopen(fd, "a");
  if (!file) {
    close(fd);
    dmerrof("Cannot open file '%s'.", file_name.c_str());
    return false;
  }
  if (!is_yes(std::getenv("S_LASERJET_NORESET"))) out("\033E");
  outf("\033&l%dA", paper);
  outf("\033&l%do0E", landscape ? 1 : 0);
  out("\0339");
  return true;
}

}  // namespace

int hplj_init(const float *values, f_int n) {
  std::memcpy(bgrp_, values, (size_t)(n < DEV_NPARS ? n : DEV_NPARS) * sizeof(float));
  print_params &p = *CurrentPrinterParameters;
  if (p.landscape == -1) {
    int e = env_orientation();
    p.landscape = e != -1 ? e : 1;
  }
  if (p.rasters == -1) {
    int e = env_dpi();
    p.rasters = e != -1 ? e : 75;
  }
  p.rasters = p.rasters >= 300 ? 300 : p.rasters >= 150 ? 150 : p.rasters >= 100 ? 100 : 75;
  if (p.onefile == -1) {
    int e = env_onefile();
    p.onefile = e != -1 ? e : 0;
  }
  if (p.paper_code == -1) p.paper_code = 2;
  if (p.printfiles == -1) p.printfiles = 1;
  if (p.font == -1) p.font = 4;
  landscape = p.landscape > 0, rasters = p.rasters, onefile = p.onefile > 0, paper = p.paper_code;
  printfiles = p.printfiles > 0;
  r_factor = rasters / 300.0;
  if (landscape) {
    top_m = 50, left_m = 3;
    if (paper == 3) right_m = 4080, bottom_m = 2450;
    else if (paper == 26) right_m = 3389, bottom_m = 2388;
    else right_m = 3180, bottom_m = 2450;
  } else {
    top_m = 60, left_m = 0;
    if (paper == 3) right_m = 2400, bottom_m = 4140;
    else if (paper == 26) right_m = 2338, bottom_m = 3449;
    else right_m = 2400, bottom_m = 3240;
    right_m -= 3;
  }
  bottom_m -= 3;
  wide = (int)((right_m - left_m) * r_factor + 0.5);
  high = (int)((bottom_m - top_m) * r_factor + 0.5);
  double w = AM(23) - AM(22), h = AM(25) - AM(24);
  double H = h * AM(29) * rasters;
  bool maxi = p.maximize != 0;
  if (w / h > (double)wide / high) {
    pic_w = maxi ? wide : (int)std::min(w * AM(28) * rasters, (double)wide);
    pic_h = (int)(pic_w * h / w);
  } else {
    pic_h = maxi ? high : (int)std::min(H, (double)high);
    pic_w = (int)(pic_h * w / h);
  }
  char_height = (float)(AM(21) * AM(28) * rasters * pic_h / H);
  if (landscape) {
    Rows = (int)((right_m - left_m) * r_factor + 0.5);
    BytesPerRow = (int)(r_factor * ((bottom_m - top_m) / 8) + 0.5);
  } else {
    Rows = (int)((bottom_m - top_m) * r_factor + 0.5);
    BytesPerRow = (int)(r_factor * ((right_m - left_m) / 8) + 0.5);
  }
  Cols = 8 * BytesPerRow;
  try {
    bitmap.assign((size_t)(Rows + 1) * (size_t)BytesPerRow, 0);
  } catch (const std::bad_alloc &) {
    dmerro_("Cannot allocate enough memory for LaserJet output.");
    return 0;
  }
  bitmap_ready = true;
  page_empty = true;
  cur_lty = -1;
  set_pattern(AM(8));
  pen_px = pen_py = 0;
  return open_file() ? 1 : 0;
}

void hplj_amdiff(const float *pairs, f_int n) {
  apply_pairs(pairs, n);
  AM(96) = -1;
}

void hplj_zlinsz(const float *x, const float *y, f_int n) {
  for (f_int i = 1; i < n; i++) {
    float ox[2], oy[2];
    f_int code = clip(dev_x(x[i - 1]), dev_y(y[i - 1]), dev_x(x[i]), dev_y(y[i]), ox, oy);
    if (code > 0 || (i == 1 && code == 0)) hplj_zseekz(ox[0], oy[0]);
    if (code >= 0) hplj_zlinez(ox[1], oy[1]);
  }
}
void ljlins_(const float *x, const float *y, f_int n) { hplj_zlinsz(x, y, n); }

void hplj_zsegsz(const float *x0, const float *y0, const float *x1, const float *y1, f_int n) {
  for (f_int i = 0; i < n; i++) {
    float ox[2], oy[2];
    f_int code = clip(dev_x(x0[i]), dev_y(y0[i]), dev_x(x1[i]), dev_y(y1[i]), ox, oy);
    if (code != 0) hplj_zflshz();
    if (code >= 0) hplj_zseekz(ox[0], oy[0]), hplj_zlinez(ox[1], oy[1]);
  }
}

void hplj_zpntsz(const float *x, const float *y, f_int n) {
  int code;
  if (!pch_code(AM(15), &code)) return;
  if (AM(15) < 32) {
    ljmark_(x, y, n, code);
    return;
  }
  char c = (char)code;
  for (f_int i = 0; i < n; i++) {
    float dx = dev_x(x[i]), dy = dev_y(y[i]);
    if (dx < AM(32) || dx > AM(33) || dy < AM(34) || dy > AM(35)) continue;
    hplj_zseekz(dx, dy);
    if (c == '.') hplj_zlinez(dx, dy);
    else draw_char(c, 0);
  }
}

void hplj_ztextz(float x, float y, const char *text, f_int n, float adj) {
  if (n <= 0) {
    zerrpz_("ztextz", "Number of characters not positive", 6, 33);
    return;
  }
  hplj_zseekz(dev_x(x), dev_y(y));
  double scale = AM(18) * char_height / 28, c, s;
  if (!drawable_scale(scale)) return;
  direction(AM(14), c, s);
  float saved = cur_lty;
  set_pattern(1);
  f_int len = 0;
  while (len < n && text[len]) len++;
  double W = 0;
  for (f_int i = 0; i < len; i++) {
    const signed char *g = stroke_glyph((unsigned char)text[i]);
    W += g[2] - g[1];
  }
  long ox = pen_px - round_away(c * scale * adj * W), oy = pen_py + round_away(s * scale * adj * W);
  for (f_int i = 0; i < len; i++) {
    const signed char *g = stroke_glyph((unsigned char)text[i]);
    ox += round_away(c * -g[1] * scale), oy -= round_away(s * -g[1] * scale);
    glyph_strokes(g, ox, oy, c, s, scale);
    ox += round_away(c * g[2] * scale), oy -= round_away(s * g[2] * scale);
  }
  set_pattern(saved);
}

namespace {
struct edge {
  long ymin, ymax, x, step, adx, dy, err;
};

void fill_polygon(const std::vector<long> &X, const std::vector<long> &Y) {
  size_t n = X.size();
  int c = (int)AM(10), index;
  if (c == 0) index = 0;
  else if (c < 0) index = ((-c - 1) % 10) + 1;
  else index = ((c - 1) % 10) + 1;
  int level = colour_levels[index];
  std::vector<edge> edges;
  auto dir = [&](size_t i) {  // +1 down, -1 up, 0 horizontal
    long a = Y[i], b = Y[(i + 1) % n];
    return b > a ? 1 : b < a ? -1 : 0;
  };
  for (size_t i = 0; i < n; i++) {
    size_t j = (i + 1) % n;
    int d = dir(i);
    if (d == 0) continue;
    size_t k = j;  // the next non-horizontal edge
    for (size_t t = 0; t < n && dir(k) == 0; t++) k = (k + 1) % n;
    bool same = dir(k) == d;
    edge e;
    long xa = X[i], ya = Y[i], xb = X[j], yb = Y[j];
    if (d < 0) std::swap(xa, xb), std::swap(ya, yb);
    e.ymin = ya, e.ymax = yb, e.x = xa, e.step = xb < xa ? -1 : 1, e.adx = std::labs(xb - xa), e.dy = yb - ya;
    e.err = e.dy / 2;
    if (same && d > 0) e.ymax -= 1;
    if (same && d < 0) {
      e.ymin += 1;
      e.err += e.adx;
      while (e.err >= e.dy) e.x += e.step, e.err -= e.dy;
    }
    if (e.ymax >= e.ymin) edges.push_back(e);
  }
  if (edges.empty()) return;
  long first = edges[0].ymin;
  for (const edge &e : edges) first = std::min(first, e.ymin);
  std::vector<edge> active;
  for (long y = first;; y++) {
    active.erase(std::remove_if(active.begin(), active.end(), [&](const edge &e) { return e.ymax < y; }),
                 active.end());
    for (const edge &e : edges)
      if (e.ymin == y) active.push_back(e);
    if (active.empty()) break;
    std::vector<long> xs;
    for (edge &e : active) {
      xs.push_back(e.x);
      e.err += e.adx;
      while (e.err >= e.dy) e.x += e.step, e.err -= e.dy;
    }
    std::sort(xs.begin(), xs.end());
    if (xs.size() % 2) xs.push_back(xs.back());
    if (y < 0 || y > 4095) continue;
    // store() keeps only the bitmap's rasters: the span is cut to them
    long last = std::max<long>(Cols, Rows);
    for (size_t i = 0; i + 1 < xs.size(); i += 2)
      for (long x = std::max(xs[i], -1L), to = std::min(xs[i + 1], last); x <= to; x++)
        store(x, y, level >= threshold[y & 3][x & 3]);
  }
}
}  // namespace

void hplj_zpolyz(const float *x, const float *y, f_int n) {
  if (n < 1) return;
  std::vector<long> X((size_t)n), Y((size_t)n);
  for (f_int i = 0; i < n; i++) {
    double px = pix_xf(dev_x(x[i])), py = pix_yf(dev_y(y[i]));
    if (!std::isfinite(px) || !std::isfinite(py)) return;  // a polygon without all its vertices is not filled
    X[(size_t)i] = (long)std::clamp(px, -FAR_RASTERS, FAR_RASTERS);
    Y[(size_t)i] = high - (long)std::clamp(py, -FAR_RASTERS, FAR_RASTERS);
  }
  hplj_zseekz(0, 0);
  fill_polygon(X, Y);
}
void ljpoly_(const float *x, const float *y, f_int n) { hplj_zpolyz(x, y, n); }

void hplj_zimagz(const dl_entry *e) {
  if (e->nx < 2 || e->ny < 2 || e->nz < (e->nx - 1) * (e->ny - 1)) return;
  float low = e->low, high_v = e->high;
  if (low > high_v) std::swap(low, high_v);
  if (low == high_v) low -= 0.5f, high_v += 0.5f;
  f_int cx = e->nx - 1, cy = e->ny - 1;
  auto colour = [&](float v) -> long {
    if (v == e->missing || v != v) return -1;
    return (long)((6 - 1) / (high_v - low) * (v - low) + 1);
  };
  auto px = [&](f_int i) { return pix_x((double)(long)(dev_x(e->a[i]) + 0.5)); };
  auto py = [&](f_int j) { return pix_y((double)(long)(dev_y(e->b[j]) + 0.5)); };
  auto rect = [&](long c, long x0, long x1, long y0, long y1) {
    int level = grey_percent[((c % 9) + 9) % 9];
    if (level == 0) return;
    long l = std::min(x0, x1), r = std::max(x0, x1), t = std::min(y0, y1), b = std::max(y0, y1);
    outf("\033*p%dx%dY", N(l / r_factor) + left_m, N(t / r_factor) + top_m);
    outf("\033*c%da%db%dg%dP", N((r - l) / r_factor), N((b - t) / r_factor), level, level == 100 ? 0 : 2);
  };
  for (f_int j = 0; j < cy; j++) {
    f_int start = 0;
    long run = colour(e->c[cx * j]);
    for (f_int i = 1; i <= cx; i++) {
      long c = i < cx ? colour(e->c[i + cx * j]) : -2;
      if (c == run) continue;
      if (run >= 0) rect(run, px(start), px(i), py(j), py(j + 1));
      start = i, run = c;
    }
  }
  page_empty = false;
  pen_px = pix_x(0), pen_py = pix_y(0);
}

void hplj_zbrshz() { dmstat_("Cannot draw brushing display on the LaserJet."); }
void hplj_zspinz() { std::fputs("cannot draw spinning display on the LaserJet yet\n", stderr); }
void hplj_zflshz() {
  if (file) std::fflush(file);
}

void hplj_zwrapz() {
  if (!page_empty && bitmap_ready) {
    outf("\033*t%dR", rasters);
    for (int row = 0; row <= Rows; row++) {
      const unsigned char *b = bitmap.data() + (size_t)row * (size_t)BytesPerRow;
      int i = 0;
      while (i < BytesPerRow) {
        while (i < BytesPerRow && !b[i]) i++;
        if (i >= BytesPerRow) break;
        int start = i, last = i, zeros = 0;
        for (int k = i + 1; k < BytesPerRow; k++) {
          if (b[k]) {
            last = k, zeros = 0;
          } else if (++zeros >= 31) {
            break;
          }
        }
        int count = last - start + 1;
        int x, y;
        if (!landscape) x = left_m + 8 * N(start / r_factor), y = top_m + N(row / r_factor);
        else x = right_m - N(row / r_factor), y = top_m + 8 * N(start / r_factor);
        outf("\033*p%dx%dY\033*r1A\033*b%dW", x, y, count);
        if (file) std::fwrite(b + start, 1, (size_t)count, file);
        out("\033*rB");
        i = last + 1;
      }
    }
  }
  out("\033E");
  hplj_zflshz();
  if (file) {
    bool failed = std::ferror(file) != 0;
    if (std::fclose(file) != 0) failed = true;
    file = nullptr;
    if (failed) dmerrof("Error writing laserjet file \"%s\".", file_name.c_str());
    if (!onefile && !failed) {  // a file cut short is neither printed nor reported as generated
      if (printfiles) {
        const char *cmd = PrGetLaserJetCommand();
        dmstatf("Finished laserjet file, executing command \"%s\".", cmd);
        if (int status = run_print_command(cmd, file_name.c_str()); status != 0)
          dmerrof("Possible error in executing print command (status=%d).", status);
      } else {
        dmstatf("Generated output file \"%s\".", file_name.c_str());
      }
    }
  }
  page_empty = true;
  bitmap.clear();
  bitmap.shrink_to_fit();
  bitmap_ready = false;
}
