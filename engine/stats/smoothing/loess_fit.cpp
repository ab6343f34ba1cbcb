/*
 * loess_fit.cpp — the local regressions of loess.  One fit (ehg127_) takes
 * the nnbr nearest points of q, weights them by the tricube (or uniform)
 * kernel of their distance relative to the neighbourhood radius, and solves
 * the weighted least-squares problem of the local polynomial through a QR
 * factorisation followed by an SVD of the triangular factor, dropping
 * singular values below a tolerance (a pseudoinverse).  ehg139_ fits at
 * every vertex of the tree, with the diagonal of the operator and the
 * vertex influence matrix when asked; ehg136_ fits directly at given
 * points, with the operator's diagonal or rows; ehg131_ builds a whole
 * surface.
 *
 * Slopes beyond the columns a fit builds (degree 0, or coordinates of
 * degree 0) are returned as zero, and k is set to the columns built.
 */
#include <cmath>
#include <vector>

#include "core/interface/xerror.h"
#include "stats/linalg/lapack.h"
#include "stats/linalg/linpack_qr.h"
#include "stats/linalg/linpack_svd.h"
#include "stats/smoothing/loess.h"

namespace {
// Lets callers pass a plain number where ehg182_ wants an address. Being noreturn, it allows the
// code after each check to rely on the tested condition.
[[noreturn]] void fail(f_int code) { ehg182_(&code); }

/* State one local fit leaves behind for the operator computations. */
struct LocalFit {
  // A fit has at most 15 columns, which is exactly a full quadratic in four variables (6 * 5 / 2).
  // u and e are 15 by 15, stored by column with a stride of 15 however few columns are in use.
  double sigma[15], u[225], e[225], gamma[15], qraux[15], work[15], tol;
};

/* gamma(j) = (column j of u)·z(1..k) / sigma(j), 0 for dropped values. */
void solve_gamma(const LocalFit &F, f_int k, const double *z, double *gamma) {
  for (f_int j = 0; j < k; ++j) {
    double t = 0;
    for (f_int i = 0; i < k; ++i) t += F.u[i + j * 15] * z[i];
    // Directions whose singular value is at or below the tolerance contribute nothing, rather than
    // being divided by a number near zero. This is the same rule ehg127_ applies to its own
    // solution.
    gamma[j] = F.sigma[j] > F.tol ? t / F.sigma[j] : 0;
  }
}

/* (row r+1 of e)·gamma, zero for rows beyond the k columns built. */
double erow(const LocalFit &F, f_int k, f_int r, const double *gamma) {
  if (r >= k) return 0;
  double t = 0;
  for (f_int j = 0; j < k; ++j) t += F.e[r + j * 15] * gamma[j];
  return t;
}

/* Q times (column j of u, then zeros), scaled by w(i)/sigma(j). */
void influence_column(const LocalFit &F, f_int nf, f_int k, f_int j, double *b, const double *w,
                      double *vec) {
  // The job code 10000 asks dqrsl_ for Q times the vector, done in place. b must still hold the
  // reflectors of the fit that filled F.
  for (f_int i = 0; i < nf; ++i) vec[i] = i < k ? F.u[i + j * 15] : 0;
  f_int ldb = nf, n = nf, kk = k, job = 10000, info = 0;
  double dummy = 0;
  dqrsl_(b, &ldb, &n, &kk, const_cast<double *>(F.qraux), vec, vec, &dummy, &dummy, &dummy, &dummy,
         &job, &info);
  // The fit saw w(i) * y(i), so the effect of y(i) itself carries one more factor w(i).
  for (f_int i = 0; i < nf; ++i) vec[i] = F.sigma[j] > F.tol ? vec[i] * w[i] / F.sigma[j] : 0;
}

// Each thread has its own copy, and the next local_fit on that thread overwrites it. The
// reflectors in b, the weights in w and the order in psi live in the caller's arrays and must come
// from the same fit as these factors.
thread_local LocalFit g_fit;  // the last local fit's factors
}  // namespace

