/*
 * call_builders.cpp — call objects for compiled code that calls S
 * functions: fname(a1, ...) with the function named by a text or given as
 * an object, arguments passed by position (their names stripped), and a
 * helper that appends a named argument.  Every call is kept alive in the
 * evaluator's local data frame.
 */
#include "core/builtins/call_builders.h"

#include <initializer_list>

#include "core/builtins/object_util.h"
#include "core/memory/append.h"
#include "core/parse/trees.h"

using namespace vsub;

namespace {

// Slot 0 holds the function and the arguments follow in order, so two arguments give a call of
// length 3 with slots 1 and 2 filled. A null argument stays a null slot.
s_object *build(s_object *fn, std::initializer_list<s_object *> args, s_evaluator *ev) {
  s_object *c = alcvec(S_MODE_CALL, static_cast<long>(args.size()) + 1, ev);
  c->value.tree[0] = fn;
  long k = 1;
  for (s_object *a : args) c->value.tree[k++] = NO_NAME(a, ev);
  // Without a local data frame the call is returned unregistered, and keeping it alive is up to
  // the caller.
  if (ev->_Local_data) set_precious(c, ev->_Local_data, ev);
  return c;
}

// A character object must hold exactly one string, which becomes a name object; any other mode is
// used as the function unchanged. The who text only labels the error.
s_object *function_of(s_object *fun, const char *who, s_evaluator *ev) {
  if (fun->mode != S_MODE_CHARACTER) return fun;
  if (fun->length != 1) S_error("%s: character argument for function is not a scalar", who);
  return alc_name(fun->value.Char[0], ev);
}

}  // namespace

s_object *NO_NAME(s_object *x, s_evaluator *ev) {
  if (!x) return x;
  if (x->Type == S_HDR_REFERENCE) {
    s_object *h = s_header_for_object(x, nullptr, ev);
    h->name = const_cast<char *>(Empty_name->text);
    return h;
  }
  // The empty name goes on a shared header, so the caller's object keeps its own name; the frame
  // is carried over to match the original.
  if (x->name && *x->name) {
    s_object *h = share_header(x, ev);
    h->frame = x->frame;
    h->name = const_cast<char *>(Empty_name->text);
    return h;
  }
  // Already unnamed: the object itself goes into the call, with no extra header.
  return x;
}

s_object *CALL_0(const char *f) { return build(alc_name(f, S_evaluator), {}, S_evaluator); }
s_object *CALL_1(const char *f, s_object *a1) { return build(alc_name(f, S_evaluator), {a1}, S_evaluator); }
s_object *CALL_2(const char *f, s_object *a1, s_object *a2) {
  return build(alc_name(f, S_evaluator), {a1, a2}, S_evaluator);
}
s_object *CALL_3(const char *f, s_object *a1, s_object *a2, s_object *a3) {
  return build(alc_name(f, S_evaluator), {a1, a2, a3}, S_evaluator);
}
s_object *CALL_4(const char *f, s_object *a1, s_object *a2, s_object *a3, s_object *a4) {
  return build(alc_name(f, S_evaluator), {a1, a2, a3, a4}, S_evaluator);
}

s_object *CALL_0_F(s_object *fun) {
  return build(function_of(fun, "CALL_0_F", S_evaluator), {}, S_evaluator);
}
s_object *CALL_1_F(s_object *fun, s_object *a1) {
  return build(function_of(fun, "CALL_1_F", S_evaluator), {a1}, S_evaluator);
}
s_object *CALL_2_F(s_object *fun, s_object *a1, s_object *a2) {
  return build(function_of(fun, "CALL_2_F", S_evaluator), {a1, a2}, S_evaluator);
}
s_object *CALL_3_F(s_object *fun, s_object *a1, s_object *a2, s_object *a3) {
  return build(function_of(fun, "CALL_3_F", S_evaluator), {a1, a2, a3}, S_evaluator);
}
s_object *CALL_4_F(s_object *fun, s_object *a1, s_object *a2, s_object *a3, s_object *a4) {
  return build(function_of(fun, "CALL_4_F", S_evaluator), {a1, a2, a3, a4}, S_evaluator);
}

// Changes call in place and returns the same pointer. With a null or empty name, arg is appended
// as given, without passing through NO_NAME.
s_object *ADD_ARG(s_object *call, s_object *arg, const char *name, s_evaluator *ev) {
  long pos = s_is_atomic_mode(call->mode) ? call->length : Data_length(call, ev);
  append_el(call, pos, arg, ev);
  if (name && *name) {
    // The appended component is now the last one, hence length - 1. Renaming a shared header
    // leaves arg's own name alone.
    s_object *h = share_header(call->value.tree[call->length - 1], ev);
    h->frame = arg->frame;
    // Only the pointer is stored, so the name's text must live as long as the call does.
    h->name = const_cast<char *>(name);
    call->value.tree[call->length - 1] = h;
  }
  return call;
}
