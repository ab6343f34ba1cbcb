// Penalised Cox fits with frailty terms, in three steps each: set-up (_a)
// copies and centres the data and keeps it between calls, the iteration
// (_b) runs Newton-Raphson with penalties from S code (S_cox_callback) and
// the sparse-block Cholesky, and the finish (_c) gives the expected number
// of events of each observation and frees the state.
//
// Four variants share one engine: right-censored data sorted by the caller
// (S_coxfit4_*), right-censored data with sort indices (S_coxfit5_*), and
// the counting-process forms of both (S_agfit4_*, S_agfit5_*).  Every pass
// walks the observations in decreasing time within each stratum with
// running risk-set sums: the sorted variants derive that order from their
// data at set-up.  The frailty coefficients enter the information only
// through their diagonal and the cross terms with the ordinary covariates.
//
// The state belongs to a std::unique_ptr per variant: a second _a replaces
// (and frees) the first, _b or _c without _a is an error, and an error
// raised inside a callback frees the state on its way out.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include <cstdio>

#include "core/evaluator/errors.h"
#include "core/interface/arg_lengths.h"
#include "stats/survival/argcheck.h"
#include "stats/survival/survreg.h"

namespace {

constexpr int kB = 64;  // positions per block of the covariate store

struct PenCox {
  const char *name;      // prefix, for messages
  bool counting = false;  // (start, stop] data
  bool guard = false;     // halve when a linear predictor exceeds 20
  int n = 0, nvar = 0, nf = 0, method = 0, ptype = 0, pdiag = 0;
  // Centred covariates in walk order, in blocks of kB positions: block b
  // holds column k of its positions at b * kB * pp() + k * kB (columns p to
  // pp() - 1 zero, for sums four columns at a time).  The passes
  // stream through it; the sums over observations run a block at a time.
  std::unique_ptr<double[]> xb;
  std::vector<double> weights, offset, start, stop, eta, risk;
  std::vector<int> status, frail;  // frail 0-based
  // Walk order: positions of observations in decreasing (stop) time per
  // stratum, [sbeg[s], sbeg[s+1]) the positions of stratum s; for
  // counting-process data order2 has decreasing start times.
  std::vector<int> order, order2, sbeg;
  std::vector<int> orig;  // observation at each walk position (see walk_layout)
  // Right-censored tied deaths: at the position where they are handled,
  // their number and mean weight.
  std::vector<int> mark;
  std::vector<char> multi;  // in a run of more than one tied death
  std::vector<double> wtave;
  // Work of a pass.
  std::vector<double> a, a2, cmat, cmat2, tmean, oldbeta, upen, ipen;
  std::vector<s_int> zflag;
  double logpen = 0;
  // Work of the right-censored pass without frailty terms (moment_pass).
  std::vector<double> score, vwt, hmark, emark, tbuf, twt, vx, s2, sv, ud, t2, tv;
  bool sums2 = false;  // the covariate death sums a2, cmat2 hold values
  // Deferred frailty terms (see bring_up_to_date): running sums over the
  // event times of the stratum, each frailty's values of them when it was
  // last brought up to date, the frailties with deaths at the current time.
  double sum_w = 0, sum_1 = 0, sum_2 = 0;
  std::vector<double> sum_acc, last_w, last_1, last_2, last_acc;
  std::vector<int> flist;
  std::vector<char> listed;
  int nvar2() const { return nf + nvar; }
  // Covariate 0 of position i; covariate k is kB further on per k.
  const double *xpos(int i) const {
    return xb.get() + static_cast<size_t>(i / kB) * kB * pp() + i % kB;
  }
  int pp() const { return (nvar + 3) / 4 * 4; }
};

std::unique_ptr<PenCox> coxfit4, coxfit5, agfit4, agfit5;

PenCox &need_state(std::unique_ptr<PenCox> &st, const char *name) {
  if (!st) S_error("%s_a must be called before %s_b and %s_c", name, name, name);
  return *st;
}

// Copies the inputs common to every variant and centres the covariates.
void common_setup(PenCox &S, s_int n, s_int nvar, double *covar2, double *offset,
                  double *weights, double *means, s_int method, s_int ptype, s_int pdiag,
                  s_int nfrail, s_int *frail) {
  if (n < 0 || nvar < 0 || nfrail < 0) S_error("%s_a: negative size", S.name);
  S.n = static_cast<int>(n);
  S.nvar = static_cast<int>(nvar);
  S.nf = static_cast<int>(nfrail);
  S.method = static_cast<int>(method);
  S.ptype = static_cast<int>(ptype);
  S.pdiag = static_cast<int>(pdiag);
  S.weights.assign(weights, weights + n);
  S.offset.assign(offset, offset + n);
  // The means only: the centred copy is made in walk order once the order
  // is known (walk_layout).
  for (int k = 0; k < S.nvar; k++) {
    const double *c = covar2 + static_cast<size_t>(k) * S.n;
    double m = 0;
    for (int i = 0; i < S.n; i++) m += c[i];
    means[k] = S.n > 0 ? m / S.n : 0;
  }
  if (S.nf > 0) {
    S.frail.resize(n);
    for (long i = 0; i < n; i++) {
      if (frail[i] < 1 || frail[i] > nfrail)
        S_error("%s_a: frailty group %ld of observation %ld is not in 1 to %ld", S.name,
                (long)frail[i], i + 1, (long)nfrail);
      S.frail[i] = static_cast<int>(frail[i] - 1);
    }
  }
  int n2 = S.nvar2();
  S.a.assign(n2, 0);
  S.a2.assign(n2, 0);
  S.sum_acc.assign(S.nvar, 0);
  S.last_w.assign(S.nf, 0);
  S.last_1.assign(S.nf, 0);
  S.last_2.assign(S.nf, 0);
  S.last_acc.assign(static_cast<size_t>(S.nf) * S.nvar, 0);
  S.listed.assign(S.nf, 0);
  S.tmean.assign(n2, 0);
  S.oldbeta.assign(n2, 0);
  S.cmat.assign(static_cast<size_t>(S.nvar) * n2, 0);
  S.cmat2.assign(static_cast<size_t>(S.nvar) * n2, 0);
  size_t big = std::max<size_t>(S.nf, S.nvar);
  S.upen.assign(std::max<size_t>(big, 1), 0);
  S.ipen.assign(std::max<size_t>(
                    S.pdiag == 0 ? big : std::max<size_t>(S.nf, static_cast<size_t>(S.nvar) * S.nvar),
                    1),
                0);
  S.zflag.assign(std::max<size_t>(big, 2), 0);
}

void read_status(PenCox &S, const double *col) {
  S.status.resize(S.n);
  for (int i = 0; i < S.n; i++) {
    double v = col[i];
    if (v != 0 && v != 1)
      S_error("%s_a: the status of observation %d is %g, not 0 or 1", S.name, i + 1, v);
    S.status[i] = static_cast<int>(v);
  }
}

// Strata given as cumulative sizes (one past the last position of each).
void read_cumulative_strata(PenCox &S, const s_int *strata) {
  S.sbeg.assign(1, 0);
  const long room = S_arg_length(strata);
  while (S.sbeg.back() < S.n) {
    size_t s = S.sbeg.size() - 1;
    if (room >= 0 && static_cast<long>(s) >= room)
      S_error("%s_a: the %ld strata ends given stop at %d, before %d", S.name, room,
              S.sbeg.back(), S.n);
    s_int e = strata[s];
    if (e <= S.sbeg.back() || e > S.n)
      S_error("%s_a: stratum %ld ends at %ld, which does not follow %d or exceeds %d", S.name,
              (long)s + 1, (long)e, S.sbeg.back(), S.n);
    S.sbeg.push_back(static_cast<int>(e));
  }
}

void read_permutation(PenCox &S, const s_int *sort, std::vector<int> &out) {
  out.resize(S.n);
  std::vector<char> seen(S.n, 0);
  for (int j = 0; j < S.n; j++) {
    s_int p = sort[j];
    if (p < 0 || p >= S.n || seen[p])
      S_error("%s_a: the sort indices are not a permutation of 0 to %d", S.name, S.n - 1);
    seen[p] = 1;
    out[j] = static_cast<int>(p);
  }
}

// Strata from stratum-end flags of data sorted within strata: each
// stratum's observations, reversed (decreasing time).
void strata_from_flags(PenCox &S, const s_int *strata) {
  S.sbeg.assign(1, 0);
  S.order.resize(S.n);
  int b = 0;
  for (int i = 0; i < S.n; i++) {
    if (strata[i] == 1 || i == S.n - 1) {
      for (int k = i, j = b; k >= b; k--, j++) S.order[j] = k;
      b = i + 1;
      S.sbeg.push_back(b);
    }
  }
}

// Tied deaths of right-censored data: mark and mean weight at the last
// position (in the walk) of each run of equal times, counting its deaths.
void tied_runs(PenCox &S) {
  S.mark.assign(S.n, 0);
  S.multi.assign(S.n, 0);
  S.wtave.assign(S.n, 0);
  for (size_t s = 0; s + 1 < S.sbeg.size(); s++) {
    int j = S.sbeg[s], e = S.sbeg[s + 1];
    while (j < e) {
      int p = S.order[j];
      double t = S.stop[p];
      int deaths = 0, first = j, last = j;
      double wsum = 0;
      for (; j < e && S.stop[S.order[j]] == t; j++) {
        int q = S.order[j];
        if (S.status[q]) {
          deaths++;
          wsum += S.weights[q];
        }
        last = j;
      }
      if (deaths > 1)
        for (int k = first; k <= last; k++) S.multi[S.order[k]] = 1;
      if (deaths > 0) {
        S.mark[S.order[last]] = deaths;
        S.wtave[S.order[last]] = wsum / deaths;
      }
    }
  }
}

// Decreasing order of v within each stratum, for counting-process data.
void order_within(PenCox &S, const std::vector<double> &v, std::vector<int> &out) {
  for (size_t s = 0; s + 1 < S.sbeg.size(); s++)
    std::stable_sort(out.begin() + S.sbeg[s], out.begin() + S.sbeg[s + 1],
                     [&](int p, int q) { return v[p] > v[q]; });
}

void check_intervals(PenCox &S) {
  for (int i = 0; i < S.n; i++)
    if (!(S.start[i] < S.stop[i]))
      S_error("%s_a: observation %d starts at %g, not before its stop time %g", S.name, i + 1,
              S.start[i], S.stop[i]);
}

// Puts every per-observation array in walk order (position j holds the
// observation order[j]), with the covariates centred by `means` into rows
// of nvar: each pass then streams through memory instead of visiting rows
// at random.  order becomes the identity, order2 holds positions, and orig
// maps a position back to its observation for the outputs by observation.
template <class T>
void permute(std::vector<T> &v, const std::vector<int> &perm) {
  if (v.empty()) return;
  std::vector<T> out(perm.size());
  for (size_t j = 0; j < perm.size(); j++) out[j] = v[perm[j]];
  v.swap(out);
}

void walk_layout(PenCox &S, const double *covar2, const double *means) {
  S.orig = S.order;
  size_t nblock = (static_cast<size_t>(S.n) + kB - 1) / kB;
  // Every element is written once: the values, then zeros in the padding
  // columns and past the last position.
  size_t stride = static_cast<size_t>(kB) * S.pp();
  S.xb.reset(new double[nblock * stride]);
  double *xb = S.xb.get();
  for (int k = 0; k < S.nvar; k++) {
    const double *c = covar2 + static_cast<size_t>(k) * S.n;
    double m = means[k];
    for (int j = 0; j < S.n; j++)
      xb[static_cast<size_t>(j / kB) * stride + static_cast<size_t>(k) * kB + j % kB] = c[S.orig[j]] - m;
  }
  for (size_t b = 0; b < nblock; b++)
    std::fill(xb + b * stride + static_cast<size_t>(S.nvar) * kB, xb + (b + 1) * stride, 0.0);
  for (size_t j = S.n; j < nblock * kB; j++)
    for (int k = 0; k < S.nvar; k++) xb[(j / kB) * stride + static_cast<size_t>(k) * kB + j % kB] = 0;
  permute(S.weights, S.orig);
  permute(S.offset, S.orig);
  permute(S.start, S.orig);
  permute(S.stop, S.orig);
  permute(S.status, S.orig);
  permute(S.frail, S.orig);
  if (!S.order2.empty()) {
    std::vector<int> pos(S.n);
    for (int j = 0; j < S.n; j++) pos[S.orig[j]] = j;
    for (int &q : S.order2) q = pos[q];
  }
  std::iota(S.order.begin(), S.order.end(), 0);
}

// ---- one pass ----

struct PassOut {
  double *u, *fdiag;
  double **jmat;  // nvar rows of nvar2
};

// The frailty terms of the tied-death steps, deferred.  While neither a(g)
// nor the cross sums cmat(.)(g) of frailty g change and g has no death, each
// step (weight meanwt, denominator d2) adds -meanwt a/d2 to its score,
// a/d2 - a^2/d2^2 to its diagonal and meanwt (cmat/d2 - tmean(j) a/d2) to
// its cross term with covariate j; so sums of meanwt/d2, 1/d2, 1/d2^2 and
// meanwt tmean(j)/d2 carry them, and g's terms are added when its sums are
// about to change, when it has a death (then it is updated directly), and
// at the end of a stratum.  This keeps a pass O(events + changes) in the
// number of frailties instead of O(events x frailties).
void bring_up_to_date(PenCox &S, const PassOut &o, int g) {
  double a = S.a[g];
  if (a != 0) {
    double dw = S.sum_w - S.last_w[g];
    o.u[g] -= a * dw;
    o.fdiag[g] += a * (S.sum_1 - S.last_1[g]) - a * a * (S.sum_2 - S.last_2[g]);
    int n2 = S.nvar2();
    for (int j = 0; j < S.nvar; j++) {
      double c = S.cmat[static_cast<size_t>(j) * n2 + g];
      o.jmat[j][g] += c * dw - a * (S.sum_acc[j] - S.last_acc[static_cast<size_t>(g) * S.nvar + j]);
    }
  }
  S.last_w[g] = S.sum_w;
  S.last_1[g] = S.sum_1;
  S.last_2[g] = S.sum_2;
  for (int j = 0; j < S.nvar; j++) S.last_acc[static_cast<size_t>(g) * S.nvar + j] = S.sum_acc[j];
}

// Brings every frailty up to date and restarts the sums (end of a stratum).
void settle_frailties(PenCox &S, const PassOut &o) {
  for (int g = 0; g < S.nf; g++) bring_up_to_date(S, o, g);
  S.sum_w = S.sum_1 = S.sum_2 = 0;
  std::fill(S.sum_acc.begin(), S.sum_acc.end(), 0.0);
  std::fill(S.last_w.begin(), S.last_w.end(), 0.0);
  std::fill(S.last_1.begin(), S.last_1.end(), 0.0);
  std::fill(S.last_2.begin(), S.last_2.end(), 0.0);
  std::fill(S.last_acc.begin(), S.last_acc.end(), 0.0);
}

// Adds (sign +1) or removes (-1) observation p's terms in the risk sums.
void risk_terms(PenCox &S, int p, double sign, double &denom, std::vector<double> &a,
                std::vector<double> &cmat, bool frailty, bool info, const PassOut &o) {
  int nf = frailty ? S.nf : 0, n2 = S.nvar2();
  double r = sign * S.risk[p];
  denom += r;
  if (!info) return;
  if (nf > 0) {
    bring_up_to_date(S, o, S.frail[p]);
    a[S.frail[p]] += r;
  }
  const double *xp = S.xpos(p);
  for (int j = 0; j < S.nvar; j++) {
    double xj = xp[j * kB], rx = r * xj;
    a[S.nf + j] += rx;
    double *row = cmat.data() + static_cast<size_t>(j) * n2;
    if (nf > 0) row[S.frail[p]] += rx;
    double *rowx = row + S.nf;
    for (int l = 0; l <= j; l++) rowx[l] += rx * xp[l * kB];
  }
}

void clear(std::vector<double> &v) { std::fill(v.begin(), v.end(), 0.0); }

// The Efron (or Breslow) terms of d tied deaths with death sums a2, cmat2.
void tied_terms(PenCox &S, int d, double meanwt, double denom, double e_denom, double &loglik,
                const PassOut &o, bool frailty, bool info) {
  int n2 = S.nvar2(), nf = S.nf;
  bool fr = frailty && nf > 0;
  for (int i = 0; i < d; i++) {
    double temp = S.method * static_cast<double>(i) / d;
    double d2 = denom - temp * e_denom;
    loglik -= meanwt * std::log(d2);
    if (!info) continue;
    // The death sums a2, cmat2 only enter Efron steps after the first.
    double inv = 1 / d2;
    for (int c = nf; c < n2; c++) {  // covariates
      double tc = (temp == 0 ? S.a[c] : S.a[c] - temp * S.a2[c]) * inv;
      S.tmean[c] = tc;
      o.u[c] -= meanwt * tc;
      int ip = c - nf;
      const double *cm = S.cmat.data() + static_cast<size_t>(ip) * n2;
      const double *cm2 = S.cmat2.data() + static_cast<size_t>(ip) * n2;
      const double *tm = S.tmean.data();
      double *jr = o.jmat[ip];
      if (temp == 0)
        for (int cp = nf; cp <= c; cp++) jr[cp] += meanwt * (cm[cp] * inv - tc * tm[cp]);
      else
        for (int cp = nf; cp <= c; cp++)
          jr[cp] += meanwt * ((cm[cp] - temp * cm2[cp]) * inv - tc * tm[cp]);
    }
    if (!fr) continue;
    S.sum_w += meanwt / d2;  // the frailties without a death, deferred
    S.sum_1 += 1 / d2;
    S.sum_2 += 1 / (d2 * d2);
    for (int j = 0; j < S.nvar; j++) S.sum_acc[j] += meanwt * S.tmean[nf + j] / d2;
    for (int g : S.flist) {  // those with a death, directly
      double tg = (S.a[g] - temp * S.a2[g]) / d2;
      o.u[g] -= meanwt * tg;
      o.fdiag[g] += tg * (1 - tg);
      for (int j = 0; j < S.nvar; j++) {
        size_t at = static_cast<size_t>(j) * n2 + g;
        o.jmat[j][g] += meanwt * ((S.cmat[at] - temp * S.cmat2[at]) / d2 - S.tmean[nf + j] * tg);
      }
    }
  }
  if (fr && info)  // their terms of this time are in: up to date now
    for (int g : S.flist) {
      S.last_w[g] = S.sum_w;
      S.last_1[g] = S.sum_1;
      S.last_2[g] = S.sum_2;
      for (int j = 0; j < S.nvar; j++) S.last_acc[static_cast<size_t>(g) * S.nvar + j] = S.sum_acc[j];
    }
}

// A death's own terms: the score, w * eta and, when sums2 (an Efron step
// of tied deaths will use them), the death sums.
void death_terms(PenCox &S, int p, double &e_denom, double &wsum, double &loglik,
                 const PassOut &o, bool frailty, bool info, bool sums2) {
  double w = S.weights[p];
  e_denom += S.risk[p];
  wsum += w;
  loglik += w * S.eta[p];
  if (!info) return;
  int n2 = S.nvar2();
  double r = S.risk[p];
  if (frailty && S.nf > 0) {
    int g = S.frail[p];
    if (sums2) S.a2[g] += r;
    o.u[g] += w;
    if (!S.listed[g]) {
      S.listed[g] = 1;
      S.flist.push_back(g);
    }
  }
  const double *xp = S.xpos(p);
  for (int j = 0; j < S.nvar; j++) o.u[S.nf + j] += w * xp[j * kB];
  if (!sums2) return;
  S.sums2 = true;
  for (int j = 0; j < S.nvar; j++) {
    double xj = xp[j * kB];
    S.a2[S.nf + j] += r * xj;
    double *row = S.cmat2.data() + static_cast<size_t>(j) * n2;
    if (frailty && S.nf > 0) row[S.frail[p]] += r * xj;
    for (int l = 0; l <= j; l++) row[S.nf + l] += r * xj * xp[l * kB];
  }
}

// Clears the death sums: the covariate part, and the frailties listed.
void clear_death_sums(PenCox &S) {
  int n2 = S.nvar2(), nf = S.nf;
  if (S.sums2) {
    std::fill(S.a2.begin() + nf, S.a2.end(), 0.0);
    for (int j = 0; j < S.nvar; j++) {
      double *row = S.cmat2.data() + static_cast<size_t>(j) * n2;
      std::fill(row + nf, row + n2, 0.0);
      for (int g : S.flist) row[g] = 0;
    }
    S.sums2 = false;
  }
  for (int g : S.flist) {
    S.a2[g] = 0;
    S.listed[g] = 0;
  }
  S.flist.clear();
}

// ---- the right-censored pass without frailty terms ----
//
// With d2 the denominator of an event step (weight meanwt, Efron fraction
// temp) and tm = (a - temp a2) / d2 its mean, the information is
//   sum over steps of meanwt ((cmat - temp cmat2) / d2 - tm tm')
//   = sum over positions j of v_j x_j x_j' - sum over steps of meanwt tm tm',
// v_j = r_j (sum of meanwt / d2 over the steps whose risk set holds j, less
// meanwt temp / d2 over its own step's when j is one of its tied deaths),
// and the score is sum over deaths of w x less sum over positions of
// v_j x_j.  So one walk forms the denominators, the means and the
// log-likelihood (in the same order as the general pass), a walk back forms
// v, and the sums over positions run a block at a time, lane-parallel.

// Four lanes; the sums of a block run in eight lanes (two of these) and are
// added up in a fixed order, so the result does not depend on the machine.
typedef double v4d __attribute__((vector_size(32)));
typedef double v4du __attribute__((vector_size(32), aligned(8)));  // at any double
[[gnu::always_inline]] inline const v4du &load4(const double *p) {
  return *reinterpret_cast<const v4du *>(p);
}
[[gnu::always_inline]] inline double lane_sum(const v4d &a, const v4d &b) {
  return ((a[0] + a[1]) + (a[2] + a[3])) + ((b[0] + b[1]) + (b[2] + b[3]));
}

// Over one block of kB positions (column k of X at k * kB, pp columns, the
// ones beyond p zero): adds sum_i v_i X_k,i to sv[k] and sum_i v_i X_k,i X_l,i
// to s2[k * pp + l] for l < p, l <= k (and for some l > k, unused).  vx is
// work of pp * kB.  Four column pairs at a time, for independent sums.
[[gnu::always_inline]] inline void block_moments_impl(const double *X, const double *v, int p,
                                                      int pp, double *vx, double *sv,
                                                      double *s2) {
  for (int k = 0; k < pp; k++) {
    const double *c = X + static_cast<size_t>(k) * kB;
    double *d = vx + static_cast<size_t>(k) * kB;
    for (int i = 0; i < kB; i += 4) {
      *reinterpret_cast<v4du *>(d + i) = load4(v + i) * load4(c + i);
    }
  }
  for (int k = 0; k < p; k += 4) {  // sv, four columns at a time
    v4d a[4][2] = {};
    for (int i = 0; i < kB; i += 8)
      for (int q = 0; q < 4; q++) {
        const double *d = vx + static_cast<size_t>(k + q) * kB + i;
        a[q][0] += load4(d);
        a[q][1] += load4(d + 4);
      }
    for (int q = 0; q < 4 && k + q < p; q++) sv[k + q] += lane_sum(a[q][0], a[q][1]);
  }
  for (int k = 0; k < p; k++) {
    const double *d = vx + static_cast<size_t>(k) * kB;
    for (int l = 0; l <= k; l += 4) {
      const double *c = X + static_cast<size_t>(l) * kB;
      v4d a[4][2] = {};
      for (int i = 0; i < kB; i += 8) {
        v4d d0 = load4(d + i), d1 = load4(d + i + 4);
        for (int q = 0; q < 4; q++) {
          a[q][0] += d0 * load4(c + q * kB + i);
          a[q][1] += d1 * load4(c + q * kB + i + 4);
        }
      }
      double *out = s2 + static_cast<size_t>(k) * pp + l;
      for (int q = 0; q < 4; q++) out[q] += lane_sum(a[q][0], a[q][1]);
    }
  }
}

// The same arithmetic with wider registers where the machine has them.
[[gnu::target("avx2")]] void block_moments_avx2(const double *X, const double *v, int p, int pp,
                                                double *vx, double *sv, double *s2) {
  block_moments_impl(X, v, p, pp, vx, sv, s2);
}
void block_moments_plain(const double *X, const double *v, int p, int pp, double *vx, double *sv,
                         double *s2) {
  block_moments_impl(X, v, p, pp, vx, sv, s2);
}
void block_moments(const double *X, const double *v, int p, int pp, double *vx, double *sv,
                   double *s2) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2)
    block_moments_avx2(X, v, p, pp, vx, sv, s2);
  else
    block_moments_plain(X, v, p, pp, vx, sv, s2);
}

