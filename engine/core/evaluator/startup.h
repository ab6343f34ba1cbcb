/*
 * startup.h — the engine's one-time initialisation and the process-wide
 * flags it sets.
 */
#ifndef VOREL_CORE_EVALUATOR_STARTUP_H
#define VOREL_CORE_EVALUATOR_STARTUP_H

#include "core/evaluator/evaluator.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One-time initialisation of the engine; later calls do nothing. */
S_EXPORT void S_init(int argc, char **argv);

extern int Initialized;      /* databases and interfaces are up */
extern int S_init_completed; /* S_init has finished */
extern s_name *Data_name, *Dim_name, *Dimnames_name, *Names_name, *Tsp_name, *Label_name,
    *Dots_name;

#ifdef __cplusplus
}
#endif

#endif
