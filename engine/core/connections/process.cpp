/*
 * process.cpp — helper processes driven over framed pipes.
 *
 * S_process_start runs a command through /bin/sh with a pipe on each of
 * its standard input and output and waits for the helper's greeting 'S'.
 * Frames go out through the slot's write stream (so a text frame leaves at
 * its newline, or when flushed); replies and acknowledgements are read
 * straight from the read descriptor, so nothing of the reply sits in a
 * buffer the engine does not look at.  Slots are never reused: a released
 * or failed slot keeps its place and every start takes the next one.
 *
 * A reply's length comes from the child and may be anything up to 2 GB:
 * the data are read whole before anything is allocated in a storage frame,
 * so a reply the session cannot hold is refused with the conversation
 * still in step (see read_reply).
 *
 * Every wait on a helper (its greeting, acknowledgements and replies, and
 * a pipe to it that is full because it does not read) is a wait with the
 * engine's signal-aware poll, so an interrupt or a request to end the
 * session ends it: the helper may take as long as it likes, but the user
 * is never held for ever.  The write end is non-blocking under a write
 * hook of its own that waits that way.  A wait ended by a signal in the
 * middle of a frame or a reply leaves the conversation out of step, so
 * the slot is released before the signal is taken.
 *
 * Released children that had not ended yet are remembered and reaped
 * (without waiting) at every later start, status and release, so helpers
 * started and released by the thousand leave no zombies behind.
 */
#include "core/connections/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/databases/fd_reserve.h"
#include "core/databases/frame_objects.h"
#include "core/evaluator/embed.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/hooks.h"
#include "core/evaluator/signals.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/heap.h"
#include "core/memory/object.h"
#include "core/memory/refcount.h"

static const char *const status_messages[] = {"Process OK", "Cannot open pipes", "Process gone",
                                              "Could not start process"};
static const S_process_slot no_process = {-1, 2, 0, {nullptr, nullptr}, nullptr, nullptr};

S_process_slot *processes = nullptr;
long nprocesses = 0;
long last_process = -1;
long current_process = -1;
long current_handle = -1;
long proc_handle_base = 0;

namespace {

// Takes the next slot, growing the table by 10 fresh slots when it is full.
long S_process_newslot() {
  long s = last_process + 1;
  if (s >= nprocesses) {
    long grown = nprocesses + 10;
    S_process_slot *t =
        processes ? static_cast<S_process_slot *>(
                        S_ok_realloc(processes, grown * sizeof(S_process_slot), S_evaluator))
                  : static_cast<S_process_slot *>(
                        S_ok_calloc(grown, sizeof(S_process_slot), S_evaluator));
    for (long i = nprocesses; i < grown; i++) t[i] = no_process;
    processes = t;
    nprocesses = grown;
  }
  last_process = s;
  return s;
}

// Slot number to handle: the low 32 bits of base + slot, fixing the base at first use.
long S_process_handle(long s) {
  if (proc_handle_base == 0) proc_handle_base = static_cast<long>(time(nullptr));
  return static_cast<int32_t>(static_cast<uint32_t>(proc_handle_base + s));
}

// Handle to slot number, or -1 when it names none.
long S_process_unhandle(long h) {
  if (proc_handle_base == 0) return -1;
  long s = static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(h - proc_handle_base)));
  return s >= 0 && s < nprocesses ? s : -1;
}

// Makes the handle current; answers 1 when its slot is in use.
int S_process_setcurr(long h, int quiet) {
  long s = S_process_unhandle(h);
  current_handle = h;
  current_process = s;
  if (s >= 0 && processes[s].pid > 0) return 1;
  if (quiet) return 0;
  Recover("Process was not started (or died)", nullptr, S_evaluator);
}

// Children released before they had ended, still to be reaped.
std::vector<pid_t> &unreaped() {
  static std::vector<pid_t> pids;
  return pids;
}

// Reaps, without waiting, every released child that has ended since (one
// that another part of the engine reaped is forgotten too).
void reap_released() {
  std::vector<pid_t> &pids = unreaped();
  size_t kept = 0;
  for (pid_t pid : pids) {
    pid_t r = waitpid(pid, nullptr, WNOHANG);
    if (r == 0 || (r < 0 && errno == EINTR)) pids[kept++] = pid;
  }
  pids.resize(kept);
}

// Reaps a child without waiting, remembering it when it has not ended yet.
void reap_or_remember(pid_t pid) {
  if (pid <= 0) return;
  if (waitpid(pid, nullptr, WNOHANG) == 0) unreaped().push_back(pid);
}

