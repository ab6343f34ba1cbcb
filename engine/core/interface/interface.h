/*
 * interface.h — routines of the foreign-function interface and the Fortran
 * object layer that other engine code calls by prototype.
 */
#ifndef VOREL_CORE_INTERFACE_INTERFACE_H
#define VOREL_CORE_INTERFACE_INTERFACE_H

#include "core/s_types.h"

/* Set while an old-S routine or its error callback runs. */
extern "C" __attribute__((visibility("default"))) long in_old_S;

/* Ends a Fortran-convention routine with an engine error whose text is empty. */
S_EXPORT [[noreturn]] void zzabt_(void);

#endif
