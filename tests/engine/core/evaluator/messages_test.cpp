// Errors, exit actions, warnings, the nesting limit and the evaluator-level
// routines of S_dummy.
#include <gtest/gtest.h>

#include "core/evaluator/errors.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/restart.h"
#include "eval_support.h"

using evtest::run;

TEST(Errors, ProblemNamesTheCallingFunction) {
  // No x is defined, yet the error reported is the one from stop: f never uses its argument, so
  // the argument is never evaluated. The title quotes the call as written, f(x).
  auto o = run("f <- function(x) stop(\"bad value\")\nf(x)");
  ASSERT_TRUE(o.error);
  EXPECT_EQ(o.message, "Problem in f(x): bad value\n");
}

TEST(Errors, ExitActionsRunWhenAnErrorLeavesTheFrame) {
  // The counter outlives a run, so it is cleared here for the check of exactly one call below.
  evtest::exit_action_ran = 0;
  auto o = run("done <- 0\n"
               "f <- function(x) { on.exit(done <<- done + 1); add.exit(); stop(\"bad\") }\n"
               "f(1)");
  ASSERT_TRUE(o.error);
  EXPECT_EQ(evtest::exit_action_ran, 1);
  // The same on a normal return: done starts at 0 and only the exit action sets it to 1, while the
  // value of f itself is 2.
  o = run("done <- 0\nf <- function() { on.exit(done <<- 1); 2 }\nf()\ndone");
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(o.value, "1");
}

TEST(Errors, ExitActionAddedTwiceThenRemoved) {
  auto o = run("log <- c()\n"
               "f <- function() { on.exit(log <<- c(log, 1)); on.exit(log <<- c(log, 2), add = T); "
               "on.exit(); 0 }\n"
               "f()\nlog");
  ASSERT_FALSE(o.error) << o.message;
  // The 1 comes from the first action, so a bare on.exit() does not clear everything registered
  // before it.
  EXPECT_EQ(o.value, "1");
}

TEST(Errors, NestingBeyondTheLimit) {
  // There is no base case, so only the nesting limit can end this recursion.
  auto o = run("f <- function(n) f(n + 1)\nf(1)");
  ASSERT_TRUE(o.error);
  EXPECT_NE(o.err.find("Error: Expressions nested beyond limit (256)"), std::string::npos) << o.err;
}

TEST(Errors, ErrorLevelAboveThreeEndsTheSession) {
  // EXPECT_EXIT runs the block in a child process, so neither the raised db_level nor the exit
  // reaches the tests that follow.
  EXPECT_EXIT(
      {
        s_evaluator *ev = evtest::engine();
        db_level = 3;
        Recover("again", nullptr, ev);
      },
      testing::ExitedWithCode(1), "Infinite loop in error");
}

TEST(Errors, SessionContinuesAfterAnError) {
  auto o = run("stop(\"first\")");
  ASSERT_TRUE(o.error);
  o = run("1 + 1");
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(o.value, "2");
}

TEST(Warnings, CollectedAndTitled) {
  auto o = run("f <- function() { warning(\"careful\"); 1 }\nf()");
  ASSERT_FALSE(o.error) << o.message;
  // A lone warning is printed without a number; with several, as in the loop below, each gets its
  // position, even when the texts are equal.
  EXPECT_EQ(o.err, "Warning messages:\n  careful in: f()\n");
  o = run("f <- function(i) warning(\"w\")\nfor (i in 1:3) f(i)");
  EXPECT_EQ(o.err, "Warning messages:\n1: w in: f(i)\n2: w in: f(i)\n3: w in: f(i)\n");
}

TEST(Warnings, LevelOnePrintsAtOnceLevelTwoIsAnError) {
  s_evaluator *ev = evtest::engine();
  ev->_S_options->S_warn_level = 1;
  auto o = run("f <- function() warning(\"now\")\nf()");
  EXPECT_NE(o.err.find("Warning in f(): now"), std::string::npos) << o.err;
  ev->_S_options->S_warn_level = 2;
  o = run("f <- function() warning(\"now\")\nf()");
  // The options belong to the evaluator that later tests share, and a failing ASSERT returns from
  // the test at once, so the level is put back before any check.
  ev->_S_options->S_warn_level = 0;
  ASSERT_TRUE(o.error);
  EXPECT_NE(o.message.find("(warning converted to error) now"), std::string::npos) << o.message;
}

TEST(Warnings, NegativeLevelIgnores) {
  s_evaluator *ev = evtest::engine();
  // The count runs on across tests, so it is compared with its earlier value and not with zero.
  long before = n_session_warnings;
  ev->_S_options->S_warn_level = -1;
  auto o = run("warning(\"quiet\")");
  ev->_S_options->S_warn_level = 0;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(n_session_warnings, before);
}

struct Case {
  const char *code;
  const char *value;
};

class Dummy : public testing::TestWithParam<Case> {};

TEST_P(Dummy, Value) {
  auto o = run(GetParam().code);
  ASSERT_FALSE(o.error) << GetParam().code << "\n" << o.message;
  EXPECT_EQ(o.value, GetParam().value) << GetParam().code;
}

