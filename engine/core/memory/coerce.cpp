/*
 * coerce.cpp — conversion between modes.
 *
 * Every element goes through the same three steps: a missing value of the
 * source becomes the target's missing value (NA stays NA, another NaN stays
 * NaN where the target can hold one), an infinity becomes the target's
 * infinity (TRUE for logical, the extreme 64-bit values for integer), and
 * anything else is converted by value.  Strings are read as special words
 * (NA, Inf, -Inf, NaN) or as one number followed by nothing but blanks; a
 * string that reads as neither becomes NA and is counted, and the count is
 * reported in one warning after the conversion.
 */
#include "core/evaluator/signals.h"
#include "core/memory/coerce.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/builtins/lists.h"
#include "core/builtins/mode_size.h"
#include "core/builtins/na.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/hooks.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/refcount.h"
#include "core/memory/string_class.h"
#include "core/parse/deparse.h"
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

s_split_note s_split_list = {nullptr, nullptr, nullptr, 0};

namespace {

long navals = 0; /* strings that became NA in the conversion in progress */

bool recursive_mode(long m) { return s_has_components(static_cast<int>(m)); }

/* One source element, classified. */
struct element {
  enum { VALUE, NA, NAN_, POS_INF, NEG_INF } kind;
  double re, im;
  bool exact = false; /* a text that was a whole number: its value is iv */
  s_int iv = 0;
};

const char *blank_skip(const char *t) {
  while (*t == ' ') t++;
  return t;
}

bool word_at_end(const char *t, const char *w) {
  size_t n = std::strlen(w);
  if (std::strncmp(t, w, n) != 0) return false;
  char c = t[n];
  return c == '\0' || c == ' ' || c == '\t' || c == '\n';
}

bool only_blanks(const char *t) {
  while (std::isspace(static_cast<unsigned char>(*t))) t++;
  return *t == '\0';
}

/* A text of decimal digits with an optional sign (and blanks around) read
 * exactly as a 64-bit integer, clamped to the extreme values as a number out
 * of range is; false for any other text and for the NA pattern itself, which
 * the reading as a number takes. */
bool read_whole(const char *text, s_int &out) {
  const char *t = text;
  while (std::isspace(static_cast<unsigned char>(*t))) t++;
  const char *d = t + (*t == '+' || *t == '-');
  if (!std::isdigit(static_cast<unsigned char>(*d))) return false;
  char *end;
  errno = 0;
  long long v = std::strtoll(t, &end, 10);
  if (!only_blanks(end)) return false;
  if (errno == ERANGE) v = *t == '-' ? LLONG_MIN : LLONG_MAX;
  if (v == S_INT_NA) return false;
  out = v;
  return true;
}

/* Reads a string as a number: a special word, or one number with nothing
 * after it but blanks; false when it does not read.  strtod takes the whole
 * number or nothing, where scanf's %lf takes a dangling exponent ("1e" read
 * as 1). */
bool read_number(const char *text, long mode, element &out, s_evaluator *ev) {
  double d;
  if (na_or_inf(text, &d, S_MODE_NUMERIC, ev)) {
    if (test_na(&d, S_MODE_NUMERIC, ev) == 1) out.kind = element::NA;
    else if (std::isnan(d)) out.kind = element::NAN_;
    else if (std::isinf(d)) out.kind = d > 0 ? element::POS_INF : element::NEG_INF;
    else out.kind = element::VALUE, out.re = d;
    return true;
  }
  char *end;
  if (mode == S_MODE_SINGLE) d = std::strtof(text, &end);
  else d = std::strtod(text, &end);
  if (end == text || !only_blanks(end)) return false;
  out.kind = element::VALUE;
  out.re = d;
  out.im = 0;
  if (std::isinf(d)) out.kind = d > 0 ? element::POS_INF : element::NEG_INF;
  else if (mode == S_MODE_INTEGER) out.exact = read_whole(text, out.iv);
  return true;
}

/* Reads a string as a complex number: "1+2i", "1e3-4.5i", "3i", "2", with
 * blanks before and after.  The imaginary part of a two-part text begins
 * with its sign right after the real part, and the final "i" follows a
 * number directly: "1+i", "1 + 2i" or "1x2i" are not numbers. */
bool read_complex(const char *text, element &out) {
  char *end;
  double a = std::strtod(text, &end);
  if (end == text) return false;
  out.kind = element::VALUE;
  if (only_blanks(end)) {
    out.re = a;
    out.im = 0;
    return true;
  }
  if (*end == 'i' && only_blanks(end + 1)) {
    out.re = 0;
    out.im = a;
    return true;
  }
  if (*end != '+' && *end != '-') return false;
  const char *second = end;
  double b = std::strtod(second, &end);
  if (end == second || *end != 'i' || !only_blanks(end + 1)) return false;
  out.re = a;
  out.im = b;
  return true;
}

/* Reads a string as a logical value: T, TRUE, F or FALSE in any case, and NA
 * in capitals, after leading blanks; an empty text is NA. */
bool read_logical(const char *t, element &out) {
  t = blank_skip(t);
  out.kind = element::VALUE;
  if (!strcasecmp(t, "T") || !strcasecmp(t, "TRUE")) {
    out.re = 1;
    return true;
  }
  if (!strcasecmp(t, "F") || !strcasecmp(t, "FALSE")) {
    out.re = 0;
    return true;
  }
  if (!*t || !std::strcmp(t, "NA")) {
    out.kind = element::NA;
    return true;
  }
  return false;
}

/* Element i of an atomic source. */
element get(s_object *x, long i, long target, int fail, s_evaluator *ev) {
  element e{element::VALUE, 0, 0};
  switch (x->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER: {
      s_int v = x->value.Long[i];
      if (v == S_INT_NA) e.kind = element::NA;
      else e.re = static_cast<double>(v);
      return e;
    }
    case S_MODE_SINGLE: {
      float *p = &x->value.Float[i];
      int k = test_na(p, S_MODE_SINGLE, ev);
      if (k == 1) e.kind = element::NA;
      else if (k == 2) e.kind = element::NAN_;
      else if (std::isinf(*p)) e.kind = *p > 0 ? element::POS_INF : element::NEG_INF;
      else e.re = *p;
      return e;
    }
    case S_MODE_NUMERIC: {
      double *p = &x->value.Double[i];
      int k = test_na(p, S_MODE_NUMERIC, ev);
      if (k == 1) e.kind = element::NA;
      else if (k == 2) e.kind = element::NAN_;
      else if (std::isinf(*p)) e.kind = *p > 0 ? element::POS_INF : element::NEG_INF;
      else e.re = *p;
      return e;
    }
    case S_MODE_COMPLEX: {
      s_complex_struct *p = &x->value.Complex[i];
      int k = test_na(p, S_MODE_COMPLEX, ev);
      if (k & 1) e.kind = element::NA;
      else if (k) e.kind = element::NAN_;
      else if (std::isinf(p->re)) e.kind = p->re > 0 ? element::POS_INF : element::NEG_INF;
      e.re = p->re;
      e.im = p->im;
      return e;
    }
    case S_MODE_CHARACTER: {
      const char *t = x->value.Char[i];
      if (!t || t == s_na_string) {
        e.kind = element::NA;
        return e;
      }
      bool ok;
      if (target == S_MODE_LOGICAL) ok = read_logical(t, e);
      else if (target == S_MODE_COMPLEX) ok = read_complex(t, e);
      else ok = read_number(t, target, e, ev);
      if (!ok) {
        if (fail) na_fail(S_MODE_CHARACTER, target);
        e.kind = element::NA;
        navals++;
      }
      return e;
    }
    default:
      return e;
  }
}

/* Stores an element into element i of an atomic target. */
void put(s_object *y, long i, const element &e, s_evaluator *ev) {
  long m = y->mode;
  void *p;
  switch (m) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
      p = &y->value.Long[i];
      break;
    case S_MODE_SINGLE:
      p = &y->value.Float[i];
      break;
    case S_MODE_NUMERIC:
      p = &y->value.Double[i];
      break;
    default:
      p = &y->value.Complex[i];
  }
  if (e.kind == element::NA) {
    set_na3(p, m, 1, ev);
    return;
  }
  if (e.kind == element::NAN_) {
    set_na3(p, m, (m == S_MODE_LOGICAL || m == S_MODE_INTEGER) ? 1 : 2, ev);
    return;
  }
  if (e.kind == element::POS_INF || e.kind == element::NEG_INF) {
    if (m == S_MODE_COMPLEX) {
      y->value.Complex[i].re = e.kind == element::POS_INF ? HUGE_VAL : -HUGE_VAL;
      y->value.Complex[i].im = e.im;
      return;
    }
    if (m == S_MODE_LOGICAL) {
      y->value.Long[i] = 1;
      return;
    }
    set_inf(p, m, e.kind == element::NEG_INF ? -1 : 1, ev);
    return;
  }
  switch (m) {
    case S_MODE_LOGICAL:
      y->value.Long[i] = (e.re != 0 || e.im != 0) ? 1 : 0;
      break;
    case S_MODE_INTEGER:
      y->value.Long[i] = e.exact ? e.iv : s_int_cast(e.re);
      break;
    case S_MODE_SINGLE:
      y->value.Float[i] = static_cast<float>(e.re);
      break;
    case S_MODE_NUMERIC:
      y->value.Double[i] = e.re;
      break;
    default:
      y->value.Complex[i].re = e.re;
      y->value.Complex[i].im = e.im;
  }
}

