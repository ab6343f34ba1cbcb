/*
 * model_min.cpp — minimising the sum of a nonlinear model's values over
 * its parameters with the PORT minimisers.  The model lives in a frame set
 * up by setup_nonlin; this module supplies the objective, gradient and
 * Hessian callbacks, keeps the two latest evaluations in a cache (so a
 * gradient asked at the point just evaluated costs nothing), computes
 * finite-difference Hessians and calls an S-level tracer.
 *
 * The cache is heap memory owned by the module.  It is freed at a new
 * set-up and whenever an error unwinds out of a driver, so a failed model
 * never leaves it behind; a set-up while a driver runs is refused, since
 * it would replace the state of the run in progress.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "core/databases/lookup.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/interface/arg_check.h"
#include "core/interface/call_s.h"
#include "core/memory/object.h"
#include "stats/models/model_util.h"
#include "stats/models/set_nonlin.h"
#include "stats/port/port.h"

S_EXPORT void setup_min(s_int *dims, s_object **model, s_int *trace_level, char **tracer, s_int *frame);
S_EXPORT void do_minf(double *x, s_int *n, double *d, double *f, double *values, s_int *iv, double *v);
S_EXPORT void do_ming(double *x, s_int *n, double *d, double *f, double *g, double *values, double *gradients,
                      s_int *iv, double *v);
S_EXPORT void do_minh(double *x, s_int *n, double *d, double *f, double *g, double *h, double *values,
                      double *gradients, double *hessians, s_int *iv, double *v);
S_EXPORT void get_hessian(s_int *n, double *x, double *h);
S_EXPORT void min_free_cache(void);
S_EXPORT void mcalcf_(const f_int *n, double *x, f_int *nf, double *f, f_int *uiparm, double *urparm,
                      void (*ufparm)());
S_EXPORT void mcalcg_(const f_int *n, double *x, f_int *nf, double *g, f_int *uiparm, double *urparm,
                      void (*ufparm)());
S_EXPORT void mcalch_(const f_int *n, double *x, f_int *nf, double *g, double *h, f_int *uiparm, double *urparm,
                      void (*ufparm)());
S_EXPORT void mneri1_(const char *message, const f_int *ignored, const f_int *code);
S_EXPORT void hmfill_(const double *packed, double *full, const f_int *n, const double *d);
S_EXPORT void mnsumf_(void);
S_EXPORT void mnsumi_(void);

namespace {

using nonlin::nl;

struct MinState {
  long cache = 0;
  long cur_cache = 0;
  std::vector<double> block;  // the cache block; empty when none
  bool allocated = false;
  long g_off = 0, x_off = 0, slot_deriv = 0;
  std::vector<char> filled;
  long trace_level = 0;
  s_object *trace_fun = nullptr;
  long error_mode = 0;
  long len_flags = 60, len_wk = 0;
  bool running = false;
};
MinState ms;

f_int uiparm_word = 0;
double urparm_word = 0;

const double sqrt_eps = std::ldexp(1.0, -26);
const double cubrt_eps = std::pow(std::ldexp(1.0, -52), 0.3333333333333333);
const double xlower = 100 * 2.2250738585072014e-308;

void free_cache() {
  ms.block.clear();
  ms.block.shrink_to_fit();
  ms.filled.clear();
  ms.allocated = false;
}

void alloc_cache() {
  long c = ms.cache, n = nl.nl_obs, p = nl.nl_pars;
  ms.slot_deriv = nl.nl_deriv > 0 ? p * n + (nl.nl_deriv == 2 ? p * p * n : 0) : 0;
  ms.g_off = c * n;
  ms.x_off = ms.g_off + c * ms.slot_deriv;
  ms.block.assign(static_cast<size_t>(ms.x_off + c * p), 0.0);
  ms.filled.assign(static_cast<size_t>(c), 0);
  ms.allocated = true;
}

/* The slot whose parameter vector equals x exactly, or -1. */
long lookup(const double *x, long n) {
  if (!ms.allocated) return -1;
  for (long s = 0; s < ms.cache; s++) {
    if (!ms.filled[s]) continue;
    const double *px = ms.block.data() + ms.x_off + s * nl.nl_pars;
    bool same = true;
    for (long i = 0; i < n && same; i++) same = px[i] == x[i];
    if (same) return s;
  }
  return -1;
}

