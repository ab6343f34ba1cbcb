/*
 * event_loop.cpp — readers and the loop that serves them.
 *
 * Each turn of the loop serves exactly one event: a due monitor, or one
 * task read from the next ready reader, chosen round-robin.  The loop
 * blocks in poll(2) until input arrives, the first monitor is due, or a
 * signal interrupts the wait, so an idle engine uses no processor time (no
 * periodic wake-ups).  When standard input is the only reader and no
 * monitor waits, the reader task itself waits in the line reader, which
 * shows the prompt first.  Errors that unwind out of a task to the loop
 * are counted: the 22nd in a row ends the session.
 */
#include "core/evaluator/event_loop.h"

#include <poll.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/evaluator/hooks.h"
#include "core/evaluator/monitors.h"
#include "core/connections/connection.h"
#include "core/connections/console.h"
#include "core/connections/newio.h"
#include "core/evaluator/tasks.h"
#include "core/evaluator/options.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"
#include "graphics/device/device.h"
#include "core/parse/source.h"

long event_ntry = 20;
int current_reader = -1;
s_timeout Event_timeout = {0, 1000};

namespace {
struct reader {
  int fd;
  long tag;
  s_object *fun;  // null for the standard reader (the default program)
};
std::vector<reader> readers;
long cur_reader_index = -1;
long last_tag = 0;

// Typed input already read into a buffer, which poll cannot see (also the
// statements left on a line after a ";").
bool stdin_buffered() {
  if (parse_stdin_has_unread()) return true;
  if (S_newio_stdin && S_newio_stdin->count > 0) return true;
  if (console_input_waiting()) return true;  // read from the terminal, not handed out yet
  return stdin->_IO_read_ptr < stdin->_IO_read_end;  // the C library's own buffer
}

void serve(long i) {
  s_evaluator *ev = S_evaluator;
  current_reader = readers[i].fd;
  cur_reader_index = i;
  do_reader_task(readers[i].fun, nullptr, nullptr, ev);
  current_reader = -1;
  if (ev->_quit_flag) {
    ev->_quit_flag = 0;
    if (static_cast<long>(readers.size()) > i && readers[i].fd == 0 && standard_reader_on) quit_session(-1, ev);
    drop_reader(readers[i].tag);
  }
}
}  // namespace

int set_reader_fd(int fd, s_object *fun) {
  if (fd >= FD_SETSIZE) S_error("reader descriptor %d is beyond the limit of %d", fd, FD_SETSIZE);
  for (reader &r : readers)
    if (r.fd == fd) {
      r.fun = fun;
      return static_cast<int>(r.tag);
    }
  // tags come from the connection tags' counter, so a reader's tag never
  // names some other connection
  s_evaluator *ev = S_evaluator;
  connections_ready(ev);
  long tag = next_fd_tag(-1, ev);
  readers.push_back({fd, tag, fun});
  if (tag > last_tag) last_tag = tag;
  return static_cast<int>(tag);
}

// Registers a reader under a given tag (a connection's read tag).
static int set_reader_tagged(int fd, long tag, s_object *fun) {
  if (fd >= FD_SETSIZE) S_error("reader descriptor %d is beyond the limit of %d", fd, FD_SETSIZE);
  for (reader &r : readers)
    if (r.fd == fd) {
      r.fun = fun;
      return static_cast<int>(r.tag);
    }
  readers.push_back({fd, tag, fun});
  if (tag > last_tag) last_tag = tag;
  return static_cast<int>(tag);
}

// The standard reader is named by the read tag of the standard input
// connection, so a session dump records a tag the next session finds.
int set_standard_reader(void) {
  s_evaluator *ev = S_evaluator;
  connections_ready(ev);
  s_connection *in = ev->_standard_connections[0];
  if (!in || in->rtag <= 0) return set_reader_fd(0, nullptr);
  return set_reader_tagged(0, in->rtag, nullptr);
}

