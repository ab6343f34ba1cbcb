/*
 * lapack.h — the BLAS and LAPACK routines the engine calls, declared once.
 *
 * The engine links Debian's 64-bit-index builds (liblapack64, libblas64):
 * the routine names are the usual ones, every INTEGER argument is a 64-bit
 * word (f_int), and character arguments carry their hidden length as a
 * trailing f_charlen.  Never link the 32-bit LAPACK into the same process.
 */
#ifndef VOREL_STATS_LINALG_LAPACK_H
#define VOREL_STATS_LINALG_LAPACK_H

#include "core/s_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- BLAS ------------------------------------------------------------- */

/* ---- LAPACK ----------------------------------------------------------- */

#ifdef __cplusplus
}
#endif

#endif
