/*
 * positions.cpp — chapters and data directories, search positions and
 * database numbers, entry points in the chapters' shared libraries, object
 * names of a database, and the prepared calls of user-defined databases.
 *
 * Paths are dynamic strings throughout (no fixed buffers); results handed
 * to callers are copies in the current storage frame.  A directory's
 * identity is its device and inode, so two spellings of one directory
 * name the same database.
 */
#include "core/databases/positions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/builtins/na.h"
#include "core/databases/db_table.h"
#include "core/databases/lookup.h"
#include "core/databases/paths.h"
#include "core/evaluator/assign.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/frames.h"
#include "core/interface/loader.h"
#include "core/memory/alloc.h"
#include "core/memory/refcount.h"

s_object *dbobjects_call = nullptr, *dbexists_call = nullptr, *dbremove_call = nullptr,
         *dbread_call = nullptr, *dbwrite_call = nullptr, *dbdetach_call = nullptr;

namespace {

bool is_dir(const std::string &p) {
  struct stat st;
  return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ends_with(const std::string &s, const char *tail) {
  size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

char *frame_text(const std::string &s, s_evaluator *ev) {
  char *p = static_cast<char *>(S_alloc(static_cast<long>(s.size()) + 1, 1, ev));
  std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

s_evaluator *current(s_evaluator *ev) { return ev ? ev : S_evaluator; }

}  // namespace

namespace vorel_db {

bool chapter_datadir(const std::string &path, int purpose, std::string &out) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (p == ".Data") {
    out = "./.Data";
    return is_dir(out);
  }
  if (p.size() > 4 && ((purpose != 1 && ends_with(p, "/.Data")) || (purpose == 1 && p.size() > 6 && ends_with(p, "/__Meta")))) {
    out = p;
    return is_dir(out);
  }
  if (is_dir(p + "/.Data")) {
    out = p + "/.Data";
    return true;
  }
  out = p;
  return is_dir(p);
}

std::string dir_identity(const std::string &dir) {
  struct stat st;
  if (dir.empty() || stat(dir.c_str(), &st) != 0) return "";
  char b[80];
  std::snprintf(b, sizeof b, "%d:%lu,0x%lx", 1, (unsigned long)st.st_ino, (unsigned long)st.st_dev);
  return b;
}

std::string chapter_meta_dir(const std::string &data_dir, const std::string &chapter) {
  if (is_dir(data_dir + "/__Meta")) return data_dir + "/__Meta";
  if (ends_with(data_dir, "/.Data")) {
    std::string top = data_dir.substr(0, data_dir.size() - 6);
    if (is_dir(top + "/__Meta")) return top + "/__Meta";
  } else if (!chapter.empty() && is_dir(chapter + "/__Meta")) {
    return chapter + "/__Meta";
  }
  return "";
}

}  // namespace vorel_db

int chapter_datadir(const char *path, s_db_entry *db, char **out, s_evaluator *ev) {
  if (!path) return 0;
  std::string d;
  if (!vorel_db::chapter_datadir(path, db ? db->purpose : 0, d)) return 0;
  if (out) *out = frame_text(d, current(ev));
  return 1;
}

void S_data_dirname(char **path, char **out) {
  s_evaluator *ev = S_evaluator;
  std::string d;
  if (!vorel_db::chapter_datadir(path[0], 0, d)) d = std::string(path[0]) + "/.Data";
  out[0] = frame_text(d, ev);
}

void S_chapter_dirname(char **path, char **out) {
  s_evaluator *ev = S_evaluator;
  std::string p = path[0];
  size_t sl = p.rfind('/');
  std::string parent = sl == std::string::npos ? p : p.substr(0, sl);
  if (parent.empty()) parent = "/";
  std::string d;
  if (vorel_db::chapter_datadir(parent, 0, d) && paths_equal(d.c_str(), p.c_str()) && parent != p)
    out[0] = frame_text(parent, ev);
  else
    out[0] = frame_text(p, ev);
}

int chapter_data(const char *path, s_db_entry *db, s_evaluator *ev) {
  std::string d;
  if (!path || !vorel_db::chapter_datadir(path, db ? db->purpose : 0, d)) return 0;
  if (db) {
    ev = current(ev);
    db->path = frame_text(d, ev);
    db->id_name = make_name(vorel_db::dir_identity(d).c_str(), ev);
    if (d != path && db->object) {
      s_object *o = alcvec(S_MODE_CHARACTER, 1, ev);
      o->value.Char[0] = db->path;
      db->object = o;
    }
  }
  return 1;
}

long chapter_name_position(const char *path, s_evaluator *) {
  std::string d;
  if (!path || !vorel_db::chapter_datadir(path, 0, d)) return 0;
  std::string id = vorel_db::dir_identity(d);
  if (id.empty()) return 0;
  for (long s = -1; s < n_db_alloc; s++) {
    s_db_entry *e = db_entry(s);
    if (e && e->type == S_DB_DIRECTORY && e->purpose != 1 && e->id_name && id == e->id_name->text)
      return s + 1;
  }
  return 0;
}

long search_pos_lookup(long slot, s_evaluator *ev) {
  ev = current(ev);
  if (slot == S_DB_NONE) return S_DB_NONE;
  if (slot == ev->_thread_data_index || slot == ev->_thread_meta_index) return -1;
  return search_table_position(slot, 0, ev);
}

long search_position(s_object *where, int purpose, s_evaluator *ev) {
  ev = current(ev);
  if (!where) return S_DB_NONE;
  if (!s_has_components(where->mode) && where->length >= 1 && where->mode == S_MODE_INTEGER)
    return where->value.Long[0] == S_integer_NA ? S_DB_NONE : where->value.Long[0];
  if (!s_has_components(where->mode) && where->length >= 1 && where->mode == S_MODE_NUMERIC) {
    /* a missing number names no database; one beyond the longs is taken
     * at their end (the caller's range test refuses it) */
    double d = where->value.Double[0];
    if (std::isnan(d)) return S_DB_NONE;
    if (d >= 9.2e18) return LONG_MAX;
    if (d <= -9.2e18) return LONG_MIN;
    return static_cast<long>(d);
  }
  long slot1 = database_position(where, 1, purpose, ev);
  if (slot1 == S_DB_NONE) return S_DB_NONE;
  long idx = search_pos_lookup(slot1 - 1, ev);
  return idx == S_DB_NONE ? S_DB_NONE : idx + 1;
}

namespace {

long db_position_at(long position, bool meta, s_evaluator *ev) {
  ev = current(ev);
  if (position < 0 || position > ev->_end_search_data)
    S_error_ev(ev, "Invalid database index, must be between 0 and %ld", ev->_end_search_data);
  long slot = position == 0 ? (meta ? ev->_thread_meta_index : ev->_thread_data_index)
                            : (meta ? ev->_meta_data_index : ev->_search_data_index)[position - 1];
  return slot == S_DB_NONE ? S_DB_NONE : slot + 1;
}

}  // namespace

long search_db_position(long position, s_evaluator *ev) { return db_position_at(position, false, ev); }
long meta_db_position(long position, s_evaluator *ev) { return db_position_at(position, true, ev); }

void *do_dl_get(const char *symbol, long position, s_evaluator *ev) {
  ev = current(ev);
  if (!symbol || !ev || position < 0 || position >= ev->_end_search_data) return nullptr;
  s_db_entry *d = db_entry(ev->_search_data_index[position]);
  if (!d || !d->library) return nullptr;
  return dl_get_entry(static_cast<dl_library *>(d->library), symbol, ev);
}

void *do_dl_search(const char *symbol, s_evaluator *ev) {
  ev = current(ev);
  if (!ev) return nullptr;
  for (long i = 0; i < ev->_end_search_data; i++)
    if (void *p = do_dl_get(symbol, i, ev)) return p;
  return nullptr;
}

s_object *MAKE_DB_CALL(long nargs, const char *fname, int placeholder_mode, s_evaluator *ev) {
  ev = current(ev);
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  s_object *c = alcvec(S_MODE_CALL, nargs + 1, ev);
  c->value.tree[0] = make_name_object(make_name(fname, ev), ev);
  for (long i = 1; i <= nargs; i++) c->value.tree[i] = blt_in_NULL;
  if (placeholder_mode > 0 && nargs >= 2) {
    s_object *p = alcvec(placeholder_mode, 1, ev);
    incr_ref_count(p, 0, nullptr, ev);
    c->value.tree[2] = p;
  }
  set_perm_ref(c, cons_frame, ev);
  set_alloc(prev, ev);
  return c;
}

void setup_db_calls(s_evaluator *ev) {
  if (dbobjects_call) return;
  dbobjects_call = MAKE_DB_CALL(1, "dbobjects", 0, ev);
  dbexists_call = MAKE_DB_CALL(2, "dbexists", S_MODE_CHARACTER, ev);
  dbremove_call = MAKE_DB_CALL(2, "dbremove", S_MODE_CHARACTER, ev);
  dbread_call = MAKE_DB_CALL(2, "dbread", S_MODE_CHARACTER, ev);
  dbwrite_call = MAKE_DB_CALL(3, "dbwrite", S_MODE_CHARACTER, ev);
  dbdetach_call = MAKE_DB_CALL(2, "dbdetach", S_MODE_INTEGER, ev);
}

long attach_position(s_object *attached, int quiet, s_evaluator *ev) {
  ev = current(ev);
  s_object *id = attached && s_has_components(attached->mode) && attached->length >= 3
                     ? attached->value.tree[2]
                     : nullptr;
  if (!id || id->mode != S_MODE_INTEGER || id->length < 3) {
    if (quiet) return -2;
    S_error_ev(ev, "The attach object has an invalid position tag");
  }
  long tag = id->value.Long[0], pid = id->value.Long[1], slot = id->value.Long[2];
  if (slot < -1 || slot >= n_db_alloc) {
    if (quiet) return -2;
    S_error_ev(ev, "The attach object has an invalid position tag");
  }
  auto match = [&](long s) {
    s_db_entry *d = db_entry(s);
    return d && d->tag == tag && d->pid == pid;
  };
  if (match(slot)) return slot + 1;
  for (long s = slot + 1; s < n_db_alloc; s++)
    if (match(s)) return s + 1;
  for (long s = slot - 1; s >= -1; s--)
    if (match(s)) return s + 1;
  if (quiet) return -2;
  S_error_ev(ev, "The attach object's identifier does not match any attached database");
}

long find_meta_data_for(long slot1, s_evaluator *ev) {
  ev = current(ev);
  long slot = slot1 - 1;
  if (slot < -1) return -2;
  if (slot == ev->_thread_data_index) return ev->_thread_meta_index + 1;
  long pos = pos_search(slot, ev);
  if (pos < 0) return -2;
  return ev->_meta_data_index[pos] + 1;
}

s_object *db_names(long slot, s_evaluator *ev) {
  ev = current(ev);
  s_db_entry *d = db_entry(slot);
  long n = 0;
  if (d) walk_objects(d, [&](s_name *, s_object *o) { if (o != unset_variable) n++; }, ev);
  s_object *r = alcvec(S_MODE_CHARACTER, n, ev);
  long k = 0;
  if (n > 0)
    walk_objects(d, [&](s_name *nm, s_object *o) {
      if (o != unset_variable && k < n) r->value.Char[k++] = const_cast<char *>(nm->text);
    }, ev);
  r->length = k;
  return r;
}

s_object *S_db_names(long slot) { return db_names(slot, S_evaluator); }

s_object *db_objects(s_object *call, s_object *args, s_evaluator *ev) {
  (void)call;
  int purpose = static_cast<int>(ev->_sys_index / 100);
  if (!args || args->length < 1) S_error_ev(ev, "no argument to .Internal");
  lock_db_list(ev);
  struct unlock {
    s_evaluator *ev;
    ~unlock() { unlock_db_list(ev); }
  } u{ev};
  long p = database_position(s_el(args, 0), 0, purpose, ev);
  if (p == S_DB_NONE) S_error_ev(ev, "invalid database for where argument");
  s_object *r = db_names(p - 1, ev);
  /* in alphabetical (byte) order, as users list them */
  std::sort(r->value.Char, r->value.Char + r->length,
            [](const char *a, const char *b) { return std::strcmp(a, b) < 0; });
  return r;
}

int S_db_purpose(long slot) {
  if (slot < 0 || slot >= n_db_alloc || !db_entry(slot)) return 8;
  return db_table[slot]->purpose;
}

long S_db_count(long position, int purpose) {
  s_evaluator *ev = S_evaluator;
  if (!ev || position < 0 || position > ev->_end_search_data) return 0;
  bool meta;
  if (purpose == 0 || purpose == 3 || purpose == 6)
    meta = false;
  else if (purpose == 1)
    meta = true;
  else
    return 0;
  long slot = position == 0 ? (meta ? ev->_thread_meta_index : ev->_thread_data_index)
                            : (meta ? ev->_meta_data_index : ev->_search_data_index)[position - 1];
  s_db_entry *d = db_entry(slot);
  return d && d->objects ? name_table_entries(d->objects) : 0;
}

long SNotifyGetNDatabase(void) { return S_evaluator ? S_evaluator->_end_search_data : 0; }

s_object *remote_thread_searchPath(s_evaluator *result_ev, s_evaluator *ev, int purpose) {
  ev = current(ev);
  s_evaluator *rev = result_ev ? result_ev : ev;
  s_object *r = alcvec(S_MODE_CHARACTER, ev->_end_search_data, rev);
  for (long i = 0; i < ev->_end_search_data; i++) {
    long slot = purpose == 0 ? ev->_search_data_index[i] : purpose == 1 ? ev->_meta_data_index[i] : S_DB_NONE;
    s_db_entry *d = db_entry(slot);
    r->value.Char[i] = d ? d->name : s_empty_string;
  }
  return r;
}

int is_sysdb(long slot) {
  s_db_entry *d = db_entry(slot);
  if (!d || d->type != S_DB_DIRECTORY || !d->path) return 0;
  struct stat st;
  return stat((std::string(d->path) + "/__Objects").c_str(), &st) == 0;
}

long SNotifyState(long new_state, s_evaluator *ev) {
  ev = current(ev);
  long old = ev->notifications_on ? 1 : 0;
  if (new_state >= 0) ev->notifications_on = new_state != 0;
  return old;
}

void S_NotificationState(s_int *result, s_int *state) {
  *result = SNotifyState(static_cast<long>(*state), S_evaluator);
}

namespace vorel_db {

void split_path(const std::string &path, std::string &drive, std::string &dir, std::string &name,
                std::string &ext) {
  drive.clear(), dir.clear(), name.clear(), ext.clear();
  std::string rest = path;
  if (rest.size() >= 2 && rest[1] == ':') {
    drive = rest.substr(0, 2);
    rest = rest.substr(2);
  }
  size_t sl = rest.find_last_of("/\\");
  if (sl != std::string::npos) {
    dir = rest.substr(0, sl + 1);
    rest = rest.substr(sl + 1);
  }
  size_t dot = rest.rfind('.');
  if (dot != std::string::npos) {
    ext = rest.substr(dot);
    rest = rest.substr(0, dot);
  }
  name = rest;
}

}  // namespace vorel_db

namespace {
/* Copies text into a caller's buffer of size bytes, cut to fit. */
void put_text(char *out, size_t size, const std::string &text) {
  if (!out || size == 0) return;
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}
}  // namespace

void _splitpath(const char *path, char *drive, char *dir, char *name, char *ext) {
  std::string dv, dr, nm, ex;
  vorel_db::split_path(path ? path : "", dv, dr, nm, ex);
  put_text(drive, 3, dv);
  put_text(dir, 256, dr);
  put_text(name, 256, nm);
  put_text(ext, 256, ex);
}

void S_getcwd(char **result) {
  char *cwd = getcwd(nullptr, 0);
  std::string s = cwd ? cwd : "";
  std::free(cwd);
  result[0] = frame_text(s, S_evaluator);
}
