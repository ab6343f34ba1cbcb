/*
 * reload.cpp — the session dump and reload.
 *
 * When the memory check asks for it, the end of the task writes the
 * session to "__D<pid>" in the current directory and replaces the program
 * with a fresh copy of itself started as "<program> -r __D<pid>".  The new
 * process reads the dump before its search list is made (reload_init), the
 * database layer rebuilds the table and the search list from it
 * (reload_search in db_table.cpp), the connection layer its connections
 * and sinks, the event loop its readers and monitors; the file is deleted
 * once read.
 *
 * The dump is nine objects, one after another in the object file format
 * (a dump of the first eight alone is read as one with nothing waiting):
 *   1 codes       integer, 5 + n: the attach-tag counter, the connection
 *                 tag counter, the size of the descriptor tag table, the
 *                 evaluator's session data and meta-data slots, then one
 *                 code per index (below)
 *   2 identities  integer, 2n: tag and process id per index
 *   3 names       character, n + 1: the session's working directory for
 *                 files, then the database name per index
 *   4 objects     list, n: per index, for a directory database its object
 *                 names followed by its path and its database object text;
 *                 for other databases the named list of their objects
 *   5 search index integer, 2 * (positions + 1): data and meta-data slot of
 *                 the session position, then of each search position
 *   6-8           the connections, the sinks and the event-loop tasks
 *   9 waiting     list: the values the working data could not store yet
 *                 (a full disk), each under its name; the new process
 *                 keeps them as the old one did, to be stored by a later
 *                 commit (a dump too large for the disk is not made, and
 *                 the session goes on with them)
 * An index stands for a storage frame: 0 the session frame (the session
 * data database), 1 and 2 the meta-data and permanent frames, which hold
 * no named objects here and are never dumped (code -1).  Databases in this
 * engine keep their objects in the permanent frame rather than in frames
 * of their own, so every other dumped database gets an index of its own
 * from 3 on, in search order.  A code is -1 for an unused index, else
 * 96 + 48 * slot + 6 * purpose + type.
 *
 * The standard input goes on where the old process stopped reading it.
 * The reload comes at the end of a task, when the parser has taken whole
 * lines only; what the input streams had read ahead and not handed out is
 * given back: a regular file is moved back to
 * the first unread byte (the new process inherits the descriptor and its
 * position), any other input's read-ahead is written to "__I<pid>" beside
 * the dump and taken in first by the new process.
 *
 * Both files are created exclusively, never through a link, readable by
 * their owner only, and written through the descriptor that created them:
 * a name that is taken already (a file left by another session, or a file
 * or link put there by someone else) is never written through, and the
 * session goes on beyond its limit with the error.  The new process takes
 * in the input file only when it is a plain file of its own user that
 * nobody else can read or write, so a file put there by someone else is
 * never read as input.  A plain file of this user's own left under either
 * name by an earlier session is removed first.
 */
#include "core/databases/fd_reserve.h"
#include "core/databases/reload.h"
#include "program/entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/connections/connection.h"
#include "core/connections/host_services.h"
#include "core/connections/newio.h"
#include "core/databases/db_table.h"
#include "core/databases/db_write.h"
#include "core/databases/frame_objects.h"
#include "core/databases/lookup.h"
#include "core/databases/object_file.h"
#include "core/databases/swork.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/event_loop.h"
#include "core/evaluator/monitors.h"
#include "core/evaluator/options.h"
#include "core/evaluator/tasks.h"
#include "core/memory/alloc.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"
#include "core/parse/source.h"

s_object *reload_codes = nullptr;
s_object *reload_ids = nullptr;
s_object *reload_names = nullptr;
s_object *reload_objects = nullptr;
s_object *reload_indexes = nullptr;
s_object *reload_waiting = nullptr;

