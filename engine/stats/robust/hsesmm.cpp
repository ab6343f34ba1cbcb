/*
 * hsesmm.cpp — the S-estimate of MM regression over subsamples of a fixed
 * size: all subsets in lexicographic order, or subsets without repeated
 * indices drawn from a small private generator (a 16-bit congruential
 * sequence behind a 128-entry shuffle table, kept for the life of the
 * process together with the last seed it produced).  A candidate is solved
 * for its scale only when one sum of chi shows that it can beat the best
 * scale so far.
 */
#include <cmath>

#include "core/evaluator/errors.h"
#include "core/interface/arg_check.h"
#include "stats/robust/lmrobmm.h"
#include "stats/robust/mm_householder.h"
#include "stats/robust/mm_weights.h"

namespace {

double g_table[128];
f_int g_kept = 0;

inline f_int lcg(f_int s) { return (5761 * s + 999) % 65536; }

}  // namespace

void s_rndmm_(f_int *iseed, double *u) {
  f_int seed = *iseed;
  if (g_kept == 0 || g_kept != *iseed) {
    seed = *iseed % 65536;
    if (seed < 0) seed += 65536;  // a negative seed would index outside the table
    for (int i = 0; i < 128; ++i) {
      seed = lcg(seed);
      g_table[i] = static_cast<double>(seed) / 65536.0;
    }
  }
  seed = lcg(seed);
  const f_int j = seed / 512;
  *u = g_table[j];
  seed = lcg(seed);
  g_table[j] = static_cast<double>(seed) / 65536.0;
  g_kept = seed;
  *iseed = seed;
}

// Lexicographic successor of the increasing k-subset ind of 1..n.
void s_ncommm_(f_int *n, f_int *k, f_int *ind) {
  const f_int N = *n, K = *k;
  f_int *v = ind - 1;
  ++v[K];
  if (v[K] <= N) return;
  f_int m = K - 1;
  if (m < 1) return;
  ++v[m];
  while (m > 1 && v[m] > N - K + m) {
    --m;
    ++v[m];
  }
  for (f_int j = m + 1; j <= K; ++j) v[j] = v[j - 1] + 1;
}

void s_hsesmm_(double *x, double *y, f_int *n, f_int *np, f_int *nq, f_int *mdx, f_int *, f_int *,
               f_int *iopt, f_int *intch, f_int *nrep, double *sigmin, double *tol, double *tau,
               f_int *maxis, f_int *iseed, f_int *ierr, double *smin, double *theta, double *rs,
               f_int *it, double *work, f_int *iwork, f_int *ipsi, double *xk, double *beta,
               double *bet0) {
  const s_arg_check check("s_hsesmm_");
  const double nd = check.size(n, "n"), pd = check.size(np, "np"), qd = check.size(nq, "nq");
  const double ld = check.size(mdx, "mdx");
  if (*np < 1 || *nq < *np) S_error("s_hsesmm_: nq (%ld) must be at least np (%ld)", *nq, *np);
  if (*nq > *n) S_error("s_hsesmm_: nq (%ld) exceeds the number of observations (%ld)", *nq, *n);
  if (*mdx < *n) S_error("s_hsesmm_: mdx (%ld) is smaller than n (%ld)", *mdx, *n);
  check(x, ld * (pd - 1) + nd, "x");
  check(y, nd, "y");
  check(iopt, 1, "iopt");
  check(intch, 1, "intch");
  const double reps = check.size(nrep, "nrep");
  if (*iopt == 3) {
    // All subsets in lexicographic order: there are C(n, nq) of them, and
    // the successor of the last would index past the observations.
    double subsets = 1;
    for (f_int i = 1; i <= *nq && subsets < reps; ++i) subsets = subsets * (nd - qd + i) / i;
    subsets = std::round(subsets);
    if (reps > subsets)
      S_error("s_hsesmm_: argument nrep is %ld, more than the %.0f subsets of size nq", (long)*nrep, subsets);
  }
  check(sigmin, 1, "sigmin");
  check(tol, 1, "tol");
  check(tau, 1, "tau");
  check(maxis, 1, "maxis");
  check(iseed, 1, "iseed");
  check(ierr, 1, "ierr");
  check(smin, 1, "smin");
  check(theta, pd, "theta");
  check(rs, nd, "rs");
  check(it, qd, "it");
  check(work, qd * pd + 2 * qd + 3 * pd + nd, "work");
  check(iwork, pd + qd, "iwork");
  check(ipsi, 1, "ipsi");
  check(xk, 1, "xk");
  check(beta, 1, "beta");
  check(bet0, 1, "bet0");
  const f_int NQ = *nq, P = *np;
  double *xx = work, *yy = xx + NQ * P, *thw = yy + NQ, *sf = thw + NQ, *sg = sf + P, *sh = sg + P,
         *sc = sh + P;
  s_hse2mm_(x, y, n, np, nq, mdx, iopt, intch, nrep, sigmin, tol, tau, maxis, iseed, ierr, smin,
            theta, rs, it, xx, yy, thw, sf, sg, sh, sc, iwork, iwork + P, ipsi, xk, beta, bet0);
}

