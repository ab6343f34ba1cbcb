// The error package at each warn level, its message lines and summary, line
// wrapping, and the machine constants (IEEE values, log10(2) from Python).
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "core/interface/fortran/fortran.h"
#include "core/interface/xerror.h"
#include "fortran_test_util.h"

namespace {
// Runs xerror_ with a message at a warn level from a clean package state.
Outcome report(long warn, const char *msg, long nerr, long level) {
  f_int w = warn;
  setwarn_(&w);
  // The summary call also empties the table of counted messages. Without it, counts from an
  // earlier test would use up the ten printings or show in the summary; its own output is dropped
  // here.
  run_captured([] { xerdmp_(); });
  f_int n = (f_int)std::strlen(msg), e = nerr, l = level;
  // The message length is passed by address as an argument and by value as the string length of
  // the call.
  return run_captured([&] { xerror_(msg, &n, &e, &l, n); });
}
}  // namespace

TEST(Xerror, WarnZeroGivesOneWarning) {
  Outcome o = report(0, "fifteen chars!!", 3, 1);
  EXPECT_FALSE(o.raised);
  // At warn 0 only the text appears, without the introduction and the error number that warn 1
  // prints.
  EXPECT_NE(o.err.find("fifteen chars!!"), std::string::npos);
  EXPECT_EQ(o.err.find("recoverable"), std::string::npos);
  EXPECT_EQ(o.err.find("error number"), std::string::npos);
}

TEST(Xerror, WarnOnePrintsIntroductionAtMostTenTimes) {
  Outcome o = report(1, "fifteen chars!!", 3, 1);
  EXPECT_FALSE(o.raised);
  EXPECT_EQ(o.err, "\nrecoverable error in...\nfifteen chars!!\n error number = 3\n");
  f_int n = 15, e = 3, l = 1;
  // report made the first call, so these nine bring the count for the same message to ten.
  for (int k = 2; k <= 10; k++) {
    o = run_captured([&] { xerror_("fifteen chars!!", &n, &e, &l, n); });
    EXPECT_FALSE(o.err.empty());
  }
  o = run_captured([&] { xerror_("fifteen chars!!", &n, &e, &l, n); });
  EXPECT_EQ(o.err, "");   // the eleventh time is silent
  // Emptying the table lets later tests print this message again.
  run_captured([] { xerdmp_(); });
}

TEST(Xerror, WarnTwoAbortsWithSummary) {
  // Level 1 is recoverable and only printed at warn 1, but at warn 2 it raises an error and adds
  // the summary, where the message stands with a count of 1.
  Outcome o = report(2, "fifteen chars!!", 3, 1);
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "fifteen chars!!");
  EXPECT_EQ(o.err,
            "\nrecoverable error in...\nfifteen chars!!\n error number = 3\n"
            "abort due to unrecovered error.\n"
            "           error message summary\n"
            "message start                                 nerr     level     count\n"
            "fifteen chars!!                                  3         1         1\n"
            " other errors not individually tabulated = 0\n\n");
}

TEST(Xerror, WarnMinusOneSilent) {
  Outcome o = report(-1, "fifteen chars!!", 3, 1);
  EXPECT_FALSE(o.raised);
  EXPECT_EQ(o.err, "");
}

TEST(Xerror, FatalAtWarnZeroWarnsThenRaises) {
  // Level 2 is raised even at warn 0, and its text goes both to the printed warning and to the
  // error message.
  Outcome o = report(0, "really bad", 7, 2);
  EXPECT_TRUE(o.raised);
  EXPECT_NE(o.err.find("really bad"), std::string::npos);
  EXPECT_EQ(last_message(), "really bad");
}

TEST(Xerror, ValueLine) {
  f_int w = 1;
  setwarn_(&w);
  run_captured([] { xerdmp_(); });
  // ni and nr say how many of the two integers and two reals to print. With 1 each, i2 and r2 do
  // not appear. Level 0 gives the introduction "warning in...".
  f_int n = 4, e = 5, l = 0, ni = 1, i1 = 42, i2 = 0, nr = 1;
  float r1 = 0.5f, r2 = 0;
  Outcome o = run_captured([&] { xerrwv_("oops", &n, &e, &l, &ni, &i1, &i2, &nr, &r1, &r2, n); });
  EXPECT_EQ(o.err,
            "\nwarning in...\noops\n      in message above, i1 = 42\n      in message above, r1 = 0.5\n"
            " error number = 5\n");
  run_captured([] { xerdmp_(); });
}

