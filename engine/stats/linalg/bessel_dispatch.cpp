/*
 * bessel_dispatch.cpp — S_internal_amos_bessel, the internal routine behind
 * the S-level Bessel functions I, J, K and Y.
 *
 * For every element of the pair (x, nu), the shorter one recycling, it
 * makes one call of the complex Bessel library for a single order and turns
 * missing inputs, inputs outside the domain and the library's return codes
 * into NA, NaN or infinite elements; it issues no warnings.  The result
 * takes names, or dim and dimnames, from x when x has the result's length,
 * else from nu.
 *
 * Attributes are read and set through the engine's attribute routines
 * (names, dim, dimnames), which build the result's structure and class.
 * Numeric x means integer, single or double data (the numeric class and the
 * classes extending it).
 *
 * On the real path a reduced-accuracy result (code 3) is stored, as the
 * complex path stores its values, instead of leaving the zero the result was
 * made with; an overflow of Y (code 2: tiny x or a large order) gives -Inf,
 * the sign of Y there, where the other kinds give +Inf.
 */
#include "stats/linalg/bessel_dispatch.h"

#include <cmath>
#include <cstring>

#include "core/builtins/attributes.h"
#include "core/builtins/lists.h"
#include "core/builtins/na.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"
#include "stats/linalg/bessel_lib.h"

namespace {

struct Attrs {
  s_object *names = nullptr, *dim = nullptr, *dimnames = nullptr;
  bool any() const { return names || dim || dimnames; }
};

// An attribute, or null when it is absent (a NULL object).
s_object *present(s_object *a) { return a && a->mode != S_MODE_NULL ? a : nullptr; }

// The data part of a structure, remembering its non-NULL attributes.
s_object *unwrap(s_object *obj, Attrs &attrs, s_evaluator *ev) {
  if (!obj || obj->mode != S_MODE_STRUCTURE) return obj;
  attrs.names = present(get_names(obj));
  attrs.dim = present(get_dim(obj, ev));
  attrs.dimnames = present(get_dimnames(obj, ev));
  return x_data_slot(obj, nullptr, ev);
}

bool numeric_like(const s_object *o) {
  return o && (o->mode == S_MODE_INTEGER || o->mode == S_MODE_SINGLE || o->mode == S_MODE_NUMERIC);
}

// The result's attributes from one argument's, by the names-win rule (the
// setters turn the result's header into the structure in place).
s_object *dress(s_object *data, const Attrs &a, s_evaluator *ev) {
  if (a.names) {
    set_names(data, copy_data(a.names, nullptr, ev), ev);
  } else if (a.dim) {
    set_dim(data, copy_data(a.dim, nullptr, ev), ev);
    if (a.dimnames) set_dimnames(data, copy_data(a.dimnames, nullptr, ev), ev);
  }
  return data;
}

// One library call for a single order; returns the return code.
f_int library(char kind, double zr, double zi, double nu, f_int kode, double &re, double &im) {
  f_int n = 1, nz = 0, ierr = 0;
  double wr = 0, wi = 0;
  re = im = 0;
  switch (kind) {
    case 'I': tovanamoszbesi_(&zr, &zi, &nu, &kode, &n, &re, &im, &nz, &ierr); break;
    case 'J': tovanamoszbesj_(&zr, &zi, &nu, &kode, &n, &re, &im, &nz, &ierr); break;
    case 'K': tovanamoszbesk_(&zr, &zi, &nu, &kode, &n, &re, &im, &nz, &ierr); break;
    default: tovanamoszbesy_(&zr, &zi, &nu, &kode, &n, &re, &im, &nz, &wr, &wi, &ierr); break;
  }
  return ierr;
}

int na_kind(double v, s_evaluator *ev) { return std::isnan(v) ? test_na(&v, S_MODE_NUMERIC, ev) : 0; }

}  // namespace

