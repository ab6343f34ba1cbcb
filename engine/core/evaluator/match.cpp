/*
 * match.cpp — binding actual arguments to formals.
 *
 * fun_args opens the frame of a closure call and fills its argument list
 * (one element per formal: the unevaluated actual, a folded constant, the
 * dots list, or missing_argument).  All-positional calls take the fast path
 * (quick_match); others go through three passes over the actuals: exact
 * tags, unique partial tags among the formals before "...", and positions.
 * Left-over actuals go to "..." when the function has it, else the last of
 * them is reported.  Constant actuals are bound at once (their value in the
 * argument list and a reference header in the local slot); everything else
 * is evaluated lazily on first use (frames.cpp).
 */
#include "core/evaluator/match.h"

#include <cstdio>
#include <cstring>

#include "core/builtins/lists.h"
#include "core/evaluator/assign.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/hooks.h"
#include "core/memory/alloc.h"
#include "core/memory/heap.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"

// Entry k-1 holds the name object for "..k", filled by init_dots. The objects are shared between
// calls, so a tag must go on a copy, as expand_dots does, and not on the entry itself.
s_object *dot_ptrs[16];

namespace {

inline bool tagged(const s_object *a) { return a && a->name && a->name[0]; }

// An actual left empty in the call can appear as a null pointer, as S_void or as an object of the
// missing mode, so all three are tested before the mode is relied on.
inline bool is_missing_actual(const s_object *a) {
  return !a || a == S_void || a->mode == S_MODE_MISSING;
}

/* Makes sure the matching work array holds `need` entries, all cleared. */
long *match_work(long need, s_evaluator *ev) {
  // The array belongs to the evaluator and is used again by the next matching, so a pointer
  // returned from here is good only until match_work is called again.
  if (ev->_Mlength < need || !ev->_Match_to) {
    long cap = ev->_Mlength ? ev->_Mlength : 200;
    // Growth takes the larger of twice the old size and the need: from 200 entries, a need of 250
    // gives 400 and a need of 450 gives 450.
    if (cap < need) cap = 2 * cap > need ? 2 * cap : need;
    ev->_Match_to = static_cast<long *>(ev->_Match_to ? S_ok_realloc(ev->_Match_to, cap * sizeof(long), ev)
                                                       : S_ok_malloc(cap * sizeof(long), ev));
    ev->_Mlength = cap;
  }
  // Zero means "not matched yet" in both halves of the array, so the entries in use must be
  // cleared for each matching.
  std::memset(ev->_Match_to, 0, need * sizeof(long));
  return ev->_Match_to;
}

/* cons_value inline: a name is a constant only when it starts as one of
 * the constant names do. */
inline s_object *constant_of(s_object *x) {
  int mode = x->mode;
  if (mode == S_MODE_NAME) {
    const char *t = x->value.name;
    if (!t) return nullptr;
    char c = t[0];
    // The first letter rules out most names without a call; constant_named still compares the
    // whole text, so a variable such as "Total" comes back null and stays unevaluated.
    return c == 'F' || c == 'T' || c == 'N' || c == 'I' ? cons_object(t) : nullptr;
  }
  // Modes outside the token range are plain data, which are their own value. A token counts as a
  // constant too unless its table entry marks it as an expression.
  if (mode < S_FIRST_TOKEN || mode > S_LAST_TOKEN) return x;
  if (!(S_token_info[mode - S_FIRST_TOKEN] & S_TOKEN_EXPRESSION)) return x;
  return nullptr;
}

/* Binds an actual to formal k (0-based) with constant folding. */
inline void bind_actual(long k, s_object *a, s_object *args, s_evaluator *ev) {
  s_object *c = a ? constant_of(a) : nullptr;
  if (c) {
    args->value.tree[k] = c;
    s_object *fobj = ev->_Local_data;
    // The local slot is written only when the frame's local list already reaches k; otherwise the
    // constant is in the argument list alone.
    if (k < fobj->length) fobj->value.tree[k] = make_ready_to_set(c, ev);
  } else {
    args->value.tree[k] = a;
  }
}

/* A character vector element set to an interned text. */
inline void set_string(s_object *v, long i, const char *text) {
  // Only the pointer is stored, so the text must outlive the vector; formal names and dot names
  // are what the matching passes here.
  v->value.Char[i] = const_cast<char *>(text);
}

}  // namespace

