// Text, byte and date helpers of the conversion library.  Day counts are
// Python's date.toordinal() (0001-01-01 is 1).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

#include "dcv.h"

using namespace dcv;

namespace {

// The two bounded copies read their limit differently: with 5, strcpyi writes no further than
// b[4], while safe_strcpy may also write b[5], so its target needs one byte more than the limit.
// The '#' fill shows the first byte that must stay untouched.
TEST(TextHelpers, BoundedCopiesAndCase) {
  char b[8];
  memset(b, '#', sizeof b);
  strcpyi(b, "abcdefghij", 5);  // at most 4 characters and the terminator
  EXPECT_STREQ(b, "abcd");
  EXPECT_EQ(b[5], '#');
  memset(b, '#', sizeof b);
  safe_strcpy(b, "abcdefghij", 5);  // 5 characters and a terminator
  EXPECT_STREQ(b, "abcde");
  EXPECT_EQ(b[6], '#');
  char s[] = "MiXed 9x";
  EXPECT_STREQ(strupr(s), "MIXED 9X");
  EXPECT_STREQ(strlwr(s), "mixed 9x");

  char *p = nullptr;
  dup_it(&p, "first");
  EXPECT_STREQ(p, "first");
  char *same = p;
  // Source and target are one pointer here; freeing the old text before copying would read freed
  // memory, so the helper has to notice the match.
  smart_strdup(&p, same, 1);  // the text itself: nothing changes
  EXPECT_EQ(p, same);
  smart_strdup(&p, "second", 1);
  EXPECT_STREQ(p, "second");
  // The text is released with free, so what these helpers store in p has to come from malloc.
  free(p);
  EXPECT_EQ(dcv_strdupl(nullptr), nullptr);
}

TEST(TextHelpers, MacrosFromTheEnvironmentsPaths) {
  int h = DCV_OpenEnvironment();
  td *t = get_handle_to_td(h);
  t->in_path = "/a/in.sav";
  t->out_path = "/b/out.csv";
  struct { const char *text, *want; } cases[] = {
      {"%iname%.%oext%", "in.csv"},
      {"%oname%_%iext%", "out_sav"},
      {"plain", "plain"},
  };
  // sub_macro rewrites the string in place. The names lose folder and extension, and the
  // extensions lose their dot: "%oname%_%iext%" takes out from /b/out.csv and sav from /a/in.sav.
  for (auto &c : cases) {
    std::string s = c.text;
    sub_macro(t, s);
    EXPECT_EQ(s, c.want) << c.text;
  }
  DCV_CloseEnvironment(h);
}

TEST(TextHelpers, ReplaceEveryOccurrence) {
  char buf[16];
  int len = -1;
  struct { const char *s, *pat, *rep, *want; bool same; } cases[] = {
      {"a--b--c", "--", "+", "a+b+c", false},
      {"abc", "x", "y", "abc", true},   // no occurrence: the text itself
      {"aaa", "a", "bb", "bbbbbb", false},
  };
  for (auto &c : cases) {
    const char *r = str_repl_and_trim(c.s, buf, sizeof buf, c.pat, c.rep, &len);
    ASSERT_NE(r, nullptr) << c.s;
    EXPECT_STREQ(r, c.want);
    // With no occurrence the answer is the input pointer and not buf, so a caller must use the
    // returned pointer.
    EXPECT_EQ(r == c.s, c.same);
    EXPECT_EQ(len, static_cast<int>(strlen(c.want)));
  }
  // a result longer than the buffer is refused, never written past it
  EXPECT_EQ(str_repl_and_trim("xxxxxxxx", buf, sizeof buf, "x", "yyy", &len), nullptr);
  // Eight x's would become 24 characters, more than the 16 bytes hold. The refusal also empties
  // the buffer, so no text of an earlier call is left in it.
  EXPECT_STREQ(buf, "");
}

TEST(TextHelpers, BytesNumbersAndFiles) {
  const unsigned char be[2] = {0x12, 0x34};
  EXPECT_EQ(cast_uint2_to_int4(be, 1), 0x1234);
  EXPECT_EQ(cast_uint2_to_int4(be, 0), 0x3412);  // the machine's order is little-endian
  const unsigned char hi[2] = {0xff, 0xfe};
  // 0xff + 0xfe * 256 is 65279; read as a signed 16-bit value it would be -257.
  EXPECT_EQ(cast_le_uint2_to_int4(hi), 0xfeff);  // unsigned
  unsigned char f[4];
  double d = 0.1;
  fltcpy(f, &d);
  float back;
  memcpy(&back, f, 4);
  EXPECT_EQ(back, 0.1f);

  char cwd[4096], got[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(get_path(got, sizeof got), 0);
  EXPECT_STREQ(got, cwd);
  // Two bytes hold only a one-character path, so this expects a working folder other than "/".
  char tiny[2];
  EXPECT_EQ(get_path(tiny, sizeof tiny), -1);  // does not fit: refused
  EXPECT_STREQ(tiny, "");

  char path[] = "/tmp/dcverase_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(erase_file(path), 0);
  EXPECT_NE(access(path, F_OK), 0);
  EXPECT_EQ(erase_file(path), -1);
}

TEST(DateText, DaysBeforeEachMonth) {
  // Python: (date(y, m, 1) - date(y, 1, 1)).days for 2023 and 2024.
  const int common[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const int leap[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
  for (int m = 1; m <= 12; m++) {
    EXPECT_EQ(months_to_days(m, 0), common[m - 1]) << m;
    EXPECT_EQ(months_to_days(m, 1), leap[m - 1]) << m;
  }
}

TEST(DateText, PatternAndNameSlots) {
  // kinds 1 to 8 hold 4, 3, 3, 7, 7, 12, 12 and 2 slots
  const int slots[9] = {0, 4, 3, 3, 7, 7, 12, 12, 2};
  // Both loops run past the valid range at either end; slot 12 is one too many even for the kinds
  // with 12 slots.
  for (int kind = -1; kind <= 9; kind++)
    for (int slot = -1; slot <= 12; slot++) {
      // The tests on kind come first, so slots[kind] is not read at -1 or 9.
      bool want = kind >= 1 && kind <= 8 && slot >= 0 && slot < slots[kind];
      EXPECT_EQ(validate_fmt_codes(kind, slot), want ? 1 : 0) << kind << " " << slot;
    }
  // every slot is a place of its own: what set_date_fmt stored there is read back
  int h = DCV_OpenEnvironment();
  td *t = get_handle_to_td(h);
  // All slots are written before the first is read: if two shared a place, the earlier one would
  // read back the later one's text.
  for (int pass = 0; pass < 2; pass++)
    for (int kind = -1; kind <= 9; kind++)
      for (int slot = -1; slot <= 12; slot++) {
        std::string text = "k" + std::to_string(kind) + "s" + std::to_string(slot);
        bool valid = validate_fmt_codes(kind, slot);
        if (pass == 0) {
          EXPECT_EQ(set_date_fmt(t, kind, slot, text.c_str()), valid ? 0 : -1) << text;
        } else if (valid) {
          ASSERT_NE(get_date_fmtstring(t, kind, slot), nullptr) << text;
          EXPECT_EQ(*get_date_fmtstring(t, kind, slot), text);
        } else {
          EXPECT_EQ(get_date_fmtstring(t, kind, slot), nullptr) << text;
        }
      }
  DCV_CloseEnvironment(h);
}

TEST(DateText, SevenFormsBothWays) {
  // Day 67 of 2004 is 7 March (31 + 29 + 7). Two-digit years split between 79 and 80: "79365" is
  // the last day of 2079, "2/29/80" lies in 1980. Day 366 of year 81 and 29 February 1900 are
  // refused because those years are not leap years.
  struct { const char *text; int form; int count; } cases[] = {
      {"04067", 1, 731647},      {"2004067", 1, 731647},  {"3/7/04", 2, 731647},
      {"03-07-2004", 2, 731647}, {"7-MAR-2004", 3, 731647}, {"07 mar 04", 3, 731647},
      {"7.3.2004", 4, 731647},   {"040307", 5, 731647},   {"20040307", 5, 731647},
      {"07032004", 6, 731647},   {"03072004", 7, 731647}, {"79365", 1, 759339},
      {"81366", 1, -1},          {"2/29/80", 2, 722874},  {"2/29/1900", 2, -1},
      {"3/7", 2, -1},            {"7-Xyz-2004", 3, -1},   {"0307200", 7, -1},
      {"20041301", 5, -1},       {"12345", 8, -1},
  };
  for (auto &c : cases) EXPECT_EQ(to_date(c.text, c.form), c.count) << c.text << " " << c.form;

  struct { int form; const char *want; } out[] = {
      {1, "2004067"}, {2, "03/07/2004"}, {3, "7-Mar-2004"}, {4, "7/3/2004"},
      {5, "20040307"}, {6, "07032004"}, {7, "03072004"},
  };
  char buf[32];
  for (auto &o : out) {
    date_to_string(buf, 731647, o.form, nullptr);
    EXPECT_STREQ(buf, o.want) << o.form;
    if (o.form != 4) {
      EXPECT_EQ(to_date(buf, o.form), 731647) << o.form;
    }
  }
  // Day counts start at 1, so 0 is no date: the answer is 0 and the text left by the loop is
  // cleared.
  EXPECT_EQ(date_to_string(buf, 0, 2, nullptr), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(date_to_string(buf, 731647, 9, nullptr), 0);
  EXPECT_STREQ(buf, "");
}

TEST(DateText, PackedNumbersAndTheClock) {
  // 38053 is 2004-03-07 as a library day number (731647 - 693594)
  int n = 0;
  EXPECT_EQ(lot_to_ndate(38053, &n), 0);
  // The packed form is (year - 1900) * 10000 + month * 100 + day: 104 * 10000 + 307.
  EXPECT_EQ(n, 1040307);
  int m, d, yy;
  brkdate(20040307, &m, &d, &yy);
  EXPECT_EQ(m, 3);
  EXPECT_EQ(d, 7);
  EXPECT_EQ(yy, 4);
  char buf[16];
  // The fraction is the time of day and is dropped; rounding up would give the 8th.
  EXPECT_EQ(lot_to_greg(38053.75, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "20040307");
  EXPECT_EQ(lot_to_greg(-1e9, buf, sizeof buf), -1);
  EXPECT_STREQ(buf, "");
  double v = -1;
  EXPECT_EQ(datlot("20040307", &v), 0);
  EXPECT_EQ(v, 38053);
  EXPECT_EQ(datlot("20040230", &v), -1);
  EXPECT_EQ(test_date(), 0);

  time_t now = time(nullptr);
  struct tm tmv;
  localtime_r(&now, &tmv);
  date_parts p;
  ASSERT_EQ(time_now(&p), 0);
  EXPECT_EQ(p.year, tmv.tm_year + 1900);
  EXPECT_EQ(p.yday, tmv.tm_yday);
  EXPECT_EQ(p.wday, tmv.tm_wday);
  EXPECT_EQ(p.flags, 3);
  ASSERT_EQ(getsydat(&m, &d, &yy), 0);
  // Here the month counts from 0, as in struct tm, whereas brkdate gives 3 for March.
  EXPECT_EQ(m, tmv.tm_mon);
  EXPECT_EQ(d, tmv.tm_mday);
  EXPECT_EQ(yy, (tmv.tm_year + 1900) % 100);
  // 2004-03-07 12:00 local time
  struct tm noon{};
  noon.tm_year = 104;
  noon.tm_mon = 2;
  noon.tm_mday = 7;
  noon.tm_hour = 12;
  // -1 lets mktime work out whether daylight saving time applies; noon keeps an hour's shift from
  // changing the day.
  noon.tm_isdst = -1;
  EXPECT_EQ(time_to_date(mktime(&noon)), 731647);
}

TEST(DateText, SchemaPatternDates) {
  int h = DCV_OpenEnvironment();
  td *t = get_handle_to_td(h);
  dict_var v{};
  // snprintf turns each %% into one %, so the stored pattern is %Y-%m-%d.
  snprintf(v.native_fmt, sizeof v.native_fmt, "%%Y-%%m-%%d");
  double x = -1;
  EXPECT_EQ(get_sch_delim_date(t, &v, "2004-03-07", &x), 0);
  EXPECT_EQ(x, 38053);
  // A text that does not fit the pattern answers 1, not -1, and sets the value to 0 instead of
  // leaving the earlier 38053.
  EXPECT_EQ(get_sch_delim_date(t, &v, "07/03/2004", &x), 1);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(alloc_big_ascii_buffers(t), 1);
  DCV_CloseEnvironment(h);
}

}  // namespace
