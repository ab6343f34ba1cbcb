/*
 * conn_echo.cpp — echo: a transcript of input, output and messages.
 *
 * The option echo turns echoing on.  Without an echo connection each line
 * read from the standard input is repeated on the output stream.  With
 * one, the evaluator's output and message streams are two anonymous fifos
 * (made once, in the session's working directory, and unlinked at once):
 * whatever goes through them is passed on both to the echo connection and
 * to the connection the sink stack has in effect, so the echo connection
 * receives input lines, output and messages in the order they happened.
 * The sink stacks are left alone while echoing: they stay the real
 * destinations, and a sink pushed meanwhile becomes the new destination.
 *
 * A fifo holds only what the system lets it (64 KiB on Linux), so it is
 * never left to fill: the fifo streams carry their own write hook, which
 * writes the pending bytes into the fifo and then passes on everything
 * the fifo holds; when the fifo is full it passes on what it holds and
 * writes the rest.  A flush of the output or message stream, from
 * wherever it comes, therefore delivers everything written so far, and
 * no byte is lost however much is written between flushes.  Should the
 * fifo itself fail, the bytes go to the two destinations directly.
 *
 * Should the echo connection fail (the reader of a pipe gone, a full
 * device), echoing through it stops at once, so no more bytes are lost
 * into it and no more broken-pipe signals come, and the failure is
 * reported once, as an error: when output next passes through its fifo
 * (not while a line is read or the echoing changes), or at the next
 * guarded flush of the output or message stream.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/builtins/na.h"
#include "core/connections/connection.h"
#include "core/databases/swork.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/options.h"
#include "core/evaluator/signals.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/heap.h"
#include "core/memory/names.h"

extern "C" f_int xinout_[2];

s_connection *echo_con = nullptr;
S_newio_FILE *echo_stdout = nullptr;
S_newio_FILE *echo_stderr = nullptr;
char *echo_separator = nullptr;
S_newio_FILE *stdout_fifo = nullptr;
S_newio_FILE *stderr_fifo = nullptr;
s_connection *out_fifo_con = nullptr;
s_connection *err_fifo_con = nullptr;

namespace {

bool echo_con_opened_here = false;  // make_echo_connection opened echo_con
size_t separator_room = 0;          // bytes allocated for echo_separator
bool fifos_serving = false;         // the fifos are the output and message streams now
int passing_on[3] = {0, 0, 0};      // a fifo is being emptied (per stream index)

// The failure of the echo connection not yet reported: the system's error
// number (0: none) and the connection's class and description.
int echo_lost = 0;
std::string echo_lost_class, echo_lost_desc;
int report_held = 0;  // the report waits (reading a line, switching or ending the echo)

struct hold_report {
  hold_report() { report_held++; }
  ~hold_report() { report_held--; }
  hold_report(const hold_report &) = delete;
  hold_report &operator=(const hold_report &) = delete;
};

bool pseudo(S_newio_FILE *s) {
  intptr_t v = reinterpret_cast<intptr_t>(s);
  return v == CLIPBOARD_RFILE || v == CLIPBOARD_WFILE;
}

S_newio_FILE *fifo_of(long which) { return which == 1 ? stdout_fifo : which == 2 ? stderr_fifo : nullptr; }
S_newio_FILE *echo_of(long which) { return which == 1 ? echo_stdout : echo_stderr; }

// Last resort for bytes that have no stream to go to (the connection
// table already released at exit): the process's own descriptor.
void write_fd(int fd, const char *data, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    data += w;
    n -= static_cast<size_t>(w);
  }
}

// A write to the echo stream failed: echoing through the connection stops
// here and the failure waits to be reported.  A write to a pipe without
// a reader also raised the broken-pipe signal, which the report replaces.
void echo_failed(S_newio_FILE *echo, int err) {
  if (!echo_con || echo != echo_con->wfile) return;  // the input echo on the output stream
  int lost = S_newio_take_write_failure(echo);
  if (lost) err = lost;
  if (!err) err = EIO;
  if (!echo_lost) {
    echo_lost = err;
    echo_lost_class = con_class_name(echo_con);
    echo_lost_desc = echo_con->description ? echo_con->description : "";
  }
  echo_stdout = echo_stderr = nullptr;
  if (err == EPIPE) drop_pending_signal(SIGPIPE);
}

// Hands n bytes to the two destinations of stream which: the echo stream
// (when echoing) and the stream the sink stack has in effect.
void deliver(long which, const char *data, size_t n, s_evaluator *ev) {
  if (n == 0) return;
  S_newio_FILE *echo = echo_of(which);
  S_newio_FILE *dest = sink_destination(which, ev);
  if (echo && echo != dest) {
    errno = 0;
    if (S_newio_fwrite(data, 1, n, echo) < n) echo_failed(echo, errno);
  }
  if (dest) S_newio_fwrite(data, 1, n, dest);
  else write_fd(static_cast<int>(which), data, n);
}

void flush_destinations(long which, s_evaluator *ev) {
  S_newio_FILE *echo = echo_of(which);
  S_newio_FILE *dest = sink_destination(which, ev);
  if (echo && S_newio_fflush(echo) != 0) echo_failed(echo, errno);
  if (dest && dest != echo) S_newio_fflush(dest);
}

struct passing_guard {
  long which;
  explicit passing_guard(long w) : which(w) { passing_on[which]++; }
  ~passing_guard() { passing_on[which]--; }
};

// Reads everything the fifo of stream which holds and passes it on; the
// fifo is non-blocking, so an empty one answers at once.
void pass_on(long which, s_evaluator *ev) {
  S_newio_FILE *fifo = fifo_of(which);
  if (!fifo || passing_on[which]) return;
  passing_guard guard(which);
  int fd = S_newio_fileno(fifo);
  char chunk[16384];
  for (;;) {
    ssize_t r = ::read(fd, chunk, sizeof chunk);
    if (r > 0) {
      deliver(which, chunk, static_cast<size_t>(r), ev);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    break;  // empty (EAGAIN), or the fifo failed: nothing more to take
  }
  flush_destinations(which, ev);
}

// The write hook of the two fifo streams: the bytes go into the fifo and
// on to both destinations.  A full fifo is emptied first and the writing
// goes on, so every byte arrives, in order.
ssize_t fifo_write(S_newio_FILE *stream, const char *data, size_t n) {
  if (data == nullptr) return 0;
  s_evaluator *ev = S_evaluator;
  long which = stream == stdout_fifo ? 1 : stream == stderr_fifo ? 2 : 0;
  int fd = S_newio_fileno(stream);
  if (which == 0) {
    // a copy of a fifo's record in another stream: its bytes still go out
    write_fd(fd >= 0 ? fd : 1, data, n);
    return static_cast<ssize_t>(n);
  }
  size_t done = 0;
  while (done < n) {
    ssize_t w = fd >= 0 ? ::write(fd, data + done, n - done) : -1;
    if (w > 0) {
      done += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !passing_on[which]) {
      pass_on(which, ev);  // makes room: the fifo is empty afterwards
      continue;
    }
    break;  // the fifo cannot take the rest
  }
  // what the fifo holds goes first, then whatever it could not take
  pass_on(which, ev);
  if (done < n) {
    deliver(which, data + done, n - done, ev);
    flush_destinations(which, ev);
  }
  // output, not a message (whose text may be an error's being printed)
  if (echo_lost && which == 1 && !report_held && !passing_on[1]) echo_report_failure(ev);
  return static_cast<ssize_t>(n);
}

// Makes the echo fifo "%s/<leaf>" in the session's working directory,
// opens it for reading and writing without blocking and unlinks the name
// (the open descriptor keeps the fifo); the heap copy of its record.  The
// fifo is always one this call made: a stale fifo of this user's own is
// removed first, and when anything else holds the name (a file or a link
// someone else put there) the fifo is made in a directory of its own
// instead (mkdtemp: a new name, private to its user), removed with it.
// The opened fifo must be the one made, or the echo is refused.
s_connection *make_fifo(const char *leaf, const char *failure, s_evaluator *ev) {
  std::string dir, path = std::string(swork_dir(ev)) + "/" + leaf;
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode) && st.st_uid == geteuid()) unlink(path.c_str());
  if (lstat(path.c_str(), &st) == 0) {
    dir = std::string(swork_dir(ev)) + "/__echoXXXXXX";
    if (!mkdtemp(dir.data())) S_error("%s", failure);
    path = dir + "/" + leaf;
  }
  struct remove_names {
    std::string path, dir;
    bool made = false;
    ~remove_names() {
      if (made) unlink(path.c_str());
      if (!dir.empty()) rmdir(dir.c_str());
    }
  } names{path, dir};
  if (mkfifo(path.c_str(), 0600) != 0 || lstat(path.c_str(), &st) != 0) S_error("%s", failure);
  names.made = true;
  const dev_t made_dev = st.st_dev;
  const ino_t made_ino = st.st_ino;
  s_object *desc = alcvec(S_MODE_CHARACTER, 1, ev);
  desc->value.Char[0] = c_s_cpy(path.c_str(), ev);
  s_object *obj;
  obj = make_connection(desc, connection_mode("rw", 0, ev), "rw", s_fifo_class, ev);
  s_connection *fresh = new_s_connection(ev);
  as_s_connection(fresh, obj, ev);
  s_connection *saved = lookup_connection(fresh);
  s_connection *copy = static_cast<s_connection *>(S_ok_calloc(1, sizeof(s_connection), ev));
  *copy = saved ? *saved : *fresh;
  S_ok_free(fresh, ev);
  if (!copy->wfile || copy->wfd < 0 || !(copy->mode & CON_WRITE)) {
    S_ok_free(copy, ev);
    S_error("%s", failure);
  }
  if (fstat(copy->wfd, &st) != 0 || st.st_dev != made_dev || st.st_ino != made_ino) {
    // not the fifo made above: someone swapped the name in between
    try {
      close_connection(copy, ev);
    } catch (...) {
    }
    S_ok_free(copy, ev);
    S_error("%s", failure);
  }
  S_newio_set_funs(copy->wfile, fifo_write, S_newio_should_write_file, S_newio_read_file);
  return copy;
}

// The saved record of a connection object that is open for writing
// already, or null: such a connection is echoed to as it is (opening it
// again in another mode would be refused).
s_connection *open_for_writing(s_object *obj, s_evaluator *ev) {
  if (!is_connection(obj, ev)) return nullptr;
  s_connection *probe = new_s_connection(ev);
  as_s_connection(probe, obj, ev);
  s_connection *saved = lookup_connection(probe);
  S_ok_free(probe, ev);
  if (!saved || saved->mode <= 0 || !(saved->mode & CON_WRITE) || !saved->wfile) return nullptr;
  return is_open_con(saved, CON_WRITE, 0, ev) ? saved : nullptr;
}

// Closes one echo fifo and forgets it.
void drop_fifo(s_connection *&con, S_newio_FILE *&stream, s_evaluator *ev) {
  s_connection *c = con;
  con = nullptr;
  stream = nullptr;
  if (!c) return;
  try {
    close_connection(c, ev);
  } catch (...) {
  }
  S_ok_free(c, ev);
}

// Stops echoing to echo_con and forgets it (closing it when this file
// opened it and close is set).
void forget_echo_con(bool close, s_evaluator *ev) {
  s_connection *c = echo_con;
  bool ours = echo_con_opened_here;
  echo_con = nullptr;
  echo_con_opened_here = false;
  echo_stdout = echo_stderr = nullptr;
  if (!c) return;
  if (close && ours) close_connection(c, ev);
  S_ok_free(c, ev);
}

// The output and message streams back to the tops of their sink stacks.
void unroute(s_evaluator *ev) {
  if (!fifos_serving) return;
  fifos_serving = false;
  for (long which = 1; which <= 2; which++)
    if (ev->_save_streams[which]) point_standard_connection(which, ev);
}

// Sets the echo option (the options record and the session's ".Options"
// list) without starting the option setter's own call of this file.
void set_echo_option(int on, s_evaluator *ev) {
  ev->_S_options->echo_on = on;
  s_object *args = alcvec(S_MODE_LIST, 1, ev);
  s_object *value = alcvec(S_MODE_LOGICAL, 1, ev);
  value->value.Long[0] = on ? 1 : 0;
  value->name = const_cast<char *>(make_name("echo", ev)->text);
  args->value.tree[0] = value;
  S_options(nullptr, args, ev);
}

}  // namespace

S_newio_FILE *echo_fifo_stream(long which) { return fifos_serving ? fifo_of(which) : nullptr; }

s_connection *echo_fifo_record(long which) {
  if (!fifos_serving) return nullptr;
  return which == 1 ? out_fifo_con : which == 2 ? err_fifo_con : nullptr;
}

int is_echo_fifo(const s_connection *con) {
  for (const s_connection *f : {out_fifo_con, err_fifo_con}) {
    if (!f || !con) continue;
    if ((con->wtag > 0 && con->wtag == f->wtag) || (con->rtag > 0 && con->rtag == f->rtag)) return 1;
    if (con->wfile && con->wfile == f->wfile) return 1;
  }
  return 0;
}

int echo_stream_flush(long which, s_evaluator *ev) {
  S_newio_FILE *fifo = fifo_of(which);
  S_newio_FILE *own = which == 1 ? ev->_S_stdout : ev->_S_stderr;
  if (fifo && (echo_of(which) || own == fifo)) {
    S_newio_fflush(fifo);  // the hook passes its bytes on
    pass_on(which, ev);    // and whatever reached the fifo by its descriptor
    S_newio_clearerr(fifo);
  }
  if (!own || own == fifo) return 0;
  return S_newio_fflush(own);
}

void stdout_flush(s_evaluator *ev) { echo_stream_flush(1, ev); }
void stderr_flush(s_evaluator *ev) { echo_stream_flush(2, ev); }

void echo_to_input(s_evaluator *) {
  if (echo_stderr && echo_separator && *echo_separator) S_newio_fputs(echo_separator, echo_stderr);
}

void echo_input_line(const char *line, S_newio_FILE *from, s_evaluator *ev) {
  if (!line || !from || !ev || !ev->_S_options || !ev->_S_options->echo_on || !echo_stderr) return;
  hold_report hold;
  S_newio_FILE *in = ev->_S_stdin ? ev->_S_stdin : S_newio_stdin;
  if (pseudo(from) || !in || pseudo(in)) return;
  int fd = S_newio_fileno(from);
  if (fd < 0 || fd != S_newio_fileno(in)) return;
  // what was printed before the line was read comes first in the transcript
  stdout_flush(ev);
  stderr_flush(ev);
  echo_to_input(ev);
  S_newio_FILE *echo = echo_stderr;
  if (!echo) return;
  // a failure is reported by the next flush, not here, where it would cost the line read
  if (S_newio_fputs(line, echo) < 0 || S_newio_fflush(echo) != 0) {
    echo_failed(echo, errno);
    return;
  }
  if (!echo_con || echo != echo_con->wfile) ok_flush(echo, ev);
}

void echo_report_failure(s_evaluator *ev) {
  if (!echo_lost) return;
  int e = echo_lost;
  std::string cls = echo_lost_class, desc = echo_lost_desc;
  echo_lost = 0;
  // echoing through the dead connection ends as when it is closed (the
  // option stays: input is echoed on the output)
  if (echo_con) {
    unroute(ev);
    forget_echo_con(true, ev);
    if (ev->_S_options && ev->_S_options->echo_on) echo_stderr = ev->_S_stdout;
  }
  S_error("%s on %s connection \"%s\": %s", "string output", cls.c_str(), desc.c_str(), std::strerror(e));
}

void echo_forget_connection(s_connection *con, long dirs, s_evaluator *ev) {
  if (!con) return;
  hold_report hold;
  if (is_echo_fifo(con)) {
    // the fifos are the standard output and message streams while echoing
    S_error("Can't close %s", con->wfile == stderr_fifo ? "standard error" : "standard output");
  }
  if (!echo_con || !(dirs & CON_WRITE)) return;
  bool same = (con->wtag > 0 && con->wtag == echo_con->wtag) || (con->wfile && con->wfile == echo_stdout);
  if (!same) return;
  // the transcript gets everything up to the close, then echoing through
  // the connection ends (the option stays: input is echoed on the output)
  if (fifos_serving) {
    stdout_flush(ev);
    stderr_flush(ev);
  }
  unroute(ev);
  s_connection *c = echo_con;
  echo_con = nullptr;
  echo_con_opened_here = false;
  echo_stdout = echo_stderr = nullptr;
  S_ok_free(c, ev);
  if (ev->_S_options && ev->_S_options->echo_on) echo_stderr = ev->_S_stdout;
}

void echo_cleanup(s_evaluator *ev) {
  if (!ev) return;
  hold_report hold;
  if (fifos_serving) {
    stdout_flush(ev);
    stderr_flush(ev);
  }
  unroute(ev);
  forget_echo_con(false, ev);
  drop_fifo(out_fifo_con, stdout_fifo, ev);
  drop_fifo(err_fifo_con, stderr_fifo, ev);
}

s_object *make_echo_connection(s_object *obj, s_object *separator) {
  s_evaluator *ev = S_evaluator;
  hold_report hold;
  if (echo_lost) {
    // the echoing that failed is being changed anyway: the failure is told as a warning
    S_warning("%s on %s connection \"%s\": %s", "string output", echo_lost_class.c_str(), echo_lost_desc.c_str(),
              std::strerror(echo_lost));
    echo_lost = 0;
  }
  int on = ev->_S_options->echo_on != 0;
  if (obj) {
    connections_ready(ev);
    if (separator && separator->length > 0) {
      s_object *s = separator->mode == S_MODE_CHARACTER ? separator : coevec(separator, S_MODE_CHARACTER, 0, 1, ev);
      const char *text = s && s->mode == S_MODE_CHARACTER && s->length > 0 ? s->value.Char[0] : nullptr;
      if (text) {
        size_t need = std::strlen(text) + 1;
        if (need > separator_room) {
          echo_separator = static_cast<char *>(echo_separator ? S_ok_realloc(echo_separator, need, ev)
                                                              : S_ok_malloc(need, ev));
          separator_room = need;
        }
        std::memcpy(echo_separator, text, need);
      }
    }
    // pending output belongs to the transcript being ended or replaced
    if (fifos_serving) {
      stdout_flush(ev);
      stderr_flush(ev);
    }
    if (obj->length == 0) {
      if (echo_con && echo_con_opened_here) forget_echo_con(true, ev);
      if (!on) return obj;
      on = 0;
    } else {
      // The new connection is opened before the previous one goes, so a
      // call that fails leaves the echoing as it was.
      int opened = 0;
      s_connection *con = open_for_writing(obj, ev);
      if (!con) con = open_connection(nullptr, obj, connection_mode("a", 0, ev), &opened, nullptr, ev);
      const char *d = con && con->description ? con->description : "";
      if (!con || !is_open_con(con, CON_WRITE, 0, ev) || !con->wfile || pseudo(con->wfile) || is_echo_fifo(con))
        S_error("Failed to open the connection \"%s\" for echoing", d);
      s_connection *saved = lookup_connection(con);
      if (!saved) saved = con;
      bool same = echo_con && ((saved->wtag > 0 && saved->wtag == echo_con->wtag) || saved->wfile == echo_con->wfile);
      auto give_up = [&]() {
        if (opened && !same) close_connection(saved, ev);
      };
      if (!stdout_fifo && !stderr_fifo) {
        try {
          err_fifo_con = make_fifo("__stderr", "internal error in setting error echo open for write", ev);
          stderr_fifo = err_fifo_con->wfile;
          out_fifo_con = make_fifo("__stdout", "internal error in setting output echo open for write", ev);
          stdout_fifo = out_fifo_con->wfile;
        } catch (...) {
          give_up();
          throw;
        }
      }
      if (stderr_fifo && !stdout_fifo) {
        drop_fifo(err_fifo_con, stderr_fifo, ev);
        give_up();
        forget_echo_con(true, ev);
        S_error("internal error: stderr, stdout inconsistent fifo's");
      }
      s_connection *copy = static_cast<s_connection *>(S_ok_calloc(1, sizeof(s_connection), ev));
      *copy = *saved;
      bool ours = same ? echo_con_opened_here : opened != 0;
      // the previous one is closed when this routine opened it (and it is
      // not the new one); one open before stays open
      forget_echo_con(!same, ev);
      echo_con = copy;
      echo_con_opened_here = ours;
      echo_stdout = echo_stderr = copy->wfile;
      on = 1;
    }
  }
  if (on) {
    if (echo_con && stdout_fifo && stderr_fifo) {
      echo_stdout = echo_stderr = echo_con->wfile;
      if (!fifos_serving) {
        fifos_serving = true;
        // what the old streams hold goes out before the fifos take over
        if (ev->_S_stdout) S_newio_fflush(ev->_S_stdout);
        if (ev->_S_stderr) S_newio_fflush(ev->_S_stderr);
        ev->_standard_connections[1] = out_fifo_con;
        ev->_standard_connections[2] = err_fifo_con;
        ev->_S_stdout = S_newio_stdout = stdout_fifo;
        ev->_S_stderr = S_newio_stderr = stderr_fifo;
        xinout_[1] = S_newio_fileno(stdout_fifo);
      }
    } else {
      unroute(ev);
      echo_stdout = nullptr;
      echo_stderr = ev->_S_stdout;
    }
  } else {
    echo_stdout = echo_stderr = nullptr;
    unroute(ev);
  }
  if (obj) set_echo_option(on, ev);
  return on && echo_con ? connection_to_object(echo_con) : blt_in_NULL;
}
