/*
 * vector_tests.cpp — as.vector, is.vector and the data-type tests.
 *
 * An object whose class is the basic class of its mode (or a virtual class)
 * is answered from its mode; for other classes the answer comes from the
 * class names that stand for vectors of each kind.
 */
#include "core/builtins/vector_tests.h"

#include <cstring>

#include "core/builtins/object_util.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/parse/tokens.h"

namespace {

using namespace vsub;
const long kAnyMode = 11, kVectorTest = 1000;

s_object *truth(bool v, s_evaluator *ev) {
  s_object *r = alcvec(S_MODE_LOGICAL, 1, ev);
  r->value.Long[0] = v ? 1 : 0;
  return r;
}

bool basic_class(s_object *x, s_evaluator *ev) {
  return !x->Class || x->Class->Virtual ||
         (x->mode >= 0 && x->mode <= S_LAST_TOKEN && token_class(x->mode, ev) == x->Class);
}

// The mode named by the second argument, or the operation index.
long asked_mode(s_object *args, s_evaluator *ev, const char **name) {
  *name = nullptr;
  if (args->length < 2) return ev->_sys_index;
  s_object *m = coevec(args->value.tree[1], S_MODE_CHARACTER, 1, 1, ev);
  if (m->length < 1) S_error_ev(ev, "mode must be a character string");
  *name = m->value.Char[0];
  if (!std::strcmp(*name, "any")) return kAnyMode;
  long mode = mode_lookup(*name, ev);
  if (mode < 0) S_error_ev(ev, "\"%s\" is not a valid mode", *name);
  return mode;
}

}  // namespace

s_object *s_old_coerce(s_object *x, long mode, s_evaluator *ev) {
  s_object *r = coevec(x, mode == kAnyMode ? S_MODE_ANY : mode, 1, 1, ev);
  if (r->mode >= 0 && r->mode <= S_LAST_TOKEN) r->Class = token_class(r->mode, ev);
  return r;
}

s_object *As_vector(s_object *, s_object *args, s_evaluator *ev) {
  if (!args || args->length < 1) S_error_ev(ev, "as.vector needs an argument");
  const char *name;
  long mode = asked_mode(args, ev, &name);
  return s_old_coerce(args->value.tree[0], mode, ev);
}

s_object *Is_vector(s_object *, s_object *args, s_evaluator *ev) {
  if (!args || args->length < 1) S_error_ev(ev, "is.vector needs an argument");
  s_object *x = args->value.tree[0];
  const long index = ev->_sys_index;
  const char *name;
  long mode = asked_mode(args, ev, &name);
  if (is_structure(x)) {
    if (index == kVectorTest || x->length == 0) return truth(false, ev);
    x = x->value.tree[0];
  }
  if (!x) return truth(false, ev);
  if (mode == S_MODE_FUNCTION) return truth(x->mode == S_MODE_FUNCTION, ev);
  if (basic_class(x, ev)) {
    if (index == kVectorTest && name && !std::strcmp(name, "numeric"))
      return truth(x->mode == S_MODE_INTEGER || x->mode == S_MODE_SINGLE || x->mode == S_MODE_NUMERIC, ev);
    return truth(mode == kAnyMode || mode == x->mode, ev);
  }
  if (mode == kAnyMode) return truth(vector_class(x, ev), ev);
  s_class *want = mode >= 0 && mode <= S_LAST_TOKEN ? token_class(mode, ev) : nullptr;
  return truth(want && x->Class == want, ev);
}

s_object *S_dtype(s_object *, s_object *args, s_evaluator *ev) {
  const int index = ev->_sys_index;
  if (index < 0 || index > 2) S_error_ev(ev, "Invalid system index (%d) in data-type function", index);
  if (!args || args->length < 1) S_error_ev(ev, "data-type test needs an argument");
  s_object *x = args->value.tree[0];
  if (is_structure(x) && x->length > 0) x = x->value.tree[0];
  if (!x) return truth(false, ev);
  long m = x->mode;
  bool token = m >= 257 && m <= 326;
  int info = token ? S_token_info[m - 257] : 0;
  switch (index) {
    case 0: return truth(m >= 0 && m <= 20 && S_atomic_types[m], ev);
    case 1: return truth(token && (info & S_TOKEN_EXPRESSION), ev);
    default:
      return truth(m == S_MODE_LIST || m == S_MODE_STRUCTURE || m > 326 ||
                       (token && !(info & S_TOKEN_NO_COMPONENTS)),
                   ev);
  }
}
