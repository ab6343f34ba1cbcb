/*
 * fun_table.cpp — the evaluator's function table (see fun_table.h).
 *
 * Entries live in one array numbered from 1 (`_f_defs`, `_cur_f_table` in
 * use of `_max_f_table`), found by name through `_f_table`.  An entry is
 * never removed: invalidation empties its function, and the name keeps its
 * entry number.  read_fun answers from here first and caches what it finds
 * in a database's own table; the evaluator's faster per-name look-up in
 * front of it (funlookup.cpp) keeps its own, count-based validity.
 */
#include "core/databases/fun_table.h"

#include <cstdlib>
#include <cstring>

#include "core/databases/db_mmap.h"
#include "core/databases/db_table.h"
#include "core/databases/lookup.h"
#include "core/evaluator/classes/methods.h"
#include "core/evaluator/assign.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/funlookup.h"
#include "core/evaluator/options.h"
#include "core/memory/heap.h"
#include "core/memory/refcount.h"

void expand_f_table(s_evaluator *ev) {
  if (!ev->_f_defs) {
    ev->_max_f_table = 100;
    ev->_cur_f_table = 0;
    ev->_f_defs = static_cast<s_f_table *>(std::calloc(static_cast<size_t>(ev->_max_f_table) + 1, sizeof(s_f_table)));
    if (!ev->_f_defs) S_error_ev(ev, "no room for the function table");
    if (!ev->_f_table) ev->_f_table = name_table_alloc(100, S_FRAME_PERMANENT, ev, 2.5);
    return;
  }
  long n = 2L * ev->_max_f_table;
  auto *grown = static_cast<s_f_table *>(std::realloc(ev->_f_defs, (static_cast<size_t>(n) + 1) * sizeof(s_f_table)));
  if (!grown) S_error_ev(ev, "no room for the function table");
  std::memset(grown + ev->_max_f_table + 1, 0, static_cast<size_t>(n - ev->_max_f_table) * sizeof(s_f_table));
  ev->_f_defs = grown;
  ev->_max_f_table = static_cast<int>(n);
}

long f_table_entry(s_name *name, s_evaluator *ev) {
  if (!ev->_f_table || !name) return 0;
  long i = static_cast<long>(name_lookup(name, ev->_f_table, nullptr));
  return i >= 1 && i <= ev->_cur_f_table ? i : 0;
}

s_object *get_f_from_table(s_name *name, s_object **body, s_object **method, s_name_table **arg_table,
                           s_evaluator *ev) {
  if (!ev->_f_defs) expand_f_table(ev);
  long i = f_table_entry(name, ev);
  if (!i) return nullptr;
  s_f_table &e = ev->_f_defs[i];
  if (!e.function) return nullptr;
  if (arg_table && !e.arg_table) {
    // the argument table is made on the first call that asks for it
    s_object *f = function_and_body(e.function, body, method, &e.arg_table, ev);
    *arg_table = e.arg_table;
    return f;
  }
  if (body) *body = e.body;
  if (method) *method = e.method;
  if (arg_table) *arg_table = e.arg_table;
  return e.function;
}

void put_f_in_table(s_name *name, s_object *function, s_object *body, s_object *method, s_name_table *arg_table,
                    long db, long position, s_evaluator *ev) {
  if (!function || !name) return;
  if (get_storage_frame(function, ev) > 0) return;  // lives in an evaluation frame
  if (db_attaching > 0) return;  // positions and slots are in flux until the attach is done
  if (!std::strcmp(name->text, ".Last.value")) return;
  if (!ev->_f_defs) expand_f_table(ev);
  long i = f_table_entry(name, ev);
  if (!i) {
    if (ev->_cur_f_table >= ev->_max_f_table) expand_f_table(ev);
    i = ++ev->_cur_f_table;
    name_enter(name, ev->_f_table, -1, static_cast<s_index>(i), ev);
  }
  s_f_table &e = ev->_f_defs[i];
  e.function = function;
  e.body = body;
  e.method = method;
  e.arg_table = arg_table;
  e.position = static_cast<int>(position);
  e.db = static_cast<int>(db);
}

