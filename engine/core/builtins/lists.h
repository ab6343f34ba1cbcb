/*
 * lists.h — the list, attribute and call services of the built-in
 * functions that the evaluator relies on: formal-name tables, names and
 * attributes, components by name, small call builders, and the compiled
 * replacement routines behind the built-in replacement targets.
 *
 * lists.cpp gives each a first definition covering what the evaluator needs
 * (plain lists and vectors, "[", "[[", "$" and names replacements); they are
 * weak, so the built-in functions' full definitions replace them.
 */
#ifndef VOREL_CORE_BUILTINS_LISTS_H
#define VOREL_CORE_BUILTINS_LISTS_H

#include "core/evaluator/evaluator.h"
#include "core/memory/names.h"

#ifdef __cplusplus
extern "C" {
#endif

S_EXPORT s_object *ASlist(s_object *obj);
S_EXPORT s_name_table *function_name_table(s_object *fun, int with_locals, s_evaluator *ev);
S_EXPORT void set_length2(s_object *vec, long length, s_evaluator *ev);
S_EXPORT s_object *get_names(s_object *obj);
S_EXPORT s_object *S_get_attrs(s_object *structure);
S_EXPORT s_object *set_dollar(s_object *list, s_object *name, s_object *value);
S_EXPORT long x_which_comp(s_name *name, s_object *obj, s_evaluator *ev);
S_EXPORT s_object *xact_comp(s_object *obj, s_name *name, s_evaluator *ev);
S_EXPORT s_object *x_data_slot(s_object *obj, long *index, s_evaluator *ev);
S_EXPORT s_object *set_attr(s_object *obj, const char *name, s_object *value, s_evaluator *ev);
S_EXPORT s_object *S_attribute(s_object *obj, s_object *name, s_object *value);
S_EXPORT s_object *CALL_1(const char *fname, s_object *arg);
S_EXPORT s_object *CALL_2(const char *fname, s_object *a1, s_object *a2);
S_EXPORT s_object *S_replace(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT s_object *do_AT_GETS(s_object *obj, s_object *slot, s_object *value);
S_EXPORT s_object *S_el_named(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT s_object *S_class(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT s_object *S_element(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT s_object *S_dictionary(s_object *call, s_object *args, s_evaluator *ev);

#ifdef __cplusplus
}

/* A copy of a list (or structure) with one more component. */
s_object *append_component(s_object *list, s_object *component, s_evaluator *ev);
#endif

#endif
