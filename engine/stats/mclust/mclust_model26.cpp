/*
 * mclust_model26.cpp — models 2 and 6 of the model-based agglomeration.
 *   Model 2, fixed shape with equal volume: each cluster contributes its
 *     shape-weighted trace S_k = sum_j w_kj / a_j and a volume estimate
 *     w_k1 / n_k; the criterion combines the sum of the S_k with the mean
 *     volume lambda of the clusters of two or more members.  Without noise,
 *     in a run of the driver, its pairs are valued when a search needs
 *     them, as model 1's (mclust_model1.cpp).
 *   Model 6, one common covariance: the criterion depends on the pooled
 *     scatter matrix T (sum of the clusters' scatter matrices) through
 *     v(T) = log(det T + tr T + eta).  A merge changes T for the whole
 *     partition, so there is no pair table: every search evaluates every
 *     pair of active clusters with one decomposition of p by p.
 */
#include <cmath>

#include "stats/mclust/mclust_internal.h"

namespace {

float weighted_sum(const float *s, const float *shape, f_int p) {
  float t = 0;
  for (f_int l = 0; l < p; ++l) t += s[l] / shape[l];
  return t;
}

// The ratio (S + c) / (c + lambda) of model 2's criterion.  With c = 0 and
// only clusters of zero scatter, lambda is 0; the denominator is floored at
// the resolution floor eta so the criterion stays finite (S is then 0 too).
float ratio2(float num, float den) { return num / (den > etacom_.eta ? den : etacom_.eta); }

bool scratch_fits(f_int need) {
  if (need > wrkspc_.top) {
    msgcom_.code = 1;
    return false;
  }
  return true;
}

// Singular values of the scatter of the chains a and (unless 0) b about the
// mean at f + p: s at f, W at f + 2p, two vectors after W.
bool chain_values(float *x, f_int *ldx, f_int *chain, float *work, f_int a, f_int b) {
  const f_int p = dimcmm_.p;
  float *s = work + wrkspc_.floor - 1, *mean = s + p, *w = mean + p, *v = w + p * p, *e = v + p;
  float tr = 0;
  f_int aa = a, bb = b, zero = 0, one = 1, pp = p, info = 0;
  w2_(x, ldx, &aa, chain, &tr, w, &pp, mean, v, &zero);
  if (b != 0) w2_(x, ldx, &bb, chain, &tr, w, &pp, mean, v, &one);
  sngval_(w, &pp, &pp, s, e, v, &info);
  if (info != 0) {
    msgcom_.code = 2;
    return false;
  }
  return true;
}

// Sums over the active clusters of two or more members: of their volumes
// w_k1 / n_k, of their traces S_k, and their number.
void volume_sums(const f_int *recpos, const float *work, float &vol, float &tr, f_int &count) {
  const f_int p = dimcmm_.p;
  vol = tr = 0;
  count = 0;
  for (f_int k = 1; k <= dimcmm_.n; ++k) {
    const f_int r = recpos[k - 1];
    if (r <= 1 || work[r - 1] < 2) continue;
    tr += work[r + p];
    vol += work[r + p + 1];
    ++count;
  }
}

// Merge of model 2: S of the union and its volume into J's record.
bool merge2(float *x, f_int *ldx, float *shape, f_int *recpos, f_int *chain, float *work,
            bool noise) {
  const f_int I = iupcom_.i, J = iupcom_.j, p = dimcmm_.p;
  if (mc_lazy) mc_lazy_before_merge(recpos, work);
  rupcom_.ti = mc_cluster(recpos, work, I, 0).term;
  rupcom_.tj = mc_cluster(recpos, work, J, 0).term;
  const bool si = chain[I - 1] == 0, sj = chain[J - 1] == 0;
  f_int pi = 0, pj = 0, pm = 0;
  lmp_(x, ldx, recpos, chain, work, &pi, &pj, &pm);
  if (msgcom_.code != 0) return false;
  if (noise) mc_noise_account(si, sj);
  if (mc_lazy) mc_lazy_after_merge(x, *ldx);
  if (!scratch_fits(wrkspc_.floor + p * p + 4 * p)) return false;
  if (!chain_values(x, ldx, chain, work, J, 0)) return false;
  const float *s = work + wrkspc_.floor - 1;
  const f_int r = recpos[J - 1];
  rupcom_.tij = weighted_sum(s, shape, p);
  work[r + p] = rupcom_.tij;
  work[r + p + 1] = s[0] / static_cast<float>(iupcom_.nij);
  return true;
}

// Update of model 2: d(k, J) = S_U - S_k - c0 + d*.
void update2(float *x, f_int *ldx, float *shape, f_int *recpos, f_int *chain, float *pairs,
             float *work, float c0) {
  if (countm_.nclus == 2) return;
  const f_int p = dimcmm_.p, J = iupcom_.j;
  if (!scratch_fits(wrkspc_.floor + p * p + 4 * p)) return;
  if (mc_lazy) {  // the pairs valued when a search needs them
    mc_lazy_renew(recpos, pairs, work, c0);
    return;
  }
  float *s = work + wrkspc_.floor - 1, *mean = s + p;
  const McClus cj = mc_cluster(recpos, work, J, 0);
  const float dstar = rupcom_.d;
  f_int done = 0;
  for (f_int k = 1; k <= countm_.top && done < countm_.nclus - 1; ++k) {
    if (k == J || recpos[k - 1] <= 0) continue;
    ++done;
    const McClus ck = mc_cluster(recpos, work, k, 0);
    mc_union_mean(x, *ldx, k, ck, cj, J, mean);
    if (!chain_values(x, ldx, chain, work, k, J)) return;
    f_int kk = k, jj = J;
    pairs[ijh_(&kk, &jj) - 1] = weighted_sum(s, shape, p) - ck.term - c0 + dstar;
  }
}

}  // namespace

