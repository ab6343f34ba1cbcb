/*
 * align.cpp — alignment of a series observed at old positions to new
 * positions: for each new position, the old value that stands there (a
 * match within a tolerance, else NA, drop, nearest, previous, next or a
 * linear interpolation between previous and next).  Only indices, flags
 * and weights are returned; the caller builds the aligned series.
 *
 * Both position vectors are sorted, ascending or descending (the direction
 * of each comes from its first pair of unequal neighbours).  New positions
 * are visited in ascending order with one cursor over the old positions
 * that only moves forward, so the cost is linear.  `num_align` works on
 * numbers, `time_align` on (day, ms) pairs with distances in days.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "stats/timedate/timedate.h"

using timedate::fail;

namespace {

enum { R_NA = 0, R_DROP, R_NEAREST, R_BEFORE, R_AFTER, R_INTERP };

struct align_msgs {
  const char *invalid_data;
  const char *invalid_rule;
  const char *alloc;
};

/* The two rule codes of HOW and the tolerance; false for invalid data
 * (rule strings not in their lists give *bad_rule). */
bool read_rules(s_object *how, s_object *tol, int *rule, int *outside, double *t, bool *bad_rule) {
  *bad_rule = false;
  if (!how || how->mode != S_MODE_CHARACTER || how->length < 2 || !how->value.Char || !how->value.Char[0] ||
      !how->value.Char[1])
    return false;
  if (!tol || tol->length < 1) return false;
  if (tol->mode == S_MODE_NUMERIC)
    *t = tol->value.Double[0];
  else if (tol->mode == S_MODE_INTEGER && tol->value.Long[0] != S_INT_NA)
    *t = (double)tol->value.Long[0];
  else
    return false;
  if (!(*t >= 0)) return false;
  static const char *rules[] = {"NA", "drop", "nearest", "before", "after", "interp"};
  *rule = *outside = -1;
  for (int i = 0; i < 6; ++i)
    if (std::strcmp(how->value.Char[0], rules[i]) == 0) *rule = i;
  for (int i = 0; i < 3; ++i)
    if (std::strcmp(how->value.Char[1], rules[i]) == 0) *outside = i;
  if (*rule < 0 || *outside < 0) *bad_rule = true;
  return true;
}

/* Positions seen through an accessor: less-than and distance in days. */
template <class Pos>
s_object *align(const Pos &old_pos, long nold, const Pos &new_pos, long nnew, int rule, int outside, double tol,
                const align_msgs &msgs) {
  s_evaluator *ev = S_evaluator;
  auto ascending = [](const Pos &p, long n) {
    for (long i = 1; i < n; ++i) {
      if (p.less(i - 1, i)) return true;
      if (p.less(i, i - 1)) return false;
    }
    return true;
  };
  bool old_up = ascending(old_pos, nold), new_up = ascending(new_pos, nnew);
  auto oi = [&](long k) { return old_up ? k : nold - 1 - k; };  // k-th old position in ascending order
  bool interp = rule == R_INTERP;
  long ncomp = interp ? 6 : 3;
  s_object *res = alcvec(S_MODE_LIST, ncomp, ev);
  if (!res) fail(msgs.alloc);
  s_object *na = alcvec(S_MODE_LOGICAL, nnew, ev), *drop = alcvec(S_MODE_LOGICAL, nnew, ev);
  s_object *idx = alcvec(S_MODE_INTEGER, nnew, ev);
  s_object *w1 = nullptr, *w2 = nullptr, *idx2 = nullptr;
  res->value.tree[0] = na;
  res->value.tree[1] = drop;
  if (interp) {
    w1 = alcvec(S_MODE_NUMERIC, nnew, ev);
    idx2 = alcvec(S_MODE_INTEGER, nnew, ev);
    w2 = alcvec(S_MODE_NUMERIC, nnew, ev);
    res->value.tree[2] = w1;
    res->value.tree[3] = idx;
    res->value.tree[4] = w2;
    res->value.tree[5] = idx2;
  } else {
    res->value.tree[2] = idx;
  }
  long cursor = 0;
  for (long step = 0; step < nnew; ++step) {
    long q = new_up ? step : nnew - 1 - step;
    while (cursor < nold && old_pos.less_than_new(oi(cursor), new_pos, q)) ++cursor;
    bool has_a = cursor < nold, has_b = cursor > 0;
    long a = has_a ? oi(cursor) : -1, b = has_b ? oi(cursor - 1) : -1;
    double dA = has_a ? old_pos.dist(a, new_pos, q) : 0, dB = has_b ? -old_pos.dist(b, new_pos, q) : 0;
    na->value.Long[q] = 0;
    drop->value.Long[q] = 0;
    idx->value.Long[q] = 1;
    if (interp) {
      w1->value.Double[q] = 1;
      w2->value.Double[q] = 0;
      idx2->value.Long[q] = 1;
    }
    if (has_b && dB <= tol && (!has_a || dA > dB)) {
      idx->value.Long[q] = b + 1;
      continue;
    }
    if (has_a && dA <= tol) {
      idx->value.Long[q] = a + 1;
      continue;
    }
    bool oor = (!has_b && (rule == R_BEFORE || rule == R_INTERP)) || (!has_a && (rule == R_AFTER || rule == R_INTERP));
    if (rule == R_NA || (oor && outside == R_NA)) {
      na->value.Long[q] = 1;
    } else if (rule == R_DROP || (oor && outside == R_DROP)) {
      drop->value.Long[q] = 1;
    } else if (rule == R_NEAREST || (oor && outside == R_NEAREST)) {
      if (has_a && has_b)
        idx->value.Long[q] = (dA < dB ? a : b) + 1;
      else if (has_a)
        idx->value.Long[q] = a + 1;
      else if (has_b)
        idx->value.Long[q] = b + 1;
    } else if (rule == R_BEFORE) {
      idx->value.Long[q] = b + 1;
    } else if (rule == R_AFTER) {
      idx->value.Long[q] = a + 1;
    } else {
      idx->value.Long[q] = a + 1;
      w1->value.Double[q] = dB / (dA + dB);
      idx2->value.Long[q] = b + 1;
      w2->value.Double[q] = dA / (dA + dB);
    }
  }
  return res;
}

