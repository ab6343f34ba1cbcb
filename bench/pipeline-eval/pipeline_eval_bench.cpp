// The S-transform node against pandas in the same run: 10^6 rows of 10
// columns (8 numbers, a factor, texts) from the kit's random reader pass
// through a transform node in chunks of 100, 1,000 and 10,000 rows, with
// an identity function and one that adds a column; pandas applies the same
// functions to DataFrames of the same chunks (pandas_eval.py, kept running
// beside the benchmark).
//
// The node's time is a difference: a session whose pipeline runs the
// source, the transform node and the sink, less one whose source feeds the
// sink directly (the transform node is not made there at all: a node left
// reading the source's buffer would hold its rows and stop the pipeline
// early).  Each session prints the rows its sink read, and a round counts
// only when both moved every row.  The rounds alternate (the session
// with the node, the one without, then pandas); the node's time is the
// best session with it less the best without, pandas' its best run.  Both
// sides count processor time (the sessions' user and system seconds,
// pandas' process time), which the other work on a shared machine
// disturbs far less than elapsed time.
// Reports rows per second, the time per chunk on each side, the overhead
// per chunk (ours less pandas') and the ratio, with the best session
// without the node and the spreads of the sessions with it and of pandas.
// Goal: within 3 times pandas at 10,000-row chunks, under 1 ms per chunk.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../common/bench_support.h"

namespace {

const long kRows = 1000000;

std::string session(long chunk, const char *fn, bool transform) {
  std::string build = bench::build_dir();
  char text[4096];
  std::snprintf(text, sizeof text, R"S(z <- dyn.load("%s/libdqkeval.so")
newbuf <- function(names, types) {
	b <- dqk.create("DQKMemoryBuf", c("DQKBuf", "DQKObj"))
	dqk.set(b, "num.columns", length(names))
	dqk.set(b, "num.rows", %ld)
	for(i in seq(along = names)) {
		dqk.set(b, "column.name", i - 1, names[i])
		dqk.set(b, "column.type", i - 1, types[i])
	}
	b
}
node <- function(class) dqk.create(class, c("DQKProc", "DQKObj"))
innames <- c("x", "y", "c3", "c4", "c5", "c6", "c7", "c8", "f", "s")
intypes <- c(rep("double", 8), "factor", "string")
fn <- "%s"
transform <- %s
b1 <- newbuf(innames, intypes)
bufs <- list(b1)
src <- node("DQKProcRandomReader")
dqk.set(src, "total.rows", %ld)
dqk.set(src, "outbuf", b1)
sink <- node("DQKProcNullWriter")
if(transform) {
	outnames <- if(fn == "add") c(innames, "z") else innames
	outtypes <- if(fn == "add") c(intypes, "double") else intypes
	b2 <- newbuf(outnames, outtypes)
	bufs <- list(b1, b2)
	tr <- node("DQKProcTovanTransform")
	dqk.set(tr, "inbuf", b1)
	dqk.set(tr, "outbuf", b2)
	dqk.set(tr, "transform", if(fn == "add") "function(df) { df$z <- df$x + df$y; df }" else "function(df) df")
	dqk.set(sink, "inbuf", b2)
	nodes <- list(src, tr, sink)
} else {
	dqk.set(sink, "inbuf", b1)
	nodes <- list(src, sink)
}
p <- dqk.create("DQKPipeline", c("DQKPipeline", "DQKObj"))
for(b in bufs) dqk.set(b, "init")
for(n in nodes) { dqk.set(n, "num.rows", %ld); dqk.set(n, "init"); dqk.set(p, "add.proc", n) }
dqk.set(p, "execute", 100000000)
if(transform && dqk.get(tr, "error") != "") cat("ERROR", dqk.get(tr, "error"), "\n")
cat("ROWS", dqk.get(sink, "rows.done"), "\n")
)S",
                build.c_str(), 3 * chunk, fn, transform ? "T" : "F", kRows, chunk);
  return text;
}

