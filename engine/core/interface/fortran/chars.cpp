/*
 * chars.cpp — character primitives and message lines of the Fortran runtime.
 *
 * Positions count from 1 as in Fortran.  Strings handed around between these
 * routines are NUL-terminated; their declared lengths are not consulted,
 * except by ptline_, which writes a counted text.
 */
#include "core/interface/fortran/fortran.h"
#include "core/interface/fortran/hooks.h"

/* The character at a position (a CHARACTER*1 function). */
void jgetch_(char *result, f_charlen rlen, const char *s, const f_int *pos, f_charlen) {
  if (rlen > 0) result[0] = s[*pos - 1];
}

/* Stores one character at a position. */
void jputch_(char *s, const f_int *pos, const char *c, f_charlen, f_charlen) { s[*pos - 1] = c[0]; }

/* Copies count characters forward, one at a time (overlapping copies repeat a pattern). */
void concat_(char *dst, const f_int *dpos, const char *src, const f_int *spos, const f_int *count,
             f_charlen, f_charlen) {
  char *d = dst + (*dpos - 1);
  const char *s = src + (*spos - 1);
  for (f_int i = 0; i < *count; i++) d[i] = s[i];
}

/* Characters from a start position up to the first NUL, at most 511. */
f_int islen2_(const char *s, const f_int *start, f_charlen) {
  const char *p = s + (*start - 1);
  f_int n = 0;
  while (n < 511 && p[n] != '\0') n++;
  return n;
}
f_int islenz_(const char *s, f_charlen len) {
  static const f_int one = 1;
  return islen2_(s, &one, len);
}

/* Writes positions 1..n without trailing blanks, then a newline. */
void r_ptline(const f_int *unit, const char *s, const f_int *n) {
  long last = *n;
  while (last > 0 && s[last - 1] == ' ') last--;
  if (last > 0) vfort_write(*unit, s, last);
  vfort_write(*unit, "\n", 1);
}
void ptline_(const f_int *unit, const char *s, const f_int *n, f_charlen len) {
  const f_int count = *n > (f_int)len ? (f_int)len : *n;  // never read past the caller's string
  r_ptline(unit, s, &count);
}

/* One message line on unit 2, then a recoverable error. */
void vfort_fail(const char *line) {
  const f_int unit = 2;
  f_int n = 0;
  while (line[n]) n++;
  r_ptline(&unit, line, &n);
  vfort_abort();
}
