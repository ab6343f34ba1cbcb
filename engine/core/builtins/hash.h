/*
 * hash.h — hashing of vector elements into chained bucket tables, the
 * service behind match, duplicated and unique names.
 */
#ifndef VOREL_CORE_BUILTINS_HASH_H
#define VOREL_CORE_BUILTINS_HASH_H

#include "core/memory/object.h"

#ifndef S_EXPORT_VAR
#define S_EXPORT_VAR extern __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One chain cell: the element (or row number), its value, the next cell;
 * then, for lookups that need not read the element, its key bits (the
 * value of an integer, the pattern of a single or double with both zeros
 * alike, the hash of a text or row). */
typedef struct s_hash_cell {
  const void *element;
  s_index value;
  struct s_hash_cell *next;
  uint64_t key_bits;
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

/* The entry of the last successful lookup. */
S_EXPORT_VAR s_hash_cell *plast;
/* The hash of a key (for rows, key is the row number and x_columns the
 * columns) and the equality of two keys. */
S_EXPORT uint64_t hash_function(const void *key, long mode, s_object *x_columns);
S_EXPORT int find_any(const void *a, const void *b, long mode, s_object *x_columns,
                      s_object *table_columns);
/* Character tables: entries hold the address of the string slot.  do_hash
 * looks a text up, caching its hash in *hash_cache (negative: not yet). */
S_EXPORT int do_hash(const char *string, s_hash_cell **entry_out, long *hash_cache,
                     s_hash_cell **table, long tlen, const void **key_out);
/* Removes a text (absent texts are ignored; gives 1 when one was removed). */
S_EXPORT int un_hash(const char *string, long mode, s_hash_cell **table, long tlen,
                     struct s_evaluator *ev);
/* Statistics and chains on standard error. */
S_EXPORT void hash_dump(s_hash_cell **table, long tlen, int strings);

#ifdef __cplusplus
}
#endif

#endif
