/*
 * sort.cpp — index sorts of real, double and integer values (sortr_,
 * sortd_, sortii_) used by the distribution estimate, with their comparison
 * routines.  A quicksort on the index vector: the last element of a range is
 * the pivot (the median of the first, middle and last element is moved
 * there first, so that sorted input does not take quadratic time), scans
 * from both ends stop at elements not below (not above)
 * it, unequal pairs are exchanged, and the smaller part is processed first.
 * Pending ranges go on a stack of 64 entries, which processing the smaller
 * part first keeps sufficient for any 64-bit length (each pending range is
 * at least as long as everything above it on the stack).
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <memory>
#include <vector>

#include "stats/lifedata/lifedata.h"
#include "stats/survival/argcheck.h"

#include "core/evaluator/errors.h"
#include "core/interface/arg_lengths.h"

S_EXPORT f_int icompr_(f_int *a, f_int *b, float *values);
S_EXPORT f_int icompd_(f_int *a, f_int *b, double *values);
S_EXPORT f_int icompi_(f_int *a, f_int *b, f_int *values);
S_EXPORT void exchan_(f_int *a, f_int *b);
S_EXPORT void sortr_(float *values, f_int *n, f_int *index);
S_EXPORT void sortd_(double *values, f_int *n, f_int *index);
S_EXPORT void sortii_(f_int *values, f_int *n, f_int *index);

namespace {
template <class T>
f_int sign_of(T a, T b) {
  if (a < b) return -1;
  if (a == b) return 0;
  return 1;  // greater, or not a number
}
}  // namespace

namespace {
// The two positions a comparison reads.
void check_pair(const char *who, const f_int *a, const f_int *b, const void *values) {
  const survival::ArgCheck check(who);
  check(a, 1, "a");
  check(b, 1, "b");
  const long have = S_arg_length(values);
  if (have >= 0 && (*a < 1 || *a > have || *b < 1 || *b > have))
    S_error("%s: positions %ld and %ld are not both among the %ld values", who, (long)*a,
            (long)*b, have);
}

}  // namespace

f_int icompr_(f_int *a, f_int *b, float *v) {
  check_pair("icompr", a, b, v);
  return sign_of((double)v[*a - 1] - (double)v[*b - 1], 0.0);
}
f_int icompd_(f_int *a, f_int *b, double *v) {
  check_pair("icompd", a, b, v);
  return sign_of(v[*a - 1] - v[*b - 1], 0.0);
}
f_int icompi_(f_int *a, f_int *b, f_int *v) {
  check_pair("icompi", a, b, v);
  return sign_of(v[*a - 1], v[*b - 1]);
}
void exchan_(f_int *a, f_int *b) { std::swap(*a, *b); }

namespace {

// Quicksort of (value, index) pairs, kept together so that the scans run
// over contiguous storage; cmp compares two values.
template <class T>
struct Item {
  T first;
  f_int second;
};

template <class T, class Cmp>
void sortxx(Item<T> *a, f_int n, Cmp cmp) {
  auto c = [&](f_int i, f_int j) { return cmp(a[i].first, a[j].first); };
  f_int stack[64][2];
  int top = 0;
  f_int lo = 0, hi = n - 1;
  for (;;) {
    while (lo < hi) {
      if (hi - lo >= 8) {  // median of three moved into the pivot place: sorted input stays O(n log n)
        const f_int mid = lo + (hi - lo) / 2;
        if (c(mid, lo) < 0) std::swap(a[mid], a[lo]);
        if (c(hi, lo) < 0) std::swap(a[hi], a[lo]);
        if (c(mid, hi) < 0) std::swap(a[mid], a[hi]);
      }
      f_int i = lo, j = hi - 1;
      for (;;) {
        while (i <= j && c(i, hi) < 0) ++i;
        while (j >= i && c(j, hi) > 0) --j;
        if (i >= j) break;
        if (c(i, j) != 0) std::swap(a[i], a[j]);  // unequal pairs are exchanged
        ++i;
        --j;
      }
      if (i != hi) std::swap(a[i], a[hi]);  // the pivot into its place
      // Push the larger part, go on with the smaller.
      if (i - lo < hi - i) {
        stack[top][0] = i + 1, stack[top][1] = hi, ++top;
        hi = i - 1;
      } else {
        stack[top][0] = lo, stack[top][1] = i - 1, ++top;
        lo = i + 1;
      }
    }
    if (top == 0) break;
    --top;
    lo = stack[top][0];
    hi = stack[top][1];
  }
}

template <class T, class Cmp>
void index_sort(const T *values, f_int n, f_int *index, Cmp cmp, T *sorted = nullptr) {
  if (n >= 0) {
    for (f_int i = 0; i < n; ++i) index[i] = i + 1;
  } else {
    n = -n;
  }
  std::unique_ptr<Item<T>[]> a(new Item<T>[(size_t)n]);  // left uninitialised: filled next
  for (f_int i = 0; i < n; ++i) a[i] = {values[index[i] - 1], index[i]};
  sortxx(a.get(), n, cmp);
  for (f_int i = 0; i < n; ++i) {
    index[i] = a[i].second;
    if (sorted) sorted[i] = a[i].first;
  }
}

// Sign of a - b; +1 also when the difference is not a number.
const auto cmp_values = [](auto a, auto b) -> f_int {
  const double d = (double)a - (double)b;
  return d < 0 ? -1 : (d == 0 ? 0 : 1);
};

}  // namespace

// The ends of the distribution estimate, ascending, by a stable radix sort
// on the bits of each value (3 passes of 11 bits): equal values keep the
// order of their positions, so left ends (the first half) come before right
// ends of the same value, and ends of one kind in the order of their
// observations.  Lengths beyond 32-bit positions take the quicksort.
void lifedata_sort_ends(const float *values, f_int n, f_int *index, float *sorted,
                        uint64_t *work) {
  if (n <= 0 || n > 0xffffffffL) {
    index_sort(values, n, index, cmp_values, sorted);
    return;
  }
  // A key per value whose unsigned order is the values' order: the sign bit
  // set on non-negative values, every bit inverted on negative ones.  -0 is
  // made +0 first (they compare equal); no value is NaN here.
  uint64_t *a = work, *b = work + n;
  for (f_int i = 0; i < n; ++i) {
    const float v = values[i] + 0.0f;
    uint32_t k;
    std::memcpy(&k, &v, sizeof k);
    k = (k & 0x80000000u) ? ~k : (k | 0x80000000u);
    a[i] = (uint64_t)k << 32 | (uint64_t)i;
  }
  constexpr int kBits = 11, kBuckets = 1 << kBits;
  size_t count[kBuckets];
  uint64_t *from = a, *to = b;
  for (int shift = 32; shift < 64; shift += kBits) {
    std::fill(count, count + kBuckets, 0);
    for (f_int i = 0; i < n; ++i) ++count[(from[i] >> shift) & (kBuckets - 1)];
    size_t at = 0;
    for (int d = 0; d < kBuckets; ++d) {
      const size_t c = count[d];
      count[d] = at;
      at += c;
    }
    for (f_int i = 0; i < n; ++i) to[count[(from[i] >> shift) & (kBuckets - 1)]++] = from[i];
    std::swap(from, to);
  }
  for (f_int i = 0; i < n; ++i) {
    const uint32_t pos = (uint32_t)from[i];
    index[i] = (f_int)pos + 1;
    sorted[i] = values[pos];
  }
}

uint64_t *lifedata_scratch(size_t words, std::unique_ptr<uint64_t[]> &own) {
  constexpr size_t kKeep = size_t(1) << 23;  // 64 MB at most is kept
  static thread_local std::vector<uint64_t> kept;
  if (words > kKeep) {
    own.reset(new uint64_t[words]);
    return own.get();
  }
  if (kept.size() < words) kept.resize(words);
  return kept.data();
}

namespace {

// The |n| values and positions a sort reads, and with n < 0 the positions
// already in index, which must address values.
void check_sort(const char *who, const void *values, const f_int *n, const f_int *index) {
  const survival::ArgCheck check(who);
  check(n, 1, "n");
  const double m = *n < 0 ? -static_cast<double>(*n) : static_cast<double>(*n);
  check(values, m, "values");
  check(index, m, "index");
  const long have = S_arg_length(values);
  if (*n < 0 && have >= 0) {
    for (f_int i = 0; i < -*n; ++i)
      if (index[i] < 1 || index[i] > have)
        S_error("%s: index %ld is %ld, not a position of values", who, (long)i + 1,
                (long)index[i]);
  }
}

}  // namespace

void sortr_(float *values, f_int *n, f_int *index) {
  check_sort("sortr", values, n, index);
  index_sort(values, *n, index, cmp_values);
}
void sortd_(double *values, f_int *n, f_int *index) {
  check_sort("sortd", values, n, index);
  index_sort(values, *n, index, cmp_values);
}
void sortii_(f_int *values, f_int *n, f_int *index) {
  check_sort("sortii", values, n, index);
  index_sort(values, *n, index, [](f_int a, f_int b) { return sign_of(a, b); });
}
