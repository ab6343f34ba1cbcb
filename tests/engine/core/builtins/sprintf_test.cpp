// sprintf: recycling, special values as words, '*' fields, refusals and
// results longer than any fixed buffer.  Expected strings follow the C
// formatted-output rules, worked out by hand.
#include "core/builtins/sprintf.h"

#include "builtin_util.h"

namespace {

using namespace bt;
using V = std::vector<std::string>;

// Checks S_sprintf from the outside: each case builds the format and its values as engine objects,
// wraps them in an argument list and compares the outcome as text. run() collects a character
// result into strings, one per element, while err() returns the message of a call expected to
// fail. Both use the fixture's evaluator, which the builders are also given.
struct SprintfTest : testing::Test {
  s_evaluator *ev = engine();
  Frame frame{ev};
  V run(std::initializer_list<s_object *> a) {
    s_object *r = S_sprintf(nullptr, args(a, ev), ev);
    EXPECT_EQ(r->mode, S_MODE_CHARACTER);
    V out;
    for (long i = 0; i < r->length; i++) out.push_back(r->value.Char[i]);
    return out;
  }
  std::string err(std::initializer_list<s_object *> a) {
    return error_of([&] { S_sprintf(nullptr, args(a, ev), ev); });
  }
};

TEST_F(SprintfTest, SpecialValues) {
  // NA keeps the field width of 5 but not the precision, so it comes out as three spaces and the
  // word.
  EXPECT_EQ(run({chr({"%5.1f"}, ev), num({3.14159, dna()}, ev)}), (V{"  3.1", "   NA"}));
  EXPECT_EQ(run({chr({"%-6.2e"}, ev), num({-INFINITY}, ev)}), V{"-Inf  "});
  EXPECT_EQ(run({chr({"%+d"}, ev), ints({S_INT_NA}, ev)}), V{"NA"});
  // The 0 flag does not reach the words: they are filled to width 5 with spaces.
  EXPECT_EQ(run({chr({"%05.1f|"}, ev), num({NAN, INFINITY}, ev)}), (V{"  NaN|", "  Inf|"}));
  EXPECT_EQ(run({chr({"%d"}, ev), lgl({1, S_INT_NA}, ev)}), (V{"1", "NA"}));
  EXPECT_EQ(run({chr({"%*.*f"}, ev), ints({6}, ev), ints({2}, ev), num({dna()}, ev)}), V{"    NA"});
}

TEST_F(SprintfTest, RecyclingAndFields) {
  // Formats recycle as values do: the third value goes back to the first format and gives a3.
  EXPECT_EQ(run({chr({"a%d", "b%d"}, ev), ints({1, 2, 3}, ev)}), (V{"a1", "b2", "a3"}));
  // A zero-length value or format gives a zero-length result, whatever the length of the other.
  EXPECT_EQ(run({chr({"%d"}, ev), ints({}, ev)}), V{});
  EXPECT_EQ(run({chr({}, ev), ints({1}, ev)}), V{});
  EXPECT_EQ(run({chr({"%*d"}, ev), ints({4}, ev), ints({7}, ev)}), V{"   7"});
  // A negative '*' width left-justifies in its absolute value, here 4.
  EXPECT_EQ(run({chr({"%*d|"}, ev), ints({-4}, ev), ints({7}, ev)}), V{"7   |"});
  EXPECT_EQ(run({chr({"%*.*f"}, ev), ints({7}, ev), ints({2}, ev), num({3.14159}, ev)}),
            V{"   3.14"});
  EXPECT_EQ(run({chr({"%d%%"}, ev), ints({5}, ev)}), V{"5%"});
  EXPECT_EQ(run({chr({"100%% sure"}, ev)}), V{"100% sure"});
  EXPECT_EQ(run({chr({"%d"}, ev), ints({1}, ev), ints({2}, ev)}), V{"1"});
  // Plain %d keeps the low 32 bits, so 2^32 + 5 prints as 5; %ld keeps the whole value, and %hd
  // only 16 bits, so 65537 gives 1.
  EXPECT_EQ(run({chr({"%d"}, ev), ints({(s_int{1} << 32) + 5}, ev)}), V{"5"});
  EXPECT_EQ(run({chr({"%ld"}, ev), ints({(s_int{1} << 32) + 5}, ev)}), V{"4294967301"});
  EXPECT_EQ(run({chr({"%hd"}, ev), ints({65537}, ev)}), V{"1"});
  EXPECT_EQ(run({chr({"%s and %s"}, ev), chr({"x"}, ev), num({2.5}, ev)}), V{"x and 2.5"});
  EXPECT_EQ(run({chr({"%5s|%-3s|"}, ev), chr({"ab"}, ev), chr({"c"}, ev)}), V{"   ab|c  |"});
  // %c takes character codes: 72 is H and 105 is i.
  EXPECT_EQ(run({chr({"%c%c"}, ev), ints({72}, ev), ints({105}, ev)}), V{"Hi"});
  EXPECT_EQ(run({chr({"%x %o %X"}, ev), ints({255}, ev), ints({8}, ev), ints({171}, ev)}),
            V{"ff 10 AB"});
  // Integers from doubles, numbers from integers.
  EXPECT_EQ(run({chr({"%d %.2f"}, ev), num({42.9}, ev), ints({3}, ev)}), V{"42 3.00"});
}

TEST_F(SprintfTest, LongResults) {
  V r = run({chr({"%f"}, ev), num({1e300}, ev)});
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].size(), 301u + 7u);  // 301 digits, ".000000"
  EXPECT_EQ(r[0].substr(0, 2), "10");
  std::string big(10000, 'x');
  r = run({chr({"<%s>"}, ev), chr({big.c_str()}, ev)});
  EXPECT_EQ(r[0], "<" + big + ">");
  // Here the length comes from the '*' argument: 8999 spaces and one digit.
  r = run({chr({"%*d"}, ev), ints({9000}, ev), ints({1}, ev)});
  EXPECT_EQ(r[0].size(), 9000u);
}

