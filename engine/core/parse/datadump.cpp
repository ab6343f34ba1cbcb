/*
 * datadump.cpp — writer and reader of the data-dump text format.
 *
 * The writer builds the text in a string (one line per value; numbers in
 * full precision with the "C" locale conventions of printf); the reader
 * walks the lines of a text with a line counter for its messages.  Only
 * one deliberate difference from the historical format: a character NA is
 * written as the line "\N" (a backslash and N), which older writers never
 * produce (they double every backslash), so existing dumps read as before
 * and the NA string survives a dump and restore instead of coming back as
 * the ordinary string "<NA>".  The NA string is the engine's one shared
 * text S_character_NA, recognised by identity.
 */
#include "core/evaluator/signals.h"
#include "core/parse/datadump.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/builtins/na.h"
#include "core/connections/connection.h"
#include "core/databases/bdl_hooks.h"
#include "core/databases/db_table.h"
#include "core/databases/lookup.h"
#include "core/databases/object_file.h"
#include "core/databases/packed_objects.h"
#include "core/memory/append.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/tasks.h"
#include "core/memory/alloc.h"
#include "core/memory/refcount.h"
#include "core/memory/names.h"
#include "core/parse/tokens.h"
#include "core/parse/trees.h"

const char *data_dump_headers[3] = {"## Dump S Version 4 Dump ##", "## Meta S Version 4 Dump ##",
                                    "## Help S Version 4 Dump ##"};