/* ---- model 2 ---- */

void fst2_(float *x, f_int *ldx, float *shape, f_int *recpos, f_int *chain, float *pairs,
           float *work, f_int *noise) {
  const f_int n = dimcmm_.n, p = dimcmm_.p, ld = *ldx;
  if (!scratch_fits(wrkspc_.floor + p * p + 3 * p)) return;
  if (mc_lazy && *noise <= 0) {
    mc_lazy_fill(x, ldx, shape, recpos, chain, pairs);
    return;
  }
  float *s = work + wrkspc_.floor - 1, *w = s + p, *mean = w + p * p, *v = mean + p;
  float best = mchcom_.big;
  f_int bi = 0, bj = 0, pos = 0;
  for (f_int i = 1; i <= n; ++i) {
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
      const float d = weighted_sum(s, shape, p) / 2.0f;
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
    const float lambda0 = s[0] / 2.0f, c = mchcom_.c;
    savcom_.vol = lambda0;
    savcom_.next = 2.0f * (static_cast<float>(p) * std::log(lambda0 + etacom_.eta) + awecom_.slga) +
                   ratio2(best + c, c + lambda0) - mc_noise_term(n - 2);
  }
  mc_first_pair_done(bi, bj, best);
}

void lmp2_(float *x, f_int *ldx, float *shape, f_int *recpos, f_int *chain, float *work,
           f_int *nmerge, f_int *mpairs, float *crit) {
  const f_int before = countm_.nclus;
  if (!merge2(x, ldx, shape, recpos, chain, work, false)) return;
  float vol = 0, tr = 0;
  f_int count = 0;
  volume_sums(recpos, work, vol, tr, count);
  const float lambda = vol / static_cast<float>(before), c = mchcom_.c;
  savcom_.vol = lambda;
  const float np = static_cast<float>(dimcmm_.n * dimcmm_.p);
  const float q = np * std::log(lambda + etacom_.eta) + ratio2(tr + c, c + lambda);
  const f_int step = mc_write_step(nmerge, mpairs);
  crit[step - 1] = q - savcom_.tot - mc_penalty(iupcom_.nij);
  savcom_.tot = q;
}

void upd2_(float *x, f_int *ldx, float *shape, f_int *recpos, f_int *chain, float *pairs,
           float *work) {
  update2(x, ldx, shape, recpos, chain, pairs, work,
          2.0f * rupcom_.tij - rupcom_.ti - rupcom_.tj);
}

void lmp2n_(float *x, f_int *ldx, float *shape, f_int *recpos, f_int *chain, float *work,
            f_int *nmerge, f_int *mpairs, float *crit) {
  if (!merge2(x, ldx, shape, recpos, chain, work, true)) return;
  float vol = 0, tr = 0;
  f_int count = 0;
  volume_sums(recpos, work, vol, tr, count);
  const float lambda = vol / static_cast<float>(count), c = mchcom_.c;
  savcom_.vol = lambda;
  const f_int xn = noicom_.nnoise;
  const float q = static_cast<float>(dimcmm_.n - xn) *
                      (static_cast<float>(dimcmm_.p) * std::log(lambda + etacom_.eta) +
                       awecom_.slga) +
                  ratio2(rupcom_.d + c, lambda + c) - mc_noise_term(xn);
  savcom_.next = q;
  mc_noise_increment(crit, mc_write_step(nmerge, mpairs));
}

