/*
 * sort.h — ordering and sorting of vectors: the stable three-way quicksort
 * of positions (`qorder`), the internal routines behind order() and sort(),
 * and the small sorting, ordering and permuting entry points for compiled
 * code (by value, by pointer, and in the Fortran calling convention).
 */
#ifndef VOREL_CORE_BUILTINS_SORT_H
#define VOREL_CORE_BUILTINS_SORT_H

#include "core/memory/object.h"
#include "core/s_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*s_order_cmp)(const void *, const void *);

/* Orders the n elements (each `size` bytes) of data into keys_out as
 * 1-based positions; partial (npartial ascending 0-based positions) are the
 * positions that must end up final, npartial < 0 meaning a complete order. */
S_EXPORT void qorder(void *data, s_int *keys_out, long n, long *partial, long npartial, long size,
                     s_order_cmp cmp, struct s_evaluator *ev);
/* The same with 0-based positions; a null partial is a complete order. */
S_EXPORT void S_order_general(void *data, s_int *order_out, long n, long *partial, long npartial,
                              long size, s_order_cmp cmp);
S_EXPORT void S_order_general_ev(void *data, s_int *order_out, long n, long *partial,
                                 long npartial, long size, s_order_cmp cmp,
                                 struct s_evaluator *ev);
/* Complex values by real part, then imaginary part. */
S_EXPORT int cmpx_cmp(const s_complex_struct *a, const s_complex_struct *b);

/* order(x, partial, decreasing) and sort(x). */
S_EXPORT s_object *S_sort_list(s_object *call, s_object *args, struct s_evaluator *ev);
S_EXPORT s_object *S_sort_psl(s_object *call, s_object *args, struct s_evaluator *ev);

/* In-place sorts (missing and NaN values last). */
S_EXPORT void sorti(s_int *x, s_int *n);
S_EXPORT void s_ftn_sort_integer_(s_int *x, f_int *n);
S_EXPORT void S_sort_integer(s_int *x, long n);
S_EXPORT void sortr8(double *x, s_int *n);
S_EXPORT void s_ftn_sort_double_(double *x, f_int *n);
S_EXPORT void S_sort_double(double *x, long n);
S_EXPORT void osort(float *x, s_int *n);
S_EXPORT void s_ftn_sort_float_(float *x, f_int *n);
S_EXPORT void S_sort_float(float *x, long n);

/* Complete ascending orders: 1-based (Fortran) and 0-based (by value). */
S_EXPORT void s_ftn_order_integer_(s_int *x, f_int *order, f_int *n);
S_EXPORT void s_ftn_order_float_(float *x, f_int *order, f_int *n);
S_EXPORT void s_ftn_order_double_(double *x, f_int *order, f_int *n);
S_EXPORT void S_order_integer(s_int *x, s_int *order, long n);
S_EXPORT void S_order_float(float *x, s_int *order, long n);
S_EXPORT void S_order_double(double *x, s_int *order, long n);

/* x[i] becomes the old x[order[i]]. */
S_EXPORT void S_permute_double(double *x, s_int *order, long n);
S_EXPORT void S_permute_float(float *x, s_int *order, long n);
S_EXPORT void S_permute_integer(s_int *x, s_int *order, long n);
S_EXPORT void s_ftn_permute_double_(double *x, f_int *order, f_int *n);
S_EXPORT void s_ftn_permute_float_(float *x, f_int *order, f_int *n);
S_EXPORT void s_ftn_permute_integer_(s_int *x, f_int *order, f_int *n);

/* Stable ascending sorts carrying an index array along. */
S_EXPORT void S_rsort_with_index(double *x, s_int *index, long n);
S_EXPORT void S_isort_with_index(s_int *x, s_int *index, long n);
S_EXPORT void qsort4_(double *x, f_int *index, f_int *i, f_int *j);
S_EXPORT void qsort3_(double *x, f_int *i, f_int *j);

#ifdef __cplusplus
}
#endif

#endif