/* Saves the latest evaluation (values, derivatives, x) into the next slot. */
void save(const double *x, s_evaluator *ev) {
  if (!ms.allocated) return;
  long n = nl.nl_obs, p = nl.nl_pars, s = ms.cur_cache;
  if (static_cast<long>(nl.value.size()) < n) models::fail(ev, "null pointer in f_save");
  std::copy(nl.value.begin(), nl.value.begin() + n, ms.block.begin() + s * n);
  if (nl.nl_deriv > 0) {
    if (static_cast<long>(nl.grad.size()) < p * n) models::fail(ev, "null pointer in g_save");
    double *dst = ms.block.data() + ms.g_off + s * ms.slot_deriv;
    std::copy(nl.grad.begin(), nl.grad.begin() + p * n, dst);
    if (nl.nl_deriv == 2) {
      if (static_cast<long>(nl.hess.size()) < p * p * n) models::fail(ev, "null pointer in g_save");
      std::copy(nl.hess.begin(), nl.hess.begin() + p * p * n, dst + p * n);
    }
  }
  std::copy(x, x + p, ms.block.begin() + ms.x_off + s * p);
  ms.filled[s] = 1;
  ms.cur_cache = (s + 1) % ms.cache;
}

/* Evaluates the model at x (from the cache when it is there); returns the
 * slot holding the result, or -1 with the results in nl. */
long evaluate(long n, const double *x, s_evaluator *ev) {
  long s = lookup(x, n);
  if (s >= 0) return s;
  nonlin::spread(x, n, ev);
  nonlin::eval_model(true, ev);
  save(x, ev);
  return lookup(x, n);
}

const double *values_of(long s) { return s >= 0 ? ms.block.data() + s * nl.nl_obs : nl.value.data(); }
const double *grad_of(long s) {
  return s >= 0 ? ms.block.data() + ms.g_off + s * ms.slot_deriv : nl.grad.data();
}
const double *hess_of(long s) {
  return s >= 0 ? ms.block.data() + ms.g_off + s * ms.slot_deriv + nl.nl_pars * nl.nl_obs : nl.hess.data();
}

void need_deriv(int level, s_evaluator *ev) {
  if (nl.nl_deriv < level) models::fail(ev, "null pointer in g_save");
}

void sum_gradient(long s, long p, double *g) {
  const double *gr = grad_of(s);
  long n = nl.nl_obs;
  for (long j = 0; j < p; j++) {
    double t = 0;
    for (long i = 0; i < n; i++) t += gr[i + j * n];
    g[j] = t;
  }
}

/* Packed rows of the lower triangle of the summed Hessian. */
void store_h(long s, long p, double *h) {
  const double *he = hess_of(s);
  long n = nl.nl_obs, k = 0;
  for (long i = 0; i < p; i++)
    for (long j = 0; j <= i; j++, k++) {
      double t = 0;
      for (long o = 0; o < n; o++) t += he[o + n * (j + p * i)];
      h[k] = t;
    }
}

/* Finite-difference Hessian, full n by n by columns. */
void diff_hessian(long n, double *x, double *h, s_evaluator *ev) {
  const f_int fn = n;
  f_int nf = 1;
  std::vector<double> hstep(n), fi(n);
  if (nl.nl_deriv == 0) {
    for (long i = 0; i < n; i++) hstep[i] = std::fabs(x[i]) < xlower ? cubrt_eps : std::fabs(x[i]) * cubrt_eps;
    double f0;
    mcalcf_(&fn, x, &nf, &f0, &uiparm_word, &urparm_word, nullptr);
    for (long i = 0; i < n; i++) {
      double xi = x[i];
      x[i] = xi + hstep[i];
      mcalcf_(&fn, x, &nf, &fi[i], &uiparm_word, &urparm_word, nullptr);
      for (long j = 0; j < i; j++) {
        double xj = x[j];
        x[j] = xj + hstep[j];
        double fij;
        mcalcf_(&fn, x, &nf, &fij, &uiparm_word, &urparm_word, nullptr);
        x[j] = xj;
        double v = (fij + f0 - fi[i] - fi[j]) / (hstep[i] * hstep[j]);
        h[i + j * n] = h[j + i * n] = v;
      }
      x[i] = xi - hstep[i];
      double fm;
      mcalcf_(&fn, x, &nf, &fm, &uiparm_word, &urparm_word, nullptr);
      x[i] = xi;
      h[i + i * n] = (fi[i] + fm - 2 * f0) / (hstep[i] * hstep[i]);
    }
  } else {
    (void)ev;
    std::vector<double> gp(n), gm(n);
    for (long i = 0; i < n; i++) hstep[i] = std::fabs(x[i]) < xlower ? sqrt_eps : std::fabs(x[i]) * sqrt_eps;
    for (long i = 0; i < n; i++) {
      double xi = x[i];
      x[i] = xi + hstep[i];
      mcalcg_(&fn, x, &nf, gp.data(), &uiparm_word, &urparm_word, nullptr);
      x[i] = xi - hstep[i];
      mcalcg_(&fn, x, &nf, gm.data(), &uiparm_word, &urparm_word, nullptr);
      x[i] = xi;
      for (long k = 0; k < n; k++) h[k + i * n] = (gp[k] - gm[k]) / (2 * hstep[i]);
    }
  }
}

