/*
 * sort.cpp — ordering and sorting.
 *
 * `qorder` is a stable three-way quicksort of element positions: a span is
 * split around a pivot into the positions that go before it, tie with it and
 * go after it, each group keeping its input order, and only the outer groups
 * are ordered further (only those holding a requested position, for a
 * partial order).  Spans of 14 or fewer are finished by a bubble sort, and an
 * unbalanced split gets one second pivot drawn at random.  The ordering is
 * a template over the comparator so that the built-in comparators inline;
 * the exported form takes any comparator through a pointer.
 *
 * Complete orders and sorts of integers and of doubles without NaN take a
 * least-significant-digit radix sort of order-preserving 64-bit keys, which
 * is stable and so gives exactly the positions the quicksort would.  The
 * in-place sorts put missing values and NaN last (a total order), so the
 * result never depends on how a sort treats incomparable values.
 */
#include "core/builtins/sort.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include <sys/mman.h>
#include <type_traits>
#include <vector>

#include "core/builtins/encode.h"
#include "core/builtins/lists.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/hooks.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/heap.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"

namespace {

// ---------------------------------------------------------------- comparators
// Numeric comparators make a pair tie when either is NaN.
int double_cmp(const void *a, const void *b) {
  double x = *static_cast<const double *>(a), y = *static_cast<const double *>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}
int double_cmp_rev(const void *a, const void *b) { return double_cmp(b, a); }
int float_cmp(const void *a, const void *b) {
  float x = *static_cast<const float *>(a), y = *static_cast<const float *>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}
int float_cmp_rev(const void *a, const void *b) { return float_cmp(b, a); }
int int_cmp(const void *a, const void *b) {
  s_int x = *static_cast<const s_int *>(a), y = *static_cast<const s_int *>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}
int int_cmp_rev(const void *a, const void *b) { return int_cmp(b, a); }
int char_cmp(const void *a, const void *b) {
  const char *x = *static_cast<char *const *>(a), *y = *static_cast<char *const *>(b);
  if (x == y) return 0;
  return strcoll(x ? x : "", y ? y : "");
}
int char_cmp_rev(const void *a, const void *b) { return char_cmp(b, a); }
int static_cmpx_cmp(const void *a, const void *b) {
  return cmpx_cmp(static_cast<const s_complex_struct *>(a), static_cast<const s_complex_struct *>(b));
}
int static_cmpx_cmp_rev(const void *a, const void *b) { return static_cmpx_cmp(b, a); }

// ---------------------------------------------------------------- the ordering
template <class Cmp> struct Orderer {
  const char *base;
  long size;
  Cmp cmp;
  long *key;    // element numbers being permuted
  long *key2;   // scratch for the stable three-way split
  signed char *sgn;

  int compare(long i, long j) const { return cmp(base + i * size, base + j * size); }

  // Bubble sort of a short span; each pass ends where the last swap was.
  void small(long start, long count) {
    long hi = start + count;
    while (hi > start + 1) {
      long last = start;
      for (long i = start; i + 1 < hi; i++)
        if (compare(key[i], key[i + 1]) > 0) {
          std::swap(key[i], key[i + 1]);
          last = i + 1;
        }
      if (last == start) break;
      hi = last;
    }
  }

  // Records the sign of each key against the pivot; returns L and G.
  void classify(long start, long count, long pivot, long &L, long &G) {
    L = G = 0;
    for (long i = start; i < start + count; i++) {
      int c = compare(key[i], pivot);
      sgn[i] = c < 0 ? -1 : (c > 0 ? 1 : 0);
      L += c < 0;
      G += c > 0;
    }
  }

  // Orders keys[start, start+count); p/np are the requested final positions
  // inside the span (np < 0: all of them).
  void order(long start, long count, const long *p, long np) {
    for (;;) {
      // a long span's split compares all of it (texts by the collation,
      // seconds for 10^7 of them): an interrupt is taken before it
      if (count >= 65536 && SignalPending) process_signal();
      if (count <= 14) {
        small(start, count);
        return;
      }
      long L, G;
      classify(start, count, key[start + count / 2], L, G);
      if (5 * std::min(L, G) < std::max(L, G))  // one more chance at balance
        classify(start, count, key[start + std::rand() % count], L, G);
      long a = start, b = start + L, c = start + count - G, end = start + count;
      for (long i = start; i < end; i++) {
        int s = sgn[i];
        if (s < 0) key2[a++] = key[i];
        else if (s == 0) key2[b++] = key[i];
        else key2[c++] = key[i];
      }
      std::memcpy(key + start, key2 + start, count * sizeof(long));
      long g0 = end - G;
      // Requested positions falling in each outer group.
      const long *p1 = p, *p2 = p;
      long n1 = -1, n2 = -1;
      if (np >= 0) {
        n1 = 0;
        while (n1 < np && p[n1] < start + L) n1++;
        long k = n1;
        while (k < np && p[k] < g0) k++;
        p2 = p + k;
        n2 = np - k;
      }
      bool do1 = L > 1 && n1 != 0, do2 = G > 1 && n2 != 0;
      // Recurse on the smaller group, loop on the larger: bounded stack.
      if (do1 && do2) {
        if (L < G) {
          order(start, L, p1, n1);
          start = g0, count = G, p = p2, np = n2;
        } else {
          order(g0, G, p2, n2);
          count = L, p = p1, np = n1;
        }
      } else if (do1) {
        count = L, p = p1, np = n1;
      } else if (do2) {
        start = g0, count = G, p = p2, np = n2;
      } else {
        return;
      }
    }
  }
};

// Scratch of the ordering, from the engine's checked heap, freed on return.
struct Scratch {
  s_evaluator *ev;
  void *p;
  Scratch(size_t n, size_t sz, s_evaluator *e) : ev(e), p(S_ok_calloc(n ? n : 1, sz, e)) {}
  ~Scratch() { S_ok_free(p, ev); }
};

template <class Cmp>
void order_with(const void *data, long *keys, long n, const long *partial, long npartial,
                long size, Cmp cmp, s_evaluator *ev) {
  for (long i = 0; i < n; i++) keys[i] = i;
  if (n < 2) return;
  Scratch k2(n, sizeof(long), ev), sg(n, 1, ev);
  Orderer<Cmp> o{static_cast<const char *>(data), size, cmp, keys, static_cast<long *>(k2.p),
                 static_cast<signed char *>(sg.p)};
  o.order(0, n, partial, npartial < 0 ? -1 : npartial);
}

// ---------------------------------------------------------------- radix sort
// Order-preserving keys: integers with the sign bit flipped; doubles with
// both zeros alike, positives with the sign bit set and negatives inverted.
inline uint64_t int_key(s_int v) { return static_cast<uint64_t>(v) ^ (1ULL << 63); }
inline uint64_t double_key(double d) {
  if (d == 0) d = 0.0;
  uint64_t b;
  std::memcpy(&b, &d, 8);
  return (b >> 63) ? ~b : (b | (1ULL << 63));
}
inline double double_of_key(uint64_t k) {
  uint64_t b = (k >> 63) ? (k & ~(1ULL << 63)) : ~k;
  double d;
  std::memcpy(&d, &b, 8);
  return d;
}

// Work arrays of the radix sort.  Large ones are mapped with a request for
// transparent huge pages: the scatter passes write all over them, and with
// 4 KB pages nearly every write would miss the TLB and first touches cost a
// page fault per 4 KB.  The contents start undefined.
//
// Mappings given back are kept for the next sort (up to 256 MB in all,
// the smallest that holds a request and is at most twice its size): a
// fresh mapping has every page faulted in and cleared by the kernel on its
// first touch, which costs more than the sort's own passes over it, and a
// routine sorting again and again (order in a loop, the sorts inside the
// statistical routines) would pay it every time.  A mapping that would pass
// the bound pushes the oldest kept ones back to the system.
class RadixPool {
 public:
  // A kept mapping for `bytes`, its own size in *size; null when none fits.
  void *take(size_t bytes, size_t *size) {
    std::lock_guard<std::mutex> lock(m_);
    int best = -1;
    for (int i = 0; i < count_; i++)
      if (kept_[i].bytes >= bytes && kept_[i].bytes / 2 <= bytes && (best < 0 || kept_[i].bytes < kept_[best].bytes))
        best = i;
    if (best < 0) return nullptr;
    void *p = kept_[best].p;
    *size = kept_[best].bytes;
    held_ -= kept_[best].bytes;
    for (int i = best + 1; i < count_; i++) kept_[i - 1] = kept_[i];
    count_--;
    return p;
  }
  void give(void *p, size_t bytes) {
    std::lock_guard<std::mutex> lock(m_);
    if (bytes > kBound) {
      munmap(p, bytes);
      return;
    }
    while (count_ && (count_ == kSlots || held_ + bytes > kBound)) {
      munmap(kept_[0].p, kept_[0].bytes);
      held_ -= kept_[0].bytes;
      for (int i = 1; i < count_; i++) kept_[i - 1] = kept_[i];
      count_--;
    }
    kept_[count_++] = {p, bytes};
    held_ += bytes;
  }

