/*
 * tally.h — the memory tally: a running count of the bytes of blocks and
 * buckets the allocator holds from the process heap, with its peak, an
 * optional log file and a stop point.
 */
#ifndef VOREL_CORE_MEMORY_TALLY_H
#define VOREL_CORE_MEMORY_TALLY_H

#include <stdio.h>

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tle_mem_tally_struct {
  double peak[2];
  double current[2];
  FILE *log;
  double stop_point; /* 0: none */
} tle_mem_tally_struct;

extern tle_mem_tally_struct tle_mem_tally;
/* Bytes of the frame storage blocks in use (handed out and not given back:
 * blocks kept for reuse do not count), and the most ever in use, counted
 * whether or not the tally is on and on every way a block is handed out or
 * taken back; blocks served by mmap count too.  Read from outside the
 * engine through mem_size and S_max_mem_size (heap.h). */
extern __attribute__((visibility("hidden"))) long s_heap_in_use;
extern __attribute__((visibility("hidden"))) long s_heap_peak;
extern int tle_mem_tally_on;

S_EXPORT void S_tle_mem_tally_reset(void);
S_EXPORT void S_tle_mem_tally_report(s_int *current, s_int *peaks, s_int *n);
S_EXPORT void S_tle_mem_tally_report_double(double *current, double *peaks, s_int *n);
S_EXPORT void S_set_tle_mem_tally_trigger_point(s_int *value);
S_EXPORT void S_set_tle_mem_tally_trigger_point_double(double *value);
S_EXPORT void tle_mem_tally_alloc(long size);
S_EXPORT void tle_mem_tally_free(long size);
S_EXPORT void tle_mem_tally_stop_here(long size);

#ifdef __cplusplus
}
#endif

#endif
