/*
 * dim_tsp_levels.cpp — dim, tsp, levels, mode and length.
 *
 * dim(x) <- d turns a plain vector into a "matrix" (two extents) or "array"
 * structure with a ".Dim" component; tsp is a ".Tsp" component of three
 * numbers (start, end, frequency); levels a ".Label" character vector over
 * integer codes.  mode and length change the data part in place, copying
 * shared data first.
 */
#include "core/builtins/attributes.h"

#include <cmath>
#include <cstdint>

#include "core/builtins/na.h"
#include "core/builtins/object_util.h"
#include "core/builtins/subscript.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/string_class.h"

using namespace vsub;

namespace {

s_int fix_23883 = 1;

void collapse_bare(s_object *x, s_evaluator *ev) {
  if (is_structure(x) && x->length == 1) take_header(x, x->value.tree[0], ev);
}

// A fresh header for a value about to be stored under an internal name.
s_object *own_header(s_object *v, const char *name, s_evaluator *ev) {
  s_object *h = share_header(v, ev);
  h->name = const_cast<char *>(name);
  return h;
}

void put_comp(s_object *x, long pos, s_object *v, s_evaluator *ev) {
  v = for_internal_replace(v, x, ev);
  if (pos > 0) {
    if (x->frame && x->value.tree[pos - 1] != v) decr_in_frame(x->value.tree[pos - 1], 1, x->frame, ev);
    x->value.tree[pos - 1] = v;
  } else {
    append_data(x, x->length, 1, &v, ev);
  }
}

// Wraps plain vector x into a two-component structure (data, attribute).
void wrap2(s_object *x, s_object *attr, s_evaluator *ev) {
  as_vector_class(x, ev);
  attr = for_internal_replace(attr, x, ev);
  s_object *s = replacement_structure(2, x, nullptr, ev);
  s_object *d = share_header(x, ev);
  d->Type = S_HDR_ORDINARY;
  d->name = const_cast<char *>(Data_name->text);
  s->value.tree[0] = d;
  s->value.tree[1] = attr;
  take_header(x, s, ev);
}

}  // namespace

s_int s_set_fix_23883(s_int *v) {
  s_int old = fix_23883;
  if (*v >= 0) fix_23883 = *v;
  *v = old;
  return old;
}

s_object *get_dim(s_object *x, s_evaluator *ev) {
  if (!is_structure(x)) return blt_in_NULL;
  s_object *c = xact_comp(x, Dim_name, ev);
  if (!c) return blt_in_NULL;
  if (ev->_S_options && ev->_S_options->Check && c->mode != S_MODE_NULL && c->mode != S_MODE_INTEGER)
    S_error_ev(ev, "Invalid (non-integer) dimension");
  return c;
}

s_object *set_dim(s_object *x, s_object *value, s_evaluator *ev) {
  if (null_value(value) || value->length == 0) {
    if (!is_structure(x)) return value;
    s_copy_if_needed(x, x->Type == S_HDR_REFERENCE, ev);
    long p = x_which_comp(Dimnames_name, x, ev);
    if (p > 0) del_comp(x, p, ev);
    p = x_which_comp(Dim_name, x, ev);
    if (p > 0) del_comp(x, p, ev);
    if (class_is(x, "matrix") || class_is(x, "array")) x->Class = s_structure_class;
    collapse_bare(x, ev);
    return value;
  }
  s_object *v = is_structure(value) ? x_data_slot(value, nullptr, ev) : value;
  v = v->mode == S_MODE_INTEGER ? v : coevec(v, S_MODE_INTEGER, 0, 1, ev);
  if (absent(v) || v->length == 0) S_error_ev(ev, "Invalid dimension vector");
  s_int prod = 1;
  for (long i = 0; i < v->length; i++) {
    s_int e = v->value.Long[i];
    if (e == S_INT_NA || e < 0) S_error_ev(ev, "Invalid value for dimension %ld", i + 1);
    // A product past the integer range matches no length: it stays at the largest integer.
    if (__builtin_mul_overflow(prod, e, &prod)) prod = INT64_MAX;
  }
  s_object *d = own_header(v, Dim_name->text, ev);
  s_class *cls = class_named(v->length == 2 ? "matrix" : "array", ev);
  if (!is_structure(x)) {
    long len = get_length2(x, ev);
    if (len != prod)
      S_error_ev(ev, "Length of data (%ld) doesn't match product of dimensions (%ld)", len, prod);
    // A string object stays one as the data part of the new structure.
    if (!is_string_object(x, ev)) as_vector_class(x, ev);
    d = for_internal_replace(d, x, ev);
    s_object *s = replacement_structure(2, x, cls, ev);
    s_object *data = share_header(x, ev);
    data->Type = S_HDR_ORDINARY;
    data->name = const_cast<char *>(Data_name->text);
    s->value.tree[0] = data;
    s->value.tree[1] = d;
    take_header(x, s, ev);
    return d;
  }
  long pos = x_which_comp(Dim_name, x, ev);
  if (pos > 0 && x->value.tree[pos - 1]->value.Long == v->value.Long) return x->value.tree[pos - 1];
  s_object *data = x_data_slot(x, nullptr, ev);
  long data_length = get_length2(data, ev);
  if (data_length != prod)
    S_error_ev(ev, "dim implies length of %ld, data has length %ld", prod, data_length);
  s_copy_if_needed(x, x->Type == S_HDR_REFERENCE, ev);
  put_comp(x, pos, d, ev);
  if (x->Class == s_structure_class || class_is(x, "matrix") || class_is(x, "array") ||
      class_is(x, "named"))
    x->Class = cls;
  long dp = x_which_comp(Dimnames_name, x, ev);
  if (dp > 0) {
    const char *bad = dimnames_problem(x, x->value.tree[dp - 1], 0, ev);
    if (bad) {
      std::string text = bad;
      del_comp(x, dp, ev);
      S_warning_ev(ev, "Invalid dimnames deleted (%s)", text.c_str());
    }
  }
  return d;
}

