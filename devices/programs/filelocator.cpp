/*
 * filelocator.cpp — the typed-in locator of the file programs: a point is
 * read as "x,y" from standard input.
 */
#include <cmath>
#include <cstdio>

#include "../framework/framework.h"

namespace {
void typed_point(f_int *x, f_int *y, f_int *button) {
  std::fputs("x,y: ", stderr);
  std::fflush(stderr);
  char buf[100];
  float u = 0, v = 0;
  int got = 0;
  if (std::fgets(buf, sizeof buf, stdin)) got = std::sscanf(buf, "%f%*[ ,\t\n]%f ", &u, &v);
  double dx = AM(37) * u + AM(36), dy = AM(39) * v + AM(38);  // in single precision, as before
  // "nan" reads as a number but is no point: the input ends as for a line
  // that is not two numbers.  A point miles beyond the page is held at a
  // billion rasters, so its conversion to a whole number stays defined.
  if (std::isnan(dx) || std::isnan(dy)) got = 0, dx = AM(36), dy = AM(38);
  *button = got == 2 ? 0 : -1;
  *x = (f_int)std::fmax(-1e9, std::fmin(1e9, dx));
  *y = (f_int)std::fmax(-1e9, std::fmin(1e9, dy));
}
}  // namespace

extern "C" {
void zquxyz_(f_int *x, f_int *y, f_int *button) { typed_point(x, y, button); }
void zquxyznw_(f_int *x, f_int *y, f_int *button) { typed_point(x, y, button); }
}
