/*
 * conn_open.cpp — opening and closing connections.
 *
 * open_connection turns whatever S code gave (a connection object, a file
 * name, or the empty string standing for a default) into the saved record
 * of an open connection.  Files and FIFOs go through open_file, which
 * first asks reopen_file whether the same file is already open through
 * another connection object and then shares that connection's streams;
 * pipes run "/bin/sh -c" on the command in a child; text connections are
 * open for reading from their creation, their lines held as push-back
 * text.  Closing goes one direction at a time; a fully closed record
 * leaves the connection and inode tables and is freed, and a pipe's child
 * is waited for.
 *
 * Every stream the engine opens is marked close-on-exec and entered in the
 * open-file table, so closing refuses streams the engine never opened.
 */
#include "core/connections/connection.h"
#include "core/connections/clipboard.h"

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "core/evaluator/classes/class.h"
#include "core/builtins/lists.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/event_loop.h"
#include "core/evaluator/hooks.h"
#include "core/evaluator/options.h"
#include "core/evaluator/signals.h"
#include "core/connections/process.h"
#include "core/databases/fd_reserve.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/heap.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"
#include "core/parse/messages.h"

s_connection *last_con_ptr = nullptr;

namespace {

unsigned char s_cur_open_files[500];
std::string temp_file_name;

const char *desc_of(const s_connection *con) { return con && con->description ? con->description : ""; }

bool is_character(s_object *obj) { return obj && obj->mode == S_MODE_CHARACTER; }

// A copy of a saved record, so that the caller's working record can be
// replaced by it.
void copy_record(s_connection *to, const s_connection *from) {
  if (to != from) *to = *from;
}

}  // namespace

s_object *string_to_obj(s_object *text, s_class *cls, s_evaluator *ev) {
  s_object *t = is_character(text) ? text : coevec(text, S_MODE_CHARACTER, 0, 1, ev);
  if (!t || t->length < 1) S_error("can't interpret object of class \"%s\" as a connection", "character");
  s_object *desc = alcvec(S_MODE_CHARACTER, 1, ev);
  desc->value.Char[0] = c_s_cpy(t->value.Char[0] ? t->value.Char[0] : "", ev);
  if (!cls) {
    const char *path = desc->value.Char[0];
    if (strcasecmp(path, "clipboard") == 0 && clipboard_connection) return connection_to_object(clipboard_connection);
    struct stat st;
    if (stat(path, &st) != 0 || S_ISREG(st.st_mode) || S_ISCHR(st.st_mode))
      cls = s_file_class;
    else if (S_ISFIFO(st.st_mode))
      cls = s_fifo_class;
    else if (S_ISDIR(st.st_mode))
      S_error("\"%s\" is a directory", path);
    else if (S_ISBLK(st.st_mode))
      S_error("\"%s\" is a block-special file", path);
    else
      S_error("\"%s\" is neither a regular file nor a fifo", path);
  } else if (cls != s_file_class && cls != s_pipe_class && cls != s_fifo_class && cls != s_terminal_class) {
    S_error("Converting a string to connection class \"%s\" not defined", cls->name ? cls->name : "");
  }
  s_object *obj = make_basic_connection(cls, "", ev);
  obj->value.tree[0] = desc;
  return obj;
}

