// Subexpression spans by the POSIX rule: within the leftmost-longest whole
// match, each subexpression from left to right takes the longest span it
// can; a subexpression inside a repetition reports its span in the last
// repetition or none.  Expected spans worked out by hand from that rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/builtins/regex_posix.h"

namespace {

// "so,eo so,eo ..." for the whole match and every subexpression, or "none".
std::string spans(const char *pattern, const char *text, int flags = REG_EXTENDED, int eflags = 0) {
  regex_t re;
  if (S_kelvo_regcomp(&re, pattern, flags) != 0) return "bad pattern";
  std::vector<regmatch_t> m(re.re_nsub + 1);
  std::string out = "none";
  if (S_kelvo_regexec(&re, text, m.size(), m.data(), eflags) == 0) {
    out.clear();
    for (const regmatch_t &r : m) {
      if (!out.empty()) out += ' ';
      out += std::to_string(r.rm_so) + "," + std::to_string(r.rm_eo);
    }
  }
  S_kelvo_regfree(&re);
  return out;
}

}  // namespace

TEST(RegexSubmatch, LongestFromLeftToRight) {
  EXPECT_EQ(spans("(a|ab)(c|bcd)(d*)", "abcd"), "0,4 0,2 2,3 3,4");
  EXPECT_EQ(spans("(a|ab)(bc|c)", "abcx"), "0,3 0,2 2,3");
  EXPECT_EQ(spans("(a?)((ab)?)(b?)", "ab"), "0,2 0,1 1,1 -1,-1 1,2");
  EXPECT_EQ(spans("x(a|ab)(c|bcd)(d*)", "zxabcd"), "1,6 2,4 4,5 5,6");
  EXPECT_EQ(spans("(a*)(a*)", "aaa"), "0,3 0,3 3,3");
  EXPECT_EQ(spans("(A|AB)(C|BCD)(D*)", "abcd", REG_EXTENDED | REG_ICASE), "0,4 0,2 2,3 3,4");
  EXPECT_EQ(spans("(A|AB)(C|BCD)", "abcd", REG_EXTENDED | REG_ICASE), "0,4 0,1 1,4");  // the whole match decides
  EXPECT_EQ(spans("([[:alpha:]]+)([0-9]*)", "ab12cd"), "0,4 0,2 2,4");
}

TEST(RegexSubmatch, RepetitionsAndBasicSyntax) {
  EXPECT_EQ(spans("(a*)*", "b"), "0,0 0,0");
  EXPECT_EQ(spans("(a*)+", "b"), "0,0 0,0");
  EXPECT_EQ(spans("((a)|b)+", "ab"), "0,2 1,2 -1,-1");
  EXPECT_EQ(spans("(a|b)*c", "abac"), "0,4 2,3");
  EXPECT_EQ(spans("\\(a*\\)\\(a*\\)", "aaa", 0), "0,3 0,3 3,3");
  EXPECT_EQ(spans("\\(a\\)\\1", "xaay", 0), "1,3 1,2");
  EXPECT_EQ(spans("^\\(a*\\)\\(ab\\)*\\(b*\\)$", "aabb", 0), "0,4 0,2 -1,-1 2,4");
  EXPECT_EQ(spans("(a)|b", "b"), "0,1 -1,-1");
  EXPECT_EQ(spans("^(a)", "xa", REG_EXTENDED, REG_NOTBOL), "none");
}
