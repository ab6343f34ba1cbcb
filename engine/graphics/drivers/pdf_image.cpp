/*
 * pdf_image.cpp — images on the PDF device.
 *
 * A regular, fully opaque image without missing cells is one inline image
 * whose samples are ASCII85-encoded (one grey or three RGB bytes per cell);
 * any other image is drawn cell by cell as filled rectangles, runs of equal
 * cells along a row merged into one.  Colours come from the device's table
 * through the image map, or from red, green, blue and alpha tables (0 to 255)
 * passed with the call.
 */
#include <cmath>
#include <cstring>
#include <string>

#include "core/evaluator/errors.h"
#include "graphics/drivers/pdf.h"
#include "graphics/grz/grz.h"

using namespace pdf;

namespace {

// Marks a missing cell in the first component of its colour. Drawn cells hold their level plus one
// there, so 1 or more, and can't collide with it.
constexpr float missing_color = -9999;

/* ASCII85: groups of four bytes as five base-85 digits, lines of about 64
 * characters, written into a buffer sized for the whole image. */
struct a85 {
  std::string out;
  size_t used = 0;
  uint32_t group = 0;
  int in_group = 0;
  int line = 0;

  // begins the stream with room for an image of this many bytes
  void start_stream(size_t bytes) { out.resize(bytes / 4 * 5 + bytes / 52 + 64); }
  // Doubles the needed size when the first estimate falls short, so repeated growth stays rare.
  void room(size_t n) {
    if (used + n > out.size()) out.resize((used + n) * 2);
  }
  // Writes k + 1 digits for a group of k bytes. The four bytes of "Man " form 1298230816, whose
  // base-85 digits 24, 73, 80, 78, 61 plus 33 give "9jqo^".
  void output_ascii85(int k) {
    // Five digits and a newline need at most six characters. The room is made before p is taken,
    // since a resize may move the buffer.
    room(8);
    char *p = &out[used];
    uint32_t v = group;
    // The short form "z" stands for four zero bytes only; a final group of one zero byte is
    // written as "!!".
    if (k == 4 && v == 0) {
      *p = 'z';
      used += 1;
      line += 1;
    } else {
      char dg[5];
      dg[4] = (char)(v % 85 + 33), v /= 85;
      dg[3] = (char)(v % 85 + 33), v /= 85;
      dg[2] = (char)(v % 85 + 33), v /= 85;
      dg[1] = (char)(v % 85 + 33), v /= 85;
      dg[0] = (char)(v + 33);
      std::memcpy(p, dg, (size_t)k + 1);
      used += (size_t)k + 1;
      line += k + 1;
    }
    // The break falls between groups, so a full line has 65 to 69 characters. ASCII85 decoders
    // skip the newline.
    if (line > 64) {
      out[used++] = '\n';
      line = 0;
    }
  }
  inline void to_stream(unsigned char b) {
    group = (group << 8) | b;
    if (++in_group == 4) {
      output_ascii85(4);
      group = 0;
      in_group = 0;
    }
  }
  void end_stream() {
    if (in_group) {
      int k = in_group;
      // Shifts the leftover bytes to the high end, where the leading digits carry them; one
      // leftover byte gives two digits.
      for (int i = in_group; i < 4; i++) group <<= 8;
      output_ascii85(k);
      group = 0;
      in_group = 0;
    }
    room(3);
    std::memcpy(&out[used], "~>\n", 3);
    used += 3;
  }
};

// True only for ascending values: the step is positive, so a descending pair gives a ratio of
// about -1 and fails. For 0, 1, 2, 4 the step is 4/3 and the first ratio 0.75, which also fails.
// The negated comparison makes NaN fail too.
bool equally_spaced(const float *v, s_int n) {
  if (n <= 1) return true;
  float lo = v[0], hi = v[0];
  for (s_int i = 1; i < n; i++) {
    lo = std::fmin(lo, v[i]);
    hi = std::fmax(hi, v[i]);
  }
  float step = (hi - lo) / (float)(n - 1);
  if (step == 0 || !std::isfinite(step)) return false;
  for (s_int i = 1; i < n; i++)
    if (!(std::fabs((v[i] - v[i - 1]) / step - 1) <= 0.0001f)) return false;
  return true;
}

bool any_missing(const float *z, s_int n, float zmin, float zmax, float missing) {
  for (s_int i = 0; i < n; i++)
    if (z[i] == missing || std::isnan(z[i]) || z[i] < zmin || z[i] > zmax) return true;
  return false;
}

bool any_translucent(const s_int *alpha, s_int n) {
  if (!alpha) return false;
  for (s_int i = 0; i < n; i++)
    if (alpha[i] <= 254) return true;
  return false;
}

int rgbInt(s_int v) { return v < 0 ? 0 : v > 255 ? 255 : (int)v; }
int rgbIntGray(s_int r, s_int g, s_int b) {
  int v = (int)(255 * rgbGray((double)r, (double)g, (double)b));
  return v < 0 ? 0 : v > 255 ? 255 : v;
}

/* Level 0 to L - 1 of a value. */
s_int level(float v, float zmin, float zmax, s_int L) {
  // With a range of 0 to 10 and L = 5, the value 4 gives level 2, and 10 gives 5, which is brought
  // back to 4.
  double k = ((double)v - zmin) * (double)L / ((double)zmax - zmin);
  // Written as a negation so that NaN also lands on level 0 and the result can always index a
  // table of L entries.
  if (!(k >= 0)) return 0;
  if (k >= (double)L) return L - 1;
  return (s_int)k;
}

// Leaves zmin below zmax, so level doesn't divide by zero: 3 to 3 becomes 2.5 to 3.5, and with ten
// levels the value 3 falls on level 5.
void order_range(float *zmin, float *zmax) {
  if (*zmin > *zmax) std::swap(*zmin, *zmax);
  if (*zmin == *zmax) {
    *zmin -= 0.5f;
    *zmax += 0.5f;
  }
}

void fast_image(doc *d, float *x, float *y, float *z, s_int nx, s_int ny, float *zmin, float *zmax, s_int *red,
                s_int *green, s_int *blue, s_int L) {
  color_rec saved = get_am_color();
  bgrp_[9] = 1;
  bgrp_[136] = 255;
  ocheck(d, 2);
  order_range(zmin, zmax);
  {
    bracket b(d);
    float x0 = dev_x(x[0]), x1 = dev_x(x[nx - 1]), y0 = dev_y(y[0]), y1 = dev_y(y[ny - 1]);
    // PDF draws an image into the unit square, so the matrix scales that square to the image's
    // size and moves it to x0, y0. The q here is paired with the Q after the data, which undoes
    // the matrix.
    outf(d, "q\n%.4f 0 0 %.4f %.4f %.4f cm\n", std::fabs(x1 - x0), std::fabs(y1 - y0), x0, y0);
    outf(d, "BI\n/Width %d\n/Height %d\n/BitsPerComponent %d\n/ColorSpace /%s\n/Filter /%s\nID\n",
         (int)(nx - 1), (int)(ny - 1), 8, d->color ? "DeviceRGB" : "DeviceGray", "ASCII85Decode");
    // The colour of every level, worked out once.
    std::vector<unsigned char> lut((size_t)L * 3);
    for (s_int k = 0; k < L; k++) {
      unsigned char *p = &lut[(size_t)k * 3];
      if (red) {
        if (d->color) {
          p[0] = (unsigned char)rgbInt(red[k]);
          p[1] = (unsigned char)rgbInt(green[k]);
          p[2] = (unsigned char)rgbInt(blue[k]);
        } else {
          p[0] = (unsigned char)rgbIntGray(red[k], green[k], blue[k]);
        }
      } else {
        // Map entries count from 1, hence the subtraction. The colour table holds three components
        // per entry on a colour device and one on a grey one.
        int64_t e = ok_mod(d->image_map[(size_t)k] - 1, d->n_colors);
        if (d->color)
          for (int c = 0; c < 3; c++) p[c] = (unsigned char)(int)(255 * d->colors[(size_t)(3 * e + c)]);
        else
          p[0] = (unsigned char)(int)(255 * d->colors[(size_t)e]);
      }
    }
    a85 enc;
    // Must agree with the colour space written above. Table entries are three bytes apart either
    // way; grey uses just the first.
    int bytes = d->color ? 3 : 1;
    enc.start_stream((size_t)((nx - 1) * (ny - 1) * bytes));
    // PDF image samples run from the top row down, while row 0 of z belongs to y[0], so the rows
    // are sent last to first.
    for (s_int i = ny - 2; i >= 0; i--) {
      const float *row = z + i * (nx - 1);
      for (s_int j = 0; j < nx - 1; j++) {
        const unsigned char *p = &lut[(size_t)level(row[j], *zmin, *zmax, L) * 3];
        for (int c = 0; c < bytes; c++) enc.to_stream(p[c]);
      }
    }
    enc.end_stream();
    out_bytes(d, enc.out.data(), enc.used);
    output_bytes(d, "EI\nQ\n");
  }
  set_am_color(saved);
  d->last_color.v[0] = -1;
  d->last_index = -1;
}

/* The rectangle accumulator of the slow path. */
struct rects {
  doc *d;
  bool holding = false;
  color_rec color{};
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  // Drops a held rectangle without drawing it, so end_rect has to close each row first.
  void start_rect() { holding = false; }
  /* Draws the stored rectangle in its colour. */
  void image_rectangle() {
    set_am_color(color);
    ocheck(d, 16);
    bracket b(d);
    outf(d, "%.4f %.4f %.4f %.4f re f\n", x0, y0, x1 - x0, y1 - y0);
  }
  /* Flushes the stored rectangle (missing cells stay empty) and empties the accumulator. */
  void end_rect() {
    if (!holding) return;
    holding = false;
    if (color.v[0] == missing_color) return;
    image_rectangle();
  }
  void add_rect(const color_rec &c, float ax0, float ay0, float ax1, float ay1) {
    // Only the far corner moves and adjacency isn't checked: cells must arrive in order along one
    // row. Levels 3, 3, 5 give two rectangles, the first two cells wide.
    if (holding && c == color) {
      x1 = ax1;
      y1 = ay1;
      return;
    }
    end_rect();
    holding = true;
    color = c;
    x0 = ax0, y0 = ay0, x1 = ax1, y1 = ay1;
  }
};

void slow_image(doc *d, float *x, float *y, float *z, s_int nx, s_int ny, float zmin, float zmax, float missing,
                s_int *red, s_int *green, s_int *blue, s_int *alpha, s_int L) {
  order_range(&zmin, &zmax);
  std::vector<float> X((size_t)nx), Y((size_t)ny);
  for (s_int j = 0; j < nx; j++) X[(size_t)j] = dev_x(x[j]);
  for (s_int i = 0; i < ny; i++) Y[(size_t)i] = dev_y(y[i]);
  color_rec saved = get_am_color();
  // Without tables, the components not set below keep the drawing colour's values, the same in
  // each cell, so they don't split a run.
  color_rec cell = saved;
  rects acc{d};
  try {
    for (s_int i = 0; i < ny - 1; i++) {
      acc.start_rect();
      for (s_int j = 0; j < nx - 1; j++) {
        float v = z[i * (nx - 1) + j];
        // Computed for missing cells as well; level keeps k within the tables whatever the value.
        s_int k = level(v, zmin, zmax, L);
        cell.v[0] = (v == missing || std::isnan(v)) ? missing_color : (float)(k + 1);
        if (red) {
          cell.v[1] = 1;
          if (d->color) {
            cell.v[2] = (float)rgbInt(red[k]);
            cell.v[3] = (float)rgbInt(green[k]);
            cell.v[4] = (float)rgbInt(blue[k]);
          } else {
            cell.v[2] = cell.v[3] = cell.v[4] = (float)rgbIntGray(red[k], green[k], blue[k]);
          }
          cell.v[5] = (float)rgbInt(alpha[k]);
        } else {
          cell.v[1] = 0;
        }
        acc.add_rect(cell, X[(size_t)j], Y[(size_t)i], X[(size_t)j + 1], Y[(size_t)i + 1]);
      }
      acc.end_rect();
    }
  } catch (...) {
    // The drawing colour is put back before an error passes on to the caller.
    set_am_color(saved);
    throw;
  }
  set_am_color(saved);
  d->last_color.v[0] = -1;
  d->last_index = -1;
}

}  // namespace

