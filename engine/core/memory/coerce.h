/*
 * coerce.h — conversion between modes.
 *
 * coevec converts any object (a structure through its data part) to a
 * mode; coedata is the element-by-element converter behind it; coerce_to
 * gives the common mode of two modes.  Conversions keep NA as NA and NaN as
 * NaN, map infinities to the target's infinity (or its extreme integers),
 * count the strings that do not read as numbers, and warn once per
 * conversion with that count.
 */
#ifndef VOREL_CORE_MEMORY_COERCE_H
#define VOREL_CORE_MEMORY_COERCE_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The fewest components an object of the mode has. */
S_EXPORT long min_length(long mode);
/* The greatest length of a vector of the mode. */
S_EXPORT long max_length(long mode);
/* The object converted to the mode (11: its own mode).  `fail` turns an
 * unreadable string into an error; `copy` 1 gives a new object, 0 lets the
 * object's own header take the result, 63 means 1 when a frame holds it. */
S_EXPORT s_object *coevec(s_object *obj, long mode, int fail, int copy, struct s_evaluator *ev);
/* The converter proper, for a non-structure object. */
S_EXPORT s_object *coedata(s_object *obj, long mode, int fail, int copy, struct s_evaluator *ev);
/* The common mode of two modes. */
S_EXPORT int coerce_to(long a, long b, struct s_evaluator *ev);

S_EXPORT void coestr(s_object *obj, struct s_evaluator *ev);
S_EXPORT const char *coe_name(s_object *obj, struct s_evaluator *ev);
S_EXPORT int coe_exact_to_int(void *element, long mode);
S_EXPORT char *encs1(const char *format, const char *text, struct s_evaluator *ev);
S_EXPORT [[noreturn]] void na_fail(long from_mode, long to_mode);
S_EXPORT int na_or_inf(const char *text, void *destination, long mode, struct s_evaluator *ev);
S_EXPORT s_object *pointer_cast(long mode, long length, s_object **obj, int same_storage, int copy,
                                struct s_evaluator *ev);

/* Stores a double as a 64-bit integer: truncated toward zero, clamped to
 * the largest and smallest values. */
#define INT_CAST(dest, ev, value) (*(dest) = s_int_cast(value))

#ifdef __cplusplus
}
#endif

static inline s_int s_int_cast(double v) {
  if (v >= 9223372036854775807.0) return 0x7fffffffffffffffL;
  if (v <= -9223372036854775808.0) return (s_int)0x8000000000000000UL;
  return (s_int)v;
}

#endif
