/*
 * dcorssd.cpp — trimmed means and variances of partially sorted data, the
 * trimmed correlation built from the trimmed variances of standardised sums
 * and differences, and the partial quicksort that places just the order
 * statistics those need.
 *
 * Errors print one "Error: ..." line on the error unit and abort the call
 * with zzabt_.  A NaN trimming fraction is refused with the fraction's own
 * message, since it would otherwise become an index.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include "core/interface/arg_check.h"
#include "core/interface/fortran/fortran.h"
#include "core/interface/fortran_util.h"
#include "core/interface/interface.h"
#include "stats/covariance/covariance.h"
#include "stats/distributions/fortran_dist.h"

namespace {

[[noreturn]] void trim_fail(const char *line) {
  const f_int unit = 2, len = static_cast<f_int>(std::strlen(line));
  ptline_(&unit, line, &len, len);
  zzabt_();
}

}  // namespace

// Trimmed mean of x(1..n), partially sorted at the trim positions.
double dtrmean_(double *x, f_int *n, double *alpha) {
  const double a = *alpha;
  if (!(a >= 0 && a <= 0.5))  // NaN fails here as well
    trim_fail("Error: dtrmean: Trimming parameter must be between 0 and .5 inclusive");
  const long nn = *n;
  if (nn < 1) trim_fail("Error: dtrmean: Number of points not positive");
  if (a == 0.5) return 0.5 * (x[(nn + 1) / 2 - 1] + x[(nn + 2) / 2 - 1]);
  const double fn = static_cast<double>(static_cast<float>(nn));
  const double g = a * fn;
  const long k = static_cast<long>(std::floor(g + 1));
  const long m = nn - k + 1;
  if (k >= m) return x[k - 1];
  const double fk = static_cast<double>(static_cast<float>(k));
  double s = 0;
  for (long i = k + 1; i <= m - 1; ++i) s += x[i - 1];
  return ((fk - g) * (x[k - 1] + x[m - 1]) + s) / (fn - 2 * g);
}

// Trimmed variance with its consistency factor at the normal.
double dtrvar_(double *x, f_int *n, double *alpha) {
  const double a = *alpha;
  if (!(a >= 0 && a < 0.5)) trim_fail("Error: dtrvar: alpha must be positive and less than .5");
  const long nn = *n;
  if (nn < 1) trim_fail("Error: dtrvar: must be at least 1 point");
  if (nn == 1) return 0;
  double c = 1;
  if (a != 0) {
    double pr = 1 - a, q;
    tovanqnorm_(&pr, &q);
    c = 1 + (q / std::exp(0.5 * q * q)) * (-0.7978845 / (1 - 2 * a));
  }
  const double mean = dtrmean_(x, n, alpha);
  const double dn = static_cast<double>(nn);
  const double g = dn * a;
  const double den = dn - 2 * g - 1;
  if (den <= 0) return 0;
  const long k2 = static_cast<long>(std::floor(dn - g + 0.000001));
  const long l = nn - k2 + 1;
  double ss = 0;
  for (long i = l; i <= k2; ++i) ss += (x[i - 1] - mean) * (x[i - 1] - mean);
  const double f = static_cast<double>(nn - k2) - g;
  if (f > 0.000001) {
    const double lo = x[l - 2] - mean, hi = x[k2] - mean;
    ss = ss + f * (lo * lo + hi * hi);
  }
  return ss / den / c;
}

namespace {

// Trimmed correlation of x and y (n values each); work holds 2n doubles.
double trimmed_cor(double *x, double *y, f_int *n, double *alpha, double *work) {
  const long nn = *n;
  const double a = *alpha;
  if (nn <= 1) trim_fail("Error: PNAME: too few points");
  if (!(a >= 0 && a < 0.5)) trim_fail("Error: PNAME: trimming parameter invalid");
  const double dn = static_cast<double>(nn);
  f_int ind[2];
  ind[0] = static_cast<long>(std::floor(dn * a + 1));
  ind[1] = nn - ind[0] + 1;
  f_int two = 2;
  double *w1 = work, *w2 = work + nn;
  for (long i = 0; i < nn; ++i) {
    w1[i] = x[i];
    w2[i] = y[i];
  }
  dpsort_(w1, n, ind, &two);
  dpsort_(w2, n, ind, &two);
  const double sx = std::sqrt(dtrvar_(w1, n, alpha));
  const double sy = std::sqrt(dtrvar_(w2, n, alpha));
  if (sx == 0 || sy == 0) {
    double r;
    const f_int mode = 4;
    setna2_(&r, &mode);
    return r;
  }
  for (long i = 0; i < nn; ++i) {
    const double u = x[i] / sx, v = y[i] / sy;
    w1[i] = u + v;
    w2[i] = u - v;
  }
  dpsort_(w1, n, ind, &two);
  const double vs = dtrvar_(w1, n, alpha);
  dpsort_(w2, n, ind, &two);
  const double vd = dtrvar_(w2, n, alpha);
  return (vs - vd) / (vs + vd);
}

}  // namespace

double dcorssd_(double *x, double *y, f_int *n, double *alpha, double *work) {
  {
    const s_arg_check check("dcorssd");
    const double nn = check.known(n, "n");
    check(x, nn, "x");
    check(y, nn, "y");
    check(alpha, 1, "alpha");
    check(work, 2 * nn, "work");
  }
  return trimmed_cor(x, y, n, alpha, work);
}

// Trimmed correlation matrix of the p columns of x.
void dcormts1_(double *x, f_int *n, f_int *p, double *alpha, double *r, double *work) {
  {
    const s_arg_check check("dcormts1");
    const double nn = check.known(n, "n"), pp = check.size(p, "p");
    check(x, nn * pp, "x");
    check(alpha, 1, "alpha");
    check(r, pp * pp, "r");
    if (pp > 1) check(work, 2 * nn, "work");
  }
  const long nn = *n, pp = *p;
  for (long i = 0; i < pp; ++i) r[i + pp * i] = 1;
  for (long i = 1; i < pp; ++i)
    for (long j = 0; j < i; ++j) {
      const double v = trimmed_cor(x + nn * i, x + nn * j, n, alpha, work);
      r[i + pp * j] = v;
      r[j + pp * i] = v;
    }
}

// Trimmed correlations between the columns of x and those of y.
void dcormts2_(double *x, f_int *n, f_int *px, double *y, f_int *py, double *alpha, double *r,
               double *work) {
  {
    const s_arg_check check("dcormts2");
    const double nn = check.known(n, "n"), nx = check.size(px, "px"), ny = check.size(py, "py");
    check(x, nn * nx, "x");
    check(y, nn * ny, "y");
    check(alpha, 1, "alpha");
    check(r, nx * ny, "r");
    if (nx * ny > 0) check(work, 2 * nn, "work");
  }
  const long nn = *n, pxx = *px, pyy = *py;
  for (long i = 0; i < pxx; ++i)
    for (long j = 0; j < pyy; ++j) r[i + pxx * j] = trimmed_cor(x + nn * i, y + nn * j, n, alpha, work);
}

// Partial quicksort: for every wanted position q in ind (1-based,
// increasing), a(q) becomes the q-th smallest value with nothing larger
// before it and nothing smaller after it.  Segments are partitioned about
// the median of three; the larger part is stacked with its wanted range and
// short segments past the first position end in a straight insertion that
// uses the element before the segment as its sentinel.
void dpsort_(double *a, f_int *n, f_int *ind, f_int *ni) {
  {
    const s_arg_check check("dpsort");
    const double nn = check.known(n, "n"), nw = check.known(ni, "ni");
    check(a, nn, "a");
    check(ind, nw, "ind");
  }
  const long nn = *n, nw = *ni;
  if (nn < 0 || nw < 0) trim_fail("Error: dpsort: number of items<0");
  const f_int mode = 4;
  for (long i = 0; i < nn; ++i)
    if (nnatst_(&a[i], &mode)) trim_fail("Error: No NAs/NaNs allowed in dpsort");
  if (nn < 2 || nw == 0) return;
  double *A = a - 1;     // 1-based views
  f_int *W = ind - 1;
  long sl[64], su[64], wl[64], wu[64];
  long top = 0;
  long i = 1, j = nn, jl = 1, ju = nw;
  for (;;) {
    bool popped = false;
    if (i < j && (j - i > 10 || i == 1)) {
      const long ij = (i + j) / 2;
      double t = A[ij];
      if (A[i] > t) {
        A[ij] = A[i];
        A[i] = t;
        t = A[ij];
      }
      if (A[j] < t) {
        A[ij] = A[j];
        A[j] = t;
        t = A[ij];
        if (A[i] > t) {
          A[ij] = A[i];
          A[i] = t;
          t = A[ij];
        }
      }
      long l = j, k = i;
      for (;;) {
        do --l; while (A[l] > t);
        const double tt = A[l];
        do ++k; while (A[k] < t);
        if (k > l) break;
        A[l] = A[k];
        A[k] = tt;
      }
      // Wanted ranges of the parts i..l and k..j.
      long lhi = jl - 1;
      while (lhi + 1 <= ju && W[lhi + 1] <= l) ++lhi;
      long rlo = ju + 1;
      while (rlo - 1 >= jl && W[rlo - 1] >= k) --rlo;
      const bool left = lhi >= jl && i < l, right = rlo <= ju && k < j;
      if (left && right) {
        if (l - i > j - k) {  // stack the larger part
          sl[top] = i; su[top] = l; wl[top] = jl; wu[top] = lhi; ++top;
          i = k; jl = rlo;
        } else {
          sl[top] = k; su[top] = j; wl[top] = rlo; wu[top] = ju; ++top;
          j = l; ju = lhi;
        }
      } else if (left) {
        j = l; ju = lhi;
      } else if (right) {
        i = k; jl = rlo;
      } else {
        popped = true;
      }
    } else {
      if (i < j) {  // short segment after the first position
        for (long ii = i + 1; ii <= j; ++ii) {
          const double t = A[ii];
          long kk = ii - 1;
          while (A[kk] > t) {
            A[kk + 1] = A[kk];
            --kk;
          }
          A[kk + 1] = t;
        }
      }
      popped = true;
    }
    if (popped) {
      if (top == 0) return;
      --top;
      i = sl[top]; j = su[top]; jl = wl[top]; ju = wu[top];
    }
  }
}
