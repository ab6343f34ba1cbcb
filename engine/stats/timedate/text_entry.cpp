/*
 * text_entry.cpp — the S-callable routines that turn `timeDate` and
 * `timeSpan` objects into character vectors and back.
 *
 * They take the objects apart and build new ones through the accessors,
 * resolve zones once per call, and format or parse one element at a time;
 * an element that cannot be converted becomes "NA" (output) or an NA
 * element (input) and the call goes on.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "stats/timedate/timedate.h"

namespace timedate {
bool format_element(const char *format, std::string &out, const date_time_fields *rec,
                    const time_options *opt);
bool span_format_element(const char *format, s_int days, s_int ms, std::string &out);
}  // namespace timedate

using timedate::fail;
using timedate::frame_string;
using timedate::is_na_string;

namespace {

/* The first string of a format argument, warning about the others; null
 * when there is none. */
const char *first_format(s_object *format, const char *routine_warning) {
  if (!format || format->mode != S_MODE_CHARACTER || format->length < 1 || !format->value.Char[0]) return nullptr;
  if (format->length > 1) {
    char msg[300];
    std::snprintf(msg, sizeof msg, routine_warning, (long)(format->length - 1));
    timedate::warn(msg);
  }
  return format->value.Char[0];
}

char *na_text() { return const_cast<char *>("NA"); }

}  // namespace

S_EXPORT s_object *time_to_string(s_object *x, s_object *options, s_object *zones) {
  s_evaluator *ev = S_evaluator;
  s_int *days = nullptr, *ms = nullptr;
  long n = 0, ndays = 0;
  char *format = nullptr;
  const char *zone = nullptr;
  time_options opt;
  // The components are taken one at a time: the result has the length of
  // the milliseconds, and an element without a day number (the days being
  // the shorter component) is missing.
  long size = time_get_pieces(x, options, &days, nullptr, &ndays, &format, &zone, &opt);
  if (size == 0 || !time_get_pieces(x, nullptr, nullptr, &ms, &n, nullptr, nullptr, nullptr) ||
      (ndays > 0 && !days) || (n > 0 && !ms) || !format || !zone)
    fail("Invalid argument in C function time_to_string");
  const zone_record *z = find_zone(zone, zones);
  if (!z) fail("Unknown or unreadable time zone in C function time_to_string");
  if (n > 0) timedate::check_room(0, size);  // the measured length of one element
  s_object *res = alcvec(S_MODE_CHARACTER, n, ev);
  if (!res) fail("Problem allocating return vector in c function time_to_string");
  std::string buf;
  // The measured length sizes the buffer for the usual formats; a format of
  // many wide fields grows it as it is written (and may fail its elements).
  buf.reserve((size_t)std::min(size, 1L << 16) + 1);
  for (long i = 0; i < n; ++i) {
    date_time_fields r;
    buf.clear();
    if (i >= ndays || !timedate::fields_from_jms(days[i], ms[i], &r) || !GMT_to_zone(&r, z)) {
      res->value.Char[i] = na_text();
      continue;
    }
    r.zone = zone;
    if (!timedate::format_element(format, buf, &r, &opt))
      res->value.Char[i] = na_text();
    else
      res->value.Char[i] = frame_string(buf);
  }
  return res;
}

S_EXPORT s_object *time_from_string(s_object *strings, s_object *format, s_object *options, s_object *zones) {
  const char *fmt = first_format(format,
                                 "Only the first format string will be used -- ignoring the other %ld elements "
                                 "of second argument to c function time_from_string");
  if (!fmt) fail("Problem extracting data from format argument in c function time_from_string");
  if (!strings || strings->mode != S_MODE_CHARACTER)
    fail("Problem extracting data from input argument in c function time_from_string");
  time_options opt;
  if (!time_opt_parse(options, &opt)) fail("Bad third argument to c function time_from_string");
  char *in_format = nullptr;
  if (!new_in_format(fmt, &in_format)) fail("Invalid format in c function time_from_string");
  long n = strings->length;
  s_int *days = nullptr, *ms = nullptr;
  s_object *res = time_create_new(n, &days, &ms);
  if (!res) fail("Could not create new time object in c function time_from_string");
  // The options' zone and the last zone named in the text are resolved once.
  const zone_record *opt_zone = nullptr;
  bool opt_tried = false;
  std::string last_name;
  const zone_record *last_zone = nullptr;
  const char *slash = std::strchr(opt.zone, '/');
  for (long i = 0; i < n; ++i) {
    days[i] = ms[i] = S_INT_NA;
    const char *s = strings->value.Char[i];
    if (is_na_string(s)) continue;
    date_time_fields r;
    if (!mdyt_input(s, in_format, &r, &opt)) continue;
    r.daylight = 0;
    const zone_record *z;
    if (r.zone) {
      if (slash && std::strcmp(r.zone, slash + 1) == 0) r.daylight = 1;
      if (!last_zone || last_name != r.zone) {
        last_name = r.zone;
        last_zone = find_zone(r.zone, zones);
      }
      z = last_zone;
    } else {
      if (!opt_tried) {
        opt_zone = find_zone(opt.zone, zones);
        opt_tried = true;
      }
      z = opt_zone;
    }
    s_int d, m;
    if (!z || !timedate::jms_from_fields(&r, &d, &m)) continue;
    if (!GMT_from_zone(&r, z) || !timedate::jms_from_fields(&r, &d, &m)) continue;
    days[i] = d;
    ms[i] = m;
  }
  return res;
}

S_EXPORT s_object *tspan_to_string(s_object *x) {
  s_evaluator *ev = S_evaluator;
  s_int *days = nullptr, *ms = nullptr;
  long n = 0;
  char *format = nullptr;
  long size = tspan_get_pieces(x, &days, &ms, &n, &format);
  if (size == 0 || (n > 0 && (!days || !ms)) || !format) fail("Invalid argument in C function tspan_to_string");
  if (n > 0) timedate::check_room(0, size);  // the measured length of one element
  s_object *res = alcvec(S_MODE_CHARACTER, n, ev);
  if (!res) fail("Problem allocating return vector in c function tspan_to_string");
  std::string buf;
  for (long i = 0; i < n; ++i) {
    buf.clear();
    if (days[i] == S_INT_NA || ms[i] == S_INT_NA || !timedate::span_format_element(format, days[i], ms[i], buf))
      res->value.Char[i] = na_text();
    else
      res->value.Char[i] = frame_string(buf);
  }
  return res;
}

S_EXPORT s_object *tspan_from_string(s_object *strings, s_object *format) {
  const char *fmt = first_format(format,
                                 "Only the first format string will be used -- ignoring the other %ld elements "
                                 "of second argument to c function tspan_from_string");
  if (!fmt) fail("Problem extracting data from second argument to c function tspan_from_string");
  if (!strings || strings->mode != S_MODE_CHARACTER)
    fail("Problem extracting data from first argument to c function tspan_from_string");
  long n = strings->length;
  s_int *days = nullptr, *ms = nullptr;
  s_object *res = tspan_create_new(n, &days, &ms);
  if (!res) fail("Could not create new time span object in c function tspan_from_string");
  for (long i = 0; i < n; ++i) {
    const char *s = strings->value.Char[i];
    s_int d, m;
    if (is_na_string(s) || !tspan_input(s, fmt, &d, &m)) {
      days[i] = ms[i] = S_INT_NA;
    } else {
      days[i] = d;
      ms[i] = m;
    }
  }
  return res;
}
