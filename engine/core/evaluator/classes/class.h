/*
 * class.h — class records and the table of all classes.
 *
 * Every value points to an `s_class` record: one permanent record per class
 * name, found through the name table All_classes, with a small integer
 * index for indexed classes (1 "ANY", 2 "UNSET", 3 "VIRTUAL", 4 "UNKNOWN",
 * 5 "GENERIC", 6 "missing", 7 "CLASS", then the classes made at start-up).
 * A class's definition (its representation) is an object "C#name" in a
 * meta database; it is read on first use into the record: slot table,
 * slot classes, prototype, validity function and inheritance paths
 * (paths.h).  Old-style classes keep their inheritance as a character
 * vector (the class followed by its superclasses), registered per class
 * index in oldInheritance and oldAsChar.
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

/* The record of a name with an index and its definition read. */
S_EXPORT s_class *make_class_and_rep(const char *name);
/* Reads the definition of a class from the meta databases: 1 when found. */
S_EXPORT int find_class_rep(s_class *cls);
/* The old-style fallback: "COld#" objects along the search list. */
S_EXPORT void find_old_class(s_class *cls);
S_EXPORT s_object *make_class_as_char(s_class *cls);
/* The old-style class vector of a class, else its one-name vector. */
S_EXPORT s_object *old_is_classes(s_class *cls);
/* The null-terminated old-style superclasses of a class index, or null. */
S_EXPORT s_class **get_old_inheritance(long index);
/* Registers an old-style class vector (class, then superclasses). */
S_EXPORT void do_old_classes(s_object *classes);
S_EXPORT s_object *all_classes(s_object *attribute);
S_EXPORT void s_modernize_class(s_object *x);
S_EXPORT void infer_structure_class(s_object *x);
S_EXPORT s_object *make_old(s_object *x);
S_EXPORT s_object *metaGet0(const char *name);
S_EXPORT void D_C(void);
S_EXPORT void classes_init2(struct s_evaluator *ev);
/* Reached from S code. */
S_EXPORT s_object *s_find_class(s_object *name);
S_EXPORT s_object *s_get_classes_def(void);
S_EXPORT s_object *get_class_def(s_object *name);
S_EXPORT s_object *s_unset_class(s_object *names);
/* Forgets the definitions of the named classes, to be read again from the
 * search list on next use. */
S_EXPORT void forget_classes(s_object *names, struct s_evaluator *ev);
/* Conversion of an object to a class (the coercion layer); null on failure. */
S_EXPORT s_object *as_class(s_object *x, s_class *cls, int strict) __attribute__((weak));
/* as_class when the coercion layer is present; else inclusion along a path
 * and plain mode coercion to basic classes. */
s_object *s_as_class(s_object *x, s_class *cls, int strict);

extern s_class ***oldInheritance;     /* by class index - 1 */
extern s_object **oldAsChar;          /* by class index - 1 */
extern s_object *Classes_vector;      /* names by class index */
extern int Classes_unset;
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
