/*
 * regex_posix.h — the POSIX regular-expression interface of the engine:
 * regcomp, regexec, regerror and regfree under names of their own, with
 * the engine's flags, extensions, limits and error texts.
 */
#ifndef VOREL_CORE_BUILTINS_REGEX_POSIX_H
#define VOREL_CORE_BUILTINS_REGEX_POSIX_H

#include <regex.h>
#include <stddef.h>

#include "core/memory/object.h"

/* Compile flag: the whole pattern is a literal string. */
#define S_REG_LITERAL 16
/* Error codes as the engine reports them. */
#define S_REG_NOMATCH 1
#define S_REG_BADPAT 2
#define S_REG_EESCAPE 5
#define S_REG_EBRACK 7
#define S_REG_EPAREN 8
#define S_REG_EBRACE 9
#define S_REG_BADBR 10
#define S_REG_ESPACE 12
#define S_REG_BADRPT 13
#define S_REG_EMPTY 14
#define S_REG_INVARG 16

#ifdef __cplusplus
extern "C" {
#endif

/* cflags: REG_EXTENDED, REG_ICASE and S_REG_LITERAL only. */
S_EXPORT int S_kelvo_regcomp(regex_t *preg, const char *pattern, int cflags);
/* eflags: 0, REG_NOTBOL, and REG_STARTEND with pmatch[0].rm_so 0 and
   pmatch[0].rm_eo the length of string: the search then need not look for
   the end of a long string on every call. */
S_EXPORT int S_kelvo_regexec(const regex_t *preg, const char *string, size_t nmatch,
                             regmatch_t pmatch[], int eflags);
/* Whether the expression holds a word bracket ("[[:<:]]" or "[[:>:]]"). */
S_EXPORT int S_kelvo_word_bracketed(const regex_t *preg);
/* S_kelvo_regexec with REG_NOTBOL of the rest buf[at .. end) of a string held
   in a writable copy (a NUL after it, at >= 1): buf[at - 1] is overwritten.
   Spans are reported from buf + at.  A substitution that searches the rests
   of one copy makes no copy for each search. */
S_EXPORT int S_kelvo_regexec_rest(const regex_t *preg, char *buf, size_t at, size_t end, size_t nmatch,
                                  regmatch_t pmatch[]);
S_EXPORT size_t S_kelvo_regerror(int errcode, const regex_t *preg, char *errbuf, size_t errbuf_size);
S_EXPORT void S_kelvo_regfree(regex_t *preg);

#ifdef __cplusplus
}
#endif

#endif
