// Tree shapes of the grammar: calls, constants, assignments, braces,
// special interface calls and the precedence table.
#include <gtest/gtest.h>

#include "core/evaluator/errors.h"
#include "core/parse/deparse.h"
#include "core/parse/driver.h"
#include "core/parse/grammar.h"
#include "core/parse/lexer.h"
#include "core/parse/source.h"
#include "parse_util.h"

using namespace parse_test;

namespace {
// In the pictures a node opens with its mode number and then lists its children. Constants carry a
// type letter (i: for 3, d: for 1.5, c: for 2i, s: for a string), while names stand bare.
std::string P(const char *text) { return show(parse1(text)); }

// Returns what the parse writes to stderr and drops the tree; an empty string means the parse was
// silent.
std::string warning_of(const char *text) {
  testing::internal::CaptureStderr();
  parse1(text);
  return testing::internal::GetCapturedStderr();
}
}  // namespace

TEST(Grammar, Calls) {
  EXPECT_EQ(P("f()\n"), "(300 f)");
  // An omitted argument keeps its place as [299], so "a" remains the second argument.
  EXPECT_EQ(P("f(,a)\n"), "(300 f [299] a)");
  EXPECT_EQ(P("x[1,]\n"), "(300 [ x i:1 [299])");
  EXPECT_EQ(P("f(a=1, b)\n"), "(300 f a=i:1 b)");
  // Only a name or string can be a tag: x[1] is neither, so the "=" becomes an assignment node
  // passed as the argument.
  EXPECT_EQ(P("f(x[1]=2)\n"), "(300 f (278 (300 [ x i:1) i:2))");
  // A "..." among the arguments wraps the whole call in an outer node.
  EXPECT_EQ(P("f(...)\n"), "(311 (300 f ...))");
  EXPECT_EQ(P("f(a)(b)\n"), "(300 (300 f a) b)");
  EXPECT_EQ(P("x[[1]]\n"), "(300 [[ x i:1)");
  EXPECT_EQ(P("\"f\"(1)\n"), "(300 f i:1)");
  EXPECT_EQ(P("f(in = 1, function = 2)\n"), "(300 f in=i:1 function=i:2)");
  EXPECT_EQ(P("f(a = )\n"), "(300 f a=[299])");
}

TEST(Grammar, ConstantsAndSigns) {
  EXPECT_EQ(P("-3\n"), "i:-3");
  // A sign is folded into a number, but a string cannot be negated, so the call to "-" stays.
  EXPECT_EQ(P("-\"a\"\n"), "(300 - s:\"a\")");
  EXPECT_EQ(P("1-2i\n"), "c:1-2i");
  EXPECT_EQ(P("1+2i\n"), "c:1+2i");
  // With a name on the left there is nothing to fold: the subtraction stays and its right side is
  // the positive 2i. In "1-2i" both sides are constants and become one complex value.
  EXPECT_EQ(P("x-2i\n"), "(300 - x c:0+2i)");
  EXPECT_EQ(P("+2\n"), "i:2");
  EXPECT_EQ(P("-1.5\n"), "d:-1.5");
  // Folding happens twice: the inner sign gives -2, the outer one 2.
  EXPECT_EQ(P("- -2\n"), "i:2");
}

TEST(Grammar, NamesAndComponents) {
  EXPECT_EQ(P("`a b`\n"), "a b");
  // Names side by side join into one name with a blank, the same tree as the backquoted form.
  EXPECT_EQ(P("a b\n"), "a b");
  EXPECT_EQ(P("x$y\n"), "(300 $ x s:\"y\")");
  // After "$" and "@" the component is stored as a string, whether typed as a name or quoted; "::"
  // and ":::" keep names on both sides.
  EXPECT_EQ(P("x@\"y\"\n"), "(300 @ x s:\"y\")");
  EXPECT_EQ(P("x$y(1)\n"), "(300 (300 $ x s:\"y\") i:1)");
  EXPECT_EQ(P("a::b\n"), "(300 :: a b)");
  EXPECT_EQ(P("\"a\":::b\n"), "(300 ::: a b)");
  EXPECT_EQ(P("(a)\n"), "(261 ( a)");
  EXPECT_EQ(P("?\n"), "[302]");
  EXPECT_EQ(P("?x\n"), "(300 ? x)");
}

