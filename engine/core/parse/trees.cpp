/*
 * trees.cpp — the tree builders of the grammar (see trees.h).
 *
 * Language objects are recursive vectors of the current storage frame.
 * Builders that can fail raise parse errors: the message goes into the
 * error text, the syntax-error report adds the location of the token the
 * grammar was looking at, and the parse unwinds.  Constant folding (signed
 * numbers, real-plus-imaginary constants), the rewriting of named arguments
 * into tagged ones, the special interface calls and the attachment of
 * detached "else" statements inside braces all happen here.
 */
#include "core/parse/trees.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"
#include "core/memory/coerce.h"
#include "core/parse/deparse.h"
#include "core/parse/lexer.h"
#include "core/parse/tokens.h"

namespace {

// No check of mode, null or range is made here, so callers must first know that the object is
// recursive and longer than i.
s_object *component(s_object *o, long i) { return o->value.tree[i]; }

/* The option "check": the builders validate what they are given. */
inline bool check_on(s_evaluator *ev) { return ev && ev->_S_options && ev->_S_options->Check; }

// Accepts null and answers false for it. Complex is left out, so builders that take complex
// constants test for that mode themselves.
bool is_numberish(const s_object *o) {
  return o && (o->mode == S_MODE_LOGICAL || o->mode == S_MODE_INTEGER || o->mode == S_MODE_SINGLE ||
               o->mode == S_MODE_NUMERIC);
}

/* Makes room for n components in a recursive object. */
void reserve(s_object *obj, long n, s_evaluator *ev) {
  // Only the allocation grows here; the caller sets length afterwards. Growing by more than was
  // asked keeps repeated appends from reallocating each time: with nalloc 2 and n 3, grow is 3 + 2
  // + 4 = 9.
  if (obj->nalloc >= n) return;
  long grow = n + obj->nalloc + 4;
  long cap = max_length(obj->mode);
  // A positive cap cuts the spare room first. The request fails only when even the cap is below n,
  // so an object may still be filled right up to its mode's limit.
  if (cap > 0 && grow > cap) grow = cap;
  if (grow < n) S_error("Invalid mode to append new data");
  s_object **old = obj->value.tree;
  s_object **data;
  if (old) {
    data = static_cast<s_object **>(S_realloc_values_u(old, grow, obj->mode, obj->nalloc, ev));
  } else {
    data = static_cast<s_object **>(S_alloc_values_u(obj->mode, grow, ev));
  }
  // The new slots get a valid object at once, because nalloc counts them as usable and nothing
  // should find an uninitialised pointer there.
  s_object *fill = s_fills_with_void(obj->mode) ? S_void : blt_in_NULL;
  for (long i = obj->nalloc; i < grow; i++) data[i] = fill;
  obj->value.tree = data;
  obj->nalloc = grow;
}

s_object *name_or_string_target(s_object *target, s_evaluator *ev) {
  // A quoted target is turned into a name, so "x" <- 3 builds the same tree as x <- 3. Only the
  // first string counts; null, an empty vector or another mode passes through unchanged.
  if (target && target->mode == S_MODE_CHARACTER && target->length >= 1)
    return alc_name(target->value.Char[0], ev);
  return target;
}

bool is_reserved_constant(const char *s) {
  // The first letter picks the few candidates, and an empty string falls to default. T and F count
  // alone or as the full word, while "Tx" is an ordinary name.
  switch (s[0]) {  // TRUE, T, FALSE, F, NA, NULL, NaN, Inf
    case 'T': return !s[1] || std::strcmp(s, "TRUE") == 0;
    case 'F': return !s[1] || std::strcmp(s, "FALSE") == 0;
    case 'N': return std::strcmp(s, "NA") == 0 || std::strcmp(s, "NULL") == 0 || std::strcmp(s, "NaN") == 0;
    case 'I': return std::strcmp(s, "Inf") == 0;
    default: return false;
  }
}

/* Walks into the statement to the innermost trailing "if" without an else
 * and attaches `els` there. */
bool add_else(s_object *stmt, s_object *els, s_evaluator *ev) {
  if (!stmt) return false;
  switch (stmt->mode) {
    // In these modes component 1 is the part that ends the source text: the assigned value, the
    // loop body or the commented statement. Only that part can hold an "if" still open to an else.
    case TK_EQ_ASSIGN: case TK_ASSIGN: case TK_SUPER_ASSIGN: case TK_WHILE: case TK_COMMENT:
      return stmt->length >= 2 && add_else(component(stmt, 1), els, ev);
    case TK_REPEAT:
      return stmt->length >= 1 && add_else(component(stmt, 0), els, ev);
    case TK_FOR:
      return stmt->length >= 3 && add_else(component(stmt, 2), els, ev);
    // The body is the last component of a function, after however many arguments it has.
    case TK_FUNCTION:
      return stmt->length >= 1 && add_else(component(stmt, stmt->length - 1), els, ev);
    case TK_IF:
      // With an else branch already present, only that branch can still be open. For "if (a) x
      // else if (b) y" followed by an else, the walk enters component 2 and attaches to the "if
      // (b)".
      if (stmt->length == 3) return add_else(component(stmt, 2), els, ev);
      if (stmt->length == 2) {
        // The inner statement is tried first so that an else goes to the nearest "if": in "if (a)
        // if (b) x" it joins "if (b)". Only when nothing inside takes it does this "if" gain a
        // third component, the body held in component 0 of the else object.
        if (add_else(component(stmt, 1), els, ev)) return true;
        append_el(stmt, 2, els->length >= 1 ? component(els, 0) : blt_in_NULL, ev);
        return true;
      }
      return false;
    case TK_CALL: {
      if (stmt->length < 2) return false;
      s_object *f = component(stmt, 0);
      // Only operator calls end in an open operand, as in y + if (a) b. A call for which op_action
      // gives 0 is refused, so the search does not enter ordinary arguments.
      if (!tree_is_name(f) || op_action(tree_name_text(f), stmt->length) == 0) return false;
      return add_else(component(stmt, stmt->length - 1), els, ev);
    }
    // Braced blocks land here too, so an "if" inside closed braces never receives an else from
    // outside them.
    default: return false;
  }
}

void do_else(s_object *stmts, long i, s_object *els, s_evaluator *ev) {
  // Here i is the zero-based index of the statement before the else. The value -1 is legal and
  // means the else came first; anything lower is a caller's mistake. The message prints i + 2, the
  // one-based place of the else itself: for i = 0 that is expression 2.
  if (i < -1) parse_error(ev, "internal error: asked for element %ld as an \"else\"", i);
  if (i < 0 || !add_else(component(stmts, i), els, ev))
    parse_error(ev, "expression %ld is an \"else\" with no preceding \"if\"", i + 2);
}

// Built on first use by version2_to_Internal and reused by later calls, so it lives in permanent
// storage. Its components must be copied into a new call, never edited in place.
s_object *internal_template = nullptr;

/* The parse action in force: the construct's text and the object being
 * built (null when no tree builder is at work). */
const char *parse_error_msg = nullptr;
s_object *parse_object = nullptr;

}  // namespace

