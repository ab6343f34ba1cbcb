// Mixed-effects Cox fit: Newton-Raphson on the penalised partial likelihood
//   PPL(beta, b) = log PL(beta, b) - b' Sigma^-1 b / 2
// with Sigma^-1 given as a block-diagonal sparse matrix (bdsmatrix), and the
// log partial likelihood at drawn random effects around the mode.
//
// Coefficients: [0, nfac) grouping-factor levels (implicit covariate 1),
// [nfac, nfrail) random slopes, [nfrail, nvar3) fixed effects.  The
// information is stored as a bdsmatrix: packed blocks over [0, f) and dense
// rows of nvar3 values for [f, nvar3) (only columns <= the row are used).
//
// One state serves S_coxfit6a (set-up), S_coxfit6b / S_agfit6b (iterations
// for right-censored and counting-process data), S_coxfit6d / S_agfit6d
// (likelihood at draws) and S_coxfit6c (finish, frees the state).  Every
// pass walks the observations in decreasing time with running risk-set sums.
//
// With sparsecalc = 1 the sparse coefficients (below f) are not touched at
// every event time: between two changes of a(j) their score, diagonal and
// block pairs grow by a(j) times sums of wt/denom (dsum1) and wt/denom^2
// (dsum2), and their dense-row pairs by dsum1 times cmat less a(j) times a
// running sum per dense row (dacc), so each is brought up to date only when
// a(j) changes, at a stratum end and at the end of the pass.  Under Efron
// ties the coefficients of the tied events are updated directly (their a2
// differs from 0) and marked up to date.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/evaluator/errors.h"
#include "stats/survival/argcheck.h"
#include "stats/survival/bdsmatrix.h"

namespace {

struct Cox6 {
  double eps = 0, toler = 0;
  int n = 0, nvar = 0, nfrail = 0, f = 0, nfac = 0, nblock = 0, ncluster = 0, method = 0;
  int sparsecalc = 0, nvar3 = 0, ny = 2, nx = 0;
  long bdsize = 0;
  std::vector<double> time, start, weights, offset, wtave, x, fx;
  std::vector<int> status, ndeath, strata, sort1, sort2, findex, bsize, bstart, bstop;
  // Work of a pass.
  std::vector<double> a, a2, u, oldbeta, tmean, cmat, cmat2;
  std::vector<double> store, saved;  // the information (bdsmatrix) and its last factor
  std::vector<long> rowoff;          // start of each block row's run in store
  std::vector<double> mark;          // same shape as store (sparsecalc)
  std::vector<double> dlast, dacc;
  std::vector<int> dlist, itemp;
  std::vector<char> listed;
  std::vector<double *> dense;  // row view of the dense rows
  double dsum1 = 0, dsum2 = 0;
  bool have_factor = false;

