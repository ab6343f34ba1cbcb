/*
 * lo.cpp — the local-regression (loess) smoother of an additive-model
 * term.  The term's observations are collapsed onto their distinct design
 * points; loess is fitted to the weighted mean responses there, and what
 * the weighted projection on an intercept and the term's polynomial
 * columns does not explain is handed back as the term's nonlinear part,
 * with its degrees of freedom and pointwise variance factors.
 *
 * A set-up call (iteration number 1 or less) builds everything the later
 * calls reuse: the distinct points, the packed weights and their roots,
 * the QR factor of the weighted polynomial part, and the loess tree and
 * vertices inside iv and v.  Later calls only refit new responses.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/interface/arg_check.h"
#include "stats/additive/additive.h"
#include "stats/additive/gam.h"
#include "stats/linalg/dqrls.h"
#include "stats/linalg/linpack_qr.h"
#include "stats/smoothing/loess.h"

// The smoother proper; every array is the caller's (see additive.h).
void lo2_(double *x, double *y, double *w, f_int *n_, f_int *d_, f_int *p_, f_int *nvmax,
          double *span, f_int *degree, f_int *match, f_int *nef_, f_int *iter, double *dof,
          double *s, double *var, double *beta, double *xin, double *wbar, double *sqwbar,
          double *isqwbar, double *qr, f_int *rank, f_int *pivot, double *qraux, f_int *iv,
          f_int *liv, f_int *lv, double *v, double *diagl, double *sbar, double *ybar,
          double *work) {
  const f_int n = *n_, d = *d_, p = *p_, nef = *nef_;
  const f_int p1 = p + 1;
  const bool setup = *iter <= 1;
  if (setup) {
    pack_(n_, nef_, match, w, wbar);
    for (f_int m = 0; m < nef; ++m) {
      if (wbar[m] > 0) {
        sqwbar[m] = std::sqrt(wbar[m]);
        isqwbar[m] = 1 / sqwbar[m];
      } else {
        sqwbar[m] = 1e-5;  // a row that still takes part in the projection, faintly
        isqwbar[m] = 1e5;
      }
    }
    for (f_int i = 0; i < n; ++i) {
      const f_int m = match[i] - 1;
      if (m >= nef) continue;  // left out of the smoother
      for (f_int j = 0; j < d; ++j) xin[m + j * nef] = x[i + j * n];
      for (f_int j = d; j < p; ++j) qr[m + (j + 1) * nef] = x[i + j * n];
    }
    for (f_int m = 0; m < nef; ++m) {
      qr[m] = sqwbar[m];
      for (f_int j = 0; j < d; ++j) qr[m + (j + 1) * nef] = xin[m + j * nef] * sqwbar[m];
      for (f_int j = d; j < p; ++j) qr[m + (j + 1) * nef] *= sqwbar[m];
    }
    for (f_int c = 0; c < p1; ++c) pivot[c] = c + 1;
    double tol = 1e-7;
    f_int ld = nef, cols = p1;
    std::vector<double> qwork(2 * static_cast<size_t>(p1));
    dqrdca_(qr, &ld, nef_, &cols, qraux, pivot, qwork.data(), rank, &tol);
    f_int version = 106, setlf = *iter == 1 ? 1 : 0;
    lowesd_(&version, iv, liv, lv, v, d_, nef_, span, degree, nvmax, &setlf);
    v[1] = *span / 5;  // cell size 0.2 of the span
  }
  for (f_int i = 0; i < n; ++i) work[i] = y[i] * w[i];
  pack_(n_, nef_, match, work, ybar);
  for (f_int m = 0; m < nef; ++m) ybar[m] *= isqwbar[m] * isqwbar[m] * (wbar[m] > 0 ? 1 : 0);
  if (setup) {
    f_int infl = 1;
    lowesb_(xin, ybar, wbar, diagl, &infl, iv, liv, lv, v);
  } else {
    lowesr_(ybar, iv, liv, lv, v);
  }
  lowese_(iv, liv, lv, v, nef_, xin, sbar);
  for (f_int m = 0; m < nef; ++m) sbar[m] *= sqwbar[m];
  {
    f_int ld = nef, job = 110, info = 0;
    std::vector<double> coef(p1);
    dqrsl_(qr, &ld, nef_, rank, qraux, sbar, nullptr, sbar, coef.data(), sbar, nullptr, &job,
           &info);
    if (setup)
      for (f_int c = 0; c < p1; ++c) beta[c] = c < *rank ? coef[c] : 0;
  }
  for (f_int m = 0; m < nef; ++m) sbar[m] *= isqwbar[m];
  if (setup) {
    // Leverage of the nonlinear part: the loess leverage less that of the
    // projection, the squared rows of Q's first columns.
    for (f_int c = 0; c < p1; ++c) {
      if (c >= *rank) break;  // columns past the rank are not part of the projection
      for (f_int m = 0; m < nef; ++m) work[m] = m == c ? 1 : 0;
      f_int ld = nef, job = 10000, info = 0;
      dqrsl_(qr, &ld, nef_, rank, qraux, work, var, nullptr, nullptr, nullptr, nullptr, &job,
             &info);
      for (f_int m = 0; m < nef; ++m) diagl[m] -= var[m] * var[m];
    }
    double df = 0;
    for (f_int m = 0; m < nef; ++m) {
      diagl[m] = wbar[m] > 0 ? diagl[m] / wbar[m] : 0;
      df += diagl[m] * wbar[m];
    }
    *dof = df;
    unpack_(n_, nef_, match, diagl, var);
    std::vector<double> copy(beta, beta + p1);
    for (f_int c = 0; c < p1; ++c) beta[pivot[c] - 1] = copy[c];
  }
  unpack_(n_, nef_, match, sbar, s);
}

// Cuts the scratch of lo2_ out of one work array.
void lo1_(double *x, double *y, double *w, f_int *n, f_int *d, f_int *p, f_int *nvmax,
          double *span, f_int *degree, f_int *match, f_int *nef, f_int *iter, double *dof,
          double *s, double *var, double *beta, double *xin, double *wbar, double *sqwbar,
          double *isqwbar, double *qr, f_int *rank, f_int *pivot, double *qraux, f_int *iv,
          f_int *liv, f_int *lv, double *v, double *work) {
  const f_int m = *nef;
  lo2_(x, y, w, n, d, p, nvmax, span, degree, match, nef, iter, dof, s, var, beta, xin, wbar,
       sqwbar, isqwbar, qr, rank, pivot, qraux, iv, liv, lv, v, work, work + m + 1,
       work + 2 * m + 2, work + 3 * m + 3);
}

// One complete fit of one term, every piece cut from the caller's work.
void lo0_(double *x, double *y, double *w, f_int *n, f_int *d, f_int *p, f_int *nvmax,
          double *span, f_int *degree, f_int *match, f_int *nef, double *dof, double *s,
          double *var, double *beta, f_int *iv, f_int *liv, f_int *lv, double *v,
          double *work) {
  {
    const s_arg_check check("lo0");
    const double nn = check.size(n, "n"), dd = check.size(d, "d"), pp = check.size(p, "p");
    const double m = check.size(nef, "nef");
    check.size(nvmax, "nvmax");
    check(x, nn * pp, "x");
    check(y, nn, "y");
    check(w, nn, "w");
    check(span, 1, "span");
    check(degree, 1, "degree");
    check(match, nn, "match");
    check(dof, 1, "dof");
    check(s, nn, "s");
    check(var, nn, "var");
    check(beta, pp + 1, "beta");
    check(iv, check.size(liv, "liv"), "iv");
    check(v, check.size(lv, "lv"), "v");
    // the term's pieces, then the smoother's three vectors and its scratch
    check(work, (dd + pp + 4) * m + 2 * pp + 3 + 3 * (m + 1) + std::max(nn, pp + 1), "work");
    if (*d > *p) S_error("lo0: argument d is %ld, it must be at most p (%ld)", (long)*d, (long)*p);
    for (long i = 0; i < *n; ++i)
      if (match[i] < 1)
        S_error("lo0: argument match holds %ld at %ld, it must be at least 1", (long)match[i], i + 1);
  }
  const f_int m = *nef, dd = *d, pp = *p;
  f_int rank = 0, iter = 0;
  double *xin = work, *wbar = work + dd * m, *sqwbar = work + (dd + 1) * m + 1,
         *isqwbar = work + (dd + 2) * m + 1, *qr = work + (dd + 3) * m + 1;
  // The pivot shares the double work: one 64-bit integer per slot.
  f_int *pivot = reinterpret_cast<f_int *>(work + (dd + pp + 4) * m + 1);
  double *qraux = work + (dd + pp + 4) * m + pp + 2;
  double *rest = work + (dd + pp + 4) * m + 2 * pp + 3;
  lo1_(x, y, w, n, d, p, nvmax, span, degree, match, nef, &iter, dof, s, var, beta, xin, wbar,
       sqwbar, isqwbar, qr, &rank, pivot, qraux, iv, liv, lv, v, rest);
}
