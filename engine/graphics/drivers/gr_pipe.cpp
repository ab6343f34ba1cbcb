/*
 * gr_pipe.cpp — the engine's side of the device pipe.
 *
 * Screen and printer devices are separate programs.  The engine starts one
 * through the launcher RUNDEV (run by absolute path from the directory of
 * the engine library, or the path in VOREL_RUNDEV), with its commands on
 * descriptor 15 and its replies on descriptor 16, and waits for the answer
 * after every command.  Each command is one opcode byte and a payload in
 * native byte order (8-byte counts, 4-byte floats); the program echoes the
 * opcode, or answers 'A' (the command failed) or 'B' (interrupted).  Before
 * a drawing or state command the slots of `bgrp_` that changed since the
 * program last saw them go over as one 'D' command of (slot, value) pairs.
 *
 * SIGPIPE is ignored while a command and its answer are under way, and
 * SIGINT kept for the exchange's end; every way out of an exchange, error
 * exits included, puts the previous dispositions back before it reports.  A device is closed with
 * 'W' and 'X'; then the pipes are closed and the program, at the end of its
 * commands, exits by itself; one still there after two seconds is killed.
 */
#include "graphics/drivers/gr_pipe.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/connections/newio.h"
#include "core/databases/paths.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/hooks.h"
#include "core/interface/interface.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/object.h"
#include "graphics/device/graphics.h"
#include "graphics/device/grz_imports.h"
#include "graphics/drivers/devfile.h"
#include "graphics/drivers/pipe_wait.h"
#include "graphics/grz/clipbox.h"

