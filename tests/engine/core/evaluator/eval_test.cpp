// Closures, lazy arguments, argument matching and function look-up, run
// from S text as top-level tasks.
#include <gtest/gtest.h>

#include "core/evaluator/match.h"
#include "eval_support.h"

using evtest::run;

TEST(Eval, DefaultSeesEarlierArgument) {
  auto o = run("f <- function(a, b = a + 1) b\nf(1)");
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(o.value, "2");
}

TEST(Eval, UnusedArgumentIsNeverEvaluated) {
  evtest::count_calls = 0;
  auto o = run("f <- function(x) 1\nf(count(5))");
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(o.value, "1");
  EXPECT_EQ(evtest::count_calls, 0);
}

TEST(Eval, ArgumentUsedTwiceIsEvaluatedOnce) {
  evtest::count_calls = 0;
  auto o = run("g <- function(x) x + x\ng(count(2))");
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(o.value, "4");
  EXPECT_EQ(evtest::count_calls, 1);
}

TEST(Eval, RecursiveDefaultIsAnError) {
  auto o = run("h <- function(a = a) a\nh()");
  ASSERT_TRUE(o.error);
  EXPECT_NE(o.message.find("Recursive occurrence of default argument \"a\""), std::string::npos)
      << o.message;
}

TEST(Eval, MissingArgumentWithoutDefaultOnlyWhenUsed) {
  auto o = run("f <- function(x, y) x\nf(3)");
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(o.value, "3");
  o = run("f <- function(x, y) y\nf(3)");
  ASSERT_TRUE(o.error);
  EXPECT_NE(o.message.find("\"y\""), std::string::npos) << o.message;
  EXPECT_NE(o.message.find("missing"), std::string::npos) << o.message;
}

struct MatchCase {
  const char *code;
  const char *value;    // expected value, or null when an error is expected
  const char *message;  // part of the expected error message
};

class Matching : public testing::TestWithParam<MatchCase> {};

