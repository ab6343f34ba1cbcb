/*
 * qr_update.h — QR column updates for stepwise fitting: score candidate
 * terms by the residual sum of squares they would leave (addall_, worker
 * addal2_), restore a triangular factor after a column is removed
 * (delcol_), and a norm returned through an argument (nrmsub_).
 */
#ifndef VOREL_STATS_LINALG_QR_UPDATE_H
#define VOREL_STATS_LINALG_QR_UPDATE_H

#include "core/s_types.h"

S_EXPORT void addall_(double *x, f_int *n, f_int *m, f_int *start, f_int *tsize, f_int *nterms,
                      double *qty, double *tqty, f_int *pivot, f_int *trank, double *rss,
                      void *unused12, double *qr, double *qraux, void *unused15, f_int *k,
                      double *work, double *tol);
S_EXPORT void addal2_(double *x, f_int *n, f_int *m, f_int *start, f_int *tsize, f_int *nterms,
                      double *qty, double *tqty, f_int *pivot, f_int *trank, double *rss,
                      void *unused12, double *qr, double *qraux, void *unused15, f_int *k,
                      double *norms, double *resnorms, double *bqraux, double *vec, double *tol);
S_EXPORT void delcol_(double *r, f_int *p, f_int *k, double *z, f_int *n, f_int *nz);
S_EXPORT void nrmsub_(f_int *n, double *x, double *result);

#endif
