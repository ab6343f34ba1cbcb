// The incremental GLM node through its factory over a backing-file buffer
// (one pass per iteration): binomial-logit and Poisson-log fits against
// statsmodels' GLM (black box, scale 1); Gamma, inverse Gaussian and
// Gaussian fits with their estimated dispersion in the standard errors
// (make_iglm_fixture.py); at least two passes whatever "max.iterations"
// says; a plain buffer refused at the first rewind; the document's five
// extra items; a diverging fit reported, with no document; the null
// deviance against statsmodels' (the intercept-only fit's), with and
// without prior weights, and the family named once in the document.
#include "DQKBackingFileBuf.h"
#include "DQKPipeline.h"
#include "glmfit.h"
#include "node_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace nodetest;

namespace {
const double kX[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const double kBinary[] = {0, 0, 1, 0, 1, 1, 0, 1, 1, 1};
const double kCounts[] = {1, 0, 2, 3, 2, 4, 5, 4, 7, 8};

std::string spec(const char* modelType) {
  return std::string("<?xml version=\"1.0\"?>\n<KRML><XTMetaData><ColumnDefinitions>"
                     "<ColumnInfo name=\"y\" role=\"dependent\"/><ColumnInfo name=\"x\" role=\"independent\"/>"
                     "</ColumnDefinitions></XTMetaData><GeneralRegressionModel targetVariableName=\"y\" modelType=\"") +
         modelType + "\"><CovariateList><Predictor name=\"x\"/></CovariateList></GeneralRegressionModel></KRML>\n";
}

struct Fit {
  std::string path, doc, error;
  std::vector<std::string> messages;
  long iterations = 0, rowsDone = -1;
  Fit(const double* y, const std::string& model, double maxIterations, bool plain = false) {
    path = "/tmp/dqk_iglm_" + std::to_string(getpid()) + "_" + std::to_string(rand());
    {
      std::ofstream f(path, std::ios::binary);
      for (int i = 0; i < 10; ++i)
        for (double v : {kX[i], y[i]}) {
          uint64_t b;
          std::memcpy(&b, &v, 8);
          for (int k = 0; k < 8; ++k) f.put((char)(b >> (56 - 8 * k)));
        }
    }
    DQKBackingFileBuf file;
    DQKMemoryBuf memory;
    DQKBuf* buf = plain ? (DQKBuf*)&memory : (DQKBuf*)&file;
    buf->setNumRows(8);
    buf->setNumColumns(2);
    buf->setColumnName(0, "x");
    buf->setColumnName(1, "y");
    file.setBackingFileName(path.c_str());
    file.setBackingFileTotalRows(10);
    struct Feeder : DQKProc {
      const double* y;
      void execute() override {
        long n = executeRequestRows();
        if (n < 0) return;
        n = std::min(n, 10L - (long)getRowsDone());
        DQKBufWriter* w = getOutputBufWriter(0);
        for (long i = 0; i < n; ++i) {
          w->setDouble(i, 0, kX[getRowsDone() + i]);
          w->setDouble(i, 1, y[getRowsDone() + i]);
        }
        executeReleaseRows(n);
        if (getRowsDone() >= 10) {
          setDone(1);
          w->setEOF();
        }
      }
    } feeder;
    feeder.y = y;
    feeder.setNumRows(8);
    void* made = nullptr;
    factory("dqk_s_create_DQKProcIGLM")(&made);
    DQKProc* node = static_cast<DQKProc*>(made);
    set(node, "num.rows", 4.0);  // chunks of 4, 4 and 2
    set(node, "epsilon", 1e-10);
    set(node, "max.iterations", maxIterations);
    set(node, "model.krml", model);
    node->setInputBuf(0, buf);
    DQKPipeline pipe;
    pipe.addBuf(buf);
    if (plain) {
      feeder.setOutputBuf(0, buf);
      pipe.addProc(&feeder);
    }
    pipe.addProc(node);
    pipe.init();
    pipe.execute(100000);
    for (int i = 0; i < node->getNumMessages(); ++i) messages.push_back(node->getMessage(i));
    error = node->getError() ? node->getError() : "";
    Prop it("iterations");
    node->getProperty(&it);
    iterations = (long)it.num;
    rowsDone = node->getRowsDone();
    doc = getText(node, "fitted.model.pmml");
    delete node;
    unlink(path.c_str());
  }
};
}  // namespace

TEST(IGLMNode, BinomialAndPoissonMatchStatsmodels) {
  struct Case {
    const double* y;
    const char* type;
    double b0, b1, se0, se1;
  } cases[] = {
      {kBinary, "multinomialLogistic", -2.2902826572627815, 0.5278601914963839, 1.799206023907042, 0.337711681294626},
      {kCounts, "loglinear", -0.25974766121072146, 0.23913099387149667, 0.5123083890163929, 0.06631133553871893},
  };
  for (const Case& c : cases) {
    Fit f(c.y, spec(c.type), 25);
    ASSERT_EQ(f.error, "");
    ASSERT_FALSE(f.doc.empty());
    GLMFit fit(f.doc.c_str());
    EXPECT_NEAR(fit.coefficients(0, 0), c.b0, 1e-7) << c.type;
    EXPECT_NEAR(fit.coefficients(1, 0), c.b1, 1e-7) << c.type;
    // The weights of the last pass are those of the previous coefficients,
    // so the standard errors trail the converged ones slightly.
    EXPECT_NEAR(fit.standardErrors(0, 0) / c.se0, 1, 2e-5) << c.type;
    EXPECT_NEAR(fit.standardErrors(1, 0) / c.se1, 1, 2e-5) << c.type;
    EXPECT_NE(f.doc.find("<Iterations val="), std::string::npos);
    EXPECT_NE(f.doc.find("<Mean val=\"\"/>"), std::string::npos);
    bool closing = false;
    for (const auto& m : f.messages) closing = closing || m.find("converge") != std::string::npos;
    EXPECT_TRUE(closing);
  }
  // statsmodels: deviance 3.8446756651895795 (Poisson).
  Fit p(kCounts, spec("loglinear"), 25);
  EXPECT_NE(p.doc.find("source=\"Error\" df=\"8\" dev=\"3.84467566518"), std::string::npos) << p.doc;
}

TEST(IGLMNode, TwoPassesAtLeastAndPlainBufferRefused) {
  Fit one(kBinary, spec("multinomialLogistic"), 1);
  EXPECT_EQ(one.iterations, 2);
  bool warned = false;
  for (const auto& m : one.messages) warned = warned || m.find("exceeded maximum number of iterations 2") == 0;
  EXPECT_TRUE(warned);
  // A buffer in memory cannot be read again: refused at init, in words,
  // before the first pass reads a row.
  Fit plain(kBinary, spec("multinomialLogistic"), 25, true);
  EXPECT_EQ(plain.error, notReadAgain(0));
  EXPECT_EQ(plain.rowsDone, 0);
  EXPECT_EQ(plain.iterations, 0);
}

namespace {
// The fixture of make_iglm_fixture.py: name, count, values.
std::map<std::string, std::vector<double>> statsmodelsFixture() {
  std::map<std::string, std::vector<double>> f;
  std::ifstream in(std::string(VOREL_TEST_DIR) + "/iglm_statsmodels.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string name;
    long count;
    s >> name >> count;
    std::vector<double> values((size_t)count);
    for (double& v : values) s >> v;
    f[name] = values;
  }
  return f;
}

// A fit of y on x with the family, link and variance texts given (all empty:
// the specification's own family) over a backing file, in chunks of 16.
struct FamilyFit {
  std::string doc, error;
  std::vector<std::string> messages;
  FamilyFit(const std::vector<double>& x, const std::vector<double>& y, const char* modelType, const char* family,
            const char* link, const char* variance, double maxIterations = 50) {
    const std::string path = "/tmp/dqk_iglm_family_" + std::to_string(getpid()) + "_" + std::to_string(rand());
    {
      std::ofstream f(path, std::ios::binary);
      for (size_t i = 0; i < x.size(); ++i)
        for (double v : {x[i], y[i]}) {
          uint64_t b;
          std::memcpy(&b, &v, 8);
          for (int k = 0; k < 8; ++k) f.put((char)(b >> (56 - 8 * k)));
        }
    }
    DQKBackingFileBuf buf;
    buf.setNumRows(16);
    buf.setNumColumns(2);
    buf.setColumnName(0, "x");
    buf.setColumnName(1, "y");
    buf.setBackingFileName(path.c_str());
    buf.setBackingFileTotalRows((long)x.size());
    void* made = nullptr;
    factory("dqk_s_create_DQKProcIGLM")(&made);
    DQKProc* node = static_cast<DQKProc*>(made);
    set(node, "num.rows", 16.0);
    set(node, "epsilon", 1e-13);
    set(node, "max.iterations", maxIterations);
    set(node, "iglm.family", std::string(family));
    set(node, "iglm.link", std::string(link));
    set(node, "iglm.var", std::string(variance));
    set(node, "model.krml", spec(modelType));
    node->setInputBuf(0, &buf);
    DQKPipeline pipe;
    pipe.addBuf(&buf);
    pipe.addProc(node);
    pipe.init();
    pipe.execute(100000);
    doc = getText(node, "fitted.model.pmml");
    error = node->getError() ? node->getError() : "";
    for (int i = 0; i < node->getNumMessages(); ++i) messages.push_back(node->getMessage(i));
    delete node;
    unlink(path.c_str());
  }
};
}  // namespace

// Families whose dispersion is estimated: the standard errors carry the
// square root of Pearson's chi-square over the residual degrees of freedom,
// as statsmodels' (black box) do.
TEST(IGLMNode, StandardErrorsWithDispersion) {
  const auto f = statsmodelsFixture();
  const struct {
    const char *name, *response, *modelType, *family, *link, *variance;
  } cases[] = {
      {"gamma_log", "gamma", "generalizedLinear", "Gamma", "Log: log(mu)", "Square: mu^2"},
      {"ig_inverse_square", "ig", "generalizedLinear", "Inverse Gaussian", "Inverse Square: 1/mu^2", "Cube: mu^3"},
      {"gaussian_identity", "gamma", "generalLinear", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FamilyFit fit(f.at("x"), f.at(c.response), c.modelType, c.family, c.link, c.variance);
    ASSERT_EQ(fit.error, "");
    ASSERT_FALSE(fit.doc.empty());
    GLMFit g(fit.doc.c_str());
    const std::vector<double>& coef = f.at(std::string(c.name) + "_coef");
    const std::vector<double>& se = f.at(std::string(c.name) + "_se");
    for (unsigned long i = 0; i < 2; ++i) {
      EXPECT_NEAR(g.coefficients(i, 0), coef[i], 1e-9 * (1 + std::fabs(coef[i]))) << i;
      EXPECT_NEAR(g.standardErrors(i, 0) / se[i], 1, 1e-9) << i;
    }
  }
}
// An inverse Gaussian fit whose linear predictor leaves the link's range
// (statsmodels refuses it too: "NaN, inf or invalid value detected in
// weights") is an error, and no document is handed out.
TEST(IGLMNode, DivergingFitWritesNoDocument) {
  std::vector<double> x, y;
  for (int i = 0; i < 40; ++i) {
    x.push_back(i / 39.0);
    y.push_back(std::exp(2.0 * i / 39.0) * (1 + 0.3 * std::sin(7.0 * i)));
  }
  FamilyFit fit(x, y, "generalizedLinear", "Inverse Gaussian", "Inverse Square: 1/mu^2", "Cube: mu^3");
  EXPECT_EQ(fit.error, "the GLM fit diverged: the deviance or the coefficients of iteration 2 are not finite");
  EXPECT_EQ(fit.doc, "");
  // The same family on data it fits converges and writes a finite deviance.
  for (double& v : y) v = std::sqrt(v);
  FamilyFit good(x, y, "generalizedLinear", "Inverse Gaussian", "Inverse Square: 1/mu^2", "Cube: mu^3");
  EXPECT_EQ(good.error, "");
  ASSERT_FALSE(good.doc.empty());
  GLMFit back(good.doc.c_str());
  EXPECT_TRUE(std::isfinite(back.coefficients(1, 0)));
}

namespace {
// A logistic fit of proportions y with the trials w as the prior weights
// (the weights variable) on x, over a backing file, in chunks of 4.
struct TrialsFit {
  std::string doc, error;
  TrialsFit(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& w) {
    const std::string path = "/tmp/dqk_iglm_trials_" + std::to_string(getpid()) + "_" + std::to_string(rand());
    {
      std::ofstream f(path, std::ios::binary);
      for (size_t i = 0; i < x.size(); ++i)
        for (double v : {x[i], y[i], w[i]}) {
          uint64_t b;
          std::memcpy(&b, &v, 8);
          for (int k = 0; k < 8; ++k) f.put((char)(b >> (56 - 8 * k)));
        }
    }
    DQKBackingFileBuf buf;
    buf.setNumRows(4);
    buf.setNumColumns(3);
    buf.setColumnName(0, "x");
    buf.setColumnName(1, "y");
    buf.setColumnName(2, "w");
    buf.setBackingFileName(path.c_str());
    buf.setBackingFileTotalRows((long)x.size());
    void* made = nullptr;
    factory("dqk_s_create_DQKProcIGLM")(&made);
    DQKProc* node = static_cast<DQKProc*>(made);
    set(node, "num.rows", 4.0);
    set(node, "epsilon", 1e-13);
    set(node, "max.iterations", 50.0);
    set(node, "model.krml",
        std::string("<?xml version=\"1.0\"?>\n<KRML><XTMetaData><ColumnDefinitions>"
                    "<ColumnInfo name=\"y\" role=\"dependent\"/><ColumnInfo name=\"x\" role=\"independent\"/>"
                    "</ColumnDefinitions></XTMetaData><GeneralRegressionModel targetVariableName=\"y\" "
                    "modelType=\"multinomialLogistic\"><CovariateList><Predictor name=\"x\"/></CovariateList>"
                    "</GeneralRegressionModel><LinearModel><Term name=\"x\"><TermVar value=\"x\"/></Term>"
                    "<Intercept value=\"1\"/><Weights value=\"w\"/></LinearModel></KRML>\n"));
    node->setInputBuf(0, &buf);
    DQKPipeline pipe;
    pipe.addBuf(&buf);
    pipe.addProc(node);
    pipe.init();
    pipe.execute(100000);
    doc = getText(node, "fitted.model.pmml");
    error = node->getError() ? node->getError() : "";
    delete node;
    unlink(path.c_str());
  }
};

long count(const std::string& text, const std::string& what) {
  long n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}
}  // namespace

// The null deviance is the deviance of the intercept-only fit, the
// deviance at the (prior-weighted) mean of the response, as statsmodels'
// null_deviance (black box, make_iglm_fixture.py); the deviance table's
// regression row is the null deviance less the error.  The document names
// the family, link and variance the fit used once each, also when the
// node's texts were not set.
TEST(IGLMNode, NullDevianceOfTheMeanAndTheFamilyNamed) {
  const auto f = statsmodelsFixture();
  struct Case {
    const double* y;
    const char *type, *name, *family, *link, *variance;
  } cases[] = {
      {kBinary, "multinomialLogistic", "logit_null", "Binomial", "Logit: log(mu/(1 - mu))", "Binomial: mu(1-mu)"},
      {kCounts, "loglinear", "poisson_null", "Poisson", "Log: log(mu)", "Identity: mu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fit fit(c.y, spec(c.type), 50);
    ASSERT_EQ(fit.error, "");
    GLMFit g(fit.doc.c_str());
    const std::vector<double>& want = f.at(c.name);  // null deviance, deviance
    EXPECT_NEAR(g.deviance(2) / want[0], 1, 1e-12);
    EXPECT_NEAR(g.deviance(1) / want[1], 1, 1e-9);
    EXPECT_NEAR(g.deviance(0), g.deviance(2) - g.deviance(1), 1e-12);
    EXPECT_EQ(count(fit.doc, "<Family "), 1) << fit.doc;
    EXPECT_EQ(count(fit.doc, std::string("<Family val=\"") + c.family + "\"/>"), 1);
    EXPECT_EQ(count(fit.doc, std::string("<Link val=\"") + c.link + "\"/>"), 1);
    EXPECT_EQ(count(fit.doc, std::string("<Var val=\"") + c.variance + "\"/>"), 1);
  }
  // Families given by the node's texts, and the Gaussian fit of the
  // specification's own family.
  const struct {
    const char *name, *response, *modelType, *family, *link, *variance;
  } texts[] = {
      {"gamma_log", "gamma", "generalizedLinear", "Gamma", "Log: log(mu)", "Square: mu^2"},
      {"ig_inverse_square", "ig", "generalizedLinear", "Inverse Gaussian", "Inverse Square: 1/mu^2", "Cube: mu^3"},
      {"gaussian_identity", "gamma", "generalLinear", "", "", ""},
  };
  for (const auto& c : texts) {
    SCOPED_TRACE(c.name);
    FamilyFit fit(f.at("x"), f.at(c.response), c.modelType, c.family, c.link, c.variance);
    ASSERT_EQ(fit.error, "");
    GLMFit g(fit.doc.c_str());
    EXPECT_NEAR(g.deviance(2) / f.at(std::string(c.name) + "_null")[0], 1, 1e-12);
    EXPECT_EQ(count(fit.doc, "<Family "), 1) << fit.doc;
  }
  EXPECT_NE(FamilyFit(f.at("x"), f.at("gamma"), "generalLinear", "", "", "").doc.find("<Family val=\"Gaussian\"/>"),
            std::string::npos);
  // Proportions of successes with the trials as prior weights: the deviance
  // at the pooled proportion, weighted by the trials.
  std::vector<double> proportions;
  for (size_t i = 0; i < f.at("trials").size(); ++i) proportions.push_back(f.at("successes")[i] / f.at("trials")[i]);
  TrialsFit trials({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, proportions, f.at("trials"));
  ASSERT_EQ(trials.error, "");
  GLMFit g(trials.doc.c_str());
  EXPECT_NEAR(g.coefficients(0, 0), f.at("binomial_counts_coef")[0], 1e-8);
  EXPECT_NEAR(g.coefficients(1, 0), f.at("binomial_counts_coef")[1], 1e-8);
  EXPECT_NEAR(g.deviance(2) / f.at("binomial_counts_null")[0], 1, 1e-12);
  EXPECT_NEAR(g.deviance(1) / f.at("binomial_counts_null")[1], 1, 1e-9);
}

// Rows that all weigh 0 are no data: the fit returned coefficients of 0
// with NaN standard errors and no word.  One row of weight 0 among others
// leaves the coefficients of the fit without that row.
TEST(IGLMNode, RowsOfWeightZeroOnly) {
  const std::vector<double> x = {1, 2, 3, 4, 5, 6}, y = {0, 0, 1, 0, 1, 1};
  TrialsFit none(x, y, {0, 0, 0, 0, 0, 0});
  EXPECT_EQ(none.error, "there is no valid data to fit the model");
  EXPECT_EQ(none.doc, "");
  TrialsFit one(x, y, {0, 1, 1, 1, 1, 1});
  TrialsFit without({2, 3, 4, 5, 6}, {0, 1, 0, 1, 1}, {1, 1, 1, 1, 1});
  ASSERT_EQ(one.error, "");
  ASSERT_EQ(without.error, "");
  GLMFit a(one.doc.c_str()), b(without.doc.c_str());
  EXPECT_NEAR(a.coefficients(0, 0), b.coefficients(0, 0), 1e-9);
  EXPECT_NEAR(a.coefficients(1, 0), b.coefficients(1, 0), 1e-9);
}

// A Gamma or inverse Gaussian response of 0 or below has an infinite or
// undefined deviance: the Gamma fit stopped after two passes (the deviance
// change measured against a negative deviance) with coefficients that do
// not solve its score equations, and no word.  Now it is refused.
TEST(IGLMNode, GammaAndInverseGaussianNeedAPositiveResponse) {
  const std::vector<double> x = {1, 2, 3, 4, 5, 6, 7, 8};
  const struct {
    const char *family, *link, *variance;
    double bad;
    const char* error;
  } cases[] = {
      {"Gamma", "Log: log(mu)", "Square: mu^2", 0, "the Gamma family needs a positive response, not 0"},
      {"Gamma", "Log: log(mu)", "Square: mu^2", -1, "the Gamma family needs a positive response, not -1"},
      {"Inverse Gaussian", "Inverse Square: 1/mu^2", "Cube: mu^3", 0,
       "the inverse Gaussian family needs a positive response, not 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const std::vector<double> y = {1.5, c.bad, 2.5, 3, 2, 4.5, 3.5, 5};
    FamilyFit fit(x, y, "generalizedLinear", c.family, c.link, c.variance);
    EXPECT_EQ(fit.error, c.error);
    EXPECT_EQ(fit.doc, "");
  }
}

// A binomial response is a proportion and a Poisson response a count.  A
// binomial response of 2 or -1 drove the coefficients to -7.7e10 and -980
// and a Poisson response of -2 gave a fit, each reported without a word.
// Now they are refused; 0, 1 and a proportion of 0.5 still fit.
TEST(IGLMNode, BinomialAndPoissonResponsesInRange) {
  const std::vector<double> x = {1, 2, 3, 4, 5, 6, 7, 8};
  const struct {
    const char* modelType;
    double bad;
    const char* error;
  } cases[] = {
      {"multinomialLogistic", 2, "the binomial family needs a response between 0 and 1, not 2"},
      {"multinomialLogistic", -1, "the binomial family needs a response between 0 and 1, not -1"},
      {"multinomialLogistic", 1.0000001, "the binomial family needs a response between 0 and 1, not 1"},
      {"multinomialLogistic", 0.5, ""},
      {"multinomialLogistic", 1, ""},
      {"loglinear", -2, "the Poisson family needs a response of 0 or more, not -2"},
      {"loglinear", -1e-300, "the Poisson family needs a response of 0 or more, not -1e-300"},
      {"loglinear", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.modelType) + " " + std::to_string(c.bad));
    const bool binomial = std::string(c.modelType) == "multinomialLogistic";
    std::vector<double> y = binomial ? std::vector<double>{0, 0, 1, 0, 1, 1, 0, 1}
                                     : std::vector<double>{0, 2, 1, 4, 3, 6, 5, 9};
    y[1] = c.bad;
    FamilyFit fit(x, y, c.modelType, "", "", "");
    EXPECT_EQ(fit.error, c.error);
    EXPECT_EQ(fit.doc.empty(), c.error[0] != 0);
  }
}
