// Call builders and small object utilities; expected values by hand.
#include "subscript_support.h"

#include "core/builtins/call_builders.h"

using namespace subtest;

namespace {

// Checks the helpers that build call objects, then small utilities for raw data, identity, logical
// text and transposition. Call objects are inspected directly: element 0 holds the function name
// and the arguments follow it. Object builders and contains come from the subtest support header,
// and error tests match part of the message.
TEST(CallBuilders, ArgumentsLoseTheirNames) {
  s_object *x = dvec({1});
  x->name = const_cast<char *>(make_name("x", engine())->text);
  // The argument gets a header of its own with an empty name but points to x's data, so x keeps
  // its name and no values are copied.
  s_object *c = CALL_2("f", x, dvec({2}));
  ASSERT_EQ(c->mode, S_MODE_CALL);
  ASSERT_EQ(c->length, 3);
  EXPECT_STREQ(c->value.tree[0]->value.name, "f");
  EXPECT_STREQ(c->value.tree[1]->name, "");
  EXPECT_EQ(c->value.tree[1]->value.Double, x->value.Double);  // shares x's data
  EXPECT_STREQ(x->name, "x");
  EXPECT_TRUE(contains(error_of([&] { CALL_1_F(cvec({"f", "g"}), x); }),
                       "CALL_1_F: character argument for function is not a scalar"));
  s_object *d = CALL_1_F(cvec({"f"}), x);
  EXPECT_STREQ(d->value.tree[0]->value.name, "f");
  ADD_ARG(d, dvec({3}), "k", engine());
  // d held the function and one argument, so the added one lands at index 2. Unlike the builders'
  // arguments, it keeps a name.
  ASSERT_EQ(d->length, 3);
  EXPECT_STREQ(d->value.tree[2]->name, "k");
}

TEST(ObjectUtilities, RawDataAndSizes) {
  s_evaluator *ev = engine();
  ev->_sys_index = 0;
  // Five bytes take two 4-byte hex items: all of 04030201, lowest byte first, then one byte of 05.
  s_object *r = S_raw_data(nullptr, args({ivec({5}), cvec({"04030201", "05"})}), ev);
  ASSERT_EQ(r->length, 5);
  const unsigned char *b = reinterpret_cast<unsigned char *>(r->value.Long);
  EXPECT_EQ(b[0], 1);  // little-endian machine order
  EXPECT_EQ(b[4], 5);
  // The item count is checked against the length rounded up to whole items: 5 bytes need 2, not 3.
  EXPECT_TRUE(contains(error_of([&] { S_raw_data(nullptr, args({ivec({5}), cvec({"1", "2", "3"})}), ev); }),
                       "claimed 5 chars, implying 2 data items, but got 3"));
  EXPECT_EQ(s_c_raw(cvec({"s_object"}))->length, 80);
  EXPECT_TRUE(contains(error_of([&] { s_c_raw(cvec({"nothing"})); }),
                       "structure \"nothing\" has not been stored in the structure size table"));
}

TEST(ObjectUtilities, IdentityAndLogicalText) {
  // Names on list elements don't count towards identity, but in the next check the mode does, even
  // for equal values.
  EXPECT_EQ(s_identical_objects(list_of({dvec({1})}, {"a"}), list_of({dvec({1})}, {"b"}))->value.Long[0], 1);
  EXPECT_EQ(s_identical_objects(ivec({1}), dvec({1}))->value.Long[0], 0);
  double nan = std::nan("");
  // NaN matches NaN here, although == would say otherwise.
  EXPECT_EQ(s_identical_objects(dvec({1, nan}), dvec({1, nan}))->value.Long[0], 1);
  s_int v;
  for (const char *t : {"true", "T", "tRUE"}) {
    // The return value says whether the text was understood; the logical itself comes back through
    // v. Letter case is ignored.
    EXPECT_EQ(S_char_to_lgl(t, &v), 1);
    EXPECT_EQ(v, 1);
  }
  EXPECT_EQ(S_char_to_lgl("f", &v), 1);
  EXPECT_EQ(v, 0);
  // "na" is not understood as a logical, so v is not checked.
  EXPECT_EQ(S_char_to_lgl("na", &v), 0);
  EXPECT_EQ(S_char_to_lgl("Yes", &v), 0);
}

TEST(ObjectUtilities, GeneralisedTranspose) {
  double m[6] = {1, 2, 3, 4, 5, 6};  // 2 x 3, column-major
  s_int size = 8, dims[2] = {2, 3}, nd = 2, perm[2] = {1, 0};
  // Works in place on items of size bytes, with dimensions numbered from 0 in perm. The rows 1 3 5
  // and 2 4 6 become the stored columns.
  gt(reinterpret_cast<char *>(m), &size, dims, &nd, perm);
  double want[6] = {1, 3, 5, 2, 4, 6};  // its 3 x 2 transpose
  for (int i = 0; i < 6; i++) EXPECT_EQ(m[i], want[i]);
}

}  // namespace
