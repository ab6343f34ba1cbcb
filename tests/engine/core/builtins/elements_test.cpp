// Single elements by position and name (el, elNamed, SET_ELEMENT) and slots
// (@, @<-, getSlotNumber).  Expected values are worked out by hand.
#include "subscript_support.h"

#include "core/builtins/slots.h"
#include "../memory/test_support.h"

using namespace subtest;

namespace {

// Reads, sets, tests and deletes single elements by position, name or slot, and checks both the
// returned object and what happened to the argument. One evaluator entry serves several
// operations, so the helpers store the operation number in ev->_sys_index before each call; a
// stale number would run the wrong operation. Positions passed to el_call and getSlotNumber count
// from 1, while delete_scalar_element and s_set_element count from 0.
s_object *el_call(int index, std::initializer_list<s_object *> a) {
  s_evaluator *ev = engine();
  ev->_sys_index = index;
  return S_element(nullptr, args(a), ev);
}
s_object *named_call(int index, std::initializer_list<s_object *> a) {
  s_evaluator *ev = engine();
  ev->_sys_index = index;
  return S_el_named(nullptr, args(a), ev);
}

TEST(El, PositionsAndGrowth) {
  s_object *x = dvec({5});
  EXPECT_TRUE(contains(error_of([&] { el_call(0, {x, ivec({0})}); }),
                       "Element position (0) should have been >0"));
  // Reading past the end is not an error: position 3 of a length-1 numeric vector gives NA, and a
  // list gives an object of mode NULL instead.
  EXPECT_TRUE(test_na(el_call(0, {x, ivec({3})})->value.Double, S_MODE_NUMERIC, engine()));
  EXPECT_EQ(el_call(0, {list_of({dvec({1})}), ivec({2})})->mode, S_MODE_NULL);
  // Index 17 assigns. Writing position 3 of a length-1 vector grows it to length 3, with the new
  // value at offset 2.
  s_object *r = el_call(17, {x, ivec({3}), dvec({1})});
  ASSERT_EQ(r->length, 3);
  EXPECT_EQ(r->value.Double[2], 1);
  s_object *y = dvec({1, 2});
  // A list as the new value cannot lie in a numeric vector, so the whole result becomes a list.
  r = el_call(17, {y, ivec({2}), list_of({dvec({1})})});
  EXPECT_EQ(r->mode, S_MODE_LIST);
}

TEST(ElNamed, FindSetDelete) {
  s_evaluator *ev = engine();
  s_object *l = list_of({dvec({1}), dvec({2}), dvec({3})}, {"a", "b", "c"});
  EXPECT_EQ(dbls(named_call(0, {l, cvec({"b"})})), (std::vector<double>{2}));
  // Index 2 asks whether the name exists. An object without names answers 0, as does a list
  // lacking that name.
  EXPECT_EQ(named_call(2, {l, cvec({"z"})})->value.Long[0], 0);
  EXPECT_EQ(named_call(2, {dvec({1}), cvec({"z"})})->value.Long[0], 0);
  // The true third argument makes a missing name an error instead of a quiet result.
  EXPECT_TRUE(contains(error_of([&] { named_call(0, {l, cvec({"z"}), lvec({1})}); }),
                       "Failed to find required slot \"z\""));
  s_object *d = named_call(3, {l, cvec({"b"})});
  ASSERT_EQ(d->length, 2);
  EXPECT_STREQ(d->value.tree[1]->name, "c");
  s_object *x = dvec({1, 2});
  set_names(x, cvec({"p", "q"}), ev);
  s_object *c = named_call(3, {x, cvec({"p"})});
  EXPECT_EQ(dbls(x_data_slot(c, nullptr, ev)), (std::vector<double>{2}));
  EXPECT_EQ(dbls(x_data_slot(x, nullptr, ev)), (std::vector<double>{1, 2}));  // x itself unchanged
  // Index 9 assigns by name. An unknown name is appended, and x itself changes here, unlike in the
  // deletion above, which left it alone.
  named_call(9, {x, cvec({"r"}), dvec({3})});
  EXPECT_EQ(strs(get_names(x)), (std::vector<std::string>{"p", "q", "r"}));
  EXPECT_EQ(dbls(x_data_slot(x, nullptr, ev)), (std::vector<double>{1, 2, 3}));
  s_object *e = named_call(9, {alcvec(S_MODE_NUMERIC, 0, ev), cvec({"k"}), dvec({4})});
  EXPECT_EQ(strs(get_names(e)), (std::vector<std::string>{"k"}));
}

TEST(ElNamed, DeleteMovesElementsDown) {
  s_object *c = cvec({"a", "b", "c"});
  EXPECT_EQ(strs(delete_scalar_element(c, 1, engine())), (std::vector<std::string>{"a", "c"}));
  s_object *z = alcvec(S_MODE_COMPLEX, 3, engine());
  // Element i is (i, -i), so after element 0 is deleted the old element 2, with imaginary part -2,
  // must lie at offset 1.
  for (int i = 0; i < 3; i++) z->value.Complex[i] = {double(i), -double(i)};
  delete_scalar_element(z, 0, engine());
  ASSERT_EQ(z->length, 2);
  EXPECT_EQ(z->value.Complex[1].im, -2);
}

TEST(SetElement, SharedDataIsCopiedNotChanged) {
  s_evaluator *ev = memtest::engine();
  memtest::push_frame(ev);
  s_object *l = list_of({dvec({1}), dvec({2})});
  s_object *holder = alcvec(S_MODE_LIST, 0, ev);
  incr_ref_count(l, 1, holder, ev);  // held, components counted
  incr_ref_count(l, 0, holder, ev);  // and shared with a second holder
  // Taken before the call because s_set_element may give l a new block; the old pointer is the
  // only way to look at the shared one afterwards.
  s_object **before = l->value.tree;
  s_object *old0 = before[0];
  std::string err = error_of([&] { s_set_element(l, 0, dvec({9}), ev); });
  EXPECT_EQ(err, "");
  EXPECT_EQ(before[0], old0);  // the shared block still holds the old component
  EXPECT_EQ(dbls(l->value.tree[0]), (std::vector<double>{9}));
  memtest::pop_frame(ev);
}

TEST(Slots, ComponentsAndRepresentation) {
  s_evaluator *ev = engine();
  s_object *l = list_of({dvec({1}), dvec({2})}, {"a", "ab"});
  EXPECT_EQ(dbls(do_AT(l, cvec({"a"}))), (std::vector<double>{1}));
  EXPECT_TRUE(contains(error_of([&] { do_AT(l, cvec({"zz"})); }),
                       "and no element named \"zz\""));
  EXPECT_TRUE(contains(error_of([&] { do_AT(dvec({1}), cvec({"a"})); }),
                       "Invalid use of @ with a \"numeric\" object w/o representation"));
  s_class *pt = make_s_class("vorelTestPoint", 1, ev);
  pt->nslots = 2;
  // The table maps slot names to positions counted from 1: x to 1, y to 2. Each name_lookup sets
  // the place that the following name_enter uses, so it must be repeated for the second name.
  pt->slots_table = name_table_alloc(2, S_FRAME_PERMANENT, ev, 1.5);
  int where = 0;
  name_lookup(make_name("x", ev), pt->slots_table, &where);
  name_enter(make_name("x", ev), pt->slots_table, where, 1, ev);
  name_lookup(make_name("y", ev), pt->slots_table, &where);
  name_enter(make_name("y", ev), pt->slots_table, where, 2, ev);
  s_object *obj = alcvec(S_MODE_LIST, 2, ev);
  obj->value.tree[0] = dvec({3});
  obj->value.tree[1] = dvec({4});
  obj->Class = pt;
  // Kept across the assignment below to show that a value already read does not follow later
  // changes of the slot.
  s_object *got = do_AT(obj, cvec({"y"}));
  EXPECT_EQ(dbls(got), (std::vector<double>{4}));
  do_AT_GETS(obj, cvec({"y"}), dvec({5}));
  EXPECT_EQ(dbls(got), (std::vector<double>{4}));  // the earlier result is not changed
  EXPECT_EQ(dbls(obj->value.tree[1]), (std::vector<double>{5}));
  EXPECT_TRUE(contains(error_of([&] { do_AT(obj, cvec({"w"})); }),
                       "Class \"vorelTestPoint\" has no \"w\" slot"));
  EXPECT_EQ(s_has_slot(obj, cvec({"x"}))->value.Long[0], 1);
  EXPECT_TRUE(contains(error_of([&] { getSlotNumber(obj, ivec({0})); }), "Non-positive slot index (0)"));
  // Slot 2 is tree[1], which holds 5 since the assignment through do_AT_GETS.
  EXPECT_EQ(dbls(getSlotNumber(obj, ivec({2}))), (std::vector<double>{5}));
}

}  // namespace
