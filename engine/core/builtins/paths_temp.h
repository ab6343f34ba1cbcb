/*
 * paths_temp.h — matching file paths against a table, temporary file
 * names and file modification times.
 */
#ifndef VOREL_CORE_BUILTINS_PATHS_TEMP_H
#define VOREL_CORE_BUILTINS_PATHS_TEMP_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

S_EXPORT void S_matchpath(char **paths, s_int *n, char **table, s_int *m, s_int *flags, s_int *nflags,
                          s_int *result);
/* Replaces the trailing X characters of template[0] so that it names a new
 * file, which is created (empty) before the name is returned. */
S_EXPORT void S_mktempx(char **template_name);
S_EXPORT s_object *S_fileModTimes(s_object *paths);

#ifdef __cplusplus
}
#endif

#endif
