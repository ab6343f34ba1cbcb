// The one-pass covariance node through its factory, in a pipeline behind a
// source of 2500 rows: entries against a direct two-pass computation of
// the sample covariance and Pearson correlation (a second method), in one
// chunk and in chunks of 1000, 1000 and 500.
#include "DQKPipeline.h"
#include "node_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace nodetest;

namespace {
// Writes its columns, `chunk` rows per call.
class Columns : public DQKProc {
public:
  std::vector<std::vector<double>> cols;
  long chunk = 1000000;
  void execute() override {
    long n = executeRequestRows();
    if (n < 0) return;
    const long total = (long)cols[0].size();
    n = std::min({n, total - (long)getRowsDone(), chunk});
    DQKBufWriter* w = getOutputBufWriter(0);
    for (size_t c = 0; c < cols.size(); ++c)
      for (long i = 0; i < n; ++i) w->setDouble(i, (long)c, cols[c][(size_t)(getRowsDone() + i)]);
    executeReleaseRows(n);
    if (getRowsDone() >= total) {
      setDone(1);
      w->setEOF();
    }
  }
};

double twoPass(const std::vector<double>& a, const std::vector<double>& b, bool cor) {
  std::vector<size_t> keep;
  for (size_t i = 0; i < a.size(); ++i)
    if (!std::isnan(a[i]) && !std::isnan(b[i])) keep.push_back(i);
  double ma = 0, mb = 0;
  for (size_t i : keep) {
    ma += a[i];
    mb += b[i];
  }
  ma /= keep.size();
  mb /= keep.size();
  double sab = 0, saa = 0, sbb = 0;
  for (size_t i : keep) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  return cor ? sab / std::sqrt(saa * sbb) : sab / (keep.size() - 1);
}

double entry(DQKProc* node, const char* what, long i, long j) {
  Prop second("next");
  second.num = (double)j;
  Linked p(what, &second);
  p.num = (double)i;
  node->getProperty(&p);
  return p.num;
}
}  // namespace

TEST(CovNode, MatchesTwoPassInAnyChunking) {
  // t0 = smooth, c0 = noisy, c1 = constant, and one NA row.
  std::vector<double> t0(2500), c0(2500), c1(2500, 3.0);
  for (int i = 0; i < 2500; ++i) {
    t0[i] = 1e6 + std::sin(i * 0.01) * 50 + i * 0.001;
    c0[i] = ((i * 7919) % 1009) / 1009.0 + 0.5 * std::sin(i * 0.01);
  }
  c0[1234] = NAN;
  for (long chunk : {2500L, 1000L}) {
    DQKMemoryBuf buf;
    buf.setNumRows(2500);
    buf.setNumColumns(3);
    for (int c = 0; c < 3; ++c) buf.setColumnType(c, DQKBuf::DOUBLE);
    Columns src;
    src.cols = {t0, c0, c1};
    src.chunk = chunk;
    src.setNumRows(2500);
    src.setOutputBuf(0, &buf);
    void* made = nullptr;
    factory("dqk_s_create_DQKProcCov")(&made);
    DQKProc* node = static_cast<DQKProc*>(made);
    set(node, "num.rows", (double)chunk);
    set(node, "define.target.column", 0.0);
    set(node, "define.correlation.column", 1.0);
    set(node, "define.correlation.column", 2.0);
    node->setInputBuf(0, &buf);
    DQKPipeline pipe;
    pipe.addBuf(&buf);
    pipe.addProc(&src);
    pipe.addProc(node);
    pipe.init();
    pipe.execute(100000);
    ASSERT_TRUE(node->isDone()) << (node->getError() ? node->getError() : "");
    Prop rows("total.rows.processed");
    node->getProperty(&rows);
    EXPECT_EQ(rows.num, 2499);  // the NA row is left out
    EXPECT_NEAR(entry(node, "cov.entry", 0, 0) / twoPass(t0, c0, false), 1, 1e-12) << chunk;
    EXPECT_NEAR(entry(node, "cor.entry", 0, 0), twoPass(t0, c0, true), 1e-12) << chunk;
    // A constant column: covariance 0, correlation undefined.
    EXPECT_NEAR(entry(node, "cov.entry", 0, 1), 0.0, 1e-9);
    EXPECT_TRUE(std::isnan(entry(node, "cor.entry", 0, 1)));
    EXPECT_TRUE(std::isnan(entry(node, "cov.entry", 5, 0)));
    delete node;
  }
}

TEST(CovNode, Refusals) {
  DQKMemoryBuf buf;
  buf.setNumRows(10);
  buf.setNumColumns(1);
  void* made = nullptr;
  factory("dqk_s_create_DQKProcCov")(&made);
  DQKProc* node = static_cast<DQKProc*>(made);
  node->setInputBuf(0, &buf);
  buf.init();
  node->init();
  EXPECT_STREQ(node->getError(), "no target columns have been defined for correlation calculation");
  // Printing before any chunk prints an empty result.
  set(node, "print.matrix", 0.0);
  delete node;
}

// A node set to chunks of no rows ("num.rows" 0 or below) was called for
// ever without moving on: a fit that never returned.  Now it stops with an
// error at its first call; the source before it is not concerned.
TEST(CovNode, ChunksOfNoRowsStopTheNode) {
  std::vector<double> a(50), b(50);
  for (int i = 0; i < 50; ++i) a[i] = i, b[i] = (i * 37) % 11;
  for (double rows : {0.0, -5.0, 7.0}) {
    SCOPED_TRACE(rows);
    DQKMemoryBuf buf;
    buf.setNumRows(50);
    buf.setNumColumns(2);
    Columns src;
    src.cols = {a, b};
    src.setNumRows(50);
    src.setOutputBuf(0, &buf);
    void* made = nullptr;
    factory("dqk_s_create_DQKProcCov")(&made);
    DQKProc* node = static_cast<DQKProc*>(made);
    set(node, "num.rows", rows);
    set(node, "define.target.column", 0.0);
    set(node, "define.correlation.column", 1.0);
    node->setInputBuf(0, &buf);
    DQKPipeline pipe;
    pipe.addBuf(&buf);
    pipe.addProc(&src);
    pipe.addProc(node);
    pipe.init();
    pipe.execute(100000);
    const std::string e = node->getError() ? node->getError() : "";
    if (rows < 1) {
      EXPECT_EQ(e, "can't run a proc with fewer than 1 row in a chunk: " + std::to_string((long)rows));
      EXPECT_EQ(node->getExecuteCount(), 1);
    } else {
      EXPECT_EQ(e, "");
      EXPECT_TRUE(node->isDone());
      EXPECT_NEAR(entry(node, "cov.entry", 0, 0), twoPass(a, b, false), 1e-12);
    }
    delete node;
  }
}
