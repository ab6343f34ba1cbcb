/*
 * extremes.cpp — minima, maxima and ranges of every column or row in three
 * storage modes; tests and counts of missing values; sortedness tests.
 *
 * The extremes inspect no value for being missing: the minimum replaces its
 * running value by each later element strictly below it, the maximum keeps
 * its running value only while it is strictly above the next element, so a
 * NaN follows those comparison rules.  An empty dimension gives NA results.
 * The sortedness tests report 1 at the first pair out of order; a pair
 * holding a NaN never counts as out of order.  Integers compare by value, so
 * the integer NA orders where its value puts it.
 */
#include <cmath>
#include <cstring>

#include "core/builtins/encode.h"
#include "core/evaluator/errors.h"
#include "core/interface/arg_check.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/object.h"
#include "stats/classic/classic.h"

namespace {

template <class T> T na_value();
template <> double na_value<double>() {
  const uint64_t b = 0x7fffffff7fffffffULL;
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}
template <> float na_value<float>() {
  const uint32_t b = 0x7ff00001U;
  float f;
  std::memcpy(&f, &b, sizeof f);
  return f;
}
template <> s_int na_value<s_int>() { return S_INT_NA; }

/* kind: 0 minima, 1 maxima, 2 ranges, over `lines` lines of `len` values
 * each, line k starting at x + k*lstep with values `stride` apart. */
template <class T>
void extremes(const T *x, long lines, long len, long lstep, long stride, T *result, int kind) {
  if (len <= 0) {
    const long count = kind == 2 ? 2 * lines : lines;
    for (long k = 0; k < count; ++k) result[k] = na_value<T>();
    return;
  }
  for (long k = 0; k < lines; ++k) {
    const T *p = x + k * lstep;
    T lo = p[0], hi = p[0];
    for (long i = 1; i < len; ++i) {
      const T v = p[i * stride];
      if (v < lo) lo = v;
      if (!(hi > v)) hi = v;
    }
    if (kind == 0)
      result[k] = lo;
    else if (kind == 1)
      result[k] = hi;
    else {
      result[2 * k] = lo;
      result[2 * k + 1] = hi;
    }
  }
}

/* Not sorted when some adjacent pair (a, b) = (x[k-1], x[k]) is out of order. */
template <class T, class Less, class LessEq>
s_int not_sorted(s_int n, const T *x, bool increasing, bool strictly, Less lt, LessEq le) {
  for (s_int k = 1; k < n; ++k) {
    const T &a = x[k - 1], &b = x[k];
    bool bad;
    if (increasing)
      bad = strictly ? le(b, a) : lt(b, a);
    else
      bad = strictly ? le(a, b) : lt(a, b);
    if (bad) return 1;
  }
  return 0;
}

// The arguments of a row or column extreme: an nr by nc matrix and a value
// per line (two per line for the ranges).
void check_extremes(const char *routine, s_int *nr, s_int *nc, const void *x, const void *r, bool rows,
                    int per_line) {
  const s_arg_check check(routine);
  const double rn = check.size(nr, "nr"), cn = check.size(nc, "nc");
  check(x, rn * cn, "x");
  check(r, (rows ? rn : cn) * per_line, "r");
}

// The arguments of a pass over one vector: n values of x.
void check_vector(const char *routine, s_int *n, const void *x) {
  const s_arg_check check(routine);
  check(x, check.size(n, "n"), "x");
}

// The arguments of a sortedness test: n values of x, the two flags, the result.
void check_sorted(const char *routine, s_int *n, const void *x, const s_int *increasing, const s_int *strictly,
                  const s_int *result) {
  const s_arg_check check(routine);
  check(x, check.size(n, "n"), "x");
  check(increasing, 1, "increasing");
  check(strictly, 1, "strictly");
  check(result, 1, "result");
}
}  // namespace

#define EXTREME(name, kind, T, rows, what, per)                                      \
  void name##_##kind(s_int *nr, s_int *nc, T *x, T *r) {                              \
    check_extremes(#name "_" #kind, nr, nc, x, r, rows, per);                          \
    if (rows)                                                                          \
      extremes(x, *nr, *nc, 1, *nr, r, what);                                          \
    else                                                                               \
      extremes(x, *nc, *nr, *nr, 1, r, what);                                          \
  }
#define EXTREMES(kind, T)                       \
  EXTREME(S_colMins, kind, T, false, 0, 1)      \
  EXTREME(S_colMaxs, kind, T, false, 1, 1)      \
  EXTREME(S_colRanges, kind, T, false, 2, 2)    \
  EXTREME(S_rowMins, kind, T, true, 0, 1)       \
  EXTREME(S_rowMaxs, kind, T, true, 1, 1)       \
  EXTREME(S_rowRanges, kind, T, true, 2, 2)
