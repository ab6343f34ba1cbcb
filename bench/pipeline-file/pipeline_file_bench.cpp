// The file-backed buffer and the streaming linear-model node against
// NumPy in the same run, the two sides in turns (bench/common): 1 GB of 10
// double columns written by a null reader through a file-backed buffer
// (ring of 3000 rows, chunks of 1000) and read back by a null writer from
// the row file, against NumPy's tofile and fromfile; the linear-model node
// at p = 10 (10^6 rows) and p = 50 (2 x 10^5 rows) of uniform data in
// chunks of 1000, against numpy.linalg.lstsq on all rows; the file node
// reading a 10^6-row by 20-column CSV into a null writer that reads every
// cell, in chunks of 1000 and 10000 rows, against pandas' read_csv of the
// same file; and the file node reading it into the count node, which
// counts and summarises every column, against read_csv and describe().
// Each side's best of BENCH_REPS rounds (at least five) with the spread;
// ratios are kit time / NumPy (pandas) time.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <unistd.h>

#include "DQKBackingFileBuf.h"
#include "DQKPipeline.h"
#include "DQKProcBuiltin.h"
#include "DQKProcCount.h"
#include "DQKProcFile.h"
#include "DQKProcLm.h"
#include "../common/bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr long kRows = 12500000, kCols = 10, kChunk = 1000, kRing = 3000;

double seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

std::string g_dir;

double backingWrite(const std::string &path) {
  DQKBackingFileBuf buf;
  buf.setNumRows(kRing);
  buf.setNumColumns(kCols);
  buf.setBackingFileName(path.c_str());
  DQKProcNullReader nr;
  DQKProcNullWriter nw;
  nr.setTotalRows(kRows);
  nr.setOutputBuf(0, &buf);
  nw.setAccessBuf(0);
  nw.setInputBuf(0, &buf);
  nr.setNumRows(kChunk);
  nw.setNumRows(kChunk);
  DQKPipeline pipe;
  pipe.addProc(&nr);
  pipe.addProc(&nw);
  pipe.addBuf(&buf);
  auto t0 = Clock::now();
  pipe.init();
  pipe.execute(0);
  double t = seconds(t0);
  if (buf.hasError() || nw.getRowsDone() != kRows)
    std::fprintf(stderr, "backing write did not finish: %s\n", buf.getError() ? buf.getError() : "");
  return t;
}

double backingRead(const std::string &path) {
  DQKBackingFileBuf buf;
  buf.setNumRows(kRing);
  buf.setNumColumns(kCols);
  buf.setBackingFileName(path.c_str());
  buf.setBackingFileTotalRows(kRows);
  DQKProcNullWriter nw;   // reads every cell of every chunk
  nw.setInputBuf(0, &buf);
  nw.setNumRows(kChunk);
  DQKPipeline pipe;
  pipe.addProc(&nw);
  pipe.addBuf(&buf);
  auto t0 = Clock::now();
  pipe.init();
  pipe.execute(0);
  double t = seconds(t0);
  if (buf.hasError() || nw.getRowsDone() != kRows)
    std::fprintf(stderr, "backing read did not finish: %s\n", buf.getError() ? buf.getError() : "");
  return t;
}

double lm(long p, long rows) {
  DQKMemoryBuf buf;
  buf.setNumRows(kRing);
  buf.setNumColumns(p);
  DQKProcRandomReader rr;
  DQKProcLm node;
  rr.setTotalRows(rows);
  rr.setOutputBuf(0, &buf);
  node.setInputBuf(0, &buf);
  rr.setNumRows(kChunk);
  node.setNumRows(kChunk);
  DQKPipeline pipe;
  pipe.addProc(&rr);
  pipe.addProc(&node);
  pipe.addBuf(&buf);
  pipe.init();
  // The reader's own time is measured alone and taken off.
  auto t0 = Clock::now();
  pipe.execute(0);
  node.calcResults();
  double t = seconds(t0);
  if (!std::isfinite(node.getResult(0)))
    std::fprintf(stderr, "lm p=%ld: no fit\n", p);
  DQKMemoryBuf b2;
  b2.setNumRows(kRing);
  b2.setNumColumns(p);
  DQKProcRandomReader r2;
  DQKProcNullWriter nw;
  nw.setAccessBuf(0);
  r2.setTotalRows(rows);
  r2.setOutputBuf(0, &b2);
  nw.setInputBuf(0, &b2);
  r2.setNumRows(kChunk);
  nw.setNumRows(kChunk);
  DQKPipeline p2;
  p2.addProc(&r2);
  p2.addProc(&nw);
  p2.addBuf(&b2);
  p2.init();
  auto t1 = Clock::now();
  p2.execute(0);
  return t - seconds(t1);
}

