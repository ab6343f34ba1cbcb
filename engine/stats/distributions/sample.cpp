/*
 * sample.cpp — sampling of 1-based indices with or without replacement,
 * by bisection over cumulative probabilities (or, for a single value N,
 * uniformly over 1..N).  Without replacement, repeats are found through a
 * hash set and drawn again; a size larger than the number of indices that
 * can be drawn at all is refused before drawing.  The caller's probability
 * vector is never written.
 */
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "stats/distributions/deviates.h"
#include "stats/distributions/dispatch.h"
#include "stats/distributions/random.h"

namespace {

s_object *data_part(s_object *obj) {
  while (obj && obj->mode == S_MODE_STRUCTURE && obj->length >= 1 && obj->value.tree)
    obj = obj->value.tree[0];
  return obj;
}

s_object *arg(s_object *args, long i) {
  return args && i < args->length ? args->value.tree[i] : nullptr;
}

// First element as a 64-bit integer; empty, NA or non-numeric is an error.
s_int size_value(s_object *obj, s_evaluator *ev) {
  obj = data_part(obj);
  if (!obj || obj->length < 1) S_error_ev(ev, "No data to interpret as an integer value");
  switch (obj->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
      if (obj->value.Long[0] == S_INT_NA) S_error_ev(ev, "Missing value where an integer is needed");
      return obj->value.Long[0];
    case S_MODE_NUMERIC: {
      const double d = obj->value.Double[0];
      if (d != d) S_error_ev(ev, "Missing value where an integer is needed");
      if (!(std::fabs(d) < 9.2e18)) S_error_ev(ev, "Integer value out of range (%g)", d);
      return static_cast<s_int>(d);
    }
    default:
      S_error_ev(ev, "Can't interpret as an integer value");
  }
}

// The probabilities as a private vector of doubles; anything else is an error.
std::vector<double> probabilities(s_object *obj, s_evaluator *ev) {
  obj = data_part(obj);
  std::vector<double> c;
  if (!obj) S_error_ev(ev, "Probabilities not numeric");
  switch (obj->mode) {
    case S_MODE_NUMERIC:
      c.assign(obj->value.Double, obj->value.Double + obj->length);
      break;
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
      for (long i = 0; i < obj->length; i++)
        c.push_back(obj->value.Long[i] == S_INT_NA ? NAN : static_cast<double>(obj->value.Long[i]));
      break;
    default:
      S_error_ev(ev, "Probabilities not numeric");
  }
  return c;
}

bool replace_flag(s_object *obj, s_evaluator *ev) {
  obj = data_part(obj);
  if (!obj || obj->length < 1) S_error_ev(ev, "No data to interpret as logical value");
  if (obj->mode == S_MODE_NUMERIC) {
    if (obj->value.Double[0] != obj->value.Double[0]) S_error_ev(ev, "Missing value where logical needed");
    return obj->value.Double[0] != 0;
  }
  if (obj->mode != S_MODE_LOGICAL && obj->mode != S_MODE_INTEGER)
    S_error_ev(ev, "Can't interpret character string as logical value");
  if (obj->value.Long[0] == S_INT_NA) S_error_ev(ev, "Missing value where logical needed");
  return obj->value.Long[0] != 0;
}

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
  const s_int size = size_value(arg(args, 0), ev);
  if (size < 0) Recover("Negative sample size meaningless", call, ev);
  if (size == 0) return alcvec(S_MODE_INTEGER, 0, ev);
  std::vector<double> c = probabilities(arg(args, 1), ev);
  const bool replace = replace_flag(arg(args, 2), ev);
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
