// Model-node benchmarks, single-threaded, against scikit-learn timed in
// the same run by modelnodes_timings.py (same data formula): the k-means
// node on 10^6 rows x 10 columns (k = 10, chunks of 10^4 rows, at most 10
// passes a chunk) fed through a pipeline, against KMeans.fit with one
// start and the same iteration cap (best of three); the Cox node on 10^6
// rows (10 covariates, 10 strata of 20 tied times each, Efron ties) read
// from a backing file in chunks of 10^4, to convergence and its survival
// pass, against PHReg.fit (one run each).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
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
#include "DQKProcKMeans.h"

namespace {
using Clock = std::chrono::steady_clock;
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

double best(const std::function<void()>& f) {
  double t = 1e300;
  for (int r = 0; r < 3; ++r) {
    auto t0 = Clock::now();
    f();
    t = std::min(t, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return t;
}

void report(const char* what, double ours, const std::map<std::string, double>& ref, const std::string& key) {
  auto it = ref.find(key);
  if (it == ref.end())
    std::printf("  %-44s %8.3f s   (%s: not available)\n", what, ours, key.c_str());
  else
    std::printf("  %-44s %8.3f s   python %8.3f s   ratio %.2f\n", what, ours, it->second, ours / it->second);
  std::fflush(stdout);
}
}  // namespace

int main() {
  std::printf("model-node benchmarks (ratio = ours / scikit-learn or statsmodels, single-threaded)\n");
  std::fflush(stdout);
  auto ref = bench::reference_timings(__FILE__, "modelnodes_timings.py");
  const std::string model = spec();
  std::string error;
  double t = best([&] {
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
    node.setInputBuf(0, &buf);
    DQKPipeline pipe;
    pipe.addBuf(&buf);
    pipe.addProc(&src);
    pipe.addProc(&node);
    pipe.init();
    pipe.execute(100000000);
    if (node.getError()) error = node.getError();
  });
  if (!error.empty()) std::printf("  k-means node: %s\n", error.c_str());
  report("k-means node 1e6 x 10, k = 10, chunks of 1e4", t, ref, "kmeans");
  // The Cox data, sorted by construction: stratum, decreasing time, the
  // censored rows of a time first.
  const std::string path = bench::scratch_file("bench_modelnodes_cox_");
  {
    std::ofstream f(path, std::ios::binary);
    const long per = N / 10;
    std::vector<char> row(13 * 8);
    for (long k = 0; k < N; ++k) {
      const long i = k % per;
      double v[13];
      for (long j = 0; j < 10; ++j) v[j] = (double)((k * 7919 + j * 31) % 1009) / 1009.0;
      v[10] = (double)(20 - (i * 20) / per);
      v[11] = (i % (per / 20)) >= per / 100 ? 1.0 : 0.0;
      v[12] = (double)(k / per);
      for (int c = 0; c < 13; ++c) {
        uint64_t b;
        std::memcpy(&b, &v[c], 8);
        for (int q = 0; q < 8; ++q) row[(size_t)(c * 8 + q)] = (char)(b >> (56 - 8 * q));
      }
      f.write(row.data(), (std::streamsize)row.size());
    }
  }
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
  auto t0 = Clock::now();
  long passes = 0;
  {
    DQKBackingFileBuf buf;
    buf.setNumRows(CHUNK);
    buf.setNumColumns(13);
    for (long j = 0; j < 10; ++j) buf.setColumnName(j, ("v" + std::to_string(j)).c_str());
    buf.setColumnName(10, "time");
    buf.setColumnName(11, "status");
    buf.setColumnName(12, "s");
    buf.setBackingFileName(path.c_str());
    buf.setBackingFileTotalRows(N);
    DQKProcCoxReg node;
    setProp(&node, "num.rows", (double)CHUNK);
    setProp(&node, "model.krml", 0, d.str());
    node.setInputBuf(0, &buf);
    DQKPipeline pipe;
    pipe.addBuf(&buf);
    pipe.addProc(&node);
    pipe.init();
    pipe.execute(100000000);
    if (node.getError()) std::printf("  Cox node: %s\n", node.getError());
    passes = (long)node.iteration;
  }
  t = std::chrono::duration<double>(Clock::now() - t0).count();
  unlink(path.c_str());
  std::printf("  (Cox: %ld Newton passes and the survival pass)\n", passes);
  report("Cox node 1e6 rows, p = 10, 10 strata, ties", t, ref, "cox");
  return 0;
}
