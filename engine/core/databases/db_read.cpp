/*
 * db_read.cpp — reading objects through the search list and the lookups by
 * name: find_data, get_data, read_fun, the get/exists routine S_get.
 *
 * A directory database knows its object names from attach time; a name
 * first maps to `dummy_db_ptr` and is read from its file on first use, in
 * full, into the permanent storage frame (marked as held there), and the
 * object table then maps the name to the object.  A header-only read (for
 * exists) reads nothing but the file's header and is not cached; a full
 * read that is not to be cached (get of a non-function, get with where)
 * goes into the caller's storage frame and is released with it.
 */
#include "core/databases/fd_reserve.h"
#include "core/databases/fun_table.h"
#include "core/databases/db_read.h"
#include "core/databases/db_entries.h"
#include "core/databases/packed_objects.h"
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>
#include "core/evaluator/hooks.h"
#include "core/databases/bdl_hooks.h"
extern "C" void audit_db_line(const char *verb, const char *dir, const char *name, const char *path);

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "core/databases/db_table.h"
#include "core/databases/object_cache.h"
#include "core/databases/lookup.h"
#include "core/databases/object_file.h"
#include "core/databases/positions.h"
#include "core/evaluator/assign.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/match.h"
#include "core/memory/alloc.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"

const char *last_header_message = nullptr;

namespace {

/* Set while get searches: a file whose header is not an object's leaves
 * its message for get to report, instead of stopping the read. */
bool header_messages_kept = false;

/* The object a name maps to in a database's table; null when absent. */
s_object *table_entry(s_db_entry *d, s_name *name) {
  if (!d->objects) return nullptr;
  return reinterpret_cast<s_object *>(name_lookup(name, d->objects, nullptr));
}

/* Reads name from its file in a directory database at a depth: into the
 * permanent frame when it is to be cached, else into the current storage
 * frame, which releases it when it ends. */
s_object *read_from_dir(long slot, s_db_entry *d, s_name *name, long depth, bool cached,
                        s_evaluator *ev);

}  // namespace

/* True when an object of a directory database has an object file of its
 * own (a regular file under its true file name). */
