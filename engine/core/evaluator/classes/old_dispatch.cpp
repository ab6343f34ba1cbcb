/*
 * old_dispatch.cpp — old-style method dispatch (see old_dispatch.h).
 *
 * The search: for a generic g and an object's class vector (c1, c2, ...),
 * the candidates are the functions g.c1, g.c2, ..., g.default, each
 * looked up by name (and, for a group, group.c after g.c).  The first hit
 * is the method; its ".Class" is the class vector from the class where it
 * was found onwards.  Each choice is cached per generic and class vector,
 * together with the state of the search list; a record is not used once
 * the search list changed or an earlier candidate was assigned at top
 * level in the running task, so that a later definition of a method is
 * seen.
 *
 * A chosen method runs in a frame of its own, or, for UseMethod when the
 * method's formals line up with the generic's, in the generic's frame,
 * whose arguments are then not evaluated again.  The four method
 * variables are staged by the dispatcher and written into the method's
 * frame by method_eval (or by UseMethod itself).
 *
 * Internal routines listed in the in_methods table dispatch on the classes of
 * their evaluated arguments: kind 1 on the first argument (class_fun),
 * kinds 2 and 3 on all of them (class_op); the method receives the values
 * already computed, so its formals matched to those arguments are not
 * evaluated twice.
 */
#include "core/evaluator/classes/old_dispatch.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtins/lists.h"
#include "core/builtins/na.h"
#include "core/connections/host_services.h"
#include "core/databases/lookup.h"
#include "core/evaluator/assign.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/classes/select.h"
#include "core/evaluator/compiled.h"
#include "core/evaluator/debug/profile.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/funlookup.h"
#include "core/evaluator/match.h"
#include "core/evaluator/substitute.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/heap.h"
#include "core/memory/refcount.h"
#include "core/parse/deparse.h"
#include "core/parse/tokens.h"

/* Routines with automatic dispatch; those not linked in are null. */
extern "C" {
s_object *S_extract(s_object *, s_object *, s_evaluator *) __attribute__((weak));
s_object *S_replace(s_object *, s_object *, s_evaluator *) __attribute__((weak));
s_object *do_math(s_object *, s_object *, s_evaluator *) __attribute__((weak));
s_object *do_summary(s_object *, s_object *, s_evaluator *) __attribute__((weak));
s_object *S_do_op(s_object *, s_object *, s_evaluator *) __attribute__((weak));
s_object *As_vector(s_object *, s_object *, s_evaluator *) __attribute__((weak));
s_object *Is_vector(s_object *, s_object *, s_evaluator *) __attribute__((weak));
s_object *S_deparse(s_object *, s_object *, s_evaluator *) __attribute__((weak));
s_object *S_unlist(s_object *, s_object *, s_evaluator *) __attribute__((weak));
s_object *S_na_funs(s_object *, s_object *, s_evaluator *) __attribute__((weak));
s_object *S_menu(s_object *, s_object *, s_evaluator *) __attribute__((weak));
s_object *S_colon(s_object *, s_object *, s_evaluator *) __attribute__((weak));
s_object *S_match(s_object *, s_object *, s_evaluator *) __attribute__((weak));
s_object *S_rcbind(s_object *, s_object *, s_evaluator *) __attribute__((weak));
}

