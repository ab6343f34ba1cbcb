/*
 * na.h — the missing value (NA) and the special values of every atomic mode.
 *
 * Logical and integer elements are 64-bit and their NA is the word whose two
 * halves are 0x7fffffff; numeric NA is the same 64 bits read as a double,
 * single NA the 32 bits 0x7ff00001, and a complex element is NA when either
 * part is numeric NA.  Any other not-a-number is NaN, a result that is
 * undefined but not missing.  Patterns are compared as raw bits.
 *
 * Tests report a kind: 0 ordinary, 1 NA, 2 NaN (for complex, 8 adds a NaN
 * imaginary part); kinds of several operands are or-ed, and set_na3 writes
 * NA for an odd kind and NaN for an even one, so NA wins over NaN.
 * Special-value flags of one element: 4 real part infinite, 0x100 real part
 * negative, 0x10 imaginary part infinite, 0x80 imaginary part negative.
 */
#ifndef VOREL_CORE_BUILTINS_NA_H
#define VOREL_CORE_BUILTINS_NA_H

#include <stdint.h>

#include "core/s_types.h"

#ifndef S_EXPORT_VAR
#define S_EXPORT_VAR extern __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
struct s_object;
struct s_evaluator;
extern "C" {
#else
typedef struct s_object s_object;
typedef struct s_evaluator s_evaluator;
#endif

#define S_NA_BITS 0x7fffffff7fffffffULL  /* integer, logical and numeric NA */
#define S_SINGLE_NA_BITS 0x7ff00001U     /* single NA */

/* Process-wide values, set at start-up and read-only afterwards. */
S_EXPORT_VAR s_int S_logical_NA, S_integer_NA;
S_EXPORT_VAR double dNA, dNaN, dPosInf, dNegInf;
S_EXPORT_VAR float sNA, sNaN, sPosInf, sNegInf;
S_EXPORT_VAR const char *S_character_NA;  /* the text "NA" for code that needs a missing string */
/* The patterns the routines copy from. */
S_EXPORT_VAR s_int i_na;
S_EXPORT_VAR double d_na;
S_EXPORT_VAR double c_na[2];
S_EXPORT_VAR float f_na;
/* Limits of the mathematical functions. */
S_EXPORT_VAR double sExpLimit, dExpLimit, sTrigLimit, dTrigLimit, sGammaLimit, dGammaLimit;

/* Fills the NA patterns; first thing at start-up. */
S_EXPORT void init_na(void);
/* Sets the limits, infinities, NaNs and NA constants; after init_na. */
S_EXPORT void comp_init(void);

S_EXPORT void set_na(void *element, long mode, s_evaluator *ev);
S_EXPORT void set_na3(void *element, long mode, long kind, s_evaluator *ev);
S_EXPORT int test_na(const void *element, long mode, s_evaluator *ev);
S_EXPORT int test_inf(const void *element, long mode);
S_EXPORT void set_inf(void *element, long mode, long flags, s_evaluator *ev);
S_EXPORT long test_sign(const void *element, long mode);
/* Sets the elements of the vector from offset to its end to NA (the empty
 * name's text for character data, S_void for components). */
S_EXPORT void na_fill(s_object *vector, long offset, s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
