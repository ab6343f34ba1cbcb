// The fitted GLM's document: statistics against statsmodels (black box,
// values of OLS and a binomial GLM on the small data below, pasted with
// their digits), the structure checked by xmllint against a RELAX NG
// schema of the fit sections, and the reader's round trip.
//
// Data: x = 1..10, f = a b c a b c a b c a,
//   y  = 2.1 3.9 6.2 8.1 9.7 12.4 14.1 15.8 18.3 20.2  (Gaussian, y ~ x + f, f coded against c)
//   yb = 0 0 1 0 1 1 0 1 1 1                          (binomial logit, yb ~ x)
#include "glmfit.h"
#include "krater.h"

#include "../dqk_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {
// Levels are counted from 1 in the order given here, which is what paramPredictor cells refer to.
// An empty list gives a factor without levels, as used for the numeric responses.
FactorInfo factor(const char* name, std::initializer_list<String> levels) {
  FactorInfo f;
  f.name = name;
  f.levels = levels;
  return f;
}

// y ~ x + f: the fit as a fitting node would fill it.
GLMFit gaussianFit(bool withFamily) {
  // Fills the parts of a fit by hand. The model goes in first because the names of the third df
  // and deviance rows depend on the family: "Total" for the Gaussian, "Null" for the binomial.
  GLMModel spec;
  strVector vars{String("x"), String("f")};
  spec.termMatrix = TMatrix<long>(2, 2, vars, vars);
  // The reset must come before the diagonal is set, as it overwrites the whole matrix. The result
  // has one term per predictor: x on its own and f on its own, with no interaction.
  spec.termMatrix.set(0);
  spec.termMatrix(0, 0) = spec.termMatrix(1, 1) = 1;
  spec.responses.push_back(factor("y", {}));
  spec.factors.push_back(factor("f", {"a", "b", "c"}));
  // Without a family the model still counts as Gaussian with the identity link. Callers pass false
  // to cover that default and true when the document should carry an explicit family.
  if (withFamily) spec.setFamily(GLMFamily::Distribution(0), GLMLink::IDENTITY);
  GLMFit fit;
  fit.setModel(spec);
  strVector params{String("(Intercept)"), String("x"), String("f(a)"), String("f(b)")};
  fit.coefficients = TMatrix<double>(4, 1, params, strVector{String("y")});
  fit.standardErrors = TMatrix<double>(4, 1, params, strVector{String("y")});
  // statsmodels' estimates to the 15 digits a document keeps, so that a
  // fit read back is the same fit.
  const double beta[] = {0.266666666666668, 2.00555555555556, -0.172222222222223, -0.494444444444441};
  const double se[] = {0.0763762615825975, 0.00962250448649379, 0.0663185354795187, 0.0713624032148065};
  for (int i = 0; i < 4; ++i) {
    fit.coefficients(i, 0) = beta[i];
    fit.standardErrors(i, 0) = se[i];
  }
  // One row per parameter, one column per predictor. A 0 means the predictor plays no part in the
  // parameter, so the intercept row stays 0. A numeric predictor gets 1 and a factor gets its
  // level number: f(b) holds 2, the second of a, b, c. Level c is the reference and has no
  // parameter.
  fit.paramPredictor = TMatrix<long>(4, 2, params, vars);
  fit.paramPredictor.set(0);
  fit.paramPredictor(1, 0) = 1;
  fit.paramPredictor(2, 1) = 1;  // level a
  fit.paramPredictor(3, 1) = 2;  // level b
  // Total first, then error: ten rows less one give 9, ten rows less four parameters give 6. The
  // regression row follows as 9 - 6 = 3.
  fit.setDf(9, 6);
  fit.setDeviance(335.236, 0.045);
  return fit;
}

std::string xml(GLMFit& f) {
  std::ostringstream os;
  f.getXML(os);
  return os.str();
}