 private:
  static constexpr size_t kBound = size_t{256} << 20;
  static constexpr int kSlots = 8;
  struct mapping {
    void *p;
    size_t bytes;
  };
  std::mutex m_;
  mapping kept_[kSlots] = {};
  int count_ = 0;
  size_t held_ = 0;
};
RadixPool radix_pool;

template <class T> class RadixBuffer {
 public:
  explicit RadixBuffer(long n) {
    size_t want = static_cast<size_t>(n > 0 ? n : 1) * sizeof(T);
    if (want >= kHugeMin) {
      bytes_ = (want + kHuge - 1) / kHuge * kHuge;
      if (void *kept = radix_pool.take(bytes_, &bytes_)) {
        p_ = static_cast<T *>(kept);
        return;
      }
      void *m = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (m != MAP_FAILED) {
        madvise(m, bytes_, MADV_HUGEPAGE);
        p_ = static_cast<T *>(m);
        return;
      }
      bytes_ = 0;
    }
    p_ = new T[static_cast<size_t>(n > 0 ? n : 1)];
  }
  ~RadixBuffer() {
    if (bytes_) radix_pool.give(p_, bytes_);
    else delete[] p_;
  }
  RadixBuffer(const RadixBuffer &) = delete;
  RadixBuffer &operator=(const RadixBuffer &) = delete;
  T *get() const { return p_; }
  T &operator[](long i) const { return p_[i]; }

 private:
  static constexpr size_t kHuge = 2u << 20, kHugeMin = 4u << 20;
  T *p_ = nullptr;
  size_t bytes_ = 0;
};

// Stable LSD radix sort of n keys in 8-bit digits; a digit that has one
// value in every key takes no pass.  The passes go back and forth between
// keys and scratch (n words of room); the array that ends up holding the
// sorted keys is returned.  With idx (and iscratch, n words of room), idx
// receives the original positions 0..n-1 in the sorted order: the first
// pass writes them from the loop counter, and the passes alternate between
// the two position arrays so that the last one writes idx.  (Eight passes
// of 256 buckets keep every bucket's write position in the first-level
// cache; sixteen-bit digits scattered to 65536 places at once and missed
// the cache and the TLB on nearly every write.)  The order is that of any
// stable sort by the keys: ties keep their input order.
uint64_t *radix_sort(uint64_t *keys, uint64_t *scratch, s_int *idx, s_int *iscratch, long n) {
  if (n < 1) return keys;
  static_assert(sizeof(s_int) == 8, "positions are 64-bit");
  std::vector<long> hist(8 * 256, 0);
  long *h = hist.data();
  for (long i = 0; i < n; i++) {
    uint64_t k = keys[i];
    for (int d = 0; d < 8; d++) h[d * 256 + ((k >> (8 * d)) & 0xff)]++;
  }
  int active[8], passes = 0;
  for (int d = 0; d < 8; d++)
    if (h[d * 256 + ((keys[0] >> (8 * d)) & 0xff)] != n) active[passes++] = d;
  if (idx && passes == 0)
    for (long i = 0; i < n; i++) idx[i] = i;
  uint64_t *src = keys, *dst = scratch;
  // the first pass's positions go where an odd count of passes ends
  s_int *isrc = nullptr, *idst = passes % 2 ? idx : iscratch;
  for (int p = 0; p < passes; p++) {
    if (SignalPending) process_signal();  // a pass over 10^8 keys takes half a second: an interrupt is taken here
    int d = active[p], shift = 8 * d;
    long *b = h + d * 256;
    long sum = 0;
    for (int v = 0; v < 256; v++) {
      long c = b[v];
      b[v] = sum;
      sum += c;
    }
    if (!idx) {
      for (long i = 0; i < n; i++) {
        uint64_t k = src[i];
        dst[b[(k >> shift) & 0xff]++] = k;
      }
    } else if (p == 0) {
      for (long i = 0; i < n; i++) {
        uint64_t k = src[i];
        long pos = b[(k >> shift) & 0xff]++;
        dst[pos] = k;
        idst[pos] = i;
      }
    } else {
      for (long i = 0; i < n; i++) {
        uint64_t k = src[i];
        long pos = b[(k >> shift) & 0xff]++;
        dst[pos] = k;
        idst[pos] = isrc[i];
      }
    }
    std::swap(src, dst);
    if (idx) {
      isrc = idst;
      idst = idst == idx ? iscratch : idx;
    }
  }
  return src;
}

const long kRadixMin = 256;

// Complete stable order (1-based into out) by radix keys; descending inverts
// the keys, which keeps ties in input order as the quicksort does.
template <class KeyOf>
void radix_order(long n, s_int *out, bool descending, KeyOf key_of) {
  RadixBuffer<uint64_t> keys(n), scratch(n);
  RadixBuffer<s_int> positions(n);
  for (long i = 0; i < n; i++) keys[i] = descending ? ~key_of(i) : key_of(i);
  radix_sort(keys.get(), scratch.get(), out, positions.get(), n);
  for (long i = 0; i < n; i++) out[i]++;
}

bool any_nan(const double *x, long n) {
  for (long i = 0; i < n; i++)
    if (std::isnan(x[i])) return true;
  return false;
}
// The order-preserving key of a double that keeps -0 apart from +0 (just
// before it), so that the sorted values come back bit for bit.
inline uint64_t exact_double_key(double d) {
  uint64_t b;
  std::memcpy(&b, &d, 8);
  return (b >> 63) ? ~b : (b | (1ULL << 63));
}

// Total-order sorts from src into dst (which may be src): NaN (missing
// included) last in input order, negative zeros before positive ones.
void sort_doubles_into(const double *src, double *dst, long n) {
  RadixBuffer<uint64_t> k(n);
  std::vector<double> nans;
  long m = 0;
  for (long i = 0; i < n; i++) {
    double v = src[i];
    if (std::isnan(v)) nans.push_back(v);
    else k[m++] = exact_double_key(v);
  }
  // dst (n words, and src's values are all read by now) is the sort's
  // scratch: the keys end in one of the two, and are turned back in place
  // or copied over
  uint64_t *sorted = k.get();
  if (m < kRadixMin) std::sort(k.get(), k.get() + m);
  else sorted = radix_sort(k.get(), reinterpret_cast<uint64_t *>(dst), nullptr, nullptr, m);
  for (long i = 0; i < m; i++) {  // through memcpy: sorted may be dst's own words
    uint64_t key;
    std::memcpy(&key, sorted + i, sizeof key);
    const double v = double_of_key(key);
    std::memcpy(dst + i, &v, sizeof v);
  }
  std::copy(nans.begin(), nans.end(), dst + m);
}
void sort_doubles(double *x, long n) { sort_doubles_into(x, x, n); }
void sort_ints_into(const s_int *src, s_int *dst, long n) {
  if (n < kRadixMin) {
    if (dst != src) std::copy(src, src + n, dst);
    std::sort(dst, dst + n);
    return;
  }
  // dst (n 64-bit integers, src read by now) is the sort's scratch
  RadixBuffer<uint64_t> k(n);
  for (long i = 0; i < n; i++) k[i] = int_key(src[i]);
  const uint64_t *sorted = radix_sort(k.get(), reinterpret_cast<uint64_t *>(dst), nullptr, nullptr, n);
  for (long i = 0; i < n; i++) {  // through memcpy: sorted may be dst's own words
    uint64_t key;
    std::memcpy(&key, sorted + i, sizeof key);
    const s_int v = static_cast<s_int>(key ^ (1ULL << 63));
    std::memcpy(dst + i, &v, sizeof v);
  }
}
void sort_ints(s_int *x, long n) { sort_ints_into(x, x, n); }
void sort_floats(float *x, long n) {
  long m = std::stable_partition(x, x + n, [](float v) { return !std::isnan(v); }) - x;
  std::sort(x, x + m);
}

template <class T> void permute(T *x, const s_int *order, long n, long base) {
  std::vector<T> copy(x, x + n);
  for (long i = 0; i < n; i++) x[i] = copy[order[i] - base];
}

}  // namespace

