/*
 * dollar.cpp — components by name: the exact lookups used by the attribute
 * code (x_which_comp, xact_comp), component setting for compiled code
 * (s_set_comp), and the $ operator with its replacement form.
 *
 * Lookups try the interned-name pointer first and then compare texts.  $
 * accepts a unique abbreviation when reading; $<- matches names exactly and
 * appends a new component otherwise.  $<- on an object held by a frame works
 * on a private copy and hands that copy back so the caller can bind it.
 */
#include "core/builtins/attributes.h"

#include "core/builtins/object_util.h"
#include "core/builtins/subscript.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"

using namespace vsub;

namespace {

// Component position of a slot name in x's class slot table; 0 when none.
long slot_position(const char *name, s_object *x, s_evaluator *ev) {
  s_class *c = x->Class;
  if (!c || !c->slots_table || name_table_entries(c->slots_table) == 0) return -1;
  long probe = -1;
  int pos = 0;
  s_index v = text_lookup(name, &probe, c->slots_table, &pos, ev);
  if (v) return static_cast<long>(v);
  return c->Virtual ? -1 : 0;
}

// Exact name first, else the one component whose name begins with name.
s_object *find_comp_partial(s_object *x, const char *name) {
  if (!s_has_components(x->mode) || !name || !*name) return nullptr;
  size_t len = std::strlen(name);
  s_object *prefix = nullptr;
  int nprefix = 0;
  for (long i = 0; i < x->length; i++) {
    s_object *c = x->value.tree[i];
    if (!c || !c->name || !*c->name) continue;
    if (std::strcmp(c->name, name) == 0) return c;
    if (std::strncmp(c->name, name, len) == 0) {
      prefix = c;
      nprefix++;
    }
  }
  return nprefix == 1 ? prefix : nullptr;
}

}  // namespace

long x_which_comp(s_name *nm, s_object *x, s_evaluator *ev) {
  if (!x || !nm) return 0;
  const char *name = nm->text;
  long s = slot_position(name, x, ev);
  if (s >= 0) return s;
  if (!s_has_components(x->mode)) return 0;
  for (long i = 0; i < x->length; i++)
    if (x->value.tree[i] && x->value.tree[i]->name == name) return i + 1;
  for (long i = 0; i < x->length; i++)
    if (x->value.tree[i] && x->value.tree[i]->name && name_eq(x->value.tree[i]->name, name))
      return i + 1;
  return 0;
}

long old_x_which_comp(const char *name, s_object *x, s_evaluator *) {
  if (!x || !name || !s_has_components(x->mode)) return 0;
  for (long i = 0; i < x->length; i++)
    if (name_is(x->value.tree[i], name)) return i + 1;
  return 0;
}

s_object *xact_comp(s_object *x, s_name *name, s_evaluator *ev) {
  long p = x_which_comp(name, x, ev);
  if (p <= 0) return nullptr;
  if (p > x->length) {
    S_warning_ev(ev, "selecting slot %d (class \"%s\") but the actual object has only %d",
                 static_cast<int>(p), class_name(x), static_cast<int>(x->length));
    return nullptr;
  }
  return x->value.tree[p - 1];
}

s_object *s_set_comp(s_object *x, const char *name, s_object *value, s_evaluator *ev) {
  if (!s_has_components(x->mode))
    S_error_ev(ev, "Can't set a component in non-list object of class \"%s\"", class_name(x));
  long p = x_which_comp(make_name(name, ev), x, ev);
  if (p == 0) p = x->length + 1;
  if (p > x->length) set_length2(x, p, ev);
  s_object *h = share_header(value, ev);
  h->Type = S_HDR_ORDINARY;
  h->frame = value->frame;
  h->name = const_cast<char *>(always_use_set_name_text ? intern(name, ev) : name);
  x->value.tree[p - 1] = h;
  return x;
}

