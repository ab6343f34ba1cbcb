/*
 * tree_pred.cpp — dropping observations down a tree: to the row where each
 * stops (predict, S_bwpred1), or divided over every branch it may take, in
 * the proportions of the training observations (S_bwpred2).
 *
 * A numeric split's cut is the number after the first character of the left
 * label; a factor level v goes left when the left label holds the letter
 * with code v + 96, right when the right label does.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/interface/arg_check.h"
#include "core/memory/alloc.h"
#include "core/memory/object.h"
#include "stats/tree/tree.h"
#include "stats/tree/tree_pred.h"

namespace {

/* 1 left, 0 right, -1 in neither label (or not a level). */
int factor_side(double v, long K, const char *l, const char *r) {
  // Written as a negation so that NaN is turned away too, before the conversion to an integer.
  if (!(v >= 1 && v <= (double)K)) return -1;
  // Level 1 gives 97, the letter a. The leading colon of a label is 58 and so can never match.
  const int letter = (int)(long)v + 96;
  for (const unsigned char *p = (const unsigned char *)l; *p; ++p)
    if (*p == letter) return 1;
  for (const unsigned char *p = (const unsigned char *)r; *p; ++p)
    if (*p == letter) return 0;
  return -1;
}

// "<2.5" yields 2.5; a null or empty label yields 0.
double label_cut(const char *l) { return l && *l ? std::strtod(l + 1, nullptr) : 0.0; }

// Finds the right child of r, relying on depth-first rows with the left child at r + 1.
// Descendants of the left child have larger numbers than its sibling, so for nodes 1, 2, 4, 5, 3
// and r = 0 the search passes 4 and 5 and stops at row 4. M means no such row, which walk reports
// as a corrupt tree.
long next_row(const s_int *nodes, long M, long r) {
  if (r + 1 >= M) return M;
  const s_int left = nodes[r + 1];
  for (long j = r + 2; j < M; ++j)
    if (nodes[j] == left + 1 || nodes[j] < left) return j;
  return M;
}

/* predict's walk; cuts may be null (cut read from the label). */
long walk(const double *xi, const s_int *vars, char *const *lsplit, char *const *rsplit,
          const s_int *nlevels, const s_int *nodes, long M, const double *cuts) {
  long r = 0;
  for (;;) {
    if (r < 0 || r >= M) vtree::fail("corrupt tree");
    const s_int v = vars[r];
    if (v == 0) return r + 1;
    // A negative split variable ends the walk with -1 in place of a row.
    if (v < 0) return -1;
    const long K = nlevels[v - 1];
    const double val = xi[v - 1];
    if (K == 0) {
      const double cut = cuts ? cuts[r] : label_cut(lsplit[r]);
      // The same rule as in growing: a value equal to the cut goes right, as does NaN, because the
      // comparison is false.
      r = cut > val ? r + 1 : next_row(nodes, M, r);
    } else {
      const int side = factor_side(val, K, lsplit[r], rsplit[r]);
      // A level found in neither label stops here, so the result can be the row of an internal
      // node.
      if (side < 0) return r + 1;
      r = side ? r + 1 : next_row(nodes, M, r);
    }
  }
}

void predict_all(const double *x, const s_int *vars, char *const *lsplit, char *const *rsplit,
                 const s_int *nlevels, const s_int *nodes, long M, long nobs, long nvar,
                 const double *cuts, s_int *where) {
  // x is stored by column while walk wants one observation side by side, so each is gathered into
  // this buffer. It has at least one element even for a tree without splits.
  std::vector<double> row(nvar > 0 ? nvar : 1);
  for (long i = 0; i < nobs; ++i) {
    for (long j = 0; j < nvar; ++j) row[j] = x[i + j * nobs];
    where[i] = walk(row.data(), vars, lsplit, rsplit, nlevels, nodes, M, cuts);
  }
}

// The highest column any split reads, 0 for a lone leaf. Routines that are not told the number of
// predictors size x and nlevels by it.
long max_var(const s_int *vars, long M) {
  long m = 0;
  for (long r = 0; r < M; ++r)
    if (vars[r] > m) m = vars[r];
  return m;
}

