/*
 * glmx_links.cpp — the eight links between mean and linear predictor.
 *
 * Each link maps element by element: `inverse` eta -> mu, `link` mu -> eta
 * (with the link's own clamps on a copy of each element) and `deriv`, which
 * writes dmu/deta at mu into element i of d1 and d2mu/deta2 into the last
 * element of slab i of d2, both as functions of the mean.
 */
#include <cmath>
#include <cstring>

#include "glmx/core/glmx.h"
#include "stats/distributions/distributions.h"

// Converts between linear predictor and mean one element at a time, and supplies the derivatives a
// fit needs. The link classes hand a one-element function to the shared loops glmxMap and
// glmxDeriv, while the base versions do nothing. Derivatives take mu rather than eta, so inverse
// has to run first. Clamps apply mainly in the mu to eta direction, where a mean at the edge of
// its range would give an infinite predictor. glmxMakeLink creates and names the object for a
// numeric code.
glmxLink::glmxLink(const glmxLink &o) {
  if (o.name != nullptr) setName(o.name);
}
glmxLink &glmxLink::operator=(const glmxLink &o) {
  if (this != &o) {
    delete[] name;
    // setName deletes the current name itself, so the pointer must be null here to avoid a double
    // delete.
    name = nullptr;
    if (o.name != nullptr) setName(o.name);
  }
  return *this;
}
glmxLink::~glmxLink() { delete[] name; }
void glmxLink::inverse(const glmxRealVector &, glmxRealVector &) const {}
void glmxLink::link(const glmxRealVector &, glmxRealVector &) const {}
void glmxLink::deriv(const glmxRealVector &, glmxRealMatrix &, glmxRealMatrix &) const {}
// Stores a private copy, so callers may pass string literals; name must be null or come from new[]
// on entry.
void glmxLink::setName(const char *text) {
  size_t n = std::strlen(text) + 1;
  char *p = new char[n];
  std::memcpy(p, text, n);
  delete[] name;
  name = p;
}

namespace {
// Common loops: F maps one element.
template <class F>
void glmxMap(const glmxRealVector &in, glmxRealVector &out, F f) {
  // out is not resized here, so it must already hold in.length elements.
  for (long i = 0; i < in.length; i++) out(i) = f(in(i));
}
template <class F>
void glmxDeriv(const glmxRealVector &mu, glmxRealMatrix &d1, glmxRealMatrix &d2, F f) {
  for (long i = 0; i < mu.length; i++) {
    double a, b;
    // f must set both outputs, as a and b start uninitialised.
    f(mu(i), a, b);
    d1(i) = a;
    d2(glmxTrue, i) = b;
  }
}
}  // namespace

// logit
void logitLink::inverse(const glmxRealVector &eta, glmxRealVector &mu) const {
  glmxMap(eta, mu, [](double e) {
    // The cut-offs keep mu strictly inside (0, 1) and avoid overflow: at eta = 800, exp is
    // infinite and the ratio would be NaN.
    if (e <= -34.5387763949107) return 2.220446049250313e-14;
    if (e >= 34.5387763949107) return 0.9999999999999778;
    double x = std::exp(e);
    return x / (x + 1);
  });
}
void logitLink::link(const glmxRealVector &mu, glmxRealVector &eta) const {
  glmxMap(mu, eta, [](double m) {
    // A mean of 1 becomes 0.999999, giving eta of about 13.8. NaN fails both tests and is treated
    // as 1e-6.
    m = m > 0.999999 ? 0.999999 : (m > 1e-6 ? m : 1e-6);
    return std::log(m / (1 - m));
  });
}
void logitLink::deriv(const glmxRealVector &mu, glmxRealMatrix &d1, glmxRealMatrix &d2) const {
  glmxDeriv(mu, d1, d2, [](double m, double &a, double &b) {
    // With a = m(1 - m), b equals a(1 - 2m); at m = 0.5 they are 0.25 and 0.
    a = m * (1 - m);
    b = m * (1 - 3 * m + 2 * m * m);
  });
}

// probit
void probitLink::inverse(const glmxRealVector &eta, glmxRealVector &mu) const {
  glmxMap(eta, mu, [](double e) { return S_pnorm(e); });
}
void probitLink::link(const glmxRealVector &mu, glmxRealVector &eta) const {
  glmxMap(mu, eta, [](double m) {
    // Limits eta to about 4.75 either side of zero; NaN passes through both tests unchanged.
    if (m < 1e-6) m = 1e-6;
    if (m > 0.999999) m = 0.999999;
    return S_qnorm(m);
  });
}
void probitLink::deriv(const glmxRealVector &mu, glmxRealMatrix &d1, glmxRealMatrix &d2) const {
  glmxDeriv(mu, d1, d2, [](double m, double &a, double &b) {
    // Recovers eta from the mean, since the normal density and its slope -z * a are functions of
    // eta.
    double z = S_qnorm(m);
    a = S_dnorm(z);
    b = -z * a;
  });
}

