/*
 * tree_grow.cpp — growing a regression or classification tree by recursive
 * binary partitioning, and the best-split search of one node on one
 * predictor.
 *
 * Every numeric predictor is sorted once at the root; below it each node
 * owns a segment of every sorted list and of the observation list, and a
 * split partitions those segments stably in place, so no node sorts.
 * Observations are routed to their rows with the exact cut points; the
 * "%.6g" labels are for display.
 */
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/interface/arg_check.h"
#include "core/memory/alloc.h"
#include "core/memory/object.h"
#include "stats/tree/tree.h"
#include "stats/tree/tree_pred.h"
#include "stats/tree/tree_split.h"

namespace {

using vtree::RegSide;
using vtree::SplitData;

/* Best split of the node on one predictor: the score, or -1 when there is
 * no admissible split; writes the cut (numeric) or the level assignment. */
double vsplit(SplitData &s, double *cut, long *assign) {
  if (s.L > vtree::kMaxClasses)
    vtree::fail("factor response cannot have more than %ld levels", vtree::kMaxClasses);
  // Starting from DBL_MAX, an infinite or NaN score never wins. any tells that a candidate was
  // seen, saved that one was stored.
  double best = DBL_MAX;
  bool any = false, saved = false;
  if (s.K == 0) {
    vtree::numeric_walk(s, true, [&](long, double c, double sd, double sw, double half) {
      any = true;
      const double v = s.L > 0 ? half : sd / sw;
      // The strict comparison keeps the first of several equal candidates.
      if (v < best) {
        best = v;
        *cut = c;
        saved = true;
      }
    });
  } else {
    if (s.K > vtree::kMaxLevels)
      vtree::fail("no factor predictor can have more than %ld levels", vtree::kMaxLevels);
    if (vtree::factor_levels(s) < 2) return -1;
    if (s.L > 0) {
      // The walk hands over a compact state for each candidate. Just the best one is kept and
      // expanded into assign once the walk is over.
      unsigned long bs = 0;
      vtree::factor_class_walk(s, [&](unsigned long st, double v) {
        any = true;
        if (v < best) {
          best = v;
          bs = st;
          saved = true;
        }
      });
      // Without a stored winner there is no state to expand, so this stops before assign is filled
      // from the initial value.
      if (any && !saved) vtree::fail("isave used before set");
      if (any) vtree::grayrep(s, bs, assign);
    } else {
      long bt = 0;
      vtree::factor_reg_walk(s, [&](long t, double sd, double sw) {
        any = true;
        const double v = sd / sw;
        if (v < best) {
          best = v;
          bt = t;
          saved = true;
        }
      });
      if (any && !saved) vtree::fail("isave used before set");
      if (any) vtree::order_assign(s, bt, assign);
    }
  }
  if (!any) return -1;
  // Rounding can push the score slightly below zero, and a negative result would read as "no
  // split", hence the floor at 0. Division by n is common to all predictors of a node and leaves
  // their ranking alone.
  return (best > 0 ? best : 0) / (double)s.n;
}

// State of the recursion. The raw pointers are the caller's arrays; the vectors are working
// storage. tmp, goes_left, ccount, sd and the two assignment arrays are shared by all nodes, so a
// node must be done with them before it calls itself for a child.
struct Grower {
  const double *x, *y, *w;
  const s_int *nlevels;
  long nobs, nvar, L;
  s_int *nodes, *vars;
  char **lsplit, **rsplit;
  s_int *counts;
  double *dev, *yval, *yprob;
  long minsize, mincut;
  double mindev;
  std::vector<long> obs;                   // node observation lists, ascending within a node
  // Lists of factor predictors stay empty. A node's segment has the same start and length here as
  // in obs.
  std::vector<std::vector<long>> sorted;   // per numeric predictor, sorted segments
  std::vector<long> tmp;
  std::vector<char> goes_left;
  std::vector<double> ilog;
  std::vector<double> cuts;                // exact cut per row
  std::vector<long> ccount;
  SplitData sd;
  // vsplit overwrites assign for each factor it tries, so the leading assignment is copied to
  // best_assign.
  long assign[vtree::kMaxLevels], best_assign[vtree::kMaxLevels];

  static char *str(const char *s) {
    const size_t n = std::strlen(s);
    char *p = (char *)S_alloc((long)n + 1, 1, S_evaluator);
    std::memcpy(p, s, n + 1);
    return p;
  }

  // Left entries are compacted in place, which cannot overrun the read position as a never exceeds
  // l; right entries wait in tmp. With 7 and 9 going left, 4, 7, 2, 9 becomes 7, 9, 4, 2, each
  // side in its old order.
  void partition(long *seg, long n) {
    long a = 0, b = 0;
    for (long l = 0; l < n; ++l)
      if (goes_left[seg[l]]) seg[a++] = seg[l];
      else tmp[b++] = seg[l];
    std::memcpy(seg + a, tmp.data(), sizeof(long) * b);
  }

