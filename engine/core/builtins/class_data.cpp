/*
 * class_data.cpp — the data part of a structure, the class routine, single
 * elements (x[[i]], x[[i]] <- v, and the recursive path form
 * x[[c(i, j, ...)]]), and the replacement and deletion of one named
 * component with the names of its structure kept in step.
 */
#include "core/evaluator/signals.h"
#include "core/builtins/attributes.h"

#include <cstdint>
#include <cstring>

#include "core/builtins/object_util.h"
#include "core/builtins/string_subset.h"
#include "core/builtins/subscript.h"
#include "core/evaluator/classes/objects.h"
#include "core/evaluator/classes/verify.h"
#include "core/evaluator/eval.h"
#include "core/memory/refcount.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/string_class.h"

using namespace vsub;

s_object *x_data_slot(s_object *x, long *position, s_evaluator *ev) {
  if (!is_structure(x) || x->length == 0) return x;
  s_object *first = x->value.tree[0];
  if (x->Class && x->Class->nslots > 0) return first;
  if (!first->name || !*first->name || name_is(first, ".Data")) return first;
  for (long i = 1; i < x->length; i++)
    if (name_is(x->value.tree[i], ".Data")) {
      if (position) *position = i + 1;
      return x->value.tree[i];
    }
  // The "named" and array layouts keep the data part first under any name.
  if (class_is(x, "named") || class_is(x, "matrix") || class_is(x, "array")) return first;
  S_error_ev(ev, "Structure (class \"%s\") has no visible data component", class_name(x));
}

int overlap(s_object *a, s_object *b) {
  if (!a || !b || !a->value.Long || !b->value.Long) return 0;
  uintptr_t as = reinterpret_cast<uintptr_t>(a->value.Long);
  uintptr_t bs = reinterpret_cast<uintptr_t>(b->value.Long);
  uintptr_t ae = as + static_cast<uintptr_t>(a->length * elt_size(a->mode));
  uintptr_t be = bs + static_cast<uintptr_t>(b->length * elt_size(b->mode));
  if (bs >= as) return bs < ae;
  return be >= as;
}

s_object *old_data_class(s_object *x, s_evaluator *ev) {
  const char *name;
  s_object *dim = get_dim(x, ev);
  if (!null_value(dim))
    name = dim->length == 2 ? "matrix" : "array";
  else if (!null_value(get_levels(x, ev))) {
    s_object *o = get_attr(x, "ordered", 1, ev);
    if (!null_value(o) && o->length > 0) {
      s_object *r = alcvec(S_MODE_CHARACTER, 2, ev);
      r->value.Char[0] = const_cast<char *>(intern("ordered", ev));
      r->value.Char[1] = const_cast<char *>(intern("factor", ev));
      return r;
    }
    name = "factor";
  } else if (!null_value(get_tsp(x, ev)))
    name = "ts";
  else
    name = token_name(x_data_slot(x, nullptr, ev)->mode, ev);
  s_object *r = alcvec(S_MODE_CHARACTER, 1, ev);
  r->value.Char[0] = const_cast<char *>(intern(name, ev));
  return r;
}

s_object *S_class(s_object *, s_object *args, s_evaluator *ev) {
  s_object *x = args->length > 0 ? args->value.tree[0] : blt_in_NULL;
  switch (ev->_sys_index) {
    case 0: {
      // A fresh copy of the class's name vector: callers may change it.
      s_object *r = alcvec(S_MODE_CHARACTER, 1, ev);
      r->value.Char[0] = const_cast<char *>(intern(class_name(x), ev));
      return r;
    }
    case 1: {
      if (x->Class == s_structure_class && is_structure(x) && multiple_ref_count(x, ev))
        s_copy_if_needed(x, x->Type == S_HDR_REFERENCE, ev);
      verify_object(x, nullptr);
      if (is_structure(x) && x->Class == s_structure_class) return old_data_class(x, ev);
      s_object *flag = args->length > 1 ? args->value.tree[1] : nullptr;
      if (flag && !absent(flag) && logical_value(flag, nullptr, ev) == 1 &&
          (class_is(x, "AsIs") || class_is(x, "named"))) {
        s_object *c = is_structure(x) ? xact_comp(x, make_name("class", ev), ev) : nullptr;
        if (c && c->mode == S_MODE_CHARACTER && c->length > 1) return STRING_VECTOR(c->value.Char[1], ev);
        s_object *d = is_structure(x) ? xact_comp(x, Data_name, ev) : nullptr;
        if (d) return STRING_VECTOR(class_name(d), ev);
      }
      return S_class(nullptr, args, (ev->_sys_index = 0, ev));
    }
    case 2: {
      if (is_structure(x) && x->Class == s_structure_class) {
        s_object *c = xact_comp(x, make_name("class", ev), ev);
        return c ? c : blt_in_NULL;
      }
      s_class *c = x->Class;
      if (c && !c->meta_name) find_class_rep(c);
      if (c && c->Virtual == 1 && !c->prototype) return copy_data(old_is_classes(c), nullptr, ev);
      return blt_in_NULL;
    }
    case 16: {
      s_object *v = args->value.tree[args->length - 1];
      if (v->length > 0 && v->mode != S_MODE_CHARACTER) v = coevec(v, S_MODE_CHARACTER, 0, 1, ev);
      return set_class(x, v, ev);
    }
    default:
      S_error_ev(ev, "Invalid index, %ld, for internal interface to class function",
                 static_cast<long>(ev->_sys_index));
  }
}

