/*
 * standardised.cpp — standardised smallest extreme value, normal and
 * logistic distribution functions for S code, each entry overwriting a
 * double vector in place (F, S, log S, log f, quantile), with the guarded
 * exponential and logarithm they use and a few small exported helpers.
 */
#include <cmath>

#include "stats/lifedata/lifedata.h"
#include "stats/survival/argcheck.h"

S_EXPORT double tovanerfc_(double *x);
S_EXPORT double dexpc_(f_int *code, double *x);
S_EXPORT double dlogc_(f_int *code, double *x);
S_EXPORT double phibm_(double *z, f_int *kdist);
S_EXPORT double phibml_(double *z, f_int *kdist);
S_EXPORT double phisl_(double *z, f_int *kdist);
S_EXPORT void sphibf_(double *v, f_int *n, f_int *kdist);
S_EXPORT void sphibm_(double *v, f_int *n, f_int *kdist);
S_EXPORT void sphbml_(double *v, f_int *n, f_int *kdist);
S_EXPORT void sphisl_(double *v, f_int *n, f_int *kdist);
S_EXPORT void squant_(double *v, f_int *n, f_int *kdist);
S_EXPORT float svrgacos_(float *x);
S_EXPORT float qchis_();
S_EXPORT float fxmu_(f_int *i, float *x, f_int *nrow, f_int *nter, float *b);
S_EXPORT void where_();

namespace {
bool normal(f_int k) { return k == 3 || k == 4; }
bool logistic(f_int k) { return k == 5 || k == 6; }
double ex(double x) {
  f_int c = 0;
  return dexpc_(&c, &x);
}
double lg(double x) {
  f_int c = 0;
  return dlogc_(&c, &x);
}
}  // namespace

// e^x within ±70, else the fixed large or small value.
double dexpc_(f_int *, double *x) {
  if (*x > 70) return 2.515e30;
  if (*x < -70) return 3.975e-31;
  return std::exp(*x);
}

// log x for positive x, else -1e15.
double dlogc_(f_int *, double *x) { return *x > 0 ? std::log(*x) : -1e15; }

double phibm_(double *z, f_int *kdist) {
  if (normal(*kdist)) {
    double a = *z / 1.4142135623730951;
    return 0.5 * tovanerfc_(&a);
  }
  if (logistic(*kdist)) {
    const double c = ex(-*z);
    return c / (c + 1);
  }
  return ex(-ex(*z));
}

double phibml_(double *z, f_int *kdist) {
  if (normal(*kdist)) {
    double m = -*z;
    return lg(fcdfn_(&m));
  }
  if (logistic(*kdist)) return -*z - lg(ex(-*z) + 1);
  return -ex(*z);
}

double phisl_(double *z, f_int *kdist) {
  static const double xul[7] = {4.3, 4.3, 8, 8, 19, 19, 10};
  static const double xll[7] = {-19, -19, -8, -8, -19, -19, -10};
  const f_int k = (*kdist >= 1 && *kdist <= 7) ? *kdist : 7;
  const double Z = *z;
  if (Z > xul[k - 1] || Z < xll[k - 1]) return 0;  // outside the table: every density here is negative
  if (normal(k)) return -0.9189385332046794 - Z * Z / 2;
  if (logistic(k)) return -Z - 2 * std::log(ex(-Z) + 1);
  return Z - ex(Z);
}

namespace {
// The vector must hold the n values the entry overwrites.
void check_vector(const char *who, const double *v, const f_int *n, const f_int *kdist) {
  const survival::ArgCheck check(who);
  check(v, static_cast<double>(check.size(n, "n")), "v");
  check(kdist, 1, "kdist");
}
}  // namespace

void sphibf_(double *v, f_int *n, f_int *kdist) {
  check_vector("sphibf", v, n, kdist);
  for (f_int i = 0; i < *n; ++i) v[i] = phibf_(&v[i], kdist);
}
void sphibm_(double *v, f_int *n, f_int *kdist) {
  check_vector("sphibm", v, n, kdist);
  for (f_int i = 0; i < *n; ++i) v[i] = phibm_(&v[i], kdist);
}
void sphbml_(double *v, f_int *n, f_int *kdist) {
  check_vector("sphbml", v, n, kdist);
  for (f_int i = 0; i < *n; ++i) v[i] = phibml_(&v[i], kdist);
}
void sphisl_(double *v, f_int *n, f_int *kdist) {
  check_vector("sphisl", v, n, kdist);
  for (f_int i = 0; i < *n; ++i) v[i] = phisl_(&v[i], kdist);
}
void squant_(double *v, f_int *n, f_int *kdist) {
  check_vector("squant", v, n, kdist);
  for (f_int i = 0; i < *n; ++i) v[i] = quant_(&v[i], kdist);
}

float svrgacos_(float *x) {
  const float X = *x;
  if (std::fabs(X) > 1) return 0;
  const float a = std::fabs(X);
  const float c =
      std::sqrt(1 - a) * (1.5707288f + a * (-0.2121144f + a * (0.074261f - 0.0187293f * a)));
  return X < 0 ? 3.1415927f - c : c;
}

float qchis_() { return 1.0f; }

float fxmu_(f_int *i, float *x, f_int *nrow, f_int *nter, float *b) {
  float s = 0;
  for (f_int j = 0; j < *nter; ++j) s += b[j] * x[(*i - 1) + j * *nrow];
  return s;
}

void where_() {}
