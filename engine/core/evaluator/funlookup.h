/*
 * funlookup.h — finding the function a name stands for, evaluation in a
 * given frame for compiled code and embedding programs, the top-level
 * evaluator, and the while-evaluating callback of GUI clients.
 */
#ifndef VOREL_CORE_EVALUATOR_FUNLOOKUP_H
#define VOREL_CORE_EVALUATOR_FUNLOOKUP_H

#include "core/evaluator/evaluator.h"
#include "core/evaluator/hooks.h"
#include "core/memory/names.h"

#ifdef __cplusplus
#include <cstddef>
#include <cstdint>

#include "core/parse/tokens.h"
#endif

#ifdef __cplusplus
extern "C" {
#endif

S_EXPORT s_object *find_fun(s_name *name, s_object **body, s_object **fun_record,
                            s_name_table **table, s_evaluator *ev);
S_EXPORT s_object *find_fun_nongeneric(s_name *name, s_evaluator *ev);
S_EXPORT s_object *s_c_find_fun(s_object *name, s_object *generic, s_object *required);
S_EXPORT s_object *s_c_exists_fun(s_object *name, s_object *generic);
S_EXPORT s_object *Eval_in_frame(s_object *expr, long frame, s_evaluator *ev);
S_EXPORT s_object *eval_in_session_frame(s_object *expr, long frame, s_evaluator *ev);
S_EXPORT s_evaluator *get_current_evaluator(void);
S_EXPORT s_object *B(void);
S_EXPORT long CallWhileEvaluatingCallback(void);
S_EXPORT long (*S_SetWhileEvaluatingCallback(long (*callback)(void)))(void);
S_EXPORT void S_InitEvaluatingCallback(void);
S_EXPORT long SetCallbackFrequency(long n);
S_EXPORT void S_SetCallbackFrequency(long *n);
S_EXPORT long S_EvaluatingCallback(void);

extern int S_CallbackFrequency;
/* The while-evaluating callback, null when none is set. */
/* (hidden: read directly on the evaluator's hot paths; nothing outside
 * the engine library reads it) */
extern __attribute__((visibility("hidden"))) long (*WhileEvaluatingCallback)(void);

#ifdef __cplusplus
}

/* Counts the changes that can alter which object a name finds along the
 * search list: a database's object table gaining, replacing or losing a
 * name, a database made, deleted or taken in or out of use, and any change
 * of the search list; and the changes that alter what the quick call makes
 * of a function found (the no-quick list, the routines' entry points found
 * again).  find_fun keeps what it last found past the frames
 * for a name (the evaluator's own database, the generics, whose list is
 * read from the databases, and the search list) together with this count
 * and uses it again while the count stands. */
/* (hidden: read directly on the evaluator's hot paths; nothing outside
 * the engine library reads it) */
extern __attribute__((visibility("hidden"))) unsigned long fun_search_generation;
inline void fun_search_changed() { ++fun_search_generation; }

