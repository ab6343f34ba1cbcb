/*
 * range_check.cpp — the quick answer to "do the numbers of this plotting call
 * fit the single precision of the plotting layer?", asked by plot, points,
 * lines and the matrix plots before every call.
 *
 * The S function .single.range gives the full answer (and the message when
 * the numbers do not fit); it walks the arguments in S, which costs far more
 * than the drawing of one point.  S_plot_range_clear looks at the same
 * arguments by the same rules (x and y by name or as the first two unnamed
 * arguments, xlim and ylim by name) and answers TRUE only when it can tell
 * that .single.range would find nothing: every one of them is a plain
 * vector without attributes, not numeric (then skipped, as .single.range
 * skips it) or of numbers whose finite values lie within the range.
 * Anything else (structures, lists, classed objects, missing arguments, NaN
 * that is not NA, numbers near or beyond the limits) answers FALSE, and the
 * caller asks .single.range, which decides exactly as before.
 */
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/builtins/na.h"
#include "core/builtins/object_util.h"
#include "core/memory/alloc.h"
#include "core/parse/tokens.h"

namespace {

constexpr double kBig = 3.4028234663852886e+38;
constexpr double kSmall = 1.1754943508222875e-38;

// A value seen in one argument: the extremes of its finite values.
struct Extent {
  double lo = INFINITY, hi = -INFINITY, big = 0;
  bool infinite = false, nonzero = false;
  void add(double v) {
    if (std::isinf(v)) {
      infinite = true;
      return;
    }
    if (v < lo) lo = v;
    if (v > hi) hi = v;
    double a = std::fabs(v);
    if (a > big) big = a;
    if (v != 0) nonzero = true;
  }
};

// True when the argument certainly passes; false when .single.range must look.
bool passes(const s_object *v, bool limits, s_evaluator *ev) {
  if (!v) return false;
  bool numeric = false;
  switch (v->mode) {
    case S_MODE_NULL:
    case S_MODE_LOGICAL:
    case S_MODE_CHARACTER:
    case S_MODE_COMPLEX:
      break;
    case S_MODE_INTEGER:
    case S_MODE_SINGLE:
    case S_MODE_NUMERIC:
      numeric = true;
      break;
    default:
      return false;  // lists, structures, language objects
  }
  if (v->Class != token_class(v->mode, ev)) return false;  // a classed object
  if (!numeric) return true;                                // skipped, as .single.range skips it
  Extent e;
  for (long i = 0; i < v->length; i++) {
    double x;
    if (v->mode == S_MODE_INTEGER) {
      long k = v->value.Long[i];
      if ((uint64_t)k == S_NA_BITS) continue;
      x = (double)k;
    } else if (v->mode == S_MODE_SINGLE) {
      float f = v->value.Float[i];
      uint32_t b;
      std::memcpy(&b, &f, sizeof b);
      if (b == S_SINGLE_NA_BITS) continue;
      if (std::isnan(f)) return false;
      x = f;
    } else {
      x = v->value.Double[i];
      uint64_t b;
      std::memcpy(&b, &x, sizeof b);
      if (b == S_NA_BITS) continue;
      if (std::isnan(x)) return false;
    }
    e.add(x);
  }
  if (limits && e.infinite) return false;
  if (e.hi < e.lo) return true;  // nothing finite
  // comfortably inside: well below the largest single and its span, and
  // either all zero or with a value well above the smallest normal single
  return e.big < kBig / 4 && e.hi - e.lo < kBig / 4 && (!e.nonzero || e.big > kSmall * 4);
}

}  // namespace

S_EXPORT s_object *S_plot_range_clear(s_object *, s_object *args, s_evaluator *ev) {
  bool clear = true;
  long pos = 0;
  for (long i = 0; clear && args && i < args->length; i++) {
    const s_object *a = args->value.tree[i];
    if (!a || a->mode == S_MODE_MISSING) {
      clear = false;
      break;
    }
    const char *nm = a && a->name ? a->name : "";
    bool limits = false;
    if (!*nm) {
      pos++;
      if (pos > 2) continue;
    } else if (!std::strcmp(nm, "xlim") || !std::strcmp(nm, "ylim")) {
      limits = true;
    } else if (std::strcmp(nm, "x") && std::strcmp(nm, "y")) {
      continue;
    }
    clear = passes(a, limits, ev);
  }
  s_object *r = alcvec(S_MODE_LOGICAL, 1, ev);
  r->value.Long[0] = clear ? 1 : 0;
  return r;
}
