/*
 * sprintf.cpp — sprintf over vectors.
 *
 * Formats and values are recycled element by element.  Each format string
 * is cut into segments that end with one conversion; every conversion is
 * parsed completely (flags, width, precision, length modifier) and rebuilt
 * with the length modifier that fits the C type of the value actually
 * passed, so no user text reaches the C library's formatted output
 * unchecked.  NA, NaN and infinite values are written as words through a
 * "%s" conversion that keeps only the field width and left adjustment.
 * Each result is measured with snprintf and composed in a growing buffer.
 */
#include "core/builtins/sprintf.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtins/na.h"
#include "core/builtins/object_util.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/parse/tokens.h"

namespace {

// Widths and precisions beyond this are refused rather than allocated.
constexpr long max_field = 1000000;

const char *const conversions = "diouxXefgEGcsSp";

// Length of the next segment of rest (0 when rest is empty); *conv gets the
// conversion character (blank when none) and *stars the count of '*'.
long end_of_next_format(const char *rest, char *conv, int *stars) {
  *stars = 0;
  const char *p = rest;
  for (;;) {
    if (*p == '\0') {
      *conv = ' ';
      return p - rest;
    }
    if (*p != '%') {
      p++;
      continue;
    }
    if (p[1] == '%') {
      p += 2;
      continue;
    }
    p++;
    while (*p && std::strchr("0123456789.-+' #lwh*", *p)) {
      if (*p == '*' && ++*stars > 2)
        S_error("At most 2 '*'s allowed in one %%format (%s)", rest);
      p++;
    }
    if (*p && std::strchr(conversions, *p)) {
      *conv = *p;
      return p + 1 - rest;
    }
    if (*p == 'n') S_error("Cannot deal with %%n format specifier");
    if (*p == '$') S_error("Cannot deal with <number>$ in format specifier");
    if (*p == '\0') S_error("Bad format type, '', in '%s'", rest);  // no NUL inside the message
    S_error("Bad format type, '%c', in '%s'", *p, rest);
  }
}

// One conversion specification taken apart.
struct Spec {
  std::string flags;
  bool width_star = false, prec_star = false, has_prec = false;
  std::string width, prec;
  std::string modifier;
  char conv = 0;
};

// Parses the specification that starts at the '%' at text[pos] and runs to
// the end of text (the conversion character).
Spec parse_spec(const std::string &text, size_t pos, const char *rest) {
  Spec s;
  size_t i = pos + 1, n = text.size() - 1;  // text[n] is the conversion
  while (i < n && std::strchr("-+ #0'", text[i])) s.flags += text[i++];
  if (i < n && text[i] == '*') {
    s.width_star = true;
    i++;
  } else {
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) s.width += text[i++];
  }
  if (i < n && text[i] == '.') {
    s.has_prec = true;
    i++;
    if (i < n && text[i] == '*') {
      s.prec_star = true;
      i++;
    } else {
      while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) s.prec += text[i++];
    }
  }
  while (i < n && std::strchr("lhw", text[i])) s.modifier += text[i++];
  if (i != n) S_error("Bad format type, '%c', in '%s'", text[i], rest);
  s.conv = text[n];
  return s;
}

void check_field(long v, const char *rest) {
  if (v == S_INT_NA) S_error("NA given for a '*' width or precision in '%s'", rest);
  if (v > max_field || v < -max_field) S_error("'*' width or precision %ld too large in '%s'", v, rest);
}

// Appends snprintf(format, value) to out, measuring first.
template <class T> void append(std::string &out, const std::string &format, T value) {
  char small[256];
  int n = std::snprintf(small, sizeof small, format.c_str(), value);
  if (n < 0) S_error("Error in formatted output");
  if (static_cast<size_t>(n) < sizeof small) {
    out.append(small, static_cast<size_t>(n));
    return;
  }
  size_t at = out.size();
  out.resize(at + static_cast<size_t>(n) + 1);
  std::snprintf(&out[at], static_cast<size_t>(n) + 1, format.c_str(), value);
  out.resize(at + static_cast<size_t>(n));
}

