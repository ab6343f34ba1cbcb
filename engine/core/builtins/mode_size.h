/*
 * mode_size.h — the element width of each mode.
 */
#ifndef VOREL_CORE_BUILTINS_MODE_SIZE_H
#define VOREL_CORE_BUILTINS_MODE_SIZE_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Bytes per element: 8 logical, integer, numeric, character and list; 4
 * single; 16 complex; 1 raw; 8 any other mode with components; 0 otherwise. */
S_EXPORT long mode_size(long mode);

#ifdef __cplusplus
}
#endif

#endif
