/*
 * models.cpp — model_frame, the internal routine behind model.frame.
 *
 * It evaluates each variable of a terms object (and each extra argument
 * such as subset or weights) in the data the user gave, applies the subset
 * to every component and to the row names, checks that all components have
 * the same number of rows, sets the attributes of a model frame and, only
 * when some component holds a missing value, hands the frame to the
 * missing-value action.  The evaluation frame of the caller of the S
 * function is current while the variables are evaluated; a frame made from
 * list-like data lives only for the call.
 */
#include "stats/models/models.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtins/call_builders.h"
#include "core/builtins/attributes.h"
#include "core/builtins/lists.h"
#include "core/memory/append.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/frames.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"
#include "core/parse/trees.h"
#include "stats/models/model_util.h"

using namespace models;

namespace {

// List-like data: a list or structure with components, or a language object
// that has components.
bool list_like(s_object *x) {
  if (!x || x->length < 1) return false;
  s_object *d = data_part(x);
  if (x->mode == S_MODE_STRUCTURE || x->mode == S_MODE_LIST) return true;
  return d->mode >= S_FIRST_TOKEN && s_has_components(d->mode);
}

bool any_na(s_object *x, s_evaluator *ev) {
  s_object *d = data_part(x);
  if (has_class(x, "NewAsIs", ev) && d->mode == S_MODE_LIST && d->length > 0) d = data_part(d->value.tree[0]);
  switch (d->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
      for (long i = 0; i < d->length; i++)
        if (d->value.Long[i] == S_INT_NA) return true;
      return false;
    case S_MODE_SINGLE:
      for (long i = 0; i < d->length; i++)
        if (std::isnan(d->value.Float[i])) return true;
      return false;
    case S_MODE_NUMERIC:
      for (long i = 0; i < d->length; i++)
        if (std::isnan(d->value.Double[i])) return true;
      return false;
    case S_MODE_COMPLEX:
      for (long i = 0; i < d->length; i++)
        if (std::isnan(d->value.Complex[i].re) || std::isnan(d->value.Complex[i].im)) return true;
      return false;
    default:
      return false;
  }
}

// (rows, has dim) of a component.
long rows_of(s_object *x, bool *has_dim, s_evaluator *ev) {
  s_object *y = x;
  if (has_class(x, "NewAsIs", ev)) {
    s_object *d = data_part(x);
    if (d->mode == S_MODE_LIST && d->length > 0) y = d->value.tree[0];
  }
  s_object *dim = attribute(y, ".Dim");
  if (dim && dim->length >= 1) {
    *has_dim = true;
    s_object *di = coevec(dim, S_MODE_INTEGER, 1, 0, ev);
    return di->value.Long[0];
  }
  *has_dim = false;
  return data_part(y)->length;
}

// A component looked up by name in list-like data (null when absent).
s_object *component(s_object *data, const char *name) {
  s_object *d = data_part(data);
  if (d->mode == S_MODE_STRUCTURE) d = data_part(d);
  if (!d || !s_has_components(d->mode)) return nullptr;
  for (long i = 0; i < d->length; i++) {
    s_object *c = d->value.tree[i];
    if (c && c->name && std::strcmp(c->name, name) == 0) return c;
  }
  return nullptr;
}

// Evaluates fname(a, b) in the current frame.
s_object *call2(const char *fname, s_object *a, s_object *b, s_evaluator *ev) {
  s_object *v[2] = {a, b};
  return call_with_values(nullptr, fname, v, b ? 2 : 1, ev);
}

}  // namespace

