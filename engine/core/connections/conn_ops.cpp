/*
 * conn_ops.cpp — the language's connection operations.
 *
 * The S functions reach the engine through one internal routine, S_pipe,
 * which switches on the operation index the evaluator stored in
 * _sys_index: making connection objects of each class, writing and
 * reading lines, closing, testing, refreshing, seeking and flushing
 * connections, and handing out the standard connections.  A connection
 * that a line operation opens for itself is closed again by it, and by an
 * exit action of the frame when the operation fails.
 *
 * make_unique_string names a new file in a directory through mkstemp,
 * which creates the file as it picks the name, so nobody can take the
 * name in between.
 */
#include "core/connections/connection.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/databases/swork.h"
#include "core/evaluator/classes/class.h"
#include "core/builtins/lists.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/match.h"
#include "core/evaluator/options.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/heap.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"

namespace {

s_object *tmp_description = nullptr;
const char *tmp_name = nullptr;

void close_last_action(s_evaluator *ev) { close_last_connection_after_failure(ev); }

s_object *arg(s_object *args, long i) { return args && args->length > i ? args->value.tree[i] : nullptr; }

const char *first_string(s_object *x, s_evaluator *ev) {
  if (!x || x->length < 1) return "";
  s_object *c = x->mode == S_MODE_CHARACTER ? x : coevec(x, S_MODE_CHARACTER, 0, 1, ev);
  return c && c->length > 0 && c->value.Char[0] ? c->value.Char[0] : "";
}

s_object *logical1(bool v, s_evaluator *ev) {
  s_object *r = alcvec(S_MODE_LOGICAL, 1, ev);
  r->value.Long[0] = v ? 1 : 0;
  return r;
}

s_object *integer1(long v, s_evaluator *ev) {
  s_object *r = alcvec(S_MODE_INTEGER, 1, ev);
  r->value.Long[0] = v;
  return r;
}

void need_args(s_object *args, long n) {
  long got = args ? args->length : 0;
  if (got < n) S_error("Needed %ld arguments, got %d", n, static_cast<int>(got));
}

// The saved record of a connection argument, or the working copy.
s_connection *saved_or_copy(s_connection *copy, s_object *obj, s_evaluator *ev) {
  as_s_connection(copy, obj, ev);
  if (!copy->description) S_error("Invalid connection object");
  return update_connection(copy, 0, ev);
}

// Opens a connection for a line operation; remembers one opened here so
// that the frame's exit action closes it should the operation fail.
s_connection *open_for_lines(s_object *obj, long which, s_connection *def, int *opened, s_evaluator *ev) {
  s_connection *con = open_connection(reinterpret_cast<s_connection *>(1), obj, which, opened, def, ev);
  if (!is_open_con(con, which, 1, ev)) S_error("Failed to open the connection \"%s\"", con->description ? con->description : "");
  if (*opened) {
    last_con_ptr = con;
    add_error(close_last_action, ev);
  }
  return con;
}

void done_with_lines(int opened, s_evaluator *ev) {
  if (!opened) return;
  del_error(close_last_action, ev);
  finish_last_connection(ev);  // output lost at the close is this call's error
}

// Writes the text's strings, each followed by the separator, and flushes.
void put_lines(s_connection *con, s_object *args, s_evaluator *ev) {
  const char *sep = first_string(arg(args, 2), ev);
  s_object *text = arg(args, 0);
  if (text->mode != S_MODE_CHARACTER) text = coevec(text, S_MODE_CHARACTER, 0, 1, ev);
  intptr_t w = reinterpret_cast<intptr_t>(con->wfile);
  if (w == CLIPBOARD_RFILE || w == CLIPBOARD_WFILE) {
    for (long i = 0; i < text->length; i++) {
      ok_puts(text->value.Char[i] ? text->value.Char[i] : "", con->wfile, ev);
      ok_puts(sep, con->wfile, ev);
    }
  } else {
    // The lines are gathered into chunks of about a megabyte, each written
    // through the stream in one call (a pipe then gets large writes, not
    // one per stdio buffer); flushed once below.
    constexpr size_t chunk = 1 << 20;
    // A pipe is given a buffer as large as a chunk (refused beyond the
    // system's limit, which is harmless): each chunk then goes over in one
    // transfer instead of sixteen, with one switch to the reader, not sixteen.
    int fd = S_newio_fileno(con->wfile);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) (void)fcntl(fd, F_SETPIPE_SZ, chunk);
    struct target {
      S_newio_FILE *stream;
      s_evaluator *ev;
    } to{con->wfile, ev};
    S_newio_write_lines(
        con->wfile, text->value.Char, text->length, sep,
        [](void *data) {
          target *t = static_cast<target *>(data);
          io_err("string output", t->stream, t->ev);
        },
        &to);
  }
  ok_flush(con->wfile, ev);
}

