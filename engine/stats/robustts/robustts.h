/*
 * robustts.h — the routines of the robust time-series code that S code or
 * other compiled code reaches by name, and the helpers the files of this
 * directory share.  Reals are single precision, integers 64-bit, every
 * argument by reference.
 */
#ifndef VOREL_STATS_ROBUSTTS_ROBUSTTS_H
#define VOREL_STATS_ROBUSTTS_ROBUSTTS_H

#include <cstdint>
#include <cstring>

#include "core/s_types.h"

// Small kernels (kernels.cpp) and Householder least squares (householder.cpp).
S_EXPORT float psi_(float *x, float *a, float *b, f_int *code);
S_EXPORT float psiprm_(float *x, float *a, float *b, f_int *code);
S_EXPORT void center_(float *x, f_int *n, float *c);
S_EXPORT void amb_(float *a, float *b, float *e, f_int *m, f_int *n);
S_EXPORT void apb_(float *a, float *b, float *e, f_int *m, f_int *n);
S_EXPORT void apbc_(float *a, float *b, float *c, float *d, f_int *m, f_int *n);
S_EXPORT void axb_(float *a, float *b, float *e, f_int *l, f_int *m, f_int *n);
S_EXPORT void axbt_(float *a, float *b, float *e, f_int *l, f_int *m, f_int *n);
S_EXPORT void putsym_(float *a, f_int *n, float *v);
S_EXPORT void getsym_(float *a, f_int *n, float *v);
S_EXPORT void rltodb_(float *a, f_int *n, f_int *p, double *d);
S_EXPORT void dhouse_(f_int *n, f_int *p, double *x, f_int *ipvt, double *s, double *d, f_int *info);
S_EXPORT void bhouse_(f_int *n, f_int *p, double *x, f_int *ipvt, double *d, double *y, float *b);
S_EXPORT void ihouse_(float *a, f_int *n, double *x, f_int *ipvt, double *s, double *d, double *y, f_int *info,
                      float *b);

// Weighted least squares (wls.cpp).
S_EXPORT void wls_(f_int *n, f_int *p, float *x, float *y, f_int *wflag, float *w, double *xx, f_int *ipvt,
                   double *cnorm, double *rdiag, double *yy, f_int *ierr, float *coef, float *resid);

// Tuning constants by efficiency (chb.cpp).
S_EXPORT float pnorms_(float *x);
S_EXPORT float pnormt_(float *x);
S_EXPORT void chb_(float *eff, float *ch, float *bh, float *eh, float *cb, float *bb, float *eb, float *ier,
                   float *tab, f_int *ntab);
S_EXPORT f_int zchb_(f_int *arg);

// GM autoregression (gmest.cpp).
S_EXPORT void grcopy_(float *src, f_int *incs, float *dst, f_int *incd, f_int *n);
S_EXPORT void mad_(float *x, f_int *n, float *centre, float *work, float *out);
S_EXPORT void intcpi_(float *s, float *phi, f_int *k, f_int *ldphi, float *K, float *L);
S_EXPORT void ltinv_(float *L, float *T, f_int *n);
S_EXPORT void atxb_(float *Z, float *A, float *B, f_int *m, f_int *n, f_int *p);
S_EXPORT void ngmest_(float *x, f_int *n, f_int *p, f_int *kind, float *c, float *chr, float *bh, float *cbr,
                      float *bb, f_int *iterh, f_int *iterb, float *sd, float *r, float *phim, float *cinv,
                      float *xmat, float *xqr, f_int *pivot, float *sum, float *alpha, float *yy, f_int *ier,
                      float *wbig, float *wsmall, float *sinnov, float *phiv, float *chat);

// Robust autoregression entry (argm.cpp).
S_EXPORT void robloc_(float *x, float *work, f_int *n, float *chr, float *bh, float *cbr, float *bb, f_int *iterh,
                      f_int *iterb, float *rmu, float *sd);
S_EXPORT void argmloc_(float *x, f_int *n, float *mean, float *sd);
S_EXPORT f_int zargm_(f_int *arg);

// ACM filter, refit, smoother and averaging (acm.cpp) and their entry points (acm_entry.cpp).
S_EXPORT void acmflt_(float *x, f_int *n, float *ar, f_int *p, f_int *ldp, float *chat, float *si2, float *s02,
                      float *a, float *b, f_int *psiovw, float *rm, float *za, float *zb, float *zv, float *zw,
                      float *phim, float *xhats, float *phat, float *mhat);
S_EXPORT void acmfsv_(float *xhats, f_int *p, f_int *n, float *phat, float *mhat, f_int *ldp, float *s02,
                      f_int *bottom, f_int *saves1, float *filt, float *st);
S_EXPORT void nlsest_(float *y, f_int *n, float *r, f_int *p, float *xmat, double *xd, f_int *ipvt, double *norms,
                      double *diag, double *yd, f_int *ierr, float *ar, float *chat, float *si2);
S_EXPORT void acmsmo_(float *phim, f_int *p, float *xhats, f_int *n, float *phat, float *mhat, f_int *ldp,
                      f_int *savesd, float *rm, float *za, float *zb, float *rminv, float *pw, float *pn,
                      float *xhatn, float *zv, float *zw, float *xqr, f_int *pivot, float *sum, float *alpha,
                      float *yy, f_int *ierr, float *smo, float *st);
S_EXPORT void acmave_(float *x, f_int *n, float *ar, f_int *p, f_int *ldp, float *chat, float *si2, float *s02,
                      float *a, float *b, f_int *psiovw, float *rm, float *za, float *zb, float *zv, float *zw,
                      float *phim, float *xhats, float *phat, float *mhat, float *smo, float *st);
S_EXPORT f_int zacmfl_(f_int *arg);
S_EXPORT f_int zacmav_(f_int *arg);
S_EXPORT f_int zacmsm_(f_int *arg);

namespace robustts {
void huber_values(float k, float *bh, float *eh);
void bisquare_values(float k, float *bb, float *eb);

// The single-precision NA.
inline float single_na() {
  const uint32_t bits = 0x7ff00001u;
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
}  // namespace robustts

#endif
