/*
 * datadump.h — the data-dump text format: objects written as text one
 * value a line, read back, and the boot of databases from dump files.
 */
#ifndef VOREL_CORE_PARSE_DATADUMP_H
#define VOREL_CORE_PARSE_DATADUMP_H

#include "core/evaluator/evaluator.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Restores the boot dumps "all.Sdata" and "meta.Sdata" of the current
 * directory; returns the number of objects restored. */
S_EXPORT long S_boot_restore(s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
