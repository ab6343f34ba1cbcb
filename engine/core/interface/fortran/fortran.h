/*
 * fortran.h — the shared Fortran-convention runtime: work stack, character
 * primitives, message lines, encode buffer, NA tests and ranges.
 *
 * Everything here follows the Fortran convention: lower-case names with a
 * trailing underscore, every argument by reference, INTEGER and LOGICAL as
 * 64-bit f_int, REAL as float, hidden character lengths (f_charlen) after the
 * regular arguments; a CHARACTER function receives its result's address and
 * length first.
 */
#ifndef VOREL_INTERFACE_FORTRAN_H
#define VOREL_INTERFACE_FORTRAN_H

#include <stdint.h>

#include "core/s_types.h"

/* The omitted-argument mark for optional integers (also "automatic" for encoders). */
#define F_OMITTED 2139095143L

/* ---- work stack (workstack.cpp) ---- */
extern "C" __attribute__((visibility("default"))) long zstakz_[12];
extern "C" __attribute__((visibility("default"))) char zcstkz_[16];
S_EXPORT f_int jstkgt_(const f_int *n, const f_int *mode);
S_EXPORT void jstkrl_(const f_int *k);
S_EXPORT f_int jstkst_(const f_int *which);
S_EXPORT f_int heapgt_(const f_int *n, const f_int *mode);
S_EXPORT void heaprl_(const f_int *index, const f_int *mode);
S_EXPORT f_int chpget_(const f_int *n, const f_int *mode);
S_EXPORT f_int r_chpget(const f_int *n, const f_int *mode);
S_EXPORT void chprel_(const f_int *index, const f_int *mode);
S_EXPORT void r_chprel(const f_int *index, const f_int *mode);
S_EXPORT void j0tk00_(f_int *first, const f_int *, const f_int *);
S_EXPORT f_int istrn2_(const char *s, const f_int *start, const f_int *n, f_charlen len);
S_EXPORT f_int istrng_(const char *s, const f_int *n, f_charlen len);
S_EXPORT f_int S_char_ptr_to_fortran_interface_long(const char *p);
S_EXPORT char *S_fortran_interface_long_to_char_ptr(f_int index);

/* Addresses of work-stack elements (index rule: words and reals from zstakz_,
 * characters from zcstkz_, all counted from 1). */
inline long *fort_word(long index) {
  return reinterpret_cast<long *>(reinterpret_cast<uintptr_t>(zstakz_) + (uintptr_t)(index - 1) * 8u);
}
inline float *fort_real(long index) {
  return reinterpret_cast<float *>(reinterpret_cast<uintptr_t>(zstakz_) + (uintptr_t)(index - 1) * 4u);
}
inline char *fort_char(long index) {
  return reinterpret_cast<char *>(reinterpret_cast<uintptr_t>(zcstkz_) + (uintptr_t)(index - 1));
}
inline long fort_word_index(const void *p) {
  return (long)(reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(zstakz_)) / 8 + 1;
}
inline long fort_real_index(const void *p) {
  return (long)(reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(zstakz_)) / 4 + 1;
}
inline long fort_char_index(const void *p) {
  return (long)(reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(zcstkz_)) + 1;
}

/* ---- character primitives and message lines (chars.cpp) ---- */
S_EXPORT void jgetch_(char *result, f_charlen rlen, const char *s, const f_int *pos, f_charlen len);
S_EXPORT void jputch_(char *s, const f_int *pos, const char *c, f_charlen len, f_charlen clen);
S_EXPORT void concat_(char *dst, const f_int *dpos, const char *src, const f_int *spos,
                      const f_int *count, f_charlen dlen, f_charlen slen);
S_EXPORT f_int islen2_(const char *s, const f_int *start, f_charlen len);
S_EXPORT f_int islenz_(const char *s, f_charlen len);
S_EXPORT void ptline_(const f_int *unit, const char *s, const f_int *n, f_charlen len);
S_EXPORT void r_ptline(const f_int *unit, const char *s, const f_int *n);

/* ---- encode buffer (encode.cpp) ---- */
extern "C" __attribute__((visibility("default"))) char encbfc_[256];
extern "C" __attribute__((visibility("default"))) f_int encbfl_;
S_EXPORT void enci00_(const f_int *value, const f_int *width);
S_EXPORT void enci01_(const f_int *value, const f_int *width, char *buffer, f_int *pos,
                      const f_int *negative, f_int *digits, f_charlen blen);
S_EXPORT void encs00_(const char *s, const f_int *n, const f_int *quote, f_charlen len);
S_EXPORT void encs01_(const char *s, const f_int *start, const f_int *n, const f_int *quote,
                      f_charlen len);
S_EXPORT void encr00_(const float *x, const f_int *width, const f_int *decimals, const f_int *code);
S_EXPORT void encf00_(const float *x, const f_int *width, const f_int *decimals);
S_EXPORT void ence00_(const float *x, const f_int *width, const f_int *decimals, const f_int *ignored);
S_EXPORT void rdtfmt_(const float *x, const f_int *n, f_int *width, f_int *decimals, f_int *code);
S_EXPORT void zpowrz_(const float *x, float *mantissa, f_int *exponent);
S_EXPORT void zrrepz_(const float *x, f_int *intdigits, f_int *decimals, f_int *sigdigits);
S_EXPORT void scurdecpt_(char *result, f_charlen rlen);
S_EXPORT void prtfil_(const f_int *unit);
S_EXPORT char *S_get_fortran_common_encbfc(void);
S_EXPORT f_int *S_get_fortran_common_encbfl(void);
/* Empties the encode buffer (position 0, all blanks). */
void fort_encode_clear(void);

/* The double-precision encoder over a caller's buffer (axis labels). */
struct enc_buf {
  char *text;
  long pos;
  long size;
};
/* Writes the label of x into text (size characters, at least 256) without blanks. */
S_EXPORT void S_encode_axis_num(char *text, long size, long width, long decimals, long code,
                                long reformat, double x, long style);
S_EXPORT void S_zffmtz(char *text, long style);
S_EXPORT void S_eatblz(char *text);

/* ---- NA tests and ranges built into device programs (narange.cpp) ---- */
S_EXPORT f_int nnatst_(const void *x, const f_int *mode);
S_EXPORT f_int inftst_(const void *x, const f_int *mode);
S_EXPORT void zrange_(const float *x, const f_int *n, float *min, float *max, const f_int *init);
S_EXPORT void rangev_(const float *x, const f_int *n, float *min, float *max);
S_EXPORT void narang_(const float *x, const f_int *n, float *min, float *max);
S_EXPORT void narang8_(const double *x, const f_int *n, double *min, double *max);

#endif
