// Evaluator benchmark: S programs run through the engine's evaluator and, in
// the same run, the equivalent Python 3 programs (Debian's /usr/bin/python3);
// each S time is reported as a ratio to the Python time (below 1 is faster).
//
// The first table drives the evaluator directly: the harness starts the
// engine, defines the few operators the programs use exactly as the S
// library does (closures over the engine's S_do_op and S_colon), plus a
// wrapper of one formal over a routine of its own, and runs each program as
// one top-level task, timed inside the process.  The second table runs
// programs through the `Vorel` program with the S library of the build,
// timing the whole session less an empty one (less a session of the
// set-up alone for a program with set-up text); its programs are ten times
// larger (fib(30)) so that the start-up's spread does not swamp them.
// It ends with method dispatch: an old-style generic with a cached method
// against a Python method call, and a two-argument signature generic (an
// exact and an inherited match) against functools.singledispatch.  Goal:
// no slower than Python.  Last, a list nested one level per assignment at
// sizes 2000 to 32000, whose time must grow as the size
// (EVAL_BENCH_ONLY=nested runs these rows alone).
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/databases/lookup.h"
#include "core/evaluator/compiled.h"
#include "core/evaluator/debug/profile.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/startup.h"
#include "core/interface/registry.h"
#include "core/memory/alloc.h"
#include "core/memory/refcount.h"
#include "core/parse/driver.h"
#include "../common/bench_support.h"

namespace {

double num(s_object *x) {
  if (x->mode == S_MODE_NUMERIC) return x->value.Double[0];
  return static_cast<double>(x->value.Long[0]);
}

s_object *b_identity(s_object *, s_object *args, s_evaluator *) { return args->value.tree[0]; }

void reg(const char *name, s_internal_routine fn, s_evaluator *ev) {
  s_get_entry_point(name, INTF_INTERNAL, ev)->ep_func = reinterpret_cast<void *>(fn);
}

// The library's own definitions of the operators the programs use.
const char *prelude =
    "\"+\" <- function(e1, e2) .Internal(e1 + e2, \"S_do_op\", T, 5)\n"
    "\"-\" <- function(e1, e2) .Internal(e1 - e2, \"S_do_op\", T, 6)\n"
    "\"<\" <- function(e1, e2) .Internal(e1 < e2, \"S_do_op\", T, 11)\n"
    "\":\" <- function(from, to) .Internal(from:to, \"S_colon\", T, 0)\n";

// Runs S text as one task and returns the seconds taken by its last expression.
double run_s(const std::string &text, std::string *value) {
  s_evaluator *ev = S_evaluator;
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  s_object *pre = parse_text(prelude, -1, ev);
  s_object *exprs = parse_text(text.c_str(), -1, ev);
  set_perm_ref(pre, cons_frame, ev);
  set_perm_ref(exprs, cons_frame, ev);
  set_alloc(prev, ev);
  double seconds = 0;
  try {
    eval_init(ev);
    for (long i = 0; i < pre->length; i++) Eval(pre->value.tree[i], 1, ev);
    for (long i = 0; i < exprs->length; i++) {
      auto t0 = std::chrono::steady_clock::now();
      s_object *v = Eval(exprs->value.tree[i], 1, ev);
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      if (value && v && (v->mode == S_MODE_NUMERIC || v->mode == S_MODE_INTEGER) && v->length > 0) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", num(v));
        *value = buf;
      }
    }
    eval_close(0, ev);
  } catch (s_unwind &u) {
    std::fprintf(stderr, "S program failed: %s", ev->_save_error_buf);
    eval_close(u.status, ev);
    return NAN;
  }
  return seconds;
}

// The run's scratch directory (made at the first use): the Python programs
// and the sessions' working data go there.
const std::string &scratch() {
  static const std::string dir = bench::scratch_dir("vorel_eval_bench_");
  return dir;
}