// On entry psi must hold a permutation of 1..n; on return its first nf entries name the
// neighbours, and row i of b, w and eta belongs to point psi[i]. rcond and sing are updated rather
// than set, so the caller must initialise them before the first of a run of fits.
void ehg127_(const double *q, const f_int *n_, const f_int *d_, const f_int *nf_,
             const double *f, const double *x, f_int *psi, const double *y, const double *rw,
             const f_int *kernel, f_int *k, double *dist, double *eta, double *b,
             const f_int *od_, double *w, double *rcond, f_int *sing, double *sigma, double *u,
             double *e, double *dgamma, double *qraux, double *work, double *tol,
             const f_int *dd_, const f_int *tdeg_, const f_int *cdeg, double *s) {
  const f_int n = *n_, d = *d_, nf = *nf_, dd = *dd_, tdeg = *tdeg_, od = *od_, one = 1;
  const f_int four = 4;
  const double machep = d1mach_(&four);
  // Distances stay squared, and only the first dd coordinates count. The remaining variables enter
  // the polynomial but do not influence which points are near.
  for (f_int i = 0; i < n; ++i) {
    double t = 0;
    for (f_int j = 0; j < dd; ++j) {
      const double r = x[i + j * n] - q[j];
      t += r * r;
    }
    dist[i] = t;
  }
  // A partial selection: it brings the indices of the nf smallest distances to the front of psi,
  // with the nf-th smallest at position nf. dist is not reordered, so it is always read through
  // psi.
  ehg106_(&one, &n, &nf, &one, dist, psi, &n);
  // rho is a squared radius. A factor f above 1 widens it: f = 1.5 with a farthest squared
  // distance of 4 gives 6; smaller factors leave it at 4.
  const double rho = std::fmax(1.0, *f) * dist[psi[nf - 1] - 1];
  // The radius is zero when all nf neighbours coincide with q. Writing the test as a negation
  // makes a NaN fail as well.
  if (!(rho > 0)) fail(120);
  bool any = false;
  for (f_int i = 0; i < nf; ++i) {
    const f_int p = psi[i] - 1;
    if (*kernel == 2) {
      w[i] = dist[p] < rho ? std::sqrt(rw[p]) : 0;
    } else {
      // The root is taken because least squares will square the weight again. With a squared
      // distance of 1 and rho = 4, r is 0.5, t is 0.875, and w is the root of 0.6699, about 0.818,
      // for rw = 1. A point exactly at the radius gets weight 0.
      const double r = std::sqrt(dist[p] / rho), t = 1 - r * r * r;
      w[i] = std::sqrt(rw[p] * t * t * t);
    }
    if (w[i] != 0) any = true;
  }
  // With every weight zero, for instance when the robust weights reject the whole neighbourhood,
  // there is nothing to fit; the point and squared radius are reported before stopping.
  if (!any) {
    const f_int ndd = dd;
    ehg184_("at ", q, &ndd, &one, 3);
    ehg184_("radius ", &rho, &one, &one, 7);
    fail(121);
  }
  // design columns, each row multiplied by its weight
  f_int col = 0;
  // Appends one design column, evaluated at each neighbour. The limit is tested before writing,
  // since the factor arrays have room for 15 columns only.
  auto column = [&](auto value) {
    if (col >= 15) fail(105);
    for (f_int i = 0; i < nf; ++i) b[i + col * nf] = w[i] * value(psi[i] - 1);
    ++col;
  };
  // The constant comes first, so its coefficient is the fitted value: the other columns are built
  // from differences to q and vanish there.
  column([](f_int) { return 1.0; });
  if (tdeg >= 1)
    for (f_int j = 0; j < d; ++j)
      if (cdeg[j] >= 1) column([&](f_int p) { return x[p + j * n] - q[j]; });
  // For two variables of degree 2 the columns added are dx1 squared, dx1 * dx2 and dx2 squared,
  // making six in all. Lowering the first to degree 1 removes its square but keeps the product.
  if (tdeg >= 2)
    for (f_int j = 0; j < d; ++j) {
      if (cdeg[j] < 1) continue;
      if (cdeg[j] >= 2)
        column([&](f_int p) {
          const double t = x[p + j * n] - q[j];
          return t * t;
        });
      for (f_int i2 = j + 1; i2 < d; ++i2)
        if (cdeg[i2] >= 1)
          column([&](f_int p) { return (x[p + j * n] - q[j]) * (x[p + i2 * n] - q[i2]); });
    }
  *k = col;
  const f_int kk = col;
  for (f_int i = 0; i < nf; ++i) eta[i] = w[i] * y[psi[i] - 1];
  // Columns are scaled to unit length so that differing units of the variables do not distort the
  // singular values and the tolerance. A column of zeros keeps the divisor 1, avoiding 0 / 0.
  double colnorm[15];
  for (f_int j = 0; j < kk; ++j) {
    double t = 0;
    for (f_int i = 0; i < nf; ++i) t += b[i + j * nf] * b[i + j * nf];
    t = std::sqrt(t);
    if (t > 0) {
      for (f_int i = 0; i < nf; ++i) b[i + j * nf] /= t;
      colnorm[j] = t;
    } else {
      colnorm[j] = 1;
    }
  }
  // The job code 0 means no pivoting, so the columns keep their order and jpvt is not consulted.
  f_int ldb = nf, nn = nf, job = 0, info = 0, jpvt[15] = {0};
  dqrdc_(b, &ldb, &nn, const_cast<f_int *>(&kk), qraux, jpvt, work, &job);
  double dummy = 0;
  // The job code 1000 asks for Q transposed times eta, in place. Only its first kk entries are
  // used afterwards.
  job = 1000;
  dqrsl_(b, &ldb, &nn, const_cast<f_int *>(&kk), qraux, eta, &dummy, eta, &dummy, &dummy, &dummy,
         &job, &info);
  // The triangle is copied out because dsvdc_ destroys its input, while b must keep the reflectors
  // below its diagonal for later operator work.
  double rr[225] = {0}, ev[15];
  for (f_int j = 0; j < kk; ++j)
    for (f_int i = 0; i <= j; ++i) rr[i + j * 15] = b[i + j * nf];
  for (f_int i = 0; i < 225; ++i) u[i] = e[i] = 0;
  f_int ld = 15, svjob = 21;
  dsvdc_(rr, &ld, const_cast<f_int *>(&kk), const_cast<f_int *>(&kk), sigma, ev, u, &ld, e, &ld,
         work, &svjob, &info);
  if (info != 0) fail(182);
  *tol = 100 * machep * sigma[0];
  *rcond = std::fmin(*rcond, sigma[kk - 1] / sigma[0]);
  // Singular values come in descending order, so the last against the first measures the
  // conditioning. sing counts the fits whose smallest value fell to the tolerance, and rcond keeps
  // the worst ratio over all fits so far.
  if (sigma[kk - 1] <= *tol) ++*sing;
  // Undoes the column scaling: a coefficient found for a unit-length column is divided by the old
  // length to apply to the original one. The saved e thus already yields unscaled coefficients.
  for (f_int j = 0; j < kk; ++j)
    for (f_int i = 0; i < kk; ++i) e[j + i * 15] /= colnorm[j];
  for (f_int j = 0; j < kk; ++j) {
    double t = 0;
    for (f_int i = 0; i < kk; ++i) t += u[i + j * 15] * eta[i];
    dgamma[j] = sigma[j] > *tol ? t / sigma[j] : 0;
  }
  // s needs od + 1 places. Entries past the columns built become 0 instead of reading unused rows
  // of e.
  for (f_int j = 0; j <= od; ++j) {
    double t = 0;
    if (j < kk)
      for (f_int i = 0; i < kk; ++i) t += e[j + i * 15] * dgamma[i];
    s[j] = t;
  }
}

