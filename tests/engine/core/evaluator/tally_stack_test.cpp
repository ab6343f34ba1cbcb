// The memory tally's stop point: the first block that takes the tally past
// it reports the size once and prints the evaluator's call stack, one call
// a line, on the standard error stream.  The print runs while a block is
// being made, so it writes each call from a buffer of its own.
#include <gtest/gtest.h>

#include <string>

#include "core/memory/tally.h"
#include "eval_support.h"

namespace {

TEST(TallyStop, PrintsTheCallStackOnce) {
  evtest::engine();
  S_tle_mem_tally_reset();
  // 1:m below makes 200001 integers (1.6 MB) in g's frame, past the point
  double stop = tle_mem_tally.current[0] + 1e6;
  S_set_tle_mem_tally_trigger_point_double(&stop);
  evtest::outcome o = evtest::run(
      "g <- function(m, flag) { x <- 1:m; y <- 1:m; length(x) + length(y) }\n"
      "f <- function(n) g(n + 1, flag = \"a b\")\n"
      "f(200000)");
  tle_mem_tally_on = 0;
  ASSERT_FALSE(o.error) << o.message << o.err;
  EXPECT_EQ(o.value, "400002");
  size_t at = o.out.find("tle_mem_tally_stop_here: size=");
  ASSERT_NE(at, std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("tle_mem_tally_stop_here", at + 1), std::string::npos) << o.out;
  // frame 1 is the top level's, then f's and g's calls as written
  size_t fl = o.err.find("\n2: f(200000)\n3: g(n + 1, flag = \"a b\")\n");
  EXPECT_NE(fl, std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("Call stack ("), o.err.rfind("Call stack (")) << o.err;
  EXPECT_EQ(tle_mem_tally.stop_point, 0);
}

}  // namespace
