/*
 * timedate.h — the time-date code: calendar and clock arithmetic, the
 * broken-down date-time record, zones with daylight-saving rules, the
 * text formats of time-dates and time-spans, and the accessors of the
 * `timeDate` and `timeSpan` objects.
 *
 * A time-date is a pair (day number, milliseconds of the day) in GMT; day 0
 * is 1 January 1960, and the calendar is Julian up to 2 September 1752 and
 * Gregorian from 14 September 1752.  A time-span is a pair (days,
 * milliseconds) of the same sign.  Every routine here returns 1 on success
 * and 0 on failure unless it says otherwise; failures print nothing.
 */
#ifndef VOREL_STATS_TIMEDATE_TIMEDATE_H
#define VOREL_STATS_TIMEDATE_TIMEDATE_H

#include "core/memory/object.h"
#include "core/s_types.h"

#define MS_PER_DAY 86400000L
#define DEFAULT_ZONE "GMT"
#define GMT_STRING "GMT"
#define DEFAULT_OUT_FORMAT " "

/* The broken-down date-time record. */
typedef struct date_time_fields {
  s_int month;
  s_int day;
  s_int year;
  s_int hour;
  s_int minute;
  s_int second;
  s_int ms;
  int weekday;
  int yday;
  const char *zone;
  int daylight;
} date_time_fields;

/* One daylight-saving rule of a zone's chain. */
typedef struct daylight_rule {
  const struct daylight_rule *next;
  s_int yearfrom, yearto, hasdaylight, dsextra;
  s_int monthstart;
  int codestart;
  s_int daystart, xdaystart, timestart;
  s_int monthend;
  int codeend;
  s_int dayend, xdayend, timeend;
} daylight_rule;

typedef struct zone_record {
  s_int offset;
  const daylight_rule *rules;
} zone_record;

/* The options of the time-date formats (names, century, default zone). */
typedef struct time_options {
  char **month_names;
  char **month_abbs;
  char **day_names;
  char **day_abbs;
  char **am_pm;
  s_int century;
  const char *zone;
} time_options;

/* ---- Calendar and clock arithmetic ------------------------------------- */
S_EXPORT int is_leap_year(s_int year);
S_EXPORT int days_in_year(s_int year);
S_EXPORT int days_in_month(s_int month, s_int year);
S_EXPORT int julian_from_mdy(s_int *julian, s_int month, s_int day, s_int year);
S_EXPORT int julian_to_mdy(s_int julian, date_time_fields *rec);
S_EXPORT int julian_to_weekday(s_int julian);
S_EXPORT int mdy_to_yday(date_time_fields *rec);
S_EXPORT int julian_from_index(s_int month, s_int weekday, s_int index, s_int year, s_int *julian);
S_EXPORT int julian_easter(s_int year, s_int *julian);
S_EXPORT int ms_from_hms(s_int *ms, s_int hour, s_int minute, s_int second, s_int milli);
S_EXPORT int ms_to_hms(s_int ms, date_time_fields *rec);
S_EXPORT int ms_from_fraction(s_int *ms, double fraction);
S_EXPORT int ms_to_fraction(s_int ms, double *fraction);
S_EXPORT int jms_to_struct(s_int julian, s_int ms, date_time_fields *rec);
S_EXPORT int adjust_time(s_int *day, s_int *ms);
S_EXPORT int adjust_span(s_int *days, s_int *ms);
S_EXPORT int add_offset(date_time_fields *rec, s_int seconds);
S_EXPORT s_int LRound(double x);

/* ---- Zones ---------------------------------------------------------------- */
S_EXPORT const zone_record *find_zone(const char *name, s_object *zones);
S_EXPORT int find_zone_info(const char *name, s_object *zones, const void **out, int *user_zone);
S_EXPORT int s_zone_to_struct(s_object *zone, zone_record **out);
S_EXPORT const zone_record *built_in_from_name(const char *name);
S_EXPORT int GMT_to_zone(date_time_fields *rec, const zone_record *zone);
S_EXPORT int GMT_from_zone(date_time_fields *rec, const zone_record *zone);
S_EXPORT int get_offset(int direction, const zone_record *zone, s_int *offset, int *daylight,
                        date_time_fields rec);
