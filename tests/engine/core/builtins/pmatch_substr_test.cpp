// Partial matching, substrings, abbreviation and valid names; expected
// values worked out by hand from the matching and dropping rules.
#include "core/builtins/pmatch_substr.h"

#include "builtin_util.h"

namespace {

using namespace bt;

// The fixture holds the evaluator in ev and opens a Frame on it before each test. Member order
// matters, because frame is initialised from ev.
struct PmatchTest : testing::Test {
  s_evaluator *ev = engine();
  Frame frame{ev};
  // Wraps p_match, which takes the input count and the table count together in sizes and fills one
  // slot per input. A slot holds a 1-based table position, or 0 when nothing matched.
  std::vector<s_int> pmatch(std::vector<const char *> in, std::vector<const char *> tab) {
    std::vector<s_int> r(in.size(), 0);
    s_int sizes[2] = {static_cast<s_int>(in.size()), static_cast<s_int>(tab.size())};
    p_match(const_cast<char **>(in.data()), const_cast<char **>(tab.data()), sizes, r.data());
    return r;
  }
  std::vector<std::string> strs(s_object *x) {
    std::vector<std::string> out;
    for (long i = 0; i < x->length; i++) out.push_back(x->value.Char[i]);
    return out;
  }
};

TEST_F(PmatchTest, PartialMatching) {
  using V = std::vector<s_int>;
  // "me" begins both table entries, so the match is ambiguous and gives 0, while "mea" fits "mean"
  // alone.
  EXPECT_EQ(pmatch({"me"}, {"mean", "median"}), V{0});
  EXPECT_EQ(pmatch({"mea"}, {"mean", "median"}), V{1});
  // An exact match uses up its entry. Once "mean" has taken entry 1, "me" has a single candidate
  // left and gets 2. The next case reverses the inputs and still gives "me" 2, so exact matches
  // must be settled before partial ones.
  EXPECT_EQ(pmatch({"mean", "me"}, {"mean", "median"}), (V{1, 2}));
  EXPECT_EQ(pmatch({"me", "mean"}, {"mean", "median"}), (V{2, 1}));
  // Empty and null inputs match nothing, even though the table itself has an empty entry.
  EXPECT_EQ(pmatch({"", nullptr, "x"}, {"", "x"}), (V{0, 0, 2}));
  // A table entry is given out once, so the second "a" finds nothing left.
  EXPECT_EQ(pmatch({"a", "a"}, {"a"}), (V{1, 0}));
}

TEST_F(PmatchTest, Substrings) {
  using V = std::vector<std::string>;
  s_object *x = chr({"abcdef"}, ev);
  // Positions count from 1 and the stop is included: 2 to 4 of "abcdef" is "bcd". The following
  // cases clamp a range that is too wide and give empty text for a reversed range or a missing
  // start.
  EXPECT_EQ(strs(s_substring_get(x, ints({2}, ev), ints({4}, ev))), V{"bcd"});
  EXPECT_EQ(strs(s_substring_get(x, ints({0}, ev), ints({100}, ev))), V{"abcdef"});
  EXPECT_EQ(strs(s_substring_get(x, ints({5}, ev), ints({2}, ev))), V{""});
  EXPECT_EQ(strs(s_substring_get(x, ints({S_INT_NA}, ev), ints({2}, ev))), V{""});
  // The longest argument sets the result length and the others are recycled. The stops become 1,
  // 3, 1, giving the ranges 1-1, 2-3 and the reversed 3-1.
  EXPECT_EQ(strs(s_substring_get(x, ints({1, 2, 3}, ev), ints({1, 3}, ev))),
            (V{"a", "bc", ""}));
  // The whole replacement goes in, whatever the width of the range: two characters leave, three
  // enter, and the text grows from six to seven.
  EXPECT_EQ(strs(s_substring_repl(x, ints({2}, ev), ints({3}, ev), chr({"XYZ"}, ev))),
            V{"aXYZdef"});
  EXPECT_EQ(strs(s_substring_repl(chr({"ab", "cd", "ef"}, ev), ints({1}, ev), ints({1}, ev),
                                  chr({"1", "2"}, ev))),
            (V{"1b", "2d", "1f"}));
  EXPECT_EQ(strs(s_substring_get(chr({}, ev), ints({1}, ev), ints({1}, ev))), V{});
  // A two-column matrix of starts and stops.
  s_object *m = ints({1, 3, 2, 6}, ev);
  // Values are stored by columns, so the starts are 1 and 3 and the stops 2 and 6. The separate
  // stop argument is then left empty.
  s_object *dim = ints({2, 2}, ev);
  s_object *mm = structure(m, {{".Dim", dim}}, ev);
  EXPECT_EQ(strs(s_substring_get(chr({"abcdef"}, ev), mm, ints({}, ev))), (V{"ab", "cdef"}));

  char t0[] = "hello", t1[] = "hi";
  char *texts[] = {t0, t1};
  // s_substrs works through the texts array itself. The start -3 is clamped to the first
  // character, and a start of 3 lies beyond "hi", which leaves empty text.
  s_int first[] = {-3, 3}, last[] = {2, 9};
  s_substrs(texts, 2, first, last, ev);
  EXPECT_STREQ(texts[0], "he");
  EXPECT_STREQ(texts[1], "");
}

TEST_F(PmatchTest, Abbreviation) {
  EXPECT_STREQ(do_abbrev("International Business Machines", 8, 1, ev), "IntrnBsM");
  EXPECT_STREQ(do_abbrev("Abc", 5, 1, ev), "Abc");
  EXPECT_STREQ(do_abbrev("", 5, 1, ev), "");
  // Blanks go even when the text already fits: "a b" has three characters against a limit of five.
  EXPECT_STREQ(do_abbrev("a b", 5, 1, ev), "ab");
  // Without classes every non-blank byte is droppable except word starts.
  EXPECT_STREQ(do_abbrev("abcd efgh", 4, 0, ev), "abef");
  s_object *r = s_abb_names(chr({"alpha", "beta"}, ev), ints({3}, ev), lgl({1}, ev));
  EXPECT_EQ(strs(r), (std::vector<std::string>{"alp", "bet"}));
}

TEST_F(PmatchTest, ValidNames) {
  char a[] = "1x", b[] = " a b", c[] = "", d[] = "x$y", e[] = "ok.name2";
  char *texts[] = {a, b, c, d, e};
  s_int n = 5;
  make_names(texts, &n);
  EXPECT_STREQ(texts[0], "X1x");
  EXPECT_STREQ(texts[1], "a.b");
  EXPECT_STREQ(texts[2], "X");
  EXPECT_STREQ(texts[3], "x.y");
  EXPECT_STREQ(texts[4], "ok.name2");
  s_int neg = -1;
  EXPECT_EQ(error_of([&] { make_names(texts, &neg); }), "invalid number of strings (-1)");
  char *bad[] = {a, nullptr};
  s_int two = 2;
  // The position in the message counts from 1, so the null at index 1 is reported as string 2.
  EXPECT_EQ(error_of([&] { make_names(bad, &two); }), "zero pointer to string number 2");
}

}  // namespace
