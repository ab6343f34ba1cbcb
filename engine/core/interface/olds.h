/*
 * olds.h — old-S values on the Fortran work stack: 4-word headers, directories
 * of entries and structures; their allocation, copying, lookup and coercion,
 * and the argument lookup of old-S interface routines.
 *
 * A header at word index h: name (character index; 1 marks a taken entry),
 * mode, length, value (word index of the data, real index for mode 3, word
 * index of the directory for mode 6).  A directory at d: 0, 8, count, name,
 * 0, kind, 0, capacity, then entry k at d + 4k + 4.
 */
#ifndef VOREL_CORE_INTERFACE_OLDS_H
#define VOREL_CORE_INTERFACE_OLDS_H

#include "core/s_types.h"

/* Words of the work stack by word index. */
long &olds_word(long index);

S_EXPORT f_int getvec_(const f_int *mode, const f_int *n);
S_EXPORT void mkvec_(const f_int *mode, const f_int *n, f_int *header, f_int *data);
/* Makes a header out of a name, mode, length and value and returns its word index. The coercions
   pass mode 6, length 0 and a directory's index to give a bare directory a header. */
S_EXPORT f_int ientry_(const f_int *name, const f_int *mode, const f_int *length, const f_int *value);
S_EXPORT f_int alcdir_(const f_int *n, const f_int *name, const f_int *kind);
S_EXPORT f_int alcstx_(const f_int *n, const f_int *name);
/* The returned header leads to a directory whose first entry, at directory + 8, describes comp;
   coerce_structure relies on that place when it names the entry "Data". */
S_EXPORT f_int alcstr_(const f_int *name, const f_int *comp);
S_EXPORT f_int alcser_(const f_int *name, const f_int *comp);
S_EXPORT f_int alcfun_(const f_int *name, const f_int *comp);
S_EXPORT f_int alcfn1_(const f_int *name, const f_int *comp);
S_EXPORT f_int alcfn2_(const f_int *name, const f_int *comp1, const f_int *comp2);
S_EXPORT f_int alchisn_(const f_int *ignored, const f_int *n, const f_int *source, const f_int *ignored2);
S_EXPORT f_int alcvesc_(const f_int *mode, const f_int *n, const f_int *data, const f_int *usedat);
S_EXPORT f_int alcvesl_(const f_int *mode, const f_int *n, const f_int *data, const f_int *usedat);
S_EXPORT f_int alcvesi_(const f_int *mode, const f_int *n, const f_int *data, const f_int *usedat);
S_EXPORT f_int alcvesr_(const f_int *mode, const f_int *n, const float *data, const f_int *usedat);
S_EXPORT f_int alcvesn_(const f_int *mode, const f_int *n, const void *ignored, const f_int *usedat);
S_EXPORT f_int alcvep_(const f_int *mode, const f_int *n, const f_int *source);
S_EXPORT f_int alcmasi_(const f_int *mode, const f_int *rows, const f_int *cols, const f_int *data,
                        const f_int *usedat);
S_EXPORT f_int alcmasr_(const f_int *mode, const f_int *rows, const f_int *cols, const float *data,
                        const f_int *usedat);
S_EXPORT f_int alcmasn_(const f_int *mode, const f_int *rows, const f_int *cols, const void *ignored,
                        const f_int *usedat);
S_EXPORT f_int alctssr_(const f_int *mode, const float *start, const float *end, const float *freq,
                        const float *data, const f_int *usedat);
S_EXPORT f_int alctssn_(const f_int *mode, const float *start, const float *end, const float *freq,
                        const void *ignored, const f_int *usedat);
S_EXPORT f_int alcarsr_(const f_int *mode, const f_int *k, const f_int *extents, const float *data,
                        const f_int *usedat);
S_EXPORT f_int alcarsn_(const f_int *mode, const f_int *k, const f_int *extents, const void *ignored,
                        const f_int *usedat);
