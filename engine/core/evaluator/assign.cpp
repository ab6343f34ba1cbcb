/*
 * assign.cpp — assignment, replacement and permanent assignment.
 *
 * x <- v at the top level of a task (frame 1, standard evaluation) and every
 * x <<- v are permanent: the value is kept in frame 1 and its name entered in
 * the task's permanent-assignment table, from which the working database is
 * committed when the task ends.  Elsewhere x <- v binds a local.
 *
 * f(x, args) <- v calls the replacement function of f ("f<-", or the
 * built-in routine of one of the twenty built-in targets) with the current
 * value of x and v, and assigns its result back to x.  Nested targets such
 * as f(g(x)) <- v are unfolded through holder variables ".A0", ".A1", ...
 * of the current frame: each inner value is fetched into a holder, the
 * replacements run from the inside out, and the holders are removed again.
 * A nested replacement that runs while another runs in the same frame (in
 * its subscript or value) takes the holders after the other's, and none
 * is named as a variable the assignment itself uses.
 */
#include "core/evaluator/assign.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/builtins/attributes.h"
#include "core/builtins/lists.h"
#include "core/builtins/object_util.h"
#include "core/databases/db_table.h"
#include "core/databases/frame_objects.h"
#include "core/databases/lookup.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/classes/old_dispatch.h"
#include "core/evaluator/compiled.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/funlookup.h"
#include "core/evaluator/hooks.h"
#include "core/evaluator/match.h"
#include "core/evaluator/substitute.h"
#include "core/evaluator/tasks.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/move.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"
#include "stats/distributions/random.h"

int reset_for_perm_assign = 0;
int free_pop_frame_void = 1;
int use_args_table = 1;
s_object **o_names = nullptr;
long max_o_names = 64;
s_object *unassign_name = nullptr;
s_name *s_CLASSES_name, *s_COPY_name, *s_PACKAGE_name;
s_name_table *repl_table = nullptr;
s_object *pasgn_call = nullptr;
s_object *s_overwritten_value = nullptr;
s_object *s_replacement_header = nullptr;

namespace {

// The object a top-level replacement starts from when frame 1 has none: the
// first database along the search list that holds the name.
s_object *find_along_search_list(const char *name, s_evaluator *ev) {
  for (long i = 0; i < ev->_end_search_data; i++)
    if (s_object *v = find_in_search_db(name, i, ev)) return v;
  return nullptr;
}

}  // namespace

namespace {

const char *Replace_names_strings[21] = {
    nullptr,        "[<-",       "@<-",        "[[<-",           "attr<-",
    "mode<-",       "length<-",  "$<-",        "names<-",        "elNamed<-",
    "dim<-",        "dimnames<-", "tsp<-",     "levels<-",       "attributes<-",
    "storage.mode<-", "class<-", "el<-",       "database.attr<-", "frame.attr<-",
    "database.status<-"};
const char *Replace_targets[21] = {
    nullptr,  "[",     "@",    "[[",       "attr",  "mode",          "length",
    "$",      "names", "elNamed", "dim",   "dimnames", "tsp",        "levels",
    "attributes", "storage.mode", "class", "el", "database.attr", "frame.attr",
    "database.status"};
const bool Replace_methods_ok[21] = {false, true, false, true, true, true, true, true, true, false,
                                     true,  true, true,  true, true, false, false, false, false,
                                     false, false};
s_name *Replace_names[21];
s_name *element_target = nullptr; /* "[[", entered as target 3 */
s_object *Replace_calls[4];

s_internal_routine replace_routine(long index) {
  switch (index) {
    case 2:
      return nullptr; /* "@<-" goes through do_AT_GETS */
    case 9:
      return S_el_named;
    case 16:
      return S_class;
    case 17:
      return S_element;
    case 18:
    case 20:
      return S_dictionary;
    case 19:
      return S_frame_attr;
    default:
      return S_replace;
  }
}

inline bool is_set(s_object *x) { return x && x != S_void && x->mode != S_MODE_MISSING; }

inline bool standard_evaluation(s_evaluator *ev) { return ev->_evalAction == nullptr; }

/* The interned name a target expression stands for (a name or a string). */
s_name *target_name(s_object *t, s_evaluator *ev) {
  if (t->mode == S_MODE_NAME) return s_name_of(t, ev);
  if (t->mode == S_MODE_CHARACTER && t->length > 0) return make_name(t->value.Char[0], ev);
  return nullptr;
}

void drop_temporary(s_object *x, s_evaluator *ev);
void drop_unfolded(s_object *list, s_evaluator *ev);
void drop_computed_subscript(s_object *x, long n, s_evaluator *ev);
/* Replacement functions and methods run so far (S code that may keep the
 * calls it was given). */
unsigned long replacement_functions_called = 0;
s_object *replace_with(s_object *assignment, s_object *old, s_object *call, bool lent,
                       int permanent, s_object *value, s_name *name, long index, bool *builtin,
                       s_evaluator *ev);

void exchange_int(int &sw, s_int *value) {
  long old = sw;
  if (value && *value >= 0) sw = static_cast<int>(*value);
  if (value) *value = old;
}

}  // namespace

void s_set_reset_for_perm_assign(s_int *value) { exchange_int(reset_for_perm_assign, value); }
void s_set_fix_bug_45282(s_int *value) {
  long old = fix_bug_45282;
  if (value && *value >= 0) fix_bug_45282 = *value;
  if (value) *value = old;
}
void S_free_pop_frame_void(s_int *value) { exchange_int(free_pop_frame_void, value); }

/* ---- The permanent-assignment table ------------------------------------ */

void init_assign(s_evaluator *ev) {
  if (!ev->_asgn_table)
    ev->_asgn_table = name_table_alloc(0, S_FRAME_PERMANENT, ev, 1.5);
  else
    name_table_clear(ev->_asgn_table);
}

namespace {

inline __attribute__((always_inline)) void mark_perm_assign(s_name *name, s_object *value,
                                                            s_evaluator *ev) {
  s_name_table *t = ev->_asgn_table;
  if (!t) Recover("trying to do perm. assign with no table (outside evaluator?)", nullptr, ev);
  /* The entry only tells whether the name is to be stored or removed when
   * the task ends (the value is taken from frame 1 then): a name marked for
   * storing already stays so, which spares the entry on every pass of a loop
   * at the top level. */
  if (value != unset_variable) {
    s_object *had = reinterpret_cast<s_object *>(s_name_slot(name, t));
    if (had && had != unset_variable) return;
  }
  name_enter(name, t, -1, reinterpret_cast<s_index>(value), ev);
}

}  // namespace

void set_perm_assign(s_name *name, s_object *value, s_evaluator *ev) { mark_perm_assign(name, value, ev); }

s_object *get_from_asgn_table(s_name *name, s_evaluator *ev) {
  s_name_table *t = ev->_asgn_table;
  if (!t || t->entries == 0) return nullptr;
  s_object *v = reinterpret_cast<s_object *>(name_lookup(name, t, nullptr));
  if (!v) return nullptr;
  if (v == unset_variable) return unset_variable;
  if (ev->_Frames->length < 1) return nullptr;
  return find_in_frame(name, 1, ev);
}

int was_set_for_perm_assign(s_name *name, s_evaluator *ev) {
  s_name_table *t = ev->_asgn_table;
  if (!t || t->entries == 0) return 0;
  s_object *v = reinterpret_cast<s_object *>(name_lookup(name, t, nullptr));
  return v && v != unset_variable;
}

int was_set_for_perm_removal(s_name *name, s_evaluator *ev) {
  s_name_table *t = ev->_asgn_table;
  if (!t || t->entries == 0) return 0;
  return reinterpret_cast<s_object *>(name_lookup(name, t, nullptr)) == unset_variable;
}

/* ---- Assignment --------------------------------------------------------- */

namespace {

/* assign_obj's work, inline for the assignments of eval_assignment. */
inline __attribute__((always_inline)) s_object *assign_value(s_name *name, s_object *value,
                                                             s_object *old, int permanent,
                                                             s_evaluator *ev) {
  if (!value) return nullptr;
  long target = ev->_Nframe;
  if (permanent) {
    if (value->Class && value->Class != token_class(value->mode, ev)) {
      s_object *r = do_put_method(name, value, ev);
      if (r) return r;
    }
    if (ev->_Nframe > 1) {
      // The header is made in frame 1: when the data is there already the
      // move keeps it, and one made in the current frame would be freed
      // (and reused) when that frame ends, under the name's entry.
      int one = 1;
      s_object *h = s_header_for_object(value, &one, ev);
      h->frame = nullptr;
      s_object *moved = db_move_value(h, s_frame_obj(ev, 1), 0, ev);
      if (moved != h) free_header(h, ev);
      value = moved;
    }
    mark_perm_assign(name, value, ev);
    target = 1;
  }
  s_object *fobj = s_frame_obj(ev, target);
  s_object *stored = value;
  /* A slot header of permanent data (an argument that is a database's
   * object) that a replacement gave data of its own in place still carries
   * the permanent mark: stored again, the slot counts the new data, so
   * that another name given it later shares it counted. */
  bool rebind = value == old && value->frame == cons_frame && s_has_counted_data(value) &&
                get_ref_count(value, ev) >= 0;
  if (value != old || target == 1 || fobj->Class == s_replace_class || rebind)
    stored = set_in_frame(target, value, name, ev);
  else
    value->Type = S_HDR_REFERENCE;
  if (permanent && ev->_S_options->S_Immediate) {
    flush_data(0, ev);
    s_name_table *t = ev->_f_tables[1];
    if (t) {
      long i = static_cast<long>(name_lookup(name, t, nullptr));
      s_object *f1 = s_frame_obj(ev, 1);
      if (i >= 1 && i <= f1->length) f1->value.tree[i - 1] = unset_variable;
    }
  }
  return stored;
}

}  // namespace

s_object *assign_obj(s_name *name, s_object *value, s_object *old, int permanent,
                     s_evaluator *ev) {
  return assign_value(name, value, old, permanent, ev);
}

namespace {
s_object *eval_assignment_other(s_object *e, s_evaluator *ev);
s_object *quick_scalar_assignment(s_object *e, s_evaluator *ev);
s_object *eval_assignment_usual(s_object *e, s_evaluator *ev);
}  // namespace

s_object *eval_assignment(s_object *e, s_evaluator *ev) {
  /* l[[i]] <- c in a function (a call target, the usual assignment) is
   * tried first; the rest apart, so that neither way saves registers here */
  s_object *target = s_el(e, 0);
  if (target->mode == S_MODE_CALL && ev->_Nframe > 1 && e->mode != TOK_SUPER_ASSIGN)
    return quick_scalar_assignment(e, ev);
  return eval_assignment_usual(e, ev);
}

