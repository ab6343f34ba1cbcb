/*
 * find_calls.cpp — finding the calls of a named function inside a function
 * definition.
 *
 * The walk visits every element of the definition that has components.  A
 * call whose function element is the sought name is a hit; whether it
 * counts depends on where it stands: outside assignment targets when
 * replacement calls are not wanted, as the target of an assignment
 * (f(x) <- value) when they are.  Hits are counted, or collected as copies
 * (the whole assignment for a replacement call).  The walk state lives in
 * one record per call, so a nested use cannot disturb a running one.
 */
#include "core/evaluator/signals.h"
#include "core/builtins/find_calls.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/builtins/object_util.h"
#include "core/evaluator/eval.h"
#include "core/memory/refcount.h"

namespace {

struct find_calls_state {
  std::string f_c_name;             // the function name sought
  bool f_c_save_calls = false;      // collect the calls rather than count them
  bool fc_replace = false;          // look for replacement calls
  std::vector<s_object *> f_c_val;  // the calls collected
  long count = 0;                   // the calls counted
  s_object *assign_expr = nullptr;  // the assignment whose target is walked
  bool lval = false;                // set while an assignment target is walked
  s_evaluator *ev = nullptr;
};

bool walkable(const s_object *x) { return x && s_has_components(x->mode); }

bool names_function(const s_object *fn, const find_calls_state &st) {
  if (!fn || fn->mode != S_MODE_NAME) return false;
  s_name *nm = s_name_of(const_cast<s_object *>(fn), st.ev);
  return nm && nm->text && st.f_c_name == nm->text;
}

void walk_elements(s_object *x, long from, find_calls_state &st);

// Visits one object of the definition.
void find_calls2(s_object *x, find_calls_state &st) {
  stack_guard("find_calls2");
  if (x->mode == S_MODE_CALL) {
    if (x->length > 0 && names_function(x->value.tree[0], st) && st.lval == st.fc_replace) {
      if (st.f_c_save_calls)
        st.f_c_val.push_back(st.lval && st.assign_expr ? st.assign_expr : x);
      else
        st.count++;
    }
    st.lval = false;
    walk_elements(x, 0, st);
  } else if (x->mode == TOK_ASSIGN || x->mode == TOK_SUPER_ASSIGN) {
    s_object *target = x->length > 0 ? x->value.tree[0] : nullptr;
    if (target && target->mode == TOK_CALL_DOTS && target->length > 0) target = target->value.tree[0];
    if (target && target->mode == S_MODE_CALL) {
      st.lval = true;
      st.assign_expr = x;
      find_calls2(target, st);
      st.lval = false;
    }
    if (x->length > 1 && walkable(x->value.tree[1])) find_calls2(x->value.tree[1], st);
  } else if (x->mode == TOK_INTERNAL) {
    s_object *carried = x->length > 0 ? x->value.tree[0] : nullptr;
    if (carried && carried->mode == TOK_CALL_DOTS && carried->length > 0)
      carried = carried->value.tree[0];
    if (walkable(carried)) walk_elements(carried, 1, st);
  } else {
    walk_elements(x, 0, st);
  }
}

// Visits the elements from `from` on that have components.
void walk_elements(s_object *x, long from, find_calls_state &st) {
  if (!x->value.tree) return;
  for (long i = from; i < x->length; i++)
    if (walkable(x->value.tree[i])) find_calls2(x->value.tree[i], st);
}

}  // namespace

s_object *S_find_calls(s_object *call, s_object *args, s_evaluator *ev) {
  if (args->length != 4) S_error(".Internal S_find_calls needs four args");
  s_object **a = args->value.tree;
  if (!a[0] || a[0]->mode != S_MODE_FUNCTION) S_error("first argument must be a function definition");
  find_calls_state st;
  st.ev = ev;
  st.f_c_name = string_value(a[1], ev);
  st.f_c_save_calls = logical_value(a[2], call, ev) != 0;
  st.fc_replace = logical_value(a[3], call, ev) != 0;
  find_calls2(a[0], st);
  if (!st.f_c_save_calls) {
    s_object *r = alcvec(S_MODE_INTEGER, 1, ev);
    r->value.Long[0] = st.count;
    return r;
  }
  s_object *r = alcvec(S_MODE_LIST, static_cast<long>(st.f_c_val.size()), ev);
  for (size_t k = 0; k < st.f_c_val.size(); k++) {
    s_object *c = copy_data(st.f_c_val[k], nullptr, ev);
    c->name = const_cast<char *>(Empty_name->text);
    r->value.tree[k] = c;
  }
  return r;
}
