/*
 * likelihood.cpp — per-observation pieces of the location-scale model for
 * censored and truncated lifetimes: y = μ + σ·Z with Z smallest extreme
 * value (kdist 1, 2), normal (3, 4) or logistic (5, 6); even codes model
 * the logarithm of the data.
 *
 * Standardised F, S, f and f′, the limiting of deviates (soft limits while
 * the first search stage runs, hard clamps after), the log-likelihood term
 * of one observation under each censoring code with its truncation term,
 * the five scaled derivatives used for the information matrix, the
 * standardised quantile, and the helpers of the parametric fit.  erfc is the
 * C library's.  The likelihood loop uses inline copies of the limiting and
 * of the per-code terms (the exported routines call the same code), so an
 * evaluation costs little beyond its exponentials.
 */
#include <cmath>

#include "stats/lifedata/lifedata.h"
#include "stats/survival/argcheck.h"

#include "core/evaluator/errors.h"

S_EXPORT double tovanerfc_(double *x);

extern "C" {
__attribute__((visibility("default"))) f_int lstd_ = 1;
__attribute__((visibility("default"))) f_int cendum_ = 0;
}

namespace {

enum Family { SEV, NORMAL, LOGISTIC };
Family family(f_int k) { return (k == 3 || k == 4) ? NORMAL : (k == 5 || k == 6) ? LOGISTIC : SEV; }

const double xul[7] = {4.3, 4.3, 8, 8, 19, 19, 10};
const double xll[7] = {-19, -19, -8, -8, -19, -19, -10};
const double sqrt2 = 1.4142135623730951;

}  // namespace

double phin_(double *z) {
  if (std::fabs(*z) > 8) return 0;
  return 0.39894228040143 * std::exp(-*z * *z / 2);
}

double fcdfn_(double *z) {
  double a = -*z / sqrt2;
  return 0.5 * dxerc_(&a);
}

void phiall_(double *F, double *S, double *f, double *fp, double *z, f_int *kdist) {
  const f_int k = *kdist;
  if (k < 1 || k > 7) return;
  if (*z > xul[k - 1]) {
    *F = 1, *S = 0, *f = *fp = 0;
    return;
  }
  if (*z < xll[k - 1]) {
    *F = 0, *S = 1, *f = *fp = 0;
    return;
  }
  if (k == 7) return;
  switch (family(k)) {
    case SEV: {
      const double a = std::exp(*z);
      *S = std::exp(-a);
      *f = a * *S;
      *F = 1 - *S;
      *fp = (1 - a) * *f;
      break;
    }
    case LOGISTIC: {
      const double c = std::exp(-*z);
      *F = 1 / (1 + c);
      *S = c / (1 + c);
      *f = *S * *F;
      *fp = *f * (1 - 2 * *F);
      break;
    }
    case NORMAL: {
      *f = phin_(z);
      *F = fcdfn_(z);
      double a = *z / sqrt2;
      *S = 0.5 * dxerc_(&a);
      *fp = -*z * *f;
      break;
    }
  }
}

double phibf_(double *z, f_int *kdist) {
  switch (family(*kdist)) {
    case SEV: return *z > 2.5 ? 0.9999989867210388 : 1 - std::exp(-std::exp(*z));
    case NORMAL: return fcdfn_(z);
    default: return 1 / (1 + std::exp(-*z));
  }
}

double phibl_(double *z, f_int *kdist) { return std::log(phibf_(z, kdist)); }

double fcdfml_(double *z, f_int *kdist) {
  switch (family(*kdist)) {
    case SEV: return -std::exp(*z);
    case NORMAL: {
      double a = *z / sqrt2;
      return std::log(0.5 * dxerc_(&a));
    }
    default: return -*z - std::log(1 + std::exp(-*z));
  }
}

double fpdfl_(double *z, double *logsig, f_int *kdist) {
  const double Z = *z;
  switch (family(*kdist)) {
    case SEV: return Z - std::exp(Z) - *logsig;
    case NORMAL: return -0.9189385332046794 - *logsig - Z * Z / 2;
    default: return -Z - 2 * std::log(1 + std::exp(-Z)) - *logsig;
  }
}