TEST_P(Matching, Binds) {
  const MatchCase &c = GetParam();
  auto o = run(c.code);
  if (c.value) {
    ASSERT_FALSE(o.error) << c.code << "\n" << o.message;
    EXPECT_EQ(o.value, c.value) << c.code;
  } else {
    ASSERT_TRUE(o.error) << c.code;
    EXPECT_NE(o.message.find(c.message), std::string::npos) << c.code << "\n" << o.message;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Matching,
    testing::Values(
        // positional, with a missing trailing formal
        MatchCase{"f <- function(a, b, c) missing(c)\nf(1, 2)", "TRUE", nullptr},
        // a tagged first actual takes the full path
        MatchCase{"f <- function(a, b) a - b\nf(b = 1, 2)", "1", nullptr},
        // a unique partial tag
        MatchCase{"f <- function(alpha, beta) alpha - beta\nf(be = 1, 5)", "4", nullptr},
        // a tag that is a prefix of two formals is not matched
        MatchCase{"f <- function(value, valid) 1\nf(val = 1)", nullptr,
                  "argument val= not matched"},
        MatchCase{"f <- function(a, b) 1\nf(1, 2, 3)", nullptr,
                  "argument number 3 in call not matched"},
        // dots collect the left-overs and pass them on
        MatchCase{"g <- function(a, b) a - b\nf <- function(x, ...) g(...)\nf(1, 10, 3)", "7",
                  nullptr},
        // a tag after "..." only matches exactly
        MatchCase{"f <- function(x, ..., zeta) missing(zeta)\nf(1, z = 2)", "TRUE", nullptr},
        MatchCase{"f <- function(x, ..., zeta) zeta\nf(1, zeta = 2)", "2", nullptr},
        // the same formal named twice: the later one wins
        MatchCase{"f <- function(a) a\nf(a = 1, a = 2)", "2", nullptr},
        // an empty actual is missing
        MatchCase{"f <- function(x) missing(x)\nf(x = )", "TRUE", nullptr},
        // dot variables
        MatchCase{"f <- function(...) ..2\nf(4, 5, 6)", "5", nullptr},
        MatchCase{"f <- function(...) ..4\nf(4, 5, 6)", nullptr,
                  "bad use of \"...\": \"..4\" not found"},
        // constants are folded
        MatchCase{"f <- function(x) x\nf(T)", "TRUE", nullptr}));

// An argument that names a value of the caller is that value when first used.
INSTANTIATE_TEST_SUITE_P(
    CallerNames, Matching,
    testing::Values(
        MatchCase{"f <- function(x) x + 1\ng <- function() { a <- 5; f(a) }\ng()", "6", nullptr},
        // the caller's own argument, not yet used, is evaluated in its caller
        MatchCase{"f <- function(x) x + 1\ng <- function(y) f(y)\nh <- function() { b <- 2; g(b) }\nh()",
                  "3", nullptr},
        // the caller's default
        MatchCase{"f <- function(x) x * 2\ng <- function(y = 4) f(y)\ng()", "8", nullptr},
        // a caller's local set after the call, before the first use
        MatchCase{"f <- function(x, y) { y; x }\ng <- function() { a <- 1; f(a, a <- 7) }\ng()", "7",
                  nullptr},
        MatchCase{"f <- function(x) x\ng <- function() f(zz)\ng()", nullptr,
                  "Object \"zz\" not found"},
        // locals handed to quick calls are their latest values
        MatchCase{"f <- function(x) { y <- x; y <- y + 1; c(y * 2, x) }\nf(1)", "4 1", nullptr}));

// missing() answers for the caller's arguments whichever way it runs.
INSTANTIATE_TEST_SUITE_P(
    Missing, Matching,
    testing::Values(
        MatchCase{"f <- function(x, y) c(missing(x), missing(y))\nf(1)", "FALSE TRUE", nullptr},
        // a default does not make an argument present
        MatchCase{"f <- function(x = 3) c(missing(x), x == 3, missing(x))\nf()", "TRUE TRUE TRUE",
                  nullptr},
        // the argument is not evaluated to answer
        MatchCase{"f <- function(x) missing(x)\nf(stop(\"evaluated\"))", "FALSE", nullptr},
        MatchCase{"f <- function(...) missing(...)\nf()", nullptr, "No argument to missing()"},
        MatchCase{"f <- function(...) missing(..2)\nf(1)", "TRUE", nullptr},
        MatchCase{"f <- function(x) missing(y)\nf(1)", nullptr, "not an argument name: \"y\""},
        MatchCase{"f <- function(x) missing(T)\nf(1)", nullptr, "Wanted a name as argument"},
        MatchCase{"missing(x)", nullptr, "not an argument name"},
        // a missing() of one's own is called, not answered for
        MatchCase{"f <- function(x) { missing <- function(x) 42; missing(x) }\nf()", "42",
                  nullptr}));

TEST(Eval, LocalNumberDoesNotHideFunction) {
  auto o = run("f <- function() { c <- 3; c(1, c) }\nf()");
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(o.value, "1 3");
}

TEST(Eval, QuickCallOpensNoFrame) {
  auto o = run("f <- function() probe(1)\nf()");
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(evtest::probe_frame, 2);  // the frame of f: probe ran without one of its own
}

TEST(Eval, ObjectNotFound) {
  auto o = run("nothere + 1");
  ASSERT_TRUE(o.error);
  EXPECT_NE(o.message.find("Object \"nothere\" not found"), std::string::npos) << o.message;
  o = run("nofun(1)");
  ASSERT_TRUE(o.error);
  EXPECT_NE(o.message.find("Couldn't find a function definition for \"nofun\""), std::string::npos)
      << o.message;
}

TEST(Eval, ClosureFromExpression) {
  auto o = run("(function(x) x * 2)(21)");
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(o.value, "42");
}

// The names of the built-in constants, and near misses that are ordinary names.
TEST(Eval, ConstantNamesExactly) {
  auto o = run("1");
  ASSERT_FALSE(o.error) << o.message;
  ASSERT_NE(blt_in_NA, nullptr);
  const struct {
    const char *text;
    s_object *want;
  } cases[] = {{"T", blt_in_TRUE},    {"TRUE", blt_in_TRUE}, {"F", blt_in_FALSE}, {"FALSE", blt_in_FALSE},
               {"NA", blt_in_NA},     {"NULL", blt_in_NULL}, {"NaN", blt_in_NaN}, {"Inf", blt_in_Inf},
               {"TR", nullptr},       {"TRUEx", nullptr},    {"FALS", nullptr},   {"FALSEE", nullptr},
               {"N", nullptr},        {"NAN", nullptr},      {"Na", nullptr},     {"NAx", nullptr},
               {"NUL", nullptr},      {"NULLx", nullptr},    {"NaNa", nullptr},   {"In", nullptr},
               {"Inff", nullptr},     {"inf", nullptr},      {"", nullptr},       {"x", nullptr}};
  for (const auto &c : cases) EXPECT_EQ(cons_object(c.text), c.want) << c.text;
}
