/*
 * system_cmd.h — shell commands and facts about the running program.
 */
#ifndef VOREL_CORE_BUILTINS_SYSTEM_CMD_H
#define VOREL_CORE_BUILTINS_SYSTEM_CMD_H

#include "core/memory/object.h"

#ifndef S_EXPORT_VAR
#define S_EXPORT_VAR extern __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

S_EXPORT_VAR long S_try_java_swap;

/* command, intern and an optional stop-on-error flag. */
S_EXPORT s_object *S_system(s_object *call, s_object *args, struct s_evaluator *ev);
S_EXPORT s_object *S_version(s_object *call, s_object *args, struct s_evaluator *ev);
S_EXPORT void S_LoadDate(char **out);
/* The version text "4-M", or with a TRUE flag "4-M (<build-time text>)". */
S_EXPORT s_object *s_get_version(s_object *long_form);
S_EXPORT void S_BuildNumber(char **out);
S_EXPORT void S_ProgName(char **out);
S_EXPORT void S_ProcessId(s_int *pid, s_int *ppid);
S_EXPORT void S_S_symbol(char **name, char **out);
S_EXPORT void S_S_symbols(char **names, char **out, s_int *n);
S_EXPORT void S_set_try_java_swap(s_int *value);
S_EXPORT void S_set_complex_warn(s_int *value);
S_EXPORT void S_dump_load_table(void *a, void *b, void *c, s_int *out);

#ifdef __cplusplus
}
#endif

#endif