namespace {

typedef s_object *(*routine_t)(s_object *, s_object *, s_evaluator *);

/* The routines with automatic dispatch (in_methods), their groups and
 * kinds.  Filled on first use: the weak routines are only known at run
 * time. */
routine_t in_routines[14];
const char *const in_groups[14] = {nullptr, nullptr, "Math",  "Summary", "Ops",   nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr,   nullptr, nullptr, nullptr};
const int in_kinds[14] = {1, 1, 2, 1, 2, 1, 1, 1, 1, 1, 1, 2, 2, 3};

/* ".Class" of a default method, of the generic run as NextMethod's last
 * resort, and the empty group. */
s_object *deflt_class = nullptr;
s_object *internal_class = nullptr;
s_object *deflt_group = nullptr;
s_name *NO_OLD_METHOD = nullptr;

/* Method variables chosen by a dispatcher, written by method_eval into the
 * method's frame.  They are kept as texts (and the class vector, which is
 * permanent or belongs to the dispatching frame) so that a dispatch makes
 * nothing in the storage of the caller, which may be a long loop. */
struct method_vars {
  s_object *cls = nullptr;
  std::vector<const char *> method;
  const char *generic = "";
  const char *group = "";
  const char *call_name = nullptr;  /* the method frame's call name */
};
method_vars staged;
/* The function and formal table found by the last method search. */
s_object *saved_method = nullptr;
/* False while a caller that needs no formal table of the method looks it
 * up: the look-up then takes the evaluator's quick path. */
bool method_table_wanted = true;
s_name_table *saved_f_names = nullptr;

long copy_autoprint = 0;

inline s_name *nm(const char *t, s_evaluator *ev) { return make_name(t ? t : "", ev); }

/* A character vector of one interned text, in the current storage frame. */
s_object *chr1(const char *t, s_evaluator *ev) {
  s_object *v = alcvec(S_MODE_CHARACTER, 1, ev);
  v->value.Char[0] = const_cast<char *>(nm(t, ev)->text);
  return v;
}

/* A permanent character vector of texts, tagged. */
s_object *perm_chr(const std::vector<const char *> &texts, const char *tag, s_evaluator *ev) {
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  s_object *v = alcvec(S_MODE_CHARACTER, static_cast<long>(texts.size()), ev);
  for (size_t i = 0; i < texts.size(); i++) v->value.Char[i] = const_cast<char *>(nm(texts[i], ev)->text);
  if (tag) v->name = const_cast<char *>(nm(tag, ev)->text);
  set_perm_ref(v, cons_frame, ev);
  set_alloc(prev, ev);
  return v;
}

void init_old_dispatch(s_evaluator *ev) {
  if (deflt_class) return;
  deflt_class = perm_chr({"default"}, "class", ev);
  internal_class = perm_chr({"INTERNAL"}, "class", ev);
  deflt_group = perm_chr({""}, nullptr, ev);
  NO_OLD_METHOD = nm("<none>", ev);
  routine_t r[14] = {S_extract, S_replace, do_math, do_summary, S_do_op, As_vector, Is_vector,
                     S_deparse, S_unlist,  S_na_funs, S_menu,   S_colon, S_match,   S_rcbind};
  for (int i = 0; i < 14; i++) in_routines[i] = r[i];
}

/* ---- Classes of objects ---------------------------------------------------- */

/* True when an object's class is the basic class of its mode. */
bool basic_class(s_object *x, s_evaluator *ev) {
  s_class *c = x ? x->Class : nullptr;
  if (!c || !c->name) return true;
  if (x->mode < 0 || x->mode > S_LAST_TOKEN) return false;
  s_class *b = token_class(x->mode, ev);
  if (b == c) return true;
  if (!b || !b->name) return false;
  return b->name == c->name || (b->name[0] == c->name[0] && std::strcmp(b->name, c->name) == 0);
}

/* The old-style class vector of an object; null for a basic class.  An
 * object that carries its class attribute as a component gives that
 * vector; otherwise the vector stored with its class. */
s_object *object_classes(s_object *x, s_evaluator *ev, bool known_classed = false) {
  if (!x || (!known_classed && basic_class(x, ev))) return nullptr;
  if (x->mode == S_MODE_STRUCTURE) {
    for (long i = 1; i < x->length; i++) {
      s_object *c = s_el(x, i);
      if (c && c->name && std::strcmp(c->name, "class") == 0 && c->mode == S_MODE_CHARACTER &&
          c->length > 0 && std::strcmp(c->value.Char[0], x->Class->name) == 0)
        return c;
    }
  }
  return old_is_classes(x->Class);
}

/* The class vector to search for an object's vector: the one registered
 * for its first class, which the object's vector extends when longer. */
s_object *full_classes(s_object *cv, s_evaluator *ev) {
  // Classes are never taken out of the class table, so a name finds the
  // same record for the session: the last one is kept for the usual case
  // of one class dispatched on again and again.
  static s_class *last = nullptr;
  const char *first = cv->value.Char[0];
  s_class *c1 = last && first && (first == last->name || std::strcmp(first, last->name) == 0)
                    ? last
                    : make_s_class(first, 1, ev);
  if (c1->index > 0) last = c1;
  s_object *full = old_is_classes(c1);
  if (full && full->length >= cv->length) return full;
  do_old_classes(cv);
  full = old_is_classes(c1);
  if (!full || full->length < 1) S_error_ev(ev, "Internal botch in recreating old-style class attribute");
  return full;
}

/* A character value read as texts: a structure by its data part. */
s_object *as_chars(s_object *x, s_evaluator *ev) {
  if (!x) return nullptr;
  if (x->mode == S_MODE_STRUCTURE && x->length > 0) x = s_el(x, 0);
  if (x->mode == S_MODE_CHARACTER) return x;
  return coevec(x, S_MODE_CHARACTER, 0, 1, ev);
}

/* The vector from element `from` on (a new vector), or null when empty. */
s_object *tail_of(s_object *v, long from, s_evaluator *ev) {
  if (!v || v->length <= from) return nullptr;
  s_object *t = alcvec(S_MODE_CHARACTER, v->length - from, ev);
  for (long i = from; i < v->length; i++) t->value.Char[i - from] = v->value.Char[i];
  return t;
}

/* The classes a class vector goes on to: the names after its first, or for
 * a single name the superclasses registered for that class. */
s_object *class_inheritor(s_object *classes, s_evaluator *ev) {
  if (!classes || classes->length < 1) return nullptr;
  if (classes->length > 1) return tail_of(classes, 1, ev);
  s_class *c = get_s_class(classes->value.Char[0], ev);
  return c && c->index > 0 ? tail_of(old_is_classes(c), 1, ev) : nullptr;
}

/* ---- Finding functions ------------------------------------------------------ */

/* The function named `name`, or null; records it as the last one found. */
s_object *method_fun(const char *name, s_evaluator *ev) {
  s_object *body = nullptr, *record = nullptr;
  s_name_table *table = nullptr;
  s_object *f = find_fun(nm(name, ev), &body, &record, &table, ev);
  if (!f || f->mode != S_MODE_FUNCTION || f->length < 1) return nullptr;
  saved_method = f;
  saved_f_names = table;
  return f;
}

std::string method_name(const char *a, const char *b) { return std::string(a) + "." + b; }

/* ---- The cache ---------------------------------------------------------------- */

s_old_method *find_cached_method(const char *generic, const char *key, s_evaluator *ev) {
  if (!ev->_old_methods_table) return nullptr;
  auto *t = reinterpret_cast<s_name_table *>(name_lookup(nm(generic, ev), ev->_old_methods_table, nullptr));
  if (!t) return nullptr;
  auto *r = reinterpret_cast<s_old_method *>(name_lookup(nm(key, ev), t, nullptr));
  if (!r || r->generation != fun_search_generation) return nullptr;
  ev->_last_old_method = r;
  return r;
}

/* True when the top-level frame holds a function of that name: one assigned
 * in the running task, not yet in the working database. */
bool in_frame1(const std::string &name, s_evaluator *ev) {
  if (!ev->_evArenas || !ev->_Frames || ev->_Frames->length < 1) return false;
  s_name_table *t = ev->_f_tables[1];
  if (!t) return false;
  long probe = -1;
  long slot = static_cast<long>(text_lookup(name.c_str(), &probe, t, nullptr, ev));
  s_object *f1 = s_frame_obj(ev, 1);
  if (slot < 1 || slot > f1->length) return false;
  s_object *v = s_el(f1, slot - 1);
  return v && v != unset_variable && v->mode == S_MODE_FUNCTION;
}

void cache_old_method(const char *generic, const char *key, s_name *method, int flag,
                      s_object *classes, long position, s_evaluator *ev) {
  if (!ev->_old_methods_table) ev->_old_methods_table = name_table_alloc(17, S_FRAME_PERMANENT, ev, 2.5);
  s_name *g = nm(generic, ev);
  auto *t = reinterpret_cast<s_name_table *>(name_lookup(g, ev->_old_methods_table, nullptr));
  if (!t) {
    t = name_table_alloc(17, S_FRAME_PERMANENT, ev, 2.5);
    name_enter(g, ev->_old_methods_table, -1, reinterpret_cast<s_index>(t), ev);
  }
  s_name *k = nm(key, ev);
  auto *r = reinterpret_cast<s_old_method *>(name_lookup(k, t, nullptr));
  if (!r) {
    r = static_cast<s_old_method *>(S_ok_calloc(1, sizeof(s_old_method), ev));
    name_enter(k, t, -1, reinterpret_cast<s_index>(r), ev);
  }
  r->method = method;
  r->group = flag;
  if (classes && classes != deflt_class) {
    std::vector<const char *> texts;
    for (long i = 0; i < classes->length; i++) texts.push_back(classes->value.Char[i]);
    classes = perm_chr(texts, "class", ev);
  }
  r->classes = classes;
  r->generation = fun_search_generation;
  r->position = position;
  ev->_last_old_method = r;
}

/* A small table in front of the cache: what a (generic, group, class
 * vector) search last used, with the interned names of the candidates
 * before the one the record chose, so that a repeated search neither builds
 * the key nor makes names.  The class vector is the permanent one of its
 * class; its texts are kept too, so that a vector made again at the same
 * address is recognised only when it holds the same classes.  An entry is
 * used while its record stands unchanged under the current search-list
 * state, and checks frame 1 as the record's own check does.  Only the
 * top-level evaluator uses it (the records belong to an evaluator). */
struct front_entry {
  s_object *full;
  long length;
  const char *texts[4];
  s_name *generic;
  s_name *group;  // null: no group
  s_old_method *record;
  s_name *method;
  long position;
  unsigned long generation;
  int nstale;
  s_name *stale[8];
};
constexpr unsigned front_size = 16;
front_entry front[front_size];

inline unsigned front_slot(s_object *full, const char *g) {
  return static_cast<unsigned>(((reinterpret_cast<std::uintptr_t>(full) >> 4) ^
                                static_cast<unsigned char>(g[0]) ^ (g[0] ? static_cast<unsigned char>(g[1]) : 0)) %
                               front_size);
}

/* The entry for the search, or null. */
front_entry *front_find(s_object *full, const char *g, const char *group) {
  front_entry &e = front[front_slot(full, g)];
  if (!e.record || e.full != full || !e.generic) return nullptr;
  if (g != e.generic->text && std::strcmp(g, e.generic->text) != 0) return nullptr;
  bool has_group = group && *group;
  if (has_group ? !e.group || (group != e.group->text && std::strcmp(group, e.group->text) != 0) : e.group != nullptr)
    return nullptr;
  if (full) {
    if (full->length != e.length) return nullptr;
    for (long i = 0; i < e.length; i++)
      if (full->value.Char[i] != e.texts[i]) return nullptr;
  }
  s_old_method *r = e.record;
  if (r->generation != fun_search_generation || e.generation != r->generation || r->method != e.method ||
      r->position != e.position)
    return nullptr;
  return &e;
}

/* True when the top-level frame holds a function under one of the names. */
bool front_stale(const front_entry &e, s_evaluator *ev) {
  if (e.nstale == 0 || !ev->_evArenas || !ev->_Frames || ev->_Frames->length < 1) return false;
  s_name_table *t = ev->_f_tables[1];
  if (!t) return false;
  s_object *f1 = s_frame_obj(ev, 1);
  for (int i = 0; i < e.nstale; i++) {
    long slot = static_cast<long>(s_name_slot(e.stale[i], t));
    if (slot < 1 || slot > f1->length) continue;
    s_object *v = s_el(f1, slot - 1);
    if (v && v != unset_variable && v->mode == S_MODE_FUNCTION) return true;
  }
  return false;
}

/* Records the search just made with record r (when it fits an entry). */
void front_fill(s_object *full, const char *g, const char *group, const std::vector<const char *> &cand,
                s_old_method *r, s_evaluator *ev) {
  if (!r || ev != &top_level_thread || (full && full->length > 4)) return;
  bool has_group = group && *group;
  long n = r->position < static_cast<long>(cand.size()) ? r->position : static_cast<long>(cand.size());
  if (n * (has_group ? 2 : 1) > 8) return;
  front_entry &e = front[front_slot(full, g)];
  e.record = nullptr;
  e.nstale = 0;
  for (long i = 0; i < n; i++) {
    e.stale[e.nstale++] = nm(method_name(g, cand[static_cast<size_t>(i)]).c_str(), ev);
    if (has_group) e.stale[e.nstale++] = nm(method_name(group, cand[static_cast<size_t>(i)]).c_str(), ev);
  }
  e.full = full;
  e.length = full ? full->length : 0;
  for (long i = 0; i < e.length; i++) e.texts[i] = full->value.Char[i];
  e.generic = nm(g, ev);
  e.group = has_group ? nm(group, ev) : nullptr;
  e.method = r->method;
  e.position = r->position;
  e.generation = r->generation;
  e.record = r;
}

}  // namespace

/* ---- The method search ---------------------------------------------------------- */

