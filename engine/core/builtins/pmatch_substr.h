/*
 * pmatch_substr.h — partial matching against a table, substrings,
 * abbreviation and syntactically valid names.
 */
#ifndef VOREL_CORE_BUILTINS_PMATCH_SUBSTR_H
#define VOREL_CORE_BUILTINS_PMATCH_SUBSTR_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

/* result[i] (zero on entry): position from 1 of the table entry that
 * inputs[i] matches exactly or as the unique prefix, else left 0. */
S_EXPORT void p_match(char **inputs, char **table, s_int *sizes, s_int *result);
/* Each of count texts becomes its substring first[i]..last[i]. */
S_EXPORT void s_substrs(char **texts, long count, s_int *first, s_int *last, struct s_evaluator *ev);
S_EXPORT s_object *s_substring_get(s_object *x, s_object *first, s_object *last);
S_EXPORT s_object *s_substring_repl(s_object *x, s_object *first, s_object *last, s_object *value);
S_EXPORT s_object *do_substring(s_object *x, s_object *first, s_object *last, s_object *value,
                                struct s_evaluator *ev);
S_EXPORT s_object *s_abb_names(s_object *x, s_object *minlength, s_object *use_classes);
S_EXPORT char *do_abbrev(const char *text, long minlength, int use_classes, struct s_evaluator *ev);
/* Each text becomes a valid name: blanks skipped, "X" before an empty text
 * or a leading digit, other characters than alphanumerics and '.' as '.'. */
S_EXPORT void make_names(char **texts, s_int *count);

#ifdef __cplusplus
}
#endif

#endif
