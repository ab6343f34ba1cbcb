// The neural-network scoring node through its factory: a three-level
// classification network written as a document and read back by the node
// scores each row as (out1, out2, 1 - out1 - out2) under the level names,
// the outputs those of the network's own forward pass; the category is
// the likeliest level; a regression network writes its output under the
// response name; a document the reader refuses is a node error.
#include "DQKPipeline.h"
#include "neunetfit.h"
#include "node_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using namespace nodetest;

namespace {
// With classification set, y gets three levels and the network two outputs, the third share being
// what is left of 1; without levels y is a plain number with one output.
MiningModel describe(bool classification) {
  MiningModel m;
  strVector names{String("x1"), String("x2")};
  m.termMatrix = TMatrix<long>(2, 2, names, names);
  m.termMatrix.set(0);
  m.termMatrix(0, 0) = m.termMatrix(1, 1) = 1;
  // Columns 0 and 1 hold each input's low and high end: 0 to 10 for x1, -3 to 1 for x2. The finite
  // values in kRows stay inside these ranges.
  m.variableStats = TMatrix<double>(2, 4);
  m.variableStats(0, 0) = 0, m.variableStats(0, 1) = 10;
  m.variableStats(1, 0) = -3, m.variableStats(1, 1) = 1;
  FactorInfo y;
  y.name = "y";
  if (classification) y.levels = strVector{String("a"), String("b"), String("c")};
  m.responses.push_back(y);
  m.responseStats = TMatrix<double>(1, 4);
  m.responseStats(0, 0) = -2, m.responseStats(0, 1) = 6;
  return m;
}

NeuNetFit network(bool classification) {
  NeuNetFit f;
  f.setModel(describe(classification));
  f.init(1, 3, 2);
  std::vector<double> w((size_t)f.GetNumWeights());
  // Fixed weights from -0.5 to 0.5 make the scores repeatable without training: k = 0, 1, 2 give
  // -0.5, 0.2, -0.2. As 7 and 11 share no factor, any eleven weights in a row differ.
  for (size_t k = 0; k < w.size(); ++k) w[k] = 0.1 * (double)((7 * (long)k) % 11 - 5);
  f.SetWeights(w.data());
  return f;
}

class Source : public DQKProc {
public:
  std::vector<std::vector<double>> rows;
  void execute() override {
    long n = executeRequestRows();
    if (n < 0) return;
    // Caps the chunk at the rows left, so five rows in chunks of two go out as 2, 2 and 1 and the
    // index below stays inside rows.
    n = std::min(n, (long)rows.size() - (long)getRowsDone());
    DQKBufWriter* w = getOutputBufWriter(0);
    for (long i = 0; i < n; ++i)
      for (int c = 0; c < 2; ++c) w->setDouble(i, c, rows[(size_t)(getRowsDone() + i)][(size_t)c]);
    executeReleaseRows(n);
    // Tested after the release, when getRowsDone() counts this chunk too; the end of the data is
    // marked in the same call that writes the last row.
    if (getRowsDone() >= (int64_t)rows.size()) {
      setDone(1);
      w->setEOF();
    }
  }
};

class Sink : public DQKProc {
public:
  // Indexed by column, then row. Chunks are appended in order, so row i here is row i of kRows.
  std::vector<std::vector<double>> values;
  std::vector<std::string> labels;
  long labelColumn = -1;
  void execute() override {
    long n = executeRequestRows();
    if (n < 0) return;
    DQKBufReader* r = getInputBufReader(0);
    values.resize((size_t)r->getBuf()->getNumColumns());
    for (size_t c = 0; c < values.size(); ++c)
      for (long i = 0; i < n; ++i) {
        values[c].push_back(r->getDouble(i, (long)c));
        if ((long)c == labelColumn) {
          const char* s = r->getString(i, (long)c);
          // A null string still adds an entry, which keeps labels in step with the rows.
          labels.push_back(s ? s : "NA");
        }
      }
    executeReleaseRows(n);
  }
};

// Passes one output definition as a chain of three properties: define.output carries the column
// number, its next the type, and the last the variable name. They are built from the tail forward
// because each link stores a pointer to its successor.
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

// The fourth row has a missing x1, to show how a missing input is scored; the odd count leaves a
// short last chunk.
const std::vector<std::vector<double>> kRows = {{1, 0}, {4, -2}, {9, 0.5}, {NAN, 0}, {6, -1}};

// Runs source, scoring node and sink over kRows inside the constructor; afterwards the tests read
// only the sink's vectors and the error text.
struct Scores {
  Sink sink;
  std::string error;
  Scores(const std::string& doc, const std::vector<std::pair<const char*, const char*>>& outs, long labelColumn) {
    DQKMemoryBuf in, out;
    in.setNumRows(2);
    in.setNumColumns(2);
    in.setColumnName(0, "x1");
    in.setColumnName(1, "x2");
    out.setNumRows(2);
    out.setNumColumns((long)outs.size());
    // The category column must be a factor for the sink to read level names from it as strings; -1
    // means no such column.
    if (labelColumn >= 0) out.setColumnType(labelColumn, DQKBuf::FACTOR);
    Source src;
    src.rows = kRows;
    src.setNumRows(2);
    src.setOutputBuf(0, &in);
    void* made = nullptr;
    factory("dqk_s_create_DQKProcNeuNetPredict")(&made);
    DQKProc* node = static_cast<DQKProc*>(made);
    set(node, "num.rows", 2.0);
    set(node, "model.xml", doc);
    for (size_t k = 0; k < outs.size(); ++k) defineOutput(node, (int)k, outs[k].first, outs[k].second);
    node->setInputBuf(0, &in);
    node->setOutputBuf(0, &out);
    sink.labelColumn = labelColumn;
    sink.setNumRows(2);
    sink.setInputBuf(0, &out);
    DQKPipeline pipe;
    pipe.addBuf(&in);
    pipe.addBuf(&out);
    pipe.addProc(&src);
    pipe.addProc(node);
    pipe.addProc(&sink);
    pipe.init();
    pipe.execute(100000);
    // Copied into a string because the node that holds the message is deleted next.
    error = node->getError() ? node->getError() : "";
    delete node;
  }
};

std::string document(NeuNetFit& f) {
  std::ostringstream os;
  f.getXML(os);
  return os.str();
}
}  // namespace

