/*
 * funlookup.cpp — the look-up of functions by name and evaluation in frames.
 *
 * A name in the function position of a call stands for the first function
 * found, in order: a local of the current frame, a closure environment or
 * frame 1, the evaluator's own database, the generics table, and the search
 * list.  Objects of that name that are not functions never stop the search,
 * so a local c holding a number does not hide the function c.
 */
#include "core/evaluator/funlookup.h"

#include <cstdint>
#include <cstdio>

#include "core/connections/host_services.h"
#include "core/builtins/lists.h"
#include "core/databases/db_read.h"
#include "core/databases/frame_objects.h"
#include "core/databases/lookup.h"
#include "core/evaluator/assign.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/hooks.h"
#include "core/evaluator/match.h"
#include "core/memory/alloc.h"
#include "core/memory/index_table.h"
#include "core/memory/move.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"

int S_CallbackFrequency = 20;
unsigned long fun_search_generation = 1;
fun_lookup::far_hit fun_lookup::far_hits[fun_lookup::far_hits_size];
fun_lookup::near_hit fun_lookup::near_hits[fun_lookup::near_hits_size];

using fun_lookup::far_hit;
using fun_lookup::far_hit_of;
using fun_lookup::near_hit_of;
using fun_lookup::remembered_far;

namespace {

/* What the search list gave for a name, and the count it was found under.
 * A small table indexed by the name's address: names are interned, so the
 * address is the name.  Only the top-level evaluator uses it (another
 * evaluator has a search list of its own). */
struct search_hit {
  s_name *name;
  unsigned long generation;
  s_object *value;
};
constexpr std::size_t search_hits_size = 1024;
search_hit search_hits[search_hits_size];

/* Step 5 of the look-up: the first function of the name along the search
 * list (what read_fun finds), from the table while nothing changed.  Only a
 * plain function is kept: an object of another mode read in from a file
 * (a function with attributes is a structure) is released at the end of
 * the task, while a function read in stays for the session.  *found gets
 * the object the search list holds, when it asks for it. */
s_object *search_list_fun(s_name *name, s_object **body, s_object **record, s_name_table **table,
                          s_evaluator *ev, s_object **found = nullptr) {
  if (ev != &top_level_thread) return read_fun(name, body, record, table, ev, 1);
  search_hit &h = search_hits[(reinterpret_cast<std::uintptr_t>(name) >> 4) % search_hits_size];
  if (h.name == name && h.generation == fun_search_generation) {
    if (found) *found = h.value;
    return function_and_body(h.value, body, record, table, ev);
  }
  for (long i = 0; i < ev->_end_search_data; i++) {
    s_object *v = read_function_candidate(name, ev->_search_data_index[i], ev);
    if (!v) continue;
    s_object *f = function_and_body(v, body, record, table, ev);
    if (f) {
      /* The count after the walk: reading an object in from its file does
       * not change what the name stands for. */
      if (v->mode == S_MODE_FUNCTION) h = {name, fun_search_generation, v};
      if (found) *found = v;
      check_function_conflicts(name, i, ev);
      return f;
    }
  }
  return nullptr;
}

int nTimesCalled = 0;

/* function_and_body, with a plain function read directly when no name
 * table is asked for. */
inline s_object *fun_and_body(s_object *v, s_object **body, s_object **record, s_name_table **table,
                              s_evaluator *ev) {
  if (v->mode != S_MODE_FUNCTION || table) return function_and_body(v, body, record, table, ev);
  if (record) *record = nullptr;
  if (body) {
    s_object *b = s_el(v, v->length - 1);
    if (b->mode == TOK_COMMENT_EXPR && b->length > 1) b = s_el(b, 1);
    *body = b;
  }
  return v;
}

/* Steps 1 and 2 of the look-up: a local of the current frame, then a
 * closure environment or frame 1.  A plain function found in a frame's
 * slot is noted for the name (near_hit_of), for find_fun to read that slot
 * directly next time. */
__attribute__((always_inline)) inline s_object *find_fun_frames(s_name *name, s_object **body,
                                                                s_object **record, s_name_table **table,
                                                                s_evaluator *ev) {
  long cur = ev->_Nframe;
  /* what near_hit_of may keep: the top-level evaluator's look-up without a
   * table asked for and without closure environments */
  const bool note = ev == &top_level_thread && !table && !g_closure_enabled;
  if (cur >= 1) {
    /* A name the frame's table does not hold is no local: find_local would
     * say so after the same look-up.  A slot that holds a value already is
     * read directly, as find_local would; an argument not yet evaluated and
     * a frame without a table take find_local. */
    s_name_table *tc = ev->_f_tables[cur];
    s_object *v;
    long i = tc ? static_cast<long>(s_name_slot(name, tc)) : -1;
    if (i == 0) {
      ev->_last_local_index = 0;
      v = nullptr;
    } else {
      s_object *fobj = ev->_Local_data;
      v = i > 0 && i <= fobj->length ? fobj->value.tree[i - 1] : unset_variable;
      if (v != unset_variable) ev->_last_local_index = i;
      else v = find_local(name, nullptr, ev);
    }
    if (v) {
      s_object *f = fun_and_body(v, body, record, table, ev);
      if (f) {
        if (note && i > 0 && v->mode == S_MODE_FUNCTION)
          near_hit_of(name) = {name, s_name_tables_generation, tc, nullptr, i};
        return f;
      }
    }
  }
  if (ev->_eval_open) {
    /* with closures off no frame has a closure environment */
    s_object *v = g_closure_enabled ? S_closure_getFrameClosureLookupVar(name, cur, ev) : nullptr;
    if (!v && ev->_Frames->length >= 1) {
      /* frame_lookup(name, 1) read directly; frame 1's object is the first
       * of the frame objects.  At the top level step 1 has looked in the
       * same table and slots already (frame 1's table is the one in
       * _f_tables once the storage arrays exist). */
      s_name_table *t1 = !ev->_evArenas ? frame_table(1, ev) : cur != 1 ? ev->_f_tables[1] : nullptr;
      long slot = t1 ? static_cast<long>(s_name_slot(name, t1)) : 0;
      s_object *f1 = slot ? ev->_Frames->value.tree[0] : nullptr;
      if (f1 && slot <= f1->length && f1->value.tree) {
        s_object *el = f1->value.tree[slot - 1];
        v = el == unset_variable ? nullptr : el;
      }
      /* frame 1's slot, found past a current frame whose table lacks the
       * name (step 1 saw its slot 0) */
      if (note && v && v->mode == S_MODE_FUNCTION && ev->_evArenas && cur > 1 && t1) {
        s_name_table *tc = ev->_f_tables[cur];
        if (tc && s_name_slot(name, tc) == 0)
          near_hit_of(name) = {name, s_name_tables_generation, tc, t1, slot};
      }
    }
    if (v) {
      s_object *f = fun_and_body(v, body, record, table, ev);
      if (f) return f;
    }
  }
  return nullptr;
}

/* Steps 1 to 3 of the look-up: frames, then the evaluator's own database. */
s_object *find_fun_near(s_name *name, s_object **body, s_object **record, s_name_table **table,
                        s_evaluator *ev) {
  s_object *f = find_fun_frames(name, body, record, table, ev);
  if (f) return f;
  s_object *d = db_table_lookup(name, ev->_thread_data_index, ev);
  if (d) return function_and_body(d, body, record, table, ev);
  return nullptr;
}

}  // namespace

