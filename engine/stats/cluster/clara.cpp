/*
 * clara.cpp — clustering large applications: medoids are built and swapped
 * on samples of the objects, every object is assigned to the nearest medoid
 * of each sample, and the sample with the smallest total dissimilarity is
 * kept; its clusters, statistics and the silhouettes of the sampled objects
 * are reported.  The samples come from a private congruential generator
 * restarted from seed 0 on every call, so results repeat exactly.
 *
 * Completion codes: 0 success; 1 the samples failing in the assignment
 * reached the number of samples; 2 no sample got as far as the assignment;
 * 3 no sample succeeded otherwise (a mixture of both failures).  A sample
 * size outside k + 1 .. n is refused before any work.
 */
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/memory/object.h"
#include "stats/cluster/cl_args.h"
#include "stats/cluster/cluster.h"
#include "stats/cluster/medoids.h"
#include "stats/cluster/silhouette.h"

namespace {

// One step of the generator: seed = (5761 seed + 999) mod 65536.
double randm_(int32_t &seed) {
  seed = (5761 * seed + 999) % 65536;
  return static_cast<double>(seed) / 65536.0;
}

long random_object(int32_t &seed, long n) {
  long r = static_cast<long>(static_cast<double>(n) * randm_(seed) + 1);
  return r > n ? n : r;
}

// Inserts object r into the increasing list; false when already present.
bool insert_sorted(std::vector<long> &v, long r) {
  size_t t = 0;
  while (t < v.size() && v[t] < r) ++t;
  if (t < v.size() && v[t] == r) return false;
  v.insert(v.begin() + static_cast<long>(t), r);
  return true;
}

struct Data {
  long n, p, metric;
  bool missing;
  const double *x, *valmd;
  const f_int *jtmd;
  // Sum over the variables present in both objects (1-based) and their count.
  void raw(long a, long b, double *sum, long *c) const {
    const double *xa = x + (a - 1) * p, *xb = x + (b - 1) * p;
    double s = 0;
    long cnt = 0;
    for (long k = 0; k < p; ++k) {
      if (missing && jtmd[k] < 0 && (xa[k] == valmd[k] || xb[k] == valmd[k])) continue;
      ++cnt;
      const double d = xa[k] - xb[k];
      s += (metric == 1) ? d * d : std::fabs(d);
    }
    *sum = s;
    *c = cnt;
  }
};

// The objects of the data set assigned to their nearest medoid.
struct Assignment {
  std::vector<long> cnt;     // objects per medoid
  std::vector<long> appear;  // the medoids in the order their first object came
  std::vector<double> sum;   // the dissimilarities of each medoid's objects, summed
  std::vector<double> rad;   // and their largest
  double total = 0;          // all of them summed
};

// Assigns every object to the nearest of the medoids med (object numbers),
// each medoid to itself; false when an object shares no variable with any
// medoid.
bool selec_(const Data &data, const std::vector<long> &med, Assignment &a) {
  const long km = static_cast<long>(med.size());
  const double dp = static_cast<double>(data.p);
  a.cnt.assign(km, 0);
  a.appear.clear();
  a.sum.assign(km, 0);
  a.rad.assign(km, -1);
  a.total = 0;
  for (long i = 1; i <= data.n; ++i) {
    long at = -1;
    double best = 0;
    for (long c = 0; c < km; ++c) {
      if (med[c] == i) {
        at = c;
        best = 0;
        break;
      }
    }
    if (at < 0) {
      for (long c = 0; c < km; ++c) {
        double sm;
        long cv;
        data.raw(i, med[c], &sm, &cv);
        if (data.missing && cv == 0) continue;
        double d = data.missing ? static_cast<double>(cv) * sm / dp : sm;
        if (data.metric == 1) d = std::sqrt(d);
        if (at < 0 || d < best) {
          at = c;
          best = d;
        }
      }
      if (at < 0) return false;
    }
    a.total += best;
    a.sum[at] += best;
    if (best > a.rad[at]) a.rad[at] = best;
    if (a.cnt[at]++ == 0) a.appear.push_back(at);
  }
  return true;
}

// The final assignment to the k medoids of the best sample: each object's
// cluster number goes into its first value (an object sharing no variable
// with any medoid keeps it), each medoid's own number into its own.
void resul_(const Data &data, const std::vector<long> &best_med, long k, double *x) {
  const double dp = static_cast<double>(data.p);
  const long p = data.p;
  for (long i = 1; i <= data.n; ++i) {
    bool is_med = false;
    for (long c = 0; c < k; ++c)
      if (best_med[c] == i) is_med = true;
    if (is_med) continue;
    long at = -1;
    double best = 0;
    for (long c = 0; c < k; ++c) {
      double sm;
      long cv;
      data.raw(i, best_med[c], &sm, &cv);
      if (data.missing && cv == 0) continue;
      double d;
      if (data.missing)
        d = (data.metric == 1) ? static_cast<double>(cv) * std::sqrt(sm) / dp
                               : static_cast<double>(cv) * sm / dp;
      else
        d = (data.metric == 1) ? std::sqrt(sm) : sm;
      if (at < 0 || d < best) {
        at = c;
        best = d;
      }
    }
    if (at >= 0) x[(i - 1) * p] = static_cast<double>(at + 1);
  }
  for (long c = 0; c < k; ++c) x[(best_med[c] - 1) * p] = static_cast<double>(c + 1);
}

}  // namespace

