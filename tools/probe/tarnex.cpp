// tarnex: tells a calling script whether an X display can be opened.
// Prints "T" or "F"; the exit status is always 0.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv) {
  const char *prog = argc > 0 ? argv[0] : "tarnex";
  const char *display = getenv("DISPLAY");
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "-display") == 0 && i + 1 < argc) {
      display = argv[++i];
      continue;
    }
    printf("Unknown argument to %s : %s\n", prog, argv[i]);
    printf("Syntax : %s [-display displayname]\n", prog);
    return 0;
  }
  Display *d = XOpenDisplay(display);
  fputs(d ? "T\n" : "F\n", stdout);
  return 0;
}