namespace {

constexpr long first_db_index = 3; /* indices 0 to 2: session, meta-data and permanent frames */

/* A header sharing v's data under the name nm, for writing only. */
s_object *named_view(s_object *v, s_name *nm, s_evaluator *ev) {
  s_object *h = New_vector(ev);
  int type = h->Type;
  *h = *v;
  h->Type = type;
  h->name = const_cast<char *>(nm->text);
  return h;
}

/* The named list of the objects in a database's table.  ".Options" of the
 * session data database stays out: the new session takes its options from
 * the libraries. */
s_object *table_list(s_db_entry *d, bool session_data, s_evaluator *ev) {
  std::vector<s_object *> els;
  walk_objects(d, [&](s_name *nm, s_object *o) {
    if (!o || o == unset_variable || o == dummy_db_ptr) return;
    if (session_data && !std::strcmp(nm->text, ".Options")) return;
    els.push_back(named_view(o, nm, ev));
  }, ev);
  s_object *list = alcvec(S_MODE_LIST, static_cast<long>(els.size()), ev);
  for (size_t i = 0; i < els.size(); i++) list->value.tree[i] = els[i];
  return list;
}

/* The object names of a directory database, then its path and its object text. */
s_object *directory_names(s_db_entry *d, s_evaluator *ev) {
  std::vector<char *> names;
  walk_objects(d, [&](s_name *nm, s_object *o) {
    if (o != unset_variable) names.push_back(const_cast<char *>(nm->text));
  }, ev);
  const char *path = d->path ? d->path : "";
  const char *text = path;
  if (d->object && d->object->mode == S_MODE_CHARACTER && d->object->length >= 1 && d->object->value.Char[0])
    text = d->object->value.Char[0];
  long n = static_cast<long>(names.size());
  s_object *r = alcvec(S_MODE_CHARACTER, n + 2, ev);
  for (long i = 0; i < n; i++) r->value.Char[i] = names[static_cast<size_t>(i)];
  r->value.Char[n] = const_cast<char *>(path);
  r->value.Char[n + 1] = const_cast<char *>(text);
  return r;
}

/* What the dump keeps of one database. */
s_object *dump_object(long slot, s_db_entry *d, s_evaluator *ev) {
  switch (d->type) {
    case S_DB_DIRECTORY:
      return directory_names(d, ev);
    case S_DB_OBJECT: {
      /* the database's own list when the file keeps its component names */
      s_object *o = d->object;
      s_class *c = o ? o->Class : nullptr;
      if (o && o->mode == S_MODE_LIST && (!c || c->Virtual || c->nslots == 0)) return o;
      return table_list(d, false, ev);
    }
    default:
      return table_list(d, slot == session_data_index, ev);
  }
}

const char *format_path(std::string &out, const char *format, const char *path) {
  char buf[PATH_MAX + 200];
  std::snprintf(buf, sizeof buf, format, path);
  out = buf;
  return out.c_str();
}

}  // namespace

long db_dump_code(long slot, int purpose, int type) { return 96 + 48 * slot + 6 * purpose + type; }

void db_dump_decode(long code, long *slot, int *purpose, int *type) {
  *slot = code / 48 - 2;
  *purpose = static_cast<int>(code / 6 - 8 * (code / 48));
  *type = static_cast<int>(code % 6);
}

void set_db_dump_codes(long slot, long index, s_object *codes, long n, s_object *names, s_object *objects,
                       s_object *identities, s_evaluator *ev) {
  s_db_entry *d = db_entry(slot);
  if (!d) return;
  if (index < 0 || index >= n)
    S_error_ev(ev, "internal error: database \"%s\" has invalid storage frame (%ld)", d->name ? d->name : "<unknown>",
               -index);
  if (d->purpose < 0 || d->purpose >= 8 || d->type < 0 || d->type >= 6)
    S_error_ev(ev, "internal error: database \"%s\" can't be dumped (purpose %d, type %d)",
               d->name ? d->name : "<unknown>", d->purpose, d->type);
  codes->value.Long[5 + index] = db_dump_code(slot, d->purpose, d->type);
  identities->value.Long[2 * index] = d->tag;
  identities->value.Long[2 * index + 1] = d->pid;
  names->value.Char[index + 1] = d->name ? d->name : s_empty_string;
  objects->value.tree[index] = dump_object(slot, d, ev);
}

