/*
 * routing.h — the engine's standard output and error routed through pipes
 * to an embedding client.
 */
#ifndef VOREL_CORE_EVALUATOR_ROUTING_H
#define VOREL_CORE_EVALUATOR_ROUTING_H

#include "core/s_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Routes standard output (when `out` is given) and standard error (when
 * `err` is given) into pipes; stores in each the descriptor the client reads
 * from and answers 1.  Failures end the process with status 1. */
S_EXPORT int tovanunixSetupTextOutputRouting(int *out, int *err);
/* The same under the name embedding clients call. */
S_EXPORT int TovSetupTextOutputRouting(int *out, int *err);

#ifdef __cplusplus
}
#endif

#endif
