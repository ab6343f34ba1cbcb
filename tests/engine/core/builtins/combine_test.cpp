// c, unlist and list, and sequences and repetition; expected values worked
// out by hand from the combining and naming rules.
#include "core/builtins/combine.h"

#include "builtin_util.h"
#include "core/builtins/attributes.h"
#include "core/builtins/lists.h"
#include "core/builtins/seq.h"

namespace {

using namespace bt;

// Checks how c, unlist and list choose a result's mode, length and names; the fixture derived from
// it covers sequences and repetition. S_unlist and S_list serve several functions, told apart by
// ev->_sys_index, so the index must be set before a direct call. The c helper does this itself and
// overwrites whatever index a test had set. Results may be plain vectors or structures with names
// attached, which data and names_of allow for.
struct CombineTest : testing::Test {
  s_evaluator *ev = engine();
  Frame frame{ev};
  // c(...) with the recursive flag last.
  s_object *c(std::initializer_list<s_object *> values, s_int recursive = 0) {
    // The extra last slot is the recursive flag, so c() with no values still passes one argument.
    s_object *a = alcvec(S_MODE_LIST, static_cast<long>(values.size()) + 1, ev);
    long i = 0;
    for (s_object *v : values) a->value.tree[i++] = v;
    a->value.tree[i] = lgl({recursive}, ev);
    ev->_sys_index = 1;
    return S_unlist(nullptr, a, ev);
  }
  // Gives an empty list when there are no character names, and "" for a null entry, so a wrong
  // result shows up as a failed comparison.
  std::vector<std::string> names_of(s_object *x) {
    std::vector<std::string> out;
    s_object *n = get_names(x);
    if (!n || n->mode != S_MODE_CHARACTER) return out;
    for (long i = 0; i < n->length; i++) out.push_back(n->value.Char[i] ? n->value.Char[i] : "");
    return out;
  }
  // structure puts .Data first, and this reads results the same way; a plain vector is returned as
  // it is.
  s_object *data(s_object *x) { return x->mode == S_MODE_STRUCTURE ? x->value.tree[0] : x; }
};

TEST_F(CombineTest, ModesAndEmptyCombinations) {
  // With nothing but NULLs to combine, the result is the shared NULL object itself, so pointers
  // can be compared.
  EXPECT_EQ(c({}), blt_in_NULL);
  EXPECT_EQ(c({blt_in_NULL, blt_in_NULL}), blt_in_NULL);
  // Zero-length vectors add no elements but still count towards the mode: integer with numeric
  // gives an empty numeric.
  s_object *r = c({ints({}, ev), num({}, ev)});
  EXPECT_EQ(r->mode, S_MODE_NUMERIC);
  EXPECT_EQ(r->length, 0);
  // The result takes the most general mode present: logical gives way to numeric, numeric to
  // character, and atomic values to list.
  r = c({lgl({1}, ev), num({2.5}, ev)});
  EXPECT_EQ(r->mode, S_MODE_NUMERIC);
  EXPECT_EQ(r->value.Double[0], 1);
  r = c({num({1.5}, ev), chr({"a"}, ev)});
  EXPECT_EQ(r->mode, S_MODE_CHARACTER);
  EXPECT_STREQ(r->value.Char[0], "1.5");
  r = c({num({1}, ev), args({num({2}, ev)}, ev)});
  EXPECT_EQ(r->mode, S_MODE_LIST);
  EXPECT_EQ(r->length, 2);
  s_object *raw = alcvec(S_MODE_RAW, 2, ev);
  // Raw data can't be mixed with numbers, but beside a list, as in the next case, it is accepted
  // and becomes a single element.
  EXPECT_EQ(error_of([&] { c({raw, num({1}, ev)}); }),
            "\"numeric\" data can't be combined with \"raw\" data");
  r = c({args({num({1}, ev)}, ev), raw});
  EXPECT_EQ(r->length, 2);
  EXPECT_EQ(r->value.tree[1]->mode, S_MODE_RAW);
  EXPECT_EQ(r->value.tree[1]->value.Long, raw->value.Long);  // one element, the raw data
}

TEST_F(CombineTest, RecursiveFlag) {
  // Without the flag the list's two elements stay list elements and 3 becomes a third. With it,
  // the same input flattens to a numeric vector of 3.
  s_object *r = c({args({num({1}, ev), num({2}, ev)}, ev), num({3}, ev)});
  EXPECT_EQ(r->mode, S_MODE_LIST);
  EXPECT_EQ(r->length, 3);
  r = c({args({num({1}, ev), num({2}, ev)}, ev), num({3}, ev)}, 1);
  ASSERT_EQ(r->mode, S_MODE_NUMERIC);
  ASSERT_EQ(r->length, 3);
  EXPECT_EQ(r->value.Double[2], 3);
}

TEST_F(CombineTest, CombinedNames) {
  // A name on an unnamed vector of several values is numbered by position, giving a1 to a3.
  s_object *r = c({named(ints({1, 2, 3}, ev), "a", ev)});
  EXPECT_EQ(names_of(r), (std::vector<std::string>{"a1", "a2", "a3"}));
  s_object *xy = structure(num({1, 2}, ev), {{".Names", chr({"x", "y"}, ev)}}, ev);
  r = c({named(xy, "a", ev)});
  EXPECT_EQ(names_of(r), (std::vector<std::string>{"a.x", "a.y"}));
  // The element with the empty name falls back to the prefix and its position in the vector, so it
  // is a2 and not a1.
  s_object *xe = structure(num({1, 2}, ev), {{".Names", chr({"x", ""}, ev)}}, ev);
  r = c({named(xe, "a", ev)});
  EXPECT_EQ(names_of(r), (std::vector<std::string>{"a.x", "a2"}));
  // A single value takes the name without a number, and the unnamed argument gets "".
  r = c({named(num({5}, ev), "a", ev), num({6}, ev)});
  EXPECT_EQ(names_of(r), (std::vector<std::string>{"a", ""}));
  // Prefixes accumulate in recursive combination: a.b.c
  s_object *inner = args({named(num({1}, ev), "c", ev)}, ev);
  s_object *mid = args({named(inner, "b", ev)}, ev);
  r = c({named(mid, "a", ev)}, 1);
  EXPECT_EQ(names_of(r), (std::vector<std::string>{"a.b.c"}));
  // Room for a 64-bit integer: at most 20 characters with the sign, plus the terminator.
  char buf[24];
  i_to_a(buf, 0);
  EXPECT_STREQ(buf, "0");
  i_to_a(buf, 1234567);
  EXPECT_STREQ(buf, "1234567");
}

TEST_F(CombineTest, MatrixContributesDataOnly) {
  // The .Dim component is dropped and the four values join the 5 in a plain numeric vector of
  // length 5.
  s_object *m = structure(num({1, 2, 3, 4}, ev), {{".Dim", ints({2, 2}, ev)}}, ev);
  s_object *r = c({m, num({5}, ev)});
  ASSERT_EQ(r->mode, S_MODE_NUMERIC);
  EXPECT_EQ(r->length, 5);
}

TEST_F(CombineTest, Unlist) {
  // Index 2 selects unlist, whose two flags come last; what stands before them must be exactly one
  // vector.
  ev->_sys_index = 2;
  s_object *v = num({1, 2}, ev);
  // An atomic vector has nothing to flatten, so the same object comes back, as the pointer
  // comparison checks.
  EXPECT_EQ(S_unlist(nullptr, args({v, lgl({1}, ev), lgl({1}, ev)}, ev), ev), v);
  EXPECT_EQ(error_of([&] {
              S_unlist(nullptr, args({v, v, lgl({1}, ev), lgl({1}, ev)}, ev), ev);
            }),
            "can only unlist exactly one vector; 2 supplied");
  // Numeric and integer elements combine to numeric. The single value keeps the plain name p,
  // while the two under q are numbered.
  s_object *l = args({named(num({1}, ev), "p", ev), named(ints({2, 3}, ev), "q", ev)}, ev);
  s_object *r = S_unlist(nullptr, args({l, lgl({1}, ev), lgl({1}, ev)}, ev), ev);
  ASSERT_EQ(data(r)->mode, S_MODE_NUMERIC);
  EXPECT_EQ(names_of(r), (std::vector<std::string>{"p", "q1", "q2"}));
  // Index 3 takes the list alone, without flags, and still flattens it.
  ev->_sys_index = 3;
  r = S_unlist(nullptr, args({args({num({1}, ev), num({2}, ev)}, ev)}, ev), ev);
  EXPECT_EQ(r->mode, S_MODE_NUMERIC);
  ev->_sys_index = 4;
  EXPECT_EQ(error_of([&] { S_unlist(nullptr, args({v}, ev), ev); }), "unknown index (4) in S_unlist");
}

// Combining needs to hold the list's data while it works. The raw element between two numbers
// makes it fail partway through the list, and the unwind must still give back whatever was held,
// or the arena's count would stay raised and its storage would not be released.
TEST_F(CombineTest, ProtectionIsReleasedOnError) {
  s_object *l = args({num({1}, ev), alcvec(S_MODE_RAW, 1, ev), num({2}, ev)}, ev);
  long before = s_data_arena(l->value.Long)->ref_count;
  EXPECT_NE(error_of([&] { combine(l, 0, nullptr, ev); }), "");
  EXPECT_EQ(s_data_arena(l->value.Long)->ref_count, before);
}

TEST_F(CombineTest, ListsAndCalls) {
  // Index 1 builds a list and leaves out S_void arguments, so three arguments give two elements.
  ev->_sys_index = 1;
  s_object *r = S_list(nullptr, args({num({1}, ev), S_void, chr({"a"}, ev)}, ev), ev);
  EXPECT_EQ(r->mode, S_MODE_LIST);
  EXPECT_EQ(r->length, 2);
  // Index 2 builds a call: the string "f" becomes a name object at element 0. That is why a void
  // first argument is an error here and not skipped.
  ev->_sys_index = 2;
  r = S_list(nullptr, args({chr({"f"}, ev), num({1}, ev)}, ev), ev);
  EXPECT_EQ(r->mode, S_MODE_CALL);
  EXPECT_EQ(r->value.tree[0]->mode, S_MODE_NAME);
  EXPECT_EQ(error_of([&] { S_list(nullptr, args({S_void}, ev), ev); }), "missing first argument");
  ev->_sys_index = 3;
  EXPECT_EQ(error_of([&] { S_list(nullptr, args({}, ev), ev); }), "unknown index (3) in S_list");
}

// Inherits ev and the open frame from CombineTest. S_colon and S_rep are called without setting an
// index.
struct SeqTest : CombineTest {
  s_object *colon(s_object *a, s_object *b) { return S_colon(nullptr, args({a, b}, ev), ev); }
  s_object *rep(s_object *x, s_object *times) { return S_rep(nullptr, args({x, times}, ev), ev); }
};

TEST_F(SeqTest, Colon) {
  struct Case { double from, to; long mode; std::vector<double> want; };
  // Steps of 1 run from the first value towards the second and stop before passing it: 1.5 to 3
  // gives 1.5 and 2.5, since 3.5 would be too far. The integer cases have two whole ends; 1 to 2.5
  // is numeric although its values are whole.
  const Case cases[] = {
      {1, 3, S_MODE_INTEGER, {1, 2, 3}},   {3, 1, S_MODE_INTEGER, {3, 2, 1}},
      {1.5, 3, S_MODE_NUMERIC, {1.5, 2.5}}, {0.1, 1, S_MODE_NUMERIC, {0.1}},
      {2, 2, S_MODE_INTEGER, {2}},         {1, 2.5, S_MODE_NUMERIC, {1, 2}},
      {-1, -3, S_MODE_INTEGER, {-1, -2, -3}}, {1.5, 1, S_MODE_NUMERIC, {1.5}},
  };
  for (const Case &k : cases) {
    s_object *r = colon(num({k.from}, ev), num({k.to}, ev));
    // Mode and length are asserted first because the loop picks the storage by mode and reads as
    // many elements as the case expects.
    ASSERT_EQ(r->mode, k.mode) << k.from << ":" << k.to;
    ASSERT_EQ(r->length, static_cast<long>(k.want.size())) << k.from << ":" << k.to;
    for (size_t i = 0; i < k.want.size(); i++) {
      double got = r->mode == S_MODE_INTEGER ? double(r->value.Long[i]) : r->value.Double[i];
      EXPECT_EQ(got, k.want[i]) << k.from << ":" << k.to;
    }
  }
  s_object *r = nullptr;
  // Extra values are ignored with a warning: the first, 3, is used, so the result is 1 to 3.
  std::string w = warnings_of([&] { r = colon(ints({1}, ev), ints({3, 4, 5}, ev)); });
  EXPECT_NE(w.find("argument to ':' has length 3, using first value"), std::string::npos);
  EXPECT_EQ(r->length, 3);
  EXPECT_EQ(error_of([&] { colon(ints({}, ev), ints({3}, ev)); }), "zero long argument to ':'");
  EXPECT_EQ(error_of([&] { colon(ints({S_INT_NA}, ev), ints({3}, ev)); }),
            "missing value not allowed in :");
  EXPECT_EQ(error_of([&] { colon(chr({"a"}, ev), num({3}, ev)); }), "First argument isn't a number");
}

TEST_F(SeqTest, Rep) {
  // One count repeats the whole vector, giving 1 2 1 2 1 2.
  s_object *r = rep(ints({1, 2}, ev), num({3}, ev));
  ASSERT_EQ(r->length, 6);
  const s_int want[] = {1, 2, 1, 2, 1, 2};
  for (int i = 0; i < 6; i++) EXPECT_EQ(r->value.Long[i], want[i]);
  // With a count for each element they repeat in place: "a" twice, then "b" once.
  r = rep(chr({"a", "b"}, ev), ints({2, 1}, ev));
  ASSERT_EQ(r->length, 3);
  EXPECT_STREQ(r->value.Char[1], "a");
  EXPECT_STREQ(r->value.Char[2], "b");
  // Zero repetitions give an empty vector that keeps the mode of x.
  r = rep(num({1, 2, 3}, ev), ints({0}, ev));
  EXPECT_EQ(r->mode, S_MODE_NUMERIC);
  EXPECT_EQ(r->length, 0);
  // Two counts fit neither rule for three values, so they are rejected and not recycled.
  EXPECT_EQ(error_of([&] { rep(num({1, 2, 3}, ev), ints({1, 2}, ev)); }),
            "rep.int() only defined for length(times)==1 or length(x)");
  EXPECT_EQ(error_of([&] { rep(num({1}, ev), ints({-1}, ev)); }),
            "Negative values in \"times\" meaningless");
  EXPECT_EQ(error_of([&] { rep(num({1}, ev), ints({S_INT_NA}, ev)); }),
            "No missing values allowed in \"times\"");
  EXPECT_EQ(error_of([&] { rep(args({num({1}, ev)}, ev), ints({2}, ev)); }),
            "rep.int() cannot handle mode list");
}

}  // namespace
