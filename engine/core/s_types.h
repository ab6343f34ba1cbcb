/*
 * s_types.h — the integer types of the engine, defined once.
 *
 * S integers and logicals are 64-bit words; their NA is the word whose two
 * 32-bit halves are both 0x7fffffff.  Routines called with the Fortran
 * convention (lower-case name with a trailing underscore, every argument by
 * pointer) take the same 64-bit word wherever Fortran would say INTEGER or
 * LOGICAL, and the hidden length of a character argument is passed as a
 * 64-bit word after the regular arguments.  Every exported prototype uses
 * these names, so a width can never differ between a caller and a callee.
 */
#ifndef VOREL_S_TYPES_H
#define VOREL_S_TYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef long s_int;          /* an S integer or logical element */
typedef unsigned long s_index; /* word-sized key of the index tables */
typedef long f_int;          /* Fortran INTEGER / LOGICAL */
typedef long f_charlen;      /* hidden length of a Fortran CHARACTER argument */

#define S_INT_NA ((s_int)0x7fffffff7fffffffL)

#ifdef __cplusplus
}
static_assert(sizeof(s_int) == 8, "S integers are 64-bit");
static_assert(sizeof(f_int) == 8, "Fortran INTEGER is passed as a 64-bit word");
static_assert(sizeof(f_charlen) == 8, "hidden character lengths are 64-bit");
static_assert(sizeof(s_index) == sizeof(void *), "index keys are one machine word");
#else
_Static_assert(sizeof(s_int) == 8, "S integers are 64-bit");
_Static_assert(sizeof(f_int) == 8, "Fortran INTEGER is passed as a 64-bit word");
#endif

/* Exported entry points: C linkage, default visibility. */
#ifdef __cplusplus
#define S_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define S_EXPORT __attribute__((visibility("default")))
#endif

#endif
