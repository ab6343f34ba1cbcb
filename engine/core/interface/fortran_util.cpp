/*
 * fortran_util.cpp — small Fortran-callable routines shared by the engine's
 * plotting and statistical code: NA values, ranges that skip missing
 * values, NA-aware adjustments, fills and copies, sums, matrix products,
 * in-place transposition, lower-triangle packing and string comparison.
 *
 * Every count check writes its message line on unit 2 and raises an engine
 * error through zzabt_ (vfort_fail).  Elements are moved bit for bit, so NA
 * patterns survive every copy.
 */
#include "core/interface/fortran_util.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/evaluator/errors.h"
#include "core/interface/fortran/hooks.h"

namespace {
const float BIG = 1e38f;

float single_na() {
  float f;
  uint32_t bits = S_SINGLE_NA_BITS;
  std::memcpy(&f, &bits, 4);
  return f;
}
bool na_single(float v) { return std::isnan(v); }

void check_count(f_int n, const char *line) {
  if (n < 0) vfort_fail(line);
}

}  // namespace

f_int isna_(const void *x, const f_int *mode) { return nnatst_(x, mode); }

f_int navalu_(void) { return S_INT_NA; }

/* Stores the NA of the mode (an engine error for modes without one). */
void setna2_(void *x, const f_int *mode) { set_na(x, *mode, nullptr); }

/* NA test of a work-stack element by index and mode (0 for other modes). */
f_int navalue_(const f_int *index, const f_int *mode) {
  switch (*mode) {
    case 1: case 2: case 4: return nnatst_(fort_word(*index), mode);
    case 3: return nnatst_(fort_real(*index), mode);
    default: return 0;
  }
}

void rangec_(const float *x, const f_int *n, float *min, float *max) {
  static const f_int no = 0;
  zrange_(x, n, min, max, &no);
}

void rangem_(const float *x, const f_int *n, const f_int *ld, const f_int *ncol, float *min, float *max) {
  for (f_int j = 0; j < *ncol; j++) {
    f_int init = j == 0;
    zrange_(x + j * *ld, n, min, max, &init);
  }
}

void naran2_(const float *x, const f_int *n, float *min, float *max, const f_int *logflag) {
  *min = BIG;
  *max = -BIG;
  for (f_int i = 0; i < *n; i++) {
    float v = x[i];
    if (na_single(v) || (*logflag && v <= 0)) continue;
    if (v < *min) *min = v;
    if (v > *max) *max = v;
  }
  if (*min > *max) vfort_fail("Error: naran2: vector of all missing values");
}

void naxy2_(const float *x, const float *y, const f_int *n, float *xmin, float *xmax, float *ymin,
            float *ymax, const f_int *xlog, const f_int *ylog) {
  *xmin = *ymin = BIG;
  *xmax = *ymax = -BIG;
  for (f_int i = 0; i < *n; i++) {
    float a = x[i], b = y[i];
    if (na_single(a) || na_single(b) || (*xlog && a <= 0) || (*ylog && b <= 0)) continue;
    if (a < *xmin) *xmin = a;
    if (a > *xmax) *xmax = a;
    if (b < *ymin) *ymin = b;
    if (b > *ymax) *ymax = b;
  }
  if (*xmin > *xmax) vfort_fail("Error: naxy2: Vector of all missing values");
}

/* Scales x into 0..1 over its finite range; NA stays NA; a flat range gives 0.5. */
void uscale_(const float *x, const f_int *n, float *y) {
  float lo, hi;
  narang_(x, n, &lo, &hi);
  float span = hi - lo;
  for (f_int i = 0; i < *n; i++) {
    if (!(span > 0)) {
      y[i] = 0.5f;
    } else if (na_single(x[i])) {
      y[i] = single_na();
    } else {
      float v = (x[i] - lo) / span;
      y[i] = v < 0 ? 0 : v > 1 ? 1 : v;
    }
  }
}

void naadj_(float *x, const f_int *inc, const f_int *n, const float *c) {
  for (f_int i = 0; i < *n; i++)
    if (!na_single(x[i * *inc])) x[i * *inc] -= *c;
}
void naadj8_(double *x, const f_int *inc, const f_int *n, const double *c) {
  for (f_int i = 0; i < *n; i++)
    if (!std::isnan(x[i * *inc])) x[i * *inc] -= *c;
}
void nacopy_(const float *x, const f_int *inc, const f_int *n, float *y, f_int *k) {
  *k = 0;
  for (f_int i = 0; i < *n; i++)
    if (!na_single(x[i * *inc])) y[(*k)++] = x[i * *inc];
}
void nacopy8_(const double *x, const f_int *inc, const f_int *n, double *y, f_int *k) {
  *k = 0;
  for (f_int i = 0; i < *n; i++)
    if (!std::isnan(x[i * *inc])) y[(*k)++] = x[i * *inc];
}
void negate_(float *x, const f_int *n) {
  for (f_int i = 0; i < *n; i++)
    if (!na_single(x[i])) x[i] = -x[i];
}

