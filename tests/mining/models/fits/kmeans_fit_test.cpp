// The fitted k-means model: nearest-centre scoring against SciPy's
// cdist(x / scale, centres, "sqeuclidean") (black box), the ClusteringModel
// document (numbering, read-back, reader refusals, xmllint), the exported
// products, and the scoring project built with cc.
#include "../dqk_test_util.h"
#include "krater.h"
#include "kratergen.h"
#include "kmeansfit.h"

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
// A fitted model over x1 and x2 with centres (0,0), (2,4), (4,4) in scaled
// units, scaling (2, 0.5), named clusters.
KMeansFit fitted(unsigned long k = 3) {
  KMeansFit f;
  strVector v{String("x1"), String("x2")};
  f.termMatrix = TMatrix<long>(2, 2, v, v);
  f.termMatrix(0, 0) = f.termMatrix(1, 1) = 1;
  f.variableStats = TMatrix<double>(2, 5);
  f.variableStats.setRowNames(v);
  for (unsigned long i = 0; i < 2; ++i) {
    f.variableStats(i, 0) = -1;
    f.variableStats(i, 1) = 9;
    f.variableStats(i, 4) = 7;
  }
  strVector names;
  f.centers = TMatrix<double>(k, 2);
  for (unsigned long i = 0; i < k; ++i) {
    f.centers(i, 0) = i == 0 ? 0 : 2.0 * (double)i;
    f.centers(i, 1) = i == 0 ? 0 : 4;
    names.push_back(String(("c" + std::to_string(i + 1)).c_str()));
  }
  f.centers.setRowNames(names);
  f.centers.setColNames(v);
  f.inputScaling = TMatrix<double>(2);
  f.inputScaling(0) = 2;
  f.inputScaling(1) = 0.5;
  f.clusterSize = TMatrix<double>(k);
  f.withinSS = TMatrix<double>(k);
  for (unsigned long i = 0; i < k; ++i) {
    f.clusterSize(i) = (double)(i + 1);
    f.withinSS(i) = 0.5 * (double)(i + 1);
  }
  f.modelName = "km";
  return f;
}

TMatrix<double> rows(std::vector<std::vector<double>> r) {
  TMatrix<double> m(r.size(), r[0].size());
  for (unsigned long i = 0; i < r.size(); ++i)
    for (unsigned long j = 0; j < r[0].size(); ++j) m(i, j) = r[i][j];
  m.setColNames(strVector{String("x1"), String("x2")});
  return m;
}

std::string xml(const KMeansFit& f) {
  std::ostringstream os;
  f.getXML(os);
  return os.str();
}

// The error text of reading `doc`, "" when it reads.
std::string readError(const std::string& doc) {
  try {
    KMeansFit f(doc.c_str());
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

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  size_t at = s.find(from);
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}
}  // namespace

// SciPy: cdist(x / (2, 0.5), C, "sqeuclidean"); argmin + 1 and the root of
// the minimum.  Row 2 scales to (3, 4), equally far from centres 2 and 3.
TEST(KMeansFit, MembershipIsTheNearestCentre) {
  KMeansFit f = fitted();
  f.clusterSize.set(0);
  f.withinSS.set(0);
  TMatrix<double> a = f.computeMembership(rows({{0.2, 0.4}, {6.0, 2.0}, {4.1, 2.1}, {1.0, 0.3}, {9.0, 1.9}}));
  const double cl[] = {1, 2, 2, 1, 3};
  const double d[] = {0.806225774829855, 1.0, 0.20615528128088315, 0.7810249675906654, 0.5385164807134505};
  for (unsigned long r = 0; r < 5; ++r) {
    EXPECT_EQ(a(r, 0), cl[r]);
    EXPECT_NEAR(a(r, 1), d[r], 1e-15);
  }
  // Sizes 2, 2, 1; the one-row cluster's sum of squares is 0.
  EXPECT_NEAR(f.withinSS(0), 1.2600000000000002, 1e-14);
  EXPECT_NEAR(f.withinSS(1), 1.0425, 1e-14);
  EXPECT_EQ(f.withinSS(2), 0.0);
  // A second chunk adds up: (0, 0.2) is 0.04 from centre 1, (4.3, 4.4)
  // is 0.3^2 + 0.4^2 = 0.25 from centre 3.
  TMatrix<double> b = f.computeMembership(rows({{0.0, 0.1}, {8.6, 2.2}}));
  EXPECT_EQ(b(0, 0), 1.0);
  EXPECT_EQ(b(1, 0), 3.0);
  EXPECT_NEAR(b(1, 1), 0.5000000000000001, 1e-15);
  const double sizes[] = {3, 2, 2}, wss[] = {1.30, 1.0425, 0.25};
  for (unsigned long i = 0; i < 3; ++i) {
    EXPECT_EQ(f.clusterSize(i), sizes[i]);
    EXPECT_NEAR(f.withinSS(i), wss[i], 1e-14);
  }
  // A NaN distance to centre 1 keeps centre 1.
  TMatrix<double> n = f.computeMembership(rows({{NAN, 1.0}}));
  EXPECT_EQ(n(0, 0), 1.0);
  EXPECT_TRUE(std::isnan(n(0, 1)));
}