namespace {
/* Steps 3 to 5 of find_fun, for a name the frames and the table of what
 * was found past them did not settle. */
__attribute__((noinline)) s_object *find_fun_far(s_name *name, s_object **body, s_object **record,
                                                 s_name_table **table, s_evaluator *ev);
}  // namespace

namespace {
/* find_fun past its usual case. */
__attribute__((noinline)) s_object *find_fun_slow(s_name *name, s_object **body, s_object **record,
                                                  s_name_table **table, s_evaluator *ev) {
  if (body) *body = nullptr;
  if (record) *record = nullptr;
  s_object *f = find_fun_frames(name, body, record, table, ev);
  if (f) return f;
  if (ev == &top_level_thread && !table) {
    far_hit &h = far_hit_of(name);
    if (h.name == name && h.generation == fun_search_generation) {
      /* what generic_and_body leaves behind for a name that is no generic */
      ev->_last_mtable = nullptr;
      ev->_last_gen_name = name;
      if (body) *body = h.body;
      return h.fun;
    }
  }
  return find_fun_far(name, body, record, table, ev);
}
}  // namespace

namespace {
/* find_fun's usual case, with the frame tables probed: a name found past
 * the frames before (the count unchanged), that neither the current
 * frame's table nor frame 1's holds.  The tables found without it are
 * noted with the name, for find_fun to pass over the probes next time. */
__attribute__((noinline)) s_object *find_fun_probing(s_name *name, s_object **body, s_object **record,
                                                     s_name_table **table, s_evaluator *ev) {
  if (__builtin_expect(ev == &top_level_thread && !table && !g_closure_enabled, 1)) {
    far_hit &h = far_hit_of(name);
    long cur = ev->_Nframe;
    if (h.name == name && h.generation == fun_search_generation && cur >= 1 && ev->_eval_open &&
        ev->_evArenas && ev->_Frames->length >= 1) {
      s_name_table *tc = ev->_f_tables[cur];
      s_name_table *t1 = ev->_f_tables[1];
      if (tc && s_name_slot(name, tc) == 0 && (cur == 1 || !t1 || s_name_slot(name, t1) == 0)) {
        /* with cur 1 the two are one table */
        h.tc = tc;
        h.t1 = t1;
        h.tables = s_name_tables_generation;
        return remembered_far(h, name, body, record, ev);
      }
    }
  }
  return find_fun_slow(name, body, record, table, ev);
}
}  // namespace


