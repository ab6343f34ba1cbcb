/*
 * mclust_model345.cpp — models 3, 4 and 5 of the model-based agglomeration.
 *   Model 3, spherical with free volume: T_k = n_k log((W_k + eta) / n_k),
 *     W_k the cluster's sum of squared deviations from its mean.
 *   Model 4, spherical with equal volume: the total within-cluster sum of
 *     squares; without noise this is Ward's method.
 *   Model 5, unconstrained: T_k = n_k log(det(W_k / n_k) + (tr W_k + eta)/n_k),
 *     W_k the cluster's scatter matrix.
 * Without noise a pair value is the change of the sum of terms a merge would
 * cause (plus an offset carried forward by the update); with noise it is the
 * sum of the terms of the whole partition the merge would produce, and the
 * model's own search ranks candidates by the total criterion with the noise
 * term of the observations left unmerged.
 */
#include <cmath>

#include "stats/mclust/mclust_internal.h"

namespace {

float pow8(f_int q) {
  float r = 1;
  for (f_int k = 0; k < q; ++k) r *= 8.0f;
  for (f_int k = 0; k > q; --k) r /= 8.0f;
  return r;
}

// Term of model 3 from a trace.
float term3(float nk, float w) { return nk * std::log((w + etacom_.eta) / nk); }

// Pair values 2 log((v'v/2 + eta)/2) (models 3 and 5) or v'v/2 (model 4)
// of all pairs of observations, and the first pair.
float first_pairs(float *x, f_int ld, f_int *recpos, f_int *chain, float *pairs, float *work,
                  bool logarithmic) {
  const f_int n = dimcmm_.n, p = dimcmm_.p;
  float *v = work + wrkspc_.floor - 1;
  float best = mchcom_.big;
  f_int bi = 0, bj = 0, pos = 0;
  for (f_int i = 1; i <= n; ++i) {
    recpos[i - 1] = 1;
    chain[i - 1] = 0;
    for (f_int j = 1; j < i; ++j) {
      float ss = 0;
      for (f_int a = 0; a < p; ++a) {
        v[a] = x[i - 1 + a * ld] - x[j - 1 + a * ld];
        ss += v[a] * v[a];
      }
      const float d = logarithmic ? 2.0f * std::log((ss / 2.0f + etacom_.eta) / 2.0f) : ss / 2.0f;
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
  return best;
}

// Trace of the scatter of J's chain (the whole union) about the mean at
// the heap floor + p; scratch vector at the floor.
float union_trace(float *x, f_int *ldx, f_int *chain, float *work) {
  float *v = work + wrkspc_.floor - 1, *mean = v + dimcmm_.p;
  float tr = 0;
  f_int J = iupcom_.j, zero = 0;
  t1_(x, ldx, &J, chain, &tr, mean, v, &zero);
  return tr;
}

// Sum of squares of the union of k and J about their common mean.
float pair_trace(float *x, f_int *ldx, f_int *chain, float *work, f_int k, const McClus &ck,
                 const McClus &cj) {
  float *v = work + wrkspc_.floor - 1, *mean = v + dimcmm_.p;
  mc_union_mean(x, *ldx, k, ck, cj, iupcom_.j, mean);
  float tr = 0;
  f_int kk = k, jj = iupcom_.j, zero = 0, one = 1;
  t1_(x, ldx, &kk, chain, &tr, mean, v, &zero);
  t1_(x, ldx, &jj, chain, &tr, mean, v, &one);
  return tr;
}

// Model 5 term of the union of the chains of a and (unless 0) b about the
// mean at f + p.  Scratch: s at f, W at f + 2p, decomposition vectors after.
bool logdet_of_chains(float *x, f_int *ldx, f_int *chain, float *work, f_int a, f_int b, f_int nu,
                      float &term) {
  const f_int p = dimcmm_.p;
  float *s = work + wrkspc_.floor - 1, *mean = s + p, *w = mean + p, *e = w + p * p, *v = e + p;
  float tr = 0;
  f_int aa = a, bb = b, zero = 0, one = 1, pp = p, info = 0;
  w2_(x, ldx, &aa, chain, &tr, w, &pp, mean, v, &zero);
  if (b != 0) w2_(x, ldx, &bb, chain, &tr, w, &pp, mean, v, &one);
  sngval_(w, &pp, &pp, s, e, v, &info);
  if (info != 0) {
    msgcom_.code = 2;
    return false;
  }
  term = mc_logdet_term(static_cast<float>(nu), s, p, tr);
  return true;
}

bool scratch_fits(f_int need) {
  if (need > wrkspc_.top) {
    msgcom_.code = 1;
    return false;
  }
  return true;
}

// Merge bookkeeping common to the merge routines; returns false on failure.
// The terms of I and J are read before J's record is rewritten.
bool merge_common(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *work,
                  float single_term, bool noise) {
  if (!mc_merge_pair_ok(*ldx)) return false;
  const f_int I = iupcom_.i, J = iupcom_.j;
  rupcom_.ti = mc_cluster(recpos, work, I, single_term).term;
  rupcom_.tj = mc_cluster(recpos, work, J, single_term).term;
  const bool si = chain[I - 1] == 0, sj = chain[J - 1] == 0;
  f_int pi = 0, pj = 0, pm = 0;
  lmp_(x, ldx, recpos, chain, work, &pi, &pj, &pm);
  if (msgcom_.code != 0) return false;
  if (noise) mc_noise_account(si, sj);
  return true;
}

void store_union_term(f_int *recpos, float *work, float t) {
  rupcom_.tij = t;
  work[recpos[iupcom_.j - 1] + dimcmm_.p] = t;
}

// Update loop: for every active k other than J, in increasing order,
// stopping once countm_ word 1 - 1 clusters are done, value(k, ck, cj).
template <class Value>
void update_loop(f_int *recpos, float *pairs, float *work, float single_term, Value value) {
  const f_int J = iupcom_.j;
  const McClus cj = mc_cluster(recpos, work, J, 0);
  f_int done = 0;
  for (f_int k = 1; k <= countm_.top && done < countm_.nclus - 1; ++k) {
    mc_prefetch_pairs(pairs, k + 64, iupcom_.i, J);
    if (k == J || recpos[k - 1] <= 0) continue;
    ++done;
    const McClus ck = mc_cluster(recpos, work, k, single_term);
    float d = 0;
    if (!value(k, ck, cj, d)) return;
    pairs[mc_pair(k, J) - 1] = d;
  }
}

}  // namespace

float mc_logdet_term(float n, const float *s, f_int p, float trace) {
  float prod = 1;
  f_int e = 0;
  for (f_int l = p - 1; l >= 0; --l) {
    if (s[l] == 0) {
      prod = 0;
      break;
    }
    const float v = s[l] / n;
    const f_int q = static_cast<f_int>(std::log(v) / kLog8);
    prod *= v / pow8(q);
    e += q;
  }
  const float r = (trace + etacom_.eta) / n;
  const f_int qr = static_cast<f_int>(std::log(r) / kLog8);
  const float r1 = r / pow8(qr);
  const float z = std::log(r1) + static_cast<float>(qr - e) * kLog8;
  float t;
  if (e > 0)
    t = z > logcom_.lsmall ? pow8(qr - e) * r1 : mchcom_.small;
  else
    t = z < logcom_.lbig ? pow8(qr - e) * r1 : mchcom_.big;
  return n * (std::log(t + prod) + static_cast<float>(e) * kLog8);
}

/* ---- model 3 ---- */

void fst3_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *pairs, float *work,
           f_int *noise) {
  const float best = first_pairs(x, *ldx, recpos, chain, pairs, work, true);
  if (*noise > 0) {
    const float fp = static_cast<float>(dimcmm_.p);
    const float c = fp * (1.0f - std::log(fp));
    savcom_.next = fp * best + 2.0f * c - mc_noise_term(dimcmm_.n - 2);
  }
  mc_first_pair_done(iupcom_.i, iupcom_.j, best);
}

namespace {
void lmp3_common(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *work, f_int *nmerge,
                 f_int *mpairs, float *crit, bool noise) {
  if (!merge_common(x, ldx, recpos, chain, work, 0.0f, noise)) return;
  const float nij = static_cast<float>(iupcom_.nij);
  store_union_term(recpos, work, term3(nij, union_trace(x, ldx, chain, work)));
  const f_int step = mc_write_step(nmerge, mpairs);
  if (noise)
    mc_noise_increment(crit, step);
  else
    crit[step - 1] = rupcom_.tij - rupcom_.ti - rupcom_.tj - mc_penalty(iupcom_.nij);
}

void upd3_common(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *pairs, float *work,
                 bool noise) {
  if (countm_.nclus == 2) return;
  const float c0 = noise ? rupcom_.tij : 2.0f * rupcom_.tij - rupcom_.ti - rupcom_.tj;
  if (!scratch_fits(wrkspc_.floor + 2 * dimcmm_.p)) return;
  const float dstar = rupcom_.d;
  update_loop(recpos, pairs, work, noise ? 0.0f : etacom_.leta,
              [&](f_int k, const McClus &ck, const McClus &cj, float &d) {
                const float tu = term3(static_cast<float>(ck.n + cj.n),
                                       pair_trace(x, ldx, chain, work, k, ck, cj));
                d = tu - (c0 + ck.term) + dstar;
                return true;
              });
}
}  // namespace

void lmp3_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *work, f_int *nmerge,
           f_int *mpairs, float *crit) {
  lmp3_common(x, ldx, recpos, chain, work, nmerge, mpairs, crit, false);
}

