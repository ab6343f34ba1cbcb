// Cluster and covariance benchmarks, single-threaded: S_Var1_NA on
// 10^6 x 50 against NumPy's cov; kmns_ on 10^5 x 10 with k = 20 against
// scikit-learn's KMeans from the same centres; twins_ (average linkage) on
// 1000, 2000 and 5000 objects against SciPy's linkage, with the growth of
// its time (quadratic, as SciPy's); pam_ on 2000 objects with k = 10;
// divisive analysis (twins_) and model-based agglomeration (mclust_,
// model 1 without noise) on 1250 points spread without repeats, where a splinter search that
// summed afresh at every move and an update that valued every pair at
// once took about a second each, and on 10^4 points (minutes for both
// then); the same where everything ties (diana of equal dissimilarities,
// model 1 of two repeated points) and model 2.  The Python side is timed in
// the same run by cluster_timings.py.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "stats/cluster/cluster.h"
#include "stats/mclust/mclust.h"
#include "stats/covariance/covariance.h"
#include "../common/bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;

void report(const char *what, double ours, const std::map<std::string, double> &ref,
            const char *key) {
  auto it = ref.find(key);
  if (it == ref.end())
    std::printf("  %-40s %9.3f s   (%s: not available)\n", what, ours, key);
  else
    std::printf("  %-40s %9.3f s   %-16s %8.3f s   ratio %.2f\n", what, ours, key, it->second,
                ours / it->second);
  std::fflush(stdout);
}

// x(k, j) = ((k a + j b) mod 1009) / 1009 + j, stored by columns.
std::vector<double> data(long n, long p, long a, long b) {
  std::vector<double> x(n * p);
  for (long j = 0; j < p; ++j)
    for (long k = 0; k < n; ++k) x[k + n * j] = ((k * a + j * b) % 1009) / 1009.0 + j;
  return x;
}

// x(k, j) = frac(sin(12.9898 k + 78.233 j) 43758.5453), by columns: points
// spread without repeats, as measurements are.
std::vector<double> spread(long n, long p) {
  std::vector<double> x(n * p);
  for (long j = 0; j < p; ++j)
    for (long k = 0; k < n; ++k) {
      const double v = std::sin(12.9898 * k + 78.233 * j) * 43758.5453;
      x[k + n * j] = v - std::floor(v);
    }
  return x;
}

std::vector<double> blobs(long n, long p, long k) {
  std::vector<double> x = data(n, p, 7919, 104729);
  for (long j = 0; j < p; ++j)
    for (long i = 0; i < n; ++i) x[i + n * j] += 5.0 * static_cast<double>(((i % k) * (j + 1)) % 7);
  return x;
}

