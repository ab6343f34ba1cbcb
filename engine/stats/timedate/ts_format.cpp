/*
 * ts_format.cpp — text formats of single time-span elements.
 *
 * A span (days, ms) is printed through percent codes of its own table:
 * days, 365-day years and their remainder, weeks and their remainder, and
 * the clock part of the milliseconds (each clock field negated for a
 * negative span).  Widths may be negative (natural width); a number that
 * does not fit an explicit width fails the element.  The element is built
 * in a growable string, so natural widths beyond the measured length are
 * always produced whole.  Parsing adds each field to the span and keeps it
 * normalised; sums that leave the 64-bit range fail the element.
 */
#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "stats/timedate/format_walk.h"
#include "stats/timedate/timedate.h"

namespace {

long span_out_width(int code) {
  switch (code) {
    case 'd': case 'y': case 'W': return 10;
    case 'D': return 4;
    case 'E': return 2;
    case 'H': case 'M': case 'S': return 3;
    case 'N': return 4;
    case 's': return 6;
    default: return 0;
  }
}

/* Reads a run of digits and minus signs at *p as a signed number: a leading
 * minus, then digits.  *p moves past the run; false when the run is not of
 * that shape. */
bool read_signed_run(const char **p, long *value, bool *present) {
  const char *s = *p, *e = s;
  while (*e == '-' || std::isdigit((unsigned char)*e)) ++e;
  *present = e > s;
  *p = e;
  if (!*present) return true;
  const char *d = s;
  bool neg = false;
  if (*d == '-') {
    neg = true;
    ++d;
  }
  if (d == e) return false;
  long v = 0;
  for (; d < e; ++d) {
    if (!std::isdigit((unsigned char)*d)) return false;
    if (v < 100000000) v = v * 10 + (*d - '0');
  }
  *value = neg ? -v : v;
  return true;
}

struct clock_part {
  s_int days, hour, minute, second, ms;
};

int span_output_one(std::string &out, int code, long width, bool zero, const clock_part &c) {
  if (width == 0 || (zero && width < 1) || span_out_width(code) == 0) return 0;
  s_int v;
  switch (code) {
    case 'd': v = c.days; break;
    case 'y': v = (c.days - c.days % 365) / 365; break;
    case 'D': v = c.days % 365; break;
    case 'W': v = (c.days - c.days % 7) / 7; break;
    case 'E': v = c.days % 7; break;
    case 'H': v = c.hour; break;
    case 'M': v = c.minute; break;
    case 'S': v = c.second; break;
    case 'N': v = c.ms; break;
    case 's': v = c.hour * 3600 + c.minute * 60 + c.second; break;
    default: return 0;
  }
  std::string digits = std::to_string(v);
  if (width < 0) {
    out += digits;
    return 1;
  }
  if ((long)digits.size() > width) return 0;
  long pad = width - (long)digits.size();
  if (zero && v < 0) {
    out += '-';
    out.append((size_t)pad, '0');
    out += digits.substr(1);
  } else {
    out.append((size_t)pad, zero ? '0' : ' ');
    out += digits;
  }
  return 1;
}

using timedate_walk::is_space;
using timedate_walk::skip_space;

/* days += d and ms += m, normalised; false when the sum leaves 64 bits. */
bool add_span(s_int *days, s_int *ms, s_int d, s_int m) {
  if (__builtin_add_overflow(*days, d, days)) return false;
  if (__builtin_add_overflow(*ms, m, ms)) return false;
  return adjust_span(days, ms) != 0;
}

int span_input_one(const char **in, int code, long width, char delim, s_int *days, s_int *ms) {
  const char *s = skip_space(*in);
  if (code == 'w') {
    while (*s && !is_space(*s)) ++s;
    *in = s;
    return 1;
  }
  if (!std::strchr("dWyHMSNc", code)) return 0;
  size_t rest = std::strlen(s), len = 0;
  if (width == -2 && delim) {
    const char *e = std::strchr(s, delim);
    len = e ? (size_t)(e - s) : rest;
  } else if (width == -2 || width == -3) {
    len = rest;
  } else if (width >= 1) {
    if ((size_t)width > rest) return 0;
    len = (size_t)width;
  } else if (code == 'c') {
    len = rest > 0 ? 1 : 0;
  } else {
    while (len < rest && (s[len] == '-' || std::isdigit((unsigned char)s[len]))) ++len;
  }
  if (len == 0) return 0;
  if (code != 'c') {
    std::string f(s, len);
    const char *p = f.c_str();
    bool neg = false;
    if (*p == '-') {
      neg = true;
      ++p;
    }
    if (!*p) return 0;
    s_int v = 0;
    for (; *p; ++p) {
      if (!std::isdigit((unsigned char)*p)) return 0;
      if (__builtin_mul_overflow(v, (s_int)10, &v) || __builtin_add_overflow(v, (s_int)(*p - '0'), &v))
        return 0;
    }
    if (neg) v = -v;
    s_int d = 0, m = 0;
    switch (code) {
      case 'd': d = v; break;
      case 'W': if (__builtin_mul_overflow(v, (s_int)7, &d)) return 0; break;
      case 'y': if (__builtin_mul_overflow(v, (s_int)365, &d)) return 0; break;
      case 'H': d = v / 24; m = (v % 24) * 3600000; break;
      case 'M': d = v / 1440; m = (v % 1440) * 60000; break;
      case 'S': d = v / 86400; m = (v % 86400) * 1000; break;
      case 'N': m = v; break;
    }
    if (!add_span(days, ms, d, m)) return 0;
  }
  *in = s + len;
  return 1;
}

/* Walks the format from *fmt over the input from *in until the terminator;
 * an optional section that matches adds its own span to the total. */
int span_parse_input(const char **in, const char **fmt, s_int *days, s_int *ms, char term) {
  // a section reads a span of its own from zero, added to the span around
  // it when the whole section matched
  struct sections_t {
    s_int *days, *ms;
    std::vector<std::pair<s_int, s_int>> outer;
    void open() {
      outer.push_back({*days, *ms});
      *days = *ms = 0;
    }
    int close() {
      s_int d2 = *days, m2 = *ms;
      *days = outer.back().first;
      *ms = outer.back().second;
      outer.pop_back();
      return add_span(days, ms, d2, m2) ? 1 : -1;
    }
    void drop() {
      *days = outer.back().first;
      *ms = outer.back().second;
      outer.pop_back();
    }
  } sections{days, ms, {}};
  auto width_of = [](const char **f, long *width) {
    bool present = false;
    long w = -1;
    if (!read_signed_run(f, &w, &present)) return false;
    if (present) *width = (w == -2 || w == -3 || w >= 1) ? w : -1;
    return true;
  };
  auto element = [&](const char **s, char code, long width, char delim) {
    return span_input_one(s, code, width, delim, days, ms);
  };
  return timedate_walk::walk_format(in, fmt, term, sections, width_of, element);
}

}  // namespace

