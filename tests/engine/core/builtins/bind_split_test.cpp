// rbind/cbind and splitting by group codes, with hand-worked matrices.
#include "core/builtins/bind_split.h"

#include <vector>

#include "builtin_util.h"
#include "core/builtins/attributes.h"
#include "core/memory/coerce.h"

namespace {

using namespace bt;

// Checks row and column binding and splitting by group codes against matrices worked out by hand,
// stored column by column. The fixture starts the engine and opens an evaluation frame, and ev has
// to be declared before frame because the frame's initialiser uses it. Tests build their inputs
// with the bt helpers, pass them to the built-in as one argument list, and read the result back
// through data and dim. Error cases go through error_of and recycling cases through warnings_of,
// which compare message text.
struct BindSplitTest : testing::Test {
  s_evaluator *ev = engine();
  Frame frame{ev};
  // The list has one slot more than the values, for the deparse level at the end. The operation is
  // chosen through ev->_sys_index, which must be set before the call: 0 binds rows and 1 binds
  // columns.
  s_object *bind(int index, std::initializer_list<s_object *> xs, long level = 1) {
    s_object *a = alcvec(S_MODE_LIST, static_cast<long>(xs.size()) + 1, ev);
    long i = 0;
    for (s_object *x : xs) a->value.tree[i++] = x;
    a->value.tree[i] = num({static_cast<double>(level)}, ev);
    ev->_sys_index = index;
    return S_rcbind(nullptr, a, ev);
  }
  // Coerces to numeric so that integer and double results compare against the same lists; a test
  // that cares about the mode has to check it separately.
  std::vector<double> data(s_object *m) {
    s_object *d = comp(m, ".Data");
    s_object *n = coevec(d, S_MODE_NUMERIC, 1, 1, ev);
    return std::vector<double>(n->value.Double, n->value.Double + n->length);
  }
  // Needs a result that carries .Dim, since comp gives null for a missing component and the next
  // line dereferences it.
  std::vector<s_int> dim(s_object *m) {
    s_object *d = comp(m, ".Dim");
    return std::vector<s_int>(d->value.Long, d->value.Long + d->length);
  }
  // Values are given column by column, and their number should equal r * c; nothing here checks
  // it.
  s_object *matrix(std::initializer_list<double> v, s_int r, s_int c) {
    return structure(num(v, ev), {{".Dim", ints({r, c}, ev)}}, ev);
  }
};

using VD = std::vector<double>;
using VI = std::vector<s_int>;

TEST_F(BindSplitTest, RbindRecyclesWithAWarning) {
  s_object *m = nullptr;
  std::string w = warnings_of([&] { m = bind(0, {ints({1, 2, 3}, ev), ints({1, 2}, ev)}); });
  EXPECT_NE(w.find("Number of columns of result is not a multiple of vector length (arg 2)"), std::string::npos);
  EXPECT_EQ(dim(m), (VI{2, 3}));
  EXPECT_EQ(comp(m, ".Data")->mode, S_MODE_INTEGER);
  // Stored by columns, the pairs are 1 1, then 2 2, then 3 with the recycled 1.
  EXPECT_EQ(data(m), (VD{1, 1, 2, 2, 3, 1}));  // second row 1, 2, 1
}

TEST_F(BindSplitTest, MatricesAndVectors) {
  s_object *m = bind(0, {matrix({1, 2, 3, 4, 5, 6}, 2, 3), num({7, 8, 9}, ev)});
  EXPECT_EQ(dim(m), (VI{3, 3}));
  // The vector becomes row three, so it is interleaved in storage: 1 2 7, then 3 4 8, then 5 6 9.
  EXPECT_EQ(data(m), (VD{1, 2, 7, 3, 4, 8, 5, 6, 9}));
  // Four values for three columns: the 10 is dropped with a warning and the data equals the
  // previous result.
  std::string w = warnings_of([&] { m = bind(0, {matrix({1, 2, 3, 4, 5, 6}, 2, 3), num({7, 8, 9, 10}, ev)}); });
  EXPECT_NE(w.find("(arg 2)"), std::string::npos);
  EXPECT_EQ(data(m), (VD{1, 2, 7, 3, 4, 8, 5, 6, 9}));
  m = bind(1, {matrix({1, 2, 3, 4}, 2, 2), num({5, 6}, ev)});
  EXPECT_EQ(dim(m), (VI{2, 3}));
  // A bound column simply follows the matrix in storage, so nothing is interleaved here.
  EXPECT_EQ(data(m), (VD{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(error_of([&] { bind(0, {matrix({1, 2, 3, 4}, 2, 2), matrix({1, 2, 3, 4, 5, 6}, 2, 3)}); }),
            "Number of columns of matrices and lengths of names vectors must match (see arg 2)");
  EXPECT_EQ(error_of([&] { bind(0, {num({1}, ev)}, 3); }), "Illegal value (3) for deparse.level");
}

TEST_F(BindSplitTest, LabelsAndZeroExtent) {
  s_object *m = bind(0, {named(num({1, 2}, ev), "a", ev), named(num({3, 4}, ev), "b", ev)});
  s_object *dn = comp(m, ".Dimnames");
  ASSERT_NE(dn, nullptr);
  EXPECT_STREQ(dn->value.tree[0]->value.Char[0], "a");
  EXPECT_STREQ(dn->value.tree[0]->value.Char[1], "b");
  // The unlabelled dimension is present as a zero-length entry, not left out.
  EXPECT_EQ(dn->value.tree[1]->length, 0);
  m = bind(0, {num({1, 2}, ev), num({3, 4}, ev)});
  EXPECT_EQ(comp(m, ".Dimnames"), nullptr);  // all-empty labels: no dimnames
  EXPECT_EQ(bind(0, {num({}, ev), num({}, ev)}), blt_in_NULL);
  s_int rule = 2;
  // The setter exchanges values: it takes 2 and leaves the earlier setting, 1, in rule. With 2 in
  // force a zero-length vector no longer binds to NULL.
  s_set_rcbind_zero_dim_ok(&rule);
  EXPECT_EQ(rule, 1);
  EXPECT_NE(bind(0, {num({}, ev)}), blt_in_NULL);
  // Puts the earlier setting back so that other tests don't run under the changed rule.
  rule = 1;
  s_set_rcbind_zero_dim_ok(&rule);
}

TEST_F(BindSplitTest, Split) {
  auto split = [&](s_object *x, s_object *codes, s_int ng) {
    return S_split_atomic(nullptr, args({x, codes, ints({ng}, ev)}, ev), ev);
  };
  // The two codes recycle to 1 2 1 2 1, so group 1 gets 1, 3, 5 and group 2 gets 2, 4.
  s_object *r = split(ints({1, 2, 3, 4, 5}, ev), ints({1, 2}, ev), 2);
  ASSERT_EQ(r->length, 2);
  EXPECT_EQ(VI(r->value.tree[0]->value.Long, r->value.tree[0]->value.Long + 3), (VI{1, 3, 5}));
  EXPECT_EQ(VI(r->value.tree[1]->value.Long, r->value.tree[1]->value.Long + 2), (VI{2, 4}));
  // Codes 0 and NA drop their values, leaving 3 in group 1. Group 3 has no values but still gets
  // an empty vector, because three groups were asked for.
  r = split(num({1, 2, 3}, ev), ints({0, S_INT_NA, 1}, ev), 3);
  EXPECT_EQ(r->value.tree[0]->length, 1);
  EXPECT_EQ(r->value.tree[0]->value.Double[0], 3);
  EXPECT_EQ(r->value.tree[2]->length, 0);
  // Groups are ordered by code, not by first appearance: "b" has code 1 and comes first.
  r = split(chr({"a", "b"}, ev), ints({2, 1}, ev), 2);
  EXPECT_STREQ(r->value.tree[0]->value.Char[0], "b");
  EXPECT_EQ(error_of([&] { split(num({1}, ev), num({1}, ev), 1); }), "Second arg to S_split must have mode integer");
  EXPECT_EQ(error_of([&] { split(num({1, 2}, ev), ints({}, ev), 1); }),
            "No group codes given to S_split for 2 data values");
  EXPECT_EQ(error_of([&] { S_split_atomic(nullptr, args({num({1}, ev)}, ev), ev); }),
            "Should have 3 arguments to S_split, has 1");
}

}  // namespace
