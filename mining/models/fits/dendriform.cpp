/*
 * dendriform.cpp — the bridge to the recursive-partitioning library.  The
 * library fills a complexity table and stores a tree or an error text;
 * the bridge prunes when asked, frees the table and a tree that came with
 * an error, and raises the library's text as the message (passed through
 * "%s": it is the library's text, never a format).
 */
#include "dendriform.h"

#include "dqkexception.h"

#include <list>
#include <vector>

node* dendriform(const TMatrix<double>& x, long n, const TMatrix<double>& y, const TMatrix<double>& w,
                 const lVector& ncat, long method, const char** funcNames, double* opt, const dVector& parms,
                 long xvals, const lVector& xgrp, const TMatrix<long>& missing, const TMatrix<double>& cost) {
  std::list<Complexity*> table;
  std::vector<long> which((size_t)(n > 0 ? n : 0), 0L);
  std::vector<long> categories(ncat.begin(), ncat.end());
  char* error = nullptr;
  node* tree = nullptr;
  long rows = n, nrow = (long)x.nrow(), nvar = (long)x.ncol(), code = method, groups = xvals, ny = (long)y.ncol();
  double out1 = 0, out2 = 0, out3 = 0;
  // Every per-row input must hold the n rows the library reads.
  const bool fits = n > 0 && nrow >= n && y.nrow() >= (unsigned long)n && w.nrow() >= (unsigned long)n &&
                    categories.size() == (size_t)nvar + 1 && (groups <= 1 || xgrp.size() >= (size_t)n) &&
                    (missing.length() == 0 || (missing.ncol() == (unsigned long)nvar && missing.nrow() >= (unsigned long)n));
  if (!fits) DQK_ThrowException("%s", "Rpart computations failed");
  try {
    s_to_rp(&table, &tree, which.data(), &rows, &nrow, &nvar, categories.data(), &code, opt, parms.data(), &groups,
            groups > 1 ? xgrp.data() : nullptr, y.ptr(), x.ptr(), missing.length() ? missing.ptr() : nullptr,
            (long)missing.nrow(), &error, w.ptr(), &ny, cost.length() ? cost.ptr() : nullptr, &out1, &out2, &out3,
            funcNames);
    if (!error && tree && groups > 1 && opt[9] > 0) {
      double cp = 0;
      MinimizeXrisk(&table, opt[9] == 1.0, cp);
      pruneTree(tree, cp);
    }
  } catch (...) {
    if (!error) error = const_cast<char*>("Rpart computations failed");
  }
  if (error && tree) {
    free_tree(tree, 1);
    tree = nullptr;
  }
  try {
    for (Complexity* c : table) delete c;
    table.clear();
  } catch (...) {
    if (!error) error = const_cast<char*>("Rpart computations failed");
  }
  if (error) DQK_ThrowException("%s", error);
  if (!tree) DQK_ThrowException("%s", "Rpart computations failed");
  return tree;
}