struct num_pos {
  const double *v;
  bool less(long i, long j) const { return v[i] < v[j]; }
  bool less_than_new(long i, const num_pos &n, long q) const { return v[i] < n.v[q]; }
  double dist(long i, const num_pos &n, long q) const { return v[i] - n.v[q]; }
};

struct time_pos {
  const s_int *d, *m;
  const double *f;  // day numbers with fractions
  bool less(long i, long j) const { return d[i] < d[j] || (d[i] == d[j] && m[i] < m[j]); }
  bool less_than_new(long i, const time_pos &n, long q) const {
    return d[i] < n.d[q] || (d[i] == n.d[q] && m[i] < n.m[q]);
  }
  double dist(long i, const time_pos &n, long q) const { return f[i] - n.f[q]; }
};

/* A numeric argument as doubles, or null; also null when a position is
 * missing (NA or NaN), which has no place in the sorted order the cursor
 * walks and would leave it taking the wrong neighbours. */
const double *doubles_of(s_object *x, long *n) {
  if (!x || x->length < 1) return nullptr;
  *n = x->length;
  if (x->mode == S_MODE_NUMERIC) {
    for (long i = 0; i < x->length; ++i)
      if (std::isnan(x->value.Double[i])) return nullptr;
    return x->value.Double;
  }
  if (x->mode != S_MODE_INTEGER) return nullptr;
  double *d = static_cast<double *>(S_alloc(x->length, sizeof(double), S_evaluator));
  for (long i = 0; i < x->length; ++i) {
    if (x->value.Long[i] == S_INT_NA) return nullptr;
    d[i] = (double)x->value.Long[i];
  }
  return d;
}

/* Day numbers with fractions for time positions; false when a millisecond
 * value cannot be converted. */
bool time_fractions(const s_int *d, const s_int *m, long n, double **out) {
  double *f = static_cast<double *>(S_alloc(n, sizeof(double), S_evaluator));
  for (long i = 0; i < n; ++i) {
    double fr;
    if (d[i] == S_INT_NA || !ms_to_fraction(m[i], &fr)) return false;
    f[i] = (double)d[i] + fr;
  }
  *out = f;
  return true;
}

}  // namespace

S_EXPORT s_object *num_align(s_object *pos, s_object *newpos, s_object *how, s_object *tol) {
  const align_msgs msgs{"Invalid data in c function num_align", "Invalid third argument in C function num_align",
                        "Problem allocating return list in c function num_align"};
  long n1 = 0, n2 = 0;
  const double *p1 = doubles_of(pos, &n1), *p2 = doubles_of(newpos, &n2);
  int rule, outside;
  double t;
  bool bad_rule;
  if (!p1 || !p2 || !read_rules(how, tol, &rule, &outside, &t, &bad_rule)) fail(msgs.invalid_data);
  if (bad_rule) fail(msgs.invalid_rule);
  return align(num_pos{p1}, n1, num_pos{p2}, n2, rule, outside, t, msgs);
}

S_EXPORT s_object *time_align(s_object *times, s_object *newtimes, s_object *how, s_object *tol) {
  const align_msgs msgs{"Invalid data in c function time_align", "Invalid third argument in C function time_align",
                        "Problem allocating return list in c function time_align"};
  s_int *d1 = nullptr, *m1 = nullptr, *d2 = nullptr, *m2 = nullptr;
  long n1 = 0, n2 = 0;
  if (!time_get_pieces(times, nullptr, &d1, &m1, &n1, nullptr, nullptr, nullptr) || n1 < 1 || !d1 || !m1)
    fail("Invalid first argument to c function time_align");
  if (!time_get_pieces(newtimes, nullptr, &d2, &m2, &n2, nullptr, nullptr, nullptr) || n2 < 1 || !d2 || !m2)
    fail("Invalid second argument to c function time_align");
  int rule, outside;
  double t;
  bool bad_rule;
  if (!read_rules(how, tol, &rule, &outside, &t, &bad_rule)) fail(msgs.invalid_data);
  if (bad_rule) fail(msgs.invalid_rule);
  double *f1, *f2;
  if (!time_fractions(d1, m1, n1, &f1) || !time_fractions(d2, m2, n2, &f2))
    fail("Cannot convert time to numeric in time_align");
  return align(time_pos{d1, m1, f1}, n1, time_pos{d2, m2, f2}, n2, rule, outside, t, msgs);
}