void s_hse2mm_(double *x, double *y, f_int *n, f_int *np, f_int *nq, f_int *mdx, f_int *iopt,
               f_int *intch, f_int *nrep, double *sigmin, double *tol, double *tau, f_int *maxis,
               f_int *iseed, f_int *ierr, double *smin, double *theta, double *rs, f_int *it,
               double *xx, double *yy, double *thw, double *sf, double *sg, double *sh,
               double *sc, f_int *ip, f_int *itw, f_int *ipsi, double *xk, double *beta,
               double *bet0) {
  const f_int N = *n, P = *np, NQ = *nq, LD = *mdx;
  f_int k = N / 2 + 1;
  const double c = static_cast<double>(N - P) * *beta;
  *ierr = 2;
  *smin = 0;
  double s0 = 0;
  for (f_int r = 1; r <= *nrep; ++r) {
    if (*iopt == 3) {
      if (r == 1)
        for (f_int i = 0; i < NQ; ++i) itw[i] = i + 1;
      else
        s_ncommm_(n, nq, itw);
    } else {
      for (f_int i = 0; i < NQ; ++i) {
        f_int j;
        bool again;
        do {
          double u;
          s_rndmm_(iseed, &u);
          j = static_cast<f_int>(static_cast<double>(N) * u + 1.0);
          again = false;
          for (f_int q = 0; q < i; ++q)
            if (itw[q] == j) again = true;
        } while (again);
        itw[i] = j;
      }
    }
    bool nonzero = false;
    for (f_int i = 0; i < NQ; ++i) {
      for (f_int j = 0; j < P; ++j) xx[i + j * NQ] = x[(itw[i] - 1) + j * LD];
      yy[i] = y[itw[i] - 1];
      if (yy[i] != 0) nonzero = true;
    }
    if (!nonzero) continue;
    f_int kr = 0;
    s_rmtrmm_(xx, nq, np, nq, intch, tau, &kr, sf, sg, sh, ip);
    if (kr != P) continue;
    s_riclmm_(xx, yy, nq, np, nq, thw, sh, ip);
    s_resdmm_(x, y, thw, n, np, mdx, rs);
    if (*smin == 0) {
      // The smallest nonzero residual; a fit through every observation ends the search.
      double m = 0;
      bool any = false;
      for (f_int i = 0; i < N; ++i) {
        sc[i] = std::fabs(rs[i]);
        if (sc[i] != 0 && (!any || sc[i] < m)) {
          m = sc[i];
          any = true;
        }
      }
      if (!any) break;
      double med;
      s_stormm_(sc, n, &k, &med);
      s0 = 2.0 * med;
      if (s0 == 0) s0 = m;
    }
    bool reject = false;
    for (;;) {
      double sum = 0;
      for (f_int i = 0; i < N; ++i) {
        double t = rs[i] / s0;
        sum += s_chimm_(&t, ipsi, xk);
      }
      if (*smin != 0) {
        reject = sum > c;
        break;
      }
      if (sum <= c) break;
      s0 *= 1.5;
    }
    if (reject) continue;
    double s = s0;
    f_int one = 1, isigma = 1, nit = 0;
    s_rsigmm_(rs, sc, &s0, n, np, tol, &one, &isigma, maxis, &nit, &s, sc, sc, ipsi, xk, beta,
              bet0);
    *ierr = 0;
    *smin = s;
    s0 = s;
    for (f_int j = 0; j < P; ++j) theta[j] = thw[j];
    for (f_int i = 0; i < NQ; ++i) it[i] = itw[i];
    if (*sigmin >= s) {
      *ierr = 1;
      break;
    }
  }
  if (*ierr == 2) return;
  s_resdmm_(x, y, theta, n, np, mdx, rs);
}