namespace {
__attribute__((noinline)) s_object *eval_assignment_usual(s_object *e, s_evaluator *ev) {
  /* The usual assignment, of a name or a string, here; "<<-" and
   * replacements out of line. */
  s_object *target = s_el(e, 0);
  s_name *nm;
  if (__builtin_expect(e->mode != TOK_SUPER_ASSIGN, 1) &&
      (nm = target->mode == S_MODE_NAME ? s_name_of(target, ev) : target_name(target, ev))) {
    long n = ev->_Nframe;
    s_object *vexpr = s_el(e, 1);
    s_object *v = s_is_code(vexpr) ? eval_here(vexpr, n, ev) : vexpr;
    s_object *stored;
    if (n == 1 && standard_evaluation(ev))
      stored = assign_value(nm, v, nullptr, 1, ev);
    else
      stored = set_local(n, v, nm, ev);
    if (v != vexpr && !v->frame && stored != v && v->Type != S_HDR_FREED) free_header(v, ev);
    return stored;
  }
  return eval_assignment_other(e, ev);
}

/* multiple_ref_count of a list whose data count is known to be 1: only a
 * replacement frame holding it as its target makes it shared. */
inline bool held_for_replacement(s_object *h, s_evaluator *ev) {
  s_object *ld = ev->_Local_data;
  return ld && s_replace_class && ld->Class == s_replace_class && ld->length > 0 && ld->value.tree &&
         ld->value.tree[0] == h;
}

/* A value that a call has just made for nobody (no frame object holds its
 * header, its data lies in the current storage frame and nothing counts
 * it): plain atomic data, characters aside (a list keeps copies of
 * removable strings, which the general way makes). */
inline bool fresh_atomic_value(s_object *v, s_evaluator *ev) {
  if (v->frame || v->Type != S_HDR_ORDINARY || v->map || !s_is_atomic_mode(v->mode) ||
      v->mode == S_MODE_CHARACTER || !s_has_counted_data(v))
    return false;
  S_arena *a = s_data_arena(v->value.Long);
  return a && a->Type == S_ARENA_TYPE && a->ref_count == 0 && a->frame == ev->_cur_frame;
}

/* A constant of the assignment (not code): one logical, integer or
 * numeric number of its plain class, held by the expression. */
inline bool constant_number(s_object *v, s_evaluator *ev) {
  int vm = v->mode;
  return (vm == S_MODE_NUMERIC || vm == S_MODE_INTEGER || vm == S_MODE_LOGICAL) && v->length == 1 && !v->map &&
         v->frame && v->value.Long && v->Class == token_class(vm, ev) && !s_is_code(v);
}

/* Whether "[[<-" has methods: get_generic of it, the answer "none"
 * remembered (below). */
inline bool element_methods(s_evaluator *ev);

/* The slot of a name in a frame's table, remembered from the last look-up
 * (below): at the top level, the subscript's name and the list's. */
struct slot_note;
inline long noted_slot(slot_note &note, const s_name *name, const s_name_table *table);
extern slot_note top_position_note, top_list_note;
inline s_object *noted_find_local(s_name *name, s_evaluator *ev);
inline bool noted_perm_assign(s_name *name, s_evaluator *ev);
inline void release_held_component(s_object *v, s_evaluator *ev);

/* l[[i]] <- v in a function or at the top level, for a local plain list
 * that only its slot holds, i a name or a number giving one position inside
 * the list (see element()):
 * - v numbers that the old component takes in its own data: the numbers
 *   are written at once;
 * - else v atomic data that a call has just made (l[[i]] + 1): v becomes
 *   the component, counted and the old component released as the general
 *   way does it (v held against the frame while that runs; *held is then v,
 *   to be released once the list is assigned back);
 * both without the replacement's argument list, index record and header
 * copy.  True when done; false, having changed nothing, when the general
 * way must take it.  The list must be the frame's own: at the top level
 * the database's object and the session's kept copy live in permanent
 * storage, so the first replacement of a task goes the general way and
 * makes the task its own copy of the list.  The old component itself is
 * only released, never written over, unless it is the list's own (a
 * component of the session's kept storage stays as it is).  r is the
 * target's call, l[[i]]. */
bool quick_component_write(s_object *r, s_object *old, s_object *value, int permanent, long n,
                           s_object **held, s_evaluator *ev) {
  *held = nullptr;
  if (permanent || n < 1 || r->length != 3 || !old || old->mode != S_MODE_LIST ||
      old->Type != S_HDR_REFERENCE || old->map || !old->value.tree || old->frame != ev->_Local_data ||
      ev->_cur_frame != n || old->Class != token_class(S_MODE_LIST, ev) ||
      (ev->_S_options && ev->_S_options->Check))
    return false;
  S_arena *a = s_data_arena(old->value.Long);
  if (!a || a->Type != S_ARENA_TYPE || a->ref_count != 1 || a->frame != n) return false;
  s_object *sub = s_el(r, 2);
  if (sub->name && sub->name[0]) return false;
  if (sub->mode == S_MODE_NAME) {
    /* a local's value as it stands; anything else (an argument not yet
     * evaluated, a name found elsewhere or nowhere) the general way */
    s_name_table *table = ev->_f_tables[n];
    s_object *fobj = ev->_Local_data;
    long slot = table ? noted_slot(top_position_note, s_name_of(sub, ev), table) : 0;
    if (slot < 1 || slot > fobj->length) return false;
    sub = fobj->value.tree[slot - 1];
    if (!sub || sub == unset_variable) return false;
  } else if (s_is_code(sub)) {
    return false;
  }
  if ((sub->mode != S_MODE_INTEGER && sub->mode != S_MODE_NUMERIC) || sub->length != 1 || sub->map ||
      !sub->value.Long || sub->Class != token_class(sub->mode, ev))
    return false;
  long k;
  if (sub->mode == S_MODE_INTEGER) {
    s_int v = sub->value.Long[0];
    if (v == S_INT_NA || v < 1 || v > old->length) return false;
    k = static_cast<long>(v);
  } else {
    double d = sub->value.Double[0];
    if (!(d >= 1 && d <= static_cast<double>(old->length)) || d != static_cast<double>(static_cast<long>(d)))
      return false;
    k = static_cast<long>(d);
  }
  s_object *cur = old->value.tree[k - 1];
  /* a component the list does not hold in its own frame (one the session
   * keeps, at the top level) is never written over */
  if (!cur || cur == value) return false;
  bool own = cur->frame == old->frame;
  if (held_for_replacement(old, ev) || element_methods(ev)) return false;
  if (!own && !fresh_atomic_value(value, ev)) {
    /* A component the session keeps (at the top level, a list of an
     * earlier task) takes a constant number as a copy of its own, made
     * here in the current storage as the general way would make it: the
     * copy is then a value that nothing holds. */
    if (!constant_number(value, ev)) return false;
    value = copy_data(value, nullptr, ev);
    if (!fresh_atomic_value(value, ev)) return false;
  }
  if (own) {
    if (s_overwrite_component(cur, old, value, ev)) {
      s_overwritten_value = nullptr;
      return true;
    }
    if (!fresh_atomic_value(value, ev)) return false;
  }
  if (cur->value.Long == value->value.Long) return false;
  /* the component keeps the old one's name, as element() gives it */
  const char *cname = cur->name ? cur->name : Empty_name->text;
  if (name_eq(value->name ? value->name : "", cname)) {
    /* incr_ref_count(v, 0, frame) then repl_named_element, as they go for
     * v here (atomic, its data counted 0 in the current storage frame, no
     * checking): v is held against the frame and counted for the list,
     * two counts of its data and nothing below it; the old component is
     * released against the list's frame; v, whose name is the
     * component's, is stored as it is. */
    value->frame = ev->_Local_data;
    s_data_arena(value->value.Long)->ref_count += 2;
    decr_in_frame(cur, 1, old->frame, ev);
    old->value.tree[k - 1] = value;
  } else {
    incr_ref_count(value, 0, ev->_Local_data, ev);
    repl_named_element(old, k, nullptr, cname, value, ev);
  }
  *held = value;
  return true;
}

/* assign_obj(name, old, old, 0) at the top level after a quick write,
 * when frame 1's slot of the name holds old already as a header of the
 * frame's own: storing it again would only count the name's assignment for
 * compiled code and mark the header as the slot's (which it is).  A name
 * beginning with a dot (a special object's, whose engine state follows its
 * value) is stored the usual way. */
inline bool stored_already(s_name *name, s_object *old, s_evaluator *ev) {
  if (ev->_cur_frame != 1 || name->text[0] == '.') return false;
  s_name_table *t = ev->_f_tables[1];
  s_object *fo = s_frame_obj(ev, 1);
  if (!t || !fo || old->frame != fo || !fo->value.tree) return false;
  long i = noted_slot(top_list_note, name, t);
  if (i < 1 || i > fo->length || fo->value.tree[i - 1] != old) return false;
  compiled_name_assigned(name);
  old->Type = S_HDR_REFERENCE;
  return true;
}

/* A header of the plain class of its mode, the classes' table read once
 * (a mode whose class is not made yet is taken as not plain: the caller
 * then goes the usual way). */
inline bool plain_class(const s_object *h, int mode, s_class *const *classes) {
  return h->Class && h->Class == classes[mode];
}

/* The slot of a name in a frame's table, remembered from the last look-up
 * while the table is the same and no name entered or left any table since
 * (the names' generation count): a loop's replacement asks for the same two
 * names at every pass. */
struct slot_note {
  const s_name_table *table = nullptr;
  const s_name *name = nullptr;
  unsigned long tables = 0;
  long slot = 0;
};
inline long noted_slot(slot_note &note, const s_name *name, const s_name_table *table) {
  if (note.table == table && note.name == name && note.tables == s_name_tables_generation) return note.slot;
  long slot = static_cast<long>(s_name_slot(name, table));
  note = {table, name, s_name_tables_generation, slot};
  return slot;
}
slot_note list_slot_note, position_slot_note;

/* Whether "[[<-" has methods (get_generic of it), the answer "none"
 * remembered while the evaluator's generics table, the functions' search
 * and every name table stay as they were when it was given with the
 * generics' lists read (the databases open, the search unchanged by the
 * reading): asking again would neither read the lists again nor find the
 * name in the table. */
struct generic_note {
  s_evaluator *ev = nullptr;
  s_name_table *generics = nullptr;
  unsigned long search = 0, tables = 0;
};
generic_note element_generic_note;
inline bool element_methods(s_evaluator *ev) {
  generic_note &g = element_generic_note;
  if (g.ev == ev && g.generics && g.generics == ev->_Generics && g.search == fun_search_generation &&
      g.tables == s_name_tables_generation)
    return false;
  unsigned long search = fun_search_generation;
  bool open = db_table && ev->_meta_data_index;
  if (get_generic(Replace_names[3], ev)) return true;
  if (open && ev->_Generics && search == fun_search_generation)
    g = {ev, ev->_Generics, search, s_name_tables_generation};
  return false;
}

slot_note top_position_note, top_list_note;

/* find_local(name, nullptr, ev) of a replacement's target, the slot taken
 * from a note: a name that is a plain value of the frame, past its
 * arguments, is read directly; everything else (no table, no slot, an
 * argument, an unset slot) goes to find_local, which gives the same. */
slot_note target_slot_note;
inline s_object *noted_find_local(s_name *name, s_evaluator *ev) {
  long n = ev->_Nframe;
  s_name_table *table = ev->_f_tables[n];
  if (!table) return find_local(name, nullptr, ev);
  long i = noted_slot(target_slot_note, name, table);
  s_object *fobj = ev->_Local_data;
  if (i < 1 || i > fobj->length || i <= ev->_N_call_args->value.Long[n - 1]) return find_local(name, nullptr, ev);
  s_object *v = fobj->value.tree[i - 1];
  if (v == unset_variable) return find_local(name, nullptr, ev);
  ev->_last_local_index = i;
  return v;
}

/* was_set_for_perm_assign(name), the answer remembered while the table of
 * the task's assignments is the same and no name entered or left any
 * table since. */
struct perm_note {
  const s_name_table *table = nullptr;
  const s_name *name = nullptr;
  unsigned long tables = 0;
  bool set = false;
};
perm_note target_perm_note;
inline bool noted_perm_assign(s_name *name, s_evaluator *ev) {
  const s_name_table *t = ev->_asgn_table;
  perm_note &p = target_perm_note;
  if (t && p.table == t && p.name == name && p.tables == s_name_tables_generation) return p.set;
  bool set = was_set_for_perm_assign(name, ev) != 0;
  p = {t, name, s_name_tables_generation, set};
  return set;
}

/* do_decr_ref_count(v, 0, nullptr, 1, 0) of the value that
 * quick_component_write held and stored with its data counted twice:
 * the count goes down by one and nothing else changes.  Any other state of
 * v goes the general way. */
inline void release_held_component(s_object *v, s_evaluator *ev) {
  S_arena *a = !v->map && v->frame != cons_frame && s_has_counted_data(v) ? s_data_arena(v->value.Long) : nullptr;
  if (a && a->Type == S_ARENA_TYPE && a->ref_count == 2) {
    a->ref_count = 1;
    return;
  }
  do_decr_ref_count(v, 0, nullptr, 1, 0, ev);
}

/* A loop writing the components of a long list one after another meets
 * each component's header and data block for the first time in a while:
 * the header of a component a few places on is asked for now, and the data
 * block of one nearer (its header asked for a few writes ago).  Nothing is
 * read that the list does not hold. */
inline __attribute__((always_inline)) void ahead_of_write(s_object *const *tree, long k, long length) {
  constexpr long far = 12, near = 6;
  if (length < 65536) return;  // a shorter list stays in the caches between passes
  if (k + far <= length) __builtin_prefetch(tree[k + far - 1], 1);
  if (k + near <= length) {
    if (const s_object *c = tree[k + near - 1]) {
      __builtin_prefetch(c->value.Long, 1);
      __builtin_prefetch(reinterpret_cast<const char *>(c->value.Long) - sizeof(S_arena), 1);
    }
  }
}

/* True when element_methods would give its remembered "none" at once. */
inline __attribute__((always_inline)) bool element_note_holds(s_evaluator *ev) {
  const generic_note &g = element_generic_note;
  return g.ev == ev && g.generics && g.generics == ev->_Generics && g.search == fun_search_generation &&
         g.tables == s_name_tables_generation;
}

/* What quick_scalar_write asks of everything but the target's expression:
 * c a constant (evaluated as itself) logical, integer or numeric number of
 * its plain class, nothing pending, watching or checking, frame n current
 * and no replacement frame (whose target the list may be).  The frame's
 * object, or null. */
inline __attribute__((always_inline)) s_object *scalar_write_frame(s_object *vexpr, long n, s_class *const *classes,
                                                                  s_evaluator *ev) {
  s_options *opt = ev->_S_options;
  int vm = vexpr->mode;
  if ((vm != S_MODE_NUMERIC && vm != S_MODE_INTEGER && vm != S_MODE_LOGICAL) || vexpr->length != 1 ||
      vexpr->map || !vexpr->frame || !vexpr->value.Long || SignalPending || s_eval_watch || !opt || opt->Check ||
      opt->S_Immediate || !classes || n_tok_names <= S_MODE_LIST ||
      !plain_class(vexpr, vm, classes) || ev->_cur_frame != n)
    return nullptr;
  s_object *fobj = ev->_Local_data;
  if (!fobj || !fobj->value.tree || (s_replace_class && fobj->Class == s_replace_class) ||
      s_frame_obj(ev, n)->Class == s_replace_class)
    return nullptr;
  return fobj;
}

/* The write of quick_scalar_write into component k of the list old, slot i
 * of the frame's object fobj, once the list, the position and the value
 * have passed: the component one number of the list's own, counted once. */
inline __attribute__((always_inline)) s_object *component_write(s_object *fobj, s_object *old, long i, long k,
                                                               s_object *vexpr, s_class *const *classes,
                                                               s_evaluator *ev) {
  s_object *cur = old->value.tree[k - 1];
  ahead_of_write(old->value.tree, k, old->length);
  if (!cur || cur == vexpr || cur->frame != fobj || cur->frame == cons_frame || cur->Type != S_HDR_ORDINARY ||
      cur->length != 1 || cur->map || !cur->value.Long)
    return nullptr;
  int cm = cur->mode;
  if ((cm != S_MODE_NUMERIC && cm != S_MODE_INTEGER && cm != S_MODE_LOGICAL) || !plain_class(cur, cm, classes))
    return nullptr;
  S_arena *ca = s_data_arena(cur->value.Long);
  if (!ca || ca->Type != S_ARENA_TYPE || ca->why != S_WHY_ATOMIC || ca->ref_count != 1 || ca->frame < 1)
    return nullptr;
  ev->_last_local_index = i;
  s_last_call_result = nullptr;
  s_overwritten_value = nullptr;
  cur->value.Long[0] = vexpr->value.Long[0];  // one element of 8 bytes, bits as they are
  cur->mode = vexpr->mode;
  cur->Class = vexpr->Class;
  return vexpr;
}

/* quick_scalar_write from the list's slot i of the frame's object fobj on,
 * sub the subscript's value (the local's or the constant). */
inline __attribute__((always_inline)) s_object *scalar_write_at(s_object *fobj, long i, s_object *sub,
                                                               s_object *vexpr, long n, s_class *const *classes,
                                                               s_evaluator *ev) {
  if (i < 1 || i > fobj->length) return nullptr;
  s_object *old = fobj->value.tree[i - 1];
  if (!old || old == unset_variable || old->mode != S_MODE_LIST || old->Type != S_HDR_REFERENCE || old->map ||
      !old->value.tree || old->frame != fobj || !plain_class(old, S_MODE_LIST, classes))
    return nullptr;
  S_arena *a = s_data_arena(old->value.Long);
  if (!a || a->Type != S_ARENA_TYPE || a->ref_count != 1 || a->frame != n) return nullptr;
  /* the position */
  if (!sub || sub == unset_variable) return nullptr;
  long k;
  if (sub->mode == S_MODE_INTEGER) {
    if (sub->length != 1 || sub->map || !sub->value.Long || !plain_class(sub, S_MODE_INTEGER, classes))
      return nullptr;
    s_int v = sub->value.Long[0];
    if (v == S_INT_NA || v < 1 || v > old->length) return nullptr;
    k = static_cast<long>(v);
  } else if (sub->mode == S_MODE_NUMERIC) {
    if (sub->length != 1 || sub->map || !sub->value.Long || !plain_class(sub, S_MODE_NUMERIC, classes))
      return nullptr;
    double d = sub->value.Double[0];
    if (!(d >= 1 && d <= static_cast<double>(old->length)) || d != static_cast<double>(static_cast<long>(d)))
      return nullptr;
    k = static_cast<long>(d);
  } else {
    return nullptr;
  }
  /* no methods for "[[<-" (the answer remembered read here in line) */
  if (!element_note_holds(ev) && element_methods(ev)) return nullptr;
  return component_write(fobj, old, i, k, vexpr, classes, ev);
}

/* l[[i]] <- c in a function, with all of quick_component_write's and
 * s_overwrite_component's tests in one pass, for the commonest loop body:
 * c a constant (not code, evaluated as itself) logical, integer or numeric
 * number; l a local name whose value is a plain list of the frame's own
 * that only its slot holds; i a local's value or a constant, one integer
 * or whole number inside the list, untagged; the component there one plain
 * logical, integer or numeric number of the list's own, held by the list
 * alone.  c's bits are written over the component's, which takes c's mode,
 * as the quick write does it; the slot is not stored again (in a function
 * it holds the list already).  Null, having changed nothing, when the
 * usual way must take the assignment (which then finds the same). */
inline __attribute__((always_inline)) s_object *quick_scalar_write(s_object *target, s_object *vexpr, long n,
                                                                  s_evaluator *ev) {
  if (target->length != 3) return nullptr;
  s_object *f = s_el(target, 0), *x = s_el(target, 1), *sub = s_el(target, 2);
  if (f->mode != S_MODE_NAME || x->mode != S_MODE_NAME || s_name_of(f, ev) != element_target) return nullptr;
  s_class *const *classes = tok_classes;
  s_object *fobj = scalar_write_frame(vexpr, n, classes, ev);
  if (!fobj) return nullptr;
  /* the list: the local's value as find_local gives it */
  s_name_table *table = ev->_f_tables[n];
  if (!table) return nullptr;
  long i = noted_slot(list_slot_note, s_name_of(x, ev), table);
  /* the position */
  if (sub->name && sub->name[0]) return nullptr;
  if (sub->mode == S_MODE_NAME) {
    long slot = noted_slot(position_slot_note, s_name_of(sub, ev), table);
    if (slot < 1 || slot > fobj->length) return nullptr;
    sub = fobj->value.tree[slot - 1];
  }
  return scalar_write_at(fobj, i, sub, vexpr, n, classes, ev);
}

}  // namespace

