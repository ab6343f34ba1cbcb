/*
 * pam.cpp — partitioning around medoids: dissimilarities (given or
 * computed), build and swap of k medoids, assignment of every object to its
 * nearest medoid, per-cluster statistics with isolation codes and, for
 * 1 < k < n, silhouettes.  A k outside 1..n is refused before any work.
 */
#include <cstdio>
#include <vector>

#include "core/builtins/na.h"
#include "core/evaluator/errors.h"
#include "core/memory/object.h"
#include "stats/cluster/cl_args.h"
#include "stats/cluster/cluster.h"
#include "stats/cluster/medoids.h"
#include "stats/cluster/silhouette.h"

namespace {

// Position (0-based) of the pair (a, b) of 0-based objects in the vector
// with leading zero.
inline long lower_pos(long a, long b) {
  if (a == b) return 0;
  if (a < b) return b * (b - 1) / 2 + a + 1;
  return a * (a - 1) / 2 + b + 1;
}

}  // namespace

void pam_(f_int *nn, f_int *jpp, f_int *kk, double *x, double *dys, f_int *jdyss, double *valmd,
          f_int *jtmd, f_int *ndyst, f_int *nsend, f_int *nrepr, f_int *nelem, double *radus,
          double *damer, double *ttd, double *separ, double *ttsyl, f_int *med, double *obj,
          f_int *ncluv, double *clusinf, double *sylinf, f_int *nisol) {
  const vcluster::Args need("pam");
  const long n = need.size(nn, "nn"), p = need.size(jpp, "jpp"), k = need.size(kk, "kk");
  need(jdyss, 1, "jdyss");
  if (n >= 1 && k >= 1 && k <= n) {
    const double dn = static_cast<double>(n), dk = static_cast<double>(k);
    if (*jdyss != 1) {
      need(x, dn * p, "x");
      need(valmd, p, "valmd");
      need(jtmd, p, "jtmd");
      need(ndyst, 1, "ndyst");
    }
    need(dys, dn * (dn - 1) / 2 + 1, "dys");
    need(nsend, dn, "nsend");
    need(nrepr, dn, "nrepr");
    need(nelem, dn, "nelem");
    need(radus, dn, "radus");
    need(damer, dn, "damer");
    need(ttd, dn, "ttd");
    need(separ, dk, "separ");
    need(ttsyl, 1, "ttsyl");
    need(med, dk, "med");
    need(obj, 2, "obj");
    need(ncluv, dn, "ncluv");
    need(clusinf, 5 * dk, "clusinf");
    need(sylinf, 4 * dn, "sylinf");
    need(nisol, dk, "nisol");
  }
  if (n < 1 || k < 1 || k > n) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "pam: the number of clusters (%ld) must lie between 1 and the number of objects (%ld)", k, n);
    Recover(buf, nullptr, S_evaluator);
  }
  if (*jdyss != 1) {
    f_int halt = 0;
    dysta_(nn, jpp, x, dys, ndyst, jtmd, valmd, &halt);
    if (halt != 0) {
      *jdyss = -1;
      return;
    }
  }
  const long len = n * (n - 1) / 2 + 1;
  double s = 0;
  for (long t = 1; t < len; ++t)
    if (dys[t] > s) s = dys[t];
  auto D = [dys](long a, long b) { return dys[lower_pos(a, b)]; };
  const double big = vcluster::bound(s);
  // Build and swap on the medoid flags of argument 11.
  vcluster::bswap_(k, n, nrepr, radus, damer, ttd, D, s, obj);

  // Nearest medoid of every object; the first medoid wins among equals.
  for (long j = 0; j < n; ++j) {
    if (nrepr[j] == 1) {
      nsend[j] = j;
      continue;
    }
    double dm = big;
    long best = -1;
    for (long m = 0; m < n; ++m) {
      if (nrepr[m] != 1) continue;
      const double d = D(m, j);
      if (d < dm || best < 0) {  // the first medoid when none lies below the bound
        dm = d;
        best = m;
      }
    }
    nsend[j] = best;
  }
  // Cluster numbers follow the smallest object of each cluster.
  const long m1 = nsend[0];
  for (long j = 0; j < n; ++j) ncluv[j] = (nsend[j] == m1) ? 1 : 0;
  long given = 1;
  for (long j = 1; j < n && given < k; ++j) {
    if (ncluv[j] != 0) continue;
    const long mj = nsend[j];
    ++given;
    for (long l = 1; l < n; ++l)
      if (nsend[l] == mj) ncluv[l] = given;
  }
  // Per cluster: members, medoid, radius and average distance to the medoid.
  std::vector<long> size(k, 0);
  for (long c = 0; c < k; ++c) {
    long cnt = 0, mc = -1;
    double r = -1, sum = 0;
    for (long j = 0; j < n; ++j) {
      if (ncluv[j] != c + 1) continue;
      nelem[cnt++] = j;
      mc = nsend[j];
    }
    for (long t = 0; t < cnt; ++t) {
      const double d = D(nelem[t], mc);
      if (d > r) r = d;
      sum += d;
    }
    med[c] = mc + 1;
    radus[c] = r;
    ttd[c] = sum / static_cast<double>(cnt);
    size[c] = cnt;
  }
  if (k == 1) {
    damer[0] = s;
    size[0] = n;
    // The separation and isolation code of the single cluster stay as the
    // caller supplied them: there is no non-member to measure them by.
  } else {
    for (long c = 0; c < k; ++c) {
      long cnt = 0;
      for (long j = 0; j < n; ++j)
        if (ncluv[j] == c + 1) nelem[cnt++] = j;
      size[c] = cnt;
      if (cnt == 1) {
        const long mem = nelem[0];
        double sep = big;
        for (long j = 0; j < n; ++j) {
          if (j == mem) continue;
          const double d = D(mem, j);
          if (d < sep) sep = d;
        }
        damer[c] = 0;
        separ[c] = sep;
        nisol[c] = 0;
        continue;
      }
      double diam = -1, sep = big;
      bool isolated = true;
      for (long t = 0; t < cnt; ++t) {
        const long i = nelem[t];
        double a = -1, b = big;
        for (long j = 0; j < n; ++j) {
          const double d = D(i, j);
          if (ncluv[j] == c + 1) {
            if (d > a) a = d;
          } else if (d < b) {
            b = d;
          }
        }
        if (a > diam) diam = a;
        if (b < sep) sep = b;
        if (!(a < b)) isolated = false;
      }
      damer[c] = diam;
      separ[c] = sep;
      nisol[c] = !isolated ? 0 : (sep > diam ? 2 : 1);
    }
  }
  for (long c = 0; c < k; ++c) {
    clusinf[c] = static_cast<double>(size[c]);
    clusinf[c + k] = radus[c];
    clusinf[c + 2 * k] = ttd[c];
    clusinf[c + 3 * k] = damer[c];
    clusinf[c + 4 * k] = separ[c];
  }
  if (k > 1 && k < n) {
    std::vector<long> cl(ncluv, ncluv + n);
    *ttsyl = vcluster::dark_(k, n, cl.data(), D, [](long i) { return i + 1; }, s, ttd,
                                   sylinf);
  }
}
