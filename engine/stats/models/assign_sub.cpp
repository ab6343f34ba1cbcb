/*
 * assign_sub.cpp — S_assign_sub, which follows a model matrix's assign list
 * when a fitter drops columns: entries of unselected columns go, kept
 * columns are renumbered 1, 2, ... in list order, and terms left without
 * columns are removed.  A column number outside 1 .. length of the
 * selection is an error: the selection is only ever read inside its bounds.
 */
#include "stats/models/assign_sub.h"

#include <cmath>

#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"
#include "stats/models/model_util.h"
#include "stats/models/modelmat.h"

using namespace models;

s_object *S_assign_sub(s_object *call, s_object *args, s_evaluator *ev) {
  (void)call;
  if (!args || args->length < 2) fail(ev, "S_assign_sub needs 2 arguments, got %ld", args ? args->length : 0L);
  s_object *list = args->value.tree[0];
  s_object *sel = data_part(args->value.tree[1]);
  if (sel->mode != S_MODE_LOGICAL) fail(ev, "subs of mode \"%s\"; should be logical", token_name(sel->mode, ev));
  s_object *l = data_part(list);
  long nl = s_has_components(l->mode) ? l->length : 0;
  s_object *out = alcvec(S_MODE_LIST, nl, ev);
  long n = 0, kept_terms = 0;
  for (long j = 0; j < nl; j++) {
    s_object *el = l->value.tree[j];
    s_object *d = data_part(el);
    if (d->mode != S_MODE_INTEGER && d->mode != S_MODE_SINGLE && d->mode != S_MODE_NUMERIC)
      fail(ev, "assign subset: element %ld (class \"%s\") should be numeric", j + 1, class_name(d, ev).c_str());
    std::vector<double> cols = doubles_of(d, ev);
    std::vector<std::string> names;
    s_object *nm = attribute(el, ".Names");
    bool has_names = nm && nm->length == d->length;
    if (has_names) names = strings_of(nm, ev);
    std::vector<s_int> kept;
    std::vector<std::string> kept_names;
    for (long i = 0; i < d->length; i++) {
      double c = cols[i];
      if (std::isnan(c) || c < 1 || c > sel->length)
        fail(ev, "assign subset: element %ld holds column %g, outside 1..%ld", j + 1, c, sel->length);
      s_int s = sel->value.Long[static_cast<long>(c) - 1];
      if (s != 0 && s != S_INT_NA) {
        kept.push_back(++n);
        if (has_names) kept_names.push_back(names[i]);
      }
    }
    if (kept.empty()) continue;
    s_object *v = alcvec(S_MODE_INTEGER, static_cast<long>(kept.size()), ev);
    for (size_t i = 0; i < kept.size(); i++) v->value.Long[i] = kept[i];
    if (has_names) {
      s_object *pair[2] = {v, char_vector(kept_names, ev)};
      v = call_with_values(nullptr, ".named.vector", pair, 2, ev);
    }
    out->value.tree[kept_terms++] = named(v, el && el->name ? el->name : "", ev);
  }
  out->length = kept_terms;
  return out;
}
