// The recursive-partitioning node over backing-file buffers: per-chunk
// trees (10 kept over 12 chunks after re-reading one, 8 over 8 without),
// one tree from a proportional sample, the method parameters of a
// three-class response, the control-value rules, documents that xmllint
// accepts, and trees grown without the rows that miss a predictor,
// against scikit-learn (black box, make_rpart_node_fixture.py).
#include "DQKBackingFileBuf.h"
#include "DQKPipeline.h"
#include "DQKProcRpart.h"
#include "node_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace nodetest;

namespace {
// Two predictors, x1 and x2, and one numeric response y. The identity term matrix gives one term
// per predictor and no interaction. The names must match the column names that the trainings below
// give their buffers.
MiningModel describe() {
  MiningModel m;
  strVector names{String("x1"), String("x2")};
  m.termMatrix = TMatrix<long>(2, 2, names, names);
  m.termMatrix.set(0);
  m.termMatrix(0, 0) = m.termMatrix(1, 1) = 1;
  m.variableStats = TMatrix<double>(2, 4);
  FactorInfo y;
  y.name = "y";
  m.responses.push_back(y);
  m.responseStats = TMatrix<double>(1, 4);
  return m;
}

// The process id keeps test processes running side by side apart. rand() alone would not, since
// without a seed it gives the same sequence in every process.
std::string tempPath(const char* what) {
  return "/tmp/dqk_rpart_" + std::string(what) + "_" + std::to_string(getpid()) + "_" + std::to_string(rand());
}

// Rows (x1, x2, y): y a step function of x1 plus a little of x2.
std::string writeRows(long n) {
  std::string path = tempPath("rows");
  std::ofstream f(path, std::ios::binary);
  // 7 has no common factor with 20, nor 3 with 11, so x1 runs through 0..19 and x2 through 0..10,
  // and a pair repeats only after 220 rows. Row i = 3 has x1 = 21 % 20 = 1 and x2 = 9, so y = 1 +
  // 0.9 = 1.9.
  for (long i = 0; i < n; ++i) {
    const double x1 = (double)((i * 7) % 20), x2 = (double)((i * 3) % 11);
    for (double x : {x1, x2, (x1 < 10 ? 1.0 : 5.0) + 0.1 * x2}) {
      uint64_t b;
      std::memcpy(&b, &x, 8);
      // Most significant byte first, whatever the byte order of the machine: k = 0 shifts by 56, k
      // = 7 by 0. The value 1.0 starts with the bytes 3F F0.
      for (int k = 0; k < 8; ++k) f.put((char)(b >> (56 - 8 * k)));
    }
  }
  return path;
}

// One complete training run, done in the constructor. The buffer and the pipeline end with the
// constructor, so a test may read the node's results afterwards but must not run it again.
struct Training {
  DQKProcRpart node;
  std::string error, doc, file;
  template <class F> Training(long rows, long chunk, F configure) {
    std::string path = writeRows(rows);
    file = tempPath("doc");
    DQKBackingFileBuf buf;
    buf.setNumRows(chunk);
    buf.setNumColumns(3);
    buf.setColumnName(0, "x1");
    buf.setColumnName(1, "x2");
    buf.setColumnName(2, "y");
    buf.setBackingFileName(path.c_str());
    buf.setBackingFileTotalRows(rows);
    set(&node, "num.rows", (double)chunk);
    node.setModel(describe());
    set(&node, "XMLFile", file);
    set(&node, "seed", 5.0);
    set(&node, "min.size", 10.0);
    set(&node, "min.cut", 3.0);
    // Runs after the defaults above and before init, so a test can override any of them and the
    // node still sees the values in time.
    configure(node);
    node.setInputBuf(0, &buf);
    DQKPipeline pipe;
    pipe.addBuf(&buf);
    pipe.addProc(&node);
    pipe.init();
    pipe.execute(100000);
    error = node.getError() ? node.getError() : "";
    // If the node wrote no file, the stream does not open and doc stays empty. The refused
    // max.rows case relies on this.
    std::ifstream in(file);
    doc.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(path.c_str());
  }
  // The document outlives the constructor because the tests run xmllint on it; the row file is
  // already gone by then.
  ~Training() { unlink(file.c_str()); }
  long trees() const {
    long k = 0;
    // The search resumes one character past each hit, so no tag is counted twice. The closing tag
    // has a slash after its bracket and does not match.
    for (size_t at = doc.find("<TreeModel"); at != std::string::npos; at = doc.find("<TreeModel", at + 1)) ++k;
    return k;
  }
};
}  // namespace

