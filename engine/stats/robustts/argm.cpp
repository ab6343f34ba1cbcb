/*
 * argm.cpp — zargm_, the old-S interface routine behind robust
 * autoregression (ar.gm), with the robust location and scale it starts
 * from (robloc_: median and MAD refined by Huber, then bisquare,
 * iterations) and the plain mean and standard deviation (argmloc_) used
 * when no robust iterations are asked for.
 *
 * The tuning constants come from target efficiencies through chb_ or are
 * used as given; the series is centred on its location and fitted by
 * ngmest_.  A fit that reports a code still returns its 13 components,
 * after warnings.
 */
#include <cmath>

#include "core/interface/fortran/fortran.h"
#include "core/interface/olds.h"
#include "stats/classic/classic.h"
#include "stats/robustts/olds_pattern.h"
#include "stats/robustts/robustts.h"

// Robust location and scale: median and MAD, then iterated M-estimates.
void robloc_(float *x, float *work, f_int *n_, float *chr, float *bh, float *cbr, float *bb, f_int *iterh,
             f_int *iterb, float *rmu, float *sd) {
  *rmu = 0;
  *sd = -1;
  const f_int n = *n_;
  if (n < 1) return;
  for (f_int i = 0; i < n; i++) work[i] = x[i];
  *rmu = xmedu_(work, n_);
  mad_(x, n_, rmu, work, sd);
  const f_int niter = *iterh + *iterb;
  if (niter < 1 || n <= 1) return;
  f_int kind = 2;
  float *constant = chr, *consistency = bh;
  for (f_int k = 1; k <= niter; k++) {
    if (k > *iterh) {
      kind = 3;
      constant = cbr;
      consistency = bb;
    }
    double S2 = 0, Sw = 0, Swx = 0;
    for (f_int j = 0; j < n; j++) {
      float d = x[j] - *rmu, w, v;
      if (d == 0) {
        w = 1;
        v = d;
      } else if (*sd != 0) {
        v = psi_(&d, constant, sd, &kind);
        w = v / d;
      } else {
        w = 1;
        v = d;
      }
      S2 += v * v;
      Sw += w;
      Swx += w * x[j];
    }
    if (*consistency > 0 && S2 >= 0 && Sw > 0) {
      *sd = S2 == 0 ? 0.0f : (float)std::sqrt(S2 / (double)(*consistency * (float)n));
      *rmu = (float)(Swx / Sw);
    } else {
      *sd = -1;
    }
  }
}

// Mean and standard deviation, sums in double precision.
void argmloc_(float *x, f_int *n_, float *mean, float *sd) {
  const f_int n = *n_;
  double S = 0, Q = 0;
  for (f_int i = 0; i < n; i++) {
    S += x[i];
    Q += (double)(x[i] * x[i]);
  }
  *mean = (float)(S / (double)n);
  *sd = (float)std::sqrt((Q - (double)*mean * S) / (double)(float)(n - 1));
}