// The value of attribute `attr` on the element line holding `key`.
double attribute(const std::string& doc, const std::string& key, const std::string& attr) {
  // Scans line by line, so it relies on an element and its attributes being written on one line. A
  // line that holds the key but lacks the attribute is passed over, which lets a key such as
  // source="Regression" stand in several tables. When nothing matches, the failure is recorded and
  // the NAN returned also fails the caller's EXPECT_NEAR.
  std::istringstream is(doc);
  std::string line;
  while (std::getline(is, line))
    if (line.find(key) != std::string::npos) {
      std::smatch m;
      // The leading space keeps a short name from matching the tail of a longer one: without it, t
      // would also be found in count="3".
      if (std::regex_search(line, m, std::regex(" " + attr + "=\"([^\"]*)\""))) {
        const std::string v = m[1];
        return v == "NaN" ? NAN : std::strtod(v.c_str(), nullptr);
      }
    }
  ADD_FAILURE() << "no " << attr << " on " << key;
  return NAN;
}

// Returns 0 when xmllint accepts the text; other values are raw statuses from system() or -1, so
// compare with 0 and nothing else. The messages of xmllint are discarded, which is why callers
// print the document when a schema check fails.
int xmllint(const std::string& text, const std::string& args) {
  char path[] = "/tmp/glmfit_XXXXXX";
  int fd = mkstemp(path);
  if (write(fd, text.data(), text.size()) != (ssize_t)text.size()) return -1;
  close(fd);
  int rc = std::system(("xmllint --noout " + args + " " + path + " 2>/dev/null").c_str());
  unlink(path);
  return rc;
}

// Two writes of the same fit can differ in their time stamp, so it is cut out before documents are
// compared as text.
std::string withoutTimestamp(const std::string& s) {
  return std::regex_replace(s, std::regex("<Timestamp>[^<]*</Timestamp>"), "");
}

const std::string kSchema = std::string(VOREL_TEST_DIR) + "/glmfit.rng";
}  // namespace

TEST(GLMFit, TablesAndNames) {
  GLMFit fit;
  fit.setDf(10, 7);
  EXPECT_EQ(fit.df(0), 3);
  EXPECT_EQ(fit.df(1), 7);
  EXPECT_EQ(fit.df(2), 10);
  EXPECT_EQ(fit.df.rowNames()[2], "Total");
  // The error deviance exceeds the total here, so the difference 5 - 7 = -2 has to appear as 0 in
  // the regression row.
  fit.setDeviance(5.0, 7.0);
  EXPECT_EQ(fit.deviance(0), 0.0);
  EXPECT_EQ(fit.deviance(1), 7.0);
  EXPECT_EQ(fit.deviance(2), 5.0);
  GLMModel spec;
  spec.responses.push_back(factor("y", {}));
  fit.setModel(spec);
  EXPECT_EQ(fit.modelName, "y: Gaussian(identity)");
  spec.setFamily(GLMFamily::Distribution(1), GLMLink::LOGIT);
  fit.setModel(spec);
  EXPECT_EQ(fit.modelName, "y: Binomial(logit)");
  // The df table is set again under the binomial model before its third row name is read.
  fit.setDf(10, 7);
  EXPECT_EQ(fit.df.rowNames()[2], "Null");
  // A model without responses has nothing to build the name from, so setModel has to refuse it.
  GLMModel none;
  EXPECT_DQK(fit.setModel(none), "Invalid dependent variable index 0. Model has 0 dependent variables");
}

