/*
 * signals.cpp — the signal table, the handler, the processing of recorded
 * signals at safe points, and the stack probe.
 *
 * The handler (catchall) runs no S code and touches no databases: it
 * stores the signal number in a sig_atomic_t and returns.  process_signal,
 * called by the evaluator and the event loop outside any handler, turns it
 * into an unwinding with the signal's text.  A fatal signal writes a fixed
 * message with write(2) and leaves with _exit, except the hang-up, which
 * is recorded like an interrupt and ends the session at the next safe
 * point through the ordinary wrap-up (.Last, the log, the audit file).
 *
 * One exception: code of a loaded library never reaches a safe point, so
 * the third interrupt not yet processed while such code runs unwinds from
 * the handler itself.  That is done only when the interrupted instruction
 * lies in the library's own code (not in the C library or the engine,
 * whose locks or half-made objects it might hold): the unwinding then
 * passes the signal frame and the library's frames (built with unwind
 * tables) as an error raised by the library would.
 *
 * The engine's statistical routines reached through .C and .Fortran have no
 * safe points either.  The third interrupt unwinds from them too, when the
 * interrupted instruction and every frame up to the trampoline that called
 * the routine lie in their code (so no frame of the allocator, the C
 * library or the evaluator is cut short) and each frame with clean-ups is
 * stopped inside a range its unwinding table covers (else the C++ runtime
 * would end the process).  The unwinding then runs those clean-ups, which
 * give back the routines' vectors, and the evaluator releases the frames
 * that hold their other storage.  When the walk finds anything else the
 * interrupt waits for the next one, as it does outside any routine.
 *
 * A wait for input or time must not miss a signal that lands after the
 * waiter last tested the flag and before it blocks: the handler also
 * writes a byte into a pipe of the engine's own, and s_signal_poll watches
 * that pipe beside what it waits for, so the test and the wait are one
 * step whichever thread the signal is delivered to.
 *
 * A bus error at an address inside one of the session's file maps is a
 * read of a mapped object whose file was cut short (by another session,
 * by truncate, by a full disk): the handler puts zero pages over that map
 * (mmap.h), so the read can go on, and records the fault.  When the
 * faulting instruction is the engine's own and every frame above it can
 * be passed by the unwinding, the error unwinds from the handler at once,
 * as the third interrupt does from the statistical routines; otherwise it
 * waits for the next safe point, and the task's end tests for it before a
 * value is shown or committed.  Any other bus error stays fatal.
 *
 * The stack probe compares the stack pointer with the bounds of the
 * thread's stack (pthread_getattr_np) instead of provoking a fault, so no
 * process-wide SIGSEGV handler is ever swapped (an in-process Java VM
 * relies on its own).
 */
#include "core/evaluator/signals.h"

#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <jni.h>
#include <poll.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/hooks.h"
#include "core/evaluator/restart.h"
#include "core/evaluator/startup.h"
#include "core/evaluator/tasks.h"
#include "core/databases/db_mmap.h"
#include "core/memory/alloc.h"
#include "core/memory/mmap.h"

