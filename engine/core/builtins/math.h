/*
 * math.h — do_math, the internal routine of the element-wise mathematical
 * functions (abs, floor, round, log, exp, the trigonometric and hyperbolic
 * functions and their inverses, gamma, lgamma, log1p, expm1, signif) and of
 * the cumulative sum, product and maximum.
 *
 * Codes (_sys_index): 101 abs, 102 floor, 103 ceiling, 104 trunc, 105 round,
 * 106 log, 108 exp, 109 sin, 110 cos, 111 atan, 112 asin, 113 acos, 121 tan,
 * 122 sinh, 123 cosh, 124 tanh, 125 asinh, 126 acosh, 127 atanh, 128 cumsum,
 * 130 signif, 131 gamma, 132 lgamma, 133 cumprod, 134 cummax, 135 log1p,
 * 136 expm1.
 */
#ifndef VOREL_CORE_BUILTINS_MATH_H
#define VOREL_CORE_BUILTINS_MATH_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

S_EXPORT s_object *do_math(s_object *call, s_object *arglist, struct s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
