// Model-core benchmarks, single-threaded, rows against their peers in
// turns (bench/common): the design matrix of 10^6 rows (10 continuous
// variables, 3 ten-level factors, 5 interactions) built chunk by chunk of
// 10^4 through the filtered view, against patsy's dmatrix on the whole
// frame; and one binomial-logit IRLS step (working response, weights and
// deviance) over 10^7 rows, against the same step with statsmodels'
// family objects on NumPy arrays.  Both sides make the data by the same
// formulas (model_core_timings.py).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "DQKBuf.h"
#include "DQKProc.h"
#include "dqkfilterbufreader.h"
#include "glmmodel.h"
#include "modelmatrix.h"
#include "../common/bench_support.h"

namespace {

// kRows has to stay a multiple of kChunk: the design loop steps by kChunk and fill writes full
// chunks, here 100 of them.
const long kRows = 1000000, kChunk = 10000;
const int kCont = 10, kFac = 3, kLevels = 10;

// Lies in [j, j + 1), so the columns have separate ranges: row 1 gives 856/1009, about 0.848, for
// j = 0 and 887/1009 + 1, about 1.879, for j = 1.
double cont(long k, int j) { return ((k * 7919 + j * 31) % 1009) / 1009.0 + j; }
// Zero-based level number; row 1 gives 9, 2 and 5 for the three factors. Each factor is a fixed
// shift of the first, so one level determines the other two.
int level(long k, int f) { return (int)((k * 104729 + f * 13) % kLevels); }

// One-chunk buffer with a writer and a reader attached. buf is declared first and so destroyed
// last, after the two procs that were given its address; a copied Data would still refer to the
// old buffer.
struct Data {
  DQKMemoryBuf buf;
  DQKProc w, r;
  std::vector<std::string> levelNames;
  Data() {
    buf.setNumRows(kChunk);
    buf.setNumColumns(kCont + kFac);
    for (int j = 0; j < kCont; ++j) {
      buf.setColumnType(j, DQKBuf::DOUBLE);
      buf.setColumnName(j, ("x" + std::to_string(j)).c_str());
    }
    for (int f = 0; f < kFac; ++f) {
      buf.setColumnType(kCont + f, DQKBuf::FACTOR);
      buf.setColumnName(kCont + f, ("f" + std::to_string(f)).c_str());
    }
    w.setNumRows(kChunk);
    r.setNumRows(kChunk);
    w.setOutputBuf(0, &buf);
    r.setInputBuf(0, &buf);
    buf.init();
    w.init();
    r.init();
    for (int l = 0; l < kLevels; ++l) levelNames.push_back("L" + std::to_string(l));
    // Fix the level order L0..L9 in every factor column.
    for (int f = 0; f < kFac; ++f)
      for (int l = 0; l < kLevels; ++l) buf.addLevel(kCont + f, levelNames[l].c_str());
  }
  // Writes rows [from, from + kChunk) and hands them to the reader.
  void fill(long from) {
    // The request is for the buffer's full capacity, so every fill must be followed by release
    // before the next one.
    DQKBufWriter* wr = w.getOutputBufWriter(0);
    wr->setRequestRows(kChunk);
    for (long i = 0; i < kChunk; ++i) {
      for (int j = 0; j < kCont; ++j) wr->setDouble(i, j, cont(from + i, j));
      for (int f = 0; f < kFac; ++f) wr->setLevelNum(i, kCont + f, level(from + i, f));
    }
    wr->releaseRows(kChunk);
    r.getInputBufReader(0)->setRequestRows(kChunk);
  }
  void release() { r.getInputBufReader(0)->releaseRows(kChunk); }
};

// Builds a 0/1 matrix of 13 variables by 18 terms, where a 1 puts the row's variable into the
// column's term. Variable names and levels must match those Data gives the buffer.
ModelTerms terms() {
  strVector vars;
  for (int j = 0; j < kCont; ++j) vars.push_back(String(("x" + std::to_string(j)).c_str()));
  for (int f = 0; f < kFac; ++f) vars.push_back(String(("f" + std::to_string(f)).c_str()));
  // Main effects, then x0:x1, x2:f0, f1:x3, x4:x5, f2:x6.
  const int pairs[5][2] = {{0, 1}, {2, 10}, {11, 3}, {4, 5}, {12, 6}};
  const unsigned long nt = vars.size() + 5;
  strVector tn;
  for (unsigned long t = 0; t < nt; ++t) tn.push_back(String(("t" + std::to_string(t)).c_str()));
  ModelTerms m;
  m.termMatrix = TMatrix<long>(vars.size(), nt, vars, tn);
  m.termMatrix.set(0);
  for (unsigned long v = 0; v < vars.size(); ++v) m.termMatrix(v, v) = 1;
  // Variables 0 to 9 are numeric and 10 to 12 are factors; interactions follow the 13 main
  // effects. For k = 1, rows 2 and 10 are set in column 14, giving x2:f0.
  for (int k = 0; k < 5; ++k) {
    m.termMatrix((unsigned long)pairs[k][0], vars.size() + k) = 1;
    m.termMatrix((unsigned long)pairs[k][1], vars.size() + k) = 1;
  }
  for (int f = 0; f < kFac; ++f) {
    FactorInfo fi;
    fi.name = vars[kCont + f];
    for (int l = 0; l < kLevels; ++l) fi.levels.push_back(String(("L" + std::to_string(l)).c_str()));
    m.factors.push_back(fi);
  }
  return m;
}

}  // namespace

