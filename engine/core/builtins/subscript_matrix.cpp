/*
 * subscript_matrix.cpp — matrix subscripts (x[m], one row of coordinates per
 * selected element) and array subscripts (x[i, j, ...], one vector subscript
 * per dimension).
 *
 * Both produce flat column-major positions in an `ix` record.  An array
 * subscript also keeps one record per dimension in `d`, from which
 * extraction builds the dim and dimnames of its result.  Every coordinate is
 * checked against its extent, so neither kind ever reaches past the array.
 */
#include <vector>

#include "core/builtins/attributes.h"
#include "core/builtins/object_util.h"
#include "core/builtins/subscript.h"
#include "core/memory/coerce.h"

using namespace vsub;

long OnlyMissing = -1;

namespace {

// Walks the entries of one dimension's record: each call gives the next
// coordinate (from 0) or NA.
struct cursor {
  const s_int *e = nullptr;
  long ne = 0, at = 0;
  s_int run_left = 0, cur = 0;
  void start(const ix *r) {
    e = r->i->value.Long;
    ne = r->i->length;
    at = 0;
    load();
  }
  void load() {
    s_int v = e[at];
    if (v == S_INT_NA) {
      cur = S_INT_NA;
      run_left = 1;
      at++;
    } else if (v < 0) {
      run_left = -v;
      cur = e[at + 1] - 1;
      at += 2;
    } else {
      cur = v - 1;
      run_left = 1;
      at++;
    }
  }
  // Moves on; true when the dimension wrapped to its first entry.
  bool advance() {
    if (--run_left > 0) {
      cur++;
      return false;
    }
    if (at >= ne) {
      at = 0;
      load();
      return true;
    }
    load();
    return false;
  }
};

s_object *one_scalar_vector(s_evaluator *ev) {
  static s_object *v = nullptr;
  if (!v) {
    long old = set_alloc(S_FRAME_PERMANENT, ev);
    v = alcvec(S_MODE_INTEGER, 1, ev);
    set_alloc(old, ev);
  }
  return v;
}

}  // namespace

ix *mat_index(long n, s_object *dim, s_object *s, s_evaluator *ev) {
  if (null_value(dim)) return &null_ix;
  s_object *sd = get_dim(s, ev);
  if (null_value(sd) || sd->length != 2) return &null_ix;
  s_object *sdi = sd->mode == S_MODE_INTEGER ? sd : coevec(sd, S_MODE_INTEGER, 0, 1, ev);
  s_object *di = dim->mode == S_MODE_INTEGER ? dim : coevec(dim, S_MODE_INTEGER, 0, 1, ev);
  long nr = sdi->value.Long[0], nc = sdi->value.Long[1];
  if (nc != di->length) return &null_ix;
  s_object *data = x_data_slot(s, nullptr, ev);
  if (data->mode == S_MODE_SINGLE || data->mode == S_MODE_NUMERIC)
    data = coevec(data, S_MODE_INTEGER, 0, 1, ev);
  else if (data->mode != S_MODE_INTEGER)
    return &null_ix;
  const s_int *c = data->value.Long;
  const s_int *ext = di->value.Long;
  s_object *pos = alcvec_u(S_MODE_INTEGER, nr < 1 ? 1 : nr, ev);
  long np = 0;
  for (long row = 0; row < nr; row++) {
    s_int p = 0;
    bool na = false, zero = false;
    for (long col = nc - 1; col >= 0; col--) {
      s_int v = c[row + col * nr];
      if (v == S_INT_NA) {
        na = true;
        continue;
      }
      if (v < 0) S_error_ev(ev, "Negative entry in a subscript matrix");
      if (v == 0) {
        zero = true;
        break;
      }
      // Each coordinate is checked against its own extent: a coordinate past
      // its extent would otherwise address some other element.
      if (v > ext[col]) S_error_ev(ev, "subscript out of bounds");
      p = p * ext[col] + (v - 1);
    }
    if (zero) continue;
    pos->value.Long[np++] = na ? S_INT_NA : p + 1;
  }
  pos->length = np;
  s_int saved = int_index_shortcut;
  int_index_shortcut = 0;
  ix *r;
  try {
    r = int_index(pos, n, ev);
  } catch (...) {
    int_index_shortcut = saved;
    throw;
  }
  int_index_shortcut = saved;
  r->allocd = 1;
  return r;
}

