// Library day numbers (days since 1899-12-30, time of day as the fraction),
// calendar arithmetic, date formatting and parsing by pattern.
#include <cctype>
#include <climits>
#include <cmath>
#include <ctime>

#include "dcv.h"

namespace dcv {

// Turns dates between three forms and between those and text. The internal count numbers days from
// 1 for 1 January of year 1, the library day number is that count less DAY_BASE with the time as
// its fraction, and date_parts holds the broken-down fields with month and yday from 0. mkdate and
// localdate are the whole-day core; to_dcvdate and from_dcvdate add the time and use flags, where
// bit 1 says a date is present and bit 2 a time. strfdate writes text and match reads it, both by
// % patterns and a table of 40 names, and the functions taking a td pick the patterns and names
// set for that handle.
const char *const builtin_date_names[40] = {
    "January", "February", "March", "April", "May", "June", "July", "August", "September",
    "October", "November", "December", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug",
    "Sep", "Oct", "Nov", "Dec", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday",
    "Friday", "Saturday", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "AM", "PM"};

// Days before each month in a common year, indexed from 0; months_to_days adds the leap day from
// March on.
static const int month_days[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
static const int month_len[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Internal count of 1899-12-30. Subtracting it gives the library day number: 1900-01-01 has count
// 693596 and so becomes day 2.
static constexpr int DAY_BASE = 693594;

int is_it_a_leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Days before 1 January of year y, taken from the n full years before it. For y = 5, n is 4 and
// the result is 1460 + 1 = 1461, one leap day included.
int years_to_days(int y) {
  int n = y > 0 ? y - 1 : 0;
  return 365 * n + n / 4 + n / 400 - n / 100;
}

// The month counts from 1 here but from 0 in date_parts, which is why mkdate adds one. leap must
// be 0 or 1, since it is added as a day.
int months_to_days(int m, int leap) {
  if (m < 1 || m > 12) return 0;
  return month_days[m - 1] + (m > 2 ? leap : 0);
}

static int mlen(int m, int leap) { return month_len[m] + (m == 1 ? leap : 0); }

// Answers the internal count, or -1 for a date that does not exist. Other routines lean on this
// check, so parts read from text may be out of range until they pass through here.
int mkdate(date_parts *p) {
  if (p->year < 0 || p->year > 9999) return -1;
  int leap = is_it_a_leap_year(p->year);
  int yd;
  // Day 0 is a signal, not an error: the date is then given by the year and yday (from 0), and
  // month is ignored.
  if (p->day == 0) {
    if (p->yday < 0 || p->yday > 364 + leap) return -1;
    yd = p->yday;
  } else {
    if (p->month < 0 || p->month > 11) return -1;
    if (p->day < 1 || p->day > mlen(p->month, leap)) return -1;
    yd = months_to_days(p->month + 1, leap) + p->day - 1;
  }
  int c = years_to_days(p->year) + yd + 1;
  if (c < 1 || c > 3652059) return -1;
  return c;
}

// Fills year, month, day, yday, wday and leap from a count and leaves the time fields and flags
// alone, so a caller may set those before or after.
int localdate(int count, date_parts *p) {
  if (count < 1 || count > 3652059) return -1;
  // A first guess at the year from 146097 days in 400 years. The loop then steps up to the first
  // year that starts at or after the day, and the year before that one holds it. Count 1 starts at
  // b = 0, stops at b = 2 (365 days) and gives year 1.
  int b = static_cast<int>(static_cast<int64_t>(count) * 400 / 146097);
  while (years_to_days(b) < count) b++;
  int year = b - 1;
  int leap = is_it_a_leap_year(year);
  int rem = count - years_to_days(year) - 1;
  p->leap = leap;
  p->year = year;
  p->yday = rem;
  int m = 0;
  while (m < 11 && rem >= mlen(m, leap)) rem -= mlen(m++, leap);
  p->month = m;
  p->day = rem + 1;
  // Works without an offset because count 1 was a Monday: 0 is Sunday, 6 Saturday, the order of
  // the weekday names.
  p->wday = count % 7;
  return 0;
}

// Without bit 1 in flags the result is a bare time of day, and without bit 2 the time fields are
// ignored. The time is not range checked: 25 hours add a full day and one hour.
int to_dcvdate(date_parts *p, double *out) {
  double v = 0;
  if (p->flags & 1) {
    int c = mkdate(p);
    if (c < 0) {
      if (p->day != 0) {
        *out = 0;
        return -1;
      }
      *out = 0;
      return -1;
    }
    v = c - DAY_BASE;
  }
  // The time is stored as it is; the rounding guard belongs to formatting
  // (from_dcvdate), where a fraction just under a hundredth would show one
  // less.  Added here it would make every stored time 0.432 ms late.
  if (p->flags & 2) v += (p->hour * 3600.0 + p->minute * 60.0 + p->second + p->msec / 1000.0) / 86400.0;
  *out = v;
  return 0;
}

// Rounds to a whole microsecond, which removes the binary error left in a fraction of a day.
double day_seconds(double frac) { return std::round(frac * 86400e6) / 1e6; }

// The time of day of the day number `day` (whose fraction is `frac`) in
// seconds, rounded to the finest decimal step that the day number can
// tell apart: a double near day 73573 (the year 2101) resolves about
// 1.3 microseconds, so its times are rounded to 10 microseconds, and
// 01:02:03.5 read from text stays 3723.5 seconds instead of 3723.4999994.
// Near day 0 the step is the microsecond of day_seconds(frac).
double day_seconds(double frac, double day) {
  double a = std::fabs(day);
  // The gap between this day number and the next double, in seconds. It grows with the distance
  // from day 0, hence the absolute value, and the step chosen below must be at least twice as
  // wide.
  double ulp = (std::nextafter(a, HUGE_VAL) - a) * 86400.0;
  double k = 1e6;  // steps per second: 10^6, 10^5, ... 1, each exact
  while (k > 1 && 1.0 / k < 2 * ulp) k /= 10;
  return std::round(frac * 86400.0 * k) / k;
}

int from_dcvdate(double value, date_parts *p) {
  memset(p, 0, sizeof *p);
  if (!std::isfinite(value)) return -1;
  // the whole days below the value and the time after them, as the day
  // number is made (to_dcvdate) and as the other formats' dates arrive: a
  // date-time before day 0 is its day, negative, plus its time of day
  double whole = std::floor(value);
  double frac = value - whole;
  // Kept as a double until the range is checked, because converting a huge value to int would be
  // undefined.
  double cnt = whole + DAY_BASE;
  if (cnt < 1 || cnt > 3652059) return -1;
  localdate(static_cast<int>(cnt), p);
  p->flags = 1;
  if (frac != 0) {
    // The guard is 0.000432 seconds. It lifts a time that fell just below a hundredth over it
    // before the cast cuts off the rest; 0.5 becomes 4320000 hundredths, exactly 12:00:00.00.
    frac += 0.000000005;
    int64_t hs = static_cast<int64_t>(frac * 8640000);
    p->hour = static_cast<int>(hs / 360000);
    hs %= 360000;
    p->minute = static_cast<int>(hs / 6000);
    hs %= 6000;
    p->second = static_cast<int>(hs / 100);
    p->msec = static_cast<int>(hs % 100) * 10;
    // Set only for a nonzero fraction, so midnight comes back as a date without a time.
    p->flags |= 2;
  }
  return 0;
}

static int week_of_year(int sunday_first, int wday, int yday) {
  return (yday - (wday - sunday_first + 7) % 7 + 12) / 7 - 1;
}

// Writes p by the pattern and answers the length stored, cut to fit room. Text outside % codes is
// copied, an unknown code writes nothing, and a lone % at the end is dropped. names must have the
// layout of builtin_date_names; null selects that table.
int strfdate(char *out, int room, const char *pattern, const char *const *names, date_parts *p) {
  if (!names) names = builtin_date_names;
  std::string r;
  p->pm = 0;
  for (const char *c = pattern; *c; c++) {
    if (*c != '%') {
      r += *c;
      continue;
    }
    c++;
    if (!*c) break;
    bool zero = false;
    int nwidth = 3;
    // A 0 asks for two-digit numbers, and one digit may follow it as the width for N: %02N writes
    // 120 ms as 12. A digit is taken as a width only after the 0.
    if (*c == '0') {
      zero = true;
      c++;
      if (isdigit(static_cast<unsigned char>(*c))) {
        nwidth = *c - '0';
        c++;
      }
    }
    if (!*c) break;
    char b[64];
    auto num = [&](int v) {
      snprintf(b, sizeof b, zero ? "%02d" : "%d", v);
      r += b;
    };
    switch (*c) {
      case '%': r += '%'; break;
      // The English short name whatever names holds, for output that must not follow the names set
      // by the user.
      case '3': r += std::string(builtin_date_names[12 + p->month]).substr(0, 3); break;
      case 'A': r += names[24 + p->wday]; break;
      case 'a': r += names[31 + p->wday]; break;
      case 'B': r += names[p->month]; break;
      case 'b': r += names[12 + p->month]; break;
      case 'd': num(p->day); break;
      case 'H': num(p->hour); break;
      case 'M': num(p->minute); break;
      case 'S': num(p->second); break;
      case 'I':
      case 'h': {
        int h = p->hour % 12;
        // %p reads this mark, so the hour code has to come before it in the pattern. Hour 13 with
        // "%I %p" gives "1 PM", and hour 0 gives "12 AM".
        if (p->hour >= 12) p->pm = 1;
        num(h == 0 ? 12 : h);
        break;
      }
      case 'j': snprintf(b, sizeof b, "%03d", p->yday + 1); r += b; break;
      case 'm': num(p->month + 1); break;
      case 'N':
        // Narrower fractions are cut, not rounded: 129 ms is 12 with two digits and 1 with one.
        if (nwidth == 2) snprintf(b, sizeof b, "%02d", p->msec / 10);
        else if (nwidth == 1) snprintf(b, sizeof b, "%d", p->msec / 100);
        else snprintf(b, sizeof b, "%03d", p->msec);
        r += b;
        break;
      // Writes the day number itself, rebuilt from the parts. The flags in p decide what counts:
      // 1900-01-01 with bit 1 alone gives 2.000000.
      case 'n': {
        double v;
        date_parts q = *p;
        to_dcvdate(&q, &v);
        snprintf(b, sizeof b, "%f", v);
        r += b;
        break;
      }
      case 'p': r += names[38 + (p->pm ? 1 : 0)]; break;
      case 'U': snprintf(b, sizeof b, "%02d", week_of_year(0, p->wday, p->yday)); r += b; break;
      case 'W': snprintf(b, sizeof b, "%02d", week_of_year(1, p->wday, p->yday)); r += b; break;
      case 'w': snprintf(b, sizeof b, "%d", p->wday); r += b; break;
      case 'x': snprintf(b, sizeof b, "%02d/%02d/%04d", p->month + 1, p->day, p->year); r += b; break;
      case 'Y': snprintf(b, sizeof b, "%04d", p->year); r += b; break;
      case 'y': snprintf(b, sizeof b, "%02d", p->year % 100); r += b; break;
      default: break;
    }
  }
  int n = static_cast<int>(r.size());
  if (room <= 0) return 0;
  // One byte is kept for the final zero, so the answer is the length written, which may be less
  // than the full text.
  if (n > room - 1) n = room - 1;
  memcpy(out, r.data(), static_cast<size_t>(n));
  out[n] = 0;
  return n;
}

static const char *write_default(int kind) {
  return kind == 0 ? "%x" : kind == 1 ? "%0H:%0M:%0S" : "%0m/%0d/%Y %0H:%0M:%0S";
}

// Formats a day number, falling back to the default pattern of kind (0 date, 1 time, other values
// both) when pattern is null. On failure it answers -1 and out, if it has room, is an empty text.
int fmt_dcvdate(const double *value, const char *pattern, const char *const *names, int kind,
                char *out, int room) {
  if (room > 0) out[0] = 0;
  date_parts p;
  // This value asks for the present local date and time. It cannot clash with a real date, as its
  // count would be negative, below the first valid day.
  if (*value == -1000000) {
    time_t now = time(nullptr);
    struct tm tmv;
    localtime_r(&now, &tmv);
    memset(&p, 0, sizeof p);
    p.year = tmv.tm_year + 1900;
    p.month = tmv.tm_mon;
    p.day = tmv.tm_mday;
    p.hour = tmv.tm_hour;
    p.minute = tmv.tm_min;
    p.second = tmv.tm_sec;
    p.flags = 3;
    int c = mkdate(&p);
    if (c < 0) return -1;
    // The clock gives no yday, wday or leap to p above, yet the %j, %a and %U codes need them; the
    // round trip through the count fills them in and keeps the time.
    localdate(c, &p);
  } else if (from_dcvdate(*value, &p) != 0 || p.year < 1) {
    return -1;
  }
  return strfdate(out, room, pattern ? pattern : write_default(kind), names, &p);
}

// ---------------------------------------------------------------- parsing
namespace {
struct Parser {
  const char *const *names;
  int cutoff;
};

inline bool white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

const char *skip_ws(const char *s) {
  while (white(*s)) s++;
  return s;
}

// Finds the "]" that closes the group opened just before p.
const char *group_end(const char *p) {
  int depth = 1;
  while (*p) {
    // An escaped bracket is text and must not change the depth. p[1] is tested first because
    // strchr also finds the ending zero.
    if (*p == '%' && p[1] && strchr("%[]", p[1])) {
      p += 2;
      continue;
    }
    if (*p == '[') depth++;
    else if (*p == ']' && --depth == 0) return p;
    p++;
  }
  return p;
}

// Places a short year in the 100 years that start at cutoff. With cutoff 1950, 49 becomes 2049 and
// 50 becomes 1950; with cutoff 40, 39 becomes 2039 and 40 becomes 1940.
int year_of(int y, int cutoff) {
  if (y >= 100) return y;
  if (cutoff <= 99) return y < cutoff ? 2000 + y : 1900 + y;
  int century = cutoff / 100 * 100;
  return y < cutoff % 100 ? century + 100 + y : century + y;
}

// The number that n decimal digits spell, as atoi reads them: a value
// beyond the range of a long is the largest long, then cut to an int.
int digits_value(const char *p, size_t n) {
  long v = 0;
  for (size_t k = 0; k < n; k++) {
    long d = p[k] - '0';
    // Tested before multiplying, since signed overflow is undefined.
    if (v > (LONG_MAX - d) / 10) {
      v = LONG_MAX;
      break;
    }
    v = v * 10 + d;
  }
  return static_cast<int>(v);
}

// Matches pattern [p, pend) against the text from *ts; advances *ts.
bool match(const Parser &ps, const char *p, const char *pend, const char **ts, date_parts *d) {
  // The position is worked on in s and stored in *ts only on success. The parts in d get no such
  // care: a failed match may leave some of them changed.
  const char *s = *ts;
  while (p < pend) {
    if (white(*p)) {
      p++;
      continue;
    }
    if (*p == '[') {
      const char *ge = group_end(p + 1);
      const char *s2 = skip_ws(s);
      if (*s2) {
        // An optional group is tried on a copy, because it may fail after storing some fields. A
        // failure leaves text position and parts as they were, and matching goes on behind the
        // group. A group that matched is not tried again if a later element fails.
        date_parts copy = *d;
        const char *st = s;
        if (match(ps, p + 1, ge, &st, &copy)) {
          *d = copy;
          s = st;
        }
      }
      p = *ge ? ge + 1 : ge;
      continue;
    }
    if (*p == ']') {
      p++;
      continue;
    }
    // Blanks in the text are skipped before each literal and field, so they need no counterpart in
    // the pattern.
    s = skip_ws(s);
    if (*p != '%' || (p + 1 < pend && strchr("%[]", p[1]))) {
      char lit = *p == '%' ? p[1] : *p;
      if (*s != lit) return false;
      s++;
      p += *p == '%' ? 2 : 1;
      continue;
    }
    p++;
    // What stands between % and the letter sets the field's extent: a width, a colon and the
    // character to stop at, or $ for the rest of the text. "%4Y%2m%2d" splits 20240131 into 2024,
    // 01 and 31.
    int width = 0;
    char upto = 0;
    bool to_end = false;
    while (p < pend && isdigit(static_cast<unsigned char>(*p))) width = width * 10 + (*p++ - '0');
    if (p < pend && *p == ':' && p + 1 < pend) {
      upto = p[1];
      p += 2;
    } else if (p < pend && *p == '$') {
      to_end = true;
      p++;
    }
    if (p >= pend) return false;
    char conv = *p++;
    // take the field: [fb, fb + fn) of the text
    const char *fb = s;
    size_t fn = 0;
    if (width) {
      // Looks at the characters one by one, so a text shorter than the width fails before anything
      // past its end is read.
      for (int k = 0; k < width; k++) {
        if (!s[k]) return false;
      }
      fn = static_cast<size_t>(width);
    } else if (upto) {
      // The stop character is not part of the field and stays in the text, so the pattern must
      // match it next.
      const char *e = strchr(s, upto);
      if (!e) return false;
      fn = static_cast<size_t>(e - s);
    } else if (to_end) {
      fn = strlen(s);
    } else if (conv == 'c') {
      if (!*s) return false;
      fn = 1;
    } else if (conv == 'p' || conv == 'Z' || conv == 'w') {
      const char *e = s;
      while (*e && !isspace(static_cast<unsigned char>(*e))) e++;
      fn = static_cast<size_t>(e - s);
    } else if (conv == 'm' && isalpha(static_cast<unsigned char>(*s))) {
      const char *e = s;
      while (*e && isalpha(static_cast<unsigned char>(*e))) e++;
      fn = static_cast<size_t>(e - s);
    } else {
      const char *e = s;
      while (*e && isdigit(static_cast<unsigned char>(*e))) e++;
      fn = static_cast<size_t>(e - s);
    }
    s = fb + fn;
    auto digits_only = [&]() {
      if (fn == 0) return false;
      for (size_t k = 0; k < fn; k++)
        if (!isdigit(static_cast<unsigned char>(fb[k]))) return false;
      return true;
    };
    auto ival = [&]() { return digits_value(fb, fn); };
    auto text = [&]() { return std::string(fb, fn); };
    switch (conv) {
      case 'd':
        if (!digits_only()) return false;
        d->day = ival();
        d->flags |= 1;
        break;
      // A month does not set the date bit in flags: by itself it is not enough to make a date.
      // Names are tried in full first, then short, without regard to case; numbers become months
      // from 0 and are range checked later by mkdate.
      case 'm':
        if (fn > 0 && isalpha(static_cast<unsigned char>(fb[0]))) {
          const std::string f = text();
          int m = -1;
          for (int k = 0; k < 12 && m < 0; k++)
            if (strcmpi(f.c_str(), ps.names[k]) == 0) m = k;
          for (int k = 0; k < 12 && m < 0; k++)
            if (strcmpi(f.c_str(), ps.names[12 + k]) == 0) m = k;
          if (m < 0) return false;
          d->month = m;
        } else {
          if (!digits_only()) return false;
          d->month = ival() - 1;
        }
        break;
      case 'y':
        if (!digits_only()) return false;
        // The century rule is for years written with one or two digits; a
        // year written with more (0001, 0099) is the year as written.
        d->year = fn > 2 ? ival() : year_of(ival(), ps.cutoff);
        d->flags |= 1;
        break;
      case 'Y':
        if (!digits_only()) return false;
        d->year = ival();
        d->flags |= 1;
        break;
      case 'H':
        if (!digits_only()) return false;
        d->hour = ival();
        d->flags |= 2;
        break;
      case 'M':
        if (!digits_only()) return false;
        d->minute = ival();
        d->flags |= 2;
        break;
      case 'S':
        if (!digits_only()) return false;
        d->second = ival();
        d->flags |= 2;
        break;
      case 'N': {
        if (!digits_only()) return false;
        int v = ival();
        // The digits are a decimal fraction of a second: 5 is 500 ms, 25 is 250 ms, and 1239 is
        // cut to 123 ms. The n code below takes the digits as milliseconds instead.
        if (fn == 1) v *= 100;
        else if (fn == 2) v *= 10;
        else if (fn > 3) v = digits_value(fb, 3);
        d->msec = v;
        d->flags |= 2;
        break;
      }
      case 'n':
        if (!digits_only()) return false;
        d->msec = ival();
        d->flags |= 2;
        break;
      // Corrects the hour already stored, so %p must follow %H in the pattern: 1 PM becomes 13, 12
      // PM stays 12 and 12 AM becomes 0.
      case 'p': {
        const std::string f = text();
        if (strcmpi(f.c_str(), ps.names[39]) == 0) {
          if (d->hour <= 11) d->hour += 12;
        } else if (strcmpi(f.c_str(), ps.names[38]) == 0) {
          if (d->hour == 12) d->hour = 0;
        } else {
          return false;
        }
        break;
      }
      // These fields are passed over and nothing is stored.
      case 'c':
      case 'Z':
      case 'w': break;
      default: return false;
    }
  }
  *ts = s;
  return true;
}
}  // namespace

// Date and time are both optional groups. For "10:30" the date group takes 10 as the month, finds
// no day at the colon and is undone, and the time group then reads the whole text.
static const char *GENERAL = "[%m[/][.]%d[/][,]%y] [%H:%M[:%S[.%N]][%p][[(]%3c[)]]]";

// Reads text into p and answers 0, or -1 for blank text, a mismatch or leftover characters. It
// does not check that the day exists; to_dcvdate finds that out through mkdate.
int parse_date(const char *const *names, const char *pattern, const char *text, date_parts *p,
               int cutoff) {
  memset(p, 0, sizeof *p);
  p->month = 0;
  p->day = 1;
  // A pattern without year or day leaves 1 January 1960 in the parts. For a time alone, flags
  // lacks bit 1 and to_dcvdate ignores them.
  p->year = 1960;
  if (!text || !*skip_ws(text)) return -1;
  Parser ps{names ? names : builtin_date_names, cutoff};
  const char *pat = pattern && *pattern ? pattern : GENERAL;
  const char *s = text;
  if (!match(ps, pat, pat + strlen(pat), &s, p)) return -1;
  if (*skip_ws(s)) return -1;
  // With optional groups a pattern can match without reading anything, so at least one date or
  // time field is required.
  if (!(p->flags & 3)) return -1;
  return 0;
}

int mdy_tolot(int month, int day, int year, double *out) {
  // Day 0 would make mkdate use yday, here 0, and answer 1 January.
  if (day < 1 || day > 32) return -1;
  date_parts p{};
  p.month = month - 1;
  p.day = day;
  // The year counts from 1900, so 124 means 2024; lot_tomdy gives it back the same way.
  p.year = 1900 + year;
  p.flags = 1;
  int c = mkdate(&p);
  if (c < 0) return -1;
  *out = c - DAY_BASE;
  return 0;
}

int lot_tomdy(int *month, int *day, int *year, double value) {
  date_parts p;
  if (from_dcvdate(value, &p) != 0) return -1;
  *month = p.month + 1;
  *day = p.day;
  *year = p.year - 1900;
  return 0;
}

int compute_date(int count, int years, int months, int weeks, int days) {
  date_parts p{};
  if (localdate(count, &p) != 0) return -1;
  int m = p.month + months;
  // Division rounded down, so months before January borrow a year: m = -1 and m = -12 both give
  // -1, m = -13 gives -2.
  int y = p.year + years + (m >= 0 ? m / 12 : -((11 - m) / 12));
  m = ((m % 12) + 12) % 12;
  p.year = y;
  p.month = m;
  int leap = is_it_a_leap_year(y);
  // The day is held to the length of the new month: 31 January plus one month is 28 or 29
  // February. Weeks and days are added after that, to the count.
  if (p.day > mlen(m, leap)) p.day = mlen(m, leap);
  int c = mkdate(&p);
  if (c < 0) return -1;
  return c + 7 * weeks + days;
}

// The table gives the number of slots for each kind, with none for kind 0. get_date_fmtstring
// relies on it to stay inside its arrays.
int validate_fmt_codes(int kind, int slot) {
  static const int slots[9] = {0, 4, 3, 3, 7, 7, 12, 12, 2};
  return kind >= 1 && kind <= 8 && slot >= 0 && slot < slots[kind];
}

// Points into the td's own strings, or answers null for a bad kind or slot. Kinds 1 to 3 share
// date_pat at offsets 0, 4 and 7; kinds 4 to 8 use date_names, laid out like builtin_date_names.
std::string *get_date_fmtstring(td *t, int kind, int slot) {
  if (!validate_fmt_codes(kind, slot)) return nullptr;
  switch (kind) {
    case 1: return &t->date_pat[slot];
    case 2: return &t->date_pat[4 + slot];
    case 3: return &t->date_pat[7 + slot];
    case 4: return &t->date_names[24 + slot];
    case 5: return &t->date_names[31 + slot];
    case 6: return &t->date_names[slot];
    case 7: return &t->date_names[12 + slot];
    default: return &t->date_names[38 + slot];
  }
}

int set_date_fmt(td *t, int kind, int slot, const char *text) {
  std::string *s = get_date_fmtstring(t, kind, slot);
  if (!s || !text) return -1;
  // Assigning may move the characters of a string, so a list of pointers to the names must be
  // marked stale.
  t->date_name_ptrs_ready = false;
  *s = text;
  return 0;
}

// The text belongs to t and holds until that slot is set again. Slot is not checked here. A slot
// left empty gives the default for kinds 1 and 2 and null for the third group.
const char *date_pattern(td *t, int kind, int slot) {
  static const char *read_defaults[4] = {"%m[/][.]%d[/][,]%y", "%H:%M[:%S[.%N]][%p]", GENERAL,
                                         GENERAL};
  if (kind == 1) {
    const std::string &s = t->date_pat[slot];
    return s.empty() ? read_defaults[slot] : s.c_str();
  }
  if (kind == 2) {
    const std::string &s = t->date_pat[4 + slot];
    return s.empty() ? write_default(slot) : s.c_str();
  }
  const std::string &s = t->date_pat[7 + slot];
  return s.empty() ? nullptr : s.c_str();
}

}  // namespace dcv

using namespace dcv;

extern "C" {

DCV_API int DCV_MdyToIdate(int month, int day, int year, double *out) {
  return mdy_tolot(month, day, year, out);
}

DCV_API int DCV_IdateToMdy(const double *v, int *month, int *day, int *year) {
  return lot_tomdy(month, day, year, *v);
}

DCV_API int DCV_ToIDate(int month, int day, int year, int hh, int mm, int ss, double *out) {
  date_parts p{};
  // Months count from 0 and the year is written in full here, unlike DCV_MdyToIdate, where months
  // start at 1 and years at 1900.
  p.month = month;
  p.day = day;
  p.year = year;
  p.hour = hh;
  p.minute = mm;
  p.second = ss;
  // Day 0 means a time without a date. It must not reach mkdate, which would read it as a day of
  // the year.
  p.flags = (day != 0 ? 1 : 0) | ((hh || mm || ss) ? 2 : 0);
  return to_dcvdate(&p, out);
}

DCV_API int DCV_FromIDate(const double *v, int *month, int *day, int *year, int *hh, int *mm,
                          int *ss) {
  date_parts p;
  int r = from_dcvdate(*v, &p);
  if (r != 0) return r;
  *month = p.month;
  *day = p.day;
  *year = p.year;
  *hh = p.hour;
  *mm = p.minute;
  *ss = p.second;
  return 0;
}

DCV_API int DCV_FormatIDate(int h, const char *pattern, char *buf, int size, double value) {
  td *t = get_handle_to_td(h);
  if (!t || !buf) return -1;
  return fmt_dcvdate(&value, pattern, date_names(t), 0, buf, size);
}

DCV_API int DCV_SetDateFmt(int h, int kind, int pos, const char *pattern) {
  td *t = get_handle_to_td(h);
  if (!t) return -1;
  return set_date_fmt(t, kind, pos, pattern);
}

}  // extern "C"


namespace dcv {

// The day found is strictly later: if count already falls on wday, the answer is a week on. From
// Monday, count 1, wday 1 gives 8 and wday 0 gives 7.
int next_day_of_week(int count, int wday) {
  if (count < 1 || count > 3652059) return -1;
  int d = ((wday - count % 7) % 7 + 7) % 7;
  int r = count + (d == 0 ? 7 : d);
  return r > 3652059 ? -1 : r;
}

int previous_day_of_week(int count, int wday) {
  if (count < 1 || count > 3652059) return -1;
  int d = ((count % 7 - wday) % 7 + 7) % 7;
  int r = count - (d == 0 ? 7 : d);
  return r < 1 ? -1 : r;
}

int first_day_of_month(int count) {
  date_parts p{};
  if (localdate(count, &p) != 0) return -1;
  return count - p.day + 1;
}

int last_day_of_month(int count) {
  date_parts p{};
  if (localdate(count, &p) != 0) return -1;
  return count - p.day + mlen(p.month, p.leap);
}

int format_out_date(td *t, dict_var *v, double value, char *out) {
  int kind = v->stype == 7 ? 0 : v->stype == 8 ? 1 : 2;
  // out must hold out_width + 1 bytes, or 129 when no width is set.
  int room = v->out_width ? v->out_width + 1 : 129;
  return fmt_dcvdate(&value, date_pattern(t, 2, kind), date_names(t), kind, out, room);
}

int get_date_width(td *t, int type) {
  int kind = type == 7 ? 0 : type == 8 ? 1 : 2;
  // This is 31 December 1998, 11:55:55, so month, day, hour, minute and second each take two
  // digits in the sample.
  double sample = 36160.497164352;
  char out[129];
  int n = fmt_dcvdate(&sample, date_pattern(t, 2, kind), date_names(t), kind, out, sizeof out);
  return n < 0 ? 1 : n + 1;
}

int lot_to_alpha(td *t, double value, char *out, size_t room) {
  date_parts p;
  out[0] = 0;
  if (from_dcvdate(value, &p) != 0 || p.year < 1) return -1;
  if (t->century_on) {
    snprintf(out, room, "%2d/%02d/%04d", p.month + 1, p.day, p.year);
  } else {
    int y = p.year - 1900;
    // Brings 2000 to 2099 to two digits: 2024 is 124, then 24.
    if (y >= 100) y -= 100;
    snprintf(out, room, "%2d/%02d/%02d", p.month + 1, p.day, y);
  }
  return 0;
}

}  // namespace dcv
