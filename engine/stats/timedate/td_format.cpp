/*
 * td_format.cpp — text formats of single time-date elements: the options
 * record (names, am/pm strings, century, default zone), the conversion of
 * old letter formats (mm/dd/yyyy, hh:mm:ss) into percent codes, measuring
 * a format, and the element formatter and parser.
 *
 * A format is text that S code supplies, so it is interpreted only here,
 * code by code, and never handed to a printf-family routine.  Each element
 * is built in a growable string and handed out whole, so fields printed in
 * a natural width wider than their measured default (a five-digit year)
 * are never cut or overrun.
 */
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory/alloc.h"
#include "core/evaluator/evaluator.h"
#include "stats/timedate/format_walk.h"
#include "stats/timedate/timedate.h"

using timedate::list_component;

namespace {

/* The strings of a character component with exactly n elements, else null. */
char **names_of(s_object *options, const char *name, long n) {
  s_object *c = list_component(options, name);
  if (!c || c->mode != S_MODE_CHARACTER || c->length != n) return nullptr;
  for (long i = 0; i < n; ++i)
    if (!c->value.Char[i]) return nullptr;
  return c->value.Char;
}

long longest(char **names, long n) {
  long m = 0;
  if (!names) return 0;
  for (long i = 0; i < n; ++i) {
    long l = (long)std::strlen(names[i]);
    if (l > m) m = l;
  }
  return m;
}

/* Default width of an output code; 0 for a code outside the table. */
long out_width(int code, long abb, long full, long zone_len) {
  switch (code) {
    case 'A': case 'B': return full;
    case 'a': case 'b': case 'p': return abb;
    case 'C': case 'd': case 'H': case 'I': case 'm': case 'M': case 'S': return 2;
    case 'D': case 'N': return 3;
    case 'q': case 'Q': return 1;
    case 'y': case 'Y': return 4;
    case 'Z': case 'z': return zone_len;
    default: return -1;
  }
}

/* Writes text under the width rules of the text codes. */
void put_text(std::string &out, const std::string &text, long width) {
  if (width < 0) {
    out += text;
  } else if ((long)text.size() >= width) {
    out.append(text, 0, (size_t)width);
  } else {
    out.append((size_t)(width - (long)text.size()), ' ');
    out += text;
  }
}

/* Writes a number under the width rules of the number codes. */
void put_number(std::string &out, s_int v, long width, bool zero) {
  std::string digits = std::to_string(v);
  if (width < 0) {
    out += digits;
    return;
  }
  if ((long)digits.size() > width) {
    out.append((size_t)width, '*');
    return;
  }
  long pad = width - (long)digits.size();
  if (zero) {
    if (v < 0) {
      out += '-';
      out.append((size_t)pad, '0');
      out += digits.substr(1);
    } else {
      out.append((size_t)pad, '0');
      out += digits;
    }
  } else {
    out.append((size_t)pad, ' ');
    out += digits;
  }
}

/* One output code of a time-date element. */
int output_one(std::string &out, int code, long width, bool zero, const date_time_fields *r,
               const time_options *opt) {
  if (width == 0 || (zero && width < 1)) return 0;
  const char *text = nullptr;
  std::string zpart;
  switch (code) {
    case 'A':
    case 'a':
      if (r->weekday < 0 || r->weekday > 6) return 0;
      text = code == 'A' ? (opt->day_names ? opt->day_names[r->weekday] : nullptr)
                         : (opt->day_abbs ? opt->day_abbs[r->weekday] : nullptr);
      if (!text) return 0;
      put_text(out, text, width);
      return 1;
    case 'B':
    case 'b':
      if (r->month < 1 || r->month > 12) return 0;
      text = code == 'B' ? (opt->month_names ? opt->month_names[r->month - 1] : nullptr)
                         : (opt->month_abbs ? opt->month_abbs[r->month - 1] : nullptr);
      if (!text) return 0;
      put_text(out, text, width);
      return 1;
    case 'p':
      if (!opt->am_pm) return 0;
      put_text(out, opt->am_pm[r->hour < 12 ? 0 : 1], width);
      return 1;
    case 'Z':
      if (!r->zone) return 0;
      put_text(out, r->zone, width);
      return 1;
    case 'z': {
      if (!r->zone) return 0;
      const char *slash = std::strchr(r->zone, '/');
      if (!slash)
        zpart = r->zone;
      else if (r->daylight)
        zpart = slash + 1;
      else
        zpart.assign(r->zone, (size_t)(slash - r->zone));
      put_text(out, zpart, width);
      return 1;
    }
    case 'Q': {
      static const char *roman[4] = {"I", "II", "III", "IV"};
      if (r->month < 1 || r->month > 12) return 0;
      put_text(out, roman[(r->month - 1) / 3], width);
      return 1;
    }
    default:
      break;
  }
  s_int v;
  switch (code) {
    case 'C': v = r->year % 100; break;
    case 'd': v = r->day; break;
    case 'D': v = r->yday; break;
    case 'H': v = r->hour; break;
    case 'I': v = r->hour % 12 == 0 ? 12 : r->hour % 12; break;
    case 'm': v = r->month; break;
    case 'M': v = r->minute; break;
    case 'N': v = width == 1 ? r->ms / 100 : width == 2 ? r->ms / 10 : r->ms; break;
    case 'q': v = (r->month - 1) / 3 + 1; break;
    case 'S': v = r->second; break;
    case 'y':
      v = (r->year >= opt->century && r->year < opt->century + 100) ? r->year % 100 : r->year;
      break;
    case 'Y': v = r->year; break;
    default: return 0;
  }
  put_number(out, v, width, zero);
  return 1;
}

using timedate_walk::is_space;
using timedate_walk::skip_space;

/* 1-based index of the unique name that the text is a prefix of (case
 * ignored); 0 when none, when several are, or for a one-character text. */
long match_index(char **names, long count, const std::string &text) {
  if (!names || text.size() < 2) return 0;
  long found = 0, hits = 0;
  for (long i = 0; i < count; ++i) {
    const char *n = names[i];
    if (std::strlen(n) < text.size()) continue;
    size_t k = 0;
    while (k < text.size() && std::tolower((unsigned char)n[k]) == std::tolower((unsigned char)text[k])) ++k;
    if (k == text.size()) {
      found = i + 1;
      ++hits;
    }
  }
  return hits == 1 ? found : 0;
}

/* Reads a field of digits only as a number; false on other characters or
 * when the value does not fit. */
bool read_digits(const std::string &f, s_int *v) {
  if (f.empty()) return false;
  s_int x = 0;
  for (char c : f) {
    if (c < '0' || c > '9') return false;
    if (x > (S_INT_NA / 10) - 10) return false;
    x = x * 10 + (c - '0');
  }
  *v = x;
  return true;
}

/* One input code.  width: -1 natural extent, -2 up to `delim`, -3 to the
 * end, else that many characters. */
int input_one(const char **in, int code, long width, char delim, date_time_fields *r,
              const time_options *opt) {
  const char *s = skip_space(*in);
  if (code == 'w') {
    while (*s && !is_space(*s)) ++s;
    *in = s;
    return 1;
  }
  if (!std::strchr("HMSNndmYypZc", code)) return 0;
  size_t rest = std::strlen(s), len = 0;
  if (width == -2) {
    const char *e = std::strchr(s, delim);
    len = e ? (size_t)(e - s) : rest;
  } else if (width == -3) {
    len = rest;
  } else if (width >= 0) {
    if ((size_t)width > rest) return 0;
    len = (size_t)width;
  } else if (code == 'p' || code == 'Z') {
    while (len < rest && !is_space(s[len])) ++len;
  } else if (code == 'c') {
    len = rest > 0 ? 1 : 0;
  } else if (code == 'm' && !std::isdigit((unsigned char)s[0])) {
    while (len < rest && std::isalpha((unsigned char)s[len])) ++len;
  } else {
    while (len < rest && std::isdigit((unsigned char)s[len])) ++len;
  }
  if (len == 0) return 0;
  std::string f(s, len);
  s_int v = 0;
  switch (code) {
    case 'c':
      break;
    case 'Z':
      r->zone = timedate::frame_string(f);
      break;
    case 'p': {
      long k = match_index(opt->am_pm, 2, f);
      if (k == 2) {
        if (r->hour <= 11) r->hour += 12;
      } else if (k == 1) {
        if (r->hour == 12) r->hour = 0;
      } else {
        return 0;
      }
      break;
    }
    case 'm':
      if (std::isdigit((unsigned char)f[0])) {
        if (!read_digits(f, &v)) return 0;
        r->month = v;
      } else {
        long k = match_index(opt->month_names, 12, f);
        if (k == 0) return 0;
        r->month = k;
      }
      break;
    default:
      if (!read_digits(f, &v)) return 0;
      switch (code) {
        case 'H': r->hour = v; break;
        case 'M': r->minute = v; break;
        case 'S': r->second = v; break;
        case 'd': r->day = v; break;
        case 'Y': r->year = v; break;
        case 'n': r->ms = v; break;
        case 'N': r->ms = len == 1 ? v * 100 : len == 2 ? v * 10 : v; break;
        case 'y':
          if (v > 99) {
            r->year = v;
          } else {
            s_int c = opt->century;
            r->year = (c / 100) * 100 + v + (v < c % 100 ? 100 : 0);
          }
          break;
      }
  }
  *in = s + len;
  return 1;
}

/* Walks the format from *fmt over the input from *in until the terminator;
 * an optional section fills a copy of the fields, kept when it matches. */
int parse_input(const char **in, const char **fmt, date_time_fields *r, char term,
                const time_options *opt) {
  // a section reads into the fields as they stand; undoing it puts back
  // the fields saved at its start
  struct sections_t {
    date_time_fields *r;
    std::vector<date_time_fields> saved;
    void open() { saved.push_back(*r); }
    int close() {
      saved.pop_back();
      return 1;
    }
    void drop() {
      *r = saved.back();
      saved.pop_back();
    }
  } sections{r, {}};
  auto width_of = [](const char **f, long *width) {
    if (std::isdigit((unsigned char)**f)) {
      *width = 0;
      while (std::isdigit((unsigned char)**f)) {
        if (*width < 100000) *width = *width * 10 + (**f - '0');
        ++*f;
      }
    }
    return true;
  };
  auto element = [&](const char **s, char code, long width, char delim) {
    return input_one(s, code, width, delim, r, opt);
  };
  return timedate_walk::walk_format(in, fmt, term, sections, width_of, element);
}

}  // namespace

