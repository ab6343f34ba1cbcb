/*
 * seq.h — the colon operator and repetition (rep.int).
 */
#ifndef VOREL_CORE_BUILTINS_SEQ_H
#define VOREL_CORE_BUILTINS_SEQ_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

S_EXPORT s_object *S_colon(s_object *call, s_object *args, struct s_evaluator *ev);
/* Decides mode (2 or 4) and length of from:to for numeric end points. */
S_EXPORT void colonp(long *mode, long *length, struct s_evaluator *ev, double from, double to);
/* Fills the n values decided by the last colonp. */
S_EXPORT void colonx(long n, void *data, s_object *x);
S_EXPORT s_object *S_rep(s_object *call, s_object *args, struct s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
