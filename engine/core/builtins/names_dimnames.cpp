/*
 * names_dimnames.cpp — names and dimnames.
 *
 * Names of a plain vector or list live in a two-component structure of
 * class "named" (data part, names); other structures keep a ".Names"
 * component; components of lists and language objects may also carry names
 * in their headers.  Dimnames are a list with one character vector per
 * dimension, each empty or as long as its extent, kept as ".Dimnames".
 */
#include "core/evaluator/signals.h"
#include "core/builtins/attributes.h"

#include <cstdio>

#include "core/builtins/object_util.h"
#include "core/builtins/subscript.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/string_class.h"

using namespace vsub;

namespace {

// A structure reduced to its data part alone becomes that plain vector.
void collapse_bare(s_object *x, s_evaluator *ev) {
  if (is_structure(x) && x->length == 1) take_header(x, x->value.tree[0], ev);
}

s_object *as_character(s_object *v, s_evaluator *ev) {
  if (is_structure(v)) v = x_data_slot(v, nullptr, ev);
  if (v->mode == S_MODE_CHARACTER) return v;
  if (v->mode == S_MODE_NULL) return alcvec(S_MODE_CHARACTER, 0, ev);
  return coevec(v, S_MODE_CHARACTER, 0, 1, ev);
}

char message_buf[256];

}  // namespace

s_object *get_list_names(s_object *x, int *has_names_component, s_evaluator *) {
  if (has_names_component) *has_names_component = 0;
  if (!x || !s_has_components(x->mode) || x->length == 0) return blt_in_NULL;
  bool any = false;
  for (long i = 0; i < x->length; i++) {
    s_object *c = x->value.tree[i];
    if (c && c->name && *c->name) any = true;
    if (has_names_component && name_is(c, ".Names")) *has_names_component = 1;
  }
  if (!any) return blt_in_NULL;
  s_object *r = alcvec(S_MODE_CHARACTER, x->length, S_evaluator);
  for (long i = 0; i < x->length; i++) {
    s_object *c = x->value.tree[i];
    r->value.Char[i] = c && c->name ? c->name : s_empty_string;
  }
  return r;
}

s_object *get_names(s_object *x) {
  s_evaluator *ev = S_evaluator;
  if (!x || absent(x)) return blt_in_NULL;
  if (is_string_object(x, ev)) return blt_in_NULL;  // its components are slots, not named elements
  if (is_structure(x)) {
    if (class_is(x, "named") && x->length == 2) return x->value.tree[1];
    s_object *c = xact_comp(x, Names_name, ev);
    if (c) return c;
    if (class_is(x, "array")) {
      s_object *d = get_dim(x, ev), *dn = get_dimnames(x, ev);
      if (d->length == 1 && dn->mode == S_MODE_LIST && dn->length == 1) return dn->value.tree[0];
    }
    s_object *data = x_data_slot(x, nullptr, ev);
    return get_list_names(data, nullptr, ev);
  }
  return get_list_names(x, nullptr, ev);
}

int has_names(s_object *x, s_evaluator *ev) {
  stack_guard("has_names");
  if (!x) return 0;
  if (is_structure(x)) {
    if (class_is(x, "named") || x_which_comp(Names_name, x, ev) > 0) return 1;
    return has_names(x_data_slot(x, nullptr, ev), ev);
  }
  return !null_value(get_list_names(x, nullptr, ev));
}

void clear_internal_names(s_object *x, s_evaluator *ev) {
  if (!x || !s_has_components(x->mode)) return;
  for (long i = 0; i < x->length; i++) {
    s_object *c = x->value.tree[i];
    if (c && c->name && *c->name) {
      s_object *h = share_header(c, ev);
      h->frame = c->frame;
      h->name = const_cast<char *>(Empty_name->text);
      x->value.tree[i] = h;
    }
  }
}

s_object *old_set_names(s_object *x, s_object *value, s_evaluator *ev) {
  s_object *nm = as_character(value, ev);
  for (long i = 0; i < x->length && i < nm->length; i++) {
    s_object *h = share_header(x->value.tree[i], ev);
    h->frame = x->value.tree[i]->frame;
    h->name = const_cast<char *>(intern(nm->value.Char[i], ev));
    x->value.tree[i] = h;
  }
  return nm;
}