namespace {

/* initial_list, inline for the opening of a call's frame. */
__attribute__((always_inline)) inline s_object *filled_list(long count, s_object *fill, s_evaluator *ev) {
  s_object *l = alcvec_u(S_MODE_LIST, count, ev);
  s_object **slot = l->value.tree;
  // The fill runs to nalloc and not to count, so the spare slots hold the fill value as well and
  // raising the length within nalloc exposes no stray pointer.
  long i = 0, k = l->nalloc;
  if (k >= 4) {
    slot[0] = slot[1] = slot[2] = slot[3] = fill;
    i = 4;
  }
  for (; i < k; i++) slot[i] = fill;
  return l;
}

}  // namespace

s_object *initial_list(long count, s_object *fill, s_evaluator *ev) {
  return filled_list(count, fill, ev);
}

// Returns a new header that shares the data of value, marked as a reference, for use in a local
// slot. The header of value itself is not changed.
s_object *make_ready_to_set(s_object *value, s_evaluator *ev) {
  s_object *h = New_vector(ev);
  *h = *value;
  h->Type = S_HDR_ORDINARY;
  // Objects of cons_frame are left out of the counting and keep their frame. Any other value loses
  // its frame in the copy and is counted against the current local data.
  if (h->frame != cons_frame) {
    h->frame = nullptr;
    /* A list is counted with its components, as a list bound to a name
     * is: a replacement through the argument copies the list and counts
     * the components it replaces in the copy down. */
    if (h->mode == S_MODE_LIST || h->mode == S_MODE_STRUCTURE)
      incr_ref_count(h, 1, ev->_Local_data, ev);
    else
      s_count_new_list(h, ev->_Local_data, ev->_S_options && ev->_S_options->Check, ev);
  }
  // The mark comes after the counting, which therefore sees an ordinary header.
  h->Type = S_HDR_REFERENCE;
  // The copied header may carry the tag the actual had in the call, and the empty name removes it
  // from the local slot.
  h->name = const_cast<char *>(Empty_name->text);
  return h;
}

namespace {

/* cons_object, inline where constants are looked for most. */
__attribute__((always_inline)) inline s_object *constant_named(const char *t) {
  if (!t) return nullptr;
  // Each chain of tests stops at the first mismatch, the closing zero included, so a short text
  // such as "Na" is not read past its end. "T" and "F" alone count as constants, while "Tr" does
  // not.
  switch (t[0]) {
    /* the texts compared a character at a time: the names are short */
    case 'F':
      if (!t[1] || (t[1] == 'A' && t[2] == 'L' && t[3] == 'S' && t[4] == 'E' && !t[5])) return blt_in_FALSE;
      return nullptr;
    case 'T':
      if (!t[1] || (t[1] == 'R' && t[2] == 'U' && t[3] == 'E' && !t[4])) return blt_in_TRUE;
      return nullptr;
    case 'N':
      if (t[1] == 'A' && !t[2]) return blt_in_NA;
      if (t[1] == 'U' && t[2] == 'L' && t[3] == 'L' && !t[4]) return blt_in_NULL;
      if (t[1] == 'a' && t[2] == 'N' && !t[3]) return blt_in_NaN;
      return nullptr;
    case 'I':
      if (t[1] == 'n' && t[2] == 'f' && !t[3]) return blt_in_Inf;
      return nullptr;
    default:
      return nullptr;
  }
}

}  // namespace

