/*
 * funlookup.h — finding the function a name stands for, evaluation in a
 * given frame for compiled code and embedding programs, the top-level
 * evaluator, and the while-evaluating callback of GUI clients.
 */
#ifndef VOREL_CORE_EVALUATOR_FUNLOOKUP_H
#define VOREL_CORE_EVALUATOR_FUNLOOKUP_H

#include "core/evaluator/evaluator.h"
#include "core/memory/names.h"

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
extern unsigned long fun_search_generation;
inline void fun_search_changed() { ++fun_search_generation; }

/* The plain function a name finds from a frame that has no local of that
 * name and no closure environment (frame 1, the evaluator's own database,
 * the generics, the search list), with its body; null when none, when the
 * name is a generic or the object found is anything but a plain function. */
s_object *find_fun_global(s_name *name, s_object **body, s_evaluator *ev);

/* True when `fun` with its body `body` is what find_fun last found for the
 * name past the frames, under the current count.  The search list holds
 * such a function: while the count stands it stays where it is, with the
 * same components, so what is worked out from it alone holds as long. */
bool fun_held_past_frames(s_name *name, s_object *fun, s_object *body);
#endif

#endif
