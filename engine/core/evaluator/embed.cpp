/*
 * embed.cpp — the embedding entry and client messages.
 *
 * A client starts the engine with Vorel(argc, argv); with the event-loop
 * flag off (or no standard input) the entry returns 1 and the client
 * drives the engine itself, through VorelEvalText or the task routines.
 * Every entry that can evaluate catches the engine's unwinding itself and
 * answers a status: nothing is thrown into the client.  Client messages go
 * to a function S_EngineMessage that the client exports, looked up once
 * among the process's global symbols.
 */
#include "core/evaluator/embed.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/times.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/connections/newio.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/event_loop.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/options.h"
#include "core/evaluator/startup.h"
#include "core/evaluator/tasks.h"
#include "core/memory/alloc.h"
#include "core/memory/refcount.h"
#include "core/parse/driver.h"

// Tested once, after startup has finished, so a client that wants control back must clear it
// before the entry call.
int g_bEventLoop = 1;
// Zero lowers the audit level to -1 during startup; a change after that has no effect here.
int g_bAudit = 1;
// Set before startup is attempted and not cleared here, so a second entry call returns 0 whether
// the first succeeded or failed.
int g_bInit = 0;

namespace {
clock_t init_etime = 0;
typedef long (*notification_t)(long, long, long, long, long, long);
// Kept apart from the pointer so that a failed lookup is remembered too and not repeated on each
// message.
bool notification_looked = false;
notification_t notification_fn = nullptr;
typedef long (*engine_message_t)(long, long, void **);
bool message_looked = false;
engine_message_t message_fn = nullptr;
}  // namespace

int tovanunixMain(int argc, char **argv) {
  S_init(argc, argv);
  s_evaluator *ev = S_evaluator;
  if (S_newio_stdout) S_newio_fflush(S_newio_stdout);
  if (S_newio_stderr) S_newio_fflush(S_newio_stderr);
  // Has to sit between S_init, after which the options are read, and do_first, which starts work
  // under them.
  if (ev->_S_options && !g_bAudit) ev->_S_options->S_audit_level = -1;
  do_first(&CmdArgs, ev);
  session_library_mark();
  session_working_restore(ev);
  setup_standard_events();
  if (ev->_eval_open) eval_close(0, ev);
  return 1;
}

// Answers 1 when the client is to drive the engine, and 0 for a failed start, a repeated call or
// an unwind that escapes the event loop.
int tovanunixVorel(int argc, char **argv) {
  if (g_bInit) return 0;
  g_bInit = 1;
  static char *no_args[] = {const_cast<char *>("Vorel"), nullptr};
  if (!argv || argc < 1) {
    argv = no_args;
    argc = 1;
  }
  S_newio_initialize();
  try {
    if (!tovanunixMain(argc, argv) || S_prepare_to_start() != 0) return 0;
    if (!g_bEventLoop || fcntl(0, F_GETFD) < 0) return 1;
    // The loop has no exit condition: only an unwind caught below, or the end of the process,
    // leaves it.
    for (;;) next_event();
  } catch (s_unwind &) {
    return 0;
  }
}

int Vorel(int argc, char **argv) { return tovanunixVorel(argc, argv); }

// Gives do_task's status, or the status carried by an unwind, with 0 turned into 1000 so that an
// error can't read as success. Null text, an engine not yet initialised and any other exception
// give -1.
int VorelEvalText(const char *text) {
  s_evaluator *ev = S_evaluator;
  if (!ev || !S_init_completed || !text) return -1;
  try {
    // The parsed expressions are allocated in the permanent frame, so they don't depend on a frame
    // that evaluation may pop.
    long prev = set_alloc(S_FRAME_PERMANENT, ev);
    s_object *exprs;
    try {
      exprs = parse_text(text, -1, ev);
    } catch (...) {
      // Without this a syntax error would leave later allocations going to the permanent frame.
      set_alloc(prev, ev);
      throw;
    }
    set_perm_ref(exprs, cons_frame, ev);
    set_alloc(prev, ev);
    return do_task(exprs, ev);
  } catch (s_unwind &u) {
    return static_cast<int>(u.status ? u.status : 1000);
  } catch (...) {
    return -1;
  }
}

void TovSetSilentStartup(int flag) { S_putenv(flag ? "S_SILENT_STARTUP=Shh" : "S_SILENT_STARTUP="); }
void TovSetEventLoopFlag(int flag) { g_bEventLoop = flag; }
int TovGetEventLoopFlag(void) { return g_bEventLoop; }
void TovSetAuditFlag(int flag) { g_bAudit = flag; }
int TovGetAuditFlag(void) { return g_bAudit; }

int TovGetStdioConsoleStatus(int *status) {
  status[0] = fcntl(0, F_GETFD) >= 0;
  status[1] = fcntl(1, F_GETFD) >= 0;
  status[2] = fcntl(2, F_GETFD) >= 0;
  return status[2];
}