// complementary log-log
void cloglogLink::inverse(const glmxRealVector &eta, glmxRealVector &mu) const {
  glmxMap(eta, mu, [](double e) { return 1 - std::exp(-std::exp(e)); });
}
void cloglogLink::link(const glmxRealVector &mu, glmxRealVector &eta) const {
  glmxMap(mu, eta, [](double m) {
    // The double log needs 1 - m strictly between 0 and 1. Means above 0.9999 all give eta of
    // about 2.44, and those below 1e-4 about -11.5.
    if (m > 0.9999) m = 0.99999;
    if (m < 1e-4) m = 1e-5;
    return std::log(-std::log(1 - m));
  });
}
void cloglogLink::deriv(const glmxRealVector &mu, glmxRealMatrix &d1, glmxRealMatrix &d2) const {
  glmxDeriv(mu, d1, d2, [](double m, double &a, double &b) {
    // The floor keeps the logarithm finite as the mean reaches 1. L equals exp(eta), so at eta =
    // 0, L is 1, a about 0.368 and b 0.
    double s = 1 - m > 1e-6 ? 1 - m : 1e-6;
    double L = -std::log(s);
    a = L * s;
    b = a * (1 - L);
  });
}

// identity
void identityLink::inverse(const glmxRealVector &eta, glmxRealVector &mu) const {
  glmxMap(eta, mu, [](double e) { return e; });
}
void identityLink::link(const glmxRealVector &mu, glmxRealVector &eta) const {
  glmxMap(mu, eta, [](double m) { return m; });
}
void identityLink::deriv(const glmxRealVector &mu, glmxRealMatrix &d1,
                         glmxRealMatrix &d2) const {
  glmxDeriv(mu, d1, d2, [](double, double &a, double &b) {
    a = 1;
    b = 0;
  });
}

// inverse
void inverseLink::inverse(const glmxRealVector &eta, glmxRealVector &mu) const {
  glmxMap(eta, mu, [](double e) { return 1 / e; });
}
void inverseLink::link(const glmxRealVector &mu, glmxRealVector &eta) const {
  // Zero, negative and NaN means all become 1e-4, so eta is at most 10000.
  glmxMap(mu, eta, [](double m) { return 1 / (m > 1e-4 ? m : 1e-4); });
}
void inverseLink::deriv(const glmxRealVector &mu, glmxRealMatrix &d1, glmxRealMatrix &d2) const {
  glmxDeriv(mu, d1, d2, [](double m, double &a, double &b) {
    // From mu = 1/eta: at eta = 2 the mean is 0.5, a is -0.25 and b is 0.25.
    a = -m * m;
    b = 2 * m * m * m;
  });
}

// log
void logLink::inverse(const glmxRealVector &eta, glmxRealVector &mu) const {
  glmxMap(eta, mu, [](double e) { return std::exp(e); });
}
void logLink::link(const glmxRealVector &mu, glmxRealVector &eta) const {
  // A mean of zero gives about -9.21 instead of minus infinity.
  glmxMap(mu, eta, [](double m) { return std::log(m > 1e-4 ? m : 1e-4); });
}
void logLink::deriv(const glmxRealVector &mu, glmxRealMatrix &d1, glmxRealMatrix &d2) const {
  glmxDeriv(mu, d1, d2, [](double m, double &a, double &b) {
    // The exponential is its own derivative, so both orders equal the mean.
    a = m;
    b = m;
  });
}

// 1/mu^2
void inverseMuSquaredLink::inverse(const glmxRealVector &eta, glmxRealVector &mu) const {
  // Needs a positive eta: 4 gives 0.5, while a negative value gives NaN.
  glmxMap(eta, mu, [](double e) { return std::sqrt(1 / e); });
}
void inverseMuSquaredLink::link(const glmxRealVector &mu, glmxRealVector &eta) const {
  glmxMap(mu, eta, [](double m) {
    m = m > 1e-4 ? m : 1e-4;
    return 1 / (m * m);
  });
}
void inverseMuSquaredLink::deriv(const glmxRealVector &mu, glmxRealMatrix &d1,
                                 glmxRealMatrix &d2) const {
  glmxDeriv(mu, d1, d2, [](double m, double &a, double &b) {
    // Differentiates eta to the power -1/2, rewritten in the mean; m = 0.5 gives a = -0.0625 and b
    // of about 0.0234.
    a = -m * m * m / 2;
    b = 3 * std::pow(m, 5) / 4;
  });
}

// sqrt
void sqrtLink::inverse(const glmxRealVector &eta, glmxRealVector &mu) const {
  glmxMap(eta, mu, [](double e) { return e * e; });
}
void sqrtLink::link(const glmxRealVector &mu, glmxRealVector &eta) const {
  // Returns the non-negative root, so eta = -2 maps to 4 and comes back as 2.
  glmxMap(mu, eta, [](double m) { return std::sqrt(m); });
}
void sqrtLink::deriv(const glmxRealVector &mu, glmxRealMatrix &d1, glmxRealMatrix &d2) const {
  glmxDeriv(mu, d1, d2, [](double m, double &a, double &b) {
    // The first derivative 2 * eta is written through the mean, which presumes eta is not
    // negative.
    a = 2 * std::sqrt(m);
    b = 2;
  });
}

// The caller owns the returned object. Codes index both the switch and names, so their order must
// stay matched; an invalid code throws before anything is allocated.
glmxLink *glmxMakeLink(long code) {
  static const char *const names[] = {"logit",   "probit", "cloglog",  "identity",
                                      "inverse", "log",    "1.0/mu^2", "sqrt"};
  glmxLink *l = nullptr;
  switch (code) {
    case 0: l = new logitLink; break;
    case 1: l = new probitLink; break;
    case 2: l = new cloglogLink; break;
    case 3: l = new identityLink; break;
    case 4: l = new inverseLink; break;
    case 5: l = new logLink; break;
    case 6: l = new inverseMuSquaredLink; break;
    case 7: l = new sqrtLink; break;
    default: throw glmxError("the character string specified in argument link is not valid");
  }
  l->setName(names[code]);
  return l;
}