int time_opt_parse(s_object *options, time_options *opt) {
  if (!opt) return 0;
  *opt = time_options{};
  opt->zone = GMT_STRING;
  if (!options || !(options->mode == S_MODE_LIST || timedate::is_class(options, "named"))) return 0;
  if (!timedate::list_data(options, nullptr)) return 0;
  opt->month_names = names_of(options, "month.name", 12);
  opt->month_abbs = names_of(options, "month.abb", 12);
  opt->day_names = names_of(options, "day.name", 7);
  opt->day_abbs = names_of(options, "day.abb", 7);
  opt->am_pm = names_of(options, "am.pm", 2);
  s_object *c = list_component(options, "century");
  if (c && c->mode == S_MODE_INTEGER && c->length == 1 && c->value.Long[0] != S_INT_NA)
    opt->century = c->value.Long[0];
  c = list_component(options, "zone");
  if (c && c->mode == S_MODE_CHARACTER && c->length == 1 && c->value.Char[0])
    opt->zone = c->value.Char[0];
  return 1;
}

void time_opt_sizes(long *abb, long *full, const time_options *opt) {
  long a = 0, f = 0, l;
  if ((l = longest(opt->month_names, 12)) > f) f = l;
  if ((l = longest(opt->day_names, 7)) > f) f = l;
  if ((l = longest(opt->month_abbs, 12)) > a) a = l;
  if ((l = longest(opt->day_abbs, 7)) > a) a = l;
  if ((l = longest(opt->am_pm, 2)) > a) a = l;
  if (abb) *abb = a;
  if (full) *full = f;
}

