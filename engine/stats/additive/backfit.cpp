/*
 * backfit.cpp — fitting additive models by backfitting, inside an outer
 * local-scoring loop whose reweighting step is S code (gam_callback.cpp).
 *
 * The parametric part is a weighted least-squares fit on the rows of x
 * times the square roots of the weights, decomposed once per outer
 * iteration by dqrdca_ and reused through the backfitting sweeps.  Each
 * smooth term is refitted in turn to its partial residuals: smoothing
 * splines (splsm_) in backf1_, local regression (lo1_) in baklo0_.  The
 * sweeps stop when the weighted change of the smooth fits is small
 * against the size of the additive predictor, or at the iteration limit.
 *
 * Coefficients of columns the decomposition left out (rank deficiency)
 * are 0, so predictions at zero-weight observations stay finite.
 */
#include <cmath>
#include <vector>

#include "core/interface/arg_check.h"
#include "core/evaluator/errors.h"
#include "stats/additive/additive.h"
#include "stats/additive/gam.h"
#include "stats/linalg/dqrls.h"
#include "stats/linalg/linpack_qr.h"

namespace {

// sqwt and sqwti from the weights; true when some weight is not positive.
bool root_weights(f_int n, const double *w, double *sqwt, double *sqwti) {
  bool zero = false;
  for (f_int i = 0; i < n; ++i) {
    if (w[i] > 0) {
      sqwt[i] = std::sqrt(w[i]);
      sqwti[i] = 1 / sqwt[i];
    } else {
      sqwt[i] = sqwti[i] = 0;
      zero = true;
    }
  }
  return zero;
}

// The weighted QR decomposition of x (tolerance 1e-7, limited pivoting).
void weighted_qr(double *x, f_int *n, f_int *p, const double *sqwt, double *qr, double *qraux,
                 f_int *qpivot, f_int *qrank) {
  const f_int nn = *n, pp = *p;
  for (f_int j = 0; j < pp; ++j)
    for (f_int i = 0; i < nn; ++i) qr[i + j * nn] = x[i + j * nn] * sqwt[i];
  for (f_int j = 0; j < pp; ++j) qpivot[j] = j + 1;
  double tol = 1e-7;
  std::vector<double> work(2 * static_cast<size_t>(pp) + 1);
  dqrdca_(qr, n, n, p, qraux, qpivot, work.data(), qrank, &tol);
}

// Coefficients back into the column order of x; those past the rank are 0.
void unpivot(f_int p, f_int rank, const f_int *qpivot, double *beta) {
  std::vector<double> copy(beta, beta + p);
  for (f_int j = rank; j < p; ++j) copy[j] = 0;
  for (f_int j = 0; j < p; ++j) beta[qpivot[j] - 1] = copy[j];
}

// x(i, .) times the coefficients, for the observations without weight.
void predict_unweighted(f_int n, f_int p, const double *x, const double *w, const double *beta,
                        double *fit) {
  for (f_int i = 0; i < n; ++i) {
    if (w[i] > 0) continue;
    double s = 0;
    for (f_int j = 0; j < p; ++j) s += x[i + j * n] * beta[j];
    fit[i] = s;
  }
}

// Shared frame of the two backfitting loops; `smooth` refits term k to z
// (writing s(:,k)) and returns the intercept it took out.
template <class Smooth>
void backfit_loop(double *x, f_int *n_, f_int *p_, double *y, double *w, f_int q, double *etal,
                  double *s, double *eta, double *beta, double *tol, f_int *nit, f_int *maxit,
                  double *qr, double *qraux, f_int *qrank, f_int *qpivot, double *z, double *old,
                  double *sqwt, double *sqwti, Smooth smooth) {
  const f_int n = *n_, p = *p_;
  if (q == 0) *maxit = 1;
  const bool zero = root_weights(n, w, sqwt, sqwti);
  if (*qrank == 0) weighted_qr(x, n_, p_, sqwt, qr, qraux, qpivot, qrank);
  for (f_int i = 0; i < n; ++i) {
    double e = 0;
    for (f_int k = 0; k < q; ++k) e += s[i + k * n];
    eta[i] = e;
  }
  *nit = 0;
  double ratio = 1;
  std::vector<double> qty(n);
  while (ratio > *tol && *nit < *maxit) {
    ++*nit;
    for (f_int i = 0; i < n; ++i) z[i] = (y[i] - eta[i]) * sqwt[i];
    f_int job = 101, info = 0;
    dqrsl_(qr, n_, n_, qrank, qraux, z, nullptr, qty.data(), beta, nullptr, etal, &job, &info);
    for (f_int i = 0; i < n; ++i) etal[i] *= sqwti[i];
    double delta = 0;
    for (f_int k = 0; k < q; ++k) {
      double *sk = s + k * n;
      for (f_int i = 0; i < n; ++i) {
        old[i] = sk[i];
        z[i] = sk[i] + y[i] - etal[i] - eta[i];
      }
      const double s0 = smooth(k, z, *nit);
      for (f_int i = 0; i < n; ++i) {
        eta[i] += sk[i] - old[i];
        etal[i] += s0;
      }
      delta += dwrss_(n_, old, sk, w);
    }
    double normf = 0;
    for (f_int i = 0; i < n; ++i) normf += w[i] * eta[i] * eta[i];
    ratio = normf > 0 ? std::sqrt(delta / normf) : 0;
  }
  unpivot(p, *qrank, qpivot, beta);
  if (zero) predict_unweighted(n, p, x, w, beta, etal);
  for (f_int i = 0; i < n; ++i) eta[i] += etal[i];
}

}  // namespace

