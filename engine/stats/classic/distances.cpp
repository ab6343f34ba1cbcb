/*
 * distances.cpp — dissimilarities between all pairs of rows of a data
 * matrix under four metrics, in double (ddistca_, ddistan_, ddis*_) and
 * single precision (distan_, dis*_); the quadratic form of the Mahalanobis
 * distance (mahads_), a centred cross-product matrix (covari_) and column
 * centring (dev_).
 *
 * The result is the packed lower triangle by columns: d(1,2), d(1,3), ...,
 * d(1,n), d(2,3), ....  A variable is usable for a pair when neither value
 * is missing (NA or NaN); the Euclidean and Manhattan distances are scaled
 * up by p/u when only u of the p variables are usable, and a pair with no
 * usable variable (or, for the binary metric, no 1 anywhere) gets the
 * missing value.  ddistca_ runs the pair loop with the metric inlined, and
 * for a matrix without missing values a row of pairs at a time.
 */
#include <cmath>
#include <immintrin.h>

#include "core/interface/arg_check.h"
#include "core/interface/fortran_util.h"
#include "stats/classic/classic.h"
#include "stats/robust/cov_kernels.h"

namespace {

enum metric_kind { EUC, MAX, MAN, BIN };

/* Distance of two objects by metric K over p variables, -1 when none is usable. */
template <metric_kind K, class T>
inline T metric(const T *a, f_int sa, const T *b, f_int sb, f_int p) {
  T s = 0, s2 = 0;  // s2: the binary metric's sum of minima
  f_int u = 0;
  for (f_int v = 0; v < p; ++v) {
    const T x = a[v * sa], y = b[v * sb];
    if (std::isnan(x) || std::isnan(y)) continue;
    ++u;
    if constexpr (K == EUC) {
      const T d = x - y;
      s += d * d;
    } else if constexpr (K == MAN) {
      s += std::fabs(x - y);
    } else if constexpr (K == MAX) {
      const T d = std::fabs(x - y);
      if (d > s) s = d;
    } else {
      s += x > y ? x : y;
      s2 += x < y ? x : y;
    }
  }
  if constexpr (K == BIN) {
    return s > 0 ? 1 - s2 / s : T(-1);
  } else {
    if (u == 0) return T(-1);
    if constexpr (K == EUC) return u == p ? std::sqrt(s) : std::sqrt((T)p * s / (T)u);
    if constexpr (K == MAN) return u == p ? s : (T)p * s / (T)u;
    return s;
  }
}

/* The pair loop of a matrix without missing values: the distances from
 * object i to objects i+1..n-1 are one contiguous run of the result, and
 * each variable's column is contiguous over those objects, so the sums for
 * the whole run build up variable by variable, in the order the metric
 * adds them for one pair, W lanes at a time (separate multiplies and adds,
 * so every lane rounds as the scalar loop does). */
template <int W> struct lanes;
template <> struct lanes<2> {
  typedef double d __attribute__((vector_size(16)));
  typedef long long i __attribute__((vector_size(16)));
};
template <> struct lanes<4> {
  typedef double d __attribute__((vector_size(32)));
  typedef long long i __attribute__((vector_size(32)));
};

/* Square roots of out[0..m) (the same correctly rounded value in every lane). */
void sqrt_run_sse2(double *out, f_int m) {
  f_int k = 0;
  for (; k + 2 <= m; k += 2) _mm_storeu_pd(out + k, _mm_sqrt_pd(_mm_loadu_pd(out + k)));
  for (; k < m; ++k) out[k] = std::sqrt(out[k]);
}
__attribute__((target("avx2"))) void sqrt_run_avx2(double *out, f_int m) {
  f_int k = 0;
  for (; k + 4 <= m; k += 4) _mm256_storeu_pd(out + k, _mm256_sqrt_pd(_mm256_loadu_pd(out + k)));
  for (; k < m; ++k) out[k] = std::sqrt(out[k]);
}

template <metric_kind K, int W>
__attribute__((always_inline)) inline void pairs_dense_body(const double *x, f_int n, f_int p,
                                                            double *result,
                                                            void (*sqrt_run)(double *, f_int)) {
  typedef typename lanes<W>::d vd;
  typedef typename lanes<W>::i vi;
  const vi nosign = (vi){} + 0x7fffffffffffffffLL;
  double *out = result;
  for (f_int i = 0; i + 1 < n; ++i) {
    const f_int m = n - 1 - i, mv = m - m % W;
    for (f_int v = 0; v < p; ++v) {
      const double xi = x[v * n + i];
      const double *col = x + v * n + i + 1;
      const vd xv = (vd){} + xi;
      for (f_int k = 0; k < mv; k += W) {
        vd c, o;
        __builtin_memcpy(&c, col + k, sizeof c);
        vd d = xv - c;
        if constexpr (K == EUC) {
          d *= d;
        } else {
          d = (vd)((vi)d & nosign);
        }
        if (v == 0) {  // the first term is the sum so far exactly (0 + t = t for t >= 0)
          o = d;
        } else {
          __builtin_memcpy(&o, out + k, sizeof o);
          if constexpr (K == MAX)
            o = d > o ? d : o;
          else
            o += d;
        }
        __builtin_memcpy(out + k, &o, sizeof o);
      }
      for (f_int k = mv; k < m; ++k) {
        const double d = xi - col[k];
        const double t = K == EUC ? d * d : std::fabs(d);
        if (v == 0)
          out[k] = t;
        else if constexpr (K == MAX)
          out[k] = t > out[k] ? t : out[k];
        else
          out[k] += t;
      }
    }
    if constexpr (K == EUC) sqrt_run(out, m);
    out += m;
  }
}

template <metric_kind K>
void pairs_dense_sse2(const double *x, f_int n, f_int p, double *result) {
  pairs_dense_body<K, 2>(x, n, p, result, sqrt_run_sse2);
}

template <metric_kind K>
__attribute__((target("avx2"))) void pairs_dense_avx2(const double *x, f_int n, f_int p,
                                                      double *result) {
  pairs_dense_body<K, 4>(x, n, p, result, sqrt_run_avx2);
}

template <metric_kind K>
void pairs_dense(const double *x, f_int n, f_int p, double *result) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2)
    pairs_dense_avx2<K>(x, n, p, result);
  else
    pairs_dense_sse2<K>(x, n, p, result);
}