void moment_work(PenCox &S) {
  size_t p = S.nvar, npad = (static_cast<size_t>(S.n) + kB - 1) / kB * kB;
  if (S.hmark.size() == static_cast<size_t>(S.n) && S.vwt.size() == npad) return;
  S.vwt.assign(npad, 0);  // zero beyond n: the padding of the last block
  S.hmark.assign(S.n, 0);
  S.emark.assign(S.n, 0);
  size_t pp = S.pp();
  S.tbuf.assign(pp * kB, 0);
  S.twt.assign(kB, 0);
  S.vx.assign(pp * kB, 0);
  S.s2.assign(pp * pp, 0);
  S.sv.assign(pp, 0);
  S.ud.assign(p, 0);
  S.t2.assign(pp * pp, 0);
  S.tv.assign(pp, 0);
}

double moment_pass(PenCox &S, const PassOut &o, bool info) {
  int p = S.nvar, pp = S.pp(), nf = S.nf;
  for (int i = 0; i < S.n; i++) {
    S.score[i] = std::exp(S.eta[i]);
    S.risk[i] = S.score[i] * S.weights[i];
  }
  moment_work(S);
  std::fill(S.ud.begin(), S.ud.end(), 0.0);
  std::fill(S.t2.begin(), S.t2.end(), 0.0);
  double *t2 = S.t2.data();
  double *a = S.a.data() + nf, *a2 = S.a2.data() + nf;
  int nt = 0;  // rows of means in tbuf
  auto flush = [&](int rows) {
    for (int i = rows; i < kB; i++) {
      S.twt[i] = 0;
      for (int k = 0; k < p; k++) S.tbuf[static_cast<size_t>(k) * kB + i] = 0;
    }
    block_moments(S.tbuf.data(), S.twt.data(), p, pp, S.vx.data(), S.tv.data(), t2);
  };
  double loglik = 0;
  for (size_t s = 0; s + 1 < S.sbeg.size(); s++) {
    int b = S.sbeg[s], e = S.sbeg[s + 1];
    double denom = 0, e_denom = 0;
    std::fill(a, a + p, 0.0);
    std::fill(a2, a2 + p, 0.0);
    for (int j = b; j < e; j++) {
      double r = S.risk[j];
      denom += r;
      const double *xp = S.xpos(j);
      if (info)
        for (int k = 0; k < p; k++) a[k] += r * xp[k * kB];
      if (S.status[j]) {
        double w = S.weights[j];
        e_denom += r;
        loglik += w * S.eta[j];
        if (info) {
          for (int k = 0; k < p; k++) S.ud[k] += w * xp[k * kB];
          if (S.method != 0 && S.multi[j])
            for (int k = 0; k < p; k++) a2[k] += r * xp[k * kB];
        }
      }
      int d = S.mark[j];
      if (d == 0) continue;
      double meanwt = S.wtave[j], hs = 0, es = 0;
      for (int i = 0; i < d; i++) {
        double temp = S.method * static_cast<double>(i) / d;
        double d2 = denom - temp * e_denom;
        loglik -= meanwt * std::log(d2);
        if (!info) continue;
        double inv = 1 / d2;
        for (int k = 0; k < p; k++)
          S.tbuf[static_cast<size_t>(k) * kB + nt] = (temp == 0 ? a[k] : a[k] - temp * a2[k]) * inv;
        S.twt[nt] = meanwt;
        hs += meanwt * inv;
        es += meanwt * temp * inv;
        if (++nt == kB) {
          flush(nt);
          nt = 0;
        }
      }
      S.hmark[j] = hs;
      S.emark[j] = es;
      e_denom = 0;
      if (S.method != 0 && d > 1) std::fill(a2, a2 + p, 0.0);
    }
  }
  if (!info) return loglik;
  if (nt > 0) flush(nt);
  // v, walking back: the steps at or after a position are those whose risk
  // set holds it.
  for (size_t s = 0; s + 1 < S.sbeg.size(); s++) {
    int b = S.sbeg[s], e = S.sbeg[s + 1];
    double c = 0, eadj = 0;
    for (int j = e - 1; j >= b; j--) {
      if (S.mark[j] > 0) {
        c += S.hmark[j];
        eadj = S.emark[j];
      }
      double cj = S.method != 0 && S.status[j] && S.multi[j] ? c - eadj : c;
      S.vwt[j] = S.risk[j] * cj;
    }
  }
  std::fill(S.sv.begin(), S.sv.end(), 0.0);
  std::fill(S.s2.begin(), S.s2.end(), 0.0);
  for (int b0 = 0; p > 0 && b0 < S.n; b0 += kB)
    block_moments(S.xpos(b0), S.vwt.data() + b0, p, pp, S.vx.data(), S.sv.data(), S.s2.data());
  for (int k = 0; k < p; k++) {
    o.u[nf + k] += S.ud[k] - S.sv[k];
    for (int l = 0; l <= k; l++)
      o.jmat[k][nf + l] += S.s2[static_cast<size_t>(k) * pp + l] - t2[static_cast<size_t>(k) * pp + l];
  }
  return loglik;
}

