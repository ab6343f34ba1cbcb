// The recursive-partitioning grower and its bridge: trees grown by the Gini
// index, entropy and sum of squares against scikit-learn's decision trees
// (black box, make_grower_fixture.py), the complexity table against its
// cost-complexity pruning path, pruning in place, the cross-validated risk
// of the root against its closed form, the choice of the pruning level,
// and library failures reaching the caller as one exception.
#include "dendriform.h"
#include "dqkexception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {
std::map<std::string, std::vector<double>> fixture() {
  std::map<std::string, std::vector<double>> f;
  std::ifstream in(std::string(VOREL_SOURCE_DIR) + "/tests/mining/models/fits/grower_sklearn.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string name;
    s >> name;
    double v;
    std::vector<double> values;
    while (s >> v) values.push_back(v);
    if (name.rfind("pruned_alpha", 0) == 0) {
      f["pruned_alpha"] = {values[0]};
      continue;
    }
    if (name.rfind("leaves", 0) == 0) f[name] = values;
    else f[name] = std::vector<double>(values.begin() + 1, values.end());  // after the count
  }
  return f;
}

struct Problem {
  TMatrix<double> x, y, w;
  lVector ncat;
  dVector parms;
  double opt[10] = {10, 3, 0, 0, 0, 0, 0, 4, 0, 0};
  long method;
  lVector groups;
  Problem(const std::map<std::string, std::vector<double>>& f, const char* response, int criterion) {
    const std::vector<double>& a = f.at("x1");
    const std::vector<double>& b = f.at("x2");
    const std::vector<double>& r = f.at(response);
    const unsigned long n = a.size();
    x = TMatrix<double>(n, 2UL);
    y = TMatrix<double>(n, 1UL);
    w = TMatrix<double>(n, 1UL);
    for (unsigned long i = 0; i < n; ++i) x(i, 0) = a[i], x(i, 1) = b[i], y(i, 0) = r[i], w(i, 0) = 1;
    ncat.assign(3, 0);
    method = criterion ? DENDRIFORM_CLASSIFICATION : DENDRIFORM_REGRESSION;
    if (criterion) {
      ncat[2] = 3;
      // Priors equal to the class shares: the plain Gini index and entropy.
      std::vector<double> share(3, 0.0);
      for (double c : r) share[(size_t)c - 1] += 1.0 / (double)n;
      parms.assign(share.begin(), share.end());
      for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j) parms.push_back(k == j ? 0 : 1);
      parms.push_back(criterion);
    }
    for (unsigned long i = 0; i < n; ++i) groups.push_back((long)(i % 5) + 1);
  }
  node* grow(long xvals = 0) {
    static const char* names[] = {"RegressSplitFunc", "RegressErrFunc", "RegressEvalFunc", nullptr};
    return dendriform(x, (long)x.nrow(), y, w, ncat, method, names, opt, parms, xvals, groups, TMatrix<long>(),
                      w);
  }
  std::vector<double> predict(const node* t) const {
    std::vector<double> out;
    for (unsigned long i = 0; i < x.nrow(); ++i) {
      const node* m = t;
      while (m->left) {
        const Split& s = *m->splits.begin();
        const bool left = (x(i, (unsigned long)s.variable) < s.splitPoint) == (s.directions[0] == -1);
        m = left ? m->left : m->right;
      }
      out.push_back(m->estimate[0]);
    }
    return out;
  }
};

long leaves(const node* t) { return t->left ? leaves(t->left) + leaves(t->right) : 1; }

// The grower's own table, through the library calls.
std::vector<Complexity> table(Problem& p, long xvals, node** tree) {
  std::list<Complexity*> list;
  std::vector<long> which(p.x.nrow(), 0);
  long n = (long)p.x.nrow(), nrow = n, nvar = 2, method = p.method, ny = 1;
  char* error = nullptr;
  double o1, o2, o3;
  s_to_rp(&list, tree, which.data(), &n, &nrow, &nvar, p.ncat.data(), &method, p.opt, p.parms.data(), &xvals,
          p.groups.data(), p.y.ptr(), p.x.ptr(), nullptr, 0, &error, p.w.ptr(), &ny, p.w.ptr(), &o1, &o2, &o3,
          nullptr);
  EXPECT_EQ(error, nullptr);
  std::vector<Complexity> out;
  for (Complexity* c : list) {
    out.push_back(*c);
    delete c;
  }
  return out;
}
}  // namespace

