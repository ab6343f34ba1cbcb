/*
 * kmns.cpp — k-means by the Hartigan-Wong method: from k given centres,
 * alternate an optimal-transfer stage (every point tries every live
 * cluster) with a quick-transfer stage (every point tries only its second
 * best cluster) until a whole pass moves no point.
 *
 * Squared distances are formed from differences rounded to single
 * precision and squared in single precision; the size ratios and the
 * second-best criterion are singles too.  These roundings decide ties
 * between transfers, so they are kept exactly.  A quick-transfer stage
 * longer than 50 m steps (a large data set settling slowly, or rounding
 * making transfers cycle) is ended there as if it had settled, and the
 * run goes on with optimal-transfer passes, so the partition returned is
 * still a local optimum.
 */
#include <vector>

#include "core/evaluator/hooks.h"
#include "stats/cluster/cl_args.h"
#include "stats/cluster/cluster.h"

namespace {

struct Km {
  const double *a;
  long m, n, k;
  double *c;
  f_int *ic1, *ic2, *nc;
  double *an1, *an2;
  f_int *ncp;
  double *d;
  f_int *itran, *live;
};

const double kBig = static_cast<double>(1.0e10f);

// Squared distance of point i to centre l (0-based), summed in single.
inline float dist_single(const Km &s, long i, long l) {
  float sum = 0;
  for (long j = 0; j < s.n; ++j) {
    const float da = static_cast<float>(s.a[i + s.m * j] - s.c[l + s.k * j]);
    sum += da * da;
  }
  return sum;
}

// As dist_single, but false as soon as the partial sum reaches limit.
inline bool dist_below(const Km &s, long i, long l, float limit, float *out) {
  float sum = 0;
  for (long j = 0; j < s.n; ++j) {
    const float da = static_cast<float>(s.a[i + s.m * j] - s.c[l + s.k * j]);
    sum += da * da;
    if (sum >= limit) return false;
  }
  *out = sum;
  return true;
}

// Moves point i (0-based) from cluster l1 to l2 and updates the centres,
// sizes and ratios of both.
void transfer(Km &s, long i, long l1, long l2) {
  const float al1 = static_cast<float>(s.nc[l1]), alw = al1 - 1.0f;
  const float al2 = static_cast<float>(s.nc[l2]), alt = al2 + 1.0f;
  for (long j = 0; j < s.n; ++j) {
    const double x = s.a[i + s.m * j];
    double &c1 = s.c[l1 + s.k * j], &c2 = s.c[l2 + s.k * j];
    c1 = (c1 * static_cast<double>(al1) - x) / static_cast<double>(alw);
    c2 = (c2 * static_cast<double>(al2) + x) / static_cast<double>(alt);
  }
  s.nc[l1]--;
  s.nc[l2]++;
  s.an2[l1] = static_cast<double>(alw / al1);
  s.an1[l1] = kBig;
  if (alw > 1.0f) s.an1[l1] = static_cast<double>(alw / (alw - 1.0f));
  s.an1[l2] = static_cast<double>(alt / al2);
  s.an2[l2] = static_cast<double>(alt / (alt + 1.0f));
  s.ic1[i] = l2 + 1;
  s.ic2[i] = l1 + 1;
}

// Optimal-transfer stage; indx counts the steps since the last transfer.
void optra_(Km &s, long &indx) {
  const long m = s.m, k = s.k;
  for (long l = 0; l < k; ++l)
    if (s.itran[l] == 1) s.live[l] = m + 1;
  for (long i = 0; i < m; ++i) {
    if ((i & 0xfff) == 0 && SignalPending) process_signal();  // an interrupt is taken here
    const long ip = i + 1;  // steps and live sets count points from 1
    ++indx;
    const long l1 = s.ic1[i] - 1;
    if (s.nc[l1] != 1) {
      if (s.ncp[l1] != 0) s.d[i] = static_cast<double>(dist_single(s, i, l1)) * s.an1[l1];
      long l2 = s.ic2[i] - 1;
      const long ll = l2;
      float r2 = static_cast<float>(static_cast<double>(dist_single(s, i, l2)) * s.an2[l2]);
      for (long l = 0; l < k; ++l) {
        if ((ip >= s.live[l1] && ip >= s.live[l]) || l == l1 || l == ll) continue;
        const float rr = static_cast<float>(static_cast<double>(r2) / s.an2[l]);
        float dc;
        if (!dist_below(s, i, l, rr, &dc)) continue;
        r2 = static_cast<float>(static_cast<double>(dc) * s.an2[l]);
        l2 = l;
      }
      if (static_cast<double>(r2) >= s.d[i]) {
        s.ic2[i] = l2 + 1;
      } else {
        indx = 0;
        s.live[l1] = m + ip;
        s.live[l2] = m + ip;
        s.ncp[l1] = ip;
        s.ncp[l2] = ip;
        transfer(s, i, l1, l2);
      }
    }
    if (indx == m) return;
  }
  for (long l = 0; l < k; ++l) {
    s.itran[l] = 0;
    s.live[l] -= m;
  }
}

// Quick-transfer stage, ended after 50 m steps at the latest.
void qtran_(Km &s, long &indx) {
  const long m = s.m;
  long icoun = 0, istep = 0;
  const long cap = 50 * m;
  for (;;) {
    if (SignalPending) process_signal();  // a pass over the points: an interrupt is taken here
    for (long i = 0; i < m; ++i) {
      if (istep >= cap) return;
      ++icoun;
      ++istep;
      const long l1 = s.ic1[i] - 1, l2 = s.ic2[i] - 1;
      if (s.nc[l1] != 1) {
        if (istep <= s.ncp[l1]) s.d[i] = static_cast<double>(dist_single(s, i, l1)) * s.an1[l1];
        if (istep < s.ncp[l1] || istep < s.ncp[l2]) {
          const float r2 = static_cast<float>(s.d[i] / s.an2[l2]);
          float dd;
          if (dist_below(s, i, l2, r2, &dd)) {
            icoun = 0;
            indx = 0;
            s.itran[l1] = 1;
            s.itran[l2] = 1;
            s.ncp[l1] = istep + m;
            s.ncp[l2] = istep + m;
            transfer(s, i, l1, l2);
          }
        }
      }
      if (icoun == m) return;
    }
  }
}

}  // namespace

