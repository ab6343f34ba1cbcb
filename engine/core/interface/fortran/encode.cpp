/*
 * encode.cpp — the encode buffer and the number encoders.
 *
 * Fortran-convention routines build a message line field by field in the
 * common encbfc_ (256 characters) whose last used position is encbfl_, and
 * print it with prtfil_.  The number encoders choose between fixed and
 * exponent notation (rdtfmt_ finds one format for a whole vector) and never
 * fail: a field wider than asked is written whole.  The same encoder, with
 * the value in double precision, writes into a caller's buffer for axis
 * labels (S_encode_axis_num); one template serves both.
 */
#include <clocale>
#include <cmath>
#include <cstring>
#include <string>

#include "core/interface/fortran/fortran.h"
#include "core/interface/fortran/hooks.h"

char encbfc_[256];
f_int encbfl_ = 0;

namespace {
// The buffer starts blank, as start-up leaves it.
struct BlankBuffer {
  BlankBuffer() { std::memset(encbfc_, ' ', sizeof encbfc_); }
} blank_buffer;

// A field sink: `pos` characters are used; the next goes to text[pos].
// Characters beyond the capacity are not stored, but the position moves on.
struct Sink {
  char *text;
  long cap;
  long *pos;
  void put(char c) {
    if (*pos >= 0 && *pos < cap) text[*pos] = c;
    ++*pos;
  }
  char at(long i) const { return (i >= 0 && i < cap) ? text[i] : '\0'; }
};

// Writes the digits of a magnitude right-justified in the width (the omitted
// mark skips one position and uses the narrowest width); returns the digit count.
long put_integer(Sink s, unsigned long magnitude, bool negative, long width) {
  if (width == F_OMITTED) {
    ++*s.pos;
    width = 0;
  }
  char digits[24];
  int nd = 0;
  unsigned long v = magnitude;
  do {
    digits[nd++] = (char)('0' + v % 10);
    v /= 10;
  } while (v);
  long len = nd + (negative ? 1 : 0);
  for (long i = len; i < width; i++) s.put(' ');
  if (negative) s.put('-');
  while (nd) s.put(digits[--nd]);
  return magnitude == 0 ? 0 : len - (negative ? 1 : 0);
}

void put_signed(Sink s, long value, long width) {
  unsigned long mag = value < 0 ? 0ul - (unsigned long)value : (unsigned long)value;
  put_integer(s, mag, value < 0, width);
}

float power10f(long e) { return (float)std::pow(10.0, (double)e); }

// Mantissa in [1, 10) with the sign of x, and decimal exponent.  A value
// that is not finite has no decimal exponent: it comes back as itself with
// exponent 0, so that no scaling loop runs on it.
void split(float x, float *m, long *e) {
  float a = std::fabs(x);
  if (a == 0.0f || !std::isfinite(a)) {
    *m = a == 0.0f ? 0.0f : x;
    *e = 0;
    return;
  }
  static const float powers[10] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f};
  double l = std::log10((double)a);
  long ex = (long)l;
  if (l < 0) ex -= 1;
  float mant;
  if (ex >= 0 && ex <= 9) mant = a / powers[ex];
  else if (ex < 0 && ex >= -9) mant = a * powers[-ex];
  else mant = (float)((double)a / std::pow(10.0, (double)ex));  // in double: 10^ex is inexact in float
  // A finite float is within 10^-46 .. 10^39, so a few steps always reach [1, 10).
  for (int k = 0; k < 100 && mant >= 10.0f; k++) { mant /= 10.0f; ex++; }
  for (int k = 0; k < 100 && mant < 1.0f; k++) { mant *= 10.0f; ex--; }
  *m = x < 0 ? -mant : mant;
  *e = ex;
}

// Integer digits, decimals and significant digits of one value.
void digits_of(float x, long *intd, long *dec, long *sig) {
  float m;
  long e;
  split(std::fabs(x), &m, &e);
  if (m >= 9.999994f) {
    m = 1.0f;
    e += 1;
  }
  *intd = e + 1 > 0 ? e + 1 : 0;
  long s = 1;
  for (; s < 46; s++) {
    float c = power10f(-(s - 1));
    float r = std::trunc(m / c + 0.5f) * c;
    if (std::fabs(m - r) <= 5.9999996e-7f * m) break;
  }
  *sig = s;
  *dec = s - e - 1;
}

