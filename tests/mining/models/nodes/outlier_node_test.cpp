// The outlier node through its factory over a backing-file buffer (read
// four times): planted outliers flagged, the chi-square threshold against
// SciPy's chi2.ppf (black box), the output selections and counts, a
// constant column dropped, and an input that cannot be read again (a
// buffer in memory, a file-backed buffer being written) refused at init.
#include "DQKBackingFileBuf.h"
#include "DQKPipeline.h"
#include "node_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace nodetest;

namespace {
// Counts what reaches it: rows, and the flag column's "yes" rows.
class Sink : public DQKProc {
public:
  long flagColumn = -1, rows = 0, yes = 0;
  std::set<long> yesIndex;
  long indexColumn = -1;
  void execute() override {
    long n = executeRequestRows();
    if (n < 0) return;
    DQKBufReader* r = getInputBufReader(0);
    for (long i = 0; i < n; ++i) {
      ++rows;
      if (flagColumn >= 0) {
        const char* s = r->getString(i, flagColumn);
        if (s && std::string(s) == "yes") {
          ++yes;
          if (indexColumn >= 0) yesIndex.insert((long)r->getDouble(i, indexColumn));
        }
      }
    }
    executeReleaseRows(n);
  }
};

// Writes its rows, all in one call.
class Feeder : public DQKProc {
public:
  std::vector<std::vector<double>> rows;
  void execute() override {
    long n = executeRequestRows();
    if (n < 0) return;
    n = std::min(n, (long)rows.size() - (long)getRowsDone());
    DQKBufWriter* w = getOutputBufWriter(0);
    for (long i = 0; i < n; ++i)
      for (int c = 0; c < 3; ++c) w->setDouble(i, c, rows[(size_t)(getRowsDone() + i)][(size_t)c]);
    executeReleaseRows(n);
    if (getRowsDone() >= (int64_t)rows.size()) {
      setDone(1);
      w->setEOF();
    }
  }
};

// 400 rows of three correlated columns from a fixed linear congruential
// stream, rows 10, 200 and 333 moved far out, row 50 with an NA.
std::vector<std::vector<double>> data(bool constantThird) {
  std::vector<std::vector<double>> rows;
  uint64_t s = 12345;
  auto u = [&] {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return ((s >> 11) + 0.5) / 9007199254740992.0;
  };
  for (int i = 0; i < 400; ++i) {
    double z1 = std::sqrt(-2 * std::log(u())) * std::cos(6.283185307179586 * u());
    double z2 = std::sqrt(-2 * std::log(u())) * std::cos(6.283185307179586 * u());
    double z3 = std::sqrt(-2 * std::log(u())) * std::cos(6.283185307179586 * u());
    rows.push_back({z1, 0.6 * z1 + 0.8 * z2, constantThird ? 4.0 : z3});
  }
  for (int k : {10, 200, 333}) rows[k][0] += 12, rows[k][1] -= 9;
  rows[50][1] = NAN;
  return rows;
}

std::string writeFile(const std::vector<std::vector<double>>& rows) {
  std::string path = "/tmp/dqk_outlier_" + std::to_string(getpid()) + "_" + std::to_string(rand());
  std::ofstream f(path, std::ios::binary);
  for (const auto& row : rows)
    for (double x : row) {
      uint64_t b;
      std::memcpy(&b, &x, 8);
      for (int i = 0; i < 8; ++i) f.put((char)(b >> (56 - 8 * i)));
    }
  return path;
}

struct Result {
  std::vector<std::string> messages;
  long written = 0, yes = 0;
  std::set<long> yesIndex;
  std::string error;
  bool has(const std::string& m) const {
    for (const auto& x : messages)
      if (x.find(m) != std::string::npos) return true;
    return false;
  }
};

// The input: a row file read back (kFile), a buffer in memory (kMemory) or
// a file-backed buffer written in the same run (kWritten), both fed by a
// source node.
enum Input { kFile, kMemory, kWritten };

Result run(const std::vector<std::vector<double>>& rows, double threshold, const char* which, Input kind = kFile) {
  Result res;
  std::string path = writeFile(rows);
  const std::string written = path + ".w";
  const bool memory = kind != kFile;  // fed by a source node
  DQKBackingFileBuf fileBuf;
  DQKMemoryBuf memBuf, out;
  DQKBuf* in = kind == kMemory ? (DQKBuf*)&memBuf : (DQKBuf*)&fileBuf;
  in->setNumRows(100);
  in->setNumColumns(3);
  for (int c = 0; c < 3; ++c) in->setColumnName(c, ("v" + std::to_string(c)).c_str());
  fileBuf.setBackingFileName(kind == kWritten ? written.c_str() : path.c_str());
  fileBuf.setBackingFileTotalRows((int64_t)rows.size());
  out.setNumRows(100);
  out.setNumColumns(6);
  for (int c = 0; c < 5; ++c) out.setColumnType(c, DQKBuf::DOUBLE);
  out.setColumnType(5, DQKBuf::FACTOR);
  void* made = nullptr;
  factory("dqk_s_create_DQKProcOutlier")(&made);
  DQKProc* node = static_cast<DQKProc*>(made);
  set(node, "num.rows", 50.0);
  for (int c = 0; c < 3; ++c) set(node, "define.calc.column", (double)c);
  {
    Prop levels("n");
    levels.num = 1;
    Linked p("set.factor.column.levels", &levels);
    p.num = -1;
    node->setProperty(&p);
  }
  if (threshold >= 0) set(node, "outlier.threshold", threshold);
  if (which) {
    Prop w("output.which.rows");
    w.text = which;
    node->setProperty(&w);
  }
  node->setInputBuf(0, in);
  node->setOutputBuf(0, &out);
  Sink sink;
  sink.flagColumn = 5;
  sink.indexColumn = 4;
  sink.setNumRows(100);
  sink.setInputBuf(0, &out);
  Feeder feeder;  // memory input: a source node writing the rows
  if (memory) {
    feeder.rows = rows;
    feeder.setNumRows(100);
    feeder.setOutputBuf(0, in);
  }
  DQKPipeline pipe;
  pipe.addBuf(in);
  pipe.addBuf(&out);
  pipe.addProc(node);
  pipe.addProc(&sink);
  if (memory) pipe.addProc(&feeder);
  pipe.init();
  pipe.execute(1000000);
  for (int i = 0; i < node->getNumMessages(); ++i) res.messages.push_back(node->getMessage(i));
  res.error = node->getError() ? node->getError() : "";
  res.written = sink.rows;
  res.yes = sink.yes;
  res.yesIndex = sink.yesIndex;
  delete node;
  unlink(path.c_str());
  unlink(written.c_str());
  return res;
}
}  // namespace

