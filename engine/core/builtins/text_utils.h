/*
 * text_utils.h — small string routines: fields of text lines, tokens,
 * lower case, unique partial matching, yes/no settings and byte dumps.
 */
#ifndef VOREL_CORE_BUILTINS_TEXT_UTILS_H
#define VOREL_CORE_BUILTINS_TEXT_UTILS_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

S_EXPORT void S_cnt_flds_str(char **strings, s_int *n, char **sep, s_int *white, s_int *counts);
S_EXPORT void S_unpaste(char **strings, s_int *n, char **sep, s_int *white, s_int *nfields,
                        s_object **columns);
S_EXPORT void S_strtok(char **string, char **delims, s_object **out);
S_EXPORT void S_to_lower(char **strings, s_int *n);
S_EXPORT void charmatch(char **strings, s_int *n, char **table, s_int *m, s_int *result);
S_EXPORT int S_isyes(const char *text);
S_EXPORT void Schar_isyes(char **strings, s_int *n, s_int *result);
S_EXPORT void S_dumpbuf(s_int *fd, char **prefix, char **buffer, s_int *count);

#ifdef __cplusplus
}
#endif

#endif
