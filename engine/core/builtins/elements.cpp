/*
 * elements.cpp — single elements by position (el, el<-) and by name
 * (elNamed, elNamed<-, deleteElNamed and the existence test), with the
 * workers compiled code uses to fill vectors and lists one element at a
 * time (s_set_element behind SET_ELEMENT).
 *
 * Positions are counted from 0 inside the workers; -1 means "not found" for
 * lookups and "append" for the setters.  s_set_element copies data that has
 * several references before writing, so objects sharing it never change.
 */
#include "core/builtins/slots.h"

#include "core/builtins/attributes.h"
#include "core/builtins/na.h"
#include "core/builtins/object_util.h"
#include "core/builtins/string_subset.h"
#include "core/evaluator/eval.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/string_class.h"

using namespace vsub;

namespace {

long atomic_size(s_object *x, s_evaluator *ev) {
  switch (x->mode) {
    case S_MODE_LOGICAL: case S_MODE_INTEGER: case S_MODE_NUMERIC: case S_MODE_CHARACTER: return 8;
    case S_MODE_SINGLE: return 4;
    case S_MODE_COMPLEX: return 16;
    default: S_error_ev(ev, "Unrecognized atomic vector, \"%s\"", token_name(x->mode, ev));
  }
}

s_object *logical1(bool b, s_evaluator *ev) {
  s_object *r = alcvec(S_MODE_LOGICAL, 1, ev);
  r->value.Long[0] = b;
  return r;
}

}  // namespace

int find_name(const char *text, s_object *x, int names_form, s_evaluator *ev) {
  if (!x || !text) return -1;
  if (names_form == 0) {
    if (!s_has_components(x->mode)) return -1;
    for (long i = 0; i < x->length; i++)
      if (x->value.tree[i] && x->value.tree[i]->name && name_eq(x->value.tree[i]->name, text))
        return static_cast<int>(i);
    return -1;
  }
  if (x->length == 0 || x->mode == S_MODE_NULL) return -1;
  if (x->mode != S_MODE_CHARACTER)
    S_error_ev(ev, "Got a \"%s\" object for names, expected strings", token_name(x->mode, ev));
  for (long i = 0; i < x->length; i++)
    if (x->value.Char[i] && name_eq(x->value.Char[i], text)) return static_cast<int>(i);
  return -1;
}

s_object *scalar_element(s_object *x, int position, s_evaluator *ev) {
  if (s_has_components(x->mode)) {
    if (position < 0 || position >= x->length) return blt_in_NULL;
    return x->value.tree[position];
  }
  if (x->mode == S_MODE_NULL || x->mode == S_MODE_NAME || x->mode == S_MODE_SYSTEM)
    S_error_ev(ev, "Invalid object (\"%s\") to take elements", token_name(x->mode, ev));
  long w = atomic_size(x, ev);
  s_object *r = alcvec(x->mode, 1, ev);
  if (position < 0 || position >= x->length) {
    if (x->mode != S_MODE_CHARACTER) set_na(r->value.Long, x->mode, ev);
  } else {
    std::memcpy(r->value.Long, reinterpret_cast<char *>(x->value.Long) + position * w,
                static_cast<size_t>(w));
  }
  return r;
}

s_object *set_scalar_element(s_object *x, int position, s_object *value, int keep_name,
                             s_evaluator *ev) {
  if (!s_has_components(x->mode)) {
    int common = S_MODE_LIST;
    if (value->length == 1 && s_is_atomic_mode(value->mode)) common = coerce_to(x->mode, value->mode, ev);
    if (common != x->mode) {
      s_object *c = coevec(x, common, 0, 1, ev);
      take_header(x, c, ev);
    }
    if (common != value->mode && s_is_atomic_mode(common)) value = coevec(value, common, 0, 1, ev);
  }
  if (is_string_object(x, ev)) {
    s_object *at = S_INTEGER_VECTOR(position < 0 ? get_length2(x, ev) + 1 : position + 1, ev);
    subset_string(x, at, value);
    return x;
  }
  long pos = position < 0 ? x->length : position;
  long old = x->length;
  if (pos >= x->length) {
    set_length2(x, pos + 1, ev);
    keep_name = 0;
  }
  if (s_has_components(x->mode)) {
    value = s_copy_for_replace(x, value, ev);
    s_object *prev = pos < old ? x->value.tree[pos] : nullptr;
    if (keep_name && prev && prev->name && !name_eq(prev->name, value->name ? value->name : "")) {
      value = share_header(value, ev);
      value->name = prev->name;
    }
    if (x->frame) {
      incr_ref_count(value, 1, x->frame, ev);
      if (prev && s_is_counted_mode(prev->mode)) decr_in_frame(prev, 1, x->frame, ev);
    }
    x->value.tree[pos] = value;
    return x;
  }
  long w = atomic_size(x, ev);
  std::memcpy(reinterpret_cast<char *>(x->value.Long) + pos * w, value->value.Long, static_cast<size_t>(w));
  return x;
}

void s_set_element(s_object *x, long position, s_object *value, s_evaluator *ev) {
  if (x->Type == S_HDR_REFERENCE) {
    s_protect_object(x, ev);
  } else if (s_has_counted_data(x) && multiple_ref_count(x, ev)) {
    // Data shared with other objects is copied before the write, so that
    // they keep their values (a plain warning would let the change reach
    // every object that shares the data).
    s_object before = *x;
    s_object *c = copy_lev(x, 0, nullptr, ev);
    take_header(x, c, ev);  // the copy gains x's reference
    if (x->frame) {
      S_arena *a = s_data_arena(before.value.Long);
      if (a->ref_count > 0) a->ref_count--;  // and the shared block loses it
      if (s_has_components(x->mode))
        for (long i = 0; i < x->length; i++) incr_ref_count(x->value.tree[i], 0, x->frame, ev);
    }
  }
  set_scalar_element(x, static_cast<int>(position), value, 1, ev);
}