// ==================================================================== exports

int cmpx_cmp(const s_complex_struct *a, const s_complex_struct *b) {
  if (a->re < b->re) return -1;
  if (a->re > b->re) return 1;
  if (a->im < b->im) return -1;
  if (a->im > b->im) return 1;
  return 0;
}

void qorder(void *data, s_int *keys_out, long n, long *partial, long npartial, long size,
            s_order_cmp cmp, s_evaluator *ev) {
  S_order_general_ev(data, keys_out, n, npartial < 0 ? nullptr : partial, npartial, size, cmp, ev);
  for (long i = 0; i < n; i++) keys_out[i]++;
}

void S_order_general_ev(void *data, s_int *order_out, long n, long *partial, long npartial,
                        long size, s_order_cmp cmp, s_evaluator *ev) {
  static_assert(sizeof(long) == sizeof(s_int), "positions are 64-bit");
  long *keys = reinterpret_cast<long *>(order_out);
  auto call = [cmp](const void *a, const void *b) { return cmp(a, b); };
  // The built-in comparators inline; anything else goes through the pointer.
  if (cmp == double_cmp)
    order_with(data, keys, n, partial, partial ? npartial : -1, size, double_cmp, ev);
  else if (cmp == int_cmp)
    order_with(data, keys, n, partial, partial ? npartial : -1, size, int_cmp, ev);
  else
    order_with(data, keys, n, partial, partial ? npartial : -1, size, call, ev);
}