TEST(RpartNode, TreesPerChunk) {
  const struct {
    long chunks, written;
    std::uint64_t read;
  } cases[] = {{12, 10, 13}, {8, 8, 8}};
  // With 12 chunks the node reads 12 + 1 = 13 and writes 10 trees; with 8 it reads and writes 8,
  // with no second reading.
  for (const auto& c : cases) {
    Training r(30 * c.chunks, 30, [](DQKProcRpart&) {});
    EXPECT_EQ(r.error, "") << c.chunks;
    EXPECT_EQ(r.trees(), c.written) << c.chunks;
    EXPECT_EQ(r.node.m_chunks, c.read) << c.chunks;  // one chunk re-read for the final choice
    EXPECT_EQ(std::system(("xmllint --noout " + r.file).c_str()), 0);
  }
}

// max.rows 100 over 1000 rows in chunks of 100: each chunk gives its share
// (100 - stored) / (1000 - position) of its rows, about 10.
TEST(RpartNode, OneTreeFromAProportionalSample) {
  Training r(1000, 100, [](DQKProcRpart& n) {
    set(&n, "n.trees", 0.0);
    set(&n, "max.rows", 100.0);
  });
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.trees(), 1);
  // The sample size is checked as a range: the cap of 100 is strict, while a shortfall of up to 10
  // rows is accepted.
  EXPECT_LE(r.node.m_stored, 100);
  EXPECT_GE(r.node.m_stored, 90);
  EXPECT_EQ(r.node.m_x.nrow(), 100u);  // never more than max.rows held
  EXPECT_EQ(std::system(("xmllint --noout " + r.file).c_str()), 0);
  Training bad(100, 50, [](DQKProcRpart& n) { set(&n, "max.rows", 0.0); });
  EXPECT_EQ(bad.error, "max.rows must be a positive number of rows, not 0");
  EXPECT_EQ(bad.doc, "");
}

// Calls the method on fields filled by hand, without a pipeline. Responses are class codes counted
// from 1, and class 2 has no row.
TEST(RpartNode, MethodParametersOfThreeClasses) {
  DQKProcRpart n;
  n.m_method = 1;
  n.m_ncat.assign({0, 3});
  n.m_y = TMatrix<double>(5UL, 1UL);
  n.m_w = TMatrix<double>(5UL, 1UL);
  const double y[] = {1, 3, 3, 1, 3}, w[] = {1, 2, 1, 0.5, 0.5};
  for (unsigned long i = 0; i < 5; ++i) n.m_y(i, 0) = y[i], n.m_w(i, 0) = w[i];
  const dVector p = n.methodParameters(5);
  // First the weighted class shares: class 1 has 1 + 0.5 = 1.5 of the total weight 5, class 3 has
  // 2 + 1 + 0.5 = 3.5, and the absent class 2 gets 0. Plain row counts would give 2/5 and 3/5, so
  // the weights are really tested. Then come a 3 by 3 table, 0 on the diagonal and 1 elsewhere,
  // and a final 1: 3 + 9 + 1 = 13 values.
  const std::vector<double> want = {1.5 / 5, 0, 3.5 / 5, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1};
  ASSERT_EQ(p.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) EXPECT_DOUBLE_EQ(p[k], want[k]) << k;
}

TEST(RpartNode, ControlValueRules) {
  const struct {
    double minSize, minCut, cp, minDev;
    // Expected results: size 1 is raised to 2 and size 0 becomes 10. A cut above half the size
    // comes down to that half (7 to 1, 9 to 5), while 7 with size 20 stays. A cp of -1 becomes
    // 0.01; a min.dev of 0 becomes 0.01, but -1 is kept.
    double wantSize, wantCut, wantCp, wantDev;
  } cases[] = {{1, 7, 0.01, -1, 2, 1, 0.01, -1}, {0, 9, 0.01, -1, 10, 5, 0.01, -1}, {20, 7, -1, 0, 20, 7, 0.01, 0.01}};
  for (const auto& c : cases) {
    Training r(60, 30, [&c](DQKProcRpart& n) {
      set(&n, "n.trees", 3.0);
      set(&n, "keep.best", 5.0);
      set(&n, "min.size", c.minSize);
      set(&n, "min.cut", c.minCut);
      set(&n, "cp", c.cp);
      set(&n, "min.dev", c.minDev);
    });
    // n.trees asks for 3 and keep.best for 5; the node is expected to end up with 5.
    EXPECT_EQ(r.node.m_nTrees, 5u);
    EXPECT_EQ(r.node.m_opt[0], c.wantSize);
    EXPECT_EQ(r.node.m_opt[1], c.wantCut);
    EXPECT_EQ(r.node.m_opt[2], c.wantCp);
    EXPECT_EQ(r.node.m_opt[8], c.wantDev);
  }
}

