// bench/glmx — the adaptive GLM library against statsmodels and SciPy.
//
// glmxFitModel for a Poisson model (log link) of 10^4 rows and 10 linear
// terms, without selection (method 0) and with stepwise selection
// (method 4), and glmxDistStats on 10^6 Gaussian, Gamma and Weibull values
// (survival probabilities).  The same data go to statsmodels' GLM and to
// scipy.stats in the same run (Debian's Python), and the ratios are
// printed.  Best of three rounds each.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/evaluator/startup.h"
#include "glmx/core/glmx.h"
#include "../common/bench_support.h"

namespace {
double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// X holds the n by T terms column by column, so row i of term j is X[i + j * n]. main must fill
// both vectors before fitOnce runs.
const long n = 10000, T = 10;
std::vector<double> X, Y;

// Gives every round fresh buffers, because the fit gets its arguments as writable pointers and a
// later round must not start from an earlier one's results.
double fitOnce(long method) {
  long nn = n, ncolY = 1, ncoef = 0, maxDim = T + 1, d = T, fam = 1, link = 5, status = 0;
  long nT = T, descCap = T, knotCap = 1, bic = 0;
  // With T = 10, maxDim is 11, so coef has 12 entries and info 12 * 12 = 144.
  std::vector<double> y(Y), w(n, 1.0), off(n, 0.0), coef(maxDim + 1, 0.0), grad(maxDim + 1),
      info((maxDim + 1) * (maxDim + 1)), knots(1), trace(2 * (maxDim + 1) * 15), cases(6 * n);
  std::vector<long> size(T, method == 0 ? 1 : 0), kind(T, 0), desc(T, 0), kll(T, 0), obs(n),
      control(8, 0);
  double ll = 0, aic = 2, kl = 0, fv[2] = {1.5, 1.0}, span = 0, nprime = 0;
  // The clock starts after the buffers are built, so allocation and the copy of Y are not timed.
  auto t0 = std::chrono::steady_clock::now();
  glmxFitModel(&nn, &ncolY, y.data(), &ncoef, &maxDim, &d, X.data(), w.data(), off.data(), &fam,
               &link, coef.data(), &ll, grad.data(), info.data(), &status, size.data(), &nT,
               kind.data(), &descCap, desc.data(), &knotCap, knots.data(), &aic, kll.data(), &kl,
               &method, fv, &span, control.data(), trace.data(), cases.data(), &bic, &nprime,
               obs.data());
  return since(t0);
}

// Works on a copy of x0, as the library takes a writable pointer; the caller's values stay the
// same for the next family and round.
double distOnce(long fam, const std::vector<double> &x0, double a, double b) {
  std::vector<double> x(x0);
  long fn = 0, m = static_cast<long>(x.size());
  double c = 0;
  auto t0 = std::chrono::steady_clock::now();
  glmxDistStats(&fam, &fn, &m, x.data(), &a, &b, &c);
  return since(t0);
}

// A plain function pointer, so only lambdas without captures can be passed.
double best3(double (*f)()) {
  double b = 1e9;
  for (int r = 0; r < 3; r++) b = std::fmin(b, f());
  return b;
}
}  // namespace