TEST(NeuNetScoring, ClassProbabilitiesUnderTheLevelNames) {
  NeuNetFit f = network(true);
  Scores s(document(f), {{"probability", "a"}, {"probability", "b"}, {"probability", "c"}, {"category", "y"}}, 3);
  ASSERT_EQ(s.error, "");
  ASSERT_EQ(s.sink.values.size(), 4UL);
  NeuNetFit back(document(f).c_str());  // the network at the document's precision
  for (size_t i = 0; i < kRows.size(); ++i) {
    // A missing input must give a missing probability; the comparisons below would fail on NaN.
    if (std::isnan(kRows[i][0])) {
      EXPECT_TRUE(std::isnan(s.sink.values[0][i]));
      continue;
    }
    std::vector<double> in = kRows[i], out(2);
    back.CalculateOutputs(in.data(), out.data());
    const double p[3] = {out[0], out[1], 1 - out[0] - out[1]};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(s.sink.values[(size_t)k][i], p[k], 1e-12) << i;
    // On a tie the earlier level wins, and best 0, 1 or 2 maps to "a", "b" or "c".
    const int best = p[0] >= p[1] && p[0] >= p[2] ? 0 : p[1] >= p[2] ? 1 : 2;
    EXPECT_EQ(s.sink.labels[i], std::string(1, (char)('a' + best))) << i;
  }
}

TEST(NeuNetScoring, RegressionOutputAndBadDocument) {
  NeuNetFit f = network(false);
  Scores s(document(f), {{"fitted.value", "y"}}, -1);
  ASSERT_EQ(s.error, "");
  NeuNetFit back(document(f).c_str());
  std::vector<double> in = kRows[1], out(1);
  back.CalculateOutputs(in.data(), out.data());
  EXPECT_NEAR(s.sink.values[0][1], out[0], 1e-12);
  void* made = nullptr;
  factory("dqk_s_create_DQKProcNeuNetPredict")(&made);
  DQKProc* node = static_cast<DQKProc*>(made);
  set(node, "model.xml", std::string("<KRML><NeuralNetwork/></KRML>"));
  // The refusal shows as soon as the property is set, with no buffers, init or pipeline.
  EXPECT_NE(node->getError(), nullptr);
  delete node;
}
