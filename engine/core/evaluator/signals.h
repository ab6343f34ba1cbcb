/*
 * signals.h — operating-system signals and the stack probe.
 *
 * A handler only records the signal; the event loop and the evaluator
 * process it at their safe points, where an interrupt unwinds like an
 * error.  Fatal signals end the process at once from the handler with a
 * fixed message, without running S code or committing databases; the
 * hang-up instead ends the session at the next safe point, as a
 * termination request does, through the wrap-up of q().
 */
#ifndef VOREL_CORE_EVALUATOR_SIGNALS_H
#define VOREL_CORE_EVALUATOR_SIGNALS_H

#include <setjmp.h>

#include "core/s_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Actions of the signal table. */
#define S_SIG_INTERRUPT 0
#define S_SIG_FATAL 1
#define S_SIG_IGNORED 2
#define S_SIG_LEFT_ALONE 3

struct s_sig_par {
  const char *text;
  int action;
};
extern struct s_sig_par S_sig_pars[20];
extern int nPending;
extern int nPending_enabled;
extern int g_stack_probe_enabled;
/* Evaluations started so far (counted at the evaluator's stack check). */
/* (hidden: read directly on the evaluator's hot paths; nothing outside
 * the engine library reads it) */
extern __attribute__((visibility("hidden"))) unsigned long s_eval_ticks;

S_EXPORT void signal_init(void);
S_EXPORT void catchall(int sig);
S_EXPORT void S_set_sigint_catchall(void);
S_EXPORT void set_client_signal(int sig);
S_EXPORT void S_get_signal_pending(s_int *value);
S_EXPORT void S_get_signal_pending_count_enabled(s_int *value);
S_EXPORT int is_nPending_enabled(void);
/* The last signal processed (0 before any), as an integer vector. */
S_EXPORT struct s_object *s_last_signal(void);
S_EXPORT void send_self(int sig);
/* Forgets sig when it is the signal pending (a failure reported otherwise). */
S_EXPORT void drop_pending_signal(int sig);
/* Waits as poll(2) does for fds (none when nfds is 0) or timeout_ms
 * milliseconds (-1: no limit), but ends at once with -1 and errno EINTR
 * when a signal for the engine is pending or comes during the wait: a
 * signal recorded just before the wait cannot be missed by it. */
struct pollfd;
S_EXPORT int s_signal_poll(struct pollfd *fds, unsigned long nfds, int timeout_ms);
/* The same with a timeout to the nanosecond (null: no limit). */
struct timespec;
S_EXPORT int s_signal_ppoll(struct pollfd *fds, unsigned long nfds, const struct timespec *timeout);
/* Reports a fault in a mapped object's cut file now, when one is pending
 * (before a task's value is shown or committed). */
S_EXPORT void s_map_fault_check(void);
S_EXPORT int stack_probe_ok(void);
S_EXPORT void stack_probe_do_stop(const char *name);
S_EXPORT void S_set_use_stack_probe_flag(s_int *value);
S_EXPORT void S_get_stack_probe_limits(double *values);
/* Makes the stack probe watch the calling thread's stack (for a host that
 * runs evaluations on a thread other than the one that started the
 * engine); nothing when it already does. */
S_EXPORT void S_stack_probe_this_thread(void);

#ifdef __cplusplus
}

/* The code of a loaded library that a call from S is running: while the
 * interrupted instruction lies in [low, high) and the interrupt is the third
 * one not yet processed, the handler unwinds at once (the library's code
 * has no safe points of its own).  Set around each call of a loaded
 * routine; the previous span comes back when the call ends or unwinds.
 *
 * The engine's own statistical routines are unwound from the same way, but
 * only after the handler has walked their frames: every frame from the
 * interrupted one up to the trampoline function `entry` (the one that
 * called the routine) must lie in [low, high), and a frame whose function
 * has clean-ups (its vectors) must be stopped where the unwinder can run
 * them, or else the handler jumps back to `jump`, set by the trampoline
 * function's caller, which raises the interrupt there; otherwise the
 * interrupt waits for the next one.  `entry` is 0 for a loaded library,
 * whose frames are not walked. */
struct s_foreign_span {
  uintptr_t low, high;
  uintptr_t entry;
  jmp_buf *jump;
};
/* The span of the engine's statistical routines when f is one of them, else null. */
S_EXPORT const s_foreign_span *s_engine_routine_span(const void *f);
extern "C" void s_stats_code_start(void);
extern "C" void s_stats_code_end(void);
S_EXPORT const s_foreign_span *s_foreign_span_swap(const s_foreign_span *span);

/* The stack address at and below which an evaluation must look closer
 * (stack_probe_check); 0 until the main stack's bounds are known. */
/* (hidden: read directly on the evaluator's hot paths; nothing outside
 * the engine library reads it) */
extern __attribute__((visibility("hidden"))) uintptr_t stack_probe_limit;
S_EXPORT int stack_probe_check(const char *name);

/* The check of every recursive walk of the engine (printing, deparsing,
 * copying, combining, reading and writing objects, ...): near the end of
 * the stack it stops with "Stack overflow" instead of running off it.
 * Above the margin it is one comparison. */
inline void stack_guard(const char *name) {
  if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) > stack_probe_limit) return;
  if (!stack_probe_ok()) stack_probe_do_stop(name);
}

/* The evaluator's stack check: well above the margin only the evaluation is
 * counted; near it the full check decides. */
inline void eval_stack_probe(const char *name) {
  if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) > stack_probe_limit) {
    s_eval_ticks++;
    return;
  }
  stack_probe_check(name);
}
#endif

#endif