// Backfitting with smoothing-spline terms.
void backf1_(double *x, f_int *n, f_int *p, double *y, double *w, f_int *q, f_int *which,
             double *spar, double *dof, f_int *match, f_int *nef, double *etal, double *s,
             double *eta, double *beta, double *var, f_int *ifvar, double *tol, f_int *nit,
             f_int *maxit, double *qr, double *qraux, f_int *qrank, f_int *qpivot, double *z,
             double *old, double *sqwt, double *sqwti, double * /*work*/) {
  const f_int nn = *n, qq = *q;
  // The spline smoother's scratch, sized for the largest term.
  f_int maxnef = 1;
  for (f_int k = 0; k < qq; ++k) maxnef = std::max(maxnef, nef[k]);
  const size_t nk_max = static_cast<size_t>(maxnef) + 6;
  std::vector<double> swork(3 * static_cast<size_t>(maxnef) + nn + 9 +
                            std::max<size_t>(nn, 19 * nk_max + 2 * maxnef + 2) + 16);
  auto smooth = [&](f_int k, double *zz, f_int) {
    double s0 = 0;
    splsm_(x + (which[k] - 1) * nn, zz, w, n, match + k * nn, nef + k, spar + k, dof + k,
           s + k * nn, &s0, var + k * nn, ifvar, swork.data());
    return s0;
  };
  backfit_loop(x, n, p, y, w, qq, etal, s, eta, beta, tol, nit, maxit, qr, qraux, qrank, qpivot, z,
               old, sqwt, sqwti, smooth);
  // The smoother left its variance factors at the distinct values.
  std::vector<double> packed;
  for (f_int k = 0; k < qq; ++k) {
    packed.assign(var + k * nn, var + k * nn + nn);
    packed.push_back(0);
    unpack_(n, nef + k, match + k * nn, packed.data(), var + k * nn);
  }
}

// Local scoring with smoothing-spline terms.
namespace {

// The columns, distinct-value counts and value indices of the smooth terms
// must address the data: a term's column lies in 1..p, its count in 1..n
// and each observation's index in 1..count.
void check_terms(const char *routine, long n, long p, long q, const f_int *which,
                 const f_int *nef, const f_int *match) {
  for (long k = 0; k < q; ++k) {
    if (which[k] < 1 || which[k] > p)
      S_error("%s: term %ld uses column %ld, not one of the %ld columns of x", routine, k + 1,
              (long)which[k], p);
    if (nef[k] < 1 || nef[k] > n)
      S_error("%s: term %ld has %ld distinct values, not 1 to %ld", routine, k + 1, (long)nef[k], n);
    for (long i = 0; i < n; ++i)
      if (match[k * n + i] < 1 || match[k * n + i] > nef[k])
        S_error("%s: observation %ld of term %ld has value index %ld, not 1 to %ld", routine, i + 1,
                k + 1, (long)match[k * n + i], (long)nef[k]);
  }
}

// A rank handed over with a factored x: 0 asks for the factorisation.
void check_rank(const char *routine, long rank, long n, long p) {
  const long most = n < p ? n : p;
  if (rank < 0 || rank > most)
    S_error("%s: the rank given is %ld, not 0 to %ld", routine, rank, most);
}

}  // namespace

