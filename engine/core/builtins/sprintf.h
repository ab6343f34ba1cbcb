/*
 * sprintf.h — the internal routine behind sprintf.
 */
#ifndef VOREL_CORE_BUILTINS_SPRINTF_H
#define VOREL_CORE_BUILTINS_SPRINTF_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Formats, then values; one string per element of the longest argument. */
S_EXPORT s_object *S_sprintf(s_object *call, s_object *args, struct s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
