/*
 * lamath.cpp — the tail probabilities, on the engine's distribution
 * kernels (the copy compiled into the library that links this one).  Each
 * upper tail is its own integral, so a tiny p-value keeps its digits.
 */
#include "lamath.h"

#include "stats/distributions/distributions.h"

#include <cmath>

namespace {
bool start(int* which, int* status) {
  if (!which || *which != 1) {
    if (status) *status = -1;
    return false;
  }
  *status = 0;
  return true;
}

bool positive(double v, int* status, double* bound) {
  if (v > 0) return true;
  *status = 3;
  if (bound) *bound = 0;
  return false;
}
}  // namespace

void cdft(int* which, double* p, double* q, double* t, double* df, int* status, double* bound) {
  if (!start(which, status) || !positive(*df, status, bound)) return;
  *p = S_pt(*t, *df);
  *q = S_pt(-*t, *df);
}

void cdff(int* which, double* p, double* q, double* f, double* dfn, double* dfd, int* status, double* bound) {
  if (!start(which, status) || !positive(*dfn, status, bound) || !positive(*dfd, status, bound)) return;
  if (!(*f > 0)) {
    *p = 0;
    *q = 1;
    if (std::isnan(*f)) *p = *q = *f;
    return;
  }
  *p = S_pf(*f, *dfn, *dfd);
  // P(F > f) = P(1/F < 1/f), with 1/F distributed as F(dfd, dfn).
  *q = S_pf(1 / *f, *dfd, *dfn);
}

void cdfchi(int* which, double* p, double* q, double* x, double* df, int* status, double* bound) {
  if (!start(which, status) || !positive(*df, status, bound)) return;
  if (!(*x > 0)) {
    *p = 0;
    *q = 1;
    if (std::isnan(*x)) *p = *q = *x;
    return;
  }
  *p = vdist::igamma_ex(1, 0, *x / 2, *df / 2);
  *q = vdist::igamma_ex(0, 0, *x / 2, *df / 2);
}

void cdfnor(int* which, double* p, double* q, double* x, double* mean, double* sd, int* status, double* bound) {
  if (!start(which, status) || !positive(*sd, status, bound)) return;
  const double z = (*x - *mean) / *sd;
  *p = S_pnorm(z);
  *q = S_pnorm(-z);
}

void cdfgam(int* which, double* p, double* q, double* x, double* shape, double* rate, int* status, double* bound) {
  if (!which || (*which != 1 && *which != 2)) {
    if (status) *status = -1;
    return;
  }
  *status = 0;
  if (!positive(*shape, status, bound) || !positive(*rate, status, bound)) return;
  if (*which == 2) {
    // The quantile of the lower-tail probability p.
    if (!(*p >= 0 && *p <= 1)) {
      *status = 3;
      if (bound) *bound = *p < 0 ? 0 : 1;
      return;
    }
    *x = S_qgamma(*p, *shape) / *rate;
    return;
  }
  if (!(*x > 0)) {
    *p = 0;
    *q = 1;
    if (std::isnan(*x)) *p = *q = *x;
    return;
  }
  *p = vdist::igamma_ex(1, 0, *x * *rate, *shape);
  *q = vdist::igamma_ex(0, 0, *x * *rate, *shape);
}

int stricmp(const char* a, const char* b) {
  if (!a || !b) return a == b ? 0 : a ? 1 : -1;
  for (;; ++a, ++b) {
    unsigned char x = (unsigned char)*a, y = (unsigned char)*b;
    if (x >= 'A' && x <= 'Z') x = (unsigned char)(x - 'A' + 'a');  // ASCII only: no locale
    if (y >= 'A' && y <= 'Z') y = (unsigned char)(y - 'A' + 'a');
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}
