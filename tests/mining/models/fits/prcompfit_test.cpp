// The principal-components fit: fits filled from numpy.linalg.eigh of a
// covariance and of a correlation matrix (black box) write their document
// and read it back whole (term index included), the 100 % case, reader
// refusals, and the scoring project, which scores like scikit-learn's
// PCA.transform of the standardised data (up to the sign of a component).
#include "../dqk_test_util.h"
#include "krater.h"
#include "kratergen.h"
#include "prcompfit.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
const double kX[8][3] = {{2.5, 2.4, 1.0}, {0.5, 0.7, 2.1}, {2.2, 2.9, 0.3}, {1.9, 2.2, 1.7},
                         {3.1, 3.0, 0.2}, {2.3, 2.7, 1.1}, {2.0, 1.6, 2.5}, {1.0, 1.1, 1.9}};
const double kMean[3] = {1.9375, 2.0749999999999997, 1.35};
const double kSd[3] = {0.829694436008135, 0.8548182764273853, 0.8383657572069263};
// numpy.linalg.eigh(np.cov(X.T)) and of np.corrcoef(X.T), in descending order.
const double kCovW[3] = {1.8789670016231703, 0.20920398328312828, 0.03379330080798655};
const double kCovV[3][3] = {{-0.5635154321520969, -0.6256632786309051, -0.5394402835340181},
                            {-0.613449926294311, -0.12042220699885947, 0.7804983536119907},
                            {0.5532897483741587, -0.7707424692037866, 0.31595332014351407}};
const double kCorW[3] = {2.6528482389748196, 0.29993074747970694, 0.04722101354547206};
const double kCorV[3][3] = {{-0.5722121357903034, -0.6278812535576793, -0.5275778644760758},
                            {-0.6036757961223517, -0.11296188438425259, 0.7891863822015702},
                            {0.5551115246780092, -0.770068012650309, 0.31439855448532195}};

std::string stats(const char* field) {
  return std::string("<UnivariateStats field=\"") + field +
         "\"><NumericInfo mean=\"1\" minimum=\"0\" maximum=\"3\" standardDeviation=\"0.8\"/>"
         "<Counts totalFreq=\"8\"/></UnivariateStats>";
}
std::string description(const std::string& more = "") {
  return "<?xml version=\"1.0\"?>\n<KRML><XTMetaData><ColumnDefinitions>"
         "<ColumnInfo name=\"x1\" role=\"independent\"/><ColumnInfo name=\"x2\" role=\"independent\"/>"
         "<ColumnInfo name=\"x3\" role=\"independent\"/></ColumnDefinitions>" +
         stats("x1") + stats("x2") + stats("x3") + "</XTMetaData>" + more + "</KRML>\n";
}

PrinCompFit fitted(const double* w, const double (*v)[3], bool correlation) {
  PrinCompFit f;
  f.setModel(MiningModel(description().c_str()));
  strVector vars{String("x1"), String("x2"), String("x3")}, comps{String("PC1"), String("PC2"), String("PC3")};
  TMatrix<double> var(3, comps);
  f.loadings = TMatrix<double>(3, 3, vars, comps);
  f.center = TMatrix<double>(3, vars);
  f.scale = TMatrix<double>(3, vars);
  f.totalVar = 0;
  for (unsigned long j = 0; j < 3; ++j) {
    var(j) = w[j];
    f.totalVar += w[j];
    f.center(j) = kMean[j];
    f.scale(j) = correlation ? kSd[j] : 1.0;
    for (unsigned long i = 0; i < 3; ++i) f.loadings(i, j) = v[i][j];
  }
  f.setVariances(var);
  f.termIndex = Index{0, 1, 2, 3};
  return f;
}

std::string xml(const PrinCompFit& f) {
  std::ostringstream os;
  f.getXML(os);
  return os.str();
}

