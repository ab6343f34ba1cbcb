/*
 * scaling.cpp — two steps of classical (metric) multidimensional scaling:
 * the additive constant that makes a dissimilarity matrix satisfy the
 * triangle inequality (addc_), and the doubly centred matrix of squared
 * dissimilarities whose eigenvectors give the coordinates (sclpro_).
 */
#include "core/interface/fortran_util.h"
#include "stats/classic/classic.h"

void addc_(float *d, f_int *n_, float *c) {
  const f_int n = *n_;
  auto D = [&](f_int i, f_int j) { return d[(i - 1) + (j - 1) * n]; };  // i < j: above the diagonal
  float best = -1.0e38f;
  for (f_int i = 1; i <= n; ++i)
    for (f_int j = i + 1; j <= n; ++j)
      for (f_int k = j + 1; k <= n; ++k) {
        const float a = D(i, j), b = D(i, k), e = D(j, k);
        float v;
        if (a >= b && a >= e)
          v = a - b - e;
        else if (b >= e)
          v = b - a - e;
        else
          v = e - a - b;
        if (v > best) best = v;
      }
  *c = best;
}

void sclpro_(float *d, f_int *n_, float *work, float *c) {
  const f_int n = *n_;
  auto D = [&](f_int i, f_int j) -> float & { return d[i + j * n]; };
  for (f_int i = 0; i < n; ++i)
    for (f_int j = 0; j < i; ++j) {
      const float v = (D(i, j) + *c) * (D(i, j) + *c);
      D(i, j) = v;
      D(j, i) = v;
    }
  for (f_int j = 0; j < n; ++j) {
    const float m = mean_(&D(0, j), n_);
    for (f_int i = 0; i < n; ++i) D(i, j) -= m;
  }
  for (f_int i = 0; i < n; ++i) {
    for (f_int j = 0; j < n; ++j) work[j] = D(i, j);
    const float m = mean_(work, n_);
    for (f_int j = 0; j < n; ++j) D(i, j) = -(work[j] - m) / 2.0f;
  }
}