// Whether an element is NaN (missing values included): for complex values
// either part.
inline bool is_nan_el(double v) { return std::isnan(v); }
inline bool is_nan_el(float v) { return std::isnan(v); }
inline bool is_nan_el(const s_complex_struct &z) { return std::isnan(z.re) || std::isnan(z.im); }
inline bool is_nan_el(s_int v) { return v == S_INT_NA; }
inline uint64_t order_key(double v) { return double_key(v); }
inline uint64_t order_key(float v) { return double_key(static_cast<double>(v)); }
inline uint64_t order_key(s_int v) { return int_key(v); }

// Order of doubles, singles or complex values holding NaN (missing values
// included), or of integers holding NA in decreasing order (the missing
// integer is the largest, and would otherwise come first). The comparators tie a NaN with every value, which orders
// nothing (and for complex values, whose comparator then is not even
// transitive, scrambles the rest), so the numbers are ordered among
// themselves and the NaN positions follow them in input order, ascending
// or descending. Requested positions past the numbers fall among the NaN,
// which are in place already.
template <class T, class Cmp>
void order_nan_last(const T *x, long *keys, long n, const long *partial, long np, Cmp cmp,
                    bool desc, s_evaluator *ev) {
  Scratch vals(n, sizeof(T), ev), at(n, sizeof(long), ev);
  T *v = static_cast<T *>(vals.p);
  long *pos = static_cast<long *>(at.p);
  long m = 0;
  for (long i = 0; i < n; i++)
    if (!is_nan_el(x[i])) v[m] = x[i], pos[m++] = i;
  for (long i = 0, j = m; i < n; i++)
    if (is_nan_el(x[i])) pos[j++] = i;
  long pm = np;
  if (np >= 0)
    for (pm = 0; pm < np && partial[pm] < m;) pm++;
  if constexpr (!std::is_same_v<T, s_complex_struct>) {
    // a complete order of many numbers by radix keys: the same stable order
    if (np < 0 && m >= kRadixMin) {
      s_int *out = reinterpret_cast<s_int *>(keys);
      radix_order(m, out, desc, [v](long i) { return order_key(v[i]); });
      for (long i = 0; i < m; i++) keys[i] = pos[out[i] - 1];
      for (long i = m; i < n; i++) keys[i] = pos[i];
      return;
    }
  }
  (void)desc;
  order_with(v, keys, m, partial, pm, sizeof(T), cmp, ev);
  for (long i = 0; i < m; i++) keys[i] = pos[keys[i]];
  for (long i = m; i < n; i++) keys[i] = pos[i];
}

