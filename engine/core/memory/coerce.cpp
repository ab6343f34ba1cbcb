/*
 * coerce.cpp — conversion between modes.
 *
 * This file holds the length bounds of each mode, the common mode of two
 * modes, and the conversion of plain vectors between the atomic modes
 * (logical, integer, single, double, complex, character) with the rules for
 * NA, NaN and infinities.  Structures are converted through their data
 * part.  Objects of classes with slots, deparsing to character and the
 * recursive targets come with the class layer and the deparser.
 */
#include "core/memory/coerce.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/builtins/mode_size.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"

long min_length(long mode) {
  switch (mode) {
    case 257: case 283: case 300: case 301:
      return 1;
    case 260: case 263: case 278: case 279: case 280: case 284: case 289: case 294:
    case 304: case 312: case 315: case 316:
      return 2;
    case 290: case 321:
      return 3;
    default:
      return 0;
  }
}

long max_length(long mode) {
  long size = mode_size(mode);
  if (size == 0) {
    const char *env = std::getenv("S_DEFAULT_ELEMSIZE");
    size = env ? std::strtol(env, nullptr, 10) : 8;
    if (size < 1) size = 8;
  }
  return LONG_MAX / size;
}

int coerce_to(long a, long b, s_evaluator *ev) {
  if (a == S_MODE_MISSING) a = S_MODE_NULL;
  if (b == S_MODE_MISSING) b = S_MODE_NULL;
  long hi = a > b ? a : b, lo = a > b ? b : a;
  bool lo_atomic = s_is_atomic_mode(static_cast<int>(lo));
  if (hi == S_MODE_NAME) return (lo == S_MODE_NAME || lo_atomic) ? S_MODE_CHARACTER : S_MODE_EXPRESSION;
  if (lo == S_MODE_NAME) return S_MODE_EXPRESSION;
  if (hi == lo) return static_cast<int>(hi);
  if (s_is_atomic_mode(static_cast<int>(hi))) {
    if (lo == S_MODE_LIST) return S_MODE_LIST;
    if (hi == S_MODE_COMPLEX) return lo == S_MODE_CHARACTER ? S_MODE_CHARACTER : S_MODE_COMPLEX;
    if (hi == S_MODE_RAW && lo != S_MODE_NULL)
      S_error_ev(ev, "\"%s\" data can't be combined with \"raw\" data", token_name(lo, ev));
    return static_cast<int>(hi);
  }
  if (!lo_atomic) {
    if (hi == S_MODE_EXPRESSION || lo == S_MODE_EXPRESSION) return S_MODE_EXPRESSION;
    if (hi == 313 || lo == 313) return 313;
    if (!s_fills_with_void(static_cast<int>(hi)) && !s_fills_with_void(static_cast<int>(lo)))
      return S_MODE_LIST;
    return S_MODE_EXPRESSION;
  }
  return static_cast<int>(hi);
}

