// The S-transform node against pandas in the same run: 10^6 rows of 10
// columns (8 numbers, a factor, texts) from the kit's random reader pass
// through a transform node in chunks of 100, 1,000 and 10,000 rows, with
// an identity function and one that adds a column; pandas applies the same
// functions to DataFrames of the same chunks (pandas_eval.py, kept running
// beside the benchmark).
//
// The node's time is a difference: in one session two pipelines move the
// same 10^6 rows, one whose source feeds the sink directly and one with
// the transform node between them (the node is made only in the second: a
// node left reading the source's buffer would hold its rows and stop the
// first pipeline early).  The benchmark drives the session through a pipe
// and reads the session's processor time (its CPU clock) just before and
// just after each pipeline's execution, while the session waits for its
// next line, so start-up and set-up are not counted; each sink's rows are
// checked; each session runs the two pipelines three times in turns.
// Processor time, not elapsed time: on a shared machine the wait for a
// processor would swamp a difference of two runs.  The rounds alternate (a
// session, then pandas); the node's time is the best run with it less the
// best without, pandas' its best run (its process time).
// Reports rows per second, the time per chunk on each side, the overhead
// per chunk (ours less pandas') and the ratio, with the best run without
// the node and the spreads of the runs with it and of pandas.
// Goal: within 3 times pandas at 10,000-row chunks, under 1 ms per chunk.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../common/bench_support.h"

namespace {

const long kRows = 1000000;

// The session's definitions: `build(transform)` makes the buffers, the
// nodes and the pipeline, initialised, and returns list(pipeline, sink,
// transform node or NULL).
std::string definitions(long chunk, const char *fn) {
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
build <- function(transform) {
	b1 <- newbuf(innames, intypes)
	bufs <- list(b1)
	src <- node("DQKProcRandomReader")
	dqk.set(src, "total.rows", %ld)
	dqk.set(src, "outbuf", b1)
	sink <- node("DQKProcNullWriter")
	tr <- NULL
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
	}
	else {
		dqk.set(sink, "inbuf", b1)
		nodes <- list(src, sink)
	}
	p <- dqk.create("DQKPipeline", c("DQKPipeline", "DQKObj"))
	for(b in bufs) dqk.set(b, "init")
	for(n in nodes) { dqk.set(n, "num.rows", %ld); dqk.set(n, "init"); dqk.set(p, "add.proc", n) }
	list(p, sink, tr)
}
)S",
                build.c_str(), 3 * chunk, fn, kRows, chunk);
  return text;
}

// A `Vorel` session in `dir` driven through pipes: lines go to its standard
// input; its output (standard error with it) is read line by line.
class Session {
 public:
  explicit Session(const std::string &dir) {
    std::string build = bench::build_dir();
    int to[2], from[2];
    if (pipe(to) != 0)
      return;
    if (pipe(from) != 0) {
      close(to[0]);
      close(to[1]);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to[0], 0);
      dup2(from[1], 1);
      dup2(from[1], 2);
      for (int fd : {to[0], to[1], from[0], from[1]})
        close(fd);
      if (chdir(dir.c_str()) != 0)
        _exit(127);
      setenv("SHOME", (build + "/shome").c_str(), 1);
      setenv("HOME", dir.c_str(), 1);
      execl((build + "/Vorel").c_str(), "Vorel", static_cast<char *>(nullptr));
      _exit(127);
    }
    close(to[0]);
    close(from[1]);
    if (pid_ < 0) {
      close(to[1]);
      close(from[0]);
      return;
    }
    out_ = fdopen(to[1], "w");
    in_ = fdopen(from[0], "r");
  }
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;
  ~Session() {
    if (out_)
      std::fclose(out_);   // the session ends at the end of its input
    if (in_)
      std::fclose(in_);
    if (pid_ > 0)
      waitpid(pid_, nullptr, 0);
  }
  // Sends the text, then a line printing `mark`, and reads the output up
  // to that line (kept in `lines`); false when the session ended first.
  bool run(const std::string &text, const std::string &mark, std::vector<std::string> *lines = nullptr) {
    if (!out_ || !in_)
      return false;
    std::fprintf(out_, "%s\ncat(\"%s\\n\")\n", text.c_str(), mark.c_str());
    std::fflush(out_);
    char buf[4096];
    while (std::fgets(buf, sizeof buf, in_)) {
      std::string line = buf;
      while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
        line.pop_back();
      if (line == mark)
        return true;
      if (lines)
        lines->push_back(line);
    }
    return false;
  }
  // The processor seconds the session has used (it is waiting for input
  // whenever this is read); NaN when the clock cannot be read.
  double cpu() const {
    clockid_t c;
    timespec t{};
    if (pid_ <= 0 || clock_getcpuclockid(pid_, &c) != 0 || clock_gettime(c, &t) != 0)
      return NAN;
    return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
  }

 private:
  pid_t pid_ = -1;
  FILE *out_ = nullptr, *in_ = nullptr;
};

// One round: a session that runs each pipeline `kTurns` times in turns
// (without the node, with it, without, ...); the processor seconds of each
// run go into `without` and `with`, a run that failed or whose sink missed
// rows into neither.
const int kTurns = 3;

void round_of(const std::string &dir, long chunk, const char *fn, bench::Times &without, bench::Times &with) {
  Session s(dir);
  if (!s.run(definitions(chunk, fn), "DEFINED"))
    return;
  for (int turn = 0; turn < 2 * kTurns; turn++) {
    bool node = turn % 2 == 1;
    std::vector<std::string> lines;
    if (!s.run(std::string("pl <- build(") + (node ? "T" : "F") + ")", "BUILT"))
      return;
    double t0 = s.cpu();
    if (!s.run("dqk.set(pl[[1]], \"execute\", 100000000)", "RAN"))
      return;
    double t1 = s.cpu();
    s.run("if(!is.null(pl[[3]]) && dqk.get(pl[[3]], \"error\") != \"\") cat(\"ERROR\", dqk.get(pl[[3]], \"error\"), "
          "\"\\n\")\ncat(\"ROWS\", dqk.get(pl[[2]], \"rows.done\"), \"\\n\")",
          "CHECKED", &lines);
    long rows = -1;
    for (const std::string &l : lines) {
      if (l.rfind("ROWS ", 0) == 0)
        rows = std::atol(l.c_str() + 5);
      else if (l.rfind("ERROR", 0) == 0)
        std::fprintf(stderr, "%s_%ld: %s\n", fn, chunk, l.c_str());
    }
    if (rows != kRows) {
      std::fprintf(stderr, "%s_%ld%s: the sink read %ld rows, not %ld\n", fn, chunk, node ? "" : " (baseline)",
                   rows, kRows);
      continue;
    }
    if (!std::isnan(t1 - t0))
      (node ? with : without).add(t1 - t0);
  }
}

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);   // a session that dies is reported, not fatal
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
      // Rounds in turns: a session (both pipelines, in turns), then pandas.
      bench::Times with, without, p;
      for (int r = -1; r < bench::reps(); r++) {   // round -1 warms caches and is not counted
        bench::Times w0, w1;
        round_of(d, chunk, fn, w0, w1);
        double c = py.time(name);
        if (r < 0)
          continue;
        if (w0.n > 0 && w1.n > 0) {
          without.add(w0.best);
          without.add(w0.worst);
          with.add(w1.best);
          with.add(w1.worst);
        }
        if (!std::isnan(c))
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
