/*
 * reltime.cpp — relative times such as "+1mth", "-2wkd" or "+a1day +8hr":
 * steps by calendar units in a zone's local time, business days that skip
 * a holiday list, aligned steps to unit boundaries, and sequences of
 * time-dates made by applying one step repeatedly.
 *
 * An item is a sign, an optional "a" (aligned), a count and a unit word.
 * Unaligned clock units (ms, sec, min, hr) apply in GMT, every other item
 * in the local time of the zone, so "+1day" keeps the local clock reading
 * across a daylight-saving change while "+24hr" adds exactly 24 hours.
 * Counts and clock steps are 64-bit; a step whose result cannot be
 * represented (or lies absurdly far from 1960) fails, and so do weekday
 * counts too large to walk day by day.
 */
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "stats/timedate/timedate.h"

using timedate::fail;
using timedate::warn;

namespace {

// Process-wide setting, 0 or 1, changed through s_set_avoid_bad_start_day and read by
// time_rel_seq. With 0 a sequence begins with the start time itself; with 1 an unaligned sequence
// begins one step back and then forward again.
int avoid_bad_start_day = 0;

// Bounds both day numbers and counts. A count is compared with it before being added to a day, so
// the sum stays well inside 64 bits.
const s_int MAX_DAY = (s_int)1 << 40;       // about 3 billion years either side of 1960
const s_int MAX_WEEKDAY_STEPS = 100000000;  // weekday counts walked day by day

// The order carries meaning. rtcode_from_str returns a word's position plus one, clock_step
// indexes its unit table by code, and the range tests in rt_add_one and day_matches need the clock
// units, the weekday kinds and Sunday to Saturday to stay adjacent.
enum {
  RT_MS = 1, RT_SEC, RT_MIN, RT_HR, RT_DAY, RT_WKD, RT_BIZ, RT_SUN, RT_MON, RT_TUE, RT_WED, RT_THU, RT_FRI,
  RT_SAT, RT_WK, RT_TDY, RT_MTH, RT_QTR, RT_YR
};

bool rec_day(const date_time_fields *r, s_int *j) { return julian_from_mdy(j, r->month, r->day, r->year); }

/* Sets the date fields (with weekday and day of year) from a day number. */
bool set_date(date_time_fields *r, s_int j) {
  // Clock, unaligned day and weekday steps all finish through this function, so a result too far
  // away is refused here.
  if (j > MAX_DAY || j < -MAX_DAY) return false;
  if (!julian_to_mdy(j, r)) return false;
  r->weekday = julian_to_weekday(j);
  return mdy_to_yday(r) != 0;
}

bool at_midnight(const date_time_fields *r) {
  return r->hour == 0 && r->minute == 0 && r->second == 0 && r->ms == 0;
}

void to_midnight(date_time_fields *r) { r->hour = r->minute = r->second = r->ms = 0; }

/* Month into 1 ... 12, carrying whole years. */
void carry_month(date_time_fields *r) {
  // Integer division rounds toward zero, so a negative remainder has to be lifted by 12 and a year
  // taken back. Month -1 gives m0 = -2, q = 0, rem = -2, and ends as month 11 of the year before.
  s_int m0 = r->month - 1;
  s_int q = m0 / 12, rem = m0 % 12;
  if (rem < 0) {
    rem += 12;
    --q;
  }
  r->month = rem + 1;
  r->year += q;
}

/* A day beyond the month's length becomes its last day. */
void clamp_day(date_time_fields *r) {
  // The month must already lie in 1 to 12, so carry_month runs first wherever the month has moved.
  // One month after 31 January thus becomes 28 or 29 February.
  int len = days_in_month(r->month, r->year);
  if (r->day > len) r->day = len;
}

}  // namespace

