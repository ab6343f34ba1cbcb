// Pairwise matching of pattern and text vectors, by hand.
#include "core/builtins/reg_match.h"

#include "builtin_util.h"

namespace {

using namespace bt;

struct RegMatchTest : testing::Test {
  s_evaluator *ev = engine();
  Frame frame{ev};
  // ext chooses extended or basic pattern syntax and style the form of the answer. The length of
  // the result depends on the style, so it is taken from the returned object.
  std::vector<s_int> run(s_object *p, s_object *t, s_int style, s_int ext = 1) {
    s_object *r = s_reg_match(p, t, lgl({ext}, ev), ints({style}, ev));
    return std::vector<s_int>(r->value.Long, r->value.Long + r->length);
  }
};

TEST_F(RegMatchTest, Styles) {
  s_object *p = chr({"a", "b"}, ev), *t = chr({"cat", "bat", "dog"}, ev);
  const s_int NA = S_INT_NA;
  // Patterns are recycled along the texts: "a" meets "cat", "b" meets "bat", and "a" meets "dog".
  // Style 0 gives a flag per pair, style 1 the numbers of the matching texts.
  EXPECT_EQ(run(p, t, 0), (std::vector<s_int>{1, 1, 0}));
  EXPECT_EQ(run(p, t, 1), (std::vector<s_int>{1, 2}));
  // Style 2 lists all starts, then all ends, with the end included. "o+" in "foo" therefore gives
  // 2 and 3, not a length.
  EXPECT_EQ(run(p, t, 2), (std::vector<s_int>{2, 1, NA, 2, 1, NA}));
  EXPECT_EQ(run(chr({"o+"}, ev), chr({"foo"}, ev), 2), (std::vector<s_int>{2, 3}));
  // A missing text gives NA in style 0 but zeros for start and end in style 2.
  EXPECT_EQ(run(chr({"a"}, ev), chr({"a", s_na_string}, ev), 0), (std::vector<s_int>{1, NA}));
  EXPECT_EQ(run(chr({"a"}, ev), chr({s_na_string}, ev), 2), (std::vector<s_int>{0, 0}));
  // Patterns outnumber texts: a text is listed once per matching pair.
  EXPECT_EQ(run(chr({"a", "a", "x"}, ev), chr({"a"}, ev), 1), (std::vector<s_int>{1, 1}));
  // No patterns: nothing matches.
  EXPECT_EQ(run(chr({}, ev), chr({"a", "b"}, ev), 0), (std::vector<s_int>{NA, NA}));
  EXPECT_EQ(run(chr({}, ev), chr({"a"}, ev), 1), std::vector<s_int>{});
  EXPECT_EQ(run(chr({"a+"}, ev), chr({"a+"}, ev), 2, 0), (std::vector<s_int>{1, 2}));  // basic: + is literal
}

TEST_F(RegMatchTest, Errors) {
  // The message numbers the pattern that failed, counting from 1.
  EXPECT_EQ(error_of([&] { run(chr({"a", "(b"}, ev), chr({"x", "y"}, ev), 0); }),
            "regular expression 2 did not compile: parentheses not balanced");
  EXPECT_EQ(error_of([&] { run(chr({"a"}, ev), chr({"x"}, ev), 3); }),
            "the style argument to C routine \"s_reg_match\" must be 0, 1, or 2: got 3");
}

}  // namespace