void upd2n_(float *x, f_int *ldx, float *shape, f_int *recpos, f_int *chain, float *pairs,
            float *work) {
  update2(x, ldx, shape, recpos, chain, pairs, work, rupcom_.tij);
}

void nxt2n_(float *, f_int *, f_int *recpos, f_int *chain, float *pairs, float *) {
  const f_int n = dimcmm_.n;
  const float c = mchcom_.c, lambda = savcom_.vol;
  const float per = static_cast<float>(dimcmm_.p) * std::log(lambda + etacom_.eta) + awecom_.slga;
  mc_noise_search(recpos, chain, pairs, rupcom_.tij - rupcom_.ti - rupcom_.tj,
                  [&](float d, f_int m0) {
                    return ratio2(d + c, c + lambda) + static_cast<float>(n - m0) * per -
                           mc_noise_term(m0);
                  });
}

/* ---- model 6 ---- */

float mc_pooled_value(const float *s, f_int p, float trace) {
  float prod = 1, h = 1;
  f_int e = 0;
  for (f_int l = p - 1; l >= 0; --l) {
    prod *= s[l];
    if (prod == 0) break;
    while (prod < 1) {
      prod *= 8.0f;
      h *= 8.0f;
      --e;
    }
    while (prod >= 8) {
      prod *= 0.125f;
      h /= 8.0f;
      ++e;
    }
  }
  return std::log((trace + etacom_.eta) * h + prod) + static_cast<float>(e) * kLog8;
}

void fst6_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *work, f_int *noise) {
  const f_int n = dimcmm_.n, p = dimcmm_.p, ld = *ldx;
  float *y = work + wrkspc_.floor - 1;
  float best = mchcom_.big;
  f_int bi = 0, bj = 0;
  for (f_int i = 1; i <= n; ++i) {
    recpos[i - 1] = 1;
    chain[i - 1] = 0;
    for (f_int j = 1; j < i; ++j) {
      float d = 0;
      for (f_int a = 0; a < p; ++a) {
        y[a] = x[i - 1 + a * ld] - x[j - 1 + a * ld];
        d += y[a] * y[a];
      }
      d /= 2.0f;
      if (mc_better(d, best)) {
        best = d;
        bi = i;
        bj = j;
      }
    }
  }
  iupcom_ = {bi, bj, 1, 1, 2};
  rupcom_.d = best;
  if (*noise > 0)
    savcom_.next = 2.0f * std::log(best + etacom_.eta) + static_cast<float>(p) * 1.6931472f -
                   mc_noise_term(n - 2);
}

