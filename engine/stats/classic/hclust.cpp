/*
 * hclust.cpp — agglomerative hierarchical clustering from packed
 * dissimilarities (hcp_ with the update rules hcmmim_, hcmmam_, hcmavm_),
 * the encoding and plotting order of the merge tree (tree_, treelv_), and
 * cutting the tree into groups or extracting a subtree (cutree_, subtre_).
 *
 * hcp_ keeps for every active cluster k the smallest dissimilarity to an
 * active cluster numbered above it (rowmin); each step merges the pair of
 * the smallest row minimum, the lower-numbered cluster folding into the
 * higher, and recomputes only the row minima the merge may have changed.
 * A cluster is known by the number of the object standing for it.  With
 * one of the three update rules of this file the marking of the row minima
 * and the update share one pass over the clusters (each pair read once,
 * the rows far apart fetched ahead); any other update routine is called as
 * given, after the marking loops.
 *
 * After tree_, a merge row holds -m for the single object m and c for the
 * cluster formed at step c; single objects come first and lower clusters
 * before higher ones, which fixes the plotting order.
 *
 * Input the method cannot handle — fewer than 2 objects, a missing or
 * infinite dissimilarity, one of 1e38 or more (the row sentinel), a subtree
 * request naming an object twice or outside the tree — is refused with an
 * error line before anything is changed.
 */
#include <cmath>
#include <vector>

#include "core/interface/fortran_util.h"
#include "stats/classic/classic.h"

namespace {

constexpr float BIG = 1.0e38f;

/* 0-based position of the pair (i, j), i < j, 1-based numbers, in the packed triangle. */
inline long pos(f_int n, f_int i, f_int j) { return (i - 1) * (2 * n - i - 2) / 2 + j - 2; }
inline float &D(float *d, f_int n, f_int i, f_int j) { return i < j ? d[pos(n, i, j)] : d[pos(n, j, i)]; }

/* Smallest d(k, m) over active m > k, or 1e38. */
float newmin_(const float *d, f_int n, const float *size, f_int k) {
  float best = BIG;
  const float *row = d + pos(n, k, k + 1);
  for (f_int m = k + 1; m <= n; ++m)
    if (size[m - 1] > 0.5f && row[m - k - 1] < best) best = row[m - k - 1];
  return best;
}

/* The members of every active k other than e and l, folded by rule. */
template <class Rule> void fold(float *d, f_int n, f_int e, f_int l, float *size, Rule rule) {
  for (f_int k = 1; k <= n; ++k) {
    if (k == e || k == l || !(size[k - 1] > 0.5f)) continue;
    float &kl = D(d, n, k, l);
    kl = rule(kl, D(d, n, k, e), size[l - 1], size[e - 1]);
  }
  size[l - 1] += size[e - 1];
  size[e - 1] = 0.0f;
}

/* The three update rules. */
struct MinRule {
  float operator()(float kl, float ke, float, float) const { return ke < kl ? ke : kl; }
};
struct MaxRule {
  float operator()(float kl, float ke, float, float) const { return ke > kl ? ke : kl; }
};
struct AverageRule {
  float operator()(float kl, float ke, float sl, float se) const { return (sl * kl + se * ke) / (sl + se); }
};

/* One step's marking of the row minima a merge of e into l may change and
 * the fold of e into l by rule, in one pass over the clusters: each k reads
 * d(k, l) and d(k, e) once, marks its row by their old values and then
 * writes the new d(k, l).  The same marks and values as the marking loops
 * followed by the update routine: a row k that is not active has the
 * sentinel as its minimum already and is left alone. */
template <class Rule>
void mark_and_fold(float *d, f_int n, f_int e, f_int l, float *size, float *rowmin, Rule rule) {
  const float sl = size[l - 1], se = size[e - 1];
  auto row = [d, n](f_int k) { return d + pos(n, k, k + 1) - (k + 1); };  // row(k)[m] = d(k, m), m > k
  for (f_int k = 1; k < e; ++k) {
    if (k + 32 < e) {  // rows far apart: ask for a later one's two values early
      __builtin_prefetch(row(k + 32) + e);
      __builtin_prefetch(row(k + 32) + l, 1);
    }
    if (!(size[k - 1] > 0.5f)) continue;
    float *rk = row(k);
    const float kl = rk[l], ke = rk[e];
    if (rowmin[k - 1] == kl || rowmin[k - 1] == ke) rowmin[k - 1] = BIG;
    rk[l] = rule(kl, ke, sl, se);
  }
  const float *re = row(e);
  for (f_int k = e + 1; k < l; ++k) {
    if (k + 32 < l) __builtin_prefetch(row(k + 32) + l, 1);
    if (!(size[k - 1] > 0.5f)) continue;
    float &kl = row(k)[l];
    const float ke = re[k];
    if (rowmin[k - 1] == kl || rowmin[k - 1] > ke) rowmin[k - 1] = BIG;
    kl = rule(kl, ke, sl, se);
  }
  float *rl = row(l);
  for (f_int k = l + 1; k <= n; ++k)
    if (size[k - 1] > 0.5f) rl[k] = rule(rl[k], re[k], sl, se);
  size[l - 1] += size[e - 1];
  size[e - 1] = 0.0f;
}

}  // namespace