s_object *write_lines(s_object *args, s_evaluator *ev) {
  need_args(args, 3);
  int opened = 0;
  s_connection *con = open_for_lines(arg(args, 1), CON_WRITE, ev->_standard_connections[1], &opened, ev);
  put_lines(con, args, ev);
  done_with_lines(opened, ev);
  return S_void;
}

// The lines asked for from an open connection.
s_object *lines_from(s_connection *con, s_object *args, s_evaluator *ev) {
  long count = long_value(arg(args, 1), nullptr, ev);
  int ok = logical_value(arg(args, 2), nullptr, ev);
  if (count < 0) {
    if (s_object *all = con_read_all_lines(con, ev)) return all;
  }
  struct collected {
    s_object *result;
    long got, room;
    s_evaluator *ev;
  };
  // The result grows as lines arrive: a count is only an upper bound, so a
  // large one on a short input must not reserve room for every line asked.
  collected c{nullptr, 0, count < 0 ? 10 : std::min(count, 1000L), ev};
  c.result = alcvec(S_MODE_CHARACTER, c.room, ev);
  con_read_lines(
      con, count,
      [](void *data, char *line) {
        collected *k = static_cast<collected *>(data);
        size_t n = std::strlen(line);
        if (n > 0 && line[n - 1] == '\n') line[n - 1] = '\0';
        if (k->got >= k->room) {
          k->room = k->room > 0 ? 2 * k->room : 10;
          set_length2(k->result, k->room, k->ev);
        }
        k->result->value.Char[k->got++] = c_s_cpy(line, k->ev);
      },
      &c, ev);
  s_object *result = c.result;
  long got = c.got;
  if (count >= 0 && got < count && !ok) {
    S_error("asked for %ld lines from command, got %ld", count, got);
  }
  if (got != result->length) set_length2(result, got, ev);
  return result;
}

s_object *read_lines(s_object *args, s_evaluator *ev) {
  need_args(args, 3);
  int opened = 0;
  s_connection *con = open_for_lines(arg(args, 0), CON_READ, ev->_standard_connections[0], &opened, ev);
  s_object *result = lines_from(con, args, ev);
  done_with_lines(opened, ev);
  return result;
}

// The operations on an existing connection or a file name: close (3),
// is open (7), refresh (8), is incomplete (50), flush (51).
s_object *existing_op(long op, s_object *args, s_evaluator *ev) {
  s_object *x = arg(args, 0);
  const char *text = (op == 3 || op == 7) && arg(args, 1) ? first_string(arg(args, 1), ev) : "";
  s_connection copy;
  s_connection *s = nullptr;
  s_object *obj;
  if (x && is_connection(x, ev)) {
    as_s_connection(&copy, x, ev);
    if (!copy.description) S_error("Invalid connection object");
    s = lookup_connection(&copy);
    obj = x;
    if (op == 8 && s) obj = do_connection_to_object(x, s, ev);
  } else {
    s_object *c = x && x->mode == S_MODE_CHARACTER ? x : (x ? coevec(x, S_MODE_CHARACTER, 0, 1, ev) : nullptr);
    if (!c || c->mode != S_MODE_CHARACTER || c->length != 1)
      S_error("only connection objects or character strings meaningful objects");
    const char *path = c->value.Char[0] ? c->value.Char[0] : "";
    struct stat st;
    if (strcasecmp(path, "clipboard") == 0)
      s = clipboard_connection;
    else if (stat(path, &st) == 0)
      s = inode_lookup_file(&st, ev);
    if (s) {
      obj = connection_to_object(s);
    } else {
      obj = do_new_connection(s_connection_class, ev);
      obj->value.tree[0]->value.Char[0] = c_s_cpy(path, ev);
    }
    as_s_connection(&copy, obj, ev);
  }
  if (!s) {
    if (op == 3 || op == 8) {
      reopen_file(&copy, 0, 1, ev);
      return do_connection_to_object(obj, &copy, ev);
    }
    return logical1(false, ev);
  }
  switch (op) {
    case 3: {
      long dirs = connection_mode(text, 1, ev) & CON_BOTH;
      long have = s->mode > 0 ? s->mode & CON_BOTH : 0;
      if (dirs & have) {
        int closed = do_close_con(s, dirs & have, ev);
        report_lost_output(ev);  // the connection is closed; its lost output is an error
        return logical1(closed != 0, ev);
      }
      return logical1(s->mode == 0, ev);
    }
    case 7: {
      long dirs = 0;
      if (std::strchr(text, 'r')) dirs |= CON_READ;
      if (std::strchr(text, 'w')) dirs |= CON_WRITE;
      return logical1(is_open_con(s, dirs, 0, ev) != 0, ev);
    }
    case 8: return obj;
    case 50:
      if (s->cur_mode == 2 && s->wfile) ok_flush(s->wfile, ev);
      return logical1(s->incomplete != 0, ev);
    default:
      if (s->wfile) {
        ok_flush(s->wfile, ev);
        return logical1(true, ev);
      }
      return logical1(false, ev);
  }
}

