/*
 * host_services.h — what the stream layer asks of the evaluator, the
 * session loop and the object databases: client messages to an embedding
 * GUI, the while-evaluating hook, the application kind, the verbose and
 * error-message state, the audit and memory-trace files, and two file
 * queries.  host_services.cpp gives each a weak first definition that the
 * owning subsystem's full definition replaces when it is linked in.
 */
#ifndef VOREL_CORE_CONNECTIONS_HOST_SERVICES_H
#define VOREL_CORE_CONNECTIONS_HOST_SERVICES_H

#include <stdio.h>

#include "core/s_types.h"

#ifndef S_EXPORT_VAR
#define S_EXPORT_VAR extern __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
struct s_evaluator;
extern "C" {
#else
struct s_evaluator;
#endif

/* Sends a client message with `count` pointer-sized arguments to the
 * embedding client's S_EngineMessage; 0 when there is none. */
S_EXPORT long S_SendClientMessageVargs(long code, long count, ...);
/* Runs the embedding client's while-evaluating hook; 0 when none is set. */
S_EXPORT long CallWhileEvaluatingCallback(void);
/* flag 1: is the input the console; flag 0: is the display the console. */
S_EXPORT int is_console_app(int flag);
/* Is the display a GUI of the named kind ("any" matches every GUI). */
S_EXPORT int is_ui_app(const char *kind);
/* Is an error message being printed at the moment. */
S_EXPORT int doing_error_message(void);
/* Tells a "tovan+gui" client that a prompt is shown (message 513). */
S_EXPORT void set_history_prompt(void);
/* Size of a file in bytes, -1 when its status cannot be read. */
S_EXPORT long S_file_size(const char *path);
/* Canonical absolute path in a reused buffer, null when unresolvable. */
S_EXPORT const char *S_internal_realpath(const char *path);
/* Grows the evaluator's error buffer and its save buffer to at least n bytes. */
S_EXPORT void set_error_buf_length(long n, struct s_evaluator *ev);

/* Verbose logging: log lines are copied to the standard output. */
S_EXPORT_VAR long s_verbose;
/* The stdio files of the session audit and the memory-check trace. */
S_EXPORT_VAR FILE *audit_file;
S_EXPORT_VAR FILE *MemCheckFile;

#ifdef __cplusplus
}
#endif

#endif
