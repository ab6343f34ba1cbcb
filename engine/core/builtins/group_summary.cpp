/*
 * group_summary.cpp — one summary per group in a single pass: maximum,
 * minimum, weighted sum, weighted product, any, all and weighted mean.
 *
 * Each group keeps its result and the total weight seen so far; a total of
 * NA marks a group that met a missing value, which then takes no further
 * elements.  Elements whose group code is NA or outside 1..ngroups, and
 * elements of weight 0, are skipped.  Sums, products and means accumulate
 * in double precision; maxima and minima keep the data's own mode.
 */
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/builtins/arith_support.h"
#include "core/builtins/na.h"
#include "core/builtins/summary.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"

namespace {

enum { MAX = 114, MIN = 115, SUM = 116, PROD = 117, ANY = 119, ALL = 120, MEAN = 135 };

// Element i of x (of a worked mode) as a double, with its missing state.
inline double element(const s_object *x, long i, bool *missing) {
  switch (x->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER: {
      s_int v = x->value.Long[i];
      *missing = v == S_INT_NA;
      return static_cast<double>(v);
    }
    case S_MODE_SINGLE: {
      float v = x->value.Float[i];
      *missing = v != v;
      return v;
    }
    default: {
      double v = x->value.Double[i];
      *missing = v != v;
      return v;
    }
  }
}

}  // namespace

