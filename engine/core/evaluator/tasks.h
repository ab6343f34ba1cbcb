/*
 * tasks.h — running top-level tasks: the default program that reads one
 * typed expression, evaluates it and shows its value, the initialisation
 * file, and the end of the session.
 */
#ifndef VOREL_CORE_EVALUATOR_TASKS_H
#define VOREL_CORE_EVALUATOR_TASKS_H

#include "core/evaluator/evaluator.h"
#include "core/evaluator/options.h"

#ifdef __cplusplus
extern "C" {
#endif

struct s_connection;

extern long task_id;
extern long S_java_top_level_counter;
extern int Quitting;
extern int standard_reader_on;
/* The primary prompt is on the screen, shown by the event loop while it
 * waited; the line reader then does not show it again. */
extern int standard_prompt_shown;

S_EXPORT int do_task(s_object *expr, s_evaluator *ev);
/* do_task for a caller that reads the warnings after it: a copy of the
 * warning list is left in _Warn_list; the task is not counted as a
 * top-level one and the stack-probe flag is left as it is. */
S_EXPORT int do_task_savewarns(s_object *expr, s_evaluator *ev);
/* Checks the table of interned names (after each task with option check). */
/* do_task for work the start-up does for itself before the session log is
 * begun (the group generics' set-up): not numbered or logged as a task. */
S_EXPORT int do_startup_task(s_object *expr, s_evaluator *ev);
S_EXPORT void do_task_check(s_evaluator *ev);
/* CPU (user + system) and elapsed seconds: the totals at the first call,
 * the time since the previous call after; either output may be null. */
S_EXPORT void S_eval_time(double *cpu, double *elapsed);
/* Writes "Task #<task> <word> (Seconds = ...)" to the session log with the
 * time since the last S_eval_time (a negative task number is left out). */
S_EXPORT void S_log_eval_time(long task, const char *word);
/* Appends the process's user and system times to the memory-check trace. */
S_EXPORT void report_time(void);
/* A GUI client says whether a request must be queued (message 1001); 0 at a console. */
S_EXPORT void S_gui_must_queue(s_int *a, s_int *b, s_int *result);
/* The retired setting of .Program: a warning, and the void object. */
S_EXPORT s_object *Default_pgm(s_object *call, s_object *args, s_evaluator *ev);
/* The session's exit action: runs the S function "unlinkTemporaryFile" when there is one. */
S_EXPORT void do_unlink_tempfiles(s_evaluator *ev);
S_EXPORT int do_object(const char *name, s_evaluator *ev);
S_EXPORT void do_first(struct s_cmd_args *args, s_evaluator *ev);
S_EXPORT s_object *do_default_pgm(const char *text);
/* Shows the primary prompt for typed input unless it is showing already. */
S_EXPORT void show_standard_prompt(void);
/* Ends the line of a prompt at a terminal, where an interrupt was typed. */
S_EXPORT void end_prompt_line(void);
S_EXPORT s_object *do_standard_eval(s_object *expr);
/* Evaluates an expression in an evaluation frame for a caller outside the
 * event loop, with the auto-print of typed expressions: unless it was an
 * assignment or a loop (or its value is of mode missing or quit), the value
 * becomes ".Last.value" in that frame (not for a plain name) and is shown
 * while ".Auto.print" there is TRUE, with the error option and interrupt
 * code off meanwhile.  Returns the value. */
S_EXPORT s_object *do_sub_eval(s_object *expr, long frame, s_evaluator *ev);
S_EXPORT int DoLastValueAndShouldShow(int kind, long mode, s_object *value);
S_EXPORT void DoShouldShow(int how, s_object *expr, s_object *show_call);
S_EXPORT s_object *S_ShouldAutoPrint(s_object *expr, s_object *value);
/* .Internal routine of invisible(x): returns x and marks it as the value
 * that auto-print does not show at the end of the typed expression. */
S_EXPORT s_object *S_invisible(s_object *call, s_object *args, s_evaluator *ev);
/* The mark invisible() leaves for auto-print, saved and put back around
 * evaluations that must not disturb it (a frame's exit actions). */
typedef struct s_invisible_mark {
  int marked;
  unsigned long ticks;
  unsigned long long print;
} s_invisible_mark;
S_EXPORT s_invisible_mark invisible_mark_save(void);
S_EXPORT void invisible_mark_restore(s_invisible_mark mark);
/* The task of one event-loop reader.  A connection's reader is done at the
 * end of its input (the quit path); otherwise fun is called with data (or
 * run as it is when it is no function).  Without a connection, the
 * standard reader's task. */
S_EXPORT void do_reader_task(s_object *fun, struct s_connection *con, s_object *data, s_evaluator *ev);
/* The quit path of a reader's connection (none: the standard input): the
 * session ends when it is the standard input; otherwise its reader is
 * dropped and its quit value evaluated, or the closing reported. */
S_EXPORT void do_quit(struct s_connection *con);
S_EXPORT void quit_session(long status, s_evaluator *ev);
S_EXPORT s_object *s_exit(s_object *value);
S_EXPORT s_object *s_no_quit(s_object *value);
S_EXPORT long S_get_top_level_counter(void);
S_EXPORT void S_increment_top_level_counter(void);

/* ---- the session's objects between tasks ----
 * Until the object databases keep the working data, the objects a task
 * leaves in frame 1 are kept here as permanent copies and put back into
 * frame 1 when the next task opens. */
S_EXPORT void session_objects_restore(s_evaluator *ev);
S_EXPORT void session_objects_commit(s_evaluator *ev);
/* Gives back the data of kept objects the last task replaced, once no
 * permanent holder shares it (call after the task's evaluation closed). */
S_EXPORT void session_objects_reclaim(s_evaluator *ev);
/* Marks the objects kept now as the library's (after the initialisation file). */
S_EXPORT void session_library_mark(void);
/* Kept for the start-up sequence: the working database's objects are read
 * through the search list, so there is nothing to restore (returns 0). */
S_EXPORT long session_working_restore(s_evaluator *ev);
/* The kept object of that name, or null. */
/* Forgets the kept frame-1 objects for which drop(object) is true (their
 * names are then found in the working database again). */
void session_objects_forget(bool (*drop)(const s_object *object));
/* Forgets the kept frame-1 object of that name (a store of it failed): the
 * name is found in the working database again from the next task on. */
void session_object_drop(const char *name);
S_EXPORT s_object *session_object(const char *name);
/* True when v, a value of frame 1, is still the kept object of that name
 * that the task opened with (the task has not bound the name anew). */
S_EXPORT bool session_object_unchanged(const char *name, s_object *v);
/* Keeps a permanent copy of value as the frame-1 object of that name
 * between tasks, as a task that left it there would (a reloaded session's
 * values that the working data could not store yet). */
S_EXPORT void session_object_keep(const char *name, s_object *value, s_evaluator *ev);
/* Keeps a permanent copy of value under name for the rest of the session
 * (outside frame 1: not committed to the working data). */
S_EXPORT void session_object_set(const char *name, s_object *value, s_evaluator *ev);
/* Shut-down: forgets the objects kept between tasks (they live in the
 * permanent frame, which is released after). */
S_EXPORT void push_taskCleanup(void);

#ifdef __cplusplus
}
#endif

#endif