void lmp3n_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *work, f_int *nmerge,
            f_int *mpairs, float *crit) {
  lmp3_common(x, ldx, recpos, chain, work, nmerge, mpairs, crit, true);
}

void upd3_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *pairs, float *work) {
  upd3_common(x, ldx, recpos, chain, pairs, work, false);
}

void upd3n_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *pairs, float *work) {
  upd3_common(x, ldx, recpos, chain, pairs, work, true);
}

void nxt3n_(float *, f_int *, f_int *recpos, f_int *chain, float *pairs, float *) {
  const f_int n = dimcmm_.n;
  const float fp = static_cast<float>(dimcmm_.p), c = fp * (1.0f - std::log(fp));
  savcom_.next = mc_noise_search(recpos, chain, pairs, rupcom_.tij - rupcom_.ti - rupcom_.tj,
                                 [&](float d, f_int m0) {
                                   return fp * d + static_cast<float>(n - m0) * c -
                                          mc_noise_term(m0);
                                 });
}

/* ---- model 4 ---- */

void fst4_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *pairs, float *work,
           f_int *noise) {
  const f_int p = dimcmm_.p;
  if (!scratch_fits(wrkspc_.floor + p * p + 3 * p)) return;
  const float best = first_pairs(x, *ldx, recpos, chain, pairs, work, false);
  if (*noise > 0) {
    const float tp = static_cast<float>(2 * p);
    savcom_.next =
        tp * (std::log((best + etacom_.eta) / tp) + 1.0f) - mc_noise_term(dimcmm_.n - 2);
  }
  mc_first_pair_done(iupcom_.i, iupcom_.j, best);
}

