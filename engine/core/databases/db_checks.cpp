/*
 * db_checks.cpp — object checks, object sizes, and synchronisation of
 * databases with their directories.
 *
 * The tree check walks an object's components with a stack of its own; a
 * component that contains one of its ancestors (a pointer loop) is
 * reported, as is a depth beyond the object.depth option when it is set.
 *
 * Synchronisation makes the engine pick up what other processes did to a
 * database directory: `synchronize` marks a database to be rebuilt from
 * its directory at the end of the task, `synchronizeData` rebuilds its
 * object table at once; objects assigned in memory but not yet on disk
 * are kept either way.
 */
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unordered_set>
#include <vector>

#include "core/databases/fd_reserve.h"
#include "core/databases/fun_table.h"
#include "core/builtins/na.h"
#include "core/databases/db_read.h"
#include "core/databases/db_mmap.h"
#include "core/databases/db_table.h"
#include "core/databases/db_write.h"
#include "core/databases/file_names.h"
#include "core/databases/frame_objects.h"
#include "core/databases/lookup.h"
#include "core/evaluator/classes/methods.h"
#include "core/databases/positions.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/classes/verify.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/funlookup.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"

extern "C" {
// Reports problems in objects, frames and database slots, estimates object sizes, and brings
// database tables into step with their directories. The object checks meet in check_obj, which
// tests the header, then the class's validity function, then every component, and hands back
// either null or a message that callers turn into an error or a character vector. Synchronisation
// has two paths into one table rebuild: S_sync either rebuilds at once or sets sync_pending on a
// slot, and db_resync_pending later clears that mark and rebuilds. A rebuild replaces the entry's
// name table and then drops the function lookup caches. S_masked reads those same name tables to
// find names that occur in other databases.
S_EXPORT char *check_obj_in(s_object *el, long parent_frame, long index, int level, long parent_count,
                            s_evaluator *ev);
S_EXPORT s_object *s_check_obj(s_object *obj);
S_EXPORT void do_check_obj(s_object *obj, const char *label, s_evaluator *ev);
S_EXPORT long obj_size(s_object *obj);
S_EXPORT const char *find_name_i(s_name_table *table, long index, s_evaluator *ev);
S_EXPORT void do_check_frame(s_object *frame_object, const char *label, s_name_table *table, s_evaluator *ev);
S_EXPORT void check_frame_vars(long frame, const char *label, s_evaluator *ev);
S_EXPORT s_object *S_obj_size(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT void db_check(long slot);
S_EXPORT void check_all_db(void);
S_EXPORT s_object *S_sync(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT void s_set_sync_call_s_unhashed_removeAll(s_int *value);
S_EXPORT void dir_synchronize(long slot, s_evaluator *ev);
S_EXPORT void db_resync_pending(long no_resync, s_evaluator *ev);
S_EXPORT s_object *S_masked(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT s_object *S_names_in_dir(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT int Char_cmp(const char *a, const char *b);
S_EXPORT s_int fix_bug_26626;
}

// While this is nonzero S_masked goes on to its full search; zero switches on the early empty
// result there.
s_int fix_bug_26626 = 1;

namespace {

// Set through s_set_sync_call_s_unhashed_removeAll and read by S_sync, which calls
// s_unhashed_removeAll after its flush when this is nonzero.
long sync_free_all = 0;

char *message(s_evaluator *ev, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Formats into a fixed buffer, so text beyond 1023 characters is cut off. The result is a copy
// made by c_s_cpy, because buf ends with this call.
char *message(s_evaluator *ev, const char *fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return c_s_cpy(buf, ev);
}

// A null object, or one whose frame field is zero, is reported as belonging to the current frame.
long storage_frame_of(s_object *x, s_evaluator *ev) {
  if (!x || !x->frame) return ev->_cur_frame;
  return which_frame(x->frame, 0, ev);
}

}  // namespace

namespace {

/* The tests of one element of a recursive object at a nesting level: its
 * header, and a reference header where only components belong. */
char *element_problem(s_object *el, long index, int level, s_evaluator *ev) {
  // The header test has to come first: the reference test below and the walk in check_tree read
  // the element's fields on the strength of it.
  if (const char *m = Sanity(el, "check_obj", ev))
    return message(ev, "invalid element %d at level %d: %s", static_cast<int>(index), level, m);
  // Level 0 is exempt, so check_obj_in can be given a reference header at the top. check_obj
  // starts its components at level 1, so there each component is tested.
  if (level >= 1 && el->Type == S_HDR_REFERENCE && el->value.tree && el->nalloc > 0 && get_ref_count(el, ev) >= 0 &&
      el->frame)
    return message(ev, "element %d at level %d seems to be a reference in frame %ld", static_cast<int>(index), level,
                   storage_frame_of(el, ev));
  return nullptr;
}

/* Tests every element below a recursive object, the object's components
 * being at `level`.  The walk keeps its own stack, so a deep object (a list
 * nested 20000 times) is checked whole; an object that contains one of its
 * own ancestors is the pointer loop, and the object.depth option, when
 * positive, bounds the levels. */
char *check_tree(s_object *root, int level, s_evaluator *ev) {
  // An object without components has nothing below it to test, and null means that no problem was
  // found.
  if (!s_has_components(root->mode) || !root->value.tree) return nullptr;
  // Without an options structure the limit is 0, which turns the depth bound off and leaves just
  // the loop test.
  long limit = ev->_S_options ? ev->_S_options->S_object_depth : 0;
  // One object whose components are being visited. next counts the components already taken, so
  // after its increment it is also the 1-based index used in messages; level is the level of the
  // components, not of obj itself.
  struct item {
    s_object *obj;
    long next;
    int level;
  };
  std::vector<item> stack{{root, 0, level}};
  // Holds the component arrays of the objects now on the stack. It is keyed by array and not by
  // header, so two headers that share one array count as the same ancestor.
  std::unordered_set<const void *> path{root->value.tree};
  while (!stack.empty()) {
    item &top = stack.back();
    if (top.next >= top.obj->length) {
      // Leaving an object takes its array off the path, so a component shared by two siblings is
      // walked twice and not mistaken for a loop. Without this, a list holding the same sublist
      // twice would be reported.
      path.erase(top.obj->value.tree);
      stack.pop_back();
      continue;
    }
    // top refers into the vector, and the push_back at the end of the loop may move the vector's
    // storage. The index, level and element are therefore copied out, and top is fetched again on
    // the next turn.
    long index = ++top.next;
    int lev = top.level;
    s_object *el = top.obj->value.tree[index - 1];
    if (char *m = element_problem(el, index, lev, ev)) return m;
    if (!s_has_components(el->mode) || !el->value.tree) continue;
    // This test is reached by elements that have components of their own. With a limit of 2, a
    // list found at level 3 is reported (3 > 2), while a plain vector at level 3 has already been
    // passed over by the line above.
    if ((limit > 0 && lev > limit) || path.count(el->value.tree))
      return message(ev, "more than %ld (options(\"object.depth\")) levels to the object or recursive pointer loop",
                     limit > 0 ? limit : static_cast<long>(lev));
    // The array goes on the path together with the push, so that path and stack keep describing
    // the same chain of ancestors.
    path.insert(el->value.tree);
    stack.push_back({el, 0, lev + 1});
  }
  return nullptr;
}

}  // namespace

// Returns null for a valid object, otherwise a message copied with c_s_cpy. A null evaluator
// stands for S_evaluator. The tests run from the header outwards, and the first problem found ends
// the check.
char *check_obj(s_object *obj, s_evaluator *ev) {
  if (!ev) ev = S_evaluator;
  if (const char *m = Sanity(obj, "check_obj", ev)) return c_s_cpy(m, ev);
  // The validity function is run when the class has both its Verify flag and a function set; an
  // object without a class goes straight to its components.
  if (obj->Class && obj->Class->Verify && obj->Class->validity) {
    const char *msg = nullptr;
    // A failure counts when verify_object returns true and has also supplied a text.
    if (verify_object(obj, &msg) && msg)
      return message(ev, "Failed validity test for class \"%s\" %s", obj->Class->name, msg);
  }
  return check_tree(obj, 1, ev);
}

// Checks an element in its place within a larger object: the element at the given level, its
// components one level deeper. The two unnamed counts take no part in the result.
char *check_obj_in(s_object *el, long, long index, int level, long, s_evaluator *ev) {
  if (char *m = element_problem(el, index, level, ev)) return m;
  return check_tree(el, level + 1, ev);
}

// The form for S code: a valid object gives a character vector of length 0, an invalid one a
// single string with the first problem found.
s_object *s_check_obj(s_object *obj) {
  s_evaluator *ev = S_evaluator;
  char *m = check_obj(obj, ev);
  if (!m) return alcvec(S_MODE_CHARACTER, 0, ev);
  return STRING_VECTOR(m, ev);
}

void do_check_obj(s_object *obj, const char *label, s_evaluator *ev) {
  if (char *m = check_obj(obj, ev)) S_error_ev(ev, "Invalid object (%s): %s", label ? label : "", m);
}

// Finds the name whose table value equals the index by walking the table, so the cost of a call
// grows with the table. With no table or no match the answer is a made-up label: index 7 gives
// "object 7".
const char *find_name_i(s_name_table *table, long index, s_evaluator *ev) {
  if (table) {
    long pos = 0;
    s_name *nm;
    s_index v;
    while (true) {
      name_table_walk(table, &pos, &nm, &v, ev);
      // A negative position marks the end of the walk, and it is tested before the name and value
      // are looked at.
      if (pos < 0) break;
      if (nm && static_cast<long>(v) == index) return nm->text;
    }
  }
  char buf[40];
  std::snprintf(buf, sizeof buf, "object %ld", index);
  return c_s_cpy(buf, ev);
}

// Checks the variables held in a frame object and raises an error at the first bad one. The
// 1-based component number is also the value under which the name table lists the variable, which
// is how a message gets its name.
void do_check_frame(s_object *fobj, const char *label, s_name_table *table, s_evaluator *ev) {
  if (!fobj || !s_has_components(fobj->mode) || !fobj->value.tree) return;
  if (!label) label = "";
  for (long i = 1; i <= fobj->length; i++) {
    s_object *x = fobj->value.tree[i - 1];
    // Empty slots and slots holding the unset marker have no variable to check.
    if (!x || x == unset_variable) continue;
    const char *name = find_name_i(table, i, ev);
    if (char *m = check_obj(x, ev))
      S_error_ev(ev, "Errors in object \"%s\", frame %ld, %s: %s", name, ev->_cur_frame, label, m);
    // Beyond being a valid object, a stored variable must have a nonzero frame, a nonzero
    // reference count where its data are counted, and the header type of a reference.
    if (!x->frame) S_error_ev(ev, "Object \"%s\" in frame %ld is not precious; %s", name, ev->_cur_frame, label);
    if (s_has_counted_data(x) && get_ref_count(x, ev) == 0)
      S_error_ev(ev, "Object \"%s\" in frame %ld has ref. count zero; %s", name, ev->_cur_frame, label);
    if (x->Type != S_HDR_REFERENCE)
      S_error_ev(ev, "Object \"%s\" in frame %ld does not have the Type of a reference; %s", name, ev->_cur_frame,
                 label);
  }
}

// Frames are numbered from 1, and a number outside the current range is ignored without an error.
void check_frame_vars(long frame, const char *label, s_evaluator *ev) {
  if (frame < 1 || frame > s_nframes(ev)) return;
  do_check_frame(s_frame_obj(ev, frame), label, ev->_f_tables[frame], ev);
}

// Estimates bytes from the mode and length: 80 for the header, the name with its terminator, then
// the data. An unnamed numeric vector of length 3 gives 80 + 24 = 104, and an object of length 0
// counts as header and name alone.
long obj_size(s_object *obj) {
  if (!obj) return 0;
  long size = 80;
  if (obj->name && *obj->name) size += static_cast<long>(std::strlen(obj->name)) + 1;
  long n = obj->length;
  if (n <= 0) return size;
  switch (obj->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
    case S_MODE_NUMERIC: return size + 8 * n;
    case S_MODE_SINGLE: return size + 4 * n;
    case S_MODE_CHARACTER:
      size += 8 * n;
      // Each string costs its pointer, its characters and a terminator, and a null string still
      // counts 1. For the strings "ab" and "" without a name: 80 + 16 + 3 + 1 = 100.
      for (long i = 0; i < n; i++) size += (obj->value.Char[i] ? static_cast<long>(std::strlen(obj->value.Char[i])) : 0) + 1;
      return size;
    case S_MODE_COMPLEX: return size + 16 * n;
    case S_MODE_NAME: return size + static_cast<long>(std::strlen(obj->value.name ? obj->value.name : "")) + 1;
    default:
      if (s_has_components(obj->mode)) {
        // A component costs its pointer plus its own full size, so one that is shared is counted
        // once for each place it appears. An unnamed list of two unnamed numerics of length 1
        // gives 80 + 16 + 88 + 88 = 272.
        size += 8 * n;
        if (obj->value.tree)
          for (long i = 0; i < n; i++) size += obj_size(obj->value.tree[i]);
        return size;
      }
      return size + 8 * n;
  }
}

s_object *S_obj_size(s_object *, s_object *args, s_evaluator *ev) {
  return S_INTEGER_VECTOR(obj_size(args->length > 0 ? s_el(args, 0) : nullptr), ev);
}

// Accepts slots from -1 to n_db_alloc - 1. The message shows the slot plus one, which is why its
// range runs from 0 to n_db_alloc.
void db_check(long slot) {
  if (slot < -1 || slot >= n_db_alloc)
    S_error("invalid index for database checking (%d); should be be between 0 and %ld", static_cast<int>(slot + 1),
            n_db_alloc);
}

void check_all_db(void) {
  for (long s = 0; s < n_db_alloc; s++) db_check(s);
}

// The argument works both ways: a value of 0 or more becomes the new setting, a negative one
// leaves it alone, and in either case the previous setting is written back. Passing -1 is
// therefore a plain query.
void s_set_sync_call_s_unhashed_removeAll(s_int *value) {
  long old = sync_free_all;
  if (*value >= 0) sync_free_all = *value;
  *value = old;
}

/* ---- synchronisation ---------------------------------------------------- */

namespace {

/* The usable object names of a directory, and those of its mapping file. */
std::vector<std::string> dir_object_names(s_db_entry *d, std::vector<std::string> &pairs, s_evaluator *ev) {
  std::vector<std::string> names;
  // If the directory cannot be opened, the result consists of the names from the mapping file
  // alone.
  if (DIR *dp = db_opendir(d->path)) {
    while (struct dirent *e = readdir(dp)) {
      std::string nm = e->d_name;
      if (bad_name(nm.c_str(), static_cast<long>(nm.size()), d->fs_type)) continue;
      struct stat st;
      // Just the entries known to be directories are dropped; when stat fails the name is kept.
      if (stat((std::string(d->path) + "/" + nm).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
      names.push_back(nm);
    }
    db_closedir(dp);
  }
  vorel_db::get_non_files(d->path, d->fs_type, pairs, ev);
  // pairs is a flat list with the object names at the even places, hence the step of 2. The caller
  // keeps the whole list to store it with the database.
  for (size_t k = 0; k < pairs.size(); k += 2) names.push_back(pairs[k]);
  return names;
}

/* Rebuilds the object table of a directory database from its directory.
 * With keep_read, objects already read stay (synchronizeData); without,
 * every name on disk is read anew on next use (a rebuild after other
 * processes changed the directory).  Objects assigned in memory whose
 * files do not exist yet are kept in both cases. */
void rebuild_table(long slot, bool keep_read, s_evaluator *ev) {
  db_attaching_mark attaching;
  s_db_entry *d = db_entry(slot);
  std::vector<std::string> pairs;
  std::vector<std::string> names = dir_object_names(d, pairs, ev);
  s_name_table *old = d->objects;
  // The table is allocated as permanent because the database entry goes on holding it after this
  // call. The 16 extra places leave room for names that are not on disk: 100 names ask for 116.
  s_name_table *nt = name_table_alloc(static_cast<long>(names.size()) + 16, S_FRAME_PERMANENT, ev, 2.5);
  for (const std::string &nm : names) {
    s_name *n = make_name(nm.c_str(), ev);
    // Each name starts with the placeholder that stands for an object not yet read.
    s_index v = reinterpret_cast<s_index>(dummy_db_ptr);
    if (old) {
      s_index ov = name_lookup(n, old, nullptr);
      if (ov && keep_read) v = ov;
      // Taking the name out of the old table leaves there just the names the directory did not
      // have, and the second loop depends on that.
      if (ov) name_unhash(n, old, ev);
    }
    name_enter(n, nt, -1, v, ev);
  }
  if (old) {
    // What is left was not on disk: an object assigned in memory stays.
    long pos = 0;
    s_name *n;
    s_index v;
    while (true) {
      name_table_walk(old, &pos, &n, &v, ev);
      if (pos < 0) break;
      s_object *o = reinterpret_cast<s_object *>(v);
      // A leftover entry that is still the placeholder was not read and has no file any more, so
      // it disappears here; the unset marker is dropped too. An entry pointing to a real object
      // moves to the new table.
      if (n && o && o != dummy_db_ptr && o != unset_variable) name_enter(n, nt, -1, v, ev);
    }
  }
  // The new table is put in place after both loops, since until then the old one is still being
  // searched and walked.
  d->objects = nt;
  auto *kept = static_cast<std::vector<std::string> *>(d->pairs);
  // The entry owns its mapping list through an untyped pointer, so the list is cast before it is
  // compared or deleted. When the mapping has changed, non_files is cleared along with it.
  if (!kept || *kept != pairs) {
    delete kept;
    d->pairs = new std::vector<std::string>(pairs);
    d->non_files = nullptr;
  }
  // Cached function lookups may rest on the old table, so they are dropped once the new one is in
  // place.
  fun_search_changed();
  S_clear_function_cache_table();
}

/* The search position (1-based) of a where argument, checked. */
long sync_position(s_object *where, long code, s_evaluator *ev) {
  // Code 1 looks the argument up as a meta-data database, any other code as a data database.
  long p = search_position(where, static_cast<int>(code == 1 ? 1 : 0), ev);
  if (p == S_DB_NONE) S_error_ev(ev, "No such database on search list");
  // Position 0 is refused as well, because S_sync uses p - 1 as an index into the search list
  // arrays.
  if (p < 1 || p > ev->_end_search_data)
    S_error_ev(ev, "Invalid argument (%ld) must be between 1 and %ld", p, ev->_end_search_data);
  return p;
}

}  // namespace

// Rebuilds the table of one directory database at once, keeping objects already read. Databases of
// other types, and those with an object map, are refused before anything is changed.
void dir_synchronize(long slot, s_evaluator *ev) {
  s_db_entry *d = db_entry(slot);
  if (!d || d->type != S_DB_DIRECTORY) S_error_ev(ev, "attempt to synchronize data on non-directory DB");
  if (d->object_map) S_error_ev(ev, "cannot synchronizeData a mapped __Objects object");
  rebuild_table(slot, true, ev);
}

void db_resync_pending(long no_resync, s_evaluator *ev) {
  for (long s = 0; s < n_db_alloc; s++) {
    s_db_entry *d = db_entry(s);
    if (!d || !d->sync_pending) continue;
    // The mark is cleared before the tests that follow, so a request is also used up when
    // no_resync is set or the database is not a directory.
    d->sync_pending = 0;
    if (no_resync || d->type != S_DB_DIRECTORY) continue;
    // A meta database read again is a detach and an attach for what it
    // holds: its generics, their method tables and the classes it lists
    // (a class redefined on disk by another session is read anew).
    bool meta = d->purpose == 1;
    // The methods are taken out while the entry still has its old table, and put back after the
    // rebuild, when the new one can be read.
    if (meta) db_adjust_methods(s, 0, ev);
    rebuild_table(s, false, ev);
    if (meta) db_adjust_methods(s, 1, ev);
  }
}

// Operation index 1 rebuilds the data tables at once; otherwise the databases are marked for
// db_resync_pending. Where and code arguments are matched element by element.
s_object *S_sync(s_object *, s_object *args, s_evaluator *ev) {
  bool data_only = ev->_sys_index == 1;
  // This comes before the argument is examined, so a call that names no database still flushes.
  flush_data(0, ev);
  if (sync_free_all) s_unhashed_removeAll();
  s_object *where = args->length > 0 ? s_el(args, 0) : nullptr;
  if (!where || where->mode == S_MODE_MISSING) return blt_in_NULL;
  s_object *wd = where->mode == S_MODE_STRUCTURE && where->length > 0 ? s_el(where, 0) : where;
  if (wd->length == 0 || wd->mode == S_MODE_NULL) return blt_in_NULL;
  s_object *codes = args->length > 1 ? s_el(args, 1) : nullptr;
  // Codes count as a whole or not at all: three databases with two codes are treated as if no
  // codes had been given.
  if (codes && (codes->mode == S_MODE_MISSING || codes->mode == S_MODE_NULL || codes->length != wd->length))
    codes = nullptr;
  if (codes) codes = coevec(codes, S_MODE_INTEGER, 1, 1, ev);
  for (long i = 0; i < wd->length; i++) {
    s_object *one;
    // sync_position takes one database at a time, so element i of a plain vector is put into a new
    // vector of length 1, through the member that fits its mode.
    if (s_has_components(wd->mode)) {
      one = s_el(wd, i);
    } else {
      one = alcvec(wd->mode, 1, ev);
      if (wd->mode == S_MODE_CHARACTER) one->value.Char[0] = wd->value.Char[i];
      else if (wd->mode == S_MODE_NUMERIC) one->value.Double[0] = wd->value.Double[i];
      else if (wd->mode == S_MODE_SINGLE) one->value.Float[0] = wd->value.Float[i];
      else one->value.Long[0] = wd->value.Long[i];
    }
    long code = codes ? codes->value.Long[i] : 0;
    // A missing code is let through here so that it gets its own message from the next test.
    if (data_only && codes && code != S_integer_NA && code != 0 && code != 3 && code != 4)
      S_error_ev(ev, "Cannot synchronizeData a non-regular database");
    if (codes && code == S_integer_NA) S_error_ev(ev, "missing value where meta-data code expected");
    if (codes && code != 0 && code != 1 && code != 3 && code != 4)
      S_error_ev(ev, "bad code (%ld) for meta-data type", code);
    long p = sync_position(one, code, ev);
    long data = ev->_search_data_index[p - 1], meta = ev->_meta_data_index[p - 1];
    if (data_only) {
      dir_synchronize(data, ev);
      continue;
    }
    if (codes) {
      // With a code just one half is marked, the meta-data for 1 and the data for 0, 3 and 4.
      // Without codes both halves are marked, and a half that has no entry is skipped.
      long slot = code == 1 ? meta : data;
      if (s_db_entry *d = db_entry(slot)) d->sync_pending = 1;
    } else {
      if (s_db_entry *d = db_entry(data)) d->sync_pending = 1;
      if (s_db_entry *m = db_entry(meta)) m->sync_pending = 1;
    }
  }
  return blt_in_NULL;
}

/* ---- masking and directory listings ------------------------------------- */

int Char_cmp(const char *a, const char *b) { return std::strcoll(a, b); }

s_object *S_masked(s_object *, s_object *args, s_evaluator *ev) {
  if (args->length < 2 || args->length > 3)
    S_error_ev(ev, ".Internal to S_masked needs 2 or 3 args, got %ld", args->length);
  s_object *where = s_el(args, 0);
  long purpose = long_value(s_el(args, 1), nullptr, ev);
  // A third argument of 1 asks about the databases ahead of this one in the search order;
  // otherwise those behind it are searched.
  bool front = args->length == 3 && s_el(args, 2)->length > 0 && long_value(s_el(args, 2), nullptr, ev) == 1;
  long npos = ev->_end_search_data;
  long p;  // 0-based position index, -1 the session position
  if (where->mode == S_MODE_NUMERIC || where->mode == S_MODE_INTEGER || where->mode == S_MODE_LOGICAL) {
    // Callers count from 1 with 0 for the session database, while p counts from 0 with -1 for it:
    // 3 becomes 2, and 0 becomes -1.
    p = long_value(where, nullptr, ev) - 1;
    if (p < -1 || p > npos - 1) S_error_ev(ev, "Need a number between -1 and %ld; got %ld", npos, p);
  } else if (where->mode == S_MODE_CHARACTER && where->length >= 1) {
    const char *nm = where->value.Char[0];
    // -2 means not found, since -1 is already the session position. The session database is
    // compared first and the first matching name wins.
    p = -2;
    for (long k = -1; k < npos && p == -2; k++) {
      s_db_entry *d = db_entry(k < 0 ? ev->_thread_data_index : ev->_search_data_index[k]);
      if (d && d->name && !std::strcmp(d->name, nm)) p = k;
    }
    if (p == -2) S_error_ev(ev, "'%s' is not the name of an attached database", nm);
  } else {
    S_error_ev(ev, "first argument should be mode numeric or character, got mode %s", token_name(where->mode, ev));
  }
  auto slot_at = [&](long k, long purp) -> long {
    if (purp == 0) return k < 0 ? ev->_thread_data_index : ev->_search_data_index[k];
    return k < 0 ? ev->_thread_meta_index : ev->_meta_data_index[k];
  };
  // slot_at treats any nonzero purpose as meta-data, so other values have to be refused before it
  // is called.
  if (purpose != 0 && purpose != 1) S_error_ev(ev, "internal errror: bad purpose (%ld)", purpose);
  long slot = slot_at(p, purpose);
  if (!db_entry(slot)) {
    if (purpose == 1) S_error_ev(ev, "this database has no __Meta subdirectory");
    S_error_ev(ev, "No such database");
  }
  if (!fix_bug_26626 && ((front && slot == -1) || (!front && slot == npos - 1)))
    return alcvec(S_MODE_CHARACTER, 0, ev);
  s_db_entry *d = db_entry(slot);
  s_object *names = db_names(slot, ev);
  if (!names || names->mode != S_MODE_CHARACTER) {
    if (d->type == S_DB_USER)
      S_error_ev(ev, "masked() not implemented for user-defined databases without dictionaries. (Database name: '%s')",
                 d->name);
    if (!d->objects)
      S_error_ev(ev, "Only user-defined databases can live without a dictionary. (Database name: '%s')", d->name);
    S_error_ev(ev, "Could not retrieve object names for database '%s'", d->name);
  }
  // With five databases and p = 2, the front search covers -1, 0 and 1 and the other covers 3 and
  // 4. For the session database the front range is empty, from -1 to -2.
  long from = front ? -1 : p + 1, to = front ? p - 1 : npos - 1;
  std::vector<s_db_entry *> others;
  for (long k = from; k <= to; k++) {
    // The data database is examined first even when meta-data is wanted, so a user-defined one
    // without a dictionary is skipped for both purposes.
    s_db_entry *o = db_entry(slot_at(k, 0));
    if (o && !o->objects) {
      if (o->type == S_DB_USER) {
        S_warning_ev(ev, "Not searching user-defined database '%s': has no dictionary", o->name);
        continue;
      }
      S_error_ev(ev, "Only user-defined databases can live without a dictionary. (Database name: '%s')", o->name);
    }
    s_db_entry *use = purpose == 0 ? o : db_entry(slot_at(k, 1));
    if (use && use->objects) others.push_back(use);
  }
  std::vector<const char *> found;
  for (long i = 0; i < names->length; i++) {
    const char *nm = names->value.Char[i];
    if (!nm) continue;
    s_name *n = make_name(nm, ev);
    for (s_db_entry *o : others)
      if (name_lookup(n, o->objects, nullptr)) {
        found.push_back(nm);
        // One match is enough: a name found in several of the other databases is listed once.
        break;
      }
  }
  // The order follows the collation of the current locale, because Char_cmp uses strcoll.
  if (found.size() > 1)
    std::sort(found.begin(), found.end(), [](const char *a, const char *b) { return Char_cmp(a, b) < 0; });
  s_object *r = alcvec(S_MODE_CHARACTER, static_cast<long>(found.size()), ev);
  for (size_t i = 0; i < found.size(); i++) r->value.Char[i] = c_s_cpy(found[i], ev);
  return r;
}

// Lists a directory as it stands, subdirectories and hidden files included, leaving out just "."
// and "..". The names come in the order readdir gives them. With no argument, or an empty name,
// the current directory is read.
s_object *S_names_in_dir(s_object *, s_object *args, s_evaluator *ev) {
  std::string dir = ".";
  if (args->length > 0) {
    s_object *a = coevec(s_el(args, 0), S_MODE_CHARACTER, 1, 1, ev);
    if (a->length > 0 && a->value.Char[0] && *a->value.Char[0]) dir = a->value.Char[0];
  }
  std::vector<std::string> names;
  DIR *dp = db_opendir(dir.c_str());
  if (!dp) {
    // A directory that cannot be opened gives a warning and an empty vector, so the calling
    // expression carries on.
    S_warning_ev(ev, "Can't open directory \"%s\"", dir.c_str());
    return alcvec(S_MODE_CHARACTER, 0, ev);
  }
  while (struct dirent *e = readdir(dp))
    if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
  db_closedir(dp);
  s_object *r = alcvec(S_MODE_CHARACTER, static_cast<long>(names.size()), ev);
  for (size_t i = 0; i < names.size(); i++) r->value.Char[i] = c_s_cpy(names[i].c_str(), ev);
  return r;
}