int has_own_file(const char *name, long slot, s_db_entry *d, s_evaluator *ev) {
  char *file = true_file_name_x(name, slot, d->path, d->fs_type, 0, ev);
  if (!file || !*file) return 0;
  struct stat st;
  return stat((std::string(d->path) + "/" + file).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

s_object *read_from_dir(long slot, s_db_entry *d, s_name *name, long depth, bool cached,
                        s_evaluator *ev) {
  long prev = cached ? set_alloc(S_FRAME_PERMANENT, ev) : ev->_cur_frame;
  struct restore {
    long prev;
    s_evaluator *ev;
    ~restore() { set_alloc(prev, ev); }
  } r{prev, ev};
  if (d->object_map) {
    /* a packed library chapter: an object written since the boot has a
     * file of its own, which takes precedence */
    auto *map = static_cast<s_objects_map *>(d->object_map);
    long f = object_lookup(name->text, -1, map, nullptr);
    if (f > 0 && !has_own_file(name->text, slot, d, ev)) {
      s_object *obj = db_obj_from_map(map, f, depth >= 1, ev);
      if (obj) obj->name = const_cast<char *>(name->text);
      return obj;
    }
  }
  char *file = true_file_name_x(name->text, slot, d->path, d->fs_type, 0, ev);
  if (!file) return nullptr;
  std::string path = std::string(d->path) + "/" + file;
  const char *msg = nullptr;
  s_object *obj = read_object_path(path.c_str(), name->text, depth, &msg, ev);
  if (!obj) {
    // No file, or (for a header-only read, as exists makes) a file whose
    // header is not an object's: nothing is there.  A full read of such a
    // file (an empty file, a deleted object's) is an error; get reports it
    // itself, naming the object.
    if (!msg || depth < 1) return nullptr;
    if (!header_messages_kept) {
      set_alloc(prev, ev);  // the error names the caller's call, not the cache's frame
      read_failed(ev, "%s: %s", msg, path.c_str());
    }
    last_header_message = msg;
    return nullptr;
  }
  obj->name = const_cast<char *>(name->text);
  if (bdl_is_cache_object(obj)) bdl_object_was_read(obj, d->path, ev);
  if (depth >= 1) audit_db_line("get", d->path, name->text, path.c_str());
  return obj;
}

}  // namespace

bool object_file_begins_well(s_name *name, long slot, s_evaluator *ev) {
  s_db_entry *d = db_entry(slot);
  if (!d || d->inuse || d->type != S_DB_DIRECTORY || table_entry(d, name) != dummy_db_ptr) return true;
  if (d->object_map && object_lookup(name->text, -1, static_cast<s_objects_map *>(d->object_map), nullptr) > 0 &&
      !has_own_file(name->text, slot, d, ev))
    return true;  // read from the packed chapter's map
  char *file = true_file_name_x(name->text, slot, d->path, d->fs_type, 0, ev);
  if (!file || !*file) return true;
  std::string path = std::string(d->path) + "/" + file;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return true;  // no file: nothing to read, nothing damaged
  if (!S_ISREG(st.st_mode) || st.st_size < 8) return false;
  unsigned char h[8];
  int hfd = db_open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  FILE *f = hfd >= 0 ? fdopen(hfd, "rb") : nullptr;
  if (!f && hfd >= 0) db_close(hfd);
  if (!f) return true;  // unreadable: the read says why
  size_t got = std::fread(h, 1, 8, f);
  std::fclose(f);
  db_fd_reserve_fill();
  init_object_headers();
  int width;
  return got == 8 && header_eq(h, &width) != 0;
}

s_object *read_in_db(s_name *name, long slot, long depth, int keep, s_evaluator *ev) {
  s_db_entry *d = db_entry(slot);
  if (!d || d->inuse) return nullptr;
  s_object *v = table_entry(d, name);
  if (!v) return nullptr;
  if (v == unset_variable) return nullptr;
  if (v != dummy_db_ptr) return v;
  if (d->type != S_DB_DIRECTORY) return nullptr;
  bool cache = depth >= 1 && keep;
  s_object *obj = read_from_dir(slot, d, name, depth >= 1 ? 1 : 0, cache, ev);
  if (!obj) return nullptr;
  if (cache) {
    set_perm_ref(obj, cons_frame, ev);
    name_enter(name, d->objects, -1, reinterpret_cast<s_index>(obj), ev);
    s_cached_objects_add(slot, name, obj);
  }
  if (depth >= 1) log_database(obj, name->text, "Reading", slot, ev);
  return obj;
}

s_object *read_function_candidate(s_name *name, long slot, s_evaluator *ev) {
  // (name, slot) pairs already warned of: one warning each per session
  static std::set<std::pair<std::string, long>> warned;
  struct soft {
    soft() { read_failures_soft++; }
    ~soft() { read_failures_soft--; }
  };
  try {
    soft guard;
    return read_in_db(name, slot, 1, 1, ev);
  } catch (s_read_failure &f) {
    s_db_entry *d = db_entry(slot);
    if (warned.insert({name->text, slot}).second)
      S_warning_ev(ev, "Object \"%s\" of database \"%s\" cannot be read, passed over: %s", name->text,
                   d && d->name ? d->name : "", f.message.c_str());
    return nullptr;
  }
}

s_object *read_data(s_name *name, int keep, long depth, long, long db, int meta, s_evaluator *ev) {
  if (db != -2) return read_in_db(name, db, depth, keep, ev);
  for (long i = 0; i < ev->_end_search_data; i++) {
    long slot = meta ? ev->_meta_data_index[i] : ev->_search_data_index[i];
    s_object *v = read_in_db(name, slot, depth, keep, ev);
    if (v) return v;
  }
  return nullptr;
}

s_object *db_table_lookup(s_name *name, long db, s_evaluator *) {
  s_db_entry *d = db_entry(db);
  if (!d || d->inuse) return nullptr;
  s_object *v = table_entry(d, name);
  return v && v != dummy_db_ptr && v != unset_variable ? v : nullptr;
}

s_object *find_data(s_name *name, long depth, int local, s_evaluator *ev) {
  if (!ev || !name) return nullptr;
  if (local && ev->_eval_open && ev->_Nframe >= 1 && ev->_f_tables) {
    s_object *v = find_local(name, nullptr, ev);
    if (v) return v;
  }
  if (ev->_eval_open && ev->_Frames && ev->_Frames->length >= 1) {
    if (g_closure_enabled)
      if (s_object *c = S_closure_getFrameClosureLookupVar(name, ev->_Nframe, ev)) return c;
    s_object *v = frame_lookup(name, 1, ev);
    if (v) return v;
    v = db_table_lookup(name, ev->_thread_data_index, ev);
    if (v) return v;
  }
  return read_data(name, 1, depth, ev->_Nframe < 1 ? 1 : ev->_Nframe, -2, 0, ev);
}

s_object *get_data(const char *name, s_evaluator *ev) {
  if (!ev) ev = S_evaluator;
  if (!ev || !name) return nullptr;
  return find_data(make_name(name, ev), 1, 1, ev);
}

s_object *find_in_search_db(const char *name, long position, s_evaluator *ev) {
  long slot = position < 0 ? ev->_thread_data_index
              : position < ev->_end_search_data ? ev->_search_data_index[position]
                                                : S_DB_NONE;
  return read_in_db(make_name(name, ev), slot, 1, 0, ev);
}

void do_function_conflict(const char *name, long first_db, long new_db, s_evaluator *ev) {
  s_db_entry *a = db_entry(first_db), *b = db_entry(new_db);
  if (!a || !b || a == b) return;
  if (a->tag == b->tag && a->pid == b->pid) return;  // one database attached twice
  if (ev->_S_options && ev->_S_options->S_conflicts_ok != 0) return;
  S_warning_ev(ev, "Conflicting definitions of \"%s\" on databases \"%s\" and  \"%s\"", name, a->name, b->name);
}

int function_conflicts_wanted(s_name *name, s_evaluator *ev) {
  int ok = ev->_S_options ? ev->_S_options->S_conflicts_ok : 1;
  return ok < 0 || (ok == 0 && name->text[0] != '.');
}

void check_function_conflicts(s_name *name, long found_at, s_evaluator *ev) {
  if (!function_conflicts_wanted(name, ev)) return;
  long first = ev->_search_data_index[found_at];
  for (long j = found_at + 1; j < ev->_end_search_data; j++) {
    long slot = ev->_search_data_index[j];
    s_db_entry *d = db_entry(slot);
    if (!d || !d->objects || !name_lookup(name, d->objects, nullptr)) continue;
    s_object *v = read_function_candidate(name, slot, ev);
    if (v && function_and_body(v, nullptr, nullptr, nullptr, ev)) do_function_conflict(name->text, first, slot, ev);
  }
}

s_object *read_fun(s_name *name, s_object **body, s_object **fun_record, s_name_table **table,
                   s_evaluator *ev, int) {
  if (s_object *f = get_f_from_table(name, body, fun_record, table, ev)) return f;
  for (long i = 0; i < ev->_end_search_data; i++) {
    long slot = ev->_search_data_index[i];
    s_object *v = read_function_candidate(name, slot, ev);
    if (!v) continue;
    s_object *b = nullptr, *rec = nullptr;
    s_name_table *t = nullptr;
    s_object *f = function_and_body(v, &b, &rec, table ? &t : nullptr, ev);
    if (f) {
      if (body) *body = b;
      if (fun_record) *fun_record = rec;
      if (table) *table = t;
      // a plain function the database holds stays for the session: cache it
      // (an object of another mode read in from a file goes at the task's end)
      if (v->mode == S_MODE_FUNCTION && f == v) put_f_in_table(name, v, b, rec, t, slot, i, ev);
      check_function_conflicts(name, i, ev);
      return f;
    }
  }
  return nullptr;
}

int mode_ok(s_object *obj, long mode) {
  if (mode == S_MODE_ANY || obj->mode == mode) return 1;
  if (obj->mode == S_MODE_STRUCTURE && obj->length > 0 && obj->value.tree &&
      obj->value.tree[0]->mode == mode)
    return 1;
  return s_is_atomic_mode(static_cast<int>(mode)) && s_is_atomic_mode(obj->mode);
}

long which_comp(const char *name, s_object *list) {
  long partial = -1, count = 0;
  size_t n = std::strlen(name);
  for (long i = 0; i < list->length; i++) {
    const char *c = list->value.tree[i]->name;
    if (!c || !*c) continue;
    if (!std::strcmp(c, name)) return i;
    if (!std::strncmp(c, name, n)) {
      partial = i;
      count++;
    }
  }
  return count == 1 ? partial : -1;
}

s_object *find_comp(s_object *list, const char *name) {
  if (!list || !s_has_components(list->mode) || !list->value.tree) return nullptr;
  long i = which_comp(name, list);
  return i >= 0 ? list->value.tree[i] : nullptr;
}

namespace {

/* The mode number of a mode name ("any" is 11); -1 when unknown. */
long mode_number(const char *m) {
  static const char *const names[] = {"null", "logical", "integer", "single", "numeric",
                                      "character", "list", "complex", "", "raw"};
  if (!std::strcmp(m, "any")) return S_MODE_ANY;
  if (!std::strcmp(m, "function")) return S_MODE_FUNCTION;
  if (!std::strcmp(m, "structure")) return S_MODE_STRUCTURE;
  if (!std::strcmp(m, "name")) return S_MODE_NAME;
  for (long i = 0; i < 10; i++)
    if (*names[i] && !std::strcmp(m, names[i])) return i;
  return -1;
}

const char *arg_string(s_object *x, s_evaluator *ev) {
  if (!x || x->mode != S_MODE_CHARACTER || x->length < 1) return nullptr;
  (void)ev;
  return x->value.Char[0];
}

}  // namespace

s_object *S_get(s_object *, s_object *args, s_evaluator *ev) {
  long index = ev->_sys_index;
  bool exists = index / 10 == 1;
  long where_kind = index % 10;
  long n = args->length;
  const char *name = n >= 1 ? arg_string(s_el(args, 0), ev) : nullptr;
  if (!name) S_error_ev(ev, "Empty object name");
  const char *mname = n >= 2 ? arg_string(s_el(args, 1), ev) : "any";
  if (!mname) mname = "any";
  long mode = mode_number(mname);
  if (mode < 0) S_error_ev(ev, "Invalid mode \"%s\"", mname);
  long meta = n >= 4 ? long_value(s_el(args, 3), nullptr, ev) : 0;
  s_name *nm = make_name(name, ev);
  long depth = exists ? 0 : 1;
  s_object *found = nullptr;
  last_header_message = nullptr;
  struct keep_messages {
    bool was = header_messages_kept;
    ~keep_messages() { header_messages_kept = was; }
  } keep;
  header_messages_kept = !exists;
  if (where_kind == 0) {
    if (mode == S_MODE_FUNCTION)
      S_warning_ev(ev, "%s(...., mode = \"function\") is obsolete: %sFunction() is safer and more general",
                   exists ? "exists" : "get", exists ? "exists" : "get");
    if (s_object *c = cons_object(nm->text)) {
      found = c;
    } else {
      bool inherits = n >= 3 && s_el(args, 2)->length > 0 && long_value(s_el(args, 2), nullptr, ev) != 0;
      long f = ev->_Nframe;
      if (f > 1 && ev->_parent_frame) f = ev->_parent_frame[f];
      if (meta == 0 && ev->_eval_open && ev->_Nframe >= 1) {
        while (f >= 1) {
          s_object *v = frame_lookup(nm, f, ev);
          if (v && v != unset_variable && mode_ok(v, mode)) {
            found = v;
            break;
          }
          if (!inherits || f == 1) break;
          f = ev->_parent_frame ? ev->_parent_frame[f] : 1;
          if (f < 1) f = 1;
        }
        if (!found && f != 1) {
          s_object *v = frame_lookup(nm, 1, ev);
          if (v && v != unset_variable && mode_ok(v, mode)) found = v;
        }
      }
      if (!found && (meta == 0 || meta == 1)) {
        s_object *v = read_in_db(nm, meta ? ev->_thread_meta_index : ev->_thread_data_index, depth, 0, ev);
        if (v && mode_ok(v, mode)) found = v;
      }
      if (!found) {
        for (long i = 0; i < ev->_end_search_data && !found; i++) {
          long slot = meta ? ev->_meta_data_index[i] : ev->_search_data_index[i];
          s_object *v = read_in_db(nm, slot, depth, !exists && mode == S_MODE_FUNCTION, ev);
          if (v && mode_ok(v, mode)) found = v;
        }
      }
    }
  } else if (where_kind == 1) {
    if (n <= 2) S_error_ev(ev, "Missing the \"where\" argument to .Internal");
    lock_db_list(ev);
    struct unlock {
      s_evaluator *ev;
      ~unlock() { unlock_db_list(ev); }
    } u{ev};
    /* get is lenient: a database that is not attached is reported below */
    long p = database_position(s_el(args, 2), exists ? 1 : 2, static_cast<int>(meta), ev);
    if (p == S_DB_NONE) {
      if (!exists && meta == 0) S_error_ev(ev, "the database is not in the search list");
    } else {
      s_object *v = read_in_db(nm, p - 1, depth, 0, ev);
      if (v && mode_ok(v, mode)) found = v;
    }
  } else if (where_kind == 2) {
    if (n <= 2) S_error_ev(ev, "Missing the \"frame\" argument to .Internal");
    long f = long_value(s_el(args, 2), nullptr, ev);
    if (f > ev->_Nframe) S_error_ev(ev, "Invalid frame number, %ld", f);
    s_object *v = nullptr;
    if (f != 0) {
      v = frame_lookup(nm, f, ev);
    } else if (meta == 0 || meta == 1) {
      v = read_in_db(nm, meta ? ev->_thread_meta_index : ev->_thread_data_index, depth, 0, ev);
    } else {
      S_error_ev(ev, "Invalid code for frame 0's meta-data: %d", (int)meta);
    }
    if (v && v != unset_variable && mode_ok(v, mode)) found = v;
  } else {
    S_error_ev(ev, "unknown index in S_get, %ld", index);
  }
  if (exists) return found ? blt_in_TRUE : blt_in_FALSE;
  if (last_header_message) {
    if (found)
      S_warning_ev(ev, "Object \"%s\" : %s", name, last_header_message);
    else
      S_error_ev(ev, "Object \"%s\": %s", name, last_header_message);
  }
  if (!found) {
    if (mode == S_MODE_ANY) S_error_ev(ev, "Object \"%s\" not found", name);
    S_error_ev(ev, "Object \"%s\" of mode %s not found", name, mname);
  }
  return found;
}

/* ---- the system databases and classes by name ---------------------------- */

s_object *find_sysdb_data(s_name *name, long depth, int meta, s_evaluator *ev) {
  for (long i = 0; i < ev->_end_search_data; i++) {
    long slot = meta ? ev->_meta_data_index[i] : ev->_search_data_index[i];
    if (!is_sysdb(slot)) continue;
    if (s_object *v = read_in_db(name, slot, depth, 0, ev)) return v;
  }
  return nullptr;
}

s_object *S_get_system_object(s_object *call, s_object *args, s_evaluator *ev) {
  s_object *names = args && args->length >= 1 ? s_el(args, 0) : nullptr;
  if (!names || names->mode != S_MODE_CHARACTER || names->length != 1)
    S_error_ev(ev, "Must be one object name given to S_get_system_object");
  const char *name = names->value.Char[0];
  if (s_object *v = find_sysdb_data(make_name(name, ev), 1, 0, ev)) return v;
  std::string text = std::string(name) + " not found";
  s_object *flag = args->length >= 2 ? s_el(args, 1) : nullptr;
  if (flag && flag->length > 0 && logical_value(flag, call, ev) == 1) {
    s_object *r = alcvec(S_MODE_CHARACTER, 1, ev);
    char *t = static_cast<char *>(S_alloc(static_cast<long>(text.size()) + 1, 1, ev));
    std::memcpy(t, text.c_str(), text.size() + 1);
    r->value.Char[0] = t;
    return r;
  }
  S_error_ev(ev, "%s", text.c_str());
}

s_object *s_get_object_class(s_object *names, s_object *where, s_object *meta_code) {
  s_evaluator *ev = S_evaluator;
  if (!names || names->mode != S_MODE_CHARACTER)
    S_error_ev(ev, "object names must be character strings");
  long meta = meta_code && meta_code->length > 0 ? long_value(meta_code, nullptr, ev) : 0;
  s_object *r = alcvec(S_MODE_CHARACTER, names->length, ev);
  bool anywhere = !where || where->mode == S_MODE_NULL;
  long slot = S_DB_NONE;
  if (!anywhere) {
    lock_db_list(ev);
    long p = database_position(where, 1, static_cast<int>(meta), ev);
    unlock_db_list(ev);
    slot = p == S_DB_NONE ? S_DB_NONE : p - 1;
  }
  for (long i = 0; i < names->length; i++) {
    s_name *nm = make_name(names->value.Char[i], ev);
    s_object *v = nullptr;
    if (anywhere) {
      if (meta == 0 || meta == 1)
        v = read_in_db(nm, meta ? ev->_thread_meta_index : ev->_thread_data_index, 0, 0, ev);
      if (!v) v = read_data(nm, 0, 0, 1, -2, static_cast<int>(meta), ev);
    } else if (slot != S_DB_NONE) {
      v = read_in_db(nm, slot, 0, 0, ev);
    }
    r->value.Char[i] = v && v->Class && v->Class->name && *v->Class->name ? v->Class->name : s_na_string;
  }
  return r;
}
