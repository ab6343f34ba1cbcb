/*
 * mclust_model1.cpp — model 1 of the model-based agglomeration: every
 * cluster's covariance has the shape fixed by the shape vector a, and a
 * volume and orientation of its own.  A cluster of n_k members whose
 * scatter matrix has eigenvalues w_1 >= ... >= w_p has the term
 *   T_k = n_k log((sum_j w_j / a_j + eta) / n_k).
 * Without noise the pair table holds criterion changes (up to one common
 * constant); with noise it holds the sum of the cluster terms of the
 * partition each merge would produce, singletons counting 0.
 */
#include <cmath>

#include "stats/mclust/mclust.h"

bool mc_better(float d, float best);
void mc_after_search(f_int *recpos);

namespace {

// Shape-weighted sum of the singular values at s.
float weighted_sum(const float *s, const float *shape, f_int p) {
  float t = 0;
  for (f_int l = 0; l < p; ++l) t += s[l] / shape[l];
  return t;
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
  float tr = 0;
  f_int J = iupcom_.j, zero = 0, info = 0, pp = p;
  w2_(x, ldx, &J, chain, &tr, w, &pp, mean, v, &zero);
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

// Recomputes d(k, J) for every active k; the new value is T_U - T_k - c0 + d*.
void update(float *x, f_int *ldx, float *shape, f_int *recpos, f_int *chain, float *pairs,
            float *work, float c0, float single_term) {
  if (countm_.nclus == 2) return;
  const f_int p = dimcmm_.p, f = wrkspc_.floor, ld = *ldx, J = iupcom_.j;
  if (f + p * p + 4 * p > wrkspc_.top) {
    msgcom_.code = 1;
    return;
  }
  float *s = work + f - 1, *mean = s + p, *w = mean + p, *v = w + p * p, *e = v + p;
  const Clus cj = cluster_of(x, ld, recpos, work, J, 0);
  f_int done = 0;
  for (f_int k = 1; k <= dimcmm_.n && done < countm_.nclus - 1; ++k) {
    if (k == J || recpos[k - 1] <= 0) continue;
    ++done;
    const Clus ck = cluster_of(x, ld, recpos, work, k, single_term);
    const f_int nu = ck.n + cj.n;
    for (f_int a = 0; a < p; ++a) {
      const float sk = ck.sum ? ck.sum[a] : x[k - 1 + a * ld];
      mean[a] = (sk + cj.sum[a]) / static_cast<float>(nu);
    }
    float tr = 0;
    f_int kk = k, jj = J, zero = 0, one = 1, pp = p, info = 0;
    w2_(x, ldx, &kk, chain, &tr, w, &pp, mean, v, &zero);
    w2_(x, ldx, &jj, chain, &tr, w, &pp, mean, v, &one);
    sngval_(w, &pp, &pp, s, e, v, &info);
    if (info != 0) {
      msgcom_.code = 2;
      return;
    }
    const float fn = static_cast<float>(nu);
    const float tu = fn * std::log((weighted_sum(s, shape, p) + etacom_.eta) / fn);
    pairs[ijh_(&kk, &jj) - 1] = tu - ck.term - c0 + rupcom_.d;
  }
}

}  // namespace

// Pair values of all pairs of observations and the first pair.
void fst1_(float *x, f_int *ldx, float *shape, f_int *recpos, f_int *chain, float *pairs,
           float *work, f_int *noise) {
  const f_int n = dimcmm_.n, p = dimcmm_.p, f = wrkspc_.floor, ld = *ldx;
  if (f + p * p + 3 * p > wrkspc_.top) {
    msgcom_.code = 1;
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
      for (f_int a = 0; a < p; ++a) mean[a] = x[j - 1 + a * ld];
      float tr = 0;
      f_int ii = i, zero = 0, pp = p, info = 0;
      w2_(x, ldx, &ii, chain, &tr, w, &pp, mean, v, &zero);
      sngval_(w, &pp, &pp, s, v, mean, &info);
      if (info != 0) {
        msgcom_.code = 2;
        return;
      }
      const float sw = weighted_sum(s, shape, p);
      const float d = 2.0f * std::log((sw / 2.0f + etacom_.eta) / 2.0f);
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
  rupcom_.ti = cluster_of(x, *ldx, recpos, work, iupcom_.i, etacom_.leta).term;
  rupcom_.tj = cluster_of(x, *ldx, recpos, work, iupcom_.j, etacom_.leta).term;
  f_int pi = 0, pj = 0, pm = 0;
  lmp_(x, ldx, recpos, chain, work, &pi, &pj, &pm);
  if (msgcom_.code != 0) return;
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
  update(x, ldx, shape, recpos, chain, pairs, work, c0, etacom_.leta);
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
  update(x, ldx, shape, recpos, chain, pairs, work, rupcom_.tij, 0.0f);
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
