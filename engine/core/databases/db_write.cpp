/*
 * db_write.cpp — storing objects into databases, committing a task's
 * permanent assignments, removing objects, and backups of object files.
 *
 * A store into a directory writes the object file under a temporary name
 * created exclusively in the database directory (O_CREAT|O_EXCL|
 * O_NOFOLLOW), then renames it over the object's file.  The rename is
 * atomic, so at every moment the object has a complete file: the old one
 * or the new one.  The old file's backup is made by a hard link before the
 * rename (not by moving it away), for the same reason.  The directory is
 * the database's own: a link or a device found under an object's name is
 * replaced by the rename like any file there, and what a link names is
 * never written.  A removal checks that the file can be removed before it
 * changes the object table.
 *
 * A session killed between writing a temporary file and renaming it
 * leaves the temporary behind.  The names carry the writer's process id,
 * so the first store of a session into a directory removes the
 * temporaries of processes that no longer run.
 *
 * A commit whose store cannot write the disk (full, past the file-size
 * limit, not writable) loses nothing: the write's failure comes back to
 * the commit as an s_store_failure instead of an error, the value stays
 * in the session, the other assignments are stored, and every later
 * commit tries the value again until one stores it; one error then names
 * what was kept.  What is still not stored when the session ends is named
 * as lost.  A value that failed for want of room (a full disk or quota,
 * the file-size limit) is tried again only once the room it met has grown:
 * while the disk stays full a commit does not write every waiting value
 * out to the disk's end again, so tasks do not slow down with the number
 * waiting.  A session dump for a reload carries the waiting values to the
 * new process.
 */
#include "core/databases/fd_reserve.h"
#include "core/databases/fun_table.h"
#include "core/evaluator/classes/methods.h"
#include "core/evaluator/classes/old_dispatch.h"
#include "core/databases/db_write.h"
#include "core/databases/db_entries.h"

#include "core/databases/bdl_hooks.h"
#include "core/databases/packed_objects.h"
extern "C" void audit_db_line(const char *verb, const char *dir, const char *name, const char *path);

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "core/builtins/lists.h"
#include "core/builtins/object_util.h"
#include "core/databases/db_read.h"
#include "core/databases/db_table.h"
#include "core/databases/file_names.h"
#include "core/databases/lookup.h"
#include "core/databases/object_file.h"
#include "core/evaluator/assign.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/signals.h"
#include "core/evaluator/tasks.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/funlookup.h"
#include "core/evaluator/match.h"
#include "core/evaluator/classes/class.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"