int format_style(const char *format) {
  if (!format || !*format) return 0;
  if (std::strchr(format, '%')) return 1;
  auto has = [&](const char *set) { return std::strpbrk(format, set) != nullptr; };
  bool date = has("dD") && has("mM") && has("yY");
  bool time = has("hH") && has("mM") && has("sS");
  if (date == time) return 0;
  return date ? 2 : 3;
}

int old_to_new(const char *format, char **out, int date_style, int output) {
  if (!format) return 0;
  std::string fmt(format), fields[3], seps[2];
  bool separated = fmt.size() > 3;
  if (fmt.size() <= 2) return 0;
  if (!separated) {
    for (int i = 0; i < 3; ++i) fields[i] = fmt.substr((size_t)i, 1);
  } else {
    static const char sepchars[] = "-/.: |";
    static const char order[] = {'-', '/', '.', ':', '|', ' '};
    (void)sepchars;
    size_t p1 = std::string::npos, p2 = std::string::npos;
    for (char c : order)
      if ((p1 = fmt.find(c)) != std::string::npos) break;
    if (p1 == std::string::npos) return 0;
    for (char c : order)
      if ((p2 = fmt.find(c, p1 + 1)) != std::string::npos) break;
    if (p2 == std::string::npos) return 0;
    fields[0] = fmt.substr(0, p1);
    fields[1] = fmt.substr(p1 + 1, p2 - p1 - 1);
    fields[2] = fmt.substr(p2 + 1);
    seps[0] = fmt.substr(p1, 1);
    seps[1] = fmt.substr(p2, 1);
  }
  std::string w = (output || !separated) ? "02" : "";
  std::string res;
  for (int i = 0; i < 3; ++i) {
    const std::string &fd = fields[i];
    if (fd.empty()) return 0;
    char c = (char)std::tolower((unsigned char)fd[0]);
    auto lower_starts = [&](size_t at, const char *t) {
      for (size_t k = 0; t[k]; ++k)
        if (at + k >= fd.size() || std::tolower((unsigned char)fd[at + k]) != t[k]) return false;
      return true;
    };
    if (c == 'd' && date_style) {
      res += "%" + w + "d";
    } else if (c == 'h' && !date_style) {
      res += "%" + w + "H";
    } else if (c == 's' && !date_style) {
      res += "%" + w + "S";
    } else if (c == 'm' && !date_style) {
      res += "%" + w + "M";
    } else if (c == 'm') {
      if (!output)
        res += "%" + w + "m";
      else if (lower_starts(0, "mon") && lower_starts(3, "th"))
        res += "%B";
      else if (lower_starts(0, "mon"))
        res += "%b";
      else
        res += "%02m";
    } else if (c == 'y' && date_style) {
      if (!output)
        res += "%" + w + "y";
      else if (fd.compare(1, 3, "ear") == 0 || fd.compare(1, 3, "yyy") == 0)
        res += "%Y";
      else
        res += "%02C";
    } else {
      return 0;
    }
    if (i < 2) res += seps[i];
  }
  if (out) *out = timedate::frame_string(res);
  return 1;
}