s_object *cons_object(const char *t) { return constant_named(t); }

// Gives x itself when it is data, the built-in object when it is a constant's name, and null when
// it has to be evaluated. Unlike constant_of it accepts a null x.
s_object *cons_value(s_object *x) {
  if (!x) return nullptr;
  int mode = x->mode;
  if (mode == S_MODE_NAME) return constant_named(x->value.name);
  if (mode < S_FIRST_TOKEN || mode > S_LAST_TOKEN) return x;
  if (!(S_token_info[mode - S_FIRST_TOKEN] & S_TOKEN_EXPRESSION)) return x;
  return nullptr;
}

namespace {

/* quick_match, inline for fun_args. */
__attribute__((always_inline)) inline s_object *positional_match(s_object *fun, s_object *call,
                                                                 s_evaluator *ev) {
  // A null result means that the general passes must do the work; it is returned before anything
  // is bound or changed, so they can start from the frame as it was opened.
  if (ev->_no_quick_match) return nullptr;
  // The last element of a function is its body and element 0 of a call is the function called, so
  // both lengths are one more than the number of formals or actuals.
  long n = fun->length - 1;
  long m1 = call->length - 1;
  if (m1 > n) return nullptr;
  s_object *const *actual = call->value.tree + 1;
  s_object *const *formal = fun->value.tree;
  /* Every actual untagged and present, and no formal it meets "..." or a
   * dot name: nothing is bound before all of them are known to qualify. */
  for (long i = 0; i < m1; i++) {
    s_object *a = actual[i];
    if (is_missing_actual(a) || tagged(a)) return nullptr;
    const char *fname = formal[i]->name;
    // Only formals met by an actual are tested. With function(x, ...), the call f(1) still
    // qualifies, while f(1, 2) reaches "..." and is refused.
    if (fname && fname[0] == '.' && fname[1] == '.') return nullptr;
  }
  long nf = ev->_Nframe;
  s_object *fobj = ev->_Local_data;
  // The length is raised before the binding because bind_actual fills a local slot only below that
  // length.
  if (fobj->nalloc >= n) fobj->length = n;
  // The argument count is kept at nf - 1, while the argument lists and name tables are indexed by
  // nf itself; expand_dots reads them the same way.
  ev->_N_call_args->value.Long[nf - 1] = n;
  s_object *args = ev->_f_args[nf];
  for (long i = 0; i < m1; i++) bind_actual(i, actual[i], args, ev);
  return fobj;
}

}  // namespace

s_object *quick_match(s_object *fun, s_object *call, s_evaluator *ev) {
  return positional_match(fun, call, ev);
}