namespace {
volatile sig_atomic_t pending_signal = 0;  // written by the handler only
volatile sig_atomic_t pending_count = 0;
volatile sig_atomic_t hangup_seen = 0;  // a hang-up has come: the session is ending
// The pipe the handler writes a byte into for every signal it records
// ([0] read, [1] write; both non-blocking and closed on exec; -1 if it
// could not be made).
int wake_pipe[2] = {-1, -1};
bool stack_probe_env_read = false;
uintptr_t stack_low = 0;   // lowest usable address of the evaluating thread's stack
uintptr_t stack_high = 0;  // its top
// How much stack must remain before a call may go deeper.  Evaluation of
// one S call uses a few kilobytes of C++ frames, so the margin is generous;
// a stack below four times that (a thread of a host program may have a
// small one) keeps half of itself, or 160 KB up to three quarters: the
// error's message is written from where the probe stopped, and may go
// through the host's code (a Java VM's), which wants room of its own.
constexpr uintptr_t stack_margin_full = 256 * 1024;
uintptr_t stack_margin = stack_margin_full;
// The thread whose stack the bounds describe.
pthread_t stack_thread{};
bool stack_thread_known = false;

bool env_yes(const char *v) {
  if (!v) return false;
  for (const char *y : {"y", "t", "1", "yes", "on", "true"})
    if (strcasecmp(v, y) == 0) return true;
  return false;
}

// The span of loaded code now running (null: none).
const s_foreign_span *volatile foreign_span = nullptr;

void catchall_at(int sig, siginfo_t *, void *context);

void make_wake_pipe() {
  if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
}

// A child made by fork gets a pipe of its own, so that neither process
// empties the other's.
void wake_pipe_after_fork() {
  if (wake_pipe[0] >= 0) close(wake_pipe[0]);
  if (wake_pipe[1] >= 0) close(wake_pipe[1]);
  make_wake_pipe();
}

void open_wake_pipe() {
  if (wake_pipe[0] >= 0) return;
  make_wake_pipe();
  if (wake_pipe[0] >= 0) pthread_atfork(nullptr, nullptr, wake_pipe_after_fork);
}

// Empties the pipe: the signals its bytes stood for are pending or done.
void drain_wake_pipe() {
  if (wake_pipe[0] < 0) return;
  char buf[64];
  while (read(wake_pipe[0], buf, sizeof buf) > 0) {
  }
}

void install(int sig) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = catchall_at;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO;  // no SA_RESTART: a wait for input returns so the loop sees the signal
  sigaction(sig, &sa, nullptr);
}

// Writes the fatal message with async-signal-safe calls only.
void fatal_exit(int sig) {
  const char *head = "Terminating S Session: ";
  const char *text = sig >= 0 && sig < 20 ? S_sig_pars[sig].text : "Signal";
  const char *tail = " signal\n";
  ssize_t r = write(2, head, std::strlen(head));
  r = write(2, text, std::strlen(text));
  r = write(2, tail, std::strlen(tail));
  (void)r;
  _exit(1);
}

}  // namespace

uintptr_t stack_probe_limit = 0;

namespace {
// The executable code of the engine library (0, 0 when unknown).
uintptr_t engine_text_low = 0, engine_text_high = 0;

int engine_text_phdr(struct dl_phdr_info *info, size_t, void *data) {
  auto want = reinterpret_cast<uintptr_t>(data);
  for (int i = 0; i < info->dlpi_phnum; i++) {
    const ElfW(Phdr) &ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
    uintptr_t lo = info->dlpi_addr + ph.p_vaddr, hi = lo + ph.p_memsz;
    if (want >= lo && want < hi) {
      engine_text_low = lo;
      engine_text_high = hi;
      return 1;
    }
  }
  return 0;
}

void find_engine_text() {
  dl_iterate_phdr(engine_text_phdr, reinterpret_cast<void *>(&process_signal));
}

void find_stack_bounds() {
  stack_thread = pthread_self();
  stack_thread_known = true;
  stack_low = stack_high = 0;
  stack_probe_limit = 0;
  pthread_attr_t attr;
  if (pthread_getattr_np(stack_thread, &attr) != 0) return;
  void *addr = nullptr;
  size_t size = 0;
  if (pthread_attr_getstack(&attr, &addr, &size) == 0 && addr && size >= 64 * 1024) {
    if (size >= 4 * stack_margin_full) {
      stack_margin = stack_margin_full;
    } else {
      uintptr_t host = std::min<uintptr_t>(160 * 1024, size / 4 * 3);
      stack_margin = std::max<uintptr_t>(size / 2, host);
    }
    stack_low = reinterpret_cast<uintptr_t>(addr);
    stack_high = stack_low + size;
    stack_probe_limit = stack_low + stack_margin;
  }
  pthread_attr_destroy(&attr);
}
}  // namespace

