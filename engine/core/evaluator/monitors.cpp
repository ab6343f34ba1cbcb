/*
 * monitors.cpp — timed actions of the event loop, and sleeping.
 *
 * A monitor is a function called with no arguments once its waiting time
 * has passed, as a task of its own; it is then dropped (and its drop
 * expression evaluated) unless it set itself again while it ran
 * (`s_reset_monitor`), which is how a monitor repeats.  The table is kept
 * in order of due time, earliest first; a new monitor goes before older
 * ones due at the same tick.  Times are ticks of the process clock
 * (times(2)).  The event loop asks `monitor_wait_ms` how long it may block,
 * so an idle engine with no monitors never wakes up, and one with monitors
 * wakes exactly when the first is due.
 */
#include "core/evaluator/monitors.h"

#include <time.h>
#include <sys/times.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/event_loop.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/signals.h"
#include "core/evaluator/tasks.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"

long current_monitor = -1;
int sub_event_monitor = 0;
long mon_now = 0;

namespace {

struct monitor {
  long due;         // clock tick when due; 0 while running
  s_object *call;   // the function called with no arguments
  s_object *time;   // the waiting time as given
  s_object *drop;   // evaluated when dropped; null when none
  long id;
};

std::vector<monitor> monitors;
long last_monitor_id = 0;

long ticks_per_second() {
  static long t = sysconf(_SC_CLK_TCK);
  return t > 0 ? t : 100;
}

void set_monitor_time() {
  struct tms buf;
  if (mon_now == 0 && !monitors.empty())
    S_warning("internal botch: clock should have been set before any monitors");
  mon_now = static_cast<long>(times(&buf));
}

double mon_time(s_object *value, s_evaluator *ev) {
  s_object *d = coevec(value, S_MODE_NUMERIC, 0, 1, ev);
  double x = d->length > 0 ? d->value.Double[0] : 0;
  if (x != x) S_error_ev(ev, "missing values not allowed");
  if (x < 0) S_error_ev(ev, "Negative waiting time (%lg) meaningless", x);
  return x;
}

long get_monitor_time(double x) {
  struct tms buf;
  mon_now = static_cast<long>(times(&buf));
  double ticks = x * static_cast<double>(ticks_per_second());
  // a wait beyond the clock's range (Inf among them) is never due; the
  // sum would wrap round to a tick long past, due at once
  if (!(ticks < static_cast<double>(LONG_MAX - mon_now))) return LONG_MAX;
  return mon_now + static_cast<long>(ticks);
}

// Inserts before the first monitor whose due tick is not earlier.
void insert(const monitor &m) {
  size_t i = 0;
  while (i < monitors.size() && monitors[i].due < m.due) i++;
  monitors.insert(monitors.begin() + static_cast<long>(i), m);
}

void eval_drop(s_object *drop, s_evaluator *ev) {
  if (!drop) return;
  if (ev->_eval_open) {
    Eval(drop, ev->_Nframe >= 1 ? ev->_Nframe : 1, ev);
  } else {
    do_task(drop, ev);
  }
}

void no_more_events() {
  if (monitors.empty() && reader_count() == 0) S_terminate("No more possible events");
}

}  // namespace

long monitor_count(void) { return static_cast<long>(monitors.size()); }

void monitor_reload(long due, s_object *call, s_object *drop) {
  monitor m;
  m.due = due;
  m.call = call;
  m.time = nullptr;  // the waiting time and id of a reloaded monitor are not kept
  m.drop = drop;
  m.id = 0;
  if (mon_now == 0) {
    struct tms buf;
    mon_now = static_cast<long>(times(&buf));
  }
  insert(m);
}

long monitor_wait_ms(void) {
  if (monitors.empty()) return -1;
  struct tms buf;
  long now = static_cast<long>(times(&buf));
  long due = monitors.front().due;
  if (due <= now) return 0;
  // in double: ticks far ahead times 1000 would overflow; a wait of more
  // than a day is looked at again after a day
  double ms = static_cast<double>(due - now) * 1000.0 / static_cast<double>(ticks_per_second());
  if (ms > 86400000.0) ms = 86400000.0;
  return ms >= 1 ? static_cast<long>(ms) : 1;
}

