// The survival model and the Cox fit: the description's edge cases as a
// table, a fit filled from statsmodels' PHReg (Efron ties; black box) whose
// covariance, standard errors and tests are checked against PHReg and SciPy,
// the document's round trip, the Hessian layout, and the scoring project
// built with cc, whose risks and standard errors follow from PHReg's
// numbers.
#include "coxfit.h"
#include "../dqk_test_util.h"
#include "krater.h"
#include "kratergen.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {
std::string stats(const char* field) {
  return std::string("<UnivariateStats field=\"") + field +
         "\"><NumericInfo mean=\"1\" minimum=\"0\" maximum=\"2\" standardDeviation=\"0.5\"/>"
         "<Counts totalFreq=\"20\"/></UnivariateStats>";
}

// A description document; `response` and `terms` are spliced in.
std::string description(const std::string& response, const std::string& predictors, const std::string& terms,
                        const std::string& extra = "", bool withFactor = true) {
  return "<?xml version=\"1.0\"?>\n<KRML><XTMetaData><ColumnDefinitions>"
         "<ColumnInfo name=\"time\" role=\"dependent\"/><ColumnInfo name=\"status\" role=\"dependent\"/>"
         "<ColumnInfo name=\"entry\" role=\"dependent\"/>"
         "<ColumnInfo name=\"x1\" role=\"independent\"/><ColumnInfo name=\"x2\" role=\"independent\"/>" +
         std::string(withFactor ? "<ColumnInfo name=\"g\" role=\"independent\"><Level value=\"a\"/>"
                                  "<Level value=\"b\"/></ColumnInfo>" : "") +
         "</ColumnDefinitions>" + stats("time") + stats("status") + stats("entry") + stats("x1") + stats("x2") +
         (withFactor ? stats("g") : "") +
         "</XTMetaData><SurvivalModel type=\"CoxRegression\">" + predictors + response + "<LinearModel>" + terms +
         "</LinearModel>" + extra + "</SurvivalModel></KRML>\n";
}
const char* kCovariates = "<CovariateList><Predictor name=\"x1\"/><Predictor name=\"x2\"/></CovariateList>";
const char* kResponse = "<SurvResponse event=\"status\" stop=\"time\"><EventCodes failure=\"1\" rightCensor=\"0\"/></SurvResponse>";
const char* kTerms = "<Term name=\"x1\"><TermVar value=\"x1\"/></Term><Term name=\"x2\"><TermVar value=\"x2\"/></Term>";

std::string readError(const std::string& doc) {
  try {
    CoxRegFit f(doc.c_str());
    return "";
  } catch (const DQKException& e) {
    return e.error;
  }
}

// statsmodels: PHReg(t, [x1, x2], status=e, ties="efron").fit() on 20 rows;
// the Hessian is the inverse of cov_params (its two off-diagonal entries
// agree to 1e-16, the upper one is taken).
const double kBeta[] = {2.911179989574878, -0.675641210615205};
const double kCov[2][2] = {{0.6345704858839347, -0.2864369351097459}, {-0.2864369351097459, 0.5898299046931428}};
const double kH[2][2] = {{2.0182890622983227, 0.9801343210480583}, {0.9801343210480583, 2.1713830728592542}};
const double kBse[] = {0.7965993258118755, 0.7680038441916439};
const double kPr[] = {2.5767388872532818e-04, 3.7900193260950066e-01};  // SciPy 2 * norm.sf(z)
const double kLogLike = -20.20574951448714, kNullLike = -32.452331615534874;
const double kLRPr = 4.801500421670877e-06;  // SciPy chi2.sf(24.493164202095464, 2)

CoxRegFit phregFit() {
  CoxRegFit f(description(kResponse, kCovariates, kTerms, "", false).c_str());
  f.coefficients = TMatrix<double>(2);
  f.coefficients(0) = kBeta[0];
  f.coefficients(1) = kBeta[1];
  f.coefficients.setRowNames(strVector{String("x1"), String("x2")});
  f.hessian = DoubleMatrix(2, 2);
  for (unsigned long i = 0; i < 2; ++i)
    for (unsigned long j = 0; j < 2; ++j) f.hessian(i, j) = kH[i][j];
  f.centers = TMatrix<double>(2);
  f.centers(0) = 0.1;
  f.centers(1) = 0.5;
  f.nobs = 20;
  f.logLike = kLogLike;
  f.nullLike = kNullLike;
  TMatrix<double> table(3, 5);
  for (unsigned long r = 0; r < 3; ++r)
    for (unsigned long c = 0; c < 5; ++c) table(r, c) = (double)(r + 1) / 7.0 + (double)c;
  f.setSurvival(table);
  return f;
}

