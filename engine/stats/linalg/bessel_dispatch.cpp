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
 * Structures are read and made through their components: the data part
 * (".Data", else the first component) and the attribute components named
 * ".Names", ".Dim" and ".Dimnames".
 *
 * On the real path a reduced-accuracy result (code 3) is stored, as the
 * complex path stores its values, instead of leaving the zero the result was
 * made with; an overflow of Y (code 2: tiny x or a large order) gives -Inf,
 * the sign of Y there, where the other kinds give +Inf.
 */
#include "stats/linalg/bessel_dispatch.h"

#include <cmath>
#include <cstring>

#include "core/builtins/na.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"
#include "stats/linalg/bessel_lib.h"

namespace {

struct Attrs {
  s_object *names = nullptr, *dim = nullptr, *dimnames = nullptr;
  bool any() const { return names || dim || dimnames; }
};

bool is_null_object(const s_object *o) { return !o || o->mode == S_MODE_NULL; }

// The data part of a structure, remembering its non-NULL attributes.
s_object *unwrap(s_object *obj, Attrs &attrs) {
  if (!obj || obj->mode != S_MODE_STRUCTURE) return obj;
  s_object *data = nullptr;
  for (long i = 0; i < obj->length; ++i) {
    s_object *c = obj->value.tree[i];
    if (!c || !c->name) continue;
    if (!std::strcmp(c->name, ".Data"))
      data = c;
    else if (!std::strcmp(c->name, ".Names") && !is_null_object(c))
      attrs.names = c;
    else if (!std::strcmp(c->name, ".Dim") && !is_null_object(c))
      attrs.dim = c;
    else if (!std::strcmp(c->name, ".Dimnames") && !is_null_object(c))
      attrs.dimnames = c;
  }
  if (!data && obj->length > 0) data = obj->value.tree[0];
  return data;
}

bool numeric_like(const s_object *o) {
  return o && (o->mode == S_MODE_INTEGER || o->mode == S_MODE_SINGLE || o->mode == S_MODE_NUMERIC);
}

// First element as 0 or 1, with the messages of the engine's logical reader.
long flag_value(s_object *obj, s_evaluator *ev) {
  Attrs ignored;
  obj = unwrap(obj, ignored);
  if (!obj || obj->length < 1 || obj->mode == S_MODE_NULL)
    S_error_ev(ev, "No data to interpret as logical value");
  if (obj->length > 1) S_warning_ev(ev, "Condition has %ld elements: only the first used", obj->length);
  switch (obj->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
      if (obj->value.Long[0] == S_INT_NA) S_error_ev(ev, "Missing value where logical needed");
      return obj->value.Long[0] != 0;
    case S_MODE_SINGLE:
      if (std::isnan(obj->value.Float[0])) S_error_ev(ev, "Missing value where logical needed");
      return obj->value.Float[0] != 0;
    case S_MODE_NUMERIC:
      if (std::isnan(obj->value.Double[0])) S_error_ev(ev, "Missing value where logical needed");
      return obj->value.Double[0] != 0;
    case S_MODE_CHARACTER: S_error_ev(ev, "Can't interpret character string as logical value");
    default: S_error_ev(ev, "No data to interpret as logical value");
  }
}

// First character of the first string.
char kind_letter(s_object *obj, s_evaluator *ev) {
  Attrs ignored;
  obj = unwrap(obj, ignored);
  if (!obj || obj->length < 1 || obj->mode == S_MODE_NULL)
    S_error_ev(ev, "No data to interpret as a character string");
  if (obj->length > 1)
    S_warning_ev(ev, "only the first of %ld elements used for string value", obj->length);
  if (obj->mode != S_MODE_CHARACTER) {
    s_object *c = coevec(obj, S_MODE_CHARACTER, 1, 63, ev);
    obj = c;
  }
  const char *s = obj->value.Char[0];
  return s ? s[0] : '\0';
}

// A copy of an attribute as a component with the given name.
s_object *attr_component(s_object *attr, const char *name, s_evaluator *ev) {
  s_object *c = copy_data(attr, nullptr, ev);
  c->name = const_cast<char *>(make_name(name, ev)->text);
  return c;
}

// The result's attributes from one argument's, by the names-win rule.
s_object *dress(s_object *data, const Attrs &a, s_evaluator *ev) {
  s_object *parts[3];
  int k = 0;
  if (a.names) {
    parts[k++] = attr_component(a.names, ".Names", ev);
  } else if (a.dim) {
    parts[k++] = attr_component(a.dim, ".Dim", ev);
    if (a.dimnames) parts[k++] = attr_component(a.dimnames, ".Dimnames", ev);
  }
  if (k == 0) return data;
  s_object *s = alcvec(S_MODE_STRUCTURE, 1 + k, ev);
  data->name = const_cast<char *>(make_name(".Data", ev)->text);
  s->value.tree[0] = data;
  for (int i = 0; i < k; ++i) s->value.tree[1 + i] = parts[i];
  return s;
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
  s_object *x = unwrap(args->value.tree[0], xa);
  s_object *nu = unwrap(args->value.tree[1], nua);
  const bool complex_x = x && x->mode == S_MODE_COMPLEX;
  if (!complex_x) {
    if (!numeric_like(x)) S_error_ev(ev, "x must be numeric or complex");
    x = coevec(x, S_MODE_NUMERIC, 1, 63, ev);
  }
  if (!nu || nu->mode == S_MODE_NULL)
    nu = alcvec(S_MODE_NUMERIC, 0, ev);
  else
    nu = coevec(nu, S_MODE_NUMERIC, 1, 63, ev);
  const f_int kode = 1 + flag_value(args->value.tree[2], ev);
  const char kind = kind_letter(args->value.tree[3], ev);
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