namespace {

// The limiting of a deviate; the clamps are nonzero numbers, so the plain
// comparisons give what fmax and fmin give (a NaN deviate becomes the lower
// clamp).
inline double ztran_in(double Z, f_int kdist) {
  static const double xkp[6] = {2.15, 2.15, 4, 4, 9.5, 9.5};
  static const double xkm[6] = {-9.5, -9.5, -4, -4, -9.5, -9.5};
  static const double txkp[6] = {4.2, 4.2, 7.9, 7.9, 18.9, 18.9};
  static const double txkm[6] = {-18.9, -18.9, -7.9, -7.9, -18.9, -18.9};
  const f_int k = (kdist >= 1 && kdist <= 6) ? kdist - 1 : 0;
  if (lstd_ != 0 && Z > xkp[k]) return xkp[k] + (Z - xkp[k]) / ((Z - xkp[k]) / xkp[k] + 1);
  if (lstd_ != 0 && Z <= xkm[k]) return xkm[k] + (Z - xkm[k]) / ((Z - xkm[k]) / xkm[k] + 1);
  const double lo = Z > txkm[k] ? Z : txkm[k];
  return lo < txkp[k] ? lo : txkp[k];
}

// One observation's term by its code, inline for the likelihood loop.
inline double flikei_in(f_int code, double *z1, double *z2, double *logsig, f_int *kdist) {
  switch (code) {
    case 2:
    case -3: return fcdfml_(z1, kdist);
    case 3:
    case -2: return phibl_(z1, kdist);
    case 4:
    case -4:
    case -5: return std::log(std::fmax(1e-35, phibf_(z2, kdist) - phibf_(z1, kdist)));
    default: return fpdfl_(z1, logsig, kdist);  // 1, 5, -1, and 0 or above 5
  }
}

inline double fliket_in(f_int code, double *z1, double *z2, double *logsig, f_int nty, f_int tcode,
                        double *t1, double *t2, f_int *kdist) {
  double v = flikei_in(code, z1, z2, logsig, kdist);
  if (nty != 0 && tcode != 1) v -= flikei_in(-tcode, t1, t2, logsig, kdist);  // the truncation window
  return v;
}

}  // namespace

double ztran_(double *z, f_int *kdist) { return ztran_in(*z, *kdist); }

double flikei_(f_int *code, double *z1, double *z2, double *logsig, f_int *kdist) {
  return flikei_in(*code, z1, z2, logsig, kdist);
}

double fliket_(f_int *code, double *z1, double *z2, double *logsig, f_int *nty, f_int *tcode,
               double *t1, double *t2, f_int *kdist) {
  return fliket_in(*code, z1, z2, logsig, *nty, *tcode, t1, t2, kdist);
}

