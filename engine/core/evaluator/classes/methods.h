/*
 * methods.h — method tables of signature generics and the selection of a
 * method for the classes of a call's signature arguments.
 *
 * A generic's methods live in meta databases as "M#" objects; the first use
 * of the generic builds one `mtable` from all of them (the first database
 * on the search list winning for the same signature).  A signature's key is
 * its class indices read as a number in base `radix`; the index table maps
 * a key to its entry number times two, plus one when the entry was reached
 * by inheritance and cached under that key.
 */
#ifndef VOREL_CORE_EVALUATOR_CLASSES_METHODS_H
#define VOREL_CORE_EVALUATOR_CLASSES_METHODS_H

#include "core/evaluator/classes/class.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/index_table.h"
#include "core/memory/names.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct mtable {
  s_index_table *table;            /* key -> entry * 2 + inherited bit */
  s_object **methods;              /* body of each entry (index 0 unused) */
  s_name_table **name_tables;      /* each method's argument-name table, or null */
  long *db_ids;                    /* database that supplied each entry */
  int *positions;                  /* position within its database's definitions */
  s_object **signatures;           /* class names of each entry, or null */
  long *keys;                      /* key each entry was defined under */
  int count;                       /* entries; 1 is the default; 0: no methods */
  int allocated;                   /* capacity of the entry arrays */
  int *arg_positions;              /* 1-based formal positions of the signature args */
  s_name **arg_names;              /* names of the signature arguments */
  int nargs;
  int radix;                       /* nClassesDefined + 1 when (re)built */
  char *meta_name;                 /* "M#" + generic name */
  s_name *generic_name;
  s_object *generic_name_vec;      /* character vector, assigned to .Generic */
  s_name *group;                   /* group generic; the empty name when none */
  s_object *generic_function;
  s_name_table *generic_names_table;
  int standard_dispatch;           /* body is .Call("S_c_use_method", ...) */
  s_object *body;
  int storage_frame;
  /* The "M#" objects the table was built from, per meta database visited,
   * so that a later change to any of them drops the table. */
  long nsources;
  long *source_dbs;
  s_object **source_objs;
  /* The count of stored "M#" objects when the table was built: an object
   * read back at the address of the one it replaced is still a change. */
  unsigned long built_stamp;
} mtable;

/* Switches reached from S code: old value out, a negative new value keeps. */
extern long can_store_flag;
extern long use_needs_coerce_for_dispatch;

S_EXPORT mtable *get_generic(s_name *name, s_evaluator *ev);
/* A database object named "M#" plus a generic's name was stored or
 * removed: the generic's table is built again when next used. */
void note_methods_object_changed(const char *name);
S_EXPORT s_object *mtable_function(mtable *table);
S_EXPORT s_object *is_generic(s_object *name);
/* The generic-function table on attach and detach of meta-data databases:
 * the method tables of the names are deleted (rebuilt on next use), names
 * no database defines methods for any more leave the table. */
S_EXPORT s_object *set_generics(s_object *names, s_evaluator *ev);
S_EXPORT void unset_generics(s_object *names, long slot, s_evaluator *ev);
S_EXPORT s_object *s_unset_generics(s_object *names, s_object *where);
S_EXPORT void reset_generic(s_object *names);
S_EXPORT void delete_mtable(s_name *name, s_evaluator *ev);
/* The members of a group generic (an element of ".GroupsList"), or null. */
S_EXPORT s_object *group_generic_members(s_name *name, s_evaluator *ev);
S_EXPORT void clear_coerce_tables(s_evaluator *ev);
/* Attach (1) and detach (0) work for a meta-data database slot. */
S_EXPORT void db_adjust_methods(long slot, int attaching, s_evaluator *ev);
S_EXPORT void set_groups_list(s_evaluator *ev);
S_EXPORT void set_genericsCleanup(void);
/* True for a function that dispatches (calls standardGeneric): a generic. */
S_EXPORT int is_generic_definition(s_object *fun);
S_EXPORT long mtable_key(const int *classes, int count, mtable *t, int rebuild, s_evaluator *ev);
S_EXPORT int locate_in_mtable(long key, mtable *t, int accept_cached, s_evaluator *ev);
S_EXPORT int locate_method_signature(s_class **classes, int count, s_object **objects, mtable **t,
                                    int *scratch, s_evaluator *ev);
S_EXPORT s_object *method_body_signature(s_class **classes, int count, s_object **objects,
                                         mtable **t, s_name_table **names, s_evaluator *ev);
S_EXPORT s_object *method_def_signature(s_class **classes, int count, s_object **objects,
                                        mtable *t, int want_method, s_evaluator *ev);
S_EXPORT s_object *method_sig_signature(s_class **classes, int count, s_object **objects,
                                        mtable *t, s_evaluator *ev);
S_EXPORT s_object *find_default_method(mtable *t, s_name_table **names);
/* 1 when running the method of signature key for the objects would coerce
 * one of them to the signature's class (as the method's frame gets them). */
S_EXPORT int key_needs_coerce(mtable *t, long key, s_object *const *objects, int count, s_evaluator *ev);
S_EXPORT s_object *s_c_mtable_summary(s_object *name);
S_EXPORT s_object *do_f_to_gen(s_name *name, s_object *fun, s_object *name_vec, s_evaluator *ev);
S_EXPORT s_object *s_c_f_to_gen(s_object *name, s_object *definition);
S_EXPORT s_object *do_method_tables(void);
S_EXPORT void S_set_can_store_flag(s_int *value);
S_EXPORT void s_set_use_needs_coerce_for_dispatch(s_int *value);
/* get_group for a character value, as a character vector of length 1. */
S_EXPORT s_object *s_c_get_group(s_object *name);

/* The "coerce" generic's table (null until first needed) and the key of
 * the signature ("CLASS", "CLASS"). */
extern mtable *coerce_gen;
extern long self_coerce_key;

#ifdef __cplusplus
}
#endif

#endif