/* The text of one atomic element. */
const char *format_element(s_object *x, long i, s_evaluator *ev) {
  char buf[128];
  switch (x->mode) {
    case S_MODE_LOGICAL:
      if (x->value.Long[i] == S_INT_NA) return "NA";
      return x->value.Long[i] ? "TRUE" : "FALSE";
    case S_MODE_INTEGER:
      if (x->value.Long[i] == S_INT_NA) return "NA";
      std::snprintf(buf, sizeof buf, "%ld", x->value.Long[i]);
      break;
    case S_MODE_SINGLE: {
      int k = test_na(&x->value.Float[i], S_MODE_SINGLE, ev);
      if (k == 1) return "NA";
      if (k == 2) return "NaN";
      if (std::isinf(x->value.Float[i])) return x->value.Float[i] > 0 ? "Inf" : "-Inf";
      std::snprintf(buf, sizeof buf, "%.6g", x->value.Float[i]);
      break;
    }
    case S_MODE_NUMERIC: {
      int k = test_na(&x->value.Double[i], S_MODE_NUMERIC, ev);
      if (k == 1) return "NA";
      if (k == 2) return "NaN";
      if (std::isinf(x->value.Double[i])) return x->value.Double[i] > 0 ? "Inf" : "-Inf";
      std::snprintf(buf, sizeof buf, "%.15g", x->value.Double[i]);
      break;
    }
    case S_MODE_COMPLEX: {
      s_complex_struct c = x->value.Complex[i];
      if (test_na(&x->value.Complex[i], S_MODE_COMPLEX, ev) & 1) return "NA";
      std::snprintf(buf, sizeof buf, "%.15g%s%.15gi", c.re, std::signbit(c.im) ? "-" : "+",
                    std::fabs(c.im));
      break;
    }
    default:
      return "";
  }
  return c_s_cpy(buf, ev);
}

