/*
 * tree_util.cpp — the tree routines' error path and their sorting helpers:
 * a heapsort of an index array and the sorting permutation built on it.
 */
#include <cstdio>

#include "core/evaluator/errors.h"
#include "core/memory/object.h"
#include "stats/tree/tree.h"

void vtree::fail(const char *fmt, long arg) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, arg);
  Recover(buf, nullptr, S_evaluator);
}

/* Heapsort on positions 1..n; key is read 1-based through k[]. */
void vtree::indexx(long n, const double *key, long *idx_out) {
  long *idx = idx_out - 1;
  const double *k = key - 1;
  for (long j = 1; j <= n; ++j) idx[j] = j;
  if (n < 2) return;
  long l = n / 2 + 1, ir = n;
  for (;;) {
    long t;
    if (l > 1) {
      t = idx[--l];
    } else {
      t = idx[ir];
      idx[ir] = idx[1];
      if (--ir == 1) {
        idx[1] = t;
        return;
      }
    }
    const double kt = k[t];
    long i = l, j = 2 * l;
    while (j <= ir) {
      if (j < ir && k[idx[j + 1]] > k[idx[j]]) ++j;
      if (kt < k[idx[j]]) {
        idx[i] = idx[j];
        i = j;
        j *= 2;
      } else {
        break;
      }
    }
    idx[i] = t;
  }
}

void vtree::order(const double *x, long n, long *perm) {
  indexx(n, x, perm);
  for (long i = 0; i < n; ++i) --perm[i];
}