void bakfit_(f_int *callback, double *x, f_int *control, double *y, double *w, f_int *which,
             double *spar, double *dof, f_int *match, f_int *nef, double *etal, double *s,
             double *eta, double *beta, double *var, double *tol, double *qr, double *qraux,
             f_int *qpivot, double *work) {
  {
    const s_arg_check check("bakfit");
    check(control, 7, "control");
    const double n = check.size(&control[0], "control[1]"), p = check.size(&control[1], "control[2]"),
                 q = check.size(&control[2], "control[3]");
    check(callback, 1, "callback");
    check(x, n * p, "x");
    check(y, n, "y");
    check(w, n, "w");
    check(which, q, "which");
    check(spar, q, "spar");
    check(dof, q, "dof");
    check(match, n * q, "match");
    check(nef, q, "nef");
    check(etal, n, "etal");
    check(s, n * q, "s");
    check(eta, n, "eta");
    check(beta, p, "coef");
    check(var, n * q, "var");
    check(tol, 1, "tol");
    check(qr, n * p, "qr");
    check(qraux, p, "qraux");
    check(qpivot, p, "qpivot");
    check(work, q + 5 * n, "work");
    check_terms("bakfit", (long)n, (long)p, (long)q, which, nef, match);
    check_rank("bakfit", control[6], (long)n, (long)p);
  }
  f_int n = control[0], p = control[1], q = control[2], ifvar = control[3];
  f_int maxit = control[5], qrank = control[6], nit = 0;
  for (f_int k = 0; k < q; ++k) work[k] = dof[k];
  f_int more = 1;
  for (f_int outer = 0; more; ++outer) {
    if (outer > 0)
      for (f_int k = 0; k < q; ++k)
        if (std::fabs(work[k] - dof[k]) / dof[k] > 0.05) {  // drifted: choose lambda again
          dof[k] = work[k];
          spar[k] = 0;
        }
    f_int mx = maxit;
    backf1_(x, &n, &p, y, w, &q, which, spar, dof, match, nef, etal, s, eta, beta, var, &ifvar,
            tol, &nit, &mx, qr, qraux, &qrank, qpivot, work + q, work + q + n, work + q + 2 * n,
            work + q + 3 * n, work + q + 4 * n);
    if (*callback == 0) break;
    control[4] = nit;
    control[6] = qrank;
    gam_exchange(n, &more, w, y, eta);
    if (more) qrank = 0;
  }
  control[4] = nit;
  control[6] = qrank;
}

// Backfitting with local-regression terms.
void baklo0_(double *x, f_int *n, f_int *p, double *y, double *w, f_int *q, f_int *which,
             f_int *dwhich, f_int *pwhich, f_int *degree, f_int *nef, f_int *liv, f_int *lv,
             f_int *nvmax, double *span, double *tol, f_int *match, double *etal, double *s,
             double *eta, double *beta, double *var, double *dof, f_int *nit, f_int *maxit,
             double *qr, double *qraux, f_int *qrank, f_int *qpivot, f_int *iv, double *v,
             double *z, double *old, double *sqwt, double *sqwti, double *work) {
  const f_int nn = *n, qq = *q;
  // Where each term's work area and loess work slices start.
  std::vector<double *> area(qq);
  std::vector<f_int *> ivk(qq);
  std::vector<double *> vk(qq);
  double *a = work + 5 * nn;
  f_int *ip = iv;
  double *vp = v;
  for (f_int k = 0; k < qq; ++k) {
    area[k] = a;
    ivk[k] = ip;
    vk[k] = vp;
    a += (pwhich[k] + dwhich[k] + 4) * nef[k] + 3 * pwhich[k] + 5;
    ip += liv[k];
    vp += lv[k];
  }
  auto smooth = [&](f_int k, double *zz, f_int iter) {
    const f_int pk = pwhich[k], d = dwhich[k], m = nef[k];
    double *t = area[k];
    double *coef = t, *xin = t + pk + 1, *wbar = t + pk + 1 + d * m,
           *sqwbar = t + pk + 2 + (d + 1) * m, *isqwbar = t + pk + 2 + (d + 2) * m,
           *tqr = t + pk + 2 + (d + 3) * m;
    f_int *rank = reinterpret_cast<f_int *>(t + (pk + d + 4) * m + pk + 2);
    f_int *pivot = reinterpret_cast<f_int *>(t + (pk + d + 4) * m + pk + 3);
    double *tqraux = t + (pk + d + 4) * m + 2 * pk + 4;
    lo1_(x + (which[k] - 1) * nn, zz, w, n, dwhich + k, pwhich + k, nvmax + k, span + k,
         degree + k, match + k * nn, nef + k, &iter, dof + k, s + k * nn, var + k * nn, coef, xin,
         wbar, sqwbar, isqwbar, tqr, rank, pivot, tqraux, ivk[k], liv + k, lv + k, vk[k], work);
    return 0.0;
  };
  backfit_loop(x, n, p, y, w, qq, etal, s, eta, beta, tol, nit, maxit, qr, qraux, qrank, qpivot, z,
               old, sqwt, sqwti, smooth);
}