s_sig_par S_sig_pars[20] = {
    {"Signal: no signal 0", 1},      {"Signal: hangup", 1},
    {"Interrupt", 0},                {"Signal: quit", 1},
    {"Signal: illegal instruction", 1}, {"Signal: trace trap", 3},
    {"Signal: iot", 1},              {"Signal: emt instr.", 1},
    {"Signal: floating point exception", 3}, {"Signal: kill", 0},
    {"Signal: bus error", 1},        {"Signal: bad address", 1},
    {"Signal: bad system call", 1},  {"Signal: pipe error", 0},
    {"Signal: alarm clock", 2},      {"Signal: software signal", 0},
    {"Signal: code 16", 0},          {"Signal: code 17", 0},
    {"Signal: code 18", 3},          {"Signal: code 19", 1},
};

int SignalPending = 0;
int nPending = 0;
int nPending_enabled = 1;
int g_stack_probe_enabled = 1;
int g_stack_probe_error_occurred = 0;

// The Java VM of the process, from the Java environment library.
extern "C" JavaVM *TovanJava_getJavaVM(void);

void signal_init(void) {
  if (env_yes(std::getenv("S_CATCH_SIGALRM"))) S_sig_pars[14].action = 0;
  S_sig_pars[17] = {"Child stopped or terminated", 3};
  S_sig_pars[18] = {"Continue the process", 3};
  S_sig_pars[7] = {"Bus Error", 1};
  S_sig_pars[10] = {"New User Signal 1", 3};
  S_sig_pars[12] = {"User Signal 2", 3};
  // A Java VM in the process owns the segmentation, alarm and illegal
  // instruction signals (it uses them itself): they keep its handlers.
  if (TovanJava_getJavaVM()) S_sig_pars[11].action = S_sig_pars[14].action = S_sig_pars[4].action = 3;
  const char *java = std::getenv("S_IGNORE_JAVA_SIGNALS");
  if (java) {
    if (std::strcmp(java, "yes") == 0) {
      S_sig_pars[11].action = S_sig_pars[14].action = S_sig_pars[4].action = 3;
    } else {
      std::printf("S_IGNORE_JAVA_SIGNALS=%s : ignored because only valid value is 'yes' or unset\n", java);
    }
  }
  open_wake_pipe();
  for (int s = 1; s < 20; s++) {
    if (s == SIGKILL || s == SIGSTOP) continue;
    if (S_sig_pars[s].action == 3) {
      S_sig_pars[s].action = 2;
      continue;
    }
    struct sigaction old;
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
      S_sig_pars[s].action = 2;  // inherited ignore (nohup) stays
      continue;
    }
    install(s);
  }
  // A write past the file-size limit (ulimit -f) would end the session
  // with SIGXFSZ; ignored, the write fails with EFBIG and the writer
  // reports it as it reports a full disk.
  signal(SIGXFSZ, SIG_IGN);
  find_stack_bounds();
  find_engine_text();
}

namespace {
// Whether a pending signal ends the session when it is processed.
bool ends_session(int sig) { return sig == SIGHUP || sig == SIGTERM; }

// Records a signal for the next safe point.  A pending request to end the
// session is kept when another signal comes before it is processed (an
// interrupt must not turn it into the end of one task only).
void record_signal(int sig) {
  if (!ends_session(sig) && ends_session(pending_signal)) sig = pending_signal;
  pending_signal = sig;
  pending_count = pending_count + 1;
  SignalPending = sig;  // the evaluator tests this word at its safe points
  if (wake_pipe[1] >= 0) {
    // wakes a wait in s_signal_poll, begun or about to begin (a full pipe
    // already does)
    int saved = errno;
    ssize_t r = write(wake_pipe[1], "", 1);
    (void)r;
    errno = saved;
  }
}
}  // namespace

void catchall(int sig) {
  if (sig >= 1 && sig < 20) {
    if (S_sig_pars[sig].action == 1) {
      // A hang-up (the terminal closed, the connection dropped) ends the
      // session at the next safe point, wrapped up as at q(); it is often
      // delivered twice (by the terminal and by the shell that loses it),
      // so one that comes while the session is already ending is dropped.
      if (sig != SIGHUP) fatal_exit(sig);
      if (S_terminating || hangup_seen) return;
      hangup_seen = 1;
    }
    if (S_sig_pars[sig].action == 2) return;
  }
  record_signal(sig);
}

