/*
 * eval.h — the evaluator: Eval computes the value of one object in one
 * evaluation frame, and the scalar readers give compiled code one plain
 * value of an object.
 */
#ifndef VOREL_CORE_EVALUATOR_EVAL_H
#define VOREL_CORE_EVALUATOR_EVAL_H

#include <cstdint>

#include "core/databases/lookup.h"
#include "core/evaluator/assign.h"
#include "core/evaluator/control.h"
#include "core/evaluator/debug/profile.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/hooks.h"
#include "core/evaluator/signals.h"
#include "core/memory/names.h"
#include "core/memory/object.h"
#include "core/parse/tokens.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The value of `expr` in evaluation frame `frame`. */
S_EXPORT s_object *Eval(s_object *expr, long frame, s_evaluator *ev);

/* First element of an object as a plain value; `call` is reported with errors. */
S_EXPORT int logical_value(s_object *x, s_object *call, s_evaluator *ev);
S_EXPORT long long_value(s_object *x, s_object *call, s_evaluator *ev);
S_EXPORT double double_value(s_object *x, s_evaluator *ev);
S_EXPORT float real_value(s_object *x, s_evaluator *ev);
S_EXPORT const char *string_value(s_object *x, s_evaluator *ev);

/* Switch read by the release of .Internal arguments. */
extern long fix_bug_45282;
/* Evaluations counted while the memory-check file is open. */
extern long eval_counter;
/* Argument headers of mode name left unfreed after .Internal calls. */
extern long n_unfreed_headers;

/* Signature of an internal routine reached through .Internal. */
typedef s_object *(*s_internal_routine)(s_object *call, s_object *args, s_evaluator *ev);

#ifdef __cplusplus
}

/* The value of a condition with NA allowed: 0, 1 or the integer NA. */
long e_logical_value(s_object *x, s_object *call, s_evaluator *ev);

/* True for language modes flagged as code to evaluate. */
inline bool s_is_code(const s_object *x) {
  return x && x->mode >= S_FIRST_TOKEN && x->mode <= S_LAST_TOKEN &&
         (S_token_info[x->mode - S_FIRST_TOKEN] & S_TOKEN_EXPRESSION);
}

/* Evaluates `x` in the current frame when it is code, else gives it back. */
s_object *eval_if_needed(s_object *x, s_evaluator *ev);

/* The interned name of a name object (mode 257): its text is normally the
 * name's own, which lies right behind the name's header. */
inline __attribute__((always_inline)) s_name *s_name_of(s_object *name_obj, s_evaluator *ev) {
  const char *t = name_obj->value.name;
  s_name *nm = reinterpret_cast<s_name *>(const_cast<char *>(t) - sizeof(s_object));
  if (t && nm->text == t) return nm;
  return make_name(t ? t : "", ev);
}

/* Function evaluation of a call object (mode 300) in the current frame. */
s_object *eval_call(s_object *call, s_evaluator *ev);

/* The header that the last closure call made in its caller's storage for
 * its value, while nothing else refers to it (null otherwise). */
/* (hidden: read directly on the evaluator's hot paths; nothing outside
 * the engine library reads it) */
extern __attribute__((visibility("hidden"))) s_object *s_last_call_result;

/* The list the library's list(...) made last, with its data and the frame
 * whose quick call made it (-1: made otherwise, by a closure call that may
 * have run code after it).  Its components are headers of its own that
 * nothing else holds until code runs that could share them: a for loop
 * whose sequence is that list, straight from the call, gives them back
 * with it. */
struct s_made_list_note {
  s_object *list;
  s_object **tree;
  long frame;
};
extern __attribute__((visibility("hidden"))) s_made_list_note s_made_list;

/* The argument header of a one-argument quick call to the math routine
 * whose data are a new numeric vector that only that header counts (an
 * operator's value, not a variable's): the routine may then compute in
 * place instead of copying.  Set just before the routine runs; the routine
 * reads and clears it first thing. */
/* (hidden: read directly on the evaluator's hot paths; nothing outside
 * the engine library reads it) */
extern __attribute__((visibility("hidden"))) s_object *s_quick_fresh_arg;

/* The short way of eval_in_current below alone, for e in the current
 * frame f: the value of a name found without evaluating anything, or null
 * (nothing done) when it takes the evaluation. */
inline s_object *name_value_in_current(s_object *e, long f, s_evaluator *ev);

/* Eval(e, current frame, ev); a name set as a plain value of the current
 * frame is looked up directly, without the evaluation around it, and so is
 * a formal not used yet whose actual is such a name of the caller (it is
 * bound then, as its first use binds it).  Inline: operators and
 * subscripts evaluate their operands through it. */
