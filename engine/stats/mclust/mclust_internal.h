/*
 * mclust_internal.h — helpers shared by the model routines of the
 * model-based agglomeration and relocation: the tie-breaking comparison,
 * the heap tidying after a search, the noise term, a cluster's size, sum
 * and term as the records hold them, and the outputs of one merge step.
 */
#ifndef VOREL_STATS_MCLUST_MCLUST_INTERNAL_H
#define VOREL_STATS_MCLUST_MCLUST_INTERNAL_H

#include <cmath>
#include <cstdint>
#include <vector>

#include "stats/mclust/mclust.h"

bool mc_better(float d, float best);
void mc_after_search(f_int *recpos);
// State of the driver's pair search: a lower bound on each row's active
// values, 0 / +inf for each active / inactive cluster, and a lower bound on
// the active values of each block of kMcBlock pairs of a row (block b of
// row i at bmin[boff[i] + b]) as of the row's last scan, with the block
// whose value changed since (pend[i]: -1 none, -2 more than one); empty at
// first.
constexpr long kMcBlock = 64;
struct McBounds {
  std::vector<float> lb, mask, bmin;
  std::vector<std::size_t> boff;
  std::vector<long> pend;
};
void mc_search_bounded(f_int *recpos, float *pairs, McBounds &b);

// Pair values of model 1 without noise taken when a search first needs
// them.  Each costs a walk of both clusters' members and a singular value
// decomposition, and a merge renews one per active cluster, of which a
// search looks at a few; so the table holds for each renewed pair a lower
// bound of its value (from scatter traces kept per cluster in double
// precision, with the rounding of the single-precision evaluation allowed
// for) and a mark, and a search that reaches a marked pair at or below its
// best so far takes the value as the eager update would have taken it:
// the same operations on the same clusters, which no merge has changed
// since (a merge renews every pair of the cluster it keeps).  The values
// the searches compare, and so the merges and tie draws, are the eager
// ones.
struct McLazy {
  std::vector<std::uint64_t> marked;  // bit pos: pair at table position pos + 1 not yet valued
  float *x = nullptr, *shape = nullptr, *work = nullptr;
  f_int ld = 0, *recpos = nullptr, *chain = nullptr;
  double inv_amax = 1, eta = 0;     // 1 / the largest shape value; the resolution floor
  double slack = 1;                 // 1 less the rounding allowance that does not grow with size
  std::vector<double> cnt, tr, mean;  // per cluster: size, scatter trace, mean (p each)
  std::vector<float> c0, dstar;      // per cluster: constants of the merge that formed it
  std::vector<f_int> formed;         // per cluster: how many merges came before its last (0: none)
  std::vector<char> same;            // per cluster: every member is one observation, bit for bit
  f_int merges = 0;
  f_int model = 1;                   // 1, or 2: terms without the logarithm
  std::vector<float> scratch;
  bool is_marked(std::size_t pos) const { return (marked[pos >> 6] >> (pos & 63)) & 1u; }
  void mark(std::size_t pos) { marked[pos >> 6] |= std::uint64_t{1} << (pos & 63); }
  void unmark(std::size_t pos) { marked[pos >> 6] &= ~(std::uint64_t{1} << (pos & 63)); }
};
// The state of the run of model 1 without noise in progress (the driver's),
// or null: the model's routines called alone value every pair at once.
extern McLazy *mc_lazy;
// The value of the marked pair (i, j), i > j, taken and stored in the
// pair table.
float mc_lazy_value(f_int i, f_int j, float *pairs);
// The lazy fill of the pair table and first pair (models 1 and 2 without
// noise), the lazy renewal of the pairs of the cluster a merge kept (c0 the
// update's constant), and the bookkeeping of a merge (before it changes J:
// the value of a pair the last search takes as it stands; after: whether J
// is copies of one observation).
void mc_lazy_fill(float *x, f_int *ldx, float *shape, f_int *recpos, f_int *chain, float *pairs);
void mc_lazy_renew(const f_int *recpos, float *pairs, float *work, float c0);
void mc_lazy_before_merge(const f_int *recpos, float *work);
void mc_lazy_after_merge(const float *x, f_int ld);
float mc_prepare(float *x, f_int ld, f_int n, f_int p, const f_int *digits, float *scale,
                 float *shape, bool check_shape);
float mc_log_volume(const float *x, f_int ld, f_int n, f_int p);

// Walks a cluster's member chain (chain[i - 1] the member after i, 0 at the
// end): true while member i is one to visit.  A chain that leaves 1 .. n or
// holds more than n members (a cycle, possible only when a routine is
// handed a chain that no agglomeration made) ends the walk there and marks
// the run as one of invalid sizes (code 3), so that every walk ends.
inline bool mc_member(f_int i, f_int n, f_int &steps) {
  if (i == 0) return false;
  if (i < 1 || i > n || ++steps > n) {
    if (msgcom_.code == 0) msgcom_.code = 3;
    return false;
  }
  return true;
}

// Whether the pair of the current merge (iupcom_) names two distinct
// clusters of the ld observations; else the run is marked as one of invalid
// sizes (code 3): the chains and records would be read out of range.
inline bool mc_merge_pair_ok(f_int ld) {
  const f_int I = iupcom_.i, J = iupcom_.j;
  if (I >= 1 && J >= 1 && I <= ld && J <= ld && I != J) return true;
  msgcom_.code = 3;
  return false;
}

// Position of the pair (i, j), i != j, in the packed pair table (ijh_).
inline f_int mc_pair(f_int i, f_int j) {
  return i < j ? i + (j - 1) * (j - 2) / 2 : j + (i - 1) * (i - 2) / 2;
}