/* Frees the cache and clears the running mark when a driver unwinds. */
struct DriverGuard {
  DriverGuard() { ms.running = true; }
  ~DriverGuard() {
    ms.running = false;
    if (std::uncaught_exceptions() > 0) free_cache();
  }
};

void check_ready(s_int *n, s_evaluator *ev) {
  s_arg_check("minimizer")(n, 1, "n");
  if (!nl.ready) models::fail(ev, "No nonlinear model is set up");
  if (*n < 1) models::fail(ev, "The number of parameters must be positive, not %ld", static_cast<long>(*n));
  if (*n != nl.nl_pars)
    models::fail(ev, "The model has %ld parameters, not %ld", nl.nl_pars, static_cast<long>(*n));
}

/* The lengths of a driver's vectors against what it writes: x, d and g
 * (n), f (1), h (n by n), values (one per observation), gradients (n per
 * observation), hessians (n by n per observation), iv (60) and v (the
 * work length lv). */
void check_driver_args(const char *name, const double *x, s_int *n, const double *d, const double *f, const double *g,
                       const double *h, const double *values, const double *gradients, const double *hessians,
                       const s_int *iv, const double *v, double lv) {
  s_arg_check need(name);
  double p = *n, obs = nl.nl_obs;
  need(x, p, "x");
  need(d, p, "d");
  need(f, 1, "f");
  if (g) need(g, p, "g");
  if (h) need(h, p * p, "h");
  need(values, obs, "values");
  if (gradients) need(gradients, p * obs, "gradients");
  if (hessians) need(hessians, p * p * obs, "hessians");
  need(iv, 60, "iv");
  need(v, lv, "v");
}

/* Copies the values (and derivatives) at the solution out of the cache. */
void wrap_up(double *x, long n, double *values, double *g, double *gradients, double *hessians, s_evaluator *ev) {
  f_int nf = 1;
  const f_int fn = n;
  long s = lookup(x, n);
  if (s < 0) {
    double f;
    mcalcf_(&fn, x, &nf, &f, &uiparm_word, &urparm_word, nullptr);
    s = lookup(x, n);
  }
  if (s < 0) models::fail(ev, "Internal error: Couldn't retrieve values");
  std::copy(values_of(s), values_of(s) + nl.nl_obs, values);
  if (gradients) {
    if (nl.nl_deriv < 1) models::fail(ev, "Internal error: Couldn't retrieve values");
    std::copy(grad_of(s), grad_of(s) + n * nl.nl_obs, gradients);
  }
  if (hessians) {
    if (nl.nl_deriv < 2) models::fail(ev, "Internal error: Couldn't retrieve values");
    std::copy(hess_of(s), hess_of(s) + n * n * nl.nl_obs, hessians);
  }
  (void)g;
}

}  // namespace