void ifill_(const f_int *value, f_int *x, const f_int *n) {
  check_count(*n, "Error: ifill: no. of items < 0");
  for (f_int i = 0; i < *n; i++) x[i] = *value;
}
void lfill_(const f_int *value, f_int *x, const f_int *n) {
  check_count(*n, "Error: lfill: no. of items < 0");
  for (f_int i = 0; i < *n; i++) x[i] = *value;
}
void rfill_(const float *value, float *x, const f_int *n) {
  check_count(*n, "Error: rfill: no. of items < 0");
  for (f_int i = 0; i < *n; i++) x[i] = *value;
}
void rfill8_(const double *value, double *x, const f_int *n) {
  check_count(*n, "Error: rfill: no. of items < 0");
  for (f_int i = 0; i < *n; i++) x[i] = *value;
}
void cfill_(const char *c, char *s, const f_int *n, f_charlen, f_charlen) {
  check_count(*n, "Error: cfill: no. of items < 0");
  for (f_int i = 0; i < *n; i++) s[i] = c[0];
}
void icopy_(const f_int *from, f_int *to, const f_int *n) {
  check_count(*n, "Error: icopy: no. of items < 0");
  for (f_int i = 0; i < *n; i++) to[i] = from[i];
}
void lcopy_(const f_int *from, f_int *to, const f_int *n) {
  check_count(*n, "Error: lcopy: no. of items < 0");
  for (f_int i = 0; i < *n; i++) to[i] = from[i];
}
void rcopy_(const float *from, float *to, const f_int *n) {
  check_count(*n, "Error: rcopy: no. of items < 0");
  for (f_int i = 0; i < *n; i++) std::memcpy(to + i, from + i, 4);
}
void rcopy8_(const double *from, double *to, const f_int *n) {
  check_count(*n, "Error: rcopy: no. of items < 0");
  for (f_int i = 0; i < *n; i++) std::memcpy(to + i, from + i, 8);
}

/* Copies n work-stack elements between indexes: 8-byte words (modes 1, 2, 5) or reals (3). */
void pcopy_(const f_int *from, const f_int *to, const f_int *n, const f_int *mode) {
  check_count(*n, "Error: pcopy: no. of items < 0");
  for (f_int i = 0; i < *n; i++) {
    switch (*mode) {
      case 1: case 2: case 5: *fort_word(*to + i) = *fort_word(*from + i); break;
      case 3: std::memcpy(fort_real(*to + i), fort_real(*from + i), 4); break;
      default: vfort_fail("Error: pcopy: bad mode in copy");
    }
  }
}

void repf_(const float *x, const f_int *nx, float *y, const f_int *ny) {
  f_int k = 0;
  for (f_int i = 0; i < *ny; i++) {
    std::memcpy(y + i, x + k, 4);
    if (++k >= *nx) k = 0;
  }
}

void rever_(float *x, const f_int *n) {
  for (f_int i = 0, j = *n - 1; i < j; i++, j--) {
    uint32_t a, b;
    std::memcpy(&a, x + i, 4);
    std::memcpy(&b, x + j, 4);
    std::memcpy(x + i, &b, 4);
    std::memcpy(x + j, &a, 4);
  }
}

float sum_(const float *x, const f_int *n) {
  check_count(*n, "Error: sum: no. of items < 0");
  double s = 0;
  for (f_int i = 0; i < *n; i++) s += x[i];
  return (float)s;
}
float sumxy_(const float *x, const float *y, const f_int *n) {
  check_count(*n, "Error: sumxy: no. of items < 0");
  double s = 0;
  for (f_int i = 0; i < *n; i++) s += (double)x[i] * (double)y[i];
  return (float)s;
}
float dotv_(const float *x, const f_int *n, const float *y) {
  check_count(*n, "Error: dotv: number of items < 0");
  double s = 0;
  for (f_int i = 0; i < *n; i++) s += (double)x[i] * (double)y[i];
  return (float)s;
}
float dot_(const float *start, const float *x, const f_int *incx, const f_int *n, const float *y,
           const f_int *incy) {
  float s = *start;
  for (f_int i = 0; i < *n; i++) s += x[i * *incx] * y[i * *incy];
  return s;
}
float mean_(const float *x, const f_int *n) {
  check_count(*n, "Error: mean: Number of items < 0");
  if (*n == 0) return NAN;
  double s = 0;
  for (f_int i = 0; i < *n; i++) s += x[i];
  return (float)(s / (double)*n);
}
float var_(const float *x, const f_int *n) {
  check_count(*n, "Error: var: no. of items < 0");
  if (*n < 2) return 0;
  double m = 0;
  for (f_int i = 0; i < *n; i++) m += x[i];
  m /= (double)*n;
  double ss = 0;
  for (f_int i = 0; i < *n; i++) ss += ((double)x[i] - m) * ((double)x[i] - m);
  return (float)(ss / (double)(*n - 1));
}

