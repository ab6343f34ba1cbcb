// The no-quick list: a routine put on it (or taken off) between calls is
// run the ordinary way (or quickly again) at once, although the answers
// for the routines last asked about are remembered.
#include <gtest/gtest.h>

#include "eval_support.h"

namespace {

TEST(NoQuickList, ChangeTakesEffectOnTheNextCall) {
  const char *program =
      "f <- function(x) .Internal(probe(x), \"t_frame_probe\", T, 0)\n"
      "g <- function() { is.null(1); f(1); is.null(2); f(2) }\ng()";
  auto o = evtest::run(program);
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(evtest::probe_frame, 2);  // quickly, in g's frame
  EXPECT_EQ(evtest::set_noquick("t_frame_probe", 1), 0);
  o = evtest::run(program);
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(o.value, "2");
  EXPECT_EQ(evtest::probe_frame, 3);  // f has a frame of its own
  EXPECT_EQ(evtest::set_noquick("t_frame_probe", 0), 1);
  o = evtest::run(program);
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(evtest::probe_frame, 2);
}

// The same for a wrapper held in a frame (g's own), whose checks are not
// kept with the function: the answer remembered for its routine goes too.
TEST(NoQuickList, ChangeTakesEffectForAWrapperInAFrame) {
  const char *program =
      "g <- function() { f <- function(x) .Internal(probe(x), \"t_frame_probe\", T, 0); f(1); f(2) }\ng()";
  auto o = evtest::run(program);
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(evtest::probe_frame, 2);
  EXPECT_EQ(evtest::set_noquick("t_frame_probe", 1), 0);
  o = evtest::run(program);
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(o.value, "2");
  EXPECT_EQ(evtest::probe_frame, 3);
  EXPECT_EQ(evtest::set_noquick("t_frame_probe", 0), 1);
  o = evtest::run(program);
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(evtest::probe_frame, 2);
}

}  // namespace
