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
 * single; 16 complex; 1 raw; 8 any other mode with components; 0 otherwise.
 * Defined here so that the allocator's call per data block is inlined;
 * mode_size.cpp keeps the one out-of-line copy that is reached by name. */
S_EXPORT inline long mode_size(long mode) {
  switch (mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
    case S_MODE_NUMERIC:
    case S_MODE_CHARACTER:
    case S_MODE_LIST:
      return 8;
    case S_MODE_SINGLE:
      return 4;
    case S_MODE_COMPLEX:
      return 16;
    case S_MODE_RAW:
      return 1;
    default:
      return s_has_components(static_cast<int>(mode)) ? 8 : 0;
  }
}

#ifdef __cplusplus
}
#endif

#endif
