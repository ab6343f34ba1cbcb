/*
 * tally.cpp — the memory tally.
 *
 * Only category 1 is used.  Counting is off until S_tle_mem_tally_reset
 * turns it on; from then every block and bucket the allocator takes from or
 * gives back to the process heap is counted with its size.
 */
#include "core/memory/tally.h"

#include <cstdio>
#include <cstdlib>

tle_mem_tally_struct tle_mem_tally = {{0, 0}, {0, 0}, nullptr, 0};
int tle_mem_tally_on = 0;
long s_heap_in_use = 0;
long s_heap_peak = 0;

void S_tle_mem_tally_reset(void) {
  tle_mem_tally.peak[0] = tle_mem_tally.peak[1] = 0;
  tle_mem_tally.current[0] = tle_mem_tally.current[1] = 0;
  const char *path = std::getenv("S_MEM_TALLY_LOGFILE");
  if (path && !tle_mem_tally.log) {
    tle_mem_tally.log = std::fopen(path, "w");
    if (tle_mem_tally.log)
      std::fprintf(stderr, "Starting to write mem.tally logfile %s\n", path);
    else
      std::fprintf(stderr, "Could not open mem.tally logfile %s for writing\n", path);
  }
  tle_mem_tally_on = 1;
}

void S_tle_mem_tally_report(s_int *current, s_int *peaks, s_int *n) {
  long k = *n < 2 ? *n : 2;
  for (long i = 0; i < k; i++) {
    current[i] = static_cast<s_int>(tle_mem_tally.current[i]);
    peaks[i] = static_cast<s_int>(tle_mem_tally.peak[i]);
  }
  *n = 2;
}

void S_tle_mem_tally_report_double(double *current, double *peaks, s_int *n) {
  long k = *n < 2 ? *n : 2;
  for (long i = 0; i < k; i++) {
    current[i] = tle_mem_tally.current[i];
    peaks[i] = tle_mem_tally.peak[i];
  }
  *n = 2;
}

void S_set_tle_mem_tally_trigger_point(s_int *value) {
  tle_mem_tally.stop_point = static_cast<double>(*value);
}

void S_set_tle_mem_tally_trigger_point_double(double *value) { tle_mem_tally.stop_point = *value; }

void tle_mem_tally_alloc(long size) {
  if (!tle_mem_tally_on) return;
  if (tle_mem_tally.log) {
    std::fprintf(tle_mem_tally.log, "alloc %d %ld %f %f\n", 1, size, tle_mem_tally.current[0],
                 tle_mem_tally.peak[0]);
    std::fflush(tle_mem_tally.log);
  }
  tle_mem_tally.current[0] += static_cast<double>(size);
  if (tle_mem_tally.stop_point > 0 && tle_mem_tally.current[0] > tle_mem_tally.stop_point)
    tle_mem_tally_stop_here(size);
  if (tle_mem_tally.peak[0] < tle_mem_tally.current[0])
    tle_mem_tally.peak[0] = tle_mem_tally.current[0];
}

void tle_mem_tally_free(long size) {
  if (!tle_mem_tally_on) return;
  if (tle_mem_tally.log) {
    std::fprintf(tle_mem_tally.log, "free %d %ld %f %f\n", 1, size, tle_mem_tally.current[0],
                 tle_mem_tally.peak[0]);
    std::fflush(tle_mem_tally.log);
  }
  tle_mem_tally.current[0] -= static_cast<double>(size);
}

/* Reports reaching the stop point once; the call stack print comes with the
 * debug printer. */
void tle_mem_tally_stop_here(long size) {
  tle_mem_tally.stop_point = 0;
  std::printf("tle_mem_tally_stop_here: size=%ld eval_mem=%f\n", size, tle_mem_tally.current[0]);
  std::fflush(stdout);
}
