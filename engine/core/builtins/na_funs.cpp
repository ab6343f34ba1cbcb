/*
 * na_funs.cpp — tests for missing, not-a-number and infinite elements, NA
 * removal, and the tree apply.
 *
 * Element tests follow the NA patterns: logical and integer elements are NA
 * when they hold the integer NA word; single and numeric elements are NA or
 * NaN when unequal to themselves (NA when their bits are the NA pattern);
 * a complex element is NA when a part holds the NA pattern and NaN when a
 * part is another NaN.  Character data never hold NA here.  For lists, an
 * element is missing when it is absent, NULL or the missing-argument marker.
 *
 * The tree apply matches nodes by the name of their class; the class
 * layer's inheritance tests take over when it is available.
 */
#include "core/evaluator/signals.h"
#include "core/builtins/na_funs.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/builtins/arith_support.h"
#include "core/builtins/na.h"
#include "core/databases/lookup.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/funlookup.h"
#include "core/evaluator/match.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"
#include "core/memory/string_class.h"

namespace {

inline bool null_element(const s_object *e) {
  return !e || e == blt_in_NULL || e == S_void || e->mode == S_MODE_NULL ||
         e->mode == S_MODE_MISSING;
}

// The element test of one question: 0 NA or NaN, 2 NaN not NA, 4 infinite.
bool hit(const s_object *d, long i, int question) {
  switch (d->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
      return question == 0 && d->value.Long[i] == S_INT_NA;
    case S_MODE_SINGLE: {
      float v = d->value.Float[i];
      if (question == 4) return std::isinf(v);
      if (v == v) return false;
      return question == 0 || test_na(&v, S_MODE_SINGLE, nullptr) == 2;
    }
    case S_MODE_NUMERIC: {
      double v = d->value.Double[i];
      if (question == 4) return std::isinf(v);
      if (v == v) return false;
      return question == 0 || test_na(&v, S_MODE_NUMERIC, nullptr) == 2;
    }
    case S_MODE_COMPLEX: {
      const s_complex_struct &z = d->value.Complex[i];
      if (question == 4) return std::isinf(z.re) || std::isinf(z.im);
      if (z.re == z.re && z.im == z.im) return false;
      return question == 0 || !(test_na(&z, S_MODE_COMPLEX, nullptr) & 1);
    }
    default:
      if (s_has_components(d->mode) && question != 2) return null_element(d->value.tree[i]);
      return false;
  }
}

// The shared TRUE or FALSE object (a fresh one before they exist).
s_object *truth(bool v, s_evaluator *ev) {
  s_object *shared = v ? blt_in_TRUE : blt_in_FALSE;
  if (shared) return shared;
  s_object *r = alcvec(S_MODE_LOGICAL, 1, ev);
  r->value.Long[0] = v;
  return r;
}

}  // namespace

int has_na(s_object *x) {
  if (!x) return 0;
  long n = x->length;
  switch (x->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
    case S_MODE_SINGLE:
    case S_MODE_NUMERIC:
    case S_MODE_COMPLEX:
      for (long i = 0; i < n; i++)
        if (hit(x, i, 0)) return 1;
      return 0;
    default:
      return 0;
  }
}

s_object *data_for_na(s_object **slot, long index, s_evaluator *ev) {
  s_object *x = *slot;
  if (!x || x->mode != S_MODE_STRUCTURE) return x;
  if (x->length < 1) return nullptr;
  if (index == 0) {
    long k = bi::component_index(x, ".Label");
    if (k >= 0) {
      if (x->length == 2) {
        *slot = x->value.tree[k == 0 ? 1 : 0];
        return bi::data_part(*slot, ev);
      }
      x = bi::private_object(x, ev);
      for (long i = k; i + 1 < x->length; i++) x->value.tree[i] = x->value.tree[i + 1];
      x->length -= 1;
      *slot = x;
    }
  }
  return bi::data_part(x, ev);
}

