// SAS dates, times and date-times, and the SAS format names that mark them.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "sas.h"

namespace dcv {

namespace {

// Recognises SAS format names and converts date values between SAS counts and library day numbers.
// is_sas_date_fmt searches a table sorted once by dfmts and turns the class digit into a code of
// 7, 8 or 9, the same codes by which from_sas_date and to_sas_date switch on a variable's stype.
// is_sas_nfmt scans the short list of other built-in names.
constexpr double sas_day0 = 21916.0;  // 1 January 1960 as a library day number

// Class digit and name: "0" date, "1" time, "2" date-time.
const char *const dfmts_unsorted[] = {
    "0DATE", "0DATEJUL", "0DAY", "0DDMMMYY", "0DDMMMYYYY", "0DDMMYY", "0DDMMYYB", "0DDMMYYC",
    "0DDMMYYD", "0DDMMYYN", "0DDMMYYP", "0DDMMYYS", "0DHMS", "0DOWNAME", "0EURDFDD", "0EURDFDE",
    "0EURDFDN", "0EURDFDWN", "0EURDFMN", "0EURDFMY", "0EURDFWDX", "0EURDFWKX", "0HMS", "0JULDAY",
    "0JULIAN", "0MDY", "0MINGUO", "0MMDDYY", "0MMDDYYB", "0MMDDYYC", "0MMDDYYD", "0MMDDYYN",
    "0MMDDYYP", "0MMDDYYS", "0MMYY", "0MMYYC", "0MMYYD", "0MMYYN", "0MMYYP", "0MMYYS",
    "0MONNAME", "0MONTH", "0MONYY", "0NENGO", "0PDJULG", "0PDJULI", "0QTR", "0QTRR",
    "0SYSDATE", "0WEEKDATE", "0WEEKDATX", "0WEEKDAY", "0WORDDATE", "0WORDDATX", "0YEAR", "0YYMM",
    "0YYMMC", "0YYMMDD", "0YYMMN", "0YYMMP", "0YYMMS", "0YYMON", "0YYQ", "0YYQC",
    "0YYQD", "0YYQN", "0YYQP", "0YYQR", "0YYQRC", "0YYQRD", "0YYQRN", "0YYQRP",
    "0YYQRS", "0YYQS",
    "1HHMM", "1HOUR", "1MINUTE", "1MMSS", "1SECOND", "1SYSTIME", "1TIME", "1TIMEAMPM",
    "1TIMEPART", "1TOD",
    "2DATEAMPM", "2DATETIME", "2DTDATE", "2DTMONYY", "2DTWKDATX", "2DTYEAR", "2DTYYQC",
    "2EURDFDT"};
// A new entry needs this count raised too, or the build stops; the order of entries is free, since
// dfmts sorts them.
static_assert(sizeof dfmts_unsorted / sizeof *dfmts_unsorted == 92);

const char *const sas_fmts[] = {"BEST",  "BINARY",  "COMMA",   "DOLLAR",  "E",       "FRACT",
                                "HEX",   "IB",      "NEGPAREN", "OCTAL",  "PD",      "PERCENT",
                                "PIB",   "PK",      "RB",      "ROMAN",   "SSN",     "S370IB",
                                "S370FPD", "S370PIB", "S370FRB", "WORDF", "WORDS",   "Z",
                                "ZD"};

// The date-format table sorted by name, for the binary search.
const std::vector<const char *> &dfmts() {
  static const std::vector<const char *> t = [] {
    std::vector<const char *> v(std::begin(dfmts_unsorted), std::end(dfmts_unsorted));
    std::sort(v.begin(), v.end(), [](const char *a, const char *b) { return strcmp(a + 1, b + 1) < 0; });
    return v;
  }();
  return t;
}

}  // namespace

int strcmpilen(const char *name, const char *entry) {
  for (;; name++, entry++) {
    // Only the name is folded to upper case, so table entries must be upper case, and the sign
    // must agree with the strcmp order of the sort.
    int a = toupper(static_cast<unsigned char>(*name));
    int b = static_cast<unsigned char>(*entry);
    if (a != b) return a - b;
    if (a == 0) return 0;
  }
}

int is_sas_date_fmt(const char *name) {
  if (!name || !*name) return 0;
  const auto &t = dfmts();
  size_t lo = 0, hi = t.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    int c = strcmpilen(name, t[mid] + 1);
    // The digit is a character: "0" is 48 and gives 7, "1" gives 8 and "2" gives 9, so 0 stays
    // free to mean no match.
    if (c == 0) return t[mid][0] - 41;
    if (c < 0) hi = mid;
    else lo = mid + 1;
  }
  return 0;
}

int is_sas_nfmt(const char *name) {
  if (!name) return 0;
  for (const char *f : sas_fmts)
    if (strcmpi(name, f) == 0) return 1;
  return 0;
}

double from_sas_date(const dict_var *var, double x) {
  switch (var->stype) {
    case 7: return x + sas_day0;
    case 8: {
      double d = x / seconds_in_day;
      // With 86400 seconds in a day, 90000 seconds give 1.0417 and wrap to 0.0417, one in the
      // morning.
      if (d > 1.0) d -= std::floor(d);  // durations past a day wrap to the time of day
      return d;
    }
    case 9: return x / seconds_in_day + sas_day0;
    default: return x;
  }
}

double to_sas_date(const dict_var *var, double x) {
  switch (var->stype) {
    case 7: return x - sas_day0;
    case 8: return day_seconds(x);
    case 9: {
      // Whole days and the fraction are scaled apart: 21917.5 gives one day of seconds plus what
      // day_seconds makes of 0.5.
      double whole = std::trunc(x);
      return (whole - sas_day0) * seconds_in_day + day_seconds(x - whole, x);
    }
    default: return x;
  }
}

}  // namespace dcv
