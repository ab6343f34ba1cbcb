/*
 * string_subset.cpp — subscripts of objects of the "string" class.
 *
 * The index record is made over the object's offsets, so every kind of
 * vector subscript (positive, negative, logical) selects strings as it
 * selects elements of any vector.  Extraction gives a new string object
 * over the selected offsets, sharing the parent's text buffer and tables
 * (or a compacted buffer when the parent's is large and mostly unused).
 * Replacement turns the values into offsets of the object's own buffer,
 * appending texts it does not hold yet, and writes them into its offsets.
 */
#include "core/builtins/string_subset.h"

#include "core/builtins/object_util.h"
#include "core/memory/string_class.h"

using namespace vsub;

s_object *subset_string(s_object *x, s_object *subscript, s_object *value) {
  s_evaluator *ev = S_evaluator;
  if (absent(subscript)) subscript = nullptr;
  if (subscript && (is_string_object(subscript, ev) || subscript->mode == S_MODE_CHARACTER ||
                    class_is(subscript, "character")))
    S_error_ev(ev, "can't do string subsets of strings yet; try match(subset, data)");
  bool replacing = !absent(value);
  s_object *strings;
  get_string_slots(x, &strings, nullptr, nullptr, nullptr);
  s_object *subs[1] = {subscript};
  ix *r = make_index(strings, subs, subscript ? 1 : 0, replacing, 0, 1, ev);
  ix_holder hold(r, ev);
  if (r == &null_ix) return replacing ? value : x;
  s_object *result = string_extract_or_replace(x, r, strings, replacing ? value : nullptr, ev);
  return replacing ? value : result;
}

s_object *string_extract_or_replace(s_object *x, ix *record, s_object *strings, s_object *value,
                                    s_evaluator *ev) {
  if (!value) return do_subset_string(vextract(strings, record, ev), x);
  s_copy_if_needed(x, x->Type == S_HDR_REFERENCE, ev);
  s_object *codes = s_match_strings(x, value, S_LOGICAL_VECTOR(1, ev));
  // The offsets are written in place: they must be x's own.
  s_object *o = x->value.tree[offsets_slot - 1];
  if (o->frame == cons_frame || o->map || (s_has_counted_data(o) && get_ref_count(o, ev) > (x->frame ? 1 : 0)) ||
      (o->frame && !x->frame)) {
    s_object *copy = copy_data(o, nullptr, ev);
    copy->Class = o->Class;
    s_set_string_slot(x, offsets_slot, copy, ev);
    o = x->value.tree[offsets_slot - 1];
  }
  replace(o, record, codes, ev);
  if (ev->_S_options && ev->_S_options->Check && x->value.tree[offsets_slot - 1] != o)
    S_error_ev(ev, "internal replacement code for strings didn't preserve offset slot");
  return x;
}
