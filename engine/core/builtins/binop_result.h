/*
 * binop_result.h — the result object of a binary operator: its length,
 * mode, storage and attributes, and the alignment of two time series.
 */
#ifndef VOREL_CORE_BUILTINS_BINOP_RESULT_H
#define VOREL_CORE_BUILTINS_BINOP_RESULT_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Classifies two time windows (start, end, frequency): 0 incompatible, 1
 * the second inside the first, 2 the first inside the second, 3 partial
 * overlap, 4 the same window; gives the common window and reading offsets. */
S_EXPORT int tsok(const double *tsp1, const double *tsp2, double *start, double *end,
                  double *frequency, long *offset1, long *offset2);
/* 1 when two dimension vectors are equal word for word. */
S_EXPORT int dimeq(s_object *dim1, s_object *dim2);
/* Exchanges the old-style attribute switch (negative: only asks). */
S_EXPORT void s_set_old_attr_union_flag(s_int *value);

#ifdef __cplusplus
}

// One operand as the operator sees it after levels were dropped and its
// data converted: the object, its (possibly converted) data, and whether
// its storage may be reused.
struct binop_operand {
  s_object *obj;   // the operand as given (structure or plain vector)
  s_object *data;  // its data in the common mode
  bool is_struct;
  bool held;       // held by a frame: never reuse or take over its parts
  bool data_free;  // the data vector is a private temporary
};

// The prepared result of a binary operator.
struct binop_result {
  s_object *result;  // the result object
  s_object *data;    // its data vector (length n)
  long n;
  long offset1, offset2;
  int built_from;    // 0 none, 1 first operand, 2 second
  bool aligned;      // two time series were aligned on a common window
};

binop_result binop_prepare(binop_operand &a, binop_operand &b, long mode,
                           struct s_evaluator *ev) __attribute__((visibility("hidden")));
#endif

#endif
