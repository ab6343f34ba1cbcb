/*
 * control.h — the control constructs as the evaluator runs them: blocks,
 * if, the three loops, break, next and return.  Each works in the current
 * frame n and talks to the rest of the evaluator only through the frame's
 * flags _breaks[n], _nexts[n] and _ret_vals[n].
 */
#ifndef VOREL_CORE_EVALUATOR_CONTROL_H
#define VOREL_CORE_EVALUATOR_CONTROL_H

#include "core/evaluator/evaluator.h"

s_object *eval_brace(s_object *e, s_evaluator *ev);
s_object *eval_if(s_object *e, s_evaluator *ev);
s_object *eval_repeat(s_object *e, s_evaluator *ev);
s_object *eval_while(s_object *e, s_evaluator *ev);
s_object *eval_for(s_object *e, s_evaluator *ev);
s_object *eval_return(s_object *e, s_evaluator *ev);

#endif