void hcmmim_(float *d, f_int *n, f_int *e, f_int *l, float *size) { fold(d, *n, *e, *l, size, MinRule()); }
void hcmmam_(float *d, f_int *n, f_int *e, f_int *l, float *size) { fold(d, *n, *e, *l, size, MaxRule()); }
void hcmavm_(float *d, f_int *n, f_int *e, f_int *l, float *size) { fold(d, *n, *e, *l, size, AverageRule()); }

void hcp_(float *d, f_int *n_, f_int *isdist, hc_update update, f_int *merge_lo, f_int *merge_hi,
          float *height, float *size, float *rowmin) {
  const f_int n = *n_;
  if (n < 2) vclassic::fail("Error: hclust: need at least 2 objects");
  const long npairs = n * (n - 1) / 2;
  for (long i = 0; i < npairs; ++i) {
    const float v = *isdist ? d[i] : -d[i];
    if (!std::isfinite(v) || v >= BIG)
      vclassic::fail("Error: hclust: dissimilarities must be finite, not missing and below 1e38");
  }
  if (*isdist == 0) {
    const f_int np = npairs;
    negate_(d, &np);
  }
  for (f_int k = 0; k < n; ++k) size[k] = 1.0f;
  for (f_int k = 1; k < n; ++k) rowmin[k - 1] = newmin_(d, n, size, k);
  for (f_int s = 1; s < n; ++s) {
    f_int e = 1;
    for (f_int k = 2; k < n; ++k)
      if (rowmin[k - 1] < rowmin[e - 1]) e = k;
    const float dmin = rowmin[e - 1];
    f_int l = 0;
    for (f_int m = e + 1; m <= n; ++m)
      if (size[m - 1] > 0.5f && D(d, n, e, m) <= dmin) {
        l = m;
        break;
      }
    if (l == 0)  // cannot happen for finite input: the minimum is met by its own pair
      vclassic::fail("Error: hclust: no pair at the smallest dissimilarity");
    height[s - 1] = dmin;
    merge_lo[s - 1] = e;
    merge_hi[s - 1] = l;
    if (update == hcmavm_) {
      mark_and_fold(d, n, e, l, size, rowmin, AverageRule());
    } else if (update == hcmmim_) {
      mark_and_fold(d, n, e, l, size, rowmin, MinRule());
    } else if (update == hcmmam_) {
      mark_and_fold(d, n, e, l, size, rowmin, MaxRule());
    } else {
      for (f_int k = 1; k < e; ++k)
        if (rowmin[k - 1] == D(d, n, k, l) || rowmin[k - 1] == D(d, n, k, e)) rowmin[k - 1] = BIG;
      for (f_int k = e + 1; k < l; ++k)
        if (rowmin[k - 1] == D(d, n, k, l) || rowmin[k - 1] > D(d, n, e, k)) rowmin[k - 1] = BIG;
      f_int ee = e, ll = l;
      update(d, n_, &ee, &ll, size);
    }
    if (s == n - 1) break;
    size[e - 1] = 0.0f;
    rowmin[e - 1] = BIG;
    for (f_int k = 1; k < l; ++k)
      if (size[k - 1] > 0.5f && rowmin[k - 1] == BIG) rowmin[k - 1] = newmin_(d, n, size, k);
    if (l < n) rowmin[l - 1] = newmin_(d, n, size, l);
  }
  if (*isdist == 0)
    for (f_int s = 0; s < n - 1; ++s) height[s] = -height[s];
}

namespace {

/* Encodes the raw merge history: -m for object m, c for the cluster of step c. */
void treebd_(f_int *lo, f_int *hi, f_int n, f_int *work) {
  for (f_int m = 0; m < n; ++m) work[m] = 0;
  for (f_int s = 1; s < n; ++s)
    for (f_int *entry : {&lo[s - 1], &hi[s - 1]}) {
      const f_int m = *entry;
      *entry = work[m - 1] != 0 ? work[m - 1] : -m;
      work[m - 1] = s;
    }
}

/* Orders each merge's members: single objects first, lower clusters first. */
void treecn_(f_int *a, f_int *b, const float *height, f_int n) {
  for (f_int s = 0; s < n - 1; ++s) {
    const float h1 = a[s] < 0 ? 0.0f : height[a[s] - 1];
    const bool swap = (b[s] < 0 && h1 > 0) || (b[s] > 0 && h1 > height[b[s] - 1]);
    if (swap) {
      const f_int t = a[s];
      a[s] = b[s];
      b[s] = t;
    }
  }
}

}  // namespace

