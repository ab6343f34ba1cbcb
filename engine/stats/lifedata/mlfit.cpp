/*
 * mlfit.cpp — maximum-likelihood fit of a location-scale regression to
 * censored and truncated lifetimes (mlesss_), and the log-likelihood at
 * given parameter sets (mllike_).
 *
 * The data are offset or logged, the free coefficient columns are replaced
 * by the left singular vectors of their singular value decomposition (so
 * the search runs on well-scaled parameters), the intercept is shifted to a
 * low quantile, the likelihood is maximised in two stages by the direction-
 * set search (soft, then hard deviate limits), and the estimates come back
 * on the original scale with their covariance (varcov_) and correlations.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "stats/lifedata/lifedata.h"
#include "stats/survival/argcheck.h"

#include "core/evaluator/errors.h"
#include "stats/linalg/linpack_svd.h"

S_EXPORT f_int dblepr_(const char *label, const f_int *nchar, const double *data, const f_int *n,
                       f_charlen len);
S_EXPORT f_int realpr_(const char *label, const f_int *nchar, const float *data, const f_int *n,
                       f_charlen len);
S_EXPORT f_int intpr_(const char *label, const f_int *nchar, const f_int *data, const f_int *n,
                      f_charlen len);
S_EXPORT void powsss_(double *theta, float *e, f_int *nparm, double *cq, float *xlike,
                      float *escale, f_int *kprint, f_int *icon, f_int *limflag, f_int *maxit,
                      double *diag, double *tmat, double *beta, double *xfree, double *xfull,
                      f_int *lfix, double *E, double *x, float *y, float *codes, float *weights,
                      f_int *nty, float *ty, float *tcodes, f_int *nrow, f_int *nter, f_int *ny,
                      f_int *kdist, double *W, f_int *wsize, f_int *ierfit);
S_EXPORT void varcov_(double *xnew, float *y, float *codes, float *weights, f_int *nty, float *ty,
                      float *tcodes, f_int *nrow, f_int *nter, f_int *ny, f_int *kdist,
                      double *gam, double *score, f_int *lfix, f_int *nparm, double *cq,
                      double *V, double *dwork, f_int *iwork, f_int *iervcv, f_int *kprint);
S_EXPORT void mlesss_(f_int *ivec, float *rvec, f_int *nrow, f_int *nparm, float *x, float *y,
                      float *cewtgm, float *ty, float *tcodes, f_int *lfix, float *e,
                      double *dscrat, f_int *iscrat, float *theta, float *fsder, float *vcv,
                      float *r, float *res, float *fvdev);
S_EXPORT void mllike_(f_int *ivec, float *rvec, f_int *nrow, f_int *nparm, float *x0, float *x,
                      float *y0, float *y, float *cewtgm, float *ty0, float *ty, float *tcodes,
                      f_int *lfix, float *e, double *dscrat, f_int *iscrat, float *thetas,
                      f_int *nsets, float *fsder, float *vcv, float *r, float *res, float *fvdev);
S_EXPORT void prmess_(const char *msg, f_charlen len);

// Measures a message up to its '$' mark; prints nothing.
void prmess_(const char *msg, f_charlen len) {
  f_charlen k = 0;
  while (k < len && msg[k] != '$') ++k;
  (void)k;
}

namespace {

void pr(const char *label, const float *v, f_int n) {
  f_int l = (f_int)std::strlen(label);
  realpr_(label, &l, v, &n, l);
}
void pr(const char *label, const double *v, f_int n) {
  f_int l = (f_int)std::strlen(label);
  dblepr_(label, &l, v, &n, l);
}
void pr(const char *label, const f_int *v, f_int n) {
  f_int l = (f_int)std::strlen(label);
  intpr_(label, &l, v, &n, l);
}

// The correlations r(i,j) = V(i,j) / sqrt(V(i,i) V(j,j)) of a P x P
// covariance matrix: 0 where a variance is not positive, 1 on the diagonal
// where it is.
void corr_(const double *V, f_int P, float *r) {
  for (f_int i = 0; i < P; ++i)
    for (f_int j = 0; j < P; ++j) {
      const double vi = V[i + i * P], vj = V[j + j * P];
      double c = 0;
      if (i == j) c = vi > 0 ? 1 : 0;
      else if (vi > 0 && vj > 0) {
        const double root = std::sqrt(vi * vj);
        c = root > 0 ? V[i + j * P] / root : 0;
      }
      r[i + j * P] = (float)c;
    }
}

struct Fit {
  f_int nrow, nter, ny, nty, kdist, P, intc, maxit, kprint;
  float escale;
  float *x, *y, *codes, *w, *gamthr, *ty, *tcodes, *e;
  f_int *lfix;
  double *xnew, *diag, *tmat, *beta, *gam, *score, *vb, *vg;
  double cq = 0;
  bool converted = false;

  double &T(f_int i, f_int j) { return tmat[i + j * P]; }
  void comgam_() {  // gam = diag · tmatᵀ · beta
    for (f_int i = 0; i < P; ++i) {
      double s = 0;
      for (f_int j = 0; j < P; ++j) s += T(j, i) * beta[j];
      gam[i] = diag[i] * s;
    }
  }
  void combet_() {  // beta = tmat · diag⁻¹ · gam
    for (f_int i = 0; i < P; ++i) {
      double s = 0;
      for (f_int j = 0; j < P; ++j) s += T(i, j) * gam[j] / diag[j];
      beta[i] = s;
    }
  }
  void vcvbet_() {  // Vβ = (T D⁻¹) Vγ (T D⁻¹)ᵀ
    std::vector<double> M((size_t)P * P);
    for (f_int i = 0; i < P; ++i)
      for (f_int j = 0; j < P; ++j) M[i + j * P] = T(i, j) / diag[j];
    for (f_int i = 0; i < P; ++i)
      for (f_int j = 0; j < P; ++j) {
        double s = 0;
        for (f_int a = 0; a < P; ++a)
          for (f_int b = 0; b < P; ++b) s += M[i + a * P] * vg[a + b * P] * M[j + b * P];
        vb[i + j * P] = s;
      }
  }
  double mu(f_int i) {  // linear predictor of row i (1-based) at gam
    f_int ii = i;
    double sig = gam[P - 1];
    return dfxmu_(&ii, xnew, &nrow, &nter, gam, &P, &cq, &sig);
  }

  // Scaling by the singular value decomposition of the free columns; 0, 6 or 7.
  f_int svdfix_() {
    std::vector<f_int> fr;
    for (f_int k = 0; k < nter; ++k)
      if (lfix[k] == 0) fr.push_back(k);
    const f_int nf = (f_int)fr.size();
    for (f_int j = 0; j < P * P; ++j) tmat[j] = 0;
    for (f_int k = 0; k < P; ++k) T(k, k) = 1, diag[k] = 1;
    for (f_int k = 0; k < nter; ++k)
      for (f_int i = 0; i < nrow; ++i) xnew[i + k * nrow] = x[i + k * nrow];
    if (nf == 0) return 0;
    if (nrow < nf) return 6;
    std::vector<double> a((size_t)nrow * nf), s(nf + 1), ee(nf), u((size_t)nrow * nf),
        v((size_t)nf * nf), work(nrow);
    for (f_int c = 0; c < nf; ++c)
      for (f_int i = 0; i < nrow; ++i) a[i + c * nrow] = x[i + fr[c] * nrow];
    f_int ldx = nrow, n = nrow, p = nf, ldv = nf, job = 21, info = 0;
    dsvdc_(a.data(), &ldx, &n, &p, s.data(), ee.data(), u.data(), &ldx, v.data(), &ldv,
           work.data(), &job, &info);
    if (info != 0) return 7;
    double dmin = 1e20;
    for (f_int c = 0; c < nf; ++c) {
      dmin = std::min(dmin, s[c]);
      diag[fr[c]] = s[c];
      for (f_int i = 0; i < nrow; ++i) xnew[i + fr[c] * nrow] = u[i + c * nrow];
      for (f_int r2 = 0; r2 < nf; ++r2) T(fr[r2], fr[c]) = v[r2 + c * nf];
    }
    if (dmin < 1e-8) return 6;
    return 0;
  }

  // v(i,j) -= gamthr(i) over the nrow rows and m columns of v.
  void toffst_(float *v, f_int m) {
    for (f_int i = 0; i < nrow; ++i)
      for (f_int j = 0; j < m; ++j) v[i + j * nrow] -= gamthr[i];
  }

  // Offsets or logarithms of the data (even kdist); ierfit 4 on a value to log that is not positive.
  f_int transform() {
    if (kdist % 2 != 0) {
      toffst_(y, ny);
      if (nty > 0) toffst_(ty, nty);
      return 0;
    }
    for (f_int i = 0; i < nrow; ++i) {
      const f_int c = (f_int)(codes[i] + 0.001f);
      if (c == 0 || !(w[i] > 0)) continue;
      for (f_int j = 0; j < ny; ++j) {
        float &v = y[i + j * nrow];
        if (c == 4 && j == 0 && y[i] <= gamthr[i]) {  // open below: left-censored at the upper end
          codes[i] = 3;
          y[i] = y[i + (ny - 1) * nrow];
          converted = true;
        }
        const f_int cc = (f_int)(codes[i] + 0.001f);
        if (v <= 0) {
          if (cc == 2) {
            v = -1e25f;
            continue;
          }
          return 4;
        }
        v = (float)(std::log((double)v) - gamthr[i]);
      }
    }
    if (nty > 0) {
      for (f_int i = 0; i < nrow; ++i) {
        const f_int c = (f_int)(codes[i] + 0.001f), t = (f_int)(tcodes[i] + 0.001f);
        if (c == 0 || !(w[i] > 0) || t == 1) continue;
        if (t == 4 && ty[i] <= gamthr[i]) {  // a window open below
          tcodes[i] = 2;
          ty[i] = ty[i + (nty - 1) * nrow];
        }
        for (f_int j = 0; j < nty; ++j) {
          float &v = ty[i + j * nrow];
          if (v <= 0) return 4;
          v = (float)(std::log((double)v) - gamthr[i]);
        }
      }
    }
    return 0;
  }

  double search(float *xlike) {
    f_int ierfit = 0;
    std::vector<double> xfree(P), xfull(P), E(P), W(P * P + 3 * P);
    f_int wsize = (f_int)W.size(), icon = 1, lim1 = 1, lim0 = 0;
    f_int err = 0;
    powsss_(gam, e, &P, &cq, xlike, &escale, &kprint, &icon, &lim1, &maxit, diag, tmat, beta,
            xfree.data(), xfull.data(), lfix, E.data(), xnew, y, codes, w, &nty, ty, tcodes,
            &nrow, &nter, &ny, &kdist, W.data(), &wsize, &err);
    for (f_int k = 0; k < P; ++k) e[k] = 1e-7f;
    const double ls1 = gam[P - 1];
    for (int k = 1; k <= 5; ++k) {
      if (k > 1) gam[P - 1] = ls1 + std::log((double)k);
      powsss_(gam, e, &P, &cq, xlike, &escale, &kprint, &icon, &lim0, &maxit, diag, tmat, beta,
              xfree.data(), xfull.data(), lfix, E.data(), xnew, y, codes, w, &nty, ty, tcodes,
              &nrow, &nter, &ny, &kdist, W.data(), &wsize, &ierfit);
      if (ierfit == 0 || lfix[P - 1] != 0) break;
    }
    return (double)ierfit;
  }
};

// The per-observation terms at gam, sigma its last element: for each
// observation with a code, fvdev(N+i) its weighted log-likelihood term (the
// Jacobian of the logarithm added for exact values of even kdist), fvdev(2N+i)
// and fvdev(3N+i) its weighted derivatives; returns the terms' sum.
double gtdev_(Fit &F, f_int N, double sigma, const float *y, const float *cewtgm, const float *ty,
              const float *tcodes, float *fvdev) {
  double logsig = std::log(sigma), total = 0;
  for (f_int i = 1; i <= N; ++i) {
    f_int code = ld_code(cewtgm[i - 1]);
    if (code == 0) continue;
    const double ee = code == 5 ? 1e-4 : 0;
    const double J = (F.kdist % 2 == 0 && code == 1) ? -(double)y[i - 1] : 0;
    const double m = F.mu(i);
    double z1 = ((double)y[i - 1] - m - ee) / sigma, z2 = 0, t1 = 0, t2 = 0;
    z1 = ztran_(&z1, &F.kdist);
    if (code == 4 || code == 5) {
      z2 = ((double)y[(i - 1) + (F.ny - 1) * N] - m + ee) / sigma;
      z2 = ztran_(&z2, &F.kdist);
    }
    f_int tcode = 1;
    if (F.nty > 0) {
      t1 = ((double)ty[i - 1] - m) / sigma;
      t1 = ztran_(&t1, &F.kdist);
      tcode = ld_code(tcodes[i - 1]);
      if (tcode == 4) {
        t2 = ((double)ty[(i - 1) + N] - m) / sigma;
        t2 = ztran_(&t2, &F.kdist);
      }
    }
    const double wi = cewtgm[N + i - 1];
    const double term = fliket_(&code, &z1, &z2, &logsig, &F.nty, &tcode, &t1, &t2, &F.kdist) + J;
    double dv[5];
    derivt_(dv, &code, &z1, &z2, &F.nty, &tcode, &t1, &t2, &F.kdist);
    fvdev[N + i - 1] = (float)(wi * term);
    fvdev[2 * N + i - 1] = (float)(wi * dv[0]);
    fvdev[3 * N + i - 1] = (float)(wi * dv[2]);
    total += wi * term;
  }
  return total;
}

}  // namespace

void mlesss_(f_int *ivec, float *rvec, f_int *nrow, f_int *nparm, float *x, float *y,
             float *cewtgm, float *ty, float *tcodes, f_int *lfix, float *e, double *dscrat,
             f_int *iscrat, float *theta, float *fsder, float *vcv, float *r, float *res,
             float *fvdev) {
  // Every size the fit reads comes from ivec, nrow and nparm: check them and
  // the vectors they size before anything is read or written.
  const survival::ArgCheck check("mlesss");
  check(ivec, 12, "ivec");
  check(rvec, 3, "rvec");
  const double nn = check.size(nrow, "nrow"), pp = check.size(nparm, "nparm");
  if (ivec[1] < 0 || ivec[1] + 1 != *nparm)
    S_error("mlesss: nparm is %ld, it must be nter + 1 = %ld", (long)*nparm, (long)ivec[1] + 1);
  if (ivec[2] != 1 && ivec[2] != 2) S_error("mlesss: ny is %ld, it must be 1 or 2", (long)ivec[2]);
  if (ivec[3] < 0 || ivec[3] > 2) S_error("mlesss: nty is %ld, it must be 0, 1 or 2", (long)ivec[3]);
  const double nt = static_cast<double>(ivec[1]), ny = static_cast<double>(ivec[2]);
  check(x, nn * nt, "x");
  check(y, nn * ny, "y");
  check(cewtgm, 3 * nn, "cewtgm");
  if (ivec[3] > 0) {
    check(ty, nn * ivec[3], "ty");
    check(tcodes, nn, "tcodes");
  }
  check(lfix, pp, "lfix");
  check(e, pp, "e");
  check(dscrat, pp * (nn + 5 * pp + 12) + 6, "dscrat");
  check(iscrat, 2 * pp + 7, "iscrat");
  check(theta, pp, "theta");
  check(fsder, pp, "fsder");
  check(vcv, pp * pp, "vcv");
  check(r, pp * pp, "r");
  check(res, nn * ny, "res");
  check(fvdev, 4 * nn, "fvdev");
  const f_int N = *nrow, P = *nparm;
  Fit F{N, ivec[1], ivec[2], ivec[3], ivec[4], P, ivec[7], ivec[8], ivec[9], rvec[1],
        x, y, cewtgm, cewtgm + N, cewtgm + 2 * N, ty, tcodes, e, lfix,
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0, false};
  const f_int lcheck = 0, NT = F.nter, nty1 = std::max<f_int>(1, F.nty);
  const f_int ldscr = P * (N + 5 * P + 12) + 6, liscr = 2 * P + 7;
  double *d = dscrat;
  F.xnew = d, d += N * NT;
  d += P;  // svd work
  F.diag = d, d += P;
  F.tmat = d, d += P * P;
  F.beta = d, d += P;
  F.gam = d, d += P;
  F.score = d, d += P;
  F.vb = d, d += P * P;
  F.vg = d, d += P * P;
  double *cwork = d;
  auto trace = [&](bool after) {
    auto L = [after](const char *s) {
      static char buf[64];
      std::snprintf(buf, sizeof buf, "%s%s", after ? "after: " : "", s);
      return buf;
    };
    pr(L("x ="), x, N * NT);
    pr(L("y ="), y, N * F.ny);
    pr(L("cewtgm(1):codes ="), cewtgm, N);
    pr(L("cewtgm(nrow+1):weights ="), cewtgm + N, N);
    pr(L("ivec ="), ivec, 12);
    pr(L("nrow ="), nrow, 1);
    pr(L("nter ="), &F.nter, 1);
    pr(L("ny ="), &F.ny, 1);
    pr(L("nty ="), &F.nty, 1);
    // Without truncation the caller's ty and tcodes may be single placeholders:
    // nothing is read from them then.
    pr(L("ty ="), ty, F.nty > 0 ? N * nty1 : 0);
    pr(L("tcodes ="), tcodes, F.nty > 0 ? N : 0);
    pr(L(" kdist ="), &F.kdist, 1);
    pr(L("nparm ="), nparm, 1);
    pr(L("cewtgm(2*nrow+1):gamthr ="), cewtgm + 2 * N, N);
    pr(L("lfix ="), lfix, P);
    pr(L("lcheck ="), &lcheck, 1);
    pr(L("nparm ="), nparm, 1);
    pr(L("int ="), &F.intc, 1);
    pr(L("escale ="), &F.escale, 1);
    pr(L("e ="), e, P);
    pr(L("maxit ="), &F.maxit, 1);
    pr(L("kprint ="), &F.kprint, 1);
    pr(L("dscrat ="), dscrat, ldscr);
    pr(L("iscrat ="), iscrat, liscr);
    pr(L("xlike ="), &rvec[2], 1);
    pr(L("fvdev(nrow+1):devian ="), fvdev + N, N);
    pr(L("theta ="), theta, P);
    pr(L("fsder ="), fsder, P);
    pr(L("vcv ="), vcv, P * P);
    pr(L("r ="), r, P * P);
    pr(L("res ="), res, N * F.ny);
    pr("fvdev(1):fv =", fvdev, N);
    pr(L("ierfit ="), &ivec[10], 1);
    pr(L("iervcv ="), &ivec[11], 1);
  };
  if (F.kprint > 1) trace(false);
  f_int ierfit = 0, iervcv = 0;
  float xlike = 0;
  // 1. quantile shift of the intercept
  if (F.intc != 0 && lfix[0] == 0) {
    double p = fpfail_(cewtgm, cewtgm + N, nrow) / 2;
    F.cq = quant_(&p, &F.kdist);
  }
  // 2. scaling
  ierfit = F.svdfix_();
  if (ierfit == 0) {
    for (f_int k = 0; k < P; ++k) F.beta[k] = theta[k];
    F.beta[0] += F.cq * F.beta[P - 1];
    F.comgam_();
    // 4. the search, on the transformed data
    cendum_ = F.kprint;
    ierfit = F.transform();
    if (ierfit == 0) {
      F.gam[P - 1] = F.gam[P - 1] > 0 ? std::log(F.gam[P - 1]) : 0;
      ierfit = (f_int)F.search(&xlike);
      F.gam[P - 1] = std::exp(F.gam[P - 1]);
    }
    const double sigma = F.gam[P - 1];
    // 8. of the search: fitted values and standardised residuals
    if (ierfit != 4) {
      for (f_int i = 1; i <= N; ++i) {
        const double m = F.mu(i);
        double fv = m;
        fvdev[i - 1] = (float)upck_(&fv, &F.kdist);
        for (f_int j = 0; j < F.ny; ++j) {
          if (F.converted && (f_int)(cewtgm[i - 1] + 0.001f) == 3 && j == 0) {
            y[i - 1] = 0;
            cewtgm[i - 1] = 4;
          }
          double z = ((double)y[(i - 1) + j * N] - m) / sigma;
          res[(i - 1) + j * N] = (float)upck_(&z, &F.kdist);
        }
      }
    }
    // 5. per-observation terms
    const double total = gtdev_(F, N, sigma, y, cewtgm, ty, tcodes, fvdev);
    if (ierfit == 4) xlike = (float)total;  // no search: the log-likelihood at the start values
    // 6. back to the unscaled coefficients, without the quantile shift
    F.combet_();
    F.beta[0] -= F.cq * sigma;
    F.cq = 0;
    F.comgam_();
    // 7. covariance at gam
    varcov_(F.xnew, y, cewtgm, cewtgm + N, &F.nty, ty, tcodes, nrow, &F.nter, &F.ny, &F.kdist,
            F.gam, F.score, lfix, nparm, &F.cq, F.vg, cwork, iscrat, &iervcv, &F.kprint);
    if (iervcv < 4) {
      F.combet_();
      F.vcvbet_();
      for (f_int k = 0; k < P; ++k) fsder[k] = (float)F.score[k], theta[k] = (float)F.beta[k];
      for (f_int k = 0; k < P * P; ++k) vcv[k] = (float)F.vb[k];
      corr_(F.vb, P, r);
    }
  }
  rvec[2] = xlike;
  ivec[10] = ierfit;
  ivec[11] = iervcv;
  if (F.kprint > 1) trace(true);
}

void mllike_(f_int *ivec, float *rvec, f_int *nrow, f_int *nparm, float *x0, float *x, float *y0,
             float *y, float *cewtgm, float *ty0, float *ty, float *tcodes, f_int *lfix, float *e,
             double *dscrat, f_int *iscrat, float *thetas, f_int *nsets, float *fsder,
             float *vcv, float *r, float *res, float *fvdev) {
  // The copies and the parameter sets; mlesss checks the rest on each call.
  const survival::ArgCheck check("mllike");
  check(ivec, 12, "ivec");
  const double nn = check.size(nrow, "nrow"), pp = check.size(nparm, "nparm");
  const double ns = check.size(nsets, "nsets");
  const double nt = ivec[1] > 0 ? ivec[1] : 0, nyy = ivec[2] > 0 ? ivec[2] : 0;
  const double ntyy = ivec[3] > 0 ? ivec[3] : 0;
  check(x0, nn * nt, "x0");
  check(x, nn * nt, "x");
  check(y0, nn * nyy, "y0");
  check(y, nn * nyy, "y");
  if (ntyy > 0) {
    check(ty0, nn * ntyy, "ty0");
    check(ty, nn * ntyy, "ty");
  }
  check(lfix, pp, "lfix");
  check(thetas, pp * ns, "thetas");
  const f_int N = *nrow, P = *nparm, nter = ivec[1], ny = ivec[2], nty = ivec[3];
  for (f_int k = 0; k < P; ++k) lfix[k] = 1;
  for (f_int s = 0; s < *nsets; ++s) {
    for (f_int k = 0; k < N * nter; ++k) x[k] = x0[k];
    for (f_int k = 0; k < N * ny; ++k) y[k] = y0[k];
    if (nty != 0)
      for (f_int k = 0; k < N * nty; ++k) ty[k] = ty0[k];
    float *th = thetas + s * P;
    mlesss_(ivec, rvec, nrow, nparm, x, y, cewtgm, ty, tcodes, lfix, e, dscrat, iscrat, th,
            fsder, vcv, r, res, fvdev);
    th[0] = rvec[2];
  }
}
