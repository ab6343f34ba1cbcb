/*
 * mclust_shared.cpp — the routines every model of the model-based
 * agglomeration shares: the packed pair index, the scatter accumulators
 * over a member chain, singular values of a scatter matrix, the pair search
 * of the runs without noise and the bookkeeping of one merge.
 *
 * The pair search of the driver skips the rows of the pair table that
 * cannot hold the chosen pair (their values all lie above the best so far,
 * by a lower bound kept per row, and within a row per block of 64 pairs),
 * which makes a step cost about n rather than n^2 while choosing, and
 * drawing for ties, exactly as the full scan; a row of many tied pairs is
 * scanned only in the blocks that hold them.
 *
 * The pair search is also where the record heap is tidied: released records
 * at the heap top are popped, the heap floor follows the pair table down as
 * its highest rows die, and one released record inside the heap is kept as
 * the spare for the next merge of two singletons.
 */
#include <emmintrin.h>

#include <algorithm>
#include <cassert>
#include <limits>

#include "stats/distributions/random.h"
#include "stats/linalg/linpack_svd.h"
#include "stats/mclust/mclust_internal.h"

extern "C" {
mc_dimcmm dimcmm_;
mc_countm countm_;
mc_wrkspc wrkspc_;
mc_mchcom mchcom_;
mc_logcom logcom_;
mc_etacom etacom_;
mc_awecom awecom_;
mc_savcom savcom_;
mc_noicom noicom_;
mc_iupcom iupcom_;
mc_rupcom rupcom_;
mc_msgcom msgcom_;
}

// Position of the pair (i, j), i != j, in the packed lower triangle.
f_int ijh_(f_int *i, f_int *j) {
  const f_int lo = *i < *j ? *i : *j, hi = *i < *j ? *j : *i;
  return lo + (hi - 1) * (hi - 2) / 2;
}

// Trace of the scatter of k's chain about mean (added with flag != 0).
void t1_(float *x, f_int *ldx, f_int *k, f_int *chain, float *trace, float *mean, float *v,
         f_int *flag) {
  const f_int p = dimcmm_.p;
  float t = *flag != 0 ? *trace : 0.0f;
  for (f_int i = *k, steps = 0; mc_member(i, *ldx, steps); i = chain[i - 1]) {
    for (f_int a = 0; a < p; ++a) {
      v[a] = x[i - 1 + a * *ldx] - mean[a];
      t += v[a] * v[a];
    }
  }
  *trace = t;
}

// Packed upper triangle (by rows) of the scatter of k's chain, and its trace.
void w1_(float *x, f_int *ldx, f_int *k, f_int *chain, float *trace, float *wp, float *mean,
         float *v, f_int *flag) {
  const f_int p = dimcmm_.p;
  if (*flag == 0) {
    *trace = 0;
    for (f_int a = 0; a < p * (p + 1) / 2; ++a) wp[a] = 0;
  }
  for (f_int i = *k, steps = 0; mc_member(i, *ldx, steps); i = chain[i - 1]) {
    for (f_int a = 0; a < p; ++a) v[a] = x[i - 1 + a * *ldx] - mean[a];
    f_int pos = 0;
    for (f_int a = 0; a < p; ++a) {
      *trace += v[a] * v[a];
      for (f_int b = a; b < p; ++b) wp[pos++] += v[a] * v[b];
    }
  }
}

// Upper triangle of the scatter of k's chain in a full matrix, and its trace.
void w2_(float *x, f_int *ldx, f_int *k, f_int *chain, float *trace, float *w, f_int *ldw,
         float *mean, float *v, f_int *flag) {
  const f_int p = dimcmm_.p, ld = *ldw;
  if (*flag == 0) {
    *trace = 0;
    for (f_int b = 0; b < p; ++b)
      for (f_int a = 0; a <= b; ++a) w[a + b * ld] = 0;
  }
  for (f_int i = *k, steps = 0; mc_member(i, *ldx, steps); i = chain[i - 1]) {
    for (f_int a = 0; a < p; ++a) v[a] = x[i - 1 + a * *ldx] - mean[a];
    for (f_int b = 0; b < p; ++b) {
      *trace += v[b] * v[b];
      for (f_int a = 0; a <= b; ++a) w[a + b * ld] += v[a] * v[b];
    }
  }
}

// Packed triangle into (or added onto) a full matrix's upper triangle.
void w12_(float *trace, float *w, f_int *ldw, float *wp, f_int *flag) {
  const f_int p = dimcmm_.p, ld = *ldw;
  if (*flag == 0) *trace = 0;
  f_int pos = 0;
  for (f_int a = 0; a < p; ++a) {
    for (f_int b = a; b < p; ++b, ++pos) {
      if (*flag == 0)
        w[a + b * ld] = wp[pos];
      else
        w[a + b * ld] += wp[pos];
      if (a == b) *trace += wp[pos];
    }
  }
}

