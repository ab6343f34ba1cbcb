/*
 * timeseries.h — the compiled core of time-series analysis.
 *
 * ARIMA models (model record, coefficient transforms, conditional and
 * Kalman-filter likelihoods, filtering, simulation, information matrix),
 * the general state-space Kalman filter, and the small vector kit they
 * share.  Entry points reached from S through .C / .Fortran are exported
 * with C linkage; the plain kit and the records are internal (namespace ts).
 */
#ifndef VOREL_STATS_TIMESERIES_TIMESERIES_H
#define VOREL_STATS_TIMESERIES_TIMESERIES_H

#include "core/s_types.h"

/* ---- vector and matrix kit (arima_kit.cpp) ---- */
namespace ts {
void vec_a(double *v, long n, double a);
void vec_vec(const double *src, double *dst, long n);
void vecPvec(const double *a, double *b, long n);
void vecMvec(const double *a, double *b, long n);
void vecTvec(const double *a, double *b, long n);
void vecDvec(const double *a, double *b, long n);
void vecPa(double *v, long n, double a);
void vecMa(double *v, long n, double a);
void vecTa(double *v, long n, double a);
void vecDa(double *v, long n, double a);
double in_prod(const double *a, const double *b, long n);
void out_prod(const double *a, long na, const double *b, long nb, double *c);
double quad_norm_sym(const double *A, const double *x, long n);
void nreverse(double *v, long n);
long max0(long a, long b);
long min0(long a, long b);
// Product of two polynomials, fresh in the current storage frame.
double *m2poly(const double *a, long na, const double *b, long nb);
// Zero-filled doubles from the current storage frame.
double *dalloc(long n);

/* ---- model record (arima_model.cpp) ---- */
struct arimamod {
  double *phi;
  long n_phi;
  double *theta;
  long n_theta;
  double *delta;
  long n_delta;
};
struct arima_series {
  double *x;
  long nx;
  double na_code;
};
struct arima_xreg {
  double *xreg;
  long nreg;
  long n_obs;
};
struct arima_spec {
  arimamod model;
  arima_series series;
  arima_xreg xreg;
  long method;
};
struct arima_fit {
  double *resid;
  long nused;
  double *xmat;
  long nreg;
  double logdet;
};

void arimamod_bld(arimamod *model, const s_int *orders, long ncomp, const s_int *periods,
                  const double *coef);
void arima_bld(arima_spec *spec, double *x, long nx, double *xreg, long nreg,
               const s_int *orders, double na_code, long ncomp, const s_int *periods,
               const double *coef, long method);
/* Refuses, with an error naming the routine, a model description that would
 * send the builders outside their arrays: fewer orders or periods than the
 * components, a negative order, a period below 1, fewer coefficients than
 * the orders ask for (periods or coef null: not checked).  Returns the
 * number of coefficients (Σ p + q). */
long arima_check_model(const char *routine, const s_int *orders, const s_int *ncomp,
                       const s_int *periods, const double *coef);
long arima_trans(const s_int *orders, long ncomp, const s_int *trans, const double *in,
                 double *out);

/* ---- Kalman filter of the ARIMA likelihood (arima_kalman.cpp) ---- */
double *arima_c_miss_alloc(const arima_spec *spec);
void arima_cond_miss(const arima_spec *spec, arima_fit *fit, double **outputs, long mode,
                     double *work, long *ncond);
}  // namespace ts

S_EXPORT void S_arima_trans(s_int *orders, s_int *ncomp, s_int *unused, s_int *trans,
                            double *in, double *out, s_int *fail);
S_EXPORT void trpc_(f_int *p, double *in, double *out, f_int *fail);
S_EXPORT void untrpc_(f_int *p, double *in, double *out, double *work);

S_EXPORT void ddcopy_(f_int *n, double *x, double *y);
S_EXPORT void dsmulv_(f_int *n, double *s, double *v);
S_EXPORT f_int iamax_(f_int *n, f_int *iv);
S_EXPORT void dmatmul_(f_int *lda, f_int *m, f_int *k, double *a, f_int *ldb, f_int *n, double *b,
                       f_int *ldc, double *c);
