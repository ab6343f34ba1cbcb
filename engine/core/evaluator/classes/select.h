/*
 * select.h — the entry points of signature dispatch: the routine a standard
 * generic's body calls, the selection of a method for given classes, the
 * evaluation of a method in a new frame, and the frame utilities S code
 * uses around them.  Also the small set of class-system questions the
 * dispatch asks (definition read, superclasses in order, the is tests),
 * answered through the class records and paths.
 */
#ifndef VOREL_CORE_EVALUATOR_CLASSES_SELECT_H
#define VOREL_CORE_EVALUATOR_CLASSES_SELECT_H

#include "core/evaluator/classes/methods.h"

#ifdef __cplusplus
#include <vector>
extern "C" {
#endif

extern long g_cache_m_names_enabled;

S_EXPORT s_object *findMethod(s_name *name, s_object *args, int *matched, s_evaluator *ev);
S_EXPORT void evalArgClasses(int count, const int *positions, s_object *generic, s_class **classes,
                             s_object **objects, s_name **names, s_evaluator *ev);
S_EXPORT void set_f_table(s_name_table *table, s_evaluator *ev);
S_EXPORT s_object *S_c_use_method(s_object *name);
S_EXPORT s_object *S_c_frame_method(s_object *name, s_object *locals, s_object *call);
S_EXPORT s_object *S_c_eval_method_sig(s_object *name, s_object *classes, s_object *locals,
                                       s_object *call);
S_EXPORT s_object *S_c_select_method(s_object *name, s_object *classes, s_object *flag);
S_EXPORT s_object *S_c_select_method_sig(s_object *name, s_object *classes);
S_EXPORT s_object *s_find_this_method(s_object *n, s_object *flag, s_object *deflt);
S_EXPORT s_object *S_c_eval_in_frame(s_object *expr, s_object *locals);
S_EXPORT s_object *S_c_fun_args(s_object *fun, s_object *args);
S_EXPORT void S_set_cache_m_names_enabled(s_int *value);
S_EXPORT void set_use_args_table(s_int *value);

#ifdef __cplusplus
}

struct compiled_guard;
/* The value of a call of a generic `gen` whose body is
 * standardGeneric("name") alone, when the method table holds the method
 * already for the classes of the call's actuals, run compiled without a
 * frame for the generic or standardGeneric: for actuals that are constants
 * or names holding values, plain formals, and a method that needs no
 * argument converted and compiles.  Null when it does not apply: the
 * ordinary call then runs (with compiled evaluation off when `guard` was
 * activated). */
s_object *fast_standard_generic(s_object *call, s_object *gen, s_object *body, compiled_guard &guard,
                                s_evaluator *ev);

/* True for the library's standardGeneric. */
bool is_library_standard_generic(s_object *f);
/* The body of the method the table of generic `name` holds already for
 * the classes of `values` (one for each formal of the generic function
 * `gen`, in order; null for an unboxed number), when it runs without
 * converting an argument and `gen` is the table's generic; null otherwise. */
s_object *signature_method_in_table(s_name *name, s_object *gen, s_object *const *values, s_evaluator *ev);
/* The body of the method standardGeneric(name) selects for `values`
 * (one object for each formal of the generic function `gen`, in order),
 * searched as the dispatch searches, in a frame of its own for `call`,
 * and kept in the table as the dispatch keeps it; the method is not run.
 * Null when none is found or `gen` is not the table's generic. */
s_object *signature_method_search(s_name *name, s_object *gen, s_object *const *values, s_object *call,
                                  s_evaluator *ev);
/* The generic function of a standard generic a name finds past the
 * frames (nothing of the name in frame 1 or the evaluator's own
 * database), with its body; null otherwise. */
s_object *standard_generic_in_reach(s_name *name, s_object **body, s_evaluator *ev);

/* Makes sure the body of an entry is a body, resolving a "methodRef". */
void ensure_method_body(mtable *t, int entry, s_evaluator *ev);
/* Coerces argument objects to the classes of `key` where dispatch needs it. */
void as_key_classes(mtable *t, long key, s_object **objects, int count, s_evaluator *ev);

/* Class-system questions of the dispatch. */
struct superclass_step {
  int index;        /* class index of the superclass */
  bool needs_test;  /* the relation is decided by a dynamic test */
};
void ensure_class_def(s_class *c, s_evaluator *ev);
bool classes_extend(int sub, int super, s_evaluator *ev);
void class_superclasses(s_class *c, std::vector<superclass_step> &out, s_evaluator *ev);
bool object_is(s_object *x, int class_index, s_evaluator *ev);
void used_is_test_reset();
bool used_is_test_get();
s_object *prototype_object(s_class *c, s_evaluator *ev);
/* The inheritance path from one class to another, when there is one. */
struct path_view {
  double dist;
  bool has_test;
  s_object *coerce;   /* coerce function on the path, or null */
  s_object *replace;  /* replace function on the path, or null */
  bool indirect;
  s_class *first;     /* first class stepped through */
  s_class *last;      /* class that directly extends the target */
  int offset;         /* slot offset of a direct path */
};
bool get_path(s_class *from, s_class *to, path_view *p, s_evaluator *ev);
#endif

#endif
