/*
 * tree_prune.cpp — cost-complexity pruning: the nested sequence of subtrees
 * obtained by collapsing the weakest link again and again down to the root,
 * with test-set deviances and the subtree each complexity value selects
 * (prune); and the variant on caller-supplied costs that collapses every
 * tied weakest link of a pass at once (S_bwprune2).
 */
#include <cfloat>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "core/interface/arg_check.h"
#include "stats/tree/tree.h"

namespace {

// The tree sits in parallel arrays in preorder: a non-empty marker means a split, whose left child
// is the next row. Pruner walks it with the cursor tindex, notes the weakest split and collapses
// it. prune must reset cursor and minimum before each walk, and marker, yval and skip change in
// the caller's arrays. S_bwprune2 shares none of this and finds relatives by node number, the
// children of n being 2n and 2n+1.
char kLeafMarker[] = "";

struct Pruner {
  const s_int *nodes, *counts;
  char **marker;
  double *yval;
  const double *dev;
  s_int *skip;
  long M, L;
  int rule;
  long tindex = 0, imin = -1, nmin = 0;
  double gmin = DBL_MAX;

  bool split(long r) const { return marker[r] && marker[r][0]; }

  // Returns the summed leaf deviance in D and the leaf count in NL, walking both children before
  // scoring their parent. Unless rule is 1, only splits with two leaves compete. With dev 10
  // against D 4 over 3 leaves, g is (10 - 4) / 2 = 3; between equal positive values the first one
  // scored stays.
  void subtree(double &D, long &NL) {
    if (tindex >= M) vtree::fail("corrupt tree");
    const long r = tindex;
    // A collapsed row holds its old subtree length in skip, so the cursor lands on the next live
    // row; zero or less means one step.
    tindex += skip[r] > 0 ? skip[r] : 1;
    if (!split(r)) {
      D = dev[r];
      NL = 1;
      return;
    }
    double d1, d2;
    long n1, n2;
    subtree(d1, n1);
    subtree(d2, n2);
    NL = n1 + n2;
    D = d1 + d2;
    if (rule == 1 || NL == 2) {
      const double g = (dev[r] - D) / (double)(NL - 1);
      if (g < gmin) {
        gmin = g > 0 ? g : 0;
        imin = r;
        nmin = NL;
      }
    }
  }

  /* Rows of the subtree of row r: up to the first later row whose node
   * number is r's plus one or smaller than r's. */
  long extent(long r) const {
    // In preorder 1, 2, 4, 5, 3 the subtree of node 2 runs on over 4 and 5 and stops at the
    // sibling 3; for node 5 the smaller number 3 ends it.
    long j = r + 1;
    while (j < M && nodes[j] != nodes[r] + 1 && nodes[j] >= nodes[r]) ++j;
    return j;
  }

  // Descendants take over the fitted value of r, so an observation whose row in where lies below r
  // is scored as if it had stopped at r, without a new walk down the tree.
  void tree_remove(long r) {
    marker[r] = kLeafMarker;
    const long end = r == 0 ? M : extent(r);
    skip[r] = end - r;
    const long w = L > 0 ? L : 1;
    for (long j = r + 1; j < end; ++j)
      for (long c = 0; c < w; ++c) yval[j * w + c] = yval[r * w + c];
  }

  double test_dev(const double *ynew, long nnew, const s_int *where) const {
    double t = 0;
    for (long i = 0; i < nnew; ++i) {
      const long row = where[i] - 1;
      if (row < 0 || row >= M) vtree::fail("corrupt tree");
      if (L > 0) {
        const long c = (long)ynew[i] - 1;
        if (c < 0 || c >= L) vtree::fail("class codes of the response must lie between 1 and %ld", L);
        double p = yval[row * L + c];
        // A zero probability would give log(0); with 50 observations in the row it counts as 0.002
        // instead.
        if (p == 0) p = 1.0 / (10.0 * (double)counts[row]);
        t += -2 * std::log(p);
      } else {
        const double e = ynew[i] - yval[row];
        t += e * e;
      }
    }
    return t;
  }
};

}  // namespace