// The log partial likelihood at the current eta (in S.eta) with its score
// and, when info, the information into o.  frailty: include the frailty
// terms (the set-up step leaves them out).
double partial_lik(PenCox &S, const PassOut &o, bool frailty, bool info) {
  if (!S.counting && !(frailty && S.nf > 0)) return moment_pass(S, o, info);
  int n2 = S.nvar2();
  for (int i = 0; i < S.n; i++) {
    S.score[i] = std::exp(S.eta[i]);
    S.risk[i] = S.score[i] * S.weights[i];
  }
  double loglik = 0;
  bool defer = info && frailty && S.nf > 0;
  for (size_t s = 0; s + 1 < S.sbeg.size(); s++) {
    int b = S.sbeg[s], e = S.sbeg[s + 1];
    double denom = 0;
    if (defer) settle_frailties(S, o);  // the previous stratum's frailty terms
    clear(S.a);
    clear(S.cmat);
    clear_death_sums(S);
    if (!S.counting) {
      double e_denom = 0, wsum = 0;
      for (int j = b; j < e; j++) {
        int p = S.order[j];
        risk_terms(S, p, 1, denom, S.a, S.cmat, frailty, info, o);
        if (S.status[p])
          death_terms(S, p, e_denom, wsum, loglik, o, frailty, info, S.multi[p] && S.method != 0);
        if (S.mark[p] > 0) {
          tied_terms(S, S.mark[p], S.wtave[p], denom, e_denom, loglik, o, frailty, info);
          e_denom = wsum = 0;
          clear_death_sums(S);
        }
      }
      continue;
    }
    int person = b, cursor = b;
    while (person < e) {
      int p = S.order[person];
      if (!S.status[p]) {
        risk_terms(S, p, 1, denom, S.a, S.cmat, frailty, info, o);
        person++;
        continue;
      }
      double time = S.stop[p];
      while (cursor < e && S.start[S.order2[cursor]] >= time) {
        risk_terms(S, S.order2[cursor], -1, denom, S.a, S.cmat, frailty, info, o);
        cursor++;
      }
      double e_denom = 0, wsum = 0;
      int d = 0;
      clear_death_sums(S);
      for (; person < e && S.stop[S.order[person]] >= time; person++) {
        int q = S.order[person];
        risk_terms(S, q, 1, denom, S.a, S.cmat, frailty, info, o);
        if (S.status[q]) {
          death_terms(S, q, e_denom, wsum, loglik, o, frailty, info, S.method != 0);
          d++;
        }
      }
      tied_terms(S, d, wsum / d, denom, e_denom, loglik, o, frailty, info);
    }
  }
  (void)n2;
  if (defer) settle_frailties(S, o);
  return loglik;
}