namespace {

struct gp_state {
  int32_t pid;
  float sent_pars[GR_NPARS + 1];  // positions 1 to 200
  int reply_fd;
  S_newio_FILE *cmd_stream;
  int died;
  int closing;
  struct sigaction old_sigint;
  struct sigaction old_sigpipe;
  int ignoring;  // the dispositions are saved and the signals ignored
  // Two-point lines held back for the window program, sent as one 'S'
  // command (see hold_segment).
  int32_t batch;  // the program is the window program
  s_int n_held;
  float held[4][4096];  // x0, y0, x1, y1
};

gp_state *state() { return static_cast<gp_state *>(cur_device->private_state); }

/* ---- Signal dispositions ------------------------------------------------ */

// An interrupt that comes while a command and its answer are under way is
// kept for the end of the exchange rather than dropped: the exchange is
// never cut short, and the interrupt key still stops a drawing that spends
// nearly all its time in exchanges (a long fill in the window).
volatile sig_atomic_t interrupt_kept = 0;
extern "C" void gp_keep_interrupt(int) { interrupt_kept = 1; }

void ignore_signals(gp_state *s) {
  struct sigaction ign {}, keep {};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  keep.sa_handler = gp_keep_interrupt;
  sigemptyset(&keep.sa_mask);
  keep.sa_flags = SA_RESTART;
  sigaction(SIGINT, &keep, &s->old_sigint);
  if (s->old_sigint.sa_handler == SIG_IGN) sigaction(SIGINT, &ign, nullptr);  // an engine ignoring interrupts
  sigaction(SIGPIPE, &ign, &s->old_sigpipe);
  s->ignoring = 1;
}

void restore_signals(gp_state *s) {
  if (!s->ignoring) return;
  sigaction(SIGINT, &s->old_sigint, nullptr);
  sigaction(SIGPIPE, &s->old_sigpipe, nullptr);
  s->ignoring = 0;
  if (interrupt_kept) {
    interrupt_kept = 0;
    if (s->old_sigint.sa_handler != SIG_IGN) kill(getpid(), SIGINT);  // taken now as it would have been
  }
}

void send_held(gp_state *s);

/* The frame of one exchange: the signals ignored from its start; the
 * dispositions restored on every way out.  Segments held back go first,
 * drawn with the parameters the program had when they were held. */
struct exchange {
  gp_state *s;
  explicit exchange(gp_state *st) : s(st) {
    if (s->n_held) send_held(s);
    ignore_signals(s);
  }
  ~exchange() { restore_signals(s); }
  exchange(const exchange &) = delete;
  exchange &operator=(const exchange &) = delete;
};

/* ---- Writing and reading ------------------------------------------------ */

void put(gp_state *s, const void *p, size_t n) {
  if (n) S_newio_fwrite(p, 1, n, s->cmd_stream);
}
void put_op(gp_state *s, char op) { put(s, &op, 1); }
void put_long(gp_state *s, s_int v) { put(s, &v, 8); }
void put_floats(gp_state *s, const float *v, s_int n) {
  if (n > 0) put(s, v, (size_t)n * sizeof(float));
}

bool stream_failed(gp_state *s) {
  if (!s->cmd_stream) return true;
  if (s->cmd_stream->flags & S_NEWIO_ERR) return true;
  FILE *f = static_cast<FILE *>(s->cmd_stream->user_data);
  return f && std::ferror(f);
}

[[noreturn]] void read_failed(gp_state *s, const char *what) {
  restore_signals(s);
  S_newio_perror(what);
  zzabt_();
}

/* Reads n bytes in pieces of at most 4096, going on after short reads (an
 * answer may arrive in pieces); the count, or what the first read that
 * gave nothing returned (0 at end of file, -1 on error). */
ssize_t local_pread_fd(int fd, void *buffer, size_t n) {
  char *p = static_cast<char *>(buffer);
  size_t got = 0;
  while (got < n) {
    size_t want = n - got < 4096 ? n - got : 4096;
    ssize_t r = read(fd, p + got, want);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return r;
    got += (size_t)r;
  }
  return (ssize_t)n;
}

/* The n bytes of an answer, however the program wrote them. */
bool read_exact_once(gp_state *s, void *buf, size_t n) {
  vorel_pipe::await_bytes(s->reply_fd);
  return local_pread_fd(s->reply_fd, buf, n) == (ssize_t)n;
}

/* Flushes the command and checks the echo; see the protocol notes above. */
void confirm(gp_state *s, char expected) {
  S_newio_fflush(s->cmd_stream);
  char c = 0;
  vorel_pipe::await_bytes(s->reply_fd);
  ssize_t r;
  do r = read(s->reply_fd, &c, 1);
  while (r < 0 && errno == EINTR);
  if (r != 1) {
    restore_signals(s);
    if (s->died) return;
    s->died = 1;
    if (s->closing == 0 && s->pid != 0) S_error("Current graphics device died: remove it with dev.off()");
    S_warning("Current graphics device died already (some wrapup procedures may not have been done)");
    return;
  }
  if (c == expected) return;
  if (c == 'A') {
    restore_signals(s);
    zzabt_();
  }
  if (c == 'B') {
    // The program was interrupted and is back in its command loop: the call
    // ends as interrupted, and the device stays in step (it is no mismatch).
    // The interrupt key that reached the engine as well is this one, and
    // it is taken as any interrupt is: "Interrupt" shown and the rest of the
    // input dropped (an error with an empty message would end the call
    // without a word and go on with the next expression).
    interrupt_kept = 0;
    restore_signals(s);
    kill(getpid(), SIGINT);
    process_signal();
    zzabt_();  // an engine that ignores interrupts: the call still ends
  }
  restore_signals(s);
  S_newio_fprintf(S_newio_stderr, "Mismatch: wanted '%c', got '%c' (you should shut down this graphics device)\n",
                  expected, c);
  S_newio_fflush(S_newio_stderr);
  zzabt_();
}

/* One command of an opcode, a count and that many floats, then the echo. */
void parout(gp_state *s, char op, s_int count, const float *values) {
  if (s->pid == 0) return;
  exchange x(s);
  put_op(s, op);
  put_long(s, count);
  put_floats(s, values, count);
  confirm(s, op);
}

/* The parameter diff: the slots that changed since the program saw them. */
void saveam(gp_state *s) {
  if (s->pid == 0) return;
  float buffer[2 * GR_NPARS];
  s_int pairs = 0;
  for (int slot = 1; slot <= GR_NPARS; slot++) {
    float live = bgrp_[slot - 1];
    if (live == s->sent_pars[slot]) continue;  // NaN never compares equal: sent again
    if (pairs >= GR_NPARS) S_error("Diff overflow in graphicspipe (programmer error)");
    buffer[2 * pairs] = (float)slot;
    buffer[2 * pairs + 1] = live;
    s->sent_pars[slot] = live;
    pairs++;
  }
  if (pairs > 0) parout(s, 'D', 2 * pairs, buffer);
}

/* A command without payload reply: diff, opcode, payload, echo. */
template <class F>
void simple(gp_state *s, char op, bool diff, F payload) {
  if (s->pid == 0) return;
  if (diff) saveam(s);
  exchange x(s);
  put_op(s, op);
  payload();
  confirm(s, op);
}

/* A drawing command whose reply is two floats into slots a and a + 1. */
template <class F>
void drawing(gp_state *s, char op, int slot, const char *what, F payload) {
  if (s->pid == 0) return;
  saveam(s);
  exchange x(s);
  put_op(s, op);
  payload();
  confirm(s, op);
  if (s->died) return;  // reported once, at the death
  float pos[2];
  if (!read_exact_once(s, pos, sizeof pos)) read_failed(s, what);
  bgrp_[slot - 1] = pos[0];
  bgrp_[slot] = pos[1];
}

/* ---- Start and stop ----------------------------------------------------- */

/* The launcher: VOREL_RUNDEV, else RUNDEV beside the engine library. */
std::string rundev_path() {
  const char *env = std::getenv("VOREL_RUNDEV");
  if (env && *env) return env;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&graphicspipe), &info) && info.dli_fname) {
    std::string lib = info.dli_fname;
    size_t slash = lib.rfind('/');
    if (slash != std::string::npos) return lib.substr(0, slash + 1) + "RUNDEV";
  }
  return "RUNDEV";
}

