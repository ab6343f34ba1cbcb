/*
 * dotcall.cpp — the engine's side of a .Call once its arguments are
 * evaluated, and the scalar readers compiled code uses on its arguments.
 *
 * A .Call may end in the tagged arguments COPY= and CLASSES= (and
 * PACKAGE=): they are taken off before the routine sees its arguments and
 * say, per argument, whether shared data must be copied and which class
 * the argument must have.  Every argument the routine may change gets a
 * header of its own, and its data is copied when another object shares it,
 * so a routine writing into an argument never changes a caller's value.
 *
 * The scalar readers read one logical, integer, numeric or character value
 * with the NA rules and the messages every routine gives alike.
 */
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/builtins/na.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/hooks.h"
#include "core/interface/arg_modes.h"
#include "core/interface/loader.h"
#include "core/interface/registry.h"
#include "core/interface/trampoline.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"
#include "core/parse/deparse.h"
#include "core/parse/tokens.h"

/* The trace switch of every .Call (or-ed with a routine's own bits). */
extern "C" S_EXPORT long trace_dot_call_flag;
long trace_dot_call_flag = 0;

extern "C" {
S_EXPORT long s_trace_dot_call(long *value);
S_EXPORT long S_get_logical_scalar(s_object *obj, const char *arg, int required, int warn, int na_ok,
                                   s_evaluator *ev);
S_EXPORT long S_get_integer_scalar(s_object *obj, const char *arg, int required, int warn, int na_ok);
S_EXPORT double S_get_numeric_scalar(s_object *obj, const char *arg, int required, int warn, int na_ok);
S_EXPORT char **S_get_string_scalar(s_object *obj, const char *arg, int required, int warn);
S_EXPORT s_object *S_do_dotCall(s_object *call);
}

long s_trace_dot_call(long *value) {
  if (value) {
    long old = trace_dot_call_flag;
    if (*value >= 0) trace_dot_call_flag = *value;
    *value = old;
  }
  return trace_dot_call_flag;
}

namespace {

/* True when a tagged trailing argument is really given (length above 0). */
bool given(s_object *x) {
  if (!x || x->mode == S_MODE_NULL || x->mode == S_MODE_MISSING) return false;
  if (x->mode == S_MODE_STRUCTURE && x->length > 0) x = x->value.tree[0];
  return x->length > 0;
}

long ref_count_of(s_object *x) {
  if (!x || !x->value.tree || x->nalloc <= 0) return 0;
  return get_ref_count(x, S_evaluator);
}

}  // namespace

