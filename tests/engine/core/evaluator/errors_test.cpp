// S_error unwinds with its formatted message kept as the last error message.
#include <cstdlib>
#include <gtest/gtest.h>
#include "core/evaluator/errors.h"

TEST(Errors, SErrorUnwindsWithMessage) {
  bool caught = false;
  try {
    S_error("value %ld out of range", 42L);
  } catch (const s_unwind &u) {
    caught = true;
    EXPECT_EQ(u.status, 1000);
  }
  ASSERT_TRUE(caught);
  char *m = get_last_message(nullptr);
  EXPECT_STREQ(m, "value 42 out of range");
  free(m);
}