/* A for loop's body l[[v]] <- c, v the loop's variable: the target's form
 * is told once for the loop (an expression under evaluation is never
 * changed in place), the slots of l and v once while the frame's table is
 * the same and no name entered or left any table. */
bool s_plan_loop_element_write(s_loop_element_plan &w, s_object *body, s_name *var, long n, s_evaluator *ev) {
  w = {};
  if (n <= 1 || !body || body->mode != TOK_ASSIGN || body->length != 2 || !var) return false;
  s_object *target = s_el(body, 0), *vexpr = s_el(body, 1);
  if (!target || !vexpr || target->mode != S_MODE_CALL || target->length != 3) return false;
  s_object *f = s_el(target, 0), *x = s_el(target, 1), *sub = s_el(target, 2);
  if (!f || !x || !sub || f->mode != S_MODE_NAME || x->mode != S_MODE_NAME || sub->mode != S_MODE_NAME ||
      (sub->name && sub->name[0]) || !element_target || s_name_of(f, ev) != element_target ||
      s_name_of(sub, ev) != var || s_name_of(x, ev) == var)
    return false;
  int vm = vexpr->mode;
  if ((vm != S_MODE_NUMERIC && vm != S_MODE_INTEGER && vm != S_MODE_LOGICAL) || vexpr->length != 1) return false;
  w.vexpr = vexpr;
  w.list = s_name_of(x, ev);
  w.var = var;
  return true;
}

/* One pass of such a body: Eval of it the short way (as eval_here takes it,
 * nothing pending, the frame current and running, the depth and the stack
 * within their limits; its tick counted) and the assignment by
 * quick_scalar_write.  False, having changed nothing, when the loop must
 * evaluate the body itself. */
bool s_loop_element_write(s_loop_element_plan &w, long n, s_evaluator *ev) {
  if (__builtin_expect(SignalPending || s_eval_watch || n != ev->_Nframe || ev->_cur_frame != n ||
                           !ev->_eval_open || s_frame_active(ev)[n] == 0 ||
                           reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) <= stack_probe_limit ||
                           ev->_Nexpr > ev->_S_options->S_expr_depth,
                       0))
    return false;
  s_object *fobj = s_frame_obj(ev, n);
  if (fobj != ev->_Local_data) return false;
  s_class *const *classes = tok_classes;
  if (!scalar_write_frame(w.vexpr, n, classes, ev)) return false;
  s_name_table *table = ev->_f_tables[n];
  if (!table) return false;
  if (table != w.table || s_name_tables_generation != w.tables) {
    w.list_slot = static_cast<long>(s_name_slot(w.list, table));
    w.var_slot = static_cast<long>(s_name_slot(w.var, table));
    w.table = table;
    w.tables = s_name_tables_generation;
  }
  long slot = w.var_slot;
  if (slot < 1 || slot > fobj->length) return false;
  s_object *sub = fobj->value.tree[slot - 1];
  if (!scalar_write_at(fobj, w.list_slot, sub, w.vexpr, n, classes, ev)) return false;
  s_eval_ticks++;
  w.fobj = fobj;
  w.old = fobj->value.tree[w.list_slot - 1];
  w.sub = sub;
  return true;
}

/* The pass after one that s_loop_element_write took, when nothing but the
 * loop's own steps ran between (no interrupt poll, no compaction): the
 * frame, its table, the list, its count, the variable's header, the
 * options and the evaluator's state are as that pass found them (the
 * write changed one component of the list and nothing the tests read), so
 * only a waiting signal, the variable's new value and its component are
 * asked about. */
