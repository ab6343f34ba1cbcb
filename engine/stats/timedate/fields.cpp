/*
 * fields.cpp — calendar-field conversions of time-dates: local month, day,
 * year, day of year, clock fields and weekday of a `timeDate` in its own
 * zone; `timeDate` values built from fields, from the n-th weekday of a
 * month and from Easter Sunday; and the reading of a stored clock as the
 * wall clock of another zone.
 */
#include <cstdio>
#include <cstring>

#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "stats/timedate/timedate.h"

using timedate::fail;

namespace {

/* The days, ms, length and zone of a `timeDate` argument, or an error with
 * the routine's messages. */
const zone_record *split_args(s_object *x, s_object *zones, const char *invalid, const char *routine, s_int **d,
                              s_int **m, long *n) {
  // No options or format are passed, so only data and zone are read. The pointers handed back lead
  // into the argument's own vectors, which time_get_pieces has checked to be of equal length.
  const char *zone = nullptr;
  if (!timedate::is_class(x, "timeDate") || !time_get_pieces(x, nullptr, d, m, n, nullptr, &zone, nullptr))
    fail(invalid);
  const zone_record *z = find_zone(zone, zones);
  // The callers use the record without testing it, so a zone that is not found has to end here.
  // The message carries the routine's name because several entry points share this helper.
  if (!z) {
    char msg[160];
    std::snprintf(msg, sizeof msg, "Unknown or unreadable time zone in C function %s", routine);
    fail(msg);
  }
  return z;
}

/* A list of k integer vectors of length n. */
s_object *int_list(long k, long n, s_int **cols) {
  s_evaluator *ev = S_evaluator;
  s_object *l = alcvec(S_MODE_LIST, k, ev);
  for (long i = 0; i < k; ++i) {
    s_object *v = alcvec(S_MODE_INTEGER, n, ev);
    // The vector is hung in the list and its raw data pointer goes to cols, so a caller fills the
    // result in place, one column per field.
    l->value.tree[i] = v;
    cols[i] = v->value.Long;
  }
  return l;
}

/* The local record of element i; false for NA or a failed conversion. */
bool local_fields(s_int d, s_int m, const zone_record *z, date_time_fields *r) {
  // The first call gives GMT fields and the second shifts the same record into the zone. When
  // either fails, the content of r is not to be used.
  return timedate::fields_from_jms(d, m, r) && GMT_to_zone(r, z);
}

// The mode must be integer exactly; a logical or double vector is refused, and so is null.
bool integer_arg(s_object *x) { return x && x->mode == S_MODE_INTEGER; }

}  // namespace

// Returns month, day and year, in that order, as the zone's calendar shows them. A stored 02:00
// GMT on 1 March, read in a zone five hours behind, is 21:00 on the last day of February, so the
// local date can differ from the GMT one.
S_EXPORT s_object *time_to_month_day_year(s_object *x, s_object *zones) {
  s_int *d, *m;
  long n = 0;
  const zone_record *z = split_args(x, zones, "Invalid argument in C function time_to_month_day_year",
                                    "time_to_month_day_year", &d, &m, &n);
  s_int *c[3];
  s_object *res = int_list(3, n, c);
  if (!res) fail("Problem allocating return list in c function time_to_month_day_year");
  for (long i = 0; i < n; ++i) {
    date_time_fields r;
    bool ok = local_fields(d[i], m[i], z, &r);
    // One flag governs the whole row, so an element is either given in all its fields or NA in all
    // of them.
    c[0][i] = ok ? r.month : S_INT_NA;
    c[1][i] = ok ? r.day : S_INT_NA;
    c[2][i] = ok ? r.year : S_INT_NA;
  }
  return res;
}

// Returns the year first and then the day within that year. Both are local, so close to New Year
// the pair can belong to a different year than the GMT date does.
S_EXPORT s_object *time_to_year_day(s_object *x, s_object *zones) {
  s_int *d, *m;
  long n = 0;
  const zone_record *z =
      split_args(x, zones, "Invalid argument in C function time_to_year_day", "time_to_year_day", &d, &m, &n);
  s_int *c[2];
  s_object *res = int_list(2, n, c);
  if (!res) fail("Problem allocating return list in c function time_to_year_day");
  for (long i = 0; i < n; ++i) {
    date_time_fields r;
    bool ok = local_fields(d[i], m[i], z, &r);
    c[0][i] = ok ? r.year : S_INT_NA;
    c[1][i] = ok ? r.yday : S_INT_NA;
  }
  return res;
}

