/*
 * move.h — moving values between storage frames.
 *
 * A value that must outlive its frame is taken out of it first.  Vector data
 * is never copied: the arena holding it is unlinked from the old frame's
 * chain and linked into the new one; only headers (which live in the old
 * frame's buckets) are made again, and character strings (which may sit in
 * shared standard blocks) are copied.  A move is two passes: the first marks
 * every block it claims by lowering the arena's frame by a shift, the second
 * relinks marked blocks and removes the marks.
 */
#ifndef VOREL_CORE_MEMORY_MOVE_H
#define VOREL_CORE_MEMORY_MOVE_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

S_EXPORT s_object *move_value(s_object *h, long from, struct s_evaluator *ev);
S_EXPORT s_object *move_value_1(s_object *h, long from, long target, struct s_evaluator *ev);
S_EXPORT s_object *cleanup_value(s_object *h, long from, s_object *frame_object, int flag,
                                 struct s_evaluator *ev);
S_EXPORT s_object *move_data(s_object *h, long frame, struct s_evaluator *ev);
S_EXPORT s_object *db_move_value(s_object *h, s_object *frame_object, int keep,
                                 struct s_evaluator *ev);
S_EXPORT s_object *move_value2(s_object *h, long from, long lowest, struct s_evaluator *ev);
S_EXPORT s_object *cleanup_value2(s_object *h, struct s_evaluator *ev);
S_EXPORT void move_arena(S_arena *a, struct s_evaluator *ev, void *ignored);
S_EXPORT void s_move_block(void *data, struct s_evaluator *ev);
S_EXPORT void s_set_fix_bug_30977(s_int *value);

extern long fix_bug_30977;
extern long cur_shift_frame; /* the move mark of the pass in progress */

#ifdef __cplusplus
}
#endif

#endif