int s_signal_ppoll(struct pollfd *fds, unsigned long nfds, const struct timespec *timeout) {
  if (wake_pipe[0] < 0) {
    if (SignalPending) {
      errno = EINTR;
      return -1;
    }
    return ppoll(fds, nfds, timeout, nullptr);
  }
  // Emptied before the flag is tested: a signal after the test leaves a
  // byte that ends the wait at once.
  drain_wake_pipe();
  if (SignalPending) {
    errno = EINTR;
    return -1;
  }
  constexpr unsigned long kInline = 8;
  struct pollfd inline_fds[kInline + 1];
  std::vector<struct pollfd> more;
  struct pollfd *all = inline_fds;
  if (nfds > kInline) {
    more.resize(nfds + 1);
    all = more.data();
  }
  for (unsigned long i = 0; i < nfds; i++) all[i] = fds[i];
  all[nfds] = {wake_pipe[0], POLLIN, 0};
  int n = ppoll(all, nfds + 1, timeout, nullptr);
  int saved = errno;
  for (unsigned long i = 0; i < nfds; i++) fds[i].revents = all[i].revents;
  if (n > 0 && (all[nfds].revents & POLLIN)) {
    n--;
    if (SignalPending || n == 0) {
      // the wait was ended by a signal: reported as poll reports one
      errno = EINTR;
      return -1;
    }
  }
  errno = saved;
  return n;
}

int s_signal_poll(struct pollfd *fds, unsigned long nfds, int timeout_ms) {
  if (timeout_ms < 0) return s_signal_ppoll(fds, nfds, nullptr);
  struct timespec t = {timeout_ms / 1000, static_cast<long>(timeout_ms % 1000) * 1000000L};
  return s_signal_ppoll(fds, nfds, &t);
}

const s_foreign_span *s_foreign_span_swap(const s_foreign_span *span) {
  const s_foreign_span *old = foreign_span;
  foreign_span = span;
  return old;
}

namespace {
// Reads a value of a call-site table in one of the encodings the compiler
// uses there (no address adjustment); false for any other encoding.
bool read_encoded(const uint8_t *&p, uint8_t enc, uintptr_t &value) {
  if (enc & 0x70) return false;
  switch (enc & 0x0f) {
    case 0x01:
    case 0x09: {  // (s)uleb128: call-site offsets are never negative
      uintptr_t v = 0;
      int shift = 0;
      uint8_t b;
      do {
        b = *p++;
        if (shift < 64) v |= static_cast<uintptr_t>(b & 0x7f) << shift;
        shift += 7;
      } while (b & 0x80);
      value = v;
      return true;
    }
    case 0x02:
    case 0x0a: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      p += 2;
      value = v;
      return true;
    }
    case 0x03:
    case 0x0b: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      p += 4;
      value = v;
      return true;
    }
    case 0x00:
    case 0x04:
    case 0x0c: {
      uint64_t v;
      std::memcpy(&v, p, 8);
      p += 8;
      value = v;
      return true;
    }
  }
  return false;
}

// Whether the unwinding table of a function (its language-specific data)
// has an entry for the instruction at offset `at` from its start: only
// then can an exception pass the frame without ending the process.
bool table_covers(const uint8_t *lsda, uintptr_t at) {
  const uint8_t *p = lsda;
  uintptr_t skip;
  if (*p++ != 0xff) return false;  // a landing-pad base of its own: not what the compiler writes
  uint8_t ttype = *p++;
  if (ttype != 0xff && !read_encoded(p, 0x01, skip)) return false;
  uint8_t enc = *p++;
  uintptr_t length;
  if (!read_encoded(p, 0x01, length)) return false;
  const uint8_t *end = p + length;
  while (p < end) {
    uintptr_t start, len, pad, action;
    if (!read_encoded(p, enc, start) || !read_encoded(p, enc, len) || !read_encoded(p, enc, pad) ||
        !read_encoded(p, 0x01, action))
      return false;
    if (at < start) return false;  // the entries are sorted
    if (at < start + len) return true;
  }
  return false;
}