bool s_loop_element_write_next(s_loop_element_plan &w, s_evaluator *ev) {
  if (__builtin_expect(SignalPending, 0)) return false;
  s_object *old = w.old;
  s_int v = w.sub->value.Long[0];
  if (v == S_INT_NA || v < 1 || v > old->length) return false;
  if (!component_write(w.fobj, old, w.list_slot, static_cast<long>(v), w.vexpr, tok_classes, ev)) return false;
  s_eval_ticks++;
  return true;
}

namespace {

/* The assignment e, l[[i]] <- c in a function, by quick_scalar_write, else
 * the usual way. */
__attribute__((noinline)) s_object *quick_scalar_assignment(s_object *e, s_evaluator *ev) {
  if (s_object *done = quick_scalar_write(s_el(e, 0), s_el(e, 1), ev->_Nframe, ev)) return done;
  return eval_assignment_usual(e, ev);
}

/* eval_assignment of "<<-" and of a replacement (a target that is no name
 * or string). */
__attribute__((noinline)) s_object *eval_assignment_other(s_object *e, s_evaluator *ev) {
  long n = ev->_Nframe;
  s_object *target = s_el(e, 0);
  s_object *vexpr = s_el(e, 1);
  if (e->mode == TOK_SUPER_ASSIGN) {
    s_name *nm = target_name(target, ev);
    if (!nm) Recover("\"<<-\" not allowed in replacements: see ?\"<<-\"", e, ev);
    s_object *v = eval_if_needed(vexpr, ev);
    long prev = set_alloc(1, ev);
    s_object *copy = copy_data(v, s_frame_obj(ev, 1), ev);
    set_alloc(prev, ev);
    return assign_obj(nm, copy, nullptr, 1, ev);
  }
  /* The usual target f(x, ...), x a name or a string: its call with a slot
   * for the value, as replace_expr makes it, lent from here for the
   * replacement instead of made in the frame.  For x[[i]] <- v it is made
   * only when the quick write below declines (which reads the target's
   * own call: the same function, object and subscript). */
  s_object *stand_in[8];
  s_object lent_call;
  bool lent = target->mode == S_MODE_CALL && target->length > 1 && target->length < 8 &&
              s_el(target, 0)->mode == S_MODE_NAME &&
              (s_el(target, 1)->mode == S_MODE_NAME || s_el(target, 1)->mode == S_MODE_CHARACTER);
  bool element_call = lent && s_name_of(s_el(target, 0), ev) == element_target;
  auto lend_call = [&]() {
    lent_call = *target;
    for (long i = 0; i < target->length; i++) stand_in[i] = s_el(target, i);
    stand_in[target->length] = S_void;
    lent_call.value.tree = stand_in;
    lent_call.length = target->length + 1;
    lent_call.nalloc = target->length + 1;
    lent_call.frame = cons_frame; /* never counted, copied or given back */
    lent_call.map = nullptr;
    return &lent_call;
  };
  s_object *r;
  if (element_call)
    r = target;
  else if (lent)
    r = lend_call();
  else
    r = replace_expr(e, ev);
  if (r->mode == S_MODE_EXPRESSION) {
    unsigned long calls = replacement_functions_called;
    s_object *result = do_alias(r, e, n == 1, ev);
    if (replacement_functions_called == calls) drop_unfolded(r, ev);
    return result;
  }
  /* A single replacement. */
  long index = element_call ? 3 : el_fun(r, ev);
  /* A constant value is its own value, as in a plain assignment (unless
   * something watches or checks evaluations, which then see it). */
  s_object *value;
  if (!s_is_code(vexpr) && !SignalPending && !s_eval_watch && ev->_S_options && !ev->_S_options->Check)
    value = vexpr;
  else if (!element_call || !(value = direct_operator_value(vexpr, n, ev))) /* l[[i]] <- l[[i]] + 1 */
    value = Eval(vexpr, n, ev);
  /* A constant of an expression held as data (quote, parse, a loop's body
   * evaluated by eval) has no frame: it stays the expression's, and the
   * replacement gets a copy, which a loop may let go as the value it is. */
  if (value == vexpr && !vexpr->frame) value = copy_data(vexpr, nullptr, ev);
  /* The value goes into the target (a header a call made for it may become
   * a component as it is): it is no longer a call's value that nothing
   * holds, which a block or loop throwing the assignment's value away would
   * give back. */
  s_last_call_result = nullptr;
  s_object *old;
  s_name *name;
  int permanent = 0;
  if (index > 17) {
    name = Empty_name;
    permanent = 1;
    old = blt_in_NULL;
  } else {
    if (r->length < 2) S_error_ev(ev, "Invalid replacement: length %ld", r->length);
    name = target_name(s_el(r, 1), ev);
    if (!name) Recover("Invalid replacement expression", e, ev);
    old = element_call ? noted_find_local(name, ev) : find_local(name, nullptr, ev);
    bool top = n == 1 && standard_evaluation(ev);
    if (old && reset_for_perm_assign && top && !noted_perm_assign(name, ev)) permanent = 1;
    /* An object of an earlier task that frame 1 was given back at the start
     * of this one stands for the database's object: replacing it is
     * permanent, as when it is fetched from the search list below. */
    if (old && top && !permanent && !noted_perm_assign(name, ev) &&
        session_object_unchanged(name->text, old))
      permanent = 1;
    if (!old && top) {
      s_object *found = find_along_search_list(name->text, ev);
      if (found) {
        old = set_in_frame(1, found, name, ev);
        permanent = 1;
      }
    }
    if (!old) S_error_ev(ev, "object \"%s\" must be assigned locally before replacement", name->text);
  }
  s_object *held;
  if (element_call && quick_component_write(target, old, value, permanent, n, &held, ev)) {
    /* In a function the slot holds the list already and the assignment
     * would only mark its header as the slot's again (which it is). */
    if (n == 1 && !permanent && stored_already(name, old, ev)) {
      /* nothing ran since the hold: the count it added goes at once */
      if (held) release_held_component(held, ev);
      return value;
    } else if (n == 1 || s_frame_obj(ev, n)->Class == s_replace_class || ev->_S_options->S_Immediate) {
      assign_obj(name, old, old, permanent, ev);
    }
    if (held) do_decr_ref_count(held, 0, nullptr, 1, 0, ev);
    return value;
  }
  if (element_call) r = lend_call();
  s_object *fobj = ev->_Local_data;
  s_object *given = value;
  bool fresh = !value->frame && value->Type == S_HDR_ORDINARY;
  if (value->frame) value = s_header_for_object(value, nullptr, ev);
  bool counted = s_has_counted_data(value) && value->frame != cons_frame;
  /* The value is held while the replacement runs, a list's components with
   * it: x[[i]] <- list(x) must see x's data shared and copy it, not store
   * the list into the data it holds. */
  int vdepth = value->mode == S_MODE_LIST || value->mode == S_MODE_STRUCTURE ? 1 : 0;
  if (counted) incr_ref_count(value, vdepth, fobj, ev);
  bool builtin;
  s_overwritten_value = nullptr;
  s_replacement_header = nullptr;
  s_object *result = replace_with(e, old, r, lent, permanent, value, name, index, &builtin, ev);
  bool overwritten = s_overwritten_value == value;
  s_object *taken = overwritten ? s_replacement_header : nullptr;
  s_overwritten_value = nullptr;
  s_replacement_header = nullptr;
  if (index <= 17) assign_obj(name, result, old, permanent, ev);
  /* The call replace_expr made for a built-in target is done with too. */
  if (builtin && !lent && r != target && r != result && r->mode == S_MODE_CALL) drop_temporary(r, ev);
  if (counted) do_decr_ref_count(value, vdepth, nullptr, 1, 0, ev);
  /* x[i] <- v of atomic data copies v's elements (into new components
   * for a list): the header made above for a held v is nobody's, and a
   * loop would keep one per pass. */
  if (value != given && builtin && index == 1 && s_is_atomic_mode(value->mode) && result &&
      (s_is_atomic_mode(result->mode) || result->mode == S_MODE_LIST ||
       (result->mode == S_MODE_STRUCTURE && result->length > 0 && result->value.tree[0] &&
        s_is_atomic_mode(result->value.tree[0]->mode)))) {
    free_header(value, ev);
    return given;
  }
  /* The same for l[[i]] <- v when v's numbers were written into the old
   * component, and for l[[i]] <- v, l$a <- v, attr(x, "a") <- v and
   * names(x) <- v when the component or attribute took a header of its
   * own: the header is not the object's. */
  if (value != given && builtin && (index == 3 || index == 4 || index == 7 || index == 8) && overwritten) {
    free_header(value, ev);
    return given;
  }
  /* A value that nothing held (a call's or an operator's fresh result, no
   * frame's) whose component or attribute took a header of its own: its
   * header is nobody's now, and a loop throwing the assignment's value away
   * would keep one a pass until the frame ended.  The assignment's value
   * is the header the object took, which is held. */
  if (value == given && fresh && builtin && (index == 4 || index == 7) && taken && taken != value &&
      taken->value.Long == value->value.Long && taken->frame) {
    free_header(value, ev);
    return taken;
  }
  return value;
}
}  // namespace

s_object *S_assign(s_object *, s_object *args, s_evaluator *ev) {
  const char *text = args->length > 0 ? string_value(s_el(args, 0), ev) : nullptr;
  if (!text || !*text) Recover("Empty object name", nullptr, ev);
  s_name *name = make_name(text, ev);
  s_object *value = s_el(args, 1);
  if (args->length == 2) {
    long f = ev->_parent_frame[ev->_cur_frame];
    long cur = ev->_Nframe;
    long store = ev->_cur_frame;
    if (f != cur) set_frame(f, ev);
    assign_obj(name, value, nullptr, f == 1, ev);
    if (f != cur) {
      set_frame(cur, ev);
      set_alloc(store, ev);
    }
    return blt_in_NULL;
  }
  long f = long_value(s_el(args, 2), nullptr, ev);
  if (f < 0) S_error_ev(ev, "A negative frame (%ld) meaningless for assignemnt", f);
  if (f > 0) {
    if (f > ev->_cur_frame)
      S_error_ev(ev, "Frame %ld for assignment doesn't exist; only 1 to %ld", f, ev->_cur_frame);
    if (s_frame_obj(ev, f)->nalloc == 0)
      S_error_ev(ev, "Frame %ld is not an active evaluation frame ", f);
    if (!ok_frame(value, f, ev)) {
      long prev = set_alloc(f, ev);
      value = copy_data(value, nullptr, ev);
      set_alloc(prev, ev);
    }
    set_in_frame(f, value, name, ev);
    return blt_in_NULL;
  }
  long code = args->length > 3 ? long_value(s_el(args, 3), nullptr, ev) : 0;
  long db;
  if (code == 0)
    db = ev->_thread_data_index;
  else if (code == 1)
    db = ev->_thread_meta_index;
  else if (code == 2)
    Recover("No help meta-data in frame 0", nullptr, ev);
  else
    S_error_ev(ev, "Invalid code for frame 0's meta-data: %ld", code);
  lock_db_list(ev);
  db_put_data(text, db, value, ev);
  unlock_db_list(ev);
  return blt_in_NULL;
}

/* ---- Replacement -------------------------------------------------------- */

long el_fun(s_object *call, s_evaluator *ev) {
  s_object *f = s_el(call, 0);
  if (f->mode == S_MODE_CHARACTER && f->length > 0) {
    f = make_name_object(make_name(f->value.Char[0], ev), ev);
    call->value.tree[0] = f;
  }
  if (f->mode != S_MODE_NAME) {
    if (f->Class == &s_name_class) Recover("internal error: invalid cast to name", call, ev);
    return 0;
  }
  if (!repl_table) init_replace(ev);
  s_name *nm = s_name_of(f, ev);
  if (nm == element_target) return 3;  // l[[i]] <- v, the commonest in loops
  return static_cast<long>(s_name_slot(nm, repl_table));
}

