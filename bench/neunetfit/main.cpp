// Benchmarks of the model fits, single-threaded, in turns with
// scikit-learn (sklearn_timings.py; bench/common): one chunked epoch of a
// 20-10-1 NeuNetFit over 10^5 rows in chunks of 10^4 (methods 0 online,
// 2 batch and 4 RPROP) beside MLPRegressor.partial_fit over the same
// chunks; RpartFit::predict of 10^6 rows on a full depth-10 tree beside
// DecisionTreeRegressor.predict; and writing and reading a network document
// of about 10^5 connections (no peer).  Each row prints a digest of our
// results, the same before and after any speed work.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "neunetfit.h"
#include "../common/bench_support.h"

// tree.cpp: one predict of 10^6 rows on a full depth-10 tree a run.
std::function<double(unsigned long long*)> treePredictRun();

namespace {
MiningModel describe(int p) {
  MiningModel m;
  strVector names;
  for (int i = 0; i < p; ++i) names.push_back(String(("x" + std::to_string(i)).c_str()));
  m.termMatrix = TMatrix<long>(names.size(), names.size(), names, names);
  m.variableStats = TMatrix<double>(names.size(), 4);
  for (int i = 0; i < p; ++i) m.termMatrix(i, i) = 1, m.variableStats(i, 1) = 1;
  FactorInfo y;
  y.name = "y";
  m.responses.push_back(y);
  m.responseStats = TMatrix<double>(1, 4);
  m.responseStats(0, 1) = 1;
  return m;
}

unsigned long long digestWeights(NeuNet& net) {
  std::vector<double> w(static_cast<size_t>(net.GetNumWeights()));
  net.GetWeights(w.data());
  unsigned long long h = 1469598103934665603ULL;
  const unsigned char* c = reinterpret_cast<const unsigned char*>(w.data());
  for (size_t i = 0; i < w.size() * sizeof(double); ++i) h = (h ^ c[i]) * 1099511628211ULL;
  return h;
}
}  // namespace

int main() {
  const int rows = 100000, chunk = 10000;
  std::printf("model fits (ratio = ours / scikit-learn, single-threaded, best of %d)\n", bench::reps());
  std::fflush(stdout);
  bench::Peer peer(__FILE__, "sklearn_timings.py 100000");
  bench::print_heading("ours", "sklearn");
  std::mt19937 g(1);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<TMatrix<double>> xs, ys;
  for (int s = 0; s < rows; s += chunk) {
    TMatrix<double> x(chunk, 20), y(chunk, 1);
    for (int r = 0; r < chunk; ++r) {
      double t = 0;
      for (int j = 0; j < 20; ++j) x(r, j) = u(g), t += std::sin(x(r, j) + j);
      y(r, 0) = 1 / (1 + std::exp(-t / 20 * 3));
    }
    xs.push_back(x), ys.push_back(y);
  }
  for (int method : {0, 2, 4}) {
    const std::string row = "epoch/m" + std::to_string(method);
    if (!bench::row_wanted(row)) continue;
    NeuNetFit f;
    f.setModel(describe(20));
    setNeuNetSeed(1);
    f.init(1, 10, method);
    auto [a, b] = bench::compare(
        bench::reps(),
        [&] {
          return bench::seconds([&] {
            if (f.epochCount > 0) f.beginEpoch();
            for (size_t c = 0; c < xs.size(); ++c) f.rowBind(xs[c], ys[c]);
            f.endEpoch();
          });
        },
        [&] { return peer.time("epoch"); });
    bench::print_row(row, a, b);
    std::printf("  (%s: %u epochs, error %.17g, weights digest %016llx)\n", row.c_str(), (unsigned)f.epochCount,
                f.m_dEpochError, digestWeights(f));
  }
  if (bench::row_wanted("treepredict")) {
    auto run = treePredictRun();
    auto [a, b] = bench::compare(bench::reps(), [&] { return run(nullptr); }, [&] { return peer.time("treepredict"); });
    bench::print_row("treepredict", a, b);
    unsigned long long h = 0;
    run(&h);
    std::printf("  (treepredict digest %016llx)\n", h);
  }
  if (bench::row_wanted("document")) {
    NeuNetFit f;
    f.setModel(describe(99));
    f.init(1, 1000, 2);
    std::string doc;
    const double w = bench::seconds([&] {
      std::ostringstream os;
      f.getXML(os);
      doc = os.str();
    });
    double r = bench::seconds([&] { NeuNetFit back(doc.c_str()); });
    std::printf("document %d connections: write %.4f s, read %.4f s (%zu bytes)\n", f.m_nNumWeights, w, r,
                doc.size());
  }
  return 0;
}
