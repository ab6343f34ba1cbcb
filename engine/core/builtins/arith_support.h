/*
 * arith_support.h — small object services shared by the arithmetic,
 * mathematical, summary and combining routines.
 *
 * These are the few object operations those routines need: the data part of
 * a structure, a component by name, the common mode of two modes,
 * element-by-element conversion of atomic vectors, and reading one number or
 * truth value from an argument.  They cover plain vectors and structures
 * whose first component is the data; class-layer conversions are the
 * evaluator's.  Everything here is internal to the engine (hidden).
 */
#ifndef VOREL_CORE_BUILTINS_ARITH_SUPPORT_H
#define VOREL_CORE_BUILTINS_ARITH_SUPPORT_H

#include "core/evaluator/evaluator.h"
#include "core/memory/object.h"

#pragma GCC visibility push(hidden)
namespace bi {

// True for a missing argument: null, the void object or mode "missing".
inline bool missing(const s_object *x) {
  return !x || x == S_void || x->mode == S_MODE_MISSING;
}

// The data part: a structure's .Data slot (virtual classes) or first
// component, looked through repeatedly; any other object is its own data.
s_object *data_part(s_object *x, s_evaluator *ev);
// Replaces the data part of structure s (or returns d for a non-structure).
s_object *with_data(s_object *s, s_object *d, s_evaluator *ev);
// The component of a structure or list whose name is `name`, or null.
s_object *component(s_object *x, const char *name);
// Position (from 0) of that component, or -1.
long component_index(s_object *x, const char *name);
// The interned text of a name (component names compare by pointer or text).
char *interned(const char *text, s_evaluator *ev);

// The common mode of two modes (combining rule); raw with another atomic
// mode is an error.
long common_mode(long a, long b, s_evaluator *ev);

// x (a plain vector) converted to mode: x itself when already of the mode,
// else a new vector of the current storage frame with x's component name.
// Atomic modes convert element by element with NA, NaN and infinities kept;
// character targets format the numbers; list targets get one component per
// element.
s_object *convert(s_object *x, long mode, s_evaluator *ev);
// As convert, writing the result into x's own header (x keeps its identity).
void convert_in_place(s_object *x, long mode, s_evaluator *ev);

// First element as a logical (errors on NA and empty), integer, double.
int logical_arg(s_object *x, s_evaluator *ev);
long long_arg(s_object *x, s_evaluator *ev);
double double_arg(s_object *x, s_evaluator *ev);

// A new vector whose elements the caller writes (alcvec_u); large blocks are
// advised onto huge pages before their first use, which makes the first
// touch of a big result several times cheaper.
s_object *fresh_vector(long mode, long length, s_evaluator *ev);
// A private plain copy of an atomic vector (fresh_vector and a block copy).
s_object *plain_copy(s_object *x, s_evaluator *ev);

// x itself when the caller may change it in place, else a deep copy: an
// object held by a frame, or whose data block (or a component's) another
// header shares or that is permanent, is copied first.
s_object *private_object(s_object *x, s_evaluator *ev);

// A new header over x's data whose block count is raised, so the data
// outlive the evaluator's release of the argument x after the call.
s_object *shared_header(s_object *x, s_evaluator *ev);

// The mode's name for messages.
const char *mode_name(long mode, s_evaluator *ev);

// True when the Check option is on.
inline bool checking(s_evaluator *ev) { return ev && ev->_S_options && ev->_S_options->Check; }

}  // namespace bi
#pragma GCC visibility pop

#endif
