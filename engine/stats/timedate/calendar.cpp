/*
 * calendar.cpp — day numbers to calendar dates and back, clock readings in
 * milliseconds, and the normalisation of (day, ms) pairs.
 *
 * Day 0 is 1 January 1960.  Years up to 1752 follow the Julian leap rule
 * (every fourth year, year 0 and negative years included); from 1753 the
 * Gregorian rule holds, and September 1752 jumps from the 2nd to the 14th,
 * so 1752 has 355 days.  Dates are converted in closed form (a day count
 * from 1 March of year 0 in each calendar), which gives the same day
 * numbers as counting whole years from 1960 one by one, at a cost that does
 * not grow with the distance from 1960.
 */
#include <cmath>

#include "stats/timedate/timedate.h"

namespace {

const int month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

s_int floor_div(s_int a, s_int b) {
  s_int q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

s_int floor_mod(s_int a, s_int b) { return a - floor_div(a, b) * b; }

/* Days from 1 March of year 0 to the date, in the year-from-March layout. */
s_int march_days(s_int y, s_int m, s_int d, bool gregorian) {
  s_int yp = m <= 2 ? y - 1 : y;
  s_int mp = (m + 9) % 12;  // March = 0
  s_int doy = (153 * mp + 2) / 5 + d - 1;
  s_int days = 365 * yp + floor_div(yp, 4) + doy;
  if (gregorian) days += -floor_div(yp, 100) + floor_div(yp, 400);
  return days;
}

/* The Gregorian day count of 1 January 1960 and the Julian count of
 * 2 September 1752 (day -75714). */
const s_int greg_origin = march_days(1960, 1, 1, true);
const s_int julian_origin = march_days(1752, 9, 2, false) + 75714;

const s_int first_gregorian_day = -75713;  // 14 September 1752

/* The day numbers and years that convert without overflowing 64 bits: the
 * closed forms multiply a day count by 4 (Julian calendar, before 1752) and
 * a year by 365, so days run from -2^61 to 2^62 - 1 and years over the
 * same span (-6313054097776807 to 12626367463885237); beyond them a date does not exist here
 * (an NA) rather than wrapping round to a wrong one. */
const s_int max_day = 4611686018427387903LL, min_day = -2305843009213693952LL;
const s_int max_year = 12626367463885237LL, min_year = -6313054097776807LL;

/* Month, day, year of a day count from 1 March of year 0. */
void march_to_mdy(s_int z, bool gregorian, s_int *m, s_int *d, s_int *y) {
  s_int yp, doy;
  if (gregorian) {
    s_int era = floor_div(z, 146097);
    s_int doe = z - era * 146097;
    s_int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    yp = yoe + era * 400;
    doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  } else {
    yp = floor_div(4 * z + 3, 1461);
    doy = z - (365 * yp + floor_div(yp, 4));
  }
  s_int mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = yp + (*m <= 2 ? 1 : 0);
}

/* Offset within September 1752 of day d, or -1 when the day does not exist. */
s_int sept1752_offset(s_int d) {
  if (d == 1 || d == 2) return d - 1;
  if (d >= 14 && d <= 30) return d - 12;
  return -1;
}

/* Steps 1 to 3 of the date check shared by julian_from_mdy and mdy_to_yday:
 * 0 when the date does not exist. */
int valid_mdy(s_int m, s_int d, s_int y) {
  if (m < 1 || m > 12 || d < 1) return 0;
  if (y > max_year || y < min_year) return 0;
  if (d > days_in_month(m, y) && !(m == 9 && y == 1752)) return 0;
  if (m == 9 && y == 1752 && sept1752_offset(d) < 0) return 0;
  return 1;
}

}  // namespace

int is_leap_year(s_int year) {
  if (year <= 1752) return floor_mod(year, 4) == 0;
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_year(s_int year) {
  if (year == 1752) return 355;
  return is_leap_year(year) ? 366 : 365;
}

int days_in_month(s_int month, s_int year) {
  if (month < 1 || month > 12) return 0;
  if (month == 9 && year == 1752) return 19;
  if (month == 2) return is_leap_year(year) ? 29 : 28;
  return month_days[month - 1];
}

int julian_from_mdy(s_int *julian, s_int month, s_int day, s_int year) {
  if (!valid_mdy(month, day, year)) return 0;
  bool gregorian = year > 1752 || (year == 1752 && (month > 9 || (month == 9 && day >= 14)));
  s_int j = gregorian ? march_days(year, month, day, true) - greg_origin
                      : march_days(year, month, day, false) - julian_origin;
  if (julian) *julian = j;
  return 1;
}

int julian_to_mdy(s_int julian, date_time_fields *rec) {
  if (!rec) return 0;
  if (julian > max_day || julian < min_day) return 0;
  s_int m, d, y;
  if (julian >= first_gregorian_day)
    march_to_mdy(julian + greg_origin, true, &m, &d, &y);
  else
    march_to_mdy(julian + julian_origin, false, &m, &d, &y);
  rec->month = m;
  rec->day = d;
  rec->year = y;
  return 1;
}

int julian_to_weekday(s_int julian) {
  s_int w = (julian + 5) % 7;
  if (w < 0) w += 7;
  return (int)w;
}

int mdy_to_yday(date_time_fields *rec) {
  if (!rec || !valid_mdy(rec->month, rec->day, rec->year)) return 0;
  s_int yd = rec->day;
  if (rec->month == 9 && rec->year == 1752 && rec->day >= 14) yd -= 11;
  for (s_int i = 1; i < rec->month; ++i) yd += days_in_month(i, rec->year);
  rec->yday = (int)yd;
  return 1;
}

int julian_from_index(s_int month, s_int weekday, s_int index, s_int year, s_int *julian) {
  if (!(index == -1 || (index >= 1 && index <= 5))) return 0;
  if (weekday < 0 || weekday > 6 || month < 1 || month > 12) return 0;
  s_int j;
  if (index >= 1) {
    if (!julian_from_mdy(&j, month, 7 * index - 6, year)) return 0;
    s_int r = (weekday - julian_to_weekday(j)) % 7;
    if (r < 0) r += 7;
    j += r;
    date_time_fields f{};
    julian_to_mdy(j, &f);
    if (f.month != month) return 0;
  } else {
    s_int nm = month == 12 ? 1 : month + 1, ny = month == 12 ? year + 1 : year;
    if (!julian_from_mdy(&j, nm, 1, ny)) return 0;
    j -= 1;
    s_int r = (weekday - julian_to_weekday(j)) % 7;
    if (r >= 1) r -= 7;
    j += r;
  }
  if (julian) *julian = j;
  return 1;
}

int julian_easter(s_int y, s_int *julian) {
  s_int a = y % 19, c = y / 100, e = y % 100;
  s_int h = (19 * a + c - c / 4 - (8 * c + 13) / 25 + 15) % 30;
  s_int m = (a + 11 * h) / 319;
  s_int l = (2 * ((c % 4) + e / 4) - (e % 4) - h + m + 32) % 7;
  s_int j;
  if (!julian_from_mdy(&j, 3, 22, y)) return 0;
  if (julian) *julian = j + h - m + l;
  return 1;
}

int ms_from_hms(s_int *ms, s_int hour, s_int minute, s_int second, s_int milli) {
  if (hour > 23 || minute > 59 || second > 60 || milli > 999) return 0;
  if (hour < 0 || minute < 0 || second < 0 || milli < 0) return 0;
  if (ms) *ms = ((hour * 60 + minute) * 60 + second) * 1000 + milli;
  return 1;
}

int ms_to_hms(s_int t, date_time_fields *rec) {
  if (!rec || t < 0 || t > 86400999) return 0;
  rec->ms = t % 1000;
  rec->second = (t / 1000) % 60;
  rec->minute = (t / 60000) % 60;
  rec->hour = t / 3600000;
  if (rec->hour == 24) {  // the leap second 23:59:60
    rec->hour = 23;
    rec->minute = 59;
    rec->second = 60;
  }
  return 1;
}

s_int LRound(double x) { return (s_int)std::floor(x + 0.5); }

int ms_from_fraction(s_int *ms, double f) {
  if (!(f >= 0 && f <= 1)) return 0;  // also refuses NaN
  if (ms) *ms = LRound(f * 8.64e7);
  return 1;
}

int ms_to_fraction(s_int t, double *f) {
  if (t < 0 || t > 86400999) return 0;
  double v = (double)t / 8.64e7;
  if (v > 1) v = 1;
  if (f) *f = v;
  return 1;
}

int jms_to_struct(s_int j, s_int t, date_time_fields *rec) {
  if (!rec) return 0;
  if (!julian_to_mdy(j, rec)) return 0;
  if (!mdy_to_yday(rec)) return 0;
  if (!ms_to_hms(t, rec)) return 0;
  rec->weekday = julian_to_weekday(j);
  return 1;
}

int adjust_time(s_int *day, s_int *ms) {
  if (!day || !ms) return 0;
  if (*ms < 0 || *ms >= MS_PER_DAY) {
    s_int r = floor_mod(*ms, MS_PER_DAY);
    *day += (*ms - r) / MS_PER_DAY;
    *ms = r;
  }
  return 1;
}

int adjust_span(s_int *days, s_int *ms) {
  if (!days || !ms) return 0;
  if (*ms >= MS_PER_DAY || *ms <= -MS_PER_DAY) {
    s_int r = *ms % MS_PER_DAY;
    *days += (*ms - r) / MS_PER_DAY;
    *ms = r;
  }
  if (*days > 0 && *ms < 0) {
    *ms += MS_PER_DAY;
    *days -= 1;
  } else if (*days < 0 && *ms > 0) {
    *ms -= MS_PER_DAY;
    *days += 1;
  }
  return 1;
}

int add_offset(date_time_fields *rec, s_int s) {
  if (!rec) return 0;
  s_int t;
  if (!ms_from_hms(&t, rec->hour, rec->minute, rec->second, rec->ms)) return 0;
  t += 1000 * s;
  if (t < 0 || t > 86399999) {
    s_int j;
    if (!julian_from_mdy(&j, rec->month, rec->day, rec->year)) return 0;
    s_int r = floor_mod(t, MS_PER_DAY);
    j += (t - r) / MS_PER_DAY;
    t = r;
    if (!julian_to_mdy(j, rec)) return 0;
    rec->weekday = julian_to_weekday(j);
    if (!mdy_to_yday(rec)) return 0;
  }
  return ms_to_hms(t, rec);
}

namespace timedate {

int fields_from_jms(s_int day, s_int ms, date_time_fields *rec) {
  *rec = date_time_fields{};
  if (day == S_INT_NA || ms == S_INT_NA) return 0;
  return jms_to_struct(day, ms, rec);
}

int jms_from_fields(const date_time_fields *rec, s_int *day, s_int *ms) {
  return julian_from_mdy(day, rec->month, rec->day, rec->year) &&
         ms_from_hms(ms, rec->hour, rec->minute, rec->second, rec->ms);
}

}  // namespace timedate