inline __attribute__((always_inline)) s_object *name_value_in_current(s_object *e, long f, s_evaluator *ev) {
  if (e->mode == S_MODE_NAME && static_cast<unsigned char>(e->value.name[0]) > 'Z' &&
      ev->_cur_frame == f && f >= 1 && !SignalPending && !ev->_S_options->Check &&
      ev->_Nexpr <= ev->_S_options->S_expr_depth && s_frame_active(ev)[f] > 0) {
    s_name *nm = s_name_of(e, ev);
    s_object *v = local_value_in(nm, f, ev);
    if (!v) v = argument_from_caller(nm, f, ev);
    if (v) {
      s_last_call_result = nullptr;
      return v;
    }
  }
  return nullptr;
}
inline __attribute__((always_inline)) s_object *eval_in_current_inline(s_object *e, s_evaluator *ev) {
  long f = ev->_Nframe;
  if (s_object *v = name_value_in_current(e, f, ev)) return v;
  return Eval(e, f, ev);
}
inline s_object *eval_in_current(s_object *e, s_evaluator *ev) { return eval_in_current_inline(e, ev); }

/* The evaluation of a name, and of every mode but the four Eval tells
 * apart itself, in the current frame. */
s_object *eval_name(s_object *e, s_evaluator *ev);
s_object *eval_by_mode(s_object *e, s_evaluator *ev);
/* The error of expressions nested beyond the limit: frames beyond a few
 * are dropped and the task recovers. */
[[noreturn]] void too_deep(s_evaluator *ev);
/* Frame c made current again after an evaluation left frame `now` current;
 * a value of a later frame moves into c's storage. */
__attribute__((noinline)) s_object *back_to_frame(s_object *value, long c, long now, s_evaluator *ev);

/* Steps 8 to 11 of Eval, in frame f: the depth counted and the value by
 * mode (calls, braces, assignments and names, the commonest, without the
 * walk through the modes). */
inline __attribute__((always_inline)) s_object *eval_in(s_object *e, long f, s_evaluator *ev) {
  ev->_Local_data = s_frame_obj(ev, f);
  if (ev->_Nexpr++ > ev->_S_options->S_expr_depth) too_deep(ev);
  s_object *value;
  switch (e->mode) {
    case TOK_CALL:
      value = eval_call(e, ev);
      break;
    case TOK_LBRACE:
      value = eval_brace(e, ev);
      break;
    case TOK_ASSIGN:
      value = eval_assignment(e, ev);
      break;
    case TOK_NAME:
      value = eval_name(e, ev);
      break;
    default:
      value = eval_by_mode(e, ev);
  }
  if (ev->_S_options->Check) {
    char *msg = check_obj(value, ev);
    if (msg) S_error_ev(ev, "Invalid internal object result of Eval: %s", msg);
  }
  return value;
}

/* Eval's evaluation of anything but the usual case (see eval_here). */
s_object *eval_general(s_object *e, long f, s_evaluator *ev);

/* Eval(e, f, ev) itself, written out where it is used by code that runs in
 * frame f and evaluates one of its own expressions there (a brace's
 * statements, an assignment's value), saving the call of Eval around the
 * call of the routine.  The usual evaluation (in the current frame, which
 * is already running one, nothing pending or watching, the stack well
 * within its margin) takes the short way; anything else the general one. */
inline __attribute__((always_inline)) s_object *eval_here(s_object *e, long f, s_evaluator *ev) {
  s_last_call_result = nullptr; /* only the innermost call's fresh header counts */
  if (__builtin_expect(SignalPending || s_eval_watch || f != ev->_Nframe || ev->_cur_frame != f ||
                           !ev->_eval_open || s_frame_active(ev)[f] == 0 ||
                           reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) <= stack_probe_limit,
                       0))
    return eval_general(e, f, ev);
  s_eval_ticks++;
  /* An evaluation inside one already running in frame f leaves the frame's
   * count alone: only whether it is 0 is ever asked, and the outermost one
   * keeps it above 0 until it returns or unwinds. */
  s_object *value = eval_in(e, f, ev);
  long now = ev->_Nframe;
  if (__builtin_expect(now != f, 0) && f >= 1 && f <= s_nframes(ev)) value = back_to_frame(value, f, now, ev);
  ev->_Nexpr--;
  return value;
}

/* A new name object (mode 257) for an interned name, in the current frame. */
s_object *make_name_object(s_name *name, s_evaluator *ev);

/* The routine of an internal symbol, or null. */
s_internal_routine s_symbol_routine(s_object *symbol);
/* The routine of a .Internal object, resolving its symbol once. */
s_internal_routine resolve_internal(s_object *internal, s_evaluator *ev);

#endif

#endif