// The enclosing construct is saved in the object and put back by the destructor, so nested
// builders each name their own construct. This needs strict scope nesting, which local variables
// give.
tree_parse_action::tree_parse_action(const char *construct, s_object *obj)
    : saved_msg_(parse_error_msg), saved_obj_(parse_object) {
  parse_error_msg = construct;
  parse_object = obj;
}
tree_parse_action::~tree_parse_action() {
  parse_error_msg = saved_msg_;
  parse_object = saved_obj_;
}
void tree_parse_action::failed(s_evaluator *ev) {
  // A null message means the action was withdrawn, as parse_error does before it reports, so the
  // handler in the same builder adds no second report.
  if (parse_error_msg) parse_action_error(ev);
}
void tree_withdraw_parse_action() {
  parse_error_msg = nullptr;
  parse_object = nullptr;
}

/* ---- helpers ------------------------------------------------------------ */

const char *tree_tag(const s_object *obj) { return obj && obj->name ? obj->name : ""; }

// The tag points at the text held by the name table, not at the caller's buffer, so the buffer may
// go away afterwards. The const is cast off only to fit the field; the text must not be written
// through it. Null gives an empty tag.
void tree_set_tag(s_object *obj, const char *text, s_evaluator *ev) {
  obj->name = const_cast<char *>(make_name(text ? text : "", ev)->text);
}

s_object *tree_copy_header(s_object *obj, s_evaluator *ev) { return s_copy_header(obj, ev); }

s_object *tree_char_vector(const std::vector<std::string> &texts, s_evaluator *ev) {
  s_object *v = alcvec(S_MODE_CHARACTER, static_cast<long>(texts.size()), ev);
  for (size_t i = 0; i < texts.size(); i++) v->value.Char[i] = c_s_cpy(texts[i].c_str(), ev);
  return v;
}

// The routine name is stored twice, as the string value and as the tag, so either can be read from
// the entry.
s_object *tree_routine_symbol(const char *routine, s_evaluator *ev) {
  s_object *v = alcvec(S_MODE_CHARACTER, 1, ev);
  v->value.Char[0] = c_s_cpy(routine, ev);
  tree_set_tag(v, routine, ev);
  return v;
}

// Does not return: Recover unwinds the parse. Callers depend on this, for instance
// e_logical_value, which would otherwise go on with v unset. Text beyond 2047 characters is cut.
void parse_error(s_evaluator *ev, const char *format, ...) {
  char buf[2048];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  tree_withdraw_parse_action();  // the report says what went wrong itself
  lex_set_error_prefix_is_buffer(true);
  Syyerror(buf, ev);
  lex_set_error_prefix_is_buffer(false);
  Recover(lex_error_report().c_str(), nullptr, ev);
}

/* ---- allocation ---------------------------------------------------------- */

