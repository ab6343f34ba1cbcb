/*
 * switch.h — S_switch, the internal routine behind `switch`.
 */
#ifndef VOREL_EVALUATOR_SWITCH_H
#define VOREL_EVALUATOR_SWITCH_H

#include "core/evaluator/evaluator.h"

extern "C" {
/* Reached through the quick call with the call itself: evaluates the value
 * and only the alternative it chooses, in the caller's frame. */
S_EXPORT s_object *S_switch(s_object *call, s_object *args, s_evaluator *ev);
}

#endif
