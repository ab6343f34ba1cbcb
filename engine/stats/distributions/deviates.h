/*
 * deviates.h — random deviates of the seventeen distributions.
 *
 * Each generator draws from the current uniform generator (random.h) in a
 * fixed order and returns one deviate of the distribution's standard form;
 * none loads or stores the generator state.  norm_rand and gamma_rand are
 * the guarded forms for other subsystems: they refuse to draw before the
 * state was loaded.
 */
#ifndef VOREL_STATS_DISTRIBUTIONS_DEVIATES_H
#define VOREL_STATS_DISTRIBUTIONS_DEVIATES_H

#include "core/s_types.h"
#include "core/evaluator/errors.h"

S_EXPORT double S_rnorm(void);
S_EXPORT double S_rexp(void);
S_EXPORT double S_rgamma(double a);
S_EXPORT double S_rchisq(double df);
S_EXPORT double S_rbeta(double a, double b);
S_EXPORT double S_rf(double df1, double df2);
S_EXPORT double S_rt(double df);
S_EXPORT double S_rlnorm(double meanlog, double sdlog);
S_EXPORT double S_rcauchy(void);
S_EXPORT double S_rlogis(void);
S_EXPORT double S_rstab(double alpha, double beta);
S_EXPORT double S_rgeom(double p);
S_EXPORT double S_rweibull(double shape);
S_EXPORT double S_rpois(double lambda);
S_EXPORT double S_rbinom(double n, double p);
S_EXPORT double S_rnbinom(double n, double p);

S_EXPORT double norm_rand(s_evaluator *ev);
S_EXPORT double gamma_rand(double shape);

S_EXPORT float mytan_(float *x);
S_EXPORT float tan2_(float *x);
S_EXPORT float d2_(float *z);
S_EXPORT float srstab_(float *alpha, float *bprime, float *u, float *w);
S_EXPORT void stable_(double *result, double *alpha, double *bprime, double *u, double *w);

#ifdef __cplusplus
namespace vdist {
/* One index 0..k-1 drawn by the cumulative probabilities c[0..k-1]. */
s_int rdiscrete(const double *c, s_int k);
/* count deviates of one parameter set into out: the values, and the
 * stream, of count calls of S_rpois / S_rbinom. */
void rpois_fill(double *out, long count, double lambda) __attribute__((visibility("hidden")));
void rbinom_fill(double *out, long count, double n, double p) __attribute__((visibility("hidden")));
/* For the tests: one deviate of the rejection binomial (a whole n p >= 7,
 * p <= 1/2) by Super-Duper's rounds, from the integers k[0..count) in
 * place of the generator's (the uniforms k / 2^31); *used gets how many it
 * took (count + 1 when it wanted more). */
double rbinom2_from_integers(const unsigned *k, long count, long *used, double n, double p);
/* The same for the waiting-time binomial (n p <= 7, p <= 1/2): way 0 a
 * deviate, 1 a top-up after the rejection binomial, 2 a vector's. */
double rbinom1_from_integers(const unsigned *k, long count, long *used, double n, double p, int way);
}
#endif

#endif
