/*
 * trading_days.cpp — trading-day variables of monthly series: for each
 * month of a run, its length and how many more times each of six weekdays
 * occurs in it than Friday.
 *
 * The calendar comes from three small tables (weekday of 1 January by year
 * modulo 28, weekday offset of the first of each month, month lengths)
 * with a leap year every fourth year, which is right for 1901 to 2099.
 * Weekday codes: 0 Friday, 1 Saturday, ..., 6 Thursday.  Years outside
 * that range (and periods before the first month of year 0) get records of
 * zeros rather than values from the wrong calendar.
 */
#include "core/s_types.h"

namespace {

const s_int fdoyr[28] = {0, 2, 3, 4, 5, 0, 1, 2, 3, 5, 6, 0, 1, 3, 4, 5, 6, 1, 2, 3, 4, 6, 0, 1, 2, 4, 5, 6};
const s_int fdomo[24] = {0, 3, 3, 6, 1, 4, 6, 2, 5, 0, 3, 5, 0, 3, 4, 0, 2, 5, 0, 3, 6, 1, 4, 6};
const s_int lnomo[24] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31,
                         31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace

/* Moves K periods on from period B of cycle A, P periods per cycle. */
S_EXPORT void addate_(const s_int *a, const s_int *b, const s_int *p, const s_int *k, s_int *y, s_int *m) {
  s_int t = *p * *a + *b + *k;
  if (*p < 1 || t < 1) {
    *y = *m = -1;
    return;
  }
  *y = t / *p;
  *m = t % *p;
  if (*m == 0) {
    *y -= 1;
    *m = *p;
  }
}

/* One record: (month length, counts of Saturday ... Thursday minus Fridays). */
S_EXPORT void tdvar_(const s_int *year, const s_int *month, s_int *rec) {
  s_int y = *year, mo = *month;
  if (y < 1901 || y > 2099 || mo < 1 || mo > 12) {
    for (int i = 0; i < 7; ++i) rec[i] = 0;
    return;
  }
  s_int idx = mo - 1 + (y % 4 == 0 ? 12 : 0);
  s_int first = (fdoyr[y % 28] + fdomo[idx]) % 7;
  s_int len = lnomo[idx];
  for (s_int k = 0; k < 7; ++k) rec[(first + k) % 7] = k <= len - 29 ? 1 : 0;
  if (rec[0] == 1)
    for (int i = 1; i < 7; ++i) rec[i] -= 1;
  rec[0] = len;
}

S_EXPORT void tddriver_(const s_int *month, const s_int *year, const s_int *n, s_int *out) {
  const s_int p = 12;
  for (s_int k = 0; k < *n; ++k) {
    s_int y, m;
    addate_(year, month, &p, &k, &y, &m);
    tdvar_(&y, &m, out + 7 * k);
  }
}
