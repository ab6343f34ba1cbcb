// The GLM scoring node through its factory: a linear model fitted by the
// incremental node scores its own data into aligned outputs (missing rows
// written as NaN), against statsmodels' fitted values (black box); a
// logistic model with levels no and yes writes mu and 1 - mu and the
// category, one of a 0/1 response its mean under the response's name;
// output types are checked by name.
#include "DQKPipeline.h"
#include "glmfit.h"
#include "node_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace nodetest;

namespace {
// Drives the GLM scoring node with model documents built in memory from GLMFit objects and checks
// its outputs against fixed or directly computed values. A GLMModel is filled and set on a GLMFit,
// which then gets coefficients, the parameter table, degrees of freedom and deviances; its getXML
// text goes to Scoring, whose constructor runs Source, node and Sink over ten-row buffers. The
// tests check errors() before the sink's columns, which can be trusted to be filled only after a
// run without errors. One test runs no pipeline, as a bad output type is refused at the property
// call.
struct Row {
  double x;
  const char* f;
  double y;
};

class Source : public DQKProc {
public:
  std::vector<Row> rows;
  void execute() override {
    long n = executeRequestRows();
    if (n < 0) return;
    // Caps the grant at the rows left, so an input of three or four rows fills only part of the
    // ten-row chunk.
    n = std::min(n, (long)rows.size() - (long)getRowsDone());
    DQKBufWriter* w = getOutputBufWriter(0);
    for (long i = 0; i < n; ++i) {
      const Row& r = rows[(size_t)(getRowsDone() + i)];
      w->setDouble(i, 0, r.x);
      // A null f enters the buffer as a missing level.
      w->setString(i, 1, r.f);
      w->setDouble(i, 2, r.y);
    }
    // The loop above indexes from the count before this release, and the end test below needs the
    // count after it.
    executeReleaseRows(n);
    if (getRowsDone() >= (int64_t)rows.size()) {
      setDone(1);
      w->setEOF();
    }
  }
};

// Keeps every value of every column of its input (doubles, and the texts
// of factor columns).
class Sink : public DQKProc {
public:
  std::vector<std::vector<double>> values;
  std::vector<std::vector<std::string>> texts;
  void execute() override {
    long n = executeRequestRows();
    if (n < 0) return;
    DQKBufReader* r = getInputBufReader(0);
    const long nc = r->getBuf()->getNumColumns();
    values.resize((size_t)nc);
    texts.resize((size_t)nc);
    for (long c = 0; c < nc; ++c)
      for (long i = 0; i < n; ++i) {
        values[(size_t)c].push_back(r->getDouble(i, c));
        // Only factor columns are read as text; the others get an empty string, which keeps
        // texts[c] as long as values[c]. A null or NA level is stored as the word NA, since a
        // std::string cannot be made from a null pointer.
        const char* s = r->getBuf()->columnTypeIsFactor(c) ? r->getString(i, c) : "";
        texts[(size_t)c].push_back(s && !DQKObj::isStringNA(s) ? s : "NA");
      }
    executeReleaseRows(n);
  }
};

// What var names depends on the type: the response for fitted.value, residual, eta, weight or
// category, a response level (or a response without levels) for probability, an input column for
// copy. The linked properties die on return, so the node can use them only during the call.
void defineOutput(DQKProc* node, int column, const char* type, const char* var) {
  Prop v("var");
  v.text = var;
  Linked t("type", &v), d("define.output", &t);
  t.text = type;
  d.num = column;
  node->setProperty(&d);
}

// The buffers and procs are members so that the node can still be asked for its errors after the
// run. The destructor's body runs before the members are destroyed, so the node is deleted while
// its buffers still exist.
struct Scoring {
  DQKMemoryBuf in, out;
  Source src;
  Sink sink;
  DQKProc* node = nullptr;
  // outs pairs a type with its variable in the order of the output columns. factorOutputs lists
  // the output columns that hold levels, a non-null responseLevels makes the input column y a
  // factor, and setup may set further properties before init.
  Scoring(const std::string& doc, const std::vector<Row>& rows, const std::vector<std::pair<const char*, const char*>>& outs,
          const std::vector<long>& factorOutputs, const char* responseLevels[] = nullptr,
          void (*setup)(DQKProc*) = nullptr) {
    in.setNumRows(10);
    in.setNumColumns(3);
    const char* names[] = {"x", "f", "y"};
    for (int i = 0; i < 3; ++i) in.setColumnName(i, names[i]);
    in.setColumnType(1, DQKBuf::FACTOR);
    if (responseLevels) in.setColumnType(2, DQKBuf::FACTOR);
    out.setNumRows(10);
    out.setNumColumns((long)outs.size());
    for (long c : factorOutputs) out.setColumnType(c, DQKBuf::FACTOR);
    src.rows = rows;
    src.setNumRows(10);
    src.setOutputBuf(0, &in);
    void* made = nullptr;
    factory("dqk_s_create_DQKProcGLMFit")(&made);
    node = static_cast<DQKProc*>(made);
    set(node, "num.rows", 10.0);
    set(node, "model.xml", doc);
    for (size_t k = 0; k < outs.size(); ++k) defineOutput(node, (int)k, outs[k].first, outs[k].second);
    if (setup) setup(node);
    node->setInputBuf(0, &in);
    node->setOutputBuf(0, &out);
    sink.setNumRows(10);
    sink.setInputBuf(0, &out);
    DQKPipeline pipe;
    pipe.addBuf(&in);
    pipe.addBuf(&out);
    pipe.addProc(&src);
    pipe.addProc(node);
    pipe.addProc(&sink);
    pipe.init();
    pipe.execute(100000);
  }
  ~Scoring() { delete node; }
  // Joins the current error and the severity 4 messages, so one error can appear twice. The tests
  // therefore compare with an empty string or search for a part of the text.
  std::string errors() const {
    std::string e = node->getError() ? node->getError() : "";
    for (int i = 0; i < node->getNumMessages(); ++i)
      if (node->getMessageSeverity(i) == 4) e += std::string(node->getMessage(i)) + ";";
    return e;
  }
};

// The linear fit of y ~ x + f, as the incremental node's document carries it
// (f coded by indicators with sum-to-zero coefficients).
std::string linearDocument() {
  GLMModel spec;
  strVector vars{String("x"), String("f")};
  spec.termMatrix = TMatrix<long>(2, 2, vars, vars);
  // Ones on the diagonal alone make x and f a term each, with no interaction.
  spec.termMatrix.set(0);
  spec.termMatrix(0, 0) = spec.termMatrix(1, 1) = 1;
  FactorInfo y, f;
  y.name = "y";
  f.name = "f";
  // The order matters: paramPredictor below refers to these levels by number, 1 for a to 3 for c.
  // y gets no levels and so is numeric.
  f.levels = strVector{String("a"), String("b"), String("c")};
  spec.responses.push_back(y);
  spec.factors.push_back(f);
  spec.setFamily(GLMFamily::Distribution(0), GLMLink::IDENTITY);
  GLMFit fit;
  fit.setModel(spec);
  strVector params{String("(Intercept)"), String("x"), String("f(a)"), String("f(b)"), String("f(c)")};
  fit.coefficients = TMatrix<double>(5, 1, params, strVector{String("y")});
  // statsmodels: y ~ x + C(f, Sum); f(c) = -(f(a) + f(b)).
  const double beta[] = {0.04444444444444873, 2.0055555555555546, 0.04999999999999627, -0.27222222222222214,
                         0.22222222222222587};
  // Each level has its own row, though the sum-to-zero rule leaves two of them free: f(c) = -(0.05
  // - 0.27222) = 0.22222. A row with x = 1 and f = a scores 0.04444 + 2.00556 + 0.05 = 2.1.
  for (int i = 0; i < 5; ++i) fit.coefficients(i, 0) = beta[i];
  // Zeros in the shape of the coefficients; no output requested in these tests reports a standard
  // error.
  fit.standardErrors = fit.coefficients * 0.0;
  fit.paramPredictor = TMatrix<long>(5, 2, params, vars);
  // The intercept's row stays all zeros. In the column of x the entry is the power, 1; in the
  // column of f it is the level's number.
  fit.paramPredictor.set(0);
  fit.paramPredictor(1, 0) = 1;
  for (int l = 0; l < 3; ++l) fit.paramPredictor(2 + l, 1) = 1 + l;
  // Total, then residual: ten rows less the mean leave 9, less the four free parameters leave 6.
  fit.setDf(9, 6);
  fit.setDeviance(335.236, 0.045);
  std::ostringstream os;
  fit.getXML(os);
  return os.str();
}
}  // namespace