s_object *get_dollar(s_object *x, s_object *name_object, s_evaluator *ev) {
  if (absent(x)) return blt_in_NULL;
  const char *name = nullptr;
  if (name_object && name_object->mode == S_MODE_NAME)
    name = name_object->value.name;
  else if (name_object && name_object->mode == S_MODE_CHARACTER && name_object->length > 0)
    name = name_object->value.Char[0];
  if (!name) S_error_ev(ev, "Invalid name for $ operator");
  if (is_structure(x)) {
    long names_pos, data_pos = 1;
    if (class_is(x, "named"))
      names_pos = 2;
    else
      names_pos = x_which_comp(Names_name, x, ev);
    if (names_pos > 0 && names_pos <= x->length) {
      s_object *data = data_pos > 0 ? x->value.tree[data_pos - 1] : x_data_slot(x, nullptr, ev);
      s_object *names = x->value.tree[names_pos - 1];
      if (names->mode != S_MODE_CHARACTER) names = coevec(names, S_MODE_CHARACTER, 0, 1, ev);
      long k = find_match(name, names, 0);
      if (k < 0) return blt_in_NULL;
      if (k >= data->length)
        S_error_ev(ev, "inconsistent named object: wanted name %ld but length is only %ld", k + 1,
                   data->length);
      if (!s_has_components(data->mode)) return blt_in_NULL;
      return data->value.tree[k];
    }
    x = x_data_slot(x, nullptr, ev);
  }
  if (!s_has_components(x->mode)) return blt_in_NULL;
  s_object *c = find_comp_partial(x, name);
  return absent(c) ? blt_in_NULL : c;
}

s_object *set_dollar(s_object *x, s_object *name_object, s_object *value) {
  s_evaluator *ev = S_evaluator;
  const char *name = nullptr;
  if (name_object && name_object->mode == S_MODE_NAME)
    name = name_object->value.name;
  else if (name_object && name_object->mode == S_MODE_CHARACTER && name_object->length > 0)
    name = name_object->value.Char[0];
  if (!name) S_error_ev(ev, "Invalid name for $ operator");
  s_object *target, *names = nullptr, *structure = nullptr;
  if (is_structure(x)) {
    s_copy_check(x, ev);
    structure = x;
    target = x_data_slot(x, nullptr, ev);
    names = xact_comp(x, Names_name, ev);
  } else {
    // A held ordinary header gets a private copy; the copy is what we return,
    // so the caller binds the changed object instead of losing the update.
    x = s_protect_object(x, ev);
    target = x;
  }
  if (!s_has_components(target->mode)) {
    if (null_value(value)) return x;
    s_object *l = coevec(target, S_MODE_LIST, 0, 1, ev);
    take_header(target, l, ev);
    target->Class = s_list_class;
    // A held object's components count against its holder, as the list's
    // data does now: a component replaced below gives its count back.
    if (target->frame)
      for (long i = 0; i < target->length; i++) incr_ref_count(target->value.tree[i], 1, target->frame, ev);
  }
  long pos;
  if (names) {
    s_object *cn = names->mode == S_MODE_CHARACTER ? names : coevec(names, S_MODE_CHARACTER, 0, 1, ev);
    pos = find_match(name, cn, 1) + 1;
  } else {
    pos = 0;
    for (long i = 0; i < target->length; i++)
      if (name_is(target->value.tree[i], name)) {
        pos = i + 1;
        break;
      }
  }
  if (null_value(value)) {
    if (pos > 0) del_comp_and_name(target, pos, structure, ev);
    return x;
  }
  s_object *cur = pos > 0 ? target->value.tree[pos - 1] : nullptr;
  if (!cur || (cur != value && (cur->value.Long != value->value.Long || cur->length != value->length))) {
    repl_named_element(target, pos, structure, name, value, ev);
  } else {
    cur->length = value->length;
    cur->mode = value->mode;
    cur->Class = value->Class;
    // the component keeps its own header: the value's is not the list's
    if (cur != value) s_overwritten_value = value;
  }
  return x;
}