namespace {

const char *na_string_line = "\\N";

bool recursive_mode(long mode) {
  return s_has_components(static_cast<int>(mode));
}

const char *class_name(s_object *x, s_evaluator *ev) {
  if (x->Class && x->Class->name) return x->Class->name;
  s_class *c = token_class(x->mode, ev);
  return c && c->name ? c->name : token_name(x->mode, ev);
}

std::string fmt_double(double d) {
  if (std::isnan(d)) {
    double na = dNA;
    return std::memcmp(&d, &na, sizeof d) == 0 ? "N" : "M";
  }
  if (std::isinf(d)) return d > 0 ? "I" : "J";
  if (d == 0 && std::signbit(d)) return "-0";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", d);
  return buf;
}

std::string fmt_single(float f) {
  if (std::isnan(f)) {
    float na = sNA;
    return std::memcmp(&f, &na, sizeof f) == 0 ? "N" : "M";
  }
  if (std::isinf(f)) return f > 0 ? "I" : "J";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
  return buf;
}

bool is_na_double(double d) {
  double na = dNA;
  return std::memcmp(&d, &na, sizeof d) == 0;
}

std::string fmt_complex(double re, double im) {
  if (is_na_double(re) || is_na_double(im)) return "N";
  if (std::isnan(re) || std::isnan(im)) return "M";
  char buf[80];
  auto abs_text = [&](double v) {
    std::snprintf(buf, sizeof buf, "%.17g", std::fabs(v));
    return std::string(buf);
  };
  std::string sign = std::signbit(im) ? "-" : "+";
  if (std::isinf(re) && !std::isinf(im)) return std::string(re > 0 ? "I" : "J") + sign + abs_text(im) + "i";
  if (std::isinf(re) && std::isinf(im)) return std::string(re > 0 ? "I" : "J") + (im > 0 ? "Ii" : "Ji");
  if (std::isinf(im)) {
    std::snprintf(buf, sizeof buf, "%.17g", re);
    return std::string(buf) + (im > 0 ? "Ii" : "Ji");  // buf read before any other write
  }
  std::string out;
  if (re == 0 && std::signbit(re)) {
    out = "-";
    re = 0;
  }
  std::snprintf(buf, sizeof buf, "%.17g", re);
  std::string real = buf;
  return out + real + sign + abs_text(im) + "i";
}

void put(std::string &out, const std::string &line) {
  out += line;
  out += '\n';
}

void put_object(std::string &out, s_object *x, s_evaluator *ev);

// Objects nested deeper than the object files allow are refused with an
// error, by the writer and by the reader, instead of exhausting the stack.
thread_local long put_nesting = 0;
struct nesting_guard {
  explicit nesting_guard(s_evaluator *ev) {
    if (++put_nesting > S_READ_MAX_DEPTH) {
      put_nesting = 0;
      Recover("Can't dump an object with components nested this deeply", nullptr, ev);
    }
  }
  ~nesting_guard() {
    if (put_nesting > 0) put_nesting--;
  }
};

// The names of a recursive object's components, or none when all are empty.
bool has_component_names(s_object *x) {
  for (long i = 0; i < x->length; i++) {
    s_object *c = x->value.tree[i];
    if (c && c->name && c->name[0]) return true;
  }
  return false;
}

void put_values(std::string &out, s_object *x, s_evaluator *ev) {
  switch (x->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
      for (long i = 0; i < x->length; i++)
        put(out, x->value.Long[i] == S_INT_NA ? "N" : std::to_string(x->value.Long[i]));
      return;
    case S_MODE_SINGLE:
      for (long i = 0; i < x->length; i++) put(out, fmt_single(x->value.Float[i]));
      return;
    case S_MODE_NUMERIC:
      for (long i = 0; i < x->length; i++) put(out, fmt_double(x->value.Double[i]));
      return;
    case S_MODE_COMPLEX:
      for (long i = 0; i < x->length; i++) put(out, fmt_complex(x->value.Complex[i].re, x->value.Complex[i].im));
      return;
    case S_MODE_CHARACTER:
      for (long i = 0; i < x->length; i++) {
        char *s = x->value.Char[i];
        if (s && s == S_character_NA) put(out, na_string_line);  // the engine's NA string, by identity
        else put(out, dump_escape(s ? s : ""));
      }
      return;
    case S_MODE_RAW: {
      const unsigned char *b = reinterpret_cast<const unsigned char *>(x->value.name);
      for (long i = 0; i < x->length; i += 4) {
        unsigned long w = 0;
        for (long k = 0; k < 4 && i + k < x->length; k++) w |= static_cast<unsigned long>(b[i + k]) << (8 * k);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%lx", w);
        put(out, buf);
      }
      return;
    }
    case S_MODE_NAME:
      put(out, dump_escape(x->value.name));
      return;
    default:
      if (recursive_mode(x->mode))
        for (long i = 0; i < x->length; i++) put_object(out, x->value.tree[i], ev);
      return;
  }
}

void put_plain(std::string &out, s_object *x, const char *cls, s_evaluator *ev) {
  put(out, dump_escape(cls));
  put(out, token_name(x->mode, ev));
  put(out, std::to_string(x->length));
  put_values(out, x, ev);
}

void put_object_text(std::string &out, s_object *x, s_evaluator *ev);
void put_object_old_text(std::string &out, s_object *x, const char *comp_name, int level, s_evaluator *ev);

// A large-data cache object: with the large-data library enabled, its text
// is written as any list's and the library's dump hook is then told of it;
// without the library, a copy whose reference (component 1) is emptied is
// written instead, with a warning, so that it restores as an invalid cache
// rather than a dangling one.  Returns the object to write, and sets
// *after when the hook is to be called once the text is written.
s_object *cache_object_to_dump(s_object *x, bool *after, s_evaluator *ev) {
  *after = false;
  if (!bdl_is_cache_object(x)) return x;
  if (bdl_is_enabled()) {
    if (!g_bdl_dput_to_file_hook_fn)
      Recover("Shouldn't happen: bdl_is_enabled() && g_bdl_dput_to_file_hook_fn==NULL", nullptr, ev);
    *after = true;
    return x;
  }
  s_object *copy = copy_data(x, nullptr, ev);
  s_object *empty = alcvec(S_MODE_CHARACTER, 0, ev);
  empty->name = copy->value.tree[0]->name;
  copy->value.tree[0] = empty;
  Warning("big data object dumped while big data not enabled: dumped as invalid", nullptr, ev);
  return copy;
}

// The dump being written while the large-data library's hook runs: the
// hook adds its own lines to it (bdl_deparse_put_line).
std::string *dump_out = nullptr;

void cache_object_dumped(std::string &out, s_object *x, s_evaluator *ev) {
  std::string *prev = dump_out;
  dump_out = &out;
  s_object *ok;
  try {
    ok = g_bdl_dput_to_file_hook_fn(x);
  } catch (...) {
    dump_out = prev;
    throw;
  }
  dump_out = prev;
  if (!ok) Recover("Error executing data.dump of big data object", nullptr, ev);
}

void put_object(std::string &out, s_object *x, s_evaluator *ev) {
  bool after = false;
  x = cache_object_to_dump(x, &after, ev);
  put_object_text(out, x, ev);
  if (after) cache_object_dumped(out, x, ev);
}

void put_object_text(std::string &out, s_object *x, s_evaluator *ev) {
  stack_guard("put_object");
  nesting_guard nest(ev);
  if (!x) x = blt_in_NULL;
  if (x->mode != S_MODE_NAME && recursive_mode(x->mode) && has_component_names(x)) {
    // the ".named_I" wrapper: the object without its component names, then the names
    put(out, ".named_I");
    put(out, token_name(S_MODE_LIST, ev));
    put(out, "2");
    put(out, dump_escape(class_name(x, ev)));
    put(out, token_name(x->mode, ev));
    put(out, std::to_string(x->length));
    for (long i = 0; i < x->length; i++) put_object(out, x->value.tree[i], ev);
    put(out, "character");
    put(out, "character");
    put(out, std::to_string(x->length));
    for (long i = 0; i < x->length; i++) {
      s_object *c = x->value.tree[i];
      put(out, dump_escape(c && c->name ? c->name : ""));
    }
    return;
  }
  put_plain(out, x, class_name(x, ev), ev);
}

// The old form: no class lines, the old mode names, and a name line before
// each component.
void put_object_old(std::string &out, s_object *x, const char *comp_name, int level, s_evaluator *ev) {
  bool after = false;
  x = cache_object_to_dump(x, &after, ev);
  put_object_old_text(out, x, comp_name, level, ev);
  if (after) cache_object_dumped(out, x, ev);
}

void put_object_old_text(std::string &out, s_object *x, const char *comp_name, int level, s_evaluator *ev) {
  stack_guard("put_object_old");
  nesting_guard nest(ev);
  if (!x) x = blt_in_NULL;
  if (level > 0) put(out, dump_escape(comp_name ? comp_name : ""));
  if (x->mode == 314) {  // a comment expression: its text as a "comment" component, then element 2
    put(out, "comment.expression");
    put(out, std::to_string(x->length));
    if (x->length > 0) {
      put(out, "");
      put(out, "comment");
      put(out, "1");
      put_object_old(out, x->value.tree[0], "", level + 2, ev);
    }
    for (long i = 1; i < x->length; i++) {
      s_object *c = x->value.tree[i];
      put_object_old(out, c, c ? c->name : "", level + 1, ev);
    }
    return;
  }
  const char *mode = old_token_name(x->mode, ev);
  put(out, mode ? mode : token_name(x->mode, ev));
  put(out, std::to_string(x->length));
  if (x->mode != S_MODE_NAME && recursive_mode(x->mode)) {
    for (long i = 0; i < x->length; i++) {
      s_object *c = x->value.tree[i];
      put_object_old(out, c, c ? c->name : "", level + 1, ev);
    }
    return;
  }
  put_values(out, x, ev);
}

/* ---- reading ---------------------------------------------------------- */

struct reader {
  std::vector<std::string> lines;
  size_t next = 0;
  S_newio_FILE *stream = nullptr;  // more lines come from here, one at a time, as they are needed
  long n_record = 0;
  bool old_form = false;
  long level = 0;
  bool print = false;       // a progress line per top-level object
  std::string obj_name;     // the top-level object being read
  s_evaluator *ev;

