/*
 * rotation.cpp — rotation of factor loadings to simple structure.
 *
 * S_crawFerg minimises a four-coefficient quartic criterion (the
 * Crawford-Ferguson family among it) over oblique rotations, one ordered pair
 * of factors at a time: column s of L loses delta times column r, and column r
 * is rescaled so that the new factor keeps unit variance.  The criterion along
 * that change is a quartic in delta whose stationary point solves a cubic;
 * obliqueCubic returns the root of smallest quartic value.  Every change to
 * the columns of L is applied to T, and the factor correlations Phi follow.
 *
 * S_orthomax maximises the orthomax criterion (gamma 0 quartimax, 1 varimax)
 * by sweeps of plane rotations of column pairs with the quarter-angle formula.
 *
 * Both can divide the rows by their norms first (Kaiser normalisation) and
 * multiply them back at the end.
 */
#include "core/interface/arg_check.h"
#include "stats/multivar/rotation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "stats/linalg/lapack.h"

namespace {

constexpr double Third = 0.3333333333333333;

// Loadings need at least one row and one column.
void check_shape(long p, long m) {
  if (p < 1 || m < 1)
    Recover("the loadings must have at least one row and one column", nullptr, S_evaluator);
}

// Cube root that keeps the sign, as powers of the absolute value.
double cube_root(double u) { return u < 0 ? -std::pow(-u, Third) : std::pow(u, Third); }

// Divides every row of L by its norm (1 for a zero row); the norms go to h.
void normalise_rows(long p, long m, double *L, double *h) {
  const f_int n = m, inc = p;
  for (long i = 0; i < p; ++i) {
    double r = dnrm2_(&n, L + i, &inc);
    if (r == 0) r = 1;
    h[i] = r;
    for (long j = 0; j < m; ++j) L[i + j * p] /= r;
  }
}

void restore_rows(long p, long m, double *L, const double *h) {
  for (long i = 0; i < p; ++i)
    for (long j = 0; j < m; ++j) L[i + j * p] *= h[i];
}

// Row sums of squares r_i.
void row_squares(long p, long m, const double *L, double *r) {
  const f_int n = m, inc = p;
  for (long i = 0; i < p; ++i) r[i] = ddot_(&n, L + i, &inc, L + i, &inc);
}

// Orthomax criterion: sum over columns of (sum of L^4 - gamma c_j^2 / p).
double orthomax_value(long p, long m, const double *L, double gamma) {
  const f_int n = p, one = 1;
  double v = 0;
  for (long j = 0; j < m; ++j) {
    const double *x = L + j * p;
    double s4 = 0;
    for (long i = 0; i < p; ++i) s4 += x[i] * x[i] * x[i] * x[i];
    const double c = ddot_(&n, x, &one, x, &one);
    v += s4 - (c * gamma) * c / (double)p;
  }
  return v;
}

}  // namespace

namespace multivar {

double crit(long p, long m, const double *L, const double *k) {
  const f_int nr = m, incr = p, nc = p, one = 1;
  double sr = 0, sr2 = 0, sc2 = 0, s4 = 0;
  for (long i = 0; i < p; ++i) {
    const double r = ddot_(&nr, L + i, &incr, L + i, &incr);
    sr += r;
    sr2 += r * r;
  }
  for (long j = 0; j < m; ++j) {
    const double c = ddot_(&nc, L + j * p, &one, L + j * p, &one);
    sc2 += c * c;
  }
  for (long q = 0; q < p * m; ++q) s4 += L[q] * L[q] * L[q] * L[q];
  return k[0] * sr + k[1] * sr2 + k[2] * sc2 + k[3] * s4;
}

double obliqueCubic(double a, double b, double c) {
  const double e = (3 * b - a * a) / 3;
  const double f = (2 * a * a - 9 * b) * a / 27 + c;
  const double D = e * e * e / 27 + f * f * 0.25;
  if (D >= 0) {  // one real root (Cardano)
    const double s = std::sqrt(D) - f / 2;
    const double h = cube_root(s) - a / 3;
    const double t = -(s + f);
    return h + cube_root(t);
  }
  // Three real roots: keep the outer ones and return the one of smaller
  // quartic x^4/4 + a x^3/3 + b x^2/2 + c x.
  const double r = std::sqrt(-e * e * e / 27);
  const double arg = std::clamp(f / (-2 * r), -1.0, 1.0);  // rounding can step past +-1
  const double phi = std::acos(arg) / 3;
  const double q = 2 * std::sqrt(e / -3);
  const double c1 = std::cos(phi), c2 = std::cos(phi + 2.0943951), c3 = std::cos(phi + 4.1887902);
  const double hi = q * std::max({c1, c2, c3}) - a / 3;
  const double lo = q * std::min({c1, c2, c3}) - a / 3;
  auto Q = [&](double x) { return (((0.25 * x + a / 3) * x + 0.5 * b) * x + c) * x; };
  return Q(hi) < Q(lo) ? hi : lo;
}

}  // namespace multivar

