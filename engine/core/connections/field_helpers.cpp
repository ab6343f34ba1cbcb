/*
 * field_helpers.cpp — small routines around scan's field parsers: a
 * fixed-column splitter and a numeric test with NA strings for S code,
 * the conversion of the lexer's number tokens, and a probe of a
 * database's object names for compiled code.
 */
#include <cstring>
#include <string>

#include "core/builtins/na.h"
#include "core/connections/connection.h"
#include "core/connections/scan.h"
#include "core/databases/db_table.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/names.h"

extern "C" {
S_EXPORT s_object *s_make_fields(s_object *starts, s_object *input, s_object *output, s_object *separator,
                                 s_object *strip);
S_EXPORT void S_numeric_field_na(char **fields, s_int *count, double *values, s_int *ok, char **na_strings,
                                 s_int *na_count);
S_EXPORT void s_scan_number(const char *text, s_object *obj, s_evaluator *ev);
S_EXPORT int db_hash(long index, const char *name, s_object **out, s_evaluator *ev);
/* The hash of the last name probed and its slot in the table. */
S_EXPORT_VAR long Db_probe;
S_EXPORT_VAR int Db_here;
}

long Db_probe = -1;
int Db_here = -1;

namespace {

// The saved record of an open connection object, or null when it is not
// open in the direction.
s_connection *open_in(s_object *obj, long which, s_evaluator *ev) {
  if (!is_connection(obj, ev)) return nullptr;
  s_connection copy;
  as_s_connection(&copy, obj, ev);
  if (!copy.description) return nullptr;
  s_connection *s = lookup_connection(&copy);
  if (!s || !is_open_con(s, which, 0, ev)) return nullptr;
  return s;
}

}  // namespace

// Reads the input a line at a time, cuts it at the given columns and writes the pieces joined by
// the separator, one output line per input line. Both connections must already be open.
s_object *s_make_fields(s_object *starts, s_object *input, s_object *output, s_object *separator, s_object *strip) {
  s_evaluator *ev = S_evaluator;
  connections_ready(ev);
  s_object *st = coevec(starts, S_MODE_INTEGER, 0, 63, ev);
  if (st->length < 1) S_error("need at least one field start");
  for (long j = 0; j < st->length; j++) {
    long v = st->value.Long[j];
    // Strictly increasing starts guarantee that each column range below is at least one wide
    // before it is clipped to the line.
    if (v == S_INT_NA || v < 1 || (j > 0 && v <= st->value.Long[j - 1]))
      S_error("field starts must be increasing column numbers from 1");
  }
  s_connection *in = open_in(input, CON_READ, ev);
  if (!in) S_error("Input connection must be opened before calling C code");
  s_connection *out = open_in(output, CON_WRITE, ev);
  if (!out) S_error("Output connection must be opened before calling C code");
  s_object *sp = separator && separator->mode == S_MODE_CHARACTER ? separator
                                                                    : coevec(separator, S_MODE_CHARACTER, 0, 63, ev);
  const char *sep = sp && sp->length > 0 && sp->value.Char[0] ? sp->value.Char[0] : "";
  bool trim = logical_value(strip, nullptr, ev) == 1;
  long nf = st->length;
  std::string line_out;
  for (;;) {
    char *line = con_get_line(in, 0, ev);
    if (!line) break;
    long len = static_cast<long>(std::strlen(line));
    // The newline is left out of the length so that it never ends up in the last field.
    if (len > 0 && line[len - 1] == '\n') len--;
    line_out.clear();
    for (long j = 0; j < nf; j++) {
      long from = st->value.Long[j] - 1;  // 0-based first column
      // With starts 1, 4, 9 and the line "abcdefg" (length 7), the ranges are 0-3 and 3-7, giving
      // "abc" and "defg"; the third start, 8, exceeds 7 and ends the loop. At length 8 it would
      // pass and yield an empty field.
      if (j > 0 && from > len) break;     // starts beyond the line (its newline included)
      long to = j + 1 < nf ? st->value.Long[j + 1] - 1 : len;
      if (to > len) to = len;
      // Matters only for the first field, which the break above does not cover: start 5 on a line
      // of length 2 gives from 4 and to 2, clamped to an empty range.
      if (from > to) from = to;
      const char *a = line + from, *b = line + to;
      if (trim) {
        while (a < b && *a == ' ') a++;
        while (b > a && b[-1] == ' ') b--;
      }
      if (j > 0) {
        line_out += sep;
        // An empty field after the first is written as one blank, also when trimming emptied it.
        if (a == b) line_out += ' ';
      }
      line_out.append(a, static_cast<size_t>(b - a));
    }
    line_out += '\n';
    ok_for_write(out, 1, 0, ev);
    ok_puts(line_out.c_str(), out->wfile, ev);
  }
  // Empty input never reaches ok_for_write in the loop, hence the test of wfile.
  if (out->wfile) ok_flush(out->wfile, ev);
  return connection_to_object(out);
}

