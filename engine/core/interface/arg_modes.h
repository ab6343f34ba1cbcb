/*
 * arg_modes.h — the argument modes that the compiled routines reached
 * through .C and .Fortran declare, and the checking mode that refuses a
 * call whose arguments are in other modes.
 *
 * .C and .Fortran hand a routine the bits of each argument as they are: an
 * integer where the routine reads a double is read as a wrong number, never
 * refused.  One table holds, for every routine the S library (and the
 * transcripts) name, one letter per argument, read by the compiler off the
 * routine's prototype:
 *   d double   f single (float)   i integer (long: logical data, the same
 *   64-bit words, is taken too)   c character   z complex
 *   o an object with components (list, call, function)   v any mode.
 * With the checking mode on, a call of a routine of the table whose
 * argument count or modes differ is an error naming the routine and the
 * argument, and a routine of the engine's own missing from the table is an
 * error too.  The mode is on when the environment variable
 * VOREL_CHECK_ARG_MODES holds anything but "" or "0" (make check sets it);
 * it is read again after setenv.  Off, calls are passed as they are.
 */
#ifndef VOREL_CORE_INTERFACE_ARG_MODES_H
#define VOREL_CORE_INTERFACE_ARG_MODES_H

#include "core/s_types.h"

struct s_evaluator;
struct s_object;

/* The declared modes of the routine with that linker symbol (one letter per
 * argument, as above), or null when the table does not hold it. */
S_EXPORT const char *s_declared_arg_modes(const char *symbol);
/* The number of routines the table holds, and the symbol of the k-th (for tests). */
S_EXPORT long s_arg_modes_count(void);
S_EXPORT const char *s_arg_modes_symbol(long k);

/* 1 when checking, 0 when not, -1 when the environment is to be read
 * (first use, and after setenv). */
extern "C" int s_arg_mode_checking;
/* Reads the environment's setting (and records it). */
bool s_read_arg_mode_checking();
/* Whether the checking mode is on, reading the environment when due. */
inline bool s_checking_arg_modes() {
  return __builtin_expect(s_arg_mode_checking != 0, 0) && (s_arg_mode_checking > 0 || s_read_arg_mode_checking());
}

/* The checks of one call (with the checking mode on): the argument count
 * against the declaration, each error naming the routine.  `address` is the
 * routine's; a routine of the engine's own that the table lacks is an error.
 * Returns the declared modes, or null when the routine is not checked. */
const char *s_check_arg_count(const char *routine, const char *symbol, const void *address, long nargs,
                              s_evaluator *ev);
/* Argument i + 1, of mode `mode` (its data's), against the declared modes. */
void s_check_arg_mode(const char *modes, long i, long mode, const char *routine, s_evaluator *ev);

#endif
