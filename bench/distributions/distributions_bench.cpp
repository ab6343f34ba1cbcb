// Distribution functions and deviates on ten million values through the
// vectorised routines, against NumPy/SciPy in the same run (Debian's
// /usr/bin/python3, numpy_timings.py kept running beside).  Prints each
// side's best of five rounds or more (BENCH_REPS), the sides taking turns
// round by round after one untimed run each, the ratio ours / theirs and
// each side's spread (its slowest round against its best); BENCH_ROW
// picks rows.
//
// The untimed run pays for faulting in fresh pages for the 80 MB result
// (about 0.35 s on a virtual machine), which both sides then reuse.  Our
// jobs run in an evaluation frame that is cleared afterwards, as a session
// would; large blocks are kept in the C library's heap (as glibc's
// adaptive threshold does for NumPy after its first large free), so the
// later runs reuse them.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "stats/distributions/dispatch.h"
#include "stats/distributions/random.h"
#include "../common/bench_support.h"

namespace {

constexpr long kN = 10000000;

}  // namespace

int main() {
  mallopt(M_MMAP_THRESHOLD, 512 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
  S_init(0, nullptr);
  s_evaluator *ev = S_evaluator;
  auto num = [&](long n, double lo, double hi) {
    s_object *o = alcvec(S_MODE_NUMERIC, n, ev);
    for (long i = 0; i < n; i++) o->value.Double[i] = lo + (hi - lo) * i / (n - 1);
    return o;
  };
  auto scalar = [&](double v) {
    s_object *o = alcvec(S_MODE_NUMERIC, 1, ev);
    o->value.Double[0] = v;
    return o;
  };
  auto list = [&](std::vector<s_object *> v) {
    s_object *o = alcvec(S_MODE_LIST, static_cast<long>(v.size()), ev);
    for (size_t i = 0; i < v.size(); i++) o->value.tree[i] = v[i];
    return o;
  };
  s_object *count = alcvec(S_MODE_INTEGER, 1, ev);
  count->value.Long[0] = kN;
  s_object *x = num(kN, -4, 4), *p = num(kN, 1e-6, 1 - 1e-6), *g = num(kN, 0.01, 20);
  struct Job {
    const char *name;
    s_object *(*routine)(s_object *, s_object *, s_evaluator *);
    int code;
    s_object *args;
  } jobs[] = {
      {"rnorm", S_rfuns, 9, list({count, scalar(0), scalar(1)})},
      {"runif", S_rfuns, 12, list({count, scalar(0), scalar(1)})},
      {"pnorm", S_pfuns, 9, list({x, scalar(0), scalar(1)})},
      {"qnorm", S_qfuns, 9, list({p, scalar(0), scalar(1)})},
      {"pgamma", S_pfuns, 6, list({g, scalar(3.5), scalar(0)})},
  };
  s_int seed = 1;
  setseed(&seed);
  bench::Peer py(__FILE__, "numpy_timings.py");
  bench::print_heading("Vorel (s)", "NumPy (s)");
  for (auto &j : jobs) {
    if (!bench::row_wanted(j.name)) continue;
    auto ours = [&] {
      ev->_sys_index = j.code;
      const long old = set_alloc(1, ev);
      s_object *r = nullptr;
      double t = bench::seconds([&] { r = j.routine(nullptr, j.args, ev); });
      if (r->length != kN) std::fprintf(stderr, "%s: wrong length\n", j.name);
      clear_alloc(1, ev);
      set_alloc(old, ev);
      return t;
    };
    auto [a, b] = bench::compare(bench::reps(), ours, [&] { return py.time(j.name); });
    bench::print_row(j.name, a, b);
  }
  return 0;
}
