/*
 * grow.cpp — the recursive-partitioning grower.  A node is split on the
 * predictor and cut that reduce its impurity most (Gini index or entropy
 * of the prior-weighted class shares, or the sum of squares); growth stops
 * at the size, depth and deviance limits.  The grown tree is then cut back
 * by weakest links: each internal node's complexity is the risk its
 * subtree saves per extra leaf, relative to the root's risk, and the
 * sequence of cuts is the complexity table.  Cross-validation grows one
 * tree per left-out group and scores the group at each level of the table.
 */
#include "rpart.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
// What a grow needs to know of the data, shared by every node.
struct Data {
  long n = 0, nrow = 0, nvar = 0, K = 0;  // K classes; 0 = regression
  const double* x = nullptr;
  const double* y = nullptr;
  const double* wt = nullptr;
  const long* missing = nullptr;
  long missingRows = 0;
  const long* ncat = nullptr;
  std::vector<double> classScale;  // prior / root weight of each class
  std::vector<double> loss;        // K x K, loss[true * K + predicted]
  bool entropy = false;
  long minSplit = 20, minBucket = 7, maxDepth = 30;
  double minDev = 0;

  double value(long row, long var) const { return x[(size_t)var * (size_t)nrow + (size_t)row]; }
  bool isMissing(long row, long var) const {
    if (missing && row < missingRows && missing[(size_t)var * (size_t)missingRows + (size_t)row]) return true;
    return std::isnan(value(row, var));
  }
};

// The totals of a set of rows: weighted class masses or weighted moments.
struct Sums {
  std::vector<double> cls;
  double w = 0, wy = 0, wyy = 0;
  long count = 0;
  explicit Sums(long K = 0) : cls((size_t)K, 0.0) {}
  void add(const Data& d, long r, double sign) {
    const double w0 = d.wt ? d.wt[r] : 1.0;
    w += sign * w0;
    count += sign > 0 ? 1 : -1;
    if (d.K) cls[(size_t)(d.y[r] - 1)] += sign * w0;
    else {
      wy += sign * w0 * d.y[r];
      wyy += sign * w0 * d.y[r] * d.y[r];
    }
  }
};

// Impurity of a node scaled by its prior-weighted mass (classification),
// or its sum of squares (regression).
double impurity(const Data& d, const Sums& s) {
  if (!d.K) return s.w > 0 ? std::max(s.wyy - s.wy * s.wy / s.w, 0.0) : 0.0;
  double mass = 0;
  for (long k = 0; k < d.K; ++k) mass += s.cls[(size_t)k] * d.classScale[(size_t)k];
  if (mass <= 0) return 0;
  double imp = 0;
  for (long k = 0; k < d.K; ++k) {
    const double p = s.cls[(size_t)k] * d.classScale[(size_t)k] / mass;
    imp += d.entropy ? (p > 0 ? -p * std::log(p) : 0) : p * (1 - p);
  }
  return mass * imp;
}

// Risk of a node and its prediction: the least expected loss
// (classification, the first class wins ties) or the sum of squares.
double nodeRisk(const Data& d, const Sums& s, double* predicted) {
  if (!d.K) {
    *predicted = s.w > 0 ? s.wy / s.w : 0;
    return impurity(d, s);
  }
  double best = std::numeric_limits<double>::infinity();
  for (long j = 0; j < d.K; ++j) {
    double r = 0;
    for (long k = 0; k < d.K; ++k) r += d.loss[(size_t)(k * d.K + j)] * s.cls[(size_t)k] * d.classScale[(size_t)k];
    if (r < best) best = r, *predicted = (double)(j + 1);
  }
  return best;
}

Sums sumsOf(const Data& d, const std::vector<long>& rows) {
  Sums s(d.K);
  for (long r : rows) s.add(d, r, 1);
  return s;
}

