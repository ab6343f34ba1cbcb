// The grower of array trees: the trees scikit-learn grows (black box) on
// the same data, node by node; factor splits, class proportions and the
// routing of rows left out, worked out by hand; the node slots as a hard
// bound; and the refusals of bad input.
#include "treegrow.h"

#include "dqkexception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {
const long kGuard = 4;  // entries past the slots that must stay untouched

// Node arrays of `slots` entries plus a guard, and one call of the grower.
struct Grown {
  std::vector<long> nodes, vars, counts, where;
  std::vector<double> dev, yval, yprob;
  std::vector<char*> lsplit, rsplit;
  long nnode = -1, slots, L;
  Grown(long slots_, long L_, long n) : slots(slots_), L(L_) {
    const size_t s = (size_t)(slots + kGuard);
    nodes.assign(s, -7);
    vars.assign(s, -7);
    counts.assign(s, -7);
    dev.assign(s, -7);
    yval.assign(s, -7);
    yprob.assign(s * (size_t)(L > 0 ? L : 1), -7);
    lsplit.assign(s, nullptr);
    rsplit.assign(s, nullptr);
    where.assign((size_t)n, 0);
  }
  ~Grown() {
    for (char* c : lsplit) std::free(c);
    for (char* c : rsplit) std::free(c);
  }
  void grow(const std::vector<double>& x, long ld, const std::vector<double>& y, const std::vector<double>& w,
            const std::vector<long>& ncat, const std::vector<long>& use, long minsize, long mincut, double mindev = 0) {
    const long n = (long)y.size(), p = (long)ncat.size() - 1;
    tree_grow(x.data(), &ld, y.data(), w.data(), ncat.data(), use.data(), &n, &p, nodes.data(), vars.data(),
              lsplit.data(), rsplit.data(), counts.data(), dev.data(), yval.data(), yprob.data(), &minsize, &mincut,
              &mindev, &slots, &nnode, where.data());
  }
  bool guardIntact() const {
    for (long i = slots; i < slots + kGuard; ++i)
      if (nodes[(size_t)i] != -7 || vars[(size_t)i] != -7 || counts[(size_t)i] != -7 || lsplit[(size_t)i])
        return false;
    return true;
  }
  std::string left(long r) const { return lsplit[(size_t)r] ? lsplit[(size_t)r] : "(null)"; }
  std::string right(long r) const { return rsplit[(size_t)r] ? rsplit[(size_t)r] : "(null)"; }
};

std::map<std::string, std::vector<double>> fixture() {
  std::map<std::string, std::vector<double>> f;
  std::ifstream in(std::string(VOREL_SOURCE_DIR) + "/tests/mining/models/fits/tree_grow_sklearn.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string name;
    long count;
    s >> name >> count;
    std::vector<double> v((size_t)count);
    for (double& t : v) s >> t;
    f[name] = v;
  }
  return f;
}

std::string cutLabel(char side, double cut) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%c%.6g", side, cut);
  return buf;
}
}  // namespace