namespace {
/* One local fit into g_fit's arrays. */
void local_fit(const double *q, const f_int *n, const f_int *d, const f_int *nf, const double *f,
               const double *x, f_int *psi, const double *y, const double *rw,
               const f_int *kernel, f_int *k, double *dist, double *eta, double *b,
               const f_int *od, double *w, double *rcond, f_int *sing, const f_int *dd,
               const f_int *tdeg, const f_int *cdeg, double *s) {
  LocalFit &F = g_fit;
  ehg127_(q, n, d, nf, f, x, psi, y, rw, kernel, k, dist, eta, b, od, w, rcond, sing, F.sigma,
          F.u, F.e, F.gamma, F.qraux, F.work, &F.tol, dd, tdeg, cdeg, s);
}
}  // namespace

void ehg139_(const double *v, const f_int *nvmax_, const f_int *nv_, const f_int *n_,
             const f_int *d_, const f_int *nf_, const double *f, const double *x,
             const f_int *pi, f_int *psi, const double *y, const double *rw, double *trl,
             const f_int *kernel, f_int *k, double *dist, f_int *phi, double *eta, double *b,
             const f_int *od, double *w, double *diagl, double *vval2, const f_int *ncmax,
             const f_int *vc, const f_int *a, const double *xi, const f_int *lo,
             const f_int *hi, const f_int *c, const f_int * /*vhit*/, double *rcond,
             f_int *sing, const f_int *dd, const f_int *tdeg, const f_int *cdeg, f_int *lq,
             double *lf, const f_int *setlf, double *vval) {
  const f_int nvmax = *nvmax_, nv = *nv_, n = *n_, d = *d_, nf = *nf_, d1 = d + 1;
  // The farthest neighbour gets weight zero under the tricube kernel unless f widens the radius,
  // so only nf - 1 points can be counted on to determine the k coefficients.
  if (*k > nf - 1) fail(104);
  if (*k > 15) fail(105);
  // trl is a request on entry and a result on return: any nonzero value asks for the trace, which
  // replaces it at the end.
  const bool trace = *trl != 0;
  if (trace) {
    for (f_int i = 0; i < n; ++i) diagl[i] = 0;
    for (f_int i = 0; i < nv * d1; ++i) vval2[i] = 0;
  }
  // The identity is set once. Each fit only permutes psi, so it is still a valid permutation of
  // all points for the next vertex.
  for (f_int i = 0; i < n; ++i) psi[i] = i + 1;
  std::vector<double> q(d), vec(nf), z(nf), xp(d);
  f_int leaf[256], nleaf = 0;
  const LocalFit &F = g_fit;
  for (f_int l = 1; l <= nv; ++l) {
    for (f_int i = 0; i < d; ++i) q[i] = v[(l - 1) + i * nvmax];
    local_fit(q.data(), n_, d_, nf_, f, x, psi, y, rw, kernel, k, dist, eta, b, od, w, rcond, sing,
              dd, tdeg, cdeg, vval + (l - 1) * d1);
    const f_int kk = *k;
    if (trace) {
      // phi inverts the neighbour list: it gives a point's position in psi, from 1, or 0 if it is
      // not a neighbour. If psi starts 4, 2, then phi[3] = 1 and phi[1] = 2.
      for (f_int i = 0; i < n; ++i) phi[i] = 0;
      for (f_int i = 1; i <= nf; ++i) phi[psi[i - 1] - 1] = i;
      // Only points in the leaf cells that touch this vertex are interpolated from it, so only
      // their diagonal elements can receive a share from this fit.
      ehg137_(q.data(), &l, leaf, &nleaf, d_, nv_, nvmax_, ncmax, vc, a, xi, lo, hi);
      for (f_int ileaf = 0; ileaf < nleaf; ++ileaf) {
        const f_int lf0 = leaf[ileaf];
        for (f_int ii = lo[lf0 - 1]; ii <= hi[lf0 - 1]; ++ii) {
          const f_int p = pi[ii - 1], i = phi[p - 1];
          if (i == 0) continue;
          if (psi[i - 1] != p) fail(194);
          // Simulates a response of 1 at point p and 0 elsewhere; after weighting, only w(i)
          // remains. Passing it through the stored factors gives the change of this vertex's value
          // and slopes per unit of y(p).
          for (f_int t = 0; t < nf; ++t) vec[t] = 0;
          vec[i - 1] = w[i - 1];
          f_int ldb = nf, nn = nf, job = 1000, info = 0;
          double dummy = 0;
          dqrsl_(b, &ldb, &nn, const_cast<f_int *>(&kk), const_cast<double *>(F.qraux), vec.data(),
                 &dummy, vec.data(), &dummy, &dummy, &dummy, &job, &info);
          double gamma[15];
          solve_gamma(F, kk, vec.data(), gamma);
          for (f_int r = 0; r < d1; ++r) vval2[r + (l - 1) * d1] = erow(F, kk, r, gamma);
          for (f_int t = 0; t < d; ++t) xp[t] = x[(p - 1) + t * n];
          // All vertices but l hold zeros in vval2, so interpolating at p yields just the share
          // passing through vertex l. Adding the shares over the vertices completes the diagonal
          // element; the entries must be cleared again before the next point.
          diagl[p - 1] += ehg128_(xp.data(), d_, ncmax, vc, a, xi, lo, hi, c, v, nvmax_, vval2);
          for (f_int r = 0; r < d1; ++r) vval2[r + (l - 1) * d1] = 0;
        }
      }
    }
    if (*setlf) {
      // The influences cover a value and d slopes for each vertex, so a fit with fewer than d + 1
      // columns cannot supply them.
      if (kk < d + 1) fail(196);
      for (f_int i = 0; i < nf; ++i) lq[(l - 1) + i * nvmax] = psi[i];
      // lf is indexed by coefficient, then vertex, then neighbour. With d = 2 and nvmax = 200, the
      // first slope (r = 1) of vertex 3 for i = 2 is at 1 + 2 * 3 + 2 * 3 * 200 = 1207. It is
      // cleared first because the loop below adds one singular direction at a time.
      for (f_int i = 0; i < nf; ++i)
        for (f_int r = 0; r < d1; ++r) lf[r + (l - 1) * d1 + i * d1 * nvmax] = 0;
      for (f_int j = 0; j < kk; ++j) {
        influence_column(F, nf, kk, j, b, w, vec.data());
        for (f_int r = 0; r < d1; ++r) {
          const double ej = F.e[r + j * 15];
          for (f_int i = 0; i < nf; ++i) lf[r + (l - 1) * d1 + i * d1 * nvmax] += ej * vec[i];
        }
      }
    }
  }
  if (trace) {
    double t = 0;
    for (f_int i = n - 1; i >= 0; --i) t += diagl[i];
    *trl = n > 0 ? t : 0;
  }
}

