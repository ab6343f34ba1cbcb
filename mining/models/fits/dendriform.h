/*
 * dendriform.h — the bridge to the recursive-partitioning library: grows
 * one tree from matrices in memory, prunes it by cross-validated risk when
 * asked, and hands back the root, which the caller owns.
 */
#ifndef VOREL_MINING_DENDRIFORM_H
#define VOREL_MINING_DENDRIFORM_H

#include "containers.h"
#include "tmatrix.h"
#include "rpart.h"

// Method codes of the library.
enum { DENDRIFORM_REGRESSION = 1, DENDRIFORM_CLASSIFICATION = 3 };

node* dendriform(const TMatrix<double>& x, long n, const TMatrix<double>& y, const TMatrix<double>& w,
                 const lVector& ncat, long method, const char** funcNames, double* opt, const dVector& parms,
                 long xvals, const lVector& xgrp, const TMatrix<long>& missing, const TMatrix<double>& cost);

#endif
