// Model-library benchmarks, single-threaded: DoubleLLS folding 10^6 x 50
// rows in chunks of 10^4 against NumPy's lstsq and statsmodels' OLS on the
// stacked matrix; Covariance over the same rows against numpy.cov; the three
// passes of DQKQuadCov at p = 10 over 10^6 rows against scikit-learn's
// MinCovDet.  The Python side is timed in the same run (mining_timings.py);
// both sides make the data by the same formula.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "covariance.h"
#include "leastsquares.h"
#include "quadcov.h"
#include "../common/bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;

void report(const char* what, double ours, const std::map<std::string, double>& ref,
            const char* key) {
  auto it = ref.find(key);
  if (it == ref.end())
    std::printf("  %-36s %8.3f s   (%s: not available)\n", what, ours, key);
  else
    std::printf("  %-36s %8.3f s   %-10s %8.3f s   ratio %.2f\n", what, ours, key, it->second,
                ours / it->second);
  std::fflush(stdout);
}

// Row k, column j: ((k a + j b) mod 1009) / 1009 + j, plus a little of column 0.
double value(long k, long j) {
  return ((k * 7919 + j * 31) % 1009) / 1009.0 + j + (j ? 0.1 * ((k * 7919) % 1009) / 1009.0 : 0.0);
}

DoubleMatrix chunkX(long from, long rows, long p) {
  DoubleMatrix m(rows, p);
  double* x = m.getPtr(0, 0);
  for (long j = 0; j < p; ++j)
    for (long i = 0; i < rows; ++i) x[i + j * rows] = value(from + i, j);
  return m;
}

DoubleMatrix chunkY(long from, long rows) {
  DoubleMatrix m(rows, 1L);
  double* y = m.getPtr(0, 0);
  for (long i = 0; i < rows; ++i) y[i] = ((from + i) * 104729 % 1013) / 1013.0;
  return m;
}

}  // namespace

int main() {
  std::printf("model-library benchmarks (ratio = ours / Python, single-threaded)\n");
  std::fflush(stdout);
  auto ref = bench::reference_timings(__FILE__, "mining_timings.py");
  const long n = 1000000, p = 50, chunk = 10000;
  std::vector<DoubleMatrix> xs, ys;
  for (long c = 0; c < n; c += chunk) {
    xs.push_back(chunkX(c, chunk, p));
    ys.push_back(chunkY(c, chunk));
  }
  {
    auto t0 = Clock::now();
    DoubleLLS ls;
    for (size_t c = 0; c < xs.size(); ++c) ls.rowBind(xs[c], ys[c], DoubleMatrix(), 0);
    DoubleMatrix b = ls.coef(1e-7, true);
    double t = std::chrono::duration<double>(Clock::now() - t0).count();
    report("DoubleLLS 10^6 x 50, chunks of 10^4", t, ref, "lstsq");
    report("DoubleLLS 10^6 x 50, chunks of 10^4", t, ref, "OLS");
  }
  {
    auto t0 = Clock::now();
    Covariance cov;
    for (auto& x : xs) cov.rowBind(x, DoubleMatrix(), true);
    cov.scale(false, true);
    double t = std::chrono::duration<double>(Clock::now() - t0).count();
    report("Covariance 10^6 x 50", t, ref, "cov");
  }
  xs.clear();
  ys.clear();
  {
    const int q = 10;
    std::vector<double> rows((size_t)n * q);
    for (long k = 0; k < n; ++k)
      for (int j = 0; j < q; ++j) rows[k * q + j] = value(k, j);
    auto t0 = Clock::now();
    DQKQuadCov qc(2000, q);
    for (int pass = 0; pass < 3; ++pass) {
      for (long k = 0; k < n; ++k) qc.addRow(&rows[k * q]);
      qc.process();
      qc.nextStage();
    }
    double t = std::chrono::duration<double>(Clock::now() - t0).count();
    report("DQKQuadCov 10^6 x 10, three passes", t, ref, "MinCovDet");
  }
  return 0;
}