TEST(GLMFit, GaussianDocumentAgainstStatsmodels) {
  GLMFit fit = gaussianFit(false);
  ASSERT_TRUE(fit.valid(false));
  TMatrix<double> wald(2, 1, strVector{String("x"), String("f")}, strVector{String("y")});
  wald(0, 0) = 43440.4;
  wald(1, 0) = 48.1;
  // The degrees of freedom carry no names and pair with the Wald rows by position: 1 for x, and 2
  // for f, whose three levels leave two parameters.
  TMatrix<long> wdf(2, 1);
  wdf(0) = 1;
  wdf(1) = 2;
  fit.setWaldStat(wald, wdf);
  std::string doc = xml(fit);
  EXPECT_EQ(xmllint(doc, ""), 0);
  EXPECT_EQ(xmllint(doc, "--relaxng " + kSchema), 0) << doc;
  // statsmodels OLS: t values, two-sided p-values, R squared, F.
  const char* names[] = {"(Intercept)", "x", "f(a)", "f(b)"};
  const double t[] = {3.491486243775893, 208.42344717745434, -2.596894231408522, -6.928640603037481};
  const double pr[] = {0.01295988747907002, 8.231270532308715e-13, 0.040832142830667675, 0.00044766860253931247};
  // Dividing by the expected value makes the tolerance relative. The p-value of x is about 8e-13,
  // so an absolute tolerance of 1e-9 would accept even 0.
  for (int i = 0; i < 4; ++i) {
    std::string key = std::string("parameterName=\"") + names[i] + "\"";
    EXPECT_NEAR(attribute(doc, key, "t") / t[i], 1, 1e-12) << names[i];
    EXPECT_NEAR(attribute(doc, key, "Pr") / pr[i], 1, 1e-9) << names[i];
  }
  // R squared is 1 - 0.045 / 335.236. The F statistic below is ((335.236 - 0.045) / 3) / (0.045 /
  // 6) = 111.7303 / 0.0075, about 14897.38.
  EXPECT_NEAR(attribute(doc, "<DevMatrix", "R2"), 0.9998657662064934, 1e-14);
  EXPECT_NEAR(attribute(doc, "source=\"Regression\"", "stat") / 14897.377777777689, 1, 1e-10);
  EXPECT_NEAR(attribute(doc, "source=\"Regression\"", "Pr") / 5.290683602910544e-12, 1, 1e-8);
  EXPECT_NEAR(attribute(doc, "source=\"Error\"", "scaledDev"), 0.045 / 6, 1e-15);
  // The level number is written as the level's name.
  EXPECT_NE(doc.find("<PPCell value=\"b\" predictorName=\"f\" variableName=\"f(b)\"/>"), std::string::npos);
  // No such matrix was put into the fit, yet its element is still written, with zero dimensions.
  EXPECT_NE(doc.find("<RMatrix nCols=\"0\" nRows=\"0\">"), std::string::npos);
}