TEST(OutlierNode, FlagsPlantedOutliersAtTheChiSquareThreshold) {
  Result r = run(data(false), -1, nullptr);
  EXPECT_EQ(r.error, "");
  // SciPy: chi2.ppf(0.95, 3) = 7.814727903251179.
  EXPECT_TRUE(r.has("number vars=3, threshold=0.95, chi square distance threshold=7.81473")) << r.messages.size();
  EXPECT_TRUE(r.has("found "));
  EXPECT_EQ(r.written, 400);
  // Rows 10, 200, 333 (1-based indexes within their chunks of 50: 11, 1, 34).
  for (long idx : {11L, 1L, 34L}) EXPECT_TRUE(r.yesIndex.count(idx)) << idx;
  EXPECT_LT(r.yes, 60);  // about 5 % of the rest, plus the three
}

TEST(OutlierNode, ThresholdClampsAndSelections) {
  Result hi = run(data(false), 1.5, "outliers");
  EXPECT_TRUE(hi.has("threshold=0.99, chi square distance threshold=11.3449"));
  EXPECT_EQ(hi.written, hi.yes);  // outliers only
  Result lo = run(data(false), 0, "non.outliers");
  EXPECT_TRUE(lo.has("threshold=0.01, chi square distance threshold=0.114832"));
  EXPECT_EQ(lo.yes, 0);
  // The NA row is counted but written neither way.
  Result all = run(data(false), 0, nullptr);
  EXPECT_EQ(all.written, 400);
  EXPECT_EQ(lo.written + all.yes, 399);
  EXPECT_TRUE(lo.has(", 1 NA rows"));
}