s_object *s_set_monitor(s_object *time, s_object *fun, s_object *drop_expression) {
  s_evaluator *ev = S_evaluator;
  double x = mon_time(time, ev);
  s_object *f = fun;
  if (f && f->mode == S_MODE_CHARACTER) {
    if (f->length < 1 || !f->value.Char[0]) S_error_ev(ev, "need a function or the name of one for a monitor");
    f = make_name_object(make_name(f->value.Char[0], ev), ev);
  }
  s_object *call = alcvec(S_MODE_CALL, 1, ev);
  call->value.tree[0] = f;
  monitor m;
  m.call = permanent_copy(call, ev);
  m.drop = drop_expression && drop_expression->length > 0 ? permanent_copy(drop_expression, ev) : nullptr;
  m.time = permanent_copy(time, ev);
  if (mon_now == 0) set_monitor_time();
  m.due = get_monitor_time(x);
  m.id = ++last_monitor_id;
  insert(m);
  s_object *r = alcvec(S_MODE_INTEGER, 1, ev);
  r->value.Long[0] = m.id;
  return r;
}

s_object *s_reset_monitor(s_object *time) {
  s_evaluator *ev = S_evaluator;
  long k = -1;
  for (size_t i = 0; i < monitors.size(); i++)
    if (monitors[i].due == 0 && monitors[i].id == current_monitor) k = static_cast<long>(i);
  if (current_monitor == -1 || k < 0) S_error_ev(ev, "No valid monitor to reset");
  monitor m = monitors[static_cast<size_t>(k)];
  s_object *spec = time && time->length > 0 ? time : m.time;
  if (!spec) S_error_ev(ev, "No valid monitor to reset");  // a reloaded monitor has no waiting time of its own
  double x = mon_time(spec, ev);
  if (spec != m.time) m.time = permanent_copy(spec, ev);
  monitors.erase(monitors.begin() + k);
  m.due = get_monitor_time(x);
  insert(m);  // no longer marked running (due 0): it stays after its run
  return S_LOGICAL_VECTOR(1, ev);
}

s_object *s_drop_monitor(s_object *id) {
  s_evaluator *ev = S_evaluator;
  long k = id && id->length > 0 ? long_value(id, nullptr, ev) : 0;
  if (k < 1) {
    long n = 0;
    while (!monitors.empty()) {
      monitor m = monitors.front();
      monitors.erase(monitors.begin());
      n++;
      eval_drop(m.drop, ev);
    }
    s_object *r = alcvec(S_MODE_INTEGER, 1, ev);
    r->value.Long[0] = n;
    return r;
  }
  for (size_t i = 0; i < monitors.size(); i++) {
    if (monitors[i].id != k) continue;
    monitor m = monitors[i];
    monitors.erase(monitors.begin() + static_cast<long>(i));
    if (m.id == current_monitor) current_monitor = -1;
    eval_drop(m.drop, ev);
    return S_LOGICAL_VECTOR(1, ev);
  }
  return S_LOGICAL_VECTOR(0, ev);
}

void drop_current_monitor(int evaluate) {
  s_evaluator *ev = S_evaluator;
  if (!monitors.empty() && monitors.front().due == 0 && monitors.front().id == current_monitor) {
    monitor m = monitors.front();
    monitors.erase(monitors.begin());
    current_monitor = -1;
    if (evaluate) eval_drop(m.drop, ev);
    no_more_events();
  }
  current_monitor = -1;
}

int check_monitor(void) {
  if (monitors.empty() || current_monitor != -1) return 0;
  if (!sub_event_monitor && current_reader != -1) return 0;
  s_evaluator *ev = S_evaluator;
  set_monitor_time();
  monitor &first = monitors.front();
  if (mon_now < first.due) return 0;
  first.due = 0;
  current_monitor = first.id;
  s_object *call = first.call;
  try {
    struct task_record {
      explicit task_record(long monitor) { push_task(nullptr, monitor); }
      ~task_record() { pop_task(); }
    } task(first.id);
    do_task(call, ev);
  } catch (...) {
    // a nested task's error goes on out; the monitor is still dropped
    drop_current_monitor(1);
    throw;
  }
  drop_current_monitor(1);  // only while still marked running: not when it reset itself
  return 1;
}