S_EXPORT f_int gtenty_(const f_int *d, const f_int *k);
S_EXPORT void putel_(const f_int *d, const f_int *k, const f_int *h);
/* Gives the entry's word index, or 0 when the name is not there. The callers in olds_args.cpp pass
   a NUL-terminated name and a len of 0. */
S_EXPORT f_int dirfnd_(const f_int *d, const char *name, f_charlen len);
/* After a component goes in, take the directory index from s again and repeat earlier lookups, as
   coerce_structure does. */
S_EXPORT f_int yenter_(const f_int *s, const f_int *pos, const f_int *comp);
S_EXPORT void zzrtrn_(f_int *d, f_int *count, const f_int *comp, const f_int *name);
S_EXPORT f_int copys_(const f_int *h);
S_EXPORT f_int cpdir_(const f_int *d);
S_EXPORT f_int gtmode_(const f_int *mode);
S_EXPORT f_int i2str_(const f_int *n);
S_EXPORT void naout_(const f_int *h);
S_EXPORT f_int iqqndx_(const f_int *dim, const f_int *i1, const f_int *i2, const f_int *i3, const f_int *i4,
                       const f_int *i5, const f_int *i6);

/* Argument lookup and coercion (olds_args.cpp). */
S_EXPORT f_int fndarg_(const f_int *d, const f_int *name, const f_int *formals, const f_int *count,
                       const f_int *partial);
/* Takes either a directory or a mode 6 header. Returns the entry's word index or 0, and leaves the
   entry unmarked; fndarg_ does the marking. */
S_EXPORT f_int argext_(const f_int *d, const f_int *name, const f_int *formals, const f_int *count);
/* Gives 1 for equal strings, 0 when a is a non-empty proper beginning of b, and -1 otherwise, so
   the order of the arguments matters. */
S_EXPORT f_int matchn_(const char *a, const char *b, f_charlen la, f_charlen lb);
S_EXPORT f_int match2_(const char *s, const f_int *table, const f_int *stride, const f_int *count,
                       f_charlen len);
/* The table holds character indices and ends at the value 1, or after 500 names. */
S_EXPORT f_int match_(const f_int *name, const f_int *table);
/* May allocate: a bare directory with other than one entry comes back under a new header. */
S_EXPORT f_int deref_(const f_int *p);
S_EXPORT f_int xtfrom_(const f_int *h, const f_int *name);
/* For a structure this is the mode of its "Data" component, or 6 when it has none. */
S_EXPORT f_int numode_(const f_int *h);
/* v receives the word index of the vector's header, not of its data; read mode, length and value
   from there after the call. An argname of 0 leaves the name out of the missing-value message. */
S_EXPORT void coevesex_(const f_int *p, f_int *v, const f_int *mode, const f_int *naok, const f_int *argname);
S_EXPORT void ssrclangcoeves_(const f_int *p, f_int *v, const f_int *mode, const f_int *naok);
/* Both p and result end up as the structure's header index, so p itself changes when a plain
   vector is wrapped. */
S_EXPORT void coehis_(f_int *p, f_int *result);
/* data and dim receive entry indices; the numbers lie where word 3 of those entries points. */
S_EXPORT void coemas_(const f_int *p, f_int *data, f_int *dim, const f_int *mode, const f_int *naok);
S_EXPORT void coetss_(const f_int *p, f_int *data, f_int *tsp, const f_int *mode, const f_int *naok);
S_EXPORT void coears_(const f_int *p, f_int *data, f_int *dim, const f_int *mode, const f_int *naok);
/* Prints the message and returns; stopping is left to the caller. fname is a character index, and
   len, not mlen, gives the length of msg. */
S_EXPORT void serrpr_(const f_int *fname, const char *msg, const f_int *len, f_charlen mlen);
S_EXPORT void swarnp_(const f_int *fname, const char *msg, const f_int *len, f_charlen mlen);

#endif
