/*
 * paths_temp.h — matching file paths against a table, temporary file
 * names, file modification times and the quick apply.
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
 * file, which is created (empty) before the name is returned; the template
 * becomes the empty text when no name can be made. */
S_EXPORT void S_mktempx(char **template_name);
/* template[0] becomes the first free name made by numbering its first run
 * of '#' characters from one above *seq (the file is created, empty), or
 * the empty string when none can be made. */
S_EXPORT void S_mktempseq(char **template_name, s_int *seq);
S_EXPORT s_object *S_fileModTimes(s_object *paths);
/* x with each component replaced by the value of expr, evaluated in the
 * frame with the name bound to that component. */
S_EXPORT s_object *S_qapply(s_object *x, s_object *expr, s_object *name, s_object *frame);

#ifdef __cplusplus
}
#endif

#endif
