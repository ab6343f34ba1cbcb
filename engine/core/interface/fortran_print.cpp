/*
 * fortran_print.cpp — labelled printing of a vector from Fortran-convention
 * code (dblepr_, realpr_, intpr_): the label on its own line, then the
 * values through the engine's vector printer.
 */
#include <cstring>

#include "core/connections/newio.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/interface/fortran_util.h"
#include "core/memory/alloc.h"
#include "core/parse/print.h"

// The three entry points differ only in the mode and element size they hand to print_labelled.
// That helper makes sure an evaluator and standard output exist, writes and flushes the label,
// then copies the data into a new vector for s_pratom to print.
S_EXPORT f_int dblepr_(const char *label, const f_int *nchar, const double *data, const f_int *n, f_charlen len);
S_EXPORT f_int realpr_(const char *label, const f_int *nchar, const float *data, const f_int *n, f_charlen len);
S_EXPORT f_int intpr_(const char *label, const f_int *nchar, const f_int *data, const f_int *n, f_charlen len);

namespace {
f_int print_labelled(const char *label, f_int nchar, const void *data, f_int n, long mode, size_t size) {
  if (!S_evaluator) S_init(0, nullptr);
  s_evaluator *ev = S_evaluator;
  if (!S_newio_stdout) S_newio_initialize();
  // An nchar of -1 prints the label up to its NUL. Otherwise nchar caps the characters read, so a
  // Fortran label needs no terminator, and 0 gives an empty line.
  if (nchar == -1) S_newio_fprintf(S_newio_stdout, "%s\n", label);
  else S_newio_fprintf(S_newio_stdout, "%.*s\n", (int)(nchar > 0 ? nchar : 0), label);
  S_newio_fflush(S_newio_stdout);
  s_object *v = alcvec(mode, n > 0 ? n : 0, ev);
  // The bytes are copied unconverted, so size must match the element width of mode: three singles
  // move 12 bytes. With n at or below zero, data is not read.
  if (n > 0) std::memcpy(v->value.Long, data, (size_t)n * size);
  s_object *yes = S_LOGICAL_VECTOR(1, ev);
  s_pratom(v, yes, yes, ev);
  return 0;
}
}  // namespace

f_int dblepr_(const char *label, const f_int *nchar, const double *data, const f_int *n, f_charlen) {
  return print_labelled(label, *nchar, data, *n, S_MODE_NUMERIC, 8);
}
f_int realpr_(const char *label, const f_int *nchar, const float *data, const f_int *n, f_charlen) {
  return print_labelled(label, *nchar, data, *n, S_MODE_SINGLE, 4);
}
f_int intpr_(const char *label, const f_int *nchar, const f_int *data, const f_int *n, f_charlen) {
  return print_labelled(label, *nchar, data, *n, S_MODE_INTEGER, 8);
}
