/*
 * a_code_start.cpp — the first function of the statistical routines' code.
 *
 * The engine library links its objects in the sorted order of their paths,
 * so this file comes before every other one under engine/stats and
 * zz_code_end.cpp after them: the two functions bound the machine code of
 * the statistical routines.  While such a routine runs through .C or
 * .Fortran, the third quick interrupt may unwind from inside it, as from a
 * loaded library (see core/evaluator/signals.cpp); the bounds say where it
 * may.  Nothing calls the function; only its address is used.
 */
#include "core/evaluator/signals.h"

extern "C" __attribute__((used, noinline)) void s_stats_code_start(void) { __asm__ volatile(""); }