TEST(GLMFit, BinomialDocumentAndImportance) {
  GLMModel spec;
  strVector vars{String("x")};
  spec.termMatrix = TMatrix<long>(1, 1, vars, vars);
  spec.termMatrix(0, 0) = 1;
  spec.responses.push_back(factor("yb", {}));
  spec.setFamily(GLMFamily::Distribution(1), GLMLink::LOGIT);
  GLMFit fit;
  fit.setModel(spec);
  strVector params{String("(Intercept)"), String("x")};
  fit.coefficients = TMatrix<double>(2, 1, params, strVector{String("yb")});
  fit.standardErrors = TMatrix<double>(2, 1, params, strVector{String("yb")});
  fit.coefficients(0, 0) = -2.2902826572627815;
  fit.coefficients(1, 0) = 0.5278601914963839;
  // A NAN standard error marks the parameter as aliased: its cell keeps beta but gets df 0, and
  // stdErr, t and Pr are written as NaN.
  fit.standardErrors(0, 0) = NAN;  // aliased
  fit.standardErrors(1, 0) = 0.337711681294626;
  fit.paramPredictor = TMatrix<long>(2, 1, params, vars);
  fit.paramPredictor.set(0);
  fit.paramPredictor(1, 0) = 1;
  fit.setDf(9, 8);
  fit.setDeviance(13.460233340185129, 9.802731353550168);
  // The effect names need not be predictors of the model. The two equal values of 7 are there to
  // show that sorting keeps tied effects in table order.
  TMatrix<double> wald(4, 1, strVector{String("e1"), String("e2"), String("e3"), String("e4")}, strVector{String("yb")});
  const double values[] = {3, 7, 7, 1};
  for (int i = 0; i < 4; ++i) wald(i, 0) = values[i];
  TMatrix<long> wdf(4, 1);
  wdf.set(1);
  fit.setWaldStat(wald, wdf);
  std::string doc = xml(fit);
  EXPECT_EQ(xmllint(doc, "--relaxng " + kSchema), 0) << doc;
  // Unlike the Gaussian document, this one names its total row "Null" and has neither scaledDev
  // nor R2.
  EXPECT_NE(doc.find("source=\"Null\""), std::string::npos);
  EXPECT_EQ(doc.find("scaledDev"), std::string::npos);
  EXPECT_EQ(doc.find("R2="), std::string::npos);
  EXPECT_NE(doc.find("parameterName=\"(Intercept)\" beta=\"-2.29028265726278\" df=\"0\" stdErr=\"NaN\" t=\"NaN\" "
                     "Pr=\"NaN\""),
            std::string::npos)
      << doc;
  // Largest first, ties in table order: e2, e3, e1, e4; chi-square tails.
  size_t p2 = doc.find("\"e2\""), p3 = doc.find("\"e3\""), p1 = doc.find("\"e1\""), p4 = doc.find("\"e4\"");
  EXPECT_TRUE(p2 < p3 && p3 < p1 && p1 < p4);
  EXPECT_NEAR(attribute(doc, "name=\"e1\"", "Pr"), 0.08326451666355042, 1e-14);  // chi2.sf(3, 1)
  // The family travels with the document: read back as binomial-logit and
  // scored, the document predicts what statsmodels does.
  EXPECT_NE(doc.find("<Family val=\"Binomial\"/>"), std::string::npos);
  GLMFit back(doc.c_str());
  ASSERT_NE(back.family, nullptr);
  EXPECT_EQ((int)back.family->distType(), 1);
  EXPECT_TRUE(std::isnan(back.standardErrors(0, 0)));  // kept, not made 0
  TMatrix<double> eta(2, 1);
  const double xs[] = {2.5, 7.0}, want[] = {0.2747545135555482, 0.8029347693866399};
  // The linear predictor is formed from the coefficients as read back. For x = 2.5 it is -2.29028
  // + 0.52786 * 2.5 = -0.97063, and the inverse logit 1 / (1 + exp(0.97063)) gives 0.27475.
  for (int i = 0; i < 2; ++i) eta(i, 0) = back.coefficients(0, 0) + back.coefficients(1, 0) * xs[i];
  TMatrix<double> mu = back.invLink(eta);
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(mu(i, 0), want[i], 1e-13);
}

TEST(GLMFit, ProbitFamilySurvivesTheDocument) {
  GLMFit fit = gaussianFit(false);
  GLMModel spec;
  spec.responses.push_back(factor("y", {}));
  spec.setFamily(GLMFamily::Distribution(1), GLMLink::PROBIT);
  // Replaces just the family, so the terms, factor and coefficients of the Gaussian fixture stay.
  // It has to precede setDf and setDeviance, which name their rows by family.
  fit.family = spec.family->clone();
  fit.setDf(9, 6);  // the third rows are "Null" now
  // Lets setDeviance start from an empty table, not the one built under the earlier family.
  fit.deviance = TMatrix<double>();
  fit.setDeviance(335.236, 0.045);
  std::string doc = xml(fit);
  // This model type does not tell probit from logit, so the link itself has to be checked on the
  // fit that is read back.
  EXPECT_NE(doc.find("modelType=\"multinomialLogistic\""), std::string::npos);
  GLMFit back(doc.c_str());
  ASSERT_NE(back.family, nullptr);
  EXPECT_EQ(back.family->link->type(), GLMLink::PROBIT);
}