s_object *drop_reader(long tag) {
  for (long i = static_cast<long>(readers.size()) - 1; i >= 0; i--) {
    if (tag >= 0 && readers[i].tag != tag) continue;
    readers.erase(readers.begin() + i);
    if (readers.empty() && monitor_count() == 0) S_terminate("No more possible events");
    return blt_in_NULL;
  }
  return nullptr;
}

int is_task_reader(long tag) {
  for (reader &r : readers)
    if (r.tag == tag) return 1;
  return 0;
}

s_object *reload_tasks_object = nullptr;

void reload_tasks_from(s_object *dumped) {
  s_evaluator *ev = S_evaluator;
  if (!dumped || dumped->mode != S_MODE_LIST || dumped->length != 3)
    S_terminate("internal error: invalid dumped object for reloading tasks");
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  s_object *d = copy_data(dumped, nullptr, ev);
  set_perm_ref(d, cons_frame, ev);
  s_object *nums = coevec(d->value.tree[0], S_MODE_NUMERIC, 0, 1, ev);
  set_alloc(prev, ev);
  s_object *funs = d->value.tree[1], *quits = d->value.tree[2];
  long len = nums->length;
  long n = len > 0 ? std::lround(nums->value.Double[0]) : -1;
  if (n < 0 || n >= len) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "internal error: invalid dumped number of readers (%ld) should be 0 to %ld", n,
                  len - 1);
    S_terminate(buf);
  }
  auto entry = [](s_object *list, long i) -> s_object * {
    if (!list || !s_has_components(list->mode) || i >= list->length) return nullptr;
    s_object *x = list->value.tree[i];
    if (!x || x == S_void || x->mode == S_MODE_MISSING) return nullptr;
    return x;
  };
  connections_ready(ev);
  for (long i = 0; i < n; i++) {
    // Each reader is found again through its connection's read tag in the
    // connection table (the standard input's, or one the dump reopened).
    long tag = static_cast<long>(std::floor(nums->value.Double[1 + i] + 0.01));
    s_connection *con = connection_table_entry(tag);
    if (!con) {
      char buf[120];
      std::snprintf(buf, sizeof buf, "internal error: bad connection for reloading %d-th reader", static_cast<int>(i + 1));
      S_terminate(buf);
    }
    s_object *fun = entry(funs, i);
    if (!fun && con == ev->_standard_connections[0])
      set_standard_reader();
    else
      set_reader_tagged(static_cast<int>(con->rfd), tag, fun);
  }
  for (long j = 0; j < len - n - 1; j++) {
    long due = static_cast<long>(std::floor(nums->value.Double[1 + n + j] + 0.01));
    s_object *call = entry(funs, n + j);
    if (call) monitor_reload(due, call, entry(quits, n + j));
  }
}

void reload_tasks(void) { reload_tasks_from(reload_tasks_object); }

void setup_standard_events(void) {
  if (CmdArgs.reload_file && reload_tasks_object) {
    reload_tasks();
  } else {
    set_standard_reader();
  }
  standard_reader_on = 1;
}

void clear_events(void) {
  current_reader = -1;
  current_monitor = -1;
}

long reader_count(void) { return static_cast<long>(readers.size()); }

long reader_tag(long i, s_object **fun) {
  if (i < 0 || i >= static_cast<long>(readers.size())) return -1;
  if (fun) *fun = readers[static_cast<size_t>(i)].fun;
  return readers[static_cast<size_t>(i)].tag;
}