  // One more line from the stream; false at its end (or with no stream).
  bool pull() {
    if (!stream) return false;
    char *l = simple_get_line(stream, ev);
    if (!l) return false;
    std::string t(l);
    t.pop_back();  // the newline the line reader always adds
    lines.push_back(t);
    return true;
  }
  bool at_end() { return next >= lines.size() && !pull(); }
  // Whether k more lines are there, pulled from the stream as needed (no
  // more than the values would read): a count read from the file is held
  // against what the file holds before room is made for it.
  bool has_lines(long k) {
    while (static_cast<long>(lines.size() - next) < k)
      if (!pull()) return false;
    return true;
  }
  // The end of the file reached where the values of a count need more
  // lines: the error reading them would give, at the file's last line.
  [[noreturn]] void ends_early(const char *kind) {
    n_record += static_cast<long>(lines.size() - next);
    next = lines.size();
    local_error(kind, "end of file");
  }
  [[noreturn]] void local_error(const char *kind, const char *message) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "in %sing %s data: %s at line %ld", "read", kind, message, n_record);
    Recover(buf, nullptr, ev);
  }
  const std::string &line(const char *kind) {
    if (at_end()) local_error(kind, "end of file");
    n_record++;
    return lines[next++];
  }
};

long read_long(reader &r, const char *kind) {
  const std::string &l = r.line(kind);
  if (l == "N") return S_INT_NA;
  char *end = nullptr;
  errno = 0;
  long v = std::strtol(l.c_str(), &end, 10);
  // a number beyond 64 bits (a damaged file) is no value, not the largest
  if (end == l.c_str() || errno == ERANGE) r.local_error(kind, "bad field");
  return v;
}

