/*
 * scan.cpp — reading records of fields from a connection (scan) and
 * counting the fields of each line (count.fields).
 *
 * Lines come from the line reader (line_reader.cpp), whose buffer and read
 * position this module shares (line_state.h).  Fields are separated by one
 * separator character or by white space; in white-space mode character
 * fields may be quoted with " or '.  Backslash escapes are honoured in
 * every mode.  Number fields are parsed in place in the line buffer: the
 * character that ends a field is replaced by a NUL for the conversion and
 * put back, so no number field is copied.
 *
 * A record is one field for every component of the template (what); the
 * item limit counts fields and a record is always read whole.  The values
 * of each component are collected in a growing buffer and become the
 * component's data once the read is over.
 *
 * A carriage return that is not part of a CR/LF pair ends a line while
 * scan reads (the line reader pushes the rest back for the next line), so
 * files whose lines end in carriage returns alone read line by line.
 *
 * Integers are parsed with overflow detection in both integer parsers: a
 * field too large for 64 bits cannot be interpreted, rather than being
 * saturated.  The class of a field's first character is looked up by its
 * unsigned byte value, so bytes 128 to 255 are class 0 (words).
 */
#include "core/connections/scan.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/builtins/arith_support.h"
#include "core/builtins/lists.h"
#include "core/builtins/na.h"
#include "core/connections/console.h"
#include "core/connections/host_services.h"
#include "core/connections/line_state.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/hooks.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"
#include "core/parse/lexnum.h"
#include "core/parse/tokens.h"

using namespace line_state;

s_int fix_integer_scan = 1;
bool scan_widths_do = false;