s_object *repl_named_element(s_object *data, long position, s_object *structure, const char *name,
                             s_object *value, s_evaluator *ev) {
  // The structure is what a frame holds (its data part has no frame of its
  // own): the value takes its reference against the structure.
  s_object *given = value;
  s_object *before = position >= 1 && position <= data->length ? data->value.tree[position - 1] : nullptr;
  value = for_internal_replace_over(value, structure ? structure : data, before, ev);
  // A copy made just now (of a constant's data, of a temporary's strings)
  // that nothing else holds takes the component's name itself.
  bool own_copy = value != given;
  long npos = 0;
  if (structure) npos = class_is(structure, "named") ? 2 : x_which_comp(Names_name, structure, ev);
  if (position < 1) position = data->length + 1;
  if (position > data->length) {
    set_length2(data, position, ev);
    if (npos > 0) {
      s_object *nm = structure->value.tree[npos - 1];
      s_object *c = alcvec(S_MODE_CHARACTER, position, ev);
      std::memcpy(c->value.Char, nm->value.Char, sizeof(char *) * std::min(nm->length, position));
      if (name && *name) c->value.Char[position - 1] = const_cast<char *>(name);
      c->name = nm->name;
      structure->value.tree[npos - 1] = for_internal_replace(c, structure, ev);
    }
  } else if (data->frame) {
    s_release_replaced(data->value.tree[position - 1], data->frame, ev);
  }
  if (npos == 0 && !name_eq(value->name ? value->name : "", name ? name : "")) {
    if (own_copy) {
      value->name = const_cast<char *>(intern(name, ev));
    } else {
      s_object *h = share_header(value, ev);
      h->frame = value->frame;
      h->name = const_cast<char *>(intern(name, ev));
      value = h;
    }
  }
  data->value.tree[position - 1] = value;
  // The component is a header of its own (a copy, or one under the
  // component's name): the value's header is not the list's.
  if (value != given) {
    s_overwritten_value = given;
    s_replacement_header = value;
  }
  return value;
}

void del_comp_and_name(s_object *data, long position, s_object *structure, s_evaluator *ev) {
  long before = data->length;
  del_comp(data, position, ev);
  if (data->length == before || !structure) return;
  long npos = class_is(structure, "named") ? 2 : x_which_comp(Names_name, structure, ev);
  if (npos <= 0) return;
  s_object *nm = structure->value.tree[npos - 1];
  if (nm->length == 0) return;
  if (nm->mode != S_MODE_CHARACTER) nm = coevec(nm, S_MODE_CHARACTER, 0, 1, ev);
  if (nm->length < position)
    S_error_ev(ev, "inconsistent names: trying to delete component %ld but only %ld names", position,
               nm->length);
  s_object *c = alcvec(S_MODE_CHARACTER, nm->length - 1, ev);
  for (long i = 0, j = 0; i < nm->length; i++)
    if (i != position - 1) c->value.Char[j++] = nm->value.Char[i];
  c->name = nm->name;
  structure->value.tree[npos - 1] = for_internal_replace(c, structure, ev);
}