long count_out_size(const char *format, long abb, long full, long zone_len) {
  if (!format) return 0;
  long n = 1;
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
    long digits = -1;
    while (std::isdigit((unsigned char)*p)) {
      if (digits < 0) digits = 0;
      if (digits < 1000000) digits = digits * 10 + (*p - '0');
      ++p;
    }
    if (!*p) return 0;
    long w = out_width(*p, abb, full, zone_len);
    if (w < 0) return 0;
    n += digits >= 0 ? digits : w;
  }
  return n;
}

long new_out_format(const char *format, char **out, long abb, long full, long zone_len) {
  int style = format_style(format);
  char *conv = nullptr;
  if (style == 0) return 0;
  if (style == 1)
    conv = timedate::frame_string(format);
  else if (!old_to_new(format, &conv, style == 2, 1))
    return 0;
  if (out) *out = conv;
  return count_out_size(conv, abb, full, zone_len);
}

int new_in_format(const char *format, char **out) {
  int style = format_style(format);
  char *conv = nullptr;
  if (style == 0) return 0;
  if (style == 1)
    conv = timedate::frame_string(format);
  else if (!old_to_new(format, &conv, style == 2, 0))
    return 0;
  if (out) *out = conv;
  return 1;
}

namespace timedate {

/* The formatted element appended to `out`; false when a code fails. */
bool format_element(const char *format, std::string &out, const date_time_fields *rec,
                    const time_options *opt) {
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
    long width = -1;
    if (std::isdigit((unsigned char)*p)) {
      width = 0;
      while (std::isdigit((unsigned char)*p)) {
        if (width <= timedate_walk::max_field_width) width = width * 10 + (*p - '0');
        ++p;
      }
    }
    // A field wider than this fails the element rather than filling memory.
    if (!*p || width > timedate_walk::max_field_width) return false;
    check_room(out.size(), width);
    if (!output_one(out, *p, width, zero, rec, opt)) return false;
  }
  return true;
}

}  // namespace timedate

int mdyt_format(const char *format, char **out, const date_time_fields *rec, const time_options *opt) {
  if (!format || !rec || !opt) return 0;
  std::string s;
  if (!timedate::format_element(format, s, rec, opt)) return 0;
  if (out) *out = timedate::frame_string(s);
  return 1;
}

int mdyt_input(const char *string, const char *format, date_time_fields *rec, const time_options *opt) {
  if (!string || !format || !rec || !opt) return 0;
  *rec = date_time_fields{};
  rec->month = 1;
  rec->day = 1;
  rec->year = 1960;
  rec->weekday = 5;
  rec->yday = 1;
  const char *s = string, *f = format;
  if (!parse_input(&s, &f, rec, '\0', opt)) return 0;
  return *skip_space(s) == '\0';
}
