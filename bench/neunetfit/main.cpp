// Benchmarks of the model fits: one chunked epoch of a 20-10-1 NeuNetFit
// over 10^5 rows in chunks of 10^4 (online, batch and RPROP) beside
// scikit-learn's MLPRegressor.partial_fit over the same chunks; writing and
// reading a network document of about 10^5 connections; and
// RpartFit::predict of 10^6 rows on a full depth-10 tree beside
// scikit-learn's DecisionTreeRegressor.predict.  Run by sklearn_timings.py
// in the same run; ratios are ours over theirs.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "neunetfit.h"
#include "../common/bench_support.h"

// tree.cpp: the best of three predicts of 10^6 rows on a full depth-10 tree.
double treePredictSeconds();

namespace {
template <class F> double timed(F f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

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

}  // namespace

int main() {
  const int rows = 100000, chunk = 10000;
  std::map<std::string, double> ref = bench::reference_timings(__FILE__, "sklearn_timings.py 100000");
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
  std::printf("%-28s %12s %12s %8s\n", "benchmark", "ours (s)", "sklearn (s)", "ratio");
  for (int method : {0, 2, 4}) {
    NeuNetFit f;
    f.setModel(describe(20));
    setNeuNetSeed(1);
    f.init(1, 10, method);
    double best = 1e300;
    for (int round = 0; round < 3; ++round)
      best = std::min(best, timed([&] {
                        if (f.epochCount > 0) f.beginEpoch();
                        for (size_t c = 0; c < xs.size(); ++c) f.rowBind(xs[c], ys[c]);
                        f.endEpoch();
                      }));
    const double theirs = ref.count("epoch") ? ref["epoch"] : NAN;
    std::printf("epoch 20-10-1 method %-7d %12.4f %12.4f %8.2f\n", method, best, theirs, best / theirs);
  }
  {
    NeuNetFit f;
    f.setModel(describe(99));
    f.init(1, 1000, 2);
    std::string doc;
    const double w = timed([&] {
      std::ostringstream os;
      f.getXML(os);
      doc = os.str();
    });
    double r = timed([&] { NeuNetFit back(doc.c_str()); });
    std::printf("document %d connections: write %.4f s, read %.4f s (%zu bytes)\n", f.m_nNumWeights, w, r,
                doc.size());
  }
  {
    const double best = treePredictSeconds();
    const double theirs = ref.count("treepredict") ? ref["treepredict"] : NAN;
    std::printf("%-28s %12.4f %12.4f %8.2f\n", "tree predict 10^6 depth 10", best, theirs, best / theirs);
  }
  return 0;
}
