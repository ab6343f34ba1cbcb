/*
 * index_table.h — word-keyed hash tables and the name tables of frames.
 *
 * An index table maps one machine-word key (an address, a frame or database
 * number, any non-zero integer) to a non-zero word value, by open addressing
 * over a prime number of slots, probing by half the length.  Key 0 marks an
 * empty slot and the largest signed 64-bit value a removed one, so neither
 * can be a key; a value of 0 means "absent" to callers.
 *
 * Each storage frame may have a name table mapping the names bound in it to
 * their 1-based slots in the frame object's list, and a table of its memory
 * maps.
 */
#ifndef VOREL_CORE_MEMORY_INDEX_TABLE_H
#define VOREL_CORE_MEMORY_INDEX_TABLE_H

#include "core/memory/names.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum s_hash_state { VIRGIN = 0, OCCUPIED = 1, AVAILABLE = 2 } s_hash_state;

typedef struct s_index_hash {
  s_index key;
  s_index value;
  s_hash_state state;
} s_index_hash;

typedef struct s_index_table {
  s_index_hash *table;
  long tlen;
  long entries;
  double open_ratio;
  long storage_frame; /* -2: the process heap; else a storage frame */
  long unhashed;
  MUTEX lock;
} s_index_table;

#define S_INDEX_REMOVED_KEY ((s_index)0x7fffffffffffffffUL)

typedef int (*s_index_predicate)(s_index value, s_index key, void *extra, void *predicate);

S_EXPORT s_index_table *index_table_alloc(long size, long storage_frame, struct s_evaluator *ev,
                                          double open_ratio);
S_EXPORT void index_enter(s_index key, s_index_table *table, int hint, s_index value,
                          struct s_evaluator *ev);
S_EXPORT void Index_enter(s_index key, s_index_table *table, int hint, s_index value,
                          struct s_evaluator *ev);
S_EXPORT int index_unhash(s_index key, s_index_table *table, struct s_evaluator *ev);
S_EXPORT int Index_unhash(s_index key, s_index_table *table, struct s_evaluator *ev);
S_EXPORT s_index index_lookup(s_index key, const s_index_table *table, int *slot);
S_EXPORT s_index Index_lookup(s_index key, const s_index_table *table, int *slot,
                              struct s_evaluator *ev);
S_EXPORT s_index index_lookup_f(s_index key, const s_index_table *table, int *slot,
                                s_index_predicate predicate, void *extra);
S_EXPORT s_index index_table_walk(s_index_table *table, long *cursor, s_index *key,
                                  s_index *value);
S_EXPORT int index_table_expand(s_index_table *table, struct s_evaluator *ev);
S_EXPORT void index_table_free(s_index_table *table, struct s_evaluator *ev);
S_EXPORT s_object *index_table_summary(s_index_table *table, struct s_evaluator *ev);
S_EXPORT void DINDEX_TABLE(s_index_table *table);
S_EXPORT void index_tableDelete(s_index_table *table, struct s_evaluator *ev);

/* Frame name tables and map tables. */
S_EXPORT s_name_table *frame_table(long frame, struct s_evaluator *ev);
S_EXPORT s_name_table *make_frame_table(long frame, struct s_evaluator *ev);
S_EXPORT s_name_table *make_db_table(long size, long frame, struct s_evaluator *ev,
                                     double open_ratio);
S_EXPORT s_object *frame_lookup(s_name *name, long frame, struct s_evaluator *ev);
S_EXPORT s_object *frame_object(long frame, int names_only, struct s_evaluator *ev);
S_EXPORT s_object *s_table_to_object(s_name_table *table, int names_only, s_object *frame_object,
                                     struct s_evaluator *ev);
S_EXPORT s_object *s_c_frame_names(s_object *frame, s_object *code);
S_EXPORT s_index_table *get_frame_map(long frame, struct s_evaluator *ev);
S_EXPORT void set_frame_map(long frame, s_index_table *table, struct s_evaluator *ev);

extern s_name *Dot_frame_attrs; /* the frame's own attribute entry, never listed */

#ifdef __cplusplus
}
#endif

#endif