s_object *get_tsp(s_object *x, s_evaluator *ev) {
  if (!is_structure(x)) return blt_in_NULL;
  return get_attr(x, Tsp_name->text, 0, ev);
}

s_object *set_tsp(s_object *x, s_object *value, s_evaluator *ev) {
  if (null_value(value)) {
    if (!is_structure(x)) return value;
    s_copy_if_needed(x, x->Type == S_HDR_REFERENCE, ev);
    long p = old_x_which_comp(Tsp_name->text, x, ev);
    if (p > 0) del_comp(x, p, ev);
    if (fix_23883) {
      p = old_x_which_comp("class", x, ev);
      if (p > 0) del_comp(x, p, ev);
    }
    if (class_is(x, "ts")) x->Class = s_structure_class;
    collapse_bare(x, ev);
    return value;
  }
  s_object *v = is_structure(value) ? x_data_slot(value, nullptr, ev) : value;
  v = v->mode == S_MODE_NUMERIC ? v : coevec(v, S_MODE_NUMERIC, 0, 1, ev);
  if (v->length < 3) S_error_ev(ev, "Need three values for time-series parameters");
  const double *t = v->value.Double;
  for (int i = 0; i < 3; i++)
    if (std::isnan(t[i])) S_error_ev(ev, "NAs not allowed in time-series parameters");
  if (t[0] > t[1]) S_error_ev(ev, "Start may not be larger than end in time-series parameters");
  long nobs;
  s_object *dim = get_dim(x, ev);
  if (!null_value(dim) && dim->length > 0)
    nobs = dim->value.Long[0];
  else
    nobs = get_length2(x, ev);
  // The implied count is clamped to the integer range (a span or frequency
  // beyond it matches no data length) before conversion.
  double span = (t[1] - t[0]) * t[2] + 1.01;
  long implied = !(span < 9223372036854775807.0) ? INT64_MAX
                 : span <= -9223372036854775808.0 ? INT64_MIN
                                                  : static_cast<long>(span);
  if (nobs != implied)
    S_error_ev(ev, "Length of data is %ld; time-series parameters imply %ld", nobs, implied);
  s_object *h = alcvec(S_MODE_NUMERIC, 3, ev);
  for (int i = 0; i < 3; i++) h->value.Double[i] = t[i];
  h->name = const_cast<char *>(Tsp_name->text);
  if (is_structure(x)) {
    s_copy_if_needed(x, x->Type == S_HDR_REFERENCE, ev);
    put_comp(x, old_x_which_comp(Tsp_name->text, x, ev), h, ev);
  } else {
    wrap2(x, h, ev);
  }
  return h;
}

s_object *get_levels(s_object *x, s_evaluator *ev) {
  if (is_string_object(x, ev)) return get_string_levels(x);
  if (!is_structure(x)) return blt_in_NULL;
  s_object *c = xact_comp(x, Label_name, ev);
  return c ? c : blt_in_NULL;
}

void ok_levels(s_object *codes, long n, s_evaluator *ev) {
  for (long i = 0; i < codes->length; i++) {
    s_int c = codes->value.Long[i];
    if (c != S_INT_NA && (c < 1 || c > n))
      S_error_ev(ev, "Invalid data (%ld) in category; must be between 1 and %ld", c, n);
  }
}

