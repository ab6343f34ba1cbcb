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
#include <cstdlib>
#include <cstring>
#include <algorithm>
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
  // A result of many wide fields is refused before it is built.
  s_evaluator *ev = S_evaluator;
  long max_block = ev && ev->_S_options ? ev->_S_options->Max_block : 0;
  long want = static_cast<long>(at) + n + 1;
  if (max_block > 0 && want > max_block)
    S_error("Cannot allocate %ld bytes: options(\"object.size\") is %ld", want, max_block);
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
const char *check_specials(s_object *v, long j, s_evaluator *ev) {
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

// One segment of a format: the literal text before its conversion ("%%"
// already collapsed) and the conversion taken apart.  A format is cut into
// its segments the first time an element uses it; later elements with the
// same format reuse them.  Segments are recorded one by one as the first
// element reaches them, so every error comes at the same point as when each
// element parsed its format afresh.
struct Piece {
  enum Kind { END, TAIL, CONV } kind = END;
  std::string lit;
  long offset = 0, len = 0;  // where the segment starts in the format, and its length
  int stars = 0;
  Spec s;
  long width_num = -1, prec_num = -1;  // fixed width and precision as numbers (-1: none)
  // With no '*': the rebuilt specifications, made once.
  std::string spec, word_spec, na_spec, string_spec;
  bool plain_int = false;  // "%d" or "%i" with nothing else: digits written directly
};

// The special-value or NA specification: left adjustment and width only
// (and the precision for a string conversion).
std::string word_spec_of(const Spec &s, const std::string &width, const std::string &prec,
                         bool is_string) {
  std::string spec = "%";
  if (s.flags.find('-') != std::string::npos) spec += '-';
  spec += width;
  if (is_string && s.has_prec) spec += "." + prec;
  return spec + 's';
}

// Cuts the segment of f that starts at offset into a Piece.
Piece next_piece(const char *fstart, long offset, long ai, long nvals) {
  Piece pc;
  pc.offset = offset;
  const char *rest = fstart + offset;
  char conv;
  int stars;
  long len = end_of_next_format(rest, &conv, &stars);
  pc.len = len;
  if (len == 0) return pc;
  if (conv == ' ') {
    pc.kind = Piece::TAIL;
    append_literal(pc.lit, rest, len);
    return pc;
  }
  if (ai + stars + 1 > nvals) S_error("Not enough arguments to match %%'s in format");
  pc.kind = Piece::CONV;
  pc.stars = stars;
  std::string segment(rest, static_cast<size_t>(len));
  size_t pct = segment.rfind('%');
  append_literal(pc.lit, segment.data(), static_cast<long>(pct));
  pc.s = parse_spec(segment, pct, rest);
  const Spec &s = pc.s;
  if (!s.width_star && !s.width.empty()) pc.width_num = std::strtol(s.width.c_str(), nullptr, 10);
  if (!s.prec_star && !s.prec.empty()) pc.prec_num = std::strtol(s.prec.c_str(), nullptr, 10);
  if (stars == 0) {
    const bool is_string = s.conv == 's' || s.conv == 'S';
    pc.spec = "%" + s.flags + s.width;
    if (s.has_prec) pc.spec += "." + s.prec;
    pc.word_spec = word_spec_of(s, s.width, s.prec, is_string);
    pc.na_spec = "%" + s.width + "s";
    pc.string_spec = word_spec_of(s, s.width, s.prec, true);
    pc.plain_int = (s.conv == 'd' || s.conv == 'i') && pc.spec == "%" && s.modifier.empty();
  }
  return pc;
}

// Decimal digits of v appended to out (what "%d" writes).
void append_int(std::string &out, int v) {
  char buf[16];
  char *e = buf + sizeof buf, *p = e;
  unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
  do {
    *--p = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u);
  if (v < 0) *--p = '-';
  out.append(p, static_cast<size_t>(e - p));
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
  // Segments of each format, made on first use (NA formats read as "NA").
  std::vector<std::vector<Piece>> cut(static_cast<size_t>(std::min(formats->length, m)));
  std::string out, spec;
  for (long i = 0; i < m; i++) {
    const long fi = i % formats->length;
    const char *fstart = formats->value.Char[fi];
    if (!fstart || fstart == s_na_string) fstart = "NA";
    std::vector<Piece> &pieces = cut[static_cast<size_t>(fi)];
    out.clear();
    long ai = 0, offset = 0;
    for (size_t k = 0;; k++) {
      if (k == pieces.size()) pieces.push_back(next_piece(fstart, offset, ai, nvals));
      const Piece &pc = pieces[k];
      if (pc.kind == Piece::END) break;
      out += pc.lit;
      if (pc.kind == Piece::TAIL) break;
      offset = pc.offset + pc.len;
      const char *rest = fstart + pc.offset;
      const int stars = pc.stars;
      s_object *&v = a[ai + stars + 1];
      const long j = i % v->length;
      if (pc.plain_int && v->mode == S_MODE_INTEGER && v->value.Long[j] != S_INT_NA) {
        append_int(out, static_cast<int>(static_cast<uint32_t>(v->value.Long[j])));
        ai += 1;
        continue;
      }
      const char *word = check_specials(v, j, ev);
      // The '*' arguments, as integers.
      long star_val[2] = {0, 0};
      for (int k2 = 0; k2 < stars; k2++) {
        s_object *&w = a[ai + 1 + k2];
        if (w->mode != S_MODE_INTEGER) {
          if (w->mode != S_MODE_LOGICAL && w->mode != S_MODE_NUMERIC && w->mode != S_MODE_SINGLE)
            S_error("sprintf cannot deal with this mode of data (%s)", token_name(w->mode, ev));
          w = coevec(w, S_MODE_INTEGER, 0, 1, ev);
        }
        star_val[k2] = w->value.Long[i % w->length];
        check_field(star_val[k2], rest);
      }
      if (pc.width_num > max_field)
        S_error("width or precision %ld too large in '%s'", pc.width_num, rest);
      if (pc.prec_num > max_field)
        S_error("width or precision %ld too large in '%s'", pc.prec_num, rest);
      // Field width and precision as numbers in the rebuilt specification.
      Spec starred;
      const Spec *sp = &pc.s;
      std::string width, prec;
      const std::string *spec_p = &pc.spec, *word_p = &pc.word_spec, *na_p = &pc.na_spec,
                        *string_p = &pc.string_spec;
      std::string word_spec, na_spec, string_spec;
      if (stars > 0) {
        starred = pc.s;
        Spec &s = starred;
        sp = &starred;
        const bool is_string = s.conv == 's' || s.conv == 'S';
        width = s.width_star ? std::to_string(star_val[0]) : s.width;
        prec = s.prec_star ? std::to_string(star_val[s.width_star ? 1 : 0]) : s.prec;
        if (s.width_star && star_val[0] < 0) {
          s.flags += '-';
          width = std::to_string(-star_val[0]);
        }
        // A negative precision is taken as none, as C takes it (written
        // into the specification it would garble the conversion).
        if (s.prec_star && star_val[s.width_star ? 1 : 0] < 0) {
          s.has_prec = false;
          prec.clear();
        }
        spec = "%" + s.flags + width;
        if (s.has_prec) spec += "." + prec;
        word_spec = word_spec_of(s, width, prec, is_string);
        na_spec = "%" + width + "s";
        string_spec = word_spec_of(s, width, prec, true);
        spec_p = &spec, word_p = &word_spec, na_p = &na_spec, string_p = &string_spec;
      }
      const Spec &s = *sp;
      if (word) {
        append(out, *word_p, word);
        ai += stars + 1;
        continue;
      }
      const std::string &mod = s.modifier;
      switch (s.conv) {
        case 'd': case 'i': case 'o': case 'u': case 'x': case 'X': {
          if (v->mode != S_MODE_INTEGER) v = coevec(v, S_MODE_INTEGER, 0, 1, ev);
          s_int x = v->value.Long[j];
          if (x == S_INT_NA) {  // a string that did not read as a number
            append(out, *na_p, "NA");
            break;
          }
          if (mod == "l" || mod == "ll") {
            append(out, *spec_p + "ll" + s.conv, static_cast<long long>(x));
          } else if (mod == "h") {
            append(out, *spec_p + "h" + s.conv, static_cast<int>(static_cast<short>(x)));
          } else if (mod.empty()) {
            if (pc.plain_int)
              append_int(out, static_cast<int>(static_cast<uint32_t>(x)));
            else
              append(out, *spec_p + s.conv, static_cast<int>(static_cast<uint32_t>(x)));
          } else {
            S_error("Bad length modifier '%s' in '%s'", mod.c_str(), rest);
          }
          break;
        }
        case 'e': case 'f': case 'g': case 'E': case 'G': {
          if (!mod.empty() && mod != "l") S_error("Bad length modifier '%s' in '%s'", mod.c_str(), rest);
          if (v->mode != S_MODE_NUMERIC) v = coevec(v, S_MODE_NUMERIC, 0, 1, ev);
          double x = v->value.Double[j];
          if (std::isnan(x)) {
            append(out, *na_p, "NA");
            break;
          }
          append(out, *spec_p + s.conv, x);
          break;
        }
        case 'c': {
          if (!mod.empty()) S_error("Bad length modifier '%s' in '%s'", mod.c_str(), rest);
          if (v->mode != S_MODE_INTEGER) v = coevec(v, S_MODE_INTEGER, 0, 1, ev);
          s_int x = v->value.Long[j];
          if (x == S_INT_NA) {
            append(out, *na_p, "NA");
            break;
          }
          // The byte written is the code's low byte; a NUL would end the
          // string there and silently drop the rest of the result.
          if ((static_cast<uint32_t>(x) & 0xffu) == 0)
            S_error("character code %ld is a NUL byte, which a string cannot hold, in '%s'",
                    static_cast<long>(x), rest);
          append(out, *spec_p + 'c', static_cast<int>(static_cast<uint32_t>(x)));
          break;
        }
        case 's': case 'S': {
          if (!mod.empty()) S_error("Bad length modifier '%s' in '%s'", mod.c_str(), rest);
          if (v->mode != S_MODE_CHARACTER) v = coevec(v, S_MODE_CHARACTER, 0, 1, ev);
          const char *x = v->value.Char[j];
          if (!x) x = "";
          if (x == s_na_string) x = "NA";
          append(out, *string_p, x);
          break;
        }
        case 'p': {
          if (!mod.empty()) S_error("Bad length modifier '%s' in '%s'", mod.c_str(), rest);
          if (v->mode != S_MODE_INTEGER) v = coevec(v, S_MODE_INTEGER, 0, 1, ev);
          s_int x = v->value.Long[j];
          append(out, *spec_p + 'p', reinterpret_cast<void *>(static_cast<uintptr_t>(x)));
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
