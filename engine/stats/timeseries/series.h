/*
 * series.h — union, intersection, window and lag of time series, reached
 * from S through .C (every argument a pointer, integers 64-bit).
 */
#ifndef VOREL_STATS_TIMESERIES_SERIES_H
#define VOREL_STATS_TIMESERIES_SERIES_H

#include "core/s_types.h"

/* times is used up: it comes back holding differences. */
S_EXPORT void S_is_rts(s_int *n, double *times, double *step, double *freq, double *tol);
S_EXPORT void S_time_rts(s_int *n, double *tpar, double *times);
/* tpar goes in as start, step and frequency and comes back as start time, first index and last
   index. */
S_EXPORT void S_window_rts(s_int *n, double *from, double *to, double *tpar, double *tol);
/* In the merging routines nser goes in as the number of series and comes back as the number of
   points. Intersections take separate lengths, unions cumulative ends. */
S_EXPORT void S_ts_intersect(s_int *nser, s_int *lens, s_int *index, double *times, double *step,
                             double *freq, double *tol);
S_EXPORT void S_ts_union(s_int *nser, s_int *ends, s_int *index, double *times, double *step,
                         double *freq, double *tol);
S_EXPORT void S_rts_intersect(s_int *nser, s_int *lens, s_int *index, double *tpar, double *times,
                              double *tol);
S_EXPORT void S_rts_union(s_int *nser, s_int *ends, s_int *index, double *times, double *tpar,
                          double *tol);
S_EXPORT void S_cts_intersect(s_int *nser, s_int *lens, s_int *index, s_int *times);
S_EXPORT void S_cts_union(s_int *nser, s_int *ends, s_int *index, s_int *times);
/* x and out hold 8-byte elements and must not overlap. */
S_EXPORT void S_timeser_lag(void *x, s_int *n, s_int *ncol, s_int *lags, s_int *nlags, void *out);

#endif