std::string xml(CoxRegFit& f) {
  std::ostringstream os;
  f.getXML(os);
  return os.str();
}

// The number in attribute `name` of the first element holding `after`.
double attr(const std::string& doc, const std::string& after, const std::string& name) {
  size_t at = doc.find(after);
  at = doc.find(" " + name + "=\"", at);
  return std::strtod(doc.c_str() + at + name.size() + 3, nullptr);
}

std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (pclose(p) != 0) out = "FAILED: " + out;
  return out;
}
}  // namespace

TEST(SurvivalModel, DescriptionEdgeCases) {
  // Two responses write no start; a start makes three and is written back.
  SurvivalModel two(description(kResponse, kCovariates, kTerms).c_str());
  ASSERT_EQ(two.responses.size(), 2u);
  EXPECT_EQ(two.responses[0].name, "status");
  EXPECT_FALSE(two.intercept);
  EXPECT_TRUE(two.valid(true));
  std::ostringstream a;
  two.beginXMLModel(a);
  EXPECT_NE(a.str().find("    <SurvResponse event=\"status\" stop=\"time\">\n"), std::string::npos);
  EXPECT_EQ(a.str().substr(a.str().size() - 18), "    </LinearModel>");  // no line end after it
  const std::string withStart = description(
      "<SurvResponse event=\"status\" stop=\"time\" start=\"entry\"/>", kCovariates, kTerms);
  SurvivalModel three(withStart.c_str());
  ASSERT_EQ(three.responses.size(), 3u);
  EXPECT_EQ(three.responses[2].name, "entry");
  EXPECT_EQ(three.failureCode, 1.0);  // no EventCodes: the defaults
  std::ostringstream b;
  three.beginXMLModel(b);
  EXPECT_NE(b.str().find("stop=\"time\" start=\"entry\">"), std::string::npos);

  // A factor that is a term by itself is coded 3, one only in interactions 1.
  const std::string factors = "<FactorList><Predictor name=\"g\"/></FactorList>";
  SurvivalModel alone(description(kResponse, factors + kCovariates,
                                  std::string(kTerms) + "<Term name=\"g\"><TermVar value=\"g\"/></Term>")
                          .c_str());
  ASSERT_EQ(alone.factors.size(), 1u);
  EXPECT_EQ(alone.factors[0].coding, FactorInfo::Reference);
  SurvivalModel inter(description(kResponse, factors + kCovariates,
                                  std::string(kTerms) +
                                      "<Term name=\"g:x1\"><TermVar value=\"g\"/><TermVar value=\"x1\"/></Term>")
                          .c_str());
  EXPECT_EQ(inter.factors[0].coding, FactorInfo::Indicator);

  struct Case {
    std::string doc;
    const char* text;
  } cases[] = {
      {description("<SurvResponse event=\"x1\" stop=\"time\"/>", kCovariates, kTerms), "invalid dependent/event variable"},
      {description("<SurvResponse event=\"status\" stop=\"g\"/>", kCovariates, kTerms),
       "failure stop variable g cannot be categorical"},
      {description("<SurvResponse event=\"status\" stop=\"time\"><EventCodes failure=\"nan\" rightCensor=\"0\"/></SurvResponse>",
                   kCovariates, kTerms),
       "bad failureCode attribute in EventCodes element"},
      {description(kResponse, kCovariates, std::string(kTerms) + "<Term name=\"x1\"/>"),
       "term x1 referenced more than one time"},
      {description(kResponse, kCovariates, "<Term name=\"x1\"></Term><TermVar value=\"x1\"/>"), "unexpected TermVar element"},
      {description(kResponse, "<FactorList><Predictor name=\"x1\"/></FactorList>", kTerms),
       "factorList identifies Predictor x1 as categorical, but no categories were defined in the ColumnDefinitions or "
       "DataDictionary"},
      {description(kResponse, kCovariates, kTerms, "<Strata value=\"s\"/>"), "unexpected Strata element"},
  };
  for (const Case& c : cases) EXPECT_EQ(readError(c.doc), c.text);
}