// Returns hour, minute, second and milliseconds. The last is the part left over within the second,
// not the time since midnight that the object itself stores.
S_EXPORT s_object *time_to_hour_min_sec(s_object *x, s_object *zones) {
  s_int *d, *m;
  long n = 0;
  const zone_record *z = split_args(x, zones, "Invalid argument in C function time_to_hour_min_sec",
                                    "time_to_hour_min_sec", &d, &m, &n);
  s_int *c[4];
  s_object *res = int_list(4, n, c);
  if (!res) fail("Problem allocating return list in c function time_to_hour_min_sec");
  for (long i = 0; i < n; ++i) {
    date_time_fields r;
    bool ok = local_fields(d[i], m[i], z, &r);
    c[0][i] = ok ? r.hour : S_INT_NA;
    c[1][i] = ok ? r.minute : S_INT_NA;
    c[2][i] = ok ? r.second : S_INT_NA;
    c[3][i] = ok ? r.ms : S_INT_NA;
  }
  return res;
}

// Returns a plain integer vector rather than a list, since there is one field only. The code in
// reltime.cpp fills the same record field with 0 for Sunday up to 6 for Saturday.
S_EXPORT s_object *time_to_weekday(s_object *x, s_object *zones) {
  s_int *d, *m;
  long n = 0;
  const zone_record *z =
      split_args(x, zones, "Invalid argument in C function time_toweekday", "time_to_weekday", &d, &m, &n);
  s_object *res = alcvec(S_MODE_INTEGER, n, S_evaluator);
  if (!res) fail("Problem allocating return vector in c function time_to_weekday");
  for (long i = 0; i < n; ++i) {
    date_time_fields r;
    res->value.Long[i] = local_fields(d[i], m[i], z, &r) ? r.weekday : S_INT_NA;
  }
  return res;
}

// The three vectors must have equal lengths, as nothing is recycled here. No zone is consulted:
// each date becomes a day number directly, and the new object keeps the zone and format of the
// class prototype.
S_EXPORT s_object *time_from_month_day_year(s_object *month, s_object *day, s_object *year) {
  if (!integer_arg(day) || !integer_arg(month) || !integer_arg(year) || month->length != day->length ||
      year->length != day->length)
    fail("Problem extracting same-length data in c function time_from_month_day_year");
  long n = day->length;
  s_int *rd, *rm;
  s_object *res = time_create_new(n, &rd, &rm);
  if (!res) fail("Could not create new time object in c function time_from_month_day_year");
  for (long i = 0; i < n; ++i) {
    s_int mo = month->value.Long[i], da = day->value.Long[i], ye = year->value.Long[i], j;
    // The conversion stands last in the chain, so NA does not reach it and j is read only after it
    // has been set.
    bool ok = mo != S_INT_NA && da != S_INT_NA && ye != S_INT_NA && julian_from_mdy(&j, mo, da, ye);
    rd[i] = ok ? j : S_INT_NA;
    // A valid date gets 0 milliseconds, which is midnight; a bad one is NA in both components.
    rm[i] = ok ? 0 : S_INT_NA;
  }
  return res;
}

// Only the years vary from element to element, and the result has their length. Empty years give
// an empty result, while an empty month, weekday or index is an error.
S_EXPORT s_object *time_from_month_day_index(s_object *month, s_object *weekday, s_object *index,
                                             s_object *years) {
  if (!integer_arg(weekday) || !integer_arg(month) || !integer_arg(index) || !integer_arg(years) ||
      weekday->length < 1 || month->length < 1 || index->length < 1)
    fail("Problem extracting input data in c function time_from_month_day_index");
  char msg[200];
  if (weekday->length > 1) {
    std::snprintf(msg, sizeof msg,
                  "Only the first weekday will be used -- ignoring the other %ld elements of second argument to c "
                  "function time_from_month_day_index",
                  (long)(weekday->length - 1));
    timedate::warn(msg);
  }
  if (month->length > 1) {
    std::snprintf(msg, sizeof msg,
                  "Only the first month will be used -- ignoring the other %ld elements of first argument to c "
                  "function time_from_month_day_index",
                  (long)(month->length - 1));
    timedate::warn(msg);
  }
  if (index->length > 1) {
    std::snprintf(msg, sizeof msg,
                  "Only the first index will be used -- ignoring the other %ld elements of third argument to c "
                  "function time_from_month_day_index",
                  (long)(index->length - 1));
    timedate::warn(msg);
  }
  long n = years->length;
  s_int *rd, *rm;
  s_object *res = time_create_new(n, &rd, &rm);
  if (!res) fail("Could not create new time object in c function time_from_month_day_index");
  s_int mo = month->value.Long[0], wd = weekday->value.Long[0], ix = index->value.Long[0];
  // True as soon as any one of the three fixed values is NA, which makes the whole result NA
  // whatever the years hold.
  bool all_na = mo == S_INT_NA || wd == S_INT_NA || ix == S_INT_NA;
  for (long i = 0; i < n; ++i) {
    s_int y = years->value.Long[i], j;
    bool ok = !all_na && y != S_INT_NA && julian_from_index(mo, wd, ix, y, &j);
    rd[i] = ok ? j : S_INT_NA;
    rm[i] = ok ? 0 : S_INT_NA;
  }
  return res;
}