// Copies pointers, not text, so the source strings must outlive target. One slot is kept for the
// closing null: with n = 5 and capacity = 4, three are copied and 3 is returned.
int TovInitArgs(int n, char **source, int capacity, char **target) {
  int k = 0;
  for (; k < n && k < capacity - 1; k++) target[k] = source[k];
  if (capacity > 0) target[k] = nullptr;
  return k;
}

// The caller must provide count + 2 slots; the result is the count to pass next time.
int TovAddArg(int count, char **target, char *argument) {
  target[count] = argument;
  target[count + 1] = nullptr;
  return count + 1;
}

// The descriptor is only found, not reserved, and the search stops at 255.
int tovanunixGetNextFreeFD(void) {
  for (int fd = 0; fd < 256; fd++)
    if (fcntl(fd, F_GETFD) < 0) return fd;
  return -1;
}

int tovanunixReadFromPipe(int fd, char *buffer, int size) {
  // One byte is needed for the terminator and at least one for data, so a read of 0 below can only
  // mean end of file.
  if (size < 2) return 0;
  ssize_t n = read(fd, buffer, static_cast<size_t>(size - 1));
  if (n > 0) {
    buffer[n] = '\0';
    return 1;
  }
  if (n < 0) {
    // A non-blocking pipe with nothing to read yet is no error.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    char msg[64];
    std::snprintf(msg, sizeof msg, "Error reading from pipe: %d", fd);
    std::perror(msg);
    return 0;
  }
  // End of file ends the whole process, so callers never get a result for it.
  std::fputs("EOF on KvrLink C++ pipe\n", stderr);
  std::exit(1);
}

int VorelReadFromPipe(int fd, char *buffer, int size) { return tovanunixReadFromPipe(fd, buffer, size); }

s_evaluator *Vorel_GetCurrentEvaluator(void) { return S_evaluator; }
void Vorel_DllSearchList_Set(void) {}
void Vorel_DllSearchList_Add(void) {}
void Vorel_DllSearchList_Remove(void) {}
void Vorel_DllSearchList_RemoveAll(void) {}
void VorelTrace0(void) {}
void VorelAssert(void) {}
int VorelIsValidAddress(void *) { return 1; }

long S_SendClientMessage(long code, long count, void **arguments) {
  if (!message_looked) {
    message_looked = true;
    // A null name opens the running program itself, which reaches the symbols the client exports.
    void *self = dlopen(nullptr, RTLD_LAZY);
    if (self) message_fn = reinterpret_cast<engine_message_t>(dlsym(self, "S_EngineMessage"));
  }
  if (!message_fn) return 0;
  return message_fn(code, count, arguments);
}

long SNotifyClient(long a, long b, long c, long d, long e) {
  if (!notification_looked) {
    notification_looked = true;
    void *self = dlopen(nullptr, RTLD_LAZY);
    if (self) notification_fn = reinterpret_cast<notification_t>(dlsym(self, "S_notification"));
  }
  return notification_fn ? notification_fn(a, b, c, d, e, 0) : 0;
}

void clock_init(void) {
  struct tms t;
  init_etime = times(&t);
}

// Seconds of user, system, elapsed, child user and child system time: at 100 ticks a second, 250
// ticks give 2.5. Elapsed time counts from clock_init, which must have run first.
s_object *S_clock(void) {
  s_evaluator *ev = S_evaluator;
  struct tms t;
  clock_t now = times(&t);
  double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  s_object *r = alcvec(S_MODE_NUMERIC, 5, ev);
  r->value.Double[0] = static_cast<double>(t.tms_utime) / tick;
  r->value.Double[1] = static_cast<double>(t.tms_stime) / tick;
  r->value.Double[2] = static_cast<double>(now - init_etime) / tick;
  r->value.Double[3] = static_cast<double>(t.tms_cutime) / tick;
  r->value.Double[4] = static_cast<double>(t.tms_cstime) / tick;
  return r;
}

double proc_time(void) {
  struct tms t;
  times(&t);
  return static_cast<double>(t.tms_utime + t.tms_stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long S_get_max_open_files(void) {
  struct rlimit rl;
  if (getrlimit(RLIMIT_NOFILE, &rl) == 0) return static_cast<long>(rl.rlim_cur);
  return sysconf(_SC_OPEN_MAX);
}

int S_is_fd_open(int fd) { return fcntl(fd, F_GETFD) >= 0; }

int S_set_close_on_exec(int fd) {
  if (!S_is_fd_open(fd)) return -1;
  return fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// Keeps second[0] for reading and first[1] for writing, and closes the opposite ends.
int S_dup_and_close_pipes(int *first, int *second, int read_target, int write_target) {
  close(second[1]);
  close(first[0]);
  int r = second[0], w = first[1];
  // move the end whose target is not the other's current descriptor first
  if (r != read_target && w == read_target) {
    int moved = dup(w);
    if (moved < 0) return -1;
    close(w);
    w = moved;
  }
  if (r != read_target) {
    if (dup2(r, read_target) < 0) return -1;
    close(r);
  }
  // By now the read end sits on its target, so replacing write_target can't lose it as long as the
  // two targets differ.
  if (w != write_target) {
    if (dup2(w, write_target) < 0) return -1;
    close(w);
  }
  return 0;
}