long tspan_output_length(const char *format) {
  if (!format || !*format) return 0;
  long n = 0;
  for (const char *p = format; *p; ++p) {
    if (*p != '%') {
      ++n;
      continue;
    }
    ++p;
    if (*p == '%') {
      ++n;
      continue;
    }
    long w = 0;
    bool present = false;
    if (!read_signed_run(&p, &w, &present)) return 0;
    if (!*p || span_out_width(*p) == 0) return 0;
    n += present ? w : span_out_width(*p);
  }
  // Negative widths can make the measured sum small or negative; a valid
  // format still needs room for its terminator.
  return n < 1 ? 1 : n;
}

namespace timedate {

bool span_format_element(const char *format, s_int days, s_int ms, std::string &out) {
  if (ms > 86400999 || ms < -86400999) return false;
  date_time_fields r{};
  if (!ms_to_hms(ms < 0 ? -ms : ms, &r)) return false;
  int sg = ms < 0 ? -1 : 1;
  clock_part c{days, sg * r.hour, sg * r.minute, sg * r.second, sg * r.ms};
  for (const char *p = format; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    ++p;
    if (*p == '%') {
      out += '%';
      continue;
    }
    bool zero = false;
    if (*p == '0') {
      zero = true;
      ++p;
    }
    long w = -1;
    bool present = false;
    if (!read_signed_run(&p, &w, &present)) return false;
    // A field wider than this fails the element rather than filling memory.
    if (!*p || (present && w > timedate_walk::max_field_width)) return false;
    check_room(out.size(), present ? w : 0);
    if (!span_output_one(out, *p, present ? w : -1, zero, c)) return false;
  }
  return true;
}

}  // namespace timedate

int tspan_format(const char *format, s_int days, s_int ms, char **out) {
  if (!format) return 0;
  std::string s;
  if (!timedate::span_format_element(format, days, ms, s)) return 0;
  if (out) *out = timedate::frame_string(s);
  return 1;
}

int tspan_input(const char *string, const char *format, s_int *days, s_int *ms) {
  if (!string || !format || !days || !ms) return 0;
  *days = 0;
  *ms = 0;
  const char *s = string, *f = format;
  if (!span_parse_input(&s, &f, days, ms, '\0')) return 0;
  return *skip_space(s) == '\0';
}