namespace {

/* The general matching of fun_args, in the frame it opened with the
 * argument list `args` of n missing arguments: exact tags, partial tags,
 * positions, then "...". */
__attribute__((noinline)) void match_in_passes(s_object *fun, s_object *call, int keep,
                                               s_name_table *table, s_object *args,
                                               s_evaluator *ev) {
  long n = fun->length - 1;
  long m1 = call->length - 1;
  long nf = ev->_Nframe;
  // The first n entries tell which actual each formal got, the next m1 which formal each actual
  // went to. Both count from 1 so that 0 can mean none; the entry of "..." holds -1 and later m1 +
  // 1, neither of which is an actual's number.
  long *mt = match_work(n + m1, ev);
  long *actual_to = mt + n; /* entry j-1 for actual j */
  s_object *names = nullptr;
  if (keep) {
    names = alcvec(S_MODE_CHARACTER, m1, ev);
    // The names wait here during the passes and move to the frame's entry of _match_stack once
    // they are complete.
    ev->_last_match = names;
  } else {
    ev->_last_match = nullptr;
  }
  long dots = -1;
  {
    long p = static_cast<long>(s_name_slot(s_name_of(blt_in_Dots, ev), table));
    if (p >= 1 && p <= n) {
      dots = p - 1;
      mt[dots] = -1;
    }
  }
  ev->_dots_position = static_cast<int>(dots);
  // Formals after "..." can be reached by an exact tag only. For function(x, ..., sep), the call
  // f(1, se = 2) leaves se in "...", while sep = 2 binds the formal.
  long before_dots = dots >= 0 ? dots : n;
  long ntagged = 0, nexact = 0;
  /* Exact tags. */
  for (long j = 1; j <= m1; j++) {
    s_object *a = s_el(call, j);
    if (!tagged(a)) continue;
    ntagged++;
    /* a tag of a parsed call is an interned text already */
    s_name *tag = as_s_name(a->name);
    if (!tag) tag = make_name(a->name, ev);
    long k = static_cast<long>(s_name_slot(tag, table));
    // A tag that names no formal, or names "..." itself, stays unmatched here and is looked at
    // again by the later steps.
    if (k < 1 || k > n || k - 1 == dots) continue;
    mt[k - 1] = j;
    actual_to[j - 1] = k;
    nexact++;
    if (names) set_string(names, j - 1, s_el(fun, k - 1)->name);
  }
  /* Unique partial tags among the free formals before "...". */
  if (ntagged > nexact) {
    for (long j = 1; j <= m1; j++) {
      s_object *a = s_el(call, j);
      if (!tagged(a) || actual_to[j - 1]) continue;
      size_t len = std::strlen(a->name);
      long found = -1, count = 0;
      for (long k = 0; k < before_dots; k++) {
        if (mt[k]) continue;
        const char *fname = s_el(fun, k)->name;
        if (fname && std::strncmp(fname, a->name, len) == 0) {
          found = k;
          count++;
        }
      }
      // An ambiguous tag binds nothing. Since bound formals are skipped, order matters: with
      // formals alpha and alto, "alp = 1, al = 2" binds both, but in "al = 2, alp = 1" the first
      // tag fits two free formals and stays unmatched.
      if (count == 1) {
        mt[found] = j;
        actual_to[j - 1] = found + 1;
        if (names) set_string(names, j - 1, s_el(fun, found)->name);
      }
    }
  }
  /* Positions. */
  long next_free = 0;
  for (long j = 1; j <= m1; j++) {
    s_object *a = s_el(call, j);
    // A tagged actual does not take a position, even when its tag matched nothing. An empty one
    // does, so in f(, 2) the 2 goes to the second formal.
    if (tagged(a) || actual_to[j - 1]) continue;
    while (next_free < before_dots && mt[next_free]) next_free++;
    if (next_free >= before_dots) break;
    mt[next_free] = j;
    actual_to[j - 1] = next_free + 1;
    if (names) set_string(names, j - 1, s_el(fun, next_free)->name);
  }
  /* Left-overs go to "...". */
  s_object *dots_list = nullptr;
  if (dots >= 0) {
    long left = 0;
    for (long j = 1; j <= m1; j++)
      if (!actual_to[j - 1]) left++;
    // Slot 0 is a placeholder and the members start at 1, so "..." with nothing in it is a list of
    // length 1. expand_dots and S_amatch rely on this layout.
    dots_list = alcvec(S_MODE_PAREN, left + 1, ev);
    dots_list->value.tree[0] = S_void;
    long k = 0;
    for (long j = 1; j <= m1; j++) {
      if (actual_to[j - 1]) continue;
      s_object *a = s_el(call, j);
      // An empty actual keeps its place as missing_argument, so the numbers of the members after
      // it do not shift.
      dots_list->value.tree[++k] = is_missing_actual(a) ? missing_argument : a;
      actual_to[j - 1] = dots + 1;
      if (names) set_string(names, j - 1, dot_name(k, ev)->text);
    }
    mt[dots] = m1 + 1;
  }
  if (names) {
    ev->_match_stack->value.tree[nf - 1] = names;
    ev->_last_match = nullptr;
  }
  /* Fill the argument list. */
  for (long k = 0; k < n; k++) {
    if (k == dots) {
      args->value.tree[k] = dots_list;
      continue;
    }
    // A formal without an actual keeps the missing_argument that the argument list was opened
    // with.
    if (!mt[k]) continue;
    s_object *a = s_el(call, mt[k]);
    if (is_missing_actual(a)) {
      mt[k] = 0;
      continue;
    }
    bind_actual(k, a, args, ev);
  }
  /* Unmatched actuals (only without "..."). */
  if (dots < 0) {
    char msg[512];
    bool bad = false;
    for (long j = 1; j <= m1; j++) {
      if (actual_to[j - 1]) continue;
      s_object *a = s_el(call, j);
      if (tagged(a))
        std::snprintf(msg, sizeof msg, "argument %s= not matched", a->name);
      else
        std::snprintf(msg, sizeof msg, "argument number %ld in call not matched", j);
      bad = true;
    }
    if (bad) Recover(msg, call, ev);
  }
}

}  // namespace

