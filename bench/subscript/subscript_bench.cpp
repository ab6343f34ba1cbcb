// bench/subscript — x[i] with a random integer index of a million elements
// into ten million doubles, x[x > 0], x[i] <- 0, and m[, j] on a 2000 x 2000
// matrix, against NumPy's equivalents in the same run (numpy_subscript.py
// kept running beside, bench/common/peer.py), and replacing the elements
// of a list one by one, against Python's list assignment.
//
// The first table calls the engine's routines directly (the comparison of
// x[x > 0] through the operator routine, so its logical result is allocated
// as S code would have it); NumPy's side is the same expressions, with
// m[:, j].copy() since a NumPy column is a view and ours a copy.  The
// second table runs the same operations as S code through `Vorel` with the
// S library, in loops, against the same loops in Python, each side timing
// its own loop (the S side by the engine's clock, in hundredths: the loops
// run long enough for that: every row takes a few tenths of a second or
// more, so that the clock's tick of 10 ms is a few per cent at most).  The
// list rows: the function
//     f <- function(n) { l <- as.list(1:n); for(i in 1:n) l[[i]] <- 0; length(l) }
// at n = 2·10^4, 4·10^4 and 10^6, and l[[i]] <- l[[i]] + 1 over a list of
// 10^4 (200 passes in one task) and 10^5 (one pass in each of ten tasks)
// at the top level, against the same in Python.
//
// Both sides take turns, round by round; each row gives each side's best
// of five rounds or more (BENCH_REPS), the ratio and the spreads; BENCH_ROW
// picks rows.  A round's two sides run on one processor, the next round's
// on the next (bench::RoundPin: this machine's processors differ in speed
// from one to another for seconds at a time).  Each run's scripts and
// sessions live in a scratch directory of its own.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <sys/stat.h>

#include "core/builtins/arith.h"
#include "core/builtins/attributes.h"
#include "core/builtins/subscript.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "../common/bench_support.h"

namespace {

// Runs a command and returns the last number it printed (NAN on failure).
double last_number(const std::string &cmd) {
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return NAN;
  double t = NAN, v;
  char word[256];
  while (std::fscanf(p, "%255s", word) == 1)
    if (std::sscanf(word, "%lf", &v) == 1) t = v;
  return pclose(p) == 0 ? t : NAN;
}

// Writes text to path; false when it cannot.
bool write_file(const std::string &path, const std::string &text) {
  FILE *f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fputs(text.c_str(), f);
  return std::fclose(f) == 0;
}

// Seconds of the timed part of S text run by `Vorel` in dir (the text
// prints them).
double run_vorel(const std::string &dir, const std::string &text) {
  static const std::string build = bench::build_dir();
  const std::string path = dir + "/program.S";
  if (!write_file(path, text)) return NAN;
  return last_number("cd " + dir + " && SHOME=" + build + "/shome HOME=" + dir + " " + build + "/Vorel < " + path +
                     " 2>/dev/null");
}

// Seconds of the timed part of Python text run by Debian's Python.
double run_python(const std::string &dir, const std::string &text) {
  const std::string path = dir + "/program.py";
  if (!write_file(path, text)) return NAN;
  return last_number("/usr/bin/python3 " + path + " 2>/dev/null");
}

}  // namespace

