/*
 * mm_weights.h — weight functions, objective sums and the residual M-scale
 * of MM regression (optimal family, Tukey's bisquare, Huber's).
 */
#ifndef VOREL_STATS_ROBUST_MM_WEIGHTS_H
#define VOREL_STATS_ROBUST_MM_WEIGHTS_H

#include "core/s_types.h"

/* Scores residuals scaled by sigma under one of three weight families, and estimates that sigma.
   The pointwise functions and their array forms share one evaluation per family; the objectives
   sum rho, the scale step sums chi. s_rsigmm_ repeats s_nsigmm_ until s_isigmm_ accepts, or takes
   an order statistic from s_stormm_. */
S_EXPORT double s_rhomm_(double *s, f_int *ipsi, double *xk);
S_EXPORT double s_psimm_(double *s, f_int *ipsi, double *xk);
S_EXPORT double s_pspmm_(double *s, f_int *ipsi, double *xk);
S_EXPORT double s_chimm_(double *s, f_int *ipsi, double *xk);
S_EXPORT void s_rhoamm_(f_int *m, double *s, double *f, f_int *ipsi, double *xk);
S_EXPORT void s_psiamm_(f_int *m, double *s, double *f, f_int *ipsi, double *xk);
S_EXPORT void s_pspamm_(f_int *m, double *s, double *f, f_int *ipsi, double *xk);
S_EXPORT void s_chiamm_(f_int *m, double *s, double *f, f_int *ipsi, double *xk);
S_EXPORT void s_qrshmm_(double *rs, f_int *n, f_int *np, double *sigma, double *result, f_int *ipsi,
                        double *xk);
S_EXPORT void s_qrssmm_(double *rs, double *wgt, double *sw, f_int *n, f_int *kind, double *sigma,
                        double *constant, double *result, f_int *ipsi, double *xk);

/* When sigmai equals sigmaf on entry, sw is not filled and is read as the caller left it. An
   iterate at or below 1e-10 leaves sigmaf unchanged. */
S_EXPORT void s_rsigmm_(double *rs, double *wgt, double *sigmai, f_int *n, f_int *np, double *tol,
                        f_int *itype, f_int *isigma, f_int *maxis, f_int *nit, double *sigmaf,
                        double *sw, double *sc, f_int *ipsi, double *xk, double *beta,
                        double *bet0);
/* The step settles where the chi sum equals c; a sum of 4c doubles sigma. */
S_EXPORT void s_nsigmm_(double *rs, double *wgt, double *sw, double *sigma, double *snew, f_int *n,
                        f_int *kind, f_int *ipsi, double *xk, double *c);
S_EXPORT f_int s_isigmm_(double *old, double *snew, double *tol);
S_EXPORT void s_stormm_(double *a, f_int *m, f_int *k, double *value);

/* The engine's numeric NA. */
double robust_na();

#endif
