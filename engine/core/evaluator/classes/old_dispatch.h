/*
 * old_dispatch.h — old-style (class-attribute) methods: UseMethod and
 * NextMethod, the dispatch of internal routines and operator groups on
 * classed arguments, the method cache, the class-specific permanent
 * assignment, and a few small services (frame dump, argument readers,
 * field parsing).
 *
 * An old-style method is an ordinary function named generic.class, found
 * by name along the search list.  The frame that runs a method receives
 * ".Group", ".Generic", ".Method" and ".Class".
 */
#ifndef VOREL_CORE_EVALUATOR_CLASSES_OLD_DISPATCH_H
#define VOREL_CORE_EVALUATOR_CLASSES_OLD_DISPATCH_H

#include "core/evaluator/evaluator.h"
#include "core/memory/names.h"
#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One record of the old-method cache: what a (generic, class) pair chose. */
typedef struct s_old_method {
  s_name *method;            /* the method's name, or NO_OLD_METHOD */
  int group;                 /* 1 when found under the group's name */
  s_object *classes;         /* the ".Class" value to use (permanent) */
  s_object *function;        /* kept function, or null: read again by name */
  s_name_table *f_names;     /* formal table kept with the function */
  unsigned long generation;  /* search-list state the record was made under */
  long position;             /* candidate at which the method was found */
} s_old_method;

/* The internal routine behind UseMethod (_sys_index 0) and NextMethod (1). */
S_EXPORT s_object *S_method(s_object *call, s_object *args, s_evaluator *ev);
/* Drops every cached old-style method. */
S_EXPORT void uncache_all_methods(s_evaluator *ev);
/* Drops the cached methods of the generic named by the first `length`
 * characters of name, then of each shorter prefix ending before a ".". */
S_EXPORT void uncache_some_methods(const char *name, long length, s_evaluator *ev);
/* The number of methods cached for a generic (for checks). */
S_EXPORT long old_methods_cached(const char *generic, s_evaluator *ev);
/* Chooses the method of a generic for a class vector (in/out: the ".Class"
 * value to use); returns its name or null. */
S_EXPORT const char *find_method(const char *generic, const char *group, s_object **classes,
                                 int *group_flag, s_evaluator *ev);
/* Runs a method in a new frame with the staged method variables. */
S_EXPORT s_object *method_eval(s_object *call, s_object *method, s_object *args, s_object *inner,
                               s_evaluator *ev);
/* Dispatch of an internal routine on classed arguments; null: run the routine. */
S_EXPORT s_object *do_intern_method(s_object *call, s_object *args, void *routine,
                                    s_object *function, const char *name, s_object *inner,
                                    s_evaluator *ev);
/* True when an earlier search of the internal routine's methods for an
 * argument first of the same class found none, and nothing since can have
 * given it one (see do_intern_method): do_intern_method would give null.
 * False when that is not known. */
S_EXPORT bool no_internal_method_known(void *routine, s_object *call, s_object *first, const char *name,
                                       s_evaluator *ev);
/* Class-specific permanent assignment; null when no method applies. */
S_EXPORT s_object *do_put_method(s_name *name, s_object *value, s_evaluator *ev);
/* The method that would be chosen for a generic and a class vector. */
S_EXPORT s_object *s_old_method_class(s_object *generic, s_object *classes);
/* The old-style class vector of an object, NULL for a basic class. */
S_EXPORT s_object *s_old_class(s_object *x);
/* Exchanges the given value with the copy_autoprint switch. */
S_EXPORT void S_set_copy_autoprint(s_int *value);
/* The expression evaluated in the current frame. */
S_EXPORT s_object *get_old_arg(s_object *expr, s_evaluator *ev);
S_EXPORT int is_arg_missing(s_object *obj);
/* Parses count texts as numbers; *all_numeric 0 at the first failure. */
S_EXPORT void numeric_field(char **texts, long count, double *values, long *all_numeric);
/* Debugging dumps of an evaluation frame. */
S_EXPORT void DFRAME(long frame);
S_EXPORT s_object *s_debug_frame(s_object *frame);

#ifdef __cplusplus
}

/* The old-style method of a built-in replacement (group "Replace") for a
 * classed object; `values` holds the object, the evaluated further
 * arguments and the value, `call` the replacement call whose tags they
 * take.  Returns the method's result, or null when none applies. */
s_object *old_replace_method(s_object *values, s_object *call, s_name *replacement, s_evaluator *ev);

struct compiled_guard;
/* The value of a call of a generic whose body is UseMethod("name") alone,
 * its method run compiled without a frame for either: for a call whose
 * actuals are constants or names holding values (nothing to evaluate), a
 * method found as UseMethod would find it, with the generic's formals, and
 * compilable.  Null when it does not apply: the ordinary call then runs
 * (with compiled evaluation off when `guard` was activated). */
s_object *fast_use_method(s_object *call, s_object *gen, s_object *body, compiled_guard &guard, s_evaluator *ev);
/* The values of a call's actuals in the order of fun's formals, when
 * every formal is plain (no default, no "..."), each is given once by
 * position or by its whole name, and each actual is a constant or a name
 * holding a value; false otherwise. */
bool dispatch_actuals(s_object *call, s_object *fun, s_object **values, s_evaluator *ev);
/* The method UseMethod(g) would run from a generic of `nformals` plain
 * formals, its first argument `obj` (null for a value of a basic class),
 * called from the current frame: a function of as many formals, found
 * past the caller's locals; its name in *mname.  Null when none is, or
 * the search cannot be made without the generic's frame. */
s_object *old_method_in_reach(s_name *g, s_object *obj, long nformals, s_name **mname, s_evaluator *ev);
/* 1 for a generic's body UseMethod("g"), 2 for standardGeneric("g"), each
 * the library's function as the generic's frame finds it, with the
 * generic's name interned in *gname; 0 otherwise. */
int dispatch_body_kind(s_object *body, s_name **gname, s_evaluator *ev);
#endif

#endif