S_EXPORT void dmatout_(f_int *lda, f_int *m, f_int *k, double *a, f_int *ldb, f_int *n, double *b,
                       f_int *ldc, double *c);

S_EXPORT void condinit_(f_int *pd, double *acoef, f_int *q1, double *theta, f_int *nx, double *x,
                        double *xreg, double *sigma2, f_int *lda, f_int *ldp, f_int *nreg,
                        double *a, double *p);
S_EXPORT void dinit0_(f_int *m, f_int *n, double *p);
S_EXPORT void predst_(f_int *r, double *acol, f_int *pd, double *acoef);
S_EXPORT void predcov_(f_int *r, f_int *ldp, double *p, f_int *pd, double *acoef, f_int *q1,
                       double *theta, double *sigma2, f_int *flag, double *w);
S_EXPORT void kalup_(f_int *r, f_int *nreg, double *a, double *p, double *v, double *sd,
                     f_int *flag, double *g);

/* ---- likelihood entry points (arima_lik.cpp) ---- */
S_EXPORT void S_arimalik(double *x, s_int *nx, double *xreg, s_int *nreg, s_int *orders,
                         s_int *ncomp, s_int *periods, double *coef, s_int *method,
                         double *nacode, s_int *wantres, double *lik, double *regcoef,
                         double *resid, double *sigma2, s_int *nused, s_int *ncond,
                         s_int *nsing);
S_EXPORT void S_arimaflt(double *x, s_int *nx, s_int *orders, s_int *ncomp, s_int *periods,
                         double *coef, double *nacode, double *lik, double *sigma2,
                         s_int *nused, s_int *ncond, double *pred, double *predvar,
                         double *filt, double *filtvar);

/* ---- simulation (arima_sim.cpp) ---- */
S_EXPORT void S_arimasim(double *start, s_int *nstart, double *innov, s_int *n, s_int *orders,
                         s_int *ncomp, s_int *periods, double *coef, double *x);
S_EXPORT void muvphi_(f_int *pd, double *a, f_int *r, double *s);

/* ---- general state-space filter (gen_kal.cpp) ---- */
S_EXPORT void S_gen_kal(s_int *m, double *T, double *Q, double *Z, double *H, double *A,
                        double *P, s_int *n, double *y, s_int *k, double *X, s_int *start,
                        s_int *ldv, double *V, double *nacode, double *sumlog, s_int *nused);

/* ---- sort with a companion array (dsort.cpp) ---- */
S_EXPORT void dsort_(double *x, double *y, f_int *n, f_int *kflag);

/* ---- information matrix of multiplicative ARMA coefficients (ahess.cpp) ---- */
S_EXPORT void ahess_(double *coef, f_int *npar, f_int *orders, f_int *period, double *mod,
                     double *ang, double *amp, double *phase, double *hess, double *work,
                     f_int *iwork, f_int *ier);
S_EXPORT void ahik_(double *c, double *mod, double *ang, double *amp, double *phase, f_int *n,
                    double *work, f_int *iwork, f_int *ier);
S_EXPORT void ahiw_(double *mod1, double *ang1, double *amp1, double *ph1, f_int *n1,
                    double *mod2, double *ang2, double *amp2, double *ph2, f_int *n2, f_int *e,
                    double *w);
S_EXPORT void ahtyp1_(double *hess, f_int *npar, f_int *off, double *mod, double *ang,
                      double *amp, double *phase, f_int *n, double *w);
S_EXPORT void ahtyp2_(double *hess, f_int *npar, f_int *off1, f_int *off2, f_int *s,
                      double *sign, double *mod1, double *ang1, double *amp1, double *ph1,
                      f_int *n1, double *mod2, double *ang2, double *amp2, double *ph2,
                      f_int *n2, double *w);
S_EXPORT void ahtyp3_(double *hess, f_int *npar, f_int *off1, f_int *off2, double *mod1,
                      double *ang1, double *amp1, double *ph1, f_int *n1, double *mod2,
                      double *ang2, double *amp2, double *ph2, f_int *n2, double *w);
S_EXPORT void invpoly_(double *a, f_int *p, double *psi, f_int *m);
S_EXPORT void polarc_(double *x, double *y, f_int *n, f_int *mode);

#endif