void deriv_(double *d, f_int *code, double *z1, double *z2, f_int *kdist) {
  survival::ArgCheck("deriv")(d, 5, "rec");
  for (int k = 0; k < 5; ++k) d[k] = 0;
  const f_int c = *code;
  if (c == 0) return;
  const double z = *z1;
  double F = 0, S = 1, f = 0, fp = 0;
  if (c == 3 || c == -2) {  // log F
    phiall_(&F, &S, &f, &fp, z1, kdist);
    if (F == 0) return;
    const double g = -f / F, r = fp / F;
    d[0] = g;
    d[1] = g * z;
    d[2] = g * g - r;
    d[3] = g - r * z + g * (g * z);
    d[4] = 2 * g * z - r * z * z + (g * z) * (g * z);
    return;
  }
  if (c == 2 || c == -3) {  // log S
    phiall_(&F, &S, &f, &fp, z1, kdist);
    if (S == 0) return;
    const double g = f / S, r = fp / S;
    d[0] = g;
    d[1] = g * z;
    d[2] = g * g + r;
    d[3] = r * z + g + g * (g * z);
    d[4] = r * z * z + 2 * g * z + (g * z) * (g * z);
    return;
  }
  if (c == 4 || c == -4 || c == -5) {  // interval (z1, z2)
    double F2 = 0, S2 = 1, f2 = 0, fp2 = 0;
    phiall_(&F, &S, &f, &fp, z1, kdist);
    phiall_(&F2, &S2, &f2, &fp2, z2, kdist);
    const double D = F2 - F, y2 = *z2;
    if (D == 0) return;
    const double h = -(f2 - f) / D, k = -(f2 * y2 - f * z) / D;
    d[0] = h;
    d[1] = k;
    d[2] = h * h - (fp2 - fp) / D;
    d[3] = h - (fp2 * y2 - fp * z) / D + h * k;
    d[4] = 2 * k - (fp2 * y2 * y2 - fp * z * z) / D + k * k;
    return;
  }
  switch (family(*kdist)) {  // exact value
    case SEV: {
      const double a = std::exp(z);
      d[0] = a - 1;
      d[1] = a * z - z - 1;
      d[2] = a;
      d[3] = a * z + a - 1;
      d[4] = 2 * d[1] + a * z * z + 1;
      break;
    }
    case NORMAL:
      d[0] = z;
      d[1] = z * z - 1;
      d[2] = 1;
      d[3] = 2 * z;
      d[4] = 3 * z * z - 1;
      break;
    case LOGISTIC: {
      phiall_(&F, &S, &f, &fp, z1, kdist);
      if (f == 0) return;  // beyond the table's range
      const double g = -fp / f, h = g * z, e = (fp - 2 * (f * f + fp * F)) / f;
      d[0] = g;
      d[1] = h - 1;
      d[2] = g * g - e;
      d[3] = g - e * z + h * g;
      d[4] = 2 * h - e * z * z + h * h - 1;
      break;
    }
  }
}

void derivt_(double *rec, f_int *code, double *z1, double *z2, f_int *nty, f_int *tcode,
             double *t1, double *t2, f_int *kdist) {
  deriv_(rec, code, z1, z2, kdist);
  if (*nty != 0 && *tcode != 1) {
    double t[5];
    f_int tc = -*tcode;
    deriv_(t, &tc, t1, t2, kdist);
    for (int k = 0; k < 5; ++k) rec[k] -= t[k];
  }
}

void calerf_(double *x, double *result, f_int *jint) {
  *result = *jint == 0 ? std::erf(*x) : std::erfc(*x);
}

double dxerc_(double *x) {
  double r;
  f_int one = 1;
  calerf_(x, &r, &one);
  return r;
}

double pinv_(double *q) {
  const double Q = *q;
  if (Q == 0.5) return 0;
  const double t = std::sqrt(-2 * std::log(Q));
  const double N =
      ((((((-1.0984661773239e-7 * t + 2.74100549062517e-5) * t + 0.0120012384541901) * t +
          0.255758400033573) * t + 1.0) * t + 0.6207981783784) * t) + 0.0505300845045718;
  const double D = ((((0.00221326694412374 * t + 0.0722351199288358) * t + 0.472899800222222) * t +
                     0.713433125153414) * t + 0.252771250307626) * t + 0.0129635913467631;
  double z = t - N / D;
  double a = z / sqrt2;  // one Newton step on the upper tail
  z -= (Q - 0.5 * tovanerfc_(&a)) / (std::exp(-z * z / 2) / 2.5066282746310007);
  return z;
}

double quant_(double *p, f_int *kdist) {
  double pp = std::fmax(*p, 1e-25);
  if (*p >= 1) pp = 1 - 1e-15;
  switch (family(*kdist)) {
    case NORMAL: {
      if (pp < 0.5) return -pinv_(&pp);
      double u = 1 - pp;
      return pinv_(&u);
    }
    case LOGISTIC: return -std::log(1 / pp - 1);
    default: return std::log(-std::log(1 - pp));
  }
}

