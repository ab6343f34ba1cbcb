/*
 * hooks.h — what the evaluator asks of its neighbours in the session loop,
 * signals, method dispatch and closure environments, declared here so that
 * the evaluator can call them before those neighbours exist.
 *
 * hooks.cpp gives each a first definition that does what the evaluator
 * needs while the neighbour is absent (no signal pending, a stack that is
 * always fine, no monitors, no generic functions, no closures); they are
 * weak, so the neighbour's full definition replaces them when linked in.
 */
#ifndef VOREL_CORE_EVALUATOR_HOOKS_H
#define VOREL_CORE_EVALUATOR_HOOKS_H

#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/names.h"

#ifdef __cplusplus
extern "C" {
#endif

struct mtable;
struct s_entry_point;

/* Signals: the signal waiting to be processed (0 when none). */
/* (hidden: read directly on the evaluator's hot paths; nothing outside
 * the engine library reads it) */
extern __attribute__((visibility("hidden"))) int SignalPending;
/* Set while a stack-overflow error is being handled. */
extern int g_stack_probe_error_occurred;
/* Closure environments are kept. */
/* (hidden: read directly on the evaluator's hot paths; nothing outside
 * the engine library reads it) */
extern __attribute__((visibility("hidden"))) int g_closure_enabled;

S_EXPORT void process_signal(void);
S_EXPORT int stack_probe_check(const char *name);
S_EXPORT int check_monitor(void);
/* The method table of a signature generic, or null. */
S_EXPORT struct mtable *get_generic(s_name *name, s_evaluator *ev);
/* The expression a signature dispatch selects for a generic's call, or null;
 * sets *dispatched when it opened the method's frame itself. */
S_EXPORT s_object *findMethod(s_name *name, s_object *call, int *dispatched, s_evaluator *ev);
/* The function object of a generic's method table. */
S_EXPORT s_object *mtable_function(struct mtable *table);
/* Runs an internal routine's method for an argument of a virtual class;
 * null when there is none. */
S_EXPORT s_object *do_intern_method(s_object *call, s_object *args, void *routine,
                                    s_object *function, const char *name, s_object *inner,
                                    s_evaluator *ev);
/* Closure environments of a frame. */
S_EXPORT void S_closure_saveFrameClosureInfo(long frame, s_evaluator *ev);
S_EXPORT s_object *S_closure_getFrameClosureLookupVar(s_name *name, long frame, s_evaluator *ev);
/* The function of a "closureFunction" wrapper (closures on), remembering
 * its environment for the frame its call opens; null for anything else. */
s_object *closure_unwrap(s_object *obj);
/* A closure frame n was opened for fun: its closure texts are set. */
void closure_frame_opened(s_object *fun, long n);
/* The dispatch of a class-specific permanent assignment; null when none. */
S_EXPORT s_object *do_put_method(s_name *name, s_object *value, s_evaluator *ev);

/* The data output channel of the Java environment; -1 when none is open. */
S_EXPORT int TovanJava_getDataOutputChanFD(void);
/* Calls a .Call routine with m argument objects (`trailing`: the special
 * trailing arguments, 0 none, 2 CLASSES, 3 COPY, CLASSES and PACKAGE). */
S_EXPORT s_object *do_c_call(struct s_entry_point *ep, void *routine, const char *name,
                             s_object **values, long m, int trailing, s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
