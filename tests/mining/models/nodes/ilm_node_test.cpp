// The incremental linear-model node as a pipeline uses it: created through
// dlsym of its factory in libdqkmisc.so, configured through a map-backed
// property visitor, run by the kit's pipeline behind a source node over a
// memory buffer in several chunk sizes.  Expected values: statsmodels OLS
// (black box) of y ~ x + C(f, Sum) on the data below.
#include "DQKBackingFileBuf.h"
#include "DQKBuf.h"
#include "DQKPipeline.h"
#include "DQKProc.h"
#include "DQKPropertyInfo.h"
#include "glmfit.h"
#include "node_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <dlfcn.h>
#include <limits.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace nodetest;

namespace {
// Writes the rows it holds, `pattern` rows per call in turn.
class Source : public DQKProc {
public:
  struct Row {
    double x;
    const char* f;
    double y;
  };
  std::vector<Row> rows;
  std::vector<long> pattern{1000000};
  size_t turn = 0;
  void execute() override {
    long n = executeRequestRows();
    if (n < 0) return;
    long left = (long)rows.size() - (long)getRowsDone();
    n = std::min({n, left, pattern[turn++ % pattern.size()]});
    DQKBufWriter* w = getOutputBufWriter(0);
    for (long i = 0; i < n; ++i) {
      const Row& r = rows[(size_t)(getRowsDone() + i)];
      w->setDouble(i, 0, r.x);
      w->setString(i, 1, r.f);
      w->setDouble(i, 2, r.y);
    }
    executeReleaseRows(n);
    if (getRowsDone() >= (int64_t)rows.size()) {
      setDone(1);
      w->setEOF();
    }
  }
};

const char* kSpec =
    "<?xml version=\"1.0\"?>\n<KRML><XTMetaData><ColumnDefinitions>"
    "<ColumnInfo name=\"y\" role=\"dependent\"/><ColumnInfo name=\"x\" role=\"independent\"/>"
    "<ColumnInfo name=\"f\" role=\"independent\"><Level value=\"a\"/><Level value=\"b\"/><Level value=\"c\"/>"
    "</ColumnInfo></ColumnDefinitions></XTMetaData>"
    "<GeneralRegressionModel targetVariableName=\"y\" modelType=\"regression\">"
    "<FactorList><Predictor name=\"f\"/></FactorList><CovariateList><Predictor name=\"x\"/></CovariateList>"
    "</GeneralRegressionModel></KRML>\n";

const double kX[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const char* kF[] = {"a", "b", "c", "a", "b", "c", "a", "b", "c", "a"};
const double kY[] = {2.1, 3.9, 6.2, 8.1, 9.7, 12.4, 14.1, 15.8, 18.3, 20.2};

struct NodeRun {
  DQKMemoryBuf buf;
  Source src;
  DQKProc* node = nullptr;
  DQKPipeline pipe;
  NodeRun(long nodeRows, std::vector<long> pattern, bool missingAll = false) {
    buf.setNumRows(64);
    buf.setNumColumns(3);
    const char* names[] = {"x", "f", "y"};
    long types[] = {DQKBuf::DOUBLE, DQKBuf::FACTOR, DQKBuf::DOUBLE};
    for (int i = 0; i < 3; ++i) {
      buf.setColumnName(i, names[i]);
      buf.setColumnType(i, types[i]);
    }
    for (const char* l : {"a", "b", "c"}) buf.addLevel(1, l);
    for (int i = 0; i < 10; ++i) src.rows.push_back({missingAll ? NAN : kX[i], kF[i], kY[i]});
    src.pattern = pattern;
    src.setNumRows(16);
    src.setOutputBuf(0, &buf);
    void* made = nullptr;
    factory("dqk_s_create_DQKProcILM")(&made);
    node = static_cast<DQKProc*>(made);
    set(node, "num.rows", (double)nodeRows);
    set(node, "model.krml", std::string(kSpec));
    node->setInputBuf(0, &buf);
    pipe.addBuf(&buf);
    pipe.addProc(&src);
    pipe.addProc(node);
    pipe.init();
    pipe.execute(100000);
  }
  ~NodeRun() { delete node; }
};
}  // namespace

void fitsLikeOLS();

TEST(ILMNode, FitsLikeOLSWithSumCoding) {
  try {
    fitsLikeOLS();
  } catch (const DQKException& e) {
    ADD_FAILURE() << e.error;
  }
}

void fitsLikeOLS() {
  std::vector<std::string> docs;
  for (auto [rows, pattern] : {std::pair<long, std::vector<long>>{16, {16}}, {3, {1, 2, 1, 1, 2, 2, 1}}}) {
    NodeRun run(rows, pattern);
    ASSERT_TRUE(run.node->isDone());
    for (int i = 0; i < run.node->getNumMessages(); ++i)
      EXPECT_NE(run.node->getMessageSeverity(i), 4) << run.node->getMessage(i);
    EXPECT_EQ(run.node->getRowsDone(), 10);
    std::string doc = getText(run.node, "fitted.model.pmml");
    ASSERT_FALSE(doc.empty());
    docs.push_back(doc);
    GLMFit fit(doc.c_str());
    // Parameters: (Intercept), x, f(a), f(b), f(c); the f coefficients sum to 0.
    ASSERT_EQ(fit.coefficients.nrow(), 5u);
    EXPECT_EQ(fit.coefficients.rowNames()[2], "f(a)");
    const double b0 = fit.coefficients(0, 0), bx = fit.coefficients(1, 0);
    const double fa = fit.coefficients(2, 0), fb = fit.coefficients(3, 0), fc = fit.coefficients(4, 0);
    EXPECT_NEAR(b0, 0.04444444444444873, 1e-10);
    EXPECT_NEAR(bx, 2.0055555555555546, 1e-10);
    EXPECT_NEAR(fa, 0.04999999999999627, 1e-10);
    EXPECT_NEAR(fb, -0.27222222222222214, 1e-10);
    EXPECT_NEAR(fa + fb + fc, 0.0, 1e-10);
    EXPECT_NEAR(fit.standardErrors(1, 0), 0.009622504486493766, 1e-10);
    EXPECT_NEAR(fit.standardErrors(0, 0), 0.05970607016723521, 1e-10);
    EXPECT_NEAR(fit.standardErrors(2, 0), 0.037267799624996586, 1e-10);
    // Residual sum of squares, sigma and R squared.
    const long err = 3;  // Regression, x, f, Error, Total
    EXPECT_EQ(fit.deviance.rowNames()[(size_t)err], "Error");
    EXPECT_NEAR(fit.deviance(err, 0), 0.0450000000000001, 1e-10);
    EXPECT_EQ(fit.df(err), 6);
    EXPECT_EQ(fit.df(4), 9);  // Total: N - 1
    EXPECT_NEAR(std::sqrt(fit.deviance(err, 0) / fit.df(err)), 0.08660254037844396, 1e-10);
    EXPECT_NE(doc.find("R2=\"0.99986576620649"), std::string::npos);
  }
}

// y ~ x + z without an intercept, both covariates in units that put the
// triangular factor's entries beyond 1e154 or below 1e-154.  Expected values:
// statsmodels OLS of y ~ x + z - 1 at scale 1 (coefficients and standard
// errors divide by the scale; sums of squares do not change).  The node
// counts N - 1 total degrees of freedom with or without an intercept, so its
// error variance has 7 degrees of freedom, not statsmodels' 8.
class TwoCovariates : public DQKProc {
public:
  double scale = 1;
  void execute() override {
    static const double z[] = {0.5, -1.2, 2.3, 0.7, -0.4, 1.9, 3.1, -2.2, 0.8, 1.4};
    long n = executeRequestRows();
    if (n < 0) return;
    n = std::min<long>(n, 10 - (long)getRowsDone());
    DQKBufWriter* w = getOutputBufWriter(0);
    for (long i = 0; i < n; ++i) {
      const long r = (long)getRowsDone() + i;
      w->setDouble(i, 0, kX[r] * scale);
      w->setDouble(i, 1, z[r] * scale);
      w->setDouble(i, 2, kY[r]);
    }
    executeReleaseRows(n);
    if (getRowsDone() >= 10) {
      setDone(1);
      w->setEOF();
    }
  }
};

TEST(ILMNode, NoInterceptCovariatesAtExtremeScales) {
  const char* spec =
      "<?xml version=\"1.0\"?>\n<KRML><XTMetaData><ColumnDefinitions>"
      "<ColumnInfo name=\"y\" role=\"dependent\"/><ColumnInfo name=\"x\" role=\"independent\"/>"
      "<ColumnInfo name=\"z\" role=\"independent\"/></ColumnDefinitions></XTMetaData>"
      "<GeneralRegressionModel targetVariableName=\"y\" modelType=\"regression\">"
      "<CovariateList><Predictor name=\"x\"/><Predictor name=\"z\"/></CovariateList>"
      "</GeneralRegressionModel><LinearModel><Term name=\"x\"><TermVar value=\"x\"/></Term>"
      "<Term name=\"z\"><TermVar value=\"z\"/></Term><Intercept value=\"0\"/></LinearModel></KRML>\n";
  for (double scale : {1.0, 1e200, 1e-200, 0x1p600, 0x1p-600}) {
    DQKMemoryBuf buf;
    buf.setNumRows(64);
    buf.setNumColumns(3);
    const char* names[] = {"x", "z", "y"};
    for (int i = 0; i < 3; ++i) {
      buf.setColumnName(i, names[i]);
      buf.setColumnType(i, DQKBuf::DOUBLE);
    }
    TwoCovariates src;
    src.scale = scale;
    src.setNumRows(4);
    src.setOutputBuf(0, &buf);
    void* made = nullptr;
    factory("dqk_s_create_DQKProcILM")(&made);
    std::unique_ptr<DQKProc> node(static_cast<DQKProc*>(made));
    set(node.get(), "num.rows", 3.0);
    set(node.get(), "model.krml", std::string(spec));
    node->setInputBuf(0, &buf);
    DQKPipeline pipe;
    pipe.addBuf(&buf);
    pipe.addProc(&src);
    pipe.addProc(node.get());
    pipe.init();
    pipe.execute(100000);
    ASSERT_TRUE(node->isDone());
    for (int i = 0; i < node->getNumMessages(); ++i)
      EXPECT_NE(node->getMessageSeverity(i), 4) << node->getMessage(i);
    std::string doc = getText(node.get(), "fitted.model.pmml");
    ASSERT_FALSE(doc.empty());
    GLMFit fit(doc.c_str());
    ASSERT_EQ(fit.coefficients.nrow(), 2u);
    EXPECT_NEAR(fit.coefficients(0, 0) * scale, 2.0041053778589824, 1e-12) << scale;
    EXPECT_NEAR(fit.coefficients(1, 0) * scale, 0.09457481233627679, 1e-12) << scale;
    // The variances themselves (about 1e-400 or 1e400 at the extreme scales)
    // are out of the double range, so the standard errors are looked at only
    // at scale 1.
    const double dfRatio = std::sqrt(8.0 / 7.0);
    if (scale == 1) {
      EXPECT_NEAR(fit.standardErrors(0, 0), 0.008986257396138028 * dfRatio, 1e-12);
      EXPECT_NEAR(fit.standardErrors(1, 0), 0.03315070319259888 * dfRatio, 1e-12);
    }
    // Regression, x, z, Error, Total
    ASSERT_EQ(fit.deviance.nrow(), 5u);
    EXPECT_NEAR(fit.deviance(0, 0), 1562.6925283311687, 1e-9) << scale;
    EXPECT_NEAR(fit.deviance(1, 0), 1562.4814545454544, 1e-9) << scale;
    EXPECT_NEAR(fit.deviance(2, 0), 0.2110737857141439, 1e-10) << scale;
    EXPECT_NEAR(fit.deviance(3, 0), 0.20747166883131127, 1e-10) << scale;
    EXPECT_EQ(fit.df(3), 7);
  }
}

TEST(ILMNode, NoValidData) {
  NodeRun run(16, {16}, true);
  ASSERT_TRUE(run.node->isDone());
  bool found = false;
  for (int i = 0; i < run.node->getNumMessages(); ++i)
    if (std::string(run.node->getMessage(i)) == "there is no valid data to fit the regression model") found = true;
  EXPECT_TRUE(found);
}

TEST(ILMNode, SpecificationRefused) {
  void* made = nullptr;
  factory("dqk_s_create_DQKProcILM")(&made);
  DQKProc* node = static_cast<DQKProc*>(made);
  set(node, "model.krml", std::string("<KRML><XTMetaData><ColumnDefinitions fieldCount=\"0\"/></XTMetaData></KRML>"));
  bool found = false;
  for (int i = 0; i < node->getNumMessages(); ++i)
    found = found || std::string(node->getMessage(i)) ==
                         "cad fieldCount or numberOfFields attribute in the ColumnDefinitions element";
  EXPECT_TRUE(found);
  delete node;
}

namespace {
// Writes double columns, all rows in one call.
class Doubles : public DQKProc {
public:
  std::vector<std::vector<double>> cols;
  void execute() override {
    long n = executeRequestRows();
    if (n < 0) return;
    const long total = (long)cols[0].size();
    n = std::min(n, total - (long)getRowsDone());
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
}  // namespace

TEST(ILMNode, AliasedColumnHasNaNStandardErrors) {
  DQKMemoryBuf buf;
  buf.setNumRows(16);
  buf.setNumColumns(3);
  const char* names[] = {"x", "x2", "y"};
  for (int i = 0; i < 3; ++i) buf.setColumnName(i, names[i]);
  Doubles src;
  src.cols = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20},
              {2.1, 3.9, 6.2, 8.1, 9.7, 12.4, 14.1, 15.8, 18.3, 20.2}};
  src.setNumRows(16);
  src.setOutputBuf(0, &buf);
  void* made = nullptr;
  factory("dqk_s_create_DQKProcILM")(&made);
  DQKProc* node = static_cast<DQKProc*>(made);
  set(node, "num.rows", 16.0);
  set(node, "model.krml",
      std::string("<?xml version=\"1.0\"?>\n<KRML><XTMetaData><ColumnDefinitions>"
                  "<ColumnInfo name=\"y\" role=\"dependent\"/><ColumnInfo name=\"x\"/><ColumnInfo name=\"x2\"/>"
                  "</ColumnDefinitions></XTMetaData><GeneralRegressionModel targetVariableName=\"y\" "
                  "modelType=\"regression\"><CovariateList><Predictor name=\"x\"/><Predictor name=\"x2\"/>"
                  "</CovariateList></GeneralRegressionModel></KRML>\n"));
  node->setInputBuf(0, &buf);
  DQKPipeline pipe;
  pipe.addBuf(&buf);
  pipe.addProc(&src);
  pipe.addProc(node);
  pipe.init();
  pipe.execute(1000);
  std::string doc = getText(node, "fitted.model.pmml");
  ASSERT_FALSE(doc.empty());
  GLMFit fit(doc.c_str());
  ASSERT_EQ(fit.standardErrors.nrow(), 3u);
  // One of x and x2 is aliased: NaN standard error, and the other carries
  // the slope (statsmodels OLS of y on x: 2.0145454545454555).
  const bool xAliased = std::isnan(fit.standardErrors(1, 0)), x2Aliased = std::isnan(fit.standardErrors(2, 0));
  EXPECT_TRUE(xAliased != x2Aliased);
  const double slope = xAliased ? 2 * fit.coefficients(2, 0) : fit.coefficients(1, 0);
  EXPECT_NEAR(slope, 2.0145454545454555, 1e-9);
  delete node;
}

namespace {
// The messages of a node, joined.
std::string messagesOf(DQKProc* node) {
  std::string all;
  for (int i = 0; i < node->getNumMessages(); ++i) all += std::string(node->getMessage(i)) + ";";
  return all;
}

// Runs the linear node on rows whose factor f was written into a backing
// file by an earlier run: the second run's buffer has the column's type but
// no level names.
std::string backingFileWithoutLevels(const char* factoryName, bool scoring) {
  const std::string path = "/tmp/dqk_ilm_levels_" + std::to_string(getpid()) + "_" + std::to_string(rand());
  {
    std::ofstream f(path, std::ios::binary);
    for (int i = 0; i < 10; ++i)
      for (double v : {kX[i], (double)(i % 3), kY[i]}) {
        uint64_t b;
        std::memcpy(&b, &v, 8);
        for (int k = 0; k < 8; ++k) f.put((char)(b >> (56 - 8 * k)));
      }
  }
  DQKBackingFileBuf buf;
  buf.setNumRows(16);
  buf.setNumColumns(3);
  const char* names[] = {"x", "f", "y"};
  for (int i = 0; i < 3; ++i) buf.setColumnName(i, names[i]);
  buf.setColumnType(1, DQKBuf::FACTOR);
  buf.setBackingFileName(path.c_str());
  buf.setBackingFileTotalRows(10);
  DQKMemoryBuf out;
  out.setNumRows(16);
  out.setNumColumns(1);
  void* made = nullptr;
  factory(factoryName)(&made);
  DQKProc* node = static_cast<DQKProc*>(made);
  set(node, "num.rows", 16.0);
  DQKPipeline pipe;
  pipe.addBuf(&buf);
  if (scoring) {
    // The fitted model of the same specification, from a run with levels.
    NodeRun fitted(16, {16});
    set(node, "model.xml", getText(fitted.node, "fitted.model.pmml"));
    Prop v("var");
    v.text = "y";
    Linked t("type", &v), d("define.output", &t);
    t.text = "fitted.value";
    d.num = 0;
    node->setProperty(&d);
    node->setOutputBuf(0, &out);
    pipe.addBuf(&out);
  } else {
    set(node, "model.krml", std::string(kSpec));
  }
  node->setInputBuf(0, &buf);
  pipe.addProc(node);
  pipe.init();
  pipe.execute(1000);
  const std::string all = messagesOf(node);
  delete node;
  unlink(path.c_str());
  return all;
}
}  // namespace

// A buffer that reads factor values from a backing file without having been
// given the column's levels: fitting and scoring both say so, naming the
// column (not "does not have level " with an empty level name, nor
// silently missing outputs).
TEST(ILMNode, BufferWithoutLevels) {
  const std::string want = "the data buffer has no levels for the categorical column f: give the buffer the column's levels;";
  const std::string fit = backingFileWithoutLevels("dqk_s_create_DQKProcILM", false);
  EXPECT_NE(fit.find(want), std::string::npos) << fit;
  EXPECT_EQ(fit.find("does not have level"), std::string::npos) << fit;
  const std::string score = backingFileWithoutLevels("dqk_s_create_DQKProcGLMFit", true);
  EXPECT_NE(score.find(want), std::string::npos) << score;
}

// A factor predictor whose column definition lists no levels: after init
// the node still says which column and what is missing, not only that it
// failed to initialise.
TEST(ILMNode, FactorWithoutLevelsInTheSpecification) {
  std::string spec = kSpec;
  const std::string levels = "<Level value=\"a\"/><Level value=\"b\"/><Level value=\"c\"/>";
  spec.erase(spec.find(levels), levels.size());
  const std::string reason =
      "factorList identifies Predictor f as categorical, but no categories were defined in the ColumnDefinitions or "
      "DataDictionary";
  for (const char* name : {"dqk_s_create_DQKProcILM", "dqk_s_create_DQKProcIGLM"}) {
    void* made = nullptr;
    factory(name)(&made);
    DQKProc* node = static_cast<DQKProc*>(made);
    set(node, "model.krml", spec);
    EXPECT_EQ(std::string(node->getError() ? node->getError() : ""), reason) << name;
    NodeRun data(16, {16});
    node->setInputBuf(0, &data.buf);
    DQKPipeline pipe;
    pipe.addBuf(&data.buf);
    pipe.addProc(node);
    pipe.init();
    EXPECT_EQ(messagesOf(node), "failed to initialize linear model object;the model specification (model.krml) was refused: " +
                                    reason + ";")
        << name;
    EXPECT_EQ(std::string(node->getError()), "the model specification (model.krml) was refused: " + reason) << name;
    delete node;
  }
  // Without any specification init says that.
  void* made = nullptr;
  factory("dqk_s_create_DQKProcILM")(&made);
  DQKProc* node = static_cast<DQKProc*>(made);
  NodeRun data(16, {16});
  node->setInputBuf(0, &data.buf);
  DQKPipeline pipe;
  pipe.addBuf(&data.buf);
  pipe.addProc(node);
  pipe.init();
  EXPECT_EQ(messagesOf(node), "failed to initialize linear model object;no model specification (model.krml) has been set;");
  delete node;
}