// Regression by sums of squares and classification by entropy, with and
// without case weights; the predictors held with a column stride above
// the row count.
TEST(TreeGrow, GrowsTheTreesOfAnIndependentGrower) {
  const auto f = fixture();
  ASSERT_FALSE(f.empty());
  const struct {
    const char *name, *response;
    bool weighted;
    long L, minsize, mincut;
  } cases[] = {{"reg", "reg", false, 0, 10, 3},
               {"wreg", "reg", true, 0, 10, 3},
               {"cls", "class", false, 3, 20, 5},
               {"wcls", "class", true, 3, 20, 5}};
  const std::vector<double>&x1 = f.at("x1"), &x2 = f.at("x2");
  const long n = (long)x1.size(), ld = n + 3;
  std::vector<double> x((size_t)(2 * ld), NAN);
  for (long i = 0; i < n; ++i) x[(size_t)i] = x1[(size_t)i], x[(size_t)(ld + i)] = x2[(size_t)i];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string k = c.name;
    const std::vector<double> w = c.weighted ? f.at("w") : std::vector<double>((size_t)n, 1.0);
    Grown g(2 * n, c.L, n);
    g.grow(x, ld, f.at(c.response), w, {0, 0, c.L}, std::vector<long>((size_t)n, 1), c.minsize, c.mincut);
    const std::vector<double>& nodes = f.at(k + "_nodes");
    ASSERT_EQ(g.nnode, (long)nodes.size());
    for (long r = 0; r < g.nnode; ++r) {
      SCOPED_TRACE(r);
      EXPECT_EQ(g.nodes[(size_t)r], (long)nodes[(size_t)r]);
      EXPECT_EQ(g.vars[(size_t)r], (long)f.at(k + "_vars")[(size_t)r]);
      EXPECT_EQ(g.counts[(size_t)r], (long)f.at(k + "_counts")[(size_t)r]);
      const double d = f.at(k + "_dev")[(size_t)r];
      EXPECT_NEAR(g.dev[(size_t)r], d, 1e-9 * (1 + d));
      EXPECT_NEAR(g.yval[(size_t)r], f.at(k + "_yval")[(size_t)r], 1e-12);
      for (long q = 0; q < c.L; ++q)
        EXPECT_NEAR(g.yprob[(size_t)(r * c.L + q)], f.at(k + "_prob")[(size_t)(r * c.L + q)], 1e-12);
      if (g.vars[(size_t)r] != 0) {
        const double cut = f.at(k + "_cuts")[(size_t)r];
        EXPECT_EQ(g.left(r), cutLabel('<', cut));
        EXPECT_EQ(g.right(r), cutLabel('>', cut));
      } else {
        EXPECT_EQ(g.lsplit[(size_t)r], nullptr);
      }
    }
    for (long i = 0; i < n; ++i) EXPECT_EQ(g.where[(size_t)i], (long)f.at(k + "_where")[(size_t)i]) << i;
  }
}

// Regression on a factor: level means a 1, b 5, c 2 (level d absent), so
// the best set is {a, c}; then {a} against {c}.  Deviances: the root
// 6 * var = 52/3, the node {a, c} 4 * 0.25 = 1.  Rows left out are routed
// by their levels (d, absent from the fit, goes with the left side).
TEST(TreeGrow, RegressionOnAFactorAlongTheLevelMeans) {
  const std::vector<double> x = {1, 1, 2, 2, 3, 3, 4, 2};
  const std::vector<double> y = {1, 1, 5, 5, 2, 2, 0, 0};
  const std::vector<long> use = {1, 1, 1, 1, 1, 1, 0, 0};
  Grown g(20, 0, 8);
  g.grow(x, 8, y, std::vector<double>(8, 1.0), {4, 0}, use, 2, 1);
  ASSERT_EQ(g.nnode, 5);
  const long nodes[] = {1, 2, 4, 5, 3}, vars[] = {1, 1, 0, 0, 0}, counts[] = {6, 4, 2, 2, 2};
  const double dev[] = {52.0 / 3, 1, 0, 0, 0}, yval[] = {8.0 / 3, 1.5, 1, 2, 5};
  for (long r = 0; r < 5; ++r) {
    EXPECT_EQ(g.nodes[(size_t)r], nodes[r]) << r;
    EXPECT_EQ(g.vars[(size_t)r], vars[r]) << r;
    EXPECT_EQ(g.counts[(size_t)r], counts[r]) << r;
    EXPECT_NEAR(g.dev[(size_t)r], dev[r], 1e-12) << r;
    EXPECT_NEAR(g.yval[(size_t)r], yval[r], 1e-12) << r;
  }
  EXPECT_EQ(g.left(0), ":ac");
  EXPECT_EQ(g.right(0), ":b");
  EXPECT_EQ(g.left(1), ":a");
  EXPECT_EQ(g.right(1), ":c");
  const long where[] = {3, 3, 5, 5, 4, 4, 3, 5};
  for (long i = 0; i < 8; ++i) EXPECT_EQ(g.where[(size_t)i], where[i]) << i;
}

