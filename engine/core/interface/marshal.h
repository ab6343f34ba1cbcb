/*
 * marshal.h — argument marshalling for .C and .Fortran (the internal routine
 * S_interface) and its helpers.
 */
#ifndef VOREL_CORE_INTERFACE_MARSHAL_H
#define VOREL_CORE_INTERFACE_MARSHAL_H

#include "core/s_types.h"

struct s_object;
struct s_evaluator;

/* Bits 0-1 of the operation index: the interface; bits 2-9: arguments that
 * are not the routine's (0 stands for 5). */
#define S_INTERFACE_OP(kind, extra) ((kind) | ((extra) << 2))

S_EXPORT s_object *S_interface(s_object *call, s_object *args, s_evaluator *ev);
/* Set by a quick call of .C(...)[[k]] just before S_interface runs: k, the
 * one component wanted (0: the whole list).  S_interface reads and clears
 * it first thing, and sets s_interface_gave_component when its value is
 * that component alone rather than the list. */
extern "C" long s_interface_wanted;
extern "C" bool s_interface_gave_component;
S_EXPORT s_object *copy_for_subroutine(s_object *obj, int want_copy, int quick, s_evaluator *ev);
S_EXPORT long max_ref_count(s_object *obj, s_evaluator *ev);
S_EXPORT int is_local_slot(s_object *obj, s_object *part);
S_EXPORT s_object *inspect_result(s_object *obj, long frame, s_evaluator *ev);
S_EXPORT [[noreturn]] void intf_err(const char *format, long argno, const char *routine, s_evaluator *ev);

#endif
