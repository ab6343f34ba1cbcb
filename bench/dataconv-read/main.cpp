// bench/dataconv-read — reading a delimited file through the conversion
// interface against pandas, the two sides in turns (bench/common).
//
// A file of N rows (default two million; the first argument changes it) by
// twenty columns (eight numbers, eight quoted strings, four dates) is
// written once, then read through DCV_ReadRecord in read-only mode, with
// and without a WHERE filter, against pandas' read_csv (and the same
// filter on what it read).  Each side's best of BENCH_REPS rounds (at
// least five) with the spread; the ratio is library / pandas, and MB/s
// beside it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "dataconv.h"
#include "../common/bench_support.h"

namespace {

long read_all(const std::string &path, const char *where, double *secs) {
  long n = 0;
  *secs = bench::seconds([&] {
    int h = DCV_OpenEnvironment();
    DCV_OpenInputFile(h, 18, path.c_str());
    DCV_ReadDict(h);
    if (where) DCV_ParseWhere(h, where, 1);
    DCV_InitReadOnly(h);
    while (DCV_ReadRecord(h) == 0) n++;
    DCV_CloseFiles(h);
    DCV_CloseEnvironment(h);
  });
  return n;
}

}  // namespace

int main(int argc, char **argv) {
  long rows = argc > 1 ? atol(argv[1]) : 2000000;
  char dir[] = "/tmp/dcvbenchXXXXXX";
  if (!mkdtemp(dir)) return 1;
  std::string path = std::string(dir) + "/data.csv";
  FILE *f = fopen(path.c_str(), "w");
  std::mt19937_64 g(78);
  for (int c = 0; c < 20; c++) fprintf(f, "%sc%d", c ? "," : "", c);
  fputc('\n', f);
  static const char *words[] = {"alpha", "beta", "gamma", "delta, inc", "epsilon"};
  for (long r = 0; r < rows; r++) {
    for (int c = 0; c < 20; c++) {
      if (c) fputc(',', f);
      if (c < 8) fprintf(f, "%.3f", static_cast<double>(g() % 2000000) / 1000.0 - 1000.0);
      else if (c < 16) fprintf(f, "\"%s%d\"", words[g() % 5], static_cast<int>(g() % 100));
      else fprintf(f, "%d/%d/%d", static_cast<int>(g() % 12 + 1), static_cast<int>(g() % 28 + 1),
                   static_cast<int>(1950 + g() % 70));
    }
    fputc('\n', f);
  }
  long bytes = ftell(f);
  fclose(f);
  double mb = bytes / 1e6;
  printf("dataconv-read: %ld rows, %.1f MB (ratio = library / pandas; best of %d, load %s)\n", rows, mb,
         bench::reps(), bench::load_average().c_str());
  bench::Peer peer(__FILE__, "pandas_read.py " + path);
  const char *where = "c0 > 0 & c8 = 'alpha*'";
  long n_all = 0, n_where = 0;
  bench::print_heading("library", "pandas");
  if (bench::row_wanted("read")) {
    auto [a, b] = bench::compare(bench::reps(), [&] { double t; n_all = read_all(path, nullptr, &t); return t; },
                                 [&] { return peer.time("read"); });
    bench::print_row("read", a, b);
    printf("%-12s %10.1f %10.1f MB/s (%ld records)\n", "", mb / a.best, mb / b.best, n_all);
  }
  if (bench::row_wanted("read.where")) {
    auto [a, b] = bench::compare(bench::reps(), [&] { double t; n_where = read_all(path, where, &t); return t; },
                                 [&] { return peer.time("read.where"); });
    bench::print_row("read.where", a, b);
    printf("%-12s %10.1f %10.1f MB/s (%ld records)\n", "", mb / a.best, mb / b.best, n_where);
  }
  printf("load after: %s\n", bench::load_average().c_str());
  unlink(path.c_str());
  rmdir(dir);
  return 0;
}
