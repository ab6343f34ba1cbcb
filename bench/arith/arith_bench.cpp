// Arithmetic on ten million doubles through the engine's internal routines
// (the operator routine and the mathematical and summary routines) against
// NumPy in the same run: x + y, x * 2, sqrt(x) (as x ^ 0.5), sum(x) and
// cumsum(x).  x and y are held by a frame, as variables would be, so every
// result is fresh storage; each result's frame is released between runs.
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "core/builtins/arith.h"
#include "core/builtins/math.h"
#include "core/builtins/summary.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "../common/bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr long kN = 10'000'000;
constexpr int kReps = 5;

std::map<std::string, double> numpy_timings() {
  return bench::reference_timings(__FILE__, "numpy_timings.py " + std::to_string(kReps));
}

s_object *scalar(double v, s_evaluator *ev) {
  s_object *x = alcvec(S_MODE_NUMERIC, 1, ev);
  x->value.Double[0] = v;
  return x;
}

}  // namespace

int main() {
  s_evaluator *ev = bench::start_engine();
  s_object *x = alcvec_u(S_MODE_NUMERIC, kN, ev), *y = alcvec_u(S_MODE_NUMERIC, kN, ev);
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> u(0.5, 1.5);
  for (long i = 0; i < kN; i++) {
    x->value.Double[i] = u(rng);
    y->value.Double[i] = u(rng);
  }
  x->frame = y->frame = ev->_Frames->value.tree[0];  // held, as variables are

  auto time_op = [&](auto op) {
    double best = 1e300;
    for (int r = 0; r < kReps; r++) {
      set_alloc(2, ev);
      auto t0 = Clock::now();
      op();
      best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
      clear_alloc(2, ev);
    }
    return best;
  };
  struct Row { const char *label, *key; double t; };
  Row rows[] = {
      {"x + y", "add", time_op([&] { ev->_sys_index = 5; S_do_op(nullptr, bench::list_of({x, y}, ev), ev); })},
      {"x * 2", "times2", time_op([&] { ev->_sys_index = 4; S_do_op(nullptr, bench::list_of({x, scalar(2, ev)}, ev), ev); })},
      {"sqrt(x) as x ^ 0.5", "sqrt", time_op([&] { ev->_sys_index = 1; S_do_op(nullptr, bench::list_of({x, scalar(0.5, ev)}, ev), ev); })},
      {"sum(x)", "sum", time_op([&] {
         s_object *na_rm = alcvec(S_MODE_LOGICAL, 1, ev);
         ev->_sys_index = 116;
         do_summary(nullptr, bench::list_of({x, na_rm}, ev), ev);
       })},
      {"cumsum(x)", "cumsum", time_op([&] { ev->_sys_index = 128; do_math(nullptr, bench::list_of({x}, ev), ev); })},
  };
  std::map<std::string, double> ref = numpy_timings();
  std::printf("arithmetic on %ld doubles (best of %d; ratio = ours / NumPy, goal <= 1.2)\n", kN, kReps);
  for (const Row &r : rows) {
    auto it = ref.find(r.key);
    if (it == ref.end())
      std::printf("  %-22s %8.4f s   (NumPy not available)\n", r.label, r.t);
    else
      std::printf("  %-22s %8.4f s   NumPy %8.4f s   ratio %.2f\n", r.label, r.t, it->second,
                  r.t / it->second);
  }
  return 0;
}
