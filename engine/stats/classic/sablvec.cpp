/*
 * sablvec.cpp — the single-precision vector library of seasonal
 * adjustment: elementwise operations and fills, phase subseries, ranges,
 * medians and trimmed means of sorted data, Singleton's quicksort in three
 * forms (full, with carried indices, partial at requested positions), and
 * a normal distribution function and quantile.  All callable by name.
 */
#include <cmath>
#include <vector>

#include "core/interface/arg_check.h"
#include "stats/classic/classic.h"
#include "core/interface/arg_check.h"
#include "stats/classic/classic2.h"

namespace {
const float kTiny = 0x1p-122f;
}

void absv_(float *x, f_int *n, float *y) {
  for (f_int i = 0; i < *n; i++) y[i] = std::fabs(x[i]);
}
void add_(float *a, float *b, f_int *n, float *z) {
  for (f_int i = 0; i < *n; i++) z[i] = a[i] + b[i];
}
void subt_(float *a, float *b, f_int *n, float *z) {
  for (f_int i = 0; i < *n; i++) z[i] = a[i] - b[i];
}
void tovanpslmult_(float *a, float *b, f_int *n, float *z) {
  for (f_int i = 0; i < *n; i++) z[i] = a[i] * b[i];
}
void div_(float *a, float *b, f_int *n, float *z) {
  for (f_int i = 0; i < *n; i++) z[i] = a[i] / b[i];
}
void radd_(float *s, float *x, f_int *n, float *y) {
  for (f_int i = 0; i < *n; i++) y[i] = x[i] + *s;
}
void rmult_(float *s, float *x, f_int *n, float *y) {
  for (f_int i = 0; i < *n; i++) y[i] = x[i] * *s;
}
void rdiv_(float *s, float *x, f_int *n, float *y) {
  for (f_int i = 0; i < *n; i++) y[i] = x[i] / *s;
}
void rmovf_(float *x, f_int *n, float *y) {
  for (f_int i = 0; i < *n; i++) y[i] = x[i];
}
void brput_(float *v, float *y, f_int *n) {
  for (f_int i = 0; i < *n; i++) y[i] = *v;
}
void ivec_(f_int *n, f_int *iy) {
  for (f_int i = 0; i < *n; i++) iy[i] = i + 1;
}
/* A, A+STEP, ... up to B (half a step of slack). */
void rvec_(float *a, float *b, float *step, float *y) {
  {
    // y receives the (b - a)/step + 1 values of the sequence.
    const s_arg_check check("rvec");
    check(a, 1, "a");
    check(b, 1, "b");
    check(step, 1, "step");
    const float kf = (*b - *a) / *step + 1.5f;
    if (std::isnan(kf)) return;  // no sequence: nothing written
    if (kf >= 2) check(y, std::floor(double(kf)), "y");
  }
  const f_int k = (f_int)((*b - *a) / *step + 1.5f);
  if (k < 1) return;
  y[0] = *a;
  for (f_int i = 2; i <= k; i++) y[i - 1] = (float)(i - 1) * *step + *a;
}
float sumx_(float *x, f_int *n) {
  float s = 0;
  for (f_int i = 0; i < *n; i++) s += x[i];
  return s;
}
float sxy_(float *x, float *y, f_int *n) {
  float s = 0;
  for (f_int i = 0; i < *n; i++) s += x[i] * y[i];
  return s;
}
float zrol_(float *t) {
  *t = kTiny;
  return kTiny;
}
void rangv_(float *x, f_int *n, float *xmin, float *xmax) {
  *xmin = *xmax = x[0];
  for (f_int i = 1; i < *n; i++) {
    if (x[i] < *xmin) *xmin = x[i];
    if (x[i] > *xmax) *xmax = x[i];
  }
}
void rangc_(float *x, f_int *n, float *xmin, float *xmax) {
  {
    const s_arg_check check("rangc");
    check(x, check.size(n, "n"), "x");
    check(xmin, 1, "xmin");
    check(xmax, 1, "xmax");
  }
  for (f_int i = 0; i < *n; i++) {
    if (x[i] < *xmin) *xmin = x[i];
    if (x[i] > *xmax) *xmax = x[i];
  }
}
/* The phase subseries starting at K. */
void seaot_(float *x, f_int *n, f_int *k, f_int *np, float *y, f_int *m) {
  {
    // Every np-th value of x from position k: (np + n - k)/np of them.
    const s_arg_check check("seaot");
    const double nd = check.size(n, "n"), kd = check.size(k, 1, "k"), pd = check.size(np, 1, "np");
    check(x, nd, "x");
    check(y, std::floor((pd + nd - kd) / pd), "y");
    check(m, 1, "m");
  }
  const f_int mm = (*np + *n - *k) / *np;
  *m = mm >= 1 ? mm : 0;
  for (f_int j = 0; j < *m; j++) y[j] = x[*k - 1 + j * *np];
}
void seain_(float *y, f_int *m, f_int *k, f_int *np, float *x) {
  {
    // y goes to every np-th position of x from k.
    const s_arg_check check("seain");
    const double md = check.size(m, "m"), kd = check.size(k, 1, "k"), pd = check.size(np, "np");
    check(y, md, "y");
    if (md > 0) check(x, kd + (md - 1) * pd, "x");
  }
  for (f_int j = 0; j < *m; j++) x[*k - 1 + j * *np] = y[j];
}
void twrt_(void) {}