// One format for n values: width (in and out), decimals, code (1 exponent, -1 fixed).
void choose_format(const float *x, long n, long *width, long *decimals, long *code) {
  long neg = 0, big = 0, frac = 0, maxint = 0, maxdec = 0, maxsig = 0;
  for (long i = 0; i < n; i++) {
    float v = x[i];
    if (std::isnan(v) || std::fabs(v) > 1e38f) continue;
    float a = std::fabs(v);
    if (v < 0) neg = 1;
    if ((a != 0 && a <= 1e-10f) || a >= 1e10f) big = 1;
    if (a < 1) frac = 1;
    long id, dd, sd;
    digits_of(v, &id, &dd, &sd);
    if (id > maxint) maxint = id;
    if (dd > maxdec) maxdec = dd;
    if (sd > maxsig) maxsig = sd;
  }
  long wf = neg + maxdec + 1 + (maxint > 1 ? maxint : 1);
  *decimals = maxsig - 1;
  long ms = maxsig + (maxsig >= 2 ? 1 : 0);
  long we = big + frac + ms + neg + 2;
  long w = *width;
  if (w > 0 && wf > w && wf > we) wf = 100;
  if (wf > we && wf - neg > 7) {
    *code = 1;
    if (we > w) *width = we;
    return;
  }
  *code = -1;
  if (w <= 0) {
    *width = wf;
    *decimals = maxdec;
  } else if (wf <= w) {
    *decimals = maxdec;
  } else if (maxdec - (wf - w) > 0) {
    *decimals = maxdec - (wf - w);
  } else {
    *decimals = 0;
    *width = neg + maxint + 1;
  }
}

char decimal_point() {
  const struct lconv *lc = std::localeconv();
  return (lc && lc->decimal_point && lc->decimal_point[0]) ? lc->decimal_point[0] : '.';
}

// A value without digits (NA or NaN, an infinity) as "NA", "Inf" or "-Inf",
// right-justified in the width; false for a finite value.
template <typename R>
bool put_special(Sink s, R x, long w) {
  if (std::isfinite(x)) return false;
  const char *t = std::isnan(x) ? "NA" : x < 0 ? "-Inf" : "Inf";
  long len = (long)std::strlen(t);
  for (long i = len; i < w; i++) s.put(' ');
  for (long i = 0; i < len; i++) s.put(t[i]);
  return true;
}

// Fixed notation; R is the precision of the rounding and the digit arithmetic.
template <typename R>
void put_fixed(Sink s, R x, long w, long d) {
  if (put_special<R>(s, x, w)) return;
  R a = std::fabs(x) + (R)0.5 * (R)std::pow(10.0, (double)-d);
  if (!std::isfinite(a)) a = std::fabs(x);  // a rounding term beyond the range adds nothing
  if (a > (R)1073741824.0) {
    long p = *s.pos + w;
    float m;
    long e;
    split((float)a, &m, &e);
    R scaled = a / (R)std::pow(10.0, (double)(e - 6));
    put_integer(s, (unsigned long)std::trunc(scaled), x < 0, 7);
    s.put('e');
    put_signed(s, e - 6, 0);
    *s.pos = p;
    return;
  }
  unsigned long ip = (unsigned long)std::trunc(a);
  long sig = 0;
  if (!(ip == 0 && x > 0 && w <= d + 1)) {
    long nd = put_integer(s, ip, x < 0, d > 0 ? w - d - 1 : w);
    sig = nd;
  }
  if (d > 0) {
    long start = *s.pos;
    s.put(decimal_point());
    if (x == 0) {
      s.put('0');
    } else {
      R f = a - (R)ip;
      for (long k = 0; k < d; k++) {
        R t = f * 10;
        int digit = (int)std::trunc(t);
        if (digit > 9) digit = 9;
        f = t - (R)digit;
        if (sig > 0 || digit != 0) {
          if (sig + 1 > 7) break;
          sig++;
        }
        s.put((char)('0' + digit));
      }
    }
    *s.pos = start + d + 1;
  }
}

// Exponent notation, padded on the right to the width.
template <typename R>
void put_exponent(Sink s, R x, long w, long d) {
  if (put_special<R>(s, x, w)) return;
  long start = *s.pos;
  float m;
  long e;
  split((float)x, &m, &e);
  R mant = (R)m;
  if (std::fabs(mant) + (R)0.5 * (R)std::pow(10.0, (double)-d) >= 10) {
    mant /= 10;
    e += 1;
  }
  if (mant == 0) put_fixed<R>(s, (R)0, w - 4, 0);
  else put_fixed<R>(s, mant, w - 4, d);
  while (*s.pos > start && s.at(*s.pos - 1) == ' ') --*s.pos;
  s.put('e');
  put_signed(s, e, 0);
  if (*s.pos < start + w) *s.pos = start + w;
}

// Fixed, exponent or automatic notation.
template <typename R>
void put_real(Sink s, R x, long w, long d, long code) {
  if (w == F_OMITTED) {
    ++*s.pos;
    w = 0;
  }
  if (put_special<R>(s, x, w)) return;
  if (code == F_OMITTED) {
    long w0 = w;
    float xs = (float)x;
    choose_format(&xs, 1, &w, &d, &code);
    if (std::fabs(xs) > 1e38f) {
      // The chooser passes over values beyond 10^38; such a value is written
      // in exponent notation with seven significant digits.
      code = 1;
      d = 6;
    }
    if (w0 == 0) {
      if (code >= 0) {
        put_exponent<R>(s, x, w, d);
      } else {
        if (d == 0 && x != 0) w -= 1;
        put_fixed<R>(s, x, w, d);
      }
      return;
    }
  }
  if (code < 0) put_fixed<R>(s, x, w, d);
  else put_exponent<R>(s, x, w, d);
}

