/*
 * objects.cpp — the accessors of `timeDate` and `timeSpan` objects, the
 * only way the compiled time-date code takes these objects apart or makes
 * new ones, and small helpers shared by the time-date files.
 *
 * A `timeDate` has the slots `.Data` (a list of two integer vectors: day
 * numbers and milliseconds), `format` and `time.zone`; a `timeSpan` has
 * `.Data` and `format`.  Slot positions are asked of the class system by
 * name once the classes are defined, and kept for the process.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "core/builtins/lists.h"
#include "core/evaluator/classes/objects.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/refcount.h"
#include "stats/timedate/timedate.h"

namespace {

bool time_done = false;
long td_data = 0, td_format = 0, td_zone = 0, ts_data = 0, ts_format = 0;

/* Looks up the slot positions of both classes once they are defined. */
bool time_init() {
  if (time_done) return true;
  if (!get_class_slots("timeDate", 1, ".Data", &td_data, "format", &td_format, "time.zone", &td_zone,
                       (const char *)nullptr))
    return false;
  if (!get_class_slots("timeSpan", 1, ".Data", &ts_data, "format", &ts_format, (const char *)nullptr))
    return false;
  time_done = true;
  return true;
}

s_object *slot_at(s_object *x, long pos) {
  if (!x || pos < 1 || x->length < pos || !x->value.tree) return nullptr;
  return x->value.tree[pos - 1];
}

/* A `.Data` component usable as integer data: integer (or logical, when
 * `logical_ok`) with data behind a positive length. */
bool usable_component(s_object *c, bool logical_ok) {
  if (!c) return false;
  if (!(c->mode == S_MODE_INTEGER || (logical_ok && c->mode == S_MODE_LOGICAL))) return false;
  return c->length == 0 || c->value.Long != nullptr;
}

s_object *component(s_object *data, long i) {
  if (!data || data->mode != S_MODE_LIST || data->length <= i || !data->value.tree) return nullptr;
  return data->value.tree[i];
}

/* A new object of a class from its prototype, with two zero-filled integer
 * vectors of length n as its `.Data` components. */
s_object *create_new(const char *cls, long data_pos, long n, s_int **days, s_int **ms) {
  s_evaluator *ev = S_evaluator;
  if (n < 0) return nullptr;
  s_class *k = make_class_and_rep(cls);
  if (!k || !k->prototype) return nullptr;
  s_object *x = copy_data(new_S_object(k), nullptr, ev);
  if (!x) return nullptr;
  s_object *data = slot_at(x, data_pos);
  if (!data || data->mode != S_MODE_LIST) {
    data = alcvec(S_MODE_LIST, 2, ev);
    x->value.tree[data_pos - 1] = data;
  } else if (data->length < 2) {
    return nullptr;
  }
  s_object *d = alcvec(S_MODE_INTEGER, n, ev), *m = alcvec(S_MODE_INTEGER, n, ev);
  if (!d || !m) return nullptr;
  data->value.tree[0] = d;
  data->value.tree[1] = m;
  if (days) *days = d->value.Long;
  if (ms) *ms = m->value.Long;
  return x;
}

}  // namespace

namespace timedate {

bool is_class(const s_object *x, const char *name) {
  return x && x->Class && x->Class->name && std::strcmp(x->Class->name, name) == 0;
}

s_object *list_data(s_object *list, s_object **names) {
  if (names) *names = nullptr;
  if (!list || !list->value.tree) return nullptr;
  if (list->mode == S_MODE_LIST) return list;
  if (list->mode != S_MODE_STRUCTURE) return nullptr;
  s_object *data = x_data_slot(list, nullptr, S_evaluator), *nm = nullptr;
  for (long i = 0; i < list->length; ++i) {
    s_object *c = list->value.tree[i];
    if (c && c->name && std::strcmp(c->name, ".Names") == 0) nm = c;
  }
  if (!data || data->mode != S_MODE_LIST) return nullptr;
  if (names && nm && nm->mode == S_MODE_CHARACTER && nm->length == data->length) *names = nm;
  return data;
}

s_object *list_component(s_object *list, const char *name) {
  s_object *names = nullptr;
  s_object *data = list_data(list, &names);
  if (!data || !name || !data->value.tree) return nullptr;
  for (long i = 0; i < data->length; ++i) {
    s_object *c = data->value.tree[i];
    const char *cn = names ? names->value.Char[i] : (c ? c->name : nullptr);
    if (c && cn && std::strcmp(cn, name) == 0) return c;
  }
  return nullptr;
}

bool is_na_string(const char *s) { return !s || s == s_na_string || std::strcmp(s, "NA") == 0; }

char *frame_string(const std::string &s) {
  char *c = static_cast<char *>(S_alloc((long)s.size() + 1, 1, S_evaluator));
  std::memcpy(c, s.data(), s.size());
  c[s.size()] = '\0';
  return c;
}

void fail(const char *message) { Recover(message, nullptr, S_evaluator); }

void check_room(size_t have, long more) {
  s_evaluator *ev = S_evaluator;
  long max_block = ev && ev->_S_options ? ev->_S_options->Max_block : 0;
  long want = static_cast<long>(have) + (more > 0 ? more : 0) + 1;
  if (max_block > 0 && want > max_block) {
    char msg[160];
    std::snprintf(msg, sizeof msg, "Cannot allocate %ld bytes: options(\"object.size\") is %ld", want, max_block);
    fail(msg);
  }
}

void warn(const char *message) { Warning(message, nullptr, S_evaluator); }

}  // namespace timedate

