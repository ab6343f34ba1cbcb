/*
 * optim.cpp — the driver of general-purpose optimisation.
 *
 * The driver owns everything that touches S objects.  It reads the control
 * list, scales the parameters (p = par / parscale) and the objective
 * (F = fn / fnscale), and hands the methods two plain callbacks, fminfn and
 * fmingr, with an OptimInfo record as their context.  The callbacks bind the
 * unscaled parameters to `..par` in the evaluation frame and evaluate the
 * prepared calls there.  Every per-call datum lives in the call's own
 * record and storage frame, so an objective may itself call optim.
 *
 * The S caller fills in every control component; a component the chosen
 * method reads but the list lacks is an error naming it.  Bounds are
 * coerced to double and their lengths checked.
 */
#include "stats/optim/optim.h"

#include <cmath>
#include <cstring>

#include "core/databases/lookup.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/funlookup.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"
#include "stats/optim/optim_methods.h"

using namespace vorel_optim;

namespace {

struct OptimInfo {
  s_object *objective_call;
  s_object *gradient_call;  // length 0: finite differences
  long frame;
  double *ndeps;
  double fnscale;
  double *parscale;
  s_int usebounds;
  double *lower, *upper;
};

// The named component of a list (the first match), or null.
s_object *getListElement(s_object *list, const char *name) {
  if (!list || list->mode != S_MODE_LIST) return nullptr;
  for (long i = 0; i < list->length; i++) {
    s_object *c = list->value.tree[i];
    if (c && c->name && std::strcmp(c->name, name) == 0) return c;
  }
  return nullptr;
}

// A component that must be present.
s_object *required(s_object *list, const char *name) {
  s_object *c = getListElement(list, name);
  if (!c) optim_error("component \"%s\" of the control list is missing", name);
  return c;
}

long control_long(s_object *list, const char *name) {
  return long_value(required(list, name), nullptr, S_evaluator);
}
double control_double(s_object *list, const char *name) {
  return double_value(required(list, name), S_evaluator);
}

// A numeric argument as a fresh double vector of exactly n elements.
double *double_vector(s_object *x, long n, const char *what) {
  s_evaluator *ev = S_evaluator;
  if (!x) optim_error("%s is of the wrong length", what);
  s_object *d = coevec(x, S_MODE_NUMERIC, 1, 1, ev);
  if (d->length != n) optim_error("%s is of the wrong length", what);
  double *v = vect(n);
  for (long i = 0; i < n; i++) v[i] = d->value.Double[i];
  return v;
}

s_name *par_name() { return make_name("..par", S_evaluator); }

// The value of an expression in the evaluation frame with ..par bound to x.
s_object *eval_at(OptimInfo *OS, s_object *expr, s_object *x) {
  s_evaluator *ev = S_evaluator;
  set_in_frame(OS->frame, x, par_name(), ev);
  s_object *v = Eval_in_frame(expr, OS->frame, ev);
  return coevec(v, S_MODE_NUMERIC, 1, 63, ev);
}

double first_value(s_object *v) { return v->length > 0 ? v->value.Double[0] : NAN; }

// The objective callback: F(p) = fn(p * parscale) / fnscale.
double fminfn(s_int n, double *p, void *ex) {
  OptimInfo *OS = static_cast<OptimInfo *>(ex);
  s_object *x = alcvec(S_MODE_NUMERIC, n, S_evaluator);
  for (s_int i = 0; i < n; i++) {
    if (!std::isfinite(p[i])) optim_error("non-finite value supplied by optim");
    x->value.Double[i] = p[i] * OS->parscale[i];
  }
  s_object *s = eval_at(OS, OS->objective_call, x);
  if (s->length != 1) optim_error("objective function in optim evaluates to length %ld not 1", s->length);
  return s->value.Double[0] / OS->fnscale;
}

// The gradient callback: analytic, or central differences (inside the box
// when the method has bounds).
void fmingr(s_int n, double *p, double *df, void *ex) {
  OptimInfo *OS = static_cast<OptimInfo *>(ex);
  s_evaluator *ev = S_evaluator;
  if (OS->gradient_call && OS->gradient_call->length > 0) {
    s_object *x = alcvec(S_MODE_NUMERIC, n, ev);
    for (s_int i = 0; i < n; i++) {
      if (!std::isfinite(p[i])) optim_error("non-finite value supplied to gradient");
      x->value.Double[i] = p[i] * OS->parscale[i];
    }
    s_object *s = eval_at(OS, OS->gradient_call, x);
    if (s->length != n)
      optim_error("gradient in optim evaluated to length %ld not %ld", s->length, (long)n);
    for (s_int i = 0; i < n; i++) {
      df[i] = s->value.Double[i] * OS->parscale[i] / OS->fnscale;
      // a missing or infinite slope would read as "no descent", and the
      // method would stop there reporting convergence
      if (!std::isfinite(df[i])) optim_error("non-finite gradient value [%ld]", (long)i);
    }
    return;
  }
  s_object *x = alcvec(S_MODE_NUMERIC, n, ev);
  for (s_int i = 0; i < n; i++) x->value.Double[i] = p[i] * OS->parscale[i];
  for (s_int i = 0; i < n; i++) {
    double eps = OS->ndeps[i];
    double tp = p[i] + eps, tm = p[i] - eps, e1 = eps, e2 = eps;
    if (OS->usebounds) {
      if (tp > OS->upper[i]) {
        tp = OS->upper[i];
        e1 = tp - p[i];
      }
      if (tm < OS->lower[i]) {
        tm = OS->lower[i];
        e2 = p[i] - tm;
      }
    }
    x->value.Double[i] = tp * OS->parscale[i];
    double fp = first_value(eval_at(OS, OS->objective_call, x)) / OS->fnscale;
    x->value.Double[i] = tm * OS->parscale[i];
    double fm = first_value(eval_at(OS, OS->objective_call, x)) / OS->fnscale;
    // a variable whose bounds coincide cannot move: its slope inside the box is 0
    df[i] = e1 + e2 > 0 ? (fp - fm) / (e1 + e2) : 0.0;
    if (!std::isfinite(df[i])) optim_error("non-finite finite-difference value [%ld]", (long)i);
    x->value.Double[i] = p[i] * OS->parscale[i];
  }
}

OptimInfo *new_info(s_object *frame) {
  OptimInfo *OS = static_cast<OptimInfo *>(S_alloc(1, sizeof(OptimInfo), S_evaluator));
  OS->usebounds = 0;
  OS->frame = long_value(frame, nullptr, S_evaluator);
  // the calls are evaluated and ..par bound there: it must be a live frame
  if (OS->frame < 1 || OS->frame > s_nframes(S_evaluator))
    optim_error("invalid evaluation frame (%ld) for optim", OS->frame);
  return OS;
}

// Reads "ndeps" into the record: its length is checked before coercion.
void read_ndeps(OptimInfo *OS, s_object *options, long npar) {
  s_object *nd = required(options, "ndeps");
  if (nd->length != npar) optim_error("ndeps is of the wrong length");
  OS->ndeps = double_vector(nd, npar, "ndeps");
}

}  // namespace

