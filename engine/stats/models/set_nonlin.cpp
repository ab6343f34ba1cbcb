/*
 * set_nonlin.cpp — the bridge between the compiled nonlinear fitting loops
 * and the model frame that holds a nonlinear model's parameters.
 *
 * setup_nonlin reads ".parameters" and the parameter variables of the
 * frame, takes the model expression (the right side of the formula),
 * evaluates it once to learn the number of observations and whether the
 * model returns derivatives, and records all of it in one module record.
 * The loops then alternate spread (write parameters) and eval_model.  The
 * value, gradient and Hessian of the last evaluation are copied out of the
 * frame, so later evaluations can never leave the loops reading storage
 * that moved; an evaluation for a forward difference is read in place
 * instead, once, straight into the quotients.  A set-up while a fit is running is refused: the record
 * belongs to that fit.  Flag vectors (".varying", ".grad.pat", ".hess.pat")
 * shorter than what they must cover are errors.  With storage compaction
 * on (S_USE_ALLOC_PTR), the stored evaluations hand the model frame's
 * garbage back now and then, keeping ".Nl.value"; the mark for that is
 * taken in the model frame's own storage, whatever frame sets the model up.
 */
#include "stats/models/set_nonlin.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <utility>

#include "core/databases/lookup.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/frames.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"
#include "stats/models/model_util.h"
#include "stats/models/modelmat.h"

using namespace models;