  // Fills row r for node number k, whose observations are the n entries from start on, then its
  // subtree. Returns the next free row, so rows come out in depth-first order with the left child
  // directly after its parent.
  long node(long k, long r, long start, long n) {
    const long *list = obs.data() + start;
    cuts[r] = 0;
    nodes[r] = k;
    counts[r] = n;
    RegSide stats;
    if (L > 0) {
      std::fill(ccount.begin(), ccount.end(), 0);
      for (long l = 0; l < n; ++l) ++ccount[(long)y[list[l]] - 1];
      double d = 0;
      long bestc = 0;
      for (long j = 0; j < L; ++j) {
        yprob[r * L + j] = ccount[j] > 0 ? (double)ccount[j] / n : 0.0;
        // Empty classes are skipped, as log(0) times 0 would give NaN. Counts 3 and 1 give 3 log
        // 0.75 + log 0.25 = -2.249, hence a deviance of about 4.499.
        if (ccount[j] > 0) d += ccount[j] * std::log((double)ccount[j] / n);
        // A tie goes to the lowest class code.
        if (ccount[j] > ccount[bestc]) bestc = j;
      }
      dev[r] = -2 * d;
      yval[r] = (double)(bestc + 1);
    } else {
      for (long l = 0; l < n; ++l) stats.add(1, w[list[l]], y[list[l]], 0);
      dev[r] = stats.dev;
      yval[r] = stats.mean;
    }
    // The row is completed as a leaf first, so any early return below leaves a valid one.
    vars[r] = 0;
    lsplit[r] = str("");
    rsplit[r] = str("");
    // dev[0] is already set, as the root is filled before its descendants. The limit on k is 2^62
    // - 1, the largest value for which 2k + 1 still fits a signed 64-bit integer.
    if (n < minsize || mindev * dev[0] > dev[r] || k > 4611686018427387903L) return r + 1;

    double best = DBL_MAX, bestcut = 0;
    long bestvar = -1;
    // These fields hold for the whole node; x, K and list change with each predictor in the loop.
    sd.x = nullptr;
    sd.y = y;
    sd.w = w;
    sd.L = L;
    sd.q = mincut;
    sd.n = n;
    sd.node = stats;
    sd.ccount = ccount.data();
    sd.ilog = ilog.data();
    for (long j = 0; j < nvar; ++j) {
      sd.x = x + j * nobs;
      sd.K = nlevels[j];
      // A numeric predictor is read in sorted order, a factor in plain observation order.
      sd.list = sd.K == 0 ? sorted[j].data() + start : list;
      double cut = 0;
      const double score = vsplit(sd, &cut, assign);
      if (score < 0 || score == dev[r]) continue;
      // On equal scores the earlier predictor stays.
      if (score < best) {
        best = score;
        bestvar = j;
        bestcut = cut;
        if (sd.K > 0) std::memcpy(best_assign, assign, sizeof(long) * sd.K);
      }
    }
    if (bestvar < 0) return r + 1;

    const double *xc = x + bestvar * nobs;
    const long K = nlevels[bestvar];
    long nl = 0;
    for (long l = 0; l < n; ++l) {
      const long i = list[l];
      bool left;
      // A value equal to the cut goes right, and so does NaN, since the comparison is false.
      if (K == 0) left = xc[i] < bestcut;
      else {
        const long lev = (long)xc[i] - 1;
        // Only an assignment of 0 sends a level right; a level marked neither 0 nor 1 goes left
        // here but appears in neither label.
        left = !(lev >= 0 && lev < K && best_assign[lev] == 0);
      }
      goes_left[i] = left;
      nl += left;
    }
    // a cut that sends every observation one way (one at infinity, or a
    // deviance that overflowed) is no split: the node stays a leaf
    if (nl == 0 || nl == n) return r + 1;
    // All lists are divided by the same flags. This keeps the first nl entries of every segment
    // the left child's observations, which the recursion relies on.
    partition(obs.data() + start, n);
    for (long j = 0; j < nvar; ++j)
      if (nlevels[j] == 0) partition(sorted[j].data() + start, n);

    // Stored 1-based, because 0 marks a leaf.
    vars[r] = bestvar + 1;
    cuts[r] = bestcut;
    if (K == 0) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "<%.6g", bestcut);
      lsplit[r] = str(buf);
      std::snprintf(buf, sizeof buf, ">%.6g", bestcut);
      rsplit[r] = str(buf);
    } else {
      // Room for the colon, one letter per level and the terminator; grow has already limited K to
      // kMaxLevels.
      char lb[vtree::kMaxLevels + 2], rb[vtree::kMaxLevels + 2];
      long a = 0, b = 0;
      lb[a++] = ':';
      rb[b++] = ':';
      for (long lev = 0; lev < K; ++lev) {
        // Assignments 1, 0, 1 give the labels ":ac" and ":b".
        if (best_assign[lev] == 1) lb[a++] = (char)('a' + lev);
        else if (best_assign[lev] == 0) rb[b++] = (char)('a' + lev);
      }
      lb[a] = 0;
      rb[b] = 0;
      lsplit[r] = str(lb);
      rsplit[r] = str(rb);
    }
    // The right child's row is known once the left subtree is written: if that takes rows 1 to 3,
    // r2 is 4.
    const long r2 = node(2 * k, r + 1, start, nl);
    return node(2 * k + 1, r2, start + nl, n - nl);
  }
};

}  // namespace

