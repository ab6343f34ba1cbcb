/*
 * strutil.h — case-insensitive comparison and heap copies of strings,
 * shared by the engine and the libraries loaded into it.
 */
#ifndef VOREL_CORE_CONNECTIONS_STRUTIL_H
#define VOREL_CORE_CONNECTIONS_STRUTIL_H

#include <stddef.h>

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

struct s_evaluator;

/* Compares a and b after mapping each character to lower case: the
 * difference of the first mapped characters that differ, or 0. */
S_EXPORT int S_stricmp(const char *a, const char *b);
/* The same over at most n characters. */
S_EXPORT int S_strnicmp(const char *a, const char *b, size_t n);
/* A copy of text in zero-filled heap memory, owned by the caller (freed
 * with S_ok_free). */
S_EXPORT char *S_strdup(const char *text, struct s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
