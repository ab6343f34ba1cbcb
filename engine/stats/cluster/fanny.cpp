/*
 * fanny.cpp — fuzzy clustering: memberships u(i, v) >= 0 summing to 1 over
 * the k clusters, minimising sum over v of (sum over i, l of u(i,v)^2
 * u(l,v)^2 d(i,l)) / (2 sum over i of u(i,v)^2) by sweeps over the objects
 * with incremental updates of the sums.  Then the crisp clustering (each
 * object to its largest membership), the partition coefficients and the
 * silhouettes of the crisp clustering.  A k outside 2..n-1 is refused.
 */
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/memory/object.h"
#include "stats/cluster/cl_args.h"
#include "stats/cluster/cluster.h"
#include "stats/cluster/silhouette.h"

namespace {

// Position (0-based) of the pair a != b (0-based) in the vector by rows.
inline long row_pos(long n, long a, long b) {
  if (a > b) {
    const long t = a;
    a = b;
    b = t;
  }
  return a * n - a * (a + 1) / 2 + (b - a - 1);
}

// The iteration; p holds u and, while iterating, w = u squared.
void fuzzy_(long n, long k, double *p, double *dp, double *pt, const double *dss, double *esp,
           double *ef, double *eda, double *edb, double *obj, double eps) {
  const double hi = static_cast<double>(0.9f), lo = static_cast<double>(0.1f);
  const long q = n / k;
  for (long i = 0; i < n; ++i) {
    long own = i / q;  // blocks of q objects, the last cluster takes the rest
    if (own > k - 1) own = k - 1;
    for (long v = 0; v < k; ++v) {
      const double u = (v == own) ? hi : lo / static_cast<double>(k - 1);
      p[i + n * v] = u * u;
      dp[i + n * v] = 0;
    }
  }
  double cryt = 0;
  for (long v = 0; v < k; ++v) {
    esp[v] = 0;
    ef[v] = 0;
    for (long i = 0; i < n; ++i) esp[v] += p[i + n * v];
    for (long i = 0; i < n; ++i)
      for (long l = 0; l < n; ++l) {
        if (l == i) continue;
        const double d = dss[row_pos(n, i, l)];
        dp[i + n * v] += p[l + n * v] * d;
        ef[v] += p[l + n * v] * p[i + n * v] * d;
      }
    cryt += ef[v] / (2 * esp[v]);
  }
  long count = 1;
  double crt = 0;
  for (;;) {
    for (long i = 0; i < n; ++i) {
      double total = 0;
      for (long v = 0; v < k; ++v) {
        const double two = 2 * esp[v];
        pt[v] = esp[v] * two / (two * dp[i + n * v] - ef[v]);
        total += pt[v];
      }
      double neg = 0;
      for (long v = 0; v < k; ++v) {
        pt[v] = pt[v] / total;
        if (pt[v] <= 0) neg += pt[v];
      }
      for (long v = 0; v < k; ++v) {
        if (pt[v] <= 0) pt[v] = 0;
        const double r = pt[v] / (1 - neg);
        pt[v] = r * r;
        const double old = p[i + n * v];
        esp[v] = (pt[v] + esp[v]) - old;
        for (long l = 0; l < n; ++l) {
          if (l == i) continue;
          const double dd = (pt[v] - old) * dss[row_pos(n, i, l)];
          dp[l + n * v] += dd;
          ef[v] += dd * (2 * p[l + n * v]);
        }
        p[i + n * v] = pt[v];
      }
    }
    double f = 0;
    crt = 0;
    for (long v = 0; v < k; ++v) {
      f += esp[v] / static_cast<double>(n);
      crt += ef[v] / (2 * esp[v]);
    }
    *eda = f;
    if (cryt / crt - 1 <= eps || count > 499) break;
    cryt = crt;
    ++count;
  }
  obj[0] = static_cast<double>(count);
  obj[1] = crt;
  *edb = (static_cast<double>(k) * *eda - 1) / static_cast<double>(k - 1);
  for (long t = 0; t < n * k; ++t) p[t] = std::pow(p[t], 0.5);
}

// Crisp clustering, clusters numbered by first appearance; the membership
// columns are permuted into that order.  Returns the number of clusters.
long caddy_(long n, long k, double *p, f_int *nfuzz, f_int *ncluv, double *rdraw) {
  long used = 0;
  std::vector<char> seen(k, 0);
  for (long i = 0; i < n; ++i) {
    long best = 0;
    double pm = p[i];
    for (long v = 1; v < k; ++v)
      if (p[i + n * v] > pm) {
        pm = p[i + n * v];
        best = v;
      }
    long at = -1;
    for (long t = 0; t < used; ++t)
      if (nfuzz[t] == best + 1) at = t;
    if (at < 0) {
      nfuzz[used] = best + 1;
      seen[best] = 1;
      at = used++;
    }
    ncluv[i] = at + 1;
  }
  long fill = used;
  for (long v = 0; v < k && fill < k; ++v)
    if (!seen[v]) nfuzz[fill++] = v + 1;
  for (long i = 0; i < n; ++i) {
    for (long m = 0; m < k; ++m) rdraw[m] = p[i + n * (nfuzz[m] - 1)];
    for (long m = 0; m < k; ++m) p[i + n * m] = rdraw[m];
  }
  return used;
}

}  // namespace

