/*
 * glmx_splines.cpp — spline and polynomial helpers: truncated-power
 * coefficients of spline pieces, region polynomials, the power basis of a
 * fitted spline, the cubic-spline interpolant and Akima pieces of series,
 * and the entry points S code calls on plain arrays.
 *
 * All systems are at most 8 x 8 and are solved on the stack by LU
 * factorisation; every failure is an engine error, except in getPSCoefs,
 * which warns and marks its result with NaN so that the knot searches can
 * skip the candidate.  The routines throw glmxError; the entry points S
 * code calls turn it into the engine error.
 */
#include "glmx/hare/hare_records.h"

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "core/interface/arg_check.h"
#include "stats/linalg/lapack.h"

namespace {

const char *const kFactor = "Could not factor spline coefficient matrix.";
const char *const kSolve = "Could not use linear solver for spline coefficient matrix.";
const char *const kNoValid = "No valid data for time dependent covariate on one or more observations.";

// Orders outside 1..8 would leave the binomial table and the work arrays.
void checkOrder(long k) {
  if (k < 1 || k > kMaxSplineOrder) throw glmxError("spline order must be between 1 and 8.");
}

// Factors the m x m column-major A and solves in place in b (transposed
// when trans is 2).  Returns 0, 1 (factorisation failed) or 2 (solve).
int luSolve(double *A, double *b, long m, long trans) {
  long ipiv[kMaxSplineOrder], info = 0, one = 1;
  dgetrf_(&m, &m, A, &m, ipiv, &info);
  if (info != 0) return 1;
  dgetrs2_(&trans, &m, &one, A, &m, ipiv, b, &m, &info);
  return info != 0 ? 2 : 0;
}

void luSolveOrRaise(double *A, double *b, long m, long trans) {
  int r = luSolve(A, b, m, trans);
  if (r == 1) throw glmxError(kFactor);
  if (r == 2) throw glmxError(kSolve);
}

// Adds scale times the expansion of (x - t)^(k-1), highest power first.
void addExpansion(double *poly, long k, double t, double scale) {
  double p = 1;
  for (long j = 0; j < k; j++) {
    poly[j] += scale * binCoef(k, j + 1) * p;
    p *= t;
  }
}

double hornerEval(const double *poly, long k, double x) {
  double v = 0;
  for (long j = 0; j < k; j++) v = v * x + poly[j];
  return v;
}

// Position of a function's first knot among the covariate's knots, or -1.
long knotPosition(const HareDataVector *cov, const double *at) {
  if (at == nullptr || cov->knots == nullptr) return -1;
  long r = at - cov->knots;
  return r >= 0 && r < cov->nKnots ? r : -1;
}

// Runs the body of an entry point from S, turning a thrown glmxError into
// the engine error after the body's owners are released.
template <class F>
void entry(F body) {
  const char *failure = nullptr;
  try {
    body();
  } catch (glmxError &e) {
    failure = e.message;
  }
  if (failure != nullptr) glmxRaise(failure);
}

}  // namespace

// ------------------------------------------------------------ small tools
long binCoef(long n, long k) {
  static const int table[36] = {1,  1,  -1, 1,  -2, 1,   1,  -3, 3,  -1, 1,  -4,
                                6,  -4, 1,  1,  -5, 10,  -10, 5, -1, 1,  -6, 15,
                                -20, 15, -6, 1, 1,  -7,  21, -35, 35, -21, 7, -1};
  static const int offset[8] = {0, 1, 3, 6, 10, 15, 21, 28};
  if (n < 1 || n > kMaxSplineOrder || k < 1 || k > n)
    throw glmxError("spline order must be between 1 and 8.");
  return table[offset[n - 1] + k - 1];
}