s_object *alc1(long mode, s_object *a, s_evaluator *ev) {
  // Unlike alc2 and alc3, this one makes no Sanity check on its component, even with the "check"
  // option on.
  s_object *o = alcvec(mode, 1, ev);
  o->value.tree[0] = a;
  return o;
}

s_object *alc2(long mode, s_object *a, s_object *b, s_evaluator *ev) {
  if (check_on(ev)) {
    Sanity(a, "first component to alc2", ev);
    Sanity(b, "second component to alc2", ev);
  }
  s_object *o = alcvec(mode, 2, ev);
  o->value.tree[0] = a;
  o->value.tree[1] = b;
  return o;
}

s_object *alc3(long mode, s_object *a, s_object *b, s_object *c, s_evaluator *ev) {
  if (check_on(ev)) {
    Sanity(a, "first component to alc3", ev);
    Sanity(b, "second component to alc3", ev);
    Sanity(c, "third component to alc3", ev);
  }
  s_object *o = alcvec(mode, 3, ev);
  o->value.tree[0] = a;
  o->value.tree[1] = b;
  o->value.tree[2] = c;
  return o;
}

s_object *alcf(const char *fname, s_object *first, s_evaluator *ev) {
  s_object *o = alcvec(TK_CALL, 2, ev);
  // Two slots are allocated and length is then cut to those used. A null fname or first leaves no
  // gap: alcf("f", null) is a call of length 1, and a null fname puts first into component 0.
  long n = 0;
  if (fname) o->value.tree[n++] = alc_name(fname, ev);
  if (first) o->value.tree[n++] = first;
  o->length = n;
  return o;
}

s_object *alc_name(const char *text, s_evaluator *ev) {
  s_name *nm = make_name(text, ev);
  // The table's entry is shared by all uses of the name, so a header copy is made and only the
  // copy's tag is emptied. Tagging the result later therefore leaves the table entry alone.
  s_object *h = s_copy_header(reinterpret_cast<s_object *>(nm), ev);
  h->name = const_cast<char *>(Empty_name->text);
  return h;
}

s_object *alcchar(const char *text, s_evaluator *ev) {
  // The string goes to permanent storage whatever frame is current, and the former frame is put
  // back before returning, so that later allocations of the parse do not become permanent too.
  long old = set_alloc(S_FRAME_PERMANENT, ev);
  s_object *v = alcvec(S_MODE_CHARACTER, 1, ev);
  v->value.Char[0] = c_s_cpy(text, ev);
  set_alloc(old, ev);
  return v;
}

/* ---- constant folding ----------------------------------------------------- */

s_object *alcuny(const char *op, s_object *x, s_evaluator *ev) {
  // Constants are folded in place and x itself is returned, so the caller must not need the old
  // value. Anything else, such as -y, becomes a call of the operator with one argument.
  tree_parse_action act("(unary operator)", x);
  try {
    if (std::strcmp(op, "+") == 0) {
      if (is_numberish(x) || (x && x->mode == S_MODE_COMPLEX)) return x;
    } else if (std::strcmp(op, "-") == 0 && x && x->length >= 1) {
      switch (x->mode) {
        case S_MODE_LOGICAL: case S_MODE_INTEGER:
          // S_INT_NA is a marker value, so negating it would turn a missing value into a number. A
          // logical becomes an integer, -TRUE giving -1, and the class must change with the mode.
          if (x->value.Long[0] != S_INT_NA) x->value.Long[0] = -x->value.Long[0];
          x->mode = S_MODE_INTEGER;
          x->Class = token_class(S_MODE_INTEGER, ev);
          return x;
        case S_MODE_SINGLE: x->value.Float[0] = -x->value.Float[0]; return x;
        case S_MODE_NUMERIC: x->value.Double[0] = -x->value.Double[0]; return x;
        case S_MODE_COMPLEX:
          x->value.Complex[0].re = -x->value.Complex[0].re;
          x->value.Complex[0].im = -x->value.Complex[0].im;
          return x;
        default: break;
      }
    }
    return alcf(op, x, ev);
  } catch (const s_unwind &) {
    act.failed(ev);
    throw;
  }
}

s_object *cmpx_op(s_object *left, const char *op, s_object *right, s_evaluator *) {
  // Null means nothing was folded and no operand was changed. Folding needs a real constant on the
  // left and a complex one on the right.
  if (!right || right->mode != S_MODE_COMPLEX || right->length < 1 || !is_numberish(left) || left->length < 1)
    return nullptr;
  double re;
  switch (left->mode) {
    case S_MODE_SINGLE: re = left->value.Float[0]; break;
    case S_MODE_NUMERIC: re = left->value.Double[0]; break;
    default: re = static_cast<double>(left->value.Long[0]); break;
  }
  // The right operand is reused as the result and its own real part is overwritten. For 3 - 2i the
  // right side holds im 2; re becomes 3 and im becomes -2.
  right->value.Complex[0].re = re;
  if (op[0] == '-') right->value.Complex[0].im = -right->value.Complex[0].im;
  return right;
}

/* ---- element editing -------------------------------------------------------- */

