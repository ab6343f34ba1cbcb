/*
 * encode.h — message encoders and the process-wide number formats.
 *
 * Compiled code formats one or two values through a printf-style format into
 * a fresh text of the current storage frame (encs2, enci1, enci2, encr1,
 * encd1), and turns whole atomic vectors into character (enc_data) with the
 * number formats chosen here: a normal set (15 significant digits for
 * doubles) used by default, and a full set (17 digits) that the data-dump
 * writers select while they write.
 */
#ifndef VOREL_CORE_BUILTINS_ENCODE_H
#define VOREL_CORE_BUILTINS_ENCODE_H

#include "core/memory/object.h"

#ifndef S_EXPORT_VAR
#define S_EXPORT_VAR extern __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The number formats (texts) and their digit counts. */
S_EXPORT_VAR char Integer_format[8];
S_EXPORT_VAR long Integer_length;
S_EXPORT_VAR char Single_format1[16], Single_format2[16];
S_EXPORT_VAR long Single_length;
S_EXPORT_VAR char Double_format1[16], Double_format2[16];
S_EXPORT_VAR long Double_length;
S_EXPORT_VAR char Complex_format1[32], Complex_format2[32];
S_EXPORT_VAR long Complex_length;
/* The current set: the normal forms after start-up. */
S_EXPORT_VAR char *Single_format, *Double_format, *Complex_format;

/* Computes the formats from the binary precisions; selects the normal set. */
S_EXPORT void make_formats(void);
/* Non-zero *setting selects the full set, zero the normal set; *setting
 * then holds whether the full set was current before. */
S_EXPORT void set_full_precision(s_int *setting);

S_EXPORT char *encs2(const char *format, const char *a, const char *b, struct s_evaluator *ev);
S_EXPORT char *enci2(const char *format, long a, long b, struct s_evaluator *ev);
S_EXPORT char *enci1(const char *format, long a, struct s_evaluator *ev);
S_EXPORT char *encr1(const char *format, double x, struct s_evaluator *ev);
S_EXPORT char *encd1(const char *format, double x, struct s_evaluator *ev);

/* x as a character vector of the same length; character x unchanged. */
S_EXPORT s_object *enc_data(s_object *x, struct s_evaluator *ev);
/* The strings of x joined by newlines (see encode.cpp for the buffers). */
S_EXPORT char *collapse_char(s_object *x, int wide);
S_EXPORT char *ch_collapse(s_object *x, struct s_evaluator *ev);
/* Makes *text hold length bytes copied from source (negative: strlen + 1). */
S_EXPORT void realloc_char(char **text, const char *source, long length, struct s_evaluator *ev);
/* 1 when the atomic vector holds a missing value. */
S_EXPORT int s_has_nas(s_object *x, struct s_evaluator *ev);
/* Error "Missing values not allowed" when x holds a missing value. */
S_EXPORT void no_nas_allowed(s_object *x, struct s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