float xmed_(float *x, f_int *n) {
  const f_int m = *n;
  return m % 2 ? x[(m + 1) / 2 - 1] : (x[m / 2 - 1] + x[m / 2]) / 2;
}
/* The ALPHA-trimmed mean of sorted data. */
float trmn_(float *x, f_int *np, float *alpha) {
  const f_int n = *np;
  const float al = *alpha;
  if (al < 0 || al > 0.5f || n < 1) return 0.0f;
  if (n == 1) return x[0];  // nothing to trim; the general weights below need two values
  if (al == 0.5f) return xmed_(x, np);
  float s = 0;
  if (al <= kTiny) {
    for (f_int i = 0; i < n; i++) s += x[i];
    return s / (float)n;
  }
  const float c = al * (float)n;
  const f_int k = (f_int)((float)n - c + kTiny), j = n - k;
  for (f_int i = j + 1; i <= k; i++) s += x[i - 1];
  if ((float)j - c > kTiny) s += ((float)j - c) * (x[j - 1] + x[k]);
  return s / ((float)n - 2 * c);
}

namespace {
/* Singleton's quicksort: median-of-three pivots, segments above 11 split
   with the smaller part first, the rest by straight insertion.  With idx,
   indices move with the values; with want (sorted positions, 1-based),
   segments holding none of them are skipped. */
void qsort1(float *x, f_int n, f_int *idx, const f_int *want, f_int nwant) {
  auto needed = [&](f_int lo, f_int hi) {  // does [lo, hi] hold a requested position?
    if (!want) return true;
    for (f_int k = 0; k < nwant; k++)
      if (want[k] - 1 >= lo && want[k] - 1 <= hi) return true;
    return false;
  };
  auto swap2 = [&](f_int a, f_int b) {
    std::swap(x[a], x[b]);
    if (idx) std::swap(idx[a], idx[b]);
  };
  std::vector<std::pair<f_int, f_int>> stack;  // grows as needed: any N
  f_int lo = 0, hi = n - 1;
  for (;;) {
    if (hi - lo + 1 > 11 && needed(lo, hi)) {
      const f_int mid = lo + (hi - lo) / 2;
      if (x[mid] < x[lo]) swap2(mid, lo);
      if (x[hi] < x[mid]) {
        swap2(hi, mid);
        if (x[mid] < x[lo]) swap2(mid, lo);
      }
      const float t = x[mid];
      f_int i = lo, j = hi;
      for (;;) {
        do i++; while (x[i] < t);
        do j--; while (x[j] > t);
        if (i >= j) break;
        swap2(i, j);
      }
      // [lo, j] holds no value above t, [j+1, hi] none below
      f_int a1 = lo, b1 = j, a2 = j + 1, b2 = hi;
      if (b1 - a1 > b2 - a2) {
        std::swap(a1, a2);
        std::swap(b1, b2);
      }
      stack.push_back({a2, b2});
      lo = a1;
      hi = b1;
      continue;
    }
    if (hi > lo && needed(lo, hi))
      for (f_int i = lo + 1; i <= hi; i++) {
        const float v = x[i];
        const f_int w = idx ? idx[i] : 0;
        f_int j = i - 1;
        for (; j >= lo && x[j] > v; j--) {
          x[j + 1] = x[j];
          if (idx) idx[j + 1] = idx[j];
        }
        x[j + 1] = v;
        if (idx) idx[j + 1] = w;
      }
    if (stack.empty()) break;
    lo = stack.back().first;
    hi = stack.back().second;
    stack.pop_back();
  }
}
}  // namespace