// Asks for the pairs (k, I) and (k, J) of a later k of an update loop: the
// rows above J lie far apart in the table.
inline void mc_prefetch_pairs(const float *pairs, f_int k, f_int I, f_int J) {
  if (k > countm_.top) return;
  __builtin_prefetch(pairs + mc_pair(k, I) - 1);
  __builtin_prefetch(pairs + mc_pair(k, J) - 1, 1);
}

// Single-precision log 8.
constexpr float kLog8 = 2.0794415f;

// Noise term N(m) = 2 m (log m - log V + 1), 0 when no observation is left.
inline float mc_noise_term(f_int m) {
  if (m <= 0) return 0.0f;
  const float fm = static_cast<float>(m);
  return 2.0f * fm * (std::log(fm) - noicom_.logv + 1.0f);
}

// Penalty of a merge forming a cluster of nij members.
inline float mc_penalty(f_int nij) {
  return awecom_.pen *
         (std::log(static_cast<float>(dimcmm_.p * nij)) + 1.5f);
}

// A cluster as the agglomeration holds it: a singleton (record position 1,
// or a record of size 1) contributes its observation and single_term.
struct McClus {
  f_int n;
  const float *sum;  // null for a singleton: use the observation
  float term;
  f_int rec;         // record position (1 for a singleton)
};

inline McClus mc_cluster(const f_int *recpos, const float *work, f_int k, float single_term) {
  const f_int r = recpos[k - 1];
  if (r == 1) return {1, nullptr, single_term, 1};
  const f_int nk = static_cast<f_int>(work[r - 1]);
  if (nk == 1) return {1, work + r, single_term, r};
  return {nk, work + r, work[r + dimcmm_.p], r};
}

// Mean of the union of k and J at mean.
inline void mc_union_mean(const float *x, f_int ld, f_int k, const McClus &ck, const McClus &cj,
                          f_int J, float *mean) {
  const f_int p = dimcmm_.p;
  const float nu = static_cast<float>(ck.n + cj.n);
  for (f_int a = 0; a < p; ++a) {
    const float sk = ck.sum ? ck.sum[a] : x[k - 1 + a * ld];
    const float sj = cj.sum ? cj.sum[a] : x[J - 1 + a * ld];
    mean[a] = (sk + sj) / nu;
  }
}

// Merged size and pair of the current step; returns the step (1-based).
inline f_int mc_write_step(f_int *nmerge, f_int *mpairs) {
  const f_int step = dimcmm_.n - countm_.nclus + 1;
  nmerge[step - 1] = iupcom_.nij;
  mpairs[2 * (step - 1)] = iupcom_.j;
  mpairs[2 * (step - 1) + 1] = iupcom_.i;
  return step;
}

// Noise accounting of a merge of I and J (si, sj: were singletons).
inline void mc_noise_account(bool si, bool sj) {
  noicom_.nnoise -= (si ? 1 : 0) + (sj ? 1 : 0);
  if (si && sj) ++noicom_.nclus;
  if (!si && !sj) --noicom_.nclus;
}

// Noise increment of step s: total after the merge minus the total before.
inline void mc_noise_increment(float *crit, f_int step) {
  crit[step - 1] = (savcom_.next - savcom_.tot) - mc_penalty(iupcom_.nij);
  savcom_.tot = savcom_.next;
}

// Noise search of models 3 to 5 (and 2): shifts stale pair values by delta,
// ranks the candidates by crit(d, m0) and tidies the heap.  Returns the
// smallest criterion.
template <class Crit>
float mc_noise_search(f_int *recpos, const f_int *chain, float *pairs, float delta, Crit crit) {
  const f_int J = iupcom_.j;
  float best = mchcom_.big;
  f_int bi = 0, bj = 0;
  for (f_int i = countm_.top; i >= 2; --i) {
    if (recpos[i - 1] == -wrkspc_.top) {
      wrkspc_.top += wrkspc_.reclen;
      recpos[i - 1] = 0;
      continue;
    }
    if (recpos[i - 1] <= 0) continue;
    float *row = pairs + (i - 1) * (i - 2) / 2;
    const f_int si = chain[i - 1] == 0 ? 1 : 0;
    for (f_int j = 1; j < i; ++j) {
      if (recpos[j - 1] <= 0) continue;
      if (i != J && j != J) row[j - 1] += delta;
      const f_int m0 = noicom_.nnoise - si - (chain[j - 1] == 0 ? 1 : 0);
      const float t = crit(row[j - 1], m0);
      if (mc_better(t, best)) {
        best = t;
        bi = i;
        bj = j;
      }
    }
  }
  iupcom_.i = bi;
  iupcom_.j = bj;
  if (bi > 0) rupcom_.d = pairs[ijh_(&bi, &bj) - 1];
  mc_after_search(recpos);
  return best;
}

// End of an initial routine: the top row of the pair table dies with I.
inline void mc_first_pair_done(f_int bi, f_int bj, float best) {
  iupcom_.i = bi;
  iupcom_.j = bj;
  rupcom_.d = best;
  if (bi == countm_.top) {
    countm_.top = bi - 1;
    wrkspc_.floor -= bi - 1;
  }
}

// Regularised log-determinant term of model 5: n log(det(W/n) + (tr W +
// eta)/n) from W's singular values s (decreasing), with powers of 8 kept
// apart so the product neither overflows nor underflows.
float mc_logdet_term(float n, const float *s, f_int p, float trace);

// Pooled value of model 6: log(det T + tr T + eta) from T's singular values.
float mc_pooled_value(const float *s, f_int p, float trace);

#endif
