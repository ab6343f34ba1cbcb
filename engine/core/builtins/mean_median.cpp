/*
 * mean_median.cpp — means, trimmed means and medians.
 *
 * The plain mean adds in double precision.  The trimmed mean and the median
 * make only their middle positions final by a partial ordering (`qorder`
 * with the partial positions), so they cost about linear time.
 */
#include "core/builtins/mean_median.h"

#include <cmath>
#include <cstring>

#include "core/builtins/na.h"
#include "core/builtins/sort.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"

namespace {

int dcmp(const void *a, const void *b) {
  double x = *static_cast<const double *>(a), y = *static_cast<const double *>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}
int fcmp(const void *a, const void *b) {
  float x = *static_cast<const float *>(a), y = *static_cast<const float *>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}
int icmp(const void *a, const void *b) {
  s_int x = *static_cast<const s_int *>(a), y = *static_cast<const s_int *>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

s_object *scalar_double(double v, s_evaluator *ev) {
  s_object *r = alcvec(S_MODE_NUMERIC, 1, ev);
  r->value.Double[0] = v;
  return r;
}

bool has_missing(s_object *x, s_evaluator *ev) {
  long n = x->length;
  switch (x->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
      for (long i = 0; i < n; i++)
        if (x->value.Long[i] == S_integer_NA) return true;
      return false;
    case S_MODE_SINGLE:
      for (long i = 0; i < n; i++)
        if (std::isnan(x->value.Float[i])) return true;
      return false;
    case S_MODE_NUMERIC:
      for (long i = 0; i < n; i++)
        if (std::isnan(x->value.Double[i])) return true;
      return false;
    case S_MODE_COMPLEX:
      for (long i = 0; i < n; i++)
        if (test_na(&x->value.Complex[i], S_MODE_COMPLEX, ev)) return true;
      return false;
    default:
      return false;
  }
}

// Positions lo..hi of x's data made final; gives the 0-based order.
s_int *middle_order(void *data, long n, long lo, long hi, long size, s_order_cmp cmp,
                    s_evaluator *ev) {
  s_int *keys = static_cast<s_int *>(S_alloc(n, sizeof(s_int), ev));
  long partial[2] = {lo, hi};
  S_order_general_ev(data, keys, n, partial, lo == hi ? 1 : 2, size, cmp, ev);
  return keys;
}

s_object *data_part(s_object *x) {
  if (x && x->mode == S_MODE_STRUCTURE && x->length > 0) return x->value.tree[0];
  return x;
}

}  // namespace

s_object *do_na_out(s_object *x, s_evaluator *ev) {
  if (!x || !has_missing(x, ev)) return x;
  x = copy_data(x, nullptr, ev);
  long n = x->length, k = 0;
  switch (x->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
      for (long i = 0; i < n; i++)
        if (x->value.Long[i] != S_integer_NA) x->value.Long[k++] = x->value.Long[i];
      break;
    case S_MODE_SINGLE:
      for (long i = 0; i < n; i++)
        if (!std::isnan(x->value.Float[i])) x->value.Float[k++] = x->value.Float[i];
      break;
    case S_MODE_NUMERIC:
      for (long i = 0; i < n; i++)
        if (!std::isnan(x->value.Double[i])) x->value.Double[k++] = x->value.Double[i];
      break;
    case S_MODE_COMPLEX:
      for (long i = 0; i < n; i++)
        if (!test_na(&x->value.Complex[i], S_MODE_COMPLEX, ev))
          x->value.Complex[k++] = x->value.Complex[i];
      break;
    default:
      return x;
  }
  x->length = k;
  return x;
}

s_object *S_mean(s_object *call, s_object *args, s_evaluator *ev) {
  if (!args || args->length < 3) S_error_ev(ev, "S_mean needs 3 arguments");
  s_object *x = data_part(args->value.tree[0]);
  double trim = double_value(args->value.tree[1], ev);
  int na_rm = logical_value(args->value.tree[2], call, ev);
  long n = x ? x->length : 0;
  if (!(trim > 0)) {
    double sum = 0;
    long count = 0;
    switch (x ? x->mode : 0) {
      case S_MODE_LOGICAL:
      case S_MODE_INTEGER:
        for (long i = 0; i < n; i++) {
          s_int v = x->value.Long[i];
          if (v == S_integer_NA) {
            if (na_rm) continue;
            return scalar_double(dNA, ev);
          }
          sum += static_cast<double>(v), count++;
        }
        break;
      case S_MODE_SINGLE:
      case S_MODE_NUMERIC:
        for (long i = 0; i < n; i++) {
          void *e = x->mode == S_MODE_SINGLE ? static_cast<void *>(&x->value.Float[i])
                                             : static_cast<void *>(&x->value.Double[i]);
          if (test_na(e, x->mode, ev)) {
            if (na_rm) continue;
            return scalar_double(dNA, ev);
          }
          sum += x->mode == S_MODE_SINGLE ? x->value.Float[i] : x->value.Double[i];
          count++;
        }
        if (!std::isfinite(sum)) {
          // The running sum overflowed (or met infinities): the mean is
          // taken again as the sum of each value divided by the count, so
          // that finite values give a finite mean and (1e308, 1e308, -Inf)
          // gives -Inf rather than NaN.
          double m = 0;
          for (long i = 0; i < n; i++) {
            void *e = x->mode == S_MODE_SINGLE ? static_cast<void *>(&x->value.Float[i])
                                               : static_cast<void *>(&x->value.Double[i]);
            if (test_na(e, x->mode, ev)) continue;
            m += (x->mode == S_MODE_SINGLE ? x->value.Float[i] : x->value.Double[i]) /
                 static_cast<double>(count);
          }
          return scalar_double(m, ev);
        }
        break;
      case S_MODE_COMPLEX: {
        double si = 0;
        s_object *r = alcvec(S_MODE_COMPLEX, 1, ev);
        for (long i = 0; i < n; i++) {
          s_complex_struct z = x->value.Complex[i];
          if ((std::isnan(z.re) || std::isnan(z.im)) && test_na(&z, S_MODE_COMPLEX, ev)) {
            if (na_rm) continue;
            r->value.Complex[0] = {c_na[0], c_na[1]};
            return r;
          }
          sum += z.re, si += z.im, count++;
        }
        r->value.Complex[0] = {sum / count, si / count};
        return r;
      }
      default:
        S_warning_ev(ev, "mean of data of class \"%s\" undefined, returning NA",
                     token_name(x ? x->mode : 0, ev));
        return scalar_double(dNA, ev);
    }
    return scalar_double(sum / static_cast<double>(count), ev);
  }
  if (x && x->mode == S_MODE_COMPLEX) S_error_ev(ev, "trimmed mean not allowed for complex data");
  s_object *d = coevec(x, S_MODE_NUMERIC, 1, 1, ev);
  if (na_rm) d = do_na_out(d, ev);
  n = d->length;
  if (n == 0 || has_missing(d, ev)) return scalar_double(dNA, ev);
  long lo, hi;
  if (trim < 0.5) {
    lo = static_cast<long>(static_cast<double>(n) * trim);
    hi = n - lo - 1;
  } else if (n % 2) {
    lo = hi = (n - 1) / 2;
  } else {
    lo = n / 2 - 1, hi = n / 2;
  }
  if (lo > hi) S_error_ev(ev, "internal error: out of order p=%ld,%ld", lo, hi);
  s_int *o = middle_order(d->value.Double, n, lo, hi, 8, dcmp, ev);
  double sum = 0, k = static_cast<double>(hi - lo + 1);
  for (long i = lo; i <= hi; i++) sum += d->value.Double[o[i]];
  if (!std::isfinite(sum)) {  // overflowed: each value divided by the count
    sum = 0;
    for (long i = lo; i <= hi; i++) sum += d->value.Double[o[i]] / k;
    return scalar_double(sum, ev);
  }
  return scalar_double(sum / k, ev);
}

// Half the sum of the two middle values; when the sum of two finite values
// overflows, half of each (the median of 1e308 and 1.5e308 is finite).
template <class T> static T mid_value(T a, T b) {
  T s = (a + b) / 2;
  if (std::isinf(s) && std::isfinite(a) && std::isfinite(b)) s = a / 2 + b / 2;
  return s;
}

s_object *S_median(s_object *call, s_object *args, s_evaluator *ev) {
  if (!args || args->length < 2) S_error_ev(ev, "S_median needs 2 arguments");
  int na_rm = logical_value(args->value.tree[1], call, ev);
  s_object *x = data_part(args->value.tree[0]);
  long mode = x ? x->mode : 0;
  if (mode != S_MODE_LOGICAL && mode != S_MODE_INTEGER && mode != S_MODE_SINGLE &&
      mode != S_MODE_NUMERIC)
    S_error_ev(ev, "median not defined for mode \"%s\"", token_name(mode, ev));
  bool single = mode == S_MODE_SINGLE;
  s_object *r = alcvec(single ? S_MODE_SINGLE : S_MODE_NUMERIC, 1, ev);
  if (na_rm) x = do_na_out(x, ev);
  long n = x->length;
  if (n == 0 || has_missing(x, ev)) {
    set_na(single ? static_cast<void *>(r->value.Float) : static_cast<void *>(r->value.Double),
           r->mode, ev);
    return r;
  }
  long lo = n % 2 ? (n - 1) / 2 : n / 2 - 1, hi = n % 2 ? lo : n / 2;
  if (single) {
    s_int *o = middle_order(x->value.Float, n, lo, hi, 4, fcmp, ev);
    float a = x->value.Float[o[lo]], b = x->value.Float[o[hi]];
    r->value.Float[0] = lo == hi ? a : mid_value(a, b);
  } else if (mode == S_MODE_NUMERIC) {
    s_int *o = middle_order(x->value.Double, n, lo, hi, 8, dcmp, ev);
    double a = x->value.Double[o[lo]], b = x->value.Double[o[hi]];
    r->value.Double[0] = lo == hi ? a : mid_value(a, b);
  } else {
    s_int *o = middle_order(x->value.Long, n, lo, hi, 8, icmp, ev);
    s_int a = x->value.Long[o[lo]], b = x->value.Long[o[hi]];
    // Half of the 64-bit sum, without the overflow of adding first.
    r->value.Double[0] = lo == hi ? static_cast<double>(a)
                                  : static_cast<double>(a) / 2.0 + static_cast<double>(b) / 2.0;
  }
  return r;
}

s_object *S_new_vector(s_object *call, s_object *args, s_evaluator *ev) {
  long mode = ev->_sys_index;
  s_object *len = args && args->length > 0 ? args->value.tree[0] : nullptr;
  if (args && args->length >= 2) {
    s_object *m = coevec(args->value.tree[0], S_MODE_CHARACTER, 1, 1, ev);
    if (m->length < 1) S_error_ev(ev, "invalid mode given to S_new_vector");
    mode = mode_lookup(m->value.Char[0], ev);
    if (mode < 0 || mode == S_MODE_UNKNOWN) S_error_ev(ev, "\"%s\" is not a valid mode", m->value.Char[0]);
    len = args->value.tree[1];
  }
  long n = 0;
  if (len && len->length > 0) {
    s_object *li = coevec(len, S_MODE_NUMERIC, 1, 1, ev);
    n = std::isnan(li->value.Double[0]) ? 0 : long_value(len, call, ev);
  }
  long minimum = min_length(mode);
  if (n < minimum)
    S_error_ev(ev, "length (%ld) less than the minimum (%ld) for mode \"%s\"", n, minimum,
               token_name(mode, ev));
  return alcvec(mode, n, ev);
}

s_object *as_numeric_integer(s_object *x) { return coedata(x, S_MODE_NUMERIC, 1, 1, S_evaluator); }
s_object *as_numeric_single(s_object *x) { return coedata(x, S_MODE_NUMERIC, 1, 1, S_evaluator); }
s_object *as_numeric_logical(s_object *x) { return coedata(x, S_MODE_NUMERIC, 1, 1, S_evaluator); }
s_object *as_complex_numeric(s_object *x) { return coedata(x, S_MODE_COMPLEX, 1, 1, S_evaluator); }