long findRegion(long count, const double *values, double x) {
  if (count < 1 || x < values[0]) return -1;
  if (x >= values[count - 1]) return count - 1;
  long lo = 0, hi = count - 1;  // values[lo] <= x < values[hi]
  while (hi - lo > 1) {
    long mid = lo + (hi - lo) / 2;
    if (values[mid] <= x)
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}

long kDown(const double *values, long i) {
  for (long k = i; k >= 0; k--)
    if (!std::isnan(values[k])) return k;
  return -1;
}

long kUp(const double *values, long n, long i) {
  for (long k = i < 0 ? 0 : i; k < n; k++)
    if (!std::isnan(values[k])) return k;
  return n;
}

// ------------------------------------------------------ piece coefficients
void getCoefs(const double *t, long *kp, long *codep, double *a) {
  long k = *kp, code = *codep;
  checkOrder(k);
  if (code == 7 && k != 4) throw glmxError("must use cubic interpolant with order equal to four.");
  if (k == 1) {
    a[0] = -1;
    return;
  }
  long m = code == 1 ? k - 1 : code == 2 ? k - 2 : k;
  if (m == 0) return;
  if (m < 0) throw glmxError("Cannot compute a tail spline of this order.");
  double A[kMaxSplineOrder * kMaxSplineOrder] = {};
  double b[kMaxSplineOrder] = {};
  double sign = k % 2 == 1 ? -1 : 1;
  long trans = 1;
  switch (code) {
    case 0:
    case 1:
    case 2:
      for (long i = 0; i < m; i++) {
        double p = 1, p0 = 1;
        for (long r = 0; r < m; r++) {
          A[i * m + r] = p;
          b[r] = -p0;
          p *= t[i + 1];
          p0 *= t[0];
        }
      }
      break;
    case 3:
      for (long i = 0; i < m; i++) {
        double p = 1;
        for (long r = 0; r < m; r++, p *= t[i]) A[i * m + r] = p;
      }
      b[m - 1] = sign;
      break;
    case 4:
      if (m < 1) throw glmxError("Cannot compute a left linear tail spline of this order.");
      A[m - 2] = sign;
      for (long i = 1; i < m; i++) {
        double p = 1;
        for (long r = 0; r < m; r++, p *= t[i - 1]) A[i * m + r] = p;
        A[i * m + m - 2] *= k - 1;
      }
      b[m - 1] = sign;
      break;
    case 7: {
      const double t0 = t[0], t1 = t[1];
      const double cols[16] = {t0 * t0 * t0, t0 * t0, t0,     1, 3 * t0 * t0, 2 * t0, 1, 0,
                               t1 * t1 * t1, t1 * t1, t1,     1, 3 * t1 * t1, 2 * t1, 1, 0};
      for (int i = 0; i < 16; i++) A[i] = cols[i];
      b[0] = a[0];
      b[1] = 0;
      b[2] = a[1];
      b[3] = 0;
      trans = 2;
      break;
    }
    default:
      return;  // code 5: the value itself, nothing to solve
  }
  luSolveOrRaise(A, b, m, trans);
  for (long i = 0; i < m; i++) a[i] = b[i];
}

void getPSCoefs(long k, const double *t, long tail, double *a) {
  checkOrder(k);
  if (k <= 2) {
    a[0] = -1;
    return;
  }
  long m = k - 2 + (tail == 1 ? 1 : 0);
  double A[kMaxSplineOrder * kMaxSplineOrder] = {};
  double b[kMaxSplineOrder];
  long knotted = tail == 1 ? m - 1 : m;
  for (long i = 0; i < knotted; i++) {
    double p = 1;
    for (long r = 0; r < m; r++, p *= t[i + 1]) A[i * m + r] = p;
  }
  if (tail == 1) A[(m - 1) * m + m - 1] = 1.0 / static_cast<double>(k - 1);
  double p0 = 1;
  for (long r = 0; r < m; r++, p0 *= t[0]) b[r] = -p0;
  long ipiv[kMaxSplineOrder], info = 0, one = 1, trans = 1;
  dgetrf_(&m, &m, A, &m, ipiv, &info);
  bool factorFailed = info != 0;
  dgetrs2_(&trans, &m, &one, A, &m, ipiv, b, &m, &info);
  for (long i = 0; i < m; i++) a[i] = b[i];
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (factorFailed) {
    a[0] = nan;
    glmxWarning("%s", kFactor);
  } else if (info != 0) {
    a[0] = nan;
    glmxWarning("%s", kSolve);
  }
}

void getPSVector(long n, long k, const double *a, long tail, const double *t, const double *x,
                 double *out) {
  checkOrder(k);
  const double e = static_cast<double>(k - 1);
  for (long i = 0; i < n; i++) {
    const double v = x[i];
    if (k == 1) {
      out[i] = v > t[0] ? 1.0 : 0.0;
    } else if (k == 2) {
      out[i] = -(v < t[0] ? v : t[0]);
    } else {
      double s = v > t[0] ? std::pow(v - t[0], e) : 0.0;
      for (long j = 1; j <= k - 2; j++)
        if (v > t[j]) s += a[j - 1] * std::pow(v - t[j], e);
      if (tail == 1) s += a[k - 2] * v;
      out[i] = s;
    }
  }
}

// -------------------------------------------------- basis representations
void getCoef(HareBasisFun *basis) {
  const long nb = basis->nBasis;
  if (nb < 1) return;
  if (basis->nVector != 1) throw glmxError("Routine getCoef only available for one dimensional B-splines.");
  HareDataVector *cov = basis->vectors[0];
  long k = cov->order;
  checkOrder(k);
  double *t = cov->knots;
  auto set = [&](long f, long code, double *at) {
    basis->tailKind[f] = static_cast<int>(code);
    basis->knotAt[f] = at;
    if (code != 5) getCoefs(at, &k, &code, basis->tpCoef + f * k);
  };
  if (cov->tail == 1) {
    set(0, 4, t);
    for (long f = 1; f <= nb - 2; f++) set(f, 0, t + f - 1);
    if (nb > 1) set(nb - 1, 1, t + nb - 2);
  } else if (nb == 1) {
    set(0, 5, t);
  } else if (nb == 2) {
    set(0, 4, t);
    set(1, 2, t);
  } else {
    set(0, 4, t);
    for (long f = 1; f <= nb - 3; f++) set(f, 0, t + f - 1);
    set(nb - 2, 1, t + nb - 3);
    set(nb - 1, 2, t + nb - 2);
  }
}

void setBasisCoefs(HareBasisList *list) {
  if (list == nullptr) return;
  for (long i = 0; i < list->count; i++) getCoef(&list->records[i]);
}

void getPolyCoefSpline(HareBasisFun *basis) {
  const long nb = basis->nBasis;
  if (nb < 1) return;
  getCoef(basis);
  HareDataVector *cov = basis->vectors[0];
  const long k = cov->order, regions = cov->nKnots + 1;
  for (long i = 0; i < regions * k; i++) {
    basis->regionMap[i] = 0;
    if (basis->polyCoef != nullptr)
      for (long j = 0; j < k; j++) basis->polyCoef[i * k + j] = 0;
  }
  // Region r, slot s: the function f with polynomial prev + extra.
  auto place = [&](long f, long r, long s) -> double * {
    if (r < 0 || r >= regions || s < 0 || s >= k) return nullptr;
    basis->regionMap[r * k + s] = f + 1;
    return basis->polyCoef != nullptr ? basis->polyCoef + (r * k + s) * k : nullptr;
  };
  double poly[kMaxSplineOrder];
  auto store = [&](double *dst) {
    if (dst != nullptr)
      for (long j = 0; j < k; j++) dst[j] = poly[j];
  };
  for (long f = 0; f < nb; f++) {
    const double *a = basis->tpCoef + f * k;
    const double *t0 = basis->knotAt[f];
    for (long j = 0; j < k; j++) poly[j] = 0;
    switch (basis->tailKind[f]) {
      case 5:
        if (k == 1)
          poly[0] = 1;
        else
          poly[k - 2] = 1;
        store(place(f, 0, 0));
        break;
      case 0:
      case 1:
      case 2: {
        long r = knotPosition(cov, t0);
        if (r < 0) throw glmxError("Invalid knot value");
        long span = basis->tailKind[f] == 2 ? k - 1 : k;
        addExpansion(poly, k, t0[0], 1);
        store(place(f, r + 1, 0));
        for (long i = 1; i < span; i++) {
          addExpansion(poly, k, t0[i], a[i - 1]);
          store(place(f, r + 1 + i, i));
        }
        break;
      }
      case 3:
        poly[k - 1] = 1;
        store(place(f, 0, 0));
        for (long i = 0; i <= k - 2; i++) {
          addExpansion(poly, k, t0[i], a[i]);
          store(place(f, i + 1, i + 1));
        }
        break;
      case 4:
        if (k >= 2) poly[k - 2] = a[0];
        poly[k - 1] += 1;
        store(place(f, 0, 1));
        for (long i = 0; i <= k - 3; i++) {
          addExpansion(poly, k, t0[i], a[i + 1]);
          store(place(f, i + 1, i + 2));
        }
        break;
      default:
        break;
    }
  }
}

void getPowerBasis(HareBasisFun *basis, const double *beta, double *out, double *T) {
  getCoef(basis);
  HareDataVector *cov = basis->vectors[0];
  const long k = cov->order, P = cov->nKnots + 2, nb = basis->nBasis;
  for (long i = 0; i < P; i++) out[i] = 0;
  for (long i = 0; i < P * (nb > 0 ? nb : 0); i++) T[i] = 0;
  auto add = [&](long f, long idx, double c) {
    if (idx < 0 || idx >= P) return;
    out[idx] += beta[f] * c;
    T[f * P + idx] += c;
  };
  for (long f = 0; f < nb; f++) {
    const double *a = basis->tpCoef + f * k;
    const int code = basis->tailKind[f];
    const long e = code == 1 ? k - 1 : code == 2 ? k - 2 : k;
    const long r = 2 + knotPosition(cov, basis->knotAt[f]);
    switch (code) {
      case 5:
        add(f, 1, 1);
        break;
      case 0:
      case 1:
      case 2:
        if (r < 2) throw glmxError("Invalid knot value");
        add(f, r, 1);
        for (long j = 1; j <= e; j++) add(f, r + j, a[j - 1]);
        break;
      case 3:
        add(f, 0, 1);
        for (long j = 1; j <= e; j++) add(f, 1 + j, a[j - 1]);
        break;
      case 4:
        add(f, 0, 1);
        for (long j = 1; j <= e; j++) add(f, j, a[j - 1]);
        break;
      default:
        break;
    }
  }
}

// ----------------------------------------------------------- interpolants
static void cubsplBody(double *tau, double *c, long *np, long *ibcbeg, long *ibcend) {
  const long n = *np;
  if (n < 2) return;
  for (long i = 0; i + 1 < n; i++)
    if (!(tau[i + 1] > tau[i])) throw glmxError("time points must be strictly increasing.");
  std::vector<double> h(n - 1), d(n - 1), sub(n), diag(n), sup(n), rhs(n);
  for (long i = 0; i + 1 < n; i++) {
    h[i] = tau[i + 1] - tau[i];
    d[i] = (c[4 * (i + 1)] - c[4 * i]) / h[i];
  }
  // Slopes s at the points: interior rows make the second derivative
  // continuous; the two end rows carry the end conditions.
  for (long i = 1; i + 1 < n; i++) {
    sub[i] = h[i];
    diag[i] = 2 * (h[i - 1] + h[i]);
    sup[i] = h[i - 1];
    rhs[i] = 3 * (h[i] * d[i - 1] + h[i - 1] * d[i]);
  }
  const long b0 = *ibcbeg, b1 = *ibcend;
  if (n == 3 && b0 == 0 && b1 == 0) {
    // Not-a-knot at both ends of three points: the interpolating parabola.
    double c2 = (d[1] - d[0]) / (h[0] + h[1]);
    double s[3] = {d[0] - c2 * h[0], d[0] + c2 * h[0], d[1] + c2 * h[1]};
    for (long i = 0; i < 3; i++) rhs[i] = s[i];
  } else {
    sub[0] = 0;
    if (b0 == 1 || (b0 == 0 && n == 2)) {
      diag[0] = 1;
      sup[0] = 0;
      rhs[0] = b0 == 1 ? c[1] : d[0];
    } else if (b0 == 2) {
      diag[0] = 2;
      sup[0] = 1;
      rhs[0] = 3 * d[0] - c[1] * h[0] / 2;
    } else {
      diag[0] = h[1];
      sup[0] = h[0] + h[1];
      rhs[0] = ((h[0] + 2 * (h[0] + h[1])) * h[1] * d[0] + h[0] * h[0] * d[1]) / (h[0] + h[1]);
    }
    const long L = n - 1;
    sup[L] = 0;
    if (b1 == 1 || (b1 == 0 && n == 2)) {
      diag[L] = 1;
      sub[L] = 0;
      rhs[L] = b1 == 1 ? c[4 * L + 1] : d[L - 1];
    } else if (b1 == 2) {
      sub[L] = 1;
      diag[L] = 2;
      rhs[L] = 3 * d[L - 1] + c[4 * L + 1] * h[L - 1] / 2;
    } else {
      const double ha = h[L - 2], hb = h[L - 1];
      sub[L] = ha + hb;
      diag[L] = ha;
      rhs[L] = (hb * hb * d[L - 2] + (2 * (ha + hb) + hb) * ha * d[L - 1]) / (ha + hb);
    }
    // Tridiagonal elimination without pivoting.
    for (long i = 1; i < n; i++) {
      double w = sub[i] / diag[i - 1];
      diag[i] -= w * sup[i - 1];
      rhs[i] -= w * rhs[i - 1];
    }
    rhs[L] /= diag[L];
    for (long i = L - 1; i >= 0; i--) rhs[i] = (rhs[i] - sup[i] * rhs[i + 1]) / diag[i];
  }
  for (long i = 0; i + 1 < n; i++) {
    const double y = c[4 * i], s0 = rhs[i], s1 = rhs[i + 1];
    c[4 * i] = (s0 + s1 - 2 * d[i]) / (h[i] * h[i]);
    c[4 * i + 1] = (3 * d[i] - 2 * s0 - s1) / h[i];
    c[4 * i + 2] = s0;
    c[4 * i + 3] = y;
  }
  c[4 * (n - 1) + 1] = rhs[n - 1];
}

void cubspl(double *tau, double *c, long *np, long *ibcbeg, long *ibcend) {
  const s_arg_check check("cubspl");
  const long n = check.size(np, "n");
  check(ibcbeg, 1, "ibcbeg");
  check(ibcend, 1, "ibcend");
  check(tau, n, "tau");
  check(c, 4.0 * n, "c");
  entry([&] { cubsplBody(tau, c, np, ibcbeg, ibcend); });
}

void evalCubicSpline(long *np, const double *x, const HareSeries *series, const double *times,
                     const double *coef, double *out) {
  const long count = series->count;
  for (long i = 0; i < *np; i++) {
    if (count < 2) {
      out[i] = count == 1 ? coef[3] : 0;
      continue;
    }
    const double *q;
    double hh;
    if (x[i] >= times[count - 1]) {
      q = coef + 4 * (count - 2);
      hh = times[count - 1] - times[count - 2];
    } else {
      long j = 0;
      while (times[j] < x[i]) j++;
      j -= 1;
      if (j < 0) {
        out[i] = coef[3];
        continue;
      }
      q = coef + 4 * j;
      hh = x[i] - times[j];
    }
    out[i] = ((q[0] * hh + q[1]) * hh + q[2]) * hh + q[3];
  }
}

void getSingleAkimaCoef(double *t, const HareSeries *series, const double *values,
                        const double *times, double *out) {
  const long count = series->count;
  long a = findRegion(count, times, *t);
  long i = a < count - 1 ? kDown(values, a) : a;
  if (i < 0) {
    long b = kUp(values, count, 0);
    if (b == count) throw glmxError(kNoValid);
    out[0] = out[1] = out[2] = 0;
    out[3] = values[b];
    return;
  }
  if (i == count - 1) {
    long v = kDown(values, i);
    if (v < 0) throw glmxError(kNoValid);
    out[0] = out[1] = out[2] = 0;
    out[3] = values[v];
    return;
  }
  double x[6], y[6];
  x[2] = times[i];
  y[2] = values[i];
  long below = i;
  for (int p = 1; p >= 0; p--) {
    below = below >= 1 ? kDown(values, below - 1) : -1;
    if (below >= 0) {
      x[p] = times[below];
      y[p] = values[below];
    } else {
      x[p] = x[p + 1] - 1;
      y[p] = y[p + 1];
    }
  }
  long above = kUp(values, count, a + 1);
  if (above == count) {
    long v = kDown(values, a);
    if (v < 0) throw glmxError("No valid data for observation on time dependent covariate.");
    for (int p = 3; p < 6; p++) {
      x[p] = times[v] + (p - 2);
      y[p] = values[v];
    }
  } else {
    x[3] = times[above];
    y[3] = values[above];
    for (int p = 4; p < 6; p++) {
      above = above < count ? kUp(values, count, above + 1) : count;
      if (above < count) {
        x[p] = times[above];
        y[p] = values[above];
      } else {
        x[p] = x[p - 1] + 1;
        y[p] = y[p - 1];
      }
    }
  }
  double m[5];
  for (int p = 0; p < 5; p++) m[p] = (y[p + 1] - y[p]) / (x[p + 1] - x[p]);
  auto slope = [](double ma, double mb, double mc, double md) {
    // Akima's weighted slope at the point between secants mb and mc.
    if (mb == mc) return mb;
    double w1 = std::fabs(md - mc), w2 = std::fabs(mb - ma);
    if (w1 + w2 == 0) return (mb + mc) / 2;
    return (w1 * mb + w2 * mc) / (w1 + w2);
  };
  const double left = slope(m[0], m[1], m[2], m[3]);
  const double right = slope(m[1], m[2], m[3], m[4]);
  const double h = x[3] - x[2];
  double A[16] = {0, 0, 0, 1, 0, 0, 1, 0, h * h * h, h * h, h, 1, 3 * h * h, 2 * h, 1, 0};
  double b[4] = {y[2], left, y[3], right};
  luSolveOrRaise(A, b, 4, 2);
  for (int p = 0; p < 4; p++) out[p] = b[p];
}

// -------------------------------------------------- entry points from S
static void getPSCoefs2Body(long *k, double *t, long *tail, double *a) { getPSCoefs(*k, t, *tail, a); }

// The knots and coefficients a candidate of order k reads: k - 1 knots and
// k - 2 coefficients, one more with the linear tail; orders 1 and 2 read
// no coefficient and (for the values) one knot.
static double candidateKnots(long k, bool values) { return k <= 2 ? (values ? 1 : 0) : k - 1; }
static double candidateCoefs(long k, long tail) { return k <= 2 ? 0 : k - 2 + (tail == 1 ? 1 : 0); }

void getPSCoefs2(long *k, double *t, long *tail, double *a) {
  const s_arg_check check("getPSCoefs2");
  const long order = check.size(k, 1, "k");
  check(tail, 1, "tail");
  check(t, candidateKnots(order, false), "t");
  check(a, order <= 2 ? 1 : candidateCoefs(order, *tail), "a");
  entry([&] { getPSCoefs2Body(k, t, tail, a); });
}

static void getPSVector2Body(long *n, long *k, double *a, long *tail, double *t, double *x, double *out) {
  getPSVector(*n, *k, a, *tail, t, x, out);
}

void getPSVector2(long *n, long *k, double *a, long *tail, double *t, double *x, double *out) {
  const s_arg_check check("getPSVector2");
  const long count = check.size(n, "n");
  const long order = check.size(k, 1, "k");
  check(tail, 1, "tail");
  check(a, candidateCoefs(order, *tail), "a");
  check(t, candidateKnots(order, true), "t");
  check(x, count, "x");
  check(out, count, "out");
  entry([&] { getPSVector2Body(n, k, a, tail, t, x, out); });
}

namespace {

// A one-covariate spline term over caller-owned knots, for the entry points.
struct LocalSpline {
  HareDataVector cov{};
  HareDataVector *vec[1];
  HareBasisFun basis{};
  std::vector<double *> knotAt;
  std::vector<int> tailKind;
  std::vector<double> tpCoef;
  LocalSpline(long k, long tail, long nBasis, long nKnots, double *knots) {
    checkOrder(k);
    if (nKnots < 0) throw glmxError("the number of knots must not be negative.");
    cov.order = k;
    cov.tail = static_cast<int>(tail);
    cov.nKnots = nKnots;
    cov.knots = knots;
    vec[0] = &cov;
    basis.nVector = 1;
    basis.vectors = vec;
    basis.nBasis = nBasis;
    // Every coded function reads up to k + 1 knots from its first one.
    long need = nBasis < 1 ? 0 : cov.tail == 1 ? nBasis + k - 2 : nBasis == 1 ? 0 : nBasis + k - 3;
    if (need > nKnots) throw glmxError("too few knots for the spline basis.");
    long n = nBasis > 0 ? nBasis : 0;
    knotAt.assign(n, nullptr);
    tailKind.assign(n, 0);
    tpCoef.assign((k == 1 ? 2 : k) * n, 0.0);
    basis.knotAt = knotAt.data();
    basis.tailKind = tailKind.data();
    basis.tpCoef = tpCoef.data();
  }
};

}  // namespace

static void computePowerBasisBody(double *beta, long *k, long *tail, long *nBasis, long *nKnots,
                       double *knots, double *out) {
  LocalSpline s(*k, *tail, *nBasis, *nKnots, knots);
  std::vector<double> T((*nKnots + 2) * (*nBasis > 0 ? *nBasis : 0));
  getPowerBasis(&s.basis, beta, out, T.data());
}

void computePowerBasis(double *beta, long *k, long *tail, long *nBasis, long *nKnots,
                       double *knots, double *out) {
  const s_arg_check check("computePowerBasis");
  check(k, 1, "k");
  check(tail, 1, "tail");
  const long nb = check.size(nBasis, "nBasis");
  const long nk = check.size(nKnots, "nKnots");
  check(beta, nb, "beta");
  check(knots, nk, "knots");
  check(out, nk + 2.0, "out");
  entry([&] { computePowerBasisBody(beta, k, tail, nBasis, nKnots, knots, out); });
}

static void computePolyCoefSplineBody(long *k, long *tail, long *nKnots, double *knots, long *regionMap,
                           double *polyCoef) {
  long nb = *nKnots + 3 - *k - (*tail == 1 ? 1 : 0);
  LocalSpline s(*k, *tail, nb, *nKnots, knots);
  s.basis.regionMap = regionMap;
  s.basis.polyCoef = polyCoef;
  getPolyCoefSpline(&s.basis);
}

void computePolyCoefSpline(long *k, long *tail, long *nKnots, double *knots, long *regionMap,
                           double *polyCoef) {
  const s_arg_check check("computePolyCoefSpline");
  const double order = static_cast<double>(check.size(k, 1, "k"));
  check(tail, 1, "tail");
  const double nk = static_cast<double>(check.size(nKnots, "nKnots"));
  check(knots, nk, "knots");
  check(regionMap, order * (nk + 1), "regionMap");
  check(polyCoef, order * order * (nk + 1), "polyCoef");
  entry([&] { computePolyCoefSplineBody(k, tail, nKnots, knots, regionMap, polyCoef); });
}

// d^e as the C library's pow gives it, for the squares and cubes of the
// truncated-power terms, at a fraction of pow's cost.  The power is formed
// exactly as a sum of doubles (exact products; the file is compiled without
// contraction into fused multiply-adds, so every other product and sum is
// rounded on its own) and rounded once; where the exact value lies within
// 0.02 ulp of a rounding midpoint, where a result within pow's error bound
// (below 0.52 ulp) could round the other way, pow itself is called.  The
// ulp is the spacing of the doubles on the side of the exact value: below a
// power of two it is half the spacing above.  Away from those cases any
// such result is the nearest double, so the values are pow's to the bit.
namespace {
inline void twoProduct(double a, double b, double &p, double &e) {
  const double split = 134217729.0;  // 2^27 + 1
  const double ta = split * a, ah = ta - (ta - a), al = a - ah;
  const double tb = split * b, bh = tb - (tb - b), bl = b - bh;
  p = a * b;
  e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

// 0.48 times the spacing of the doubles next to r on the side of r + err
// (r positive and normal): the spacing of the binade of r, or of the double
// below r when err is negative, formed from the exponent bits alone.
constexpr uint64_t kExpBits = 0x7ff0000000000000ull;
constexpr uint64_t kMidLimit = 0x3fdeb851eb851eb8ull - (1075ull << 52);  // 0.48 x 2^-52, shifted
inline double midLimit(double r, double err) {
  uint64_t u;
  std::memcpy(&u, &r, 8);
  u = ((u - (std::signbit(err) ? 1 : 0)) & kExpBits) + kMidLimit;
  double x;
  std::memcpy(&x, &u, 8);
  return x;
}

// Whether r, the rounded value of r + err (exactly), might not be pow's.
inline bool nearMidpoint(double r, double err) { return std::fabs(err) > midLimit(r, err); }

// The magnitudes for which the exact products neither overflow nor lose
// bits below the smallest normal double.
inline bool exactRange(double ad) { return ad < 1e100 && ad > 1e-90; }

inline double powOf(double d, double e, int ie) {
  if ((ie != 2 && ie != 3) || !exactRange(std::fabs(d))) return std::pow(d, e);
  double h, l;
  twoProduct(d, d, h, l);
  if (ie == 2) return nearMidpoint(h, l) ? std::pow(d, e) : h;
  double p, pe;
  twoProduct(h, d, p, pe);
  const double s = pe + l * d, r = p + s, err = (p - r) + s;
  return nearMidpoint(r, err) ? std::pow(d, e) : r;
}

// out[i] for i0 <= i < n, one value at a time.
void splineValues(const double *coef, long k, long nk, const double *knots, bool sorted, long i0, long n,
                  const double *x, double *out) {
  // A run-time exponent, never a constant the compiler could expand.
  volatile double exponent = static_cast<double>(k - 1);
  const double e = exponent;
  const int ie = static_cast<int>(k - 1);
  for (long i = i0; i < n; i++) {
    const double xi = x[i];
    double v = coef[1] * xi + coef[0];
    if (sorted) {
      // The knots below xi are the first ones: no test per knot.
      long r = 0;
      while (r < nk && xi > knots[r]) r++;
      for (long j = 0; j < r; j++) v += coef[j + 2] * powOf(xi - knots[j], e, ie);
    } else {
      for (long j = 0; j < nk; j++)
        if (xi > knots[j]) v += coef[j + 2] * powOf(xi - knots[j], e, ie);
    }
    out[i] = v;
  }
}

// Squares (ie 2) or cubes (ie 3) on knots in increasing order, four values
// at a time: each lane does what splineValues does for its value, the same
// roundings in the same order (the low parts of the exact products by fused
// multiply-subtract, which gives exactly what the split products give in
// the exact range).  For a block of knots, the first pass forms the powers
// of all lanes above each knot, walking upwards until no lane lies above
// it, and marks the lanes whose power must come from pow; those are
// mended; the second pass adds the terms in knot order, -0 for a lane not
// above the knot (x + -0 is x for every x).  Returns the number of values
// done (a multiple of four).
template <int ie>
[[gnu::target("avx2,fma")]] long splineValuesAvx2(const double *coef, long nk, const double *knots, long n,
                                                  const double *x, double *out) {
  const __m256d c1 = _mm256_set1_pd(coef[1]), c0 = _mm256_set1_pd(coef[0]);
  const __m256d hi = _mm256_set1_pd(1e100), lo = _mm256_set1_pd(1e-90);
  const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffll));
  const __m256d negZero = _mm256_set1_pd(-0.0);
  const __m256i expBits = _mm256_set1_epi64x(static_cast<long long>(kExpBits));
  const __m256i midLimitBits = _mm256_set1_epi64x(static_cast<long long>(kMidLimit));
  // A run-time exponent: with a constant 2 the compiler would put d * d in
  // place of the library's pow.
  volatile double exponent = ie;
  const double e = exponent;
  constexpr long kBlock = 32;
  alignas(32) double powers[kBlock * 4];
  int mend[kBlock];
  long i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d xv = _mm256_loadu_pd(x + i);
    __m256d v = _mm256_add_pd(_mm256_mul_pd(c1, xv), c0);
    for (long j0 = 0; j0 < nk; j0 += kBlock) {
      const long j1 = j0 + kBlock < nk ? j0 + kBlock : nk;
      long j = j0;
      int anyMend = 0;
      for (; j < j1; j++) {
        const __m256d kj = _mm256_set1_pd(knots[j]);
        const __m256d above = _mm256_cmp_pd(xv, kj, _CMP_GT_OQ);
        const int am = _mm256_movemask_pd(above);
        if (am == 0) break;
        const __m256d d = _mm256_sub_pd(xv, kj);
        const __m256d h = _mm256_mul_pd(d, d);
        const __m256d l = _mm256_fmsub_pd(d, d, h);
        __m256d r, err;
        if constexpr (ie == 2) {
          r = h;
          err = l;
        } else {
          const __m256d p = _mm256_mul_pd(h, d);
          const __m256d pe = _mm256_fmsub_pd(h, d, p);
          const __m256d s = _mm256_add_pd(pe, _mm256_mul_pd(l, d));
          r = _mm256_add_pd(p, s);
          err = _mm256_add_pd(_mm256_sub_pd(p, r), s);
        }
        // midLimit(r, err): the exponent bits of r, or of the double below
        // r when err is negative (err's sign bit shifted down), rescaled.
        const __m256i below = _mm256_srli_epi64(_mm256_castpd_si256(err), 63);
        const __m256i rb = _mm256_sub_epi64(_mm256_castpd_si256(r), below);
        const __m256d limit = _mm256_castsi256_pd(_mm256_add_epi64(_mm256_and_si256(rb, expBits), midLimitBits));
        const __m256d wide = _mm256_cmp_pd(_mm256_and_pd(err, absMask), limit, _CMP_GT_OQ);
        // d is positive in the lanes above the knot: outside the exact range
        // when not below hi or not above lo.
        const __m256d outside = _mm256_or_pd(_mm256_cmp_pd(d, hi, _CMP_NLT_UQ), _mm256_cmp_pd(d, lo, _CMP_NGT_UQ));
        const int bad = _mm256_movemask_pd(_mm256_or_pd(wide, outside)) & am;
        mend[j - j0] = bad;
        anyMend |= bad;
        _mm256_store_pd(powers + 4 * (j - j0), r);
      }
      if (anyMend != 0)
        for (long q = j0; q < j; q++)
          for (int m = mend[q - j0], lane = 0; m != 0; m >>= 1, lane++)
            if (m & 1) powers[4 * (q - j0) + lane] = std::pow(x[i + lane] - knots[q], e);
      for (long q = j0; q < j; q++) {
        const __m256d above = _mm256_cmp_pd(xv, _mm256_set1_pd(knots[q]), _CMP_GT_OQ);
        const __m256d t = _mm256_mul_pd(_mm256_set1_pd(coef[q + 2]), _mm256_load_pd(powers + 4 * (q - j0)));
        v = _mm256_add_pd(v, _mm256_blendv_pd(negZero, t, above));
      }
      if (j < j1) break;
    }
    _mm256_storeu_pd(out + i, v);
  }
  return i;
}

}  // namespace