void shutdown_extra_fds() {
  // Everything above the standard streams except the two protocol ends.
#ifdef SYS_close_range
  if (syscall(SYS_close_range, 3u, 14u, 0u) == 0 && syscall(SYS_close_range, 17u, ~0u, 0u) == 0) return;
#endif
  struct rlimit rl {};
  long limit = getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY ? (long)rl.rlim_cur : 1024;
  struct stat st;
  for (long fd = 3; fd < limit; fd++)
    if (fd != 15 && fd != 16 && fstat((int)fd, &st) == 0) close((int)fd);
}

void move_fd(int from, int to) {
  if (dup2(from, to) < 0) S_newio_perror("dup2");
  close(from);
}

void devldr(gp_state *s, const char *path) {
  s->pid = 0;
  s->reply_fd = -1;
  s->cmd_stream = nullptr;
  s_evaluator *ev = S_evaluator;
  if (access(path, X_OK) != 0)
    S_error("%s", encs1("Cannot execute graphics program '%s' -- it does not exist or is not executable", path, ev));
  std::string launcher = rundev_path();
  gr_file_room("Cannot create communications pipe to graphics program", 4);
  int cmd[2] = {-1, -1}, reply[2] = {-1, -1};
  if (pipe(cmd) != 0 || pipe(reply) != 0) {
    int e = errno;
    for (int fd : {cmd[0], cmd[1], reply[0], reply[1]})
      if (fd >= 0) close(fd);
    S_error("Cannot create communications pipe to graphics program (%s)", s_strerror(e));
  }
  S_newio_fflush(S_newio_stdout);
  S_newio_fflush(S_newio_stderr);
  std::fflush(nullptr);
  errno = 0;
  pid_t pid = fork();
  if (pid == 0) {
    close(cmd[1]);
    close(reply[0]);
    int R = cmd[0], W = reply[1];
    if (W <= 15) {
      move_fd(W, 16);
      move_fd(R, 15);
    } else if (R > 15) {  // both above 15
      move_fd(R, 15);
      move_fd(W, 16);
    } else if (W == 16) {
      if (R != 15) move_fd(R, 15);
    } else if (R == 15) {
      move_fd(W, 16);
    } else if (W > 16) {
      move_fd(W, 16);
      move_fd(R, 15);
    } else {
      std::fprintf(stderr, "Internal error: we missed a case in devldr : to[0]=%d, from[1]=%d\n", R, W);
      _exit(1);
    }
    shutdown_extra_fds();
    char *argv[] = {const_cast<char *>("RUNDEV"), const_cast<char *>(path), nullptr};
    execv(launcher.c_str(), argv);
    std::fprintf(stderr, "Cannot execute graphics program \"%s\" (%s)\n", path, std::strerror(errno));
    std::fflush(stderr);
    _exit(1);
  }
  if (pid < 0) {
    int e = errno;
    for (int fd : {cmd[0], cmd[1], reply[0], reply[1]}) close(fd);
    s->pid = 0;
    S_error("Could not fork to start graphics process (%s)", s_strerror(e));
  }
  s->pid = pid;
  close(cmd[0]);
  close(reply[1]);
  s->reply_fd = reply[0];
  s->cmd_stream = S_newio_fdopen(cmd[1], "w");
  if (!s->cmd_stream) S_error("fdopen failed");
}

