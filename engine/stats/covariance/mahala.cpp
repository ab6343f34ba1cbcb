/*
 * mahala.cpp — squared Mahalanobis distances of the rows of a data matrix
 * from a centre under a given inverse covariance.  Only the diagonal and
 * the lower triangle of the inverse are read; the off-diagonal terms are
 * added doubled, in column order, so results are reproducible bit for bit.
 */
#include "stats/covariance/covariance.h"
#include "core/interface/arg_check.h"

// dist(i) for every row i whose skip(i) is 0; skipped rows keep dist(i).
void mahala_(double *xmat, double *centre, double *icov, f_int *n, f_int *p, f_int *skip,
             double *dev, double *dist) {
  const s_arg_check check("mahala");
  const long nn = check.size(n, "n"), pp = check.size(p, "p");
  check(xmat, double(nn) * pp, "x");
  check(centre, pp, "center");
  check(icov, double(pp) * pp, "cov");
  check(skip, nn, "skip");
  check(dev, pp, "dev");
  check(dist, nn, "dist");
  for (long i = 0; i < nn; ++i) {
    if (skip[i] != 0) continue;
    double d = 0;
    for (long j = 0; j < pp; ++j) {
      dev[j] = xmat[i + nn * j] - centre[j];
      for (long k = 0; k < j; ++k) d += ((2 * icov[j + pp * k]) * dev[j]) * dev[k];
      d += (dev[j] * icov[j + pp * j]) * dev[j];
    }
    dist[i] = d;
  }
}
