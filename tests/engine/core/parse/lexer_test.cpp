// Token lists of both lexers: rules, look-ahead, newlines, strings, numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <unistd.h>

#include "core/evaluator/errors.h"
#include "core/parse/driver.h"
#include "core/parse/input.h"
#include "core/parse/lexer.h"
#include "parse_util.h"

using namespace parse_test;

namespace {
std::vector<int> V(std::initializer_list<int> l) { return std::vector<int>(l); }
}  // namespace

TEST(Lexer, DoubleBracketsOnlyWhenExpected) {
  EXPECT_EQ(tokens_of("a[[1]]\n"), V({257, 304, 259, 306, 0}));
  EXPECT_EQ(tokens_of("a[b[1]]\n"), V({257, 263, 257, 263, 259, 264, 264, 0}));
}

TEST(Lexer, OperatorTexts) {
  auto t = lex_all("a ** b && c\n");
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[1].tok, 273);
  EXPECT_EQ(t[1].text, "^");
  EXPECT_EQ(t[3].tok, 277);
  EXPECT_EQ(t[3].text, "&&");
  testing::internal::CaptureStderr();
  auto u = lex_all("a_b\n");
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(u.size(), 4u);
  EXPECT_EQ(u[0].text, "a");
  EXPECT_EQ(u[1].tok, 279);
  EXPECT_EQ(u[2].text, "b");
  EXPECT_NE(err.find("Use of underscore, '_', for assignment is deprecated"), std::string::npos);
}

TEST(Lexer, LongestMatchAndTies) {
  // table of inputs and the token numbers they give
  struct {
    const char *in;
    std::vector<int> toks;
  } cases[] = {
      {"a<-b\n", {257, 279, 257, 0}},      {"a<<-b\n", {257, 312, 257, 0}},
      {"a< -b\n", {257, 276, 270, 257, 0}}, {"a->b\n", {257, 280, 257, 0}},
      {"a<=b\n", {257, 276, 257, 0}},      {"a!=b\n", {257, 276, 257, 0}},
      {"a==b\n", {257, 276, 257, 0}},      {"a=b\n", {257, 278, 257, 0}},
      {"a%in%b\n", {257, 281, 257, 0}},    {"a::b\n", {257, 323, 257, 0}},
      {"a:::b\n", {257, 324, 257, 0}},     {"a:b\n", {257, 269, 257, 0}},
      {".5\n", {259, 0}},                  {".5x\n", {257, 0}},
      {"...\n", {257, 0}},                 {"1e\n", {259, 257, 0}},
      {"x$y@z\n", {257, 275, 257, 282, 257, 0}}, {"~a\n", {318, 257, 0}},
      {"a %% b\n", {257, 281, 257, 0}},    {"a % b\n", {257, 305, 257, 0}},
      {"formula\n", {257, 0}},             {"a in b\n", {257, 291, 257, 0}},
  };
  for (auto &c : cases) EXPECT_EQ(tokens_of(c.in), c.toks) << c.in;
}

TEST(Lexer, KeywordAfterNameIsAName) {
  auto t = lex_all("x if\n");
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[1].tok, 257);
  EXPECT_EQ(t[1].text, "if");
  EXPECT_EQ(tokens_of("x else\n"), V({257, 285, 296, 0}));  // "else" cannot end a line
}

TEST(Lexer, NewlineDecisions) {
  // an if head continues on the next line; its statement ends at level 0
  EXPECT_EQ(tokens_of("if (a)\nb\n"), V({284, 261, 257, 262, 257, 0}));
  // an open call continues without a separator
  EXPECT_EQ(tokens_of("f(a,\nb)\n"), V({257, 261, 257, 267, 257, 262, 0}));
  // inside braces a newline after a complete statement is a separator
  auto t = lex_all("{a\nb}\n");
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[2].tok, 287);
  EXPECT_EQ(t[2].text, ";");
  // after an operator the expression continues
  EXPECT_EQ(tokens_of("x <- 1 +\n2\n"), V({257, 279, 259, 270, 259, 0}));
}

TEST(Lexer, ContinuationAsksForMoreInput) {
  s_evaluator *ev = engine();
  parse_source src;
  src.add_text("x <- 1 +\n");
  parse_source *prev = parse_get_source();
  parse_set_source(&src);
  Slexinit(ev);
  EXPECT_EQ(get_token_list(0, 0, ev), 308);
  parse_set_source(prev);
  src = parse_source();
  src.add_text("x <- 1\n");
  parse_set_source(&src);
  Slexinit(ev);
  EXPECT_EQ(get_token_list(0, 0, ev), 0);
  parse_set_source(prev);
}

