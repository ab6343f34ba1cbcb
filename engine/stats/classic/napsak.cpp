/*
 * napsak.cpp — subsets of N values whose sums lie nearest a target.  The
 * values are split into four quarters and all subset sums of each quarter
 * formed; an increasing stream of sums of quarters 1 and 2 (from a heap
 * over quarter-1 entries walking sorted quarter 2) meets a decreasing
 * stream of sums of quarters 3 and 4, and each total visited is offered
 * to a bounded max-heap of the K best distances.  A pair code packs the
 * two quarter entries: entry j of the second quarter (1-based, unsorted
 * position) plus 2*2^w*i for entry i of the first.
 */
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "core/interface/arg_check.h"
#include "stats/classic/classic.h"
#include "stats/classic/classic2.h"

namespace {

/* Each quarter's list has 2^w entries; beyond this the lists would not fit. */
constexpr f_int kMaxQuarter = 22;

void allsum_(const float *v, f_int m, std::vector<float> &s) {
  s.assign((size_t)1 << m, 0.0f);
  for (f_int i = 0; i < m; i++) {
    const size_t half = (size_t)1 << i;
    for (size_t j = 0; j < half; j++) s[half + j] = s[j] + v[i];
  }
}

/* A max-heap on value carrying a code and a position (1-based slots). */
struct stream {
  std::vector<float> value;
  std::vector<f_int> code, pos;
  f_int size = 0;
  void napify_(f_int p) {
    for (;;) {
      f_int c = 2 * p;
      if (c > size) break;
      if (c < size && value[c + 1] > value[c]) c++;  // the right child only when strictly larger
      if (!(value[p] < value[c])) break;
      std::swap(value[p], value[c]);
      std::swap(code[p], code[c]);
      std::swap(pos[p], pos[c]);
      p = c;
    }
  }
};

/* Sorted permutation (1-based entries) of a list, ascending. */
std::vector<f_int> ascending(const std::vector<float> &s) {
  std::vector<f_int> p(s.size());
  std::iota(p.begin(), p.end(), 1);
  std::stable_sort(p.begin(), p.end(), [&](f_int a, f_int b) { return s[a - 1] < s[b - 1]; });
  return p;
}

/* Heap over the first quarter's entries, each at position 1 of the second. */
void makehp_(stream &h, const std::vector<float> &first, const std::vector<f_int> &perm,
                 float shift, f_int base) {
  const f_int n = (f_int)first.size();
  h.size = n;
  h.value.assign(n + 1, 0);
  h.code.assign(n + 1, 0);
  h.pos.assign(n + 1, 1);
  for (f_int i = 1; i <= n; i++) {
    h.value[i] = first[i - 1] + shift;
    h.code[i] = perm[0] + 2 * base * i;
  }
  for (f_int i = n / 2; i >= 1; i--) h.napify_(i);
}

/* The root moves one place along its sorted second quarter, or leaves. */
void advance(stream &h, const std::vector<float> &sorted2, const std::vector<f_int> &perm,
             f_int base) {
  const f_int j = h.pos[1];
  if (j < (f_int)sorted2.size()) {
    h.value[1] -= sorted2[j] - sorted2[j - 1];
    h.code[1] += perm[j] - perm[j - 1];
    h.pos[1] = j + 1;
  } else {
    h.value[1] = h.value[h.size];
    h.code[1] = h.code[h.size];
    h.pos[1] = h.pos[h.size];
    h.size--;
  }
  (void)base;
  h.napify_(1);
}

struct best_heap {
  float *dist;
  f_int *c1, *c2, k;
  void sift(f_int p, f_int size) {
    for (;;) {
      f_int c = 2 * p;
      if (c > size) break;
      if (c < size && dist[c] > dist[c - 1]) c++;
      if (!(dist[p - 1] < dist[c - 1])) break;
      std::swap(dist[p - 1], dist[c - 1]);
      std::swap(c1[p - 1], c1[c - 1]);
      std::swap(c2[p - 1], c2[c - 1]);
      p = c;
    }
  }
};

/* Marks the members of a pair code: quarters starting at a (w1 values) and b. */
void decode(f_int code, f_int base, f_int *col, f_int a, f_int wa, f_int b) {
  const f_int e = code - 2 * base - 1;
  f_int hi = e / (2 * base), lo = e % (2 * base);
  for (f_int i = 0; hi != 0 && i < wa; i++, hi /= 2) col[a + i] = hi % 2;
  for (f_int i = 0; lo != 0; i++, lo /= 2) col[b + i] = lo % 2;
}

}  // namespace