// The rows the session's sink read, from its output (-1 when not printed).
long rows_moved(const std::string &dir) {
  std::ifstream in(dir + "/out.txt");
  std::string line;
  long rows = -1;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string w;
    double v;
    if (words >> w && w == "ROWS" && words >> v)
      rows = (long)v;
    else if (w == "ERROR")
      std::fprintf(stderr, "%s\n", line.c_str());
  }
  return rows;
}

// The processor seconds (user and system) of a `Vorel` session in `dir`
// reading `text` on standard input, its output in dir/out.txt; NaN when it
// fails.  Processor time, not elapsed time: on a shared machine the wait
// for a processor would swamp the difference of two sessions.
double session_cpu(const std::string &dir, const std::string &text) {
  std::string build = bench::build_dir(), file = dir + "/program.S", out = dir + "/out.txt";
  {
    std::ofstream f(file);
    f << text;
    if (!f)
      return NAN;
  }
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(file.c_str(), O_RDONLY), o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || chdir(dir.c_str()) != 0)
      _exit(127);
    dup2(in, 0);
    dup2(o, 1);
    dup2(o, 2);
    setenv("SHOME", (build + "/shome").c_str(), 1);
    setenv("HOME", dir.c_str(), 1);
    execl((build + "/Vorel").c_str(), "Vorel", static_cast<char *>(nullptr));
    _exit(127);
  }
  if (pid < 0)
    return NAN;
  int status = 0;
  struct rusage ru {};
  if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return NAN;
  auto sec = [](const timeval &t) { return (double)t.tv_sec + 1e-6 * (double)t.tv_usec; };
  return sec(ru.ru_utime) + sec(ru.ru_stime);
}

// The processor seconds of one session, NaN unless its sink read every row.
double timed_session(const std::string &dir, long chunk, const char *fn, bool transform) {
  double t = session_cpu(dir, session(chunk, fn, transform));
  long rows = rows_moved(dir);
  if (rows != kRows) {
    std::fprintf(stderr, "%s_%ld%s: the sink read %ld rows, not %ld\n", fn, chunk, transform ? "" : " (baseline)",
                 rows, kRows);
    return NAN;
  }
  return t;
}

}  // namespace

int main() {
  char dir[] = "/tmp/pipeline-eval-XXXXXX";
  if (!mkdtemp(dir))
    return 1;
  std::string d = dir;
  std::system(("mkdir -p " + d + "/.Data").c_str());
  bench::Peer py(__FILE__, "pandas_eval.py");
  std::printf("%-14s %10s %11s %12s %11s %10s %7s %8s %7s %7s\n", "row", "rows/s", "ours/chunk", "pandas/chunk",
              "overhead", "pandas r/s", "ratio", "base (s)", "spread", "(peer)");
  for (const char *fn : {"identity", "add"})
    for (long chunk : {100L, 1000L, 10000L}) {
      std::string name = std::string(fn) + "_" + std::to_string(chunk);
      if (!bench::row_wanted(name))
        continue;
      // Rounds in turns: the session with the node, the one without, pandas.
      bench::Times with, without, p;
      for (int r = -1; r < bench::reps(); r++) {   // round -1 warms caches and is not counted
        double a = timed_session(d, chunk, fn, true), b = timed_session(d, chunk, fn, false), c = py.time(name);
        if (r < 0)
          continue;
        if (std::isnan(a) || std::isnan(b) || std::isnan(c))
          continue;
        with.add(a);
        without.add(b);
        p.add(c);
      }
      if (with.n == 0) {
        std::printf("%-14s failed\n", name.c_str());
        continue;
      }
      double node = with.best - without.best;   // the node's time
      double chunks = (double)kRows / (double)chunk;
      std::printf("%-14s %10.0f %9.3fms %10.3fms %9.3fms %10.0f %7.2f %8.3f %6.0f%% %6.0f%%\n", name.c_str(),
                  kRows / node, 1e3 * node / chunks, 1e3 * p.best / chunks, 1e3 * (node - p.best) / chunks,
                  kRows / p.best, node / p.best, without.best, 100 * with.spread(), 100 * p.spread());
      std::fflush(stdout);
    }
  std::system(("rm -rf " + d).c_str());
  return 0;
}
