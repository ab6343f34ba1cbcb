/*
 * encode.cpp — message encoders, number formats and conversion of atomic
 * vectors to text.
 *
 * The digit counts come from the binary precisions: a full format keeps
 * ceiling(p log10 2) + 1 digits, enough to read the value back exactly, and
 * a normal format floor((p - 1) log10 2) digits, all of which are exact.
 * The format texts are initialised statically to the normal set, so code
 * that runs before start-up computes them already sees usable formats.
 */
#include "core/builtins/encode.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/builtins/na.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/parse/deparse.h"
#include "core/parse/tokens.h"

// Turns single values and whole atomic vectors into text, and holds the number formats used for
// vectors. Texts built here come from the evaluator's storage frame through frame_text, while
// special values point at shared static strings, so callers must not write into an element of an
// encoded vector. The number branches of enc_data read their formats through process-wide
// pointers, which make_formats resets and set_full_precision switches. The remaining functions
// join strings, resize a text and look for missing values.
char Integer_format[8] = "%ld";
long Integer_length = 19;
char Single_format1[16] = "%.9g";
char Single_format2[16] = "%.6g";
long Single_length = 9;
char Double_format1[16] = "%.17g";
char Double_format2[16] = "%.15g";
long Double_length = 17;
// Takes three arguments: the real part, a sign character and the magnitude of the imaginary part.
char Complex_format1[32] = "%.17g%c%.17gi";
char Complex_format2[32] = "%.15g%c%.15gi";
long Complex_length = 36;
char *Single_format = Single_format2;
char *Double_format = Double_format2;
char *Complex_format = Complex_format2;

namespace {

// Shared texts of the special values (never copied).
char na_text[] = "NA";
char nan_text[] = "NaN";
char inf_text[] = "Inf";
char neginf_text[] = "-Inf";
char true_text[] = "TRUE";
char false_text[] = "FALSE";

// Zero of either sign as positive zero, so -0 never prints with a sign.
inline double unsigned_zero(double x) { return x == 0.0 ? 0.0 : x; }

// A fresh zero-filled text of n bytes in the current storage frame.
char *frame_text(long n, s_evaluator *ev) {
  // A null ev falls back on the global S_evaluator, so the encoders here can be called without
  // one.
  return static_cast<char *>(S_alloc(n, 1, ev ? ev : S_evaluator));
}

char *format_double(const char *format, double x, long room, s_evaluator *ev) {
  char *buf = frame_text(room, ev);
  std::snprintf(buf, static_cast<size_t>(room), format, unsigned_zero(x));
  return buf;
}

// One element of a floating mode: NA, NaN, +-Inf or the formatted value.
char *encode_floating(double x, int na, long room, const char *format, s_evaluator *ev) {
  // Code 1 from test_na means NA and any other non-zero code NaN. Both are settled before
  // formatting, since isinf is false for them and snprintf would print its own spelling.
  if (na == 1) return na_text;
  if (na) return nan_text;
  if (std::isinf(x)) return x > 0 ? inf_text : neginf_text;
  return format_double(format, x, room, ev);
}

}  // namespace

void make_formats(void) {
  const double l2 = std::log10(2.0);
  // With log10 2 about 0.30103, 63 bits give ceiling(18.96) = 19 digits, as in
  // 9223372036854775807.
  Integer_length = static_cast<long>(std::ceil(63 * l2));
  Single_length = static_cast<long>(std::ceil(24 * l2)) + 1;
  long single_normal = static_cast<long>(std::floor(23 * l2));
  // For 53 bits this is ceiling(15.95) + 1 = 17, and the normal count below is floor(15.65) = 15.
  Double_length = static_cast<long>(std::ceil(53 * l2)) + 1;
  long double_normal = static_cast<long>(std::floor(52 * l2));
  // Two numbers plus the sign between them and the final i: 2 * 17 + 2 = 36. Points, signs and
  // exponents are not counted, so enc_data adds room for them.
  Complex_length = 2 * Double_length + 2;
  std::snprintf(Integer_format, sizeof Integer_format, "%%ld");
  // The doubled percent sign leaves one in the result, so a length of 9 yields the format %.9g.
  std::snprintf(Single_format1, sizeof Single_format1, "%%.%ldg", Single_length);
  std::snprintf(Single_format2, sizeof Single_format2, "%%.%ldg", single_normal);
  std::snprintf(Double_format1, sizeof Double_format1, "%%.%ldg", Double_length);
  std::snprintf(Double_format2, sizeof Double_format2, "%%.%ldg", double_normal);
  std::string full = std::string(Double_format1) + "%c" + Double_format1 + "i";
  std::string normal = std::string(Double_format2) + "%c" + Double_format2 + "i";
  std::snprintf(Complex_format1, sizeof Complex_format1, "%s", full.c_str());
  std::snprintf(Complex_format2, sizeof Complex_format2, "%s", normal.c_str());
  // Selecting the normal set here means that a later call also cancels a full set then in force.
  Single_format = Single_format2;
  Double_format = Double_format2;
  Complex_format = Complex_format2;
}