namespace fun_lookup {
/* What steps 3 to 5 of the look-up (the evaluator's own database, the
 * generics, the search list) gave for a name that is neither in the
 * evaluator's own database nor a generic: a plain function found along the
 * search list, with its body, and the count it was found under.  None of
 * those three steps depends on the frames, and what they read changes only
 * with the count (a generic is listed in a database's "Generics"), so while
 * the count stands the name finds the same function once the frames have
 * passed it over.  Only plain functions are kept, and only the top-level
 * evaluator uses it. */
struct alignas(64) far_hit { /* (a line each: the entry of a name found by a shift) */
  s_name *name;
  unsigned long generation;
  s_object *fun;
  s_object *body;
  /* Two frame tables (the current frame's, frame 1's) that lacked the name
   * when the name table count was `tables`; 0 when none were seen.  Every
   * way a name enters a table raises that count, so while it stands the
   * same tables still lack the name and need no probing. */
  s_name_table *tc;
  s_name_table *t1;
  unsigned long tables;
};
constexpr std::size_t far_hits_size = 512;
extern far_hit far_hits[far_hits_size];

inline far_hit &far_hit_of(s_name *name) {
  return far_hits[(reinterpret_cast<std::uintptr_t>(name) >> 4) % far_hits_size];
}

/* Where steps 1 and 2 of the look-up last found a plain function for a
 * name: slot `slot` of the current frame, whose table was `tc` (t1 null),
 * or slot `slot` of frame 1, whose table was `t1`, past a current frame
 * with table `tc` lacking the name; under the name table count `tables`.
 * While that count stands no table has gained, lost or moved a name (every
 * entry, removal, clearing, rebuilding and new table raises it), so the
 * same tables still map the name to the same slots: what the slot holds
 * now, when it is a plain function, is what the look-up would find. */
struct alignas(64) near_hit { /* (a line each, as far_hit) */
  s_name *name;
  unsigned long tables;
  s_name_table *tc;
  s_name_table *t1;
  long slot;
};
constexpr std::size_t near_hits_size = 256;
extern near_hit near_hits[near_hits_size];

inline near_hit &near_hit_of(s_name *name) {
  return near_hits[(reinterpret_cast<std::uintptr_t>(name) >> 4) % near_hits_size];
}

/* True when the current frame's table and frame 1's are the ones last
 * found without the name and no name entered any table since, so that the
 * frames pass the name over.  (With evaluation closed, or no frame 1, the
 * look-up in frame 1 is not made at all: the answer is the same.) */
inline __attribute__((always_inline)) bool remembered_tables(const far_hit &h, s_evaluator *ev) {
  long cur = ev->_Nframe;
  return h.tables == s_name_tables_generation && cur >= 1 && h.tc == ev->_f_tables[cur] &&
         h.t1 == ev->_f_tables[1] && ev->_evArenas;
}

/* The function remembered for a name found past the frames, left as the
 * far search leaves the evaluator's look-up notes. */
inline __attribute__((always_inline)) s_object *remembered_far(const far_hit &h, s_name *name, s_object **body,
                                                               s_object **record, s_evaluator *ev) {
  ev->_last_local_index = 0;
  ev->_last_mtable = nullptr;
  ev->_last_gen_name = name;
  if (body) *body = h.body;
  if (record) *record = nullptr;
  return h.fun;
}

/* The function in the frame slot noted for the name (near_hit_of), as
 * steps 1 and 2 of the look-up would find it there; null when the note no
 * longer holds or the slot holds no plain function.  For the top-level
 * evaluator without closure environments, no table asked for. */
inline __attribute__((always_inline)) s_object *near_fun(s_name *name, s_object **body, s_object **record,
                                                         s_evaluator *ev) {
  const near_hit &n = near_hit_of(name);
  long cur = ev->_Nframe;
  if (n.name != name || n.tables != s_name_tables_generation || cur < 1 || n.tc != ev->_f_tables[cur])
    return nullptr;
  s_object *v;
  long local; /* the look-up's note of a local found */
  if (!n.t1) {
    s_object *fobj = ev->_Local_data;
    v = n.slot <= fobj->length ? fobj->value.tree[n.slot - 1] : nullptr;
    local = n.slot;
  } else {
    if (!ev->_eval_open || !ev->_evArenas || ev->_Frames->length < 1 || n.t1 != ev->_f_tables[1]) return nullptr;
    s_object *f1 = ev->_Frames->value.tree[0];
    v = f1 && n.slot <= f1->length && f1->value.tree ? f1->value.tree[n.slot - 1] : nullptr;
    local = 0;
  }
  if (!v || v == unset_variable || v->mode != S_MODE_FUNCTION) return nullptr;
  ev->_last_local_index = local;
  if (record) *record = nullptr;
  if (body) {
    s_object *b = v->value.tree[v->length - 1];
    if (b->mode == TOK_COMMENT_EXPR && b->length > 1) b = b->value.tree[1];
    *body = b;
  }
  return v;
}
}  // namespace fun_lookup

/* find_fun(name, body, record, no table, ev), its usual cases (a name found
 * past the frames before, which the frames still pass over; a function in
 * the frame slot noted for the name) settled inline for the evaluator's hot
 * paths.  *in_frame, when asked for, is set true for the second. */
inline __attribute__((always_inline)) s_object *find_fun_usual(s_name *name, s_object **body, s_object **record,
                                                               s_evaluator *ev, bool *in_frame = nullptr) {
  if (ev == &top_level_thread && !g_closure_enabled) {
    const fun_lookup::far_hit &h = fun_lookup::far_hit_of(name);
    if (h.name == name && h.generation == fun_search_generation) {
      if (fun_lookup::remembered_tables(h, ev)) return fun_lookup::remembered_far(h, name, body, record, ev);
    } else if (s_object *f = fun_lookup::near_fun(name, body, record, ev)) {
      if (in_frame) *in_frame = true;
      return f;
    }
  }
  return find_fun(name, body, record, nullptr, ev);
}

/* The plain function a name finds from a frame that has no local of that
 * name and no closure environment (frame 1, the evaluator's own database,
 * the generics, the search list), with its body; null when none, when the
 * name is a generic or the object found is anything but a plain function. */
s_object *find_fun_global(s_name *name, s_object **body, s_evaluator *ev);

/* True when `fun` with its body `body` is what find_fun last found for the
 * name past the frames, under the current count.  The search list holds
 * such a function: while the count stands it stays where it is, with the
 * same components, so what is worked out from it alone holds as long. */
inline bool fun_held_past_frames(s_name *name, s_object *fun, s_object *body) {
  const fun_lookup::far_hit &h = fun_lookup::far_hit_of(name);
  return h.name == name && h.generation == fun_search_generation && h.fun == fun && h.body == body;
}
#endif

#endif
