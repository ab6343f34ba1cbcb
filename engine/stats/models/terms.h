/*
 * terms.h — the formula-term routines reached by name through .C.
 */
#ifndef VOREL_STATS_MODELS_TERMS_H
#define VOREL_STATS_MODELS_TERMS_H

#include "core/memory/object.h"

S_EXPORT void terms_pass1(s_object **forms, s_int *n, s_int *size, s_int *resp);
S_EXPORT void terms_pass2(s_object **exprs, s_int *nterms, s_int *mv, s_int *codes, s_int *ne, s_int *order,
                          s_object **vars, char **labels, s_int *int_out, char **specs, s_int *nspecs,
                          s_int *sflags, s_int *resp, s_int *neg);
S_EXPORT void un_abbrev(s_object **expr, char **abb, char **full, s_int *n);
S_EXPORT void good_fit(s_int *factors, s_int *k, s_int *rest, s_int *order, s_int *n);
S_EXPORT void bit_generate(s_int *bits, s_int *end, s_int *nf, s_int *top);
S_EXPORT void bit_xpd(s_int *bits, s_int *count, s_int *out, s_int *nf);
S_EXPORT void ems_coef(double *m, s_int *bits, double *coef, s_int *n);

/* good_fit for C callers: the term number (from 1), -(v+1) for variable v, or 0. */
long models_good_fit(const s_int *factors, long k, const s_int *rest, const s_int *order, long n);

#endif
