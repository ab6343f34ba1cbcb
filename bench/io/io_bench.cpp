// Input and output from S against Python, NumPy and cat in the same run:
// scan of a file of 10 million numbers (one column, and five
// comma-separated columns) against Python's float and csv; readBin of 80 MB
// of doubles against numpy.fromfile; a 100 MB text file read line by line
// through a file connection and through a pipe from cat, and 100 MB of
// lines written through a file and through a pipe to cat, against cat.
//
// Each engine time is a session running the one expression, less the time
// of a session that does nothing (for the writes, less a session that makes
// the lines only; for repeated binary reads, less a session of one read).
// The references, and why each is the one:
//  - readBin first: NumPy's one read in a fresh process, timed in it (the
//    memory of both is new and cleared by the kernel at first use).
//  - readBin later: the ten reads of one call less one read, a ninth,
//    against NumPy's reads after a first one in the same process.
//  - readLines through a file: one `cat big.txt > cat_out.txt`, a process
//    of its own.  The reads write no file, so a single copy is their
//    measure.
//  - readLines through a pipe: `cat big.txt | cat > /dev/null`, the bytes
//    read from the same pipe fed by the same cat.  A file-to-file cat
//    copies inside the kernel, which no reader at the end of a pipe can:
//    the pipe copies the bytes into the reader's memory first, as it does
//    for the second cat.  The read is also shown against the file-to-file
//    cat of the row before.
//  - writeLines: the engine writes twenty times in a row to one file (one
//    write against a session making the lines alone was lost in the noise
//    of the making, which takes ten times as long as a write).  Truncating
//    a file that was just written waits for the kernel to write back what
//    it holds of the file, so twenty writes in a row cost more a write than
//    one write alone; cat is measured the same way, twenty copies in a row
//    of what the engine wrote (through a second cat for the pipe), a
//    twentieth of the time, so that both pay the same.
// Each side's time is its best over several rounds, the two sides taking
// turns round by round (the machine's speed drifts from minute to minute):
// seven rounds for the binary and line reads, single timings of a fraction
// of a second; five for scan and for the writes, whose rounds take
// seconds (a write row is already the mean of twenty writes); BENCH_REPS
// asks for more.  Each row gives the spread of both sides' rounds (the
// slowest against the best).  BENCH_ROW picks rows by their keys: scan1,
// scan5, readBin, readLines, readLines_pipe, writeLines, writeLines_pipe.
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

const int kScanRounds = bench::reps(), kRounds = bench::reps(7), kWriteRounds = bench::reps();
std::string vorel, env, work;

fs::path build_dir() { return fs::canonical("/proc/self/exe").parent_path().parent_path(); }

// Seconds of one session running expr.
double session(const std::string &expr) {
  std::ofstream(work + "/bench.S") << expr << "\n";
  auto t0 = std::chrono::steady_clock::now();
  int rc = std::system(("cd " + work + " && " + env + vorel + " < bench.S > session.out 2>&1").c_str());
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (rc != 0) std::printf("session failed (%d): %s\n", rc, expr.c_str());
  return s;
}

// One reference timing of python_timings.py (the best of `reps` runs in it).
double reference(const std::string &name, int reps = 1) {
  auto t = bench::reference_timings(__FILE__, "python_timings.py " + work + " " + std::to_string(reps) + " " + name);
  if (!t.count(name)) std::printf("no reference timing for %s\n", name.c_str());
  return t.count(name) ? t[name] : 0.0;
}

// The least of the values it is given, and their spread.
struct least {
  bench::Times t;
  double v = 1e300;
  void operator()(double x) {
    t.add(x);
    v = t.best;
  }
};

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

double mb(const std::string &name) {
  std::error_code e;
  const auto n = fs::file_size(work + "/" + name, e);
  return e ? 0.0 : static_cast<double>(n) / 1e6;
}

}  // namespace