void check_f_table(s_evaluator *ev) {
  if (!ev->_f_table) return;
  long pos = 0;
  s_name *nm = nullptr;
  s_index v = 0;
  while (name_table_walk(ev->_f_table, &pos, &nm, &v, ev), pos >= 0) {
    long i = static_cast<long>(v);
    if (i < 1 || i > ev->_cur_f_table)
      S_error_ev(ev, "Invalid index in f_table (%ld): should be in [1, %d]", i, ev->_cur_f_table);
    s_f_table &e = ev->_f_defs[i];
    if (!e.function || db_attaching > 0 || e.db == -1) continue;
    s_db_entry *d = e.db >= -1 ? db_entry(e.db) : nullptr;
    if (!d) S_error_ev(ev, "Invalid database index (%d) stored in function table for \"%s\"", e.db, nm->text);
    s_index held = d->objects ? name_lookup(nm, d->objects, nullptr) : 0;
    if (held && held != reinterpret_cast<s_index>(dummy_db_ptr) && reinterpret_cast<s_object *>(held) != e.function) {
      S_warning_ev(ev, "Definition of \"%s\" in function table differs from database %d", nm->text, e.db + 1);
      e.function = nullptr;
    }
  }
}

void unlock_f_table(void) {}

void S_clear_function_cache_table(void) {
  s_evaluator *ev = S_evaluator;
  if (!ev || !ev->_f_defs) return;
  for (long i = 1; i <= ev->_cur_f_table; i++) ev->_f_defs[i].function = nullptr;
}

void adjust_f_table_at(long p, int attaching, s_evaluator *ev) {
  if (!ev || !ev->_f_defs) return;
  for (long i = 1; i <= ev->_cur_f_table; i++) {
    s_f_table &e = ev->_f_defs[i];
    if (attaching) {
      if (e.position >= p) e.function = nullptr;
    } else if (e.position == p) {
      e.function = nullptr;
    } else if (e.position > p) {
      e.position--;
    }
  }
}

long adjust_f_table(long slot, int attaching, s_evaluator *ev) {
  long p = search_table_position(slot, 1, ev);
  if (p == S_DB_NONE) return -3;
  adjust_f_table_at(p, attaching, ev);
  return p;
}

void f_table_forget_db(long slot, s_evaluator *ev) {
  if (!ev || !ev->_f_defs) return;
  for (long i = 1; i <= ev->_cur_f_table; i++)
    if (ev->_f_defs[i].db == slot) ev->_f_defs[i].function = nullptr;
}

void db_function_action(const char *name, long slot, int action, s_evaluator *ev) {
  if (!ev || !name) return;
  note_methods_object_changed(name);  // a generic's methods object: its table is built again
  s_name *nm = make_name(name, ev);
  long i = f_table_entry(nm, ev);
  // A generic is found through the generics table before any function of
  // its name (which the function table caches): storing a plain function
  // over it is warned about whether or not a function of that name was
  // looked up before.
  if (action && (i || action == 1) && (!ev->_S_options || ev->_S_options->S_conflicts_ok <= 0) && ev->_Generics &&
      name_lookup(nm, ev->_Generics, nullptr))
    S_warning_ev(ev,
                 action == 2 ? "\"%s\" is a generic function; use removeGeneric if you really want to over-ride the "
                               "generic globally, or else use restoreFunctionFromGeneric"
                             : "\"%s\" is a generic function; use setDefaultMethod or setGeneric if you want to "
                               "define the default or all methods; the non-generic function will be ignored",
                 name);
  if (!i) return;
  s_f_table &e = ev->_f_defs[i];
  if (action != 2 || e.db == slot) e.function = nullptr;
}
