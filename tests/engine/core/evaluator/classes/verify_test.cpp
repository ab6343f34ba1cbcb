// Arrays made valid from vectors (extents checked, data length set, the
// class from the number of extents) and old comment expressions brought to
// the current form, without the S library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/builtins/attributes.h"
#include "core/builtins/object_util.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/classes/verify.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"

#include "classes_support.h"

namespace {

// Integer vector filled from the list in order. Elements are stored as they come, so S_INT_NA and
// negative numbers reach the code under test as extents.
s_object *ints(std::initializer_list<s_int> v) {
  s_object *x = alcvec(S_MODE_INTEGER, static_cast<long>(v.size()), ev());
  long i = 0;
  for (s_int e : v) x->value.Long[i++] = e;
  return x;
}

s_object *strings(std::initializer_list<const char *> v) {
  s_object *x = alcvec(S_MODE_CHARACTER, static_cast<long>(v.size()), ev());
  long i = 0;
  // The vector holds the addresses of the strings, not copies. The tests pass literals, which live
  // as long as the program, so nothing has to be released; the const_cast gives no right to write
  // through them.
  for (const char *e : v) x->value.Char[i++] = const_cast<char *>(e);
  return x;
}

TEST(MakeValidArray, DimsSetTheDataLengthAndTheClass) {
  s_object *x = alcvec(S_MODE_NUMERIC, 5, ev());
  s_class *k = make_valid_array(x, 1, ints({2, 3}), nullptr, ev());
  ASSERT_NE(k, nullptr);
  EXPECT_STREQ(k->name, "matrix");
  // x starts with 5 elements while the extents 2 and 3 ask for 2 * 3 = 6, so the length must
  // follow the extents and not the vector that was given.
  EXPECT_EQ(x_data_slot(x, nullptr, ev())->length, 6);
  s_object *d = get_dim(x, ev());
  ASSERT_EQ(d->length, 2);
  EXPECT_EQ(d->value.Long[0], 2);
  EXPECT_EQ(d->value.Long[1], 3);
  // Here 24 = 2 * 3 * 4 already fits the extents. What changes is their number: two give "matrix",
  // three give "array".
  s_object *y = alcvec(S_MODE_NUMERIC, 24, ev());
  EXPECT_STREQ(make_valid_array(y, 1, ints({2, 3, 4}), nullptr, ev())->name, "array");
}

TEST(MakeValidArray, BadExtentsNameTheDimensionFromZero) {
  s_object *x = alcvec(S_MODE_NUMERIC, 4, ev());
  // The missing extent is the second of the two, so the message says dimension 1; the negative one
  // below comes first and is dimension 0.
  EXPECT_EQ(error_of([&] { make_valid_array(x, 1, ints({2, S_INT_NA}), nullptr, ev()); }),
            "Missing value for dimension 1");
  EXPECT_EQ(error_of([&] { make_valid_array(x, 1, ints({-1, 2}), nullptr, ev()); }), "Dimension 0 negative (-1)");
  s_object *names = alcvec(S_MODE_LIST, 1, ev());
  names->value.tree[0] = strings({"a"});
  // The extent 4 equals the length of x, so it is not what is refused: giving extents together
  // with a non-empty dimnames list is.
  EXPECT_EQ(error_of([&] { make_valid_array(x, 1, ints({4}), names, ev()); }),
            "Not currently written to set dim, dimnames simultaneously");
  // A dimnames list with no elements counts as none given, which is why the message asks for one
  // of the two.
  EXPECT_EQ(error_of([&] { make_valid_array(x, 1, nullptr, alcvec(S_MODE_LIST, 0, ev()), ev()); }),
            "Have to give either dim() or dimnames() to make array from vector");
}

// The extents come from the number of names in each element: two names and three names give 2 by
// 3, which matches the 6 values of x.
TEST(MakeValidArray, DimnamesAloneGiveTheExtents) {
  s_object *x = alcvec(S_MODE_NUMERIC, 6, ev());
  s_object *names = alcvec(S_MODE_LIST, 2, ev());
  names->value.tree[0] = strings({"a", "b"});
  names->value.tree[1] = strings({"x", "y", "z"});
  s_class *k = make_valid_array(x, 1, nullptr, names, ev());
  ASSERT_NE(k, nullptr);
  EXPECT_STREQ(k->name, "matrix");
  s_object *d = get_dim(x, ev());
  ASSERT_EQ(d->length, 2);
  EXPECT_EQ(d->value.Long[0], 2);
  EXPECT_EQ(d->value.Long[1], 3);
  s_object *dn = get_dimnames(x, ev());
  ASSERT_EQ(dn->length, 2);
  EXPECT_STREQ(dn->value.tree[1]->value.Char[2], "z");
}

// An old comment expression: comment pieces (mode 319) around the code.
s_object *old_comment(s_object *code) {
  s_object *p1 = alcvec(319, 1, ev());
  p1->value.tree[0] = strings({"# first"});
  s_object *p2 = alcvec(319, 1, ev());
  p2->value.tree[0] = strings({"# second", "# third"});
  // With code there are three elements, the code standing between the comment pieces. Without it
  // there are two, and the second piece moves from index 2 to index 1 so that no slot is left
  // unset.
  s_object *x = alcvec(309, code ? 3 : 2, ev());
  x->value.tree[0] = p1;
  if (code) x->value.tree[1] = code;
  x->value.tree[code ? 2 : 1] = p2;
  return x;
}

TEST(CommentOut, CommentsBecomeOneVectorBesideTheCode) {
  s_object *code = strings({"code"});
  s_object *r = comment_out(old_comment(code));
  ASSERT_EQ(r->mode, 314);
  ASSERT_EQ(r->length, 2);
  s_object *c = r->value.tree[0];
  ASSERT_EQ(c->mode, S_MODE_CHARACTER);
  // One string from the first piece and two from the second make three, in the order they stood
  // around the code.
  ASSERT_EQ(c->length, 3);
  EXPECT_STREQ(c->value.Char[0], "# first");
  EXPECT_STREQ(c->value.Char[2], "# third");
  // Pointers are compared: the result must hold the code object itself, not an equal copy. When
  // there was no code, S_void takes its place so that the result can still be indexed at 1.
  EXPECT_EQ(r->value.tree[1], code);
  EXPECT_EQ(comment_out(old_comment(nullptr))->value.tree[1], S_void);
}

TEST(CommentOut, VerificationRewritesTheOldFormInPlace) {
  s_object *x = old_comment(strings({"code"}));
  x->name = const_cast<char *>("kept");
  // Null is the answer expected when nothing is wrong. The checks below read x again through the
  // old pointer, so the new form must be written into the same header, with its name left alone.
  EXPECT_EQ(do_verify(x, "", 1, ev()), nullptr);
  EXPECT_EQ(x->mode, 314);
  EXPECT_STREQ(x->name, "kept");
  EXPECT_EQ(x->value.tree[0]->length, 3);
}

}  // namespace
