/*
 * quantile.cpp — weighted quantiles, weighted median, join index and the
 * old missing-value conversion; compiled routines reached by name.
 *
 * Quantiles interpolate linearly between plotting positions that spread the
 * weights, with a parameter a choosing the family (a = 0: i/(n+1), a = 1/2:
 * (i-1/2)/n, a = 1: (i-1)/(n-1) for equal weights).  Outside the positions
 * a rule gives NA, the end value or the extrapolated line; with one value
 * there is no line, and the extrapolation gives that value.
 */
#include "core/evaluator/hooks.h"
#include "core/builtins/quantile.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/builtins/na.h"
#include "core/builtins/object_util.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/interface/arg_check.h"
#include "core/memory/alloc.h"

void S_quantile(s_int *pn, double *x, double *w, double *pa, s_int *pnprobs, double *probs,
                s_int *prule, double *result) {
  {
    const s_arg_check check("S_quantile");
    const double n = static_cast<double>(check.known(pn, "n"));
    const double np = check.size(pnprobs, "nprobs");
    check(pa, 1, "a");
    check(prule, 1, "rule");
    check(probs, np, "probs");
    check(result, np, "result");
    if (n >= 1) {
      check(x, n, "x");
      check(w, n, "w");
    }
  }
  s_evaluator *ev = S_evaluator;
  long n = *pn, np = *pnprobs, rule = *prule;
  double a = *pa;
  if (n < 1) {  // nothing to interpolate: every quantile is missing
    for (long k = 0; k < np; k++) result[k] = dNA;
    return;
  }
  // Runs of equal values share their mean weight.
  for (long i = 0; i < n;) {
    long j = i + 1;
    double s = w[i];
    while (j < n && x[j] == x[i]) s += w[j++];
    for (long k = i; k < j; k++) w[k] = s / static_cast<double>(j - i);
    i = j;
  }
  double *P = static_cast<double *>(S_alloc(n, sizeof(double), ev));
  double d = 1 + (1 - 2 * a) * (w[0] + w[n - 1]) / 2;
  P[0] = (1 - a) * w[0] / d;
  for (long j = 1; j < n - 1; j++) P[j] = P[j - 1] + (w[j - 1] + w[j]) / (2 * d);
  P[n - 1] = 1 - (1 - a) * w[n - 1] / d;
  // The straight line through positions i and i+1 at f (the value itself
  // when there is only one point).
  auto line = [&](long i, double f) {
    if (n < 2) return x[0];
    return x[i] + (f - P[i]) * (x[i + 1] - x[i]) / (P[i + 1] - P[i]);
  };
  long k = 0, j = 0;
  while (k < np && j < n) {
    double f = probs[k];
    if (std::fabs(f - P[j]) <= 1e-15) {
      result[k++] = x[j];
    } else if (P[j] < f) {
      j++;
    } else if (j >= 1) {
      result[k++] = ((P[j] - f) * x[j - 1] + (f - P[j - 1]) * x[j]) / (P[j] - P[j - 1]);
    } else {
      switch (rule) {
        case 1: set_na3(&result[k], S_MODE_NUMERIC, 1, ev); break;
        case 2: result[k] = x[0]; break;
        case 3: result[k] = line(0, f); break;
        default: S_error_ev(ev, "rule should be 1, 2 or 3, it is %ld", rule);
      }
      k++;
    }
  }
  for (; k < np; k++) {
    switch (rule) {
      case 1: set_na3(&result[k], S_MODE_NUMERIC, 1, ev); break;
      case 2: result[k] = x[n - 1]; break;
      case 3: result[k] = line(n >= 2 ? n - 2 : 0, probs[k]); break;
      default: S_error_ev(ev, "The `rule' should be 1, 2 or 3, not %ld", rule);
    }
  }
}

void S_medianW(s_int *pn, double *w, s_int *how, s_int *where) {
  long n = *pn;
  if (n < 1) {
    *how = 0;
    return;
  }
  for (long i = 1; i < n; i++) w[i] += w[i - 1];
  double T = w[n - 1];
  const double lo = 0.4999999999999998, hi = 0.5000000000000002;
  long i = 0;
  while (i < n - 1 && w[i] / T < lo) i++;
  where[0] = i + 1;
  if (w[i] / T >= hi) {
    *how = 1;
    return;
  }
  *how = 2;
  long j = i + 1;
  while (j < n - 1 && w[j] / T < hi) j++;
  where[1] = j < n ? j + 1 : n;
}

namespace {

bool of_class(s_object *x, const char *name, long mode) {
  if (!x) return false;
  if (x->Class && x->Class->name) return std::strcmp(x->Class->name, name) == 0;
  return x->mode == mode;
}

// The last code that is not NA (0 when there is none).
s_int last_code(s_object *x) {
  for (long i = x->length - 1; i >= 0; i--)
    if (x->value.Long[i] != S_integer_NA) return x->value.Long[i];
  return 0;
}

}  // namespace

