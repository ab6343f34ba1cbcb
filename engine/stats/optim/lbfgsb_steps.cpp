/*
 * lbfgsb_steps.cpp — the numerical steps of L-BFGS-B on the compact
 * limited-memory representation B = theta I - W M W', W = [Y, theta S]:
 * the generalized Cauchy point along the projected steepest-descent path,
 * the free and active sets at that point, the direct primal subspace step
 * backtracked into the box, and the upkeep of the small matrices.
 *
 * With D = diag(s_i'y_i) and L the strictly lower part of S'Y, the middle
 * matrix is M = [[-D, L'], [L, theta S'S]]^-1.  M v is found by block
 * elimination through T = theta S'S + L D^-1 L', whose Cholesky factor is
 * kept in WT.  The subspace step needs N = M^-1 - W'ZZ'W / theta over the
 * free variables Z; its first block is negative definite, so WN keeps the
 * factor R of P = D + Y_F'Y_F / theta, C = R^-T N12 and the factor of the
 * Schur complement N22 + C'C.  Failures of a factorisation or a zero pivot
 * come back as info; nothing here raises an error.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/connections/newio.h"
#include "stats/linalg/linpack_chol.h"
#include "stats/linalg/linpack_qr.h"
#include "stats/optim/lbfgsb_internal.h"

namespace vorel_optim {

namespace {

const double epsmch = 2.220446049250313e-16;

inline s_int ptr(s_int head, s_int j, s_int m) { return (head + j) % m; }

double dot(const double *a, const double *b, s_int n) {
  double s = 0.0;
  for (s_int i = 0; i < n; i++) s += a[i] * b[i];
  return s;
}

// Solves R'x = b (trans) or R x = b with R upper triangular of order n,
// leading dimension ld; info nonzero on a zero pivot.
s_int trisolve(double *R, s_int ld, s_int n, double *b, bool trans) {
  if (n <= 0) return 0;
  f_int ldt = ld, nn = n, job = trans ? 11 : 1, info = 0;
  dtrsl_(R, &ldt, &nn, b, &job, &info);
  return info;
}

// Cholesky factor (upper) in place; info nonzero when not positive definite.
s_int chol(double *A, s_int ld, s_int n) {
  if (n <= 0) return 0;
  f_int lda = ld, nn = n, info = 0;
  dpofa_(A, &lda, &nn, &info);
  return info;
}

// p = M v for the 2col values v (first half for Y, second for S).
s_int bmv(lb_space &S, s_int col, const double *v, double *p) {
  if (col == 0) return 0;
  const s_int m = S.m;
  // p2 = T^-1 (v2 + L D^-1 v1)
  for (s_int i = 0; i < col; i++) {
    double s = 0.0;
    for (s_int k = 0; k < i; k++) s += S.sy[i + k * m] * v[k] / S.sy[k + k * m];
    p[col + i] = v[col + i] + s;
  }
  s_int info = trisolve(S.wt, m, col, p + col, true);
  if (info) return info;
  info = trisolve(S.wt, m, col, p + col, false);
  if (info) return info;
  // p1 = D^-1 (L' p2 - v1)
  for (s_int i = 0; i < col; i++) {
    double s = 0.0;
    for (s_int k = i + 1; k < col; k++) s += S.sy[k + i * m] * p[col + k];
    p[i] = (s - v[i]) / S.sy[i + i * m];
  }
  return 0;
}

// Row i of W = [Y, theta S] in the pairs' age order.
void wrow(lb_space &S, s_int i, double theta, s_int col, s_int head, double *w) {
  for (s_int j = 0; j < col; j++) {
    s_int pj = ptr(head, j, S.m);
    w[j] = S.wy[i + pj * S.n];
    w[col + j] = theta * S.ws[i + pj * S.n];
  }
}

void print_vector(const char *title, const double *v, s_int n) {
  S_newio_printf("%s ", title);
  for (s_int i = 0; i < n; i++) S_newio_printf("%g ", v[i]);
  S_newio_printf("\n");
}

// Heap of the first n breakpoints t (smallest on top); on iheap = 0 it is
// built first.  Then the smallest moves to position n-1 and the heap is
// restored on the first n-1, carrying `order` along.
void hpsolb(s_int n, double *t, s_int *order, s_int iheap) {
  if (iheap == 0) {
    for (s_int k = 1; k < n; k++) {  // sift each element up
      double ddum = t[k];
      s_int indxin = order[k], i = k;
      while (i > 0) {
        s_int j = (i - 1) / 2;
        if (ddum < t[j]) {
          t[i] = t[j];
          order[i] = order[j];
          i = j;
        } else {
          break;
        }
      }
      t[i] = ddum;
      order[i] = indxin;
    }
  }
  if (n > 1) {
    double out = t[0];
    s_int indxou = order[0];
    double ddum = t[n - 1];
    s_int indxin = order[n - 1];
    s_int i = 0, size = n - 1;
    for (;;) {  // sift the last element down from the top
      s_int j = 2 * i + 1;
      if (j >= size) break;
      if (j + 1 < size && t[j + 1] < t[j]) j = j + 1;
      if (t[j] < ddum) {
        t[i] = t[j];
        order[i] = order[j];
        i = j;
      } else {
        break;
      }
    }
    t[i] = ddum;
    order[i] = indxin;
    t[n - 1] = out;
    order[n - 1] = indxou;
  }
}

}  // namespace

/* The generalized Cauchy point z and c = W'(z - x) (in the work vector). */
void cauchy(lb_space &S, const double *x, const double *l, const double *u, const s_int *nbd,
            const double *g, double theta, s_int col, s_int head, s_int *nint, s_int iprint,
            double sbgnrm, s_int *info) {
  const s_int n = S.n, m = S.m;
  double *z = S.z, *d = S.d, *t = S.r;  // r is free until the subspace step
  s_int *iorder = S.indx2, *iwhere = S.iwhere;
  double *p = S.wa, *c = S.wa + 2 * m, *wbp = S.wa + 4 * m, *v = S.wa + 6 * m;
  if (sbgnrm <= 0.0) {
    if (iprint >= 0) S_newio_printf("Subgnorm = 0.  GCP = X.\n");
    for (s_int i = 0; i < n; i++) z[i] = x[i];
    return;
  }
  if (iprint >= 99) S_newio_printf("\n---------------- CAUCHY entered-------------------\n\n");
  bool bnded = true;
  s_int nfree = n, nbreak = 0, ibkmin = 0;
  double bkmin = 0.0, f1 = 0.0, tl = 0.0, tu = 0.0;
  const s_int col2 = 2 * col;
  for (s_int i = 0; i < col2; i++) p[i] = 0.0;
  for (s_int i = 0; i < n; i++) {
    double neggi = -g[i];
    if (iwhere[i] != 3 && iwhere[i] != -1) {
      bool hasl = nbd[i] == 1 || nbd[i] == 2, hasu = nbd[i] == 2 || nbd[i] == 3;
      if (hasl) tl = x[i] - l[i];
      if (hasu) tu = u[i] - x[i];
      bool xlower = hasl && tl <= 0.0, xupper = hasu && tu <= 0.0;
      iwhere[i] = 0;
      if (xlower) {
        if (neggi <= 0.0) iwhere[i] = 1;
      } else if (xupper) {
        if (neggi >= 0.0) iwhere[i] = 2;
      } else if (std::fabs(neggi) <= 0.0) {
        iwhere[i] = -3;
      }
    }
    if (iwhere[i] != 0 && iwhere[i] != -1) {
      d[i] = 0.0;
      continue;
    }
    d[i] = neggi;
    f1 -= neggi * neggi;
    for (s_int j = 0; j < col; j++) {
      s_int pj = ptr(head, j, m);
      p[j] += S.wy[i + pj * n] * neggi;
      p[col + j] += S.ws[i + pj * n] * neggi;
    }
    bool hasl = nbd[i] == 1 || nbd[i] == 2, hasu = nbd[i] == 2 || nbd[i] == 3;
    double tb;
    if (hasl && neggi < 0.0) {
      tb = tl / (-neggi);
    } else if (hasu && neggi > 0.0) {
      tb = tu / neggi;
    } else {  // no breakpoint: listed from the end
      iorder[--nfree] = i;
      if (std::fabs(neggi) > 0.0) bnded = false;
      continue;
    }
    iorder[nbreak] = i;
    t[nbreak] = tb;
    if (nbreak == 0 || tb < bkmin) {
      bkmin = tb;
      ibkmin = nbreak;
    }
    nbreak++;
  }
  if (theta != 1.0)
    for (s_int j = 0; j < col; j++) p[col + j] *= theta;
  for (s_int i = 0; i < n; i++) z[i] = x[i];
  if (nbreak == 0 && nfree == n) {  // every d is 0
    if (iprint > 100) print_vector("Cauchy X = ", z, n);
    return;
  }
  for (s_int j = 0; j < col2; j++) c[j] = 0.0;
  double f2 = -theta * f1, f2_org = f2;
  if (col > 0) {
    *info = bmv(S, col, p, v);
    if (*info) return;
    f2 -= dot(v, p, col2);
  }
  double dtm = -f1 / f2, tsum = 0.0;
  *nint = 1;
  if (iprint >= 99) S_newio_printf("There are %ld  breakpoints\n", (long)nbreak);
  bool corner = false;
  if (nbreak > 0) {
    s_int nleft = nbreak, iter = 1;
    double tj = 0.0;
    for (;;) {
      double tj0 = tj;
      s_int ibp;
      if (iter == 1) {  // the smallest breakpoint, found while scanning
        tj = bkmin;
        ibp = iorder[ibkmin];
      } else {
        if (iter == 2 && ibkmin != nbreak - 1) {  // replace the used one by the last
          t[ibkmin] = t[nbreak - 1];
          iorder[ibkmin] = iorder[nbreak - 1];
        }
        hpsolb(nleft, t, iorder, iter - 2);
        tj = t[nleft - 1];
        ibp = iorder[nleft - 1];
      }
      double dt = tj - tj0;
      if (dt != 0.0 && iprint >= 100) {
        S_newio_printf("\nPiece    %3li f1, f2 at start point %11.4e %11.4e\n", (long)*nint, f1, f2);
        S_newio_printf("Distance to the next break point =  %11.4e\n", dt);
        S_newio_printf("Distance to the stationary point =  %11.4e\n", dtm);
      }
      if (dtm < dt) break;  // the minimiser lies in this segment
      tsum += dt;
      nleft--;
      iter++;
      double dibp = d[ibp], zibp;
      d[ibp] = 0.0;
      if (dibp > 0.0) {
        zibp = u[ibp] - x[ibp];
        z[ibp] = u[ibp];
        iwhere[ibp] = 2;
      } else {
        zibp = l[ibp] - x[ibp];
        z[ibp] = l[ibp];
        iwhere[ibp] = 1;
      }
      if (iprint >= 100) S_newio_printf("Variable  %ld  is fixed.\n", (long)ibp + 1);
      if (nleft == 0 && nbreak == n) {  // the corner of the box is reached
        dtm = dt;
        corner = true;
        break;
      }
      (*nint)++;
      double dibp2 = dibp * dibp;
      f1 = f1 + dt * f2 + dibp2 - theta * dibp * zibp;
      f2 -= theta * dibp2;
      if (col > 0) {
        for (s_int j = 0; j < col2; j++) c[j] += dt * p[j];
        wrow(S, ibp, theta, col, head, wbp);
        *info = bmv(S, col, wbp, v);
        if (*info) return;
        double wmc = dot(c, v, col2), wmp = dot(p, v, col2), wmw = dot(wbp, v, col2);
        for (s_int j = 0; j < col2; j++) p[j] -= dibp * wbp[j];
        f1 += dibp * wmc;
        f2 += 2.0 * dibp * wmp - dibp2 * wmw;
      }
      f2 = std::max(epsmch * f2_org, f2);  // a floor on the curvature
      if (nleft > 0) {
        dtm = -f1 / f2;
        continue;
      }
      if (bnded) {
        f1 = f2 = 0.0;
        dtm = 0.0;
      } else {
        dtm = -f1 / f2;
      }
      break;
    }
  }
  if (!corner) {
    if (iprint >= 99) {
      S_newio_printf("\nGCP found in this segment\n");
      S_newio_printf("Piece    %3li f1, f2 at start point %11.4e %11.4e\n", (long)*nint, f1, f2);
      S_newio_printf("Distance to the stationary point =  %11.4e\n", dtm);
    }
    if (dtm <= 0.0) dtm = 0.0;
    tsum += dtm;
    for (s_int i = 0; i < n; i++) z[i] += tsum * d[i];
  }
  if (col > 0)
    for (s_int j = 0; j < col2; j++) c[j] += dtm * p[j];
  if (iprint >= 100) print_vector("Cauchy X = ", z, n);
  if (iprint >= 99) S_newio_printf("\n---------------- exit CAUCHY----------------------\n\n");
}