void prune(s_int *nodes, s_int *counts, char **marker, double *yval, double *dev, double *ynew,
           s_int *nnew_, s_int *nclass, s_int *where, double *kvals, s_int *nk,
           s_int *collapsed, double *sdev, double *tdev, double *alpha, s_int *nleaves,
           s_int *skip, s_int *nnode, s_int *nsub, s_int *rule) {
  {
    // No argument gives the length of the subtree sequence: it has one
    // subtree more than the tree has splits, and the complexity values need
    // one entry each, so the outputs are checked against that.
    const s_arg_check check("prune");
    const double m = check.size(nnode, 1, "nnode"), L = check.size(nclass, "nclass");
    const double nn = check.size(nnew_, "nnew"), K = check.size(nk, "nk");
    check(nodes, m, "nodes");
    check(counts, m, "counts");
    check(marker, m, "marker");
    check(yval, m * (L > 0 ? L : 1), "yval");
    check(dev, m, "dev");
    check(ynew, nn, "ynew");
    check(where, nn, "where");
    check(kvals, K, "k");
    check(skip, m, "skip");
    double splits = 0;
    for (long r = 0; r < *nnode; ++r)
      if (marker[r] && marker[r][0]) ++splits;
    const double out = splits + 1 > K ? splits + 1 : K;
    check(collapsed, out, "row");
    check(sdev, out, "dev");
    check(tdev, out, "tdev");
    check(alpha, out, "alpha");
    check(nleaves, out, "leaves");
    check(nsub, 1, "ns");
    check(rule, 1, "rule");
  }
  Pruner p;
  p.nodes = nodes;
  p.counts = counts;
  p.marker = marker;
  p.yval = yval;
  p.dev = dev;
  p.skip = skip;
  p.M = *nnode;
  p.L = *nclass;
  p.rule = (int)(*rule == 1);
  const long nnew = *nnew_ > 0 ? *nnew_ : 0;
  if (p.M < 1) vtree::fail("corrupt tree");
  collapsed[0] = 0;
  nleaves[0] = p.M / 2 + 1;
  tdev[0] += p.test_dev(ynew, nnew, where);
  long e = 0;
  double last = dev[0];  // total deviance of the last subtree
  for (;;) {
    p.tindex = 0;
    p.gmin = DBL_MAX;
    p.imin = -1;
    double D;
    long NL;
    p.subtree(D, NL);
    if (p.imin < 0) {  // no weakest link: the sequence ends here
      last = D;
      break;
    }
    ++e;
    collapsed[e] = p.imin + 1;
    // D was summed before the collapse, so it belongs to the previous subtree; the last entry is
    // filled after the loop.
    sdev[e - 1] = D;
    nleaves[e] = NL - p.nmin + 1;
    const long r = p.imin;
    p.tree_remove(r);
    tdev[e] += p.test_dev(ynew, nnew, where);
    if (r == 0) break;
  }
  sdev[e] = last;
  for (long j = 1; j <= e; ++j)
    alpha[j] = (sdev[j] - sdev[j - 1]) / (double)(nleaves[j - 1] - nleaves[j]);
  const long ns = e + 1;
  *nsub = ns;
  if (nnew > 0 && *nk > 0) {
    const long K = --*nk;
    // Each value becomes the geometric mean of itself and its still unchanged right neighbour, so
    // the loop must run upwards.
    for (long j = 0; j < K; ++j) kvals[j] = std::sqrt(kvals[j] * kvals[j + 1]);
    // Copies are needed because tdev and nleaves are refilled per complexity value while the
    // sequence is still being looked up.
    std::vector<double> td(tdev, tdev + ns);
    std::vector<long> nl(nleaves, nleaves + ns);
    tdev[K] = td[ns - 1];
    for (long j = 0; j < K; ++j) {
      long s = 0;
      // Picks the last subtree before alpha first reaches the value: with alpha 0, 2, 5 and a
      // value of 3, t stops at 2 and s is 1.
      if (alpha[0] < kvals[j]) {
        long t = 1;
        while (t < ns && !(alpha[t] >= kvals[j])) ++t;
        s = t - 1;
      }
      tdev[j] = td[s];
      nleaves[j] = nl[s];
    }
  }
}

