// Calendar and clock arithmetic, relative month, year and business-day
// steps, and trading-day records, against values from Python (datetime,
// calendar, dateutil and NumPy as black boxes) and the Parts' tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "stats/timedate/timedate.h"

// Compares the date routines with a table that a Python script prints and with fixed cases. The
// script's lines each begin with a word for their kind; a test reads the whole shared list, skips
// the kinds it does not handle, parses the numbers and calls the routine under test. The table
// tests end by checking how many lines they handled, so a script that printed nothing makes them
// fail instead of passing with no comparison made. Day numbers count from 1 January 1960, which is
// 0.
S_EXPORT void tddriver_(const s_int *month, const s_int *year, const s_int *n, s_int *out);

namespace {

// If the pipe cannot be opened the list stays empty, and the counts at the end of the table tests
// report it.
std::vector<std::string> oracle() {
  std::vector<std::string> lines;
  FILE *p = popen("/usr/bin/python3 " VOREL_TEST_DIR "/calendar_oracle.py", "r");
  if (!p) return lines;
  char buf[8192];
  while (fgets(buf, sizeof buf, p)) lines.emplace_back(buf);
  pclose(p);
  return lines;
}

const std::vector<std::string> &lines() {
  // Filled on the first call only, so one run of Python serves all tests in the process and the
  // returned reference stays valid between them.
  static std::vector<std::string> l = oracle();
  return l;
}

// The arguments go month, day, year, and the fields not set here, such as the clock and yday,
// start at zero.
date_time_fields at(s_int m, s_int d, s_int y) {
  date_time_fields r{};
  r.month = m;
  r.day = d;
  r.year = y;
  return r;
}

TEST(Calendar, EveryDayAgainstPython) {
  long months = 0;
  for (const std::string &l : lines()) {
    std::istringstream s(l);
    std::string kind;
    s >> kind;
    if (kind != "month") continue;
    s_int y, m, first, len;
    s >> y >> m >> first >> len;
    ASSERT_EQ(days_in_month(m, y), len) << y << "-" << m;
    for (s_int d = 1; d <= len; ++d) {
      s_int j;
      ASSERT_TRUE(julian_from_mdy(&j, m, d, y)) << y << "-" << m << "-" << d;
      // Days within a month are consecutive, so day d lies d - 1 after the first; the way back
      // from j must then give the same date.
      ASSERT_EQ(j, first + d - 1) << y << "-" << m << "-" << d;
      date_time_fields r{};
      ASSERT_TRUE(julian_to_mdy(j, &r));
      // One number holds the whole date, as 20011122 for 22 November 2001; month and day stay
      // below 100, so different dates cannot collide.
      ASSERT_EQ(r.year * 10000 + r.month * 100 + r.day, y * 10000 + m * 100 + d);
    }
    ++months;
  }
  // 27000 months are 2250 years.
  EXPECT_GT(months, 27000);
}

TEST(Calendar, TheSwitchOf1752AndNamedDays) {
  s_int j;
  ASSERT_TRUE(julian_from_mdy(&j, 1, 1, 1960));
  EXPECT_EQ(j, 0);
  // Weekdays count from Sunday as 0, so 5 is a Friday.
  EXPECT_EQ(julian_to_weekday(0), 5);
  ASSERT_TRUE(julian_from_mdy(&j, 1, 1, 1970));
  // Ten years of 365 days and the leap days of 1960, 1964 and 1968: 3650 + 3.
  EXPECT_EQ(j, 3653);
  EXPECT_EQ(julian_to_weekday(j), 4);
  ASSERT_TRUE(julian_from_mdy(&j, 12, 31, 1959));
  EXPECT_EQ(j, -1);
  ASSERT_TRUE(julian_from_mdy(&j, 9, 2, 1752));
  EXPECT_EQ(j, -75714);
  EXPECT_EQ(julian_to_weekday(j), 3);
  ASSERT_TRUE(julian_from_mdy(&j, 9, 14, 1752));
  // 2 September is followed directly by 14 September: the day number grows by one and Wednesday
  // turns into Thursday, while the eleven dates between are refused.
  EXPECT_EQ(j, -75713);
  EXPECT_EQ(julian_to_weekday(j), 4);
  for (s_int d = 3; d <= 13; ++d) EXPECT_FALSE(julian_from_mdy(&j, 9, d, 1752)) << d;
  EXPECT_FALSE(julian_from_mdy(&j, 9, 31, 1752));
  EXPECT_FALSE(julian_from_mdy(&j, 2, 29, 2001));
  // A leap year of 366 days less the eleven dropped ones.
  EXPECT_EQ(days_in_year(1752), 355);
  // Before the switch each fourth year is a leap year, so 1700 is one; 1800 and 1900 fall under
  // the Gregorian rule for centuries.
  EXPECT_TRUE(is_leap_year(1700));
  EXPECT_FALSE(is_leap_year(1800));
  EXPECT_FALSE(is_leap_year(1900));
  EXPECT_TRUE(is_leap_year(2000));
  date_time_fields r = at(9, 14, 1752);
  ASSERT_TRUE(mdy_to_yday(&r));
  // January to August 1752 have 244 days, 1 and 2 September make 246, and the 14th comes next.
  EXPECT_EQ(r.yday, 247);
  r = at(12, 31, 2000);
  ASSERT_TRUE(mdy_to_yday(&r));
  EXPECT_EQ(r.yday, 366);
  // Arguments are month, weekday, which one, year. February 2021 has four Mondays, so a fifth is
  // refused; -1 in the next call takes the last Monday of May.
  EXPECT_FALSE(julian_from_index(2, 1, 5, 2021, &j));
  ASSERT_TRUE(julian_from_index(5, 1, -1, 2021, &j));
  s_int k;
  ASSERT_TRUE(julian_from_mdy(&k, 5, 31, 2021));
  EXPECT_EQ(j, k);
  // The fourth Thursday of November 2001.
  ASSERT_TRUE(julian_from_index(11, 4, 4, 2001, &j));
  ASSERT_TRUE(julian_from_mdy(&k, 11, 22, 2001));
  EXPECT_EQ(j, k);
}

TEST(Calendar, EasterAgainstDateutil) {
  long n = 0;
  for (const std::string &l : lines()) {
    std::istringstream s(l);
    std::string kind;
    s >> kind;
    if (kind != "easter") continue;
    // The same calendar date as dateutil's Easter; the day numbers agree
    // from 1753, while before the switch of 1752 ours count the date in
    // the Julian calendar.
    s_int y, m, d, want, j;
    s >> y >> m >> d >> want;
    ASSERT_TRUE(julian_easter(y, &j));
    date_time_fields got{};
    julian_to_mdy(j, &got);
    ASSERT_EQ(got.year * 10000 + got.month * 100 + got.day, y * 10000 + m * 100 + d) << y;
    if (y >= 1753) {
      ASSERT_EQ(j, want) << y;
    }
    ++n;
  }
  // One line for each year from 1583 to 4099, 2517 in all.
  EXPECT_EQ(n, 4099 - 1583 + 1);
  s_int j, k;
  ASSERT_TRUE(julian_easter(1818, &j));
  ASSERT_TRUE(julian_from_mdy(&k, 3, 22, 1818));
  EXPECT_EQ(j, k);
}

TEST(Calendar, Clock) {
  date_time_fields r{};
  // A day has 86400000 ms; the extra 500 fall in a leap second, read as 23:59:60.500. One full
  // second past the day's end is refused below.
  ASSERT_TRUE(ms_to_hms(86400500, &r));
  EXPECT_EQ(r.hour * 10000 + r.minute * 100 + r.second, 235960);
  EXPECT_EQ(r.ms, 500);
  EXPECT_FALSE(ms_to_hms(86401000, &r));
  s_int d = 0, m = -1;
  // A time of day must end in 0 to 86399999 ms, so -1 ms borrows a day.
  adjust_time(&d, &m);
  EXPECT_EQ(d, -1);
  EXPECT_EQ(m, 86399999);
  d = 1, m = -1;
  // A span instead gets days and milliseconds of one sign: 1 day - 1 ms becomes 86399999 ms, and
  // -1 day + 5 ms becomes -86399995 ms with no day left.
  adjust_span(&d, &m);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(m, 86399999);
  d = -1, m = 5;
  adjust_span(&d, &m);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(m, -86399995);
  s_int t;
  ASSERT_TRUE(ms_from_fraction(&t, 0.5));
  EXPECT_EQ(t, 43200000);
  // A fraction of exactly 1 is still accepted and gives the full day; anything above it is not.
  ASSERT_TRUE(ms_from_fraction(&t, 1.0));
  EXPECT_EQ(t, 86400000);
  EXPECT_FALSE(ms_from_fraction(&t, 1.0000001));
  EXPECT_FALSE(ms_from_hms(&t, 24, 0, 0, 0));
  ASSERT_TRUE(ms_from_hms(&t, 23, 59, 60, 999));
  EXPECT_EQ(t, 86400999);
}

// Moves a date by a relative-time text with no zone.
void moved(date_time_fields *r, const std::string &text, const s_int *hol = nullptr, long nh = 0) {
  // A failed assertion leaves only this helper, and the calling test goes on to compare r.
  ASSERT_TRUE(rtime_add(r, text.c_str(), hol, nh)) << text;
}

TEST(Relative, MonthsAndYearsAgainstRelativedelta) {
  long n = 0;
  for (const std::string &l : lines()) {
    std::istringstream s(l);
    std::string kind;
    s >> kind;
    if (kind != "mth" && kind != "yr") continue;
    s_int y, m, d, k, y2, m2, d2;
    s >> y >> m >> d >> k >> y2 >> m2 >> d2;
    date_time_fields r = at(m, d, y);
    r.hour = 10;
    // The sign is written apart from the digits: k = -3 of kind mth gives "-3mth", k = 3 gives
    // "+3mth".
    std::string text = (k < 0 ? "-" : "+") + std::to_string(k < 0 ? -k : k) + kind;
    if (k == 0) text = "";
    moved(&r, text);
    ASSERT_EQ(r.year * 10000 + r.month * 100 + r.day, y2 * 10000 + m2 * 100 + d2) << l;
    // The hour set before the step must come through it unchanged.
    EXPECT_EQ(r.hour, 10);
    ++n;
  }
  EXPECT_EQ(n, 6000);
}

TEST(Relative, BusinessDaysAgainstNumpy) {
  long n = 0;
  for (const std::string &l : lines()) {
    std::istringstream s(l);
    std::string kind;
    s >> kind;
    if (kind != "biz") continue;
    s_int day, k, want, h;
    s >> day >> k >> want;
    // The rest of the line is a list of holiday day numbers of any length, possibly none.
    std::vector<s_int> hol;
    while (s >> h) hol.push_back(h);
    date_time_fields r{};
    ASSERT_TRUE(jms_to_struct(day, 0, &r));
    std::string text = (k < 0 ? "-" : "+") + std::to_string(k < 0 ? -k : k) + "biz";
    moved(&r, text, hol.data(), (long)hol.size());
    s_int j;
    ASSERT_TRUE(julian_from_mdy(&j, r.month, r.day, r.year));
    ASSERT_EQ(j, want) << l;
    if (hol.empty()) {
      // With no holidays business days are weekdays.
      ASSERT_TRUE(jms_to_struct(day, 0, &r));
      // Starts again from the original day, since r already holds the result of the business-day
      // step.
      moved(&r, (k < 0 ? "-" : "+") + std::to_string(k < 0 ? -k : k) + "wkd");
      ASSERT_TRUE(julian_from_mdy(&j, r.month, r.day, r.year));
      EXPECT_EQ(j, want) << l;
    }
    ++n;
  }
  EXPECT_GT(n, 250);
}

TEST(TradingDays, EveryMonthAgainstPythonCalendar) {
  long n = 0;
  for (const std::string &l : lines()) {
    std::istringstream s(l);
    std::string kind;
    s >> kind;
    if (kind != "td") continue;
    s_int y, m, want[7];
    s >> y >> m;
    for (s_int &w : want) s >> w;
    s_int one = 1, out[7];
    // Writes seven values for a month: its length, then how often Saturday, Sunday, Monday,
    // Tuesday, Wednesday and Thursday occur, each less the number of Fridays.
    tddriver_(&m, &y, &one, out);
    for (int i = 0; i < 7; ++i) ASSERT_EQ(out[i], want[i]) << l;
    ++n;
  }
  EXPECT_EQ(n, 199 * 12);
}

TEST(TradingDays, RunsOfMonths) {
  // The four records of the Part, then December 1999 and January 2000 in one run.
  struct { s_int m, y, rec[7]; } cases[] = {
      {2, 2001, {28, 0, 0, 0, 0, 0, 0}},
      {2, 2000, {29, 0, 0, 0, 1, 0, 0}},
      {1, 2000, {31, 1, 1, 1, 0, 0, 0}},
      {3, 2002, {31, 0, 0, -1, -1, -1, -1}},
  };
  for (auto &c : cases) {
    s_int one = 1, out[7];
    tddriver_(&c.m, &c.y, &one, out);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(out[i], c.rec[i]) << c.m << "/" << c.y;
  }
  // Two months need 14 values, and the run must carry over from December into the next year.
  s_int m = 12, y = 1999, two = 2, out[14];
  tddriver_(&m, &y, &two, out);
  // December 1999 starts on a Wednesday: Wednesday, Thursday and Friday
  // five times, so Saturday to Tuesday fall one short of Friday.
  s_int want[14] = {31, -1, -1, -1, -1, 0, 0, 31, 1, 1, 1, 0, 0, 0};
  for (int i = 0; i < 14; ++i) EXPECT_EQ(out[i], want[i]) << i;
}

}  // namespace