s_object *append_el(s_object *obj, long pos, s_object *el, s_evaluator *ev) {
  // Inserts before the zero-based pos, where a negative pos means the end. Recursive objects are
  // edited in place, but a null, void, missing or atomic obj may yield a different object, so
  // callers must use the result unless they know the mode.
  if (check_on(ev) && obj && obj != S_void) Sanity(obj, "current structure in append_el", ev);
  if (!obj || obj == S_void || obj->mode == S_MODE_MISSING) obj = alcvec(S_MODE_LIST, 0, ev);
  switch (obj->mode) {
    case S_MODE_NULL: case TK_BREAK: case TK_SEMI: case TK_NEXT: case 298:
      Recover("Invalid mode to append new data", nullptr, ev);
    default: break;
  }
  bool obj_atomic = s_is_atomic_mode(obj->mode);
  // Atomic data can hold only its own mode. An element of the same mode has its values spliced in;
  // one of another mode cannot be, so both objects become the two components of a new list, el
  // first only when pos is 0.
  if (obj_atomic) {
    if (el && el->mode == obj->mode) {
      long at = pos < 0 || pos > obj->length ? obj->length : pos;
      return append_data(obj, at, el->length, el->value.Long, ev);
    }
    s_object *l = alcvec(S_MODE_LIST, 2, ev);
    l->value.tree[0] = pos == 0 ? el : obj;
    l->value.tree[1] = pos == 0 ? obj : el;
    return l;
  }
  long len = obj->length;
  if (pos < 0) pos = len;
  // Covers both inserting and writing past the end. Length 3 and pos 1 give 4, with components 1
  // and 2 moving up; length 1 and pos 3 also give 4, with slots 1 and 2 filled.
  long newlen = (len > pos ? len : pos) + 1;
  reserve(obj, newlen, ev);
  s_object **t = obj->value.tree;
  s_object *fill = s_fills_with_void(obj->mode) ? S_void : blt_in_NULL;
  // Each gap gets its own header copy, so a later tag on one filler does not show up on the others
  // or on the shared void or null object.
  for (long i = len; i < pos; i++) t[i] = tree_copy_header(fill, ev);
  // Runs downwards so that each component is moved before its slot is overwritten.
  for (long i = newlen - 1; i > pos; i--) t[i] = t[i - 1];
  t[pos] = el;
  obj->length = newlen;
  return obj;
}

s_object *delete_el(s_object *obj, long pos, s_evaluator *ev) {
  // Here pos counts from 1, while append_el counts from 0. A position out of range leaves the
  // object as it is, and the allocation is not shrunk.
  if (!obj) return obj;
  if (s_has_components(obj->mode)) {
    if (pos < 1 || pos > obj->length) return obj;
    s_object **t = obj->value.tree;
    for (long i = pos - 1; i + 1 < obj->length; i++) t[i] = t[i + 1];
    obj->length--;
    return obj;
  }
  if (!s_is_atomic_mode(obj->mode)) return obj;
  if (obj->mode == S_MODE_RAW || obj->mode == S_MODE_NULL)
    parse_error(ev, "Unknown mode for delete_el: \"%s\"", token_name(obj->mode, ev));
  if (pos < 1 || pos > obj->length) return obj;
  // Element width in bytes: 4 for single, 16 for the two doubles of a complex, 8 for the rest.
  // Deleting position 2 of 5 numerics moves 3 * 8 = 24 bytes from offset 16 to offset 8.
  size_t w = obj->mode == S_MODE_SINGLE ? 4 : obj->mode == S_MODE_COMPLEX ? 16 : 8;
  char *d = reinterpret_cast<char *>(obj->value.Long);
  std::memmove(d + (pos - 1) * w, d + pos * w, (obj->length - pos) * w);
  obj->length--;
  return obj;
}

/* ---- calls ------------------------------------------------------------------ */

s_object *clean_list(s_object *args, s_evaluator *ev) {
  if (check_on(ev)) Sanity(args, "argument list in clean_list", ev);
  // An empty pair of parentheses arrives as one untagged missing argument, so f() would otherwise
  // have one argument. A tagged one, as in f(a = ), is kept.
  if (args && args->length == 1 && tree_is_missing(component(args, 0)) && !*tree_tag(component(args, 0)))
    args->length = 0;
  return args;
}