TEST(Lexer, PromptsPrimaryThenContinuation) {
  std::vector<std::string> prompts;
  parse_source src;
  src.add_text("x <- 1 +\n2\n");
  src.interactive = true;
  src.reader_data = &prompts;
  src.prompt_hook = [](void *d, const char *text) { static_cast<std::vector<std::string> *>(d)->push_back(text); };
  parse_source_exprs(src, 1, engine());
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[0], "> ");
  EXPECT_EQ(prompts[1], "+ ");
}

TEST(Lexer, StringGoingOnShowsOnlyItsOwnPrompt) {
  // The line after a newline inside a string is asked for by "Continue
  // string: " alone, also when the string is the first token.
  std::vector<std::string> prompts;
  parse_source src;
  src.add_text("\"a\nb\"\n");
  src.interactive = true;
  src.reader_data = &prompts;
  src.prompt_hook = [](void *d, const char *text) { static_cast<std::vector<std::string> *>(d)->push_back(text); };
  s_object *e = parse_source_exprs(src, 1, engine());
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[0], "> ");
  EXPECT_EQ(prompts[1], "Continue string: ");
  ASSERT_EQ(e->length, 1);
  EXPECT_STREQ(e->value.tree[0]->value.Char[0], "a\nb");
}

TEST(Lexer, SemicolonAtTopLevelEndsTheParse) {
  s_object *e = parse_text("x <- 1; y <- 2\n", 1, engine());
  ASSERT_EQ(e->length, 1);
  EXPECT_EQ(show(e->value.tree[0]), "(279 x i:1)");
  s_object *all = parse_text("x <- 1; y <- 2\n", -1, engine());
  ASSERT_EQ(all->length, 2);
  EXPECT_EQ(show(all->value.tree[1]), "(279 y i:2)");
}

TEST(Lexer, Numbers) {
  EXPECT_EQ(show(parse1("123\n")), "i:123");
  EXPECT_EQ(show(parse1("123L\n")), "i:123");
  EXPECT_EQ(show(parse1("1e3L\n")), "i:1000");
  testing::internal::CaptureStderr();
  EXPECT_EQ(show(parse1("1.5L\n")), "d:1.5");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("L follows a non-integral number '1.5' (perhaps too big); parsed as floating point"),
            std::string::npos);
  EXPECT_EQ(show(parse1("2i\n")), "c:0+2i");
  EXPECT_EQ(show(parse1("1e3\n")), "d:1000");
  EXPECT_EQ(show(parse1("1d3\n")), "d:1000");
  EXPECT_EQ(show(parse1("1.\n")), "d:1");
  EXPECT_EQ(show(parse1(".25\n")), "d:0.25");
  // too big for a 64-bit integer: numeric
  EXPECT_EQ(show(parse1("99999999999999999999\n")), "d:1e+20");
}

TEST(Lexer, Strings) {
  EXPECT_EQ(show(parse1("\"\\101\\t\\\"\"\n")), "s:\"A\t\"\"");
  EXPECT_EQ(show(parse1("'it\\'s'\n")), "s:\"it's\"");
  testing::internal::CaptureStderr();
  EXPECT_EQ(show(parse1("\"\\x\"\n")), "s:\"x\"");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("The initial backslash is ignored in \\x -- not a recognized escape sequence.  Use \\\\ to make a backslash"),
            std::string::npos);
  // a string runs across lines with its newline kept
  EXPECT_EQ(show(parse1("\"a\nb\"\n")), "s:\"a\nb\"");
  // backquotes make a name
  EXPECT_EQ(show(parse1("`a b`\n")), "a b");
}

TEST(Lexer, ShellEscapeAtStart) {
  auto t = lex_all("!ls -l\n");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].tok, 295);
  EXPECT_EQ(t[0].text, "ls -l");
  EXPECT_EQ(show(parse1("!ls\n")), "(300 .System s:\"ls\")");
  EXPECT_EQ(tokens_of("!a\n"), V({295, 0}));
  EXPECT_EQ(tokens_of("x & !a\n"), V({257, 277, 268, 257, 0}));
}

TEST(Lexer, KeptComments) {
  auto t = lex_all("{a;\n# note\nb}\n");
  // {  a  ;  (comment)  b  }  end
  ASSERT_EQ(t.size(), 7u);
  EXPECT_EQ(t[3].tok, 314);
  int n;
  const lex_token *rec = lex_tokens(&n);
  (void)rec;
  s_object *tree = parse1("{a;\n# note\nb}\n");
  EXPECT_EQ(show(tree), "(265 a (314 s:\"\n# note\" b))");
}