s_object *make_op(long op, s_object *args, s_evaluator *ev) {
  long nargs = args ? args->length : 0;
  s_object *desc;
  std::string text;
  if (nargs == 0) {
    desc = alcvec(S_MODE_CHARACTER, 0, ev);
    text = "rw";
  } else {
    desc = arg(args, 0);
    if (nargs >= 2) {
      s_object *m = arg(args, 1);
      if (m->mode == S_MODE_LOGICAL)
        text = m->length > 0 && m->value.Long[0] == 1 ? "*" : "";
      else
        text = first_string(m, ev);
    }
  }
  if (op == 30) return create_textConnection(desc);
  long mode;
  if (desc->length == 0) {
    if (op == 0) S_error("Only files, fifos can be made as temporaries, not pipes");
    S_warning("Internal problem in %s: obj->length=%ld, obj->Class->name=%s, which=%ld\n", "S_pipe", 0L,
              desc->Class && desc->Class->name ? desc->Class->name : "", op);
    mode = connection_mode(text.c_str(), op == 10, ev);
  } else {
    int blocking = nargs >= 3 ? logical_value(arg(args, 2), nullptr, ev) : 0;
    if (text.empty() && is_connection(desc, ev)) {
      s_connection c;
      as_s_connection(&c, desc, ev);
      text = c.posix_mode ? c.posix_mode : "";
      mode = c.mode < 0 ? 0 : c.mode;
      if (nargs >= 3) mode = blocking ? (mode & ~static_cast<long>(CON_NONBLOCK)) : (mode | CON_NONBLOCK);
    } else {
      mode = connection_mode(text.c_str(), blocking, ev);
    }
  }
  s_class *cls = nullptr;
  if (op == 0) cls = s_pipe_class;
  else if (op == 10) cls = s_file_class;
  else if (op == 20) cls = s_fifo_class;
  else if (nargs >= 4 && *first_string(arg(args, 3), ev)) cls = make_s_class(first_string(arg(args, 3), ev), 1, ev);
  else if (is_connection(desc, ev)) cls = desc->Class;
  if (nargs == 0 || desc->length == 0) {
    // a temporary (no description, or an empty one such as a missing
    // argument): the anonymous file, opened under the empty name
    desc = alcvec(S_MODE_CHARACTER, 1, ev);
    desc->value.Char[0] = c_s_cpy("", ev);
  }
  s_object *obj = make_connection(desc, mode, text.c_str(), cls, ev);
  if (nargs == 0) {
    init_temp_file(ev);
    obj->value.tree[0] = tmp_description ? tmp_description : obj->value.tree[0];
  }
  return obj;
}

s_object *seek_op(s_object *args, s_evaluator *ev) {
  need_args(args, 3);
  s_connection copy;
  s_connection *s = saved_or_copy(&copy, arg(args, 0), ev);
  s_object *p = arg(args, 1);
  if (p->mode != S_MODE_INTEGER) p = coevec(p, S_MODE_INTEGER, 0, 1, ev);
  long position = 0, origin = 1;
  if (p->length > 0) {
    position = p->value.Long[0];
    if (position < 0 || position == S_INT_NA) S_error("Invalid seek position, must be integer >=0");
    origin = p->length > 1 ? p->value.Long[1] : 0;
    if (origin < 0 || origin > 2 || origin == S_INT_NA)
      S_error("Invalid seek origin, must be 0 (the start), 1 (the current position) or 2 (the end)");
  }
  const char *d = first_string(arg(args, 2), ev);
  int dir;
  if (!*d || *d == '*') dir = 0;
  else if (*d == 'r') dir = 1;
  else if (*d == 'w') dir = 2;
  else S_error("invalid mode for seek: \"%s\"", d);
  fpos_t before = con_seek(s, position, static_cast<int>(origin), dir, ev);
  return integer1(static_cast<long>(before.__pos), ev);
}

}  // namespace