s_object *replace_expr(s_object *assignment, s_evaluator *ev) {
  s_object *t = s_el(assignment, 0);
  if (t->mode == S_MODE_NAME) return t;
  if (t->mode == TOK_CALL_DOTS) t = expand_dots(s_el(t, 0), ev);
  if (t->mode != S_MODE_CALL)
    S_error_ev(ev, "Left side of assignment can't be of mode %s", token_name(t->mode, ev));
  if (t->length <= 1) Recover("Function with no argument on left of assignment", assignment, ev);
  s_object *first = s_el(t, 1);
  int m = first->mode;
  if (m == S_MODE_CHARACTER || m == S_MODE_NAME) {
    s_object *r = alcvec(S_MODE_CALL, t->length + 1, ev);
    for (long i = 0; i < t->length; i++) r->value.tree[i] = s_el(t, i);
    r->value.tree[t->length] = S_void;
    return r;
  }
  if (m == S_MODE_LIST || m == S_MODE_STRUCTURE || (m >= S_FIRST_TOKEN && s_has_components(m)))
    return expd_replace(assignment, ev);
  if (el_fun(t, ev) > 17) {
    s_object *r = alcvec(S_MODE_CALL, t->length + 1, ev);
    for (long i = 0; i < t->length; i++) r->value.tree[i] = s_el(t, i);
    r->value.tree[t->length] = S_void;
    return r;
  }
  Recover("Invalid assignment: no object name", assignment, ev);
}

s_object *s_replace_expression(s_object *assignment) {
  s_evaluator *ev = &top_level_thread;
  s_object *r = replace_expr(assignment, ev);
  if (r->mode == S_MODE_CALL) r->value.tree[r->length - 1] = s_el(assignment, 1);
  return r;
}

s_object *repl_calls(s_object *call, s_object **holders, s_object *out, long depth,
                     s_evaluator *ev) {
  (void)out;
  s_object *copy = alcvec(call->mode, call->length, ev);
  copy->Class = call->Class;
  copy->name = call->name;
  for (long i = 0; i < call->length; i++) copy->value.tree[i] = s_el(call, i);
  s_object *holder = New_vector(ev);
  *holder = *holders[depth];
  holder->frame = nullptr;
  holder->Type = S_HDR_ORDINARY;
  holder->name = s_el(call, 1)->name;
  copy->value.tree[1] = holder;
  return copy;
}

namespace {

/* The nested replacements now running, innermost first.  Each one's holders
 * run from its base on: one whose subscript, value or other argument runs
 * another nested replacement in the same frame (l$x[{ names(l)[1] <- "z";
 * 1 }] <- 5) gives that one the holders after its own, so the inner one
 * never takes a holder whose value the outer one has yet to write back. */
struct alias_run {
  s_object *fobj;  // the frame object whose locals hold the holders
  long end;        // one past the last holder it uses
  alias_run *outer;
};
alias_run *alias_runs = nullptr;

/* The first holder free for a nested replacement in the current frame. */
inline long holder_base(s_evaluator *ev) {
  for (alias_run *r = alias_runs; r; r = r->outer)
    if (r->fobj == ev->_Local_data) return r->end;
  return 0;
}

/* A nested replacement's holders from base on, taken while it runs. */
struct alias_scope {
  alias_run run;
  alias_scope(s_object *fobj, long end) : run{fobj, end, alias_runs} { alias_runs = &run; }
  ~alias_scope() { alias_runs = run.outer; }
};

/* The number of the holder a name is, ".A0" .. ".A63", else -1. */
inline long holder_number(const char *t) {
  if (!t || t[0] != '.' || t[1] != 'A' || t[2] < '0' || t[2] > '9' || (t[2] == '0' && t[3])) return -1;
  long k = 0;
  for (const char *p = t + 2; *p; p++) {
    if (*p < '0' || *p > '9' || k >= max_o_names) return -1;
    k = k * 10 + (*p - '0');
  }
  return k < max_o_names ? k : -1;
}

/* The holders whose names an assignment's own expressions use, as bits by
 * number (a variable of the user's called ".A1" in the subscript, the value
 * or as the target): a holder of that name would stand in for the variable
 * while the replacement runs. */
void note_holder_names(s_object *e, std::vector<bool> &used) {
  stack_guard("nested replacement");
  if (e->mode == S_MODE_NAME) {
    long k = holder_number(e->value.name);
    if (k >= 0) used[static_cast<std::size_t>(k)] = true;
    return;
  }
  if (!s_has_components(e->mode) || e->map || !e->value.tree) return;
  for (long i = 0; i < e->length; i++)
    if (s_object *c = e->value.tree[i]) note_holder_names(c, used);
}

/* Whether a name in e may be a holder's: the common assignment has none,
 * and is passed over in one quick walk without a table of them (a tree
 * deeper than the walk's own stack answers yes, and is looked at the long
 * way). */
bool any_holder_name(s_object *e) {
  constexpr int room = 64;
  s_object *todo[room];
  int top = 0;
  todo[top++] = e;
  while (top > 0) {
    s_object *x = todo[--top];
    if (x->map || !x->value.tree) continue;
    for (long i = 0; i < x->length; i++) {
      s_object *c = x->value.tree[i];
      if (!c) continue;
      if (c->mode == S_MODE_NAME) {
        const char *t = c->value.name;
        if (t && t[0] == '.' && t[1] == 'A' && holder_number(t) >= 0) return true;
      } else if (s_has_components(c->mode)) {
        if (top == room) return true;
        todo[top++] = c;
      }
    }
  }
  return false;
}

}  // namespace

s_object *expd_replace(s_object *assignment, s_evaluator *ev) {
  int am = assignment->mode;
  if (am != TOK_EQ_ASSIGN && am != TOK_ASSIGN && am != TOK_SUPER_ASSIGN)
    S_error_ev(ev, "Can't give expression of mode \"%s\" as replace expression",
               token_name(am, ev));
  if (!o_names) init_o_names(max_o_names, ev);
  s_object *cur = s_el(assignment, 0);
  long d = 0;
  s_object *path[80];
  while (cur->mode == S_MODE_LIST || cur->mode == S_MODE_STRUCTURE ||
         (cur->mode >= S_FIRST_TOKEN && s_has_components(cur->mode))) {
    if (cur->length < 2) Recover("Invalid expression on left of assignment", assignment, ev);
    if (d < 80) path[d] = cur;
    d++;
    cur = s_el(cur, 1);
  }
  if (cur->mode != S_MODE_CHARACTER && cur->mode != S_MODE_NAME)
    Recover("Invalid left-side of assignment: no object name", assignment, ev);
  if (d <= 1) return assignment;
  long base = holder_base(ev);
  /* d holders from base on, none of a name the assignment uses itself */
  bool target_string = cur->mode == S_MODE_CHARACTER && cur->length > 0 && cur->value.Char &&
                       holder_number(cur->value.Char[0]) >= 0;
  if (target_string || any_holder_name(assignment)) {
    std::vector<bool> used(static_cast<std::size_t>(max_o_names), false);
    if (target_string) used[static_cast<std::size_t>(holder_number(cur->value.Char[0]))] = true;
    note_holder_names(assignment, used);
    for (long k = base; k < base + d && base + d < max_o_names; k++)
      if (used[static_cast<std::size_t>(k)]) base = k + 1;
  }
  if (base + d >= max_o_names) S_error_ev(ev, "Can't have more than %ld nested replacements", max_o_names);
  s_object *list = alcvec(S_MODE_EXPRESSION, d + 1, ev);
  for (long k = 0; k <= d - 2; k++) list->value.tree[k] = repl_calls(path[k], o_names + base, nullptr, k, ev);
  list->value.tree[d - 1] = path[d - 1];
  if (cur->mode == S_MODE_CHARACTER && cur->length == 1 && cur->value.Char && cur->value.Char[0] &&
      cur->value.Char[0] != s_na_string && cur->value.Char[0][0]) {
    /* "l"$x[2] <- 0 names l: its l$x is taken from l, not from the string */
    s_object *inner = path[d - 1];
    s_object *copy = alcvec(inner->mode, inner->length, ev);
    copy->Class = inner->Class;
    copy->name = inner->name;
    for (long i = 0; i < inner->length; i++) copy->value.tree[i] = s_el(inner, i);
    s_object *target = make_name_object(make_name(cur->value.Char[0], ev), ev);
    target->name = s_el(inner, 1)->name;
    copy->value.tree[1] = target;
    list->value.tree[d - 1] = copy;
  }
  list->value.tree[d] = s_el(assignment, 1);
  return list;
}

