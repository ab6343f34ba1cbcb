/*
 * julian.h — Julian day numbers and regular sequences of calendar dates.
 */
#ifndef VOREL_CORE_BUILTINS_JULIAN_H
#define VOREL_CORE_BUILTINS_JULIAN_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The Julian day number of a Gregorian calendar date. */
S_EXPORT s_int S_julian(s_int month, s_int day, s_int year);
/* Dates by days (unit 1), months (2) or years (3) from `from` (days from the
 * month/day/year origin from_origin), *n of them (negative: backward) or,
 * with *n zero, up to `to` (days from to_origin); *n returns the count. */
S_EXPORT void S_seq_dates(s_int *n, s_int *unit, s_int *by, s_int *from, s_int *from_origin,
                          s_int *to, s_int *to_origin, s_int *out);

#ifdef __cplusplus
}
#endif

#endif
