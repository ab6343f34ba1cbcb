/*
 * cusum.cpp — upper and lower cumulative sums of a quality-control chart
 * with their alarm positions (cusum_).
 *
 * U(t) = max(0, x(t) - k + U(t-1)) and L(t) = max(0, -x(t) - k + L(t-1));
 * the upper chart alarms when U reaches h_up, the lower when -L falls to
 * h_low (a negative limit).  With reset 1 a sum that alarmed restarts from
 * `restart`; the chart starts afresh at position start + 1.  A NaN sum
 * counts as 0 and never alarms.
 */
#include "stats/classic/classic.h"

namespace {
inline double pos(double v) { return v > 0 ? v : 0.0; }
}  // namespace

void cusum_(double *x, s_int *n_, double *k_, double *h_up, double *h_low, s_int *reset,
            double *restart, s_int *start, s_int *alarm_up, s_int *alarm_low, double *sum_up,
            double *sum_low) {
  const s_int n = *n_;
  const double k = *k_;
  for (s_int t = 0; t < n; ++t) {
    alarm_up[t] = alarm_low[t] = 0;
    sum_up[t] = sum_low[t] = 0;
  }
  if (n < 1) return;
  double U = 0, L = 0;
  for (s_int t = 1; t <= n; ++t) {
    const double xt = x[t - 1];
    if (t == 1 || t - 1 == *start) {
      U = pos(xt - k);
      L = pos(-xt - k);
    } else {
      double P = U;
      if (*reset == 1 && U >= *h_up) P = *restart;
      U = pos(xt - k + P);
      P = L;
      if (*reset == 1 && *h_low >= -L) P = *restart;
      L = pos(-xt - k + P);
    }
    if (U >= *h_up) alarm_up[t - 1] = t;
    if (*h_low >= -L) alarm_low[t - 1] = t;
    sum_up[t - 1] = U;
    sum_low[t - 1] = L;
  }
}
