/*
 * frames.h — evaluation frames: the per-frame stacks of an evaluator, the
 * opening and closing of frames and of the evaluator around a task, local
 * variables with lazily evaluated arguments, dot variables and frame
 * attributes.
 *
 * Frame n (from 1) holds the locals of one call, or of one eval in a list,
 * or the top level of a task (frame 1).  Frame n allocates in storage frame
 * n, so everything a call makes goes at once when the frame closes; the
 * value a frame returns is moved into its parent's storage first.  The
 * stacks live in the evaluator record: entry n-1 of each stack list belongs
 * to frame n, and the 1-based views (_f_args, _ret_vals, _parent_frame,
 * _breaks, _nexts) index them by frame number directly.
 */
#ifndef VOREL_CORE_EVALUATOR_FRAMES_H
#define VOREL_CORE_EVALUATOR_FRAMES_H

#include "core/evaluator/evaluator.h"
#include "core/memory/names.h"
#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Kinds reported by find_local. */
#define S_LOCAL_VALUE 0
#define S_LOCAL_ARGUMENT 1 /* an unevaluated actual argument expression */
#define S_LOCAL_DEFAULT 2  /* an unevaluated default expression */

S_EXPORT void frames_init(s_evaluator *ev, s_evaluator *current);
S_EXPORT void eval_init(s_evaluator *ev);
S_EXPORT void eval_close(long code, s_evaluator *ev);
S_EXPORT void new_frame(s_object *locals, s_object *call, s_name_table *table, s_evaluator *ev);
S_EXPORT s_object *pop_frame(s_object *value, s_evaluator *ev);
/* The expression whose value the evaluation under way throws away (a
 * loop's body: a call, or a brace or an if passing it on), or null; the
 * evaluation of that expression takes it on entering. */
/* (hidden: read directly on the evaluator's hot paths; nothing outside
 * the engine library reads it) */
extern __attribute__((visibility("hidden"))) s_object *s_discard_call;
/* pop_frame for a call whose value its caller throws away: a value that
 * may go with the frame's storage does, and S_void is returned; any other
 * value leaves the frame as pop_frame gives it. */
s_object *pop_frame_discarding(s_object *value, s_evaluator *ev);
/* new_frame for a closure call: no locals of its own, the formals' table,
 * and the argument list of nargs missing arguments made, recorded as the
 * frame's (with nargs formals) and returned. */
s_object *new_call_frame(s_object *call, s_name_table *table, long nargs, s_evaluator *ev);
S_EXPORT long set_frame(long n, s_evaluator *ev);
S_EXPORT int eval_clear(long n, s_evaluator *ev);
/* Runs frame n's S exit action, the actions added one after another in
 * turn (without nesting an evaluation for each). */
void run_exit_chain(s_object *act, long n, s_evaluator *ev);
S_EXPORT long make_frame(s_object *list, s_evaluator *ev);
S_EXPORT s_object *eval(s_object *expr, s_evaluator *ev);
S_EXPORT s_object *find_local(s_name *name, int *kind, s_evaluator *ev);
S_EXPORT s_object *find_in_frame(s_name *name, long n, s_evaluator *ev);
S_EXPORT s_object *rm_local(s_name *name, s_name_table *table, s_object *frame_obj,
                            s_evaluator *ev);