void kmns_(double *a, f_int *m, f_int *n, double *c, f_int *k, f_int *ic1, f_int *ic2, f_int *nc,
           double *an1, double *an2, f_int *ncp, double *d, f_int *itran, f_int *live,
           f_int *iter, double *wss, f_int *ifault) {
  const vcluster::Args need("kmns");
  const long mm = need.size(m, "m"), nn = need.size(n, "n"), kk = need.size(k, "k");
  need(ifault, 1, "ifault");
  if (kk > 1 && kk < mm) {
    const double dm = static_cast<double>(mm), dk = static_cast<double>(kk);
    need(a, dm * nn, "a");
    need(c, dk * nn, "c");
    need(ic1, dm, "ic1");
    need(ic2, dm, "ic2");
    need(nc, dk, "nc");
    need(an1, dk, "an1");
    need(an2, dk, "an2");
    need(ncp, dk, "ncp");
    need(d, dm, "d");
    need(itran, dk, "itran");
    need(live, dk, "live");
    need(iter, 1, "iter");
    need(wss, dk, "wss");
  }
  if (kk <= 1 || kk >= mm) {
    *ifault = 3;
    return;
  }
  Km s{a, mm, nn, kk, c, ic1, ic2, nc, an1, an2, ncp, d, itran, live};
  // Initial assignment to the closest and second closest centres.
  for (long i = 0; i < mm; ++i) {
    if ((i & 0xfff) == 0 && SignalPending) process_signal();
    ic1[i] = 1;
    ic2[i] = 2;
    double dt[2];
    for (long l = 0; l < 2; ++l) {
      dt[l] = 0;
      for (long j = 0; j < nn; ++j) {
        const float da = static_cast<float>(a[i + mm * j] - c[l + kk * j]);
        dt[l] += static_cast<double>(da * da);
      }
    }
    if (dt[1] < dt[0]) {
      ic1[i] = 2;
      ic2[i] = 1;
      const double t = dt[0];
      dt[0] = dt[1];
      dt[1] = static_cast<double>(static_cast<float>(t));
    }
    for (long l = 2; l < kk; ++l) {
      float db = 0;
      bool far = false;
      for (long j = 0; j < nn; ++j) {
        const float dc = static_cast<float>(a[i + mm * j] - c[l + kk * j]);
        db += dc * dc;
        if (static_cast<double>(db) >= dt[1]) {
          far = true;
          break;
        }
      }
      if (far) continue;
      if (static_cast<double>(db) < dt[0]) {
        dt[1] = dt[0];
        ic2[i] = ic1[i];
        dt[0] = db;
        ic1[i] = l + 1;
      } else {
        dt[1] = db;
        ic2[i] = l + 1;
      }
    }
  }
  // Centres as the means of their points.
  for (long l = 0; l < kk; ++l) {
    nc[l] = 0;
    for (long j = 0; j < nn; ++j) c[l + kk * j] = 0;
  }
  for (long i = 0; i < mm; ++i) {
    const long l = ic1[i] - 1;
    nc[l]++;
    for (long j = 0; j < nn; ++j) c[l + kk * j] += a[i + mm * j];
  }
  for (long l = 0; l < kk; ++l)
    if (nc[l] == 0) {
      *ifault = 1;
      return;
    }
  *ifault = 0;
  for (long l = 0; l < kk; ++l) {
    const float aa = static_cast<float>(nc[l]);
    for (long j = 0; j < nn; ++j) c[l + kk * j] /= static_cast<double>(aa);
    an2[l] = static_cast<double>(aa / (aa + 1.0f));
    an1[l] = kBig;
    if (aa > 1.0f) an1[l] = static_cast<double>(aa / (aa - 1.0f));
    itran[l] = 1;
    ncp[l] = -1;
  }
  long indx = 0;
  bool done = false;
  for (long it = 0; it < *iter; ++it) {
    optra_(s, indx);
    if (indx == mm) {
      done = true;
      break;
    }
    qtran_(s, indx);
    if (kk == 2) {
      done = true;
      break;
    }
    for (long l = 0; l < kk; ++l) ncp[l] = 0;
  }
  if (!done) *ifault = 2;
  // Final centres and within-cluster sums of squares.
  for (long l = 0; l < kk; ++l) {
    nc[l] = 0;
    wss[l] = 0;
    for (long j = 0; j < nn; ++j) c[l + kk * j] = 0;
  }
  for (long i = 0; i < mm; ++i) {
    const long l = ic1[i] - 1;
    nc[l]++;
    for (long j = 0; j < nn; ++j) c[l + kk * j] += a[i + mm * j];
  }
  for (long j = 0; j < nn; ++j) {
    for (long l = 0; l < kk; ++l)
      c[l + kk * j] /= static_cast<double>(static_cast<float>(nc[l]));
    for (long i = 0; i < mm; ++i) {
      const long l = ic1[i] - 1;
      const float da = static_cast<float>(a[i + mm * j] - c[l + kk * j]);
      wss[l] += static_cast<double>(da * da);
    }
  }
}