// Local scoring with local-regression terms.
void baklo_(f_int *callback, double *x, double *y, double *w, f_int *control, f_int *iterm,
            double *dterm, f_int *match, double *etal, double *s, double *eta, double *beta,
            double *var, double *dof, double *qr, double *qraux, f_int *qpivot, f_int *iv,
            double *v, double *work) {
  {
    const s_arg_check check("baklo");
    check(control, 6, "control");
    const double n = check.size(&control[0], "control[1]"), p = check.size(&control[1], "control[2]");
    const long q = check.size(&control[2], "control[3]");
    check(callback, 1, "callback");
    check(x, n * p, "x");
    check(y, n, "y");
    check(w, n, "w");
    check(iterm, 8.0 * q, "iterm");
    check(dterm, q + 1.0, "dterm");
    check(match, n * q, "match");
    check(etal, n, "etal");
    check(s, n * q, "s");
    check(eta, n, "eta");
    check(beta, p, "coef");
    check(var, n * q, "var");
    check(dof, q, "dof");
    check(qr, n * p, "qr");
    check(qraux, p, "qraux");
    check(qpivot, p, "qpivot");
    double liv = 0, lv = 0, area = 0;
    for (long k = 0; k < q; ++k) {
      liv += iterm[5 * q + k] > 0 ? iterm[5 * q + k] : 0;
      lv += iterm[6 * q + k] > 0 ? iterm[6 * q + k] : 0;
      const double d = iterm[q + k], pk = iterm[2 * q + k], nef = iterm[4 * q + k];
      area += (pk + d + 4) * nef + 3 * pk + 5;
    }
    check(iv, liv, "iv");
    check(v, lv, "v");
    check(work, 9 * n + area, "work");
    check_terms("baklo", (long)n, (long)p, q, iterm, iterm + 4 * q, match);
    check_rank("baklo", control[5], (long)n, (long)p);
  }
  f_int n = control[0], p = control[1], q = control[2], maxit = control[4], qrank = control[5];
  f_int nit = 0, more = 1;
  f_int *which = iterm, *d = iterm + q, *pk = iterm + 2 * q, *degree = iterm + 3 * q,
        *nef = iterm + 4 * q, *liv = iterm + 5 * q, *lv = iterm + 6 * q, *nvmax = iterm + 7 * q;
  while (more) {
    f_int mx = maxit;
    baklo0_(x, &n, &p, y, w, &q, which, d, pk, degree, nef, liv, lv, nvmax, dterm, dterm + q,
            match, etal, s, eta, beta, var, dof, &nit, &mx, qr, qraux, &qrank, qpivot, iv, v, work,
            work + n, work + 2 * n, work + 3 * n, work + 4 * n);
    if (*callback == 0) break;
    gam_exchange(n, &more, w, y, eta);
    if (more) qrank = 0;
  }
  control[3] = nit;
  control[5] = qrank;
}

// Weighted least squares of the parametric part alone.
void wlsfit_(double *x, f_int *n, f_int *p, double *y, double *w, double *beta, double *fitted,
             double *effects, double *qr, double *qraux, f_int *qrank, f_int *qpivot,
             double *sqwt, double *sqwti, double * /*work*/) {
  const f_int nn = *n, pp = *p;
  const bool zero = root_weights(nn, w, sqwt, sqwti);
  if (*qrank == 0) {
    for (f_int i = 0; i < nn; ++i) y[i] *= sqwt[i];
    weighted_qr(x, n, p, sqwt, qr, qraux, qpivot, qrank);
  }
  f_int job = 101, info = 0;
  dqrsl_(qr, n, n, qrank, qraux, y, nullptr, effects, beta, nullptr, fitted, &job, &info);
  for (f_int i = 0; i < nn; ++i) fitted[i] *= sqwti[i];
  unpivot(pp, *qrank, qpivot, beta);
  if (zero) predict_unweighted(nn, pp, x, w, beta, fitted);
}

// Iteratively reweighted least squares with the S reweighting step.
void glmfit_(double *x, f_int *n, f_int *p, f_int *callback, double *y, double *w, double *beta,
             double *eta, double *effects, double *qr, double *qraux, f_int *qrank, f_int *qpivot,
             double *work) {
  {
    const s_arg_check check("glmfit");
    const double nn = check.size(n, "n"), pp = check.size(p, "p");
    check(callback, 1, "callback");
    check(x, nn * pp, "x");
    check(y, nn, "y");
    check(w, nn, "w");
    check(beta, pp, "coef");
    check(eta, nn, "eta");
    check(effects, nn, "effects");
    check(qr, nn * pp, "qr");
    check(qraux, pp, "qraux");
    check(qrank, 1, "qrank");
    check(qpivot, pp, "qpivot");
    check(work, 3 * nn, "work");
    check_rank("glmfit", *qrank, (long)nn, (long)pp);
  }
  const f_int nn = *n;
  f_int more = 1;
  while (more) {
    wlsfit_(x, n, p, y, w, beta, eta, effects, qr, qraux, qrank, qpivot, work, work + nn,
            work + 2 * nn);
    if (*callback == 0) return;
    gam_exchange(nn, &more, w, y, eta);
    if (more) *qrank = 0;
  }
}
