/*
 * distributions.h — the scalar distribution functions of the engine.
 *
 * Every function takes one value and the standard-form shape parameters as
 * doubles by value and returns a double.  Location, scale and support are
 * the caller's business (the vectorised dispatch screens them); these
 * functions only guarantee that they return: NaN in gives NaN out and no
 * loop runs without a bound.  The exported names are the engine's
 * programming interface for distributions, reached by other deliverables.
 *
 * The incomplete gamma, beta and normal integrals and their inverses that
 * the scalar functions rest on are declared in the `vdist` namespace; they
 * are shared between the files of this folder and its unit tests; nothing
 * reaches them by name.
 */
#ifndef VOREL_STATS_DISTRIBUTIONS_DISTRIBUTIONS_H
#define VOREL_STATS_DISTRIBUTIONS_DISTRIBUTIONS_H

#ifdef __cplusplus
#include <emmintrin.h>

#include <cmath>

/* erf and erfc of two values at a time from the C library's vector math
 * library (libmvec): its SSE4.1 code where the processor has that, else
 * the scalar functions lane by lane.  Each lane's value depends on that
 * lane's argument alone, so one value in both lanes gives what a pair
 * gives it: the normal integral is the same for one value and in vectors. */
extern "C" __m128d _ZGVbN2v_erf(__m128d);
extern "C" __m128d _ZGVbN2v_erfc(__m128d);
#endif

#include "core/s_types.h"
#include "core/evaluator/errors.h"

/* ---- normal integral and density, log-space arithmetic, settings ------ */
S_EXPORT double S_pnorm(double z);
S_EXPORT double S_pnorm_ex(int lower, int log_p, double x, double mean, double sd);
S_EXPORT void S_pnorm_ex_ptr(double *x, double *mean, double *sd, s_int *lower, s_int *log_p,
                             double *result);
S_EXPORT double S_dnorm(double z);
S_EXPORT double S_dnorm_log(double z);
S_EXPORT void S_log_upper_pnorm_asymptotic(double *z, s_int *n);
S_EXPORT double S_logspace_add(double lx, double ly);
S_EXPORT double S_logspace_subtract(double lx, double ly);
S_EXPORT void s_set_gamma_normal_approx_min_df(double *v);
S_EXPORT void s_set_invibeta_params(s_int *nbisect, s_int *nsecant, s_int *noverall);

/* ---- distribution functions ------------------------------------------ */
S_EXPORT double S_pbeta(double x, double a, double b);
S_EXPORT double S_pbeta_ex(int lower, int log_p, double x, double a, double b);
S_EXPORT double S_pcauchy(double z);
S_EXPORT double S_pchisq(double q, double df);
S_EXPORT double S_pexp(double y);
S_EXPORT double S_pf(double q, double m, double n);
S_EXPORT double S_pgamma(double x, double shape);
S_EXPORT double S_pgamma_ex(int lower, int log_p, double x, double shape);
S_EXPORT double S_plnorm(double x, double meanlog, double sdlog);
S_EXPORT double S_plogis(double z);
S_EXPORT double S_pt(double q, double df);
S_EXPORT double S_punif(double u);
S_EXPORT double S_ppois(double q, double lambda);
S_EXPORT double S_pbinom(double q, double n, double p);
S_EXPORT double S_pgeom(double q, double p);
S_EXPORT double S_pnbinom(double q, double size, double p);
S_EXPORT double S_pweibull(double y, double shape);
S_EXPORT double S_pstab(double x, double a, double b, s_evaluator *ev);

/* ---- quantile functions ---------------------------------------------- */
S_EXPORT double S_qbeta(double p, double a, double b);
S_EXPORT double S_qcauchy(double p);
S_EXPORT double S_qchisq(double p, double df);
S_EXPORT double S_qexp(double p);
S_EXPORT double S_qf(double p, double m, double n);
S_EXPORT double S_qgamma(double p, double shape);
S_EXPORT double S_qlnorm(double p, double meanlog, double sdlog);
S_EXPORT double S_qlogis(double p);
S_EXPORT double S_qnorm(double p);
S_EXPORT double S_qt(double p, double df);
S_EXPORT double S_qunif(double p);
S_EXPORT double S_qpois(double p, double lambda);
S_EXPORT double S_qbinom(double p, double n, double prob);
S_EXPORT double S_qgeom(double p, double prob);
S_EXPORT double S_qnbinom(double p, double size, double prob);
S_EXPORT double S_qweibull(double p, double shape);
S_EXPORT double S_qstab(double p, double a, double b, s_evaluator *ev);

