/*
 * masked_products.h — matrix products that S code calls by name: products
 * with missing-value masks (matptm_, matpm_ and complex twins), plain
 * products (dmatpt_, dmatp_, zmatpt_, zmatp_), level-3 cross products and
 * products (dcrossp1_, dcrossp2_, dmatmult_, zcrossp1_, zcrossp2_,
 * zmatmult_), the transpose index S_transpose, the symmetric eigen
 * convenience crs_ and the single/double conversions rtod_, dtor_.
 */
#ifndef VOREL_STATS_LINALG_MASKED_PRODUCTS_H
#define VOREL_STATS_LINALG_MASKED_PRODUCTS_H

#include "core/s_types.h"
#include "stats/linalg/lapack.h"

// Multiply-adds of one library call in a long real product, which is made
// a block of result columns at a time beyond twice this.
extern double matprod_block_work;

S_EXPORT void matptm_(double *x, f_int *xdims, f_int *xmask, f_int *xflag, double *y,
                      f_int *ydims, f_int *ymask, f_int *yflag, double *z);
S_EXPORT void matpm_(double *x, f_int *xdims, f_int *xmask, f_int *xflag, double *y,
                     f_int *ydims, f_int *ymask, f_int *yflag, double *z);
S_EXPORT void dmatpt_(double *x, f_int *xdims, double *y, f_int *ydims, double *z);
S_EXPORT void dmatp_(double *x, f_int *xdims, double *y, f_int *ydims, double *z);
S_EXPORT void zmatptm_(f_dcomplex *x, f_int *xdims, f_int *xmask, f_int *xflag, f_dcomplex *y,
                       f_int *ydims, f_int *ymask, f_int *yflag, f_dcomplex *z);
S_EXPORT void zmatpm_(f_dcomplex *x, f_int *xdims, f_int *xmask, f_int *xflag, f_dcomplex *y,
                      f_int *ydims, f_int *ymask, f_int *yflag, f_dcomplex *z);
S_EXPORT void zmatpt_(f_dcomplex *x, f_int *xdims, f_dcomplex *y, f_int *ydims, f_dcomplex *z);
S_EXPORT void zmatp_(f_dcomplex *x, f_int *xdims, f_dcomplex *y, f_int *ydims, f_dcomplex *z);
S_EXPORT void dcrossp1_(double *x, f_int *nr, double *z, f_int *nc);
S_EXPORT void dcrossp2_(double *x, f_int *xdims, double *y, f_int *ydims, double *z);
S_EXPORT void dmatmult_(double *x, f_int *xdims, double *y, f_int *ydims, double *z);
S_EXPORT void zcrossp1_(f_dcomplex *x, f_int *nr, f_dcomplex *z, f_int *nc);
S_EXPORT void zcrossp2_(f_dcomplex *x, f_int *xdims, f_dcomplex *y, f_int *ydims, f_dcomplex *z);
S_EXPORT void zmatmult_(f_dcomplex *x, f_int *xdims, f_dcomplex *y, f_int *ydims, f_dcomplex *z);
S_EXPORT void S_transpose(s_int *index, s_int *n, s_int *p);
S_EXPORT void crs_(double *a, f_int *dims, f_int *matz, double *w, double *z, double *fv1,
                   double *fv2, f_int *ierr);
S_EXPORT void rtod_(float *r, double *d, f_int *n);
S_EXPORT void dtor_(double *d, float *r, f_int *n);

#endif