// eta = offset (+ the frailty's fbeta) + x beta, a block of positions at a
// time; each sum is formed in that order.  Returns whether the guard is on
// and some predictor exceeds 20.
bool linear_predictors(PenCox &S, const double *beta, const double *fbeta) {
  bool big = false;
  for (int b0 = 0; b0 < S.n; b0 += kB) {
    int m = std::min(kB, S.n - b0);
    double *e = S.eta.data() + b0;
    for (int i = 0; i < m; i++) e[i] = S.offset[b0 + i];
    if (fbeta)
      for (int i = 0; i < m; i++) e[i] += fbeta[S.frail[b0 + i]];
    const double *X = S.xpos(b0);
    for (int k = 0; k < S.nvar; k++) {
      double bk = beta[k];
      const double *c = X + static_cast<size_t>(k) * kB;
      for (int i = 0; i < m; i++) e[i] += bk * c[i];
    }
    if (S.guard)
      for (int i = 0; i < m; i++) big |= e[i] > 20;
  }
  return big;
}

// The linear predictors at (fbeta, beta).  With the guard, a predictor
// above 20 halves the step towards oldbeta and starts again, at most 30
// times; returns false when the predictors are still too large then.
bool compute_eta(PenCox &S, double *beta, double *fbeta, bool &halved) {
  int nf = S.nf;
  for (int tries = 0;; tries++) {
    bool big = linear_predictors(S, beta, nf > 0 ? fbeta : nullptr);
    if (!big) return true;
    if (tries >= 30) return false;
    for (int j = 0; j < S.nvar; j++) beta[j] = (S.oldbeta[nf + j] + beta[j]) / 2;
    for (int g = 0; g < nf; g++) fbeta[g] = (S.oldbeta[g] + fbeta[g]) / 2;
    halved = true;
  }
}

