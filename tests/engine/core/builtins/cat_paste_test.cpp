// cat and paste: separators, recycling, filling, labels and collapse, with
// expected outputs worked out by hand from the writing rules.
#include "core/builtins/cat_paste.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

#include "builtin_util.h"

namespace {

using namespace bt;

// Runs cat and paste through their built-in entry points and compares the exact text they produce.
// cat writes to a temporary file, which the fixture creates and removes and the helper reads back
// whole; paste returns a character vector, which is copied into strings. Both helpers append the
// control arguments after the values in a fixed order, so a test states just what it varies.
struct CatPasteTest : testing::Test {
  s_evaluator *ev = engine();
  Frame frame{ev};
  std::string path;
  CatPasteTest() {
    // The exit-action table that a running evaluator keeps per frame.
    if (!ev->_C_on_stop) {
      // Allocated permanently because the fixture's frame is already open: the table would
      // otherwise go with that frame while ev still pointed to it, and the null test would not
      // rebuild it.
      long old = set_alloc(S_FRAME_PERMANENT, ev);
      ev->_C_on_stop = alcvec(S_MODE_LIST, 32, ev);
      for (long i = 0; i < 32; i++) ev->_C_on_stop->value.tree[i] = S_void;
      set_alloc(old, ev);
    }
    // mkstemp writes the chosen name into its argument, so this must be a writable array and not a
    // string literal.
    char tmpl[] = "/tmp/vorel_cat_XXXXXX";
    int fd = mkstemp(tmpl);
    // Just the name is needed from here on, since S_cat is given the path and opens the file
    // itself.
    close(fd);
    path = tmpl;
  }
  ~CatPasteTest() override { unlink(path.c_str()); }
  // cat(values, file = path, sep, fill, labels, append) and what the file holds.
  std::string cat(std::initializer_list<s_object *> values, s_object *sep, s_object *fill,
                  s_object *labels = nullptr, bool append = false) {
    // Five slots follow the values: file, sep, fill, labels and append, in that order.
    s_object *a = alcvec(S_MODE_LIST, static_cast<long>(values.size()) + 5, ev);
    long i = 0;
    for (s_object *v : values) a->value.tree[i++] = v;
    // chr keeps the pointer, which stays valid because path is a member and isn't changed during
    // the test.
    a->value.tree[i++] = chr({path.c_str()}, ev);
    a->value.tree[i++] = sep;
    a->value.tree[i++] = fill;
    a->value.tree[i++] = labels ? labels : blt_in_NULL;
    a->value.tree[i++] = lgl({append}, ev);
    S_cat(nullptr, a, ev);
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> paste(std::initializer_list<s_object *> values, const char *sep,
                                 s_object *collapse = nullptr) {
    s_object *a = alcvec(S_MODE_LIST, static_cast<long>(values.size()) + 2, ev);
    long i = 0;
    for (s_object *v : values) a->value.tree[i++] = v;
    a->value.tree[i++] = chr({sep}, ev);
    // Without collapse the argument is NULL and the pasted elements stay separate; with it they
    // are joined into one string.
    a->value.tree[i++] = collapse ? collapse : blt_in_NULL;
    s_object *r = S_paste(nullptr, a, ev);
    EXPECT_EQ(r->mode, S_MODE_CHARACTER);
    std::vector<std::string> out;
    for (long j = 0; j < r->length; j++) out.push_back(r->value.Char[j]);
    return out;
  }
};

TEST_F(CatPasteTest, SeparatorsAndEmptyArguments) {
  // No separator follows the last value, except that a newline separator, as in the next check,
  // also ends the output.
  EXPECT_EQ(cat({ints({1, 2, 3}, ev)}, chr({" "}, ev), lgl({0}, ev)), "1 2 3");
  EXPECT_EQ(cat({ints({1, 2, 3}, ev)}, chr({"\n"}, ev), lgl({0}, ev)), "1\n2\n3\n");
  // Separators cycle; an empty last argument leaves the earlier separator written.
  EXPECT_EQ(cat({chr({"a", "b"}, ev), chr({"c"}, ev)}, chr({"+", "-"}, ev), lgl({0}, ev)), "a+b-c");
  EXPECT_EQ(cat({chr({"a"}, ev), chr({}, ev)}, chr({"+"}, ev), lgl({0}, ev)), "a+");
  // A NULL between values adds neither text nor a separator, unlike the empty last argument above.
  EXPECT_EQ(cat({chr({"a"}, ev), blt_in_NULL, chr({"b"}, ev)}, chr({","}, ev), lgl({0}, ev)), "a,b");
  // Appending keeps what was there.
  cat({chr({"x"}, ev)}, chr({" "}, ev), lgl({0}, ev));
  // The call before this one overwrote the file with "x". Appending puts "y" straight after it,
  // with no separator between the two calls.
  EXPECT_EQ(cat({chr({"y"}, ev)}, chr({" "}, ev), lgl({0}, ev), nullptr, true), "xy");
}

TEST_F(CatPasteTest, FillingAndLabels) {
  // Width 10: "1 " to "4 " fill columns 2..8; "5 " would pass 10.
  EXPECT_EQ(cat({ints({1, 2, 3, 4, 5, 6, 7}, ev)}, chr({" "}, ev), ints({10}, ev)),
            "1 2 3 4 5 \n6 7\n");
  // Filling ends the last line with a newline and no trailing separator, while a line broken by
  // filling keeps its separator before the newline.
  EXPECT_EQ(cat({ints({1, 2, 3}, ev)}, chr({" "}, ev), ints({10}, ev)), "1 2 3\n");
  // Labels start each line and cycle with every element.
  EXPECT_EQ(cat({chr({"aaa", "bbb", "ccc"}, ev)}, chr({" "}, ev), ints({8}, ev),
                chr({"L1", "L2"}, ev)),
            "L1 aaa \nL2 bbb \nL1 ccc\n");
}

TEST_F(CatPasteTest, Errors) {
  EXPECT_EQ(error_of([&] { cat({ints({1}, ev)}, num({1}, ev), lgl({0}, ev)); }),
            "sep must be character strings: got class \"numeric\"");
  // Built by hand because the cat helper passes its own temporary path, and these cases need other
  // file names.
  s_object *a = args({ints({1}, ev), chr({"|printer"}, ev), chr({" "}, ev), lgl({0}, ev),
                      blt_in_NULL, lgl({0}, ev)},
                     ev);
  EXPECT_EQ(error_of([&] { S_cat(nullptr, a, ev); }),
            "special file name \"|printer\" not understood");
  a = args({ints({1}, ev), chr({"/nonexistent-dir/x"}, ev), chr({" "}, ev), lgl({0}, ev),
            blt_in_NULL, lgl({0}, ev)},
           ev);
  EXPECT_EQ(error_of([&] { S_cat(nullptr, a, ev); }), "can't open for cat()");
}

TEST_F(CatPasteTest, Paste) {
  using V = std::vector<std::string>;
  // The shorter vector recycles, so the third element pairs 3 with "a" again.
  EXPECT_EQ(paste({ints({1, 2, 3}, ev), chr({"a", "b"}, ev)}, " "), (V{"1 a", "2 b", "3 a"}));
  // Beside longer arguments a zero-length one counts as an empty string, which leaves two
  // separators in a row. When all are empty, as in the next check, the result is empty too.
  EXPECT_EQ(paste({chr({"a"}, ev), chr({}, ev), chr({"b"}, ev)}, "-"), (V{"a--b"}));
  EXPECT_EQ(paste({chr({}, ev), chr({}, ev)}, "-"), V{});
  // Collapsing gives one string even when there is nothing to join.
  EXPECT_EQ(paste({chr({}, ev)}, "-", chr({"+"}, ev)), (V{""}));
  EXPECT_EQ(paste({chr({"a", "b", "c"}, ev)}, "-", chr({"+"}, ev)), (V{"a+b+c"}));
  EXPECT_EQ(paste({chr({"x"}, ev), num({1.5, 2}, ev)}, ""), (V{"x1.5", "x2"}));
  EXPECT_EQ(paste({lgl({1, S_INT_NA}, ev)}, ""), (V{"TRUE", "NA"}));
}

}  // namespace
