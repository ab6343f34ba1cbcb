/*
 * fortran_util.h — Fortran-callable utilities shared by the plotting and
 * statistical routines: NA values, ranges, fills and copies, sums, matrix
 * products, in-place transposition, string comparison; and the sorts.
 */
#ifndef VOREL_CORE_INTERFACE_FORTRAN_UTIL_H
#define VOREL_CORE_INTERFACE_FORTRAN_UTIL_H

#include "core/builtins/na.h"
#include "core/interface/fortran/fortran.h"

/* Arguments arrive by pointer in the Fortran manner and matrices are laid out by columns. The
   routines work directly on the caller's arrays, except that navalue_ and pcopy_ take work-stack
   indexes, and transr_ borrows a work-stack block as the mark array for tranr_. A failed count or
   mode check leaves through vfort_fail, which does not return. */
S_EXPORT f_int isna_(const void *x, const f_int *mode);
S_EXPORT f_int navalu_(void);
S_EXPORT void setna2_(void *x, const f_int *mode);
S_EXPORT f_int navalue_(const f_int *index, const f_int *mode);
/* Widens the range already held in min and max, so both must be set on entry; n below 1 leaves
   them unchanged. */
S_EXPORT void rangec_(const float *x, const f_int *n, float *min, float *max);
S_EXPORT void rangem_(const float *x, const f_int *n, const f_int *ld, const f_int *ncol, float *min,
                      float *max);
/* With logflag set, values at or below zero are skipped like NA. The bounds start crossed at 1e38
   and -1e38, so finding min still above max means nothing was kept, which is an error. */
S_EXPORT void naran2_(const float *x, const f_int *n, float *min, float *max, const f_int *logflag);
/* A point counts only when both coordinates are usable: (NA, 5) leaves the y range untouched too. */
S_EXPORT void naxy2_(const float *x, const float *y, const f_int *n, float *xmin, float *xmax,
                     float *ymin, float *ymax, const f_int *xlog, const f_int *ylog);
S_EXPORT void uscale_(const float *x, const f_int *n, float *y);
S_EXPORT void naadj_(float *x, const f_int *inc, const f_int *n, const float *c);
S_EXPORT void naadj8_(double *x, const f_int *inc, const f_int *n, const double *c);
/* Packs the kept values and returns their number in k: x = 1, 9, NA, 9, 4 with inc 2 and n 3 gives
   y = 1, 4 and k = 2. */
S_EXPORT void nacopy_(const float *x, const f_int *inc, const f_int *n, float *y, f_int *k);
S_EXPORT void nacopy8_(const double *x, const f_int *inc, const f_int *n, double *y, f_int *k);
S_EXPORT void negate_(float *x, const f_int *n);
S_EXPORT void ifill_(const f_int *value, f_int *x, const f_int *n);
S_EXPORT void lfill_(const f_int *value, f_int *x, const f_int *n);
S_EXPORT void rfill_(const float *value, float *x, const f_int *n);
S_EXPORT void rfill8_(const double *value, double *x, const f_int *n);
S_EXPORT void cfill_(const char *c, char *s, const f_int *n, f_charlen clen, f_charlen slen);
S_EXPORT void icopy_(const f_int *from, f_int *to, const f_int *n);
S_EXPORT void lcopy_(const f_int *from, f_int *to, const f_int *n);
S_EXPORT void rcopy_(const float *from, float *to, const f_int *n);
S_EXPORT void rcopy8_(const double *from, double *to, const f_int *n);
S_EXPORT void pcopy_(const f_int *from, const f_int *to, const f_int *n, const f_int *mode);
/* Recycles x to fill y: nx 2 and ny 5 give x1, x2, x1, x2, x1. */
S_EXPORT void repf_(const float *x, const f_int *nx, float *y, const f_int *ny);
S_EXPORT void rever_(float *x, const f_int *n);
S_EXPORT float sum_(const float *x, const f_int *n);
S_EXPORT float sumxy_(const float *x, const float *y, const f_int *n);
S_EXPORT float dotv_(const float *x, const f_int *n, const float *y);
/* Accumulates in single precision from start, whereas dotv_ sums in double. matp_ passes lda as
   incx to walk along a row of a. */
S_EXPORT float dot_(const float *start, const float *x, const f_int *incx, const f_int *n,
                    const float *y, const f_int *incy);
S_EXPORT float mean_(const float *x, const f_int *n);
S_EXPORT float var_(const float *x, const f_int *n);
S_EXPORT void matp_(const float *a, const f_int *m, const f_int *lda, const f_int *k, const float *b,
                    const f_int *ldb, const f_int *p, float *c, const f_int *ldc);
S_EXPORT void matpt_(const float *a, const f_int *n, const f_int *lda, const f_int *m, const float *b,
                     const f_int *ldb, const f_int *p, float *c, const f_int *ldc);
S_EXPORT void rowmis_(const f_int *x, const f_int *n, const f_int *p, f_int *flags);
S_EXPORT void colmis_(const f_int *x, const f_int *n, const f_int *p, f_int *flags);
/* Without diag, a 3 x 3 matrix packs x21, x31, x32. */
S_EXPORT void tolowr_(const float *x, const f_int *n, const f_int *m, float *y, const f_int *diag);
S_EXPORT void transr_(float *x, f_int *m, f_int *n);
/* For m = 2 and n = 3, zero-based position 1 takes its value from 2, 2 from 4, 4 from 3 and 3 from
   1, while 0 and 5 stay put. Square matrices are swapped across the diagonal without touching
   work. */
S_EXPORT void tranr_(float *x, const f_int *m, const f_int *n, const f_int *mn, f_int *work,
                     const f_int *iwrk, f_int *status);
/* The length arguments are ignored, so the NUL alone ends the comparison. */
S_EXPORT f_int streq_(const char *s1, const char *s2, f_charlen l1, f_charlen l2);

/* Sorting (sort.cpp). */
S_EXPORT void sort_(float *x, const f_int *n);
S_EXPORT void sortr8_(double *x, const f_int *n);
S_EXPORT void sortp_(float *x, const f_int *n, f_int *p);
S_EXPORT void sortpr_(float *x, const f_int *n, float *p);
S_EXPORT void sortp8_(double *x, const f_int *n, f_int *p);
S_EXPORT void sortl_(float *x, const f_int *n, f_int *p);
S_EXPORT void sortl8_(double *x, const f_int *n, f_int *p);
S_EXPORT void psort_(float *x, const f_int *n, const f_int *ind, const f_int *ni);
S_EXPORT void psort8_(double *x, const f_int *n, const f_int *ind, const f_int *ni);

#endif