// The penalty set must have been registered for the fit's coefficients:
// the callback copies that many values into the fit's arrays.
void check_set(int which, int count) {
  long len = vorel_coxcall_length(which);
  if (len != count)
    S_error("The penalty expression of set %d was registered for %ld coefficients, the fit has %d",
            which, len, count);
}

// One pass of the iteration: likelihood, score and information at
// (fbeta, beta) with both penalties, factored by S_cholesky3.
double full_pass(PenCox &S, double *beta, double *fbeta, const PassOut &o, double tolerch,
                 s_int *flag) {
  int nf = S.nf, n2 = S.nvar2();
  for (int g = 0; g < nf; g++) o.fdiag[g] = 0;
  for (int c = 0; c < n2; c++) o.u[c] = 0;
  for (int i = 0; i < S.nvar; i++)
    for (int c = 0; c < n2; c++) o.jmat[i][c] = 0;
  double loglik = partial_lik(S, o, true, true);
  if (nf > 0 && (S.ptype == 1 || S.ptype == 3)) {
    check_set(1, nf);
    S_cox_callback_room(1, 0);
    S_cox_callback(1, fbeta, S.upen.data(), S.ipen.data(), &S.logpen, S.zflag.data());
    if (S.zflag[0] == 1) {
      for (int g = 0; g < nf; g++) {
        o.u[g] = 0;
        o.fdiag[g] = 1;
        for (int i = 0; i < S.nvar; i++) o.jmat[i][g] = 0;
      }
    } else {
      for (int g = 0; g < nf; g++) {
        o.u[g] += S.upen[g];
        o.fdiag[g] += S.ipen[g];
      }
      loglik += S.logpen;
    }
  }
  if (S.nvar > 0 && (S.ptype == 2 || S.ptype == 3)) {
    check_set(2, S.nvar);
    S_cox_callback_room(2, S.pdiag != 0);
    S_cox_callback(2, beta, S.upen.data(), S.ipen.data(), &S.logpen, S.zflag.data());
    loglik += S.logpen;
    for (int i = 0; i < S.nvar; i++) {
      o.u[nf + i] += S.upen[i];
      if (S.pdiag == 0)
        o.jmat[i][nf + i] += S.ipen[i];
      else
        for (int j = 0; j < S.nvar; j++) o.jmat[i][nf + j] += S.ipen[static_cast<size_t>(i) * S.nvar + j];
    }
    for (int i = 0; i < S.nvar; i++) {
      if (S.zflag[i] != 1) continue;
      o.u[nf + i] = 0;
      for (int j = 0; j < i; j++) o.jmat[i][nf + j] = 0;
      o.jmat[i][nf + i] = 1;
    }
  }
  *flag = S_cholesky3(o.jmat, n2, nf, o.fdiag, tolerch);
  return loglik;
}

