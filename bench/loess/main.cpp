// Loess and interpolation benchmarks: the interpolated loess surface
// ("interpolate/none") on 10^5 points, degree 1 in one predictor against
// statsmodels' lowess without robustness steps at the same span, and degree
// 2 in two predictors (time per vertex); linear interpolation (approx8_) at
// 10^7 sorted points against numpy.interp; the cubic spline (S_cubic_spline)
// through 10^6 knots evaluated at 10^6 points against SciPy's CubicSpline.
// The Python side runs in the same run (loess_timings.py, kept running as a
// server): the interpolation and spline rows in turns with ours, round by
// round, the best of each side's BENCH_REPS rounds (at least five) with the
// spreads; lowess (about 9 s a run) once, against our best of three.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "../common/bench_support.h"
#include "core/memory/heap.h"
#include "stats/smoothing/loess.h"
#include "stats/smoothing/smoothing.h"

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

void report(const char *what, double ours, double theirs, const char *key) {
  if (!std::isfinite(theirs))
    std::printf("  %-44s %9.3f s   (%s: not available)\n", what, ours, key);
  else
    std::printf("  %-44s %9.3f s   %-16s %8.3f s   ratio %.2f\n", what, ours, key, theirs, ours / theirs);
  std::fflush(stdout);
}

// A row of both sides in turns, with the spreads of their rounds.
void report(const char *what, const bench::Times &ours, const bench::Times &theirs, const char *key) {
  if (!std::isfinite(theirs.best) || theirs.best >= 1e300) {
    report(what, ours.best, NAN, key);
    return;
  }
  std::printf("  %-44s %9.3f s   %-16s %8.3f s   ratio %.2f  (spreads %.0f%% / %.0f%%)\n", what, ours.best, key,
              theirs.best, ours.best / theirs.best, 100 * ours.spread(), 100 * theirs.spread());
  std::fflush(stdout);
}


/* One "interpolate/none" fit; returns the number of vertices. */
s_int loess_interpolate(std::vector<double> &x, std::vector<double> &y, s_int d, double span,
                        s_int degree, std::vector<double> &fit) {
  s_int n = (s_int)y.size(), ndist = d, drop = 0, setlf = 0;
  std::vector<s_int> cdeg(d, degree), param(7), a(std::max<s_int>(200, n));
  std::vector<double> w(n, 1.0), xi(a.size()), vert(2 * d), vval((d + 1) * a.size()), diag(n);
  double cell = 0.2 * span, tr, d1, d2;  // the usual cell: a fraction of the span
  const char *mode = "interpolate/none";
  char *modep = const_cast<char *>(mode);
  loess_raw(y.data(), x.data(), w.data(), w.data(), &d, &n, &span, &degree, &ndist, cdeg.data(),
            &drop, &cell, &modep, fit.data(), param.data(), a.data(), xi.data(), vert.data(),
            vval.data(), diag.data(), &tr, &d1, &d2, &setlf);
  return param[4];
}

}  // namespace

int main() {
  std::printf("loess and interpolation benchmarks (best of runs; ratio = ours / Python)\n");
  std::fflush(stdout);
  s_evaluator *ev = bench::start_engine();
  bench::Peer py(__FILE__, "loess_timings.py");
  std::mt19937_64 g(7);
  std::normal_distribution<double> nd;
  std::uniform_real_distribution<double> ud(0, 1);
  {
    // degree 1, one predictor: x = i/n, y = sin(4 pi x) + noise, span 0.05
    const s_int n = 100000;
    std::vector<double> x(n), y(n), fit(n);
    for (s_int i = 0; i < n; ++i) {
      x[i] = (double)i / n;
      y[i] = std::sin(4 * M_PI * x[i]) + 0.3 * nd(g);
    }
    s_int nv = 0;
    const double t = best_of(3, [&] { nv = loess_interpolate(x, y, 1, 0.05, 1, fit); });
    report("loess 10^5 points, d 1, degree 1, span 0.05", t, py.time("lowess"), "lowess");
    std::printf("    (%ld vertices)\n", (long)nv);
  }
  {
    // degree 2, two predictors on the unit square, span 0.1
    const s_int n = 100000;
    std::vector<double> x(2 * n), y(n), fit(n);
    for (s_int i = 0; i < n; ++i) {
      x[i] = ud(g);
      x[n + i] = ud(g);
      y[i] = std::sin(3 * x[i]) * std::cos(2 * x[n + i]) + 0.1 * nd(g);
    }
    s_int nv = 0;
    const double t = best_of(1, [&] { nv = loess_interpolate(x, y, 2, 0.1, 2, fit); });
    std::printf("  %-44s %9.3f s   %ld vertices, %.3f ms per vertex\n",
                "loess 10^5 points, d 2, degree 2, span 0.1", t, (long)nv, 1e3 * t / (double)nv);
    std::fflush(stdout);
  }
  {
    f_int n = 1000000, m = 10000000, rule = 2;
    std::vector<double> x(n), y(n), xo(m);
    for (f_int i = 0; i < n; ++i) {
      x[i] = (double)i / n;
      y[i] = std::sin(10 * x[i]);
    }
    for (f_int j = 0; j < m; ++j) xo[j] = -0.05 + 1.1 * (double)j / m;
    double f = -1;
    // Like numpy.interp, which makes a new array for its result at each
    // call, each call here gets fresh (unset) storage for its result and
    // work vector, given back after it.  The storage comes from the
    // engine's allocator, as the vectors of an S call's approx do (blocks
    // this large are advised onto huge pages there, as NumPy's allocator
    // advises its large arrays).
    auto [a, b] = bench::compare(
        bench::reps(),
        [&] {
          return bench::seconds([&] {
            auto *yo = static_cast<double *>(S_ok_malloc(sizeof(double) * (size_t)m, ev));
            auto *order = static_cast<f_int *>(S_ok_malloc(sizeof(f_int) * (size_t)m, ev));
            approx8_(x.data(), y.data(), &n, xo.data(), &m, &rule, &f, yo, order);
            S_ok_free(order, ev);
            S_ok_free(yo, ev);
          });
        },
        [&] { return py.time("interp"); });
    report("approx8_ 10^6 knots at 10^7 sorted points", a, b, "interp");
  }
  {
    s_int n = 1000000, nout = 1000000, deriv = 0;
    std::vector<double> x(n), y(n), xo(nout), yo(nout);
    for (s_int i = 0; i < n; ++i) {
      x[i] = (double)i / n + 0.3 / n * ud(g);
      y[i] = std::sin(10 * x[i]);
    }
    for (s_int j = 0; j < nout; ++j) xo[j] = (double)j / nout;
    s_int codes[2] = {4, 4}, extrap[2] = {3, 3};
    double values[2] = {0, 0};
    auto [a, b] = bench::compare(
        bench::reps(),
        [&] {
          return bench::best_in_frame(1, [&] {
            S_cubic_spline(&n, x.data(), y.data(), codes, values, &nout, xo.data(), yo.data(), &deriv, extrap);
          }, ev);
        },
        [&] { return py.time("cubic_spline"); });
    report("S_cubic_spline 10^6 knots, 10^6 points", a, b, "cubic_spline");
  }
  return 0;
}
