/*
 * names.h — interned names and name tables.
 *
 * One text has exactly one name record, made once and never moved; names
 * compare by pointer.  A name is a whole object header of mode 257 (class
 * s_name_class, frame cons_frame) followed by its text; its first four
 * words are seen as `s_name`.  Names are cut from chunks of header-sized
 * cells on the checked heap.
 *
 * Name tables are open-addressing tables keyed by names: a prime number of
 * slots (at least 17), probing by half the table length, removed slots
 * marked so later probes pass over them.  `charmash` is the string hash of
 * every hash table of the engine and `nprime` its length rule.
 */
#ifndef VOREL_CORE_MEMORY_NAMES_H
#define VOREL_CORE_MEMORY_NAMES_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The interned name record: a view of the first four words of its header. */
typedef struct s_name {
  const char *text;          /* the text; the header's data pointer */
  long probe;                /* charmash of the text; the header's nalloc */
  struct s_class *name_class; /* always s_name_class */
  long dummy_length;         /* always 1 */
} s_name;

typedef struct s_name_hash_struct {
  s_name *string;  /* null: never used; for_unhash_marker: removed; else the name */
  s_index value;
} s_name_hash_struct;

typedef long MUTEX;

typedef struct s_name_table {
  s_name_hash_struct *table;
  long tlen;          /* slots */
  long entries;       /* occupied slots */
  double open_ratio;  /* grows when (entries + 1) * open_ratio > tlen */
  long storage_frame; /* -2: the checked heap; else a storage frame */
  long unhashed;      /* slots holding the removed marker */
  MUTEX lock;
} s_name_table;

/* Names. */
S_EXPORT s_name *make_name(const char *text, struct s_evaluator *ev);
S_EXPORT s_name *make_name_p(const char *text, long probe, struct s_evaluator *ev);
S_EXPORT s_name *as_s_name(const void *pointer);
S_EXPORT void init_name_maker(s_object *prototype, struct s_evaluator *ev);
S_EXPORT s_name *get_unhashedMarker(void);
/* The lowest start and highest end of the chunks that hold names. */
extern __attribute__((visibility("hidden"))) uintptr_t s_name_min, s_name_max;
/* True when the address lies in the chunks that hold names. */
static inline int s_is_name_storage(const void *p) {
  uintptr_t a = (uintptr_t)p;
  return a >= s_name_min && a < s_name_max;
}

/* Name tables. */
/* A count raised whenever a name table is made, a name enters or leaves
 * one, a table is cleared, freed or rebuilt.  A table whose address and
 * count are unchanged has gained and lost no name since: a name it lacked
 * then it still lacks, a name it held is still at the same slot. */
extern __attribute__((visibility("hidden"))) unsigned long s_name_tables_generation;
S_EXPORT unsigned long name_tables_generation(void);
S_EXPORT s_name_table *name_table_alloc(long size, long storage_frame, struct s_evaluator *ev,
                                        double open_ratio);
S_EXPORT s_index name_lookup(const s_name *name, const s_name_table *table, int *position);
S_EXPORT s_index Name_lookup(const s_name *name, const s_name_table *table, int *position);
/* name_lookup without a position, inline for the evaluator's hot paths: the
 * look-up settles at the first slot holding the name or never used (removed
 * markers on the way are passed over). */
static inline s_index s_name_slot(const s_name *name, const s_name_table *t) {
  if (!t) return 0;
  /* A table has slots (tlen > 0) exactly while it has its slot array; the
   * probes of an empty one end at a slot never used, or back at the start. */
  long tlen = t->tlen;
  if (tlen <= 0) return 0;
  const s_name_hash_struct *tab = t->table;
  long start = (long)((unsigned long)name->probe % (unsigned long)tlen), i = start;
  /* the first slot settles most look-ups */
  if (tab[i].string == name) return tab[i].value;
  if (!tab[i].string) return 0;
  long step = tlen / 2 ? tlen / 2 : 1;
  for (;;) {
    i += step;
    if (i >= tlen) i -= tlen;
    if (i == start) return 0;
    const s_name_hash_struct *e = &tab[i];
    if (e->string == name) return e->value;
    if (!e->string) return 0;
  }
}
S_EXPORT s_index text_lookup(const char *text, long *probe, const s_name_table *table,
                             int *position, struct s_evaluator *ev);
S_EXPORT void name_enter(s_name *name, s_name_table *table, int position, s_index value,
                         struct s_evaluator *ev);
S_EXPORT void Name_enter(s_name *name, s_name_table *table, int position, s_index value,
                         struct s_evaluator *ev);
S_EXPORT int name_unhash(s_name *name, s_name_table *table, struct s_evaluator *ev);
S_EXPORT int Name_unhash(s_name *name, s_name_table *table, struct s_evaluator *ev);
S_EXPORT int name_table_expand(s_name_table *table, struct s_evaluator *ev);
S_EXPORT s_index name_table_walk(s_name_table *table, long *position, s_name **name,
                                 s_index *value, struct s_evaluator *ev);
S_EXPORT s_name *name_table_next(s_name_table *table, long *position);
S_EXPORT s_object *name_table_strings(s_name_table *table, int by_value, struct s_evaluator *ev);
S_EXPORT long name_table_entries(const s_name_table *table);
S_EXPORT s_name_table *name_table_copy(s_name_table *table, struct s_evaluator *ev);
S_EXPORT void name_table_clear(s_name_table *table);
S_EXPORT void name_table_free(s_name_table *table, struct s_evaluator *ev);
S_EXPORT void name_tableDelete(s_name_table *table, struct s_evaluator *ev);
S_EXPORT void check_name_table(s_name_table *table, struct s_evaluator *ev);
S_EXPORT void DNAME_TABLE(s_name_table *table);

/* Hashing and lengths. */
S_EXPORT long charmash(const char *text);
S_EXPORT void nprime(long *n);

/* The length an open-addressing table of `tlen` slots should be rebuilt at
 * before one more entry goes in: twice as long (a prime, at least 17) when
 * the open ratio would be exceeded, the same length when more than a quarter
 * of the slots hold removed keys, else 0 (no rebuild needed). */
long table_rebuild_length(long entries, double open_ratio, long tlen, long unhashed);
S_EXPORT long good_table_length(s_name **names, long count, long bound, int *collisions,
                                struct s_evaluator *ev);
S_EXPORT long good_index_table_length(const s_index *keys, long count, long bound,
                                      int *collisions, struct s_evaluator *ev);

/* Routines reached from S code by name. */
S_EXPORT s_object *S_match(s_object *call, s_object *args, struct s_evaluator *ev);
S_EXPORT s_object *S_match_list(s_object *call, s_object *args, struct s_evaluator *ev);
S_EXPORT s_object *S_make_unique(s_object *call, s_object *args, struct s_evaluator *ev);
S_EXPORT s_object *s_next_prime(s_object *x);
S_EXPORT s_object *s_c_probes(s_object *x);

/* Shutdown of the name maker (chunks, work table, heap tables). */
S_EXPORT void name_makerCleanup(void);

/* The name maker's state. */
extern s_name_table *name_table; /* every interned name */
extern s_name *Empty_name;       /* the name of "" */
extern struct s_class s_name_class; /* class of every name */
extern const long primes[];      /* the 150 primes 17..911, then 0 */

#ifdef __cplusplus
}
#endif

#endif