void S_order_general(void *data, s_int *order_out, long n, long *partial, long npartial, long size,
                     s_order_cmp cmp) {
  S_order_general_ev(data, order_out, n, partial, npartial, size, cmp, S_evaluator);
}

s_object *S_sort_list(s_object *call, s_object *args, s_evaluator *ev) {
  if (!args || args->length < 1 || args->length > 3)
    S_error_ev(ev, "S_sort_list needs 1 to 3 arguments");
  s_object *x = args->value.tree[0];
  s_object *pobj = args->length > 1 ? args->value.tree[1] : nullptr;
  s_object *flag = args->length > 2 ? args->value.tree[2] : nullptr;
  // An empty partial-position vector can be left out of the argument list
  // altogether; a logical second of two arguments is then the flag.
  if (args->length == 2 && pobj && pobj->mode == S_MODE_LOGICAL) flag = pobj, pobj = nullptr;
  // A structure (a vector with names, a matrix) is ordered by its data.
  if (x && x->mode == S_MODE_STRUCTURE) x = x->length > 0 ? x_data_slot(x, nullptr, ev) : nullptr;
  long n = x ? x->length : 0;
  if (n == 0 || !x) return alcvec(S_MODE_INTEGER, 0, ev);
  // Missing values are ordered last with the internal checks on or off.
  long np = -1;
  long *partial = nullptr;
  if (pobj && pobj->length > 0) {
    s_object *p = coevec(pobj, S_MODE_INTEGER, 1, 1, ev);
    no_nas_allowed(p, ev);
    np = p->length;
    partial = static_cast<long *>(S_alloc(np, sizeof(long), ev));
    for (long i = 0; i < np; i++) {
      s_int v = p->value.Long[i];
      if (v < 1 || v > n || (i > 0 && v <= p->value.Long[i - 1]))
        Recover("second argument must be a vector of valid ascending indices into the first argument",
                call, ev);
      partial[i] = v - 1;
    }
  }
  bool desc = flag && flag->length > 0 && logical_value(flag, call, ev);
  s_object *out = alcvec(S_MODE_INTEGER, n, ev);
  s_int *keys = out->value.Long;
  long *k = reinterpret_cast<long *>(keys);
  switch (x->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
      // missing values last in decreasing order too, as for numbers
      if (desc && std::find(x->value.Long, x->value.Long + n, S_INT_NA) != x->value.Long + n) {
        order_nan_last(x->value.Long, k, n, partial, np, int_cmp_rev, desc, ev);
        break;
      }
      if (np < 0 && n >= kRadixMin) {
        const s_int *d = x->value.Long;
        radix_order(n, keys, desc, [d](long i) { return int_key(d[i]); });
        return out;
      }
      if (desc) order_with(x->value.Long, k, n, partial, np, 8, int_cmp_rev, ev);
      else order_with(x->value.Long, k, n, partial, np, 8, int_cmp, ev);
      break;
    case S_MODE_SINGLE:
      if (std::any_of(x->value.Float, x->value.Float + n, [](float v) { return std::isnan(v); }) ||
          (np < 0 && n >= kRadixMin))
        order_nan_last(x->value.Float, k, n, partial, np, desc ? float_cmp_rev : float_cmp, desc, ev);
      else
        order_with(x->value.Float, k, n, partial, np, 4, desc ? float_cmp_rev : float_cmp, ev);
      break;
    case S_MODE_NUMERIC:
      if (np < 0 && n >= kRadixMin && !any_nan(x->value.Double, n)) {
        const double *d = x->value.Double;
        radix_order(n, keys, desc, [d](long i) { return double_key(d[i]); });
        return out;
      }
      if (any_nan(x->value.Double, n))
        order_nan_last(x->value.Double, k, n, partial, np, desc ? double_cmp_rev : double_cmp, desc, ev);
      else if (desc) order_with(x->value.Double, k, n, partial, np, 8, double_cmp_rev, ev);
      else order_with(x->value.Double, k, n, partial, np, 8, double_cmp, ev);
      break;
    case S_MODE_CHARACTER:
      order_with(x->value.Char, k, n, partial, np, 8, desc ? char_cmp_rev : char_cmp, ev);
      break;
    case S_MODE_COMPLEX:
      if (std::any_of(x->value.Complex, x->value.Complex + n,
                      [](const s_complex_struct &z) { return is_nan_el(z); }))
        order_nan_last(x->value.Complex, k, n, partial, np,
                       desc ? static_cmpx_cmp_rev : static_cmpx_cmp, desc, ev);
      else
        order_with(x->value.Complex, k, n, partial, np, 16,
                   desc ? static_cmpx_cmp_rev : static_cmpx_cmp, ev);
      break;
    default:
      S_error_ev(ev, "ordering not defined for mode \"%s\"", token_name(x->mode, ev));
  }
  for (long i = 0; i < n; i++) keys[i]++;
  return out;
}