TEST(GLMFit, ReadBackAndRewrite) {
  GLMFit fit = gaussianFit(true);
  // The name holds markup characters and quotes, so it survives only if the writer escapes them
  // and the reader undoes that.
  fit.modelName = "growth <&> 'q'";
  std::string doc = xml(fit);
  GLMFit back(doc.c_str());
  EXPECT_EQ(back.modelName, "growth <&> 'q'");
  EXPECT_TRUE(back.intercept);
  ASSERT_EQ(back.termMatrix.ncol(), 2u);
  EXPECT_EQ(back.termMatrix.colNames()[0], "x");
  EXPECT_EQ(back.termMatrix.colNames()[1], "f");
  // The level numbers come back, not just presence.
  EXPECT_EQ(back.paramPredictor(3, 1), 2);
  EXPECT_EQ(back.deviance.rowNames()[1], "Error");
  // Comparing the rewritten text covers whatever the document holds, beyond the fields checked
  // above. It works because the fixture's estimates have no more digits than are written.
  EXPECT_EQ(withoutTimestamp(xml(back)), withoutTimestamp(doc));
}

TEST(GLMFitHandler, Refusals) {
  GLMFit source = gaussianFit(true);
  std::string good = xml(source);
  struct Case {
    std::string from, to;
    const char* message;
  } cases[] = {
      {"<PCell targetCategory=\"y\" parameterName=\"x\" beta=\"2.00555555555556\" df=\"1\"",
       "<PCell targetCategory=\"y\" parameterName=\"x\" df=\"2\"", "must have a beta attribute in PCell element when df>0"},
      {"parameterName=\"x\" beta=\"2.00555555555556\"", "parameterName=\"x\" beta=\"NaN\"",
       "invalid beta attribute in PCell element"},
      {"<DevMatrix count=\"3\"", "<DevMatrix count=\"4\"",
       "Length of row names 3 does not match the matrix dimension 4"},
      {"value=\"b\" predictorName=\"f\"", "value=\"q\" predictorName=\"f\"",
       "value q was not specified as a level for factor f"},
      {"variableName=\"f(b)\"", "variableName=\"f(z)\"",
       "variableName f(z) was not specified as a Parameter in the ParameterList"},
      {"targetCategory=\"y\" parameterName=\"x\"", "targetCategory=\"w\" parameterName=\"x\"",
       "targetCategory w does not match any specified in GeneralRegressionModel element"},
  };
  for (const Case& c : cases) {
    // Each case damages a fresh copy in one place, so the expected message can come from that
    // change alone.
    std::string doc = good;
    size_t at = doc.find(c.from);
    // If the writer's attribute order or digits change, the case stops here instead of feeding an
    // undamaged document to the reader.
    ASSERT_NE(at, std::string::npos) << c.from;
    doc.replace(at, c.from.size(), c.to);
    try {
      GLMFit f(doc.c_str());
      ADD_FAILURE() << "accepted: " << c.to;
    } catch (const DQKException& e) {
      EXPECT_STREQ(e.error, c.message);
    }
  }
  // Extra information names must be XML names; values are escaped.
  GLMFit fit = gaussianFit(true);
  // Names and values alternate in one flat array, while extraCount counts pairs: 1 covers just
  // Note, 2 brings in "bad name".
  String pairs[] = {String("Note"), String("a<b & \"c\""), String("bad name"), String("v")};
  fit.extraInfo = pairs;
  fit.extraCount = 1;
  std::string doc = xml(fit);
  EXPECT_NE(doc.find("<Note val=\"a&lt;b &amp; &quot;c&quot;\"/>"), std::string::npos);
  EXPECT_EQ(xmllint(doc, ""), 0);
  fit.extraCount = 2;
  std::ostringstream os;
  EXPECT_DQK(fit.getXML(os), "invalid extra information name bad name");
}

