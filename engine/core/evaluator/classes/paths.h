/*
 * paths.h — inheritance paths between classes and the is relation.
 *
 * Every relation "class S extends class T" is one path record in the
 * growable array path_data.  The records of one subclass form a chain
 * (starting at the class's `contains` member, position + 1) sorted by
 * increasing distance; path_table maps the pair key
 * of T and S (the index of T - 1 and the index of S side by side, scrambled
 * one-to-one) to position + 1.
 * Direct paths come from a class's contains list; forward, back and
 * reverse paths are derived from them as definitions are read.
 */
#ifndef VOREL_CORE_EVALUATOR_CLASSES_PATHS_H
#define VOREL_CORE_EVALUATOR_CLASSES_PATHS_H

#include "core/evaluator/classes/class.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct s_path_info {
  s_class *To;         /* the superclass */
  double Dist;         /* distance; negative: declared not to extend To */
  s_object *Test;      /* is-test function, standardIsTest_dummy, or null */
  s_object *Coerce;    /* function converting to To, or null */
  s_object *Replace;   /* function replacing the To part, or null */
  s_class *First;      /* first class stepped through (To for a direct path) */
  s_class *Last;       /* the class that directly extends To on this path */
  int Offset;          /* -1 indirect; else 0-based slot offset of To's slots */
  long next;           /* next record of the chain (0-based), -1 at the end */
} s_path_info;

/* The most path records the store holds.  A class extends every class of
 * its old-style vector after it, so a vector of n new names takes
 * n(n-1)/2 records, each some 230 bytes at the peak with its table slots
 * and the superclass arrays: this bound, about a gigabyte, admits vectors
 * of up to 2896 new names and stops a mistake such as class(x) <- x on a
 * long x with an error, where the tables would otherwise grow until the
 * memory ran out (10^6 names would need some 100 terabytes). */
#define S_MAX_CLASS_PATHS (1L << 22)

extern s_path_info *path_data;
extern long path_data_size;       /* records in use (including freed ones) */
extern long free_path_pos;        /* head of the free list, -1 when empty */
extern s_index_table *path_table;
extern s_object *standardIsTest_dummy;
extern long used_is_test;
extern long is_obj_shortcut;
extern long warn_if_class_unknown;

/* The record at position + 1 (as find_path and `contains` give it). */
S_EXPORT s_path_info *path_at(s_index pos1);
S_EXPORT void add_contained_paths(s_class *cls, s_object *contains, long frame,
                                  struct s_evaluator *ev);
S_EXPORT void unset_paths(s_class *cls, s_index first);
/* How many more path records the store can take. */
S_EXPORT long s_class_paths_room(void);
S_EXPORT s_index find_path(s_class *sub, s_class *super);
S_EXPORT int inherits_directly(s_class *sub, s_class *super);
S_EXPORT int really_contains(s_class *cls, s_class *super);
S_EXPORT s_index classes_index(const char *sub, const char *super);
S_EXPORT int isClassIndex(int sub, int super, int undecided, s_index *path);
S_EXPORT int isObjectIndex(s_object *x, int index, s_class *from);
S_EXPORT s_object *checkIsObject(s_object *x, s_object *name);
S_EXPORT s_object *S_c_is(s_object *c1, s_object *c2, s_object *undecided);
S_EXPORT s_object *S_c_isObject(s_object *x, s_object *name);
S_EXPORT s_object *S_is(s_object *call, s_object *args, struct s_evaluator *ev);
S_EXPORT s_object *all_is_classes(s_class *cls);
S_EXPORT s_object *get_back_classes(s_class *cls);
S_EXPORT s_object *s_c_from_classes(s_object *name);
S_EXPORT int s_is_parent_of(s_object *a, s_object *b);
S_EXPORT s_class *internal_class(s_class *cls, s_path_info *path);
/* `visited`: a null-terminated array of classes, or null. */
S_EXPORT int class_path_loop(s_class *p, s_class *d, s_class **visited);
S_EXPORT void DPATH(s_class *cls);
S_EXPORT void path_infoCleanup(void);
S_EXPORT void s_set_is_obj_shortcut(s_int *value);
S_EXPORT void s_set_warn_if_class_unknown(s_int *value);

#ifdef __cplusplus
}
#endif

#endif