s_connection *open_connection(s_connection *r, s_object *obj, long which, int *opened, s_connection *def,
                              s_evaluator *ev) {
  connections_ready(ev);
  bool fresh = reinterpret_cast<uintptr_t>(r) <= 1;
  bool line_op = reinterpret_cast<uintptr_t>(r) == 1;
  if (fresh) r = new_s_connection(ev);
  int flag = 0;
  s_connection *result = nullptr;
  auto finish = [&](s_connection *res) {
    if (opened) *opened = flag;
    if (fresh && (which & CON_BOTH) && res != r) S_ok_free(r, ev);
    io_con = res;
    return res;
  };
  if (!is_connection(obj, ev)) {
    if (def && obj && obj->mode == S_MODE_CHARACTER && obj->length == 1 && obj->value.Char[0] &&
        !obj->value.Char[0][0] && (!obj->Class || std::strcmp(obj->Class->name, "character") == 0)) {
      return finish(def);
    }
    if (is_character(obj))
      obj = string_to_obj(obj, nullptr, ev);
    else
      S_error("can't interpret object of class \"%s\" as a connection",
              obj && obj->Class && obj->Class->name ? obj->Class->name : "NULL");
  }
  as_s_connection(r, obj, ev);
  if (!r->description) {
    if (!def) S_error("No valid connection and no default");
    return finish(def);
  }
  if (is_open_con(r, which, 1, ev)) {
    flag = 0;
    s_connection *clip = is_clipboard(r) ? lookup_connection(r) : nullptr;
    if (clip && (which & CON_WRITE)) {
      // the first write of an evaluation replaces the cached text
      if (!line_op && eval_used_clipboard(0, ev)) init_back_text(clip, 1);
      if (line_op && !clip->put_back) read_clipboard(clip, ev);
      eval_used_clipboard(1, ev);
    } else if (clip && !line_op && (which & CON_BOTH)) {
      init_back_text(clip, 1);
      set_clipboard_modes(clip, 1);
      copy_record(r, clip);
      flag = 1;
    }
  } else if (which & CON_BOTH) {
    flag = 1;
    s_class *cls = obj->Class;
    if (cls == s_file_class) {
      flag = open_file(r, which, ev);
    } else if (cls == s_pipe_class) {
      open_pipe(r, which, ev);
    } else if (cls == s_fifo_class) {
      flag = open_fifo(r, which, ev);
    } else if (cls == s_textConnection_class) {
      if ((which & CON_BOTH) != CON_READ) S_error("text connections cannot be used for writing");
      // a text connection is open from its making; one that is not open
      // now was closed and its text is gone (opening it again read as
      // an empty input, with no word)
      con_err(r, "closed: a text connection can't be opened again (make a new one with textConnection())");
    } else if (cls == s_clipboard_class) {
      open_clipboard(r, 3, ev);
    } else {
      char msg[512];
      std::snprintf(msg, sizeof msg, "no method for opening class \"%s\" (for %s)",
                    cls && cls->name ? cls->name : "", read_write_string(which));
      con_err(r, msg);
    }
    s_connection *s = lookup_connection(r);
    if (s)
      copy_record(r, s);
    else
      set_open(r, which, ev);
  }
  result = update_connection(r, which, ev);
  return finish(result);
}

s_connection *object_to_connection(s_object *obj, long which, int *opened, s_evaluator *ev) {
  return open_connection(nullptr, obj, which, opened, nullptr, ev);
}

s_object *make_connection(s_object *desc, long mode, const char *text, s_class *cls, s_evaluator *ev) {
  connections_ready(ev);
  if (mode < 0) S_error("an integer mode %ld for connection; must be >= 0", mode);
  s_object *obj;
  bool already = cls && desc && desc->Class == cls;
  if (already) {
    obj = desc->frame ? copy_lev(desc, 0, nullptr, ev) : desc;
  } else {
    s_object *d = is_connection(desc, ev) && desc->mode == S_MODE_LIST && desc->length > 0 ? desc->value.tree[0] : desc;
    obj = string_to_obj(d, cls, ev);
  }
  s_object *m = alcvec(S_MODE_CHARACTER, 1, ev);
  m->value.Char[0] = c_s_cpy(text ? text : "", ev);
  if (obj->length < 3) set_length2(obj, 3, ev);
  obj->value.tree[2] = m;
  last_connection = nullptr;
  s_connection *fresh = new_s_connection(ev);
  as_s_connection(fresh, obj, ev);
  s_connection *saved = lookup_connection(fresh);
  if (!(mode & CON_BOTH)) {
    obj = do_connection_to_object(obj, saved ? saved : fresh, ev);
    S_ok_free(fresh, ev);
    return obj;
  }
  if (reopen_file(fresh, mode, already ? 1 : 0, ev)) {
    saved = lookup_connection(fresh);
    if (!saved) con_err(fresh, "internal error: disagreement over whether it's already open");
    if (saved->mode != mode && saved != clipboard_connection) {
      if ((mode & CON_BOTH) == CON_READ)
        ok_for_read(saved, 1, 0, ev);
      else if ((mode & CON_BOTH) == CON_WRITE)
        ok_for_write(saved, 1, 0, ev);
    }
    S_ok_free(fresh, ev);
    fresh = nullptr;
    last_connection = saved;
  }
  obj = do_connection_to_object(obj, last_connection ? last_connection : fresh, ev);
  if (!last_connection) {
    last_connection = open_connection(fresh, obj, mode, nullptr, nullptr, ev);
    obj = do_connection_to_object(obj, last_connection, ev);
  }
  if ((mode & CON_BOTH) == CON_BOTH && (last_connection->mode & CON_BOTH) != CON_BOTH && text && text[0] != '*')
    con_err(last_connection, "no write permission");
  if (fresh && fresh != last_connection) S_ok_free(fresh, ev);
  return obj;
}

