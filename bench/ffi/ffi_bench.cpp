// bench/ffi — the cost of .C calls through S_interface.
//
// A million calls of a routine with three arguments, and one call with a
// ten-million-element double vector that only the caller holds (it must be
// passed without a copy).  For comparison, the same routine is called from
// Python through ctypes (the usual way to reach compiled code from Python).
// Then the same from S code: the built engine runs S scripts that call the
// routine in a for loop, timed against the same loop without the call.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <climits>

#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/interface/loader.h"
#include "core/interface/marshal.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"

namespace {
const char *kSource =
    "void add3(double *a, double *b, double *c) { *c = *a + *b; }\n"
    "void scale(double *x, long *n) { for (long i = 0; i < *n; i++) x[i] *= 2; }\n";

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

s_object *number(double v, s_evaluator *ev) {
  s_object *h = alcvec(S_MODE_NUMERIC, 1, ev);
  h->value.Double[0] = v;
  return h;
}

// The argument list of .C(routine, args..., NAOK, special, DUP, classes).
s_object *arglist(const char *routine, std::initializer_list<s_object *> a, s_evaluator *ev) {
  long n = (long)a.size();
  s_object *args = alcvec(S_MODE_LIST, n + 5, ev);
  s_object *name = alcvec(S_MODE_CHARACTER, 1, ev);
  name->value.Char[0] = c_s_cpy(routine, ev);
  args->value.tree[0] = name;
  long i = 1;
  for (s_object *x : a) args->value.tree[i++] = x;
  args->value.tree[n + 1] = alcvec(S_MODE_LOGICAL, 0, ev);
  args->value.tree[n + 2] = number(0, ev);
  args->value.tree[n + 3] = alcvec(S_MODE_LOGICAL, 0, ev);
  args->value.tree[n + 4] = alcvec(S_MODE_CHARACTER, 0, ev);
  return args;
}

// Wall time of the engine running an S script (output discarded), or -1.
double run_S(const std::string &vorel, const std::string &shome, const std::string &dir, const char *tag,
             const std::string &script) {
  std::string file = dir + "/" + tag + ".S";
  FILE *f = std::fopen(file.c_str(), "w");
  if (!f) return -1;
  std::fputs(script.c_str(), f);
  std::fclose(f);
  std::string cmd = "cd " + dir + " && SHOME=" + shome + " " + vorel + " < " + file + " > " + dir + "/" + tag + ".out 2>&1";
  auto t0 = std::chrono::steady_clock::now();
  int rc = std::system(cmd.c_str());
  double t = seconds_since(t0);
  return rc == 0 ? t : -1;
}

// The shortest of three runs (the machine may be shared), or -1.
double best_run(const std::string &vorel, const std::string &shome, const std::string &dir, const char *tag,
                const std::string &script) {
  double best = -1;
  for (int k = 0; k < 3; k++) {
    double t = run_S(vorel, shome, dir, tag, script);
    if (t < 0) return -1;
    if (best < 0 || t < best) best = t;
  }
  return best;
}

// The build directory: the bench program lives in <build>/bench.
std::string build_dir() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  std::string p(path, (size_t)n);
  p = p.substr(0, p.rfind('/'));
  return p.substr(0, p.rfind('/'));
}
}  // namespace

