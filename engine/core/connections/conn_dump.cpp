/*
 * conn_dump.cpp — describing connections, and writing the open
 * connections and sink stacks into a session dump and rebuilding them
 * when a dumped session is reloaded.
 *
 * A description is a named list: nine strings of state, then the
 * descriptor, tag and position of each direction the connection has.
 *
 * The dump keeps each open connection as its connection object (whose raw
 * component is a byte copy of the record), with any pending push-back
 * text beside it.  Reloading rebuilds the record from that copy rather
 * than from the prototype: the tags, mode word, current direction and
 * positions are the dumped ones, so that readers and sinks that name a
 * connection by its tag find it again.  Pointers in the copy (streams,
 * class, texts, status) mean nothing in the new process and are replaced.
 * A stream is reopened on the dumped descriptor when that descriptor is
 * still open on the same file; a file connection whose descriptor did not
 * survive (descriptors above 2 are closed on exec) is reopened by its
 * path, never truncating, and put back at its dumped position.  A
 * connection that cannot be reopened is dropped with a warning and never
 * entered under its old tags.
 */
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/builtins/attributes.h"
#include "core/builtins/lists.h"
#include "core/connections/connection.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/options.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/heap.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"
#include "core/parse/deparse.h"


extern "C" S_EXPORT void set_std_connection(long which, s_connection *con, s_connection *out, int opened_here,
                                            s_evaluator *ev);

// The session dump's reader (when there is one) sets this list; until then
// the weak definition keeps the name resolvable.
__attribute__((weak)) s_object *reload_sinks_list = nullptr;
__attribute__((weak)) s_object *reload_con_objects = nullptr;
__attribute__((weak)) s_object *reload_con_pars = nullptr;