// The best split of `rows` on variable v; false when none is allowed.
bool bestSplitOn(const Data& d, const std::vector<long>& rows, long v, double parentImp, Split& out) {
  std::vector<long> have;
  for (long r : rows)
    if (!d.isMissing(r, v)) have.push_back(r);
  if ((long)have.size() < 2 * d.minBucket) return false;
  const Sums all = sumsOf(d, have);
  const double base = have.size() == rows.size() ? parentImp : impurity(d, all);
  bool found = false;
  double bestImp = 0;
  if (d.ncat[v] == 0) {
    std::sort(have.begin(), have.end(), [&](long a, long b) { return d.value(a, v) < d.value(b, v); });
    Sums left(d.K), right = all;
    for (size_t i = 0; i + 1 < have.size(); ++i) {
      left.add(d, have[i], 1);
      right.add(d, have[i], -1);
      const double a = d.value(have[i], v), b = d.value(have[i + 1], v);
      if (a == b || left.count < d.minBucket || right.count < d.minBucket) continue;
      const double gain = base - impurity(d, left) - impurity(d, right);
      if (gain > bestImp * (1 + 1e-12) + 1e-300 || (!found && gain > 0)) {
        found = true;
        bestImp = gain;
        out.splitPoint = (a + b) / 2;
        out.directions.assign(1, -1);  // below the point goes left
      }
    }
  } else {
    // Levels ordered by their mean response (regression, two classes) or,
    // with more classes, every grouping of the levels present.
    const long L = d.ncat[v];
    std::vector<Sums> lev((size_t)L, Sums(d.K));
    for (long r : have) {
      const long l = (long)d.value(r, v) - 1;
      if (l < 0 || l >= L) throw std::runtime_error("a categorical predictor has a code outside its levels");
      lev[(size_t)l].add(d, r, 1);
    }
    std::vector<long> present;
    for (long l = 0; l < L; ++l)
      if (lev[(size_t)l].count > 0) present.push_back(l);
    if (present.size() < 2) return false;
    auto consider = [&](const std::vector<char>& goesLeft) {
      Sums left(d.K), right(d.K);
      for (size_t i = 0; i < present.size(); ++i) {
        const Sums& s = lev[(size_t)present[i]];
        Sums& t = goesLeft[i] ? left : right;
        t.w += s.w, t.wy += s.wy, t.wyy += s.wyy, t.count += s.count;
        for (long k = 0; k < d.K; ++k) t.cls[(size_t)k] += s.cls[(size_t)k];
      }
      if (left.count < d.minBucket || right.count < d.minBucket) return;
      const double gain = base - impurity(d, left) - impurity(d, right);
      if (gain > bestImp * (1 + 1e-12) + 1e-300 || (!found && gain > 0)) {
        found = true;
        bestImp = gain;
        out.directions.assign((size_t)L, 0);
        for (size_t i = 0; i < present.size(); ++i) out.directions[(size_t)present[i]] = goesLeft[i] ? -1 : 1;
      }
    };
    if (d.K <= 2 || present.size() > 12) {
      std::vector<double> key(present.size());
      for (size_t i = 0; i < present.size(); ++i) {
        const Sums& s = lev[(size_t)present[i]];
        key[i] = d.K ? s.cls[0] * d.classScale[0] / (s.cls[0] * d.classScale[0] + (d.K > 1 ? s.cls[1] * d.classScale[1] : 0))
                     : s.wy / s.w;
      }
      std::vector<size_t> order(present.size());
      std::iota(order.begin(), order.end(), 0);
      std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key[a] < key[b]; });
      std::vector<char> goesLeft(present.size(), 0);
      for (size_t i = 0; i + 1 < order.size(); ++i) {
        goesLeft[order[i]] = 1;
        consider(goesLeft);
      }
    } else {
      const size_t m = present.size();
      for (unsigned long mask = 1; mask < (1UL << (m - 1)); ++mask) {  // the last level stays right
        std::vector<char> goesLeft(m, 0);
        for (size_t i = 0; i + 1 < m; ++i) goesLeft[i] = (char)((mask >> i) & 1);
        consider(goesLeft);
      }
    }
  }
  if (!found) return false;
  out.variable = v;
  out.improvement = bestImp;
  return true;
}

