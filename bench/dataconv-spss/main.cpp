// bench/dataconv-spss — SPSS system files and Stata data files through the
// conversion interface against ReadStat and pandas.
//
// A table of N rows (default one million; the first argument changes it) by
// fifty columns (forty numbers, ten strings of eight characters) is written
// by us as a compressed .sav and as a .dta (format 114); both are read back
// through DCV_ReadRecord.  In the same run ReadStat converts .sav to .dta and
// .dta to .sav (its command line reads and writes in one go, so the
// comparison is with our conversions of the same files; its CSV output is
// too slow to stand for its reading); pandas reads the .dta (read_stata) and
// writes it (to_stata).  Reports rows/s and the ratios.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "dataconv.h"

namespace {

constexpr int NUMS = 40, STRS = 10;

double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double write_table(long rows, int code, const std::string &path) {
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
  auto t0 = std::chrono::steady_clock::now();
  int h = DCV_OpenEnvironment();
  int n = DCV_TransferData(h, in, src.c_str(), out, dst.c_str());
  if (n < 0) fprintf(stderr, "conversion failed: %s\n", DCV_GetErrorMsg(h));
  DCV_CloseEnvironment(h);
  return since(t0);
}

double run(const std::string &cmd) {
  auto t0 = std::chrono::steady_clock::now();
  if (system(cmd.c_str()) != 0) return -1;
  return since(t0);
}

void line(const char *what, double secs, long rows) {
  if (secs < 0) printf("%-34s  failed\n", what);
  else printf("%-34s %8.3f s  %10.0f rows/s\n", what, secs, rows / secs);
}

}  // namespace

int main(int argc, char **argv) {
  long rows = argc > 1 ? atol(argv[1]) : 1000000;
  char dir[] = "/tmp/dcvspssXXXXXX";
  if (!mkdtemp(dir)) return 1;
  std::string d = dir, sav = d + "/t.sav", dta = d + "/t.dta";
  printf("table: %ld rows by %d columns (%d numbers, %d strings)\n", rows, NUMS + STRS, NUMS, STRS);
  double w_sav = write_table(rows, 22, sav), w_dta = write_table(rows, 14, dta);
  long n1, n2;
  double r_sav = read_table(22, sav, &n1), r_dta = read_table(14, dta, &n2);
  double c_sd = convert(22, sav, 14, d + "/our.dta"), c_ds = convert(14, dta, 22, d + "/our.sav");
  line("dataconv write .sav (compressed)", w_sav, rows);
  line("dataconv write .dta (114)", w_dta, rows);
  line("dataconv read .sav", r_sav, n1);
  line("dataconv read .dta", r_dta, n2);
  line("dataconv .sav -> .dta", c_sd, rows);
  line("dataconv .dta -> .sav", c_ds, rows);
  double rs_sd = run("readstat " + sav + " " + d + "/rs.dta > /dev/null 2>&1");
  double rs_ds = run("readstat " + dta + " " + d + "/rs.sav > /dev/null 2>&1");
  line("readstat .sav -> .dta", rs_sd, rows);
  line("readstat .dta -> .sav", rs_ds, rows);
  std::string py = d + "/p.py";
  FILE *p = fopen(py.c_str(), "w");
  fprintf(p,
          "import sys, time\nimport pandas as pd\n"
          "t0 = time.perf_counter(); f = pd.read_stata(sys.argv[1]); t1 = time.perf_counter()\n"
          "f.to_stata(sys.argv[2], write_index=False, version=114); t2 = time.perf_counter()\n"
          "print(t1 - t0, t2 - t1)\n");
  fclose(p);
  FILE *pipe = popen(("/usr/bin/python3 " + py + " " + dta + " " + d + "/pd.dta").c_str(), "r");
  double pr = -1, pw = -1;
  if (!pipe || fscanf(pipe, "%lf %lf", &pr, &pw) != 2) pr = pw = -1;
  if (pipe) pclose(pipe);
  line("pandas read_stata", pr, rows);
  line("pandas to_stata", pw, rows);
  printf("ratios (dataconv / readstat): .sav -> .dta %.2f, .dta -> .sav %.2f\n", c_sd / rs_sd, c_ds / rs_ds);
  if (pr > 0) printf("ratios (dataconv / pandas): read .dta %.2f, write .dta %.2f\n", r_dta / pr, w_dta / pw);
  for (const char *f : {"/t.sav", "/t.dta", "/our.dta", "/our.sav", "/rs.dta", "/rs.sav", "/pd.dta", "/p.py"})
    unlink((d + f).c_str());
  rmdir(dir);
  return 0;
}