void sort0_(float *x, f_int *n) {
  {
    const s_arg_check check("sort0");
    check(x, check.size(n, "n"), "x");
  }
  for (f_int i = 0; i < *n; i++)
    if (std::isnan(x[i])) vclassic::fail("Error: PNAME: Cannot sort NaNs");
  if (*n > 1) qsort1(x, *n, nullptr, nullptr, 0);
}
void bsorti_(float *x, f_int *n, f_int *idx) {
  {
    const s_arg_check check("bsorti");
    const double nn = static_cast<double>(check.known(n, "n"));
    check(x, nn, "x");
    check(idx, nn, "idx");
  }
  for (f_int i = 0; i < *n; i++) idx[i] = i + 1;
  if (*n > 1) qsort1(x, *n, idx, nullptr, 0);
}
void sortx_(float *x, f_int *n, f_int *pos, f_int *npos) {
  {
    const s_arg_check check("sortx");
    check(x, check.size(n, "n"), "x");
    check(pos, check.size(npos, "npos"), "pos");
  }
  if (*n > 1 && *npos > 0) qsort1(x, *n, nullptr, pos, *npos);
}

/* Standard normal distribution function by piecewise polynomials. */
float bpnorm_(float *xp) {
  static const float bound[6] = {0.625f, 1.25f, 2.0f, 2.45f, 3.5f, 4.62f};
  static const float centre[6] = {0.3f, 0.925f, 1.625f, 2.225f, 2.95f, 4.15f};
  static const float coef[6][10] = {  // u^9 down to u^0
      {0.00067982404f, 0.005102864f, -0.0060160863f, -0.022725612f, 0.033555772f, 0.072703309f,
       -0.14093895f, -0.15468913f, 0.51563048f, 0.16431338f},
      {-0.0012709753f, -0.001482265f, 0.0087718964f, -0.0020200415f, -0.034681674f, 0.047642402f,
       0.056850292f, -0.22180615f, 0.23979042f, 0.40458837f},
      {0.00067964528f, -0.00034589885f, -0.0030883402f, 0.0072141085f, -0.0010677039f,
       -0.024859751f, 0.057420317f, -0.065383703f, 0.04023613f, 0.48922187f},
      {-8.8500317e-05f, 0.00056826073f, -0.00045015532f, -0.001387239f, 0.0055422187f,
       -0.010221129f, 0.011850196f, -0.0088864034f, 0.0039938884f, 0.49917418f},
      {1.4791554e-07f, -6.1965016e-05f, 0.00022266711f, -0.00044390018f, 0.00062978751f,
       -0.0006638263f, 0.00051265676f, -0.00027657163f, 9.3751412e-05f, 0.49998489f},
      {5.4879075e-07f, -8.6656127e-07f, 6.6877772e-07f, -6.4084657e-07f, 6.2471781e-07f,
       -4.2105003e-07f, 2.0742134e-07f, -7.685604e-08f, 1.8722021e-08f, 0.5f}};
  const float x = *xp;
  if (x == 0) return 0.5f;
  const float a = std::fabs(x) * 0.70710677f, s = x < 0 ? -1.0f : 1.0f;
  for (int i = 0; i < 6; i++) {
    if (a > bound[i]) continue;
    const float u = a - centre[i];
    float p = coef[i][0];
    for (int k = 1; k < 10; k++) p = p * u + coef[i][k];
    return 0.5f + s * p;
  }
  return 0.5f + 0.5f * s;
}

/* Standard normal quantile: a rational start and two Newton steps. */
float bqnorm_(float *pp) {
  const float p = *pp;
  if (p <= 0) return -7.0f;
  if (p >= 1) return 7.0f;
  if (p == 0.5f) return 0.0f;
  const float q = p < 1 - p ? p : 1 - p;
  float z;
  if (q < 1e-10f) z = 6.41f;
  else {
    const float t = std::sqrt(std::log(1 / (q * q)));
    z = t - (2.515517f + 0.802853f * t + 0.010328f * t * t) /
                (1 + 1.432788f * t + 0.189269f * t * t + 0.001308f * t * t * t);
    for (int k = 0; k < 2; k++) z -= (bpnorm_(&z) - (1 - q)) / (0.3989423f * std::exp(-z * z / 2));
  }
  return p < 0.5f ? -z : z;
}