namespace {

const uint64_t NA_BITS = 0x7fffffff7fffffffULL;
const uint32_t NA_SINGLE_BITS = 0x7ff00001U;

double na_double() {
  double d;
  std::memcpy(&d, &NA_BITS, 8);
  return d;
}
float na_single() {
  float f;
  std::memcpy(&f, &NA_SINGLE_BITS, 4);
  return f;
}
bool is_na_double(double d) {
  uint64_t b;
  std::memcpy(&b, &d, 8);
  return b == NA_BITS;
}
bool is_na_single(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b == NA_SINGLE_BITS;
}

// One element read as a double with its kind: 0 value, 1 NA, 2 NaN.
struct num {
  double v;
  int kind;
};

num read_num(const s_object *x, long i) {
  switch (x->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
      if (x->value.Long[i] == S_INT_NA) return {0, 1};
      return {static_cast<double>(x->value.Long[i]), 0};
    case S_MODE_SINGLE: {
      float f = x->value.Float[i];
      if (is_na_single(f)) return {0, 1};
      if (std::isnan(f)) return {0, 2};
      return {f, 0};
    }
    case S_MODE_NUMERIC: {
      double d = x->value.Double[i];
      if (is_na_double(d)) return {0, 1};
      if (std::isnan(d)) return {0, 2};
      return {d, 0};
    }
    case S_MODE_COMPLEX: {
      double re = x->value.Complex[i].re, im = x->value.Complex[i].im;
      if (is_na_double(re) || is_na_double(im)) return {0, 1};
      if (std::isnan(re) || std::isnan(im)) return {0, 2};
      return {re, 0};
    }
    default:
      return {0, 1};
  }
}

s_int int_cast(double d) {
  if (std::isinf(d)) return d > 0 ? LONG_MAX : LONG_MIN;
  if (d >= 9223372036854775808.0) return LONG_MAX;
  if (d < -9223372036854775808.0) return LONG_MIN;
  return static_cast<s_int>(d);
}

// Reads a special word: NA, Inf, -Inf, NaN; 1 when the text was one.
int na_or_inf(const char *s, double *out) {
  while (*s == ' ') s++;
  if (!*s) {
    *out = na_double();
    return 1;
  }
  auto word = [&](const char *w, double v) {
    size_t n = std::strlen(w);
    if (std::strncmp(s, w, n) == 0 && (s[n] == '\0' || std::isspace(static_cast<unsigned char>(s[n])))) {
      *out = v;
      return true;
    }
    return false;
  };
  if (word("NA", na_double()) || word("Inf", HUGE_VAL) || word("-Inf", -HUGE_VAL) ||
      word("NaN", std::nan("")))
    return 1;
  return 0;
}

// Reads a text as a double; returns 0 when it is not a number.
int read_text(const char *s, double *out) {
  if (!s || s == s_na_string) {
    *out = na_double();
    return 1;
  }
  if (na_or_inf(s, out)) return 1;
  char rest[2];
  return std::sscanf(s, "%lf%1s", out, rest) == 1;
}

void format_elem(const s_object *x, long i, char *buf, size_t n) {
  num v = read_num(x, i);
  if (v.kind == 1) {
    std::snprintf(buf, n, "NA");
    return;
  }
  switch (x->mode) {
    case S_MODE_LOGICAL:
      std::snprintf(buf, n, "%s", x->value.Long[i] ? "TRUE" : "FALSE");
      break;
    case S_MODE_INTEGER:
      std::snprintf(buf, n, "%ld", static_cast<long>(x->value.Long[i]));
      break;
    case S_MODE_COMPLEX:
      std::snprintf(buf, n, "%.15g%+.15gi", x->value.Complex[i].re, x->value.Complex[i].im);
      break;
    default:
      if (v.kind == 2)
        std::snprintf(buf, n, "NaN");
      else if (std::isinf(v.v))
        std::snprintf(buf, n, "%s", v.v > 0 ? "Inf" : "-Inf");
      else
        std::snprintf(buf, n, x->mode == S_MODE_SINGLE ? "%.7g" : "%.15g", v.v);
      break;
  }
}

}  // namespace

