// The S-transform node against pandas in the same run: 10^6 rows of 10
// columns (8 numbers, a factor, texts) from the kit's random reader pass
// through a transform node in chunks of 100, 1,000 and 10,000 rows, with
// an identity function and one that adds a column; pandas applies the same
// functions to DataFrames of the same chunks (pandas_eval.py).  A session
// whose pipeline runs the transform node is timed against one whose source
// feeds the sink directly; the difference is the node's time.  Reports rows per second, the time per chunk on each
// side, the overhead per chunk (ours less pandas') and the ratio.
// Goal: within 3 times pandas at 10,000-row chunks, under 1 ms per chunk.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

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
outnames <- if(fn == "add") c(innames, "z") else innames
outtypes <- if(fn == "add") c(intypes, "double") else intypes
b1 <- newbuf(innames, intypes)
b2 <- newbuf(outnames, outtypes)
src <- node("DQKProcRandomReader")
dqk.set(src, "total.rows", %ld)
dqk.set(src, "outbuf", b1)
tr <- node("DQKProcTovanTransform")
dqk.set(tr, "inbuf", b1)
dqk.set(tr, "outbuf", b2)
dqk.set(tr, "transform", if(fn == "add") "function(df) { df$z <- df$x + df$y; df }" else "function(df) df")
sink <- node("DQKProcNullWriter")
nodes <- if(%s) list(src, tr, sink) else list(src, sink)
dqk.set(sink, "inbuf", if(length(nodes) == 3) b2 else b1)
p <- dqk.create("DQKPipeline", c("DQKPipeline", "DQKObj"))
for(b in list(b1, b2)) dqk.set(b, "init")
for(n in nodes) { dqk.set(n, "num.rows", %ld); dqk.set(n, "init"); dqk.set(p, "add.proc", n) }
dqk.set(p, "execute", 100000000)
if(dqk.get(tr, "error") != "" && length(nodes) == 3) cat("ERROR", dqk.get(tr, "error"), "\n")
)S",
                build.c_str(), 3 * chunk, fn, kRows, transform ? "T" : "F", chunk);
  return text;
}

}  // namespace

int main() {
  int reps = bench::reps(3);
  std::map<std::string, double> py = bench::reference_timings(__FILE__, "pandas_eval.py " + std::to_string(reps));
  char dir[] = "/tmp/pipeline-eval-XXXXXX";
  if (!mkdtemp(dir))
    return 1;
  std::string d = dir;
  std::system(("mkdir -p " + d + "/.Data").c_str());
  std::printf("%-14s %12s %12s %12s %12s %10s %8s\n", "row", "rows/s", "ours/chunk", "pandas/chunk", "overhead",
              "pandas r/s", "ratio");
  for (const char *fn : {"identity", "add"})
    for (long chunk : {100L, 1000L, 10000L}) {
      double best = 1e300;
      for (int r = 0; r < reps; r++) {
        double with = bench::run_vorel(d, session(chunk, fn, true));
        double without = bench::run_vorel(d, session(chunk, fn, false));
        best = std::min(best, with - without);
      }
      std::string name = std::string(fn) + "_" + std::to_string(chunk);
      double p = py.count(name) ? py[name] : NAN;
      double chunks = (double)kRows / (double)chunk;
      std::printf("%-14s %12.0f %10.3fms %10.3fms %10.3fms %10.0f %8.2f\n", name.c_str(), kRows / best,
                  1e3 * best / chunks, 1e3 * p / chunks, 1e3 * (best - p) / chunks, kRows / p, best / p);
      std::fflush(stdout);
    }
  std::system(("rm -rf " + d).c_str());
  return 0;
}