void clara_(f_int *n, f_int *jpp, f_int *kk, double *x, f_int *nran, f_int *nsam, double *dys,
            f_int *mdata, double *valmd, f_int *jtmd, f_int *ndyst, f_int *, f_int *, f_int *nbest,
            f_int *, f_int *nrx, double *, double *, double *, double *ttbes, double *rdbes,
            double *rabes, f_int *mtt, double *obj, double *avsyl, double *ttsyl, double *sylinf,
            f_int *jstop, double *, double *, double *, f_int *, f_int *, f_int *, f_int *, f_int *,
            f_int *) {
  const vcluster::Args need("clara");
  const long nn = need.size(n, "n"), p = need.size(jpp, "jpp"), k = need.size(kk, "kk");
  const long ns = need.size(nsam, "nsam"), nr = need.size(nran, "nran");
  if (k >= 1 && ns > k && ns <= nn) {
    const double dn = static_cast<double>(nn), dns = static_cast<double>(ns);
    need(x, dn * p, "x");
    need(dys, dns * (dns - 1) / 2 + 1, "dys");
    need(mdata, 1, "mdata");
    need(valmd, p, "valmd");
    need(jtmd, p, "jtmd");
    need(ndyst, 1, "ndyst");
    need(nbest, dns, "nbest");
    need(nrx, k, "nrx");
    need(ttbes, k, "ttbes");
    need(rdbes, k, "rdbes");
    need(rabes, k, "rabes");
    need(mtt, k, "mtt");
    need(obj, 1, "obj");
    need(avsyl, k, "avsyl");
    need(ttsyl, 1, "ttsyl");
    need(sylinf, 4 * dns, "sylinf");
    need(jstop, 1, "jstop");
  }
  if (k < 1 || ns <= k || ns > nn) {
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "clara: the sample size (%ld) must lie between the number of clusters plus one "
                  "(%ld) and the number of objects (%ld)", ns, k + 1, nn);
    Recover(buf, nullptr, S_evaluator);
  }
  const Data data{nn, p, *ndyst, *mdata != 0, x, valmd, jtmd};
  int32_t seed = 0;
  long failed_assign = 0, reached = 0;
  bool have_best = false;
  double best_obj = 0, best_s = 0;
  std::vector<long> sample, best_sample, best_med;
  std::vector<f_int> sel(ns);
  std::vector<long> flags(ns);
  std::vector<double> dn(ns), ds(ns), gain(ns);
  const long len = ns * (ns - 1) / 2 + 1;
  for (long jran = 1; jran <= nr; ++jran) {
    if (ns == nn && jran > 1) continue;  // the one sample is the whole set
    sample.clear();
    if (ns == nn) {
      for (long i = 1; i <= nn; ++i) sample.push_back(i);
    } else if (2 * ns <= nn) {
      if (have_best)
        for (long m : best_med) insert_sorted(sample, m);
      while (static_cast<long>(sample.size()) < ns) insert_sorted(sample, random_object(seed, nn));
    } else {
      std::vector<long> drawn;
      while (static_cast<long>(drawn.size()) < nn - ns) {
        const long r = random_object(seed, nn);
        bool keep = true;
        if (have_best)
          for (long m : best_med)
            if (m == r) keep = false;
        if (keep) insert_sorted(drawn, r);
      }
      size_t t = 0;
      for (long i = 1; i <= nn; ++i) {
        if (t < drawn.size() && drawn[t] == i) {
          ++t;
          continue;
        }
        sample.push_back(i);
      }
    }
    for (long t = 0; t < ns; ++t) sel[t] = sample[t];
    f_int halt = 0;
    f_int nsf = ns;
    dysta2_(&nsf, jpp, sel.data(), x, n, dys, ndyst, jtmd, valmd, &halt);
    if (halt != 0) continue;
    ++reached;
    double s = 0;
    for (long t = 1; t < len; ++t)
      if (dys[t] > s) s = dys[t];
    auto D = [dys](long a, long b) {
      if (a == b) return dys[0];
      if (a < b) return dys[b * (b - 1) / 2 + a + 1];
      return dys[a * (a - 1) / 2 + b + 1];
    };
    vcluster::bswap_(k, ns, flags.data(), dn.data(), ds.data(), gain.data(), D, s, nullptr);
    // Assignment of every object to the nearest medoid of the sample.
    std::vector<long> med, mpos;
    for (long t = 0; t < ns; ++t)
      if (flags[t] == 1) {
        med.push_back(sample[t]);
        mpos.push_back(t);
      }
    const long km = static_cast<long>(med.size());
    Assignment as;
    if (!selec_(data, med, as)) {
      ++failed_assign;
      continue;
    }
    const std::vector<long> &cnt = as.cnt, &appear = as.appear;
    const std::vector<double> &sum = as.sum, &rad = as.rad;
    const double total = as.total;
    if (have_best && !(total < best_obj)) continue;
    have_best = true;
    best_obj = total;
    best_s = s;
    best_sample = sample;
    best_med.clear();
    for (long c = 0; c < km; ++c) {
      const long o = appear[c];
      best_med.push_back(med[o]);
      nrx[c] = med[o];
      ttbes[c] = sum[o] / static_cast<double>(cnt[o]);
      rdbes[c] = rad[o];
      if (k > 1) {
        double m = -1;
        for (long c2 = 0; c2 < km; ++c2) {
          if (c2 == o) continue;
          const double d = D(mpos[o], mpos[c2]);
          if (m < 0 || d < m) m = d;
        }
        rabes[c] = (m == 0) ? -1 : rad[o] / m;
      } else {
        rabes[c] = -1;  // one cluster has no nearest other medoid
      }
    }
    for (long t = 0; t < ns; ++t) nbest[t] = sample[t];
  }
  if (failed_assign >= nr) {
    *jstop = 1;
    return;
  }
  if (reached == 0) {
    *jstop = 2;
    return;
  }
  if (!have_best) {
    *jstop = 3;
    return;
  }
  *jstop = 0;
  *obj = best_obj / static_cast<double>(nn);
  for (long t = 0; t < ns; ++t) sel[t] = best_sample[t];
  {
    f_int halt = 0, nsf = ns;
    dysta2_(&nsf, jpp, sel.data(), x, n, dys, ndyst, jtmd, valmd, &halt);
  }
  resul_(data, best_med, k, x);
  const double tenth = static_cast<double>(0.1f);
  for (long c = 0; c < k; ++c) mtt[c] = 0;
  for (long i = 0; i < nn; ++i) {
    const long c = static_cast<long>(x[i * p] + tenth);
    if (c >= 1 && c <= k) mtt[c - 1]++;
  }
  if (k > 1) {
    std::vector<long> cl(ns);
    for (long t = 0; t < ns; ++t) cl[t] = static_cast<long>(x[(best_sample[t] - 1) * p] + tenth);
    auto D = [dys](long a, long b) {
      if (a == b) return dys[0];
      if (a < b) return dys[b * (b - 1) / 2 + a + 1];
      return dys[a * (a - 1) / 2 + b + 1];
    };
    *ttsyl = vcluster::dark_(k, ns, cl.data(), D,
                                   [&best_sample](long t) { return best_sample[t]; }, best_s,
                                   avsyl, sylinf);
  }
}
