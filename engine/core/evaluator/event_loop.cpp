/*
 * event_loop.cpp — readers and the loop that serves them.
 *
 * Each turn of the loop serves exactly one event: a due monitor, or one
 * task read from the next ready reader, chosen round-robin.  The loop
 * blocks in poll(2) until input arrives, the first monitor is due, or a
 * signal interrupts the wait (s_signal_poll: also one that came just
 * before it), so an idle engine uses no processor time (no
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
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/evaluator/hooks.h"
#include "core/evaluator/signals.h"
#include "core/evaluator/monitors.h"
#include "core/connections/connection.h"
#include "core/connections/console.h"
#include "core/connections/newio.h"
#include "core/evaluator/assign.h"
#include "core/evaluator/classes/paths.h"
#include "core/evaluator/tasks.h"
#include "core/evaluator/options.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"
#include "graphics/device/device.h"
#include "core/parse/source.h"

long event_ntry = 20;
int current_reader = -1;
s_task_record *current_event = nullptr;
long last_taskid = 0;

void push_task(s_connection *connection, long monitor) {
  s_task_record *r = new s_task_record{connection, monitor, ++last_taskid, current_event};
  current_event = r;
}

void pop_task(void) {
  s_task_record *r = current_event;
  if (!r) return;
  current_event = r->enclosing;
  delete r;
}

s_timeout Event_timeout = {0, 1000};
s_timeout first_timeout = {0, 1000};

namespace {
struct reader {
  int fd;
  long tag;
  s_object *fun;   // null for the standard reader (the default program)
  bool on_connection = false;  // a connection's reader, found again through its read tag
  s_object *quit = nullptr;    // handed back when dropped, evaluated by the quit path
  s_object *data = nullptr;    // the reader function's argument
};
std::vector<reader> readers;
long cur_reader_index = -1;
long last_tag = 0;
int current_line = 0;  // the first input test of the current task has been answered

// The connection of a reader: the connection table's record, or null when
// the reader serves a bare descriptor (or the connection has gone).
s_connection *reader_connection(const reader &r) {
  return r.on_connection ? connection_table_entry(r.tag) : nullptr;
}

// Pushed-back text waits on a reader's connection: the reader is ready
// whatever its descriptor says.
bool reader_pending(const reader &r) {
  s_connection *con = reader_connection(r);
  return con && con->put_back_len > 0;
}

bool of_class(s_class *cls, s_class *super) { return cls && super && (cls == super || find_path(cls, super) > 0); }

bool is_void(s_object *x) { return !x || x == S_void || x->mode == S_MODE_MISSING; }

// Typed input already read into a buffer, which poll cannot see (also the
// statements left on a line after a ";").
bool stdin_buffered() {
  if (parse_stdin_has_unread()) return true;
  if (S_newio_stdin && S_newio_stdin->count > 0) return true;
  if (console_input_waiting()) return true;  // read from the terminal, not handed out yet
  return stdin->_IO_read_ptr < stdin->_IO_read_end;  // the C library's own buffer
}

void serve(long i) { do_input_request(i); }
}  // namespace

void do_input_request(long position) {
  s_evaluator *ev = S_evaluator;
  if (position < 0 || position >= static_cast<long>(readers.size())) return;
  reader r = readers[static_cast<size_t>(position)];
  current_reader = r.fd;
  cur_reader_index = position;
  current_line = 0;
  s_connection *con = reader_connection(r);
  if (r.on_connection && !con) {
    // the connection was closed under its reader: the reader goes too
    current_reader = -1;
    drop_reader(r.tag);
    return;
  }
  struct reset {
    ~reset() { current_reader = -1; }
  } at_end;
  if (con && con->mode > 0 && (con->mode & CON_NONBLOCK)) con_get_all(con, 0, ev);
  {
    struct task_record {
      explicit task_record(s_connection *c) { push_task(c, 0); }
      ~task_record() { pop_task(); }
    } task(con);
    do_reader_task(r.fun, con, r.data, ev);
  }
  if (ev->_quit_flag) {
    if (con) {
      do_quit(con);
      return;
    }
    ev->_quit_flag = 0;
    if (static_cast<long>(readers.size()) > position && readers[position].fd == 0 && standard_reader_on)
      quit_session(-1, ev);
    drop_reader(r.tag);
  }
}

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
static int set_reader_tagged(int fd, long tag, s_object *fun, bool on_connection = false, s_object *quit = nullptr,
                             s_object *data = nullptr) {
  if (fd >= FD_SETSIZE) S_error("reader descriptor %d is beyond the limit of %d", fd, FD_SETSIZE);
  for (reader &r : readers)
    if (r.tag == tag || (fd >= 0 && r.fd == fd)) {
      r.fun = fun;
      r.on_connection = on_connection;
      r.quit = quit;
      r.data = data;
      return static_cast<int>(r.tag);
    }
  reader r{fd, tag, fun};
  r.on_connection = on_connection;
  r.quit = quit;
  r.data = data;
  readers.push_back(r);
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

s_object *drop_this_reader(long position) {
  if (position < 0 || position >= static_cast<long>(readers.size())) return nullptr;
  s_object *quit = readers[static_cast<size_t>(position)].quit;
  readers.erase(readers.begin() + position);
  if (cur_reader_index >= position) cur_reader_index--;
  if (readers.empty() && monitor_count() == 0) S_terminate("No more possible events");
  return quit ? quit : blt_in_NULL;
}

s_object *drop_reader(long tag) {
  for (long i = static_cast<long>(readers.size()) - 1; i >= 0; i--) {
    if (tag >= 0 && readers[i].tag != tag) continue;
    return drop_this_reader(i);
  }
  return nullptr;
}

s_object *drop_reader_fd(int fd) {
  if (fd < 1) S_error("internal error:invalid reader fd (%d)", fd);
  for (long i = static_cast<long>(readers.size()) - 1; i >= 0; i--)
    if (readers[i].fd == fd) return drop_this_reader(i);
  return nullptr;
}

int set_reader(s_object *connection, s_object *fun, s_object *quit, s_object *data) {
  s_evaluator *ev = S_evaluator;
  connections_ready(ev);
  s_connection *con;
  if (connection && !is_void(connection)) {
    int opened = 0;
    con = open_connection(nullptr, connection, 0, &opened, ev->_standard_connections[0], ev);
    if (!is_open_con(con, CON_READ, 0, ev)) {
      // not open for reading yet: a fifo is opened both ways, and everything
      // but a pipe reads what is there at once when served
      long mode = of_class(con->type, s_fifo_class) ? CON_BOTH : CON_READ;
      if (!of_class(con->type, s_pipe_class)) mode |= CON_NONBLOCK;
      con = open_connection(nullptr, connection, mode, &opened, ev->_standard_connections[0], ev);
    }
  } else {
    con = ev->_standard_connections[0];
  }
  if (!con || !is_open_con(con, CON_READ, 0, ev))
    S_error("Can't open connection \"%s\" for event reader", con && con->description ? con->description : "");
  s_connection *saved = lookup_connection(con);
  if (saved) con = saved;
  int fd = static_cast<int>(con->rfd);
  if (fd >= FD_SETSIZE) S_error("reader descriptor %d is beyond the limit of %d", fd, FD_SETSIZE);
  reader r{fd, con->rtag, permanent_copy(fun, ev)};
  r.on_connection = con != ev->_standard_connections[0] || fun != nullptr;
  r.quit = permanent_copy(quit, ev);
  r.data = permanent_copy(data, ev);
  if (con == ev->_standard_connections[0] && !fun) r.fun = nullptr;
  for (reader &old : readers)
    if (old.tag == r.tag) {
      old = r;
      return con->rtag;
    }
  readers.push_back(r);
  if (r.tag > last_tag) last_tag = r.tag;
  return con->rtag;
}

s_object *set_s_reader(s_object *connection, s_object *fun, s_object *quit, s_object *data) {
  s_evaluator *ev = S_evaluator;
  if (!function_and_body(fun, nullptr, nullptr, nullptr, ev)) S_error("reader should be a function");
  s_object *r = alcvec(S_MODE_INTEGER, 1, ev);
  r->value.Long[0] = set_reader(connection, fun, is_void(quit) || quit->length == 0 ? nullptr : quit,
                                is_void(data) ? nullptr : data);
  return r;
}

s_object *get_s_reader(s_object *position) {
  s_evaluator *ev = S_evaluator;
  s_object *r = alcvec(S_MODE_LIST, 3, ev);
  r->value.tree[0] = r->value.tree[1] = r->value.tree[2] = blt_in_NULL;
  s_object *p = position && position->length > 0 ? coevec(position, S_MODE_NUMERIC, 0, 1, ev) : nullptr;
  double k = p ? p->value.Double[0] : 0;
  if (!(k >= 1 && k <= static_cast<double>(readers.size()))) return r;
  const reader &rd = readers[static_cast<size_t>(k) - 1];
  s_object *tag = alcvec(S_MODE_INTEGER, 1, ev);
  tag->value.Long[0] = rd.tag;
  r->value.tree[0] = tag;
  s_connection *con = rd.on_connection ? reader_connection(rd) : (rd.fd == 0 ? ev->_standard_connections[0] : nullptr);
  if (con) r->value.tree[1] = connection_to_object(con);
  if (rd.fun) r->value.tree[2] = rd.fun;
  return r;
}

s_object *s_get_max_reader(void) {
  s_object *r = alcvec(S_MODE_INTEGER, 1, S_evaluator);
  r->value.Long[0] = static_cast<long>(readers.size());
  return r;
}

namespace {
// The saved record of a connection object, or null when it is not open.
s_connection *record_of(s_object *obj, s_evaluator *ev) {
  connections_ready(ev);
  s_connection *con = new_s_connection(ev);
  as_s_connection(con, obj, ev);
  // an object made before its connection was opened finds the open record
  // the way opening it would (for a file, through the file it names)
  s_connection *saved = con->description && is_open_con(con, CON_READ, 0, ev) ? lookup_connection(con) : nullptr;
  S_ok_free(con, ev);
  return saved;
}
}  // namespace

s_object *s_is_task_reader(s_object *connection) {
  s_evaluator *ev = S_evaluator;
  if (!is_connection(connection, ev)) return S_LOGICAL_VECTOR(0, ev);
  s_connection *con = record_of(connection, ev);
  return S_LOGICAL_VECTOR(con && con->rtag && is_task_reader(con->rtag) ? 1 : 0, ev);
}

s_object *drop_s_reader(s_object *value) {
  s_evaluator *ev = S_evaluator;
  if (!value || value->length == 0) {
    s_object *q = drop_reader(-1);
    return q ? q : blt_in_NULL;
  }
  if (value->mode == S_MODE_NUMERIC || value->mode == S_MODE_INTEGER) {
    s_object *d = coevec(value, S_MODE_NUMERIC, 0, 1, ev);
    double t = d->value.Double[0];
    if (!(t >= 1)) S_error("numeric argument is not a positive integer, can't be a reader tag");
    s_object *q = drop_reader(static_cast<long>(t));
    if (!q) {
      S_warning("%ld not a current tag for a task reader", static_cast<long>(t));
      return blt_in_NULL;
    }
    return q;
  }
  if (!is_connection(value, ev)) S_error("can't interpret argument as index or as connection");
  s_connection *con = record_of(value, ev);
  s_object *q = con && con->rtag ? drop_reader(con->rtag) : nullptr;
  if (!q) {
    s_connection *shown = new_s_connection(ev);
    as_s_connection(shown, value, ev);
    con_warn(shown, "not a current reader connection");
    S_ok_free(shown, ev);
    return blt_in_NULL;
  }
  return q;
}

void input_task(s_int *fd) {
  for (long i = 0; i < static_cast<long>(readers.size()); i++)
    if (readers[i].fd == *fd) {
      do_input_request(i);
      return;
    }
  S_warning("input ignored, not from any known request");
}

int input_waiting(int fd, int wait, s_evaluator *ev) {
  if (!ev) ev = S_evaluator;
  if (fd == current_reader && !current_line) {
    current_line = 1;  // the input that started the task is there
    return 1;
  }
  if (fd < 0 || fd >= FD_SETSIZE) return 0;
  for (;;) {
    struct pollfd p = {fd, POLLIN, 0};
    // rounded up: a wait of under a millisecond is not a test without waiting
    long ms = Event_timeout.sec * 1000 + (Event_timeout.usec + 999) / 1000;
    int n = s_signal_poll(&p, 1, ms > INT_MAX ? INT_MAX : static_cast<int>(ms));
    if (SignalPending) {
      process_signal();
      return 1;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      S_error("Error in testing for input waiting: %s", std::strerror(errno));
    }
    if (n > 0) return n;
    check_monitor();
    if (!wait || (ev->_eval_open && !sub_event_monitor)) return 0;
  }
}

void initialize_timeout(s_int *t) {
  t[0] = first_timeout.sec;
  t[1] = first_timeout.usec;
}

void incr_timeout(s_int *t) {
  if (t[1] <= 49999) t[1] *= 2;
  else if (t[0] <= 4) t[0]++;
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
      set_reader_tagged(static_cast<int>(con->rfd), tag, fun, true, entry(quits, i),
                        permanent_copy(connection_to_object(con), ev));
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

s_object *reader_quit(long i) {
  if (i < 0 || i >= static_cast<long>(readers.size())) return nullptr;
  return readers[static_cast<size_t>(i)].quit;
}

int check_event(s_timeout *timeout) {
  s_evaluator *ev = S_evaluator;
  try {
    if (SignalPending) {
      process_signal();
      return 1;
    }
    gr_show_pending();  // what the last task drew is in the files and windows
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
      s_signal_poll(nullptr, 0, static_cast<int>(due_ms));  // only monitors: sleep until the first is due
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
    std::vector<char> pending;
    for (reader &r : readers) {
      fds.push_back({r.fd, POLLIN, 0});  // a negative descriptor is not watched
      pending.push_back(reader_pending(r));
    }
    int wait_ms = timeout ? static_cast<int>(timeout->sec * 1000 + timeout->usec / 1000) : -1;
    if (due_ms >= 0 && (wait_ms < 0 || due_ms < wait_ms)) wait_ms = static_cast<int>(due_ms);
    for (size_t k = 0; k < readers.size(); k++)
      if ((readers[k].fd == 0 && stdin_buffered()) || pending[k]) wait_ms = 0;
    // a signal that came since the test above ends the wait at once
    int n = s_signal_poll(fds.data(), fds.size(), wait_ms);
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
    bool any_pending = false;
    for (char p : pending) any_pending = any_pending || p;
    if (n == 0 && !buffered && !any_pending) return 0;
    for (long k = 1; k <= count; k++) {
      long i = (cur_reader_index + k) % count;
      if (i < 0) i += count;
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) || (readers[i].fd == 0 && buffered) || pending[i]) {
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
  current_line = 0;
  last_tag = 0;
}
