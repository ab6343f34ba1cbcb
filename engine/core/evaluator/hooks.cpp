/*
 * hooks.cpp — first definitions of what the evaluator asks of the session
 * loop, signals, method dispatch, closures and the Java environment (see
 * hooks.h).  Each does what the evaluator needs while the neighbour is
 * absent, and each is weak so that the neighbour's definition replaces it.
 */
#include "core/evaluator/hooks.h"

#include <cstring>

#include "core/evaluator/errors.h"
#include "core/interface/trampoline.h"

#define WEAK __attribute__((weak))

WEAK int SignalPending = 0;
WEAK int g_stack_probe_error_occurred = 0;
// g_closure_enabled is closure.cpp's

WEAK void process_signal(void) { SignalPending = 0; }
WEAK int stack_probe_check(const char *) { return 1; }
WEAK int check_monitor(void) { return 0; }
WEAK struct mtable *get_generic(s_name *, s_evaluator *) { return nullptr; }
WEAK s_object *findMethod(s_name *, s_object *, int *dispatched, s_evaluator *) {
  if (dispatched) *dispatched = 0;
  return nullptr;
}
WEAK s_object *mtable_function(struct mtable *) { return nullptr; }
WEAK s_object *do_intern_method(s_object *, s_object *, void *, s_object *, const char *, s_object *,
                                s_evaluator *) {
  return nullptr;
}
WEAK void S_closure_saveFrameClosureInfo(long, s_evaluator *) {}
WEAK s_object *S_closure_getFrameClosureLookupVar(s_name *, long, s_evaluator *) { return nullptr; }
WEAK s_object *do_put_method(s_name *, s_object *, s_evaluator *) { return nullptr; }
WEAK int TovanJava_getDataOutputChanFD(void) { return -1; }

WEAK s_object *do_c_call(struct s_entry_point *, void *routine, const char *name, s_object **values,
                         long m, int, s_evaluator *ev) {
  if (m > 128) S_error_ev(ev, "Sorry, no more than 128 arguments allowed in dynamic call");
  long words[128];
  for (long i = 0; i < m; i++) words[i] = reinterpret_cast<long>(values[i]);
  return reinterpret_cast<s_object *>(do_call(routine, name, words, m, ev));
}