// Gives one date per year, at midnight and without a zone conversion. A year that is NA or that
// julian_easter refuses becomes NA.
S_EXPORT s_object *time_easter(s_object *years) {
  if (!integer_arg(years)) fail("Problem extracting data in c function time_easter");
  long n = years->length;
  s_int *rd, *rm;
  s_object *res = time_create_new(n, &rd, &rm);
  if (!res) fail("Could not create new time object in c function time_easter");
  for (long i = 0; i < n; ++i) {
    s_int y = years->value.Long[i], j;
    bool ok = y != S_INT_NA && julian_easter(y, &j);
    rd[i] = ok ? j : S_INT_NA;
    rm[i] = ok ? 0 : S_INT_NA;
  }
  return res;
}

// The clock reading is stored on day number 0, with the time since midnight as its milliseconds:
// 1, 2, 3 and 4 give 3600000 + 120000 + 3000 + 4 = 3723004.
S_EXPORT s_object *time_from_hour_min_sec(s_object *hour, s_object *minute, s_object *second, s_object *ms) {
  if (!integer_arg(hour) || !integer_arg(minute) || !integer_arg(second) || !integer_arg(ms) ||
      minute->length != hour->length || second->length != hour->length || ms->length != hour->length)
    fail("Problem extracting input data in c function time_from_hour_min_sec");
  long n = hour->length;
  s_int *rd, *rm;
  s_object *res = time_create_new(n, &rd, &rm);
  if (!res) fail("Could not create new time object in c function time_from_hour_min_sec");
  for (long i = 0; i < n; ++i) {
    s_int h = hour->value.Long[i], mi = minute->value.Long[i], s = second->value.Long[i], l = ms->value.Long[i], t;
    bool ok = h != S_INT_NA && mi != S_INT_NA && s != S_INT_NA && l != S_INT_NA && ms_from_hms(&t, h, mi, s, l);
    rd[i] = ok ? 0 : S_INT_NA;
    rm[i] = ok ? t : S_INT_NA;
  }
  return res;
}

// Keeps the clock reading and changes the instant. A stored 12:00, taken as the wall clock of a
// zone five hours behind GMT, becomes 17:00 GMT. The zone slot of x is not consulted, and the
// result's own zone slot stays as the prototype has it.
S_EXPORT s_object *time_to_zone(s_object *x, s_object *zone_name, s_object *zones) {
  if (!zone_name || zone_name->mode != S_MODE_CHARACTER || zone_name->length < 1 || !zone_name->value.Char[0])
    fail("Problem extracting data in c function time_to_zone");
  if (zone_name->length > 1) {
    char msg[200];
    std::snprintf(msg, sizeof msg,
                  "Only the first time zone will be used -- ignoring the other %ld elements of second argument to c "
                  "function time_to zone",
                  (long)(zone_name->length - 1));
    timedate::warn(msg);
  }
  const zone_record *z = find_zone(zone_name->value.Char[0], zones);
  if (!z) fail("Unknown or unreadable time zone in C function time_to_zone");
  s_int *d, *m;
  long n = 0;
  // Neither zone nor format is asked for, so a timeSpan passes here as well as a timeDate.
  if (!time_get_pieces(x, nullptr, &d, &m, &n, nullptr, nullptr, nullptr))
    fail("Invalid argument in C function time_to_zone");
  s_int *rd, *rm;
  s_object *res = time_create_new(n, &rd, &rm);
  if (!res) fail("Could not create new time object in c function time_to_zone");
  for (long i = 0; i < n; ++i) {
    date_time_fields r;
    s_int nd, nm;
    bool ok = timedate::fields_from_jms(d[i], m[i], &r);
    if (ok) {
      // The fields come from a plain GMT conversion, so the daylight flag is cleared before they
      // are taken as a local reading.
      r.daylight = 0;
      // nd and nm are filled only when both conversions succeed, and they are read below only in
      // that case.
      ok = GMT_from_zone(&r, z) && timedate::jms_from_fields(&r, &nd, &nm);
    }
    rd[i] = ok ? nd : S_INT_NA;
    rm[i] = ok ? nm : S_INT_NA;
  }
  return res;
}
