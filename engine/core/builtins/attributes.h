/*
 * attributes.h — attributes of values and components by name.
 *
 * A value with attributes is a structure (mode 21): component 1 is the data
 * part, components 2 onward are the attributes in the order they were added,
 * each carrying its (internal) name in its header.  Five attributes are kept
 * under internal names (".Dim", ".Dimnames", ".Tsp", ".Names", ".Label").
 * Names of a plain vector live in a two-component structure of class
 * "named"; dim makes a "matrix" or "array" structure.  The routines here
 * read and write attributes in place, copying data that is shared first.
 *
 * Sources: attributes.cpp (storage, attr, attributes), names_dimnames.cpp,
 * dim_tsp_levels.cpp, class_data.cpp (data part, [[, class routine) and
 * dollar.cpp ($, $<- and the component lookups).  Several of these routines
 * are declared in lists.h, the interface the evaluator calls them through.
 */
#ifndef VOREL_CORE_BUILTINS_ATTRIBUTES_H
#define VOREL_CORE_BUILTINS_ATTRIBUTES_H

#include "core/builtins/lists.h"
#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

struct s_evaluator;

/* Internal and external attribute names (null-terminated tables). */
extern const char *const attr_internal[];
extern const char *const attr_external[];

/* Attribute storage and the attribute entry. */
S_EXPORT const char *attr_name(const char *name);
S_EXPORT const char *attr_name_inv(const char *name);
S_EXPORT s_object *get_attr(s_object *x, const char *name, int exact, struct s_evaluator *ev);
S_EXPORT s_object *set_attrs(s_object *x, s_object *list, struct s_evaluator *ev);
S_EXPORT s_object *for_internal_replace(s_object *value, s_object *x, struct s_evaluator *ev);
/* for_internal_replace of a value that takes the place of `old` in x (the
 * component or attribute there now, or null): where x would take copies of
 * a character value's strings and old holds the same texts in strings of
 * its own, x takes old's strings instead of new copies. */
S_EXPORT s_object *for_internal_replace_over(s_object *value, s_object *x, s_object *old,
                                             struct s_evaluator *ev);
/* A character value whose strings lie packed in a removable block (a
 * temporary's, dropped after the replacement) as a vector with copies of
 * its own in the current storage frame; any other value as it is. */
S_EXPORT s_object *own_removable_strings(s_object *value, struct s_evaluator *ev);
S_EXPORT s_object *replacement_structure(long n, s_object *x, struct s_class *cls,
                                         struct s_evaluator *ev);
S_EXPORT void as_vector_class(s_object *x, struct s_evaluator *ev);
S_EXPORT void del_comp(s_object *x, long i, struct s_evaluator *ev);
S_EXPORT s_object *S_RCOMPAT_getAttrib(s_object *x, const char *name, struct s_evaluator *ev);
S_EXPORT s_object *S_RCOMPAT_setAttrib(s_object *x, const char *name, s_object *value,
                                       struct s_evaluator *ev);
S_EXPORT s_object *S_RCOMPAT_mkString(const char *text, struct s_evaluator *ev);

/* Names and dimnames. */
S_EXPORT s_object *get_list_names(s_object *x, int *has_names_component, struct s_evaluator *ev);
S_EXPORT int has_names(s_object *x, struct s_evaluator *ev);
S_EXPORT s_object *set_names(s_object *x, s_object *value, struct s_evaluator *ev);
S_EXPORT s_object *old_set_names(s_object *x, s_object *value, struct s_evaluator *ev);
S_EXPORT void clear_internal_names(s_object *x, struct s_evaluator *ev);
S_EXPORT s_object *get_dimnames(s_object *x, struct s_evaluator *ev);
S_EXPORT s_object *set_dimnames(s_object *x, s_object *value, struct s_evaluator *ev);
/* The consistency check of dimnames against dim: null when they fit, else the
 * problem text.  (Not exported under its own name: the old-S bridge exports
 * a routine of that name.) */
