// Filling strings to a width and SGML escaping, worked out by hand.
#include "core/builtins/text_layout.h"

#include "builtin_util.h"

namespace {

using namespace bt;

struct LayoutTest : testing::Test {
  s_evaluator *ev = engine();
  Frame frame{ev};
  std::string fill(std::initializer_list<const char *> x, s_int w) {
    return s_fill_strings(chr(x, ev), ints({w}, ev))->value.Char[0];
  }
};

TEST_F(LayoutTest, Fill) {
  EXPECT_EQ(fill({"abc def ghi"}, 5), "abc def\nghi");
  EXPECT_EQ(fill({"ab cd"}, 10), "ab cd");
  EXPECT_EQ(fill({"ab\ncd ef"}, 3), "ab\ncd ef");  // the blank ends at column 3, not past it
  EXPECT_EQ(fill({"ab\ncd ef"}, 2), "ab\ncd\nef");
  // The second string continues the first one's line.
  EXPECT_EQ(fill({"abc ", "def ghi"}, 5), "abc def\nghi");
  EXPECT_EQ(fill({"a   b"}, 2), "a  \nb");
  EXPECT_EQ(error_of([&] { fill({"a"}, 0); }), "need a positive width for breaking strings; got 0");
}

TEST_F(LayoutTest, Sgml) {
  s_object *x = chr({"<b>", "a < b", "x & <i>y</i>", "plain"}, ev);
  s_object *r = s_protect_sgml_symbols(x);
  ASSERT_NE(r, x);
  EXPECT_STREQ(r->value.Char[0], "<b>");
  EXPECT_STREQ(r->value.Char[1], "a &lt; b");
  EXPECT_STREQ(r->value.Char[2], "x &amp; &lt;i&gt;y&lt;/i&gt;");
  EXPECT_STREQ(r->value.Char[3], "plain");
  s_object *same = chr({"<b>bold</b>", "text"}, ev);
  EXPECT_EQ(s_protect_sgml_symbols(same), same);
  s_object *gt = s_protect_sgml_symbols(chr({"a > b", "<<x>"}, ev));
  EXPECT_STREQ(gt->value.Char[0], "a &gt; b");
  EXPECT_STREQ(gt->value.Char[1], "&lt;&lt;x&gt;");
}

}  // namespace
