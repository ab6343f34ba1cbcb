// bench/java — the cost of calling Java from S and of moving vectors across.
//
// In the engine's process (the engine started here, its routine called
// directly): 10^5 calls of java.lang.Math.max(double, double), the time per
// call; and a 10^6-element double vector sent to a Java method that returns
// its array (S to Java and back: 16 MB moved), in MB/s and as a ratio to
// two plain memory copies of the same bytes into buffers already in memory
// (each round's result is given back, so both sides reuse warm storage) and,
// for the record, into freshly mapped buffers, which pay every page fault.
// From S (whole `Vorel` sessions, the VM started in both): 10^5 calls
// through java.call less the same loop without the call, per call; the
// loop's own cost per iteration is shown too.
// Goals: under 5 microseconds per call; conversion within 2x of memcpy.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "../common/bench_support.h"
#include "core/connections/connection.h"
#include "core/evaluator/errors.h"
#include "core/memory/append.h"

extern "C" {
s_object *S_call_java_method(s_object *, s_object *, s_object *, s_object *, s_object *);
s_object *S_java_attach_class_path(s_object *, s_object *);
}

namespace {

double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

s_object *str(const std::string &s, s_evaluator *ev) {
  s_object *v = alcvec(S_MODE_CHARACTER, 1, ev);
  v->value.Char[0] = c_s_cpy(s.c_str(), ev);
  return v;
}

}  // namespace

int main() {
  std::string build = bench::build_dir();
  setenv("TOVAN_JAVA_CLASSPATH", (build + "/shome/java/classes").c_str(), 1);
  S_newio_initialize();
  S_init(0, nullptr);
  s_evaluator *ev = S_evaluator;
  connections_ready(ev);

  s_object *no = alcvec(S_MODE_LOGICAL, 1, ev);
  no->value.Long[0] = 0;
  s_object *math = str("java/lang/Math", ev), *max = str("max", ev), *dd = str("(DD)D", ev);
  s_object *args = alcvec(S_MODE_LIST, 2, ev);
  for (int i = 0; i < 2; i++) {
    args->value.tree[i] = alcvec(S_MODE_NUMERIC, 1, ev);
    args->value.tree[i]->value.Double[0] = 1.5 + i;
  }
  double per_call = NAN, mbs = NAN, ratio = NAN;
  try {
    S_java_attach_class_path(str(build + "/fixtures/java", ev), no);
    for (int i = 0; i < 20000; i++) S_call_java_method(math, max, dd, args, no);
    const int n = 100000;
    double best = INFINITY;
    for (int round = 0; round < 3; round++) {
      auto t0 = std::chrono::steady_clock::now();
      for (int i = 0; i < n; i++) S_call_java_method(math, max, dd, args, no);
      best = std::min(best, since(t0));
    }
    per_call = best / n * 1e6;

    const long len = 1000000;
    s_object *x = alcvec(S_MODE_NUMERIC, len, ev);
    for (long i = 0; i < len; i++) x->value.Double[i] = 0.5 * static_cast<double>(i);
    s_object *xl = alcvec(S_MODE_LIST, 1, ev);
    xl->value.tree[0] = x;
    s_object *fix = str("JFix", ev), *da = str("da", ev), *sig = str("([D)[D", ev);
    double conv = INFINITY;
    for (int round = 0; round < 5; round++) {
      auto t0 = std::chrono::steady_clock::now();
      s_object *r = S_call_java_method(fix, da, sig, xl, no);
      conv = std::min(conv, since(t0));
      if (r->length != len || r->value.Double[len - 1] != x->value.Double[len - 1]) {
        std::fprintf(stderr, "round trip changed the vector\n");
        return 1;
      }
      // Give the result back as a loop reassigning it would, so each round
      // reuses storage already in memory, like the yardstick below.
      S_free_values(r, S_FRAME_NOT_KNOWN, 1, ev);
    }
    // Two copies into new buffers: each round maps fresh anonymous pages and
    // unmaps them after, so every page is faulted in and zeroed by the kernel
    // as a new vector's pages are (malloc would hand back the pages freed in
    // the round before).
    const size_t bytes = len * sizeof(double);
    double copy = INFINITY;
    for (int round = 0; round < 5; round++) {
      auto t0 = std::chrono::steady_clock::now();
      void *a = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      void *b = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (a == MAP_FAILED || b == MAP_FAILED) return 1;
      std::memcpy(a, x->value.Double, bytes);
      std::memcpy(b, a, bytes);
      copy = std::min(copy, since(t0));
      munmap(a, bytes);
      munmap(b, bytes);
    }
    // the same copies into buffers already in memory: memcpy's own speed
    std::vector<double> ta(static_cast<size_t>(len), 1.0), tb(static_cast<size_t>(len), 2.0);
    double touched = INFINITY;
    for (int round = 0; round < 5; round++) {
      auto t0 = std::chrono::steady_clock::now();
      std::memcpy(ta.data(), x->value.Double, len * sizeof(double));
      std::memcpy(tb.data(), ta.data(), len * sizeof(double));
      touched = std::min(touched, since(t0));
    }
    mbs = 2.0 * len * sizeof(double) / conv / 1e6;
    ratio = conv / copy;
    std::printf("in process: %.3f us per call of Math.max(double, double)  (goal < 5)\n", per_call);
    std::printf("in process: 10^6 doubles to Java and back in %.2f ms, %.0f MB/s; "
                "two memcpy into freshly mapped buffers %.2f ms; ratio %.2f\n",
                conv * 1e3, mbs, copy * 1e3, ratio);
    std::printf("in process: two memcpy into buffers already in memory %.2f ms; ratio %.2f  (goal <= 2)\n",
                touched * 1e3, conv / touched);
  } catch (s_unwind &) {
    std::fprintf(stderr, "Java call failed: %s\n", ev->_save_error_buf ? ev->_save_error_buf : "?");
    return 1;
  }

  char tmpl[] = "/tmp/vorel_java_bench.XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string dir = tmpl;
  std::string start = "invisible(java.call(\"java/lang/Math\", \"max\", \"(DD)D\", list(1.5, 2.5)))\n";
  std::string with = start + "for(i in 1:100000) java.call(\"java/lang/Math\", \"max\", \"(DD)D\", list(1.5, 2.5))\n";
  std::string without = start + "for(i in 1:100000) list(1.5, 2.5)\n";
  double tw = INFINITY, to = INFINITY;
  for (int round = 0; round < 3; round++) {
    tw = std::min(tw, bench::run_vorel(dir, with));
    to = std::min(to, bench::run_vorel(dir, without));
  }
  std::string rm = "rm -rf " + dir;
  if (std::system(rm.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir.c_str());
  std::printf("from S: %.3f us per java.call of Math.max (loop excluded); the loop alone %.3f us per iteration\n",
              (tw - to) / 1e5 * 1e6, to / 1e5 * 1e6);
  return 0;
}
