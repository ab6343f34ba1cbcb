/*
 * treegrow.h — growing one classification or regression tree into the
 * node arrays of an array tree fit (TreeFit), from column-major data held
 * by the caller.
 */
#ifndef VOREL_MINING_TREEGROW_H
#define VOREL_MINING_TREEGROW_H

/*
 * Grows a tree by recursive binary partitioning of the rows whose use flag
 * is nonzero.  x holds the p predictor columns, column j starting at
 * x + j * ldx; ncat gives the levels of each predictor (0 numeric, else
 * codes 1..K) and, at ncat[p], the classes of the response (0 regression,
 * else codes 1..L).  w holds non-negative case weights.
 *
 * The node arrays have `slots` entries (yprob slots * L): node numbers
 * (root 1, children 2k and 2k + 1), split variables (1-based, 0 at a
 * leaf), left and right labels ("<cut" and ">cut", or ":" and the letters
 * of the levels; malloc'd, null at a leaf), row counts, deviances, fitted
 * values (mean, or the 1-based class with the largest weight) and class
 * proportions.  Nodes are written depth first, the root first.  A node
 * splits only while the slots left hold both children, so the tree never
 * outgrows the arrays.  *nnode receives the node count and where[i] the
 * 1-based node row that row i falls in (every row, used or not).
 *
 * A node stays a leaf when it has fewer than minsize rows, when its
 * deviance is below mindev times the root's, or when no split leaves at
 * least mincut rows on each side and lowers the deviance.  Errors are
 * DQKExceptions; the arrays are then partly written.
 */
void tree_grow(const double* x, const long* ldx, const double* y, const double* w, const long* ncat, const long* use,
               const long* n, const long* p, long* nodes, long* vars, char** lsplit, char** rsplit, long* counts,
               double* dev, double* yval, double* yprob, const long* minsize, const long* mincut, const double* mindev,
               const long* slots, long* nnode, long* where);

#endif
