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

// The iteration's state, loaded from and stored into the save arrays.
struct lb_state {
  bool prjctd, cnstnd, boxed, updatd;
  s_int nintol, iback, nskip, head, col, itail, iter, iupdat, nint, nfgv, info, ifun, iword, nfree,
      nact, ileave, nenter, k;
  double theta, fold, tol, dnorm, gd, stpmx, sbgnrm, stp, gdold, dtd;

  void load(const s_int *lsave, const s_int *isave, const double *dsave) {
    prjctd = lsave[0];
    cnstnd = lsave[1];
    boxed = lsave[2];
    updatd = lsave[3];
    const s_int *v = isave + 21;
    nintol = v[0];
    k = v[1];
    iback = v[2];
    nskip = v[3];
    head = v[4];
    col = v[5];
    itail = v[6];
    iter = v[7];
    iupdat = v[8];
    nint = v[10];
    nfgv = v[12];
    info = v[13];
    ifun = v[14];
    iword = v[15];
    nfree = v[16];
    nact = v[17];
    ileave = v[18];
    nenter = v[19];
    theta = dsave[0];
    fold = dsave[1];
    tol = dsave[2];
    dnorm = dsave[3];
    gd = dsave[10];
    stpmx = dsave[11];
    sbgnrm = dsave[12];
    stp = dsave[13];
    gdold = dsave[14];
    dtd = dsave[15];
  }
  void store(s_int *lsave, s_int *isave, double *dsave) const {
    lsave[0] = prjctd;
    lsave[1] = cnstnd;
    lsave[2] = boxed;
    lsave[3] = updatd;
    s_int *v = isave + 21;
    v[0] = nintol;
    v[1] = k;
    v[2] = iback;
    v[3] = nskip;
    v[4] = head;
    v[5] = col;
    v[6] = itail;
    v[7] = iter;
    v[8] = iupdat;
    v[10] = nint;
    v[12] = nfgv;  // entry 34: the number of evaluations of f and g
    v[13] = info;
    v[14] = ifun;
    v[15] = iword;
    v[16] = nfree;
    v[17] = nact;
    v[18] = ileave;
    v[19] = nenter;
    dsave[0] = theta;
    dsave[1] = fold;
    dsave[2] = tol;
    dsave[3] = dnorm;
    dsave[4] = 2.220446049250313e-16;  // machine precision
    for (int i = 5; i < 10; i++) dsave[i] = 0.0;  // time accounts, always zero
    dsave[10] = gd;
    dsave[11] = stpmx;
    dsave[12] = sbgnrm;
    dsave[13] = stp;
    dsave[14] = gdold;
    dsave[15] = dtd;
  }
  // Discards the correction pairs.
  void reset_memory() {
    info = 0;
    col = 0;
    head = 0;
    theta = 1.0;
    iupdat = 0;
    updatd = false;
  }
};

/* The line search of one iteration along S.d from x (saved in S.t, with g
 * in S.r).  It sets task to "FG_LNSRCH" with the next trial in x, or to
 * "NEW_X" when the search is done; st.info becomes -4 when d is not a
 * descent direction and -10 when dcsrch refuses its input, and the caller
 * then treats the search as failed. */
void lnsrlb(lb_space &S, lb_state &st, double *x, const double *l, const double *u,
            const s_int *nbd, double *f, double *g, char *task, char *csave, s_int *isave,
            double *dsave, double *xstep);

}  // namespace vorel_optim

#endif