// With an argument (index, logical, assign, column) only that case of the
// first table runs, without NumPy, for profiling.
int main(int argc, char **argv) {
  std::string only = argc > 1 ? argv[1] : "";
  s_evaluator *ev = bench::start_engine();
  const long N = 10000000, K = 1000000, D = 2000;
  std::mt19937_64 rng(1);
  std::normal_distribution<double> norm;
  s_object *x = alcvec(S_MODE_NUMERIC, N, ev);
  for (long k = 0; k < N; k++) x->value.Double[k] = norm(rng);
  s_object *idx = alcvec(S_MODE_INTEGER, K, ev);
  for (long k = 0; k < K; k++) idx->value.Long[k] = static_cast<s_int>(rng() % N) + 1;
  s_object *drop = alcvec(S_MODE_LOGICAL, 1, ev);
  drop->value.Long[0] = 1;
  s_object *zero = alcvec(S_MODE_NUMERIC, 1, ev);
  s_object *m = alcvec(S_MODE_NUMERIC, D * D, ev);
  for (long k = 0; k < D * D; k++) m->value.Double[k] = norm(rng);
  s_object *dim = alcvec(S_MODE_INTEGER, 2, ev);
  dim->value.Long[0] = dim->value.Long[1] = D;
  set_dim(m, dim, ev);
  s_object *j = alcvec(S_MODE_INTEGER, 1, ev);
  j->value.Long[0] = 1001;
  s_object *y = alcvec(S_MODE_NUMERIC, N, ev);
  std::memcpy(y->value.Double, x->value.Double, sizeof(double) * N);

  auto extract = [&](std::initializer_list<s_object *> a) {
    ev->_sys_index = 1;
    return S_extract(nullptr, bench::list_of(a, ev), ev);
  };
  // One column is about a microsecond: a job takes a thousand (or
  // SUBSCRIPT_BENCH_REPS, for profiling) and the row reports one.
  const char *reps_env = std::getenv("SUBSCRIPT_BENCH_REPS");
  const long creps = reps_env && std::atol(reps_env) > 0 ? std::atol(reps_env) : 1000;
  struct Job {
    const char *name, *label;
    double per;  // the job's operations (the times are of all of them)
  };
  const Job jobs[] = {{"index", "x[i], 1e6 random indices into 1e7 doubles", 1},
                      {"logical", "x[x > 0] on 1e7 doubles", 1},
                      {"assign", "x[i] <- 0, 1e6 random indices", 1},
                      {"column", "m[, j] on a 2000 x 2000 matrix", static_cast<double>(creps)}};
  auto ours = [&](const std::string &name) {
    return bench::seconds_in_frame([&] {
      if (name == "index") {
        extract({x, idx, drop});
      } else if (name == "logical") {
        ev->_sys_index = 14;  // ">"
        s_object *pos = S_do_op(nullptr, bench::list_of({x, zero}, ev), ev);
        extract({x, pos, drop});
      } else if (name == "assign") {
        ev->_sys_index = 1;
        S_replace(nullptr, bench::list_of({y, idx, zero}, ev), ev);
      } else {
        for (long rep = 0; rep < creps; rep++) {
          set_alloc(3, ev);
          extract({m, S_void, j, drop});
          clear_alloc(3, ev);
          set_alloc(2, ev);
        }
      }
    }, ev);
  };
  if (!only.empty()) {
    double best = INFINITY;
    for (int r = 0; r < bench::reps(); r++) best = std::fmin(best, ours(only));
    std::printf("%s %.3e\n", only.c_str(), best / (only == "column" ? static_cast<double>(creps) : 1.0));
    return 0;
  }

  bench::Peer np(__FILE__, "numpy_subscript.py");
  std::printf("bench/subscript (seconds; ratio = Vorel / NumPy or Python)\n");
  std::printf("engine routines called directly (a round's two sides on one processor):\n");
  bench::print_heading("Vorel (s)", "NumPy (s)");
  for (const Job &jb : jobs) {
    if (!bench::row_wanted(jb.name)) continue;
    auto [a, b] = bench::compare_pinned(bench::reps(), np.pid(), [&] { return ours(jb.name); },
                                        [&] { return np.time(jb.name); });
    bench::print_row(jb.name, a, b);
    if (jb.per > 1) std::printf("  (%s: %.0f of them a round, %.3g s each)\n", jb.label, jb.per, a.best / jb.per);
  }

  // The same through S code and Python code, in loops inside a function
  // that times itself.  The S function first writes one element of its own
  // y, so that the copy a local replacement makes is not timed.  The column
  // is taken in calls of a function looping 20000 times.
  const std::string dir = bench::scratch_dir("vorel_subscript_bench_");
  mkdir((dir + "/.Data").c_str(), 0700);
  const std::string s_setup =
      "x <- rnorm(1e7)\ni <- as.integer(runif(1e6, 1, 1e7 + 1))\n"
      "m <- matrix(rnorm(4e6), 2000, 2000)\n"
      "col <- function(m) { for(k in 1:20000) z <- m[, 1001]; 0 }\n"
      "empty <- function(m) { for(k in 1:20000) z <- k; 0 }\n"
      "timed <- function(x, i, m, y) {\n  y[1] <- 0\n  a <- .Call(\"S_clock\")\n";
  const std::string s_done = "  b <- .Call(\"S_clock\")\n  b[3] - a[3]\n}\ncat(timed(x, i, m, x), \"\\n\")\n";
  const std::string py_setup =
      "import time\nimport numpy as np\nrng = np.random.default_rng(1)\n"
      "x = rng.standard_normal(10_000_000)\ni = rng.integers(0, 10_000_000, 1_000_000)\n"
      "m = np.asfortranarray(rng.standard_normal((2000, 2000)))\n"
      "def col(m):\n    for k in range(20000):\n        z = m[:, 1000].copy()\n"
      "def empty(m):\n    for k in range(20000):\n        z = k\n"
      "def timed(x, i, m, y):\n    t0 = time.perf_counter()\n";
  const std::string py_done = "    return time.perf_counter() - t0\nprint(timed(x, i, m, x.copy()))\n";
  // The list rows: the function of the loop, run reps times, or the loop
  // at the top level.
  auto list_f = [](long n, long reps) {
    const std::string ns = std::to_string(n), rs = std::to_string(reps);
    return std::pair<std::string, std::string>{
        "f <- function(n) { l <- as.list(1:n); for(i in 1:n) l[[i]] <- 0; length(l) }\n"
        "{ a <- .Call(\"S_clock\"); for(r in 1:" + rs + ") f(" + ns + "); b <- .Call(\"S_clock\") }\n"
        "cat(b[3] - a[3], \"\\n\")\n",
        "import time\ndef f(n):\n    l = list(range(1, n + 1))\n    for i in range(n):\n        l[i] = 0\n"
        "    return len(l)\nt0 = time.perf_counter()\nfor r in range(" + rs + "):\n    f(" + ns + ")\n"
        "print(time.perf_counter() - t0)\n"};
  };
  auto list_top = [](long n, long reps) {
    const std::string ns = std::to_string(n), rs = std::to_string(reps);
    return std::pair<std::string, std::string>{
        "l <- as.list(1:" + ns + ")\n"
        "{ a <- .Call(\"S_clock\"); for(r in 1:" + rs + ") for(i in 1:" + ns + ") l[[i]] <- l[[i]] + 1; "
        "b <- .Call(\"S_clock\") }\ncat(b[3] - a[3], \"\\n\")\n",
        "import time\nl = list(range(1, " + ns + " + 1))\nt0 = time.perf_counter()\nfor r in range(" + rs +
            "):\n    for i in range(" + ns + "):\n        l[i] = l[i] + 1\nprint(time.perf_counter() - t0)\n"};
  };
  // One pass over a list that an earlier task made, so that every
  // replacement is the first of its component; `rounds` such tasks, each
  // on a fresh list, the times of their passes summed (a single pass of
  // 10^5 is only a few ticks of the S clock).
  auto list_top_fresh = [](long n, long rounds) {
    const std::string ns = std::to_string(n);
    std::string s = "t <- 0\n", py = "import time\nt = 0.0\n";
    for (long k = 0; k < rounds; k++) {
      s += "l <- as.list(1:" + ns + ")\n"
           "{ a <- .Call(\"S_clock\"); for(i in 1:" + ns + ") l[[i]] <- l[[i]] + 1; "
           "b <- .Call(\"S_clock\"); t <- t + (b[3] - a[3]) }\n";
      py += "l = list(range(1, " + ns + " + 1))\nt0 = time.perf_counter()\nfor i in range(" + ns +
            "):\n    l[i] = l[i] + 1\nt += time.perf_counter() - t0\n";
    }
    return std::pair<std::string, std::string>{s + "cat(t, \"\\n\")\n", py + "print(t)\n"};
  };
  struct Case {
    const char *name, *label;
    std::string s, py;
    double per;  // operations (or calls) the programs time: the line below the row gives one
  };
  auto loop = [&](const char *s_loop, const char *py_loop) {
    return std::pair<std::string, std::string>{s_setup + s_loop + s_done, py_setup + py_loop + py_done};
  };
  std::vector<Case> cases;
  auto add = [&](const char *name, const char *label, std::pair<std::string, std::string> p, double per) {
    cases.push_back({name, label, p.first, p.second, per});
  };
  add("s_index", "x[i], 50 times", loop("  for(k in 1:50) z <- x[i]\n", "    for k in range(50):\n        z = x[i]\n"), 50);
  add("s_logical", "x[x > 0], 20 times",
      loop("  for(k in 1:20) z <- x[x > 0]\n", "    for k in range(20):\n        z = x[x > 0]\n"), 20);
  add("s_assign", "x[i] <- 0, 50 times",
      loop("  for(k in 1:50) y[i] <- 0\n", "    for k in range(50):\n        y[i] = 0\n"), 50);
  add("s_column", "m[, j], 1e6 times", loop("  for(r in 1:50) col(m)\n", "    for r in range(50):\n        col(m)\n"),
      1000000);
  add("s_loop", "the loop alone, 1e6 times",
      loop("  for(r in 1:50) empty(m)\n", "    for r in range(50):\n        empty(m)\n"), 1000000);
  add("list_f_2e4", "f(2e4), l[[i]] <- 0 for each i of as.list(1:n), 200 calls", list_f(20000, 200), 200);
  add("list_f_4e4", "f(4e4), 100 calls", list_f(40000, 100), 100);
  add("list_f_1e6", "f(1e6), 5 calls", list_f(1000000, 5), 5);
  add("list_top_1e4", "l[[i]] <- l[[i]] + 1 over a list of 1e4 at the top level, 200 passes in one task",
      list_top(10000, 200), 200);
  // a pass over 1e5 takes about 20 ms, two or three ticks of the engine's clock: forty tasks keep the
  // reading's error from the clock's steps to a few per cent of the row
  add("list_top_1e5", "the same over 1e5, 1 pass over a fresh list in each of 40 tasks", list_top_fresh(100000, 40),
      40);
  std::printf("as S code through Vorel with the S library, against Python (the times of whole loops):\n");
  bench::print_heading("Vorel (s)", "Python (s)");
  for (const Case &c : cases) {
    if (!bench::row_wanted(c.name)) continue;
    bench::Times s, p;
    for (int r = 0; r < bench::reps(); r++) {
      bench::RoundPin pin;  // the round's two processes on one processor
      s.add(run_vorel(dir, c.s));
      p.add(run_python(dir, c.py));
    }
    bench::print_row(c.name, s, p);
    std::printf("  (%s; %.3g s each)\n", c.label, s.best / c.per);
  }
  bench::remove_scratch(dir);
  return 0;
}
