// Work stack, character primitives and message lines of the Fortran runtime.
#include <cstring>

#include "core/interface/fortran/fortran.h"
#include "fortran_test_util.h"

namespace {
// Statistic 1 is the number of blocks not yet released. The tests compare it with a mark taken at
// their start, since other blocks may already be on the stack.
f_int outstanding() { f_int one = 1; return jstkst_(&one); }
}  // namespace

TEST(WorkStack, RealBlockAddressesItsFifthReal) {
  f_int mark = outstanding();
  f_int n = 3, mode = 3;
  f_int idx = jstkgt_(&n, &mode);
  EXPECT_EQ(outstanding(), mark + 1);
  float *x = fort_real(idx);
  for (int i = 0; i < 3; i++) EXPECT_EQ(x[i], 0.0f);   // zero-filled
  x[2] = 7.5f;
  // the header is four reals (two words) before the data; word 2 holds the mode
  long header_word = zstakz_[2];
  // The second word of the header keeps the mode the block was requested with.
  EXPECT_EQ(fort_word(header_word)[1], 3);
  EXPECT_EQ(fort_real_index(fort_word(header_word)) + 4, idx);
  // Reals are counted from 1 with two to a word, so data that begins on a word boundary has an odd
  // index.
  EXPECT_EQ(idx % 2, 1);
  f_int one = 1;
  jstkrl_(&one);
  EXPECT_EQ(outstanding(), mark);
}

TEST(WorkStack, CharacterBlockCountsOnce) {
  f_int mark = outstanding();
  f_int n = 1, mode = 5;
  f_int idx = jstkgt_(&n, &mode);
  EXPECT_EQ(outstanding(), mark + 1);
  // An index of 0 or 1 would clash with the name words of structures, where 0 means no name and 1
  // a taken entry.
  EXPECT_NE(idx, 0);
  EXPECT_FALSE(idx >= 1 && idx <= 4);
  *fort_char(idx) = 'q';
  // Converting index to pointer and back must return the same place.
  EXPECT_EQ(S_fortran_interface_long_to_char_ptr(idx), fort_char(idx));
  EXPECT_EQ(S_char_ptr_to_fortran_interface_long(fort_char(idx)), idx);
  f_int one = 1;
  jstkrl_(&one);
  EXPECT_EQ(outstanding(), mark);
}

TEST(WorkStack, Errors) {
  struct Case { std::function<void()> call; const char *line; } cases[] = {
      {[] { f_int n = 0, m = 2; jstkgt_(&n, &m); }, "Error: jstkgt: must allocate >0 items\n"},
      {[] { f_int n = 1, m = 6; jstkgt_(&n, &m); }, "Error: jstkgt: bad mode\n"},
      {[] { f_int k = outstanding() + 1; jstkrl_(&k); }, "Error: jstkrl: tried to release too many items\n"},
      {[] { f_int k = -1; jstkrl_(&k); }, "Error: jstkrl: tried to release <0 items\n"},
      {[] { f_int w = 5; jstkst_(&w); }, "Error: jstkst: Unknown statistic\n"},
      {[] { f_int n = 1, m = 0; heapgt_(&n, &m); }, "Error: heapgt: Invalid mode in heap allocation\n"},
      {[] { f_int n = 0, m = 1; heapgt_(&n, &m); }, "Error: heapgt: <=0 items requested\n"},
      {[] { f_int i = 5, m = 9; heaprl_(&i, &m); }, "Error: heaprl: invalid mode in heap release\n"},
      {[] { f_int i = 0, m = 1; heaprl_(&i, &m); }, "Error: heaprl: invalid pointer in heap release\n"},
      {[] { f_int n = 1, m = 7; r_chpget(&n, &m); }, "Error:  Unexpected type in chpget (7)\n"},
  };
  for (auto &c : cases) {
    // The mark is taken anew for each case, to show that a refused call neither adds nor releases
    // a block. The text appears only on the printed line, so last_message stays empty.
    f_int mark = outstanding();
    Outcome o = run_captured(c.call);
    EXPECT_TRUE(o.raised) << c.line;
    EXPECT_EQ(o.err, c.line);
    EXPECT_EQ(last_message(), "");
    EXPECT_EQ(outstanding(), mark);
  }
  f_int zero = 0, mark = outstanding();
  // Releasing zero blocks is allowed and changes nothing, unlike a negative count.
  jstkrl_(&zero);
  EXPECT_EQ(outstanding(), mark);
}

