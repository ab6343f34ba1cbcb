// Replacement: x[i] <- v with promotion, growth, recycling and names;
// [[<-, $<- and the copy-on-write and failure guarantees.  Expected values
// are worked out by hand.
#include "subscript_support.h"

using namespace subtest;

namespace {

// Once names or a dim are attached, the elements sit in the data slot of a structure, so the tests
// that call set_names or set_dim read x through this helper instead of through x->value.
s_object *data(s_object *x) { return x_data_slot(x, nullptr, engine()); }

TEST(Replace, GrowthPromotesAndFillsNA) {
  s_object *x = ivec({1, 2, 3, 4, 5});
  // Position 7 of a length 5 vector grows it by two. Slot 5 is named by no subscript and must read
  // NA, and the double value turns the integers into numerics before 10 lands in slot 6.
  call_replace(1, {x, ivec({7}), dvec({10})});
  ASSERT_EQ(x->mode, S_MODE_NUMERIC);
  ASSERT_EQ(x->length, 7);
  EXPECT_EQ(x->value.Double[0], 1);
  EXPECT_TRUE(test_na(&x->value.Double[5], S_MODE_NUMERIC, engine()));
  EXPECT_EQ(x->value.Double[6], 10);
  call_replace(1, {x, ivec({2}), cvec({"z"})});
  ASSERT_EQ(x->mode, S_MODE_CHARACTER);
  EXPECT_STREQ(x->value.Char[1], "z");
}

TEST(Replace, NAPositionsAndRecycling) {
  s_object *x = dvec({0, 0, 0, 0});
  // The NA position uses up no value: 10 goes to position 1 and 20 to position 3. Had NA consumed
  // the 20, recycling would have put 10 in position 3.
  call_replace(1, {x, ivec({1, S_INT_NA, 3}), dvec({10, 20})});
  EXPECT_EQ(dbls(x), (std::vector<double>{10, 0, 20, 0}));
  s_object *y = ivec({0, 0, 0, 0});
  call_replace(1, {y, ivec({1, 2, 3}), ivec({1, 2})});  // warns: 3 is not a multiple of 2
  EXPECT_EQ(ints(y), (std::vector<s_int>{1, 2, 1, 0}));
  call_replace(1, {y, ivec({1, 2, 3, 4}), ivec({7, 8})});
  EXPECT_EQ(ints(y), (std::vector<s_int>{7, 8, 7, 8}));
  // An empty value stores nothing, and although it is numeric the target must still read as the
  // same four integers.
  call_replace(1, {y, ivec({2}), alcvec(S_MODE_NUMERIC, 0, engine())});
  EXPECT_EQ(ints(y), (std::vector<s_int>{7, 8, 7, 8}));
}

// One value into many scattered positions, with an NA, a zero or a run
// among them part-way: every named position gets the value, nothing else
// changes.
TEST(Replace, OneValueIntoScatteredPositions) {
  const long n = 200;
  std::vector<s_int> base;
  // The positions come out scattered, not rising: 1, 38, 75, 112, 149, 186, 23 and so on, so
  // neighbours in the subscript do not form a run until a case makes one.
  for (long k = 0; k < 40; k++) base.push_back((k * 37) % n + 1);  // 37 is prime to 200: distinct
  struct Case {
    long at;
    s_int put;  // replaces base[at]; S_INT_NA, 0, or base[at - 1] + 1 (a run)
  } cases[] = {{-1, 0}, {25, S_INT_NA}, {30, 0}, {22, -1}, {2, S_INT_NA}};
  for (const Case &c : cases) {
    std::vector<s_int> sub = base;
    // An at of -1 keeps the base as it is. A put of -1 is a marker, not a subscript: for at 22 it
    // takes base[21], which is 178, and stores 179, so two consecutive positions meet in the
    // middle of scattered ones.
    if (c.at >= 0) sub[c.at] = c.put == -1 ? sub[c.at - 1] + 1 : c.put;
    s_object *x = alcvec(S_MODE_NUMERIC, n, engine());
    std::vector<double> want(n);
    for (long k = 0; k < n; k++) x->value.Double[k] = want[k] = static_cast<double>(k + 1);
    for (s_int p : sub)
      if (p > 0 && p != S_INT_NA) want[p - 1] = -1;
    s_object *s = alcvec(S_MODE_INTEGER, static_cast<long>(sub.size()), engine());
    for (size_t k = 0; k < sub.size(); k++) s->value.Long[k] = sub[k];
    call_replace(1, {x, s, dvec({-1})});
    EXPECT_EQ(dbls(x), want) << "case at " << c.at;
  }
}

TEST(Replace, NamesExactAndAppended) {
  s_evaluator *ev = engine();
  s_object *x = dvec({1, 2, 3});
  set_names(x, cvec({"a", "b", "alpha"}), ev);
  // The three calls build on each other: "d" matches no name and is appended as element 4, "b"
  // overwrites element 2, and "al" is appended as element 5 because a replacement must not match
  // "alpha" partially.
  call_replace(1, {x, cvec({"d"}), dvec({4})});
  call_replace(1, {x, cvec({"b"}), dvec({0})});
  call_replace(1, {x, cvec({"al"}), dvec({5})});
  EXPECT_EQ(dbls(data(x)), (std::vector<double>{1, 0, 3, 4, 5}));
  EXPECT_EQ(strs(get_names(x)), (std::vector<std::string>{"a", "b", "alpha", "d", "al"}));
}

TEST(Replace, ListComponentsAndNames) {
  s_object *l = list_of({dvec({1}), dvec({2}), dvec({3})});
  // Storing at 5 in a list of three leaves component 4 as NULL, and the single new component
  // brings its name "a" along from the value list.
  call_replace(1, {l, ivec({5}), list_of({dvec({9})}, {"a"})});
  ASSERT_EQ(l->length, 5);
  EXPECT_EQ(l->value.tree[3]->mode, S_MODE_NULL);
  EXPECT_STREQ(l->value.tree[4]->name, "a");
  s_object *m = list_of({dvec({1}), dvec({2}), dvec({3})});
  // With two values the names do not come along. The checks accept a null or an empty name, since
  // both count as unnamed.
  call_replace(1, {m, ivec({4, 5}), list_of({dvec({1}), dvec({2})}, {"a", "b"})});
  EXPECT_STREQ(m->value.tree[3]->name ? m->value.tree[3]->name : "", "");
  EXPECT_STREQ(m->value.tree[4]->name ? m->value.tree[4]->name : "", "");
}

TEST(Replace, MatrixNeverGrows) {
  s_evaluator *ev = engine();
  s_object *m = ivec({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  set_dim(m, ivec({3, 4}), ev);
  // The matrix has four columns, so column 5 must be an error, where a plain vector would have
  // been extended.
  EXPECT_TRUE(contains(error_of([&] { call_replace(1, {m, ivec({1}), ivec({5}), ivec({0})}); }),
                       "out of bounds"));
  // Storage runs down the columns: row 2 of column 3 is slot (3 - 1) * 3 + (2 - 1) = 7.
  call_replace(1, {m, ivec({2}), ivec({3}), ivec({0})});
  EXPECT_EQ(data(m)->value.Long[7], 0);
}

TEST(Replace, FailureLeavesTargetUnchanged) {
  s_object *x = dvec({1, 2, 3});
  s_object *raw = alcvec(S_MODE_RAW, 1, engine());
  // The call would need both growth to length 5 and a raw value placed among numerics. The error
  // must come before either changes x, hence the checks on mode and on all three elements.
  std::string e = error_of([&] { call_replace(1, {x, ivec({5}), raw}); });
  EXPECT_FALSE(e.empty());
  ASSERT_EQ(x->mode, S_MODE_NUMERIC);
  EXPECT_EQ(dbls(x), (std::vector<double>{1, 2, 3}));
}

TEST(Replace, SharedDataIsCopiedFirst) {
  s_evaluator *ev = engine();
  s_object *x = dvec({1, 2, 3});
  s_object *holder = alcvec(S_MODE_LIST, 0, ev);
  incr_ref_count(x, 0, holder, ev);
  incr_ref_count(x, 0, holder, ev);  // two references: shared
  // The address of the old block is kept, so that after the call the test can see it still holds 1
  // while x reads 9 from a block of its own.
  double *before = x->value.Double;
  call_replace(1, {x, ivec({1}), dvec({9})});
  EXPECT_EQ(before[0], 1);  // the shared block is untouched
  EXPECT_EQ(x->value.Double[0], 9);

}

TEST(Element, ReplaceAndDelete) {
  s_object *l = list_of({dvec({1}), dvec({2})});
  // Code 3 selects [[<-, as 1 selects [<- and 7 selects $<-. Growing from two components to five
  // leaves the gap, slots 2 and 3, as NULL.
  call_replace(3, {l, ivec({5}), dvec({1})});
  ASSERT_EQ(l->length, 5);
  EXPECT_EQ(l->value.tree[2]->mode, S_MODE_NULL);
  s_object *n = list_of({dvec({1}), dvec({2}), dvec({3})}, {"a", "b", "c"});
  // Assigning NULL removes the component instead of storing a NULL, so "c" moves down from slot 2
  // to slot 1.
  call_replace(3, {n, ivec({2}), blt_in_NULL});
  ASSERT_EQ(n->length, 2);
  EXPECT_STREQ(n->value.tree[1]->name, "c");
  s_object *nested = list_of({list_of({dvec({1}), dvec({2})})});
  // A subscript vector is a path: component 1 of the outer list, then component 2 inside it.
  call_replace(3, {nested, ivec({1, 2}), dvec({5})});
  EXPECT_EQ(dbls(nested->value.tree[0]->value.tree[1]), (std::vector<double>{5}));
  s_object *deep = list_of({dvec({1})});
  // Here the path leads through a component that does not exist yet. The outer list grows to
  // three, and a list is made in its third place to hold the 7.
  call_replace(3, {deep, ivec({3, 1}), dvec({7})});
  ASSERT_EQ(deep->length, 3);
  EXPECT_EQ(dbls(deep->value.tree[2]->value.tree[0]), (std::vector<double>{7}));
}

TEST(Dollar, AtomicBecomesListAndHeldCopyIsReturned) {
  s_evaluator *ev = engine();
  s_object *x = dvec({1, 2});
  // An atomic vector cannot hold a component named "a", so the two numbers become two components
  // and the new one follows as the third. The test reads the returned object, not x.
  s_object *r = call_replace(7, {x, cvec({"a"}), dvec({3})});
  ASSERT_EQ(r->mode, S_MODE_LIST);
  ASSERT_EQ(r->length, 3);
  EXPECT_STREQ(r->value.tree[2]->name, "a");
  // A held ordinary header: the changed private copy comes back.
  s_object *l = list_of({dvec({1})}, {"p"});
  s_object *holder = alcvec(S_MODE_LIST, 0, ev);
  incr_ref_count(l, 0, holder, ev);
  s_object *back = call_replace(7, {l, cvec({"q"}), dvec({2})});
  ASSERT_EQ(back->length, 2);
  EXPECT_STREQ(back->value.tree[1]->name, "q");
}

}  // namespace