s_object *find_fun(s_name *name, s_object **body, s_object **record, s_name_table **table,
                   s_evaluator *ev) {
  if (__builtin_expect(ev == &top_level_thread && !table && !g_closure_enabled, 1)) {
    far_hit &h = far_hit_of(name);
    /* a name not found past the frames lately: find_fun_probing would
     * pass it on at once */
    if (h.name != name || h.generation != fun_search_generation) {
      if (s_object *f = fun_lookup::near_fun(name, body, record, ev)) return f;
      return find_fun_slow(name, body, record, table, ev);
    }
    if (fun_lookup::remembered_tables(h, ev)) return remembered_far(h, name, body, record, ev);
    return find_fun_probing(name, body, record, table, ev);
  }
  return find_fun_slow(name, body, record, table, ev);
}


namespace {
s_object *find_fun_far(s_name *name, s_object **body, s_object **record, s_name_table **table,
                       s_evaluator *ev) {
  s_object *f;
  unsigned long generation = fun_search_generation;
  bool top = ev == &top_level_thread;
  s_object *d = db_table_lookup(name, ev->_thread_data_index, ev);
  if (d) return function_and_body(d, body, record, table, ev);
  s_object *b = nullptr;
  f = generic_and_body(name, &b, record, table, ev);
  if (f) {
    if (body) *body = b;
    return f;
  }
  bool no_generic = ev->_last_mtable == nullptr;
  s_options *op = ev->_S_options;
  int conflicts = op->S_conflicts_ok;
  op->S_conflicts_ok = 1;
  s_object *rec = nullptr;
  s_name_table *t = nullptr;
  s_object *found = nullptr;
  try {
    f = search_list_fun(name, &b, &rec, &t, ev, &found);
  } catch (...) {
    op->S_conflicts_ok = conflicts;
    throw;
  }
  op->S_conflicts_ok = conflicts;
  if (f) {
    if (body) *body = b;
    if (record) *record = rec;
    if (table) *table = t ? t : function_name_table(f, 1, ev);
    if (top && no_generic && !rec && found == f && f->mode == S_MODE_FUNCTION &&
        generation == fun_search_generation)
      far_hit_of(name) = {name, generation, f, b, nullptr, nullptr, 0};
  }
  return f;
}
}  // namespace