s_object *do_fcall(s_object *args, s_object *fname, s_evaluator *ev) {
  // Turns the argument list itself into the call: args is edited in place and should not be used
  // by the caller as a list afterwards.
  tree_parse_action act("(function call)", args);
  try {
    if (check_on(ev)) {
      Sanity(args, "argument structure in parse of function call", ev);
      Sanity(fname, "function name in parse of function call", ev);
    }
    if (fname && fname->mode == S_MODE_CHARACTER && fname->length >= 1) fname = alc_name(fname->value.Char[0], ev);
    bool dots = false;
    for (long i = 0; i < args->length; i++) {
      s_object *a = component(args, i);
      // f(a = 3) was parsed as an assignment of 3 to a; here it is replaced by the value 3 tagged
      // "a". The tag is put on a header copy, so the original value's header keeps its own.
      if (a->mode == TK_EQ_ASSIGN && a->length == 2 && tree_is_name(component(a, 0))) {
        s_object *v = tree_copy_header(component(a, 1), ev);
        v->name = const_cast<char *>(make_name(tree_name_text(component(a, 0)), ev)->text);
        args->value.tree[i] = v;
      } else if (tree_is_name(a) && std::strcmp(tree_name_text(a), "...") == 0) {
        dots = true;
      }
    }
    // The function name goes in front, which moves the first argument to component 1; the special
    // interface builders count on that layout. So this must come after the loop over the arguments
    // and before special_funs.
    s_object *call = append_el(args, 0, fname, ev);
    if (tree_is_name(fname) && tree_name_text(fname)[0] == '.') call = special_funs(call, fname, ev);
    // The wrapper goes on last, around whatever special_funs returned, so an interface call that
    // passes "..." is marked as well.
    if (dots) call = alc1(TK_DOTS_CALL, call, ev);
    return call;
  } catch (const s_unwind &) {
    act.failed(ev);
    throw;
  }
}

s_object *do_op_list(const char *opname, s_object *obj, s_object *args, s_evaluator *ev) {
  // The object becomes the first argument: operator "[" with x and the list (i, j) ends as the
  // call `[`(x, i, j).
  args = append_el(args, 0, obj, ev);
  return do_fcall(args, alc_name(opname, ev), ev);
}

s_object *do_assign(long mode, s_object *target, s_object *value, s_evaluator *ev) {
  tree_parse_action act("(assignment)", value);
  try {
    target = name_or_string_target(target, ev);
    // The "=" form is exempt because it may be a named argument: in f(T = 1) the T is only a tag,
    // and do_fcall turns the pair into a tagged value later.
    if (mode != TK_EQ_ASSIGN && tree_is_name(target) && is_reserved_constant(tree_name_text(target)))
      parse_error(ev, "The name \"%s\" is reserved -- assignments to it are not allowed", tree_name_text(target));
    return alc2(mode, target, value, ev);
  } catch (const s_unwind &) {
    act.failed(ev);
    throw;
  }
}

s_object *do_return(s_object *args, s_evaluator *ev) {
  s_object *r = alcvec(TK_RETURN, args->length, ev);
  for (long i = 0; i < args->length; i++) {
    s_object *a = component(args, i);
    // With two or more values, a bare name serves as its own tag, so return(a, b) gives components
    // tagged "a" and "b". A single name stays untagged, as do values that already have a tag. The
    // copy keeps the argument's own header unchanged.
    if (args->length >= 2 && tree_is_name(a) && !*tree_tag(a)) {
      a = tree_copy_header(a, ev);
      tree_set_tag(a, tree_name_text(a), ev);
    }
    r->value.tree[i] = a;
  }
  return r;
}

/* ---- special interface calls -------------------------------------------------- */

s_object *e_logical_value(s_object *obj, s_evaluator *ev) {
  if (check_on(ev) && obj) Sanity(obj, "vector arg to e_logical_value in .Internal", ev);
  // Names are let through whatever their length, since their meaning lies in their text and not in
  // a data count.
  if (!obj || (obj->length == 0 && obj->mode != S_MODE_NAME))
    parse_error(ev, "can't interpret object of length 0 and class \"%s\" as a logical value",
                obj ? token_name(obj->mode, ev) : "NULL");
  if (obj->mode == S_MODE_LOGICAL && obj->value.Long[0] != S_INT_NA) return obj;
  if (tree_is_name(obj)) {
    const char *s = tree_name_text(obj);
    if (!std::strcmp(s, "T") || !std::strcmp(s, "TRUE")) return S_LOGICAL_VECTOR(1, ev);
    if (!std::strcmp(s, "F") || !std::strcmp(s, "FALSE")) return S_LOGICAL_VECTOR(0, ev);
  }
  // Code whose value is known only at evaluation is passed on unchanged. The range test must come
  // first, because it keeps mode - 257 inside the flag table.
  if (obj->mode > 256 && obj->mode <= S_LAST_TOKEN && (S_token_info[obj->mode - 257] & 1)) return obj;
  double v;
  switch (obj->mode) {
    case S_MODE_LOGICAL: case S_MODE_INTEGER:
      // An integer or logical NA is mapped to NaN, so the one test after the switch catches
      // missing values of every numeric mode.
      v = obj->value.Long[0] == S_INT_NA ? NAN : static_cast<double>(obj->value.Long[0]);
      break;
    case S_MODE_NUMERIC: v = obj->value.Double[0]; break;
    case S_MODE_SINGLE: v = obj->value.Float[0]; break;
    default:
      parse_error(ev, "Can't evaluate object of class \"%s\" as a logical", token_name(obj->mode, ev));
  }
  if (std::isnan(v)) parse_error(ev, "object of class \"%s\" gives a missing value where logical needed", token_name(obj->mode, ev));
  return S_LOGICAL_VECTOR(v != 0, ev);
}