TEST(GLMScoring, LinearOutputsAlignedWithMissingRows) {
  const double X[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const char* F[] = {"a", "b", "c", "a", "b", "c", "a", "b", "c", "a"};
  const double Y[] = {2.1, 3.9, 6.2, 8.1, 9.7, 12.4, 14.1, 15.8, 18.3, 20.2};
  // statsmodels' fitted values of the full fit.
  const double fitted[] = {2.0999999999999996, 3.783333333333336, 6.2833333333333385, 8.116666666666664, 9.8,
                           12.300000000000002, 14.133333333333328, 15.816666666666663, 18.316666666666663,
                           20.14999999999999};
  std::vector<Row> rows;
  for (int i = 0; i < 10; ++i) rows.push_back({X[i], F[i], Y[i]});
  // The coefficients are fixed beforehand, so blanking these two inputs leaves the expected values
  // of the other eight rows as they are.
  rows[3].x = NAN;      // missing predictor
  rows[7].f = nullptr;  // missing factor level
  // Fitted.Value here and fitted.value in the later tests are both accepted, so the case of a type
  // name does not matter.
  Scoring s(linearDocument(), rows,
            {{"Fitted.Value", "y"}, {"residual", "y"}, {"eta", "y"}, {"weight", "y"}, {"copy", "x"}}, {});
  ASSERT_EQ(s.errors(), "");
  ASSERT_EQ(s.sink.values.size(), 5u);
  // Ten values although two rows cannot be scored: output row i belongs to input row i.
  ASSERT_EQ(s.sink.values[0].size(), 10u);
  for (int i = 0; i < 10; ++i) {
    if (i == 3 || i == 7) {
      // Column 4, the copy, is left out because it takes x from the input and is no score.
      for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isnan(s.sink.values[(size_t)c][(size_t)i])) << i << "," << c;
      continue;
    }
    EXPECT_NEAR(s.sink.values[0][(size_t)i], fitted[i], 1e-10) << i;
    EXPECT_NEAR(s.sink.values[1][(size_t)i], Y[i] - fitted[i], 1e-10) << i;
    // Under the identity link eta is the mean itself, and below each scored row of the linear
    // model weighs 1.
    EXPECT_NEAR(s.sink.values[2][(size_t)i], fitted[i], 1e-10) << i;
    EXPECT_EQ(s.sink.values[3][(size_t)i], 1.0);
    EXPECT_EQ(s.sink.values[4][(size_t)i], X[i]);
  }
  EXPECT_TRUE(std::isnan(s.sink.values[4][3]));  // the copy keeps the missing input
}

