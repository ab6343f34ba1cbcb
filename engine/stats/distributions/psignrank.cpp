/*
 * psignrank.cpp — the cumulative distribution of the signed-rank statistic
 * for n untied observations, by counting subsets of {1..n} by their sum.
 */
#include <cmath>
#include <vector>

#include "core/evaluator/errors.h"
#include "stats/distributions/rank_stats.h"

namespace {

// d[k] = (d[k] + s[k]) / 2 for k < len, over two disjoint ranges; built
// for AVX2 as well where the processor has it (an addition and an exact
// halving round the same at any vector width).
__attribute__((target_clones("avx2", "default"), optimize("tree-vectorize")))
void add_block(double *__restrict d, const double *__restrict s, s_int len) {
  for (s_int k = 0; k < len; k++) d[k] = (d[k] + s[k]) * 0.5;
}

// The counts after step i (subsets of {1..i} by their sum, over 0..i(i+1)/2)
// are kept as probabilities, halved at each step: 2^n itself and the counts
// of more than about 1020 observations overflow a double, which made every
// probability 0 or NaN.  Halving is exact, so up to n = 1022 (where 2^-n is
// still a normal double) each value is bit for bit the count divided by
// 2^n; beyond, only probabilities below 1e-308 lose digits.
// The counts are symmetric, and exactly so in floating point too: the count
// at j and the one at i(i+1)/2 - j are each the sum of the same two counts
// of the step before.  So each step updates only the lower half, taking the
// counts just above the old half from their mirror images, and the upper
// half is mirrored once at the end: the same values with half the work.
// The descending update w[j] += w[j - i] reads only counts below the ones
// it writes, so it runs in blocks of at most i elements that do not overlap
// their sources.
// One step on a stretch of positions: x[j] = (x[j] + x[j - i]) / 2 for j
// from hi down to lo, in blocks that do not overlap their sources.
void step_down(double *x, s_int lo, s_int hi, s_int i) {
  for (s_int j = hi; j >= lo;) {
    const s_int len = j - lo + 1 < i ? j - lo + 1 : i;
    const s_int b = j - len + 1;
    add_block(x + b, x + b - i, len);
    j = b - 1;
  }
}

// Steps i0..i1 at once, tile by tile from the top down.  Step k turns the
// counts c of step k - 1 into (c[j] + c[j - k]) / 2 for j up to half of
// k(k+1)/2, with c[j] for j above the old half taken from its mirror image
// (and 0 below 0 and above the top); a tile [a, b] of step i1 therefore
// needs the counts of step i0 - 1 at a - S .. b, S = i0 + ... + i1.  Those
// are copied into buf and the steps run there, each on the part of the
// stretch later steps still need; the tile's results then go back into w.
// Every count is formed from the same two counts as one step at a time
// would form it, so the values are the same to the bit; the array is read
// and written once per group of steps instead of once per step, which is
// what bounded the time for large n.  The tiles go downwards and each reads
// only below the ones already written back; the top tile reaches below the
// old half, so that no later tile needs a mirror image.
void steps_tiled(double *w, s_int i0, s_int i1, s_int T, std::vector<double> &buf) {
  const s_int t0 = (i0 - 1) * i0 / 2, h0 = t0 / 2;
  const s_int h1 = i1 * (i1 + 1) / 2 / 2;
  s_int S = 0;
  for (s_int k = i0; k <= i1; k++) S += k;
  s_int b = h1, a = h0 - T + 1 > 0 ? h0 - T + 1 : 0;
  buf.resize((size_t)(h1 - a + 1 + S));
  for (;;) {
    const s_int base = a - S;  // position of buf[0]
    double *x = buf.data() - base;  // x[j] is the count at position j
    for (s_int j = base; j <= b; j++)
      x[j] = j < 0 ? 0 : j <= h0 ? w[j] : j <= t0 ? w[t0 - j] : 0;
    s_int Sk = S;
    for (s_int k = i0; k <= i1; k++) {
      Sk -= k;  // step k is needed from a - Sk on
      const s_int tk = k * (k + 1) / 2, hk = tk / 2;
      const s_int lo = a - Sk > 0 ? a - Sk : 0, hi = b < hk ? b : hk;
      if (hi >= lo) step_down(x, lo, hi, k);
      for (s_int j = hk + 1; j <= b; j++) x[j] = j <= tk ? x[tk - j] : 0;
    }
    for (s_int j = a; j <= b; j++) w[j] = x[j];
    if (a == 0) break;
    b = a - 1;
    a = b - T + 1 > 0 ? b - T + 1 : 0;
  }
}

}  // namespace

// Empty where this file is built into a library that runs without the
// engine (it hands psignrank vectors of its own, sized from n).
void (*psignrank_arg_check)(const s_int *n, const double *w) = nullptr;

void psignrank(s_int *np, double *w) {
  if (psignrank_arg_check) psignrank_arg_check(np, w);
  const s_int n = *np;
  if (n < 0) S_error("Error in psignrank: negative number of observations (%ld)", (long)n);
  const s_int top = n * (n + 1) / 2;
  for (s_int j = 1; j <= top; j++) w[j] = 0;  // the counts start from nothing
  w[0] = 1;
  // Once the half-array outgrows the caches, steps go in groups of kGroup,
  // on tiles of kTile counts (with the S counts below each, about as many).
  constexpr s_int kGroup = 8, kTile = 1 << 16, kTiled = 1 << 18;
  std::vector<double> buf;
  s_int prev_top = 0, prev_half = 0;
  for (s_int i = 1; i <= n;) {
    if (prev_half >= kTiled && i + kGroup - 1 <= n) {
      const s_int i1 = i + kGroup - 1;
      steps_tiled(w, i, i1, kTile + 8 * i1, buf);
      i = i1 + 1;
      prev_top = i1 * (i1 + 1) / 2;
      prev_half = prev_top / 2;
      continue;
    }
    const s_int t = prev_top + i, half = t / 2;
    for (s_int j = prev_half + 1; j <= half; j++) w[j] = j <= prev_top ? w[prev_top - j] : 0;
    step_down(w, i, half, i);
    for (s_int j = 0; j < i && j <= half; j++) w[j] *= 0.5;  // no partner below
    prev_top = t;
    prev_half = half;
    i++;
  }
  for (s_int j = prev_half + 1; j <= top; j++) w[j] = w[top - j];
  for (s_int j = 1; j <= top; j++) w[j] += w[j - 1];
}
