// Subscripting and attributes reached from S code through the evaluator:
// the replacement forms go through the evaluator's own replacement path,
// extraction through small S functions over .Internal.  Expected values are
// worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "core/builtins/attributes.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "core/memory/refcount.h"
#include "core/interface/registry.h"
#include "core/memory/coerce.h"
#include "core/parse/driver.h"
#include "core/databases/lookup.h"
#include "core/parse/tokens.h"

namespace {

// c(...) over numbers, or strings when any argument is character.
s_object *t_c(s_object *, s_object *args, s_evaluator *ev) {
  // The result mode starts at logical and is raised by comparing mode codes, which relies on
  // logical, integer and numeric having rising codes. For c(T, 2, 1.5) it ends at numeric.
  long n = 0, mode = S_MODE_LOGICAL;
  for (long i = 0; i < args->length; i++) {
    s_object *a = args->value.tree[i];
    n += a->length;
    // Character wins wherever it appears: once set, the branch below cannot lower it, and modes
    // above numeric are otherwise ignored.
    if (a->mode == S_MODE_CHARACTER) mode = S_MODE_CHARACTER;
    else if (mode != S_MODE_CHARACTER && a->mode > mode && a->mode <= S_MODE_NUMERIC) mode = a->mode;
  }
  s_object *r = alcvec(mode, n, ev);
  long k = 0;
  for (long i = 0; i < args->length; i++) {
    // The arguments are converted to the common mode first, so the copy below can read the same
    // union member on both sides. The index k runs on across arguments, while j restarts for each.
    s_object *a = coevec(args->value.tree[i], mode, 0, 1, ev);
    for (long j = 0; j < a->length; j++, k++) {
      if (mode == S_MODE_CHARACTER) r->value.Char[k] = a->value.Char[j];
      else if (mode == S_MODE_NUMERIC) r->value.Double[k] = a->value.Double[j];
      else r->value.Long[k] = a->value.Long[j];
    }
  }
  return r;
}

// list(...): components named by the argument names.
s_object *t_list(s_object *, s_object *args, s_evaluator *ev) {
  s_object *r = alcvec(S_MODE_LIST, args->length, ev);
  for (long i = 0; i < args->length; i++) {
    s_object *a = args->value.tree[i];
    // Each component gets a header of its own, copied from the argument's. It points at the same
    // data, and resetting Type and frame on the copy leaves the argument's header as it was.
    s_object *h = New_vector(ev);
    *h = *a;
    h->Type = S_HDR_ORDINARY;
    h->frame = nullptr;
    r->value.tree[i] = h;
  }
  return r;
}

// S_evaluator is read after S_init, and the static flag keeps the data, the frames and the two
// registrations to the first call. The names registered here must match the strings in the
// prelude, or .Internal would not reach t_c and t_list.
s_evaluator *engine() {
  static bool done = false;
  S_init(0, nullptr);
  s_evaluator *ev = S_evaluator;
  if (!done) {
    first_init_data(ev);
    frames_init(ev, ev);
    s_get_entry_point("t_sub_c", INTF_INTERNAL, ev)->ep_func = reinterpret_cast<void *>(t_c);
    s_get_entry_point("t_sub_list", INTF_INTERNAL, ev)->ep_func = reinterpret_cast<void *>(t_list);
    done = true;
  }
  return ev;
}

s_object *parse(const char *text) {
  s_evaluator *ev = engine();
  // The tree is built in the permanent frame and given a permanent reference, so it does not
  // depend on the evaluation that later walks it. The previous allocation frame must be put back,
  // or later allocations would go to the permanent one too.
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  s_object *e = parse_text(text, -1, ev);
  set_perm_ref(e, cons_frame, ev);
  set_alloc(prev, ev);
  return e;
}

// The last argument of .Internal picks the operation within S_extract: 1 for [, 3 for [[, 7 for $.
// The function at exists because "[" here takes a single subscript, and matrix cells need i and j.
// No replacement function is defined, since assignments such as x[7] <- 10.5 are handled by the
// evaluator itself.
const char *prelude =
    "\"[\" <- function(x, i, drop = T) .Internal(x[i, drop], \"S_extract\", T, 1)\n"
    "at <- function(x, i, j, drop = T) .Internal(at(x, i, j, drop), \"S_extract\", T, 1)\n"
    "\"[[\" <- function(x, i) .Internal(x[[i]], \"S_extract\", T, 3)\n"
    "\"$\" <- function(x, name) .Internal(x$name, \"S_extract\", T, 7)\n"
    "names <- function(x) .Internal(names(x), \"S_extract\", T, 8)\n"
    "dim <- function(x) .Internal(dim(x), \"S_extract\", T, 10)\n"
    "tsp <- function(x) .Internal(tsp(x), \"S_extract\", T, 12)\n"
    "mode <- function(x) .Internal(mode(x), \"S_extract\", T, 5)\n"
    "length <- function(x) .Internal(length(x), \"S_extract\", T, 6)\n"
    "c <- function(...) .Internal(c(...), \"t_sub_c\", T, 0)\n"
    "list <- function(...) .Internal(list(...), \"t_sub_list\", T, 0)\n"
    "\":\" <- function(from, to) .Internal(from:to, \"S_colon\", T, 0)\n";

// A short written form of a value: its data part's elements, then names.
std::string show(s_object *x) {
  s_evaluator *ev = S_evaluator;
  if (!x) return "<null>";
  // A structure keeps its elements in the data slot, so they are taken from d, while the names
  // further down are asked of x, which carries the attributes.
  s_object *d = x->mode == S_MODE_STRUCTURE ? x_data_slot(x, nullptr, ev) : x;
  std::string s;
  char buf[64];
  for (long i = 0; i < d->length; i++) {
    if (i) s += " ";
    switch (d->mode) {
      // Logicals share the integer branch and are therefore written as numbers: T appears as 1,
      // not as T.
      case S_MODE_LOGICAL:
      case S_MODE_INTEGER:
        if (d->value.Long[i] == S_INT_NA) s += "NA";
        else s += std::to_string(d->value.Long[i]);
        break;
      case S_MODE_NUMERIC:
        // NA and NaN both satisfy isnan and both print as NA, so a transcript cannot tell them
        // apart.
        if (std::isnan(d->value.Double[i])) s += "NA";
        else {
          std::snprintf(buf, sizeof buf, "%g", d->value.Double[i]);
          s += buf;
        }
        break;
      case S_MODE_CHARACTER: s += d->value.Char[i] ? d->value.Char[i] : "<NA>"; break;
      // Components of a list are written by recursion, each with its own mode in front.
      default: s += show(d->value.tree[i]);
    }
  }
  if (d->mode == S_MODE_NULL) s = "NULL";
  s_object *nm = get_names(x);
  if (nm && nm->mode == S_MODE_CHARACTER) {
    s += " |";
    // A blank goes before each name, so an empty name leaves a trailing blank. That is why the
    // transcript for x[c(3, 5)] ends in "| c " with a space: position 5 has no name.
    for (long i = 0; i < nm->length; i++) s += std::string(" ") + nm->value.Char[i];
  }
  return std::string(token_name(d->mode, ev)) + ": " + s;
}

struct outcome {
  bool error = false;
  std::string message, value;
};

// The prelude is parsed and evaluated again on each call, before the text, so the functions the
// text uses are defined first. The value kept is that of the last expression, or S_void for an
// empty text.
outcome run(const std::string &text) {
  s_evaluator *ev = engine();
  s_object *pre = parse(prelude);
  s_object *exprs = parse(text.c_str());
  outcome o;
  testing::internal::CaptureStderr();
  try {
    eval_init(ev);
    for (long i = 0; i < pre->length; i++) Eval(pre->value.tree[i], 1, ev);
    s_object *v = S_void;
    for (long i = 0; i < exprs->length; i++) v = Eval(exprs->value.tree[i], 1, ev);
    // The value becomes text before eval_close, so the outcome holds strings and no pointer into
    // the engine.
    o.value = show(v);
    eval_close(0, ev);
  } catch (s_unwind &u) {
    // S errors arrive here as s_unwind. The message is copied out first, with an empty string if
    // there is none, and then the evaluation is closed with the status the unwind carried.
    o.error = true;
    o.message = ev->_save_error_buf ? ev->_save_error_buf : "";
    eval_close(u.status, ev);
  }
  // This runs on both paths because googletest allows one stderr capture at a time: without it the
  // CaptureStderr of the next run would abort.
  testing::internal::GetCapturedStderr();
  return o;
}

struct Case {
  const char *text, *want;
};

TEST(SSubscript, Transcripts) {
  // Some cases come in pairs: l$al reads alpha by partial matching, yet assigning to l$al adds a
  // new component. In the 2 by 3 matrix, at(x, 2, 3) is element (3 - 1) * 2 + 2 = 6, and c(T, F)
  // is recycled over five elements to keep 1, 3 and 5.
  const Case cases[] = {
      {"x <- 1:5; x[7] <- 10.5; x", "numeric: 1 2 3 4 5 NA 10.5"},
      {"x <- 1:5; x[-2]", "integer: 1 3 4 5"},
      {"x <- 1:5; x[c(T, F)]", "integer: 1 3 5"},
      {"l <- list(alpha = 1.5, beta = 2); l$al", "numeric: 1.5"},
      {"l <- list(alpha = 1, beta = 2); l$al <- 3; names(l)", "character: alpha beta al"},
      {"x <- 1:6; dim(x) <- c(2, 3); dim(x)", "integer: 2 3"},
      {"x <- 1:6; dim(x) <- c(2, 3); at(x, 2, 3)", "integer: 6"},
      {"x <- 1:5; tsp(x) <- c(1.0, 2, 4); tsp(x)", "numeric: 1 2 4"},
      {"x <- c(1.5, 2, 3); names(x) <- c(\"a\", \"b\", \"c\"); x[c(3, 5)]", "numeric: 3 NA | c "},
      {"x <- 1:3; mode(x) <- \"character\"; x", "character: 1 2 3"},
  };
  for (const Case &c : cases) {
    outcome o = run(c.text);
    EXPECT_FALSE(o.error) << c.text << ": " << o.message;
    EXPECT_EQ(o.value, c.want) << c.text;
  }
}

TEST(SSubscript, FailedReplacementLeavesXUnchanged) {
  // A single subscript past the end of a matrix is an error, whereas the named plain vector in the
  // transcripts yields NA for position 5.
  outcome o = run("m <- 1:9; dim(m) <- c(3, 3); m[10]");
  EXPECT_TRUE(o.error);
  EXPECT_NE(o.message.find("Array subscript (10) out of bounds, should be at most 9"), std::string::npos)
      << o.message;
  // After y <- x both names stand for the same value, so changing y[2] must work on a copy and
  // leave 2 in x.
  o = run("x <- c(1.5, 2, 3); y <- x; y[2] <- 9; x");
  EXPECT_EQ(o.value, "numeric: 1.5 2 3");
}

}  // namespace
