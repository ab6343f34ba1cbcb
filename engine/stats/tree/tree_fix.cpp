/*
 * tree_fix.cpp — per-node totals of a loss over the observations passing
 * through each node and over those ending in it (S_bwdev1 to S_bwdev3),
 * and labels of factor splits made of level names (prlab).
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/evaluator/errors.h"
#include "core/interface/arg_check.h"
#include "core/interface/arg_lengths.h"
#include "core/memory/alloc.h"
#include "core/memory/object.h"
#include "stats/tree/tree.h"

namespace {

// Children of node k are numbered 2k and 2k + 1, so halving a number with integer division gives
// the parent's number. The root in row 0 gets -1, which ends the upward walk in totals.
void parents(long M, const s_int *nodes, s_int *parent) {
  if (M > 0) parent[0] = -1;
  // A parent is sought among earlier rows, since a tree lists it before its children. With nodes
  // 1, 2, 4, 5, 3, row 3 holds 5, 5 / 2 is 2, and 2 sits in row 1, so parent[3] = 1.
  for (long i = 1; i < M; ++i)
    for (long j = 0; j < i; ++j)
      if (nodes[j] == nodes[i] / 2) {
        parent[i] = j;
        break;
      }
}

// The loss is a callable taking an observation and a 0-based tree row. It lets the three entry
// points share one walk and differ just in how an observation is scored at a node.
template <class Loss>
void totals(long M, const s_int *nodes, s_int *parent, double *pass, double *own, long nobs,
            const s_int *where, Loss loss) {
  // The links must be built before the loop over observations, which climbs them.
  parents(M, nodes, parent);
  for (long r = 0; r < M; ++r) pass[r] = own[r] = 0;
  for (long i = 0; i < nobs; ++i) {
    // where holds 1-based rows, while s and the links are 0-based.
    const long s = where[i] - 1;
    if (s < 0 || s >= M) vtree::fail("observation %ld falls in a row outside the tree", i + 1);
    own[s] += loss(i, s);
    long steps = 0;
    // The loss is evaluated afresh at every ancestor a, not carried up from s. So pass[a] is what
    // the observations through a would lose if the tree were cut back to a.
    for (long a = s; a >= 0; a = parent[a]) {
      // Both tests guard the links: a must stay a valid row, and a path cannot visit more than M
      // rows, so the step count ends a cycle.
      if (a >= M || ++steps > M) vtree::fail("corrupt tree");
      pass[a] += loss(i, a);
    }
  }
}

// The vectors every per-node total takes: M rows of the tree, n observations.
void check_totals(const s_arg_check &check, s_int *nnode, s_int *nodes, s_int *parent, double *pass,
                  double *own, s_int *nobs, s_int *where, double *w, double *M, double *n) {
  *M = check.size(nnode, "nnode");
  *n = static_cast<double>(check.known(nobs, "nobs"));
  check(nodes, *M, "nodes");
  check(parent, *M, "parent");
  check(pass, *M, "pass");
  check(own, *M, "own");
  check(where, *n, "where");
  check(w, *n, "w");
}

}  // namespace

// Loss of a classification: the weight times the table entry for the node's table row and the
// observed class. The table is stored row by row, so with C = 3, trow 2 and class 1 the index is
// (2 - 1) * 3 + 1 - 1 = 3.
void S_bwdev1(s_int *nnode, s_int *nodes, s_int *parent, double *pass, double *own, s_int *cls,
              s_int *nobs, s_int *trow, s_int *where, double *w, s_int *C, double *table) {
  {
    const s_arg_check check("S_bwdev1");
    double m, nn;
    check_totals(check, nnode, nodes, parent, pass, own, nobs, where, w, &m, &nn);
    const double cc = check.size(C, "C");
    check(cls, nn, "cls");
    check(trow, m, "trow");
    // the loss table: a row of C values for each table row a node names
    double rows = 0;
    // The table's row count is not an argument, so the largest entry of trow decides how long the
    // table must be.
    for (long r = 0; r < static_cast<long>(m); ++r) rows = std::max(rows, static_cast<double>(trow[r]));
    check(table, rows * cc, "table");
  }
  const long M = *nnode, n = *nobs > 0 ? *nobs : 0, c = *C;
  // The loss subtracts 1 from the class code and from the table row, so a code outside 1 to c
  // would read a neighbouring table row, and a table row below 1 would read before the table.
  for (long i = 0; i < n; ++i)
    if (cls[i] < 1 || cls[i] > c) vtree::fail("class codes of the response must lie between 1 and %ld", c);
  for (long r = 0; r < M; ++r)
    if (trow[r] < 1) vtree::fail("table row of node row %ld is out of range", r + 1);
  totals(M, nodes, parent, pass, own, n, where,
         [&](long i, long a) { return w[i] * table[(trow[a] - 1) * c + cls[i] - 1]; });
}

// Weighted log-likelihood of the observed classes, without a sign change or a factor of 2. prob is
// stored by class, M rows to a class: with M = 5, class 2 at row 3 is read from index 1 * 5 + 3 =
// 8.
void S_bwdev2(s_int *nnode, s_int *nodes, s_int *parent, double *pass, double *own, s_int *cls,
              s_int *nobs, double *prob, s_int *where, double *w) {
  {
    const s_arg_check check("S_bwdev2");
    double m, nn;
    check_totals(check, nnode, nodes, parent, pass, own, nobs, where, w, &m, &nn);
    check(cls, nn, "cls");
  }
  const long M = *nnode, n = *nobs > 0 ? *nobs : 0;
  // Kept as a double so that the product with M below is formed without integer overflow.
  double classes = 0;
  for (long i = 0; i < n; ++i) {
    if (cls[i] < 1) vtree::fail("class codes of the response must be positive");
    classes = std::max(classes, static_cast<double>(cls[i]));
  }
  // the class probabilities: M for each class up to the largest code
  s_arg_check("S_bwdev2")(prob, classes * static_cast<double>(M), "prob");
  totals(M, nodes, parent, pass, own, n, where, [&](long i, long a) {
    const double p = prob[(cls[i] - 1) * M + a];
    // A class the node gives no probability scores minus infinity, without a call of log on zero.
    return w[i] * (p > 0 ? std::log(p) : -HUGE_VAL);
  });
}

// Weighted squared error around the fitted value yval of whichever node is being scored, so the
// same y gives a different term at each ancestor.
void S_bwdev3(s_int *nnode, s_int *nodes, s_int *parent, double *pass, double *own, double *y,
              s_int *nobs, double *yval, s_int *where, double *w) {
  {
    const s_arg_check check("S_bwdev3");
    double m, nn;
    check_totals(check, nnode, nodes, parent, pass, own, nobs, where, w, &m, &nn);
    check(y, nn, "y");
    check(yval, m, "yval");
  }
  const long M = *nnode, n = *nobs > 0 ? *nobs : 0;
  totals(M, nodes, parent, pass, own, n, where, [&](long i, long a) {
    const double e = y[i] - yval[a];
    return w[i] * e * e;
  });
}

namespace {
// The std::string dies with its scope, so its text moves to storage from S_alloc, terminator
// included, whose pointer can be left in out.
char *save(const std::string &s) {
  char *p = (char *)S_alloc((long)s.size() + 1, 1, S_evaluator);
  std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}
}  // namespace

// The left labels fill the first M entries of out and the right labels the next M. Entries of
// leaves are not written. A label ":ac" on levels low, mid, high becomes ":low,high".
void prlab(char **out, char **lsplit, char **rsplit, char **names, s_int *vars, s_int *nlevels,
           s_int *nnode) {
  {
    // Split r on variable vars[r] (0 or below: a leaf) whose levels are
    // names[base + 0 .. nlevels[v] - 1], base the levels of the variables before it.
    const s_arg_check check("prlab");
    const double m = check.size(nnode, "nnode");
    check(out, 2 * m, "out");
    check(lsplit, m, "lsplit");
    check(rsplit, m, "rsplit");
    check(vars, m, "vars");
    const long nv = S_arg_length(nlevels);
    double need = 0;
    for (long r = 0; r < *nnode; ++r) {
      const long v = vars[r];
      if (v <= 0) continue;
      // This test has to precede the sum below, which reads nlevels up to entry v - 1. It applies
      // when the length of nlevels is known.
      if (nv >= 0 && v > nv)
        S_error("prlab: argument vars holds %ld at %ld, outside 1 to the length of nlevels (%ld)", v, r + 1, nv);
      double top = 0;
      for (long j = 0; j < v; ++j) {
        if (nlevels[j] < 0)
          S_error("prlab: argument nlevels holds %ld at %ld, it must not be negative", (long)nlevels[j], j + 1);
        top += nlevels[j];
      }
      if (top > need) need = top;
    }
    check(names, need, "names");
  }
  const long M = *nnode;
  for (long r = 0; r < M; ++r) {
    const long v = vars[r];
    if (v <= 0) continue;
    // A numeric predictor has no level names, so its cut labels are passed on as the same
    // pointers.
    if (nlevels[v - 1] == 0) {
      out[r] = lsplit[r];
      out[r + M] = rsplit[r];
      continue;
    }
    if (lsplit[r][0] != ':' || rsplit[r][0] != ':') {
      std::string m = "Bad labels \"";
      m += lsplit[r];
      m += "\" and \"";
      m += rsplit[r];
      m += "\" for split " + std::to_string(r + 1) + " (split variable is a factor)";
      Warning(m.c_str(), nullptr, S_evaluator);
      out[r] = lsplit[r];
      out[r + M] = rsplit[r];
      continue;
    }
    long base = 0;
    // With level counts 3, 0, 2 and v = 3, base is 3, so the letter b (k = 1) picks names[4].
    for (long j = 0; j < v - 1; ++j) base += nlevels[j];
    const long K = nlevels[v - 1];
    for (int side = 0; side < 2; ++side) {
      const char *lab = side ? rsplit[r] : lsplit[r];
      std::string s = ":";
      bool first = true;
      for (const char *p = lab + 1; *p; ++p) {
        if (!first) s += ",";
        first = false;
        // The unsigned cast keeps bytes above 127 positive, so they count as levels past z and not
        // as negative ones.
        const long k = (unsigned char)*p - 'a';
        if (k >= 0 && k < K) {
          s += names[base + k];
        } else {
          char m[80];
          std::snprintf(m, sizeof m, side ? "Label for right split %ld out of bounds"
                                          : "Label for left split %ld out of bounds", r + 1);
          Warning(m, nullptr, S_evaluator);
          // After the warning the letter itself stands in for the missing name, and the rest of
          // the label is still translated.
          s += *p;
        }
      }
      out[r + side * M] = save(s);
    }
  }
}
