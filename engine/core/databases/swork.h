/*
 * swork.h — the session's working directory for files (init_swork).
 */
#ifndef VOREL_CORE_DATABASES_SWORK_H
#define VOREL_CORE_DATABASES_SWORK_H

#include "core/s_types.h"

#ifdef __cplusplus
struct s_evaluator;
extern "C" {
#endif

/* The directory where the session writes its files: the working
 * database's directory, or S_TMPDIR; null until chosen. */
extern char *init_swork;
/* Chooses init_swork once the first task starts (see swork.cpp). */
S_EXPORT void set_init_swork(struct s_evaluator *ev);
/* init_swork, chosen first when it has not been (only code that writes
 * files of its own asks, so a session that never does is never told
 * about its working directory). */
S_EXPORT const char *swork_dir(struct s_evaluator *ev);
/* At the start of the first task: warns once when the session has no
 * working data directory. */
S_EXPORT void swork_first_task(struct s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