/* Sets up a model minimisation in the frame. */
void setup_min(s_int *dims, s_object **model, s_int *trace_level, char **tracer, s_int *frame) {
  s_evaluator *ev = S_evaluator;
  {
    s_arg_check need("setup_min");
    need(dims, 5, "dims");
    need(model, 1, "model");
    need(frame, 1, "frame");
    if (need.count(trace_level, "trace_level") != 0) need(tracer, 1, "tracer");
  }
  if (ms.running) models::fail(ev, "Can't set up a model minimization while another one is running");
  free_cache();
  {
    DriverGuard busy;  // the model may call back into S: no nested set-up meanwhile
    setup_nonlin(dims, model, frame);
  }
  ms.cache = 2;
  ms.cur_cache = 0;
  ms.error_mode = 1;
  ms.trace_level = *trace_level;
  ms.trace_fun = nullptr;
  if (ms.trace_level != 0) {
    const char *name = tracer && tracer[0] ? tracer[0] : "";
    s_object *f = get_data(name, ev);
    if (!f || f->mode != S_MODE_FUNCTION)
      models::fail(ev, "There should have been a function named \"%s\" to be the nonlinear tracer", name);
    ms.trace_fun = f;
  }
  alloc_cache();
  save(nl.pars_from_setup.data(), ev);
}

void min_free_cache(void) { free_cache(); }

void mcalcf_(const f_int *n, double *x, f_int *nf, double *f, f_int *, double *, void (*)()) {
  (void)nf;
  s_evaluator *ev = S_evaluator;
  long s = evaluate(*n, x, ev);
  const double *val = values_of(s);
  double t = 0;
  for (long i = 0; i < nl.nl_obs; i++) t += val[i];
  *f = t;
}

void mcalcg_(const f_int *n, double *x, f_int *nf, double *g, f_int *, double *, void (*)()) {
  (void)nf;
  s_evaluator *ev = S_evaluator;
  need_deriv(1, ev);
  long s = evaluate(*n, x, ev);
  sum_gradient(s, *n, g);
}

void mcalch_(const f_int *n, double *x, f_int *nf, double *g, double *h, f_int *, double *, void (*)()) {
  (void)nf;
  s_evaluator *ev = S_evaluator;
  need_deriv(2, ev);
  long s = evaluate(*n, x, ev);
  sum_gradient(s, *n, g);
  store_h(s, *n, h);
}

void do_minf(double *x, s_int *n, double *d, double *f, double *values, s_int *iv, double *v) {
  s_evaluator *ev = S_evaluator;
  check_ready(n, ev);
  check_driver_args("do_minf", x, n, d, f, nullptr, nullptr, values, nullptr, nullptr, iv, v,
                    78 + *n * (*n + 17) / 2);
  DriverGuard guard;
  if (!ms.allocated) alloc_cache();
  const f_int liv = 60, lv = 78 + *n * (*n + 17) / 2;
  ms.len_flags = liv;
  ms.len_wk = lv;
  // The traced driver reports each iteration once it is complete, with the
  // point taken and its value (the plain driver's hook runs at the trial
  // point, before the value of the iteration is known).
  msmnf_(n, d, x, mcalcf_, iv, &liv, &lv, v, &uiparm_word, &urparm_word, reinterpret_cast<void (*)()>(abort));
  *f = v[9];
  wrap_up(x, *n, values, nullptr, nullptr, nullptr, ev);
  free_cache();
}

void do_ming(double *x, s_int *n, double *d, double *f, double *g, double *values, double *gradients, s_int *iv,
             double *v) {
  s_evaluator *ev = S_evaluator;
  check_ready(n, ev);
  if (nl.nl_deriv < 1) models::fail(ev, "null pointer in g_save");
  check_driver_args("do_ming", x, n, d, f, g, nullptr, values, gradients, nullptr, iv, v,
                    78 + *n * (*n + 15) / 2);
  DriverGuard guard;
  if (!ms.allocated) alloc_cache();
  const f_int liv = 60, lv = 78 + *n * (*n + 15) / 2;
  ms.len_flags = liv;
  ms.len_wk = lv;
  msmng_(n, d, x, mcalcf_, mcalcg_, iv, &liv, &lv, v, &uiparm_word, &urparm_word, reinterpret_cast<void (*)()>(abort));
  *f = v[9];
  if (iv[27] > 0)
    for (long i = 0; i < *n; i++) g[i] = v[iv[27] - 1 + i];
  wrap_up(x, *n, values, g, gradients, nullptr, ev);
  free_cache();
}

