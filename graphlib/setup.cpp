/*
 * setup.cpp — starting a plot (next figure or page when the frame has been
 * drawn on), setting up a plot's coordinates from its data, and the small
 * numeric, string and range helpers the other files share.
 */
#include <cmath>
#include <cstring>

#include "core/builtins/na.h"
#include "core/evaluator/errors.h"
#include "core/memory/coerce.h"
#include "graphlib/grzlib.h"

using namespace gr;

void grz_beginz(void) {
  // The used mark is read before zinitz_c, so starting a device does not affect the choice below;
  // a mark that is not a number counts as used.
  float dev = get_am(G_DEVCODE), used = get_am(G_NEW);
  if (dev == 0) zinitz_c();
  if (!(used < 0.5f)) grz_nextz();
}

// x and y must hold singles, and on a log axis grz_logtrn works on their values in place, so the
// caller must own them.
void grz_setup(s_object *x, s_object *y, s_object *xlim, s_object *ylim, long, long) {
  long nx = x ? x->length : 0, ny = y ? y->length : 0;
  if (nx != ny) S_error("x and y arguments have different lengths (%ld and %ld)", nx, ny);
  long labx, laby, len;
  get_lab(&labx, &laby, &len);
  long xl = get_xaxt() == 'l' || get_xlog(), yl = get_yaxt() == 'l' || get_ylog();
  // These inverted extremes mark limits not yet known. One still there after the data, xlim and
  // ylim have been read stops the call before grz_beginz can use up a figure.
  float xlo = 1e38f, ylo = 1e38f, xhi = -1e38f, yhi = -1e38f;
  if (nx > 0) {
    // The range is taken from the raw values, so it has to come before the log step.
    grz_naxy2(x->value.Float, y->value.Float, nx, &xlo, &xhi, &ylo, &yhi, xl, yl);
    if (xl) grz_logtrn(x->value.Float, nx);
    if (yl) grz_logtrn(y->value.Float, ny);
  }
  if (xlim && xlim->length > 0) {
    // A single value replaces the lower limit only; the upper one stays as the data gave it.
    xlo = xlim->value.Float[0];
    if (xlim->length >= 2) xhi = xlim->value.Float[1];
    else S_warning("xlim should specify both xl and xu!");
  }
  if (ylim && ylim->length > 0) {
    ylo = ylim->value.Float[0];
    if (ylim->length >= 2) yhi = ylim->value.Float[1];
    else S_warning("ylim should specify both yl and yu!");
  }
  if (xhi == -1e38f || yhi == -1e38f || xlo == 1e38f || ylo == 1e38f)
    S_error("not enough data to compute xlim and ylim, please supply them");
  grz_beginz();
  if (yl) grz_logaxz(2, ' ', laby, 2, ylo, yhi);
  else grz_stdaxz(2, ' ', laby, 2, ylo, yhi);
  if (xl) grz_logaxz(1, ' ', labx, 2, xlo, xhi);
  else grz_stdaxz(1, ' ', labx, 2, xlo, xhi);
}

double get_dvalue(s_object *obj) { return getdvalues(obj, 0); }

/* An on/off argument: its first value truncated, as get_dvalue reads it;
 * a missing value (NA of any mode) or no value at all leaves the flag at its
 * default, where the integer NA would read as a huge number and turn it on. */
long get_flag(s_object *obj, long deflt) {
  if (!obj || obj->length == 0) return deflt;
  s_object *x = coevec(obj, S_MODE_ANY, 1, 0, S_evaluator);
  if ((x->mode == S_MODE_LOGICAL || x->mode == S_MODE_INTEGER) && (uint64_t)x->value.Long[0] == S_NA_BITS)
    return deflt;
  double v = get_dvalue(x);
  if (std::isnan(v)) return deflt;
  // Casting a double outside the 64-bit range is undefined, so a huge value simply counts as on;
  // 0.7 truncates to 0 and is off.
  return std::fabs(v) < 9.2e18 ? (long)v : 1;
}

double getdvalues(s_object *obj, long i) {
  if (!obj) S_error("NULL S object");
  s_object *x = coevec(obj, S_MODE_ANY, 1, 0, S_evaluator);
  if (x->mode != S_MODE_CHARACTER && x->mode != S_MODE_LOGICAL && x->mode != S_MODE_INTEGER &&
      x->mode != S_MODE_SINGLE && x->mode != S_MODE_NUMERIC)
    S_error("Bad mode for S object");
  if (i >= x->length) S_error("parameter has the wrong length");
  switch (x->mode) {
    // A string gives the code of its first character, so "a" is 97; a null pointer gives 0.
    case S_MODE_CHARACTER: return (double)(signed char)(x->value.Char[i] ? x->value.Char[i][0] : 0);
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER: return (double)x->value.Long[i];
    case S_MODE_SINGLE: return x->value.Float[i];
    default: return x->value.Double[i];
  }
}

// Fills m 32-bit elements by repeating the n in src: n 3 and m 7 give elements 0 1 2 0 1 2 0.
// Nothing is written if either count is not positive.
void replicate(const void *src, long n, void *dst, long m) {
  if (n <= 0 || m <= 0) return;
  const int32_t *s = static_cast<const int32_t *>(src);
  int32_t *d = static_cast<int32_t *>(dst);
  for (long k = 0, j = 0; k < m; k++) {
    d[k] = s[j];
    if (++j == n) j = 0;
  }
}
void replicate_long(const void *src, long n, void *dst, long m) {
  if (n <= 0 || m <= 0) return;
  const int64_t *s = static_cast<const int64_t *>(src);
  int64_t *d = static_cast<int64_t *>(dst);
  for (long k = 0, j = 0; k < m; k++) {
    d[k] = s[j];
    if (++j == n) j = 0;
  }
}

float amod(float a, float b) { return (float)std::fmod((double)a, (double)b); }
float amin1(float a, float b) { return a < b ? a : b; }
float amax1(float a, float b) { return b > a ? b : a; }
long min1(long a, long b) { return a < b ? a : b; }
long max1(long a, long b) { return a > b ? a : b; }
float sign(float a, float b) { return b > 0 ? std::fabs(a) : -std::fabs(a); }

int32_t axtoi(const char *s) {
  int32_t v = 0;
  for (int k = 0; k < 4 && s[k]; k++) {
    int c = (unsigned char)s[k], dgt;
    // The low four bits are the value of '0' to '9'. Letters need 9 more: 'a' is 97, so 1 + 9 =
    // 10. Four digits at most keep v within 65535.
    if (c >= 42 && c <= 63) dgt = c & 15;
    else if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) dgt = (c & 15) + 9;
    else break;
    v = v * 16 + dgt;
  }
  return v;
}
int32_t str2int(const char *s) {
  int32_t v = 0;
  for (; *s >= '0' && *s <= '9'; s++) v = v * 10 + (*s - '0');
  return v;
}
int64_t hexstr2long(const char *s) {
  int64_t v = 0;
  for (; *s; s++) {
    // Setting bit 32 folds capitals to small letters. Each character up to the end is taken as a
    // digit, so the text must be plain hex without a prefix.
    int c = (unsigned char)*s, dgt = c >= '0' && c <= '9' ? c - '0' : (c | 32) - 'a' + 10;
    v = v * 16 + dgt;
  }
  return v;
}
