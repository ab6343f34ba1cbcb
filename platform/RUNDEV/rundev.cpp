/*
 * rundev.cpp — RUNDEV, the launcher of graphics device programs.
 *
 * The engine runs it as `RUNDEV program` with the command pipe on
 * descriptor 15 and the reply pipe on descriptor 16.  It checks that both
 * are open and replaces itself with the program, which inherits them.  A
 * failure is reported on standard error with exit status 1; it never
 * pretends the program started.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

int main(int argc, char **argv) {
  if (argc != 2 || !argv[1][0]) {
    std::fprintf(stderr, "usage: RUNDEV program\n");
    return 1;
  }
  for (int fd : {15, 16})
    if (fcntl(fd, F_GETFD) < 0) {
      std::fprintf(stderr, "RUNDEV: descriptor %d is not open\n", fd);
      return 1;
    }
  char *args[] = {argv[1], nullptr};
  execv(argv[1], args);
  std::fprintf(stderr, "RUNDEV: cannot execute %s (%s)\n", argv[1], std::strerror(errno));
  return 1;
}