// Stops at the first field that does not parse, with *ok set to 0; later entries of values are
// left untouched. A count of zero leaves *ok at 1.
void S_numeric_field_na(char **fields, s_int *count, double *values, s_int *ok, char **na_strings, s_int *na_count) {
  s_evaluator *ev = S_evaluator;
  *ok = 1;
  std::string work;
  for (s_int i = 0; i < *count; i++) {
    const char *f = fields[i] ? fields[i] : "";
    bool na = false;
    // The match is exact, blanks included, and comes before parsing, so an NA string that looks
    // like a number still gives NA. Null entries are skipped.
    for (s_int k = 0; k < *na_count && !na; k++) na = na_strings[k] && std::strcmp(f, na_strings[k]) == 0;
    if (na) {
      values[i] = dNA;
      continue;
    }
    // The parser gets a writable copy, which keeps the caller's strings unchanged.
    work.assign(f);
    if (!num_fld(work.data(), &values[i], nullptr, S_MODE_NUMERIC, ev)) {
      *ok = 0;
      return;
    }
  }
}

// Stores the number in the first element of obj, which must exist. An integer object stays integer
// if int_fld accepts the text; otherwise it becomes numeric.
void s_scan_number(const char *text, s_object *obj, s_evaluator *ev) {
  std::string work(text);
  if (obj->mode == S_MODE_INTEGER) {
    s_int v;
    if (int_fld(work.data(), &v, nullptr, ev)) {
      obj->value.Long[0] = v;
      return;
    }
  }
  // The result of coevec is not used: the conversion has to happen in obj itself, since the parse
  // below writes through obj->value.Double.
  if (obj->mode != S_MODE_NUMERIC) coevec(obj, S_MODE_NUMERIC, 0, 0, ev);
  // Refilled because int_fld was handed the writable buffer.
  work.assign(text);
  if (!num_fld(work.data(), obj->value.Double, nullptr, S_MODE_NUMERIC, ev))
    S_error("internal error: expected an integer/numeric field, got \"%s\"", text);
}

// Returns 1 if the name is in the table, else 0. A missing database or table returns before
// Db_probe and Db_here are set, so they still describe an earlier probe.
int db_hash(long index, const char *name, s_object **out, s_evaluator *ev) {
  if (index < -1 || index >= n_db_alloc) S_error("Invalid index, %ld, for database", index);
  s_db_entry *d = db_entry(index);
  if (!d || !d->objects) return 0;
  long probe = -1;
  int here = -1;
  s_index v = text_lookup(name, &probe, d->objects, &here, ev);
  // Published before the result is tested, so a name that is not found also updates both.
  Db_probe = probe;
  Db_here = here;
  if (!v) return 0;
  s_object *obj = reinterpret_cast<s_object *>(v);
  // A dummy entry counts as found but leaves *out alone, so callers need to initialise it.
  if (obj != dummy_db_ptr && out) *out = obj;
  return 1;
}