// The match is exact and in lower case, so "day" is known and "days" is not. Null or an unknown
// word gives 0, which is no valid code.
S_EXPORT int rtcode_from_str(const char *word) {
  static const char *words[] = {"ms",  "sec", "min", "hr",  "day", "wkd", "biz", "sun", "mon", "tue",
                                "wed", "thu", "fri", "sat", "wk",  "tdy", "mth", "qtr", "yr"};
  if (!word) return 0;
  for (int i = 0; i < 19; ++i)
    if (std::strcmp(word, words[i]) == 0) return i + 1;
  return 0;
}

// Returns 1 for a match, 0 for none and -1 when the question cannot be answered: another code, or
// a holiday list that is absent or seen to be out of order. The list must be ascending; repeated
// days do no harm.
S_EXPORT int day_matches(s_int d, int code, const s_int *holidays, long nh) {
  int w = julian_to_weekday(d);
  if (code == RT_WKD) return w >= 1 && w <= 5;
  if (code >= RT_SUN && code <= RT_SAT) return w == code - RT_SUN;
  if (code != RT_BIZ) return -1;
  // Weekends are settled before the holiday list is looked at.
  if (w < 1 || w > 5) return 0;
  if (nh > 0 && !holidays) return -1;
  long lo = 0, hi = nh - 1;
  while (lo <= hi) {
    // Order is checked only at the elements the search touches, the ends and the middle of the
    // current range. That keeps the search short, but a result of 0 or 1 does not prove the whole
    // list sorted.
    if (holidays[lo] > holidays[hi]) return -1;  // out of order
    long mid = lo + (hi - lo) / 2;
    if (holidays[mid] < holidays[lo] || holidays[mid] > holidays[hi]) return -1;
    if (holidays[mid] == d) return 0;
    if (holidays[mid] < d)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return 1;
}

namespace {

// Turns the record into a day number and milliseconds since midnight, moves the milliseconds, and
// rebuilds the fields. The sign is in s; n is not negative.
int clock_step(date_time_fields *r, int s, bool aligned, s_int n, int code) {
  if (aligned && n == 0) {
    switch (code) {
      // Each case also clears the smaller units below it. At 10:47:31.250 a zero aligned hour
      // gives 10:00:00.000 and a zero aligned minute gives 10:47:00.000; milliseconds have nothing
      // smaller to clear and fail.
      case RT_HR: r->minute = 0; [[fallthrough]];
      case RT_MIN: r->second = 0; [[fallthrough]];
      case RT_SEC: r->ms = 0; return 1;
      default: return 0;
    }
  }
  static const s_int unit[5] = {0, 1, 1000, 60000, 3600000};
  if (aligned) {
    // An aligned count must divide the next larger unit and be smaller than it, so that the
    // boundaries repeat evenly: 15 minutes will do, 7 or 60 will not. Zero has returned above, so
    // the remainder is defined.
    bool ok = code == RT_HR    ? (n <= 23 && 24 % n == 0)
              : code == RT_MS ? (n <= 999 && 1000 % n == 0)
                              : (n <= 59 && 60 % n == 0);
    if (!ok) return 0;
  }
  s_int L, t, j;
  if (__builtin_mul_overflow(n, unit[code], &L)) return 0;
  if (!ms_from_hms(&t, r->hour, r->minute, r->second, r->ms) || !rec_day(r, &j)) return 0;
  if (!aligned) {
    if (s > 0 ? __builtin_add_overflow(t, L, &t) : __builtin_sub_overflow(t, L, &t)) return 0;
  } else {
    s_int rem = t % L;
    // Moves to the next boundary strictly after or before t. From 10:07, 15 minutes lead to 10:15
    // or 10:00; from exactly 10:15 they lead to 10:30 or 10:00.
    t = s > 0 ? t + L - rem : (rem > 0 ? t - rem : t - L);
  }
  // The time may now lie outside its day, as when 23:50 is aligned up to 24:00, so it is brought
  // back into range with the day number before the fields are rebuilt.
  adjust_time(&j, &t);
  return set_date(r, j) && ms_to_hms(t, r);
}

// Unaligned steps go through the day number and leave the clock fields alone. Aligned steps work
// on a grid that restarts on the first of each month: with n = 10, days 1, 11, 21 and 31.
int day_step(date_time_fields *r, int s, bool aligned, s_int n, int code) {
  if (code == RT_WK) {
    if (aligned) return 0;
    if (__builtin_mul_overflow(n, (s_int)7, &n)) return 0;
  }
  if (aligned && n == 0) {
    to_midnight(r);
    return 1;
  }
  if (!aligned) {
    s_int j;
    if (!rec_day(r, &j) || n > MAX_DAY) return 0;
    return set_date(r, s > 0 ? j + n : j - n);
  }
  if (n >= days_in_month(r->month, r->year)) return 0;
  if (!at_midnight(r)) {
    // Going back from within a day, that day's own midnight is the nearest boundary. Counting from
    // the following day makes it reachable: 10 March 15:00 with n = 1 becomes day 11, then day 10
    // at 00:00.
    if (s < 0) r->day += 1;
    to_midnight(r);
  }
  // Nothing in this month precedes its first day, so the date is rewritten as the day after the
  // end of the previous month. For 1 March in a common year and n = 10 that is day 29; the
  // remainder 8 then leads to 21 February.
  if (s < 0 && r->day == 1) {
    r->month -= 1;
    carry_month(r);
    r->day = days_in_month(r->month, r->year) + 1;
  }
  s_int rem = (r->day - 1) % n;
  if (s < 0)
    r->day -= rem == 0 ? n : rem;
  else
    r->day += n - rem;
  // A grid point beyond the month's end gives way to the first of the next month: 25 February with
  // n = 10 reaches 31 and becomes 1 March.
  if (r->day > days_in_month(r->month, r->year)) {
    r->day = 1;
    r->month += 1;
    carry_month(r);
  }
  return 1;
}

// Walks day by day to the n-th matching day. An unaligned step keeps the clock reading, while an
// aligned one ends at midnight.
int weekday_step(date_time_fields *r, int s, bool aligned, s_int n, int code, const s_int *hol, long nh) {
  s_int d;
  if (!rec_day(r, &d)) return 0;
  if (aligned && n == 0) {
    // A zero aligned count asks for the latest matching day up to and including today, so the
    // search runs backward from tomorrow.
    s = -1;
    d += 1;
    to_midnight(r);
  } else if (aligned && !at_midnight(r)) {
    // Today's midnight is already in the past, so today itself may be the first match going back.
    if (s < 0) d += 1;
    to_midnight(r);
  }
  bool named = code >= RT_SUN && code <= RT_SAT;
  if (!named && n > MAX_WEEKDAY_STEPS) return 0;
  // A named weekday is searched for once and the remaining weeks are added below; the other kinds
  // are walked match by match, which is why their count is limited.
  s_int repeats = named || n <= 1 ? 1 : n;
  for (s_int k = 0; k < repeats; ++k) {
    for (;;) {
      // The step comes before the test, so the day the search starts from is not counted. A
      // negative answer must end the walk, since it would otherwise pass for a match.
      d += s;
      int m = day_matches(d, code, hol, nh);
      if (m < 0) return 0;
      if (m) break;
    }
  }
  // After the first match, n - 1 whole weeks remain. Three Fridays on from a Wednesday is 2 days
  // to the first and 14 more, 16 in all.
  if (named && n >= 1) {
    s_int w;
    if (n > MAX_DAY || __builtin_mul_overflow(n - 1, (s_int)7, &w)) return 0;
    d += s * w;
  }
  return set_date(r, d);
}

// Steps through thirds of a month, which begin on days 1, 11 and 21; the last third runs to the
// month's end whatever its length.
int tdy_step(date_time_fields *r, int s, bool aligned, s_int n) {
  if (aligned && n == 0) {
    s_int day = ((r->day - 1) / 10) * 10 + 1;
    // Day 31 would compute to 31, but it still belongs to the third that begins on the 21st.
    r->day = day > 21 ? 21 : day;
    to_midnight(r);
    return 1;
  }
  if (aligned) {
    if (n < 1 || n > 3) return 0;
    if (!at_midnight(r)) {
      if (s < 0) r->day += 1;
      to_midnight(r);
    }
  }
  s_int remaining = n;
  bool moved = true;
  s_int day = r->day;
  // A day between boundaries first goes to the nearest one in the direction of travel; days 1, 11
  // and 21 stay where they are.
  if (day >= 2 && day <= 10)
    day = s > 0 ? 11 : 1;
  else if (day >= 12 && day <= 20)
    day = s > 0 ? 21 : 11;
  else if (day > 21) {
    if (s > 0) {
      day = 1;
      r->month += 1;
    } else {
      day = 21;
    }
  } else {
    moved = false;
  }
  if (!aligned) {
    // Reaching that boundary uses up one step. From the 5th, two steps forward go to 11 first, and
    // the one left over leads to 21.
    if (moved) remaining -= 1;
    if (remaining > MAX_DAY) return 0;
    day += 10 * s * remaining;
  } else if ((n == 3 && day == 11) || (n == 2 && day == 21)) {
    day += 10 * s;
  }
  // Boundaries are counted as if a month had 30 days, so each group of three is one month. Day 31
  // becomes day 1 of the next month, and day -9 becomes day 21 of the previous one.
  s_int e = day % 30;
  if (e <= 0) e += 30;
  r->month += (day - e) / 30;
  r->day = e;
  carry_month(r);
  return 1;
}

// Quarters are handled as three months each. Unaligned steps keep the clock and, where the month
// is long enough, the day; aligned ones end at midnight on the first of a month.
int month_step(date_time_fields *r, int s, bool aligned, s_int n, int code) {
  if (aligned && n == 0) {
    // August gives (7 / 3) * 3 + 1 = 7, so its quarter begins in July.
    if (code == RT_QTR) r->month = ((r->month - 1) / 3) * 3 + 1;
    r->day = 1;
    to_midnight(r);
    return 1;
  }
  if (code == RT_QTR && __builtin_mul_overflow(n, (s_int)3, &n)) return 0;
  if (aligned) {
    // The count must divide the year so that every year has the same boundaries. The test follows
    // the conversion from quarters, so 2 quarters pass as 6 months and 4 are refused as 12.
    if (n > 11 || 12 % n != 0) return 0;
    if (!(r->day == 1 && at_midnight(r))) {
      // Going back from inside a month, that month's own first day is still ahead of the search.
      // From 15 May with n = 3 the month becomes 6, the remainder 2, and the result is 1 April.
      if (s < 0) r->month += 1;
      r->day = 1;
      to_midnight(r);
    }
    s_int rem = (r->month - 1) % n;
    if (s < 0)
      r->month -= rem == 0 ? n : rem;
    else
      r->month += n - rem;
  } else {
    if (n > MAX_DAY) return 0;
    r->month += s * n;
  }
  // The order matters: the length of the month can be looked up only once month and year are in
  // range.
  carry_month(r);
  clamp_day(r);
  return 1;
}

int year_step(date_time_fields *r, int s, bool aligned, s_int n) {
  if (aligned && n == 0) {
    r->month = 1;
    r->day = 1;
    to_midnight(r);
    return 1;
  }
  if (n > MAX_DAY) return 0;
  if (aligned) {
    if (!(r->month == 1 && r->day == 1 && at_midnight(r))) {
      if (s < 0) r->year += 1;
      r->month = 1;
      r->day = 1;
      to_midnight(r);
    }
    // Aligned years are those divisible by n. From June 1987 with n = 10, forward gives 1990;
    // backward starts from 1988, has remainder 8 and gives 1980.
    s_int rem = r->year % n;
    if (s < 0)
      r->year -= rem == 0 ? n : rem;
    else
      r->year += n - rem;
  } else {
    r->year += s * n;
  }
  // Needed for 29 February, which becomes the 28th in a common year.
  clamp_day(r);
  return 1;
}

/* One parsed item of a relative-time text. */
struct rt_item {
  int sign;
  bool aligned;
  // Not negative, as the direction is held in sign alone.
  s_int count;
  int code;
};

/* Parses the next item at *p; 0 at the end of the text (no item), -1 on a
 * malformed item, 1 with the item. */
int next_item(const char **p, rt_item *it) {
  // The caller's pointer moves only for a complete item or at the end of the text, and stays put
  // on a malformed one.
  const char *s = *p;
  while (*s && std::isspace((unsigned char)*s)) ++s;
  if (!*s) {
    *p = s;
    return 0;
  }
  if (*s != '+' && *s != '-') return -1;
  it->sign = *s == '+' ? 1 : -1;
  ++s;
  it->aligned = false;
  if (*s == 'a') {
    it->aligned = true;
    ++s;
  }
  if (!std::isdigit((unsigned char)*s)) return -1;
  s_int n = 0;
  while (std::isdigit((unsigned char)*s)) {
    // A count too large for 64 bits makes the item malformed instead of wrapping round.
    if (__builtin_mul_overflow(n, (s_int)10, &n) || __builtin_add_overflow(n, (s_int)(*s - '0'), &n)) return -1;
    ++s;
  }
  if (!*s) return -1;  // digits reaching the end of the text
  const char *w = s;
  while (*s && !std::isspace((unsigned char)*s)) ++s;
  // The unit runs up to the next blank, so items must be separated: "+1day+2hr" yields the unknown
  // word "day+2hr". A blank right after the digits leaves an empty word, which is refused as well.
  std::string word(w, (size_t)(s - w));
  it->count = n;
  it->code = rtcode_from_str(word.c_str());
  if (it->code == 0) return -1;
  *p = s;
  return 1;
}

}  // namespace

// Applies one item to the fields as they stand, with no zone conversion. A zero count is allowed
// only when aligned, where it means the start of the current unit. On failure the record may be
// partly changed.
S_EXPORT int rt_add_one(date_time_fields *r, int s, int aligned, s_int n, int code, const s_int *holidays, long nh) {
  if (!r || n < 0 || (n == 0 && !aligned) || (nh > 0 && !holidays)) return 0;
  if (code >= RT_MS && code <= RT_HR) return clock_step(r, s, aligned != 0, n, code);
  if (code == RT_DAY || code == RT_WK) return day_step(r, s, aligned != 0, n, code);
  if (code >= RT_WKD && code <= RT_SAT) return weekday_step(r, s, aligned != 0, n, code, holidays, nh);
  if (code == RT_TDY) return tdy_step(r, s, aligned != 0, n);
  if (code == RT_MTH || code == RT_QTR) return month_step(r, s, aligned != 0, n, code);
  if (code == RT_YR) return year_step(r, s, aligned != 0, n);
  return 0;
}

// Takes the record in GMT and returns it in GMT, converting only when an item needs the other
// frame. For "+a1day +8hr" the day is aligned in local time, then the record goes back to GMT and
// eight elapsed hours are added.
int rtime_add_with_zones(date_time_fields *r, const char *text, const s_int *holidays, long nh,
                         const zone_record *zone) {
  if (!r || !text || !zone || (nh > 0 && !holidays)) return 0;
  bool local = false;
  const char *p = text;
  rt_item it;
  for (;;) {
    int k = next_item(&p, &it);
    if (k < 0) return 0;
    if (k == 0) break;
    // Aligned clock units count as local because a zone whose offset is not a whole number of
    // hours has its hour boundaries elsewhere than GMT.
    bool wants_gmt = !it.aligned && it.code < RT_DAY;
    if (!wants_gmt && !local) {
      if (!GMT_to_zone(r, zone)) return 0;
      local = true;
    } else if (wants_gmt && local) {
      if (!GMT_from_zone(r, zone)) return 0;
      local = false;
    }
    if (!rt_add_one(r, it.sign, it.aligned, it.count, it.code, holidays, nh)) return 0;
  }
  if (local && !GMT_from_zone(r, zone)) return 0;
  return 1;
}

// Applies the items without a zone, so clock units and calendar units work on the same reading.
int rtime_add(date_time_fields *r, const char *text, const s_int *holidays, long nh) {
  if (!r || !text || (nh > 0 && !holidays)) return 0;
  const char *p = text;
  rt_item it;
  for (;;) {
    int k = next_item(&p, &it);
    if (k < 0) return 0;
    if (k == 0) break;
    if (!rt_add_one(r, it.sign, it.aligned, it.count, it.code, holidays, nh)) return 0;
  }
  s_int j;
  // Several steps change only date and clock fields, so weekday and day of year are worked out
  // again from the final date.
  if (!mdy_to_yday(r) || !rec_day(r, &j)) return 0;
  r->weekday = julian_to_weekday(j);
  return 1;
}

// Exchanges values: the cell receives the old setting, and its former content becomes the new one.
// A negative number or NA changes nothing, which allows reading the setting alone.
S_EXPORT void s_set_avoid_bad_start_day(s_int *cell) {
  if (!cell) return;
  s_int v = *cell;
  *cell = avoid_bad_start_day;
  if (v >= 0 && v != S_INT_NA) avoid_bad_start_day = v > 0 ? 1 : 0;
}

namespace {

/* Local day numbers of the holidays in their own zone; false when one is
 * NA or cannot be converted. */
bool holiday_days(const s_int *d, const s_int *m, long n, const zone_record *z, std::vector<s_int> &out) {
  // The days keep the order of the input and are not sorted here, although day_matches needs them
  // ascending. The clock part is dropped, so a holiday covers its whole local date.
  out.resize((size_t)n);
  for (long i = 0; i < n; ++i) {
    date_time_fields r;
    s_int j;
    if (!timedate::fields_from_jms(d[i], m[i], &r) || !GMT_to_zone(&r, z) || !rec_day(&r, &j)) return false;
    out[(size_t)i] = j;
  }
  return true;
}

/* Moves (d, m) by the text in the zone; false on failure. */
bool move(s_int *d, s_int *m, const char *text, const s_int *hol, long nh, const zone_record *z) {
  // The step runs on a record of its own, so a failed conversion or step leaves d and m as they
  // were.
  date_time_fields r;
  if (!timedate::fields_from_jms(*d, *m, &r)) return false;
  if (!rtime_add_with_zones(&r, text, hol, nh, z)) return false;
  return timedate::jms_from_fields(&r, d, m);
}

// Compares days first and milliseconds second. time_rel_seq relies on the result being exactly -1,
// 0 or 1, because it tests it for equality with a direction.
int compare(s_int d1, s_int m1, s_int d2, s_int m2) {
  if (d1 != d2) return d1 < d2 ? -1 : 1;
  if (m1 != m2) return m1 < m2 ? -1 : 1;
  return 0;
}

}  // namespace

S_EXPORT s_object *time_rel_add(s_object *x, s_object *texts, s_object *holidays, s_object *zones) {
  s_int *xd = nullptr, *xm = nullptr, *hd = nullptr, *hm = nullptr;
  long n = 0, nh = 0;
  const char *zname = nullptr, *hzname = nullptr;
  if (!time_get_pieces(x, nullptr, &xd, &xm, &n, nullptr, &zname, nullptr) || (n > 0 && (!xd || !xm)))
    fail("Invalid time argument in C function time_rel_add");
  const zone_record *z = find_zone(zname, zones);
  if (!z) fail("Unknown or unreadable time zone in C function time_rel_add");
  if (!time_get_pieces(holidays, nullptr, &hd, &hm, &nh, nullptr, &hzname, nullptr) || (nh > 0 && (!hd || !hm)))
    fail("Invalid holiday argument in C function time_rel_add");
  const zone_record *hz = find_zone(hzname, zones);
  if (!hz) fail("Unknown or unreadable time zone for holidays in C function time_rel_add");
  if (!texts || texts->mode != S_MODE_CHARACTER)
    fail("Problem extracting relative time strings in C function time_rel_add");
  long k = texts->length;
  // The shorter operand is recycled a whole number of times. The tests for zero come first because
  // a remainder by zero is undefined.
  if (n > 0 && k > 0 && n % k != 0 && k % n != 0)
    fail("Length of longer operand is not a multiple of length of shorter in C function time_rel_add");
  long len = (n == 0 || k == 0) ? 0 : (n > k ? n : k);
  s_int *rd, *rm;
  s_object *res = time_create_new(len, &rd, &rm);
  if (!res) fail("Could not create return object in C function time_rel_add");
  std::vector<s_int> hol;
  // A holiday that cannot be converted makes every element NA here, whereas time_rel_seq stops
  // with an error.
  bool hol_ok = holiday_days(hd, hm, nh, hz, hol);
  for (long i = 0; i < len; ++i) {
    // These are copies, since move overwrites them and a recycled element must be read unchanged
    // again.
    s_int d = xd[i % n], m = xm[i % n];
    const char *t = texts->value.Char[i % k];
    if (!hol_ok || !t || !move(&d, &m, t, hol.data(), nh, z)) {
      rd[i] = rm[i] = S_INT_NA;
    } else {
      rd[i] = d;
      rm[i] = m;
    }
  }
  return res;
}

// Builds a sequence either of a given length or running up to an end time. Each element comes from
// the one before it rather than from the start, so a shortened day stays short: 31 January by
// months gives 28 February and then 28 March in a common year.
S_EXPORT s_object *time_rel_seq(s_object *from, s_object *to, s_object *length, s_object *by_length,
                                s_object *text, s_object *holidays, s_object *zones) {
  if (!by_length || by_length->mode != S_MODE_LOGICAL || by_length->length < 1)
    fail("Problem extracting data from fourth argument in C function time_rel_seq");
  // NA counts as false, and the end time then decides where the sequence stops.
  bool by_len = by_length->value.Long[0] != 0 && by_length->value.Long[0] != S_INT_NA;
  s_int *fd = nullptr, *fm = nullptr, *td = nullptr, *tm = nullptr, *hd = nullptr, *hm = nullptr;
  long nf = 0, nt = 0, nh = 0;
  const char *zname = nullptr, *hzname = nullptr;
  if (!time_get_pieces(from, nullptr, &fd, &fm, &nf, nullptr, &zname, nullptr) || nf < 1 || !fd || !fm)
    fail("Invalid time argument in C function time_rel_seq");
  if (nf > 1) warn("Start time has multiple elements; only the first will be used");
  const zone_record *z = find_zone(zname, zones);
  if (!z) fail("Unknown or unreadable time zone in C function time_rel_seq");
  if (!by_len) {
    if (!time_get_pieces(to, nullptr, &td, &tm, &nt, nullptr, nullptr, nullptr) || nt < 1 || !td || !tm)
      fail("Invalid time argument in C function time_rel_seq");
    if (nt > 1) warn("End time has multiple elements; only the first will be used");
  }
  if (!time_get_pieces(holidays, nullptr, &hd, &hm, &nh, nullptr, &hzname, nullptr) || (nh > 0 && (!hd || !hm)))
    fail("Invalid holiday argument in C function time_rel_seq");
  const zone_record *hz = find_zone(hzname, zones);
  if (!hz) fail("Unknown or unreadable time zone for holidays in C function time_rel_seq");
  if (!text || text->mode != S_MODE_CHARACTER || text->length < 1 || !text->value.Char[0])
    fail("Problem extracting relative time strings in C function time_rel_seq");
  if (text->length > 1) warn("Relative time has multiple elements; only the first will be used");
  const char *step = text->value.Char[0];
  s_int want = 0;
  if (by_len) {
    if (!length || length->mode != S_MODE_INTEGER || length->length < 1)
      fail("Problem extracting data from third argument in C function time_rel_seq");
    want = length->value.Long[0];
    if (want != S_INT_NA && want < 0) fail("Length cannot be less than zero");
    if (length->length > 1) warn("Length has multiple elements; only the first will be used");
  }
  std::vector<s_int> hol;
  if (!holiday_days(hd, hm, nh, hz, hol)) fail("Bad holiday data in C function time_rel_seq");

  s_int *rd = nullptr, *rm = nullptr;
  s_object *res = nullptr;
  int direction = 0;
  if (by_len) {
    if (want == S_INT_NA) fail("NA not allowed in sequence");
    res = time_create_new(want, &rd, &rm);
    if (!res) fail("Could not create return object in C function time_rel_seq");
    // An empty sequence returns before the start time is tested for NA.
    if (want == 0) return res;
  } else {
    if (td[0] == S_INT_NA || tm[0] == S_INT_NA) fail("NA not allowed in sequence");
  }
  s_int d0 = fd[0], m0 = fm[0];
  if (d0 == S_INT_NA || m0 == S_INT_NA) fail("NA not allowed in sequence");
  // The sign of the way from start to end. With a given length it stays 0 until the first step has
  // shown which way the sequence runs.
  if (!by_len) direction = compare(td[0], tm[0], d0, m0);
  std::vector<s_int> wd, wm;  // the elements when the sequence runs up to an end
  auto push = [&](long count, s_int d, s_int m) {
    // With a given length the result already exists and is filled directly; otherwise the number
    // of elements is known only at the end and they are collected first.
    if (by_len) {
      rd[count] = d;
      rm[count] = m;
      return;
    }
    try {
      wd.push_back(d);
      wm.push_back(m);
    } catch (const std::bad_alloc &) {
      fail("Could not allocate memory in C function time_rel_seq");
    }
  };
  long count;
  s_int ld = d0, lm = m0;  // the last element, or the base point
  if (avoid_bad_start_day == 0) {
    push(0, d0, m0);
    count = 1;
  } else {
    std::string rev(step, std::min<size_t>(std::strlen(step), 99));
    size_t sp = rev.find_first_of("+-");
    // Only the first sign is turned over, so "+1mth" becomes "-1mth".
    if (sp != std::string::npos) rev[sp] = rev[sp] == '+' ? '-' : '+';
    // An aligned step cannot be undone by its reverse, so such a sequence begins with the start
    // time itself.
    if (rev.size() > 1 && rev[1] == 'a') {
      push(0, d0, m0);
      count = 1;
    } else {
      // The base point is one step before the start and is not an element. For 31 March by "+1mth"
      // in a common year it is 28 February, so the first element is 28 March, not the start
      // itself.
      if (!move(&ld, &lm, rev.c_str(), hol.data(), nh, z))
        fail("Could not subtract relative time in C function time_rel_seq");
      count = 0;
    }
  }
  const s_int *hp = hol.data();
  for (;;) {
    if (by_len) {
      if (count >= want) break;
    } else {
      if (direction == 0) break;
      // True once the last element has passed the end, and that element is then taken off again.
      // One that equals the end compares as 0 and is kept.
      if (compare(ld, lm, td[0], tm[0]) == direction) {
        if (count > 0) {
          wd.pop_back();
          wm.pop_back();
          --count;
        }
        break;
      }
    }
    s_int nd = ld, nm = lm;
    if (!move(&nd, &nm, step, hp, nh, z)) fail("Could not add relative time in C function time_rel_seq");
    int c = compare(nd, nm, ld, lm);
    // Without this test, a step that leaves the time unchanged would keep a sequence with an end
    // time from ever finishing.
    if (c == 0) fail("Relative date addition resulted in stationary time");
    // Later steps must go the same way as the first, or the same way as the end time lies; a step
    // pointing away from the end fails at once.
    if (direction == 0)
      direction = c;
    else if (c != direction)
      fail("Relative date addition resulted in non-monotonic sequence");
    push(count, nd, nm);
    ++count;
    ld = nd;
    lm = nm;
  }
  if (by_len) return res;
  // The count is final only now, so the object is created here and the collected elements are
  // copied into it.
  res = time_create_new(count, &rd, &rm);
  if (!res) fail("Could not create return object in C function time_rel_seq");
  for (long i = 0; i < count; ++i) {
    rd[i] = wd[(size_t)i];
    rm[i] = wm[(size_t)i];
  }
  return res;
}
