/*
 * fastmcd_kernels.cpp — the small routines of the FAST-MCD estimator.
 *
 * The private generator is seed = (5761 seed + 999) mod 65536 with value
 * seed/65536 in single precision; every product of such a value with a
 * count is formed in single precision and truncated, because which rows
 * are drawn depends on it.  The selection routine records the permutation
 * it applies, and that permutation decides which tied observations enter an
 * h-subset, so its steps are kept exactly.
 */
#include <cmath>

#include "stats/robust/fastmcd.h"
#include "stats/robust/mm_weights.h"

float tovanuniran_(f_int *seed) {
  *seed = (*seed * 5761 + 999) % 65536;
  return static_cast<float>(*seed) * 1.52587890625e-05f;  // 2^-16
}

void tovanrangen_(f_int *n, f_int *k, f_int *idx, f_int *seed) {
  const float fn = static_cast<float>(*n);
  for (f_int i = 0; i < *k; ++i) {
    f_int v;
    bool again;
    do {
      const float u = tovanuniran_(seed);
      v = static_cast<f_int>(u * fn) + 1;
      again = false;
      for (f_int j = 0; j < i; ++j)
        if (idx[j] == v) again = true;
    } while (again);
    idx[i] = v;
  }
}

// Adds to the sorted a(1..k) the (r+1)-th smallest index of 1..n not in it.
void prdraw_(f_int *a, f_int *k, f_int *seed, f_int *n) {
  const f_int K = *k;
  const float u = tovanuniran_(seed);
  const f_int r = static_cast<f_int>(u * static_cast<float>(*n - K));
  f_int *v = a - 1;
  v[K + 1] = r + K + 1;
  for (f_int i = 1; i <= K; ++i)
    if (v[i] > r + i) {
      for (f_int j = K; j >= i; --j) v[j + 1] = v[j];
      v[i] = r + i;
      break;
    }
}

// Disjoint random groups of the given sizes, kept sorted by index with labels.
void tovanrdraw_(f_int *a, f_int *n, f_int *seed, f_int *, f_int *sizes, f_int *groups, f_int *) {
  f_int J = 0;
  auto A = [&](f_int r, f_int c) -> f_int & { return a[(r - 1) + (c - 1) * 2]; };
  for (f_int g = 1; g <= *groups; ++g)
    for (f_int m = 0; m < sizes[g - 1]; ++m) {
      const float u = tovanuniran_(seed);
      const f_int r = static_cast<f_int>(u * static_cast<float>(*n - J));
      A(1, J + 1) = r + J + 1;
      A(2, J + 1) = g;
      for (f_int i = 1; i <= J; ++i)
        if (A(1, i) > r + i) {
          for (f_int j = J; j >= i; --j) {
            A(1, j + 1) = A(1, j);
            A(2, j + 1) = A(2, j);
          }
          A(1, i) = r + i;
          A(2, i) = g;
          break;
        }
      ++J;
    }
}

template <class T> static void shell_sort(T *a, f_int n) {
  T *v = a - 1;
  for (f_int gap = n / 2; gap >= 1; gap /= 2)
    for (f_int i = 1; i <= n - gap; ++i)
      for (f_int j = i; j >= 1 && v[j] > v[j + gap]; j -= gap) {
        const T t = v[j];
        v[j] = v[j + gap];
        v[j + gap] = t;
      }
}

void tovanshsort_(double *a, f_int *n) { shell_sort(a, *n); }
void tovanishsort_(f_int *a, f_int *n) { shell_sort(a, *n); }

// Hoare's FIND recording the permutation: index(1..k) name the k smallest.
double tovanfindq_(double *a, f_int *n, f_int *k, f_int *index) {
  double *x = a - 1;
  f_int *ix = index - 1;
  const f_int K = *k;
  for (f_int j = 1; j <= *n; ++j) ix[j] = j;
  f_int l = 1, r = *n;
  while (l < r) {
    const double v = x[K];
    f_int i = l, j = r;
    do {
      while (x[i] < v) ++i;
      while (v < x[j]) --j;
      if (i <= j) {
        const double t = x[i];
        x[i] = x[j];
        x[j] = t;
        const f_int q = ix[i];
        ix[i] = ix[j];
        ix[j] = q;
        ++i;
        --j;
      }
    } while (i <= j);
    if (j < K) l = i;
    if (K < i) r = j;
  }
  return x[K];
}

