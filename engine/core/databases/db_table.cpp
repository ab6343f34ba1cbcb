/*
 * db_table.cpp — the database table, the search list, resolving where
 * arguments, attaching (directories, named lists, NULL, meta-data
 * directories) and detaching, the database .Internal routine, temporary
 * databases, the end-of-task pass, and the rebuilding of the table and the
 * search list from a session dump (reload_search; the dump is reload.cpp's).
 *
 * The working data at position 1 is the current directory's ".Data" when
 * that may be written (the session's user chapter), else an in-memory
 * database "<Temporary Working Data>"; the chapter being booted uses ".".
 *
 * Records live on the heap, one per slot; `db_table` points at slot -1's
 * cell of an array of record pointers so that db_table[-1] is the session
 * data database.  The object table of a database is a name table on the
 * checked heap whose values are object pointers (or `dummy_db_ptr` for an
 * object known to be there but not read).  Objects read from a database
 * are kept in the permanent storage frame, marked as held, so no compiled
 * routine overwrites them in place.
 */
#include "core/databases/fd_reserve.h"
#include "core/databases/fun_table.h"
#include "core/evaluator/classes/methods.h"
#include "core/evaluator/classes/old_dispatch.h"
#include "core/databases/db_mmap.h"
#include "core/databases/db_table.h"
#include "core/databases/db_entries.h"
#include "core/databases/packed_objects.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/databases/db_read.h"
#include "core/databases/db_write.h"
#include "core/databases/file_names.h"
#include "core/databases/lookup.h"
#include "core/databases/object_file.h"
#include "core/databases/paths.h"
#include "core/databases/positions.h"
#include "core/databases/reload.h"
#include "core/evaluator/assign.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/funlookup.h"
#include "core/evaluator/match.h"
#include "core/evaluator/options.h"
#include "core/interface/loader.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "core/memory/index_table.h"
#include "core/memory/append.h"
#include "core/memory/refcount.h"

s_db_entry **db_table = nullptr;
long n_db_alloc = -1;
long max_db = 0;
long session_data_index = S_DB_NONE;
long session_meta_index = S_DB_NONE;
long db_attach_tags = 0;
s_object *dummy_db_ptr = nullptr;
const char *s_db_type_strings[6] = {"unused", "directory", "object", "user-defined", "table",
                                    "threadLock"};
const char *s_db_purpose_strings[7] = {"regular", "meta", "help", "search", "data-only",
                                       "reload-special", "temporary"};
const char *s_db_status_strings[5] = {"unmodified", "read", "readwrite", "modified", "detached"};

extern "C" void classes_init2(s_evaluator *ev) __attribute__((weak));

