/*
 * hash.h — hashing of vector elements into chained bucket tables, the
 * service behind match, duplicated and unique names.
 */
#ifndef VOREL_CORE_BUILTINS_HASH_H
#define VOREL_CORE_BUILTINS_HASH_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One chain cell: the element (or row number), its value, the next cell. */
typedef struct s_hash_cell {
  const void *element;
  s_index value;
  struct s_hash_cell *next;
} s_hash_cell;

/* Non-zero when an equal element is already entered (its value then goes
 * to value_out); the element's bucket goes to bucket_out. */
S_EXPORT int S_hash(const void *element, long mode, s_index *value_out, s_index *bucket_out,
                    s_hash_cell **buckets, long nbuckets);
/* Enters the element with the value (replacing the value of an equal one). */
S_EXPORT void hash_enter(const void *element, long mode, s_index value, long bucket,
                         s_hash_cell **buckets, long nbuckets);
/* The same for row `row` of a list of columns; `entered` is the list whose
 * rows are in the table. */
S_EXPORT int S_hash_ex(long row, long mode, s_index *value_out, s_index *bucket_out,
                       s_hash_cell **buckets, long nbuckets, s_object *list, s_object *entered);
S_EXPORT void hash_enter_ex(long row, long mode, s_index value, long bucket,
                            s_hash_cell **buckets, long nbuckets, s_object *list,
                            s_object *entered);

#ifdef __cplusplus
}
#endif

#endif