// Which child a row goes to under a split: -1 left, +1 right, 0 neither.
int direction(const Data& d, const Split& s, long r) {
  if (d.isMissing(r, s.variable)) return 0;
  const double x = d.value(r, s.variable);
  if (d.ncat[s.variable] == 0) return (s.directions[0] == -1) == (x < s.splitPoint) ? -1 : 1;
  const long l = (long)x - 1;
  return l >= 0 && (size_t)l < s.directions.size() ? (int)s.directions[(size_t)l] : 0;
}

void describe(const Data& d, node* t, const Sums& s) {
  t->caseWeight = s.w;
  t->caseCount = s.count;
  double predicted = 0;
  t->risk = nodeRisk(d, s, &predicted);
  t->estimate.assign(1, predicted);
  if (d.K) {
    t->classWeights.assign((size_t)d.K + 1, 0.0);
    for (long k = 0; k < d.K; ++k) {
      t->estimate.push_back(s.cls[(size_t)k]);
      t->classWeights[(size_t)k + 1] = s.cls[(size_t)k];
    }
  }
}

node* grow(const Data& d, std::vector<long>& rows, long depth, double rootRisk) {
  std::unique_ptr<node> t(new node);
  const Sums s = sumsOf(d, rows);
  describe(d, t.get(), s);
  if ((long)rows.size() < d.minSplit || depth >= d.maxDepth || t->risk <= 0 ||
      t->risk <= d.minDev * rootRisk)
    return t.release();
  const double imp = impurity(d, s);
  Split best;
  bool any = false;
  for (long v = 0; v < d.nvar; ++v) {
    Split cand;
    if (bestSplitOn(d, rows, v, imp, cand) && (!any || cand.improvement > best.improvement)) best = cand, any = true;
  }
  if (!any) return t.release();
  std::vector<long> left, right, neither;
  for (long r : rows) {
    const int dir = direction(d, best, r);
    (dir < 0 ? left : dir > 0 ? right : neither).push_back(r);
  }
  // Rows without the split variable follow the larger side.
  for (long r : neither) (left.size() >= right.size() ? left : right).push_back(r);
  t->splits.insert(best);
  rows.clear();
  rows.shrink_to_fit();
  t->left = grow(d, left, depth + 1, rootRisk);
  t->right = grow(d, right, depth + 1, rootRisk);
  return t.release();
}

// Leaves and total leaf risk of a subtree.
void leafRisk(const node* t, long& leaves, double& risk) {
  if (!t->left) {
    ++leaves;
    risk += t->risk;
    return;
  }
  leafRisk(t->left, leaves, risk);
  leafRisk(t->right, leaves, risk);
}

// The smallest complexity (risk saved per extra leaf) of an internal node.
double weakest(const node* t) {
  if (!t->left) return std::numeric_limits<double>::infinity();
  long leaves = 0;
  double risk = 0;
  leafRisk(t, leaves, risk);
  const double own = (t->risk - risk) / (double)(leaves - 1);
  return std::min(own, std::min(weakest(t->left), weakest(t->right)));
}

void collapse(node* t) {
  delete t->left;
  delete t->right;
  t->left = t->right = nullptr;
  t->splits.clear();
}

// Collapses every internal node whose complexity is at most alpha,
// repeating until none is left.
void cutAt(node* t, double alpha) {
  if (!t->left) return;
  cutAt(t->left, alpha);
  cutAt(t->right, alpha);
  long leaves = 0;
  double risk = 0;
  leafRisk(t, leaves, risk);
  if ((t->risk - risk) / (double)(leaves - 1) <= alpha) collapse(t);
}

double predict(const Data& d, const node* t, long r) {
  while (t->left) {
    const int dir = direction(d, *t->splits.begin(), r);
    t = dir < 0 ? t->left : dir > 0 ? t->right
                                   : (t->left->caseCount >= t->right->caseCount ? t->left : t->right);
  }
  return t->estimate[0];
}