namespace nonlin {

State nl;
Scratch scratch;
bool fit_running = false;

namespace {

s_object *lookup(const char *name, s_evaluator *ev) { return find_in_frame(make_name(name, ev), nl.frame, ev); }

// Makes the model frame's storage current for the scope (and the caller's
// again on leaving it, an error included).
struct ModelStorage {
  long prev;
  s_evaluator *ev;
  explicit ModelStorage(s_evaluator *e) : prev(e->_cur_frame), ev(e) {
    if (nl.frame != prev) set_alloc(nl.frame, ev);
  }
  ~ModelStorage() {
    if (ev->_cur_frame != prev) set_alloc(prev, ev);
  }
  ModelStorage(const ModelStorage &) = delete;
  ModelStorage &operator=(const ModelStorage &) = delete;
};

// Flags of a pattern variable, or null when the frame has none.
s_object *pattern(const char *name, s_evaluator *ev) {
  s_object *p = lookup(name, ev);
  if (!p) return nullptr;
  s_object *d = data_part(p);
  if (d->mode != S_MODE_INTEGER) fail(ev, "Internal error: %s should be integer", name);
  return d;
}

// The loops over the model's values below go two doubles at a time: a
// NaN test (x unordered with itself) gives a lane of all ones, that is -1,
// so subtracting the tests counts the NaNs.  Each quotient is the correctly
// rounded one, as one at a time.

long lanes_sum(__m128i c) {
  long lo = _mm_cvtsi128_si64(c), hi = _mm_cvtsi128_si64(_mm_unpackhi_epi64(c, c));
  return lo + hi;
}

// The number of NaNs (missing values included) among n doubles.
long count_nan(const double *v, long n) {
  __m128i c = _mm_setzero_si128();
  long i = 0;
  for (; i + 2 <= n; i += 2) {
    __m128d x = _mm_loadu_pd(v + i);
    c = _mm_sub_epi64(c, _mm_castpd_si128(_mm_cmpunord_pd(x, x)));
  }
  long k = lanes_sum(c);
  for (; i < n; i++) k += v[i] != v[i];
  return k;
}

// Copies n doubles and returns the number of NaNs among them.
long copy_count_nan(const double *src, double *dst, long n) {
  __m128i c = _mm_setzero_si128();
  long i = 0;
  for (; i + 2 <= n; i += 2) {
    __m128d x = _mm_loadu_pd(src + i);
    _mm_storeu_pd(dst + i, x);
    c = _mm_sub_epi64(c, _mm_castpd_si128(_mm_cmpunord_pd(x, x)));
  }
  long k = lanes_sum(c);
  for (; i < n; i++) {
    dst[i] = src[i];
    k += src[i] != src[i];
  }
  return k;
}

// out[j] = (v[j] - base[j]) / h for j < n, into out2 too when given;
// returns the number of NaNs among v.
template <bool Both>
long quotients_into(const double *v, const double *base, double h, double *out, double *out2, long n) {
  __m128i c = _mm_setzero_si128();
  __m128d hh = _mm_set1_pd(h);
  long j = 0;
  for (; j + 2 <= n; j += 2) {
    __m128d x = _mm_loadu_pd(v + j);
    __m128d q = _mm_div_pd(_mm_sub_pd(x, _mm_loadu_pd(base + j)), hh);
    _mm_storeu_pd(out + j, q);
    if constexpr (Both) _mm_storeu_pd(out2 + j, q);
    c = _mm_sub_epi64(c, _mm_castpd_si128(_mm_cmpunord_pd(x, x)));
  }
  long k = lanes_sum(c);
  for (; j < n; j++) {
    double x = v[j];
    k += x != x;
    out[j] = (x - base[j]) / h;
    if constexpr (Both) out2[j] = out[j];
  }
  return k;
}

long quotients_count_nan(const double *v, const double *base, double h, double *out, double *out2, long n) {
  return out2 ? quotients_into<true>(v, base, h, out, out2, n) : quotients_into<false>(v, base, h, out, nullptr, n);
}

// The error for k missing values in what is labelled `label`.
void report_nan(long k, const char *label, s_evaluator *ev) {
  if (k == 1) fail(ev, "NA found in %s", label);
  if (k > 1) fail(ev, "%ld NAs found in %s", k, label);
}

// x's values as doubles into out, reusing out's storage when x is already
// double (every evaluation of a fit gives vectors of the same length), and
// an error when they hold missing values.  The copy counts them as it goes:
// one pass over the values instead of two.
void fill_checked(std::vector<double> &out, s_object *x, const char *label, s_evaluator *ev) {
  s_object *d = data_part(x);
  if (d->mode != S_MODE_NUMERIC) {
    out = doubles_of(x, ev);
    na_check(out, label, ev);
    return;
  }
  long n = d->length;
  out.resize(static_cast<size_t>(n));
  report_nan(copy_count_nan(d->value.Double, out.data(), n), label, ev);
}

// A model value not kept is a temporary of the calling frame once its
// numbers are copied out: given back now (when nothing else holds it), its
// block serves the next evaluation instead of staying until the fit returns.
void release_unkept(s_object *value, s_evaluator *ev) {
  if (value && value->mode == S_MODE_NUMERIC && !value->frame && !value->map && value->value.Double &&
      s_has_counted_data(value)) {
    S_arena *a = s_data_arena(value->value.Double);
    if (a->Type == S_ARENA_TYPE && a->self == a && a->ref_count == 0 && a->frame == ev->_cur_frame)
      try_to_free(value, 0, ev->_cur_frame, ev);
  }
}

void save_nl_results(s_object *value, s_evaluator *ev) {
  fill_checked(nl.value, value, "value", ev);
  if (nl.nl_obs == 0) {
    nl.nl_obs = static_cast<long>(nl.value.size());
    if (nl.nl_deriv == 0 && value->mode == S_MODE_STRUCTURE) {
      if (attribute(value, "hessian"))
        nl.nl_deriv = 2;
      else if (attribute(value, "gradient"))
        nl.nl_deriv = 1;
    }
  }
  if (nl.nl_deriv > 0) {
    s_object *g = attribute(value, "gradient");
    if (!g) fail(ev, "The model has gradients but none were returned");
    fill_checked(nl.grad, g, "gradient", ev);
    nl.nl_gradlen = static_cast<long>(nl.grad.size());
    s_object *pat = pattern(".grad.pat", ev);
    if (pat) {
      pattern_copy(nl.grad, pat->value.Long, pat->length, ".grad.pat", ev);
    } else if (nl.nl_gradlen != nl.nl_obs * nl.nl_pars) {
      fail(ev, "expected %ld (%ld * %ld) gradient elements, got %ld", nl.nl_obs * nl.nl_pars, nl.nl_obs, nl.nl_pars,
           nl.nl_gradlen);
    }
  }
  if (nl.nl_deriv == 2) {
    s_object *h = attribute(value, "hessian");
    if (!h) fail(ev, "The model has hessian but none was returned");
    fill_checked(nl.hess, h, "hessian", ev);
    nl.nl_hesslen = static_cast<long>(nl.hess.size());
    s_object *pat = pattern(".hess.pat", ev);
    if (pat) {
      pattern_copy(nl.hess, pat->value.Long, pat->length, ".hess.pat", ev);
    } else if (nl.nl_hesslen != nl.nl_obs * nl.nl_pars * nl.nl_pars) {
      fail(ev, "expected %ld (%ld * %ld * %ld) hessian elements, got %ld", nl.nl_obs * nl.nl_pars * nl.nl_pars, nl.nl_obs,
           nl.nl_pars, nl.nl_pars, nl.nl_hesslen);
    }
  }
}

void make_model(s_object *model, s_evaluator *ev) {
  nl.nl_deriv = 0;
  s_object *g = attribute(model, "gradient");
  bool g_expr = false, h_expr = false;
  if (g) {
    s_object *gd = data_part(g);
    if (gd->mode >= S_FIRST_TOKEN) {
      nl.nl_deriv = 1;
      g_expr = true;
    } else {
      nl.nl_deriv = logical_value(g, nullptr, ev) ? 1 : 0;
    }
  }
  s_object *h = attribute(model, "hessian");
  if (h) {
    if (nl.nl_deriv == 0) fail(ev, "Can't have 2nd derivatives without 1st");
    s_object *hd = data_part(h);
    if (hd->mode >= S_FIRST_TOKEN) {
      nl.nl_deriv = 2;
      h_expr = true;
    } else {
      nl.nl_deriv = (logical_value(h, nullptr, ev) ? 1 : 0) + 1;
    }
  }
  s_object *e = data_part(model);
  const char *f = call_name(e);
  if (f && std::strcmp(f, "~") == 0) e = e->value.tree[e->length - 1];
  if (nl.nl_deriv == 1 && g_expr)
    fail(ev, "At this point I should call_S() to construct the correct gradient expr\n\t but I haven't implemented this yet");
  if (nl.nl_deriv == 2 && h_expr)
    fail(ev, "At this point I should call_S() to construct the correct hessian expr\n\t but I haven't implemented this yet");
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  nl.nl_expr = copy_data(e, nullptr, ev);
  set_alloc(prev, ev);
  // The copy belongs to no frame: marked permanent, its constants are
  // never taken for temporaries that an evaluation may change in place or
  // give back (a literal such as the 1 of cbind(exp(-b * x), 1) came back
  // as garbage from the second evaluation on).
  set_perm_ref(nl.nl_expr, cons_frame, ev);
}

}  // namespace

double sum_squares(const double *v, long n) {
  __m128d s0 = _mm_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
  long i = 0;
  for (; i + 8 <= n; i += 8) {
    __m128d a = _mm_loadu_pd(v + i), b = _mm_loadu_pd(v + i + 2), c = _mm_loadu_pd(v + i + 4),
            e = _mm_loadu_pd(v + i + 6);
    s0 = _mm_add_pd(s0, _mm_mul_pd(a, a));
    s1 = _mm_add_pd(s1, _mm_mul_pd(b, b));
    s2 = _mm_add_pd(s2, _mm_mul_pd(c, c));
    s3 = _mm_add_pd(s3, _mm_mul_pd(e, e));
  }
  __m128d t = _mm_add_pd(_mm_add_pd(s0, s1), _mm_add_pd(s2, s3));
  double r = _mm_cvtsd_f64(t) + _mm_cvtsd_f64(_mm_unpackhi_pd(t, t));
  for (; i < n; i++) r += v[i] * v[i];
  return r;
}

void na_check(const std::vector<double> &v, const char *label, s_evaluator *ev) {
  report_nan(count_nan(v.data(), static_cast<long>(v.size())), label, ev);
}

void pattern_copy(std::vector<double> &v, const s_int *flags, long nflags, const char *what, s_evaluator *ev) {
  if (nflags < static_cast<long>(v.size()))
    fail(ev, "%s has %ld flags for %ld elements", what, nflags, static_cast<long>(v.size()));
  size_t k = 0;
  for (size_t i = 0; i < v.size(); i++)
    if (flags[i]) v[k++] = v[i];
  v.resize(k);
}

void eval_model(bool store, s_evaluator *ev) {
  s_object *value = Eval(nl.nl_expr, nl.frame, ev);
  if (store) value = nl_storage_check(value, ev);
  save_nl_results(value, ev);
  if (!store) release_unkept(value, ev);
}

void eval_model_difference(const double *base, double h, double *out, long nobs, s_evaluator *ev, double *out2) {
  if (nl.nl_deriv != 0) {
    // the model's derivatives are checked and kept as by any evaluation
    eval_model(false, ev);
    long len = static_cast<long>(nl.value.size());
    if (len < nobs) fail(ev, "The model gave %ld values, expected %ld", len, nobs);
    for (long j = 0; j < nobs; j++) out[j] = (nl.value[j] - base[j]) / h;
    if (out2) std::copy(out, out + nobs, out2);
    return;
  }
  s_object *value = Eval(nl.nl_expr, nl.frame, ev);
  s_object *d = data_part(value);
  if (d->mode != S_MODE_NUMERIC) {
    save_nl_results(value, ev);
    release_unkept(value, ev);
    long len = static_cast<long>(nl.value.size());
    if (len < nobs) fail(ev, "The model gave %ld values, expected %ld", len, nobs);
    for (long j = 0; j < nobs; j++) out[j] = (nl.value[j] - base[j]) / h;
    if (out2) std::copy(out, out + nobs, out2);
    return;
  }
  // The quotients straight from the model's value: no copy of it is made
  // (nothing reads these values again), and its missing values are counted
  // in the same pass.  The checks report as an ordinary evaluation would:
  // missing values first, then too few values.
  long len = d->length, m = std::min(len, nobs);
  const double *v = d->value.Double;
  long k = quotients_count_nan(v, base, h, out, out2, m) + count_nan(v + m, len - m);
  report_nan(k, "value", ev);
  if (len < nobs) fail(ev, "The model gave %ld values, expected %ld", len, nobs);
  release_unkept(value, ev);
}

s_object *nl_storage_check(s_object *value, s_evaluator *ev) {
  s_name *name = make_name(".Nl.value", ev);
  long prev = set_alloc(nl.frame, ev);
  if (!value) {
    nl.compact_ctr = 0;
    long t = ev->_S_options ? ev->_S_options->S_Compact : 0;
    nl.counters[S_COMPACT_THRESHOLD] = t;
    nl.counters[S_COMPACT_SUM] = nl.counters[S_COMPACT_LEFT] = 0;
    nl.bmin = t / 100;
    nl.bmax = t > 0x7fffffffffffffffL / 100 ? 0x7fffffffffffffffL : t * 100;
    nl.mark = {nullptr, nullptr, nullptr};
    alloc_ptr(&nl.mark, nullptr, nullptr, nl.counters, ev);  // records the position
    nl.last_value = nullptr;
    nl.time0 = static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
    set_alloc(prev, ev);
    return nullptr;
  }
  set_in_frame(nl.frame, value, name, ev);
  nl.last_value = find_in_frame(name, nl.frame, ev);
  if (!alloc_ptr(&nl.mark, nl.last_value, nullptr, nl.counters, ev)) {
    nl.compact_ctr++;
  } else {
    long &t = nl.counters[S_COMPACT_THRESHOLD];
    if (nl.compact_ctr > 0) {
      t /= 10;
      if (t < nl.bmin + 1) t = nl.bmin + 1;
    } else {
      t = t > nl.bmax / 10 ? nl.bmax : t * 10;
    }
    nl.compact_ctr = 0;
    nl.time0 = static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
    nl.last_value = find_in_frame(name, nl.frame, ev);
    if (!nl.last_value)
      fail(ev, "internal error: .Nl.value (reserved for nonlinear parameter est's) not found in frame %ld",
           nl.frame);
  }
  set_alloc(prev, ev);
  return nl.last_value ? nl.last_value : value;
}

long spread(const double *values, long n, s_evaluator *ev) {
  s_object *vary = lookup(".varying", ev);
  s_object *vd = vary ? coevec(data_part(vary), S_MODE_INTEGER, 1, 0, ev) : nullptr;
  long total = 0;
  for (auto &nm : nl.pnames) {
    s_object *p = lookup(nm.c_str(), ev);
    if (p) total += data_part(p)->length;
  }
  if (vd && vd->length < total)
    fail(ev, ".varying has %ld flags for %ld parameter values", vd->length, total);
  long used = 0, flag = 0, done = 0;
  for (auto &nm : nl.pnames) {
    s_object *p = lookup(nm.c_str(), ev);
    if (!p) fail(ev, "Parameter \"%s\" not found (deleted?)", nm.c_str());
    s_object *d = data_part(p);
    long len = d->length;
    // The new values live as long as the model frame that binds them: they
    // are made in its storage, not in the caller's, which may be a frame
    // that ends before the model frame does (a .C call inside `$`).
    // (Errors are raised outside the switch, so they name the caller.)
    s_object *nv;
    {
      ModelStorage here(ev);
      nv = copy_data(coevec(d, S_MODE_NUMERIC, 1, 0, ev), nullptr, ev);
      if (nv == d) nv = copy_data(d, nullptr, ev);
    }
    if (!vd) {
      if (n - used < len) fail(ev, "Not enough parameter values for the named parameters");
      for (long i = 0; i < len; i++) nv->value.Double[i] = values[used++];
    } else {
      for (long i = 0; i < len; i++, flag++) {
        if (!vd->value.Long[flag]) continue;
        if (used >= n) fail(ev, "Not enough parameter values for the named parameters");
        nv->value.Double[i] = values[used++];
      }
    }
    s_object *whole = p;
    if (p->mode == S_MODE_STRUCTURE) {
      {
        ModelStorage here(ev);
        whole = copy_data(p, nullptr, ev);
      }
      for (long i = 0; i < whole->length; i++)
        if (whole->value.tree[i] == data_part(whole) || (whole->value.tree[i]->name && !std::strcmp(whole->value.tree[i]->name, ".Data"))) {
          nv->name = whole->value.tree[i]->name;
          whole->value.tree[i] = nv;
          break;
        }
    } else {
      whole = nv;
    }
    set_in_frame(nl.frame, whole, make_name(nm.c_str(), ev), ev);
    done++;
  }
  return done;
}

}  // namespace nonlin

