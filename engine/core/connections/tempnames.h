/*
 * tempnames.h — unique names for new files, made from templates.
 */
#ifndef VOREL_CORE_CONNECTIONS_TEMPNAMES_H
#define VOREL_CORE_CONNECTIONS_TEMPNAMES_H

#include "core/s_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The letters that extend the system's six unique characters. */
extern char mktempx_pfx[5];
/* Fills the trailing X's of the template in place so that it names a new
 * file, which is created (mode 0600) so that the name stays ours; the
 * template becomes the empty text when no name can be made.  Returns it. */
S_EXPORT char *mktempx(char *templ);
/* A new heap text (the caller frees it) naming the first free file made by
 * numbering the template's first run of '#' from one above *counter (the
 * file is created), or null; the template is not changed. */
S_EXPORT char *mktempseq(const char *templ, s_int *counter);
/* 10 to the power min(n, 5). */
S_EXPORT long S_ndigits(long n);
/* Advances mktempx_pfx like an odometer; ZZZZ wraps to AAAA. */
S_EXPORT void bump_mktempx_pfx(void);

#ifdef __cplusplus
}
#endif

#endif