bool sane_geometry() {
  auto ok = [](float v) { return std::isfinite(v); };
  for (int s : {22, 23, 24, 25, 28, 29})
    if (!ok(bgrp_[s - 1])) return false;
  return bgrp_[22] > bgrp_[21] && bgrp_[24] > bgrp_[23] && bgrp_[27] > 0 && bgrp_[28] > 0;
}

void zparmz(gp_state *s, const float *parameters, s_int n) {
  if (s->pid == 0) return;
  {
    exchange x(s);
    put_op(s, 'M');
    put_long(s, n);
    put_floats(s, parameters, n);
    S_newio_fflush(s->cmd_stream);
    if (local_pread_fd(s->reply_fd, bgrp_, sizeof bgrp_) != (ssize_t)sizeof bgrp_) {
      restore_signals(s);
      S_error("zparmz : Device not active");
    }
  }
  // A start whose region or raster size is not a positive finite size
  // would divide by zero in every later scaling: refuse it.
  if (!sane_geometry()) S_error("zparmz : Device gave an invalid region or raster size");
  for (int i = 1; i <= GR_NPARS; i++) s->sent_pars[i] = bgrp_[i - 1];
}

/* Waits up to ms milliseconds for the child pid to end; true once it has
 * been reaped (or is no child of ours any more). */
bool reaped_within(pid_t pid, long ms) {
  for (long waited = 0;; waited++) {
    int status;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno == ECHILD)) return true;
    if (r < 0 && errno != EINTR) return false;
    if (waited >= ms) return false;
    struct timespec t = {0, 1000000};  // 1 ms
    nanosleep(&t, nullptr);
  }
}

