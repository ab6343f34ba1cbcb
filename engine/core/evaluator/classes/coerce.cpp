/*
 * coerce.cpp — as_class and the coerce methods (see coerce.h).
 */
#include "core/evaluator/classes/coerce.h"

#include "core/evaluator/classes/methods.h"
#include "core/evaluator/classes/select.h"
#include "core/evaluator/errors.h"

s_name *coerce_name = nullptr, *Object_name = nullptr, *To_name = nullptr;

s_object *as_class(s_object *x, s_class *k, int strict) {
  s_evaluator *ev = S_evaluator;
  if (!k) S_error_ev(ev, "C programming error: unset class pointer in AS()");
  if (!x) S_error_ev(ev, "C programming error: unset object pointer in AS()");
  return do_as_class(x, k, strict, x->Class, nullptr, ev);
}

s_object *do_as_class(s_object *x, s_class *k, int, s_class *from, s_visited *, s_evaluator *) {
  if (!x) return nullptr;
  if (k == from || k == s_ANY_class) return x;
  return nullptr;
}

int needs_coerce_for_dispatch(s_class *, s_class *, int, s_evaluator *) { return 0; }

void clear_coerce_caches(s_evaluator *) {}
