/*
 * zones.cpp — zones and daylight-saving rules: the built-in table of 50
 * zones, zones defined by S code (`timeZoneS`), the resolution of zone
 * names through a zone list, and the conversion of broken-down records
 * between GMT and local time.
 *
 * A zone is a standard offset (seconds east of GMT) and a chain of rules,
 * each covering a range of years and naming the days and the seconds of
 * the local standard-time day at which daylight time starts and ends.
 * The built-in rule chains are constant data; several sets share their
 * last record.  Records made from `timeZoneS` objects live in the current
 * storage frame.
 */
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "core/databases/lookup.h"
#include "core/evaluator/classes/objects.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "stats/timedate/timedate.h"

using timedate::is_class;

namespace {

// Pairs a lower-case name with its zone record. built_in_from_name hands out the address of the
// zone member itself, so built-in records are shared constants that nobody frees or changes.
struct zone_entry {
  const char *name;
  zone_record zone;
};

// Rule sets, each written from its last (oldest) record to its head.
const daylight_rule NSW_10 = {nullptr, -1, 1981, 1, 3600, 10, 1, 0, 0, 7200, 3, 2, 0, 1, 7200};
// The fields after next run in the order of daylight_rule: year range, flag, extra seconds, then
// month, code, day, xday and time for the start and again for the end. This record covers 1982
// alone: daylight time starts on the last weekday 0 of October at 7200 seconds (02:00) and ends on
// the first weekday 0 on or after 1 April at 02:00 standard time. A year bound of -1 is open.
const daylight_rule NSW_9 = {&NSW_10, 1982, 1982, 1, 3600, 10, 1, 0, 0, 7200, 4, 2, 0, 1, 7200};
const daylight_rule NSW_8 = {&NSW_9, 1983, 1985, 1, 3600, 10, 1, 0, 0, 7200, 3, 2, 0, 1, 7200};
// Code 0 makes the day field a day of the month, here 19 October; under the other codes the same
// field holds a weekday and xday may shift the match.
const daylight_rule NSW_7 = {&NSW_8, 1986, 1986, 1, 3600, 10, 0, 19, 0, 7200, 3, 2, 0, 15, 7200};
const daylight_rule NSW_6 = {&NSW_7, 1987, 1989, 1, 3600, 10, 1, 0, 0, 7200, 3, 2, 0, 15, 7200};
const daylight_rule NSW_5 = {&NSW_6, 1990, 1995, 1, 3600, 10, 1, 0, 0, 7200, 3, 2, 0, 1, 7200};
const daylight_rule NSW_4 = {&NSW_5, 1996, 1999, 1, 3600, 10, 1, 0, 0, 7200, 3, 1, 0, 0, 7200};
const daylight_rule NSW_3 = {&NSW_4, 2000, 2000, 1, 3600, 8, 1, 0, 0, 7200, 3, 1, 0, 0, 7200};
const daylight_rule NSW_2 = {&NSW_3, 2001, 2005, 1, 3600, 10, 1, 0, 0, 7200, 3, 1, 0, 0, 7200};
const daylight_rule NSW_1 = {&NSW_2, 2006, 2006, 1, 3600, 10, 1, 0, 0, 7200, 4, 2, 0, 1, 7200};
const daylight_rule NSW_0 = {&NSW_1, 2007, -1, 1, 3600, 10, 1, 0, 0, 7200, 3, 1, 0, 0, 7200};
const daylight_rule SA_10 = {nullptr, -1, 1985, 1, 3600, 10, 1, 0, 0, 7200, 3, 2, 0, 1, 7200};
const daylight_rule SA_9 = {&SA_10, 1986, 1986, 1, 3600, 10, 0, 19, 0, 7200, 3, 2, 0, 15, 7200};
const daylight_rule SA_8 = {&SA_9, 1987, 1989, 1, 3600, 10, 1, 0, 0, 7200, 3, 2, 0, 15, 7200};
const daylight_rule SA_7 = {&SA_8, 1990, 1990, 1, 3600, 10, 1, 0, 0, 7200, 3, 2, 0, 18, 7200};
const daylight_rule SA_6 = {&SA_7, 1991, 1991, 1, 3600, 10, 1, 0, 0, 7200, 3, 2, 0, 1, 7200};
const daylight_rule SA_5 = {&SA_6, 1992, 1992, 1, 3600, 10, 1, 0, 0, 7200, 3, 2, 0, 18, 7200};
const daylight_rule SA_4 = {&SA_5, 1993, 1993, 1, 3600, 10, 1, 0, 0, 7200, 3, 2, 0, 1, 7200};
const daylight_rule SA_3 = {&SA_4, 1994, 1994, 1, 3600, 10, 1, 0, 0, 7200, 3, 2, 0, 18, 7200};
const daylight_rule SA_2 = {&SA_3, 1995, 2005, 1, 3600, 10, 1, 0, 0, 7200, 3, 1, 0, 0, 7200};
const daylight_rule SA_1 = {&SA_2, 2006, 2006, 1, 3600, 10, 1, 0, 0, 7200, 4, 2, 0, 1, 7200};
const daylight_rule SA_0 = {&SA_1, 2007, -1, 1, 3600, 10, 1, 0, 0, 7200, 3, 1, 0, 0, 7200};
const daylight_rule NF_4 = {nullptr, -1, 1986, 1, 3600, 4, 1, 0, 0, 7200, 10, 1, 0, 0, 3600};
const daylight_rule NF_3 = {&NF_4, 1987, 1987, 1, 3600, 4, 2, 0, 1, 7200, 10, 1, 0, 0, 3600};
// The one record with two extra hours. Its end time of 0 is a standard-time reading, so the
// daylight clock shows 02:00 when it goes back to midnight.
const daylight_rule NF_2 = {&NF_3, 1988, 1988, 1, 7200, 4, 2, 0, 1, 7200, 10, 1, 0, 0, 0};
const daylight_rule NF_1 = {&NF_2, 1989, 2006, 1, 3600, 4, 2, 0, 1, 60, 10, 1, 0, 0, 3600};
const daylight_rule NF_0 = {&NF_1, 2007, -1, 1, 3600, 3, 2, 0, 8, 60, 11, 2, 0, 1, 3600};
const daylight_rule NZ_2 = {nullptr, -1, 1988, 1, 3600, 10, 1, 0, 0, 7200, 3, 2, 0, 1, 7200};
const daylight_rule NZ_1 = {&NZ_2, 1989, 1989, 1, 3600, 10, 2, 0, 8, 7200, 3, 2, 0, 1, 7200};
const daylight_rule NZ_0 = {&NZ_1, 1990, -1, 1, 3600, 10, 2, 0, 1, 7200, 3, 2, 0, 15, 7200};
// The Tasmanian chain ends in NSW_10, so a change to that record alters the years up to 1981 in
// both zones.
const daylight_rule TAS_9 = {&NSW_10, 1982, 1983, 1, 3600, 10, 1, 0, 0, 7200, 3, 1, 0, 0, 7200};
const daylight_rule TAS_8 = {&TAS_9, 1984, 1985, 1, 3600, 10, 1, 0, 0, 7200, 3, 2, 0, 1, 7200};
const daylight_rule TAS_7 = {&TAS_8, 1986, 1986, 1, 3600, 10, 2, 0, 15, 7200, 3, 2, 0, 1, 7200};
const daylight_rule TAS_6 = {&TAS_7, 1987, 1987, 1, 3600, 10, 2, 0, 22, 7200, 3, 2, 0, 15, 7200};
const daylight_rule TAS_5 = {&TAS_6, 1988, 1990, 1, 3600, 10, 1, 0, 0, 7200, 3, 2, 0, 15, 7200};
const daylight_rule TAS_4 = {&TAS_5, 1991, 1999, 1, 3600, 10, 2, 0, 1, 7200, 3, 1, 0, 0, 7200};
const daylight_rule TAS_3 = {&TAS_4, 2000, 2000, 1, 3600, 8, 1, 0, 1, 7200, 3, 1, 0, 0, 7200};
const daylight_rule TAS_2 = {&TAS_3, 2001, 2005, 1, 3600, 10, 2, 0, 1, 7200, 3, 1, 0, 0, 7200};
const daylight_rule TAS_1 = {&TAS_2, 2006, 2006, 1, 3600, 10, 2, 0, 1, 7200, 4, 2, 0, 1, 7200};
const daylight_rule TAS_0 = {&TAS_1, 2007, -1, 1, 3600, 10, 2, 0, 1, 7200, 3, 1, 0, 0, 7200};
// Continues into SA_10, which covers the years up to 1985 for Victoria as well as for South
// Australia.
const daylight_rule VIC_7 = {&SA_10, 1986, 1987, 1, 3600, 10, 2, 0, 15, 7200, 3, 2, 0, 15, 7200};
const daylight_rule VIC_6 = {&VIC_7, 1988, 1990, 1, 3600, 10, 1, 0, 0, 7200, 3, 2, 0, 15, 7200};
const daylight_rule VIC_5 = {&VIC_6, 1991, 1994, 1, 3600, 10, 1, 0, 0, 7200, 3, 2, 0, 1, 7200};
const daylight_rule VIC_4 = {&VIC_5, 1995, 1999, 1, 3600, 10, 1, 0, 0, 7200, 3, 1, 0, 0, 7200};
const daylight_rule VIC_3 = {&VIC_4, 2000, 2000, 1, 3600, 8, 1, 0, 0, 7200, 3, 1, 0, 0, 7200};
const daylight_rule VIC_2 = {&VIC_3, 2001, 2005, 1, 3600, 10, 1, 0, 0, 7200, 3, 1, 0, 0, 7200};
const daylight_rule VIC_1 = {&VIC_2, 2006, 2006, 1, 3600, 10, 1, 0, 0, 7200, 4, 2, 0, 1, 7200};
const daylight_rule VIC_0 = {&VIC_1, 2007, -1, 1, 3600, 10, 1, 0, 0, 7200, 3, 1, 0, 0, 7200};
// With hasdaylight 0, get_offset stops before it reads the months and days, so the zeros after it
// are never turned into dates.
const daylight_rule WA_9 = {nullptr, -1, 1973, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// One summer that spans two calendar years takes two records. In 1974 the end, 1 January at 0
// seconds, comes before the October start, so daylight time runs from October to the end of the
// year; WA_7 then starts it at 0 seconds on 1 January 1975 and ends it in March. WA_5 with WA_4,
// and WA_2 with WA_1, work the same way.
const daylight_rule WA_8 = {&WA_9, 1974, 1974, 1, 3600, 10, 1, 0, 0, 7200, 1, 0, 1, 0, 0};
const daylight_rule WA_7 = {&WA_8, 1975, 1975, 1, 3600, 1, 0, 1, 0, 0, 3, 2, 0, 1, 7200};
const daylight_rule WA_6 = {&WA_7, 1976, 1982, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const daylight_rule WA_5 = {&WA_6, 1983, 1983, 1, 3600, 10, 1, 0, 0, 7200, 1, 0, 1, 0, 0};
const daylight_rule WA_4 = {&WA_5, 1984, 1984, 1, 3600, 1, 0, 1, 0, 0, 3, 2, 0, 1, 7200};
const daylight_rule WA_3 = {&WA_4, 1985, 1990, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const daylight_rule WA_2 = {&WA_3, 1991, 1991, 1, 3600, 11, 0, 17, 0, 7200, 1, 0, 1, 0, 0};
const daylight_rule WA_1 = {&WA_2, 1992, 1992, 1, 3600, 1, 0, 1, 0, 0, 3, 2, 0, 1, 7200};
const daylight_rule WA_0 = {&WA_1, 1993, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const daylight_rule HK_3 = {nullptr, -1, 1977, 1, 3600, 4, 2, 0, 16, 12600, 9, 2, 0, 16, 9000};
const daylight_rule HK_2 = {&HK_3, 1978, 1978, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const daylight_rule HK_1 = {&HK_2, 1979, 1980, 1, 3600, 5, 2, 0, 8, 12600, 9, 2, 0, 16, 9000};
const daylight_rule HK_0 = {&HK_1, 1981, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// A negative extra makes the clock run behind the standard offset: 28800 - 1800 = 27000 seconds,
// or 7.5 hours. The end time of 86400 lies past the last second of 31 December, so that whole day
// still counts as daylight time.
const daylight_rule SG_1 = {nullptr, -1, 1981, 1, -1800, 1, 0, 1, 0, 0, 12, 0, 31, 0, 86400};
const daylight_rule SG_0 = {&SG_1, 1982, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const daylight_rule EE_4 = {nullptr, -1, 1977, 1, 3600, 4, 2, 0, 1, 10800, 9, 1, 0, 0, 10800};
const daylight_rule EE_3 = {&EE_4, 1978, 1978, 1, 3600, 4, 2, 0, 1, 10800, 10, 0, 1, 0, 10800};
const daylight_rule EE_2 = {&EE_3, 1979, 1980, 1, 3600, 4, 2, 0, 1, 10800, 9, 1, 0, 0, 10800};
const daylight_rule EE_1 = {&EE_2, 1981, 1995, 1, 3600, 3, 1, 0, 0, 10800, 9, 1, 0, 0, 10800};
const daylight_rule EE_0 = {&EE_1, 1996, -1, 1, 3600, 3, 1, 0, 0, 10800, 10, 1, 0, 0, 10800};
const daylight_rule EC_4 = {nullptr, -1, 1977, 1, 3600, 4, 2, 0, 1, 7200, 9, 1, 0, 0, 7200};
const daylight_rule EC_3 = {&EC_4, 1978, 1978, 1, 3600, 4, 2, 0, 1, 7200, 10, 0, 1, 0, 7200};
const daylight_rule EC_2 = {&EC_3, 1979, 1980, 1, 3600, 4, 2, 0, 1, 7200, 9, 1, 0, 0, 7200};
const daylight_rule EC_1 = {&EC_2, 1981, 1995, 1, 3600, 3, 1, 0, 0, 7200, 9, 1, 0, 0, 7200};
const daylight_rule EC_0 = {&EC_1, 1996, -1, 1, 3600, 3, 1, 0, 0, 7200, 10, 1, 0, 0, 7200};
const daylight_rule EW_4 = {nullptr, -1, 1977, 1, 3600, 4, 2, 0, 1, 3600, 9, 1, 0, 0, 3600};
const daylight_rule EW_3 = {&EW_4, 1978, 1978, 1, 3600, 4, 2, 0, 1, 3600, 10, 0, 1, 0, 3600};
const daylight_rule EW_2 = {&EW_3, 1979, 1980, 1, 3600, 4, 2, 0, 1, 3600, 9, 1, 0, 0, 3600};
const daylight_rule EW_1 = {&EW_2, 1981, 1995, 1, 3600, 3, 1, 0, 0, 3600, 9, 1, 0, 0, 3600};
const daylight_rule EW_0 = {&EW_1, 1996, -1, 1, 3600, 3, 1, 0, 0, 3600, 10, 1, 0, 0, 3600};
const daylight_rule GB_3 = {nullptr, -1, 1980, 1, 3600, 3, 2, 0, 16, 7200, 10, 2, 0, 23, 7200};
const daylight_rule GB_2 = {&GB_3, 1981, 1989, 1, 3600, 3, 1, 0, 0, 3600, 10, 2, 0, 23, 3600};
const daylight_rule GB_1 = {&GB_2, 1990, 1995, 1, 3600, 3, 1, 0, 0, 3600, 10, 2, 0, 22, 3600};
const daylight_rule GB_0 = {&GB_1, 1996, -1, 1, 3600, 3, 1, 0, 0, 3600, 10, 1, 0, 0, 3600};
// Hands the years up to 1986 to NF_4, so this Canadian chain and the Newfoundland one share their
// oldest rule.
const daylight_rule CA_1 = {&NF_4, 1987, 2006, 1, 3600, 4, 2, 0, 1, 7200, 10, 1, 0, 0, 3600};
const daylight_rule CA_0 = {&CA_1, 2007, -1, 1, 3600, 3, 2, 0, 8, 7200, 11, 2, 0, 1, 3600};
const daylight_rule US_5 = {nullptr, -1, 1973, 1, 3600, 4, 1, 0, 0, 7200, 10, 1, 0, 0, 3600};
const daylight_rule US_4 = {&US_5, 1974, 1974, 1, 3600, 1, 0, 6, 0, 7200, 10, 1, 0, 0, 3600};
const daylight_rule US_3 = {&US_4, 1975, 1975, 1, 3600, 2, 0, 23, 0, 7200, 10, 1, 0, 0, 3600};
const daylight_rule US_2 = {&US_3, 1976, 1986, 1, 3600, 4, 1, 0, 0, 7200, 10, 1, 0, 0, 3600};
const daylight_rule US_1 = {&US_2, 1987, 2006, 1, 3600, 4, 2, 0, 1, 7200, 10, 1, 0, 0, 3600};
// Code 2 with xday 8 gives the second weekday 0 of March, and with xday 1 the first one of
// November. The end time is 3600 because it is read on the standard clock; the daylight clock
// shows 02:00 at that instant.
const daylight_rule US_0 = {&US_1, 2007, -1, 1, 3600, 3, 2, 0, 8, 7200, 11, 2, 0, 1, 3600};
// Names must be in lower case and shorter than 49 characters, since built_in_from_name folds the
// wanted name and cuts it at 49 before comparing. A null rule pointer means standard time all
// year.
const zone_entry zones[50] = {
    {"newzealand", {43200, &NZ_0}},
    {"st/newzealand", {43200, nullptr}},
    {"st/caroline", {39600, nullptr}},
    {"st/eaustralia", {36000, nullptr}},
    {"aust/nsw", {36000, &NSW_0}},
    {"aust/tasmania", {36000, &TAS_0}},
    {"aust/victoria", {36000, &VIC_0}},
    {"st/caustralia", {34200, nullptr}},
    {"aust/south", {34200, &SA_0}},
    {"st/japan", {32400, nullptr}},
    {"st/china", {28800, nullptr}},
    {"aust/western", {28800, &WA_0}},
    {"hongkong", {28800, &HK_0}},
    {"singapore", {28800, &SG_0}},
    {"st/saigon", {25200, nullptr}},
    {"st/kazakh", {21600, nullptr}},
    {"st/pakistan", {18000, nullptr}},
    {"st/caspian", {14400, nullptr}},
    {"st/moscow", {10800, nullptr}},
    {"st/eeurope", {7200, nullptr}},
    {"europe/east", {7200, &EE_0}},
    {"st/ceurope", {3600, nullptr}},
    {"europe/central", {3600, &EC_0}},
    {"utc", {0, nullptr}},
    {"britain", {0, &GB_0}},
    {"europe/west", {0, &EW_0}},
    {"st/azores", {-3600, nullptr}},
    {"st/oscar", {-7200, nullptr}},
    {"st/wgreenland", {-10800, nullptr}},
    {"can/newfoundland", {-12600, &NF_0}},
    {"can/atlantic", {-14400, &CA_0}},
    {"st/atlantic", {-14400, nullptr}},
    {"us/eastern", {-18000, &US_0}},
    {"can/eastern", {-18000, &CA_0}},
    {"st/eastern", {-18000, nullptr}},
    {"us/central", {-21600, &US_0}},
    {"can/central", {-21600, &CA_0}},
    {"st/central", {-21600, nullptr}},
    {"us/mountain", {-25200, &US_0}},
    {"can/mountain", {-25200, &CA_0}},
    {"st/mountain", {-25200, nullptr}},
    {"us/pacific", {-28800, &US_0}},
    {"can/pacific", {-28800, &CA_0}},
    {"st/pacific", {-28800, nullptr}},
    {"us/alaska", {-32400, &US_0}},
    {"can/yukon", {-32400, &CA_0}},
    {"st/alaska", {-32400, nullptr}},
    {"us/hawaii", {-36000, &US_0}},
    {"st/hawaii", {-36000, nullptr}},
    {"st/samoa", {-39600, nullptr}},
};

// Set once both classes have been found; until then each call of zone_init looks them up again, so
// a class that is defined later is still picked up.
bool zone_done = false;
// Positions count from 1, as slot_at expects, and mean nothing until zone_init has returned true.
long zc_name = 0, zs_offset = 0, zs_rules = 0;

/* Slot positions of `timeZoneC` and `timeZoneS`, once both are defined. */
bool zone_init() {
  if (zone_done) return true;
  // The name and position pairs end at a null pointer, cast because a variadic call gives the
  // argument no type of its own.
  if (!get_class_slots("timeZoneC", 1, "name", &zc_name, (const char *)nullptr)) return false;
  if (!get_class_slots("timeZoneS", 1, "offset", &zs_offset, "rules", &zs_rules, (const char *)nullptr))
    return false;
  zone_done = true;
  return true;
}

// Fetches the component at a position counted from 1. A null object, a position out of range or an
// object with no tree gives null, so callers need a single test.
s_object *slot_at(s_object *x, long pos) {
  if (!x || pos < 1 || x->length < pos || !x->value.tree) return nullptr;
  return x->value.tree[pos - 1];
}

// Accepts a list with no class or with class "list", and a "named" object whose data part is a
// list. Another class built on a list is refused even though its mode is list.
bool is_plain_list(const s_object *x) {
  if (!x) return false;
  if (x->mode == S_MODE_LIST) return !x->Class || is_class(x, "list");
  return is_class(x, "named") && timedate::list_data(const_cast<s_object *>(x), nullptr);
}

// C++ division rounds toward zero, so the quotient is lowered by one when there is a remainder and
// the signs differ: -3 / 7 gives 0, and the result is -1.
s_int floor_div(s_int a, s_int b) {
  s_int q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Rounds up by negating twice around floor_div: 4 gives -floor_div(-4, 7) = 1, while -4 gives 0,
// so a negative distance never counts as a positive week.
s_int ceil_div7(s_int a) { return -floor_div(-a, 7); }

/* The columns of a data frame: the components of its data part. */
bool frame_columns(s_object *df, s_object ***cols, long *n) {
  // Hands out the frame's own column array rather than a copy. The outputs are set only when the
  // result is true.
  if (!df) return false;
  s_object *d = df;
  if (d->mode == S_MODE_STRUCTURE) {
    s_object *data = nullptr;
    for (long i = 0; i < d->length; ++i) {
      s_object *c = d->value.tree[i];
      if (c && c->name && std::strcmp(c->name, ".Data") == 0) data = c;
    }
    // With no component named ".Data", the first component is taken as the data part. An empty
    // structure leaves data null and fails the next test.
    if (!data && d->length > 0) data = d->value.tree[0];
    d = data;
  }
  if (!d || d->mode != S_MODE_LIST) return false;
  *cols = d->value.tree;
  *n = d->length;
  return true;
}

// Treats a null pointer, the NULL object and a missing argument alike, so callers can go on to
// read the mode and value of whatever passes.
bool absent(s_object *x) { return !x || x == blt_in_NULL || x->mode == S_MODE_NULL || x->mode == S_MODE_MISSING; }

/* The S object named ".time.zone.list" along the search list, or null. */
s_object *global_zone_list() {
  // Without a current evaluator there is no search list to look through, so the answer is the same
  // as for an undefined list.
  s_evaluator *ev = S_evaluator;
  if (!ev) return nullptr;
  s_object *z = get_data(".time.zone.list", ev);
  if (absent(z)) return nullptr;
  return z;
}

}  // namespace

const zone_record *built_in_from_name(const char *name) {
  if (!name) return nullptr;
  // Holds 49 characters and the terminator. A longer name is cut, and still matches nothing
  // because the table's names are all much shorter.
  char low[50];
  size_t k = 0;
  // The cast to unsigned char is required: tolower is undefined for negative values other than
  // EOF, which a plain char above 127 can be.
  for (; k < 49 && name[k]; ++k) low[k] = (char)std::tolower((unsigned char)name[k]);
  low[k] = '\0';
  for (const zone_entry &z : zones)
    if (std::strcmp(z.name, low) == 0) return &z.zone;
  return nullptr;
}

// Builds a zone record in the current storage frame, so the result and its rules must not be kept
// beyond that frame. *out is written only after every check has passed; a failure leaves the
// caller's pointer as it was.
int s_zone_to_struct(s_object *zone, zone_record **out) {
  if (!zone_init() || !is_class(zone, "timeZoneS")) return 0;
  s_evaluator *ev = S_evaluator;
  zone_record *z = static_cast<zone_record *>(S_alloc(1, sizeof(zone_record), ev));
  s_object *off = slot_at(zone, zs_offset);
  // The offset is the one value tested for NA here, since all later arithmetic on the zone starts
  // from it.
  if (!off || off->mode != S_MODE_INTEGER || off->length < 1 || off->value.Long[0] == S_INT_NA) return 0;
  z->offset = off->value.Long[0];
  z->rules = nullptr;
  s_object **cols = nullptr;
  long ncol = 0;
  if (!frame_columns(slot_at(zone, zs_rules), &cols, &ncol)) return 0;
  // A rules frame with no columns is valid and means a zone without daylight time; otherwise there
  // must be exactly 14 columns, in the order in which they are unpacked below.
  if (ncol != 0) {
    if (ncol != 14) return 0;
    // The first column sets the row count and the others must match it. A null first column gives
    // -1, and the loop then rejects it.
    long rows = cols[0] ? cols[0]->length : -1;
    for (long c = 0; c < 14; ++c)
      if (!cols[c] || cols[c]->mode != S_MODE_INTEGER || cols[c]->length != rows) return 0;
    // S code numbers the day codes 1 to 4 and julian_from_tzcode numbers them 0 to 3. Anything
    // else, NA included, rejects the whole zone.
    auto code = [](s_int c, int *res) {
      if (c < 1 || c > 4) return false;
      *res = (int)(c - 1);
      return true;
    };
    const daylight_rule *head = nullptr;
    for (long r = 0; r < rows; ++r) {
      s_int v[14];
      for (int c = 0; c < 14; ++c) v[c] = cols[c]->value.Long[r];
      daylight_rule *rule = static_cast<daylight_rule *>(S_alloc(1, sizeof(daylight_rule), ev));
      // Each new rule goes in front of the earlier ones, so the last row becomes the head of the
      // chain and is tried first. Where the year ranges of two rows overlap, the later row wins.
      rule->next = head;
      rule->yearfrom = v[0];
      rule->yearto = v[1];
      rule->hasdaylight = v[2];
      rule->dsextra = v[3];
      rule->monthstart = v[4];
      if (!code(v[5], &rule->codestart)) return 0;
      rule->daystart = v[6];
      rule->xdaystart = v[7];
      rule->timestart = v[8];
      rule->monthend = v[9];
      if (!code(v[10], &rule->codeend)) return 0;
      rule->dayend = v[11];
      rule->xdayend = v[12];
      rule->timeend = v[13];
      head = rule;
    }
    z->rules = head;
  }
  if (out) *out = z;
  return 1;
}

// Looks the name up in the zone list and follows one of two paths: a `timeZoneC` component names a
// built-in zone, and any other component must be a `timeZoneS` object, converted afresh on each
// call. The lifetime of *out differs accordingly: constant data when *user_zone is 0, the current
// storage frame when it is 1.
int find_zone_info(const char *name, s_object *zones_list, const void **out, int *user_zone) {
  if (!name || !is_plain_list(zones_list)) return 0;
  s_object *c = timedate::list_component(zones_list, name);
  if (!c) return 0;
  if (is_class(c, "timeZoneC")) {
    // zc_name is still 0 before the slots have been looked up, and slot_at would then return null
    // for a valid object.
    if (!zone_init()) return 0;
    s_object *n = slot_at(c, zc_name);
    if (!n || n->mode != S_MODE_CHARACTER || n->length < 1 || !n->value.Char[0]) return 0;
    const zone_record *z = built_in_from_name(n->value.Char[0]);
    if (!z) return 0;
    if (out) *out = z;
    if (user_zone) *user_zone = 0;
    return 1;
  }
  zone_record *z = nullptr;
  if (!s_zone_to_struct(c, &z)) return 0;
  if (out) *out = z;
  if (user_zone) *user_zone = 1;
  return 1;
}

// A null result stands for every kind of failure: no such name, a list of the wrong shape, or a
// zone definition that does not convert.
const zone_record *find_zone(const char *name, s_object *zones_list) {
  const void *z = nullptr;
  if (!find_zone_info(name, zones_list, &z, nullptr)) return nullptr;
  return static_cast<const zone_record *>(z);
}

// Turns a day code into a day number. Code 0 is a fixed day of the month, 1 the last given
// weekday, 2 the first such weekday on or after xday, and 3 the last one on or before xday. For
// codes 1 to 3, day is a weekday.
int julian_from_tzcode(int code, s_int month, s_int day, s_int xday, s_int year, s_int *julian) {
  s_int j, x, f;
  switch (code) {
    case 0:
      if (!julian_from_mdy(&j, month, day, year)) return 0;
      break;
    case 1:
      if (!julian_from_index(month, day, -1, year, &j)) return 0;
      break;
    case 2: {
      if (!julian_from_mdy(&x, month, xday, year) || !julian_from_index(month, day, 1, year, &f)) return 0;
      // Counts whole weeks from the month's first match f up to xday. With f on the 4th and xday
      // 8, the distance 4 rounds up to one week and the result is the 11th; with xday 1 the
      // distance is negative and f itself stands.
      s_int n = 7 * ceil_div7(x - f);
      // More than four weeks on cannot lie in the same month: with f on the 1st and xday 31, the
      // distance 30 rounds up to 35 days.
      if (n > 28) return 0;
      j = n > 0 ? f + n : f;
      break;
    }
    case 3: {
      if (!julian_from_index(month, day, -1, year, &f) || !julian_from_mdy(&x, month, xday, year)) return 0;
      // The mirror of code 2, stepping back from the month's last match. With f on the 31st and
      // xday 25, the distance 6 rounds up to one week and gives the 24th.
      s_int n = 7 * ceil_div7(f - x);
      if (n > 28) return 0;
      j = n > 0 ? f - n : f;
      break;
    }
    default:
      return 0;
  }
  if (julian) *julian = j;
  return 1;
}

namespace {

/* The start and end days of a rule in a year.  Answers are kept in a small
 * table indexed by the year, keyed by the rule's contents (records made
 * from S objects live in frame storage, so an address alone could name a
 * different rule later). */
bool switch_days(const daylight_rule *r, s_int year, s_int *S, s_int *E) {
  struct entry {
    bool used;
    s_int year, S, E;
    s_int key[8];
  };
  static entry table[512];
  // Holds just the fields that decide the two days. The switch times and the extra seconds are
  // left out because the answer does not depend on them, so rules that differ only there share an
  // entry.
  const s_int key[8] = {r->monthstart, r->codestart, r->daystart, r->xdaystart,
                        r->monthend,   r->codeend,   r->dayend,   r->xdayend};
  // The cast keeps the index within 0 to 511 for a negative year too. Years 512 apart, and
  // different rules for the same year, fall on the same slot, where the newest answer replaces the
  // older one.
  entry &e = table[(unsigned long)year & 511];
  if (e.used && e.year == year && std::memcmp(e.key, key, sizeof key) == 0) {
    *S = e.S;
    *E = e.E;
    return true;
  }
  // A failure returns before the entry is touched, so the slot keeps its earlier, complete answer;
  // the output *S may already have been written.
  if (!julian_from_tzcode(r->codestart, r->monthstart, r->daystart, r->xdaystart, year, S)) return false;
  if (!julian_from_tzcode(r->codeend, r->monthend, r->dayend, r->xdayend, year, E)) return false;
  e.used = true;
  e.year = year;
  e.S = *S;
  e.E = *E;
  std::memcpy(e.key, key, sizeof key);
  return true;
}

}  // namespace

// Finds the seconds to add to GMT for an instant, and whether daylight time is in force. With
// direction 0, rec is a GMT reading; with direction 1 it is a local one, whose daylight field
// settles readings that occur twice. rec is passed by value, so the caller's record stays
// unchanged.
int get_offset(int direction, const zone_record *zone, s_int *offset, int *daylight, date_time_fields rec) {
  if (!zone) return 0;
  s_int off = zone->offset;
  int flag = 0;
  const daylight_rule *r = zone->rules;
  if (!r) {
    if (offset) *offset = off;
    if (daylight) *daylight = 0;
    return 1;
  }
  // The rule of a year is chosen by the year of the local standard-time
  // reading in both directions: chosen by the GMT year, the hours between
  // local and GMT midnight of a new year took the old year's rule (Perth's
  // daylight time missing on the morning of 1 January 1992, Singapore
  // keeping 7.5 hours into 1982), and a local reading did not go back to
  // the instant it came from.
  date_time_fields local = rec;
  if (direction == 0 && !add_offset(&local, zone->offset)) return 0;
  s_int Y = local.year;
  // The chain runs from newest to oldest and the first rule that covers the year is taken. If none
  // does, r ends as null and the standard offset applies.
  for (; r; r = r->next)
    if ((r->yearto == -1 || r->yearto >= Y) && (r->yearfrom == -1 || r->yearfrom <= Y)) break;
  if (r && r->hasdaylight != 0 && r->dsextra != 0) {
    s_int T, S, E;
    if (!julian_from_mdy(&T, local.month, local.day, local.year)) return 0;
    if (!switch_days(r, local.year, &S, &E)) return 0;
    // Two shapes of year are handled. With S <= E, daylight time lies between the two days; with S
    // > E it covers both ends of the year, so an October start and a March end leave June on
    // standard time.
    if ((S <= E && (T < S || T > E)) || (S > E && E < T && T < S)) {
      flag = 0;
    } else if ((S < T && T < E) || (S > E && (T > S || T < E))) {
      flag = 1;
    } else {
      s_int t;
      if (!ms_from_hms(&t, local.hour, local.minute, local.second, local.ms)) return 0;
      // Dropping the milliseconds changes no outcome, because the switch times are whole seconds.
      s_int s = t / 1000;
      if (T == S) {
        // With a negative extra the clock goes back at the start, so the readings just before
        // timestart are shown twice: a start at 7200 with -1800 repeats 5400 to 7199.
        if (direction == 1 && r->dsextra < 0 && r->timestart + r->dsextra <= s && s < r->timestart) {
          if (!rec.daylight) return 0;  // a reading that occurs twice, and no flag to choose
          flag = 1;
        } else {
          // In local readings the hour skipped at the start counts as daylight time. With a start
          // at 7200 and 3600 extra, 02:30 converts to the instant that the standard clock shows as
          // 01:30.
          flag = s >= r->timestart;
        }
      } else if (direction == 0) {
        // The GMT reading has been moved to standard time above, the clock timeend is given in, so
        // nothing is ambiguous here.
        flag = s < r->timeend;
      } else if (r->dsextra < 0) {
        // The clock goes forward at the end: a reading before the end time is
        // still daylight time, the skipped readings included (as at the start).
        // This keeps the last half hour of a year in a zone whose daylight
        // period is the whole year on the instant it shows.
        flag = s < r->timeend;
      } else if (s >= r->timeend + r->dsextra) {
        flag = 0;
      } else if (s < r->timeend) {
        flag = 1;
      } else {
        flag = rec.daylight ? 1 : 0;  // the hour that occurs twice at the end
      }
    }
    // dsextra is signed, so this can also lower the offset, as it does for SG_1.
    if (flag) off += r->dsextra;
  }
  if (offset) *offset = off;
  if (daylight) *daylight = flag;
  return 1;
}

// Moves a GMT record to local time in place and stores the daylight flag, which GMT_from_zone
// needs to get back to the same instant from a repeated hour.
int GMT_to_zone(date_time_fields *rec, const zone_record *zone) {
  if (!rec) return 0;
  s_int off;
  int flag;
  if (!get_offset(0, zone, &off, &flag, *rec)) return 0;
  rec->daylight = flag;
  return add_offset(rec, off);
}

// The daylight field of rec is an input here and is not replaced by the flag found, which may
// differ from it.
int GMT_from_zone(date_time_fields *rec, const zone_record *zone) {
  if (!rec) return 0;
  s_int off;
  int flag;
  if (!get_offset(1, zone, &off, &flag, *rec)) return 0;
  return add_offset(rec, -off);
}

// Does the reverse of s_zone_to_struct: it returns a list of the offset and 14 rule columns, or
// NULL for an empty or unknown name. A zone without rules gets 14 columns of length 0, not an
// empty list.
s_object *S_get_timezone_data(s_object *name, s_object *zones_list) {
  s_evaluator *ev = S_evaluator;
  const char *nm = string_value(name, ev);
  if (!nm || !*nm) return blt_in_NULL;
  const zone_record *z = find_zone(nm, zones_list);
  if (!z) return blt_in_NULL;
  long n = 0;
  for (const daylight_rule *r = z->rules; r; r = r->next) ++n;
  static const char *names[14] = {"yearfrom",  "yearto",   "hasdaylight", "dsextra",   "monthstart",
                                  "codestart", "daystart", "xdaystart",   "timestart", "monthend",
                                  "codeend",   "dayend",   "xdayend",     "timeend"};
  s_object *rules = alcvec(S_MODE_LIST, 14, ev);
  s_int *col[14];
  for (int c = 0; c < 14; ++c) {
    s_object *v = alcvec(S_MODE_INTEGER, n, ev);
    // The component names point at string constants that outlive any storage frame, so they are
    // not copied.
    v->name = const_cast<char *>(names[c]);
    rules->value.tree[c] = v;
    col[c] = v->value.Long;
  }
  // Shifts the codes back to 1 to 4. The 666 for any other code lies outside the range that
  // s_zone_to_struct accepts.
  auto code = [](int c) -> s_int { return c >= 0 && c <= 3 ? c + 1 : 666; };
  // The head of the chain goes into the last row and the tail into row 0. Since s_zone_to_struct
  // chains rows in reverse, reading this table back gives the same search order.
  long row = n - 1;
  for (const daylight_rule *r = z->rules; r; r = r->next, --row) {
    s_int v[14] = {r->yearfrom,        r->yearto,   r->hasdaylight, r->dsextra,   r->monthstart,
                   code(r->codestart), r->daystart, r->xdaystart,   r->timestart, r->monthend,
                   code(r->codeend),   r->dayend,   r->xdayend,     r->timeend};
    for (int c = 0; c < 14; ++c) col[c][row] = v[c];
  }
  s_object *res = alcvec(S_MODE_LIST, 2, ev);
  s_object *off = S_INTEGER_VECTOR(z->offset, ev);
  off->name = const_cast<char *>("offset");
  rules->name = const_cast<char *>("rules");
  res->value.tree[0] = off;
  res->value.tree[1] = rules;
  return res;
}

// Gives the standard offset without any daylight part. A result of 0 means either a zone at GMT or
// a failure, and the caller cannot tell them apart.
long get_time_zone_offset(s_object *x) {
  if (absent(x) || !is_class(x, "timeDate")) return 0;
  s_object *zs = time_zone_pointer(x);
  if (!zs || zs->mode != S_MODE_CHARACTER || zs->length < 1 || !zs->value.Char[0]) return 0;
  s_object *list = global_zone_list();
  if (!list) return 0;
  const zone_record *z = find_zone(zs->value.Char[0], list);
  return z ? (long)z->offset : 0;
}

void get_time_zone_name(char *buffer, long size, s_object *x) {
  if (!buffer || size <= 0) return;
  // The buffer is made an empty string first, so every early return below leaves valid text.
  buffer[0] = '\0';
  if (absent(x) || !is_class(x, "timeDate")) return;
  s_object *zs = time_zone_pointer(x);
  if (!zs || zs->mode != S_MODE_CHARACTER || zs->length < 1 || !zs->value.Char[0]) return;
  std::strncpy(buffer, zs->value.Char[0], (size_t)(size - 1));
  // strncpy writes no terminator when the name fills the space, so a long name is cut to size - 1
  // characters and ended here.
  buffer[size - 1] = '\0';
}

// Shifts day numbers with fractions from GMT to the zone's local time, overwriting the vector in
// place. An element that cannot be converted keeps its old value.
void offset_time_data(s_object *x, const char *zone) {
  if (absent(x) || !zone || !*zone || x->mode != S_MODE_NUMERIC) return;
  s_object *list = global_zone_list();
  if (!list) return;
  const zone_record *z = find_zone(zone, list);
  if (!z || z->offset == 0) return;
  double *v = x->value.Double;
  for (long i = 0; i < x->length; ++i) {
    if (std::isnan(v[i]) || std::isinf(v[i])) continue;
    // floor rather than a cast keeps the fraction in 0 to 1 for days before 1960: -1.25 becomes
    // day -2 and fraction 0.75.
    double dd = std::floor(v[i]);
    // Very large values are passed over because casting a double beyond the range of s_int is
    // undefined.
    if (std::fabs(dd) > 1e15) continue;
    s_int day = (s_int)dd, ms;
    if (!ms_from_fraction(&ms, v[i] - dd)) continue;
    date_time_fields r{};
    if (!jms_to_struct(day, ms, &r) || !GMT_to_zone(&r, z)) continue;
    s_int d2, m2;
    double f;
    if (!timedate::jms_from_fields(&r, &d2, &m2) || !ms_to_fraction(m2, &f)) continue;
    // For example, 0 in "us/eastern" is midnight GMT on 1 January 1960; five hours back is 19:00
    // the day before, so the value becomes -1 + 19/24, about -0.2083.
    v[i] = (double)d2 + f;
  }
}