void dump_for_reload(int fd, s_evaluator *ev) {
  /* one index per database of the session position and the search list */
  std::map<long, long> index_of;
  std::vector<long> order;
  long next = first_db_index;
  auto add = [&](long slot) {
    s_db_entry *d = db_entry(slot);
    if (!d || index_of.count(slot)) return;
    long index = slot == ev->_thread_data_index && d->frame == S_FRAME_SESSION ? 0 : next++;
    index_of[slot] = index;
    order.push_back(slot);
  };
  add(ev->_thread_data_index);
  add(ev->_thread_meta_index);
  for (long i = 0; i < ev->_end_search_data; i++) {
    add(ev->_search_data_index[i]);
    add(ev->_meta_data_index[i]);
  }
  long n = next;
  s_object *codes = alcvec(S_MODE_INTEGER, 5 + n, ev);
  s_object *ids = alcvec(S_MODE_INTEGER, 2 * n, ev);
  s_object *names = alcvec(S_MODE_CHARACTER, n + 1, ev);
  s_object *objects = alcvec(S_MODE_LIST, n, ev);
  codes->value.Long[0] = db_attach_tags;
  codes->value.Long[1] = connection_tag;
  codes->value.Long[2] = max_tag_fd;
  codes->value.Long[3] = ev->_thread_data_index;
  codes->value.Long[4] = ev->_thread_meta_index;
  for (long i = 0; i < n; i++) {
    codes->value.Long[5 + i] = -1;
    ids->value.Long[2 * i] = ids->value.Long[2 * i + 1] = 0;
    names->value.Char[i + 1] = s_empty_string;
    objects->value.tree[i] = alcvec(S_MODE_LIST, 0, ev);
  }
  names->value.Char[0] = init_swork ? init_swork : s_empty_string;
  for (long slot : order) set_db_dump_codes(slot, index_of[slot], codes, n, names, objects, ids, ev);
  s_object *search = alcvec(S_MODE_INTEGER, 2 * (ev->_end_search_data + 1), ev);
  search->value.Long[0] = ev->_thread_data_index;
  search->value.Long[1] = ev->_thread_meta_index;
  for (long i = 0; i < ev->_end_search_data; i++) {
    search->value.Long[2 * i + 2] = ev->_search_data_index[i];
    search->value.Long[2 * i + 3] = ev->_meta_data_index[i];
  }
  /* the values that wait for room in the working data, as the session keeps them */
  std::vector<s_object *> waiting;
  for (const std::string &w : waiting_values()) {
    s_object *v = session_object(w.c_str());
    if (v && v != unset_variable) waiting.push_back(named_view(v, make_name(w.c_str(), ev), ev));
  }
  s_object *kept = alcvec(S_MODE_LIST, static_cast<long>(waiting.size()), ev);
  for (size_t i = 0; i < waiting.size(); i++) kept->value.tree[i] = waiting[i];
  s_object *parts[9] = {codes, ids, names, objects, search, connections_for_dump(), sinks_for_dump(ev),
                        tasks_for_dump(), kept};
  static const char *labels[9] = {"codes", "identities", "names", "objects", "search", "connections",
                                  "sinks", "tasks", "waiting values"};
  for (int k = 0; k < 9; k++) put_to_fd(parts[k], fd, labels[k], ev);
}