s_object *set_levels(s_object *x, s_object *value, s_evaluator *ev) {
  if (is_string_object(x, ev)) {
    s_object *r = set_string_levels(x, null_value(value) ? S_INTEGER_VECTOR(0, ev) : value);
    if (r != x) take_header(x, r, ev);
    return value;
  }
  long pos = is_structure(x) ? x_which_comp(Label_name, x, ev) : 0;
  if (null_value(value)) {
    if (pos > 0) {
      s_copy_if_needed(x, x->Type == S_HDR_REFERENCE, ev);
      del_comp(x, pos, ev);
      collapse_bare(x, ev);
    }
    return value;
  }
  s_object *v = is_structure(value) ? x_data_slot(value, nullptr, ev) : value;
  v = v->mode == S_MODE_CHARACTER ? v : coevec(v, S_MODE_CHARACTER, 0, 1, ev);
  s_object *lv = own_header(v, Label_name->text, ev);
  if (is_structure(x)) {
    s_copy_if_needed(x, x->Type == S_HDR_REFERENCE, ev);
    s_object *data = x->value.tree[0];
    if (data->mode != S_MODE_INTEGER) {
      s_object *c = coevec(data, S_MODE_INTEGER, 0, 1, ev);
      ok_levels(c, lv->length, ev);
      c = share_header(c, ev);
      c->name = data->name;
      x->value.tree[0] = for_internal_replace(c, x, ev);
    } else {
      ok_levels(data, lv->length, ev);
    }
    put_comp(x, pos, lv, ev);
  } else {
    s_object *c = x->mode == S_MODE_INTEGER ? x : coevec(x, S_MODE_INTEGER, 0, 1, ev);
    ok_levels(c, lv->length, ev);
    if (c != x) take_header(x, c, ev);
    wrap2(x, lv, ev);
  }
  return lv;
}

s_object *get_mode(s_object *x, int storage, s_evaluator *ev) {
  s_object *d = is_structure(x) ? x_data_slot(x, nullptr, ev) : x;
  int m = d ? (is_string_object(d, ev) ? S_MODE_CHARACTER : d->mode) : S_MODE_NULL;
  const char *name;
  if (!storage && (m == S_MODE_INTEGER || m == S_MODE_SINGLE || m == S_MODE_NUMERIC))
    name = "numeric";
  else if (storage && m == S_MODE_NUMERIC)
    name = "double";
  else
    name = token_name(m, ev);
  s_object *r = alcvec(S_MODE_CHARACTER, 1, ev);
  r->value.Char[0] = const_cast<char *>(intern(name, ev));
  return r;
}

void set_mode2(s_object *x, long mode, const char *text, s_evaluator *ev) {
  s_object *d = is_structure(x) ? x_data_slot(x, nullptr, ev) : x;
  if (d->mode == mode) return;
  if (mode == S_MODE_UNKNOWN) S_error_ev(ev, "Unknown replacement mode: \"%s\"", text);
  s_copy_if_needed(x, x->Type == S_HDR_REFERENCE, ev);
  if (d->length == 0) {
    if (min_length(mode) > 0)
      S_error_ev(ev, "Trying to set too short a length for mode \"%s\"", token_name(mode, ev));
    d->mode = static_cast<int>(mode);
    d->Class = token_class(mode, ev);
    return;
  }
  s_object *c = coevec(d, mode, 0, 1, ev);
  if (is_structure(x)) {
    c = share_header(c, ev);
    c->name = d->name;
    x->value.tree[0] = for_internal_replace(c, x, ev);
  } else {
    take_header(x, c, ev);
  }
}

s_object *set_mode(s_object *x, s_object *value, s_evaluator *ev) {
  s_object *v = value->mode == S_MODE_CHARACTER ? value : coevec(value, S_MODE_CHARACTER, 0, 1, ev);
  if (v->length != 1) S_error_ev(ev, "Replacement mode not character string");
  const char *t = v->value.Char[0];
  long m = std::strcmp(t, "double") == 0 ? S_MODE_NUMERIC : mode_lookup(t, ev);
  set_mode2(x, m, t, ev);
  return value;
}

long get_length2(s_object *x, s_evaluator *ev) {
  if (!x) return 0;
  if (is_string_object(x, ev)) return x->value.tree[offsets_slot - 1]->length;
  if (is_structure(x)) {
    if (x->length == 0) return 0;
    s_object *d = x_data_slot(x, nullptr, ev);
    return is_string_object(d, ev) ? d->value.tree[offsets_slot - 1]->length : d->length;
  }
  return x->length;
}