s_object *set_names(s_object *x, s_object *value, s_evaluator *ev) {
  if (absent(x)) S_error_ev(ev, "No data to assign names attribute");
  if (x->mode == S_MODE_FUNCTION) return value;
  if (is_structure(x) && x->length > 0 && x->value.tree[0]->mode == S_MODE_FUNCTION) return value;
  if (null_value(value)) {
    if (is_structure(x)) {
      long p = class_is(x, "named") ? 2 : x_which_comp(Names_name, x, ev);
      if (p > 0) {
        s_copy_if_needed(x, x->Type == S_HDR_REFERENCE, ev);
        if (class_is(x, "named")) x->Class = s_structure_class;
        del_comp(x, p, ev);
      }
    } else if (s_has_components(x->mode) && !null_value(get_list_names(x, nullptr, ev))) {
      s_copy_if_needed(x, x->Type == S_HDR_REFERENCE, ev);
      clear_internal_names(x, ev);
    }
    return value;
  }
  s_object *nm = as_character(value, ev);
  s_object *renamed = nullptr;
  if (nm == value || nm->name) nm = renamed = share_header(nm, ev);
  nm->name = const_cast<char *>(Names_name->text);
  if (is_structure(x)) {
    s_copy_if_needed(x, x->Type == S_HDR_REFERENCE, ev);
    s_object *data = x_data_slot(x, nullptr, ev);
    if (nm->length != data->length) S_error_ev(ev, "Invalid length for names attribute");
    long p = class_is(x, "named") ? 2 : x_which_comp(Names_name, x, ev);
    // names the same as x's already take the strings x holds, not copies
    nm = for_internal_replace_over(nm, x, p > 0 ? x->value.tree[p - 1] : nullptr, ev);
    // The copy made (of a temporary's strings, of a constant's data) took
    // the renamed header's place, which is nobody's then (names(y) <-
    // c("p", "q") in a loop kept the header and the strings' copies a pass).
    if (renamed && nm != renamed) free_header(renamed, ev);
    if (p > 0) {
      // the old names go, with their header when only x held them (a loop
      // of names(y)[2] <- "z" kept one a pass until the frame ended)
      if (x->frame) s_release_replaced(x->value.tree[p - 1], x->frame, ev);
      x->value.tree[p - 1] = nm;
    } else {
      append_data(x, x->length, 1, &nm, ev);
    }
    if (x->length == 2 && x->Class == s_structure_class) x->Class = class_named("named", ev);
    // The names are a header of their own: the value's is not x's.
    s_overwritten_value = value;
    s_replacement_header = nm;
    return nm;
  }
  long len = get_length2(x, ev);
  if (nm->length != len)
    S_error_ev(ev, "supplied %ld names for a vector of length %d", nm->length, static_cast<int>(len));
  if (x->mode > S_FIRST_TOKEN && s_has_components(x->mode) && x->mode <= S_LAST_TOKEN &&
      (S_token_info[x->mode - S_FIRST_TOKEN] & 1)) {
    /* the call's own components take the names: not those of a call
     * another object shares (k <- e; names(k) <- v) */
    s_copy_if_needed(x, x->Type == S_HDR_REFERENCE, ev);
    return old_set_names(x, nm, ev);
  }
  as_vector_class(x, ev);
  /* The names the components carry are cleared below in x's own data: data
   * another object shares (k <- l; names(k) <- v, or a function's argument)
   * is copied first, or the other one's components would lose theirs. */
  if (s_has_components(x->mode) && x->value.tree) {
    bool named = false;
    for (long i = 0; i < x->length && !named; i++) {
      s_object *c = x->value.tree[i];
      named = c && c->name && *c->name;
    }
    if (named) s_copy_if_needed(x, x->Type == S_HDR_REFERENCE, ev);
  }
  nm = for_internal_replace(nm, x, ev);
  s_object *s = replacement_structure(2, x, class_named("named", ev), ev);
  s_object *d = share_header(x, ev);
  d->Type = S_HDR_ORDINARY;
  clear_internal_names(d, ev);
  s->value.tree[0] = d;
  s->value.tree[1] = nm;
  take_header(x, s, ev);
  free_header(s, ev);  // x holds the structure now; its own header is nobody's
  return nm;
}

s_object *get_dimnames(s_object *x, s_evaluator *ev) {
  if (!is_structure(x)) return blt_in_NULL;
  s_object *c = xact_comp(x, Dimnames_name, ev);
  if (!c) return blt_in_NULL;
  if (ev->_S_options && ev->_S_options->Check && c->mode != S_MODE_NULL && c->mode != S_MODE_LIST)
    S_error_ev(ev, "Invalid (non-list) dimnames");
  return c;
}

