// Input and output from S against Python and cat in the same run: scan of a
// file of 10 million numbers (one column, and five comma-separated
// columns), readBin of 80 MB of doubles (numpy.fromfile), and a 100 MB text
// file read and written line by line through a file connection and through
// a pipe to cat (against cat copying the file).  Each engine time is a
// session running the one expression, less the time of a session that
// does nothing (for the writes, less a session that makes the lines only;
// for repeated binary reads, less a session of one read); the best of three
// rounds.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "../common/bench_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int kReps = 3;
std::string vorel, env, work;

fs::path build_dir() { return fs::canonical("/proc/self/exe").parent_path().parent_path(); }

double session(const std::string &expr) {
  std::ofstream(work + "/bench.S") << expr << "\n";
  double best = 1e300;
  for (int r = 0; r < kReps; r++) {
    auto t0 = std::chrono::steady_clock::now();
    int rc = std::system(("cd " + work + " && " + env + vorel + " < bench.S > session.out 2>&1").c_str());
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (rc != 0) std::printf("session failed (%d): %s\n", rc, expr.c_str());
    best = std::min(best, s);
  }
  return best;
}

void make_files() {
  std::mt19937_64 rng(27);
  std::uniform_real_distribution<double> u(-1000, 1000);
  {
    FILE *f = std::fopen((work + "/one.txt").c_str(), "w");
    for (long i = 0; i < 10'000'000; i++) std::fprintf(f, "%.6g\n", u(rng));
    std::fclose(f);
  }
  {
    FILE *f = std::fopen((work + "/five.csv").c_str(), "w");
    for (long i = 0; i < 2'000'000; i++)
      std::fprintf(f, "%.6g,%.6g,%.6g,%.6g,%.6g\n", u(rng), u(rng), u(rng), u(rng), u(rng));
    std::fclose(f);
  }
  {
    FILE *f = std::fopen((work + "/doubles.bin").c_str(), "wb");
    for (long i = 0; i < 10'000'000; i++) {
      double v = u(rng);
      std::fwrite(&v, 8, 1, f);
    }
    std::fclose(f);
  }
  {
    FILE *f = std::fopen((work + "/big.txt").c_str(), "w");
    std::string line(49, 'x');
    for (long i = 0; i < 2'000'000; i++) std::fprintf(f, "%07ld %s\n", i, line.c_str() + 8);
    std::fclose(f);
  }
}

double mb(const std::string &name) { return static_cast<double>(fs::file_size(work + "/" + name)) / 1e6; }

}  // namespace

int main() {
  fs::path b = build_dir();
  vorel = (b / "Vorel").string();
  char t[] = "/tmp/vorel_io_bench_XXXXXX";
  if (!mkdtemp(t)) return 1;
  work = t;
  env = "SHOME=" + (b / "shome").string() + " HOME=" + work + " ";
  make_files();
  double base = session("invisible(1)");
  std::map<std::string, double> ours;
  // no top-level assignment: that would also store the result in .Data
  ours["scan1"] = session("invisible(length(scan(\"one.txt\")))") - base;
  ours["scan5"] = session("invisible(length(scan(\"five.csv\", list(0, 0, 0, 0, 0), sep = \",\")))") - base;
  // readBin: the first read of a session (fresh memory, cleared by the
  // kernel at first use) against NumPy's first read in a fresh process, and
  // the reads after it (the time ten reads in one call add to one read,
  // a ninth) against NumPy's best of repeated reads in one process
  const std::string read_bin = "x <- readBin(\"doubles.bin\", \"double\", 10000000)";
  auto reads = [&](int k) {
    return session("invisible((function() { for (i in 1:" + std::to_string(k) + ") " + read_bin + "; length(x) })())");
  };
  double read1 = reads(1);
  ours["readBin_first"] = read1 - base;
  ours["readBin"] = (reads(10) - read1) / 9;
  double read_file = session("invisible(length(readLines(\"big.txt\")))") - base;
  double read_pipe = session("invisible(length(readLines(pipe(\"cat big.txt\"))))") - base;
  // 100 MB of lines made in a session and written twenty times by one
  // function call: a write's time is a twentieth of what the writes add to
  // the session.  (One write, or five, against a session making the lines
  // alone was lost in the noise of the making, which takes ten times as
  // long as a write and varies by several writes from run to run.)
  const std::string lines = "paste(\"line\", 1:2000000, \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\")";
  auto with_lines = [&](const std::string &body) { return "(function(x) " + body + ")(" + lines + ")"; };
  double made = session(with_lines("invisible(length(x))"));
  constexpr int kWrites = 20;
  const std::string times = "for (i in 1:" + std::to_string(kWrites) + ") ";
  double write_file = (session(with_lines(times + "writeLines(x, \"out.txt\")")) - made) / kWrites;
  double write_pipe = (session(with_lines(times + "writeLines(x, pipe(\"cat > out2.txt\"))")) - made) / kWrites;
  auto py = bench::reference_timings(__FILE__, "python_timings.py " + work + " " + std::to_string(kReps));
  std::printf("%-22s %10s %10s %8s %10s\n", "op", "Vorel (s)", "ref (s)", "ratio", "Vorel MB/s");
  auto row = [&](const char *name, double ours_s, double ref, double size) {
    std::printf("%-22s %10.3f %10.3f %8.2f %10.1f\n", name, ours_s, ref, ref > 0 ? ours_s / ref : 0.0,
                ours_s > 0 ? size / ours_s : 0.0);
  };
  row("scan 1 column/python", ours["scan1"], py["scan1"], mb("one.txt"));
  row("scan 5 columns/csv", ours["scan5"], py["scan5"], mb("five.csv"));
  row("readBin first/numpy", ours["readBin_first"], py["readBin_first"], mb("doubles.bin"));
  row("readBin later/numpy", ours["readBin"], py["readBin"], mb("doubles.bin"));
  double cat = py["cat"];
  row("readLines file/cat", read_file, cat, mb("big.txt"));
  row("readLines pipe/cat", read_pipe, cat, mb("big.txt"));
  row("writeLines file/cat", write_file, cat, mb("out.txt"));
  row("writeLines pipe/cat", write_pipe, cat, mb("out2.txt"));
  std::printf("goals: scan below Python and at 50 MB/s or more; readBin within 1.5 times numpy;\n"
              "       lines through a file or a pipe within 2 times cat\n");
  fs::remove_all(work);
  return 0;
}