// Runs a Python program that prints the seconds its timed part took.
double run_python(const std::string &setup, const std::string &timed) {
  std::string prog = "import time\n" + setup + "\nt0 = time.perf_counter()\n" + timed +
                     "\nprint(time.perf_counter() - t0)\n";
  // in the run's own directory: several benches may run at once on the machine
  std::string path = scratch() + "/timed.py";
  FILE *f = std::fopen(path.c_str(), "w");
  if (!f) return NAN;
  std::fputs(prog.c_str(), f);
  std::fclose(f);
  FILE *p = popen(("/usr/bin/python3 " + path).c_str(), "r");
  if (!p) return NAN;
  double t = NAN;
  if (std::fscanf(p, "%lf", &t) != 1) t = NAN;
  pclose(p);
  return t;
}

// Seconds of a `Vorel` session reading the text on standard input.
double run_vorel(const std::string &text) {
  static std::string build;
  if (build.empty()) {
    char exe[4096];
    ssize_t k = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (k <= 0) return NAN;
    exe[k] = '\0';
    build = exe;
    build = build.substr(0, build.rfind('/'));
    build = build.substr(0, build.rfind('/'));
  }
  // the run's own directory (the session's working data is kept there)
  static std::string dir;
  if (dir.empty()) {
    dir = scratch();
    mkdir((dir + "/.Data").c_str(), 0700);
  }
  std::string file = dir + "/program.S";
  const char *path = file.c_str();
  FILE *f = std::fopen(path, "w");
  if (!f) return NAN;
  std::fputs(text.c_str(), f);
  std::fclose(f);
  std::string cmd = "cd " + dir + " && SHOME=" + build + "/shome HOME=" + dir + " " + build + "/Vorel < " +
                    path + " > /dev/null 2>&1";
  auto t0 = std::chrono::steady_clock::now();
  int rc = std::system(cmd.c_str());
  double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return rc == 0 ? t : NAN;
}

// A list nested one level per assignment, at the top level: each step must
// cost the same whatever the depth reached, so that the time grows as n (a
// ratio near 2 per doubling).  The best of three sessions per size, less
// the start-up.
void nested_rows(double empty) {
  std::printf("\nnested list building, l <- list(l) n times (start-up of %.3f s taken off)\n", empty);
  std::printf("%-36s %10s %10s\n", "n", "S (s)", "t(n)/t(n/2)");
  double prev = NAN;
  for (long depth = 2000; depth <= 32000; depth *= 2) {
    std::string text = "l <- NULL\nfor (i in 1:" + std::to_string(depth) + ") l <- list(l)\n0\n";
    double s = INFINITY;
    for (int r = 0; r < 3; r++) s = std::fmin(s, run_vorel(text) - empty);
    std::printf("%-36ld %10.3f %10.2f\n", depth, s, s / prev);
    prev = s;
  }
}

struct Program {
  const char *key;  // its name in BENCH_ROW
  const char *label;
  std::string s_setup, s_timed, py_setup, py_timed;
};

}  // namespace

