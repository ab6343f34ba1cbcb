/*
 * call_s.cpp — compiled code calling an S function (call_S).
 *
 * The caller gives the function object, the data of each argument with its
 * mode name, length and optional name, and gets back data pointers to the
 * elements of the value: an atomic value is its own single element, a value
 * with components has them as elements.  The call object and the argument
 * vectors live in the current storage frame; the value stays alive (its
 * count raised) until cleanup_call_S or the end of its frame.  An error in
 * the S function unwinds through call_S and the compiled caller.
 */
#include "core/interface/call_s.h"

#include <cstring>

#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/names.h"
#include "core/memory/object.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"

/* The evaluator's entry points (present once the evaluator is built in). */
extern "C" s_object *eval(s_object *expr, s_evaluator *ev) __attribute__((weak));
extern "C" const char *Sanity(s_object *obj, const char *message, s_evaluator *ev) __attribute__((weak));

namespace {
s_object *default_evaluate(s_object *call, s_evaluator *ev) {
  if (!eval) S_error_ev(ev, "call_S: the S evaluator is not available");
  return eval(call, ev);
}
call_S_evaluator evaluate = default_evaluate;

// Lowers a count raised here without releasing the data.
void lower(s_object *h, s_evaluator *ev) {
  if (!h || !s_has_counted_data(h) || h->map) return;
  long c = get_ref_count(h, ev);
  if (c > 0) set_ref_count(h, (int)(c - 1), ev);
}

bool data_mode(long mode) {
  return mode == S_MODE_LOGICAL || mode == S_MODE_INTEGER || mode == S_MODE_SINGLE || mode == S_MODE_NUMERIC ||
         mode == S_MODE_CHARACTER || mode == S_MODE_COMPLEX || mode == S_MODE_NAME;
}
}  // namespace

call_S_evaluator call_S_set_evaluator(call_S_evaluator f) {
  call_S_evaluator old = evaluate;
  evaluate = f ? f : default_evaluate;
  return old;
}

s_object *call_S(s_object *function, s_int nargs, void **data, char **modes, s_int *lengths, char **names,
                 s_int nres, void **results) {
  if (!S_evaluator) S_init(0, nullptr);
  s_evaluator *ev = S_evaluator;
  if (Sanity) {
    const char *problem = Sanity(function, nullptr, ev);
    if (problem) S_error_ev(ev, "Function pointer in call to S: %s", problem);
  } else if (!function) {
    S_error_ev(ev, "Function pointer in call to S: %s", "null pointer");
  }
  if (function->mode != S_MODE_FUNCTION) S_error_ev(ev, "First argument in call to S is not a function");

  s_object *call = alcvec(S_MODE_CALL, nargs + 1, ev);
  call->value.tree[0] = function;
  for (s_int i = 0; i < nargs; i++) {
    long mode = mode_lookup(modes[i], ev);
    if (mode == S_MODE_UNKNOWN || mode < 0) S_error_ev(ev, "Mode for argument %ld in call to S not known", (long)(i + 1));
    if (!data[i]) S_error_ev(ev, "Null pointer to argument in call to S");
    long len = lengths[i];
    if (len < 0) S_error_ev(ev, "Negative length for argument %ld in call to S", (long)(i + 1));
    s_object *v;
    if (mode == S_MODE_NAME) {
      v = New_vector(ev);
      v->mode = S_MODE_NAME;
      v->value.name = static_cast<char *>(data[i]);
      v->length = 1;
    } else {
      bool takes_data = s_is_atomic_mode((int)mode) ? mode != S_MODE_NULL && mode != S_MODE_RAW
                                                     : s_has_components((int)mode);
      if (!takes_data && len > 0) S_error_ev(ev, "Can't have length>0 for mode %s in call to S", modes[i]);
      v = alcvec(mode, len, ev);
      if (takes_data && len > 0) {
        size_t size = mode == S_MODE_SINGLE ? 4 : mode == S_MODE_COMPLEX ? 16 : 8;
        std::memcpy(v->value.Long, data[i], (size_t)len * size);
      }
    }
    if (names && names[i]) v->name = const_cast<char *>(make_name(names[i], ev)->text);
    call->value.tree[i + 1] = v;
  }

  incr_ref_count(call, 0, ev->_Local_data, ev);
  s_object *r = evaluate(call, ev);
  incr_ref_count(r, 0, ev->_Local_data, ev);
  lower(call, ev);

  bool atomic = r && s_is_atomic_mode(r->mode);
  bool components = r && s_has_components(r->mode);
  if (!atomic && !components) S_error_ev(ev, "Function used in call to S must return simple data or a list");
  long nel = atomic ? 1 : r->length;
  for (s_int i = 0; i < nres; i++) {
    if (i >= nel) {
      results[i] = nullptr;
      continue;
    }
    s_object *el = atomic ? r : r->value.tree[i];
    if (el && el->mode == S_MODE_STRUCTURE) el = coevec(el, S_MODE_ANY, 1, 0, ev);
    if (el && data_mode(el->mode)) {
      results[i] = el->mode == S_MODE_NAME ? static_cast<void *>(el->value.name) : static_cast<void *>(el->value.Long);
    } else if (atomic) {
      S_error_ev(ev, "Invalid returned data (mode %s) in call to S", token_name(el ? el->mode : 0, ev));
    } else {
      results[i] = el ? static_cast<void *>(el->value.Long) : nullptr;
    }
  }
  return r;
}

void cleanup_call_S(s_object *value) {
  s_evaluator *ev = S_evaluator;
  if (Sanity) {
    const char *problem = Sanity(value, "pointer to cleanup_call_S", ev);
    (void)problem;
  }
  if (value && ev) decr_ref_count(value, 0, ev->_Local_data, ev);
}
