/*
 * argcheck.h — checks of the vectors an S caller hands the survival entry
 * points through .C.  That interface passes bare data pointers, so each
 * entry point asks it how long each vector is and refuses, with an error
 * naming the argument, one shorter than the sizes it was given say it will
 * read or write.  Vectors that did not come from .C (work arrays of
 * compiled callers, benchmarks calling the routines directly) are not
 * checked.
 */
#ifndef VOREL_STATS_SURVIVAL_ARGCHECK_H
#define VOREL_STATS_SURVIVAL_ARGCHECK_H

#include "core/interface/arg_check.h"
#include "core/s_types.h"

namespace survival {

// The checks every compiled routine makes of its .C and .Fortran
// arguments (core/interface/arg_check.h).
using ArgCheck = ::s_arg_check;

/* Case weights must not be negative: a negative weight gives a partial
 * likelihood or a curve that no data could have, reported as a success. */
void check_weights(const char *routine, const double *w, long n);

/* Every interval (start, stop] must be non-empty: a row with start >= stop
 * is never at risk, not even at its own event, whose risk set may then be
 * empty (a log partial likelihood of log 0). */
void check_intervals(const char *routine, const double *start, const double *stop, long n);

}  // namespace survival

#endif