void fanny_(f_int *nn, f_int *jpp, f_int *kk, double *x, double *dss, f_int *jdyss, double *valmd,
            f_int *jtmd, f_int *ndyst, f_int *, f_int *, f_int *, double *, double *p, double *dp,
            double *pt, f_int *nfuzz, double *esp, double *ef, double *, double *ttsyl, double *eda,
            double *edb, double *obj, f_int *ncluv, double *sylinf, double *eps) {
  const vcluster::Args need("fanny");
  const long n = need.size(nn, "nn"), pp = need.size(jpp, "jpp"), k = need.size(kk, "kk");
  need(jdyss, 1, "jdyss");
  if (k >= 2 && k < n) {
    const double dn = static_cast<double>(n), dk = static_cast<double>(k);
    if (*jdyss != 1) {
      need(x, dn * pp, "x");
      need(valmd, pp, "valmd");
      need(jtmd, pp, "jtmd");
      need(ndyst, 1, "ndyst");
    }
    need(dss, dn * (dn - 1) / 2, "dss");
    need(p, dn * dk, "p");
    need(dp, dn * dk, "dp");
    need(pt, dk, "pt");
    need(nfuzz, dk, "nfuzz");
    need(esp, dk, "esp");
    need(ef, dk, "ef");
    need(ttsyl, 1, "ttsyl");
    need(eda, 1, "eda");
    need(edb, 1, "edb");
    need(obj, 2, "obj");
    need(ncluv, dn, "ncluv");
    need(sylinf, 4 * dn, "sylinf");
    need(eps, 1, "eps");
  }
  if (k < 2 || k >= n) {
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "fanny: the number of clusters (%ld) must lie between 2 and the number of "
                  "objects less one (%ld)", k, n - 1);
    Recover(buf, nullptr, S_evaluator);
  }
  if (*jdyss != 1) {
    f_int halt = 0;
    dysta3_(nn, jpp, x, dss, ndyst, jtmd, valmd, &halt);
    if (halt != 0) {
      *jdyss = -1;
      return;
    }
  }
  const long len = n * (n - 1) / 2;
  double s = 0;
  for (long t = 0; t < len; ++t)
    if (dss[t] > s) s = dss[t];
  // With every dissimilarity zero each membership is as good as any other
  // and the update divides zero by zero.
  if (!(s > 0))
    Recover("fanny: every dissimilarity is zero: the objects cannot be told apart", nullptr,
            S_evaluator);
  fuzzy_(n, k, p, dp, pt, dss, esp, ef, eda, edb, obj, *eps);
  std::vector<double> rdraw(k);
  const long c = caddy_(n, k, p, nfuzz, ncluv, rdraw.data());
  if (c > 1 && c < n) {
    std::vector<long> cl(ncluv, ncluv + n);
    auto D = [dss, n](long a, long b) { return a == b ? 0.0 : dss[row_pos(n, a, b)]; };
    *ttsyl = vcluster::dark_(c, n, cl.data(), D, [](long i) { return i + 1; }, s, pt, sylinf);
  }
}
