/*
 * coerce.h — conversion between modes: the length bounds of modes.
 */
#ifndef VOREL_CORE_MEMORY_COERCE_H
#define VOREL_CORE_MEMORY_COERCE_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The fewest components an object of the mode has. */
S_EXPORT long min_length(long mode);
/* The greatest length of a vector of the mode. */
S_EXPORT long max_length(long mode);

#ifdef __cplusplus
}
#endif

#endif