int main() {
  char dir[] = "/tmp/vorel_ffi_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  std::string src = std::string(dir) + "/fix.c", lib = std::string(dir) + "/libfix.so";
  FILE *f = std::fopen(src.c_str(), "w");
  std::fputs(kSource, f);
  std::fclose(f);
  if (std::system(("cc -O2 -shared -fPIC -o " + lib + " " + src).c_str()) != 0) return 1;

  S_init(0, nullptr);
  s_evaluator *ev = S_evaluator;
  ev->_sys_index = (int)S_INTERFACE_OP(2, 0);
  if (!dl_open_library(lib.c_str(), nullptr, 1, ev)) return 1;

  // A million small calls, in batches inside a scratch frame so storage is reclaimed.
  const long calls = 1000000, batch = 10000;
  long frame = 1;
  auto t0 = std::chrono::steady_clock::now();
  for (long done = 0; done < calls; done += batch) {
    long old = set_alloc(frame, ev);
    s_object *args = arglist("add3", {number(1.5, ev), number(2.25, ev), number(0, ev)}, ev);
    for (long k = 0; k < batch; k++) S_interface(nullptr, args, ev);
    clear_alloc(frame, ev);
    set_alloc(old, ev);
  }
  double small = seconds_since(t0);
  std::printf("ffi: %ld .C calls of a 3-argument routine: %.3f s, %.0f ns per call\n", calls, small,
              small / calls * 1e9);

  // One call with ten million doubles held only by the caller.
  long old = set_alloc(frame, ev);
  const long big = 10000000;
  s_object *x = alcvec(S_MODE_NUMERIC, big, ev);
  for (long i = 0; i < big; i++) x->value.Double[i] = (double)i;   // a vector with values, pages touched
  s_object *nn = alcvec(S_MODE_INTEGER, 1, ev);
  nn->value.Long[0] = big;
  s_object *args = arglist("scale", {x, nn}, ev);
  t0 = std::chrono::steady_clock::now();
  s_object *r = S_interface(nullptr, args, ev);
  double one = seconds_since(t0);
  bool same = r->value.tree[0]->value.Double == x->value.Double;
  std::printf("ffi: one .C call with %ld doubles: %.3f ms (%s)\n", big, one * 1e3,
              same ? "passed in place, no copy" : "COPIED");
  clear_alloc(frame, ev);
  set_alloc(old, ev);

  // The same small routine through Python's ctypes, for comparison.
  std::string py =
      "/usr/bin/python3 -c \"import ctypes,time\n"
      "l=ctypes.CDLL('" + lib + "')\n"
      "a=ctypes.c_double(1.5);b=ctypes.c_double(2.25);c=ctypes.c_double(0)\n"
      "pa,pb,pc=ctypes.byref(a),ctypes.byref(b),ctypes.byref(c)\n"
      "f=l.add3;n=200000;t=time.perf_counter()\n"
      "for i in range(n): f(pa,pb,pc)\n"
      "print((time.perf_counter()-t)/n*1e9)\"";
  FILE *p = popen(py.c_str(), "r");
  double py_ns = 0;
  if (p && std::fscanf(p, "%lf", &py_ns) == 1 && py_ns > 0)
    std::printf("ffi: Python ctypes call of the same routine: %.0f ns per call; ratio (Vorel/Python) %.2f\n", py_ns,
                small / calls * 1e9 / py_ns);
  if (p) pclose(p);

  // From S code: the loop alone, the loop with a .C call, and one call with a fresh
  // vector of ten million doubles against making the vector alone.
  std::string build = build_dir(), vorel = build + "/Vorel", shome = build + "/shome";
  if (access(vorel.c_str(), X_OK) == 0) {
    // The engine keeps what a top-level loop allocates until the loop ends, so the cost per
    // step grows with the count: two counts are shown, and an S function that returns a
    // list of its arguments (what .C does apart from the call) as a second baseline.
    std::string head = "z <- dyn.load(\"" + lib + "\")\na <- 1.5\nb <- 2.25\nc0 <- as.double(0)\n"
                       "f <- function(NAME, ..., NAOK = F, specialsok = F, COPY = NULL, CLASSES = NULL) list(...)\n";
    for (long n : {20000L, 200000L}) {
      std::string loop = "for (i in 1:" + std::to_string(n) + ") ";
      double base = best_run(vorel, shome, dir, "base", head + loop + "r <- c0\n");
      double list = best_run(vorel, shome, dir, "list", head + loop + "r <- f(\"add3\", a, b, c0)\n");
      double withc = best_run(vorel, shome, dir, "calls", head + loop + "r <- .C(\"add3\", a, b, c0)\n");
      if (base > 0 && list > 0 && withc > 0)
        std::printf("ffi: from S, %ld loop steps: %.0f ns per .C call beyond the bare loop, %.0f ns per call of an "
                    "S function of the same arguments returning list(...)\n",
                    n, (withc - base) / n * 1e9, (list - base) / n * 1e9);
    }
    // Inside a function, so that nothing is committed to the working database at the end.
    std::string bighead = "z <- dyn.load(\"" + lib + "\")\nn <- 10000000\n";
    double make = best_run(vorel, shome, dir, "make", bighead + "g <- function() { x <- as.double(1:n); 1 }\nz <- g()\n");
    double call = best_run(vorel, shome, dir, "big",
                        bighead + "g <- function() { r <- .C(\"scale\", x = as.double(1:n), n); 1 }\nz <- g()\n");
    if (make > 0 && call > 0)
      std::printf("ffi: from S, one .C call with a fresh vector of 10000000 doubles: %.1f ms beyond making it\n",
                  (call - make) * 1e3);
  } else {
    std::printf("ffi: %s not built; the S-level runs are skipped\n", vorel.c_str());
  }
  std::system((std::string("rm -rf ") + dir).c_str());
  return 0;
}