/* The text of a component of a recursive object, as one line. */
const char *deparse_component(s_object *x, s_evaluator *ev) {
  std::vector<std::string> lines = deparse_lines(x, ev);
  std::string joined;
  for (size_t i = 0; i < lines.size(); i++) {
    if (i) joined += " ";
    joined += lines[i];
  }
  return c_s_cpy(joined.c_str(), ev);
}

const char *mode_text(long mode, s_evaluator *ev) { return token_name(mode, ev); }

/* The converter proper, giving a new object (or the source for equal modes). */
s_object *convert(s_object *x, long mode, int fail, s_evaluator *ev) {
  long from = x->mode;
  long n = x->length;
  bool from_atomic = s_is_atomic_mode(static_cast<int>(from)) && from != S_MODE_RAW;
  bool numeric_target = mode == S_MODE_LOGICAL || mode == S_MODE_INTEGER || mode == S_MODE_SINGLE ||
                        mode == S_MODE_NUMERIC || mode == S_MODE_COMPLEX;
  if (from == S_MODE_NULL || from == S_MODE_MISSING) return alcvec(mode, 0, ev);
  if (from == S_MODE_NAME || from == S_MODE_SYSTEM) {
    if (mode == S_MODE_CHARACTER) {
      s_object *y = alcvec(S_MODE_CHARACTER, 1, ev);
      y->value.Char[0] = c_s_cpy(x->value.name ? x->value.name : "", ev);
      return y;
    }
    if (recursive_mode(mode)) {
      s_object *y = alcvec(mode, 1, ev);
      y->value.tree[0] = x;
      return y;
    }
    return alcvec(mode, 0, ev);
  }
  if (from == S_MODE_RAW) {
    if (recursive_mode(mode)) {
      s_object *y = alcvec(mode, 1, ev);
      s_object *h = New_vector(ev);
      *h = *x;
      h->Type = S_HDR_ORDINARY;
      y->value.tree[0] = h;
      return y;
    }
    S_error_ev(ev, "can't coerce RAW data object to \"%s\"", mode_text(mode, ev));
  }
  if (mode == S_MODE_NAME) {
    s_name *nm = make_name(string_value(x, ev), ev);
    return make_name_object(nm, ev);
  }
  if (from_atomic && numeric_target) {
    s_object *y = alcvec_u(mode, n, ev);
    for (long i0 = 0; i0 < n; i0 += 0x10000) {  // 10^8 values take seconds: an interrupt is taken between blocks
      if (SignalPending) process_signal();
      for (long i = i0; i < std::min(n, i0 + 0x10000); i++) put(y, i, get(x, i, mode, fail, ev), ev);
    }
    y->name = x->name;
    return y;
  }
  if (mode == S_MODE_CHARACTER) {
    s_object *y = alcvec(S_MODE_CHARACTER, n, ev);
    if (from_atomic) {
      for (long i0 = 0; i0 < n; i0 += 0x10000) {  // 10^8 numbers take a minute: an interrupt is taken between blocks
        if (SignalPending) process_signal();
        for (long i = i0; i < std::min(n, i0 + 0x10000); i++) y->value.Char[i] = const_cast<char *>(format_element(x, i, ev));
      }
    } else if (recursive_mode(from)) {
      bool borrowed = false;  // a text that its component's data owns
      for (long i = 0; i < n; i++) {
        s_object *c = s_el(x, i);
        if (c->mode == S_MODE_CHARACTER && c->length == 1) {
          y->value.Char[i] = c->value.Char[0];
          borrowed = borrowed || S_is_removable_char(c, ev);
        } else {
          y->value.Char[i] = const_cast<char *>(deparse_component(c, ev));
        }
      }
      // such texts go with the list: the result keeps copies of them
      if (borrowed) S_copy_strings(y, y, ev);
    } else {
      y->length = 0;
    }
    y->name = x->name;
    return y;
  }
  if (numeric_target) {
    if (n == 0) return alcvec(mode, 0, ev);
    const char *target_word = mode == S_MODE_LOGICAL   ? "logical"
                              : mode == S_MODE_INTEGER ? "integer"
                              : mode == S_MODE_SINGLE  ? "single"
                              : mode == S_MODE_NUMERIC ? "double"
                                                       : "complex";
    if (recursive_mode(from)) {
      /* A list whose components are all of length one converts by element. */
      s_object *y = alcvec_u(mode, n, ev);
      for (long i = 0; i < n; i++) {
        s_object *c = s_el(x, i);
        while (c->mode == S_MODE_STRUCTURE && c->length > 0) c = s_el(c, 0);
        if (!(s_is_atomic_mode(c->mode) && c->mode != S_MODE_RAW && c->length == 1))
          S_error_ev(ev, "Cannot coerce mode %s to %s", mode_text(from, ev), target_word);
        put(y, i, get(c, 0, mode, fail, ev), ev);
      }
      return y;
    }
    S_error_ev(ev, "Cannot coerce mode %s to %s", mode_text(from, ev), target_word);
  }
  /* Other targets: lists, structures, language modes, NULL, raw. */
  if (!recursive_mode(mode)) return alcvec(mode, 0, ev);
  if (recursive_mode(from)) {
    s_object *y = copy_lev(x, 0, nullptr, ev);
    y->mode = static_cast<int>(mode);
    return y;
  }
  s_object *y = alcvec(mode, n, ev);
  s_split_elements(x, y->value.tree, ev);
  if (mode == S_MODE_LIST) s_split_list = {y, y->value.tree, ev, ev->_Nframe};
  // Texts that x's data owns go when x does: each component gets a copy of
  // its own, as an extract of such strings does.
  if (from == S_MODE_CHARACTER && S_is_removable_char(x, ev))
    for (long i = 0; i < n; i++) S_copy_strings(y->value.tree[i], y->value.tree[i], ev);
  return y;
}

}  // namespace