TEST(Grammar, Assignments) {
  EXPECT_EQ(P("\"x\" <- 1\n"), "(279 x i:1)");
  EXPECT_EQ(P("x <<- 1\n"), "(312 x i:1)");
  // The right arrow puts its target first, so the tree equals that of "x <- 1".
  EXPECT_EQ(P("1 -> x\n"), "(279 x i:1)");
  EXPECT_EQ(P("f(T = 1)\n"), "(300 f T=i:1)");
  // The reserved-name check applies to the arrows; "=" still accepts T, as a tag and as a
  // statement.
  EXPECT_EQ(P("T = 1\n"), "(278 T i:1)");
  std::string r = parse_error_of("T <- 1\n");
  EXPECT_EQ(r.rfind("The name \"T\" is reserved -- assignments to it are not allowed", 0), 0u) << r;
  EXPECT_NE(parse_error_of("NULL <<- 1\n").find("The name \"NULL\" is reserved"), std::string::npos);
  for (const char *w : {"TRUE", "T", "FALSE", "F", "NA", "NULL", "NaN", "Inf"}) {
    std::string text = std::string(w) + " <- 1\n";
    EXPECT_NE(parse_error_of(text.c_str()).find(std::string("The name \"") + w + "\" is reserved"), std::string::npos)
        << w;
  }
  // Near misses of the reserved words (prefixes, longer names, other case) must stay assignable;
  // an empty report means the text parsed.
  for (const char *w : {"TR", "Tx", "FALS", "N", "NAN", "Infinity", "I", "t"}) {
    std::string text = std::string(w) + " <- 1\n";
    EXPECT_EQ(parse_error_of(text.c_str()), "") << w;
  }
}

// Each row sets operators against each other. Unary minus is looser than "^" but tighter than ":",
// so -a^b negates the power while -a:b starts the range at -a. "^" and "<-" group to the right,
// "-" to the left.
TEST(Grammar, Precedence) {
  struct {
    const char *in, *tree;
  } cases[] = {
      {"-a^b\n", "(300 - (300 ^ a b))"},
      {"-a:b\n", "(300 : (300 - a) b)"},
      {"y <- !a == b\n", "(279 y (300 ! (300 == a b)))"},
      {"y <- !a & b\n", "(279 y (300 & (300 ! a) b))"},
      {"a <- b = c\n", "(278 (279 a b) c)"},
      {"a = b <- c\n", "(278 a (279 b c))"},
      {"a -> b <- c\n", "(279 (279 b a) c)"},
      {"a ~ b + c\n", "(300 ~ a (300 + b c))"},
      {"~ a ~ b\n", "(300 ~ (300 ~ a) b)"},
      {"a + b * c ^ d ^ e\n", "(300 + a (300 * b (300 ^ c (300 ^ d e))))"},
      {"a - b - c\n", "(300 - (300 - a b) c)"},
      {"a %in% b : c\n", "(300 %in% a (300 : b c))"},
      {"a * b %o% c\n", "(300 * a (300 %o% b c))"},
      {"a < b + c\n", "(300 < a (300 + b c))"},
      {"a | b & c\n", "(300 & (300 | a b) c)"},  // one level in the first lexer
      {"a$b^c\n", "(300 ^ (300 $ a s:\"b\") c)"},
      {"-f(x)[1]\n", "(300 - (300 [ (300 f x) i:1))"},
      {"a ? b\n", "(300 ? a b)"},
      {"x <- y <- z\n", "(279 x (279 y z))"},
      {"a^-b\n", "(300 ^ a (300 - b))"},
      {"a = b = c\n", "(278 a (278 b c))"},
  };
  for (auto &c : cases) EXPECT_EQ(P(c.in), c.tree) << c.in;
}

