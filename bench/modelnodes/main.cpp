// Model-node benchmarks, single-threaded, in turns with their peers
// (modelnodes_timings.py, same data formulas; bench/common):
//   kmeans       the k-means node on 10^6 rows x 10 columns (k = 10, chunks
//                of 10^4 rows, at most 10 passes a chunk) fed through a
//                pipeline, starting from the first ten rows, against
//                scikit-learn's KMeans from the same ten rows with the same
//                iteration cap;
//   cox          the Cox node on 10^6 rows (10 covariates, 10 strata of 20
//                tied times each, Efron ties) read from a backing file in
//                chunks of 10^4, to convergence and its survival pass,
//                against statsmodels' PHReg.fit;
//   prcomp/<n>   the principal-components node (correlations) on n rows x
//                10 columns read from a backing file, n = 10^4, 10^5, 10^6,
//                against NumPy reading the same bytes (fromfile of the
//                big-endian rows) and its corrcoef and eigh;
//   glm/<n>      the incremental GLM node (binomial, logit, p = 10, passes
//                to convergence) over a backing file of n rows, against
//                statsmodels' GLM.fit (IRLS to convergence), the same sizes;
//   treegrow/<n> the tree grower (tree_grow, regression, 10 numeric
//                predictors, at least 20 rows to split and 10 in a leaf)
//                on n rows against scikit-learn's DecisionTreeRegressor with
//                min_samples_split = 20 and min_samples_leaf = 10.
// Each row prints a digest of our fitted document or results, the same
// before and after any speed work, and the growth of the time with n.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <map>
#include <sstream>
#include <string>
#include <cstring>
#include <fstream>
#include <unistd.h>

#include "../common/bench_support.h"
#include "DQKBackingFileBuf.h"
#include "DQKPipeline.h"
#include "DQKProcCoxReg.h"
#include "DQKProcIGLM.h"
#include "DQKProcKMeans.h"
#include "DQKProcPrinComp.h"
#include "treegrow.h"

