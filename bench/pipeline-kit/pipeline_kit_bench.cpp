// The pipeline kit against NumPy in the same run, the two sides in turns
// (bench/common): a null reader -> identity -> null writer pipeline over
// 10^7 rows of 10 double columns (rings of 3000 rows, chunks of 1000), and
// copyBufData of 1000-row blocks between two buffers of 10 double columns;
// NumPy does the same chunked fill, copy and read over arrays.  Each
// side's best of BENCH_REPS rounds (at least five) with the spread; ratios
// are kit time / NumPy time, cells per second beside.
#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "DQKBuf.h"
#include "DQKPipeline.h"
#include "DQKProcBuiltin.h"
#include "../common/bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr long kRows = 10000000, kCols = 10, kChunk = 1000, kRing = 3000, kBlocks = 10000;

double seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void columns(DQKBuf &b) {
  b.setNumRows(kRing);
  b.setNumColumns(kCols);
}

double pipelineOnce() {
  DQKMemoryBuf a, b;
  columns(a);
  columns(b);
  DQKProcNullReader nr;
  DQKProcIdentity id;
  DQKProcNullWriter nw;
  nr.setTotalRows(kRows);
  nr.setOutputBuf(0, &a);
  id.setInputBuf(0, &a);
  id.setOutputBuf(0, &b);
  nw.setInputBuf(0, &b);
  for (DQKProc *p : {(DQKProc *)&nr, (DQKProc *)&id, (DQKProc *)&nw})
    p->setNumRows(kChunk);
  // No printing: the identity node's print count goes through its property.
  struct Zero : DQKPropertyInfo {
    const char *getPropName() override { return "num.to.print"; }
    bool isPropName(const char *n) override { return n && std::string(n) == "num.to.print"; }
    long getPropAsINT32() override { return 0; }
    void setPropAsINT32(long) override {}
    int64_t getPropAsINT64() override { return 0; }
    void setPropAsINT64(int64_t) override {}
    double getPropAsDouble() override { return 0; }
    void setPropAsDouble(double) override {}
    int getPropAsLogical() override { return 0; }
    void setPropAsLogical(int) override {}
    const char *getPropAsString() override { return nullptr; }
    void setPropAsString(const char *) override {}
    DQKBuf *getPropAsDQKBuf() override { return nullptr; }
    void setPropAsDQKBuf(DQKBuf *) override {}
    DQKProc *getPropAsDQKProc() override { return nullptr; }
    void setPropAsDQKProc(DQKProc *) override {}
    DQKPropertyInfo *getNextProp() override { return nullptr; }
    void setPropToUnknownPropertyFlag() override {}
    void *getPropAsObject() override { return nullptr; }
    void *getPropAsObjectEnv() override { return nullptr; }
    const char *getPropAsObjectType() override { return "bench"; }
    void setPropAsObject(void *) override {}
  } zero;
  id.setProperty(&zero);
  DQKPipeline pipe;
  pipe.addProc(&nr);
  pipe.addProc(&id);
  pipe.addProc(&nw);
  pipe.addBuf(&a);
  pipe.addBuf(&b);
  // The identity node prints a header per chunk: to /dev/null here.
  fflush(stdout);
  int saved = dup(1), null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  auto t0 = Clock::now();
  pipe.init();
  pipe.execute(0);
  double t = seconds(t0);
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  close(null);
  if (!nw.isDone() || nw.getRowsDone() != kRows)
    std::fprintf(stderr, "pipeline did not finish\n");
  return t;
}

double copiesOnce() {
  DQKMemoryBuf src, dst;
  columns(src);
  columns(dst);
  DQKProc w1, w2, r;
  w1.setOutputBuf(0, &src);
  r.setInputBuf(0, &src);
  w2.setOutputBuf(0, &dst);
  src.init();
  dst.init();
  DQKBufWriter *sw = w1.getOutputBufWriter(0), *dw = w2.getOutputBufWriter(0);
  for (long i = 0; i < kChunk; i++)
    for (long c = 0; c < kCols; c++)
      sw->setDouble(i, c, (double)(i + c));
  sw->releaseRows(kChunk);
  DQKBufReader *rd = r.getInputBufReader(0);
  auto t0 = Clock::now();
  for (long k = 0; k < kBlocks; k++) {
    dw->copyBufData(rd, 0, 0, 0, 0, kChunk, kCols);
    dw->releaseRows(kChunk);   // no readers: the ring is always free
  }
  return seconds(t0);
}

}  // namespace

int main() {
  std::printf("pipeline-kit: %ld rows of %ld double columns in chunks of %ld (ratio = kit / NumPy; best of %d, load %s)\n",
              kRows, kCols, kChunk, bench::reps(), bench::load_average().c_str());
  bench::Peer peer(__FILE__, "numpy_pipeline.py");
  double cells = (double)kRows * kCols;
  bench::print_heading("kit", "NumPy");
  if (bench::row_wanted("pipeline")) {
    auto [a, b] = bench::compare(bench::reps(), pipelineOnce, [&] { return peer.time("pipeline"); });
    bench::print_row("pipeline", a, b);
    std::printf("%-12s %10.3g %10.3g cells/s\n", "", cells / a.best, cells / b.best);
  }
  if (bench::row_wanted("copy")) {
    auto [a, b] = bench::compare(bench::reps(), copiesOnce, [&] { return peer.time("copy"); });
    bench::print_row("copy", a, b);
    std::printf("%-12s %10.3g %10.3g cells/s\n", "", cells / a.best, cells / b.best);
  }
  std::printf("load after: %s\n", bench::load_average().c_str());
  return 0;
}