TEST(Grammar, ControlFlow) {
  EXPECT_EQ(P("if (a) b else c\n"), "(284 a b c)");
  EXPECT_EQ(P("if (a) if (b) c else d\n"), "(284 a (284 b c d))");
  // The loop variable travels as the tag of a NULL first child, followed by the range and the
  // body.
  EXPECT_EQ(P("for (i in 1:10) x\n"), "(290 i=NULL (300 : i:1 i:10) x)");
  EXPECT_EQ(P("while (TRUE) break\n"), "(289 TRUE [286])");
  EXPECT_EQ(P("repeat next\n"), "(283 [288])");
  EXPECT_EQ(P("if (a) b <- c\n"), "(284 a (279 b c))");
  EXPECT_EQ(P("x <- if (a) b else c + 1\n"), "(279 x (284 a b (300 + c i:1)))");
  // A formal without a default holds [299] under its name, and the body is the last child,
  // untagged. Hence "function() 1" has a single child.
  EXPECT_EQ(P("function(a, b = 2, \"c\") NULL\n"), "(301 a=[299] b=i:2 c=[299] NULL)");
  EXPECT_EQ(P("function() 1\n"), "(301 i:1)");
  // With several values each name also becomes its tag; a single value stays untagged.
  EXPECT_EQ(P("return(a, b)\n"), "(293 a=a b=b)");
  EXPECT_EQ(P("return(a)\n"), "(293 a)");
  // an "else" on the next line ends the statement at top level
  EXPECT_NE(parse_error_of("if (a) b\nelse c\n").find("else"), std::string::npos);
  // inside braces it attaches to its "if"
  EXPECT_EQ(P("{ if (a) b\n else c }\n"), "(265 (284 a b c))");
  // The "else" must find its "if" inside the right side of an assignment that already looked
  // complete at the newline.
  EXPECT_EQ(P("{ x <- if (a) b\n else c }\n"), "(265 (279 x (284 a b c)))");
  EXPECT_EQ(P("{ if (a) if (b) c\n else d }\n"), "(265 (284 a (284 b c d)))");
  std::string r = parse_error_of("{ else c }\n");
  EXPECT_EQ(r.rfind("expression 1 is an \"else\" with no preceding \"if\"", 0), 0u) << r;
  EXPECT_EQ(P("{}\n"), "(265)");
  // Doubled separators add no empty child to the braces.
  EXPECT_EQ(P("{a;;b}\n"), "(265 a b)");
}

TEST(Grammar, FunctionBodyWarnings) {
  EXPECT_NE(warning_of("function(x) y <- x\n").find("Function body is an assignment\n\t(won't have any effect)"),
            std::string::npos);
  EXPECT_NE(warning_of("function(x) { y <- x }\n")
                .find("Last expression in function is an assignment\n\t(You probably wanted to return the left-hand side)"),
            std::string::npos);
  // The body ends in a value, so nothing at all may be written, not just neither of the two
  // warnings.
  EXPECT_EQ(warning_of("function(x) { y <- x; y }\n"), "");
  EXPECT_NE(parse_error_of("function(x + 1 = 2) x\n").find("Invalid expression as formal argument"), std::string::npos);
}

TEST(Grammar, SpecialInterfaceCalls) {
  testing::internal::CaptureStderr();
  // A missing routine name only warns: the filler text goes in as both tag and value, and the
  // parse succeeds.
  std::string t = P(".Internal(f(x))\n");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(t, "(315 (300 f x) Unspecified .Internal entry point=s:\"Unspecified .Internal entry point\")");
  EXPECT_NE(err.find("Second argument, the name of the C routine, is missing in .Internal(f(x)).  Tovan, unlike R, requires it.  The parser will insert \"Unspecified .Internal entry point\" for it"),
            std::string::npos);
  // An assignment as first argument turns into a call of the replacement function, f(x) <- v
  // giving f<-(x, v). T becomes a logical constant here, not a name.
  EXPECT_EQ(P(".Internal(f(x) <- v, \"r\", T, 3)\n"), "(315 (300 f<- x v) r=s:\"r\" l:1 i:3)");
  EXPECT_EQ(P(".Internal(g(x), \"r\", F)\n"), "(315 (300 g x) r=s:\"r\" l:0)");
  // Giving COPY alone adds CLASSES=NULL; with neither, as in the next case, nothing is added.
  EXPECT_EQ(P(".Call(\"r\", a, COPY = TRUE)\n"), "(292 r=s:\"r\" a COPY=TRUE CLASSES=NULL)");
  EXPECT_EQ(P(".Call(\"r\", a, b)\n"), "(292 r=s:\"r\" a b)");
  // The routine name is changed to "z" plus its first five characters, abcdefg giving zabcde, and
  // becomes the first argument of the inner call. The outer node names call_S_Version2 instead.
  EXPECT_EQ(P(".S(f(a), \"abcdefg\")\n"), "(315 (300 f s:\"zabcde\" a) call_S_Version2=s:\"call_S_Version2\")");
  EXPECT_NE(parse_error_of(".Call()\n").find("First argument to .Call (the name of the C routine) missing"),
            std::string::npos);
  EXPECT_NE(parse_error_of(".Internal(f(x), \"r\", T, \"a\")\n").find("The index (4th argument) in a .Internal must be a number"),
            std::string::npos);
}