s_object *do_na_funs(s_object *x, long index, s_object *call, s_evaluator *ev) {
  if (bi::checking(ev) && x) {
    const char *msg = check_obj(x, ev);
    if (msg) S_error_ev(ev, "Bad object in argument: %s", msg);
  }
  if (index < 0 || (index > 5 && index != 9)) {
    char buf[100];
    std::snprintf(buf, sizeof buf, "unknown index (%ld) in S_na_funs", index);
    Recover(buf, call, ev);
  }
  s_object *obj = x;
  s_object *d = data_for_na(&obj, index, ev);
  int question = (index == 2 || index == 3) ? 2 : (index == 4 || index == 5) ? 4 : 0;
  if (index == 9) {
    if (null_element(d) || !s_is_atomic_mode(d->mode) || d->mode == S_MODE_CHARACTER)
      return truth(false, ev);
    if (d->mode == S_MODE_NUMERIC) {
      // NA and NaN are the values unequal to themselves: one pass, eight a
      // step with one branch for the eight
      const double *v = d->value.Double;
      const long n = d->length;
      long i = 0;
      for (; i + 8 <= n; i += 8) {
        bool any = false;
        for (int k = 0; k < 8; k++) any |= v[i + k] != v[i + k];
        if (any) return truth(true, ev);
      }
      for (; i < n; i++)
        if (v[i] != v[i]) return truth(true, ev);
      return truth(false, ev);
    }
    for (long i = 0; i < d->length; i++)
      if (hit(d, i, 0)) return truth(true, ev);
    return truth(false, ev);
  }
  if (index == 1 || index == 2 || index == 4) {
    s_object *r = alcvec(S_MODE_INTEGER, 0, ev);
    if (null_element(d)) return r;
    const bool numbers = d->mode == S_MODE_NUMERIC && question == 4;
    for (long i = 0; i < d->length; i++) {
      // the infinite doubles: magnitudes above the largest finite one (a
      // test the compiler makes branch-free), the position asked for only
      // then
      if (numbers && !(std::fabs(d->value.Double[i]) > 1.7976931348623157e308)) continue;
      if (numbers || hit(d, i, question)) {
        s_int pos = i + 1;
        r = append_data(r, r->length, 1, &pos, ev);
      }
    }
    return r;
  }
  if (null_element(d)) return obj;
  s_object *r = alcvec(S_MODE_LOGICAL, d->length, ev);
  if (d->mode == S_MODE_NUMERIC && question != 2) {
    // NA or NaN (unequal to itself), or infinite
    const double *v = d->value.Double;
    s_int *out = r->value.Long;
    if (question == 4)
      for (long i = 0; i < d->length; i++) out[i] = std::fabs(v[i]) > 1.7976931348623157e308;
    else
      for (long i = 0; i < d->length; i++) out[i] = v[i] != v[i];
  } else {
    for (long i = 0; i < d->length; i++) r->value.Long[i] = hit(d, i, question);
  }
  if (obj->mode == S_MODE_STRUCTURE && d != obj) {
    s_object *s = copy_with_slots(obj, 1, ev);
    bi::with_data(s, r, ev);
    return s;
  }
  return r;
}

s_object *S_na_funs(s_object *call, s_object *arglist, s_evaluator *ev) {
  s_object *x = arglist && arglist->length > 0 ? arglist->value.tree[0] : blt_in_NULL;
  // A structure of strings is tested as its character data.
  if (s_object *cx = s_string_data_to_character(x); cx != x) {
    s_object *a = alcvec(S_MODE_LIST, arglist->length, ev);
    for (long k = 0; k < arglist->length; k++) a->value.tree[k] = arglist->value.tree[k];
    a->value.tree[0] = cx;
    arglist = a;
    x = cx;
  }
  if (is_string_object(x, ev)) {
    // A missing string is an NA offset; the other tests see the strings.
    if (ev->_sys_index == 0) {
      s_object *o;
      get_string_slots(x, &o, nullptr, nullptr, nullptr);
      s_object *r = alcvec(S_MODE_LOGICAL, o->length, ev);
      for (long i = 0; i < o->length; i++) r->value.Long[i] = o->value.Long[i] == S_INT_NA;
      return r;
    }
    x = s_string_to_character(x);
  }
  return do_na_funs(x, ev->_sys_index, call, ev);
}

s_object *do_na_rm(s_object *x, s_evaluator *ev) {
  if (!has_na(x)) return x;
  if (x->frame) x = copy_data(x, nullptr, ev);
  long k = 0, n = x->length;
  switch (x->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
      for (long i = 0; i < n; i++)
        if (x->value.Long[i] != S_INT_NA) x->value.Long[k++] = x->value.Long[i];
      break;
    case S_MODE_SINGLE:
      for (long i = 0; i < n; i++)
        if (x->value.Float[i] == x->value.Float[i]) x->value.Float[k++] = x->value.Float[i];
      break;
    case S_MODE_NUMERIC:
      for (long i = 0; i < n; i++)
        if (x->value.Double[i] == x->value.Double[i]) x->value.Double[k++] = x->value.Double[i];
      break;
    case S_MODE_COMPLEX:
      for (long i = 0; i < n; i++) {
        const s_complex_struct z = x->value.Complex[i];
        if (z.re == z.re && z.im == z.im) x->value.Complex[k++] = z;
      }
      break;
  }
  x->length = k;
  return x;
}