namespace {
// The fixture of make_rpart_node_fixture.py: name, count, values.
std::map<std::string, std::vector<double>> sklearnFixture() {
  // A fixture that cannot be opened gives an empty map, and the at() calls of the test then throw.
  std::map<std::string, std::vector<double>> f;
  std::ifstream in(std::string(VOREL_TEST_DIR) + "/rpart_node_sklearn.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    // The count is read only to step past it. Values are taken as words because stream extraction
    // into a double does not reliably accept "nan".
    std::string name, count, word;
    s >> name >> count;
    std::vector<double> values;
    while (s >> word) values.push_back(std::strtod(word.c_str(), nullptr));  // "nan" for a missing x2
    f[name] = values;
  }
  return f;
}

// The nodes of each TreeModel of a document, in document order: (score,
// recordCount, is a leaf).
struct TreeNode {
  double score;
  long count;
  bool leaf;
};
std::vector<std::vector<TreeNode>> treesOf(const std::string& doc) {
  std::vector<std::vector<TreeNode>> trees;
  // Relies on id, score and recordCount standing first and in this order. A node is taken for a
  // leaf when a True element directly follows its opening tag.
  const std::regex node("<Node id=\"[0-9]+\" score=\"([^\"]+)\" recordCount=\"([0-9]+)\"[^>]*>\\s*(<True/>)?");
  for (size_t at = doc.find("<TreeModel"); at != std::string::npos; at = doc.find("<TreeModel", at + 1)) {
    // Cutting the text at the closing tag keeps the nodes of later trees out of this one.
    const size_t end = doc.find("</TreeModel>", at);
    const std::string text = doc.substr(at, end - at);
    trees.emplace_back();
    for (std::sregex_iterator m(text.begin(), text.end(), node), e; m != e; ++m)
      trees.back().push_back({std::strtod((*m)[1].str().c_str(), nullptr), std::stol((*m)[2].str()), (*m)[3].matched});
  }
  return trees;
}

// A tree of the document against scikit-learn's tree of the same rows: the
// root's count and mean, and the leaves' counts and means.
void expectSklearnTree(const std::vector<TreeNode>& tree, const std::map<std::string, std::vector<double>>& f,
                       const std::string& name) {
  SCOPED_TRACE(name);
  // Guards tree[0] below. A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_FALSE(tree.empty());
  EXPECT_EQ(tree[0].count, (long)f.at(name + "_root")[0]);
  EXPECT_NEAR(tree[0].score, f.at(name + "_root")[1], 1e-9);
  std::vector<std::pair<double, long>> leaves;
  for (const TreeNode& t : tree)
    if (t.leaf) leaves.push_back({t.score, t.count});
  // Sorting by mean, then count, makes the comparison independent of the order of leaves in the
  // document. The fixture must list its leaves by increasing mean.
  std::sort(leaves.begin(), leaves.end());
  const std::vector<double>& counts = f.at(name + "_leaf_counts");
  const std::vector<double>& means = f.at(name + "_leaf_means");
  ASSERT_EQ(leaves.size(), counts.size());
  for (size_t k = 0; k < leaves.size(); ++k) {
    EXPECT_EQ(leaves[k].second, (long)counts[k]) << k;
    EXPECT_NEAR(leaves[k].first, means[k], 1e-9) << k;
  }
}

// Trains on the fixture's 1,200 rows (40 of them missing x2) through a
// backing file.
struct FixtureTraining {
  DQKProcRpart node;
  std::string error, doc, file, information;
  // trees = 0 asks for a single tree. With maxRows left at 0, max.rows becomes 2000 for that tree,
  // more than the 1,200 rows, so nothing is sampled away; with per-chunk trees it becomes the
  // chunk size.
  FixtureTraining(const std::map<std::string, std::vector<double>>& f, long chunk, double trees, double maxRows = 0) {
    const std::vector<double>&x1 = f.at("x1"), &x2 = f.at("x2"), &y = f.at("y");
    const std::string path = tempPath("fixture");
    {
      // The inner block closes the stream, so every byte is in the file before the buffer reads
      // it. A missing x2 is written as the bits of its NaN.
      std::ofstream out(path, std::ios::binary);
      for (size_t i = 0; i < y.size(); ++i)
        for (double x : {x1[i], x2[i], y[i]}) {
          uint64_t b;
          std::memcpy(&b, &x, 8);
          for (int k = 0; k < 8; ++k) out.put((char)(b >> (56 - 8 * k)));
        }
    }
    file = tempPath("doc");
    DQKBackingFileBuf buf;
    buf.setNumRows(chunk);
    buf.setNumColumns(3);
    buf.setColumnName(0, "x1");
    buf.setColumnName(1, "x2");
    buf.setColumnName(2, "y");
    buf.setBackingFileName(path.c_str());
    buf.setBackingFileTotalRows((long)y.size());
    set(&node, "num.rows", (double)chunk);
    node.setModel(describe());
    set(&node, "XMLFile", file);
    set(&node, "seed", 5.0);
    set(&node, "min.size", 20.0);
    set(&node, "min.cut", 7.0);
    set(&node, "cp", 0.0);
    set(&node, "max.depth", 3.0);
    set(&node, "n.trees", trees);
    set(&node, "max.rows", maxRows > 0 ? maxRows : trees == 0 ? 2000.0 : (double)chunk);
    node.setInputBuf(0, &buf);
    DQKPipeline pipe;
    pipe.addBuf(&buf);
    pipe.addProc(&node);
    pipe.init();
    pipe.execute(100000);
    error = node.getError() ? node.getError() : "";
    // Joins all messages, whatever their severity, so that a test can search them as one text.
    for (int i = 0; i < node.getNumMessages(); ++i)
      information += std::string(node.getMessage(i)) + ";";
    std::ifstream in(file);
    doc.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(path.c_str());
  }
  ~FixtureTraining() { unlink(file.c_str()); }
};
}  // namespace

