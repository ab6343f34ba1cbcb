/*
 * loess_kdtree.cpp — the k-d tree of the interpolating loess surface: the
 * bounding box (ehg126_), the cutting of cells at the median of the
 * coordinate of largest spread with the creation of shared vertices
 * (ehg124_, ehg125_), the search for all leaves touching a point (ehg137_,
 * ehg138_) and the rebuilding of a kept tree from its box and cuts
 * (ehg169_).
 *
 * Cells live in arrays of the caller: a (cut coordinate, 0 for a leaf), xi
 * (cut value), lo/hi (children of a cut cell, point range in pord of a
 * leaf) and c (vc corner vertex numbers per cell, vc = 2^d).  Corner i of a
 * cell is on the upper side in coordinate j exactly when bit j-1 of i-1 is
 * set.  Vertices v are nvmax × d; a vertex is never duplicated.
 */
#include <cmath>

#include "core/interface/xerror.h"
#include "stats/linalg/lapack.h"
#include "stats/smoothing/loess.h"

namespace {
[[noreturn]] void fail(f_int code) { ehg182_(&code); }

/* Fills vertices 2..vc-1 from the box corners 1 and vc. */
void box_corners(f_int d, f_int vc, double *v, f_int nvmax) {
  for (f_int i = 2; i <= vc - 1; ++i) {
    f_int j = i - 1;
    for (f_int k = 1; k <= d; ++k) {
      const double lower = v[(k - 1) * nvmax], upper = v[(vc - 1) + (k - 1) * nvmax];
      v[(i - 1) + (k - 1) * nvmax] = (j % 2) ? upper : lower;
      j /= 2;  // the bits of i-1 in turn
    }
  }
}
}  // namespace

void ehg126_(const f_int *d_, const f_int *n_, const f_int *vc_, const double *x, double *v,
             const f_int *nvmax_) {
  const f_int d = *d_, n = *n_, vc = *vc_, nvmax = *nvmax_;
  const f_int two = 2;
  const double machin = d1mach_(&two);
  for (f_int k = 1; k <= d; ++k) {
    double alpha = machin, beta = -machin;
    for (f_int i = 1; i <= n; ++i) {
      const double t = x[(i - 1) + (k - 1) * n];
      alpha = std::fmin(alpha, t);
      beta = std::fmax(beta, t);
    }
    const double margin =
        0.005 * std::fmax(beta - alpha, 1e-10 * std::fmax(std::fabs(alpha), std::fabs(beta)) + 1e-30);
    v[(k - 1) * nvmax] = alpha - margin;
    v[(vc - 1) + (k - 1) * nvmax] = beta + margin;
  }
  box_corners(d, vc, v, nvmax);
}

void ehg129_(const f_int *l, const f_int *u, const f_int *dd, const double *x, const f_int *pi,
             const f_int *n, double *sigma) {
  for (f_int k = 1; k <= *dd; ++k) {
    double alpha = HUGE_VAL, beta = -HUGE_VAL;
    for (f_int i = *l; i <= *u; ++i) {
      const double t = x[(pi[i - 1] - 1) + (k - 1) * *n];
      alpha = std::fmin(alpha, t);
      beta = std::fmax(beta, t);
    }
    sigma[k - 1] = beta - alpha;
  }
}

/* Creates the vertices of the cut of cell p along coordinate k at t and
 * fills the corner tables l (lower child) and u (upper child) from f. */
void ehg125_(const f_int *p, f_int *nv, double *v, f_int *vhit, const f_int *nvmax_,
             const f_int *d_, const f_int *k_, const double *t, const f_int *r_, const f_int *s_,
             const f_int *f, f_int *l, f_int *u) {
  const f_int d = *d_, k = *k_, r = *r_, s = *s_, nvmax = *nvmax_, h = *nv;
  f_int mv = h;
  auto F = [&](const f_int *arr, f_int i, f_int b, f_int j) -> f_int {
    return arr[(i - 1) + b * r + (j - 1) * 2 * r];
  };
  auto set = [&](f_int *arr, f_int i, f_int b, f_int j, f_int val) {
    arr[(i - 1) + b * r + (j - 1) * 2 * r] = val;
  };
  double cand[8];
  for (f_int i = 1; i <= r; ++i)
    for (f_int j = 1; j <= s; ++j) {
      const f_int base = F(f, i, 0, j);
      for (f_int m = 1; m <= d; ++m) cand[m - 1] = v[(base - 1) + (m - 1) * nvmax];
      cand[k - 1] = *t;
      f_int found = 0;
      for (f_int m = 1; m <= h && !found; ++m) {  // existing vertices only
        bool same = true;
        for (f_int q = 1; q <= d && same; ++q) same = v[(m - 1) + (q - 1) * nvmax] == cand[q - 1];
        if (same) found = m;
      }
      if (!found) {
        ++mv;
        if (mv > nvmax) fail(180);
        for (f_int q = 1; q <= d; ++q) v[(mv - 1) + (q - 1) * nvmax] = cand[q - 1];
        if (vhit[0] >= 0) vhit[mv - 1] = *p;
        found = mv;
      }
      set(l, i, 0, j, F(f, i, 0, j));
      set(l, i, 1, j, found);
      set(u, i, 0, j, found);
      set(u, i, 1, j, F(f, i, 1, j));
    }
  *nv = mv;
}