using multivar::crit;
using multivar::obliqueCubic;

S_EXPORT void S_crawFerg(s_int *p_, s_int *m_, double *L, double *Phi, double *T, double *k,
                         double *tol, s_int *norm, s_int *limit) {
  {
    const s_arg_check check("S_crawFerg");
    check(p_, 1, "p");
    check(m_, 1, "m");
    check_shape(*p_, *m_);
    const double p = *p_, m = *m_;
    check(L, p * m, "loadings");
    check(Phi, m * m, "Phi");
    check(T, m * m, "Tmat");
    check(k, 1, "k");
    check(tol, 1, "tol");
    check(norm, 1, "norm");
    check(limit, 1, "limit");
  }
  const long p = *p_, m = *m_;
  check_shape(p, m);
  std::vector<double> h(std::max(p, 1L)), r(std::max(p, 1L));
  if (*norm) normalise_rows(p, m, L, h.data());
  row_squares(p, m, L, r.data());
  double f = crit(p, m, L, k);
  const f_int np = p, nm = m, one = 1;
  long count = 0;
  for (;;) {
    const double fprev = f;
    for (long ir = 0; ir < m; ++ir) {
      for (long is = 0; is < m; ++is) {
        if (is == ir) continue;
        const double *x = L + ir * p, *y = L + is * p;
        double A1 = 0, A2 = 0, A3 = 0, A4 = 0, A6 = 0, A7 = 0, A8 = 0, A9 = 0, A10 = 0, A11 = 0;
        for (long i = 0; i < p; ++i) {
          const double xi = x[i], yi = y[i], x2 = xi * xi, y2 = yi * yi;
          A1 += x2;
          A2 += y2;
          A3 += xi * yi;
          A4 += x2 * x2;
          A6 += x2 * y2;
          A7 += x2 * xi * yi;
          A8 += xi * y2 * yi;
          A9 += r[i];
          A10 += r[i] * x2;
          A11 += r[i] * xi * yi;
        }
        const double ph = Phi[ir + is * m];
        const double C0 = 4 * k[0] * A9 * (ph * A1 - A3) + 4 * k[1] * (ph * A10 - A11) +
                          4 * k[2] * (ph * A1 * A1 - A3 * A2) + 4 * k[3] * (ph * A4 - A8);
        const double C1 = 4 * k[0] * ((ph * ph * A1 + A9 - 2 * ph * A3) * A1 + A3 * A3) +
                          4 * k[1] * (ph * ph * A4 + A10 - 2 * ph * A7 + A6) +
                          k[2] * ((4 * ph * ph + 2) * A1 * A1 + 2 * A1 * A2 + 4 * A3 * A3) +
                          k[3] * ((4 * ph * ph + 2) * A4 + 6 * A6);
        const double C2 = 8 * k[0] * A1 * (ph * A1 - A3) + 8 * k[1] * (ph * A4 - A7) +
                          4 * k[2] * A1 * (ph * A1 - A3) + 4 * k[3] * (ph * A4 - A7);
        const double C3 = 4 * k[0] * A1 * A1 + 4 * k[1] * A4 + 2 * k[2] * A1 * A1 + 2 * k[3] * A4;
        // A quartic coefficient of 0 (factor r without loadings, or a criterion
        // without quartic term) leaves the cubic undefined: the pair is skipped.
        if (C3 == 0 || !std::isfinite(C3)) continue;
        const double delta =
            obliqueCubic(3 * C2 / (4 * C3), 2 * C1 / (4 * C3), C0 / (4 * C3));
        const double a = std::sqrt(2 * ph * delta + 1 + delta * delta);
        const double md = -delta;
        daxpy_(&np, &md, L + ir * p, &one, L + is * p, &one);
        dscal_(&np, &a, L + ir * p, &one);
        daxpy_(&nm, &md, T + ir * m, &one, T + is * m, &one);
        dscal_(&nm, &a, T + ir * m, &one);
        for (long t = 0; t < m; ++t) {
          if (t == ir) continue;
          Phi[t + ir * m] = Phi[t + ir * m] / a + delta * Phi[t + is * m] / a;
          Phi[ir + t * m] = Phi[t + ir * m];
        }
        row_squares(p, m, L, r.data());
        f = crit(p, m, L, k);
      }
    }
    f = crit(p, m, L, k);
    if (std::fabs(fprev - f) <= *tol) break;
    ++count;
    if (count >= *limit) break;
  }
  *limit = count;
  if (*norm) restore_rows(p, m, L, h.data());
}

