/*
 * sample.cpp — sampling of 1-based indices with or without replacement,
 * by bisection over cumulative probabilities (or, for a single value N,
 * uniformly over 1..N).  Without replacement, repeats are found through a
 * hash set and drawn again; a size larger than the number of indices that
 * can be drawn at all is refused before drawing.  The probabilities are
 * summed in a private copy: the caller's vector is never written.
 *
 * A population of 2^31 or more is beyond the resolution of one uniform
 * number (a Super-Duper number is a multiple of 2^-31), which would leave
 * indices that are never drawn (above 2^32 only every other one); there an
 * index is made from two uniform numbers.  Smaller populations keep the
 * one-number draw, so their streams do not change.
 *
 * The indices drawn so far are kept in a bit table when their range is
 * small enough for one (the usual case: the whole population is drawn),
 * else in a hash set; both give the same draws.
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
#include "stats/distributions/random_core.h"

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

// One index 0..N-1, uniform, for a population N of 2^31 or more.  The first
// number is a point of the generator's grid (multiples of 2^-31 for
// Super-Duper, of 2^-32 otherwise, never 0); its grid position less one and
// the second number make a uniform number on (0, 1) with 62 or 64 bits.
s_int rbig(double N) {
  const double g = vdist::rng_core.which == 0 ? 2147483648.0 : 4294967296.0;
  const double j = std::floor(vdist::unif() * g + 0.5);  // 1 .. g - 1
  const double U2 = vdist::unif();
  const double V = ((j - 1) + U2) / (g - 1);
  double d = std::floor(N * V);
  if (d > N - 1) d = N - 1;  // rounding of the product at the top end
  return static_cast<s_int>(d);
}

constexpr double kBig = 2147483648.0;  // 2^31

// The index range a bit table would need, or 0 when a hash set is better
// (a range far beyond the number of indices to be kept).
s_int table_range(const std::vector<double> &c, s_int size) {
  const double range = c.size() == 1 ? std::ceil(c[0]) : static_cast<double>(c.size());
  const double limit = 64.0 * static_cast<double>(size) + 16777216.0;
  return range <= limit ? static_cast<s_int>(range) : 0;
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
  const bool big = k == 1 && c[0] >= kBig;
  auto draw = [&]() { return (big ? rbig(c[0]) : vdist::rdiscrete(c.data(), k)) + 1; };
  if (replace) {
    for (s_int i = 0; i < size; i++) out[i] = draw();
  } else if (const s_int range = table_range(c, size)) {
    std::vector<bool> seen(static_cast<size_t>(range) + 1);
    for (s_int i = 0; i < size;) {
      const s_int d = draw();
      if (!seen[static_cast<size_t>(d)]) {
        seen[static_cast<size_t>(d)] = true;
        out[i++] = d;
      }
    }
  } else {
    std::unordered_set<s_int> seen;
    seen.reserve(static_cast<size_t>(size));
    for (s_int i = 0; i < size;) {
      const s_int d = draw();
      if (seen.insert(d).second) out[i++] = d;
    }
  }
  seed_out(nullptr, ev);
  return result;
}