namespace {

// One position from a subscript for [[ ]]; errors for more or fewer.
long one_position(ix *r, s_evaluator *ev) {
  if (r->len > 1) S_error_ev(ev, "Attempt to select more than one element");
  if (r->len < 1) S_error_ev(ev, "Attempt to select zero elements");
  s_int v = r->i->value.Long[0];
  if (v < 0) v = r->i->value.Long[1];
  return v;  // from 1, or NA
}

// l[[i]] <- v where the old component is a plain vector of numbers of the
// value's length, and its data is held by the list alone (counted once,
// against the list's holder): the value's numbers are written over the old
// ones in the old block, which takes the value's mode when both modes have
// elements of the same width (logical, integer and numeric).  Replacing the
// component instead would make a new header and data block for every
// assignment and drop the old data, which its count would give back at
// once anyway; a loop over a long list so allocates nothing.
inline __attribute__((always_inline)) bool plain_numbers(s_object *h, s_evaluator *ev) {
  int mode = h->mode;
  return ((mode >= S_MODE_LOGICAL && mode <= S_MODE_NUMERIC) || mode == S_MODE_COMPLEX) &&
         h->Class == token_class(mode, ev) && !h->map && h->value.Long;
}

constexpr long overwrite_limit = 16;

bool overwrite_component(s_object *cur, s_object *data, s_object *value, s_evaluator *ev) {
  // Short values only: a long value is taken as the component itself (its
  // old data goes back).  Writing a long one over the old data kept the
  // value's own block for the frame's life: l[["x"]][i] <- v in a loop
  // left a copy of the whole vector behind at every pass.
  if (cur->length != value->length || cur->length < 1 || cur->length > overwrite_limit ||
      elt_size(cur->mode) != elt_size(value->mode) ||
      !data->frame || cur->frame != data->frame || cur->frame == cons_frame ||
      cur->Type != S_HDR_ORDINARY || !plain_numbers(cur, ev) || !plain_numbers(value, ev) ||
      (ev->_S_options && ev->_S_options->Check))
    return false;
  S_arena *a = s_data_arena(cur->value.Long);
  if (!a || a->Type != S_ARENA_TYPE || a->why != S_WHY_ATOMIC || a->ref_count != 1 || a->frame < 1)
    return false;
  // multiple_ref_count with the count known to be 1: shared only as the
  // target a replacement frame holds
  s_object *ld = ev->_Local_data;
  if (ld && s_replace_class && ld->Class == s_replace_class && ld->length > 0 && ld->value.tree &&
      ld->value.tree[0] == cur)
    return false;
  if (cur->length == 1 && elt_size(cur->mode) == 8)
    cur->value.Long[0] = value->value.Long[0];  // one element of 8 bytes, bits as they are
  else
    std::memmove(cur->value.Long, value->value.Long, static_cast<size_t>(cur->length * elt_size(cur->mode)));
  cur->mode = value->mode;
  cur->Class = value->Class;
  s_overwritten_value = value;
  return true;
}

// The component cur of data takes value without a new header: value is
// cur's own data already (the header's mode, length and class follow it),
// or a short value of plain numbers is written over cur's data.
bool component_takes_in_place(s_object *cur, s_object *data, s_object *value, s_evaluator *ev) {
  if (cur == value || (cur->value.Long == value->value.Long && cur->length == value->length &&
                       cur->mode == value->mode)) {
    cur->length = value->length;
    cur->mode = value->mode;
    cur->Class = value->Class;
    if (cur != value) s_overwritten_value = value;  // the component keeps its own header
    return true;
  }
  return overwrite_component(cur, data, value, ev);
}

}  // namespace

int s_overwrite_component(s_object *cur, s_object *data, s_object *value, s_evaluator *ev) {
  return overwrite_component(cur, data, value, ev);
}

namespace {

s_object *index_name(ix *r, long p) {
  if (absent(r->names) || r->names->mode != S_MODE_CHARACTER || p < 1 || p > r->names->length)
    return nullptr;
  return reinterpret_cast<s_object *>(r->names->value.Char[p - 1]);
}

}  // namespace

