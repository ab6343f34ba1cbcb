/*
 * ltsreg.cpp — least trimmed squares by genetic search.  Each candidate
 * subsample is fitted by least squares on its own rows (QR with limited
 * pivoting); its objective is the mean of the squared residuals of all
 * observations up to and including every value tied with the h-th
 * smallest.  Rank-deficient candidates score 1e36.  The routine returns the
 * improved population; S code picks and refines the best member.
 */
#include <cmath>

#include "core/interface/arg_check.h"
#include "core/evaluator/errors.h"
#include "stats/distributions/random.h"
#include "stats/linalg/dqrls.h"
#include "stats/linalg/linpack_qr.h"
#include "stats/robust/cov_kernels.h"
#include "stats/robust/genaux.h"
#include "stats/robust/resample.h"

// Least squares through QR with limited pivoting; coefficients when of full rank.
void dqrlsg_(double *x, f_int *ld, f_int *n, f_int *p, f_int *jpvt, double *qraux, double *y,
             double *coef, double *rsd, double *qty, double *tol, double *work, f_int *rank) {
  dqrdca_(x, ld, n, p, qraux, jpvt, work, rank, tol);
  // A deficient system leaves coef and rsd unset, so the caller must test rank before using
  // either.
  if (*rank != *p) return;
  // Job 110 requests coefficients and residuals in one pass.
  f_int job = 110, info = 0;
  dqrsl_(x, ld, n, rank, qraux, y, nullptr, qty, coef, rsd, nullptr, &job, &info);
}

double gtobjlts_(double *x, double *y, f_int *it, f_int *ns, double *q, f_int *n, f_int *np,
                 f_int *h, double *xs, double *ys, f_int *mdx, f_int *jpvt, double *qraux,
                 double *qty, double *coef, double *r2, double *qrwork, f_int *, f_int *) {
  const f_int NS = *ns, P = *np, LD = *mdx, N = *n;
  for (f_int i = 0; i < NS; ++i) {
    // The subsample is copied with observations turned from columns into rows; the factorisation
    // then destroys this copy and not the data.
    for (f_int j = 0; j < P; ++j) xs[i + j * LD] = x[j + (it[i] - 1) * P];
    ys[i] = y[it[i] - 1];
  }
  for (f_int j = 0; j < P; ++j) jpvt[j] = j + 1;
  double tol = 1e-7;
  f_int rank = 0;
  dqrlsg_(xs, mdx, ns, np, jpvt, qraux, ys, coef, ys, qty, &tol, qrwork, &rank);
  if (rank < P) return 1e36;
  // Residuals cover all n observations, not just the subsample, so candidates of different sizes
  // are scored on the same footing.
  for (f_int i = 0; i < N; ++i) {
    double s = 0;
    for (f_int j = 0; j < P; ++j) s += coef[j] * x[j + i * P];
    const double r = y[i] - s;
    r2[i] = r * r;
  }
  // the squared residuals in their order, kept for the mean after selection
  double sum = 0;
  f_int cnt = 0;
  tovanfindqs_(r2, n, h, q);
  // The tiny relative margin keeps values tied with the h-th despite rounding. Squared residuals
  // 1, 2, 2, 9 with h = 2 give q = 2, three values counted and an objective of 5/3.
  const double lim = *q * (1 + 1e-14);
  for (f_int i = 0; i < N; ++i)
    if (r2[i] <= lim) {
      sum += r2[i];
      ++cnt;
    }
  return sum / static_cast<double>(cnt);
}