void lmp4_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *work, f_int *nmerge,
           f_int *mpairs, float *crit) {
  const bool both_single = recpos[iupcom_.i - 1] == 1 && recpos[iupcom_.j - 1] == 1;
  if (!merge_common(x, ldx, recpos, chain, work, 0.0f, false)) return;
  const float tij = both_single ? rupcom_.d : union_trace(x, ldx, chain, work);
  store_union_term(recpos, work, tij);
  const float wnew = tij - (rupcom_.ti + rupcom_.tj) + savcom_.tot;
  const f_int step = mc_write_step(nmerge, mpairs);
  const float np = static_cast<float>(dimcmm_.n * dimcmm_.p);
  crit[step - 1] = np * (std::log(wnew + etacom_.eta) - std::log(savcom_.tot + etacom_.eta)) -
                   mc_penalty(iupcom_.nij);
  savcom_.tot = wnew;
}

void lmp4n_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *work, f_int *nmerge,
            f_int *mpairs, float *crit) {
  if (!merge_common(x, ldx, recpos, chain, work, 0.0f, true)) return;
  store_union_term(recpos, work, union_trace(x, ldx, chain, work));
  mc_noise_increment(crit, mc_write_step(nmerge, mpairs));
}

// Lance-Williams update of Ward's method.
void upd4_(float *, f_int *, f_int *recpos, f_int *, float *pairs, float *work) {
  if (countm_.nclus == 2) return;
  const f_int I = iupcom_.i;
  const float ni = static_cast<float>(iupcom_.ni), nj = static_cast<float>(iupcom_.nj),
              nij = static_cast<float>(iupcom_.nij), dstar = rupcom_.d;
  update_loop(recpos, pairs, work, 0.0f, [&](f_int k, const McClus &ck, const McClus &, float &d) {
    const float nk = static_cast<float>(ck.n);
    const float dki = pairs[mc_pair(k, I) - 1], dkj = pairs[mc_pair(k, iupcom_.j) - 1];
    d = ((nk + ni) * dki + (nk + nj) * dkj - nk * dstar) / (nk + nij);
    return true;
  });
}

