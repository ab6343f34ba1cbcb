// Robust-estimation benchmarks: FAST-MCD (tovanfastmcd_) on 10^4 and 10^5
// observations of 10 variables, 10% of them shifted, against scikit-learn's
// MinCovDet with the same support fraction; the final M-step of MM
// regression (s_rwagmm_, Huber, scale held fixed) on 10^5 x 10 against
// statsmodels' RLM with update_scale=False.  Single-threaded; the Python side
// is timed in the same run by robust_timings.py.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "stats/robust/fastmcd.h"
#include "stats/robust/lmrobmm.h"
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

void report(const char *what, double ours, const std::map<std::string, double> &ref,
            const char *key) {
  auto it = ref.find(key);
  if (it == ref.end())
    std::printf("  %-40s %9.3f s   (%s: not available)\n", what, ours, key);
  else
    std::printf("  %-40s %9.3f s   %-10s %8.3f s   ratio %.2f\n", what, ours, key, it->second,
                ours / it->second);
  std::fflush(stdout);
}

double time_mcd(f_int n, f_int p, std::mt19937_64 &g) {
  std::normal_distribution<double> nd;
  std::vector<double> x0(n * p);
  for (double &v : x0) v = nd(g);
  for (f_int i = 0; i < n / 10; ++i)
    for (f_int j = 0; j < p; ++j) x0[i + j * n] += 5;
  f_int h = (n + p + 1) / 2, ntrial = 500, nmax = n;
  std::vector<double> cov(p * p), center(p), plane(5 * p), adj(p * p), d1(n), d2(n), w1(n),
      w2(n), w3(n), x;
  std::vector<f_int> best(n), wt(n), s(n), i1(n + 1), i2(n);
  double det;
  f_int code = 0, count = 0;
  return best_of(2, [&] {
    x = x0;
    tovanfastmcd_(x.data(), &n, &p, &h, &ntrial, cov.data(), center.data(), best.data(), &det,
                  wt.data(), &code, plane.data(), &count, adj.data(), &nmax, s.data(), i1.data(),
                  i2.data(), d1.data(), d2.data(), w1.data(), w2.data(), w3.data());
  });
}

}  // namespace

int main() {
  std::printf("robust-estimation benchmarks (best of runs; ratio = ours / Python)\n");
  std::fflush(stdout);
  auto ref = bench::reference_timings(__FILE__, "robust_timings.py 2");
  std::mt19937_64 g(5);
  const double t4 = time_mcd(10000, 10, g);
  report("FAST-MCD n = 10^4, p = 10", t4, ref, "mcd_1e4");
  const double t5 = time_mcd(100000, 10, g);
  report("FAST-MCD n = 10^5, p = 10", t5, ref, "mcd_1e5");
  std::printf("  growth from 10^4 to 10^5: %.1f times (linear would be 10)\n", t5 / t4);
  {
    f_int n = 100000, p = 10;
    std::normal_distribution<double> nd;
    std::student_t_distribution<double> td(3);
    std::vector<double> X(n * p), y(n);
    for (f_int i = 0; i < n; ++i) {
      X[i] = 1;
      double s = 1;
      for (f_int j = 1; j < p; ++j) {
        X[i + j * n] = nd(g);
        s += (j + 1) * X[i + j * n];
      }
      y[i] = s + td(g);
    }
    // start at the least-squares fit's neighbourhood: the true coefficients
    std::vector<double> start(p), theta(p), cov(p * (p + 1) / 2, 0.0), rs(n), delta(p), sc(n),
        sf(p), sg(p), sh(p), sw(n), sx(n * p), wgt(n, 1.0);
    for (f_int j = 0; j < p; ++j) {
      start[j] = j + 1 + 0.1;
      cov[(j + 1) * (j + 2) / 2 - 1] = 1;
    }
    std::vector<f_int> ip(p);
    f_int ncov = p * (p + 1) / 2, u = 0, itype = 1, isigma = 0, icnv = 1, maxit = 50, maxis = 50,
          nit = 0, ipsi = 3;
    double psp0 = 1, sigma = 1.0, tol = 1e-8, gam = 1, tau = 1e-10, sigmaf = 0, xk = 1.345,
           beta = 0.5, bet0 = 0.6745;
    const double t = best_of(2, [&] {
      theta = start;
      s_rwagmm_(X.data(), y.data(), theta.data(), wgt.data(), cov.data(), &psp0, &sigma, &n, &p,
                &n, &u, &ncov, &tol, &gam, &tau, &itype, &isigma, &icnv, &maxit, &maxis, &nit,
                &sigmaf, rs.data(), delta.data(), sc.data(), sf.data(), sg.data(), sh.data(),
                ip.data(), sw.data(), sx.data(), &ipsi, &xk, &beta, &bet0);
    });
    report("s_rwagmm_ Huber, 10^5 x 10, scale fixed", t, ref, "rlm_1e5");
    std::printf("  (%ld iterations)\n", static_cast<long>(nit));
  }
  return 0;
}