// Reads exactly n bytes from fd, waiting for each part with the
// signal-aware poll; returns the count read (short at end of input, on an
// error, or when a signal for the engine ended the wait, which
// *interrupted then says).
size_t read_full(int fd, void *buf, size_t n, bool *interrupted) {
  size_t got = 0;
  *interrupted = false;
  while (got < n) {
    struct pollfd p = {fd, POLLIN, 0};
    if (s_signal_poll(&p, 1, -1) < 0) {
      if (errno != EINTR) break;
      if (SignalPending) {
        *interrupted = true;
        break;
      }
      continue;
    }
    ssize_t r = read(fd, static_cast<char *>(buf) + got, n - got);
    if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

// The write hook of a helper's input pipe, whose descriptor is
// non-blocking: a full pipe is waited on with the signal-aware poll, and a
// signal for the engine ends the write (errno EINTR) instead of letting a
// helper that does not read hold the engine for ever.  Other failures
// (EPIPE above all) leave errno as the system set it.
ssize_t helper_write(S_newio_FILE *stream, const char *data, size_t n) {
  if (data == nullptr) return 0;
  int fd = S_newio_fileno(stream);
  size_t done = 0;
  while (done < n) {
    ssize_t w = write(fd, data + done, n - done);
    if (w > 0) {
      done += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (errno != EINTR) {
        struct pollfd p = {fd, POLLOUT, 0};
        if (s_signal_poll(&p, 1, -1) >= 0 || errno != EINTR) continue;
      }
      if (SignalPending) {
        errno = EINTR;
        break;
      }
      continue;
    }
    break;
  }
  if (done == n) return static_cast<ssize_t>(n);
  int saved = errno;
  S_newio_seteflags(stream, 0);
  errno = saved;
  return done > 0 ? static_cast<ssize_t>(done) : -1;
}

// Releases slot s: closes both streams and reaps the child without
// waiting.  Closing the write stream sends what is pending of a frame: the
// broken-pipe signal is ignored meanwhile, as while a frame is written.
void release_slot(long s) {
  S_process_slot *p = &processes[s];
  int old = p->pid;
  p->pid = -1;
  if (p->files[1]) S_newio_fclose(p->files[1]);
  p->files[1] = nullptr;
  if (p->files[0]) {
    struct sigaction ign = {}, prev = {};
    ign.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ign, &prev);
    S_newio_fclose(p->files[0]);
    sigaction(SIGPIPE, &prev, nullptr);
  }
  p->files[0] = nullptr;
  p->status = 2;
  p->nfiles = 0;
  reap_or_remember(old);
  reap_released();
}

// Reads n bytes of slot s's helper.  A wait that a signal ended releases
// the slot when part of what was awaited had come, or always when `always`
// (an acknowledgement: what comes later would be read as the next reply),
// and the signal is then taken.
size_t read_helper(long s, void *buf, size_t n, bool always) {
  bool interrupted = false;
  size_t got = read_full(S_newio_fileno(processes[s].files[1]), buf, n, &interrupted);
  if (interrupted) {
    if (got > 0 || always) release_slot(s);
    process_signal();
  }
  return got;
}

// Memory of std::malloc, given back on every way out.
struct heap_free {
  void operator()(char *p) const { std::free(p); }
};

// Reads one reply into the current storage frame, whatever length the
// helper announces.  The data are read whole into heap memory first, grown
// as they come (a length that no data follow costs nothing up front), and
// only then copied into the frame: whatever refuses the reply (a storage
// limit, memory running out) is raised with the reply read to its end, so
// the next request is answered by its own reply.  When the heap cannot
// grow, the rest of the data is read and dropped before the error.
char *read_reply(long s, s_int *length_out) {
  int32_t n = 0;
  if (read_helper(s, &n, sizeof n, false) != sizeof n)
    Recover("Process did not send anything", nullptr, S_evaluator);
  if (length_out) *length_out = n;
  if (n <= 0) return c_s_cpy("", S_evaluator);
  const size_t want = static_cast<size_t>(n);
  const int fd = S_newio_fileno(processes[s].files[1]);
  std::unique_ptr<char, heap_free> heap;
  size_t cap = 0, got = 0;
  bool interrupted = false, no_memory = false;
  static char dropped[65536];  // where the data go once the heap cannot grow
  while (got < want) {
    if (!no_memory && got == cap) {
      size_t grown = cap == 0 ? std::min(want, static_cast<size_t>(1) << 20)
                              : std::min(want, cap * 2);
      if (char *p = static_cast<char *>(std::realloc(heap.get(), grown))) {
        (void)heap.release();
        heap.reset(p);
        cap = grown;
      } else {
        heap.reset();
        no_memory = true;
      }
    }
    char *to = no_memory ? dropped : heap.get() + got;
    size_t k = no_memory ? std::min(sizeof dropped, want - got) : cap - got;
    size_t r = read_full(fd, to, k, &interrupted);
    got += r;
    if (r != k) break;
  }
  // the length has come: a signal during the data releases the slot
  if (interrupted) {
    release_slot(s);
    process_signal();
  }
  if (got != want) Recover("Process did not send enough data", nullptr, S_evaluator);
  if (no_memory) {
    char msg[160];
    snprintf(msg, sizeof msg,
             "Unable to obtain requested dynamic memory for a reply of %ld bytes (the reply was dropped)",
             static_cast<long>(n));
    Recover(msg, nullptr, S_evaluator);
  }
  char *buf = static_cast<char *>(S_alloc(static_cast<long>(n) + 1, 1, S_evaluator));
  std::memcpy(buf, heap.get(), want);
  buf[n] = '\0';
  return buf;
}

}  // namespace

