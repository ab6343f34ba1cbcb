/*
 * silhouette.h — helpers shared by the medoid, sample and fuzzy clustering
 * routines: the single-precision bound 1.1 s + 1 from which every search for
 * a minimum starts, and the silhouette widths of a crisp clustering.  The
 * dissimilarity is read through a function object so that the packed
 * layouts of the callers can share one implementation.
 */
#ifndef VOREL_STATS_CLUSTER_SILHOUETTE_H
#define VOREL_STATS_CLUSTER_SILHOUETTE_H

#include <algorithm>
#include <vector>

namespace vcluster {

// 1.1 s + 1 with 1.1 the single-precision constant widened to double.
inline double bound(double s) { return static_cast<double>(1.1f) * s + 1; }

// Silhouettes of nobj objects in k clusters (cluster[i] in 1..k).  D(i, j)
// gives the dissimilarity of objects i and j (0-based).  Per cluster the
// members come sorted by decreasing width (the earliest first among equals);
// rows of sylinf (nobj by 4, by columns): cluster, neighbour, width,
// objnum(i).  avsyl[c] gets the average width of cluster c + 1.
template <class Dis, class Num>
double dark_(long k, long nobj, const long *cluster, Dis D, Num objnum, double s,
                   double *avsyl, double *sylinf) {
  const double big = bound(s);
  std::vector<long> members, neigh;
  std::vector<double> width, sorted, csum(k + 1);
  std::vector<long> ccnt(k + 1);
  double total = 0;
  long row = 0;
  for (long c = 1; c <= k; ++c) {
    members.clear();
    for (long i = 0; i < nobj; ++i)
      if (cluster[i] == c) members.push_back(i);
    const long m = static_cast<long>(members.size());
    neigh.assign(m, 0);
    width.assign(m, 0.0);
    for (long t = 0; t < m; ++t) {
      const long i = members[t];
      std::fill(csum.begin(), csum.end(), 0.0);
      std::fill(ccnt.begin(), ccnt.end(), 0L);
      for (long j = 0; j < nobj; ++j) {  // object order within each cluster
        const long cj = cluster[j];
        if (cj == c || cj < 1 || cj > k) continue;
        ++ccnt[cj];
        csum[cj] += D(i, j);
      }
      double b = big;
      for (long c2 = 1; c2 <= k; ++c2) {
        if (c2 == c) continue;
        const double avg = csum[c2] / static_cast<double>(ccnt[c2]);
        if (avg < b) {
          b = avg;
          neigh[t] = c2;
        }
      }
      if (m == 1) {
        width[t] = 0;
        continue;
      }
      double sa = 0;
      for (long u = 0; u < m; ++u)
        if (members[u] != i) sa += D(i, members[u]);
      const double a = sa / static_cast<double>(m - 1);
      double w;
      if (a > 0 && b > 0) {
        if (b > a)
          w = 1 - a / b;
        else if (a > b)
          w = b / a - 1;
        else
          w = 0;
        if (w <= -1) w = -1;
        if (w >= 1) w = 1;
      } else if (a > 0) {
        w = -1;
      } else if (b > 0) {
        w = 1;
      } else {
        w = 0;
      }
      width[t] = w;
    }
    // Members by decreasing width.
    std::vector<long> order;
    sorted.clear();
    for (long r = 0; r < m; ++r) {
      double best = -2;
      long at = 0;
      for (long t = 0; t < m; ++t)
        if (width[t] > best) {
          best = width[t];
          at = t;
        }
      order.push_back(at);
      sorted.push_back(width[at]);
      width[at] = -3;
    }
    double sum = 0;
    for (long r = 0; r < m; ++r) sum += sorted[r];
    avsyl[c - 1] = (m > 0) ? sum / static_cast<double>(m) : 0;
    total += sum;
    for (long r = 0; r < m; ++r) {
      const long t = order[r];
      sylinf[row] = static_cast<double>(c);
      sylinf[row + nobj] = static_cast<double>(neigh[t]);
      sylinf[row + 2 * nobj] = sorted[r];
      sylinf[row + 3 * nobj] = static_cast<double>(objnum(members[t]));
      ++row;
    }
  }
  return total / static_cast<double>(nobj);
}

}  // namespace vcluster

#endif
