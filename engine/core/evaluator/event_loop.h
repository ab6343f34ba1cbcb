/*
 * event_loop.h — the engine's event loop: readers (connections whose
 * input is served as tasks) and the loop that waits for them.
 */
#ifndef VOREL_CORE_EVALUATOR_EVENT_LOOP_H
#define VOREL_CORE_EVALUATOR_EVENT_LOOP_H

#include "core/evaluator/evaluator.h"

#ifdef __cplusplus
extern "C" {
#endif

struct s_timeout {
  long sec;
  long usec;
};

extern long event_ntry;
extern int current_reader;
extern struct s_timeout Event_timeout;

S_EXPORT int next_event(void);
S_EXPORT int check_event(struct s_timeout *timeout);
S_EXPORT s_object *s_next_event(void);
/* Registers standard input (fd 0) as the standard reader; returns its tag. */
S_EXPORT int set_standard_reader(void);
/* Registers a descriptor as a reader; refuses descriptors poll cannot take. */
S_EXPORT int set_reader_fd(int fd, s_object *fun);
S_EXPORT s_object *drop_reader(long tag);
S_EXPORT int is_task_reader(long tag);
S_EXPORT void set_interact(s_evaluator *ev);
S_EXPORT void set_event_timeout(double *value);
S_EXPORT void setup_standard_events(void);
/* The task list of a reloaded session dump (set by the dump's reader), and
 * the routines that put its readers and monitors back. */
extern s_object *reload_tasks_object;
S_EXPORT void reload_tasks(void);
S_EXPORT void reload_tasks_from(s_object *dumped);
S_EXPORT void clear_events(void);
/* Number of readers; the tag (and function) of the reader at 0-based i. */
S_EXPORT long reader_count(void);
S_EXPORT long reader_tag(long i, s_object **fun);
/* Shut-down: empties the reader table. */
S_EXPORT void alloc_readersCleanup(void);

#ifdef __cplusplus
}
#endif

#endif