TEST(CoxRegFit, AgreesWithPHReg) {
  CoxRegFit f = phregFit();
  TMatrix<double> V = f.covariance();
  for (unsigned long i = 0; i < 2; ++i)
    for (unsigned long j = 0; j < 2; ++j) EXPECT_NEAR(V(i, j), kCov[i][j], 1e-14);
  EXPECT_EQ(V.rowNames()[1], "x2");
  const std::string doc = xml(f);
  for (int i = 0; i < 2; ++i) {
    const std::string coef = std::string("<Coef name=\"x") + (char)('1' + i) + "\"";
    EXPECT_NEAR(attr(doc, coef, "stdErr"), kBse[i], 1e-13);
    EXPECT_NEAR(attr(doc, coef, "Pr") / kPr[i], 1.0, 1e-12);
    EXPECT_NEAR(attr(doc, coef, "expCoef"), std::exp(kBeta[i]), 1e-12);
  }
  EXPECT_NEAR(attr(doc, "<LikelihoodRatio", "value"), 24.493164202095464, 1e-12);
  EXPECT_NEAR(attr(doc, "<LikelihoodRatio", "Pr") / kLRPr, 1.0, 1e-10);
  EXPECT_NE(doc.find("</LinearModel>    <Coefficients count=\"2\">\n"), std::string::npos);
  EXPECT_EQ(run("printf '%s' '" + doc + "' | xmllint --noout - 2>&1"), "");

  // Read back: the same numbers to 15 significant digits, counts in 64 bits.
  f.nobs = 5000000000L;
  f.missing = 3000000000L;
  CoxRegFit back(xml(f).c_str());
  ASSERT_TRUE(back.valid(false));
  for (unsigned long i = 0; i < 2; ++i) {
    EXPECT_NEAR(back.coefficients(i) / kBeta[i], 1.0, 1e-14);
    EXPECT_EQ(back.coefficients.rowNames()[i], f.coefficients.rowNames()[i]);
    EXPECT_EQ(back.centers(i), f.centers(i));
    for (unsigned long j = 0; j < 2; ++j) EXPECT_NEAR(back.hessian(i, j) / kH[i][j], 1.0, 1e-14);
  }
  EXPECT_EQ(back.nobs, 5000000000L);
  EXPECT_EQ(back.missing, 3000000000L);
  EXPECT_NEAR(back.logLike / kLogLike, 1.0, 1e-14);
  ASSERT_EQ(back.baselineSurvival.nrow(), 3u);
  ASSERT_EQ(back.baselineSurvival.ncol(), 5u);
  EXPECT_NEAR(back.baselineSurvival(2, 4), 3.0 / 7.0 + 4, 1e-14);
  EXPECT_EQ(back.failureCode, 1.0);
}

TEST(CoxRegFit, TestEdgeCasesAndHessianLayout) {
  CoxRegFit f = phregFit();
  f.coefficients(0) = 0;    // b = 0: z = 0, Pr = 1
  f.logLike = f.nullLike;   // equal likelihoods: LR = 0, Pr = 1
  f.hessian(1, 1) = -1;     // not positive definite: variance of x2 negative
  f.hessian(1, 0) = f.hessian(0, 1) = 0;
  std::string doc = xml(f);
  EXPECT_EQ(attr(doc, "<Coef name=\"x1\"", "z"), 0.0);
  EXPECT_EQ(attr(doc, "<Coef name=\"x1\"", "Pr"), 1.0);
  EXPECT_NE(doc.find("stdErr=\"NaN\" z=\"NaN\" Pr=\"NaN\""), std::string::npos);
  EXPECT_NE(doc.find("<LikelihoodRatio value=\"0\" df=\"2\" Pr=\"1\""), std::string::npos);
  f.logLike = NAN;  // no tail probability: the p-value is "NaN", not a number made up
  doc = xml(f);
  EXPECT_NE(doc.find("df=\"2\" Pr=\"NaN\""), std::string::npos) << doc;

  // A 3 x 3 Hessian: the upper triangle column by column.
  CoxRegFit g = phregFit();
  g.coefficients = TMatrix<double>(3);
  g.coefficients.setRowNames(strVector{String("a"), String("b"), String("c")});
  g.centers = TMatrix<double>(3);
  g.hessian = DoubleMatrix(3, 3);
  for (unsigned long i = 0; i < 3; ++i)
    for (unsigned long j = 0; j < 3; ++j) g.hessian(i, j) = i == j ? 10 + (double)i : (double)(1 + std::min(i, j) + 2 * std::max(i, j));
  doc = xml(g);
  const std::string six = "values=\"10 3 11 5 6 12\"";
  ASSERT_NE(doc.find(six), std::string::npos) << doc;
  size_t at = doc.find(six);
  EXPECT_EQ(readError(doc.replace(at, six.size(), "values=\"10 3 11 5 6\"")), "failed to parse the complete hessian matrix");
  at = doc.find("values=\"10 3 11 5 6\"");
  CoxRegFit seven(doc.replace(at, 20, "values=\"  10 3 11  5 6 12 99 \"").c_str());
  EXPECT_EQ(seven.hessian(2, 1), 6.0);
  EXPECT_EQ(seven.hessian(1, 2), 6.0);
  EXPECT_EQ(seven.hessian(2, 2), 12.0);
}

