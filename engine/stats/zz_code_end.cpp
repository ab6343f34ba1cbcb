/*
 * zz_code_end.cpp — the last function of the statistical routines' code:
 * with a_code_start.cpp it bounds that code (see a_code_start.cpp).
 */
#include "core/evaluator/signals.h"

extern "C" __attribute__((used, noinline)) void s_stats_code_end(void) { __asm__ volatile(""); }