  long dense0() const { return bdsize; }
  // Element (i, j) of a stored pair: i <= j for a block pair, i >= j for a dense row.
  double &I(int i, int j) {
    return i < f ? store[rowoff[i] + (j - i)] : store[bdsize + static_cast<long>(i - f) * nvar3 + j];
  }
  double &M(int i, int j) {
    return i < f ? mark[rowoff[i] + (j - i)] : mark[bdsize + static_cast<long>(i - f) * nvar3 + j];
  }
  double &C(int v, int l) { return cmat[static_cast<long>(v) * nvar3 + l]; }
  double &C2(int v, int l) { return cmat2[static_cast<long>(v) * nvar3 + l]; }
  double X(int e, int k) const { return x[static_cast<long>(e) * n + k]; }
  int F(int c, int k) const { return findex[static_cast<long>(c) * n + k]; }
  double FX(int c, int j) const { return fx[static_cast<long>(c) * nfrail + j]; }
  int order(int pos) const { return ny == 3 ? sort1[pos] : pos; }
};

std::unique_ptr<Cox6> state;

Cox6 &need_state(const char *who) {
  if (!state) S_error("S_coxfit6a must be called before %s", who);
  return *state;
}

double eta_of(const Cox6 &S, int k, const double *beta, const double *random) {
  // `random`, when given, supplies the coefficients below nfrail.
  double e = S.offset[k];
  for (int c = 0; c < S.ncluster; c++) {
    int j = S.F(c, k);
    e += (random && j < S.nfrail) ? random[j] : beta[j];
  }
  for (int v = 0; v < S.nx; v++) {
    int j = S.nfac + v;
    e += ((random && j < S.nfrail) ? random[j] : beta[j]) * S.X(v, k);
  }
  return e;
}

// Brings sparse coefficient j up to date with the deferred sums.
void catch_up(Cox6 &S, int j) {
  double aj = S.a[j];
  double d1 = S.dsum1 - S.dlast[j];
  if (aj != 0) {
    S.u[j] -= aj * d1;
    S.I(j, j) += aj * d1;
    for (int l = S.bstart[j]; l < j; l++) S.I(l, j) -= aj * S.a[l] * (S.dsum2 - S.M(l, j));
    for (int l = j; l < S.bstop[j]; l++) S.I(j, l) -= aj * S.a[l] * (S.dsum2 - S.M(j, l));
    for (int r = S.f; r < S.nvar3; r++)
      S.I(r, j) += d1 * S.C(r - S.f, j) - aj * (S.dacc[r] - S.M(r, j));
  }
  S.dlast[j] = S.dsum1;
  for (int l = S.bstart[j]; l < j; l++) S.M(l, j) = S.dsum2;
  for (int l = j; l < S.bstop[j]; l++) S.M(j, l) = S.dsum2;
  for (int r = S.f; r < S.nvar3; r++) S.M(r, j) = S.dacc[r];
}

// Adds (sign +1) or removes (-1) observation k with risk weight r to the
// risk-set sums; `death` selects the event sums a2 / cmat2 instead.
void add_terms(Cox6 &S, int k, double r, bool death) {
  std::vector<double> &A = death ? S.a2 : S.a;
  auto cm = [&](int v, int l) -> double & { return death ? S.C2(v, l) : S.C(v, l); };
  for (int c = 0; c < S.ncluster; c++) {
    int j = S.F(c, k);
    A[j] += r;
    if (j >= S.f) cm(j - S.f, j) += r;
    for (int c2 = c + 1; c2 < S.ncluster; c2++) {
      int j2 = S.F(c2, k);
      if (j2 >= S.f) {
        if (j2 >= j) cm(j2 - S.f, j) += r;
        else cm(j - S.f, j2) += r;
      }
    }
    for (int e = 0; e < S.nx; e++) cm(S.nfac + e - S.f, j) += r * S.X(e, k);
  }
  for (int e = 0; e < S.nx; e++) {
    double xe = S.X(e, k);
    A[S.nfac + e] += r * xe;
    for (int e2 = 0; e2 <= e; e2++) cm(S.nfac + e - S.f, S.nfac + e2) += r * xe * S.X(e2, k);
  }
}

void enter(Cox6 &S, int k, double r, double sign) {
  if (S.sparsecalc)
    for (int c = 0; c < S.ncluster; c++) {
      int j = S.F(c, k);
      if (j < S.f) catch_up(S, j);
    }
  add_terms(S, k, sign * r, false);
}

// Clears the risk-set sums at a stratum start.
void clear_sums(Cox6 &S) {
  std::fill(S.a.begin(), S.a.end(), 0);
  std::fill(S.a2.begin(), S.a2.end(), 0);
  std::fill(S.cmat.begin(), S.cmat.end(), 0);
  std::fill(S.cmat2.begin(), S.cmat2.end(), 0);
  if (S.sparsecalc) {
    S.dsum1 = S.dsum2 = 0;
    std::fill(S.dacc.begin(), S.dacc.end(), 0);
    std::fill(S.dlast.begin(), S.dlast.end(), 0);
    std::fill(S.mark.begin(), S.mark.end(), 0);
  }
}

// The tied events of one time: score, information and log-likelihood terms.
void death_terms(Cox6 &S, int d, double wt, double denom, double e_denom, double &newlk) {
  int f = S.f, nvar3 = S.nvar3;
  bool sparse = S.sparsecalc != 0;
  if (S.method == 0 || d == 1) {
    double W = d * wt;
    newlk -= W * std::log(denom);
    if (sparse) {
      S.dsum1 += W / denom;
      S.dsum2 += W / (denom * denom);
      for (int j = f; j < nvar3; j++) {
        S.tmean[j] = S.a[j] / denom;
        S.u[j] -= W * S.tmean[j];
        S.dacc[j] += W * S.tmean[j] / denom;
      }
    } else {
      for (int j = 0; j < nvar3; j++) {
        S.tmean[j] = S.a[j] / denom;
        S.u[j] -= W * S.tmean[j];
      }
      for (int j = 0; j < f; j++) {
        S.I(j, j) += W * S.tmean[j];
        for (int l = j; l < S.bstop[j]; l++) S.I(j, l) -= W * S.tmean[j] * S.tmean[l];
      }
    }
    for (int r = f; r < nvar3; r++)
      for (int l = sparse ? f : 0; l <= r; l++)
        S.I(r, l) += W * (S.C(r - f, l) / denom - S.tmean[r] * S.tmean[l]);
    return;
  }
  for (int h = 0; h < d; h++) {  // Efron
    double t = (S.ny == 3 ? S.method : 1) * static_cast<double>(h) / d;
    double d2 = denom - t * e_denom;
    newlk -= wt * std::log(d2);
    if (sparse) {
      S.dsum1 += wt / d2;
      S.dsum2 += wt / (d2 * d2);
      for (int j = f; j < nvar3; j++) {
        S.tmean[j] = (S.a[j] - t * S.a2[j]) / d2;
        S.u[j] -= wt * S.tmean[j];
        S.dacc[j] += wt * S.tmean[j] / d2;
      }
      for (int j : S.dlist) {
        double tj = (S.a[j] - t * S.a2[j]) / d2;
        S.u[j] -= wt * tj;
        S.I(j, j) += wt * tj;
        for (int l = S.bstart[j]; l < S.bstop[j]; l++) {
          if (S.listed[l] && l < j) continue;  // a listed pair once
          double tl = (S.a[l] - t * S.a2[l]) / d2;
          if (l >= j) S.I(j, l) -= wt * tj * tl;
          else S.I(l, j) -= wt * tj * tl;
        }
        for (int r = f; r < nvar3; r++)
          S.I(r, j) += wt * ((S.C(r - f, j) - t * S.C2(r - f, j)) / d2 - S.tmean[r] * tj);
      }
    } else {
      for (int j = 0; j < nvar3; j++) {
        S.tmean[j] = (S.a[j] - t * S.a2[j]) / d2;
        S.u[j] -= wt * S.tmean[j];
      }
      for (int j = 0; j < f; j++) {
        S.I(j, j) += wt * S.tmean[j];
        for (int l = j; l < S.bstop[j]; l++) S.I(j, l) -= wt * S.tmean[j] * S.tmean[l];
      }
    }
    for (int r = f; r < nvar3; r++)
      for (int l = sparse ? f : 0; l <= r; l++)
        S.I(r, l) += wt * ((S.C(r - f, l) - t * S.C2(r - f, l)) / d2 - S.tmean[r] * S.tmean[l]);
  }
  if (sparse) {  // the listed coefficients are now up to date
    for (int j : S.dlist) {
      S.dlast[j] = S.dsum1;
      for (int l = S.bstart[j]; l < j; l++) S.M(l, j) = S.dsum2;
      for (int l = j; l < S.bstop[j]; l++) S.M(j, l) = S.dsum2;
      for (int r = f; r < nvar3; r++) S.M(r, j) = S.dacc[r];
    }
  }
}

// One pass over the data at beta: adds log PL, score and information to the
// penalty terms already loaded.
void pass(Cox6 &S, const double *beta, double &newlk) {
  bool ag = S.ny == 3, sparse = S.sparsecalc != 0;
  double denom = 0, e_denom = 0;
  int istrat = 0, sstart = 0, cursor = 0;
  for (int pos = 0; pos < S.n; pos++) {
    if (pos == sstart) {  // a stratum starts
      if (pos > 0 && sparse)
        for (int j = 0; j < S.f; j++) catch_up(S, j);
      clear_sums(S);
      denom = e_denom = 0;
      cursor = pos;
    }
    int k = S.order(pos);
    double r = std::exp(eta_of(S, k, beta, nullptr)) * S.weights[k];
    denom += r;
    enter(S, k, r, 1);
    if (S.status[k]) {
      if (ag) {  // drop those that start at or after this event time
        int send = S.strata[istrat];
        while (cursor < send && S.start[S.sort2[cursor]] >= S.time[k]) {
          int q = S.sort2[cursor++];
          double rq = std::exp(eta_of(S, q, beta, nullptr)) * S.weights[q];
          denom -= rq;
          enter(S, q, rq, -1);
        }
      }
      double w = S.weights[k];
      newlk += eta_of(S, k, beta, nullptr) * w;
      e_denom += r;
      for (int c = 0; c < S.ncluster; c++) {
        int j = S.F(c, k);
        S.u[j] += w;
        if (sparse && S.method != 0 && j < S.f && !S.listed[j]) {
          S.listed[j] = 1;
          S.dlist.push_back(j);
        }
      }
      for (int e = 0; e < S.nx; e++) S.u[S.nfac + e] += w * S.X(e, k);
      add_terms(S, k, r, true);
    }
    int d = S.ndeath[pos];
    if (d > 0) {
      death_terms(S, d, S.wtave[pos], denom, e_denom, newlk);
      std::fill(S.a2.begin(), S.a2.end(), 0);
      std::fill(S.cmat2.begin(), S.cmat2.end(), 0);
      e_denom = 0;
      for (int j : S.dlist) S.listed[j] = 0;
      S.dlist.clear();
    }
    if (pos + 1 == S.strata[istrat]) {
      sstart = pos + 1;
      istrat++;
    }
  }
  if (sparse)
    for (int j = 0; j < S.f; j++) catch_up(S, j);
}

// Sigma^-1 v over the random coefficients.
void sigma_inv_times(Cox6 &S, double *blocks, double *rmat, const double *v, double *out) {
  std::vector<double> in(v, v + S.nfrail);
  S_bdsmatrix_prod2(S.nblock, S.bsize.data(), S.nfrail, blocks, rmat, in.data(), out,
                    S.itemp.data());
}

void factor(Cox6 &S) {
  S_cholesky4(S.dense.empty() ? nullptr : S.dense.data(), S.nvar3, S.nblock, S.bsize.data(),
              S.store.data(), S.toler);
  S.saved = S.store;
  S.have_factor = true;
}

void iterate(const char *who, int want_ny, s_int *iter, double *beta, double *loglik,
             double *blocks, double *rmat, double *hdet) {
  Cox6 &S = need_state(who);
  if (S.ny != want_ny)
    S_error("%s: the set-up was for %s data", who, S.ny == 3 ? "counting-process" : "right-censored");
  int nvar3 = S.nvar3, nfrail = S.nfrail, f = S.f;
  const survival::ArgCheck check(who);
  check(iter, 2, "iter");
  check(beta, nvar3, "beta");
  check(loglik, 2, "loglik");
  check(blocks, static_cast<double>(S.bdsize), "blocks");
  check(rmat, static_cast<double>(nfrail - f) * nfrail, "rmat");
  check(hdet, 1, "hdet");
  long miniter = iter[0], maxiter = iter[1];
  std::vector<double> rden(S.ncluster), v(nfrail), w(nfrail);
  for (int c = 0; c < S.ncluster; c++) {
    for (int j = 0; j < nfrail; j++) v[j] = S.FX(c, j);
    sigma_inv_times(S, blocks, rmat, v.data(), w.data());
    double s = 0;
    for (int j = 0; j < nfrail; j++) s += w[j];
    rden[c] = s;
  }
  double newlk = 0;
  bool factored_last = false;
  long i;
  for (i = 0; i <= maxiter; i++) {
    // The penalty: Sigma^-1 into the information, its terms into u and newlk.
    std::fill(S.store.begin(), S.store.end(), 0);
    std::memcpy(S.store.data(), blocks, sizeof(double) * S.bdsize);
    for (int r = f; r < nfrail; r++)
      for (int l = 0; l <= r; l++) S.I(r, l) = rmat[static_cast<long>(r - f) * nfrail + l];
    sigma_inv_times(S, blocks, rmat, beta, S.tmean.data());
    newlk = 0;
    for (int j = 0; j < nvar3; j++) S.u[j] = j < nfrail ? -S.tmean[j] : 0;
    for (int j = 0; j < nfrail; j++) newlk -= S.tmean[j] * beta[j] / 2;
    pass(S, beta, newlk);
    if (i == 0) loglik[0] = newlk;
    double change = std::fabs(1 - loglik[1] / newlk);
    if (i > 0 && newlk < loglik[1] && change > S.eps) {  // worse: halve the step
      for (int j = 0; j < nvar3; j++) beta[j] = (S.oldbeta[j] + beta[j]) / 2;
      factored_last = false;
      continue;
    }
    factor(S);
    factored_last = true;
    if (i >= miniter && change <= S.eps) break;
    loglik[1] = newlk;
    if (i < maxiter) {
      S_chsolve4(S.dense.empty() ? nullptr : S.dense.data(), nvar3, S.nblock, S.bsize.data(),
                 S.store.data(), S.u.data(), 0);
      for (int j = 0; j < nvar3; j++) {
        S.oldbeta[j] = beta[j];
        beta[j] += S.u[j];
      }
      for (int c = 0; c < S.ncluster; c++) {  // recentre each grouping column
        if (rden[c] == 0) continue;
        for (int j = 0; j < nfrail; j++) v[j] = beta[j] * S.FX(c, j);
        sigma_inv_times(S, blocks, rmat, v.data(), w.data());
        double s = 0;
        for (int j = 0; j < nfrail; j++) s += w[j];
        s /= rden[c];
        for (int j = 0; j < nfrail; j++)
          if (S.FX(c, j) == 1) beta[j] -= s;
      }
    }
  }
  // After a final halving pass the information is not factored: the last
  // factor stands for it (the callers read the block rows as a factor).
  if (!factored_last) S.store = S.saved;
  double hd = 0;
  for (int j = 0; j < nfrail; j++) hd += std::log(S.I(j, j));
  *hdet = hd;
  if (i <= maxiter) iter[1] = i;
  loglik[1] = newlk;
}

}  // namespace

