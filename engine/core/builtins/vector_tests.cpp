/*
 * vector_tests.cpp — as.vector, is.vector and the data-type tests, the
 * list view of an object, and taking an object out of the local frame.
 *
 * An object whose class is the basic class of its mode (or a virtual class)
 * is answered from its mode; for other classes the answer comes from the
 * class names that stand for vectors of each kind.  Conversions and tests
 * first offer their arguments to the large-data reroute.
 */
#include "core/builtins/vector_tests.h"

#include <algorithm>
#include <cstring>

#include "core/builtins/combine.h"
#include "core/builtins/lists.h"
#include "core/builtins/object_util.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/frames.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/parse/tokens.h"

// The level codes of a "string" object that has levels; null when it has
// none.  The string representation supplies it; until it is linked in,
// string objects have no levels here.
extern "C" s_object *s_maybe_levels_index(s_object *x, int with_levels, int make,
                                          s_evaluator *ev) __attribute__((weak));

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
  if (mode < 0 || mode == S_MODE_UNKNOWN) S_error_ev(ev, "\"%s\" is not a valid mode", *name);
  return mode;
}

// Offers the call to the large-data reroute: with two or more arguments
// under the general name (only the first argument tested), with one under
// the name of the logical (index 1) or numeric (index 4) form.
s_object *reroute(s_object *args, const char *general, const char *logical,
                  const char *numeric, s_evaluator *ev) {
  if (args->length >= 2) return BDL_check_arglist_for_bdObject(general, args, args->length - 1, ev);
  if (ev->_sys_index == S_MODE_LOGICAL) return BDL_check_arglist_for_bdObject(logical, args, 0, ev);
  if (ev->_sys_index == S_MODE_NUMERIC && numeric)
    return BDL_check_arglist_for_bdObject(numeric, args, 0, ev);
  return nullptr;
}

}  // namespace

s_object *s_old_coerce(s_object *x, long mode, s_evaluator *ev) {
  // A "string" object turned numeric gives its level codes when it has
  // levels, and otherwise the numbers its texts read as.
  if (mode == S_MODE_NUMERIC && class_is(x, "string")) {
    s_object *codes = s_maybe_levels_index ? s_maybe_levels_index(x, 0, 0, ev) : nullptr;
    x = codes ? codes : coevec(x, S_MODE_CHARACTER, 1, 1, ev);
  }
  // Texts that do not read as numbers become NA, counted in one warning.
  s_object *r = coevec(x, mode == kAnyMode ? S_MODE_ANY : mode, 0, 1, ev);
  if (r->mode >= 0 && r->mode <= S_LAST_TOKEN) r->Class = token_class(r->mode, ev);
  return r;
}

s_object *As_vector(s_object *, s_object *args, s_evaluator *ev) {
  if (!args || args->length < 1) S_error_ev(ev, "as.vector needs an argument");
  if (s_object *r = reroute(args, "as.vector", "as.logical", "as.numeric", ev)) return r;
  const char *name;
  long mode = asked_mode(args, ev, &name);
  return s_old_coerce(args->value.tree[0], mode, ev);
}

s_object *Is_vector(s_object *, s_object *args, s_evaluator *ev) {
  if (!args || args->length < 1) S_error_ev(ev, "is.vector needs an argument");
  if (s_object *r = reroute(args, "is.vector", "is.logical", nullptr, ev)) return r;
  s_object *x = args->value.tree[0];
  const long index = ev->_sys_index;
  const char *name;
  long mode = asked_mode(args, ev, &name);
  if (is_structure(x)) {
    if (index == kVectorTest || x->length == 0) return truth(false, ev);
    x = x->Class && x->Class->Virtual ? x_data_slot(x, nullptr, ev) : x->value.tree[0];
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

s_object *ASlist(s_object *x) {
  s_evaluator *ev = S_evaluator;
  s_class *c = x->Class;
  // A list of a class with slots stays itself, its components named after the slots.
  if (x->mode == S_MODE_LIST && c && !c->Virtual && c->nslots > 0 && c->slot_names) {
    s_object *names = c->slot_names;
    long n = std::min<long>(x->length, names->length);
    if (names->length != x->length)
      S_warning_ev(ev, "Class \"%s\" has %ld slots but current object has %ld will insert %ld names",
                   c->name, names->length, x->length, n);
    for (long i = 0; i < n; i++)
      if (x->value.tree[i]) x->value.tree[i]->name = names->value.Char[i];
    return x;
  }
  if (x->mode == S_MODE_LIST) return x;
  return coevec(x, S_MODE_LIST, 0, 1, ev);
}

s_object *S_unprotect(s_object *call, s_object *, s_evaluator *ev) {
  s_object *arg = call && s_has_components(call->mode) && call->length > 1 ? call->value.tree[1] : nullptr;
  if (!arg || arg->mode != S_MODE_NAME) S_error_ev(ev, "argument must be a name");
  const char *text = arg->value.name;
  s_object *local = ev->_Local_data;
  long n = ev->_Nframe, pos = 0;
  for (long i = 0; local && i < local->length && !pos; i++)
    if (name_is(local->value.tree[i], text)) pos = i + 1;
  if (!pos) S_error_ev(ev, "\"%s\" is not an object in the local frame", text);
  // An emptied argument slot would be filled again from the argument.
  long nformals = n >= 1 && ev->_N_call_args ? ev->_N_call_args->value.Long[n - 1] : 0;
  if (pos <= nformals)
    S_error_ev(ev, "\"%s\" is an argument of the function: it can't be taken out of the local frame", text);
  s_object *found = local->value.tree[pos - 1];
  s_object *h = New_vector(ev);
  int type = h->Type;
  *h = *found;
  h->Type = type;
  if (found->frame == local) set_precious(h, local, ev);
  // The frame's name table gives each local a fixed position (shared by
  // every call of the function), so the slot is emptied rather than
  // removed; the new header takes over the frame's reference to the data.
  local->value.tree[pos - 1] = unset_variable;
  return h;
}
