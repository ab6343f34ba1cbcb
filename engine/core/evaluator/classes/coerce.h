/*
 * coerce.h — conversion of an object to a class: along the inheritance
 * path between the two classes, else through the "coerce" generic's
 * methods, prototypes and plain mode coercion; and conversion by any means.
 */
#ifndef VOREL_CORE_EVALUATOR_CLASSES_COERCE_H
#define VOREL_CORE_EVALUATOR_CLASSES_COERCE_H

#include "core/evaluator/classes/class.h"
#include "core/evaluator/evaluator.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A cell of the list of classes a recursive conversion passes through. */
typedef struct s_visited {
  s_class *cls;
  struct s_visited *next;
} s_visited;

S_EXPORT s_object *as_class(s_object *x, s_class *k, int strict);
S_EXPORT s_object *do_as_class(s_object *x, s_class *k, int strict, s_class *from, s_visited *visited,
                               s_evaluator *ev);
S_EXPORT s_object *do_coerce_method(s_object *x, s_class *from, s_class *to, int accept_default,
                                    int fallbacks, s_evaluator *ev);
S_EXPORT void init_coerce(s_evaluator *ev);
S_EXPORT int has_coerce_method(s_class *from, s_class *to, s_evaluator *ev);
/* The chain-of-coerce-methods search: the class to pass through on the way
 * from `from` to `to` (s_ANY_class when there is none), cached per class in
 * its `coerce_table`. */
S_EXPORT s_class *indirect_coerce_class(s_class *from, s_class *to, s_visited *visited, s_evaluator *ev);
S_EXPORT s_class *find_indirect_coerce(s_class *from, s_class *to, s_visited *visited, s_evaluator *ev);
S_EXPORT int has_indirect_coerce(s_class *mid, s_class *to, s_class *from, s_visited *visited,
                                 s_evaluator *ev);
S_EXPORT s_object *do_as_object(s_object *x, s_class *from, s_class *to, int coerce_methods,
                                s_evaluator *ev);
S_EXPORT s_object *doAsObject(s_object *x, s_object *class_name, s_object *coerce_methods);
/* Conversion by any means: slots from a list, the prototype's class, coerce
 * methods; an error when there is none. */
S_EXPORT s_object *do_coerce_any(s_object *x, s_class *from, s_class *to, s_evaluator *ev);
S_EXPORT s_object *s_coerce_any(s_object *x, s_object *y, s_object *spare);
/* The atomic data of an object. */
S_EXPORT s_object *fnd_data(s_object *x, s_evaluator *ev);
S_EXPORT int needs_coerce_for_dispatch(s_class *from, s_class *to, int depth, s_evaluator *ev);
S_EXPORT void DREC(s_visited *visited);
/* Forgets every class's indirect-coercion cache (the coerce generic's
 * table was dropped). */
void clear_coerce_caches(s_evaluator *ev);

extern s_name *coerce_name, *Object_name, *To_name;

#ifdef __cplusplus
}
#endif

#endif
