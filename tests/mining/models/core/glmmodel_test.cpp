// The GLM specification: family choice by name and code, the IRLS
// quantities (checked against their closed forms), the document section
// (checked with xmllint) and its reader.
#include "glmmodel.h"

#include "../dqk_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstdio>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {
FactorInfo factor(const char* name, std::initializer_list<String> levels) {
  FactorInfo f;
  f.name = name;
  f.levels = levels;
  return f;
}

// Builds a table with variables as rows and terms as columns, where an entry is the variable's
// power in that term. The diagonal of ones makes each variable a main effect of its own: for f and
// x, (0,0) and (1,1) are 1. Whether a variable is categorical is not recorded here, so a test adds
// it to factors as well.
void setVariables(ModelTerms& m, const strVector& names) {
  m.termMatrix = TMatrix<long>(names.size(), names.size(), names, names);
  for (size_t i = 0; i < names.size(); ++i) m.termMatrix(i, i) = 1;
}

// The begin and end calls together produce one complete document, so both must run, in this order,
// on the same stream. A failing call is recorded as a test failure, but the text so far is still
// returned.
std::string document(const GLMModel& m) {
  std::ostringstream os;
  EXPECT_TRUE(m.beginXMLModel(os));
  EXPECT_TRUE(m.endXMLModel(os));
  return os.str();
}

// The constructor does the parsing, so building the object is the whole test. An empty result
// means the text was read, or that the exception carried no message.
std::string readError(const std::string& text) {
  try {
    GLMModel m(text.c_str());
  } catch (const DQKException& e) {
    return e.error ? e.error : "";
  }
  return "";
}

// True only for a DQKFatalException whose text is exactly "Internal Error". Other exceptions are
// swallowed and count as false, just like a normal return, so a caller cannot tell those two
// apart.
bool isFatal(const std::function<void()>& f) {
  try {
    f();
  } catch (const DQKFatalException& e) {
    return std::string(e.error) == "Internal Error";
  } catch (...) {
  }
  return false;
}

// Several refusals rely on these columns: x has no levels and so cannot be a factor, f has two,
// and neither carries a role, so they become variables only through a Predictor. The KRML element
// is left open for doc() to close.
const char* kCols =
    "<?xml version=\"1.0\"?>\n<KRML><XTMetaData><ColumnDefinitions>"
    "<ColumnInfo name=\"y\" role=\"dependent\"/><ColumnInfo name=\"x\"/>"
    "<ColumnInfo name=\"f\"><Level value=\"a\"/><Level value=\"b\"/></ColumnInfo>"
    "</ColumnDefinitions></XTMetaData>";
std::string doc(const std::string& body) { return std::string(kCols) + body + "</KRML>\n"; }
}  // namespace

TEST(GLMModel, FamilyByName) {
  GLMModel m;
  EXPECT_DQK(m.setFamily(String(""), String(""), String("")), "Family,link or variance has not been specified.");
  m.setFamily(String("Gaussian"), String("Identity: mu"), String("Constant: 1"));
  ASSERT_NE(m.family, nullptr);
  EXPECT_EQ((int)m.family->distType(), 0);
  EXPECT_EQ(m.link()->type(), GLMLink::IDENTITY);
  // The pointer itself is kept, so the check below proves that the same object survives, not
  // merely an equal one. Three empty names are an error only while there is no family yet.
  GLMFamily* before = m.family;
  m.setFamily(String(""), String(""), String(""));
  EXPECT_EQ(m.family, before);
  EXPECT_DQK(m.setFamily(String("Gaussian"), String(""), String("Constant: 1")),
             "Family,link or variance has not been specified.");
  // Incomplete names are refused before the old family is touched.
  EXPECT_EQ(m.family, before);
  // Quasi-likelihood needs a variance of the table.
  EXPECT_TRUE(isFatal([&] { m.setFamily(String("Quasi-likelihood"), String("Log: log(mu)"), String("mu^7")); }));
  // In contrast to incomplete names, a variance that is not in the table costs the model its
  // previous family. Callers that catch the error are left with a null family.
  EXPECT_EQ(m.family, nullptr);
  m.setFamily(String("Quasi-likelihood"), String("Log: log(mu)"), String("Square: mu^2"));
  ASSERT_NE(m.family, nullptr);
  EXPECT_EQ((int)m.family->distType(), 5);
  // This overload takes no variance, which quasi-likelihood cannot do without, so code 5 is
  // refused here although the same family was just built by name.
  EXPECT_TRUE(isFatal([&] { m.setFamily(GLMFamily::Distribution(5), GLMLink::LOG); }));
  EXPECT_TRUE(isFatal([&] { m.setFamily(String("Binomial"), String("Log: log(mu)"), String("Constant: 1")); }));
  EXPECT_EQ(m.family, nullptr);
  EXPECT_TRUE(isFatal([&] { m.setFamily(String("Weibull"), String("Log: log(mu)"), String("Constant: 1")); }));
  // Without a family, one shared identity link.
  GLMModel other;
  EXPECT_EQ(m.link(), other.link());
  EXPECT_STREQ(m.link()->name(), "identity");
  EXPECT_EQ(m.link()->type(), 0);
}