S_EXPORT const char *dimnames_problem(s_object *x, s_object *dimnames, int array_layout,
                                  struct s_evaluator *ev);
S_EXPORT s_object *get_dimnames_el(s_object *x, long i, struct s_evaluator *ev);

/* Dim, tsp, levels, mode and length. */
S_EXPORT s_object *get_dim(s_object *x, struct s_evaluator *ev);
S_EXPORT s_object *set_dim(s_object *x, s_object *value, struct s_evaluator *ev);
S_EXPORT s_object *get_tsp(s_object *x, struct s_evaluator *ev);
S_EXPORT s_object *set_tsp(s_object *x, s_object *value, struct s_evaluator *ev);
S_EXPORT s_int s_set_fix_23883(s_int *setting);
S_EXPORT s_object *get_levels(s_object *x, struct s_evaluator *ev);
S_EXPORT s_object *set_levels(s_object *x, s_object *value, struct s_evaluator *ev);
S_EXPORT void ok_levels(s_object *codes, long n, struct s_evaluator *ev);
S_EXPORT s_object *get_mode(s_object *x, int storage, struct s_evaluator *ev);
S_EXPORT s_object *set_mode(s_object *x, s_object *value, struct s_evaluator *ev);
S_EXPORT void set_mode2(s_object *x, long mode, const char *text, struct s_evaluator *ev);
S_EXPORT s_object *get_length(s_object *x, struct s_evaluator *ev);
S_EXPORT long get_length2(s_object *x, struct s_evaluator *ev);
S_EXPORT s_object *set_length(s_object *x, s_object *value, struct s_evaluator *ev);
S_EXPORT void set_length1(s_object *x, long n, struct s_evaluator *ev);
S_EXPORT s_object *S_allocArray(long mode, s_object *dims, struct s_evaluator *ev);
S_EXPORT s_object *S_allocMatrix(long mode, long nrow, long ncol, struct s_evaluator *ev);

/* Class, data part and single elements. */
S_EXPORT s_object *old_data_class(s_object *x, struct s_evaluator *ev);
S_EXPORT s_object *element(s_object *x, s_object **subscripts, long count, s_object *value,
                           struct s_evaluator *ev);
S_EXPORT s_object *subtree(s_object *x, s_object *path, s_object *value, struct s_evaluator *ev);
/* The value of the last x[[i]] <- value that element() wrote into the old
 * component's data instead of storing the value's header: that header is
 * then held by nothing the replacement made.  Cleared by the assignment
 * before each replacement. */
extern __attribute__((visibility("hidden"))) s_object *s_overwritten_value;
/* With s_overwritten_value set by a component or attribute that took a
 * header of its own (l$a <- v, attr(x, "a") <- v): that header, which the
 * object holds. */
extern __attribute__((visibility("hidden"))) s_object *s_replacement_header;
/* Writes value's numbers into the component cur of the list data `data`
 * when cur is a plain vector of numbers of value's length and element width
 * that only the list holds; nonzero when it did. */
S_EXPORT int s_overwrite_component(s_object *cur, s_object *data, s_object *value, struct s_evaluator *ev);
S_EXPORT s_object *repl_named_element(s_object *data, long position, s_object *structure,
                                      const char *name, s_object *value, struct s_evaluator *ev);
S_EXPORT void del_comp_and_name(s_object *data, long position, s_object *structure,
                                struct s_evaluator *ev);
S_EXPORT int overlap(s_object *a, s_object *b);

/* Components by name. */
S_EXPORT long old_x_which_comp(const char *name, s_object *x, struct s_evaluator *ev);
S_EXPORT s_object *s_set_comp(s_object *x, const char *name, s_object *value,
                              struct s_evaluator *ev);
S_EXPORT s_object *get_dollar(s_object *x, s_object *name, struct s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
