// The recursive-partitioning fit: trees converted from scikit-learn's
// fitted arrays (deviances from its impurities, predictions from its own
// predict), the TreeModel element checked with xmllint, routing rules and
// the writer's refusals.
#include "rpartfit.h"

#include "../dqk_test_util.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {
// Parallel arrays indexed by scikit-learn's own node number. A negative left marks a leaf, and nc
// is the number of classes, zero for a regression tree, which decides how value is read.
struct SkTree {
  std::string kind;
  int criterion = 0, nc = 0;
  std::vector<long> left, right, feature, count;
  std::vector<double> threshold, weight, impurity;
  std::vector<std::vector<double>> value;
  std::vector<std::array<double, 3>> points;  // x1, x2, prediction
};

// Reads whitespace-separated tokens, so line breaks carry no meaning. Each tree is a leading word,
// a header, n node records, a second word, a count m and m points; both words are read only to
// step over them. The loop ends when no further leading word is found.
std::vector<SkTree> readFixture() {
  std::ifstream in(std::string(VOREL_TEST_DIR) + "/rpart_sklearn.txt");
  std::vector<SkTree> trees;
  std::string word;
  while (in >> word) {
    SkTree t;
    long n;
    in >> t.kind >> t.criterion >> n >> t.nc;
    for (long i = 0; i < n; ++i) {
      long l, r, f, c;
      double th, w, imp;
      in >> l >> r >> f >> th >> c >> w >> imp;
      t.left.push_back(l), t.right.push_back(r), t.feature.push_back(f), t.count.push_back(c);
      t.threshold.push_back(th), t.weight.push_back(w), t.impurity.push_back(imp);
      // A regression node still carries one number, its mean, so at least one value has to be
      // consumed or the following records would be read out of step.
      std::vector<double> v(t.nc ? t.nc : 1);
      for (double& x : v) in >> x;
      t.value.push_back(v);
    }
    long m;
    in >> word >> m;
    for (long i = 0; i < m; ++i) {
      std::array<double, 3> p;
      in >> p[0] >> p[1] >> p[2];
      t.points.push_back(p);
    }
    trees.push_back(t);
  }
  return trees;
}

// scikit-learn's node i as a librpart subtree; ids maps our numbering to i.
node* convert(const SkTree& t, long i, unsigned long id, std::map<unsigned long, long>& ids) {
  // The root is 1 and the children of id are 2 * id and 2 * id + 1. The same ids appear in the
  // written XML, so this map leads from a written node back to the fixture's entry.
  ids[id] = i;
  node* n = new node;
  n->caseCount = t.count[(size_t)i];
  n->caseWeight = t.weight[(size_t)i];
  const std::vector<double>& v = t.value[(size_t)i];
  if (t.nc) {
    // Ties keep the lowest class because the comparison is strict. The estimate starts with the
    // 1-based class and the class values follow; classWeights starts with a filler 0, so class c
    // sits at index c in both. For v = {0, 7, 2}, best is 1, the estimate is {2, 0, 7, 2} and
    // classWeights is {0, 0, 7, 2}.
    size_t best = 0;
    for (size_t c = 1; c < v.size(); ++c)
      if (v[c] > v[best]) best = c;
    n->estimate.push_back((double)best + 1);
    n->classWeights.push_back(0);
    for (double c : v) n->estimate.push_back(c), n->classWeights.push_back(c);
  } else {
    n->estimate.push_back(v[0]);
    // The impurity is a mean square, so multiplying by the cases gives the node's sum of squares.
    n->risk = t.impurity[(size_t)i] * (double)n->caseCount;
  }
  if (t.left[(size_t)i] >= 0) {
    Split s;
    s.variable = t.feature[(size_t)i];
    // scikit-learn sends a value equal to the threshold left, while direction -1 sends only
    // smaller values left. The two agree as long as no point lies exactly on a threshold.
    s.splitPoint = t.threshold[(size_t)i];
    s.directions = {-1};  // below the point goes left
    s.improvement = 1;
    n->splits.insert(s);
    n->left = convert(t, t.left[(size_t)i], 2 * id, ids);
    n->right = convert(t, t.right[(size_t)i], 2 * id + 1, ids);
  }
  return n;
}

FactorInfo factor(const char* name, std::initializer_list<String> levels) {
  FactorInfo f;
  f.name = name;
  f.levels = levels;
  return f;
}