std::string readError(const std::string& doc) {
  try {
    PrinCompFit f(doc.c_str());
    return "";
  } catch (const DQKException& e) {
    return e.error;
  }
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

TEST(PrinCompFit, EigenFitsWriteAndReadBack) {
  struct Case {
    const double* w;
    const double (*v)[3];
    bool correlation;
  } cases[] = {{kCovW, kCovV, false}, {kCorW, kCorV, true}};
  for (const Case& c : cases) {
    PrinCompFit f = fitted(c.w, c.v, c.correlation);
    ASSERT_TRUE(f.valid(false));
    const std::string doc = xml(f);
    EXPECT_NE(doc.find("  <PrincipalComponentsModel>\n"), std::string::npos);  // setModel drops the name
    EXPECT_NE(doc.find("    <Parameters size =\"3\">\n"), std::string::npos);
    EXPECT_NE(doc.find("<PrinComp size=\"3\" totalVar =\""), std::string::npos);
    EXPECT_NE(doc.find("<Loading variable=\"x1\" value= \""), std::string::npos);
    EXPECT_NE(doc.find("      <Index term=\"x3\" value=\"2\"/>\n      <Index term=\"_END_\" value=\"3\"/>\n"),
              std::string::npos);
    const size_t at = doc.find("name=\"PC1\" size=\"3\" variance=\"");
    ASSERT_NE(at, std::string::npos);
    const double cum = std::strtod(doc.c_str() + doc.find("cumPercent=\"", at) + 12, nullptr);
    EXPECT_NEAR(cum, 100 * c.w[0] / (c.w[0] + c.w[1] + c.w[2]), 1e-12);
    std::ofstream("/tmp/prcomp_fit_test.xml") << doc;
    EXPECT_EQ(run("xmllint --noout /tmp/prcomp_fit_test.xml 2>&1"), "");
    std::remove("/tmp/prcomp_fit_test.xml");

    PrinCompFit back(doc.c_str());
    ASSERT_TRUE(back.valid(false));
    EXPECT_NEAR(back.totalVar / f.totalVar, 1.0, 1e-14);
    for (unsigned long j = 0; j < 3; ++j) {
      EXPECT_NEAR(back.variances(j) / c.w[j], 1.0, 1e-14);
      EXPECT_NEAR(back.center(j) / kMean[j], 1.0, 1e-14);
      EXPECT_NEAR(back.scale(j) / f.scale(j), 1.0, 1e-14);
      EXPECT_EQ(back.variances.rowNames()[j], f.variances.rowNames()[j]);
      EXPECT_EQ(back.center.rowNames()[j], f.center.rowNames()[j]);
      for (unsigned long i = 0; i < 3; ++i) EXPECT_NEAR(back.loadings(i, j), c.v[i][j], 1e-15);
    }
    EXPECT_EQ(back.termIndex, f.termIndex);
    // A re-write indexes the terms again (cumPercent follows the rounded totalVar).
    EXPECT_NE(xml(back).find("      <Index term=\"x3\" value=\"2\"/>\n      <Index term=\"_END_\" value=\"3\"/>\n"),
              std::string::npos);
  }
}

TEST(PrinCompFit, FullShareAndEmptyTermIndex) {
  const double w[3] = {2, 1, 1e-16}, v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  PrinCompFit f = fitted(w, v, false);
  f.totalVar = 3;
  EXPECT_NE(xml(f).find("name=\"PC3\" size=\"3\" variance=\"0.0\"  cumPercent=\"100.0\">"), std::string::npos);
  TMatrix<double> small = f.variances;
  small(2) = 1e-14;
  f.setVariances(small);
  EXPECT_EQ(xml(f).find("cumPercent=\"100.0\""), std::string::npos);
  f.termIndex.clear();
  const std::string doc = xml(f);
  EXPECT_NE(doc.find("size=\"3\">\n      <Index term=\"_END_\" value=\"3\"/>\n    </TermIndicies>"), std::string::npos);
}

TEST(PrinCompFit, ReaderRefusals) {
  const std::string doc = xml(fitted(kCovW, kCovV, false));
  auto with = [&](const std::string& from, const std::string& to) {
    std::string d = doc;
    d.replace(d.find(from), from.size(), to);
    return d;
  };
  EXPECT_EQ(readError(with("<Parameters size =\"3\"", "<Parameters size =\"4\"")),
            "invalid size attribute 4 in the Parameters extenstion. Expected 3");
  EXPECT_EQ(readError(with("<Index term=\"x2\"", "<Index term=\"x3\"")),
            "invalid ordering of name attribute x3 in Index element");
  EXPECT_EQ(readError(with("name=\"PC2\" size=\"3\"", "name=\"PC2\" size=\"2\"")),
            "invalid size attribute 2 in the Compenent extenstion. Expected 3");
  const std::string param = doc.substr(doc.find("      <Param variable=\"x3\""));
  EXPECT_EQ(readError(with(param.substr(0, param.find('\n') + 1), "")),
            "parameters for only 2 variables found. Expected 3");
  // The TermIndices / TermIndex form is read too.
  const std::string block = doc.substr(doc.find("    <TermIndicies"));
  const std::string other = "<TermIndices size=\"4\"><TermIndex term=\"x1\" value=\"0\"/><TermIndex term=\"x2\" value=\"1\"/>"
                            "<TermIndex term=\"x3\" value=\"2\"/><TermIndex term=\"any\" value=\"3\"/></TermIndices>\n";
  PrinCompFit alt(with(block.substr(0, block.find("</TermIndicies>\n") + 16), other).c_str());
  EXPECT_EQ(alt.termIndex, (Index{0, 1, 2, 3}));
}

// A component count the document cannot hold (each component an element,
// each loading one more) is refused before room is made for it: a 1.4 KB
// document declaring 3 * 10^7 components took 2.3 GB and 5 s to fail.
TEST(PrinCompFit, ComponentCountBeyondTheDocumentIsRefused) {
  const std::string doc = xml(fitted(kCovW, kCovV, false));
  const size_t at = doc.find("<PrinComp size=\"") + 16;
  const size_t end = doc.find('"', at);
  for (const char* k : {"2147483647", "100000"}) {
    std::string d = doc;
    d.replace(at, end - at, k);
    EXPECT_EQ(readError(d), std::string("PrinComp size attribute was ") + k + ". A document of " +
                                std::to_string(d.size()) + " bytes cannot hold that many components.");
  }
}

TEST(PrinCompFit, ScoringProjectScoresLikeScikitLearn) {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  std::string templates = std::string(self);
  templates = templates.substr(0, templates.rfind('/')) + "/../scoring-templates";
  ASSERT_EQ(access(templates.c_str(), R_OK), 0) << "no scoring templates at " << templates;
  char dir[] = "/tmp/prcomp_export_XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  PrinCompFit f = fitted(kCorW, kCorV, true);
  EXPECT_DQK(f.generatePredictCSource(dir, "/nonexistent/templates", TMatrix<double>()),
             (std::string("cannot access one of directories: ") + dir + ", /nonexistent/templates").c_str());
  f.generatePredictCSource(dir, templates.c_str(), TMatrix<double>());
  TMatrix<double> x(3, 3);
  for (unsigned long r = 0; r < 3; ++r)
    for (unsigned long j = 0; j < 3; ++j) x(r, j) = kX[r][j];
  x.setColNames(strVector{String("x1"), String("x2"), String("x3")});
  KraterObject d;
  std::memset(&d, 0, sizeof d);
  ASSERT_EQ(KraterDataSet_create_from_dMatrix(&d, x), 1);
  ASSERT_EQ(KraterObject_writeToFile((std::string(dir) + "/input.txt").c_str(), &d), 1);
  KraterObject_destroy(&d);
  const std::string out = run(std::string("cd ") + dir + " && cc -o score *.c -lm 2>&1 && ./score 2>&1");
  ASSERT_EQ(out.find("FAILED"), std::string::npos) << out;
  // scikit-learn: PCA(3).fit(Z).transform(Z[:3]), Z the standardised X.
  const double want[3][3] = {{-0.8492007170825906, 0.14713936955407197, 0.18888477504913487},
                             {2.4590265109870377, -0.5806468992104676, 0.07410576449229728},
                             {-1.4588973925971964, -0.6567898851126048, -0.20097734904784137}};
  std::istringstream lines(out);
  std::string line;
  std::vector<std::vector<double>> got;
  while (std::getline(lines, line)) {
    double a, b, c;
    if (std::sscanf(line.c_str(), "%lf,%lf,%lf", &a, &b, &c) == 3) got.push_back({a, b, c});
  }
  ASSERT_EQ(got.size(), 3u) << out;
  for (int j = 0; j < 3; ++j) {
    const double sign = got[0][j] * want[0][j] < 0 ? -1 : 1;
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(sign * got[r][j], want[r][j], 1e-12) << out;
  }
  run("rm -rf " + std::string(dir));
}