int reopen_file(s_connection *r, long mode, int skip_test, s_evaluator *ev) {
  if (!skip_test && is_open_con(r, mode, 1, ev)) return 1;
  s_connection *s = lookup_connection(r);
  bool current = r->pid != 0 && (con_is_class(r, s_pipe_class) || r->pid == mainpid);
  if (!current || !s) {
    // a status buffer of a record from elsewhere was not ours to keep
    r->sbuf = nullptr;
    r->pid = mainpid;
    clear_con_files(r, CON_BOTH, 1);
    r->mode = 0;
    // Not open itself; but a file already open through another connection
    // object is shared (or refused), never opened a second time.
    if (!(mode & CON_BOTH) || !(con_is_class(r, s_file_class) || con_is_class(r, s_fifo_class))) return 0;
    s = r;
  } else if (s->cur_mode == 0) {
    return 0;
  }
  struct stat st;
  if (!s->description || !*s->description || stat(s->description, &st) != 0) return 0;
  if (s != r) {
    if (!s->sbuf) s->sbuf = static_cast<struct stat *>(S_ok_calloc(1, sizeof(struct stat), ev));
    *s->sbuf = st;
  }
  if (st.st_ino == 0) return 0;
  s_connection *o = inode_lookup_file(&st, ev);
  if (!o) return 0;
  if ((mode & CON_BOTH) & ~(o->mode & CON_BOTH)) {
    int flags = (mode & CON_BOTH) == CON_BOTH ? O_RDWR : (mode & CON_WRITE) ? O_WRONLY : O_RDONLY;
    int fd = open(s->description, flags);
    if (fd < 0)
      S_error("Couldn't open %s \"%s\" for \"%s\" (%s): %s", con_class_name(s), s->description, rw_string(mode),
              read_write_string(mode), std::strerror(errno));
    close(fd);
    S_error("\"%s\" already opened for \"%s\": use reopen() to change it", s->description,
            read_write_string(o->mode));
  }
  // an existing FIFO asked for one direction is opened non-blocking: the
  // request is compared as it would be opened (a second fifo(path, "r")
  // was refused as "blocking" against the first, which is the same)
  if (S_ISFIFO(st.st_mode) && ((mode & CON_BOTH) == CON_READ || (mode & CON_BOTH) == CON_WRITE)) mode |= CON_NONBLOCK;
  if (o->mode != mode) {
    if ((o->mode ^ mode) & CON_NONBLOCK)
      S_error("can't open \"%s\" for %s, file already opened for %s", desc_of(o),
              (mode & CON_NONBLOCK) ? "non-blocking" : "blocking", (o->mode & CON_NONBLOCK) ? "non-blocking" : "blocking");
    if ((o->mode ^ mode) & CON_TRUNC)
      S_error("can't open \"%s\" for %s, file already opened for %s", desc_of(o),
              (mode & CON_TRUNC) ? "truncate" : "append", (o->mode & CON_TRUNC) ? "truncate" : "append");
  }
  s->rfile = o->rfile;
  s->rfd = o->rfd;
  s->rtag = o->rtag;
  s->wfile = o->wfile;
  s->wfd = o->wfd;
  s->wtag = o->wtag;
  return 1;
}

S_newio_FILE *ok_open(const char *path, const char *text, long which, const char *purpose, s_connection *r,
                      s_evaluator *) {
  bool temporary = !path || !*path;
  if (temporary) {
    const char *dir = std::getenv("S_TMPDIR");
    if (!dir) S_error("Environmental variable S_TMPDIR is not defined -- old Tovan script");
    if (temp_file_name.empty()) temp_file_name = std::string(dir) + "/F" + std::to_string(mainpid);
    path = temp_file_name.c_str();
  }
  std::string mode = text ? text : "";
  bool quiet = !mode.empty() && mode[0] == '*';
  if (!quiet) {
    if (mode.rfind("rw", 0) == 0) mode = "w+";
    else if (mode.rfind("ra", 0) == 0) mode = "a+";
  }
  S_newio_FILE *stream = nullptr;
  // Refused before anything is opened (or truncated) while the engine's own
  // files would be left short of descriptors.
  if ((which & CON_BOTH) && s_fd_user_refusal(1)) {
    if (quiet) return nullptr;
    S_error("Couldn't open %s \"%s\" for \"%s\" (%s): %s", r ? con_class_name(r) : "", path, text ? text : "",
            purpose, s_fd_limit_text().c_str());
  }
  if (!quiet && !mode.empty() && !(which & CON_NONBLOCK) && !temporary) {
    stream = S_newio_fopen(path, mode.c_str());
  } else {
    int dir = static_cast<int>(which & CON_BOTH);
    if (dir == 0) return nullptr;
    int flags = static_cast<int>(which & (CON_CREAT | CON_TRUNC | CON_APPEND | CON_NONBLOCK));
    flags |= dir == CON_READ ? O_RDONLY : dir == CON_WRITE ? O_WRONLY : O_RDWR;
    // The anonymous temporary is made fresh: never one that exists already
    // (which another user could have planted), and never through a link.
    if (temporary) flags |= O_CREAT | O_EXCL | O_NOFOLLOW;
    int fd = open(path, flags | O_CLOEXEC, temporary ? 0600 : 0777);
    if (fd >= 0) {
      stream = S_newio_fdopen(fd, dir == CON_READ ? "r" : dir == CON_WRITE ? "w" : "w+");
      if (!stream) close(fd);
    }
  }
  if (!stream) {
    if (quiet) return nullptr;
    S_error("Couldn't open %s \"%s\" for \"%s\" (%s): %s", r ? con_class_name(r) : "", path, text ? text : "",
            purpose, std::strerror(errno));
  }
  set_open_file(stream);
  if (temporary) unlink(path);
  return stream;
}