double special_double(const std::string &l, bool *done) {
  *done = true;
  if (l == "N") return dNA;
  if (l == "M") return dNaN;
  if (l == "I") return dPosInf;
  if (l == "J") return dNegInf;
  *done = false;
  return 0;
}

double read_double(reader &r, const char *missing_kind, const char *bad_kind) {
  const std::string &l = r.line(missing_kind);
  bool done;
  double d = special_double(l, &done);
  if (done) return d;
  char *end = nullptr;
  d = std::strtod(l.c_str(), &end);
  if (end == l.c_str()) r.local_error(bad_kind, "bad field");
  return d;
}

void read_complex(reader &r, double *re, double *im) {
  const std::string &l = r.line("complex");
  *re = 0;
  *im = 0;
  if (l == "N") {
    *re = *im = dNA;
    return;
  }
  if (l == "M") {
    *re = *im = dNaN;
    return;
  }
  const char *p = l.c_str();
  auto inf_im = [&](const char *q) -> bool {
    if ((q[0] == 'I' || q[0] == 'J') && q[1] == 'i' && q[2] == '\0') {
      *im = q[0] == 'I' ? dPosInf : dNegInf;
      return true;
    }
    return false;
  };
  if (p[0] == 'I' || p[0] == 'J') {
    *re = p[0] == 'I' ? dPosInf : dNegInf;
    if (p[1] == '\0' || inf_im(p + 1)) return;
    char *end = nullptr;
    *im = std::strtod(p + 1, &end);
    if (end == p + 1) r.local_error("complex", "bad field");
    return;
  }
  bool neg_zero = false;
  if (p[0] == '-' && p[1] == '0' && (p[2] == '+' || p[2] == '-')) neg_zero = true;
  char *end = nullptr;
  *re = std::strtod(p, &end);
  if (end == p) r.local_error("complex", "bad field");
  if (neg_zero) *re = -0.0;
  if (inf_im(end)) return;
  char *end2 = nullptr;
  *im = std::strtod(end, &end2);
  if (end2 == end || *end2 != 'i') r.local_error("complex", "bad field");
}

s_object *get_object(reader &r);

// The dump being read while the large-data library's hook runs.
reader *dump_in = nullptr;

void get_values(reader &r, s_object *x) {
  s_evaluator *ev = r.ev;
  switch (x->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
      for (long i = 0; i < x->length; i++) x->value.Long[i] = read_long(r, "integer");
      return;
    case S_MODE_SINGLE:
      for (long i = 0; i < x->length; i++) x->value.Float[i] = static_cast<float>(read_double(r, "single", "single"));
      return;
    case S_MODE_NUMERIC:
      for (long i = 0; i < x->length; i++) x->value.Double[i] = read_double(r, "numeric", "double");
      return;
    case S_MODE_COMPLEX:
      for (long i = 0; i < x->length; i++) read_complex(r, &x->value.Complex[i].re, &x->value.Complex[i].im);
      return;
    case S_MODE_CHARACTER:
      for (long i = 0; i < x->length; i++) {
        const std::string &l = r.line("character");
        if (l == na_string_line) {
          x->value.Char[i] = const_cast<char *>(S_character_NA);
          continue;
        }
        std::string t = dump_unescape(l);
        char *c = static_cast<char *>(S_alloc(static_cast<long>(t.size()) + 1, 1, ev));
        std::memcpy(c, t.c_str(), t.size() + 1);
        x->value.Char[i] = c;
      }
      return;
    case S_MODE_RAW: {
      unsigned char *b = reinterpret_cast<unsigned char *>(x->value.name);
      for (long i = 0; i < x->length; i += 4) {
        if (r.at_end()) Recover("Premature end of file trying to restore \"raw\" data", nullptr, ev);
        unsigned long w = std::strtoul(r.line("raw").c_str(), nullptr, 16);
        for (long k = 0; k < 4 && i + k < x->length; k++) b[i + k] = static_cast<unsigned char>(w >> (8 * k));
      }
      return;
    }
    default:
      if (recursive_mode(x->mode))
        for (long i = 0; i < x->length; i++) x->value.tree[i] = get_object(r);
      return;
  }
}