s_object *e_long_value(s_object *obj, s_evaluator *ev) {
  if (check_on(ev) && obj) Sanity(obj, "vector arg to long_value", ev);
  if (!obj || (obj->length == 0 && obj->mode != S_MODE_NAME)) parse_error(ev, "No data to interpret as a number");
  if (obj->mode == S_MODE_INTEGER && obj->value.Long[0] != S_INT_NA) return obj;
  if (obj->mode > 256 && obj->mode <= S_LAST_TOKEN && (S_token_info[obj->mode - 257] & 1)) return obj;
  // Starts as NaN so that NA, strings and other unsuitable modes all end in the same error below.
  double v = NAN;
  switch (obj->mode) {
    case S_MODE_LOGICAL: case S_MODE_INTEGER:
      if (obj->value.Long[0] != S_INT_NA) v = static_cast<double>(obj->value.Long[0]);
      break;
    case S_MODE_NUMERIC: v = obj->value.Double[0]; break;
    case S_MODE_SINGLE: v = obj->value.Float[0]; break;
    default: break;
  }
  // The bound lies just under 2^63, about 9.223e18, so the conversion that follows cannot overflow
  // a 64-bit integer. A fraction is dropped: 2.7 becomes 2.
  if (std::isnan(v) || std::fabs(v) > 9.2e18) parse_error(ev, "The index (4th argument) in a .Internal must be a number");
  return S_INTEGER_VECTOR(static_cast<s_int>(v), ev);
}

namespace {
/* The .Internal object from the call .Internal(image, routine, eval, index). */
s_object *make_internal(s_object *call, s_evaluator *ev) {
  // Component 0 is the name .Internal itself, so argument k sits at component k.
  long nargs = call->length - 1;
  if (nargs < 2) {
    const char *missing = "Unspecified .Internal entry point";
    // The text for the warning is taken before the call is changed. With no argument at all, a
    // missing one is put in first so that the routine name still lands at component 2. The call is
    // recursive and edited in place, so the results of append_el can be ignored.
    std::string s = nargs >= 1 ? deparse_one_line(component(call, 1), ev) : std::string();
    if (nargs < 1) append_el(call, 1, alcvec(TK_MISSING, 0, ev), ev);
    append_el(call, 2, alcchar(missing, ev), ev);
    S_warning_ev(ev,
                 "Second argument, the name of the C routine, is missing in .Internal(%s).  Tovan, unlike R, requires it.  The parser will insert \"%s\" for it and the .Internal() call will not work in Tovan",
                 s.c_str(), missing);
    nargs = call->length - 1;
  }
  s_object *image = component(call, 1);
  if (image->mode == TK_EQ_ASSIGN || image->mode == TK_ASSIGN) {
    // f(x) <- v becomes the call `f<-`(x, v)
    s_object *target = component(image, 0);
    s_object *value = component(image, 1);
    if (target->mode == TK_DOTS_CALL && target->length >= 1) target = component(target, 0);
    if (target->mode != TK_CALL || target->length < 1 || !tree_is_name(component(target, 0)))
      parse_error(ev, "Invalid assignment as first argument to .Internal");
    // For names(x) <- v the target has length 2 and the replacement call 3: `names<-`, x and v.
    // The value goes last, after all arguments of the target.
    s_object *repl = alcvec(TK_CALL, target->length + 1, ev);
    std::string fname = std::string(tree_name_text(component(target, 0))) + "<-";
    repl->value.tree[0] = alc_name(fname.c_str(), ev);
    for (long i = 1; i < target->length; i++) repl->value.tree[i] = component(target, i);
    repl->value.tree[target->length] = value;
    image = repl;
  }
  s_object *out = alcvec(TK_INTERNAL, nargs > 4 ? nargs : nargs, ev);
  out->value.tree[0] = image;
  s_object *routine = component(call, 2);
  const char *rname = "";
  if (routine->mode == S_MODE_CHARACTER && routine->length >= 1) rname = routine->value.Char[0];
  else if (tree_is_name(routine)) rname = tree_name_text(routine);
  out->value.tree[1] = tree_routine_symbol(rname, ev);
  if (nargs >= 3) out->value.tree[2] = e_logical_value(component(call, 3), ev);
  if (nargs >= 4) out->value.tree[3] = e_long_value(component(call, 4), ev);
  return out;
}
}  // namespace