/* The free variables at the Cauchy point (first nfree of index) and the
 * active ones (from the end); wrk says whether the subspace matrix must be
 * formed again. */
void freev(lb_space &S, s_int *nfree, s_int *nenter, s_int *ileave, bool *wrk, bool updatd,
           bool cnstnd, s_int iprint, s_int iter) {
  const s_int n = S.n;
  s_int *index = S.index, *iwhere = S.iwhere, *indx2 = S.indx2;
  *nenter = 0;
  *ileave = n;
  if (iter > 0 && cnstnd) {
    for (s_int i = 0; i < *nfree; i++) {
      s_int k = index[i];
      if (iwhere[k] > 0) {
        indx2[--*ileave] = k;
        if (iprint >= 100) S_newio_printf("Variable %ld leaves the set of free variables\n", (long)k + 1);
      }
    }
    for (s_int i = *nfree; i < n; i++) {
      s_int k = index[i];
      if (iwhere[k] <= 0) {
        indx2[(*nenter)++] = k;
        if (iprint >= 100) S_newio_printf("Variable %ld enters the set of free variables\n", (long)k + 1);
      }
    }
    if (iprint >= 100)
      S_newio_printf("%ld variables leave; %ld variables enter\n", (long)(n - *ileave), (long)*nenter);
  }
  *wrk = *ileave < n || *nenter > 0 || updatd;
  *nfree = 0;
  s_int iact = n;
  for (s_int i = 0; i < n; i++) {
    if (iwhere[i] <= 0)
      index[(*nfree)++] = i;
    else
      index[--iact] = i;
  }
  if (iprint >= 99)
    S_newio_printf("%ld  variables are free at GCP on iteration %ld\n", (long)*nfree, (long)iter + 1);
}