Sink common_sink() { return Sink{encbfc_, 256, &encbfl_}; }
}  // namespace

void fort_encode_clear(void) {
  encbfl_ = 0;
  std::memset(encbfc_, ' ', sizeof encbfc_);
}

/* Appends an integer right-justified in the width. */
void enci00_(const f_int *value, const f_int *width) { put_signed(common_sink(), *value, *width); }

/* The integer worker on any buffer: the magnitude with an optional sign. */
void enci01_(const f_int *value, const f_int *width, char *buffer, f_int *pos, const f_int *negative,
             f_int *digits, f_charlen blen) {
  long v = *value;
  unsigned long mag = v < 0 ? 0ul - (unsigned long)v : (unsigned long)v;
  *digits = put_integer(Sink{buffer, blen, pos}, mag, *negative != 0, *width);
}

/* Appends string positions start..start+n-1, or between double quotes with escapes. */
void encs01_(const char *s, const f_int *start, const f_int *n, const f_int *quote, f_charlen) {
  Sink k = common_sink();
  const char *p = s + (*start - 1);
  if (!*quote) {
    for (f_int i = 0; i < *n; i++) k.put(p[i]);
    return;
  }
  k.put('"');
  for (f_int i = 0; i < *n - 2; i++) {
    if (p[i] == '"' || p[i] == '\\') k.put('\\');
    k.put(p[i]);
  }
  k.put('"');
}
void encs00_(const char *s, const f_int *n, const f_int *quote, f_charlen len) {
  static const f_int one = 1;
  encs01_(s, &one, n, quote, len);
}

void encr00_(const float *x, const f_int *width, const f_int *decimals, const f_int *code) {
  put_real<float>(common_sink(), *x, *width, *decimals, *code);
}
void encf00_(const float *x, const f_int *width, const f_int *decimals) {
  put_fixed<float>(common_sink(), *x, *width, *decimals);
}
void ence00_(const float *x, const f_int *width, const f_int *decimals, const f_int *) {
  put_exponent<float>(common_sink(), *x, *width, *decimals);
}

void rdtfmt_(const float *x, const f_int *n, f_int *width, f_int *decimals, f_int *code) {
  long w = *width, d = 0, c = 0;
  choose_format(x, *n, &w, &d, &c);
  *width = w;
  *decimals = d;
  *code = c;
}

void zpowrz_(const float *x, float *mantissa, f_int *exponent) {
  long e;
  split(*x, mantissa, &e);
  *exponent = e;
}

void zrrepz_(const float *x, f_int *intdigits, f_int *decimals, f_int *sigdigits) {
  long i, d, s;
  digits_of(*x, &i, &d, &s);
  *intdigits = i;
  *decimals = d;
  *sigdigits = s;
}

void scurdecpt_(char *result, f_charlen rlen) {
  if (rlen > 0) result[0] = decimal_point();
}

/* Prints the buffer as one line and empties it. */
void prtfil_(const f_int *unit) {
  f_int n = encbfl_ < 256 ? encbfl_ : 256;
  if (n < 0) n = 0;
  r_ptline(unit, encbfc_, &n);
  fort_encode_clear();
}

char *S_get_fortran_common_encbfc(void) { return encbfc_; }
f_int *S_get_fortran_common_encbfl(void) { return &encbfl_; }

/* Moves the non-blank characters of a NUL-terminated text to its front. */
void S_eatblz(char *text) {
  char *out = text;
  for (char *p = text; *p; p++)
    if (*p != ' ') *out++ = *p;
  *out = '\0';
}

/* Rewrites the exponent form of a number label: "*10^" (style >= 2) or a newline before "e" (style <= 0). */
void S_zffmtz(char *text, long style) {
  char *e = std::strchr(text, 'e');
  if (style == 1 || !e) return;
  if (e == text + 1 && text[0] == '0') {
    std::strcpy(text, "0");
    return;
  }
  std::string mant(text, (size_t)(e - text)), expo(e + 1);
  if (style >= 2) {
    size_t dot = mant.find('.');
    if (dot != std::string::npos && mant.find_first_not_of('0', dot + 1) == std::string::npos)
      mant.erase(dot);
    std::string body = mant[0] == '-' ? mant.substr(1) : mant;
    std::string out;
    if (body == "0") out = "0";
    else if (body == "1") out = (mant[0] == '-' ? "-" : "") + std::string("10^") + expo;
    else out = mant + "*10^" + expo;
    std::strcpy(text, out.c_str());
  } else {
    std::string out = mant + "\ne" + expo;
    std::strcpy(text, out.c_str());
  }
}

/* The label of one axis number, in double precision, without blanks. */
void S_encode_axis_num(char *text, long size, long width, long decimals, long code, long reformat,
                       double x, long style) {
  std::memset(text, ' ', (size_t)size);
  long pos = 0;
  Sink s{text, size, &pos};
  put_real<double>(s, x, width, decimals, code);
  long end = pos < size - 1 ? pos : size - 1;
  text[end] = '\0';
  if (size > 255) text[255] = '\0';
  S_eatblz(text);
  if (reformat) S_zffmtz(text, style);
}
