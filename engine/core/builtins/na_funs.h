/*
 * na_funs.h — which elements are missing, not-a-number or infinite
 * (is.na, which.na, is.nan, is.infinite and friends), NA removal, and the
 * tree apply over nested objects.
 *
 * S_na_funs indices: 0 NA or NaN per element, 1 their positions, 2 positions
 * of NaN that is not NA, 3 NaN per element, 4 positions of infinities, 5
 * infinite per element, 9 one answer: any NA or NaN.
 */
#ifndef VOREL_CORE_BUILTINS_NA_FUNS_H
#define VOREL_CORE_BUILTINS_NA_FUNS_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

S_EXPORT s_object *S_na_funs(s_object *call, s_object *arglist, struct s_evaluator *ev);
S_EXPORT s_object *do_na_funs(s_object *x, long index, s_object *call, struct s_evaluator *ev);
S_EXPORT s_object *data_for_na(s_object **slot, long index, struct s_evaluator *ev);
/* 1 when the vector holds an NA or NaN element. */
S_EXPORT int has_na(s_object *x);
/* x without its NA and NaN elements (x itself when it has none). */
S_EXPORT s_object *do_na_rm(s_object *x, struct s_evaluator *ev);

/* Evaluates expr on every node of x of one of the classes (see na_funs.cpp). */
S_EXPORT s_object *s_tree_apply(s_object *x, s_object *expr, s_object *classes, s_object *name,
                                s_object *replace, s_object *deflt);
S_EXPORT s_object *do_tree_apply(s_object *node, s_object *expr, char **classes, long depth,
                                 long nclasses, const char *name, s_object *deflt);
S_EXPORT s_object *do_tree_apply_replace(s_object *node, s_object *expr, char **classes,
                                         long depth, long nclasses, const char *name,
                                         s_object *deflt);

#ifdef __cplusplus
}
#endif

#endif
