// Attributes: attr, attributes, names, dim, dimnames, tsp, levels, mode and
// length, read and set through the extract and replace entry points.
// Expected values are worked out by hand from the storage rules.
#include "subscript_support.h"

using namespace subtest;

namespace {


// The number passed to call_extract and call_replace selects the builtin: 4 is attr, 5 mode, 6
// length, 8 names, 10 dim, 11 dimnames, 12 tsp, 13 levels and 14 attributes. Replacement works in
// place, so the tests inspect the same object afterwards.
TEST(Attr, NamesMapAndErrors) {
  s_object *x = dvec({1, 2, 3});
  EXPECT_STREQ(call_extract(4, {x, cvec({"mode"})})->value.Char[0], "numeric");
  EXPECT_EQ(call_extract(4, {x, cvec({"length"})})->value.Long[0], 3);
  EXPECT_EQ(call_extract(4, {x, cvec({"foo"})})->mode, S_MODE_NULL);
  EXPECT_TRUE(contains(error_of([&] { call_extract(4, {x, cvec({".Data"})}); }), "No attribute name"));
  EXPECT_TRUE(contains(error_of([&] { call_extract(4, {x, cvec({"a", "b"})}); }),
                       "Exactly one attribute must be specified"));
  // A plain vector has no room for an extra attribute, so it becomes a structure: the data moves
  // into component 0 as .Data and foo follows. The object's own length is then 2, the number of
  // components, not the 3 data values.
  call_replace(4, {x, cvec({"foo"}), dvec({7})});
  ASSERT_EQ(x->mode, S_MODE_STRUCTURE);
  ASSERT_EQ(x->length, 2);
  EXPECT_STREQ(x->value.tree[0]->name, ".Data");
  EXPECT_STREQ(x->value.tree[1]->name, "foo");
  // A partial name is enough while a single attribute starts with it. Once fox joins foo, "fo"
  // fits both and the answer is NULL, not an error.
  EXPECT_EQ(dbls(call_extract(4, {x, cvec({"fo"})})), (std::vector<double>{7}));
  call_replace(4, {x, cvec({"fox"}), dvec({8})});
  EXPECT_EQ(call_extract(4, {x, cvec({"fo"})})->mode, S_MODE_NULL);  // ambiguous
  // Assigning NULL removes an attribute. Both must go before the structure can collapse back to
  // its data.
  call_replace(4, {x, cvec({"fox"}), blt_in_NULL});
  call_replace(4, {x, cvec({"foo"}), blt_in_NULL});
  EXPECT_NE(x->mode, S_MODE_STRUCTURE);  // only the data part was left
  EXPECT_EQ(dbls(x), (std::vector<double>{1, 2, 3}));
}

TEST(Names, SetGetRemove) {
  s_object *x = dvec({1, 2, 3});
  call_replace(8, {x, cvec({"a", "b", "c"})});
  EXPECT_STREQ(x->Class->name, "named");
  EXPECT_EQ(strs(call_extract(8, {x})), (std::vector<std::string>{"a", "b", "c"}));
  // The attribute list leaves out the data part, so names is the sole entry.
  s_object *at = call_extract(14, {x});
  ASSERT_EQ(at->length, 1);
  EXPECT_STREQ(at->value.tree[0]->name, "names");
  call_replace(8, {x, blt_in_NULL});
  EXPECT_EQ(get_names(x)->mode, S_MODE_NULL);
  EXPECT_TRUE(contains(error_of([&] { call_replace(8, {x, cvec({"a", "b"})}); }),
                       "supplied 2 names for a vector of length 3"));
  s_object *l = list_of({dvec({1}), dvec({2})}, {"p", "q"});
  EXPECT_EQ(strs(get_names(l)), (std::vector<std::string>{"p", "q"}));
  call_replace(8, {l, blt_in_NULL});
  EXPECT_EQ(get_names(l)->mode, S_MODE_NULL);
}

TEST(Dim, MatrixArrayAndErrors) {
  s_evaluator *ev = engine();
  s_object *x = ivec({1, 2, 3, 4, 5, 6});
  // The dim is supplied as doubles but reads back as integers. 2 * 3 equals the 6 values, and two
  // dimensions make the class matrix; the single dimension given to y below makes it array.
  call_replace(10, {x, dvec({2, 3})});
  EXPECT_STREQ(x->Class->name, "matrix");
  EXPECT_EQ(ints(call_extract(10, {x})), (std::vector<s_int>{2, 3}));
  s_object *y = ivec({1, 2, 3, 4, 5, 6});
  call_replace(10, {y, ivec({6})});
  EXPECT_STREQ(y->Class->name, "array");
  s_object *z = ivec({1, 2, 3, 4, 5, 6});
  EXPECT_TRUE(contains(error_of([&] { call_replace(10, {z, ivec({2, 4})}); }),
                       "Length of data (6) doesn't match product of dimensions (8)"));
  EXPECT_TRUE(contains(error_of([&] { call_replace(10, {z, ivec({2, S_INT_NA})}); }),
                       "Invalid value for dimension 2"));
  // A zero-length dim is accepted and leaves no dim structure behind: z ends in integer mode.
  call_replace(10, {z, alcvec(S_MODE_INTEGER, 0, ev)});
  EXPECT_EQ(z->mode, S_MODE_INTEGER);
  // Changing the dim drops dimnames that no longer fit, with a warning.
  set_dimnames(x, list_of({cvec({"a", "b"}), blt_in_NULL}), ev);
  // 3 * 2 still covers the 6 values, so the dim is accepted, but the two row names cannot label
  // three rows.
  call_replace(10, {x, ivec({3, 2})});
  EXPECT_EQ(ints(get_dim(x, ev)), (std::vector<s_int>{3, 2}));
  EXPECT_EQ(get_dimnames(x, ev)->mode, S_MODE_NULL);
}

TEST(Dimnames, ChecksAndOrderInAttributes) {
  s_evaluator *ev = engine();
  s_object *m = ivec({1, 2, 3, 4, 5, 6});
  set_dim(m, ivec({2, 3}), ev);
  // A NULL component means that dimension has no labels; it is stored as a character vector of
  // length 0.
  call_replace(11, {m, list_of({cvec({"a", "b"}), blt_in_NULL})});
  s_object *dn = get_dimnames(m, ev);
  EXPECT_EQ(dn->value.tree[1]->mode, S_MODE_CHARACTER);
  EXPECT_EQ(dn->value.tree[1]->length, 0);
  EXPECT_TRUE(contains(
      error_of([&] { call_replace(11, {m, list_of({cvec({"a", "b", "c"}), blt_in_NULL})}); }),
      "Component 1 of dimnames has length 3, should be 2"));
  EXPECT_TRUE(contains(error_of([&] { call_replace(11, {dvec({1}), list_of({cvec({"a"})})}); }),
                       "Cannot have dimnames for nonarray"));
  EXPECT_TRUE(contains(error_of([&] { call_replace(11, {m, ivec({1, 2})}); }),
                       "data of mode integer can't be used as dimnames (need a list)"));
  // attributes(x) <- list(dimnames = dn, dim = d): dim goes first.
  s_object *x = ivec({1, 2, 3, 4});
  // The list names dimnames first on purpose. Applied in that order, they would reach a vector
  // without a dim and fail as a nonarray.
  s_object *attrs = list_of({list_of({cvec({"r1", "r2"}), cvec({"c1", "c2"})}), ivec({2, 2})},
                            {"dimnames", "dim"});
  call_replace(14, {x, attrs});
  EXPECT_EQ(ints(get_dim(x, ev)), (std::vector<s_int>{2, 2}));
  EXPECT_EQ(strs(get_dimnames(x, ev)->value.tree[1]), (std::vector<std::string>{"c1", "c2"}));
  EXPECT_TRUE(contains(error_of([&] { call_replace(14, {ivec({1}), list_of({dvec({1})})}); }),
                       "Attribute number 1 has no name"));
  call_replace(14, {x, blt_in_NULL});
  EXPECT_EQ(x->mode, S_MODE_INTEGER);
}

TEST(Tsp, ParametersChecked) {
  s_evaluator *ev = engine();
  s_object *x = dvec({1, 2, 3, 4, 5});
  call_replace(12, {x, dvec({1, 2, 4})});  // (2 - 1) * 4 + 1.01 gives 5
  EXPECT_EQ(dbls(get_tsp(x, ev)), (std::vector<double>{1, 2, 4}));
  s_object *y = dvec({1, 2, 3, 4});
  EXPECT_TRUE(contains(error_of([&] { call_replace(12, {y, dvec({1, 2, 4})}); }),
                       "Length of data is 4; time-series parameters imply 5"));
  EXPECT_TRUE(contains(error_of([&] { call_replace(12, {y, dvec({2, 1, 1})}); }),
                       "Start may not be larger than end in time-series parameters"));
  s_object *w = dvec({1, 2, 3, 4, 5});
  // The fourth value is dropped without an error; three parameters are kept.
  call_replace(12, {w, dvec({1, 2, 4, 9})});
  EXPECT_EQ(get_tsp(w, ev)->length, 3);
}

TEST(Levels, CodesChecked) {
  s_object *f = ivec({1, 2, 3});
  EXPECT_TRUE(contains(error_of([&] { call_replace(13, {f, cvec({"a", "b"})}); }),
                       "Invalid data (3) in category; must be between 1 and 2"));
  // NA is exempt from the range check, while the code 3 above fails because there are only two
  // levels.
  s_object *g = ivec({1, S_INT_NA, 2});
  call_replace(13, {g, cvec({"a", "b"})});
  EXPECT_EQ(strs(get_levels(g, engine())), (std::vector<std::string>{"a", "b"}));
}

TEST(ModeLength, ReadAndChange) {
  s_evaluator *ev = engine();
  // Selector 15 reports the storage type, here double, where mode answers numeric even for
  // integers.
  EXPECT_STREQ(call_extract(15, {dvec({1})})->value.Char[0], "double");
  EXPECT_STREQ(call_extract(5, {ivec({1})})->value.Char[0], "numeric");
  s_object *x = ivec({1, 2});
  EXPECT_TRUE(contains(error_of([&] { call_replace(5, {x, cvec({"foo"})}); }),
                       "Unknown replacement mode: \"foo\""));
  call_replace(5, {x, cvec({"character"})});
  EXPECT_EQ(x->mode, S_MODE_CHARACTER);
  s_object *n = dvec({1, 2, 3});
  set_names(n, cvec({"a", "b", "c"}), ev);
  // Names follow the data when the length changes: cut to two here, then extended to five below.
  call_replace(6, {n, ivec({2})});
  EXPECT_EQ(strs(get_names(n)), (std::vector<std::string>{"a", "b"}));
  call_replace(6, {n, ivec({5})});
  EXPECT_EQ(get_length2(n, ev), 5);
  EXPECT_EQ(get_names(n)->length, 5);
  s_object *m = dvec({1, 2, 3, 4});
  set_dim(m, ivec({2, 2}), ev);
  // Two values cannot fill a 2 by 2 dim, so the matrix structure goes and the first two values
  // remain as a plain vector.
  call_replace(6, {m, ivec({2})});
  EXPECT_EQ(m->mode, S_MODE_NUMERIC);
  EXPECT_EQ(dbls(m), (std::vector<double>{1, 2}));
}

TEST(Extract, NonVectorClassGivesNullOrError) {
  s_object *x = dvec({1});
  // The class is set directly on a numeric vector, so the class and not the mode decides what
  // follows: names gives NULL, attributes an empty result, and subscripting an error.
  x->Class = make_s_class("someClass", 1, engine());
  EXPECT_EQ(call_extract(8, {x})->mode, S_MODE_NULL);
  EXPECT_EQ(call_extract(14, {x})->length, 0);
  EXPECT_TRUE(contains(error_of([&] { call_extract(1, {x, ivec({1}), lvec({1})}); }),
                       "function \"[\" not defined for non-vector class \"someClass\""));
}

}  // namespace
