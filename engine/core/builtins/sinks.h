/*
 * sinks.h — diverting standard output to files or pipes through a stack of
 * sinks.
 */
#ifndef VOREL_CORE_BUILTINS_SINKS_H
#define VOREL_CORE_BUILTINS_SINKS_H

#include "core/s_types.h"

#ifdef __cplusplus
extern "C" {
#endif

S_EXPORT s_int S_sink(char **target, s_int *is_pipe, s_int *append);
S_EXPORT s_int S_sink_num(s_int *count);
S_EXPORT void S_sink_dump(void);
S_EXPORT void sink_alloc(int increment);

#ifdef __cplusplus
}
#endif

#endif