s_object *get_object(reader &r) {
  s_evaluator *ev = r.ev;
  std::string cls;
  std::string comp_name;
  if (!r.old_form) cls = dump_unescape(r.line("class"));
  else if (r.level > 0) comp_name = r.line("name");
  std::string mode_text = r.line("mode");
  long mode = r.old_form ? old_mode_lookup(mode_text.c_str(), ev) : mode_lookup(mode_text.c_str(), ev);
  if (mode == S_MODE_UNKNOWN && mode_text != "unknown") r.local_error("invalid mode for", mode_text.c_str());
  long length = read_long(r, "integer");
  if (length < 0 || length == S_INT_NA) r.local_error("integer", "bad field");
  if (r.print && r.level == 0) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "\"%s\": %ld values of mode \"%s\"\n", r.obj_name.c_str(), length,
                  mode_text.c_str());
    S_newio_fputs(buf, S_newio_stderr);
    S_newio_fflush(S_newio_stderr);
  }
  if (++r.level > S_READ_MAX_DEPTH) r.local_error("list", "components nested too deeply");
  s_object *x;
  if (mode == S_MODE_NAME) {
    std::string text = dump_unescape(r.line("name"));
    x = alc_name(text.c_str(), ev);
  } else if (s_is_atomic_mode(static_cast<int>(mode)) || recursive_mode(mode)) {
    // every value takes a line (raw data four to a line), every component at
    // least three: a length the rest of the file cannot hold ends the read
    // before room is made for it (a damaged count is no 16-byte-a-value
    // allocation)
    const char *kind = nullptr;  // what the values' lines are read as
    switch (mode) {
      case S_MODE_LOGICAL:
      case S_MODE_INTEGER: kind = "integer"; break;
      case S_MODE_SINGLE: kind = "single"; break;
      case S_MODE_NUMERIC: kind = "numeric"; break;
      case S_MODE_COMPLEX: kind = "complex"; break;
      case S_MODE_CHARACTER: kind = "character"; break;
      default: break;
    }
    if (mode == S_MODE_RAW) {
      if (!r.has_lines(length / 4 + (length % 4 != 0)))
        Recover("Premature end of file trying to restore \"raw\" data", nullptr, ev);
    } else if (recursive_mode(mode)) {
      if (!r.has_lines(length > LONG_MAX / 3 ? LONG_MAX : 3 * length)) r.ends_early(r.old_form ? "name" : "class");
    } else if (kind && !r.has_lines(length)) {
      r.ends_early(kind);
    }
    x = alcvec(mode, length, ev);
    get_values(r, x);
  } else {
    x = New_vector(ev);
    x->mode = static_cast<int>(mode);
    x->length = 0;
  }
  if (!r.old_form) {
    if (cls == ".named_I") {
      // the pair (object, names) is a list: any other mode holds no components
      if (x->length != 2 || !recursive_mode(x->mode))
        Recover("invalid symbolic dump of object with internal names", nullptr, ev);
      s_object *obj = x->value.tree[0], *names = x->value.tree[1];
      if (names->mode != S_MODE_CHARACTER || names->length != obj->length || !recursive_mode(obj->mode))
        Recover("invalid symbolic dump of object with internal names", nullptr, ev);
      for (long i = 0; i < obj->length; i++)
        if (names->value.Char[i] && names->value.Char[i][0])
          obj->value.tree[i]->name = const_cast<char *>(make_name(names->value.Char[i], ev)->text);
      x = obj;
    } else {
      s_class *c = get_s_class(cls.c_str(), ev);
      if (!c) c = make_s_class(cls.c_str(), 1, ev);
      x->Class = c;
    }
  } else {
    x->Class = token_class(mode, ev);
    if (r.level > 1 && !comp_name.empty()) x->name = const_cast<char *>(make_name(comp_name.c_str(), ev)->text);
  }
  if (bdl_is_cache_object(x)) {
    // a large-data cache: the library turns the restored text into its object,
    // reading any lines of its own after it (bdl_deparse_get_line)
    if (!bdl_is_enabled()) Recover("Bigdata not enabled: can't execute data.restore of big data object", nullptr, ev);
    if (!g_bdl_dget_from_file_hook_fn)
      Recover("Shouldn't happen: bdl_is_enabled() && g_bdl_dget_from_file_hook_fn==NULL", nullptr, ev);
    reader *prev = dump_in;
    dump_in = &r;
    s_object *got;
    try {
      got = g_bdl_dget_from_file_hook_fn(x);
    } catch (...) {
      dump_in = prev;
      throw;
    }
    dump_in = prev;
    if (!got) Recover("Error executing data.restore of big data object", nullptr, ev);
    x = got;
  }
  r.level--;
  return x;
}

}  // namespace

