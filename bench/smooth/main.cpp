// Smoothing benchmarks: the smoothing spline with lambda chosen by GCV on
// 10^5 points (qsbart_ on the default knots, as smooth.spline calls it)
// against SciPy's make_smoothing_spline with its GCV choice, timed in the
// same run by smooth_timings.py; the super smoother (automatic spans) on
// 10^5 and 10^6 points, where the goal is linear cost (ten times the data
// within twelve times the time); gam with two smoothing-spline terms on
// 10^5 points (a whole Vorel session less the same session without the
// fit) against statsmodels' GLMGam with two penalised B-spline terms.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "../common/bench_support.h"
#include "stats/additive/additive.h"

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

// One GCV smoothing-spline fit on sorted distinct x in [0, 1].
double spline_gcv(std::vector<double> &x, std::vector<double> &y) {
  f_int n = (f_int)x.size(), k;
  std::vector<double> knot(n + 6), w(n, 1.0);
  sknotl_(x.data(), &n, knot.data(), &k);
  f_int nk = k - 4, iparms[2] = {1, 0}, isetup = 0, ld4 = 4, ldnk = 1, ier = 0;
  std::vector<double> coef(nk), sz(n), lev(n), scr(18 * nk + 1);
  double penalt = 1, dofoff = 0, crit = 0, spar = 0, parms[3] = {-1.5, 1.5, 1e-3};
  qsbart_(&penalt, &dofoff, x.data(), y.data(), w.data(), &n, knot.data(), &nk, coef.data(),
          sz.data(), lev.data(), &crit, iparms, &spar, parms, &isetup, scr.data(), &ld4, &ldnk,
          &ier);
  return spar;
}

}  // namespace

int main() {
  std::printf("smoothing benchmarks (best of runs; ratio = ours / Python)\n");
  std::fflush(stdout);
  bench::start_engine();
  auto ref = bench::reference_timings(__FILE__, "smooth_timings.py 1");
  std::mt19937_64 g(7);
  std::normal_distribution<double> nd;
  {
    const f_int n = 100000;
    std::vector<double> x(n), y(n);
    for (f_int i = 0; i < n; ++i) {
      x[i] = (double)i / n;
      y[i] = std::sin(4 * M_PI * x[i]) + 0.3 * nd(g);
    }
    double lam = 0;
    const double t = best_of(3, [&] { lam = spline_gcv(x, y); });
    auto it = ref.find("smoothing_spline");
    if (it == ref.end())
      std::printf("  %-44s %9.3f s   (SciPy: not available)\n", "smooth.spline GCV, 10^5", t);
    else
      std::printf("  %-44s %9.3f s   SciPy %8.3f s   ratio %.3g\n", "smooth.spline GCV, 10^5", t,
                  it->second, t / it->second);
    std::printf("    (lambda %.3g)\n", lam);
  }
  double t5 = 0;
  for (f_int n : {100000L, 1000000L}) {
    std::vector<double> x(n), y(n), w(n, 1.0), smo(n), sc(7 * n);
    for (f_int i = 0; i < n; ++i) {
      x[i] = (double)i / n;
      y[i] = std::sin(4 * M_PI * x[i]) + 0.3 * nd(g);
    }
    f_int iper = 1;
    double span = 0, alpha = 0;
    const double t = best_of(3, [&] {
      supsupsmu8_(&n, x.data(), y.data(), w.data(), &iper, &span, &alpha, smo.data(), sc.data());
    });
    if (n == 100000) {
      t5 = t;
      std::printf("  %-44s %9.3f s\n", "supsmu 10^5 points", t);
    } else {
      std::printf("  %-44s %9.3f s   ratio to 10^5: %.2f (goal <= 12)\n", "supsmu 10^6 points",
                  t, t / t5);
    }
  }
  {
    char tmpl[] = "/tmp/vorel_smooth_XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string dir = tmpl;
    mkdir((dir + "/.Data").c_str(), 0700);
    const std::string setup =
        "n <- 100000\nx1 <- (1:n)/n\nx2 <- sin(1:n)\n"
        "y <- sin(4 * x1) + x2^2 + 0.1 * cos(7 * (1:n))\n";
    const std::string fit = "f <- gam(y ~ s(x1, df = 4) + s(x2, df = 4))\n";
    double base = 1e300, whole = 1e300;
    for (int r = 0; r < 2; ++r) base = std::fmin(base, bench::run_vorel(dir, setup));
    for (int r = 0; r < 2; ++r) whole = std::fmin(whole, bench::run_vorel(dir, setup + fit));
    const double t = whole - base;
    auto it = ref.find("gam");
    if (it == ref.end())
      std::printf("  %-44s %9.3f s   (statsmodels: not available)\n", "gam, two s() terms, 10^5", t);
    else
      std::printf("  %-44s %9.3f s   statsmodels %8.3f s   ratio %.3g\n", "gam, two s() terms, 10^5", t,
                  it->second, t / it->second);
    std::system(("rm -rf " + dir).c_str());
  }
  return 0;
}
