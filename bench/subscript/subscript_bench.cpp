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
// `Vorel` with the S library, in loops, against the same loops in Python:
// each side is timed as a whole session less the same session without the
// loop, best of three.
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

namespace {

constexpr int kRounds = 5;

// The directory of the build (this program lives in <build>/bench).
std::string build_dir() {
  char exe[4096];
  ssize_t k = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (k <= 0) return "";
  exe[k] = '\0';
  std::string b = exe;
  b = b.substr(0, b.rfind('/'));
  return b.substr(0, b.rfind('/'));
}

double wall(const std::string &cmd) {
  auto t0 = std::chrono::steady_clock::now();
  int rc = std::system(cmd.c_str());
  double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return rc == 0 ? t : NAN;
}

// Seconds of a `Vorel` session reading the text on standard input.
double run_vorel(const std::string &text) {
  static const std::string build = build_dir();
  const char *path = "/tmp/vorel_subscript_bench.S";
  FILE *f = std::fopen(path, "w");
  if (!f) return NAN;
  std::fputs(text.c_str(), f);
  std::fclose(f);
  return wall("mkdir -p /tmp/vorel_subscript_bench/.Data && cd /tmp/vorel_subscript_bench && SHOME=" +
              build + "/shome HOME=/tmp " + build + "/Vorel < " + path + " > /dev/null 2>&1");
}

// Seconds of Debian's Python running the text.
double run_python(const std::string &text) {
  const char *path = "/tmp/vorel_subscript_bench.py";
  FILE *f = std::fopen(path, "w");
  if (!f) return NAN;
  std::fputs(text.c_str(), f);
  std::fclose(f);
  return wall(std::string("/usr/bin/python3 ") + path + " > /dev/null 2>&1");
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

  // The same through S code and Python code, in loops.
  const std::string s_setup =
      "x <- rnorm(1e7)\ni <- as.integer(runif(1e6, 1, 1e7 + 1))\n"
      "m <- matrix(rnorm(4e6), 2000, 2000)\ny <- x\n0\n";
  const std::string py_setup =
      "import numpy as np\nrng = np.random.default_rng(1)\nx = rng.standard_normal(10_000_000)\n"
      "i = rng.integers(0, 10_000_000, 1_000_000)\n"
      "m = np.asfortranarray(rng.standard_normal((2000, 2000)))\ny = x.copy()\n";
  struct Case {
    const char *label, *s_loop, *py_loop;
    long reps;
  } cases[] = {
      {"x[i], 20 times", "for(k in 1:20) z <- x[i]\n", "for k in range(20):\n    z = x[i]\n", 20},
      {"x[x > 0], 20 times", "for(k in 1:20) z <- x[x > 0]\n", "for k in range(20):\n    z = x[x > 0]\n", 20},
      {"x[i] <- 0, 20 times", "for(k in 1:20) y[i] <- 0\n", "for k in range(20):\n    y[i] = 0\n", 20},
      {"m[, j], 1e5 times", "for(k in 1:100000) z <- m[, 1001]\n",
       "for k in range(100000):\n    z = m[:, 1000].copy()\n", 100000},
  };
  double s0 = INFINITY, p0 = INFINITY;
  for (int r = 0; r < 3; r++) {
    s0 = std::fmin(s0, run_vorel(s_setup));
    p0 = std::fmin(p0, run_python(py_setup));
  }
  std::printf("through Vorel with the S library and through Python (sessions less set-up of %.3f s and %.3f s;\n"
              "seconds per operation):\n", s0, p0);
  for (const Case &c : cases) {
    double s = INFINITY, p = INFINITY;
    for (int r = 0; r < 3; r++) {
      s = std::fmin(s, run_vorel(s_setup + c.s_loop) - s0);
      p = std::fmin(p, run_python(py_setup + c.py_loop) - p0);
    }
    std::printf("  %-44s  Vorel %.3e  NumPy %.3e  ratio %.2f\n", c.label, s / c.reps, p / c.reps, s / p);
  }
  return 0;
}