// ---- tree apply -----------------------------------------------------------

namespace {

// The index of the first listed class the node belongs to, or -1.
long match_class(s_object *node, char **classes, long nclasses) {
  const char *cls = node && node->Class ? node->Class->name : nullptr;
  if (!cls) return -1;
  for (long i = 0; i < nclasses; i++)
    if (classes[i] && !std::strcmp(classes[i], cls)) return i;
  return -1;
}

void bind(const char *name, s_object *value, s_evaluator *ev) {
  set_in_frame(ev->_Nframe, value, make_name(name, ev), ev);
}

s_object *value_of(s_object *node, s_object *expr, const char *name, s_evaluator *ev) {
  bind(name, node, ev);
  return Eval_in_frame(expr, ev->_Nframe, ev);
}

}  // namespace

s_object *do_tree_apply(s_object *node, s_object *expr, char **classes, long depth,
                        long nclasses, const char *name, s_object *deflt) {
  stack_guard("do_tree_apply");
  s_evaluator *ev = S_evaluator;
  node = s_protect_object(node, ev);
  bool matched = match_class(node, classes, nclasses) >= 0;
  bool recursive = s_has_components(node->mode);
  s_object *list = nullptr;
  if (recursive) {
    long n = node->length;
    list = alcvec(S_MODE_LIST, n + 1, ev);
    char tname[40], vname[40];
    std::snprintf(tname, sizeof tname, ".t%ld", depth);
    std::snprintf(vname, sizeof vname, ".v%ld", depth);
    bind(tname, node, ev);
    bind(vname, list, ev);
    for (long i = 0; i < n; i++)
      list->value.tree[i] = bi::shared_header(
          do_tree_apply(node->value.tree[i], expr, classes, depth + 1, nclasses, name, deflt), ev);
  }
  s_object *value = matched ? value_of(node, expr, name, ev) : deflt;
  if (!recursive) return value;
  // The values outlive the arguments, which the evaluator releases after the call.
  list->value.tree[node->length] = bi::shared_header(value, ev);
  return list;
}

s_object *do_tree_apply_replace(s_object *node, s_object *expr, char **classes, long depth,
                                long nclasses, const char *name, s_object *deflt) {
  stack_guard("do_tree_apply_replace");
  s_evaluator *ev = S_evaluator;
  bool matched = match_class(node, classes, nclasses) >= 0;
  if (s_has_components(node->mode)) {
    char tname[40];
    std::snprintf(tname, sizeof tname, ".t%ld", depth);
    node = s_protect_object(node, ev);
    bind(tname, node, ev);
    for (long i = 0; i < node->length; i++)
      node->value.tree[i] = bi::shared_header(
          do_tree_apply_replace(node->value.tree[i], expr, classes, depth + 1, nclasses, name, deflt),
          ev);
  }
  return matched ? value_of(node, expr, name, ev) : node;
}

s_object *s_tree_apply(s_object *x, s_object *expr, s_object *classes, s_object *name,
                       s_object *replace, s_object *deflt) {
  s_evaluator *ev = S_evaluator;
  s_object *nm = bi::convert(bi::data_part(name, ev), S_MODE_CHARACTER, ev);
  if (nm->length < 1) S_error_ev(ev, "No data to interpret as a string");
  const char *var = nm->value.Char[0];
  int rep = bi::logical_arg(replace, ev);
  s_object *cl = bi::convert(bi::data_part(classes, ev), S_MODE_CHARACTER, ev);
  if (cl->length < 1) S_error_ev(ev, "Needed some classes");
  expr = s_protect_object(expr, ev);
  s_object *r = rep ? do_tree_apply_replace(x, expr, cl->value.Char, 1, cl->length, var, deflt)
                     : do_tree_apply(x, expr, cl->value.Char, 1, cl->length, var, deflt);
  return r == x || r == deflt ? r : bi::shared_header(r, ev);
}