s_object *coedata(s_object *obj, long mode, int fail, int copy, s_evaluator *ev) {
  if (mode == S_MODE_ANY) mode = obj->mode;
  if (obj->length < min_length(mode))
    S_error_ev(ev, "Invalid data to convert from \"%s\" to \"%s\" (too short)",
               obj->Class && obj->Class->name ? obj->Class->name : token_name(obj->mode, ev),
               token_name(mode, ev));
  if (obj->mode == mode) return obj;
  long saved = navals;
  navals = 0;
  long from = obj->mode;
  s_object *result = convert(obj, mode, fail, ev);
  long count = navals;
  navals = saved;
  result->mode = static_cast<int>(mode);
  result->Class = token_class(mode, ev);
  if (copy == 0 && result != obj) {
    s_object *holder = obj->frame;
    bool counted_new = s_has_counted_data(result);
    if (holder && counted_new) incr_ref_count(result, 0, holder, ev);
    s_object old = *obj;
    char *name = obj->name;
    int type = obj->Type;
    *obj = *result;
    obj->name = name;
    obj->Type = type;
    obj->frame = holder;
    if (holder && old.value.Long != obj->value.Long && s_has_counted_data(&old) && holder != cons_frame)
      do_decr_ref_count(&old, 0, nullptr, 1, 0, ev);
    result = obj;
  } else if (result != obj && (!result->name || !result->name[0])) {
    result->name = obj->name;
  }
  if (count > 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%ld missing values generated coercing from %s to %s", count,
                  token_name(from, ev), token_name(mode, ev));
    Warning(buf, nullptr, ev);
  }
  return result;
}

