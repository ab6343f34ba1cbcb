/*
 * arg_modes.h — the prototypes of the compiled routines that S code reaches
 * through .C, .Fortran and .Call (the argument-mode table), and the checks
 * that refuse a call which does not fit the routine's prototype.
 *
 * .C and .Fortran hand a routine the bits of each argument as they are: an
 * integer where the routine reads a double is read as a wrong number, never
 * refused; a missing argument is read from whatever the register holds.  One
 * table holds, for every routine that the engine, the graphics library and
 * the shipped libraries export for S code, one letter per argument, read by
 * the compiler off the routine's prototype:
 *   d double   f single (float)   i integer (long: logical data, the same
 *   64-bit words, is taken too)   c character   z complex
 *   o an object with components (list, call, function)   v any mode
 *   s an S object itself (what .Call hands a routine)
 *   w a word the routine stores a pointer in (a void **: one 8-byte number).
 * and whether the routine returns an S object (a .Call routine).
 *
 * A routine is checked only when the address the call resolved lies in the
 * file the table names for it (the engine library, libgrz.so, libGLMX.so,
 * the pipeline kit's and the model libraries); a user's own routine of the
 * same name, or one the table does not hold, is called as it is.
 *
 * Always checked: the argument count (the error names the routine, the count
 * it takes and the count given), and the kind of routine (.C and .Fortran
 * hand data, .Call S objects).  Checked unless turned off with
 * options(check.arg.modes = F): each argument's mode against the declared
 * letter, and a routine of a covered file that the table does not hold.
 */
#ifndef VOREL_CORE_INTERFACE_ARG_MODES_H
#define VOREL_CORE_INTERFACE_ARG_MODES_H

#include "core/s_types.h"

struct s_evaluator;
struct s_object;
struct s_entry_point;

/* What the table knows of one routine. */
struct s_routine_decl {
  const char *symbol;   /* the linker symbol */
  const char *modes;    /* one letter per argument, as above */
  const char *file;     /* the file name of the library that holds it; null for the engine */
  bool returns_object;  /* the routine returns an S object */
};

/* The declared modes of the routine with that linker symbol (the engine's
 * own when several libraries export the name), or null when the table does
 * not hold it. */
S_EXPORT const char *s_declared_arg_modes(const char *symbol);
/* The number of routines the table holds, and the k-th of them (for tests). */
S_EXPORT long s_arg_modes_count(void);
S_EXPORT const char *s_arg_modes_symbol(long k);
const s_routine_decl *s_arg_modes_entry(long k);

/* The table's declaration of the routine found at `address` under `symbol`:
 * null when the table holds none for the file the address lies in.
 * *covered tells whether that file is one the table covers. */
const s_routine_decl *s_find_routine_decl(const char *symbol, const void *address, bool *covered);

/* 1 when the modes are checked (the default), 0 when options(check.arg.modes = F) turned it off. */
extern "C" int s_arg_mode_checking;
/* Sets the switch (from the option). */
S_EXPORT void s_set_arg_mode_checking(int on);
inline bool s_checking_arg_modes() { return s_arg_mode_checking != 0; }

/* The checks of one .C or .Fortran call of the routine of record `reg`
 * (its address resolved) with nargs arguments: the count and kind always,
 * a routine of a covered file missing from the table when the modes are
 * checked.  Returns the declared modes when the modes are to be checked
 * argument by argument (s_check_arg_mode), else null. */
const char *s_check_interface_call(s_entry_point *reg, const char *routine, long nargs, s_evaluator *ev);
/* Argument i + 1, of mode `mode` and `length` elements (its data's), against the declared modes. */
void s_check_arg_mode(const char *modes, long i, long mode, long length, const char *routine, s_evaluator *ev);

/* The checks of one .Call of the routine at `address` (record `ep`, which
 * may be null) with nargs arguments: the count and kind, and, when the modes
 * are checked, a routine of a covered file missing from the table. */
void s_check_dot_call(s_entry_point *ep, const void *address, const char *name, long nargs, s_evaluator *ev);

#endif
