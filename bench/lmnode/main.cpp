// Linear-model and GLM node benchmarks, single-threaded, in turns with
// their peers (bench/common): the incremental linear-model node over 10^6
// rows read from a backing-file buffer at p = 10 and 50, against NumPy's
// lstsq on the same matrix; one pass of the incremental GLM node
// (binomial, p = 20) against one IRLS iteration of statsmodels' GLM.  Both
// sides make the data by the same formula (lmnode_timings.py).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "DQKBackingFileBuf.h"
#include "DQKPipeline.h"
#include "DQKProcIGLM.h"
#include "DQKProcILM.h"
#include "DQKPropertyInfo.h"
#include "../common/bench_support.h"

namespace {
// Sets the size of every data file: at 8 bytes a value and p + 1 values a row, p = 50 makes 408
// MB. The Python side must use the same count for the ratios to mean anything.
const long kRows = 1000000;

// Each column repeats after 1009 rows and lies in [0.1 j, 0.1 j + 1). For k = 1, j = 1 the
// remainder is 7950 % 1009 = 887, giving 887 / 1009 + 0.1, about 0.979.
double value(long k, long j) { return ((k * 7919 + j * 31) % 1009) / 1009.0 + 0.1 * j; }
// The true coefficients cycle through -1, 0, 1 by column, and the last term adds a repeatable
// disturbance in [0, 1), so the fit is not exact.
double response(long k, long p) {
  double s = 0;
  for (long j = 0; j < p; ++j) s += value(k, j) * (j % 3 - 1);
  return s + ((k * 104729) % 1013) / 1013.0;
}
// Takes bit 7 of the product as a 0/1 response: k = 1 gives 20737779 after the shift, which is
// odd, hence 1. The LL constant keeps the product in 64 bits.
double binary(long k) { return (double)(((k * 2654435761LL) >> 7) % 2); }

// Writes rows without a header, predictors first and the response last, the column order runNode
// declares. The stream closes on return, so the data is flushed before a reader opens the path;
// the caller deletes the file.
std::string writeFile(long p, bool glm) {
  std::string path = bench::scratch_file("dqk_lmnode_" + std::to_string(p) + "_");
  std::ofstream f(path, std::ios::binary);
  std::vector<char> row((size_t)(8 * (p + 1)));
  for (long k = 0; k < kRows; ++k) {
    for (long j = 0; j <= p; ++j) {
      double v = j < p ? value(k, j) : (glm ? binary(k) : response(k, p));
      uint64_t b;
      std::memcpy(&b, &v, 8);
      // Stores the most significant byte first whatever the machine's byte order: 1.0 becomes 3F
      // F0 followed by six zero bytes.
      for (int i = 0; i < 8; ++i) row[(size_t)(8 * j + i)] = (char)(b >> (56 - 8 * i));
    }
    f.write(row.data(), (std::streamsize)row.size());
  }
  return path;
}

// The column names must match those runNode gives the buffer. The type goes into the XML
// unescaped, so it must hold no quotes or markup characters.
std::string spec(long p, const char* type) {
  std::string s = "<?xml version=\"1.0\"?>\n<KRML><XTMetaData><ColumnDefinitions>"
                  "<ColumnInfo name=\"y\" role=\"dependent\"/>";
  for (long j = 0; j < p; ++j) s += "<ColumnInfo name=\"x" + std::to_string(j) + "\" role=\"independent\"/>";
  s += std::string("</ColumnDefinitions></XTMetaData><GeneralRegressionModel targetVariableName=\"y\" modelType=\"") +
       type + "\"><CovariateList>";
  for (long j = 0; j < p; ++j) s += "<Predictor name=\"x" + std::to_string(j) + "\"/>";
  return s + "</CovariateList></GeneralRegressionModel></KRML>\n";
}

// One unchained property passed to or filled by a node. Text and number are separate: setting one
// leaves the other unchanged. The name is kept as a bare pointer, so it must outlive the object;
// the callers here pass literals.
class Text : public DQKPropertyInfo {
 public:
  Text(const char* n, std::string v, double d = 0) : name(n), text(std::move(v)), num(d) {}
  const char* getPropName() override { return name; }
  bool isPropName(const char* n) override { return std::strcmp(n, name) == 0; }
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
  const char* name;
  std::string text;
  double num;
};

// One run of a node over the file; returns seconds (per pass for the GLM).
template <class Node> double runNode(const std::string& path, long p, const char* type, long* passes) {
  // Declared first so that it is destroyed last, after the node and the pipeline that are given
  // its address.
  DQKBackingFileBuf buf;
  buf.setNumRows(20000);
  buf.setNumColumns(p + 1);
  for (long j = 0; j < p; ++j) buf.setColumnName(j, ("x" + std::to_string(j)).c_str());
  buf.setColumnName(p, "y");
  buf.setBackingFileName(path.c_str());
  buf.setBackingFileTotalRows(kRows);
  Node node;
  Text rows("num.rows", "", 10000), model("model.krml", spec(p, type)), iters("max.iterations", "", 1);
  node.setProperty(&rows);
  node.setProperty(&iters);
  node.setProperty(&model);
  node.setInputBuf(0, &buf);
  DQKPipeline pipe;
  pipe.addBuf(&buf);
  pipe.addProc(&node);
  // Only init and execute are timed; building the buffer, the model text and the properties stays
  // outside.
  double t = bench::seconds([&] {
    pipe.init();
    pipe.execute(10000000);
  });
  if (node.getError() || node.getNumMessagesAtLevel(4) > 0)
    std::fprintf(stderr, "lmnode: %s\n", node.getError() ? node.getError() : node.getMessage(0));
  if (passes) {
    // The node's answer arrives in num, which stays 0 if nothing is set.
    Text it("iterations", "");
    node.getProperty(&it);
    *passes = (long)it.num;
  }
  return t;
}
}  // namespace

int main() {
  std::printf("linear-model and GLM nodes (ratio = ours / Python, single-threaded, best of %d)\n", bench::reps());
  bench::Peer peer(__FILE__, "lmnode_timings.py");
  bench::print_heading("ours", "peer");
  for (long p : {10L, 50L}) {
    const std::string row = "ilm" + std::to_string(p);
    if (!bench::row_wanted(row)) continue;
    // Written once per p, outside the timed rounds, and removed before the next size, so the two
    // large files never coexist.
    std::string path = writeFile(p, false);
    auto [a, b] = bench::compare(bench::reps(), [&] { return runNode<DQKProcILM>(path, p, "regression", nullptr); },
                                 [&] { return peer.time("lstsq" + std::to_string(p)); });
    bench::print_row(row, a, b);
    unlink(path.c_str());
  }
  if (bench::row_wanted("glm20")) {
    std::string path = writeFile(20, true);
    long passes = 1;
    auto [a, b] = bench::compare(
        bench::reps(),
        [&] {
          // runNode returns the whole run's time, so the division happens here: 3 s over 2 passes
          // counts as 1.5 s. A count of zero is taken as one pass.
          double t = runNode<DQKProcIGLM>(path, 20, "multinomialLogistic", &passes);
          return t / (double)(passes > 0 ? passes : 1);
        },
        [&] { return peer.time("glm20"); });
    bench::print_row("glm20/pass", a, b);
    unlink(path.c_str());
  }
  return 0;
}