namespace {
const long N = 1000000, P = 10, K = 10, CHUNK = 10000;

double value(long k, long j) {
  return (double)((k * 7919 + j * 31) % 1009) / 1009.0 + (double)((k % 10) * (j + 1) % 7);
}

class Source : public DQKProc {
public:
  void execute() override {
    long n = executeRequestRows();
    if (n < 0) return;
    n = std::min(n, N - (long)getRowsDone());
    DQKBufWriter* w = getOutputBufWriter(0);
    const long r0 = (long)getRowsDone();
    for (long i = 0; i < n; ++i)
      for (long j = 0; j < P; ++j) w->setDouble(i, j, value(r0 + i, j));
    executeReleaseRows(n);
    if (getRowsDone() >= N) {
      setDone(1);
      w->setEOF();
    }
  }
};

std::string spec() {
  std::ostringstream s;
  s << "<?xml version=\"1.0\"?>\n<KRML><XTMetaData><ColumnDefinitions>";
  for (long j = 0; j < P; ++j) s << "<ColumnInfo name=\"v" << j << "\" role=\"independent\"/>";
  s << "</ColumnDefinitions>";
  for (long j = 0; j < P; ++j)
    s << "<UnivariateStats field=\"v" << j
      << "\"><NumericInfo mean=\"3\" minimum=\"0\" maximum=\"7\" standardDeviation=\"2\"/><Counts totalFreq=\"1\"/>"
         "</UnivariateStats>";
  s << "<MiningSchema>";
  for (long j = 0; j < P; ++j) s << "<MiningField name=\"v" << j << "\"/>";
  s << "</MiningSchema></XTMetaData></KRML>\n";
  return s.str();
}

struct Text : DQKPropertyInfo {
  std::string name, text;
  double num = 0;
  const char* getPropName() override { return name.c_str(); }
  bool isPropName(const char* n) override { return name == n; }
  long getPropAsINT32() override { return (long)num; }
  void setPropAsINT32(long v) override { num = (double)v; }
  int64_t getPropAsINT64() override { return (int64_t)num; }
  void setPropAsINT64(int64_t v) override { num = (double)v; }
  double getPropAsDouble() override { return num; }
  void setPropAsDouble(double v) override { num = v; }
  int getPropAsLogical() override { return (int)num; }
  void setPropAsLogical(int v) override { num = v; }
  const char* getPropAsString() override { return text.c_str(); }
  void setPropAsString(const char* v) override { text = v ? v : ""; }
  DQKBuf* getPropAsDQKBuf() override { return nullptr; }
  void setPropAsDQKBuf(DQKBuf*) override {}
  DQKProc* getPropAsDQKProc() override { return nullptr; }
  void setPropAsDQKProc(DQKProc*) override {}
  DQKPropertyInfo* getNextProp() override { return nullptr; }
  void setPropToUnknownPropertyFlag() override {}
  void* getPropAsObject() override { return nullptr; }
  void* getPropAsObjectEnv() override { return nullptr; }
  const char* getPropAsObjectType() override { return ""; }
  void setPropAsObject(void*) override {}
};

void setProp(DQKObj* o, const char* name, double v, const std::string& text = "") {
  Text t;
  t.name = name;
  t.num = v;
  t.text = text;
  o->setProperty(&t);
}


// FNV-1a over a document, its time stamp left out.
unsigned long long digest(std::string s) {
  const size_t a = s.find("<Timestamp>"), b = s.find("</Timestamp>");
  if (a != std::string::npos && b != std::string::npos && b > a) s.erase(a, b - a);
  unsigned long long h = 1469598103934665603ULL;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ULL;
  return h;
}

std::string fittedDocument(DQKObj* node) {
  Text t;
  t.name = "fitted.model.pmml";
  node->getProperty(&t);
  return t.text;
}

// A backing file (big-endian doubles, row by row) of n rows of `cols`
// columns made by f(row, column); its name is unique (mkstemp).
std::string writeFile(long n, long cols, double (*f)(long, long)) {
  char name[] = "/tmp/vorel_bench_modelnodes_XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return "";
  close(fd);
  std::ofstream out(name, std::ios::binary);
  std::vector<char> row((size_t)(8 * cols));
  for (long k = 0; k < n; ++k) {
    for (long j = 0; j < cols; ++j) {
      const double v = f(k, j);
      uint64_t b;
      std::memcpy(&b, &v, 8);
      for (int q = 0; q < 8; ++q) row[(size_t)(8 * j + q)] = (char)(b >> (56 - 8 * q));
    }
    out.write(row.data(), (std::streamsize)row.size());
  }
  return name;
}

// The principal-components data: ten columns, the later ones partly the
// earlier ones.
double pcaValue(long k, long j) {
  return (double)((k * 7919 + j * 31) % 1009) / 1009.0 + 0.5 * (double)((k * 104729 + (j / 2) * 17) % 1013) / 1013.0;
}
// The GLM data: ten covariates, then a 0/1 response whose probability is
// 0.2 + 0.6 x0 (an integer formula stands for the uniform deviate).
double glmValue(long k, long j) {
  if (j < 10) return (double)((k * 7919 + j * 31) % 1009) / 1009.0 + 0.1 * (double)j;
  const double u = (double)((k * 104729) % 1013) / 1013.0;
  return u < 0.2 + 0.6 * glmValue(k, 0) ? 1.0 : 0.0;
}

std::string pcaSpec() {
  std::ostringstream s;
  s << "<?xml version=\"1.0\"?>\n<KRML><XTMetaData><ColumnDefinitions>";
  for (long j = 0; j < 10; ++j) s << "<ColumnInfo name=\"v" << j << "\" role=\"independent\"/>";
  s << "</ColumnDefinitions>";
  for (long j = 0; j < 10; ++j)
    s << "<UnivariateStats field=\"v" << j
      << "\"><NumericInfo mean=\"0.5\" minimum=\"0\" maximum=\"1\" standardDeviation=\"0.3\"/><Counts totalFreq=\"1\"/>"
         "</UnivariateStats>";
  s << "<MiningSchema>";
  for (long j = 0; j < 10; ++j) s << "<MiningField name=\"v" << j << "\"/>";
  s << "</MiningSchema></XTMetaData></KRML>\n";
  return s.str();
}

std::string glmSpec() {
  std::string s = "<?xml version=\"1.0\"?>\n<KRML><XTMetaData><ColumnDefinitions>"
                  "<ColumnInfo name=\"y\" role=\"dependent\"/>";
  for (long j = 0; j < 10; ++j) s += "<ColumnInfo name=\"x" + std::to_string(j) + "\" role=\"independent\"/>";
  s += "</ColumnDefinitions></XTMetaData><GeneralRegressionModel targetVariableName=\"y\" "
       "modelType=\"multinomialLogistic\"><CovariateList>";
  for (long j = 0; j < 10; ++j) s += "<Predictor name=\"x" + std::to_string(j) + "\"/>";
  return s + "</CovariateList></GeneralRegressionModel></KRML>\n";
}

// One run of a node over a backing file of n rows; returns the seconds,
// the fitted document in doc and the passes in passes.
template <class Node>
double fileNode(const std::string& path, long n, long cols, const char* const* names, const std::string& model,
                std::string* doc, long* passes, const std::string& what) {
  DQKBackingFileBuf buf;
  buf.setNumRows(CHUNK);
  buf.setNumColumns(cols);
  for (long j = 0; j < cols; ++j) buf.setColumnName(j, names[j]);
  buf.setBackingFileName(path.c_str());
  buf.setBackingFileTotalRows(n);
  Node node;
  setProp(&node, "num.rows", (double)CHUNK);
  if (passes) setProp(&node, "max.iterations", 25);
  setProp(&node, "model.krml", 0, model);
  node.setInputBuf(0, &buf);
  DQKPipeline pipe;
  pipe.addBuf(&buf);
  pipe.addProc(&node);
  const double t = bench::seconds([&] {
    pipe.init();
    pipe.execute(100000000);
  });
  if (node.getError()) std::printf("  %s: %s\n", what.c_str(), node.getError());
  if (doc) *doc = fittedDocument(&node);
  if (passes) {
    Text it;
    it.name = "iterations";
    node.getProperty(&it);
    *passes = (long)it.num;
  }
  return t;
}
// The tree data: ten predictors, the response a function of three of them
// plus an integer-formula spread.
double treeX(long k, long j) { return (double)((k * 7919 + j * 31 + (k / 1009) * 17) % 1009) / 1009.0; }
double treeY(long k) {
  const double x0 = treeX(k, 0), x1 = treeX(k, 1), x2 = treeX(k, 2);
  return std::sin(6 * x0) + 2 * x1 * x1 + (x2 > 0.5 ? 1 : 0) + 0.3 * ((double)((k * 104729) % 1013) / 1013.0 - 0.5);
}

// One tree_grow run on the first n rows; returns the seconds, the node
// count in nodes and a digest of the node arrays in h.
double growTree(const std::vector<double>& x, const std::vector<double>& y, long n, long* nodes,
                unsigned long long* h) {
  const long p = 10, slots = 2 * n - 1, minsize = 20, mincut = 10, ldx = n;
  const double mindev = 0;
  std::vector<double> w((size_t)n, 1.0), dev((size_t)slots), yval((size_t)slots), yprob((size_t)slots);
  std::vector<long> ncat((size_t)p + 1, 0), use((size_t)n, 1), node((size_t)slots), vars((size_t)slots),
      counts((size_t)slots), where((size_t)n);
  std::vector<char*> ls((size_t)slots, nullptr), rs((size_t)slots, nullptr);
  long nn = 0;
  const double t = bench::seconds([&] {
    tree_grow(x.data(), &ldx, y.data(), w.data(), ncat.data(), use.data(), &n, &p, node.data(), vars.data(),
              ls.data(), rs.data(), counts.data(), dev.data(), yval.data(), yprob.data(), &minsize, &mincut, &mindev,
              &slots, &nn, where.data());
  });
  *nodes = nn;
  if (h) {
    unsigned long long d = 1469598103934665603ULL;
    auto add = [&](const void* q, size_t bytes) {
      const unsigned char* c = static_cast<const unsigned char*>(q);
      for (size_t i = 0; i < bytes; ++i) d = (d ^ c[i]) * 1099511628211ULL;
    };
    add(node.data(), sizeof(long) * (size_t)nn), add(vars.data(), sizeof(long) * (size_t)nn);
    add(dev.data(), sizeof(double) * (size_t)nn), add(yval.data(), sizeof(double) * (size_t)nn);
    add(where.data(), sizeof(long) * (size_t)n);
    for (long i = 0; i < nn; ++i)
      if (ls[(size_t)i]) add(ls[(size_t)i], std::strlen(ls[(size_t)i]));
    *h = d;
  }
  for (long i = 0; i < slots; ++i) std::free(ls[(size_t)i]), std::free(rs[(size_t)i]);
  return t;
}
}  // namespace