const char *find_method(const char *g, const char *group, s_object **classes, int *group_flag,
                        s_evaluator *ev) {
  init_old_dispatch(ev);
  s_object *cv = *classes;
  if (cv && cv->mode != S_MODE_CHARACTER) cv = as_chars(cv, ev);
  if (cv && cv->length == 0) cv = nullptr;
  if (cv && cv != deflt_class && cv != internal_class) cv = full_classes(cv, ev);
  if (group_flag) *group_flag = 0;
  front_entry *e = ev == &top_level_thread ? front_find(cv, g, group) : nullptr;
  if (e) {
    if (!front_stale(*e, ev)) {
      s_old_method *r = e->record;
      ev->_last_old_method = r;
      if (r->method == NO_OLD_METHOD) return nullptr;
      s_object *body = nullptr, *record = nullptr;
      s_name_table *table = nullptr;
      s_object *f = find_fun(r->method, &body, &record, method_table_wanted ? &table : nullptr, ev);
      if (f && f->mode == S_MODE_FUNCTION && f->length >= 1) {
        saved_method = f;
        saved_f_names = table;
        if (group_flag) *group_flag = r->group;
        *classes = r->classes;
        return r->method->text;
      }
    }
  }
  // The cache key: the class names joined (one name for the usual case).
  std::string key = "default";
  if (cv) {
    key = cv->value.Char[0];
    for (long i = 1; i < cv->length; i++) (key += '\x1f') += cv->value.Char[i];
  }
  if (group_flag) *group_flag = 0;
  std::vector<const char *> cand;
  if (cv)
    for (long i = 0; i < cv->length; i++) cand.push_back(cv->value.Char[i]);
  cand.push_back("default");
  if (s_old_method *r = find_cached_method(g, key.c_str(), ev)) {
    // A method assigned since in the running task (so not yet seen by the
    // search list's state) for an earlier candidate makes the record stale.
    bool stale = false;
    for (long i = 0; i < r->position && i < static_cast<long>(cand.size()) && !stale; i++)
      stale = in_frame1(method_name(g, cand[i]), ev) || (group && *group && in_frame1(method_name(group, cand[i]), ev));
    // A method that cannot be read again (defined locally somewhere) is
    // searched for afresh.
    if (!stale && r->method == NO_OLD_METHOD) {
      front_fill(cv, g, group, cand, r, ev);
      return nullptr;
    }
    if (!stale && method_fun(r->method->text, ev)) {
      front_fill(cv, g, group, cand, r, ev);
      if (group_flag) *group_flag = r->group;
      *classes = r->classes;
      return r->method->text;
    }
  }
  for (size_t i = 0; i < cand.size(); i++) {
    const char *c = cand[i];
    int flag = 0;
    std::string name = method_name(g, c);
    s_object *f = method_fun(name.c_str(), ev);
    if (!f && group && *group) {
      name = method_name(group, c);
      f = method_fun(name.c_str(), ev);
      flag = 1;
    }
    if (!f) continue;
    s_object *use = std::strcmp(c, "default") == 0 && i + 1 == cand.size() ? deflt_class
                    : i == 0                                               ? cv
                                                                           : tail_of(cv, static_cast<long>(i), ev);
    s_name *mn = nm(name.c_str(), ev);
    cache_old_method(g, key.c_str(), mn, flag, use, static_cast<long>(i), ev);
    front_fill(cv, g, group, cand, ev->_last_old_method, ev);
    if (group_flag) *group_flag = flag;
    *classes = ev->_last_old_method->classes;
    return mn->text;
  }
  cache_old_method(g, key.c_str(), NO_OLD_METHOD, 0, cv, static_cast<long>(cand.size()), ev);
  front_fill(cv, g, group, cand, ev->_last_old_method, ev);
  return nullptr;
}

