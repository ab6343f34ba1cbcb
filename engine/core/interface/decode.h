/*
 * decode.h — the field decoder of the Fortran-convention routines.
 */
#ifndef VOREL_CORE_INTERFACE_DECODE_H
#define VOREL_CORE_INTERFACE_DECODE_H

#include "core/s_types.h"

/* The decode buffer (a line, NUL-terminated) and its state:
 * pos, unit, start, errflag, len, strict. */
extern "C" __attribute__((visibility("default"))) char decbfc_[512];
extern "C" __attribute__((visibility("default"))) f_int decbfl_[6];

/* Status of a string token. */
#define DEC_NOT_STRING 200
#define DEC_STRING 12
#define DEC_STRING_OPEN 184

S_EXPORT void gtinbf_(void);
S_EXPORT void r_gtline(const f_int *fd, char *buffer, f_int *length);
S_EXPORT void gtline_(const f_int *fd, char *buffer, f_int *length, f_charlen blen);
S_EXPORT void r_gtlin2(const f_int *fd, char *buffer, const f_int *position, f_int *length);
S_EXPORT void gtlin2_(const f_int *fd, char *buffer, const f_int *position, f_int *length,
                      f_charlen blen);
S_EXPORT void begfld_(void);
S_EXPORT void getfld_(void);
S_EXPORT void decgch_(char *chars, const f_int *n, const f_int *noskip, f_charlen len);
S_EXPORT f_int nafld_(void);
S_EXPORT void deci00_(f_int *value, const f_int *signok);
S_EXPORT void deci20_(f_int *value, const f_int *signok, f_int *sign, f_int *count);
S_EXPORT void decnum_(f_int *ivalue, float *rvalue, f_int *kind, const f_int *signok);
S_EXPORT void decr00_(float *x);
S_EXPORT void decnp0_(f_int *index);
S_EXPORT void pslstrtok_(f_int *status, f_int *index);
S_EXPORT void decsp0_(f_int *index);
S_EXPORT void decs00_(const f_int *nulflag, char *recv, const f_int *recvlen, f_charlen len);
S_EXPORT void decerr_(const char *message, f_charlen len);
S_EXPORT f_int ctype_(const char *c, f_charlen len);
S_EXPORT f_int r_ctype(const char *c);
S_EXPORT f_int digit_(const char *c, f_charlen len);
S_EXPORT f_int r_digit(const char *c);
S_EXPORT f_int letter_(const char *c, f_charlen len);

/* Prepares the decoder for a given text (unit -1, or -2 to make every comma significant). */
void decode_set_text(const char *text, long unit, long strict);

#endif