void close_search_for_reload(s_evaluator *) {
  /* Directory databases here read each object file through a descriptor
   * that is closed when the read ends (and opened close-on-exec), so no
   * stream of theirs outlives a task; what a record still points at is
   * dropped so that nothing is taken for open after this point. */
  for (long s = -1; s < n_db_alloc; s++) {
    s_db_entry *d = db_entry(s);
    if (d && d->type == S_DB_DIRECTORY) d->object_map = nullptr;
  }
}

int s_engine_program = 0;

namespace {

/* The bytes of the standard input read ahead and not yet handed out: the
 * engine's console buffer, then the C library's. */
std::string unread_input() {
  std::string text;
  if (S_newio_stdin && S_newio_stdin->count > 0 && S_newio_stdin->bufp)
    text.assign(S_newio_stdin->bufp, static_cast<size_t>(S_newio_stdin->count));
  if (stdin->_IO_read_ptr && stdin->_IO_read_ptr < stdin->_IO_read_end)
    text.append(stdin->_IO_read_ptr, static_cast<size_t>(stdin->_IO_read_end - stdin->_IO_read_ptr));
  return text;
}

std::string input_carry_path(const std::string &dump) {
  size_t slash = dump.rfind('/');
  size_t base = slash == std::string::npos ? 0 : slash + 1;
  std::string p = dump;
  if (p.compare(base, 3, "__D") == 0) p[base + 2] = 'I';
  else p += ".input";
  return p;
}

/* A new file of this process's own: created exclusively, never through a
 * link, readable and writable by its owner only. */
int create_private(const char *path) {
  return db_open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

/* Whether path is a plain file of this user that nobody else can read or
 * write (and no second name of another file): one this session made. */
bool own_private_file(const struct stat &st) {
  return S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0 && st.st_nlink == 1;
}

/* Removes a file left under the name when it is a plain file of this
 * user's own (an earlier session's, which the old code would have
 * replaced); the input file's, so that the new process cannot take it
 * for carried input. */
void remove_stale(const std::string &path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()) ::unlink(path.c_str());
}

/* Hands the unread input on to the program that replaces this one; false
 * (with errno) when it cannot be done. */
bool carry_input(const char *dump) {
  /* the statements after a ";" of the line the parser took, then the
   * bytes read ahead */
  const std::string &rest = parse_stdin_unread_text();
  std::string text = rest + unread_input();
  std::string path = input_carry_path(dump);
  if (text.empty()) {
    remove_stale(path);
    return true;
  }
  struct stat st;
  if (rest.empty() && fstat(0, &st) == 0 && S_ISREG(st.st_mode) &&
      ::lseek(0, -static_cast<off_t>(text.size()), SEEK_CUR) != static_cast<off_t>(-1)) {
    remove_stale(path);
    return true;
  }
  remove_stale(path);
  int fd = create_private(path.c_str());
  if (fd < 0) return false;
  const char *p = text.data();
  size_t n = text.size();
  while (n) {
    ssize_t k = ::write(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) {
      int e = errno;
      db_close(fd);
      ::unlink(path.c_str());
      errno = e;
      return false;
    }
    p += k;
    n -= static_cast<size_t>(k);
  }
  if (db_close(fd) != 0) {
    ::unlink(path.c_str());
    return false;
  }
  return true;
}

/* In the new process: the input the old one had read ahead, put in front
 * of the standard input. */
void take_carried_input(const char *dump) {
  std::string path = input_carry_path(dump);
  int fd = db_open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (fstat(fd, &st) != 0 || !own_private_file(st)) {  // not one the old process made: never input
    db_close(fd);
    return;
  }
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t k = ::read(fd, buf, sizeof buf);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    text.append(buf, static_cast<size_t>(k));
  }
  db_close(fd);
  ::unlink(path.c_str());
  if (text.empty()) return;
  S_newio_initialize();
  S_newio_FILE *in = S_newio_stdin;
  if (!in) return;
  char *b = static_cast<char *>(std::malloc(text.size() + 1));
  if (!b) return;
  std::memcpy(b, text.data(), text.size());
  if (in->nalloc && in->buf) std::free(in->buf);
  in->buf = b;
  in->bufp = b;
  in->nalloc = text.size() + 1;
  in->count = static_cast<ssize_t>(text.size());
}

}  // namespace

