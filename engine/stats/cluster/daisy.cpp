/*
 * daisy.cpp — dissimilarities of the clustering routines.  Interval-scaled
 * dissimilarities (Euclidean or Manhattan) skip the values equal to a
 * variable's missing code and scale the sum up by p / (variables used);
 * mixed-type dissimilarities average per-variable contributions of binary,
 * nominal and numeric variables.  A pair with no usable variable gets -1.
 */
#include <cmath>

#include "stats/cluster/cl_args.h"
#include "stats/cluster/cluster.h"

namespace {

// Interval-scaled dissimilarity of objects a and b, whose values sit at
// xa[k * sa] and xb[k * sb]; returns false when no variable could be used.
bool interval_pair(long p, const double *xa, const double *xb, long stride, long metric,
                   const f_int *jtmd, const double *valmd, double *out) {
  long c = 0;
  double sum = 0;
  for (long k = 0; k < p; ++k) {
    const double va = xa[k * stride], vb = xb[k * stride];
    if (jtmd[k] < 0 && (va == valmd[k] || vb == valmd[k])) continue;
    ++c;
    const double d = va - vb;
    sum += (metric == 1) ? d * d : std::fabs(d);
  }
  if (c == 0) {
    *out = -1;
    return false;
  }
  const double v = (static_cast<double>(p) / static_cast<double>(c)) * sum;
  *out = (metric == 1) ? std::sqrt(v) : v;
  return true;
}

// All pairs of the n by p matrix x into the vector with leading zero.
void interval_lower(long n, long p, const double *x, double *dys, long metric, const f_int *jtmd,
                    const double *valmd, f_int *jhalt) {
  dys[0] = 0;
  if (n <= 1) return;
  long pos = 1;
  for (long j = 1; j < n; ++j)
    for (long i = 0; i < j; ++i)
      if (!interval_pair(p, x + i, x + j, n, metric, jtmd, valmd, &dys[pos++]) && jhalt)
        *jhalt = 1;
}

}  // namespace

// Position of the pair (l, j) in the vector with leading zero.
f_int meet_(f_int *l, f_int *j) {
  const long a = *l, b = *j;
  if (a == b) return 1;
  if (a > b) return (a - 2) * (a - 1) / 2 + b + 1;
  return (b - 2) * (b - 1) / 2 + a + 1;
}

void dysta_(f_int *nn, f_int *p, double *x, double *dys, f_int *ndyst, f_int *jtmd,
            double *valmd, f_int *jhalt) {
  interval_lower(*nn, *p, x, dys, *ndyst, jtmd, valmd, jhalt);
}

void dysta4_(f_int *nn, f_int *p, double *x, double *dys, f_int *ndyst, f_int *jtmd,
             double *valmd, f_int *jhalt) {
  interval_lower(*nn, *p, x, dys, *ndyst, jtmd, valmd, jhalt);
}

// The sampled objects nsel(1..m) of x stored object by object.
void dysta2_(f_int *nsam, f_int *jpp, f_int *nsel, double *x, f_int *, double *dys, f_int *ndyst,
             f_int *jtmd, double *valmd, f_int *jhalt) {
  const long m = *nsam, p = *jpp;
  dys[0] = 0;
  long pos = 1;
  for (long j = 1; j < m; ++j)
    for (long i = 0; i < j; ++i) {
      const double *xa = x + (nsel[i] - 1) * p, *xb = x + (nsel[j] - 1) * p;
      if (!interval_pair(p, xa, xb, 1, *ndyst, jtmd, valmd, &dys[pos++])) *jhalt = 1;
    }
}

// All pairs into the vector by rows, without a leading element.
void dysta3_(f_int *nn, f_int *p, double *x, double *dys, f_int *ndyst, f_int *jtmd,
             double *valmd, f_int *jhalt) {
  const long n = *nn;
  long pos = 0;
  for (long i = 0; i + 1 < n; ++i)
    for (long j = i + 1; j < n; ++j)
      if (!interval_pair(*p, x + i, x + j, n, *ndyst, jtmd, valmd, &dys[pos++])) *jhalt = 1;
}

void daisy_(f_int *nn, f_int *jpp, double *x, double *valmd, f_int *jtmd, const char *jdat,
            const char *vtype, f_int *ndyst, double *disv, f_charlen ljdat, f_charlen lvtype) {
  const vcluster::Args need("daisy");
  const long n = need.size(nn, "nn"), p = need.size(jpp, "jpp");
  {
    const double dn = static_cast<double>(n);
    need.chars(ljdat, 1, "jdat");
    need(x, dn * p, "x");
    need(valmd, p, "valmd");
    need(jtmd, p, "jtmd");
    if (jdat[0] != '2') need.chars(lvtype, p, "vtype");
    need(ndyst, 1, "ndyst");
    need(disv, n < 2 ? 1 : dn * (dn - 1) / 2 + 1, "disv");
  }
  if (jdat[0] == '2') {
    interval_lower(n, p, x, disv, *ndyst, jtmd, valmd, nullptr);
    return;
  }
  disv[0] = 0;
  if (n <= 1) return;
  long pos = 1;
  for (long b = 1; b < n; ++b)
    for (long a = 0; a < b; ++a) {
      double num = 0, count = 0;
      for (long k = 0; k < p; ++k) {
        const double va = x[a + n * k], vb = x[b + n * k];
        const char t = vtype[k];
        if (t == 'A' || t == 'S') {
          const bool ok = (va == 0 || va == 1) && (vb == 0 || vb == 1);
          if (!ok) continue;
          if (t == 'S' || !(va == 0 && vb == 0)) count += 1;
          if (va != vb) num += 1;
        } else {
          if (jtmd[k] < 0 && (va == valmd[k] || vb == valmd[k])) continue;
          count += 1;
          if (t == 'N')
            num += (va != vb) ? 1 : 0;
          else
            num += std::fabs(va - vb);
        }
      }
      disv[pos++] = (count > 0.5) ? num / count : -1;
    }
}