void S_process_start(char **command, char ** /*option*/, s_int *status, s_int *handle) {
  int to_child[2], from_child[2];
  // (the engine's own files keep their descriptors: see fd_reserve.h)
  if (s_fd_user_refusal(4) || pipe(to_child) != 0) {
    *status = 1;
    return;
  }
  if (pipe(from_child) != 0) {
    close(to_child[0]);
    close(to_child[1]);
    *status = 1;
    return;
  }
  long s = S_process_newslot();
  current_process = s;
  current_handle = S_process_handle(s);
  *handle = current_handle;
  const char *cmd = command && command[0] ? command[0] : "";
  long maxfd = S_get_max_open_files();
  S_newio_fflush(S_newio_stderr);
  reap_released();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    if (to_child[0] > 1) close(to_child[0]);
    if (from_child[1] > 1) close(from_child[1]);
    close(to_child[1]);
    close(from_child[0]);
#ifdef SYS_close_range
    if (syscall(SYS_close_range, 3u, ~0u, 0u) != 0)
#endif
      for (long fd = 3; fd < maxfd; fd++) close(static_cast<int>(fd));
    execl("/bin/sh", "sh", "-c", cmd, static_cast<char *>(nullptr));
    static const char msg[] = "Error : cannot start process\n";
    ssize_t w = write(2, msg, sizeof msg - 1);
    (void)w;
    _exit(1);
  }
  S_process_slot *p = &processes[s];
  p->pid = static_cast<int>(pid);
  close(to_child[0]);
  close(from_child[1]);
  p->files[0] = S_newio_fdopen(to_child[1], "w");
  p->files[1] = S_newio_fdopen(from_child[0], "r");
  p->nfiles = 2;
  S_set_close_on_exec(to_child[1]);
  S_set_close_on_exec(from_child[0]);
  if (p->files[0]) {
    // frames are written under the waiting hook (see the file's header)
    fcntl(to_child[1], F_SETFL, fcntl(to_child[1], F_GETFL) | O_NONBLOCK);
    p->files[0]->write = helper_write;
  }
  char greeting = 0;
  bool interrupted = false;
  bool ok = p->files[0] && p->files[1] && pid > 0 &&
            read_full(from_child[0], &greeting, 1, &interrupted) == 1 && greeting == 'S';
  if (ok) {
    p->status = 0;
  } else {
    p->pid = -1;
    if (p->files[1]) S_newio_fclose(p->files[1]);
    else close(from_child[0]);
    if (p->files[0]) S_newio_fclose(p->files[0]);
    else close(to_child[1]);
    p->files[0] = p->files[1] = nullptr;
    p->nfiles = 0;
    p->status = 3;
    reap_or_remember(pid);
  }
  *status = p->status;
  // an interrupt while the greeting was awaited: the start has failed
  if (interrupted) process_signal();
}

