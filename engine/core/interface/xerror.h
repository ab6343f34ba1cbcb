/*
 * xerror.h — the Fortran error package and machine constants.
 */
#ifndef VOREL_CORE_INTERFACE_XERROR_H
#define VOREL_CORE_INTERFACE_XERROR_H

#include "core/s_types.h"

/* Declares the error reporting, text output and machine constant routines that Fortran and C code
   call. Names ending in an underscore follow the Fortran convention: arguments are addresses, and
   text lengths follow by value at the end of the list. The r_ forms take the same addresses
   without those trailing lengths, and S_c_d1mach takes its index by value. Reports enter through
   xerror_ or xerrwv_; the routines for units, limits and flags set how later reports behave. */
S_EXPORT void xerror_(const char *messg, const f_int *nmessg, const f_int *nerr, const f_int *level,
                      f_charlen len);
/* Only the first ni integers and nr reals are printed, two of each at most. The call comes back
   for warnings and for recoverable errors that the flag does not make fatal. */
S_EXPORT void xerrwv_(const char *messg, const f_int *nmessg, const f_int *nerr, const f_int *level,
                      const f_int *ni, const f_int *i1, const f_int *i2, const f_int *nr,
                      const float *r1, const float *r2, f_charlen len);
/* The previous value is returned even when a new one is written, so a caller can save a setting
   and put it back later. */
S_EXPORT f_int j4save_(const f_int *which, const f_int *value, const f_int *set);
S_EXPORT void xermax_(const f_int *max);
S_EXPORT void xsetua_(const f_int *units, const f_int *n);
S_EXPORT void xgetua_(f_int *units, f_int *n);
S_EXPORT void xerdmp_(void);
/* The sign of nmessg picks the action: positive records, zero or negative prints. count is written
   only when a message is recorded. */
S_EXPORT void xersav_(const char *messg, const f_int *nmessg, const f_int *nerr, const f_int *level,
                      f_int *count, f_charlen len);
S_EXPORT void xerctl_(const char *messg, const f_int *nmessg, const f_int *nerr, const f_int *level,
                      f_int *kontrl, f_charlen len);
S_EXPORT void xerprt_(const char *text, const f_int *n, f_charlen len);
/* Control leaves through an engine error, so statements after a call are not reached. */
S_EXPORT [[noreturn]] void xerabt_(const char *messg, const f_int *n, f_charlen len);
S_EXPORT [[noreturn]] void r_xerabt(const char *messg, const f_int *n);
S_EXPORT void xertbl_(const f_int *unit, const char *text, const f_int *n, const f_int *width,
                      const f_int *k, const f_int *w, const f_int *i1, const f_int *i2,
                      const f_int *i3, f_charlen len);
S_EXPORT void r_xertbl(const f_int *unit, const char *text, const f_int *n, const f_int *width,
                       const f_int *k, const f_int *w, const f_int *i1, const f_int *i2,
                       const f_int *i3);
/* used is read and advanced. Start it at 0 and pass it on unchanged to append several fields to
   one buffer. */
S_EXPORT void r_xerfmti(char *buf, f_int *used, const f_int *cap, const char *label,
                        const f_int *lablen, const f_int *width, const f_int *value);
S_EXPORT void xerfmti_(char *buf, f_int *used, const f_int *cap, const char *label,
                       const f_int *lablen, const f_int *width, const f_int *value,
                       f_charlen buflen, f_charlen labellen);
S_EXPORT void r_xerfmtr(char *buf, f_int *used, const f_int *cap, const char *label,
                        const f_int *lablen, const f_int *width, const f_int *precision,
                        const float *value);
S_EXPORT void xerfmtr_(char *buf, f_int *used, const f_int *cap, const char *label,
                       const f_int *lablen, const f_int *width, const f_int *precision,
                       const float *value, f_charlen buflen, f_charlen labellen);
S_EXPORT void lastword_(const char *text, const f_int *n, f_int *start, const f_int *flag,
                        f_int *end, f_charlen len);
/* n is the number of characters in text and width the columns of a line; a width below 1 is taken
   as 1. */
S_EXPORT void ptlinl_(const f_int *unit, const char *text, const f_int *n, const f_int *width,
                      f_charlen len);
S_EXPORT void getwarn_(f_int *value);
S_EXPORT void r_getwarn(f_int *value);
/* Sets the engine's warn option itself, or a stand-by value while there is no evaluator. */
S_EXPORT void setwarn_(const f_int *value);
S_EXPORT void r_setwarn(const f_int *value);
S_EXPORT void getpagew_(f_int *value);
S_EXPORT void r_getpagew(f_int *value);
S_EXPORT void warning_(const char *text, const f_int *n, f_charlen len);
S_EXPORT void r_warning(const char *text, const f_int *n);
S_EXPORT f_int i1mach_(const f_int *i);
S_EXPORT double d1mach_(const f_int *i);
S_EXPORT double S_c_d1mach(long i);

/* The old-S output descriptors: standard input and the current standard output. */
extern "C" __attribute__((visibility("default"))) f_int xinout_[2];

#endif