// Rows missing a predictor are left out (use.surrogate 0): one tree of the
// whole input and one tree per chunk of 400 are those scikit-learn grows
// on the complete rows alone.
TEST(RpartNode, RowsMissingAPredictorAreLeftOut) {
  const auto f = sklearnFixture();
  ASSERT_EQ(f.at("y").size(), 1200UL);
  FixtureTraining one(f, 100, 0);
  EXPECT_EQ(one.error, "");
  const auto single = treesOf(one.doc);
  ASSERT_EQ(single.size(), 1UL);
  expectSklearnTree(single[0], f, "all");
  EXPECT_EQ(one.node.m_missingRows, 40);
  EXPECT_NE(one.information.find("Data set has 40 rows with one or more missing values"), std::string::npos)
      << one.information;
  // 1,200 rows in chunks of 400 give three trees, compared with the fixture's chunk0 to chunk2.
  // The 40 missing rows are a total over the chunks.
  FixtureTraining chunks(f, 400, 3);
  EXPECT_EQ(chunks.error, "");
  const auto perChunk = treesOf(chunks.doc);
  ASSERT_EQ(perChunk.size(), 3UL);
  for (size_t c = 0; c < 3; ++c) expectSklearnTree(perChunk[c], f, "chunk" + std::to_string(c));
  EXPECT_EQ(chunks.node.m_missingRows, 40);
  // A sample of 600 rows is drawn from the complete rows only.
  FixtureTraining sampled(f, 100, 0, 600);
  EXPECT_EQ(sampled.error, "");
  const auto drawn = treesOf(sampled.doc);
  ASSERT_EQ(drawn.size(), 1UL);
  // The root counts every stored row, so no sampled row was dropped when the tree was grown.
  EXPECT_EQ(drawn[0][0].count, sampled.node.m_stored);
  EXPECT_GE(sampled.node.m_stored, 590);
  EXPECT_LE(sampled.node.m_stored, 600);
  EXPECT_EQ(sampled.node.m_missingRows, 40);
  const std::vector<double>& x2 = f.at("x2");
  // NaN has no place in the ordering of a multiset, so missing values are kept out. The count of
  // exactly 1 below also needs each complete x2 to be unique in the fixture.
  std::multiset<double> complete;
  for (size_t i = 0; i < x2.size(); ++i)
    if (!std::isnan(x2[i])) complete.insert(x2[i]);
  // Stops at m_stored, since m_x can have more rows than were filled. Column 1 is x2, the
  // predictor with the missing values.
  for (long i = 0; i < sampled.node.m_stored; ++i)
    EXPECT_EQ(complete.count(sampled.node.m_x((unsigned long)i, 1)), 1UL) << i;  // a complete input row
}
