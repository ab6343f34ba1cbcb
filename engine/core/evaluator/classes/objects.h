/*
 * objects.h — objects of classes with slots: new objects from prototypes,
 * slot lookup, filling slots from lists, replacing the part of an object
 * that belongs to a superclass, and setting an object's class.
 *
 * An object of a class with slots is a list (a structure for classes that
 * extend "structure") whose elements are its slots in the order of the
 * class's slot table; the elements carry no names of their own.
 */
#ifndef VOREL_CORE_EVALUATOR_CLASSES_OBJECTS_H
#define VOREL_CORE_EVALUATOR_CLASSES_OBJECTS_H

#include "core/evaluator/classes/class.h"

#ifdef __cplusplus
extern "C" {
#endif

S_EXPORT s_object *new_S_object(s_class *cls);
S_EXPORT s_object *do_new_object(s_class *cls, int strict);
S_EXPORT s_object *new_object(s_object *name);
S_EXPORT s_object *boot_class_new(s_class *cls);
S_EXPORT s_object *s_prototype(s_object *name);
/* 1-based position of a slot (name object or string) in x's class, or 0. */
S_EXPORT long find_slot_position(s_object *x, s_object *name);
S_EXPORT long get_slot_offset(s_class *cls, const char *name);
S_EXPORT s_object *get_slot_names(s_object *name);
/* (class name, lenient, then pairs of slot name and long* ended by a null
 * name): stores each slot's 1-based position; the class record. */
S_EXPORT s_class *get_class_slots(const char *name, int lenient, ...);
S_EXPORT s_object *get_dot_data(s_object *x, s_object *slot);
S_EXPORT s_object *set_dot_data(s_object *x, s_object *slot, s_object *value);
S_EXPORT s_object *containedObject(s_object *x, s_object *name, s_object *start, s_object *length);
S_EXPORT void insert_slot_names(s_object *x, s_class *cls);
S_EXPORT s_object *make_slots(s_object *x, s_class *cls, int copy);
S_EXPORT int could_be_slots_list(s_object *x, s_class *cls);
S_EXPORT long x_match(const char *name, char **names, long count);
/* as(x, name) <- value: x with its part of that class replaced. */
S_EXPORT s_object *do_as_gets(s_object *x, s_object *name, s_object *strict, s_object *value);
S_EXPORT s_object *loc_do_as_gets(s_object *x, s_object *name, s_object *strict, s_object *value,
                                  s_class *from);
S_EXPORT s_object *promote_contained_replacement(s_object *x, s_object *value);
S_EXPORT s_object *set_class(s_object *x, s_object *classes, struct s_evaluator *ev);
S_EXPORT s_object *s_set_class_to_class(s_object *x, s_class *cls, struct s_evaluator *ev);
/* slot(object, name) <- value from S code: a changed copy of the object. */
S_EXPORT s_object *S_c_set_slot(s_object *x, s_object *name, s_object *value);

#ifdef __cplusplus
}
#endif

#endif
