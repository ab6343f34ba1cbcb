/*
 * s_dqrls.cpp — the .Call entry s_dqrls(x, y, tol).
 *
 * x and y are numeric vectors or matrices (structures with a ".Dim"
 * component); a plain vector is one column.  x is converted to double
 * storage — deep-copied first when it is bound to a frame, so a protected
 * object is never changed — and the QR factor is written over that data,
 * which comes back as component 1 with x's attributes.  All results are
 * allocated in the current storage frame.  The sizes are checked before
 * any arithmetic: y must have as many rows as x and tol at least one
 * element.
 *
 * Until the class system can say which classes extend "numeric", x counts
 * as numeric when its data (the data part, for a structure) has mode
 * integer, single or double.
 */
#include "stats/linalg/s_dqrls.h"

#include <cstring>

#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"
#include "stats/linalg/dqrls.h"

namespace {

/* Index of the data part of a structure (its ".Data" component, else the
 * first), or −1 for a plain vector. */
long data_index(s_object *h) {
  if (h->mode != S_MODE_STRUCTURE) return -1;
  for (long i = 0; i < h->length; i++) {
    s_object *c = h->value.tree[i];
    if (c && c->name && std::strcmp(c->name, ".Data") == 0) return i;
  }
  return h->length > 0 ? 0 : -2;
}

s_object *data_of(s_object *h) {
  long i = data_index(h);
  return i == -1 ? h : i >= 0 ? h->value.tree[i] : nullptr;
}

bool numeric_mode(const s_object *d) {
  return d && (d->mode == S_MODE_INTEGER || d->mode == S_MODE_SINGLE ||
               d->mode == S_MODE_NUMERIC);
}

/* The data as a double vector: itself when already double, else a new
 * converted vector with the same component name. */
s_object *as_double(s_object *d, s_evaluator *ev) {
  if (d->mode == S_MODE_NUMERIC) return d;
  s_object *r = coevec(d, S_MODE_NUMERIC, 1, 1, ev);
  r->name = d->name;
  return r;
}

/* (rows, columns) from a ".Dim" component, else (length, 1). */
void dims_of(s_object *h, long length, long *rows, long *cols) {
  *rows = length;
  *cols = 1;
  if (h->mode != S_MODE_STRUCTURE) return;
  for (long i = 0; i < h->length; i++) {
    s_object *c = h->value.tree[i];
    if (!c || !c->name || std::strcmp(c->name, ".Dim") != 0 || c->length < 2) continue;
    if (c->mode == S_MODE_INTEGER) {
      *rows = c->value.Long[0];
      *cols = c->value.Long[1];
    } else if (c->mode == S_MODE_NUMERIC) {
      *rows = (long)c->value.Double[0];
      *cols = (long)c->value.Double[1];
    }
    return;
  }
}

[[noreturn]] void fail(const char *message, s_evaluator *ev) { Recover(message, nullptr, ev); }

}  // namespace

/* Least squares of y on x by QR with limited pivoting. */
s_object *s_dqrls(s_object *x, s_object *y, s_object *tol) {
  s_evaluator *ev = S_evaluator;
  if (!x || !numeric_mode(data_of(x))) fail("x not numeric in .Call('s_dqrls')", ev);
  // x's data become the factor: never write into a protected object.
  s_object *obj = x;
  if (obj->frame || data_of(obj)->frame) obj = copy_data(x, nullptr, ev);
  s_object *xd = as_double(data_of(obj), ev);
  long xi = data_index(obj);
  if (xd != data_of(obj)) {
    if (xi >= 0)
      obj->value.tree[xi] = xd;
    else
      obj = xd;
  }
  s_object *yd = coevec(y, S_MODE_NUMERIC, 1, 63, ev);
  s_object *td = coevec(tol, S_MODE_NUMERIC, 1, 63, ev);
  if (td->length < 1) fail("tol has no value in .Call('s_dqrls')", ev);
  long n, p, yrows, ny;
  dims_of(obj, xd->length, &n, &p);
  dims_of(y, yd->length, &yrows, &ny);
  if (n < 0 || p < 0 || (p > 0 && n > xd->length / p) || n * p != xd->length)
    fail("the dimensions of x do not match its data in .Call('s_dqrls')", ev);
  if (yrows < 0 || ny < 0 || (ny > 0 && yrows > yd->length / ny) || yrows * ny != yd->length)
    fail("the dimensions of y do not match its data in .Call('s_dqrls')", ev);
  if (yrows != n) fail("y must have as many rows as x in .Call('s_dqrls')", ev);
  s_object *pivot = alcvec(S_MODE_INTEGER, p, ev);
  for (long j = 0; j < p; j++) pivot->value.Long[j] = j + 1;
  s_object *coef = alcvec(S_MODE_NUMERIC, p * ny, ev);
  s_object *qraux = alcvec(S_MODE_NUMERIC, p, ev);
  s_object *resid = alcvec(S_MODE_NUMERIC, n * ny, ev);
  s_object *effects = alcvec(S_MODE_NUMERIC, yrows * ny, ev);
  s_object *work = alcvec(S_MODE_NUMERIC, 2 * p, ev);
  s_object *rank = alcvec(S_MODE_INTEGER, 1, ev);
  rank->value.Long[0] = p;
  s_object *result = alcvec(S_MODE_LIST, 8, ev);
  f_int xdims[2] = {n, p}, ydims[2] = {yrows, ny};
  double t = td->value.Double[0];
  dqrls_(xd->value.Double, xdims, pivot->value.Long, qraux->value.Double, yd->value.Double, ydims,
         coef->value.Double, resid->value.Double, effects->value.Double, &t, work->value.Double,
         rank->value.Long);
  s_object *parts[8] = {obj, pivot, qraux, coef, resid, effects, tol, rank};
  for (int i = 0; i < 8; i++) result->value.tree[i] = parts[i];
  return result;
}