int con_input_waiting(s_connection *con, s_evaluator *ev) {
  if (con->put_back_len > 0) return 1;
  if (con->rfd < 0) return 0;
  // poll, not select: a session may hold descriptors beyond select's 1024
  struct pollfd p = {static_cast<int>(con->rfd), POLLIN, 0};
  if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) return 0;
  if (con->mode > 0 && (con->mode & CON_NONBLOCK)) con_get_all(con, 0, ev);
  return 1;
}

s_object *S_pipe(s_object *, s_object *args, s_evaluator *ev) {
  connections_ready(ev);
  long op = ev->_sys_index;
  switch (op) {
    case 0:
    case 10:
    case 20:
    case 30:
    case 40: return make_op(op, args, ev);
    case 1: return write_lines(args, ev);
    case 2: return read_lines(args, ev);
    case 3:
    case 7:
    case 8:
    case 50:
    case 51: return existing_op(op, args, ev);
    case 4: {
      if (!args || args->length < 1) S_error("no argument");
      s_connection copy;
      return logical1(con_input_waiting(saved_or_copy(&copy, arg(args, 0), ev), ev) != 0, ev);
    }
    case 5: {
      if (!args || args->length < 1) S_error("Need an argument");
      s_connection copy;
      return con_describe(saved_or_copy(&copy, arg(args, 0), ev));
    }
    case 6: return seek_op(args, ev);
    case 9: {
      if (!args || args->length < 1) S_error("no argument");
      s_connection copy;
      s_connection *s = saved_or_copy(&copy, arg(args, 0), ev);
      long n = 0;
      for (long i = 0; s->put_back_len > 0 && i < s->put_back_len; i++)
        if (s->put_back_ptr[i] == '\n') n++;
      return integer1(n, ev);
    }
    case 100:
    case 101:
    case 102: return connection_to_object(ev->_standard_connections[op - 100]);
    case 103: return echo_con && ev->_S_options->echo_on ? connection_to_object(echo_con) : blt_in_NULL;
    case 104: return blt_in_NULL;
    case 105:
      if (!clipboard_connection) S_error("Reading from clipboard not yet implemented");
      return connection_to_object(clipboard_connection);
    default: S_error("Invalid index (%d) to S_pipe internal code", static_cast<int>(op));
  }
}

void init_temp_file(s_evaluator *ev) {
  if (tmp_description) return;
  if (!init_swork || !*init_swork) return;
  long old = set_alloc(S_FRAME_PERMANENT, ev);
  tmp_description = alcvec(S_MODE_CHARACTER, 1, ev);
  tmp_name = make_name("<temporary>", ev)->text;
  tmp_description->value.Char[0] = const_cast<char *>(tmp_name);
  set_perm_ref(tmp_description, cons_frame, ev);
  set_alloc(old, ev);
}

s_object *make_unique_string(s_object *prefix, s_object *directory) {
  s_evaluator *ev = S_evaluator;
  std::string pre = first_string(prefix, ev);
  std::string dir = first_string(directory, ev);
  // five characters, not bytes: a UTF-8 letter is kept whole (cutting
  // one made a name of invalid UTF-8); a byte outside a well-formed
  // sequence counts as a character of its own
  size_t at = 0;
  for (int chars = 0; at < pre.size() && chars < 5; chars++) {
    unsigned char c = static_cast<unsigned char>(pre[at]);
    size_t len = c >= 0xF0 && c < 0xF8 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 1;
    if (c >= 0xF8) len = 1;
    if (at + len > pre.size()) len = 1;
    for (size_t k = 1; k < len; k++)
      if ((static_cast<unsigned char>(pre[at + k]) & 0xC0) != 0x80) len = 1;
    at += len;
  }
  if (at < pre.size()) {
    pre.resize(at);
    S_warning("Only the first five charcters of the prefix string used: \"%s\"", pre.c_str());
  }
  if (dir.empty()) {
    // The session's own directory for unique names: made without write
    // permission for others, and used only when it is a directory of this
    // user's (not a link) that others may not write in, so that nobody
    // else can move or replace a file made in it.
    dir = std::string(swork_dir(ev)) + "/__tmp";
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0) mkdir(dir.c_str(), 0775);
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & S_IWOTH))
      S_error("Couldn't form a temporary file name for \"%s\"", pre.c_str());
  }
  // The name is claimed by creating the file, so it cannot be raced.
  std::string templ = dir + "/" + pre + "XXXXXX";
  std::string buf = templ;
  int fd = mkstemp(buf.data());
  if (fd < 0) S_error("Couldn't form a temporary file name for \"%s\"", pre.c_str());
  close(fd);
  s_object *r = alcvec(S_MODE_CHARACTER, 1, ev);
  r->value.Char[0] = c_s_cpy(buf.c_str(), ev);
  return r;
}
