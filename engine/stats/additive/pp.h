/*
 * pp.h — projection pursuit regression and classification: the
 * single-precision super-smoother copy with the sort, pooling and
 * derivative helpers (ppsmooth.cpp), the single ridge-function search and
 * its Gauss-Newton direction solver (ppterm.cpp), the forward/backward
 * fitting driver over the model vector smod (ppfit.cpp), and the ppreg
 * entry, prediction and classification routines (ppreg.cpp).
 *
 * Fortran convention: every argument by reference, integers 64-bit, data
 * single precision, the normal equations in double precision.
 */
#ifndef VOREL_STATS_ADDITIVE_PP_H
#define VOREL_STATS_ADDITIVE_PP_H

#include <string>

#include "core/s_types.h"

/* Settings written by the ppreg entry before each fit. */
struct pp_parms {
  f_int level;  // optimisation level 0..3
  float span;   // super-smoother span (0 or less: automatic)
  float alpha;  // bass control
  float big;    // 1e20
};
/* Iteration settings written by each front end at every call. */
struct pp_iter {
  f_int mitone;  // inner (direction search) iteration limit
  f_int maxit;   // outer iteration limit
  float conv;    // convergence fraction
  float cutmin;  // smallest step factor
  float fdel;    // derivative pooling fraction
  float cjeps;   // conjugate-gradient tolerance
  f_int mitcj;   // conjugate-gradient restart limit
};
S_EXPORT pp_parms ppregparms_;
S_EXPORT pp_iter z00001_;
S_EXPORT float spans_[3];
S_EXPORT float consts_[3];

/* ---- ppsmooth.cpp ---- */
S_EXPORT void ppsmooth_(f_int *n, float *x, float *y, float *w, float *span, f_int *iper,
                        float *vsmlsq, float *smo, float *acvr);
S_EXPORT void ppsupsmu_(f_int *n, float *x, float *y, float *w, f_int *iper, float *span,
                        float *alpha, float *smo, float *sc);
S_EXPORT void ppsort_(float *v, float *a, f_int *ii, f_int *jj);
S_EXPORT void pool_(f_int *n, float *x, float *y, float *w, float *del);
S_EXPORT void ppder_(f_int *n, float *x, float *s, float *w, float *fdel, float *d, float *sc);

/* ---- ppterm.cpp ---- */
S_EXPORT void ppconjg_(f_int *p, double *g, double *c, double *x, float *eps, f_int *maxit,
                       double *sc);
S_EXPORT void ppdir_(f_int *p, f_int *n, float *w, float *sw, float *r, float *x, float *d,
                     float *e, double *dp);
S_EXPORT void oneone_(f_int *ist, f_int *p, f_int *n, float *w, float *sw, float *y, float *x,
                      float *a, float *f, float *t, float *asr, float *sc, float *g, double *dp);

/* ---- ppfit.cpp ---- */
S_EXPORT void onetrm_(f_int *jfl, f_int *p, f_int *q, f_int *n, float *w, float *sw, float *x,
                      float *r, float *ww, float *a, float *b, float *f, float *t, float *asr,
                      float *sc, float *g, double *dp);
S_EXPORT void newb_(f_int *lm, f_int *q, float *ww, float *b);
S_EXPORT void fsort_(f_int *lm, f_int *n, float *f, float *t, float *sp);
S_EXPORT void diagr_(f_int *ifl, f_int *ml, f_int *mu, f_int *p, f_int *q, f_int *n, float *w,
                     float *ww, f_int *ier);
S_EXPORT void chkmem_(f_int *nsmod, f_int *msmod, f_int *nsp, f_int *msp, f_int *ndp,
                      f_int *mdp, f_int *ier);
S_EXPORT void smartr_(f_int *ml, f_int *mu, f_int *p, f_int *q, f_int *n, float *w, float *x,
                      float *y, float *ww, float *smod, f_int *nsmod, float *sp, f_int *nsp,
                      double *dp, f_int *ndp, float *allalpha, f_int *pext, float *allbeta,
                      f_int *qext, float *esq, float *esqrsp);
/* The first check of diagr_ that fails, in words; empty when all pass. */
std::string pp_check(bool classify, f_int ml, f_int mu, f_int p, f_int q, f_int n,
                     const float *w, const float *ww);
/* The driver; records may be null (a classification fit keeps none). */
void smart1_(bool classify, f_int ml, f_int mu, f_int p, f_int q, f_int n, float *w, float *x,
              float *y, float *ww, float *smod, float *sp, double *dp, float *allalpha,
              float *allbeta, float *esq, float *esqrsp);

/* ---- ppreg.cpp ---- */
S_EXPORT f_int zppreg_(f_int *index);
S_EXPORT void yhat_(float *point, float *smod, float *pred);
S_EXPORT float gof_(float *smod, f_int *m);
S_EXPORT f_int gtprms_(f_int *l, float *smod, float *a, float *b);
S_EXPORT f_int gtfun_(f_int *l, float *smod, float *f, float *t);
S_EXPORT void smartc_(f_int *ml, f_int *mu, f_int *p, f_int *q, f_int *n, float *w, float *x,
                      float *y, float *pi, float *loss, float *smod, f_int *nsmod, float *sp,
                      f_int *nsp, double *dp, f_int *ndp);
S_EXPORT void diagc_(f_int *q, f_int *n, float *pi, float *loss, float *y, f_int *ier);
S_EXPORT void clsfy_(float *pi, float *loss, float *scores, float *smod, f_int *cls,
                     float *risk);
S_EXPORT void import_(f_int *ml, f_int *m, f_int *p, f_int *q, f_int *n, float *w, float *sw,
                      float *x, float *ww, float *a, float *b, float *f, float *t, float *sc,
                      float *imp, float *g);
S_EXPORT void smart_(void);

#endif
