/*
 * monitors.h — timed actions (monitors) of the event loop, and sleeping.
 */
#ifndef VOREL_CORE_EVALUATOR_MONITORS_H
#define VOREL_CORE_EVALUATOR_MONITORS_H

#include "core/evaluator/evaluator.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Id of the monitor whose task runs, -1 when none. */
extern long current_monitor;
/* Monitors may run while a reader's task is evaluating. */
extern int sub_event_monitor;
/* Clock tick of the last look at the clock. */
extern long mon_now;

/* Registers fun (a function, or the name of one) to be called after `time`
 * seconds; returns the new monitor's id. */
S_EXPORT s_object *s_set_monitor(s_object *time, s_object *fun, s_object *drop_expression);
/* Sets the running monitor again, after `time` (empty: its own time). */
S_EXPORT s_object *s_reset_monitor(s_object *time);
/* Drops the monitor with that id (below 1: all of them). */
S_EXPORT s_object *s_drop_monitor(s_object *id);
/* Runs the first monitor when it is due; 1 when one ran. */
S_EXPORT int check_monitor(void);
S_EXPORT void drop_current_monitor(int evaluate);
S_EXPORT s_object *s_sub_event_monitor(s_object *value);
/* *tick becomes 1 when the clock has reached it, else 0. */
S_EXPORT void check_time(long *tick);
/* Sleeps for seconds (and microseconds). */
S_EXPORT s_object *s_c_sleep(s_object *time);
/* The reader and monitor tables as a list of three, for a session dump. */
S_EXPORT s_object *tasks_for_dump(void);
/* Puts back a monitor of a session dump (due tick, call, drop expression or null). */
S_EXPORT void monitor_reload(long due, s_object *call, s_object *drop);
/* Number of monitors. */
S_EXPORT long monitor_count(void);
/* Milliseconds until the first monitor is due: 0 when due, -1 when none. */
S_EXPORT long monitor_wait_ms(void);

#ifdef __cplusplus
}
#endif

#endif
