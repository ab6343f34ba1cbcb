/*
 * arith.h — the operator routine: binary arithmetic, comparison and logical
 * operators with their NA rules, and the unary operators.
 *
 * Operation indices (the evaluator's _sys_index): 1 power, 2 integer divide,
 * 3 mod, 4 multiply, 5 add, 6 subtract, 7 divide, 8 or, 9 and, 10 !=, 11 <,
 * 12 <=, 13 ==, 14 >, 15 >=, 17 not (unary), 18 three-way comparison
 * (binary) or sign (unary).
 */
#ifndef VOREL_CORE_BUILTINS_ARITH_H
#define VOREL_CORE_BUILTINS_ARITH_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

S_EXPORT s_object *S_do_op(s_object *call, s_object *arglist, struct s_evaluator *ev);
S_EXPORT s_object *do_op(s_object *call, s_object *arglist, struct s_evaluator *ev);
S_EXPORT s_object *do_infix(s_object *call, s_object *arglist, struct s_evaluator *ev);
S_EXPORT s_object *do_unary(s_object *call, s_object *arglist, struct s_evaluator *ev);
/* A structure without its .Label component (the levels of a factor). */
S_EXPORT s_object *drop_levels(s_object *x, struct s_evaluator *ev);
/* A structure of one component replaced by that component (.Data). */
S_EXPORT s_object *demote_str(s_object *x, struct s_evaluator *ev);
/* The floored remainder of a by b; b = 0 gives a. */
S_EXPORT s_int okmod(s_int a, s_int b);
S_EXPORT [[noreturn]] void screwup(const char *name, struct s_evaluator *ev);
S_EXPORT [[noreturn]] void expr_cmp(s_object **first, s_object **second, struct s_evaluator *ev);
/* Raw operands: == and != of whole vectors, 19 element-wise equality. */
S_EXPORT s_object *S_raw_ops(s_object *call, s_object *arglist);

#ifdef __cplusplus
}
#endif

#endif
