// The principal-components node and its scoring node through their
// factories over backing-file buffers in several chunk sizes: variances
// and loadings against numpy's eigh of cov and corrcoef (black box, up to
// sign), the kept share on covariances proportional to diag(6, 3, 1), the
// document whole or not at all (getter and file), scores against numpy
// appended after earlier outputs, and a model text told from a file name
// by its content.
#include "DQKBackingFileBuf.h"
#include "DQKPipeline.h"
#include "prcompfit.h"
#include "node_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace nodetest;

namespace {
const std::vector<std::vector<double>> kData = {{1, 2, 0.5}, {2, 1, 1.5}, {3, 5, 2},   {4, 3, 2.5},  {5, 7, 2},
                                                {6, 4, 4},   {7, 8, 3.5}, {8, 6, 5},   {9, 9, 4.5},  {10, 12, 6}};

// Hadamard columns times sqrt(6), sqrt(3), 1, twice: covariance (8/7) diag(6, 3, 1).
std::vector<std::vector<double>> diagonal() {
  const double h[4][3] = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
  std::vector<std::vector<double>> rows;
  for (int r = 0; r < 8; ++r)
    rows.push_back({std::sqrt(6.0) * h[r % 4][0], std::sqrt(3.0) * h[r % 4][1], h[r % 4][2]});
  return rows;
}

std::string spec(const std::vector<const char*>& vars = {"a", "b", "c"}) {
  std::ostringstream s;
  s << "<?xml version=\"1.0\"?>\n<KRML><XTMetaData><ColumnDefinitions>";
  for (const char* v : vars) s << "<ColumnInfo name=\"" << v << "\" role=\"independent\"/>";
  s << "</ColumnDefinitions>";
  for (const char* v : vars)
    s << "<UnivariateStats field=\"" << v
      << "\"><NumericInfo mean=\"0\" minimum=\"0\" maximum=\"1\" standardDeviation=\"1\"/><Counts totalFreq=\"1\"/>"
         "</UnivariateStats>";
  s << "<MiningSchema>";
  for (const char* v : vars) s << "<MiningField name=\"" << v << "\"/>";
  s << "</MiningSchema></XTMetaData></KRML>\n";
  return s.str();
}

std::string tempPath(const char* what) {
  return "/tmp/dqk_prcomp_" + std::string(what) + "_" + std::to_string(getpid()) + "_" + std::to_string(rand());
}

std::string writeRows(const std::vector<std::vector<double>>& rows) {
  std::string path = tempPath("rows");
  std::ofstream f(path, std::ios::binary);
  for (const auto& row : rows)
    for (double x : row) {
      uint64_t b;
      std::memcpy(&b, &x, 8);
      for (int i = 0; i < 8; ++i) f.put((char)(b >> (56 - 8 * i)));
    }
  return path;
}

void setup(DQKBackingFileBuf& buf, const std::string& path, long chunk, long rows) {
  buf.setNumRows(chunk);
  buf.setNumColumns(3);
  for (int c = 0; c < 3; ++c) buf.setColumnName(c, std::string(1, (char)('a' + c)).c_str());
  buf.setBackingFileName(path.c_str());
  buf.setBackingFileTotalRows(rows);
}

struct Fit {
  std::string doc, error;
  DQKProc* node = nullptr;
  Fit(const std::vector<std::vector<double>>& rows, long chunk, double percent, double correlations,
      const std::string& model = spec()) {
    std::string path = writeRows(rows);
    DQKBackingFileBuf buf;
    setup(buf, path, chunk, (long)rows.size());
    void* made = nullptr;
    factory("dqk_s_create_DQKProcPrinComp")(&made);
    node = static_cast<DQKProc*>(made);
    set(node, "num.rows", (double)chunk);
    set(node, "model.krml", model);
    if (percent >= 0) set(node, "percent.var.explained", percent);
    set(node, "use.correlations", correlations);
    node->setInputBuf(0, &buf);
    DQKPipeline pipe;
    pipe.addBuf(&buf);
    pipe.addProc(node);
    pipe.init();
    pipe.execute(100000);
    error = node->getError() ? node->getError() : "";
    doc = getText(node, "fitted.model.pmml");
    unlink(path.c_str());
  }
  ~Fit() { delete node; }
};

void expectComponents(const PrinCompFit& f, const std::vector<double>& values, const std::vector<std::vector<double>>& vectors) {
  ASSERT_EQ(f.variances.nrow(), values.size());
  for (size_t k = 0; k < values.size(); ++k) {
    EXPECT_NEAR(f.variances(k), values[k], 1e-8) << k;  // numpy's 8 decimals
    const double sign = f.loadings(0, k) * vectors[k][0] < 0 ? -1 : 1;
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(sign * f.loadings(i, k), vectors[k][i], 1e-8) << k << " " << i;
  }
}
}  // namespace

