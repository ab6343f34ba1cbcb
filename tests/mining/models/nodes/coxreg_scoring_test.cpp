// The Cox scoring node through its factory: risk = exp(eta) and
// riskSE = sqrt(risk x' H^-1 x) of centred rows against numpy (black box),
// survival exp(-H0(t) risk) from each row's stratum of the baseline table
// (1 before the stratum's first time, the last hazard after its last, a
// tabulated time's own hazard), a row missing its time dropped, and a
// model text told from a file name by its content.
#include "DQKPipeline.h"
#include "coxfit.h"
#include "node_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace nodetest;

namespace {
// The tests build a Cox model document in memory, score five fixed rows with the node the factory
// makes, and compare the columns it writes with known numbers. fittedDocument fills a CoxRegFit
// and serializes it; Scores wires Source, node and Sink through two buffers, runs the pipeline,
// and leaves the sink's values and the node's error text for the assertions. The expected arrays
// are indexed by input row, so they hold only for the rows listed in Scores and the coefficients
// in fittedDocument: change either and they must be computed again.
std::string stats(const char* field) {
  return std::string("<UnivariateStats field=\"") + field +
         "\"><NumericInfo mean=\"1\" minimum=\"0\" maximum=\"2\" standardDeviation=\"0.5\"/>"
         "<Counts totalFreq=\"20\"/></UnivariateStats>";
}

// statsmodels PHReg's coefficients and Hessian of a two-covariate fit,
// centre (0.1, 0.5), strata s with baseline rows (time, dead, risk,
// hazard, var(H), stratum), the last stratum of the input first.
std::string fittedDocument(bool strata) {
  std::string d =
      "<?xml version=\"1.0\"?>\n<KRML><XTMetaData><ColumnDefinitions>"
      "<ColumnInfo name=\"time\" role=\"dependent\"/><ColumnInfo name=\"status\" role=\"dependent\"/>"
      "<ColumnInfo name=\"x1\" role=\"independent\"/><ColumnInfo name=\"x2\" role=\"independent\"/>"
      "</ColumnDefinitions>" +
      stats("time") + stats("status") + stats("x1") + stats("x2") +
      "</XTMetaData><SurvivalModel type=\"CoxRegression\"><CovariateList><Predictor name=\"x1\"/>"
      "<Predictor name=\"x2\"/></CovariateList><SurvResponse event=\"status\" stop=\"time\"><EventCodes "
      "failure=\"1\" rightCensor=\"0\"/></SurvResponse><LinearModel><Term name=\"x1\"><TermVar value=\"x1\"/></Term>"
      "<Term name=\"x2\"><TermVar value=\"x2\"/></Term></LinearModel></SurvivalModel></KRML>\n";
  // The parsed skeleton gives the fit its columns, response and terms; the numbers are assigned to
  // its fields below, before getXML writes the document.
  CoxRegFit f(d.c_str());
  if (strata) f.strata = "s";
  const double beta[] = {2.911179989574878, -0.675641210615205};
  const double H[2][2] = {{2.0182890622983227, 0.9801343210480583}, {0.9801343210480583, 2.1713830728592542}};
  f.coefficients = TMatrix<double>(2);
  // The names tie the coefficients to their parameters; the Hessian and the centres get no names
  // here, so all three must keep the order x1, x2.
  f.coefficients.setRowNames(strVector{String("x1"), String("x2")});
  f.hessian = DoubleMatrix(2, 2);
  for (unsigned long i = 0; i < 2; ++i) {
    f.coefficients(i) = beta[i];
    for (unsigned long j = 0; j < 2; ++j) f.hessian(i, j) = H[i][j];
  }
  f.centers = TMatrix<double>(2);
  f.centers(0) = 0.1;
  f.centers(1) = 0.5;
  f.nobs = 20;
  // With stratum 2 ahead of stratum 1, a lookup that took the first block for stratum 1 would find
  // hazard 0.5 at time 2 instead of 0.2.
  const double rows[4][6] = {{1.5, 1, 5, 0.5, 0.01, 2}, {4, 1, 3, 0.9, 0.02, 2}, {1, 1, 10, 0.1, 0.01, 1}, {2, 1, 8, 0.2, 0.02, 1}};
  // Without strata the table has no stratum column and takes the array's rows 2 and 3: r = 0 reads
  // {1, 1, 10, 0.1, 0.01}.
  TMatrix<double> table(strata ? 4 : 2, strata ? 6 : 5);
  for (unsigned long r = 0; r < table.nrow(); ++r)
    for (unsigned long c = 0; c < table.ncol(); ++c) table(r, c) = rows[strata ? r : r + 2][c];
  f.setSurvival(table);
  std::ostringstream os;
  f.getXML(os);
  return os.str();
}

class Source : public DQKProc {
public:
  std::vector<std::vector<double>> rows;
  void execute() override {
    long n = executeRequestRows();
    if (n < 0) return;
    // The grant may exceed what is left: with five rows and chunks of 3, the second call has 2 to
    // write.
    n = std::min(n, (long)rows.size() - (long)getRowsDone());
    DQKBufWriter* w = getOutputBufWriter(0);
    for (long i = 0; i < n; ++i)
      for (int c = 0; c < 4; ++c) w->setDouble(i, c, rows[(size_t)(getRowsDone() + i)][(size_t)c]);
    // The release moves getRowsDone forward, so it follows the loop that indexes by the old count
    // and precedes the end test that needs the new one.
    executeReleaseRows(n);
    if (getRowsDone() >= (int64_t)rows.size()) {
      setDone(1);
      w->setEOF();
    }
  }
};

class Sink : public DQKProc {
public:
  // Stored by column: values[c][i] is output column c of row i, counted over all chunks.
  std::vector<std::vector<double>> values;
  void execute() override {
    long n = executeRequestRows();
    if (n < 0) return;
    DQKBufReader* r = getInputBufReader(0);
    values.resize((size_t)r->getBuf()->getNumColumns());
    for (size_t c = 0; c < values.size(); ++c)
      for (long i = 0; i < n; ++i) values[c].push_back(r->getDouble(i, (long)c));
    executeReleaseRows(n);
  }
};

// Sends one output definition as a chain: define.output with the column number, then type, then
// var. The chain lives on the stack, so the node can use it only during setProperty. var keeps no
// text, as the outputs defined here need no variable.
void defineOutput(DQKProc* node, int column, const char* type) {
  Prop v("var");
  struct Link : Prop {
    Prop* nx;
    Link(const char* n, Prop* x) : Prop(n), nx(x) {}
    DQKPropertyInfo* getNextProp() override { return nx; }
  } t("type", &v), d("define.output", &t);
  t.text = type;
  d.num = column;
  node->setProperty(&d);
}

// Runs a whole scoring job in its constructor. The node and the buffers are gone when it returns,
// so the tests read only sink.values and error.
struct Scores {
  Sink sink;
  std::string error;
  Scores(const std::string& model, const std::vector<const char*>& types, void (*setup)(DQKProc*)) {
    DQKMemoryBuf in, out;
    in.setNumRows(3);  // chunks of 3 and 2
    in.setNumColumns(4);
    const char* names[] = {"x1", "x2", "t", "s"};
    for (int c = 0; c < 4; ++c) in.setColumnName(c, names[c]);
    out.setNumRows(3);
    out.setNumColumns((long)types.size());
    Source src;
    // Row 0 lies at the centres, so its risk is exp(0) = 1 with standard error 0, and its time
    // precedes stratum 1's first. Row 1 hits the tabulated time 2, row 2 lies past the last time,
    // and row 3 hits stratum 2's first time, 1.5.
    src.rows = {{0.1, 0.5, 0.5, 1}, {1.0, 0.0, 2.0, 1}, {0.5, 1.5, 10, 1}, {0.3, 0.2, 1.5, 2}, {0.2, 0.2, NAN, 2}};
    src.setNumRows(3);
    src.setOutputBuf(0, &in);
    void* made = nullptr;
    factory("dqk_s_create_DQKProcCoxRegPredict")(&made);
    DQKProc* node = static_cast<DQKProc*>(made);
    set(node, "num.rows", 3.0);
    set(node, "model.xml", model);
    for (size_t k = 0; k < types.size(); ++k) defineOutput(node, (int)k, types[k]);
    // The survival time settings go in here, since init must already see them.
    if (setup) setup(node);
    node->setInputBuf(0, &in);
    node->setOutputBuf(0, &out);
    sink.setNumRows(3);
    sink.setInputBuf(0, &out);
    DQKPipeline pipe;
    pipe.addBuf(&in);
    pipe.addBuf(&out);
    pipe.addProc(&src);
    pipe.addProc(node);
    pipe.addProc(&sink);
    pipe.init();
    pipe.execute(100000);
    for (int i = 0; i < node->getNumMessages(); ++i)
      if (node->getMessageSeverity(i) == 4) error += std::string(node->getMessage(i)) + ";";
    delete node;
  }
};

// numpy: r = exp((X - c) @ b), sqrt(r * diag((X - c) H^-1 (X - c)')),
// exp(-H0 r) with H0 = 0, 0.2, 0.2, 0.5.
const double kRisk[] = {1.0, 19.25715338, 1.63040881, 2.19224988};
// Row 1 has x - c = (0.9, -0.5), so eta = 2.6201 + 0.3378 = 2.9579 and the risk is 19.257; x' H^-1
// x is 0.91925, and sqrt(19.257 * 0.91925) = 4.2074.
const double kRiskSE[] = {0.0, 4.20739734, 0.86809787, 0.49736642};
const double kSurvival[] = {1.0, 0.02124931, 0.72174617, 0.33416348};
}  // namespace