namespace {

// Fixed-width state: cumulative widths, the field being counted, the
// characters counted since the last wrap, the fields of a record.
std::vector<long> scan_widths_col;
long scan_widths_idx = 0, scan_widths_chs = 0, scan_what_n = 0;
// Strip state: one flag per field of a record.
bool scan_stripw_do = false;
std::vector<long> scan_stripw;
long scan_stripw_idx = 0;

// Class of a field's first character: 1 sign, 2 digit or point, 0 other.
struct char_classes {
  unsigned char c[256];
  char_classes() {
    std::memset(c, 0, sizeof c);
    c['+'] = c['-'] = 1;
    c['.'] = 2;
    for (int d = '0'; d <= '9'; d++) c[d] = 2;
  }
};
const char_classes beg_char;

int class_of(const char *text) {
  int k = beg_char.c[static_cast<unsigned char>(*text)];
  if (k > 2) S_error("Internal error: beg_char overwritten");
  return k;
}

bool is_white(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// White space within a line: what ends a field in white-space mode, so
// also what the position passes over between fields (a form feed or a
// vertical tab the position did not pass would be read as an empty field
// for ever).
bool is_blank(int c) { return c != '\n' && is_white(c); }

// Passes the position over the blanks before the next field.
void skip_blanks() {
  while (is_blank(static_cast<unsigned char>(*ptr))) ptr++;
}

// A character of the text that is cut for a parse and put back after it.
struct cut {
  char *at = nullptr;
  char was = 0;
  void make(char *p) {
    at = p;
    was = *p;
    *p = '\0';
  }
  ~cut() {
    if (at) *at = was;
  }
};

// Passes over spaces and tabs and cuts the white space at the end.
char *trim(char *text, cut &end) {
  while (*text == ' ' || *text == '\t') text++;
  char *e = text + std::strlen(text);
  char *t = e;
  while (t > text && is_white(static_cast<unsigned char>(t[-1]))) t--;
  if (t < e) end.make(t);
  return text;
}

// Ends the field at its separator (see str_sep) for the parse.
void end_field(char *text, const int *sepp, cut &c) {
  if (!sepp) return;
  long e = str_sep(text, *sepp);
  if (e >= 0) c.make(text + e);
}

// The value of a whole decimal field [sign] digits [. digits] [e [sign]
// digits] when it can be had exactly without strtod (the lexer's reader
// after the sign); false leaves the field to strtod.
bool fast_double(const char *p, double *out) {
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  double v;
  if (!fast_decimal(p, &v)) return false;
  *out = negative ? -v : v;
  return true;
}

// A whole-field number in the mode: strtol/strtof/strtod followed by
// nothing but the end; an integer out of range cannot be interpreted.
int number(const char *text, void *value, long mode) {
  char *end = nullptr;
  errno = 0;
  switch (mode) {
    case S_MODE_INTEGER: {
      long v = std::strtol(text, &end, 10);
      if (end == text || *end || errno == ERANGE) return 0;
      *static_cast<s_int *>(value) = v;
      return 1;
    }
    case S_MODE_SINGLE: {
      float v = std::strtof(text, &end);
      if (end == text || *end) return 0;
      *static_cast<float *>(value) = v;
      return 1;
    }
    default: {
      if (fast_double(text, static_cast<double *>(value))) return 1;
      double v = std::strtod(text, &end);
      if (end == text || *end) return 0;
      *static_cast<double *>(value) = v;
      return 1;
    }
  }
}

void set_na(void *value, long mode) {
  switch (mode) {
    case S_MODE_INTEGER: *static_cast<s_int *>(value) = S_INT_NA; break;
    case S_MODE_SINGLE: *static_cast<float *>(value) = sNA; break;
    default: *static_cast<double *>(value) = dNA; break;
  }
}

void set_inf(void *value, long mode, bool negative) {
  switch (mode) {
    case S_MODE_INTEGER: *static_cast<s_int *>(value) = negative ? LONG_MIN : LONG_MAX; break;
    case S_MODE_SINGLE: *static_cast<float *>(value) = negative ? sNegInf : sPosInf; break;
    default: *static_cast<double *>(value) = negative ? dNegInf : dPosInf; break;
  }
}

}  // namespace

long str_sep(const char *text, int separator) {
  const char *p = text;
  if (separator == 0) {
    while (*p && is_white(static_cast<unsigned char>(*p))) p++;
    while (*p && !is_white(static_cast<unsigned char>(*p))) p++;
    return *p ? p - text : -1;
  }
  while (*p && *p != separator) p++;
  return *p ? p - text : -1;
}

int na_fld(char *text, void *value, long mode, s_evaluator *) {
  if (!*text || std::strcmp(text, "NA") == 0) {
    set_na(value, mode);
    return 1;
  }
  if (std::strcmp(text, "NaN") == 0) {
    if (mode == S_MODE_INTEGER) *static_cast<s_int *>(value) = S_INT_NA;
    else if (mode == S_MODE_SINGLE) *static_cast<float *>(value) = sNaN;
    else *static_cast<double *>(value) = dNaN;
    return 1;
  }
  if (std::strcmp(text, "Inf") == 0) {
    set_inf(value, mode, false);
    return 1;
  }
  return 0;
}

int int_na_fld(char *text, s_int *value, s_evaluator *ev) { return na_fld(text, value, S_MODE_INTEGER, ev); }

int inf_fld(char *text, void *value, long mode, s_evaluator *) {
  if ((text[0] == '+' || text[0] == '-') && std::strcmp(text + 1, "Inf") == 0) {
    set_inf(value, mode, text[0] == '-');
    return 1;
  }
  return 0;
}

int num_fld(char *text, void *value, const int *sepp, long mode, s_evaluator *ev) {
  cut at_sep, at_end;
  end_field(text, sepp, at_sep);
  text = trim(text, at_end);
  switch (class_of(text)) {
    case 0: return na_fld(text, value, mode, ev);
    case 1:
      if (inf_fld(text, value, mode, ev)) return 1;
      return number(text, value, mode);
    default: return number(text, value, mode);
  }
}

int scan_integer_fld(const char *text, s_int *value) {
  const char *p = text;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return 0;
  long v = 0;
  const long limit = LONG_MAX / 10;  // 922337203685477580
  for (; *p >= '0' && *p <= '9'; p++) {
    int d = *p - '0';
    if (v > limit || (v == limit && d > LONG_MAX % 10)) return 0;
    v = 10 * v + d;
  }
  if (*p) return 0;
  *value = negative ? -v : v;
  return 1;
}

int int_fld(char *text, s_int *value, const int *sepp, s_evaluator *ev) {
  cut at_sep, at_end;
  end_field(text, sepp, at_sep);
  text = trim(text, at_end);
  switch (class_of(text)) {
    case 0: return int_na_fld(text, value, ev);
    case 1:
      if (inf_fld(text, value, S_MODE_INTEGER, ev)) return 1;
      return scan_integer_fld(text, value);
    default: return scan_integer_fld(text, value);
  }
}

int na_fld2(char *text, double *value, s_evaluator *) {
  const char *p = text;
  while (*p == ' ' || *p == '\t') p++;
  if ((sep && *p == sep) || (p[0] == 'N' && p[1] == 'A' && (!p[2] || is_white(static_cast<unsigned char>(p[2]))))) {
    value[0] = value[1] = dNA;
    return 1;
  }
  return 0;
}

void nxt_fld(void) {
  if (!ptr || !*ptr) return;
  if (sep) {
    while (*ptr && *ptr != sep && *ptr != '\n') ptr++;
    if (*ptr == sep) ptr++;
    return;
  }
  skip_blanks();
  while (*ptr && !is_white(static_cast<unsigned char>(*ptr))) ptr++;
  skip_blanks();
}

void bad_fld(long mode, s_evaluator *ev) {
  std::string field;
  for (const char *p = ptr ? ptr : ""; *p; p++) field += *p;
  std::string shown;
  if (field.size() > 15) shown = field.substr(0, 12) + "...";
  else shown = field.empty() ? field : field.substr(0, field.size() - 1);
  // quoted and escaped as the deparser shows a string
  std::string q = "\"";
  for (unsigned char c : shown) {
    switch (c) {
      case '"': q += "\\\""; break;
      case '\\': q += "\\\\"; break;
      case '\n': q += "\\n"; break;
      case '\t': q += "\\t"; break;
      default:
        if (c < 32 || c == 127) {
          char o[8];
          std::snprintf(o, sizeof o, "\\%03o", c);
          q += o;
        } else {
          q += static_cast<char>(c);
        }
    }
  }
  q += "\"";
  S_error("line %ld: can't interpret field as %s data: field contains %s", iline, token_name(mode, ev), q.c_str());
}

namespace {

// The next character of the input: the one at the position, or at the end
// of the buffer the first of the next non-blank line; -1 at the end.
int next_char(s_evaluator *ev) {
  if (*ptr) return static_cast<unsigned char>(*ptr++);
  return igets(0, ev);
}

}  // namespace

char *rd_string(s_evaluator *ev) {
  bool strip = scan_stripw_do && sep && scan_stripw_idx < static_cast<long>(scan_stripw.size()) &&
               scan_stripw[static_cast<size_t>(scan_stripw_idx)] != 0;
  if (strip)
    while (*ptr && *ptr != '\n' && is_white(static_cast<unsigned char>(*ptr))) ptr++;
  int delim;
  bool quoted = false;
  if (sep) {
    delim = sep;
  } else {
    int c;
    do {
      c = next_char(ev);
    } while (c != -1 && is_white(c));
    if (c == -1) return nullptr;
    if (c == '"' || c == '\'') {
      delim = c;
      quoted = true;
    } else {
      ptr--;  // left for the field
      delim = ' ';
    }
  }
  std::string text;
  text.reserve(16);
  for (;;) {
    int c = next_char(ev);
    if (c == delim) break;
    if (c == -1) {
      if (!text.empty()) S_error("End of file in character field in input");
      if (!quoted) return nullptr;
      S_error("End of file in character field in input");
    }
    if (c == '\n') {
      if (quoted) S_error("New line in string not allowed");
      break;
    }
    if (delim == ' ' && is_blank(c)) break;  // any blank, as for number fields
    if (c == '\\') {
      int d = next_char(ev);
      if (d == -1) S_error("End of file in character field in input");
      switch (d) {
        case 'b': c = '\b'; break;
        case 'n': c = '\n'; break;
        case 'r': c = '\r'; break;
        case 't': c = '\t'; break;
        default:
          if (d >= '0' && d <= '7') {
            int v = d - '0';
            for (int k = 1; k < 3; k++) {
              int e = next_char(ev);
              if (e >= '0' && e <= '7') {
                v = 8 * v + (e - '0');
              } else {
                if (e != -1) ptr--;  // ends the escape, left for the field
                break;
              }
            }
            c = v & 0xff;
            if (c == 0) S_warning("Internal '\\0' in string input--may act as end of string");
          } else {
            c = d;
          }
      }
    }
    text += static_cast<char>(c);
  }
  if (quoted)
    while (*ptr == ' ' || *ptr == '\t') ptr++;
  if (strip)
    while (!text.empty() && is_white(static_cast<unsigned char>(text.back()))) text.pop_back();
  char *r = static_cast<char *>(S_alloc(static_cast<long>(text.size()) + 1, 1, ev));
  std::memcpy(r, text.data(), text.size());
  r[text.size()] = '\0';
  return r;
}

long scan_widths_line(long n, s_evaluator *ev) {
  if (!scan_widths_do || scan_widths_col.empty() || !sep) return n;
  std::string out;
  out.reserve(static_cast<size_t>(2 * n + 2));
  for (long i = 0; i < n; i++) {
    char c = buf[i];
    if (c == sep)
      S_error("scan input contains sep char used by widths feature (specify a different sep for widths to use)");
    out += c;
    scan_widths_chs++;
    if (scan_widths_chs == scan_widths_col[static_cast<size_t>(scan_widths_idx)]) {
      out += static_cast<char>(sep);
      if (++scan_widths_idx >= static_cast<long>(scan_widths_col.size())) {
        scan_widths_idx = 0;
        scan_widths_chs = 0;
      }
    }
  }
  if (!out.empty() && out.back() == static_cast<char>(sep)) out.pop_back();
  long m = static_cast<long>(out.size());
  long offset = ptr ? ptr - buf : 0;
  while (m + 2 > line_len + 2) flex_buf(m, ev);
  std::memcpy(buf, out.data(), static_cast<size_t>(m));
  buf[m] = '\n';
  buf[m + 1] = '\0';
  if (ptr) ptr = buf + (offset <= m ? offset : m);
  return m;
}

void S_scan_cleanup_1(s_evaluator *) {
  scan_widths_do = false;
  scan_stripw_do = false;
  scan_widths_col.clear();
  scan_stripw.clear();
}

void s_set_fix_integer_scan(s_int *value) {
  s_int old = fix_integer_scan;
  if (*value >= 0) fix_integer_scan = *value;
  *value = old;
}

namespace {

s_object *arg(s_object *args, long i) { return args && args->length > i ? args->value.tree[i] : nullptr; }

bool present(s_object *x) { return x && x != blt_in_NULL && x->mode != S_MODE_NULL && x->length > 0; }

int separator_of(s_object *x, s_evaluator *ev) {
  if (!x || x->length < 1) return 0;
  s_object *c = x->mode == S_MODE_CHARACTER ? x : coevec(x, S_MODE_CHARACTER, 0, 1, ev);
  const char *t = c->value.Char[0];
  return t ? static_cast<unsigned char>(t[0]) : 0;
}

// True when the position is at the end of the line.
bool at_line_end() { return !*ptr || *ptr == '\n'; }

// A growing block of values.  Growth goes through realloc, which moves a
// large block by remapping its pages rather than copying them.
template <typename T>
struct values {
  T *p = nullptr;
  size_t n = 0, cap = 0;
  values() = default;
  values(const values &) = delete;
  values(values &&o) noexcept : p(o.p), n(o.n), cap(o.cap) { o.p = nullptr, o.n = o.cap = 0; }
  ~values() { std::free(p); }
  void push_back(T v) {
    if (n == cap) {
      size_t c = cap ? 2 * cap : 1024;
      T *q = static_cast<T *>(std::realloc(p, c * sizeof(T)));
      if (!q) S_error("scan: no memory for %ld more values", static_cast<long>(c - cap));
      p = q;
      cap = c;
    }
    p[n++] = v;
  }
  // Room for c values; untouched room of a large block costs no memory.
  void reserve(size_t c) {
    if (c <= cap) return;
    T *q = static_cast<T *>(std::realloc(p, c * sizeof(T)));
    if (!q) return;  // only a hint: growth goes on by doubling
    p = q;
    cap = c;
  }
  size_t size() const { return n; }
  T *data() { return p; }
  T &operator[](size_t i) { return p[i]; }
};

// The values of one component, collected while the read lasts.
struct column {
  s_object *comp;  // the component (null for a NULL component)
  long mode;
  values<s_int> ints;
  values<float> singles;
  values<double> doubles;
  values<char *> strings;
  column(s_object *c, long m) : comp(c), mode(m) {}
  long count() const {
    switch (mode) {
      case S_MODE_INTEGER: return static_cast<long>(ints.size());
      case S_MODE_SINGLE: return static_cast<long>(singles.size());
      case S_MODE_NUMERIC: return static_cast<long>(doubles.size());
      case S_MODE_COMPLEX: return static_cast<long>(doubles.size() / 2);
      case S_MODE_CHARACTER: return static_cast<long>(strings.size());
      default: return 0;
    }
  }
};

// Reads one field into its column; false at the end of the input.
bool read_field(column &col, long f, s_evaluator *ev) {
  int sepv = sep;
  switch (col.mode) {
    case S_MODE_NULL: nxt_fld(); return true;
    case S_MODE_INTEGER: {
      s_int v;
      int ok = fix_integer_scan ? num_fld(ptr, &v, &sepv, S_MODE_INTEGER, ev) : int_fld(ptr, &v, &sepv, ev);
      if (!ok) bad_fld(S_MODE_INTEGER, ev);
      col.ints.push_back(v);
      nxt_fld();
      return true;
    }
    case S_MODE_SINGLE: {
      float v;
      if (!num_fld(ptr, &v, &sepv, S_MODE_SINGLE, ev)) bad_fld(S_MODE_SINGLE, ev);
      col.singles.push_back(v);
      nxt_fld();
      return true;
    }
    case S_MODE_NUMERIC: {
      double v;
      if (!num_fld(ptr, &v, &sepv, S_MODE_NUMERIC, ev)) bad_fld(S_MODE_NUMERIC, ev);
      col.doubles.push_back(v);
      nxt_fld();
      return true;
    }
    case S_MODE_CHARACTER: {
      if (scan_stripw_do) scan_stripw_idx = scan_what_n > 0 ? f % scan_what_n : 0;
      char *s = rd_string(ev);
      if (!s) return false;
      col.strings.push_back(s);
      return true;
    }
    case S_MODE_COMPLEX: {
      double v[2] = {0, 0};
      if (!na_fld2(ptr, v, ev)) {
        int got;
        double re = 0, im = 0;
        {
          cut at_sep, at_end;
          end_field(ptr, &sepv, at_sep);
          char *t = trim(ptr, at_end);
          got = std::sscanf(t, "%lf%lfi", &re, &im);
          if (got != 2) got = std::sscanf(t, "%lf", &re) == 1 ? 1 : 0;
        }
        if (got == 0) bad_fld(S_MODE_COMPLEX, ev);
        v[0] = re;
        v[1] = got == 2 ? im : 0;
      }
      col.doubles.push_back(v[0]);
      col.doubles.push_back(v[1]);
      nxt_fld();
      return true;
    }
    default: S_error("Invalid mode (%s) in field for scan()", token_name(col.mode, ev));
  }
}

// Puts the values read after the component's kept contents.
s_object *fill_component(column &col, s_evaluator *ev) {
  s_object *c = col.comp;
  if (!c || col.mode == S_MODE_NULL) return c;
  long keep = c->length, n = col.count();
  if (keep == 0 && !c->Class) {
    // nothing kept: the values go into a fresh vector, filled once
    s_object *fresh = alcvec_u(col.mode, n, ev);
    fresh->name = c->name;
    c = fresh;
  } else {
    if (c->mode != col.mode) c = coevec(c, col.mode, 0, 63, ev);
    set_length2(c, keep + n, ev);
  }
  switch (col.mode) {
    case S_MODE_INTEGER: std::memcpy(c->value.Long + keep, col.ints.data(), sizeof(s_int) * n); break;
    case S_MODE_SINGLE: std::memcpy(c->value.Float + keep, col.singles.data(), sizeof(float) * n); break;
    case S_MODE_NUMERIC: std::memcpy(c->value.Double + keep, col.doubles.data(), sizeof(double) * n); break;
    case S_MODE_COMPLEX: std::memcpy(c->value.Double + 2 * keep, col.doubles.data(), sizeof(double) * 2 * n); break;
    case S_MODE_CHARACTER:
      for (long i = 0; i < n; i++) c->value.Char[keep + i] = col.strings[static_cast<size_t>(i)];
      break;
    default: break;
  }
  return c;
}

void close_opened(s_evaluator *ev) { close_last_connection(ev); }

void log_scan(s_connection *con) {
  const char *lf = std::getenv("S_LOGFILE");
  if (!s_verbose && !(lf && *lf)) return;
  std::string source = "<unknown input source>";
  if (con && con->description && *con->description) {
    source = con->description;
    if (con->type == s_file_class) {
      const char *rp = S_internal_realpath(con->description);
      if (rp) source = rp;
    }
  }
  std::string text = "Scanned " + std::to_string(iline - 1) + " lines from " + source;
  S_write_log_line("Read", text.c_str());
}

// The field counter: the number of fields on each non-blank line.
s_object *do_count_fields(s_object *sepobj, s_evaluator *ev) {
  sep = separator_of(sepobj, ev);
  exit_on_empty = scan_prompt = multi_line = flush_record = 0;
  std::vector<s_int> counts;
  while (igets(0, ev) != -1) {
    ptr--;
    s_int k = 0;
    for (;;) {
      if (!sep) skip_blanks();
      if (at_line_end()) {
        if (sep && *ptr == '\n' && ptr > buf && ptr[-1] == sep) k++;
        break;
      }
      if (!rd_string(ev)) break;
      k++;
    }
    counts.push_back(k);
  }
  s_object *r = alcvec(S_MODE_INTEGER, static_cast<long>(counts.size()), ev);
  if (!counts.empty()) std::memcpy(r->value.Long, counts.data(), sizeof(s_int) * counts.size());
  return r;
}

}  // namespace

s_object *count_fields(s_object *, s_object *args, s_evaluator *ev) { return do_count_fields(arg(args, 1), ev); }

s_object *S_scan(s_object *, s_object *args, s_evaluator *ev) {
  long op = ev->_sys_index;
  // A carriage return that is not part of a CR/LF pair ends its line, as
  // in files whose lines end in carriage returns alone ("1\r2\r" reads as
  // the lines 1 and 2; dropping it would join them into 12).
  struct cr_lines {
    bool old_keep = s_get_line_keeps_lone_cr, old_ends = s_get_line_cr_ends_line;
    cr_lines() { s_get_line_keeps_lone_cr = s_get_line_cr_ends_line = true; }
    ~cr_lines() {
      s_get_line_keeps_lone_cr = old_keep;
      s_get_line_cr_ends_line = old_ends;
    }
  } cr_ends;
  int opened = 0;
  s_connection *con = con_setup_input(arg(args, 0), &opened, ev);
  if (opened) add_error(close_opened, ev);
  S_scan_cleanup_1(ev);
  add_error(S_scan_cleanup_1, ev);
  s_connection *std_in = ev->_standard_connections[0];
  scan_prompt = (ev->_cur_interact) && std_in && cur_stream == std_in->rfile;
  exit_on_empty = 0;
  bool skipping = (op & 2) != 0;
  bool counting = (op & 1) != 0;
  bool keep_integer = false;
  iline = 0;
  if (skipping) {
    s_object *sk = arg(args, counting ? 2 : 9);
    long n = sk && sk->length > 0 ? long_value(sk, nullptr, ev) : 0;
    if (!counting) keep_integer = args->length > 10 && logical_value(arg(args, 10), nullptr, ev) == 1;
    if (!skip_lines(n, ev)) S_error("Could not skip %ld lines in file", n);
    iline = 0;
  }
  s_object *result;
  if (counting) {
    result = do_count_fields(arg(args, 1), ev);
  } else {
    long limit = long_value(arg(args, 2), nullptr, ev);
    if (limit < 0 || limit == S_INT_NA) limit = LONG_MAX;
    sep = separator_of(arg(args, 3), ev);
    multi_line = logical_value(arg(args, 4), nullptr, ev) == 1;
    exit_on_empty = scan_prompt && !multi_line;
    flush_record = logical_value(arg(args, 5), nullptr, ev) == 1;
    bool keep_contents = logical_value(arg(args, 6), nullptr, ev) == 1;

    s_object *what = arg(args, 1);
    if (what && what->frame) what = copy_data(what, nullptr, ev);
    s_object *d = what && what->mode == S_MODE_STRUCTURE ? bi::data_part(what, ev) : what;
    if (what && what->mode == S_MODE_STRUCTURE && d && S_atomic_types[d->mode] && d->mode <= 20) what = d;
    std::vector<column> cols;
    bool single = false;
    long m = what ? what->mode : S_MODE_NULL;
    if (m == S_MODE_NULL || m == S_MODE_LOGICAL || m == S_MODE_INTEGER || m == S_MODE_SINGLE ||
        m == S_MODE_NUMERIC || m == S_MODE_CHARACTER || m == S_MODE_COMPLEX || m == S_MODE_RAW) {
      single = true;
      cols.emplace_back(what, m);
    } else if (m == S_MODE_LIST || (m == S_MODE_STRUCTURE && d && d->mode == S_MODE_LIST)) {
      s_object *l = m == S_MODE_LIST ? what : d;
      for (long i = 0; i < l->length; i++) {
        s_object *c = l->value.tree[i];
        cols.emplace_back(c, c ? c->mode : S_MODE_NULL);
      }
    } else {
      S_error("can't read in data to an object of class \"%s\"",
              what && what->Class && what->Class->name ? what->Class->name : "NULL");
    }
    // a component no field can be read into (a function, a call) is named
    // before emptying it is tried
    for (column &c : cols)
      if (c.comp && c.mode != S_MODE_NULL && c.mode != S_MODE_LIST && !(c.mode <= 20 && S_atomic_types[c.mode]))
        S_error("Invalid mode (%s) in field for scan()", token_name(c.mode, ev));
    if (!keep_contents)
      for (column &c : cols)
        if (c.comp && c.mode != S_MODE_NULL) set_length2(c.comp, 0, ev);
    scan_what_n = static_cast<long>(cols.size());
    s_object *widths = arg(args, 7);
    if (args->length > 7 && present(widths)) {
      s_object *w = coevec(widths, S_MODE_INTEGER, 0, 63, ev);
      if (w->length != scan_what_n) S_error("scan 'widths' argument must be same length as 'what' argument");
      long total = 0;
      for (long i = 0; i < w->length; i++) {
        if (w->value.Long[i] == S_INT_NA) S_error("scan 'widths' values must not be NA");
        if (w->value.Long[i] < 1) S_error("scan 'widths' values must all be > 0");
      }
      for (long i = 0; i < w->length; i++) scan_widths_col.push_back(total += w->value.Long[i]);
      scan_widths_idx = scan_widths_chs = 0;
      scan_widths_do = true;
    }
    s_object *strip = arg(args, 8);
    if (args->length > 8 && present(strip)) {
      s_object *s = coevec(strip, S_MODE_INTEGER, 0, 63, ev);
      if (s->length != 1 && s->length != scan_what_n)
        S_error("scan 'strip.white' argument must be length 1 or same length as 'what' argument");
      for (long i = 0; i < s->length; i++)
        if (s->value.Long[i] == S_INT_NA) S_error("scan 'strip.white' values must not be NA");
      for (long i = 0; i < scan_what_n; i++) scan_stripw.push_back(s->value.Long[s->length == 1 ? 0 : i]);
      scan_stripw_idx = 0;
      scan_stripw_do = true;
    }
    for (column &c : cols) {
      if (c.mode == S_MODE_LOGICAL) S_error("\"logical\" not allowed");
      if (c.mode == S_MODE_INTEGER && !keep_integer) c.mode = S_MODE_NUMERIC;
    }
    // A regular file holds at most one field per byte (two in white-space
    // mode): reserving that much room spares the copies of growing.
    if (cur_stream && reinterpret_cast<intptr_t>(cur_stream) > 0 && !cols.empty()) {
      struct stat st;
      int fd = S_newio_fileno(cur_stream);
      if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > (1 << 20)) {
        size_t per = static_cast<size_t>(st.st_size) / (sep ? 1 : 2) / cols.size() + 1024;
        for (column &c : cols) {
          switch (c.mode) {
            case S_MODE_INTEGER: c.ints.reserve(per); break;
            case S_MODE_SINGLE: c.singles.reserve(per); break;
            case S_MODE_NUMERIC: c.doubles.reserve(per); break;
            case S_MODE_COMPLEX: c.doubles.reserve(2 * per); break;
            case S_MODE_CHARACTER: c.strings.reserve(per); break;
            default: break;
          }
        }
      }
    }
    iline = 0;
    iitem = 1;
    static char empty[1] = {0};
    ptr = empty;  // the first field reads the first line
    long nf = static_cast<long>(cols.size());
    bool done = nf == 0;
    while (!done && limit > 0) {
      long f = 0, read_here = 0;
      while (f < nf) {
        if (!sep) skip_blanks();
        bool trailing_field = false;
        if (at_line_end()) {
          if (sep && !multi_line && *ptr == '\n' && ptr > buf && ptr[-1] == sep) {
            trailing_field = true;
          } else {
            if (!multi_line && read_here > 0)
              S_error("Expected %ld fields on line %d, found %ld", nf, static_cast<int>(iline), read_here);
            if (SignalPending) process_signal();  // a line at a time: a long read takes an interrupt
            if (igets(0, ev) == -1) {
              done = true;
              break;
            }
            ptr--;
            if (!multi_line) {
              f = 0;
              read_here = 0;
            }
            continue;
          }
        }
        if (!read_field(cols[static_cast<size_t>(f)], f, ev)) {
          done = true;
          break;
        }
        if (trailing_field && *ptr == '\n') ptr++;  // one field per trailing separator
        if (cols[static_cast<size_t>(f)].mode != S_MODE_NULL) iitem++;
        // a line of hundreds of megabytes takes an interrupt between
        // blocks of its fields (counted by the items still allowed)
        if ((--limit & 0xffff) == 0 && SignalPending) process_signal();
        read_here++;
        f++;
      }
      if (done) break;
      if (flush_record) {
        ptr = empty;
        scan_widths_idx = scan_widths_chs = 0;
      }
    }
    if (!flush_record && *ptr && *ptr != '\n' && cur_con) push_back_text(ptr, cur_con, 0, 1, ev);
    if (limit < 0 && limit != LONG_MAX) S_warning("Read %ld extra items to fill all fields", -limit);
    if (single) {
      result = fill_component(cols[0], ev);
      if (!result) result = blt_in_NULL;
    } else {
      s_object *l = what->mode == S_MODE_LIST ? what : d;
      for (long i = 0; i < l->length; i++) {
        s_object *c = fill_component(cols[static_cast<size_t>(i)], ev);
        if (c && c != l->value.tree[i]) {
          c->name = l->value.tree[i]->name;
          l->value.tree[i] = c;
        }
      }
      result = what;
    }
  }
  log_scan(con);
  if (opened) {
    del_error(close_opened, ev);
    close_last_connection(ev);
  } else if (cur_stream && reinterpret_cast<intptr_t>(cur_stream) > 0) {
    S_newio_clearerr(cur_stream);
  }
  S_scan_cleanup_1(ev);
  del_error(S_scan_cleanup_1, ev);
  return result;
}