// Leaves the new frame open with its arguments bound; the caller must pop it. With keep set, the
// formal name each actual matched is recorded as well.
void fun_args(s_object *fun, s_object *call, int keep, s_name_table *table, s_evaluator *ev) {
  long n = fun->length - 1;
  long m1 = call->length - 1;
  if (!table) table = function_name_table(fun, 0, ev);
  s_object *args = new_call_frame(call, table, n, ev);
  // This comes after new_call_frame because _Nframe must already be the number of the new frame.
  if (g_closure_enabled) closure_frame_opened(fun, ev->_Nframe);
  // The fast path records no names, so it is barred when they are kept. A tag on the first actual
  // is a cheap early sign that it would fail.
  if (!keep && (m1 == 0 || !tagged(s_el(call, 1)))) {
    if (positional_match(fun, call, ev)) return;
  }
  match_in_passes(fun, call, keep, table, args, ev);
}

// Replaces each "..." argument of call by the members that the current frame holds for it. A call
// without "..." is returned as it is; otherwise the result is a new call and the original is
// untouched.
s_object *expand_dots(s_object *call, s_evaluator *ev) {
  long nf = ev->_Nframe;
  s_name_table *table = ev->_f_tables[nf];
  if (!table) Recover("internal error: trying to expand \"...\" in a non-function frame", call, ev);
  long p = static_cast<long>(name_lookup(s_name_of(blt_in_Dots, ev), table, nullptr));
  if (p == 0) Recover("\"...\" used in a context where it doesn't exist", call, ev);
  long nformals = ev->_N_call_args->value.Long[nf - 1];
  // A position beyond the formals means that "..." is an ordinary local variable, whose value is
  // in the local data and not in the argument list.
  bool formal = p <= nformals;
  s_object *src;
  if (formal) {
    s_object *args = ev->_f_args[nf];
    src = (args && args != S_void && p <= args->length) ? args->value.tree[p - 1] : missing_argument;
    if (src == missing_argument) {
      s_object *fd = get_frame_fun_def(nf, ev);
      // When no actual reached "...", the function's own element for that formal, its default, is
      // used in its place.
      src = fd && fd->length >= p ? s_el(fd, p - 1) : nullptr;
    }
  } else {
    s_object *fobj = ev->_Local_data;
    src = p <= fobj->length ? fobj->value.tree[p - 1] : nullptr;
  }
  /* The members of the dots. */
  s_object **members = nullptr;
  long nm = 0;
  s_object *single = nullptr;
  // An empty source gives no members, and "..." then simply disappears from the call.
  if (!src || src == S_void || src->mode == S_MODE_MISSING || src == unset_variable) {
    nm = 0;
  } else if ((src->mode >= S_FIRST_TOKEN && src->mode <= S_LAST_TOKEN &&
              (S_token_info[src->mode - S_FIRST_TOKEN] & S_TOKEN_NO_COMPONENTS)) ||
             (src->mode < S_FIRST_TOKEN && src->mode != S_MODE_LIST &&
              src->mode != S_MODE_STRUCTURE)) {
    single = src;
    members = &single;
    nm = 1;
  } else if (formal) {
    // The dots list of a call starts with its placeholder, which is skipped; a local list has none
    // and is taken from element 0.
    members = src->value.tree + 1;
    nm = src->length - 1;
  } else {
    members = src->value.tree;
    nm = src->length;
  }
  bool made_dot_vars = false;
  s_object *cur = call;
  for (long i = 1; i < cur->length; i++) {
    s_object *a = s_el(cur, i);
    if (a->mode != S_MODE_NAME || std::strcmp(a->value.name, "...") != 0) continue;
    // One element gives way to nm members: f(a, ..., b) has length 4 and with three members
    // becomes 4 - 1 + 3 = 6.
    s_object *nc = alcvec(cur->mode, cur->length - 1 + nm, ev);
    nc->Class = cur->Class;
    nc->name = cur->name;
    for (long k = 0; k < i; k++) nc->value.tree[k] = s_el(cur, k);
    for (long j = 0; j < nm; j++) {
      s_object *mbr = members[j];
      s_object *placed = mbr;
      // A member that is still code is placed as the name "..k", so the caller's expression is not
      // repeated in the new call. Other members go in directly.
      if (formal && s_is_code(mbr)) {
        if (!made_dot_vars) {
          made_dot_vars = true;
          // Checked once per expansion, at the first member that is code: the names placed below
          // need the "..k" variables in the local frame.
          if (!find_local(dot_name(j + 1, ev), nullptr, ev)) fix_dotnum(src, ev);
        }
        s_object *np = (j < 16 && dot_ptrs[j]) ? dot_ptrs[j] : make_name_object(dot_name(j + 1, ev), ev);
        if (tagged(mbr)) {
          // The name object may be the shared one in dot_ptrs, so the tag goes on a private header
          // without the permanent frame.
          s_object *copy = New_vector(ev);
          *copy = *np;
          copy->frame = nullptr;
          copy->Type = S_HDR_ORDINARY;
          copy->name = mbr->name;
          np = copy;
        }
        placed = np;
      }
      nc->value.tree[i + j] = placed;
    }
    for (long k = i + 1; k < cur->length; k++) nc->value.tree[k - 1 + nm] = s_el(cur, k);
    // The code of a permanent function stays as it is: the expanded call
    // is a temporary of the current frame, not a permanent object.
    if (cur->frame && cur->frame != cons_frame) set_precious(nc, cur->frame, ev);
    cur = nc;
    // With the loop's own step this lands just after the inserted members: at i = 2 with three
    // members the next i is 5. With none, i steps back so that the element moved into this place
    // is examined too.
    i += nm - 1;
  }
  return cur;
}

