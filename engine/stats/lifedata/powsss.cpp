/*
 * powsss.cpp — maximisation of the censored-data likelihood without
 * derivatives by Powell's conjugate-direction method (powsss_): line
 * searches by quadratic interpolation along a set of directions, the
 * direction of largest decrease replaced by the iteration's overall step
 * when that pays, convergence when an iteration's displacement is below a
 * tenth of the requested accuracies.  Added to the method: error codes in
 * place of messages, restarts with a larger step scale when the line search
 * runs away, and the switch from soft to hard deviate limits once the
 * likelihood has settled.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "stats/lifedata/lifedata.h"

S_EXPORT void powsss_(double *theta, float *e, f_int *nparm, double *cq, float *xlike,
                      float *escale, f_int *kprint, f_int *icon, f_int *limflag, f_int *maxit,
                      double *diag, double *tmat, double *beta, double *xfree, double *xfull,
                      f_int *lfix, double *E, double *x, float *y, float *codes, float *weights,
                      f_int *nty, float *ty, float *tcodes, f_int *nrow, f_int *nter, f_int *ny,
                      f_int *kdist, double *W, f_int *wsize, f_int *ierfit);
S_EXPORT void put_(double *xfull, double *xfree, double *theta, f_int *lfix, f_int *nparm);
S_EXPORT void piter_();

void put_(double *xfull, double *xfree, double *theta, f_int *lfix, f_int *nparm) {
  f_int j = 0;
  for (f_int k = 0; k < *nparm; ++k) xfull[k] = lfix[k] != 0 ? theta[k] : xfree[j++];
}

void piter_() {}

namespace {

struct Powell {
  // pass-through of the likelihood
  double *theta, *cq, *diag, *tmat, *beta, *xfull, *x;
  float *y, *codes, *weights, *ty, *tcodes;
  f_int *nty, *nrow, *nter, *ny, *kdist, *nparm, *lfix;
  f_int N = 0;
  long evals = 0;

  double f(const double *xf) {
    put_(xfull, const_cast<double *>(xf), theta, lfix, nparm);
    ++evals;
    return flike_(y, x, codes, weights, nty, ty, tcodes, nrow, nter, ny, diag, tmat, beta, kdist,
                  xfull, nparm, cq);
  }
};

enum class LS { ok, nochange, runaway };

// Line search along dir from x (value fx): the point moves to the best
// abscissa; returns its step, the three bracketing abscissae and values.
struct LineResult {
  LS status;
  double step, da, db, dc, fa, fb, fc;
};

LineResult line_search(Powell &P, std::vector<double> &x, double &fx, const double *dir,
                       double dmax, double dacc, double &ddmag, double ddmax_in,
                       const double *known = nullptr) {
  const f_int N = P.N;
  std::vector<double> t(N);
  auto at = [&](double s) {
    for (f_int k = 0; k < N; ++k) t[k] = x[k] + s * dir[k];
    return P.f(t.data());
  };
  double ddmax = ddmax_in;
  // Three points (abscissa, value), kept sorted by abscissa.
  double a, b, c, fa, fb, fc;
  if (known) {
    a = -1, b = 0, c = 1, fa = known[0], fb = known[1], fc = known[2];
  } else {
    const double dmag = std::max(std::min(ddmag, 0.1 * dmax), 20 * dacc);
    double d = dmag, fd = at(d);
    while (fd == fx) {  // no change: double the step
      if (std::fabs(d) > dmax) return {LS::nochange, 0, 0, 0, 0, fx, fx, fx};
      d *= 2;
      fd = at(d);
    }
    if (fd < fx) {
      double d2 = 2 * d, f2 = at(d2);
      a = 0, fa = fx, b = d, fb = fd, c = d2, fc = f2;
    } else {
      double d2 = -d, f2 = at(d2);
      a = d2, fa = f2, b = 0, fb = fx, c = d, fc = fd;
    }
  }
  for (int iter = 0; iter < 60; ++iter) {
    // best point and the parabola through the three
    double xb = b, fbest = fb;
    if (fa < fbest) xb = a, fbest = fa;
    if (fc < fbest) xb = c, fbest = fc;
    const double den = fa * (b - c) + fb * (c - a) + fc * (a - b);
    const double num = fa * (b * b - c * c) + fb * (c * c - a * a) + fc * (a * a - b * b);
    const double crv = -den / ((a - b) * (b - c) * (c - a));  // half the second derivative
    double xm;
    if (crv > 0 && den != 0) {
      xm = 0.5 * num / den;
      if (std::fabs(xm - xb) <= dacc || std::fabs(xm - xb) <= 0.03 * std::fabs(xm)) {
        // converged: move to the best point (the prediction when it is better)
        double fm = xm == xb ? fbest : at(xm);
        double s = xb, fs = fbest;
        if (fm < fbest) s = xm, fs = fm;
        for (f_int k = 0; k < N; ++k) x[k] += s * dir[k];
        fx = fs;
        return {LS::ok, s, a, b, c, fa, fb, fc};
      }
      if (std::fabs(xm - xb) > ddmax) {
        const double other = (xb == a) ? b : (xb == c ? b : (fa < fc ? a : c));
        xm = xb + (xb >= other ? ddmax : -ddmax);
        ddmag *= 2;
        ddmax = std::min(2 * ddmax, dmax);
        if (std::fabs(ddmag) >= 1e30) return {LS::runaway, 0, a, b, c, fa, fb, fc};
      }
    } else {  // no minimum on the parabola: step away from the worst point
      const double worst = (fa >= fb && fa >= fc) ? a : (fc >= fb ? c : b);
      xm = xb + (xb >= worst ? ddmax : -ddmax);
      ddmag *= 2;
      ddmax = std::min(2 * ddmax, dmax);
      if (std::fabs(ddmag) >= 1e30) return {LS::runaway, 0, a, b, c, fa, fb, fc};
    }
    const double fm = at(xm);
    // keep the three best points, sorted by abscissa
    double px[4] = {a, b, c, xm}, pf[4] = {fa, fb, fc, fm};
    int worst = 0;
    for (int k = 1; k < 4; ++k)
      if (pf[k] > pf[worst]) worst = k;
    double qx[3], qf[3];
    int m = 0;
    for (int k = 0; k < 4; ++k)
      if (k != worst) qx[m] = px[k], qf[m] = pf[k], ++m;
    for (int i = 0; i < 3; ++i)
      for (int j = i + 1; j < 3; ++j)
        if (qx[j] < qx[i]) std::swap(qx[i], qx[j]), std::swap(qf[i], qf[j]);
    if (qx[0] == qx[1] || qx[1] == qx[2]) break;
    a = qx[0], b = qx[1], c = qx[2], fa = qf[0], fb = qf[1], fc = qf[2];
  }
  double s = b, fs = fb;
  if (fa < fs) s = a, fs = fa;
  if (fc < fs) s = c, fs = fc;
  for (f_int k = 0; k < N; ++k) x[k] += s * dir[k];
  fx = fs;
  return {LS::ok, s, a, b, c, fa, fb, fc};
}

}  // namespace

void powsss_(double *theta, float *e, f_int *nparm, double *cq, float *xlike, float *escale,
             f_int *, f_int *, f_int *limflag, f_int *maxit, double *diag, double *tmat,
             double *beta, double *xfree, double *xfull, f_int *lfix, double *E, double *x,
             float *y, float *codes, float *weights, f_int *nty, float *ty, float *tcodes,
             f_int *nrow, f_int *nter, f_int *ny, f_int *kdist, double *, f_int *,
             f_int *ierfit) {
  const f_int P = *nparm, NR = *nrow;
  Powell pw{theta, cq, diag, tmat, beta, xfull, x, y, codes, weights, ty, tcodes,
            nty, nrow, nter, ny, kdist, nparm, lfix};
  *ierfit = 0;
  // accuracies: e·sd of the first data column; the free scale term keeps e(nparm)
  double sw = 0, swy = 0;
  for (f_int i = 0; i < NR; ++i) sw += weights[i], swy += weights[i] * (double)y[i];
  const double mean = sw > 0 ? swy / sw : 0;
  double ss = 0;
  for (f_int i = 0; i < NR; ++i) ss += weights[i] * ((double)y[i] - mean) * ((double)y[i] - mean);
  const double sd = sw > 1 ? std::sqrt(ss / (sw - 1)) : 0;
  f_int N = 0;
  for (f_int k = 0; k < P; ++k) {
    xfull[k] = theta[k];
    if (lfix[k] == 0) xfree[N++] = theta[k];
  }
  pw.N = N;
  for (f_int j = 0; j < N; ++j) E[j] = (double)e[j] * sd;
  if (N > 0 && lfix[P - 1] == 0) E[N - 1] = e[P - 1];
  for (f_int j = 0; j < N; ++j)
    if (E[j] == 0) E[j] = 1e-7;  // a zero spread would stop the search at once
  std::vector<double> xv(xfree, xfree + N), dirs((size_t)N * N), wmag(N), xstart(N), saved(N);
  double F = pw.f(xv.data());
  if (N == 0) {
    *xlike = (float)-F;
    for (f_int k = 0; k < P; ++k) theta[k] = xfull[k];
    return;
  }
  double esc = *escale;
  int restarts = 0;
  double fprev = 1e35;
restart:
  lstd_ = *limflag;
  for (f_int d = 0; d < N; ++d) {
    wmag[d] = esc;
    for (f_int k = 0; k < N; ++k) dirs[(size_t)d * N + k] = k == d ? std::fabs(E[d]) : 0;
  }
  double ddmag = 0.1 * esc;
  const double scer = 0.05 / esc;
  f_int iter = 1;
  F = pw.f(xv.data());
  const double fkeep = 2 * std::fabs(F);
  saved = xv;
  for (;;) {
    const double FP = F;
    xstart = xv;
    double sum = 0;
    f_int isave = 0;
    for (f_int d = 0; d < N; ++d) {
      const double dmax = wmag[d], dacc = dmax * scer;
      const double dmag = std::max(std::min(ddmag, 0.1 * dmax), 20 * dacc);
      const double before = F;
      double dm = dmag;
      LineResult r = line_search(pw, xv, F, &dirs[(size_t)d * N], dmax, dacc, dm, 10 * dmag);
      if (r.status == LS::nochange) {
        *ierfit = 1;
        goto done;
      }
      if (r.status == LS::runaway) {
        if (restarts < 19) {
          ++restarts;
          esc *= 4;
          goto restart;
        }
        *ierfit = 3;
        goto done;
      }
      // scale the direction by the curvature found along it
      double dd = std::sqrt(std::fabs((r.dc - r.db) * (r.dc - r.da) * (r.da - r.db) /
                                      (r.fa * (r.db - r.dc) + r.fb * (r.dc - r.da) +
                                       r.fc * (r.da - r.db))));
      if (!(dd > 0) || !std::isfinite(dd)) dd = 1e-10;
      for (f_int k = 0; k < N; ++k) dirs[(size_t)d * N + k] *= dd;
      wmag[d] /= dd;
      if (before - F > sum) sum = before - F, isave = d;
    }
    {
      const double fhold = F;
      std::vector<double> xe(N), disp(N);
      for (f_int k = 0; k < N; ++k) disp[k] = xv[k] - xstart[k], xe[k] = 2 * xv[k] - xstart[k];
      const double fe = pw.f(xe.data());
      double aaa = 0;
      for (f_int k = 0; k < N; ++k) aaa = std::max(aaa, std::fabs(disp[k] / E[k]));
      const double D = FP != fe ? 2 * (FP + fe - 2 * fhold) / ((FP - fe) * (FP - fe)) : 0;
      if (FP > fe && D * (FP - fhold - sum) * (FP - fhold - sum) < sum && aaa > 0) {
        // replace the direction of largest decrease by the overall step
        for (f_int d = isave; d < N - 1; ++d) {
          for (f_int k = 0; k < N; ++k) dirs[(size_t)d * N + k] = dirs[(size_t)(d + 1) * N + k];
          wmag[d] = wmag[d + 1];
        }
        for (f_int k = 0; k < N; ++k) dirs[(size_t)(N - 1) * N + k] = disp[k];
        wmag[N - 1] = esc / aaa;
        double dm = 1;
        const double known[3] = {FP, fhold, fe};
        const double dmax = wmag[N - 1];
        // the line search starts from the three known values at -1, 0 and 1
        LineResult r =
            line_search(pw, xv, F, &dirs[(size_t)(N - 1) * N], std::max(dmax, 5.0),
                        dmax * scer, dm, 5, known);
        if (r.status == LS::runaway) {
          if (restarts < 19) {
            ++restarts;
            esc *= 4;
            goto restart;
          }
          *ierfit = 3;
          goto done;
        }
        aaa *= std::fabs(1 + r.step);
      } else {
        F = fhold;
      }
      if (lstd_ != 0) {  // switch to hard limits once the likelihood has settled
        if (std::fabs(F - fprev) <= 1.0) {
          lstd_ = 0;
          *ierfit = 0;
          F = pw.f(xv.data());
        }
        fprev = F;
      }
      if (aaa <= 0.1) goto done;
      if (F >= FP) goto done;
      ddmag = 4 * std::sqrt(FP - F);
      ++iter;
      if (iter > *maxit) {
        *ierfit = 2;
        if (F > fkeep) {
          F = fkeep;
          xv = saved;
        }
        goto done;
      }
    }
  }
done:
  for (f_int j = 0; j < N; ++j) xfree[j] = xv[j];
  put_(xfull, xfree, theta, lfix, nparm);
  for (f_int k = 0; k < P; ++k) theta[k] = xfull[k];
  *xlike = (float)-F;
}