int open_file(s_connection *r, long which, s_evaluator *ev) {
  if (reopen_file(r, which, 0, ev)) return 0;
  if (!r->sbuf) r->sbuf = static_cast<struct stat *>(S_ok_calloc(1, sizeof(struct stat), ev));
  S_newio_FILE *rs = nullptr, *ws = nullptr;
  const char *d = r->description;
  switch (which & CON_BOTH) {
    case CON_READ:
      if (is_open_con(r, CON_READ, 1, ev)) break;
      if (r->wtag) {
        do_close_con(r, CON_WRITE, ev);
        r->posix_mode = std_mode;
        rs = ws = ok_open(d, "*", which, "read/write", r, ev);
      } else {
        r->posix_mode = r_mode;
        rs = ok_open(d, "r", which, "read", r, ev);
      }
      if (rs) r->cur_mode = 1;
      break;
    case CON_WRITE:
      if (is_open_con(r, CON_WRITE, 1, ev)) break;
      if (r->rtag) {
        do_close_con(r, CON_READ, ev);
        r->posix_mode = std_mode;
        rs = ws = ok_open(d, "*", which, "write/read", r, ev);
      } else {
        r->posix_mode = w_mode;
        struct stat st;
        if (d && stat(d, &st) == 0 && S_ISFIFO(st.st_mode)) which |= CON_BOTH;
        ws = ok_open(d, "w", which, "write", r, ev);
      }
      if (ws) r->cur_mode = 2;
      break;
    case CON_BOTH: {
      if (is_open_con(r, CON_BOTH, 0, ev)) break;
      if (r->rtag > 0)
        do_close_con(r, CON_READ, ev);
      else if (r->wtag > 0)
        do_close_con(r, CON_WRITE, ev);
      if (!r->posix_mode || !*r->posix_mode) r->posix_mode = ra_mode;
      const char *m = std::strcmp(r->posix_mode, "ra") == 0 ? "a+" : r->posix_mode;
      // "a" and "a+" ask for both directions over one appending stream
      if (std::strcmp(m, "a") == 0) m = "a+";
      S_newio_FILE *s = ok_open(d, m, which, "write for read/write", r, ev);
      if (!s) {
        r->posix_mode = r_mode;
        return open_file(r, which & ~static_cast<long>(CON_WRITE), ev);
      }
      if (d && *d && stat(d, &*r->sbuf) == 0 && S_ISREG(r->sbuf->st_mode)) S_newio_fseek(s, 0, SEEK_SET);
      std::memset(&r->rpos, 0, sizeof r->rpos);
      r->cur_mode = 1;
      rs = ws = s;
      break;
    }
    default: return 0;
  }
  if (rs) {
    r->rfile = rs;
    r->rfd = S_newio_fileno(rs);
    if (isatty(static_cast<int>(r->rfd))) {
      if (!(which & CON_NONBLOCK)) r->wait_on_input = 1;
      r->prompt = READY_FOR_PROMPT;
    } else {
      r->prompt = NEVER_PROMPT;
    }
  }
  if (ws) {
    r->wfile = ws;
    r->wfd = S_newio_fileno(ws);
  }
  int fd = static_cast<int>(ws ? r->wfd : r->rfd);
  if (fd >= 0 && fstat(fd, r->sbuf) != 0)
    S_warning("file stat of \"%s\" failed: \"%s\"", desc_of(r), std::strerror(errno));
  std::memset(&r->wpos, 0, sizeof r->wpos);
  if (ws && !(which & CON_TRUNC)) r->wpos.__pos = r->sbuf->st_size;
  if (d && *d) {
    if (!lookup_connection(r)) {
      set_open(r, which, ev);
      s_connection *s = lookup_connection(r);
      if (s) copy_record(r, s);
    }
    inode_enter(r, -1, ev);
  } else {
    r->sbuf->st_ino = 0;
    if (!lookup_connection(r)) {
      set_open(r, which, ev);
      s_connection *s = lookup_connection(r);
      if (s) copy_record(r, s);
    }
  }
  return 1;
}