int main() {
  S_init(0, nullptr);
  std::mt19937_64 rng(42);
  std::normal_distribution<double> nd(0, 0.3);
  X.resize(n * T);
  Y.resize(n);
  for (auto &v : X) v = nd(rng);
  // Only the first five terms carry signal, leaving five for the stepwise method to reject. If
  // those five are all 0.3 in a row, eta = 0.5 + 5 * 0.4 * 0.3 = 1.1 and the Poisson mean is
  // exp(1.1), about 3.0.
  for (long i = 0; i < n; i++) {
    double eta = 0.5;
    for (long j = 0; j < T; j++) eta += (j < 5 ? 0.4 : 0.0) * X[i + j * n];
    std::poisson_distribution<long> pd(std::exp(eta));
    Y[i] = static_cast<double>(pd(rng));
  }
  const std::string data = bench::scratch_file("bench_glmx_data_", ".txt");
  FILE *f = std::fopen(data.c_str(), "w");
  // One line per row, response first, which is the layout the script slices; 17 significant digits
  // bring each double back exactly.
  for (long i = 0; i < n; i++) {
    std::fprintf(f, "%.17g", Y[i]);
    for (long j = 0; j < T; j++) std::fprintf(f, " %.17g", X[i + j * n]);
    std::fprintf(f, "\n");
  }
  std::fclose(f);
  double fit0 = best3([] { return fitOnce(0); });
  double fit4 = best3([] { return fitOnce(4); });
  std::vector<double> xs(1000000);
  std::uniform_real_distribution<double> ud(0.05, 5);
  for (auto &v : xs) v = ud(rng);
  double tg = 1e9, tG = 1e9, tW = 1e9;
  // The parameters must stay in step with the script: 1.3 and 2.4 are the Gamma scale and shape,
  // while the Weibull takes the log of its scale, hence np.exp(0.4) there.
  for (int r = 0; r < 3; r++) {
    tg = std::fmin(tg, distOnce(2, xs, 1.0, 2.0));
    tG = std::fmin(tG, distOnce(8, xs, 1.3, 2.4));
    tW = std::fmin(tW, distOnce(17, xs, 0.4, 1.7));
  }
  std::printf("bench/glmx: Poisson fit n=%ld, %ld linear terms; survival of 1e6 values\n", n, T);
  std::printf("  glmxFitModel method 0   %8.4f s\n", fit0);
  std::printf("  glmxFitModel method 4   %8.4f s\n", fit4);
  std::printf("  glmxDistStats Gaussian  %8.4f s\n", tg);
  std::printf("  glmxDistStats Gamma     %8.4f s\n", tG);
  std::printf("  glmxDistStats Weibull   %8.4f s\n", tW);
  std::fflush(stdout);
  // The shell sees the script inside double quotes, so the Python may use only single quotes. It
  // draws its own million values from the same range, so the survival ratios compare equal amounts
  // of work, not identical inputs.
  const std::string py =
      "/usr/bin/python3 -c \""
      "import time,numpy as np,statsmodels.api as sm;from scipy import stats\n"
      "d=np.loadtxt('" + data + "');y=d[:,0];X=sm.add_constant(d[:,1:])\n"
      "b=lambda f:min(f() for _ in range(3))\n"
      "def fit():\n t=time.perf_counter();sm.GLM(y,X,family=sm.families.Poisson()).fit();return time.perf_counter()-t\n"
      "x=np.random.default_rng(1).uniform(0.05,5,10**6)\n"
      "def sf(dist):\n t=time.perf_counter();dist.sf(x);return time.perf_counter()-t\n"
      "print(b(fit),b(lambda:sf(stats.norm(1,2))),b(lambda:sf(stats.gamma(2.4,scale=1.3))),"
      "b(lambda:sf(stats.weibull_min(1.7,scale=np.exp(0.4)))))\"";
  FILE *p = popen(py.c_str(), "r");
  double sfit = 0, sg = 0, sG = 0, sW = 0;
  // popen can succeed even when Python or a module is missing, since it only starts a shell;
  // reading fewer than four numbers reveals that.
  if (p == nullptr || std::fscanf(p, "%lf %lf %lf %lf", &sfit, &sg, &sG, &sW) != 4) {
    std::printf("  (statsmodels/SciPy not available: no ratios)\n");
    if (p) pclose(p);
    std::remove(data.c_str());
    return 0;
  }
  // pclose waits for the script to end, so the data file is removed only afterwards.
  pclose(p);
  std::remove(data.c_str());
  // Ratios are library time over Python time, so below 1 the library is faster. Method 4 is also
  // set against a plain fit without selection.
  std::printf("  statsmodels GLM fit      %8.4f s   ratio method 0 %.2f, method 4 %.2f\n", sfit,
              fit0 / sfit, fit4 / sfit);
  std::printf("  scipy norm.sf            %8.4f s   ratio %.2f\n", sg, tg / sg);
  std::printf("  scipy gamma.sf           %8.4f s   ratio %.2f\n", sG, tG / sG);
  std::printf("  scipy weibull_min.sf     %8.4f s   ratio %.2f\n", sW, tW / sW);
  return 0;
}