namespace {

// The object examined at one level of a path: a structure's data part.
s_object *path_level(s_object *p, s_evaluator *ev) {
  s_object *e = is_structure(p) ? xact_comp(p, make_name(".Data", ev), ev) : p;
  if (!e) e = x_data_slot(p, nullptr, ev);
  if (e->mode == S_MODE_NAME || e->mode == S_MODE_SYSTEM)
    S_error_ev(ev, "Can't take subtree of objects with mode \"%s\"", token_name(e->mode, ev));
  if (!s_is_atomic_mode(e->mode) && !s_has_components(e->mode))
    S_error_ev(ev, "Can't take subtree of objects with mode  \"%s\"", token_name(e->mode, ev));
  return e;
}

// x[[path]] <- value from level lev on, one level at a time through
// element(): the object at the next level is taken as a private copy, changed,
// and stored back into x.  So objects that share data with x keep their
// values, and every stored component is counted against the object that
// holds it.
void subtree_set(s_object *x, s_object *pl, long lev, s_object *value, s_evaluator *ev) {
  stack_guard("subtree_set");
  s_object *e = path_level(x, ev);
  s_object *sub = pl->value.tree[lev];
  ix *r = make_index(e, &sub, 1, 1, 0, 1, ev);
  ix_holder hold(r, ev);
  if (r == &null_ix) return;
  long pos = one_position(r, ev);
  // An NA position is the place right after the last component.
  if (pos == S_INT_NA && !s_is_atomic_mode(e->mode)) {
    pos = e->length + 1;
    sub = alcvec(S_MODE_INTEGER, 1, ev);
    sub->value.Long[0] = pos;
  }
  if (lev == pl->length - 1) {
    element(x, &sub, 1, value, ev);
    return;
  }
  s_object *child;
  if (pos == S_INT_NA || pos > e->length) {
    child = alcvec(S_MODE_LIST, 0, ev);
  } else if (s_is_atomic_mode(e->mode)) {
    child = extract(e, r, 1, 0, blt_in_NULL, ev);
  } else {
    s_object *old = e->value.tree[pos - 1];
    child = copy_data(old, nullptr, ev);
    child->name = old->name;
  }
  subtree_set(child, pl, lev + 1, value, ev);
  element(x, &sub, 1, child, ev);
}

}  // namespace

s_object *subtree(s_object *x, s_object *path, s_object *value, s_evaluator *ev) {
  s_object *pl = path->mode == S_MODE_LIST ? path : coevec(path, S_MODE_LIST, 0, 1, ev);
  if (!absent(value)) {
    if (pl->length > 0) subtree_set(x, pl, 0, value, ev);
    return value;
  }
  s_object *p = x;
  for (long lev = 0; lev < pl->length; lev++) {
    s_object *e = path_level(p, ev);
    s_object *sub = pl->value.tree[lev];
    ix *r = make_index(e, &sub, 1, 0, 0, 1, ev);
    ix_holder hold(r, ev);
    if (r == &null_ix) return p;
    long pos = one_position(r, ev);
    bool beyond = pos == S_INT_NA || pos > e->length;
    if (e->mode == S_MODE_NULL) return e;
    if (s_is_atomic_mode(e->mode)) {
      p = extract(e, r, 1, 0, blt_in_NULL, ev);
      continue;
    }
    if (beyond) return blt_in_NULL;
    p = e->value.tree[pos - 1];
  }
  return p;
}