namespace {

const char *cur_mode_strings[] = {"Closed", "Read", "Write", "Read/Write"};
const char *prompt_strings[] = {"Ready", "Prompted", "Never"};
const char *error_act_strings[] = {"Close", "Ignore"};
const char *special_io_strings[] = {"Append", "Truncate", "NB & Append", "Non-Block"};
const char *stream_names[3] = {"input", "output", "message"};

s_object *description_names = nullptr;
s_object *position_names = nullptr;

s_object *strings(const char *const *texts, long n, s_evaluator *ev) {
  s_object *v = alcvec(S_MODE_CHARACTER, n, ev);
  for (long i = 0; i < n; i++) v->value.Char[i] = c_s_cpy(texts[i], ev);
  return v;
}

// The two name vectors, made once and kept for the session.
void make_names(s_evaluator *ev) {
  if (description_names) return;
  long old = set_alloc(S_FRAME_PERMANENT, ev);
  const char *d[] = {"", "class", "mode", "", "current", "prompt", "error", "session", "i/o"};
  const char *p[] = {"fd", "tag", "pos"};
  description_names = strings(d, 9, ev);
  position_names = strings(p, 3, ev);
  set_perm_ref(description_names, cons_frame, ev);
  set_perm_ref(position_names, cons_frame, ev);
  set_alloc(old, ev);
}

long fpos_offset(const fpos_t &p) { return static_cast<long>(p.__pos); }

bool is_pseudo_stream(S_newio_FILE *f) {
  intptr_t v = reinterpret_cast<intptr_t>(f);
  return v == CLIPBOARD_RFILE || v == CLIPBOARD_WFILE;
}

s_object *position_vector(long fd, int tag, S_newio_FILE *stream, bool serving, const fpos_t &saved,
                          s_evaluator *ev) {
  s_object *v = alcvec(S_MODE_INTEGER, 3, ev);
  v->value.Long[0] = fd;
  v->value.Long[1] = tag;
  long pos = fpos_offset(saved);
  if (serving && stream && !is_pseudo_stream(stream)) {
    long t = S_newio_ftell(stream);
    if (t >= 0) pos = t;
  }
  v->value.Long[2] = pos;
  set_names(v, position_names, ev);
  return v;
}

bool is_current(const s_connection *con) {
  return con->pid != 0 && (con_is_class(con, s_pipe_class) || con->pid == mainpid);
}

// The record of one of the three standard connections (bottom of a sink stack).
bool is_standard_record(const s_connection *s, s_evaluator *ev) {
  for (int i = 0; i < 3; i++) {
    connection_save *c = ev->_save_streams[i];
    while (c && c->next) c = c->next;
    if (c && c->con && lookup_connection(c->con) == s) return true;
  }
  return false;
}

// Makes fd_tags cover fd and stamps it with tag, leaving the tag counter.
void stamp_fd(long fd, int tag, s_evaluator *ev) {
  if (fd < 0) return;
  int counter = connection_tag;
  next_fd_tag(fd, ev);
  connection_tag = counter;
  fd_tags[fd] = tag;
}

// The descriptor is still open on the file the connection describes.
bool descriptor_usable(long fd, const s_connection *con) {
  if (fd < 0 || fcntl(static_cast<int>(fd), F_GETFD) < 0) return false;
  if (fd < max_tag_fd && fd_tags && fd_tags[fd] != 0 && connection_table_entry(fd_tags[fd])) return false;
  // a file or fifo is checked to be the same one; pipes and inherited
  // descriptors have no name to check
  if (!con_is_class(con, s_file_class) && !con_is_class(con, s_fifo_class)) return true;
  struct stat a, b;
  if (fstat(static_cast<int>(fd), &a) != 0 || !con->description || stat(con->description, &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A file reopened by its path in the given directions, never truncated.
int reopen_by_path(const s_connection *con, long dirs) {
  if (!con_is_class(con, s_file_class) || !con->description || !*con->description) return -1;
  int flags = dirs == CON_BOTH ? O_RDWR : dirs == CON_WRITE ? O_WRONLY : O_RDONLY;
  if ((dirs & CON_WRITE) && con->mode > 0 && (con->mode & CON_APPEND)) flags |= O_APPEND;
  return open(con->description, flags | O_CLOEXEC);
}

const char *fdopen_mode(const s_connection *con, long dirs) {
  const char *m = con->posix_mode ? con->posix_mode : "";
  bool append = con->mode > 0 && (con->mode & CON_APPEND);
  if (m[0] == '*' || m[0] == 0) return dirs == CON_BOTH ? "r+" : dirs == CON_WRITE ? "w" : "r";
  if (dirs == CON_BOTH) return append ? "a+" : "r+";
  if (dirs == CON_WRITE) return append ? "a" : "w";
  return "r";
}

// One side's stream: on the dumped descriptor when it survived, else on
// the file reopened by path; null when neither works.
S_newio_FILE *reopen_side(s_connection *con, long fd, long dirs, long *new_fd) {
  long use = -1;
  if (descriptor_usable(fd, con))
    use = fd;
  else
    use = reopen_by_path(con, dirs);
  *new_fd = use;
  if (use < 0) return nullptr;
  S_newio_FILE *f = S_newio_fdopen(static_cast<int>(use), fdopen_mode(con, dirs));
  if (!f && use != fd) close(static_cast<int>(use));
  if (!f) *new_fd = -1;
  return f;
}

}  // namespace

s_object *con_describe(s_connection *con) {
  s_evaluator *ev = S_evaluator;
  connections_ready(ev);
  make_names(ev);
  char hex[32], session[48];
  std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(con->mode & 0xffffffffL));
  if (is_current(con))
    std::snprintf(session, sizeof session, "Current");
  else
    std::snprintf(session, sizeof session, "Old(%d)", static_cast<int>(con->pid));
  const char *io;
  if (con->mode & CON_WRITE) {
    int k = ((con->mode & CON_TRUNC) ? 1 : 0) + ((con->mode & CON_NONBLOCK) ? 2 : 0);
    io = special_io_strings[k];
  } else {
    io = (con->mode & CON_READ) ? "Read only" : "None";
  }
  const char *texts[9] = {
      con->description ? con->description : "",
      con->type && con->type->name ? con->type->name : "<NO CLASS>",
      con->posix_mode && *con->posix_mode ? con->posix_mode : "<NO MODE>",
      hex,
      cur_mode_strings[con->cur_mode & 3],
      prompt_strings[con->prompt >= 0 && con->prompt <= 2 ? con->prompt : 0],
      error_act_strings[con->error_action == CONNECTION_IGNORE ? 1 : 0],
      session,
      io};
  s_object *desc = strings(texts, 9, ev);
  set_names(desc, description_names, ev);
  bool clip = is_clipboard(con);
  bool has_read = con->rtag > 0 || con->rfile;
  bool has_write = con->wtag > 0 || con->wfile;
  s_object *res = alcvec(S_MODE_LIST, 1 + has_read + has_write, ev);
  s_object *names = alcvec(S_MODE_CHARACTER, res->length, ev);
  long k = 0;
  res->value.tree[k] = desc;
  names->value.Char[k++] = c_s_cpy("Description", ev);
  if (has_read) {
    res->value.tree[k] = position_vector(con->rfd, con->rtag, con->rfile, !clip && con->cur_mode == 1, con->rpos, ev);
    names->value.Char[k++] = c_s_cpy("Read", ev);
  }
  if (has_write) {
    res->value.tree[k] = position_vector(con->wfd, con->wtag, con->wfile, !clip && con->cur_mode == 2, con->wpos, ev);
    names->value.Char[k++] = c_s_cpy("Write", ev);
  }
  set_names(res, names, ev);
  return res;
}

void DCON(s_connection *con) {
  s_evaluator *ev = S_evaluator;
  if (!con) {
    S_newio_fputs("<Null connection pointer>\n", ev->_S_stderr);
    return;
  }
  DP(con_describe(con));
}

s_object *connections_for_dump(void) {
  s_evaluator *ev = S_evaluator;
  connections_ready(ev);
  long n = 0;
  for (int tag = 1; tag <= connection_tag; tag++)
    if (connection_table_entry(tag)) n++;
  s_object *list = alcvec(S_MODE_LIST, n, ev);
  long made = 0;
  for (int tag = 1; tag <= connection_tag && made < n; tag++) {
    s_connection *s = connection_table_entry(tag);
    if (!s) continue;
    // a record with two tags is entered under one; visit it once
    int key = s->rtag ? s->rtag : s->wtag;
    if (key != tag && connection_table_entry(key) == s) continue;
    if (s == clipboard_connection || is_clipboard(s) || is_standard_record(s, ev) || is_echo_fifo(s)) continue;
    if ((s->rfile && s->rfile == S_newio_audit_file) || (s->wfile && s->wfile == S_newio_audit_file)) continue;
    if (!is_open_con(s, 0, 0, ev)) continue;
    if (s->wfile && !is_pseudo_stream(s->wfile)) ok_flush(s->wfile, ev);
    if (!con_is_class(s, s_textConnection_class) && !con_is_class(s, s_pipe_class) &&
        !con_is_class(s, s_fifo_class) && !con_is_class(s, s_fdConnection_class) &&
        !con_is_class(s, s_terminal_class))
      con_seek(s, 0, 1, 0, ev);
    s_object *obj = connection_to_object(s);
    if (s->put_back_len > 0 && s->put_back_ptr) {
      clean_back_text(s);
      s_object *pair = alcvec(S_MODE_LIST, 2, ev);
      pair->value.tree[0] = obj;
      s_object *text = alcvec(S_MODE_CHARACTER, 1, ev);
      text->value.Char[0] = c_s_cpy(s->put_back_ptr, ev);
      pair->value.tree[1] = text;
      obj = pair;
    }
    list->value.tree[made++] = obj;
  }
  if (made != list->length) set_length2(list, made, ev);
  return list;
}

s_object *sinks_for_dump(s_evaluator *ev) {
  connections_ready(ev);
  s_object *list = alcvec(S_MODE_LIST, 6, ev);
  for (int i = 0; i < 3; i++) {
    long n = 0;
    for (connection_save *c = ev->_save_streams[i]; c && c->next; c = c->next) n++;
    s_object *tags = alcvec(S_MODE_INTEGER, n, ev);
    s_object *flags = alcvec(S_MODE_LOGICAL, n, ev);
    long k = 0;
    for (connection_save *c = ev->_save_streams[i]; c && c->next; c = c->next, k++) {
      s_connection *con = c->con;
      int tag = con->rtag ? con->rtag : con->wtag;
      if (tag == 0)
        S_error("internal error: save number %d for %s not an open connection", static_cast<int>(k + 1),
                stream_names[i]);
      tags->value.Long[k] = tag;
      flags->value.Long[k] = c->opened_here ? 1 : 0;
    }
    list->value.tree[2 * i] = tags;
    list->value.tree[2 * i + 1] = flags;
  }
  return list;
}

void reload_connections(s_object *list, s_object *tags, s_evaluator *ev) {
  connections_ready(ev);
  if (tags && tags->length >= 2) {
    long counter = tags->mode == S_MODE_NUMERIC ? static_cast<long>(tags->value.Double[0]) : tags->value.Long[0];
    long size = tags->mode == S_MODE_NUMERIC ? static_cast<long>(tags->value.Double[1]) : tags->value.Long[1];
    // a table larger than the descriptors this process may open comes from a
    // damaged dump (no descriptor needs it): it is not made
    struct rlimit rl;
    long most = getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY ? static_cast<long>(rl.rlim_cur)
                                                                                  : 1L << 20;
    if (size > max_tag_fd && size <= most) stamp_fd(size - 1, 0, ev);
    // tags are never handed out twice, even when this session made some first
    // (a counter beyond the tags' range is no counter this engine wrote)
    if (counter > connection_tag && counter <= INT_MAX) connection_tag = static_cast<int>(counter);
  }
  if (!list || list->mode != S_MODE_LIST) return;
  for (long i = 0; i < list->length; i++) {
    s_object *el = list->value.tree[i];
    s_object *obj = el;
    const char *text = nullptr;
    if (el && el->mode == S_MODE_LIST && !is_connection(el, ev) && el->length == 2) {
      obj = el->value.tree[0];
      s_object *t = el->value.tree[1];
      if (t && t->mode == S_MODE_CHARACTER && t->length > 0) text = t->value.Char[0];
    }
    if (!obj || obj->mode != S_MODE_LIST || obj->length < 3 || obj->value.tree[1]->mode != S_MODE_RAW ||
        obj->value.tree[1]->length < static_cast<long>(sizeof(s_connection))) {
      S_warning("internal error: dumped connection %ld is not a connection object; not reloaded", i + 1);
      continue;
    }
    s_connection img;
    std::memcpy(&img, obj->value.tree[1]->value.Long, sizeof img);
    s_connection *con = new_s_connection(ev);
    s_object *d = obj->value.tree[0], *m = obj->value.tree[2];
    con->description = const_cast<char *>(
        make_name(d->mode == S_MODE_CHARACTER && d->length > 0 ? d->value.Char[0] : "", ev)->text);
    con->posix_mode = const_cast<char *>(
        make_name(m->mode == S_MODE_CHARACTER && m->length > 0 ? m->value.Char[0] : "", ev)->text);
    con->type = obj->Class;
    con->rfd = img.rfd;
    con->wfd = img.wfd;
    con->mode = img.mode;
    con->error_action = img.error_action;
    con->rtag = img.rtag;
    con->wtag = img.wtag;
    con->cur_mode = img.cur_mode;
    con->rpos = img.rpos;
    con->wpos = img.wpos;
    con->prompt = img.prompt;
    con->wait_on_input = img.wait_on_input;
    con->incomplete = img.incomplete;
    con->pid = mainpid;
    con->sbuf = nullptr;
    init_back_text(con, 0);
    if (text) push_back_text(text, con, 0, 0, ev);
    bool same = con->rfd >= 0 && con->rfd == con->wfd;
    if (con->rfd >= 0) {
      long fd;
      S_newio_FILE *f = reopen_side(con, con->rfd, same ? CON_BOTH : CON_READ, &fd);
      if (f) {
        con->rfd = fd;
        con->rfile = f;
        stamp_fd(fd, con->rtag, ev);
        set_open_file(f);
      } else {
        S_warning("coudn't reload the read connection for \"%s\"; will treat as closed", con->description);
        con->rfd = -1;
        con->rtag = 0;
        if (con->mode > 0) con->mode &= ~static_cast<long>(CON_READ);
      }
    }
    if (same) {
      con->wfd = con->rfd;
      con->wfile = con->rfile;
      if (con->rfd < 0) {
        con->wtag = 0;
        if (con->mode > 0) con->mode &= ~static_cast<long>(CON_WRITE);
      }
    } else if (con->wfd >= 0) {
      long fd;
      S_newio_FILE *f = reopen_side(con, con->wfd, CON_WRITE, &fd);
      if (f) {
        con->wfd = fd;
        con->wfile = f;
        stamp_fd(fd, con->wtag, ev);
        set_open_file(f);
      } else {
        S_warning("coudn't reload the write connection for \"%s\"; will treat as closed", con->description);
        con->wfd = -1;
        con->wtag = 0;
        if (con->mode > 0) con->mode &= ~static_cast<long>(CON_WRITE);
      }
    }
    if (con->rfile || con->wfile) {
      struct stat st;
      if (stat(con->description, &st) == 0) {
        con->sbuf = static_cast<struct stat *>(S_ok_calloc(1, sizeof(struct stat), ev));
        *con->sbuf = st;
      } else {
        S_warning("file stat of \"%s\" failed: \"%s\"", con->description, std::strerror(errno));
      }
    }
    int tag = con->rtag ? con->rtag : con->wtag;
    if (tag == 0 || connection_table_entry(tag) ||
        (con->rtag && con->wtag && con->rtag != con->wtag && connection_table_entry(con->wtag))) {
      if (tag != 0)
        S_warning("connection \"%s\" not reloaded: its tag is in use in this session", con->description);
      if (con->rfile) S_newio_fclose(con->rfile);
      if (con->wfile && con->wfile != con->rfile) S_newio_fclose(con->wfile);
      if (con->sbuf) S_ok_free(con->sbuf, ev);
      if (con->put_back) S_ok_free(con->put_back, ev);
      S_ok_free(con, ev);
      continue;
    }
    store_connection(con, -tag, ev);
    s_connection *s = connection_table_entry(tag);
    S_ok_free(con, ev);
    if (s->sbuf && con_is_class(s, s_file_class)) {
      long slot;
      if (!inode_lookup(static_cast<long>(s->sbuf->st_ino), &slot, ev)) inode_enter(s, slot, ev);
    }
    if (con_is_class(s, s_file_class) && (s->rfile || s->wfile)) {
      if (s->cur_mode == 1 && s->rfile)
        ok_seek(s->rfile, fpos_offset(s->rpos), SEEK_SET, "reloading connection for read", ev);
      else if (s->cur_mode == 2 && s->wfile)
        ok_seek(s->wfile, fpos_offset(s->wpos), SEEK_SET, "reloading connection for write", ev);
      else
        S_warning("internal error: connection \"%s\" for reload supposed to be open but current mode is %ld (not 1 "
                  "or 2)",
                  s->description, static_cast<long>(s->cur_mode));
    }
  }
}

void reload_sinks_from(s_object *list, s_evaluator *ev) {
  if (!list || list->length == 0) return;
  if (list->mode != S_MODE_LIST || list->length != 6) S_error("internal error: bad object from saved sinks");
  for (int i = 0; i < 3; i++) {
    s_object *tags = list->value.tree[2 * i], *flags = list->value.tree[2 * i + 1];
    if (!tags || tags->length == 0) continue;
    for (long k = tags->length - 1; k >= 0; k--) {
      long tag = tags->mode == S_MODE_NUMERIC ? static_cast<long>(tags->value.Double[k]) : tags->value.Long[k];
      s_connection *s = connection_table_entry(tag);
      if (!s) {
        char buf[120];
        std::snprintf(buf, sizeof buf, "internal error: expected connection for reloading %s sinks not found",
                      stream_names[i]);
        S_terminate(buf);
      }
      int opened = flags && k < flags->length && flags->value.Long[k] == 1;
      set_std_connection(i, s, nullptr, opened, ev);
    }
  }
}

void reload_sinks(void) { reload_sinks_from(reload_sinks_list, S_evaluator); }

void reload_dumped_connections(s_evaluator *ev) {
  if (!reload_con_objects && !reload_sinks_list) return;
  connections_ready(ev);
  reload_connections(reload_con_objects, reload_con_pars, ev);
  reload_sinks();
}
