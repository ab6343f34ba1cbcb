// as.vector, is.vector and the data-type tests.
#include "core/builtins/vector_tests.h"

#include "builtin_util.h"
#include "core/evaluator/classes/class.h"
#include "core/parse/tokens.h"

namespace {

using namespace bt;

struct VectorTestsTest : testing::Test {
  s_evaluator *ev = engine();
  Frame frame{ev};
  bool is_vector(int index, s_object *x, const char *mode = nullptr) {
    ev->_sys_index = index;
    s_object *a = mode ? args({x, chr({mode}, ev)}, ev) : args({x}, ev);
    return Is_vector(nullptr, a, ev)->value.Long[0] != 0;
  }
  bool dtype(int index, s_object *x) {
    ev->_sys_index = index;
    return S_dtype(nullptr, args({x}, ev), ev)->value.Long[0] != 0;
  }
};

TEST_F(VectorTestsTest, IsVector) {
  s_object *m = structure(num({1, 2, 3, 4}, ev), {{".Dim", ints({2, 2}, ev)}}, ev);
  EXPECT_FALSE(is_vector(1000, m, "any"));
  EXPECT_TRUE(is_vector(1000, num({1}, ev), "numeric"));
  EXPECT_TRUE(is_vector(1000, ints({1}, ev), "numeric"));
  EXPECT_FALSE(is_vector(1000, chr({"a"}, ev), "numeric"));
  EXPECT_TRUE(is_vector(S_MODE_LOGICAL, lgl({1}, ev)));
  EXPECT_FALSE(is_vector(S_MODE_LOGICAL, num({1}, ev)));
  EXPECT_TRUE(is_vector(11, chr({"a"}, ev)));
}

TEST_F(VectorTestsTest, DataTypes) {
  EXPECT_TRUE(dtype(0, num({1}, ev)));
  EXPECT_FALSE(dtype(0, args({num({1}, ev)}, ev)));
  EXPECT_TRUE(dtype(2, args({num({1}, ev)}, ev)));
  EXPECT_FALSE(dtype(2, num({1}, ev)));
  EXPECT_FALSE(dtype(1, num({1}, ev)));
  EXPECT_EQ(error_of([&] { dtype(3, num({1}, ev)); }), "Invalid system index (3) in data-type function");
}

TEST_F(VectorTestsTest, AsVector) {
  ev->_sys_index = S_MODE_NUMERIC;
  s_object *x = ints({1, 2}, ev);
  s_object *r = As_vector(nullptr, args({x}, ev), ev);
  ASSERT_EQ(r->mode, S_MODE_NUMERIC);
  EXPECT_EQ(r->value.Double[1], 2);
  EXPECT_EQ(x->mode, S_MODE_INTEGER);
  r = As_vector(nullptr, args({num({1.5}, ev), chr({"character"}, ev)}, ev), ev);
  ASSERT_EQ(r->mode, S_MODE_CHARACTER);
}

}  // namespace

namespace {

TEST_F(VectorTestsTest, StringObjectWithoutLevelsReadsItsTexts) {
  s_object *x = chr({"1.5", "-2"}, ev);
  x->Class = make_s_class("string", 1, ev);
  s_object *r = s_old_coerce(x, S_MODE_NUMERIC, ev);
  ASSERT_EQ(r->mode, S_MODE_NUMERIC);
  EXPECT_EQ(r->value.Double[0], 1.5);
  EXPECT_EQ(r->value.Double[1], -2);
  EXPECT_EQ(r->Class, token_class(S_MODE_NUMERIC, ev));
}

TEST_F(VectorTestsTest, ListView) {
  s_object *l = args({num({1}, ev)}, ev);
  EXPECT_EQ(ASlist(l), l);
  s_object *r = ASlist(num({1, 2}, ev));
  ASSERT_EQ(r->mode, S_MODE_LIST);
  ASSERT_EQ(r->length, 2);
  EXPECT_EQ(r->value.tree[1]->value.Double[0], 2);
}

}  // namespace