// imat gets the factor L, jmat L^-1, fdiag D^-1 (unit diagonals, zeros to
// the right of them in the dense block).
void finish_factor(PenCox &S, const PassOut &o, double **imat) {
  int nf = S.nf, n2 = S.nvar2();
  for (int i = 0; i < S.nvar; i++)
    for (int c = 0; c < n2; c++) imat[i][c] = o.jmat[i][c];
  S_chinv3(o.jmat, n2, nf, o.fdiag);
  for (int c = nf; c < n2; c++) {
    int i = c - nf;
    o.fdiag[c] = o.jmat[i][c];
    o.jmat[i][c] = imat[i][c] = 1;
    for (int cp = c + 1; cp < n2; cp++) o.jmat[i][cp] = imat[i][cp] = 0;
  }
}

// Row pointers over a caller's nvar x nvar2 array (rows of nvar2).
std::vector<double *> rows_of(double *base, int nrow, int ncol) {
  std::vector<double *> r(nrow > 0 ? nrow : 1, nullptr);
  for (int i = 0; i < nrow; i++) r[i] = base + static_cast<size_t>(i) * ncol;
  return r;
}

// The set-up likelihood: frailty left out, the set-2 penalty added; the
// right-censored variants also give the score of the ordinary coefficients.
void setup_likelihood(PenCox &S, double *beta, double *u, double *loglik) {
  S.eta.assign(S.n, 0);
  S.risk.assign(S.n, 0);
  S.score.assign(S.n, 0);
  linear_predictors(S, beta, nullptr);
  int n2 = S.nvar2();
  std::vector<double> uu(n2, 0), fd(std::max(S.nf, 1), 0), jm(static_cast<size_t>(S.nvar) * n2, 0);
  auto jr = rows_of(jm.data(), S.nvar, n2);
  PassOut o{uu.data(), fd.data(), jr.data()};
  *loglik = partial_lik(S, o, false, !S.counting);
  if (!S.counting)
    for (int k = 0; k < S.nvar; k++) u[k] = uu[S.nf + k];
  if (S.nvar > 0 && (S.ptype == 2 || S.ptype == 3)) {
    check_set(2, S.nvar);
    S_cox_callback_room(2, S.pdiag != 0);
    S_cox_callback(2, beta, S.upen.data(), S.ipen.data(), &S.logpen, S.zflag.data());
    *loglik += S.logpen;
  }
}

// The Newton-Raphson iteration shared by every _b.
void iterate(PenCox &S, s_int *maxiter, double *beta, double *u, double *imat, double *jmat,
             double *loglik, s_int *flag, double eps, double tolerch, double *fbeta,
             double *fdiag) {
  int nf = S.nf, n2 = S.nvar2();
  auto jr = rows_of(jmat, S.nvar, n2);
  auto ir = rows_of(imat, S.nvar, n2);
  PassOut o{u, fdiag, jr.data()};
  for (int g = 0; g < nf; g++) S.oldbeta[g] = fbeta[g];
  for (int j = 0; j < S.nvar; j++) S.oldbeta[nf + j] = beta[j];
  bool halving = false;
  double newlk = *loglik;
  s_int iter;
  for (iter = 0; iter <= *maxiter; iter++) {
    if (!compute_eta(S, beta, fbeta, halving)) {
      // The last accepted coefficients themselves give a predictor above
      // 20: end there, as at the iteration limit.
      for (int g = 0; g < nf; g++) fbeta[g] = S.oldbeta[g];
      for (int j = 0; j < S.nvar; j++) beta[j] = S.oldbeta[nf + j];
      bool dummy = false;
      bool save = S.guard;
      S.guard = false;
      compute_eta(S, beta, fbeta, dummy);
      S.guard = save;
      newlk = full_pass(S, beta, fbeta, o, tolerch, flag);
      break;
    }
    newlk = full_pass(S, beta, fbeta, o, tolerch, flag);
    if (std::fabs(1 - *loglik / newlk) <= eps) {
      *loglik = newlk;
      finish_factor(S, o, ir.data());
      if (halving) *flag = 1000;
      *maxiter = iter;
      return;
    }
    if (iter == *maxiter) break;
    if (iter > 0 && newlk < *loglik) {
      for (int j = 0; j < S.nvar; j++) beta[j] = (S.oldbeta[nf + j] + beta[j]) / 2;
      for (int g = 0; g < nf; g++) fbeta[g] = (S.oldbeta[g] + fbeta[g]) / 2;
      halving = true;
    } else {
      *loglik = newlk;
      S_chsolve3(o.jmat, n2, nf, fdiag, u);
      for (int g = 0; g < nf; g++) {
        S.oldbeta[g] = fbeta[g];
        fbeta[g] += u[g];
      }
      for (int j = 0; j < S.nvar; j++) {
        S.oldbeta[nf + j] = beta[j];
        beta[j] += u[nf + j];
      }
      halving = false;
    }
  }
  if (*maxiter < 0) return;
  *loglik = newlk;
  finish_factor(S, o, ir.data());
  *flag = 1000;
}

