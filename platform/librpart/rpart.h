/*
 * rpart.h — the tree record of the recursive-partitioning library: a node
 * with its risk, case weight and count, fitted response, class weights,
 * its candidate splits (best first) and its two children.
 *
 * A node owns its children: copying a node copies its whole subtree and
 * destroying it frees the subtree.
 *
 * The grower (grow.cpp): s_to_rp grows a tree by the Gini index or
 * entropy (classification, with priors) or the sum of squares
 * (regression), fills the complexity table of the weakest-link pruning
 * sequence and, with cross-validation groups, its cross-validated risks;
 * MinimizeXrisk picks a complexity value from that table, pruneTree cuts
 * the tree back to it and free_tree frees a tree.
 */
#ifndef VOREL_PLATFORM_RPART_H
#define VOREL_PLATFORM_RPART_H

#include <cstdint>
#include <list>
#include <set>
#include <vector>

// One candidate split of a node.
struct Split {
  double improvement = 0;  // decrease of the risk the split gives
  double splitPoint = 0;   // threshold of a continuous variable
  std::int64_t variable = 0;  // 0-based position of the split variable
  // Categorical split: per level -1 (left), +1 (right) or 0 (absent here).
  // Continuous split: entry 0 only, -1 = values below the point go left,
  // +1 = values at or above it go left.
  std::vector<std::int64_t> directions;
};

// Orders a node's splits: the larger improvement first.
struct compareSplit {
  bool operator()(const Split& a, const Split& b) const { return a.improvement > b.improvement; }
};

typedef std::multiset<Split, compareSplit> SplitSet;

struct node {
  double risk = 0;        // deviance of the node (regression)
  double caseWeight = 0;  // total weight of the node's cases
  SplitSet splits;        // candidate splits; the first one is applied
  node* right = nullptr;  // child for direction +1
  node* left = nullptr;   // child for direction -1; null at a leaf
  std::int64_t caseCount = 0;
  // Element 0: fitted value, or the 1-based predicted class; elements 1..nc
  // the class counts.
  std::vector<double> estimate;
  // Elements 1..nc: the weight of each class in the node.
  std::vector<double> classWeights;

  node() = default;
  node(const node& other);  // deep copy of the subtree
  node& operator=(const node&) = delete;
  ~node();                   // frees the subtree
};

// One level of the pruning sequence: the complexity value from which the
// subtree with `nsplit` splits is the best, its risk relative to the
// root's, and (with cross-validation) the cross-validated relative risk and
// its standard error.
struct Complexity {
  double cp = 0;
  std::int64_t nsplit = 0;
  double risk = 0;
  double xerror = 0;
  double xstd = 0;
};

// Grows a tree.  Control values opt[0..9]: fewest cases to split, fewest
// in a child, complexity, competing and surrogate counts, surrogate use and
// style (not used by this grower), deepest level, smallest relative node
// deviance to split, pruning switch (read by the caller).  Classification
// (method 3) reads parms = K priors, the K x K loss (0-1 only) and the
// criterion (1 Gini, 2 entropy); regression (method 1) reads none.  x is
// nrow x nvar column-major, y n values (class codes 1..K), missing
// missingRows x nvar (1 = missing), wt n weights.  On failure *error
// points to a static text and no tree is stored.
void s_to_rp(std::list<Complexity*>* table, node** tree, long* which, long* n, long* nrow, long* nvar, long* ncat,
             long* method, double* opt, const double* parms, long* xvals, const long* xgrp, const double* y,
             const double* x, const long* missing, long missingRows, char** error, const double* wt, long* ny,
             const double* extra, double* out1, double* out2, double* out3, const char** funcNames);
// Chooses a complexity value: the smallest cross-validated risk, or with
// `oneSE` the smallest tree within one standard error of it.
void MinimizeXrisk(std::list<Complexity*>* table, bool oneSE, double& cp);
// Cuts back, in place, every subtree whose complexity is at most cp.
void pruneTree(node*& tree, double cp);
void free_tree(node* tree, long whole);

#endif