namespace {

/* ---- Method variables -------------------------------------------------------------- */

/* Stages the four method variables (the group null or empty for none). */
void set_for_method(s_object *cls, std::vector<const char *> method, const char *generic,
                    const char *group, const char *call_name) {
  staged.cls = cls;
  staged.method = std::move(method);
  staged.generic = generic ? generic : "";
  staged.group = group ? group : "";
  staged.call_name = call_name;
}

/* Assigns the method variables in the current frame as ".Group",
 * ".Generic", ".Method", ".Class". */
void write_method_vars(const method_vars &v, s_evaluator *ev) {
  long n = ev->_Nframe;
  set_in_frame(n, *v.group ? chr1(v.group, ev) : deflt_group, Dot_group, ev);
  set_in_frame(n, chr1(v.generic, ev), Dot_generic, ev);
  s_object *m = alcvec(S_MODE_CHARACTER, static_cast<long>(v.method.size()), ev);
  for (size_t i = 0; i < v.method.size(); i++) m->value.Char[i] = const_cast<char *>(nm(v.method[i], ev)->text);
  set_in_frame(n, m, Dot_method, ev);
  set_in_frame(n, v.cls ? v.cls : deflt_class, Dot_class, ev);
}

/* A plain local of the current frame (not evaluated), or null. */
s_object *frame_var(s_name *name, s_evaluator *ev) {
  long n = ev->_Nframe;
  if (n < 1) return nullptr;
  s_object *v = local_value_in(name, n, ev);
  if (v) return v;
  // The table may not be made yet; find_local makes it.  A pending argument
  // of that name is evaluated as any reference to it would.
  return find_local(name, nullptr, ev);
}

const char *first_text(s_object *v) {
  return v && v->mode == S_MODE_CHARACTER && v->length > 0 ? v->value.Char[0] : nullptr;
}

/* The frame's call name set to a method's name. */
void set_call_name(long n, const char *name, s_evaluator *ev) {
  ev->_call_names[n - 1] = const_cast<char *>(nm(name, ev)->text);
}

/* Position (1-based) of "..." among a function's formals, 0 when none. */
long dots_formal(s_object *fun) {
  for (long k = 0; k + 1 < fun->length; k++) {
    const char *t = s_el(fun, k)->name;
    if (t && std::strcmp(t, "...") == 0) return k + 1;
  }
  return 0;
}

/* Evaluates a method's body in the current frame; a pending return wins. */
s_object *run_body(s_object *method, s_evaluator *ev) {
  long m = ev->_Nframe;
  s_object *body = s_el(method, method->length - 1);
  s_object *value = s_is_code(body) ? Eval(body, m, ev) : body;
  if (ev->_ret_vals[m] != S_void) {
    value = ev->_ret_vals[m];
    ev->_ret_vals[m] = S_void;
  }
  return value;
}

void mem_check_pair(const char *first, const char *second, s_evaluator *ev) {
  if (!MemCheckFile) return;
  std::fprintf(MemCheckFile, "#~frame %ld 0 %s\n", ev->_Nframe, first);
  std::fprintf(MemCheckFile, "#~frame %ld 1 %s\n", ev->_Nframe, second);
}

/* The text standing for a generic argument: its value when a string, else
 * the text of the expression. */
const char *generic_text(s_object *expr, s_evaluator *ev) {
  s_object *v = Eval(expr, ev->_Nframe, ev);
  if (v->mode == S_MODE_CHARACTER && v->length >= 1) return nm(v->value.Char[0], ev)->text;
  if (expr->mode == S_MODE_NAME) return expr->value.name;
  return nm(deparse_one_line(expr, ev).c_str(), ev)->text;
}

/* ---- UseMethod ------------------------------------------------------------------------ */

/* The generic of the current frame: its function, else the function named
 * by ".Generic". */
s_object *generic_fun(s_evaluator *ev) {
  long n = ev->_Nframe;
  s_object *f = get_frame_fun_def(n, ev);
  if (f && f->length > 0) return f;
  s_object *g = frame_var(Dot_generic, ev);
  if (!g) S_error_ev(ev, "No generic function specified");
  const char *t = first_text(as_chars(g, ev));
  f = t ? find_fun(nm(t, ev), nullptr, nullptr, nullptr, ev) : nullptr;
  if (!f || f->length < 1) S_error_ev(ev, "Can't find generic function \"%s\"", t ? t : "");
  return f;
}

/* The object of UseMethod without one given: the generic's first argument. */
s_object *get_arg1(s_evaluator *ev) {
  long n = ev->_Nframe;
  s_object *gen = generic_fun(ev);
  if (gen->mode != S_MODE_FUNCTION || gen->length < 2)
    S_error_ev(ev, "invalid generic function for old-style methods");
  s_object *fobj = ev->_Local_data;
  if (fobj->length > 0) {
    s_object *v = s_el(fobj, 0);
    if (v && v != unset_variable && v->mode != S_MODE_UNKNOWN) return v;
  }
  if (ev->_N_call_args->value.Long[n - 1] == 0) S_error_ev(ev, "version 3 method with no arguments to UseMethod");
  const char *first = s_el(gen, 0)->name;
  if (first && std::strcmp(first, "...") == 0) {
    // A generic of "..." alone dispatches on the first of them.
    s_object *dots = find_local(s_name_of(blt_in_Dots, ev), nullptr, ev);
    if (!dots || dots->mode != S_MODE_PAREN || dots->length < 2) return nullptr;
    fix_dotnum(dots, ev);
    return find_local(dot_name(1, ev), nullptr, ev);
  }
  // The object is the generic's first argument: an error in finding it (an
  // argument missing with no default) names the generic's call, not the
  // UseMethod call within it.
  char *quick = ev->_quick_name;
  ev->_quick_name = nullptr;
  s_object *object = find_local(nm(first, ev), nullptr, ev);
  ev->_quick_name = quick;
  return object;
}

/* Opens a frame for a method whose formals differ from the generic's; the
 * values the generic already has for its formals before "..." are carried
 * over, so those arguments are not evaluated again. */
void match_old_method(s_object *generic, s_object *frame_call, s_object *method, s_name_table *table,
                      const char *mname, s_evaluator *ev) {
  long g = ev->_Nframe;
  long dots = dots_formal(generic);
  if (dots == 0 || dots != generic->length - 1)
    S_error_ev(ev,
               "formal arguments for old-style method (for \"%s\") must agree with generic except for "
               "trailing \"...\"",
               mname);
  s_object *gobj = ev->_Local_data;
  fun_args(method, frame_call, 1, table, ev);
  long m = ev->_Nframe;
  ev->_parent_frame[m] = ev->_parent_frame[g];
  for (long k = 0; k + 1 < dots && k + 1 < method->length; k++) {
    const char *t = s_el(method, k)->name;
    if (!t || std::strcmp(t, "...") == 0) break;
    if (k >= gobj->length) break;
    s_object *v = s_el(gobj, k);
    if (!v || v == unset_variable || v->mode == S_MODE_UNKNOWN) continue;
    set_in_frame_slot(m, k + 1, v, nm(t, ev), ev);
  }
}

/* True when two functions have the same number of formals and "..." at
 * the same places, so that a frame matched for one serves the other. */
bool formals_line_up(s_object *a, s_object *b) {
  if (a->length != b->length) return false;
  for (long k = 0; k + 1 < a->length; k++) {
    const char *x = s_el(a, k)->name, *y = s_el(b, k)->name;
    bool dx = x && std::strcmp(x, "...") == 0, dy = y && std::strcmp(y, "...") == 0;
    if (dx != dy) return false;
  }
  return true;
}

/* Chooses the method for UseMethod and prepares the frame it runs in;
 * returns the method, or null when there is none.  *opened tells whether a
 * frame was opened for it. */
s_object *use_method(s_object *object, const char *name, s_object *classes, s_object *new_call, int *opened,
                     s_evaluator *ev) {
  long n = ev->_Nframe;
  s_object *cls = classes;
  const char *mname = find_method(name, nullptr, &cls, nullptr, ev);
  (void)object;
  if (!mname) return nullptr;
  ev->_last_method_name = const_cast<char *>(mname);
  s_object *method = saved_method;
  s_name_table *table = saved_f_names;
  s_object *gen = get_frame_fun_def(n, ev);
  if (!gen || gen->mode != S_MODE_FUNCTION) {
    gen = find_fun(nm(name, ev), nullptr, nullptr, nullptr, ev);
    if (!gen) S_error_ev(ev, "No generic function \"%s\"", name);
  }
  s_object *frame_call = ev->_call_stack->value.tree[n - 1];
  *opened = 1;
  if (new_call) {
    fun_args(method, new_call, 1, table, ev);
  } else if (!formals_line_up(gen, method)) {
    match_old_method(gen, frame_call, method, table, mname, ev);
  } else {
    // The method takes over the generic's frame: its arguments are matched
    // already.  Locals the generic made are not the method's.
    *opened = 0;
    s_object *fobj = ev->_Local_data;
    long nformals = ev->_N_call_args->value.Long[n - 1];
    for (long k = nformals; k < fobj->length; k++) {
      s_object *v = s_el(fobj, k);
      if (v == unset_variable) continue;
      fobj->value.tree[k] = unset_variable;
      if (v && v->frame == fobj && s_has_counted_data(v)) decr_ref_count(v, 0, fobj, ev);
    }
    ev->_f_tables[n] = table ? table : function_name_table(method, 1, ev);
  }
  long m = ev->_Nframe;
  set_call_name(m, mname, ev);
  ev->_fun_stack->value.tree[m - 1] = method;
  method_vars v;
  v.cls = cls ? cls : deflt_class;
  v.method = {mname};
  v.generic = name;
  write_method_vars(v, ev);
  return method;
}

s_object *do_use_method(s_object *call, s_evaluator *ev) {
  long n = ev->_Nframe;
  long nargs = call->length - 1;
  const char *name = nargs >= 1 && s_el(call, 1)->mode != S_MODE_MISSING ? generic_text(s_el(call, 1), ev)
                                                                           : nullptr;
  s_object *object;
  s_object *new_call = nullptr;
  if (nargs >= 2) {
    object = get_old_arg(s_el(call, 2), ev);
    s_object *frame_call = n >= 1 ? ev->_call_stack->value.tree[n - 1] : nullptr;
    new_call = alcvec(S_MODE_CALL, nargs, ev);
    new_call->value.tree[0] = frame_call && frame_call->mode == S_MODE_CALL && frame_call->length > 0
                                  ? s_el(frame_call, 0)
                                  : make_name_object(nm(name ? name : "", ev), ev);
    for (long j = 2; j <= nargs; j++) new_call->value.tree[j - 1] = s_el(call, j);
    set_precious(new_call, ev->_Local_data, ev);
  } else {
    object = get_arg1(ev);
  }
  if (!object) {
    S_warning_ev(ev, "UseMethod() called with no arguments to generic");
    return blt_in_NULL;
  }
  // The generic running as NextMethod's last resort: dispatching again
  // would choose the first method of the chain once more, and the calls
  // would go round until the nesting limit.
  if (n >= 1) {
    s_object *c = local_value_in(Dot_class, n, ev);
    const char *t = c ? first_text(as_chars(c, ev)) : nullptr;
    if (t && std::strncmp(t, "INTERNAL", 8) == 0) S_error_ev(ev, "no next method or default");
  }
  s_object *classes = object_classes(object, ev);
  if (!name) {
    s_object *g = frame_var(Dot_generic, ev);
    name = g ? first_text(as_chars(g, ev)) : nullptr;
    if (!name) S_error_ev(ev, "No generic function specified");
  }
  int opened = 0;
  s_object *method = use_method(object, name, classes, new_call, &opened, ev);
  if (!method) S_error_ev(ev, "No specific or default method found");
  long m = ev->_Nframe;
  set_in_frame(m, chr1(name, ev), Dot_generic, ev);
  if (ev->_last_method_name) set_call_name(m, ev->_last_method_name, ev);
  const char *mname = ev->_last_method_name ? ev->_last_method_name : name;
  ev->_last_method_name = nullptr;
  ev->_quick_name = nullptr;
  if (ev->_last_match) {
    ev->_match_stack->value.tree[m - 1] = ev->_last_match;
    ev->_last_match = nullptr;
  }
  mem_check_pair("UseMethod", mname, ev);
  s_object *value = run_body(method, ev);
  mem_check_pair(mname, "UseMethod", ev);
  if (opened) {
    value = pop_frame(value, ev);
    if (ev->_Nframe != n) set_frame(n, ev);
  }
  // The method's value is the generic's: nothing after UseMethod runs.
  if (n > 1) {
    set_precious(value, ev->_Local_data, ev);
    ev->_ret_vals[n] = value;
  }
  return value;
}

}  // namespace

/* ---- Dispatch without the generic's frame ------------------------------------ */

bool dispatch_actuals(s_object *call, s_object *fun, s_object **values, s_evaluator *ev) {
  long nf = fun->length - 1;
  if (nf < 1 || nf > 16 || call->length - 1 != nf) return false;
  for (long k = 0; k < nf; k++) {
    s_object *formal = s_el(fun, k);
    const char *t = formal->name;
    if (!t || !*t || formal->mode != S_MODE_MISSING || (t[0] == '.' && std::strcmp(t, "...") == 0)) return false;
  }
  // Tags that are whole formal names go to those formals, the other
  // actuals fill the rest in order; anything else is left to the matching.
  long to[16];
  bool taken[16] = {};
  bool tagged = false;
  for (long k = 0; k < nf; k++) {
    s_object *a = s_el(call, k + 1);
    to[k] = -1;
    if (a->mode == TOK_CALL_DOTS || a->mode == S_MODE_MISSING) return false;
    const char *t = a->name;
    if (!t || !t[0]) continue;
    tagged = true;
    for (long j = 0; j < nf; j++)
      if (std::strcmp(s_el(fun, j)->name, t) == 0) {
        if (taken[j]) return false;
        taken[j] = true;
        to[k] = j;
        break;
      }
    if (to[k] < 0) return false;
  }
  long next = 0;
  for (long k = 0; k < nf; k++) {
    if (to[k] >= 0) continue;
    if (tagged)
      while (taken[next]) next++;
    taken[next] = true;
    to[k] = next++;
  }
  long cur = ev->_Nframe;
  for (long k = 0; k < nf; k++) {
    s_object *v = compiled_known_value(s_el(call, k + 1), cur, ev);
    if (!v) return false;
    values[to[k]] = v;
  }
  return true;
}

