/*
 * correlation.cpp — covariances and correlations between the columns of two
 * data matrices (corvar_), and a robust correlation from the trimmed
 * variances of standardised sums and differences (corssd_, cormts_):
 * with a = u/s_u + v/s_v and b = u/s_u - v/s_v, the correlation is
 * (T(a) - T(b))/(T(a) + T(b)) for the trimmed variance T.
 */
#include <cmath>

#include "core/interface/arg_check.h"
#include "core/interface/fortran/fortran.h"
#include "core/interface/fortran_util.h"
#include "stats/classic/classic.h"

namespace {

void check_corssd(f_int n, float trim) {
  if (n <= 1) vclassic::fail("Error: corssd: too few points");
  if (!(trim >= 0.0f && trim < 0.5f)) vclassic::fail("Error: corssd: trimming parameter invalid");
}

/* Partial sort of x(1..n) at lo and hi (one position when they coincide). */
void settle(float *x, f_int n, f_int lo, f_int hi) {
  const f_int pos[2] = {lo, hi};
  const f_int npos = lo == hi ? 1 : 2;
  psort_(x, &n, pos, &npos);
}

}  // namespace

void corvar_(float *x, f_int *n, f_int *p, float *y, f_int *q, f_int *covariance, float *result) {
  const s_arg_check check("corvar");
  const double nn = check.size(n, "n"), pp = check.size(p, "p"), qq = check.size(q, "q");
  check(x, nn * pp, "x");
  check(y, nn * qq, "y");
  check(covariance, 1, "covariance");
  check(result, pp * qq, "result");
  const f_int pq = *p * *q;
  dev_(x, n, n, p, x, result);
  dev_(y, n, n, q, y, result);
  matpt_(x, n, n, p, y, n, q, result, p);
  if (*covariance) {
    const float div = (float)(*n - 1);
    for (f_int i = 0; i < pq; ++i) result[i] = div > 0 ? result[i] / div : 0.0f;
    return;
  }
  const f_int total = *p + *q, mode = 3, one = 1;
  if (total < 1) return;
  float *s = fort_real(jstkgt_(&total, &mode));
  for (f_int i = 0; i < *p; ++i) s[i] = std::sqrt(dotv_(x + i * *n, n, x + i * *n));
  for (f_int j = 0; j < *q; ++j) s[*p + j] = std::sqrt(dotv_(y + j * *n, n, y + j * *n));
  for (f_int j = 0; j < *q; ++j)
    for (f_int i = 0; i < *p; ++i) {
      const float prod = s[i] * s[*p + j];
      float &r = result[i + j * *p];
      if (prod > 0)
        r /= prod;
      else
        vclassic::set_na(&r);
    }
  jstkrl_(&one);
}

float corssd_(float *u, float *v, f_int *n_, float *trim, float *work) {
  const f_int n = *n_;
  check_corssd(n, *trim);
  const f_int lo = (f_int)((float)n * *trim) + 1, hi = n - lo + 1;
  float *a = work, *b = work + n;
  for (f_int i = 0; i < n; ++i) {
    a[i] = u[i];
    b[i] = v[i];
  }
  settle(a, n, lo, hi);
  settle(b, n, lo, hi);
  const float su = std::sqrt(trvar_(a, n_, trim)), sv = std::sqrt(trvar_(b, n_, trim));
  if (su == 0.0f || sv == 0.0f) return vclassic::single_na();
  for (f_int i = 0; i < n; ++i) {
    a[i] = u[i] / su + v[i] / sv;
    b[i] = u[i] / su - v[i] / sv;
  }
  settle(a, n, lo, hi);
  settle(b, n, lo, hi);
  const float tp = trvar_(a, n_, trim), tm = trvar_(b, n_, trim);
  return (tp - tm) / (tp + tm);
}

void cormts_(float *x, f_int *n, f_int *p, float *y, f_int *q, float *trim, float *result) {
  const s_arg_check check("cormts");
  const double nn = check.size(n, "n"), pp = check.size(p, "p"), qq = check.size(q, "q");
  check(x, nn * pp, "x");
  check(y, nn * qq, "y");
  check(trim, 1, "trim");
  check(result, pp * qq, "result");
  check_corssd(*n, *trim);  // before the scratch is taken, so a refusal leaves the stack as it was
  const f_int two_n = 2 * *n, mode = 3, one = 1;
  float *work = fort_real(jstkgt_(&two_n, &mode));
  for (f_int i = 0; i < *p; ++i)
    for (f_int j = 0; j < *q; ++j)
      result[i + j * *p] = corssd_(x + i * *n, y + j * *n, n, trim, work);
  jstkrl_(&one);
}