std::string dump_escape(const char *s) {
  std::string out;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s); *p; p++) {
    switch (*p) {
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default:
        if (std::isprint(*p)) {
          out += static_cast<char>(*p);
        } else {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\%03o", *p);
          out += buf;
        }
    }
  }
  return out;
}

std::string dump_unescape(const std::string &line) {
  std::string out;
  for (size_t i = 0; i < line.size(); i++) {
    char c = line[i];
    if (c == '\r') continue;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= line.size()) break;  // a trailing backslash is dropped
    c = line[i];
    if (c >= '0' && c <= '7') {
      int v = 0, k = 0;
      while (k < 3 && i < line.size() && line[i] >= '0' && line[i] <= '7') v = v * 8 + (line[i++] - '0'), k++;
      i--;
      out += static_cast<char>(v);
    } else if (c == 'n') out += '\n';
    else if (c == 't') out += '\t';
    else if (c == 'b') out += '\b';
    else if (c == 'r') out += '\r';
    else out += c;
  }
  return out;
}

std::string data_dump_object_old(s_object *obj, s_evaluator *ev) {
  std::string out;
  put_object_old(out, obj, "", 0, ev);
  return out;
}

std::string data_dump_object(s_object *obj, s_evaluator *ev) {
  std::string out;
  put_object(out, obj, ev);
  return out;
}

std::string data_dump_text(const std::vector<std::pair<std::string, s_object *>> &objects, int meta,
                           s_evaluator *ev) {
  std::string out;
  put(out, data_dump_headers[meta ? 1 : 0]);
  for (auto &o : objects) {
    put(out, dump_escape(o.first.c_str()));
    put_object(out, o.second, ev);
  }
  return out;
}

namespace {
std::vector<std::pair<std::string, s_object *>> restore_text(const std::string &text, bool print, int *meta,
                                                             bool need_names, s_evaluator *ev);
}

// Used for single objects, read as the dump of an object named "".
std::vector<std::pair<std::string, s_object *>> data_restore_text(const std::string &text, s_evaluator *ev) {
  return restore_text(text, false, nullptr, false, ev);
}

std::vector<std::pair<std::string, s_object *>> data_restore_text(const std::string &text, bool print, int *meta,
                                                                  s_evaluator *ev) {
  return restore_text(text, print, meta, true, ev);
}

namespace {
std::vector<std::pair<std::string, s_object *>> restore_text(const std::string &text, bool print, int *meta,
                                                             bool need_names, s_evaluator *ev) {
  reader r;
  r.ev = ev;
  r.print = print;
  if (meta) *meta = 0;
  std::string cur;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      r.lines.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) r.lines.push_back(cur);
  std::vector<std::pair<std::string, s_object *>> out;
  if (r.at_end()) return out;
  if (r.lines[0] == data_dump_headers[0] || r.lines[0] == data_dump_headers[1]) {
    if (meta) *meta = r.lines[0] == data_dump_headers[1];
    r.next = 1;
    r.n_record = 1;
  } else {
    r.old_form = true;
  }
  while (!r.at_end()) {
    std::string name = dump_unescape(r.line("name"));
    // An object needs a name to be assigned under; an empty name line is a
    // damaged dump (nothing is assigned: the whole restore stops here).
    if (need_names && name.empty()) r.local_error("name", "empty object name");
    r.obj_name = name;
    s_object *x = get_object(r);
    if (r.level != 0) {
      char buf[300];
      std::snprintf(buf, sizeof buf, "mismatched levels in restoring object \"%s\"", name.c_str());
      Recover(buf, nullptr, ev);
    }
    out.emplace_back(name, x);
  }
  return out;
}
}  // namespace

namespace {
std::string dump_line;  // the reader's line buffer, shared by the calls: the next call reuses it
}  // namespace

void dump_reader_release(void) { std::string().swap(dump_line); }