namespace {

/* The library's UseMethod: its body runs S_method's dispatch (index 0). */
bool library_use_method(s_object *f) {
  static s_object *known = nullptr;
  static s_object *known_body = nullptr;
  if (!f || f->mode != S_MODE_FUNCTION || f->length < 1) return false;
  s_object *body = s_el(f, f->length - 1);
  if (f == known && body == known_body) return true;
  if (body->mode != S_MODE_INTERNAL || body->length < 4) return false;
  s_object *r = s_el(body, 1), *code = s_el(body, 3);
  // the routine is held by its name; the index is a number
  const char *rn = r->mode == S_MODE_CHARACTER && r->length == 1 ? r->value.Char[0] : r->name;
  if (!rn || std::strcmp(rn, "S_method") != 0) return false;
  if (code->length != 1 || (code->mode == S_MODE_NUMERIC                               ? code->value.Double[0] != 0
                            : code->mode == S_MODE_INTEGER || code->mode == S_MODE_LOGICAL ? code->value.Long[0] != 0
                                                                                          : true))
    return false;
  known = f;
  known_body = body;
  return true;
}

/* Generics whose fast dispatch kept failing are left to the ordinary call
 * for a while: each try looks the method up once more. */
struct fast_tries {
  s_object *body;
  unsigned tries, wins;
};
fast_tries tries_of[64];

}  // namespace

s_object *fast_use_method(s_object *call, s_object *gen, s_object *body, compiled_guard &guard, s_evaluator *ev) {
  static s_name *use_name = nullptr;
  if (body->mode != S_MODE_CALL || body->length != 2 || ev != &top_level_thread) return nullptr;
  s_object *f0 = s_el(body, 0), *lit = s_el(body, 1);
  if (f0->mode != S_MODE_NAME || lit->mode != S_MODE_CHARACTER || lit->length != 1 || (lit->name && lit->name[0]))
    return nullptr;
  if (!use_name) use_name = make_name("UseMethod", ev);
  if (s_name_of(f0, ev) != use_name || MemCheckFile || s_do_profiling_work || !compiled_allowed(ev)) return nullptr;
  fast_tries &ft = tries_of[(reinterpret_cast<std::uintptr_t>(body) >> 4) & 63];
  if (ft.body != body) ft = {body, 0, 0};
  if (ft.tries > 64 && ft.wins * 4 < ft.tries) {
    if (ft.tries < 100000) {
      ft.tries++;
      return nullptr;
    }
    ft.tries = ft.wins = 0;  // try again now and then
  }
  ft.tries++;
  s_object *values[16];
  if (!dispatch_actuals(call, gen, values, ev)) return nullptr;
  s_object *uf = find_fun(use_name, nullptr, nullptr, nullptr, ev);
  if (!library_use_method(uf)) return nullptr;
  // the generic's name interned, so that the method search compares addresses
  static const char *last_text = nullptr;
  static s_name *last_name = nullptr;
  const char *text = lit->value.Char[0];
  if (!text || !text[0]) return nullptr;
  if (text != last_text || !last_name || std::strcmp(text, last_name->text) != 0) {
    last_name = nm(text, ev);
    last_text = text;
  }
  s_name *mname = nullptr;
  s_object *method = old_method_in_reach(last_name, values[0], gen->length - 1, &mname, ev);
  if (!method) return nullptr;
  s_object *v = compiled_method_call(method, s_el(method, method->length - 1), mname, values, guard, ev);
  if (v) ft.wins++;
  return v;
}

s_object *old_method_in_reach(s_name *g, s_object *obj, long nformals, s_name **mname, s_evaluator *ev) {
  s_object *cls = object_classes(obj, ev);
  method_table_wanted = false;
  const char *found;
  try {
    found = find_method(g->text, nullptr, &cls, nullptr, ev);
  } catch (...) {
    method_table_wanted = true;
    throw;
  }
  method_table_wanted = true;
  if (!found || !ev->_last_old_method) return nullptr;
  s_object *method = saved_method;
  // A method with as many formals (none of them "...", or it would not
  // compile) takes over the generic's matched arguments by position, as
  // the values are passed.
  if (!method || method->mode != S_MODE_FUNCTION || method->length != nformals + 1) return nullptr;
  // UseMethod searches from the generic's frame, which has none of the
  // caller's locals: a method the search met among them is not the one.
  s_name *mn = ev->_last_old_method->method;
  long cur = ev->_Nframe;
  if (cur > 1) {
    s_name_table *t = ev->_f_tables[cur];
    if (!t || s_name_slot(mn, t)) return nullptr;
  }
  *mname = mn;
  return method;
}

int dispatch_body_kind(s_object *body, s_name **gname, s_evaluator *ev) {
  static s_name *use_name = nullptr, *sg_name = nullptr;
  if (body->mode != S_MODE_CALL || body->length != 2) return 0;
  s_object *f0 = s_el(body, 0), *lit = s_el(body, 1);
  if (f0->mode != S_MODE_NAME || lit->mode != S_MODE_CHARACTER || lit->length != 1 || (lit->name && lit->name[0]) ||
      !lit->value.Char[0] || !lit->value.Char[0][0])
    return 0;
  if (!use_name) {
    use_name = make_name("UseMethod", ev);
    sg_name = make_name("standardGeneric", ev);
  }
  s_name *fn = s_name_of(f0, ev);
  int kind = fn == use_name ? 1 : fn == sg_name ? 2 : 0;
  if (!kind) return 0;
  // the function the generic's frame finds: frame 1, then the databases
  s_object *b = nullptr;
  s_object *f = find_fun_global(fn, &b, ev);
  if (kind == 1 ? !library_use_method(f) : !is_library_standard_generic(f)) return 0;
  *gname = nm(lit->value.Char[0], ev);
  return kind;
}

