/*
 * quad_driver.cpp — the bookkeeping of S's integrate between evaluations of
 * the integrand.
 *
 * integrate loops in S: it evaluates the user's function at the abscissae
 * this code hands it and passes the values back, until the integration
 * ends.  Everything between two evaluations (the change of variable of an
 * infinite range, the 15-point rule on each half of the interval being
 * bisected, the call of quad1f_ or quad1i_ and the choice of the next
 * abscissae) is done here in one .Call, because the same steps written in S
 * cost far more than the numerical work.  The integrand itself is only
 * ever called from S, so an integrand that integrates, minimises or stops
 * with an error behaves as it would in any S loop.
 *
 * The state of one integration is an S list (D, I, x, out):
 *   D  doubles: kind, lower, upper, ctl[8], the scalars and lists of the
 *      adaptive routine;
 *   I  integers: phase, limit, the integer arguments and iord;
 *   x  the abscissae at which the integrand is wanted next (NULL when the
 *      integration has ended);
 *   out  at the end: the result, list(value, abs.error, subdivisions,
 *        message); a status other than 0 is an error instead when the
 *        caller asked to stop on errors.
 * Each call returns a new state; the one passed in is not changed.
 *
 * kind: 0 a finite range [a, b]; 1 [lower, inf) through x = lower + (1-t)/t;
 * 2 (-inf, upper] through x = upper - (1-t)/t; 3 the whole line, where the
 * integrand is wanted at u and -u for u = (1-t)/t.  For kinds 1 to 3 the
 * adaptive routine works on t in (0, 1] with the integrand f(x(t))/t^2.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/builtins/attributes.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/s_types.h"
#include "stats/optim/optim_methods.h"

S_EXPORT void qgk15_(double *fv, double *out);
S_EXPORT void quad1f_(double *ctl, s_int *status, s_int *last, double *result, double *abserr,
                      double *alist, double *blist, double *rlist, double *elist, s_int *iord,
                      s_int *iroff);
S_EXPORT void quad1i_(double *ctl, s_int *status, s_int *last, s_int *ksgn, s_int *nres,
                      s_int *ktmin, s_int *numrl2, double *abserr, double *correc, double *defabs,
                      double *erlarg, double *ertest, double *small, double *result,
                      double *res3la, double *rlist2, double *alist, double *blist, double *rlist,
                      double *elist, s_int *iord, s_int *iroff, s_int *flags);

S_EXPORT s_object *quad_start(s_object *lower, s_object *upper, s_object *limit, s_object *epsabs,
                              s_object *epsrel, s_object *stop_on_error);
S_EXPORT s_object *quad_next(s_object *state, s_object *y);

namespace {

// The 15 abscissae of the rule on [-1, 1]: the centre, then -x_k, x_k for
// the Kronrod abscissae x_k in decreasing order.
const double nodes[15] = {0,
                          -0.991455371120812639206854697526329, 0.991455371120812639206854697526329,
                          -0.949107912342758524526189684047851, 0.949107912342758524526189684047851,
                          -0.864864423359769072789712788640926, 0.864864423359769072789712788640926,
                          -0.741531185599394439863864773280788, 0.741531185599394439863864773280788,
                          -0.586087235467691130294144845693013, 0.586087235467691130294144845693013,
                          -0.405845151377397166906606412076961, 0.405845151377397166906606412076961,
                          -0.207784955007898467600689403773245, 0.207784955007898467600689403773245};

// Offsets into D.
enum {
  D_KIND = 0, D_LOWER, D_UPPER, D_H, D_SIGN, D_CTL, D_RESULT = D_CTL + 8, D_ABSERR, D_CORREC, D_DEFABS,
  D_ERLARG, D_ERTEST, D_SMALL, D_RES3LA, D_RLIST2 = D_RES3LA + 3, D_LISTS = D_RLIST2 + 52
};
// Offsets into I.
enum {
  I_PHASE = 0, I_LIMIT, I_STOP, I_STATUS, I_LAST, I_KSGN, I_NRES, I_KTMIN, I_NUMRL2, I_IROFF,
  I_FLAGS = I_IROFF + 3, I_IORD = I_FLAGS + 2
};
enum { FIRST_RULE = 0, HALVES = 1, DONE = 2 };

double scalar(s_object *x, const char *what) {
  s_object *d = coevec(x, S_MODE_NUMERIC, 1, 0, S_evaluator);
  if (d->length != 1) vorel_optim::optim_error("%s must be a single number", what);
  return d->value.Double[0];
}

// The abscissae t (in the variable of the rule) of the rule on [c - h, c + h]
// written to t[0..14].
void rule_points(double c, double h, double *t) {
  for (int k = 0; k < 15; k++) t[k] = c + h * nodes[k];
}

// The points where S evaluates f for the rule abscissae t[0..n-1].
s_object *points_for_f(int kind, double lower, double upper, const double *t, long n) {
  s_evaluator *ev = S_evaluator;
  s_object *x = alcvec(S_MODE_NUMERIC, kind == 3 ? 2 * n : n, ev);
  double *xv = x->value.Double;
  for (long i = 0; i < n; i++) {
    double u = (1 - t[i]) / t[i];
    switch (kind) {
      case 0: xv[i] = t[i]; break;
      case 1: xv[i] = lower + u; break;
      case 2: xv[i] = upper - u; break;
      default:
        xv[i] = u;
        xv[n + i] = -u;
    }
  }
  return x;
}

// The integrand in the variable of the rule at t[0..n-1], from the values y
// of f at the points of points_for_f.
void rule_values(int kind, s_object *y, const double *t, long n, double *fv) {
  long want = kind == 3 ? 2 * n : n;
  s_object *yd = coevec(y, S_MODE_NUMERIC, 1, 0, S_evaluator);
  if (yd->length != want) vorel_optim::optim_error("evaluation of function gave a result of wrong length");
  const double *v = yd->value.Double;
  for (long i = 0; i < n; i++) {
    double f = kind == 3 ? v[i] + v[n + i] : v[i];
    if (kind != 0) f = f / (t[i] * t[i]);
    if (!std::isfinite(f)) vorel_optim::optim_error("non-finite function value");
    fv[i] = f;
  }
}

s_object *copy_numeric(s_object *x, long mode) {
  s_object *c = alcvec(mode, x->length, S_evaluator);
  if (mode == S_MODE_NUMERIC)
    std::memcpy(c->value.Double, x->value.Double, x->length * sizeof(double));
  else
    std::memcpy(c->value.Long, x->value.Long, x->length * sizeof(s_int));
  return c;
}

s_object *make_state(s_object *D, s_object *I, s_object *x, s_object *out) {
  s_object *s = alcvec(S_MODE_LIST, 4, S_evaluator);
  s->value.tree[0] = D;
  s->value.tree[1] = I;
  s->value.tree[2] = x;
  s->value.tree[3] = out;
  return s;
}

s_object *null_object() { return alcvec(S_MODE_NULL, 0, S_evaluator); }

char *copy_text(const char *t) {
  char *c = static_cast<char *>(S_alloc(std::strlen(t) + 1, 1, S_evaluator));
  std::strcpy(c, t);
  return c;
}

// The state after a call of the adaptive routine: the next abscissae, or
// the final values.
s_object *after_call(s_object *D, s_object *I) {
  double *d = D->value.Double;
  s_int *iv = I->value.Long;
  int kind = (int)d[D_KIND];
  if (iv[I_STATUS] == -1) {
    iv[I_PHASE] = HALVES;
    double a = d[D_CTL], b = d[D_CTL + 1];
    double m = 0.5 * (a + b);
    double t[30];
    rule_points((a + m) / 2, (m - a) / 2, t);
    rule_points((m + b) / 2, (b - m) / 2, t + 15);
    return make_state(D, I, points_for_f(kind, d[D_LOWER], d[D_UPPER], t, 30), null_object());
  }
  iv[I_PHASE] = DONE;
  const s_int status = iv[I_STATUS];
  const char *msg = "OK";
  switch (status) {
    case 0: break;
    case 1: msg = "maximum number of subdivisions reached"; break;
    case 2: msg = "roundoff error was detected"; break;
    case 3: msg = "extremely bad integrand behaviour"; break;
    case 4:
      msg = kind == 0 ? "the input is invalid" : "roundoff error is detected in the extrapolation table";
      break;
    default: msg = "the integral is probably divergent";
  }
  if (status != 0 && iv[I_STOP]) vorel_optim::optim_error("%s", msg);
  s_evaluator *ev = S_evaluator;
  s_object *value = alcvec(S_MODE_NUMERIC, 1, ev), *abserr = alcvec(S_MODE_NUMERIC, 1, ev);
  s_object *last = alcvec(S_MODE_INTEGER, 1, ev), *message = alcvec(S_MODE_CHARACTER, 1, ev);
  value->value.Double[0] = d[D_SIGN] * d[D_RESULT];
  abserr->value.Double[0] = d[D_ABSERR];
  last->value.Long[0] = iv[I_LAST];
  message->value.Char[0] = copy_text(msg);
  s_object *out = alcvec(S_MODE_LIST, 4, ev);
  out->value.tree[0] = value;
  out->value.tree[1] = abserr;
  out->value.tree[2] = last;
  out->value.tree[3] = message;
  static const char *const labels[4] = {"value", "abs.error", "subdivisions", "message"};
  s_object *names = alcvec(S_MODE_CHARACTER, 4, ev);
  for (int i = 0; i < 4; i++) names->value.Char[i] = copy_text(labels[i]);
  set_names(out, names, ev);
  return make_state(D, I, null_object(), out);
}

void call_routine(s_object *D, s_object *I) {
  double *d = D->value.Double;
  s_int *iv = I->value.Long;
  const long limit = iv[I_LIMIT];
  double *alist = d + D_LISTS, *blist = alist + limit, *rlist = blist + limit,
         *elist = rlist + limit;
  if (d[D_KIND] == 0)
    quad1f_(d + D_CTL, iv + I_STATUS, iv + I_LAST, d + D_RESULT, d + D_ABSERR, alist, blist,
            rlist, elist, iv + I_IORD, iv + I_IROFF);
  else
    quad1i_(d + D_CTL, iv + I_STATUS, iv + I_LAST, iv + I_KSGN, iv + I_NRES, iv + I_KTMIN,
            iv + I_NUMRL2, d + D_ABSERR, d + D_CORREC, d + D_DEFABS, d + D_ERLARG, d + D_ERTEST,
            d + D_SMALL, d + D_RESULT, d + D_RES3LA, d + D_RLIST2, alist, blist, rlist, elist,
            iv + I_IORD, iv + I_IROFF, iv + I_FLAGS);
}

}  // namespace

// Starts an integration from lower to upper (either may be infinite; the
// limits the wrong way round integrate the other way and change the sign);
// the first abscissae are those of the rule on the whole range.
s_object *quad_start(s_object *lower, s_object *upper, s_object *limit, s_object *epsabs, s_object *epsrel,
                     s_object *stop_on_error) {
  s_evaluator *ev = S_evaluator;
  s_object *l0 = coevec(lower, S_MODE_NUMERIC, 1, 0, ev), *u0 = coevec(upper, S_MODE_NUMERIC, 1, 0, ev);
  if (l0->length != 1 || u0->length != 1) vorel_optim::optim_error("lower and upper must be single numbers");
  if (std::isnan(l0->value.Double[0]) || std::isnan(u0->value.Double[0]))
    vorel_optim::optim_error("a limit is missing");
  double lo = l0->value.Double[0], hi = u0->value.Double[0], sign = 1;
  if (lo > hi) {
    std::swap(lo, hi);
    sign = -1;
  }
  // 0: a finite range; 1: [lower, Inf); 2: (-Inf, upper]; 3: the line
  int k = std::isfinite(lo) ? (std::isfinite(hi) ? 0 : 1) : std::isfinite(hi) ? 2 : lo < hi ? 3 : 4;
  if (k == 4) vorel_optim::optim_error("invalid limits");
  double lim = scalar(limit, "subdivisions");
  if (!(lim >= 1)) vorel_optim::optim_error("subdivisions must be at least 1");
  // (each subinterval holds five numbers from the start)
  if (lim > 1e8) vorel_optim::optim_error("subdivisions must be at most 1e8");
  const long L = (long)lim;
  const bool stop = scalar(stop_on_error, "stop.on.error") != 0;
  // Tolerances that no estimate can meet are refused, as the adaptive
  // routines' own input check does: a missing one, or no positive absolute
  // tolerance with a relative one below 50 units of rounding.
  const double tabs = scalar(epsabs, "abs.tol"), trel = scalar(epsrel, "rel.tol");
  if (std::isnan(tabs) || std::isnan(trel)) vorel_optim::optim_error("abs.tol and rel.tol must not be missing");
  if (!(tabs > 0) && trel < std::max(50 * 2.220446049250313e-16, 0.5e-28))
    vorel_optim::optim_error("the input is invalid: rel.tol is too small to be met without a positive abs.tol");
  s_object *D = alcvec(S_MODE_NUMERIC, D_LISTS + 4 * L, ev);
  s_object *I = alcvec(S_MODE_INTEGER, I_IORD + L, ev);
  double *d = D->value.Double;
  s_int *iv = I->value.Long;
  std::memset(d, 0, D->length * sizeof(double));
  std::memset(iv, 0, I->length * sizeof(s_int));
  d[D_KIND] = k;
  d[D_LOWER] = lo;
  d[D_UPPER] = hi;
  d[D_SIGN] = sign;
  iv[I_STOP] = stop;
  double a = k == 0 ? lo : 0.0, b = k == 0 ? hi : 1.0;
  d[D_H] = (b - a) / 2;
  double *ctl = d + D_CTL;
  ctl[0] = (double)L;
  if (k == 0) {
    ctl[1] = a;
    ctl[2] = b;
    ctl[3] = tabs;
    ctl[4] = trel;
  } else {
    ctl[2] = tabs;
    ctl[3] = trel;
  }
  iv[I_PHASE] = FIRST_RULE;
  iv[I_LIMIT] = L;
  double t[15];
  rule_points((a + b) / 2, d[D_H], t);
  return make_state(D, I, points_for_f(k, lo, hi, t, 15), null_object());
}

// Takes the integrand's values at the abscissae of the state and moves the
// integration on.
s_object *quad_next(s_object *state, s_object *y) {
  if (!state || state->mode != S_MODE_LIST || state->length != 4)
    vorel_optim::optim_error("invalid integration state");
  s_object *D0 = state->value.tree[0], *I0 = state->value.tree[1];
  if (D0->mode != S_MODE_NUMERIC || I0->mode != S_MODE_INTEGER || D0->length < D_LISTS ||
      I0->length < I_IORD)
    vorel_optim::optim_error("invalid integration state");
  const long L = I0->value.Long[I_LIMIT];
  if (L < 1 || D0->length != D_LISTS + 4 * L || I0->length != I_IORD + L ||
      I0->value.Long[I_PHASE] == DONE)
    vorel_optim::optim_error("invalid integration state");
  s_object *D = copy_numeric(D0, S_MODE_NUMERIC), *I = copy_numeric(I0, S_MODE_INTEGER);
  double *d = D->value.Double;
  s_int *iv = I->value.Long;
  const int kind = (int)d[D_KIND];
  double *ctl = d + D_CTL;
  if (iv[I_PHASE] == FIRST_RULE) {
    double a = kind == 0 ? d[D_LOWER] : 0.0, b = kind == 0 ? d[D_UPPER] : 1.0;
    double t[15], fv[15], out[4] = {0, 0, d[D_H], 0};
    rule_points((a + b) / 2, d[D_H], t);
    rule_values(kind, y, t, 15, fv);
    qgk15_(fv, out);
    d[D_RESULT] = out[0];
    d[D_ABSERR] = out[1];
    if (kind == 0) {
      ctl[5] = out[2];
      ctl[6] = out[3];
    } else {
      d[D_DEFABS] = out[2];
      ctl[5] = out[3];
    }
    iv[I_STATUS] = 0;
  } else {
    double a = ctl[0], b = ctl[1];
    double m = 0.5 * (a + b);
    double h1 = (m - a) / 2, h2 = (b - m) / 2;
    double t[30], fv[30];
    rule_points((a + m) / 2, h1, t);
    rule_points((m + b) / 2, h2, t + 15);
    rule_values(kind, y, t, 30, fv);
    double left[4] = {0, 0, h1, 0}, right[4] = {0, 0, h2, 0};
    qgk15_(fv, left);
    qgk15_(fv + 15, right);
    for (int i = 0; i < 4; i++) {
      ctl[i] = left[i];
      ctl[4 + i] = right[i];
    }
    iv[I_STATUS] = -1;
  }
  call_routine(D, I);
  return after_call(D, I);
}
