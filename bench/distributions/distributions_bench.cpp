// Distribution functions and deviates on ten million values through the
// vectorised routines, against NumPy/SciPy in the same run (Debian's
// /usr/bin/python3).  Prints seconds and the ratio ours / theirs.
//
// Each job runs once untimed and then kRuns times on both sides, and the
// best time counts (the machine is shared; the best run is the one least
// disturbed).  The untimed run pays for faulting in fresh pages for the
// 80 MB result (about 0.35 s on a virtual machine), which both sides then
// reuse.  Our jobs run in an
// evaluation frame that is cleared afterwards, as a session would; large
// blocks are kept in the C library's heap (as glibc's adaptive threshold
// does for NumPy after its first large free), so the second run reuses them.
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

namespace {

constexpr long kN = 10000000;
constexpr int kRuns = 5;

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Times for the same five jobs in NumPy/SciPy, one per line.
std::vector<double> python_times() {
  const char *script =
      "import time, numpy as np\n"
      "from scipy import special, stats\n"
      "n = 10**7\n"
      "rng = np.random.default_rng(1)\n"
      "x = np.linspace(-4, 4, n); p = np.linspace(1e-6, 1 - 1e-6, n); g = np.linspace(0.01, 20, n)\n"
      "def t(f):\n"
      "    f(); best = 1e9\n"
      "    for i in range(5):\n"
      "        t0 = time.perf_counter(); f(); best = min(best, time.perf_counter() - t0)\n"
      "    return best\n"
      "print(t(lambda: rng.standard_normal(n)))\n"
      "print(t(lambda: rng.random(n)))\n"
      "print(t(lambda: special.ndtr(x)))\n"
      "print(t(lambda: special.ndtri(p)))\n"
      "print(t(lambda: special.gammainc(3.5, g)))\n";
  std::string cmd = "/usr/bin/python3 -c '" + std::string(script) + "'";
  std::vector<double> out;
  FILE *f = popen(cmd.c_str(), "r");
  if (!f) return out;
  double v;
  while (std::fscanf(f, "%lf", &v) == 1) out.push_back(v);
  pclose(f);
  return out;
}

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
  std::vector<double> ours;
  for (auto &j : jobs) {
    ev->_sys_index = j.code;
    double t = 1e30;
    for (int rep = 0; rep <= kRuns; rep++) {
      const long old = set_alloc(1, ev);
      auto t0 = std::chrono::steady_clock::now();
      s_object *r = j.routine(nullptr, j.args, ev);
      if (rep > 0) t = std::min(t, seconds_since(t0));
      if (r->length != kN) std::fprintf(stderr, "%s: wrong length\n", j.name);
      clear_alloc(1, ev);
      set_alloc(old, ev);
    }
    ours.push_back(t);
  }
  std::vector<double> theirs = python_times();
  std::printf("%-8s %10s %12s %8s\n", "job", "Vorel (s)", "NumPy/SciPy", "ratio");
  for (size_t i = 0; i < ours.size(); i++) {
    const double t = i < theirs.size() ? theirs[i] : 0;
    std::printf("%-8s %10.3f %12.3f %8.2f\n", jobs[i].name, ours[i], t, t > 0 ? ours[i] / t : 0.0);
  }
  return 0;
}