TEST(GLMModel, IrlsQuantities) {
  GLMModel m;
  m.setFamily(GLMFamily::Distribution(1), GLMLink::LOGIT);
  const double etas[] = {-2.0, 0.0, 0.5, 3.0};
  TMatrix<double> eta(4, 1), w, d;
  for (int i = 0; i < 4; ++i) eta(i, 0) = etas[i];
  // w and d go in empty and come back with one row for each row of eta.
  m.FitWeightsDMuDEta(eta, w, d);
  for (int i = 0; i < 4; ++i) {
    double mu = 1 / (1 + std::exp(-etas[i]));
    // With the logit link the slope equals the variance, so the weight d^2 / V reduces to d. At
    // eta 0: mu = 0.5, d = 0.25 and w = 0.0625 / 0.25 = 0.25.
    EXPECT_NEAR(d(i, 0), mu * (1 - mu), 1e-15);
    EXPECT_NEAR(w(i, 0), mu * (1 - mu), 1e-15);  // d^2 / V(mu) with V = mu (1 - mu)
  }
  // A model without family: a clear error, not garbage.
  GLMModel none;
  EXPECT_DQK(none.FitWeightsDMuDEta(eta, w, d), "GLM model has no family");
  TMatrix<double> mu(2, 3);
  mu.set(0.5);
  // Without a family the variance is a matrix of zeros in the shape of mu, whereas the weights
  // above raise an error.
  TMatrix<double> v = none.computeVariance(mu);
  EXPECT_EQ(v.nrow(), 2u);
  EXPECT_EQ(v.ncol(), 3u);
  EXPECT_EQ(v.sum(), 0.0);
  EXPECT_NEAR(m.computeVariance(mu)(1, 2), 0.25, 1e-16);

  // Null deviance: Poisson unit deviance 2 (y log(y/mu) - (y - mu)).
  GLMModel p;
  p.setFamily(GLMFamily::Distribution(2), GLMLink::LOG);
  TMatrix<double> y(3, 1), wt(3, 1);
  y(0, 0) = 1;
  y(1, 0) = 2;
  y(2, 0) = 6;
  wt.set(1.0);
  // A prior weight other than 1 shows that each row's deviance is multiplied by its weight.
  wt(2, 0) = 2.0;
  double want = 0;
  const double yy[] = {1, 2, 6}, ww[] = {1, 1, 2};
  for (int i = 0; i < 3; ++i) want += ww[i] * 2 * (yy[i] * std::log(yy[i] / 3.0) - (yy[i] - 3.0));
  EXPECT_NEAR(p.computeNullDev(y, wt, 3.0), want, 1e-13);
  // Without a family the deviance is the weighted squared error around the mean 3: (1-3)^2 = 4,
  // (2-3)^2 = 1 and 2 * (6-3)^2 = 18, together 23.
  EXPECT_EQ(none.computeNullDev(y, wt, 3.0), 4.0 + 1.0 + 2 * 9.0);

  // One working-response step without family: dev overwritten, weights 1.
  TMatrix<double> e(3, 1);
  e.set(1.0);
  double dev = 100;
  // The mean is eta itself here, so the squared residuals from 1 are 0, 1 and 25. The weight of 2
  // set earlier for the last row does not enter the sum and is replaced by 1.
  none.getWorkResp(y, wt, dev, e);
  EXPECT_EQ(dev, 0.0 + 1.0 + 25.0);
  EXPECT_EQ(wt(2, 0), 1.0);
  // With the Poisson family: z = eta + (y - mu)/mu, w = mu (prior 1).
  TMatrix<double> y2(y), w2(3, 1), e2(3, 1);
  w2.set(1.0);
  e2.set(std::log(2.0));
  double dev2 = 0;
  // The response and weight arguments are overwritten with the working values, so a caller that
  // still needs the originals must pass copies.
  p.getWorkResp(y2, w2, dev2, e2);
  // With mu = exp(log 2) = 2 the last row becomes log 2 + (6 - 2) / 2, about 2.693, and its weight
  // becomes mu = 2.
  EXPECT_NEAR(y2(2, 0), std::log(2.0) + (6 - 2) / 2.0, 1e-15);
  EXPECT_NEAR(w2(2, 0), 2.0, 1e-15);
}

