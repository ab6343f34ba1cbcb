// K-means benchmarks, single-threaded, against scikit-learn timed in the
// same run by kmeans_timings.py (same data formula): the fit's
// computeMembership on 10^6 rows x 20 columns with 10 centres against
// KMeans.predict, and the chunked engine over the same rows in 100 chunks
// (k = 10, a retained set of 1000 rows, at most 10 passes a chunk) against
// a Lloyd fit from the same centres with the same cap.  Best of three.
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "../common/bench_support.h"
#include "kmeansengine.h"
#include "kmeansfit.h"

namespace {
using Clock = std::chrono::steady_clock;
const long N = 1000000, P = 20, K = 10, CHUNKS = 100, ITER = 10;

double value(long k, long j) { return (double)((k * 7919 + j * 31) % 1009) / 1009.0 + 0.01 * (double)j; }
double centre(long i, long j) { return (double)((i * 13 + j * 7) % 11) / 11.0 + 0.01 * (double)j; }

double best(const std::function<void()>& f) {
  double t = 1e300;
  for (int r = 0; r < 3; ++r) {
    auto t0 = Clock::now();
    f();
    t = std::min(t, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return t;
}

void report(const char* what, double ours, const std::map<std::string, double>& ref, const std::string& key) {
  auto it = ref.find(key);
  if (it == ref.end())
    std::printf("  %-44s %8.3f s   (%s: not available)\n", what, ours, key.c_str());
  else
    std::printf("  %-44s %8.3f s   sklearn %8.3f s   ratio %.2f\n", what, ours, it->second, ours / it->second);
  std::fflush(stdout);
}
}  // namespace

int main() {
  std::printf("k-means benchmarks (ratio = ours / scikit-learn, single-threaded)\n");
  std::fflush(stdout);
  auto ref = bench::reference_timings(__FILE__, "kmeans_timings.py");

  TMatrix<double> X((unsigned long)N, (unsigned long)P);
  for (long j = 0; j < P; ++j)
    for (long k = 0; k < N; ++k) X((unsigned long)k, (unsigned long)j) = value(k, j);

  KMeansFit fit;
  fit.centers = TMatrix<double>((unsigned long)K, (unsigned long)P);
  for (long i = 0; i < K; ++i)
    for (long j = 0; j < P; ++j) fit.centers((unsigned long)i, (unsigned long)j) = centre(i, j);
  fit.inputScaling = TMatrix<double>((unsigned long)P);
  fit.inputScaling.set(1);
  double t = best([&] { fit.computeMembership(X); });
  report("computeMembership 1e6 x 20, k = 10", t, ref, "membership");

  const long rows = N / CHUNKS;
  std::vector<DoubleMatrix> chunks;
  for (long c = 0; c < CHUNKS; ++c) {
    DoubleMatrix m(rows, P);
    for (long j = 0; j < P; ++j)
      for (long r = 0; r < rows; ++r) m((unsigned long)r, (unsigned long)j) = value(c * rows + r, j);
    chunks.push_back(m);
  }
  t = best([&] {
    DoubleKMeans e;
    e.resize(1000, P, K);
    for (long j = 0; j < P; ++j) e.getInputScalingPtr(0)[j] = 1;
    for (long i = 0; i < K; ++i)
      for (long j = 0; j < P; ++j) *e.getCentersPtr(i, j) = centre(i, j);
    e.setMaxInterations(ITER);
    for (const DoubleMatrix& m : chunks) e.rowBind(m);
    TMatrix<double> c, s, w;
    try {
      e.wrapup(c, s, w);
    } catch (const DQKException&) {  // the cap may stop centres that still move
    }
  });
  report("engine, 100 chunks of 1e4 x 20, k = 10", t, ref, "engine");
  return 0;
}