int open_fifo(s_connection *r, long which, s_evaluator *ev) {
  const char *d = desc_of(r);
  struct stat st;
  if (!r->sbuf) r->sbuf = static_cast<struct stat *>(S_ok_calloc(1, sizeof(struct stat), ev));
  if (access(d, F_OK) == 0) {
    if (stat(d, &st) != 0) S_error("status for fifo \"%s\" failed: %s", d, std::strerror(errno));
    if (!S_ISFIFO(st.st_mode)) S_error("Path \"%s\" is not a FIFO", d);
    long dir = which & CON_BOTH;
    if (dir == CON_READ || dir == CON_WRITE) which |= CON_NONBLOCK;
    *r->sbuf = st;
  } else {
    if (mkfifo(d, 0777) != 0) S_error("Couldn't create \"%s\": %s", d, std::strerror(errno));
    if (stat(d, r->sbuf) != 0) S_warning("file stat of \"%s\" failed: \"%s\"", d, std::strerror(errno));
  }
  if ((which & CON_READ) && !(which & CON_NONBLOCK)) r->wait_on_input = 1;
  r->mode = r->mode > 0 ? (r->mode | (which & ~static_cast<long>(CON_BOTH))) : r->mode;
  return open_file(r, which, ev);
}

void open_pipe(s_connection *r, long which, s_evaluator *) {
  if (!(which & CON_BOTH)) return;
  if (which & CON_NONBLOCK) S_error("A pipe can't be non-blocking (consider using a fifo)");
  const char *d = desc_of(r);
  int from_child[2] = {-1, -1}, to_child[2] = {-1, -1};
  if (s_fd_user_refusal((which & CON_BOTH) == CON_BOTH ? 4 : 2))
    S_error("cannot create pipes for \"%s\": %s", d, s_fd_limit_text().c_str());
  if (((which & CON_READ) && pipe(from_child) != 0) || ((which & CON_WRITE) && pipe(to_child) != 0)) {
    for (int fd : {from_child[0], from_child[1], to_child[0], to_child[1]})
      if (fd >= 0) close(fd);
    S_error("cannot create pipes for \"%s\"", d);
  }
  S_newio_fflush(S_newio_stdout);
  S_newio_fflush(S_newio_stderr);
  // vfork: the child only rearranges its descriptors and runs the shell, so
  // it borrows our memory until then.  A fork would copy the page tables of
  // the whole session and make every page copy-on-write, so that the writes
  // which follow (a large buffer of lines) would each take a fault.
  // Signals wait until the child has its own handlers: a handler of ours
  // run in the child would run on our memory.
  sigset_t all, old_mask;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old_mask);
  pid_t pid = vfork();
  if (pid != 0) pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  if (pid < 0) {
    for (int fd : {from_child[0], from_child[1], to_child[0], to_child[1]})
      if (fd >= 0) close(fd);
    S_error("Cannot fork to run \"%s\"", d);
  }
  if (pid == 0) {
    if (which & CON_WRITE) {
      close(to_child[1]);
      dup2(to_child[0], 0);
      if (to_child[0] != 0) close(to_child[0]);
    }
    if (which & CON_READ) {
      close(from_child[0]);
      dup2(from_child[1], 1);
      if (from_child[1] != 1) close(from_child[1]);
    }
    for (int sig = 1; sig < NSIG; sig++) {
      struct sigaction sa;
      if (sigaction(sig, nullptr, &sa) == 0 && sa.sa_handler != SIG_DFL && sa.sa_handler != SIG_IGN)
        signal(sig, SIG_DFL);
    }
    signal(SIGINT, SIG_IGN);
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    execl("/bin/sh", "/bin/sh", "-c", d, static_cast<char *>(nullptr));
    // nothing allocated here: the memory is still ours
    const char *parts[] = {"cannot exec shell to run \"", d, "\"\n"};
    for (const char *part : parts) {
      ssize_t w = write(2, part, std::strlen(part));
      (void)w;
    }
    _exit(127);
  }
  if (which & CON_WRITE) {
    close(to_child[0]);
    r->wfd = to_child[1];
    r->wfile = S_newio_fdopen(to_child[1], "w");
    set_open_file(r->wfile);
  }
  if (which & CON_READ) {
    close(from_child[1]);
    r->rfd = from_child[0];
    r->rfile = S_newio_fdopen(from_child[0], "r");
    set_open_file(r->rfile);
    r->wait_on_input = 1;
    r->cur_mode = 1;
  } else {
    r->cur_mode = 2;
  }
  r->prompt = NEVER_PROMPT;
  r->pid = pid;
}

