/*
 * sort.cpp — in-place sorts and partial sorts in the Fortran convention.
 *
 * One quicksort scheme serves every variant: median-of-three pivot, an
 * explicit stack of 64 segments (the smaller part is always taken next, so
 * 64 suffice for any length), and straight insertion for short segments,
 * with the element left of a segment as the sentinel.  The variants differ
 * in the element type and in the companion array that moves with the
 * values.  NaN values are first moved, in order, to the end and the rest
 * sorted, so no scan ever compares with a NaN and every scan is bounded.
 */
#include <cmath>
#include <cstdint>
#include <utility>

#include "core/interface/fortran/hooks.h"
#include "core/interface/fortran_util.h"

namespace {
template <typename T, typename C>
struct Sorter {
  T *x;     // values, used from index 1
  C *p;     // companion, moved with the values (null: none)

  void swap(long a, long b) {
    std::swap(x[a], x[b]);
    if (p) std::swap(p[a], p[b]);
  }

  // Median of three at i, (i+j)/2, j; returns the pivot value.
  T median(long i, long j) {
    long ij = (i + j) / 2;
    T t = x[ij];
    if (x[i] > t) { swap(i, ij); t = x[ij]; }
    if (t > x[j]) {
      swap(ij, j);
      t = x[ij];
      if (x[i] > t) { swap(i, ij); t = x[ij]; }
    }
    return t;
  }

  // Partitions i..j; on return i..l holds values <= t and k..j values >= t.
  void partition(long i, long j, long &l, long &k) {
    T t = median(i, j);
    l = j;
    k = i;
    for (;;) {
      do l--; while (l > i && x[l] > t);
      do k++; while (k < j && x[k] < t);
      if (l >= k) swap(l, k);
      else break;
    }
  }

  // Straight insertion of i..j with x[i-1] as sentinel.
  void insertion(long i, long j) {
    for (long q = i + 1; q <= j; q++) {
      if (!(x[q] < x[q - 1])) continue;
      T v = x[q];
      C pv{};
      if (p) pv = p[q];
      long r = q - 1;
      while (r >= i && x[r] > v) {
        x[r + 1] = x[r];
        if (p) p[r + 1] = p[r];
        r--;
      }
      x[r + 1] = v;
      if (p) p[r + 1] = pv;
    }
  }

  // Full sort of positions 1..n.
  void sort(long n) {
    long lo[64], hi[64], top = 0;
    long i = 1, j = n;
    for (;;) {
      if (j - i > 10 || (i == 1 && i < j)) {
        long l, k;
        partition(i, j, l, k);
        if (l - i > j - k) {
          lo[top] = i; hi[top] = l; top++;
          i = k;
        } else {
          lo[top] = k; hi[top] = j; top++;
          j = l;
        }
        continue;
      }
      if (i != 1) insertion(i, j);
      if (top == 0) return;
      top--;
      i = lo[top];
      j = hi[top];
    }
  }

  // Partial sort: positions ind[kl..ku] (1-based, ascending) end up final.
  void partial(long n, const f_int *ind, long ni) {
    long lo[64], hi[64], klo[64], khi[64], top = 0;
    long i = 1, j = n, kl = 1, ku = ni;
    auto pop = [&]() -> bool {
      while (top > 0) {
        top--;
        i = lo[top]; j = hi[top]; kl = klo[top]; ku = khi[top];
        if (kl <= ku) return true;
      }
      return false;
    };
    for (;;) {
      if (j - i > 10 || (i == 1 && i < j)) {
        long l, k;
        partition(i, j, l, k);
        if (l - i <= j - k) {   // left is the smaller: push the right part
          long c = ku;
          while (c >= kl && ind[c - 1] > l) c--;
          lo[top] = k; hi[top] = j; klo[top] = c + 1; khi[top] = ku; top++;
          if (c < kl) {
            if (!pop()) return;
          } else {
            j = l;
            ku = c;
          }
        } else {                // right is the smaller: push the left part
          long c = kl;
          while (c <= ku && ind[c - 1] < k) c++;
          lo[top] = i; hi[top] = l; klo[top] = kl; khi[top] = c - 1; top++;
          if (c > ku) {
            if (!pop()) return;
          } else {
            i = k;
            kl = c;
          }
        }
        continue;
      }
      if (i != 1) insertion(i, j);
      if (!pop()) return;
    }
  }
};

// Moves NaN values (with their companions) to the end, keeping order; returns the count left.
template <typename T, typename C>
long nan_last(T *x, C *p, long n) {
  long k = 0;
  for (long i = 0; i < n; i++)
    if (!std::isnan(x[i])) k++;
  if (k == n) return n;
  T *tx = new T[n];
  C *tp = p ? new C[n] : nullptr;
  long a = 0, b = k;
  for (long i = 0; i < n; i++) {
    long dst = std::isnan(x[i]) ? b++ : a++;
    tx[dst] = x[i];
    if (p) tp[dst] = p[i];
  }
  for (long i = 0; i < n; i++) {
    x[i] = tx[i];
    if (p) p[i] = tp[i];
  }
  delete[] tx;
  delete[] tp;
  return k;
}

template <typename T, typename C>
void full_sort(T *x, f_int n, C *p) {
  if (n < 1) return;
  long m = nan_last(x, p, n);
  Sorter<T, C> s{x - 1, p ? p - 1 : nullptr};
  s.sort(m);
}

template <typename T>
void partial_sort(T *x, f_int n, const f_int *ind, f_int ni, const f_int mode) {
  if (n < 0 || ni < 0) vfort_fail("Error: psort: number of items<0");
  for (f_int i = 0; i < n; i++)
    if (nnatst_(&x[i], &mode)) vfort_fail("Error: No NAs/NaNs allowed in psort");
  if (n <= 1 || ni == 0) return;
  Sorter<T, long> s{x - 1, nullptr};
  s.partial(n, ind, ni);
}
}  // namespace

void sort_(float *x, const f_int *n) { full_sort<float, long>(x, *n, nullptr); }
void sortr8_(double *x, const f_int *n) { full_sort<double, long>(x, *n, nullptr); }
void sortp_(float *x, const f_int *n, f_int *p) { full_sort(x, *n, p); }
void sortpr_(float *x, const f_int *n, float *p) {
  // the 4-byte companion moves as raw bits
  full_sort(x, *n, reinterpret_cast<uint32_t *>(p));
}
void sortp8_(double *x, const f_int *n, f_int *p) { full_sort(x, *n, p); }
void sortl_(float *x, const f_int *n, f_int *p) {
  for (f_int k = 0; k < *n; k++) p[k] = k + 1;
  sortp_(x, n, p);
}
void sortl8_(double *x, const f_int *n, f_int *p) {
  for (f_int k = 0; k < *n; k++) p[k] = k + 1;
  sortp8_(x, n, p);
}
void psort_(float *x, const f_int *n, const f_int *ind, const f_int *ni) { partial_sort(x, *n, ind, *ni, 3); }
void psort8_(double *x, const f_int *n, const f_int *ind, const f_int *ni) { partial_sort(x, *n, ind, *ni, 4); }
