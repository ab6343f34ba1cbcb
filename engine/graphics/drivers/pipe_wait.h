/*
 * pipe_wait.h — a short wait without sleeping for the other end of the
 * device pipe.
 *
 * The engine and a device program take turns: each writes a command or an
 * answer and then blocks in read() until the other has written.  A blocked
 * reader is woken by the kernel, and on a machine of several processors
 * that wake-up (another processor brought out of idle) costs tens of
 * microseconds, far more than the work of a small command; a plot of one
 * point per call spends nearly all its time there.  So before a read that
 * would block, the reader looks at the pipe for a few tens of microseconds,
 * yielding the processor between looks: when the other side answers within
 * that time it never has to be woken.  The read itself is the same blocking
 * read() as before, on the same descriptor, so the bytes read, their order
 * and every end-of-file and error case are unchanged; the wait only ends
 * earlier or later.  On a single processor looking would only hold up the
 * other side, so it is not done.
 */
#ifndef VOREL_GRAPHICS_DRIVERS_PIPE_WAIT_H
#define VOREL_GRAPHICS_DRIVERS_PIPE_WAIT_H

#include <sched.h>
#include <sys/ioctl.h>
#include <time.h>

namespace vorel_pipe {

// How long a reader looks at the pipe before it sleeps in read().
constexpr long wait_ns = 50000;

inline bool several_processors() {
  static const bool several = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 1;
  }();
  return several;
}

inline long now_ns() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000L + t.tv_nsec;
}

// Returns when `fd` has bytes to read or after wait_ns, whichever is first:
// true when it saw bytes waiting.
inline bool await_bytes(int fd) {
  int avail = 0;
  if (ioctl(fd, FIONREAD, &avail) != 0) return false;
  if (avail > 0) return true;
  if (!several_processors()) return false;
  long start = now_ns();
  do {
    sched_yield();  // lets the other side run here if it shares this processor
    if (ioctl(fd, FIONREAD, &avail) != 0) return false;
    if (avail > 0) return true;
  } while (now_ns() - start < wait_ns);
  return false;
}

}  // namespace vorel_pipe

#endif