// Some answers need a second look. An empty argument counts for nargs, so f(1, , 3) gives 3. The
// call a + b has length 3: the operator and its two operands. Recall finds the running function
// and not the name fact, which is 0 by then, so g(5) is 5 * 4 * 3 * 2 * 1 = 120. NA && FALSE is
// FALSE because no value in place of NA could change it, whereas NA && TRUE stays NA.
INSTANTIATE_TEST_SUITE_P(
    Cases, Dummy,
    testing::Values(
        Case{"f <- function(x, y, z) nargs()\nf(1, , 3)", "3"},
        Case{"f <- function(x) missing(x)\nf()", "TRUE"},
        Case{"f <- function(...) missing(..2)\nf(1)", "TRUE"},
        Case{"f <- function(...) missing(..1)\nf(1)", "FALSE"},
        Case{"f <- function(x) supplied(x)\nf(2)", "TRUE"},
        Case{"f <- function() { y <- 1; supplied(y) }\nf()", "TRUE"},
        Case{"f <- function(x) substitute(x)\nf(a + b)", "<call>"},
        Case{"f <- function(x) length(substitute(x))\nf(a + b)", "3"},
        Case{"fact <- function(n) if (n < 2) 1 else n * Recall(n - 1)\ng <- fact\nfact <- 0\ng(5)",
             "120"},
        Case{"FALSE && stop(\"never\")", "FALSE"},
        Case{"TRUE || stop(\"never\")", "TRUE"},
        Case{"NA && FALSE", "FALSE"},
        Case{"NA || TRUE", "TRUE"},
        Case{"NA && TRUE", "NA"},
        Case{"f <- function() { x <- 3; eval(quote.x, T) }\nquote.x <- 1\nf()", "1"}));

TEST(Dummy, UnknownIndex) {
  auto o = run("d <- function() .Internal(d(), \"S_dummy\", T, 8)\nd()");
  ASSERT_TRUE(o.error);
  EXPECT_NE(o.message.find("index (8) for S_dummy unknown"), std::string::npos) << o.message;
}

TEST(Frames, DotNumbers) {
  EXPECT_EQ(find_dot_num("..12"), 12);
  // Numbering starts at ..1, so zero is refused just like a missing number or trailing letters.
  EXPECT_EQ(find_dot_num("..0"), -1);
  EXPECT_EQ(find_dot_num(".."), -1);
  EXPECT_EQ(find_dot_num("..1a"), -1);
  EXPECT_FALSE(is_num(""));
  EXPECT_TRUE(is_num("007"));
}

TEST(Frames, SetFrameChecks) {
  s_evaluator *ev = evtest::engine();
  eval_init(ev);
  EXPECT_EQ(set_frame(1, ev), 0);
  EXPECT_THROW(set_frame(0, ev), s_unwind);
  // The text is read from the evaluator's buffer, as set_frame is called directly here and there
  // is no run result to look in.
  EXPECT_NE(std::string(ev->_save_error_buf).find("Invalid frame number (0) in set_frame"),
            std::string::npos);
  eval_close(0, ev);
}

TEST(Frames, SwitchSetterOnlyReadsWithNegative) {
  s_int v = -1;
  s_set_use_new_while(&v);
  EXPECT_EQ(v, 1);
  // Asking again shows that the first call did not store the -1: had it done so, this one would
  // hand back -1 and not 1.
  v = -1;
  s_set_use_new_while(&v);
  EXPECT_EQ(v, 1);
}

TEST(Frames, StacksGrowPastTheirFirstCapacity) {
  s_evaluator *ev = evtest::engine();
  auto o = run("f <- function(n) if (n > 0) f(n - 1) else 0\nf(40)");
  ASSERT_FALSE(o.error) << o.message;
  // f(40) down to f(0) is 41 nested calls, and with the top-level frame that makes 42 frames open
  // at once.
  EXPECT_GE(ev->_Frames->nalloc, 42);
}

TEST(Restart, ErrorResumesTheOutermostRunningEvaluation) {
  // A routine sets a restart in the frame of f; the first evaluation of f's
  // body raises an error, which restarts that body; the second succeeds.
  auto o = run("tries <- 0\n"
               "restart <- function(on) .Internal(restart(on), \"S_dummy\", T, 7)\n"
               "f <- function() { restart(T); tries <<- tries + 1; if (tries < 2) stop(\"again\"); tries }\n"
               "f()");
  ASSERT_FALSE(o.error) << o.message << o.err;
  // tries lives outside the frame of f, so its increment survives the restart: the first pass
  // makes it 1 and fails, the second makes it 2 and returns it.
  EXPECT_EQ(o.value, "2");
}

TEST(Restart, ResumesOnlyTheRunningEvaluationOfTheFrame) {
  // The restart is set in frame 1 by an earlier top-level expression whose
  // evaluation has returned; the error comes from a later one, and it is
  // that later expression (the one still running in frame 1) that runs again.
  evtest::count_calls = 0;
  auto o = run("restart <- function(on) .Internal(restart(on), \"S_dummy\", T, 7)\n"
               "restart(T)\n"
               "tries <- 0\n"
               "if (count(tries) < 2) stop(\"again\")");
  EXPECT_TRUE(o.error);
  EXPECT_EQ(evtest::count_calls, 2);  // the failing expression ran twice, the restart is then gone
}

TEST(Warnings, ManyInAnInteractiveSessionGetTheShortTitle) {
  s_evaluator *ev = evtest::engine();
  ev->_cur_interact = 1;
  auto o = run("for (i in 1:6) warning(\"w\")");
  // Switched off before the checks and the second run, which therefore lists its warnings instead
  // of giving the short title.
  ev->_cur_interact = 0;
  EXPECT_EQ(o.err, "There were 6 warnings (use warnings() to see them)\n");
  // Taken after the first run, so that its six warnings are not part of the difference.
  long before = n_session_warnings;
  o = run("for (i in 1:51) warning(\"w\")");
  EXPECT_EQ(n_session_warnings - before, 51);
  // All 51 warnings are counted, but the printed list stops at the fiftieth.
  EXPECT_EQ(o.err.find("51: w"), std::string::npos);
  EXPECT_NE(o.err.find("50: w"), std::string::npos);
}