template <class Setup, class Run> double best_of(int reps, Setup setup, Run run) {
  double best = 1e300;
  for (int r = 0; r < reps; ++r) {
    setup();
    auto t0 = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

// Packed dissimilarities with leading zero of n points of data(n, 5).
std::vector<double> lower_dissimilarities(long n) {
  std::vector<double> x = data(n, 5, 7919, 31), d(n * (n - 1) / 2 + 1), valmd(5, 0);
  std::vector<f_int> jtmd(5, 1);
  f_int nn = n, p = 5, one = 1, halt = 0;
  dysta_(&nn, &p, x.data(), d.data(), &one, jtmd.data(), valmd.data(), &halt);
  return d;
}

// Times mclust_ without noise (default scale, shape and digits) on the nn by
// 3 points x0 and prints the row.
void mclust_row(const char *name, const std::vector<float> &x0, long nn, f_int model) {
  f_int n = nn, p = 3, ld = nn, noise = 0, info = 0, dv = 1;
  f_int lwork = n * n + 3 * n + p * p + 4 * p + n * (2 * p + p * (p + 1) + 6) + 1;
  std::vector<float> xs, work(lwork), crit(n - 1), scale(p, 0), shape(p, 1);
  std::vector<f_int> digits(p, 6), size(n - 1), pairs(2 * (n - 1));
  float c = 0, small = 1e-30f, big = 3.4028235e38f;
  const double t = best_of(nn > 2000 ? 1 : 3, [&] { xs = x0; },
                           [&] {
                             mclust_(xs.data(), &ld, &n, &p, digits.data(), scale.data(),
                                     shape.data(), &model, &noise, work.data(), &lwork, &info,
                                     size.data(), pairs.data(), crit.data(), &c, &small, &big, &dv);
                           });
  char what[64];
  std::snprintf(what, sizeof what, "%s, n = %ld", name, nn);
  std::printf("  %-40s %9.3f s\n", what, t);
  if (info != 0) std::printf("  (mclust_ info %ld)\n", static_cast<long>(info));
  std::fflush(stdout);
}

}  // namespace

int main() {
  std::printf("cluster and covariance benchmarks (best of runs; ratio = ours / Python)\n");
  std::fflush(stdout);
  auto ref = bench::reference_timings(__FILE__, "cluster_timings.py 3");
  {
    s_int n = 1000000, p = 50, code = 0;
    const std::vector<double> x0 = data(n, p, 7919, 31);
    std::vector<double> x, r(p * p);
    std::vector<s_int> counts(p), pairs(p * p);
    const double t = best_of(3, [&] { x = x0; code = 0; },
                             [&] { S_Var1_NA(&n, &p, x.data(), &code, counts.data(), pairs.data(), r.data()); });
    report("S_Var1_NA 10^6 x 50", t, ref, "cov");
  }
  {
    f_int m = 100000, n = 10, k = 20, iter = 300, fault = 0;
    const std::vector<double> a = blobs(m, n, k);
    std::vector<double> c(k * n), an1(k), an2(k), d(m), wss(k);
    std::vector<f_int> ic1(m), ic2(m), nc(k), ncp(k), itran(k), live(k);
    const double t = best_of(
        3,
        [&] {
          for (long l = 0; l < k; ++l)
            for (long j = 0; j < n; ++j) c[l + k * j] = a[l * 977 + m * j];
        },
        [&] {
          kmns_(const_cast<double *>(a.data()), &m, &n, c.data(), &k, ic1.data(), ic2.data(),
                nc.data(), an1.data(), an2.data(), ncp.data(), d.data(), itran.data(), live.data(),
                &iter, wss.data(), &fault);
        });
    report("kmns_ 10^5 x 10, k = 20", t, ref, "kmeans");
    if (fault != 0) std::printf("  (kmns_ code %ld)\n", static_cast<long>(fault));
  }
  double prev = 0, prevref = 0;
  long prevn = 0;
  for (long nn : {1000L, 2000L, 5000L}) {
    const std::vector<double> d0 = lower_dissimilarities(nn);
    std::vector<double> d, d2(d0.size()), ban(nn), dummy(1), valmd(1);
    std::vector<f_int> kwan(nn), ner(nn), merge(2 * (nn - 1)), jtmd(1);
    f_int n = nn, p = 1, jdyss = 1, metric = 1, alg = 1, method = 1;
    double coef = 0;
    const double t = best_of(nn > 2000 ? 2 : 3, [&] { d = d0; },
                             [&] {
                               twins_(&n, &p, dummy.data(), d.data(), d2.data(), &jdyss, valmd.data(),
                                      jtmd.data(), &metric, &alg, &method, kwan.data(), ner.data(),
                                      ban.data(), &coef, merge.data());
                             });
    char what[64], key[32];
    std::snprintf(what, sizeof what, "twins_ average linkage, n = %ld", nn);
    std::snprintf(key, sizeof key, "linkage_%ld", nn);
    report(what, t, ref, key);
    double tref = 0;
    if (auto it = ref.find(key); it != ref.end()) tref = it->second;
    if (prev > 0) {
      const double f = static_cast<double>(nn) / static_cast<double>(prevn);
      std::printf("  t(%ld) / t(%ld) = %.2f (quadratic: %.2f", nn, prevn, t / prev, f * f);
      if (tref > 0 && prevref > 0) std::printf("; SciPy: %.2f", tref / prevref);
      std::printf(")\n");
    }
    prev = t;
    prevref = tref;
    prevn = nn;
  }
  {
    f_int n = 2000, p = 1, k = 10, jdyss = 1, metric = 1;
    const std::vector<double> d0 = lower_dissimilarities(n);
    std::vector<double> d(d0), dummy(1), valmd(1), radus(n), damer(n), ttd(n), separ(k), obj(2),
        clusinf(k * 5), sylinf(n * 4);
    std::vector<f_int> jtmd(1), nsend(n), nrepr(n), nelem(n), med(k), ncluv(n), nisol(k);
    double ttsyl = 0;
    const double t = best_of(1, [&] { jdyss = 1; },
                             [&] {
                               pam_(&n, &p, &k, dummy.data(), d.data(), &jdyss, valmd.data(), jtmd.data(),
                                    &metric, nsend.data(), nrepr.data(), nelem.data(), radus.data(),
                                    damer.data(), ttd.data(), separ.data(), &ttsyl, med.data(), obj.data(),
                                    ncluv.data(), clusinf.data(), sylinf.data(), nisol.data());
                             });
    std::printf("  %-40s %9.3f s\n", "pam_ n = 2000, k = 10", t);
  }
  for (long nn : {1250L, 10000L}) {
    const std::vector<double> x = spread(nn, 3);
    {
      std::vector<double> d(nn * (nn - 1) / 2 + 1), d2(d.size()), ban(nn), valmd(3, 0);
      std::vector<f_int> kwan(nn), ner(nn), merge(2 * (nn - 1)), jtmd(3, 1);
      f_int n = nn, p = 3, jdyss = 0, metric = 1, alg = 2, method = 1;
      double coef = 0;
      const double t = best_of(nn > 2000 ? 1 : 3, [&] { p = 3; jdyss = 0; },
                               [&] {
                                 twins_(&n, &p, const_cast<double *>(x.data()), d.data(), d2.data(),
                                        &jdyss, valmd.data(), jtmd.data(), &metric, &alg, &method,
                                        kwan.data(), ner.data(), ban.data(), &coef, merge.data());
                               });
      char what[64];
      std::snprintf(what, sizeof what, "twins_ divisive, n = %ld", nn);
      std::printf("  %-40s %9.3f s\n", what, t);
      std::fflush(stdout);
    }
    mclust_row("mclust_ model 1", std::vector<float>(x.begin(), x.end()), nn, 1);
  }
  // Where every object or point ties: diana of equal dissimilarities (each
  // split once summed its run's pairs and every object afresh at each
  // move), model 1 of two points each repeated n / 2 times (every cluster
  // of copies walked member by member for each pair valued, and every row
  // of the pair table scanned for the tied pairs), and model 2 (its update
  // valued every pair of the new cluster with a decomposition).  The old
  // code took about a second at the smaller sizes.
  for (long nn : {1250L, 10000L}) {
    std::vector<double> d0(nn * (nn - 1) / 2 + 1, 1.0);
    d0[0] = 0;
    std::vector<double> d, d2(d0.size()), ban(nn), dummy(1), valmd(1);
    std::vector<f_int> kwan(nn), ner(nn), merge(2 * (nn - 1)), jtmd(1);
    f_int n = nn, p = 1, jdyss = 1, metric = 1, alg = 2, method = 1;
    double coef = 0;
    const double t = best_of(nn > 2000 ? 1 : 3, [&] { d = d0; p = 1; jdyss = 1; },
                             [&] {
                               twins_(&n, &p, dummy.data(), d.data(), d2.data(), &jdyss, valmd.data(),
                                      jtmd.data(), &metric, &alg, &method, kwan.data(), ner.data(),
                                      ban.data(), &coef, merge.data());
                             });
    char what[64];
    std::snprintf(what, sizeof what, "twins_ divisive, equal, n = %ld", nn);
    std::printf("  %-40s %9.3f s\n", what, t);
    std::fflush(stdout);
  }
  const std::pair<f_int, long> runs[] = {{1, 1250}, {2, 1000}, {2, 10000}};
  for (auto [model, nn] : runs) {
    const bool repeats = model == 1;  // model 1 of two repeated points
    const std::vector<double> x = spread(repeats ? 2 : nn, 3);
    std::vector<float> x0(nn * 3);
    for (long k = 0; k < nn; ++k)
      for (long j = 0; j < 3; ++j)
        x0[k + nn * j] = static_cast<float>(repeats ? x[k % 2 + 2 * j] : x[k + nn * j]);
    mclust_row(repeats ? "mclust_ model 1, 2 points" : "mclust_ model 2", x0, nn, model);
  }
  return 0;
}
