/*
 * storage_check.h — consistency checks of the storage frames, run while
 * the option "check" is on.
 */
#ifndef VOREL_CORE_MEMORY_STORAGE_CHECK_H
#define VOREL_CORE_MEMORY_STORAGE_CHECK_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Checks the arena and bucket chains of every frame in use and that no
 * frame beyond them holds storage. */
S_EXPORT void do_storage_check(const char *label, struct s_evaluator *ev);
/* Checks one frame's chains. */
S_EXPORT void check_this_arena(const char *label, long frame, struct s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
