/*
 * tree_burl.cpp — every admissible split of one predictor over a set of
 * observations, with its deviance improvement, its cut point or level
 * labels, and the size of its left part.
 */
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/interface/arg_check.h"
#include "core/memory/alloc.h"
#include "core/memory/object.h"
#include "stats/tree/tree.h"
#include "stats/tree/tree_split.h"

namespace {
/* Letters of the levels assigned `side`, without a leading colon. */
char *btoa2(const long *assign, long K, long side) {
  long c = 0;
  for (long k = 0; k < K; ++k) c += assign[k] == side;
  char *p = (char *)S_alloc(c + 2, 1, S_evaluator);
  long a = 0;
  // Letters follow level order, so assign {1, 0, 1} with side 1 gives "ac".
  for (long k = 0; k < K; ++k)
    if (assign[k] == side) p[a++] = (char)('a' + k);
  p[a] = 0;
  return p;
}
}  // namespace

// Each split found takes the next slot of the output arrays, which the caller must make long
// enough. cut is filled for a numeric predictor only, lsplit and rsplit for a factor only.
void allsplits(double *x, double *y, double *w, s_int *nlevels, s_int *nclass, s_int *use,
               s_int *nobs_, char **lsplit, char **rsplit, double *improve, double *cut,
               s_int *nleft, s_int *nsplits, s_int *mincut) {
  {
    const s_arg_check check("allsplits");
    const double n = check.size(nobs_, "nobs");
    check(x, n, "x");
    check(y, n, "y");
    check(w, n, "w");
    check(nlevels, 1, "nlevels");
    check(nclass, 1, "nclass");
    check(use, n, "use");
    check(nsplits, 1, "ns");
    check(mincut, 1, "mincut");
  }
  // K = 0 marks a numeric predictor and L = 0 a numeric response; these two tests choose the path
  // below.
  const long K = *nlevels, L = *nclass, nobs = *nobs_ > 0 ? *nobs_ : 0;
  if (L > vtree::kMaxClasses)
    vtree::fail("factor response cannot have more than %ld levels", vtree::kMaxClasses);
  if (K > vtree::kMaxLevels)
    vtree::fail("no factor predictor can have more than %ld levels", vtree::kMaxLevels);
  if (*mincut < 1) vtree::fail("minimum child size must be at least 1");
  std::vector<long> set;
  if (K == 0) {
    std::vector<long> perm(nobs);
    // All rows are sorted first and then filtered by use, so set lists the chosen rows in
    // ascending x.
    vtree::order(x, nobs, perm.data());
    for (long l = 0; l < nobs; ++l)
      if (use[perm[l]]) set.push_back(perm[l]);
  } else {
    for (long i = 0; i < nobs; ++i)
      if (use[i]) set.push_back(i);
  }
  const long m = (long)set.size();
  auto s = std::make_unique<vtree::SplitData>();
  s->x = x;
  s->y = y;
  s->w = w;
  s->K = K;
  s->L = L;
  s->q = *mincut;
  // The record borrows set's storage, as it later does that of cc and ilog, so these vectors must
  // not be resized while a walk runs.
  s->list = set.data();
  s->n = m;
  std::vector<long> cc(L > 0 ? L : 1, 0);
  std::vector<double> ilog(m + 2);
  double H = 0;
  if (L > 0) {
    for (long i : set) {
      // The negated test also refuses NaN, and it must come before the code is used as an index
      // into cc.
      if (!(y[i] >= 1 && y[i] <= (double)L))
        vtree::fail("class codes of the response must lie between 1 and %ld", L);
      ++cc[(long)y[i] - 1];
    }
    // H is half the node's deviance. Counts 3 and 1 give about 2.25; empty classes are skipped
    // because log(0) would spoil the sum.
    for (long j = 0; j < L; ++j)
      if (cc[j] > 0) H -= cc[j] * std::log((double)cc[j] / m);
    // Entry 0 keeps the vector's initial zero, the limit of i log i.
    for (long i = 1; i <= m + 1; ++i) ilog[i] = i * std::log((double)i);
  } else {
    for (long i : set) s->node.add(1, w[i], y[i], 0);
  }
  s->ccount = cc.data();
  s->ilog = ilog.data();
  const double D = s->node.dev;
  long count = 0;
  long assign[vtree::kMaxLevels];
  if (K == 0) {
    vtree::numeric_walk(*s, false, [&](long l, double c, double sd, double, double half) {
      // The class walk reports its value on the half scale of H, hence the doubling; for
      // regression both terms are full deviances.
      improve[count] = L > 0 ? 2 * (H - half) : D - sd;
      cut[count] = c;
      nleft[count] = l;
      ++count;
    });
  } else if (vtree::factor_levels(*s) >= 2) {
    if (L > 0) {
      vtree::factor_class_walk(*s, [&](unsigned long st, double v) {
        improve[count] = 2 * (H - v);
        vtree::grayrep(*s, st, assign);
        long nl = 0;
        for (long k = 0; k < K; ++k)
          if (assign[k] == 1) nl += s->lcount[k];
        nleft[count] = nl;
        // A level marked neither 1 nor 0 appears in neither label.
        lsplit[count] = btoa2(assign, K, 1);
        rsplit[count] = btoa2(assign, K, 0);
        ++count;
      });
    } else {
      vtree::factor_reg_walk(*s, [&](long t, double sd, double) {
        improve[count] = D - sd;
        vtree::order_assign(*s, t, assign);
        long nl = 0;
        for (long k = 0; k < K; ++k)
          if (assign[k] == 1) nl += s->lcount[k];
        nleft[count] = nl;
        lsplit[count] = btoa2(assign, K, 1);
        rsplit[count] = btoa2(assign, K, 0);
        ++count;
      });
    }
  }
  // When no split is found, nsplits keeps the value the caller put there.
  if (count >= 1) *nsplits = count;
}
