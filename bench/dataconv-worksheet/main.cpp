// bench/dataconv-worksheet — writing and reading workbooks through the
// conversion interface against pandas (openpyxl) and xlrd.
//
// A table of N rows (default 100,000; the first argument changes it) by
// twenty columns (ten numbers, ten texts drawn from a few hundred distinct
// words) is written as XLSX (code 54) and as a BIFF8 workbook (code 48, at
// most 65,535 records: the format's row limit), then each is read back
// through DCV_ReadRecord.  In the same run pandas writes and reads the XLSX
// (to_excel and read_excel with openpyxl) and xlrd reads the BIFF8 file.
// Reports cells per second and the ratios.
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

double write_book(int code, const std::string &path, long rows) {
  auto t0 = std::chrono::steady_clock::now();
  int h = DCV_OpenEnvironment();
  DCV_InitUserDict(h, 20);
  for (int c = 0; c < 20; c++) {
    std::string name = "c" + std::to_string(c);
    DCV_AddUserVar(h, c, name.c_str(), c < 10 ? 1 : 2, c < 10 ? 12 : 16, c < 10 ? 3 : 0);
  }
  if (DCV_OpenOutFile(h, code, path.c_str()) < 0) {
    printf("cannot write %s: %s\n", path.c_str(), DCV_GetErrorMsg(h));
    return -1;
  }
  std::mt19937_64 g(82);
  char text[32];
  for (long r = 0; r < rows; r++) {
    for (int c = 0; c < 20; c++) {
      if (c < 10) {
        double x = static_cast<double>(g() % 2000000) / 1000.0 - 1000.0;
        DCV_SetVarDouble(h, c, &x);
      } else {
        snprintf(text, sizeof text, "word%d", static_cast<int>(g() % 300));
        DCV_SetVarString(h, c, text);
      }
    }
    DCV_WriteRecord(h);
  }
  int rc = DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
  return rc == 0 ? seconds_since(t0) : -1;
}

double read_book(int code, const std::string &path, long *n) {
  auto t0 = std::chrono::steady_clock::now();
  int h = DCV_OpenEnvironment();
  DCV_OpenInputFile(h, code, path.c_str());
  DCV_ReadDict(h);
  DCV_InitReadOnly(h);
  *n = 0;
  while (DCV_ReadRecord(h) == 0) ++*n;
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
  return seconds_since(t0);
}
}  // namespace

int main(int argc, char **argv) {
  long rows = argc > 1 ? atol(argv[1]) : 100000;
  long rows8 = rows > 65535 ? 65535 : rows;
  char dir[] = "/tmp/dcvwksbenchXXXXXX";
  if (!mkdtemp(dir)) return 1;
  std::string xlsx = std::string(dir) + "/ours.xlsx", xls = std::string(dir) + "/ours.xls";
  double cells = 20.0 * rows, cells8 = 20.0 * rows8;
  double w54 = write_book(54, xlsx, rows), w48 = write_book(48, xls, rows8);
  long n54 = 0, n48 = 0;
  double r54 = read_book(54, xlsx, &n54), r48 = read_book(48, xls, &n48);
  printf("table: %ld rows x 20 columns (BIFF8: %ld rows)\n", rows, rows8);
  printf("dataconv write xlsx:  %8.3f s  %10.0f cells/s\n", w54, cells / w54);
  printf("dataconv read xlsx:   %8.3f s  %10.0f cells/s  (%ld records)\n", r54, cells / r54, n54);
  printf("dataconv write xls:   %8.3f s  %10.0f cells/s\n", w48, cells8 / w48);
  printf("dataconv read xls:    %8.3f s  %10.0f cells/s  (%ld records)\n", r48, cells8 / r48, n48);
  std::string py = std::string(dir) + "/p.py";
  FILE *p = fopen(py.c_str(), "w");
  fprintf(p,
          "import sys, time\nimport pandas as pd\nimport xlrd\n"
          "d = pd.read_excel(sys.argv[1], engine='openpyxl')\n"
          "t0 = time.perf_counter(); d.to_excel(sys.argv[3], index=False, engine='openpyxl'); t1 = time.perf_counter()\n"
          "e = pd.read_excel(sys.argv[3], engine='openpyxl'); t2 = time.perf_counter()\n"
          "b = xlrd.open_workbook(sys.argv[2]); s = b.sheet_by_index(0)\n"
          "n = sum(1 for i in range(1, s.nrows) for v in s.row_values(i)); t3 = time.perf_counter()\n"
          "print(t1 - t0, t2 - t1, t3 - t2, len(e), n // 20)\n");
  fclose(p);
  std::string cmd = "/usr/bin/python3 " + py + " " + xlsx + " " + xls + " " + dir + "/pandas.xlsx";
  FILE *pipe = popen(cmd.c_str(), "r");
  double pw = 0, pr = 0, xr = 0;
  long pn = 0, xn = 0;
  if (pipe && fscanf(pipe, "%lf %lf %lf %ld %ld", &pw, &pr, &xr, &pn, &xn) == 5) {
    printf("pandas to_excel:      %8.3f s  %10.0f cells/s\n", pw, cells / pw);
    printf("pandas read_excel:    %8.3f s  %10.0f cells/s  (%ld records)\n", pr, cells / pr, pn);
    printf("xlrd read xls:        %8.3f s  %10.0f cells/s  (%ld records)\n", xr, cells8 / xr, xn);
    printf("speed-up over pandas: xlsx write %.1fx, xlsx read %.1fx; over xlrd: xls read %.1fx\n", pw / w54,
           pr / r54, xr / r48);
  } else {
    printf("pandas or xlrd not available\n");
  }
  if (pipe) pclose(pipe);
  for (const char *f : {"/ours.xlsx", "/ours.xls", "/pandas.xlsx", "/p.py"}) unlink((std::string(dir) + f).c_str());
  rmdir(dir);
  return 0;
}
