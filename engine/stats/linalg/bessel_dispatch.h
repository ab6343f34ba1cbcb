/*
 * bessel_dispatch.h — the internal routine behind the S-level Bessel
 * functions: (call, argument list, evaluator) -> result object.
 */
#ifndef VOREL_STATS_LINALG_BESSEL_DISPATCH_H
#define VOREL_STATS_LINALG_BESSEL_DISPATCH_H

#include "core/memory/object.h"

S_EXPORT s_object *S_internal_amos_bessel(s_object *call, s_object *args, struct s_evaluator *ev);

#endif
