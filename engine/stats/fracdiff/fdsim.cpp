/*
 * fdsim.cpp — simulation of a fractionally differenced ARIMA series (fdsim_).
 *
 * Standard normal deviates from the caller become exact stationary
 * fractional noise by the Durbin-Levinson recursion (the partial prediction
 * coefficients live in s while the noise is made), and the noise then passes
 * through the ARMA filter, whose output overwrites s; the mean is added last.
 */
#include <algorithm>
#include <cmath>

#include "stats/fracdiff/fracdiff.h"
#include "stats/timeseries/ts_args.h"

S_EXPORT void fdsim_(f_int *n, f_int *p, f_int *q, double *ar, double *ma, double *d, double *mu,
                     double *y, double *s);

// y: n + q deviates in, noise out; s: the series (n values) out.
void fdsim_(f_int *n, f_int *p, f_int *q, double *ar, double *ma, double *d, double *mu,
            double *y, double *s) {
  static const char routine[] = "fdsim";
  const f_int N = *n, P = *p, Q = *q, NQ = N + Q;
  if (N < 0) ts_args::bad(routine, "the length n", N, "must not be negative");
  if (P < 0) ts_args::bad(routine, "the AR order p", P, "must not be negative");
  if (Q < 0) ts_args::bad(routine, "the MA order q", Q, "must not be negative");
  ts_args::need(routine, ar, P, "ar");
  ts_args::need(routine, ma, Q, "ma");
  ts_args::need(routine, y, static_cast<double>(NQ), "y");
  ts_args::need(routine, s, std::max<double>(N, NQ - 1.0), "s");
  const double D = *d;
  sfracdiffgammcommon_.fatal = sfracdiffgammcommon_.warn = 0;
  double a = 1 - D;
  const double g = sfracdiffdgamr_(&a);
  if (sfracdiffgammcommon_.fatal == 0) {
    double b = 1 - 2 * D;
    const double t = sfracdiffdgamma_(&b);
    double v = t * g * g;  // variance of fractional noise with unit innovations
    if (sfracdiffgammcommon_.fatal == 0) {
      // a series of one value (n + q = 1) needs only the first noise value
      if (NQ >= 1) y[0] = std::sqrt(v) * y[0];
      const double r = D / (1 - D);
      if (N >= 1) s[0] = r;
      v *= 1 - r * r;
      if (NQ >= 2) y[1] = r * y[0] + std::sqrt(v) * y[1];
      for (f_int k = 3; k <= NQ; ++k) {  // Durbin-Levinson: order k1 from order k1 - 1
        const double k1 = (double)(k - 1);
        for (f_int j = 1; j <= k - 2; ++j)
          s[j - 1] *= (k1 - (double)j - D) * k1 / ((k1 - (double)j) * (k1 - D));
        s[k - 2] = D / (k1 - D);
        v *= 1 - s[k - 2] * s[k - 2];
        double sum = 0;
        for (f_int j = 1; j <= k - 1; ++j) sum += s[j - 1] * y[k - j - 1];
        y[k - 1] = std::sqrt(v) * y[k - 1] + sum;
      }
      for (f_int t1 = 1; t1 <= N; ++t1) {  // ARMA filter from a zero start
        double sum = 0;
        for (f_int j = 1; j <= std::min(P, t1 - 1); ++j) sum += ar[j - 1] * s[t1 - j - 1];
        sum += y[t1 + Q - 1];
        for (f_int j = 1; j <= Q; ++j) sum -= ma[j - 1] * y[t1 + Q - j - 1];
        s[t1 - 1] = sum;
      }
      for (f_int t1 = 0; t1 < N; ++t1) s[t1] += *mu;
      return;
    }
  }
  for (f_int t1 = 0; t1 < N; ++t1) s[t1] = 0;
}