// Passing the same variable twice restores the earlier state: 1 selects the full set and comes
// back 0 if the normal set was current, and the second call then selects the normal set again. The
// old state has to be read before the pointers move.
void set_full_precision(s_int *setting) {
  s_int was_full = Double_format == Double_format1;
  if (*setting) {
    Single_format = Single_format1;
    Double_format = Double_format1;
    Complex_format = Complex_format1;
  } else {
    Single_format = Single_format2;
    Double_format = Double_format2;
    Complex_format = Complex_format2;
  }
  *setting = was_full;
}

char *encs2(const char *format, const char *a, const char *b, s_evaluator *ev) {
  a = a ? a : "";
  b = b ? b : "";
  // Both %s directives are counted in the format's length, so the sum already exceeds what two
  // plain %s need.
  long n = static_cast<long>(std::strlen(format) + std::strlen(a) + std::strlen(b) + 1);
  char *buf = frame_text(n, ev);
  std::snprintf(buf, static_cast<size_t>(n), format, a, b);
  return buf;
}

char *enci2(const char *format, long a, long b, s_evaluator *ev) {
  // A long prints in at most 20 characters. Two of them replace the 6 characters of two %ld, which
  // adds 34, and the terminator makes 35.
  long n = static_cast<long>(std::strlen(format)) + 35;
  char *buf = frame_text(n, ev);
  std::snprintf(buf, static_cast<size_t>(n), format, a, b);
  return buf;
}

char *enci1(const char *format, long a, s_evaluator *ev) {
  long n = static_cast<long>(std::strlen(format)) + 20;
  char *buf = frame_text(n, ev);
  std::snprintf(buf, static_cast<size_t>(n), format, a);
  return buf;
}

char *encr1(const char *format, double x, s_evaluator *ev) {
  // The 20 extra bytes just hold the longest %.17g result: 24 characters in place of 5, plus the
  // terminator. A format that prints more is cut by snprintf, not written past the end.
  return format_double(format, x, static_cast<long>(std::strlen(format)) + 20, ev);
}

char *encd1(const char *format, double x, s_evaluator *ev) { return encr1(format, x, ev); }

s_object *enc_data(s_object *x, s_evaluator *ev) {
  if (x->mode == S_MODE_CHARACTER) return x;
  long n = x->length;
  if (x->mode == S_MODE_NAME) {
    s_object *r = alcvec(S_MODE_CHARACTER, 1, ev);
    // The element points at the name's own text; nothing is copied.
    r->value.Char[0] = x->value.name;
    return r;
  }
  if (!s_is_atomic_mode(x->mode) || x->mode == S_MODE_RAW || x->mode == S_MODE_NULL) {
    if (x->mode == S_MODE_NULL) return alcvec(S_MODE_CHARACTER, 0, ev);
    return deparse(x, nullptr, ev);
  }
  s_object *r = alcvec(S_MODE_CHARACTER, n, ev);
  char **out = r->value.Char;
  switch (x->mode) {
    case S_MODE_LOGICAL:
      for (long i = 0; i < n; i++) {
        s_int v = x->value.Long[i];
        // NA is tested first because it is non-zero too and would otherwise read as TRUE.
        out[i] = v == S_INT_NA ? na_text : v ? true_text : false_text;
      }
      break;
    case S_MODE_INTEGER:
      for (long i = 0; i < n; i++) {
        s_int v = x->value.Long[i];
        if (v == S_INT_NA) {
          out[i] = na_text;
          continue;
        }
        long room = Integer_length + 1 + 1;  // digits, sign and terminator
        out[i] = frame_text(room, ev);
        std::snprintf(out[i], static_cast<size_t>(room), Integer_format, static_cast<long>(v));
      }
      break;
    case S_MODE_SINGLE:
      for (long i = 0; i < n; i++) {
        float v = x->value.Float[i];
        out[i] = encode_floating(v, test_na(&v, S_MODE_SINGLE, ev), Single_length + 9,
                                 Single_format, ev);
      }
      break;
    case S_MODE_NUMERIC:
      for (long i = 0; i < n; i++) {
        double v = x->value.Double[i];
        // With 17 digits the room is 26 bytes; the longest text, such as -1.2345678901234567e-308,
        // needs 24 and a terminator.
        out[i] = encode_floating(v, test_na(&v, S_MODE_NUMERIC, ev), Double_length + 9,
                                 Double_format, ev);
      }
      break;
    case S_MODE_COMPLEX:
      for (long i = 0; i < n; i++) {
        s_complex_struct v = x->value.Complex[i];
        if (test_na(&v, S_MODE_COMPLEX, ev) & 1) {
          out[i] = na_text;
        } else if (test_inf(&v, S_MODE_COMPLEX)) {
          out[i] = inf_text;
        } else {
          long room = Complex_length + 17;
          out[i] = frame_text(room, ev);
          double im = unsigned_zero(v.im);
          // The sign is printed apart from the magnitude, so 3 and -2 give 3-2i and not 3+-2i.
          // Clearing a negative zero first makes its sign a plus.
          std::snprintf(out[i], static_cast<size_t>(room), Complex_format, unsigned_zero(v.re),
                        std::signbit(im) ? '-' : '+', std::fabs(im));
        }
      }
      break;
    default:
      break;
  }
  return r;
}