/* C = A B with A m x k, B k x p, by columns with leading dimensions. */
void matp_(const float *a, const f_int *m, const f_int *lda, const f_int *k, const float *b,
           const f_int *ldb, const f_int *p, float *c, const f_int *ldc) {
  static const float zero = 0;
  static const f_int one = 1;
  for (f_int j = 0; j < *p; j++)
    for (f_int i = 0; i < *m; i++) c[i + j * *ldc] = dot_(&zero, a + i, lda, k, b + j * *ldb, &one);
}

/* C = A' B with A n x m, B n x p. */
void matpt_(const float *a, const f_int *n, const f_int *lda, const f_int *m, const float *b,
            const f_int *ldb, const f_int *p, float *c, const f_int *ldc) {
  for (f_int j = 0; j < *p; j++)
    for (f_int i = 0; i < *m; i++) c[i + j * *ldc] = dotv_(a + i * *lda, n, b + j * *ldb);
}

void rowmis_(const f_int *x, const f_int *n, const f_int *p, f_int *flags) {
  for (f_int i = 0; i < *n; i++) {
    flags[i] = 0;
    for (f_int j = 0; j < *p; j++)
      if (x[i + j * *n]) { flags[i] = 1; break; }
  }
}
void colmis_(const f_int *x, const f_int *n, const f_int *p, f_int *flags) {
  for (f_int j = 0; j < *p; j++) {
    flags[j] = 0;
    for (f_int i = 0; i < *n; i++)
      if (x[i + j * *n]) { flags[j] = 1; break; }
  }
}

/* Packs the lower triangle of x (leading dimension n), columns 1..m-1, by columns. */
void tolowr_(const float *x, const f_int *n, const f_int *m, float *y, const f_int *diag) {
  if (*m < 2) return;
  f_int k = 0;
  for (f_int j = 1; j <= *m - 1; j++) {
    f_int first = *diag ? j : j + 1;
    if (first > *n) break;
    for (f_int i = first; i <= *n; i++) y[k++] = x[(i - 1) + (j - 1) * *n];
  }
}

/* In-place transposition of the m x n matrix x (by columns), following the
 * cycles of the permutation i -> m i mod (mn - 1); marks up to iwrk record
 * visited positions, longer matrices test a cycle by running it. */
void tranr_(float *x, const f_int *m, const f_int *n, const f_int *mn, f_int *work, const f_int *iwrk,
            f_int *status) {
  *status = 0;
  long M = *m, N = *n;
  if (M < 2 || N < 2) return;
  if (*mn != M * N || *iwrk < 1) vfort_fail("Error: bad input values");
  auto get = [&](long i) { uint32_t v; std::memcpy(&v, x + i, 4); return v; };
  auto put = [&](long i, uint32_t v) { std::memcpy(x + i, &v, 4); };
  if (M == N) {
    for (long i = 0; i < M; i++)
      for (long j = i + 1; j < M; j++) {
        uint32_t a = get(i + j * M), b = get(j + i * M);
        put(i + j * M, b);
        put(j + i * M, a);
      }
    return;
  }
  long k = M * N - 1, iw = *iwrk;
  for (long i = 0; i < iw; i++) work[i] = 0;
  auto source = [&](long i) { return (long)(((__int128)i * M) % k); };
  long moved = 2;   // positions 0 and k never move
  for (long s = 1; s < k && moved < M * N; s++) {
    if (s <= iw && work[s - 1]) continue;
    if (s > iw) {   // already moved when the cycle meets a smaller position
      long j = source(s);
      while (j > s) j = source(j);
      if (j < s) continue;
    }
    uint32_t saved = get(s);
    long i = s;
    for (;;) {
      if (i <= iw) work[i - 1] = 2;
      long j = source(i);
      moved++;
      if (j == s) { put(i, saved); break; }
      put(i, get(j));
      i = j;
    }
  }
  if (moved < M * N) vfort_fail("Error: Transposition error");
}

/* Transposes the single-precision m x n matrix in place and exchanges m and n. */
void transr_(float *x, f_int *m, f_int *n) {
  f_int hundred = 100, two = 2, one = 1, status = 0, mn = *m * *n;
  f_int idx = jstkgt_(&hundred, &two);
  tranr_(x, m, n, &mn, fort_word(idx), &hundred, &status);
  jstkrl_(&one);
  f_int t = *m;
  *m = *n;
  *n = t;
}

/* Equal NUL-terminated strings; at most 510 characters are compared. */
f_int streq_(const char *s1, const char *s2, f_charlen, f_charlen) {
  for (int i = 0; i < 510; i++) {
    if (s1[i] != s2[i]) return 0;
    if (s1[i] == '\0') return 1;
  }
  vfort_fail("Error: streq: string without terminator");
}