static void computeSplineBody(double *coef, long *k, long *nKnots, double *knots, long *n, double *x,
                              double *out) {
  checkOrder(*k);
  const long nk = *nKnots;
  bool sorted = true;
  for (long j = 1; j < nk && sorted; j++) sorted = knots[j - 1] <= knots[j];
  static const bool vector = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  long done = 0;
  if (sorted && vector && *k == 4) done = splineValuesAvx2<3>(coef, nk, knots, *n, x, out);
  if (sorted && vector && *k == 3) done = splineValuesAvx2<2>(coef, nk, knots, *n, x, out);
  splineValues(coef, *k, nk, knots, sorted, done, *n, x, out);
}

void computeSpline(double *coef, long *k, long *nKnots, double *knots, long *n, double *x,
                   double *out) {
  const s_arg_check check("computeSpline");
  check(k, 1, "k");
  const long nk = check.size(nKnots, "nKnots");
  const long count = check.size(n, "n");
  check(coef, nk + 2.0, "coef");
  check(knots, nk, "knots");
  check(x, count, "x");
  check(out, count, "out");
  entry([&] { computeSplineBody(coef, k, nKnots, knots, n, x, out); });
}

static void computePolyCoefBody(double *coef, long *kp, long *nKnots, double *knots, double *out) {
  const long k = *kp;
  checkOrder(k);
  for (long j = 0; j < k; j++) out[j] = 0;
  if (k >= 2) out[k - 2] = coef[1];
  out[k - 1] += coef[0];
  for (long j = 0; j < *nKnots; j++) {
    double *prev = out + j * k, *next = out + (j + 1) * k;
    for (long i = 0; i < k; i++) next[i] = prev[i];
    addExpansion(next, k, knots[j], coef[j + 2]);
  }
}

