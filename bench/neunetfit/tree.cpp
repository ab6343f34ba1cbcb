// The tree half of bench/neunetfit (librpart's tree record and libneunet's
// list node share a name, so the two halves live in their own files):
// RpartFit::predict of 10^6 rows on a full depth-10 tree over 10 variables.
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "rpartfit.h"

namespace {
// A full tree of the given depth over p variables.
node* fullTree(int depth, int p, std::mt19937& g) {
  node* n = new node;
  n->caseCount = 1, n->caseWeight = 1;
  n->estimate.push_back(std::uniform_real_distribution<double>(0, 1)(g));
  if (depth == 0) return n;
  Split s;
  s.variable = (int64_t)(g() % (unsigned)p);
  s.splitPoint = std::uniform_real_distribution<double>(0.2, 0.8)(g);
  s.directions = {-1};
  n->splits.insert(s);
  n->left = fullTree(depth - 1, p, g);
  n->right = fullTree(depth - 1, p, g);
  return n;
}
}  // namespace

// One predict of the rows a run: its seconds, and a digest of the
// predictions where asked.
std::function<double(unsigned long long*)> treePredictRun() {
  std::mt19937 g(2);
  std::uniform_real_distribution<double> u(0, 1);
  MiningModel m;
  strVector names;
  for (int i = 0; i < 10; ++i) names.push_back(String(("x" + std::to_string(i)).c_str()));
  m.termMatrix = TMatrix<long>(10, 10, names, names);
  m.variableStats = TMatrix<double>(10, 4);
  for (int i = 0; i < 10; ++i) m.termMatrix(i, i) = 1;
  FactorInfo y;
  y.name = "y";
  m.responses.push_back(y);
  m.responseStats = TMatrix<double>(1, 4);
  auto fit = std::make_shared<RpartFit>();
  fit->setModel(m);
  *fit = fullTree(10, 10, g);
  auto x = std::make_shared<TMatrix<double>>(1000000, 10);
  for (unsigned long k = 0; k < x->length(); ++k) (*x)(k) = u(g);
  x->setColNames(names);
  return [fit, x](unsigned long long* digest) {
    auto t0 = std::chrono::steady_clock::now();
    TMatrix<double> p = fit->predict(*x);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (digest) {
      unsigned long long h = 1469598103934665603ULL;
      const unsigned char* c = reinterpret_cast<const unsigned char*>(p.ptr());
      for (size_t i = 0; i < p.length() * sizeof(double); ++i) h = (h ^ c[i]) * 1099511628211ULL;
      *digest = h;
    }
    return t;
  };
}