// Two variables, one of them constant, have no correlations, and one row
// no covariances: the fit ended with no document and no error (with three
// the eigen routine already refused).  The covariances of a constant
// variable are 0 and fit (its component has variance 0).
TEST(PrinCompNode, UndefinedCorrelations) {
  const std::vector<std::vector<double>> constant = {{1, 2, 5}, {1, 4, 3}, {1, 7, 1}, {1, 8, 0}};
  Fit corr(constant, 10, 100, 1, spec({"a", "b"}));
  EXPECT_EQ(corr.error, "the correlations are not defined: a variable is constant or there is one row");
  Fit one({{1, 2, 5}}, 10, 100, 0, spec({"a", "b"}));
  EXPECT_EQ(one.error, "the covariances are not defined: there is one row");
  Fit cov(constant, 10, 100, 0, spec({"a", "b"}));
  EXPECT_EQ(cov.error, "");
  EXPECT_NE(cov.doc, "");
}

// numpy: eigh(cov(X.T)) and eigh(corrcoef(X.T)), largest first.
TEST(PrinCompNode, EigenOfCovarianceAndCorrelation) {
  for (long chunk : {10L, 4L, 3L}) {
    Fit cov(kData, chunk, 100, 0);
    EXPECT_EQ(cov.error, "");
    PrinCompFit c(cov.doc.c_str());
    expectComponents(c, {21.90526795, 1.71659085, 0.11425231},
                     {{-0.63020542, -0.69991259, -0.33610043},
                      {0.49833373, -0.69657582, 0.51618371},
                      {-0.59540291, 0.15781159, 0.78777591}});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.scale(i, 0), 1.0);
    EXPECT_NEAR(c.center(2, 0), 3.15, 1e-12);
    Fit cor(kData, chunk, 100, 1);
    PrinCompFit r(cor.doc.c_str());
    expectComponents(r, {2.74208049, 0.23717054, 0.02074897},
                     {{-0.59813574, -0.55721111, -0.57597693},
                      {0.16157715, -0.787809, 0.59434821},
                      {-0.78493724, 0.26243619, 0.5612493}});
    EXPECT_NEAR(r.scale(1, 0), 3.40098025, 1e-8);
    EXPECT_NEAR(r.totalVar, 3.0, 1e-12);
  }
}

// Eigenvalues (8/7)(6, 3, 1), total (8/7) 10: 50 % keeps one, 60 % two.
TEST(PrinCompNode, SharePicksTheComponents) {
  const struct {
    double percent;
    unsigned long kept;
  } cases[] = {{50, 1}, {60, 2}, {0, 3}, {150, 3}, {100, 3}};
  for (const auto& c : cases) {
    Fit f(diagonal(), 3, c.percent, 0);
    ASSERT_EQ(f.error, "") << c.percent;
    PrinCompFit m(f.doc.c_str());
    EXPECT_EQ(m.variances.nrow(), c.kept) << c.percent;
    EXPECT_NEAR(m.variances(0), 48.0 / 7, 1e-12);
    EXPECT_NEAR(m.totalVar, 80.0 / 7, 1e-12);  // also over dropped components
  }
}

TEST(PrinCompNode, DocumentWholeOrNotAtAll) {
  void* made = nullptr;
  factory("dqk_s_create_DQKProcPrinComp")(&made);
  DQKProc* fresh = static_cast<DQKProc*>(made);
  set(fresh, "model.krml", spec());
  EXPECT_EQ(getText(fresh, "fitted.model.pmml"), "");  // not fitted: no text, an error
  EXPECT_NE(fresh->getError(), nullptr);
  // An existing file is not truncated by a failed write...
  const std::string path = tempPath("doc");
  { std::ofstream(path) << "kept"; }
  set(fresh, "fitted.model.pmml", path);
  std::ifstream in(path);
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "kept");
  delete fresh;
  // ... and is replaced by a whole document, which xmllint accepts.
  Fit f(kData, 4, 100, 1);
  set(f.node, "fitted.model.pmml", path);
  std::ifstream again(path);
  std::string written((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, f.doc);
  EXPECT_EQ(std::system(("xmllint --noout " + path).c_str()), 0);
  // A directory that does not exist is a node error.
  set(f.node, "fitted.model.pmml", std::string("/nonexistent-dir/x.xml"));
  EXPECT_STREQ(f.node->getError(), "failed to write XML file");
  unlink(path.c_str());
}