s_object *delete_scalar_element(s_object *x, int position, s_evaluator *ev) {
  if (position < 0 || position >= x->length) return x;
  if (x->frame) x = copy_data(x, nullptr, ev);
  long w = s_has_components(x->mode) ? static_cast<long>(sizeof(s_object *)) : atomic_size(x, ev);
  char *d = reinterpret_cast<char *>(x->value.Long);
  std::memmove(d + position * w, d + (position + 1) * w, static_cast<size_t>((x->length - position - 1) * w));
  x->length--;
  return x;
}

s_object *S_element(s_object *, s_object *args, s_evaluator *ev) {
  s_object *x = args->value.tree[0];
  long pos = long_value(args->length > 1 ? args->value.tree[1] : blt_in_NULL, nullptr, ev);
  if (pos < 1) S_error_ev(ev, "Element position (%ld) should have been >0", pos);
  int index = ev->_sys_index;
  if (x->Class && x->Class->nslots > 0 && !vector_class(x, ev))
    S_error_ev(ev, "%s \"el\" not defined for non-vector class \"%s\"",
               index == 17 ? "replacement with" : "function", class_name(x));
  if (index == 0) {
    s_object *d = is_structure(x) ? x_data_slot(x, nullptr, ev) : x;
    return scalar_element(d, static_cast<int>(pos - 1), ev);
  }
  if (index != 17) S_error_ev(ev, "Invalid internal index (%d)", index);
  if (args->length < 3) S_error_ev(ev, "Argument where missing");
  s_object *value = args->value.tree[args->length - 1];
  if (!is_structure(x)) return set_scalar_element(x, static_cast<int>(pos - 1), value, 1, ev);
  s_copy_if_needed(x, x->Type == S_HDR_REFERENCE, ev);
  s_object *data = share_header(x->value.tree[0], ev);
  long old = data->length;
  set_scalar_element(data, static_cast<int>(pos - 1), value, 1, ev);
  x->value.tree[0] = data;
  if (pos > old && class_is(x, "named") && x->length > 1) {
    s_object *nm = x->value.tree[1];
    s_object *c = alcvec(S_MODE_CHARACTER, data->length, ev);
    std::memcpy(c->value.Char, nm->value.Char, sizeof(char *) * std::min(nm->length, data->length));
    c->name = nm->name;
    x->value.tree[1] = c;
  }
  return x;
}

s_object *S_el_named(s_object *, s_object *args, s_evaluator *ev) {
  int index = ev->_sys_index;
  s_object *x = args->value.tree[0];
  s_object *names = get_names(x);
  s_object *data = is_structure(x) ? x->value.tree[0] : x;
  const char *name = string_value(args->value.tree[1], ev);
  long own = index == 0 ? 2 : 3;
  bool must = false;
  if (args->length > own) must = logical_value(args->value.tree[2], nullptr, ev);
  int pos = null_value(names) ? -1 : find_name(name, names, 1, ev);
  if (must && pos < 0) S_error_ev(ev, "Failed to find required slot \"%s\"", name);
  switch (index) {
    case 0:
      return scalar_element(data, pos, ev);
    case 2:
      return logical1(pos >= 0, ev);
    case 3: {
      if (is_structure(x) && !null_value(names)) {
        if (!class_is(x, "named"))
          S_error_ev(ev, "can't use deleteElNamed to replace elements of an object that is not of class \"named\"");
        s_object *c = copy_data(x, nullptr, ev);
        c->value.tree[0] = delete_scalar_element(c->value.tree[0], pos, ev);
        c->value.tree[1] = delete_scalar_element(c->value.tree[1], pos, ev);
        return c;
      }
      if (!is_structure(x) && s_has_components(x->mode)) pos = find_name(name, x, 0, ev);
      return delete_scalar_element(x, pos, ev);
    }
    case 9: {
      s_object *value = args->value.tree[args->length - 1];
      if (is_structure(x) && !null_value(names)) {
        if (!class_is(x, "named"))
          S_error_ev(ev, "can't use elNamed to replace elements of an object that is not of class \"named\"");
        if (value->name && *value->name) {
          value = share_header(value, ev);
          value->name = const_cast<char *>(Empty_name->text);
        }
        s_copy_if_needed(x, x->Type == S_HDR_REFERENCE, ev);
        s_object *d = share_header(data, ev);
        set_scalar_element(d, pos, value, 0, ev);
        x->value.tree[0] = d;
        if (pos < 0) {
          s_object *nm = x->value.tree[1];
          s_object *c = alcvec(S_MODE_CHARACTER, nm->length + 1, ev);
          std::memcpy(c->value.Char, nm->value.Char, sizeof(char *) * nm->length);
          c->value.Char[nm->length] = const_cast<char *>(intern(name, ev));
          c->name = nm->name;
          x->value.tree[1] = c;
        }
        return x;
      }
      if (!s_has_components(x->mode) && x->length == 0) {
        s_object *one = alcvec(S_MODE_CHARACTER, 1, ev);
        one->value.Char[0] = const_cast<char *>(intern(name, ev));
        set_names(value, one, ev);
        return value;
      }
      if (s_has_components(x->mode)) pos = find_name(name, x, 0, ev);
      value = share_header(value, ev);
      value->name = const_cast<char *>(intern(name, ev));
      return set_scalar_element(x, pos, value, 1, ev);
    }
    default:
      S_error_ev(ev, "Invalid internal index (%d)", index);
  }
}
