// Binning, interval numbers, tabulation, raw vectors from text and case
// conversion, with hand-worked values.
#include "core/builtins/binning.h"

#include <vector>

#include "builtin_util.h"

namespace {

using namespace bt;

// Checks routines that place values among breaks, count codes, build raw vectors from text and
// change letter case. Many of them take plain C arrays with pointers to their lengths and write
// into the caller's storage, so the tests own the arrays and clear the totals beforehand. The
// others take and return engine objects, which need the fixture's open frame. Missing results are
// tested with is_dna, because NA never compares equal to itself.
struct BinningTest : testing::Test {
  s_evaluator *ev = engine();
  Frame frame{ev};
};

TEST_F(BinningTest, PositionsAmongBreaks) {
  double b[3] = {1, 2, 3};
  double x[6] = {0.5, 1, 1.5, 3, 3.5, dNA};
  // 0 means below the first break, a value on a break gets that break's number counted from 1, and
  // 4 (the number of breaks plus one) means above the last. 1.5 lies between breaks 1 and 2 and
  // gets 1.5.
  const double want[5] = {0, 1, 1.5, 3, 4};
  for (int i = 0; i < 5; i++) EXPECT_EQ(binary_search(b, 3, x[i]), want[i]) << x[i];
  s_int n = 6, nb = 3;
  // Positions overwrite x in place. The loop below stops at five because the sixth value is NA,
  // which must come through with its exact bits.
  binning(x, &n, b, &nb);
  for (int i = 0; i < 5; i++) EXPECT_EQ(x[i], want[i]);
  EXPECT_TRUE(is_dna(x[5]));
}

TEST_F(BinningTest, IntervalNumbers) {
  double b[3] = {0, 1, 2};
  s_int nb = 3, n = 4;
  // Takes x by value because S_binning3 writes the interval numbers over its input. n is fixed at
  // 4, so callers must pass four values.
  auto run = [&](std::vector<double> x, s_int inc, s_int left) {
    S_binning3(x.data(), &n, b, &nb, &inc, &left);
    return x;
  };
  // With left-closed intervals 1 belongs to [1, 2), number 2, while 2 falls outside because the
  // last end is open.
  auto r = run({0, 1, 2, 2.5}, 0, 1);
  EXPECT_EQ(r[0], 1); EXPECT_EQ(r[1], 2); EXPECT_TRUE(is_dna(r[2])); EXPECT_TRUE(is_dna(r[3]));
  // Setting inc closes the outer end as well, so 2 now joins interval 2; -1 is still outside.
  r = run({0, 1, 2, -1}, 1, 1);
  EXPECT_EQ(r[2], 2); EXPECT_TRUE(is_dna(r[3]));
  // Right-closed intervals reverse this: 1 belongs to (0, 1], and 0 is the end left out until inc
  // admits it in the next run.
  r = run({0, 1, 2, 2.5}, 0, 0);
  EXPECT_TRUE(is_dna(r[0])); EXPECT_EQ(r[1], 1); EXPECT_EQ(r[2], 2); EXPECT_TRUE(is_dna(r[3]));
  r = run({0, 0.5, 2, 2.5}, 1, 0);
  EXPECT_EQ(r[0], 1); EXPECT_EQ(r[1], 1);
}

TEST_F(BinningTest, Tabulation) {
  s_object *r = s_tabulate(num({1, 3, 3}, ev), num({3}, ev));
  ASSERT_EQ(r->length, 3);
  EXPECT_EQ(r->value.Long[0], 1); EXPECT_EQ(r->value.Long[1], 0); EXPECT_EQ(r->value.Long[2], 2);
  // The reported position counts from 0, and a code of 0 is an error here, unlike in S_tabulate
  // below.
  EXPECT_EQ(error_of([&] { s_tabulate(ints({0, 1}, ev), num({3}, ev)); }),
            "value to be tabulated (0) at position 0 invalid: must be between 1 and 3");
  s_int counts[3] = {0, 0, 0}, codes[5] = {1, 3, 3, 0, S_INT_NA}, n = 5;
  S_tabulate(&n, codes, counts);  // the 0 and NA codes are skipped
  EXPECT_EQ(counts[0], 1); EXPECT_EQ(counts[1], 0); EXPECT_EQ(counts[2], 2);
  double sums[3] = {0, 0, 0}, w[5] = {1, 2, 4, 8, 16};
  // Code 3 collects 2 + 4 = 6; the weights 8 and 16 belong to the 0 and NA codes and are not
  // added.
  S_tabulate_weights(&n, codes, w, sums);
  EXPECT_EQ(sums[0], 1); EXPECT_EQ(sums[2], 6);
  // tabulate counts from 0, so values up to 3 need four cells.
  s_int c0[4] = {0, 0, 0, 0}, z[3] = {0, 3, -1}, three = 3;
  tabulate(c0, z, &three);
  EXPECT_EQ(c0[0], 1); EXPECT_EQ(c0[3], 1);
  double x[4] = {1, dNA, 2, 5};
  s_int g[4] = {1, 2, 2, 7}, four = 4, ng = 2, rm = 0, cnt[2] = {0, 0};
  double s[2] = {0, 0};
  // With rm 0 the NA makes group 2's sum NA but is still counted, giving 2. With rm 1 it is left
  // out of both, giving sum 2 and count 1. The 5 has code 7, beyond the two groups, and reaches
  // neither.
  S_tabulate_sum(x, &rm, &four, g, &ng, s, cnt);
  EXPECT_EQ(s[0], 1); EXPECT_EQ(cnt[0], 1);
  EXPECT_TRUE(is_dna(s[1])); EXPECT_EQ(cnt[1], 2);
  rm = 1;
  s[0] = s[1] = 0, cnt[0] = cnt[1] = 0;
  S_tabulate_sum(x, &rm, &four, g, &ng, s, cnt);
  EXPECT_EQ(s[1], 2); EXPECT_EQ(cnt[1], 1);
}

TEST_F(BinningTest, RawFromTextAndCase) {
  // Code 2 reads hex. After the 0x prefix, digits pair up from the left and an odd last digit is
  // padded on the right: 0a, then 1 becomes 10.
  s_object *r = s_to_raw(chr({"0x0a1"}, ev), num({2}, ev));
  ASSERT_EQ(r->mode, S_MODE_RAW);
  ASSERT_EQ(r->length, 2);
  auto *bytes = reinterpret_cast<unsigned char *>(r->value.Long);
  EXPECT_EQ(bytes[0], 0x0a); EXPECT_EQ(bytes[1], 0x10);
  // Code 1 takes the characters as bytes and joins the strings without terminators: 2 + 1 = 3.
  r = s_to_raw(chr({"ab", "c"}, ev), num({1}, ev));
  ASSERT_EQ(r->length, 3);
  EXPECT_EQ(reinterpret_cast<unsigned char *>(r->value.Long)[2], 'c');
  EXPECT_EQ(error_of([&] { s_to_raw(chr({"zz"}, ev), num({2}, ev)); }), "non-hex character in string 1");
  EXPECT_EQ(error_of([&] { s_to_raw(chr({"1"}, ev), num({3}, ev)); }), "Sorry,haven't implemented octal coding yet");
  EXPECT_EQ(error_of([&] { s_to_raw(chr({"1"}, ev), num({4}, ev)); }),
            "got code 4, only 1 (bytes), 2(hex), and 3(octal) valid");
  s_object *in = chr({"AbC"}, ev);
  s_object *lo = s_case_convert(in, num({0}, ev));
  EXPECT_STREQ(lo->value.Char[0], "abc");
  EXPECT_STREQ(s_case_convert(in, num({1}, ev))->value.Char[0], "ABC");
  EXPECT_EQ(error_of([&] { s_case_convert(in, num({2}, ev)); }), "code 2 not understood (0=> to lower, 1=> to upper)");
}

}  // namespace