// Declared ahead so that main can wrap the whole benchmark in one handler.
int run();

int main() {
  try {
    return run();
  } catch (const DQKException& e) {
    std::fprintf(stderr, "model-core: %s\n", e.error ? e.error : "error");
    return 1;
  }
}

int run() {
  std::printf("model-core benchmarks (ratio = ours / Python, single-threaded, best of %d)\n", bench::reps());
  bench::Peer peer(__FILE__, "model_core_timings.py");
  bench::print_heading("ours", "peer");

  if (bench::row_wanted("design")) {
    Data data;
    ModelTerms t = terms();
    ModelMatrix mm(t);
    // The coding is changed on the model matrix's own terms, not on t, and before init.
    for (auto& f : mm.terms.factors) f.coding = FactorInfo::Reference;
    mm.init(data.buf);
    // Not reset between calls of ours, so the printed sum depends on the number of repetitions as
    // well as on the data.
    double checksum = 0;
    auto ours = [&] {
      double total = 0;
      for (long from = 0; from < kRows; from += kChunk) {
        data.fill(from);
        // Only the view and the construction are timed; making the chunk and releasing it stay
        // outside the clock.
        total += bench::seconds([&] {
          DQKNaNExclude view(data.r.getInputBufReader(0));
          view.setVariables(mm.terms.termMatrix.rowNames());
          mm.construct(view);
        });
        checksum += mm(kChunk - 1, mm.ncol() - 1);
        data.release();
      }
      return total;
    };
    auto [a, b] = bench::compare(bench::reps(), ours, [&] { return peer.time("dmatrix"); });
    bench::print_row("design", a, b);
    std::printf("  (%lu design columns; checksum %.6g)\n", mm.ncol(), checksum);
  }

  if (bench::row_wanted("irls")) {
    const long n = 10000000;
    GLMModel g;
    g.setFamily(GLMFamily::Distribution(1), GLMLink::LOGIT);
    TMatrix<double> y0(n, 1), eta(n, 1);
    // The response alternates 0, 1, since 7919 is odd; eta lies in [-3, 3), for example 390/1013 *
    // 6 - 3, about -0.69, at i = 1.
    for (long i = 0; i < n; ++i) {
      y0(i) = (double)((i * 7919) % 2);
      eta(i) = ((i * 104729) % 1013) / 1013.0 * 6 - 3;
    }
    auto ours = [&] {
      // Fresh y and unit weights for each repetition, because getWorkResp works on these
      // arguments; y0 stays untouched. Filling them here also touches their memory before the
      // clock starts.
      TMatrix<double> y(n, 1), w(n, 1);
      std::memcpy(y.ptr(), y0.ptr(), n * sizeof(double));
      for (long i = 0; i < n; ++i) w.ptr()[i] = 1.0;
      double dev = 0;
      return bench::seconds([&] { g.getWorkResp(y, w, dev, eta); });
    };
    auto [a, b] = bench::compare(bench::reps(), ours, [&] { return peer.time("irls"); });
    bench::print_row("irls", a, b);
  }
  return 0;
}