namespace {

// Merge of model 6: T loses the scatter of I and of J and gains the union's.
bool merge6(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *tpool, float *work,
            bool noise) {
  const f_int I = iupcom_.i, J = iupcom_.j, p = dimcmm_.p, np = dimcmm_.ptri;
  const bool si = chain[I - 1] == 0, sj = chain[J - 1] == 0;
  f_int pi = 0, pj = 0, pm = 0;
  lmp_(x, ldx, recpos, chain, work, &pi, &pj, &pm);
  if (msgcom_.code != 0) return false;
  if (noise) mc_noise_account(si, sj);
  if (iupcom_.ni != 1)
    for (f_int a = 0; a < np; ++a) tpool[a] -= work[pi + p - 1 + a];
  if (iupcom_.nj != 1)
    for (f_int a = 0; a < np; ++a) tpool[a] -= work[pj + p - 1 + a];
  if (!noise && !scratch_fits(wrkspc_.floor + 3 * p + p * p)) return false;
  float *v = work + wrkspc_.floor - 1, *mean = v + p, *wj = work + pj + p - 1;
  float tr = 0;
  f_int jj = J, zero = 0;
  w1_(x, ldx, &jj, chain, &tr, wj, mean, v, &zero);
  for (f_int a = 0; a < np; ++a) tpool[a] += wj[a];
  return true;
}

// The search of model 6: every pair of active clusters, the pooled matrix
// with their union's scatter in place of theirs.  crit(v, m0) ranks them.
template <class Crit>
float search6(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *tpool, float *work,
              Crit crit, float &vbest) {
  const f_int p = dimcmm_.p, np = dimcmm_.ptri, f = wrkspc_.floor, ld = *ldx;
  const f_int g0 = (f + 2 * p > f + np) ? f + 2 * p : f + np;
  vbest = mchcom_.big;
  if (!scratch_fits(g0 + p * p + p)) return vbest;
  float *q = work + f - 1, *mean = q + p, *w = work + g0 - 1, *s = q, *e = mean,
        *wk = work + g0 + p * p - 1;
  float best = mchcom_.big;
  f_int bi = 0, bj = 0;
  auto size_of = [&](f_int k) {
    return chain[k - 1] == 0 ? 1 : static_cast<f_int>(work[recpos[k - 1] - 1]);
  };
  for (f_int i = 2; i <= countm_.top; ++i) {
    if (recpos[i - 1] == -wrkspc_.top) {
      wrkspc_.top += wrkspc_.reclen;
      recpos[i - 1] = 0;
      continue;
    }
    if (recpos[i - 1] <= 0) continue;
    const f_int ni = size_of(i);
    for (f_int j = 1; j < i; ++j) {
      if (recpos[j - 1] <= 0) continue;
      const f_int nj = size_of(j);
      for (f_int a = 0; a < np; ++a) q[a] = tpool[a];
      if (ni > 1)
        for (f_int a = 0; a < np; ++a) q[a] -= work[recpos[i - 1] + p + a];
      if (nj > 1)
        for (f_int a = 0; a < np; ++a) q[a] -= work[recpos[j - 1] + p + a];
      float tr = 0;
      f_int pp = p, zero = 0, one = 1, ii = i, jj = j, info = 0;
      w12_(&tr, w, &pp, q, &zero);
      const float nu = static_cast<float>(ni + nj);
      for (f_int a = 0; a < p; ++a) {
        const float sa = ni > 1 ? work[recpos[i - 1] + a] : x[i - 1 + a * ld];
        const float sb = nj > 1 ? work[recpos[j - 1] + a] : x[j - 1 + a * ld];
        mean[a] = (sa + sb) / nu;
      }
      w2_(x, ldx, &ii, chain, &tr, w, &pp, mean, q, &one);
      w2_(x, ldx, &jj, chain, &tr, w, &pp, mean, q, &one);
      sngval_(w, &pp, &pp, s, e, wk, &info);
      if (info != 0) {
        msgcom_.code = 2;
        return best;
      }
      const float v = mc_pooled_value(s, p, tr);
      rupcom_.d = v;
      const f_int m0 = noicom_.nnoise - (ni == 1 ? 1 : 0) - (nj == 1 ? 1 : 0);
      const float t = crit(v, m0);
      if (mc_better(t, best)) {
        best = t;
        vbest = v;
        bi = i;
        bj = j;
      }
    }
  }
  iupcom_.i = bi;
  iupcom_.j = bj;
  iupcom_.ni = bi > 0 ? size_of(bi) : 0;
  iupcom_.nj = bj > 0 ? size_of(bj) : 0;
  iupcom_.nij = iupcom_.ni + iupcom_.nj;
  // Reclaim released records as the pair search of the other models does.
  if (wrkspc_.spare == 0) {
    for (f_int j = 1; j <= countm_.top; ++j) {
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
  return best;
}

}  // namespace

void lmp6_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *tpool, float *work,
           f_int *nmerge, f_int *mpairs, float *crit) {
  const f_int p = dimcmm_.p;
  if (!merge6(x, ldx, recpos, chain, tpool, work, false)) return;
  float *s = work + wrkspc_.floor - 1, *w = s + p, *e = w + p * p, *wk = e + p;
  float tr = 0;
  f_int pp = p, zero = 0, info = 0;
  w12_(&tr, w, &pp, tpool, &zero);
  sngval_(w, &pp, &pp, s, e, wk, &info);
  if (info != 0) {
    msgcom_.code = 2;
    return;
  }
  const float v = mc_pooled_value(s, p, tr);
  const f_int step = mc_write_step(nmerge, mpairs);
  crit[step - 1] = static_cast<float>(dimcmm_.n) * (v - savcom_.tot) - mc_penalty(iupcom_.nij);
  savcom_.tot = v;
}

void lmp6n_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *tpool, float *work,
            f_int *nmerge, f_int *mpairs, float *crit) {
  if (!merge6(x, ldx, recpos, chain, tpool, work, true)) return;
  mc_noise_increment(crit, mc_write_step(nmerge, mpairs));
}

void upd6_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *tpool, float *work) {
  float vbest = 0;
  const float best =
      search6(x, ldx, recpos, chain, tpool, work, [](float v, f_int) { return v; }, vbest);
  rupcom_.d = best;
}

void upd6n_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *tpool, float *work) {
  const f_int n = dimcmm_.n;
  const float fp = static_cast<float>(dimcmm_.p);
  float vbest = 0;
  savcom_.next = search6(x, ldx, recpos, chain, tpool, work,
                         [&](float v, f_int m0) {
                           const float M = static_cast<float>(n - m0);
                           return M * (fp * (std::log(M) + 1.0f) + v) - mc_noise_term(m0);
                         },
                         vbest);
  rupcom_.d = vbest;
}
