/*
 * tree_shrink.cpp — shrinking a tree's fitted values towards their
 * ancestors: each child's value is pulled towards its parent's shrunken
 * value by a factor set by the deviance its split removed and by the
 * shrinkage parameter alpha.
 */
#include <cmath>
#include <unordered_map>
#include <vector>

#include "core/interface/arg_check.h"
#include "core/evaluator/errors.h"
#include "stats/tree/tree.h"

namespace {

// Moves down the preorder table from the root, blending each child with its parent. run works out
// the factor th for a split, pull applies it to both children, and only then does run descend,
// since a node must hold its shrunken value before its own children are pulled. shrink sets the
// root's prediction, starts the descent and scores the new observations: a single alpha writes
// into the caller's v and, for classes, yval, while several alphas work on copies.
struct Shrinker {
  const s_int *nodes;
  char **marker;
  const double *dev;
  long M, L;
  double sigma2;
  const double *fit;  // regression fitted values (read only)
  double *v, *yhat, *prob;

  bool split(long r) const { return marker[r] && marker[r][0]; }
  // The left child sits right after t and the right one is found by number: for nodes 1, 2, 4, 5,
  // 3 and t = 0 the scan passes 4 and 5 and returns row 4. M means none was found.
  long right_of(long t) const {
    const long l = t + 1;
    for (long j = t + 2; j < M; ++j)
      if (nodes[j] == nodes[l] + 1 || nodes[j] < nodes[l]) return j;
    return M;
  }
  // The comparison is strict, so ties go to the lowest code, and a row of zeros yields class 1.
  double best_class(long r) const {
    double mx = 0;
    long c = 0;
    for (long j = 0; j < L; ++j)
      if (prob[r * L + j] > mx) {
        mx = prob[r * L + j];
        c = j;
      }
    return (double)(c + 1);
  }
  void pull(long c, long t, double th) {
    if (L > 0) {
      for (long j = 0; j < L; ++j)
        prob[c * L + j] = th * prob[c * L + j] + (1 - th) * prob[t * L + j];
      yhat[c] = best_class(c);
    } else {
      // fit holds the unshrunken value and stays untouched, while yhat[t] is already the parent's
      // shrunken one.
      yhat[c] = th * fit[c] + (1 - th) * yhat[t];
    }
    v[c] = th * v[c] + (1 - th) * v[t];
  }
  void run(double alpha, long t) {
    const long l = t + 1, r = right_of(t);
    if (l >= M || r >= M) vtree::fail("corrupt tree");
    const double g = dev[t] - dev[l] - dev[r];
    // A split that removed almost no deviance uses d = sigma2, which makes th 2 - 1 / alpha.
    // Otherwise, with sigma2 2, g 10 and alpha 0.5, th is 1 - 0.2 * 1 = 0.8.
    const double d = g >= 0.0001 ? g : sigma2;
    double th = 1 - (sigma2 / d) * (1 / alpha - 1);
    if (th < 0) th = 0;
    pull(l, t, th);
    pull(r, t, th);
    if (split(l)) run(alpha, l);
    if (split(r)) run(alpha, r);
  }
};

}  // namespace

