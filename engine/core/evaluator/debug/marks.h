/*
 * marks.h — the inspect debugger's marks and loop tables.
 *
 * Marks are places in functions where evaluation must halt, keyed by the
 * function name and located by an index (the path of element numbers from
 * the function body to the expression); they are numbered for the user in
 * the order they are made.  Loop entries count how deeply loops are nested
 * in each active function frame.  Both are hash tables of 256 chains.
 */
#ifndef VOREL_CORE_EVALUATOR_DEBUG_MARKS_H
#define VOREL_CORE_EVALUATOR_DEBUG_MARKS_H

#include "core/evaluator/evaluator.h"

#ifdef __cplusplus
extern "C" {
#endif

S_EXPORT int S_dbg_marks_drvr(int op, const char *fname, long len, const long *vals);
S_EXPORT int S_dbg_loops_drvr(int op, const char *fname, long nframe);

/* .C entry points for the S side. */
S_EXPORT void S_dbg_del_fun_marks(char **fname);
S_EXPORT void S_dbg_fun_mark(char **fname, s_int *index, s_int *index_len, s_int *op);
S_EXPORT void S_dbg_fun_has_marks(char **fname, s_int *has);
S_EXPORT void S_dbg_get_marks(s_int *mark_no, char **fname, s_int **ix_vec, s_int *ix_len, s_int *code);
S_EXPORT s_object *call_S_dbg_get_marks(s_object *mark_no, s_object *fname, s_object *ix_vec, s_object *code);

/* The hashes of the two tables. */
int hash_name_only(const char *name);
int hash_name_nframe(const char *name, long nframe);

#ifdef __cplusplus
}
#endif

#endif
