/*
 * dispatch.h — the internal routines of the distribution functions and of
 * sampling, reached through .Internal with the distribution code as the
 * routine index (1 beta, 2 Cauchy, 3 chi-square, 4 exponential, 5 F,
 * 6 gamma, 7 log-normal, 8 logistic, 9 normal, 10 stable, 11 t, 12 uniform,
 * 13 Poisson, 14 binomial, 15 geometric, 16 negative binomial, 17 Weibull).
 */
#ifndef VOREL_STATS_DISTRIBUTIONS_DISPATCH_H
#define VOREL_STATS_DISTRIBUTIONS_DISPATCH_H

#include "core/memory/object.h"
#include "core/s_types.h"

S_EXPORT s_object *S_pfuns(s_object *call, s_object *args, struct s_evaluator *ev);
S_EXPORT s_object *S_qfuns(s_object *call, s_object *args, struct s_evaluator *ev);
S_EXPORT s_object *S_dfuns(s_object *call, s_object *args, struct s_evaluator *ev);
S_EXPORT s_object *S_rfuns(s_object *call, s_object *args, struct s_evaluator *ev);
S_EXPORT s_object *S_sample(s_object *call, s_object *args, struct s_evaluator *ev);

#endif
