// Time-series benchmarks: the mixed-radix FFT (fftmix8_) on 2^16, 2^20, 3^10
// and 209·2^10 points against numpy.fft.fft; the ARIMA likelihood
// (S_arimalik, methods 0 and 1) of a (1,1,1)×(1,1,1)_12 model on 10^5
// points against statsmodels' SARIMAX log-likelihood; and stl_ on 10^5
// points against statsmodels' STL with the same spans and iterations.
// Single-threaded; the Python side is timed in the same run by
// timeseries_timings.py.  Goals: FFT within 3× NumPy on powers of two,
// the likelihood at most half of statsmodels' time, STL within 1.5×.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "stats/timeseries/spectrum.h"
#include "stats/timeseries/stl.h"
#include "stats/timeseries/timeseries.h"
#include "../common/bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class F> double best_of(int reps, F f) {
  double best = 1e300;
  for (int r = 0; r < reps; ++r) {
    auto t0 = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

void report(const char *what, double ours, const std::map<std::string, double> &ref, const char *key) {
  auto it = ref.find(key);
  if (it == ref.end())
    std::printf("  %-46s %9.5f s   (%s: not available)\n", what, ours, key);
  else
    std::printf("  %-46s %9.5f s   %-22s %9.5f s   ratio %.3f\n", what, ours, key, it->second,
                ours / it->second);
  std::fflush(stdout);
}

double time_fft(long n) {
  std::vector<double> re(n), im(n), a(n), b(n);
  for (long t = 0; t < n; t++) {
    re[t] = std::sin(0.7 * (t + 1)) + 0.3 * std::cos(2.1 * (t + 1));
    im[t] = std::cos(1.3 * (t + 1));
  }
  return best_of(5, [&] {
    a = re;
    b = im;
    f_int N = n, m, kt, nfac[11], ierr, isn = -1;
    fftfac_(&N, &m, &kt, nfac, &ierr);
    fftmix8_(a.data(), b.data(), &N, &N, &N, &isn, &m, &kt, nfac);
  });
}

// The series of the Python side: a seasonal random walk plus noise from the
// same linear congruential generator.
std::vector<double> series(long n) {
  uint64_t state = 2468;
  auto uniform = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (double)(state >> 11) / (double)(1ull << 53) - 0.5;
  };
  std::vector<double> x(n);
  double level = 0;
  for (long t = 0; t < n; t++) {
    level += 0.1 * uniform();
    x[t] = level + 2 * std::sin(2 * 3.141592653589793 * (double)t / 12) + uniform();
  }
  return x;
}

double time_arimalik(long n, s_int method, s_evaluator *ev, double *lik) {
  std::vector<double> x = series(n), resid(n), xreg(1), regcoef(1);
  s_int nx = n, nreg = 0, orders[6] = {1, 1, 1, 1, 1, 1}, ncomp = 2, periods[2] = {1, 12},
        wantres = 0, nused = 0, ncond = 0, nsing = 0;
  double coef[4] = {0.5, 0.3, 0.4, 0.2}, nacode = -1e300, sigma2 = 0;
  return bench::best_in_frame(3, [&] {
    ncond = 0;
    S_arimalik(x.data(), &nx, xreg.data(), &nreg, orders, &ncomp, periods, coef, &method, &nacode,
               &wantres, lik, regcoef.data(), resid.data(), &sigma2, &nused, &ncond, &nsing);
  }, ev);
}

double time_stl(long n) {
  std::vector<double> xd = series(n);
  std::vector<float> y(xd.begin(), xd.end()), rw(n), season(n), trend(n), work((n + 24) * 5);
  f_int N = n, np = 12, ns = 7, nt = 23, nl = 13, sd = 1, td = 1, ld = 1, sj = 1, tj = 1, lj = 1,
        ni = 2, no = 0;
  return best_of(3, [&] {
    stl_(y.data(), &N, &np, &ns, &nt, &nl, &sd, &td, &ld, &sj, &tj, &lj, &ni, &no, rw.data(),
         season.data(), trend.data(), work.data());
  });
}

}  // namespace

int main() {
  s_evaluator *ev = bench::start_engine();
  std::printf("time-series benchmarks (best of runs; ratio = ours / Python)\n");
  std::fflush(stdout);
  auto ref = bench::reference_timings(__FILE__, "timeseries_timings.py 3");
  report("fftmix8_, n = 2^16", time_fft(1L << 16), ref, "fft_2_16");
  report("fftmix8_, n = 2^20", time_fft(1L << 20), ref, "fft_2_20");
  report("fftmix8_, n = 3^10", time_fft(59049), ref, "fft_3_10");
  report("fftmix8_, n = 209 * 2^10", time_fft(209L * 1024), ref, "fft_209_2_10");
  double l0 = 0, l1 = 0;
  report("S_arimalik method 0, (1,1,1)x(1,1,1)12, 10^5", time_arimalik(100000, 0, ev, &l0), ref,
         "sarimax_loglike_1e5");
  report("S_arimalik method 1, (1,1,1)x(1,1,1)12, 10^5", time_arimalik(100000, 1, ev, &l1), ref,
         "sarimax_loglike_1e5");
  std::printf("  (criteria: method 0 %.6g, method 1 %.6g)\n", l0, l1);
  report("stl_, n = 10^5, period 12", time_stl(100000), ref, "stl_1e5");
  return 0;
}
