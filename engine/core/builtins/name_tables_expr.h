/*
 * name_tables_expr.h — the names that occur in expressions and functions:
 * every name, the names assigned to, and the arguments and locals of a
 * function, collected into the evaluator's expression-name table or into
 * caller-supplied arrays.
 */
#ifndef VOREL_CORE_BUILTINS_NAME_TABLES_EXPR_H
#define VOREL_CORE_BUILTINS_NAME_TABLES_EXPR_H

#include "core/memory/names.h"
#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

struct s_evaluator;

S_EXPORT s_object *s_c_names(s_object *call, s_object *args, struct s_evaluator *ev);
S_EXPORT void do_expr_names_table(s_object *expr, long depth, int kind, struct s_evaluator *ev);
S_EXPORT void expr_name_enter(s_name *name, struct s_evaluator *ev);
S_EXPORT void all_names(s_object **exprs, s_int *functions, char **names, s_int *capacity,
                        s_object **enames, s_int *unique);
S_EXPORT int do_name(s_object *expr, int functions, int unique, struct s_evaluator *ev);
/* The generic's saved argument-name table extended by the names the method
 * body assigns, or null when it adds none. */
S_EXPORT s_name_table *method_name_table(s_name_table *saved, s_object *body,
                                         struct s_evaluator *ev);
S_EXPORT int ins_name(const char *text, s_object *name, int unique, struct s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