// A description with the given variables (f a categorical one with levels
// u, v, w) and the response y (levels a, b, c when classifying).
MiningModel describe(const strVector& vars, bool classify) {
  MiningModel m;
  m.termMatrix = TMatrix<long>(vars.size(), vars.size(), vars, vars);
  // An identity term matrix makes each variable a term of its own.
  for (size_t i = 0; i < vars.size(); ++i) m.termMatrix(i, i) = 1;
  for (const String& v : vars)
    if (v == "f") m.factors.push_back(factor("f", {"u", "v", "w"}));
  // A response without levels is what makes the description a regression.
  m.responses.push_back(classify ? factor("y", {"a", "b", "c"}) : factor("y", {}));
  m.variableStats = TMatrix<double>(vars.size(), 2);
  m.responseStats = TMatrix<double>(1, 2);
  return m;
}

std::string treeText(const RpartFit& f) {
  std::ostringstream os;
  // The stream starts empty, so the position returned by the writer must equal the number of
  // characters written.
  long pos = f.getXMLTree(os);
  EXPECT_EQ(pos, (long)os.str().size());
  return os.str();
}

// Checks that the text parses as XML, not that it follows a schema. It also returns false when
// xmllint can't be run, so the tool has to be installed for these tests to pass.
bool wellFormed(const std::string& text) {
  char name[] = "/tmp/rpartfitXXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) return false;
  FILE* f = fdopen(fd, "w");
  std::fputs(text.c_str(), f);
  // Closing flushes the buffered text and must come before xmllint opens the file by name; it also
  // closes the descriptor from mkstemp.
  std::fclose(f);
  int rc = std::system((std::string("xmllint --noout ") + name + " 2>/dev/null").c_str());
  unlink(name);
  return rc == 0;
}

// Without counts this is a regression leaf. With them it uses the same layout as convert: the
// class first, then the counts, with a filler 0 at the front of classWeights.
node* leaf(double est, long count, std::vector<double> counts = {}) {
  node* n = new node;
  n->caseCount = count;
  n->caseWeight = (double)count;
  n->estimate.push_back(est);
  if (!counts.empty()) {
    n->classWeights.push_back(0);
    for (double c : counts) n->estimate.push_back(c), n->classWeights.push_back(c);
  }
  return n;
}

// The cases are summed from the children, but class counts are not, so a classifying test must set
// them on the inner node itself. dirs has one entry for a numeric split and one per level for a
// factor: -1 left, 1 right, 0 neither.
node* inner(node* l, node* r, long var, double point, std::vector<std::int64_t> dirs, double est = 0) {
  node* n = leaf(est, l->caseCount + r->caseCount);
  Split s;
  s.variable = var;
  s.splitPoint = point;
  s.directions = dirs;
  s.improvement = 0.25;
  n->splits.insert(s);
  n->left = l;
  n->right = r;
  return n;
}
}  // namespace

TEST(RpartFit, ScikitLearnTrees) {
  std::vector<SkTree> trees = readFixture();
  ASSERT_EQ(trees.size(), 3u);
  // Captures the id, record count, group and deviance; the score is matched but not compared.
  std::regex nodeRe("<Node id=\"(\\d+)\" score=\"[^\"]*\" recordCount=\"(\\d+)\" group=\"(\\d)\" deviance=\"([^\"]+)\"");
  for (const SkTree& t : trees) {
    SCOPED_TRACE(t.kind + std::to_string(t.criterion));
    RpartFit fit;
    fit.setModel(describe({"x1", "x2"}, t.nc > 0));
    fit.criterion = (std::uint32_t)t.criterion;
    std::map<unsigned long, long> ids;
    fit = convert(t, 0, 1, ids);
    std::string text = treeText(fit);
    EXPECT_TRUE(wellFormed(text));
    EXPECT_NE(text.find(t.criterion == 1 ? "criterion=\"Gini\"" : t.criterion == 2 ? "criterion=\"entropy\"" : "criterion=\"SSE\""),
              std::string::npos);
    size_t seen = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), nodeRe), end; it != end; ++it, ++seen) {
      unsigned long id = std::stoul((*it)[1]);
      ASSERT_TRUE(ids.count(id));
      long i = ids[id];
      EXPECT_EQ(std::stol((*it)[2]), t.count[(size_t)i]);
      // The group tells which side of its parent a node is on: 0 for the root, 1 for a left child
      // (even id) and 2 for a right child (odd id). Node 6 is in group 1 and node 7 in group 2.
      EXPECT_EQ(std::stoi((*it)[3]), id == 1 ? 0 : (int)(id % 2) + 1);
      // scikit-learn's impurities: Gini 1 - sum p^2, entropy in bits, MSE.
      const double n = (double)t.count[(size_t)i], imp = t.impurity[(size_t)i];
      // The entropy deviance is -2 times the sum of count * log(p) in natural logs, hence the
      // factor 2 and the change from bits. Eight cases split evenly between two classes have an
      // impurity of 1 bit and a deviance of 16 log 2, about 11.09; under Gini the same node gives
      // 8 * 0.5 = 4.
      const double want = t.criterion == 2 ? 2 * n * imp * std::log(2.0) : n * imp;
      EXPECT_NEAR(std::stod((*it)[4]), want, 1e-9 * (1 + want)) << "node " << id;
    }
    // The lookups above reject unknown ids; this count catches nodes the writer leaves out.
    EXPECT_EQ(seen, ids.size());
    // The columns are in the opposite order to the model's variables, so the predictions agree
    // only if predict matches columns by name.
    TMatrix<double> x(t.points.size(), 2, strVector(), strVector{"x2", "x1"});
    for (size_t r = 0; r < t.points.size(); ++r) x(r, 0) = t.points[r][1], x(r, 1) = t.points[r][0];
    TMatrix<double> p = fit.predict(x);
    ASSERT_EQ(p.nrow(), t.points.size());
    for (size_t r = 0; r < t.points.size(); ++r) EXPECT_NEAR(p(r), t.points[r][2], 1e-12) << "row " << r;
  }
}

