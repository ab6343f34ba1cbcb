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
/* The wait of a first try (one millisecond), which incr_timeout lengthens. */
extern struct s_timeout first_timeout;

/* The task stack: a record is pushed before a reader's or a monitor's
 * task runs and popped after it (also when an error leaves the task), so
 * current_event describes the innermost task the loop is serving: its
 * connection (a reader's; none for a monitor), the id of its monitor (0
 * for a reader), its task id (from 1) and the task it runs inside. */
typedef struct s_task_record {
  struct s_connection *connection;
  long monitor;
  long task_id;
  struct s_task_record *enclosing;
} s_task_record;
extern __attribute__((visibility("default"))) s_task_record *current_event;
extern __attribute__((visibility("default"))) long last_taskid;
S_EXPORT void push_task(struct s_connection *connection, long monitor);
S_EXPORT void pop_task(void);

S_EXPORT int next_event(void);
S_EXPORT int check_event(struct s_timeout *timeout);
S_EXPORT s_object *s_next_event(void);
/* Registers standard input (fd 0) as the standard reader; returns its tag. */
S_EXPORT int set_standard_reader(void);
/* Registers a descriptor as a reader; refuses descriptors poll cannot take. */
S_EXPORT int set_reader_fd(int fd, s_object *fun);
/* Registers a connection (an object; none: the standard input) as a reader
 * whose task calls fun with data; quit is handed back when it is dropped
 * and evaluated by the quit path.  Returns the connection's read tag; a
 * reader of the same tag is replaced. */
S_EXPORT int set_reader(s_object *connection, s_object *fun, s_object *quit, s_object *data);
/* The same for S code: the tag as an integer vector; fun must be a function. */
S_EXPORT s_object *set_s_reader(s_object *connection, s_object *fun, s_object *quit, s_object *data);
/* The reader at a position counted from 1: list(tag, connection, function),
 * three NULLs when there is none there. */
S_EXPORT s_object *get_s_reader(s_object *position);
S_EXPORT s_object *s_get_max_reader(void);
/* Drops a reader and returns its quit value (the NULL object when it has
 * none), or null when there is no such reader: by read tag (negative: the
 * last reader), by descriptor, by 0-based position, or for S code by tag,
 * connection or nothing (the last reader). */
S_EXPORT s_object *drop_reader(long tag);
S_EXPORT s_object *drop_reader_fd(int fd);
S_EXPORT s_object *drop_this_reader(long position);
S_EXPORT s_object *drop_s_reader(s_object *value);
S_EXPORT int is_task_reader(long tag);
S_EXPORT s_object *s_is_task_reader(s_object *connection);
/* Serves the reader at a 0-based position: its task runs with the reader's
 * function, connection and data; the quit path follows a quit. */
S_EXPORT void do_input_request(long position);
/* Serves the reader of a descriptor (a warning when none has it). */
S_EXPORT void input_task(s_int *fd);
/* Whether input waits on a descriptor: at once for the first question of the
 * task the descriptor's reader started; otherwise after waits of
 * Event_timeout, running due monitors between them, until input comes (or,
 * when wait is 0, after one wait). */
S_EXPORT int input_waiting(int fd, int wait, s_evaluator *ev);
/* Timeout records of two longs, seconds and microseconds: the first try's,
 * and one step longer for the next try. */
S_EXPORT void initialize_timeout(s_int *t);
S_EXPORT void incr_timeout(s_int *t);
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
/* The quit value of the reader at 0-based i, or null. */
S_EXPORT s_object *reader_quit(long i);
/* Shut-down: empties the reader table. */
S_EXPORT void alloc_readersCleanup(void);

#ifdef __cplusplus
}
#endif

#endif