S_EXPORT void S_orthomax(s_int *p_, s_int *m_, double *L, double *gamma, double *tol,
                         s_int *norm, s_int *limit) {
  {
    const s_arg_check check("S_orthomax");
    check(p_, 1, "p");
    check(m_, 1, "m");
    check_shape(*p_, *m_);
    const double p = *p_, m = *m_;
    check(L, p * m, "loadings");
    check(gamma, 1, "gamma");
    check(tol, 1, "tol");
    check(norm, 1, "norm");
    check(limit, 1, "limit");
  }
  const long p = *p_, m = *m_;
  check_shape(p, m);
  std::vector<double> h(std::max(p, 1L));
  if (*norm) normalise_rows(p, m, L, h.data());
  double V = orthomax_value(p, m, L, *gamma);
  const f_int np = p, one = 1;
  const double g = -*gamma / (double)p;
  long count = 0;
  for (;;) {
    for (long j = 0; j < m; ++j) {
      for (long kk = j + 1; kk < m; ++kk) {
        double *x = L + j * p, *y = L + kk * p;
        double S1 = 0, S2 = 0, S3 = 0, S4 = 0, S5 = 0, S6 = 0, S7 = 0, S8 = 0;
        for (long i = 0; i < p; ++i) {
          const double xi = x[i], yi = y[i], x2 = xi * xi, y2 = yi * yi;
          S1 += x2;
          S2 += y2;
          S3 += xi * yi;
          S4 += x2 * x2;
          S5 += y2 * y2;
          S6 += x2 * y2;
          S7 += x2 * xi * yi;
          S8 += xi * y2 * yi;
        }
        const double D = S1 - S2;
        const double den = g * (0.25 * D * D - S3 * S3) + 0.25 * (S4 + S5) - 1.5 * S6;
        const double num = g * (D * S3) + S7 - S8;
        const double theta = std::atan2(num, den) * 0.25;
        const double c = std::cos(theta), s = std::sin(theta);
        drot_(&np, x, &one, y, &one, &c, &s);
      }
    }
    const double Vnew = orthomax_value(p, m, L, *gamma);
    const long before = count++;
    if (before >= *limit) break;
    if (std::fabs(V - Vnew) > *tol) {
      V = Vnew;
      continue;
    }
    break;
  }
  *limit = count;
  if (*norm) restore_rows(p, m, L, h.data());
}