namespace {

s_db_entry **table_base = nullptr; /* table_base[0] is slot -1 */
s_object dummy_marker;

char *heap_text(const std::string &s) {
  char *p = static_cast<char *>(std::malloc(s.size() + 1));
  std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

bool tag_in_use(long tag) {
  for (long s = -1; s < n_db_alloc; s++)
    if (db_table[s] && db_table[s]->type != S_DB_UNUSED && db_table[s]->tag == tag) return true;
  return false;
}

/* Grows the search arrays of an evaluator to hold n positions. */
void grow_search(s_evaluator *ev, long n) {
  if (n <= ev->_max_search_data && ev->_search_data_index) return;
  long cap = ev->_max_search_data > 0 ? ev->_max_search_data : 5;
  while (cap < n) cap *= 2;
  long *d = static_cast<long *>(std::calloc(static_cast<size_t>(cap), sizeof(long)));
  long *m = static_cast<long *>(std::calloc(static_cast<size_t>(cap), sizeof(long)));
  for (long i = 0; i < ev->_end_search_data; i++) {
    d[i] = ev->_search_data_index[i];
    m[i] = ev->_meta_data_index ? ev->_meta_data_index[i] : S_DB_NONE;
  }
  ev->_search_data_index = d; /* the old arrays may be shared with a parent: not freed */
  ev->_meta_data_index = m;
  ev->_max_search_data = cap;
}

/* True when path is a directory we may read and search. */
bool is_dir(const std::string &p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string dir_identity(const std::string &p) { return vorel_db::dir_identity(p); }

/* The data directory of a chapter: dir/.Data when present, else dir. */
std::string chapter_data_dir(const std::string &p) {
  std::string d;
  if (vorel_db::chapter_datadir(p, 0, d)) return d;
  d = p;
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  return d;
}

/* Builds and enters the record of a directory database; returns its slot. */
long dir_attach(const std::string &dir, const std::string &name, int purpose, long pref,
                       s_evaluator *ev) {
  s_db_entry *r = new_d_b(1, ev);
  // Until the table holds the database, the record and what it has taken
  // (the packed file's mapping, the name pairs) belong to this call: an
  // attach that fails (an error, or a warning under options(warn = 2))
  // gives them back.
  struct unentered_record {
    s_db_entry *r;
    ~unentered_record() {
      objects_map_release(static_cast<s_objects_map *>(r->object_map));
      delete static_cast<std::vector<std::string> *>(r->pairs);
      if (r->path && *r->path) std::free(r->path);
      delete r;
    }
  } pending{r};
  r->type = S_DB_DIRECTORY;
  r->path = heap_text(dir);
  r->id_name = make_name(dir_identity(dir).c_str(), ev);
  if (access(dir.c_str(), R_OK | X_OK) != 0)
    S_error_ev(ev, "Can't interpret \"%s\" as a database: database invalid: no %s permission on \"%s\"",
               name.c_str(), "read/search", dir.c_str());
  if (access(dir.c_str(), W_OK) != 0) r->status = S_DB_READ;
  else remove_stale_temporaries(dir);  // what a killed session's commit left
  r->fs_type = file_system_type(dir.c_str(), -3);
  /* the object names: every usable entry name, then the mapped names */
  std::vector<std::string> names = dir_object_names(dir, r->fs_type, ev);
  /* a booted chapter keeps its objects in one packed file */
  std::string packed = dir + "/__Objects";
  if (access(packed.c_str(), F_OK) == 0) {
    r->object_map = db_objects_map(r, packed.c_str(), ev);
    r->name = const_cast<char *>(name.c_str());  // for the listing's warning; set_new_db keeps a copy
    s_object *mapped = object_table_strings(r, ev);
    r->name = nullptr;
    for (long k = 0; k < mapped->length; k++) names.push_back(mapped->value.Char[k]);
  }
  auto *pairs = new std::vector<std::string>();
  r->pairs = pairs;
  vorel_db::get_non_files(dir, r->fs_type, *pairs, ev);
  for (size_t k = 0; k < pairs->size(); k += 2) names.push_back((*pairs)[k]);
  long slot = set_new_db(nullptr, name.c_str(), purpose, pref, r, static_cast<long>(names.size()) + 16, ev);
  /* the table's record has taken the mapping and the pairs (and made a
   * path of its own): what is left of this one goes at the return */
  r->object_map = nullptr;
  r->pairs = nullptr;
  s_db_entry *e = db_table[slot];
  /* the database object of a directory database: its path */
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  s_object *o = alcvec(S_MODE_CHARACTER, 1, ev);
  o->value.Char[0] = c_s_cpy(dir.c_str(), ev);
  set_alloc(prev, ev);
  e->object = o;
  for (const std::string &nm : names)
    name_enter(make_name(nm.c_str(), ev), e->objects, -1, reinterpret_cast<s_index>(dummy_db_ptr), ev);
  fun_search_changed();
  return slot;
}

/* Opens the "S.so" beside a chapter's data directory, on an explicit
 * attach only.  A library that others could have changed (writable by
 * group or others) is refused; a loaded one is announced. */
void open_chapter_library(long slot, s_evaluator *ev) {
  s_db_entry *d = db_entry(slot);
  if (!d || d->type != S_DB_DIRECTORY || !d->path) return;
  std::string lib = d->path;
  size_t sl = lib.rfind('/');
  lib = (sl == std::string::npos ? std::string() : lib.substr(0, sl + 1)) + "S.so";
  struct stat st;
  if (stat(lib.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return; /* a missing file is no error */
  if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    S_warning_ev(ev, "not loading \"%s\": it is writable by group or others", lib.c_str());
    return;
  }
  d->library = dl_open_S_library(lib.c_str(), nullptr, ev);
  std::fprintf(stderr, "Loaded shared library \"%s\" of database \"%s\"\n", lib.c_str(), d->name);
}

/* Enters an in-memory database for a value that is not a directory name:
 * NULL gives an empty table database, a list with names an object database
 * holding a copy of each component under its name. */
long attach_object_db(s_object *what, const char *name, int purpose, s_evaluator *ev) {
  const char *who = name && *name ? name : nullptr;
  if (what->mode == S_MODE_NULL || (!s_has_components(what->mode) && what->Class && what->Class->name &&
                                    !std::strcmp(what->Class->name, "NULL")))
    return set_new_db(nullptr, name, purpose, n_db_alloc, nullptr, 50, ev);
  /* a list with attributes (a data frame made by structure()) is a database
   * of its data part's components */
  while (what->mode == S_MODE_STRUCTURE && what->length > 0 && what->value.tree[0] &&
         s_has_components(what->value.tree[0]->mode))
    what = what->value.tree[0];
  if (what->mode != S_MODE_LIST) {
    if (!s_has_components(what->mode)) {
      if (who)
        S_error_ev(ev, "Can't interpret \"%s\", of class \"%s\", as a database", who,
                   what->Class && what->Class->name ? what->Class->name : "");
      S_error_ev(ev, "Can't interpret as a database: %s", "(unknown reason)");
    }
    S_error_ev(ev, "Can't interpret as a database: %s", "need a list-like object");
  }
  for (long i = 0; i < what->length; i++) {
    s_object *c = what->value.tree[i];
    if (!c || !c->name || !*c->name)
      S_error_ev(ev, "Can't interpret as a database: %s", "names(object) not defined");
  }
  long slot = set_new_db(nullptr, name, purpose, n_db_alloc, nullptr, what->length + 16, ev);
  s_db_entry *d = db_table[slot];
  d->type = S_DB_OBJECT;
  /* the database object is a list of its objects, kept in step with the table */
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  s_object *list = copy_data(what, nullptr, ev);
  set_perm_ref(list, cons_frame, ev);
  for (long i = 0; i < list->length; i++) {
    s_object *copy = list->value.tree[i];
    s_name *nm = make_name(copy->name, ev);
    copy->name = const_cast<char *>(nm->text);
    name_enter(nm, d->objects, -1, reinterpret_cast<s_index>(copy), ev);
  }
  fun_search_changed();
  d->object = list;
  set_alloc(prev, ev);
  return slot;
}

/* Attaches a directory as the meta-data database of 0-based search
 * position target (-1: the session position), replacing the one there. */
long attach_meta_data(s_object *what, const char *name, long target, s_evaluator *ev) {
  if (target < -1 || target > ev->_end_search_data - 1)
    S_error_ev(ev, "Need to give a valid search position to attach meta- data");
  long data = target < 0 ? ev->_thread_data_index : ev->_search_data_index[target];
  s_db_entry *dd = db_entry(data);
  if (!dd || (dd->purpose != 0 && dd->purpose != 3))
    S_error_ev(ev, "Doesn't make sense to specify a \"%s\" database for a \"%s\" database (\"%s\")",
               s_db_purpose_strings[1], dd ? s_db_purpose_strings[dd->purpose] : "", dd ? dd->name : "");
  if (what->mode != S_MODE_CHARACTER || what->length != 1)
    S_error_ev(ev, "Can't interpret as a database: %s", "expected a single character string");
  std::string dir;
  if (!vorel_db::chapter_datadir(what->value.Char[0], 1, dir))
    S_error_ev(ev, "Can't interpret \"%s\" as a database: %s", what->value.Char[0], "not a valid S chapter directory");
  long slot = dir_attach(dir, name && *name ? name : what->value.Char[0], 1, ev->_end_search_data, ev);
  db_table[slot]->owner = dd->name;
  db_table[slot]->attach_count++;
  long &meta = target < 0 ? ev->_thread_meta_index : ev->_meta_data_index[target];
  long old = meta;
  meta = slot;
  if (s_db_entry *o = db_entry(old))
    if (old != slot && --o->attach_count < 1) delete_d_b(old, ev);
  return slot;
}

}  // namespace

s_db_entry *db_entry(long slot) {
  if (!db_table || slot < -1 || slot >= max_db) return nullptr;
  s_db_entry *e = db_table[slot];
  return e && e->type != S_DB_UNUSED ? e : nullptr;
}

void alloc_db_table(long n) {
  if (!table_base) {
    max_db = n > 50 ? n : 50;
    table_base = static_cast<s_db_entry **>(std::calloc(static_cast<size_t>(max_db) + 1, sizeof(*table_base)));
    db_table = table_base + 1;
    std::memset(&dummy_marker, 0, sizeof dummy_marker);
    dummy_db_ptr = &dummy_marker;
    return;
  }
  if (n < max_db) return;
  long cap = 2 * max_db > n + 1 ? 2 * max_db : n + 1;
  if (cap > 200000)
    S_error_ev(S_evaluator, "Looks like runaway database creation: %ld databases allocated!", max_db);
  s_db_entry **nb = static_cast<s_db_entry **>(std::calloc(static_cast<size_t>(cap) + 1, sizeof(s_db_entry *)));
  std::memcpy(nb, table_base, static_cast<size_t>(max_db + 1) * sizeof(*nb));
  std::free(table_base);
  table_base = nb;
  db_table = nb + 1;
  max_db = cap;
}

s_db_entry *new_d_b(int, s_evaluator *) {
  auto *r = new s_db_entry();
  r->path = const_cast<char *>("");
  r->status = S_DB_READWRITE;
  r->has_dictionary = 1;
  r->frame = S_FRAME_PERMANENT;
  return r;
}

long set_new_db(s_object *object, const char *name, int purpose, long slot, s_db_entry *record,
                long table_size, s_evaluator *ev) {
  alloc_db_table(0);
  s_db_entry *r = new s_db_entry();
  if (record)
    *r = *record;
  else {
    s_db_entry *t = new_d_b(1, ev);
    *r = *t;
    delete t;
    r->type = S_DB_TABLE;
  }
  // Until the table holds it, the new record is this call's: a warning
  // made an error (options(warn = 2)) gives it and its name table back.
  // What it shares with the caller's record stays the caller's.
  struct unentered_record {
    s_db_entry *r;
    ~unentered_record() {
      if (!r) return;
      name_tableDelete(r->objects, nullptr);
      delete r;
    }
  };
  r->purpose = purpose;
  r->objects = name_table_alloc(table_size > 8 ? table_size : 8, S_FRAME_PERMANENT, ev, 2.5);
  unentered_record pending{r};
  fun_search_changed();
  do {
    ++db_attach_tags;
  } while (db_attach_tags == 0 || tag_in_use(db_attach_tags));
  if (!r->tag) {
    r->tag = db_attach_tags;
    r->pid = static_cast<long>(getpid());
  }
  std::string nm = name && *name ? name : "#" + std::to_string(r->tag);
  for (long s = -1; s < n_db_alloc; s++)
    if (db_entry(s) && !std::strcmp(db_table[s]->name, nm.c_str()))
      S_warning_ev(ev, "a database with name \"%s\" already in search list: access by where=\"%s\" may not work",
                   nm.c_str(), nm.c_str());
  r->name = heap_text(nm);
  r->path = heap_text(r->path ? r->path : "");
  if (!r->id_name) {
    char b[80];
    std::snprintf(b, sizeof b, "%d:%lu,0x%lx", r->type, (unsigned long)r->tag, (unsigned long)r->pid);
    r->id_name = make_name(b, ev);
  }
  r->object = object;
  pending.r = nullptr;
  return set_new_db_table(r, slot, ev);
}

long set_new_db_table(s_db_entry *r, long slot, s_evaluator *ev) {
  /* choose the slot: the given one when free, else the highest free one */
  if (slot < -1 || slot >= n_db_alloc || db_entry(slot)) {
    slot = S_DB_NONE;
    for (long s = n_db_alloc - 1; s >= -1; s--)
      if (!db_entry(s)) {
        slot = s;
        break;
      }
    if (slot == S_DB_NONE) slot = n_db_alloc;
  }
  alloc_db_table(slot + 1);
  if (slot >= n_db_alloc) n_db_alloc = slot + 1;
  if (db_table[slot]) delete_d_b(slot, ev);
  db_table[slot] = r;
  db_table_enter(r, slot, 0, ev);
  return slot;
}

/* ---- the process-wide look-up tables of database records ---------------
 * Each gives slot + 2: db_id_table by attach tag, db_id_name_table by the
 * identity name, db_name_table by the interned database name. */
s_index_table *db_id_table = nullptr;
s_name_table *db_id_name_table = nullptr;
s_name_table *db_name_table = nullptr;

void db_table_enter(s_db_entry *r, long slot, int flag, s_evaluator *ev) {
  if (!r) return;
  if (flag == 0 || (r->type == S_DB_DIRECTORY && r->tag != 0)) {
    if (!db_id_table) db_id_table = index_table_alloc(50, S_FRAME_PERMANENT, ev, 2.0);
    if (!db_id_name_table) db_id_name_table = name_table_alloc(50, S_FRAME_PERMANENT, ev, 2.0);
    if (r->tag) index_enter(static_cast<s_index>(r->tag), db_id_table, -1, static_cast<s_index>(slot + 2), ev);
    if (r->id_name) {
      name_unhash(r->id_name, db_id_name_table, ev);
      name_enter(r->id_name, db_id_name_table, -1, static_cast<s_index>(slot + 2), ev);
    } else if (ev->_S_options && ev->_S_options->Check) {
      std::fprintf(stderr, "database has no id_name in db_table_enter (name=%s)\n", r->name ? r->name : "<no name>");
    }
  }
  if (r->name && *r->name) {
    if (!db_name_table) db_name_table = name_table_alloc(50, S_FRAME_PERMANENT, ev, 2.0);
    s_name *n = make_name(r->name, ev);
    name_unhash(n, db_name_table, ev);
    name_enter(n, db_name_table, -1, static_cast<s_index>(slot + 2), ev);
  }
}

/* Takes a record out of the look-up tables (the entries that still name its slot). */
void db_table_forget(s_db_entry *r, long slot, s_evaluator *ev) {
  if (!r) return;
  s_index mine = static_cast<s_index>(slot + 2);
  if (db_id_table && r->tag && index_lookup(static_cast<s_index>(r->tag), db_id_table, nullptr) == mine)
    index_unhash(static_cast<s_index>(r->tag), db_id_table, ev);
  if (db_id_name_table && r->id_name && name_lookup(r->id_name, db_id_name_table, nullptr) == mine)
    name_unhash(r->id_name, db_id_name_table, ev);
  if (db_name_table && r->name && *r->name) {
    s_name *n = make_name(r->name, ev);
    if (name_lookup(n, db_name_table, nullptr) == mine) name_unhash(n, db_name_table, ev);
  }
}

void init_searchCleanup(void) {
  if (db_name_table) name_tableDelete(db_name_table, nullptr);
  if (db_id_name_table) name_tableDelete(db_id_name_table, nullptr);
  if (db_id_table) index_tableDelete(db_id_table, nullptr);
  db_name_table = db_id_name_table = nullptr;
  db_id_table = nullptr;
}

void alloc_db_tableCleanup(void) {
  if (!table_base) return;
  for (long s = -1; s < max_db; s++)
    if (db_table[s]) delete_d_b(s, nullptr);
  std::free(table_base);
  table_base = nullptr;
  db_table = nullptr;
  max_db = 0;
  n_db_alloc = 0;
}

long db_slot_named(const char *name, s_evaluator *ev) {
  if (!db_name_table || !name || !*name) return S_DB_NONE;
  long v = static_cast<long>(name_lookup(make_name(name, ev), db_name_table, nullptr));
  if (v < 1) return S_DB_NONE;
  s_db_entry *d = db_entry(v - 2);
  return d && d->name && !std::strcmp(d->name, name) ? v - 2 : S_DB_NONE;
}

void delete_d_b(long slot, s_evaluator *ev) {
  if (!db_table || slot < -1 || slot >= max_db || !db_table[slot]) return;
  s_db_entry *r = db_table[slot];
  db_table_forget(r, slot, ev ? ev : S_evaluator);
  delete static_cast<std::vector<std::string> *>(r->pairs);
  objects_map_release(static_cast<s_objects_map *>(r->object_map));
  std::free(r->name);
  if (r->path && *r->path) std::free(r->path);
  delete r;
  db_table[slot] = nullptr;
  fun_search_changed();
  f_table_forget_db(slot, ev ? ev : S_evaluator);
}

/* ---- the reverse table of the search list ------------------------------
 * _search_db_table maps database slot + 2 to search position + 2, so that
 * the position of a database is found without scanning the list.  A
 * database on two positions has the one entered last; a look-up checks the
 * entry against the list and scans when they disagree. */

namespace {

s_index_table *search_table(s_evaluator *ev) {
  if (!ev->_search_db_table) ev->_search_db_table = index_table_alloc(20, S_FRAME_PERMANENT, ev, 2.0);
  return ev->_search_db_table;
}

void enter_position(long slot, long pos, s_evaluator *ev) {
  if (slot < -2 || slot == S_DB_NONE) return;
  index_enter(static_cast<s_index>(slot + 2), search_table(ev), -1, static_cast<s_index>(pos + 2), ev);
}

void forget_position(long slot, long pos, s_evaluator *ev) {
  if (slot < -2 || slot == S_DB_NONE || !ev->_search_db_table) return;
  if (index_lookup(static_cast<s_index>(slot + 2), ev->_search_db_table, nullptr) == static_cast<s_index>(pos + 2))
    index_unhash(static_cast<s_index>(slot + 2), ev->_search_db_table, ev);
}

}  // namespace

void shift_search_table(long first, long delta, s_evaluator *ev) {
  s_index_table *t = ev->_search_db_table;
  if (!t) return;
  std::vector<std::pair<s_index, s_index>> moved;
  long cursor = 0;
  s_index key, value;
  while (index_table_walk(t, &cursor, &key, &value))
    if (static_cast<long>(value) >= first + 2) moved.emplace_back(key, value);
  for (auto &kv : moved) index_enter(kv.first, t, -1, static_cast<s_index>(static_cast<long>(kv.second) + delta), ev);
}

void rebuild_search_table(s_evaluator *ev) {
  if (ev->_search_db_table) index_table_free(ev->_search_db_table, ev);
  ev->_search_db_table = nullptr;
  for (long i = 0; i < ev->_end_search_data; i++) {
    enter_position(ev->_search_data_index[i], i, ev);
    enter_position(ev->_meta_data_index[i], i, ev);
  }
}

long search_table_position(long slot, int data_only, s_evaluator *ev) {
  if (slot == S_DB_NONE || slot < -2) return S_DB_NONE;
  auto at = [&](long i) {
    return ev->_search_data_index[i] == slot || (!data_only && ev->_meta_data_index[i] == slot);
  };
  if (ev->_search_db_table) {
    long v = static_cast<long>(index_lookup(static_cast<s_index>(slot + 2), ev->_search_db_table, nullptr));
    if (v >= 2 && v - 2 < ev->_end_search_data && at(v - 2)) return v - 2;
  }
  if (data_only) {
    for (long i = ev->_end_search_data - 1; i >= 0; i--)
      if (at(i)) return i;
  } else {
    for (long i = 0; i < ev->_end_search_data; i++)
      if (at(i)) return i;
  }
  return S_DB_NONE;
}

/* What the evaluator's caches hold from a search position goes stale when
 * the position's databases are attached or detached: the function table is
 * adjusted, cached old-style methods are dropped when a data database
 * (regular or search purpose) comes or goes, and a meta-data database's
 * generics, groups and classes are handled by db_adjust_methods. */
void db_position_actions(long pos, long data_slot, long meta_slot, int attaching, s_evaluator *ev) {
  adjust_f_table_at(pos, attaching, ev);
  s_db_entry *d = db_entry(data_slot);
  if (d && (d->purpose == 0 || (attaching && d->purpose == 3))) uncache_all_methods(ev);
  s_db_entry *m = db_entry(meta_slot);
  if (m && m->purpose == 1 && m != d) db_adjust_methods(meta_slot, attaching, ev);
}

void db_attach_actions(long slot, s_evaluator *ev) {
  long p = search_table_position(slot, 0, ev);
  if (p == S_DB_NONE) return;
  s_db_entry *d = db_entry(slot);
  if (d && d->purpose == 1) db_position_actions(p, S_DB_NONE, slot, 1, ev);
  else db_position_actions(p, slot, S_DB_NONE, 1, ev);
}

void db_detach_actions(long slot, s_evaluator *ev) {
  long p = search_table_position(slot, 0, ev);
  if (p == S_DB_NONE) return;
  s_db_entry *d = db_entry(slot);
  if (d && d->purpose == 1) db_position_actions(p, S_DB_NONE, slot, 0, ev);
  else db_position_actions(p, slot, S_DB_NONE, 0, ev);
}

void insert_search_index(long pos, long data_slot, long meta_slot, s_evaluator *ev) {
  fun_search_changed();
  if (pos < 0) {
    if (S_init_completed) S_error_ev(ev, "You can't reset the session data bases?");
    S_clear_function_cache_table();
    ev->_thread_data_index = data_slot;
    ev->_thread_meta_index = meta_slot;
    session_data_index = data_slot;
    session_meta_index = meta_slot;
    return;
  }
  grow_search(ev, ev->_end_search_data + 1);
  if (pos > ev->_end_search_data) pos = ev->_end_search_data;
  for (long i = ev->_end_search_data; i > pos; i--) {
    ev->_search_data_index[i] = ev->_search_data_index[i - 1];
    ev->_meta_data_index[i] = ev->_meta_data_index[i - 1];
  }
  ev->_search_data_index[pos] = data_slot;
  ev->_meta_data_index[pos] = meta_slot;
  ev->_end_search_data++;
  if (pos < ev->_end_search_data - 1) shift_search_table(pos, 1, ev);
  enter_position(data_slot, pos, ev);
  enter_position(meta_slot, pos, ev);
  if (s_db_entry *d = db_entry(data_slot)) d->attach_count++;
  if (s_db_entry *m = db_entry(meta_slot)) m->attach_count++;
  db_position_actions(pos, data_slot, meta_slot, 1, ev);
}

void remove_search_index(long pos, s_evaluator *ev) {
  fun_search_changed();
  if (pos < 0 || pos >= ev->_end_search_data) return;
  db_position_actions(pos, ev->_search_data_index[pos], ev->_meta_data_index[pos], 0, ev);
  forget_position(ev->_search_data_index[pos], pos, ev);
  forget_position(ev->_meta_data_index[pos], pos, ev);
  bool last = pos == ev->_end_search_data - 1;
  for (long i = pos; i + 1 < ev->_end_search_data; i++) {
    ev->_search_data_index[i] = ev->_search_data_index[i + 1];
    ev->_meta_data_index[i] = ev->_meta_data_index[i + 1];
  }
  ev->_end_search_data--;
  if (!last) shift_search_table(pos, -1, ev);
  /* a database also at another position keeps an entry there */
  for (long i = 0; i < ev->_end_search_data; i++) {
    long d = ev->_search_data_index[i], m = ev->_meta_data_index[i];
    if (d >= -2 && ev->_search_db_table && !index_lookup(static_cast<s_index>(d + 2), ev->_search_db_table, nullptr))
      enter_position(d, i, ev);
    if (m >= -2 && m != S_DB_NONE && ev->_search_db_table &&
        !index_lookup(static_cast<s_index>(m + 2), ev->_search_db_table, nullptr))
      enter_position(m, i, ev);
  }
}

long pos_search(long slot, s_evaluator *ev) {
  if (slot < 0) return -1;
  long p = search_table_position(slot, 1, ev);
  return p == S_DB_NONE ? -1 : p;
}

void init_session_db(s_evaluator *ev) {
  alloc_db_table(0);
  n_db_alloc = -1;
  session_data_index = set_new_db(nullptr, "Session_DB", 0, -1, nullptr, 50, ev);
  db_table[session_data_index]->frame = 0;
  session_meta_index = set_new_db(nullptr, "Session_MetaData", 1, 0, nullptr, 50, ev);
  db_table[session_meta_index]->owner = db_table[session_data_index]->name;
  /* the session databases of a new search list (set directly: making them
   * is this routine's work, while a later change through
   * insert_search_index is refused once start-up is complete) */
  ev->_thread_data_index = session_data_index;
  ev->_thread_meta_index = session_meta_index;
  fun_search_changed();
  S_clear_function_cache_table();
}

namespace {

/* One chapter of the standard search list. */
struct chapter_entry {
  std::string path, name;
  bool required, readonly;
};

/* The standard search list: the working data (the chapter being booted,
 * else the ".Data" directory of the current directory when there is one,
 * so that objects assigned at the prompt are kept between sessions, else an
 * in-memory database), then the library chapters.  With `announce` the
 * working chapter gets its "__Meta" and an overriding SV4_SEARCH_PATH is
 * warned about: that is for the start of a session, not for a reload
 * that only asks which chapters are the standard ones. */
std::vector<chapter_entry> standard_chapters(bool announce, s_evaluator *ev) {
  std::vector<chapter_entry> list;
  // No start-up script attaches the user's chapter later, and attach()
  // would refuse one without "__Meta" at position 1, so it is taken here.
  if (booting_S)
    list.push_back({".", ".", true, false});
  else if (is_dir(".Data") && access(".Data", W_OK) == 0) {
    // Class and method definitions made at the prompt go to the working
    // chapter's meta-data: without its "__Meta" they would last only for
    // the session while the objects of those classes are kept.
    if (announce && !is_dir(".Data/__Meta")) (void)mkdir(".Data/__Meta", 0777);
    list.push_back({".", ".Data", true, false});
  }
  else {
    // A ".Data" the session may not write would lose every assignment
    // without a word: the user is told that they last for the session.
    if (announce && is_dir(".Data")) {
      int e = access(".Data", W_OK) == 0 ? 0 : errno;
      S_warning_ev(ev, "working data \".Data\" cannot be written (%s): objects assigned are kept for this session only",
                   std::strerror(e ? e : EACCES));
    } else if (announce && access(".Data", F_OK) == 0) {
      // so is one whose ".Data" is a file or other non-folder
      S_warning_ev(ev, "working data \".Data\" is not a folder: objects assigned are kept for this session only");
    }
    list.push_back({"", "<Temporary Working Data>", true, false});
  }
  if (const char *sp = std::getenv("SV4_SEARCH_PATH")) {
    if (announce) S_warning_ev(ev, "Overriding standard library attachments with %s", "SV4_SEARCH_PATH");
    std::string s = sp;
    size_t start = 0;
    while (list.size() < 6 && start <= s.size()) {
      size_t e = s.find(':', start);
      std::string p = s.substr(start, e == std::string::npos ? std::string::npos : e - start);
      start = e == std::string::npos ? s.size() + 1 : e + 1;
      if (p.size() >= 6 && p.compare(p.size() - 6, 6, "/.Data") == 0) p.resize(p.size() - 6);
      while (p.size() > 1 && p.back() == '/') p.pop_back();
      if (p.empty()) continue;
      size_t sl = p.rfind('/');
      list.push_back({p, sl == std::string::npos ? p : p.substr(sl + 1), true, true});
    }
  } else {
    for (const char *lib : {"tovan", "stat", "data", "trellis", "main"})
      list.push_back({library_path(lib, ev), lib, std::strcmp(lib, "trellis") != 0, true});
  }
  return list;
}

[[noreturn]] void required_chapter_missing(const std::string &path) {
  std::string msg = "internal error: couldn't attach required database \"" + path + "\"";
  S_terminate(msg.c_str());
}

}  // namespace

void set_search(s_evaluator *ev) {
  std::vector<chapter_entry> list = standard_chapters(true, ev);
  for (long k = static_cast<long>(list.size()) - 1; k >= 0; k--) {
    const chapter_entry &e = list[k];
    long res[2] = {S_DB_NONE, S_DB_NONE};
    if (!e.path.empty()) {
      // A required chapter that cannot be attached ends the session: a
      // session without its library would only fail later, and a batch job
      // must see the failure in its exit status.
      if (!is_dir(chapter_data_dir(e.path))) {
        if (e.required) required_chapter_missing(e.path);
        continue;
      }
      std::string dir = chapter_data_dir(e.path);
      try {
        res[0] = dir_attach(dir, e.name, 0, n_db_alloc, ev);
      } catch (s_unwind &) {
        if (e.required) required_chapter_missing(e.path);
        continue;
      }
      if (k == 0 && db_table[res[0]]->status == S_DB_READ)
        S_error_ev(ev, "Database \"%s\" has no write permission; can't be the working database", e.path.c_str());
      std::string meta = vorel_db::chapter_meta_dir(dir, e.path);
      if (!meta.empty()) {
        res[1] = dir_attach(meta, meta, 1, n_db_alloc, ev);
        db_table[res[1]]->owner = db_table[res[0]]->name;
      }
    } else {
      res[0] = set_new_db(nullptr, e.name.c_str(), 0, n_db_alloc, nullptr, 50, ev);
    }
    insert_search_index(0, res[0], res[1], ev);
    for (long s : res) {
      s_db_entry *d = db_entry(s);
      if (!d) continue;
      if (e.required) d->required = 1;
      if (e.readonly) d->status = S_DB_READ;
    }
  }
}

namespace {

[[noreturn]] void reload_failed(const char *format, const char *a, const char *b = "") {
  char buf[PATH_MAX + 400];
  std::snprintf(buf, sizeof buf, format, a, b);
  S_terminate(buf);
}

/* The record of a directory database as the dump names it: its object
 * names are known (not read yet); status, naming kind and name mapping
 * come from the directory as it is now. */
s_db_entry *reload_directory(s_object *obj, const char *name, s_evaluator *ev) {
  long m = obj->length - 2;
  std::string dir = obj->value.Char[m] ? obj->value.Char[m] : "";
  s_db_entry *r = new_d_b(1, ev);
  r->type = S_DB_DIRECTORY;
  r->path = heap_text(dir);
  std::string id = dir_identity(dir);
  if (!id.empty()) r->id_name = make_name(id.c_str(), ev);
  if (access(dir.c_str(), R_OK | X_OK) != 0)
    S_warning_ev(ev, "database \"%s\" of the reloaded session: no %s permission on \"%s\"", name, "read/search",
                 dir.c_str());
  if (access(dir.c_str(), W_OK) != 0) r->status = S_DB_READ;
  r->fs_type = file_system_type(dir.c_str(), -3);
  auto *pairs = new std::vector<std::string>();
  vorel_db::get_non_files(dir, r->fs_type, *pairs, ev);
  r->pairs = pairs;
  r->objects = name_table_alloc(m + 16, S_FRAME_PERMANENT, ev, 2.5);
  std::string packed = dir + "/__Objects";
  if (access(packed.c_str(), F_OK) == 0) r->object_map = db_objects_map(r, packed.c_str(), ev);
  for (long k = 0; k < m; k++) {
    const char *nm = obj->value.Char[k];
    if (nm && *nm) name_enter(make_name(nm, ev), r->objects, -1, reinterpret_cast<s_index>(dummy_db_ptr), ev);
  }
  return r;
}

/* The record of an in-memory database from the named list of its objects. */
s_db_entry *reload_table(s_object *obj, int type, s_evaluator *ev) {
  s_db_entry *r = new_d_b(1, ev);
  r->type = type;
  r->objects = name_table_alloc(obj->length + 16, S_FRAME_PERMANENT, ev, 2.5);
  std::vector<s_object *> kept;
  for (long k = 0; k < obj->length; k++) {
    s_object *el = obj->value.tree[k];
    if (!el || !el->name || !*el->name) continue;
    s_name *nm = make_name(el->name, ev);
    s_object *copy = copy_data(el, nullptr, ev);
    copy->name = const_cast<char *>(nm->text);
    set_perm_ref(copy, cons_frame, ev);
    name_enter(nm, r->objects, -1, reinterpret_cast<s_index>(copy), ev);
    kept.push_back(copy);
  }
  if (type == S_DB_OBJECT) {
    s_object *list = alcvec(S_MODE_LIST, static_cast<long>(kept.size()), ev);
    for (size_t k = 0; k < kept.size(); k++) list->value.tree[k] = kept[k];
    set_perm_ref(list, cons_frame, ev);
    r->object = list;
  }
  return r;
}

}  // namespace

void reload_search(s_evaluator *ev) {
  if (!reload_codes || !reload_ids || !reload_names || !reload_objects || !reload_indexes)
    S_terminate("internal error: reload_search called but no reload info. set up");
  const char *file = CmdArgs.reload_file ? CmdArgs.reload_file : "";
  alloc_db_table(0);
  n_db_alloc = -1;
  long n = reload_codes->length - 5;
  const s_int *codes = reload_codes->value.Long;
  /* the standard chapters keep their flags: required, and read-only libraries */
  std::vector<chapter_entry> standard = standard_chapters(false, ev);
  auto standard_entry = [&](const char *path) -> const chapter_entry * {
    for (const chapter_entry &e : standard)
      if (!e.path.empty() && is_dir(chapter_data_dir(e.path)) && chapter_data_dir(e.path) == path) return &e;
    return nullptr;
  };
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  for (long i = 0; i < n; i++) {
    long code = codes[5 + i];
    if (code < 0) continue;
    s_object *obj = reload_objects->value.tree[i];
    const char *name = reload_names->value.Char[i + 1] ? reload_names->value.Char[i + 1] : "";
    if (code == 0) {
      /* variables of a frame that belongs to no database: only the session
       * frame can hold such here */
      if (i == 0 && obj->mode == S_MODE_LIST)
        for (long k = 0; k < obj->length; k++) {
          s_object *el = obj->value.tree[k];
          if (el && el->name && *el->name)
            set_in_frame(S_FRAME_SESSION, copy_data(el, nullptr, ev), make_name(el->name, ev), ev);
        }
      continue;
    }
    long slot;
    int purpose, type;
    db_dump_decode(code, &slot, &purpose, &type);
    if (code < 48 || slot >= 200000 || purpose > 6 || type == S_DB_UNUSED || db_entry(slot))
      reload_failed("internal error: bad codes object on reload file \"%s\"", file);
    s_db_entry *r;
    if (type == S_DB_DIRECTORY) {
      if (obj->mode != S_MODE_CHARACTER || obj->length < 2)
        reload_failed("internal error: directory \"%s\" names dumped as \"%s\"", name,
                      obj->Class && obj->Class->name ? obj->Class->name : "");
      r = reload_directory(obj, name, ev);
      if (const chapter_entry *e = standard_entry(r->path)) {
        r->required = e->required;
        if (e->readonly) r->status = S_DB_READ;
      }
    } else {
      if (obj->mode != S_MODE_LIST) reload_failed("internal error: bad databse objects on reload file \"%s\"", file);
      r = reload_table(obj, type, ev);
    }
    r->purpose = purpose;
    r->tag = reload_ids->value.Long[2 * i];
    r->pid = reload_ids->value.Long[2 * i + 1];
    r->name = heap_text(*name ? std::string(name) : "#" + std::to_string(r->tag));
    r->frame = i == 0 ? S_FRAME_SESSION : S_FRAME_PERMANENT;
    if (!r->id_name) {
      char b[80];
      std::snprintf(b, sizeof b, "%d:%lu,0x%lx", r->type, (unsigned long)r->tag, (unsigned long)r->pid);
      r->id_name = make_name(b, ev);
    }
    alloc_db_table(slot + 1);
    if (slot >= n_db_alloc) n_db_alloc = slot + 1;
    db_table[slot] = r;
    if (r->tag > db_attach_tags) db_attach_tags = r->tag;
  }
  set_alloc(prev, ev);
  /* the counter goes on from where the dumped session left it */
  if (codes[0] > db_attach_tags) db_attach_tags = codes[0];
  /* the search list: the session position, then each position in order */
  const s_int *idx = reload_indexes->value.Long;
  long npos = reload_indexes->length / 2;
  for (long k = 0; k < 2 * npos; k++)
    if (idx[k] != S_DB_NONE && !db_entry(idx[k]))
      reload_failed("internal error: bad stored database index on reload file \"%s\"", file);
  if (!db_entry(idx[0]) || codes[3] != idx[0] || codes[4] != idx[1])
    reload_failed("internal error: bad codes object on reload file \"%s\"", file);
  session_data_index = idx[0];
  session_meta_index = idx[1];
  ev->_end_search_data = 0;
  rebuild_search_table(ev);
  for (long k = 0; k < npos; k++) {
    long data = idx[2 * k], meta = idx[2 * k + 1];
    insert_search_index(k - 1, data, meta, ev);
    s_db_entry *d = db_entry(data), *m = db_entry(meta);
    if (d && m) {
      m->owner = d->name;
      if (d->required) m->required = 1;
      if (d->status == S_DB_READ && standard_entry(d->path)) m->status = S_DB_READ;
    }
    /* a chapter attached in the session gets its compiled code again */
    if (k >= 1 && d && d->type == S_DB_DIRECTORY && !standard_entry(d->path)) open_chapter_library(data, ev);
  }
  fun_search_changed();
  S_clear_function_cache_table();
}

void compact_frame0(void) {
  S_warning_ev(S_evaluator, "internal problem:  calling the defunct routine compact_frame0");
}

void DB_UnLock(void) {}

void re_set_precious(s_object *, int) {}

void init_search(s_evaluator *ev) {
  init_object_headers();
  alloc_db_table(0);
  if (CmdArgs.reload_file) {
    if (session_data_index == S_DB_NONE) reload_search(ev);
  } else {
    if (session_data_index == S_DB_NONE) init_session_db(ev);
    if (ev->_end_search_data == 0) set_search(ev);
  }
  /* the class system finishes its built-in classes once definitions can be
   * found (when the class system is part of the program) */
  if (classes_init2) classes_init2(ev);
  init_C_specials();
  setup_db_calls(ev);
  /* stored options of the libraries replace the built-in defaults */
  if (!booting_S) {
    // A damaged ".Options" file (cut short, not an object) is said to be
    // unreadable; the session starts with the defaults.
    s_object *stored = nullptr;
    try {
      struct soft {
        soft() { read_failures_soft++; }
        ~soft() { read_failures_soft--; }
      } guard;
      stored = read_data(make_name(".Options", ev), 1, 1, 1, -2, 0, ev);
    } catch (s_read_failure &f) {
      std::fprintf(stderr, "Warning: the options stored in \".Options\" cannot be read (%s): the defaults are used\n",
                   f.message.c_str());
    }
    if (s_object *o = stored) {
      if (s_has_components(o->mode)) {
        // A stored setting refused (a user's ".Options" in the working
        // data, say) is reported; the session still starts.
        try {
          set_options(o, ev);
        } catch (s_unwind &) {
          std::fputs("Warning: options stored in \".Options\" were set only up to the one refused "
                     "(the rest keep their defaults)\n",
                     stderr);
        }
      }
    }
    options_from_environment(ev);
  }
}

long database_position(s_object *where, int mode, int purpose, s_evaluator *ev) {
  bool strict = mode == 0;
  long slot = S_DB_NONE;
  if (!where) return S_DB_NONE;
  if (where->Class && where->Class->name && !std::strcmp(where->Class->name, "attached")) {
    long r = attach_position(where, mode != 0, ev);
    slot = r >= 0 ? r - 1 : S_DB_NONE;
  } else if (where->mode == S_MODE_CHARACTER && where->length >= 1) {
    std::string s = where->value.Char[0];
    slot = db_slot_named(s.c_str(), ev);
    for (long k = -1; slot == S_DB_NONE && k < n_db_alloc; k++)
      if (db_entry(k) && s == db_table[k]->name) slot = k;
    if (slot == S_DB_NONE && is_dir(chapter_data_dir(s))) {
      std::string id = dir_identity(chapter_data_dir(s));
      for (long k = -1; k < n_db_alloc; k++)
        if (db_entry(k) && db_table[k]->id_name && id == db_table[k]->id_name->text) {
          slot = k;
          break;
        }
    }
    if (slot == S_DB_NONE && mode != 1 && is_dir(chapter_data_dir(s))) {
      /* attach for this use only */
      slot = dir_attach(chapter_data_dir(s), s, 4, n_db_alloc, ev);
      set_temp_db(slot, ev);
      db_table[slot]->purpose = purpose;
    }
  } else if (!s_has_components(where->mode) && where->length >= 1 &&
             (where->mode == S_MODE_INTEGER || where->mode == S_MODE_NUMERIC ||
              where->mode == S_MODE_LOGICAL)) {
    double v = where->mode == S_MODE_NUMERIC ? where->value.Double[0]
                                             : static_cast<double>(where->value.Long[0]);
    bool na = where->mode == S_MODE_NUMERIC ? v != v : where->value.Long[0] == S_INT_NA;
    if (na) {
      if (strict) S_error_ev(ev, "Can't interpret new database as object, name, or number");
      return S_DB_NONE;
    }
    long p = static_cast<long>(v);
    if (p < 0 || p > ev->_end_search_data) {
      if (strict) S_error_ev(ev, "Need a number between 0 and %ld; got %ld", ev->_end_search_data, p);
      return S_DB_NONE;
    }
    if (purpose == 2) {
      if (strict) S_error_ev(ev, "numeric position not meaningful for a %s-type database", "help");
      return S_DB_NONE;
    }
    if (purpose == 1) {
      slot = p == 0 ? ev->_thread_meta_index : ev->_meta_data_index[p - 1];
      if (slot == S_DB_NONE && strict) S_error_ev(ev, "No meta data for database %ld", p);
    } else {
      slot = p == 0 ? ev->_thread_data_index : ev->_search_data_index[p - 1];
    }
  } else if (!s_has_components(where->mode)) {
    if (strict) S_error_ev(ev, "Can't interpret new database as object, name, or number");
    return S_DB_NONE;
  }
  if (slot != S_DB_NONE && purpose == 1 && db_entry(slot) && db_table[slot]->purpose != 1) {
    long pos = pos_search(slot, ev);
    long meta = pos >= 0 ? ev->_meta_data_index[pos] : (slot == ev->_thread_data_index ? ev->_thread_meta_index : S_DB_NONE);
    if (meta == S_DB_NONE && strict) S_error_ev(ev, "Database %s has no meta-data", db_table[slot]->name);
    slot = meta;
  }
  return slot < -1 || slot == S_DB_NONE ? S_DB_NONE : slot + 1;
}

int chapter_attach(s_object *what, const char *name, long slot_preference, const char *,
                   int quiet, s_object *, long *result, s_evaluator *ev) {
  result[0] = result[1] = S_DB_NONE;
  if (!what || what->mode != S_MODE_CHARACTER || what->length != 1) {
    if (quiet) return 0;
    S_error_ev(ev, "Can't interpret as a database: %s", "expected a single character string");
  }
  std::string p = what->value.Char[0];
  std::string dir = chapter_data_dir(p);
  std::string nm = name && *name ? name : p;
  if (!is_dir(dir)) {
    if (quiet) return 0;
    S_error_ev(ev, "Can't interpret \"%s\" as a database: %s", nm.c_str(), "not a valid S chapter directory");
  }
  std::string meta = vorel_db::chapter_meta_dir(dir, p);
  if (slot_preference == 0 && meta.empty())
    S_error_ev(ev, "Cannot attach SV3 database %s in position 1 (no __Meta subdirectory)\nUse convertOldLibrary to convert databases",
               nm.c_str());
  result[0] = dir_attach(dir, nm, 0, n_db_alloc, ev);
  if (!meta.empty()) {
    // a meta-data directory that cannot be attached takes its chapter's
    // new record (and mapping) with it: the attach fails as a whole
    try {
      result[1] = dir_attach(meta, meta, 1, n_db_alloc, ev);
    } catch (...) {
      delete_d_b(result[0], ev);
      result[0] = S_DB_NONE;
      throw;
    }
    db_table[result[1]]->owner = db_table[result[0]]->name;
  }
  return 1;
}

long attach_directory(const char *path, const char *name, long position, s_evaluator *ev) {
  db_attaching_mark attaching;
  if (position == 1) flush_data(0, ev);
  /* a position of 0 or below names no place on the list: the chapter goes
   * second, never in the working data's place */
  long target = position < 1 ? 1 : position - 1;
  if (target > ev->_end_search_data) target = ev->_end_search_data;
  /* a chapter already attached is not attached again */
  std::string id = dir_identity(chapter_data_dir(path));
  for (long k = -1; k < n_db_alloc; k++)
    if (db_entry(k) && db_table[k]->type == S_DB_DIRECTORY && db_table[k]->id_name &&
        !id.empty() && id == db_table[k]->id_name->text && db_table[k]->purpose != 1) {
      if (name && *name && std::strcmp(db_table[k]->name, name))
        S_warning_ev(ev, "directory \"%s\" already attached as \"%s\"", path, name);
      /* one attached only for a lookup is now attached for good: it takes
       * its place on the search list like any new chapter */
      if (db_table[k]->temporary && db_table[k]->attach_count == 0 && pos_search(k, ev) < 0) {
        db_table[k]->purpose = 0;
        insert_search_index(target, k, S_DB_NONE, ev);
      }
      db_table[k]->temporary = 0;
      return k;
    }
  s_object *what = alcvec(S_MODE_CHARACTER, 1, ev);
  what->value.Char[0] = const_cast<char *>(path);
  long res[2];
  chapter_attach(what, name, target, "", 0, nullptr, res, ev);
  if (target == 0 && db_entry(res[0])->status == S_DB_READ) {
    delete_d_b(res[0], ev);
    if (res[1] != S_DB_NONE) delete_d_b(res[1], ev);
    S_error_ev(ev, "Database \"%s\" has no write permission; can't be the working database",
               name && *name ? name : path);
  }
  insert_search_index(target, res[0], res[1], ev);
  open_chapter_library(res[0], ev);
  return res[0];
}

void detach_position(long position, s_evaluator *ev) {
  db_attaching_mark attaching;
  if (position < 1 || position > ev->_end_search_data)
    S_error_ev(ev, "%ld not a valid position to detach", position);
  long slot = ev->_search_data_index[position - 1];
  s_db_entry *d = db_entry(slot);
  /* the working data's own test comes first: a read-only next chapter
   * could not take its place, whatever the working data is */
  if (position == 1) {
    s_db_entry *next = ev->_end_search_data > 1 ? db_entry(ev->_search_data_index[1]) : nullptr;
    if (next && next->status == S_DB_READ)
      S_error_ev(ev, "can't detach working data; next chapter (\"%s\") is readonly", next->name);
  }
  if (d && d->required && d->type == S_DB_DIRECTORY)
    S_error_ev(ev, "database \"%s\" can't be detached: S needs it to run properly", d->name);
  if (position == 1) flush_data(0, ev);
  long meta = ev->_meta_data_index[position - 1];
  /* the last reference to a modified object database saves it first */
  if (d && d->attach_count <= 1 && d->purpose != 6) db_save(slot, nullptr, ev);
  remove_search_index(position - 1, ev);
  for (long s : {slot, meta}) {
    s_db_entry *e = db_entry(s);
    if (e && --e->attach_count < 1) delete_d_b(s, ev);
  }
}

s_object *attached_object(long slot, s_evaluator *ev) {
  s_db_entry *d = db_entry(slot);
  s_object *r = alcvec(S_MODE_LIST, 3, ev);
  s_object *nm = alcvec(S_MODE_CHARACTER, 1, ev);
  nm->value.Char[0] = d ? d->name : s_empty_string;
  s_object *cl = alcvec(S_MODE_CHARACTER, 1, ev);
  cl->value.Char[0] = const_cast<char *>(d && d->type == S_DB_DIRECTORY ? "character" : "NULL");
  s_object *id = alcvec(S_MODE_INTEGER, 3, ev);
  id->value.Long[0] = d ? d->tag : 0;
  id->value.Long[1] = d ? d->pid : 0;
  id->value.Long[2] = slot;
  s_object *parts[3] = {nm, cl, id};
  for (int i = 0; i < 3; i++) {
    incr_ref_count(parts[i], 0, nullptr, ev);
    r->value.tree[i] = parts[i];
  }
  r->Class = make_s_class("attached", 1, ev);
  return r;
}

void set_db_status(long db, int status, s_evaluator *ev) {
  s_db_entry *d = db_entry(db);
  if (!d) return;
  if (status != S_DB_READ && d->type == S_DB_DIRECTORY && access(d->path, W_OK) != 0)
    S_error_ev(ev, "can't set status of \"%s\": no write permission", d->path);
  d->status = status;
}

s_object *S_database(s_object *, s_object *args, s_evaluator *ev) {
  long n = args ? args->length : 0;
  lock_db_list(ev);
  struct unlock {
    s_evaluator *ev;
    ~unlock() { unlock_db_list(ev); }
  } u{ev};
  switch (ev->_sys_index) {
    case 0: {
      if (n < 4) S_error_ev(ev, ".Internal needs 4 args, got %ld", n);
      db_attaching_mark attaching;
      s_object *what = s_el(args, 0);
      s_object *po = s_el(args, 1);
      long pos = po->mode == S_MODE_CHARACTER && po->length >= 1
                     ? chapter_name_position(po->value.Char[0], ev)
                     : long_value(po, nullptr, ev);
      s_object *nmo = s_el(args, 2);
      const char *nm = nmo->mode == S_MODE_CHARACTER && nmo->length >= 1 ? nmo->value.Char[0] : "";
      long purpose = long_value(s_el(args, 3), nullptr, ev);
      if ((purpose > 4 && purpose != 7) || purpose < 0)
        S_error_ev(ev, "%d is not one of the known codes for purpose", (int)purpose + 1);
      if (purpose == 2 || purpose == 3) S_error_ev(ev, "internal error: bad code for database purpose");
      long target = pos < 1 ? 1 : pos - 1;  // 0 or below: second, as for a chapter
      if (target > ev->_end_search_data) target = ev->_end_search_data;
      long slot;
      if (purpose == 1) {
        slot = attach_meta_data(what, nm, pos - 1, ev);
      } else if (what->mode == S_MODE_CHARACTER) {
        if (what->length != 1)
          S_error_ev(ev, "Can't interpret as a database: %s", "expected a single character string");
        if (purpose == 4 || purpose == 7) {
          if (pos - 1 >= 0 && pos - 1 < ev->_end_search_data)
            S_error_ev(ev, "not meaningful to give a position argument for a \"%s\" database",
                       purpose == 4 ? s_db_purpose_strings[4] : "7");
          std::string dir = chapter_data_dir(what->value.Char[0]);
          if (!is_dir(dir))
            S_error_ev(ev, "Can't interpret \"%s\" as a database: %s", *nm ? nm : what->value.Char[0],
                       "not a valid S chapter directory");
          slot = dir_attach(dir, *nm ? nm : what->value.Char[0], static_cast<int>(purpose), n_db_alloc, ev);
          db_table[slot]->attach_count++;
        } else {
          slot = attach_directory(what->value.Char[0], nm, pos, ev);
        }
      } else {
        /* an in-memory database: NULL makes an empty table, a named list
         * an object database holding its components */
        slot = attach_object_db(what, nm, static_cast<int>(purpose), ev);
        if (purpose == 4 || purpose == 7) {
          db_table[slot]->attach_count++;
        } else {
          if (target == 0) flush_data(0, ev);
          insert_search_index(target, slot, S_DB_NONE, ev);
        }
      }
      return attached_object(slot, ev);
    }
    case 1: {
      if (n < 1) S_error_ev(ev, "no argument to .Internal");
      s_object *w = s_el(args, 0);
      long p1 = database_position(w, 1, 0, ev);
      long pos = p1 > 0 ? pos_search(p1 - 1, ev) : -1;
      if (pos < 0) {
        if (w->Class && w->Class->name && !std::strcmp(w->Class->name, "attached")) {
          s_object *nm = s_has_components(w->mode) && w->length >= 1 ? w->value.tree[0] : nullptr;
          S_warning_ev(ev, "attached database \"%s\" no longer attached",
                       nm && nm->mode == S_MODE_CHARACTER && nm->length >= 1 ? nm->value.Char[0] : "");
          return S_void;
        }
        if (w->mode == S_MODE_CHARACTER && w->length >= 1) {
          S_warning_ev(ev, "database \"%s\" doesn't match an attached chapter", w->value.Char[0]);
          return S_void;
        }
        S_error_ev(ev, "%ld not a valid position to detach", long_value(w, nullptr, ev));
      }
      detach_position(pos + 1, ev);
      return blt_in_NULL;
    }
    case 3: {
      long purpose = n >= 1 ? long_value(s_el(args, 0), nullptr, ev) : 0;
      if (purpose > 4 && purpose != 7) S_error_ev(ev, "%d is not one of the known codes for purpose", (int)purpose);
      s_object *r = alcvec(S_MODE_CHARACTER, ev->_end_search_data, ev);
      for (long i = 0; i < ev->_end_search_data; i++) {
        long s = purpose == 0 ? ev->_search_data_index[i] : purpose == 1 ? ev->_meta_data_index[i] : S_DB_NONE;
        s_db_entry *d = db_entry(s);
        r->value.Char[i] = d ? d->name : s_empty_string;
      }
      return r;
    }
    case 4: {
      if (n < 3) S_error_ev(ev, "Need 3 arguments (where, name, force)");
      long p = database_position(s_el(args, 0), 0, 0, ev);
      s_db_entry *d = p == S_DB_NONE ? nullptr : db_entry(p - 1);
      if (!d) S_error_ev(ev, "invalid database for where argument");
      bool force = logical_value(s_el(args, 2), nullptr, ev) == 1;
      if (!force && d->status != S_DB_MODIFIED) return blt_in_FALSE;
      set_db_status(p - 1, S_DB_MODIFIED, ev);
      s_object *nmo = s_el(args, 1);
      const char *nm = nmo->mode == S_MODE_CHARACTER && nmo->length >= 1 ? nmo->value.Char[0] : "";
      db_save(p - 1, *nm ? nm : nullptr, ev);
      return blt_in_TRUE;
    }
    case 5: {
      if (n < 2) S_error_ev(ev, "needs 2 arguments (database, inuse)");
      long p = database_position(s_el(args, 0), 1, 0, ev);
      s_db_entry *d = p == S_DB_NONE ? nullptr : db_entry(p - 1);
      if (!d) return blt_in_FALSE;
      s_object *old = d->inuse ? blt_in_TRUE : blt_in_FALSE;
      if (s_el(args, 1)->length > 0) d->inuse = logical_value(s_el(args, 1), nullptr, ev) == 1;
      fun_search_changed();
      S_clear_function_cache_table();
      return old;
    }
    default:
      S_error_ev(ev, "Invalid index (%ld) to S_database", (long)ev->_sys_index);
  }
}

s_object *S_module(s_object *call, s_object *args, s_evaluator *ev) { return S_database(call, args, ev); }

/* ---- temporary databases and the end-of-task pass ----------------------- */

namespace {
std::vector<long> temp_db_positions; /* slots attached for one use, oldest first */
}

void set_temp_db(long slot, s_evaluator *) {
  temp_db_positions.push_back(slot);
  if (s_db_entry *d = db_entry(slot)) d->temporary = 1;
}

int S_is_temp_db(long slot) {
  for (auto it = temp_db_positions.rbegin(); it != temp_db_positions.rend(); ++it)
    if (*it == slot) return 1;
  return 0;
}

void check_temp_db(s_evaluator *ev) {
  std::vector<long> slots;
  slots.swap(temp_db_positions);
  for (long slot : slots) {
    s_db_entry *d = db_entry(slot);
    if (d && d->temporary && d->attach_count == 0) delete_d_b(slot, ev);
  }
}

extern "C" void db_resync_pending(long no_resync, s_evaluator *ev);

void data_clear(long code, s_evaluator *ev) {
  db_fd_reserve_fill();  // spare descriptors given up during the task
  /* databases attached for a lookup go at the end of the task that used
   * them, so the next use sees the directory as it is then */
  check_temp_db(ev);
  /* databases marked by synchronize() are read anew from their
   * directories; not after a task that ended abnormally */
  db_resync_pending(code != 0, ev);
  for (long s = 0; s < n_db_alloc; s++) {
    s_db_entry *d = db_entry(s);
    if (d && (d->purpose == 6 || d->status == S_DB_DETACHED) && d->attach_count < 1) delete_d_b(s, ev);
  }
}