s_object *optim(s_object *par, s_object *fn, s_object *gr, s_object *method, s_object *options,
                s_object *slower, s_object *supper, s_object *frame) {
  s_evaluator *ev = S_evaluator;
  OptimInfo *OS = new_info(frame);
  OS->objective_call = fn;
  if (!method || method->mode != S_MODE_CHARACTER || method->length < 1)
    optim_error("invalid method argument");
  const char *tn = method->value.Char[0];
  s_object *spar = coevec(par, S_MODE_NUMERIC, 1, 1, ev);
  long npar = spar->length;
  double *dpar = vect(npar), *opar = vect(npar);
  s_int trace = control_long(options, "trace");
  OS->fnscale = control_double(options, "fnscale");
  s_object *ps = required(options, "parscale");
  if (ps->length != npar) optim_error("parscale is of the wrong length");
  OS->parscale = double_vector(ps, npar, "parscale");
  for (long i = 0; i < npar; i++) dpar[i] = spar->value.Double[i] / OS->parscale[i];
  s_object *res = alcvec(S_MODE_LIST, 5, ev);
  s_object *value = alcvec(S_MODE_NUMERIC, 1, ev);
  s_object *counts = alcvec(S_MODE_INTEGER, 2, ev);
  s_object *conv = alcvec(S_MODE_INTEGER, 1, ev);
  s_object *msg = alcvec(S_MODE_NULL, 0, ev);
  conv->value.Long[0] = 0;
  double abstol = control_double(options, "abstol");
  double reltol = control_double(options, "reltol");
  s_int maxit = control_long(options, "maxit");
  double val = 0.0;
  s_int fncount = 0, grcount = 0, ifail = 0;
  if (std::strcmp(tn, "Nelder-Mead") == 0) {
    double alpha = control_double(options, "alpha");
    double beta = control_double(options, "beta");
    double gamm = control_double(options, "gamma");
    nmmin(npar, dpar, opar, &val, fminfn, &ifail, abstol, reltol, OS, alpha, beta, gamm, trace,
          &fncount, maxit);
    for (long i = 0; i < npar; i++) spar->value.Double[i] = opar[i] * OS->parscale[i];
    grcount = S_INT_NA;
  } else if (std::strcmp(tn, "SANN") == 0) {
    s_int tmax = control_long(options, "tmax");
    double temp = control_double(options, "temp");
    samin(npar, dpar, &val, fminfn, maxit, tmax, temp, trace, OS);
    for (long i = 0; i < npar; i++) spar->value.Double[i] = dpar[i] * OS->parscale[i];
    fncount = maxit;
    grcount = S_INT_NA;
  } else if (std::strcmp(tn, "BFGS") == 0) {
    s_int nREPORT = control_long(options, "REPORT");
    OS->gradient_call = gr;
    if (!gr || gr->length == 0) read_ndeps(OS, options, npar);
    s_int *mask = static_cast<s_int *>(S_alloc(npar > 0 ? npar : 1, sizeof(s_int), ev));
    for (long i = 0; i < npar; i++) mask[i] = 1;
    vmmin(npar, dpar, &val, fminfn, fmingr, maxit, trace, mask, abstol, reltol, nREPORT, OS,
          &fncount, &grcount, &ifail);
    for (long i = 0; i < npar; i++) spar->value.Double[i] = dpar[i] * OS->parscale[i];
  } else if (std::strcmp(tn, "CG") == 0) {
    s_int type = control_long(options, "type");
    OS->gradient_call = gr;
    if (!gr || gr->length == 0) read_ndeps(OS, options, npar);
    cgmin(npar, dpar, opar, &val, fminfn, fmingr, &ifail, abstol, reltol, OS, type, trace,
          &fncount, &grcount, maxit);
    for (long i = 0; i < npar; i++) spar->value.Double[i] = opar[i] * OS->parscale[i];
  } else if (std::strcmp(tn, "L-BFGS-B") == 0) {
    s_int nREPORT = control_long(options, "REPORT");
    double factr = control_double(options, "factr");
    double pgtol = control_double(options, "pgtol");
    s_int lmm = control_long(options, "lmm");
    OS->gradient_call = gr;
    if (!gr || gr->length == 0) read_ndeps(OS, options, npar);
    double *lower = double_vector(slower, npar, "lower");
    double *upper = double_vector(supper, npar, "upper");
    s_int *nbd = static_cast<s_int *>(S_alloc(npar > 0 ? npar : 1, sizeof(s_int), ev));
    for (long i = 0; i < npar; i++) {
      lower[i] /= OS->parscale[i];
      upper[i] /= OS->parscale[i];
      bool lf = std::isfinite(lower[i]), uf = std::isfinite(upper[i]);
      nbd[i] = !lf ? (uf ? 3 : 0) : (uf ? 2 : 1);
    }
    OS->usebounds = 1;
    OS->lower = lower;
    OS->upper = upper;
    char task[60];
    lbfgsb(npar, lmm, dpar, lower, upper, nbd, factr, pgtol, &val, fminfn, fmingr, &ifail, OS,
           &fncount, &grcount, maxit, task, trace, nREPORT);
    for (long i = 0; i < npar; i++) spar->value.Double[i] = dpar[i] * OS->parscale[i];
    msg = alcvec(S_MODE_CHARACTER, 1, ev);
    char *text = static_cast<char *>(S_alloc(std::strlen(task) + 1, 1, ev));
    std::strcpy(text, task);
    msg->value.Char[0] = text;
  } else {
    optim_error("unknown method");
  }
  value->value.Double[0] = std::isnan(val) ? val : val * OS->fnscale;
  counts->value.Long[0] = fncount;
  counts->value.Long[1] = grcount;
  conv->value.Long[0] = ifail;
  s_object *parts[5] = {spar, value, counts, conv, msg};
  for (int i = 0; i < 5; i++) res->value.tree[i] = parts[i];
  return res;
}