// Singular values (= eigenvalues, decreasing) of a symmetric non-negative
// matrix given by its upper triangle; A is overwritten.
void sngval_(float *a, f_int *lda, f_int *p, float *s, float *e, float *work, f_int *info) {
  const f_int ld = *lda, m = *p;
  for (f_int b = 0; b < m; ++b)
    for (f_int r = b + 1; r < m; ++r) a[r + b * ld] = a[b + r * ld];
  float dummy[1] = {0};
  f_int one = 1, job = 0;
  ssvdcs_(a, lda, p, p, s, e, dummy, &one, dummy, &one, work, &job, info);
}

// Heap invariants: the floor never passes the top, the spare and every live
// record lie inside the heap.
void mc_check_heap([[maybe_unused]] const f_int *recpos) {
#ifndef NDEBUG
  assert(wrkspc_.floor <= wrkspc_.top + wrkspc_.reclen || msgcom_.code != 0);
  assert(wrkspc_.spare == 0 || wrkspc_.spare >= wrkspc_.top);
  for (f_int k = 1; k <= countm_.top; ++k)
    assert(recpos[k - 1] <= 1 || recpos[k - 1] >= wrkspc_.top);
#endif
}

// Tidy the heap after a search chose (I, J): drop the dead top rows of the
// pair table, pop released top records, take a spare record.
void mc_after_search(f_int *recpos) {
  f_int &top = countm_.top;
  if (iupcom_.i == top) {
    top = iupcom_.i - 1;
    wrkspc_.floor -= iupcom_.i - 1;
  }
  f_int k = top;
  while (k >= 1 && recpos[k - 1] <= 0) {
    wrkspc_.floor -= k - 1;
    if (recpos[k - 1] == -wrkspc_.top) {
      wrkspc_.top += wrkspc_.reclen;
      recpos[k - 1] = 0;
    }
    --k;
  }
  top = k;
  if (wrkspc_.spare == 0) {
    for (f_int j = 1; j <= top; ++j) {
      if (recpos[j - 1] >= 0) continue;
      if (recpos[j - 1] == -wrkspc_.top) {
        wrkspc_.top += wrkspc_.reclen;
        recpos[j - 1] = 0;
        continue;
      }
      wrkspc_.spare = -recpos[j - 1];
      recpos[j - 1] = 0;
      break;
    }
  }
  mc_check_heap(recpos);
}

// Keeps the smaller value; an equal value wins on a uniform draw <= 0.5.
bool mc_better(float d, float best) {
  if (d < best) return true;
  if (d == best) {
    double u = 0;
    ranu_(&u);
    return u <= 0.5;
  }
  return false;
}

// Pair search of the runs without noise.
void nxt_(float *, f_int *, f_int *recpos, float *pairs) {
  float best = mchcom_.big;
  f_int bi = 0, bj = 0;
  for (f_int i = countm_.top; i >= 2; --i) {
    if (recpos[i - 1] == -wrkspc_.top) {
      wrkspc_.top += wrkspc_.reclen;
      recpos[i - 1] = 0;
      continue;
    }
    if (recpos[i - 1] <= 0) continue;
    const float *row = pairs + (i - 1) * (i - 2) / 2;  // pair (i, j) at row[j - 1]
    for (f_int j = 1; j < i; ++j) {
      if (recpos[j - 1] <= 0) continue;
      if (mc_better(row[j - 1], best)) {
        best = row[j - 1];
        bi = i;
        bj = j;
      }
    }
  }
  iupcom_.i = bi;
  iupcom_.j = bj;
  rupcom_.d = best;
  mc_after_search(recpos);
}

