/*
 * call_builders.h — call objects built by compiled code that calls S
 * functions, and small object utilities reached from S code: raw data from
 * hexadecimal words, the table of engine record sizes, the identity test of
 * two objects, reading a text as a logical value and the generalised
 * transpose of an array's data.
 *
 * Sources: call_builders.cpp and object_utilities.cpp.
 */
#ifndef VOREL_CORE_BUILTINS_CALL_BUILDERS_H
#define VOREL_CORE_BUILTINS_CALL_BUILDERS_H

#include "core/builtins/lists.h"
#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

struct s_evaluator;

/* The builders take no evaluator (they use the current one), like the
 * one- and two-argument forms the evaluator already calls. */
S_EXPORT s_object *NO_NAME(s_object *x, struct s_evaluator *ev);
S_EXPORT s_object *CALL_0(const char *fname);
S_EXPORT s_object *CALL_3(const char *fname, s_object *a1, s_object *a2, s_object *a3);
S_EXPORT s_object *CALL_4(const char *fname, s_object *a1, s_object *a2, s_object *a3, s_object *a4);
S_EXPORT s_object *CALL_0_F(s_object *fun);
S_EXPORT s_object *CALL_1_F(s_object *fun, s_object *a1);
S_EXPORT s_object *CALL_2_F(s_object *fun, s_object *a1, s_object *a2);
S_EXPORT s_object *CALL_3_F(s_object *fun, s_object *a1, s_object *a2, s_object *a3);
S_EXPORT s_object *CALL_4_F(s_object *fun, s_object *a1, s_object *a2, s_object *a3, s_object *a4);
S_EXPORT s_object *ADD_ARG(s_object *call, s_object *arg, const char *name, struct s_evaluator *ev);

S_EXPORT s_object *S_raw_data(s_object *call, s_object *args, struct s_evaluator *ev);
S_EXPORT void store_structure_size(const char *name, long size, struct s_evaluator *ev);
S_EXPORT long get_structure_size(const char *name);
S_EXPORT void init_struct_table(struct s_evaluator *ev);
S_EXPORT s_object *s_c_raw(s_object *spec);
S_EXPORT s_object *s_identical_objects(s_object *a, s_object *b);
S_EXPORT int S_char_to_lgl(const char *text, s_int *value);
S_EXPORT void gt(char *data, s_int *size, s_int *dims, s_int *ndims, s_int *perm);

#ifdef __cplusplus
}
#endif

#endif