TEST(Lexer, UnbalancedReports) {
  std::string r = parse_error_of(")\n");
  EXPECT_NE(r.find("No opening parenthesis"), std::string::npos) << r;
  EXPECT_EQ(r.substr(r.size() - std::string("on input line 1").size()), "on input line 1") << r;
  r = parse_error_of("f(a]\n");
  EXPECT_NE(r.find("Unbalanced parentheses, expected \")\""), std::string::npos) << r;
  r = parse_error_of("x <- 1 2\n");
  EXPECT_EQ(r, "Syntax error: illegal literal (\"2\") after \"1\" on input line 1");
  r = parse_error_of("a\nb <-\n");
  EXPECT_EQ(r, "Unexpected end of file after \"<-\" on input line 3");
  r = parse_error_of("x # \x01\n y $ \x01\n");
  EXPECT_EQ(r, "Syntax error: illegal unknown expression (\"\\001\") after \"$\" on input line 2");
}

// A character no rule knows ends its statement at the newline after it, as
// a name would: the statement is an error whatever follows, and the next
// line is read on its own (it used to be taken into the failing statement).
TEST(Lexer, UnknownCharacterEndsItsLine) {
  struct {
    const char *in;
    std::vector<int> toks;
  } cases[] = {
      {"\x10\n2\n", {305, 0}},
      {"x <- 1\x10\n2\n", {257, 279, 259, 305, 0}},
      {"1 + 1\\\n2\n", {259, 270, 259, 305, 0}},  // a line ending in a backslash
      {"x\x7f\n2\n", {257, 305, 0}},
      {"\x80\n2\n", {305, 0}},
      {"a % b\n2\n", {257, 305, 257, 0}},
      {"x %\n2\n", {257, 305, 0}},
      // inside braces the newline separates statements, as after a name
      {"{1\x01\n2}\n", {265, 259, 305, 287, 259, 266, 0}},
      // inside parentheses the newline is ignored, as after any token
      {"f(\x01\n2)\n", {257, 261, 305, 259, 262, 0}},
      // outside brackets a "," or an "in" cannot be followed by anything
      // that makes a statement; inside them the newline is ignored
      {"x <- 1,\n2\n", {257, 279, 259, 267, 0}},
      {"x in\n2\n", {257, 291, 0}},
      {"f(1,\n2)\n", {257, 261, 259, 267, 259, 262, 0}},
      {"for (i in\nx) i\n", {290, 261, 257, 291, 257, 262, 257, 0}},
      {"{1,\n2}\n", {265, 259, 267, 259, 266, 0}},
  };
  for (long which : {0L, 1L}) {
    which_lexer lexer(which);
    for (auto &c : cases) EXPECT_EQ(tokens_of(c.in), c.toks) << which << ": " << c.in;
  }
  // the report names the character and its own line
  EXPECT_EQ(parse_error_of("\x10\n2+2\n"), "Syntax error: illegal unknown expression (\"\\020\") on input line 1");
  EXPECT_EQ(parse_error_of("x <- 1\n\x10\n2+2\n"),
            "Syntax error: illegal unknown expression (\"\\020\") on input line 2");
  EXPECT_EQ(parse_error_of("x <- c(1, 2),\n2+2\n"), "Syntax error: illegal \",\" after \")\" on input line 1");
  EXPECT_EQ(parse_error_of("y <- 1 + 1\\\n2+2\n"),
            "Syntax error: illegal unknown expression (\"\\\\\") after \"1\" on input line 1");
}