void ltsreg_(double *x, double *y, f_int *n, f_int *np, f_int *npop, double *gpar, f_int *nrand,
             f_int *nmar, f_int *its, f_int *mdx, double *obj, f_int *nsub, f_int *ngiven,
             f_int *u14, f_int *itw, double *r2, double *prob, double *xs, double *qty,
             f_int *jpvt, double *qraux, double *ys, double *coef, double *qrwork, f_int *u25,
             f_int *iwork, f_int *h) {
  {
    const s_arg_check check("ltsreg");
    const double nn = check.size(n, "n"), pp = check.size(np, "p");
    const double npp = check.size(npop, "npop"), md = check.size(mdx, "mdx");
    check(x, nn * pp, "x");
    check(y, nn, "y");
    check(gpar, 4, "mutate");  // the four probabilities of the kinds of birth
    check(nrand, 1, "nrand");
    check(nmar, 1, "nmar");
    check(its, md * npp, "its");
    check(obj, npp, "obj");
    check(nsub, npp, "nsub");
    check(ngiven, 1, "ngiven");
    check(itw, md, "itw");
    check(r2, nn, "r2");
    check(prob, npp, "prob");
    check(xs, md * pp, "xs");
    check(qty, md, "qty");
    check(jpvt, pp, "jpvt");
    check(qraux, pp, "qraux");
    check(ys, md, "ys");
    check(coef, pp, "coef");
    check(qrwork, 2 * pp, "qrwork");
    check(iwork, 2 * md, "iwork");
    check(h, 1, "quan");
  }
  if (*np < 1 || *n < *np) S_error("ltsreg_: need at least np (%ld) observations, got %ld", *np, *n);
  if (*mdx < *np) S_error("ltsreg_: mdx (%ld) is smaller than np (%ld)", *mdx, *np);
  if (*npop < 1 || *ngiven < 0 || *ngiven > *npop)
    S_error("ltsreg_: ngiven (%ld) must lie between 0 and npop (%ld)", *ngiven, *npop);
  if (*h < 1 || *h > *n) S_error("ltsreg_: h (%ld) must lie between 1 and n (%ld)", *h, *n);
  // These sizes steer reads from the columns of its, so they are checked before the first
  // evaluation.
  for (f_int i = 0; i < *ngiven; ++i)
    if (nsub[i] < 1 || nsub[i] > *mdx)
      S_error("ltsreg_: member %ld has size %ld outside 1 to mdx", i + 1, nsub[i]);
  const f_int LD = *mdx;
  double q = 0;
  // Evaluations share one set of work arrays, so coef and r2 describe the latest candidate only
  // and just the returned objective is kept.
  auto eval = [&](f_int *it, f_int ns) {
    return gtobjlts_(x, y, it, &ns, &q, n, np, h, xs, ys, mdx, jpvt, qraux, qty, coef, r2,
                     qrwork, u14, u25);
  };
  // Column entries beyond ns keep old indices; nsub tells how many are valid.
  auto store = [&](f_int pos, f_int ns, double v) {
    for (f_int i = 0; i < ns; ++i) its[i + pos * LD] = itw[i];
    nsub[pos] = ns;
    obj[pos] = v;
  };
  // The position is zero-based and the first of equal maxima wins. It must be recomputed after a
  // replacement, since another member may now be the worst.
  auto worst = [&](f_int &pos) {
    double w = obj[0];
    pos = 0;
    for (f_int i = 1; i < *npop; ++i)
      if (obj[i] > w) {
        w = obj[i];
        pos = i;
      }
    return w;
  };
  // Paired with fseedo_ at the end, around all the random draws. The argument checks come first,
  // so none of the error exits above falls between the two.
  fseedi_();
  f_int nsw = 0;
  for (f_int i = 0; i < *ngiven; ++i) obj[i] = eval(its + i * LD, nsub[i]);
  for (f_int i = *ngiven; i < *npop; ++i) {
    getrandind_(n, np, mdx, itw, &nsw);
    store(i, nsw, eval(itw, nsw));
  }
  f_int wpos;
  double w = worst(wpos);
  for (f_int r = 0; r < *nrand; ++r) {
    getrandind_(n, np, mdx, itw, &nsw);
    const double v = eval(itw, nsw);
    // A random candidate must be strictly better than the current worst, so ties leave the
    // population alone.
    if (v < w) {
      store(wpos, nsw, v);
      w = worst(wpos);
    }
  }
  f_int ipar[2];
  for (f_int r = 0; r < *nmar; ++r) {
    marriage_(its, mdx, npop, prob, nsub, gpar, itw, &nsw, n, np, ipar, iwork);
    const double v = eval(itw, nsw);
    const double oa = obj[ipar[0] - 1], ob = obj[ipar[1] - 1];
    // The child needs to match or beat just one parent, and it takes the place of the worse one.
    // With parents at 4 and 6, a child at 5 replaces the 6 and the 4 survives. The margin lets a
    // child equal to a parent with a positive objective enter, which keeps the population moving;
    // equal parents give up the first.
    if (v < (1 + 1e-14) * oa || v < (1 + 1e-14) * ob) store((ob > oa ? ipar[1] : ipar[0]) - 1, nsw, v);
  }
  fseedo_();
}
