/*
 * numeric_util.cpp — log1p, expm1, which.min/which.max and small helpers.
 *
 * log(1 + x) and exp(x) - 1 are the C library's, whose results are correctly
 * rounded to within an ulp near zero where the naive forms lose every digit;
 * the edge values (poles, limits, tiny arguments) are settled here first so
 * they do not depend on the library.
 */
#include "core/builtins/numeric_util.h"

#include <cmath>
#include <limits>

#include "core/builtins/arith_support.h"
#include "core/builtins/na.h"
#include "core/connections/newio.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"

// The order of the tests matters: minus infinity is caught by x < -1, so only plus infinity
// reaches the isinf test.
double S_log1p(double x) {
  if (x != x) return x;
  if (x == -1.0) return -std::numeric_limits<double>::infinity();
  if (x < -1.0) return std::numeric_limits<double>::quiet_NaN();
  if (std::isinf(x)) return x;
  double ax = std::fabs(x);
  // Here x * x / 2 is less than half an ulp of x, so x is already the rounded result, and a
  // negative zero keeps its sign.
  if (ax < 0x1p-54) return x;
  // Two terms of the series are enough: the next, x cubed over 3, is below 2^-59 of x.
  if (ax < 0x1p-29) return x - x * x * 0.5;
  return std::log1p(x);
}

double S_expm1(double x) {
  if (x != x) return x;
  // The bound is the logarithm of the largest double; beyond it exp(x) overflows.
  if (x > 709.782712893384) return std::numeric_limits<double>::infinity();
  // Below about -38.8, exp(x) is under 2^-56, too small to move the result off -1.
  if (x < -56 * 0.6931471805599453) return -1.0;
  if (std::fabs(x) < 0x1p-54) return x;
  return std::expm1(x);
}

s_int S_imin2(s_int a, s_int b) { return a < b ? a : b; }
s_int S_imax2(s_int a, s_int b) { return a > b ? a : b; }
// Equal arguments also give b, which shows only with zeros: S_fmin2(-0.0, 0.0) is 0.0.
double S_fmin2(double a, double b) { return a < b ? a : b; }
double S_fmax2(double a, double b) { return a > b ? a : b; }

// Yields a one-based position, or an empty integer vector when no element qualifies. The
// comparisons are strict, so the first of equal values wins: for 3, NA, 7, 7 the maximum is
// reported at 3.
s_object *S_which_minmax(s_object *call, s_object *arglist) {
  (void)call;
  s_evaluator *ev = S_evaluator;
  if (!arglist || arglist->length != 1)
    S_error_ev(ev, "internal function S_which_minmax called with %ld arguments, expected 1",
               arglist ? arglist->length : 0L);
  s_object *x = bi::data_part(arglist->value.tree[0], ev);
  bool want_max = ev->_sys_index == 138;
  // Stays -1 until a usable element is seen, which also keeps v[best] from being read too early.
  long best = -1;
  if (!x || bi::missing(x)) return alcvec(S_MODE_INTEGER, 0, ev);
  long n = x->length;
  switch (x->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER: {
      const s_int *v = x->value.Long;
      for (long i = 0; i < n; i++) {
        // The integer NA is an ordinary number to the comparison and would compete if it were not
        // skipped.
        if (v[i] == S_INT_NA) continue;
        if (best < 0 || (want_max ? v[i] > v[best] : v[i] < v[best])) best = i;
      }
      break;
    }
    case S_MODE_SINGLE: {
      const float *v = x->value.Float;
      for (long i = 0; i < n; i++) {
        if (v[i] != v[i]) continue;
        if (best < 0 || (want_max ? v[i] > v[best] : v[i] < v[best])) best = i;
      }
      break;
    }
    case S_MODE_NUMERIC: {
      const double *v = x->value.Double;
      for (long i = 0; i < n; i++) {
        // Only a NaN differs from itself. Taken as the first best it would never be replaced,
        // since every comparison with it is false.
        if (v[i] != v[i]) continue;
        if (best < 0 || (want_max ? v[i] > v[best] : v[i] < v[best])) best = i;
      }
      break;
    }
    case S_MODE_NULL:
      break;
    default:
      S_error("Internal error: cannot handle mode %s in .Internal(\"S_which_min_max\")",
              bi::mode_name(x->mode, ev));
  }
  if (best < 0) return alcvec(S_MODE_INTEGER, 0, ev);
  s_object *r = alcvec(S_MODE_INTEGER, 1, ev);
  r->value.Long[0] = best + 1;
  return r;
}

// Fills three places, in the order input, output, error, with -1 for a stream that is not set.
void S_get_std_filenos(s_int *descriptors) {
  s_evaluator *ev = S_evaluator;
  S_newio_FILE *streams[3] = {ev->_S_stdin, ev->_S_stdout, ev->_S_stderr};
  for (int i = 0; i < 3; i++) descriptors[i] = streams[i] ? S_newio_fileno(streams[i]) : -1;
}

void S_white_strings(char **strings, s_int *count, s_int *empty_value, s_int *result) {
  for (s_int i = 0; i < *count; i++) {
    const char *s = strings[i];
    if (!s || !*s) {
      result[i] = *empty_value;
      continue;
    }
    while (*s == ' ' || *s == '\t') s++;
    // The text counts as blank if the skip reached its end: " \t" gives 1, while " a" and a lone
    // newline give 0.
    result[i] = *s == '\0';
  }
}