S_EXPORT int julian_from_tzcode(int code, s_int month, s_int day, s_int xday, s_int year,
                                s_int *julian);
S_EXPORT s_object *S_get_timezone_data(s_object *name, s_object *zones);
S_EXPORT long get_time_zone_offset(s_object *x);
S_EXPORT void get_time_zone_name(char *buffer, long size, s_object *x);
S_EXPORT void offset_time_data(s_object *x, const char *zone);

/* ---- Time-date text formats ------------------------------------------ */
S_EXPORT int time_opt_parse(s_object *options, time_options *opt);
S_EXPORT void time_opt_sizes(long *abb, long *full, const time_options *opt);
S_EXPORT long new_out_format(const char *format, char **out, long abb, long full, long zone_len);
S_EXPORT int new_in_format(const char *format, char **out);
S_EXPORT int format_style(const char *format);
S_EXPORT int old_to_new(const char *format, char **out, int date_style, int output);
S_EXPORT long count_out_size(const char *format, long abb, long full, long zone_len);
/* Appends one formatted element to `out` (the text is built whole). */
S_EXPORT int mdyt_format(const char *format, char **out, const date_time_fields *rec,
                         const time_options *opt);
S_EXPORT int mdyt_input(const char *string, const char *format, date_time_fields *rec,
                        const time_options *opt);

/* ---- Time-span text formats ------------------------------------------ */
S_EXPORT long tspan_output_length(const char *format);
S_EXPORT int tspan_format(const char *format, s_int days, s_int ms, char **out);
S_EXPORT int tspan_input(const char *string, const char *format, s_int *days, s_int *ms);

/* ---- Objects ---------------------------------------------------------- */
S_EXPORT s_object *time_format_pointer(s_object *x);
S_EXPORT s_object *time_zone_pointer(s_object *x);
S_EXPORT s_object *time_data_pointer(s_object *x);
S_EXPORT s_object *time_julian_pointer(s_object *x);
S_EXPORT s_object *time_ms_pointer(s_object *x);
S_EXPORT long time_get_pieces(s_object *x, s_object *options, s_int **days, s_int **ms, long *length,
                              char **format, const char **zone, time_options *opt);
S_EXPORT s_object *time_create_new(long n, s_int **days, s_int **ms);
S_EXPORT long tspan_get_pieces(s_object *x, s_int **days, s_int **ms, long *length, char **format);
S_EXPORT s_object *tspan_create_new(long n, s_int **days, s_int **ms);

/* ---- Relative times ---------------------------------------------------- */
S_EXPORT int rtime_add_with_zones(date_time_fields *rec, const char *text, const s_int *holidays,
                                  long n_holidays, const zone_record *zone);
S_EXPORT int rtime_add(date_time_fields *rec, const char *text, const s_int *holidays,
                       long n_holidays);

#ifdef __cplusplus
#include <string>
namespace timedate {
/* Helpers shared by the files of the time-date code. */
bool is_class(const s_object *x, const char *name);
s_object *list_component(s_object *list, const char *name);
/* The component list of a list, or of a named list's data part (with its
 * names); null for anything else. */
s_object *list_data(s_object *list, s_object **names);
bool is_na_string(const char *s);
/* A copy of the text in the current storage frame. */
char *frame_string(const std::string &s);
[[noreturn]] void fail(const char *message);
/* Stops with the allocator's message when a text of have bytes grown by
 * more (a field's width) would pass options("object.size"): a format of many
 * wide fields is refused before it is written, not after. */
void check_room(size_t have, long more);
void warn(const char *message);
/* The record of (day, ms) in GMT with no zone name; 0 on failure. */
int fields_from_jms(s_int day, s_int ms, date_time_fields *rec);
/* Day number and milliseconds of a record; 0 when its fields are invalid. */
int jms_from_fields(const date_time_fields *rec, s_int *day, s_int *ms);
}  // namespace timedate
#endif

#endif