s_object *create_textConnection(s_object *text) {
  s_evaluator *ev = S_evaluator;
  connections_ready(ev);
  s_object *t = is_character(text) ? text : coevec(text, S_MODE_CHARACTER, 0, 1, ev);
  s_object *obj = make_basic_connection(s_textConnection_class, "r", ev);
  s_connection copy;
  as_s_connection(&copy, obj, ev);
  copy.pid = mainpid;
  copy.prompt = NEVER_PROMPT;
  copy.cur_mode = 1;
  set_open(&copy, CON_READ, ev);
  s_connection *s = lookup_connection(&copy);
  if (!s) S_error("internal errror: text connection not saved");
  push_back_object(t, s, 1, ev);
  return do_connection_to_object(obj, s, ev);
}

void set_open_file(S_newio_FILE *stream) {
  int fd = S_newio_fileno(stream);
  set_close_on_exec(fd);
  if (fd >= 0 && fd < 500) s_cur_open_files[fd] = 1;
}

void clear_con_files(s_connection *con, long which, int full) {
  if (con == clipboard_connection && con) return;
  if (which & CON_READ) {
    con->rfile = nullptr;
    con->rfd = -1;
    if (full) {
      con->rtag = 0;
      if (con->mode > 0) con->mode &= ~static_cast<long>(CON_READ);
    }
  }
  if (which & CON_WRITE) {
    con->wfile = nullptr;
    con->wfd = -1;
    if (full) {
      con->wtag = 0;
      if (con->mode > 0) con->mode &= ~static_cast<long>(CON_WRITE);
    }
  }
}

int ok_close(S_newio_FILE *stream, int quiet, s_evaluator *ev) {
  if (!stream) return 0;
  if (reinterpret_cast<intptr_t>(stream) == CLIPBOARD_RFILE || reinterpret_cast<intptr_t>(stream) == CLIPBOARD_WFILE) {
    if (clipboard_connection)
      close_clipboard(clipboard_connection, reinterpret_cast<intptr_t>(stream) == CLIPBOARD_RFILE ? 1 : 2, ev);
    return 0;
  }
  int fd = S_newio_fileno(stream);
  if (fd >= 0 && fd <= 2) {
    if (quiet) return 0;
    static const char *names[] = {"standard input", "standard output", "standard error"};
    S_error("Can't close %s", names[fd]);
  }
  if (fd >= 3 && fd < 500 && s_cur_open_files[fd] != 1) {
    if (s_cur_open_files[fd] == 0) S_error("Trying to close a file not opened through S");
    if (s_cur_open_files[fd] == 2) S_error("Trying to close a file already closed");
    S_error("internal error: bad file open code (overwritten?): %d", s_cur_open_files[fd]);
  }
  S_newio_FILE *err = ev && ev->_S_stderr ? ev->_S_stderr : S_newio_stderr;
  // output still held here, which a failing close would lose
  size_t held = S_newio_pending_output(stream);
  int lost_errno = 0;
  int flushed = S_newio_fflush(stream);
  int e = errno;
  int lost = S_newio_take_write_failure(stream);  // bytes lost by an earlier write
  if (flushed != 0 || lost) {
    if (lost) e = lost;
    S_newio_fprintf(err, "Could not flush to a file (fileno->%d, errno=%d, strerror->%s)\n", fd, e, std::strerror(e));
    S_newio_fflush(err);
    lost_errno = e ? e : EIO;
  }
  if (S_newio_fclose(stream) != 0) {
    int e = errno;
    S_newio_fprintf(err, "Could not close a file (fileno->%d, errno=%d, strerror->%s)\n", fd, e, std::strerror(e));
    S_newio_fflush(err);
    if (!lost_errno && held) lost_errno = e ? e : EIO;
  }
  return lost_errno;
}

namespace {
// Output that the last do_close_con could not write: the system's error
// number (0: none) and the connection it was for, copied because the
// close may free the record.
struct lost_output {
  int err = 0;
  std::string class_name, description;
} close_loss;

// ok_close of one of con's streams, noting output it lost.
void close_stream(s_connection *con, S_newio_FILE *stream, s_evaluator *ev) {
  int e = ok_close(stream, 0, ev);
  if (e && !close_loss.err) close_loss = {e, con_class_name(con), desc_of(con)};
}

// Flushes the write stream that con shares with its read direction, which
// stays open: a failure is noted and told as ok_close tells it, not raised,
// so that the write direction is closed all the same.
void flush_shared(s_connection *con, S_newio_FILE *stream, s_evaluator *ev) {
  intptr_t v = reinterpret_cast<intptr_t>(stream);
  if (v == CLIPBOARD_RFILE || v == CLIPBOARD_WFILE) {  // the clipboard's cache, handed over as before
    ok_flush(stream, ev);
    return;
  }
  int r = S_newio_fflush(stream);
  int e = errno;
  int lost = S_newio_take_write_failure(stream);
  if (r == 0 && !lost) return;
  if (lost) e = lost;
  if (!e) e = EIO;
  S_newio_FILE *err = ev && ev->_S_stderr ? ev->_S_stderr : S_newio_stderr;
  S_newio_fprintf(err, "Could not flush to a file (fileno->%d, errno=%d, strerror->%s)\n", S_newio_fileno(stream), e,
                  std::strerror(e));
  S_newio_fflush(err);
  if (!close_loss.err) close_loss = {e, con_class_name(con), desc_of(con)};
}
}  // namespace