void init_dots(s_evaluator *ev) {
  // The names and templates made below must outlive every frame, so they are allocated as
  // permanent; the previous setting is put back at the end.
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  for (int k = 1; k <= 16; k++) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "..%d", k);
    dot_names[k - 1] = make_name(buf, ev);
    s_object *h = make_name_object(dot_names[k - 1], ev);
    h->frame = cons_frame;
    dot_ptrs[k - 1] = h;
  }
  make_replace_templates(ev);
  set_alloc(prev, ev);
}

// Builds a call to fname whose arguments refer to the formals of method instead of repeating the
// actuals. For method function(x, ...), call f(a, 3, b = 4) and fname "g", the result is g(x, ..1,
// b = ..2).
s_object *make_next_call(s_object *method, s_object *call, s_name_table *table, const char *fname,
                         s_evaluator *ev) {
  long n = method->length - 1;
  long m1 = call->length - 1;
  if (!table) table = function_name_table(method, 0, ev);
  s_object *nc = alcvec(S_MODE_CALL, call->length, ev);
  nc->value.tree[0] = make_name_object(make_name(fname, ev), ev);
  // Each argument starts as missing, so an actual left empty in the call stays empty in the new
  // one.
  for (long j = 1; j <= m1; j++) nc->value.tree[j] = missing_argument;
  long *mt = match_work(n + m1, ev);
  long *actual_to = mt + n;
  long dots = -1;
  long p = static_cast<long>(name_lookup(s_name_of(blt_in_Dots, ev), table, nullptr));
  if (p >= 1 && p <= n) dots = p - 1;
  long before = dots >= 0 ? dots : n;
  auto formal_ref = [&](long k, bool with_tag) {
    s_object *h = make_name_object(make_name(s_el(method, k)->name, ev), ev);
    // An argument given by tag keeps one, so that the next method can bind it by name whatever its
    // position.
    if (with_tag) h->name = s_el(method, k)->name;
    return h;
  };
  for (long j = 1; j <= m1; j++) {
    s_object *a = s_el(call, j);
    if (!tagged(a)) continue;
    long k = static_cast<long>(name_lookup(make_name(a->name, ev), table, nullptr));
    if (k < 1 || k > n || k - 1 == dots) continue;
    mt[k - 1] = j;
    actual_to[j - 1] = k;
    if (!is_missing_actual(a)) nc->value.tree[j] = formal_ref(k - 1, true);
  }
  long next_free = 0;
  for (long j = 1; j <= m1; j++) {
    s_object *a = s_el(call, j);
    if (tagged(a) || actual_to[j - 1]) continue;
    while (next_free < before && mt[next_free]) next_free++;
    if (next_free >= before) break;
    mt[next_free] = j;
    actual_to[j - 1] = next_free + 1;
    if (!is_missing_actual(a)) nc->value.tree[j] = formal_ref(next_free, false);
  }
  long k = 0;
  char msg[512];
  bool bad = false;
  for (long j = 1; j <= m1; j++) {
    if (actual_to[j - 1]) continue;
    s_object *a = s_el(call, j);
    if (dots >= 0) {
      // The left-over actuals are numbered in call order, tagged and untagged alike, and keep
      // their own tags.
      s_object *h = make_name_object(dot_name(++k, ev), ev);
      if (tagged(a)) h->name = a->name;
      nc->value.tree[j] = h;
      continue;
    }
    if (tagged(a))
      std::snprintf(msg, sizeof msg, "argument %s= not matched", a->name);
    else
      std::snprintf(msg, sizeof msg, "argument number %ld in call not matched in NextMethod", j);
    bad = true;
  }
  if (bad) Recover(msg, call, ev);
  return nc;
}

