// bench/glmx-splines — the spline helpers of the adaptive GLM library
// against SciPy in the same run (Debian's Python): the design columns of an
// order-4 spline basis with 20 knots at 10^6 observations (the basis's
// region polynomials) and computeSpline on the same points, against the
// evaluation of a piecewise cubic by scipy.interpolate.PPoly; and cubspl on
// 10^5 points against CubicSpline construction.  Best of three rounds each,
// of seven for computeSpline and PPoly (the fastest, so the least disturbed
// by a loaded machine).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "core/evaluator/startup.h"
#include "glmx/hare/hare_records.h"

namespace {
double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
}  // namespace

int main() {
  S_init(0, nullptr);
  const long n = 1000000, K = 20, maxDim = 25, nb = K - 1, m = 100000;
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> ud(0, 10);
  std::vector<double> x(n), knots(K), w(n, 1.0), y(n, 0.0);
  for (auto &v : x) v = ud(rng);
  for (long k = 0; k < K; k++) knots[k] = 0.25 + 9.5 * k / (K - 1);
  glmxRealVector wv(w.data(), n);
  glmxRealMatrix Y(y.data(), n, 1);
  double tBasis = 1e9, tSpline = 1e9, tCub = 1e9;
  {
    glmxPsBasis b(maxDim, 0, n, x.data(), nb, 4, maxDim + 3, K, knots.data(), 0, nullptr,
                  glmxFalse, wv, Y);
    glmxRealMatrix X(n, nb);
    for (int r = 0; r < 3; r++) {
      X.reshape(n, 0);
      auto t0 = std::chrono::steady_clock::now();
      b.getBasis(X);
      tBasis = std::fmin(tBasis, since(t0));
    }
  }
  std::vector<double> coef(K + 2), out(n);
  for (auto &c : coef) c = ud(rng) - 5;
  long k4 = 4, nk = K, nn = n;
  for (int r = 0; r < 7; r++) {
    auto t0 = std::chrono::steady_clock::now();
    computeSpline(coef.data(), &k4, &nk, knots.data(), &nn, x.data(), out.data());
    tSpline = std::fmin(tSpline, since(t0));
  }
  std::vector<double> tau(m), c(4 * m);
  for (long i = 0; i < m; i++) tau[i] = i * 0.01;
  for (int r = 0; r < 3; r++) {
    for (long i = 0; i < m; i++) c[4 * i] = std::sin(tau[i]);
    long mm = m, b0 = 0, b1 = 0;
    auto t0 = std::chrono::steady_clock::now();
    cubspl(tau.data(), c.data(), &mm, &b0, &b1);
    tCub = std::fmin(tCub, since(t0));
  }
  std::printf("bench/glmx-splines: order 4, %ld knots, %ld observations; cubspl on %ld points\n",
              K, n, m);
  std::printf("  glmxPsBasis::getBasis (%ld columns) %8.4f s\n", nb, tBasis);
  std::printf("  computeSpline                   %8.4f s\n", tSpline);
  std::printf("  cubspl                          %8.4f s\n", tCub);
  std::fflush(stdout);
  const char *py =
      "/usr/bin/python3 -c \""
      "import time,numpy as np;from scipy.interpolate import PPoly,CubicSpline\n"
      "b=lambda f,r=3:min(f() for _ in range(r))\n"
      "x=np.random.default_rng(1).uniform(0,10,10**6)\n"
      "bp=np.concatenate([[-1.0],0.25+9.5*np.arange(20)/19,[11.0]])\n"
      "pp=PPoly(np.random.default_rng(2).normal(size=(4,21)),bp)\n"
      "def ev():\n t=time.perf_counter();pp(x);return time.perf_counter()-t\n"
      "tau=np.arange(10**5)*0.01;v=np.sin(tau)\n"
      "def cs():\n t=time.perf_counter();CubicSpline(tau,v);return time.perf_counter()-t\n"
      "print(b(ev,7),b(cs))\"";
  FILE *p = popen(py, "r");
  double sEval = 0, sCub = 0;
  if (p == nullptr || std::fscanf(p, "%lf %lf", &sEval, &sCub) != 2) {
    std::printf("  (SciPy not available: no ratios)\n");
    if (p) pclose(p);
    return 0;
  }
  pclose(p);
  std::printf("  scipy PPoly evaluation          %8.4f s   ratio getBasis %.2f (%.2f per column),"
              " computeSpline %.2f\n",
              sEval, tBasis / sEval, tBasis / nb / sEval, tSpline / sEval);
  std::printf("  scipy CubicSpline               %8.4f s   ratio %.2f\n", sCub, tCub / sCub);
  return 0;
}