/* ---- densities and log densities ------------------------------------- */
S_EXPORT double S_dbeta(double x, double a, double b);
S_EXPORT double S_dbeta_log(double x, double a, double b);
S_EXPORT double S_dcauchy(double z);
S_EXPORT double S_dcauchy_log(double z);
S_EXPORT double S_dchisq(double x, double df);
S_EXPORT double S_dchisq_log(double x, double df);
S_EXPORT double S_dexp(double y);
S_EXPORT double S_dexp_log(double y);
S_EXPORT double S_df(double x, double m, double n);
S_EXPORT double S_df_log(double x, double m, double n);
S_EXPORT double S_dgamma(double x, double shape);
S_EXPORT double S_dgamma_log(double x, double shape);
S_EXPORT double S_dlnorm(double x, double meanlog, double sdlog);
S_EXPORT double S_dlnorm_log(double x, double meanlog, double sdlog);
S_EXPORT double S_dlogis(double z);
S_EXPORT double S_dlogis_log(double z);
S_EXPORT double S_dt(double x, double df);
S_EXPORT double S_dt_log(double x, double df);
S_EXPORT double S_dunif(double u);
S_EXPORT double S_dunif_log(double u);
S_EXPORT double S_dpois(double x, double lambda);
S_EXPORT double S_dpois_log(double x, double lambda);
S_EXPORT double S_dbinom(double x, double n, double p);
S_EXPORT double S_dbinom_log(double x, double n, double p);
S_EXPORT double S_dgeom(double x, double p);
S_EXPORT double S_dgeom_log(double x, double p);
S_EXPORT double S_dnbinom(double x, double size, double p);
S_EXPORT double S_dnbinom_log(double x, double size, double p);
S_EXPORT double S_dweibull(double y, double shape);
S_EXPORT double S_dweibull_log(double y, double shape);
S_EXPORT double S_dstab(double x, double a, double b, s_evaluator *ev);
S_EXPORT double S_dstab_log(double x, double a, double b, s_evaluator *ev);