EXTREMES(double, double)
EXTREMES(single, float)
EXTREMES(integer, s_int)
#undef EXTREMES
#undef EXTREME

void S_anyMissing_DOUBLE(s_int *n, double *x) {
  check_vector("S_anyMissing_DOUBLE", n, x);
  s_int any = 0;
  for (s_int i = 0; i < *n && !any; ++i) any = std::isnan(x[i]);
  *n = any;
}
void S_anyMissing_REAL(s_int *n, float *x) {
  check_vector("S_anyMissing_REAL", n, x);
  s_int any = 0;
  for (s_int i = 0; i < *n && !any; ++i) any = std::isnan(x[i]);
  *n = any;
}
void S_anyMissing_INT(s_int *n, s_int *x) {
  check_vector("S_anyMissing_INT", n, x);
  s_int any = 0;
  for (s_int i = 0; i < *n && !any; ++i) any = x[i] == S_INT_NA;
  *n = any;
}
void S_numberMissing_DOUBLE(s_int *n, double *x) {
  check_vector("S_numberMissing_DOUBLE", n, x);
  s_int count = 0;
  for (s_int i = 0; i < *n; ++i) count += std::isnan(x[i]) ? 1 : 0;
  *n = count;
}
void S_numberMissing_REAL(s_int *n, float *x) {
  check_vector("S_numberMissing_REAL", n, x);
  s_int count = 0;
  for (s_int i = 0; i < *n; ++i) count += std::isnan(x[i]) ? 1 : 0;
  *n = count;
}
void S_numberMissing_INT(s_int *n, s_int *x) {
  check_vector("S_numberMissing_INT", n, x);
  s_int count = 0;
  for (s_int i = 0; i < *n; ++i) count += x[i] == S_INT_NA ? 1 : 0;
  *n = count;
}

s_object *S_anyMissing(s_object *, s_object *args, s_evaluator *ev) {
  if (!args || args->length < 1) S_error_ev(ev, "Need an input argument");
  s_object *data = coevec(args->value.tree[0], S_MODE_ANY, 0, 63, ev);
  const int has = s_has_nas(data, ev);
  s_object *answer = alcvec(S_MODE_LOGICAL, 1, ev);
  answer->value.Long[0] = has ? 1 : 0;
  return answer;
}

void S_notSorted(s_int *n, double *x, s_int *increasing, s_int *strictly, s_int *result) {
  check_sorted("S_notSorted", n, x, increasing, strictly, result);
  *result = not_sorted(
      *n, x, *increasing != 0, *strictly != 0, [](double a, double b) { return a < b; },
      [](double a, double b) { return a <= b; });
}

void S_notSorted_integer(s_int *n, s_int *x, s_int *increasing, s_int *strictly, s_int *result) {
  check_sorted("S_notSorted_integer", n, x, increasing, strictly, result);
  *result = not_sorted(
      *n, x, *increasing != 0, *strictly != 0, [](s_int a, s_int b) { return a < b; },
      [](s_int a, s_int b) { return a <= b; });
}

void S_notSorted_logical(s_int *n, s_int *x, s_int *increasing, s_int *strictly, s_int *result) {
  check_sorted("S_notSorted_logical", n, x, increasing, strictly, result);
  if (*strictly && *n > 2) {
    *result = 1;
    return;
  }
  if (*strictly && *n == 2) {
    *result = *increasing ? (x[0] >= x[1]) : (x[1] >= x[0]);
    return;
  }
  *result = not_sorted(
      *n, x, *increasing != 0, false, [](s_int a, s_int b) { return a < b; },
      [](s_int a, s_int b) { return a <= b; });
}

int less_than_ch(const char *a, const char *b) {
  for (;; ++a, ++b) {
    const signed char ca = (signed char)*a, cb = (signed char)*b;
    if (ca == 0) return cb != 0;  // a proper prefix orders first
    if (cb == 0) return 0;
    if (ca != cb) return ca < cb;
  }
}

int less_equal_ch(const char *a, const char *b) { return !less_than_ch(b, a); }

void S_notSorted_character(s_int *n, char **x, s_int *increasing, s_int *strictly, s_int *result) {
  check_sorted("S_notSorted_character", n, x, increasing, strictly, result);
  *result = not_sorted(
      *n, (const char *const *)x, *increasing != 0, *strictly != 0,
      [](const char *a, const char *b) { return less_than_ch(a, b) != 0; },
      [](const char *a, const char *b) { return less_equal_ch(a, b) != 0; });
}