// A coefficient or baseline count the document cannot hold is refused as a
// bad count before room is made for it (a count of 2^27 asked for 5 GB).
TEST(CoxRegFit, CountsBeyondTheDocumentAreBad) {
  CoxRegFit f = phregFit();
  const std::string doc = xml(f);
  for (const char* element : {"Coefficients", "BaselineSurvival"}) {
    const size_t at = doc.find(std::string("<") + element + " count=\"");
    ASSERT_NE(at, std::string::npos) << element;
    const size_t from = doc.find('"', at) + 1, to = doc.find('"', from);
    for (const char* n : {"1000000", "1099511627776"}) {
      std::string d = doc;
      d.replace(from, to - from, n);
      EXPECT_EQ(readError(d), std::string("bad count attribute in ") + element + " element") << n;
    }
  }
}

// The exported project scores like the fit: risk exp((x - c) b) and
// sqrt(risk (x - c)' V (x - c)) with PHReg's b and V (the scoring model
// reads the exported upper Cholesky factor of the Hessian as its lower
// factor).  A Hessian that is not positive definite writes no file.
TEST(CoxRegFit, ScoringProjectScoresWithPHRegNumbers) {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  std::string templates = std::string(self);
  templates = templates.substr(0, templates.rfind('/')) + "/../scoring-templates";
  ASSERT_EQ(access(templates.c_str(), R_OK), 0) << "no scoring templates at " << templates;
  char dir[] = "/tmp/cox_export_XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  CoxRegFit bad = phregFit();
  bad.hessian(1, 1) = -1;
  EXPECT_DQK(bad.generatePredictCSource(dir, templates.c_str(), TMatrix<double>()),
             "choleski factorization failed: the matrix is not positive definite");
  EXPECT_EQ(run(std::string("ls -A ") + dir), "");
  EXPECT_DQK(bad.generatePredictCSource("", templates.c_str(), TMatrix<double>()), "Missing directory names");

  CoxRegFit f = phregFit();
  f.generatePredictCSource(dir, templates.c_str(), TMatrix<double>());
  TMatrix<double> x(3, 2);
  const double rows[3][2] = {{0.5, 1.0}, {-1.0, 0.0}, {2.0, 1.0}};
  for (unsigned long r = 0; r < 3; ++r)
    for (unsigned long j = 0; j < 2; ++j) x(r, j) = rows[r][j];
  x.setColNames(strVector{String("x1"), String("x2")});
  KraterObject d;
  std::memset(&d, 0, sizeof d);
  ASSERT_EQ(KraterDataSet_create_from_dMatrix(&d, x), 1);
  ASSERT_EQ(KraterObject_writeToFile((std::string(dir) + "/input.txt").c_str(), &d), 1);
  KraterObject_destroy(&d);
  const std::string out = run(std::string("cd ") + dir + " && cc -o score *.c -lm 2>&1 && ./score 2>&1");
  ASSERT_EQ(out.find("FAILED"), std::string::npos) << out;
  // NumPy with PHReg's params and cov_params, centres (0.1, 0.5).
  const double risk[] = {2.2856521547596023, 0.05701291925547766, 180.0836337424379};
  const double se[] = {0.5542775502593863, 0.18498529928411578, 18.46843848777455};
  std::istringstream lines(out);
  std::string line;
  std::vector<std::pair<double, double>> got;
  while (std::getline(lines, line)) {
    double a, b;
    if (std::sscanf(line.c_str(), "%lf,%lf", &a, &b) == 2) got.push_back({a, b});
  }
  ASSERT_EQ(got.size(), 3u) << out;
  for (int r = 0; r < 3; ++r) {
    EXPECT_NEAR(got[r].first / risk[r], 1.0, 1e-12) << out;
    EXPECT_NEAR(got[r].second / se[r], 1.0, 1e-12) << out;
  }
  run("rm -rf " + std::string(dir));
}
