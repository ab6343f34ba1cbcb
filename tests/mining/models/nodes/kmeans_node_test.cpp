// The k-means node and its scoring node through their factories: three
// well-separated blobs fitted over a backing-file buffer in several chunk
// sizes give the blobs as clusters (scikit-learn's KMeans partition, up to
// labels; centres the blob means), the document passes xmllint and reads
// back; the two-run hierarchical start; the sample drawn without
// replacement and matched by input row; specification errors, a
// too-small k and an unfinished fit as node errors; scoring labels 1..k,
// ties to the lower number.
#include "DQKBackingFileBuf.h"
#include "DQKPipeline.h"
#include "DQKProcKMeans.h"
#include "kmeansfit.h"
#include "node_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace nodetest;

namespace {
// Row i: blob i % 3 (centres (0,0), (10,0), (0,10)) plus offset i / 3; the
// offsets sum to zero, so each blob's mean is its centre, and their
// squares sum to 6.
std::vector<std::vector<double>> blobs() {
  const double centre[3][2] = {{0, 0}, {10, 0}, {0, 10}};
  const double off[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {0.5, 0.5}, {-0.5, -0.5}, {0.5, -0.5}, {-0.5, 0.5}};
  std::vector<std::vector<double>> rows;
  for (int i = 0; i < 24; ++i)
    rows.push_back({centre[i % 3][0] + off[i / 3][0], centre[i % 3][1] + off[i / 3][1]});
  return rows;
}

std::string spec(const char* vars[] = nullptr) {
  const char* v0 = vars ? vars[0] : "x1";
  const char* v1 = vars ? vars[1] : "x2";
  std::ostringstream s;
  s << "<?xml version=\"1.0\"?>\n<KRML><XTMetaData><ColumnDefinitions>"
    << "<ColumnInfo name=\"" << v0 << "\" role=\"independent\"/><ColumnInfo name=\"" << v1
    << "\" role=\"independent\"/></ColumnDefinitions>";
  for (const char* v : {v0, v1})
    s << "<UnivariateStats field=\"" << v
      << "\"><NumericInfo mean=\"3\" minimum=\"-1\" maximum=\"11\" standardDeviation=\"4.5\"/>"
         "<Counts totalFreq=\"24\"/></UnivariateStats>";
  s << "<MiningSchema><MiningField name=\"" << v0 << "\"/><MiningField name=\"" << v1
    << "\"/></MiningSchema></XTMetaData></KRML>\n";
  return s.str();
}

std::string writeFile(const std::vector<std::vector<double>>& rows) {
  std::string path = "/tmp/dqk_kmeans_" + std::to_string(getpid()) + "_" + std::to_string(rand());
  std::ofstream f(path, std::ios::binary);
  for (const auto& row : rows)
    for (double x : row) {
      uint64_t b;
      std::memcpy(&b, &x, 8);
      for (int i = 0; i < 8; ++i) f.put((char)(b >> (56 - 8 * i)));
    }
  return path;
}

// One node over a backing-file buffer of the rows, in chunks of `chunk`;
// `runs` times init and execute (the second run of a sampling node fits).
struct Fit {
  std::string doc, error, path;
  std::vector<std::string> messages;
  DQKBackingFileBuf buf;
  DQKProcKMeans* node = nullptr;
  Fit(const std::vector<std::vector<double>>& rows, long chunk, std::vector<std::pair<const char*, double>> props,
      int runs = 1, const std::string& model = spec(), void (*afterInit)(DQKProcKMeans*) = nullptr) {
    path = writeFile(rows);
    buf.setNumRows(chunk);
    buf.setNumColumns(2);
    buf.setColumnName(0, "x1");
    buf.setColumnName(1, "x2");
    buf.setBackingFileName(path.c_str());
    buf.setBackingFileTotalRows((int64_t)rows.size());
    void* made = nullptr;
    factory("dqk_s_create_DQKProcKMeans")(&made);
    node = static_cast<DQKProcKMeans*>(made);
    set(node, "num.rows", (double)chunk);
    set(node, "model.krml", model);
    for (auto& p : props) set(node, p.first, p.second);
    node->setInputBuf(0, &buf);
    for (int run = 0; run < runs; ++run) {
      DQKPipeline pipe;
      pipe.addBuf(&buf);
      pipe.addProc(node);
      pipe.init();
      if (afterInit) afterInit(node);
      pipe.execute(100000);
    }
    error = node->getError() ? node->getError() : "";
    for (int i = 0; i < node->getNumMessages(); ++i) messages.push_back(node->getMessage(i));
    doc = getText(node, "fitted.model.pmml");
  }
  ~Fit() {
    delete node;
    unlink(path.c_str());
  }
};

int xmllint(const std::string& text) {
  char name[] = "/tmp/dqk_kmeans_doc_XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) return -1;
  if (write(fd, text.data(), text.size()) != (ssize_t)text.size()) text.size();
  close(fd);
  int rc = std::system(("xmllint --noout " + std::string(name) + " 2>/dev/null").c_str());
  unlink(name);
  return rc;
}

// The fitted clusters sorted by centre: each must be a blob.
void expectBlobs(const std::string& doc) {
  KMeansFit f(doc.c_str());
  ASSERT_EQ(f.centers.nrow(), 3UL);
  std::map<std::pair<long, long>, unsigned long> byCentre;
  for (unsigned long i = 0; i < 3; ++i)
    byCentre[{std::lround(f.centers(i, 0)), std::lround(f.centers(i, 1))}] = i;
  const std::pair<long, long> want[3] = {{0, 0}, {0, 10}, {10, 0}};
  for (const auto& w : want) {
    ASSERT_TRUE(byCentre.count(w)) << w.first << "," << w.second;
    const unsigned long i = byCentre[w];
    EXPECT_NEAR(f.centers(i, 0), (double)w.first, 1e-12);
    EXPECT_NEAR(f.centers(i, 1), (double)w.second, 1e-12);
  }
}
}  // namespace