namespace {

// Row i of the pair table (pairs (i, j), j < i, at row[j - 1]) scanned as
// nxt_ scans it from best, the same comparisons and draws in the same order;
// returns the row's smallest active value.  Four values at a time: mask
// adds +inf to the values of inactive clusters, a block whose sums all
// exceed best holds no candidate, and only the others are looked at one by
// one.  Missing values never count (every comparison with them fails).
// Pairs from .. to - 1 (0-based) of row i scanned as nxt_ scans them;
// returns their smallest active value.
template <bool Lazy>
float scan_block(float *row, f_int i, f_int from, f_int to, const f_int *recpos,
                 const float *mask, float &best, f_int &bi, f_int &bj) {
  const f_int len = to;
  __m128 vmin = _mm_set1_ps(std::numeric_limits<float>::infinity());
  f_int j = from;  // 0-based
  [[maybe_unused]] const std::size_t base = static_cast<std::size_t>(i - 1) * (i - 2) / 2;
  auto look = [&](f_int at) {
    if (recpos[at] <= 0) return;
    float d = row[at];
    if (!(d <= best)) return;
    if constexpr (Lazy) {
      // a pair not yet valued holds a bound: at or below best, it is valued
      if (mc_lazy->is_marked(base + at)) {
        d = mc_lazy_value(i, at + 1, row - base);
        if (!(d <= best)) return;
      }
    }
    if (mc_better(d, best)) {
      best = d;
      bi = i;
      bj = at + 1;
    }
  };
  for (; j + 4 <= len; j += 4) {
    if constexpr (Lazy) {
      const __m128 m4 = _mm_loadu_ps(mask + j);
      __m128 v = _mm_add_ps(_mm_loadu_ps(row + j), m4);
      int hits = _mm_movemask_ps(_mm_cmple_ps(v, _mm_set1_ps(best)));
      if (hits != 0) {
        for (f_int t = 0; hits != 0; ++t, hits >>= 1)
          if (hits & 1) look(j + t);
        v = _mm_add_ps(_mm_loadu_ps(row + j), m4);  // the values taken replace their bounds
      }
      vmin = _mm_min_ps(v, vmin);
    } else {
      const __m128 v = _mm_add_ps(_mm_loadu_ps(row + j), _mm_loadu_ps(mask + j));
      vmin = _mm_min_ps(v, vmin);  // a missing value in v keeps vmin
      int hits = _mm_movemask_ps(_mm_cmple_ps(v, _mm_set1_ps(best)));
      for (f_int t = 0; hits != 0; ++t, hits >>= 1)
        if (hits & 1) look(j + t);
    }
  }
  float lanes[4];
  _mm_storeu_ps(lanes, vmin);
  float m = lanes[0];
  for (int t = 1; t < 4; ++t)
    if (lanes[t] < m) m = lanes[t];
  for (; j < len; ++j) {
    if (recpos[j] <= 0) continue;
    look(j);
    if (row[j] < m) m = row[j];
  }
  return m;
}

// A block whose bound bmin[b] exceeds best holds no candidate either, and
// is passed by; every other is scanned and gets its exact minimum.
template <bool Lazy>
float scan_row(float *row, f_int i, const f_int *recpos, const float *mask, float *bmin,
               float &best, f_int &bi, f_int &bj) {
  const f_int len = i - 1;
  float m = std::numeric_limits<float>::infinity();
  for (f_int from = 0, b = 0; from < len; from += kMcBlock, ++b) {
    if (bmin[b] > best) {
      if (bmin[b] < m) m = bmin[b];
      continue;
    }
    const f_int to = from + kMcBlock < len ? from + kMcBlock : len;
    bmin[b] = scan_block<Lazy>(row, i, from, to, recpos, mask, best, bi, bj);
    if (bmin[b] < m) m = bmin[b];
  }
  return m;
}

}  // namespace

// The pair search of nxt_ with a lower bound lb[i] on the active values of
// each row i of the pair table.  A row whose bound exceeds the best value so
// far can hold neither a smaller nor an equal value, so the scan would pass
// it without a change or a draw, and it is skipped; any other row is scanned
// as nxt_ scans it and gets its exact minimum as the new bound.  Between
// searches only the pairs of J, the cluster the last merge kept, change, and
// only I, the cluster it merged away, became inactive: row J is rescanned,
// and every row above J lowers its bound to its new value in column J.  The
// first search scans every row.  The pairs chosen are those of nxt_.
void mc_search_bounded(f_int *recpos, float *pairs, McBounds &b) {
  const float inf = std::numeric_limits<float>::infinity();
  const f_int n = dimcmm_.n, J = iupcom_.j;
  float *lb = b.lb.data(), *mask = b.mask.data();
  if (b.lb.empty()) {
    b.lb.assign(n + 1, -inf);
    b.mask.assign(n + 4, inf);
    lb = b.lb.data();
    mask = b.mask.data();
    for (f_int k = 0; k < n; ++k) mask[k] = recpos[k] > 0 ? 0.0f : inf;
    b.boff.assign(n + 2, 0);
    for (f_int i = 1; i <= n; ++i)
      b.boff[i + 1] = b.boff[i] + static_cast<std::size_t>((i - 1 + kMcBlock - 1) / kMcBlock);
    b.bmin.assign(b.boff[n + 1], -inf);
    b.pend.assign(n + 1, -1);
  } else {
    mask[iupcom_.i - 1] = inf;
    lb[J] = -inf;
    std::fill(b.bmin.begin() + static_cast<std::ptrdiff_t>(b.boff[J]),
              b.bmin.begin() + static_cast<std::ptrdiff_t>(b.boff[J + 1]), -inf);
    b.pend[J] = -1;
  }
  float *bmin = b.bmin.data();
  long *pend = b.pend.data();
  const std::size_t *boff = b.boff.data();
  const f_int jb = (J - 1) / kMcBlock;  // the block of column J
  float best = mchcom_.big;
  f_int bi = 0, bj = 0;
  for (f_int i = countm_.top; i >= 2; --i) {
    if (recpos[i - 1] == -wrkspc_.top) {
      wrkspc_.top += wrkspc_.reclen;
      recpos[i - 1] = 0;
      continue;
    }
    if (recpos[i - 1] <= 0) continue;
    float *row = pairs + (i - 1) * (i - 2) / 2;  // pair (i, j) at row[j - 1]
    if (i > J) {
      if (i - 64 > J) __builtin_prefetch(pairs + (i - 65) * (i - 66) / 2 + J - 1);
      if (row[J - 1] < lb[i]) lb[i] = row[J - 1];
      // (the block's bound is lowered when the row is next scanned)
      if (pend[i] != jb) pend[i] = pend[i] == -1 ? jb : -2;
    }
    if (lb[i] > best) continue;
    float *rb = bmin + boff[i];
    if (pend[i] != -1) {  // the changed block is scanned, or all of them
      if (pend[i] >= 0)
        rb[pend[i]] = -inf;
      else
        std::fill(rb, bmin + boff[i + 1], -inf);
      pend[i] = -1;
    }
    lb[i] = mc_lazy ? scan_row<true>(row, i, recpos, mask, rb, best, bi, bj)
                    : scan_row<false>(row, i, recpos, mask, rb, best, bi, bj);
  }
  iupcom_.i = bi;
  iupcom_.j = bj;
  rupcom_.d = best;
  mc_after_search(recpos);
}