s_object *make_c_call(s_object *call, s_evaluator *ev) {
  long nargs = call->length - 1;
  long routine_at = -1, copy_at = -1, classes_at = -1, package_at = -1;
  // The routine is the first argument whose tag is not one of the three special ones, so it may
  // follow a COPY or PACKAGE argument. If a special tag is repeated, the later one is recorded and
  // the earlier one is passed as an ordinary argument.
  for (long i = 1; i <= nargs; i++) {
    const char *tag = tree_tag(component(call, i));
    if (!std::strcmp(tag, "COPY")) copy_at = i;
    else if (!std::strcmp(tag, "CLASSES")) classes_at = i;
    else if (!std::strcmp(tag, "PACKAGE")) package_at = i;
    else if (routine_at < 0) routine_at = i;
  }
  if (routine_at < 0) parse_error(ev, "First argument to .Call (the name of the C routine) missing");
  s_object *routine = component(call, routine_at);
  const char *rname = "";
  if (routine->mode == S_MODE_CHARACTER && routine->length >= 1) rname = routine->value.Char[0];
  else if (tree_is_name(routine)) rname = tree_name_text(routine);
  bool specials = copy_at > 0 || classes_at > 0 || package_at > 0;
  s_object *out = alcvec(TK_DOTCALL, 0, ev);
  append_el(out, -1, tree_routine_symbol(rname, ev), ev);
  long others = 0;
  for (long i = 1; i <= nargs; i++) {
    if (i == routine_at || i == copy_at || i == classes_at || i == package_at) continue;
    append_el(out, -1, component(call, i), ev);
    others++;
  }
  if (specials) {
    // In .Call("r", x, COPY = k, y) nargs is 4; taking off the routine and COPY leaves 2, which
    // must match the count of x and y.
    long expected = nargs - 1 - (copy_at > 0) - (classes_at > 0) - (package_at > 0);
    if (others != expected)
      parse_error(ev, "Internal error: miscounted special arguments to .Call (j=%ld != n=%ld)", others, expected);
    // Once any special argument is given, both COPY and CLASSES are written, with null standing
    // for an absent one, so they keep fixed places after the ordinary arguments and before
    // PACKAGE. The header copy keeps the tag off the shared null object.
    s_object *copy = tree_copy_header(copy_at > 0 ? component(call, copy_at) : blt_in_NULL, ev);
    tree_set_tag(copy, "COPY", ev);
    s_object *classes = tree_copy_header(classes_at > 0 ? component(call, classes_at) : blt_in_NULL, ev);
    tree_set_tag(classes, "CLASSES", ev);
    append_el(out, -1, copy, ev);
    append_el(out, -1, classes, ev);
    if (package_at > 0) append_el(out, -1, component(call, package_at), ev);
  }
  return out;
}

s_object *version2_to_Internal(s_object *call, s_object *name, s_evaluator *ev) {
  tree_parse_action act("(Version 2 interface call)", call);
  try {
    if (!internal_template) {
      // The template outlives the current parse, so its pieces must not come from the present
      // frame.
      long old = set_alloc(S_FRAME_PERMANENT, ev);
      internal_template = alcf(".Internal", alcvec(TK_MISSING, 0, ev), ev);
      append_el(internal_template, -1, alcchar("call_S_Version2", ev), ev);
      set_alloc(old, ev);
    }
    bool wrapped = call && call->mode == TK_DOTS_CALL && call->length >= 1;
    s_object *inner = wrapped ? component(call, 0) : call;
    if (!inner || inner->mode != TK_CALL || inner->length < 1) parse_error(ev, "invalid call to Version 2 function");
    std::string text;
    // The sources are tried in order: the tag of the second argument, its string, its name, and
    // last the name of the called function. If none applies, the text stays empty and the code is
    // just "z".
    if (name && *tree_tag(name)) text = tree_tag(name);
    else if (name && name != S_void && !tree_is_missing(name) && name->mode == S_MODE_CHARACTER && name->length >= 1)
      text = name->value.Char[0];
    else if (name && tree_is_name(name)) text = tree_name_text(name);
    else if (tree_is_name(component(inner, 0))) text = tree_name_text(component(inner, 0));
    // At most five characters are used: "regression" gives "zregre", and "lm" gives "zlm".
    std::string code = "z" + text.substr(0, 5);
    s_object *nc = alcvec(TK_CALL, inner->length + 1, ev);
    // The code string is slipped in as the first argument, so lm(x, y) becomes lm("zlm", x, y)
    // with the old arguments one place further on.
    nc->value.tree[0] = component(inner, 0);
    nc->value.tree[1] = alcchar(code.c_str(), ev);
    for (long i = 1; i < inner->length; i++) nc->value.tree[i + 1] = component(inner, i);
    s_object *arg = wrapped ? alc1(TK_DOTS_CALL, nc, ev) : nc;
    // A fresh call is filled from the template because component 1, its placeholder, is replaced
    // next; writing into the template would leak this call into later ones.
    s_object *tmpl = alcvec(TK_CALL, internal_template->length, ev);
    for (long i = 0; i < internal_template->length; i++) tmpl->value.tree[i] = component(internal_template, i);
    tmpl->value.tree[1] = arg;
    return special_funs(tmpl, component(tmpl, 0), ev);
  } catch (const s_unwind &) {
    act.failed(ev);
    throw;
  }
}