TEST(RpartFit, Routing) {
  RpartFit fit;
  fit.setModel(describe({"x", "f"}, false));
  // Root: x < 1 goes left; left: f u -> left (10), v -> right (20), w absent (stops at 5).
  fit = inner(inner(leaf(10, 1), leaf(20, 1), 1, 0, {-1, 1, 0}, 5), leaf(30, 1), 0, 1.0, {-1});
  const double nan = std::nan("");
  // The third case stops at the inner node and returns its estimate, 5. A missing x is not below
  // the point and goes right. In the last case x already leads to the right leaf, so the missing f
  // is not looked at.
  struct Case { double x, f, want; } cases[] = {
      {0.5, 1, 10}, {0.5, 2, 20}, {0.5, 3, 5}, {1.0, 1, 30}, {nan, 1, 30}, {2.0, nan, 30}};
  for (const Case& c : cases) {
    TMatrix<double> row(1, 2);
    row(0) = c.x, row(1) = c.f;
    EXPECT_EQ(fit.eval(row), c.want) << c.x << " " << c.f;
  }
  // Level codes count from 1 in the data but from 0 in the messages: 0 is reported as -1 and 4 as
  // 3. A missing code that the split does need is reported as -1 too.
  TMatrix<double> row(1, 2);
  row(0) = 0.5, row(1) = 0;
  EXPECT_DQK(fit.eval(row), "Invalid class level -1 for variable f");
  row(1) = 4;
  EXPECT_DQK(fit.eval(row), "Invalid class level 3 for variable f");
  row(1) = nan;
  EXPECT_DQK(fit.eval(row), "Invalid class level -1 for variable f");
  // With +1 the values at or above the point go left.
  fit = inner(leaf(1, 1), leaf(2, 1), 0, 1.0, {1});
  row(0) = 1.0;
  EXPECT_EQ(fit.eval(row), 1);
  row(0) = 0.5;
  EXPECT_EQ(fit.eval(row), 2);
  EXPECT_TRUE(std::isnan(fit.evalTree(nullptr, row)));

  // The current tree splits on x alone, yet predict still asks for f because the model description
  // lists it. An empty matrix gives an empty result instead of this error.
  TMatrix<double> x(3, 1, strVector(), strVector{"x"});
  EXPECT_DQK(fit.predict(x), "Data is missing variable f that is necessary for predictions");
  EXPECT_EQ(fit.predict(TMatrix<double>()).length(), 0u);
  fit.erase(true);
  EXPECT_TRUE(fit.valid(true));
  EXPECT_FALSE(fit.valid(false));
  // x still lacks f, so the message from predict shows that the tree is checked before the
  // columns.
  EXPECT_DQK(fit.eval(row), "Invalid tree model");
  EXPECT_DQK(fit.predict(x), "Invalid tree model");
}