namespace pdf {

// x and y hold cell edges, so there are (nx - 1) * (ny - 1) cells, stored in z row by row along x.
// The count passed after nyp is ignored.
void image_rgba(float *x, float *y, float *z, s_int *nxp, s_int *nyp, s_int *, float *zmin, float *zmax,
                float *missing, s_int *red, s_int *green, s_int *blue, s_int *alpha, s_int *ncolors) {
  doc *d = current();
  if (!d) return;
  s_int nx = *nxp, ny = *nyp;
  if (nx < 2 || ny < 2) return;
  // The tables count only as a full set; if one is null or the number of colours isn't positive,
  // all are dropped and the image map supplies the levels.
  bool tables = red && green && blue && alpha && ncolors && *ncolors > 0;
  if (!tables) red = green = blue = alpha = nullptr;
  s_int L = tables ? *ncolors : (s_int)d->image_map.size();
  if (L < 1) return;
  s_int nz = (nx - 1) * (ny - 1);
  // The whole alpha table is tested, so one entry below 255 selects the cell-by-cell path even if
  // no cell uses it.
  if (equally_spaced(x, nx) && equally_spaced(y, ny) && !any_missing(z, nz, *zmin, *zmax, *missing) &&
      !any_translucent(alpha, L))
    fast_image(d, x, y, z, nx, ny, zmin, zmax, red, green, blue, L);
  else
    slow_image(d, x, y, z, nx, ny, *zmin, *zmax, *missing, red, green, blue, alpha, L);
}

void image(float *x, float *y, float *z, s_int *nx, s_int *ny, s_int *nz, float *zmin, float *zmax,
           float *missing) {
  s_int zero = 0;
  image_rgba(x, y, z, nx, ny, nz, zmin, zmax, missing, nullptr, nullptr, nullptr, nullptr, &zero);
}

}  // namespace pdf