// The walk of the frames of an interrupted statistical routine.
struct routine_walk {
  const s_foreign_span *span;
  uintptr_t pc;        // the interrupted instruction
  bool in_routine;     // past the handler's own frames
  bool ok;             // reached the trampoline with every frame in the routines' code
  bool covered;        // and every frame with clean-ups stopped where they can run
  int frames;
};

_Unwind_Reason_Code walk_frame(struct _Unwind_Context *ctx, void *data) {
  auto *w = static_cast<routine_walk *>(data);
  int before = 0;
  uintptr_t ip = _Unwind_GetIPInfo(ctx, &before);
  if (!w->in_routine) {
    if (!before) return ++w->frames < 16 ? _URC_NO_REASON : _URC_NORMAL_STOP;  // the handler's frames
    if (ip != w->pc) return _URC_NORMAL_STOP;                                   // not the frame it stopped
    w->in_routine = true;
  }
  uintptr_t func = _Unwind_GetRegionStart(ctx);
  if (func == w->span->entry) {
    w->ok = w->frames > 0;
    return _URC_NORMAL_STOP;
  }
  if (!before) ip--;  // a return address: the call lies just before it
  if (ip < w->span->low || ip >= w->span->high || ++w->frames > 4096) return _URC_NORMAL_STOP;
  auto lsda = reinterpret_cast<const uint8_t *>(_Unwind_GetLanguageSpecificData(ctx));
  if (lsda && !table_covers(lsda, ip - func)) w->covered = false;
  return _URC_NO_REASON;
}

// How an interrupt at pc may leave the statistical routine running: 0 not
// now, 1 by unwinding its frames, 2 by going back to the trampoline at
// once (a frame the unwinder cannot pass: a call the compiler knew could
// not throw).  Going back skips the clean-ups of the routine's own frames,
// so the heap blocks of their vectors are not given back; the storage the
// routine took from the evaluator's frames is released all the same.
int routine_exit(const s_foreign_span *span, uintptr_t pc) {
  routine_walk w{span, pc, false, false, true, 0};
  _Unwind_Backtrace(walk_frame, &w);
  if (!w.ok) return 0;
  return w.covered ? 1 : span->jump ? 2 : 0;
}

// The walk of the frames above a fault in a mapped object's data.
struct fault_walk {
  uintptr_t pc;
  bool started;  // past the handler's own frames
  bool ok;       // every frame can be passed by the unwinding
  int frames;
};

_Unwind_Reason_Code walk_fault_frame(struct _Unwind_Context *ctx, void *data) {
  auto *w = static_cast<fault_walk *>(data);
  int before = 0;
  uintptr_t ip = _Unwind_GetIPInfo(ctx, &before);
  if (!w->started) {
    if (!before) return ++w->frames < 16 ? _URC_NO_REASON : _URC_NORMAL_STOP;
    if (ip != w->pc) return _URC_NORMAL_STOP;
    w->started = true;
    w->ok = true;
  }
  if (!before) ip--;
  auto lsda = reinterpret_cast<const uint8_t *>(_Unwind_GetLanguageSpecificData(ctx));
  if ((lsda && !table_covers(lsda, ip - _Unwind_GetRegionStart(ctx))) || ++w->frames > 8192) {
    w->ok = false;
    return _URC_NORMAL_STOP;
  }
  return _URC_NO_REASON;
}

// Whether a fault at pc may unwind at once: the faulting instruction is
// the engine's own (not the C library's, whose locks it might hold) and
// every frame from it outwards is one the unwinder can pass (no clean-up
// the compiler did not expect an exception at).
bool fault_unwinds_now(uintptr_t pc) {
  if (pc < engine_text_low || pc >= engine_text_high) return false;
  fault_walk w{pc, false, false, 0};
  _Unwind_Backtrace(walk_fault_frame, &w);
  return w.started && w.ok;
}