double upck_(double *v, f_int *kdist) {
  static const double big[6] = {1e30, 45, 1e30, 20, 1e30, 45};
  const f_int k = *kdist;
  if (k % 2 == 1) return *v;
  const double b = (k >= 1 && k <= 6) ? big[k - 1] : 1e30;
  if (*v > b) return 1e30;
  if (*v < -b) return 0;
  return std::exp(*v);
}

double fpfail_(float *codes, float *weights, f_int *n) {
  const survival::ArgCheck check("fpfail");
  const double nn = check.size(n, "n");
  check(codes, nn, "codes");
  check(weights, nn, "weights");
  double fail = 0, total = 0;
  for (f_int i = 0; i < *n; ++i) {
    const f_int c = ld_code(codes[i]);
    total += weights[i];
    if (c > 0 && c != 2) fail += weights[i];
  }
  return total <= 0 ? 1 : fail / total;
}

double dfxmu_(f_int *i, double *x, f_int *nrow, f_int *nter, double *theta, f_int *, double *cq,
              double *sigma) {
  double mu = 0;
  for (f_int j = 0; j < *nter; ++j) mu += x[(*i - 1) + j * *nrow] * theta[j];
  return mu - *cq * *sigma;
}

double flike_(float *y, double *x, float *codes, float *weights, f_int *nty, float *ty,
              float *tcodes, f_int *nrow, f_int *nter, f_int *ny, double *, double *, double *,
              f_int *kdist, double *theta, f_int *nparm, double *cq) {
  // Once per evaluation (the search calls it with its own work arrays,
  // which are not checked): the data and parameters its sizes say it reads.
  const survival::ArgCheck check("flike");
  const double N_ = check.size(nrow, "nrow"), NT = check.size(nter, "nter");
  const double NYY = check.size(ny, "ny"), NTY = check.size(nty, "nty");
  if (check.size(nparm, "nparm") < 1) S_error("flike: nparm must be at least 1");
  check(y, N_ * NYY, "y");
  check(x, N_ * NT, "x");
  check(codes, N_, "codes");
  check(weights, N_, "weights");
  if (NTY > 0) {
    check(ty, N_ * NTY, "ty");
    check(tcodes, N_, "tcodes");
  }
  check(theta, *nparm > NT ? *nparm : NT, "theta");
  check(cq, 1, "cq");
  check(kdist, 1, "kdist");
  const double s = theta[*nparm - 1];
  if (s < -39 || s > 39) return 1e15;  // log σ out of range
  double sigma = std::exp(s), logsig = s, sum = 0;
  const f_int N = *nrow, NY = *ny;
  for (f_int i = 1; i <= N; ++i) {
    f_int code = ld_code(codes[i - 1]);
    if (code == 0) continue;
    const double e = code == 5 ? 1e-4 : 0;
    const double J = (*kdist % 2 == 0 && code == 1) ? -(double)y[i - 1] : 0;  // log-scale Jacobian
    const double mu = dfxmu_(&i, x, nrow, nter, theta, nparm, cq, &sigma);
    double z1 = ((double)y[i - 1] - mu - e) / sigma, z2 = 0, t1 = 0, t2 = 0;
    z1 = ztran_in(z1, *kdist);
    if (code == 4 || code == 5) {
      z2 = ((double)y[(i - 1) + (NY - 1) * N] - mu + e) / sigma;
      z2 = ztran_in(z2, *kdist);
    }
    f_int tcode = 1;
    if (*nty > 0) {
      t1 = ((double)ty[i - 1] - mu) / sigma;
      t1 = ztran_in(t1, *kdist);
      tcode = ld_code(tcodes[i - 1]);
      if (tcode == 4) {
        t2 = ((double)ty[(i - 1) + N] - mu) / sigma;
        t2 = ztran_in(t2, *kdist);
      }
    }
    sum += (double)weights[i - 1] * (fliket_in(code, &z1, &z2, &logsig, *nty, tcode, &t1, &t2, kdist) + J);
  }
  return -sum;
}
