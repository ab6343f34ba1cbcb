/*
 * inspect.h — the inspect debugger's command language and stop decision.
 *
 * The S side of the inspect debugger instruments the functions under
 * inspection so that every place where evaluation may halt asks S_dbg_stop
 * whether to halt.  When it halts, call_S_debugger reads instruction lines
 * at the "d> " prompt, carries out those that only change the debugger's
 * own state (stepping counters, marks, options, help) and hands every other
 * instruction back to the S side as a command name with arguments.
 */
#ifndef VOREL_CORE_EVALUATOR_DEBUG_INSPECT_H
#define VOREL_CORE_EVALUATOR_DEBUG_INSPECT_H

#include "core/evaluator/evaluator.h"

#ifdef __cplusplus
extern "C" {
#endif

S_EXPORT s_object *call_S_debugger(s_object *what, s_object *fname, s_object *nframe, s_object *index,
                                   s_object *index_len, s_object *resume, s_object *S_cmd, s_object *S_cmd_iarg,
                                   s_object *S_cmd_strargs);
S_EXPORT void S_debugger(s_int *what, char **fname, s_int *nframe, s_int *index, s_int *index_len, s_int *resume,
                         char **S_cmd, s_int *S_cmd_iarg);
S_EXPORT void S_dbg_stop(s_int *what, char **fname, s_int *nframe, s_int *index, s_int *index_len, s_int *resume);
S_EXPORT void S_dbg_set_step_ctr(s_int *n, s_int *gframe);
S_EXPORT void S_dbg_funexit(char **fname, s_int *nframe);
S_EXPORT void S_dbg_init(void);
S_EXPORT void S_dbg_state_dump(void);
S_EXPORT s_object *S_create_string_vec(char **what, long length, s_evaluator *ev);
S_EXPORT s_object *S_create_long_vec(s_int *what, long length, s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