// The bounds of the statistical routines' code (empty when the link did
// not keep them in order around the rest of the engine).
s_foreign_span engine_routines() {
  auto low = reinterpret_cast<uintptr_t>(&s_stats_code_start);
  auto high = reinterpret_cast<uintptr_t>(&s_stats_code_end);
  auto core = reinterpret_cast<uintptr_t>(&process_signal);
  if (low >= high || (core >= low && core < high)) return {0, 0, 0, nullptr};
  return {low, high, 1, nullptr};
}

void catchall_at(int sig, siginfo_t *info, void *context) {
  // A read of a mapped object whose file was cut short: the map is made
  // zero pages and the fault waits for the next safe point as an error.
  // Any other bus error (one sent by kill has a code of 0 or below) stays
  // fatal.
  if (sig == SIGBUS && info && info->si_code > 0 && s_map_fault_take(info->si_addr)) {
    record_signal(sig);
    // When the frames allow it the error unwinds from here, before the
    // zero pages are read; otherwise at the next safe point.
    s_evaluator *ev = S_evaluator;
    if (!context || !ev || !ev->_eval_open) return;
    uintptr_t pc = static_cast<uintptr_t>(static_cast<ucontext_t *>(context)->uc_mcontext.gregs[REG_RIP]);
    if (!fault_unwinds_now(pc)) return;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    process_signal();
    return;
  }
  int before = pending_count;
  catchall(sig);
  if (SignalPending != sig || before < 2 || !nPending_enabled) return;
  if (sig < 1 || sig >= 20 || S_sig_pars[sig].action != S_SIG_INTERRUPT) return;
  const s_foreign_span *span = foreign_span;
  if (!span || !context) return;
  uintptr_t pc = static_cast<uintptr_t>(static_cast<ucontext_t *>(context)->uc_mcontext.gregs[REG_RIP]);
  if (pc < span->low || pc >= span->high) return;
  int exit = span->entry ? routine_exit(span, pc) : 1;
  if (exit == 0) return;
  // Leaving the handler by unwinding does not restore the signal mask.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  if (exit == 2) longjmp(*span->jump, 1);  // the trampoline then raises the interrupt
  process_signal();
}
}  // namespace

void S_set_sigint_catchall(void) { install(SIGINT); }

void s_map_fault_check(void) {
  if (s_map_fault_pending()) process_signal();
}

const s_foreign_span *s_engine_routine_span(const void *f) {
  static const s_foreign_span routines = engine_routines();
  auto a = reinterpret_cast<uintptr_t>(f);
  return a >= routines.low && a < routines.high ? &routines : nullptr;
}

void set_client_signal(int sig) {
  if (sig >= 1 && sig < 20) S_sig_pars[sig].action = 3;
}

void S_get_signal_pending(s_int *value) {
  s_int old = SignalPending;
  if (*value >= 0) SignalPending = static_cast<int>(*value);
  *value = old;
}

void S_get_signal_pending_count_enabled(s_int *value) {
  if (*value >= 0) nPending_enabled = *value != 0;
  *value = nPending_enabled;
  nPending = 0;
  pending_count = 0;
}

int is_nPending_enabled(void) { return nPending_enabled; }

s_object *s_last_signal(void) {
  s_object *v = alcvec(S_MODE_INTEGER, 1, S_evaluator);
  v->value.Long[0] = last_signal;
  return v;
}

// The signals recorded since the last was processed (read by the Java call watcher).
int s_signals_recorded(void) { return pending_count; }

void send_self(int sig) {
  if (sig >= 2 && sig <= 19) kill(getpid(), sig);
  else catchall(sig);
}

void drop_pending_signal(int sig) {
  if (SignalPending != sig) return;
  SignalPending = 0;
  pending_signal = 0;
  pending_count = 0;
  nPending = 0;
}