// The readers end a line at a NUL byte and leave the NUL before its
// newline: a statement complete outside every bracket ends there; any
// other is an error on that line, named "\000".
TEST(Lexer, LineCutAtNul) {
  s_evaluator *ev = engine();
  auto lex_lines = [&](std::vector<std::string> lines) {
    parse_source src;
    src.lines = std::move(lines);
    parse_source *prev = parse_get_source();
    parse_set_source(&src);
    Slexinit(ev);
    for (int keep = 0;; keep++)
      if (get_token_list(1, keep, ev) == 0) break;
    int n;
    const lex_token *t = lex_tokens(&n);
    std::vector<int> out;
    for (int i = 0; i < n; i++) out.push_back(t[i].token);
    parse_set_source(prev);
    return out;
  };
  using namespace std::string_literals;
  EXPECT_EQ(lex_lines({"x <- 1\0\n"s, "2\n"}), V({257, 279, 259, 0}));
  EXPECT_EQ(lex_lines({"\0\n"s, "2\n"}), V({0}));
  EXPECT_EQ(lex_lines({"1 +\0\n"s, "2\n"}), V({259, 270, 305, 0}));
  EXPECT_EQ(lex_lines({"{1\0\n"s, "2}\n"}), V({265, 259, 305, 287, 259, 266, 0}));
  EXPECT_EQ(lex_lines({"x <- \"ab\0\n"s, "2\n"}), V({257, 279, 258, 0}));  // a string ends at a NUL
  parse_source src;
  src.lines = {"1 +\0\n"s, "2\n"};
  try {
    parse_source_exprs(src, -1, ev);
    ADD_FAILURE() << "no error";
  } catch (const s_unwind &) {
    EXPECT_EQ(lex_error_report(), "Syntax error: illegal unknown expression (\"\\000\") after \"+\" on input line 1");
  }
}

TEST(SecondLexer, RulesThatDiffer) {
  which_lexer second(1);
  auto t = lex_all("x_y\n");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].text, "x_y");
  EXPECT_EQ(show(parse1("_\n")), "_");
  EXPECT_EQ(show(parse1("1\n")), "d:1");
  EXPECT_EQ(show(parse1("1L\n")), "i:1");
  EXPECT_EQ(show(parse1("0x1F\n")), "d:31");
  EXPECT_EQ(show(parse1("0x10L\n")), "i:16");
  EXPECT_EQ(show(parse1("0xFi\n")), "c:0+15i");
  EXPECT_EQ(show(parse1("0x1p-2\n")), "d:0.25");
  EXPECT_EQ(show(parse1("0x1P3\n")), "d:8");
  EXPECT_EQ(tokens_of("0x\n"), V({259, 257, 0}));
  EXPECT_EQ(tokens_of("0x1.8p3\n"), V({259, 257, 0}));  // 0x1 and the name .8p3
  EXPECT_EQ(tokens_of("a && b || c & d | e\n"), V({257, 325, 257, 326, 257, 325, 257, 326, 257, 0}));
  EXPECT_EQ(show(parse1("a && b || c\n")), "(300 || (300 && a b) c)");
  EXPECT_EQ(show(parse1("a || b && c\n")), "(300 || a (300 && b c))");
  EXPECT_EQ(show(parse1("y <- !a & b\n")), "(279 y (300 & (300 ! a) b))");
  testing::internal::CaptureStderr();
  EXPECT_EQ(show(parse1("0x1p-2L\n")), "d:0.25");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("L follows a non-integral hexadecimal number '0x1p-2' (perhaps too big); parsed as floating point"),
            std::string::npos);
  std::string r = parse_error_of(")\n");
  EXPECT_NE(r.find("No opening parenthesis"), std::string::npos);
}

TEST(SecondLexer, SelectedByEnvironmentOrSetter) {
  long w = -1;
  S_set_which_parser(&w);
  long first = w;
  w = 1;
  S_set_which_parser(&w);
  EXPECT_EQ(w, first);
  w = 0;
  S_set_which_parser(&w);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(S_get_which_parser(), 0);
  w = first;
  S_set_which_parser(&w);
}

