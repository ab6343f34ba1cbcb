/*
 * rpart.h — the tree record of the recursive-partitioning library: a node
 * with its risk, case weight and count, fitted response, class weights,
 * its candidate splits (best first) and its two children.
 *
 * A node owns its children: copying a node copies its whole subtree and
 * destroying it frees the subtree.  The tree-growing routines are not part
 * of this stand-in.
 */
#ifndef VOREL_PLATFORM_RPART_H
#define VOREL_PLATFORM_RPART_H

#include <cstdint>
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

#endif