/* The pair loop with a known metric. */
template <metric_kind K>
void pairs(const double *x, f_int n, f_int p, double *result) {
  if constexpr (K != BIN) {
    bool missing = p < 1;
    for (f_int e = 0; e < n * p && !missing; ++e) missing = std::isnan(x[e]);
    if (!missing) return pairs_dense<K>(x, n, p, result);
  }
  double *out = result;
  for (f_int i = 0; i + 1 < n; ++i)
    for (f_int j = i + 1; j < n; ++j, ++out) {
      const double d = metric<K, double>(x + i, n, x + j, n, p);
      if (d < 0)
        vclassic::set_na(out);
      else
        *out = d;
    }
}

}  // namespace

double ddiseuc_(const double *a, const f_int *sa, const double *b, const f_int *sb, const f_int *p) {
  return metric<EUC>(a, *sa, b, *sb, *p);
}
double ddisman_(const double *a, const f_int *sa, const double *b, const f_int *sb, const f_int *p) {
  return metric<MAN>(a, *sa, b, *sb, *p);
}
double ddismax_(const double *a, const f_int *sa, const double *b, const f_int *sb, const f_int *p) {
  return metric<MAX>(a, *sa, b, *sb, *p);
}
double ddisbin_(const double *a, const f_int *sa, const double *b, const f_int *sb, const f_int *p) {
  return metric<BIN>(a, *sa, b, *sb, *p);
}
float diseuc_(const float *a, const f_int *sa, const float *b, const f_int *sb, const f_int *p) {
  return metric<EUC>(a, *sa, b, *sb, *p);
}
float disman_(const float *a, const f_int *sa, const float *b, const f_int *sb, const f_int *p) {
  return metric<MAN>(a, *sa, b, *sb, *p);
}
float dismax_(const float *a, const f_int *sa, const float *b, const f_int *sb, const f_int *p) {
  return metric<MAX>(a, *sa, b, *sb, *p);
}
float disbin_(const float *a, const f_int *sa, const float *b, const f_int *sb, const f_int *p) {
  return metric<BIN>(a, *sa, b, *sb, *p);
}

