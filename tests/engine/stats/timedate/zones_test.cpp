// The built-in zones against an independent model of their rules (and,
// for "us/eastern", against the tz database), every 30 minutes of
// 1960-2030; the conversion back from local time; named cases.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "stats/timedate/timedate.h"

namespace {

struct change {
  long minute;
  long offset;
};

std::map<std::string, std::vector<change>> read_transitions() {
  std::map<std::string, std::vector<change>> m;
  std::ifstream in(VOREL_TEST_DIR "/zone_transitions.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string name;
    change c;
    s >> name >> c.minute >> c.offset;
    m[name].push_back(c);
  }
  return m;
}

// Offset in seconds of the local reading GMT_to_zone gives at a GMT instant.
long offset_at(const zone_record *z, s_int day, s_int ms, date_time_fields *local) {
  date_time_fields r{};
  s_int d2, m2;
  if (!jms_to_struct(day, ms, &r) || !GMT_to_zone(&r, z) || !julian_from_mdy(&d2, r.month, r.day, r.year) ||
      !ms_from_hms(&m2, r.hour, r.minute, r.second, r.ms))
    return -999999;  // never an offset
  *local = r;
  return (long)(((d2 - day) * MS_PER_DAY + m2 - ms) / 1000);
}

const long END_MINUTE = 25933L * 1440;  // 1 January 2031

void check_zone(const char *name, const std::vector<change> &tr, bool round_trip) {
  const zone_record *z = built_in_from_name(name);
  ASSERT_NE(z, nullptr) << name;
  size_t k = 0;
  long bad = 0;
  for (long minute = 0; minute < END_MINUTE; minute += 30) {
    while (k + 1 < tr.size() && tr[k + 1].minute <= minute) ++k;
    date_time_fields local;
    s_int day = minute / 1440, ms = (minute % 1440) * 60000;
    long off = offset_at(z, day, ms, &local);
    if (off != tr[k].offset && bad++ < 5)
      ADD_FAILURE() << name << " at minute " << minute << ": " << off << " instead of " << tr[k].offset;
    if (round_trip) {
      // Back to GMT with the daylight flag that the forward step set.
      ASSERT_TRUE(GMT_from_zone(&local, z));
      s_int d2, m2;
      ASSERT_TRUE(julian_from_mdy(&d2, local.month, local.day, local.year));
      ASSERT_TRUE(ms_from_hms(&m2, local.hour, local.minute, local.second, local.ms));
      if ((d2 != day || m2 != ms) && bad++ < 5) ADD_FAILURE() << name << " round trip at minute " << minute;
    }
  }
}

TEST(Zones, EveryZoneEveryHalfHourAgainstTheModel) {
  auto tr = read_transitions();
  ASSERT_EQ(tr.size(), 51u);
  int zones = 0;
  for (auto &e : tr) {
    if (e.first.rfind("tzdb:", 0) == 0) continue;
    bool rt = e.first == "us/eastern" || e.first == "newzealand" || e.first == "aust/nsw" || e.first == "britain" ||
              e.first == "can/newfoundland";
    check_zone(e.first.c_str(), e.second, rt);
    ++zones;
  }
  EXPECT_EQ(zones, 50);
}

TEST(Zones, UsEasternAgainstTheTzDatabase) {
  auto tr = read_transitions();
  check_zone("us/eastern", tr["tzdb:America/New_York"], false);
}

date_time_fields rec(s_int m, s_int d, s_int y, s_int h, s_int mi, s_int s) {
  date_time_fields r{};
  r.month = m;
  r.day = d;
  r.year = y;
  r.hour = h;
  r.minute = mi;
  r.second = s;
  return r;
}

TEST(Zones, NamedCases) {
  const zone_record *us = built_in_from_name("US/EASTERN");
  ASSERT_NE(us, nullptr);
  std::string longname(60, 'u');
  EXPECT_EQ(built_in_from_name(longname.c_str()), nullptr);
  EXPECT_EQ(built_in_from_name("us/eastern-and-more-text-after-the-first-49-chars!"), nullptr);
  // 11 March 2007 06:59:59 and 07:00:00 GMT.
  date_time_fields r = rec(3, 11, 2007, 6, 59, 59);
  ASSERT_TRUE(GMT_to_zone(&r, us));
  EXPECT_EQ(r.hour * 3600 + r.minute * 60 + r.second, 1 * 3600 + 59 * 60 + 59);
  EXPECT_EQ(r.daylight, 0);
  r = rec(3, 11, 2007, 7, 0, 0);
  ASSERT_TRUE(GMT_to_zone(&r, us));
  EXPECT_EQ(r.hour, 3);
  EXPECT_EQ(r.daylight, 1);
  // Local 4 November 2007 01:30, flag unset and set.
  r = rec(11, 4, 2007, 1, 30, 0);
  r.daylight = 0;
  ASSERT_TRUE(GMT_from_zone(&r, us));
  EXPECT_EQ(r.hour * 60 + r.minute, 6 * 60 + 30);
  r = rec(11, 4, 2007, 1, 30, 0);
  r.daylight = 1;
  ASSERT_TRUE(GMT_from_zone(&r, us));
  EXPECT_EQ(r.hour * 60 + r.minute, 5 * 60 + 30);
  // Local 11 March 2007 02:30, inside the skipped hour: daylight time.
  r = rec(3, 11, 2007, 2, 30, 0);
  ASSERT_TRUE(GMT_from_zone(&r, us));
  EXPECT_EQ(r.hour * 60 + r.minute, 6 * 60 + 30);
  // New Zealand, 1 January 1995 00:00 GMT.
  r = rec(1, 1, 1995, 0, 0, 0);
  s_int off;
  int flag;
  ASSERT_TRUE(get_offset(0, built_in_from_name("newzealand"), &off, &flag, r));
  EXPECT_EQ(off, 46800);
  ASSERT_TRUE(GMT_to_zone(&r, built_in_from_name("newzealand")));
  EXPECT_EQ(r.hour, 13);
  // Singapore 1980 and 1982; Western Australia 1990.
  ASSERT_TRUE(get_offset(0, built_in_from_name("singapore"), &off, &flag, rec(7, 1, 1980, 0, 0, 0)));
  EXPECT_EQ(off, 27000);
  ASSERT_TRUE(get_offset(0, built_in_from_name("singapore"), &off, &flag, rec(7, 1, 1982, 0, 0, 0)));
  EXPECT_EQ(off, 28800);
  ASSERT_TRUE(get_offset(0, built_in_from_name("aust/western"), &off, &flag, rec(1, 15, 1990, 0, 0, 0)));
  EXPECT_EQ(off, 28800);
  // "us/hawaii" carries the rules of the United States (the tz database
  // has no daylight time there).
  ASSERT_TRUE(get_offset(0, built_in_from_name("us/hawaii"), &off, &flag, rec(7, 1, 2007, 12, 0, 0)));
  EXPECT_EQ(off, -32400);
  EXPECT_EQ(flag, 1);
}

TEST(Zones, HelpersWithoutObjects) {
  // No object, no zone list: offset 0, an empty name, data left alone.
  EXPECT_EQ(get_time_zone_offset(nullptr), 0);
  char buf[8] = "xxxxxxx";
  get_time_zone_name(buf, sizeof buf, nullptr);
  EXPECT_STREQ(buf, "");
  get_time_zone_name(nullptr, 8, nullptr);
  offset_time_data(nullptr, "us/eastern");
  EXPECT_EQ(find_zone("utc", nullptr), nullptr);
}

TEST(Zones, SwitchDays) {
  s_int j, k;
  // First Sunday on or after 8 March 2007 is 11 March; last Sunday on or
  // before 15 March 2007 is 11 March; the last Sunday of October 2007 is 28.
  ASSERT_TRUE(julian_from_tzcode(2, 3, 0, 8, 2007, &j));
  ASSERT_TRUE(julian_from_mdy(&k, 3, 11, 2007));
  EXPECT_EQ(j, k);
  ASSERT_TRUE(julian_from_tzcode(3, 3, 0, 15, 2007, &j));
  EXPECT_EQ(j, k);
  ASSERT_TRUE(julian_from_tzcode(1, 10, 0, 0, 2007, &j));
  ASSERT_TRUE(julian_from_mdy(&k, 10, 28, 2007));
  EXPECT_EQ(j, k);
  EXPECT_FALSE(julian_from_tzcode(4, 3, 0, 8, 2007, &j));
  EXPECT_FALSE(julian_from_tzcode(0, 2, 30, 0, 2007, &j));
}

}  // namespace