TEST(KMeansFit, MembershipRefusesOtherShapes) {
  KMeansFit f = fitted();
  TMatrix<double> one(3, 1);
  EXPECT_DQK(f.computeMembership(one), "the data have 1 columns, but the model has 2 clustering fields");
  EXPECT_DQK(f.computeMembership(TMatrix<double>()), "Number of rows/columns of a matrix cannot be zero");
  EXPECT_EQ(f.clusterSize(2), 3.0);  // unchanged
}

TEST(KMeansFit, ClusterNumbersAreZeroPadded) {
  struct Case {
    unsigned long k;
    const char* first;
    const char* last;
  } cases[] = {{8, "number=\"1\"", "number=\"8\""},
               {9, "number=\"01\"", "number=\"09\""},
               {10, "number=\"01\"", "number=\"10\""},
               {99, "number=\"001\"", "number=\"099\""}};
  for (const Case& c : cases) {
    std::string doc = xml(fitted(c.k));
    EXPECT_NE(doc.find(c.first), std::string::npos) << c.k;
    EXPECT_NE(doc.find(c.last), std::string::npos) << c.k;
    if (c.k == 8) {
      EXPECT_EQ(doc.find("number=\"0"), std::string::npos);
    }
  }
}

TEST(KMeansFit, DocumentReadsBackWithZeroSizes) {
  KMeansFit f = fitted();
  const std::string doc = xml(f);
  EXPECT_NE(doc.find("  <ClusteringModel modelName=\"km\" numberOfClusters=\"3\" numberOfClusteringFields=\"2\">\n"),
            std::string::npos);
  EXPECT_NE(doc.find("    <ClusteringField field=\"x1\" compareFunction=\"squaredEuclidean\"/>\n"), std::string::npos);
  EXPECT_NE(doc.find("    <Cluster  name=\"c2\"  number=\"2\"  sizeInPercent=\"33.3333333333333\"  size=\"2\"  "
                     "withinSS=\"1\"  withinSSOverSize=\"0.5\">\n      <Center>\n        <CenterField data=\"2\"/>\n"),
            std::string::npos);
  EXPECT_NE(doc.find("    <Total size=\"6\" sumSq=\"3\" sumSqOverSize=\"0.5\"/>\n"), std::string::npos);

  KMeansFit back(doc.c_str());
  EXPECT_EQ(back.modelName, "km");
  ASSERT_EQ(back.centers.nrow(), 3u);
  for (unsigned long i = 0; i < 3; ++i) {
    EXPECT_EQ(back.centers.rowNames()[i], f.centers.rowNames()[i]);
    for (unsigned long j = 0; j < 2; ++j) EXPECT_EQ(back.centers(i, j), f.centers(i, j));
    EXPECT_EQ(back.clusterSize(i), 0.0);
    EXPECT_EQ(back.withinSS(i), 0.0);
  }
  EXPECT_EQ(back.centers.colNames()[1], "x2");
  EXPECT_EQ(back.inputScaling(1), 0.5);
  EXPECT_TRUE(back.valid(false));
  // Written again: the same document but for the sizes and sums.
  KMeansFit zero = fitted();
  zero.clusterSize.set(0);
  zero.withinSS.set(0);
  EXPECT_EQ(xml(back), xml(zero));
}