// Expected events of each observation at the last pass's predictors: its
// risk score times the hazard increments of the event times in (start,
// stop], its own event time's in the Efron form.
void expected(PenCox &S, double *expect, bool add) {
  if (!add)
    for (int i = 0; i < S.n; i++) expect[i] = 0;
  // The last pass left the risk scores of the current predictors.
  const std::vector<double> &score = S.score;
  for (size_t s = 0; s + 1 < S.sbeg.size(); s++) {
    int b = S.sbeg[s], e = S.sbeg[s + 1];
    // event times of the stratum, decreasing, with their increments
    std::vector<double> times, hinc, einc;
    double denom = 0;
    int person = b, cursor = b;
    while (person < e) {
      int p = S.order[person];
      if (!S.status[p]) {
        denom += S.risk[p];
        person++;
        continue;
      }
      double time = S.stop[p];
      if (S.counting)
        while (cursor < e && S.start[S.order2[cursor]] >= time) denom -= S.risk[S.order2[cursor++]];
      double e_denom = 0, wsum = 0;
      int d = 0;
      for (; person < e && S.stop[S.order[person]] >= time; person++) {
        int q = S.order[person];
        denom += S.risk[q];
        if (S.status[q]) {
          e_denom += S.risk[q];
          wsum += S.weights[q];
          d++;
        }
      }
      double meanwt = wsum / d, h = 0, ef = 0;
      for (int i = 0; i < d; i++) {
        double t = S.method * static_cast<double>(i) / d;
        double d2 = denom - t * e_denom;
        h += meanwt / d2;
        ef += (1 - t) * meanwt / d2;
      }
      times.push_back(time);
      hinc.push_back(h);
      einc.push_back(ef);
    }
    // cumulative sums from the earliest time: cum[k] = sum of increments at
    // times[k..end] (times decreasing, so these are the times <= times[k])
    size_t m = times.size();
    std::vector<double> cum(m + 1, 0);
    for (size_t k = m; k-- > 0;) cum[k] = cum[k + 1] + hinc[k];
    // hazard over times <= t: index of the first time <= t
    auto upto = [&](double t) {
      size_t k = std::partition_point(times.begin(), times.end(), [&](double v) { return v > t; }) -
                 times.begin();
      return cum[k];
    };
    // The walk has decreasing stop times: the first event time not after
    // each one moves forward.
    size_t k = 0;
    for (int j = b; j < e; j++) {
      int p = S.order[j];
      while (k < m && times[k] > S.stop[p]) k++;
      double H = cum[k];
      if (S.counting) H -= upto(S.start[p]);
      if (S.status[p]) H += einc[k] - hinc[k];
      expect[S.orig[p]] += score[p] * H;
    }
  }
}

// Runs f, freeing the variant's state when an error unwinds through it.
template <class F>
void guarded(std::unique_ptr<PenCox> &st, F f) {
  try {
    f();
  } catch (...) {
    st.reset();
    throw;
  }
}

std::unique_ptr<PenCox> &fresh(std::unique_ptr<PenCox> &st, const char *name, bool counting,
                               bool guard) {
  st = std::make_unique<PenCox>();
  st->name = name;
  st->counting = counting;
  st->guard = guard;
  return st;
}

// The lengths of the set-up call's vectors: ny columns of yy, the
// covariates, offsets, weights, frailty groups, the means, beta and (for
// the right-censored variants) u, and sorts columns of sort indices.
void check_setup(const char *name, s_int *nused, s_int *nvar, int ny, double *yy,
                 double *covar2, double *offset, double *weights, s_int *strata, bool flags,
                 s_int *sort, int sorts, double *means, double *beta, double *u,
                 double *loglik, s_int *method, s_int *ptype, s_int *pdiag, s_int *nfrail,
                 s_int *frail) {
  char who[32];
  std::snprintf(who, sizeof who, "%s_a", name);
  const survival::ArgCheck check(who);
  const double n = check.size(nused, "nused"), p = check.size(nvar, "nvar");
  check(yy, ny * n, "yy");
  check(covar2, n * p, "covar2");
  check(offset, n, "offset");
  check(weights, n, "weights");
  if (flags) check(strata, n, "strata");
  if (sorts > 0) check(sort, sorts * n, "sort");
  check(means, p, "means");
  check(beta, p, "beta");
  if (u) check(u, p, "u");
  check(loglik, 1, "loglik");
  check(method, 1, "method");
  check(ptype, 1, "ptype");
  check(pdiag, 1, "pdiag");
  if (check.size(nfrail, "nfrail") > 0) check(frail, n, "frail");
}

// The second call of a variant: checks the frailty count against the
// set-up, then iterates.
void step_b(std::unique_ptr<PenCox> &st, const char *name, s_int nfrail, s_int *maxiter,
            double *beta, double *u, double *imat, double *jmat, double *loglik, s_int *flag,
            double eps, double tolerch, double *fbeta, double *fdiag) {
  PenCox &S = need_state(st, name);
  if (nfrail != S.nf)
    S_error("%s_b: nfrail %ld differs from the set-up's %d", name, (long)nfrail, S.nf);
  char who[32];
  std::snprintf(who, sizeof who, "%s_b", name);
  const survival::ArgCheck check(who);
  const double p = S.nvar, p2 = S.nvar2();
  check(maxiter, 1, "maxiter");
  check(beta, p, "beta");
  check(u, p2, "u");
  check(imat, p * p2, "imat");
  check(jmat, p * p2, "jmat");
  check(loglik, 1, "loglik");
  check(flag, 1, "flag");
  check(fbeta, S.nf, "fbeta");
  check(fdiag, p2, "fdiag");
  guarded(st, [&] {
    iterate(S, maxiter, beta, u, imat, jmat, loglik, flag, eps, tolerch, fbeta, fdiag);
  });
}

// The third call: the expected events, then the state is freed.
void step_c(std::unique_ptr<PenCox> &st, const char *name, double *expect, bool counting) {
  PenCox &S = need_state(st, name);
  char who[32];
  std::snprintf(who, sizeof who, "%s_c", name);
  const survival::ArgCheck check(who);
  check(expect, S.n, "expect");
  guarded(st, [&] { expected(S, expect, counting); });
  st.reset();
}

}  // namespace

// ---- right-censored data sorted by the caller ----

void S_coxfit4_a(s_int *nused, s_int *nvar, double *yy, double *covar2, double *offset,
                 double *weights, s_int *strata, double *means, double *beta, double *u,
                 double *loglik, s_int *method, s_int *ptype, s_int *pdiag, s_int *nfrail,
                 s_int *frail) {
  auto &st = fresh(coxfit4, "S_coxfit4", false, false);
  guarded(st, [&] {
    check_setup("S_coxfit4", nused, nvar, 2, yy, covar2, offset, weights, strata, true, nullptr, 0,
                means, beta, u, loglik, method, ptype, pdiag, nfrail, frail);
    PenCox &S = *st;
    common_setup(S, *nused, *nvar, covar2, offset, weights, means, *method, *ptype, *pdiag,
                 *nfrail, frail);
    S.stop.assign(yy, yy + S.n);
    read_status(S, yy + S.n);
    if (S.n > 0) strata[S.n - 1] = 1;
    for (int i = 1; i < S.n; i++)
      if (strata[i - 1] != 1 && S.stop[i] < S.stop[i - 1])
        S_error("S_coxfit4_a: the times must be ascending within each stratum");
    strata_from_flags(S, strata);
    walk_layout(S, covar2, means);
    tied_runs(S);
    setup_likelihood(S, beta, u, loglik);
  });
}

