/*
 * string_subset.h — x[i], x[[i]] and their replacements for objects of the
 * "string" class.  Source: string_subset.cpp.
 */
#ifndef VOREL_CORE_BUILTINS_STRING_SUBSET_H
#define VOREL_CORE_BUILTINS_STRING_SUBSET_H

#include "core/builtins/subscript.h"
#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

S_EXPORT s_object *subset_string(s_object *x, s_object *subscript, s_object *value);
S_EXPORT s_object *string_extract_or_replace(s_object *x, ix *record, s_object *strings,
                                             s_object *value, struct s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
