// The field decoder on given texts and on a descriptor (worked by hand from
// the decoding rules).
#include <cmath>
#include <cstring>
#include <string>
#include <unistd.h>

#include "core/interface/decode.h"
#include "core/interface/fortran/fortran.h"
#include "core/interface/fortran_util.h"
#include "fortran_test_util.h"

namespace {
// The routines take their flags by address, as Fortran does, so the flags have to be objects and
// not plain constants.
const f_int YES = 1, NO = 0;
// Names come back as an index that fort_char turns into text; index 0 means that no name was
// decoded and must not be looked up.
std::string stack_text(f_int idx) { return idx ? std::string(fort_char(idx)) : std::string("<none>"); }
}  // namespace

// Successive calls each take one field from the same text, so their order must follow the fields.
// Blanks and the comma both separate: 12, then -3.5e2 = -350, then NA, then x.
TEST(Decode, MixedFields) {
  decode_set_text("  12, -3.5e2 NA x", -1, 0);
  f_int i = 0;
  float r = 0;
  deci00_(&i, &YES);
  EXPECT_EQ(i, 12);
  decr00_(&r);
  EXPECT_EQ(r, -350.0f);
  deci00_(&i, &YES);
  EXPECT_EQ(i, S_INT_NA);
  f_int name = 0;
  decnp0_(&name);
  EXPECT_EQ(stack_text(name), "x");
  EXPECT_EQ(decbfl_[3], 0);
  deci00_(&i, &YES);          // end of input: len is negative
  EXPECT_LT(decbfl_[4], 0);
}

// The err column is the expected error flag, decbfl_[3]. A bad field need not lose its value:
// "12x" sets the flag and still gives 12. A blank inside the exponent is skipped, so "1.5e 3" is
// 1500.
TEST(Decode, TableOfSingleFields) {
  struct Case { const char *text; char kind; long double value; bool err; } cases[] = {
      {"1.5e 3", 'r', 1500, false},
      {"-.5", 'r', -0.5, false},
      {"-", 'i', 0, true},
      {")", 'i', (long double)S_INT_NA, false},
      {"na,", 'i', (long double)S_INT_NA, false},
      {"12x", 'i', 12, true},
      {"+7", 'i', 7, false},
      {"2.25", 'r', 2.25, false},
      {"abc", 'r', 0, true},
  };
  for (auto &c : cases) {
    decode_set_text(c.text, -1, 0);
    if (c.kind == 'i') {
      f_int v = 0;
      deci00_(&v, &YES);
      // The value is left unchecked only for an error row whose value is 0, here "-"; "12x" is
      // still compared with 12.
      if (!c.err || c.value) {
        EXPECT_EQ(v, (f_int)c.value) << c.text;
      }
    } else {
      float v = 0;
      decr00_(&v);
      if (!c.err) {
        EXPECT_EQ(v, (float)c.value) << c.text;
      }
    }
    EXPECT_EQ(decbfl_[3], c.err ? 1 : 0) << c.text;
    // The flag is cleared by hand so that one row's error can't count against the next.
    decbfl_[3] = 0;
  }
}

TEST(Decode, ZeroMantissaWarns) {
  decode_set_text("0e5", -1, 0);
  // Starts at 1, so reading 0 afterwards shows that the decoder stored it.
  float v = 1;
  Outcome o = run_captured([&] { decr00_(&v); });
  EXPECT_EQ(v, 0);
  EXPECT_EQ(o.err, "Warning: Field of form 0e.. set to 0\n");
}

// nafld_ consumes nothing when it answers no: the name read after it is still the whole of "NAME".
// The mark may be "NA" or "na" but not "Na", and a field starting with a digit gives no name,
// index 0.
TEST(Decode, NamesAndNaMark) {
  decode_set_text("NAME", -1, 0);
  EXPECT_FALSE(nafld_());
  f_int idx = 0;
  decnp0_(&idx);
  EXPECT_EQ(stack_text(idx), "NAME");
  decode_set_text("Na", -1, 0);
  EXPECT_FALSE(nafld_());
  decode_set_text("9lives", -1, 0);
  decnp0_(&idx);
  EXPECT_EQ(idx, 0);
}

