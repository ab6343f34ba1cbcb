/*
 * mode_size.cpp — the element width of each mode.
 */
#include "core/builtins/mode_size.h"

long mode_size(long mode) {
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