TEST(OutlierNode, ConstantColumnDroppedAndPlainBufferRefused) {
  Result r = run(data(true), -1, nullptr);
  EXPECT_TRUE(r.has("ignoring column v2 - variance too small"));
  // Two columns left: chi2.ppf(0.95, 2) = 5.991464547107979.
  EXPECT_TRUE(r.has("number vars=2, threshold=0.95, chi square distance threshold=5.99146"));
  // Refused before a row is read, in words, instead of failing to rewind
  // at the end of the first pass.
  for (Input kind : {kMemory, kWritten}) {
    Result refused = run(data(false), -1, nullptr, kind);
    EXPECT_EQ(refused.error, notReadAgain(0, kind == kWritten));
    EXPECT_EQ(refused.written, 0);
    EXPECT_FALSE(refused.has("number vars="));
  }
}

// A column that repeats another (or its negative) makes the robust
// covariance singular: the Mahalanobis distance is undefined there.  Before,
// the factor of the singular matrix went through and every row came out an
// outlier at distances near 1e16; now the level is scored NA with a warning.
// A column merely close to another keeps its distances.
TEST(OutlierNode, CollinearColumnsScoreTheLevelNA) {
  const struct {
    const char* name;
    double copy, noise;  // column 2 = copy * column 0 + noise * column 2
    bool singular;
  } cases[] = {
      {"same", 1, 0, true},
      {"negated", -1, 0, true},
      {"near", 1, 0.1, false},
  };
  for (const auto& c : cases) {
    std::vector<std::vector<double>> rows = data(false);
    for (auto& row : rows) row[2] = c.copy * row[0] + c.noise * row[2];
    Result r = run(rows, -1, nullptr);
    EXPECT_EQ(r.error, "") << c.name;
    EXPECT_EQ(r.written, 400) << c.name;
    const bool warned = r.has("the covariance matrix is singular (collinear columns) -- all will be classified as NA");
    EXPECT_EQ(warned, c.singular) << c.name;
    if (c.singular) {
      EXPECT_EQ(r.yes, 0) << c.name;
      EXPECT_TRUE(r.has("found 0 outlier rows, 0 non-outlier rows, 400 NA rows")) << c.name;
    } else {
      for (long idx : {11L, 1L, 34L}) EXPECT_TRUE(r.yesIndex.count(idx)) << c.name << " " << idx;
      EXPECT_LT(r.yes, 60) << c.name;
    }
  }
}

// Each level's estimator keeps a quantile sketch of every column, about
// 1.4 MB a column, all of it written when it is made: 10^4 levels of three
// columns (44 GB) had the session killed by the system at 23 GB.  A level
// count that memory cannot hold is refused at init, before anything is
// allocated; a few levels are not.
TEST(OutlierNode, LevelCountsBeyondMemoryRefusedAtInit) {
  const struct {
    double levels;
    const char* error;  // the start of the error; empty: none
  } cases[] = {
      {1e9, "problem allocating memory: 1000000000 levels of 3 columns need 4.39e+06 GB, "},
      {1e6, "problem allocating memory: 1000000 levels of 3 columns need 4.39e+03 GB, "},
      {5, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.levels);
    DQKMemoryBuf in, out;
    in.setNumRows(10);
    in.setNumColumns(4);
    out.setNumRows(10);
    out.setNumColumns(7);
    void* made = nullptr;
    factory("dqk_s_create_DQKProcOutlier")(&made);
    DQKProc* node = static_cast<DQKProc*>(made);
    for (int col = 0; col < 3; ++col) set(node, "define.calc.column", (double)col);
    Prop count("n");
    count.num = c.levels;
    Linked levels("set.factor.column.levels", &count);
    levels.num = 3;
    node->setProperty(&levels);
    node->setInputBuf(0, &in);
    node->setOutputBuf(0, &out);
    node->init();
    const std::string e = node->getError() ? node->getError() : "";
    // a count that fits passes the memory check; the input in memory is
    // what is refused next
    EXPECT_EQ(e.rfind(*c.error ? c.error : notReadAgain(0), 0), 0u) << e;
    delete node;
  }
}