/* The internal routine: model_frame(terms, data, na.action, extras). */
s_object *model_frame(s_object *call, s_object *args, s_evaluator *ev) {
  (void)call;
  long nargs = args ? args->length : 0;
  if (nargs < 4) fail(ev, "Invalid internal call: only %ld args, ndeeds 4", nargs);
  s_object *terms = args->value.tree[0];
  s_object *data = args->value.tree[1];
  s_object *na_action = args->value.tree[2];
  s_object *extra_obj = data_part(args->value.tree[3]);

  // Extra arguments: the elements after the first, each named.
  std::vector<s_object *> extras;
  std::vector<std::string> extra_names;
  bool has_subset = false;
  if (extra_obj && s_has_components(extra_obj->mode))
    for (long i = 1; i < extra_obj->length; i++) {
      s_object *e = extra_obj->value.tree[i];
      if (!e || !e->name || !e->name[0]) fail(ev, "Extra argument number %ld has no name", i);
      extras.push_back(e);
      extra_names.push_back(format("(%s)", e->name));
      if (std::strcmp(e->name, "subset") == 0) has_subset = true;
    }

  s_object *vars = attribute(terms, "variables");
  if (!vars) fail(ev, "Invalid formula: no variables attribute");
  vars = data_part(vars);
  std::vector<s_object *> exprs;
  std::vector<std::string> names;
  for (long i = 0; s_has_components(vars->mode) && i < vars->length; i++) {
    exprs.push_back(vars->value.tree[i]);
    names.push_back(expr_text(vars->value.tree[i], ev));
  }
  for (size_t i = 0; i < extras.size(); i++) {
    exprs.push_back(extras[i]);
    names.push_back(extra_names[i]);
  }

  long remembered = ev->_Nframe;
  long f = remembered;
  bool quick = ev->_quick_frame == f;
  long target = quick || f < 1 ? f : ev->_parent_frame[f];
  if (target >= 1 && target != f) set_frame(target, ev);

  bool listy = false;
  long eval_frame = target;
  long made = 0;
  s_object *dd = data ? data_part(data) : nullptr;
  if (absent(data) || !dd || dd->length == 0) {
    eval_frame = target;
  } else if (list_like(data)) {
    listy = true;
  } else {
    s_object *n = coevec(dd, S_MODE_INTEGER, 1, 0, ev);
    long fr = n->length > 0 ? n->value.Long[0] : 0;
    if (fr < 1 || fr > s_nframes(ev)) {
      if (remembered >= 1) set_frame(remembered, ev);
      fail(ev, "Invalid frame number, %ld", fr);
    }
    eval_frame = fr;
  }

  long ncomp = static_cast<long>(exprs.size());
  s_object *frame = alcvec(S_MODE_LIST, ncomp, ev);
  std::vector<std::string> comp_names = names;
  try {
    for (long i = 0; i < ncomp; i++) {
      s_object *e = exprs[i];
      s_object *val = nullptr;
      if (listy && e && e->mode == S_MODE_NAME) val = component(data, e->value.name);
      if (!val) {
        long where = eval_frame;
        if (listy) {
          if (!made) {
            made = make_frame(data_part(data), ev);
            ev->_parent_frame[made] = target;
          }
          where = made;
        }
        val = Eval(e, where, ev);
      }
      val = copy_data(val, nullptr, ev);
      val->name = c_s_cpy(names[i].c_str(), ev);
      frame->value.tree[i] = val;
    }

    // Row names.
    s_object *rn = nullptr;
    if (listy) {
      s_object *r = attribute(data, "row.names");
      if (r && r->length > 0) rn = copy_data(r, nullptr, ev);
    }
    if (!rn) {
      s_object *x = blt_in_NULL;
      if (listy) {
        s_object *r = attribute(data, "row.names");
        if (r) x = r;
      }
      rn = call2("make.row.names", frame, x, ev);
    }

    // Subset.
    if (has_subset) {
      long si = -1;
      for (long i = 0; i < frame->length; i++)
        if (std::strcmp(frame->value.tree[i]->name, "(subset)") == 0) si = i;
      if (si < 0) fail(ev, "frame supposed to have \"(subset)\" variable");
      s_object *subset = frame->value.tree[si];
      subset->name = nullptr;
      if (data_part(subset)->mode == S_MODE_CHARACTER) subset = call2("pmatch", subset, rn, ev);
      rn = call2("[", rn, subset, ev);
      if (get_length2(rn, ev) < 1) fail(ev, "Subset selects 0 rows");
      for (long i = si; i + 1 < frame->length; i++) frame->value.tree[i] = frame->value.tree[i + 1];
      frame->length--;
      for (long i = 0; i < frame->length; i++) {
        s_object *x = frame->value.tree[i];
        const char *nm = x->name;
        x->name = nullptr;
        s_object *y = call2(".model.subset", x, subset, ev);
        y = copy_data(y, nullptr, ev);
        y->name = const_cast<char *>(nm);
        frame->value.tree[i] = y;
      }
    }

    // Rows.
    long n = get_length2(rn, ev);
    bool has_na = false;
    bool names_ok = frame->length == static_cast<long>(comp_names.size());
    for (long i = 0; i < frame->length; i++) {
      s_object *x = frame->value.tree[i];
      if (any_na(x, ev)) has_na = true;
      bool has_dim;
      long r = rows_of(x, &has_dim, ev);
      const char *nm = names_ok ? comp_names[i].c_str() : "?";
      if (has_dim && r != n) fail(ev, "No. of rows in %s (variable %ld) is %ld != length of others (%ld)", nm, i + 1, r, n);
      if (!has_dim && r != n) fail(ev, "Length of %s (variable %ld) is %ld != length of others (%ld)", nm, i + 1, r, n);
    }

    // The terms may hold pieces of parsed code: the frame keeps its own copy.
    s_object *v3[3] = {frame, rn, copy_data(terms, nullptr, ev)};
    s_object *result = call_with_values(nullptr, ".model.frame.attrs", v3, 3, ev);

    if (has_na) {
      s_object *fun = data_part(na_action);
      if (fun && fun->mode == S_MODE_FUNCTION)
        result = call_with_values(fun, nullptr, &result, 1, ev);
      else
        result = call_with_values(nullptr, string_value(na_action, ev), &result, 1, ev);
    }
    if (made) {
      set_frame(made, ev);
      result = pop_frame(result, ev);
    }
    if (remembered >= 1 && ev->_Nframe != remembered) set_frame(remembered, ev);
    return result;
  } catch (...) {
    if (remembered >= 1 && remembered <= s_nframes(ev) && ev->_Nframe != remembered) set_frame(remembered, ev);
    throw;
  }
}