void S_process_bsend(s_int *handle, char **data, s_int *length, s_int *ack_receipt,
                     s_int *ack_done, s_int *binary) {
  const char *text = data && data[0] ? data[0] : "";
  long n = length ? static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(*length)))
                  : static_cast<long>(strlen(text));
  S_process_setcurr(*handle, 0);
  if (n < 1) return;
  // the frame's bytes are the data's own: a longer length would send what
  // lies beyond the text
  long have = static_cast<long>(strlen(text));
  if (n > have) S_error("length %ld is more than the %ld bytes of the data", n, have);
  int ar = ack_receipt && *ack_receipt != 0, ad = ack_done && *ack_done != 0;
  char type = static_cast<char>('A' + (ar ? 1 : 0) + (ad ? 2 : 0) + (binary && *binary ? 4 : 0));
  long s = current_process;
  S_newio_FILE *out = processes[s].files[0];
  struct sigaction ign = {}, old = {};
  ign.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ign, &old);
  int32_t len32 = static_cast<int32_t>(n);
  errno = 0;
  bool ok = S_newio_fputc(type, out) != EOF && S_newio_fwrite(&len32, 4, 1, out) == 1 &&
            S_newio_fwrite(text, 1, static_cast<size_t>(n), out) == static_cast<size_t>(n);
  if (ok && (ar || ad)) ok = S_newio_fflush(out) == 0;
  if (!ok && errno == EPIPE) {
    // The slot is released and the signal's disposition restored however
    // this ends: the expression may raise an error.  It may also start
    // helpers, which can move the table, so the slot is looked up afresh.
    struct after_pipe_error {
      long s;
      struct sigaction old;
      ~after_pipe_error() {
        release_slot(s);
        sigaction(SIGPIPE, &old, nullptr);
      }
    } done{s, old};
    s_object *expr = processes[s].pipe_expr;
    if (expr) eval(expr, S_evaluator);
    S_process_pipe_cb cb = processes[s].pipe_callback;
    if (cb) cb();
    if (!expr && !cb) Warning("Pipe error writing to process", nullptr, S_evaluator);
    return;
  }
  int failure = errno;
  sigaction(SIGPIPE, &old, nullptr);
  if (!ok && failure == EINTR && SignalPending) {
    // the helper stopped reading and the user interrupted the wait; what
    // of the frame went out cannot be taken back
    release_slot(s);
    process_signal();
  }
  if (!ok) Recover("Could not write to process", nullptr, S_evaluator);
  char c = 0;
  if (ar && (read_helper(s, &c, 1, true) != 1 || c != 'X'))
    Recover("Process did not reply", nullptr, S_evaluator);
  if (ad && (read_helper(s, &c, 1, true) != 1 || c != 'x'))
    Recover("Process did not reply", nullptr, S_evaluator);
}

void S_process_send(s_int *handle, char **text, s_int *ack_receipt, s_int *ack_done) {
  s_int zero = 0;
  S_process_bsend(handle, text, nullptr, ack_receipt, ack_done, &zero);
}

void S_process_receive(s_int *handle, char **text) {
  S_process_setcurr(*handle, 0);
  text[0] = read_reply(current_process, nullptr);
}

void S_process_breceive(s_int *handle, char **data, s_int *length) {
  S_process_setcurr(*handle, 0);
  data[0] = read_reply(current_process, length);
}

void S_process_onpipe(s_int *handle, s_object **expr, s_int *remove) {
  S_process_setcurr(*handle, 0);
  S_process_slot *p = &processes[current_process];
  p->pipe_expr = nullptr;
  if (*remove == 0 && expr && expr[0]) {
    // The copy's storage must belong to the session frame too: an
    // expression copied into the caller's frame would be freed, and its
    // cells reused, when the task that set it ends.
    s_evaluator *ev = S_evaluator;
    long prev = set_alloc(0, ev);
    try {
      p->pipe_expr = copy_data(expr[0], get_frame_pointer(0, ev), ev);
    } catch (...) {
      set_alloc(prev, ev);
      throw;
    }
    set_alloc(prev, ev);
  }
}

void S_process_onpipe_cb(s_int *handle, S_process_pipe_cb callback) {
  S_process_setcurr(*handle, 0);
  processes[current_process].pipe_callback = callback;
}

void S_process_flush(s_int *handle) {
  S_process_setcurr(*handle, 0);
  S_newio_fflush(processes[current_process].files[0]);
}

void S_process_status(s_int *handle, s_int *status) {
  if (!S_process_setcurr(*handle, 1)) {
    *status = 2;
    return;
  }
  long s = current_process;
  S_process_slot *p = &processes[s];
  if (p->pid > 0) {
    waitpid(p->pid, nullptr, WNOHANG);
    if (kill(p->pid, 0) != 0) release_slot(s);
  }
  reap_released();
  *status = p->status;
}

void S_process_deallocate(s_int *handle) {
  if (!S_process_setcurr(*handle, 1)) return;
  release_slot(current_process);
}

void S_process_errmsg(s_int *code, char **text) {
  const char *m = *code >= 0 && *code <= 3 ? status_messages[*code] : "UNKNOWN";
  text[0] = c_s_cpy(m, S_evaluator);
}

void S_process_getparms(s_int *handle, s_int *pid, s_int *wstream, s_int *rstream) {
  S_process_setcurr(*handle, 0);
  S_process_slot *p = &processes[current_process];
  *pid = p->pid;
  *wstream = static_cast<s_int>(reinterpret_cast<uintptr_t>(p->files[0]));
  *rstream = static_cast<s_int>(reinterpret_cast<uintptr_t>(p->files[1]));
}

void S_process_debug(void) {}

void S_process_reap_later(pid_t pid) {
  reap_or_remember(pid);
  reap_released();
}