void dump_and_reload(void) {
  s_evaluator *ev = S_evaluator;
  reload_flag = 0;
  if (!ev) return;
  /* Inside another program the process is the client's: starting it again
   * would run the client, so the session goes on past its limit. */
  if (!s_engine_program)
    S_error_ev(ev, "Can't reload S inside another program: the session continues beyond its memory limit");
  char path[64];
  std::snprintf(path, sizeof path, "__D%d", static_cast<int>(mainpid));
  /* the memory check stays quiet while the dump is made: the program is
   * about to be replaced, and a failure puts the limit back */
  long limit = ev->_S_options->Max_memory;
  ev->_S_options->Max_memory = LONG_MAX;
  remove_stale(path);
  int fd = create_private(path);
  if (fd < 0) {
    ev->_S_options->Max_memory = limit;
    S_error_ev(ev, "Cannot open dump file \"%s\" for writing", path);
  }
  try {
    detach_data_frame(ev);
    dump_for_reload(fd, ev);
  } catch (...) {
    /* a partial dump is never left for a later reload to read */
    db_close(fd);
    ::unlink(path);
    ev->_S_options->Max_memory = limit;
    throw;
  }
  if (db_close(fd) != 0) {
    ::unlink(path);
    ev->_S_options->Max_memory = limit;
    S_error_ev(ev, "Can't write object %s (%s)\n\tMaybe out of file space?", path, "closing the dump");
  }
  if (!carry_input(path)) {
    int e = errno;
    ::unlink(path);
    ev->_S_options->Max_memory = limit;
    S_error_ev(ev, "Cannot keep the unread input for the reloaded session (%s): the session continues beyond its memory limit",
               std::strerror(e));
  }
  close_search_for_reload(ev);
  if (audit_file) {
    if (S_newio_audit_file) S_newio_fflush(S_newio_audit_file);
    std::fclose(audit_file);
    audit_file = nullptr;
    S_newio_audit_file = nullptr;
  }
  if (ev->_error_file && ev->_error_file != S_newio_stderr) {
    S_newio_fclose(ev->_error_file);
    ev->_error_file = S_newio_stderr;
  }
  if (S_newio_stdout) S_newio_fflush(S_newio_stdout);
  if (S_newio_stderr) S_newio_fflush(S_newio_stderr);
  std::fflush(nullptr);
  /* the program itself, so that a relative program name still works after
   * the session changed directory */
  char exe[PATH_MAX];
  ssize_t k = readlink("/proc/self/exe", exe, sizeof exe - 1);
  const char *name = prog_name && *prog_name ? prog_name : "Vorel";
  if (k > 0)
    exe[k] = '\0';
  else
    std::snprintf(exe, sizeof exe, "%s", name);
  char *argv[] = {const_cast<char *>(name), const_cast<char *>("-r"), path, nullptr};
  execv(exe, argv);
  /* the program file was replaced while the session ran: the name it was
   * started under may still lead to a program */
  if (std::strcmp(exe, name) != 0) execv(name, argv);
  std::string msg;
  S_terminate(format_path(msg, "internal error: failed to reload \"%s\"", name));
}

