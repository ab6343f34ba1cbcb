// Text utilities: fields, tokens, lower case, charmatch, yes/no and byte
// dumps, with expectations worked out by hand.
#include "core/builtins/text_utils.h"

#include <unistd.h>

#include "builtin_util.h"

namespace {

using namespace bt;

struct TextUtilsTest : testing::Test {
  s_evaluator *ev = engine();
  Frame frame{ev};
};

TEST_F(TextUtilsTest, Fields) {
  char a[] = "a b  c", b[] = "   ", c[] = "a,,b", d[] = "a,", e[] = "  x  y  ";
  char *ws[] = {a, b, e};
  s_int n = 3, yes = 1, no = 0, counts[3] = {-7, -7, -7};
  char comma[] = ",";
  char *sep[] = {comma};
  S_cnt_flds_str(ws, &n, sep, &yes, counts);
  EXPECT_EQ(counts[0], 3);
  EXPECT_EQ(counts[1], -7);
  EXPECT_EQ(counts[2], 2);
  char *cs[] = {c, d};
  s_int two = 2, cc[2] = {0, 0};
  S_cnt_flds_str(cs, &two, sep, &no, cc);
  EXPECT_EQ(cc[0], 3);
  EXPECT_EQ(cc[1], 2);
  s_object *cols[3];
  s_int three = 3;
  S_unpaste(cs, &two, sep, &no, &three, cols);
  EXPECT_STREQ(cols[0]->value.Char[0], "a");
  EXPECT_STREQ(cols[1]->value.Char[0], "");
  EXPECT_STREQ(cols[2]->value.Char[0], "b");
  EXPECT_STREQ(cols[1]->value.Char[1], "");
  char *one[] = {e};
  s_int n1 = 1, k2 = 2;
  S_unpaste(one, &n1, sep, &yes, &k2, cols);
  EXPECT_STREQ(cols[0]->value.Char[0], "x");
  EXPECT_STREQ(cols[1]->value.Char[0], "y");
  s_int k1 = 1;
  EXPECT_EQ(error_of([&] { S_unpaste(cs, &two, sep, &no, &k1, cols); }),
            "string 1 has 3 fields, more than the 1 columns given");
}

TEST_F(TextUtilsTest, TokensCaseAndMatching) {
  char s[] = "a::b:", colon[] = ":";
  char *str[] = {s}, *del[] = {colon};
  s_object *out = nullptr;
  S_strtok(str, del, &out);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->length, 2);
  EXPECT_STREQ(out->value.Char[0], "a");
  EXPECT_STREQ(out->value.Char[1], "b");
  char up[] = "MiXeD 1";
  char *ups[] = {up};
  s_int one = 1;
  S_to_lower(ups, &one);
  EXPECT_STREQ(up, "mixed 1");
  auto cm = [&](const char *x, std::vector<const char *> tab) {
    char *xs[] = {const_cast<char *>(x)};
    s_int m = static_cast<s_int>(tab.size()), r = 99;
    charmatch(xs, &one, const_cast<char **>(tab.data()), &m, &r);
    return r;
  };
  EXPECT_EQ(cm("me", {"mean", "median"}), 0);
  EXPECT_EQ(cm("mea", {"mean", "median"}), 1);
  EXPECT_EQ(cm("mean", {"mean", "meant"}), 1);
  EXPECT_EQ(cm("mean", {"meant", "mean"}), 2);
  EXPECT_EQ(cm("x", {"mean", "median"}), -1);
  EXPECT_EQ(cm("a", {"a", "a"}), 0);
}

TEST_F(TextUtilsTest, YesAndDumps) {
  for (const char *y : {"YES", "True", "y", "1", "on", "T"}) EXPECT_EQ(S_isyes(y), 1) << y;
  for (const char *y : {"yes please", "no", "", "2", "yess"}) EXPECT_EQ(S_isyes(y), 0) << y;
  EXPECT_EQ(S_isyes(nullptr), 0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  char bytes[] = {'a', '{', 'b', '\0'};
  char *buf[] = {bytes};
  char *pre[] = {nullptr};
  s_int fd = fds[1], count = 4;
  S_dumpbuf(&fd, pre, buf, &count);
  close(fds[1]);
  char got[200] = {0};
  ssize_t r = read(fds[0], got, sizeof got - 1);
  close(fds[0]);
  ASSERT_GT(r, 0);
  EXPECT_STREQ(got, "S_dumpbuf: a{7b}b{00}\n");
}

}  // namespace