namespace {

/* The component of a list that the innermost holder of a nested
 * replacement shares, l$x in l$x[i] <- v: the holder ".A0" is given l$x,
 * whose data then has two references (the list's component and the
 * holder), so x[i] <- v on the holder copied the whole vector, and the
 * result replaced the component at once; a loop over the elements took
 * time in the square of the length.  While the holder's own replacement
 * runs, the loan names the list and the subscript its result goes back
 * under; the replacement may write the holder's elements in place when,
 * at the moment it writes, the list is still that name's, held by it
 * alone, and its component under that subscript is the one other holder
 * of the data.  The write back then finds the component's own data and
 * changes nothing; anything that took a copy of the list or of the
 * component in between makes the counts disagree, and the copy is made
 * as before. */
struct component_loan {
  bool on = false;
  long frame = 0;
  s_object *fobj = nullptr;    // the frame's object
  s_object *holder = nullptr;  // the innermost holder's header in its slot
  s_object *list = nullptr;    // the list's header in its slot
  long list_slot = 0;
  long number = 0;             // the write back's subscript: a position,
  const char *want = nullptr;  // or a component's name
};
component_loan loan;

struct loan_scope {
  ~loan_scope() { loan = {}; }
};

s_name *dollar_target = nullptr;

/* An expression evaluated as itself or a name: evaluating it runs no code. */
inline bool quiet_expression(s_object *e) { return e && (e->mode == S_MODE_NAME || !s_is_code(e)); }

/* The component one subscript names, into the loan: a whole number from 1
 * on, or a string; false for anything else. */
inline bool one_component_subscript(s_object *s, component_loan &to) {
  if (!s || s->map || !s->value.Long || s->length != 1 || s->mode == S_MODE_STRUCTURE) return false;
  if (s->mode == S_MODE_CHARACTER) {
    const char *t = s->value.Char[0];
    if (!t || t == s_na_string || !*t) return false;
    to.want = t;
    return true;
  }
  if (s->mode == S_MODE_INTEGER) {
    s_int v = s->value.Long[0];
    if (v == S_INT_NA || v < 1) return false;
    to.number = static_cast<long>(v);
    return true;
  }
  if (s->mode == S_MODE_NUMERIC) {
    double v = s->value.Double[0];
    if (!(v >= 1 && v < 1e18) || v != static_cast<double>(static_cast<long>(v))) return false;
    to.number = static_cast<long>(v);
    return true;
  }
  return false;
}

/* The loan for step `step` of the nested replacement `list` (d steps),
 * when its target is the holder taken from the list's component and the
 * next step is the built-in x[[s]] <- holder or x$s <- holder of a list
 * without methods for it; else nothing is lent. */
void lend_component(s_object *list, long d, long n, s_name *tname, s_object **holders, s_evaluator *ev) {
  loan = {};
  if (d < 2 || (ev->_S_options && ev->_S_options->Check)) return;
  s_object *inner = s_el(list, d - 1), *mid = s_el(list, d - 2);
  if (!inner || inner->mode != S_MODE_CALL || inner->length != 3 || !mid || mid->mode != S_MODE_CALL) return;
  s_object *f = s_el(inner, 0), *sub = s_el(inner, 2);
  if (!f || f->mode != S_MODE_NAME || !sub || (sub->name && sub->name[0])) return;
  if (!dollar_target) dollar_target = make_name("$", ev);
  s_name *fn = s_name_of(f, ev);
  bool dollar = fn == dollar_target;
  if (!dollar && fn != element_target) return;
  if (get_generic(Replace_names[dollar ? 7 : 3], ev)) return;
  component_loan to;
  if (dollar && sub->mode == S_MODE_NAME) {
    s_name *sn = s_name_of(sub, ev);
    if (!sn || !sn->text || !*sn->text) return;
    to.want = sn->text;
  } else {
    if (sub->mode == S_MODE_NAME && !dollar) {
      /* a local's value: then nothing in the holder's replacement may run
       * code that could give the name another value before the write back */
      for (long i = 2; i < mid->length; i++)
        if (!quiet_expression(s_el(mid, i))) return;
      s_name *sn = s_name_of(sub, ev);
      sub = sn ? find_local(sn, nullptr, ev) : nullptr;
      if (!sub || sub == unset_variable) return;
    } else if (s_is_code(sub)) {
      return;
    }
    if (!one_component_subscript(sub, to)) return;
  }
  s_object *fobj = ev->_Local_data;
  if (!fobj || !fobj->value.tree || fobj->Class == s_replace_class || s_frame_obj(ev, n) != fobj) return;
  s_object *l = find_local(tname, nullptr, ev);
  long slot = static_cast<long>(ev->_last_local_index);
  if (!l || slot < 1 || slot > fobj->length || fobj->value.tree[slot - 1] != l || l->map) return;
  if (l->mode == S_MODE_STRUCTURE) {
    /* a classed list (a data frame): no old-style method of the write back */
    s_object *cv = nullptr;
    for (long i = 1; i < l->length && !cv; i++) {
      s_object *c = l->value.tree[i];
      if (c && vsub::name_is(c, "class") && c->mode == S_MODE_CHARACTER && c->length > 0) cv = c;
    }
    if (!cv && l->Class) cv = old_is_classes(l->Class);
    if (!cv || l->length < 1 || !l->value.tree[0] || l->value.tree[0]->mode != S_MODE_LIST) return;
    int flag = 0;
    if (find_method(Replace_names[dollar ? 7 : 3]->text, "Replace", &cv, &flag, ev)) return;
  } else if (l->mode != S_MODE_LIST || l->Class != token_class(S_MODE_LIST, ev)) {
    return;
  }
  s_object *holder = find_local(s_name_of(holders[d - 2], ev), nullptr, ev);
  if (!holder || holder->map || !s_is_atomic_mode(holder->mode)) return;
  to.on = true;
  to.frame = n;
  to.fobj = fobj;
  to.holder = holder;
  to.list = l;
  to.list_slot = slot;
  loan = to;
}

/* The position the loan's subscript gives in the list's data now (0: none):
 * a number inside the list, or the first component of exactly that name. */
long loan_position(s_object *l, s_object *data, s_evaluator *ev) {
  if (!loan.want) return loan.number <= data->length ? loan.number : 0;
  const char *want = loan.want;
  /* a structure's names, else the names the components carry */
  s_object *nm = l == data ? nullptr : xact_comp(l, Names_name, ev);
  if (!nm) {
    for (long i = 0; i < data->length; i++)
      if (vsub::name_is(data->value.tree[i], want)) return i + 1;
    return 0;
  }
  if (!nm || nm->mode != S_MODE_CHARACTER || nm->map || !nm->value.Char) return 0;
  long k = std::min(nm->length, data->length);
  for (long i = 0; i < k; i++) {
    const char *t = nm->value.Char[i];
    if (t && t != s_na_string && std::strcmp(t, want) == 0) return i + 1;
  }
  return 0;
}

/* The count of a list's data, or -1. */
inline long own_count(s_object *h) {
  if (h->map || !s_has_counted_data(h)) return -1;
  S_arena *a = s_data_arena(h->value.Long);
  return a && a->Type == S_ARENA_TYPE ? a->ref_count : -1;
}

}  // namespace

int s_loaned_component(s_object *x, s_evaluator *ev) {
  if (!loan.on || x != loan.holder || ev->_Nframe != loan.frame || ev->_Local_data != loan.fobj ||
      (ev->_S_options && ev->_S_options->Check))
    return 0;
  if (x->map || !x->value.Long || !s_has_counted_data(x) || own_count(x) != 2) return 0;
  s_object *fobj = loan.fobj, *l = loan.list;
  if (loan.list_slot > fobj->length || fobj->value.tree[loan.list_slot - 1] != l || l->map ||
      own_count(l) != 1 || multiple_ref_count(l, ev))
    return 0;
  s_object *data = l;
  if (l->mode == S_MODE_STRUCTURE) {
    if (l->length < 1 || !l->value.tree[0]) return 0;
    data = l->value.tree[0];
    if (data->mode != S_MODE_LIST || data->map || own_count(data) != 1) return 0;
  } else if (l->mode != S_MODE_LIST) {
    return 0;
  }
  long p = loan_position(l, data, ev);
  if (p < 1) return 0;
  s_object *c = data->value.tree[p - 1];
  if (!c || c->map || c->value.Long != x->value.Long || c->mode != x->mode) return 0;
  loan.on = false;  // one write: the holder's replacement is done after it
  return 1;
}

namespace {
s_object *do_alias_steps(s_object *list, s_object *assignment, int top, s_evaluator *ev);
}

s_object *do_alias(s_object *list, s_object *assignment, int top, s_evaluator *ev) {
  loan_scope scope;
  return do_alias_steps(list, assignment, top, ev);
}

namespace {
/* The holders of the unfolded steps in list, as expd_replace named them:
 * the first step's first argument is its first holder. */
s_object **list_holders(s_object *list, s_evaluator *ev) {
  s_object *first = s_el(list, 0);
  if (first && first->mode == S_MODE_CALL && first->length >= 2) {
    s_object *h = s_el(first, 1);
    if (h && h->mode == S_MODE_NAME) {
      s_name *hn = s_name_of(h, ev);
      long d = list->length - 1;
      for (long b = 0; b + d < max_o_names; b++)
        if (s_name_of(o_names[b], ev) == hn) return o_names + b;
    }
  }
  return o_names + holder_base(ev);
}
}  // namespace

namespace {
/* The counts a holder's slot put on the components of the list it held
 * (storing a list counts its components for the slot), which rm_local,
 * dropping the list's own count only, leaves: the list is written back
 * into its parent by then, which counted them again.  l$a$b <- i in a loop
 * kept every b (its data and header) and the old l$a's header a pass. */
void drop_holder_components(s_object *gone, s_evaluator *ev) {
  if ((gone->mode != S_MODE_LIST && gone->mode != S_MODE_STRUCTURE) || gone->map || gone->frame == cons_frame ||
      !gone->value.tree || gone->length < 1 || (ev->_S_options && ev->_S_options->Check))
    return;
  S_arena *a = s_data_arena(gone->value.Long);
  if (!a || a->Type != S_ARENA_TYPE || a->ref_count < 1 || s_deep_shared_count(a->ref_count)) return;
  for (long i = 0; i < gone->length; i++)
    if (s_object *c = gone->value.tree[i]) do_decr_ref_count(c, 1, nullptr, 1, 0, ev);
}

s_object *do_alias_steps(s_object *list, s_object *assignment, int top, s_evaluator *ev) {
  long d = list->length - 1;
  long n = ev->_Nframe;
  s_object *inner = s_el(list, d - 1);
  if (!s_has_components(inner->mode) || inner->length < 2)
    S_error_ev(ev, "Invalid mode (\"%s\") for assignment expression", token_name(inner->mode, ev));
  s_object *tgt = s_el(inner, 1);
  s_name *tname = target_name(tgt, ev);
  if (!tname)
    S_error_ev(ev, "Invalid nested assignment: mode \"%s\", expected name",
               token_name(tgt->mode, ev));
  if (!find_local(tname, nullptr, ev)) {
    s_object *found = top ? find_along_search_list(tname->text, ev) : nullptr;
    if (!found) S_error_ev(ev, "object \"%s\" must be assigned locally before replacement", tname->text);
    set_in_frame(1, found, tname, ev);
  }
  s_object **holders = list_holders(list, ev);
  alias_scope running(ev->_Local_data, (holders - o_names) + d);
  s_object *tmpl = alcvec(TOK_ASSIGN, 2, ev);
  unsigned long calls = replacement_functions_called;
  s_object *saved[80] = {};
  s_object *result = nullptr;
  s_object *given = nullptr; /* the value as evaluated */
  for (long k = d; k >= 1; k--) {
    s_name *hn = s_name_of(holders[k - 1], ev);
    s_object *had = find_local(hn, nullptr, ev);
    if (had) {
      incr_ref_count(had, 0, ev->_Local_data, ev);
      saved[k - 1] = had;
      long i = static_cast<long>(ev->_last_local_index);
      if (i >= 1 && i <= ev->_Local_data->length) ev->_Local_data->value.tree[i - 1] = unset_variable;
    }
    s_object *v = Eval(s_el(list, k), n, ev);
    s_object *stored = set_in_frame(n, v, hn, ev);
    if (k == d) {
      result = stored;
      given = v;
    }
  }
  s_object *value_slot = nullptr; /* the value holder's header, when it is nobody's at the end */
  bool counted = result && s_has_counted_data(result) && result->frame != cons_frame;
  if (counted) incr_ref_count(result, 0, ev->_Local_data, ev);
  for (long j = 0; j <= d - 1; j++) {
    long hk = j == 0 ? d - 1 : j - 1;
    tmpl->value.tree[0] = s_el(list, j);
    tmpl->value.tree[1] = holders[hk];
    if (j == d - 1) {
      tmpl->mode = assignment->mode;
      tmpl->Class = assignment->Class;
    }
    if (j == d - 2) lend_component(list, d, n, tname, holders, ev);
    Eval(tmpl, n, ev);
    loan = {};
    s_name *hn = s_name_of(holders[hk], ev);
    if (saved[hk]) {
      /* The slot gives back the header it let the value holder have, the
       * one the assignment returns: the value is held through a copy. */
      if (hk == d - 1 && result) {
        s_object *keep = New_vector(ev);
        *keep = *result;
        result = keep;
      }
      set_in_frame(n, saved[hk], hn, ev);
      do_decr_ref_count(saved[hk], 0, ev->_Local_data, 1, 0, ev);
      saved[hk] = nullptr;
    } else {
      s_object *gone = rm_local(hn, ev->_f_tables[n], ev->_Local_data, ev);
      if (gone && gone != unset_variable && replacement_functions_called == calls) drop_holder_components(gone, ev);
      /* The header the holder's slot was given is nobody's now (the
       * replacements store copies of a holder's header, never the header
       * itself), unless it is the value the assignment gives or a
       * replacement function ran, which may have kept it. */
      bool nobodys = gone && gone != unset_variable && gone->Type == S_HDR_REFERENCE &&
                     gone != s_last_call_result && replacement_functions_called == calls &&
                     !(ev->_S_options && ev->_S_options->Check);
      if (nobodys && gone != result && gone->frame == ev->_Local_data) free_header(gone, ev);
      /* The value holder's header, when the value is held elsewhere (a
       * variable's value, a constant of the code) and the holder took a
       * header of its own: the assignment gives the value as it was
       * evaluated, and the holder's header goes once the value's count is
       * back. */
      else if (nobodys && gone == result && hk == d - 1 && given && given != result && given->frame &&
               (gone->frame == ev->_Local_data || (gone->frame == cons_frame && given->frame == cons_frame)) &&
               given->value.Long == result->value.Long && given->length == result->length &&
               given->mode == result->mode)
        value_slot = gone;
    }
  }
  if (counted) do_decr_ref_count(result, 0, nullptr, 1, 0, ev);
  if (value_slot) {
    free_header(value_slot, ev);
    result = given;
  }
  if (replacement_functions_called == calls) drop_temporary(tmpl, ev);
  return result;
}
}  // namespace