// scikit-learn: KMeans(3, n_init=10, random_state=0).fit(X) puts each blob
// in one cluster with centres (0,0), (10,0), (0,10), inertia 18.
TEST(KMeansNode, BlobsInEveryChunkSize) {
  for (long chunk : {24L, 8L, 6L}) {
    Fit f(blobs(), chunk, {{"N.clusters", 3}, {"maxIterations", 50}});
    EXPECT_EQ(f.error, "") << chunk;
    ASSERT_NE(f.doc, "") << chunk;
    expectBlobs(f.doc);
    EXPECT_EQ(xmllint(f.doc), 0);
  }
}

TEST(KMeansNode, HierarchicalStartSamplesThenFits) {
  Fit f(blobs(), 8, {{"N.clusters", 3}, {"maxIterations", 50}, {"initializingCenter", 3}, {"max.rows", 24}}, 2);
  EXPECT_EQ(f.error, "");
  EXPECT_EQ(f.node->initPhase, 2);
  ASSERT_NE(f.doc, "");
  expectBlobs(f.doc);
  // Without a positive "max.rows" there is nothing to sample from.
  Fit none(blobs(), 8, {{"N.clusters", 3}, {"initializingCenter", 3}});
  EXPECT_EQ(none.error, "initializingCenter 3 needs a positive max.rows");
  EXPECT_TRUE(none.node->isDone());
}