namespace {

/* ---- NextMethod --------------------------------------------------------------------------- */

/* The new ".Class": the classes with the calling method's ".Class" kept as
 * the component "previous". */
s_object *insert_previous(s_object *classes, s_object *previous, s_evaluator *ev) {
  s_object *prev = copy_data(previous, nullptr, ev);
  prev->name = const_cast<char *>(nm("previous", ev)->text);
  s_object *r;
  if (classes->mode == S_MODE_STRUCTURE) {
    r = copy_lev(classes, 0, nullptr, ev);
    long i = 1;
    for (; i < r->length; i++)
      if (s_el(r, i)->name && std::strcmp(s_el(r, i)->name, "previous") == 0) break;
    if (i < r->length)
      r->value.tree[i] = prev;
    else
      append_data(r, r->length, 1, &prev, ev);
  } else {
    r = alcvec(S_MODE_STRUCTURE, 2, ev);
    s_object *d = copy_data(classes, nullptr, ev);
    d->name = const_cast<char *>(nm(".Data", ev)->text);
    r->value.tree[0] = d;
    r->value.tree[1] = prev;
    r->Class = s_structure_class;
  }
  r->name = const_cast<char *>(nm("class", ev)->text);
  return r;
}

s_object *get_next_method(const char *g, s_object *object, s_object *next_call, s_evaluator *ev) {
  if (!frame_var(Dot_generic, ev)) S_error_ev(ev, "internal error: generic function undefined");
  s_object *dot_class = frame_var(Dot_class, ev);
  s_object *remaining = nullptr, *previous = nullptr;
  bool from_default = false;
  if (dot_class) {
    s_object *cc = as_chars(dot_class, ev);
    if (!cc || cc->length == 0) S_error_ev(ev, "Invalid old-style .Class object for nextMethod in \"%s\"", g);
    previous = dot_class;
    remaining = class_inheritor(cc, ev);
    // Past the default method only the generic itself is left.
    from_default = std::strcmp(cc->value.Char[0], "default") == 0;
  } else if (object) {
    if (basic_class(object, ev)) {
      remaining = previous = deflt_class;
    } else {
      previous = object_classes(object, ev);
      remaining = class_inheritor(previous, ev);
    }
  } else {
    S_error_ev(ev, "Internal error: can't find a class in NextMethod for \"%s\"", g);
  }
  if (!remaining || remaining->length == 0) remaining = deflt_class;
  s_object *grp = frame_var(Dot_group, ev);
  const char *group = grp ? first_text(as_chars(grp, ev)) : "";
  int flag = 0;
  s_object *classes = remaining;
  const char *mname = from_default ? nullptr : find_method(g, group, &classes, &flag, ev);
  s_object *fun = mname ? saved_method : nullptr;
  std::string fallback;
  if (!mname) {
    fun = find_fun(nm(g, ev), nullptr, nullptr, nullptr, ev);
    if (!fun) S_error_ev(ev, "Can't find the generic function \"%s\"", g);
    fallback = std::string(g) + ".default";
    mname = nm(fallback.c_str(), ev)->text;
    classes = internal_class;
    saved_method = fun;
    saved_f_names = nullptr;
  }
  if (!fun) S_error_ev(ev, "method \"%s\" is supposed to exist but doesn't", mname);
  s_object *old_method = frame_var(Dot_method, ev);
  if (!old_method) S_error_ev(ev, "called from outside a method (no \".Method\" in frame)");
  s_object *om = as_chars(old_method, ev);
  std::vector<const char *> new_method;
  for (long i = 0; i < om->length; i++)
    new_method.push_back(om->value.Char[i] && om->value.Char[i][0] ? mname : om->value.Char[i]);
  next_call->value.tree[0] = make_name_object(nm(mname, ev), ev);
  s_object *gv = frame_var(Dot_generic, ev);
  set_for_method(insert_previous(classes, previous, ev), std::move(new_method), first_text(as_chars(gv, ev)),
                 flag ? group : "", nullptr);
  return fun;
}

s_object *do_next_method(s_object *call, s_evaluator *ev) {
  long n = ev->_Nframe;
  // The generic is the first argument when it is untagged or tagged
  // "generic"; any other tagged argument goes to the next method.
  const char *tag1 = call->length >= 2 ? s_el(call, 1)->name : nullptr;
  bool has_generic = call->length >= 2 && (!tag1 || !*tag1 || std::strcmp(tag1, "generic") == 0);
  if (has_generic && s_el(call, 1)->mode != S_MODE_MISSING && s_el(call, 1)->mode != S_MODE_NULL) {
    const char *g = generic_text(s_el(call, 1), ev);
    s_object *old = frame_var(Dot_generic, ev);
    const char *ot = old ? first_text(as_chars(old, ev)) : nullptr;
    if (!ot || std::strcmp(ot, g) != 0) set_in_frame(n, chr1(g, ev), Dot_generic, ev);
  }
  s_object *gv = n >= 1 ? frame_var(Dot_generic, ev) : nullptr;
  const char *g = gv ? first_text(as_chars(gv, ev)) : nullptr;
  if (!g) S_error_ev(ev, "generic function not specified");
  if (!frame_var(Dot_method, ev)) set_in_frame(n, chr1(ev->_call_names[n - 1], ev), Dot_method, ev);
  s_object *frame_call = ev->_call_stack->value.tree[n - 1];
  if (!frame_call || frame_call->mode != S_MODE_CALL) S_error_ev(ev, "NextMethod() called outside function");
  s_object *fun = get_frame_fun_def(n, ev);
  if (!fun) S_error_ev(ev, "can't identify generic function calling NextMethod()");
  s_object *object = nullptr;
  if (!frame_var(Dot_class, ev)) {
    const char *first = fun->length > 1 ? s_el(fun, 0)->name : nullptr;
    if (!first || !*first || std::strcmp(first, "...") == 0)
      S_error_ev(ev, "Invalid function for NextMethod:\n\tneed a valid first argument");
    object = find_local(nm(first, ev), nullptr, ev);
  }
  // The dot variables of "...", which the next call refers to.
  if (long p = dots_formal(fun)) {
    s_object *args = ev->_f_args[n];
    s_object *dots = args && args != S_void && p <= args->length ? s_el(args, p - 1) : nullptr;
    if (dots && dots->mode == S_MODE_PAREN) fix_dotnum(dots, ev);
  }
  s_object *next = make_next_call(fun, frame_call, ev->_f_tables[n], g, ev);
  // Further arguments of NextMethod: a tagged one replaces the argument of
  // its tag or is appended; untagged ones go first, in order.
  long inserted = 0;
  for (long j = has_generic ? 2 : 1; j < call->length; j++) {
    s_object *a = s_el(call, j);
    if (a->name && a->name[0]) {
      long i = 1;
      for (; i < next->length; i++)
        if (s_el(next, i)->name && std::strcmp(s_el(next, i)->name, a->name) == 0) break;
      if (i < next->length) {
        next->value.tree[i] = a;
      } else {
        append_data(next, next->length, 1, &a, ev);
      }
    } else {
      s_object *grown = alcvec(S_MODE_CALL, next->length + 1, ev);
      long at = ++inserted;
      for (long i = 0, k = 0; i < grown->length; i++) grown->value.tree[i] = i == at ? a : s_el(next, k++);
      next = grown;
    }
  }
  set_precious(next, ev->_Local_data, ev);
  s_object *method = get_next_method(g, object, next, ev);
  if (!method) S_error_ev(ev, "no next method or default");
  return method_eval(next, method, nullptr, nullptr, ev);
}

/* ---- Dispatch of internal routines --------------------------------------------------------- */

const char *call_fun_name(s_object *call, s_evaluator *ev) {
  if (!call || (call->mode != S_MODE_CALL && call->mode != TOK_CALL_DOTS) || call->length < 1) {
    S_warning_ev(ev, "unable to determine function name");
    return nullptr;
  }
  s_object *f = s_el(call, 0);
  if (f->mode == S_MODE_NAME) return f->value.name;
  if (f->mode == S_MODE_CHARACTER && f->length >= 1) return f->value.Char[0];
  S_warning_ev(ev, "unable to determine function name");
  return nullptr;
}

s_object *class_fun(const char *group, const char *g, s_object *call, s_object *args, s_object *first,
                    s_object **call_out, s_evaluator *ev) {
  if (!args) S_error_ev(ev, "internal error: no argument list for method");
  if (!first) first = args->length > 0 ? s_el(args, 0) : nullptr;
  if (!first || basic_class(first, ev)) return nullptr;
  s_object *classes = object_classes(first, ev, true);
  if (!g || !*g) g = call_fun_name(call, ev);
  if (!g) return nullptr;
  int flag = 0;
  const char *mname = find_method(g, group, &classes, &flag, ev);
  if (!mname) return nullptr;
  *call_out = call;
  set_for_method(classes, {mname}, g, flag ? group : "", mname);
  return saved_method;
}

s_object *class_op(const char *group, const char *op, s_object *call, s_object *args, int stop,
                   s_object **call_out, s_evaluator *ev) {
  if (!op || !*op) op = call_fun_name(call, ev);
  if (!op) return nullptr;
  if (!args || args->length == 0) S_error_ev(ev, "Invalid operator for method; no arguments");
  std::vector<const char *> methods;
  const char *kept = nullptr;
  int kept_flag = 0;
  s_object *kept_fun = nullptr;
  s_name_table *kept_table = nullptr;
  s_object *classes_used = nullptr;
  for (long i = 0; i < args->length; i++) {
    s_object *a = s_el(args, i);
    if (!a || basic_class(a, ev)) continue;
    s_object *classes = object_classes(a, ev);
    if (!classes) continue;
    int flag = 0;
    const char *mname = find_method(op, group, &classes, &flag, ev);
    if (!mname) continue;
    if (methods.empty()) {
      methods.assign(static_cast<size_t>(args->length), "");
    } else if (kept && std::strcmp(kept, mname) != 0) {
      if (kept_flag && !flag) {
        methods.assign(static_cast<size_t>(args->length), "");
      } else if (stop) {
        break;
      } else {
        S_warning_ev(ev, "Incompatible methods (\"%s\", \"%s\") for \"%s\"", kept, mname, op);
        return nullptr;
      }
    }
    methods[static_cast<size_t>(i)] = mname;
    if (!kept || std::strcmp(kept, mname) != 0) {
      kept = mname;
      kept_flag = flag;
      kept_fun = saved_method;
      kept_table = saved_f_names;
    }
    classes_used = classes;
  }
  if (!kept) return nullptr;
  saved_method = kept_fun;
  saved_f_names = kept_table;
  *call_out = call;
  set_for_method(classes_used, std::move(methods), op, kept_flag ? group : "", kept);
  return kept_fun;
}

}  // namespace

/* ---- Running a method ---------------------------------------------------------------------------- */

s_object *method_eval(s_object *call, s_object *method, s_object *args, s_object *inner, s_evaluator *ev) {
  s_name_table *table = method == saved_method ? saved_f_names : nullptr;
  // The staged variables belong to this method; a dispatch while matching
  // or evaluating its arguments stages its own.
  method_vars vars = std::move(staged);
  staged = method_vars();
  fun_args(method, call, 1, table, ev);
  long m = ev->_Nframe;
  // A call served by a method it does not name (an operator, an internal
  // routine) keeps its own image; the frame is known by the method's name.
  if (vars.call_name) set_call_name(m, vars.call_name, ev);
  if (args) {
    // Values the routine already computed: actual j of the call was
    // evaluated into element j of the argument list.  Each formal matched
    // to such an actual takes the value instead of evaluating it again.
    s_object *names = ev->_match_stack->value.tree[m - 1];
    s_object *fobj = ev->_Local_data;
    long na = call->length - 1;
    if (na > args->length) na = args->length;
    for (long j = 1; names && names != S_void && names->mode == S_MODE_CHARACTER && j <= na; j++) {
      if (j > names->length) break;
      const char *f = names->value.Char[j - 1];
      if (!f || !*f || (f[0] == '.' && f[1] == '.')) continue;  // unmatched or in "..."
      long k = 0;
      for (; k + 1 < method->length; k++)
        if (s_el(method, k)->name && std::strcmp(s_el(method, k)->name, f) == 0) break;
      if (k + 1 >= method->length || k >= fobj->length || s_el(fobj, k) != unset_variable) continue;
      s_object *v = s_el(args, j - 1);
      if (!v || v->mode == S_MODE_MISSING || v == S_void) continue;
      set_in_frame_slot(m, k + 1, v, nm(f, ev), ev);
    }
    (void)inner;
  }
  write_method_vars(vars, ev);
  ev->_fun_stack->value.tree[m - 1] = method;
  s_object *value = run_body(method, ev);
  return pop_frame(value, ev);
}

