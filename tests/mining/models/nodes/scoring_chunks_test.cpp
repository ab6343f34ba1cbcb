// Every scoring node (GLM, logistic GLM, k-means, Cox, principal
// components, neural network) at chunk sizes 1, 7 and 1000 over one data
// set with missing rows, a run of seven of them (a whole chunk at size 7),
// an unknown level and an infinite value: each output row is checked
// against a recomputation from the model's parameters (closed forms; the
// network's own forward pass), missing rows are NaN (level outputs NA),
// and every pass-through column carries its own input row, whatever the
// chunk holds.  A data set whose rows are all missing is scored the same
// way.
#include "DQKBackingFileBuf.h"
#include "DQKPipeline.h"
#include "coxfit.h"
#include "glmfit.h"
#include "kmeansfit.h"
#include "neunetfit.h"
#include "node_test_util.h"
#include "prcompfit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace nodetest;

namespace {
// NaN stands for a missing value both in the input and in what is expected. It compares unequal
// even to itself, so the checks below test for it with std::isnan.
const double kNA = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The data: x1, x2, x3 numeric, f a factor (nullptr missing), id the row
// number from 1, y a response.
struct Row {
  double x1, x2, x3;
  const char* f;
  double id, y;
};
// The order matches the fields of Row and the indices used by column(); position 3 is f, the one
// text column, which kFactorColumn singles out.
const char* const kColumns[] = {"x1", "x2", "x3", "f", "id", "y"};
const int kNumColumns = 6;
const int kFactorColumn = 3;

// Thirty rows whose special cases hit different models. Since each recomputation tests just the
// variables its own model uses, one row can be missing for one model and scored by another.
std::vector<Row> dataSet() {
  static const char* const levels[] = {"a", "b", "c"};
  std::vector<Row> rows;
  // Row 0 comes out as x1 = -4, x2 = 2, x3 = 0, f = "a", id = 1, y = -3; the worked numbers
  // further down use it.
  for (int i = 0; i < 30; ++i)
    rows.push_back({0.3 * i - 4 + 0.1 * (i % 3), 2 * std::cos(i), (double)((i * 7) % 11) / 3.0, levels[i % 3],
                    (double)(i + 1), 0.5 * i - 3});
  rows[2].x1 = kNA;
  rows[5].y = kNA;  // a missing response leaves the row scored
  for (int i = 7; i <= 13; ++i) rows[(size_t)i].x1 = kNA;  // rows 7 to 13: one chunk of seven
  // Rows 8, 10 and 12 lie inside the run above, so they miss a second variable besides x1.
  rows[8].x2 = kNA;
  rows[10].f = nullptr;
  rows[12].x3 = kNA;
  rows[16].f = "z";  // a level no model knows
  // Here x1 and x2 are present, so only the linear and logistic models treat this row as missing.
  rows[20].f = nullptr;
  rows[25].x2 = kNA;
  // An infinite x2 counts as missing for k-means, Cox, principal components and the network. The
  // linear and logistic models don't use x2 and still score the row.
  rows[27].x2 = kInf;
  // Only the principal components read x3, so only they lose this row.
  rows[29].x3 = -kInf;
  return rows;
}

// The other fields keep their values, so id still tells the rows apart in the pass-through check.
std::vector<Row> allMissing() {
  std::vector<Row> rows = dataSet();
  for (Row& r : rows) r.x1 = kNA;
  return rows;
}

// Numeric columns only: index 3 would fall through to y, so the caller must handle the factor
// column itself, as Source does.
double column(const Row& r, int c) {
  switch (c) {
    case 0: return r.x1;
    case 1: return r.x2;
    case 2: return r.x3;
    case 4: return r.id;
    default: return r.y;
  }
}

// Feeds the rows into the pipeline, one chunk per execute() call, and marks the end of the data
// after the last row.
class Source : public DQKProc {
public:
  std::vector<Row> rows;
  void execute() override {
    long n = executeRequestRows();
    // A negative count means there is nothing to do in this call; leave without writing or
    // releasing.
    if (n < 0) return;
    // The last chunk may be short: 30 rows at chunk size 7 give four chunks of 7 and one of 2.
    n = std::min(n, (long)rows.size() - (long)getRowsDone());
    DQKBufWriter* w = getOutputBufWriter(0);
    for (long i = 0; i < n; ++i) {
      // The buffer row i restarts at 0 for each chunk, while getRowsDone() gives the offset of the
      // chunk within the data.
      const Row& r = rows[(size_t)(getRowsDone() + i)];
      for (int c = 0; c < kNumColumns; ++c)
        if (c == kFactorColumn)
          w->setString(i, c, r.f);
        else
          w->setDouble(i, c, column(r, c));
    }
    executeReleaseRows(n);
    // This test must follow the release, because it relies on the count including the rows just
    // written. Before it, the last chunk would not be recognised as the last.
    if (getRowsDone() >= (int64_t)rows.size()) {
      setDone(1);
      w->setEOF();
    }
  }
};

// Keeps every value of every column, and the texts of factor columns.
class Sink : public DQKProc {
public:
  // Indexed by column first, then by row over the whole run: each chunk appends, so position i
  // matches row i of the input.
  std::vector<std::vector<double>> values;
  std::vector<std::vector<std::string>> texts;
  void execute() override {
    long n = executeRequestRows();
    if (n < 0) return;
    DQKBufReader* r = getInputBufReader(0);
    const long nc = r->getBuf()->getNumColumns();
    // Every chunk resizes to the same column count, which leaves the values gathered so far in
    // place.
    values.resize((size_t)nc);
    texts.resize((size_t)nc);
    for (long c = 0; c < nc; ++c)
      for (long i = 0; i < n; ++i) {
        values[(size_t)c].push_back(r->getDouble(i, c));
        // A numeric column stores an empty text, which keeps texts as long as values. For a
        // factor, a null or NA string is recorded as "NA".
        const char* s = r->getBuf()->columnTypeIsFactor(c) ? r->getString(i, c) : "";
        texts[(size_t)c].push_back(s && !DQKObj::isStringNA(s) ? s : "NA");
      }
    executeReleaseRows(n);
  }
};

// One output column to request from the node: the kind of output, the variable or level it refers
// to, and whether it is written as level text.
struct Output {
  const char* type;
  const char* var;
  bool factor;
};

// Builds a nested property: define.output carries the column number and links to type, which links
// to var. All three are locals, so they exist only for the duration of the setProperty call.
void defineOutput(DQKProc* node, int column, const Output& o) {
  Prop v("var");
  v.text = o.var;
  Linked t("type", &v), d("define.output", &t);
  t.text = o.type;
  d.num = column;
  node->setProperty(&d);
}

// One scoring run of the node made by factory over rows in chunks of the
// given size; the output buffer's rows are reused from chunk to chunk.
struct Run {
  Sink sink;
  std::string errors;
  // The whole run happens in the constructor. The buffers, source and pipeline are local to it, so
  // afterwards callers read only what the sink gathered and the error text.
  Run(const char* factoryName, const std::string& doc, const std::vector<Output>& outs, const std::vector<Row>& rows,
      long chunk) {
    DQKMemoryBuf in, out;
    in.setNumRows(chunk);
    in.setNumColumns(kNumColumns);
    // The model documents refer to their inputs by these names.
    for (int c = 0; c < kNumColumns; ++c) in.setColumnName(c, kColumns[c]);
    in.setColumnType(kFactorColumn, DQKBuf::FACTOR);
    out.setNumRows(chunk);
    out.setNumColumns((long)outs.size());
    // Sink asks the buffer whether a column is a factor to decide how to read it, so the type has
    // to be set before the run.
    for (size_t k = 0; k < outs.size(); ++k)
      if (outs[k].factor) out.setColumnType((long)k, DQKBuf::FACTOR);
    Source src;
    src.rows = rows;
    src.setNumRows(chunk);
    src.setOutputBuf(0, &in);
    // The factory hands the node back through an untyped pointer; this constructor owns it and
    // deletes it at the end.
    void* made = nullptr;
    factory(factoryName)(&made);
    DQKProc* node = static_cast<DQKProc*>(made);
    set(node, "num.rows", (double)chunk);
    set(node, "model.xml", doc);
    for (size_t k = 0; k < outs.size(); ++k) defineOutput(node, (int)k, outs[k]);
    node->setInputBuf(0, &in);
    node->setOutputBuf(0, &out);
    sink.setNumRows(chunk);
    sink.setInputBuf(0, &out);
    DQKPipeline pipe;
    pipe.addBuf(&in);
    pipe.addBuf(&out);
    // Added in the order the data flows: source, scoring node, sink.
    pipe.addProc(&src);
    pipe.addProc(node);
    pipe.addProc(&sink);
    pipe.init();
    pipe.execute(1000000);
    // Copied into a string because the node is deleted below.
    errors = node->getError() ? node->getError() : "";
    // Messages of severity 4 are added to the error text, so a run that reports one fails the
    // check even when getError() is null.
    for (int i = 0; i < node->getNumMessages(); ++i)
      if (node->getMessageSeverity(i) == 4) errors += std::string(node->getMessage(i)) + ";";
    delete node;
  }
};

// What a scoring node must write for one row: the value of each output (NaN
// for a missing row), or the level text of a factor output ("NA" when
// missing).
struct Expected {
  // Both vectors are indexed by output column. Only texts is read for a factor output and only
  // values for the others, so the unused entry is a mere placeholder, but values needs one for
  // each output to keep later columns in position.
  std::vector<double> values;
  std::vector<std::string> texts;
};
typedef std::function<Expected(const Row&)> Recompute;

// False for infinities as well as NaN, which is how the recomputations come to treat an infinite
// input as missing.
bool finite(double v) { return std::isfinite(v); }

// Scores rows at chunk sizes 1, 7 and 1000 and compares every output row.
void checkAllChunkSizes(const char* factoryName, const std::string& doc, const std::vector<Output>& outs,
                        const std::vector<Row>& rows, const Recompute& want) {
  // With 30 rows, size 1 puts each row in a chunk of its own, size 7 makes rows 7 to 13 a chunk
  // with nothing to score, and size 1000 holds all rows in one partly filled chunk.
  for (long chunk : {1L, 7L, 1000L}) {
    SCOPED_TRACE("chunk size " + std::to_string(chunk));
    Run run(factoryName, doc, outs, rows, chunk);
    ASSERT_EQ(run.errors, "");
    ASSERT_EQ(run.sink.values.size(), outs.size());
    for (size_t k = 0; k < outs.size(); ++k) {
      // Catches lost or repeated rows, and guards the indexing in the loop below.
      ASSERT_EQ(run.sink.values[k].size(), rows.size()) << k;
      for (size_t i = 0; i < rows.size(); ++i) {
        const Expected e = want(rows[i]);
        if (outs[k].factor) {
          EXPECT_EQ(run.sink.texts[k][i], e.texts[k]) << "row " << i << ", output " << k;
          continue;
        }
        // NaN needs its own branch because no tolerance comparison holds for it. Otherwise the
        // tolerance grows with the value: an expected id of 30 allows 1e-12 * 31 = 3.1e-11.
        const double got = run.sink.values[k][i], w = e.values[k];
        if (std::isnan(w))
          EXPECT_TRUE(std::isnan(got)) << "row " << i << ", output " << k << ": " << got;
        else
          EXPECT_NEAR(got, w, 1e-12 * (1 + std::fabs(w))) << "row " << i << ", output " << k;
      }
    }
  }
}

// The linear model y ~ x1 + f (indicator coding of the three levels).
const double kBeta[] = {0.5, 2.0, 0.3, -0.1, -0.2};

// Fills a fit by hand instead of running one, so the coefficients are known exactly, and returns
// it as the XML the node loads.
std::string glmDocument(bool logistic) {
  GLMModel spec;
  strVector vars{String("x1"), String("f")};
  spec.termMatrix = TMatrix<long>(2, 2, vars, vars);
  // Rows and columns are both the variables, so the ones on the diagonal make x1 and f a term
  // each, with no interaction.
  spec.termMatrix.set(0);
  spec.termMatrix(0, 0) = spec.termMatrix(1, 1) = 1;
  FactorInfo y, f;
  y.name = "y";
  // The response gets levels only in the logistic case; "no" comes first, and it is the level
  // whose probability logisticModel computes from eta.
  if (logistic) y.levels = strVector{String("no"), String("yes")};
  f.name = "f";
  f.levels = strVector{String("a"), String("b"), String("c")};
  spec.responses.push_back(y);
  spec.factors.push_back(f);
  if (logistic)
    spec.setFamily(GLMFamily::Distribution(1), GLMLink::LOGIT);
  else
    spec.setFamily(GLMFamily::Distribution(0), GLMLink::IDENTITY);
  GLMFit fit;
  fit.setModel(spec);
  strVector params{String("(Intercept)"), String("x1"), String("f(a)"), String("f(b)"), String("f(c)")};
  fit.coefficients = TMatrix<double>(5, 1, params, strVector{String("y")});
  for (unsigned long i = 0; i < 5; ++i) fit.coefficients(i, 0) = kBeta[i];
  fit.standardErrors = fit.coefficients * 0.0;
  // Ties each parameter to its variable: 1 for x1 under x1, and the level number from 1 under f,
  // so f(b) gets 2. The intercept row stays zero.
  fit.paramPredictor = TMatrix<long>(5, 2, params, vars);
  fit.paramPredictor.set(0);
  fit.paramPredictor(1, 0) = 1;
  for (unsigned long l = 0; l < 3; ++l) fit.paramPredictor(2 + l, 1) = (long)(1 + l);
  fit.setDf(29, 26);
  fit.setDeviance(10.0, 1.0);
  std::ostringstream os;
  fit.getXML(os);
  return os.str();
}

// eta of a row of the linear model; NaN when the row is missing or its
// level is unknown.
double glmEta(const Row& r) {
  if (!finite(r.x1) || !r.f) return kNA;
  const int level = std::strcmp(r.f, "a") == 0 ? 0 : std::strcmp(r.f, "b") == 0 ? 1 : std::strcmp(r.f, "c") == 0 ? 2 : -1;
  if (level < 0) return kNA;
  return kBeta[0] + kBeta[1] * r.x1 + kBeta[2 + level];
}

// The k-means model of x1 and x2: three centres in units of x / scaling.
const double kCentres[3][2] = {{-1.5, 0}, {0, -3}, {1.5, 3}};
const double kScaling[2] = {2, 0.5};

std::string kmeansDocument() {
  KMeansFit f;
  strVector v{String("x1"), String("x2")};
  f.termMatrix = TMatrix<long>(2, 2, v, v);
  f.termMatrix.set(0);
  f.termMatrix(0, 0) = f.termMatrix(1, 1) = 1;
  f.variableStats = TMatrix<double>(2, 5);
  f.variableStats.setRowNames(v);
  for (unsigned long i = 0; i < 2; ++i) f.variableStats(i, 1) = 9, f.variableStats(i, 4) = 4;
  f.centers = TMatrix<double>(3, 2);
  for (unsigned long i = 0; i < 3; ++i)
    for (unsigned long j = 0; j < 2; ++j) f.centers(i, j) = kCentres[i][j];
  f.centers.setRowNames(strVector{String("cluster 1"), String("cluster 2"), String("cluster 3")});
  f.centers.setColNames(v);
  f.inputScaling = TMatrix<double>(2);
  for (unsigned long j = 0; j < 2; ++j) f.inputScaling(j) = kScaling[j];
  f.clusterSize = TMatrix<double>(3);
  f.withinSS = TMatrix<double>(3);
  std::ostringstream os;
  f.getXML(os);
  return os.str();
}

// The Cox model of x1 and x2 (coefficients, information matrix and centre).
const double kCoxBeta[2] = {0.7, -0.4};
const double kCoxH[2][2] = {{2.0, 0.5}, {0.5, 1.5}};
const double kCoxCentre[2] = {0.1, 0.5};

// The hand-written XML only declares the variables and the model terms. A fit object is made from
// it, given the numbers above, and written out again as the full document.
std::string coxDocument() {
  std::string stats;
  for (const char* field : {"time", "status", "x1", "x2"})
    stats += std::string("<UnivariateStats field=\"") + field +
             "\"><NumericInfo mean=\"1\" minimum=\"0\" maximum=\"2\" standardDeviation=\"0.5\"/>"
             "<Counts totalFreq=\"20\"/></UnivariateStats>";
  const std::string d =
      "<?xml version=\"1.0\"?>\n<KRML><XTMetaData><ColumnDefinitions>"
      "<ColumnInfo name=\"time\" role=\"dependent\"/><ColumnInfo name=\"status\" role=\"dependent\"/>"
      "<ColumnInfo name=\"x1\" role=\"independent\"/><ColumnInfo name=\"x2\" role=\"independent\"/>"
      "</ColumnDefinitions>" +
      stats +
      "</XTMetaData><SurvivalModel type=\"CoxRegression\"><CovariateList><Predictor name=\"x1\"/>"
      "<Predictor name=\"x2\"/></CovariateList><SurvResponse event=\"status\" stop=\"time\"><EventCodes "
      "failure=\"1\" rightCensor=\"0\"/></SurvResponse><LinearModel><Term name=\"x1\"><TermVar value=\"x1\"/></Term>"
      "<Term name=\"x2\"><TermVar value=\"x2\"/></Term></LinearModel></SurvivalModel></KRML>\n";
  CoxRegFit f(d.c_str());
  f.coefficients = TMatrix<double>(2);
  f.coefficients.setRowNames(strVector{String("x1"), String("x2")});
  f.hessian = DoubleMatrix(2, 2);
  f.centers = TMatrix<double>(2);
  for (unsigned long i = 0; i < 2; ++i) {
    f.coefficients(i) = kCoxBeta[i];
    f.centers(i) = kCoxCentre[i];
    for (unsigned long j = 0; j < 2; ++j) f.hessian(i, j) = kCoxH[i][j];
  }
  f.nobs = 20;
  TMatrix<double> table(2, 5);
  const double rows[2][5] = {{1, 1, 10, 0.1, 0.01}, {2, 1, 8, 0.2, 0.02}};
  for (unsigned long r = 0; r < 2; ++r)
    for (unsigned long c = 0; c < 5; ++c) table(r, c) = rows[r][c];
  f.setSurvival(table);
  std::ostringstream os;
  f.getXML(os);
  return os.str();
}

// A network of x1 and x2 with one hidden layer of three neurons and one
// output (a regression of y).
NeuNetFit network() {
  MiningModel m;
  strVector names{String("x1"), String("x2")};
  m.termMatrix = TMatrix<long>(2, 2, names, names);
  m.termMatrix.set(0);
  m.termMatrix(0, 0) = m.termMatrix(1, 1) = 1;
  m.variableStats = TMatrix<double>(2, 4);
  m.variableStats(0, 0) = -4, m.variableStats(0, 1) = 5;
  m.variableStats(1, 0) = -2, m.variableStats(1, 1) = 2;
  FactorInfo y;
  y.name = "y";
  m.responses.push_back(y);
  m.responseStats = TMatrix<double>(1, 4);
  m.responseStats(0, 0) = -2, m.responseStats(0, 1) = 6;
  NeuNetFit f;
  f.setModel(m);
  f.init(1, 3, 2);
  std::vector<double> w((size_t)f.GetNumWeights());
  // Spreads the weights over -0.5 to 0.5: k = 0 gives -0.5, k = 1 gives 0.2, k = 2 gives -0.2. The
  // cast to long matters, as subtracting 5 from an unsigned remainder would wrap around.
  for (size_t k = 0; k < w.size(); ++k) w[k] = 0.1 * (double)((7 * (long)k) % 11 - 5);
  f.SetWeights(w.data());
  return f;
}

// Principal components of x1, x2 and x3, fitted by the node on the
// complete rows (the rows go through a backing file).
std::string prcompDocument() {
  std::vector<Row> rows;
  // Drops rows 2, 7 to 13, 25, 27 and 29, which leaves 19. A missing y or an odd level of f does
  // not matter here.
  for (const Row& r : dataSet())
    if (finite(r.x1) && finite(r.x2) && finite(r.x3)) rows.push_back(r);
  // The process id keeps test processes running at the same time from sharing a file.
  const std::string path = "/tmp/dqk_scoring_chunks_" + std::to_string(getpid());
  {
    // The enclosing block closes the stream, so the data is flushed to the file before the buffer
    // reads it.
    std::ofstream f(path, std::ios::binary);
    for (const Row& r : rows)
      for (double x : {r.x1, r.x2, r.x3}) {
        uint64_t b;
        std::memcpy(&b, &x, 8);
        // Writes the most significant byte first whatever the machine's own byte order: 1.0 starts
        // with the bytes 3F F0.
        for (int i = 0; i < 8; ++i) f.put((char)(b >> (56 - 8 * i)));
      }
  }
  std::ostringstream s;
  s << "<?xml version=\"1.0\"?>\n<KRML><XTMetaData><ColumnDefinitions>";
  for (const char* v : {"x1", "x2", "x3"}) s << "<ColumnInfo name=\"" << v << "\" role=\"independent\"/>";
  s << "</ColumnDefinitions>";
  for (const char* v : {"x1", "x2", "x3"})
    s << "<UnivariateStats field=\"" << v
      << "\"><NumericInfo mean=\"0\" minimum=\"0\" maximum=\"1\" standardDeviation=\"1\"/><Counts totalFreq=\"1\"/>"
         "</UnivariateStats>";
  s << "<MiningSchema><MiningField name=\"x1\"/><MiningField name=\"x2\"/><MiningField name=\"x3\"/></MiningSchema>"
       "</XTMetaData></KRML>\n";
  DQKBackingFileBuf buf;
  buf.setNumRows(100);
  buf.setNumColumns(3);
  for (int c = 0; c < 3; ++c) buf.setColumnName(c, kColumns[c]);
  buf.setBackingFileName(path.c_str());
  buf.setBackingFileTotalRows((long)rows.size());
  void* made = nullptr;
  factory("dqk_s_create_DQKProcPrinComp")(&made);
  DQKProc* node = static_cast<DQKProc*>(made);
  set(node, "num.rows", 100.0);
  set(node, "model.krml", s.str());
  set(node, "percent.var.explained", 100.0);
  set(node, "use.correlations", 1.0);
  node->setInputBuf(0, &buf);
  DQKPipeline pipe;
  pipe.addBuf(&buf);
  pipe.addProc(node);
  pipe.init();
  pipe.execute(100000);
  // EXPECT rather than ASSERT: ASSERT cannot be used in a function that returns a value, and the
  // node and file still have to be cleaned up after a failure.
  EXPECT_EQ(node->getError() ? std::string(node->getError()) : "", "");
  // The document must be fetched before the node that holds it is deleted.
  std::string doc = getText(node, "fitted.model.pmml");
  delete node;
  unlink(path.c_str());
  return doc;
}

// The order, id then x1, has to match the order in which withCopies appends the values.
const std::vector<Output> kCopies = {{"copy", "id", false}, {"copy", "x1", false}};

// Appends the pass-through columns (id and x1, as they are) to what a row
// expects.
Expected withCopies(Expected e, const Row& r) {
  e.values.push_back(r.id);
  e.values.push_back(r.x1);
  e.texts.resize(e.values.size());
  return e;
}

std::vector<Output> plus(std::vector<Output> a, const std::vector<Output>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void linearModel(const std::vector<Row>& rows) {
  checkAllChunkSizes("dqk_s_create_DQKProcGLMFit", glmDocument(false),
                     plus({{"fitted.value", "y", false}, {"eta", "y", false}, {"weight", "y", false}, {"residual", "y", false}},
                          kCopies),
                     rows, [](const Row& r) {
                       // For row 0 eta is -7.2 and y is -3, so the residual is 4.2. Row 5 has no
                       // y: its residual is NaN while the other three outputs are still predicted.
                       const double eta = glmEta(r);
                       return withCopies({{eta, eta, std::isnan(eta) ? kNA : 1.0, r.y - eta}, {}}, r);
                     });
}

void logisticModel(const std::vector<Row>& rows) {
  checkAllChunkSizes("dqk_s_create_DQKProcGLMFit", glmDocument(true),
                     plus({{"probability", "no", false}, {"probability", "yes", false}, {"category", "y", true}}, kCopies),
                     rows, [](const Row& r) {
                       const double eta = glmEta(r), mu = 1 / (1 + std::exp(-eta));
                       // The NaN test comes first because NaN >= 0.5 is false and would yield
                       // "yes". A tie at mu = 0.5 goes to "no"; row 0, with eta = -7.2, has mu of
                       // about 0.0007 and is "yes".
                       Expected e{{mu, 1 - mu, kNA}, {"", "", std::isnan(eta) ? "NA" : mu >= 0.5 ? "no" : "yes"}};
                       return withCopies(e, r);
                     });
}

void kmeansModel(const std::vector<Row>& rows) {
  checkAllChunkSizes("dqk_s_create_DQKProcKMeansPredict", kmeansDocument(),
                     plus({{"clusterMembership", "", true}, {"distanceToCenter", "", false}}, kCopies), rows,
                     [](const Row& r) {
                       if (!finite(r.x1) || !finite(r.x2)) return withCopies({{kNA, kNA}, {"NA", ""}}, r);
                       const double z[2] = {r.x1 / kScaling[0], r.x2 / kScaling[1]};
                       int best = 0;
                       double d2best = 0;
                       // Row 0 scales to (-2, 4). Its squared distances are 16.25, 53 and 13.25,
                       // so the third centre wins at a distance of about 3.64. The strict
                       // comparison gives a tie to the lower cluster.
                       for (int c = 0; c < 3; ++c) {
                         const double d2 = std::pow(z[0] - kCentres[c][0], 2) + std::pow(z[1] - kCentres[c][1], 2);
                         if (c == 0 || d2 < d2best) best = c, d2best = d2;
                       }
                       // The expected text is the cluster's number counted from 1, not its row
                       // name such as "cluster 3".
                       return withCopies({{kNA, std::sqrt(d2best)}, {std::to_string(best + 1), ""}}, r);
                     });
}

void coxModel(const std::vector<Row>& rows) {
  checkAllChunkSizes("dqk_s_create_DQKProcCoxRegPredict", coxDocument(),
                     plus({{"risk", "", false}, {"riskSE", "", false}}, kCopies), rows, [](const Row& r) {
                       if (!finite(r.x1) || !finite(r.x2)) return withCopies({{kNA, kNA}, {}}, r);
                       const double x[2] = {r.x1 - kCoxCentre[0], r.x2 - kCoxCentre[1]};
                       const double risk = std::exp(kCoxBeta[0] * x[0] + kCoxBeta[1] * x[1]);
                       // x' H^-1 x with the inverse of the 2 x 2 information matrix.
                       const double det = kCoxH[0][0] * kCoxH[1][1] - kCoxH[0][1] * kCoxH[1][0];
                       // The determinant is 2 * 1.5 - 0.5 * 0.5 = 2.75. For x1 = 1.1 and x2 = 0.5
                       // the centred x is (1, 0), so q = 1.5 / 2.75 = 0.545, the risk is exp(0.7)
                       // = 2.014 and riskSE is about 1.048.
                       const double q = (kCoxH[1][1] * x[0] * x[0] - 2 * kCoxH[0][1] * x[0] * x[1] +
                                         kCoxH[0][0] * x[1] * x[1]) / det;
                       return withCopies({{risk, std::sqrt(risk * q)}, {}}, r);
                     });
}

void prcompModel(const std::vector<Row>& rows) {
  const std::string doc = prcompDocument();
  // Read back from the same document the node gets, so both sides work with the same written
  // digits.
  const PrinCompFit fit(doc.c_str());
  // Component3 needs a third column of loadings, so the fit must have kept all the components.
  ASSERT_EQ(fit.loadings.nrow(), 3UL);
  ASSERT_EQ(fit.loadings.ncol(), 3UL);
  checkAllChunkSizes("dqk_s_create_DQKProcPrinCompPredict", doc,
                     plus({{"score", "Component1", false}, {"score", "Component3", false}}, kCopies), rows,
                     [&fit](const Row& r) {
                       if (!finite(r.x1) || !finite(r.x2) || !finite(r.x3)) return withCopies({{kNA, kNA}, {}}, r);
                       const double x[3] = {r.x1, r.x2, r.x3};
                       Expected e;
                       // Columns 0 and 2 stand for Component1 and Component3. Leaving out the
                       // second shows that a score is picked by its name and not by its output
                       // position.
                       for (unsigned long k : {0UL, 2UL}) {
                         double s = 0;
                         for (unsigned long j = 0; j < 3; ++j) {
                           // A constant variable has scale 0; it is only centred, which avoids a
                           // division by zero.
                           const double sc = fit.scale(j) == 0 ? 1 : fit.scale(j);
                           s += (x[j] - fit.center(j)) / sc * fit.loadings(j, k);
                         }
                         e.values.push_back(s);
                       }
                       return withCopies(e, r);
                     });
}

void neunetModel(const std::vector<Row>& rows) {
  NeuNetFit f = network();
  std::ostringstream os;
  f.getXML(os);
  const std::string doc = os.str();
  NeuNetFit back(doc.c_str());  // the network at the document's precision
  checkAllChunkSizes("dqk_s_create_DQKProcNeuNetPredict", doc, plus({{"fitted.value", "y", false}}, kCopies), rows,
                     [&back](const Row& r) {
                       if (!finite(r.x1) || !finite(r.x2)) return withCopies({{kNA}, {}}, r);
                       double in[2] = {r.x1, r.x2}, out[1];
                       // The network has a single output, so out has room for one value.
                       back.CalculateOutputs(in, out);
                       return withCopies({{out[0]}, {}}, r);
                     });
}
}  // namespace

TEST(ScoringChunks, LinearModel) { linearModel(dataSet()); }
TEST(ScoringChunks, LogisticModel) { logisticModel(dataSet()); }
TEST(ScoringChunks, KMeans) { kmeansModel(dataSet()); }
TEST(ScoringChunks, Cox) { coxModel(dataSet()); }
TEST(ScoringChunks, PrincipalComponents) { prcompModel(dataSet()); }
TEST(ScoringChunks, NeuralNetwork) { neunetModel(dataSet()); }

// Every row misses x1, which every model uses: nothing is predicted, and
// the pass-through columns still carry the input.
TEST(ScoringChunks, EveryRowMissing) {
  const std::vector<Row> rows = allMissing();
  linearModel(rows);
  logisticModel(rows);
  kmeansModel(rows);
  coxModel(rows);
  prcompModel(rows);
  neunetModel(rows);
}

// A Cox scoring node asked only for pass-through columns still writes them.
TEST(ScoringChunks, CoxCopiesAlone) {
  // With no model outputs the copies are columns 0 and 1, and rows with a missing x1 or x2 must
  // still carry their id.
  checkAllChunkSizes("dqk_s_create_DQKProcCoxRegPredict", coxDocument(), kCopies, dataSet(),
                     [](const Row& r) { return withCopies({}, r); });
}
