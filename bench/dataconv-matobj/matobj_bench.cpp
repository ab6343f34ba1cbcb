// MAT-files and object files read by the conversion library against SciPy
// (and, for the object files, against the library's own MAT-file read) in
// the same run, the two sides in turns (bench/common): a million rows
// by ten doubles in a version 5 MAT-file, uncompressed and compressed
// (written by scipy.io.savemat), read by the library record by record with
// every value summed, against scipy.io.loadmat and the sum; the same data
// written by the library (version 4 and a version 7 dataset, each a whole
// conversion from the version 5 file, so its read included) against
// loadmat + savemat, a conversion's work; and the same data read from
// object files that Vorel wrote, a 10^6 x 10 matrix (what the MAT-file
// holds) and a data frame of the ten columns (which carries 10^6 row names
// besides, an eleventh variable), against the library's read of the
// uncompressed MAT-file.  Each side's best of BENCH_REPS rounds (at least
// five) with the spread of its rounds; the ratio is library / peer.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "dataconv.h"
#include "../common/bench_support.h"

namespace {

// Reads every record of an input and sums its numbers; NaN on failure.
double readAll(int code, const std::string &path, double *sum) {
  return bench::seconds([&] {
    int h = DCV_OpenEnvironment();
    double s = NAN;
    if (DCV_OpenInputFile(h, code, path.c_str()) == 0) {
      int n = DCV_ReadDict(h);
      if (n >= 1) {
        DCV_SelectAllVars(h);
        DCV_InitReadOnly(h);
        s = 0;
        while (DCV_ReadRecord(h) == 0)
          for (int k = 0; k < n; k++) {
            double x;
            if (DCV_CopyVarDataNumb(h, k, &x) == 0) s += x;
          }
      }
    }
    DCV_CloseFiles(h);
    DCV_CloseEnvironment(h);
    *sum = s;
  });
}

double transfer(int inCode, const std::string &in, int outCode, const std::string &out) {
  unlink(out.c_str());
  int r = -1;
  double t = bench::seconds([&] {
    int h = DCV_OpenEnvironment();
    r = DCV_TransferData(h, inCode, in.c_str(), outCode, out.c_str());
    DCV_CloseEnvironment(h);
  });
  return r < 0 ? NAN : t;
}

}  // namespace

int main() {
  const std::string dir = bench::scratch_dir("dcv_matobj_");
  if (mkdir((dir + "/.Data").c_str(), 0700) != 0) return 1;
  std::printf("dataconv-matobj: MAT-files and object files (ratio = library / SciPy; best of %d, load %s)\n",
              bench::reps(), bench::load_average().c_str());
  bench::Peer peer(__FILE__, "scipy_matobj.py " + dir);
  (void)peer.time("write.v5");  // the peer has written its files once it answers
  // The object files, as Vorel writes them: the same values as the
  // MAT-files (column k holds 0.5 * ((k - 1) * 10^6 + 0:999999)).
  bench::run_vorel(dir, "x <- seq(0, by = 0.5, length = 1e6)\n"
                        "d <- data.frame(c1 = x, c2 = x + 5e5, c3 = x + 1e6, c4 = x + 1.5e6, "
                        "c5 = x + 2e6, c6 = x + 2.5e6, c7 = x + 3e6, c8 = x + 3.5e6, c9 = x + 4e6, "
                        "c10 = x + 4.5e6)\nassign(\"big\", d, where = 1)\n"
                        "m <- matrix(c(x, x + 5e5, x + 1e6, x + 1.5e6, x + 2e6, x + 2.5e6, x + 3e6, "
                        "x + 3.5e6, x + 4e6, x + 4.5e6), ncol = 10)\nassign(\"bigm\", m, where = 1)\n");
  const std::string v5 = dir + "/matobj_v5.mat", v5z = dir + "/matobj_v5z.mat";
  double s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  bench::print_heading("library", "SciPy");
  if (bench::row_wanted("read.v5")) {
    auto [a, b] = bench::compare(bench::reps(), [&] { return readAll(29, v5, &s1); },
                                 [&] { return peer.time("read.v5"); });
    bench::print_row("read.v5", a, b);
  }
  if (bench::row_wanted("read.v5z")) {
    auto [a, b] = bench::compare(bench::reps(), [&] { return readAll(29, v5z, &s2); },
                                 [&] { return peer.time("read.v5z"); });
    bench::print_row("read.v5z", a, b);
  }
  // Writing is a whole conversion of the version 5 file: its like is
  // loadmat + savemat.
  if (bench::row_wanted("write.v4")) {
    auto [a, b] = bench::compare(bench::reps(), [&] { return transfer(29, v5, 29, dir + "/out4.mat"); },
                                 [&] { return peer.time("readwrite.v5"); });
    bench::print_row("write.v4", a, b);
  }
  if (bench::row_wanted("write.v7")) {
    auto [a, b] = bench::compare(bench::reps(), [&] { return transfer(29, v5, 56, dir + "/out7.mat"); },
                                 [&] { return peer.time("readwrite.v5"); });
    bench::print_row("write.v7", a, b);
  }
  // The object files against the library's own read of the MAT-file: the
  // peer column is named for it ("dcv-MATv5"), so that the speed table
  // says what these rows compare.
  bench::print_heading("object", "dcv-MATv5");
  if (bench::row_wanted("obj.matrix")) {
    auto [a, b] = bench::compare(bench::reps(), [&] { return readAll(17, dir + "/.Data/bigm", &s4); },
                                 [&] { return readAll(29, v5, &s1); });
    bench::print_row("obj.matrix", a, b);
  }
  if (bench::row_wanted("obj.frame")) {
    auto [a, b] = bench::compare(bench::reps(), [&] { return readAll(17, dir + "/.Data/big", &s3); },
                                 [&] { return readAll(29, v5, &s1); });
    bench::print_row("obj.frame", a, b);
  }
  // Every read that ran summed the same values.
  double want = 24999997500000.0;
  for (double s : {s1, s2, s3, s4})
    if (s != 0 && s != want) std::fprintf(stderr, "a read summed %.17g, not %.17g\n", s, want);
  std::printf("load after: %s\n", bench::load_average().c_str());
  return std::system(("rm -rf " + dir).c_str()) == 0 ? 0 : 1;
}