// Each point gets its own fit, with no tree or interpolation. s takes od + 1 numbers for each
// point, one point after another, while u is stored by column with stride lm.
void ehg136_(const double *u, const f_int *lm_, const f_int *m_, const f_int *n_,
             const f_int *d_, const f_int *nf_, const double *f, const double *x, f_int *psi,
             const double *y, const double *rw, const f_int *kernel, f_int *k, double *dist,
             double *eta, double *b, const f_int *od_, double *o, const f_int *ihat,
             double *w, double *rcond, f_int *sing, const f_int *dd, const f_int *tdeg,
             const f_int *cdeg, double *s) {
  const f_int lm = *lm_, m = *m_, n = *n_, d = *d_, nf = *nf_, od = *od_;
  if (*k > nf - 1) fail(104);
  if (*k > 15) fail(105);
  for (f_int i = 0; i < n; ++i) psi[i] = i + 1;
  std::vector<double> q(d), vec(nf);
  const LocalFit &F = g_fit;
  for (f_int l = 1; l <= m; ++l) {
    for (f_int i = 0; i < d; ++i) q[i] = u[(l - 1) + i * lm];
    local_fit(q.data(), n_, d_, nf_, f, x, psi, y, rw, kernel, k, dist, eta, b, od_, w, rcond,
              sing, dd, tdeg, cdeg, s + (l - 1) * (od + 1));
    const f_int kk = *k;
    if (*ihat == 1) {
      // A diagonal element exists only where point l of u is observation l, so the counts must
      // agree. The search then finds that observation among its own neighbours; if it is missing,
      // the fit stops with an error.
      if (m != n) fail(123);
      f_int i = 0;
      for (f_int t = 1; t <= nf && i == 0; ++t)
        if (psi[t - 1] == l) i = t;
      if (i == 0) fail(123);
      for (f_int t = 0; t < nf; ++t) vec[t] = 0;
      vec[i - 1] = w[i - 1];
      f_int ldb = nf, nn = nf, job = 1000, info = 0;
      double dummy = 0;
      dqrsl_(b, &ldb, &nn, const_cast<f_int *>(&kk), const_cast<double *>(F.qraux), vec.data(),
             &dummy, vec.data(), &dummy, &dummy, &dummy, &job, &info);
      double gamma[15];
      solve_gamma(F, kk, vec.data(), gamma);
      o[l - 1] = erow(F, kk, 0, gamma);
    } else if (*ihat == 2) {
      // The whole row is cleared because the loop below reaches only the nf neighbours; every
      // other observation has no influence on this point.
      for (f_int j = 0; j < n; ++j) o[(l - 1) + j * m] = 0;
      for (f_int j = 0; j < kk; ++j) {
        influence_column(F, nf, kk, j, b, w, vec.data());
        // The first row of e belongs to the constant column, so this accumulates the influence on
        // the fitted value alone, not on the slopes.
        const double ej = F.e[0 + j * 15];
        for (f_int i = 0; i < nf; ++i) o[(l - 1) + (psi[i] - 1) * m] += ej * vec[i];
      }
    }
  }
}