// Literal text with "%%" as "%".
void append_literal(std::string &out, const char *p, long len) {
  for (long i = 0; i < len; i++) {
    out += p[i];
    if (p[i] == '%' && i + 1 < len && p[i + 1] == '%') i++;
  }
}

// The special-value word for element j of v, or null.
const char *special_word(s_object *v, long j, s_evaluator *ev) {
  switch (v->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
      return v->value.Long[j] == S_INT_NA ? "NA" : nullptr;
    case S_MODE_SINGLE: {
      float x = v->value.Float[j];
      int t = test_na(&x, S_MODE_SINGLE, ev);
      if (t == 2) return "NaN";
      if (t == 1) return "NA";
      if (std::isinf(x)) return x > 0 ? "Inf" : "-Inf";
      return nullptr;
    }
    case S_MODE_NUMERIC: {
      double x = v->value.Double[j];
      int t = test_na(&x, S_MODE_NUMERIC, ev);
      if (t == 2) return "NaN";
      if (t == 1) return "NA";
      if (std::isinf(x)) return x > 0 ? "Inf" : "-Inf";
      return nullptr;
    }
    case S_MODE_CHARACTER:
      return nullptr;
    default:
      S_error("sprintf cannot deal with this mode of data (%s)", token_name(v->mode, ev));
  }
}

}  // namespace

