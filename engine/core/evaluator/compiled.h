/*
 * compiled.h — compiled evaluation of pure scalar code.
 *
 * Calls of "pure" closures (formals without defaults, a body built only of
 * constants, formals, `(`, `{`, if/else, the library's scalar operators and
 * calls of other pure closures, abs/floor/ceiling/trunc/exp/^) and loops
 * over such code with assignments to plain local names and x[i] <- v of
 * plain local vectors run on unboxed numbers, without frames.  Anything
 * that is not the plain case abandons the compiled run, and the construct
 * is evaluated again the ordinary way with compiled evaluation switched off
 * for its extent: compiled code has no effect before it finishes, so the
 * ordinary run sees the same state.
 */
#ifndef VOREL_CORE_EVALUATOR_COMPILED_H
#define VOREL_CORE_EVALUATOR_COMPILED_H

#include <cstdint>

#include "core/evaluator/evaluator.h"
#include "core/memory/names.h"
#include "core/memory/object.h"

/* Non-zero while an ordinary run stands in for an abandoned compiled one. */
extern long compiled_off;
/* Counts the assignments and removals, in any frame, of names that compiled
 * code calls: those are kept in compiled_marks, an open-addressed set of
 * the names' addresses (all names count once it is half full). */
extern unsigned long compiled_frame_generation;
extern const s_name *compiled_marks[4096];
extern bool compiled_mark_all;

inline void compiled_name_assigned(const s_name *name) {
  if (compiled_mark_all) {
    ++compiled_frame_generation;
    return;
  }
  std::uintptr_t i = (reinterpret_cast<std::uintptr_t>(name) >> 4) & 4095;
  while (const s_name *m = compiled_marks[i]) {
    if (m == name) {
      ++compiled_frame_generation;
      return;
    }
    i = (i + 1) & 4095;
  }
}

/* Switches compiled evaluation off while it lives, once activated. */
struct compiled_guard {
  bool on = false;
  void activate() {
    if (!on) {
      on = true;
      ++compiled_off;
    }
  }
  ~compiled_guard() {
    if (on) --compiled_off;
  }
};

/* The value of the call `call` of the closure `fun` found for `name`, by
 * compiled evaluation; null when it does not apply or was abandoned (then
 * `guard` is activated when the ordinary call must run uncompiled). */
s_object *compiled_call(s_object *call, s_object *fun, s_name *name, compiled_guard &guard,
                        s_evaluator *ev);

/* A for, while or repeat loop `e` by compiled evaluation, true when it ran;
 * false when it does not apply or was abandoned (`guard` activated as for
 * compiled_call).  A for loop comes with its sequence `seq`, which the
 * ordinary loop evaluated; a while loop once its condition was found true
 * the first time (the compiled loop starts with the body). */
bool compiled_loop(s_object *e, s_object *seq, compiled_guard &guard, s_evaluator *ev);

/* The value of a method found by dispatch, run compiled: `fun` gives the
 * formals (the method itself, or a signature method's generic), `body` the
 * body, `actuals` one evaluated value for each formal in order; `name`
 * names the frame for the profiler.  Null when it does not apply or was
 * abandoned (`guard` activated then, as for compiled_call). */
s_object *compiled_method_call(s_object *fun, s_object *body, s_name *name, s_object *const *actuals,
                               compiled_guard &guard, s_evaluator *ev);

/* The value of an actual argument when reading it runs no code: a
 * constant, or a name that already holds a value in frame `cur` or, when
 * the frame has no entry of its own for it, past the frame; else null. */
s_object *compiled_known_value(s_object *actual, long cur, s_evaluator *ev);

/* True when compiled evaluation may be tried at all. */
bool compiled_allowed(s_evaluator *ev);

/* Adds a name to compiled_marks, so that its assignment or removal in any
 * frame moves compiled_frame_generation from now on (every name counts
 * once the set is half full); true when it was not marked before.  For
 * other keepers of what a name resolved to, such as the memo of internal
 * method searches that found nothing. */
bool compiled_mark_name(s_name *name);

#endif
