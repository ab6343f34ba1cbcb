/*
 * binop_result.cpp — preparing the result object of a binary operator.
 *
 * The result takes its attributes from the operand that decides its shape:
 * the longer one, the one with structure, or the one whose time window it
 * covers.  Storage is reused wherever it is safe: a temporary operand whose
 * elements are at least as wide as the result's gives its data block to the
 * result (the element loop reads both operands at an index before writing
 * the result there), and a temporary structure gives its attribute
 * components without copying.  Data that a frame holds, that another header
 * shares (a reference count above 0) or that is mapped from a file is never
 * written.
 */
#include "core/builtins/binop_result.h"

#include <cmath>
#include <cstring>

#include "core/builtins/arith_support.h"
#include "core/builtins/mode_size.h"
#include "core/builtins/na.h"
#include "core/builtins/lists.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/classes/objects.h"
#include "core/evaluator/classes/paths.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"

namespace {

long old_attr_union_flag = 0;

// True when the operand's data block may become the result's.
bool reusable(const binop_operand &op) {
  if (op.held) return false;
  if (op.data_free) return true;
  s_object *d = op.data;
  if (d->frame || d->map || !d->value.Long || d->Type != S_HDR_ORDINARY) return false;
  return quick_ref_count(d->value.Long) == 0;
}

// The result data made from an operand's data.
s_object *mycopy(s_object *data, long mode, bool reuse, s_evaluator *ev) {
  if (!reuse || mode_size(mode) > mode_size(data->mode) || !data->value.Long) {
    s_object *r = bi::fresh_vector(mode, data->length, ev);
    if (data->name && data->name[0]) r->name = bi::interned(data->name, ev);
    return r;
  }
  if (mode == data->mode) return data;
  s_object *h = New_vector(ev);
  long old_size = mode_size(data->mode), new_size = mode_size(mode);
  *h = *data;
  h->Type = S_HDR_ORDINARY;
  h->frame = nullptr;
  h->mode = static_cast<int>(mode);
  h->Class = token_class(mode, ev);
  h->nalloc = data->nalloc * old_size / new_size;
  // The operand's header is released after the call; the block now counts
  // this header's reference so it stays.
  incr_ref_count(h, 0, nullptr, ev);
  return h;
}

// Position of the data part among a structure's components.
long data_slot(s_object *s) {
  if (s->Class && s->Class->Virtual) {
    long k = bi::component_index(s, ".Data");
    if (k >= 0) return k;
  }
  return 0;
}

// A result modelled on one structure operand, with data of length n.
s_object *mystrcopy(binop_operand &op, long mode, long n, s_object **data_out,
                    s_evaluator *ev) {
  s_object *s = op.obj;
  s_object *r = alcvec(S_MODE_STRUCTURE, s->length, ev);
  r->Class = s->Class;
  long k = data_slot(s);
  s_object *d;
  if (op.held || op.data->length != n)
    d = alcvec(mode, n, ev);
  else
    d = mycopy(op.data, mode, reusable(op), ev);
  d->name = bi::interned(".Data", ev);
  for (long i = 0; i < s->length; i++) {
    if (i == k) continue;
    s_object *c = s->value.tree[i];
    r->value.tree[i] = op.held && c ? copy_data(c, nullptr, ev) : c;
  }
  r->value.tree[k] = d;
  *data_out = d;
  return r;
}

// The old-style union: the template operand's attributes, nothing of the other.
s_object *old_attr_union(binop_operand &first, binop_operand &second, long mode,
                         s_object **data_out, s_evaluator *ev) {
  binop_operand &t = (old_attr_union_flag && first.held && !second.held) ? second : first;
  return mystrcopy(t, mode, t.data->length, data_out, ev);
}

// The new-style union of two structures of equal data length whose classes
// are one class with a prototype, or two classes that extend each other
// directly with the same slots: a new object of that class whose data part
// comes from one operand and whose other slots come from whichever operand
// has them (the first when both do and its slot is not shorter).  Falls
// back to the old-style rule otherwise.  *from tells which operand's data
// the result took (1 or 2).
s_object *attr_union(binop_operand &first, binop_operand &second, long mode, s_object **data_out,
                     int *from, s_evaluator *ev) {
  s_class *a = first.obj->Class, *b = second.obj->Class;
  s_class *chosen = nullptr;
  if (a && b) {
    if (!a->meta_name) find_class_rep(a);
    if (!b->meta_name) find_class_rep(b);
    if (a == b) {
      if (a->Virtual != 1 && a->prototype) chosen = a;
    } else if (a->index && b->index && a->nslots == b->nslots && a->nslots > 0) {
      s_index pab = 0, pba = 0;
      int ab = isClassIndex(a->index, b->index, 1, &pab), ba = isClassIndex(b->index, a->index, 1, &pba);
      s_path_info *p = path_at(pab), *q = path_at(pba);
      if (ab == 1 && ba == 1 && p && q && p->Offset != -1 && q->Offset != -1 && !p->Coerce && !q->Coerce)
        chosen = isClassIndex(a->index, b->index, 0, nullptr) == 1 ? a : b;
    }
  }
  if (!chosen) {
    *from = (old_attr_union_flag && first.held && !second.held) ? 2 : 1;
    return old_attr_union(first, second, mode, data_out, ev);
  }
  s_object *r = new_S_object(chosen);
  s_object *d;
  if (first.held) {
    d = mycopy(second.data, mode, reusable(second), ev);
    *from = 2;
  } else {
    d = mycopy(first.data, mode, reusable(first), ev);
    *from = 1;
  }
  if (d->name && *d->name) {
    s_object *h = New_vector(ev);
    *h = *d;
    h->Type = S_HDR_ORDINARY;
    h->frame = nullptr;
    h->name = nullptr;
    d = h;
  }
  if (r->length < 1) set_length2(r, 1, ev);
  r->value.tree[0] = d;
  for (long i = 1; i < chosen->nslots && i < r->length; i++) {
    s_object *x = i < first.obj->length ? first.obj->value.tree[i] : nullptr;
    s_object *y = i < second.obj->length ? second.obj->value.tree[i] : nullptr;
    unsigned long lx = x ? static_cast<unsigned long>(x->length) : 0;
    unsigned long ly = y ? static_cast<unsigned long>(y->length) : 0;
    s_object *take = nullptr;
    bool held = false;
    if (lx >= ly && lx != 0) {
      take = x;
      held = first.held;
    } else if (ly != 0) {
      take = y;
      held = second.held;
    }
    if (take) r->value.tree[i] = held ? copy_data(take, nullptr, ev) : take;
  }
  *data_out = d;
  return r;
}

}  // namespace

