/*
 * pyears.h — person-years and expected survival against tables of rates.
 *
 * A multi-way table is described by its number of dimensions, fac (0 a
 * continuous dimension that grows with follow-up time, 1 a fixed factor,
 * f >= 2 a continuous dimension whose entries each cover f cut intervals
 * with linear interpolation between them), dims (entries per dimension) and
 * the cut points of the continuous dimensions, one block after another.
 * The entry points are reached through .C; S_pystep is their step routine.
 */
#ifndef VOREL_STATS_SURVIVAL_PYEARS_H
#define VOREL_STATS_SURVIVAL_PYEARS_H

#include "core/s_types.h"

// How long (at most `step`) a subject at position `data` stays in its cell,
// and which cell: index (-1 outside the table when edge is 0), with index2
// and wt for a rate interpolated between two entries.
S_EXPORT double S_pystep(int nd, int *index, int *index2, double *wt, double *data,
                         s_int *fac, s_int *dims, double **cuts, double step, int edge);

S_EXPORT void S_pyears1(s_int *sn, s_int *sny, s_int *sdoevent, double *sy, double *wt,
                        s_int *sedim, s_int *efac, s_int *edims, double *secut,
                        double *expect, double *sedata, s_int *sodim, s_int *ofac,
                        s_int *odims, double *socut, s_int *smethod, double *sodata,
                        double *pyears, double *pn, double *pcount, double *pexpect,
                        double *offtable);

S_EXPORT void S_pyears2(s_int *sn, s_int *sny, s_int *sdoevent, double *sy, double *wt,
                        s_int *sodim, s_int *ofac, s_int *odims, double *socut,
                        double *sodata, double *pyears, double *pn, double *pcount,
                        double *offtable);

S_EXPORT void S_pyears3(s_int *sdeath, s_int *sn, s_int *sedim, s_int *efac, s_int *edims,
                        double *secut, double *expect, double *sx, double *y, s_int *sntime,
                        s_int *sngrp, double *times, double *esurv, s_int *nsurv);

S_EXPORT void S_survexp2(s_int *sntime, s_int *times, s_int *dims, s_int *agecut,
                         s_int *yearcut, float *rates, s_int *sn, s_int *entry, s_int *birth,
                         s_int *sex, double *work, s_int *sncurve, s_int *smethod,
                         double *surv);

#endif