int main() {
  std::printf("model nodes (ratio = ours / scikit-learn, NumPy or statsmodels, single-threaded, best of %d)\n",
              bench::reps());
  std::fflush(stdout);
  bench::Peer peer(__FILE__, "modelnodes_timings.py");
  bench::print_heading("ours", "peer");

  if (bench::row_wanted("kmeans")) {
    const std::string model = spec();
    std::string error, doc;
    auto run = [&] {
      DQKMemoryBuf buf;
      buf.setNumRows(CHUNK);
      buf.setNumColumns(P);
      for (long j = 0; j < P; ++j) buf.setColumnName(j, ("v" + std::to_string(j)).c_str());
      Source src;
      src.setNumRows(CHUNK);
      src.setOutputBuf(0, &buf);
      DQKProcKMeans node;
      setProp(&node, "num.rows", (double)CHUNK);
      setProp(&node, "model.krml", 0, model);
      setProp(&node, "N.clusters", (double)K);
      setProp(&node, "maxIterations", 10);
      setProp(&node, "initializingCenter", 1);  // the first K rows of the first chunk
      node.setInputBuf(0, &buf);
      DQKPipeline pipe;
      pipe.addBuf(&buf);
      pipe.addProc(&src);
      pipe.addProc(&node);
      const double t = bench::seconds([&] {
        pipe.init();
        pipe.execute(100000000);
      });
      if (node.getError()) error = node.getError();
      doc = fittedDocument(&node);
      return t;
    };
    auto [a, b] = bench::compare(bench::reps(), run, [&] { return peer.time("kmeans"); });
    bench::print_row("kmeans", a, b);
    if (!error.empty()) std::printf("  (k-means node: %s)\n", error.c_str());
    std::printf("  (kmeans document digest %016llx)\n", digest(doc));
  }

  if (bench::row_wanted("cox")) {
    // The Cox data, sorted by construction: stratum, decreasing time, the
    // censored rows of a time first.
    const std::string path = writeFile(N, 13, [](long k, long c) {
      const long per = N / 10, i = k % per;
      if (c < 10) return (double)((k * 7919 + c * 31) % 1009) / 1009.0;
      if (c == 10) return (double)(20 - (i * 20) / per);
      if (c == 11) return (i % (per / 20)) >= per / 100 ? 1.0 : 0.0;
      return (double)(k / per);
    });
    std::ostringstream d;
    d << "<?xml version=\"1.0\"?>\n<KRML><XTMetaData><ColumnDefinitions>"
         "<ColumnInfo name=\"time\" role=\"dependent\"/><ColumnInfo name=\"status\" role=\"dependent\"/>";
    for (long j = 0; j < 10; ++j) d << "<ColumnInfo name=\"v" << j << "\" role=\"independent\"/>";
    d << "<ColumnInfo name=\"s\" role=\"independent\"/></ColumnDefinitions>";
    for (std::string v : {"time", "status", "s", "v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8", "v9"})
      d << "<UnivariateStats field=\"" << v
        << "\"><NumericInfo mean=\"0.5\" minimum=\"0\" maximum=\"1\" standardDeviation=\"0.3\"/>"
           "<Counts totalFreq=\"1\"/></UnivariateStats>";
    d << "</XTMetaData><SurvivalModel type=\"CoxRegression\"><CovariateList>";
    for (long j = 0; j < 10; ++j) d << "<Predictor name=\"v" << j << "\"/>";
    d << "</CovariateList><SurvResponse event=\"status\" stop=\"time\"><EventCodes failure=\"1\" "
         "rightCensor=\"0\"/></SurvResponse><LinearModel>";
    for (long j = 0; j < 10; ++j) d << "<Term name=\"v" << j << "\"><TermVar value=\"v" << j << "\"/></Term>";
    d << "<Strata value=\"s\"/></LinearModel></SurvivalModel></KRML>\n";
    const char* names[] = {"v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8", "v9", "time", "status", "s"};
    std::string doc;
    long passes = 0;
    auto run = [&] {
      DQKBackingFileBuf buf;
      buf.setNumRows(CHUNK);
      buf.setNumColumns(13);
      for (long j = 0; j < 13; ++j) buf.setColumnName(j, names[j]);
      buf.setBackingFileName(path.c_str());
      buf.setBackingFileTotalRows(N);
      DQKProcCoxReg node;
      setProp(&node, "num.rows", (double)CHUNK);
      setProp(&node, "model.krml", 0, d.str());
      node.setInputBuf(0, &buf);
      DQKPipeline pipe;
      pipe.addBuf(&buf);
      pipe.addProc(&node);
      const double t = bench::seconds([&] {
        pipe.init();
        pipe.execute(100000000);
      });
      if (node.getError()) std::printf("  Cox node: %s\n", node.getError());
      passes = (long)node.iteration;
      doc = fittedDocument(&node);
      return t;
    };
    auto [a, b] = bench::compare(bench::reps(), run, [&] { return peer.time("cox"); });
    unlink(path.c_str());
    bench::print_row("cox", a, b);
    std::printf("  (Cox: %ld Newton passes and the survival pass; document digest %016llx)\n", passes, digest(doc));
  }

  const char* pcaNames[] = {"v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8", "v9"};
  const char* glmNames[] = {"x0", "x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8", "x9", "y"};
  for (const char* kind : {"prcomp", "glm"}) {
    const bool pca = kind[0] == 'p';
    if (!bench::row_wanted(kind)) continue;
    double first = 0;
    for (long n : {10000L, 100000L, 1000000L}) {
      const std::string row = std::string(kind) + "/" + std::to_string(n);
      const std::string path = pca ? writeFile(n, 10, pcaValue) : writeFile(n, 11, glmValue);
      std::string doc;
      long passes = 0;
      auto [a, b] = bench::compare(
          bench::reps(),
          [&] {
            return pca ? fileNode<DQKProcPrinComp>(path, n, 10, pcaNames, pcaSpec(), &doc, nullptr, row)
                       : fileNode<DQKProcIGLM>(path, n, 11, glmNames, glmSpec(), &doc, &passes, row);
          },
          [&] { return peer.time(row); });
      unlink(path.c_str());
      bench::print_row(row, a, b);
      std::printf("  (%s:", row.c_str());
      if (!pca) std::printf(" %ld passes;", passes);
      std::printf(" document digest %016llx", digest(doc));
      if (first > 0) std::printf("; %.1f times the time of 10^4 rows", a.best / first);
      else first = a.best;
      std::printf(")\n");
      std::fflush(stdout);
    }
  }
  if (bench::row_wanted("treegrow")) {
    const long nmax = 1000000;
    std::vector<double> y((size_t)nmax);
    for (long k = 0; k < nmax; ++k) y[(size_t)k] = treeY(k);
    double first = 0;
    for (long n : {10000L, 100000L, 1000000L}) {
      const std::string row = "treegrow/" + std::to_string(n);
      std::vector<double> x((size_t)(n * 10));
      for (long j = 0; j < 10; ++j)
        for (long k = 0; k < n; ++k) x[(size_t)(j * n + k)] = treeX(k, j);
      long nodes = 0;
      auto [a, b] = bench::compare(bench::reps(), [&] { return growTree(x, y, n, &nodes, nullptr); },
                                   [&] { return peer.time(row); });
      bench::print_row(row, a, b);
      unsigned long long h = 0;
      growTree(x, y, n, &nodes, &h);
      std::printf("  (%s: %ld nodes; digest %016llx", row.c_str(), nodes, h);
      if (first > 0) std::printf("; %.1f times the time of 10^4 rows", a.best / first);
      else first = a.best;
      std::printf(")\n");
      std::fflush(stdout);
    }
  }
  return 0;
}
