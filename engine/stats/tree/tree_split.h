/*
 * tree_split.h — the walks over candidate splits of one predictor shared by
 * the grower's best-split search and the listing of all splits.  Each walk
 * calls back once per admissible candidate (both sides hold at least q
 * observations); callers keep the best or list every one.
 */
#ifndef VOREL_STATS_TREE_SPLIT_H
#define VOREL_STATS_TREE_SPLIT_H

#include <cmath>
#include <cstring>
#include <vector>

#include "stats/tree/tree.h"

namespace vtree {

constexpr long kMaxLevels = 32;
constexpr long kMaxClasses = 128;

/* Weighted running statistics of one side of a regression split. */
struct RegSide {
  long n = 0;
  double W = 0, mean = 0, dev = 0;
  void add(long c, double v, double t, double d) {
    n += c;
    const double S1 = W + v;
    if (S1 == 0) {  // nothing weighted yet: keep the mean out of 0/0
      W = S1;
      dev += d;
      return;
    }
    dev += (W * v / S1) * (t - mean) * (t - mean) + d;
    mean = (W * mean + v * t) / S1;
    W = S1;
  }
  void remove(long c, double v, double t, double d) {
    n -= c;
    const double S1 = W - v;
    if (S1 == 0) {
      W = 0;
      mean = 0;
      dev = 0;
      return;
    }
    dev -= (W * v / S1) * (t - mean) * (t - mean) + d;
    mean = (W * mean - v * t) / S1;
    W = S1;
  }
};

/* One split search: the node's data and the working arrays it reuses. */
struct SplitData {
  const double *x = nullptr, *y = nullptr, *w = nullptr;
  long K = 0, L = 0, q = 1;
  const long *list = nullptr;  // node's observations (sorted by x when numeric)
  long n = 0;
  RegSide node;                // regression: the whole node
  const long *ccount = nullptr;  // classification: class counts of the node
  const double *ilog = nullptr;  // i*log(i) for 0..n at least

