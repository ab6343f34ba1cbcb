// Comparison operators on numbers: 1 or 0, NA wherever either operand is NA
// or NaN, for operands of equal length and for one operand of length one on
// either side, odd and even lengths.  Expected values are worked out by hand
// for x > 0 and from the definition for the rest.
#include <cmath>

#include "builtin_util.h"
#include "core/builtins/arith.h"
#include "core/memory/refcount.h"

namespace {

using namespace bt;

struct CompareTest : testing::Test {
  s_evaluator *ev = engine();
  Frame frame{ev};
  s_object *op(int code, s_object *a, s_object *b) {
    ev->_sys_index = code;
    return S_do_op(nullptr, args({a, b}, ev), ev);
  }
};

std::vector<s_int> longs(s_object *x) { return std::vector<s_int>(x->value.Long, x->value.Long + x->length); }

TEST_F(CompareTest, GreaterThanZeroByHand) {
  const s_int NA = S_INT_NA;
  s_object *r = op(14, num({-1, 0, 0.5, dNA, NAN, INFINITY, -INFINITY}, ev), num({0}, ev));
  ASSERT_EQ(r->mode, S_MODE_LOGICAL);
  EXPECT_EQ(longs(r), (std::vector<s_int>{0, 0, 1, NA, NA, 1, 0}));
  r = op(14, num({0}, ev), num({-1, 0, 0.5, dNA, NAN, INFINITY}, ev));
  EXPECT_EQ(longs(r), (std::vector<s_int>{1, 0, 0, NA, NA, 0}));
}

TEST_F(CompareTest, AllOperatorsAllShapes) {
  const double v[] = {-2, 0, 1.5, dNA, NAN, INFINITY, -INFINITY, 1.5, 3};
  const double w[] = {0, 0, 2, 1, dNA, INFINITY, 0, 1.5, NAN};
  // codes: 10 !=, 11 <, 12 <=, 13 ==, 14 >, 15 >=
  auto want = [](int code, double a, double b) -> s_int {
    if (std::isnan(a) || std::isnan(b)) return S_INT_NA;
    switch (code) {
      case 10: return a != b;
      case 11: return a < b;
      case 12: return a <= b;
      case 13: return a == b;
      case 14: return a > b;
      default: return a >= b;
    }
  };
  for (long n : {8L, 9L}) {
    s_object *x = alcvec(S_MODE_NUMERIC, n, ev), *y = alcvec(S_MODE_NUMERIC, n, ev);
    for (long i = 0; i < n; i++) {
      x->value.Double[i] = v[i];
      y->value.Double[i] = w[i];
    }
    // Held, so that no result is written over them.
    incr_ref_count(x, 0, nullptr, ev);
    incr_ref_count(y, 0, nullptr, ev);
    for (int code = 10; code <= 15; code++) {
      s_object *r = op(code, x, y);
      for (long i = 0; i < n; i++) EXPECT_EQ(r->value.Long[i], want(code, v[i], w[i])) << code << " at " << i;
      for (double s : {1.5, static_cast<double>(dNA)}) {
        r = op(code, x, num({s}, ev));
        for (long i = 0; i < n; i++) EXPECT_EQ(r->value.Long[i], want(code, v[i], s)) << code << " at " << i;
        r = op(code, num({s}, ev), x);
        for (long i = 0; i < n; i++) EXPECT_EQ(r->value.Long[i], want(code, s, v[i])) << code << " at " << i;
      }
    }
    decr_ref_count(x, 0, nullptr, ev);
    decr_ref_count(y, 0, nullptr, ev);
  }
}

// A result written over its operand's own storage still compares every
// element against the operand's old value.
TEST_F(CompareTest, ResultOverItsOperand) {
  const long n = 7;
  s_object *x = alcvec(S_MODE_NUMERIC, n, ev);
  const double v[] = {3, -1, 2, dNA, 0, 5, -4};
  for (long i = 0; i < n; i++) x->value.Double[i] = v[i];
  s_object *r = op(14, x, num({0}, ev));
  EXPECT_EQ(longs(r), (std::vector<s_int>{1, 0, 1, S_INT_NA, 0, 1, 0}));
}

}  // namespace