namespace {

/* Euclidean distances whose sum of squares overflowed although every
 * difference is finite (rows near 1e200 apart) are formed again from the
 * differences divided by the largest of them; the missing-value rescaling
 * of the metric is kept. */
void rescue_euclidean(const double *x, f_int n, f_int p, double *result) {
  double *out = result;
  for (f_int i = 0; i + 1 < n; ++i)
    for (f_int j = i + 1; j < n; ++j, ++out) {
      if (!std::isinf(*out)) continue;
      double big = 0;
      f_int used = 0;
      for (f_int v = 0; v < p; ++v) {
        const double a = x[i + v * n], b = x[j + v * n];
        if (std::isnan(a) || std::isnan(b)) continue;
        ++used;
        big = std::fmax(big, std::fabs(a - b));
      }
      if (!std::isfinite(big) || !(big > 0)) continue;  // a difference itself beyond range
      double ss = 0;
      for (f_int v = 0; v < p; ++v) {
        const double a = x[i + v * n], b = x[j + v * n];
        if (std::isnan(a) || std::isnan(b)) continue;
        const double d = (a - b) / big;
        ss += d * d;
      }
      if (used < p) ss = (double)p * ss / (double)used;
      *out = big * std::sqrt(ss);
    }
}

}  // namespace

void ddistca_(double *x, f_int *n, f_int *p, double *result, f_int *method) {
  const s_arg_check check("ddistca");
  const double nn = check.size(n, "n"), pp = check.size(p, "p");
  check(x, nn * pp, "x");
  check(result, nn * (nn - 1) / 2, "result");
  check(method, 1, "method");
  switch (*method) {
    case 1:
      pairs<EUC>(x, *n, *p, result);
      {
        // a distance is never negative, so only +Inf marks an overflow; the
        // scan has no early exit, so that it runs at the speed of memory
        const f_int total = *n * (*n - 1) / 2;
        bool overflowed = false;
        for (f_int k = 0; k < total; ++k) overflowed |= result[k] == HUGE_VAL;
        if (overflowed) rescue_euclidean(x, *n, *p, result);
      }
      break;
    case 2: pairs<MAX>(x, *n, *p, result); break;
    case 3: pairs<MAN>(x, *n, *p, result); break;
    case 4: pairs<BIN>(x, *n, *p, result); break;
    default: break;  // an unknown method leaves the result untouched
  }
}

void ddistan_(double *x, f_int *n, f_int *p, double *result, ddist_metric dist) {
  double *out = result;
  for (f_int i = 0; i + 1 < *n; ++i)
    for (f_int j = i + 1; j < *n; ++j, ++out) {
      const double d = dist(x + i, n, x + j, n, p);
      if (d < 0)
        vclassic::set_na(out);
      else
        *out = d;
    }
}

void distan_(float *x, f_int *n, f_int *p, float *result, dist_metric dist) {
  float *out = result;
  for (f_int i = 0; i + 1 < *n; ++i)
    for (f_int j = i + 1; j < *n; ++j, ++out) {
      const float d = dist(x + i, n, x + j, n, p);
      if (d < 0)
        vclassic::set_na(out);
      else
        *out = d;
    }
}

void mahads_(double *x, f_int *p, double *centre, double *sinv, double *result) {
  const f_int m = *p;
  double r = 0;
  for (f_int j = 0; j < m; ++j)
    for (f_int i = 0; i < m; ++i) r += (x[j] - centre[j]) * (x[i] - centre[i]) * sinv[i + j * m];
  *result = r;
}

void covari_(double *x, f_int *n, f_int *p, double *cov, double *means, double *scale) {
  const f_int nn = *n, pp = *p;
  for (f_int j = 0; j < pp; ++j) {
    double *col = x + j * nn;
    double s = 0;
    for (f_int i = 0; i < nn; ++i) s += col[i];
    const double m = s / (double)nn;
    means[j] = m;
    for (f_int i = 0; i < nn; ++i) col[i] -= m;
  }
  tovancovinit_(cov, p, p);
  for (f_int r = 0; r < nn; ++r)
    for (f_int j = 0; j < pp; ++j) {
      const double xj = x[r + j * nn];
      for (f_int i = 0; i <= j; ++i) cov[i + j * pp] += x[r + i * nn] * xj;
    }
  tovancovmulmat_(cov, p, p, scale);
  for (f_int j = 0; j < pp; ++j)
    for (f_int i = 0; i < j; ++i) cov[j + i * pp] = cov[i + j * pp];
}

void dev_(float *x, f_int *n, f_int *ldx, f_int *p, float *out, float *means) {
  for (f_int j = 0; j < *p; ++j) {
    const float m = mean_(x + j * *ldx, n);
    means[j] = m;
    for (f_int i = 0; i < *n; ++i) out[i + j * *ldx] = x[i + j * *ldx] - m;
  }
}