s_object *coevec(s_object *obj, long mode, int fail, int copy, s_evaluator *ev) {
  stack_guard("coevec");
  if (ev->_S_options && ev->_S_options->Check) Sanity(obj, "Vector argument to coevec", ev);
  if (copy == 63) copy = obj->frame ? 1 : 0;
  // A "string" object stands for the character vector of its strings.
  if (obj->mode > S_MODE_CHARACTER && obj->mode != S_MODE_STRUCTURE && is_string_object(obj, ev)) {
    s_object *chars = s_string_to_character(obj);
    return mode == S_MODE_CHARACTER || mode == S_MODE_ANY ? chars : coedata(chars, mode, fail, 0, ev);
  }
  if (obj->mode != S_MODE_STRUCTURE) return coedata(obj, mode, fail, copy, ev);
  obj = s_string_data_to_character(obj);  // a structure of strings: its character data
  if (obj->length == 0)
    S_error_ev(ev, "Invalid structure (class \"%s\"): no data",
               obj->Class && obj->Class->name ? obj->Class->name : "structure");
  long idx = 1;
  s_object *data = x_data_slot(obj, &idx, ev);
  if (copy == 0 && mode != S_MODE_ANY && data->mode != mode) {
    s_object *h = New_vector(ev);
    *h = *data;
    h->Type = S_HDR_ORDINARY;
    // The temporary holds no count of the data: converting it in place must
    // not take away the count that the structure's own component holds.
    h->frame = nullptr;
    data = h;
  }
  s_object *result = coedata(data, mode, fail, copy, ev);
  s_object *names = nullptr;
  for (long i = 0; i < obj->length; i++)
    if (obj->value.tree[i]->name && std::strcmp(obj->value.tree[i]->name, ".Names") == 0)
      names = obj->value.tree[i];
  if (names && recursive_mode(result->mode)) {
    s_object *r = copy ? copy_lev(result, 0, nullptr, ev) : copy_lev(result, 0, nullptr, ev);
    s_object *nm = coevec(names, S_MODE_CHARACTER, 0, 1, ev);
    if (nm->length != r->length)
      S_error_ev(ev, "inconsistent names: vector has %ld elements but %ld names", r->length,
                 nm->length);
    for (long i = 0; i < r->length; i++) {
      s_object *h = s_header_for_object(s_el(r, i), nullptr, ev);
      h->name = const_cast<char *>(make_name(nm->value.Char[i], ev)->text);
      r->value.tree[i] = h;
    }
    result = r;
  }
  return result;
}

