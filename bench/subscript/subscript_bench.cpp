// bench/subscript — x[i] with a random integer index of a million elements
// into ten million doubles, x[x > 0], x[i] <- 0, and m[, j] on a 2000 x 2000
// matrix, against NumPy's equivalents in the same run (numpy_subscript.py
// under Debian's Python), reporting the ratios.
//
// The first table calls the engine's routines directly (the comparison of
// x[x > 0] through the operator routine, so its logical result is allocated
// as S code would have it); NumPy's side is the same expressions, with
// m[:, j].copy() since a NumPy column is a view and ours a copy.  Best of
// five rounds.  The second table runs the same operations as S code through
// `Vorel` with the S library, in loops, against the same loops in Python,
// each side timing its own loop; best of five.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include "core/builtins/arith.h"
#include "core/builtins/attributes.h"
#include "core/builtins/subscript.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "../common/bench_support.h"

using bench::build_dir;

namespace {

constexpr int kRounds = 5;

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

// Seconds of the timed part of S text run by `Vorel` (the text prints them).
double run_vorel(const std::string &text) {
  static const std::string build = build_dir();
  const char *path = "/tmp/vorel_subscript_bench.S";
  FILE *f = std::fopen(path, "w");
  if (!f) return NAN;
  std::fputs(text.c_str(), f);
  std::fclose(f);
  return last_number("mkdir -p /tmp/vorel_subscript_bench/.Data && cd /tmp/vorel_subscript_bench && SHOME=" +
                     build + "/shome HOME=/tmp " + build + "/Vorel < " + path + " 2>/dev/null");
}

// Seconds of the timed part of Python text run by Debian's Python.
double run_python(const std::string &text) {
  const char *path = "/tmp/vorel_subscript_bench.py";
  FILE *f = std::fopen(path, "w");
  if (!f) return NAN;
  std::fputs(text.c_str(), f);
  std::fclose(f);
  return last_number(std::string("/usr/bin/python3 ") + path + " 2>/dev/null");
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
  auto want = [&](const char *c) { return only.empty() || only == c; };
  std::map<std::string, double> ours;
  if (want("index")) ours["index"] = bench::best_in_frame(kRounds, [&] { extract({x, idx, drop}); }, ev);
  if (want("logical")) ours["logical"] = bench::best_in_frame(kRounds, [&] {
    ev->_sys_index = 14;  // ">"
    s_object *pos = S_do_op(nullptr, bench::list_of({x, zero}, ev), ev);
    extract({x, pos, drop});
  }, ev);
  if (want("assign")) ours["assign"] = bench::best_in_frame(kRounds, [&] {
    ev->_sys_index = 1;
    S_replace(nullptr, bench::list_of({y, idx, zero}, ev), ev);
  }, ev);
  // One column is about a microsecond: time a thousand (or
  // SUBSCRIPT_BENCH_REPS, for profiling) and report one.
  const char *reps_env = std::getenv("SUBSCRIPT_BENCH_REPS");
  const long reps = reps_env && std::atol(reps_env) > 0 ? std::atol(reps_env) : 1000;
  if (want("column")) ours["column"] = bench::best_in_frame(kRounds, [&] {
    for (long rep = 0; rep < reps; rep++) {
      set_alloc(3, ev);
      extract({m, S_void, j, drop});
      clear_alloc(3, ev);
      set_alloc(2, ev);
    }
  }, ev) / static_cast<double>(reps);
  if (!only.empty()) {
    std::printf("%s %.3e\n", only.c_str(), ours[only]);
    return 0;
  }

  std::map<std::string, double> np = bench::reference_timings(__FILE__, "numpy_subscript.py 2>/dev/null");
  std::printf("bench/subscript: best of %d (seconds); ratio = Vorel / NumPy (goal <= 1.5)\n", kRounds);
  std::printf("engine routines called directly:\n");
  const char *labels[][2] = {{"index", "x[i], 1e6 random indices into 1e7 doubles"},
                             {"logical", "x[x > 0] on 1e7 doubles"},
                             {"assign", "x[i] <- 0, 1e6 random indices"},
                             {"column", "m[, j] on a 2000 x 2000 matrix"}};
  for (auto &l : labels) {
    double o = ours[l[0]];
    auto it = np.find(l[0]);
    if (it != np.end())
      std::printf("  %-44s  Vorel %.3e  NumPy %.3e  ratio %.2f\n", l[1], o, it->second, o / it->second);
    else
      std::printf("  %-44s  Vorel %.3e  (NumPy not available)\n", l[1], o);
  }

  // The same through S code and Python code, in loops inside a function
  // that times itself (the S side by the engine's clock, in hundredths).
  // The S function first writes one element of its own y, so that the copy
  // a local replacement makes is not timed.  The column is taken in calls
  // of a function looping 20000 times.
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
  struct Case {
    const char *label, *s_loop, *py_loop;
    long reps;
  } cases[] = {
      {"x[i], 50 times", "  for(k in 1:50) z <- x[i]\n", "    for k in range(50):\n        z = x[i]\n", 50},
      {"x[x > 0], 20 times", "  for(k in 1:20) z <- x[x > 0]\n",
       "    for k in range(20):\n        z = x[x > 0]\n", 20},
      {"x[i] <- 0, 50 times", "  for(k in 1:50) y[i] <- 0\n", "    for k in range(50):\n        y[i] = 0\n", 50},
      {"m[, j], 1e6 times", "  for(r in 1:50) col(m)\n", "    for r in range(50):\n        col(m)\n", 1000000},
      {"(the loop alone, 1e6 times)", "  for(r in 1:50) empty(m)\n", "    for r in range(50):\n        empty(m)\n",
       1000000},
  };
  std::printf("as S code through Vorel with the S library, against Python loops (best of %d):\n", kRounds);
  for (const Case &c : cases) {
    double s = INFINITY, p = INFINITY;
    for (int r = 0; r < kRounds; r++) {
      s = std::fmin(s, run_vorel(s_setup + c.s_loop + s_done));
      p = std::fmin(p, run_python(py_setup + c.py_loop + py_done));
    }
    std::printf("  %-44s  Vorel %.3e  NumPy %.3e  ratio %.2f\n", c.label, s / c.reps, p / c.reps, s / p);
  }
  return 0;
}