void treelv_(f_int *a, f_int *b, f_int *n, f_int *order, f_int *stack) {
  if (*n < 2) {
    if (*n == 1) order[0] = 1;
    return;
  }
  f_int cur = *n - 1, sp = 0, out = 0;
  for (;;) {
    if (cur > 0) {
      stack[sp++] = b[cur - 1];
      cur = a[cur - 1];
    } else {
      order[out++] = -cur;
      if (sp == 0) break;
      cur = stack[--sp];
    }
  }
}

void tree_(f_int *lo, f_int *hi, float *height, f_int *n, f_int *order, f_int *work) {
  treebd_(lo, hi, *n, work);
  treecn_(lo, hi, height, *n);
  treelv_(lo, hi, n, order, work);
}

void cutree_(f_int *a, f_int *b, float *height, f_int *n_, f_int *k, float *h, f_int *leaf_group,
             f_int *step_group, float *group_height, f_int *ngroups) {
  const f_int n = *n_;
  for (f_int m = 0; m < n; ++m) leaf_group[m] = 0;
  for (f_int s = 0; s + 1 < n; ++s) step_group[s] = 0;
  f_int t;
  if (*k > 0) {
    t = n - *k;
    if (t < 0) t = 0;
  } else if (n < 2) {
    t = 0;
  } else {
    t = n - 1;
    for (f_int s = 1; s < n; ++s)
      if (*h <= height[s - 1]) {
        t = s - 1;
        break;
      }
  }
  f_int g = 0;
  for (f_int s = t; s >= 1; --s) {
    if (step_group[s - 1] == 0) {
      step_group[s - 1] = ++g;
      group_height[g - 1] = height[s - 1];
    }
    for (f_int member : {a[s - 1], b[s - 1]}) {
      if (member < 0)
        leaf_group[-member - 1] = step_group[s - 1];
      else
        step_group[member - 1] = step_group[s - 1];
    }
  }
  for (f_int m = 0; m < n; ++m)
    if (leaf_group[m] == 0) {
      leaf_group[m] = ++g;
      group_height[g - 1] = 0.0f;
    }
  *ngroups = g;
}

void subtre_(f_int *a, f_int *b, float *height, f_int *order, f_int *n_, f_int *leaves,
             f_int *nleaves, f_int *sub_a, f_int *sub_b, float *sub_height, f_int *sub_order,
             f_int *sub_n, f_int *work_leaf, f_int *work_step) {
  const f_int n = *n_, nl = *nleaves;
  if (n < 2 || nl < 1) vclassic::fail("Error: subtre: Bad input values");
  f_int root;
  if (nl == 1) {
    root = leaves[0];
    if (root < 1 || root > n - 1) vclassic::fail("Error: subtre: Bad input values");
  } else {
    std::vector<char> seen(n + 1, 0);
    for (f_int i = 0; i < nl; ++i) {
      const f_int m = leaves[i];
      if (m < 1 || m > n) vclassic::fail("Error: subtre: Bad input values");
      if (seen[m]) vclassic::fail("Error: subtre: an object is listed twice");
      seen[m] = 1;
    }
    std::vector<f_int> label(nl);
    for (f_int i = 0; i < nl; ++i) label[i] = -leaves[i];
    root = n - 1;
    for (f_int s = 1; s < n; ++s) {
      bool equal = true;
      for (f_int i = 1; i < nl && equal; ++i) equal = label[i] == label[0];
      if (equal) {
        root = s - 1;
        break;
      }
      for (f_int i = 0; i < nl; ++i)
        if (label[i] == a[s - 1] || label[i] == b[s - 1]) label[i] = s;
    }
  }
  f_int maxorder = 0;
  for (f_int i = 0; i < n; ++i)
    if (order[i] > maxorder) maxorder = order[i];
  for (f_int s = 0; s + 1 < n; ++s) work_step[s] = 0;
  for (f_int m = 0; m < maxorder; ++m) work_leaf[m] = 0;
  work_step[root - 1] = 1;
  for (f_int s = root; s >= 1; --s) {
    if (!work_step[s - 1]) continue;
    for (f_int member : {a[s - 1], b[s - 1]}) {
      if (member > 0)
        work_step[member - 1] = 1;
      else
        work_leaf[-member - 1] = 1;
    }
  }
  f_int count = 0;
  for (f_int s = 1; s < n; ++s) {
    if (!work_step[s - 1]) continue;
    work_step[s - 1] = ++count;  // the new number of step s
    auto renum = [&](f_int m) { return m > 0 ? work_step[m - 1] : m; };
    sub_a[count - 1] = renum(a[s - 1]);
    sub_b[count - 1] = renum(b[s - 1]);
    sub_height[count - 1] = height[s - 1];
  }
  *sub_n = count + 1;
  f_int start = 0;
  while (start < n && !work_leaf[order[start] - 1]) ++start;
  for (f_int i = 0; i < *sub_n && start + i < n; ++i) sub_order[i] = order[start + i];
}