// Bookkeeping of a merge of I into J (J < I): chains, record, sizes, the
// union's sum vector and its mean at the heap floor + p.
void lmp_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *work, f_int *posi,
          f_int *posj, f_int *posm) {
  const f_int I = iupcom_.i, J = iupcom_.j, p = dimcmm_.p, ld = *ldx;
  // (two distinct clusters of the ld observations; else the chains would
  // be read out of range or joined into a cycle)
  if (!mc_merge_pair_ok(ld)) return;
  const bool si = chain[I - 1] == 0, sj = chain[J - 1] == 0;
  f_int last = J, steps = 0, next = chain[J - 1];
  while (mc_member(next, ld, steps)) {
    last = next;
    next = chain[last - 1];
  }
  if (next != 0) return; /* a chain that no agglomeration made */
  chain[last - 1] = I;
  f_int ni = 1, nj = 1;
  bool took_over = false;
  *posi = 0;
  if (sj) {
    if (!si) {
      recpos[J - 1] = recpos[I - 1];
      ni = static_cast<f_int>(work[recpos[I - 1] - 1]);
      *posi = recpos[I - 1] + 1;
      took_over = true;
    } else if (wrkspc_.spare != 0) {
      recpos[J - 1] = wrkspc_.spare;
      wrkspc_.spare = 0;
    } else {
      wrkspc_.top -= wrkspc_.reclen;
      recpos[J - 1] = wrkspc_.top;
      if (wrkspc_.top < wrkspc_.floor) {
        msgcom_.code = 1;
        return;
      }
    }
    recpos[I - 1] = 0;
  } else {
    nj = static_cast<f_int>(work[recpos[J - 1] - 1]);
    if (!si) {
      ni = static_cast<f_int>(work[recpos[I - 1] - 1]);
      *posi = recpos[I - 1] + 1;
      if (recpos[I - 1] == wrkspc_.top) {
        wrkspc_.top += wrkspc_.reclen;
        recpos[I - 1] = 0;
      } else {
        recpos[I - 1] = -recpos[I - 1];
      }
    } else {
      recpos[I - 1] = 0;
    }
  }
  iupcom_.ni = ni;
  iupcom_.nj = nj;
  iupcom_.nij = ni + nj;
  work[recpos[J - 1] - 1] = static_cast<float>(ni + nj);
  *posj = recpos[J - 1] + 1;
  float *sum = work + *posj - 1;
  if (!sj) {
    if (!si)
      for (f_int a = 0; a < p; ++a) sum[a] += work[*posi - 1 + a];
    else
      for (f_int a = 0; a < p; ++a) sum[a] += x[I - 1 + a * ld];
  } else if (took_over) {
    for (f_int a = 0; a < p; ++a) sum[a] += x[J - 1 + a * ld];
  } else {
    for (f_int a = 0; a < p; ++a) sum[a] = x[I - 1 + a * ld] + x[J - 1 + a * ld];
  }
  *posm = wrkspc_.floor + p;
  if (wrkspc_.floor + 2 * p > wrkspc_.top) {
    msgcom_.code = 1;
    return;
  }
  const float nn = static_cast<float>(ni + nj);
  for (f_int a = 0; a < p; ++a) work[*posm - 1 + a] = sum[a] / nn;
}
