/*
 * restart.h — restart records: a restart set in frame n makes an error
 * unwind to frame n (whose outermost running evaluation starts again)
 * instead of to the top level of the task.
 */
#ifndef VOREL_CORE_EVALUATOR_RESTART_H
#define VOREL_CORE_EVALUATOR_RESTART_H

#include "core/evaluator/evaluator.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One record per frame number. */
typedef struct s_restart_record {
  int frame;     /* the frame number when a restart is set there, else 0 */
  int second;    /* cleared with it when the frame is made */
  int skip_flag; /* skip the error action */
} s_restart_record;

extern s_restart_record *frame_Restart;
extern int skip_error_handler;
extern int no_restart_warning;

S_EXPORT int S_set_Restart(int flags, long frame, s_evaluator *ev);
S_EXPORT int S_pop_Restart(long frame, s_evaluator *ev);
S_EXPORT void S_clear_all_restart(s_evaluator *ev);
S_EXPORT void S_get_restart_vars(s_int *set, s_int *values);
S_EXPORT void S_set_no_restart_warning(s_int *value);

#ifdef __cplusplus
}

/* Makes room for `n` records (the frames keep room for one record more
 * than the frames their stacks have room for, and clear a frame's record
 * when they make the frame). */
void restart_table_grow(long n);
#endif

#endif
