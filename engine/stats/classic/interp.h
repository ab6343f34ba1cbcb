/*
 * interp.h — the steps the two scattered-data interpolation drivers share:
 * triangulation, exchange test, nearest neighbours and point location
 * (triangulation.cpp), used by idbvip_ and idsfft_ (interp.cpp).
 */
#ifndef VOREL_STATS_CLASSIC_INTERP_H
#define VOREL_STATS_CLASSIC_INTERP_H

#include "core/s_types.h"

namespace vclassic {
bool in_region(const float *xd, const float *yd, f_int nt, const f_int *ipt, f_int nl,
               const f_int *ipl, f_int iti, double x, double y);
}

void idtang_(f_int *ndp, float *xd, float *yd, f_int *nt, f_int *ipt, f_int *nl, f_int *ipl,
             f_int *iwl, f_int *iwp, float *wk);
f_int idxchg_(const float *x, const float *y, f_int *i1, f_int *i2, f_int *i3, f_int *i4);
void idcldp_(f_int *ndp, float *xd, float *yd, f_int *ncp, f_int *ipc);
void idlctn_(f_int *ndp, float *xd, float *yd, f_int *nt, f_int *ipt, f_int *nl, f_int *ipl,
             float *xii, float *yii, f_int *iti, f_int *iwk, float *wk);

#endif