// The weakest-link sequence of a tree as (complexity, splits, risk), all
// relative to the root's risk; the tree is left as it was.
std::vector<Complexity> sequence(const node* tree) {
  std::vector<Complexity> out;
  std::unique_ptr<node> t(new node(*tree));
  const double root = tree->risk > 0 ? tree->risk : 1;
  double alpha = 0;
  for (;;) {
    long leaves = 0;
    double risk = 0;
    leafRisk(t.get(), leaves, risk);
    Complexity c;
    c.nsplit = leaves - 1;
    c.risk = risk / root;
    const double next = weakest(t.get());
    c.cp = alpha / root;
    out.push_back(c);
    if (!std::isfinite(next)) break;
    alpha = std::max(next, alpha);
    cutAt(t.get(), alpha * (1 + 1e-12));
  }
  // Each entry holds the complexity from which its tree is the best: the
  // value at which the previous (larger) tree is cut back to it.
  return out;
}

double lossOf(const Data& d, double truth, double predicted, double w) {
  if (!d.K) return w * (truth - predicted) * (truth - predicted);
  const long k = (long)truth - 1, j = (long)predicted - 1;
  return d.loss[(size_t)(k * d.K + j)] * w * d.classScale[(size_t)k];
}

const char* kFailure = "Rpart computations failed";
thread_local char errorText[256];
}  // namespace