/* Child rows: the later rows with node numbers 2k and 2k+1 (last match). */
void children(const s_int *vars, const s_int *nodes, long M, long *left, long *right) {
  for (long i = 0; i < M; ++i) {
    // M stands for a missing child; callers test for it before using a row.
    left[i] = right[i] = M;
    if (vars[i] <= 0) continue;
    for (long j = i + 1; j < M; ++j) {
      if (nodes[j] == 2 * nodes[i]) left[i] = j;
      if (nodes[j] == 2 * nodes[i] + 1) right[i] = j;
    }
  }
}

/* The arguments of S_bwpred1 and S_bwpred2: a tree of M rows whose split
 * variables index the columns of x (n rows) and the level counts. */
void check_walk(const char *routine, double *x, s_int *vars, char **lsplit, char **rsplit,
                s_int *nlevels, s_int *nodes, s_int *nnode, s_int *nobs, double *M, double *n) {
  const s_arg_check check(routine);
  *M = check.size(nnode, "nnode");
  *n = static_cast<double>(check.known(nobs, "nobs"));
  check(vars, *M, "vars");
  check(lsplit, *M, "lsplit");
  check(rsplit, *M, "rsplit");
  check(nodes, *M, "nodes");
  // vars must pass its own check first, since max_var reads all of it.
  const double nv = static_cast<double>(max_var(vars, static_cast<long>(*M)));
  check(nlevels, nv, "nlevels");
  if (*n > 0) check(x, *n * nv, "x");
}

}  // namespace

// Entry used while growing: cuts holds the unrounded cut points, so the six digits of a label
// cannot send an observation to the wrong side.
void vtree::route(const double *x, const s_int *vars, char *const *lsplit, char *const *rsplit,
                  const s_int *nlevels, const s_int *nodes, long M, long nobs, const double *cuts,
                  s_int *where) {
  const long nvar = max_var(vars, M);
  predict_all(x, vars, lsplit, rsplit, nlevels, nodes, M, nobs, nvar, cuts, where);
}

void predict(double *x, s_int *vars, char **lsplit, char **rsplit, s_int *nlevels, s_int *nodes,
             s_int *, s_int *nnode, s_int *nobs, s_int *nvar, s_int *where) {
  {
    const s_arg_check check("predict");
    const double m = check.size(nnode, "nnode"), nn = check.size(nobs, "nobs");
    const double nv = check.size(nvar, "nvar");
    check(x, nn * nv, "x");
    check(vars, m, "vars");
    check(lsplit, m, "lsplit");
    check(rsplit, m, "rsplit");
    check(nlevels, nv, "nlevels");
    check(nodes, m, "nodes");
    check(where, nn, "where");
  }
  const long M = *nnode, n = *nobs > 0 ? *nobs : 0;
  // Split variables index both a row of x and nlevels, so one above nvar would read past their
  // ends.
  if (max_var(vars, M) > *nvar) vtree::fail("corrupt tree");
  // With no cuts passed, numeric cuts are parsed from the left labels.
  predict_all(x, vars, lsplit, rsplit, nlevels, nodes, M, n, *nvar, nullptr, where);
}

// Differs from predict in stopping a missing value at the node that needs it, instead of sending
// it right, and in finding children by node number. where can therefore name an internal node.
void S_bwpred1(double *x, s_int *vars, char **lsplit, char **rsplit, s_int *nlevels,
               s_int *nodes, s_int *, s_int *nnode, s_int *nobs, s_int *, s_int *where) {
  {
    double m, nn;
    check_walk("S_bwpred1", x, vars, lsplit, rsplit, nlevels, nodes, nnode, nobs, &m, &nn);
    s_arg_check("S_bwpred1")(where, nn, "where");
  }
  const long M = *nnode > 0 ? *nnode : 0, n = *nobs > 0 ? *nobs : 0;
  long *left = (long *)S_alloc(M > 0 ? M : 1, sizeof(long), S_evaluator);
  long *right = (long *)S_alloc(M > 0 ? M : 1, sizeof(long), S_evaluator);
  children(vars, nodes, M, left, right);
  for (long i = 0; i < n; ++i) {
    long r = 0;
    for (;;) {
      // Catches an empty tree at the start and a child that children did not find.
      if (r >= M) vtree::fail("corrupt tree");
      const s_int v = vars[r];
      if (v <= 0) {
        where[i] = r + 1;
        break;
      }
      const double val = x[i + (v - 1) * n];
      if (std::isnan(val)) {
        where[i] = r + 1;
        break;
      }
      const long K = nlevels[v - 1];
      if (K == 0) {
        r = val < label_cut(lsplit[r]) ? left[r] : right[r];
      } else {
        const int side = factor_side(val, K, lsplit[r], rsplit[r]);
        if (side < 0) {
          where[i] = r + 1;
          break;
        }
        r = side ? left[r] : right[r];
      }
    }
  }
}