TEST(GLMScoring, LogisticProbabilitiesAndCategory) {
  GLMModel spec;
  strVector vars{String("x")};
  spec.termMatrix = TMatrix<long>(1, 1, vars, vars);
  spec.termMatrix(0, 0) = 1;
  FactorInfo y;
  y.name = "y";
  // The model gives the probability of the first level: with mu = 1 / (1 + exp(2 - 0.5 x)), no
  // gets mu and yes gets 1 - mu.
  y.levels = strVector{String("no"), String("yes")};
  spec.responses.push_back(y);
  spec.setFamily(GLMFamily::Distribution(1), GLMLink::LOGIT);
  GLMFit fit;
  fit.setModel(spec);
  strVector params{String("(Intercept)"), String("x")};
  fit.coefficients = TMatrix<double>(2, 1, params, strVector{String("y")});
  fit.coefficients(0, 0) = -2.0;
  fit.coefficients(1, 0) = 0.5;
  fit.standardErrors = fit.coefficients * 0.0;
  fit.paramPredictor = TMatrix<long>(2, 1, params, vars);
  fit.paramPredictor.set(0);
  fit.paramPredictor(1, 0) = 1;
  fit.setDf(9, 8);
  fit.setDeviance(13.0, 9.0);
  std::ostringstream os;
  fit.getXML(os);
  const char* levels[] = {"no", "yes"};
  // mu is 0.182, 0.5, 0.818 and 0.438, so the expected categories are yes, no, no, yes, whatever y
  // holds.
  std::vector<Row> rows = {{1, "a", 0}, {4, "a", 1}, {7, "a", 1}, {3.5, "a", 0}};
  // The probabilities are asked for by level, the category by response; column 2 receives level
  // names and is therefore the factor output.
  Scoring s(os.str(), rows, {{"probability", "no"}, {"probability", "yes"}, {"category", "y"}, {"agreement", "y"}},
            {2}, levels);
  ASSERT_EQ(s.errors(), "");
  for (size_t i = 0; i < rows.size(); ++i) {
    const double mu = 1 / (1 + std::exp(-(-2.0 + 0.5 * rows[i].x)));
    EXPECT_NEAR(s.sink.values[0][i], mu, 1e-15);
    EXPECT_NEAR(s.sink.values[1][i], 1 - mu, 1e-15);
    // x = 4 gives mu = 0.5 exactly: a tie goes to the first level.
    EXPECT_EQ(s.sink.texts[2][i], mu >= 0.5 ? "no" : "yes") << i;
  }
}

