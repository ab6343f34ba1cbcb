/*
 * lbfgsb_internal.h — the pieces of L-BFGS-B shared between its source
 * files: the line search, the numerical steps on the limited-memory
 * matrices, and the reverse-communication entry.
 */
#ifndef VOREL_STATS_OPTIM_LBFGSB_INTERNAL_H
#define VOREL_STATS_OPTIM_LBFGSB_INTERNAL_H

#include "core/s_types.h"

S_EXPORT void setulb(s_int n, s_int m, double *x, double *l, double *u, s_int *nbd, double *f,
                     double *g, double factr, double *pgtol, double *wa, s_int *iwa, char *task,
                     s_int iprint, s_int *lsave, s_int *isave, double *dsave);

namespace vorel_optim {

void dcsrch(double f, double g, double *stp, double ftol, double gtol, double xtol, double stpmin,
            double stpmax, char *status, s_int *isave, double *dsave);
void dcstep(double *stx, double *fx, double *dx, double *sty, double *fy, double *dy, double *stp,
            double fp, double dp, bool *brackt, double stpmin, double stpmax);

/* The limited-memory matrices and work vectors of one run (views into the
 * caller's workspace).  Pairs are kept in WS and WY cyclically from head;
 * SY, SS and WT are m by m and WN, SND 2m by 2m, column-major, indexed by
 * the pairs' age (0 the oldest). */
struct lb_space {
  s_int n, m;
  double *ws, *wy, *sy, *ss, *wt, *wn, *snd, *z, *r, *d, *t, *wa;
  s_int *index, *iwhere, *indx2;
};

void cauchy(lb_space &S, const double *x, const double *l, const double *u, const s_int *nbd,
            const double *g, double theta, s_int col, s_int head, s_int *nint, s_int iprint,
            double sbgnrm, s_int *info);
void freev(lb_space &S, s_int *nfree, s_int *nenter, s_int *ileave, bool *wrk, bool updatd,
           bool cnstnd, s_int iprint, s_int iter);
void formk(lb_space &S, s_int nfree, double theta, s_int col, s_int head, s_int *info);
void formt(lb_space &S, double theta, s_int col, s_int *info);
void cmprlb(lb_space &S, const double *x, const double *g, double theta, s_int col, s_int head,
            s_int nfree, bool cnstnd, s_int *info);
void subsm(lb_space &S, s_int nfree, const double *l, const double *u, const s_int *nbd,
           double theta, s_int col, s_int head, s_int *iword, s_int iprint, s_int *info);
void matupd(lb_space &S, s_int *itail, s_int iupdat, s_int *col, s_int *head, double *theta,
            double rr, double dr, double stp, double dtd);

}  // namespace vorel_optim

#endif
