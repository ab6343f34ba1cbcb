// Wald tests with a generalised inverse, and concordance pair counts kept in
// an implicit balanced binary tree over the sorted distinct predictions.
#include <cmath>

#include "stats/survival/argcheck.h"
#include "stats/survival/survival.h"

#include "core/evaluator/errors.h"

// Computes b' V^-1 b for each test, factoring var once, in place. On return solve holds the
// solutions, the first ntest values of b the statistics, and nvar the degrees of freedom.
void S_coxph_wtest(s_int *nvar, s_int *ntest, double *var, double *b, double *solve,
                   double *tolerch) {
  const survival::ArgCheck check("S_coxph_wtest");
  const double pp = check.size(nvar, "nvar"), nt = check.size(ntest, "ntest");
  check(var, pp * pp, "var");
  check(b, nt * pp, "b");
  check(solve, nt * pp, "solve");
  check(tolerch, 1, "tolerch");
  const int p = static_cast<int>(*nvar);
  double **v = S_dmatrix(var, p, p);
  S_cholesky2(v, p, *tolerch);
  // S_cholesky2 zeroes the pivots it judges singular, so counting positive ones gives the rank.
  s_int df = 0;
  for (int i = 0; i < p; i++)
    if (v[i][i] > 0) df++;
  for (long t = 0; t < *ntest; t++) {
    double *bt = b + t * p, *st = solve + t * p;
    for (int j = 0; j < p; j++) st[j] = bt[j];
    S_chsolve2(v, p, st);
    double sum = 0;
    for (int j = 0; j < p; j++) sum += bt[j] * st[j];
    // With p = 3, test 1 reads b[3..5] and then writes b[1], behind everything still to be read.
    b[t] = sum;
  }
  *nvar = df;
}

namespace {

// Count stored at the node of range [lo, hi] (0 for an empty range).
s_int node_count(const s_int *tree, long lo, long hi) {
  // The midpoint must match the searches below, which makes this the root of the range's subtree.
  return lo > hi ? 0 : tree[(lo + hi) / 2];
}

}  // namespace

// Pairs each row with the rows before it, so row order matters; equal event times are noticed only
// between neighbouring rows.
void S_survConcordance(s_int *n_, double *time, s_int *status, double *x, s_int *ntree,
                       double *xsort, s_int *twork, s_int *count) {
  const survival::ArgCheck check("S_survConcordance");
  const double nn = check.size(n_, "n"), mm = check.size(ntree, "ntree");
  check(time, nn, "time");
  check(status, nn, "status");
  check(x, nn, "x");
  check(xsort, mm, "xsort");
  check(twork, 2 * mm, "twork");
  check(count, 5, "count");
  const long n = *n_, m = *ntree;
  s_int *tree = twork, *snap = twork + m;
  for (int i = 0; i < 5; i++) count[i] = 0;
  for (long i = 0; i < m; i++) tree[i] = 0;
  s_int k = 0;
  for (long i = 0; i < n; i++) {
    if (status[i] > 0) {
      // Within a run of tied events, search the tree as it stood before the run, leaving out the
      // events already inserted from it.
      const s_int *t = k > 0 ? snap : tree;
      long lo = 0, hi = m - 1;
      s_int larger = 0, tied = 0;
      while (lo <= hi) {
        long mid = (lo + hi) / 2;
        if (x[i] == xsort[mid]) {
          s_int right = node_count(t, mid + 1, hi);
          larger += right;
          tied = t[mid] - right - node_count(t, lo, mid - 1);
          break;
        }
        if (x[i] < xsort[mid]) {
          larger += t[mid] - node_count(t, lo, mid - 1);
          hi = mid - 1;
        } else {
          lo = mid + 1;
        }
      }
      count[3] += tied;
      count[1] += larger;
      // With i = 5 and k = 1, four earlier rows are comparable; one tied and one larger leave two
      // smaller.
      count[0] += i - k - tied - larger;
      if (i + 1 < n && status[i + 1] > 0 && time[i + 1] == time[i]) {
        k++;
        if (k == 1)
          for (long j = 0; j < m; j++) snap[j] = tree[j];
      } else {
        // k is one less than the run's events: three tied events end with k = 2 and add 3 pairs.
        count[2] += k * (k + 1) / 2;
        k = 0;
      }
    } else {
      k = 0;
      count[4] += i;
    }
    // A prediction missing from xsort (NA among them) would leave the
    // tree's counts wrong for every later pair: refuse it.
    long lo = 0, hi = m - 1;
    bool found = false;
    while (lo <= hi) {
      long mid = (lo + hi) / 2;
      // Counting at each node on the path makes a node's value cover its whole subtree, itself
      // included.
      tree[mid]++;
      if (x[i] == xsort[mid]) {
        found = true;
        break;
      }
      if (x[i] < xsort[mid])
        hi = mid - 1;
      else
        lo = mid + 1;
    }
    if (!found && std::isnan(x[i])) S_error("S_survConcordance: prediction %ld is missing", i + 1);
    if (!found)
      S_error("S_survConcordance: prediction %ld (%g) is not among the values of xsort", i + 1,
              x[i]);
  }
}