TEST(KMeansNode, SampleWithoutReplacementByInputRow) {
  DQKProcKMeans a, b, c;
  for (DQKProcKMeans* n : {&a, &b, &c}) n->maxRows = 100;
  c.randomSeed = 7;
  a.createSamplingIndex(60);
  b.createSamplingIndex(60);
  c.createSamplingIndex(60);
  EXPECT_EQ(a.sampleIndex, b.sampleIndex);
  EXPECT_NE(a.sampleIndex, c.sampleIndex);
  std::set<long> distinct(a.sampleIndex.begin(), a.sampleIndex.end());
  EXPECT_EQ(distinct.size(), 60UL);
  EXPECT_GE(*distinct.begin(), 0);
  EXPECT_LE(*distinct.rbegin(), 99);
  EXPECT_TRUE(std::is_sorted(a.sampleIndex.begin(), a.sampleIndex.end()));

  // Input row 2 has a missing value: the sample of rows {0, 2, 3, 10}
  // holds input rows 0, 3 and 10 (not model-matrix rows 2 and 3).
  auto rows = blobs();
  rows[2][1] = NAN;
  Fit f(rows, 8, {{"N.clusters", 3}, {"initializingCenter", 3}, {"max.rows", 24}}, 1, spec(),
        [](DQKProcKMeans* n) {
          n->sampleIndex = {0, 2, 3, 10};
          n->sample = DoubleMatrix(4, 2);
        });
  ASSERT_EQ(f.node->sampleFilled, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) EXPECT_EQ(f.node->sample(i, j), rows[(size_t)(i == 0 ? 0 : i == 1 ? 3 : 10)][j]);
}

TEST(KMeansNode, ClusterCountsOutOfRange) {
  // Each was an allocation of k centres first: -1 asked for -8 bytes per
  // column, 2^31 for 32 GB.
  const char* few = "number of centers is less than 2 : try larger number of centers";
  const char* many = "number of centers is greater than chunck size (number of rows) : try smaller number of centers";
  const struct {
    double k;
    const char* error;
  } cases[] = {{-1, few}, {0, few}, {-2147483648.0, few}, {9, many}, {2147483648.0, many}, {1e9, many}};
  for (const auto& c : cases) {
    Fit f(blobs(), 8, {{"N.clusters", c.k}});
    EXPECT_EQ(f.error, c.error) << c.k;
    EXPECT_EQ(f.doc, "") << c.k;
  }
  Fit eight(blobs(), 8, {{"N.clusters", 8}, {"maxIterations", 50}});
  EXPECT_NE(eight.error, many);
  // A retained set of 0 or less is sized from free memory at the first chunk
  // (-1 was resized at once to 2^64 - 1 rows).
  Fit sized(blobs(), 8, {{"N.clusters", 3}, {"maxIterations", 50}, {"rowsRetainedSet", -1}});
  EXPECT_EQ(sized.error, "");
  expectBlobs(sized.doc);
}

TEST(KMeansNode, ErrorsBecomeNodeErrors) {
  Fit one(blobs(), 8, {{"N.clusters", 1}});
  EXPECT_EQ(one.error, "number of centers is less than 2 : try larger number of centers");
  EXPECT_EQ(one.doc, "");  // no partial document
  // A variable the buffer lacks stops init with a node error.
  const char* vars[] = {"x1", "x3"};
  Fit missing(blobs(), 8, {{"N.clusters", 3}}, 1, spec(vars));
  EXPECT_NE(missing.error, "");
  EXPECT_TRUE(missing.node->isDone());
  Fit bad(blobs(), 8, {{"N.clusters", 3}}, 1, "<KRML/>");
  EXPECT_NE(bad.error, "");
}