void ehg131_(const double *x, const double *y, const double *rw, double *trl, double *diagl,
             const f_int *kernel, f_int *k, const f_int *n, const f_int *d, f_int *nc,
             const f_int *ncmax, const f_int *vc, f_int *nv, const f_int *nvmax, const f_int *nf,
             const double *f, f_int *a, f_int *c, f_int *hi, f_int *lo, f_int *pi, f_int *psi,
             double *v, f_int *vhit, double *vval, double *xi, double *dist, double *eta,
             double *b, const f_int *ntol, double *fd, double *w, double *vval2, double *rcond,
             f_int *sing, const f_int *dd, const f_int *tdeg, const f_int *cdeg, f_int *lq,
             double *lf, const f_int *setlf) {
  if (*d > 8) fail(101);
  ehg126_(d, n, vc, x, v, nvmax);
  *nv = *vc;
  *nc = 1;
  // The tree starts as a single cell, the bounding box, whose corners are vertices 1 to vc as set
  // up by ehg126_.
  for (f_int j = 0; j < *vc; ++j) {
    c[j] = j + 1;
    vhit[j] = 0;
  }
  // fd arrives as a fraction of the box diagonal and is turned into a length in place: a 3 by 4
  // box has diagonal 5, so 0.1 becomes 0.5. It must therefore be set afresh before another build.
  double diag2 = 0;
  for (f_int i = 0; i < *d; ++i) {
    const double t = v[(*vc - 1) + i * *nvmax] - v[i * *nvmax];
    diag2 += t * t;
  }
  *fd *= std::sqrt(diag2);
  // ehg124_ reorders pi while cutting, so that each cell owns the stretch lo..hi of it. ehg139_
  // relies on this to list the points of a leaf.
  for (f_int i = 0; i < *n; ++i) pi[i] = i + 1;
  const f_int one = 1;
  ehg124_(&one, n, d, n, nv, nc, ncmax, vc, x, pi, a, xi, lo, hi, c, v, vhit, nvmax, ntol, fd, dd);
  if (*trl != 0)
    for (f_int i = 0; i < *nv * (*d + 1); ++i) vval2[i] = 0;
  std::vector<f_int> inverse(*n > 0 ? *n : 1);  // the inverse order of the trace
  // The tree must be complete before this call, as the fits are made at its final nv vertices. d
  // is passed as the highest coefficient to return, so each vertex gets its value and d slopes.
  ehg139_(v, nvmax, nv, n, d, nf, f, x, pi, psi, y, rw, trl, kernel, k, dist, inverse.data(), eta, b, d, w, diagl, vval2, ncmax, vc, a, xi, lo, hi, c,
          vhit, rcond, sing, dd, tdeg, cdeg, lq, lf, setlf, vval);
}
