/*
 * mvegen.cpp — the minimum volume ellipsoid by genetic search.  A subset's
 * objective is the squared volume (up to a constant) of its covariance
 * ellipsoid scaled out to the quan-th smallest squared distance: q^p times
 * the determinant.  A singular subset scores 1e100.  S code chooses the best
 * member of the returned population and forms the estimate.
 */
#include <cmath>

#include "core/interface/arg_check.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/hooks.h"
#include "stats/classic/classic.h"
#include "stats/distributions/random.h"
#include "stats/robust/cov_kernels.h"
#include "stats/robust/genaux.h"
#include "stats/robust/resample.h"

double gtobjmve_(double *xt, f_int *subset, f_int *m, f_int *n, f_int *p, f_int *quan,
                 double *singval, double *cov, double *mean, double *cinv, double *tol,
                 double *xwork, double *dist, double *sdata) {
  const f_int M = *m, P = *p, N = *n;
  // the subset's rows, packed with leading dimension m for the cross-products
  for (f_int i = 0; i < M; ++i)
    for (f_int j = 0; j < P; ++j) sdata[i + j * M] = xt[j + (subset[i] - 1) * P];
  double factor = 1.0 / static_cast<double>(M);
  covari_(sdata, m, p, cov, mean, &factor);
  for (f_int i = 0; i < P * P; ++i) cinv[i] = cov[i];
  double d = 1.0;
  for (f_int k = 1; k <= P; ++k) {
    const double piv = cinv[(k - 1) + (k - 1) * P];
    if (piv < *tol) return *singval;
    d *= piv;
    f_int kk = k;
    tovancovsweep_(cinv, p, &kk);
  }
  for (f_int i = 0; i < N; ++i) {
    for (f_int j = 0; j < P; ++j) xwork[j] = xt[j + i * P];
    mahads_(xwork, p, mean, cinv, &dist[i]);
  }
  double q;
  tovanfindqs_(dist, n, quan, &q);
  return std::exp(static_cast<double>(P) * std::log(q)) * d;
}

void mvegen_(double *xt, f_int *n, f_int *p, f_int *npop, double *pbirth, f_int *nimm,
             f_int *nbirth, f_int *pop, f_int *maxsub, double *obj, f_int *size, f_int *nstart,
             f_int *isub, double *cumprob, f_int *quan, double *cov, double *mean, double *cinv,
             double *tol, double *xwork, double *dist, double *sdata, f_int *bwork, f_int *neval,
             f_int *nsing) {
  {
    const s_arg_check check("mvegen");
    const double nn = check.size(n, "n"), pp = check.size(p, "p");
    const double np = check.size(npop, "npop"), ms = check.size(maxsub, "maxsub");
    check(xt, nn * pp, "x");
    check(pbirth, 4, "pbirth");  // the four probabilities of the kinds of birth
    check(nimm, 1, "immigrants");
    check(nbirth, 1, "births");
    check(pop, ms * np, "pop");
    check(obj, np, "obj");
    check(size, np, "size");
    check(nstart, 1, "nstart");
    check(isub, ms, "isub");
    check(cumprob, np, "cumprob");
    check(quan, 1, "quan");
    check(cov, pp * pp, "cov");
    check(mean, pp, "mean");
    check(cinv, pp * pp, "cinv");
    check(tol, 1, "tol");
    check(xwork, pp, "xwork");
    check(dist, nn, "dist");
    check(sdata, ms * pp, "sdata");
    check(bwork, 2 * ms, "bwork");
    check(neval, 1, "neval");
    check(nsing, 1, "nsing");
  }
  if (*p < 1 || *n < 1) S_error("mvegen_: need n and p of at least 1");
  if (*maxsub < *p + 1) S_error("mvegen_: maxsub (%ld) is smaller than p + 1 (%ld)", *maxsub, *p + 1);
  if (*npop < 1 || *nstart < 0 || *nstart > *npop)
    S_error("mvegen_: nstart (%ld) must lie between 0 and npop (%ld)", *nstart, *npop);
  if (*quan < 1 || *quan > *n) S_error("mvegen_: quan (%ld) must lie between 1 and n (%ld)", *quan, *n);
  for (f_int i = 0; i < *nstart; ++i)
    if (size[i] < 1 || size[i] > *maxsub)
      S_error("mvegen_: member %ld has size %ld outside 1 to maxsub", i + 1, size[i]);
  const f_int LD = *maxsub;
  double singval = 1e100;
  f_int np1 = *p + 1, m = 0;
  auto eval = [&](f_int *s, f_int len) {
    return gtobjmve_(xt, s, &len, n, p, quan, &singval, cov, mean, cinv, tol, xwork, dist, sdata);
  };
  auto store = [&](f_int pos, f_int len, double v) {
    for (f_int i = 0; i < len; ++i) pop[i + pos * LD] = isub[i];
    size[pos] = len;
    obj[pos] = v;
  };
  auto worst = [&](f_int &pos) {
    double w = obj[0];
    pos = 0;
    for (f_int i = 1; i < *npop; ++i)
      if (obj[i] > w) {
        w = obj[i];
        pos = i;
      }
    return w;
  };
  fseedi_();
  *neval = 0;
  *nsing = 0;
  for (f_int k = 0; k < *nstart; ++k) obj[k] = eval(pop + k * LD, size[k]);
  for (f_int k = *nstart; k < *npop; ++k) {
    getrandind_(n, &np1, maxsub, isub, &m);
    const double v = eval(isub, m);
    ++*neval;
    if (v == 1e100) ++*nsing;
    store(k, m, v);
  }
  f_int wpos;
  double w = worst(wpos);
  // Each candidate is one look for a pending interrupt: the numbers of
  // immigrants and births are the caller's, and a large one runs long.
  for (f_int r = 0; r < *nimm; ++r) {
    if (SignalPending) process_signal();
    getrandind_(n, &np1, maxsub, isub, &m);
    const double v = eval(isub, m);
    ++*neval;
    if (v == 1e100) {
      ++*nsing;
      continue;
    }
    if (v < w) {
      store(wpos, m, v);
      w = worst(wpos);
    }
  }
  f_int ipar[2];
  for (f_int r = 0; r < *nbirth; ++r) {
    if (SignalPending) process_signal();
    marriage_(pop, maxsub, npop, cumprob, size, pbirth, isub, &m, n, &np1, ipar, bwork);
    const double v = eval(isub, m);
    ++*neval;
    if (v == 1e100) ++*nsing;
    const double oa = obj[ipar[0] - 1], ob = obj[ipar[1] - 1];
    const double larger = ob > oa ? ob : oa;
    if (v < larger) store((ob > oa ? ipar[1] : ipar[0]) - 1, m, v);
  }
  fseedo_();
}