// A doubled quote doesn't stand for a quote: 'it''s' ends after "it". A backslash does escape,
// giving the quote and the newline in the second text.
TEST(Decode, QuotedStrings) {
  decode_set_text("'it''s' \"a\\\"b\\nc\" plain", -1, 0);
  f_int idx = 0;
  decsp0_(&idx);
  EXPECT_EQ(stack_text(idx), "it");
  decode_set_text("\"a\\\"b\\nc\" plain", -1, 0);
  decsp0_(&idx);
  EXPECT_EQ(stack_text(idx), "a\"b\nc");
  decsp0_(&idx);
  EXPECT_EQ(stack_text(idx), "plain");

  char recv[6];
  f_int six = 6;
  decode_set_text("hey", -1, 0);
  // The length is passed twice, by address and as the hidden Fortran character length. The
  // receiving area is filled with blanks and gets no closing zero, hence std::string(recv, 6).
  decs00_(&NO, recv, &six, 6);
  EXPECT_EQ(std::string(recv, 6), "hey   ");
  decode_set_text("toolongtext", -1, 0);
  decs00_(&NO, recv, &six, 6);   // cut at the receiving length
  EXPECT_EQ(std::string(recv, 6), "toolon");
  decode_set_text("toolongtext", -1, 0);
  Outcome o = run_captured([&] { decs00_(&YES, recv, &six, 6); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(o.err, "Error: Decoded string too long for receiving area\n");
}

// An error left in decbfl_[3] makes the next decoding call raise, and the message points at the
// field with carets.
TEST(Decode, PendingErrorAndStrictEnd) {
  decode_set_text("  12x 5", -1, 0);
  f_int v;
  deci00_(&v, &YES);
  EXPECT_EQ(decbfl_[3], 1);
  Outcome o = run_captured([&] { deci00_(&v, &YES); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(o.err, "Failed to clear previous error\n  12x 5\n  ^^\n");

  // With the last argument 1, running out of input raises; with 0, as in MixedFields, it only
  // makes decbfl_[4] negative.
  decode_set_text("1", -1, 1);
  deci00_(&v, &YES);
  o = run_captured([&] { deci00_(&v, &YES); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(o.err, "Unexpected end of file or string; Last line:\n1\n");

  // In this mode a bad character raises at once, where it would otherwise only set the flag.
  decode_set_text("  x", -1, 1);
  o = run_captured([&] { deci00_(&v, &YES); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(o.err, "Error in decoding: Bad character at end of numeric field\n  x\n  ^\n");
}

TEST(Decode, LinesFromADescriptorStopAt511) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Both short lines and the long one fit in the pipe's buffer, so everything can be written
  // before anything is read. Closing the writing end is what lets the decoder see the end of input
  // later.
  std::string longline(2000, 'z');
  std::string data = "first 7\n" + longline + "\nlast\n";
  ASSERT_EQ(write(fds[1], data.data(), data.size()), (ssize_t)data.size());
  close(fds[1]);
  // Switches the decoder from a text to the descriptor by setting its control values directly,
  // with the error flag and the line length starting at 0.
  decbfl_[0] = 1; decbfl_[1] = fds[0]; decbfl_[3] = 0; decbfl_[4] = 0; decbfl_[5] = 0;
  f_int name, v;
  decnp0_(&name);
  EXPECT_EQ(stack_text(name), "first");
  deci00_(&v, &YES);
  EXPECT_EQ(v, 7);
  decnp0_(&name);
  // Of the 2000 characters 511 are kept and the other 1489 dropped: the next name is "last", not
  // more of the z's.
  EXPECT_EQ(std::strlen(fort_char(name)), 511u);
  EXPECT_EQ(decbfl_[4], 511);
  decnp0_(&name);
  EXPECT_EQ(stack_text(name), "last");
  decnp0_(&name);
  EXPECT_EQ(decbfl_[4], -1);
  close(fds[0]);

  f_int bad = 9999, len = 0;
  char buf[16];
  Outcome o = run_captured([&] { r_gtline(&bad, buf, &len); });
  EXPECT_TRUE(o.raised);   // a read error is an engine error, not the end of the process
}

// Both functions look at the first character of a string. The empty string falls in the class of
// the blank, and a control character has no class, -1.
TEST(Decode, CharacterClasses) {
  EXPECT_EQ(r_ctype("a"), 2);
  EXPECT_EQ(r_ctype("7"), 1);
  EXPECT_EQ(r_ctype(" "), 4);
  EXPECT_EQ(r_ctype(""), 4);
  EXPECT_EQ(r_ctype(","), 5);
  EXPECT_EQ(r_ctype("\x01"), -1);
  EXPECT_EQ(r_digit("7"), 7);
  EXPECT_EQ(r_digit("x"), -1);
}
