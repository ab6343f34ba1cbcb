/*
 * grep.h — pattern search, substitution, splitting and balanced-span
 * search over character vectors with POSIX regular expressions.
 */
#ifndef VOREL_CORE_BUILTINS_GREP_H
#define VOREL_CORE_BUILTINS_GREP_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Counts and flags are passed by address here, so a caller needs s_int variables to point at; a
   plain number would not do, as it does for S_regex_replace2. */
S_EXPORT s_object *S_grep4(char **pattern, char **texts, s_int *n, s_int *starts, s_int *lengths,
                           s_int *ignore_case, s_int *extended, s_int *fixed, s_int *subpattern);
/* Takes S_grep4's parameters without subpattern, and returns no object. C linkage rules out
   overloading, so each variant needs its own name. */
S_EXPORT void S_grep3(char **pattern, char **texts, s_int *n, s_int *starts, s_int *lengths,
                      s_int *ignore_case, s_int *extended, s_int *fixed);
S_EXPORT s_object *S_internal_grep3(s_object *call, s_object *args, struct s_evaluator *ev);
/* The replacements carry their own count, nrepl, separate from ntexts; S_regex_replace has the
   single count n. Counts and flags are longs passed by value. */
S_EXPORT void S_regex_replace2(const char *pattern, char **replacements, long nrepl, char **texts,
                               long ntexts, long global, long ignore_case, long extended, long fixed);
S_EXPORT void S_regex_replace(char **pattern, char **replacement, char **texts, s_int *n,
                              s_int *global, s_int *ignore_case, s_int *extended, s_int *fixed);
S_EXPORT s_object *S_internal_regex_replace(s_object *call, s_object *args, struct s_evaluator *ev);
S_EXPORT void S_want_substringString_backslash_warnings(s_int *value);
S_EXPORT s_object *S_internal_strsplit(s_object *call, s_object *args, struct s_evaluator *ev);
S_EXPORT s_object *S_match_delimiters(s_object *call, s_object *args, struct s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