// Three classes on three levels, one class per level: every split that
// isolates a level scores 8 log 2, and the subsets are visited {a}, {a, b},
// {b}, so {a} splits first, then {b} against {c}.  The root: deviance
// 12 log 3, proportions 1/3 each, fitted class 1 (the first of the ties).
// A numeric predictor cut between 2 and 3 routes rows left out by value.
TEST(TreeGrow, ClassesOnAFactorAndRowsLeftOut) {
  {
    const std::vector<double> x = {1, 2, 3, 1, 2, 3}, y = {1, 2, 3, 1, 2, 3};
    Grown g(20, 3, 6);
    g.grow(x, 6, y, std::vector<double>(6, 1.0), {3, 3}, std::vector<long>(6, 1), 2, 1);
    ASSERT_EQ(g.nnode, 5);
    const long nodes[] = {1, 2, 3, 6, 7};
    for (long r = 0; r < 5; ++r) EXPECT_EQ(g.nodes[(size_t)r], nodes[r]) << r;
    EXPECT_EQ(g.left(0), ":a");
    EXPECT_EQ(g.right(0), ":bc");
    EXPECT_EQ(g.left(2), ":b");
    EXPECT_EQ(g.right(2), ":c");
    EXPECT_NEAR(g.dev[0], 12 * std::log(3.0), 1e-12);
    EXPECT_NEAR(g.dev[2], 8 * std::log(2.0), 1e-12);
    EXPECT_EQ(g.yval[0], 1);
    for (long q = 0; q < 3; ++q) EXPECT_NEAR(g.yprob[(size_t)q], 1.0 / 3, 1e-15);
    EXPECT_EQ(g.yval[2], 2);
  }
  {
    const std::vector<double> x = {1, 2, 3, 4, 2.4, 2.6, NAN}, y = {0, 0, 10, 10, 99, 99, 99};
    const std::vector<long> use = {1, 1, 1, 1, 0, 0, 0};
    Grown g(20, 0, 7);
    g.grow(x, 7, y, std::vector<double>(7, 1.0), {0, 0}, use, 2, 1);
    ASSERT_EQ(g.nnode, 3);
    EXPECT_EQ(g.left(0), "<2.5");
    EXPECT_EQ(g.right(0), ">2.5");
    const long where[] = {2, 2, 3, 3, 2, 3, 1};  // a missing value stops at the root
    for (long i = 0; i < 7; ++i) EXPECT_EQ(g.where[(size_t)i], where[i]) << i;
  }
}

// Twenty levels and three classes, every level pure: levels 1-6 are class 1
// (30 rows), 7-14 class 2 (40 rows), 15-20 class 3 (30 rows).  Of the
// 2^19 level sets, setting class 2 apart is best (the other side's deviance
// 120 log 2 against 2 (40 log(7/4) + 30 log(7/3)) for either other class);
// the last level always goes right.  Whole-number weights (0 included) and
// fractional ones take different routes through the level sets and must
// choose the same.
TEST(TreeGrow, ManyLevelsAndClassesUnderAnyWeights) {
  const long K = 20, n = 100;
  std::vector<double> x, y;
  for (long k = 1; k <= K; ++k)
    for (int r = 0; r < 5; ++r) x.push_back((double)k), y.push_back(k <= 6 ? 1.0 : k <= 14 ? 2.0 : 3.0);
  for (const double scale : {1.0, 3.0, 0.5, 0.1}) {
    SCOPED_TRACE(scale);
    std::vector<double> w((size_t)n, scale);
    w[0] = 0;  // a weightless row of level 1
    Grown g(2 * n, 3, n);
    g.grow(x, n, y, w, {K, 3}, std::vector<long>((size_t)n, 1), 2, 1);
    ASSERT_EQ(g.nnode, 5);
    EXPECT_EQ(g.left(0), ":ghijklmn");
    EXPECT_EQ(g.right(0), ":abcdefopqrst");
    EXPECT_EQ(g.vars[1], 0);
    EXPECT_EQ(g.left(2), ":abcdef");
    EXPECT_EQ(g.right(2), ":opqrst");
    const double c1 = 29 * scale, c2 = 40 * scale, c3 = 30 * scale, W = c1 + c2 + c3;
    EXPECT_NEAR(g.dev[0], -2 * (c1 * std::log(c1 / W) + c2 * std::log(c2 / W) + c3 * std::log(c3 / W)), 1e-9 * W);
    EXPECT_NEAR(g.dev[2], -2 * (c1 * std::log(c1 / (c1 + c3)) + c3 * std::log(c3 / (c1 + c3))), 1e-9 * W);
    EXPECT_EQ(g.dev[1], 0);
  }
}