s_object *optimhess(s_object *par, s_object *fn, s_object *gr, s_object *options, s_object *frame) {
  s_evaluator *ev = S_evaluator;
  OptimInfo *OS = new_info(frame);
  s_object *spar = coevec(par, S_MODE_NUMERIC, 1, 1, ev);
  long npar = spar->length;
  OS->fnscale = control_double(options, "fnscale");
  s_object *ps = required(options, "parscale");
  if (ps->length != npar) optim_error("parscale is of the wrong length");
  OS->parscale = double_vector(ps, npar, "parscale");
  OS->objective_call = fn;
  OS->gradient_call = gr;
  read_ndeps(OS, options, npar);
  s_object *ans = alcvec(S_MODE_NUMERIC, npar * npar, ev);
  double *dpar = vect(npar), *df1 = vect(npar), *df2 = vect(npar);
  for (long i = 0; i < npar; i++) dpar[i] = spar->value.Double[i] / OS->parscale[i];
  for (long i = 0; i < npar; i++) {
    double eps = OS->ndeps[i] / OS->parscale[i];
    dpar[i] += eps;
    fmingr(npar, dpar, df1, OS);
    dpar[i] -= 2 * eps;
    fmingr(npar, dpar, df2, OS);
    for (long j = 0; j < npar; j++)
      ans->value.Double[i * npar + j] =
          OS->fnscale * (df1[j] - df2[j]) / (2 * eps * OS->parscale[i] * OS->parscale[j]);
    dpar[i] += eps;
  }
  return ans;
}
