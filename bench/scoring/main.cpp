// Scoring benchmarks, single-threaded, in turns with scikit-learn
// (scoring_timings.py; bench/common): the predict functions of the scoring
// interface (input conversion included) for linear and logistic
// regression, k-means with 8 centres and a ten-tree regression forest on
// 10^6 rows at p = 10 and 100, against scikit-learn's predict and
// predict_proba on estimators with the same parameters (the forest is
// fitted by scikit-learn and scored here with the same trees, every
// prediction checked against scikit-learn's).  Both sides make the data by
// the same formula.  Each row prints a digest of our predictions, the same
// before and after any speed work.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "krater.h"
#include "../common/bench_support.h"

namespace {

double value(long k, long j) { return ((k * 7919 + j * 31) % 1009) / 1009.0 + 0.01 * j; }

// FNV-1a over the bytes of an output column.
unsigned long long digest(const void* p, size_t n) {
  unsigned long long h = 1469598103934665603ULL;
  const unsigned char* c = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) h = (h ^ c[i]) * 1099511628211ULL;
  return h;
}

struct Obj {
  KraterObject o;
  Obj() { memset(&o, 0, sizeof o); }
  ~Obj() { KraterObject_destroy(&o); }
};

}  // namespace

int main() {
  std::printf("scoring (ratio = ours / scikit-learn, single-threaded, conversion included, best of %d)\n",
              bench::reps());
  std::fflush(stdout);
  char dir[] = "/tmp/vorel_bench_scoring_XXXXXX";
  if (!mkdtemp(dir)) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string prefix = std::string(dir) + "/forest";
  bench::Peer peer(__FILE__, "scoring_timings.py " + prefix);
  // The peer fits the forests and writes them (with its predictions) first.
  if (std::isnan(peer.time("setup"))) std::printf("  (scikit-learn's forests: not available)\n");
  bench::print_heading("ours", "sklearn");
  const long n = 1000000;
  for (long p : {10L, 100L}) {
    std::vector<std::string> names;
    std::vector<const char*> namePtr;
    for (long j = 0; j < p; ++j) names.push_back("x" + std::to_string(j));
    for (auto& s : names) namePtr.push_back(s.c_str());
    std::vector<int64_t> modes(p, KRATER_MODE_DOUBLE), counts(p, 0), splits(p, 0);
    std::vector<std::vector<int64_t>> table(p, std::vector<int64_t>(p, 0));
    std::vector<const int64_t*> rows;
    std::vector<const char* const*> levels(p, nullptr);
    for (long j = 0; j < p; ++j) {
      table[j][j] = 1;
      rows.push_back(table[j].data());
    }
    Obj md, d;
    KraterMetaData_createTerms(&md.o, p, p, namePtr.data(), counts.data(), namePtr.data(), rows.data(),
                               splits.data(), 0, levels.data());
    KraterDataSet_create(&d.o, n, p, modes.data());
    KraterDataSet_setColumnNamesFromStrings(&d.o, namePtr.data());
    for (long j = 0; j < p; ++j) {
      double* x = (double*)krater_columnData(&d.o, j);
      for (long i = 0; i < n; ++i) x[i] = value(i, j);
    }
    std::vector<double> b(p + 1), c(8 * p), scale(p, 1.0);
    for (long i = 0; i <= p; ++i) b[i] = ((i * 37) % 17 - 8) / 40.0;
    for (long i = 0; i < 8; ++i)
      for (long j = 0; j < p; ++j) c[i + j * 8] = ((i * 13 + j * 7) % 11) / 11.0 + 0.01 * j;
    std::vector<int64_t> sizes(8, 1);
    Obj lin, logi, km;
    KraterLinearRegressionModel_create(&lin.o, &md.o, p + 1, b.data());
    KraterLogisticRegressionModel_create(&logi.o, &md.o, p + 1, b.data());
    KraterKMeansClusterModel_create(&km.o, &md.o, 8, p, c.data(), scale.data(), sizes.data());
    std::string ps = std::to_string(p);
    auto timeModel = [&](const std::string& key, KraterObject* model,
                         KraterResult (*predict)(KraterObject*, const KraterObject*, const KraterObject*,
                                                 const KraterObject*)) {
      if (!bench::row_wanted(key)) return;
      auto [a, b] = bench::compare(
          bench::reps(),
          [&] {
            Obj out;
            double t = bench::seconds([&] {
              if (predict(&out.o, &d.o, nullptr, model) != 1) std::printf("  %s: predict failed\n", key.c_str());
            });
            return t;
          },
          [&] { return peer.time(key); });
      bench::print_row(key, a, b);
      Obj out;
      predict(&out.o, &d.o, nullptr, model);
      std::printf("  (%s digest %016llx)\n", key.c_str(), digest(krater_columnData(&out.o, 0), sizeof(double) * n));
    };
    timeModel("linear" + ps, &lin.o, KraterLinearRegressionModel_predict);
    timeModel("logistic" + ps, &logi.o, KraterLogisticRegressionModel_predict);
    timeModel("kmeans" + ps, &km.o, KraterKMeansClusterModel_predict);
    // The forest scikit-learn fitted, in the tree model's layout: a split
    // sends x > threshold right (operator 2), as scikit-learn does.
    FILE* f = std::fopen((prefix + ps + ".txt").c_str(), "r");
    long fp = 0, nTrees = 0;
    if (!f || std::fscanf(f, "%ld %ld", &fp, &nTrees) != 2) {
      std::printf("  forest of p = %ld: not available\n", p);
      if (f) std::fclose(f);
      continue;
    }
    std::vector<std::vector<double>> trees(nTrees);
    std::vector<int64_t> nodeCounts(nTrees);
    int64_t maxNodes = 0;
    for (long t = 0; t < nTrees; ++t) {
      long k = 0;
      if (std::fscanf(f, "%ld", &k) != 1) break;
      nodeCounts[t] = k;
      maxNodes = std::max<int64_t>(maxNodes, k);
      for (long r = 0; r < 4 * k; ++r) {
        double v = 0;
        if (std::fscanf(f, "%lf", &v) != 1) break;
        trees[t].push_back(v);
      }
    }
    std::fclose(f);
    std::remove((prefix + ps + ".txt").c_str());
    std::vector<double> ids(nTrees * maxNodes), sp(nTrees * maxNodes), ops(nTrees * maxNodes, 2),
        cmp(nTrees * maxNodes), fit(nTrees * maxNodes);
    for (long t = 0; t < nTrees; ++t)
      for (long r = 0; r < nodeCounts[t]; ++r) {
        ids[t * maxNodes + r] = trees[t][4 * r];
        sp[t * maxNodes + r] = trees[t][4 * r + 1];
        cmp[t * maxNodes + r] = trees[t][4 * r + 2];
        fit[t * maxNodes + r] = trees[t][4 * r + 3];
      }
    Obj forest;
    KraterTreeModel_create(&forest.o, &md.o, nTrees, 0, 1, nodeCounts.data(), ids.data(), sp.data(), ops.data(),
                           cmp.data(), nullptr, fit.data(), nullptr);
    timeModel("forest" + ps, &forest.o, KraterTreeModel_predict);
    // The same trees give scikit-learn's predictions.
    Obj out;
    KraterTreeModel_predict(&out.o, &d.o, nullptr, &forest.o);
    FILE* chk = std::fopen((prefix + ps + ".check.bin").c_str(), "rb");
    std::vector<double> theirs(n);
    size_t got = chk ? std::fread(theirs.data(), sizeof(double), (size_t)n, chk) : 0;
    if (chk) std::fclose(chk);
    std::remove((prefix + ps + ".check.bin").c_str());
    const double* ours = (const double*)krater_columnData(&out.o, 0);
    double worst = 0;
    long differ = 0;
    for (long i = 0; i < (long)got; ++i)
      if (!(ours[i] == theirs[i])) {
        ++differ;
        worst = std::max(worst, std::fabs(ours[i] - theirs[i]));
      }
    if (got != (size_t)n)
      std::printf("  (forest, p = %ld: scikit-learn's predictions not available)\n", p);
    else
      std::printf("  (forest, p = %ld: %ld of %ld predictions differ from scikit-learn's, by at most %.3g)\n", p,
                  differ, n, worst);
  }
  rmdir(dir);
  return 0;
}