TEST(RpartGrower, TreesAsScikitLearnGrowsThem) {
  const auto f = fixture();
  for (int criterion : {1, 2}) {
    Problem p(f, "class", criterion);
    node* t = p.grow();
    const char* name = criterion == 1 ? "gini" : "entropy";
    EXPECT_EQ(p.predict(t), f.at(std::string("pred_") + name)) << name;
    EXPECT_EQ(leaves(t), (long)f.at(std::string("leaves_") + name)[0]) << name;
    free_tree(t, 1);
  }
  Problem p(f, "reg", 0);
  p.opt[7] = 5;
  node* t = p.grow();
  const std::vector<double> got = p.predict(t), want = f.at("pred_reg");
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << i;
  EXPECT_EQ(leaves(t), (long)f.at("leaves_reg")[0]);
  free_tree(t, 1);
}

// Complexity relative to the root's risk is sklearn's alpha over the root's
// mean square; the relative risk is the pruned tree's impurity over the root's.
TEST(RpartGrower, ComplexityTableAndPruning) {
  const auto f = fixture();
  Problem p(f, "reg", 0);
  p.opt[7] = 5;
  node* tree = nullptr;
  const std::vector<Complexity> seq = table(p, 0, &tree);
  const std::vector<double>& alphas = f.at("ccp_alphas");
  const std::vector<double>& imp = f.at("ccp_impurities");
  const double root = imp.back();
  ASSERT_EQ(seq.size(), alphas.size());
  for (size_t k = 0; k < seq.size(); ++k) {
    EXPECT_NEAR(seq[k].cp, alphas[k] / root, 1e-10) << k;
    EXPECT_NEAR(seq[k].risk, imp[k] / root, 1e-10) << k;
  }
  EXPECT_EQ(seq.front().nsplit, 8);
  EXPECT_EQ(seq.back().nsplit, 0);
  pruneTree(tree, f.at("pruned_alpha")[0] / root);
  const std::vector<double> got = p.predict(tree), want = f.at("pred_pruned");
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << i;
  EXPECT_EQ(leaves(tree), 4);
  free_tree(tree, 1);
  // A complexity limit cuts the grown tree back and keeps only its levels.
  p.opt[2] = alphas[alphas.size() - 4] / root;
  const std::vector<Complexity> limited = table(p, 0, &tree);
  EXPECT_EQ(leaves(tree), 4);
  EXPECT_EQ(limited.front().nsplit, 3);
  free_tree(tree, 1);
}

// The root alone predicts each left-out row by the mean of the others:
// its cross-validated risk is the sum of those squared errors over the
// root's sum of squares.
TEST(RpartGrower, CrossValidatedRiskOfTheRoot) {
  const auto f = fixture();
  Problem p(f, "reg", 0);
  node* tree = nullptr;
  const std::vector<Complexity> seq = table(p, 5, &tree);
  const std::vector<double>& y = f.at("reg");
  double mean = 0;
  for (double v : y) mean += v / (double)y.size();
  double sst = 0, press = 0;
  for (double v : y) sst += (v - mean) * (v - mean);
  for (long g = 1; g <= 5; ++g) {
    double s = 0, m = 0;
    for (size_t i = 0; i < y.size(); ++i)
      if ((long)(i % 5) + 1 != g) s += y[i], ++m;
    for (size_t i = 0; i < y.size(); ++i)
      if ((long)(i % 5) + 1 == g) press += (y[i] - s / m) * (y[i] - s / m);
  }
  EXPECT_NEAR(seq.back().xerror, press / sst, 1e-10);
  EXPECT_GT(seq.back().xstd, 0);
  free_tree(tree, 1);
}