namespace {

/* Searches of the routines that dispatch on their first argument alone
 * (kind 1) that found no method: a loop taking m[, j] of a matrix asks the
 * same question on every call.  An entry holds the routine, the generic's
 * name, the first argument's class and the class vector searched (with its
 * texts, as the front table keeps them).  It stands while the search list's
 * state is unchanged and none of the candidate method names, marked when
 * the entry is made, has been assigned or removed in any frame since (the
 * count compiled code keeps for its own names).  Only the top-level
 * evaluator uses it. */
struct no_method_entry {
  void *routine;
  s_class *cls;
  s_object *full;
  long length;
  const char *texts[4];
  char generic[16];
  unsigned long search;
  unsigned long frames;
};
constexpr unsigned no_method_size = 8;
no_method_entry no_method[no_method_size];
/* The names the entries have marked, and the number after which no entry
 * is made: the marks are never taken back, and compiled code counts the
 * assignments of every name once the set is half full. */
constexpr long no_method_marks = 256;
long no_method_marked = 0;

inline no_method_entry &no_method_slot(void *routine, s_class *c) {
  return no_method[((reinterpret_cast<std::uintptr_t>(routine) >> 4) ^ (reinterpret_cast<std::uintptr_t>(c) >> 4)) %
                   no_method_size];
}

/* The generic's name as the search takes it, when that needs no warning: the
 * name given, or the call's function named plainly; else null. */
const char *memo_generic(s_object *call, const char *name) {
  if (name && *name) return name;
  s_object *f = call->length >= 1 ? s_el(call, 0) : nullptr;
  return f && f->mode == S_MODE_NAME ? f->value.name : nullptr;
}

/* The class vector a search for first's methods goes through, when first
 * takes it from its class (it has no "class" component of its own) and it
 * has at most four classes; else null. */
s_object *memo_classes(s_object *first, s_evaluator *ev) {
  if (!first->Class || !first->Class->name) return nullptr;
  if (first->mode == S_MODE_STRUCTURE)
    for (long i = 1; i < first->length; i++) {
      s_object *c = s_el(first, i);
      if (c && c->name && c->name[0] == 'c' && std::strcmp(c->name, "class") == 0) return nullptr;
    }
  s_object *cv = old_is_classes(first->Class);
  if (!cv || cv->mode != S_MODE_CHARACTER || cv->length < 1 || cv == deflt_class || cv == internal_class)
    return nullptr;
  s_object *full = full_classes(cv, ev);
  return full && full->mode == S_MODE_CHARACTER && full->length <= 4 ? full : nullptr;
}

/* True when an entry says that no method applies. */
bool memo_says_none(void *routine, s_object *call, s_object *first, const char *name, s_evaluator *ev) {
  if (ev != &top_level_thread || !first || !first->Class) return false;
  no_method_entry &e = no_method_slot(routine, first->Class);
  if (e.routine != routine || e.cls != first->Class || e.search != fun_search_generation ||
      e.frames != compiled_frame_generation)
    return false;
  const char *g = memo_generic(call, name);
  if (!g || g[0] != e.generic[0] || std::strcmp(g, e.generic) != 0) return false;
  s_object *full = memo_classes(first, ev);
  if (!full || full != e.full || full->length != e.length) return false;
  for (long i = 0; i < e.length; i++)
    if (full->value.Char[i] != e.texts[i]) return false;
  return true;
}

/* Records that the search of generic g (group as given) for first's classes
 * found no method.  (A first of its mode's basic class was not searched
 * for: an object of another mode with that class may have a method.) */
void memo_none(void *routine, s_object *call, s_object *first, const char *name, const char *group,
               s_evaluator *ev) {
  if (ev != &top_level_thread || !first || !first->Class || basic_class(first, ev)) return;
  const char *g = memo_generic(call, name);
  if (!g || std::strlen(g) >= sizeof(no_method_entry::generic)) return;
  s_object *full = memo_classes(first, ev);
  if (!full) return;
  if (no_method_marked >= no_method_marks) return;
  no_method_entry &e = no_method_slot(routine, first->Class);
  e.routine = nullptr;
  // The candidates' names count from now on: a method defined later under
  // one of them moves the count and the entry no longer stands.
  for (long i = 0; i <= full->length; i++) {
    const char *c = i < full->length ? full->value.Char[i] : "default";
    no_method_marked += compiled_mark_name(nm(method_name(g, c).c_str(), ev));
    if (group && *group) no_method_marked += compiled_mark_name(nm(method_name(group, c).c_str(), ev));
  }
  e.cls = first->Class;
  e.full = full;
  e.length = full->length;
  for (long i = 0; i < e.length; i++) e.texts[i] = full->value.Char[i];
  std::strcpy(e.generic, g);
  e.search = fun_search_generation;
  e.frames = compiled_frame_generation;
  e.routine = routine;
}

}  // namespace

bool no_internal_method_known(void *routine, s_object *call, s_object *first, const char *name,
                              s_evaluator *ev) {
  return call && call->mode == S_MODE_CALL && memo_says_none(routine, call, first, name, ev);
}

s_object *do_intern_method(s_object *call, s_object *args, void *routine, s_object *, const char *name,
                           s_object *inner, s_evaluator *ev) {
  if (!args || args->length == 0 || !call || call->mode != S_MODE_CALL) return nullptr;
  if (memo_says_none(routine, call, s_el(args, 0), name, ev)) return nullptr;
  bool classed = false;
  for (long i = 0; i < args->length && !classed; i++)
    classed = !is_arg_missing(s_el(args, i)) && !basic_class(s_el(args, i), ev);
  if (!classed) return nullptr;
  init_old_dispatch(ev);
  // The routine running as NextMethod's last resort does its own work.
  if (ev->_Nframe >= 1) {
    s_object *c = local_value_in(Dot_class, ev->_Nframe, ev);
    if (c) {
      const char *t = first_text(as_chars(c, ev));
      if (t && std::strncmp(t, "INTERNAL", 8) == 0) return nullptr;
    }
  }
  int row = -1;
  for (int i = 0; i < 14 && row < 0; i++)
    if (in_routines[i] && reinterpret_cast<void *>(in_routines[i]) == routine) row = i;
  if (row < 0) return nullptr;
  if (!name || !*name) name = call_fun_name(call, ev);
  if (!name) return nullptr;
  s_object *call_out = nullptr;
  s_object *method;
  int kind = in_kinds[row];
  // Arguments left out (the second operand of a unary minus) do not count.
  long given = 0;
  for (long i = 0; i < args->length; i++)
    if (!is_arg_missing(s_el(args, i)) && s_el(args, i) != S_void) given++;
  if (kind >= 2 && given > 1) {
    method = class_op(in_groups[row], name, call, args, kind == 3, &call_out, ev);
  } else {
    method = class_fun(in_groups[row], name, call, args, nullptr, &call_out, ev);
    if (!method && kind == 1) memo_none(routine, call, s_el(args, 0), name, in_groups[row], ev);
  }
  if (!method) return nullptr;
  return method_eval(call_out, method, args, inner, ev);
}

s_object *do_put_method(s_name *name, s_object *value, s_evaluator *ev) {
  if (!value || basic_class(value, ev)) return nullptr;
  init_old_dispatch(ev);
  s_object *args = alcvec(S_MODE_LIST, 2, ev);
  s_object *x = make_name_object(name, ev);
  x->name = const_cast<char *>(nm("x", ev)->text);
  s_object *v = s_header_for_object(value, nullptr, ev);
  v->name = const_cast<char *>(nm("value", ev)->text);
  args->value.tree[0] = x;
  args->value.tree[1] = v;
  s_object *call_out = nullptr;
  s_object *method = pasgn_call ? class_op(nullptr, "<<-", pasgn_call, args, 0, &call_out, ev) : nullptr;
  if (!method) {
    // No method: the arguments made for the look-up are nobody's (a loop of
    // such assignments would keep them until the task ends).
    free_header(v, ev);
    free_header(x, ev);
    S_free_values(args, S_FRAME_NOT_KNOWN, 1, ev);
    return nullptr;
  }
  long cur = ev->_Nframe;
  if (cur != 1) set_frame(1, ev);
  s_object *r = method_eval(call_out, method, args, nullptr, ev);
  if (ev->_Nframe != cur) set_frame(cur, ev);
  return r;
}

