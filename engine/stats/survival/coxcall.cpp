// Callbacks from the survival fits into S code: penalty expressions for the
// penalised fits (two sets: the sparse frailty coefficients and the
// ordinary ones) and the density of a user-defined error distribution.
//
// Registration assigns the coefficient vector ("coef1", "coef2" or
// "zzeta") and the expression itself (under a hidden name) in the chosen
// evaluation frame.  Nothing of the S objects is kept in static storage:
// each callback assigns a fresh vector of the current values in that
// frame, fetches the expression from it and evaluates it there, so the
// frame's own reference counting keeps everything alive.  The frame is
// checked at registration and at every callback: a frame that has gone is
// an error, never a read of freed storage.  Results are coerced to the
// modes the caller needs and checked against the caller's arrays.
#include <cstring>

#include "core/databases/lookup.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/funlookup.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"
#include "stats/survival/survreg.h"

namespace {

// Where registered expressions are evaluated: the frame number and its
// frame object at registration, so a later frame of the same number is
// told apart.
struct EvalFrame {
  long number = 0;
  s_object *object = nullptr;
};

struct PenaltySet {
  bool registered = false;
  long length = 0;
  bool full = false;  // second derivative is a full length x length matrix
};

EvalFrame cox_frame;
PenaltySet sets[2];
EvalFrame surv_frame;
long surv_n = -1;

const char *coef_name(int set) { return set == 0 ? "coef1" : "coef2"; }
const char *expr_name(int set) { return set == 0 ? ".coxcall.expr1" : ".coxcall.expr2"; }
const char *kSurvExpr = ".survcall.expr";

EvalFrame frame_at_registration(s_object *frame, s_evaluator *ev) {
  long n = long_value(frame, nullptr, ev);
  if (n < 1 || n > s_nframes(ev))
    S_error("Frame %ld for the callback expression does not exist", n);
  return EvalFrame{n, s_frame_obj(ev, n)};
}

// The frame is still the one registered, and it still holds the expression.
s_object *live_expression(const EvalFrame &fr, const char *hidden, s_evaluator *ev) {
  if (fr.number < 1 || fr.number > s_nframes(ev) || s_frame_obj(ev, fr.number) != fr.object)
    S_error("Frame %ld of the callback expression is no longer active", fr.number);
  s_object *e = local_value_in(make_name(hidden, ev), fr.number, ev);
  if (!e) S_error("Frame %ld of the callback expression is no longer active", fr.number);
  return e;
}

// Writes v[0..n-1] into the numeric vector that frame f holds under name
// (assigned at registration); a vector that is gone, or was replaced by S
// code with one of another mode or length, is assigned afresh.
void set_values(long f, const char *name, const double *v, long n, s_evaluator *ev);

// A numeric vector holding v[0..n-1], assigned in frame f under name.  It
// is made in the frame's own storage, so it lives exactly as long as the
// frame holds it, whichever S call made it.
void assign_values(long f, const char *name, const double *v, long n, s_evaluator *ev) {
  long old = set_alloc(f, ev);
  s_object *x = alcvec(S_MODE_NUMERIC, n, ev);
  set_alloc(old, ev);
  if (v)
    std::memcpy(x->value.Double, v, sizeof(double) * n);
  else
    for (long i = 0; i < n; i++) x->value.Double[i] = 0;
  set_in_frame(f, x, make_name(name, ev), ev);
}

// A copy of the expression made in frame f's storage, assigned there under
// the hidden name: the caller's object goes when the registering call ends.
void assign_expression(long f, s_object *expr, const char *hidden, s_evaluator *ev) {
  long old = set_alloc(f, ev);
  s_object *copy = copy_lev(expr, 1, nullptr, ev);  // depth 1: a deep copy
  set_alloc(old, ev);
  set_in_frame(f, copy, make_name(hidden, ev), ev);
}

s_object *init_coxcall(int set, s_object *frame, s_object *length, s_object *expr) {
  s_evaluator *ev = S_evaluator;
  EvalFrame fr = frame_at_registration(frame, ev);
  long len = long_value(length, nullptr, ev);
  if (len < 0) S_error("Invalid length %ld for the penalty coefficients", len);
  cox_frame = fr;
  assign_values(fr.number, coef_name(set), nullptr, len, ev);
  assign_expression(fr.number, expr, expr_name(set), ev);
  sets[set].registered = true;
  sets[set].length = len;
  sets[set].full = false;
  return frame;
}

}  // namespace

s_object *S_init_coxcall1(s_object *frame, s_object *length, s_object *expr) {
  return init_coxcall(0, frame, length, expr);
}