int check_event(s_timeout *timeout) {
  s_evaluator *ev = S_evaluator;
  try {
    if (SignalPending) {
      process_signal();
      return 1;
    }
    // A call queued for the session loop (a device change asked for while
    // something else ran) is run as a task of its own before the next input.
    if (_action_queue && current_reader == -1 && current_monitor == -1) {
      s_object *call = _action_queue;
      _action_queue = nullptr;
      do_task(call, ev);
      return 1;
    }
    if (standard_prompt_shown && current_reader == -1 && monitor_wait_ms() == 0) {
      // a monitor is due while the prompt is showing: its output starts on a line of its own
      S_newio_fputs("\n", S_newio_stdout);
      S_newio_fflush(S_newio_stdout);
      standard_prompt_shown = 0;
    }
    if (check_monitor()) {
      standard_prompt_shown = 0;  // the monitor may have written after the prompt
      event_ntry = 20;
      return 1;
    }
    if (current_reader != -1) return 0;
    long due_ms = monitor_wait_ms();
    if (readers.empty()) {
      if (due_ms < 0) return 0;
      poll(nullptr, 0, static_cast<int>(due_ms));  // only monitors: sleep until the first is due
      if (SignalPending) process_signal();
      return 0;
    }
    if (readers.size() == 1 && readers[0].fd == 0 && (due_ms < 0 || stdin_buffered())) {
      serve(0);
      event_ntry = 20;
      return 1;
    }
    // The user sees the prompt while the loop waits for input or a monitor.
    for (reader &r : readers)
      if (r.fd == 0 && r.fun == nullptr && !stdin_buffered()) show_standard_prompt();
    std::vector<pollfd> fds;
    for (reader &r : readers) fds.push_back({r.fd, POLLIN, 0});
    int wait_ms = timeout ? static_cast<int>(timeout->sec * 1000 + timeout->usec / 1000) : -1;
    if (due_ms >= 0 && (wait_ms < 0 || due_ms < wait_ms)) wait_ms = static_cast<int>(due_ms);
    for (size_t k = 0; k < readers.size(); k++)
      if (readers[k].fd == 0 && stdin_buffered()) wait_ms = 0;
    int n = poll(fds.data(), fds.size(), wait_ms);
    if (SignalPending) {
      if (standard_prompt_shown) end_prompt_line();
      process_signal();
      return 1;
    }
    if (n < 0) {
      if (errno == EINTR) return 0;
      S_error("Problem in testing for input ready: %s", std::strerror(errno));
    }
    long count = static_cast<long>(readers.size());
    bool buffered = stdin_buffered();
    if (n == 0 && !buffered) return 0;
    for (long k = 1; k <= count; k++) {
      long i = (cur_reader_index + k) % count;
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) || (readers[i].fd == 0 && buffered)) {
        serve(i);
        event_ntry = 20;
        return 1;
      }
    }
    S_error("internal botch in stored reader files");
  } catch (s_unwind &) {
    // an interrupt while the prompt showed: the prompt is shown again
    standard_prompt_shown = 0;
    long n = event_ntry--;
    if (n < 0) S_terminate("Too many errors/signals in a row");
    (void)ev;
    return 1;
  }
}

int next_event(void) {
  for (;;) {
    // Without monitors there is nothing to wake up for: wait for input.
    int r = check_event(nullptr);
    if (r) return r;
  }
}

s_object *s_next_event(void) {
  s_evaluator *ev = S_evaluator;
  ev->_last_task_value = S_void;
  next_event();
  return ev->_last_task_value;
}

void set_interact(s_evaluator *ev) {
  ev->_cur_interact = isatty(0) && isatty(2) ? 1 : 0;
  const char *states = std::getenv("S_INTERACTIVE_STATES");
  if (states) set_interactive_states(&states, 1);
}

void set_event_timeout(double *value) {
  if (*value < 0) S_error("event timeout negative (%g)", *value);
  double old = Event_timeout.sec + Event_timeout.usec / 1e6;
  long us = static_cast<long>(*value);
  Event_timeout.sec = us / 1000000;
  Event_timeout.usec = us % 1000000;
  *value = old;
}

void alloc_readersCleanup(void) {
  std::vector<reader>().swap(readers);
  cur_reader_index = -1;
  current_reader = -1;
  last_tag = 0;
}
