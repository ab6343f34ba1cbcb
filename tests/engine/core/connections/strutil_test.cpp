// Case-insensitive comparison and heap copies of strings.
#include <gtest/gtest.h>

#include "core/connections/newio.h"
#include "core/connections/strutil.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/heap.h"

TEST(StrUtil, CompareIgnoringCase) {
  EXPECT_EQ(S_stricmp("Clipboard", "clipboard"), 0);
  EXPECT_LT(S_stricmp("abc", "abd"), 0);
  EXPECT_GT(S_stricmp("ABD", "abc"), 0);
  EXPECT_LT(S_stricmp("ab", "abc"), 0);
  EXPECT_GT(S_stricmp("abc", "AB"), 0);
  EXPECT_EQ(S_stricmp("", ""), 0);
  // The result is the difference of the first unequal characters, here -1, not merely a sign.
  EXPECT_EQ(S_stricmp("a", "b"), 'a' - 'b');
}

TEST(StrUtil, ComparePrefixIgnoringCase) {
  EXPECT_EQ(S_strnicmp("ABCx", "abcy", 3), 0);
  // With n = 4 the comparison reaches x against y; with n = 3 it stops after the equal prefix.
  EXPECT_LT(S_strnicmp("ABCx", "abcy", 4), 0);
  EXPECT_EQ(S_strnicmp("ab", "AB", 10), 0);  // both end equal before n
  EXPECT_LT(S_strnicmp("ab", "abc", 10), 0);
  EXPECT_EQ(S_strnicmp("x", "y", 0), 0);
}

TEST(StrUtil, HeapCopy) {
  S_newio_initialize();
  S_init(0, nullptr);
  char *e = S_strdup("", S_evaluator);
  // An empty text still gets a block of its own holding the terminator, so its copy is released
  // with S_ok_free like the other one.
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e[0], '\0');
  S_ok_free(e, S_evaluator);
  const char *text = "keep me";
  char *c = S_strdup(text, S_evaluator);
  EXPECT_STREQ(c, text);
  EXPECT_NE(c, text);
  S_ok_free(c, S_evaluator);
}
