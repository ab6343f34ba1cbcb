// tarnex: tells a calling script whether an X display can be opened.
// Prints "T" or "F"; the exit status is always 0.
#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// A display that does not answer within this many seconds (a frozen server,
// a host that takes the connection and says nothing) cannot be opened: the
// probe answers instead of waiting with its caller for ever.
constexpr unsigned kAnswerSeconds = 10;

void no_answer(int) {
  static const char f[] = "F\n";
  ssize_t r = write(1, f, sizeof f - 1);
  (void)r;
  _exit(0);
}

}  // namespace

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
  signal(SIGALRM, no_answer);
  alarm(kAnswerSeconds);
  Display *d = XOpenDisplay(display);
  alarm(0);
  fputs(d ? "T\n" : "F\n", stdout);
  return 0;
}