/* Forms and factorises the subspace matrix over the current free set. */
void formk(lb_space &S, s_int nfree, double theta, s_int col, s_int head, s_int *info) {
  const s_int n = S.n, m = S.m, ld = 2 * m;
  double *wn = S.wn;
  const s_int *free = S.index;
  auto Y = [&](s_int i, s_int j) { return S.wy[i + ptr(head, j, m) * n]; };
  auto Sv = [&](s_int i, s_int j) { return S.ws[i + ptr(head, j, m) * n]; };
  // P = D + Y_F'Y_F / theta in the first block
  for (s_int j = 0; j < col; j++)
    for (s_int i = 0; i <= j; i++) {
      double s = 0.0;
      for (s_int k = 0; k < nfree; k++) s += Y(free[k], i) * Y(free[k], j);
      wn[i + j * ld] = s / theta + (i == j ? S.sy[i + i * m] : 0.0);
    }
  // N12(i, j) = L(j, i) - y_i,F's_j,F, kept in the upper right block
  for (s_int j = 0; j < col; j++)
    for (s_int i = 0; i < col; i++) {
      double s = 0.0;
      for (s_int k = 0; k < nfree; k++) s += Y(free[k], i) * Sv(free[k], j);
      wn[i + (col + j) * ld] = (j > i ? S.sy[j + i * m] : 0.0) - s;
    }
  // N22 = theta S_A'S_A over the active variables
  for (s_int j = 0; j < col; j++)
    for (s_int i = 0; i <= j; i++) {
      double s = 0.0;
      for (s_int k = nfree; k < n; k++) s += Sv(free[k], i) * Sv(free[k], j);
      wn[col + i + (col + j) * ld] = theta * s;
    }
  if (chol(wn, ld, col)) {
    *info = -1;
    return;
  }
  // C = R^-T N12, column by column
  for (s_int j = 0; j < col; j++)
    if (trisolve(wn, ld, col, wn + (col + j) * ld, true)) {
      *info = -1;
      return;
    }
  // Schur complement N22 + C'C
  for (s_int j = 0; j < col; j++)
    for (s_int i = 0; i <= j; i++)
      wn[col + i + (col + j) * ld] += dot(wn + (col + i) * ld, wn + (col + j) * ld, col);
  if (chol(wn + col + col * ld, ld, col)) *info = -2;
}