s_object *element(s_object *x, s_object **subs, long count, s_object *value, s_evaluator *ev) {
  if (absent(x)) return blt_in_NULL;
  bool setting = !absent(value);
  s_object *data = x;
  if (is_structure(x)) {
    if (setting) s_copy_check(x, ev);
    data = x->value.tree[0];
  }
  if (data->mode == S_MODE_NAME || data->mode == S_MODE_SYSTEM)
    S_error_ev(ev, "Can't take elements of objects with mode  \"%s\"", token_name(data->mode, ev));
  if (count < 1) return x;
  if (is_string_object(data, ev)) return subset_string(data, subs[0], setting ? value : nullptr);
  bool rec = s_has_components(data->mode);
  if (!s_is_atomic_mode(data->mode) && !rec)
    S_error_ev(ev, "Can't take elements of objects with mode  \"%s\"", token_name(data->mode, ev));
  if (rec && count == 1 && !is_structure(subs[0]) &&
      (!s_is_atomic_mode(subs[0]->mode) || subs[0]->length > 1))
    return subtree(x, subs[0], value, ev);
  // l[[NA]] on a list names one component, an unknown one: a lone logical
  // NA is the NA position there (NULL when reading, an error when
  // replacing), not a logical subscript repeated over every component.
  s_object *na_position[1];
  if (rec && count == 1 && subs[0]->mode == S_MODE_LOGICAL && subs[0]->length == 1 &&
      subs[0]->value.Long[0] == S_INT_NA) {
    na_position[0] = alcvec(S_MODE_INTEGER, 1, ev);
    na_position[0]->value.Long[0] = S_INT_NA;
    subs = na_position;
  }
  // A plain list indexed by a number needs no names: its components carry
  // them in their headers.  Making them would walk every component, so that
  // a loop over l[[i]] took time in proportion to the square of the length.
  const bool by_number = rec && !is_structure(x) && count == 1 && !is_structure(subs[0]) &&
                         (subs[0]->mode == S_MODE_INTEGER || subs[0]->mode == S_MODE_NUMERIC);
  // l[["name"]] <- v on a plain list: the first component of exactly that
  // name, or a new one at the end, found along the components' own names.
  // The general way made the list's names afresh, and for a new name a
  // copy of all of them with their strings, at every assignment: building
  // a named list one name at a time took time in the square of its length.
  const bool by_name = setting && rec && !is_structure(x) && count == 1 && !is_structure(subs[0]) &&
                       subs[0]->mode == S_MODE_CHARACTER && subs[0]->length == 1 && !subs[0]->map &&
                       subs[0]->value.Char && subs[0]->value.Char[0] && subs[0]->value.Char[0] != s_na_string &&
                       *subs[0]->value.Char[0];
  if (by_name) {
    const char *want = subs[0]->value.Char[0];
    long pos = data->length + 1;
    for (long i = 0; i < data->length; i++)
      if (name_is(data->value.tree[i], want)) {
        pos = i + 1;
        break;
      }
    s_copy_if_needed(data, x->Type == S_HDR_REFERENCE, ev);
    if (null_value(value)) {
      if (pos <= data->length) del_comp_and_name(data, pos, nullptr, ev);
      return value;
    }
    s_object *cur = pos <= data->length ? data->value.tree[pos - 1] : nullptr;
    if (cur && component_takes_in_place(cur, data, value, ev)) return value;
    repl_named_element(data, pos, nullptr, cur && cur->name ? cur->name : want, value, ev);
    return value;
  }
  ix *r = make_index(x, subs, count, setting, (setting || rec) && !by_number, 1, ev);
  ix_holder hold(r, ev);
  if (r == &null_ix) return x;
  long pos = one_position(r, ev);
  if (!setting) {
    if (!rec) return extract(data, r, 1, 0, blt_in_NULL, ev);
    if (pos == S_INT_NA || pos > data->length) return blt_in_NULL;
    return data->value.tree[pos - 1];
  }
  if (!rec) {
    s_object *v = value;
    if (!(s_is_atomic_mode(v->mode) && v->length == 1)) {
      // The value becomes a component of x: x gets a copy of its own (the
      // value's header is the caller's, released after the replacement).
      // The copy is unnamed: the header's name is that of the variable or
      // temporary the value came from, not a name of x's element.
      s_object *l = alcvec(S_MODE_LIST, 1, ev);
      s_object *c = copy_data(v, nullptr, ev);
      c->name = const_cast<char *>(Empty_name->text);
      l->value.tree[0] = c;
      v = l;
    }
    replace(x, r, v, ev);
    return value;
  }
  if (pos == S_INT_NA) S_error_ev(ev, "Missing value for index of element to be replaced");
  s_copy_if_needed(data, x->Type == S_HDR_REFERENCE, ev);
  if (null_value(value)) {
    del_comp_and_name(data, pos, is_structure(x) ? x : nullptr, ev);
    return value;
  }
  s_object *cur = pos <= data->length ? data->value.tree[pos - 1] : nullptr;
  if (cur && component_takes_in_place(cur, data, value, ev)) return value;
  const char *name = nullptr;
  s_object *nm = by_number ? nullptr : index_name(r, pos);
  if (nm && !is_structure(x))
    name = reinterpret_cast<const char *>(nm);
  else if (nm && pos > data->length && *reinterpret_cast<const char *>(nm))
    // a new component of a structure (a list given names, a data frame)
    // under the name it was asked for
    name = intern(reinterpret_cast<const char *>(nm), ev);
  else if (cur && cur->name)
    name = cur->name;
  if (!name) name = Empty_name->text;
  repl_named_element(data, pos, is_structure(x) ? x : nullptr, name, value, ev);
  // A plain list's component keeps its name interned: the subscript's copy
  // of the names extended by the new name (l[["new"]] <- v) is nobody's.
  s_object *copied = r->names;
  if (!is_structure(x) && r->names_copied && copied && copied->mode == S_MODE_CHARACTER &&
      !copied->frame && copied->Type == S_HDR_ORDINARY && !copied->map && copied->value.Char &&
      get_ref_count(copied, ev) == 0 && !(ev->_S_options && ev->_S_options->Check)) {
    S_free_values(copied, S_FRAME_NOT_KNOWN, 1, ev);
    r->names = S_void;
  }
  return value;
}