TEST(KMeansFit, ReaderRefusals) {
  const std::string doc = xml(fitted());
  const std::string fields = "<ClusteringField field=\"x2\" compareFunction=\"squaredEuclidean\"/>\n";
  struct Case {
    std::string from, to;
    const char* text;
  } cases[] = {
      {"numberOfClusters=\"3\"", "numberOfClusters=\"1\"", "numberOfClusters attribute was 1. It must be greater than one."},
      {"numberOfClusters=\"3\"", "", "Missing numberOfClusters attribute in ClusteringModel element"},
      {fields, fields + fields, "more ClusteringField elements than numberOfClusteringFields 2"},
      {"<InputScaling>", "<Cluster name=\"c9\"></Cluster><InputScaling>", "more Cluster elements than numberOfClusters 3"},
      {"field=\"x2\" compareFunction=\"squaredEuclidean\"", "field=\"x2\" compareFunction=\"squaredeuclidean\"",
       "A compareFunction of squaredeuclidean was specified. K-means clustering can only have a squaredEuclidean "
       "compareFunction"},
      {"<CenterField data=\"2\"/>", "<CenterField data=\"2\"/><CenterField data=\"1\"/><CenterField data=\"1\"/>",
       "Zero based column index 2 exceeds the number of columns 2"},
      {"<CenterField data=\"2\"/>", "<CenterField data=\"nan\"/>", "Invalid data value in CenterField element"},
      {"<InputScalingField data=\"2\"/>", "<InputScalingField/>", "missing data attribute in InputScalingField element"},
      {"<InputScaling>", "<Center/><InputScaling>", "unexpected Center element"},
  };
  for (const Case& c : cases) EXPECT_EQ(readError(replaced(doc, c.from, c.to)), c.text) << c.to;
  EXPECT_EQ(readError(replaced(doc, "numberOfClusteringFields=\"2\"", "numberOfClusteringFields=\"1\"")),
            "more ClusteringField elements than numberOfClusteringFields 1");
}

// Counts the document cannot hold (every cluster an element, every centre
// value an element) are refused before room is made for them: a document of
// about 1.5 KB declaring 2^31 clusters asked for 80 GB, one declaring 2 * 10^8
// took 8 GB and 8 s before the scoring node failed.
TEST(KMeansFit, CountsBeyondTheDocumentAreRefused) {
  const std::string doc = xml(fitted());
  for (const char* k : {"2147483648", "9223372036854775807"}) {
    const std::string bad = replaced(doc, "numberOfClusters=\"3\"", std::string("numberOfClusters=\"") + k + "\"");
    EXPECT_EQ(readError(bad), "numberOfClusters attribute was " + std::to_string(std::strtol(k, nullptr, 10)) +
                                  ". A document of " + std::to_string(bad.size()) +
                                  " bytes cannot hold that many clusters.");
  }
  const std::string wide = replaced(doc, "numberOfClusteringFields=\"2\"", "numberOfClusteringFields=\"1000000\"");
  EXPECT_EQ(readError(wide), "numberOfClusteringFields attribute was 1000000. A document of " +
                                 std::to_string(wide.size()) + " bytes cannot hold 3 centres of that many fields.");
  // a count the document can hold but does not fill is refused too (the
  // missing centre scored as a zero centre)
  const std::string four = replaced(doc, "numberOfClusters=\"3\"", "numberOfClusters=\"4\"");
  EXPECT_EQ(readError(four), "fewer Cluster elements than numberOfClusters 4");
}

// Every part a document declares must be there: a cluster, a centre
// coordinate, a field name or a divisor left out would be scored as zero.
TEST(KMeansFit, DeclaredPartsLeftOutAreRefused) {
  const std::string doc = xml(fitted());
  struct Case {
    std::string from, to;
    const char* text;
  } cases[] = {
      {"numberOfClusteringFields=\"2\"", "numberOfClusteringFields=\"3\"",
       "fewer CenterField elements than numberOfClusteringFields 3"},
      {"<ClusteringField field=\"x2\" compareFunction=\"squaredEuclidean\"/>", "",
       "fewer ClusteringField elements than numberOfClusteringFields 2"},
      {"<CenterField data=\"2\"/>", "", "fewer CenterField elements than numberOfClusteringFields 2"},
      {"<InputScalingField data=\"2\"/>", "", "fewer InputScalingField elements than numberOfClusteringFields 2"},
  };
  for (const Case& c : cases) EXPECT_EQ(readError(replaced(doc, c.from, c.to)), c.text) << c.to;
  // no scaling at all: every distance would divide by zero
  const std::string unscaled = replaced(replaced(doc, "<InputScaling>", "<!--"), "</InputScaling>", "-->");
  EXPECT_EQ(readError(unscaled), "Missing InputScaling element in ClusteringModel element");
  // a cluster without its centre
  const size_t at = doc.find("<Center>"), end = doc.find("</Center>");
  ASSERT_NE(end, std::string::npos);
  std::string noCentre = doc.substr(0, at) + doc.substr(end + sizeof("</Center>") - 1);
  EXPECT_EQ(readError(noCentre), "Missing Center element in Cluster element");
  // the whole document still reads
  EXPECT_EQ(readError(doc), "");
}