TEST(RpartGrower, ChoosingThePruningLevel) {
  const struct {
    double cp;
    long nsplit;
    double xerror, xstd;
  } rows[] = {{0, 8, 0.50, 0.05}, {0.01, 4, 0.45, 0.05}, {0.05, 2, 0.48, 0.05}, {0.2, 0, 1.0, 0.01}};
  std::list<Complexity*> list;
  for (const auto& r : rows) {
    Complexity* c = new Complexity;
    c->cp = r.cp, c->nsplit = r.nsplit, c->xerror = r.xerror, c->xstd = r.xstd;
    list.push_back(c);
  }
  double cp = -1;
  MinimizeXrisk(&list, false, cp);
  EXPECT_EQ(cp, 0.01);  // the smallest cross-validated risk
  MinimizeXrisk(&list, true, cp);
  EXPECT_EQ(cp, 0.05);  // the smallest tree within one standard error (0.50)
  for (Complexity* c : list) delete c;
}

TEST(RpartGrower, BridgePrunesOnlyWhenAsked) {
  const auto f = fixture();
  Problem p(f, "reg", 0);
  p.opt[7] = 5;
  const struct {
    long groups;
    double prune;
    bool pruned;
  } cases[] = {{0, 1, false}, {1, 1, false}, {5, 0, false}, {5, 1, true}, {5, 0.5, true}};
  for (const auto& c : cases) {
    p.opt[9] = c.prune;
    node* t = p.grow(c.groups);
    if (!c.pruned) {
      EXPECT_EQ(leaves(t), 9) << c.groups << " " << c.prune;
    } else {
      // The level the library's choice names, from its own table.
      node* full = nullptr;
      std::vector<Complexity> seq = table(p, c.groups, &full);
      std::list<Complexity*> list;
      for (const Complexity& e : seq) list.push_back(new Complexity(e));
      double cp = 0;
      MinimizeXrisk(&list, c.prune == 1.0, cp);
      for (Complexity* e : list) delete e;
      pruneTree(full, cp);
      EXPECT_EQ(p.predict(t), p.predict(full)) << c.prune;
      free_tree(full, 1);
    }
    free_tree(t, 1);
  }
}

TEST(RpartGrower, LibraryFailureIsOneException) {
  const auto f = fixture();
  Problem p(f, "class", 1);
  p.parms[3 + 1] = 2;  // a loss other than 0-1
  try {
    p.grow();
    ADD_FAILURE() << "no exception";
  } catch (const DQKException& e) {
    EXPECT_STREQ(e.error, "the tree grower takes only the 0-1 loss");
  }
  Problem q(f, "reg", 0);
  q.method = 2;
  try {
    q.grow();
    ADD_FAILURE() << "no exception";
  } catch (const DQKException& e) {
    EXPECT_STREQ(e.error, "unknown tree method");
  }
}

// A categorical predictor: levels ordered by their mean response, the best
// grouping {1, 3} | {2}; a level without rows goes neither way.
TEST(RpartGrower, CategoricalSplit) {
  const double level[] = {1, 2, 3}, mean[] = {0, 10, 1};
  TMatrix<double> x(12UL, 1UL), y(12UL, 1UL), w(12UL, 1UL);
  for (unsigned long i = 0; i < 12; ++i) x(i, 0) = level[i % 3], y(i, 0) = mean[i % 3], w(i, 0) = 1;
  lVector ncat;
  ncat.assign({4, 0});
  double opt[10] = {2, 1, 0, 0, 0, 0, 0, 1, 0, 0};
  node* t = dendriform(x, 12, y, w, ncat, DENDRIFORM_REGRESSION, nullptr, opt, dVector(), 0, lVector(),
                       TMatrix<long>(), w);
  ASSERT_NE(t->left, nullptr);
  const Split& s = *t->splits.begin();
  EXPECT_EQ(s.directions, (std::vector<std::int64_t>{-1, 1, -1, 0}));
  EXPECT_NEAR(s.improvement, 4 * (121.0 + 361 + 64) / 9 - 2, 1e-12);  // SST minus the left child's 8 x 0.25
  EXPECT_NEAR(t->left->estimate[0], 0.5, 1e-12);
  EXPECT_NEAR(t->right->estimate[0], 10, 1e-12);
  free_tree(t, 1);
}
