/*
 * bdsmatrix.h — block-diagonal sparse symmetric matrices and their
 * generalised LDL' decomposition.
 *
 * A bdsmatrix of order n keeps nblock small dense blocks on the diagonal
 * (packed column by column, each column from its diagonal down), one common
 * value for every element between two blocks, and a dense border of the last
 * nr = n - brow columns stored column by column (brow = the sum of the block
 * sizes).  The routines taking s_int pointers are reached from S code
 * through .C; the others serve compiled code (the mixed-effects Cox fits).
 * None of them checks its arguments beyond what the .C entry points do.
 */
#ifndef VOREL_STATS_SURVIVAL_BDSMATRIX_H
#define VOREL_STATS_SURVIVAL_BDSMATRIX_H

#include "core/s_types.h"

/* ---- storage helpers and products (bdsmatrix.cpp) ---- */

S_EXPORT void S_bdsmatrix_index1(s_int *nblock, s_int *bsize, s_int *flag, s_int *nrow,
                                 s_int *rows, s_int *indexa, s_int *indexb, s_int *indexc);
S_EXPORT void S_bdsmatrix_index2(s_int *nblock, s_int *bsize, s_int *rows, s_int *cols);
S_EXPORT void S_bdsmatrix_index3(s_int *nblock, s_int *bsize, s_int *index);
S_EXPORT void S_bdsmatrix_prod(s_int *nblock, s_int *bsize, s_int *ydim, double *bmat,
                               double *rmat, double *offdiag, double *temp, s_int *itemp,
                               double *y);
S_EXPORT void S_bdsmatrix_prod2(int nblock, int *bsize, int n, double *bmat, double *rmat,
                                double *y, double *result, int *itemp);
S_EXPORT void S_bdsmatrix_prod3(s_int *nrow, s_int *nblock, s_int *bsize, double *bmat,
                                double *rmat, s_int *flag, s_int *ncol, double *y,
                                double *temp);
S_EXPORT void S_bdsmatrix_prod4(int ldr, int nblock, int *bsize, double *bmat, double *rmat,
                                int n, double *y);

/* ---- generalised Cholesky (gchol.cpp) ---- */

// bdsmatrix forms: rmat is a row view of the nr border columns.
S_EXPORT int S_cholesky4(double **rmat, int n, int nblock, int *bsize, double *bmat,
                         double toler);
S_EXPORT void S_chsolve4(double **rmat, int n, int nblock, int *bsize, double *bmat,
                         double *y, int flag);
S_EXPORT void S_chinv4(double **rmat, int n, int nblock, int *bsize, double *bmat, int flag);

// Dense forms over a row view of n rows.
S_EXPORT int S_cholesky5(double **m, int n, double toler);
S_EXPORT void S_chsolve5(double **m, int n, double *y, int flag);
S_EXPORT void S_chinv5(double **m, int n, int flag);

S_EXPORT void S_gchol(s_int *n, double *x, double *toler);
S_EXPORT void S_gchol_solve(s_int *n, double *x, double *y, s_int *flag);
S_EXPORT void S_gchol_inv(s_int *n, double *x, s_int *flag);
S_EXPORT void S_gchol_bds(s_int *nblock, s_int *bsize, s_int *n, double *bmat, double *rmat,
                          double *toler);
S_EXPORT void S_gchol_bdsinv(s_int *nblock, s_int *bsize, s_int *n, double *bmat,
                             double *rmat, double *toler, s_int *flag);
S_EXPORT void S_gchol_bdssolve(s_int *nblock, s_int *bsize, s_int *n, double *bmat,
                               double *rmat, double *toler, double *y, s_int *flag);

#endif
