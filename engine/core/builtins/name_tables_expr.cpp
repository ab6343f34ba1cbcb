/*
 * name_tables_expr.cpp — walks over language objects that collect the names
 * occurring in them.
 *
 * do_expr_names_table fills the evaluator's expression-name table (keys are
 * interned names, values the order of entry) with every name (kind 0), every
 * name but the functions of calls (kind 1) or the names assigned to (kind
 * 2).  s_c_names is the internal routine over it; all_names collects into
 * caller-supplied arrays for compiled code.
 */
#include "core/evaluator/signals.h"
#include "core/builtins/name_tables_expr.h"

#include <cstring>

#include "core/builtins/lists.h"
#include "core/evaluator/errors.h"
#include "core/builtins/object_util.h"
#include "core/memory/append.h"
#include "core/parse/trees.h"

using namespace vsub;

namespace {

// Modes that the two walks test for: both assignments, plus the two calls that do_name records as
// ".Internal" and ".S".
constexpr int kAssignEq = 278, kAssignArrow = 279, kInternal = 315, kSCall = 316;

// Collection arrays of one all_names call.
struct {
  // Borrowed from the caller of all_names and needing room for max texts; the entries point at
  // existing text, not at copies.
  char **names;
  // May be null, in which case only the texts are collected.
  s_object **enames;
  long n;
  long max;
} collect;

// Names are left out because they are leaves: they hold a text where the other language objects
// hold a tree, so the walks must deal with them first.
bool language_with_components(const s_object *x) {
  return x && x->mode >= S_FIRST_TOKEN && x->mode <= S_LAST_TOKEN && s_has_components(x->mode) &&
         x->mode != S_MODE_NAME;
}

const char *name_text(const s_object *x) { return x->value.name ? x->value.name : ""; }

}  // namespace

// Does nothing when no table is installed or the name is already there, so a repeated name keeps
// its first number. In a table with 2 entries a new name gets the value 3. The slot found by
// name_lookup is handed straight to name_enter, so nothing may change the table between the two
// calls.
void expr_name_enter(s_name *name, s_evaluator *ev) {
  s_name_table *t = ev->_expr_names_t;
  if (!t) return;
  int where = 0;
  if (name_lookup(name, t, &where)) return;
  name_enter(name, t, where, static_cast<s_index>(t->entries + 1), ev);
}

// The names go to whatever table ev->_expr_names_t holds. For x <- f(y), kind 0 enters x, f and y,
// kind 1 enters x and y, and kind 2 enters x alone. The depth matters only when a function is met.
void do_expr_names_table(s_object *x, long depth, int kind, s_evaluator *ev) {
  stack_guard("do_expr_names_table");
  if (!x) return;
  // Only the data part of a structure is walked; its other components, such as names, hold no
  // expressions to search.
  if (is_structure(x)) x = x->length > 0 ? x->value.tree[0] : nullptr;
  if (!x) return;
  if (x->mode == S_MODE_NAME) {
    if (kind != 2) expr_name_enter(make_name(name_text(x), ev), ev);
    return;
  }
  if (!language_with_components(x)) return;
  long n = x->length;
  s_object **c = x->value.tree;
  if (x->mode == S_MODE_FUNCTION) {
    // A function inside the expression is passed over whole, so its arguments and locals do not
    // mix with those of the outer one.
    if (depth > 0) return;
    // Argument names sit in the component headers, and the last component is the body, hence i + 1
    // < n: with two arguments n is 3 and components 0 and 1 are read.
    if (kind != 2)
      for (long i = 0; i + 1 < n; i++)
        if (c[i] && c[i]->name && *c[i]->name) expr_name_enter(make_name(c[i]->name, ev), ev);
    for (long i = 0; i < n; i++) do_expr_names_table(c[i], depth + 1, kind, ev);
    return;
  }
  // Kinds 0 and 1 stop at an internal call without looking at its components; kind 2 goes on, to
  // find assignments made inside it.
  if (x->mode == kInternal) {
    if (kind == 0) expr_name_enter(make_name(".Internal", ev), ev);
    if (kind != 2) return;
  }
  if (kind == 2 && (x->mode == kAssignEq || x->mode == kAssignArrow) && n >= 2) {
    // A target may be a name or a single string, so "x" <- 1 enters x just as x <- 1 does. Other
    // targets are walked only for assignments nested in them.
    s_object *t = c[0];
    if (t && t->mode == S_MODE_NAME)
      expr_name_enter(make_name(name_text(t), ev), ev);
    else if (t && t->mode == S_MODE_CHARACTER && t->length == 1)
      expr_name_enter(make_name(t->value.Char[0], ev), ev);
    else
      do_expr_names_table(t, depth + 1, kind, ev);
    for (long i = 1; i < n; i++) do_expr_names_table(c[i], depth + 1, kind, ev);
    return;
  }
  long first = 0;
  if (x->mode == S_MODE_CALL || x->mode == S_MODE_PAREN) {
    if (kind == 0 && x->mode == S_MODE_CALL && n > 0 && c[0] && c[0]->mode == S_MODE_NAME)
      expr_name_enter(make_name(name_text(c[0]), ev), ev);
    // The function position is skipped here because kind 0 has just entered its name and the other
    // kinds do not want it.
    first = 1;
  }
  for (long i = first; i < n; i++) do_expr_names_table(c[i], depth + 1, kind, ev);
}