// nlevels holds a level count per predictor, 0 for a numeric one, and a last entry for the
// response, where 0 means regression. Observations with use 0 take no part in growing, yet still
// get a row in where.
void grow(double *x, double *y, double *w, s_int *nlevels, s_int *use, s_int *nobs_,
          s_int *nvar_, s_int *nodes, s_int *vars, char **lsplit, char **rsplit, s_int *counts,
          double *dev, double *yval, double *yprob, s_int *minsize, s_int *mincut, double *mindev,
          s_int *nnode, s_int *where) {
  const s_arg_check check("grow");
  const long nobs = check.size(nobs_, "nobs"), nvar = check.size(nvar_, "nvar");
  check(x, double(nobs) * nvar, "x");
  check(y, nobs, "y");
  check(w, nobs, "w");
  check(nlevels, nvar + 1.0, "nlevels");
  check(use, nobs, "use");
  check(minsize, 1, "minsize");
  check(mincut, 1, "mincut");
  check(mindev, 1, "mindev");
  check(nnode, 1, "nnode");
  check(where, nobs, "where");
  {
    // a tree of m observations in use has at most 2m - 1 nodes
    double m = 0;
    for (long i = 0; i < nobs; ++i) m += use[i] != 0;
    // Four observations in use allow 7 rows. With none in use the root is still written, so the
    // size never falls below 1.
    const double size = 2 * (m > 1 ? m : 1) - 1;
    check(nodes, size, "nodes");
    check(vars, size, "vars");
    check(lsplit, size, "lsplit");
    check(rsplit, size, "rsplit");
    check(counts, size, "counts");
    check(dev, size, "dev");
    check(yval, size, "yval");
    const double L = nlevels[nvar];
    check(yprob, size * (L > 1 ? L : 1), "yprob");
  }
  const long L = nlevels[nvar];
  if (L > vtree::kMaxClasses)
    vtree::fail("factor response cannot have more than %ld levels", vtree::kMaxClasses);
  for (long j = 0; j < nvar; ++j)
    if (nlevels[j] > vtree::kMaxLevels)
      vtree::fail("no factor predictor can have more than %ld levels", vtree::kMaxLevels);
  if (*mincut < 1) vtree::fail("minimum child size must be at least 1");
  Grower g;
  g.x = x;
  g.y = y;
  g.w = w;
  g.nlevels = nlevels;
  g.nobs = nobs;
  g.nvar = nvar;
  g.L = L;
  g.nodes = nodes;
  g.vars = vars;
  g.lsplit = lsplit;
  g.rsplit = rsplit;
  g.counts = counts;
  g.dev = dev;
  g.yval = yval;
  g.yprob = yprob;
  g.minsize = *minsize;
  g.mincut = *mincut;
  g.mindev = *mindev;
  for (long i = 0; i < nobs; ++i)
    if (use[i]) {
      // The negated form also rejects NaN. node uses the code minus 1 as an index into ccount.
      if (L > 0 && !(y[i] >= 1 && y[i] <= (double)L))
        vtree::fail("class codes of the response must lie between 1 and %ld", L);
      g.obs.push_back(i);
    }
  const long m = (long)g.obs.size();
  g.sorted.resize(nvar);
  std::vector<long> perm(nobs);
  for (long j = 0; j < nvar; ++j) {
    if (nlevels[j] != 0) continue;
    // The whole column is sorted once and then filtered by use, which preserves the order.
    vtree::order(x + j * nobs, nobs, perm.data());
    g.sorted[j].reserve(m);
    for (long l = 0; l < nobs; ++l)
      if (use[perm[l]]) g.sorted[j].push_back(perm[l]);
  }
  if (L > 0) {
    // Table of i log i for every count up to m, with 0 log 0 taken as 0.
    g.ilog.resize(m + 1);
    g.ilog[0] = 0;
    for (long i = 1; i <= m; ++i) g.ilog[i] = i * std::log((double)i);
    g.ccount.resize(L);
  }
  g.tmp.resize(m > 0 ? m : 1);
  g.goes_left.resize(nobs > 0 ? nobs : 1);
  g.cuts.resize(2 * m + 1);
  const long M = g.node(1, 0, 0, m);
  *nnode = M;
  // Routing comes last because it needs the finished rows and the exact cuts.
  vtree::route(x, vars, lsplit, rsplit, nlevels, nodes, M, nobs, g.cuts.data(), where);
}