void napsak_(float *x, f_int *np, float *target, f_int *kp, float *best, f_int *codes,
             f_int *nfound, f_int *member) {
  {
    const s_arg_check check("napsak");
    const double n = check.size(np, "n"), k = check.size(kp, 1, "best");
    check(x, n, "x");
    check(target, 1, "target");
    check(best, k, "dist");
    check(codes, 2 * k, "codes");
    check(nfound, 1, "nf");
    check(member, n * k, "m");
  }
  const f_int n = *np, k = *kp;
  if (n < 0 || k < 1) vclassic::fail("Error: napsak: bad input values");
  const f_int w1 = n / 4, w2 = n / 2 - n / 4, w3 = (n - n / 2) / 2, w4 = (n - n / 2) - w3;
  if (std::max({w1, w2, w3, w4}) > kMaxQuarter)
    vclassic::fail("Error: napsak: too many values for the work space");
  std::vector<float> s1, s2, s3, s4;
  allsum_(x + w1, w2, s2);
  allsum_(x, w1, s1);
  allsum_(x + w1 + w2, w3, s3);
  allsum_(x + w1 + w2 + w3, w4, s4);
  const f_int b1 = (f_int)1 << w1, b3 = (f_int)1 << w3;
  // quarter 2 ascending; quarter 4 by descending sum
  std::vector<f_int> p2 = ascending(s2);
  std::vector<float> q2(s2.size());
  for (size_t j = 0; j < s2.size(); j++) q2[j] = s2[p2[j] - 1];
  std::vector<float> neg4(s4.size());
  for (size_t j = 0; j < s4.size(); j++) neg4[j] = -s4[j];
  std::vector<f_int> p4 = ascending(neg4);
  std::vector<float> q4(s4.size()), q4neg(s4.size());
  for (size_t j = 0; j < s4.size(); j++) {
    q4[j] = s4[p4[j] - 1];
    q4neg[j] = -q4[j];
  }
  for (float &v : s1) v = -v;
  stream h1, h2;
  makehp_(h1, s1, p2, -q2[0], b1);  // value -(s1 + smallest s2)
  makehp_(h2, s3, p4, q4[0], b3);   // value s3 + largest s4
  best_heap bh{best, codes, codes + k, k};
  *nfound = 0;
  while (h1.size > 0 && h2.size > 0) {
    const float total = h2.value[1] - h1.value[1];
    const float d = std::fabs(total - *target);
    if (*nfound < k) {
      const f_int slot = k - *nfound;
      best[slot - 1] = d;
      codes[slot - 1] = h1.code[1];
      codes[k + slot - 1] = h2.code[1];
      ++*nfound;
      bh.sift(slot, k);
    } else if (best[0] > d) {
      best[0] = d;
      codes[0] = h1.code[1];
      codes[k] = h2.code[1];
      bh.sift(1, k);
    }
    if ((k == 1 && d == 0) || (*nfound == k && best[0] == 0)) break;
    if (*target > total) {
      // heap 1 holds negated sums: moving along ascending quarter 2 lowers its value
      advance(h1, q2, p2, b1);
    } else advance(h2, q4neg, p4, b3);  // heap 2 walks quarter 4 by descending sum
  }
  if (*nfound == k) {
    for (f_int end = k; end >= 2; end--) {  // heap sort into ascending distance
      std::swap(best[0], best[end - 1]);
      std::swap(codes[0], codes[end - 1]);
      std::swap(codes[k], codes[k + end - 1]);
      bh.sift(1, end - 1);
    }
  }
  // the results stand in slots K-NFOUND+1..K; decode exactly those
  const f_int first = k - *nfound;
  for (f_int c = 0; c < *nfound; c++) {
    f_int *col = member + c * n;
    for (f_int i = 0; i < n; i++) col[i] = 0;
    decode(codes[first + c], b1, col, 0, w1, w1);
    decode(codes[k + first + c], b3, col, w1 + w2, w3, w1 + w2 + w3);
  }
}