s_object *get_length(s_object *x, s_evaluator *ev) {
  s_object *r = alcvec(S_MODE_INTEGER, 1, ev);
  r->value.Long[0] = get_length2(x, ev);
  return r;
}

void set_length1(s_object *x, long n, s_evaluator *ev) {
  if (is_string_object(x, ev)) {
    // The strings are the offsets: new strings are missing.
    s_object *o = x->value.tree[offsets_slot - 1];
    if (o->length == n) return;
    s_copy_if_needed(x, x->Type == S_HDR_REFERENCE, ev);
    s_object *c = alcvec(S_MODE_INTEGER, n, ev);
    long keep = std::min(n, o->length);
    if (keep > 0) std::memcpy(c->value.Long, o->value.Long, sizeof(s_int) * static_cast<size_t>(keep));
    for (long i = keep; i < n; i++) c->value.Long[i] = S_INT_NA;
    s_set_string_slot(x, offsets_slot, c, ev);
    return;
  }
  s_object *t = is_structure(x) ? x_data_slot(x, nullptr, ev) : x;
  if (t->length == n) return;
  if (n < min_length(t->mode))
    S_error_ev(ev, "Trying to set too short a length for mode \"%s\"", token_name(t->mode, ev));
  s_object *names = nullptr;
  if (is_structure(x)) {
    s_copy_if_needed(x, x->Type == S_HDR_REFERENCE, ev);
    names = class_is(x, "named") ? x->value.tree[1] : xact_comp(x, Names_name, ev);
    s_object *data = share_header(t, ev);
    if (!names) {
      take_header(x, data, ev);
      t = x;
    } else {
      s_object *nm = share_header(names, ev);
      x->value.tree[0] = data;
      x->value.tree[1] = nm;
      x->length = 2;
      x->Class = class_named("named", ev);
      t = data;
      names = nm;
    }
  } else {
    s_copy_if_needed(x, x->Type == S_HDR_REFERENCE, ev);
  }
  auto resize = [&](s_object *v) {
    if (n > v->length) {
      if (multiple_ref_count(v, ev) || !s_has_counted_data(v)) {
        // Grow into a private block so no other holder sees the change.
        s_object *c = alcvec(v->mode, v->length, ev);
        if (v->length > 0)
          std::memcpy(c->value.Long, v->value.Long, static_cast<size_t>(v->length * elt_size(v->mode)));
        if (v->length > 0 && (v->mode == S_MODE_STRUCTURE || s_has_components(v->mode)))
          std::memcpy(c->value.Long, v->value.Long, sizeof(s_object *) * v->length);
        take_header(v, c, ev);
      }
      append_data(v, v->length, n - v->length, nullptr, ev);
    } else {
      v->length = n;
    }
  };
  resize(t);
  if (names) resize(names);
}

void set_length2(s_object *x, long n, s_evaluator *ev) { set_length1(x, n, ev); }

s_object *set_length(s_object *x, s_object *value, s_evaluator *ev) {
  s_object *v = value->mode == S_MODE_INTEGER ? value : coevec(value, S_MODE_INTEGER, 0, 1, ev);
  if (v->length == 0) S_error_ev(ev, "No data to interpret as numerical value");
  if (v->value.Long[0] == S_INT_NA) S_error_ev(ev, "Missing value where number needed");
  set_length1(x, v->value.Long[0], ev);
  return value;
}

s_object *S_allocArray(long mode, s_object *dims, s_evaluator *ev) {
  s_object *d = dims->mode == S_MODE_INTEGER ? dims : coevec(dims, S_MODE_INTEGER, 0, 1, ev);
  if (d->length == 0) return alcvec(mode, 0, ev);
  long n = 1;
  for (long i = 0; i < d->length; i++) {
    if (d->value.Long[i] < 0) S_error("S_allocArray: trying to make array with negative dimension");
    n *= d->value.Long[i];
  }
  s_object *x = alcvec(mode, n, ev);
  set_dim(x, d, ev);
  return x;
}

s_object *S_allocMatrix(long mode, long nrow, long ncol, s_evaluator *ev) {
  if (nrow < 0 || ncol < 0) S_error("S_allocMatrix: trying to make matrix with negative nrow or ncol");
  s_object *d = alcvec(S_MODE_INTEGER, 2, ev);
  d->value.Long[0] = nrow;
  d->value.Long[1] = ncol;
  s_object *x = alcvec(mode, nrow * ncol, ev);
  set_dim(x, d, ev);
  return x;
}