void computePolyCoef(double *coef, long *kp, long *nKnots, double *knots, double *out) {
  const s_arg_check check("computePolyCoef");
  const double order = static_cast<double>(check.size(kp, 1, "k"));
  const double nk = static_cast<double>(check.size(nKnots, "nKnots"));
  check(coef, nk + 2, "coef");
  check(knots, nk, "knots");
  check(out, order * (nk + 1), "out");
  entry([&] { computePolyCoefBody(coef, kp, nKnots, knots, out); });
}

static void computePolySplineBody(long *n, double *x, long *kp, long *nKnots, double *knots, double *poly,
                       double *out) {
  const long k = *kp;
  checkOrder(k);
  for (long i = 0; i < *n; i++) {
    long r = findRegion(*nKnots, knots, x[i]) + 1;
    if (k == 1)
      out[i] = poly[r];
    else if (r == 0)
      out[i] = poly[k - 2] * x[i] + poly[k - 1];
    else
      out[i] = hornerEval(poly + r * k, k, x[i]);
  }
}

void computePolySpline(long *n, double *x, long *kp, long *nKnots, double *knots, double *poly,
                       double *out) {
  const s_arg_check check("computePolySpline");
  const long count = check.size(n, "n");
  const double order = static_cast<double>(check.size(kp, 1, "k"));
  const double nk = static_cast<double>(check.size(nKnots, "nKnots"));
  check(x, count, "x");
  check(knots, nk, "knots");
  check(poly, order * (nk + 1), "poly");
  check(out, count, "out");
  entry([&] { computePolySplineBody(n, x, kp, nKnots, knots, poly, out); });
}