// S_PARSE_MODE is read once, on the first question: the test runs itself
// again with the variable set and checks the second lexer there.
TEST(SecondLexer, EnvironmentSelects) {
  if (const char *mode = std::getenv("S_PARSE_MODE")) {
    EXPECT_EQ(S_get_which_parser(), 1) << mode;
    EXPECT_EQ(show(parse1("0x1p-2\n")), "d:0.25");
    EXPECT_EQ(show(parse1("x_y\n")), "x_y");
    return;
  }
  std::string cmd = "S_PARSE_MODE=r /proc/" + std::to_string(getpid()) +
                    "/exe --gtest_filter=SecondLexer.EnvironmentSelects > /dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST(Lexer, OverlongTokenIsAnError) {
  // the error names the line, as a syntax error does; 8191 characters fit
  std::string name(9000, 'a');
  struct {
    std::string in;
    const char *msg;  // null: parses
  } cases[] = {
      {name + "\n", "token too large, exceeds YYLMAX on input line 1"},
      {"x <- 1\ny <- 2 +\n" + name + "\n", "token too large, exceeds YYLMAX on input line 3"},
      {std::string(8191, 'b') + "\n", nullptr},
      {std::string(8192, 'b') + "\n", "token too large, exceeds YYLMAX on input line 1"},
      {"1\n" + std::string(8191, '7') + "\n", nullptr},
      {"1\n" + std::string(100000, '7') + "\n", "token too large, exceeds YYLMAX on input line 2"},
      {"1\n2 + 1." + std::string(100000, '7') + "\n", "token too large, exceeds YYLMAX on input line 2"},
      {"a %" + std::string(9000, 'o') + "% b\n", "token too large, exceeds YYLMAX on input line 1"},
  };
  for (long which : {0L, 1L}) {
    which_lexer lexer(which);
    for (auto &c : cases) {
      try {
        parse_text(c.in.c_str(), -1, engine());
        EXPECT_EQ(c.msg, nullptr) << which << ": " << c.in.substr(0, 20);
      } catch (const s_unwind &) {
        char *msg = get_last_message(nullptr);
        if (c.msg) EXPECT_STREQ(msg, c.msg) << which;
        else ADD_FAILURE() << which << ": " << msg;
        free(msg);
      }
    }
  }
  // a long string is no single match and reads whole
  std::string s(20000, 's');
  EXPECT_EQ(parse1(("\"" + s + "\"\n").c_str())->value.Char[0], s);
  // the lexer is sound again afterwards
  EXPECT_EQ(show(parse1("x + 1\n")), "(300 + x i:1)");
}

// A UTF-8 character that holds a byte no rule takes (the letters are code
// page 1252's) is one unknown token, so the report names it whole, as
// typed, with its code point; a character of letters only stays in its
// name, and Latin-1 text keeps its letters.
TEST(Lexer, Utf8CharacterIsNamedWhole) {
  struct {
    const char *in;
    std::vector<std::string> texts;
  } cases[] = {
      {"x <- \xe2\x80\x9c" "a\n", {"x", "<-", "\xe2\x80\x9c", "a", "\n"}},
      {"caf\xc3\xa9 <- 1\n", {"caf", "\xc3\xa9", "<-", "1", "\n"}},
      {"1\xc2\xa0\n", {"1", "\xc2\xa0", "\n"}},
      {"x\xef\xbb\xbfy\n", {"x", "\xef\xbb\xbf", "y", "\n"}},
      {"\xf0\x9f\x98\x80\n", {"\xf0\x9f\x98\x80", "\n"}},
      {"\xd7\x90 + 1\n", {"\xd7\x90", "+", "1", "\n"}},  // (its first byte is no letter)
      {".a\xe2\x80\x93\n", {".a", "\xe2\x80\x93", "\n"}},
      // all bytes letters (U+00CA): one name
      {"\xc3\x8a <- 1\n", {"\xc3\x8a", "<-", "1", "\n"}},
      // Latin-1 "café": the e-acute is a letter
      {"caf\xe9\n", {"caf\xe9", "\n"}},
      // not well-formed: an overlong form, a surrogate, a cut character
      {"a\xc0\xaf\n", {"a\xc0", "\xaf", "\n"}},
      {"a\xed\xa0\x80\n", {"a\xed", "\xa0", "\x80", "\n"}},
      {"a\xe2\x80\n", {"a\xe2", "\x80", "\n"}},
  };
  for (long which : {0L, 1L}) {
    which_lexer lexer(which);
    for (auto &c : cases) {
      std::vector<std::string> got;
      for (auto &t : lex_all(c.in)) got.push_back(t.text);
      EXPECT_EQ(got, c.texts) << which << ": " << c.in;
    }
  }
  EXPECT_EQ(parse_error_of("x <- \xe2\x80\x9c" "a\xe2\x80\x9d\n"),
            "Syntax error: illegal unknown expression (\"\xe2\x80\x9c\", U+201C) after \"<-\" on input line 1");
  EXPECT_EQ(parse_error_of("caf\xc3\xa9 <- 1\n"),
            "Syntax error: illegal unknown expression (\"\xc3\xa9\", U+00E9) after \"caf\" on input line 1");
  EXPECT_EQ(parse_error_of("y <- 1\n\xf0\x9f\x98\x80\n"),
            "Syntax error: illegal unknown expression (\"\xf0\x9f\x98\x80\", U+1F600) on input line 2");
  // a single byte is quoted as before
  EXPECT_EQ(parse_error_of("a\xe2\x80\n"), "Syntax error: illegal unknown expression (\"\\200\") after \"a\\342\" on input line 1");
}