using timedate::is_class;

s_object *time_format_pointer(s_object *x) {
  if (!time_init()) return nullptr;
  if (is_class(x, "timeDate")) return slot_at(x, td_format);
  if (is_class(x, "timeSpan")) return slot_at(x, ts_format);
  return nullptr;
}

s_object *time_zone_pointer(s_object *x) {
  if (!time_init() || !is_class(x, "timeDate")) return nullptr;
  return slot_at(x, td_zone);
}

s_object *time_data_pointer(s_object *x) {
  if (!time_init()) return nullptr;
  if (is_class(x, "timeDate")) return slot_at(x, td_data);
  if (is_class(x, "timeSpan")) return slot_at(x, ts_data);
  return nullptr;
}

s_object *time_julian_pointer(s_object *x) { return component(time_data_pointer(x), 0); }

s_object *time_ms_pointer(s_object *x) { return component(time_data_pointer(x), 1); }

/* Zone name of the `time.zone` slot: its first string, "GMT" when empty;
 * null when the slot is missing or not character. */
static const char *zone_slot_name(s_object *x) {
  s_object *z = time_zone_pointer(x);
  if (!z || z->mode != S_MODE_CHARACTER) return nullptr;
  if (z->length > 0) return z->value.Char ? z->value.Char[0] : nullptr;
  return DEFAULT_ZONE;
}

long time_get_pieces(s_object *x, s_object *options, s_int **days, s_int **ms, long *length,
                     char **format, const char **zone, time_options *opt) {
  if (!x || !time_init()) return 0;
  if (format && (!options || !opt)) return 0;
  if (opt && !options) return 0;
  if (!is_class(x, "timeDate") && !is_class(x, "timeSpan")) return 0;
  if (days) {
    s_object *c = time_julian_pointer(x);
    if (!usable_component(c, true)) return 0;
    *days = c->value.Long;
    if (length) *length = c->length;
  }
  if (ms) {
    s_object *c = time_ms_pointer(x);
    if (!usable_component(c, true)) return 0;
    // Components of different lengths would be read past the shorter one.
    if (days && c->length != time_julian_pointer(x)->length) return 0;
    *ms = c->value.Long;
    if (length) *length = c->length;
  }
  if (!days && !ms && length) {
    s_object *c = time_ms_pointer(x);
    if (!c) return 0;
    *length = c->length;
  }
  const char *zname = nullptr;
  if (zone) {
    zname = zone_slot_name(x);
    if (!zname) return 0;
    *zone = zname;
  }
  if (format) {
    if (!time_opt_parse(options, opt)) return 0;
    long abb = 0, full = 0;
    time_opt_sizes(&abb, &full, opt);
    if (!zname) zname = zone_slot_name(x);
    if (!zname) return 0;
    s_object *f = time_format_pointer(x);
    if (!f || f->mode != S_MODE_CHARACTER) return 0;
    const char *fs = (f->length > 0 && f->value.Char && f->value.Char[0]) ? f->value.Char[0] : DEFAULT_OUT_FORMAT;
    return new_out_format(fs, format, abb, full, (long)std::strlen(zname));
  }
  if (opt) return time_opt_parse(options, opt);
  return 1;
}

s_object *time_create_new(long n, s_int **days, s_int **ms) {
  if (!time_init()) return nullptr;
  return create_new("timeDate", td_data, n, days, ms);
}

long tspan_get_pieces(s_object *x, s_int **days, s_int **ms, long *length, char **format) {
  if (!x || !time_init() || !is_class(x, "timeSpan")) return 0;
  if (days) {
    s_object *c = time_julian_pointer(x);
    if (!usable_component(c, false)) return 0;
    *days = c->value.Long;
    if (length) *length = c->length;
  }
  if (ms) {
    s_object *c = time_ms_pointer(x);
    if (!usable_component(c, false)) return 0;
    if (days && c->length != time_julian_pointer(x)->length) return 0;
    *ms = c->value.Long;
    if (length) *length = c->length;
  }
  if (!days && !ms && length) {
    s_object *c = time_ms_pointer(x);
    if (!c) return 0;
    *length = c->length;
  }
  if (!format) return 1;
  s_object *f = time_format_pointer(x);
  if (!f || f->mode != S_MODE_CHARACTER || f->length < 1 || !f->value.Char || !f->value.Char[0]) return 0;
  *format = f->value.Char[0];
  return tspan_output_length(*format);
}

s_object *tspan_create_new(long n, s_int **days, s_int **ms) {
  if (!time_init()) return nullptr;
  return create_new("timeSpan", ts_data, n, days, ms);
}