void s_to_rp(std::list<Complexity*>* table, node** tree, long* /*which*/, long* n, long* nrow, long* nvar, long* ncat,
             long* method, double* opt, const double* parms, long* xvals, const long* xgrp, const double* y,
             const double* x, const long* missing, long missingRows, char** error, const double* wt, long* ny,
             const double* /*extra*/, double* out1, double* out2, double* out3, const char** /*funcNames*/) {
  auto fail = [&](const char* text) {
    std::snprintf(errorText, sizeof errorText, "%s", text);
    *error = errorText;
  };
  *tree = nullptr;
  if (out1) *out1 = 0;
  if (out2) *out2 = 0;
  if (out3) *out3 = 0;
  if (!table || !n || !nrow || !nvar || !ncat || !method || !opt || !y || !x) return fail(kFailure);
  if (*n < 1 || *nrow < *n || *nvar < 1) return fail("there are no rows or no predictors to grow a tree from");
  if (ny && *ny != 1) return fail("the tree grower takes one response");
  Data d;
  d.n = *n, d.nrow = *nrow, d.nvar = *nvar, d.x = x, d.y = y, d.wt = wt, d.missing = missing;
  d.missingRows = missingRows, d.ncat = ncat;
  d.minSplit = std::max(2L, (long)opt[0]);
  d.minBucket = std::max(1L, (long)opt[1]);
  d.maxDepth = std::max(1L, (long)opt[7]);
  d.minDev = opt[8] > 0 ? opt[8] : 0;
  for (long i = 0; i < d.n; ++i)
    if (wt && !(wt[i] >= 0)) return fail("case weights must not be negative");
  if (*method == 3) {
    d.K = ncat[*nvar];
    if (d.K < 2 || !parms) return fail("a classification tree needs a response with at least two classes");
    std::vector<double> rootW((size_t)d.K, 0.0);
    for (long i = 0; i < d.n; ++i) {
      const double c = y[i];
      if (!(c >= 1 && c <= (double)d.K) || c != std::floor(c)) return fail("a class code is outside the response's levels");
      rootW[(size_t)(c - 1)] += wt ? wt[i] : 1.0;
    }
    double total = std::accumulate(rootW.begin(), rootW.end(), 0.0);
    d.classScale.assign((size_t)d.K, 0.0);
    for (long k = 0; k < d.K; ++k) {
      const double prior = parms[k];
      if (!(prior >= 0)) return fail("class priors must not be negative");
      d.classScale[(size_t)k] = rootW[(size_t)k] > 0 ? prior * total / rootW[(size_t)k] : 0;
    }
    d.loss.assign(parms + d.K, parms + d.K + d.K * d.K);
    for (long k = 0; k < d.K; ++k)
      for (long j = 0; j < d.K; ++j)
        if (d.loss[(size_t)(k * d.K + j)] != (k == j ? 0 : 1)) return fail("the tree grower takes only the 0-1 loss");
    d.entropy = parms[d.K + d.K * d.K] == 2;
  } else if (*method != 1) {
    return fail("unknown tree method");
  }
  try {
    std::vector<long> rows((size_t)d.n);
    std::iota(rows.begin(), rows.end(), 0L);
    std::unique_ptr<node> t(grow(d, rows, 0, 0));
    const double root = t->risk;
    if (root > 0 && d.minDev > 0) {
      // The deviance limit is relative to the root's: grow again now that it is known.
      rows.resize((size_t)d.n);
      std::iota(rows.begin(), rows.end(), 0L);
      t.reset(grow(d, rows, 0, root));
    }
    std::vector<Complexity> seq = sequence(t.get());
    const long groups = xvals ? *xvals : 0;
    if (groups > 1 && xgrp) {
      // One tree per left-out group, scored on it at the geometric mean
      // of each level's complexity range.
      std::vector<double> err(seq.size(), 0.0), err2(seq.size(), 0.0);
      for (long g = 1; g <= groups; ++g) {
        std::vector<long> in, out;
        for (long i = 0; i < d.n; ++i) (xgrp[i] == g ? out : in).push_back(i);
        if (in.empty() || out.empty()) continue;
        std::unique_ptr<node> sub(grow(d, in, 0, root));
        for (size_t k = 0; k < seq.size(); ++k) {
          const double hi = k + 1 < seq.size() ? seq[k + 1].cp : seq[k].cp;
          const double at = k + 1 < seq.size() ? std::sqrt(seq[k].cp * hi) : seq[k].cp * 1.0001 + 1e-12;
          std::unique_ptr<node> cut(new node(*sub));
          cutAt(cut.get(), at * (root > 0 ? root : 1));
          for (long r : out) {
            const double e = lossOf(d, y[r], predict(d, cut.get(), r), wt ? wt[r] : 1.0);
            err[k] += e;
            err2[k] += e * e;
          }
        }
      }
      const double scale = root > 0 ? root : 1;
      for (size_t k = 0; k < seq.size(); ++k) {
        seq[k].xerror = err[k] / scale;
        const double m = err[k] / (double)d.n;
        seq[k].xstd = std::sqrt(std::max(err2[k] - (double)d.n * m * m, 0.0)) / scale;
      }
    }
    // The complexity limit: cut back every node that saves at most cp (as
    // pruneTree does), so a limit taken from the table gives that level.
    if (opt[2] > 0) cutAt(t.get(), opt[2] * root * (1 + 1e-12));
    long leaves = 0;
    double kept = 0;
    leafRisk(t.get(), leaves, kept);
    for (const Complexity& c : seq)
      if (c.nsplit <= leaves - 1) table->push_back(new Complexity(c));  // the levels of the tree returned
    *tree = t.release();
  } catch (const std::exception& e) {
    fail(e.what());
  }
}

void MinimizeXrisk(std::list<Complexity*>* table, bool oneSE, double& cp) {
  if (!table || table->empty()) return;
  const Complexity* best = nullptr;
  for (const Complexity* c : *table)
    if (!best || c->xerror < best->xerror) best = c;
  if (oneSE) {
    const double limit = best->xerror + best->xstd;
    for (const Complexity* c : *table)
      if (c->xerror <= limit && c->nsplit < best->nsplit) best = c;
  }
  cp = best->cp;
}

void pruneTree(node*& tree, double cp) {
  if (!tree) return;
  cutAt(tree, cp * (tree->risk > 0 ? tree->risk : 1) * (1 + 1e-12));
}

void free_tree(node* tree, long) { delete tree; }
