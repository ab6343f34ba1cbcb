/*
 * mclust_tree.cpp — merge pairs of the model-based agglomeration turned
 * into a merge tree (negative entries observations, positive entries
 * earlier steps), the dendrogram's leaf order, and classifications cut from
 * the tree, continuing an earlier cut when asked.  No state is kept.
 */
#include <algorithm>
#include <vector>

#include "core/evaluator/errors.h"
#include "stats/cluster/cl_args.h"
#include "stats/mclust/mclust.h"

// Merge pairs to merge tree and leaf order; `last` is scratch (n values).
void mtree_(f_int *n_, f_int *tree, f_int *order, f_int *last) {
  const vcluster::Args need("mtree");
  const f_int n = need.size(n_, "n");
  {
    const double dn = static_cast<double>(n);
    need(tree, 2 * (dn - 1), "tree");
    need(order, dn, "order");
    need(last, dn, "last");
  }
  // Each pair must join two clusters not yet merged (a name stands for the
  // cluster last formed with it), or the walk below leaves its arrays.
  if (n >= 2) {
    std::vector<f_int> at(n, 0);
    std::vector<char> used(n, 0);
    for (f_int s = 1; s < n; ++s) {
      const f_int a = tree[2 * (s - 1)], b = tree[2 * (s - 1) + 1];
      if (a < 1 || a > n || b < 1 || b > n)
        S_error("mtree: step %ld of tree names a cluster outside 1 to %ld", static_cast<long>(s),
                static_cast<long>(n));
      if (a == b || (at[a - 1] > 0 && at[a - 1] == at[b - 1]) ||
          (at[a - 1] > 0 && used[at[a - 1] - 1]) || (at[b - 1] > 0 && used[at[b - 1] - 1]))
        S_error("mtree: step %ld of tree does not join two clusters not yet merged",
                static_cast<long>(s));
      if (at[a - 1] > 0) used[at[a - 1] - 1] = 1;
      if (at[b - 1] > 0) used[at[b - 1] - 1] = 1;
      at[a - 1] = at[b - 1] = s;
    }
  }
  if (n < 2) {
    if (n == 1) order[0] = 1;
    return;
  }
  for (f_int k = 0; k < n; ++k) last[k] = 0;
  for (f_int s = 1; s < n; ++s) {
    for (int side = 0; side < 2; ++side) {
      f_int &e = tree[2 * (s - 1) + side];
      const f_int name = e;
      e = last[name - 1] == 0 ? -name : last[name - 1];
      last[name - 1] = s;
    }
  }
  for (f_int s = 0; s < n - 1; ++s)
    if (tree[2 * s] > 0 && tree[2 * s + 1] < 0) std::swap(tree[2 * s], tree[2 * s + 1]);
  // Depth-first from the last step, the stack in the scratch vector.
  f_int sp = 0, out = 0;
  last[sp++] = tree[2 * (n - 2) + 1];
  f_int c = tree[2 * (n - 2)];
  for (;;) {
    while (c > 0) {
      last[sp++] = tree[2 * (c - 1) + 1];
      c = tree[2 * (c - 1)];
    }
    order[out++] = -c;
    if (sp == 0) break;
    c = last[--sp];
  }
}

// Classification with g clusters from the tree, continuing from h clusters.
void mclass_(f_int *n_, f_int *g_, f_int *h_, f_int *tree, f_int *labels, f_int *cls) {
  const vcluster::Args need("mclass");
  const f_int n = need.size(n_, "n"), g = need.size(g_, "g", 1), hh = need.size(h_, "h");
  if (hh <= g) return;
  {
    const double dn = static_cast<double>(n);
    need(tree, 2 * (dn - 1), "tree");
    need(labels, dn - 1, "labels");
    need(cls, dn, "cls");
  }
  // The steps must form one merge tree: -e is observation e, t > 0 the
  // cluster of an earlier step t, each joined once.
  {
    std::vector<char> leaf(n, 0), used(n, 0);
    for (f_int s = 1; s < n; ++s)
      for (int side = 0; side < 2; ++side) {
        const f_int e = tree[2 * (s - 1) + side];
        if (e == 0 || e < -n || e >= s || (e < 0 && leaf[-e - 1]) || (e > 0 && used[e - 1]))
          S_error("mclass: step %ld of tree is not a step of a merge tree", static_cast<long>(s));
        if (e < 0) leaf[-e - 1] = 1; else used[e - 1] = 1;
      }
  }
  if (*h_ > n) *h_ = n;
  const f_int h = *h_;
  if (h == n) {
    for (f_int i = 0; i < n; ++i) cls[i] = 0;
    for (f_int i = 0; i < n - 1; ++i) labels[i] = 0;
  }
  auto relabel = [&](f_int from, f_int to) {
    for (f_int i = 0; i < n; ++i)
      if (cls[i] == from) cls[i] = to;
  };
  for (f_int s = n - h + 1; s <= n - g; ++s) {
    const f_int a = tree[2 * (s - 1)], b = tree[2 * (s - 1) + 1];
    f_int label = 0;
    if (a < 0 && b < 0) {
      label = -std::max(a, b);
      cls[-a - 1] = label;
      cls[-b - 1] = label;
    } else if (a > 0 && b > 0) {
      const f_int la = labels[a - 1], lb = labels[b - 1];
      label = std::min(la, lb);
      relabel(std::max(la, lb), label);
    } else {
      const f_int e = a < 0 ? -a : -b, l = labels[(a < 0 ? b : a) - 1];
      if (e > l) {
        label = l;
      } else {
        relabel(l, e);
        label = e;
      }
      cls[e - 1] = label;
    }
    labels[s - 1] = label;
  }
  for (f_int i = 0; i < n; ++i)
    if (cls[i] == 0) cls[i] = i + 1;
}