// Sorts doubles, NaN last, negative zeros before positive ones.
void S_sort_double(double *x, long n) { sort_doubles(x, n); }

s_object *S_sort_psl(s_object *call, s_object *args, s_evaluator *ev) {
  (void)call;
  if (!args || args->length < 1) S_error_ev(ev, "S_sort_psl needs 1 argument");
  s_object *x = args->value.tree[0];
  // A structure is sorted by its data: the ".Data" component, or the first
  // one (a vector given names holds its data there untagged).
  if (x && x->mode == S_MODE_STRUCTURE) x = x->length > 0 ? x_data_slot(x, nullptr, ev) : nullptr;
  if (!x) S_error_ev(ev, "Invalid structure: no data");
  long mode = x->mode;
  if (mode != S_MODE_LOGICAL && mode != S_MODE_INTEGER && mode != S_MODE_SINGLE &&
      mode != S_MODE_NUMERIC)
    S_error_ev(ev, "Internal error : cannot sort data of mode %s", token_name(mode, ev));
  // Missing values sort to the end whether or not the internal checks are
  // on: the checks look for storage faults and leave results alone.
  if (x->length <= 1) return x;
  long n = x->length;
  if (mode == S_MODE_SINGLE) {
    x = copy_data(x, nullptr, ev);
    sort_floats(x->value.Float, n);
    return x;
  }
  // Integers and doubles are sorted straight into the new vector.
  s_object *r = alcvec_u(mode, n, ev);
  if (mode == S_MODE_NUMERIC) sort_doubles_into(x->value.Double, r->value.Double, n);
  else sort_ints_into(x->value.Long, r->value.Long, n);
  return r;
}

