/*
 * show.h — the engine's default printing of a value, reached from the S
 * functions `show` and `print` by .Internal.
 */
#ifndef VOREL_CORE_EVALUATOR_SHOW_H
#define VOREL_CORE_EVALUATOR_SHOW_H

#include "core/evaluator/evaluator.h"

/* print.default(x, quote): vectors, matrices, time series, NULL, lists and
 * functions, laid out by the printer with the width and digits options. */
S_EXPORT s_object *S_print_default(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT s_object *S_format_default(s_object *call, s_object *args, s_evaluator *ev);

#endif
