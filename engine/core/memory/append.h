/*
 * append.h — growing vectors in place, copying strings, and looking through
 * structures at an object's data part.
 */
#ifndef VOREL_CORE_MEMORY_APPEND_H
#define VOREL_CORE_MEMORY_APPEND_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

S_EXPORT s_object *append_data(s_object *h, long pos, long n, const void *src,
                               struct s_evaluator *ev);
/* Elements [from, to) of h's data set to the mode's empty element (NA for
 * numbers, the empty string, NULL or S_void for components). */
void s_fill_empty(s_object *h, long from, long to, struct s_evaluator *ev);
S_EXPORT void copy_strings(char **dst, char **src, long n, struct s_evaluator *ev);
S_EXPORT void S_copy_strings(s_object *to, s_object *from, struct s_evaluator *ev);
S_EXPORT void S_remove_strings(char *first, struct s_evaluator *ev);
S_EXPORT char *c_s_cpy(const char *text, struct s_evaluator *ev);
S_EXPORT int name_eq(const char *a, const char *b);
S_EXPORT long Data_mode(s_object *h, struct s_evaluator *ev);
S_EXPORT long Data_length(s_object *h, struct s_evaluator *ev);
S_EXPORT int s_check_data(s_object *h, int code, struct s_evaluator *ev);
S_EXPORT void rec_check(s_object *h, const char *label, struct s_evaluator *ev);
S_EXPORT s_object *coeves(s_object *h, long mode, int flag1, int flag2, s_object **out,
                          struct s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