// Matches a call against a definition without running it, using fun_args to open a frame that
// serves only for the matching. Code 0 returns a list by formal with a "missing" attribute, code 1
// the call rewritten with formal names as tags.
s_object *S_amatch(s_object *, s_object *arglist, s_evaluator *ev) {
  long code = ev->_sys_index;
  s_object *def = s_el(arglist, 0);
  s_object *call = s_el(arglist, 1);
  if (def->mode != S_MODE_FUNCTION) Recover("Not a valid function definition", nullptr, ev);
  if (call->mode == S_MODE_EXPRESSION && call->length > 0) call = s_el(call, 0);
  if (call->mode != S_MODE_CALL) Recover("Not a valid call", nullptr, ev);
  if (code != 0 && code != 1) S_error_ev(ev, "Invalid internal code (%ld) to S_amatch", code);
  // The copy is made before fun_args opens the frame, since the matched arguments, and so the
  // result, are taken from this call.
  if (code == 1 && call->frame) call = copy_data(call, nullptr, ev);
  fun_args(def, call, 0, nullptr, ev);
  long nf = ev->_Nframe;
  s_object *args = ev->_f_args[nf];
  s_object *fobj = ev->_Local_data;
  long n = def->length - 1;
  s_object *result;
  if (code == 0) {
    result = alcvec(S_MODE_LIST, n, ev);
    s_object *miss = alcvec(S_MODE_LOGICAL, n, ev);
    for (long i = 0; i < n; i++) {
      s_object *a = s_el(args, i);
      const char *fname = s_el(def, i)->name;
      miss->value.Long[i] = a == missing_argument;
      s_object *slot = i < fobj->length ? s_el(fobj, i) : unset_variable;
      s_object *el;
      // A missing argument or one without a local value is wrapped with the formal's element of
      // the definition. A constant, bound by bind_actual, is returned bare.
      if (a == missing_argument || slot == unset_variable) {
        el = alcvec(TOK_ARGUMENT, 2, ev);
        el->value.tree[0] = a;
        el->value.tree[1] = s_el(def, i);
        el->name = const_cast<char *>(fname);
      } else {
        el = a;
        if (!el->name || std::strcmp(el->name, fname) != 0) {
          // The name goes on a new header, because the object may be shared with the call or be a
          // built-in constant.
          el = s_header_for_object(a, nullptr, ev);
          el->name = const_cast<char *>(fname);
        }
      }
      result->value.tree[i] = el;
    }
    miss->name = const_cast<char *>(make_name("missing", ev)->text);
    set_attr(result, "missing", miss, ev); /* the list becomes a structure in place */
  } else {
    int expand = arglist->length > 2 ? logical_value(s_el(arglist, 2), nullptr, ev) : 0;
    long dots = ev->_dots_position;
    s_object *dl = dots >= 0 ? s_el(args, dots) : nullptr;
    long members = (dl && dl != missing_argument && dl->mode == S_MODE_PAREN) ? dl->length - 1 : 0;
    // This is an upper limit, cut down to the true length at the end. For function(x, ...) and
    // f(1, 2, 3) there are two members and room is 4 + 1 = 5; expanded, 4 elements are used,
    // otherwise 3.
    long room = call->length + (members > 0 ? members - 1 : 0);
    result = alcvec(S_MODE_CALL, room, ev);
    result->value.tree[0] = copy_data(s_el(call, 0), nullptr, ev);
    long at = 1;
    for (long i = 0; i < n; i++) {
      s_object *a = s_el(args, i);
      const char *fname = s_el(def, i)->name;
      if (i == dots) {
        if (members == 0 || expand) continue;
        s_object *lc = New_vector(ev);
        *lc = *dl;
        lc->mode = S_MODE_CALL;
        lc->Class = token_class(S_MODE_CALL, ev);
        lc->frame = nullptr;
        lc->Type = S_HDR_ORDINARY;
        // The copied header shares its elements with the dots list, whose slot 0 was only the
        // placeholder. Writing the name there turns the members into a call such as list(2, 3),
        // tagged "...".
        lc->value.tree[0] = make_name_object(make_name("list", ev), ev);
        lc->name = const_cast<char *>(fname);
        a = lc;
      } else {
        if (is_missing_actual(a) || a == missing_argument) continue;
        if (!a->name || std::strcmp(a->name, fname) != 0) {
          a = s_header_for_object(a, nullptr, ev);
          a->name = const_cast<char *>(fname);
        }
      }
      if (at >= room) Recover("Internal error in arg matching", nullptr, ev);
      result->value.tree[at++] = a;
    }
    // Expanded members follow all the named arguments, not the place where "..." stood, and keep
    // the tags they had.
    if (expand && members > 0) {
      for (long j = 1; j <= members; j++) {
        if (at >= room) Recover("Internal error in arg matching", nullptr, ev);
        result->value.tree[at++] = s_el(dl, j);
      }
    }
    result->length = at;
  }
  // Closes the frame that fun_args opened; the result goes through pop_frame because it was built
  // while that frame was current.
  return pop_frame(result, ev);
}
