/*
 * dispatch.cpp — the vectorised front of the distribution functions.
 *
 * Four internal routines, S_pfuns (probabilities), S_qfuns (quantiles),
 * S_dfuns (densities) and S_rfuns (deviates), serve seventeen distributions
 * chosen by the routine index (_sys_index).  Each coerces its arguments to
 * double, recycles them to the longest length, checks the parameters once
 * over the whole vectors (bad ones become NaN, or stay NA, with one warning
 * per vector), and computes element by element through the scalar functions
 * and generators.  One flag, any_na, says whether any NaN was seen or made;
 * while it is clear the per-element missing-value test is skipped.  The
 * result is a plain double vector without attributes.
 */
#include "stats/distributions/dispatch.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "core/builtins/na.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/eval.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "stats/distributions/deviates.h"
#include "stats/distributions/distributions.h"
#include "stats/distributions/random.h"
#include "stats/distributions/random_core.h"

namespace {

// A uniform interval whose width max - min exceeds the largest double
// (runif(n, -1e308, 1e308) gave Inf): its functions are then formed from
// halves, which do not overflow; other intervals keep the plain forms.
inline bool unif_wide(double a, double b) { return std::isinf(b - a) && std::isfinite(a) && std::isfinite(b); }

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr long kNumeric = S_MODE_NUMERIC;

bool any_na = false;
// Set when the probability screen of S_qfuns stored a value (an end point,
// NaN or NA) that the quantile loop must leave; while it is clear the loop
// need not read the result back.
bool any_settled = false;
// Set when the result of a normal quantile was made without clearing it:
// the one-pass kernel writes every element; any other way clears first
// what the probability screen left.
bool result_unset = false;

// Raises an error that names the call.
[[noreturn]] void call_error(s_object *call, s_evaluator *ev, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
void call_error(s_object *call, s_evaluator *ev, const char *format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  Recover(buf, call, ev);
}

bool is_nan(double v) { return v != v; }

int na_kind(double v, s_evaluator *ev) { return is_nan(v) ? test_na(&v, kNumeric, ev) : 0; }

bool absent(s_object *obj) { return !obj || obj == S_void || obj->mode == S_MODE_MISSING; }

// The object as doubles (NA kept) through the engine's coercion: with
// `share` the object itself when it is numeric already; null when there is
// nothing.
s_object *as_double(s_object *obj, s_evaluator *ev, bool share = false) {
  if (absent(obj)) return nullptr;
  s_object *v = coevec(obj, S_MODE_NUMERIC, 0, share ? 63 : 1, ev);
  return absent(v) ? nullptr : v;
}

s_object *arg(s_object *args, long i) {
  return args && i < args->length ? args->value.tree[i] : nullptr;
}

struct Vec {
  double *d;
  long n;
};

bool has_nan(Vec v) {
  for (long i = 0; i < v.n; i++)
    if (is_nan(v.d[i])) return true;
  return false;
}

// Argument 1: coerced (never written, so a numeric one is used as it is),
// scanned for NaN.
Vec argset(s_object *call, s_object *obj, const char *name, s_evaluator *ev, bool scan_na = true) {
  s_object *v = as_double(obj, ev, true);
  if (!v) call_error(call, ev, "Argument %s not numeric", name);
  Vec out{v->value.Double, v->length};
  if (scan_na && !any_na && has_nan(out)) any_na = true;
  return out;
}

// A parameter: coerced, then copied, since the checks overwrite bad
// elements and the caller's vector must stay as it was; empty becomes a
// single 0.
Vec parset(s_object *call, s_object *obj, s_evaluator *ev) {
  s_object *v = as_double(obj, ev, true);
  if (!v) call_error(call, ev, "Parameter(s) not numeric");
  s_object *p = alcvec(S_MODE_NUMERIC, v->length > 0 ? v->length : 1, ev);
  if (v->length > 0) std::memcpy(p->value.Double, v->value.Double, v->length * sizeof(double));
  return Vec{p->value.Double, p->length};
}

/* ---- parameter checks ---- */

void not_na(Vec p) {
  for (long i = 0; i < p.n; i++)
    if (is_nan(p.d[i])) any_na = true;
}

void positive(Vec p) {
  bool bad = false;
  for (long i = 0; i < p.n; i++) {
    if (is_nan(p.d[i])) any_na = true;
    else if (p.d[i] <= 0) {
      p.d[i] = NAN;
      bad = true;
    }
  }
  if (bad) {
    S_warning("One or more nonpositive parameters");
    any_na = true;
  }
}

// Overwrites an element with its NA kind or-ed with 2 (NA stays NA).
void spoil(double *v, s_evaluator *ev) { set_na3(v, kNumeric, na_kind(*v, ev) | 2, ev); }

void positive_int(Vec p, s_evaluator *ev) {
  bool bad = false;
  for (long i = 0; i < p.n; i++) {
    const double v = p.d[i];
    // Infinite sizes are not whole numbers the generators can count to.
    if (is_nan(v) || v <= 0 || std::isinf(v) || std::floor(v) != v) {
      spoil(&p.d[i], ev);
      bad = true;
    }
  }
  if (bad) {
    S_warning("One or more parameters not positive integers");
    any_na = true;
  }
}

void in_range(Vec p, double lo, double hi, int kind, s_evaluator *ev) {
  bool bad = false;
  for (long i = 0; i < p.n; i++) {
    const double v = p.d[i];
    bool ok;
    switch (kind) {
      case 0: ok = lo < v && v < hi; break;
      case 1: ok = lo < v && v <= hi; break;
      case 2: ok = lo <= v && v < hi; break;
      default: ok = lo <= v && v <= hi; break;
    }
    if (!ok) {
      spoil(&p.d[i], ev);
      bad = true;
    }
  }
  if (bad) {
    static const char *fmt[] = {"One or more parameters not in (%g,%g)",
                                "One or more parameters not in (%g,%g]",
                                "One or more parameters not in [%g,%g)",
                                "One or more parameters not in [%g,%g]"};
    S_warning(fmt[kind == 4 ? 3 : kind], lo, hi);
    any_na = true;
  }
}

void interval(Vec mn, Vec mx, double *result, long n, s_evaluator *ev) {
  bool noted = false;
  if (mx.n == 1) {
    if (is_nan(mx.d[0])) noted = true;
    else
      for (long i = 0; i < mn.n; i++)
        if (is_nan(mn.d[i]) || !(mn.d[i] < mx.d[0])) {
          spoil(&mn.d[i], ev);
          noted = true;
        }
  } else if (mn.n == 1) {
    if (is_nan(mn.d[0])) noted = true;
    else
      for (long i = 0; i < mx.n; i++)
        if (is_nan(mx.d[i]) || !(mx.d[i] > mn.d[0])) {
          spoil(&mx.d[i], ev);
          noted = true;
        }
  } else {
    for (long i = 0, a = 0, b = 0; i < n; i++) {
      const double lo = mn.d[a], hi = mx.d[b];
      if (is_nan(lo) || is_nan(hi)) any_na = true;
      else if (!(lo < hi)) {
        result[i] = NAN;
        noted = true;
      }
      if (++a == mn.n) a = 0;
      if (++b == mx.n) b = 0;
    }
  }
  if (noted) {
    S_warning("One or more illegal intervals");
    any_na = true;
  }
}

void param_ok(int code, Vec p1, Vec p2, double *result, long n, s_evaluator *ev) {
  switch (code) {
    case 1: case 5: case 17: positive(p1); positive(p2); break;
    case 2: case 7: case 8: case 9: not_na(p1); positive(p2); break;
    case 3: case 4: case 6: case 11: case 13: positive(p1); break;
    case 10: in_range(p1, 0, 2, 1, ev); in_range(p2, -1, 1, 4, ev); break;
    case 12: interval(p1, p2, result, n, ev); break;
    case 14: positive_int(p1, ev); in_range(p2, 0, 1, 4, ev); break;
    case 15: in_range(p1, 0, 1, 0, ev); break;
    case 16: positive_int(p1, ev); in_range(p2, 0, 1, 0, ev); break;
    default: S_error_ev(ev, "Unknown code (%d)", code);
  }
}

// Screens the probabilities of S_qfuns into the result.
void probability(int code, Vec p, double *result, long n, s_evaluator *ev) {
  bool illegal = false, settled = false;
  const bool bounded_above = code == 1 || code == 12 || code == 14;
  for (long i = 0, j = 0; i < n; i++) {
    const double v = p.d[j];
    if (++j == p.n) j = 0;
    if (v > 0 && v < 1) continue;  // the common case, decided by one test
    settled = true;
    if (is_nan(v)) {
      set_na3(&result[i], kNumeric, na_kind(v, ev), ev);
      any_na = true;
    } else if (v < 0 || v > 1) {
      result[i] = NAN;
      illegal = true;
    } else if (v == 0) {
      result[i] = -kInf;
    } else if (v == 1 && !bounded_above) {
      result[i] = kInf;
    }
  }
  any_settled = settled;
  if (illegal) {
    S_warning("One or more illegal probabilities");
    any_na = true;
  }
}

bool whole(double x) { return std::floor(x) == x; }

/* ---- per-element computations ---- */

double pfun(int code, int lower, int logp, double x, double a, double b, s_evaluator *ev) {
  switch (code) {
    case 1: return S_pbeta_ex(lower, logp, x, a, b);
    case 2: return S_pcauchy((x - a) / b);
    case 3: return x <= 0 ? 0 : S_pchisq(x, a);
    case 4: return x <= 0 ? 0 : S_pexp(x * a);
    case 5: return x <= 0 ? 0 : S_pf(x, a, b);
    case 6: return vdist::igamma_ex(lower, logp, x, a);
    case 7: return x <= 0 ? 0 : S_plnorm(x, a, b);
    case 8: return S_plogis((x - a) / b);
    case 9: return S_pnorm_ex(lower, logp, x, a, b);
    case 10: return S_pstab(x, a, b, ev);
    case 11: return S_pt(x, a);
    case 12: return a > x ? 0 : (x > b ? 1 : S_punif(unif_wide(a, b) ? (x / 2 - a / 2) / (b / 2 - a / 2) : (x - a) / (b - a)));
    case 13: return x < 0 ? 0 : S_ppois(x, a);
    case 14: return x < 0 ? 0 : S_pbinom(x, a, b);
    case 15: return x < 0 ? 0 : S_pgeom(x, a);
    case 16: return x < 0 ? 0 : S_pnbinom(x, a, b);
    case 17: return x <= 0 ? 0 : S_pweibull(x / b, a);
  }
  return NAN;
}

double qfun(int code, double p, double a, double b, s_evaluator *ev) {
  switch (code) {
    case 1: return S_qbeta(p, a, b);
    case 2: return a + S_qcauchy(p) * b;
    case 3: return S_qchisq(p, a);
    case 4: return S_qexp(p) / a;
    case 5: return S_qf(p, a, b);
    case 6: return S_qgamma(p, a);
    case 7: return S_qlnorm(p, a, b);
    case 8: return a + S_qlogis(p) * b;
    case 9: return a + vdist::invigauss(p) * b;
    case 10: return S_qstab(p, a, b, ev);
    case 11: return S_qt(p, a);
    case 12: return unif_wide(a, b) ? a * (1 - S_qunif(p)) + b * S_qunif(p) : a + (b - a) * S_qunif(p);
    case 13: return S_qpois(p, a);
    case 14: return S_qbinom(p, a, b);
    case 15: return S_qgeom(p, a);
    case 16: return S_qnbinom(p, a, b);
    case 17: return b * S_qweibull(p, a);
  }
  return NAN;
}

// The Cauchy density of a narrow law far from its centre, where z^2
// overflows though the density, 1 / (pi b z^2), is a double:
// 1 / (pi |z|) / |x - a|, or b / (pi (x - a)^2) where z itself overflows.
// Where z overflows the log is log(b) - log(pi) - 2 log|x - a|.
bool cauchy_far(double z, double d) { return std::fabs(z) > 1e154 && std::isfinite(d); }
double dcauchy_far(double z, double d, double b) {
  constexpr double kPi = 3.141592653589793;
  return std::isinf(z) ? b / kPi / d / d : 1 / (kPi * std::fabs(z)) / std::fabs(d);
}

// The Weibull density where x / b or (x / b)^shape falls below the
// normal doubles or beyond them: y^shape and y^(shape - 1) from powers of x
// and of b taken apart (each to its last digit, where y itself has lost
// its digits: 0 / 0 at y = 0, 0 where y^shape underflows but the density
// does not, Inf - Inf in its log where y overflows), or from
// log(x) - log(b) where those powers leave the doubles.
bool weibull_far(double y, double shape) {
  if (!(y >= DBL_MIN) || std::isinf(y)) return true;
  const double ys = std::pow(y, shape);
  return !(ys >= DBL_MIN);
}
bool normal_double(double v) { return v >= DBL_MIN && v <= DBL_MAX; }
// x^p / b^p
double power_ratio(double x, double b, double p) {
  const double px = std::pow(x, p), pb = std::pow(b, p);
  if (normal_double(px) && normal_double(pb)) {
    const double r = px / pb;
    if (normal_double(r)) return r;
  }
  return std::exp(p * (std::log(x) - std::log(b)));
}
double dweibull_far_log(double x, double shape, double b) {
  const double ly = std::log(x) - std::log(b);
  return std::log(shape) + (shape == 1 ? 0 : (shape - 1) * ly) - power_ratio(x, b, shape) - std::log(b);
}
double dweibull_far(double x, double shape, double b) {
  const double ys = power_ratio(x, b, shape);
  const double px = std::pow(x, shape - 1), pb = std::pow(b, shape - 1);
  if (normal_double(px) && normal_double(pb)) {
    const double d = shape * (px / pb) / b * std::exp(-ys);
    if (normal_double(d)) return d;
  }
  const double y = x / b;
  if (normal_double(y)) {  // y^(shape - 1) from y, which keeps its digits
    const double d = shape * std::pow(y, shape - 1) / b * std::exp(-ys);
    if (normal_double(d)) return d;
  }
  return std::exp(dweibull_far_log(x, shape, b));
}

double dfun(int code, double x, double a, double b, s_evaluator *ev) {
  switch (code) {
    case 1: return x <= 0 || x >= 1 ? 0 : S_dbeta(x, a, b);
    case 2: {
      const double z = (x - a) / b;
      if (cauchy_far(z, x - a)) return dcauchy_far(z, x - a, b);
      return S_dcauchy(z) / b;
    }
    case 3: return x <= 0 ? 0 : S_dchisq(x, a);
    case 4: return x <= 0 || a == kInf ? 0 : S_dexp(x * a) * a;  // an infinite rate: all mass at 0
    case 5: return x <= 0 ? 0 : S_df(x, a, b);
    case 6: return x <= 0 ? 0 : S_dgamma(x, a);
    case 7: return x <= 0 ? 0 : S_dlnorm(x, a, b);
    case 8: return S_dlogis((x - a) / b) / b;
    case 9: return S_dnorm((x - a) / b) / b;
    case 10: return S_dstab(x, a, b, ev);
    case 11: return S_dt(x, a);
    case 12:
      if (a > x || x > b) return 0;
      return unif_wide(a, b) ? S_dunif(0) * 0.5 / (b / 2 - a / 2) : S_dunif((x - a) / (b - a)) / (b - a);
    case 13: return x < 0 || !whole(x) ? 0 : S_dpois(x, a);
    case 14: return x < 0 || x > a || !whole(x) ? 0 : S_dbinom(x, a, b);
    case 15: return x < 0 || !whole(x) ? 0 : S_dgeom(x, a);
    case 16: return x < 0 || !whole(x) ? 0 : S_dnbinom(x, a, b);
    case 17:
      if (x <= 0) return 0;
      if (weibull_far(x / b, a) && !std::isnan(a) && !std::isnan(b)) return dweibull_far(x, a, b);
      return S_dweibull(x / b, a) / b;
  }
  return NAN;
}

double dfun_log(int code, double x, double a, double b, s_evaluator *ev) {
  const double out = -kInf;
  switch (code) {
    case 1: return x <= 0 || x >= 1 ? out : S_dbeta_log(x, a, b);
    case 2: {
      const double z = (x - a) / b;
      if (std::isinf(z) && std::isfinite(x - a)) return std::log(b) - std::log(3.141592653589793) - 2 * std::log(std::fabs(x - a));
      return S_dcauchy_log(z) - std::log(b);
    }
    case 3: return x <= 0 ? out : S_dchisq_log(x, a);
    case 4: return x <= 0 || a == kInf ? out : S_dexp_log(x * a) + std::log(a);
    case 5: return x <= 0 ? out : S_df_log(x, a, b);
    case 6: return x <= 0 ? out : S_dgamma_log(x, a);
    case 7: return x <= 0 ? out : S_dlnorm_log(x, a, b);
    case 8: return S_dlogis_log((x - a) / b) - std::log(b);
    case 9: return S_dnorm_log((x - a) / b) - std::log(b);
    case 10: return S_dstab_log(x, a, b, ev);
    case 11: return S_dt_log(x, a);
    case 12:
      if (a > x || x > b) return out;
      return unif_wide(a, b) ? S_dunif_log(0) - (std::log(b / 2 - a / 2) + M_LN2)
                             : S_dunif_log((x - a) / (b - a)) - std::log(b - a);
    case 13: return x < 0 || !whole(x) ? out : S_dpois_log(x, a);
    case 14: return x < 0 || x > a || !whole(x) ? out : S_dbinom_log(x, a, b);
    case 15: return x < 0 || !whole(x) ? out : S_dgeom_log(x, a);
    case 16: return x < 0 || !whole(x) ? out : S_dnbinom_log(x, a, b);
    case 17:
      if (x <= 0) return out;
      if (weibull_far(x / b, a) && !std::isnan(a) && !std::isnan(b)) return dweibull_far_log(x, a, b);
      return S_dweibull_log(x / b, a) - std::log(b);
  }
  return NAN;
}

double rfun(int code, double a, double b) {
  switch (code) {
    case 1: return S_rbeta(a, b);
    case 2: return a + S_rcauchy() * b;
    case 3: return S_rchisq(a);
    case 4: return S_rexp() / a;
    case 5: return S_rf(a, b);
    case 6: return S_rgamma(a);
    case 7: return S_rlnorm(a, b);
    case 8: return a + S_rlogis() * b;
    case 9: return a + vdist::norm() * b;
    case 10: return S_rstab(a, b);
    case 11: return S_rt(a);
    case 12: {
      const double u = vdist::unif();
      return unif_wide(a, b) ? a * (1 - u) + b * u : a + (b - a) * u;
    }
    case 13: return S_rpois(a);
    case 14: return S_rbinom(a, b);
    case 15: return S_rgeom(a);
    case 16: return S_rnbinom(a, b);
    case 17: return b * S_rweibull(a);
  }
  return NAN;
}

enum class Kind { P, Q, D, DLOG, R };

// The element loop for one kind and one distribution: both are template
// parameters, so the choice of formula is made once per call, not per
// element.
template <Kind K, int CODE>
void loop(double *res, long n, Vec x, Vec p1, Vec p2, int lower, int logp, s_evaluator *ev) {
  constexpr bool has_x = K != Kind::R;
  if constexpr (K == Kind::R && CODE == 9) {
    if (!any_na && p1.n == 1 && p2.n == 1) {  // every element is drawn, in one pass
      vdist::norm_fill(res, n, p1.d[0], p2.d[0]);
      return;
    }
    if (!any_na) {  // the standard normals in one pass, then placed
      vdist::norm_fill(res, n, 0, 1);
      for (long i = 0, i1 = 0, i2 = 0; i < n; i++) {
        res[i] = p1.d[i1] + res[i] * p2.d[i2];
        if (++i1 == p1.n) i1 = 0;
        if (++i2 == p2.n) i2 = 0;
      }
      return;
    }
  }
  if constexpr (K == Kind::R && CODE == 12) {
    if (!any_na && p1.n == 1 && p2.n == 1) {  // the uniforms in one run, then placed
      const double a = p1.d[0], b = p2.d[0], width = b - a;
      vdist::unif_fill(res, n);
      if (unif_wide(a, b))
        for (long i = 0; i < n; i++) res[i] = a * (1 - res[i]) + b * res[i];
      else
        for (long i = 0; i < n; i++) res[i] = a + width * res[i];
      return;
    }
  }
  if constexpr (K == Kind::R && (CODE == 13 || CODE == 14)) {
    if (!any_na && p1.n == 1 && p2.n == 1) {  // one parameter set: the checks and set-up once
      if constexpr (CODE == 13) vdist::rpois_fill(res, n, p1.d[0]);
      if constexpr (CODE == 14) vdist::rbinom_fill(res, n, p1.d[0], p2.d[0]);
      return;
    }
  }
  if constexpr (K == Kind::Q && CODE == 9) {
    if (result_unset) {  // zero where the screen left the result as it was made (x.n == n)
      for (long i = 0; i < n; i++)
        if (x.d[i] > 0 && x.d[i] < 1) res[i] = 0;
      result_unset = false;
    }
    if (!any_na && !any_settled && x.n == n) {  // every element is computed: in one pass, then placed
      vdist::invigauss_many(x.d, res, n);
      for (long i = 0, i1 = 0, i2 = 0; i < n; i++) {
        res[i] = p1.d[i1] + res[i] * p2.d[i2];
        if (++i1 == p1.n) i1 = 0;
        if (++i2 == p2.n) i2 = 0;
      }
      return;
    }
  }
  if constexpr (K == Kind::P && CODE == 9) {
    // one mean and one positive standard deviation, no missing value:
    // S_pnorm_ex's own steps for probabilities, without its per-element
    // screens.  x is not scanned for NaN beforehand (pqd_entry): a NaN
    // result has these loops scan it, and one there takes the general loop.
    if (!any_na && !logp && p1.n == 1 && p2.n == 1 && x.n == n && p2.d[0] > 0) {
      const double a = p1.d[0], b = p2.d[0];
      bool nan = false;
      // a block at a time: w = z / (-sqrt 2) into the result, then
      // igauss_w two at a time (igauss(z) is igauss_w(w), see there)
      const auto run = [&](auto z) {
        constexpr long kBlock = 512;
        for (long i0 = 0; i0 < n; i0 += kBlock) {
          const long m = std::min(kBlock, n - i0);
          for (long i = i0; i < i0 + m; i++) res[i] = z(i) / -1.4142135623730951;
          vdist::igauss_w_many(res + i0, m);
          for (long i = i0; i < i0 + m; i++) nan |= is_nan(res[i]);
        }
      };
      if (a == 0 && b == 1) {  // (x - 0) / 1 is x itself: no division
        if (lower)
          run([&](long i) { return x.d[i]; });
        else
          run([&](long i) { return -x.d[i]; });
      } else if (lower) {
        run([&](long i) { return (x.d[i] - a) / b; });
      } else {
        run([&](long i) { return -((x.d[i] - a) / b); });
      }
      if (!nan || !has_nan(x)) return;  // (a NaN from inf - inf stands)
    }
    if (has_nan(x)) any_na = true;
  }
  if constexpr (K == Kind::P && CODE == 6) {
    if (!any_na && p1.n == 1 && x.n == n) {  // one shape: the series and fractions lane-parallel
      vdist::igamma_ex_many(lower, logp, x.d, p1.d[0], res, n);
      return;
    }
  }
  long ix = 0, i1 = 0, i2 = 0;
  for (long i = 0; i < n; i++) {
    const double xv = has_x ? x.d[ix] : 0, a = p1.d[i1], b = p2.d[i2];
    if (has_x && ++ix == x.n) ix = 0;
    if (++i1 == p1.n) i1 = 0;
    if (++i2 == p2.n) i2 = 0;
    if (any_na) {
      const int k = (has_x ? na_kind(xv, ev) : 0) | na_kind(res[i], ev) | na_kind(a, ev) | na_kind(b, ev);
      if (k) {
        set_na3(&res[i], kNumeric, k, ev);
        continue;
      }
    }
    if constexpr (K == Kind::P) res[i] = pfun(CODE, lower, logp, xv, a, b, ev);
    if constexpr (K == Kind::Q) {
      if (!any_settled || !std::isinf(res[i])) res[i] = qfun(CODE, xv, a, b, ev);  // else settled by the screen
    }
    if constexpr (K == Kind::D) res[i] = dfun(CODE, xv, a, b, ev);
    if constexpr (K == Kind::DLOG) res[i] = dfun_log(CODE, xv, a, b, ev);
    if constexpr (K == Kind::R) res[i] = rfun(CODE, a, b);
  }
}

template <Kind K>
void loop_code(int code, double *res, long n, Vec x, Vec p1, Vec p2, int lower, int logp,
               s_evaluator *ev) {
  switch (code) {
#define VDIST_CODE(c) \
  case c: loop<K, c>(res, n, x, p1, p2, lower, logp, ev); break;
    VDIST_CODE(1) VDIST_CODE(2) VDIST_CODE(3) VDIST_CODE(4) VDIST_CODE(5) VDIST_CODE(6)
    VDIST_CODE(7) VDIST_CODE(8) VDIST_CODE(9) VDIST_CODE(10) VDIST_CODE(11) VDIST_CODE(12)
    VDIST_CODE(13) VDIST_CODE(14) VDIST_CODE(15) VDIST_CODE(16) VDIST_CODE(17)
#undef VDIST_CODE
  }
}

// Normal quantiles with one mean and one standard deviation that pass the
// parameter checks, straight from the probabilities and placed in the
// test's pass, before any screen: the kernel takes every probability, and
// when all are inside (0, 1) the screen has nothing to do and the result
// stands.  Otherwise (false) the caller screens and computes them again,
// over the whole result (x.n == n: made without clearing).
bool normal_quantiles(double *res, long n, Vec x, Vec p1, Vec p2) {
  if (!(x.n == n && p1.n == 1 && p2.n == 1 && !is_nan(p1.d[0]) && p2.d[0] > 0)) return false;
  return vdist::invigauss_many_placed(x.d, res, n, p1.d[0], p2.d[0]);
}

// The worker shared by the five kinds.
void work(Kind kind, int code, double *res, long n, Vec x, Vec p1, Vec p2, int lower, int logp,
          s_evaluator *ev) {
  if (kind == Kind::R) seed_in(nullptr, ev);
  if (kind == Kind::Q && code == 9 && normal_quantiles(res, n, x, p1, p2)) return;
  if (kind == Kind::Q) probability(code, x, res, n, ev);
  param_ok(code, p1, p2, res, n, ev);
  switch (kind) {
    case Kind::P: loop_code<Kind::P>(code, res, n, x, p1, p2, lower, logp, ev); break;
    case Kind::Q: loop_code<Kind::Q>(code, res, n, x, p1, p2, lower, logp, ev); break;
    case Kind::D: loop_code<Kind::D>(code, res, n, x, p1, p2, lower, logp, ev); break;
    case Kind::DLOG: loop_code<Kind::DLOG>(code, res, n, x, p1, p2, lower, logp, ev); break;
    case Kind::R: loop_code<Kind::R>(code, res, n, x, p1, p2, lower, logp, ev); break;
  }
  if (kind == Kind::R) seed_out(nullptr, ev);
}

s_object *pqd_entry(Kind kind, s_object *call, s_object *args, s_evaluator *ev) {
  any_na = false;
  any_settled = false;
  const char *name = kind == Kind::P ? "q" : (kind == Kind::Q ? "p" : "x");
  // (the probability screen of a quantile finds the missing values itself,
  // and the normal distribution function's loop those of its argument)
  Vec x = argset(call, arg(args, 0), name, ev,
                 kind != Kind::Q && !(kind == Kind::P && ev->_sys_index == 9));
  if (x.n == 0) return alcvec(S_MODE_NUMERIC, 0, ev);
  Vec p1 = parset(call, arg(args, 1), ev);
  Vec p2 = parset(call, arg(args, 2), ev);
  const long n = vdist::max(x.n, vdist::max(p1.n, p2.n));
  result_unset = kind == Kind::Q && ev->_sys_index == 9 && x.n == n;
  s_object *result = result_unset ? alcvec_u(S_MODE_NUMERIC, n, ev) : alcvec(S_MODE_NUMERIC, n, ev);
  int lower = 1, logp = 0;
  if (kind == Kind::P) {
    if (args->length > 3) lower = logical_value(arg(args, 3), call, ev);
    if (args->length > 4) logp = logical_value(arg(args, 4), call, ev);
  } else if (kind == Kind::D) {
    if (args->length > 3 && logical_value(arg(args, 3), call, ev)) kind = Kind::DLOG;
  }
  work(kind, ev->_sys_index, result->value.Double, n, x, p1, p2, lower, logp, ev);
  return result;
}

}  // namespace

s_object *S_pfuns(s_object *call, s_object *args, s_evaluator *ev) {
  return pqd_entry(Kind::P, call, args, ev);
}
s_object *S_qfuns(s_object *call, s_object *args, s_evaluator *ev) {
  return pqd_entry(Kind::Q, call, args, ev);
}
s_object *S_dfuns(s_object *call, s_object *args, s_evaluator *ev) {
  return pqd_entry(Kind::D, call, args, ev);
}

s_object *S_rfuns(s_object *call, s_object *args, s_evaluator *ev) {
  any_na = false;
  s_object *nobj = arg(args, 0);
  s_object *nv = absent(nobj) ? nullptr : coevec(nobj, S_MODE_INTEGER, 0, 63, ev);
  if (absent(nv) || nv->length < 1) call_error(call, ev, "Argument n not numeric");
  if (nv->length == 1 && nv->value.Long[0] == S_INT_NA) call_error(call, ev, "Cannot use NA for sample size");
  const s_int count = nv->length == 1 ? nv->value.Long[0] : nv->length;
  if (count == 0) return alcvec(S_MODE_NUMERIC, 0, ev);
  if (count < 0) call_error(call, ev, "Requested negative (%ld) sample size", (long)count);
  s_object *result = alcvec(S_MODE_NUMERIC, count, ev);
  Vec p1 = parset(call, arg(args, 1), ev);
  Vec p2 = parset(call, arg(args, 2), ev);
  work(Kind::R, ev->_sys_index, result->value.Double, count, Vec{nullptr, 0}, p1, p2, 1, 0, ev);
  return result;
}