void report_lost_output(s_evaluator *ev) {
  (void)ev;
  if (!close_loss.err) return;
  lost_output l = std::move(close_loss);
  close_loss = {};
  S_error("%s on %s connection \"%s\": %s", "flushing buffer", l.class_name.c_str(), l.description.c_str(),
          std::strerror(l.err));
}

// Waits for a pipe's command to end; a signal for the engine (an
// interrupt, a request to end the session) ends the wait instead, so a
// command that never ends cannot hold the engine: it is then left running,
// to be reaped once it ends, the answer is 0 and the signal is taken at the
// next safe point, once the close has finished its clean-up.
//
// A close made because the call that opened the pipe failed does not wait
// at all: the failure may be the interrupt that stopped a read from a
// command that never ends (readLines(pipe("tail -f log"))), which the
// read has taken already, so a wait would hold the engine until a second
// interrupt.
static bool closing_after_failure = false;

pid_t wait_for_command(pid_t pid, int *status) {
  int pfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  pid_t w;
  for (;;) {
    w = waitpid(pid, status, pfd >= 0 ? WNOHANG : 0);
    if (w != 0 && !(w < 0 && errno == EINTR)) break;
    if (SignalPending || closing_after_failure) {
      S_process_reap_later(pid);
      w = 0;
      break;
    }
    if (pfd >= 0) {
      struct pollfd p = {pfd, POLLIN, 0};  // readable once the command has ended
      s_signal_poll(&p, 1, -1);
    }
  }
  if (pfd >= 0) close(pfd);
  return w;
}

