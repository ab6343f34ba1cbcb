/*
 * tree.h — regression and classification trees: growing, listing the splits
 * of one variable, and dropping observations down a grown tree.
 *
 * A tree is a node table of parallel arrays in depth-first row order: node
 * numbers (root 1, children 2k and 2k+1), split variables (1-based column,
 * 0 for a leaf), left and right labels ("<cut", ">cut" or ":letters"),
 * counts, deviances, fitted values and, for classification, L class
 * proportions per row.  Every entry routine takes its arguments by
 * reference; integers are 64-bit.  Errors go through Recover.
 */
#ifndef VOREL_STATS_TREE_TREE_H
#define VOREL_STATS_TREE_TREE_H

#include "core/s_types.h"

S_EXPORT void grow(double *x, double *y, double *w, s_int *nlevels, s_int *use, s_int *nobs,
                   s_int *nvar, s_int *nodes, s_int *vars, char **lsplit, char **rsplit,
                   s_int *counts, double *dev, double *yval, double *yprob, s_int *minsize,
                   s_int *mincut, double *mindev, s_int *nnode, s_int *where);

S_EXPORT void allsplits(double *x, double *y, double *w, s_int *nlevels, s_int *nclass,
                        s_int *use, s_int *nobs, char **lsplit, char **rsplit, double *improve,
                        double *cut, s_int *nleft, s_int *nsplits, s_int *mincut);

S_EXPORT void predict(double *x, s_int *vars, char **lsplit, char **rsplit, s_int *nlevels,
                      s_int *nodes, s_int *counts, s_int *nnode, s_int *nobs, s_int *nvar,
                      s_int *where);
S_EXPORT void S_bwpred1(double *x, s_int *vars, char **lsplit, char **rsplit, s_int *nlevels,
                        s_int *nodes, s_int *unused1, s_int *nnode, s_int *nobs, s_int *unused2,
                        s_int *where);
S_EXPORT void S_bwpred2(double *x, s_int *vars, char **lsplit, char **rsplit, s_int *nlevels,
                        s_int *nodes, s_int *counts, s_int *nnode, s_int *nobs, float *where);

S_EXPORT void prune(s_int *nodes, s_int *counts, char **marker, double *yval, double *dev,
                    double *ynew, s_int *nnew, s_int *nclass, s_int *where, double *kvals,
                    s_int *nk, s_int *collapsed, double *sdev, double *tdev, double *alpha,
                    s_int *nleaves, s_int *skip, s_int *nnode, s_int *nsub, s_int *rule);
S_EXPORT void S_bwprune2(s_int *nnode, s_int *nodes, s_int *leaf, double *R, double *R0,
                         double *Q, double *Q0, s_int *alive, s_int *order, double *g,
                         s_int *nleaf, double *cost, double *alpha, s_int *cnode,
                         s_int *cleaves, double *rtot, double *qtot);

namespace vtree {
[[noreturn]] void fail(const char *fmt, long arg = 0);
/* The 0-based permutation that sorts x[0..n-1] ascending (heapsort). */
void order(const double *x, long n, long *perm);
/* Heapsort of an index array: idx[0..n-1] receives 1-based positions of key[0..n-1]. */
void indexx(long n, const double *key, long *idx);
}  // namespace vtree

#endif