namespace {
// Strips the file name and then its directory from the path of the running program: /b/tests/prog
// gives /b. readlink writes no terminating zero, hence the byte kept free and the zero set at k.
// If it fails, the result is an empty string.
std::string buildDir() {
  char exe[4096];
  ssize_t k = readlink("/proc/self/exe", exe, sizeof exe - 1);
  exe[k > 0 ? k : 0] = 0;
  std::string d(exe);
  d = d.substr(0, d.find_last_of('/'));  // build/tests
  return d.substr(0, d.find_last_of('/'));
}

// Collects standard output only and drops the exit status, so callers must judge success by the
// text.
std::string slurp(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  pclose(p);
  return out;
}
}  // namespace

// Only the model and the coefficients are filled in; the export has to manage without standard
// errors, df or deviance.
TEST(GLMFit, LogitExportBuildsAndScoresLikeTheFit) {
  GLMModel spec;
  strVector vars{String("x")};
  spec.termMatrix = TMatrix<long>(1, 1, vars, vars);
  spec.termMatrix(0, 0) = 1;
  spec.responses.push_back(factor("yb", {}));
  spec.setFamily(GLMFamily::Distribution(1), GLMLink::LOGIT);
  GLMFit fit;
  fit.setModel(spec);
  strVector params{String("(Intercept)"), String("x")};
  fit.coefficients = TMatrix<double>(2, 1, params, strVector{String("yb")});
  fit.coefficients(0, 0) = -2.2902826572627815;
  fit.coefficients(1, 0) = 0.5278601914963839;
  char dir[] = "/tmp/glm_export_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // This directory does not exist yet. The export has to create it, since the input file is
  // written there and the compiler runs there.
  const std::string proj = std::string(dir) + "/project";
  fit.generatePredictCSource(String(proj.c_str()), String((buildDir() + "/scoring-templates").c_str()), TMatrix<double>());
  // The input the project scores: x = 2.5 and 7.
  const double xs[] = {2.5, 7.0};
  // The input is passed by column: one pointer, mode and name per variable, each pointer leading
  // to the two row values.
  const void* values[] = {xs};
  const int64_t modes[] = {KRATER_MODE_DOUBLE};
  const char* names[] = {"x"};
  KraterObject in;
  std::memset(&in, 0, sizeof in);
  ASSERT_EQ(KraterDataSet_createFromInput(&in, 2, 1, modes, names, values), 1);
  ASSERT_EQ(KraterObject_writeToFile((proj + "/input.txt").c_str(), &in), 1);
  KraterObject_destroy(&in);
  ASSERT_EQ(std::system(("cd " + proj + " && cc -o score *.c -lm 2>&1").c_str()), 0);
  std::string out = slurp("cd " + proj + " && ./score");
  // statsmodels' predictions at 2.5 and 7 for this fit.
  std::vector<double> got;
  // The output is a header and then one line per row, with the prediction after the last comma. On
  // a line without a comma, npos + 1 wraps to 0 and the whole line is parsed.
  std::istringstream is(out);
  std::string line;
  std::getline(is, line);  // column names
  while (std::getline(is, line)) got.push_back(std::strtod(line.substr(line.find_last_of(',') + 1).c_str(), nullptr));
  // Must stop the test on a mismatch, because the loop below indexes both entries.
  ASSERT_EQ(got.size(), 2u) << out;
  const double want[] = {0.2747545135555482, 0.8029347693866399};
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(got[(size_t)i], want[i], 1e-12) << out;
  std::system((std::string("rm -rf ") + dir).c_str());

  // A probit fit is refused: its project would return eta, not the mean.
  GLMModel probit;
  probit.responses.push_back(factor("yb", {}));
  probit.setFamily(GLMFamily::Distribution(1), GLMLink::PROBIT);
  fit.setModel(probit);
  EXPECT_DQK(fit.generatePredictCSource(String("/tmp"), String((buildDir() + "/scoring-templates").c_str()),
                                        TMatrix<double>()),
             "scoring code can be exported for the identity and logit links only, not LINKPROBIT");
}