s_object *coedata(s_object *x, long mode, int fail, int copy, s_evaluator *ev) {
  if (mode == S_MODE_ANY) mode = x->mode;
  if (x->length < min_length(mode))
    S_error_ev(ev, "Invalid data to convert from \"%s\" to \"%s\" (too short)",
               x->Class && x->Class->name ? x->Class->name : "", token_name(mode, ev));
  if (x->mode == mode) return x;
  int from = x->mode;
  long n = x->length;
  if (from == S_MODE_NULL || from == S_MODE_MISSING) return alcvec(mode, 0, ev);
  bool atomic_src = s_is_atomic_mode(from) && from != S_MODE_RAW;
  bool atomic_dst = mode >= S_MODE_LOGICAL && mode <= S_MODE_COMPLEX && mode != S_MODE_LIST;
  if (!atomic_src || !atomic_dst) {
    if (from == S_MODE_NAME && mode == S_MODE_CHARACTER) {
      s_object *r = alcvec(S_MODE_CHARACTER, 1, ev);
      r->value.Char[0] = c_s_cpy(x->value.name, ev);
      return r;
    }
    if (atomic_dst && n > 0)
      S_error_ev(ev, "Cannot coerce mode %s to %s", token_name(from, ev),
                 mode == S_MODE_NUMERIC ? "double" : token_name(mode, ev));
    if (atomic_dst || !s_has_components(static_cast<int>(mode))) return alcvec(mode, 0, ev);
    // A recursive target from an atomic source: one component per element.
    s_object *r = alcvec(mode, n, ev);
    if (s_has_components(from)) {
      for (long i = 0; i < n; i++) r->value.tree[i] = x->value.tree[i];
    } else {
      long w = mode_size(from);
      for (long i = 0; i < n; i++) {
        s_object *el = alcvec(from, 1, ev);
        std::memcpy(el->value.Long, reinterpret_cast<char *>(x->value.Long) + i * w,
                    static_cast<size_t>(w));
        r->value.tree[i] = el;
      }
    }
    return r;
  }
  (void)copy;
  s_object *r = alcvec(mode, n, ev);
  r->name = x->name;
  long navals = 0;
  for (long i = 0; i < n; i++) {
    if (from == S_MODE_CHARACTER) {
      const char *s = x->value.Char[i];
      double d;
      int ok;
      if (mode == S_MODE_CHARACTER) continue;
      if (mode == S_MODE_LOGICAL) {
        ok = 1;
        if (!s || s == s_na_string || !std::strcmp(s, "NA"))
          r->value.Long[i] = S_INT_NA;
        else if (!std::strcmp(s, "TRUE") || !std::strcmp(s, "T") || !std::strcmp(s, "true"))
          r->value.Long[i] = 1;
        else if (!std::strcmp(s, "FALSE") || !std::strcmp(s, "F") || !std::strcmp(s, "false"))
          r->value.Long[i] = 0;
        else
          ok = 0;
        if (!ok) r->value.Long[i] = S_INT_NA;
      } else if (mode == S_MODE_COMPLEX) {
        double re, im;
        int k = s ? std::sscanf(s, "%lf%lf", &re, &im) : 0;
        size_t len = s ? std::strlen(s) : 0;
        while (len > 0 && (s[len - 1] == ' ' || s[len - 1] == '\t')) len--;
        bool imag = len > 0 && s[len - 1] == 'i';
        ok = 1;
        if (k == 1 && imag) {
          r->value.Complex[i] = {0, re};
        } else if (k == 1) {
          r->value.Complex[i] = {re, 0};
        } else if (k == 2 && imag) {
          r->value.Complex[i] = {re, im};
        } else {
          ok = 0;
          r->value.Complex[i] = {na_double(), na_double()};
        }
      } else {
        ok = read_text(s, &d);
        if (!ok) d = na_double();
        if (mode == S_MODE_INTEGER)
          r->value.Long[i] = is_na_double(d) || std::isnan(d) ? S_INT_NA : int_cast(d);
        else if (mode == S_MODE_SINGLE)
          r->value.Float[i] = is_na_double(d) ? na_single() : static_cast<float>(d);
        else
          r->value.Double[i] = d;
      }
      if (!ok) {
        if (fail)
          S_error_ev(ev, "Invalid data for conversion from %s to %s", token_name(from, ev),
                     token_name(mode, ev));
        navals++;
      }
      continue;
    }
    if (mode == S_MODE_CHARACTER) {
      char buf[80];
      if (read_num(x, i).kind == 1) {
        r->value.Char[i] = s_na_string;
        continue;
      }
      format_elem(x, i, buf, sizeof buf);
      r->value.Char[i] = c_s_cpy(buf, ev);
      continue;
    }
    num v = read_num(x, i);
    switch (mode) {
      case S_MODE_LOGICAL:
        if (v.kind)
          r->value.Long[i] = S_INT_NA;
        else if (from == S_MODE_COMPLEX)
          r->value.Long[i] = x->value.Complex[i].re != 0 || x->value.Complex[i].im != 0;
        else
          r->value.Long[i] = v.v != 0;
        break;
      case S_MODE_INTEGER:
        r->value.Long[i] = v.kind ? S_INT_NA : (from <= S_MODE_INTEGER ? x->value.Long[i] : int_cast(v.v));
        break;
      case S_MODE_SINGLE:
        r->value.Float[i] = v.kind == 1 ? na_single() : v.kind == 2 ? std::nanf("") : static_cast<float>(v.v);
        break;
      case S_MODE_NUMERIC:
        r->value.Double[i] = v.kind == 1 ? na_double() : v.kind == 2 ? std::nan("") : v.v;
        break;
      case S_MODE_COMPLEX:
        if (v.kind == 1)
          r->value.Complex[i] = {na_double(), na_double()};
        else
          r->value.Complex[i] = {v.kind == 2 ? std::nan("") : v.v, 0};
        break;
      default:
        break;
    }
  }
  if (from == S_MODE_CHARACTER && mode == S_MODE_CHARACTER) return x;
  if (navals > 0)
    S_warning_ev(ev, "%ld missing values generated coercing from %s to %s", navals,
                 token_name(from, ev), token_name(mode, ev));
  return r;
}

namespace {
// With copy 0 the object's own header takes the result, keeping its identity.
s_object *into_own_header(s_object *x, s_object *r, s_evaluator *ev) {
  if (r == x) return x;
  s_object old = *x;
  s_object *holder = x->frame;
  int type = x->Type;
  char *name = x->name;
  *x = *r;
  x->Type = type;
  x->name = name;
  x->frame = holder;
  bool same_data = old.value.Long == x->value.Long;
  if (holder && !same_data && s_has_counted_data(x)) {
    S_arena *a = s_data_arena(x->value.Long);
    if (a->ref_count >= 0) a->ref_count++;
  }
  if (holder && !same_data && s_has_counted_data(&old)) {
    S_arena *a = s_data_arena(old.value.Long);
    if (a->ref_count > 0) a->ref_count--;
  }
  free_header(r, ev);
  return x;
}
}  // namespace

s_object *coevec(s_object *x, long mode, int fail, int copy, s_evaluator *ev) {
  if (copy == 63) copy = x->frame ? 1 : 0;
  if (x->mode == S_MODE_STRUCTURE) {
    if (x->length == 0 || !x->value.tree)
      S_error_ev(ev, "Invalid structure (class \"%s\"): no data",
                 x->Class && x->Class->name ? x->Class->name : "");
    return coedata(x->value.tree[0], mode, fail, 1, ev);
  }
  s_object *r = coedata(x, mode, fail, copy, ev);
  return copy ? r : into_own_header(x, r, ev);
}
