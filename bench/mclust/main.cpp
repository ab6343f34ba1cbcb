// Model-based agglomeration benchmarks, single-threaded: model 4 (Ward's
// method) and code 9 (group average on half squared distances) on n = 1000,
// 2000 and 5000 points of p = 3 against SciPy's linkage (ward; average on
// the half squared distances, pdist included) timed in the same run by
// mclust_timings.py, with the growth of both times (quadratic in n, where
// the pair table outgrowing the caches adds its share); models 5 and 6 on
// n = 300 and 500 (model 6 evaluates every pair of clusters with a p by p
// decomposition at every step).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "stats/mclust/mclust.h"
#include "../common/bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// x(k, j) = frac(sin(12.9898 k + 78.233 j) 43758.5453), by columns; the
// same formula as mclust_timings.py.
std::vector<float> data(long n, long p) {
  std::vector<float> x(n * p);
  for (long j = 0; j < p; ++j)
    for (long k = 0; k < n; ++k) {
      const double v = std::sin(12.9898 * k + 78.233 * j) * 43758.5453;
      x[k + n * j] = static_cast<float>(v - std::floor(v));
    }
  return x;
}

double run(long nn, long pp, f_int model, int reps) {
  const std::vector<float> x0 = data(nn, pp);
  f_int n = nn, p = pp, noise = 0, info = 0, d = 1, ld = nn;
  f_int lwork = n * n + 3 * n + p * p + 4 * p + n * (2 * p + p * (p + 1) + 6) + 1;
  std::vector<float> work(lwork), crit(n - 1), scale(p, 1), shape(p, 1), x;
  std::vector<f_int> digits(p, 6), size(n - 1), pairs(2 * (n - 1));
  float c = 0, small = 1e-30f, big = 1e30f;
  double best = 1e300;
  for (int r = 0; r < reps; ++r) {
    x = x0;
    auto t0 = Clock::now();
    mclust_(x.data(), &ld, &n, &p, digits.data(), scale.data(), shape.data(), &model, &noise,
            work.data(), &lwork, &info, size.data(), pairs.data(), crit.data(), &c, &small, &big,
            &d);
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  if (info != 0) std::printf("  (info %ld)\n", static_cast<long>(info));
  return best;
}

void report(const char *what, double ours, const std::map<std::string, double> &ref,
            const std::string &key) {
  auto it = ref.find(key);
  if (it == ref.end())
    std::printf("  %-34s %9.3f s   (%s: not available)\n", what, ours, key.c_str());
  else
    std::printf("  %-34s %9.3f s   %-14s %8.4f s   ratio %.1f\n", what, ours, key.c_str(),
                it->second, ours / it->second);
  std::fflush(stdout);
}

}  // namespace

int main() {
  std::printf("model-based agglomeration (best of runs; ratio = ours / SciPy)\n");
  std::fflush(stdout);
  auto ref = bench::reference_timings(__FILE__, "mclust_timings.py 3");
  struct Case {
    f_int model;
    const char *name, *key;
    std::vector<long> sizes;
  };
  const Case cases[] = {{4, "model 4 (Ward)", "ward", {1000, 2000, 5000}},
                        {9, "code 9 (group average)", "average", {1000, 2000, 5000}},
                        {5, "model 5 (unconstrained)", nullptr, {300, 500}},
                        {6, "model 6 (common covariance)", nullptr, {300, 500}}};
  for (const Case &c : cases) {
    double prev = 0, prevref = 0;
    long prevn = 0;
    for (long n : c.sizes) {
      const double t = run(n, 3, c.model, c.model >= 5 ? (n > 300 || c.model == 6 ? 1 : 2) : (n > 2000 ? 2 : 3));
      char what[80];
      std::snprintf(what, sizeof what, "%s, n = %ld", c.name, n);
      double tref = 0;
      if (c.key) {
        const std::string key = std::string(c.key) + "_" + std::to_string(n);
        report(what, t, ref, key);
        if (auto it = ref.find(key); it != ref.end()) tref = it->second;
      } else {
        std::printf("  %-34s %9.3f s\n", what, t);
      }
      if (prev > 0) {
        const double f = static_cast<double>(n) / static_cast<double>(prevn);
        std::printf("  t(%ld) / t(%ld) = %.2f (quadratic: %.2f", n, prevn, t / prev, f * f);
        if (tref > 0 && prevref > 0) std::printf("; SciPy: %.2f", tref / prevref);
        std::printf(")\n");
      }
      prev = t;
      prevref = tref;
      prevn = n;
    }
  }
  return 0;
}
