/*
 * coerce.cpp — conversion between modes: the length bounds of each mode.
 */
#include "core/memory/coerce.h"

#include <climits>
#include <cstdlib>

#include "core/builtins/mode_size.h"

long min_length(long mode) {
  switch (mode) {
    case 257: case 283: case 300: case 301:
      return 1;
    case 260: case 263: case 278: case 279: case 280: case 284: case 289: case 294:
    case 304: case 312: case 315: case 316:
      return 2;
    case 290: case 321:
      return 3;
    default:
      return 0;
  }
}

long max_length(long mode) {
  long size = mode_size(mode);
  if (size == 0) {
    const char *env = std::getenv("S_DEFAULT_ELEMSIZE");
    size = env ? std::strtol(env, nullptr, 10) : 8;
    if (size < 1) size = 8;
  }
  return LONG_MAX / size;
}
