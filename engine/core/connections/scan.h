/*
 * scan.h — scan and the field counter, and the field parsers they share
 * with the field conversion helpers.  The parsers answer 1 for a field
 * they could interpret (its value stored) and 0 otherwise.
 */
#ifndef VOREL_CORE_CONNECTIONS_SCAN_H
#define VOREL_CORE_CONNECTIONS_SCAN_H

#include "core/connections/connection.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The internal routine of scan (index 0, 2 with skipping) and of the field
 * counter (1, 3 with skipping). */
S_EXPORT s_object *S_scan(s_object *call, s_object *args, struct s_evaluator *ev);
S_EXPORT s_object *count_fields(s_object *call, s_object *args, struct s_evaluator *ev);
/* Turns the fixed-width and strip modes off. */
S_EXPORT void S_scan_cleanup_1(struct s_evaluator *ev);
/* Sets fix_integer_scan unless the value is negative; returns the old one. */
S_EXPORT void s_set_fix_integer_scan(s_int *value);
S_EXPORT_VAR s_int fix_integer_scan;

/* A number field of the mode (integer, single, numeric); with a separator
 * pointer the field ends at its separator (0: at white space). */
S_EXPORT int num_fld(char *text, void *value, const int *sepp, long mode, struct s_evaluator *ev);
/* The exact integer parser: optional sign and digits, overflow refused. */
S_EXPORT int int_fld(char *text, s_int *value, const int *sepp, struct s_evaluator *ev);
S_EXPORT int na_fld(char *text, void *value, long mode, struct s_evaluator *ev);
S_EXPORT int int_na_fld(char *text, s_int *value, struct s_evaluator *ev);
S_EXPORT int inf_fld(char *text, void *value, long mode, struct s_evaluator *ev);
S_EXPORT int na_fld2(char *text, double *value, struct s_evaluator *ev);
S_EXPORT int scan_integer_fld(const char *text, s_int *value);
/* Offset of the field's end (its separator, or white space for 0), or -1. */
S_EXPORT long str_sep(const char *text, int separator);
S_EXPORT void nxt_fld(void);
S_EXPORT char *rd_string(struct s_evaluator *ev);
S_EXPORT [[noreturn]] void bad_fld(long mode, struct s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
