/*
 * julian.cpp — Julian day numbers and date sequences.
 *
 * Days are stepped as plain day counts.  Months and years are stepped on
 * the calendar: a start on the last day of its month gives the last day of
 * every month reached, any other start keeps its day of the month where the
 * month has it and the month's last day otherwise.  Leap years follow the
 * Gregorian rule throughout, as the Julian day formula does.
 */
#include "core/builtins/julian.h"

#include <algorithm>

#include "core/evaluator/errors.h"

namespace {

bool leap(s_int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

s_int month_length(s_int m, s_int y) {
  static const int len[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : len[m - 1];
}

// Floor division, so that dates before the era convert too.
s_int fdiv(s_int a, s_int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The calendar date of a Julian day number.
void calendar(s_int jd, s_int *month, s_int *day, s_int *year) {
  s_int t = 4 * (jd - 1721119) - 1;
  s_int y = fdiv(t, 146097);
  s_int j = t - 146097 * y;
  s_int d = j / 4;
  s_int j2 = (4 * d + 3) / 1461;
  d = (4 * d + 3 - 1461 * j2 + 4) / 4;
  s_int mm = (5 * d - 3) / 153;
  *day = (5 * d - 3 - 153 * mm + 5) / 5;
  *year = 100 * y + j2;
  if (mm < 10) {
    *month = mm + 3;
  } else {
    *month = mm - 9;
    ++*year;
  }
}

}  // namespace

s_int S_julian(s_int month, s_int day, s_int year) {
  s_int y = month <= 2 ? year - 1 : year;
  s_int m = month <= 2 ? month + 9 : month - 3;
  s_int c = fdiv(y, 100), ya = y - 100 * c;
  return (146097 * c) / 4 + (1461 * ya) / 4 + (153 * m + 2) / 5 + day + 1721119;
}

void S_seq_dates(s_int *n, s_int *unit, s_int *by, s_int *from, s_int *from_origin, s_int *to,
                 s_int *to_origin, s_int *out) {
  if (*by < 1) S_error("the step of a date sequence must be at least 1, not %ld", static_cast<long>(*by));
  s_int g = S_julian(from_origin[0], from_origin[1], from_origin[2]);
  bool forward, has_end = false;
  s_int limit = 0, end = 0;  // limit 0: no count limit
  if (*n == 0) {
    end = *to + S_julian(to_origin[0], to_origin[1], to_origin[2]) - g;
    has_end = true;
    forward = end > *from;
  } else {
    forward = *n > 0;
    limit = forward ? *n : -*n;
  }
  s_int count = 0;
  // Writes one date; false when the sequence ends before or at it.
  auto emit = [&](s_int date, bool *stop) {
    if (has_end && (forward ? date > end : date < end)) {
      *stop = true;
      return;
    }
    out[count++] = date;
    if ((has_end && date == end) || (limit && count >= limit)) *stop = true;
  };
  bool stop = false;
  switch (*unit) {
    case 1:
      for (s_int d = *from; !stop; d += forward ? *by : -*by) emit(d, &stop);
      break;
    case 2:
    case 3: {
      s_int m0, d0, y0;
      calendar(*from + g, &m0, &d0, &y0);
      bool last = *unit == 2 ? d0 == month_length(m0, y0) : (m0 == 2 && d0 == month_length(2, y0));
      emit(*from, &stop);
      s_int step = forward ? *by : -*by;
      for (s_int k = step; !stop; k += step) {
        s_int m = m0, y = y0, d;
        if (*unit == 2) {
          s_int idx = (m0 - 1) + k;
          y = y0 + fdiv(idx, 12);
          m = idx - 12 * fdiv(idx, 12) + 1;
        } else {
          y = y0 + k;
        }
        s_int len = month_length(m, y);
        d = last ? len : std::min(d0, len);
        emit(S_julian(m, d, y) - g, &stop);
      }
      break;
    }
    default:
      break;
  }
  *n = count;
}
