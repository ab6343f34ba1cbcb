// bench/alloc — the cost of vectors and headers in a storage frame.
//
// A million integer vectors of length 10 made inside one evaluation frame,
// then the frame released; a million bare headers likewise.  Reports the
// time per allocation, and the memory the allocator holds from the process
// heap before, during and after (it must return to the baseline).  For
// comparison, the same count of 10-element int64 arrays made by NumPy
// (np.empty) in the same run, when Debian's Python with NumPy is present.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "core/memory/tally.h"

namespace {
double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A frame list so that evaluation frames have frame objects, and the
// per-frame flags that spare a full frame the search of its buckets.
void frames(s_evaluator *ev) {
  long old = set_alloc(S_FRAME_PERMANENT, ev);
  ev->_Frames = alcvec(S_MODE_LIST, 8, ev);
  for (long i = 0; i < 8; i++) ev->_Frames->value.tree[i] = alcvec(S_MODE_LIST, 0, ev);
  ev->_Frames->length = 0;
  ev->_no_free_headers_in_any_bucket = alcvec(S_MODE_INTEGER, 8, ev);
  set_alloc(old, ev);
}

size_t heap_in_use() { return mallinfo2().uordblks; }
}  // namespace

int main() {
  const long N = 1000000;
  S_init(0, nullptr);
  s_evaluator *ev = S_evaluator;
  frames(ev);
  std::printf("bench/alloc: %ld vectors and %ld headers in one frame\n", N, N);
  std::fflush(stdout);  // the stream's buffer exists before the baseline is taken
  S_tle_mem_tally_reset();
  ev->_Frames->length = 1;
  set_alloc(1, ev);
  clear_alloc(1, ev);
  double tally0 = tle_mem_tally.current[0];
  size_t heap0 = heap_in_use();

  // Vectors: best of five rounds, each in a fresh frame.
  double best_vec = 1e9, tally_peak = 0;
  size_t heap_after = 0;
  for (int round = 0; round < 5; round++) {
    auto t0 = std::chrono::steady_clock::now();
    for (long i = 0; i < N; i++) alcvec(S_MODE_INTEGER, 10, ev);
    double t = seconds_since(t0);
    if (tle_mem_tally.current[0] > tally_peak) tally_peak = tle_mem_tally.current[0];
    auto t1 = std::chrono::steady_clock::now();
    clear_alloc(1, ev);
    double tc = seconds_since(t1);
    if (t < best_vec) best_vec = t;
    if (round == 0) {
      // the first round touches memory the process never had; later rounds
      // reuse what the release gave back, as a parse does not
      std::printf("first round, fresh memory: %.1f ns per vector\n", t / N * 1e9);
      std::printf("release of the frame: %.1f ns per vector\n", tc / N * 1e9);
    }
    heap_after = heap_in_use();
  }
  std::printf("alcvec(integer, 10): %.1f ns per vector (goal < 50)\n", best_vec / N * 1e9);
  std::printf("allocator memory: %.0f bytes before, %.0f at the peak, %.0f after the release\n",
              tally0, tally_peak, tle_mem_tally.current[0]);
  std::printf("process heap in use: %zu bytes before, %zu after the release\n", heap0, heap_after);

  double best_hdr = 1e9;
  for (int round = 0; round < 3; round++) {
    auto t0 = std::chrono::steady_clock::now();
    for (long i = 0; i < N; i++) New_vector(ev);
    double t = seconds_since(t0);
    clear_alloc(1, ev);
    if (t < best_hdr) best_hdr = t;
  }
  std::printf("New_vector: %.1f ns per header\n", best_hdr / N * 1e9);
  std::printf("allocator memory after the header rounds: %.0f bytes (baseline %.0f)\n",
              tle_mem_tally.current[0], tally0);
  bool balanced = tle_mem_tally.current[0] == tally0;
  std::printf("memory back to the baseline: %s\n", balanced ? "yes" : "NO");

  // NumPy in the same run, for comparison.
  FILE *p = popen("/usr/bin/python3 -c \"import numpy as np, timeit; "
                  "t = min(timeit.repeat('np.empty(10, dtype=np.int64)', "
                  "setup='import numpy as np', number=1000000, repeat=3)); "
                  "print(t * 1e3)\" 2>/dev/null", "r");
  double np_ns = 0;
  if (p) {
    if (std::fscanf(p, "%lf", &np_ns) != 1) np_ns = 0;
    pclose(p);
  }
  if (np_ns > 0)
    std::printf("numpy np.empty(10): %.1f ns per array; ratio numpy/alcvec %.1f\n", np_ns,
                np_ns / (best_vec / N * 1e9));
  else
    std::printf("numpy: not available for comparison\n");
  return balanced ? 0 : 1;
}