void process_signal(void) {
  int sig = SignalPending;
  SignalPending = 0;
  pending_signal = 0;
  pending_count = 0;
  nPending = 0;
  s_evaluator *ev = S_evaluator;
  if (s_map_fault_pending() && ev) {
    // an error as any other (whatever signal came after it)
    last_signal = 1000;
    s_map_fault_report(ev);
  }
  if (sig == 0) return;
  // A hang-up while the session is already wrapping up (q() at the end of
  // the closed terminal's input) has nothing left to end.
  if (sig == SIGHUP && Quitting) return;
  last_signal = sig;
  if (sig == SIGQUIT && ev && ev->_Restart) {
    S_pop_Restart(ev->_Nframe, ev);
    std::fputs("Quit: restart cancelled\n", stderr);
    sig = SIGINT;
  }
  db_level++;
  if (sig >= 1 && sig < 20) {
    if (S_sig_pars[sig].action == 3) {
      db_level--;
      return;
    }
    std::fflush(stdout);
    if (S_sig_pars[sig].action == 1) S_terminate(S_sig_pars[sig].text);
    // A request to terminate (kill's default signal, a system shutdown)
    // ends the session here, at a safe point, through the ordinary exit and
    // its clean-up; taken as an interrupt it would leave an idle session
    // running until it is killed outright.
    if (sig == SIGTERM) S_terminate(S_sig_pars[sig].text);
  }
  std::fflush(stderr);
  const char *text = sig >= 1 && sig < 20 ? S_sig_pars[sig].text : "Interrupt";
  if (!ev) S_terminate(text);
  std::string msg = std::string(text) + "\n";
  set_error_buf_length(static_cast<long>(msg.size()) + 1, ev);
  std::memcpy(ev->_save_error_buf, msg.c_str(), msg.size() + 1);
  if (!ev->_eval_open) std::memcpy(ev->_error_buf, msg.c_str(), msg.size() + 1);
  free(ev->_last_error_message);
  ev->_last_error_message = strdup(text);
  ev->_error_buf_used = 0;
  do_stop(sig, ev);
}

int stack_probe_ok(void) {
  if (!stack_probe_env_read) {
    const char *no = std::getenv("S_NO_STACK_PROBE");
    if (no && *no) g_stack_probe_enabled = 0;
    stack_probe_env_read = true;
  }
  if (!g_stack_probe_enabled || !stack_low) return 1;
  char here;
  uintptr_t sp = reinterpret_cast<uintptr_t>(&here);
  if (sp < stack_low || sp > stack_high) return 1;  // another thread's stack
  return sp - stack_low > stack_margin;
}

unsigned long s_eval_ticks = 0;

int stack_probe_check(const char *name) {
  s_eval_ticks++;  // every evaluation passes here: auto-print's invisibility test counts them
  if (stack_probe_ok()) return 1;
  stack_probe_do_stop(name);
  return 0;
}

void stack_probe_do_stop(const char *name) {
  s_evaluator *ev = S_evaluator;
  if (g_stack_probe_error_occurred++ == 0 && ev) {
    std::string t = "\n\nProblem: Stack overflow (";
    t += name ? name : "";
    t += ")\nTop functions on stack:\n";
    int added = 0;
    for (long n = ev->_Nframe; n >= 1 && added < 31 && t.size() < 250; n--) {
      const char *cn = ev->_call_names ? ev->_call_names[n] : nullptr;
      if (!cn || !*cn) continue;
      t += std::to_string(n) + ": " + cn + "\n";
      added++;
    }
    t += "\n";
    set_error_buf_length(static_cast<long>(t.size()) + 256, ev);
    std::memcpy(ev->_save_error_buf, t.c_str(), t.size() + 1);
    ev->_error_buf_used = 0;
  }
  do_stop(1000, ev);
}

void S_set_use_stack_probe_flag(s_int *value) {
  s_int old = g_stack_probe_enabled;
  if (*value >= 0) g_stack_probe_enabled = *value != 0;
  stack_probe_env_read = true;
  *value = old;
}

void S_stack_probe_this_thread(void) {
  if (stack_thread_known && pthread_equal(stack_thread, pthread_self())) return;
  find_stack_bounds();
}

void S_get_stack_probe_limits(double *values) {
  values[0] = static_cast<double>(stack_low);
  values[1] = static_cast<double>(stack_high);
}