const char *reload_read(const char *path, s_evaluator *ev) {
  static std::string msg;
  if (!path) path = "";
  if (open_db_file(path, "r") < 0) {
    int e = errno;
    // open_db_file answers EISDIR for anything but a regular file: a FIFO
    // or a device is not called a directory.
    struct stat st;
    const char *why = e == EISDIR && stat(path, &st) == 0 && !S_ISDIR(st.st_mode) ? "Not a regular file"
                                                                                  : std::strerror(e);
    char buf[PATH_MAX + 200];
    std::snprintf(buf, sizeof buf, "S invoked with a reload file, \"%s\", that can't be read: %s", path, why);
    msg = buf;
    return msg.c_str();
  }
  struct closer {
    ~closer() { close_db_file(); }
  } c;
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  struct restore {
    long prev;
    s_evaluator *ev;
    ~restore() { set_alloc(prev, ev); }
  } r{prev, ev};
  static const char *bad[9] = {
      "internal error: bad codes object on reload file \"%s\"",
      "internal error: bad database id object on reload file \"%s\"",
      "internal error: bad names object on reload file \"%s\"",
      "internal error: bad databse objects on reload file \"%s\"",
      "internal error: bad stored database index on reload file \"%s\"",
      "internal error: bad dump of connection objects on reload file \"%s\"",
      "internal error: bad dump of sink files list on reload file \"%s\"",
      "internal error: bad dump of task files list on reload file \"%s\"",
      "internal error: bad dump of values waiting to be stored on reload file \"%s\""};
  s_object *got[9];
  long n = 0;
  for (int k = 0; k < 9; k++) {
    /* a dump of the eight objects alone has no values waiting */
    if (k == 8 && db_file_at_end()) {
      got[k] = nullptr;
      break;
    }
    s_object *o = New_vector(ev);
    bool ok = false;
    try {
      ok = read_header(o, ev) == nullptr;
      if (ok) read_values(o, 1, ev);
    } catch (s_unwind &) {
      ok = false;
    }
    if (ok) {
      switch (k) {
        case 0:
          ok = o->mode == S_MODE_INTEGER && o->length > 5;
          n = ok ? o->length - 5 : 0;
          break;
        case 1: ok = o->mode == S_MODE_INTEGER && o->length == 2 * n; break;
        case 2: ok = o->mode == S_MODE_CHARACTER && o->length == n + 1; break;
        case 3: ok = o->mode == S_MODE_LIST && o->length == n; break;
        /* at least the session position, and a pair per position */
        case 4: ok = o->mode == S_MODE_INTEGER && o->length >= 2 && o->length % 2 == 0; break;
        default: ok = o->mode == S_MODE_LIST; break;
      }
    }
    if (!ok) return format_path(msg, bad[k], path);
    set_perm_ref(o, cons_frame, ev);
    got[k] = o;
  }
  reload_codes = got[0];
  reload_ids = got[1];
  reload_names = got[2];
  reload_objects = got[3];
  reload_indexes = got[4];
  reload_con_objects = got[5];
  reload_sinks_list = got[6];
  reload_tasks_object = got[7];
  reload_waiting = got[8];
  reload_con_pars = alcvec(S_MODE_INTEGER, 2, ev);
  reload_con_pars->value.Long[0] = reload_codes->value.Long[1];
  reload_con_pars->value.Long[1] = reload_codes->value.Long[2];
  set_perm_ref(reload_con_pars, cons_frame, ev);
  ::unlink(path);
  return nullptr;
}

void reload_init(s_evaluator *ev) {
  if (!CmdArgs.reload_file) return;
  const char *msg = reload_read(CmdArgs.reload_file, ev);
  if (msg) S_terminate(msg);
  take_carried_input(CmdArgs.reload_file);
}

void reload_waiting_values(s_evaluator *ev) {
  s_object *w = reload_waiting;
  reload_waiting = nullptr;
  if (!w) return;
  for (long i = 0; i < w->length; i++) {
    s_object *v = w->value.tree[i];
    if (!v || !v->name || !*v->name) continue;
    const char *name = make_name(v->name, ev)->text;
    session_object_keep(name, v, ev);
    waiting_value_add(name);
  }
}

s_object *s_get_mainpid(void) {
  s_object *r = alcvec(S_MODE_INTEGER, 1, S_evaluator);
  r->value.Long[0] = mainpid;
  return r;
}