void shrink(s_int *nodes, char **marker, double *dev, s_int *nnode, s_int *nclass, double *alpha,
            s_int *nalpha, double *v, double *yhat, double *yval, double *ynew, s_int *where,
            s_int *nnew_, double *size, double *tdev) {
  {
    const s_arg_check check("shrink");
    const double m = check.size(nnode, "nnode"), na = check.size(nalpha, "nalpha");
    const double nn = check.size(nnew_, "nnew");
    check(nclass, 1, "nclass");
    const double L = *nclass > 1 ? *nclass : 1;
    check(nodes, m, "nodes");
    check(marker, m, "marker");
    check(dev, m, "dev");
    check(alpha, na, "alpha");
    check(v, m, "v");
    check(yhat, m, "yhat");
    check(yval, m * L, "yval");
    check(ynew, nn, "ynew");
    check(where, nn, "where");
    check(size, na, "size");
    // A single alpha gives a deviance per node, several give one per alpha.
    check(tdev, na < 2 ? m : na, "tdev");
    for (long i = 0; i < (long)nn; ++i)
      if (where[i] < 1 || where[i] > m)
        S_error("shrink: where[%ld] is %ld, not a row of the tree", i + 1, (long)where[i]);
  }
  const long M = *nnode, L = *nclass > 0 ? *nclass : 0, na = *nalpha, nnew = *nnew_ > 0 ? *nnew_ : 0;
  if (M < 1) vtree::fail("corrupt tree");
  for (long a = 0; a < (na > 1 ? na : 1); ++a)
    if (!(alpha[a] > 0 && alpha[a] <= 1)) vtree::fail("shrinkage parameter must lie in (0, 1]");
  for (long i = 0; i < nnew; ++i) {
    if (where[i] < 1 || where[i] > M) vtree::fail("corrupt tree");
    if (L > 0 && !(ynew[i] >= 1 && ynew[i] <= (double)L))
      vtree::fail("class codes of the response must lie between 1 and %ld", L);
  }
  std::unordered_map<long, long> row_of;
  for (long r = 0; r < M; ++r) row_of.emplace(nodes[r], r);
  const long w = L > 0 ? L : 1;
  std::vector<double> vw(v, v + M), pw;
  Shrinker s{nodes, marker, dev, M, L, dev[0] / (1 / v[0] - 1), yval, nullptr, yhat, nullptr};
  auto loss = [&](long i, long row) {
    if (L > 0) return -2 * std::log(s.prob[row * L + (long)ynew[i] - 1]);
    const double e = ynew[i] - yhat[row];
    return e * e;
  };
  if (na < 2) {
    s.v = v;
    s.prob = yval;
    yhat[0] = L > 0 ? 0 : yval[0];
    if (L > 0) {
      double mx = yval[0];
      long c = 0;
      for (long j = 1; j < L; ++j)
        if (yval[j] > mx) {
          mx = yval[j];
          c = j;
        }
      yhat[0] = (double)(c + 1);
    }
    if (s.split(0)) s.run(alpha[0], 0);
    for (long i = 0; i < nnew; ++i) {
      // Halving the node number climbs to the parent: an observation in node 5 adds its loss at 5,
      // 2 and 1.
      long node = nodes[where[i] - 1];
      for (;;) {  // the path from the leaf to the root
        auto it = row_of.find(node);
        if (it == row_of.end()) break;
        tdev[it->second] += loss(i, it->second);
        if (it->second == 0 || node <= 1) break;
        node /= 2;
      }
    }
    return;
  }
  pw.assign(yval, yval + (L > 0 ? M * w : M));
  s.v = vw.data();
  s.prob = L > 0 ? pw.data() : nullptr;
  for (long a = 0; a < na; ++a) {
    if (L > 0) {
      double mx = pw[0];
      long c = 0;
      for (long j = 1; j < L; ++j)
        if (pw[j] > mx) {
          mx = pw[j];
          c = j;
        }
      yhat[0] = (double)(c + 1);
    } else {
      yhat[0] = yval[0];
    }
    if (s.split(0)) s.run(alpha[a], 0);
    for (long i = 0; i < nnew; ++i) tdev[a] += loss(i, where[i] - 1);
    // Each leaf adds its shrunken v over its original v, so without shrinkage size grows by the
    // number of leaves.
    for (long r = 0; r < M; ++r)
      if (!s.split(r)) size[a] += vw[r] / v[r];
    // pull overwrote the copies, and the next alpha must start from the unshrunken values.
    std::copy(v, v + M, vw.begin());
    if (L > 0) std::copy(yval, yval + M * L, pw.begin());
  }
}
