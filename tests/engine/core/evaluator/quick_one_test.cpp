// The quick call of a wrapper with one formal, f <- function(x)
// .Internal(f(x), ...): the values it hands back, the copies it must not
// share, calls nested in its operand, and the ways its shortcut must notice
// a wrapper redefined or a routine put on the no-quick list between calls;
// and the images whose arguments are not the formals in order.
#include <gtest/gtest.h>

#include "eval_support.h"

namespace {

using evtest::run;

TEST(QuickOne, ValuesOfConstantsNamesAndExpressions) {
  struct {
    const char *program, *value;
  } cases[] = {
      {"count(5)", "5"},
      {"x <- 7\ncount(x)", "7"},
      {"count(2 + 3)", "5"},
      {"x <- c(1, 2)\ny <- count(x)\nx <- 9\ny", "1 2"},  // y keeps the old value
      {"count(x = 4)", "4"},                                // a tag is the formal's
      {"s <- 0\nfor (i in 1:100) s <- s + count(count(i))\ns", "5050"},
  };
  for (const auto &c : cases) {
    evtest::count_calls = 0;
    auto o = run(c.program);
    ASSERT_FALSE(o.error) << c.program << ": " << o.message;
    EXPECT_EQ(o.value, c.value) << c.program;
  }
  EXPECT_EQ(evtest::count_calls, 200);  // the nested calls each ran once per pass
}

TEST(QuickOne, LocalsStayTheirOwn) {
  // a local handed to the routine and back is still the caller's: changing
  // the copy the caller took leaves the local as it was
  auto o = run("g <- function() { x <- c(1, 2, 3); y <- count(x); y <- y + 1; x }\ng()");
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(o.value, "1 2 3");
  // a routine giving a new value: the local's count goes back as it came
  o = run("g <- function() { x <- c(1, 2, 3); for (k in 1:50) n <- length(x); x <- c(x, n); x }\ng()");
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(o.value, "1 2 3 3");
  o = run("g <- function(n) { s <- 0; for (i in 1:n) { v <- count(i); s <- s + v }; s }\ng(1000)");
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(o.value, "500500");
}

TEST(QuickOne, WrapperRedefinedBetweenCalls) {
  // the same call site meets another routine, then a closure of its own
  auto o = run("f <- function(x) .Internal(f(x), \"t_count\", T, 0)\nr <- NULL\nfor (i in 1:4) {\n"
               "  if (i == 2) f <- function(x) .Internal(f(x), \"t_length\", T, 0)\n"
               "  if (i == 3) f <- function(x) x + 100\n"
               "  r <- c(r, f(c(i, i)))\n}\nr");
  // i = 1 runs the counting routine; 2 the length routine; 3 and 4 the closure
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(o.value, "1 1 2 103 103 104 104");
}

TEST(QuickCall, ImagesThatDoNotHandOnTheFormalsInOrder) {
  // the routine sees the image's arguments, whichever way the call goes
  struct {
    const char *program, *value;
  } cases[] = {
      {"f <- function(x, y) .Internal(f(x, y), \"t_c\", T, 0)\nf(1, 2)", "1 2"},
      {"f <- function(x, y) .Internal(f(y, x), \"t_c\", T, 0)\nf(1, 2)", "2 1"},
      {"f <- function(x, y) .Internal(f(x, x), \"t_c\", T, 0)\nf(1, 2)", "1 1"},
      {"f <- function(x) .Internal(f(x, 3), \"t_c\", T, 0)\nf(1)", "1 3"},
      {"f <- function(x, ...) .Internal(f(x, ...), \"t_c\", T, 0)\nf(1, 2, 3)", "1 2 3"},
      {"f <- function(x, y) .Internal(f(x, y), \"t_c\", T, 0)\nf(y = 1, x = 2)", "2 1"},
      {"f <- function(x, y) .Internal(f(x, y), \"t_c\", T, 0)\ng <- function(a, b) f(b, a)\ng(1, 2)",
       "2 1"},
  };
  for (const auto &c : cases) {
    auto o = run(c.program);
    ASSERT_FALSE(o.error) << c.program << ": " << o.message;
    EXPECT_EQ(o.value, c.value) << c.program;
  }
}

TEST(QuickOne, NoQuickListHeardOnConsecutiveCalls) {
  // the same routine called twice running, so that the last answer about it
  // is the one remembered
  const char *program =
      "f <- function(x) .Internal(probe(x), \"t_frame_probe\", T, 0)\n"
      "g <- function() { f(1); f(2) }\ng()";
  auto o = run(program);
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(evtest::probe_frame, 2);
  EXPECT_EQ(evtest::set_noquick("t_frame_probe", 1), 0);
  o = run(program);
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(o.value, "2");
  EXPECT_EQ(evtest::probe_frame, 3);  // a frame of its own, both times
  EXPECT_EQ(evtest::set_noquick("t_frame_probe", 0), 1);
  o = run(program);
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(evtest::probe_frame, 2);
}

TEST(QuickOne, ErrorInTheOperand) {
  auto o = run("count(stop(\"inner trouble\"))");
  ASSERT_TRUE(o.error);
  EXPECT_NE(o.message.find("inner trouble"), std::string::npos) << o.message;
  // the next task runs its quick calls as usual
  o = run("count(3) + count(4)");
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(o.value, "7");
}

}  // namespace