namespace {
using robustts::ArgSpec;
using robustts::Form;
using robustts::Need;
using robustts::OldsCall;

enum { X, ORDER, WSAVE, EFFGM, EFFLOC, B, C, CHR, CBR, ITERH, ITERB, NARGS };
const ArgSpec kArgs[NARGS] = {
    {"x", 3, Form::Series, Need::Required, 0},       {"order", 2, Form::Vector, Need::Default, 1},
    {"wsave", 1, Form::Vector, Need::Default, 1},    {"effgm", 3, Form::Vector, Need::Optional, 0},
    {"effloc", 3, Form::Vector, Need::Optional, 0},  {"b", 1, Form::Vector, Need::Default, 1},
    {"c", 3, Form::Vector, Need::Default, 4.0},      {"chr", 3, Form::Vector, Need::Default, 1.5},
    {"cbr", 3, Form::Vector, Need::Default, 5.0},    {"iterh", 2, Form::Vector, Need::Default, 4},
    {"iterb", 2, Form::Vector, Need::Default, 1},
};

f_int scalar(float v) {
  const f_int one = 1, three = 3;
  return alcvesr_(&three, &one, &v, &one);
}

f_int argm_body(f_int dir, robustts::SavedName &saved) {
  OldsCall c(dir, saved, kArgs, NARGS);
  if (!c.parse()) return 3;
  f_int n = c.length(X), p = c.ints(ORDER)[0];
  if (p >= n) return c.fail("not enough data points in x");
  // Work vectors, in the order of the routine's table; p <= 0 fails here in the object layer
  // (from -4 down already at the stack block of "phiv", p + 4 words).
  if (p <= -4) {
    const f_int words = p + 4, mode = 3;
    jstkgt_(&words, &mode);
  }
  f_int hbh = OldsCall::real_vector(1), hbb = OldsCall::real_vector(1), hrmu = OldsCall::real_vector(1),
        hsd = OldsCall::real_vector(1), hising = OldsCall::int_vector(1);
  f_int hr = c.copy(X), hwbig = c.copy(X), hwsmall = c.copy(X);
  f_int hphiv = OldsCall::real_vector(p), hphim = OldsCall::real_matrix(p, p), hcinv = OldsCall::real_matrix(p, p),
        hxmat = OldsCall::real_matrix(n, p), hxqr = OldsCall::real_matrix(2 * n, 2 * p),
        hsum = OldsCall::real_vector(2 * p), halpha = OldsCall::real_vector(2 * p), hyy = OldsCall::real_vector(2 * n),
        hpivot = OldsCall::int_vector(p), hsinnov = OldsCall::real_vector(p), hchat = OldsCall::real_matrix(p, p);
  auto R = [](f_int h) { return OldsCall::reals_of(h); };
  float *x = c.reals(X), *bh = R(hbh), *bb = R(hbb), *rmu = R(hrmu), *sd = R(hsd);
  float chr = c.reals(CHR)[0], cbr = c.reals(CBR)[0], cc = c.reals(C)[0];
  f_int iterh = c.ints(ITERH)[0], iterb = c.ints(ITERB)[0], kind;
  const float na = robustts::single_na();
  float effgm, effloc;
  if (iterh < 1 && iterb < 1) {
    effgm = effloc = 1;
    kind = 2;
    cc = chr = cbr = 99;
    *bh = *bb = 1;
    argmloc_(x, &n, rmu, sd);
  } else {
    // Constants left unset by the table mode of chb_ (a constant not positive, no target) read as NA.
    float eh = na, eb = na, ier = 0, scratch[5];
    *bh = *bb = na;
    f_int one = 1;
    float e1 = c.given(EFFLOC) ? c.reals(EFFLOC)[0] : 0.0f;
    chb_(&e1, &chr, bh, &eh, &cbr, bb, &eb, &ier, scratch, &one);
    if (ier != 0) return c.fail("bad value of effloc");
    effloc = iterb >= 1 ? eb : eh;
    float e2 = c.given(EFFGM) ? c.reals(EFFGM)[0] / effloc : 0.0f;
    float ch = cc, cb = cc, bh2 = na, bb2 = na;
    eh = eb = na;
    chb_(&e2, &ch, &bh2, &eh, &cb, &bb2, &eb, &ier, scratch, &one);
    if (ier != 0) return c.fail("bad value of effgm or c");
    if (c.ints(B)[0]) {
      cc = cb;
      effgm = eb * effloc;
      kind = 3;
    } else {
      cc = ch;
      effgm = eh * effloc;
      kind = 2;
    }
    robloc_(x, R(hr), &n, &chr, bh, &cbr, bb, &iterh, &iterb, rmu, sd);
  }
  center_(x, &n, rmu);
  f_int *ising = OldsCall::ints_of(hising);
  ngmest_(x, &n, &p, &kind, &cc, &chr, bh, &cbr, bb, &iterh, &iterb, sd, R(hr), R(hphim), R(hcinv), R(hxmat),
          R(hxqr), OldsCall::ints_of(hpivot), R(hsum), R(halpha), R(hyy), ising, R(hwbig), R(hwsmall), R(hsinnov),
          R(hphiv), R(hchat));
  if (*ising != 0) {
    if (*ising == 1) c.warn("x matrix in wls not of full rank");
    if (*ising == 2) c.warn("illegal input parameter");
    if (*ising == 3) c.warn("innovations scale estimate near zero or < zero");
    c.warn("returned structure may contain incorrect components");
  }
  c.append("ar", hphiv);
  c.append("sinnov", hsinnov);
  c.append("chat", hchat);
  c.append("rmu", hrmu);
  c.append("sd", hsd);
  c.append("effgm", scalar(effgm));
  c.append("effloc", scalar(effloc));
  c.append("c", scalar(cc));
  c.append("chr", scalar(chr));
  c.append("bh", hbh);
  c.append("cbr", scalar(cbr));
  c.append("bb", hbb);
  c.append("w", c.ints(WSAVE)[0] ? hwsmall : hwbig);
  return c.finish();
}

robustts::SavedName argm_name;
}  // namespace

// Old-S interface routine of robust autoregression.
f_int zargm_(f_int *arg) { return robustts::olds_run(arg, argm_name, argm_body); }
