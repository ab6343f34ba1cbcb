/*
 * frame_objects.h — what the object databases tell the memory code about
 * frame objects and lengths: the storage frame number of a frame object,
 * the frame object of a storage frame, and the length bound of a mode.
 */
#ifndef VOREL_CORE_DATABASES_FRAME_OBJECTS_H
#define VOREL_CORE_DATABASES_FRAME_OBJECTS_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The storage frame number of a frame object (-200004 null, -200005 unknown). */
S_EXPORT long which_frame(s_object *frame, long ignored, struct s_evaluator *ev);
/* The frame object of a storage frame (the NULL object for an unknown number). */
S_EXPORT s_object *get_frame_pointer(long frame, struct s_evaluator *ev);
/* 0 when start + added + tail stays within the largest length of the mode;
 * else 1, or with `report` the error "Cannot ... - data would have length ...". */
S_EXPORT int check_data_overflow(long mode, long start, long added, long tail, int report,
                                 struct s_evaluator *ev);

extern long reload_flag; /* the end of the task dumps and reloads the session */

#ifdef __cplusplus
}
#endif

#endif
