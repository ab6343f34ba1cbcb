// K-means benchmarks, single-threaded, in turns with scikit-learn
// (kmeans_timings.py, same data formulas; bench/common):
//   membership  the fit's computeMembership on 10^6 rows x 20 columns with
//               10 centres, against KMeans.predict;
//   chunked     the chunked engine over those rows in 100 chunks (k = 10, a
//               retained set of 1000 rows, at most 10 passes a chunk),
//               against a Lloyd fit from the same centres with the same cap;
//   engine4     the engine (DoubleKMeans) on 10^6 rows x 4 in one chunk,
//               k = 5, from given centres to convergence, against a Lloyd
//               fit (n_init = 1, tol = 0) from the same centres; both
//               inertias are printed.
// Each row also prints a digest of our result (centres, sizes, sums of
// squares, memberships), the same before and after any speed work.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../common/bench_support.h"
#include "kmeansengine.h"
#include "kmeansfit.h"

namespace {
const long N = 1000000, P = 20, K = 10, CHUNKS = 100, ITER = 10;

double value(long k, long j) { return (double)((k * 7919 + j * 31) % 1009) / 1009.0 + 0.01 * (double)j; }
double centre(long i, long j) { return (double)((i * 13 + j * 7) % 11) / 11.0 + 0.01 * (double)j; }
// Five overlapping groups in four columns (kmeans_timings.py's data4).
double value4(long k, long j) {
  return (double)(((k % 5) * (j + 1)) % 5) * 0.4 + (double)((k * 7919 + j * 31 + (k / 5) * 104729) % 1009) / 1009.0;
}
double centre4(long i, long j) { return (double)((i * 3 + j * 2) % 7) / 7.0 * 1.6; }

// FNV-1a over the bytes of a run of doubles (or other plain values).
struct Digest {
  uint64_t h = 1469598103934665603ULL;
  void add(const void* p, size_t n) {
    const unsigned char* c = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ c[i]) * 1099511628211ULL;
  }
  void add(const TMatrix<double>& m) { add(m.ptr(), sizeof(double) * m.length()); }
};

// One run of the engine over the chunks from the given centres; returns
// the seconds, the results in c, s, w.
double runEngine(const std::vector<DoubleMatrix>& chunks, long p, long k, long retained, long iter,
                 double (*start)(long, long), TMatrix<double>& c, TMatrix<double>& s, TMatrix<double>& w,
                 std::string* error) {
  return bench::seconds([&] {
    DoubleKMeans e;
    e.resize(retained, p, k);
    for (long j = 0; j < p; ++j) e.getInputScalingPtr(0)[j] = 1;
    for (long i = 0; i < k; ++i)
      for (long j = 0; j < p; ++j) *e.getCentersPtr(i, j) = start(i, j);
    e.setMaxInterations(iter);
    for (const DoubleMatrix& m : chunks) e.rowBind(m);
    try {
      e.wrapup(c, s, w);
    } catch (const DQKException& x) {  // the cap may stop centres that still move
      if (error) *error = x.error ? x.error : "";
    }
  });
}

std::vector<DoubleMatrix> chunksOf(long n, long p, long chunks, double (*f)(long, long)) {
  const long rows = n / chunks;
  std::vector<DoubleMatrix> out;
  for (long c = 0; c < chunks; ++c) {
    DoubleMatrix m(rows, p);
    for (long j = 0; j < p; ++j)
      for (long r = 0; r < rows; ++r) m((unsigned long)r, (unsigned long)j) = f(c * rows + r, j);
    out.push_back(m);
  }
  return out;
}
}  // namespace

int main() {
  std::printf("k-means (ratio = ours / scikit-learn, single-threaded, best of %d)\n", bench::reps());
  std::fflush(stdout);
  bench::Peer peer(__FILE__, "kmeans_timings.py");
  bench::print_heading("ours", "sklearn");

  if (bench::row_wanted("membership")) {
    TMatrix<double> X((unsigned long)N, (unsigned long)P);
    for (long j = 0; j < P; ++j)
      for (long k = 0; k < N; ++k) X((unsigned long)k, (unsigned long)j) = value(k, j);
    KMeansFit fit;
    fit.centers = TMatrix<double>((unsigned long)K, (unsigned long)P);
    for (long i = 0; i < K; ++i)
      for (long j = 0; j < P; ++j) fit.centers((unsigned long)i, (unsigned long)j) = centre(i, j);
    fit.inputScaling = TMatrix<double>((unsigned long)P);
    fit.inputScaling.set(1);
    Digest d;
    auto [a, b] = bench::compare(bench::reps(), [&] { return bench::seconds([&] { fit.computeMembership(X); }); },
                                 [&] { return peer.time("membership"); });
    bench::print_row("membership", a, b);
    d.add(fit.computeMembership(X));
    std::printf("  (membership digest %016llx)\n", (unsigned long long)d.h);
  }

  if (bench::row_wanted("chunked")) {
    std::vector<DoubleMatrix> chunks = chunksOf(N, P, CHUNKS, value);
    TMatrix<double> c, s, w;
    auto [a, b] = bench::compare(
        bench::reps(), [&] { return runEngine(chunks, P, K, 1000, ITER, centre, c, s, w, nullptr); },
        [&] { return peer.time("chunked"); });
    bench::print_row("chunked", a, b);
    Digest d;
    d.add(c), d.add(s), d.add(w);
    std::printf("  (chunked digest %016llx)\n", (unsigned long long)d.h);
  }

  if (bench::row_wanted("engine4")) {
    std::vector<DoubleMatrix> chunks = chunksOf(N, 4, 1, value4);
    TMatrix<double> c, s, w;
    std::string error;
    auto [a, b] = bench::compare(
        bench::reps(), [&] { return runEngine(chunks, 4, 5, 1000, 1000, centre4, c, s, w, &error); },
        [&] { return peer.time("engine4"); });
    bench::print_row("engine4", a, b);
    double inertia = 0;
    for (unsigned long i = 0; i < w.length(); ++i) inertia += w(i);
    auto ref = bench::reference_timings(__FILE__, "kmeans_timings.py --inertia");
    Digest d;
    d.add(c), d.add(s), d.add(w);
    std::printf("  (engine4 inertia %.10g, scikit-learn %.10g in %.0f passes%s%s; digest %016llx)\n", inertia,
                ref.count("inertia4") ? ref["inertia4"] : NAN, ref.count("iterations4") ? ref["iterations4"] : NAN,
                error.empty() ? "" : "; ", error.c_str(), (unsigned long long)d.h);
  }
  return 0;
}
