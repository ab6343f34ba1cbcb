// The syntax-bit regular-expression engine and grep over it.  Expected
// starts and lengths are worked out by hand from the backtracking order
// (alternatives left to right, repetitions longest first).
#include "core/builtins/regex_syntax.h"

#include <string>

#include "builtin_util.h"

namespace {

using namespace bt;

struct Hit {
  s_int start, length;
  bool operator==(const Hit &o) const { return start == o.start && length == o.length; }
};
std::ostream &operator<<(std::ostream &os, const Hit &h) { return os << h.start << "," << h.length; }

struct GrepTest : testing::Test {
  s_evaluator *ev = engine();
  Frame frame{ev};
  Hit grep(const char *pattern, const char *text, s_int syntax = 0, s_int icase = 0, s_int fixed = 0) {
    char *p[] = {const_cast<char *>(pattern)};
    std::string copy = text;
    char *t[] = {copy.data()};
    s_int n = 1, s = 0, l = 0;
    S_grep2(p, t, &n, &s, &l, &icase, &syntax, &fixed);
    return {s, l};
  }
  std::string compile_error(const char *pattern, int syntax = 0) {
    S_re_set_syntax(syntax);
    s_re_pattern_buffer b{};
    const char *e = S_re_compile_pattern(pattern, static_cast<int>(std::strlen(pattern)), &b);
    S_re_free_pattern(&b);
    return e ? e : "";
  }
};

TEST_F(GrepTest, BacktrackingOrder) {
  struct {
    const char *pattern, *text;
    s_int syntax;
    Hit hit;
  } table[] = {
      {"a\\|ab", "ab", 0, {1, 1}},        // first alternative first
      {"a*", "baaa", 0, {1, 0}},          // empty match at the start
      {"a*", "aaab", 0, {1, 3}},
      {"(a|b)+", "xxbab", 1, {3, 3}},
      {"(a|b)+", "x(a|b)))", 0, {2, 7}},  // literal parentheses and bar
      {"(a|b)+", "(a|b", 0, {-1, -1}},
      {"\\(a\\)\\1", "xaa", 0, {2, 2}},
      {"\\(x\\)*\\1", "ab", 0, {-1, -1}},  // register never set: the path fails
      {"*a", "b*a", 0, {2, 2}},
      {"[^a]", "a\n", 0, {2, 1}},
      {".", "\n", 0, {-1, -1}},
      {"\\w", "_a", 0, {2, 1}},
      {"\\W", "a_", 0, {2, 1}},
      {"a^*", "a^^", 0, {1, 2}},          // literal ^, repetition ignored
      {"^b", "ab", 0, {-1, -1}},
      {"^b", "a\nb", 0, {3, 1}},
      {"a$", "a\nb", 0, {1, 1}},
      {"x\\|^a", "ba\nab", 0, {4, 1}},
      {"\\<b", "ab b", 0, {4, 1}},
      {"b\\>", "bc b", 0, {4, 1}},
      {"\\bc", "abc c", 0, {5, 1}},
      {"\\Bc", "c abc", 0, {5, 1}},  // start and length from the one match
      {"[]a]*", "]a]b", 0, {1, 3}},
      {"[a-c-]+", "x-cab-", 0, {2, 5}},
      {"\\(ab\\)*c", "ababc", 0, {1, 5}},
      {"\\(a*\\)*b", "aab", 0, {1, 3}},   // a loop whose body can be empty ends
      {"a?b", "ab", 0, {1, 2}},
      {"a+", "baa", 0, {2, 2}},
      {"a\\+", "a++", 0, {1, 2}},
      {"a\\+", "aa", -4, {1, 2}},
      {"a+", "a+", -4, {1, 2}},
  };
  for (auto &t : table) EXPECT_EQ(grep(t.pattern, t.text, t.syntax), t.hit) << t.pattern << " in " << t.text;
  EXPECT_EQ(grep("(a)(x)?(b+)", "zabb", 1), (Hit{2, 3}));
}

TEST_F(GrepTest, SyntaxBits) {
  // Precedence of the anchors: without bit 8 "^a" or "b$", with it ^(a|b)$.
  EXPECT_EQ(grep("^a\\|b$", "xb", 0), (Hit{2, 1}));
  EXPECT_EQ(grep("^a\\|b$", "xb", -8), (Hit{-1, -1}));
  EXPECT_EQ(grep("^a\\|b$", "b", -8), (Hit{1, 1}));
  EXPECT_EQ(grep("^a\\|b$", "ab", -8), (Hit{-1, -1}));
  // A newline alternates under bit 16.
  EXPECT_EQ(grep("x\ny", "ay", -16), (Hit{2, 1}));
  // Escape sequences under bit 64.
  EXPECT_EQ(grep("\\x41\\t", "zA\t", -64), (Hit{2, 2}));
  EXPECT_EQ(grep("\\(a\\)\\v10", "aa", -64), (Hit{1, 2}));
  EXPECT_EQ(grep("[\\n]", "a\n", -64), (Hit{2, 1}));
  // Bit 128: the word operators are plain letters.
  EXPECT_EQ(grep("\\w", "w", -128), (Hit{1, 1}));
  EXPECT_EQ(grep("\\<", "<", -128), (Hit{1, 1}));
}

TEST_F(GrepTest, CompileErrors) {
  EXPECT_EQ(compile_error("\\0"), "Bad match register number");
  EXPECT_EQ(compile_error("*a", 32), "Badly placed special character");
  EXPECT_EQ(compile_error("a^b", 32), "Badly placed special character");
  EXPECT_EQ(compile_error("\\(a"), "Badly placed parenthesis");
  EXPECT_EQ(compile_error("a\\)"), "Badly placed parenthesis");
  EXPECT_EQ(compile_error("a\\"), "Regular expression ends prematurely");
  EXPECT_EQ(compile_error("[ab"), "Regular expression ends prematurely");
  EXPECT_EQ(compile_error("\\xg1", 64), "Bad hexadecimal number");
  EXPECT_EQ(compile_error("\\v1", 64), "Regular expression ends prematurely");
  EXPECT_EQ(compile_error("\\v11", 64), "Bad match register number");
  EXPECT_EQ(compile_error("\\va1", 64), "Bad match register number");
  std::string deep(100, '(');
  EXPECT_EQ(compile_error(deep.c_str(), 1), "Regular expression too complex");
  std::string alts;
  for (int k = 0; k < 101; k++) alts += "a|";
  alts += "a";
  EXPECT_EQ(compile_error(alts.c_str(), 3), "Regular expression too complex");
  std::string big(20000, 'a');  // 40,000 bytes of program: beyond 16-bit jumps
  EXPECT_EQ(compile_error(("(" + big + ")*").c_str(), 1), "Regular expression too complex");
  EXPECT_EQ(error_of([&] { grep("\\(a", "a"); }), "Cannot compile pattern: Badly placed parenthesis");
}

TEST_F(GrepTest, CaseFixedAndRegisters) {
  EXPECT_EQ(grep("A", "xa", 0, 1), (Hit{2, 1}));
  EXPECT_EQ(grep("[A-C]x", "zbX", 0, 1), (Hit{2, 2}));
  // Ignoring case keeps the escapes: \W still means a non-word character.
  EXPECT_EQ(grep("\\W", "ab-", 0, 1), (Hit{3, 1}));
  EXPECT_EQ(grep("b", "abcb", 0, 0, 1), (Hit{2, 1}));
  EXPECT_EQ(grep("", "abc", 0, 0, 1), (Hit{1, 0}));
  EXPECT_EQ(grep("B", "abcb", 0, 1, 1), (Hit{2, 1}));
  EXPECT_EQ(grep("z", "abc", 0, 0, 1), (Hit{-1, -1}));

  S_re_set_syntax(S_RE_NO_BK_PARENS | S_RE_NO_BK_VBAR);
  s_re_pattern_buffer b{};
  ASSERT_EQ(S_re_compile_pattern("(a)(x)?(b+)", 11, &b), nullptr);
  s_re_registers r;
  EXPECT_EQ(S_re_search(&b, "zabb", 4, 0, 4, &r), 1);
  EXPECT_EQ(r.start[0], 1);
  EXPECT_EQ(r.end[0], 4);
  EXPECT_EQ(r.start[1], 1);
  EXPECT_EQ(r.end[1], 2);
  EXPECT_EQ(r.start[2], -1);
  EXPECT_EQ(r.start[3], 2);
  EXPECT_EQ(r.end[3], 4);
  EXPECT_EQ(S_re_match_2(&b, "za", 2, "bb", 2, 1, nullptr, 4), 3);  // across both parts
  EXPECT_EQ(S_re_search(&b, "zabb", 4, 3, -3, nullptr), 1);         // searching backward
  S_re_free_pattern(&b);
  // Deep backtracking over a loop that keeps an alternative per pass.
  ASSERT_EQ(S_re_compile_pattern("(ab)*c", 6, &b), nullptr);
  std::string many;
  for (int k = 0; k < 5000; k++) many += "ab";
  EXPECT_EQ(S_re_match(&b, many.data(), static_cast<int>(many.size()), 0, nullptr), -2);
  S_re_free_pattern(&b);
  // A single-byte loop runs in constant stack however long the text.
  ASSERT_EQ(S_re_compile_pattern("a*b", 3, &b), nullptr);
  std::string as(100000, 'a');
  as += 'b';
  EXPECT_EQ(S_re_match(&b, as.data(), static_cast<int>(as.size()), 0, nullptr), 100001);
  S_re_free_pattern(&b);

  S_re_set_syntax(0);
  EXPECT_EQ(S_re_comp("b\\(c\\)"), nullptr);
  EXPECT_EQ(S_re_exec("abc"), 1);
  EXPECT_EQ(S_re_exec("acb"), 0);
  EXPECT_EQ(hex_char_to_decimal('f'), 15);
  EXPECT_EQ(hex_char_to_decimal('B'), 11);
  EXPECT_EQ(hex_char_to_decimal('g'), 16);
  s_int syn = 5;
  S_re_set_syntaxp(&syn);
  EXPECT_EQ(syn, 0);
  syn = 0;
  S_re_set_syntaxp(&syn);
  EXPECT_EQ(syn, 5);
}

}  // namespace
