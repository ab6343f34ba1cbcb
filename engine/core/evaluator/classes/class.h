/*
 * class.h — class records and the table of all classes.
 *
 * Every value points to an `s_class` record: one permanent record per class
 * name, found through the name table All_classes, with a small integer
 * index for indexed classes (1 "ANY", 2 "UNSET", 3 "VIRTUAL", 4 "UNKNOWN",
 * 5 "GENERIC", 6 "missing", 7 "CLASS", then the classes made at start-up).
 * This file holds the records and their creation; reading definitions from
 * meta databases comes with the class system proper.
 */
#ifndef VOREL_CORE_EVALUATOR_CLASSES_CLASS_H
#define VOREL_CORE_EVALUATOR_CLASSES_CLASS_H

#include "core/memory/index_table.h"
#include "core/memory/names.h"
#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct s_class {
  char *name;                    /* the class name (interned text once names exist) */
  int name_length;
  char *meta_name;               /* "C#" + name once the definition was looked for */
  int index;                     /* 1-based class index; 0 when none */
  s_name_table *slots_table;     /* slot name to 1-based position */
  int nslots;
  struct s_class **slot_classes;
  s_object *slot_names;
  s_object *prototype;           /* non-null exactly when a definition was found */
  s_index contains;              /* first inheritance path record, 0 when none */
  s_object *validity;
  s_object *access;
  s_object *vec;                 /* character vector holding the name */
  int database;                  /* meta database of the definition; -1 none */
  unsigned char Virtual;
  unsigned char complete;
  unsigned char Verify;
  s_index_table *coerce_table;
} s_class;

/* Finds or makes the record of a class name; with `want_index`, gives it the
 * next class index when it has none. */
S_EXPORT s_class *make_s_class(const char *name, int want_index, struct s_evaluator *ev);
/* The record of a name, or null. */
S_EXPORT s_class *get_s_class(const char *name, struct s_evaluator *ev);
/* Creates the built-in classes in their fixed order. */
S_EXPORT void classes_init(struct s_evaluator *ev);
/* Makes the provisional record of the class "name" (s_name_class). */
S_EXPORT void init_name_class(void);

extern s_name_table *All_classes;
extern s_class **Classes_structs;     /* by class index - 1 */
extern long nClassesDefined;
extern long max_class_structs;
extern long path_table_multiplier;
extern s_class s_name_class;          /* class of every interned name */
extern s_class *s_common_class;       /* "COMMON": the class of the header template */
extern s_class *s_ANY_class;
extern s_class *s_virtual_class;
extern s_class *s_CLASS_class;
extern s_class *bltin_classes[7];
extern s_class *s_list_class;
extern s_class *s_structure_class;
extern s_class *s_named_class;
extern s_class *s_replace_class;      /* the class of a replacement frame */

#ifdef __cplusplus
}
#endif

#endif