  /* per level */
  double ldev[kMaxLevels], lW[kMaxLevels], lmean[kMaxLevels];
  long lcount[kMaxLevels], present[kMaxLevels];
  long lclass[kMaxLevels * kMaxClasses];
  long ordered[kMaxLevels];
  long plev[kMaxLevels];
  long nplev = 0;
  long nzc[kMaxLevels];
  long nzcount[kMaxLevels * kMaxClasses], nzclass[kMaxLevels * kMaxClasses];
  long cl[kMaxClasses], cr[kMaxClasses];
};

inline double h_of(const long *c, long L, const double *ilog) {
  double h = 0;
  for (long j = 0; j < L; ++j) h -= ilog[c[j]];
  return h;
}

/* Numeric predictor.  cb(l, cut, sumdev, sumW, halfdev) for the split that
 * sends the first l observations of the sorted list left.  With midtest the
 * cut must lie strictly between two distinct values; otherwise any change
 * of value makes a candidate. */
template <class F>
void numeric_walk(SplitData &s, bool midtest, F cb) {
  const long n = s.n;
  if (n == 0) return;
  RegSide left, right = s.node;
  double hL = 0, hR = 0;
  if (s.L > 0) {
    for (long j = 0; j < s.L; ++j) {
      s.cl[j] = 0;
      s.cr[j] = s.ccount[j];
    }
    hR = h_of(s.cr, s.L, s.ilog);
  }
  long nL = 0, nR = n;
  long prev = s.list[0];
  for (long l = 0; l < n; ++l) {
    const long i = s.list[l];
    const double xi = s.x[i], xp = s.x[prev];
    bool cand;
    double cut;
    // the midpoint, halved first where the sum overflows (huge values)
    cut = (xi + xp) / 2;
    if (std::isinf(cut) && !std::isinf(xi) && !std::isinf(xp)) cut = xi / 2 + xp / 2;
    if (midtest) cand = xi != cut && xp != cut;
    else cand = xi != xp;
    if (cand) {
      prev = i;
      if (nL >= s.q && nR >= s.q) {
        const double half = s.L > 0 ? hL + s.ilog[nL] + hR + s.ilog[nR] : 0.0;
        cb(l, cut, left.dev + right.dev, left.W + right.W, half);
      }
    }
    if (s.L > 0) {
      const long c = (long)s.y[i] - 1;
      hR += s.ilog[s.cr[c]] - s.ilog[s.cr[c] - 1];
      hL += s.ilog[s.cl[c]] - s.ilog[s.cl[c] + 1];
      --s.cr[c];
      ++s.cl[c];
      ++nL;
      --nR;
    } else {
      if (right.n > 1) {
        left.add(1, s.w[i], s.y[i], 0);
        right.remove(1, s.w[i], s.y[i], 0);
      } else {
        left.n += 1;
        left.W += s.w[i];
        right.n -= 1;
        right.W -= s.w[i];
      }
      nL = left.n;
      nR = right.n;
    }
  }
}

/* Per-level statistics of a factor predictor over the node; returns the
 * number of present levels. */
inline long factor_levels(SplitData &s) {
  const long K = s.K, L = s.L;
  for (long k = 0; k < K; ++k) {
    s.ldev[k] = s.lW[k] = s.lmean[k] = 0;
    s.lcount[k] = 0;
    s.present[k] = 0;
  }
  if (L > 0) std::memset(s.lclass, 0, sizeof(long) * K * L);
  for (long l = 0; l < s.n; ++l) {
    const long i = s.list[l];
    const long k = (long)s.x[i] - 1;
    if (k < 0 || k >= K) continue;
    s.present[k] = 1;
    ++s.lcount[k];
    if (L > 0) {
      ++s.lclass[L * k + (long)s.y[i] - 1];
    } else {
      RegSide g;
      g.n = 0;
      g.W = s.lW[k];
      g.mean = s.lmean[k];
      g.dev = s.ldev[k];
      g.add(1, s.w[i], s.y[i], 0);
      s.lW[k] = g.W;
      s.lmean[k] = g.mean;
      s.ldev[k] = g.dev;
    }
  }
  s.nplev = 0;
  for (long k = 0; k < K; ++k)
    if (s.present[k]) s.plev[s.nplev++] = k;
  return s.nplev;
}

/* The 0-based levels in s.ordered by increasing mean response; levels
 * absent from the node come last. */
inline void orderd(SplitData &s) {
  double key[kMaxLevels];
  for (long k = 0; k < s.K; ++k) key[k] = s.lcount[k] > 0 ? s.lmean[k] : HUGE_VAL;
  indexx(s.K, key, s.ordered);
  for (long k = 0; k < s.K; ++k) --s.ordered[k];
}

/* Regression factor: levels by mean response, moved left one at a time.
 * cb(t, sumdev, sumW) after t moves (1..P-1); s.ordered holds the 0-based
 * levels in order. */
template <class F>
void factor_reg_walk(SplitData &s, F cb) {
  orderd(s);
  RegSide left, right = s.node;
  right.n = s.n;
  const long P = s.nplev;
  for (long t = 1; t < P; ++t) {
    const long k = s.ordered[t - 1];
    left.add(s.lcount[k], s.lW[k], s.lmean[k], s.ldev[k]);
    right.remove(s.lcount[k], s.lW[k], s.lmean[k], s.ldev[k]);
    if (left.n >= s.q && right.n >= s.q) cb(t, left.dev + right.dev, left.W + right.W);
  }
}

/* Classification factor: the subsets of the first P-1 present levels in
 * Gray-code order, one level changing side per step.  cb(step, halfdev). */
template <class F>
void factor_class_walk(SplitData &s, F cb) {
  const long L = s.L, P = s.nplev;
  for (long p = 0; p < P; ++p) {
    const long k = s.plev[p];
    long c = 0;
    for (long j = 0; j < L; ++j)
      if (s.lclass[L * k + j] > 0) {
        s.nzcount[L * p + c] = s.lclass[L * k + j];
        s.nzclass[L * p + c] = j;
        ++c;
      }
    s.nzc[p] = c;
  }
  for (long j = 0; j < L; ++j) {
    s.cl[j] = 0;
    s.cr[j] = s.ccount[j];
  }
  double hL = 0, hR = h_of(s.cr, L, s.ilog);
  long nL = 0, nR = s.n;
  const unsigned long steps = (P >= 1) ? ((1UL << (P - 1)) - 1) : 0;
  for (unsigned long st = 1; st <= steps; ++st) {
    const int b = __builtin_ctzl(st);
    const bool to_left = ((st >> b) & 2UL) == 0;
    const long p = b;
    const long k = s.plev[p];
    long *from = to_left ? s.cr : s.cl;
    long *to = to_left ? s.cl : s.cr;
    double &hf = to_left ? hR : hL;
    double &ht = to_left ? hL : hR;
    for (long c = 0; c < s.nzc[p]; ++c) {
      const long j = s.nzclass[L * p + c], m = s.nzcount[L * p + c];
      hf += s.ilog[from[j]] - s.ilog[from[j] - m];
      ht += s.ilog[to[j]] - s.ilog[to[j] + m];
      from[j] -= m;
      to[j] += m;
    }
    if (to_left) {
      nL += s.lcount[k];
      nR -= s.lcount[k];
    } else {
      nL -= s.lcount[k];
      nR += s.lcount[k];
    }
    if (nL >= s.q && nR >= s.q) cb(st, hL + s.ilog[nL] + hR + s.ilog[nR]);
  }
}

/* Level assignment (1 left, 0 right, 2 absent) of a classification step. */
inline void grayrep(const SplitData &s, unsigned long step, long *assign) {
  for (long k = 0; k < s.K; ++k) assign[k] = 2;
  const unsigned long g = step ^ (step >> 1);
  for (long p = 0; p < s.nplev; ++p)
    assign[s.plev[p]] = (p < s.nplev - 1 && ((g >> p) & 1UL)) ? 1 : 0;
}

/* Level assignment of a regression division after t moves. */
inline void order_assign(const SplitData &s, long t, long *assign) {
  for (long k = 0; k < s.K; ++k) assign[k] = s.present[k] ? 0 : 2;
  for (long u = 0; u < t; ++u) assign[s.ordered[u]] = 1;
}

}  // namespace vtree

#endif