int coerce_to(long mode_a, long mode_b, s_evaluator *ev) {
  int a = static_cast<int>(mode_a == S_MODE_MISSING ? S_MODE_NULL : mode_a);
  int b = static_cast<int>(mode_b == S_MODE_MISSING ? S_MODE_NULL : mode_b);
  int hi = a > b ? a : b, lo = a > b ? b : a;
  if (hi == S_MODE_NAME) return (lo == S_MODE_NAME || s_is_atomic_mode(lo)) ? S_MODE_CHARACTER : S_MODE_EXPRESSION;
  if (lo == S_MODE_NAME) return S_MODE_EXPRESSION;
  if (a == b) return a;
  bool hi_atomic = s_is_atomic_mode(hi), lo_atomic = s_is_atomic_mode(lo);
  if (hi_atomic) {
    if (lo == S_MODE_LIST) return S_MODE_LIST;
    if (hi == S_MODE_COMPLEX) return lo == S_MODE_CHARACTER ? S_MODE_CHARACTER : S_MODE_COMPLEX;
    if (hi == S_MODE_RAW && lo != S_MODE_NULL)
      S_error_ev(ev, "\"%s\" data can't be combined with \"raw\" data", token_name(lo, ev));
    return hi;
  }
  if (!lo_atomic) {
    if (hi == S_MODE_EXPRESSION || lo == S_MODE_EXPRESSION) return S_MODE_EXPRESSION;
    if (hi == 313 || lo == 313) return 313;
    auto expr_flag = [](int m) {
      return m >= S_FIRST_TOKEN && m <= S_LAST_TOKEN && (S_token_info[m - S_FIRST_TOKEN] & S_TOKEN_EXPRESSION);
    };
    if (!expr_flag(hi) && !expr_flag(lo)) return S_MODE_LIST;
    return S_MODE_EXPRESSION;
  }
  return hi;
}