s_object *S_sprintf(s_object *, s_object *args, s_evaluator *ev) {
  long nargs = args->length;
  if (nargs < 1) S_error("Need one argument to S_sprintf, got %ld", nargs);
  std::vector<s_object *> a(static_cast<size_t>(nargs));
  long m = 0;
  for (long k = 0; k < nargs; k++) {
    s_object *x = args->value.tree[k];
    if (vsub::absent(x)) x = blt_in_NULL;
    x = coevec(x, S_MODE_ANY, 0, 0, ev);
    if (x->length == 0) return alcvec(S_MODE_CHARACTER, 0, ev);
    if (x->length > m) m = x->length;
    a[k] = x;
  }
  if (a[0]->mode != S_MODE_CHARACTER) a[0] = coevec(a[0], S_MODE_CHARACTER, 0, 1, ev);
  s_object *formats = a[0];
  long nvals = nargs - 1;
  s_object *result = alcvec(S_MODE_CHARACTER, m, ev);
  std::string out, segment, spec;
  for (long i = 0; i < m; i++) {
    const char *f = formats->value.Char[i % formats->length];
    if (!f || f == s_na_string) f = "NA";
    out.clear();
    long ai = 0;
    for (;;) {
      char conv;
      int stars;
      long len = end_of_next_format(f, &conv, &stars);
      if (len == 0) break;
      const char *rest = f;
      f += len;
      if (conv == ' ') {
        append_literal(out, rest, len);
        break;
      }
      if (ai + stars + 1 > nvals) S_error("Not enough arguments to match %%'s in format");
      segment.assign(rest, static_cast<size_t>(len));
      size_t pct = segment.rfind('%');
      // The literal text before the specification.
      append_literal(out, segment.data(), static_cast<long>(pct));
      Spec s = parse_spec(segment, pct, rest);
      s_object *&v = a[ai + stars + 1];
      const char *word = special_word(v, i % v->length, ev);
      // The '*' arguments, as integers.
      long star_val[2] = {0, 0};
      for (int k = 0; k < stars; k++) {
        s_object *&w = a[ai + 1 + k];
        if (w->mode != S_MODE_INTEGER) {
          if (w->mode != S_MODE_LOGICAL && w->mode != S_MODE_NUMERIC && w->mode != S_MODE_SINGLE)
            S_error("sprintf cannot deal with this mode of data (%s)", token_name(w->mode, ev));
          w = coevec(w, S_MODE_INTEGER, 0, 1, ev);
        }
        star_val[k] = w->value.Long[i % w->length];
        check_field(star_val[k], rest);
      }
      if (!s.width_star && !s.width.empty() && std::stol(s.width) > max_field)
        S_error("'*' width or precision %ld too large in '%s'", std::stol(s.width), rest);
      if (!s.prec_star && !s.prec.empty() && std::stol(s.prec) > max_field)
        S_error("'*' width or precision %ld too large in '%s'", std::stol(s.prec), rest);
      // Field width and precision as numbers in the rebuilt specification.
      std::string width = s.width_star ? std::to_string(star_val[0]) : s.width;
      std::string prec = s.prec_star ? std::to_string(star_val[s.width_star ? 1 : 0]) : s.prec;
      if (s.width_star && star_val[0] < 0) {
        s.flags += '-';
        width = std::to_string(-star_val[0]);
      }
      bool is_string = s.conv == 's' || s.conv == 'S';
      if (word) {
        spec = "%";
        if (is_string) {
          if (s.flags.find('-') != std::string::npos) spec += '-';
          spec += width;
          if (s.has_prec) spec += "." + prec;
        } else {
          if (s.flags.find('-') != std::string::npos) spec += '-';
          spec += width;
        }
        spec += 's';
        append(out, spec, word);
        ai += stars + 1;
        continue;
      }
      spec = "%" + s.flags + width;
      if (s.has_prec) spec += "." + prec;
      const std::string &mod = s.modifier;
      switch (s.conv) {
        case 'd': case 'i': case 'o': case 'u': case 'x': case 'X': {
          if (v->mode != S_MODE_INTEGER) v = coevec(v, S_MODE_INTEGER, 0, 1, ev);
          s_int x = v->value.Long[i % v->length];
          if (x == S_INT_NA) {  // a string that did not read as a number
            append(out, "%" + width + "s", "NA");
            break;
          }
          if (mod == "l" || mod == "ll") {
            append(out, spec + "ll" + s.conv, static_cast<long long>(x));
          } else if (mod == "h") {
            append(out, spec + "h" + s.conv, static_cast<int>(static_cast<short>(x)));
          } else if (mod.empty()) {
            append(out, spec + s.conv, static_cast<int>(static_cast<uint32_t>(x)));
          } else {
            S_error("Bad length modifier '%s' in '%s'", mod.c_str(), rest);
          }
          break;
        }
        case 'e': case 'f': case 'g': case 'E': case 'G': {
          if (!mod.empty() && mod != "l") S_error("Bad length modifier '%s' in '%s'", mod.c_str(), rest);
          if (v->mode != S_MODE_NUMERIC) v = coevec(v, S_MODE_NUMERIC, 0, 1, ev);
          double x = v->value.Double[i % v->length];
          if (std::isnan(x)) {
            append(out, "%" + width + "s", "NA");
            break;
          }
          append(out, spec + s.conv, x);
          break;
        }
        case 'c': {
          if (!mod.empty()) S_error("Bad length modifier '%s' in '%s'", mod.c_str(), rest);
          if (v->mode != S_MODE_INTEGER) v = coevec(v, S_MODE_INTEGER, 0, 1, ev);
          s_int x = v->value.Long[i % v->length];
          if (x == S_INT_NA) {
            append(out, "%" + width + "s", "NA");
            break;
          }
          append(out, spec + 'c', static_cast<int>(static_cast<uint32_t>(x)));
          break;
        }
        case 's': case 'S': {
          if (!mod.empty()) S_error("Bad length modifier '%s' in '%s'", mod.c_str(), rest);
          if (v->mode != S_MODE_CHARACTER) v = coevec(v, S_MODE_CHARACTER, 0, 1, ev);
          const char *x = v->value.Char[i % v->length];
          if (!x) x = "";
          if (x == s_na_string) x = "NA";
          std::string sspec = "%";
          if (s.flags.find('-') != std::string::npos) sspec += '-';
          sspec += width;
          if (s.has_prec) sspec += "." + prec;
          append(out, sspec + 's', x);
          break;
        }
        case 'p': {
          if (!mod.empty()) S_error("Bad length modifier '%s' in '%s'", mod.c_str(), rest);
          if (v->mode != S_MODE_INTEGER) v = coevec(v, S_MODE_INTEGER, 0, 1, ev);
          s_int x = v->value.Long[i % v->length];
          append(out, spec + 'p', reinterpret_cast<void *>(static_cast<uintptr_t>(x)));
          break;
        }
        default:
          S_error("Unrecognized format: '%%%c'", s.conv);
      }
      ai += stars + 1;
    }
    result->value.Char[i] = c_s_cpy(out.c_str(), ev);
  }
  return result;
}