TEST(GLMModel, ValidEraseAndCopy) {
  GLMModel m;
  setVariables(m, strVector{String("x")});
  // Terms alone do not make a valid model; a response is needed too.
  EXPECT_FALSE(m.valid(true));
  m.responses.push_back(factor("y", {}));
  EXPECT_TRUE(m.valid(true));
  EXPECT_TRUE(m.valid(false));
  m.modelName = "mine";
  m.setFamily(GLMFamily::Distribution(3), GLMLink::LOG);
  m.familyText = "Gaussian";
  GLMModel c(m);
  EXPECT_EQ(c.modelName, "mine");
  ASSERT_NE(c.family, nullptr);
  // The copy holds its own family object of the same distribution, so the two models do not share
  // a pointer.
  EXPECT_NE(c.family, m.family);
  EXPECT_EQ((int)c.family->distType(), 3);
  // The family text is not carried over by the copy, although the family built is.
  EXPECT_TRUE(c.familyText.empty());
  c.setFamily();  // empty names keep the cloned family
  EXPECT_EQ((int)c.family->distType(), 3);
  // erase(true) leaves the family in place. erase(false) drops the family and the terms, yet keeps
  // the model name.
  m.erase(true);
  EXPECT_NE(m.family, nullptr);
  m.erase(false);
  EXPECT_EQ(m.family, nullptr);
  EXPECT_EQ(m.termMatrix.nrow(), 0u);
  EXPECT_EQ(m.modelName, "mine");
  GLMModel empty("");
  EXPECT_EQ(empty.family, nullptr);
}

TEST(GLMModel, SectionWrittenAndReadBack) {
  GLMModel m;
  // Only f is also added to factors below, so the writer puts f in the FactorList and x, by
  // elimination, in the CovariateList.
  setVariables(m, strVector{String("f"), String("x")});
  m.responses.push_back(factor("y", {}));
  m.factors.push_back(factor("f", {"lo", "hi"}));
  m.modelName = "counts";
  m.setFamily(GLMFamily::Distribution(2), GLMLink::LOG);
  std::string text = document(m);
  EXPECT_NE(text.find("  <GeneralRegressionModel modelName=\"counts\" targetVariableName=\"y\" "
                      "modelType=\"loglinear\">\n"
                      "    <FactorList>\n      <Predictor name=\"f\"/>\n    </FactorList>\n"
                      "    <CovariateList>\n      <Predictor name=\"x\"/>\n    </CovariateList>\n"
                      "  </GeneralRegressionModel>\n</KRML>\n"),
            std::string::npos)
      << text;
  char path[] = "/tmp/glmmodel_XXXXXX";
  // mkstemp fills in the X characters in place and creates the file, so path has to be a writable
  // array, not a string literal.
  int fd = mkstemp(path);
  ASSERT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
  close(fd);
  // xmllint must be installed: an exit status of 0 means well-formed, and a command the shell
  // cannot find also gives a nonzero status.
  EXPECT_EQ(std::system((std::string("xmllint --noout ") + path).c_str()), 0);
  unlink(path);

  GLMModel r(text.c_str());
  EXPECT_EQ(r.modelName, "counts");
  ASSERT_NE(r.family, nullptr);
  // The family comes back from the modelType alone: "loglinear" stands for distribution 2 with the
  // log link.
  EXPECT_EQ((int)r.family->distType(), 2);
  EXPECT_EQ(r.family->link->type(), GLMLink::LOG);
  EXPECT_TRUE(r.valid(false));
  ASSERT_EQ(r.factors.size(), 1u);
  EXPECT_EQ(r.factors[0].levels.size(), 2u);
  EXPECT_EQ(r.termMatrix.rowNames()[0], "f");
  // The index counts covariates only. x is row 1 of the term matrix but covariate 0, because f is
  // a factor.
  EXPECT_EQ(r.covariate(0), "x");

  GLMModel gamma;
  setVariables(gamma, strVector{String("x")});
  gamma.responses.push_back(factor("y", {}));
  gamma.setFamily(GLMFamily::Distribution(3), GLMLink::INVERSE);
  EXPECT_NE(document(gamma).find("modelType=\"GLM\""), std::string::npos);
  GLMModel none;
  std::ostringstream os;
  EXPECT_DQK(none.beginXMLModel(os), "Invalid dependent variable index 0. Model has 0 dependent variables");
}