void coestr(s_object *obj, s_evaluator *ev) {
  s_object *copy = New_vector(ev);
  *copy = *obj;
  copy->Type = S_HDR_ORDINARY;
  s_object *s = alcvec(S_MODE_STRUCTURE, 1, ev);
  s->value.tree[0] = copy;
  s->name = obj->name;
  s->frame = obj->frame;
  s->Type = obj->Type;
  copy->name = const_cast<char *>(make_name(".Data", ev)->text);
  *obj = *s;
}

const char *coe_name(s_object *obj, s_evaluator *ev) {
  char buf[64];
  switch (obj->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
      std::snprintf(buf, sizeof buf, "%ld", obj->length ? obj->value.Long[0] : 0L);
      return c_s_cpy(buf, ev);
    case S_MODE_SINGLE:
      std::snprintf(buf, sizeof buf, "%g", obj->length ? obj->value.Float[0] : 0.0f);
      return c_s_cpy(buf, ev);
    case S_MODE_NUMERIC:
      std::snprintf(buf, sizeof buf, "%lg", obj->length ? obj->value.Double[0] : 0.0);
      return c_s_cpy(buf, ev);
    case S_MODE_CHARACTER:
      return obj->length ? obj->value.Char[0] : "";
    case S_MODE_NAME:
      return obj->value.name;
    default:
      return c_s_cpy(deparse_one_line(obj, ev).c_str(), ev);
  }
}

int coe_exact_to_int(void *element, long mode) {
  if (mode == S_MODE_LOGICAL || mode == S_MODE_INTEGER) return 1;
  double v;
  if (mode == S_MODE_SINGLE) v = *static_cast<float *>(element);
  else if (mode == S_MODE_NUMERIC) v = *static_cast<double *>(element);
  else return 0;
  if (std::isnan(v) || v != std::floor(v) || v >= 9223372036854775807.0 || v < -9223372036854775808.0)
    return 0;
  s_int i = static_cast<s_int>(v);
  std::memcpy(element, &i, sizeof i);
  return 1;
}

char *encs1(const char *format, const char *text, s_evaluator *ev) {
  size_t n = std::strlen(format) + std::strlen(text) + 1;
  char *buf = static_cast<char *>(S_alloc(static_cast<long>(n), 1, ev));
  std::snprintf(buf, n, format, text);
  return buf;
}

void na_fail(long from_mode, long to_mode) {
  s_evaluator *ev = S_evaluator;
  S_error_ev(ev, "Invalid data for conversion from %s to %s", token_name(from_mode, ev),
             token_name(to_mode, ev));
}

int na_or_inf(const char *text, void *dest, long mode, s_evaluator *ev) {
  const char *t = blank_skip(text);
  if (!*t) {
    set_na(dest, mode, ev);
    return 1;
  }
  if (word_at_end(t, "NA")) {
    set_na(dest, mode, ev);
    return 1;
  }
  if (word_at_end(t, "Inf")) {
    set_inf(dest, mode, 1, ev);
    return 1;
  }
  if (word_at_end(t, "-Inf")) {
    set_inf(dest, mode, -1, ev);
    return 1;
  }
  if (word_at_end(t, "NaN")) {
    set_na3(dest, mode, 2, ev);
    return 1;
  }
  return 0;
}

s_object *pointer_cast(long mode, long length, s_object **obj, int same_storage, int copy,
                       s_evaluator *ev) {
  if (same_storage) {
    if (copy) *obj = copy_data(*obj, nullptr, ev);
    (*obj)->mode = static_cast<int>(mode);
    (*obj)->Class = token_class(mode, ev);
    return *obj;
  }
  s_object *y = alcvec(mode, length, ev);
  y->name = (*obj)->name;
  return y;
}