namespace {
// Keeps every column's values.
class Sink : public DQKProc {
public:
  std::vector<std::vector<double>> values;
  std::vector<std::string> names;
  void execute() override {
    long n = executeRequestRows();
    if (n < 0) return;
    DQKBufReader* r = getInputBufReader(0);
    const long nc = r->getBuf()->getNumColumns();
    values.resize((size_t)nc);
    names.clear();
    for (long c = 0; c < nc; ++c) {
      names.push_back(r->getBuf()->getColumnName(c) ? r->getBuf()->getColumnName(c) : "");
      for (long i = 0; i < n; ++i) values[(size_t)c].push_back(r->getDouble(i, c));
    }
    executeReleaseRows(n);
  }
};

void defineOutput(DQKProc* node, int column, const char* type, const char* var) {
  Prop v("var");
  v.text = var;
  struct Link : Prop {
    Prop* nx;
    Link(const char* n, Prop* x) : Prop(n), nx(x) {}
    DQKPropertyInfo* getNextProp() override { return nx; }
  } t("type", &v), d("define.output", &t);
  t.text = type;
  d.num = column;
  node->setProperty(&d);
}

struct Scores {
  Sink sink;
  std::string error;
  Scores(const std::string& model) {
    std::string path = writeRows(kData);
    DQKBackingFileBuf in;
    setup(in, path, 4, 10);
    DQKMemoryBuf out;
    out.setNumRows(4);
    out.setNumColumns(1);
    void* made = nullptr;
    factory("dqk_s_create_DQKProcPrinCompPredict")(&made);
    DQKProc* node = static_cast<DQKProc*>(made);
    set(node, "num.rows", 4.0);
    set(node, "model.xml", model);
    defineOutput(node, 0, "copy", "b");
    node->setInputBuf(0, &in);
    node->setOutputBuf(0, &out);
    sink.setNumRows(4);
    sink.setInputBuf(0, &out);
    DQKPipeline pipe;
    pipe.addBuf(&in);
    pipe.addBuf(&out);
    pipe.addProc(node);
    pipe.addProc(&sink);
    pipe.init();
    pipe.execute(100000);
    for (int i = 0; i < node->getNumMessages(); ++i)
      if (node->getMessageSeverity(i) == 4) error += std::string(node->getMessage(i)) + ";";
    delete node;
    unlink(path.c_str());
  }
};
}  // namespace

// numpy: |((X - mean) / sd) @ v| of the first rows, v the eigenvectors of
// corrcoef(X.T).
TEST(PrinCompScoring, ScoresFollowEarlierOutputs) {
  Fit f(kData, 10, 100, 1);
  Scores s(f.doc);
  EXPECT_EQ(s.error, "");
  ASSERT_EQ(s.sink.names, (std::vector<std::string>{"", "Component1", "Component2", "Component3"}));
  EXPECT_EQ(s.sink.values[0][1], 1.0);  // the copy of b stays first
  const double want[3][3] = {{2.37603627, 0.29199696, 0.02284111},
                             {2.00993034, 0.33600031, 0.01030753},
                             {0.99082577, 0.36570532, 0.22165453}};
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(std::fabs(s.sink.values[(size_t)k + 1][(size_t)r]), want[r][k], 1e-7);
}

// A short text that names an existing file but starts with "<" is a
// document; a name that does not open is an error, not an empty model.
TEST(PrinCompScoring, DocumentOrFileByContent) {
  Fit f(kData, 10, 100, 1);
  const std::string path = tempPath("model");
  { std::ofstream(path) << f.doc; }
  Scores fromFile(path);
  EXPECT_EQ(fromFile.error, "");
  ASSERT_EQ(fromFile.sink.values.size(), 4UL);
  void* made = nullptr;
  factory("dqk_s_create_DQKProcPrinCompPredict")(&made);
  DQKProc* node = static_cast<DQKProc*>(made);
  set(node, "model.xml", path + ".absent");
  EXPECT_EQ(std::string(node->getError() ? node->getError() : ""), "cannot open model document file " + path + ".absent");
  delete node;
  unlink(path.c_str());
}