s_object *find_fun_global(s_name *name, s_object **body, s_evaluator *ev) {
  *body = nullptr;
  if (ev != &top_level_thread || !ev->_eval_open || g_closure_enabled || ev->_Frames->length < 1) return nullptr;
  s_name_table *t1 = !ev->_evArenas ? frame_table(1, ev) : ev->_f_tables[1];
  long slot = t1 ? static_cast<long>(s_name_slot(name, t1)) : 0;
  s_object *f1 = slot ? ev->_Frames->value.tree[0] : nullptr;
  if (f1 && slot <= f1->length && f1->value.tree) {
    s_object *el = f1->value.tree[slot - 1];
    if (el && el != unset_variable) {
      s_object *b = nullptr;
      s_object *f = fun_and_body(el, &b, nullptr, nullptr, ev);
      if (f) {
        if (el->mode != S_MODE_FUNCTION) return nullptr;
        *body = b;
        return f;
      }
    }
  }
  s_object *b = nullptr, *rec = nullptr;
  s_object *f = find_fun_far(name, &b, &rec, nullptr, ev);
  if (!f || rec || !b || ev->_last_mtable || f->mode != S_MODE_FUNCTION) return nullptr;
  *body = b;
  return f;
}

s_object *find_fun_nongeneric(s_name *name, s_evaluator *ev) {
  s_object *f = find_fun_near(name, nullptr, nullptr, nullptr, ev);
  if (f) return f;
  s_object *b = nullptr;
  // the full look-up, which also reports conflicting later definitions
  return read_fun(name, &b, nullptr, nullptr, ev, 1);
}

s_object *s_c_find_fun(s_object *name, s_object *generic, s_object *required) {
  s_evaluator *ev = S_evaluator;
  s_name *nm = make_name(string_value(name, ev), ev);
  bool gen = generic && generic->length > 0 && logical_value(generic, nullptr, ev);
  s_object *f = gen ? find_fun(nm, nullptr, nullptr, nullptr, ev) : find_fun_nongeneric(nm, ev);
  if (f) return f;
  if (required && required->length > 0 && !logical_value(required, nullptr, ev)) return blt_in_NULL;
  S_error_ev(ev, "couldn't find function definition for \"%s\"", nm->text);
}

s_object *s_c_exists_fun(s_object *name, s_object *generic) {
  s_evaluator *ev = S_evaluator;
  s_name *nm = make_name(string_value(name, ev), ev);
  bool gen = generic && generic->length > 0 && logical_value(generic, nullptr, ev);
  s_object *b = nullptr;
  s_object *f = gen ? find_fun(nm, nullptr, nullptr, nullptr, ev)
                    : read_fun(nm, &b, nullptr, nullptr, ev, 1);
  return f ? blt_in_TRUE : blt_in_FALSE;
}

s_object *Eval_in_frame(s_object *e, long f, s_evaluator *ev) {
  long p = ev->_cur_frame;
  if (p != f) set_alloc(f, ev);
  s_object *holder = nullptr;
  if (!e->frame && s_has_counted_data(e)) {
    holder = get_frame_pointer(p, ev);
    incr_ref_count(e, 0, holder, ev);
  }
  s_object *v = Eval(e, f, ev);
  if (ev->_ret_vals[f] != S_void) {
    v = ev->_ret_vals[f];
    ev->_ret_vals[f] = S_void;
  }
  if (p != f) {
    if (p < f && p >= 1) v = move_data(v, f, ev);
    if (ev->_cur_frame != p) set_alloc(p, ev);
  }
  if (holder) do_decr_ref_count(e, 0, nullptr, 1, 0, ev);
  return v;
}