int tsok(const double *tsp1, const double *tsp2, double *start, double *end, double *frequency,
         long *offset1, long *offset2) {
  double s1 = tsp1[0], e1 = tsp1[1], f1 = tsp1[2];
  double s2 = tsp2[0], e2 = tsp2[1], f2 = tsp2[2];
  if (std::fabs(f1 - f2) > 0.001) return 0;
  *start = s1 > s2 ? s1 : s2;
  *end = e1 < e2 ? e1 : e2;
  *frequency = f1;
  if (*start > *end) return 0;
  *offset1 = static_cast<long>((*start - s1) * f1 + 0.01);
  *offset2 = static_cast<long>((*start - s2) * f2 + 0.01);
  if (s1 == s2 && e1 == e2) return 4;
  if (*start == s1 && *end == e1) return 2;
  if (*start == s2 && *end == e2) return 1;
  return 3;
}

int dimeq(s_object *dim1, s_object *dim2) {
  if (dim1->length != dim2->length) return 0;
  if (dim1->length == 0) return 1;
  if (!dim1->value.Long || !dim2->value.Long) return 0;
  return std::memcmp(dim1->value.Long, dim2->value.Long,
                     sizeof(s_int) * static_cast<size_t>(dim1->length)) == 0;
}

void s_set_old_attr_union_flag(s_int *value) {
  long old = old_attr_union_flag;
  if (*value >= 0) old_attr_union_flag = *value;
  *value = old;
}

binop_result binop_prepare(binop_operand &a, binop_operand &b, long mode, s_evaluator *ev) {
  binop_result out{nullptr, nullptr, 0, 0, 0, 0, false};
  long d = a.data->length, e = b.data->length;
  bool empty = d < 1 || e < 1;
  auto plain = [&]() {
    if (empty) {
      out.result = out.data = alcvec(mode, 0, ev);
      return;
    }
    binop_operand &longer = d > e ? a : b;
    out.result = out.data = mycopy(longer.data, mode, reusable(longer), ev);
    out.built_from = d > e ? 1 : 2;
  };
  if (!a.is_struct && !b.is_struct) {
    plain();
  } else if (a.is_struct != b.is_struct) {
    bool first = a.is_struct;
    binop_operand &s = first ? a : b;
    long ls = first ? d : e, lo = first ? e : d;
    if (ls <= 0 || (lo > 0 && ls >= lo)) {
      out.result = mystrcopy(s, mode, empty ? 0 : (d > e ? d : e), &out.data, ev);
      out.built_from = first ? 1 : 2;
    } else {
      plain();
    }
  } else {
    s_object *dim1 = bi::component(a.obj, ".Dim"), *dim2 = bi::component(b.obj, ".Dim");
    if (dim1 && dim2 && !dimeq(dim1, dim2)) S_error_ev(ev, "Dimension attributes do not match");
    s_object *t1 = bi::component(a.obj, ".Tsp"), *t2 = bi::component(b.obj, ".Tsp");
    if (t1 && t2) {
      s_object *n1 = bi::convert(t1, S_MODE_NUMERIC, ev), *n2 = bi::convert(t2, S_MODE_NUMERIC, ev);
      if (n1->length < 3 || n2->length < 3) S_error_ev(ev, "Incompatible time series");
      double start = 0, end = 0, freq = 0;
      long o1 = 0, o2 = 0;
      int kind = tsok(n1->value.Double, n2->value.Double, &start, &end, &freq, &o1, &o2);
      switch (kind) {
        case 0:
          S_error_ev(ev, "Incompatible time series");
        case 1:
          out.result = mystrcopy(b, mode, e, &out.data, ev);
          out.built_from = 2;
          break;
        case 2:
          out.result = mystrcopy(a, mode, d, &out.data, ev);
          out.built_from = 1;
          break;
        case 3: {
          long len = static_cast<long>(1.01 + (end - start) * freq);
          out.result = alctss(alcvec(mode, len, ev), ev, start, end, freq);
          out.data = out.result->value.tree[0];
          break;
        }
        default:
          break;
      }
      if (kind != 4) {
        out.offset1 = o1;
        out.offset2 = o2;
        out.aligned = true;
      }
    }
    if (!out.result) {
      if (d == e) {
        int from = 1;
        out.result = attr_union(a, b, mode, &out.data, &from, ev);
        out.built_from = from;
      } else {
        binop_operand &longer = d > e ? a : b;
        out.result = mystrcopy(longer, mode, longer.data->length, &out.data, ev);
        out.built_from = d > e ? 1 : 2;
      }
    }
  }
  out.n = out.data->length;
  return out;
}