extern "C" {

S_EXPORT void S_coxfit6a(s_int *nused, s_int *nvar, s_int *ny, double *yy, double *covar2,
                         double *offset, double *weights, s_int *nstrat, s_int *strata,
                         s_int *sorts, s_int *ncluster, s_int *findex, s_int *fx,
                         s_int *nblock, s_int *bsize, s_int *nrmat, double *means,
                         double *scale, s_int *method, double *toler, double *eps,
                         s_int *sparsecalc);
S_EXPORT void S_coxfit6b(s_int *iter, double *beta, double *loglik, double *blocks,
                         double *rmat, double *hdet);
S_EXPORT void S_agfit6b(s_int *iter, double *beta, double *loglik, double *blocks,
                        double *rmat, double *hdet);
S_EXPORT void S_coxfit6c(double *u, double *fblocks, double *frmat, double *iblocks,
                         double *irmat, s_int *rank, s_int *ny);
S_EXPORT void S_coxfit6d(s_int *ndraw, double *beta, double *b, double *loglik, double *pen);
S_EXPORT void S_agfit6d(s_int *ndraw, double *beta, double *b, double *loglik, double *pen);

void S_coxfit6a(s_int *nused, s_int *nvar, s_int *ny, double *yy, double *covar2,
                double *offset, double *weights, s_int *nstrat, s_int *strata, s_int *sorts,
                s_int *ncluster, s_int *findex, s_int *fx, s_int *nblock, s_int *bsize,
                s_int *nrmat, double *means, double *scale, s_int *method, double *toler,
                double *eps, s_int *sparsecalc) {
  state.reset();  // a second set-up replaces the first
  auto S = std::make_unique<Cox6>();
  const char *who = "S_coxfit6a";
  const survival::ArgCheck check(who);
  check(nused, 1, "nused");
  check(nvar, 1, "nvar");
  check(ny, 1, "ny");
  check(nstrat, 1, "nstrat");
  check(ncluster, 1, "ncluster");
  check(nblock, 1, "nblock");
  check(nrmat, 1, "nrmat");
  check(method, 1, "method");
  check(sparsecalc, 1, "sparsecalc");
  check(toler, 1, "toler");
  check(eps, 1, "eps");
  {
    const double nn = *nused > 0 ? *nused : 0, nc = *ncluster > 0 ? *ncluster : 0;
    const double nyy = *ny == 3 ? 3 : 2;
    check(yy, nn * nyy, "yy");
    check(offset, nn, "offset");
    check(weights, nn, "weights");
    check(strata, *nstrat > 0 ? *nstrat : 0, "strata");
    check(sorts, nn * (nyy - 1), "sorts");
    check(findex, nn * nc, "findex");
    check(bsize, *nblock > 0 ? *nblock : 0, "bsize");
    check(means, *nvar > 0 ? *nvar : 0, "means");
    check(scale, *nvar > 0 ? *nvar : 0, "scale");
  }
  S->n = static_cast<int>(*nused);
  S->nvar = static_cast<int>(*nvar);
  S->ny = static_cast<int>(*ny);
  S->ncluster = static_cast<int>(*ncluster);
  S->nblock = static_cast<int>(*nblock);
  S->method = static_cast<int>(*method);
  S->sparsecalc = *sparsecalc == 1;
  S->toler = *toler;
  S->eps = *eps;
  int n = S->n;
  if (n < 1 || S->nvar < 0 || S->ncluster < 0 || S->nblock < 0 || *nrmat < 0 || *nstrat < 1)
    S_error("%s: invalid sizes", who);
  if (S->ny != 2 && S->ny != 3) S_error("%s: ny must be 2 or 3, not %ld", who, (long)*ny);
  int f = 0;
  long bds = 0;
  for (int k = 0; k < S->nblock; k++) {
    if (bsize[k] < 1) S_error("%s: block %d has size %ld, it must be at least 1", who, k + 1, (long)bsize[k]);
    S->bsize.push_back(static_cast<int>(bsize[k]));
    f += static_cast<int>(bsize[k]);
    bds += bsize[k] * (bsize[k] + 1) / 2;
  }
  S->f = f;
  S->bdsize = bds;
  S->nfrail = f + static_cast<int>(*nrmat);
  S->nvar3 = S->nfrail + S->nvar;
  int nfac = 0;
  for (long i = 0; i < static_cast<long>(n) * S->ncluster; i++) {
    if (findex[i] < 0) S_error("%s: negative coefficient number in findex", who);
    if (findex[i] + 1 > nfac) nfac = static_cast<int>(findex[i] + 1);
  }
  S->nfac = nfac;
  if (nfac < f || nfac > S->nfrail)
    S_error("%s: the grouping columns address %d coefficients, which must lie between the %d in blocks and the %d random ones",
            who, nfac, f, S->nfrail);
  for (int c = 1; c < S->ncluster; c++)
    for (int k = 0; k < n; k++)
      if (findex[static_cast<long>(c) * n + k] < f)
        S_error("%s: only the first grouping column may address coefficients in blocks", who);
  S->nx = S->nvar3 - nfac;
  int nvar3 = S->nvar3;
  check(covar2, static_cast<double>(nvar3 - nfac) * n, "covar2");
  check(fx, static_cast<double>(S->ncluster) * S->nfrail, "fx");
  // Strata and orders.
  long ns = *nstrat;
  for (long s = 0; s < ns; s++) {
    long prev = s ? strata[s - 1] : 0;
    if (strata[s] <= prev || strata[s] > n || (s == ns - 1 && strata[s] != n))
      S_error("%s: the strata ends must increase to %d", who, n);
    S->strata.push_back(static_cast<int>(strata[s]));
  }
  auto check_perm = [&](const s_int *p) {
    std::vector<char> seen(n, 0);
    for (int i = 0; i < n; i++) {
      if (p[i] < 0 || p[i] >= n || seen[p[i]]) S_error("%s: the sort indices are not a permutation of 0 to %d", who, n - 1);
      seen[p[i]] = 1;
    }
  };
  check_perm(sorts);
  if (S->ny == 3) check_perm(sorts + n);
  // Copy the data: right-censored in sort order, counting-process in place.
  int ncol = nvar3 - nfac;
  S->time.resize(n);
  S->weights.resize(n);
  S->offset.resize(n);
  S->status.resize(n);
  S->x.resize(static_cast<long>(ncol) * n);
  S->findex.resize(static_cast<long>(S->ncluster) * n);
  for (int i = 0; i < n; i++) {
    int k = S->ny == 2 ? static_cast<int>(sorts[i]) : i;
    double st = yy[static_cast<long>(S->ny - 1) * n + k];
    if (st != 0 && st != 1) S_error("%s: the status of observation %d is %g, not 0 or 1", who, k + 1, st);
    S->status[i] = static_cast<int>(st);
    S->time[i] = yy[static_cast<long>(S->ny - 2) * n + k];
    S->weights[i] = weights[k];
    S->offset[i] = offset[k];
    for (int e = 0; e < ncol; e++) S->x[static_cast<long>(e) * n + i] = covar2[static_cast<long>(e) * n + k];
    for (int c = 0; c < S->ncluster; c++)
      S->findex[static_cast<long>(c) * n + i] = static_cast<int>(findex[static_cast<long>(c) * n + k]);
  }
  if (S->ny == 3) {
    S->start.assign(yy, yy + n);
    for (int i = 0; i < n; i++)
      if (!(S->start[i] < S->time[i]))
        S_error("%s: observation %d starts at %g, not before its stop time %g", who, i + 1, S->start[i], S->time[i]);
    S->sort1.assign(sorts, sorts + n);
    S->sort2.assign(sorts + n, sorts + 2L * n);
  }
  // Processing order must give decreasing times within each stratum.
  for (int s = 0, b = 0; s < static_cast<int>(ns); b = S->strata[s++])
    for (int pos = b + 1; pos < S->strata[s]; pos++) {
      int k0 = S->order(pos - 1), k1 = S->order(pos);
      if (S->time[k1] > S->time[k0])
        S_error("%s: the sort order must give decreasing times within each stratum", who);
      if (S->ny == 3 && S->start[S->sort2[pos]] > S->start[S->sort2[pos - 1]])
        S_error("%s: the second sort order must give decreasing start times within each stratum", who);
    }
  S->fx.resize(static_cast<long>(S->ncluster) * S->nfrail);
  for (long i = 0; i < static_cast<long>(S->ncluster) * S->nfrail; i++) S->fx[i] = static_cast<double>(fx[i]);
  // Block positions.
  S->bstart.resize(f);
  S->bstop.resize(f);
  S->rowoff.resize(f);
  {
    int s = 0;
    long p = 0;
    for (int b : S->bsize) {
      for (int c = 0; c < b; c++) {
        S->bstart[s + c] = s;
        S->bstop[s + c] = s + b;
        S->rowoff[s + c] = p;
        p += b - c;
      }
      s += b;
    }
  }
  long total = bds + static_cast<long>(nvar3 - f) * nvar3;
  S->store.assign(total, 0);
  for (int r = f; r < nvar3; r++) S->dense.push_back(S->store.data() + bds + static_cast<long>(r - f) * nvar3);
  S->cmat.assign(static_cast<long>(nvar3 - f) * nvar3, 0);
  S->cmat2.assign(static_cast<long>(nvar3 - f) * nvar3, 0);
  S->a.assign(nvar3, 0);
  S->a2.assign(nvar3, 0);
  S->u.assign(nvar3, 0);
  S->oldbeta.assign(nvar3, 0);
  S->tmean.assign(nvar3 + S->ncluster, 0);
  S->itemp.assign(nvar3 + 1, 0);
  // Tied runs: count and mean weight at the last position of each run.
  S->ndeath.assign(n, 0);
  S->wtave.assign(n, 0);
  {
    int cnt = 0, istrat = 0, maxd = 0;
    double wsum = 0;
    for (int pos = 0; pos < n; pos++) {
      int k = S->order(pos);
      if (S->status[k]) {
        cnt++;
        wsum += S->weights[k];
      }
      bool last_of_stratum = pos + 1 == S->strata[istrat];
      if (last_of_stratum || S->time[S->order(pos + 1)] != S->time[k]) {
        S->ndeath[pos] = cnt;
        if (cnt > 0) S->wtave[pos] = wsum / cnt;
        if (cnt > maxd) maxd = cnt;
        cnt = 0;
        wsum = 0;
      }
      if (last_of_stratum) istrat++;
    }
    if (S->sparsecalc) S->dlist.reserve(maxd);
  }
  // Centre and scale the fixed effects; a constant column keeps scale 1 so
  // that it stays a zero column and its pivot drops it.
  for (int e = 0; e < S->nvar; e++) {
    double *col = S->x.data() + static_cast<long>(ncol - S->nvar + e) * n;
    double m = 0;
    for (int i = 0; i < n; i++) m += col[i];
    m /= n;
    double sc = 0;
    for (int i = 0; i < n; i++) {
      col[i] -= m;
      sc += std::fabs(col[i]);
    }
    sc /= n;
    if (sc == 0) sc = 1;
    for (int i = 0; i < n; i++) col[i] /= sc;
    means[e] = m;
    scale[e] = sc;
  }
  if (S->sparsecalc) {
    S->dlast.assign(nvar3, 0);
    S->dacc.assign(nvar3, 0);
    S->mark.assign(total, 0);
  }
  S->listed.assign(nvar3, 0);
  state = std::move(S);
}

void S_coxfit6b(s_int *iter, double *beta, double *loglik, double *blocks, double *rmat,
                double *hdet) {
  iterate("S_coxfit6b", 2, iter, beta, loglik, blocks, rmat, hdet);
}

void S_agfit6b(s_int *iter, double *beta, double *loglik, double *blocks, double *rmat,
               double *hdet) {
  iterate("S_agfit6b", 3, iter, beta, loglik, blocks, rmat, hdet);
}

void S_coxfit6c(double *u, double *fblocks, double *frmat, double *iblocks, double *irmat,
                s_int *rank, s_int * /*ny*/) {
  Cox6 &S = need_state("S_coxfit6c");
  std::unique_ptr<Cox6> hold = std::move(state);  // freed on every way out
  if (!S.have_factor) S_error("S_coxfit6c: no iteration has been run since S_coxfit6a");
  int nvar3 = S.nvar3;
  {
    const survival::ArgCheck check("S_coxfit6c");
    const double nd = static_cast<double>(nvar3 - S.f) * nvar3;
    check(u, nvar3, "u");
    check(fblocks, static_cast<double>(S.bdsize), "fblocks");
    check(frmat, nd, "frmat");
    check(iblocks, static_cast<double>(S.bdsize), "iblocks");
    check(irmat, nd, "irmat");
    check(rank, 1, "rank");
  }
  for (int j = 0; j < nvar3; j++) u[j] = S.u[j];
  int rk = 0;
  for (int j = 0; j < nvar3; j++)
    if (S.I(j, j) > 0) rk++;
  *rank = rk;
  long nd = static_cast<long>(nvar3 - S.f) * nvar3;
  std::memcpy(fblocks, S.store.data(), sizeof(double) * S.bdsize);
  std::memcpy(frmat, S.store.data() + S.bdsize, sizeof(double) * nd);
  S_chinv4(S.dense.empty() ? nullptr : S.dense.data(), nvar3, S.nblock, S.bsize.data(),
           S.store.data(), 1);
  std::memcpy(iblocks, S.store.data(), sizeof(double) * S.bdsize);
  std::memcpy(irmat, S.store.data() + S.bdsize, sizeof(double) * nd);
}

namespace {

void draws(const char *who, int want_ny, s_int *ndraw, double *beta, double *b, double *loglik,
           double *pen) {
  Cox6 &S = need_state(who);
  if (S.ny != want_ny)
    S_error("%s: the set-up was for %s data", who, S.ny == 3 ? "counting-process" : "right-censored");
  if (*ndraw < 1) return;
  if (!S.have_factor) S_error("%s: no iteration has been run since S_coxfit6a", who);
  int n = S.n, nfrail = S.nfrail;
  const survival::ArgCheck check(who);
  const double nd = static_cast<double>(*ndraw);
  check(beta, S.nvar3, "beta");
  check(b, nd * nfrail, "b");
  check(loglik, nd, "loglik");
  check(pen, nd, "pen");
  std::vector<double> eta(n);
  for (long i = 0; i < *ndraw; i++) {
    double *bi = b + i * nfrail;
    for (int k = 0; k < n; k++) eta[k] = eta_of(S, k, beta, bi);
    double lik = 0, denom = 0, e_denom = 0;
    int istrat = 0, sstart = 0, cursor = 0;
    for (int pos = 0; pos < n; pos++) {
      if (pos == sstart) {
        denom = e_denom = 0;
        cursor = pos;
      }
      int k = S.order(pos);
      double r = std::exp(eta[k]) * S.weights[k];
      denom += r;
      if (S.status[k]) {
        if (want_ny == 3)
          while (cursor < S.strata[istrat] && S.start[S.sort2[cursor]] >= S.time[k]) {
            int q = S.sort2[cursor++];
            denom -= std::exp(eta[q]) * S.weights[q];
          }
        lik += eta[k] * S.weights[k];
        e_denom += r;
      }
      int d = S.ndeath[pos];
      if (d > 0) {
        double wt = S.wtave[pos];
        if (S.method == 0 || d == 1) {
          lik -= d * wt * std::log(denom);
        } else {
          for (int h = 0; h < d; h++) lik -= wt * std::log(denom - static_cast<double>(h) / d * e_denom);
        }
        e_denom = 0;
      }
      if (pos + 1 == S.strata[istrat]) {
        sstart = pos + 1;
        istrat++;
      }
    }
    loglik[i] = lik;
    for (int l = 0; l < nfrail; l++) bi[l] -= beta[l];
    // D^(1/2) L' over the random part; the factor's dense rows are nvar3 apart.
    S_bdsmatrix_prod4(S.nvar3, S.nblock, S.bsize.data(), S.store.data(),
                      S.store.data() + S.bdsize, nfrail, bi);
    double s = 0;
    for (int l = 0; l < nfrail; l++) s += bi[l] * bi[l];
    pen[i] = s / 2;
  }
}

}  // namespace

void S_coxfit6d(s_int *ndraw, double *beta, double *b, double *loglik, double *pen) {
  draws("S_coxfit6d", 2, ndraw, beta, b, loglik, pen);
}

void S_agfit6d(s_int *ndraw, double *beta, double *b, double *loglik, double *pen) {
  draws("S_agfit6d", 3, ndraw, beta, b, loglik, pen);
}

}  // extern "C"
