// Julian day numbers against Python's proleptic Gregorian ordinals
// (date(y, m, d).toordinal() + 1721425), and date sequences worked out on
// the calendar by hand.
#include "core/builtins/julian.h"

#include "builtin_util.h"

namespace {

using namespace bt;

// Fields run year, month, day, whereas S_julian takes month, day, year; the callers below reorder
// them.
struct Ymd {
  s_int y, m, d;
};

TEST(Julian, DayNumbers) {
  // The two dates of 1900 are consecutive because that year has no 29 February. The last row is
  // ordinal 1, so 1 + 1721425 = 1721426.
  struct {
    Ymd date;
    s_int jd;
  } table[] = {{{2000, 1, 1}, 2451545}, {{1970, 1, 1}, 2440588}, {{1600, 3, 1}, 2305508},
               {{1900, 2, 28}, 2415079}, {{1900, 3, 1}, 2415080}, {{2024, 12, 31}, 2460676},
               {{1, 1, 1}, 1721426}};
  for (auto &t : table) EXPECT_EQ(S_julian(t.date.m, t.date.d, t.date.y), t.jd) << t.date.y;
  // The year 2000 is divisible by 400 and so has a 29 February between these dates.
  EXPECT_EQ(S_julian(3, 1, 2000) - S_julian(2, 28, 2000), 2);
}

// Dates are handled as days since 1 January 1970: origin holds that day as month, day, year and g
// is its Julian number. Thus 2 January 1970 is day 1.
struct SeqDates : testing::Test {
  s_evaluator *ev = engine();
  s_int origin[3] = {1, 1, 1970};
  s_int g = S_julian(1, 1, 1970);
  s_int day(Ymd d) { return S_julian(d.m, d.d, d.y) - g; }
  // Units 1, 2 and 3 step by days, months and years. A negative n steps backwards, and n = 0 takes
  // the count from the end date.
  std::vector<s_int> seq(s_int n, s_int unit, s_int by, Ymd from, Ymd *to = nullptr) {
    // There is room for 64 dates, so no test may ask for more. The filler is a value that an
    // unwritten element would show.
    std::vector<s_int> out(64, -999999);
    s_int f = day(from), t = to ? day(*to) : 0;
    S_seq_dates(&n, &unit, &by, &f, origin, &t, origin, out.data());
    // S_seq_dates writes the number of dates back to n, for example 4 for an n of -4, so the size
    // is right only after the call.
    out.resize(static_cast<size_t>(n));
    return out;
  }
  std::vector<s_int> days(std::initializer_list<Ymd> dates) {
    std::vector<s_int> r;
    for (auto &d : dates) r.push_back(day(d));
    return r;
  }
};

TEST_F(SeqDates, Months) {
  // Each date keeps the day of the start, cut to the length of the month: after 28 February the
  // sequence returns to 31 March, not 28 March.
  EXPECT_EQ(seq(5, 2, 1, {2001, 1, 31}),
            days({{2001, 1, 31}, {2001, 2, 28}, {2001, 3, 31}, {2001, 4, 30}, {2001, 5, 31}}));
  EXPECT_EQ(seq(5, 2, 1, {2001, 1, 30}),
            days({{2001, 1, 30}, {2001, 2, 28}, {2001, 3, 30}, {2001, 4, 30}, {2001, 5, 30}}));
  EXPECT_EQ(seq(-4, 2, 1, {2004, 3, 31}),
            days({{2004, 3, 31}, {2004, 2, 29}, {2004, 1, 31}, {2003, 12, 31}}));
  EXPECT_EQ(seq(3, 2, 2, {2001, 1, 15}), days({{2001, 1, 15}, {2001, 3, 15}, {2001, 5, 15}}));
  // 1900 is not a leap year: 31 January 1900 steps to 28 February.
  EXPECT_EQ(seq(2, 2, 1, {1900, 1, 31}), days({{1900, 1, 31}, {1900, 2, 28}}));
  Ymd to{2001, 4, 15};
  // The end date is itself a step of the sequence and is included.
  EXPECT_EQ(seq(0, 2, 1, {2001, 1, 15}, &to),
            days({{2001, 1, 15}, {2001, 2, 15}, {2001, 3, 15}, {2001, 4, 15}}));
}

TEST_F(SeqDates, YearsAndDays) {
  // The leap day is cut to the 28th in common years and comes back in 2008, so the steps count
  // from the start and not from the previous date.
  EXPECT_EQ(seq(5, 3, 1, {2004, 2, 29}), days({{2004, 2, 29}, {2005, 2, 28}, {2006, 2, 28},
                                               {2007, 2, 28}, {2008, 2, 29}}));
  // 2100 is not a leap year.
  EXPECT_EQ(seq(2, 3, 4, {2096, 2, 29}), days({{2096, 2, 29}, {2100, 2, 28}}));
  // Called directly so that the change of n from -3 to 3 can be seen.
  s_int n = -3, unit = 1, by = 7, from = 100, to = 0;
  std::vector<s_int> out(3);
  S_seq_dates(&n, &unit, &by, &from, origin, &to, origin, out.data());
  EXPECT_EQ(n, 3);
  EXPECT_EQ(out, (std::vector<s_int>{100, 93, 86}));
  Ymd same{2001, 6, 1};
  EXPECT_EQ(seq(0, 1, 1, same, &same).size(), 1u);
  EXPECT_EQ(seq(0, 2, 1, same, &same).size(), 1u);
  Ymd end{2001, 6, 10};
  // The next step would be 13 June, past the end, so the sequence stops at the 9th.
  EXPECT_EQ(seq(0, 1, 4, same, &end), days({{2001, 6, 1}, {2001, 6, 5}, {2001, 6, 9}}));
  // A unit outside the known codes yields no dates and raises no error.
  EXPECT_EQ(seq(4, 9, 1, same).size(), 0u);
}

TEST_F(SeqDates, StepBelowOneRefused) {
  s_int n = 3, unit = 1, by = 0, from = 0, to = 0;
  s_int out[3];
  EXPECT_EQ(error_of([&] { S_seq_dates(&n, &unit, &by, &from, origin, &to, origin, out); }),
            "the step of a date sequence must be at least 1, not 0");
}

}  // namespace
