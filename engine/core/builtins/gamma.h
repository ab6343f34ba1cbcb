/*
 * gamma.h — log-gamma of real arguments with the sign on the side, and the
 * gamma and log-gamma functions of complex arguments.
 */
#ifndef VOREL_CORE_BUILTINS_GAMMA_H
#define VOREL_CORE_BUILTINS_GAMMA_H

#include "core/memory/object.h"

#ifndef S_EXPORT_VAR
#define S_EXPORT_VAR extern __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Sign (1 or -1) of gamma at the last real argument of S_lgamma. */
S_EXPORT_VAR int SignGam;

/* log |gamma(x)|, setting SignGam. */
S_EXPORT double S_lgamma(double x);
/* The same; *sign (when not null) receives SignGam. */
S_EXPORT double S_lgamma_sign(double x, s_int *sign);
/* The same for callers with the Fortran convention. */
S_EXPORT double tovanlgamma_(double *x);
/* z replaced by log gamma(z), imaginary part in (-pi, pi]. */
S_EXPORT void Clgamma(s_complex_struct *z);
/* z replaced by gamma(z). */
S_EXPORT void Cgamma(s_complex_struct *z);

#ifdef __cplusplus
}
#endif

#endif