s_object *do_c_call(struct s_entry_point *ep, void *routine, const char *name, s_object **values, long m,
                    int code, s_evaluator *ev) {
  s_object *copy = nullptr, *classes = nullptr;
  if (code == 2 || code == 3) {
    if (m < code || m < 2)
      S_error_ev(ev, "Invalid use of \"CLASSES=\", \"COPY=\", or \"PACKAGE\" in .Call: too few arguments");
    if (code == 3) m--;  // the package
    classes = values[m - 1];
    copy = values[m - 2];
    m -= 2;
    if (!given(classes)) classes = nullptr;
    if (!given(copy)) copy = nullptr;
  }
  if (!ep && name) ep = s_get_entry_point(name, INTF_CALL, ev);
  long trace = (ep ? ep->ep_trace : 0) | trace_dot_call_flag;
  if (trace) {
    std::printf("Tracing .Call to \"%s\" with %ld arguments\n", name ? name : "", m);
    if (trace & 4 && ev->_call_stack)
      for (long f = 1; f <= ev->_Nframe && f <= ev->_call_stack->length; f++) DP(ev->_call_stack->value.tree[f - 1]);
    if (trace & 2) {
      if (copy) {
        s_object *c = coevec(copy, S_MODE_LOGICAL, 1, 1, ev);
        std::printf("COPY= argument: ");
        for (long i = 0; i < c->length; i++) std::printf(" %s", c->value.Long[i] ? "T" : "F");
        std::printf("\n");
      } else {
        std::printf("No COPY= argument given\n");
      }
      if (classes) {
        s_object *c = coevec(classes, S_MODE_CHARACTER, 1, 1, ev);
        std::printf("CLASSES= argument: ");
        for (long i = 0; i < c->length; i++) std::printf(" %s", c->value.Char[i]);
        std::printf("\n");
      } else {
        std::printf("No CLASSES= argument given\n");
      }
      std::printf("reference counts of arguments=");
      for (long i = 0; i < m; i++) std::printf(" %d", static_cast<int>(ref_count_of(values[i])));
      std::printf("\n");
    }
    std::fflush(stdout);
  }
  // The routine's prototype, when the argument-mode table holds it, fixes
  // its count and kind; else its declaration or its first call fixes the
  // count, and a call with another count is an error.
  if (ep && !ep->ep_func && !routine) ep->ep_func = get_entry(ep->ep_symbol_name, ev);
  s_check_dot_call(ep, routine ? routine : ep ? ep->ep_func : nullptr, name, m, ev);
  s_entry_point *use = ep;
  if (ep && (copy || classes))
    use = s_merge_interface_info(ep, INTF_CALL, m, copy, classes, nullptr, ev);
  else if (ep && (ep->ep_found_interface_data == ep_found_DIDNT_LOOK || ep->ep_nargs != m))
    s_merge_interface_info(ep, INTF_CALL, m, nullptr, nullptr, nullptr, ev);
  s_class **cls = use && use->ep_nargs >= 0 ? use->ep_Classes : nullptr;
  boolean *flags = use && use->ep_nargs >= 0 ? use->ep_copy : nullptr;
  if (!copy && !classes && (!use || !use->ep_copy)) flags = nullptr;
  s_object *fobj = ev->_Nframe >= 1 ? ev->_Local_data : nullptr;
  for (long i = 0; i < m; i++) {
    s_object *a = values[i];
    if (!(i == 0 && fobj && fobj->Class == s_replace_class)) a = s_header_for_object(a, nullptr, ev);
    s_class *k = cls && i < use->ep_nargs ? cls[i] : nullptr;
    if (k && k != s_ANY_class && k != a->Class) {
      s_object *p = s_protect_object(a, ev);
      if (p != a && (trace & 2)) std::printf("Argument %ld copied (for conversion to new class)\n", i + 1);
      s_object *c = s_as_class(p, k, 1);
      if (!c) S_error_ev(ev, "Can't convert argument %ld to class \"%s\" for .Call to \"%s\"", i + 1, k->name, name);
      if (c != p && (trace & 2)) std::printf("Argument %ld copied during conversion to new class\n", i + 1);
      a = c;
    } else if (a->map) {
      // Mapped data is a private map of its file's pages: the routine
      // reads the mapping itself (copying it would read the whole file).
    } else if (!flags || (i < use->ep_nargs && flags[i])) {
      s_object *p = s_protect_object(a, ev);
      if (p != a && (trace & 2)) std::printf("Argument %ld copied\n", i + 1);
      a = p;
    }
    values[i] = a;
  }
  if (trace & 2) std::fflush(stdout);
  if (use != ep) s_release_call_record(use, ep);
  if (m > 128) S_error_ev(ev, "Sorry, no more than 128 arguments allowed in dynamic call");
  long words[128];
  for (long i = 0; i < m; i++) words[i] = reinterpret_cast<long>(values[i]);
  return reinterpret_cast<s_object *>(do_call(routine, name, words, m, ev));
}

s_object *S_do_dotCall(s_object *call) {
  s_evaluator *ev = S_evaluator;
  if (!call || (call->mode >= S_FIRST_TOKEN && !s_has_components(call->mode)) ||
      (call->mode < S_FIRST_TOKEN && call->mode != S_MODE_LIST && call->mode != S_MODE_STRUCTURE))
    S_error_ev(ev, "Invalid form for an explicit call to .Call");
  s_object *e = alcvec(292, call->length, ev);
  for (long i = 0; i < call->length; i++) e->value.tree[i] = call->value.tree[i];
  long n = ev->_Nframe;
  long parent = n > 1 && ev->_parent_frame ? ev->_parent_frame[n] : 1;
  s_object *value = Eval(e, parent < 1 ? 1 : parent, ev);
  return pop_frame(value, ev);
}

/* ---- scalar readers ---- */