const char *dimnames_problem(s_object *x, s_object *dn, int, s_evaluator *ev) {
  if (dn->mode != S_MODE_LIST) {
    std::snprintf(message_buf, sizeof message_buf, "Invalid mode (%s) for dimnames attribute",
                  token_name(dn->mode, ev));
    return message_buf;
  }
  s_object *dim = get_dim(x, ev);
  if (null_value(dim)) return "Cannot have dimnames for nonarray";
  if (dn->length != dim->length) {
    std::snprintf(message_buf, sizeof message_buf,
                  "Invalid length (%ld) for dimnames attribute; needs to be %ld", dn->length,
                  dim->length);
    return message_buf;
  }
  for (long i = 0; i < dn->length; i++) {
    long l = get_length2(dn->value.tree[i], ev);
    if (l != 0 && l != dim->value.Long[i]) {
      std::snprintf(message_buf, sizeof message_buf,
                    "Component %ld of dimnames has length %ld, should be %ld", i + 1, l,
                    dim->value.Long[i]);
      return message_buf;
    }
  }
  return nullptr;
}

s_object *set_dimnames(s_object *x, s_object *value, s_evaluator *ev) {
  long pos = is_structure(x) ? x_which_comp(Dimnames_name, x, ev) : 0;
  s_object *old = pos > 0 ? x->value.tree[pos - 1] : nullptr;
  if (!null_value(value) && value->length > 0) {
    long m = s_is_atomic_mode(value->mode) ? value->mode : Data_mode(value, ev);
    if (!s_has_components(static_cast<int>(m)))
      S_error_ev(ev, "data of mode %s can't be used as dimnames (need a list)", token_name(m, ev));
    if (old && (old == value || (old->value.Long == value->value.Long && old->length == value->length)))
      return value;
    s_object *l = is_structure(value) ? x_data_slot(value, nullptr, ev) : value;
    if (l->mode != S_MODE_LIST) l = coevec(l, S_MODE_LIST, 0, 1, ev);
    if (l->length == 0) S_error_ev(ev, "Invalid dimnames vector");
    s_object *nl = alcvec(S_MODE_LIST, l->length, ev);
    for (long i = 0; i < l->length; i++) {
      s_object *e = l->value.tree[i];
      s_object *c = e->mode == S_MODE_CHARACTER ? e : as_character(e, ev);
      if (c->name != e->name) {
        c = share_header(c, ev);
        c->name = e->name;
      }
      nl->value.tree[i] = c;
    }
    const char *bad = dimnames_problem(x, nl, 0, ev);
    if (bad) S_error_ev(ev, "%s", bad);
    if (is_structure(x)) s_copy_if_needed(x, x->Type == S_HDR_REFERENCE, ev);
    nl->name = const_cast<char *>(Dimnames_name->text);
    nl = for_internal_replace(nl, x, ev);
    if (pos > 0) {
      if (x->frame) decr_in_frame(x->value.tree[pos - 1], 1, x->frame, ev);
      x->value.tree[pos - 1] = nl;
    } else {
      append_data(x, x->length, 1, &nl, ev);
    }
    return nl;
  }
  if (pos == 0 || !old || old->length == 0) return value;
  s_copy_if_needed(x, x->Type == S_HDR_REFERENCE, ev);
  del_comp(x, pos, ev);
  collapse_bare(x, ev);
  return value;
}

s_object *get_dimnames_el(s_object *x, long i, s_evaluator *ev) {
  if (!is_structure(x)) return nullptr;
  s_object *dn = xact_comp(x, Dimnames_name, ev);
  if (!dn || dn->mode != S_MODE_LIST || i < 0 || i >= dn->length) return nullptr;
  s_object *e = dn->value.tree[i];
  if (null_value(e) || e->length == 0) return nullptr;
  return as_character(e, ev);
}

s_object *extend_names_for_replace(ix *r, s_evaluator *ev) {
  s_object *nm = r->names;
  if (absent(nm) || nm->mode == S_MODE_NULL) return nm;
  if (nm->length < r->max) {
    s_object *c = alcvec(S_MODE_CHARACTER, r->max, ev);
    std::memcpy(c->value.Char, nm->value.Char, sizeof(char *) * nm->length);
    // The old names go with the old vector, and with them strings that lie
    // in a block of their own: the longer names take copies of such strings.
    if (S_is_env_removable_char(ev)) S_copy_strings(c, c, ev);
    r->names = c;
  }
  return r->names;
}