namespace {
// Carries one observation down with a weight. where holds a block of M values per observation, and
// each visited row receives the share that reaches it, so the root gets 1.
struct Down {
  const double *x;
  const s_int *vars, *nlevels, *nodes;
  char *const *lsplit, *const *rsplit;
  long M, nobs;
  const float *lprob;
  const long *left, *right;
  float *where;

  void go(float p, long i, long r) {
    if (r >= M) vtree::fail("corrupt tree");
    where[i * M + r] += p;
    const s_int v = vars[r];
    if (v <= 0) return;
    const double val = x[i + (v - 1) * nobs];
    const long K = nlevels[v - 1];
    float f;
    // A missing value takes both branches. If the children hold 30 and 10 training observations,
    // lprob is 0.75 and the shares are 0.75 and 0.25.
    if (std::isnan(val)) f = lprob[r];
    else if (K == 0) f = label_cut(lsplit[r]) > val ? 1.0f : 0.0f;
    else {
      const int side = factor_side(val, K, lsplit[r], rsplit[r]);
      // A level in neither label is divided like a missing value; otherwise side, 1 or 0, is
      // already the left share.
      f = side < 0 ? lprob[r] : (float)side;
    }
    // A share of exactly 1 or 0 follows a single branch, so a clear decision does not visit the
    // other side with weight 0.
    if (f > 0) go(p * f, i, left[r]);
    if (f < 1) go((1 - f) * p, i, right[r]);
  }
};
}  // namespace

// Prepares child rows and left shares for the whole tree once, then sends each observation down
// from the root with weight 1.
void S_bwpred2(double *x, s_int *vars, char **lsplit, char **rsplit, s_int *nlevels,
               s_int *nodes, s_int *counts, s_int *nnode, s_int *nobs, float *where) {
  {
    double m, nn;
    check_walk("S_bwpred2", x, vars, lsplit, rsplit, nlevels, nodes, nnode, nobs, &m, &nn);
    const s_arg_check check("S_bwpred2");
    check(counts, m, "counts");
    check(where, nn * m, "where");
  }
  const long M = *nnode > 0 ? *nnode : 0, n = *nobs > 0 ? *nobs : 0;
  float *lprob = (float *)S_alloc(M > 0 ? M : 1, sizeof(float), S_evaluator);
  long *left = (long *)S_alloc(M > 0 ? M : 1, sizeof(long), S_evaluator);
  long *right = (long *)S_alloc(M > 0 ? M : 1, sizeof(long), S_evaluator);
  for (long i = 0; i < M; ++i) {
    left[i] = right[i] = M;
    if (vars[i] <= 0) continue;
    for (long j = i + 1; j < M; ++j) {
      // The first matching row is taken, unlike in children, where a later match replaces an
      // earlier one.
      if (nodes[j] == 2 * nodes[i] && left[i] == M) left[i] = j;
      if (nodes[j] == 2 * nodes[i] + 1 && right[i] == M) right[i] = j;
    }
    // The counts of both children are read next, so a split lacking either cannot go on.
    if (left[i] >= M || right[i] >= M) vtree::fail("corrupt tree");
    const float nl = (float)counts[left[i]], nr = (float)counts[right[i]];
    // Two empty children share evenly, which avoids 0 / 0.
    lprob[i] = nl + nr > 0 ? nl / (nl + nr) : 0.5f;
  }
  Down d{x, vars, nlevels, nodes, lsplit, rsplit, M, n, lprob, left, right, where};
  for (long i = 0; i < n; ++i) {
    // go adds to its entries, so the block must start at zero.
    for (long r = 0; r < M; ++r) where[i * M + r] = 0;
    d.go(1.0f, i, 0);
  }
}