/* WT = the Cholesky factor of theta S'S + L D^-1 L'. */
void formt(lb_space &S, double theta, s_int col, s_int *info) {
  const s_int m = S.m;
  for (s_int j = 0; j < col; j++)
    for (s_int i = 0; i <= j; i++) {
      double s = 0.0;
      for (s_int k = 0; k < i; k++) s += S.sy[i + k * m] * S.sy[j + k * m] / S.sy[k + k * m];
      S.wt[i + j * m] = theta * S.ss[i + j * m] + s;
    }
  if (chol(S.wt, m, col)) *info = -3;
}

/* r = -Z'(B (z - x) + g) over the free variables. */
void cmprlb(lb_space &S, const double *x, const double *g, double theta, s_int col, s_int head,
            s_int nfree, bool cnstnd, s_int *info) {
  const s_int n = S.n, m = S.m;
  if (!cnstnd && col > 0) {
    for (s_int i = 0; i < n; i++) S.r[i] = -g[i];
    return;
  }
  const double *c = S.wa + 2 * m;
  double *v = S.wa + 6 * m;
  for (s_int i = 0; i < nfree; i++) {
    s_int k = S.index[i];
    S.r[i] = -theta * (S.z[k] - x[k]) - g[k];
  }
  *info = bmv(S, col, c, v);
  if (*info) {
    *info = -8;
    return;
  }
  for (s_int j = 0; j < col; j++) {
    s_int pj = ptr(head, j, m);
    double a1 = v[j], a2 = theta * v[col + j];
    for (s_int i = 0; i < nfree; i++) {
      s_int k = S.index[i];
      S.r[i] += S.wy[k + pj * n] * a1 + S.ws[k + pj * n] * a2;
    }
  }
}

