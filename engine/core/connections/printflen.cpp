/*
 * printflen.cpp — an upper estimate, made before formatting, of how many
 * characters a printf-style format and its arguments produce, so that a
 * stream's buffer grows once per formatted print.
 *
 * Numeric conversions count a generous fixed size (24, or the width when
 * it is larger, plus the precision and a margin); texts count their length.
 * The estimate can fall short only for fixed-point conversions of very
 * large numbers and for long doubles; the stream layer formats with a
 * bounded write and retries with the exact length in that case.  Every
 * conversion takes the argument of the width its length modifiers name,
 * so the arguments after it are read in step with the format.
 */
#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <wchar.h>

#include "core/connections/console.h"

namespace {
enum class width_kind { plain, h, hh, l, ll, big };  // big: j, z, t, q (64-bit words)

long number_count(long width, long precision) {
  long n = width >= 25 ? width : 24;
  if (precision >= 1) n += precision + 5;
  return n;
}
}  // namespace

long S_vprintflen(const char *format, va_list ap) {
  if (format == nullptr) return 0;
  long total = 0;
  const char *p = format;
  while (*p) {
    if (*p != '%') {
      total++;
      p++;
      continue;
    }
    p++;
    bool sign = false;
    for (; *p; p++) {  // flags
      if (*p == ' ' || *p == '+') sign = true;
      else if (*p != '#' && *p != '-' && *p != '0' && *p != '\'') break;
    }
    long width = 0;
    if (*p == '*') {
      long w = va_arg(ap, int);
      width = w < 0 ? -w : w;
      p++;
    } else {
      while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
    }
    long precision = -1;  // none
    if (*p == '.') {
      p++;
      if (*p == '*') {
        long q = va_arg(ap, int);
        precision = q < -1 ? -1 : q;
        p++;
      } else {
        precision = 0;
        while (*p >= '0' && *p <= '9') precision = precision * 10 + (*p++ - '0');
      }
    }
    int hs = 0, ls = 0;
    bool big = false, long_double = false;
    for (; *p; p++) {  // length modifiers
      if (*p == 'h') hs++;
      else if (*p == 'l') ls++;
      else if (*p == 'j' || *p == 'z' || *p == 't' || *p == 'q') big = true;
      else if (*p == 'L') long_double = true;
      else break;
    }
    if (*p == '\0') break;  // the format ends inside a conversion
    char conv = *p++;
    if (conv == 'D' || conv == 'O' || conv == 'U') ls = ls ? ls : 1;
    width_kind kind = big ? width_kind::big
                      : ls >= 2 ? width_kind::ll
                      : ls == 1 ? width_kind::l
                      : hs >= 2 ? width_kind::hh
                      : hs == 1 ? width_kind::h
                                : width_kind::plain;
    long n;
    switch (conv) {
      case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
      case 'D': case 'O': case 'U':
        if (kind == width_kind::plain || kind == width_kind::h || kind == width_kind::hh)
          (void)va_arg(ap, int);
        else
          (void)va_arg(ap, long);
        n = number_count(width, precision);
        break;
      case 'p':
        (void)va_arg(ap, void *);
        n = number_count(width, precision);
        break;
      case 'e': case 'E': case 'f': case 'F': case 'a': case 'A':
        if (long_double) (void)va_arg(ap, long double);
        else (void)va_arg(ap, double);
        n = number_count(width, precision < 0 ? 6 : precision);
        break;
      case 'g': case 'G':
        if (long_double) (void)va_arg(ap, long double);
        else (void)va_arg(ap, double);
        n = number_count(width, precision < 0 ? 6 : precision == 0 ? 1 : precision);
        break;
      case 'c':
        (void)va_arg(ap, int);
        n = ls ? MB_LEN_MAX : 1;
        break;
      case 's':
        if (ls) {
          const wchar_t *w = va_arg(ap, const wchar_t *);
          n = precision >= 0 ? precision
                             : w ? static_cast<long>(wcslen(w)) * MB_LEN_MAX : 6;
        } else {
          const char *s = va_arg(ap, const char *);
          n = precision >= 0 ? precision : s ? static_cast<long>(strlen(s)) : 6;
        }
        break;
      case 'n': {
        void *where = va_arg(ap, void *);
        if (where != nullptr) {
          switch (kind) {
            case width_kind::l: case width_kind::ll: case width_kind::big:
              *static_cast<long *>(where) = total; break;
            case width_kind::h: *static_cast<short *>(where) = static_cast<short>(total); break;
            case width_kind::hh:
              *static_cast<signed char *>(where) = static_cast<signed char>(total); break;
            default: *static_cast<int *>(where) = static_cast<int>(total); break;
          }
        }
        continue;  // counts nothing, not even its width
      }
      default:
        n = 1;
        break;
    }
    if (sign) n++;
    total += n > width ? n : width;
  }
  return total;
}

long S_printflen(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  long n = S_vprintflen(format, ap);
  va_end(ap);
  return n;
}
