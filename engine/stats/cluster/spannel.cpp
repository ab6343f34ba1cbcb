/*
 * spannel.cpp — the smallest ellipsoid containing a set of points, by
 * multiplicative weights: the variables are standardised, then the weights
 * of the points are multiplied by d(i) / p, d(i) being the Mahalanobis
 * distance of point i under the weighted moment matrix, until no d(i)
 * exceeds p + eps.  The moment matrix is inverted by sweeping.
 *
 * Completion codes: 0 converged; 2 the moment matrix was not positive
 * definite; 3 no convergence within 5000 passes; 4 a variable is constant
 * (its standard deviation is 0), which would otherwise divide by zero.
 */
#include <cmath>

#include "stats/cluster/cl_args.h"
#include "stats/cluster/cluster.h"

// Sweeps the (q+1) by (q+1) matrix cov (indices 0..q) on pivot k.
void tovanclustersweep_(double *cov, f_int *nord, f_int *ixlo, f_int *nel, double *deter) {
  const long q = *nord, lo = *ixlo, k = *nel, ld = q + 1;
  auto A = [cov, ld](long i, long j) -> double & { return cov[i + ld * j]; };
  const double t = A(k, k);
  *deter = *deter * t;
  for (long i = lo; i <= q; ++i) {
    if (i == k) continue;
    for (long j = lo; j <= i; ++j) {
      if (j == k) continue;
      const double v = A(i, j) - A(i, k) * A(k, j) / t;
      A(i, j) = v;
      A(j, i) = v;
    }
  }
  A(k, k) = 1;
  for (long i = lo; i <= q; ++i) {
    const double v = -A(i, k) / t;
    A(k, i) = v;
    A(i, k) = v;
  }
}

void tovanclusterspannel_(f_int *ncas, f_int *ndep, double *dat, double *eps, double *dstopt,
                          double *cov, double *varsum, double *varss, double *prob, double *work,
                          f_int *ierr) {
  const vcluster::Args need("tovanclusterspannel");
  const long n = need.size(ncas, "ncas"), p = need.size(ndep, "ndep"), ld = p + 1;
  {
    const double dn = static_cast<double>(n), dld = static_cast<double>(ld);
    need(dat, dn * dld, "dat");
    need(eps, 1, "eps");
    need(dstopt, dn, "dstopt");
    need(cov, dld * dld, "cov");
    need(varsum, p, "varsum");
    need(varss, p, "varss");
    need(prob, dn, "prob");
    need(work, dld, "work");
    need(ierr, 1, "ierr");
  }
  const double dn = static_cast<double>(n), dp = static_cast<double>(p);
  auto Z = [dat, n](long i, long j) -> double & { return dat[i + n * j]; };
  auto M = [cov, ld](long i, long j) -> double & { return cov[i + ld * j]; };
  for (long j = 1; j <= p; ++j) {
    varsum[j - 1] = 0;
    varss[j - 1] = 0;
    for (long i = 0; i < n; ++i) {
      varsum[j - 1] += Z(i, j);
      varss[j - 1] += Z(i, j) * Z(i, j);
    }
  }
  for (long j = 1; j <= p; ++j) {
    const double mean = varsum[j - 1] / dn;
    const double sd = std::sqrt(varss[j - 1] / dn - mean * mean);
    if (!(sd > 0)) {  // a constant variable has no ellipsoid
      *ierr = 4;
      return;
    }
    for (long i = 0; i < n; ++i) Z(i, j) = (Z(i, j) - mean) / sd;
  }
  for (long i = 0; i < n; ++i) prob[i] = 1 / dn;
  *ierr = 0;
  for (long pass = 1;; ++pass) {
    for (long j = 0; j <= p; ++j)
      for (long k = 0; k <= j; ++k) M(k, j) = 0;
    for (long i = 0; i < n; ++i)
      for (long j = 0; j <= p; ++j) {
        if (j == 0) {
          M(0, 0) += Z(i, 0) * (Z(i, 0) * prob[i]);
          continue;
        }
        const double zp = Z(i, j) * prob[i];
        for (long k = 0; k <= j; ++k) M(k, j) += zp * Z(i, k);
      }
    for (long j = 0; j <= p; ++j)
      for (long k = 0; k < j; ++k) M(j, k) = M(k, j);
    double deter = 1;
    f_int lo = 0, q = p;
    // The running product of the pivots must stay positive, after the last
    // pivot too: a zero there means points in a lower-dimensional subspace.
    for (long k = 0; k <= p; ++k) {
      if (k > 0 && !(deter > 0)) {
        *ierr = 2;
        return;
      }
      f_int kk = k;
      tovanclustersweep_(cov, &q, &lo, &kk, &deter);
    }
    if (!(deter > 0)) {
      *ierr = 2;
      return;
    }
    double dmax = 0;
    for (long i = 0; i < n; ++i) {
      double d = -1;
      for (long j = 0; j <= p; ++j) {
        double w = 0;
        for (long k = 0; k <= p; ++k) w -= M(j, k) * Z(i, k);
        work[j] = w;
        d += w * Z(i, j);
      }
      dstopt[i] = d;
      if (d > dmax) dmax = d;
    }
    if (dmax <= dp + *eps) return;
    for (long i = 0; i < n; ++i) prob[i] = prob[i] * dstopt[i] / dp;
    if (pass >= 5000) {
      *ierr = 3;
      return;
    }
  }
}
