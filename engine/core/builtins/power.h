/*
 * power.h — the real and complex power, the complex inverse trigonometric
 * functions, the real inverse hyperbolic functions, rounding to significant
 * digits, and the complex array routines reached by name.
 */
#ifndef VOREL_CORE_BUILTINS_POWER_H
#define VOREL_CORE_BUILTINS_POWER_H

#include "core/memory/object.h"

#ifndef S_EXPORT_VAR
#define S_EXPORT_VAR extern __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* 2 after a Power whose result is undefined, else 0. */
S_EXPORT_VAR int power_na;
/* Raised when a complex power met 0 to a negative power (NA generated). */
S_EXPORT_VAR int na_flag;

S_EXPORT double Power(double x, double y);
S_EXPORT void Cpower(s_complex_struct *result, const s_complex_struct *x,
                     const s_complex_struct *y, struct s_evaluator *ev);
S_EXPORT void Casin(s_complex_struct *z);
S_EXPORT void Cacos(s_complex_struct *z);
S_EXPORT void Catan(s_complex_struct *z);
S_EXPORT double Sasinh(double x);
S_EXPORT double Sacosh(double x);
S_EXPORT double Satanh(double x);
S_EXPORT double signif(long digits, double x);

S_EXPORT void cx_re(s_complex_struct *z, s_int *n, double *out);
S_EXPORT void cx_im(s_complex_struct *z, s_int *n, double *out);
S_EXPORT void cx_mod(s_complex_struct *z, s_int *n, double *out);
S_EXPORT void cx_arg(s_complex_struct *z, s_int *n, double *out);
S_EXPORT void cx_conj(s_complex_struct *z, s_int *n, double *unused);
S_EXPORT void cx_mat_mul(s_complex_struct *x, s_complex_struct *y, s_complex_struct *z,
                         s_int *nrow, s_int *ncol, s_int *ninner);
S_EXPORT void cx_mean_sweep(s_complex_struct *z, s_int *nrow, s_int *ncol);

#ifdef __cplusplus
}
#endif

#endif