#ifdef __cplusplus
#define VDIST_HIDDEN
namespace vdist {

/* Integrals (incomplete gamma, beta and normal). */
VDIST_HIDDEN double igamma(double x, double a);
VDIST_HIDDEN double igamma_ex(int lower, int log_p, double x, double a);
/* igamma_ex over x[0..n) with one shape a, into res: the same values. */
VDIST_HIDDEN void igamma_ex_many(int lower, int log_p, const double *x, double a, double *res,
                                 long n);
VDIST_HIDDEN double igamma_normal(int lower, int log_p, double x, double a);
VDIST_HIDDEN double dgamma(double x, double a);
VDIST_HIDDEN double dgamma_log(double x, double a);
VDIST_HIDDEN double dgamma_exact(double x, double a);
VDIST_HIDDEN double dgamma_exact_log(double x, double a);
VDIST_HIDDEN double dgamma_normal(double x, double a);
VDIST_HIDDEN double dgamma_normal_log(double x, double a);
VDIST_HIDDEN double ibeta(double x, double a, double b);
VDIST_HIDDEN double ibeta_log(double x, double a, double b);
VDIST_HIDDEN double beta_log_density(double x, double a, double b);
VDIST_HIDDEN double beta_log_kernel(double x, double y, double a, double b);
/* The same from x and its complement y = 1 - x (so a y near 0 keeps its
 * digits); with lower clear, the upper tail 1 - I_x(a, b). */
VDIST_HIDDEN double ibeta2(int lower, double x, double y, double a, double b);
VDIST_HIDDEN double ibeta_log2(int lower, double x, double y, double a, double b);
/* The C library's erf and erfc of one value (see above). */
inline double lib_erf(double x) { return _mm_cvtsd_f64(_ZGVbN2v_erf(_mm_set1_pd(x))); }
inline double lib_erfc(double x) { return _mm_cvtsd_f64(_ZGVbN2v_erfc(_mm_set1_pd(x))); }
/* Standard normal distribution function over the C library's erf/erfc:
 * (erf(z/sqrt 2) + 1)/2 above 0, erfc(z/(-sqrt 2))/2 below, 0.5 at 0.
 * Inline: it is the whole of pnorm and the test of every normal quantile. */
inline double igauss(double z) {
  if (z == 0) return 0.5;
  if (z > 0) return (lib_erf(z / 1.4142135623730951) + 1) / 2;
  return lib_erfc(z / (-1.4142135623730951)) / 2;
}
/* igauss(z) from w = z / (-sqrt 2), the division done beforehand (in the
 * lanes of a vector): the same calls with the same arguments, hence the
 * same value.  -w is z/sqrt 2 exactly (a quotient's rounding does not
 * depend on the signs), and z = 0 gives w = -0 and erfc(-0)/2 = 0.5. */
inline double igauss_w(double w) {
  if (w < 0) return (lib_erf(-w) + 1) / 2;
  return lib_erfc(w) / 2;
}
/* igauss_w of w[0..n) in place, two at a time: a pair of one sign takes one
 * call, a pair of both signs both calls and each lane its own (the lanes
 * do the scalar arithmetic: negation, + 1, / 2). */
inline void igauss_w_many(double *w, long n) {
  const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1), half = _mm_set1_pd(0.5);
  const __m128d sign = _mm_set1_pd(-0.0);
  long i = 0;
  for (; i + 2 <= n; i += 2) {
    const __m128d v = _mm_loadu_pd(w + i);
    const int neg = _mm_movemask_pd(_mm_cmplt_pd(v, zero));
    __m128d r;
    if (neg == 0) {
      r = _mm_mul_pd(_ZGVbN2v_erfc(v), half);
    } else {
      const __m128d lo = _mm_mul_pd(_mm_add_pd(_ZGVbN2v_erf(_mm_xor_pd(v, sign)), one), half);
      if (neg == 3) {
        r = lo;
      } else {
        const __m128d hi = _mm_mul_pd(_ZGVbN2v_erfc(v), half);
        const __m128d m = _mm_cmplt_pd(v, zero);
        r = _mm_or_pd(_mm_and_pd(m, lo), _mm_andnot_pd(m, hi));
      }
    }
    _mm_storeu_pd(w + i, r);
  }
  for (; i < n; i++) w[i] = igauss_w(w[i]);
}
VDIST_HIDDEN double log_upper_pnorm_asymptotic(double z);

/* Inverses. */
VDIST_HIDDEN double invigauss_quick(double p);
VDIST_HIDDEN double invigauss(double p);
/* invigauss(p[i]) into x[i] (a + invigauss(p[i]) b when placed) for i < n;
 * true when every p[i] is inside (0, 1), so that no probability needed
 * screening. */
VDIST_HIDDEN bool invigauss_many(const double *p, double *x, long n);
VDIST_HIDDEN bool invigauss_many_placed(const double *p, double *x, long n, double a, double b);
/* The lane width of invigauss_many's kernels: 4 where the processor has
 * AVX2, else 2.  set_normal_lanes(w) picks 2 or 4 (4 only where AVX2 is
 * there; 0 for the processor's own choice) and returns the width then in
 * use; normal_wide_values counts the elements the four-lane kernels took. */
VDIST_HIDDEN int normal_lanes();
VDIST_HIDDEN int set_normal_lanes(int w);
VDIST_HIDDEN long normal_wide_values();
VDIST_HIDDEN double invibeta_quick(double p, double a, double b);
VDIST_HIDDEN double invibeta(double p, double a, double b);
VDIST_HIDDEN double invibeta_upper(double p, double a, double b);
VDIST_HIDDEN double invigamma(double p, double shape);

/* Small helpers shared by the folder. */
inline double fmin(double a, double b) { return a < b ? a : b; }
inline double fmax(double a, double b) { return a > b ? a : b; }
inline s_int max(s_int a, s_int b) { return b >= a ? b : a; }

/* The NA bit pattern of doubles and a test for it. */
VDIST_HIDDEN double na_real();
VDIST_HIDDEN bool is_na_real(double v);

/* x log(x/m) + m - x for x, m > 0, given d = x - m as well (its exact
 * value where the caller has it): the deviance of a count x about a mean m. */
VDIST_HIDDEN double deviance_of(double x, double m, double d);

/* Upper bound on the terms of every series and continued fraction: far
 * beyond what any finite argument needs, reached only by NaN-free inputs
 * that never converge (they then return their last value). */
constexpr long kMaxTerms = 100000000L;

}  // namespace vdist
#endif

#endif
