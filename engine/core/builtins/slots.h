/*
 * slots.h — slots of objects whose class has a representation (@ and @<-),
 * and single elements by position and by name (el, elNamed and the
 * SET_ELEMENT service of compiled code).
 *
 * Sources: slots.cpp and elements.cpp.
 */
#ifndef VOREL_CORE_BUILTINS_SLOTS_H
#define VOREL_CORE_BUILTINS_SLOTS_H

#include "core/builtins/lists.h"
#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

S_EXPORT s_object *do_AT(s_object *x, s_object *name);
S_EXPORT s_object *do_AT_Internal(s_object *call, s_object *args, struct s_evaluator *ev);
S_EXPORT s_object *s_has_slot(s_object *x, s_object *name);
S_EXPORT s_object *getSlotNumber(s_object *x, s_object *index);

S_EXPORT s_object *scalar_element(s_object *x, int position, struct s_evaluator *ev);
S_EXPORT s_object *set_scalar_element(s_object *x, int position, s_object *value, int keep_name,
                                      struct s_evaluator *ev);
S_EXPORT void s_set_element(s_object *x, long position, s_object *value, struct s_evaluator *ev);
S_EXPORT s_object *delete_scalar_element(s_object *x, int position, struct s_evaluator *ev);
S_EXPORT int find_name(const char *text, s_object *x, int names_form, struct s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