void S_bwprune2(s_int *nnode, s_int *nodes, s_int *leaf, double *R, double *R0, double *Q,
                double *Q0, s_int *alive, s_int *order, double *g, s_int *nleaf, double *cost,
                double *alpha, s_int *cnode, s_int *cleaves, double *rtot, double *qtot) {
  const long M = *nnode > 0 ? *nnode : 0;
  std::unordered_map<long, long> row_of;
  for (long r = 0; r < M; ++r) row_of[nodes[r]] = r;
  std::vector<long> lc(M, -1), rc(M, -1);
  for (long r = 0; r < M; ++r) {
    auto a = row_of.find(2 * nodes[r]), b = row_of.find(2 * nodes[r] + 1);
    if (a != row_of.end() && a->second != r) lc[r] = a->second;
    if (b != row_of.end() && b->second != r) rc[r] = b->second;
  }
  for (long r = 0; r < M; ++r) {
    alive[r] = 1;
    if (order[r] < 1 || order[r] > M) vtree::fail("corrupt tree");
  }
  auto record = [&](long e) {
    long nl = 0;
    double rt = 0, qt = 0;
    for (long r = 0; r < M; ++r) {
      if (!alive[r]) continue;
      if (leaf[r]) {
        ++nl;
        rt += R[r];
        qt += Q[r];
      } else {
        rt += R0[r];
        qt += Q0[r];
      }
    }
    cleaves[e] = nl;
    rtot[e] = rt;
    qtot[e] = qt;
  };
  alpha[0] = -1e200;
  cnode[0] = 0;
  record(0);
  long e = 1;
  for (;;) {
    for (long r = 0; r < M; ++r) {
      cost[r] = R[r];
      nleaf[r] = 1;
    }
    bool have = false;
    double gmin = 0;
    // Goes backwards so that children are costed before parents, which needs order to list each
    // parent ahead of its children. Leaves keep the R and count of 1 set above.
    for (long o = M - 1; o >= 0; --o) {
      const long t = order[o] - 1;
      if (!alive[t] || leaf[t]) continue;
      double c = R0[t];
      long n = 0;
      if (lc[t] >= 0) {
        c += cost[lc[t]];
        n += nleaf[lc[t]];
      }
      if (rc[t] >= 0) {
        c += cost[rc[t]];
        n += nleaf[rc[t]];
      }
      cost[t] = c;
      nleaf[t] = n;
      g[t] = (R[t] - c) / (double)(n - 1);
      if (!have || g[t] < gmin) gmin = g[t];
      have = true;
    }
    if (!have) break;  // nothing left to collapse
    // Absolute near zero and relative for a large gmin: a gmin of 3 gives 0.0004.
    const double tol = (std::fabs(gmin) + 1) * 0.0001;
    for (long o = 0; o < M; ++o) {
      // g is not refreshed between the collapses of a pass. An ancestor comes first in order, and
      // tied splits beneath it are then no longer alive.
      const long t = order[o] - 1;
      if (!alive[t] || leaf[t] || !(std::fabs(g[t] - gmin) < tol)) continue;
      leaf[t] = 1;
      alpha[e] = gmin;
      cnode[e] = nodes[t];
      for (long j = 0; j < M; ++j) {
        // No descendant has a number below twice that of t. Others are halved until they reach or
        // pass it: 11 goes to 5 and 2, so it lies under node 2, while 6 goes to 3 and 1.
        if (!alive[j] || nodes[j] < 2 * nodes[t]) continue;
        long k = nodes[j];
        while (k > nodes[t]) k /= 2;
        if (k == nodes[t]) {
          alive[j] = 0;
          leaf[j] = 0;
        }
      }
      record(e);
      ++e;
    }
    long nalive = 0;
    for (long r = 0; r < M; ++r) nalive += alive[r] != 0;
    if (nalive <= 1) break;
  }
  *nnode = e;
}
