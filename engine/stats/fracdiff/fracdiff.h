/*
 * fracdiff.h — shared blocks and routines of the fractionally differenced
 * ARIMA code: the gamma-function family, the Levenberg-Marquardt kernel, the
 * estimation (fracdf_), its Hessian and covariance (fdcov_) and simulation
 * (fdsim_).  The blocks are process-wide so that the covariance routines can
 * run after the fit, on the workspace the fit left behind.
 */
#ifndef VOREL_STATS_FRACDIFF_FRACDIFF_H
#define VOREL_STATS_FRACDIFF_FRACDIFF_H

#include "core/s_types.h"

struct fd_mach { double flmin, flmax, epsmin, epsmax; };
struct fd_maux { double epsp25, epspt3, epspt5, epsp75, bignum; };
struct fd_tols { double told, tolf, tolx, tolg, fnorm, delta, gnorm; };
struct fd_dims { f_int n, M, np, nq, npq, npq1, maxpq, maxpq1, nm; };
struct fd_cntr { f_int maxopt, maxfun, nopt, nfun, ngrd, ifun, igrd, info; };
struct fd_filt { double mu, wnv, hood; };
struct fd_codes { f_int fatal, warn; };
struct fd_work { f_int lenw, lwork; };
struct fd_wfil { f_int ly, lamk, lak, lvk, lphi, lpi; };
struct fd_wopt { f_int lqp, la, lajac, lipvt, ldiag, lqtf, lwa1, lwa2, lwa3, lwa4; };
struct fd_hess { f_int ksvd, kcov; };

extern "C" {
extern fd_mach machfd_;
extern fd_maux mauxfd_;
extern fd_tols tolsfd_;
extern fd_dims dimsfd_;
extern fd_cntr cntrfd_;
extern fd_filt filtfd_;
extern fd_codes mnpkfd_;
extern fd_codes sfracdiffgammcommon_;
extern fd_work workfd_;
extern fd_wfil wfilfd_;
extern fd_wopt woptfd_;
extern fd_hess hessfd_;
}

/* Gamma family (gamma.cpp). */
S_EXPORT double sfracdiffdgamma_(double *x);
S_EXPORT double sfracdiffdgamr_(double *x);
S_EXPORT double sfracdiffdlngam_(double *x);
S_EXPORT void sfracdiffdlgams_(double *x, double *dlgam, double *sgngam);
S_EXPORT double sfracdiffd9lgmc_(double *x);
S_EXPORT void sfracdiffd9gaml_(double *xmin, double *xmax);
S_EXPORT double sfracdiffdcsevl_(double *x, double *cs, f_int *n);
S_EXPORT float sfracdiffinitds_(double *os, f_int *nos, float *eta);

/* Levenberg-Marquardt kernel (lmder.cpp). */
typedef void (*fd_resfun)(double *x, double *fvec, double *fjac, f_int *ldfjac, f_int *iflag,
                          double *y);
S_EXPORT void lmder1_(fd_resfun fcn, f_int *m, f_int *n, double *x, double *fvec, double *fjac,
                      f_int *ldfjac, double *ftol, double *xtol, double *gtol, f_int *maxfev,
                      double *diag, f_int *mode, double *factor, f_int *info, f_int *nfev,
                      f_int *njev, f_int *ipvt, double *qtf, double *wa1, double *wa2,
                      double *wa3, double *wa4, double *y);
S_EXPORT void lmpar_(f_int *n, double *r, f_int *ldr, f_int *ipvt, double *diag, double *qtb,
                     double *delta, double *par, double *x, double *sdiag, double *wa1,
                     double *wa2);
S_EXPORT void qrfac_(f_int *m, f_int *n, double *a, f_int *lda, f_int *pivot, f_int *ipvt,
                     f_int *lipvt, double *rdiag, double *acnorm, double *wa);
S_EXPORT void qrsolv_(f_int *n, double *r, f_int *ldr, f_int *ipvt, double *diag, double *qtb,
                      double *x, double *sdiag, double *wa);
S_EXPORT double enorm_(f_int *n, double *x);

/* Estimation (fracdf.cpp). */
S_EXPORT void fracdf_(float *x, f_int *n, f_int *M, f_int *p, f_int *q, double *dtol,
                      double *drange, double *hood, double *d, double *ar, double *ma, double *w,
                      f_int *lenw, double *epmax, double *flmin, double *flmax, f_int *epdiv,
                      f_int *info);
S_EXPORT void fdfilt_(float *x, double *d, double *y, double *slogvk, double *amk, double *ak,
                      double *vk, double *phi, double *pi);
S_EXPORT void ajqp_(double *qp, double *a, double *ajac, f_int *lajac, f_int *iflag, double *y);
S_EXPORT void ajq_(double *qp, double *a, double *ajac, f_int *lajac, f_int *iflag, double *y);
S_EXPORT void ajp_(double *p, double *a, double *ajac, f_int *lajac, f_int *iflag, double *y);

/* Fills the machine and auxiliary blocks from the caller's constants. */
void fd_set_machine(double epmax, double flmin, double flmax, f_int epdiv);
/* Computes the workspace offsets; returns the length needed. */
f_int fd_set_offsets();

#endif
