/*
 * regex_submatch.h — subexpression spans by the POSIX rule (each
 * subexpression from left to right the longest it can be within the whole
 * match), for patterns in the syntax handed to the C library.
 */
#ifndef VOREL_CORE_BUILTINS_REGEX_SUBMATCH_H
#define VOREL_CORE_BUILTINS_REGEX_SUBMATCH_H

#include <regex.h>
#include <stddef.h>

struct regex_subtree;

/* The parsed pattern, or null when it has no subexpressions, its count
 * differs from nsub, or it uses syntax the parser leaves to the library. */
regex_subtree *regex_subtree_make(const char *pattern, bool extended, bool icase, size_t nsub);
void regex_subtree_free(regex_subtree *t);
/* Given the whole match in pmatch[0], rewrites pmatch[1..nmatch-1] by the
 * rule; false (pmatch untouched) when the search ran over its budget. */
bool regex_subtree_spans(const regex_subtree *t, const char *string, int notbol, size_t nmatch,
                         regmatch_t pmatch[]);

#endif
