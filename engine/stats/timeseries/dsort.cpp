/*
 * dsort.cpp — Singleton's quicksort with median-of-three partitioning of a
 * double array, increasing or decreasing, optionally carrying a companion
 * array.  Decreasing order sorts the negated keys.  The larger part of each
 * partition is postponed and the smaller processed first, so the stack of
 * postponed segments never holds more than log2(N) + 1 entries: 64 entries
 * cover every 64-bit length.
 */
#include "stats/timeseries/timeseries.h"
#include "stats/timeseries/ts_args.h"

void dsort_(double *x_, double *y_, f_int *n_, f_int *kflag_) {
  ts_args::need("dsort", x_, *n_, "x");
  if (*kflag_ == 2 || *kflag_ == -2) ts_args::need("dsort", y_, *n_, "y");
  if (*n_ < 1) return;  // nothing to sort
  const long n = *n_, kflag = *kflag_;
  const bool carry = kflag == 2 || kflag == -2;
  double *x = x_ - 1, *y = y_ - 1;  // indices from 1
  if (kflag <= 0)
    for (long i = 1; i <= n; i++) x[i] = -x[i];
  auto swap = [&](long a, long b) {
    double t = x[a];
    x[a] = x[b];
    x[b] = t;
    if (carry) {
      t = y[a];
      y[a] = y[b];
      y[b] = t;
    }
  };
  // The pivot fraction is adjusted once before the first partition.
  float r = 0.375f;
  if (r <= 0.5898437f) r += 0.0390625f;
  else r -= 0.21875f;
  long il[64], iu[64];
  long top = 0;
  long i = 1, j = n;
  if (n > 1) {
    for (;;) {
      while (j - i >= 1) {
        long k = i;
        const long ij = i + static_cast<long>(static_cast<float>(j - i) * r);
        double t = x[ij];
        if (x[i] > t) {
          swap(ij, i);
          t = x[ij];
        }
        long l = j;
        if (x[j] < t) {
          swap(ij, j);
          t = x[ij];
          if (x[i] > t) {
            swap(ij, i);
            t = x[ij];
          }
        }
        for (;;) {
          do l--;
          while (x[l] > t);
          do k++;
          while (x[k] < t);
          if (k <= l) swap(l, k);
          else break;
        }
        if (l - i > j - k) {
          il[top] = i;
          iu[top] = l;
          top++;
          i = k;
        } else {
          il[top] = k;
          iu[top] = j;
          top++;
          j = l;
        }
      }
      if (top == 0) break;
      top--;
      i = il[top];
      j = iu[top];
    }
  }
  if (kflag <= 0)
    for (long q = 1; q <= n; q++) x[q] = -x[q];
}