char *collapse_char(s_object *x, int wide) {
  long n = x->length;
  if (n < 1) return nullptr;
  // A single string is returned as it is, not copied, so the result may be x's own storage.
  if (n == 1) return x->value.Char[0];
  long total = 0;
  for (long i = 0; i < n; i++) total += static_cast<long>(std::strlen(x->value.Char[i]));
  // A non-zero wide reserves two bytes per separator, yet one newline is written either way. For
  // "ab" and "c" that is 6 bytes instead of 5, the spare one lying after the terminator.
  total += (n - 1) * (wide ? 2 : 1) + 1;
  char *buf = frame_text(total, S_evaluator);
  char *p = buf;
  for (long i = 0; i < n; i++) {
    if (i) *p++ = '\n';
    size_t len = std::strlen(x->value.Char[i]);
    std::memcpy(p, x->value.Char[i], len);
    p += len;
  }
  *p = '\0';
  return buf;
}

// Unlike collapse_char, this builds a new buffer even for one string, and an empty x gives an
// empty text, not null.
char *ch_collapse(s_object *x, s_evaluator *ev) {
  long n = x->length;
  long total = 1;
  for (long i = 0; i < n; i++) total += static_cast<long>(std::strlen(x->value.Char[i])) + 1;
  char *buf = frame_text(total, ev);
  char *p = buf;
  for (long i = 0; i < n; i++) {
    if (i) *p++ = '\n';
    size_t len = std::strlen(x->value.Char[i]);
    std::memcpy(p, x->value.Char[i], len);
    p += len;
  }
  // No terminator is stored: the text ends at the zero bytes frame_text supplies, so that fill
  // must be kept.
  return buf;
}

void realloc_char(char **text, const char *source, long length, s_evaluator *ev) {
  if (length < 0) {
    if (!source) return;
    length = static_cast<long>(std::strlen(source)) + 1;
  }
  // The old size is inferred from the text itself. Holding "abc" it counts as 4 bytes, so a length
  // of 4 reuses the buffer and 5 reallocates it.
  long current = *text ? static_cast<long>(std::strlen(*text)) : -1;
  if (!*text) {
    *text = frame_text(length, ev);
  } else if (current + 1 != length) {
    *text = static_cast<char *>(S_realloc(*text, length, current + 1, 1, ev));
  }
  // Exactly length bytes are copied, so an explicit length must include the terminator and not
  // exceed what source holds. A null source only resizes.
  if (source) std::memmove(*text, source, static_cast<size_t>(length));
}

int s_has_nas(s_object *x, s_evaluator *ev) {
  long n = x->length;
  switch (x->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
      for (long i = 0; i < n; i++)
        if (x->value.Long[i] == S_INT_NA) return 1;
      return 0;
    case S_MODE_SINGLE:
      for (long i = 0; i < n; i++)
        if (std::isnan(x->value.Float[i])) return 1;
      return 0;
    case S_MODE_NUMERIC:
      for (long i = 0; i < n; i++)
        if (std::isnan(x->value.Double[i])) return 1;
      return 0;
    case S_MODE_COMPLEX:
      for (long i = 0; i < n; i++) {
        const s_complex_struct &z = x->value.Complex[i];
        // The cheap isnan tests spare most elements the test_na call. Only its low bit counts
        // here, whereas for single and numeric data any NaN counts as missing.
        if ((std::isnan(z.re) || std::isnan(z.im)) && (test_na(&z, S_MODE_COMPLEX, ev) & 1))
          return 1;
      }
      return 0;
    default:
      return 0;
  }
}

void no_nas_allowed(s_object *x, s_evaluator *ev) {
  // Modes that s_has_nas does not scan, character and list among them, pass without an error.
  if (s_has_nas(x, ev)) Recover("Missing values not allowed", nullptr, ev);
}