TEST(Xerror, InvalidInputAndClamping) {
  f_int w = 0;
  setwarn_(&w);
  // A message length of 0 is invalid input and raises an error even at warn 0.
  f_int n = 0, e = 1, l = 1;
  Outcome o = run_captured([&] { xerror_("x", &n, &e, &l, 1); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "xerror -- invalid input");

  // warn 5 clamps the flag to 2 and stores it: it no longer follows warn
  w = 5;
  setwarn_(&w);
  n = 1; l = 0;
  o = run_captured([&] { xerror_("x", &n, &e, &l, 1); });
  // Level 0 is only a warning, so it does not raise an error even with the flag at 2.
  EXPECT_FALSE(o.raised);
  w = 0;
  setwarn_(&w);
  f_int two = 2, zero = 0;
  // With a third argument of 0, j4save_ only reads the entry. It is still 2 although warn is back
  // at 0, which shows that the clamped value was stored.
  EXPECT_EQ(j4save_(&two, &zero, &zero), 2);
  // restore the package to following the warn option at 0
  f_int yes = 1;
  // A third argument of 1 stores the value. If the 2 stayed in place, later tests would run with
  // the wrong flag.
  j4save_(&two, &zero, &yes);
  run_captured([] { xerdmp_(); });
}

TEST(Xerror, MachineConstants) {
  // The largest integer reported is that of 32 bits, whatever the width of f_int.
  const long ivals[16] = {0, 1, 1, 2, 32, 1, 2, 31, 2147483647, 2, 24, -125, 128, 53, -1021, 1024};
  for (f_int i = 1; i <= 16; i++) EXPECT_EQ(i1mach_(&i), ivals[i - 1]);
  f_int i = 1;
  EXPECT_EQ(d1mach_(&i), DBL_MIN);
  i = 2; EXPECT_EQ(d1mach_(&i), DBL_MAX);
  // Index 3 is half the spacing at index 4: 2^-53 against 2^-52.
  i = 3; EXPECT_EQ(d1mach_(&i), std::ldexp(1.0, -53));
  i = 4; EXPECT_EQ(d1mach_(&i), DBL_EPSILON);
  i = 5; EXPECT_DOUBLE_EQ(d1mach_(&i), 0.30102999566398120);   // math.log10(2)
  EXPECT_EQ(S_c_d1mach(4), DBL_EPSILON);

  f_int w = 0;
  setwarn_(&w);
  // The indexes 17 and 0 lie just outside the valid ranges, above for i1mach_ and below for
  // d1mach_, and each routine has its own message.
  i = 17;
  Outcome o = run_captured([&] { i1mach_(&i); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), " i1mach - i out of bounds");
  i = 0;
  o = run_captured([&] { d1mach_(&i); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "Invalid argument to d1mach()");
  run_captured([] { xerdmp_(); });
}

TEST(Xerror, Ptlinl) {
  // The first case breaks at the last blank that fits in the width, the second has no blank and is
  // cut after 3 characters, and the third keeps the newline already in the text. In the last, only
  // the blank at the break is dropped, so the second one starts the next line.
  struct Case { const char *text; long width; const char *out; } cases[] = {
      {"hello world foo", 10, "hello\nworld foo\n"},
      {"abcdefg", 3, "abc\ndef\ng\n"},
      {"ab\ncd", 10, "ab\ncd\n"},
      {"abc  de", 4, "abc\n de\n"},
  };
  for (auto &c : cases) {
    f_int unit = 2, n = (f_int)std::strlen(c.text), w = c.width;
    Outcome o = run_captured([&] { ptlinl_(&unit, c.text, &n, &w, n); });
    EXPECT_EQ(o.err, c.out) << c.text;
  }
}

TEST(Xerror, Units) {
  f_int units[5] = {0, 1, 0, 0, 0}, n = 2, got[5], gn;
  // The list and its count are stored together and must come back the same.
  xsetua_(units, &n);
  xgetua_(got, &gn);
  EXPECT_EQ(gn, 2);
  EXPECT_EQ(got[1], 1);
  // The list has five places, so a count of 6 is refused.
  f_int bad = 6, w = 0;
  setwarn_(&w);
  Outcome o = run_captured([&] { xsetua_(units, &bad); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "xsetua -- invalid value of n (i1).");
  // This puts the list back to the single unit 0, so that later messages are not written twice.
  n = 1;
  xsetua_(units, &n);
  run_captured([] { xerdmp_(); });
}