TEST(GLMModelHandler, FamiliesAndLinearModel) {
  {
    // modelType names the family only; Family/Link/Var replace it.
    GLMModel m(doc("<GeneralRegressionModel targetVariableName=\"y\" modelType=\"multinomialLogistic\">"
                   "<Family val=\"Binomial\"/><Link val=\"Probit: qnorm(mu)\"/><Var val=\"Constant: 1\"/>"
                   "</GeneralRegressionModel>")
                   .c_str());
    ASSERT_NE(m.family, nullptr);
    EXPECT_EQ((int)m.family->distType(), 1);
    EXPECT_EQ(m.family->link->type(), GLMLink::PROBIT);
  }
  {
    // "regression" implies distribution 0, whereas "GLM" by itself names no family and leaves the
    // pointer null.
    GLMModel m(doc("<GeneralRegressionModel targetVariableName=\"y\" modelType=\"regression\"/>").c_str());
    ASSERT_NE(m.family, nullptr);
    EXPECT_EQ((int)m.family->distType(), 0);
    GLMModel g(doc("<GeneralRegressionModel targetVariableName=\"y\" modelType=\"GLM\"/>").c_str());
    EXPECT_EQ(g.family, nullptr);
  }
}

TEST(GLMModelHandler, Terms) {
  // Predictors first (inside the section), then the LinearModel block.
  std::string text = doc(
      "<GeneralRegressionModel targetVariableName=\"y\" modelType=\"GLM\">"
      "<FactorList><Predictor name=\"f\"/></FactorList>"
      "<CovariateList><Predictor name=\"x\"/><Predictor name=\"x\"/></CovariateList>"
      "</GeneralRegressionModel>"
      "<LinearModel><Term name=\"x:x\"><TermVar value=\"x\"/><TermVar value=\"x\"/></Term>"
      "<Term name=\"f:x\"><TermVar value=\"f\"/><TermVar value=\"x\"/></Term>"
      "<Intercept value=\"4294967296\"/><Weights value=\"wt\"/></LinearModel>");
  GLMModel m(text.c_str());
  // The second Predictor for x adds no row. Rows follow the order of the Predictor elements, f
  // then x, not that of the column definitions, and columns follow the Term elements.
  ASSERT_EQ(m.termMatrix.nrow(), 2u);
  ASSERT_EQ(m.termMatrix.ncol(), 2u);
  EXPECT_EQ(m.termMatrix.rowNames()[0], "f");
  EXPECT_EQ(m.termMatrix.colNames()[1], "f:x");
  // Repeated TermVar entries add up, so x:x stores power 2 in the row of x and 0 in the row of f.
  EXPECT_EQ(m.termMatrix(1, 0), 2);
  EXPECT_EQ(m.termMatrix(0, 0), 0);
  EXPECT_EQ(m.termMatrix(0, 1), 1);
  EXPECT_EQ(m.termMatrix(1, 1), 1);
  // 2^32 is not zero: the intercept stays.
  EXPECT_TRUE(m.intercept);
  EXPECT_EQ(m.weights, "wt");
  // The value is read as a leading integer, and any nonzero number keeps the intercept: "none" has
  // no digits and counts as 0, while " +7x" gives 7 after the blank and sign are skipped. The
  // first entry spells out std::pair so that the list's element type can be deduced.
  for (auto [value, want] : {std::pair{"0", false}, {"1", true}, {"-3", true}, {"none", false}, {" +7x", true}}) {
    std::string t = doc(
        "<GeneralRegressionModel targetVariableName=\"y\" modelType=\"GLM\">"
        "<CovariateList><Predictor name=\"x\"/></CovariateList></GeneralRegressionModel>"
        "<LinearModel><Intercept value=\"" +
        std::string(value) + "\"/></LinearModel>");
    GLMModel g(t.c_str());
    EXPECT_EQ(g.intercept, want) << value;
  }
}

