/*
 * pomeranz.cpp — exact distribution function P(D_n < d) of the two-sided
 * one-sample Kolmogorov-Smirnov statistic (Durbin's recursion over the
 * A_j), with t = n d and 2t formed in single precision as published.  The
 * factorials and the A_j are held for n up to 140; larger n is refused.
 *
 * The recursion's last step is an alternating sum of about 2t terms whose
 * size grows like e^(2t): beyond 2t = 20 it loses every digit (n = 100,
 * d = 0.2 would give -0.24).  There the same probability is taken from the
 * matrix form of Durbin's result (Marsaglia, Tsang and Wang 2003):
 * P(D_n < d) = n!/n^n (H^n)_kk for a (2k-1)-square matrix H built from
 * k = floor(n d) + 1 and h = k - n d, powered with exponent bookkeeping.
 */
#include <cmath>
#include <vector>

#include "core/evaluator/errors.h"
#include "stats/distributions/rank_stats.h"

namespace {
// x^e for an integer e (a negative e gives the reciprocal power).
double ipow(double x, long e) { return e >= 0 ? std::pow(x, static_cast<double>(e)) : 1 / std::pow(x, static_cast<double>(-e)); }

// Square matrix of order m, row-major, with a power-of-ten exponent.
struct Scaled {
  std::vector<double> a;
  long e10 = 0;
};

Scaled multiply(const Scaled &x, const Scaled &y, long m) {
  Scaled r;
  r.a.assign(m * m, 0.0);
  for (long i = 0; i < m; i++)
    for (long l = 0; l < m; l++) {
      const double xil = x.a[i * m + l];
      if (xil == 0) continue;
      for (long j = 0; j < m; j++) r.a[i * m + j] += xil * y.a[l * m + j];
    }
  r.e10 = x.e10 + y.e10;
  return r;
}

// Keeps the entries in range: the diagonal element that is read at the end
// is the scale.
void rescale(Scaled &x, long m, long k) {
  if (x.a[(k - 1) * m + (k - 1)] > 1e140) {
    for (double &v : x.a) v *= 1e-140;
    x.e10 += 140;
  }
}

Scaled power(const Scaled &h, long n, long m, long k) {
  if (n == 1) return h;
  Scaled v = power(h, n / 2, m, k);
  Scaled w = multiply(v, v, m);
  rescale(w, m, k);
  if (n % 2 == 0) return w;
  Scaled u = multiply(h, w, m);
  rescale(u, m, k);
  return u;
}

double kolmogorov_matrix(long n, double d) {
  const long k = static_cast<long>(n * d) + 1, m = 2 * k - 1;
  const double h = k - n * d;
  Scaled H;
  H.a.assign(m * m, 0.0);
  for (long i = 0; i < m; i++)
    for (long j = 0; j < m; j++) H.a[i * m + j] = i - j + 1 >= 0 ? 1 : 0;
  for (long i = 0; i < m; i++) {
    H.a[i * m] -= std::pow(h, static_cast<double>(i + 1));
    H.a[(m - 1) * m + i] -= std::pow(h, static_cast<double>(m - i));
  }
  if (2 * h - 1 > 0) H.a[(m - 1) * m] += std::pow(2 * h - 1, static_cast<double>(m));
  for (long i = 0; i < m; i++)
    for (long j = 0; j < m; j++)
      for (long g = 1; g <= i - j + 1; g++) H.a[i * m + j] /= g;
  Scaled Q = power(H, n, m, k);
  double s = Q.a[(k - 1) * m + (k - 1)];
  long e10 = Q.e10;
  for (long i = 1; i <= n; i++) {  // times n!/n^n, kept in range
    s = s * i / n;
    if (s < 1e-140) {
      s *= 1e140;
      e10 -= 140;
    }
  }
  return s * std::pow(10.0, static_cast<double>(e10));
}

}  // namespace

double pks2_(f_int *np, double *dp) {
  const f_int n = *np;
  const double d = *dp;
  if (n == 1) return 2 * d - 1;
  if (n > 140)
    S_error("Exact Kolmogorov-Smirnov distribution needs n <= 140 (n = %ld)", (long)n);
  const float t = static_cast<float>(n) * static_cast<float>(d);
  const float T = 2 * t;
  if (!(T >= 1)) return 0;  // integer part 0 or less (also NaN)
  if (T > 20) return d >= 1 ? 1 : kolmogorov_matrix(n, d);  // the recursion has cancelled away
  const long k = static_cast<long>(t);
  const long r = n < 2 * k ? n : 2 * k;
  const long M = static_cast<long>(T);
  std::vector<double> F(n + 1), A(n + 1);
  F[0] = 1;
  for (long j = 1; j <= n; j++) F[j] = j * F[j - 1];
  A[0] = 1;
  for (long i = 1; i <= r; i++) A[i] = ipow(i, i) / F[i];
  const double g = static_cast<double>(-2 * t);
  for (long j = k + 1; j <= r; j++) {
    const long L = static_cast<long>(k + 1 - t) + j - k - 1;
    double s = 0;
    for (long l = 0; l <= L; l++)
      s += ipow(t + l, l - 1) / F[l] * ipow(j - t - l, j - l) / F[j - l];
    A[j] += g * s;
  }
  for (long j = r + 1; j <= n; j++) {
    double s = 0, sign = 1;
    for (long i = 1; i <= M; i++) {
      s += sign * ipow(T - i, i) / F[i] * A[j - i];
      sign = -sign;
    }
    A[j] = s;
  }
  return A[n] * F[n] / ipow(static_cast<float>(n), n);
}

void spomeranz_(f_int *n, double *d, double *p) { *p = pks2_(n, d); }