// ------------------------------------------------------- compiled-code entries
void S_sort_integer(s_int *x, long n) { sort_ints(x, n); }
void sorti(s_int *x, s_int *n) { sort_ints(x, *n); }
void s_ftn_sort_integer_(s_int *x, f_int *n) { sort_ints(x, *n); }
void sortr8(double *x, s_int *n) { S_sort_double(x, *n); }
void s_ftn_sort_double_(double *x, f_int *n) { S_sort_double(x, *n); }
void S_sort_float(float *x, long n) { sort_floats(x, n); }
void osort(float *x, s_int *n) { sort_floats(x, *n); }
void s_ftn_sort_float_(float *x, f_int *n) { sort_floats(x, *n); }

void S_order_integer(s_int *x, s_int *order, long n) {
  order_with(x, reinterpret_cast<long *>(order), n, nullptr, -1, 8, int_cmp, S_evaluator);
}
void S_order_float(float *x, s_int *order, long n) {
  order_with(x, reinterpret_cast<long *>(order), n, nullptr, -1, 4, float_cmp, S_evaluator);
}
void S_order_double(double *x, s_int *order, long n) {
  order_with(x, reinterpret_cast<long *>(order), n, nullptr, -1, 8, double_cmp, S_evaluator);
}
void s_ftn_order_integer_(s_int *x, f_int *order, f_int *n) {
  S_order_integer(x, order, *n);
  for (long i = 0; i < *n; i++) order[i]++;
}
void s_ftn_order_float_(float *x, f_int *order, f_int *n) {
  S_order_float(x, order, *n);
  for (long i = 0; i < *n; i++) order[i]++;
}
void s_ftn_order_double_(double *x, f_int *order, f_int *n) {
  S_order_double(x, order, *n);
  for (long i = 0; i < *n; i++) order[i]++;
}

