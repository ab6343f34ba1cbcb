/*
 * arith_support.cpp — object services of the arithmetic and combining
 * routines: data parts, components by name, common modes and conversion
 * between atomic modes.
 *
 * Conversion keeps the missing-value kind of every element (NA stays NA, a
 * NaN that is not NA stays NaN where the target can hold one) and turns
 * infinities into the target's infinity (TRUE, the extreme 64-bit integers,
 * the signed infinities); other values convert by value, doubles to integer
 * by truncation clamped to the 64-bit range.
 */
#include "core/builtins/arith_support.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

#include "core/builtins/encode.h"
#include "core/builtins/na.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/memory/alloc.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"

namespace bi {

namespace {

// A double truncated toward zero and clamped to the 64-bit range.
inline s_int clamp_to_int(double v) {
  // The literal 9223372036854775807.0 rounds to 2^63 as a double, the first value a 64-bit integer
  // cannot hold, so >= is the exact bound. Casting beyond the range is undefined. A NaN fails both
  // tests and would reach the cast, so callers must deal with missing values first.
  if (v >= 9223372036854775807.0) return INT64_MAX;
  if (v <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<s_int>(v);
}

// Reads element i of an atomic numeric vector as (kind, value, imaginary).
struct element {
  int kind;    // NA kind: 0, 1 NA, 2 NaN
  int inf;     // test_inf result (sign for real modes, flags for complex)
  double re, im;
};

// A mode outside the five cases yields a plain zero, so callers check the mode beforehand, as
// convert does with numeric_mode.
inline element read_element(const s_object *x, long i, s_evaluator *ev) {
  element e{0, 0, 0.0, 0.0};
  switch (x->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER: {
      s_int v = x->value.Long[i];
      // The sentinel is still stored in re as an ordinary double; kind is what marks the element,
      // and it must be looked at before re.
      if (v == S_INT_NA) e.kind = 1;
      e.re = static_cast<double>(v);
      break;
    }
    case S_MODE_SINGLE: {
      float v = x->value.Float[i];
      if (v != v) e.kind = test_na(&v, S_MODE_SINGLE, ev);
      e.inf = std::isinf(v) ? (v > 0 ? 1 : -1) : 0;
      e.re = v;
      break;
    }
    case S_MODE_NUMERIC: {
      double v = x->value.Double[i];
      if (v != v) e.kind = test_na(&v, S_MODE_NUMERIC, ev);
      e.inf = std::isinf(v) ? (v > 0 ? 1 : -1) : 0;
      e.re = v;
      break;
    }
    case S_MODE_COMPLEX: {
      const s_complex_struct &z = x->value.Complex[i];
      // A NaN in either part makes the whole element missing; the low bit of the test_na result
      // decides between NA and NaN.
      if (z.re != z.re || z.im != z.im) e.kind = test_na(&z, S_MODE_COMPLEX, ev) & 1 ? 1 : 2;
      // Only the real part is examined. An infinite imaginary part still converts to TRUE, because
      // write_element tests im for complex sources.
      e.inf = std::isinf(z.re) ? (z.re > 0 ? 1 : -1) : 0;
      e.re = z.re;
      e.im = z.im;
      break;
    }
    default:
      break;
  }
  return e;
}

// Writes a converted element into slot i of an atomic numeric vector.
inline void write_element(s_object *r, long i, const element &e, int from_mode, s_evaluator *ev) {
  void *p = nullptr;
  switch (r->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
      p = &r->value.Long[i];
      break;
    case S_MODE_SINGLE:
      p = &r->value.Float[i];
      break;
    case S_MODE_NUMERIC:
      p = &r->value.Double[i];
      break;
    case S_MODE_COMPLEX:
      p = &r->value.Complex[i];
      break;
  }
  // Missing elements leave here, before any branch casts re: a NaN has no integer value, and for
  // an integer NA re is only the sentinel.
  if (e.kind) {
    set_na3(p, r->mode, e.kind, ev);
    return;
  }
  switch (r->mode) {
    case S_MODE_LOGICAL:
      // With a complex source either part can make the result TRUE, so 0+2i gives 1; for other
      // sources im plays no part.
      r->value.Long[i] = from_mode == S_MODE_COMPLEX ? (e.re != 0 || e.im != 0) : (e.re != 0);
      if (e.inf) r->value.Long[i] = 1;
      break;
    case S_MODE_INTEGER:
      r->value.Long[i] = e.inf ? (e.inf > 0 ? INT64_MAX : INT64_MIN) : clamp_to_int(e.re);
      break;
    case S_MODE_SINGLE:
      r->value.Float[i] = static_cast<float>(e.re);
      break;
    case S_MODE_NUMERIC:
      r->value.Double[i] = e.re;
      break;
    case S_MODE_COMPLEX:
      r->value.Complex[i].re = e.re;
      r->value.Complex[i].im = from_mode == S_MODE_COMPLEX ? e.im : 0.0;
      break;
  }
}

inline bool numeric_mode(long m) {
  return m == S_MODE_LOGICAL || m == S_MODE_INTEGER || m == S_MODE_SINGLE ||
         m == S_MODE_NUMERIC || m == S_MODE_COMPLEX;
}

// A text read as a number: "NA" and unreadable texts give NA.
element parse_text(const char *s, long mode) {
  // The element starts as NA, so each early return below reports a missing value without further
  // work.
  element e{1, 0, 0.0, 0.0};
  if (!s) return e;
  while (*s == ' ') s++;
  // "NA" is matched as a prefix, so "NAN" is NA too, whereas "nan" goes on to strtod and becomes a
  // NaN.
  if (!*s || !std::strncmp(s, "NA", 2)) return e;
  // Logical targets accept just these six spellings, with no trailing blanks; "1" or "yes" stays
  // NA.
  if (mode == S_MODE_LOGICAL) {
    if (!std::strcmp(s, "T") || !std::strcmp(s, "TRUE") || !std::strcmp(s, "true")) e = {0, 0, 1, 0};
    if (!std::strcmp(s, "F") || !std::strcmp(s, "FALSE") || !std::strcmp(s, "false")) e = {0, 0, 0, 0};
    return e;
  }
  char *end = nullptr;
  double v = std::strtod(s, &end);
  while (end && *end == ' ') end++;
  // The number must fill the text up to trailing blanks: "12 " gives 12, while "12abc" leaves end
  // at the "a" and stays NA.
  if (end && !*end && end != s) {
    e.kind = v != v ? 2 : 0;
    e.re = v;
    e.inf = std::isinf(v) ? (v > 0 ? 1 : -1) : 0;
  }
  return e;
}

}  // namespace

// Descends through nested structures to the innermost data. The result is null for a null object
// or an empty structure, so callers test it before use.
s_object *data_part(s_object *x, s_evaluator *ev) {
  (void)ev;
  // The limit ends the walk when a structure contains itself; in that case the object returned is
  // still a structure.
  int guard = 0;
  while (x && x->mode == S_MODE_STRUCTURE && guard++ < 1000) {
    if (x->length < 1) return nullptr;
    s_object *d = x->value.tree[0];
    // For a class marked Virtual the data need not come first, so .Data is looked up by name, with
    // the first component as the fallback.
    if (x->Class && x->Class->Virtual) {
      s_object *slot = component(x, ".Data");
      if (slot) d = slot;
    }
    x = d;
  }
  return x;
}

// The counterpart of data_part: puts d where the innermost data was, changing s itself, and
// returns s. Without a structure to fill, d alone is the result. A structure passed here needs at
// least one component.
s_object *with_data(s_object *s, s_object *d, s_evaluator *ev) {
  if (!s || s->mode != S_MODE_STRUCTURE) return d;
  long k = 0;
  if (s->Class && s->Class->Virtual) {
    long j = component_index(s, ".Data");
    if (j >= 0) k = j;
  }
  s_object *old = s->value.tree[k];
  // The nested structure is changed in place, so the result of the recursive call can be ignored
  // and s keeps its own slot.
  if (old && old->mode == S_MODE_STRUCTURE && old != d) {
    with_data(old, d, ev);
    return s;
  }
  // This overwrites the name in d's own header, so d should not be an object whose name someone
  // else still needs.
  if (d != old) d->name = interned(".Data", ev);
  s->value.tree[k] = d;
  return s;
}

// Returns the first match when names repeat, and -1 for no match, a null object or a mode without
// components. Null and unnamed components are passed over.
long component_index(s_object *x, const char *name) {
  if (!x || !s_has_components(x->mode) || !x->value.tree) return -1;
  for (long i = 0; i < x->length; i++) {
    s_object *c = x->value.tree[i];
    if (c && c->name && !std::strcmp(c->name, name)) return i;
  }
  return -1;
}

s_object *component(s_object *x, const char *name) {
  long i = component_index(x, name);
  return i < 0 ? nullptr : x->value.tree[i];
}

char *interned(const char *text, s_evaluator *ev) {
  // The cast only drops const to suit the name field of a header; the text must not be written
  // through it.
  return const_cast<char *>(make_name(text, ev)->text);
}

// The result does not depend on the argument order, as the modes are sorted first. The basic rule
// is that the larger mode number wins; the tests before each final return are the exceptions.
long common_mode(long a, long b, s_evaluator *ev) {
  if (a == S_MODE_MISSING) a = S_MODE_NULL;
  if (b == S_MODE_MISSING) b = S_MODE_NULL;
  long hi = a > b ? a : b, lo = a > b ? b : a;
  // Names are settled before the equality test below, so that two names combine to character and
  // not to name.
  if (hi == S_MODE_NAME) return (lo == S_MODE_NAME || s_is_atomic_mode(static_cast<int>(lo))) ? S_MODE_CHARACTER : S_MODE_EXPRESSION;
  if (lo == S_MODE_NAME) return S_MODE_EXPRESSION;
  if (hi == lo) return hi;
  bool hi_atomic = s_is_atomic_mode(static_cast<int>(hi));
  bool lo_atomic = s_is_atomic_mode(static_cast<int>(lo));
  if (hi_atomic) {
    if (lo == S_MODE_LIST) return S_MODE_LIST;
    // Character has the lower number here but must still win, since text cannot be held in a
    // complex vector.
    if (hi == S_MODE_COMPLEX) return lo == S_MODE_CHARACTER ? S_MODE_CHARACTER : S_MODE_COMPLEX;
    if (hi == S_MODE_RAW && lo != S_MODE_NULL)
      S_error_ev(ev, "\"%s\" data can't be combined with \"raw\" data", mode_name(lo, ev));
    return hi;
  }
  if (!lo_atomic) {
    if (hi == S_MODE_EXPRESSION || lo == S_MODE_EXPRESSION) return S_MODE_EXPRESSION;
    if (hi == 313 || lo == 313) return 313;
    auto expr_flag = [](long m) {
      return m >= S_FIRST_TOKEN && m <= S_LAST_TOKEN &&
             (S_token_info[m - S_FIRST_TOKEN] & S_TOKEN_EXPRESSION);
    };
    // Two different component modes fall back to a list unless one of them carries the expression
    // flag in the token table.
    if (!expr_flag(hi) && !expr_flag(lo)) return S_MODE_LIST;
    return S_MODE_EXPRESSION;
  }
  if (lo == S_MODE_RAW && hi != S_MODE_LIST && hi != S_MODE_STRUCTURE && !s_has_components(static_cast<int>(hi)))
    S_error_ev(ev, "\"raw\" data can't be combined with \"%s\" data", mode_name(hi, ev));
  return hi;
}

// Returns x itself, not a copy, when there is nothing to convert, so a caller that means to write
// into the result must not assume it is new.
s_object *convert(s_object *x, long mode, s_evaluator *ev) {
  if (mode == S_MODE_ANY || x->mode == mode) return x;
  long n = x->length;
  s_object *r = nullptr;
  if (x->mode == S_MODE_NULL || x->mode == S_MODE_MISSING) {
    r = alcvec(mode, 0, ev);
  } else if (numeric_mode(x->mode) && numeric_mode(mode)) {
    r = fresh_vector(mode, n, ev);
    if (x->mode == S_MODE_INTEGER || x->mode == S_MODE_LOGICAL) {
      if (mode == S_MODE_NUMERIC) {  // the common widening, kept tight
        const s_int *src = x->value.Long;
        double *dst = r->value.Double;
        // This loop bypasses write_element, so it has to translate the integer NA itself; a plain
        // cast would turn it into an ordinary large number.
        for (long i = 0; i < n; i++) dst[i] = src[i] == S_INT_NA ? dNA : static_cast<double>(src[i]);
        r->name = x->name;
        return r;
      }
      if (mode == S_MODE_INTEGER || mode == S_MODE_LOGICAL) {
        // Logical and integer share one storage layout, so the block is copied whole. For logical
        // the values are then reduced to 0 or 1 with NA kept: 5, 0, NA becomes 1, 0, NA.
        std::memcpy(r->value.Long, x->value.Long, sizeof(s_int) * static_cast<size_t>(n));
        if (mode == S_MODE_LOGICAL)
          for (long i = 0; i < n; i++)
            if (r->value.Long[i] != S_INT_NA) r->value.Long[i] = r->value.Long[i] != 0;
        r->name = x->name;
        return r;
      }
    }
    for (long i = 0; i < n; i++) write_element(r, i, read_element(x, i, ev), x->mode, ev);
  } else if (mode == S_MODE_CHARACTER && (s_is_atomic_mode(x->mode) || x->mode == S_MODE_NAME)) {
    r = enc_data(x, ev);
    // Leaving here keeps the closing assignments from changing the header of the caller's own
    // object.
    if (r == x) return x;
  } else if (x->mode == S_MODE_CHARACTER && numeric_mode(mode)) {
    r = alcvec_u(mode, n, ev);
    long bad = 0;
    for (long i = 0; i < n; i++) {
      const char *s = x->value.Char[i];
      element e = parse_text(s, mode);
      // Counts texts that were lost, for one warning after the loop: "abc" or a run of blanks
      // counts, whereas an empty text or one beginning with "NA" becomes missing silently.
      if (e.kind == 1 && s && *s && std::strncmp(s, "NA", 2)) bad++;
      write_element(r, i, e, S_MODE_NUMERIC, ev);
    }
    if (bad)
      S_warning_ev(ev, "%ld missing values generated coercing from %s to %s", bad,
                   mode_name(x->mode, ev), mode_name(mode, ev));
  } else if (s_has_components(static_cast<int>(mode)) && s_is_atomic_mode(x->mode)) {
    r = alcvec(mode, n, ev);
    // Element width in bytes; the remaining modes use 8. For character data it is the pointer that
    // is copied below, not the text.
    size_t w = x->mode == S_MODE_SINGLE ? 4 : x->mode == S_MODE_COMPLEX ? 16 : x->mode == S_MODE_RAW ? 1 : 8;
    for (long i = 0; i < n; i++) {
      // Each element becomes a vector of length one, so the numeric vector 1.5, 2 turns into two
      // components holding 1.5 and 2.
      s_object *e = alcvec(x->mode, 1, ev);
      std::memcpy(e->value.Long, reinterpret_cast<char *>(x->value.Long) + w * static_cast<size_t>(i), w);
      r->value.tree[i] = e;
    }
  } else if (s_has_components(static_cast<int>(mode)) && s_has_components(x->mode)) {
    // Only the header is new: the component array is still the one x uses, so a component replaced
    // through r changes in x as well.
    r = New_vector(ev);
    *r = *x;
    r->Type = S_HDR_ORDINARY;
    r->frame = nullptr;
    r->mode = static_cast<int>(mode);
  } else if (x->length == 0) {
    r = alcvec(mode, 0, ev);
  } else {
    S_error_ev(ev, "Cannot coerce mode %s to %s", mode_name(x->mode, ev), mode_name(mode, ev));
  }
  // Reached by the branches that did not return early. Mode and class are set again because a
  // header copied from x still carries the old ones.
  r->name = x->name;
  r->mode = static_cast<int>(mode);
  r->Class = token_class(mode, ev);
  return r;
}

// Keeps the header, so pointers to x stay valid, and moves the converted data into it. The name
// and frame of x are left as they were.
void convert_in_place(s_object *x, long mode, s_evaluator *ev) {
  s_object *r = convert(x, mode, ev);
  if (r == x) return;
  x->value = r->value;
  x->nalloc = r->nalloc;
  x->length = r->length;
  x->mode = r->mode;
  x->Class = r->Class;
  x->map = nullptr;
}

// Uses the first element and, unlike long_arg, gives no warning about further ones. The cases that
// end in S_error_ev have no return and rely on it not coming back.
int logical_arg(s_object *x, s_evaluator *ev) {
  s_object *d = data_part(x, ev);
  if (!d || missing(d) || d->length < 1) S_error_ev(ev, "No data to interpret as logical value");
  switch (d->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
      if (d->value.Long[0] == S_INT_NA) S_error_ev(ev, "Missing value where logical needed");
      return d->value.Long[0] != 0;
    case S_MODE_SINGLE:
      if (std::isnan(d->value.Float[0])) S_error_ev(ev, "Missing value where logical needed");
      return d->value.Float[0] != 0;
    case S_MODE_NUMERIC:
      if (std::isnan(d->value.Double[0])) S_error_ev(ev, "Missing value where logical needed");
      return d->value.Double[0] != 0;
    case S_MODE_CHARACTER:
      S_error_ev(ev, "Can't interpret character string as logical value");
    default:
      S_error_ev(ev, "Can't evaluate as a logical (mode %s)", mode_name(d->mode, ev));
  }
}

long long_arg(s_object *x, s_evaluator *ev) {
  s_object *d = data_part(x, ev);
  if (!d || missing(d) || d->length < 1) S_error_ev(ev, "No data to interpret as numerical value");
  if (d->length > 1)
    S_warning_ev(ev, "Numerical expression has %ld elements: only the first used", d->length);
  if (d->mode == S_MODE_LOGICAL || d->mode == S_MODE_INTEGER) {
    if (d->value.Long[0] == S_INT_NA) S_error_ev(ev, "Missing value where number needed");
    // Integers are returned directly, since a detour through double loses digits above 2^53:
    // 9007199254740993 would come back as 9007199254740992.
    return d->value.Long[0];
  }
  double v = double_arg(d, ev);
  // The clamp needs a value that is not NaN, which double_arg ensures by raising an error for one.
  return clamp_to_int(v);
}

double double_arg(s_object *x, s_evaluator *ev) {
  s_object *d = data_part(x, ev);
  if (!d || missing(d) || d->length < 1) S_error_ev(ev, "No data to interpret as numerical value");
  double v;
  switch (d->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
      if (d->value.Long[0] == S_INT_NA) S_error_ev(ev, "Missing value where number needed");
      return static_cast<double>(d->value.Long[0]);
    case S_MODE_SINGLE:
      v = d->value.Float[0];
      break;
    case S_MODE_NUMERIC:
      v = d->value.Double[0];
      break;
    default: {
      // Text takes this path: "3.5" gives 3.5, while "abc" becomes NA with a warning from convert
      // and then fails the isnan test below.
      s_object *c = convert(d, S_MODE_NUMERIC, ev);
      if (c->length < 1) S_error_ev(ev, "Can't evaluate as a number (from mode %s)", mode_name(d->mode, ev));
      v = c->value.Double[0];
    }
  }
  if (std::isnan(v)) S_error_ev(ev, "Missing value where number needed");
  return v;
}

s_object *fresh_vector(long mode, long length, s_evaluator *ev) {
  s_object *r = alcvec_u(mode, length, ev);
  // 2 MiB, the huge page size assumed here. The advice starts at four times that, 8 MiB or 1048576
  // elements of 8 bytes.
  const size_t huge = size_t(2) << 20;
  size_t bytes = static_cast<size_t>(length) * 8;
  if (bytes >= 4 * huge && r->value.Long) {
    uintptr_t start = reinterpret_cast<uintptr_t>(r->value.Long);
    // The start is rounded up and the end down to whole huge pages. An 8 MiB block starting at 3
    // MiB ends at 11 MiB, so the range from 4 to 10 MiB is advised.
    uintptr_t first = (start + huge - 1) & ~(huge - 1);
    uintptr_t last = (start + bytes) & ~(huge - 1);
    // The result is ignored because this is only a hint; if it is refused, the vector works on
    // ordinary pages.
    if (last > first) madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
  }
  return r;
}

// Copies the bytes of the data block, so it suits modes whose elements hold no pointers;
// private_object sends character vectors to copy_data instead.
s_object *plain_copy(s_object *x, s_evaluator *ev) {
  size_t w = x->mode == S_MODE_SINGLE ? 4 : x->mode == S_MODE_COMPLEX ? 16 : x->mode == S_MODE_RAW ? 1 : 8;
  s_object *r = fresh_vector(x->mode, x->length, ev);
  if (x->length > 0)
    std::memcpy(r->value.Long, x->value.Long, w * static_cast<size_t>(x->length));
  r->Class = x->Class;
  if (x->name && x->name[0]) r->name = x->name;
  return r;
}

namespace {
// True when the header's data block is counted and not this header's alone.
bool shared_block(const s_object *h) {
  // A mapped header counts as shared whatever its reference count, and a null header as not
  // shared.
  if (!h || h->map) return h && h->map;
  if (!h->value.Long || !s_is_counted_mode(h->mode)) return false;
  // A count of zero means that this header is the only holder, so any other value calls for a copy
  // before writing.
  return quick_ref_count(h->value.Long) != 0;
}
}  // namespace

// Call this before writing into an object and use the result in its place: it is x itself when
// nothing is shared, otherwise a copy.
s_object *private_object(s_object *x, s_evaluator *ev) {
  if (!x) return x;
  bool copy = x->frame || shared_block(x);
  // A structure's components have headers and blocks of their own, so one shared component is
  // enough to copy the whole. Only direct components are examined.
  if (!copy && x->mode == S_MODE_STRUCTURE && x->value.tree)
    for (long i = 0; i < x->length && !copy; i++) {
      s_object *c = x->value.tree[i];
      copy = c && (c->frame || shared_block(c));
    }
  if (!copy) return x;
  if (s_is_atomic_mode(x->mode) && x->mode != S_MODE_CHARACTER && x->mode != S_MODE_NULL)
    return plain_copy(x, ev);
  return copy_data(x, nullptr, ev);
}

// Gives a second header over the same data without copying it. Neither holder should then write to
// the data directly; private_object is the way to get a separate copy.
s_object *shared_header(s_object *x, s_evaluator *ev) {
  s_object *h = New_vector(ev);
  *h = *x;
  h->Type = S_HDR_ORDINARY;
  h->frame = nullptr;
  // The count is raised only after the header has been filled in, since h has no link to x's data
  // block before the assignment.
  incr_ref_count(h, 0, nullptr, ev);
  return h;
}

const char *mode_name(long mode, s_evaluator *ev) { return token_name(mode, ev); }

}  // namespace bi
