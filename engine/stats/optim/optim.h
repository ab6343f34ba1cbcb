/*
 * optim.h — the .Call entries of general-purpose optimisation: optim runs
 * one of five minimisers on an objective written in S, optimhess
 * differences the gradient for a Hessian estimate.
 */
#ifndef VOREL_STATS_OPTIM_OPTIM_H
#define VOREL_STATS_OPTIM_OPTIM_H

#include "core/memory/object.h"

S_EXPORT s_object *optim(s_object *par, s_object *fn, s_object *gr, s_object *method,
                         s_object *control, s_object *lower, s_object *upper, s_object *frame);
S_EXPORT s_object *optimhess(s_object *par, s_object *fn, s_object *gr, s_object *control,
                             s_object *frame);

#endif
