// bench/dataconv-text — the read benchmark's file converted through the
// conversion interface to delimited text, fixed-column text and a dBASE
// table, against pandas' read_csv plus to_csv in the same run.
//
// A file of N rows (default two million; the first argument changes it) by
// twenty columns (eight numbers, eight strings, four dates) is written once,
// then converted by DCV_TransferData to codes 18, 19 and 3.  Reports MB/s of
// the input and the ratio of CSV to CSV against pandas' read and write.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "dataconv.h"

namespace {
double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

long convert(const std::string &in, int code, const std::string &out, double *secs) {
  auto t0 = std::chrono::steady_clock::now();
  int h = DCV_OpenEnvironment();
  long n = DCV_TransferData(h, 18, in.c_str(), code, out.c_str());
  DCV_CloseEnvironment(h);
  *secs = seconds_since(t0);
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
  struct { int code; const char *ext, *what; } outs[] = {
      {18, ".csv", "delimited"}, {19, ".txt", "fixed-column"}, {3, ".dbf", "dBASE III"}};
  printf("file: %ld rows, %.1f MB\n", rows, mb);
  double t_csv = 0;
  for (auto &o : outs) {
    std::string out = std::string(dir) + "/out" + o.ext;
    double t;
    long n = convert(path, o.code, out, &t);
    if (o.code == 18) t_csv = t;
    printf("dataconv to %-13s %8.3f s  %7.1f MB/s  (%ld records)\n", o.what, t, mb / t, n);
    unlink(out.c_str());
    std::string sch = std::string(dir) + "/out.SCH";
    unlink(sch.c_str());
  }
  std::string py = std::string(dir) + "/p.py";
  FILE *p = fopen(py.c_str(), "w");
  fprintf(p,
          "import sys, time\nimport pandas as pd\n"
          "t0 = time.perf_counter(); d = pd.read_csv(sys.argv[1]); d.to_csv(sys.argv[2], index=False); "
          "t1 = time.perf_counter()\n"
          "print(t1 - t0, len(d))\n");
  fclose(p);
  std::string pout = std::string(dir) + "/pandas.csv";
  std::string cmd = "/usr/bin/python3 " + py + " " + path + " " + pout;
  FILE *pipe = popen(cmd.c_str(), "r");
  double pt = 0;
  long pn = 0;
  if (pipe && fscanf(pipe, "%lf %ld", &pt, &pn) == 2) {
    printf("pandas read_csv+to_csv: %6.3f s  %7.1f MB/s  (%ld records)\n", pt, mb / pt, pn);
    printf("ratio dataconv/pandas, CSV to CSV: %.2f\n", t_csv / pt);
  } else {
    printf("pandas not available\n");
  }
  if (pipe) pclose(pipe);
  unlink(pout.c_str());
  unlink(py.c_str());
  unlink(path.c_str());
  rmdir(dir);
  return 0;
}
