/*
 * rpart.cpp — copying and freeing the subtrees of the recursive-
 * partitioning tree record.
 */
#include "rpart.h"

#include <memory>

// Deep copy: the children are copied before they are attached, so a
// failing copy leaves nothing half-owned behind.
node::node(const node& other)
    : risk(other.risk),
      caseWeight(other.caseWeight),
      splits(other.splits),
      caseCount(other.caseCount),
      estimate(other.estimate),
      classWeights(other.classWeights) {
  std::unique_ptr<node> l(other.left ? new node(*other.left) : nullptr);
  std::unique_ptr<node> r(other.right ? new node(*other.right) : nullptr);
  left = l.release();
  right = r.release();
}

node::~node() {
  delete left;
  delete right;
}