// A logistic model of a 0/1 response (a numeric column, no levels) scores
// the probability of a 1, its mean, under the response's name for both
// "probability" and "fitted.value"; the coefficients and the fitted means
// are statsmodels' (black box) for the ten rows of iglm_node_test.cpp.
TEST(GLMScoring, LogisticOfZeroOneResponse) {
  GLMModel spec;
  strVector vars{String("x")};
  spec.termMatrix = TMatrix<long>(1, 1, vars, vars);
  spec.termMatrix(0, 0) = 1;
  FactorInfo y;
  y.name = "y";
  // Without levels here and without responseLevels in the Scoring calls below, y is numeric in the
  // model and in the buffer alike.
  spec.responses.push_back(y);
  spec.setFamily(GLMFamily::Distribution(1), GLMLink::LOGIT);
  GLMFit fit;
  fit.setModel(spec);
  strVector params{String("(Intercept)"), String("x")};
  fit.coefficients = TMatrix<double>(2, 1, params, strVector{String("y")});
  fit.coefficients(0, 0) = -2.2902826572627815;
  fit.coefficients(1, 0) = 0.5278601914963839;
  fit.standardErrors = fit.coefficients * 0.0;
  fit.paramPredictor = TMatrix<long>(2, 1, params, vars);
  fit.paramPredictor.set(0);
  fit.paramPredictor(1, 0) = 1;
  fit.setDf(9, 8);
  fit.setDeviance(13.460233340185129, 9.802731353550168);
  std::ostringstream os;
  fit.getXML(os);
  const double Y[] = {0, 0, 1, 0, 1, 1, 0, 1, 1, 1};
  const double mu[] = {0.14648720260062373, 0.225383918686425, 0.33032796842848317, 0.45540831713848995,
                       0.5863794990523811,  0.7061749505345811, 0.8029347693866399, 0.873536797062748,
                       0.92132294558701,    0.9520436315226163};
  std::vector<Row> rows;
  for (int i = 0; i < 10; ++i) rows.push_back({i + 1.0, "a", Y[i]});
  Scoring s(os.str(), rows, {{"probability", "y"}, {"fitted.value", "y"}, {"eta", "y"}, {"weight", "y"}}, {});
  ASSERT_EQ(s.errors(), "");
  ASSERT_EQ(s.sink.values.size(), 4u);
  ASSERT_EQ(s.sink.values[0].size(), 10u);
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_NEAR(s.sink.values[0][i], mu[i], 1e-12) << i;
    EXPECT_NEAR(s.sink.values[1][i], mu[i], 1e-12) << i;
    // For x = 1, eta is -2.2903 + 0.5279 = -1.7624, which equals log(0.14649 / 0.85351), and the
    // weight is 0.14649 * 0.85351 = 0.1250.
    EXPECT_NEAR(s.sink.values[2][i], std::log(mu[i] / (1 - mu[i])), 1e-11) << i;
    EXPECT_NEAR(s.sink.values[3][i], mu[i] * (1 - mu[i]), 1e-12) << i;  // the logit's fit weight
  }
  // A category needs the response's levels.
  Scoring c(os.str(), rows, {{"category", "y"}}, {0});
  EXPECT_NE(c.errors().find("cannot predict category outcome since the dependent variable has no levels"),
            std::string::npos)
      << c.errors();
}

TEST(GLMScoring, OutputTypesByName) {
  void* made = nullptr;
  factory("dqk_s_create_DQKProcGLMFit")(&made);
  DQKProc* node = static_cast<DQKProc*>(made);
  defineOutput(node, 0, "fitted", "y");
  // The error is on the node right after the property call, with no buffers or init. A shortened
  // name such as fitted is not taken for fitted.value.
  EXPECT_STREQ(node->getError(), "invalid output type, fitted, when defining output information");
  delete node;
}

TEST(GLMScoring, UnknownLevelsMissingOrMapped) {
  std::vector<Row> rows = {{1, "a", 0}, {2, "z", 0}, {3, "b", 0}};
  // The model knows a, b and c, so z in row 1 has no coefficient to use.
  Scoring plain(linearDocument(), rows, {{"fitted.value", "y"}}, {});
  ASSERT_EQ(plain.errors(), "");
  EXPECT_TRUE(std::isnan(plain.sink.values[0][1]));  // an unknown level: missing
  // Has unknown levels of the given input column scored as level b. The lambda captures nothing,
  // so it converts to the plain function pointer that Scoring takes.
  auto map = [](DQKProc* node) {
    Prop level("level");
    level.text = "b";
    Linked p("add.unknown.level.map", &level);
    p.num = 1;  // the input column of f
    node->setProperty(&p);
  };
  Scoring mapped(linearDocument(), rows, {{"fitted.value", "y"}}, {}, nullptr, map);
  ASSERT_EQ(mapped.errors(), "");
  // Row 1 scores as level b: 0.0444 + 2.0056 * 2 - 0.2722.
  EXPECT_NEAR(mapped.sink.values[0][1], 0.04444444444444873 + 2.0055555555555546 * 2 - 0.27222222222222214, 1e-12);
  // Row 2 holds b itself and scores 0.0444 + 6.0167 - 0.2722 = 5.7889: the map leaves a known
  // level as it is.
  EXPECT_NEAR(mapped.sink.values[0][2], 0.04444444444444873 + 2.0055555555555546 * 3 - 0.27222222222222214, 1e-12);
}
