/*
 * hooks.h — what the shared Fortran runtime asks of the program it is built into.
 *
 * The work stack, the character primitives, the encoders and the NA ranges
 * are compiled once into a static library that the engine and the device
 * programs both link.  They differ only in where memory comes from, where
 * message lines go and what an error does; those three choices are these
 * hooks, defined by each program (the engine's are in
 * engine/core/interface/fortran_engine.cpp) and bound at link time.
 */
#ifndef VOREL_INTERFACE_FORTRAN_HOOKS_H
#define VOREL_INTERFACE_FORTRAN_HOOKS_H

#include <stddef.h>

#include "core/s_types.h"

#define VFORT_HOOK extern "C" __attribute__((visibility("hidden")))

/* count zero-filled elements of `size` bytes, aligned to 8; null when refused. */
VFORT_HOOK void *vfort_alloc(long count, long size);
/* Writes n bytes on the unit (1 standard output, 2 standard error, 0 standard
 * input) and flushes. */
VFORT_HOOK void vfort_write(long unit, const char *text, long n);
/* A recoverable error: the message line has been written; does not return. */
VFORT_HOOK [[noreturn]] void vfort_abort(void);
/* A fatal error (corrupted work stack); does not return. */
VFORT_HOOK [[noreturn]] void vfort_fatal(void);

/* Writes one message line on unit 2 and aborts (used by every count and mode check). */
VFORT_HOOK [[noreturn]] void vfort_fail(const char *line);

#endif
