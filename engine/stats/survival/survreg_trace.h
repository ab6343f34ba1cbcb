/*
 * survreg_trace.h — the trace lines of the weighted and penalised survival
 * regressions (debug > 0), written to the engine's standard error stream.
 */
#ifndef VOREL_STATS_SURVIVAL_SURVREG_TRACE_H
#define VOREL_STATS_SURVIVAL_SURVREG_TRACE_H

#include "core/connections/newio.h"

namespace vorel_survreg {

// head, then fmt for each of the n values (no line end).
inline void trace_values(const char *head, const double *v, int n, const char *fmt) {
  S_newio_fprintf(S_newio_stderr, "%s", head);
  for (int i = 0; i < n; i++) S_newio_fprintf(S_newio_stderr, fmt, v[i]);
}

// head, then the rows of a row view, "  %f" per value, one line per row.
inline void trace_rows(const char *head, double *const *m, int nrow, int ncol) {
  S_newio_fprintf(S_newio_stderr, "%s", head);
  for (int r = 0; r < nrow; r++) {
    for (int c = 0; c < ncol; c++) S_newio_fprintf(S_newio_stderr, "  %f", m[r][c]);
    S_newio_fprintf(S_newio_stderr, "\n");
  }
}

inline void trace_step(long flag, const double *u, int n) {
  S_newio_fprintf(S_newio_stderr, " flag=%ld, Increment:", flag);
  trace_values("", u, n, " %f");
  S_newio_fprintf(S_newio_stderr, "\n");
}

}  // namespace vorel_survreg

#endif