S_EXPORT s_object *S_internal_amos_bessel(s_object *call, s_object *args, s_evaluator *ev) {
  (void)call;
  const long nargs = args ? args->length : 0;
  if (nargs < 4)
    S_error_ev(ev, "internal error in S_internal_amos_bessel: too few arguments (%d), need at least 4",
               static_cast<int>(nargs));
  Attrs xa, nua;
  s_object *x = unwrap(args->value.tree[0], xa, ev);
  s_object *nu = unwrap(args->value.tree[1], nua, ev);
  const bool complex_x = x && x->mode == S_MODE_COMPLEX;
  if (!complex_x) {
    if (!numeric_like(x)) S_error_ev(ev, "x must be numeric or complex");
    x = coevec(x, S_MODE_NUMERIC, 1, 63, ev);
  }
  if (!nu || nu->mode == S_MODE_NULL)
    nu = alcvec(S_MODE_NUMERIC, 0, ev);
  else
    nu = coevec(nu, S_MODE_NUMERIC, 1, 63, ev);
  const f_int kode = 1 + logical_value(args->value.tree[2], nullptr, ev);
  const char *which = string_value(args->value.tree[3], ev);
  const char kind = which ? which[0] : '\0';
  const bool known = kind == 'I' || kind == 'J' || kind == 'K' || kind == 'Y';
  if (complex_x && !known)
    S_error_ev(ev, "internal error in S_internal_amos_bessel: unrecognized which='%c'", kind);
  const long nx = x->length, nnu = nu->length;
  const long n = (nx == 0 || nnu == 0) ? 0 : (nx > nnu ? nx : nnu);
  s_object *res = alcvec(complex_x ? S_MODE_COMPLEX : S_MODE_NUMERIC, n, ev);
  const double *nuv = nu->value.Double;
  if (!complex_x) {
    const double *xv = x->value.Double;
    double *out = res->value.Double;
    for (long i = 0; i < n; ++i) {
      const double xi = xv[i % nx], ni = nuv[i % nnu];
      const int kx = na_kind(xi, ev), kn = na_kind(ni, ev);
      double *cell = &out[i];
      if (xi < 0 || ni < 0 || (kx == 2 && kn == 2)) {
        set_na3(cell, S_MODE_NUMERIC, 2, ev);
        continue;
      }
      if (kx || kn) {
        set_na3(cell, S_MODE_NUMERIC, 1, ev);
        continue;
      }
      if (!known) {
        set_na3(cell, S_MODE_NUMERIC, 2, ev);
        continue;
      }
      if (xi == 0 && (kind == 'K' || kind == 'Y')) {
        set_inf(cell, S_MODE_NUMERIC, kind == 'K' ? 1 : -1, ev);
        continue;
      }
      double re, im;
      switch (library(kind, xi, 0.0, ni, kode, re, im)) {
        case 0:
        case 3: *cell = re; break;
        case 2: set_inf(cell, S_MODE_NUMERIC, kind == 'Y' ? -1 : 1, ev); break;
        default: set_na3(cell, S_MODE_NUMERIC, 2, ev); break;
      }
    }
  } else {
    const s_complex_struct *xv = x->value.Complex;
    s_complex_struct *out = res->value.Complex;
    for (long i = 0; i < n; ++i) {
      const s_complex_struct xi = xv[i % nx];
      const double ni = nuv[i % nnu];
      s_complex_struct *cell = &out[i];
      const int kn = na_kind(ni, ev), kr = na_kind(xi.re, ev), ki = na_kind(xi.im, ev);
      if (ni < 0 || (kn == 2 && kr == 2 && ki == 0)) {
        set_na3(cell, S_MODE_COMPLEX, 2, ev);
        continue;
      }
      if (kn || kr || ki) {
        set_na3(cell, S_MODE_COMPLEX, 1, ev);
        continue;
      }
      double re, im;
      if (library(kind, xi.re, xi.im, ni, kode, re, im) == 0) {
        cell->re = re;
        cell->im = im;
      } else {
        set_na3(cell, S_MODE_COMPLEX, 2, ev);
      }
    }
  }
  if (nx == n && xa.any()) {
    if (xa.names || xa.dim) return dress(res, xa, ev);
    return res;  // dimnames alone: nothing, and nu is not looked at
  }
  if (nnu == n && nua.any()) return dress(res, nua, ev);
  return res;
}
