/*
 * sample.cpp — sampling of 1-based indices with or without replacement,
 * by bisection over cumulative probabilities (or, for a single value N,
 * uniformly over 1..N).  Without replacement, repeats are found through a
 * hash set and drawn again; a size larger than the number of indices that
 * can be drawn at all is refused before drawing.  The probabilities are
 * summed in a private copy: the caller's vector is never written.
 */
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "core/evaluator/evaluator.h"
#include "core/evaluator/eval.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "stats/distributions/deviates.h"
#include "stats/distributions/dispatch.h"
#include "stats/distributions/random.h"

namespace {

s_object *arg(s_object *args, long i) {
  return args && i < args->length ? args->value.tree[i] : nullptr;
}

bool absent(s_object *obj) { return !obj || obj == S_void || obj->mode == S_MODE_MISSING; }

// How many different indices the draw can give at all.
double drawable(const std::vector<double> &c) {
  const size_t k = c.size();
  if (k == 1) return c[0] > 0 ? std::ceil(c[0]) : 0;
  double count = 0;
  for (size_t i = 0; i < k; i++) {
    const double lo = i == 0 ? 0 : c[i - 1];
    if (i + 1 == k) count += lo < 1 ? 1 : 0;  // also takes every U above the last sum
    else if (c[i] > lo && lo < 1 && c[i] > 0) count += 1;
  }
  return count;
}

}  // namespace

s_object *S_sample(s_object *call, s_object *args, s_evaluator *ev) {
  s_object *a1 = arg(args, 0), *a2 = arg(args, 1), *a3 = arg(args, 2);
  if (absent(a1)) Recover("No data to interpret as an integer value", call, ev);
  const s_int size = long_value(a1, call, ev);
  if (size < 0) Recover("Negative sample size meaningless", call, ev);
  if (size == 0) return alcvec(S_MODE_INTEGER, 0, ev);
  if (absent(a2)) Recover("Probabilities not numeric", call, ev);
  s_object *pv = coevec(a2, S_MODE_NUMERIC, 1, 1, ev);  // fails on what does not convert
  std::vector<double> c(pv->value.Double, pv->value.Double + pv->length);
  if (absent(a3)) Recover("No data to interpret as logical value", call, ev);
  const bool replace = logical_value(a3, call, ev) != 0;
  const s_int k = static_cast<s_int>(c.size());
  for (s_int i = 1; i < k; i++) c[i] = c[i - 1] + c[i];
  if (k == 0 || drawable(c) == 0) Recover("No values to sample from", call, ev);
  if (!replace && static_cast<double>(size) > drawable(c))
    Recover("Cannot take a sample larger than the population without replacement", call, ev);
  s_object *result = alcvec(S_MODE_INTEGER, size, ev);
  seed_in(nullptr, ev);
  s_int *out = result->value.Long;
  if (replace) {
    for (s_int i = 0; i < size; i++) out[i] = vdist::rdiscrete(c.data(), k) + 1;
  } else {
    std::unordered_set<s_int> seen;
    seen.reserve(static_cast<size_t>(size));
    for (s_int i = 0; i < size;) {
      const s_int d = vdist::rdiscrete(c.data(), k) + 1;
      if (seen.insert(d).second) out[i++] = d;
    }
  }
  seed_out(nullptr, ev);
  return result;
}