void do_minh(double *x, s_int *n, double *d, double *f, double *g, double *h, double *values, double *gradients,
             double *hessians, s_int *iv, double *v) {
  s_evaluator *ev = S_evaluator;
  check_ready(n, ev);
  if (nl.nl_deriv < 2) models::fail(ev, "null pointer in g_save");
  check_driver_args("do_minh", x, n, d, f, g, h, values, gradients, hessians, iv, v, 78 + *n * (*n + 12));
  DriverGuard guard;
  if (!ms.allocated) alloc_cache();
  const f_int liv = 60, lv = 78 + *n * (*n + 12);
  ms.len_flags = liv;
  ms.len_wk = lv;
  msmnh_(n, d, x, mcalcf_, mcalch_, iv, &liv, &lv, v, &uiparm_word, &urparm_word, reinterpret_cast<void (*)()>(abort));
  *f = v[9];
  if (iv[27] > 0)
    for (long i = 0; i < *n; i++) g[i] = v[iv[27] - 1 + i];
  if (iv[55] > 0) hmfill_(v + iv[55] - 1, h, n, d);
  wrap_up(x, *n, values, g, gradients, hessians, ev);
  free_cache();
}

void get_hessian(s_int *n, double *x, double *h) {
  s_evaluator *ev = S_evaluator;
  check_ready(n, ev);
  {
    // Packed rows of the lower triangle from the model's Hessian, else n by n.
    s_arg_check need("get_hessian");
    double p = *n;
    need(x, p, "x");
    need(h, nl.nl_deriv == 2 ? p * (p + 1) / 2 : p * p, "h");
  }
  if (nl.nl_deriv == 2) {
    f_int nf = 1;
    std::vector<double> g(*n);
    const f_int fn = *n;
    mcalch_(&fn, x, &nf, g.data(), h, &uiparm_word, &urparm_word, nullptr);
    return;
  }
  diff_hessian(*n, x, h, ev);
}

/* The trace routine: calls the S tracer once per iteration. */
void mstrac_(const double *d, const double *g, const f_int *iv, const f_int *liv, const f_int *lv, const f_int *n,
             const double *v, const double *x) {
  (void)liv;
  (void)lv;
  if (ms.trace_level == 0 || !ms.trace_fun || iv[0] > 2) return;
  long nn = *n;
  double a[9] = {static_cast<double>(iv[30]), static_cast<double>(iv[5] - iv[51]), v[9],
                 static_cast<double>(ms.trace_level), v[10], v[6], v[16], v[4], v[1]};
  long glen = 0;
  if (nl.nl_deriv == 1) glen = nn;
  if (nl.nl_deriv == 2) glen = iv[55] > 0 && g && iv[55] == iv[27] + nn ? nn + nn * (nn + 1) / 2 : nn;
  std::vector<double> gv(g ? g : v, (g ? g : v) + glen);
  std::vector<double> xv(x, x + nn), dv(d, d + nn), vv(v, v + ms.len_wk);
  std::vector<s_int> ivv(iv, iv + ms.len_flags);
  double no_gradient = 0;  // at derivative level 0 the gradient is a vector of length 0, still at an address
  void *data[6] = {a, xv.data(), glen > 0 ? gv.data() : &no_gradient, dv.data(), ivv.data(), vv.data()};
  char dbl[] = "double", itg[] = "integer";
  char *modes[6] = {dbl, dbl, dbl, dbl, itg, dbl};
  s_int lengths[6] = {9, nn, glen, nn, ms.len_flags, ms.len_wk};
  call_S(ms.trace_fun, 6, data, modes, lengths, nullptr, 0, nullptr);
}

/* Reports a minimiser error as a warning or an error, by the mode. */
void mneri1_(const char *message, const f_int *ignored, const f_int *code) {
  (void)ignored;
  if (ms.error_mode < 1) return;
  std::string text = "Minimizer error:";
  text += message ? message : "";
  char buf[32];
  std::snprintf(buf, sizeof buf, "(%ld)", static_cast<long>(*code));
  text += buf;
  if (ms.error_mode == 1)
    models::warn(S_evaluator, "%s", text.c_str());
  else
    models::fail(S_evaluator, "%s", text.c_str());
}

/* Fills the lower triangle of full from packed rows, scaled by d_i d_j. */
void hmfill_(const double *packed, double *full, const f_int *n, const double *d) {
  long nn = *n, k = 0;
  for (long i = 0; i < nn; i++)
    for (long j = 0; j <= i; j++, k++) full[i + j * nn] = packed[k] * d[i] * d[j];
}

void mnsumf_(void) {}
void mnsumi_(void) {}
