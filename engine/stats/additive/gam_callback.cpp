/*
 * gam_callback.cpp — the S reweighting step of additive-model local
 * scoring.  S code registers, with init_call, an expression and the frame
 * that holds the list "c.list"; between outer iterations the compiled
 * fitting loops send the current fit into c.list$fit, evaluate the
 * expression in that frame, and read back the working weights "wz", the
 * working response "z" and the flag "one.more".
 *
 * The state is one process-wide set; a new init_call replaces it.  The
 * expression and the copy of c.list live in the storage of the frame that
 * holds c.list and go with it.  Every length is checked: "fit", "wz" and
 * "z" must hold exactly one value per observation.
 */
#include <cstring>
#include <string>

#include "core/builtins/attributes.h"
#include "core/builtins/lists.h"
#include "core/databases/lookup.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/frames.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"
#include "stats/additive/gam.h"

namespace {

struct CallState {
  long nframe = 0;
  s_object *expr = nullptr;
  s_name *clist_name = nullptr;
};
CallState cs;

[[noreturn]] void give_up(const std::string &msg, s_evaluator *ev) { Recover(msg.c_str(), nullptr, ev); }

// The data vector of a component coerced to mode, or null when absent.
s_object *component(s_object *list, const char *name, long mode, s_evaluator *ev) {
  return coe_or_null(xact_comp(list, make_name(name, ev), ev), mode);
}

// Copies a numeric component of exactly n values into out.
void copy_in(s_object *list, const char *name, long n, double *out, s_evaluator *ev) {
  s_object *c = component(list, name, S_MODE_NUMERIC, ev);
  if (!c) give_up(std::string("Couldn't find ") + name + " after", ev);
  if (c->length != n)
    give_up("component \"" + std::string(name) + "\" of c.list has length " + std::to_string(c->length) +
                ", but the fit has " + std::to_string(n) + " observations",
            ev);
  std::memcpy(out, c->value.Double, sizeof(double) * static_cast<size_t>(n));
}

}  // namespace

s_object *coe_or_null(s_object *object, long mode) {
  if (!object || object->mode == S_MODE_NULL) return nullptr;
  return coevec(object, mode, 1, 1, S_evaluator);
}

void init_call(s_int *frame, s_object **expression) {
  s_evaluator *ev = S_evaluator;
  long f = *frame;
  if (f < 1 || f > s_nframes(ev)) f = ev->_Nframe;  // no such frame: start from the caller
  s_name *name = make_name("c.list", ev);
  s_object *found = nullptr;
  while (f > 1) {
    found = find_in_frame(name, f, ev);
    if (found) break;
    f = ev->_parent_frame[f];
  }
  if (f <= 1 || !found) give_up("gam C code couldn't find object \"c.list\"", ev);
  cs.nframe = f;
  cs.clist_name = name;
  long prev = set_alloc(f, ev);
  cs.expr = copy_data(expression[0], nullptr, ev);
  set_in_frame(f, copy_data(found, nullptr, ev), name, ev);
  set_alloc(prev, ev);
}

void gam_exchange(f_int n, f_int *one_more, double *wz, double *z, double *fit) {
  s_evaluator *ev = S_evaluator;
  if (!cs.expr || cs.nframe < 1 || cs.nframe > s_nframes(ev))
    give_up("Couldn't find c.list before", ev);
  long prev = set_alloc(cs.nframe, ev);
  s_object *cl = find_in_frame(cs.clist_name, cs.nframe, ev);
  if (!cl) give_up("Couldn't find c.list before", ev);
  s_object *fc = component(cl, "fit", S_MODE_NUMERIC, ev);
  if (!fc) give_up("Couldn't find \"fit\" before", ev);
  if (n < 0) n = fc->length;  // the length S gave is the reference
  if (fc->length != n)
    give_up("component \"fit\" of c.list has length " + std::to_string(fc->length) + ", but the fit has " +
                std::to_string(n) + " observations",
            ev);
  // A fresh "fit" vector, so that no other object sharing the old one changes.
  s_object *nf = copy_data(fc, nullptr, ev);
  std::memcpy(nf->value.Double, fit, sizeof(double) * static_cast<size_t>(n));
  s_object *newlist = copy_data(cl, nullptr, ev);
  s_set_comp(newlist, "fit", nf, ev);
  set_in_frame(cs.nframe, newlist, cs.clist_name, ev);
  Eval(cs.expr, cs.nframe, ev);
  cl = find_in_frame(cs.clist_name, cs.nframe, ev);
  if (!cl) give_up("Couldn't find c.list after", ev);
  s_object *om = component(cl, "one.more", S_MODE_LOGICAL, ev);
  if (!om || om->length < 1) give_up("Couldn't find one.more after", ev);
  *one_more = om->value.Long[0];
  s_object *w = component(cl, "wz", S_MODE_NUMERIC, ev);
  if (!w) give_up("Couldn't find wz after", ev);
  copy_in(cl, "wz", n, wz, ev);
  s_object *zc = component(cl, "z", S_MODE_NUMERIC, ev);
  if (!zc) give_up("Couldn't find z after", ev);
  copy_in(cl, "z", n, z, ev);
  set_alloc(prev, ev);
}

void tovannscall_(f_int *one_more, double *wz, double *z, double *fit) { gam_exchange(-1, one_more, wz, z, fit); }