double fileRead(const std::string &csv, long chunk) {
  DQKMemoryBuf buf;
  buf.setNumRows(3 * chunk);
  buf.setNumColumns(20);
  DQKProcFile node;
  node.setFileType("ascii");
  node.setFileName(csv.c_str());
  node.setNumRows(chunk);
  node.setOutputBuf(0, &buf);
  DQKProcNullWriter nw;   // reads every cell of every chunk
  nw.setInputBuf(0, &buf);
  nw.setNumRows(chunk);
  DQKPipeline pipe;
  pipe.addProc(&node);
  pipe.addProc(&nw);
  pipe.addBuf(&buf);
  auto t0 = Clock::now();
  pipe.init();
  pipe.execute(0);
  double t = seconds(t0);
  if (node.hasError() || nw.getRowsDone() != 1000000)
    std::fprintf(stderr, "file node read %lld rows: %s\n", (long long)nw.getRowsDone(),
                 node.getError() ? node.getError() : "");
  return t;
}

// The file node reading the CSV into the count node, in chunks of 10000.
double fileCount(const std::string &csv) {
  const long chunk = 10000;
  DQKMemoryBuf buf;
  buf.setNumRows(3 * chunk);
  buf.setNumColumns(20);
  DQKProcFile node;
  node.setFileType("ascii");
  node.setFileName(csv.c_str());
  node.setNumRows(chunk);
  node.setOutputBuf(0, &buf);
  DQKProcCount count;
  count.setInputBuf(0, &buf);
  count.setNumRows(chunk);
  DQKPipeline pipe;
  pipe.addProc(&node);
  pipe.addProc(&count);
  pipe.addBuf(&buf);
  auto t0 = Clock::now();
  pipe.init();
  pipe.execute(0);
  double t = seconds(t0);
  if (node.hasError() || count.getCountOK(0) + count.getCountNA(0) != 1000000)
    std::fprintf(stderr, "count node saw %lld rows: %s\n", (long long)(count.getCountOK(0) + count.getCountNA(0)),
                 node.getError() ? node.getError() : "");
  return t;
}

}  // namespace

int main() {
  g_dir = bench::scratch_dir("pipeline_file_bench_");  // the run's own: Python writes here too
  std::printf("pipeline-file: backing files, the linear-model node and the file node (ratio = kit / NumPy or pandas; "
              "best of %d, load %s)\n", bench::reps(), bench::load_average().c_str());
  const std::string path = g_dir + "/dqk_bench_backing.bin";
  const std::string csv = g_dir + "/pipeline_file_bench.csv";
  {
    // The peer ends (and removes its own backing file) at the end of this
    // block, before the folder is emptied and removed: while it runs, the
    // folder still holds its file.
    bench::Peer peer(__FILE__, "numpy_file.py " + g_dir);
    (void)peer.time("lm10");  // the peer has written the CSV once it answers
    bench::print_heading("kit", "NumPy");
    if (bench::row_wanted("backing.write")) {
      auto [a, b] = bench::compare(bench::reps(), [&] { return backingWrite(path); },
                                   [&] { return peer.time("backing.write"); });
      bench::print_row("backing.write", a, b);
    }
    if (bench::row_wanted("backing.read")) {
      backingWrite(path);
      auto [a, b] = bench::compare(bench::reps(), [&] { return backingRead(path); },
                                   [&] { return peer.time("backing.read"); });
      bench::print_row("backing.read", a, b);
    }
    unlink(path.c_str());
    if (bench::row_wanted("lm10")) {
      auto [a, b] = bench::compare(bench::reps(), [&] { return lm(10, 1000000); }, [&] { return peer.time("lm10"); });
      bench::print_row("lm10", a, b);
    }
    if (bench::row_wanted("lm50")) {
      auto [a, b] = bench::compare(bench::reps(), [&] { return lm(50, 200000); }, [&] { return peer.time("lm50"); });
      bench::print_row("lm50", a, b);
    }
    bench::print_heading("kit", "pandas");
    if (bench::row_wanted("file1000")) {
      auto [a, b] = bench::compare(bench::reps(), [&] { return fileRead(csv, 1000); },
                                   [&] { return peer.time("csv.read"); });
      bench::print_row("file1000", a, b);
    }
    if (bench::row_wanted("file10000")) {
      auto [a, b] = bench::compare(bench::reps(), [&] { return fileRead(csv, 10000); },
                                   [&] { return peer.time("csv.read"); });
      bench::print_row("file10000", a, b);
    }
    if (bench::row_wanted("file.count")) {
      auto [a, b] = bench::compare(bench::reps(), [&] { return fileCount(csv); },
                                   [&] { return peer.time("csv.describe"); });
      bench::print_row("file.count", a, b);
    }
    std::printf("load after: %s\n", bench::load_average().c_str());
    }
    for (const char *name : {"/dqk_bench_backing.bin", "/pipeline_file_bench.csv", "/numpy_backing.bin"})
      unlink((g_dir + name).c_str());
    if (rmdir(g_dir.c_str()) != 0) {
      std::perror(("rmdir " + g_dir).c_str());
      return 1;
  }
  return 0;
}