/* The subspace Newton step from the Cauchy point over the free variables,
 * backtracked into the box. */
void subsm(lb_space &S, s_int nfree, const double *l, const double *u, const s_int *nbd,
           double theta, s_int col, s_int head, s_int *iword, s_int iprint, s_int *info) {
  const s_int n = S.n, m = S.m, ld = 2 * m;
  if (nfree <= 0) return;
  double *w = S.wa, *a = S.wa + 2 * m, *d = S.d;
  const s_int *free = S.index;
  // w = W'Z r, the second half scaled by theta
  for (s_int j = 0; j < col; j++) {
    s_int pj = ptr(head, j, m);
    double s1 = 0.0, s2 = 0.0;
    for (s_int i = 0; i < nfree; i++) {
      s_int k = free[i];
      s1 += S.wy[k + pj * n] * S.r[i];
      s2 += S.ws[k + pj * n] * S.r[i];
    }
    w[j] = s1;
    w[col + j] = theta * s2;
  }
  // solve N x = w by the block factors kept in WN
  for (s_int j = 0; j < col; j++) a[j] = w[j];
  if (trisolve(S.wn, ld, col, a, true)) {
    *info = -8;
    return;
  }
  for (s_int j = 0; j < col; j++) w[col + j] += dot(S.wn + (col + j) * ld, a, col);
  double *w2 = w + col;
  if (trisolve(S.wn + col + col * ld, ld, col, w2, true) ||
      trisolve(S.wn + col + col * ld, ld, col, w2, false)) {
    *info = -8;
    return;
  }
  // x1 = R^-1 (C x2 - a), into a
  for (s_int i = 0; i < col; i++) {
    double s = 0.0;
    for (s_int j = 0; j < col; j++) s += S.wn[i + (col + j) * ld] * w2[j];
    a[i] = s - a[i];
  }
  if (trisolve(S.wn, ld, col, a, false)) {
    *info = -8;
    return;
  }
  // d = (r + Y_F x1 / theta + S_F x2) / theta over the free variables
  for (s_int i = 0; i < nfree; i++) {
    s_int k = free[i];
    double s = S.r[i];
    for (s_int j = 0; j < col; j++) {
      s_int pj = ptr(head, j, m);
      s += S.wy[k + pj * n] * a[j] / theta + S.ws[k + pj * n] * w2[j];
    }
    d[i] = s / theta;
  }
  // back into the box: the largest alpha <= 1 that keeps z + alpha d feasible
  double alpha = 1.0, temp1 = 1.0;
  s_int ibd = -1;
  for (s_int i = 0; i < nfree; i++) {
    double dk = d[i];
    s_int k = free[i];
    if (nbd[k] == 0) continue;
    if (dk < 0.0 && nbd[k] <= 2) {
      double temp2 = l[k] - S.z[k];
      if (temp2 >= 0.0)
        temp1 = 0.0;
      else if (dk * alpha < temp2)
        temp1 = temp2 / dk;
    } else if (dk > 0.0 && nbd[k] >= 2) {
      double temp2 = u[k] - S.z[k];
      if (temp2 <= 0.0)
        temp1 = 0.0;
      else if (dk * alpha > temp2)
        temp1 = temp2 / dk;
    }
    if (temp1 < alpha) {
      alpha = temp1;
      ibd = i;
    }
  }
  if (alpha < 1.0) {  // the variable that stops the step goes exactly onto its bound
    double dk = d[ibd];
    s_int k = free[ibd];
    if (dk > 0.0) {
      S.z[k] = u[k];
      d[ibd] = 0.0;
    } else if (dk < 0.0) {
      S.z[k] = l[k];
      d[ibd] = 0.0;
    }
  }
  for (s_int i = 0; i < nfree; i++) S.z[free[i]] += alpha * d[i];
  *iword = alpha < 1.0 ? 1 : 0;
  (void)iprint;
}