s_object *S_init_coxcall2(s_object *frame, s_object *length, s_object *expr) {
  return init_coxcall(1, frame, length, expr);
}

s_object *S_init_survcall(s_object *frame, s_object *n, s_object *expr) {
  s_evaluator *ev = S_evaluator;
  EvalFrame fr = frame_at_registration(frame, ev);
  long len = long_value(n, nullptr, ev);
  if (len < 0) S_error("Invalid length %ld for the distribution values", len);
  surv_frame = fr;
  surv_n = len;
  assign_values(fr.number, "zzeta", nullptr, len, ev);
  assign_expression(fr.number, expr, kSurvExpr, ev);
  return frame;
}

// The number of values the distribution callback was registered for
// (-1 when it was not).
long vorel_survcall_length() { return surv_n; }

long vorel_coxcall_length(int which) {
  const PenaltySet &ps = sets[which == 1 ? 0 : 1];
  return ps.registered ? ps.length : -1;
}

void S_cox_callback_room(int which, int full) { sets[which == 1 ? 0 : 1].full = full != 0; }

void S_cox_callback(int which, double *coef, double *first, double *second, double *penalty,
                    s_int *flag) {
  s_evaluator *ev = S_evaluator;
  int set = which == 1 ? 0 : 1;
  const PenaltySet &ps = sets[set];
  if (!ps.registered) S_error("No penalty expression was registered for set %d", set + 1);
  s_object *expr = live_expression(cox_frame, expr_name(set), ev);
  long len = ps.length;
  set_values(cox_frame.number, coef_name(set), coef, len, ev);
  s_object *v = Eval_in_frame(expr, cox_frame.number, ev);
  if (!v || v->mode != S_MODE_LIST) S_error("The expression expr%d did not return a list!", which);
  if (v->length != 5)
    S_error("The expression expr%d returned a list of %d elements, %d required", which,
            static_cast<int>(v->length), 5);
  s_object *c1 = coevec(s_el(v, 0), S_MODE_NUMERIC, 1, 1, ev);
  if (c1->length != len)
    S_error("Wrong length for coef, want %d got %d", static_cast<int>(len),
            static_cast<int>(c1->length));
  s_object *c2 = coevec(s_el(v, 1), S_MODE_NUMERIC, 1, 1, ev);
  if (c2->length != len)
    S_error("Wrong length for first, want %d got %d", static_cast<int>(len),
            static_cast<int>(c2->length));
  s_object *c3 = coevec(s_el(v, 2), S_MODE_NUMERIC, 1, 1, ev);
  long room = ps.full ? len * len : len;
  if (c3->length > room)
    S_error("Wrong length for second, want at most %ld got %ld", room, c3->length);
  double pen = double_value(s_el(v, 3), ev);
  s_object *c5 = s_el(v, 4);
  s_object *f5 = nullptr;
  if (c5->length != 1) {
    f5 = coevec(c5, S_MODE_INTEGER, 1, 1, ev);
    if (f5->length != len)
      S_error("Wrong length for flag, want %d got %d", static_cast<int>(len),
              static_cast<int>(f5->length));
  }
  // Everything checked: now write the caller's arrays.
  std::memcpy(coef, c1->value.Double, sizeof(double) * len);
  std::memcpy(first, c2->value.Double, sizeof(double) * len);
  std::memcpy(second, c3->value.Double, sizeof(double) * c3->length);
  *penalty = pen;
  if (f5)
    for (long i = 0; i < len; i++) flag[i] = f5->value.Long[i];
  else
    flag[0] = logical_value(c5, nullptr, ev) ? 1 : 0;
}

void S_surv_callback(double *z, double *result) {
  s_evaluator *ev = S_evaluator;
  if (surv_n < 0) S_error("No distribution expression was registered");
  s_object *expr = live_expression(surv_frame, kSurvExpr, ev);
  set_values(surv_frame.number, "zzeta", z, surv_n, ev);
  s_object *v = Eval_in_frame(expr, surv_frame.number, ev);
  v = coevec(v, S_MODE_NUMERIC, 1, 1, ev);
  if (v->length != 5 * surv_n) S_error("Wrong length for return value");
  std::memcpy(result, v->value.Double, sizeof(double) * 5 * surv_n);
}

namespace {
void set_values(long f, const char *name, const double *v, long n, s_evaluator *ev) {
  s_object *x = local_value_in(make_name(name, ev), f, ev);
  if (!x || x->mode != S_MODE_NUMERIC || x->length != n) {
    assign_values(f, name, v, n, ev);
    return;
  }
  std::memcpy(x->value.Double, v, sizeof(double) * n);
}
}  // namespace