namespace {
// Writes its rows (x1, x2) in one call.
class Source : public DQKProc {
public:
  std::vector<std::vector<double>> rows;
  void execute() override {
    long n = executeRequestRows();
    if (n < 0) return;
    n = std::min(n, (long)rows.size() - (long)getRowsDone());
    DQKBufWriter* w = getOutputBufWriter(0);
    for (long i = 0; i < n; ++i)
      for (int c = 0; c < 2; ++c) w->setDouble(i, c, rows[(size_t)(getRowsDone() + i)][(size_t)c]);
    executeReleaseRows(n);
    if (getRowsDone() >= (int64_t)rows.size()) {
      setDone(1);
      w->setEOF();
    }
  }
};

// Keeps the label column's texts and the distance column's values.
class Sink : public DQKProc {
public:
  std::vector<std::string> labels;
  std::vector<double> distances;
  void execute() override {
    long n = executeRequestRows();
    if (n < 0) return;
    DQKBufReader* r = getInputBufReader(0);
    for (long i = 0; i < n; ++i) {
      const char* s = r->getString(i, 0);
      labels.push_back(s && !DQKObj::isStringNA(s) ? s : "NA");
      distances.push_back(r->getDouble(i, 1));
    }
    executeReleaseRows(n);
  }
};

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

// Centres (0,0), (2,4), (4,4) in scaled units, scaling (2, 0.5).
std::string fittedDocument() {
  KMeansFit f;
  strVector v{String("x1"), String("x2")};
  f.termMatrix = TMatrix<long>(2, 2, v, v);
  f.termMatrix.set(0);
  f.termMatrix(0, 0) = f.termMatrix(1, 1) = 1;
  f.variableStats = TMatrix<double>(2, 5);
  f.variableStats.setRowNames(v);
  for (unsigned long i = 0; i < 2; ++i) f.variableStats(i, 1) = 9, f.variableStats(i, 4) = 4;
  f.centers = TMatrix<double>(3, 2);
  const double c[3][2] = {{0, 0}, {2, 4}, {4, 4}};
  for (unsigned long i = 0; i < 3; ++i)
    for (unsigned long j = 0; j < 2; ++j) f.centers(i, j) = c[i][j];
  f.centers.setRowNames(strVector{String("cluster 1"), String("cluster 2"), String("cluster 3")});
  f.centers.setColNames(v);
  f.inputScaling = TMatrix<double>(2);
  f.inputScaling(0) = 2;
  f.inputScaling(1) = 0.5;
  f.clusterSize = TMatrix<double>(3);
  f.withinSS = TMatrix<double>(3);
  std::ostringstream os;
  f.getXML(os);
  return os.str();
}
}  // namespace

// Scaled rows (0,0), (3,4), (4,4), NA: clusters 1, 2 (equidistant from
// centres 2 and 3: the lower wins), 3, missing; distances 0, 1, 0.
TEST(KMeansScoring, NearestCentreLabelsAndTies) {
  DQKMemoryBuf in, out;
  in.setNumRows(10);
  in.setNumColumns(2);
  in.setColumnName(0, "x1");
  in.setColumnName(1, "x2");
  out.setNumRows(10);
  out.setNumColumns(2);
  out.setColumnType(0, DQKBuf::FACTOR);
  Source src;
  src.rows = {{0, 0}, {6, 2}, {8, 2}, {NAN, 1}};
  src.setNumRows(10);
  src.setOutputBuf(0, &in);
  void* made = nullptr;
  factory("dqk_s_create_DQKProcKMeansPredict")(&made);
  DQKProc* node = static_cast<DQKProc*>(made);
  EXPECT_EQ(getText(node, "fitted.model.pmml"), "");  // no model yet: no text, an error
  EXPECT_STREQ(node->getError(), "Invalid k-means fit");
  set(node, "num.rows", 10.0);
  set(node, "model.xml", fittedDocument());
  defineOutput(node, 0, "clusterMembership");
  defineOutput(node, 1, "distanceToCenter");
  node->setInputBuf(0, &in);
  node->setOutputBuf(0, &out);
  Sink sink;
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
  EXPECT_EQ(node->getError() ? std::string(node->getError()) : "", "");
  EXPECT_EQ(sink.labels, (std::vector<std::string>{"1", "2", "3", "NA"}));
  ASSERT_EQ(sink.distances.size(), 4UL);
  EXPECT_DOUBLE_EQ(sink.distances[0], 0);
  EXPECT_DOUBLE_EQ(sink.distances[1], 1);
  EXPECT_DOUBLE_EQ(sink.distances[2], 0);
  EXPECT_TRUE(std::isnan(sink.distances[3]));
  delete node;
}