TEST(WorkStack, MarkAndReleasePattern) {
  f_int mark = outstanding();
  for (long mode = 1; mode <= 5; mode++) {
    // One block of each mode, with 11 to 15 items, so blocks of different element sizes lie on top
    // of each other.
    f_int n = 10 + mode, m = mode;
    jstkgt_(&n, &m);
  }
  EXPECT_EQ(outstanding(), mark + 5);
  // The number to release is the difference from the mark, so the caller need not count its own
  // requests.
  f_int k = outstanding() - mark;
  jstkrl_(&k);
  EXPECT_EQ(outstanding(), mark);
  f_int two = 2;
  EXPECT_EQ(jstkst_(&two), 0);   // guard word intact
}

TEST(CharPrimitives, CopiesAndLengths) {
  char s[600];
  std::memset(s, 'a', sizeof s);
  f_int one = 1, three = 3;
  EXPECT_EQ(islen2_(s, &one, 0), 511);   // no NUL: stops at 511
  std::strcpy(s, "hello");
  EXPECT_EQ(islenz_(s, 5), 5);
  // The second argument is the starting position from 1: from the third character of "hello",
  // "llo" remains, which is 3.
  EXPECT_EQ(islen2_(s, &three, 5), 3);

  f_int neg = -1, mark = outstanding();
  // A count of -1 takes the whole text. A count of 0 gives an empty text that still occupies a
  // block, so two must be released.
  f_int idx = istrng_(s, &neg, 5);
  EXPECT_STREQ(fort_char(idx), "hello");
  f_int zero = 0;
  f_int idx0 = istrng_(s, &zero, 5);
  EXPECT_EQ(fort_char(idx0)[0], '\0');
  f_int k = outstanding() - mark;
  EXPECT_EQ(k, 2);
  jstkrl_(&k);

  char c = 0;
  f_int pos = 2;
  jgetch_(&c, 1, "xyz", &pos, 3);
  EXPECT_EQ(c, 'y');
  char t[] = "abc";
  // Positions count from 1, and only the one character is replaced.
  jputch_(t, &pos, "Q", 3, 1);
  EXPECT_STREQ(t, "aQc");

  char d[8] = "abcdefg";
  f_int dp = 2, sp = 1, cnt = 4;
  // Source and target overlap: each character written is read again as the next source. A copy
  // that allowed for overlap would give "aabcdfg" instead.
  concat_(d, &dp, d, &sp, &cnt, 7, 7);   // forward, one at a time: repeats "a"
  EXPECT_STREQ(d, "aaaaafg");
}

TEST(CharPrimitives, PtlineDropsTrailingBlanks) {
  f_int unit = 2, n = 8;
  // Unit 2 goes to the error output and unit 1 to the standard output. Blanks inside the text
  // stay, and a line of blanks alone still prints its newline.
  Outcome o = run_captured([&] { ptline_(&unit, "ab c    ", &n, 8); });
  EXPECT_EQ(o.err, "ab c\n");
  n = 4;
  o = run_captured([&] { ptline_(&unit, "    ", &n, 4); });
  EXPECT_EQ(o.err, "\n");
  unit = 1;
  n = 2;
  o = run_captured([&] { ptline_(&unit, "xy", &n, 2); });
  EXPECT_EQ(o.out.substr(0, 2), "xy");
  // A count beyond the string's own length stops at its end.
  n = 40;
  o = run_captured([&] { ptline_(&unit, "pq  ", &n, 4); });
  EXPECT_EQ(o.out.substr(0, 3), "pq\n");
}
