/*
 * main.cpp — the engine program: a thin main over the engine library.
 * Everything the program does is in libVorel; this file only hands over
 * the command line.  A start-up that cannot begin the session (the
 * library's status 100) ends the program with status 1.
 *
 * A standard descriptor the program was started without (`<&-`, `>&-`) is
 * held on /dev/null the wrong way round before anything else opens a file:
 * reading or writing it still fails as on a closed descriptor, but no pipe
 * or file the engine opens can take its number.  (Left free, the engine's
 * own wake-up pipe became descriptor 0 and the session waited for ever on
 * itself.)
 *
 * The program has no client: a display mode other than the console
 * (S_DISPLAY_MODE, which a Java session puts into the environment of every
 * command it runs) would have the session ask a client for its input that
 * is not there, read nothing and end at once with status 0.  Unless the
 * process offers a client's message routine, the mode is dropped with a
 * warning and the session uses the console.
 *
 * A folder given as the standard input (`Vorel < dir`) reads as an error
 * the session would take for the end of its input: it would end at once,
 * with status 0 and not a word.  It is refused before the session starts.
 *
 * The engine stops deep recursion with its stack overflow error some way
 * before the end of the stack; on a stack smaller than the start-up itself
 * and that margin need (`ulimit -s` below 128 KB) the program would die of
 * a segmentation fault instead, so it refuses to start.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "program/entry.h"

int main(int argc, char **argv) {
  for (int fd = 0; fd <= 2; fd++)
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      int got = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
      if (got >= 0 && got != fd) close(got);
    }
  struct stat in;
  if (fstat(0, &in) == 0 && S_ISDIR(in.st_mode)) {
    std::fputs("Vorel: the standard input is a folder, not a file of S code\n", stderr);
    return 1;
  }
  constexpr rlim_t min_stack = 128 * 1024;
  struct rlimit rl;
  if (getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < min_stack) {
    std::fprintf(stderr,
                 "Vorel: the stack size limit is %lu KB (ulimit -s), below the %lu KB the engine needs: "
                 "raise it and start again\n",
                 static_cast<unsigned long>(rl.rlim_cur / 1024), static_cast<unsigned long>(min_stack / 1024));
    return 1;
  }
  const char *display = std::getenv("S_DISPLAY_MODE");
  if (display && strcasecmp(display, "console") != 0 && !dlsym(RTLD_DEFAULT, "S_EngineMessage")) {
    std::fprintf(stderr,
                 "Warning: S_DISPLAY_MODE \"%s\" names the display of a client program, and this session has "
                 "none: it uses the console\n",
                 display);
    unsetenv("S_DISPLAY_MODE");
  }
  s_engine_program = 1;
  int status = tovan_main(argc, argv);
  return status == 100 ? 1 : status;
}
