/*
 * lexnum.cpp — number texts of the lexers into values (see lexnum.h).
 */
#include "core/parse/lexnum.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

#include "core/evaluator/errors.h"
#include "core/memory/alloc.h"

extern "C" void s_scan_number(const char *text, s_object *obj, s_evaluator *ev);

namespace {
locale_t c_locale() {
  static locale_t loc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

/* The text with every "d" or "D" read as "e". */
std::string e_form(const char *text) {
  std::string s(text);
  for (char &c : s)
    if (c == 'd' || c == 'D') c = 'e';
  return s;
}

/* A plain digit string as a 64-bit integer; false when it does not fit. */
bool scan_long(const char *s, long *out) {
  if (!*s) return false;
  long v = 0;
  for (const char *p = s; *p; p++) {
    if (*p < '0' || *p > '9') return false;
    int d = *p - '0';
    if (v > (0x7fffffffffffffffL - d) / 10) return false;
    v = v * 10 + d;
  }
  if (v == 0x7fffffff7fffffffL) return false;  // that word is the integer NA
  *out = v;
  return true;
}

bool integral_long(double v, long *out) {
  if (!(v >= -9223372036854775807.0 && v < 9223372036854775807.0)) return false;
  long l = static_cast<long>(v);
  if (static_cast<double>(l) != v || l == 0x7fffffff7fffffffL) return false;
  *out = l;
  return true;
}
}  // namespace

/* The value of a decimal text digits [. digits] [e [+-] digits] when it
 * can be had exactly without strtod: at most 19 significant digits whose
 * integer m is below 2^53, scaled by a power of ten between 1e-22 and 1e22.
 * Both m and the power are then exact doubles, so the one multiplication or
 * division rounds once, to the same nearest double strtod gives.  False
 * sends the text to strtod. */
bool fast_decimal(const char *p, double *out) {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  unsigned long m = 0;
  int sig = 0;    // significant digits taken into m
  long exp10 = 0;  // decimal exponent of m's last digit
  bool digits = false;
  for (; *p >= '0' && *p <= '9'; p++) {
    digits = true;
    if (m == 0 && *p == '0') continue;
    if (++sig > 19) return false;
    m = m * 10 + static_cast<unsigned>(*p - '0');
  }
  if (*p == '.') {
    for (p++; *p >= '0' && *p <= '9'; p++) {
      digits = true;
      exp10--;
      if (m == 0 && *p == '0') continue;
      if (++sig > 19) return false;
      m = m * 10 + static_cast<unsigned>(*p - '0');
    }
  }
  if (!digits) return false;
  if (*p == 'e' || *p == 'E') {
    p++;
    bool neg = false;
    if (*p == '+' || *p == '-') neg = *p++ == '-';
    if (!(*p >= '0' && *p <= '9')) return false;
    long e = 0;
    for (; *p >= '0' && *p <= '9'; p++)
      if (e < 100000) e = e * 10 + (*p - '0');
    exp10 += neg ? -e : e;
  }
  if (*p != '\0') return false;
  if (m == 0) {
    *out = 0.0;
    return true;
  }
  if (m > (1UL << 53) || exp10 < -22 || exp10 > 22) return false;
  double v = static_cast<double>(m);
  *out = exp10 < 0 ? v / kPow10[-exp10] : v * kPow10[exp10];
  return true;
}

double c_strtod(const char *text, char **end) { return strtod_l(text, end, c_locale()); }

namespace {
/* A number text that is not a plain 64-bit digit string, through the
 * scan-field conversion: true with the integer, or false with the double
 * (the word of the integer NA is a double, as for a plain digit string). */
bool scan_field_number(const char *text, long *ival, double *re, s_evaluator *ev) {
  s_object *v = alcvec(S_MODE_INTEGER, 1, ev);
  s_scan_number(text, v, ev);
  if (v->mode == S_MODE_INTEGER && v->value.Long[0] != S_INT_NA) {
    *ival = v->value.Long[0];
    return true;
  }
  *re = v->mode == S_MODE_NUMERIC ? v->value.Double[0] : c_strtod(text, nullptr);
  return false;
}
}  // namespace

void lex_scan_decimal(const char *text, int kind, lex_number *out, s_evaluator *ev) {
  out->ival = 0;
  out->re = out->im = 0;
  if (kind == 2 && scan_long(text, &out->ival)) {  // the common case: a plain digit string
    out->kind = 2;
    return;
  }
  if (kind == 4 || kind == 7) {  // the common real texts, without the copy and strtod
    double v;
    if (fast_decimal(text, &v)) {
      out->kind = kind;
      (kind == 4 ? out->re : out->im) = v;
      return;
    }
  }
  std::string s = std::strpbrk(text, "dD") ? e_form(text) : std::string(text);
  switch (kind) {
    case 2:
      if (scan_long(s.c_str(), &out->ival)) {
        out->kind = 2;
      } else if (scan_field_number(s.c_str(), &out->ival, &out->re, ev)) {
        out->kind = 2;
      } else {
        out->kind = 4;
      }
      return;
    case 'L': {
      if (scan_long(s.c_str(), &out->ival)) {
        out->kind = 2;
        return;
      }
      double v;
      if (scan_field_number(s.c_str(), &out->ival, &v, ev)) {
        out->kind = 2;
        return;
      }
      if (integral_long(v, &out->ival)) {
        out->kind = 2;
        return;
      }
      S_warning_ev(ev, "L follows a non-integral number '%s' (perhaps too big); parsed as floating point", text);
      out->kind = 4;
      out->re = v;
      return;
    }
    case 7:
      out->kind = 7;
      out->im = c_strtod(s.c_str(), nullptr);
      return;
    default:
      out->kind = 4;
      out->re = c_strtod(s.c_str(), nullptr);
      return;
  }
}

void lex_scan_hex(const char *text, int kind, lex_number *out, s_evaluator *ev) {
  if (!(text[0] == '0' && (text[1] == 'x' || text[1] == 'X')))
    S_error("Internal error parsing hex number: yytext=%s doesn't start with 0[Xx]", text);
  long double v = 0;
  const char *p = text + 2;
  for (; *p && *p != 'p' && *p != 'P'; p++) {
    int d;
    if (*p >= '0' && *p <= '9') d = *p - '0';
    else if (*p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
    else if (*p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
    else S_error("Unexpected character (%d,'%c') in hexadecimal constant", *p, *p);
    v = v * 16 + d;
  }
  if (*p == 'p' || *p == 'P') {
    p++;
    int sign = 1;
    if (*p == '+' || *p == '-') sign = *p++ == '-' ? -1 : 1;
    if (!(*p >= '0' && *p <= '9')) S_error("Internal error: no digits after 'p' in hexadecimal constant: %s", text);
    long e = 0;
    for (; *p >= '0' && *p <= '9'; p++) e = e < 100000 ? e * 10 + (*p - '0') : e;
    e *= sign;
    if (e != 0) v *= std::pow(2.0, static_cast<double>(e));
  }
  out->ival = 0;
  out->re = out->im = 0;
  if (kind == 2) {
    if (v != std::floor(v) || v > 9223372036854775807.0L) {
      S_warning_ev(ev, "L follows a non-integral hexadecimal number '%s' (perhaps too big); parsed as floating point", text);
      kind = 4;
    } else {
      out->kind = 2;
      out->ival = static_cast<long>(v);
      return;
    }
  }
  if (kind == 7) {
    out->kind = 7;
    out->im = static_cast<double>(v);
    return;
  }
  if (kind != 4) S_error("Internal error: unknown mode (%d, %s) in make_hex_number", kind, text);
  out->kind = 4;
  out->re = static_cast<double>(v);
}
