/*
 * bind_split.h — binding vectors and matrices into a matrix by rows or by
 * columns (rbind, cbind), and splitting a vector by integer group codes.
 */
#ifndef VOREL_CORE_BUILTINS_BIND_SPLIT_H
#define VOREL_CORE_BUILTINS_BIND_SPLIT_H

#include "core/memory/object.h"
#include "core/s_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Objects to bind, then the deparse level; operation index 0 rbind, 1 cbind. */
S_EXPORT s_object *S_rcbind(s_object *call, s_object *args, struct s_evaluator *ev);
/* On entry the new zero-extent rule (negative: unchanged); on return the old. */
S_EXPORT void s_set_rcbind_zero_dim_ok(s_int *value);
/* x, the integer group codes and the number of groups: a list of vectors. */
S_EXPORT s_object *S_split_atomic(s_object *call, s_object *args, struct s_evaluator *ev);
S_EXPORT long lmin(long a, long b);
S_EXPORT long lmax(long a, long b);

#ifdef __cplusplus
}
#endif

#endif