void devkil(gp_state *s) {
  if (s->pid == 0) return;
  {
    exchange x(s);
    if (s->cmd_stream) S_newio_fflush(s->cmd_stream);
    if (!stream_failed(s)) {
      put_op(s, 'X');
      S_newio_fflush(s->cmd_stream);
      if (!stream_failed(s)) {
        char c;
        if (read(s->reply_fd, &c, 1) < 0) {
        }
      }
    }
  }
  // The program has finished its device at 'X' and ends by itself at the
  // end of its command stream: the pipes are closed first and it is given
  // a moment to exit; only a program that stays is killed.
  {
    exchange x(s);  // a stream left unwritten by a dead program must not raise SIGPIPE here
    if (s->reply_fd >= 0) close(s->reply_fd);
    s->reply_fd = -1;
    if (s->cmd_stream) S_newio_fclose(s->cmd_stream);
    s->cmd_stream = nullptr;
  }
  if (!reaped_within(s->pid, 2000)) {
    kill(s->pid, SIGKILL);
    int status;
    while (waitpid(s->pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  s->pid = 0;
}

/* ---- Operation slots ---------------------------------------------------- */

s_object *gp_open() { return S_void; }

s_object *gp_wrap() {
  gp_state *s = state();
  if (s->pid == 0) return S_void;
  s->closing = 1;
  try {
    simple(s, 'W', true, [] {});
  } catch (...) {
    devkil(s);
    throw;
  }
  devkil(s);
  return S_void;
}

s_object *gp_flush() {
  S_newio_printf("Flush not implemented for graphicspipe\n");
  return S_void;
}

s_object *gp_signalled() {
  S_newio_printf("Signalled not implemented for graphicspipe\n");
  return S_void;
}

void xy_command(char op, const char *what, float *x, float *y, s_int *n) {
  gp_state *s = state();
  drawing(s, op, 6, what, [&] {
    put_long(s, *n);
    put_floats(s, x, *n);
    put_floats(s, y, *n);
  });
}

/* Sends the held segments as one 'S' command; the program's pen ends where
 * the last one ends, as after the separate lines. */
void send_held(gp_state *s) {
  s_int n = s->n_held;
  s->n_held = 0;
  if (n == 0 || s->pid == 0 || s->died) return;
  exchange x(s);
  put_op(s, 'S');
  put_long(s, n);
  for (int k = 0; k < 4; k++) put_floats(s, s->held[k], n);
  confirm(s, 'S');
  if (s->died) return;
  float pos[2];
  if (!read_exact_once(s, pos, sizeof pos)) read_failed(s, "read (in segments)");
  bgrp_[5] = pos[0];
  bgrp_[6] = pos[1];
}

/* Holds a two-point line of a hatched fill for the window program instead
 * of a round trip for each (a fill draws millions): true when held.  Lines
 * drawn otherwise go at once, as a drawing that the user watches grow (a
 * loop that draws and waits) expects.  Only a line
 * that the program would draw as one of a segments command draws it is
 * held: both ends inside the clip box by the margin where the program cuts
 * nothing (so nothing is reported out of bounds), and no parameter changed
 * since the held ones but the pen's position, which each line moves.  The
 * window draws a held line as it draws the separate one, pixel for pixel.
 * They are sent at the end of the fill, before anything else goes to the
 * program, 4096 at a time, and before the engine waits for input
 * (gr_show_pending: a fill that an interrupt or an error cut short). */
int holding = 0;  // depth of the fills under way (gr_hold_lines)

bool hold_segment(gp_state *s, const float *x, const float *y) {
  if (!holding || !s->batch || s->pid == 0 || s->died) return false;
  if (s->n_held == 0) {
    saveam(s);  // the program has the parameters the held lines are drawn with
  } else {
    for (int slot = 1; slot <= GR_NPARS; slot++)
      if (slot != 6 && slot != 7 && !(bgrp_[slot - 1] == s->sent_pars[slot])) {
        send_held(s);
        return false;
      }
  }
  // the device position as the program computes it
  const float x0 = bgrp_[35], xs = bgrp_[36], y0 = bgrp_[37], ys = bgrp_[38];
  float bx[2] = {bgrp_[31], bgrp_[32]}, by[2] = {bgrp_[33], bgrp_[34]};
  grz::inner_box inner(bx, by);
  if (!inner.holds(x0 + xs * x[0], y0 + ys * y[0]) || !inner.holds(x0 + xs * x[1], y0 + ys * y[1])) {
    send_held(s);
    return false;
  }
  s_int k = s->n_held;
  s->held[0][k] = x[0], s->held[1][k] = y[0], s->held[2][k] = x[1], s->held[3][k] = y[1];
  s->n_held = k + 1;
  bgrp_[5] = x[1];  // where the program's answer would put the pen
  bgrp_[6] = y[1];
  if (s->n_held == (s_int)(sizeof s->held[0] / sizeof(float))) send_held(s);
  return true;
}

void gp_points(float *x, float *y, s_int *n, gr_device *) { xy_command('P', "read (in points)", x, y, n); }
void gp_lines(float *x, float *y, s_int *n, gr_device *) {
  if (*n == 2 && hold_segment(state(), x, y)) return;
  xy_command('L', "read (in lines)", x, y, n);
}
void gp_polygon(float *x, float *y, s_int *n, gr_device *) { xy_command('G', "read (in polygon)", x, y, n); }

void gp_text(float *x, float *y, char *chars, s_int *n, float *adj, gr_device *) {
  gp_state *s = state();
  drawing(s, 'T', 86, "read (in text)", [&] {
    s_int len = *n > 0 ? *n : 0;
    put_long(s, *n);
    float three[3] = {*x, *y, *adj};
    put_floats(s, three, 3);
    put(s, chars, (size_t)len);
  });
}

void gp_segments(float *x0, float *y0, float *x1, float *y1, s_int *n, gr_device *) {
  gp_state *s = state();
  drawing(s, 'S', 6, "read (in segments)", [&] {
    put_long(s, *n);
    for (float *v : {x0, y0, x1, y1}) put_floats(s, v, *n);
  });
}

s_object *gp_clear() {
  gp_state *s = state();
  if (s->pid == 0) return S_void;
  if (bgrp_[15] != 0) call_ask();
  simple(s, 'E', true, [] {});
  return S_void;
}

void gp_readpen(float *x, float *y, s_int *count, s_int *m, gr_device *) {
  gp_state *s = state();
  if (s->pid == 0) return;
  saveam(s);
  exchange xc(s);
  put_op(s, 'Q');
  put_long(s, *m);
  confirm(s, 'Q');
  *count = 0;
  if (s->died) return;
  s_int k = 0;
  if (!read_exact_once(s, &k, 8)) read_failed(s, "read (in readpen)");
  if (k > (*m > 0 ? *m : 0)) {
    restore_signals(s);
    S_error("device driver increased count in readpen");
  }
  if (k > 0) {
    if (local_pread_fd(s->reply_fd, x, (size_t)k * 4) != (ssize_t)(k * 4) ||
        local_pread_fd(s->reply_fd, y, (size_t)k * 4) != (ssize_t)(k * 4))
      read_failed(s, "read (in readpen)");
  }
  *count = k;
}

s_int gp_menu(char **items, s_int *n, const char *title, gr_device *) {
  gp_state *s = state();
  if (s->pid == 0) return 0;
  s_int count = *n > 0 ? *n : 0;
  std::vector<const char *> strings;
  strings.push_back(title ? title : "");
  for (s_int i = 0; i < count; i++) strings.push_back(items[i] ? items[i] : "");
  exchange xc(s);
  put_op(s, 'z');
  put_op(s, 'm');
  s_int total = 0;
  for (const char *t : strings) total += (s_int)std::strlen(t) + 1;
  put_long(s, (s_int)strings.size());
  put_long(s, total);
  for (const char *t : strings) put_long(s, (s_int)std::strlen(t) + 1);
  for (const char *t : strings) put(s, t, std::strlen(t) + 1);
  confirm(s, 'z');
  if (s->died) return 0;
  s_int L = 0, choice = 0;
  if (!read_exact_once(s, &L, 8)) {
    restore_signals(s);
    S_error("Failure 1 in graphics pipe menu");
  }
  if (L == 8) {
    if (!read_exact_once(s, &choice, 8)) {
      restore_signals(s);
      S_error("Failure 3 in graphics pipe menu");
    }
    if (choice < 0 || choice > count + 1) {
      S_warning("Failure 4 in graphics pipe menu");
      choice = 0;
    }
  } else {
    S_warning("Failure 2 in graphics pipe menu");
    char c;
    for (s_int i = 0; i < L; i++)
      if (read(s->reply_fd, &c, 1) != 1) break;
    choice = 0;
  }
  return choice;
}

s_int gp_hook(s_int *type, float *x, s_int *n, float *y, s_int *m, gr_device *) {
  gp_state *s = state();
  if (s->pid == 0) return 0;
  exchange xc(s);
  put_op(s, 'h');
  put_long(s, *type);
  put_long(s, *n);
  if (*n > 0) put_floats(s, x, *n);
  put_long(s, *m);
  if (*m > 0) put_floats(s, y, *m);
  confirm(s, 'h');
  if (s->died) {
    *n = *m = 0;
    return 0;
  }
  s_int n2 = 0, m2 = 0;
  if (local_pread_fd(s->reply_fd, &n2, 8) != 8) read_failed(s, "read n (in hook)");
  if (n2 > *n) {
    restore_signals(s);
    S_error("device driver increased n in hook");
  }
  if (n2 > 0 && local_pread_fd(s->reply_fd, x, (size_t)n2 * 4) != (ssize_t)(n2 * 4)) read_failed(s, "read x (in hook)");
  if (local_pread_fd(s->reply_fd, &m2, 8) != 8) read_failed(s, "read m (in hook)");
  if (m2 > *m) {
    restore_signals(s);
    S_error("device driver increased m in hook");
  }
  if (m2 > 0 && local_pread_fd(s->reply_fd, y, (size_t)m2 * 4) != (ssize_t)(m2 * 4)) read_failed(s, "read y (in hook)");
  *n = n2;
  *m = m2;
  return 0;
}

void zimagz(float *x, float *y, float *z, s_int *nx, s_int *ny, s_int *nz, float *zlow, float *zhigh, float *zmissing,
            s_int *r, s_int *g, s_int *b, s_int *a, s_int k) {
  if ((*nx - 1) * (*ny - 1) != *nz) S_error("zimagz: bad dimensions");
  if (*nx < 2 || *ny < 2) S_error("zimagz: arrays too small");
  gp_state *s = state();
  simple(s, 'i', true, [&] {
    put_long(s, *nx);
    put_floats(s, x, *nx);
    put_long(s, *ny);
    put_floats(s, y, *ny);
    put_long(s, *nz);
    put_floats(s, z, *nz);
    float three[3] = {*zlow, *zhigh, *zmissing};
    put_floats(s, three, 3);
    put_long(s, k);
    if (k > 0)
      for (s_int *t : {r, g, b, a}) put(s, t, (size_t)k * 8);
  });
}

void gp_image(float *x, float *y, float *z, s_int *nx, s_int *ny, s_int *nz, float *zlow, float *zhigh,
              float *zmissing) {
  zimagz(x, y, z, nx, ny, nz, zlow, zhigh, zmissing, nullptr, nullptr, nullptr, nullptr, 0);
}

void gp_image_rgba(float *x, float *y, float *z, s_int *nx, s_int *ny, s_int *nz, float *zlow, float *zhigh,
                   float *zmissing, s_int *r, s_int *g, s_int *b, s_int *a, s_int *k) {
  zimagz(x, y, z, nx, ny, nz, zlow, zhigh, zmissing, r, g, b, a, *k);
}

void gp_printgraph(char *option, s_int *, gr_device *) {
  gp_state *s = state();
  simple(s, 's', true, [&] {
    s_int L = option ? (s_int)std::strlen(option) : 0;
    put_long(s, L);
    put(s, option, (size_t)L);
  });
}

s_object *gp_redraw() {
  simple(state(), 'd', true, [] {});
  return S_void;
}

void gp_switchmode(char *mode) {
  gp_state *s = state();
  if (s->pid == 0) return;
  saveam(s);
  exchange xc(s);
  put_op(s, 'm');
  put(s, mode, 1);
  confirm(s, 'm');
  if (!s->died) confirm(s, *mode);
}

/* A label set: the total of the lengths with their NULs, then each length
 * and the bytes with the NUL. */
void put_labels(gp_state *s, const s_int *pos, const char *text, s_int count) {
  std::vector<const char *> labels;
  s_int total = 0;
  for (s_int i = 0; i < count; i++) {
    const char *t = text + (pos[i] - pos[0]);
    labels.push_back(t);
    total += (s_int)std::strlen(t) + 1;
  }
  put_long(s, total);
  for (const char *t : labels) {
    s_int len = (s_int)std::strlen(t) + 1;
    put_long(s, len);
    put(s, t, (size_t)len);
  }
}

void gp_brush(float *data, s_int *nrow, s_int *ncol, s_int *hist, s_int *spin, s_int *col_pos, char *col_text,
              s_int *row_pos, char *row_text, s_int *highlight, s_int *chosen, s_int *nchosen) {
  gp_state *s = state();
  if (s->pid == 0) return;
  saveam(s);
  exchange xc(s);
  put_op(s, 'b');
  put_long(s, *nrow);
  put_long(s, *ncol);
  put_floats(s, data, *nrow * *ncol);
  put_long(s, *hist != 0);
  put_long(s, *spin != 0);
  put_labels(s, col_pos, col_text, *ncol);
  put_labels(s, row_pos, row_text, *nrow);
  put(s, highlight, (size_t)*nrow * 8);
  confirm(s, 'b');
  *nchosen = 0;
  if (s->died) return;
  s_int k = 0;
  if (local_pread_fd(s->reply_fd, &k, 8) != 8) read_failed(s, "read (in zbrshz)");
  if (k > *nrow) {
    restore_signals(s);
    S_error("device driver increased count in zbrshz");
  }
  if (k > 0 && local_pread_fd(s->reply_fd, chosen, (size_t)k * 8) != (ssize_t)(k * 8))
    read_failed(s, "read (in zbrshz)");
  *nchosen = k;
}

void gp_spin(float *data, s_int *nrow, s_int *ncol, s_int *col_pos, char *col_text, char *type,
             s_int *highlight) {
  gp_state *s = state();
  simple(s, 'r', true, [&] {
    put_long(s, *nrow);
    put_long(s, *ncol);
    put_floats(s, data, *nrow * *ncol);
    put_labels(s, col_pos, col_text, *ncol);
    put(s, type, 1);
    put(s, highlight, (size_t)*nrow * 8);
  });
}

gr_device make_template() {
  gr_device d{};
  d.n_private = sizeof(gp_state);
  d.ops.open = gp_open;
  d.ops.wrap = gp_wrap;
  d.ops.flush = gp_flush;
  d.ops.signalled = gp_signalled;
  d.ops.points = gp_points;
  d.ops.lines = gp_lines;
  d.ops.polygon = gp_polygon;
  d.ops.text = gp_text;
  d.ops.segments = gp_segments;
  d.ops.clear = gp_clear;
  d.ops.readpen = gp_readpen;
  d.ops.menu = gp_menu;
  d.ops.hook = gp_hook;
  d.ops.getxy = bquxyz_;
  d.ops.image = gp_image;
  d.ops.printgraph = gp_printgraph;
  d.ops.redraw = gp_redraw;
  d.ops.brush = gp_brush;
  d.ops.spin = gp_spin;
  d.ops.switchmode = gp_switchmode;
  d.ops.image_rgba = gp_image_rgba;
  return d;
}

/* The current pipe device's state when it has a running program, else none. */
gp_state *running_pipe() {
  if (!cur_device || cur_device->ops.lines != gp_lines || !cur_device->private_state) return nullptr;
  gp_state *s = state();
  return s->pid != 0 ? s : nullptr;
}

/* ---- PostScript options ------------------------------------------------- */

void send_ps_opcode(gp_state *s, const char *key) {
  put(s, "zp", 2);
  put(s, key, std::strlen(key));
}

template <class F>
void ps_exchange(gp_state *s, const char *key, F payload) {
  exchange xc(s);
  send_ps_opcode(s, key);
  payload();
  confirm(s, 'z');
}

}  // namespace

const gr_device d_graphicspipe = make_template();

void graphicspipe(char **path, float *parameters, s_int *n) {
  s_int previous = cur_device ? cur_device->number : 1;
  gr_device *d = new_device(&d_graphicspipe, 0);
  set_device(d->number);
  gp_state *s = state();
  s->pid = 0;
  s->reply_fd = -1;
  s->died = 0;
  s->closing = 0;
  s->n_held = 0;
  {
    // the window program draws held two-point lines as one segments command
    std::string p = path && *path ? *path : "";
    size_t slash = p.rfind('/');
    s->batch = p.substr(slash == std::string::npos ? 0 : slash + 1) == "vistarMotif";
  }
  try {
    devldr(s, path && *path ? *path : "");
    zparmz(s, parameters, *n);
    if (defltz_) defltz_();
  } catch (...) {
    // A device that did not start is removed, so the previous device is
    // current again; the error goes on.
    try {
      devkil(s);
    } catch (...) {
    }
    s_int num = d->number;
    d->ops.wrap = nullptr;
    S_shutdown_device(&num);
    if (is_valid_device(previous)) set_device(previous);
    throw;
  }
}

void S_send_ps_opcode(char **key) {
  gp_state *s = running_pipe();
  if (!s || !key || !*key) return;
  exchange xc(s);
  send_ps_opcode(s, *key);
  S_newio_fflush(s->cmd_stream);
}

void S_send_ps_strings(char **strings, s_int *n, char **key) {
  gp_state *s = running_pipe();
  if (!s || !strings || *n < 1 || !key) return;
  ps_exchange(s, *key, [&] {
    put_long(s, *n);
    for (s_int i = 0; i < *n; i++) {
      const char *t = strings[i] ? strings[i] : "";
      s_int len = (s_int)std::strlen(t) + 1;
      put_long(s, len);
      put(s, t, (size_t)len);
    }
  });
}

void S_send_ps_string(char **string, char **key) {
  gp_state *s = running_pipe();
  if (!s || !string || !*string || !key) return;
  ps_exchange(s, *key, [&] {
    s_int len = (s_int)std::strlen(*string) + 1;
    put_long(s, len);
    put(s, *string, (size_t)len);
  });
}

void S_send_ps_colors(float *values, s_int *rows, s_int *columns, char **key) {
  gp_state *s = running_pipe();
  if (!s || !values || *rows < 1 || !key) return;
  ps_exchange(s, *key, [&] {
    put_long(s, *rows);
    put_long(s, *columns);
    put_floats(s, values, *rows * *columns);
  });
}

void S_send_ps_floats(float *values, s_int *n, char **key) {
  gp_state *s = running_pipe();
  if (!s || !values || !key) return;
  ps_exchange(s, *key, [&] { put_floats(s, values, *n); });
}

void S_send_ps_int(s_int *value, char **key) {
  gp_state *s = running_pipe();
  if (!s || !key) return;
  ps_exchange(s, *key, [&] { put_long(s, *value); });
}

ssize_t local_pread(int fd, void *buffer, size_t n) { return local_pread_fd(fd, buffer, n); }

void gr_hold_lines(int how) {
  if (how > 0) {
    holding++;
    return;
  }
  if (holding > 0) holding--;
  if (how == 0 && holding == 0 && cur_device && cur_device->ops.lines == gp_lines && cur_device->private_state) {
    gp_state *s = state();
    if (s->n_held) send_held(s);
  }
}

void gr_pipe_send_held(void) {
  for (s_int i = 0; i < device_number && all_devices; i++) {
    gr_device *d = all_devices[i];
    if (d && d->ops.lines == gp_lines && d->private_state) {
      gp_state *s = static_cast<gp_state *>(d->private_state);
      if (s->n_held) send_held(s);
    }
  }
}