// Responses of opposite sign near the largest double: the running mean
// overflowed to NaN, so the root's mean and deviance were NaN and the tree
// had no split.  The mean of the four is 0, the root's sum of squares
// overflows to infinity, and the split at 2.5 leaves two pure halves.
TEST(TreeGrow, ResponsesNearTheLargestDouble) {
  const std::vector<double> x = {1, 2, 3, 4}, y = {1e308, 1e308, -1e308, -1e308};
  Grown g(20, 0, 4);
  g.grow(x, 4, y, std::vector<double>(4, 1.0), {0, 0}, std::vector<long>(4, 1), 2, 1);
  ASSERT_EQ(g.nnode, 3);
  EXPECT_EQ(g.yval[0], 0);
  EXPECT_EQ(g.dev[0], HUGE_VAL);
  EXPECT_EQ(g.left(0), "<2.5");
  EXPECT_EQ(g.yval[1], 1e308);
  EXPECT_EQ(g.yval[2], -1e308);
  EXPECT_EQ(g.dev[1], 0);
  EXPECT_EQ(g.dev[2], 0);
}

// y = x^2 over eight distinct x: every split lowers the deviance, so the
// whole tree has 15 nodes.  Fewer slots stop the splits, depth first,
// where two more nodes no longer fit, and nothing is written past them.
TEST(TreeGrow, StaysWithinItsNodeSlots) {
  std::vector<double> x, y;
  for (int i = 1; i <= 8; ++i) x.push_back(i), y.push_back(i * i);
  const long cases[][2] = {{1, 1}, {2, 1}, {3, 3}, {5, 5}, {7, 7}, {16, 15}, {40, 15}};
  for (const auto& c : cases) {
    Grown g(c[0], 0, 8);
    g.grow(x, 8, y, std::vector<double>(8, 1.0), {0, 0}, std::vector<long>(8, 1), 2, 1);
    EXPECT_EQ(g.nnode, c[1]) << c[0];
    EXPECT_TRUE(g.guardIntact()) << c[0];
    long leaves = 0;
    for (long r = 0; r < g.nnode; ++r) leaves += g.vars[(size_t)r] == 0 ? g.counts[(size_t)r] : 0;
    EXPECT_EQ(leaves, 8) << c[0];  // the leaves hold every row once
  }
}

TEST(TreeGrow, RefusesBadInput) {
  const struct {
    std::vector<double> x, y, w;
    long ld, slots, ncatX, L, mincut;
    const char* message;
  } cases[] = {
      {{1, 2}, {1, 2}, {1, 1}, 2, 0, 0, 0, 1, "a tree needs at least one node slot"},
      {{1, 2}, {1, 2}, {1, 1}, 2, 9, 0, 0, 0, "minimum child size must be at least 1"},
      {{1, 2}, {1, 2}, {1, 1}, 1, 9, 0, 0, 1, "Invalid X matrix."},
      {{1, 2}, {1, 4}, {1, 1}, 2, 9, 0, 3, 1, "class codes of the response must lie between 1 and 3"},
      {{1, 2}, {1, 2}, {1, -1}, 2, 9, 0, 0, 1, "case weights must be finite and not negative (row 2)"},
      {{NAN, 2}, {1, 2}, {1, 1}, 2, 9, 0, 0, 1, "predictor 1 has a missing value in row 1"},
      {{1, 5}, {1, 2}, {1, 1}, 2, 9, 4, 0, 1, "the codes of predictor 1 must lie between 1 and 4"},
      {{1, 2}, {1, 2}, {1, 1}, 2, 9, 33, 0, 1, "no factor predictor can have more than 32 levels"},
      {{1, 2}, {1, 2}, {1, 1}, 2, 9, 0, 129, 1, "factor response cannot have more than 128 levels"},
  };
  for (const auto& c : cases) {
    Grown g(c.slots, c.L, 2);
    std::string got = "(none)";
    try {
      g.grow(c.x, c.ld, c.y, c.w, {c.ncatX, c.L}, {1, 1}, 2, c.mincut);
    } catch (const DQKException& e) {
      got = e.error ? e.error : "";
    }
    EXPECT_EQ(got, c.message);
  }
}