TEST(KMeansFit, DocumentsAreWellFormed) {
  char dir[] = "/tmp/kmeans_fit_XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  const std::string path = std::string(dir) + "/km.xml";
  std::ofstream(path) << xml(fitted(9));
  EXPECT_EQ(run("xmllint --noout " + path + " 2>&1"), "");
  run("rm -rf " + std::string(dir));
}

TEST(KMeansFit, MatrixProducts) {
  double A[] = {1, 2, 3, 4, 5, 6};  // 2 x 3
  double B[] = {1, 0, 2, -1, 1, 1};  // 3 x 2
  double P[4] = {9, 9, 9, 9};
  matrix_prod(2, 3, A, 2, B, P);
  const double want[] = {11, 14, 7, 8};  // by hand
  for (int i = 0; i < 4; ++i) EXPECT_EQ(P[i], want[i]);
  long a[] = {1, 2, 3, 4, 5, 6}, b[] = {1, 0, 2, -1, 1, 1}, p[4] = {9, 9, 9, 9};
  matrix_prod(2, 3, a, 2, b, p);
  for (int i = 0; i < 4; ++i) EXPECT_EQ((double)p[i], want[i]);
}

// The exported project builds with cc and prints the cluster that
// computeMembership gives for each row of its input.
TEST(KMeansFit, ScoringProjectScoresLikeTheFit) {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  std::string templates = std::string(self);
  templates = templates.substr(0, templates.rfind('/')) + "/../scoring-templates";
  ASSERT_EQ(access(templates.c_str(), R_OK), 0) << "no scoring templates at " << templates;
  char dir[] = "/tmp/kmeans_export_XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  KMeansFit f = fitted();
  EXPECT_DQK(f.generatePredictCSource("", templates.c_str(), TMatrix<double>()), "Missing directory names");
  const std::string missing = std::string(dir) + "/none";
  EXPECT_DQK(f.generatePredictCSource(dir, missing.c_str(), TMatrix<double>()),
             ("cannot access one of directories: " + std::string(dir) + ", " + missing).c_str());
  f.generatePredictCSource(dir, templates.c_str(), TMatrix<double>());
  TMatrix<double> x = rows({{0.2, 0.4}, {6.0, 2.0}, {4.1, 2.1}, {1.0, 0.3}, {9.0, 1.9}, {7.0, 1.0}});
  KraterObject d;
  std::memset(&d, 0, sizeof d);
  ASSERT_EQ(KraterDataSet_create_from_dMatrix(&d, x), 1);
  ASSERT_EQ(KraterObject_writeToFile((std::string(dir) + "/input.txt").c_str(), &d), 1);
  KraterObject_destroy(&d);
  const std::string out = run(std::string("cd ") + dir + " && cc -o score *.c -lm 2>&1 && ./score 2>&1");
  ASSERT_EQ(out.find("FAILED"), std::string::npos) << out;
  TMatrix<double> m = f.computeMembership(x);
  // The printed predictions: one line per row ending in the cluster number.
  std::istringstream lines(out);
  std::string line;
  std::vector<double> got;
  while (std::getline(lines, line)) {
    std::istringstream w(line);
    std::string last, t;
    while (w >> t) last = t;
    char* end = nullptr;
    double v = std::strtod(last.c_str(), &end);
    if (!last.empty() && end && *end == 0) got.push_back(v);
  }
  ASSERT_GE(got.size(), 6u) << out;
  for (unsigned long r = 0; r < 6; ++r) EXPECT_EQ(got[got.size() - 6 + r], m(r, 0)) << out;
  run("rm -rf " + std::string(dir));
}
