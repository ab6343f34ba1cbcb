// MAT-files and object files read by the conversion library against SciPy
// in the same run: a million rows by ten doubles in a version 5 MAT-file,
// uncompressed and compressed (written by scipy.io.savemat), read by the
// library record by record with every value summed, against
// scipy.io.loadmat; the same data written by the library (version 4 and a
// version 7 dataset, each a whole conversion from the version 5 file, so
// its read included) against savemat alone and against loadmat + savemat
// (a conversion reads and writes: the latter is the like-for-like peer);
// and the same data read from object files that Vorel wrote: a 10^6 x 10
// matrix (what the MAT-file holds) and a data frame of the ten columns
// (which carries 10^6 row names besides, an eleventh variable).  Each time
// is the best of BENCH_REPS rounds (default 3) on both sides.  Ratios are
// library time / SciPy time; the object file's is against the library's
// read of the uncompressed MAT-file.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "dataconv.h"
#include "../common/bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Reads every record of an input and sums its numbers; NaN on failure.
double readAll(int code, const std::string &path, double *sum) {
  auto t0 = Clock::now();
  int h = DCV_OpenEnvironment();
  if (DCV_OpenInputFile(h, code, path.c_str()) != 0) return NAN;
  int n = DCV_ReadDict(h);
  if (n < 1) return NAN;
  DCV_SelectAllVars(h);
  DCV_InitReadOnly(h);
  double s = 0;
  while (DCV_ReadRecord(h) == 0)
    for (int k = 0; k < n; k++) {
      double x;
      if (DCV_CopyVarDataNumb(h, k, &x) == 0) s += x;
    }
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
  *sum = s;
  return seconds(t0);
}

double transfer(int inCode, const std::string &in, int outCode, const std::string &out) {
  unlink(out.c_str());
  auto t0 = Clock::now();
  int h = DCV_OpenEnvironment();
  int r = DCV_TransferData(h, inCode, in.c_str(), outCode, out.c_str());
  DCV_CloseEnvironment(h);
  return r < 0 ? NAN : seconds(t0);
}

}  // namespace

int main() {
  const char *reps_env = getenv("BENCH_REPS");
  int reps = reps_env && atoi(reps_env) > 0 ? atoi(reps_env) : 3;
  const std::string dir = bench::scratch_dir("dcv_matobj_");
  if (mkdir((dir + "/.Data").c_str(), 0700) != 0) return 1;
  auto py = bench::reference_timings(__FILE__, "scipy_matobj.py " + dir + " " + std::to_string(reps));
  // The object file, as Vorel writes it: the same values as the MAT-files
  // (column k holds 0.5 * ((k - 1) * 10^6 + 0:999999)).
  double tv = bench::run_vorel(dir, "x <- seq(0, by = 0.5, length = 1e6)\n"
                                    "d <- data.frame(c1 = x, c2 = x + 5e5, c3 = x + 1e6, c4 = x + 1.5e6, "
                                    "c5 = x + 2e6, c6 = x + 2.5e6, c7 = x + 3e6, c8 = x + 3.5e6, c9 = x + 4e6, "
                                    "c10 = x + 4.5e6)\nassign(\"big\", d, where = 1)\n"
                                    "m <- matrix(c(x, x + 5e5, x + 1e6, x + 1.5e6, x + 2e6, x + 2.5e6, x + 3e6, "
                                    "x + 3.5e6, x + 4e6, x + 4.5e6), ncol = 10)\nassign(\"bigm\", m, where = 1)\n");
  (void)tv;
  double s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  double r5 = INFINITY, r5z = INFINITY, ro = INFINITY, rmat = INFINITY, w4 = INFINITY, w7 = INFINITY;
  auto best = [](double &b, double t) { b = std::isnan(t) || std::isnan(b) ? NAN : std::fmin(b, t); };
  for (int k = 0; k < reps; k++) {
    best(r5, readAll(29, dir + "/matobj_v5.mat", &s1));
    best(r5z, readAll(29, dir + "/matobj_v5z.mat", &s2));
    best(ro, readAll(17, dir + "/.Data/big", &s3));
    best(rmat, readAll(17, dir + "/.Data/bigm", &s4));
    best(w4, transfer(29, dir + "/matobj_v5.mat", 29, dir + "/out4.mat"));
    best(w7, transfer(29, dir + "/matobj_v5.mat", 56, dir + "/out7.mat"));
  }
  if (s1 != s2 || s1 != s3 || s1 != s4)
    std::fprintf(stderr, "sums differ: %.17g %.17g %.17g %.17g\n", s1, s2, s3, s4);
  std::printf("%-40s %10s %10s %8s %10s %8s\n", "operation", "dcv s", "scipy s", "ratio", "+loadmat s", "ratio");
  auto ref = [&](const char *k) { return py.count(k) ? py[k] : NAN; };
  auto line = [&](const char *name, double t, double r) {
    std::printf("%-40s %10.3f %10.3f %8.2f\n", name, t, r, t / r);
  };
  auto wline = [&](const char *name, double t) {
    double w = ref("write.v5"), rw = ref("read.v5") + w;
    std::printf("%-40s %10.3f %10.3f %8.2f %10.3f %8.2f\n", name, t, w, t / w, rw, t / rw);
  };
  line("read MAT v5, 10^6 x 10", r5, ref("read.v5"));
  line("read MAT v5 compressed, 10^6 x 10", r5z, ref("read.v5z"));
  wline("write MAT v4 (savemat v5)", w4);
  wline("write MAT v7 dataset (savemat v5)", w7);
  line("read object file, matrix (vs MAT v5)", rmat, r5);
  line("read object file, data frame (vs MAT v5)", ro, r5);
  std::string rm = "rm -rf " + dir;
  if (std::system(rm.c_str()) != 0) return 1;
  return 0;
}