s_object *eval_in_session_frame(s_object *e, long s, s_evaluator *ev) {
  s_object *fo = get_frame_pointer(s, ev);
  s_name_table *table = frame_table(s, ev);
  if (!table) table = make_frame_table(s, ev);
  new_frame(blt_in_empty, S_void, table, ev);
  s_object *local = ev->_Local_data;
  long nf = ev->_Nframe;
  for (long i = 0; i < fo->length && i < local->length; i++) {
    s_object *src = fo->value.tree[i];
    if (!src || src == unset_variable) continue;
    s_object *h = New_vector(ev);
    *h = *src;
    h->Type = S_HDR_ORDINARY;
    h->frame = nullptr;
    incr_ref_count(h, 0, local, ev);
    h->Type = S_HDR_REFERENCE;
    local->value.tree[i] = h;
  }
  s_object *v = eval(e, ev);
  long prev = set_alloc(s, ev);
  long pos = -1;
  s_name *nm;
  s_index slot;
  while (name_table_walk(table, &pos, &nm, &slot, ev), pos >= 0) {
    long i = static_cast<long>(slot);
    s_object *lv = i <= local->length ? local->value.tree[i - 1] : unset_variable;
    s_object *src = i <= fo->length ? fo->value.tree[i - 1] : nullptr;
    if (src && src != unset_variable && lv && lv->frame != local && lv->value.Long == src->value.Long &&
        lv->length == src->length && lv->mode == src->mode)
      continue;
    if (lv == unset_variable) {
      if (src) rm_local(nm, table, fo, ev);
    } else if (lv) {
      s_object *val = lv;
      if (!ok_frame(val, s, ev)) val = copy_data(val, nullptr, ev);
      set_in_frame(s, val, nm, ev);
    }
  }
  set_alloc(prev, ev);
  (void)nf;
  return pop_frame(v, ev);
}

s_evaluator *get_current_evaluator(void) { return &top_level_thread; }

s_object *B(void) {
  s_evaluator *ev = S_evaluator;
  static s_object *call = nullptr;
  if (!call) {
    long prev = set_alloc(S_FRAME_PERMANENT, ev);
    call = alcvec(S_MODE_CALL, 1, ev);
    call->value.tree[0] = make_name_object(make_name("browser", ev), ev);
    set_perm_ref(call, cons_frame, ev);
    set_alloc(prev, ev);
  }
  return eval(call, ev);
}

long (*WhileEvaluatingCallback)(void) = nullptr;

long CallWhileEvaluatingCallback(void) {
  return WhileEvaluatingCallback ? WhileEvaluatingCallback() : 0;
}

long (*S_SetWhileEvaluatingCallback(long (*callback)(void)))(void) {
  long (*old)(void) = WhileEvaluatingCallback;
  WhileEvaluatingCallback = callback;
  return old;
}

void S_InitEvaluatingCallback(void) {
  if (!is_ui_app("any")) return;
  if (TovanJava_getDataOutputChanFD() != -1) return;
  long (*old)(void) = S_SetWhileEvaluatingCallback(S_EvaluatingCallback);
  if (old) S_warning("WARNING: S_InitEvaluatingCallback found previous callback registered.");
}

long SetCallbackFrequency(long n) {
  long old = S_CallbackFrequency;
  S_CallbackFrequency = static_cast<int>(n);
  return old;
}

void S_SetCallbackFrequency(long *n) {
  long old = SetCallbackFrequency(*n);
  *n = old;
}

long S_EvaluatingCallback(void) {
  int c = nTimesCalled++;
  if (S_CallbackFrequency <= 0 || c % S_CallbackFrequency != 0) return 0;
  int reply = 0;
  S_SendClientMessageVargs(531, 4, &reply, nullptr, nullptr, nullptr);
  if (reply == -4) S_error("User interrupt requested.");
  if (reply == -1) {
    std::fprintf(stderr, "Unexpected error received during client window message processing.\n");
    std::fflush(stderr);
  }
  return 0;
}