void tovanadmit_(double *rec, f_int *p, f_int *ld, double *m) {
  const f_int P = *p, LD = *ld;
  auto M = [&](f_int i, f_int j) -> double & { return m[(i - 1) + (j - 1) * LD]; };
  M(1, 1) += 1.0;
  for (f_int j = 1; j <= P; ++j) {
    M(1, j + 1) += rec[j - 1];
    M(j + 1, 1) = M(1, j + 1);
  }
  for (f_int i = 1; i <= P; ++i)
    for (f_int j = 1; j <= P; ++j) M(i + 1, j + 1) += rec[i - 1] * rec[j - 1];
}

void tovancovar_(f_int *count, f_int *p, f_int *ld, double *m, double *cov, double *mean,
                 double *sd) {
  const f_int P = *p, LD = *ld;
  const double c = static_cast<double>(*count);
  auto M = [&](f_int i, f_int j) { return m[(i - 1) + (j - 1) * LD]; };
  for (f_int i = 1; i <= P; ++i) {
    const double s = M(1, i + 1);
    const double v = (M(i + 1, i + 1) - s * s / c) / (c - 1.0);
    sd[i - 1] = v > 0 ? std::sqrt(v) : 0.0;
    mean[i - 1] = s / c;
  }
  for (f_int i = 1; i <= P; ++i)
    for (f_int j = 1; j <= P; ++j)
      cov[(i - 1) + (j - 1) * P] = (M(i + 1, j + 1) - (c * mean[i - 1]) * mean[j - 1]) / (c - 1.0);
}

void tovancorrel_(f_int *p, double *cov, double *corr, double *sd) {
  const f_int P = *p;
  for (f_int i = 0; i < P; ++i) sd[i] = 1.0 / std::sqrt(cov[i + i * P]);
  for (f_int i = 0; i < P; ++i)
    for (f_int j = 0; j < P; ++j)
      corr[i + j * P] = i == j ? 1.0 : cov[i + j * P] * sd[i] * sd[j];
}

double tovanmahad_(double *rec, f_int *p, double *mean, double *inv) {
  const f_int P = *p;
  double t = 0;
  for (f_int i = 0; i < P; ++i)
    for (f_int j = 0; j < P; ++j) t += (rec[j] - mean[j]) * (rec[i] - mean[i]) * inv[i + j * P];
  return t;
}

void tovandis_(double *x, double *a, double *d, f_int *ld, f_int *, f_int *nn, f_int *p,
               double *mean) {
  for (f_int i = 0; i < *nn; ++i) {
    double s = 0;
    for (f_int j = 0; j < *p; ++j) s += (x[i + j * *ld] - mean[j]) * a[j];
    d[i] = std::fabs(s);
  }
}

void tovancovmult_(double *a, f_int *n, f_int *p, double *f) {
  const f_int total = *n * *p;
  for (f_int i = 0; i < total; ++i) a[i] *= *f;
}

void transfo_(double *cov, double *mean, double *x, double *med, double *mad, f_int *p, f_int *n) {
  const f_int P = *p, N = *n;
  for (f_int i = 0; i < P; ++i) {
    mean[i] = mean[i] * mad[i] + med[i];
    for (f_int j = 0; j < P; ++j) cov[i + j * P] = (cov[i + j * P] * mad[i]) * mad[j];
    for (f_int r = 0; r < N; ++r) x[r + i * N] = x[r + i * N] * mad[i] + med[i];
  }
}

// Number of k-subsets of n, by a running product of ratios.
f_int tovanncomb_(f_int *k, f_int *n) {
  if (*k <= 0) return 1;
  double comb = 1.0;
  for (f_int j = 0; j < *k; ++j) {
    const float num = static_cast<float>(*n - j - 1) + 1.0f;
    const float den = static_cast<float>(*k - j - 1) + 1.0f;
    comb *= static_cast<double>(num) / static_cast<double>(den);
  }
  return static_cast<f_int>(comb + 0.5);
}

f_int tovanodd_(f_int *n) { return *n % 2 != 0 ? 1 : 0; }

f_int tovannbreak_(f_int *h, f_int *n, f_int *p) {
  if (*h <= (*n + *p + 1) / 2) return (*h - *p) * 100 / *n;
  return (*n - *h + 1) * 100 / *n;
}