s_object *s_c_names(s_object *, s_object *args, s_evaluator *ev) {
  if (args->length != 1) S_error_ev(ev, ".Internal expected 1 argument, got %ld", args->length);
  s_object *expr = args->value.tree[0];
  int index = ev->_sys_index;
  // Put back on both the normal and the throwing path, so a collection already under way in the
  // evaluator finds its own table again.
  s_name_table *saved = ev->_expr_names_t;
  s_name_table *t;
  bool own = true;
  if (index == 3) {
    s_object *fun = expr;
    if (fun->mode == S_MODE_CHARACTER && fun->length == 1) {
      S_error_ev(ev, "No function of name \"%s\" found", fun->value.Char[0]);
    }
    t = function_name_table(fun, 1, ev);
    own = false;
  } else {
    t = name_table_alloc(16, ev->_cur_frame, ev, 1.5);
    ev->_expr_names_t = t;
    try {
      do_expr_names_table(expr, 0, index, ev);
    } catch (...) {
      ev->_expr_names_t = saved;
      throw;
    }
  }
  // The strings must be made before the table is freed below; a table from function_name_table is
  // not freed here.
  s_object *r = name_table_strings(t, 1, ev);
  ev->_expr_names_t = saved;
  if (own) name_table_free(t, ev);
  return r;
}

// Returns 0 only when the arrays are full. The search for duplicates comes before the capacity
// test, so with a and b filling two places and unique set, a again gives 1 but c gives 0.
int ins_name(const char *text, s_object *name, int unique, s_evaluator *ev) {
  if (unique)
    for (long i = 0; i < collect.n; i++)
      if (name_eq(collect.names[i], text)) return 1;
  if (collect.n >= collect.max) return 0;
  collect.names[collect.n] = const_cast<char *>(text);
  if (collect.enames) collect.enames[collect.n] = name ? name : alc_name(text, ev);
  collect.n++;
  return 1;
}

// Needs collect set up by all_names. A 0 from ins_name is passed up through every level and ends
// the walk, while null and non-language objects count as success. Unlike do_expr_names_table, it
// descends into nested functions.
int do_name(s_object *x, int functions, int unique, s_evaluator *ev) {
  stack_guard("do_name");
  if (!x) return 1;
  if (is_structure(x)) x = x->length > 0 ? x->value.tree[0] : nullptr;
  if (!x) return 1;
  if (x->mode == S_MODE_NAME) return ins_name(name_text(x), x, unique, ev);
  if (!language_with_components(x)) return 1;
  if (x->mode == kInternal && !ins_name(".Internal", nullptr, unique, ev)) return 0;
  if (x->mode == kSCall && !ins_name(".S", nullptr, unique, ev)) return 0;
  long first = 0;
  if (x->mode == S_MODE_PAREN || (x->mode == S_MODE_CALL && !functions)) first = 1;
  for (long i = first; i < x->length; i++)
    if (!do_name(x->value.tree[i], functions, unique, ev)) return 0;
  return 1;
}

// On entry *capacity is the room in the arrays; on return it is the number of names stored, or -1
// when they did not fit. Only exprs[0] is read, and of a list only its first element.
void all_names(s_object **exprs, s_int *functions, char **names, s_int *capacity,
               s_object **enames, s_int *unique) {
  s_evaluator *ev = S_evaluator;
  collect.names = names;
  collect.enames = enames;
  collect.n = 0;
  collect.max = *capacity;
  s_object *e = exprs[0];
  if (e && s_has_components(e->mode) && e->mode == S_MODE_LIST) e = e->length > 0 ? e->value.tree[0] : nullptr;
  int ok = do_name(e, static_cast<int>(*functions), static_cast<int>(*unique), ev);
  *capacity = ok ? collect.n : -1;
}

/* A method's argument-name table: the generic's saved table extended by the
 * names the method body assigns; null when it adds none. */
s_name_table *method_name_table(s_name_table *saved, s_object *body, s_evaluator *ev) {
  if (!saved || !saved->table) S_error_ev(ev, "internal error: generic's name table not initialized");
  // The slots are copied position for position, so the copy needs the same length as saved->table.
  // Carrying over entries makes numbering continue: after 3 arguments the first new local gets 4.
  s_name_table *t = name_table_alloc(-saved->tlen, saved->storage_frame, ev, saved->open_ratio);
  std::memcpy(t->table, saved->table, static_cast<size_t>(saved->tlen) * sizeof(*saved->table));
  t->entries = saved->entries;
  t->unhashed = saved->unhashed;
  ev->_expr_names_t = t;
  do_expr_names_table(body, 1, 2, ev);
  // The extended table stays installed in _expr_names_t on this return; on the other one the
  // pointer is cleared before the table is freed.
  if (t->entries > saved->entries) return t;
  ev->_expr_names_t = nullptr;
  name_table_free(t, ev);
  return nullptr;
}
