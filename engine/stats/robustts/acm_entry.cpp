/*
 * acm_entry.cpp — zacmfl_, zacmav_ and zacmsm_: the old-S interface
 * routines that clean a series with the ACM robust filter, the
 * forward-backward average or the fixed-interval smoother, given a fitted
 * robust autoregression gm (components ar, sinnov, chat, rmu).
 *
 * Each centres the series on rmu, then alternates a cleaning pass with a
 * least-squares refit of the autoregression on the cleaned series, iter
 * times, and returns the refitted model with the cleaned series and its
 * scale.  The components of gm are checked for length before use, so a
 * short one is reported rather than read past its end.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "core/interface/olds.h"
#include "stats/robustts/olds_pattern.h"
#include "stats/robustts/robustts.h"

namespace {
using robustts::ArgSpec;
using robustts::Form;
using robustts::Need;
using robustts::OldsCall;

enum Kind { FILTER, AVERAGE, SMOOTHER };
enum { X, GM, S0, ITER, A, B, PSIOVW, FLAG8, SAVES1 };

const ArgSpec kFilterArgs[] = {
    {"x", 3, Form::Series, Need::Required, 0},    {"gm", 0, Form::Structure, Need::Required, 0},
    {"s0", 3, Form::Vector, Need::Default, 0},    {"iter", 2, Form::Vector, Need::Default, 1},
    {"a", 3, Form::Vector, Need::Default, 2.5},   {"b", 3, Form::Vector, Need::Default, 5},
    {"psiovw", 1, Form::Vector, Need::Default, 1}, {"bottom", 1, Form::Vector, Need::Default, 1},
    {"saves1", 1, Form::Vector, Need::Default, 1},
};
const ArgSpec kAverageArgs[] = {
    {"x", 3, Form::Series, Need::Required, 0},    {"gm", 0, Form::Structure, Need::Required, 0},
    {"s0", 3, Form::Vector, Need::Optional, 0},   {"iter", 2, Form::Vector, Need::Default, 1},
    {"a", 3, Form::Vector, Need::Default, 2.5},   {"b", 3, Form::Vector, Need::Default, 5},
    {"psiovw", 1, Form::Vector, Need::Default, 1}, {"savesd", 1, Form::Vector, Need::Default, 1},
};
const ArgSpec kSmootherArgs[] = {
    {"x", 3, Form::Vector, Need::Required, 0},    {"gm", 0, Form::Structure, Need::Required, 0},
    {"s0", 3, Form::Vector, Need::Optional, 0},   {"iter", 2, Form::Vector, Need::Default, 1},
    {"a", 3, Form::Vector, Need::Default, 2.5},   {"b", 3, Form::Vector, Need::Default, 5},
    {"psiovw", 1, Form::Vector, Need::Default, 1}, {"savesd", 1, Form::Vector, Need::Default, 1},
};

f_int run(Kind kind, f_int dir, robustts::SavedName &saved) {
  const ArgSpec *specs = kind == FILTER ? kFilterArgs : kind == AVERAGE ? kAverageArgs : kSmootherArgs;
  OldsCall c(dir, saved, specs, kind == FILTER ? 9 : 8);
  if (!c.parse()) return 3;
  // A scalar argument must have its first value.
  if (c.given(S0) && c.length(S0) < 1) return c.fail("missing argument s0 ");
  if (c.length(ITER) < 1) return c.fail("missing argument iter ");
  f_int ear = 0, echat = 0;
  const f_int har = c.component(GM, "ar", &ear);
  if (!har) return 3;
  const f_int hsinnov = c.component(GM, "sinnov");
  if (!hsinnov) return 3;
  f_int n = c.length(X), p = OldsCall::length_of(har);
  if (OldsCall::length_of(hsinnov) < p) return c.fail("missing structure sinnov ");
  // Results and work arrays; an empty ar fails here ("zero or neg. array extent").
  const f_int ldp = p * (p + 1) / 2, q1 = std::max(4 * p, ldp), q2 = ldp >= 3 ? ldp : 2;
  const f_int hsi = OldsCall::real_vector(1), hclean = c.copy(X), hst = c.copy(X);
  const f_int hxhats = OldsCall::real_matrix(p, n), hphat = OldsCall::real_matrix(q1, n),
              hmhat = OldsCall::real_matrix(q2, n), hphim = OldsCall::real_matrix(p, p),
              hrm = OldsCall::real_matrix(p, p), hza = OldsCall::real_matrix(p, p), hzb = OldsCall::real_matrix(p, p);
  f_int hrminv = 0, hpw = 0, hpn = 0, hxhatn = 0, hxqr = 0, hsum = 0, halpha = 0, hyy = 0;
  if (kind == SMOOTHER) {
    hrminv = OldsCall::real_matrix(p, p);
    hpw = OldsCall::real_matrix(p, p);
    hpn = OldsCall::real_matrix(p, p);
    hxhatn = OldsCall::real_vector(p);
  }
  const f_int hr = OldsCall::real_vector(n);
  const f_int hzv = OldsCall::real_vector(kind == SMOOTHER ? p : 2 * p),
              hzw = OldsCall::real_vector(kind == SMOOTHER ? p : 2 * p);
  if (kind == SMOOTHER) {
    hxqr = OldsCall::real_matrix(2 * p, 2 * p);
    hsum = OldsCall::real_vector(2 * p);
    halpha = OldsCall::real_vector(2 * p);
    hyy = OldsCall::real_vector(2 * p);
  }
  const f_int hpivot = OldsCall::int_vector(p);
  const f_int hchat = c.component(GM, "chat", &echat);
  if (!hchat) return 3;
  if (OldsCall::length_of(hchat) < p * p) return c.fail("missing structure chat ");
  const f_int hrmu = c.component(GM, "rmu");
  if (!hrmu) return 3;
  if (OldsCall::length_of(hrmu) < 1) return c.fail("missing structure rmu ");

  if (p >= n) return c.fail("must have order of AR less than number of data points");
  auto R = [](f_int h) { return h ? OldsCall::reals_of(h) : nullptr; };
  float *x = c.reals(X), *ar = R(har), *chat = R(hchat), *si = R(hsi), *clean = R(hclean), *st = R(hst);
  si[0] = R(hsinnov)[p - 1];
  float si2 = si[0] * si[0];
  float s0 = c.given(S0) || kind == FILTER ? c.reals(S0)[0] : 0.001f * si[0];
  float s02 = s0 * s0;
  if (kind != SMOOTHER && s02 + si2 <= 0) return c.fail("zero or negative scale value");
  float rmu = R(hrmu)[0], minus = -rmu;
  center_(x, &n, &rmu);
  const f_int iter = c.ints(ITER)[0];
  float *a = c.reals(A), *b = c.reals(B);
  f_int *psiovw = c.ints(PSIOVW), flag8 = c.ints(FLAG8)[0], ldpv = ldp, ierr = 0;
  float *xhats = R(hxhats), *phat = R(hphat), *mhat = R(hmhat), *phim = R(hphim), *rm = R(hrm), *za = R(hza),
        *zb = R(hzb), *zv = R(hzv), *zw = R(hzw), *r = R(hr);
  f_int *pivot = OldsCall::ints_of(hpivot);
  if (iter < 1) {
    // No pass: nothing is cleaned; the series comes back as given and no scale is computed.
    for (f_int t = 0; t < n; t++) {
      clean[t] = x[t];
      st[t] = robustts::single_na();
    }
  }
  for (f_int pass = 0; pass < iter; pass++) {
    if (kind == FILTER) {
      f_int saves1 = c.ints(SAVES1)[0];
      acmflt_(x, &n, ar, &p, &ldpv, chat, &si2, &s02, a, b, psiovw, rm, za, zb, zv, zw, phim, xhats, phat, mhat);
      acmfsv_(xhats, &p, &n, phat, mhat, &ldpv, &s02, &flag8, &saves1, clean, st);
    } else if (kind == AVERAGE) {
      acmave_(x, &n, ar, &p, &ldpv, chat, &si2, &s02, a, b, psiovw, rm, za, zb, zv, zw, phim, xhats, phat, mhat,
              clean, st);
    } else {
      acmflt_(x, &n, ar, &p, &ldpv, chat, &si2, &s02, a, b, psiovw, rm, za, zb, zv, zw, phim, xhats, phat, mhat);
      acmsmo_(phim, &p, xhats, &n, phat, mhat, &ldpv, &flag8, rm, za, zb, R(hrminv), R(hpw), R(hpn), R(hxhatn), zv,
              zw, R(hxqr), pivot, R(hsum), R(halpha), R(hyy), &ierr, clean, st);
      if (ierr != 0) return c.fail("singular prediction error matrix in mhat");
    }
    double *norms = reinterpret_cast<double *>(kind == SMOOTHER ? R(hsum) : zv),
           *diagv = reinterpret_cast<double *>(kind == SMOOTHER ? R(halpha) : zw);
    nlsest_(clean, &n, r, &p, xhats, reinterpret_cast<double *>(phat), pivot, norms, diagv,
            reinterpret_cast<double *>(mhat), &ierr, ar, chat, &si2);
    if (ierr != 0) return c.fail("error while reestimating ar");
  }
  center_(clean, &n, &minus);
  si[0] = std::sqrt(si2);
  c.append("ar", ear);
  c.append("chat", echat);
  c.append("si", hsi);
  c.append(kind == FILTER ? "filt" : "smo", hclean);
  if (kind == FILTER || flag8) c.append("st", hst);
  return c.finish();
}

robustts::SavedName filter_name, average_name, smoother_name;
f_int filter_body(f_int dir, robustts::SavedName &s) { return run(FILTER, dir, s); }
f_int average_body(f_int dir, robustts::SavedName &s) { return run(AVERAGE, dir, s); }
f_int smoother_body(f_int dir, robustts::SavedName &s) { return run(SMOOTHER, dir, s); }
}  // namespace

// Robust filter of a series with additive outliers.
f_int zacmfl_(f_int *arg) { return robustts::olds_run(arg, filter_name, filter_body); }
// Average of a forward and a backward robust filter.
f_int zacmav_(f_int *arg) { return robustts::olds_run(arg, average_name, average_body); }
// Robust fixed-interval smoother.
f_int zacmsm_(f_int *arg) { return robustts::olds_run(arg, smoother_name, smoother_body); }
