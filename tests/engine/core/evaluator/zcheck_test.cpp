// The evaluator with the option "check" on: the internal checks run and
// find nothing wrong in ordinary evaluation.
#include <gtest/gtest.h>

#include "core/evaluator/evaluator.h"
#include "eval_support.h"

TEST(CheckOption, OrdinaryEvaluationPassesTheChecks) {
  s_evaluator *ev = evtest::engine();
  ev->_S_options->Check = 1;
  auto o = evtest::run("f <- function(a, b = a + 1) { x <- c(a, b); x[2] <- 9; x }\nf(1)");
  ev->_S_options->Check = 0;
  ASSERT_FALSE(o.error) << o.message << o.err;
  EXPECT_EQ(o.value, "1 9");
}
