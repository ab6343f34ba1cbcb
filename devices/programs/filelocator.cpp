/*
 * filelocator.cpp — the typed-in locator of the file programs: a point is
 * read as "x,y" from standard input.
 */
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
  *button = got == 2 ? 0 : -1;
  *x = (f_int)(AM(37) * u + AM(36));
  *y = (f_int)(AM(39) * v + AM(38));
}
}  // namespace

extern "C" {
void zquxyz_(f_int *x, f_int *y, f_int *button) { typed_point(x, y, button); }
void zquxyznw_(f_int *x, f_int *y, f_int *button) { typed_point(x, y, button); }
}