s_object *s_sub_event_monitor(s_object *value) {
  s_evaluator *ev = S_evaluator;
  int old = sub_event_monitor;
  if (value && value->length > 0) {
    int v = logical_value(value, nullptr, ev);
    if (v != static_cast<int>(S_INT_NA)) sub_event_monitor = v != 0;
  }
  return S_LOGICAL_VECTOR(old ? 1 : 0, ev);
}

void check_time(long *tick) {
  struct tms buf;
  long now = static_cast<long>(times(&buf));
  *tick = now >= *tick ? 1 : 0;
}

s_object *s_c_sleep(s_object *time) {
  s_evaluator *ev = S_evaluator;
  s_object *t = coevec(time, S_MODE_NUMERIC, 0, 1, ev);
  if (t->length > 2 || t->length < 1)
    S_error_ev(ev, "should give 1 number (seconds), or 2 (seconds, microseconds): got %ld", t->length);
  double v[2] = {0, 0};
  for (long i = 0; i < t->length; i++) {
    double x = t->value.Double[i];
    if (x != x) S_error_ev(ev, "missing values not allowed");
    if (x < 0) S_error_ev(ev, "negative values not allowed");
    v[i] = std::nearbyint(x);
  }
  // The sleep lasts until a deadline on the monotonic clock: a wait cut
  // short by a signal the engine does not act on goes on for the rest, and
  // one the engine acts on (an interrupt, a termination request) is
  // processed at once, also when it came just before the wait began.
  // Lengths beyond any clock (more than about 290 years) wait without a
  // deadline.
  constexpr double forever = 9.0e9;
  double whole = v[0] + std::floor(v[1] / 1e6);
  long usec = static_cast<long>(std::fmod(v[1], 1e6));
  bool unbounded = whole >= forever;
  struct timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  if (!unbounded) {
    deadline.tv_sec += static_cast<time_t>(whole);
    deadline.tv_nsec += usec * 1000L;
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_sec++;
      deadline.tv_nsec -= 1000000000L;
    }
  }
  for (;;) {
    struct timespec left = {0, 0};
    if (!unbounded) {
      struct timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      left.tv_sec = deadline.tv_sec - now.tv_sec;
      left.tv_nsec = deadline.tv_nsec - now.tv_nsec;
      if (left.tv_nsec < 0) {
        left.tv_sec--;
        left.tv_nsec += 1000000000L;
      }
      if (left.tv_sec < 0 || (left.tv_sec == 0 && left.tv_nsec == 0)) break;
    }
    int n = s_signal_ppoll(nullptr, 0, unbounded ? nullptr : &left);
    if (SignalPending) {
      process_signal();
      continue;
    }
    if (n < 0 && errno != EINTR) {
      S_warning_ev(ev, "error return from select in sleep: %s", std::strerror(errno));
      return S_LOGICAL_VECTOR(0, ev);
    }
  }
  return S_LOGICAL_VECTOR(1, ev);
}

s_object *tasks_for_dump(void) {
  s_evaluator *ev = S_evaluator;
  long n = reader_count();
  long m = static_cast<long>(monitors.size());
  s_object *r = alcvec(S_MODE_LIST, 3, ev);
  s_object *nums = alcvec(S_MODE_NUMERIC, n + m + 1, ev);
  s_object *funs = alcvec(S_MODE_LIST, n + m, ev);
  s_object *quits = alcvec(S_MODE_LIST, n + m, ev);
  nums->value.Double[0] = static_cast<double>(n);
  for (long i = 0; i < n; i++) {
    s_object *f = nullptr;
    nums->value.Double[1 + i] = static_cast<double>(reader_tag(i, &f));
    funs->value.tree[i] = f ? f : S_void;
    s_object *q = reader_quit(i);
    quits->value.tree[i] = q ? q : S_void;
  }
  for (long j = 0; j < m; j++) {
    nums->value.Double[1 + n + j] = static_cast<double>(monitors[static_cast<size_t>(j)].due);
    funs->value.tree[n + j] = monitors[static_cast<size_t>(j)].call;
    quits->value.tree[n + j] = monitors[static_cast<size_t>(j)].drop ? monitors[static_cast<size_t>(j)].drop : S_void;
  }
  r->value.tree[0] = nums;
  r->value.tree[1] = funs;
  r->value.tree[2] = quits;
  return r;
}
