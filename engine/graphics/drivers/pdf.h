/*
 * pdf.h — the PDF file device's state, shared by its document, drawing and
 * image parts.
 *
 * The device writes a PDF 1.4 document piece by piece as drawing goes: the
 * header and objects 1 and 2 at open, each page's dictionary, content stream
 * and length object as the page ends, and the page tree (3), the shared
 * resources (4), the encoding (5), the font objects, the cross-reference table
 * and the trailer at close.  Only byte offsets, page object numbers and the
 * opacity values in use are kept for the close.
 */
#ifndef VOREL_GRAPHICS_DRIVERS_PDF_H
#define VOREL_GRAPHICS_DRIVERS_PDF_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/s_types.h"
#include "graphics/device/device.h"

struct S_newio_FILE;
struct s_object;

/* Advance widths of the proportional standard fonts (font n at n - 1; null
 * for a fixed-width font), 1/1000 of the font size, by code of the encoding. */
extern const short *const pdf_font_widths[35];

namespace pdf {

/* The colour record of a primitive: col, colmode, red, green, blue, alpha. */
struct color_rec {
  float v[6];
  bool operator==(const color_rec &o) const {
    for (int i = 0; i < 6; i++)
      if (!(v[i] == o.v[i])) return false;
    return true;
  }
};

/* One PDF document in progress. */
struct doc {
  S_newio_FILE *out = nullptr;   // sinks 0 and 1
  char *var_name = nullptr;      // sink 2: the S variable
  char *buf = nullptr;           // sink 2: the document so far, NUL-terminated
  int64_t buf_size = 0;
  int64_t buf_used = 0;
  float last_lty = 0, last_lwd = 0, last_font = 0;
  int how = 0;
  int64_t n_pages = 0;
  int page_closed = 1;
  int pipe_warned = 0;
  int outside_warned = 0;              // characters beyond Latin-1 were reported
  std::vector<int64_t> offsets;       // entry k: offset of object k + 1
  std::vector<int64_t> page_objects;  // entry p: page dictionary of page p + 1
  int64_t n_objects = 0;
  int64_t offset = 0;                 // bytes written outside the open page's stream
  int64_t stream_length = 0;          // bytes written into the open page's stream
  int mode = 0;
  int in_text = 0;
  int text_render = 0;
  int last_render = 0;
  std::vector<int64_t> alphas;        // registered opacity values in order of first use
  color_rec last_color{};
  float last_index = -1;
  float cur_index = 1;
  int color = 1;                      // 1 RGB, 0 grey
  int64_t n_colors = 0;
  std::vector<double> colors;
  std::vector<int64_t> image_map, text_map, polygon_map, line_map;
  int64_t background = 1;
  double region[4] = {0, 0, 0, 0};
  int clipping = 0;
  float clip[4] = {-1, -1, -1, -1};
  double paper[2] = {0, 0};
  std::string pending;                // sinks 0 and 1: bytes not yet handed to the stream
  std::string file_name;              // sink 0: the file, for messages
  int write_warned = 0;               // a failed write to the file was reported
};

/* The private state of the device record: the document, made at open and
 * released at close. */
struct state {
  doc *d;
};

/* The current device's document (null once closed). */
doc *current();

/* Writing: n bytes into the open page's stream or outside it. */
void out_bytes(doc *d, const char *s, size_t n);
void output_bytes(doc *d, const char *s);
void outf(doc *d, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
/* Hands the bytes held by the device to the stream (at page ends, flushes and the close). */
void out_push(doc *d);

/* Appends v as printf's "%.4f" writes it. */
void put_fixed4(std::string &b, double v);
/* Writes it at out (room for 360 characters) and returns the end. */
char *put_fixed4(char *out, double v);

/* Catches SIGPIPE around writes to a command and reports a broken pipe once per page. */
struct bracket {
  doc *d;
  bool active;
  void *saved;
  explicit bracket(doc *dd);
  ~bracket();
  bracket(const bracket &) = delete;
  bracket &operator=(const bracket &) = delete;
};

/* The remainder of a by |b|, in 0 to |b| - 1 also for negative a. */
inline int64_t ok_mod(int64_t a, int64_t b) {
  if (b < 0) b = -b;
  if (b == 0) return 0;
  int64_t r = a % b;
  return r < 0 ? r + b : r;
}

/* Makes sure a page is open and brings the graphics state up to date for a
 * primitive of the kind (2 fill, 4 stroke, 8 text, 16 image cell). */
void ocheck(doc *d, int kind);
/* Writes the graphics state (kind, plus 1 for only the changes). */
void setparam(doc *d, int m);

color_rec get_am_color();
void set_am_color(const color_rec &c);

/* Device coordinates of user coordinates. */
inline float dev_x(float u) { return u * bgrp_[36] + bgrp_[35]; }
inline float dev_y(float u) { return u * bgrp_[38] + bgrp_[37]; }

double rgb2frac(double v);
double rgbGray(double r, double g, double b);

/* The image operations (slots 18 and 26). */
void image(float *x, float *y, float *z, s_int *nx, s_int *ny, s_int *nz, float *zmin, float *zmax,
           float *missing);
void image_rgba(float *x, float *y, float *z, s_int *nx, s_int *ny, s_int *nz, float *zmin,
                float *zmax, float *missing, s_int *red, s_int *green, s_int *blue, s_int *alpha,
                s_int *ncolors);

}  // namespace pdf

#endif