int main() {
  fs::path b = build_dir();
  vorel = (b / "Vorel").string();
  char t[] = "/tmp/vorel_io_bench_XXXXXX";
  if (!mkdtemp(t)) return 1;
  work = t;
  env = "SHOME=" + (b / "shome").string() + " HOME=" + work + " ";
  make_files();
  // the sessions' first round is not timed: its files come fresh from
  // make_files, its program from the disk (a warm-up, as for both sides of
  // the in-process rows)
  least base;
  session("invisible(1)");
  for (int r = 0; r < kRounds; r++) base(session("invisible(1)"));
  // no top-level assignment: that would also store the result in .Data
  using bench::row_wanted;
  least scan1, scan5, py_scan1, py_scan5;
  for (int r = 0; r < kScanRounds && (row_wanted("scan1") || row_wanted("scan5")); r++) {
    if (row_wanted("scan1")) {
      scan1(session("invisible(length(scan(\"one.txt\")))"));
      py_scan1(reference("scan1"));
    }
    if (row_wanted("scan5")) {
      scan5(session("invisible(length(scan(\"five.csv\", list(0, 0, 0, 0, 0), sep = \",\")))"));
      py_scan5(reference("scan5"));
    }
  }
  // readBin: the first read of a session (fresh memory, cleared by the
  // kernel at first use) against NumPy's first read in a fresh process, and
  // the reads after it (the time ten reads in one call add to one read,
  // a ninth) against NumPy's best of repeated reads in one process
  const std::string read_bin = "x <- readBin(\"doubles.bin\", \"double\", 10000000)";
  auto reads = [&](int k) {
    return session("invisible((function() { for (i in 1:" + std::to_string(k) + ") " + read_bin + "; length(x) })())");
  };
  least read1, read10, np_first, np_later;
  for (int r = 0; r < kRounds && row_wanted("readBin"); r++) {
    read1(reads(1));
    np_first(reference("readBin_first"));
    read10(reads(10));
    np_later(reference("readBin", 3));
  }
  least read_file, read_pipe, cat, cat_read_pipe, untimed;
  for (int r = -1; r < kRounds && (row_wanted("readLines") || row_wanted("readLines_pipe")); r++) {
    least &f = r < 0 ? untimed : read_file, &c = r < 0 ? untimed : cat;
    f(session("invisible(length(readLines(\"big.txt\")))"));
    c(reference("cat"));
    if (row_wanted("readLines_pipe")) {
      least &p = r < 0 ? untimed : read_pipe, &cp = r < 0 ? untimed : cat_read_pipe;
      p(session("invisible(length(readLines(pipe(\"cat big.txt\"))))"));
      cp(reference("cat_read_pipe"));
    }
  }
  // 100 MB of lines made in a session and written twenty times by one
  // function call: a write's time is a twentieth of what the writes add to
  // the session; cat copies what they wrote twenty times in a row
  const std::string lines = "paste(\"line\", 1:2000000, \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\")";
  auto with_lines = [&](const std::string &body) { return "(function(x) " + body + ")(" + lines + ")"; };
  constexpr int kWrites = 20;
  const std::string times = "for (i in 1:" + std::to_string(kWrites) + ") ";
  least made, write_file, write_pipe, cat_file, cat_pipe;
  const bool writes = row_wanted("writeLines") || row_wanted("writeLines_pipe");
  for (int r = 0; r < kWriteRounds && writes; r++) {
    made(session(with_lines("invisible(length(x))")));
    if (row_wanted("writeLines")) {
      write_file(session(with_lines(times + "writeLines(x, \"out.txt\")")));
      cat_file(reference("cat_file20"));
    }
    if (row_wanted("writeLines_pipe")) {
      write_pipe(session(with_lines(times + "writeLines(x, pipe(\"cat > out2.txt\"))")));
      cat_pipe(reference("cat_pipe20"));
    }
  }
  std::printf("%-22s %10s %10s %8s %10s %8s %8s\n", "op", "Vorel (s)", "ref (s)", "ratio", "Vorel MB/s",
              "spread", "(ref)");
  auto row = [&](const char *key, const char *name, double ours_s, const least &o, double ref, const least &p,
                 const char *file) {
    if (!row_wanted(key)) return;
    const double size = mb(file);
    std::printf("%-22s %10.3f %10.3f %8.2f %10.1f %7.0f%% %7.0f%%\n", name, ours_s, ref, ref > 0 ? ours_s / ref : 0.0,
                ours_s > 0 ? size / ours_s : 0.0, 100 * o.t.spread(), 100 * p.t.spread());
  };
  row("scan1", "scan 1 column/python", scan1.v - base.v, scan1, py_scan1.v, py_scan1, "one.txt");
  row("scan5", "scan 5 columns/csv", scan5.v - base.v, scan5, py_scan5.v, py_scan5, "five.csv");
  row("readBin", "readBin first/numpy", read1.v - base.v, read1, np_first.v, np_first, "doubles.bin");
  row("readBin", "readBin later/numpy", (read10.v - read1.v) / 9, read10, np_later.v, np_later, "doubles.bin");
  row("readLines", "readLines file/cat", read_file.v - base.v, read_file, cat.v, cat, "big.txt");
  row("readLines_pipe", "readLines pipe/cat|cat", read_pipe.v - base.v, read_pipe, cat_read_pipe.v, cat_read_pipe,
      "big.txt");
  if (row_wanted("readLines") && row_wanted("readLines_pipe"))
    row("readLines_pipe", "  (against cat > file)", read_pipe.v - base.v, read_pipe, cat.v, cat, "big.txt");
  row("writeLines", "writeLines file/cat", (write_file.v - made.v) / kWrites, write_file, cat_file.v, cat_file,
      "out.txt");
  row("writeLines_pipe", "writeLines pipe/cat", (write_pipe.v - made.v) / kWrites, write_pipe, cat_pipe.v, cat_pipe,
      "out2.txt");
  std::printf("goals: scan below Python and at 50 MB/s or more; readBin within 1.5 times numpy;\n"
              "       lines through a file or a pipe within 2 times cat\n"
              "(the pipe read against cat reading the same pipe; the write rows against cat\n"
              " copying what they wrote twenty times in a row, as they write)\n");
  fs::remove_all(work);
  return 0;
}
