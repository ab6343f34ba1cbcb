/*
 * medoids.h — build and swap of partitioning around medoids, shared by the
 * full routine and the sample routine.  Objects are 0-based here; D(i, j)
 * returns their dissimilarity.  Ties: in the build the last object with the
 * largest gain wins; in the swap the first pair with the smallest change.
 */
#ifndef VOREL_STATS_CLUSTER_MEDOIDS_H
#define VOREL_STATS_CLUSTER_MEDOIDS_H

#include <vector>

#include "stats/cluster/silhouette.h"

namespace vcluster {

// Chooses k medoids of n objects (flags[i] = 1 for a medoid).  dn and ds
// hold nearest and second-nearest distances, gain the build gains; obj (when
// given) receives the objective after the build and after the swap.
// Returns the running total of the distances to the nearest medoid.
template <class Dis>
double bswap_(long k, long n, long *flags, double *dn, double *ds, double *gain, Dis D,
                  double s, double *obj) {
  const double big = bound(s);
  std::vector<double> row(n);
  for (long i = 0; i < n; ++i) {
    flags[i] = 0;
    dn[i] = big;
  }
  for (long step = 0; step < k; ++step) {
    double best = 0;
    long chosen = -1;
    for (long j = 0; j < n; ++j) {
      if (flags[j] == 1) continue;
      double g = 0;
      for (long i = 0; i < n; ++i) row[i] = D(j, i);
      for (long i = 0; i < n; ++i) {
        const double c = dn[i] - row[i];
        if (c > 0) g += c;
      }
      gain[j] = g;
      if (g >= best) {
        best = g;
        chosen = j;
      }
    }
    if (chosen < 0) break;  // no object left (k > n is refused by the callers)
    flags[chosen] = 1;
    for (long j = 0; j < n; ++j) {
      const double d = D(chosen, j);
      if (d < dn[j]) dn[j] = d;
    }
  }
  double total = 0;
  for (long j = 0; j < n; ++j) total += dn[j];
  if (obj) obj[0] = total / static_cast<double>(n);
  if (k > 1) {
    for (;;) {
      for (long j = 0; j < n; ++j) {
        dn[j] = big;
        ds[j] = big;
        for (long m = 0; m < n; ++m) {
          if (flags[m] != 1) continue;
          const double d = D(m, j);
          if (d < dn[j]) {
            ds[j] = dn[j];
            dn[j] = d;
          } else if (d < ds[j]) {
            ds[j] = d;
          }
        }
      }
      double best = 1.0;
      long bh = -1, bi = -1;
      // Rows of the medoids and of the candidate, read once per use.
      std::vector<long> meds;
      for (long i = 0; i < n; ++i)
        if (flags[i] == 1) meds.push_back(i);
      std::vector<double> mrow(meds.size() * static_cast<size_t>(n)), hrow(n);
      for (size_t t = 0; t < meds.size(); ++t)
        for (long j = 0; j < n; ++j) mrow[t * n + j] = D(meds[t], j);
      for (long h = 0; h < n; ++h) {
        if (flags[h] == 1) continue;
        for (long j = 0; j < n; ++j) hrow[j] = D(h, j);
        for (size_t t = 0; t < meds.size(); ++t) {
          const double *irow = &mrow[t * n];
          double change = 0;
          for (long j = 0; j < n; ++j) {
            const double dij = irow[j], dhj = hrow[j];
            if (dij == dn[j]) {
              const double small = (dhj < ds[j]) ? dhj : ds[j];
              change = (change - dn[j]) + small;
            } else if (dhj < dn[j]) {
              change = dhj + (change - dn[j]);
            }
          }
          if (change < best) {
            best = change;
            bh = h;
            bi = meds[t];
          }
        }
      }
      if (best >= 0) break;
      flags[bh] = 1;
      flags[bi] = 0;
      total += best;
    }
  }
  if (obj) obj[1] = total / static_cast<double>(n);
  return total;
}

}  // namespace vcluster

#endif
