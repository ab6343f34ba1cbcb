// The penalty callbacks choose their set by `which`: 1 is the sparse
// (frailty) set, every other value the ordinary one.  Two sets with
// different lengths and constant results are registered in one evaluation
// frame; each call must write back the chosen set's values, assign the
// caller's coefficients under that set's name only, and size its checks by
// that set.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/databases/lookup.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "core/memory/names.h"
#include "stats/survival/survreg.h"

namespace {

s_evaluator *engine() {
  static bool done = false;
  S_init(0, nullptr);
  s_evaluator *ev = S_evaluator;
  if (!done) {
    first_init_data(ev);
    frames_init(ev, ev);
    done = true;
  }
  return ev;
}

s_object *numbers(std::initializer_list<double> v, s_evaluator *ev) {
  s_object *x = alcvec(S_MODE_NUMERIC, static_cast<long>(v.size()), ev);
  long i = 0;
  for (double d : v) x->value.Double[i++] = d;
  return x;
}

s_object *integer1(long v, s_evaluator *ev) {
  s_object *x = alcvec(S_MODE_INTEGER, 1, ev);
  x->value.Long[0] = v;
  return x;
}

// A constant penalty result (coef, first, second, penalty, flag): a list
// evaluates to itself, so it serves as the registered expression.
s_object *result(std::initializer_list<double> coef, std::initializer_list<double> first,
                 std::initializer_list<double> second, double pen, s_evaluator *ev) {
  s_object *l = alcvec(S_MODE_LIST, 5, ev);
  l->value.tree[0] = numbers(coef, ev);
  l->value.tree[1] = numbers(first, ev);
  l->value.tree[2] = numbers(second, ev);
  l->value.tree[3] = numbers({pen}, ev);
  s_object *flag = alcvec(S_MODE_LOGICAL, 1, ev);
  flag->value.Long[0] = 0;
  l->value.tree[4] = flag;
  return l;
}

std::vector<double> local_numbers(const char *name, s_evaluator *ev) {
  s_object *x = local_value_in(make_name(name, ev), 1, ev);
  if (!x || x->mode != S_MODE_NUMERIC) return {};
  return std::vector<double>(x->value.Double, x->value.Double + x->length);
}

}  // namespace

TEST(SurvregCallbacks, WhichSelectsTheSet) {
  s_evaluator *ev = engine();
  eval_init(ev);
  s_object *frame = integer1(1, ev);
  S_init_coxcall1(frame, integer1(3, ev),
                  result({1, 2, 3}, {0.1, 0.2, 0.3}, {1, 1, 1}, 5, ev));
  S_init_coxcall2(frame, integer1(2, ev), result({7, 8}, {-1, -2}, {4, 4}, 9, ev));
  EXPECT_EQ(vorel_coxcall_length(1), 3);

  struct Case {
    int which;
    std::vector<double> coef, first, second;
    double pen;
    const char *name, *other;
  };
  const Case cases[] = {
      {1, {1, 2, 3}, {0.1, 0.2, 0.3}, {1, 1, 1}, 5, "coef1", "coef2"},
      {2, {7, 8}, {-1, -2}, {4, 4}, 9, "coef2", "coef1"},
      {0, {7, 8}, {-1, -2}, {4, 4}, 9, "coef2", "coef1"},
      {7, {7, 8}, {-1, -2}, {4, 4}, 9, "coef2", "coef1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("which " + std::to_string(c.which));
    size_t len = c.coef.size();
    EXPECT_EQ(vorel_coxcall_length(c.which), static_cast<long>(len));
    std::vector<double> given(len), first(len, -99), second(len, -99);
    for (size_t i = 0; i < len; i++) given[i] = 0.5 + static_cast<double>(i);
    std::vector<double> coef = given;
    std::vector<double> other_before = local_numbers(c.other, ev);
    double pen = -99;
    s_int flag = -1;
    S_cox_callback(c.which, coef.data(), first.data(), second.data(), &pen, &flag);
    EXPECT_EQ(coef, c.coef);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
    EXPECT_EQ(pen, c.pen);
    EXPECT_EQ(flag, 0);
    // The caller's coefficients went to the chosen set's vector only.
    EXPECT_EQ(local_numbers(c.name, ev), given);
    EXPECT_EQ(local_numbers(c.other, ev), other_before);
  }

  // A full second-derivative room is set per set: marking set 2 full
  // through which 7 lets a 2 x 2 matrix through for which 0, while set 1
  // still refuses more than its length.
  S_init_coxcall2(frame, integer1(2, ev), result({7, 8}, {-1, -2}, {4, 1, 1, 4}, 9, ev));
  S_init_coxcall1(frame, integer1(1, ev), result({3}, {0.5}, {2, 2}, 1, ev));
  S_cox_callback_room(7, 1);
  double coef[2] = {0, 0}, first[2], second[4] = {0, 0, 0, 0}, pen;
  s_int flag;
  S_cox_callback(0, coef, first, second, &pen, &flag);
  EXPECT_EQ(second[1], 1);
  EXPECT_EQ(second[3], 4);
  EXPECT_THROW(S_cox_callback(1, coef, first, second, &pen, &flag), s_unwind);
  EXPECT_NE(std::string(ev->_save_error_buf).find("Wrong length for second, want at most 1 got 2"),
            std::string::npos)
      << ev->_save_error_buf;
  eval_close(0, ev);
}
