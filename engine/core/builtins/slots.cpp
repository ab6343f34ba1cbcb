/*
 * slots.cpp — the @ operator and its replacement form.
 *
 * An object of a class with a representation keeps its slots as components
 * in slot order; the class's slot table maps a slot name to its position.
 * For classes without a representation @ falls back to components found by
 * exact name.  @<- checks the value against the slot's class, and resets a
 * slot to the prototype's value when given NULL.
 */
#include "core/builtins/slots.h"

#include "core/builtins/attributes.h"
#include "core/builtins/object_util.h"
#include "core/evaluator/classes/objects.h"
#include "core/evaluator/classes/paths.h"
#include "core/evaluator/eval.h"
#include "core/memory/coerce.h"

using namespace vsub;

namespace {

const char *slot_text(s_object *name, s_evaluator *ev) {
  if (name && name->mode == S_MODE_NAME) return name->value.name;
  return string_value(name, ev);
}

// The class of x with its definition read; true when it has slots.
bool has_rep(s_object *x) {
  if (!x->Class) return false;
  if (!x->Class->meta_name) find_class_rep(x->Class);
  return x->Class->nslots > 0 && x->Class->slots_table;
}

// Position (from 1) of a slot in x's class; 0 when the class has none.
long slot_pos(s_object *x, s_object *name) { return find_slot_position(x, name); }

}  // namespace

s_object *do_AT(s_object *x, s_object *name) {
  s_evaluator *ev = S_evaluator;
  const char *text = slot_text(name, ev);
  if (!has_rep(x)) {
    if (!s_has_components(x->mode))
      S_error_ev(ev, "Invalid use of @ with a \"%s\" object w/o representation", token_name(x->mode, ev));
    int p = find_name(text, x, 0, ev);
    if (p < 0)
      S_error_ev(ev, "No representation for class \"%s\" and no element named \"%s\"", class_name(x), text);
    return x->value.tree[p];
  }
  long p = slot_pos(x, name);
  if (p == 0) S_error_ev(ev, "Class \"%s\" has no \"%s\" slot", class_name(x), text);
  return x->value.tree[p - 1];
}

s_object *do_AT_Internal(s_object *, s_object *args, s_evaluator *) {
  return do_AT(args->value.tree[0], args->length > 1 ? args->value.tree[1] : blt_in_NULL);
}

s_object *do_AT_GETS(s_object *x, s_object *name, s_object *value) {
  s_evaluator *ev = S_evaluator;
  const char *text = slot_text(name, ev);
  long p;
  bool slotted = has_rep(x);
  if (!slotted) {
    if (!s_has_components(x->mode))
      S_error_ev(ev, "Invalid use of @<- with a \"%s\" object w/o representation", token_name(x->mode, ev));
    int q = find_name(text, x, 0, ev);
    if (q < 0) S_error_ev(ev, "No representation and no element named \"%s\"", text);
    p = q + 1;
    if (value->frame || !name_is(value, text)) {
      value = share_header(value, ev);
      value->name = const_cast<char *>(intern(text, ev));
    }
  } else {
    p = slot_pos(x, name);
    if (p == 0) S_error_ev(ev, "Class \"%s\" has no \"%s\" slot", class_name(x), text);
    s_class *want = x->Class->slot_classes ? x->Class->slot_classes[p - 1] : nullptr;
    if (want && !want->meta_name) find_class_rep(want);
    bool ok = !want || value->Class == want || want == s_ANY_class;
    if (!ok && want->Virtual == 1) {
      if (!want->index) make_s_class(want->name, 1, ev);
      ok = isObjectIndex(value, want->index, value->Class) == 1;
    }
    if (!ok) {
      if (null_value(value) && x->Class->prototype && x->Class->prototype->length >= p) {
        value = x->Class->prototype->value.tree[p - 1];
      } else {
        s_object *v = s_as_class(value, want, 0);
        if (!v)
          S_error_ev(ev, "invalid object for slot \"%s\", had class \"%s\", wanted \"%s\"", text,
                     class_name(value), want->name);
        value = v;
      }
    }
  }
  s_object *old = x->value.tree[p - 1];
  // A temporary's packed strings go with it: the slot keeps copies.
  value = own_removable_strings(value, ev);
  value = s_copy_for_replace(x, value, ev);
  // A slot carries no name of its own (the value may come bound to one,
  // such as the replacement function's "value"): the slot names belong to
  // the class, and an object whose class goes must not show stray ones.
  if (slotted && value->name && *value->name) {
    value = share_header(value, ev);
    value->name = s_empty_string;
  }
  if (x->frame) {
    incr_ref_count(value, 1, x->frame, ev);
    if (old) decr_in_frame(old, 1, x->frame, ev);
  }
  x->value.tree[p - 1] = value;
  return x;
}

s_object *s_has_slot(s_object *x, s_object *name) {
  s_evaluator *ev = S_evaluator;
  s_object *r = alcvec(S_MODE_LOGICAL, 1, ev);
  r->value.Long[0] = has_rep(x) && slot_pos(x, name) >= 1;
  return r;
}

s_object *getSlotNumber(s_object *x, s_object *index) {
  s_evaluator *ev = S_evaluator;
  int i = static_cast<int>(long_value(index, nullptr, ev));
  if (i < 1) S_error_ev(ev, "Non-positive slot index (%d)", i);
  if (!s_has_components(x->mode))
    S_error_ev(ev, "Internal error: supposed slots representation of mode \"%s\"", token_name(x->mode, ev));
  if (i > x->length)
    S_error_ev(ev, "Tried to get slot index %d when there were only %d", i, static_cast<int>(x->length));
  return x->value.tree[i - 1];
}