char *simple_get_line(S_newio_FILE *stream, s_evaluator *ev) {
  std::string &buf = dump_line;
  if (!stream) return nullptr;
  buf.clear();
  bool any = false;
  int c;
  while ((c = S_newio_getc(stream)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (c != '\r') buf += static_cast<char>(c);
  }
  if (!any) return nullptr;
  buf += '\n';
  echo_input_line(buf.c_str(), stream, ev);
  return buf.data();
}

s_object *dump_data_get(S_newio_FILE *stream, s_evaluator *ev) {
  if (!stream)
    Recover("internal error: connection not set up before trying to read symbolic binary object", nullptr, ev);
  reader r;
  r.ev = ev;
  r.stream = stream;
  if (r.at_end()) return nullptr;
  return get_object(r);
}

void bdl_deparse_put_line(const char *line) {
  if (!dump_out) Recover("internal error: no data dump is being written", nullptr, S_evaluator);
  put(*dump_out, dump_escape(line ? line : ""));
}

const char *bdl_deparse_get_line(void) {
  if (!dump_in) Recover("internal error: no data dump is being read", nullptr, S_evaluator);
  if (dump_in->at_end()) return nullptr;
  return dump_in->line("large data").c_str();
}

void dump_data_put(s_object *obj, S_newio_FILE *stream, s_evaluator *ev) {
  if (!stream) Recover("internal error: the connection for a call to data_put must be open for writing", nullptr, ev);
  std::string t = data_dump_object(obj, ev);
  S_newio_fwrite(t.data(), 1, t.size(), stream);
}


namespace {
long boot_restore(s_evaluator *ev);
}

long S_boot_restore(s_evaluator *ev) {
  // Booting runs before any task: an error in a dump (reported already)
  // ends the session, as a refused boot does.
  try {
    return boot_restore(ev);
  } catch (s_unwind &) {
    S_terminate("S datasets not booted");
  }
  return 0;
}

namespace {
long boot_restore(s_evaluator *ev) {
  long n = 0;
  for (const char *f : {"all.Sdata", "meta.Sdata"}) {
    if (access(f, F_OK) != 0) continue;
    std::ifstream in(f);
    if (!in) {
      char buf[300];
      std::snprintf(buf, sizeof buf, "Couldn't open file \"%s\" for boot data restore: %s", f, std::strerror(errno));
      S_terminate(buf);
    }
    std::stringstream ss;
    ss << in.rdbuf();
    int meta = 0;
    auto objects = data_restore_text(ss.str(), false, &meta, ev);
    /* a meta dump goes to the booted chapter's meta-data ("__Meta") */
    long meta_db = meta && ev->_end_search_data > 0 && ev->_meta_data_index ? ev->_meta_data_index[0] : S_DB_NONE;
    /* the chapter's objects go into one packed file, "__Objects" */
    s_db_entry *work = !meta && ev->_end_search_data > 0 ? db_entry(ev->_search_data_index[0]) : nullptr;
    if (work && work->type == S_DB_DIRECTORY && !objects.empty()) {
      if (work->object_map || (work->objects && name_table_entries(work->objects) > 0)) {
        char buf[400];
        std::snprintf(buf, sizeof buf,
                      "Database \"%s\" currently contains S objects: boot is only safe in a clean chapter", work->name);
        S_terminate(buf);
      }
      long k = static_cast<long>(objects.size());
      s_object *names = alcvec(S_MODE_CHARACTER, k, ev);
      s_object *list = alcvec(S_MODE_LIST, k, ev);
      for (long i = 0; i < k; i++) {
        names->value.Char[i] = c_s_cpy(objects[i].first.c_str(), ev);
        list->value.tree[i] = objects[i].second;
        list->value.tree[i]->name = names->value.Char[i];
      }
      put_objects(names, nullptr, list, (std::string(work->path) + "/__Objects").c_str(), ev);
      n += k;
      continue;
    }
    for (auto &o : objects) {
      if (meta_db != S_DB_NONE)
        db_put_data(o.first.c_str(), meta_db, o.second, ev);
      else
        put_data(o.first.c_str(), 1, o.second, ev);  // the booted chapter's database
      n++;
    }
  }
  return n;
}
}  // namespace

void S_dump(void) { S_error("S_dump is a defunct entry: use data.dump()"); }
void S_restore(void) { S_error("Defunct: use data.restore()"); }
