// The per-observation steps shared by the survival regression fits, for
// the files of this folder only.  Fit is the state of one fit; it has n,
// the columns time1, time2 and status, the flag user, the built-in law
// dist and the callback buffers z and funs.
#ifndef VOREL_STATS_SURVIVAL_SURVREG_OBS_H
#define VOREL_STATS_SURVIVAL_SURVREG_OBS_H

#include "stats/survival/survreg.h"
#include "stats/survival/survreg_dist.h"

namespace vorel_survreg {

// Standardised values of every observation into S.z (the upper values of
// interval-censored rows after the first n), then the user law's values
// at them into S.funs.  eta(i) and sigma(i) give the linear predictor and
// scale of observation i.
template <class Fit, class Eta, class Sigma>
void call_user_law(Fit &S, Eta eta_at, Sigma sigma_at) {
  long k = S.n;
  for (long i = 0; i < S.n; i++) {
    double eta = eta_at(i), sigma = sigma_at(i);
    S.z[i] = (S.time1[i] - eta) / sigma;
    if (static_cast<int>(S.status[i]) == 3) S.z[k++] = (S.time2[i] - eta) / sigma;
  }
  S_surv_callback(S.z.data(), S.funs.data());
}

// The log-likelihood terms of observation i at the given linear predictor
// and scale; *k2 walks the upper values of interval-censored rows in S.z,
// starting from n.
template <class Fit>
Terms obs_at(const Fit &S, long i, double eta, double sigma, long *k2) {
  int st = static_cast<int>(S.status[i]);
  double r = S.time1[i] - eta, z = r / sigma;
  double z2 = st == 3 ? (S.time2[i] - eta) / sigma : 0;
  long j = st == 3 ? (*k2)++ : 0;
  DistVals v = S.user ? callback_vals(S.funs.data(), static_cast<long>(S.z.size()), st, i, j)
                      : builtin_vals(S.dist, st, z, z2, kBigFloat);
  return obs_terms(st, r, z, z2, sigma, v, true, kBigFloat);
}

}  // namespace vorel_survreg

#endif