S_EXPORT long find_dot_num(const char *text);
S_EXPORT int is_num(const char *text);
S_EXPORT s_name *dot_name(long k, s_evaluator *ev);
S_EXPORT void fix_dotnum(s_object *dots, s_evaluator *ev);
S_EXPORT void fix_call_name(long i, s_evaluator *ev);
S_EXPORT s_object *fun_from_object(s_object *obj, s_object **body, s_evaluator *ev);
S_EXPORT int ok_frame(s_object *obj, long n, s_evaluator *ev);
S_EXPORT s_object *get_frame_attrs(long n, s_evaluator *ev);
S_EXPORT s_object *get_frame_with_attrs(long n, s_evaluator *ev);
S_EXPORT s_object *S_frame_attr(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT void xpd_frames(s_evaluator *ev);
S_EXPORT void xpand(s_object *vec, long length, s_evaluator *ev);
/* The function definition recorded for frame n (its _fun_stack entry), or
 * null when the frame was not opened for a function. */
S_EXPORT s_object *get_frame_fun_def(long n, s_evaluator *ev);
/* True when header h is the function of a frame still open (its entry of
 * `_fun_stack`): Recall, NextMethod and the frame's body still use it. */
S_EXPORT bool s_running_function(const s_object *h, s_evaluator *ev);

/* Switch setters reached by name: the old value goes out through the
 * pointer; a value that is not negative becomes the new setting. */
S_EXPORT void s_set_fix_bug18805(s_int *value);
S_EXPORT void s_set_fix_bug28203(s_int *value);
S_EXPORT void s_set_on_stop_use_cur_frame(s_int *value);
S_EXPORT void s_set_use_new_for(s_int *value);
S_EXPORT void s_set_use_new_while(s_int *value);

extern long fix_bug18805;
extern long fix_bug28203;
extern long on_stop_use_cur_frame;
extern long use_new_for;
extern long use_new_while;

/* Shared objects made by the top-level evaluator's frames_init. */
extern s_object *blt_in_Dots;
extern s_name *dot_names[16];
extern s_name *Dot_generic, *Dot_method, *Dot_groups, *Dot_class, *Dot_group,
    *Dot_signature, *Dot_options, *Dot_first, *Dot_first_sys, *Dot_last,
    *Dot_last_sys, *Dot_last_value, *Dot_auto_print, *Dot_last_expr;

/* Active depth of each frame's recovery point: above 0 while an evaluation
 * runs in that frame (0 when none does).  The outermost one catches
 * restarts into the frame. */
static inline long *s_frame_active(s_evaluator *ev) {
  return reinterpret_cast<long *>(ev->_frame_jmp);
}

/* Element i (from 0) of a recursive object. */
static inline s_object *s_el(const s_object *x, long i) { return x->value.tree[i]; }

/* The local-data object (frame object) of frame n. */
static inline s_object *s_frame_obj(s_evaluator *ev, long n) {
  return ev->_Frames->value.tree[n - 1];
}

/* The number of frames in use. */
static inline long s_nframes(s_evaluator *ev) { return ev->_Frames->length; }

/* The value of a name set as a plain local of frame p, found without making
 * p current and without evaluating anything; null whenever finding it
 * needs more (no table yet, an argument not yet used, a default under
 * evaluation, an inactive frame, a name not local to p).  Inline: the
 * evaluator asks it for most names it meets. */
static inline __attribute__((always_inline)) s_object *local_value_in(s_name *name, long p, s_evaluator *ev) {
  if (p < 1 || p > s_nframes(ev)) return nullptr;
  s_name_table *table = ev->_f_tables[p];
  if (!table) return nullptr;
  s_object *fobj = s_frame_obj(ev, p);
  long i = static_cast<long>(s_name_slot(name, table));
  /* an inactive frame's object has the NULL object's length, 0 */
  if (i < 1 || i > fobj->length) return nullptr;
  s_object *v = fobj->value.tree[i - 1];
  if (!v || v == unset_variable || v->mode == S_MODE_UNKNOWN) return nullptr;
  ev->_last_local_index = i;
  return v;
}

/* The first use of formal `name` of the current frame f, when it needs no
 * evaluation: its slot still unset and its actual a name set as a plain
 * value of the caller (what local_value_in finds there).  The value is
 * bound to the formal as eval_name binds it, the evaluation counted as
 * Eval counts it, and the bound value returned;
 * null, with nothing done, for anything else (a local, a default, an
 * actual to evaluate, "..", a watch on the evaluation).  For a caller that
 * made the tests of local_value_in's usual use: frame f current with its
 * storage and running, nothing pending, no checking, depth within bounds. */
s_object *argument_from_caller(s_name *name, long f, s_evaluator *ev);

/* The header of an argument's value `val`, evaluated in the caller's frame
 * p, that the frame's slot did not take (it stored `stored`, a header of
 * its own): nobody's, given back with p's storage selected.  Nothing is
 * done for a value of a frame object, one the slot took, or one already
 * given back. */
void give_back_argument_header(s_object *val, s_object *stored, long p, s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