s_object *S_join_index(s_object *X, s_object *Y, s_object *augmentX, s_object *augmentY) {
  s_evaluator *ev = S_evaluator;
  if (!of_class(X, "integer", S_MODE_INTEGER) || !of_class(Y, "integer", S_MODE_INTEGER))
    Recover("S_join_index: X or Y not of class integer", nullptr, ev);
  if (!of_class(augmentX, "logical", S_MODE_LOGICAL) || !of_class(augmentY, "logical", S_MODE_LOGICAL))
    Recover("S_join_index: augmentX or augmentY not of class logical", nullptr, ev);
  if (augmentX->length != 1 || augmentY->length != 1)
    Recover("S_join_index: augmentX or augmentY not scalar", nullptr, ev);
  bool ax = augmentX->value.Long[0] == 1, ay = augmentY->value.Long[0] == 1;
  s_int K = last_code(X) > last_code(Y) ? last_code(X) : last_code(Y);
  const s_int *x = X->value.Long, *y = Y->value.Long;
  long nx = X->length, ny = Y->length;
  s_object *out[2] = {nullptr, nullptr};
  for (int pass = 0; pass < 2; pass++) {
    long count = 0, px = 0, py = 0;
    // The loop ends after the code K itself: k++ past the largest integer
    // (a code of 2^63 - 1) would wrap round and never reach the end.
    for (s_int k = 1; K >= 1; k++) {
      if (SignalPending) process_signal();
      // Codes in neither table are passed over in one step (a code as large
      // as 2^53 made this loop run for ever): each gives one pair of NAs
      // when both tables are augmented, no pair otherwise.
      s_int next = K;
      if (px < nx && x[px] >= k && x[px] < next) next = x[px];
      if (py < ny && y[py] >= k && y[py] < next) next = y[py];
      if (next > k) {
        if (ax && ay) {
          if (pass == 1)
            for (s_int g = 0; g < next - k; g++)
              out[0]->value.Long[count + g] = out[1]->value.Long[count + g] = S_integer_NA;
          count += next - k;
        }
        k = next;
      }
      long sx = px, sy = py;
      while (px < nx && x[px] == k) px++;
      while (py < ny && y[py] == k) py++;
      long e = px - sx, f = py - sy;
      long ex = e == 0 && ax ? 1 : e, fy = f == 0 && ay ? 1 : f;
      if (pass == 1)
        for (long b = 0; b < fy; b++)
          for (long c = 0; c < ex; c++) {
            out[0]->value.Long[count + b * ex + c] = e ? sx + c + 1 : S_integer_NA;
            out[1]->value.Long[count + b * ex + c] = f ? sy + b + 1 : S_integer_NA;
          }
      count += ex * fy;
      if (k == K) break;
    }
    if (pass == 0) {
      out[0] = alcvec(S_MODE_INTEGER, count, ev);
      out[1] = alcvec(S_MODE_INTEGER, count, ev);
    }
  }
  s_object *r = alcvec(S_MODE_LIST, 2, ev);
  r->value.tree[0] = out[0];
  r->value.tree[1] = out[1];
  return r;
}

void oldNA_newNA(void *data, s_int *count, char **mode, char **old_na) {
  s_evaluator *ev = S_evaluator;
  long n = *count;
  long long code = std::strtoll(old_na[0], nullptr, 10);
  const char *m = mode[0];
  // Each element is compared by value in its own width.
  if (!std::strcmp(m, "logical") || !std::strcmp(m, "integer")) {
    s_int *x = static_cast<s_int *>(data);
    long md = m[0] == 'l' ? S_MODE_LOGICAL : S_MODE_INTEGER;
    for (long i = 0; i < n; i++)
      if (x[i] == code) set_na3(&x[i], md, 1, ev);
  } else if (!std::strcmp(m, "single")) {
    float *x = static_cast<float *>(data);
    for (long i = 0; i < n; i++) {
      uint32_t b;
      std::memcpy(&b, &x[i], 4);
      if (x[i] == static_cast<float>(code) || (std::isnan(x[i]) && b != S_SINGLE_NA_BITS))
        set_na3(&x[i], S_MODE_SINGLE, 1, ev);
    }
  } else if (!std::strcmp(m, "double")) {
    double *x = static_cast<double *>(data);
    for (long i = 0; i < n; i++)
      if (x[i] == static_cast<double>(code)) set_na3(&x[i], S_MODE_NUMERIC, 1, ev);
  } else if (!std::strcmp(m, "complex")) {
    s_complex_struct *x = static_cast<s_complex_struct *>(data);
    for (long i = 0; i < n; i++)
      if (x[i].re == static_cast<double>(code)) set_na3(&x[i], S_MODE_COMPLEX, 1, ev);
  }
}