s_object *special_funs(s_object *call, s_object *fname, s_evaluator *ev) {
  // Reached from do_fcall for names that start with a dot; one that is not listed here gives back
  // the call unchanged. The .S form comes through here twice, the second time as the .Internal
  // call that version2_to_Internal has built.
  const char *s = tree_name_text(fname);
  if (!std::strcmp(s, ".Internal")) return make_internal(call, ev);
  if (!std::strcmp(s, ".Call")) return make_c_call(call, ev);
  if (!std::strcmp(s, ".S")) {
    s_object *first = call->length >= 2 ? component(call, 1) : nullptr;
    s_object *second = call->length >= 3 ? component(call, 2) : S_void;
    return version2_to_Internal(first, second, ev);
  }
  return call;
}

/* ---- braces, comments and names ---------------------------------------------- */

s_object *mk_comment(s_object *a, s_object *b, s_evaluator *ev) {
  if (!a) return b;
  if (!b) return a;
  s_object *out = alcvec(S_MODE_CHARACTER, a->length + b->length, ev);
  // Only the string pointers are copied, so the joined vector shares its text with a and b.
  for (long i = 0; i < a->length; i++) out->value.Char[i] = a->value.Char[i];
  for (long i = 0; i < b->length; i++) out->value.Char[a->length + i] = b->value.Char[i];
  return out;
}

s_object *add_to_lbrace(s_object *block, s_object *comments, s_object *stmt, s_evaluator *ev) {
  if (!block) block = alcvec(TK_LBRACE, 0, ev);
  if (!stmt || tree_is_missing(stmt)) return block;
  // Comments go in component 0 and the statement in component 1. add_else, do_lbrace and
  // check_fun_body all look for the statement there.
  if (comments && comments->length > 0) stmt = alc2(TK_COMMENT, comments, stmt, ev);
  return append_el(block, -1, stmt, ev);
}

s_object *do_lbrace(s_object *comments, s_object *block, s_evaluator *ev) {
  tree_parse_action act("(in \"{ ... }\")", block);
  try {
    if (!block) block = alcvec(TK_LBRACE, 0, ev);
    if (comments && comments->length > 0 && block->length > 0)
      block->value.tree[0] = alc2(TK_COMMENT, comments, component(block, 0), ev);
    // Joins each else to the statement before it. For the block [if, else], b = 1 finds the else,
    // do_else attaches it to statement 0, the else is removed and the length drops to 1. The index
    // advances only past statements that are not an else.
    for (long b = 0; b < block->length;) {
      s_object *st = component(block, b);
      bool detached = st->mode == TK_ELSE;
      bool wrapped = st->mode == TK_COMMENT && st->length >= 2 && component(st, 1)->mode == TK_ELSE;
      if (!detached && !wrapped) {
        b++;
        continue;
      }
      s_object *els = wrapped ? component(st, 1) : st;
      do_else(block, b - 1, els, ev);
      if (wrapped) {  // the comment expression takes the place of the joined statement
        // The joined statement must be stored in the comment object before that object takes over
        // its slot, or the statement would be lost.
        st->value.tree[1] = component(block, b - 1);
        block->value.tree[b - 1] = st;
      }
      // delete_el counts from 1, so b + 1 names the element at zero-based b, the else just joined.
      delete_el(block, b + 1, ev);
      b = b - 1 < 0 ? 0 : b - 1;
    }
    return block;
  } catch (const s_unwind &) {
    act.failed(ev);
    throw;
  }
}

s_object *check_fun_body(s_object *body, s_object *comments, s_evaluator *ev) {
  // Only warns; the body is changed by nothing but the comment wrapper at the end.
  if (body->mode == TK_EQ_ASSIGN || body->mode == TK_ASSIGN) {
    S_warning_ev(ev, "Function body is an assignment\n\t(won't have any effect)\n");
  } else if (body->mode == TK_LBRACE && body->length > 0) {
    s_object *last = component(body, body->length - 1);
    // A comment in front of the last statement hides its mode, so the wrapper is opened before the
    // test.
    if (last->mode == TK_COMMENT && last->length >= 2) last = component(last, 1);
    if (last->mode == TK_ASSIGN)
      S_warning_ev(ev, "Last expression in function is an assignment\n\t(You probably wanted to return the left-hand side)\n");
  }
  if (comments && comments->length > 0) body = alc2(TK_COMMENT, comments, body, ev);
  return body;
}

char *concat_names(const char *a, const char *b, s_evaluator *ev) {
  std::string s = std::string(a) + " " + b;
  return c_s_cpy(s.c_str(), ev);
}

void parse_action_error(s_evaluator *ev) {
  if (!parse_error_msg) return;
  // The text and the object are copied first, because withdrawing clears both. Withdrawing comes
  // before the report so that an error raised while reporting does not find this action still in
  // force.
  std::string construct = parse_error_msg;
  s_object *obj = parse_object;
  tree_withdraw_parse_action();
  lex_set_error_prefix_is_buffer(true);
  Syyerror(construct.c_str(), ev);
  lex_set_error_prefix_is_buffer(false);
  do_error_message("Parsing problem", lex_error_report().c_str(), obj, "stop", stderr, ev);
}