ix *arr_index(s_object **subs, long k, s_object *dim, s_object *dimnames, int replacing,
              s_evaluator *ev) {
  ix *r = alcix(ev);
  ix_holder guard(r, ev);
  r->d = static_cast<ix **>(std::calloc(k, sizeof(ix *)));
  r->nd = k;
  s_object *di = dim->mode == S_MODE_INTEGER ? dim : coevec(dim, S_MODE_INTEGER, 0, 1, ev);
  const s_int *ext = di->value.Long;
  bool use_dn = !null_value(dimnames) && dimnames->mode == S_MODE_LIST && dimnames->length == k;
  OnlyMissing = -1;
  s_int len = 1;
  bool all_scalar = true;
  for (long c = 0; c < k; c++) {
    s_object *s = subs[c];
    s_object *nc = use_dn ? dimnames->value.tree[c] : blt_in_NULL;
    bool missing = !s || s == S_void || s->mode == S_MODE_MISSING;
    if (!missing && is_structure(s)) s = x_data_slot(s, nullptr, ev);
    if (!missing && s->mode == S_MODE_CHARACTER) {
      if (!use_dn) S_error_ev(ev, "No dimnames attribute for array subset");
      if (null_value(nc) || nc->length == 0) S_error_ev(ev, "No dimnames for dimension %ld", c + 1);
    }
    if (missing) {
      r->d[c] = full_index(ext[c], ev);
      OnlyMissing = OnlyMissing == -1 ? c : -1;
    } else {
      r->d[c] = vec_index(s, ext[c], nc, replacing, nullptr, ev);
    }
    ix *e = r->d[c];
    if (e->len > 0 && e->max > ext[c])
      S_error_ev(ev, "Array subscript (%ld) out of bounds, should be at most %ld",
                 static_cast<long>(e->max), static_cast<long>(ext[c]));
    if (absent(e->names)) e->names = nc;
    if (!e->scalar) all_scalar = false;
    len *= e->len;
  }
  r->len = len;
  if (int_index_shortcut && all_scalar) {
    s_int p = 0;
    for (long c = k - 1; c >= 0; c--) p = p * ext[c] + r->d[c]->i->value.Long[0] - 1;
    s_object *v = one_scalar_vector(ev);
    v->value.Long[0] = p + 1;
    v->length = 1;
    r->i = v;
    r->len = 1;
    r->max = p + 1;
    r->scalar = 1;
    r->allocd = 0;
    guard.r = nullptr;
    return r;
  }
  // Room for the entries: each pass over the first dimension writes at most
  // as many entries as its record holds (runs stay runs, merging only
  // shortens), or one per position when another dimension has an NA there.
  // A whole column of a matrix thus needs two entries, not one per row.
  s_int passes = 1;
  bool other_na = false;
  for (long c = 1; c < k; c++) {
    passes *= r->d[c]->len;
    const s_object *ec = r->d[c]->i;
    for (long q = 0; !other_na && q < ec->length; q++) other_na = ec->value.Long[q] == S_INT_NA;
  }
  s_int per_pass = other_na ? r->d[0]->len : std::min<s_int>(r->d[0]->len, r->d[0]->i->length);
  s_int room = k > 0 && passes > 0 && per_pass <= len / passes ? per_pass * passes : len;
  s_object *iv = alcvec_u(S_MODE_INTEGER, room < 1 ? 1 : room, ev);
  iv->length = 0;
  r->i = iv;
  r->allocd = 1;
  if (len > 0) {
    std::vector<cursor> cur(k);
    std::vector<s_int> stride(k);
    s_int st = 1;
    for (long c = 0; c < k; c++) {
      cur[c].start(r->d[c]);
      stride[c] = st;
      st *= ext[c];
    }
    s_int *out = iv->value.Long;
    long n = 0;
    s_int start = 0, count = 0, top = 0;
    auto close = [&]() {
      if (count == 1) {
        out[n++] = start;
      } else if (count > 1) {
        out[n++] = -count;
        out[n++] = start;
      }
      count = 0;
    };
    // Fast path for the first dimension: whole runs of it map to runs of
    // flat positions, written one run at a time.
    for (s_int produced = 0; produced < len;) {
      s_int base = 0;
      bool na = false;
      for (long c = 1; c < k; c++) {
        if (cur[c].cur == S_INT_NA) na = true;
        else base += cur[c].cur * stride[c];
      }
      cursor &c0 = cur[0];
      s_int take;
      if (na || c0.cur == S_INT_NA) {
        take = 1;
        close();
        if (n >= room) S_error_ev(ev, "Array subscripting failed");
        out[n++] = S_INT_NA;
      } else {
        take = c0.run_left;
        s_int p = base + c0.cur + 1;
        if (count > 0 && p == start + count) {
          count += take;
        } else {
          close();
          start = p;
          count = take;
        }
        if (p + take - 1 > top) top = p + take - 1;
      }
      produced += take;
      // Consume the positions taken (a whole run, or one under an NA of
      // another dimension), then move on.
      c0.cur += take - 1;
      c0.run_left -= take - 1;
      bool wrap = c0.advance();
      for (long c = 1; wrap && c < k; c++) {
        wrap = cur[c].advance();
        if (wrap && c == k - 1 && produced < len) S_error_ev(ev, "Problem with subset");
      }
      if (n > room) S_error_ev(ev, "Array subscripting failed");
    }
    close();
    if (n > room) S_error_ev(ev, "Array subscripting failed");
    iv->length = n;
    r->max = top;
  }
  guard.r = nullptr;
  return r;
}