using namespace nonlin;

/* Sets up the nonlinear model of the frame for fitting. */
void setup_nonlin(s_int *dims, s_object **model, s_int *frame) {
  s_evaluator *ev = S_evaluator;
  if (fit_running) fail(ev, "Can't set up a nonlinear model while a nonlinear fit is in progress");
  long fr = *frame;
  if (fr < 1 || fr > s_nframes(ev)) fail(ev, "Specified an invalid frame (%ld) for model fitting", fr);
  // The record of the model set up before is put aside, and back when this
  // set-up fails; moved, not copied, since its vectors are as long as that
  // model's data.
  State saved = std::move(nl);
  nl = State();
  nl.frame = fr;
  // the values of the last evaluation go where the previous model's went
  nl.value.swap(saved.value);
  try {
    s_object *pn = lookup(".parameters", ev);
    if (!pn || data_part(pn)->mode != S_MODE_CHARACTER || data_part(pn)->length < 1)
      fail(ev, "Parameter names not set up");
    nl.pnames = strings_of(pn, ev);
    for (auto &nm : nl.pnames) {
      s_object *p = lookup(nm.c_str(), ev);
      bool local = p != nullptr;
      if (!p) p = get_data(nm.c_str(), ev);
      if (!p) fail(ev, "Parameter \"%s\" not found", nm.c_str());
      if (!local || data_part(p)->mode != S_MODE_NUMERIC) {
        s_object *d = coevec(data_part(p), S_MODE_NUMERIC, 1, 0, ev);
        {
          ModelStorage here(ev);  // the frame binds the copy: it lives there
          p = copy_data(d, nullptr, ev);
        }
        set_in_frame(nl.frame, p, make_name(nm.c_str(), ev), ev);
      }
      std::vector<double> v = doubles_of(p, ev);
      nl.pars_from_setup.insert(nl.pars_from_setup.end(), v.begin(), v.end());
      nl.nl_pars += static_cast<long>(v.size());
    }
    make_model(model[0], ev);
    nl.nl_obs = 0;
    eval_model(false, ev);
    nl_storage_check(nullptr, ev);
  } catch (...) {
    nl.value.swap(saved.value);
    nl = std::move(saved);
    throw;
  }
  nl.ready = true;
  dims[0] = nl.nl_pars;
  dims[1] = nl.nl_deriv;
  dims[2] = nl.nl_obs;
  if (nl.nl_deriv > 0) {
    dims[3] = nl.nl_gradlen;
    dims[4] = nl.nl_deriv == 2 ? nl.nl_hesslen : 0;
  }
}

void nl_set_patterns(void) {
  Warning("Internal error: should not call nl_set_patterns -- assign to '.grad.pat' or '.hess.pat'", nullptr,
          S_evaluator);
}

void nl_set_varying(void) {
  Warning("Internal error: should not call nl_set_varying -- assign to '.varying'", nullptr, S_evaluator);
}
