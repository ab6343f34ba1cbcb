// Robust time-series benchmarks: the ACM filter and fixed-interval smoother
// of zacmsm_ (acmflt_ then acmsmo_, a and b huge so every observation is
// used) on an AR(4) plus noise of 10^5 points, against statsmodels' SARIMAX
// smoothing of the same model; and maximum-likelihood factor analysis
// (S_factor_mle) with 50 variables and 5 factors against statsmodels'
// Factor(method='ml') on the same correlation matrix.  Single-threaded; the
// Python side is timed in the same run by robust_ts_timings.py.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "stats/multivar/factor_mle.h"
#include "stats/robustts/robustts.h"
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
    std::printf("  %-44s %9.4f s   (%s: not available)\n", what, ours, key);
  else
    std::printf("  %-44s %9.4f s   %-20s %8.4f s   ratio %.3f\n", what, ours, key, it->second,
                ours / it->second);
  std::fflush(stdout);
}

// The series of the Python side: the same generator and recursion.
std::vector<float> series(long n) {
  const double ar[4] = {0.5, -0.3, 0.2, -0.1};
  uint64_t state = 12345;
  double y[4] = {0, 0, 0, 0};
  std::vector<float> x(n);
  auto uniform = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (double)(state >> 11) / (double)(1ull << 53) - 0.5;
  };
  for (long t = 0; t < n; t++) {
    const double e = uniform() * 3.4641016151377544, v = uniform() * 3.4641016151377544 * 0.5;
    const double yt = ar[0] * y[0] + ar[1] * y[1] + ar[2] * y[2] + ar[3] * y[3] + e;
    y[3] = y[2], y[2] = y[1], y[1] = y[0], y[0] = yt;
    x[t] = (float)(yt + v);
  }
  return x;
}

double time_filter_smoother(long n) {
  std::vector<float> x = series(n);
  f_int N = n, p = 4, ldp = 10, psiovw = 1, savesd = 1, ierr = 0;
  float ar[4] = {0.5f, -0.3f, 0.2f, -0.1f}, chat[16] = {0}, si2 = 1, s02 = 0.25f, a = 1e30f, b = 1e30f;
  for (int i = 0; i < 4; i++) chat[i * 5] = 1.5f;
  std::vector<float> rm(16), za(16), zb(16), zv(8), zw(8), phim(16), xhats(p * n), phat(16 * n), mhat(10 * n),
      rminv(16), pw(16), pn(16), xhatn(4), xqr(64), sum(8), alpha(8), yy(8), smo(n), st(n);
  std::vector<f_int> pivot(4);
  return best_of(3, [&] {
    acmflt_(x.data(), &N, ar, &p, &ldp, chat, &si2, &s02, &a, &b, &psiovw, rm.data(), za.data(), zb.data(),
            zv.data(), zw.data(), phim.data(), xhats.data(), phat.data(), mhat.data());
    acmsmo_(phim.data(), &p, xhats.data(), &N, phat.data(), mhat.data(), &ldp, &savesd, rm.data(), za.data(),
            zb.data(), rminv.data(), pw.data(), pn.data(), xhatn.data(), zv.data(), zw.data(), xqr.data(),
            pivot.data(), sum.data(), alpha.data(), yy.data(), &ierr, smo.data(), st.data());
  });
}

// The correlation matrix of the Python side.
std::vector<double> correlation(int p, int m) {
  std::vector<double> L(p * m), R(p * p);
  for (int i = 0; i < p; i++) {
    double s = 0;
    for (int j = 0; j < m; j++) {
      L[i * m + j] = 0.2 + 0.5 * (((i * 7 + j * 13) % 10) / 10.0);
      s += L[i * m + j] * L[i * m + j];
    }
    s = std::sqrt(s);
    if (s > 0.85)
      for (int j = 0; j < m; j++) L[i * m + j] *= 0.85 / s;
  }
  for (int i = 0; i < p; i++)
    for (int j = 0; j < p; j++) {
      double v = 0;
      for (int k = 0; k < m; k++) v += L[i * m + k] * L[j * m + k];
      R[i + j * p] = i == j ? 1.0 : v + 0.003 * std::sin(i * j + 1.0);
    }
  return R;
}

// Inverse of a symmetric positive-definite matrix by Gauss-Jordan elimination.
std::vector<double> inverse(std::vector<double> A, int p) {
  std::vector<double> B(p * p, 0.0);
  for (int i = 0; i < p; i++) B[i + i * p] = 1;
  for (int k = 0; k < p; k++) {
    const double d = A[k + k * p];
    for (int j = 0; j < p; j++) A[k + j * p] /= d, B[k + j * p] /= d;
    for (int i = 0; i < p; i++) {
      if (i == k) continue;
      const double f = A[i + k * p];
      for (int j = 0; j < p; j++) A[i + j * p] -= f * A[k + j * p], B[i + j * p] -= f * B[k + j * p];
    }
  }
  return B;
}

double time_factor(int p, int m, long *iterations) {
  std::vector<double> Ri = inverse(correlation(p, m), p), packed;
  for (int j = 0; j < p; j++)
    for (int i = j; i < p; i++) packed.push_back(Ri[i + j * p]);
  s_int P = p, M = m, nstart = 1, ictl[3] = {100, 10, 4};
  std::vector<double> psi(p), evals(p), evecs(p * p), start(2 * p), bounds(2 * p), a;
  std::vector<s_int> ifail(p);
  double disc = 0, rctl[4] = {0, 0.001, 1e-14, 1e-16};
  for (int i = 0; i < p; i++) {
    start[i] = std::sqrt((1 - 0.5 * m / p) / Ri[i + i * p]);
    bounds[2 * i] = 0.005, bounds[2 * i + 1] = 1;
  }
  const double t = best_of(3, [&] {
    a = packed;
    ictl[0] = 100;
    S_factor_mle(a.data(), &P, &M, psi.data(), evals.data(), evecs.data(), ifail.data(), start.data(), &disc,
                 bounds.data(), &nstart, ictl, rctl);
  });
  *iterations = ictl[0];
  std::printf("  uniquenesses 1..3: %.8f %.8f %.8f\n", psi[0] * psi[0], psi[1] * psi[1], psi[2] * psi[2]);
  return t;
}

}  // namespace

int main() {
  std::printf("robust time-series benchmarks (best of runs; ratio = ours / Python)\n");
  std::fflush(stdout);
  auto ref = bench::reference_timings(__FILE__, "robust_ts_timings.py 3");
  report("ACM filter + smoother, n = 10^5, p = 4", time_filter_smoother(100000), ref, "sarimax_smooth_1e5");
  long it = 0;
  const double tf = time_factor(50, 5, &it);
  report("S_factor_mle, 50 variables, 5 factors", tf, ref, "factor_ml_50x5");
  std::printf("  (factor fit: %ld iterations)\n", it);
  std::fflush(stdout);
  return 0;
}
