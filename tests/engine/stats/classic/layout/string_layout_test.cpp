// Splitting strings at newlines and measuring their text blocks, worked by
// hand.  The pieces live in storage of the current frame, so the engine is
// started first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/evaluator/startup.h"
#include "stats/classic/classic.h"

namespace {

TEST(StringLayout, BreakAndBox) {
  S_init(0, nullptr);
  char a[] = "a\nb", c[] = "c", e[] = "", t[] = "x\n";
  char *in[] = {a, c};
  s_int n = 2, count = 0;
  char **pieces = nullptr;
  s_int *source = nullptr;
  S_string_break(in, &n, &pieces, &count, &source);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(std::string(pieces[0]), "a");
  EXPECT_EQ(std::string(pieces[1]), "b");
  EXPECT_EQ(std::string(pieces[2]), "c");
  EXPECT_EQ(source[0], 1);
  EXPECT_EQ(source[1], 1);
  EXPECT_EQ(source[2], 2);
  char *in2[] = {t, e};
  S_string_break(in2, &n, &pieces, &count, &source);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(std::string(pieces[1]), "");
  EXPECT_EQ(std::string(pieces[2]), "");
  EXPECT_EQ(source[2], 2);
  char ab[] = "ab\ncde";
  char *in3[] = {e, ab, t};
  s_int n3 = 3;
  std::vector<s_int> w(3), l(3);
  S_string_bbox(in3, &n3, w.data(), l.data());
  EXPECT_EQ(w, (std::vector<s_int>{0, 3, 1}));
  EXPECT_EQ(l, (std::vector<s_int>{1, 2, 2}));
}

}  // namespace
