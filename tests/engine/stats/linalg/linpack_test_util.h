// Helpers shared by the LINPACK-style routine tests: column-major matrices,
// products, and tolerant comparisons.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "core/s_types.h"

namespace lt {

using Mat = std::vector<double>;  // column-major
using zc = std::complex<double>;

inline double &el(Mat &a, long ld, long i, long j) { return a[(i - 1) + (j - 1) * ld]; }
inline double el(const Mat &a, long ld, long i, long j) { return a[(i - 1) + (j - 1) * ld]; }

// c (m x n) = a (m x k) * b (k x n); ta/tb transpose a or b as stored.
inline Mat mul(const Mat &a, const Mat &b, long m, long k, long n, bool ta = false,
               bool tb = false) {
  Mat c(m * n, 0.0);
  for (long i = 1; i <= m; ++i)
    for (long j = 1; j <= n; ++j) {
      double s = 0;
      for (long l = 1; l <= k; ++l)
        s += (ta ? el(a, k, l, i) : el(a, m, i, l)) * (tb ? el(b, n, j, l) : el(b, k, l, j));
      c[(i - 1) + (j - 1) * m] = s;
    }
  return c;
}

inline double maxabs(const Mat &a) {
  double m = 0;
  for (double v : a) m = std::max(m, std::fabs(v));
  return m;
}

// max |a - b| / max(|b|) over all elements.
inline double reldiff(const Mat &a, const Mat &b) {
  double d = 0;
  for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
  double s = maxabs(b);
  return s > 0 ? d / s : d;
}

inline Mat from(const double *p, size_t n) { return Mat(p, p + n); }

inline Mat identity(long n) {
  Mat a(n * n, 0.0);
  for (long i = 0; i < n; ++i) a[i + i * n] = 1;
  return a;
}

inline Mat random_matrix(long m, long n, unsigned seed) {
  std::mt19937_64 g(seed);
  std::normal_distribution<double> d;
  Mat a(m * n);
  for (double &v : a) v = d(g);
  return a;
}

// m x n matrix with singular values spread over 10^-cond_exp .. 1 (random
// orthogonal factors made by Gram-Schmidt).
inline Mat ill_conditioned(long m, long n, double cond_exp, unsigned seed) {
  auto orth = [](long k, unsigned s) {
    Mat q = random_matrix(k, k, s);
    for (long j = 0; j < k; ++j) {
      for (long i = 0; i < j; ++i) {
        double d = 0;
        for (long r = 0; r < k; ++r) d += q[r + i * k] * q[r + j * k];
        for (long r = 0; r < k; ++r) q[r + j * k] -= d * q[r + i * k];
      }
      double nr = 0;
      for (long r = 0; r < k; ++r) nr += q[r + j * k] * q[r + j * k];
      nr = std::sqrt(nr);
      for (long r = 0; r < k; ++r) q[r + j * k] /= nr;
    }
    return q;
  };
  Mat u = orth(m, seed), v = orth(n, seed + 1);
  long r = std::min(m, n);
  Mat us(m * n, 0.0);
  for (long j = 0; j < r; ++j) {
    double s = std::pow(10.0, -cond_exp * j / std::max<long>(r - 1, 1));
    for (long i = 0; i < m; ++i) us[i + j * m] = u[i + j * m] * s;
  }
  return mul(us, v, m, n, n, false, true);
}

inline std::vector<zc> zfrom(const double *p, size_t n) {
  std::vector<zc> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = zc(p[2 * i], p[2 * i + 1]);
  return v;
}

}  // namespace lt
