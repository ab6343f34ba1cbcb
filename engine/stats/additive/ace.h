/*
 * ace.h — ACE and AVAS transformations and their single-precision copies
 * of the super smoother.  Data are 32-bit reals, integers 64-bit words,
 * every argument by reference.
 */
#ifndef VOREL_STATS_ADDITIVE_ACE_H
#define VOREL_STATS_ADDITIVE_ACE_H

#include <vector>

#include "core/s_types.h"

/* parameter block: trace flag, maximum iterations, nterm, span, bass, big */
struct AceParms {
  // itape above zero makes acemace_ store its iteration counts in iters. maxit bounds both the
  // predictor passes and the outer iterations. nterm is the number of recent rsq values that have
  // to agree before acemace_ stops.
  f_int itape, maxit, nterm;
  // A value of big or more marks a missing observation when the starting values are centred.
  float span, alf, big;
};
// acemace_ reads this shared block and also writes to it: an nterm above 10 is cut to 10 and stays
// so for later calls.
S_EXPORT AceParms aceparms_;
S_EXPORT float acespans_[3];
S_EXPORT float aceconsts_[3];

// x is p by n with the predictor index running fastest, while tx is n by p by ns and m is n by p +
// 1. The last entry of l belongs to the response. ierr is 0 on success.
S_EXPORT void acemace_(f_int *p, f_int *n, float *x, float *y, float *w, f_int *l,
                       float *delrsq, f_int *ns, float *tx, float *ty, float *rsq, f_int *ierr,
                       f_int *m, float *z, f_int *iters);
S_EXPORT void acescale_(f_int *p, f_int *n, float *w, double *sw, float *ty, float *tx,
                        float *eps, f_int *maxit, float *r, float *sc);
// scr needs room for seven columns of n when the type is below 4.
S_EXPORT void acesmothr_(f_int *type, f_int *n, float *x, float *y, float *w, float *smo,
                         float *scr);
S_EXPORT void acemontne_(float *x, f_int *n);
// Sorts v and carries a along. ii and jj are 1-based bounds, so acemace_ passes 1 and n.
S_EXPORT void acesort_(float *v, f_int *a, f_int *ii, f_int *jj);
S_EXPORT void acesupsmu_(f_int *n, float *x, float *y, float *w, f_int *iper, float *span,
                         float *alpha, float *smo, float *sc);
S_EXPORT void acesmooth_(f_int *n, float *x, float *y, float *w, float *span, f_int *iper,
                         float *vsmlsq, float *smo, float *acvr);

/* AVAS parameter block: trace flag, maximum iterations, nterm, span, bass */
struct AvasParms {
  f_int itape, maxit, nterm;
  float span, alf;
};
S_EXPORT AvasParms avasparms_;
S_EXPORT float avasspans_[3];
S_EXPORT float avasconsts_[3];
S_EXPORT void avas_(f_int *p, f_int *n, float *x, float *y, float *w, f_int *l, float *delrsq,
                    float *tx, float *ty, float *rsq, f_int *ierr, f_int *m, float *z,
                    float *yspan, f_int *iter, float *iters);
S_EXPORT void avbakfit_(f_int *iter, float *delrsq, float *rsq, double *sw, f_int *l, float *z,
                        f_int *m, float *x, float *r, float *tx, float *w, f_int *n, f_int *p,
                        f_int *np);
S_EXPORT void calcmu_(f_int *n, f_int *p, f_int *l, float *z, float *tx);
S_EXPORT void ctsub_(f_int *n, float *u, float *v, float *y, float *ty);
// Expects x in ascending order, with equal values next to each other, because types 5 and above
// average over runs of equal x.
S_EXPORT void smothr_(f_int *type, f_int *n, float *x, float *y, float *w, float *smo,
                      float *scr);
S_EXPORT void montne_(float *x, f_int *n);
S_EXPORT void avassort_(float *v, f_int *a, f_int *ii, f_int *jj);
S_EXPORT void avassupsmu_(f_int *n, float *x, float *y, float *w, f_int *iper, float *span,
                          float *alpha, float *smo, float *sc);
// The sign of iper matters: acvr is filled for a positive value and left untouched for a negative
// one, so a caller that passes a negative iper may give a dummy address.
S_EXPORT void avassmooth_(f_int *n, float *x, float *y, float *w, float *span, f_int *iper,
                          float *vsmlsq, float *smo, float *acvr);
S_EXPORT void rlsmo_(float *x, float *y, float *w, float *span, float *dof, f_int *n,
                     float *smo, float *rss, float *scr);
S_EXPORT void smth_(float *x, float *y, float *w, float *span, float *dof, f_int *n,
                    f_int *cross, float *smo, float *s0, float *rss, float *scr);

namespace vace {
void smooth(f_int n, const float *x, const float *y, const float *w, float span, f_int iper,
            float vsmlsq, float *smo, float *acvr);
// Spans and constants arrive as arguments here, whereas avassupsmu_ works from avasspans_ and
// avasconsts_.
void supsmu(f_int n, const float *x, const float *y, const float *w, f_int iper, float span,
            float alpha, float *smo, float *sc, const float *spans, const float *consts);
}  // namespace vace

#endif