s_object *find_replace_fun(s_name *name, s_object **body, s_object **method, s_name_table **table,
                           s_name **rname, s_evaluator *ev) {
  if (!ev->_repl_fun_table) reset_replace_functions(ev);
  s_name *r = reinterpret_cast<s_name *>(name_lookup(name, ev->_repl_fun_table, nullptr));
  bool cached = r != nullptr;
  if (!r) {
    std::string t = std::string(name->text) + "<-";
    r = make_name(t.c_str(), ev);
  }
  if (rname) *rname = r;
  s_object *f = find_fun(r, body, method, table, ev);
  if (!cached && f) set_replace_function(name, r, ev);
  return f;
}

void set_replace_function(s_name *name, s_name *rname, s_evaluator *ev) {
  if (!ev->_repl_fun_table) reset_replace_functions(ev);
  name_enter(name, ev->_repl_fun_table, -1, reinterpret_cast<s_index>(rname), ev);
}

void reset_replace_functions(s_evaluator *ev) {
  ev->_repl_fun_table = name_table_alloc(100, S_FRAME_PERMANENT, ev, 1.5);
}

namespace {

/* Gives back a call or list that an assignment made for its own use, when
 * nothing took it: no frame object holds it, it is not a reference, and its
 * data is not counted.  A loop of replacements would otherwise fill its
 * frame with them until the frame ends. */
void drop_temporary(s_object *x, s_evaluator *ev) {
  if (!x || x->frame || x->Type != S_HDR_ORDINARY || x->map || !x->value.tree) return;
  if (get_ref_count(x, ev) != 0) return;
  S_free_values(x, S_FRAME_NOT_KNOWN, 1, ev);
}

/* Gives back a subscript's value that the arguments of a built-in
 * replacement computed (x[i %% 3 + 1] <- v) once the routine is done: plain
 * numbers or logicals of frame n that nothing holds or counts, which no
 * replacement keeps (a character subscript may lend its strings to new
 * names, and stays).  A loop kept one a pass until the frame ended. */
void drop_computed_subscript(s_object *x, long n, s_evaluator *ev) {
  if (!x || x->frame || x->Type != S_HDR_ORDINARY || x->map || !x->value.Long ||
      (x->mode != S_MODE_NUMERIC && x->mode != S_MODE_INTEGER && x->mode != S_MODE_LOGICAL) ||
      (ev->_S_options && ev->_S_options->Check))
    return;
  S_arena *a = s_data_arena(x->value.Long);
  if (!a || a->Type != S_ARENA_TYPE || a->ref_count != 0 || a->frame != n || x->value.Long == nullptr) return;
  S_free_values(x, n, 1, ev);
}

/* Gives back what expd_replace made for a nested replacement once its
 * steps are done, when no replacement function or method ran (one could
 * have kept a call holding the pieces): the list of steps, the copies of
 * the outer calls and their holders' headers.  The innermost call and the
 * value's expression are the assignment's own and stay. */
void drop_unfolded(s_object *list, s_evaluator *ev) {
  if (!list || list->mode != S_MODE_EXPRESSION || list->frame || list->Type != S_HDR_ORDINARY ||
      !list->value.tree || list->length < 3 || (ev->_S_options && ev->_S_options->Check))
    return;
  long d = list->length - 1;
  for (long k = 0; k <= d - 2; k++) {
    s_object *c = list->value.tree[k];
    if (!c || c->mode != S_MODE_CALL || c->frame || c->Type != S_HDR_ORDINARY || c->length < 2) continue;
    s_object *h = c->value.tree[1];
    if (h && !h->frame && h->Type == S_HDR_ORDINARY && h->mode == S_MODE_NAME) {
      c->value.tree[1] = nullptr;
      free_header(h, ev);
    }
    drop_temporary(c, ev);
  }
  drop_temporary(list, ev);
}

/* do_replace; *builtin tells whether the built-in routine of the target did
 * the work (no function or method was called on the way).  A `lent` call
 * lives only as long as this replacement: a function it goes to as its
 * call is given a copy. */
s_object *replace_with(s_object *assignment, s_object *old, s_object *call, bool lent,
                       int permanent, s_object *value, s_name *name, long index, bool *builtin,
                       s_evaluator *ev) {
  *builtin = false;
  s_object *f = s_el(call, 0);
  if (f->mode != S_MODE_NAME) Recover("internal error: invalid cast to name", call, ev);
  long n = ev->_Nframe;
  call->value.tree[call->length - 1] = s_el(assignment, 1);
  s_object *fun = nullptr;
  s_object *body = nullptr;
  s_name_table *table = nullptr;
  const char *valname = "value";
  s_name *rname = nullptr;
  if (index > 0) {
    rname = Replace_names[index];
    struct mtable *g = get_generic(rname, ev);
    if (g) {
      fun = mtable_function(g);
      body = nullptr;
    }
  } else {
    s_object *method = nullptr;
    fun = find_replace_fun(s_name_of(f, ev), &body, &method, &table, &rname, ev);
    if (!fun) S_error_ev(ev, "couldn't find assignment function for \"%s\"", f->value.name);
    long nformals = fun->length - 1;
    if (nformals >= 1) valname = s_el(fun, nformals - 1)->name;
  }
  if (fun && lent) {
    s_object *copy = alcvec(S_MODE_CALL, call->length, ev);
    for (long i = 0; i < call->length; i++) copy->value.tree[i] = s_el(call, i);
    call = copy;
  }
  if (fun) {
    replacement_functions_called++;
    bool has_dots = false;
    for (long k = 0; k < fun->length - 1; k++)
      if (std::strcmp(s_el(fun, k)->name ? s_el(fun, k)->name : "", "...") == 0) has_dots = true;
    s_object *rc = call;
    if (has_dots || fun->length != call->length) {
      rc = alcvec(S_MODE_CALL, call->length, ev);
      rc->value.tree[0] = index > 0 ? make_name_object(rname, ev) : f;
      for (long i = 1; i < call->length - 1; i++) rc->value.tree[i] = s_el(call, i);
      s_object *tv = s_header_for_object(value, nullptr, ev);
      tv->name = const_cast<char *>(valname);
      rc->value.tree[call->length - 1] = tv;
    }
    fun_args(fun, rc, 0, table, ev);
    long nf = ev->_Nframe;
    s_object *fobj = ev->_Local_data;
    if (old->frame) {
      fobj->Class = s_replace_class;
    } else {
      incr_ref_count(old, 0, fobj, ev);
    }
    if (fobj->length >= 1) {
      s_object *h = New_vector(ev);
      *h = *old;
      h->Type = S_HDR_REFERENCE;
      fobj->value.tree[0] = h;
    }
    ev->_fun_stack->value.tree[nf - 1] = fun;
    if (!body) {
      set_in_frame(nf, value, make_name(valname, ev), ev);
      /* the arguments are matched in frame nf already: the method is chosen
       * for them there, not for a second matching whose arguments would be
       * evaluated where the assignment's temporaries are unknown */
      int dispatched = 1;
      body = findMethod(rname, rc, &dispatched, ev);
      if (!body && index == 0)
        S_error_ev(ev, "Couldn't find a replacement method for \"%s\"", rname->text);
      if (!body || body->mode == S_MODE_INTERNAL) {
        pop_frame(free_pop_frame_void ? nullptr : S_void, ev);
        fun = nullptr;
      }
    } else {
      set_in_frame(nf, value, make_name(valname, ev), ev);
    }
    if (fun) {
      s_object *result = Eval(body, nf, ev);
      if (ev->_ret_vals[nf] != S_void) {
        result = ev->_ret_vals[nf];
        ev->_ret_vals[nf] = S_void;
      }
      if (old->frame && result->value.Long && result->value.Long == old->value.Long &&
          result->mode == old->mode) {
        result = pop_frame(result, ev);
        s_object *oldframe = old->frame;
        char *oldname = old->name;
        int oldtype = old->Type;
        *old = *result;
        old->frame = oldframe;
        old->name = oldname;
        old->Type = oldtype;
        return old;
      }
      return pop_frame(result, ev);
    }
  }
  /* The built-in routine of a built-in target. */
  char *save_name = ev->_quick_name;
  long save_frame = ev->_quick_frame;
  s_object *save_save = ev->_quick_save;
  ev->_quick_save = assignment;
  ev->_quick_name = const_cast<char *>(rname ? rname->text : "");
  ev->_quick_frame = n;
  if (!old) S_error_ev(ev, "the object \"%s\" doesn't exist", name->text);
  long len = call->length;
  /* The values of the arguments: the object, the other arguments evaluated,
   * the new value. */
  s_object *arglist = alcvec(S_MODE_LIST, len - 1, ev);
  s_object **a = arglist->value.tree;
  for (long i = 1; i < len; i++) a[i - 1] = s_el(call, i);
  if (index <= 17) a[0] = old;
  for (long i = 2; i < len - 1; i++) a[i - 1] = eval_if_needed(s_el(call, i), ev);
  a[len - 2] = value;
  s_object *result = nullptr;
  /* An old-style method of the target for a classed object; it is given the
   * call with the values in place of the argument expressions.  An object
   * of the basic class of its mode has none. */
  s_object *rc = nullptr;
  s_class *oc = len >= 3 ? a[0]->Class : nullptr;
  if (Replace_methods_ok[index] && is_set(value) && oc && oc->name &&
      oc != token_class(a[0]->mode, ev)) {
    rc = alcvec(S_MODE_LIST, len, ev);
    rc->value.tree[0] = s_el(call, 0);
    for (long i = 1; i < len; i++) rc->value.tree[i] = a[i - 1];
    result = old_replace_method(rc, call, Replace_names[index], ev);
    if (result) replacement_functions_called++;  // a method ran
  }
  if (result) {
  } else if (index == 2) {
    result = do_AT_GETS(old, len > 2 ? a[1] : blt_in_NULL, value);
  } else {
    if (!is_set(value)) Recover("Invalid right-hand side to replacement", assignment, ev);
    ev->_sys_index = static_cast<int>(index);
    result = replace_routine(index)(assignment, arglist, ev);
    /* The routine is done with its argument list (and the method search
     * with its call), and with the numbers a subscript computed. */
    if (result != arglist && result != rc) {
      for (long i = 2; i < len - 1; i++) {
        s_object *x = s_el(call, i);
        if (a[i - 1] != x && a[i - 1] != result && a[i - 1] != value) drop_computed_subscript(a[i - 1], n, ev);
      }
      drop_temporary(arglist, ev);
      drop_temporary(rc, ev);
      *builtin = true;
    }
  }
  ev->_quick_save = save_save;
  ev->_quick_name = save_name;
  ev->_quick_frame = save_frame;
  if (permanent && n > 1 && old && old != blt_in_NULL) db_move_value(old, old->frame, 0, ev);
  return result ? result : blt_in_NULL;
}

}  // namespace

s_object *do_replace(s_object *assignment, s_object *old, s_object *call, int permanent,
                     s_object *value, s_name *name, long index, s_evaluator *ev) {
  bool builtin;
  return replace_with(assignment, old, call, false, permanent, value, name, index, &builtin, ev);
}

/* ---- Function objects --------------------------------------------------- */

namespace {

/* Formal-name tables of function definitions met so far, by the address of
 * the definition's components.  A definition whose storage was released may
 * leave its address to another one, so an entry is used only when the
 * formal names still agree; extra local names in a table are harmless. */
struct formal_entry {
  s_name_table *table;
  std::vector<const char *> formals;
};
std::unordered_map<const void *, formal_entry> *formal_tables = nullptr;

bool same_formals(const formal_entry &e, s_object *f) {
  long n = f->length - 1;
  if (static_cast<long>(e.formals.size()) != n) return false;
  for (long k = 0; k < n; k++)
    if (s_el(f, k)->name != e.formals[k]) return false;
  return true;
}

}  // namespace

