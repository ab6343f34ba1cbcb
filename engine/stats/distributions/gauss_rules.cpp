/*
 * gauss_rules.cpp — the 64-point Gauss-Legendre rule (dq64, and its copy
 * dq64a for nested use) and the 32-point Gauss-Hermite rule (dqh32).
 *
 * The nodes are the roots of P_64 and H_32, found once by Newton's method
 * from the classical starting approximations and the three-term
 * recurrences (in the orthonormal form for Hermite, which stays in range);
 * the weights follow from the derivative at the root.  Both rules sum their
 * symmetric pairs from the outermost node inward, f(c + h x_i) before
 * f(c - h x_i).
 */
#include <cmath>

#include "stats/distributions/quadrature.h"

namespace {

constexpr double kPi = 3.141592653589793;

struct Rules {
  double lx[32], lw[32];  // Legendre, x decreasing
  double hx[16], hw[16];  // Hermite, x decreasing
  Rules() {
    vdist::legendre_half_rule(64, lx, lw);
    // Hermite: orthonormal recurrence h_k = x sqrt(2/k) h_{k-1} - sqrt((k-1)/k) h_{k-2},
    // weight 2 / h'_n(x)^2 with h'_n = sqrt(2n) h_{n-1}.
    const int m = 32;
    double x = 0;
    for (int i = 0; i < 16; i++) {
      if (i == 0) x = std::sqrt(2.0 * m + 1) - 1.85575 * std::pow(2.0 * m + 1, -1.0 / 6);
      else if (i == 1) x -= 1.14 * std::pow(static_cast<double>(m), 0.426) / x;
      else if (i == 2) x = 1.86 * x - 0.86 * hx[0];
      else if (i == 3) x = 1.91 * x - 0.91 * hx[1];
      else x = 2 * x - hx[i - 2];
      double dp = 1;
      for (int it = 0; it < 100; it++) {
        double p0 = 0, p1 = std::pow(kPi, -0.25);
        for (int k = 1; k <= m; k++) {
          const double p2 = x * std::sqrt(2.0 / k) * p1 - std::sqrt((k - 1.0) / k) * p0;
          p0 = p1;
          p1 = p2;
        }
        dp = std::sqrt(2.0 * m) * p0;
        const double dx = p1 / dp;
        x -= dx;
        if (std::fabs(dx) < 1e-15 * (1 + std::fabs(x))) break;
      }
      hx[i] = x;
      hw[i] = 2 / (dp * dp);
    }
  }
};

const Rules &rules() {
  static const Rules r;
  return r;
}

double legendre(double *a, double *b, s_integrand f, double *res) {
  const Rules &R = rules();
  const double c = (*a + *b) / 2, h = (*b - *a) / 2;
  *res = 0;
  for (int i = 0; i < 32; i++) {
    double up = c + h * R.lx[i], down = c - h * R.lx[i];
    const double fu = f(&up);
    const double fd = f(&down);
    *res += R.lw[i] * (fu + fd);
  }
  *res *= h;
  return *res;
}

}  // namespace

double tovandq64_(double *a, double *b, s_integrand f, double *res) { return legendre(a, b, f, res); }
double tovandq64a_(double *a, double *b, s_integrand f, double *res) { return legendre(a, b, f, res); }

double tovandqh32_(s_integrand f, double *res) {
  const Rules &R = rules();
  *res = 0;
  for (int i = 0; i < 16; i++) {
    double up = R.hx[i], down = -R.hx[i];
    const double fu = f(&up);
    const double fd = f(&down);
    *res += R.hw[i] * (fu + fd);
  }
  return *res;
}

namespace vdist {
const double *gauss_legendre64_nodes() { return rules().lx; }
const double *gauss_legendre64_weights() { return rules().lw; }
const double *gauss_hermite32_nodes() { return rules().hx; }
const double *gauss_hermite32_weights() { return rules().hw; }
}  // namespace vdist