TEST(GLMModelHandler, Refusals) {
  // Each body follows the columns of kCols inside KRML. Some break nesting, such as a Term outside
  // LinearModel, and some name things never defined, such as q. A Var without Family and Link is
  // the incomplete case of setFamily, and Binomial with a log link is its fatal one.
  struct Case {
    std::string body;
    const char* message;
  } cases[] = {
      {"<GeneralRegressionModel targetVariableName=\"y\" modelType=\"GLM\"><GeneralRegressionModel/>"
       "</GeneralRegressionModel>",
       "unexpected GeneralRegressionModel element"},
      {"<GeneralRegressionModel targetVariableName=\"y\" modelType=\"GLM\"><LinearModel/></GeneralRegressionModel>",
       "unexpected LinearModel element"},
      {"<GeneralRegressionModel targetVariableName=\"y\"/>",
       "missing modelType attribute in GeneralRegressionModel element"},
      {"<GeneralRegressionModel targetVariableName=\"\" modelType=\"GLM\"/>",
       "bad targetVariableName attribute in GeneralRegressionModel element"},
      {"<GeneralRegressionModel targetVariableName=\"q\" modelType=\"GLM\"/>",
       "targetVariableName q not specified in the DataDictionary element"},
      {"<GeneralRegressionModel targetVariableName=\"y\" modelType=\"GLM\"><CovariateList><FactorList/>"
       "</CovariateList></GeneralRegressionModel>",
       "unexpected FactorList element"},
      {"<GeneralRegressionModel targetVariableName=\"y\" modelType=\"GLM\"><FactorList><Predictor name=\"x\"/>"
       "</FactorList></GeneralRegressionModel>",
       "factorList identifies Predictor x as categorical, but no categories were defined in the "
       "ColumnDefinitions or DataDictionary"},
      {"<GeneralRegressionModel targetVariableName=\"y\" modelType=\"GLM\"><Predictor name=\"x\"/>"
       "</GeneralRegressionModel>",
       "unexpected Predictor element"},
      {"<GeneralRegressionModel targetVariableName=\"y\" modelType=\"GLM\"><Predictor name=\"nope\"/>"
       "</GeneralRegressionModel>",
       "variable nope specified as a Predictor was not specified in the DataDictionary"},
      {"<GeneralRegressionModel targetVariableName=\"y\" modelType=\"GLM\"><Var val=\"Constant: 1\"/>"
       "</GeneralRegressionModel>",
       "Family,link or variance has not been specified."},
      {"<LinearModel><Term name=\"t\"/></LinearModel>",
       "no variables specified in the ColumnDefinitions or DataDictionary"},
      {"<Term name=\"t\"/>", "unexpected Term element"},
      {"<GeneralRegressionModel targetVariableName=\"y\" modelType=\"GLM\"><CovariateList>"
       "<Predictor name=\"x\"/></CovariateList></GeneralRegressionModel>"
       "<LinearModel><Term name=\"t\"/><Term name=\"t\"/></LinearModel>",
       "term t referenced more than one time"},
      {"<GeneralRegressionModel targetVariableName=\"y\" modelType=\"GLM\"><CovariateList>"
       "<Predictor name=\"x\"/></CovariateList></GeneralRegressionModel>"
       "<LinearModel><Term name=\"t\"><TermVar value=\"f\"/></Term></LinearModel>",
       "variable f not specified as independent variable in the ColumnDefinitions or DataDictionary"},
      {"<LinearModel><Intercept/></LinearModel>", "missing Term name attribute in LinearModel element"},
      {"<Weights value=\"w\"/>", "unexpected Weights element"},
      {"<GeneralRegressionModel modelType=\"GLM\" targetVariableName=\"y\">"
       "<Family val=\"Binomial\"/><Link val=\"Log: log(mu)\"/><Var val=\"Constant: 1\"/>"
       "</GeneralRegressionModel>",
       "Internal Error"},
  };
  // No wanted message is empty, so a body that is accepted by mistake returns "" and fails its
  // row.
  for (const Case& c : cases) EXPECT_EQ(readError(doc(c.body)), c.message) << c.body;
}
