/* A stand-in for a starved machine, preloaded into the window program by
 * exposure_test.py: while the file named by SLOW_FLUSH_FILE exists, each
 * XFlush waits SLOW_FLUSH_MS milliseconds before it sends, so that what
 * the server sends meanwhile is on the connection when the flush runs and
 * the flush reads it into the program's queue. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef struct _XDisplay Display;

int XFlush(Display *dpy) {
  static int (*real)(Display *);
  if (!real) real = (int (*)(Display *))dlsym(RTLD_NEXT, "XFlush");
  const char *file = getenv("SLOW_FLUSH_FILE"), *ms = getenv("SLOW_FLUSH_MS");
  if (file && ms && access(file, F_OK) == 0) {
    long n = atol(ms);
    struct timespec t = {n / 1000, (n % 1000) * 1000000L};
    nanosleep(&t, NULL);
  }
  return real(dpy);
}
