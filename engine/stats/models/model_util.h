/*
 * model_util.h — small helpers shared by the formula, model-frame,
 * model-matrix and nonlinear-fitting routines.
 *
 * Messages are composed here from constant formats, so that a variable
 * name, a term label or a formula text that happens to hold a '%' is never
 * read as a format: the finished text goes to the error or warning path as
 * plain text.
 */
#ifndef VOREL_STATS_MODELS_MODEL_UTIL_H
#define VOREL_STATS_MODELS_MODEL_UTIL_H

#include <string>

#include "core/memory/object.h"

struct s_evaluator;

namespace models {

/* Formats a message (constant format, printf rules) into a string. */
std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
/* Raises an error whose text is made from a constant format. */
[[noreturn]] void fail(s_evaluator *ev, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
/* Issues a warning whose text is made from a constant format. */
void warn(s_evaluator *ev, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

/* The data part of an object: the ".Data" component of a structure (or its
 * first component), else the object itself. */
s_object *data_part(s_object *x);
/* A named component (attribute) of a structure, or null. */
s_object *attribute(s_object *x, const char *name);
/* The text of an expression: a name's own text, else the deparsed lines
 * joined by newlines. */
std::string expr_text(s_object *e, s_evaluator *ev);
/* True when the object's classes (old-style class vector, or the class
 * record's name) include the given name. */
bool has_class(s_object *x, const char *name, s_evaluator *ev);
/* The first class name of an object ("NULL" when none is known). */
std::string class_name(s_object *x, s_evaluator *ev);
/* The function name of a call, or null when the call's function is not a name. */
const char *call_name(s_object *e);
/* A new call object of the named function with the given arguments. */
s_object *make_call(const char *fname, s_object *a, s_object *b, s_evaluator *ev);
/* True for a missing or absent object (null, NULL, void, missing argument). */
bool absent(s_object *x);
/* Calls an S function (given as a function object, or by name when `fun`
 * is null) with the given values, bound to names in a frame of their own,
 * so that no value is ever evaluated as code. */
s_object *call_with_values(s_object *fun, const char *fname, s_object *const *args, long nargs, s_evaluator *ev);

}  // namespace models

#endif