TEST_F(SprintfTest, Refusals) {
  EXPECT_EQ(err({}), "Need one argument to S_sprintf, got 0");
  EXPECT_EQ(err({chr({"%*.*.*f"}, ev), ints({1}, ev)}), "At most 2 '*'s allowed in one %format (%*.*.*f)");
  EXPECT_EQ(err({chr({"%n"}, ev), ints({1}, ev)}), "Cannot deal with %n format specifier");
  EXPECT_EQ(err({chr({"%1$d"}, ev), ints({1}, ev)}), "Cannot deal with <number>$ in format specifier");
  EXPECT_EQ(err({chr({"%k"}, ev), ints({1}, ev)}), "Bad format type, 'k', in '%k'");
  // The string ends where the conversion letter is due, so the type is reported as empty.
  EXPECT_EQ(err({chr({"abc%"}, ev), ints({1}, ev)}), "Bad format type, '', in 'abc%'");
  EXPECT_EQ(err({chr({"%d %d"}, ev), ints({1}, ev)}), "Not enough arguments to match %'s in format");
  // The inner args() makes the value itself a list.
  EXPECT_EQ(err({chr({"%d"}, ev), args({ints({1}, ev)}, ev)}),
            "sprintf cannot deal with this mode of data (list)");
  EXPECT_EQ(err({chr({"%wd"}, ev), ints({1}, ev)}), "Bad length modifier 'w' in '%wd'");
  EXPECT_EQ(err({chr({"%ls"}, ev), chr({"a"}, ev)}), "Bad length modifier 'l' in '%ls'");
  // After one precision, a second '.' is read as the conversion letter.
  EXPECT_EQ(err({chr({"%1.2.3f"}, ev), num({1}, ev)}), "Bad format type, '.', in '%1.2.3f'");
  // An NA value prints as a word, but an NA width is an error.
  EXPECT_EQ(err({chr({"%*d"}, ev), ints({S_INT_NA}, ev), ints({1}, ev)}),
            "NA given for a '*' width or precision in '%*d'");
}

}  // namespace