int main() {
  S_init(0, nullptr);
  s_evaluator *ev = S_evaluator;
  first_init_data(ev);
  frames_init(ev, ev);
  reg("b_identity", b_identity, ev);

  // EVAL_BENCH_N scales the loops (default 1000000), for profiling runs;
  // EVAL_BENCH_ONLY=k runs program k alone without Python; EVAL_BENCH_FIB
  // sets the argument of fib; EVAL_BENCH_DISPATCH set runs the method
  // dispatch rows alone (with Python).
  const char *n_env = std::getenv("EVAL_BENCH_N");
  std::string n = n_env && *n_env ? n_env : "1000000";
  const char *fib_env = std::getenv("EVAL_BENCH_FIB");
  std::string fib_n = fib_env && *fib_env ? fib_env : n_env && *n_env ? "18" : "22";
  const Program programs[] = {
      {"calls", "1e6 calls of function(x) x", "f <- function(x) x\n", "for (i in 1:" + n + ") f(i)",
       "def f(x):\n    return x\n", "for i in range(1, " + n + " + 1):\n    f(i)"},
      {"loop", "for (i in 1:1e6) s <- s + i", "s <- 0\n", "for (i in 1:" + n + ") s <- s + i", "s = 0\n",
       "for i in range(1, " + n + " + 1):\n    s = s + i"},
      {"fib", "recursive fib(22)",
       "fib <- function(n) if (n < 2) n else fib(n - 1) + fib(n - 2)\n", "fib(" + fib_n + ")",
       "def fib(n):\n    return n if n < 2 else fib(n - 1) + fib(n - 2)\n", "fib(" + fib_n + ")"},
      {"quickcall", "1e6 calls of a quick-call wrapper",
       "g <- function(x) .Internal(g(x), \"b_identity\", T, 0)\n", "for (i in 1:" + n + ") g(i)",
       "import operator\ndef g(x):\n    return operator.pos(x)\n",
       "for i in range(1, " + n + " + 1):\n    g(i)"},
  };
  const char *only = std::getenv("EVAL_BENCH_ONLY");
  // EVAL_BENCH_ONLY=nested: the nested list rows alone
  if (only && std::strcmp(only, "nested") == 0) {
    double empty = INFINITY;
    for (int r = 0; r < 3; r++) empty = std::fmin(empty, run_vorel("0\n"));
    nested_rows(empty);
    return 0;
  }
  const char *dispatch_env = std::getenv("EVAL_BENCH_DISPATCH");
  const bool dispatch_only = dispatch_env && *dispatch_env;
  // BENCH_ROW picks rows by their keys (and "profiler", "nested")
  const char *heading = "%-36s %10s %10s %8s %8s %8s\n", *line = "%-36s %10.3f %10.3f %8.2f %7.0f%% %7.0f%%\n";
  if (!dispatch_only) std::printf(heading, "program", "S (s)", "Python (s)", "ratio", "spread", "(Python)");
  // the best of five rounds or more, the two sides in turns
  const int rounds = only ? 1 : bench::reps();
  int k = 0;
  for (const Program &p : programs) {
    if (dispatch_only) break;
    if (only && std::atoi(only) != ++k) continue;
    if (!only && !bench::row_wanted(p.key)) continue;
    std::string value;
    bench::Times s, py;
    for (int r = 0; r < rounds; r++) {
      s.add(run_s(p.s_setup + p.s_timed, &value));
      if (!only) py.add(run_python(p.py_setup, p.py_timed));
    }
    std::printf(line, p.label, s.best, py.best, s.best / py.best, 100 * s.spread(), 100 * py.spread());
  }
  if (only) return 0;

  // The profiler: a recursive fib with profiling on (its call tree and
  // allocation lines written to /dev/null) against the same with it off;
  // the goal is a ratio of at most 3.  Compiled evaluation reports its
  // frames itself and stays on; the second row is the same with compiled
  // evaluation off, every expression through Eval.
  if (!dispatch_only && bench::row_wanted("profiler")) {
    std::string fib_p = std::to_string(std::atol(fib_n.c_str()) + 3);
    std::string text = "fib <- function(n) if (n < 2) n else fib(n - 1) + fib(n - 2)\nfib(" + fib_p + ")";
    char devnull[] = "/dev/null";
    char *dn = devnull;
    s_set_profile_output(&dn);
    double off = INFINITY, on = INFINITY, off_u = INFINITY, on_u = INFINITY;
    for (int r = 0; r < rounds; r++) {
      off = std::fmin(off, run_s(text, nullptr));
      s_set_profile_mode();
      on = std::fmin(on, run_s(text, nullptr));
      s_reset_profile_mode();
      ++compiled_off;
      off_u = std::fmin(off_u, run_s(text, nullptr));
      s_set_profile_mode();
      on_u = std::fmin(on_u, run_s(text, nullptr));
      s_reset_profile_mode();
      --compiled_off;
    }
    s_reset_profile_output();
    std::printf("\n%-36s %10s %10s %8s\n", "profiler", "on (s)", "off (s)", "ratio");
    std::string label = "recursive fib(" + fib_p + ")";
    std::printf("%-36s %10.3f %10.3f %8.2f\n", label.c_str(), on, off, on / off);
    label += ", uncompiled";
    std::printf("%-36s %10.3f %10.3f %8.2f\n", label.c_str(), on_u, off_u, on_u / off_u);
  }

  // Through the session, with the S library: the best of five sessions,
  // less the best of five empty ones, over programs ten times larger.  The
  // engine and Python take turns, round by round: on this kind of machine
  // a process's speed moves by up to half from minute to minute, and five
  // turns each give both sides their quick spells.
  std::string n10 = std::to_string(std::atol(n.c_str()) * 10);
  std::string n10th = std::to_string(std::atol(n.c_str()) / 10);
  std::string fib10 = std::to_string(std::atol(fib_n.c_str()) + 8);
  const Program library_programs[] = {
      {"calls10", "1e7 calls of function(x) x", "", "f <- function(x) x\nfor (i in 1:" + n10 + ") f(i)\n",
       "def f(x):\n    return x\n", "for i in range(1, " + n10 + " + 1):\n    f(i)"},
      {"loop10", "for (i in 1:1e7) s <- s + i", "", "s <- 0\nfor (i in 1:" + n10 + ") s <- s + i\n", "s = 0\n",
       "for i in range(1, " + n10 + " + 1):\n    s = s + i"},
      {"fib30", "recursive fib(30)", "",
       "fib <- function(n) if (n < 2) n else fib(n - 1) + fib(n - 2)\nfib(" + fib10 + ")\n",
       "def fib(n):\n    return n if n < 2 else fib(n - 1) + fib(n - 2)\n", "fib(" + fib10 + ")"},
      {"subscript", "1e7 times x[500] of 1:1000", "",
       "x <- 1:1000\nfor (i in 1:" + n10 + ") s <- x[500]\n", "x = list(range(1, 1001))\n",
       "for i in range(1, " + n10 + " + 1):\n    s = x[499]"},
      // a library function of one formal over a routine: the quick call's
      // usual wrapper (compiled in a loop like this one)
      {"abs", "1e7 times abs(i)", "", "for (i in 1:" + n10 + ") abs(i)\n", "",
       "for i in range(1, " + n10 + " + 1):\n    abs(i)"},
      // a function with a scalar local (compiled: the local is a slot of its own)
      {"local", "1e6 calls of function(x) { y <- x; y }", "",
       "g <- function(x) { y <- x; y }\nfor (i in 1:" + n + ") g(i)\n",
       "def g(x):\n    y = x\n    return y\n", "for i in range(1, " + n + " + 1):\n    g(i)"},
      // the usual S-library function: three local assignments, a .C call
      // of a compiled routine and a list result; beside it the same in
      // Python calling the same BLAS routine through ctypes, then with NumPy
      {"dotC", "1e5 calls: 3 locals, .C, list (ctypes)", "",
       "f <- function(x) { n <- length(x); a <- 2 * n; y <- .C(\"dscal_\", as.integer(n), as.double(a), "
       "as.double(x), as.integer(1))[[3]]; list(n = n, a = a, y = y) }\nx <- as.double(1:10)\n"
       "for (i in 1:" + n10th + ") f(x)\n",
       "import ctypes, ctypes.util\nblas = ctypes.CDLL(ctypes.util.find_library('blas'))\n"
       "def f(x):\n    n = len(x)\n    a = 2.0 * n\n    buf = (ctypes.c_double * n)(*x)\n"
       "    blas.dscal_(ctypes.byref(ctypes.c_int(n)), ctypes.byref(ctypes.c_double(a)), buf, "
       "ctypes.byref(ctypes.c_int(1)))\n    y = list(buf)\n    return {'n': n, 'a': a, 'y': y}\n"
       "x = [float(v) for v in range(1, 11)]\n",
       "for i in range(1, " + n10th + " + 1):\n    f(x)"},
      {"dotC_numpy", "1e5 calls: 3 locals, .C, list (NumPy)", "",
       "f <- function(x) { n <- length(x); a <- 2 * n; y <- .C(\"dscal_\", as.integer(n), as.double(a), "
       "as.double(x), as.integer(1))[[3]]; list(n = n, a = a, y = y) }\nx <- as.double(1:10)\n"
       "for (i in 1:" + n10th + ") f(x)\n",
       "import numpy as np\n"
       "def f(x):\n    n = len(x)\n    a = 2.0 * n\n    y = np.multiply(np.asarray(x, dtype=float), a)\n"
       "    return {'n': n, 'a': a, 'y': y}\n"
       "x = np.arange(1.0, 11.0)\n",
       "for i in range(1, " + n10th + " + 1):\n    f(x)"},
      // method dispatch: an old-style generic whose method is cached after
      // the first call, beside a Python method call
      {"generic", "1e6 calls of an old-style generic",
       "area <- function(s) UseMethod(\"area\")\narea.sq <- function(s) 1\nx <- structure(1, class = \"sq\")\n",
       "for (i in 1:" + n + ") area(x)\n",
       "class Sq:\n    def area(self):\n        return 1\nx = Sq()\n",
       "for i in range(1, " + n + " + 1):\n    x.area()"},
      // a two-argument signature generic, an exact and an inherited match,
      // beside functools.singledispatch on the first argument
      {"signature", "1e6 signature calls, exact match",
       "setClass(\"A\", representation(x = \"numeric\"))\nsetClass(\"B\", representation(\"A\"))\n"
       "setGeneric(\"comb\", function(e1, e2) standardGeneric(\"comb\"))\n"
       "setMethod(\"comb\", signature(\"A\", \"A\"), function(e1, e2) 1)\n"
       "a <- new(\"A\", x = 1)\n",
       "for (i in 1:" + n + ") comb(a, a)\n",
       "from functools import singledispatch\nclass A: pass\nclass B(A): pass\n"
       "@singledispatch\ndef comb(e1, e2):\n    return 0\n@comb.register\ndef _(e1: A, e2):\n    return 1\na = A()\n",
       "for i in range(1, " + n + " + 1):\n    comb(a, a)"},
      {"signature_inherited", "1e6 signature calls, inherited match",
       "setClass(\"A\", representation(x = \"numeric\"))\nsetClass(\"B\", representation(\"A\"))\n"
       "setGeneric(\"comb\", function(e1, e2) standardGeneric(\"comb\"))\n"
       "setMethod(\"comb\", signature(\"A\", \"A\"), function(e1, e2) 1)\n"
       "a <- new(\"A\", x = 1)\nb <- new(\"B\", x = 2)\n",
       "for (i in 1:" + n + ") comb(b, a)\n",
       "from functools import singledispatch\nclass A: pass\nclass B(A): pass\n"
       "@singledispatch\ndef comb(e1, e2):\n    return 0\n@comb.register\ndef _(e1: A, e2):\n    return 1\na = A()\nb = B()\n",
       "for i in range(1, " + n + " + 1):\n    comb(b, a)"},
  };
  bool any_session_row = bench::row_wanted("nested");
  for (const Program &p : library_programs) any_session_row |= bench::row_wanted(p.key);
  if (!any_session_row) {
    bench::remove_scratch(scratch());
    return 0;
  }
  const int session_rounds = bench::reps();
  double empty = INFINITY;
  for (int r = 0; r < session_rounds; r++) empty = std::fmin(empty, run_vorel("0\n"));
  std::printf("\nthrough Vorel with the S library (start-up of %.3f s taken off)\n", empty);
  std::printf(heading, "program", "S (s)", "Python (s)", "ratio", "spread", "(Python)");
  for (const Program &p : library_programs) {
    if (dispatch_only && !std::strstr(p.label, "generic") && !std::strstr(p.label, "signature")) continue;
    if (!bench::row_wanted(p.key)) continue;
    // a program with set-up text: less a session of the set-up alone
    double base = empty;
    if (!p.s_setup.empty()) {
      base = INFINITY;
      for (int r = 0; r < session_rounds; r++) base = std::fmin(base, run_vorel(p.s_setup));
    }
    bench::Times s, py;
    for (int r = 0; r < session_rounds; r++) {
      s.add(run_vorel(p.s_setup + p.s_timed) - base);
      py.add(run_python(p.py_setup, p.py_timed));
    }
    std::printf(line, p.label, s.best, py.best, s.best / py.best, 100 * s.spread(), 100 * py.spread());
  }

  if (!dispatch_only && bench::row_wanted("nested")) nested_rows(empty);
  bench::remove_scratch(scratch());
  return 0;
}
