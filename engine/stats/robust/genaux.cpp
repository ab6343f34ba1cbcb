/*
 * genaux.cpp — the drawing routines of the genetic searches.  They draw from
 * the engine's generator but neither load nor save its state: the calling
 * estimator loads it before its first draw and saves it after its last, so
 * one seed object reproduces a whole search.  The order of the draws is part
 * of the behaviour and is kept exactly.
 */
#include "stats/robust/genaux.h"

#include "stats/classic/classic.h"
#include "stats/distributions/random.h"

namespace {

// One index uniform in 1..count.
f_int draw_index(f_int count) {
  f_int k = 1;
  double p = static_cast<double>(count);
  sampl1_(&k, &p);
  return k;
}

}  // namespace

// A random subsample; small sizes are much more frequent than large ones.
void getrandind_(f_int *n, f_int *np, f_int *mdx, f_int *itw, f_int *nsw) {
  double u;
  ranu_(&u);
  u = u * u * u;
  *nsw = static_cast<f_int>(static_cast<double>(*mdx - *np) * u + static_cast<double>(*np));
  for (f_int i = 0; i < *nsw; ++i) itw[i] = draw_index(*n);
}

// A child of two parents drawn by the cumulative probabilities prob.
void marriage_(f_int *its, f_int *mdx, f_int *npop, double *prob, f_int *nsub, double *gpar,
               f_int *itw, f_int *nsw, f_int *n, f_int *np, f_int *ipar, f_int *iwork) {
  f_int pa = *npop, pb = *npop;
  sampl1_(&pa, prob);
  sampl1_(&pb, prob);
  ipar[0] = pa;
  ipar[1] = pb;
  const f_int na = nsub[pa - 1], nb = nsub[pb - 1];
  double u;
  ranu_(&u);
  if (gpar[1] > u && na > *np) {
    *nsw = na - 1;
  } else {
    const double v = u - gpar[1];
    if (gpar[2] > v && na < *mdx) {
      *nsw = na + 1;
    } else if (gpar[2] + gpar[3] > v) {
      double w;
      ranu_(&w);
      *nsw = static_cast<f_int>(static_cast<double>(*mdx - *np) * w + static_cast<double>(*np));
    } else {
      *nsw = na;
    }
  }
  const f_int *A = its + (pa - 1) * *mdx, *B = its + (pb - 1) * *mdx;
  f_int t = na + nb;
  if (*nsw < t) {
    for (f_int i = 0; i < t; ++i) iwork[i] = 0;
    double pt = static_cast<double>(t);
    sampln_(nsw, &pt, iwork);
    f_int q = 0;
    for (f_int i = 0; i < na; ++i)
      if (iwork[i] == 1) itw[q++] = A[i];
    for (f_int i = 0; i < nb; ++i)
      if (iwork[na + i] == 1) itw[q++] = B[i];
  } else {
    *nsw = t;
    for (f_int i = 0; i < na; ++i) itw[i] = A[i];
    for (f_int i = 0; i < nb; ++i) itw[na + i] = B[i];
  }
  ranu_(&u);
  if (gpar[0] > u) {
    const f_int q = draw_index(*nsw);
    const f_int j = draw_index(*n);
    itw[q - 1] = j;
  }
}

// Lexicographic successor of the increasing k-subset ind of 1..n.
void tovangenpn_(f_int *n, f_int *k, f_int *ind) {
  const f_int K = *k, N = *n;
  f_int *v = ind - 1;
  ++v[K];
  if (K == 1 || v[K] <= N) return;
  for (f_int m = K;; --m) {
    ++v[m - 1];
    for (f_int j = m; j <= K; ++j) v[j] = v[j - 1] + 1;
    if (m == 2 || v[m - 1] <= N - (K - m + 1)) return;
  }
}