int do_close_con(s_connection *con, long which, s_evaluator *ev) {
  close_loss = {};
  which &= CON_BOTH;
  if (!which) return 1;
  // A standard stream cannot be closed: refused before anything is let go
  // (the session's reader of its input above all, which would end it).
  for (long dir : {CON_READ, CON_WRITE}) {
    if (!(which & dir) || (dir == CON_READ ? con->rtag : con->wtag) <= 0) continue;
    S_newio_FILE *f = dir == CON_READ ? con->rfile : con->wfile;
    int fd = f && !is_clipboard(con) ? S_newio_fileno(f) : -1;
    if (fd >= 0 && fd <= 2) {
      static const char *names[] = {"standard input", "standard output", "standard error"};
      S_error("Can't close %s", names[fd]);
    }
  }
  echo_forget_connection(con, which, ev);
  sink_forget_connection(con, which, ev);
  if ((which & CON_READ) && con->rtag && is_task_reader(con->rtag)) drop_reader(con->rtag);
  long key = 0;
  // the saved record, found by the read tag first; key is the tag it is under
  auto adopt_saved = [&]() {
    for (int tag : {con->rtag, con->wtag}) {
      if (tag <= 0) continue;
      s_connection *s = connection_table_entry(tag);
      if (s) {
        key = tag;
        con = s;
        return;
      }
    }
  };
  if (which == CON_READ) {
    if (con->wtag > 0) is_open_con(con, CON_WRITE, 1, ev);
    if (con->rtag > 0) {
      if (con->rfile && con->rfd != con->wfd) close_stream(con, con->rfile, ev);
      adopt_saved();
    }
    if (con->rfd != con->wfd) clear_fd_tag(con->rfd, ev);
    clear_con_files(con, CON_READ, 1);
  } else if (which == CON_WRITE) {
    if (con->rtag > 0) is_open_con(con, CON_READ, 1, ev);
    if (con->wtag > 0) {
      if (con->wfile && con->wfd != con->rfd) close_stream(con, con->wfile, ev);
      else if (con->wfile) flush_shared(con, con->wfile, ev);
      adopt_saved();
    }
    if (con->rfd != con->wfd) clear_fd_tag(con->wfd, ev);
    clear_con_files(con, CON_WRITE, 1);
  } else {
    if (con->rtag > 0) {
      key = con->rtag;
      if (con->rfile) close_stream(con, con->rfile, ev);
      clear_fd_tag(con->rfd, ev);
    }
    if (con->wtag > 0) {
      if (!key) key = con->wtag;
      if (con->wfd != con->rfd || con->rtag <= 0) {
        if (con->wfile && con->wfile != con->rfile) close_stream(con, con->wfile, ev);
        clear_fd_tag(con->wfd, ev);
      }
    }
    s_connection *s = key ? connection_table_entry(key) : nullptr;
    if (!s && con->wtag > 0 && key != con->wtag && (s = connection_table_entry(con->wtag))) key = con->wtag;
    if (s) {
      long mode = con->mode;
      con = s;
      con->mode = mode;
    } else {
      key = 0;
    }
    clear_con_files(con, CON_BOTH, 1);
  }
  if (is_clipboard(con)) return 1;
  s_connection *saved = key ? connection_table_entry(key) : nullptr;
  if (key) connection_table_remove(key);
  long left = con->mode > 0 ? (con->mode & CON_BOTH) : 0;
  if (left == 0) {
    if (con_is_class(con, s_pipe_class) && con->pid > 0) {
      int status = 0;
      pid_t w = wait_for_command(static_cast<pid_t>(con->pid), &status);
      con->pid = 0;
      if (w > 0 && WIFSIGNALED(status))
        S_warning("pipe \"%s\" did not exit on closing", desc_of(con));
      else if (w > 0 && WIFEXITED(status) && WEXITSTATUS(status) != 0)
        S_warning("pipe \"%s\" exited with status %d", desc_of(con), WEXITSTATUS(status));
    }
    if (saved) {
      init_back_text(saved, 1);
      if (saved->sbuf) {
        long ino = static_cast<long>(saved->sbuf->st_ino);
        if (ino && inode_lookup(ino, nullptr, ev) == saved) inode_unhash(ino, ev);
        S_ok_free(saved->sbuf, ev);
        saved->sbuf = nullptr;
      }
      inode_forget(saved);
      if (io_con == saved) io_con = nullptr;
      if (last_connection == saved) last_connection = nullptr;
      if (last_con_ptr == saved) last_con_ptr = nullptr;
      if (cur_con == saved) cur_con = nullptr;
      S_ok_free(saved, ev);
    }
    return 1;
  }
  if (left == CON_READ) {
    con->posix_mode = r_mode;
    if (con->rfd >= 0 && key) {
      if (con->rfd < max_tag_fd) fd_tags[con->rfd] = static_cast<int>(key);
      con->rtag = static_cast<int>(key);
    }
    if (saved) connection_table_put(key, saved);
    if (!is_open_con(con, CON_READ, 1, ev)) con_err(con, "mode left as read, but can't open for read");
  } else {
    con->posix_mode = (con->mode & CON_TRUNC) ? w_mode : a_mode;
    if (con->wfd >= 0 && key) {
      if (con->wfd < max_tag_fd) fd_tags[con->wfd] = static_cast<int>(key);
      con->wtag = static_cast<int>(key);
    }
    if (saved) connection_table_put(key, saved);
    if (!is_open_con(con, CON_WRITE, 1, ev)) con_err(con, "mode left as write, but can't open for write");
  }
  if (saved && saved != con) *saved = *con;
  return 0;
}

int close_connection(s_connection *con, s_evaluator *ev) { return do_close_con(con, con->mode > 0 ? con->mode : 0, ev); }

int close_last_connection(s_evaluator *ev) {
  s_connection *c = last_con_ptr;
  last_con_ptr = nullptr;
  if (!c) return 0;
  close_connection(c, ev);
  return 1;
}

int finish_last_connection(s_evaluator *ev) {
  if (!close_last_connection(ev)) return 0;
  report_lost_output(ev);
  return 1;
}

int close_last_connection_after_failure(s_evaluator *ev) {
  struct flag {
    flag() { closing_after_failure = true; }
    ~flag() { closing_after_failure = false; }
  } failing;
  return close_last_connection(ev);
}

int io_err(const char *what, S_newio_FILE *stream, s_evaluator *ev) {
  int e = errno;
  if (io_con && io_con->prompt == PROMPTED) io_con->prompt = READY_FOR_PROMPT;
  if (e == EINTR) {
    process_signal();
    return 0;
  }
  if (io_con && stream && (stream == io_con->rfile || stream == io_con->wfile)) {
    if (e == EAGAIN) {
      io_con->incomplete = 1;
      if (io_con->cur_mode == 2) {
        S_warning("unable to complete %s at this time on %s \"%s\" (data may be lost)", what, con_class_name(io_con),
                  desc_of(io_con));
        S_newio_clearerr(stream);
        return 0;
      }
    }
    // the error reports the stream's failed write: closing it later must
    // not report the same lost bytes again
    S_newio_take_write_failure(stream);
    S_error("%s on %s connection \"%s\": %s", what, con_class_name(io_con), desc_of(io_con), std::strerror(e));
  }
  (void)ev;
  S_newio_take_write_failure(stream);
  S_error("problem in %s: %s", what, std::strerror(e));
}