void upd4n_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *pairs, float *work) {
  if (countm_.nclus == 2) return;
  if (!scratch_fits(wrkspc_.floor + 2 * dimcmm_.p)) return;
  const float tij = rupcom_.tij, dstar = rupcom_.d;
  update_loop(recpos, pairs, work, 0.0f,
              [&](f_int k, const McClus &ck, const McClus &cj, float &d) {
                d = pair_trace(x, ldx, chain, work, k, ck, cj) - (ck.term + tij) + dstar;
                return true;
              });
}

// A candidate whose total sum of squares is 0 (only duplicates merged) would
// have log 0; the sum is floored at the smallest positive value instead, so
// every criterion and increment stays finite.
void nxt4n_(float *, f_int *, f_int *recpos, f_int *chain, float *pairs, float *) {
  const f_int n = dimcmm_.n, p = dimcmm_.p;
  savcom_.next = mc_noise_search(recpos, chain, pairs, rupcom_.tij - rupcom_.ti - rupcom_.tj,
                                 [&](float d, f_int m0) {
                                   const float M = static_cast<float>((n - m0) * p);
                                   const float w = d > mchcom_.small ? d : mchcom_.small;
                                   return M * (std::log(w / M) + 1.0f) - mc_noise_term(m0);
                                 });
}

/* ---- model 5 ---- */

void fst5_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *pairs, float *work,
           f_int *noise) {
  const float best = first_pairs(x, *ldx, recpos, chain, pairs, work, true);
  if (*noise > 0)
    savcom_.next = best + static_cast<float>(2 * dimcmm_.p) - mc_noise_term(dimcmm_.n - 2);
  mc_first_pair_done(iupcom_.i, iupcom_.j, best);
}

namespace {
void lmp5_common(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *work, f_int *nmerge,
                 f_int *mpairs, float *crit, bool noise) {
  const f_int p = dimcmm_.p;
  if (!merge_common(x, ldx, recpos, chain, work, noise ? 0.0f : etacom_.leta, noise)) return;
  if (!scratch_fits(wrkspc_.floor + 4 * p + p * p)) return;
  float t = 0;
  if (!logdet_of_chains(x, ldx, chain, work, iupcom_.j, 0, iupcom_.nij, t)) return;
  store_union_term(recpos, work, t);
  const f_int step = mc_write_step(nmerge, mpairs);
  if (noise)
    mc_noise_increment(crit, step);
  else
    crit[step - 1] = rupcom_.tij - rupcom_.ti - rupcom_.tj - mc_penalty(iupcom_.nij);
}

void upd5_common(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *pairs, float *work,
                 bool noise) {
  if (countm_.nclus == 2) return;
  const f_int p = dimcmm_.p;
  const float c0 = noise ? rupcom_.tij : 2.0f * rupcom_.tij - rupcom_.ti - rupcom_.tj;
  if (!scratch_fits(wrkspc_.floor + 4 * p + p * p)) return;
  const float dstar = rupcom_.d;
  float *mean = work + wrkspc_.floor - 1 + p;
  update_loop(recpos, pairs, work, noise ? 0.0f : etacom_.leta,
              [&](f_int k, const McClus &ck, const McClus &cj, float &d) {
                mc_union_mean(x, *ldx, k, ck, cj, iupcom_.j, mean);
                float tu = 0;
                if (!logdet_of_chains(x, ldx, chain, work, k, iupcom_.j, ck.n + cj.n, tu))
                  return false;
                d = tu - (c0 + ck.term) + dstar;
                return true;
              });
}
}  // namespace

void lmp5_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *work, f_int *nmerge,
           f_int *mpairs, float *crit) {
  lmp5_common(x, ldx, recpos, chain, work, nmerge, mpairs, crit, false);
}

void lmp5n_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *work, f_int *nmerge,
            f_int *mpairs, float *crit) {
  lmp5_common(x, ldx, recpos, chain, work, nmerge, mpairs, crit, true);
}

void upd5_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *pairs, float *work) {
  upd5_common(x, ldx, recpos, chain, pairs, work, false);
}

void upd5n_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *pairs, float *work) {
  upd5_common(x, ldx, recpos, chain, pairs, work, true);
}

void nxt5n_(float *, f_int *, f_int *recpos, f_int *chain, float *pairs, float *) {
  const f_int n = dimcmm_.n, p = dimcmm_.p;
  savcom_.next = mc_noise_search(recpos, chain, pairs, rupcom_.tij - rupcom_.ti - rupcom_.tj,
                                 [&](float d, f_int m0) {
                                   return static_cast<float>((n - m0) * p) + d -
                                          mc_noise_term(m0);
                                 });
}