TEST(RpartFit, WriterPredicatesAndRefusals) {
  RpartFit fit;
  fit.setModel(describe({"x", "f"}, true));
  EXPECT_EQ(fit.modelName, "y: ()");
  // f: u and w go left (a CompoundPredicate carrying the improvement).
  fit = inner(leaf(1, 3, {3, 0, 0}), leaf(2, 2, {0, 2, 0}), 1, 0, {-1, 1, -1}, 1);
  // The root's class counts are set by hand as the sums of its leaves: 3 of a, 2 of b and none of
  // c. The first entry of estimate is the fitted class, a.
  fit.tree->estimate = {1, 3, 2, 0};
  fit.tree->classWeights = {0, 3, 2, 0};
  std::string text = treeText(fit);
  EXPECT_TRUE(wellFormed(text));
  EXPECT_NE(text.find("    <CompoundPredicate booleanOperator=\"or\" improvement=\"0.25\">\n"
                      "      <SimplePredicate field=\"f\" operator=\"equal\" value=\"u\"/>\n"
                      "      <SimplePredicate field=\"f\" operator=\"equal\" value=\"w\"/>\n"
                      "    </CompoundPredicate>\n"),
            std::string::npos)
      << text;
  // Root: 5 cases, p = (0.6, 0.4, 0); Gini deviance 5 (1 - 0.52) = 2.4.
  EXPECT_NE(text.find("  <Node id=\"1\" score=\"a\" recordCount=\"5\" group=\"0\" deviance=\"2.4\""), std::string::npos)
      << text;
  // A class without cases keeps its zero, so the position in the list identifies the class.
  EXPECT_NE(text.find("yprob=\"0.6 0.4 0\""), std::string::npos);
  EXPECT_NE(text.find("<Node id=\"3\" score=\"b\" recordCount=\"2\" group=\"2\""), std::string::npos);
  // One level left: a single predicate with the improvement.
  fit.tree->splits.clear();
  // Only the split changes. With a single level on the left there is no compound element to carry
  // the improvement, so it moves to the predicate itself.
  Split s;
  s.variable = 1, s.directions = {1, -1, 1}, s.improvement = 0.5;
  fit.tree->splits.insert(s);
  text = treeText(fit);
  EXPECT_NE(text.find("    <SimplePredicate field=\"f\" operator=\"equal\" value=\"v\" improvement=\"0.5\"/>\n"),
            std::string::npos);
  EXPECT_EQ(text.find("Compound"), std::string::npos);

  // Each entry damages one property of a valid tree. Zero cases and zero weight give the same
  // message, fitted classes are reported counting from 0, and the filler in classWeights is not
  // counted: dropping one of four entries leaves 2 weights for 3 classes.
  struct Refusal {
    std::function<void(node*)> spoil;
    const char* message;
  } refusals[] = {
      {[](node* n) { n->right->caseCount = 0; }, "Invalid tree. Node 3 has zero observations."},
      {[](node* n) { n->left->caseWeight = 0; }, "Invalid tree. Node 2 has zero observations."},
      {[](node* n) { n->estimate[0] = 0; }, "Tree references an invalid dependent variable class level index -1"},
      {[](node* n) { n->estimate[0] = 4; }, "Tree references an invalid dependent variable class level index 3"},
      {[](node* n) { n->classWeights.pop_back(); }, "Invalid tree. Node 1 has 2 class weights for 3 classes."},
  };
  for (const Refusal& r : refusals) {
    // A fresh copy for each case keeps one damage from hiding the next and leaves fit usable
    // afterwards.
    RpartFit copy(fit);
    ASSERT_NE(copy.tree, fit.tree);  // a deep copy
    r.spoil(copy.tree);
    std::ostringstream os;
    EXPECT_DQK(copy.getXMLTree(os), r.message);
  }
  EXPECT_EQ(treeText(RpartFit(fit)), treeText(fit));
  EXPECT_DQK(fit.generatePredictCSource(String(""), String("t"), TMatrix<double>()), "Missing directory names");

  RpartFit reg;
  reg.setModel(describe({"x"}, false));
  reg = inner(leaf(1.5, 2), leaf(2.5, 2), 0, 3.25, {1});
  // For regression the deviance written is the node's risk itself, and inner does not fill it in.
  // Direction 1 puts values at or above the point on the left, hence greaterOrEqual in the
  // predicate.
  reg.tree->risk = 0.75;
  text = treeText(reg);
  EXPECT_NE(text.find("deviance=\"0.75\" entropy=\"0\" gini=\"1\" risk=\"0.75\">"), std::string::npos) << text;
  EXPECT_NE(text.find("<SimplePredicate field=\"x\" operator=\"greaterOrEqual\" value=\"3.25\" improvement=\"0.25\"/>"),
            std::string::npos);
  // Without a response name the model name loses its prefix as well: "()" where the earlier model
  // had "y: ()".
  MiningModel nameless = describe({"x"}, false);
  nameless.responses[0].name = "";
  reg.setModel(nameless);
  EXPECT_EQ(reg.modelName, "()");
  MiningModel none = describe({"x"}, false);
  none.responses.clear();
  EXPECT_DQK(reg.setModel(none), "Invalid dependent variable index 0. Model has 0 dependent variables");
}