// The reports are compared whole, so a second message appended to the first would fail.
TEST(Grammar, SyntaxErrorsAreReportedOnce) {
  EXPECT_EQ(parse_error_of("f(a,,\n"), "End of file before closing \")\" on input line 2");
  EXPECT_EQ(parse_error_of("a +* b\n"), "Syntax error: illegal product/division operator (\"*\") after \"+\" on input line 1");
  EXPECT_EQ(parse_error_of("return 1\n"),
            "\"return\" must be followed by (value) in parentheses.  Syntax error: illegal literal (\"1\") after \"return\" on input line 1");
  EXPECT_EQ(parse_error_of("x <- 1\ny <- (2\n"), "End of file before closing \")\" on input line 3");
}

TEST(Grammar, DeepNesting) {
  // deep but ordinary nesting parses and deparses
  std::string ok = std::string(1000, '(') + "x" + std::string(1000, ')') + "\n";
  s_object *t = parse1(ok.c_str());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->mode, 261);
  std::string ok2 = std::string(3900, '(') + "x" + std::string(3900, ')') + "\n";
  s_object *t2 = parse1(ok2.c_str());
  std::string text = deparse_to_string(t2, engine()) + "\n";
  // Comparing inside EXPECT_TRUE keeps two huge pictures out of the output on failure.
  EXPECT_TRUE(show(parse1(text.c_str())) == show(t2));  // the long lines break inside the parentheses
  // nesting beyond the parser's stack is an error, not a crash
  std::string deep = std::string(100000, '(') + "x" + std::string(100000, ')') + "\n";
  std::string r = parse_error_of(deep.c_str());
  EXPECT_EQ(r.rfind("yacc stack overflow", 0), 0u) << r.substr(0, 80);
  // Unary minus nests without any bracket, so the limit must hold for the depth of the grammar,
  // not for a count of parentheses.
  std::string minus = std::string(100000, '-') + "x\n";
  r = parse_error_of(minus.c_str());
  EXPECT_EQ(r.rfind("yacc stack overflow", 0), 0u) << r.substr(0, 80);
}

// Records cut short (no end token: the expression asks for more input) are
// a syntax error at the last record, not a read past the end.
TEST(Grammar, RecordsCutShortAreASyntaxErrorAtTheLastOne) {
  s_evaluator *ev = engine();
  parse_source src;
  src.add_text("x <- 1 +\n");
  // The current source is shared state that will point at the local src, so the previous one is
  // kept to be put back before src goes away.
  parse_source *prev = parse_get_source();
  parse_set_source(&src);
  Slexinit(ev);
  // The trailing "+" leaves the statement open, so the lexer asks for more input and the records
  // have no end token. The parser is then run on them as they are.
  ASSERT_EQ(get_token_list(0, 0, ev), 308);
  EXPECT_EQ(Syyparse(ev), 1);
  ASSERT_NE(lex_current_token(), nullptr);
  EXPECT_EQ(lex_current_token()->token, 270);  // the "+"
  parse_set_source(prev);
}
