/*
 * db_entries.cpp — database entry points reached from S code by name (see
 * db_entries.h).
 *
 * A directory that is not attached is read and written as a bare
 * directory: its names go through the name-mapping file as an attached
 * directory's do, and objects are written through a temporary file, so a
 * failed write leaves the old file in place.  Direct access reads an
 * object from its file afresh (never the cached copy, whose data are the
 * process's own) with every vector mapped shared with the file.
 */
#include "core/databases/fd_reserve.h"
#include "core/databases/db_entries.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/connections/console.h"
#include "core/databases/db_mmap.h"
#include "core/databases/db_read.h"
#include "core/databases/db_table.h"
#include "core/databases/db_write.h"
#include "core/databases/file_names.h"
#include "core/databases/object_file.h"
#include "core/databases/packed_objects.h"
#include "core/databases/lookup.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"
#include "core/parse/trees.h"

namespace {

s_object *arg(s_object *args, long i) { return args && args->length > i ? args->value.tree[i] : nullptr; }

// The one string of a character vector of length 1, or null.
const char *single_string(s_object *x) {
  return x && x->mode == S_MODE_CHARACTER && x->length == 1 && x->value.Char[0] ? x->value.Char[0] : nullptr;
}

bool is_dir(const std::string &p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The data part of a structure, or the object itself.
s_object *list_part(s_object *x) {
  if (x && x->mode == S_MODE_STRUCTURE && x->length > 0) return x->value.tree[0];
  return x;
}

// The object named in a directory, read from its file at full depth into
// the current storage frame; null when the directory has no file for it.
s_object *read_from_directory(const char *dir, long slot, int fs_type, const char *name, s_evaluator *ev) {
  char *file = true_file_name_x(name, slot, dir, fs_type, 0, ev);
  if (!file) return nullptr;
  std::string path = std::string(dir) + "/" + file;
  const char *msg = nullptr;
  s_object *obj = read_object_path(path.c_str(), name, 1, &msg, ev);
  if (!obj) {
    if (msg) S_error_ev(ev, "%s: %s", msg, path.c_str());
    return nullptr;
  }
  obj->name = const_cast<char *>(make_name(name, ev)->text);
  return obj;
}

}  // namespace

std::vector<std::string> dir_object_names(const std::string &dir, int fs_type, s_evaluator *ev) {
  if (!fs_type) fs_type = file_system_type(dir.c_str(), -3);
  std::vector<std::string> names;
  DIR *dp = db_opendir(dir.c_str());
  if (!dp) S_error_ev(ev, "Can't open directory \"%s\"", dir.c_str());
  while (struct dirent *e = readdir(dp)) {
    std::string nm = e->d_name;
    if (bad_name(nm.c_str(), static_cast<long>(nm.size()), fs_type)) continue;
    if (nm == "__Objects") continue;
    // the entry's type when the file system gives it (no stat per object);
    // a link or an unknown type is looked at through stat
    if (e->d_type == DT_DIR) continue;
    if ((e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) && is_dir(dir + "/" + nm)) continue;
    names.push_back(nm);
  }
  db_closedir(dp);
  return names;
}

s_object *s_c_dirnames(const char *path, int fs_type, s_evaluator *ev) {
  std::vector<std::string> names = dir_object_names(path ? path : "", fs_type, ev);
  s_object *r = alcvec(S_MODE_CHARACTER, static_cast<long>(names.size()), ev);
  for (size_t i = 0; i < names.size(); i++) r->value.Char[i] = c_s_cpy(names[i].c_str(), ev);
  return r;
}

s_object *s_dbobjects_directory(s_object *directory) {
  s_evaluator *ev = S_evaluator;
  if (!directory || directory->mode != S_MODE_CHARACTER)
    S_error_ev(ev, "Non-character data passed to db:s_dbobjects_directory() (mode=%s,class=%s)",
               directory ? token_name(directory->mode, ev) : "NULL",
               directory && directory->Class && directory->Class->name ? directory->Class->name : "NULL");
  if (directory->length != 1)
    S_error_ev(ev, "directory argument to db:s_dbobjects_directory() must be of length 1 (not %ld)",
               directory->length);
  return s_c_dirnames(directory->value.Char[0], 0, ev);
}

namespace {
// A data frame: a structure of class "data.frame" (its own or the old-style
// class attribute) whose first component is a list.
bool is_data_frame(s_object *x) {
  if (!x || x->mode != S_MODE_STRUCTURE || x->length < 1 || !x->value.tree[0] ||
      x->value.tree[0]->mode != S_MODE_LIST)
    return false;
  if (x->Class && x->Class->name && std::strcmp(x->Class->name, "data.frame") == 0) return true;
  for (long i = 1; i < x->length; i++) {
    s_object *c = x->value.tree[i];
    if (c && c->name && std::strcmp(c->name, ".Class") == 0 && c->mode == S_MODE_CHARACTER)
      for (long k = 0; k < c->length; k++)
        if (c->value.Char[k] && std::strcmp(c->value.Char[k], "data.frame") == 0) return true;
  }
  return false;
}
}  // namespace

void log_database(s_object *object, const char *name, const char *verb, long db, s_evaluator *) {
  const char *log = std::getenv("S_LOGFILE");
  if (!log || !is_data_frame(object)) return;
  long rows = 0;
  for (long i = 1; i < object->length; i++) {
    s_object *c = object->value.tree[i];
    if (c && c->name && std::strcmp(c->name, "row.names") == 0) rows = c->length;
  }
  s_db_entry *d = db_entry(db);
  const char *dbname = d && d->name && *d->name ? d->name : "<no name>";
  char line[1200];
  std::snprintf(line, sizeof line, "%s %ldx%ld data.frame '%s' on database %s", verb ? verb : "", rows,
                object->value.tree[0]->length, name ? name : "", dbname);
  S_write_log_line("Data", line);
}

int S_do_search(const char *name, long where1) {
  s_evaluator *ev = S_evaluator;
  if (!name || !*name) return 0;
  s_name *nm = make_name(name, ev);
  long code = where1 - 1;
  s_object *v = nullptr;
  if (code == -1) {
    v = read_data(nm, 0, 0, 0, -2, 0, ev);
  } else if (code == -3) {
    v = find_sysdb_data(nm, 0, 0, ev);
  } else if (code == 0) {
    v = db_table_lookup(nm, ev->_thread_data_index, ev);
  } else if (code >= 1 && code <= ev->_end_search_data && ev->_search_data_index) {
    v = read_in_db(nm, ev->_search_data_index[code - 1], 0, 0, ev);
  }
  return v != nullptr;
}

int db_find_named(long *slot_out, s_object *object, const char *name, s_evaluator *ev) {
  if (!object || !name || !*name || !ev->_search_data_index) return 0;
  s_name *nm = make_name(name, ev);
  for (long i = 0; i < ev->_end_search_data; i++) {
    long slot = ev->_search_data_index[i];
    s_db_entry *d = db_entry(slot);
    if (!d || !d->objects) continue;
    if (reinterpret_cast<s_object *>(name_lookup(nm, d->objects, nullptr)) == object) {
      if (slot_out) *slot_out = slot;
      return 1;
    }
  }
  return 0;
}

int db_remove_named(long *slot_out, s_object *object, const char *name, s_evaluator *ev) {
  long slot = S_DB_NONE;
  if (!db_find_named(&slot, object, name, ev)) return 0;
  if (slot_out) *slot_out = slot;
  do_rm(name, slot, 1, ev);
  return 1;
}

s_object *db_read_default(s_object *, s_object *args, s_evaluator *ev) {
  long n = args ? args->length : 0;
  if (n < 2) S_error_ev(ev, "Only %ld arguments, needed two", n);
  s_object *db = arg(args, 0);
  const char *name = single_string(arg(args, 1));
  if (!name) S_error_ev(ev, "the object name must be a single string");
  if (db && (db->mode == S_MODE_LIST || db->mode == S_MODE_STRUCTURE)) {
    s_object *list = list_part(db);
    if (list && s_has_components(list->mode))
      for (long i = 0; i < list->length; i++) {
        s_object *c = list->value.tree[i];
        if (c && c->name && std::strcmp(c->name, name) == 0) return c;
      }
    return blt_in_NULL;
  }
  const char *dir = single_string(db);
  if (!dir || !is_dir(dir)) S_error_ev(ev, "\"%s\" is not a directory to read objects from", dir ? dir : "");
  s_object *obj = read_from_directory(dir, -1, 0, name, ev);
  return obj ? obj : blt_in_NULL;
}

s_object *db_write_default(s_object *, s_object *args, s_evaluator *ev) {
  long n = args ? args->length : 0;
  if (n < 3) S_error_ev(ev, "Only %ld arguments, needed three", n);
  s_object *db = arg(args, 0), *value = arg(args, 2);
  const char *name = single_string(arg(args, 1));
  if (!name || !*name) S_error_ev(ev, "the object name must be a single non-empty string");
  if (db && (db->mode == S_MODE_LIST || db->mode == S_MODE_STRUCTURE)) {
    // the component of that name is replaced, or added at the end
    s_object *copy = copy_data(db, nullptr, ev);
    s_object *list = list_part(copy);
    s_object *v = copy_data(value, nullptr, ev);
    v->name = const_cast<char *>(make_name(name, ev)->text);
    for (long i = 0; i < list->length; i++) {
      s_object *c = list->value.tree[i];
      if (c && c->name && std::strcmp(c->name, name) == 0) {
        list->value.tree[i] = v;
        return copy;
      }
    }
    append_el(list, list->length, v, ev);
    return copy;
  }
  const char *dir = single_string(db);
  if (!dir || !is_dir(dir)) S_error_ev(ev, "\"%s\" is not a directory to write objects into", dir ? dir : "");
  lock_db_list(ev);
  try {
    put_in_dir(name, dir, value, -1, ev);  // a bare directory: its own name mapping, a temporary file
  } catch (...) {
    unlock_db_list(ev);
    throw;
  }
  unlock_db_list(ev);
  return S_void;
}

s_object *get_direct(s_object *name_obj, s_object *where) {
  s_evaluator *ev = S_evaluator;
  const char *name = single_string(name_obj);
  if (!name || !*name) S_error_ev(ev, "the object name must be a single non-empty string");
  std::vector<long> slots;
  if (!where || where->length == 0 || where->mode == S_MODE_NULL) {
    for (long i = 0; i < ev->_end_search_data; i++) slots.push_back(ev->_search_data_index[i]);
  } else {
    long pos = database_position(where, 0, 0, ev);
    if (pos == S_DB_NONE) S_error_ev(ev, "invalid database for where argument");
    slots.push_back(pos - 1);
  }
  shared_mapping shared;
  for (long slot : slots) {
    s_db_entry *d = db_entry(slot);
    if (!d || d->inuse || d->type != S_DB_DIRECTORY || !d->path) continue;
    if (!has_own_file(name, slot, d, ev)) continue;
    s_object *obj = read_from_directory(d->path, slot, d->fs_type, name, ev);
    if (obj) return obj;
  }
  S_error_ev(ev, "Object \"%s\" not found", name);
}