namespace {

const char *const reserved_names[] = {"T", "F", "TRUE", "FALSE", "NA", "NULL", "NaN", "Inf"};

bool reserved(const char *name) {
  for (const char *r : reserved_names)
    if (!std::strcmp(r, name)) return true;
  return false;
}

bool exists(const std::string &p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

bool is_dir(const std::string &p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

const char *errtext(int e) { return e ? std::strerror(e) : "<unknown errno>"; }

/* Opens a new temporary file in dir exclusively; returns its descriptor. */
int open_temp(const std::string &dir, std::string &path, const char *name, s_evaluator *ev) {
  static long count = 0;
  /* the process id only varies the names; O_EXCL alone guarantees a new file */
  static unsigned pid = static_cast<unsigned>(getpid());
  for (int tries = 0; tries < 10000; tries++, count++) {
    char b[64];
    if (count < 78)
      std::snprintf(b, sizeof b, "___%x%c", pid, static_cast<char>('0' + count % 78));
    else
      /* the dot keeps the writer's id readable (temp_writer_alive) */
      std::snprintf(b, sizeof b, "___%x%c.%ld", pid, static_cast<char>('0' + count % 78), count / 78);
    path = dir + "/" + b;
    int fd = db_open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  store_failed(ev, "Can't create file for assigning \"%s\" (\"%s\")", name ? name : "", path.c_str());
}

/* Whether a running process could have made the temporary name "___" +
 * rest: the writer's id in hexadecimal, one count character ('0' to
 * '0' + 77) and, after a dot, possibly a decimal number (see open_temp).
 * A name not of this form is left alone (counted as live). */
bool temp_writer_alive(const std::string &rest) {
  size_t dot = rest.find('.');
  std::string head = rest.substr(0, dot);
  if (dot != std::string::npos) {
    if (dot + 1 == rest.size()) return true;
    for (size_t j = dot + 1; j < rest.size(); j++)
      if (!std::isdigit(static_cast<unsigned char>(rest[j]))) return true;
  }
  if (head.size() < 2 || head.size() > 9) return true;
  unsigned char c = static_cast<unsigned char>(head.back());
  if (c < '0' || c >= '0' + 78) return true;
  for (size_t j = 0; j + 1 < head.size(); j++)
    if (!std::isxdigit(static_cast<unsigned char>(head[j]))) return true;
  long pid = std::strtol(head.substr(0, head.size() - 1).c_str(), nullptr, 16);
  return pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

/* The same for the mapping file's temporary "___nonfile.tmp<pid>". */
bool map_temp_writer_alive(const std::string &name) {
  for (const char *base : {"___nonfile.tmp", "___nonfi.tmp"}) {
    size_t n = std::strlen(base);
    if (name.compare(0, n, base) != 0 || name.size() == n) continue;
    for (size_t j = n; j < name.size(); j++)
      if (!std::isdigit(static_cast<unsigned char>(name[j]))) return true;
    long pid = std::strtol(name.c_str() + n, nullptr, 10);
    return pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
  }
  return true;
}

/* The top-level frame keeps the session's values between tasks: a name
 * removed from the working database leaves frame 1 too, so that no stale
 * binding there hides the removal. */
void leave_frame1(s_name *nm, s_evaluator *ev) {
  if (!ev->_Frames || ev->_Frames->length < 1) return;
  s_object *v = frame_lookup(nm, 1, ev);
  if (v && v != unset_variable) S_remove_from_frame(1, nm, ev);
}

s_object *table_entry(s_db_entry *d, s_name *name) {
  if (!d->objects) return nullptr;
  return reinterpret_cast<s_object *>(name_lookup(name, d->objects, nullptr));
}

/* True when nm is one of the arguments of the call that frame f is the
 * frame of: the formals take the first slots of the frame's name table,
 * whether the argument was evaluated yet or not. */
bool frame_argument(long f, s_name *nm, s_evaluator *ev) {
  long nformals = f >= 1 && ev->_N_call_args && f <= ev->_N_call_args->length
                      ? ev->_N_call_args->value.Long[f - 1]
                      : 0;
  if (nformals <= 0) return false;
  s_name_table *table = frame_table(f, ev);
  if (!table) return false;
  s_index slot = name_lookup(nm, table, nullptr);
  return slot && static_cast<long>(slot) <= nformals;
}

}  // namespace

int S_remove_from_frame(long f, s_name *nm, s_evaluator *ev) {
  if (f < 1) S_error_ev(ev, "f must be positive in remove_from_frame(%ld,%s)\n", f, nm->text);
  s_object *v = frame_lookup(nm, f, ev);
  if (!v || v == unset_variable) {
    S_warning_ev(ev, "Object \"%s\" not found on frame for removal", nm->text);
    return 0;
  }
  if (frame_argument(f, nm, ev))
    S_error_ev(ev, "can't remove an argument (%s) from the frame of a function", nm->text);
  /* the slot becomes unset (the value's count lowered); the name stays */
  set_in_frame(f, unset_variable, nm, ev);
  return 1;
}

int store_failures_soft = 0;

void store_failed(s_evaluator *ev, const char *format, ...) {
  int e = errno;
  va_list ap;
  va_start(ap, format);
  std::string msg = s_vformat(format, ap);
  va_end(ap);
  if (store_failures_soft > 0) throw s_store_failure{msg, e};
  S_error_ev(ev, "%s", msg.c_str());
}

namespace {

/* The names whose values a commit could not store in the working data:
 * the session keeps them (frame 1 and its kept objects) and every later
 * commit tries them again, after that task's own assignments.  An
 * assignment or removal of the name that reaches the working data ends
 * its entry. */
std::vector<std::string> &unsaved() {
  static std::vector<std::string> names;
  return names;
}

bool is_unsaved(const char *name) {
  for (const std::string &u : unsaved())
    if (u == name) return true;
  return false;
}

void unsaved_add(const char *name) {
  if (!is_unsaved(name)) unsaved().emplace_back(name);
}

/* The room a value's store met when it failed for want of room: the free
 * blocks and file entries of the working data's file system, or the
 * file-size limit.  The value is tried again once that has grown. */
struct room {
  int error = 0;  // ENOSPC or EDQUOT: the disk's room; EFBIG: the limit
  unsigned long long bytes = 0, files = 0;
  rlim_t limit = 0;
};

std::map<std::string, room> &room_met() {
  static std::map<std::string, room> m;
  return m;
}

bool room_now(int error, const char *dir, room &r) {
  r.error = error;
  if (error == EFBIG) {
    struct rlimit rl;
    if (getrlimit(RLIMIT_FSIZE, &rl) != 0) return false;
    r.limit = rl.rlim_cur;
    return true;
  }
  struct statvfs vs;
  if (!dir || statvfs(dir, &vs) != 0) return false;
  r.bytes = static_cast<unsigned long long>(vs.f_bavail) * vs.f_frsize;
  r.files = vs.f_favail;
  return true;
}

/* After a failed store of name: what it met, when it failed for want of
 * room (any other failure is tried again at every commit). */
void note_room(const char *name, int error, const char *dir) {
  room r;
  if ((error == ENOSPC || error == EDQUOT || error == EFBIG) && room_now(error, dir, r))
    room_met()[name] = r;
  else
    room_met().erase(name);
}

/* Whether a waiting value may fit now: always, unless it failed for want
 * of room and that room has not grown since. */
bool worth_retrying(const char *name, const char *dir) {
  auto it = room_met().find(name);
  if (it == room_met().end()) return true;
  room now;
  if (!room_now(it->second.error, dir, now)) return true;
  if (now.error == EFBIG) return now.limit == RLIM_INFINITY || now.limit > it->second.limit;
  return now.bytes > it->second.bytes || now.files > it->second.files;
}

bool unsaved_forget(const char *name) {
  room_met().erase(name);
  auto &u = unsaved();
  for (auto it = u.begin(); it != u.end(); ++it)
    if (*it == name) {
      u.erase(it);
      return true;
    }
  return false;
}

/* Set by a commit for its next store into a directory: that store's
 * write, and nothing else (no S code runs in it), meets the disk's
 * failures softly.  The store takes the request and clears it, so that no
 * store made further down (by S code a store runs) is soft. */
bool commit_wants_soft = false;

struct soft_stores {
  bool on;
  explicit soft_stores(bool o) : on(o) {
    if (on) store_failures_soft++;
  }
  ~soft_stores() {
    if (on) store_failures_soft--;
  }
};

struct soft_request {
  explicit soft_request(bool on) { commit_wants_soft = on; }
  ~soft_request() { commit_wants_soft = false; }
};

std::string quoted_list(const std::vector<std::string> &names) {
  std::string out;
  for (const std::string &n : names) {
    if (!out.empty()) out += ", ";
    out += "\"" + n + "\"";
  }
  return out;
}

}  // namespace

const std::vector<std::string> &waiting_values(void) { return unsaved(); }

void waiting_value_add(const char *name) { unsaved_add(name); }

void report_unsaved_at_exit(s_evaluator *) {
  if (unsaved().empty()) return;
  std::string msg = "Not stored in the working data, and so lost with this session: " + quoted_list(unsaved());
  S_show_message("%s", msg.c_str());
  unsaved().clear();
}

/* Removes, once per directory and session, the temporary files that
 * writers which have since died left in dir: at its attachment, or at the
 * first store into a bare directory. */
void remove_stale_temporaries(const std::string &dir) {
  static std::set<std::string> done;
  if (!done.insert(dir).second) return;
  DIR *dp = db_opendir(dir.c_str());
  if (!dp) return;
  std::vector<std::string> stale;
  while (struct dirent *e = readdir(dp)) {
    std::string nm = e->d_name;
    if (nm.size() < 5 || nm.compare(0, 3, "___") != 0) continue;
    bool map_temp = nm.compare(0, 10, "___nonfile") == 0 || nm.compare(0, 8, "___nonfi") == 0;
    if (map_temp ? map_temp_writer_alive(nm) : temp_writer_alive(nm.substr(3))) continue;
    struct stat st;
    if (lstat((dir + "/" + nm).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    stale.push_back(nm);
  }
  db_closedir(dp);
  for (const std::string &nm : stale) ::unlink((dir + "/" + nm).c_str());
}

namespace {

/* The backup step for a file known to exist: a hard link (keep_original)
 * or a move into "__init" (only the first file of a name) or "__prev".
 * The backup directories lie inside the database's directory, on its file
 * system: they take its naming kind (fs_type; 0 when unknown, then each
 * is looked at) instead of a scan of their entries at every store. */
int backup_existing(const char *name, const char *directory, const std::string &src,
                    int keep_original, int fs_type, s_evaluator *ev) {
  for (const char *bdir : {"__init", "__prev"}) {
    std::string bd = std::string(directory) + "/" + bdir;
    if (!is_dir(bd)) continue;
    if (!std::strcmp(bdir, "__init")) {
      char *have = true_file_name_x(name, -1, bd.c_str(), fs_type, 0, ev);
      if (have && exists(bd + "/" + have)) continue;
    }
    char *tf = true_file_name_x(name, -1, bd.c_str(), fs_type, 1, ev);
    std::string target = bd + "/" + tf;
    ::unlink(target.c_str());
    int rc = keep_original ? ::link(src.c_str(), target.c_str()) : ::rename(src.c_str(), target.c_str());
    if (rc == 0) return 1;
  }
  return 0;
}

/* Whether the system refuses the no-replace rename (then every store
 * looks for an old file first). */
bool no_replace_refused = false;

/* Moves temp to final only when final does not exist: 1 done, 0 final
 * exists (or cannot be told), -1 another failure (errno set). */
int rename_if_new(const std::string &temp, const std::string &final_path) {
  if (no_replace_refused) return 0;
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, final_path.c_str(), RENAME_NOREPLACE) == 0) return 1;
  if (errno == EEXIST) return 0;
  if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
    no_replace_refused = true;
    return 0;
  }
  return -1;
}

/* After a store: the database's table knows the name, its object to be
 * read again from the new file. */
void enter_stored(const char *name, s_db_entry *d, s_evaluator *ev) {
  if (d && d->objects)
    name_enter(make_name(name, ev), d->objects, -1, reinterpret_cast<s_index>(dummy_db_ptr), ev);
  fun_search_changed();
}

[[noreturn]] void commit_failed(const char *name, const std::string &temp, int e, s_evaluator *ev) {
  if (store_failures_soft > 0) {
    /* the value stays in the session: its file is not kept */
    ::unlink(temp.c_str());
    store_failed(ev, "Could not commit assignment of \"%s\" (rename->%d, errno=%d, strerror=%s)", name, -1, e,
                 errtext(e));
  }
  S_error_ev(ev,
             "Could not commit assignment of \"%s\" - Data is on file \"%s\" (rename->%d, errno=%d, strerror=%s)",
             name, temp.c_str(), -1, e, errtext(e));
}

}  // namespace

int S_backup_datafile(const char *, const char *name, long db, const char *directory, const char *file,
                      int keep_original, s_evaluator *ev) {
  std::string src = std::string(directory) + "/" + file;
  if (!exists(src)) return 0;
  s_db_entry *d = db >= 0 ? db_entry(db) : nullptr;
  int fs_type = d && d->path && !std::strcmp(d->path, directory) ? d->fs_type : 0;
  return backup_existing(name, directory, src, keep_original, fs_type, ev);
}

void put_in_dir(const char *name, const char *dir, s_object *value, long db, s_evaluator *ev) {
  remove_stale_temporaries(dir);
  char *file = true_file_name_x(name, db, dir, 0, 1, ev);
  std::string final_path = std::string(dir) + "/" + file;
  if (bdl_is_cache_object(value)) value = bdl_object_to_write(value, ev);
  if (g_bdl_put_in_dir_hook_fn) g_bdl_put_in_dir_hook_fn(file, dir, 0);
  struct after_write {
    const char *file, *dir, *name, *path;
    bool done = false;
    ~after_write() {
      if (!done) return;
      if (g_bdl_put_in_dir_hook_fn) g_bdl_put_in_dir_hook_fn(file, dir, 1);
      audit_db_line("put", dir, name, path);
    }
  } after{file, dir, name, final_path.c_str()};
  std::string temp;
  int fd = open_temp(dir, temp, name, ev);
  try {
    put_to_fd(value, fd, name, ev);
    s_map_fault_check();  // data read from a cut file's zero pages is not stored
  } catch (...) {
    db_close(fd);
    ::unlink(temp.c_str()); /* the half-written file goes; the object's file is untouched */
    throw;
  }
  if (db_close(fd) != 0) {
    ::unlink(temp.c_str());
    store_failed(ev, "Can't write object %s (%s)\n\tMaybe out of file space?", name, "flushing data");
  }
  s_db_entry *d = db >= 0 ? db_entry(db) : nullptr; /* negative: a bare directory */
  /* A name the database does not know usually has no file yet: the rename
   * that refuses to replace anything stores it in one step.  When a file is
   * there after all (or the name is known), the old file is checked and
   * backed up before the rename replaces it. */
  bool known = d && d->objects && name_lookup(make_name(name, ev), d->objects, nullptr) != 0;
  if (!known) {
    int done = rename_if_new(temp, final_path);
    if (done < 0) commit_failed(name, temp, errno, ev);
    if (done > 0) {
      after.done = true;
      enter_stored(name, d, ev);
      return;
    }
  }
  /* a file that can be written certainly exists; one that cannot is
   * refused only when it is there at all (a link to nothing names no file:
   * the rename replaces the link, as it replaces a link to a file, and
   * what a link names is never written) */
  bool had = access(final_path.c_str(), W_OK) == 0;
  if (!had && access(final_path.c_str(), F_OK) == 0) {
    ::unlink(temp.c_str());
    store_failed(ev, "Assignment error: \"%s\" exists without write permission", file);
  }
  if (had && d && d->type == S_DB_DIRECTORY) backup_existing(name, dir, final_path, 1, d->fs_type, ev);
  if (::rename(temp.c_str(), final_path.c_str()) != 0) commit_failed(name, temp, errno, ev);
  after.done = true;
  enter_stored(name, d, ev);
}

void db_put_data(const char *name, long db, s_object *value, s_evaluator *ev) {
  s_db_entry *d = db_entry(db);
  if (!d) S_error_ev(ev, "invalid database for where argument");
  if (d->inuse) return;
  ev->owns_db_lock = S_FALSE;
  if (d->status == S_DB_READ) S_error_ev(ev, "database \"%s\" is read-only", d->name);
  if ((d->purpose == 0 || d->purpose == 3) && reserved(name))
    S_error_ev(ev, "The name \"%s\" is reserved -- assignments to it are not allowed", name);
  s_name *nm = make_name(name, ev);
  switch (d->type) {
    case S_DB_DIRECTORY: {
      bool soft = commit_wants_soft;
      commit_wants_soft = false;
      soft_stores guard(soft);
      put_in_dir(name, d->path, value, db, ev);
      break;
    }
    case S_DB_OBJECT:
      put_db_object_component(name, db, value, ev);
      break;
    case S_DB_TABLE:
    case S_DB_THREADLOCK: {
      long prev = set_alloc(S_FRAME_PERMANENT, ev);
      s_object *copy = copy_data(value, nullptr, ev);
      set_alloc(prev, ev);
      copy->name = const_cast<char *>(nm->text);
      set_perm_ref(copy, cons_frame, ev);
      if (!d->objects) d->objects = name_table_alloc(16, S_FRAME_PERMANENT, ev, 2.5);
      name_enter(nm, d->objects, -1, reinterpret_cast<s_index>(copy), ev);
      fun_search_changed();
      break;
    }
    default:
      S_error_ev(ev, "internal error: database \"%s\" has an unknown type (%ld)", d->name, (long)d->type);
  }
  d->status = S_DB_MODIFIED;
  log_database(value, name, "Storing", db, ev);
  // the function table forgets the name; storing a plain function over a
  // generic's name is warned about
  bool plain_function = value && value->mode == S_MODE_FUNCTION && !is_generic_definition(value);
  db_function_action(name, db, plain_function ? 1 : 0, ev);
  if (plain_function) {
    // old-style methods cached for the part before the last "."
    const char *dot = std::strrchr(name + 1, '.');
    if (dot && *name) uncache_some_methods(name, dot - name, ev);
  }
}

namespace {

/* A permanent list of the components of list with component i replaced by
 * value (value null: dropped; i == length: appended). */
s_object *list_with(s_object *list, long i, s_object *value, s_evaluator *ev) {
  long n = list ? list->length : 0;
  long m = value ? (i < n ? n : n + 1) : n - 1;
  s_object *r = alcvec(S_MODE_LIST, m, ev);
  long k = 0;
  for (long j = 0; j < n; j++) {
    if (j == i) {
      if (value) r->value.tree[k++] = value;
      continue;
    }
    r->value.tree[k++] = list->value.tree[j];
  }
  if (value && i >= n) r->value.tree[k++] = value;
  set_perm_ref(r, cons_frame, ev);
  return r;
}

long component_index(s_object *list, const char *name) {
  if (!list || list->mode != S_MODE_LIST) return -1;
  for (long j = 0; j < list->length; j++)
    if (list->value.tree[j]->name && !std::strcmp(list->value.tree[j]->name, name)) return j;
  return -1;
}

}  // namespace

s_object *put_db_object_component(const char *name, long db, s_object *value, s_evaluator *ev) {
  s_db_entry *d = db_entry(db);
  if (!d) S_error_ev(ev, "invalid database for where argument");
  s_name *nm = make_name(name, ev);
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  s_object *copy = copy_data(value, nullptr, ev);
  copy->name = const_cast<char *>(nm->text);
  set_perm_ref(copy, cons_frame, ev);
  if (!d->objects) d->objects = name_table_alloc(16, S_FRAME_PERMANENT, ev, 2.5);
  name_enter(nm, d->objects, -1, reinterpret_cast<s_index>(copy), ev);
  fun_search_changed();
  long i = component_index(d->object, name);
  d->object = list_with(d->object, i >= 0 ? i : (d->object ? d->object->length : 0), copy, ev);
  set_alloc(prev, ev);
  d->status = S_DB_MODIFIED;
  return copy;
}

void assign_for_dbsave(const char *name, s_object *object, s_evaluator *ev) {
  s_object *copy = copy_data(object, nullptr, ev);
  assign_obj(make_name(name, ev), copy, nullptr, 1, ev);
}

void db_save(long slot, const char *name, s_evaluator *ev) {
  s_db_entry *d = db_entry(slot);
  if (!d || d->inuse || d->status != S_DB_MODIFIED) return;
  /* saved: unmodified, and as writable as before */
  d->status = S_DB_READWRITE;
  if (d->type != S_DB_OBJECT || !d->object) return;
  if (ev->_end_search_data >= 1 && slot == ev->_search_data_index[0]) {
    S_warning_ev(ev, "Modified object in working data not saved");
    return;
  }
  std::string made;
  if (!name || !*name) {
    char b[64];
    if (d->name && *d->name)
      made = std::string(".Save.") + d->name + "." + std::to_string(slot);
    else
      made = (std::snprintf(b, sizeof b, ".Save.%ld", slot), b);
    name = made.c_str();
  }
  assign_for_dbsave(name, d->object, ev);
  if (!made.empty()) {
    std::printf("Database %ld saved as \"%s\"\n", slot + 1, name);
    std::fflush(stdout);
  }
}

void data_wrap(s_evaluator *ev) {
  long work = ev->_end_search_data >= 1 ? ev->_search_data_index[0] : S_DB_NONE;
  std::vector<long> modified;
  for (long s = 0; s < n_db_alloc; s++) {
    s_db_entry *d = db_entry(s);
    if (d && s != work && d->status == S_DB_MODIFIED) modified.push_back(s);
  }
  if (modified.empty()) return;
  // A save is an assignment in frame 1, committed as a task's are: the
  // session's last evaluation is opened for it when none is open.  A save
  // that fails is reported and the session still ends.
  bool open = !ev->_eval_open;
  if (open) eval_init(ev);
  try {
    for (long s : modified) db_save(s, nullptr, ev);
    if (open) eval_close(0, ev);
    else flush_data(0, ev);
  } catch (s_unwind &u) {
    if (open && ev->_eval_open) eval_close(u.status ? u.status : 1000, ev);
  }
}

void put_data(const char *name, long position, s_object *value, s_evaluator *ev) {
  /* before the databases are set up (no session database, no search list)
   * there is nowhere to store: compiled code's own records are dropped */
  if (session_data_index == S_DB_NONE && ev->_end_search_data == 0) return;
  if (position < 0 || position > ev->_end_search_data)
    S_error_ev(ev, "index (%ld) for database should be betweeen 1 and %ld", position, ev->_end_search_data);
  long slot = position == 0 ? ev->_thread_data_index : ev->_search_data_index[position - 1];
  db_put_data(name, slot, value, ev);
}

int do_rm(const char *name, long db, int quiet, s_evaluator *ev) {
  s_db_entry *d = db_entry(db);
  if (!d) return 0;
  ev->owns_db_lock = S_FALSE;
  if (d->status == S_DB_READ) S_error_ev(ev, "database \"%s\" is read-only", d->name);
  s_name *nm = make_name(name, ev);
  bool present = table_entry(d, nm) != nullptr;
  if (!present && !quiet && d->objects) {
    S_warning_ev(ev, "object \"%s\" to be removed, but not found in database \"%s\"", name, d->name);
    quiet = 1;
  }
  long map_slot = -1;
  if (d->type == S_DB_DIRECTORY && d->object_map &&
      object_lookup(name, -1, static_cast<s_objects_map *>(d->object_map), &map_slot) > 0 &&
      !has_own_file(name, db, d, ev)) {
    /* an object of the packed file: its entry is marked removed there */
    db_rm_from_map(name, static_cast<s_objects_map *>(d->object_map), map_slot, ev);
    audit_db_line("remove", d->path, name, nullptr);
  } else if (d->type == S_DB_DIRECTORY) {
    char *file = true_file_name(name, db, 0, ev);
    if (!file) {
      if (!quiet) S_warning_ev(ev, "\"%s\" for removal doesn't exist in database \"%s\"", name, d->name);
    } else {
      std::string path = std::string(d->path) + "/" + file;
      /* check before anything changes: a failure leaves the table as it was */
      if (!exists(path) || access(path.c_str(), W_OK) != 0) {
        if (exists(path))
          S_warning_ev(ev, "File \"%s\" (storing object \"%s\") exists but doesn't have write permission",
                       path.c_str(), name);
        else if (!quiet)
          S_warning_ev(ev, "Object \"%s\" not found on database %s", name, d->name);
        return 0;
      }
      if (g_bdl_do_rm_hook_fn) g_bdl_do_rm_hook_fn(file, d->path);
      if (!S_backup_datafile("remove", name, db, d->path, file, 0, ev) && ::unlink(path.c_str()) != 0) {
        int e = errno;
        S_warning_ev(ev, "Could not unlink file \"%s\" (storing object \"%s\", errno=%d: %s)", path.c_str(),
                     name, e, e ? std::strerror(e) : "<Unrecognized errno>");
        return 0;
      }
      audit_db_line("remove", d->path, name, nullptr);
      /* the pair leaves the mapping file at once (under its lock) */
      if (std::strcmp(file, name) != 0) true_file_name(name, db, 2, ev);
    }
  } else if (d->type == S_DB_OBJECT) {
    long i = component_index(d->object, name);
    if (i >= 0) {
      long prev = set_alloc(S_FRAME_PERMANENT, ev);
      d->object = list_with(d->object, i, nullptr, ev);
      set_alloc(prev, ev);
    }
  } else if (d->type != S_DB_TABLE && d->type != S_DB_THREADLOCK) {
    S_error_ev(ev, "invalid internal type in remove code");
  }
  if (present) name_unhash(nm, d->objects, ev);
  fun_search_changed();
  db_function_action(name, db, 2, ev);
  if (db != session_data_index) d->status = S_DB_MODIFIED;
  return 1;
}

void commit_assigns(int discard, s_evaluator *ev) {
  s_name_table *t = ev->_asgn_table;
  bool own = t && t->entries > 0;
  if (!own && (discard || unsaved().empty())) return;
  std::vector<std::pair<s_name *, s_object *>> pending;
  long pos = 0;
  s_name *name;
  s_index value;
  while (own) {
    name_table_walk(t, &pos, &name, &value, ev);
    if (pos < 0) break;
    pending.emplace_back(name, reinterpret_cast<s_object *>(value));
  }
  if (own) name_table_clear(t);
  // values kept from an earlier commit that failed wait for a commit that
  // stores; a discarded task leaves them as they are
  if (discard || ev->_end_search_data < 1) return;
  size_t n_own = pending.size();
  for (const std::string &u : std::vector<std::string>(unsaved())) {
    s_name *nm = make_name(u.c_str(), ev);
    bool there = false;
    for (size_t j = 0; j < n_own && !there; j++) there = pending[j].first == nm;
    if (!there) pending.emplace_back(nm, nullptr);
  }
  long work = ev->_search_data_index[0];
  s_db_entry *wd = db_entry(work);
  bool soft = wd && wd->type == S_DB_DIRECTORY;
  bool skip_last = !ev->_cur_interact && std::getenv("S_NOCOMMIT_LAST");
  std::vector<std::string> failed;
  std::string first_failure;
  for (size_t k = 0; k < pending.size(); k++) {
    auto &p = pending[k];
    bool retry = k >= n_own;
    if (skip_last && !std::strcmp(p.first->text, ".Last.value")) continue;
    // a value still waiting for room that has not come stays as it is
    if (retry && soft && !worth_retrying(p.first->text, wd->path)) continue;
    if (p.second == unset_variable) {
      unsaved_forget(p.first->text);
      if (read_in_db(p.first, work, 0, 0, ev)) do_rm(p.first->text, work, 0, ev);
      continue;
    }
    s_object *v = ev->_Frames && ev->_Frames->length >= 1 ? frame_lookup(p.first, 1, ev) : nullptr;
    if ((!v || v == unset_variable) && retry) v = session_object(p.first->text);
    if (!v || v == unset_variable) {
      if (retry) {
        unsaved_forget(p.first->text);
        continue;
      }
      if (!ev->_S_options || !ev->_S_options->S_Immediate)
        S_warning_ev(ev, "Object \"%s\" not found in frame 1 for permanent assignment (maybe assigned a `for' loop variable?)",
                     p.first->text);
      continue;
    }
    lock_db_list(ev);
    try {
      soft_request request(soft);
      db_put_data(p.first->text, work, v, ev);
    } catch (s_store_failure &f) {
      // The disk refused the value (full, past the file-size limit, not
      // writable); nothing of it was left on the disk and the database
      // keeps its old object.  The session keeps the value, and the next
      // commit tries it again; the other assignments go on.
      unlock_db_list(ev);
      if (!retry) {  // a value assigned in this task: said, also when an older one waits
        failed.push_back(p.first->text);
        if (first_failure.empty()) first_failure = f.message;
      }
      unsaved_add(p.first->text);
      note_room(p.first->text, f.error, wd ? wd->path : nullptr);
      continue;
    } catch (...) {
      // Another error (reported): this value cannot be stored at all, and
      // the session sees what the database holds.  The values not reached
      // yet stay in the session for the next commit.
      unlock_db_list(ev);
      unsaved_forget(p.first->text);
      leave_frame1(p.first, ev);
      session_object_drop(p.first->text);
      for (size_t j = k + 1; j < pending.size(); j++)
        if (pending[j].second != unset_variable) unsaved_add(pending[j].first->text);
      throw;
    }
    unlock_db_list(ev);
    unsaved_forget(p.first->text);
  }
  if (g_bdl_commit_assigns_hook_fn) g_bdl_commit_assigns_hook_fn(discard);
  if (!failed.empty()) {
    // the values belong to the session from now on, also when the commit
    // came in the middle of a task that this error ends
    session_objects_commit(ev);
    S_error_ev(ev, "%s\n\tKept for this session only, until a later commit can store it in \"%s\": %s",
               first_failure.c_str(), wd && wd->name ? wd->name : "", quoted_list(failed).c_str());
  }
}

void flush_data(long code, s_evaluator *ev) { commit_assigns(code != 0, ev); }

s_object *S_remove(s_object *, s_object *args, s_evaluator *ev) {
  long index = ev->_sys_index;
  long need = index == 0 ? 2 : index == 3 ? 1 : 3;
  if (index < 0 || index > 3) S_error_ev(ev, "invalid index (%d) to routine \"S_remove\"", (int)index);
  if (args->length < need) S_error_ev(ev, "Need %ld arguments to .Internal, got %ld", need, args->length);
  s_object *names = s_el(args, 0);
  if (names->mode != S_MODE_CHARACTER) S_error_ev(ev, "names to remove must be character strings");
  long code = index == 3 ? 0 : long_value(s_el(args, args->length - 1), nullptr, ev);
  if (index == 0 && code > 0) index = 2;
  if (index == 0) {
    if (ev->_end_search_data < 1) return S_void;
    long work = ev->_search_data_index[0];
    for (long i = 0; i < names->length; i++) {
      s_name *nm = make_name(names->value.Char[i], ev);
      bool pending = unsaved_forget(nm->text);
      if (ev->_asgn_table) {
        s_object *v = reinterpret_cast<s_object *>(name_lookup(nm, ev->_asgn_table, nullptr));
        if (v && v != unset_variable) pending = true;
      }
      leave_frame1(nm, ev);
      do_rm(nm->text, work, pending, ev);
      if (ev->_asgn_table)
        name_enter(nm, ev->_asgn_table, -1, reinterpret_cast<s_index>(unset_variable), ev);
    }
    return S_void;
  }
  if (index == 2) {
    long p = database_position(s_el(args, 1), 0, static_cast<int>(code), ev);
    if (p == S_DB_NONE) S_error_ev(ev, "invalid database for where argument");
    long slot = p - 1;
    bool working = ev->_end_search_data >= 1 && slot == ev->_search_data_index[0];
    for (long i = 0; i < names->length; i++) {
      s_name *nm = make_name(names->value.Char[i], ev);
      s_object *v = working && ev->_asgn_table
                        ? reinterpret_cast<s_object *>(name_lookup(nm, ev->_asgn_table, nullptr))
                        : nullptr;
      bool kept_only = working && unsaved_forget(nm->text);
      do_rm(nm->text, slot, v != nullptr || kept_only, ev);
      if (v) name_unhash(nm, ev->_asgn_table, ev);
      if (working) leave_frame1(nm, ev);
    }
    std::fflush(stdout);
    return S_void;
  }
  /* indices 1 and 3: an evaluation frame */
  long f = index == 1 ? long_value(s_el(args, 1), nullptr, ev)
                      : ev->_quick_frame == ev->_Nframe ? ev->_Nframe  /* called quickly: no frame of its own */
                      : (ev->_Nframe > 1 && ev->_parent_frame ? ev->_parent_frame[ev->_Nframe] : 1);
  if (f > ev->_Nframe) S_error_ev(ev, "Invalid frame number: %ld", f);
  long mcode = index == 1 ? code : 0;
  if (mcode != 0 && !(mcode == 1 && f == 0)) S_error_ev(ev, "meta-data code %d not meaningful", (int)mcode);
  if (f == 0) {
    long slot = mcode ? ev->_thread_meta_index : ev->_thread_data_index;
    for (long i = 0; i < names->length; i++) do_rm(names->value.Char[i], slot, 1, ev);
    return S_void;
  }
  /* An argument of the frame's call is not a local to remove.  Every name
   * is checked before anything goes, so that a refused removal leaves the
   * frame as it was. */
  auto is_argument = [&](s_name *nm) { return frame_argument(f, nm, ev); };
  if (index == 1)
    for (long i = 0; i < names->length; i++) {
      const char *t = names->value.Char[i];
      if (t && *t && is_argument(make_name(t, ev)))
        S_error_ev(ev, "can't remove an argument (%s) from the frame of a function", t);
    }
  s_object *first = nullptr;
  for (long i = 0; i < names->length; i++) {
    const char *t = names->value.Char[i];
    if (!t || !*t) {
      S_warning_ev(ev, "%ld-th string is empty", i + 1);
      continue;
    }
    s_name *nm = make_name(t, ev);
    if (index == 1 && f >= 1) {
      S_remove_from_frame(f, nm, ev);
      continue;
    }
    /* an argument not evaluated yet gets its value first (the caller takes it) */
    if (index == 3 && is_argument(nm)) find_in_frame(nm, f, ev);
    s_object *v = frame_lookup(nm, f, ev);
    if (!v || v == unset_variable) {
      S_warning_ev(ev, "Object \"%s\" not found on frame for removal", t);
      continue;
    }
    if (index == 3 && !first) {
      /* the removed value outlives its binding: a copy in the caller's frame */
      first = copy_data(v, nullptr, ev);
    }
    set_in_frame(f, unset_variable, nm, ev);
    if (index == 3) return first;
  }
  return index == 3 ? (first ? first : blt_in_NULL) : S_void;
}

s_object *S_put(s_object *, s_object *args, s_evaluator *ev) {
  long n = args->length;
  s_object *nmo = n >= 1 ? s_el(args, 0) : nullptr;
  const char *name = nmo && nmo->mode == S_MODE_CHARACTER && nmo->length >= 1 ? nmo->value.Char[0] : "";
  if (!*name) S_error_ev(ev, "Empty object name");
  long purpose = n < 4 ? 6 : long_value(s_el(args, 3), nullptr, ev);
  if (purpose < 0) purpose = 6;
  if (purpose > 8) S_error_ev(ev, "internal code for database purpose (%ld) invalid, > %d", purpose, 8);
  s_object *value = s_el(args, 1);
  long index = ev->_sys_index;
  if (index == 1) {
    assign_obj(make_name(name, ev), value, nullptr, 1, ev);
    return S_void;
  }
  if (index != 0) S_error_ev(ev, "Invalid index (%ld) in .Internal to S_put", index);
  lock_db_list(ev);
  struct unlock {
    s_evaluator *ev;
    ~unlock() { unlock_db_list(ev); }
  } u{ev};
  long p = database_position(s_el(args, 2), 0, static_cast<int>(purpose == 6 ? 0 : purpose), ev);
  if (p == S_DB_NONE) {
    if (purpose == 1) S_error_ev(ev, "no meta-data for this database; run `S CHAPTER' if there should have been");
    if (purpose == 2) S_error_ev(ev, "invalidate database for where argument");
    S_error_ev(ev, "invalid database for where argument");
  }
  long slot = p - 1;
  db_put_data(name, slot, value, ev);
  if (ev->_end_search_data >= 1 && slot == ev->_search_data_index[0]) {
    unsaved_forget(name);
    s_name *nm = make_name(name, ev);
    s_object *v = ev->_asgn_table ? reinterpret_cast<s_object *>(name_lookup(nm, ev->_asgn_table, nullptr))
                                  : nullptr;
    if (v) {
      name_unhash(nm, ev->_asgn_table, ev);
      if (v != unset_variable) set_in_frame(1, unset_variable, nm, ev);
    } else if (ev->_eval_open && s_nframes(ev) >= 1) {
      /* A copy frame 1 keeps from a top-level assignment of an earlier task
       * would hide the object just stored for the rest of the session. */
      s_object *f1 = s_frame_obj(ev, 1);
      long i = static_cast<long>(name_lookup(nm, ev->_f_tables[1], nullptr));
      if (i >= 1 && f1 && f1->nalloc && i <= f1->length && f1->value.tree[i - 1] != unset_variable)
        set_in_frame(1, unset_variable, nm, ev);
    }
  }
  return S_void;
}

void make_old_names(s_object *x) {
  s_evaluator *ev = S_evaluator;
  if (!x || x->mode != S_MODE_STRUCTURE || x->length < 1 || !x->value.tree) return;
  s_object *data = x->value.tree[0];
  if (!data || !s_has_components(data->mode) || data->mode == S_MODE_STRUCTURE) return;
  // A "named" structure holds its names as the second component.
  long k = x->Class == s_named_class ? (x->length >= 2 ? 2 : 0) : x_which_comp(Names_name, x, ev);
  if (k < 2 || k > x->length) return;
  s_object *names = x->value.tree[k - 1];
  if (!names) return;
  if (names->mode != S_MODE_CHARACTER) names = coevec(names, S_MODE_CHARACTER, 0, 1, ev);
  if (names->length != data->length)
    S_error_ev(ev, "internal error: expected no. of names (%ld) == no. of elements (%ld)", names->length,
               data->length);
  // the data list is a new one: the object's own may be shared
  data = copy_lev(data, 0, nullptr, ev);
  for (long i = 0; i < data->length; i++) {
    s_object *h = vsub::share_header(data->value.tree[i], ev);
    h->name = const_cast<char *>(vsub::intern(names->value.Char[i] ? names->value.Char[i] : "", ev));
    data->value.tree[i] = h;
  }
  x->value.tree[0] = data;
}