/* The formal-name table of a function, made once per definition. */
namespace {
/* The entries met last, by address, in front of the map (entries of a
 * node-based map keep their address). */
constexpr std::size_t recent_size = 64;
const formal_entry *recent_formals[recent_size];
const void *recent_key[recent_size];

inline std::size_t recent_slot(s_object *f) {
  return (reinterpret_cast<std::uintptr_t>(f->value.tree) >> 4) % recent_size;
}

/* The table of a definition met lately, else null. */
inline s_name_table *recent_formal_table(s_object *f) {
  std::size_t r = recent_slot(f);
  if (recent_key[r] == f->value.tree && same_formals(*recent_formals[r], f)) return recent_formals[r]->table;
  return nullptr;
}
}  // namespace

s_name_table *cached_formal_table(s_object *f, s_evaluator *ev) {
  if (!formal_tables) formal_tables = new std::unordered_map<const void *, formal_entry>();
  if (s_name_table *t = recent_formal_table(f)) return t;
  std::size_t r = recent_slot(f);
  auto it = formal_tables->find(f->value.tree);
  if (it != formal_tables->end() && same_formals(it->second, f)) {
    recent_key[r] = f->value.tree;
    recent_formals[r] = &it->second;
    return it->second.table;
  }
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  s_name_table *t = function_name_table(f, 1, ev);
  set_alloc(prev, ev);
  ev->_made_f_names_here = 1;
  formal_entry e{t, {}};
  for (long k = 0; k + 1 < f->length; k++) e.formals.push_back(s_el(f, k)->name);
  (*formal_tables)[f->value.tree] = std::move(e);
  return t;
}

s_object *function_and_body(s_object *obj, s_object **body, s_object **method,
                            s_name_table **table, s_evaluator *ev) {
  if (!obj) return nullptr;
  if (g_closure_enabled && obj->mode != S_MODE_FUNCTION)
    if (s_object *f = closure_unwrap(obj)) obj = f;
  if (obj->mode == S_MODE_STRUCTURE) {
    s_object *data = x_data_slot(obj, nullptr, ev);
    if (!data) return nullptr;
    obj = data;
  }
  if (obj->mode != S_MODE_FUNCTION) return nullptr;
  if (method) *method = nullptr;
  if (body) {
    s_object *b = s_el(obj, obj->length - 1);
    if (b->mode == TOK_COMMENT_EXPR && b->length > 1) b = s_el(b, 1);
    *body = b;
  }
  if (table) {
    /* A table made from the same formals serves as well as the one kept
     * for the definition, and is found sooner. */
    s_name_table *t = formal_tables ? recent_formal_table(obj) : nullptr;
    if (!t) t = get_f_def_table(obj, ev);
    if (!t) t = cached_formal_table(obj, ev);
    *table = t;
  }
  return obj;
}

s_object *generic_and_body(s_name *name, s_object **body, s_object **extra, s_name_table **table,
                           s_evaluator *ev) {
  struct mtable *g = get_generic(name, ev);
  ev->_last_mtable = g;
  ev->_last_gen_name = name;
  if (!g) return nullptr;
  s_object *f = mtable_function(g);
  if (!f) return nullptr;
  if (extra) *extra = nullptr;
  if (body) *body = s_el(f, f->length - 1);
  if (table) *table = function_name_table(f, 1, ev);
  return f;
}

/* ---- Special objects ------------------------------------------------------ */

s_object *comb_names(s_object *first, s_object *second, long *count, s_evaluator *ev) {
  long n1 = first->length, n2 = second->length;
  s_object *r = alcvec(S_MODE_CHARACTER, n1 + n2, ev);
  long k = 0;
  for (long i = 0; i < n1; i++) r->value.Char[k++] = first->value.Char[i];
  for (long j = 0; j < n2; j++) {
    bool seen = false;
    for (long i = 0; i < n1; i++)
      if (std::strcmp(first->value.Char[i], second->value.Char[j]) == 0) seen = true;
    if (!seen) r->value.Char[k++] = second->value.Char[j];
  }
  r->length = k;
  if (count) *count = k;
  return r;
}

/* The special objects whose values the engine mirrors in its own state:
 * index 0 the random seed, index 1 the options.  Names are interned, so a
 * name is special when it is one of these two. */
s_name *sp_obj_names[2] = {nullptr, nullptr};

void init_C_specials(void) {
  s_evaluator *ev = S_evaluator;
  sp_obj_names[0] = make_name(".Random.seed", ev);
  sp_obj_names[1] = make_name(".Options", ev);
}

long find_sp_index(s_name *name) {
  if (!name) return -1;
  if (!sp_obj_names[0]) init_C_specials();
  for (long k = 0; k < 2; k++)
    if (name == sp_obj_names[k]) return k;
  return -1;
}

/* Both specials may be assigned in a function's frame: the seed a function
 * assigns is the generator's from then on, and options set there are the
 * session's. */
int temp_C_assign(s_name *name) { return find_sp_index(name) >= 0; }

void mark_C_item(long frame, s_name *name, s_evaluator *ev) {
  if (frame < 1) frame = 1;
  if (!ev->_C_assign || frame > ev->_C_assign->length) return;  // no frame stack to record in
  s_object *&list = ev->_C_specials[frame - 1];
  if (!list || list->mode != S_MODE_CHARACTER) {
    long prev = set_alloc(S_FRAME_PERMANENT, ev);
    list = alcvec(S_MODE_CHARACTER, 2, ev);
    list->length = 0;
    set_alloc(prev, ev);
  }
  for (long i = 0; i < list->length; i++)
    if (std::strcmp(list->value.Char[i], name->text) == 0) return;
  if (list->length >= 2) S_error_ev(ev, "Internal error: too many special names");
  list->value.Char[list->length++] = const_cast<char *>(name->text);
}

int check_assign_muted = 0;

int check_assign(long frame, s_name *name, s_object *value, s_evaluator *ev) {
  long k = find_sp_index(name);
  if (k < 0 || !value || value == unset_variable || check_assign_muted) return 0;
  if (frame > 1 && !temp_C_assign(name)) {
    S_warning_ev(ev, "temporary assignments of \"%s\" not meaningful", name->text);
    return 0;
  }
  if (k == 0) {
    /* The seed goes to the generator at once: a draw in the same function
     * starts from it, whatever the frames between. */
    s_object *v = value->mode == S_MODE_INTEGER ? value : coevec(value, S_MODE_INTEGER, 1, 1, ev);
    if (rng_seed_assigned(frame, v->value.Long, v->length, ev)) mark_C_item(frame, name, ev);
  }
  return 0;
}

void set_C_assign(long frame, long other, s_evaluator *ev) {
  s_object *first = ev->_C_specials[frame - 1];
  s_object *second = other >= 1 ? ev->_C_specials[other - 1] : nullptr;
  ev->_C_specials[frame - 1] = blt_in_NULL;
  if (other >= 1) ev->_C_specials[other - 1] = blt_in_NULL;
  s_object *names = first;
  if (is_set(second) && second->length > 0 && is_set(first) && first->length > 0)
    names = comb_names(first, second, nullptr, ev);
  else if (!is_set(first) || first->length == 0)
    names = second;
  bool from_data = false;
  if (is_set(names) && names->mode == S_MODE_CHARACTER) {
    for (long i = 0; i < names->length; i++) {
      s_name *nm = make_name(names->value.Char[i], ev);
      if (other >= 1 && !temp_C_assign(nm)) continue;
      s_object *v = nullptr;
      for (long f = other >= 1 ? other : 0; f >= 1 && !v; f = ev->_parent_frame[f]) {
        s_object *sp = ev->_C_specials[f - 1];
        if (is_set(sp) && sp->length > 0) v = find_in_frame(nm, f, ev);
        if (f == 1) break;
      }
      if (!v) {
        v = find_data(nm, 1, 0, ev);
        from_data = v != nullptr;
      }
      /* At the end of a task an object assigned at its top level is found
       * in the working data unless the task removed it again: then there is
       * nothing to restore (the next load of the seed seeds afresh). */
      if (!v && other == 0) continue;
      if (!v) S_error_ev(ev, "Couldn't find \"%s\" to restore at end of frame %ld", nm->text, frame);
      check_assign(frame, nm, v, ev);
    }
  }
  ev->_C_specials[frame - 1] = first;
  if (other >= 1) ev->_C_specials[other - 1] = second;
  if (from_data && other == 0) flush_data(0, ev);
}

/* ---- Set-up ---------------------------------------------------------------- */

void init_o_names(long count, s_evaluator *ev) {
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  max_o_names = count;
  o_names = static_cast<s_object **>(S_ok_calloc(count, sizeof(s_object *), ev));
  for (long k = 0; k < count; k++) {
    char buf[32];
    std::snprintf(buf, sizeof buf, ".A%ld", k);
    s_object *h = make_name_object(make_name(buf, ev), ev);
    h->frame = cons_frame;
    o_names[k] = h;
  }
  unassign_name = make_name_object(make_name(".Unassign", ev), ev);
  unassign_name->frame = cons_frame;
  s_CLASSES_name = make_name("CLASSES", ev);
  s_COPY_name = make_name("COPY", ev);
  s_PACKAGE_name = make_name("PACKAGE", ev);
  set_alloc(prev, ev);
}

void init_replace(s_evaluator *ev) {
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  repl_table = name_table_alloc(-43, S_FRAME_PERMANENT, ev, 1.5);
  for (long i = 1; i <= 20; i++) {
    name_enter(make_name(Replace_targets[i], ev), repl_table, -1, static_cast<s_index>(i), ev);
    Replace_names[i] = make_name(Replace_names_strings[i], ev);
  }
  element_target = make_name(Replace_targets[3], ev);
  pasgn_call = alcvec(S_MODE_CALL, 3, ev);
  pasgn_call->value.tree[0] = make_name_object(make_name("<<-", ev), ev);
  pasgn_call->value.tree[1] = make_name_object(make_name("x", ev), ev);
  pasgn_call->value.tree[2] = make_name_object(make_name("value", ev), ev);
  set_perm_ref(pasgn_call, cons_frame, ev);
  set_alloc(prev, ev);
}

void make_replace_templates(s_evaluator *ev) {
  if (!repl_table) init_replace(ev);
  if (!o_names) init_o_names(64, ev);
  for (long i = 1; i <= 3; i++) {
    s_object *c = alcvec(S_MODE_CALL, 4, ev);
    c->value.tree[0] = make_name_object(Replace_names[i], ev);
    c->value.tree[1] = make_name_object(make_name("x", ev), ev);
    c->value.tree[2] = make_name_object(make_name("...", ev), ev);
    c->value.tree[3] = make_name_object(make_name("value", ev), ev);
    set_perm_ref(c, cons_frame, ev);
    Replace_calls[i] = c;
  }
}

/* ---- Clean-up at shut-down ---------------------------------------------- */

void init_assignCleanup(s_evaluator *ev) {
  if (ev && ev->_asgn_table) name_tableDelete(ev->_asgn_table, ev);
  if (ev) ev->_asgn_table = nullptr;
  /* the formal-name tables kept for function definitions */
  if (formal_tables) {
    for (auto &kv : *formal_tables)
      if (kv.second.table) name_tableDelete(kv.second.table, ev);
    delete formal_tables;
    formal_tables = nullptr;
  }
  for (std::size_t r = 0; r < recent_size; r++) {
    recent_key[r] = nullptr;
    recent_formals[r] = nullptr;
  }
}

void init_replaceCleanup(void) {
  if (repl_table) name_tableDelete(repl_table, nullptr);
  repl_table = nullptr;
  element_target = nullptr;
  if (o_names) S_ok_free(o_names, nullptr);
  o_names = nullptr;
  max_o_names = 64;
  /* the objects below live in the permanent frame and go with it */
  unassign_name = nullptr;
  pasgn_call = nullptr;
  for (s_object *&c : Replace_calls) c = nullptr;
}