/* Stores the new pair (s in d, y in r) and brings SY, SS and theta up to date. */
void matupd(lb_space &S, s_int *itail, s_int iupdat, s_int *col, s_int *head, double *theta,
            double rr, double dr, double stp, double dtd) {
  const s_int n = S.n, m = S.m;
  if (iupdat <= m) {
    *col = iupdat;
    *itail = (*head + iupdat - 1) % m;
  } else {
    *itail = (*itail + 1) % m;
    *head = (*head + 1) % m;
  }
  for (s_int i = 0; i < n; i++) {
    S.ws[i + *itail * n] = S.d[i];
    S.wy[i + *itail * n] = S.r[i];
  }
  *theta = rr / dr;
  if (iupdat > m)  // shift out the oldest pair
    for (s_int j = 0; j < *col - 1; j++)
      for (s_int i = 0; i < *col - 1; i++) {
        S.ss[i + j * m] = S.ss[i + 1 + (j + 1) * m];
        S.sy[i + j * m] = S.sy[i + 1 + (j + 1) * m];
      }
  s_int c1 = *col - 1;
  for (s_int j = 0; j < c1; j++) {
    s_int pj = ptr(*head, j, m);
    S.sy[c1 + j * m] = dot(S.d, S.wy + pj * n, n);
    double ss = dot(S.ws + pj * n, S.d, n);
    S.ss[j + c1 * m] = ss;
    S.ss[c1 + j * m] = ss;
  }
  S.ss[c1 + c1 * m] = stp == 1.0 ? dtd : stp * stp * dtd;
  S.sy[c1 + c1 * m] = dr;
}

}  // namespace vorel_optim
