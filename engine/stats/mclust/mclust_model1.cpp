/*
 * mclust_model1.cpp — model 1 of the model-based agglomeration: every
 * cluster's covariance has the shape fixed by the shape vector a, and a
 * volume and orientation of its own.  A cluster of n_k members whose
 * scatter matrix has eigenvalues w_1 >= ... >= w_p has the term
 *   T_k = n_k log((sum_j w_j / a_j + eta) / n_k).
 * Without noise the pair table holds criterion changes (up to one common
 * constant); with noise it holds the sum of the cluster terms of the
 * partition each merge would produce, singletons counting 0.
 *
 * Without noise, in a run of the driver, pairs are valued when a search
 * first needs them (McLazy): a merge gives each pair of the cluster it
 * kept a lower bound from scatter traces kept per cluster in double
 * precision, and the search values, exactly as the eager update would, only
 * the pairs it reaches at or below its best.  Each value costs a walk of
 * both clusters' members and a decomposition, so a step costs a few of
 * those instead of one per active cluster.  Model 2 without noise, whose
 * term is the shape-weighted sum itself, is valued the same way.  A cluster
 * of copies of one observation has its scatter summed without the walk:
 * the observation's term taken n times, as the walk would add it.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "stats/mclust/mclust_internal.h"

McLazy *mc_lazy = nullptr;

namespace {

constexpr double kUnit = 1.0 / 16777216.0;  // single-precision unit roundoff, 2^-24

// A single-precision value not above d (at most a few units below).
inline float round_down(double d) {
  return static_cast<float>(d - std::fabs(d) * (4 * kUnit) - 1e-44);
}

// A lower bound of the single-precision m log((sw + eta) / m) for a scatter
// of m members whose exact trace is tr.  The scatter the routines sum about
// the mean they hold is no smaller than about the exact mean; its diagonal
// loses at most (m + p + 3) roundings, its singular values sum to at least
// its trace less the decomposition's error (allowed for generously, a
// multiple of p^2 units), and the shape-weighted sum is at least the sum
// over the largest shape value; the divisions, the logarithm and the
// product lose a few roundings more.
inline double term_bound(double m, double tr) {
  const McLazy &z = *mc_lazy;
  double sw = tr * (z.slack - m * kUnit) * z.inv_amax;
  if (!(sw > 0)) sw = 0;
  // (the logarithm in single precision of y rounded down, to within an
  // ulp, so 4 units of it below)
  const double y = (sw + z.eta) * (1 - 4 * kUnit) / m;
  const double lg = std::log(round_down(y)), lgl = lg - 4 * kUnit * std::fabs(lg) - 1e-37;
  return m * lgl - 2 * kUnit * m * std::fabs(lgl);
}

// A lower bound of the single-precision shape-weighted sum of the singular
// values of a scatter of m members whose exact trace is tr (model 2's
// term), with the allowances of term_bound.
inline double trace_bound(double m, double tr) {
  const McLazy &z = *mc_lazy;
  const double sw = tr * (z.slack - m * kUnit) * z.inv_amax;
  return sw > 0 ? sw : 0;
}

// The lower bound of the value of a pair, by model, from the exact trace
// of the union's scatter.
inline float pair_bound(double m, double tr) {
  return round_down(mc_lazy->model == 2 ? trace_bound(m, tr) : term_bound(m, tr));
}

// Squared distance of the means of clusters a and b (lazy statistics).
double mean_gap(f_int a, f_int b) {
  const McLazy &z = *mc_lazy;
  const f_int p = dimcmm_.p;
  const double *ma = z.mean.data() + (a - 1) * p, *mb = z.mean.data() + (b - 1) * p;
  double g = 0;
  for (f_int t = 0; t < p; ++t) {
    const double d = ma[t] - mb[t];
    g += d * d;
  }
  return g;
}

// Shape-weighted sum of the singular values at s.
float weighted_sum(const float *s, const float *shape, f_int p) {
  float t = 0;
  for (f_int l = 0; l < p; ++l) t += s[l] / shape[l];
  return t;
}

// s with t added n times in single precision, each sum rounded as the
// processor rounds it (to nearest, ties to even): the value of the loop,
// taken a binade of s at a time where the increment stays one multiple of
// the spacing there (a tie to even, or a sum near a binade's ends, is taken
// a step at a time).
float add_repeat(float s, float t, f_int n);

// The sum from a negative s, by the symmetry of rounding; an exact
// cancellation gives +0, as the processor's sum does.
float add_repeat_negative(float s, float t, f_int n) {
  const float r = -add_repeat(-s, -t, n);
  return r == 0 ? 0.0f : r;
}

// The finest power of two of which the float f is a whole multiple (f != 0).
double quantum(float f) {
  const std::uint32_t b = std::bit_cast<std::uint32_t>(f);
  const std::uint32_t field = (b >> 23) & 0xffu;
  const std::uint32_t m = (b & 0x7fffffu) | (field != 0 ? 0x800000u : 0u);
  const int e = (field != 0 ? static_cast<int>(field) - 150 : -149) + std::countr_zero(m);
  return std::bit_cast<double>(static_cast<std::uint64_t>(e + 1023) << 52);
}

float add_repeat(float s, float t, f_int n) {
  if (n <= 0) return s;
  if (t == 0) return s + t;  // one step; then a fixed point
  if (std::isfinite(s) && std::isfinite(t)) {
    // Every partial sum a whole multiple of g below 2^24 g is a float: each
    // sum is then exact, and so is the last, s + n t.
    const double g = s == 0 ? quantum(t) : std::min(quantum(s), quantum(t));
    const double far = std::fabs(static_cast<double>(s)) + static_cast<double>(n) * std::fabs(t);
    if (far < 0x1p24 * g) {
      const double r = static_cast<double>(s) + static_cast<double>(n) * t;
      return r == 0 ? 0.0f : static_cast<float>(r);
    }
  }
  if (!(s > 0) && !(s < 0)) {  // 0 (or NaN): one step
    s = s + t;
    --n;
  }
  if (s < 0) return add_repeat_negative(s, t, n);
  while (n > 0) {
    const float s1 = s + t;
    if (s1 == s) return s;  // a fixed point: every later sum is s again
    long k = 0;
    if (std::isfinite(s1) && std::isfinite(t) && s >= 0x1p-100f && s1 >= 0x1p-100f &&
        s <= 0x1p100f) {
      // s in [lo, hi), a binade where floats are spaced by U
      const double lo = std::bit_cast<float>(std::bit_cast<std::uint32_t>(s) & 0x7f800000u);
      const double hi = 2 * lo, U = lo * 0x1p-23, inv = 1 / U;
      const double d = static_cast<double>(s1) - s, td = t;
      // t = (qi + f) U, 0 <= f < 1 (|t| < hi here, so |qi| < 2^25)
      const double q = td * inv;
      double qi = static_cast<double>(static_cast<long long>(q));
      if (qi > q) qi -= 1;
      // (a tie of t rounds to the even multiple; from an even s the
      // increment is the same at every step)
      const bool tie = q - qi == 0.5;
      const bool even = (static_cast<long long>(s * inv) & 1) == 0;
      if ((!tie || even) && s1 >= lo && s1 < hi) {
        // each sum s + j d + t within [lo + U, hi - U] rounds to s + (j + 1) d
        const double room = d > 0 ? (hi - U - td - s) / d : (s + td - lo - U) / -d;
        if (room > 2) k = static_cast<long>(room) - 1;
      }
    }
    if (k > n) k = n;
    if (k <= 0) {
      s = s1;
      --n;
      if (s < 0) return add_repeat_negative(s, t, n);
      continue;
    }
    s = static_cast<float>(s + static_cast<double>(k) * (static_cast<double>(s1) - s));
    n -= k;
  }
  return s;
}

// The scatter w2_ sums over k's chain of m members about mean (added to w
// when add), without its trace.  A cluster whose members are all one
// observation (lazy statistics) adds that observation's term m times
// without the walk: the same sums, each element's in the same order.
void chain_scatter(float *x, f_int *ldx, f_int k, f_int m, f_int *chain, float *w, f_int p,
                   float *mean, float *v, bool add) {
  if (mc_lazy && m > 1 && mc_lazy->same[k - 1]) {
    const f_int ld = *ldx;
    for (f_int a = 0; a < p; ++a) v[a] = x[k - 1 + a * ld] - mean[a];
    for (f_int b = 0; b < p; ++b)
      for (f_int a = 0; a <= b; ++a) {
        const float t = v[a] * v[b];
        float &wab = w[a + b * p];
        if (!add) wab = 0;
        if (m <= 48) {  // (a short loop is quicker than the binades)
          for (f_int i = 0; i < m; ++i) wab += t;
        } else {
          wab = add_repeat(wab, t, m);
        }
      }
    return;
  }
  float tr = 0;
  f_int kk = k, flag = add ? 1 : 0, pp = p;
  w2_(x, ldx, &kk, chain, &tr, w, &pp, mean, v, &flag);
}

// A cluster's size, sum vector (its observation for a singleton) and term.
struct Clus {
  f_int n;
  const float *sum;
  float term;
};

Clus cluster_of(float *x, f_int ld, const f_int *recpos, float *work, f_int k, float single_term) {
  const f_int r = recpos[k - 1];
  if (r == 1) return {1, nullptr, single_term};
  (void)x;
  (void)ld;
  return {static_cast<f_int>(work[r - 1]), work + r, work[r + dimcmm_.p]};
}

// Term of the union held in J's chain, its mean at the heap floor + p;
// stores it into J's record and rupcom_ word 4.  False on failure.
bool union_term(float *x, f_int *ldx, float *shape, f_int *recpos, f_int *chain, float *work) {
  const f_int p = dimcmm_.p, f = wrkspc_.floor;
  if (f + p * p + 4 * p > wrkspc_.top) {
    msgcom_.code = 1;
    return false;
  }
  float *s = work + f - 1, *mean = s + p, *w = mean + p, *v = w + p * p, *e = v + p;
  f_int J = iupcom_.j, info = 0, pp = p;
  chain_scatter(x, ldx, J, iupcom_.nij, chain, w, p, mean, v, false);
  sngval_(w, &pp, &pp, s, e, v, &info);
  if (info != 0) {
    msgcom_.code = 2;
    return false;
  }
  const float nij = static_cast<float>(iupcom_.nij);
  const float t = nij * std::log((weighted_sum(s, shape, p) + etacom_.eta) / nij);
  rupcom_.tij = t;
  work[recpos[J - 1] + p] = t;
  return true;
}

// Writes the merged size and pair of the current step.
void write_step(f_int *nmerge, f_int *mpairs, f_int &step) {
  step = dimcmm_.n - countm_.nclus + 1;
  nmerge[step - 1] = iupcom_.nij;
  mpairs[2 * (step - 1)] = iupcom_.j;
  mpairs[2 * (step - 1) + 1] = iupcom_.i;
}

// Value of the pair (k, J) as the update after the merge that formed J
// takes it: T_U - T_k - c0 + d*, T_U the term of the union's scatter about
// its mean, summed over k's members and then J's; for model 2 (two) T_U is
// the shape-weighted sum itself and a singleton's term 0.  s, mean, w, v,
// e: scratch of p, p, p * p, p and p values.  False when the
// decomposition fails.
bool update_value(float *x, f_int *ldx, float *shape, const f_int *recpos, f_int *chain,
                  float *work, f_int k, f_int J, float c0, float dstar, float single_term, float *s,
                  float *mean, float *w, float *v, float *e, float &d, bool two = false) {
  const f_int p = dimcmm_.p, ld = *ldx;
  const Clus cj = cluster_of(x, ld, recpos, work, J, 0);
  Clus ck = cluster_of(x, ld, recpos, work, k, single_term);
  if (two) ck.term = mc_cluster(recpos, work, k, 0).term;
  const f_int nu = ck.n + cj.n;
  for (f_int a = 0; a < p; ++a) {
    const float sk = ck.sum ? ck.sum[a] : x[k - 1 + a * ld];
    mean[a] = (sk + cj.sum[a]) / static_cast<float>(nu);
  }
  f_int pp = p, info = 0;
  chain_scatter(x, ldx, k, ck.n, chain, w, p, mean, v, false);
  chain_scatter(x, ldx, J, cj.n, chain, w, p, mean, v, true);
  sngval_(w, &pp, &pp, s, e, v, &info);
  if (info != 0) return false;
  if (two) {
    d = weighted_sum(s, shape, p) - ck.term - c0 + dstar;
    return true;
  }
  const float fn = static_cast<float>(nu);
  const float tu = fn * std::log((weighted_sum(s, shape, p) + etacom_.eta) / fn);
  d = tu - ck.term - c0 + dstar;
  return true;
}

// The lazy update: J's statistics take in I's, and every pair (k, J) gets
// its bound and its mark.
void update_lazy(const f_int *recpos, float *pairs, float *work, float c0) {
  McLazy &z = *mc_lazy;
  const f_int p = dimcmm_.p, I = iupcom_.i, J = iupcom_.j;
  {
    const double ni = z.cnt[I - 1], nj = z.cnt[J - 1];
    z.tr[J - 1] += z.tr[I - 1] + ni * nj / (ni + nj) * mean_gap(I, J);
    double *mi = z.mean.data() + (I - 1) * p, *mj = z.mean.data() + (J - 1) * p;
    for (f_int a = 0; a < p; ++a) mj[a] = (ni * mi[a] + nj * mj[a]) / (ni + nj);
    z.cnt[J - 1] = ni + nj;
  }
  z.c0[J - 1] = c0;
  z.dstar[J - 1] = rupcom_.d;
  z.formed[J - 1] = ++z.merges;
  const double nj = z.cnt[J - 1], trj = z.tr[J - 1];
  f_int done = 0;
  for (f_int k = 1; k <= dimcmm_.n && done < countm_.nclus - 1; ++k) {
    if (k == J || recpos[k - 1] <= 0) continue;
    ++done;
    const double nk = z.cnt[k - 1], nu = nk + nj;
    const float tu = pair_bound(nu, z.tr[k - 1] + trj + nk * nj / nu * mean_gap(k, J));
    const f_int r = recpos[k - 1];
    const float tk = z.model == 2 ? mc_cluster(recpos, work, k, 0).term
                                  : r == 1 ? etacom_.leta : work[r + p];
    const std::size_t pos = static_cast<std::size_t>(mc_pair(k, J) - 1);
    pairs[pos] = tu - tk - c0 + rupcom_.d;  // each rounding is monotone: a bound of the value
    z.mark(pos);
  }
}

// Recomputes d(k, J) for every active k; the new value is T_U - T_k - c0 + d*.
void update(float *x, f_int *ldx, float *shape, f_int *recpos, f_int *chain, float *pairs,
            float *work, float c0, float single_term, bool may_defer) {
  if (countm_.nclus == 2) return;
  const f_int p = dimcmm_.p, f = wrkspc_.floor, J = iupcom_.j;
  if (f + p * p + 4 * p > wrkspc_.top) {
    msgcom_.code = 1;
    return;
  }
  if (mc_lazy && may_defer) {
    update_lazy(recpos, pairs, work, c0);
    return;
  }
  float *s = work + f - 1, *mean = s + p, *w = mean + p, *v = w + p * p, *e = v + p;
  f_int done = 0;
  for (f_int k = 1; k <= dimcmm_.n && done < countm_.nclus - 1; ++k) {
    if (k == J || recpos[k - 1] <= 0) continue;
    ++done;
    float d = 0;
    if (!update_value(x, ldx, shape, recpos, chain, work, k, J, c0, rupcom_.d, single_term, s,
                      mean, w, v, e, d)) {
      msgcom_.code = 2;
      return;
    }
    f_int kk = k, jj = J;
    pairs[ijh_(&kk, &jj) - 1] = d;
  }
}

// Value of the pair of observations i > j: twice the term of their
// scatter about x_j over two members (for model 2, two: half the
// shape-weighted sum of its singular values).  s, w, mean, v: scratch of
// p, p * p, p and p values.  False when the decomposition fails.
bool initial_value(float *x, f_int *ldx, float *shape, f_int *chain, f_int i, f_int j, float *s,
                   float *w, float *mean, float *v, float &d, bool two = false) {
  const f_int p = dimcmm_.p, ld = *ldx;
  for (f_int a = 0; a < p; ++a) mean[a] = x[j - 1 + a * ld];
  float tr = 0;
  f_int ii = i, zero = 0, pp = p, info = 0;
  w2_(x, ldx, &ii, chain, &tr, w, &pp, mean, v, &zero);
  sngval_(w, &pp, &pp, s, v, mean, &info);
  if (info != 0) return false;
  const float sw = weighted_sum(s, shape, p);
  d = two ? sw / 2.0f : 2.0f * std::log((sw / 2.0f + etacom_.eta) / 2.0f);
  return true;
}

// The lazy fill of the pair table: bounds and marks for every pair, the
// value taken for each pair the search for the first pair reaches at or
// below its best (the others cannot win nor tie).
void fst1_lazy(float *x, f_int *ldx, float *shape, f_int *recpos, f_int *chain, float *pairs) {
  McLazy &z = *mc_lazy;
  const f_int n = dimcmm_.n, p = dimcmm_.p, ld = *ldx;
  z.x = x;  // (the driver sets z.work)
  z.ld = ld;
  z.shape = shape;
  z.recpos = recpos;
  z.chain = chain;
  double amax = 0;
  for (f_int a = 0; a < p; ++a)
    if (shape[a] > amax) amax = shape[a];
  z.inv_amax = 1 / amax;
  z.eta = etacom_.eta;
  const double fp = static_cast<double>(p);
  z.slack = 1 - ((fp + 10) * kUnit + 2e-5 * fp * (fp + 2) + 1e-10);
  z.cnt.assign(n, 1);
  z.tr.assign(n, 0);
  z.mean.resize(static_cast<std::size_t>(n) * p);
  for (f_int k = 0; k < n; ++k)
    for (f_int a = 0; a < p; ++a) z.mean[k * p + a] = x[k + a * ld];
  z.c0.assign(n, 0);
  z.dstar.assign(n, 0);
  z.formed.assign(n, 0);
  z.same.assign(n, 1);
  z.merges = 0;
  z.marked.assign((static_cast<std::size_t>(n) * (n - 1) / 2 + 63) / 64, 0);
  z.scratch.resize(p * p + 4 * p);
  float *s = z.scratch.data(), *w = s + p, *mean = w + p * p, *v = mean + p;
  float best = mchcom_.big;
  f_int bi = 0, bj = 0;
  std::size_t pos = 0;
  recpos[0] = 1;
  chain[0] = 0;
  for (f_int i = 2; i <= n; ++i) {
    recpos[i - 1] = 1;
    chain[i - 1] = 0;
    const float *xi = x + (i - 1);
    for (f_int j = 1; j < i; ++j, ++pos) {
      double q = 0;
      for (f_int a = 0; a < p; ++a) {
        const double t = static_cast<double>(xi[a * ld]) - x[j - 1 + a * ld];
        q += t * t;
      }
      float d = z.model == 2 ? round_down(trace_bound(2, q)) / 2.0f : round_down(term_bound(2, q / 2));
      if (d <= best) {
        if (!initial_value(x, ldx, shape, chain, i, j, s, w, mean, v, d, z.model == 2)) {
          msgcom_.code = 2;
          return;
        }
        if (mc_better(d, best)) {
          best = d;
          bi = i;
          bj = j;
        }
      } else {
        z.mark(pos);
      }
      pairs[pos] = d;
    }
  }
  mc_first_pair_done(bi, bj, best);
}

}  // namespace

void mc_lazy_fill(float *x, f_int *ldx, float *shape, f_int *recpos, f_int *chain, float *pairs) {
  fst1_lazy(x, ldx, shape, recpos, chain, pairs);
}

void mc_lazy_renew(const f_int *recpos, float *pairs, float *work, float c0) {
  update_lazy(recpos, pairs, work, c0);
}

void mc_lazy_before_merge(const f_int *recpos, float *work) {
  if (countm_.nclus != 3) return;
  // No update follows this merge: the last search takes the pair of J and
  // the third cluster as it stands, valued before J changes.
  for (f_int k = 1; k <= countm_.top; ++k) {
    if (k == iupcom_.i || k == iupcom_.j || recpos[k - 1] <= 0) continue;
    const f_int hi = k > iupcom_.j ? k : iupcom_.j, lo = k > iupcom_.j ? iupcom_.j : k;
    if (mc_lazy->is_marked(static_cast<std::size_t>(mc_pair(hi, lo) - 1)))
      mc_lazy_value(hi, lo, work + 4 * dimcmm_.n);
  }
}

void mc_lazy_after_merge(const float *x, f_int ld) {
  McLazy &z = *mc_lazy;
  const f_int I = iupcom_.i, J = iupcom_.j;
  bool same = z.same[I - 1] && z.same[J - 1];
  for (f_int a = 0; a < dimcmm_.p && same; ++a)
    same = std::memcmp(x + I - 1 + a * ld, x + J - 1 + a * ld, sizeof(float)) == 0;
  z.same[J - 1] = same;
}

float mc_lazy_value(f_int i, f_int j, float *pairs) {
  McLazy &z = *mc_lazy;
  const f_int p = dimcmm_.p;
  float *s = z.scratch.data(), *w = s + p, *mean = w + p * p, *v = mean + p, *e = v + p;
  const f_int fi = z.formed[i - 1], fj = z.formed[j - 1];
  float d = 0;
  bool ok;
  if (fi == 0 && fj == 0) {
    ok = initial_value(z.x, &z.ld, z.shape, z.chain, i, j, s, w, mean, v, d, z.model == 2);
  } else {
    // the pair was last valued by the update after the later of the two
    // clusters was formed
    const f_int P = fi > fj ? i : j, K = fi > fj ? j : i;
    ok = update_value(z.x, &z.ld, z.shape, z.recpos, z.chain, z.work, K, P, z.c0[P - 1],
                      z.dstar[P - 1], etacom_.leta, s, mean, w, v, e, d, z.model == 2);
  }
  if (!ok && msgcom_.code == 0) msgcom_.code = 2;
  const std::size_t pos = static_cast<std::size_t>(mc_pair(i, j) - 1);
  pairs[pos] = d;
  z.unmark(pos);
  return d;
}

// Pair values of all pairs of observations and the first pair.
void fst1_(float *x, f_int *ldx, float *shape, f_int *recpos, f_int *chain, float *pairs,
           float *work, f_int *noise) {
  const f_int n = dimcmm_.n, p = dimcmm_.p, f = wrkspc_.floor;
  if (f + p * p + 3 * p > wrkspc_.top) {
    msgcom_.code = 1;
    return;
  }
  if (mc_lazy && *noise <= 0) {
    fst1_lazy(x, ldx, shape, recpos, chain, pairs);
    return;
  }
  float *s = work + f - 1, *w = s + p, *mean = w + p * p, *v = mean + p;
  float best = mchcom_.big;
  f_int bi = 0, bj = 0, pos = 0;
  recpos[0] = 1;
  chain[0] = 0;
  for (f_int i = 2; i <= n; ++i) {
    recpos[i - 1] = 1;
    chain[i - 1] = 0;
    for (f_int j = 1; j < i; ++j) {
      float d = 0;
      if (!initial_value(x, ldx, shape, chain, i, j, s, w, mean, v, d)) {
        msgcom_.code = 2;
        return;
      }
      pairs[pos++] = d;
      if (mc_better(d, best)) {
        best = d;
        bi = i;
        bj = j;
      }
    }
  }
  iupcom_.i = bi;
  iupcom_.j = bj;
  rupcom_.d = best;
  if (*noise > 0) {
    const float c = awecom_.plogp + awecom_.slga;
    const float m = static_cast<float>(n - 2);
    float tail = 0;
    if (n - 2 > 0) tail = 2.0f * m * (std::log(m) - noicom_.logv + 1.0f);
    savcom_.next = static_cast<float>(p) * best + 2.0f * c - tail;
  }
  if (bi == countm_.top) {
    countm_.top = bi - 1;
    wrkspc_.floor -= bi - 1;
  }
}

// Merge without noise: terms, record and the criterion increment of the step.
void lmp1_(float *x, f_int *ldx, float *shape, f_int *recpos, f_int *chain, float *work,
           f_int *nmerge, f_int *mpairs, float *crit) {
  const f_int p = dimcmm_.p;
  if (mc_lazy) mc_lazy_before_merge(recpos, work);
  rupcom_.ti = cluster_of(x, *ldx, recpos, work, iupcom_.i, etacom_.leta).term;
  rupcom_.tj = cluster_of(x, *ldx, recpos, work, iupcom_.j, etacom_.leta).term;
  f_int pi = 0, pj = 0, pm = 0;
  lmp_(x, ldx, recpos, chain, work, &pi, &pj, &pm);
  if (msgcom_.code != 0) return;
  if (mc_lazy) mc_lazy_after_merge(x, *ldx);
  if (!union_term(x, ldx, shape, recpos, chain, work)) return;
  f_int step = 0;
  write_step(nmerge, mpairs, step);
  const float fp = static_cast<float>(p);
  crit[step - 1] = fp * (rupcom_.tij - rupcom_.ti - rupcom_.tj) -
                   awecom_.pen * (std::log(fp * static_cast<float>(iupcom_.nij)) + 1.5f);
}

// Update without noise.
void upd1_(float *x, f_int *ldx, float *shape, f_int *recpos, f_int *chain, float *pairs,
           float *work) {
  const float c0 = 2.0f * rupcom_.tij - rupcom_.ti - rupcom_.tj;
  update(x, ldx, shape, recpos, chain, pairs, work, c0, etacom_.leta, true);
}

// Merge with noise: singletons are noise observations with term 0.
void lmp1n_(float *x, f_int *ldx, float *shape, f_int *recpos, f_int *chain, float *work,
            f_int *nmerge, f_int *mpairs, float *crit) {
  const f_int p = dimcmm_.p, I = iupcom_.i, J = iupcom_.j;
  rupcom_.ti = cluster_of(x, *ldx, recpos, work, I, 0).term;
  rupcom_.tj = cluster_of(x, *ldx, recpos, work, J, 0).term;
  const bool si = chain[I - 1] == 0, sj = chain[J - 1] == 0;
  f_int pi = 0, pj = 0, pm = 0;
  lmp_(x, ldx, recpos, chain, work, &pi, &pj, &pm);
  if (msgcom_.code != 0) return;
  noicom_.nnoise -= (si ? 1 : 0) + (sj ? 1 : 0);
  if (si && sj) ++noicom_.nclus;
  if (!si && !sj) --noicom_.nclus;
  if (!union_term(x, ldx, shape, recpos, chain, work)) return;
  f_int step = 0;
  write_step(nmerge, mpairs, step);
  const float fp = static_cast<float>(p);
  crit[step - 1] = (savcom_.next - savcom_.tot) -
                   awecom_.pen * (std::log(fp * static_cast<float>(iupcom_.nij)) + 1.5f);
  savcom_.tot = savcom_.next;
}

// Update with noise: d(k, J) becomes the partition's sum of terms.
void upd1n_(float *x, f_int *ldx, float *shape, f_int *recpos, f_int *chain, float *pairs,
            float *work) {
  update(x, ldx, shape, recpos, chain, pairs, work, rupcom_.tij, 0.0f, false);
}

// Pair search with noise: shifts the stored sums of terms by the last
// merge's change and ranks pairs by the total criterion with the noise term.
void nxt1n_(float *, f_int *, f_int *recpos, f_int *chain, float *pairs, float *) {
  const f_int n = dimcmm_.n, J = iupcom_.j;
  const float c = awecom_.plogp + awecom_.slga;
  const float delta = rupcom_.tij - rupcom_.ti - rupcom_.tj;
  const float fp = static_cast<float>(dimcmm_.p);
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
    for (f_int j = 1; j < i; ++j) {
      if (recpos[j - 1] <= 0) continue;
      if (i != J && j != J) row[j - 1] += delta;
      const f_int m0 = noicom_.nnoise - (chain[i - 1] == 0 ? 1 : 0) - (chain[j - 1] == 0 ? 1 : 0);
      float noise_term = 0;
      if (m0 > 0) {
        const float fm = static_cast<float>(m0);
        noise_term = 2.0f * fm * (std::log(fm) - noicom_.logv + 1.0f);
      }
      const float t = fp * row[j - 1] + static_cast<float>(n - m0) * c - noise_term;
      if (mc_better(t, best)) {
        best = t;
        bi = i;
        bj = j;
      }
    }
  }
  savcom_.next = best;
  iupcom_.i = bi;
  iupcom_.j = bj;
  if (bi > 0) {
    f_int a = bi, b = bj;
    rupcom_.d = pairs[ijh_(&a, &b) - 1];
  }
  mc_after_search(recpos);
}
