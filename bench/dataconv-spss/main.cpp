// bench/dataconv-spss — SPSS system files and Stata data files through the
// conversion interface against ReadStat and pandas, the two sides in turns
// (bench/common).
//
// A table of N rows (default one million; the first argument changes it) by
// fifty columns (forty numbers, ten strings of eight characters) is written
// by us as a compressed .sav and as a .dta (format 114); both are read back
// through DCV_ReadRecord.  ReadStat converts .sav to .dta and .dta to .sav
// (its command line reads and writes in one go, so the comparison is with
// our conversions of the same files; its CSV output is too slow to stand
// for its reading); pandas reads the .dta (read_stata) and writes what it
// read (to_stata) against our read and write of it.  Each side's best of
// BENCH_REPS rounds (at least five) with the spread; ratios are ours / the
// peer's, rows/s beside.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "dataconv.h"
#include "../common/bench_support.h"

namespace {

constexpr int NUMS = 40, STRS = 10;

double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double write_table(long rows, int code, const std::string &path) {
  unlink(path.c_str());
  auto t0 = std::chrono::steady_clock::now();
  int h = DCV_OpenEnvironment();
  DCV_InitUserDict(h, NUMS + STRS);
  for (int c = 0; c < NUMS + STRS; c++) {
    std::string name = (c < NUMS ? "x" : "s") + std::to_string(c);
    DCV_AddUserVar(h, c, name.c_str(), c < NUMS ? 1 : 2, c < NUMS ? 12 : 8, c < NUMS ? 3 : 0);
  }
  DCV_SelectAllVars(h);
  if (DCV_OpenOutFile(h, code, path.c_str()) != 0) {
    fprintf(stderr, "cannot write %s: %s\n", path.c_str(), DCV_GetErrorMsg(h));
    exit(1);
  }
  std::mt19937_64 g(81);
  static const char *words[] = {"alpha", "beta", "gamma", "delta", "epsilon"};
  char text[16];
  for (long r = 0; r < rows; r++) {
    for (int c = 0; c < NUMS; c++) {
      if (g() % 50 == 0) {
        DCV_SetVarMissing(h, c);
        continue;
      }
      // exact in single precision, as the storage type of the columns asks
      double x = static_cast<double>(g() % 2000000) / 1024.0 - 1000.0;
      DCV_SetVarDouble(h, c, &x);
    }
    for (int c = NUMS; c < NUMS + STRS; c++) {
      snprintf(text, sizeof text, "%s%d", words[g() % 5], static_cast<int>(g() % 100));
      DCV_SetVarString(h, c, text);
    }
    DCV_WriteRecord(h);
  }
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
  return since(t0);
}

double read_table(int code, const std::string &path, long *n) {
  auto t0 = std::chrono::steady_clock::now();
  int h = DCV_OpenEnvironment();
  DCV_OpenInputFile(h, code, path.c_str());
  DCV_ReadDict(h);
  DCV_SelectAllVars(h);
  DCV_InitReadOnly(h);
  *n = 0;
  while (DCV_ReadRecord(h) == 0) ++*n;
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
  return since(t0);
}

double convert(int in, const std::string &src, int out, const std::string &dst) {
  unlink(dst.c_str());
  auto t0 = std::chrono::steady_clock::now();
  int h = DCV_OpenEnvironment();
  int n = DCV_TransferData(h, in, src.c_str(), out, dst.c_str());
  if (n < 0) fprintf(stderr, "conversion failed: %s\n", DCV_GetErrorMsg(h));
  DCV_CloseEnvironment(h);
  return since(t0);
}

double run(const std::string &cmd);

// ReadStat's conversion of src to dst (removed first: it keeps a file).
double readstat(const std::string &src, const std::string &dst) {
  unlink(dst.c_str());
  return run("readstat " + src + " " + dst + " > /dev/null 2>&1");
}

double run(const std::string &cmd) {
  auto t0 = std::chrono::steady_clock::now();
  if (system(cmd.c_str()) != 0) return -1;
  return since(t0);
}

}  // namespace

int main(int argc, char **argv) {
  long rows = argc > 1 ? atol(argv[1]) : 1000000;
  char dir[] = "/tmp/dcvspssXXXXXX";
  if (!mkdtemp(dir)) return 1;
  std::string d = dir, sav = d + "/t.sav", dta = d + "/t.dta";
  printf("dataconv-spss: %ld rows by %d columns, %d numbers and %d strings (best of %d, load %s)\n", rows,
         NUMS + STRS, NUMS, STRS, bench::reps(), bench::load_average().c_str());
  write_table(rows, 22, sav);
  write_table(rows, 14, dta);
  bench::Peer peer(__FILE__, "pandas_stata.py " + dta + " " + d + "/pd.dta");
  long n = 0;
  auto rate = [&](const bench::Times &a, const bench::Times &b) {
    printf("%-12s %10.0f %10.0f rows/s\n", "", rows / a.best, rows / b.best);
  };
  bench::print_heading("ours", "ReadStat");
  if (bench::row_wanted("sav2dta")) {
    auto [a, b] = bench::compare(bench::reps(), [&] { return convert(22, sav, 14, d + "/our.dta"); },
                                 [&] { return readstat(sav, d + "/rs.dta"); });
    bench::print_row("sav2dta", a, b);
    rate(a, b);
  }
  if (bench::row_wanted("dta2sav")) {
    auto [a, b] = bench::compare(bench::reps(), [&] { return convert(14, dta, 22, d + "/our.sav"); },
                                 [&] { return readstat(dta, d + "/rs.sav"); });
    bench::print_row("dta2sav", a, b);
    rate(a, b);
  }
  bench::print_heading("ours", "pandas");
  if (bench::row_wanted("read.dta")) {
    auto [a, b] = bench::compare(bench::reps(), [&] { return read_table(14, dta, &n); },
                                 [&] { return peer.time("read.dta"); });
    bench::print_row("read.dta", a, b);
    rate(a, b);
  }
  if (bench::row_wanted("write.dta")) {
    auto [a, b] = bench::compare(bench::reps(), [&] { return write_table(rows, 14, d + "/w.dta"); },
                                 [&] { return peer.time("write.dta"); });
    bench::print_row("write.dta", a, b);
    rate(a, b);
  }
  // Our own reads and writes of the .sav, for the rates (no peer reads or
  // writes it from memory).
  printf("%-12s %10s\n", "", "ours");
  if (bench::row_wanted("sav")) {
    double w = write_table(rows, 22, d + "/w.sav"), r = read_table(22, sav, &n);
    printf("%-12s %10.4f s  %10.0f rows/s\n", "write.sav", w, rows / w);
    printf("%-12s %10.4f s  %10.0f rows/s\n", "read.sav", r, n / r);
  }
  printf("load after: %s\n", bench::load_average().c_str());
  for (const char *f : {"/t.sav", "/t.dta", "/our.dta", "/our.sav", "/rs.dta", "/rs.sav", "/pd.dta", "/w.dta", "/w.sav"})
    unlink((d + f).c_str());
  rmdir(dir);
  return 0;
}