// Exact univariate MCD of the sorted y: the window of h values with the
// smallest sum of squares; ties are resolved to the middle tied window.
void tovanmcduni_(double *y, f_int *n, f_int *h, double *loc, double *scale, double *sums,
                  double *sq, double *factor, f_int *) {
  const f_int N = *n, H = *h, L = N - H + 1;
  const double dh = static_cast<double>(H);
  double smin = 0;
  f_int t = 1;
  for (f_int j = 1; j <= L; ++j) {
    double s = 0;
    for (f_int i = j; i <= j + H - 1; ++i) s += y[i - 1];
    sums[j - 1] = s;
    sq[j - 1] = s * s / dh;
  }
  double s = 0;
  for (f_int j = 1; j <= L; ++j) {
    if (j == 1) {
      double q = 0;
      for (f_int i = 1; i <= H; ++i) q += y[i - 1] * y[i - 1];
      s = q - sq[0];
      smin = s;
      loc[0] = sums[0];
      t = 1;
    } else {
      s = s - y[j - 2] * y[j - 2] + y[j + H - 2] * y[j + H - 2] - sq[j - 1] + sq[j - 2];
      if (s < smin) {
        smin = s;
        loc[0] = sums[j - 1];
        t = 1;
      } else if (s == smin) {
        loc[t++] = sums[j - 1];
      }
    }
  }
  if (L < 1) {
    smin = 0;
    t = 1;
    loc[0] = 0;
  }
  loc[0] = loc[(t + 1) / 2 - 1] / dh;
  *scale = *factor * std::sqrt(smin / dh);
}

// Summary of an exact fit: the observations on the hyperplane, their
// number, mean and covariance.  With one observation or none on it the
// covariance (and with none the mean) is NA instead of a division by 0.
void tovanexact_(f_int *count, f_int *n, double *dist, double *, f_int *, f_int *, f_int *p,
                 double *m, double *rec, double *x, f_int *, double *cov, double *mean,
                 double *sd, f_int *, f_int *wt) {
  const f_int N = *n, P = *p;
  f_int ld = P + 1;
  for (f_int i = 0; i < ld * ld; ++i) m[i] = 0;
  *count = 0;
  for (f_int i = 0; i < N; ++i) {
    if (dist[i] < 1e-7) {
      wt[i] = 1;
      ++*count;
      for (f_int j = 0; j < P; ++j) rec[j] = x[i + j * N];
      tovanadmit_(rec, p, &ld, m);
    } else {
      wt[i] = 0;
    }
  }
  if (*count >= 2) {
    tovancovar_(count, p, &ld, m, cov, mean, sd);
    return;
  }
  for (f_int i = 0; i < P * P; ++i) cov[i] = robust_na();
  for (f_int j = 0; j < P; ++j) {
    mean[j] = *count == 1 ? m[(j + 1) * ld] : robust_na();
    sd[j] = robust_na();
  }
}

namespace {

// mcdndex is 10 by 2 by 5.
inline double &ndx(double *mcdndex, f_int k, f_int c, f_int g) {
  return mcdndex[(k - 1) + (c - 1) * 10 + (g - 1) * 20];
}

void push(f_int P, double *cst, double *mst, f_int ld, f_int row0, double *cov, double *mean,
          f_int trial, double *mcdndex, f_int g, f_int count) {
  for (f_int k = 10; k >= 2; --k) {
    const f_int to = row0 + k - 1, from = row0 + k - 2;
    for (f_int c = 0; c < P * P; ++c) cst[to + c * ld] = cst[from + c * ld];
    for (f_int c = 0; c < P; ++c) mst[to + c * ld] = mst[from + c * ld];
  }
  for (f_int k = 9; k >= 1; --k) {
    ndx(mcdndex, k + 1, 1, g) = ndx(mcdndex, k, 1, g);
    ndx(mcdndex, k + 1, 2, g) = ndx(mcdndex, k, 2, g);
  }
  for (f_int j = 0; j < P; ++j) mst[row0 + j * ld] = mean[j];
  for (f_int i = 0; i < P; ++i)
    for (f_int j = 0; j < P; ++j) cst[row0 + (i * P + j) * ld] = cov[i + j * P];
  ndx(mcdndex, 1, 1, g) = static_cast<double>(trial);
  ndx(mcdndex, 1, 2, g) = static_cast<double>(count);
}

}  // namespace

void tovanstore1_(f_int *p, double *c1stock, double *m1stock, f_int *, f_int *, f_int *,
                  double *cov, double *mean, f_int *trial, f_int *ld, f_int *g, double *mcdndex,
                  f_int *count) {
  push(*p, c1stock, m1stock, *ld, (*g - 1) * 10, cov, mean, *trial, mcdndex, *g, *count);
}

void tovanstore2_(f_int *p, double *cstock, double *mstock, f_int *, f_int *, f_int *,
                  double *cov, double *mean, f_int *trial, double *mcdndex, f_int *count) {
  push(*p, cstock, mstock, 10, 0, cov, mean, *trial, mcdndex, 1, *count);
}
