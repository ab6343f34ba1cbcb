/*
 * trampoline.h — calling a compiled routine found by name with a number of
 * word arguments known only at run time.
 */
#ifndef VOREL_CORE_INTERFACE_TRAMPOLINE_H
#define VOREL_CORE_INTERFACE_TRAMPOLINE_H

#include "core/s_types.h"

struct s_evaluator;

/* The largest number of argument words a dynamic call can pass. */
#define MAX_DYNAMIC_ARGS 128

S_EXPORT void do_x(const char *symbol, const long *words, long count, s_evaluator *ev);
S_EXPORT long do_call(void *routine, const char *symbol, const long *words, long count, s_evaluator *ev);
/* do_call for a routine address that a registry record holds (null: looked
 * up by symbol); the address is trusted until the records are reset. */
S_EXPORT long do_call_registered(void *routine, const char *symbol, const long *words, long count,
                                 s_evaluator *ev);
S_EXPORT void S_reset_floating_point_control_word_after_C_call(s_int *level);

/* The floating-point check level (0 none, 1 restore, 2 also warn). */
extern "C" __attribute__((visibility("default"))) s_int reset_floating_point_control_word_after_C_call;

#endif