void S_coxfit4_b(s_int *maxiter, s_int *, s_int *, double *beta, double *u, double *imat,
                 double *jmat, double *loglik, s_int *flag, double *eps, double *tolerch,
                 s_int *, s_int *nfrail, double *fbeta, double *fdiag) {
  step_b(coxfit4, "S_coxfit4", *nfrail, maxiter, beta, u, imat, jmat, loglik, flag, *eps, *tolerch,
         fbeta, fdiag);
}

void S_coxfit4_c(s_int *, s_int *, s_int *, double *expect) {
  step_c(coxfit4, "S_coxfit4", expect, false);
}

// ---- counting-process data sorted by the caller ----

void S_agfit4_a(s_int *nused, s_int *nvar, double *yy, double *covar2, double *offset,
                double *weights, s_int *strata, double *means, double *beta, double *,
                double *loglik, s_int *method, s_int *ptype, s_int *pdiag, s_int *nfrail,
                s_int *frail) {
  auto &st = fresh(agfit4, "S_agfit4", true, false);
  guarded(st, [&] {
    check_setup("S_agfit4", nused, nvar, 3, yy, covar2, offset, weights, strata, true, nullptr, 0,
                means, beta, nullptr, loglik, method, ptype, pdiag, nfrail, frail);
    PenCox &S = *st;
    common_setup(S, *nused, *nvar, covar2, offset, weights, means, *method, *ptype, *pdiag,
                 *nfrail, frail);
    S.start.assign(yy, yy + S.n);
    S.stop.assign(yy + S.n, yy + 2L * S.n);
    read_status(S, yy + 2L * S.n);
    check_intervals(S);
    if (S.n > 0) strata[S.n - 1] = 1;
    strata_from_flags(S, strata);
    order_within(S, S.stop, S.order);
    S.order2 = S.order;
    order_within(S, S.start, S.order2);
    walk_layout(S, covar2, means);
    double unused = 0;
    setup_likelihood(S, beta, &unused, loglik);
  });
}

void S_agfit4_b(s_int *maxiter, s_int *, s_int *, double *beta, double *u, double *imat,
                double *jmat, double *loglik, s_int *flag, double *eps, double *tolerch,
                s_int *, s_int *nfrail, double *fbeta, double *fdiag) {
  step_b(agfit4, "S_agfit4", *nfrail, maxiter, beta, u, imat, jmat, loglik, flag, *eps, *tolerch,
         fbeta, fdiag);
}

void S_agfit4_c(s_int *, s_int *, s_int *, double *expect) {
  step_c(agfit4, "S_agfit4", expect, true);
}

// ---- right-censored data with sort indices ----

void S_coxfit5_a(s_int *nused, s_int *nvar, double *yy, double *covar2, double *offset,
                 double *weights, s_int *strata, s_int *sort, double *means, double *beta,
                 double *u, double *loglik, s_int *method, s_int *ptype, s_int *pdiag,
                 s_int *nfrail, s_int *frail) {
  auto &st = fresh(coxfit5, "S_coxfit5", false, false);
  guarded(st, [&] {
    check_setup("S_coxfit5", nused, nvar, 2, yy, covar2, offset, weights, strata, false, sort, 1,
                means, beta, u, loglik, method, ptype, pdiag, nfrail, frail);
    PenCox &S = *st;
    common_setup(S, *nused, *nvar, covar2, offset, weights, means, *method, *ptype, *pdiag,
                 *nfrail, frail);
    S.stop.assign(yy, yy + S.n);
    read_status(S, yy + S.n);
    read_cumulative_strata(S, strata);
    read_permutation(S, sort, S.order);
    for (size_t s = 0; s + 1 < S.sbeg.size(); s++)
      for (int j = S.sbeg[s] + 1; j < S.sbeg[s + 1]; j++)
        if (S.stop[S.order[j]] > S.stop[S.order[j - 1]])
          S_error("S_coxfit5_a: the sort indices must give decreasing times within each stratum");
    walk_layout(S, covar2, means);
    tied_runs(S);
    setup_likelihood(S, beta, u, loglik);
  });
}

void S_coxfit5_b(s_int *maxiter, s_int *, s_int *, s_int *, double *beta, double *u,
                 double *imat, double *jmat, double *loglik, s_int *flag, double *eps,
                 double *tolerch, s_int *, s_int *nfrail, double *fbeta, double *fdiag) {
  step_b(coxfit5, "S_coxfit5", *nfrail, maxiter, beta, u, imat, jmat, loglik, flag, *eps, *tolerch,
         fbeta, fdiag);
}

void S_coxfit5_c(s_int *, s_int *, s_int *, s_int *, double *expect) {
  step_c(coxfit5, "S_coxfit5", expect, false);
}

// ---- counting-process data with sort indices ----

void S_agfit5_a(s_int *nused, s_int *nvar, double *yy, double *covar2, double *offset,
                double *weights, s_int *strata, s_int *sort, double *means, double *beta,
                double *, double *loglik, s_int *method, s_int *ptype, s_int *pdiag,
                s_int *nfrail, s_int *frail) {
  auto &st = fresh(agfit5, "S_agfit5", true, true);
  guarded(st, [&] {
    check_setup("S_agfit5", nused, nvar, 3, yy, covar2, offset, weights, strata, false, sort, 2,
                means, beta, nullptr, loglik, method, ptype, pdiag, nfrail, frail);
    PenCox &S = *st;
    common_setup(S, *nused, *nvar, covar2, offset, weights, means, *method, *ptype, *pdiag,
                 *nfrail, frail);
    S.start.assign(yy, yy + S.n);
    S.stop.assign(yy + S.n, yy + 2L * S.n);
    read_status(S, yy + 2L * S.n);
    check_intervals(S);
    read_cumulative_strata(S, strata);
    read_permutation(S, sort, S.order);
    read_permutation(S, sort + S.n, S.order2);
    for (size_t s = 0; s + 1 < S.sbeg.size(); s++)
      for (int j = S.sbeg[s] + 1; j < S.sbeg[s + 1]; j++) {
        if (S.stop[S.order[j]] > S.stop[S.order[j - 1]])
          S_error("S_agfit5_a: the first sort column must give decreasing stop times within each stratum");
        if (S.start[S.order2[j]] > S.start[S.order2[j - 1]])
          S_error("S_agfit5_a: the second sort column must give decreasing start times within each stratum");
      }
    walk_layout(S, covar2, means);
    double unused = 0;
    setup_likelihood(S, beta, &unused, loglik);
  });
}

void S_agfit5_b(s_int *maxiter, s_int *, s_int *, s_int *, double *beta, double *u,
                double *imat, double *jmat, double *loglik, s_int *flag, double *eps,
                double *tolerch, s_int *, s_int *nfrail, double *fbeta, double *fdiag) {
  step_b(agfit5, "S_agfit5", *nfrail, maxiter, beta, u, imat, jmat, loglik, flag, *eps, *tolerch,
         fbeta, fdiag);
}

void S_agfit5_c(s_int *, s_int *, s_int *, s_int *, double *expect) {
  step_c(agfit5, "S_agfit5", expect, false);
}
