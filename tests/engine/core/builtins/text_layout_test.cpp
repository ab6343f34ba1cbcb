// Labelled indentation, filling strings to a width and SGML escaping,
// worked out by hand.
#include "core/builtins/text_layout.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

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

// Runs one layout into a scratch file; gives what was written and the
// line count returned.
struct Indented {
  std::string text;
  long lines;
};

struct IndentTest : testing::Test {
  s_evaluator *ev = engine();
  Frame frame{ev};
  std::string path = "/tmp/vorel_indent_" + std::to_string(getpid());
  ~IndentTest() override { std::remove(path.c_str()); }
  std::string written() {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  Indented section(s_object *text, s_object *labels, s_int first, s_int width) {
    s_object *r = S_indentSection(text, labels, lgl({first}, ev), ints({width}, ev), chr({path.c_str()}, ev));
    return {written(), static_cast<long>(r->value.Long[0])};
  }
};

TEST_F(IndentTest, Section) {
  struct {
    std::initializer_list<const char *> text, labels;
    s_int first, width;
    const char *want;
    long lines;
  } cases[] = {
      // Lines break before the word that would pass column 20; every new
      // line begins with the label.
      {{"aaa bbb ccc ddd eee fff ggg hhh iii jjj"}, {"##"}, 1, 20,
       "##aaa bbb ccc ddd\n##eee fff ggg hhh\n##iii jjj", 3},
      // Without a first label no blank goes between pieces until a label
      // stands on the line; a doubled newline makes an empty line with no
      // label; the labels cycle by line breaks made.
      {{"one", "two", "x\ny", "p\n\nq"}, {"A:", "B:"}, 0, 20, "onetwox\nA:y p\n\nA:q", 4},
      {{"a", "b\nc", "d\ne"}, {"1>", "2>"}, 1, 20, "1>a b\n1>c d\n2>e", 3},
      // A tab label: eight blanks, one fewer per backspace after the newline.
      {{"ab\n\b\bcd"}, {"\t"}, 0, 80, "ab\n      cd", 2},
      {{"ab\ncd"}, {"\t"}, 0, 80, "ab\n        cd", 2},
      // A tab pads by 8 when the line is measured; it is written as is.
      {{"ab\tcdefg"}, {"> "}, 1, 12, "> ab\n> cdefg", 2},
      {{"ab\tcdefg"}, {"> "}, 1, 30, "> ab\tcdefg", 1},
      // A piece that begins with a blank gets no extra blank.
      {{"ab", " cd"}, {"> "}, 1, 30, "> ab cd", 1},
      {{"end\n"}, {"> "}, 1, 30, "> end\n", 1},
  };
  for (auto &c : cases) {
    Indented r = section(chr(c.text, ev), chr(c.labels, ev), c.first, c.width);
    EXPECT_EQ(r.text, c.want) << *c.text.begin();
    EXPECT_EQ(r.lines, c.lines) << *c.text.begin();
  }
}

TEST_F(IndentTest, SectionsAndErrors) {
  s_object *inner = args({chr({"c\nd"}, ev), chr({"e"}, ev)}, ev);
  s_object *sections = args({chr({"a b"}, ev), inner, ints({7}, ev)}, ev);
  s_object *r = S_indentSections(sections, chr({"> "}, ev), lgl({1}, ev), ints({20}, ev),
                                 chr({path.c_str()}, ev));
  EXPECT_EQ(written(), "> a b> c\n> d> e");  // one file holds every section
  EXPECT_EQ(r->value.Long[0], 4);
  s_object *none = alcvec(S_MODE_CHARACTER, 0, ev);
  EXPECT_EQ(error_of([&] { section(chr({"x"}, ev), none, 1, 20); }),
            "At least one label must be supplied. Use cat instead.");
  EXPECT_EQ(error_of([&] {
              S_indentSection(chr({"x"}, ev), chr({"> "}, ev), lgl({1}, ev), ints({20}, ev),
                              chr({"/nonexistent/dir/file"}, ev));
            }),
            "can't open \"/nonexistent/dir/file\" for writing");
}

// Output that cannot be written is an error, and the stream opened for it
// is closed on the way out.
TEST_F(IndentTest, WriteFailureClosesStream) {
  auto open_fds = [] {
    long n = 0;
    for (auto &e : std::filesystem::directory_iterator("/proc/self/fd")) (void)e, n++;
    return n;
  };
  long before = open_fds();
  EXPECT_EQ(error_of([&] {
              S_indentSection(chr({"some text"}, ev), chr({"> "}, ev), lgl({1}, ev), ints({20}, ev),
                              chr({"/dev/full"}, ev));
            }),
            "Error in formatted output");
  EXPECT_EQ(open_fds(), before);
}

}  // namespace
