/* entry.h — the entry of the engine, shared by the program and the library. */
#ifndef VOREL_PROGRAM_ENTRY_H
#define VOREL_PROGRAM_ENTRY_H
#include "core/s_types.h"

/* Runs a whole engine session with the given command line; returns the exit status. */
S_EXPORT int tovan_main(int argc, char **argv);

/* Set by the engine program before its session starts: only then may a
 * session reload replace the process with a fresh copy of the program (a
 * client program that embeds the engine would be restarted instead). */
extern "C" __attribute__((visibility("default"))) int s_engine_program;

#endif
