/*
 * scalar_arith.h — the arithmetic routine's scalar operators on two plain
 * numbers, for the short ways that compute them without the routine.
 *
 * Operator codes 2 to 7 (%/% %% * + - /) and 10 to 15 (!= < <= == > >=),
 * on operands without missing values.  Where the routine must decide itself
 * (an integer overflow with its warning, a NaN result, %/% and %% of a
 * negative whole number or by 0, any other code) the answer is "decline",
 * and the caller goes the general way.
 */
#ifndef VOREL_CORE_EVALUATOR_SCALAR_ARITH_H
#define VOREL_CORE_EVALUATOR_SCALAR_ARITH_H

#include <cmath>

#include "core/s_types.h"

enum scalar_kind : unsigned char { SCALAR_DECLINE, SCALAR_INT, SCALAR_DBL, SCALAR_LGL };

/* x %% y for doubles, y not 0: x - floor(x / y) * y.  Once the quotient
 * reaches 2^53 its product with y is rounded and the difference is noise
 * (1e20 %% 7 gave 0 for 2); there the exact remainder of fmod is taken,
 * moved to the sign of y.  The vector routine uses the same rule. */
inline double floored_mod(double x, double y) {
  double q = std::floor(x / y);
  if (!(std::fabs(q) >= 9007199254740992.0) || !std::isfinite(x)) return x - q * y;
  double r = std::fmod(x, y);
  if (r != 0 && (r < 0) != (y < 0)) r += y;
  return r;
}

struct scalar_value {
  scalar_kind kind;
  s_int i;  /* an integer, or a logical's 0 or 1 */
  double d; /* a double */
};

/* Two integers (logicals count as integers). */
__attribute__((always_inline)) inline scalar_value scalar_int_op(int code, s_int x, s_int y) {
  s_int v = 0;
  switch (code) {
    /* %/% and %% of whole numbers, where the floor is C's quotient */
    case 2: if (x < 0 || y <= 0) return {SCALAR_DECLINE, 0, 0}; v = x / y; break;
    case 3: if (x < 0 || y <= 0) return {SCALAR_DECLINE, 0, 0}; v = x % y; break;
    case 4: if (__builtin_mul_overflow(x, y, &v) || v == S_INT_NA) return {SCALAR_DECLINE, 0, 0}; break;
    case 5: if (__builtin_add_overflow(x, y, &v) || v == S_INT_NA) return {SCALAR_DECLINE, 0, 0}; break;
    case 6: if (__builtin_sub_overflow(x, y, &v) || v == S_INT_NA) return {SCALAR_DECLINE, 0, 0}; break;
    case 7: {
      double q = static_cast<double>(x) / static_cast<double>(y);
      if (q != q) return {SCALAR_DECLINE, 0, 0};
      return {SCALAR_DBL, 0, q};
    }
    case 10: return {SCALAR_LGL, x != y, 0};
    case 11: return {SCALAR_LGL, x < y, 0};
    case 12: return {SCALAR_LGL, x <= y, 0};
    case 13: return {SCALAR_LGL, x == y, 0};
    case 14: return {SCALAR_LGL, x > y, 0};
    case 15: return {SCALAR_LGL, x >= y, 0};
    default: return {SCALAR_DECLINE, 0, 0};
  }
  return {SCALAR_INT, v, 0};
}

/* Two doubles, neither NaN. */
__attribute__((always_inline)) inline scalar_value scalar_dbl_op(int code, double x, double y) {
  double v;
  switch (code) {
    /* as the arithmetic routine computes them for a divisor other than 0 */
    case 2: if (y == 0) return {SCALAR_DECLINE, 0, 0}; v = std::floor(x / y); break;
    case 3: if (y == 0) return {SCALAR_DECLINE, 0, 0}; v = floored_mod(x, y); break;
    case 4: v = x * y; break;
    case 5: v = x + y; break;
    case 6: v = x - y; break;
    case 7: v = x / y; break;
    case 10: return {SCALAR_LGL, x != y, 0};
    case 11: return {SCALAR_LGL, x < y, 0};
    case 12: return {SCALAR_LGL, x <= y, 0};
    case 13: return {SCALAR_LGL, x == y, 0};
    case 14: return {SCALAR_LGL, x > y, 0};
    case 15: return {SCALAR_LGL, x >= y, 0};
    default: return {SCALAR_DECLINE, 0, 0};
  }
  if (v != v) return {SCALAR_DECLINE, 0, 0};
  return {SCALAR_DBL, 0, v};
}

#endif
