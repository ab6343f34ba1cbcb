/*
 * colorspec.cpp — compact colour specifications, HLS and RGB conversion,
 * and the small routines behind image drawing from S code.
 *
 * A specification such as "1:8,red:blue,50,100" names colour numbers and how
 * hue, lightness and saturation run across them: up to four comma-separated
 * items (colour numbers, hue, lightness, saturation), each empty, one token,
 * from:to, or from:to:by.  A token is an unsigned decimal integer or a colour
 * name.  `color_spec` parses into the ranges below and `color_fill` writes
 * them into hue, lightness and saturation tables.  The HLS model puts blue at
 * hue 0, red at 120 and green at 240 degrees; lightness and saturation are
 * in percent.
 */
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/connections/newio.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/object.h"
#include "graphics/device/device.h"
#include "graphics/device/graphics.h"

extern "C" {
// Parses colour specifications into ranges and expands them into tables, converts between HLS and
// RGB, draws a matrix as coloured rectangles and keeps one raw image file open for rescaling.
// color_spec has to run before color_fill: it leaves the ranges in static arrays and hands back
// the table length that color_fill's three arrays need. A later color_spec replaces those ranges.
// The image file and its two line buffers form one static state, released by the next open, by an
// explicit close or by the exit handler.
S_EXPORT void color_spec(char **spec, s_int *n);
S_EXPORT void color_fill(double *h, double *l, double *s);
S_EXPORT void hlsrgb(float *r, float *g, float *b, double *hue, double *lightness, double *saturation);
S_EXPORT void rgbhls(double *h, double *l, double *s, float *red, float *green, float *blue);
S_EXPORT void hlsrgb_vec(float *r, float *g, float *b, double *hue, double *lightness, double *saturation,
                         s_int *n);
S_EXPORT void rgbhls_vec(double *h, double *l, double *s, float *red, float *green, float *blue, s_int *n);
S_EXPORT float S_fmax(float a, float b);
S_EXPORT float S_fmin(float a, float b);
S_EXPORT void polygon_matrix(float *x, s_int *nx, float *y, s_int *ny, float *values);
S_EXPORT s_object *image_scale(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT void open_for_rescale(char **path, s_int *dims);
S_EXPORT void close_for_rescale(void);
S_EXPORT int32_t image_start_color;
S_EXPORT int32_t image_last_color;
S_EXPORT int32_t image_color_offset;
}

int32_t image_start_color = 32;
int32_t image_last_color = 55;
int32_t image_color_offset = 200;

namespace {

// Marks an item left out. Tokens are never negative, so no parsed value can equal it, and the
// exact comparisons in color_spec are sound.
const double unset = -1234567;

// Parse state: 0 colour numbers, 1 hue, 2 lightness, 3 saturation.
double from[4], to[4], by[4], range[4], increm[4];
int32_t sign = 1;
// Values used when the lightness or saturation item is empty. The names black, white and gray
// change them during parsing, so color_spec resets both before each parse.
int32_t s_default = 100, l_default = 50;

// A negative value is a marker for a colour without a hue, which token turns into hue 0 plus a
// changed default.
struct hue_name {
  const char *name;
  int value;
};
const hue_name hue_names[] = {{"blue", 0},    {"magenta", 60}, {"red", 120},  {"orange", 150}, {"yellow", 180},
                              {"green", 240}, {"cyan", 300},   {"black", -1}, {"white", -2},   {"gray", -3}};

/* One token at p: a number or a colour name; false when malformed. */
bool token(const char *&p, double &value) {
  if (std::isdigit((unsigned char)*p)) {
    double v = 0;
    while (std::isdigit((unsigned char)*p)) v = v * 10 + (*p++ - '0');
    value = std::trunc(v * 100) / 100;
    return true;
  }
  if (!std::isalpha((unsigned char)*p)) return false;
  std::string name;
  while (std::isalpha((unsigned char)*p)) {
    // Letters past the nineteenth are dropped while p still moves on, so the whole word is
    // consumed; no table name is that long, so a cut word cannot match.
    if (name.size() < 19) name += (char)std::tolower((unsigned char)*p);
    p++;
  }
  for (const hue_name &h : hue_names) {
    if (name != h.name) continue;
    value = h.value;
    // "1,black" therefore gives hue 0, lightness 0 and saturation 100, unless later items set
    // lightness or saturation themselves.
    if (h.value == -1) l_default = 0, value = 0;
    if (h.value == -2) l_default = 100, value = 0;
    if (h.value == -3) s_default = 0, value = 0;
    return true;
  }
  S_newio_fprintf(S_newio_stderr, "colstr: unknown color name: %s\n", name.c_str());
  return false;
}

/* One item ending at a comma; false when malformed. */
bool item(const char *&p, int i) {
  from[i] = to[i] = unset;
  by[i] = 0;
  if (*p == ',') {
    p++;
    return true;
  }
  double v[3];
  int n = 0;
  for (;;) {
    if (!token(p, v[n])) return false;
    n++;
    if (*p == ',') break;
    // With three tokens read only a comma may follow, which also keeps n inside v.
    if (*p != ':' || n == 3) return false;
    p++;
  }
  p++;
  from[i] = v[0];
  // A lone token gives an end equal to its start and step 0, while from:to gives step 1.
  // color_spec relies on that step to tell "red" from "red:red".
  to[i] = n >= 2 ? v[1] : v[0];
  by[i] = n == 3 ? v[2] : n == 2 ? 1 : 0;
  return true;
}

}  // namespace

void color_spec(char **spec, s_int *n) {
  if (!spec || !*spec) return;
  const char *given = *spec;
  std::string text;
  for (const char *q = given; *q; q++)
    if (!std::isspace((unsigned char)*q)) text += *q;
  // The added comma lets item treat the last entry like the others: "1:8" is parsed as "1:8,".
  text += ',';
  s_default = 100;
  l_default = 50;
  const char *p = text.c_str();
  for (int i = 0; i < 4; i++) {
    if (!*p) {
      from[i] = to[i] = unset;
      by[i] = 0;
      continue;
    }
    if (!item(p, i)) S_error("color_spec: bad specification: %s", given);
  }
  // Anything left after four items is an error, so a fifth item, even an empty one, is refused.
  if (*p) S_error("color_spec: bad specification: %s", given);
  // colour numbers
  if (from[0] == unset) from[0] = to[0] = 1;
  // Written as a negation so that a step of 0, from a single number or an empty item, becomes 1
  // and can divide the range below.
  if (!(by[0] > 0)) by[0] = 1;
  from[0] = std::trunc(from[0]);
  to[0] = std::trunc(to[0]);
  by[0] = std::trunc(by[0]);
  if (by[0] < 1) by[0] = 1;
  if (from[0] < 1 || to[0] < 1) S_error("color_spec: color numbers must be positive");
  // Colour numbers count from 1 in the text and from 0 in the tables.
  from[0] -= 1;
  to[0] -= 1;
  // hue
  if (from[1] == unset) {
    from[1] = 0;
    to[1] = 360;
  } else if (to[1] == from[1] && by[1] != 0) {
    // A hue range with equal ends means a full turn: "red:red" runs from 120 to 480, whereas plain
    // "red" has step 0 and stays at 120.
    to[1] = from[1] + 360;
  }
  // lightness
  if (from[2] == unset) {
    // A zero saturation default means gray was named, so several colours form a ramp: "1:5,gray"
    // gets lightness 0, 25, 50, 75 and 100. A single gray gets 50.
    if (s_default != 0) {
      from[2] = to[2] = l_default;
    } else if (from[0] != to[0]) {
      from[2] = 0;
      to[2] = 100;
    } else {
      from[2] = to[2] = 50;
    }
  }
  // saturation
  if (from[3] == unset) from[3] = to[3] = s_default;
  for (int i = 0; i < 4; i++) range[i] = to[i] - from[i];
  sign = 1;
  // A descending range keeps its direction in sign, so the step count below is never negative:
  // "8:1" starts at index 7 with sign -1 and 7 steps.
  if (range[0] < 0) {
    sign = -1;
    range[0] = -range[0];
  }
  // From here range[0] is a number of steps. "1:10:4" spans 9, which gives 2 steps and fills
  // indexes 0, 4 and 8.
  range[0] = std::trunc(range[0] / by[0]);
  // A single colour has no steps; dividing by 1 instead of 0 keeps the increments finite.
  increm[0] = range[0] == 0 ? 1 : range[0];
  for (int i = 1; i < 4; i++) increm[i] = range[i] / increm[0];
  // The largest colour number named, so that tables of n entries hold every one.
  *n = (s_int)(1 + (from[0] > to[0] ? from[0] : to[0]));
}

// Writes only the entries the specification names; indexes skipped by a larger step keep what the
// caller had there.
void color_fill(double *h, double *l, double *s) {
  for (long k = 0; k <= (long)range[0]; k++) {
    long at = (long)(k * sign * by[0] + from[0]);
    h[at] = from[1] + k * increm[1];
    l[at] = from[2] + k * increm[2];
    s[at] = from[3] + k * increm[3];
  }
}

namespace {
// Gives one channel from its hue offset. The offsets go down to -240, so adding 360 once is
// enough. Hue 120 at lightness 50 and saturation 100 has m1 = 0 and m2 = 1: red looks up 120 and
// gets 1, green looks up 0 and blue 240, and both get 0.
float hls_value(float m1, float m2, float h) {
  if (h < 0) h += 360;
  if (h < 60) return m1 + (m2 - m1) * h / 60;
  if (h < 180) return m2;
  if (h < 240) return m1 + (m2 - m1) * (240 - h) / 60;
  return m1;
}
float clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
}  // namespace

void hlsrgb(float *r, float *g, float *b, double *hue, double *lightness, double *saturation) {
  float L = clamp01((float)(*lightness / 100)), S = clamp01((float)(*saturation / 100));
  // Using floor wraps hues from either side: -30 becomes 330 and 480 becomes 120.
  float h = (float)(*hue - 360 * std::floor(*hue / 360));
  float m2 = L <= 0.5f ? L + S * L : L + S * (1 - L);
  float m1 = 2 * L - m2;
  *r = hls_value(m1, m2, h);
  *g = hls_value(m1, m2, h - 120);
  *b = hls_value(m1, m2, h - 240);
}

void rgbhls(double *h, double *l, double *s, float *red, float *green, float *blue) {
  double r = clamp01(*red), g = clamp01(*green), b = clamp01(*blue);
  double mx = std::fmax(r, std::fmax(g, b)), mn = std::fmin(r, std::fmin(g, b));
  double L = (mx + mn) / 2, H = 0, S = 0, d = mx - mn;
  // For greys the largest and smallest channels agree, so hue and saturation stay 0 and the
  // divisions by d are avoided.
  if (d != 0) {
    S = L < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    // The exact comparison holds because mx is a copy of one of the channels. The offsets 2, 4 and
    // 6 centre red on 120, green on 240 and blue on 360, which wraps to 0.
    if (r == mx)
      H = 60 * ((g - b) / d + 2);
    else if (g == mx)
      H = 60 * ((b - r) / d + 4);
    else
      H = 60 * ((r - g) / d + 6);
    H -= 360 * std::floor(H / 360);
    if (H >= 360) H = 0;
  }
  *h = H;
  *l = 100 * L;
  *s = 100 * S;
}

// The one-colour conversions over n colours at once (element i of each
// vector is colour i), so that a long vector costs one call from S code.
void hlsrgb_vec(float *r, float *g, float *b, double *hue, double *lightness, double *saturation, s_int *n) {
  for (s_int i = 0; i < *n; i++) hlsrgb(r + i, g + i, b + i, hue + i, lightness + i, saturation + i);
}

void rgbhls_vec(double *h, double *l, double *s, float *red, float *green, float *blue, s_int *n) {
  for (s_int i = 0; i < *n; i++) rgbhls(h + i, l + i, s + i, red + i, green + i, blue + i);
}

// Unlike std::fmax, a comparison with NaN is false and yields b, so the result depends on the
// argument order.
float S_fmax(float a, float b) { return a > b ? a : b; }
float S_fmin(float a, float b) { return a < b ? a : b; }

// Draws (nx - 1) * (ny - 1) rectangles and takes one value for each, with y varying fastest: 3 x
// and 4 y positions use 6 values, the first three for the first x strip. Fewer than two positions
// on either axis draw nothing.
void polygon_matrix(float *x, s_int *nx, float *y, s_int *ny, float *values) {
  float col = bgrp_[9];
  long v = 0;
  try {
    for (s_int i = 0; i + 1 < *nx; i++) {
      for (s_int j = 0; j + 1 < *ny; j++) {
        bgrp_[9] = values[v++];
        float px[4] = {x[i], x[i + 1], x[i + 1], x[i]}, py[4] = {y[j], y[j], y[j + 1], y[j + 1]};
        s_int four = 4;
        zpolyz_c(px, py, &four);
      }
    }
  } catch (...) {
    // Drawing may unwind through an S error, and the caller's parameter must be put back then too.
    bgrp_[9] = col;
    throw;
  }
  bgrp_[9] = col;
}

s_object *image_scale(s_object *, s_object *args, s_evaluator *ev) {
  // The internal index selects the operation: 0 returns the range, 1 sets it. Values seen by S
  // code are relative to image_color_offset, so the initial 32 and 55 read as -168 and -145.
  int index = ev->_sys_index;
  if (index == 0) {
    s_object *r = alcvec(S_MODE_INTEGER, 2, ev);
    r->value.Long[0] = image_start_color - image_color_offset;
    r->value.Long[1] = image_last_color - image_color_offset;
    return r;
  }
  if (index != 1) S_error("Invalid internal index (%d)", index);
  s_object *v = args && args->length > 0 ? coevec(args->value.tree[0], S_MODE_INTEGER, 0, 1, ev) : nullptr;
  if (!v || v->length < 2) S_error("argument must be a numeric vector of length 2");
  image_start_color = (int32_t)(image_color_offset + v->value.Long[0]);
  image_last_color = (int32_t)(image_color_offset + v->value.Long[1]);
  return v;
}

/* ---- Raw image files ---------------------------------------------------- */

namespace {
struct rescale_state {
  std::FILE *file = nullptr;
  int64_t src_w = 0, src_h = 0, dst_w = 0, dst_h = 0;
  unsigned char *line[2] = {nullptr, nullptr};
  int64_t line_no[2] = {-1, -1};
  double lo_threshold = 0, hi_threshold = 0;
  std::string name;
} rescale;

void close_at_exit(s_evaluator *) { close_for_rescale(); }
}  // namespace

void close_for_rescale(void) {
  // An open file is the sign that anything is held, so repeated calls, including the one from the
  // exit handler, do nothing.
  if (!rescale.file) return;
  std::fclose(rescale.file);
  rescale.file = nullptr;
  std::free(rescale.line[0]);
  std::free(rescale.line[1]);
  rescale.line[0] = rescale.line[1] = nullptr;
}

void open_for_rescale(char **path, s_int *dims) {
  close_for_rescale();
  const char *p = path && *path ? *path : "";
  // The previous image is already closed when this check fails. dims must hold four values: source
  // width and height, then target width and height.
  if (dims[0] < 1 || dims[1] < 1) S_error("Bad image size %ld by %ld", (long)dims[0], (long)dims[1]);
  std::FILE *f = std::fopen(p, "rb");
  if (!f) S_error("Can't open %s to read image", p);
  // Stored before the buffers are allocated, so that close_for_rescale can release the file and
  // whichever buffer was obtained if one allocation fails.
  rescale.file = f;
  rescale.src_w = dims[0];
  rescale.src_h = dims[1];
  rescale.dst_w = dims[2];
  rescale.dst_h = dims[3];
  rescale.line[0] = static_cast<unsigned char *>(std::calloc((size_t)dims[0], 1));
  rescale.line[1] = static_cast<unsigned char *>(std::calloc((size_t)dims[0], 1));
  if (!rescale.line[0] || !rescale.line[1]) {
    close_for_rescale();
    S_error("Out of memory reading image %s", p);
  }
  // No line of the new image has been read, so numbers left from the previous one must not
  // survive.
  rescale.line_no[0] = rescale.line_no[1] = -1;
  rescale.lo_threshold = std::ldexp(1.0, -23);
  rescale.hi_threshold = 1 - rescale.lo_threshold;
  rescale.name = p;
  add_exit(close_at_exit, S_evaluator->_cur_frame, S_evaluator);
}
