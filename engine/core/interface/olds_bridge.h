/*
 * olds_bridge.h — the old-S interface bridge: calling routines written for
 * the previous version of the language, with their values on the work stack.
 */
#ifndef VOREL_CORE_INTERFACE_OLDS_BRIDGE_H
#define VOREL_CORE_INTERFACE_OLDS_BRIDGE_H

#include "core/s_types.h"

struct s_object;
struct s_evaluator;

/* The routine called last (the error callback calls it with 1 or 2). */
typedef f_int (*old_s_routine)(f_int *arg);
extern "C" __attribute__((visibility("default"))) old_s_routine last_S_entry;

extern "C" __attribute__((visibility("default"))) float machfp_[3];
extern "C" __attribute__((visibility("default"))) f_int optcom_[20];

S_EXPORT void version2_init(s_evaluator *ev);
S_EXPORT void sqinit_(void);
S_EXPORT void gr_wrap_wrapper(void);
S_EXPORT s_object *call_S_Version2(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT f_int make_version2(s_object *obj, int zero_length_ok, s_evaluator *ev);
S_EXPORT s_object *from_version2(f_int header, long depth, s_evaluator *ev);
S_EXPORT s_object *version2_fun(const char *name, f_int header, s_evaluator *ev);
S_EXPORT void version2_error(s_evaluator *ev);
S_EXPORT f_int getds_(const f_int *name);
S_EXPORT void putds_(const f_int *name, const f_int *object);
S_EXPORT void qcopy_(const void *source, void *destination, const f_int *n, const f_int *mode);
S_EXPORT f_int alcveq_(const f_int *mode, const f_int *n, const f_int *source);
S_EXPORT void qscan(void *data, long n, long mode, s_evaluator *ev);
S_EXPORT int bad_dimnames(s_object *obj, s_evaluator *ev);
S_EXPORT void sftnfrce_(void *unused);

#endif