/* Builds the tree below cell 1, which holds the points pord(ll..uu). */
void ehg124_(const f_int *ll, const f_int *uu, const f_int *d_, const f_int *n_, f_int *nv,
             f_int *nc, const f_int *ncmax, const f_int *vc_, const double *x, f_int *pi,
             f_int *a, double *xi, f_int *lo, f_int *hi, f_int *c, double *v, f_int *vhit,
             const f_int *nvmax_, const f_int *fc, const double *fd, const f_int *dd_) {
  const f_int d = *d_, n = *n_, vc = *vc_, nvmax = *nvmax_, dd = *dd_, one = 1;
  lo[0] = *ll;
  hi[0] = *uu;
  double sigma[8];
  for (f_int p = 1; p <= *nc; ++p) {
    const f_int l = lo[p - 1], u = hi[p - 1];
    const f_int *cp = c + (p - 1) * vc;
    double diam = 0;
    for (f_int i = 1; i <= dd; ++i) {
      const double t = v[(cp[vc - 1] - 1) + (i - 1) * nvmax] - v[(cp[0] - 1) + (i - 1) * nvmax];
      diam += t * t;
    }
    diam = std::sqrt(diam);
    bool leaf = (u - l) + 1 <= *fc || diam <= *fd || *ncmax < *nc + 2 ||
                (double)nvmax < (double)*nv + (double)vc / 2.0;
    f_int k = 0, m = 0;
    if (!leaf) {
      ehg129_(&l, &u, &dd, x, pi, &n, sigma);
      k = idamax_(&dd, sigma, &one);
      m = (f_int)((double)(l + u) * 0.5);
      ehg106_(&l, &u, &m, &one, x + (k - 1) * n, pi, &n);
      const double *col = x + (k - 1) * n;
      while (m > l && col[pi[m - 2] - 1] == col[pi[m - 1] - 1]) --m;
      const double cut = col[pi[m - 1] - 1];
      leaf = cut == v[(cp[0] - 1) + (k - 1) * nvmax] || cut == v[(cp[vc - 1] - 1) + (k - 1) * nvmax];
    }
    if (leaf) {
      a[p - 1] = 0;
      continue;
    }
    a[p - 1] = k;
    xi[p - 1] = x[(pi[m - 1] - 1) + (k - 1) * n];
    const f_int lower = *nc + 1, upper = *nc + 2;
    lo[p - 1] = lower;
    hi[p - 1] = upper;
    lo[lower - 1] = l;
    hi[lower - 1] = m;
    lo[upper - 1] = m + 1;
    hi[upper - 1] = u;
    *nc += 2;
    const f_int r = (f_int)1 << (k - 1), s = (f_int)1 << (d - k);
    ehg125_(&p, nv, v, vhit, &nvmax, &d, &k, &xi[p - 1], &r, &s, c + (p - 1) * vc,
            c + (lower - 1) * vc, c + (upper - 1) * vc);
  }
}

/* All leaves whose closed cell holds z, depth first, lower side first. */
void ehg137_(const double *z, const f_int * /*kappa*/, f_int *leaf, f_int *nleaf,
             const f_int * /*d*/, const f_int * /*nv*/, const f_int * /*nvmax*/,
             const f_int * /*ncmax*/, const f_int * /*vc*/, const f_int *a, const double *xi,
             const f_int *lo, const f_int *hi) {
  f_int pstack[20], stackt = 0, p = 1;
  *nleaf = 0;
  while (p > 0) {
    if (a[p - 1] == 0) {
      if (*nleaf >= 256) fail(185);
      leaf[(*nleaf)++] = p;
      p = stackt > 0 ? pstack[--stackt] : 0;
    } else if (z[a[p - 1] - 1] == xi[p - 1]) {
      if (stackt >= 20) fail(187);
      pstack[stackt++] = hi[p - 1];
      p = lo[p - 1];
    } else if (z[a[p - 1] - 1] < xi[p - 1]) {
      p = lo[p - 1];
    } else {
      p = hi[p - 1];
    }
  }
}

f_int ehg138_(const f_int *i, const double *z, const f_int *a, const double *xi, const f_int *lo,
              const f_int *hi, const f_int * /*ncmax*/) {
  f_int j = *i;
  while (a[j - 1] != 0 && z[a[j - 1] - 1] != xi[j - 1])
    j = z[a[j - 1] - 1] < xi[j - 1] ? lo[j - 1] : hi[j - 1];
  return j;
}

/* Rebuilds corners and vertices of a kept tree from the box corners and
 * the cuts; counts that disagree with the kept ones mean a damaged tree. */
void ehg169_(const f_int *d_, const f_int *vc_, const f_int *nc_, const f_int *ncmax_,
             const f_int *nv_, const f_int *nvmax_, double *v, const f_int *a, const double *xi,
             f_int *c, f_int *hi, f_int *lo) {
  const f_int d = *d_, vc = *vc_, nc = *nc_, ncmax = *ncmax_, nvmax = *nvmax_;
  box_corners(d, vc, v, nvmax);
  f_int mc = 1, mv = vc, novhit = -1;
  for (f_int j = 1; j <= vc; ++j) c[j - 1] = j;
  for (f_int p = 1; p <= nc; ++p) {
    const f_int k = a[p - 1];
    if (k == 0) continue;
    if (k < 0 || k > d || mc + 2 > ncmax || mc + 2 > nc) fail(193);
    lo[p - 1] = mc + 1;
    hi[p - 1] = mc + 2;
    mc += 2;
    const f_int r = (f_int)1 << (k - 1), s = (f_int)1 << (d - k);
    ehg125_(&p, &mv, v, &novhit, &nvmax, &d, &k, &xi[p - 1], &r, &s, c + (p - 1) * vc,
            c + (lo[p - 1] - 1) * vc, c + (hi[p - 1] - 1) * vc);
  }
  if (mc != nc || mv != *nv_) fail(193);
}
