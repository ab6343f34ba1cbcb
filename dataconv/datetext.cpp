// Date helpers of the older format readers and writers: dates as fixed
// texts in seven forms, packed year-month-day numbers, and today's date from
// the clock.  Every routine answers -1 (or an empty text) for what is not a
// valid date and never raises the environment's error.
#include <cctype>
#include <cmath>
#include <ctime>

#include "dcv.h"

namespace dcv {

namespace {

constexpr int DAY_BASE = 693594;  // internal count of 1899-12-30

// A two-digit year below 80 is 20xx, any other 19xx.
int full_year(int y, int digits) { return digits <= 2 ? (y < 80 ? 2000 + y : 1900 + y) : y; }

// Internal count of year, month (1-12) and day; -1 when invalid.
int count_of(int year, int month, int day) {
  date_parts p{};
  p.year = year;
  p.month = month - 1;
  p.day = day;
  if (month < 1 || month > 12 || day < 1) return -1;
  return mkdate(&p);
}

// Reads n digits at s into v; false unless all n are digits.
bool digits_at(const char *s, int n, int *v) {
  int r = 0;
  for (int i = 0; i < n; i++) {
    if (!isdigit(static_cast<unsigned char>(s[i]))) return false;
    r = r * 10 + (s[i] - '0');
  }
  *v = r;
  return true;
}

// Splits text into three fields separated by single characters: each field a
// run of digits (or, for the field `letters`, of letters).  Answers the
// fields' starts and lengths.
bool three_fields(const char *s, int letters, const char *start[3], int len[3]) {
  for (int k = 0; k < 3; k++) {
    start[k] = s;
    if (k == letters)
      while (isalpha(static_cast<unsigned char>(*s))) s++;
    else
      while (isdigit(static_cast<unsigned char>(*s))) s++;
    len[k] = static_cast<int>(s - start[k]);
    if (len[k] == 0 || len[k] > 9) return false;
    if (k < 2) {
      if (!*s) return false;
      s++;  // the single separating character
    }
  }
  return *s == 0;
}

}  // namespace

int to_date(const char *text, int form) {
  if (!text) return -1;
  int n = static_cast<int>(strlen(text));
  int y, m, d;
  switch (form) {
    case 1: {  // year and day of the year
      if (n != 5 && n != 7) return -1;
      int yl = n - 3, yd;
      if (!digits_at(text, yl, &y) || !digits_at(text + yl, 3, &yd) || yd < 1) return -1;
      date_parts p{};
      p.year = full_year(y, yl);
      p.day = 0;
      p.yday = yd - 1;
      return mkdate(&p);
    }
    case 2:
    case 3:
    case 4: {
      const char *st[3];
      int ln[3];
      if (!three_fields(text, form == 3 ? 1 : -1, st, ln)) return -1;
      int a, c;
      if (!digits_at(st[form == 2 ? 1 : 0], ln[form == 2 ? 1 : 0], &d)) return -1;
      if (!digits_at(st[2], ln[2], &c)) return -1;
      y = full_year(c, ln[2]);
      if (form == 3) {
        if (ln[1] < 3) return -1;
        m = 0;
        for (int k = 0; k < 12; k++)
          if (strnicmp(st[1], builtin_date_names[12 + k], 3) == 0) m = k + 1;
        if (m == 0) return -1;
      } else {
        if (!digits_at(st[form == 2 ? 0 : 1], ln[form == 2 ? 0 : 1], &a)) return -1;
        m = a;
      }
      return count_of(y, m, d);
    }
    case 5:  // year, month, day as six or eight digits
      if (n != 6 && n != 8) return -1;
      if (!digits_at(text, n - 4, &y) || !digits_at(text + n - 4, 2, &m) ||
          !digits_at(text + n - 2, 2, &d))
        return -1;
      return count_of(full_year(y, n - 4), m, d);
    case 6:  // ddmmyyyy
    case 7:  // mmddyyyy
      if (n != 8) return -1;
      if (!digits_at(text, 2, form == 6 ? &d : &m) || !digits_at(text + 2, 2, form == 6 ? &m : &d) ||
          !digits_at(text + 4, 4, &y))
        return -1;
      return count_of(y, m, d);
    default:
      return -1;
  }
}

// The digit-only forms are written zero-padded, so that to_date reads them
// back; the separated forms as the pattern gives them.
int date_to_string(char *out, int count, int form, const char *const *names) {
  static const char *const patterns[8] = {nullptr,    "%Y%j",    "%x",      "%d-%b-%Y",
                                          "%d/%m/%Y", "%Y%0m%0d", "%0d%0m%Y", "%0m%0d%Y"};
  out[0] = 0;
  date_parts p{};
  if (form < 1 || form > 7 || localdate(count, &p) != 0) return 0;
  p.flags = 1;
  return strfdate(out, 26, patterns[form], names ? names : builtin_date_names, &p);
}

void brkdate(int n, int *month, int *day, int *yy) {
  *day = n % 100;
  *month = (n / 100) % 100;
  *yy = (n / 10000) % 100;
}

int lot_to_ndate(double value, int *out) {
  date_parts p;
  *out = 0;
  if (!std::isfinite(value) || from_dcvdate(value, &p) != 0) return -1;
  *out = (p.year - 1900) * 10000 + (p.month + 1) * 100 + p.day;
  return 0;
}

int lot_to_greg(double value, char *out, size_t room) {
  date_parts p;
  if (room) out[0] = 0;
  if (!std::isfinite(value) || from_dcvdate(value, &p) != 0) return -1;
  snprintf(out, room, "%04d%02d%02d", p.year, p.month + 1, p.day);
  return 0;
}

int datlot(const char *text, double *out) {
  int y, m, d;
  *out = 0;
  if (!text || strlen(text) < 8 || !digits_at(text, 4, &y) || !digits_at(text + 4, 2, &m) ||
      !digits_at(text + 6, 2, &d))
    return -1;
  int c = count_of(y, m, d);
  if (c < 0) return -1;
  *out = c - DAY_BASE;
  return 0;
}

int time_to_date(time_t when) {
  struct tm tmv;
  if (!localtime_r(&when, &tmv)) return -1;
  return count_of(tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday);
}

int date(int *out) {
  int c = time_to_date(time(nullptr));
  if (out) *out = c;
  return c;
}

int time_now(date_parts *p) {
  memset(p, 0, sizeof *p);
  time_t now = time(nullptr);
  struct tm tmv;
  if (!localtime_r(&now, &tmv)) return -1;
  int c = count_of(tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday);
  if (c < 0 || localdate(c, p) != 0) return -1;
  p->hour = tmv.tm_hour;
  p->minute = tmv.tm_min;
  p->second = tmv.tm_sec > 59 ? 59 : tmv.tm_sec;  // a leap second counts as the last one
  p->flags = 3;
  return 0;
}

int getsydat(int *month, int *day, int *yy) {
  date_parts p;
  if (time_now(&p) != 0) return -1;
  *month = p.month;
  *day = p.day;
  *yy = p.year % 100;
  return 0;
}

int test_date() {
  date_parts p{};
  p.year = 1899;
  p.month = 11;
  p.day = 30;
  p.flags = 1;
  double v;
  if (to_dcvdate(&p, &v) != 0 || v != 0) return -1;
  date_parts back;
  if (from_dcvdate(v, &back) != 0) return -1;
  return back.year == 1899 && back.month == 11 && back.day == 30 ? 0 : -1;
}

}  // namespace dcv