namespace {

enum scalar_kind { K_LOGICAL, K_INTEGER, K_NUMERIC, K_STRING };

const char *const scalar_word[] = {"logical scalar", "integer scalar", "numeric scalar", "character string"};
const char *const value_word[] = {"logical value", "integer value", "numeric value", "character string"};
const char *const missing_text[] = {"Missing value where TRUE or FALSE needed", "Missing value where integer value needed",
                                    "Missing value where numeric scalar needed", ""};
const char *const many_text[] = {"Condition", "Integer value", "Numeric value", "Character vector"};

/* The class named in messages: the class's name, or the mode's token name. */
const char *class_label(s_object *x, s_evaluator *ev) {
  if (x->Class && x->Class->name && *x->Class->name) return x->Class->name;
  const char *t = token_name(x->mode, ev);
  return t ? t : "";
}

/* The common first steps: structure to data part, length 0; returns false
 * (with *na set) when the value is settled without an element. */
bool prepare(s_object *&x, const char *&arg, int required, scalar_kind k, const char *&cls, s_evaluator *ev) {
  if (arg && !*arg) arg = nullptr;
  cls = class_label(x, ev);
  if (x->mode == S_MODE_STRUCTURE) x = coevec(x, S_MODE_ANY, 0, 1, ev);
  if (x->length == 0) {
    if (!required) return false;
    if (arg) S_error_ev(ev, "0-length vector given where %s expected for '%s'", scalar_word[k], arg);
    S_error_ev(ev, "0-length vector given where %s expected", scalar_word[k]);
  }
  return true;
}

void many_warning(long n, const char *arg, scalar_kind k, s_evaluator *ev) {
  if (arg)
    S_warning_ev(ev, "'%s' has %ld elements: only the first used", arg, n);
  else
    S_warning_ev(ev, "%s has %ld elements: only the first used", many_text[k], n);
}

/* The first element as a double; *na for NA (or any NaN); *bad when the
 * mode cannot be read as a number. */
double first_number(s_object *x, bool &na, bool &bad, s_evaluator *ev) {
  na = bad = false;
  switch (x->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER: {
      s_int v = x->value.Long[0];
      if (v == S_integer_NA) na = true;
      return static_cast<double>(v);
    }
    case S_MODE_SINGLE: {
      float f = x->value.Float[0];
      if (std::isnan(f)) na = true;
      return f;
    }
    case S_MODE_NUMERIC: {
      double d = x->value.Double[0];
      if (std::isnan(d)) na = true;
      return d;
    }
    case S_MODE_COMPLEX: {
      if (test_na(&x->value.Complex[0], S_MODE_COMPLEX, ev) || std::isnan(x->value.Complex[0].re)) na = true;
      return x->value.Complex[0].re;
    }
    default:
      bad = true;
      return 0;
  }
}

/* The shared reader of the three numeric kinds; *is_na tells NA apart. */
double read_number(s_object *x, const char *arg, int required, int warn, int na_ok, scalar_kind k, bool &is_na,
                   s_evaluator *ev) {
  const char *cls;
  is_na = true;
  if (!prepare(x, arg, required, k, cls, ev)) return 0;
  const char *q1 = arg ? "'" : "", *q2 = arg ? arg : "", *q3 = arg ? "': " : "";
  bool na, bad;
  double v = first_number(x, na, bad, ev);
  if (bad) {
    if (required)
      S_error_ev(ev, "%s%s%sCannot interpret object of class '%s' as %s", q1, q2, q3, cls, value_word[k]);
    if (warn) S_warning_ev(ev, "%s%s%sCannot interpret object of class '%s' as %s", q1, q2, q3, cls, value_word[k]);
    return 0;
  }
  if (na && required && !na_ok) S_error_ev(ev, "%s%s%s%s", q1, q2, q3, missing_text[k]);
  if (x->length > 1 && warn) many_warning(x->length, arg, k, ev);
  is_na = na;
  return v;
}

}  // namespace

long S_get_logical_scalar(s_object *obj, const char *arg, int required, int warn, int na_ok, s_evaluator *ev) {
  if (!ev) ev = S_evaluator;
  bool na;
  double v = read_number(obj, arg, required, warn, na_ok, K_LOGICAL, na, ev);
  if (na) return S_logical_NA;
  return v != 0.0 ? 1 : 0;
}

long S_get_integer_scalar(s_object *obj, const char *arg, int required, int warn, int na_ok) {
  bool na;
  double v = read_number(obj, arg, required, warn, na_ok, K_INTEGER, na, S_evaluator);
  if (na) return S_integer_NA;
  return static_cast<long>(std::trunc(v));
}

double S_get_numeric_scalar(s_object *obj, const char *arg, int required, int warn, int na_ok) {
  bool na;
  double v = read_number(obj, arg, required, warn, na_ok, K_NUMERIC, na, S_evaluator);
  if (na) return dNA;
  return v;
}

char **S_get_string_scalar(s_object *obj, const char *arg, int required, int warn) {
  static char *place = nullptr;
  static std::string kept;
  s_evaluator *ev = S_evaluator;
  if (arg && !*arg) arg = nullptr;
  const char *q1 = arg ? "'" : "", *q2 = arg ? arg : "", *q3 = arg ? "': " : "";
  const char *cls = class_label(obj, ev);
  s_object *x = obj;
  bool ok = x->mode < S_FIRST_TOKEN && x->mode != S_MODE_LIST && x->mode != S_MODE_RAW &&
            (x->mode != S_MODE_STRUCTURE || (x->length > 0 && x->value.tree[0]->mode < S_MODE_LIST));
  if (ok) x = coevec(x, S_MODE_CHARACTER, 0, 1, ev);
  if (!ok || !x) {
    if (required) S_error_ev(ev, "%s%s%sCannot interpret object of class '%s' as character string", q1, q2, q3, cls);
    if (warn) S_warning_ev(ev, "%s%s%sCannot interpret object of class '%s' as character string", q1, q2, q3, cls);
    place = const_cast<char *>(S_character_NA);
    return &place;
  }
  if (x->length == 0) {
    if (required) {
      if (arg) S_error_ev(ev, "0-length vector given where character string expected for '%s'", arg);
      S_error_ev(ev, "0-length vector given where character string expected");
    }
    place = const_cast<char *>(S_character_NA);
    return &place;
  }
  if (x->length > 1 && warn) many_warning(x->length, arg, K_STRING, ev);
  kept = x->value.Char[0] ? x->value.Char[0] : "";
  place = kept.data();
  return &place;
}