TEST(CoxScoring, RiskAndSurvivalByStratum) {
  Scores s(fittedDocument(true), {"risk", "riskSE", "survival"},
           [](DQKProc* n) { set(n, "survival.time.column", std::string("t")); });
  ASSERT_EQ(s.error, "");
  ASSERT_EQ(s.sink.values.size(), 3UL);
  // Five values for five rows: the dropped row keeps its place, and the missing time empties its
  // risk and riskSE too, although both covariates are present.
  ASSERT_EQ(s.sink.values[0].size(), 5UL);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(s.sink.values[0][i], kRisk[i], 1e-7) << i;
    EXPECT_NEAR(s.sink.values[1][i], kRiskSE[i], 1e-7) << i;
    EXPECT_NEAR(s.sink.values[2][i], kSurvival[i], 1e-8) << i;
  }
  for (size_t c = 0; c < 3; ++c) EXPECT_TRUE(std::isnan(s.sink.values[c][4]));  // no time: dropped
}

TEST(CoxScoring, FixedTimeAndRiskOnly) {
  // Unstratified table (times 1 and 2, hazards 0.1 and 0.2) at time 3.
  Scores fixed(fittedDocument(false), {"survival"}, [](DQKProc* n) { set(n, "survival.time", 3.0); });
  ASSERT_EQ(fixed.error, "");
  // Time 3 lies past the last tabulated time, so the hazard is 0.2 for every row and kSurvival
  // does not apply: row 3 gives exp(-0.2 * 2.19225) = 0.645.
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(fixed.sink.values[0][i], std::exp(-0.2 * kRisk[i]), 1e-7) << i;
  Scores risk(fittedDocument(false), {"risk", "riskSE"}, nullptr);
  ASSERT_EQ(risk.error, "");
  EXPECT_NEAR(risk.sink.values[1][1], kRiskSE[1], 1e-7);
  // The time column must be in the input.
  Scores none(fittedDocument(false), {"survival"}, [](DQKProc* n) { set(n, "survival.time.column", std::string("u")); });
  EXPECT_NE(none.error.find("time column u does not exist in the input data buffer"), std::string::npos) << none.error;
}

TEST(CoxScoring, DocumentOrFileByContent) {
  // The process id keeps parallel runs apart, and the braces close the stream so that the text is
  // on disk before the node reads it.
  const std::string path = "/tmp/dqk_coxscore_" + std::to_string(getpid());
  { std::ofstream(path) << fittedDocument(false); }
  Scores fromFile(path, {"risk"}, nullptr);
  EXPECT_EQ(fromFile.error, "");
  ASSERT_EQ(fromFile.sink.values.size(), 1UL);
  EXPECT_NEAR(fromFile.sink.values[0][1], kRisk[1], 1e-7);
  // A text that is no document is taken for a path and opened at once, so the error is there
  // without buffers or init.
  void* made = nullptr;
  factory("dqk_s_create_DQKProcCoxRegPredict")(&made);
  DQKProc* node = static_cast<DQKProc*>(made);
  set(node, "model.xml", std::string("no-such-model.xml"));
  EXPECT_STREQ(node->getError(), "cannot open model document file no-such-model.xml");
  delete node;
  unlink(path.c_str());
}
