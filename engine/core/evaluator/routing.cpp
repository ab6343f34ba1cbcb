/*
 * routing.cpp — routing the engine's standard output and error to an
 * embedding client through pipes.
 *
 * The engine's output streams are pointed at the write ends of two pipes.
 * With one stream routed, the client reads that pipe directly.  With both,
 * a child process copies each pipe into a pipe of its own, whose read ends
 * the client gets (so that the engine never blocks on a full pipe the
 * client has not read yet, the copier holding what waits).  The copier is
 * this process's own fork running a plain poll/read/write loop: no program
 * is looked up along PATH and nothing of the engine runs in the child.
 */
#include "core/evaluator/routing.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "core/connections/newio.h"

namespace {

[[noreturn]] void fail(const char *what) {
  std::perror(what);
  std::exit(1);
}

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Copies in[i] to out[i] until both inputs end; runs in the forked child,
// so it uses only system calls.
[[noreturn]] void copy_pipes(int in0, int out0, int in1, int out1) {
  int in[2] = {in0, in1}, out[2] = {out0, out1};
  for (int i = 0; i < 2; i++) {
    fcntl(in[i], F_SETFL, fcntl(in[i], F_GETFL) & ~O_NONBLOCK);
    fcntl(out[i], F_SETFL, fcntl(out[i], F_GETFL) & ~O_NONBLOCK);
  }
  bool open[2] = {true, true};
  char buf[8192];
  while (open[0] || open[1]) {
    pollfd fds[2];
    for (int i = 0; i < 2; i++) fds[i] = {open[i] ? in[i] : -1, POLLIN, 0};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      _exit(1);
    }
    for (int i = 0; i < 2; i++) {
      if (!open[i] || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(in[i], buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        open[i] = false;
        close(out[i]);
        continue;
      }
      for (ssize_t done = 0; done < n;) {
        ssize_t w = write(out[i], buf + done, static_cast<size_t>(n - done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) _exit(1);  // the client went away
        done += w;
      }
    }
  }
  _exit(0);
}

// Makes a pipe whose read end does not block, and points the engine's
// stream at its write end.
void route(int p[2], S_newio_FILE **stream, const char *redirect_msg, const char *open_msg) {
  if (pipe(p) != 0) fail(redirect_msg);
  set_nonblocking(p[0]);
  fcntl(p[0], F_SETFD, FD_CLOEXEC);
  fcntl(p[1], F_SETFD, FD_CLOEXEC);
  S_newio_FILE *s = S_newio_fdopen(p[1], "w");
  if (!s) fail(open_msg);
  if (*stream) S_newio_fflush(*stream);
  *stream = s;
}

}  // namespace

int tovanunixSetupTextOutputRouting(int *out, int *err) {
  S_newio_initialize();
  int p1[2] = {-1, -1}, p2[2] = {-1, -1};
  if (out) route(p1, &S_newio_stdout, "Failed to redirect stdout in KvrLink C++", "Cannot open stdout pipe in KvrLink C++");
  if (err) route(p2, &S_newio_stderr, "Failed to redirect stderr in KvrLink C++", "Cannot open stderr pipe in KvrLink C++");
  if (!out || !err) {
    if (out) *out = p1[0];
    if (err) *err = p2[0];
    return 1;
  }
  int p3[2], p4[2];
  if (pipe(p3) != 0 || pipe(p4) != 0) fail("Failed creating pipes in KvrLink C++");
  for (int fd : {p3[0], p3[1], p4[0], p4[1]}) {
    set_nonblocking(fd);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) fail("Couldn't fork for KvrLink C++ monitor");
  if (pid == 0) {
    // the copier keeps only its four ends
    close(p1[1]);
    close(p2[1]);
    close(p3[0]);
    close(p4[0]);
    copy_pipes(p1[0], p3[1], p2[0], p4[1]);
  }
  if (close(p1[0]) != 0 || close(p2[0]) != 0 || close(p3[1]) != 0 || close(p4[1]) != 0)
    fail("Error closing engine pipe in KvrLink C++");
  *out = p3[0];
  *err = p4[0];
  return 1;
}

int TovSetupTextOutputRouting(int *out, int *err) { return tovanunixSetupTextOutputRouting(out, err); }
