// The interface header compiles on its own: it is the first thing this file
// includes, as it may be in a client's program.
#include "include/dataconv.h"

#include <gtest/gtest.h>

TEST(PublicHeader, StandsAlone) {
  void *p = dcvi_calloc(2, sizeof(int));
  ASSERT_NE(p, nullptr);
  dcvi_free(p);
  char buf[8];
  Split_Path("/a/b/c", buf, sizeof buf);
  EXPECT_STREQ(buf, "/a/b");
}
