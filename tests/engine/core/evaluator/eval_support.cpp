// Engine set-up, test routines and the task runner of the evaluator tests.
#include "eval_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/interface/loader.h"
#include "core/evaluator/substitute.h"
#include "core/builtins/lists.h"
#include "core/databases/lookup.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/match.h"
#include "core/evaluator/startup.h"
#include "core/interface/registry.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"
#include "core/parse/driver.h"
#include "core/parse/tokens.h"

namespace evtest {

// Nothing in this file sets the counter back, and it carries over from one task to the next, so a
// test must zero it before the run it counts.
long count_calls = 0;
long probe_frame = 0;
// A count and not a flag: two exit actions in one task add 2.
int exit_action_ran = 0;

namespace {

// Reads element i as a double, whatever numeric mode x has. An integer or logical NA becomes NAN,
// so that arithmetic carries it along, and any other mode gives NAN too. The caller keeps i below
// the length.
double num(s_object *x, long i) {
  if (x->mode == S_MODE_NUMERIC) return x->value.Double[i];
  if (x->mode == S_MODE_LOGICAL || x->mode == S_MODE_INTEGER)
    return x->value.Long[i] == S_INT_NA ? NAN : static_cast<double>(x->value.Long[i]);
  return NAN;
}

// Arithmetic and comparison on numbers, by index: 1 +, 2 -, 3 *, 4 /, 5 <, 6 ==, 7 >.
s_object *t_arith(s_object *, s_object *args, s_evaluator *ev) {
  s_object *a = s_el(args, 0);
  s_object *b = s_el(args, 1);
  // One routine serves all the operators: the last argument of .Internal in the prelude picks the
  // operation, such as 3 for "*".
  long op = ev->_sys_index;
  long n = a->length > b->length ? a->length : b->length;
  // An empty operand gives an empty result. It also keeps the loop from running, where i %
  // a->length would divide by zero.
  if (a->length == 0 || b->length == 0) n = 0;
  // Logicals count as integers here, so TRUE + TRUE is the integer 2. Division is left out, since
  // 1 / 2 must give 0.5.
  bool ints = a->mode != S_MODE_NUMERIC && b->mode != S_MODE_NUMERIC && op <= 3;
  long mode = op >= 5 ? S_MODE_LOGICAL : ints ? S_MODE_INTEGER : S_MODE_NUMERIC;
  s_object *r = alcvec(mode, n, ev);
  for (long i = 0; i < n; i++) {
    // The shorter operand is used again from its start: with lengths 4 and 2 the second index runs
    // 0, 1, 0, 1.
    double x = num(a, i % a->length), y = num(b, i % b->length);
    double v = op == 1 ? x + y : op == 2 ? x - y : op == 3 ? x * y : op == 4 ? x / y
             : op == 5 ? (x < y) : op == 6 ? (x == y) : (x > y);
    // A numeric result may hold NaN as it is. In the other modes a NaN operand has to become
    // S_INT_NA: a NaN cannot be cast to long, and a comparison with one would quietly give 0.
    if (mode == S_MODE_NUMERIC) r->value.Double[i] = v;
    else r->value.Long[i] = std::isnan(x) || std::isnan(y) ? S_INT_NA : static_cast<long>(v);
  }
  return r;
}

// from:to as integers.
s_object *t_colon(s_object *, s_object *args, s_evaluator *ev) {
  long from = long_value(s_el(args, 0), nullptr, ev), to = long_value(s_el(args, 1), nullptr, ev);
  // Both ends count, and the sequence runs downwards when to is below from: 3:1 has 2 + 1 = 3
  // elements, and 1:0 gives 1 0 rather than an empty vector.
  long n = (to >= from ? to - from : from - to) + 1;
  s_object *r = alcvec(S_MODE_INTEGER, n, ev);
  for (long i = 0; i < n; i++) r->value.Long[i] = to >= from ? from + i : from - i;
  return r;
}

// c(...): numbers, or strings when any argument is character.
s_object *t_c(s_object *, s_object *args, s_evaluator *ev) {
  // Starting from logical, c() without arguments gives an empty logical vector, which the tests
  // use as the start of a growing result.
  long n = 0, mode = S_MODE_LOGICAL;
  for (long i = 0; i < args->length; i++) {
    s_object *a = s_el(args, i);
    n += a->length;
    // Character wins over everything and stays once seen. Otherwise the mode can only rise, which
    // relies on the mode numbers being ordered logical, integer, numeric: c(TRUE, 2, "a") goes
    // from logical to numeric to character.
    if (a->mode == S_MODE_CHARACTER) mode = S_MODE_CHARACTER;
    else if (mode != S_MODE_CHARACTER && a->mode > mode && a->mode <= S_MODE_NUMERIC) mode = a->mode;
  }
  s_object *r = alcvec(mode, n, ev);
  long k = 0;
  for (long i = 0; i < args->length; i++) {
    // The result was sized from the lengths before coercion, so the fill relies on coevec keeping
    // the length of each argument; k runs on across arguments.
    s_object *a = coevec(s_el(args, i), mode, 0, 1, ev);
    for (long j = 0; j < a->length; j++, k++) {
      if (mode == S_MODE_CHARACTER) r->value.Char[k] = a->value.Char[j];
      else if (mode == S_MODE_NUMERIC) r->value.Double[k] = a->value.Double[j];
      else r->value.Long[k] = a->value.Long[j];
    }
  }
  return r;
}

s_object *t_list(s_object *, s_object *args, s_evaluator *ev) {
  s_object *r = alcvec(S_MODE_LIST, args->length, ev);
  for (long i = 0; i < args->length; i++) {
    s_object *a = s_el(args, i);
    // Each element gets a header of its own, copied from the argument with its name, so that
    // list(a = 5) keeps its tag. The values are shared, not copied. Type and frame are then set
    // afresh, because those copied describe the argument's own header, and the count is raised for
    // the new holder.
    s_object *h = New_vector(ev);
    *h = *a;
    h->Type = S_HDR_ORDINARY;
    h->frame = nullptr;
    incr_ref_count(h, 0, nullptr, ev);
    r->value.tree[i] = h;
  }
  return r;
}

// For a structure the length wanted is that of its data, so the loop goes down through first
// elements until it meets something that is not a structure, or an empty one.
s_object *t_length(s_object *, s_object *args, s_evaluator *ev) {
  s_object *x = s_el(args, 0);
  while (x->mode == S_MODE_STRUCTURE && x->length > 0) x = s_el(x, 0);
  return S_INTEGER_VECTOR(x->length, ev);
}

s_object *t_names(s_object *, s_object *args, s_evaluator *) {
  s_object *n = get_names(s_el(args, 0));
  // S code needs an object to work with, so the absence of names is turned into the NULL constant.
  return n ? n : blt_in_NULL;
}

// Counts how often the call is really run and hands its argument back unchanged, so it can be
// wrapped around any expression to see whether and how often that is evaluated.
s_object *t_count(s_object *, s_object *args, s_evaluator *) {
  count_calls++;
  return s_el(args, 0);
}

s_object *t_frame_probe(s_object *, s_object *args, s_evaluator *ev) {
  // When probe is called without a frame of its own, this is the frame of the function that called
  // it; otherwise it would be one deeper.
  probe_frame = ev->_Nframe;
  return s_el(args, 0);
}

void exit_action(s_evaluator *) { exit_action_ran++; }

s_object *t_add_exit(s_object *, s_object *, s_evaluator *ev) {
  // The action belongs to the frame that is current while this routine runs, and it runs when that
  // frame ends, not now.
  add_exit(exit_action, ev->_Nframe, ev);
  return blt_in_NULL;
}

s_object *t_is_null(s_object *, s_object *args, s_evaluator *) {
  return s_el(args, 0)->mode == S_MODE_NULL ? blt_in_TRUE : blt_in_FALSE;
}

// The name must be the one written in the prelude's .Internal call, since that string is how the
// routine is found. The function is kept as a plain address, so it must have the
// s_internal_routine signature.
void register_routine(const char *name, s_internal_routine fn, s_evaluator *ev) {
  s_entry_point *ep = s_get_entry_point(name, INTF_INTERNAL, ev);
  ep->ep_func = reinterpret_cast<void *>(fn);
}

// The S functions the tests use, defined at the top of every task.
const char *prelude =
    "\"+\" <- function(e1, e2) .Internal(e1 + e2, \"t_arith\", T, 1)\n"
    "\"-\" <- function(e1, e2) .Internal(e1 - e2, \"t_arith\", T, 2)\n"
    "\"*\" <- function(e1, e2) .Internal(e1 * e2, \"t_arith\", T, 3)\n"
    "\"<\" <- function(e1, e2) .Internal(e1 < e2, \"t_arith\", T, 5)\n"
    "\"==\" <- function(e1, e2) .Internal(e1 == e2, \"t_arith\", T, 6)\n"
    "\">\" <- function(e1, e2) .Internal(e1 > e2, \"t_arith\", T, 7)\n"
    "\":\" <- function(from, to) .Internal(from:to, \"t_colon\", T, 0)\n"
    "c <- function(...) .Internal(c(...), \"t_c\", T, 0)\n"
    "list <- function(...) .Internal(list(...), \"t_list\", T, 0)\n"
    "length <- function(x) .Internal(length(x), \"t_length\", T, 0)\n"
    "names <- function(x) .Internal(names(x), \"t_names\", T, 0)\n"
    "count <- function(x) .Internal(count(x), \"t_count\", T, 0)\n"
    "probe <- function(x) .Internal(probe(x), \"t_frame_probe\", T, 0)\n"
    "add.exit <- function() .Internal(add.exit(), \"t_add_exit\", T, 0)\n"
    "is.null <- function(x) .Internal(is.null(x), \"t_is_null\", T, 0)\n"
    "stop <- function(message = NULL) .Internal(stop(message), \"S_dummy\", T, 11)\n"
    "warning <- function(message) .Internal(warning(message), \"S_dummy\", T, 10)\n"
    "missing <- function(x) .Internal(missing(x), \"S_dummy\", F, 14)\n"
    "supplied <- function(x) .Internal(supplied(x), \"S_dummy\", F, 17)\n"
    "nargs <- function() .Internal(nargs(), \"S_dummy\", F, 16)\n"
    "substitute <- function(expr, env) .Internal(substitute(expr, env), \"S_dummy\", F, 18)\n"
    "on.exit <- function(expression, add = F) if (missing(expression)) .Internal(on.exit(), \"S_dummy\", F, 20) "
    "else .Internal(on.exit(expression, add), \"S_dummy\", F, 20)\n"
    "Recall <- function(...) .Internal(Recall(...), \"S_dummy\", T, 23)\n"
    "\"&&\" <- function(e1, e2) .Internal(e1 && e2, \"S_dummy\", F, 27)\n"
    "\"||\" <- function(e1, e2) .Internal(e1 || e2, \"S_dummy\", F, 28)\n"
    "eval <- function(expr, local = T) .Internal(eval(expr, local), \"S_dummy\", T, 26)\n";

}  // namespace

s_evaluator *engine() {
  static bool done = false;
  // S_init is called every time and comes before S_evaluator is read; the rest of the set-up is
  // done once. The flag is set last, so a set-up cut short by an unwind is tried again by the next
  // call.
  S_init(0, nullptr);
  s_evaluator *ev = S_evaluator;
  if (!done) {
    first_init_data(ev);
    frames_init(ev, ev);
    register_routine("t_arith", t_arith, ev);
    register_routine("t_colon", t_colon, ev);
    register_routine("t_c", t_c, ev);
    register_routine("t_list", t_list, ev);
    register_routine("t_length", t_length, ev);
    register_routine("t_names", t_names, ev);
    register_routine("t_count", t_count, ev);
    register_routine("t_frame_probe", t_frame_probe, ev);
    register_routine("t_add_exit", t_add_exit, ev);
    register_routine("t_is_null", t_is_null, ev);
    done = true;
  }
  return ev;
}

s_object *parse(const char *text) {
  s_evaluator *ev = engine();
  // The expression is evaluated later, in a task opened after parsing, so it cannot live in a
  // frame that is released. The former allocation frame is put back before returning, or later
  // objects would become permanent too.
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  s_object *e = parse_text(text, -1, ev);
  set_perm_ref(e, cons_frame, ev);
  set_alloc(prev, ev);
  return e;
}

// Lists and structures call this again for each element, so nested values come out nested. Tests
// compare the text exactly, which makes its format part of what they expect.
std::string describe(s_object *x) {
  if (!x) return "<null>";
  char buf[64];
  std::string s;
  switch (x->mode) {
    case S_MODE_NULL:
      return "NULL";
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
    case S_MODE_NUMERIC:
    case S_MODE_CHARACTER:
      for (long i = 0; i < x->length; i++) {
        if (i) s += " ";
        if (x->mode == S_MODE_CHARACTER) {
          s += x->value.Char[i];
        } else if (x->mode == S_MODE_NUMERIC) {
          // %g keeps six significant digits: 45150 is written in full, but 1234567 becomes
          // 1.23457e+06, so expected values should stay short.
          std::snprintf(buf, sizeof buf, "%g", x->value.Double[i]);
          s += buf;
        } else if (x->value.Long[i] == S_INT_NA) {
          // Tested ahead of the logical branch, which looks at zero or not zero and would have no
          // way to show a missing value.
          s += "NA";
        } else if (x->mode == S_MODE_LOGICAL) {
          s += x->value.Long[i] ? "TRUE" : "FALSE";
        } else {
          std::snprintf(buf, sizeof buf, "%ld", x->value.Long[i]);
          s += buf;
        }
      }
      // An empty vector names its mode, which tells it from a vector holding one empty string and
      // from NULL.
      return x->length == 0 ? std::string("<empty ") + token_name(x->mode, S_evaluator) + ">" : s;
    case S_MODE_LIST:
      s = "list(";
      for (long i = 0; i < x->length; i++) {
        if (i) s += ", ";
        s_object *c = s_el(x, i);
        // A tag is written when there is one, as in list(a=5, b=2). Structure elements below get
        // their "=" in any case, even without a name.
        if (c->name && c->name[0]) s += std::string(c->name) + "=";
        s += describe(c);
      }
      return s + ")";
    case S_MODE_STRUCTURE:
      s = "structure(";
      for (long i = 0; i < x->length; i++) {
        if (i) s += ", ";
        s_object *c = s_el(x, i);
        s += std::string(c->name ? c->name : "") + "=" + describe(c);
      }
      return s + ")";
    case S_MODE_MISSING:
      return "<void>";
    default:
      return std::string("<") + token_name(x->mode, S_evaluator) + ">";
  }
}

outcome run(const std::string &text) {
  s_evaluator *ev = engine();
  s_object *pre = parse(prelude);
  s_object *exprs = parse(text.c_str());
  outcome o;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  try {
    eval_init(ev);
    // The prelude is evaluated again in every task, so a definition of c or names left behind by
    // an earlier text is replaced before this one runs.
    for (long i = 0; i < pre->length; i++) Eval(s_el(pre, i), 1, ev);
    // Text without any expression thus gives "<void>".
    s_object *v = S_void;
    for (long i = 0; i < exprs->length; i++) v = Eval(s_el(exprs, i), 1, ev);
    // Described before the close, because the value may lie in storage that goes with the task;
    // the string is a copy that outlives it.
    o.value = describe(v);
    eval_close(0, ev);
  } catch (s_unwind &u) {
    o.error = true;
    // Copied while the task is still open. The value stays empty on this path, and the close gets
    // the status of the unwind where a normal end passes 0.
    o.message = ev->_save_error_buf ? ev->_save_error_buf : "";
    eval_close(u.status, ev);
  }
  // Both captures end here on either path, since gtest allows one at a time for each stream and
  // the next run starts its own. Coming after the close, they also hold what the closing task
  // writes.
  o.out = testing::internal::GetCapturedStdout();
  o.err = testing::internal::GetCapturedStderr();
  return o;
}

long set_noquick(const char *routine, s_int want) {
  // the list is kept by address: the routine is made known by name
  s_evaluator *ev = engine();
  // engine() has run by now, so a routine registered there already has its address when the table
  // reads it. The null pair marks the end of the table.
  const l_hash_entry known[] = {{routine, s_get_entry_point(routine, INTF_INTERNAL, ev)->ep_func},
                                {nullptr, nullptr}};
  do_l_hash(known);
  char *name = const_cast<char *>(routine);
  s_int value = want;
  // value works both ways: it carries the wanted state in and the former state out, which is what
  // the caller gets and can use to put things back.
  s_set_noquick(&name, &value, ev);
  return value;
}

}  // namespace evtest
