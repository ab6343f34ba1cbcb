// Log-spline density benchmark: nlsd1 (automatic starting knots, stepwise
// selection by BIC) followed by rpqlsd at 1,000 points, on 10^4 and 10^5
// exact and on 10^4 right-censored standard normal observations, against
// SciPy's gaussian_kde and statsmodels' KDEUnivariate fitted to the same
// observations and evaluated at the same points, timed in the same run by
// lsd_timings.py.  The library is opened as S code opens it (dlopen).
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "../common/bench_support.h"

namespace {
using Clock = std::chrono::steady_clock;
using NlsdFn = void (*)(long *, double *, long *, long *, long *, long *, double *, double *, long *, double *,
                        double *);
using RpqFn = void (*)(double *, double *, double *, long *, double *, long *, long *);

struct Sample {
  std::vector<double> x;
  std::vector<long> type;
};

Sample draw(long n, double censor, unsigned seed) {
  std::mt19937_64 g(seed);
  std::normal_distribution<double> nd;
  std::uniform_real_distribution<double> ud;
  std::vector<std::pair<double, long>> v(static_cast<size_t>(n));
  for (auto &e : v) e = {nd(g), ud(g) < censor ? 0L : 1L};
  std::sort(v.begin(), v.end());
  Sample s;
  for (auto &e : v) s.x.push_back(e.first), s.type.push_back(e.second);
  return s;
}

double fit(NlsdFn nlsd1, RpqFn rpqlsd, const Sample &s, std::vector<double> &out, long &status) {
  long n = static_cast<long>(s.x.size());
  std::vector<double> x(s.x);
  x.resize(static_cast<size_t>(n + 70));
  std::vector<long> type(s.type), count(static_cast<size_t>(n), 1), ties(static_cast<size_t>(n), 0), how(60);
  for (long i = 1; i < n; ++i) ties[i] = s.x[i] == s.x[i - 1];
  long ne = 0, nr = 0;
  for (long t : type) ne += t == 1, nr += t == 0;
  long ip[13] = {n, ne, 0, nr, 0, 0, n, -30, 0, -5, 0, 1, 1};
  double dp[4] = {std::log(static_cast<double>(n)), 0, 0, 2.5};
  std::vector<double> logls(60), knots(65), w(static_cast<size_t>(n), 1.0);
  long partner = 0;
  auto t0 = Clock::now();
  nlsd1(ip, x.data(), ties.data(), type.data(), &partner, count.data(), dp, logls.data(), how.data(), knots.data(),
        w.data());
  status = ip[0];
  long K = ip[1];
  out.resize(1000);
  for (int i = 0; i < 1000; ++i) out[i] = -4 + 8.0 * i / 999;
  double bounds[4] = {0, 0, 0, 0};
  long which = 1, nv = 1000;
  rpqlsd(x.data(), knots.data(), bounds, &which, out.data(), &K, &nv);
  return std::chrono::duration<double>(Clock::now() - t0).count();
}
}  // namespace

int main() {
  // The engine library is loaded with the program (as in Vorel), not by
  // the dlopen of libGLMX: its thread-local storage must be there at start.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  volatile auto engine = &S_alloc;
  (void)engine;
  std::string lib = bench::build_dir() + "/glmx/libGLMX.so";
  void *h = dlopen(lib.c_str(), RTLD_NOW);
  if (!h) {
    std::printf("cannot open %s: %s\n", lib.c_str(), dlerror());
    return 1;
  }
  auto nlsd1 = reinterpret_cast<NlsdFn>(dlsym(h, "nlsd1"));
  auto rpqlsd = reinterpret_cast<RpqFn>(dlsym(h, "rpqlsd"));
  struct Row {
    const char *name;
    long n;
    double censor;
  } rows[] = {{"exact1e4", 10000, 0}, {"exact1e5", 100000, 0}, {"censored1e4", 10000, 0.3}};
  const std::string dir = bench::scratch_dir("bench_log_spline_");
  std::vector<double> ours;
  for (const Row &r : rows) {
    Sample s = draw(r.n, r.censor, 11);
    std::string f = dir + "/" + r.name + ".bin";
    FILE *o = std::fopen(f.c_str(), "wb");
    std::fwrite(s.x.data(), sizeof(double), s.x.size(), o);
    std::fwrite(s.type.data(), sizeof(long), s.type.size(), o);
    std::fclose(o);
    double best = 1e300;
    long status = 0;
    std::vector<double> out;
    for (int k = 0; k < 3; ++k) best = std::min(best, fit(nlsd1, rpqlsd, s, out, status));
    ours.push_back(best);
    std::printf("  %-12s n=%-7ld nlsd1+rpqlsd %9.4f s (status %ld, F(0) = %.4f)\n", r.name, r.n, best, status,
                out[500]);
  }
  auto ref = bench::reference_timings(__FILE__, ("lsd_timings.py " + dir + " 3").c_str());
  int i = 0;
  for (const Row &r : rows) {
    for (const char *who : {"gaussian_kde", "KDEUnivariate"}) {
      auto it = ref.find(std::string(r.name) + "_" + who);
      if (it == ref.end()) continue;
      std::printf("  %-12s %-14s %9.4f s   ratio ours/theirs %.2f\n", r.name, who, it->second, ours[i] / it->second);
    }
    ++i;
  }
  bench::remove_scratch(dir);
  return 0;
}
