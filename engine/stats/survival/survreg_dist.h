/*
 * survreg_dist.h — the four error distributions of the location-scale
 * survival regressions and the censored likelihood terms of one observation.
 *
 * A distribution routine fills ans from the standardised value z: kind 1
 * gives f, f'/f and f''/f in ans[1..3]; kind 2 gives F, 1 - F, f and f' in
 * ans[0..3].  The fits differ in two details, so both are parameters here:
 * the cap on exp(z) of the extreme-value law and the value BIG whose
 * negative stands for log 0 in the failure branches.
 */
#ifndef VOREL_STATS_SURVIVAL_SURVREG_DIST_H
#define VOREL_STATS_SURVIVAL_SURVREG_DIST_H

#include <cmath>

namespace vorel_survreg {

constexpr double kSpi = 2.506628274631001;   // sqrt(2 pi)
constexpr double kRoot2 = 1.414213562373095;
constexpr double kPi = 3.141592653589793;
constexpr double kBigDouble = 1.7976931348623157e308;
constexpr double kBigFloat = 3.4028234663852886e38;

// Extreme value (minimum); wcap bounds exp(z) (infinity: no bound).
inline void exvalue_d(double z, double ans[4], int kind, double wcap) {
  double w = std::exp(z);
  if (w > wcap) w = wcap;
  double e = std::exp(-w);
  if (kind == 1) {
    ans[1] = w * e;
    ans[2] = 1 - w;
    ans[3] = (w - 3) * w + 1;
  } else if (kind == 2) {
    ans[0] = 1 - e;
    ans[1] = e;
    ans[2] = w * e;
    ans[3] = w * e * (1 - w);
  }
}

inline void logistic_d(double z, double ans[4], int kind) {
  double e, s;
  if (z > 0) {
    e = std::exp(-z);
    s = -1;
  } else {
    e = std::exp(z);
    s = 1;
  }
  double c = 1 + e;
  double f = e / (c * c);
  if (kind == 1) {
    ans[1] = f;
    ans[2] = s * (1 - e) / c;
    ans[3] = (e * e - 4 * e + 1) / (c * c);
  } else if (kind == 2) {
    if (z > 0) {
      ans[0] = 1 / c;
      ans[1] = e / c;
    } else {
      ans[0] = e / c;
      ans[1] = 1 / c;
    }
    ans[2] = f;
    ans[3] = s * f * (1 - e) / c;
  }
}

inline void gauss_d(double z, double ans[4], int kind) {
  double f = std::exp(-z * z / 2) / kSpi;
  if (kind == 1) {
    ans[1] = f;
    ans[2] = -z;
    ans[3] = z * z - 1;
  } else if (kind == 2) {
    double a = std::fabs(z) / kRoot2;
    if (z > 0) {
      ans[0] = (1 + std::erf(a)) / 2;
      ans[1] = std::erfc(a) / 2;  // the upper tail keeps its precision
    } else {
      ans[1] = (1 + std::erf(a)) / 2;
      ans[0] = std::erfc(a) / 2;
    }
    ans[2] = f;
    ans[3] = -z * f;
  }
}

inline void cauchy_d(double z, double ans[4], int kind) {
  double q = 1 + z * z;
  if (kind == 1) {
    ans[1] = 1 / (kPi * q);
    ans[2] = -2 * z / q;
    ans[3] = (6 * z * z - 2) / (q * q);
  } else if (kind == 2) {
    ans[0] = std::atan(z) / kPi + 0.5;
    ans[1] = 1 - ans[0];
    ans[2] = 1 / (kPi * q);
    ans[3] = -2 * z / (kPi * q * q);
  }
}

// One of the four laws by code 1..4 (the caller has checked the code).
inline void dist_eval(int dist, double z, double ans[4], int kind, double wcap) {
  switch (dist) {
    case 1: exvalue_d(z, ans, kind, wcap); break;
    case 2: logistic_d(z, ans, kind); break;
    case 3: gauss_d(z, ans, kind); break;
    case 4: cauchy_d(z, ans, kind); break;
    default: break;
  }
}

// The six per-observation terms.
struct Terms {
  double g, dg, ddg, dsig, ddsig, dsg;
};

// The distribution values a term needs, from a built-in law or a callback:
// at z (kind 1 for exact, kind 2 otherwise) and, for intervals, at z2.
struct DistVals {
  double F, S, f, fp;        // kind 2 at z (fp = f')
  double f1, dlf, ddlf;      // kind 1 at z: f, f'/f, f''/f
  double F2, S2, f2, fp2;    // kind 2 at z2
};

// Terms of one observation from its distribution values.  failure: take
// the failure branches with -big for log 0 (the fits); otherwise log 0 and
// divisions by zero give infinities (S_survreg_g).
inline Terms obs_terms(int status, double r, double z, double z2, double sigma,
                       const DistVals &v, bool failure, double big) {
  Terms t{};
  switch (status) {
    case 1:
      if (failure && v.f1 <= 0) {
        t.g = -big;
        t.dg = -z / sigma;
        t.ddg = -1 / sigma;
        t.dsig = t.ddsig = t.dsg = 0;
        return t;
      }
      t.g = std::log(v.f1) - std::log(sigma);
      t.dg = -v.dlf / sigma;
      t.ddg = v.ddlf / (sigma * sigma) - t.dg * t.dg;
      t.dsig = r * t.dg - 1;
      t.dsg = r * t.ddg - t.dg;
      t.ddsig = r * t.dsg;
      return t;
    case 0:
      if (failure && v.S <= 0) {
        t.g = -big;
        t.dg = z / sigma;
        t.ddg = 0;
        t.dsig = t.ddsig = t.dsg = 0;
        return t;
      }
      t.g = std::log(v.S);
      t.dg = v.f / (sigma * v.S);
      t.ddg = -v.fp / (sigma * sigma * v.S) - t.dg * t.dg;
      break;
    case 2:
      if (failure && v.F <= 0) {
        t.g = -big;
        t.dg = -z / sigma;
        t.ddg = 0;
        t.dsig = t.ddsig = t.dsg = 0;
        return t;
      }
      t.g = std::log(v.F);
      t.dg = -v.f / (sigma * v.F);
      t.ddg = v.fp / (sigma * sigma * v.F) - t.dg * t.dg;
      break;
    default: {  // 3: interval
      double P = z > 0 ? v.S - v.S2 : v.F2 - v.F;
      if (failure && P <= 0) {
        t.g = -big;
        t.dg = 1;
        t.ddg = 0;
        t.dsig = t.ddsig = t.dsg = 0;
        return t;
      }
      t.g = std::log(P);
      t.dg = (v.f - v.f2) / (sigma * P);
      t.ddg = (v.fp2 - v.fp) / (sigma * sigma * P) - t.dg * t.dg;
      t.dsig = (z * v.f - z2 * v.f2) / P;
      t.ddsig = (z2 * z2 * v.fp2 - z * z * v.fp + z2 * v.f2 - z * v.f) / P - t.dsig * t.dsig;
      t.dsg = (z2 * v.fp2 - z * v.fp + v.f2 - v.f) / (sigma * P) - t.dsig * t.dg;
      return t;
    }
  }
  // statuses 0 and 2
  t.dsig = r * t.dg;
  t.dsg = r * t.ddg - t.dg;
  t.ddsig = r * t.dsg;
  return t;
}

// Distribution values from a built-in law.
inline DistVals builtin_vals(int dist, int status, double z, double z2, double wcap) {
  DistVals v{};
  double a[4] = {0, 0, 0, 0};
  if (status == 1) {
    dist_eval(dist, z, a, 1, wcap);
    v.f1 = a[1];
    v.dlf = a[2];
    v.ddlf = a[3];
    return v;
  }
  dist_eval(dist, z, a, 2, wcap);
  v.F = a[0];
  v.S = a[1];
  v.f = a[2];
  v.fp = a[3];
  if (status == 3) {
    dist_eval(dist, z2, a, 2, wcap);
    v.F2 = a[0];
    v.S2 = a[1];
    v.f2 = a[2];
    v.fp2 = a[3];
  }
  return v;
}

// The distribution values of observation i from a user law's five blocks
// of m values each in fb (F, 1 - F, f, f'/f, f''/f); j is the position of
// its upper value.
inline DistVals callback_vals(const double *fb, long m, int st, long i, long j) {
  DistVals v{};
  if (st == 1) {
    v.f1 = fb[2 * m + i];
    v.dlf = fb[3 * m + i];
    v.ddlf = fb[4 * m + i];
    return v;
  }
  v.F = fb[i];
  v.S = fb[m + i];
  v.f = fb[2 * m + i];
  v.fp = fb[3 * m + i] * v.f;
  if (st == 3) {
    v.F2 = fb[j];
    v.S2 = fb[m + j];
    v.f2 = fb[2 * m + j];
    v.fp2 = fb[3 * m + j] * v.f2;
  }
  return v;
}

}  // namespace vorel_survreg

#endif
