/*
 * tree_pred.h — the shared walk of an observation down a node table.
 */
#ifndef VOREL_STATS_TREE_PRED_H
#define VOREL_STATS_TREE_PRED_H

#include "core/s_types.h"

namespace vtree {
/* Drops every observation down the tree as predict does, but takes the cut
 * point of a numeric split from cuts[row] instead of re-reading the label. */
void route(const double *x, const s_int *vars, char *const *lsplit, char *const *rsplit,
           const s_int *nlevels, const s_int *nodes, long M, long nobs, const double *cuts,
           s_int *where);
}

#endif
