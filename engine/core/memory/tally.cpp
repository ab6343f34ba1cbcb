/*
 * tally.cpp — the memory tally.
 *
 * Only category 1 is used.  Counting is off until S_tle_mem_tally_reset
 * turns it on; from then every block and bucket the allocator takes from or
 * gives back to the process heap is counted with its size.
 */
#include "core/memory/tally.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/evaluator/evaluator.h"
#include "core/memory/quick_alloc.h"

tle_mem_tally_struct tle_mem_tally = {{0, 0}, {0, 0}, nullptr, 0};
int tle_mem_tally_on = 0;
long s_heap_in_use = 0;
long s_heap_peak = 0;

void S_tle_mem_tally_reset(void) {
  tle_mem_tally.peak[0] = tle_mem_tally.peak[1] = 0;
  tle_mem_tally.current[0] = tle_mem_tally.current[1] = 0;
  const char *path = std::getenv("S_MEM_TALLY_LOGFILE");
  if (path && !tle_mem_tally.log) {
    tle_mem_tally.log = std::fopen(path, "w");
    if (tle_mem_tally.log)
      std::fprintf(stderr, "Starting to write mem.tally logfile %s\n", path);
    else
      std::fprintf(stderr, "Could not open mem.tally logfile %s for writing\n", path);
  }
  tle_mem_tally_on = 1;
  s_quick_alloc_recheck();
}

void S_tle_mem_tally_report(s_int *current, s_int *peaks, s_int *n) {
  long k = *n < 2 ? *n : 2;
  for (long i = 0; i < k; i++) {
    current[i] = static_cast<s_int>(tle_mem_tally.current[i]);
    peaks[i] = static_cast<s_int>(tle_mem_tally.peak[i]);
  }
  *n = 2;
}

void S_tle_mem_tally_report_double(double *current, double *peaks, s_int *n) {
  long k = *n < 2 ? *n : 2;
  for (long i = 0; i < k; i++) {
    current[i] = tle_mem_tally.current[i];
    peaks[i] = tle_mem_tally.peak[i];
  }
  *n = 2;
}

void S_set_tle_mem_tally_trigger_point(s_int *value) {
  tle_mem_tally.stop_point = static_cast<double>(*value);
}

void S_set_tle_mem_tally_trigger_point_double(double *value) { tle_mem_tally.stop_point = *value; }

void tle_mem_tally_alloc(long size) {
  if (!tle_mem_tally_on) return;
  if (tle_mem_tally.log) {
    std::fprintf(tle_mem_tally.log, "alloc %d %ld %f %f\n", 1, size, tle_mem_tally.current[0],
                 tle_mem_tally.peak[0]);
    std::fflush(tle_mem_tally.log);
  }
  tle_mem_tally.current[0] += static_cast<double>(size);
  if (tle_mem_tally.stop_point > 0 && tle_mem_tally.current[0] > tle_mem_tally.stop_point)
    tle_mem_tally_stop_here(size);
  if (tle_mem_tally.peak[0] < tle_mem_tally.current[0])
    tle_mem_tally.peak[0] = tle_mem_tally.current[0];
}

void tle_mem_tally_free(long size) {
  if (!tle_mem_tally_on) return;
  if (tle_mem_tally.log) {
    std::fprintf(tle_mem_tally.log, "free %d %ld %f %f\n", 1, size, tle_mem_tally.current[0],
                 tle_mem_tally.peak[0]);
    std::fflush(tle_mem_tally.log);
  }
  tle_mem_tally.current[0] -= static_cast<double>(size);
}

namespace {

/* A line of fixed size that a call is written into; what does not fit is
 * cut and marked with "...". */
struct line_buf {
  char text[256];
  size_t len = 0;
  bool full = false;
  void put(const char *s) {
    for (; *s && !full; s++) {
      if (len + 4 >= sizeof text) {  // room for "..." and the zero
        std::memcpy(text + len, "...", 3);
        len += 3;
        full = true;
        break;
      }
      text[len++] = *s;
    }
    text[len] = 0;
  }
};

const char *name_text(const s_object *e) {
  return e && e->mode == S_MODE_NAME && e->value.name ? e->value.name : nullptr;
}

/* Writes a call as it reads in the source, as far as that needs no
 * storage: names, single constants, calls and operators; anything else (and
 * anything nested deeper than a few levels) stands as "...". */
void put_expr(line_buf &b, const s_object *e, int depth) {
  char num[64];
  if (!e) {
    b.put("NULL");
    return;
  }
  if (const char *t = name_text(e)) {
    b.put(t);
    return;
  }
  if (depth > 6) {
    b.put("...");
    return;
  }
  if (e->length == 1 && e->value.Long) {
    switch (e->mode) {
      case S_MODE_NUMERIC:
        std::snprintf(num, sizeof num, "%.15g", e->value.Double[0]);
        b.put(num);
        return;
      case S_MODE_INTEGER:
        std::snprintf(num, sizeof num, "%lld", static_cast<long long>(e->value.Long[0]));
        b.put(num);
        return;
      case S_MODE_LOGICAL:
        b.put(e->value.Long[0] ? "T" : "F");
        return;
      case S_MODE_CHARACTER:
        b.put("\"");
        b.put(e->value.Char[0] ? e->value.Char[0] : "");
        b.put("\"");
        return;
      default:
        break;
    }
  }
  if (e->mode != S_MODE_CALL || e->length < 1 || !e->value.tree) {
    b.put("...");
    return;
  }
  const s_object *const *c = e->value.tree;
  const char *fn = name_text(c[0]);
  bool op = fn && *fn && !std::isalpha(static_cast<unsigned char>(*fn)) && *fn != '.';
  if (op && e->length == 3) {  // a binary operator between its operands
    put_expr(b, c[1], depth + 1);
    b.put(" ");
    b.put(fn);
    b.put(" ");
    put_expr(b, c[2], depth + 1);
    return;
  }
  if (op && e->length == 2) {
    b.put(fn);
    put_expr(b, c[1], depth + 1);
    return;
  }
  put_expr(b, c[0], depth + 1);
  b.put("(");
  for (long i = 1; i < e->length; i++) {
    if (i > 1) b.put(", ");
    if (c[i] && c[i]->name && *c[i]->name) {
      b.put(c[i]->name);
      b.put(" = ");
    }
    put_expr(b, c[i], depth + 1);
  }
  b.put(")");
}

/* The evaluator's call stack, one call a line, straight to the standard
 * error stream.  The tally runs while the allocator is making a block, so
 * nothing here may allocate: each call is written into a buffer on the
 * stack. */
void print_call_stack() {
  s_evaluator *ev = S_evaluator;
  if (!ev || !ev->_call_stack || !ev->_Frames) return;
  const s_object *cs = ev->_call_stack;
  long n = ev->_Frames->length;
  if (n > cs->length) n = cs->length;
  std::fprintf(stderr, "Call stack (%ld frames):\n", n);
  for (long i = 0; i < n; i++) {
    line_buf b;
    put_expr(b, cs->value.tree ? cs->value.tree[i] : nullptr, 0);
    std::fprintf(stderr, "%ld: %s\n", i + 1, b.text);
  }
  std::fflush(stderr);
}

}  // namespace

/* Reports reaching the stop point once, with the call stack. */
void tle_mem_tally_stop_here(long size) {
  tle_mem_tally.stop_point = 0;
  std::printf("tle_mem_tally_stop_here: size=%ld eval_mem=%f\n", size, tle_mem_tally.current[0]);
  std::fflush(stdout);
  print_call_stack();
}
