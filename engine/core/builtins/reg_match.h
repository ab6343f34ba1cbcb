/*
 * reg_match.h — matching a vector of regular expressions against a vector
 * of texts, pair by pair.
 */
#ifndef VOREL_CORE_BUILTINS_REG_MATCH_H
#define VOREL_CORE_BUILTINS_REG_MATCH_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

/* style 0: logical per pair; 1: numbers of the matching texts; 2: first and
 * last character positions per pair (2n integers). */
S_EXPORT s_object *s_reg_match(s_object *patterns, s_object *texts, s_object *extended, s_object *style);

#ifdef __cplusplus
}
#endif

#endif