s_object *S_igroup_summary(s_object *call, s_object *arglist, s_evaluator *ev) {
  (void)call;
  int code = ev->_sys_index;
  long nargs = arglist ? arglist->length : 0;
  if (nargs <= 3)
    S_error_ev(ev, "Internal error: S_group_summary given too few arguments (%ld)", nargs);
  s_object *x = arglist->value.tree[0];
  s_object *group = arglist->value.tree[1];
  if (bi::missing(group) || group->mode == S_MODE_NULL) group = nullptr;
  if (group && bi::data_part(group, ev)->mode != S_MODE_INTEGER)
    S_error_ev(ev, "Internal error: S_group_summary group argument is not integer (%s)",
               bi::mode_name(bi::data_part(group, ev)->mode, ev));
  if (group) group = bi::data_part(group, ev);
  s_object *weights = nargs > 4 ? arglist->value.tree[4] : nullptr;
  if (weights && (bi::missing(weights) || weights->mode == S_MODE_NULL ||
                  !bi::data_part(weights, ev)))
    weights = nullptr;
  if (weights) weights = bi::convert(bi::data_part(weights, ev), S_MODE_NUMERIC, ev);
  s_object *ng = bi::convert(bi::data_part(arglist->value.tree[2], ev), S_MODE_INTEGER, ev);
  if (ng->length != 1) S_error_ev(ev, "ngroups should be scalar integer: length is %ld", ng->length);
  long ngroups = ng->value.Long[0];
  if (ngroups == S_INT_NA) {
    // No group vector counts as an empty one: zero groups.
    if (!group || group->length == 0) ngroups = 0;
    else S_error_ev(ev, "ngroups is NA");
  }
  if (ngroups < 0) ngroups = 0;
  int na_rm = bi::logical_arg(arglist->value.tree[3], ev);
  s_object *xd = bi::data_part(x, ev);
  long mode = xd ? xd->mode : S_MODE_NULL;
  if (weights && mode < S_MODE_NUMERIC && mode >= 1) mode = S_MODE_NUMERIC;
  if (mode < 1 || mode > 7)
    S_error_ev(ev, "system error: illegal mode (%s) used in S_group_summary", bi::mode_name(mode, ev));
  if (mode == S_MODE_COMPLEX)
    S_error_ev(ev, "system error: igroupSummarys operations cannot handle complex data now");
  xd = bi::convert(xd, mode, ev);
  long n = xd->length;
  if (group && group->length != n) S_error_ev(ev, "length(group) != length(x)");
  if (weights && weights->length != n) S_error_ev(ev, "length(weights) != length(x)");
  if (code == 118 || (code >= 121 && code <= 134) || code < 114 || code > 136)
    S_error_ev(ev, "system error: bad code for grouped summary (%ld)", static_cast<long>(code));
  if (code == 136 || !(mode >= 1 && mode <= 4)) {
    if (mode >= 1 && mode <= 4 && n > 0)
      S_error("system error: unrecognized syscode (%d) in S_group_summary for mode %s", code,
              bi::mode_name(mode, ev));
    if (!(mode >= 1 && mode <= 4) && n > 0)
      S_error_ev(ev, "system error: mode not in switch statement (%s)", bi::mode_name(mode, ev));
  }
  // Result mode: numeric for sums, products and means; logical for any/all;
  // the working mode (integer at least) for maxima and minima.
  long rmode = S_MODE_NUMERIC;
  if (code == ANY || code == ALL) rmode = S_MODE_LOGICAL;
  if (code == MAX || code == MIN) rmode = mode == S_MODE_LOGICAL ? S_MODE_INTEGER : mode;
  // The result first: the allocator refuses a count of groups past the
  // storage limits with its own error before the work vectors are made.
  s_object *r = alcvec(rmode, ngroups, ev);
  std::vector<double> value(static_cast<size_t>(ngroups)), total(static_cast<size_t>(ngroups), 0.0);
  std::vector<s_int> lvalue(static_cast<size_t>(ngroups));
  const double NA = dNA;
  for (long g = 0; g < ngroups; g++) {
    switch (code) {
      case MAX: case MIN: value[g] = NA; break;
      case SUM: case MEAN: value[g] = 0; break;
      case PROD: value[g] = 1; break;
      case ANY: lvalue[g] = 0; break;
      case ALL: lvalue[g] = 1; break;
    }
  }
  auto is_na_total = [](double t) { return t != t; };
  const bool int_data = xd->mode == S_MODE_LOGICAL || xd->mode == S_MODE_INTEGER;
  std::vector<s_int> ivalue(static_cast<size_t>(ngroups), S_INT_NA);
  for (long i = 0; i < n; i++) {
    long g = 0;
    if (group) {
      s_int c = group->value.Long[i];
      if (c == S_INT_NA || c < 1 || c > ngroups) continue;
      g = c - 1;
    } else if (ngroups < 1) {
      continue;
    }
    double w = weights ? weights->value.Double[i] : 1.0;
    if (w == 0) continue;
    bool missing;
    double v = element(xd, i, &missing);
    if (w != w) missing = true;
    switch (code) {
      case MAX:
      case MIN:
        if (is_na_total(total[g])) break;
        if (missing) {
          if (!na_rm) value[g] = total[g] = NA;
          break;
        }
        if (int_data) {  // compared as 64-bit integers, exact beyond 2^53
          s_int iv = xd->value.Long[i];
          if (!(total[g] > 0) || (code == MAX ? iv > ivalue[g] : iv < ivalue[g])) ivalue[g] = iv;
        } else if (!(total[g] > 0) || (code == MAX ? v > value[g] : v < value[g])) {
          value[g] = v;
        }
        total[g] += w;
        break;
      case SUM:
      case MEAN:
        if (is_na_total(total[g])) break;
        if (missing) {
          if (!na_rm) value[g] = total[g] = NA;
          break;
        }
        if (value[g] == value[g]) {
          value[g] += w * v;
          total[g] += w;
        }
        break;
      case PROD:
        if (is_na_total(total[g])) break;
        if (missing) {
          if (!na_rm) value[g] = total[g] = NA;
          break;
        }
        value[g] *= weights ? std::pow(v, w) : v;
        break;
      case ANY:
        if (lvalue[g] == 1) break;
        if (missing) {
          if (!na_rm) lvalue[g] = S_INT_NA;
        } else if (v != 0) {
          lvalue[g] = 1;
        }
        break;
      case ALL:
        if (lvalue[g] == 0) break;
        if (missing) {
          if (!na_rm) lvalue[g] = S_INT_NA;
        } else if (v == 0) {
          lvalue[g] = 0;
        }
        break;
    }
  }
  if (rmode != S_MODE_LOGICAL && rmode != S_MODE_INTEGER && rmode != S_MODE_SINGLE &&
      rmode != S_MODE_NUMERIC) {
    // Only empty data of another mode (maxima and minima of character data
    // or a list) get here: every group keeps its start value, NA, converted
    // to the result's mode.
    s_object *na = alcvec(S_MODE_LOGICAL, ngroups, ev);
    for (long g = 0; g < ngroups; g++) na->value.Long[g] = S_INT_NA;
    return coevec(na, rmode, 0, 1, ev);
  }
  for (long g = 0; g < ngroups; g++) {
    double v = value[g];
    if (code == MEAN) {
      if (is_na_total(total[g]) || v != v) v = NA;
      else if (total[g] == 0) v = dNaN;
      else v /= total[g];
    }
    switch (rmode) {
      case S_MODE_LOGICAL:
        r->value.Long[g] = lvalue[g];
        break;
      case S_MODE_INTEGER:
        r->value.Long[g] = is_na_total(total[g]) ? S_INT_NA : ivalue[g];
        break;
      case S_MODE_SINGLE:
        if (v != v) set_na3(&r->value.Float[g], S_MODE_SINGLE, 1, ev);
        else r->value.Float[g] = static_cast<float>(v);
        break;
      default:
        r->value.Double[g] = v;
        break;
    }
  }
  return r;
}