void S_permute_double(double *x, s_int *order, long n) { permute(x, order, n, 0); }
void S_permute_float(float *x, s_int *order, long n) { permute(x, order, n, 0); }
void S_permute_integer(s_int *x, s_int *order, long n) { permute(x, order, n, 0); }
void s_ftn_permute_double_(double *x, f_int *order, f_int *n) { permute(x, order, *n, 1); }
void s_ftn_permute_float_(float *x, f_int *order, f_int *n) { permute(x, order, *n, 1); }
void s_ftn_permute_integer_(s_int *x, f_int *order, f_int *n) { permute(x, order, *n, 1); }

void S_rsort_with_index(double *x, s_int *index, long n) {
  if (n < 2) return;
  std::vector<long> k(n);
  order_with(x, k.data(), n, nullptr, -1, 8, double_cmp, S_evaluator);
  std::vector<double> xs(n);
  std::vector<s_int> is(n);
  for (long i = 0; i < n; i++) xs[i] = x[k[i]], is[i] = index[k[i]];
  std::copy(xs.begin(), xs.end(), x);
  std::copy(is.begin(), is.end(), index);
}
void S_isort_with_index(s_int *x, s_int *index, long n) {
  if (n < 2) return;
  std::vector<long> k(n);
  order_with(x, k.data(), n, nullptr, -1, 8, int_cmp, S_evaluator);
  std::vector<s_int> xs(n), is(n);
  for (long i = 0; i < n; i++) xs[i] = x[k[i]], is[i] = index[k[i]];
  std::copy(xs.begin(), xs.end(), x);
  std::copy(is.begin(), is.end(), index);
}
void qsort4_(double *x, f_int *index, f_int *i, f_int *j) {
  if (*j >= *i) S_rsort_with_index(x + (*i - 1), index + (*i - 1), *j - *i + 1);
}
void qsort3_(double *x, f_int *i, f_int *j) {
  if (*j >= *i) S_sort_double(x + (*i - 1), *j - *i + 1);
}