s_object *old_replace_method(s_object *values, s_object *call, s_name *replacement, s_evaluator *ev) {
  long len = values->length;
  s_object *old = len >= 3 ? s_el(values, 1) : nullptr;
  if (!old || basic_class(old, ev)) return nullptr;
  init_old_dispatch(ev);
  s_object *classes = object_classes(old, ev);
  int flag = 0;
  const char *mname = find_method(replacement->text, "Replace", &classes, &flag, ev);
  if (!mname) return nullptr;
  s_object *method = saved_method;
  s_object *args = alcvec(S_MODE_LIST, len - 1, ev);
  s_object *c = alcvec(S_MODE_CALL, len, ev);
  c->value.tree[0] = make_name_object(nm(mname, ev), ev);
  for (long i = 1; i < len; i++) {
    // Each value goes in under the tag its argument had (none for the
    // object), the last one as "value".
    const char *tag = i == len - 1 ? "value" : i > 1 && i < call->length ? s_el(call, i)->name : nullptr;
    s_object *a = s_header_for_object(s_el(values, i), nullptr, ev);
    a->name = const_cast<char *>(tag && *tag ? nm(tag, ev)->text : Empty_name->text);
    c->value.tree[i] = a;
    args->value.tree[i - 1] = a;
  }
  set_for_method(classes, {mname}, replacement->text, flag ? "Replace" : "", nullptr);
  return method_eval(c, method, args, nullptr, ev);
}

/* ---- Entry points ------------------------------------------------------------------------------------- */

s_object *S_method(s_object *call, s_object *, s_evaluator *ev) {
  init_old_dispatch(ev);
  int code = ev->_sys_index;
  if (code != 0 && code != 1) S_error_ev(ev, "undefined case (%ld)", static_cast<long>(code));
  // Reached through a frame of its own (its function value computed, as in
  // do.call): the user's call is that frame's, run from the frame that made it.
  long f = ev->_Nframe;
  long own = 0;
  if (ev->_quick_save != call && f >= 1 && ev->_call_stack && f <= ev->_call_stack->length &&
      ev->_parent_frame) {
    call = s_el(ev->_call_stack, f - 1);
    own = f;
    set_frame(ev->_parent_frame[f], ev);
  }
  if (!call || call->mode != S_MODE_CALL) S_error_ev(ev, "NextMethod() called outside function");
  s_object *value = code == 0 ? do_use_method(call, ev) : do_next_method(call, ev);
  if (own) set_frame(own, ev);
  return value;
}

s_object *s_old_method_class(s_object *generic, s_object *classes) {
  s_evaluator *ev = S_evaluator;
  init_old_dispatch(ev);
  const char *g = first_text(as_chars(generic, ev));
  if (!g) S_error_ev(ev, "the generic should be a character string");
  s_object *cv = classes && classes->mode != S_MODE_NULL ? as_chars(classes, ev) : nullptr;
  const char *group = get_group(nm(g, ev), ev)->text;
  const char *mname = find_method(g, group, &cv, nullptr, ev);
  return mname ? chr1(mname, ev) : alcvec(S_MODE_CHARACTER, 0, ev);
}

s_object *s_old_class(s_object *x) {
  s_evaluator *ev = S_evaluator;
  s_object *c = object_classes(x, ev);
  return c ? copy_data(c, nullptr, ev) : blt_in_NULL;
}

void S_set_copy_autoprint(s_int *value) {
  long old = copy_autoprint;
  copy_autoprint = *value;
  *value = old;
}

s_object *get_old_arg(s_object *expr, s_evaluator *ev) { return Eval(expr, ev->_Nframe, ev); }

int is_arg_missing(s_object *obj) { return obj && obj->mode == S_MODE_MISSING; }

/* One text read as a number, as a data field: blanks around it are passed
 * over; an empty field and "NA" are NA, "NaN" and (signed) "Inf" the
 * special values; anything else must be exactly one number. */
static bool number_field(const char *t, double *value) {
  while (*t == ' ' || *t == '\t') t++;
  std::string f(t);
  while (!f.empty() && (f.back() == ' ' || f.back() == '\t' || f.back() == '\n' || f.back() == '\r'))
    f.pop_back();
  const char *p = f.c_str();
  if (f.empty() || f == "NA") {
    std::uint64_t bits = S_NA_BITS;
    std::memcpy(value, &bits, sizeof bits);
    return true;
  }
  if (f == "NaN") return *value = std::nan(""), true;
  if (f == "Inf" || f == "+Inf") return *value = HUGE_VAL, true;
  if (f == "-Inf") return *value = -HUGE_VAL, true;
  double d;
  char rest[2];
  if (std::sscanf(p, "%lf%1s", &d, rest) != 1) return false;
  *value = d;
  return true;
}

void numeric_field(char **texts, long count, double *values, long *all_numeric) {
  *all_numeric = 1;
  for (long i = 0; i < count; i++) {
    if (!number_field(texts[i] ? texts[i] : "", &values[i])) {
      *all_numeric = 0;
      return;
    }
  }
}

void DFRAME(long n) {
  s_evaluator *ev = S_evaluator;
  FILE *save = MemCheckFile;
  MemCheckFile = nullptr;
  long nf = ev->_Frames ? ev->_Frames->length : 0;
  if (n < 1 || n > nf) {
    std::fprintf(stderr, "No frame %ld, only 1 to %ld\n", n, nf);
    MemCheckFile = save;
    return;
  }
  s_object *fobj = s_frame_obj(ev, n);
  std::fprintf(stderr, "%s: %ld, Function \"%s\"\n", fobj->Class == s_replace_class ? "Replacement frame" : "Frame",
               n, ev->_call_names[n - 1] ? ev->_call_names[n - 1] : "");
  std::fprintf(stderr, "Call:\n");
  std::fflush(stderr);
  DP(ev->_call_stack->value.tree[n - 1]);
  std::fprintf(stderr, "f_tables[%ld]:\n", n);
  if (ev->_f_tables[n])
    DNAME_TABLE(ev->_f_tables[n]);
  else
    std::fprintf(stderr, "<None>\n");
  std::fprintf(stderr, "f_args[%ld]:\n", n);
  std::fflush(stderr);
  DP(ev->_f_args[n]);
  std::fprintf(stderr, "fun_stack->value.tree[%ld]:\n", n - 1);
  std::fflush(stderr);
  DP(ev->_fun_stack->value.tree[n - 1]);
  std::fprintf(stderr, "Frames->value.tree[%ld]:\n", n - 1);
  for (long i = 0; i < fobj->length; i++) {
    std::fprintf(stderr, "[[%ld]]:\n", i + 1);
    std::fflush(stderr);
    DP(s_el(fobj, i));
  }
  std::fprintf(stderr, "   =================== %ld =====================\n", n);
  MemCheckFile = save;
}

s_object *s_debug_frame(s_object *frame) {
  s_evaluator *ev = S_evaluator;
  DFRAME(long_value(frame, nullptr, ev));
  return frame;
}

/* ---- Dropping cached methods ---------------------------------------------------
 * The cache is kept valid by the search-list count as well; these drop its
 * records outright when databases come and go or methods are stored. */

namespace {
// Frees one generic's table of records.
void free_method_cell(s_name_table *t, s_evaluator *ev) {
  if (!t) return;
  if (t->table && t->tlen > 0) {
    long pos = 0;
    s_name *n = nullptr;
    s_index v = 0;
    while (name_table_walk(t, &pos, &n, &v, ev), pos >= 0)
      if (v) S_ok_free(reinterpret_cast<s_old_method *>(v), ev);
  }
  name_tableDelete(t, ev);
}

// The records are gone: nothing in front of the cache may point at them.
void forget_records(s_evaluator *ev) {
  for (front_entry &e : front) e = front_entry{};
  ev->_last_old_method = nullptr;
}
}  // namespace

void uncache_all_methods(s_evaluator *ev) {
  if (!ev || !ev->_old_methods_table) return;
  s_name_table *all = ev->_old_methods_table;
  if (all->table && all->tlen > 0) {
    long pos = 0;
    s_name *n = nullptr;
    s_index v = 0;
    while (name_table_walk(all, &pos, &n, &v, ev), pos >= 0)
      free_method_cell(reinterpret_cast<s_name_table *>(v), ev);
  }
  name_table_clear(all);
  forget_records(ev);
}

void uncache_some_methods(const char *name, long length, s_evaluator *ev) {
  if (!ev || !ev->_old_methods_table || !name || length <= 0) return;
  std::string prefix(name, static_cast<size_t>(length));
  bool dropped = false;
  for (;;) {
    s_name *g = nm(prefix.c_str(), ev);
    auto *t = reinterpret_cast<s_name_table *>(name_lookup(g, ev->_old_methods_table, nullptr));
    if (t) {
      free_method_cell(t, ev);
      name_unhash(g, ev->_old_methods_table, ev);
      dropped = true;
    }
    size_t dot = prefix.rfind('.');
    if (dot == std::string::npos || dot == 0) break;
    prefix.resize(dot);
  }
  if (dropped) forget_records(ev);
}

long old_methods_cached(const char *generic, s_evaluator *ev) {
  if (!ev || !ev->_old_methods_table) return 0;
  auto *t = reinterpret_cast<s_name_table *>(name_lookup(nm(generic, ev), ev->_old_methods_table, nullptr));
  return t ? name_table_entries(t) : 0;
}
