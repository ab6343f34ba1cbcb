/*
 * coerce.h — conversion between modes: the length bounds of modes.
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

#ifdef __cplusplus
}
#endif

#endif
