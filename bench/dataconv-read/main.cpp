// bench/dataconv-read — reading a delimited file through the conversion
// interface against pandas.
//
// A file of N rows (default two million; the first argument changes it) by
// twenty columns (eight numbers, eight strings, four dates) is written once,
// then read through DCV_ReadRecord in read-only mode, with and without a
// WHERE filter, and by pandas' read_csv (and the same filter as a pandas
// query) in the same run.  Reports MB/s and the ratios to pandas.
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

long read_all(const std::string &path, const char *where, double *secs) {
  auto t0 = std::chrono::steady_clock::now();
  int h = DCV_OpenEnvironment();
  DCV_OpenInputFile(h, 18, path.c_str());
  DCV_ReadDict(h);
  if (where) DCV_ParseWhere(h, where, 1);
  DCV_InitReadOnly(h);
  long n = 0;
  while (DCV_ReadRecord(h) == 0) n++;
  DCV_CloseFiles(h);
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
  const char *where = "c0 > 0 & c8 = 'alpha*'";
  double t_all, t_where;
  long n_all = read_all(path, nullptr, &t_all);
  long n_where = read_all(path, where, &t_where);
  printf("file: %ld rows, %.1f MB\n", rows, mb);
  printf("dataconv read:        %8.3f s  %7.1f MB/s  (%ld records)\n", t_all, mb / t_all, n_all);
  printf("dataconv read+WHERE:  %8.3f s  %7.1f MB/s  (%ld records)\n", t_where, mb / t_where, n_where);
  std::string py = std::string(dir) + "/p.py";
  FILE *p = fopen(py.c_str(), "w");
  fprintf(p,
          "import sys, time\nimport pandas as pd\n"
          "t0 = time.perf_counter(); d = pd.read_csv(sys.argv[1]); t1 = time.perf_counter()\n"
          "q = d.query(\"c0 > 0 and c8.str.lower().str.startswith('alpha')\", engine='python'); "
          "t2 = time.perf_counter()\n"
          "print(t1 - t0, t2 - t0, len(d), len(q))\n");
  fclose(p);
  std::string cmd = "/usr/bin/python3 " + py + " " + path;
  FILE *pipe = popen(cmd.c_str(), "r");
  double pt = 0, pq = 0;
  long pn = 0, pqn = 0;
  if (pipe && fscanf(pipe, "%lf %lf %ld %ld", &pt, &pq, &pn, &pqn) == 4) {
    printf("pandas read_csv:      %8.3f s  %7.1f MB/s  (%ld records)\n", pt, mb / pt, pn);
    printf("pandas read+query:    %8.3f s  %7.1f MB/s  (%ld records)\n", pq, mb / pq, pqn);
    printf("ratio dataconv/pandas: read %.2f, with filter %.2f\n", t_all / pt, t_where / pq);
  } else {
    printf("pandas not available\n");
  }
  if (pipe) pclose(pipe);
  unlink(py.c_str());
  unlink(path.c_str());
  rmdir(dir);
  return 0;
}
