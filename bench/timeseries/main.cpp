// Time-series benchmarks: the mixed-radix FFT (fftmix8_) on 2^16, 2^20, 3^10
// and 209·2^10 points against numpy.fft.fft; the ARIMA likelihood
// (S_arimalik, methods 0 and 1) of a (1,1,1)×(1,1,1)_12 model on 10^5
// points against statsmodels' SARIMAX log-likelihood; and stl_ on 10^5
// points against statsmodels' STL with the same spans and iterations.
// Single-threaded.  The two sides take turns, round by round
// (timeseries_timings.py kept running beside, bench/common/peer.py); each
// row gives each side's best of five rounds or more (BENCH_REPS), the
// ratio ours / theirs and the spreads; BENCH_ROW picks rows.  Goals: the
// FFT at or below NumPy at every length, the likelihood at most half of
// statsmodels' time, STL within 1.5×.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <string>
#include <vector>

#include "stats/timeseries/spectrum.h"
#include "stats/timeseries/stl.h"
#include "stats/timeseries/timeseries.h"
#include "../common/bench_support.h"

namespace {

// The data of the FFT rows (as in the Python side) and one transform of
// them: a copy of the data, the factors and the transform, as NumPy's
// fft makes a new array from its argument.  A sample times `per` of them
// in a row (about 2^20 values in all, the Python side the same), so that
// the short lengths' samples are long enough to time steadily; the row
// gives the seconds of one.
inline long fft_per_sample(long n) { return std::max(1L, (1L << 20) / n); }
struct FftRow {
  long n, per;
  std::vector<double> re, im, a, b;
  explicit FftRow(long n_) : n(n_), per(fft_per_sample(n_)), re(n_), im(n_), a(n_), b(n_) {
    for (long t = 0; t < n; t++) {
      re[t] = std::sin(0.7 * (t + 1)) + 0.3 * std::cos(2.1 * (t + 1));
      im[t] = std::cos(1.3 * (t + 1));
    }
  }
  double once() {
    return bench::seconds([&] {
             for (long k = 0; k < per; k++) {
               a = re;
               b = im;
               f_int N = n, m, kt, nfac[11], ierr, isn = -1;
               fftfac_(&N, &m, &kt, nfac, &ierr);
               fftmix8_(a.data(), b.data(), &N, &N, &N, &isn, &m, &kt, nfac);
             }
           }) /
           static_cast<double>(per);
  }
};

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

}  // namespace

int main() {
  s_evaluator *ev = bench::start_engine();
  bench::Peer py(__FILE__, "timeseries_timings.py");
  std::printf("time-series benchmarks (ratio = ours / Python)\n");
  bench::print_heading("Vorel (s)", "Python (s)");
  auto row = [&](const char *name, auto ours) {
    if (!bench::row_wanted(name)) return;
    auto [a, b] = bench::compare(bench::reps(), ours, [&] { return py.time(name); });
    bench::print_row(name, a, b);
  };
  for (auto [name, n] : {std::pair{"fft_2_16", 1L << 16}, std::pair{"fft_2_20", 1L << 20},
                         std::pair{"fft_3_10", 59049L}, std::pair{"fft_209_2_10", 209L * 1024}}) {
    if (!bench::row_wanted(name)) continue;
    FftRow f(n);
    auto [a, b] = bench::compare(bench::reps(), [&] { return f.once(); },
                                 [&] { return py.time(name) / static_cast<double>(f.per); });
    bench::print_row(name, a, b);
    if (f.per > 1) std::printf("  (%ld transforms a sample)\n", f.per);
  }
  // the ARIMA likelihood of a (1,1,1)x(1,1,1)12 model on 10^5 points
  const long na = 100000;
  std::vector<double> x = series(na), resid(na), xreg(1), regcoef(1);
  double lik[2] = {0, 0};
  for (s_int method : {0, 1}) {
    const char *name = method == 0 ? "arimalik_m0" : "arimalik_m1";
    row(name, [&] {
      s_int nx = na, nreg = 0, orders[6] = {1, 1, 1, 1, 1, 1}, ncomp = 2, periods[2] = {1, 12}, wantres = 0,
            nused = 0, ncond = 0, nsing = 0, meth = method;
      double coef[4] = {0.5, 0.3, 0.4, 0.2}, nacode = -1e300, sigma2 = 0;
      return bench::seconds_in_frame([&] {
        S_arimalik(x.data(), &nx, xreg.data(), &nreg, orders, &ncomp, periods, coef, &meth, &nacode, &wantres,
                   &lik[method], regcoef.data(), resid.data(), &sigma2, &nused, &ncond, &nsing);
      }, ev);
    });
  }
  if (bench::row_wanted("arimalik_m0") || bench::row_wanted("arimalik_m1"))
    std::printf("  (criteria: method 0 %.6g, method 1 %.6g; Python: statsmodels' SARIMAX log-likelihood)\n", lik[0],
                lik[1]);
  // stl_ on 10^5 points, period 12
  std::vector<float> y(x.begin(), x.end()), rw(na), season(na), trend(na), work((na + 24) * 5);
  row("stl_1e5", [&] {
    f_int N = na, np = 12, ns = 7, nt = 23, nl = 13, sd = 1, td = 1, ld = 1, sj = 1, tj = 1, lj = 1, ni = 2, no = 0;
    return bench::seconds([&] {
      stl_(y.data(), &N, &np, &ns, &nt, &nl, &sd, &td, &ld, &sj, &tj, &lj, &ni, &no, rw.data(), season.data(),
           trend.data(), work.data());
    });
  });
  return 0;
}
