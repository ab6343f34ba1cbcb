/*
 * subscript_index.cpp — index records and vector subscripts.
 *
 * make_index compiles the subscripts of one call into an `ix` record: the
 * missing subscript (all positions), logical subscripts (recycled), character
 * subscripts (matched against names; unknown names get new positions past
 * the end), positive integer subscripts and negative (exclusion) subscripts.
 * Consecutive ascending positions are written as runs (-count, start) so a
 * whole-vector or whole-column selection costs two entries.
 *
 * Records are allocated on the heap and released by dealc_ix; C++ callers
 * hold them in an ix_holder so an error unwind cannot leak them.  Each
 * record has room for a short entry vector of its own (a header and a few
 * entries in the same block), so that the common subscript of one or two
 * positions makes and releases no vector in the storage frames.  The
 * entries are only read through the record; such a vector goes with it.
 */
#include "core/builtins/subscript.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/builtins/attributes.h"
#include "core/builtins/object_util.h"
#include "core/connections/newio.h"
#include "core/interface/loader.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/parse/tokens.h"

using namespace vsub;

ix null_ix = {0, 0, nullptr, 0, nullptr, nullptr, 0, 0, 0};
s_int int_index_shortcut = 1;
int arr_index_shortcut = 1;
s_int always_use_set_name_text = 1;

namespace {

// An index record with room for a short entry vector.
constexpr long inline_entries = 4;
struct ix_block {
  ix r;
  s_object head;
  s_int entries[inline_entries];
};

inline s_object *inline_head(ix *r) { return &reinterpret_cast<ix_block *>(r)->head; }

// Writes positions into an entry buffer, merging ascending consecutive
// positions into runs.
struct run_writer {
  s_int *out;
  long n = 0;        // entries written
  s_int start = 0;   // start of the open run
  s_int count = 0;   // positions in the open run
  s_int len = 0;     // positions and NAs written
  s_int top = 0;     // largest position written
  explicit run_writer(s_int *o) : out(o) {}
  void close() {
    if (count == 1) {
      out[n++] = start;
    } else if (count > 1) {
      out[n++] = -count;
      out[n++] = start;
    }
    count = 0;
  }
  void pos(s_int p) {
    len++;
    if (p > top) top = p;
    if (count > 0 && p == start + count) {
      count++;
      return;
    }
    close();
    start = p;
    count = 1;
  }
  void na() {
    len++;
    close();
    out[n++] = S_INT_NA;
  }
  void run(s_int s, s_int k) {  // k >= 1 consecutive positions from s
    if (k <= 0) return;
    len += k;
    if (s + k - 1 > top) top = s + k - 1;
    if (count > 0 && s == start + count) {
      count += k;
      return;
    }
    close();
    start = s;
    count = k;
  }
};

// An integer vector with room for n entries for record r: the record's own
// when it is short enough, else a fresh one.
s_object *entry_vector(ix *r, long n, s_evaluator *ev) {
  if (n < 1) n = 1;
  if (n > inline_entries || r == &null_ix) return alcvec_u(S_MODE_INTEGER, n, ev);
  static s_class *integer_class = nullptr;
  if (!integer_class) integer_class = token_class(S_MODE_INTEGER, ev);
  s_object *h = inline_head(r);
  *h = s_object{};
  h->value.Long = reinterpret_cast<ix_block *>(r)->entries;
  h->nalloc = inline_entries;
  h->length = n;
  h->Class = integer_class;
  h->Type = S_HDR_ORDINARY;
  h->mode = S_MODE_INTEGER;
  return h;
}

void finish(ix *r, s_object *iv, run_writer &w) {
  w.close();
  iv->length = w.n;
  r->i = iv;
  r->allocd = iv != inline_head(r);
  r->len = w.len;
}

// True when r holds an entry vector of the storage frames to release.
inline bool owns_vector(ix *r) {
  return r->allocd && r->i && r->i != S_void && r->i != inline_head(r) && !r->i->frame;
}

// The scan of int_index for its shortcut, sixteen entries at a time: from
// entry k (k >= 1) on, the entries up to the first block of sixteen that
// holds one that is not positive, is NA or follows the entry before it by
// one; *top is raised to the largest of them.  Gives the entry the block
// loop stopped at: the scalar loop of the caller goes on from there, so
// the position the scan stops at and the largest position found are those
// the scalar loop alone would give.
__attribute__((target("avx2"))) long plain_prefix_avx2(const s_int *v, long m, long k, s_int *top) {
  typedef long v4 __attribute__((vector_size(32)));
  typedef unsigned long u4 __attribute__((vector_size(32)));
  // Unaligned loads of four entries.
  typedef long v4u __attribute__((vector_size(32), aligned(8), may_alias));
  static_assert(sizeof(s_int) == sizeof(long), "entries are longs");
  const v4 zero = {0, 0, 0, 0}, na = {S_INT_NA, S_INT_NA, S_INT_NA, S_INT_NA};
  const u4 one = {1, 1, 1, 1};
  v4 hi = {*top, *top, *top, *top};
  for (; k + 16 <= m; k += 16) {
    const v4u *p = reinterpret_cast<const v4u *>(v + k), *b = reinterpret_cast<const v4u *>(v + k - 1);
    v4 any = zero, most = hi;
    for (int q = 0; q < 4; q++) {
      const v4 a = p[q];
      any |= (a <= zero) | (a == na) | (reinterpret_cast<u4>(a) == reinterpret_cast<u4>(v4(b[q])) + one);
      most = a > most ? a : most;
    }
    if (any[0] | any[1] | any[2] | any[3]) break;
    hi = most;
  }
  s_int t = *top;
  for (int q = 0; q < 4; q++) t = hi[q] > t ? hi[q] : t;
  *top = t;
  return k;
}

// True when entry p (after the entry `before`) ends the shortcut of
// int_index: not positive, NA, or one past the entry before it.
inline bool stops_shortcut(s_int p, s_int before) {
  return (p <= 0) | (p == S_INT_NA) | (static_cast<uint64_t>(p) == static_cast<uint64_t>(before) + 1);
}

// The first entry from k on (k >= 1) that stops the shortcut, or m; *top
// is raised to the largest entry before it.  The first few one by one (a
// stretch between consecutive positions is often short), then four at a
// time with one branch for the four, sixteen with AVX2.
long clean_end(const s_int *v, long m, long k, s_int *top) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  s_int t = *top;
  for (const long first = std::min(m, k + 4); k < first; k++) {
    if (stops_shortcut(v[k], v[k - 1])) {
      *top = t;
      return k;
    }
    if (v[k] > t) t = v[k];
  }
  if (avx2 && k + 16 <= m) k = plain_prefix_avx2(v, m, k, &t);
  for (; k + 4 <= m; k += 4) {
    const s_int a = v[k], b = v[k + 1], c = v[k + 2], d = v[k + 3];
    if (stops_shortcut(a, v[k - 1]) | stops_shortcut(b, a) | stops_shortcut(c, b) | stops_shortcut(d, c)) break;
    const s_int ab = a > b ? a : b, cd = c > d ? c : d, hi = ab > cd ? ab : cd;
    t = hi > t ? hi : t;
  }
  for (; k < m; k++) {
    if (stops_shortcut(v[k], v[k - 1])) break;
    if (v[k] > t) t = v[k];
  }
  *top = t;
  return k;
}

}  // namespace

s_int s_set_int_index_shortcut(s_int *v) {
  s_int old = int_index_shortcut;
  if (*v >= 0) int_index_shortcut = *v;
  *v = old;
  return old;
}

int s_set_arr_index_shortcut(s_int *v) {
  int old = arr_index_shortcut;
  if (*v >= 0) arr_index_shortcut = static_cast<int>(*v);
  *v = old;
  return old;
}

s_int s_set_always_use_set_name_text(s_int *v) {
  s_int old = always_use_set_name_text;
  if (*v >= 0) always_use_set_name_text = *v;
  *v = old;
  return old;
}

ix *alcix(s_evaluator *) {
  // Only the record is cleared: the room for entries is set when used.
  auto *b = static_cast<ix_block *>(std::malloc(sizeof(ix_block)));
  if (!b) S_error("Unable to allocate an index record");
  ix *r = &b->r;
  *r = ix{};
  r->i = S_void;
  r->names = S_void;
  return r;
}

void dealc_ix(ix *r, long, s_evaluator *ev) {
  if (!r || r == &null_ix) return;
  if (r->d) {
    for (s_int k = 0; k < r->nd; k++) {
      ix *e = r->d[k];
      if (!e) continue;
      if (owns_vector(e)) try_to_free(e->i, 0, -1, ev);
      e->allocd = 0;
      dealc_ix(e, 1, ev);
    }
    std::free(r->d);
  }
  if (owns_vector(r)) try_to_free(r->i, 0, -1, ev);
  std::free(r);
}

void dealc_ix_record(ix *r) {
  if (!r || r == &null_ix) return;
  if (r->d) {
    for (s_int k = 0; k < r->nd; k++) dealc_ix_record(r->d[k]);
    std::free(r->d);
  }
  std::free(r);
}

ix *full_index(long n, s_evaluator *ev) {
  ix *r = alcix(ev);
  r->len = r->max = n;
  r->allocd = 1;
  if (n == 0) {
    r->i = alcvec(S_MODE_INTEGER, 0, ev);
  } else {
    r->i = entry_vector(r, 2, ev);
    r->i->length = 2;
    r->i->value.Long[0] = -n;
    r->i->value.Long[1] = 1;
  }
  return r;
}

ix *lgl_index(s_object *s, long n, s_evaluator *ev) {
  long m = s->length;
  long t = m == 0 ? 0 : std::max(n, m);
  ix *r = alcix(ev);
  s_object *iv = entry_vector(r, t, ev);
  run_writer w(iv->value.Long);
  const s_int *v = s->value.Long;
  auto one = [&w](long k, s_int b) {
    if (b == S_INT_NA)
      w.na();
    else if (b)
      w.pos(k + 1);
    else
      w.close();
  };
  long k = 0;
  if (m == t) {
    // Without recycling, blocks of 64: an all-TRUE block extends the open
    // run, an all-FALSE block closes it, and the TRUE positions of a mixed
    // block become single entries written without a branch per element (a
    // scattered mask would mispredict at every run edge).  Blocks holding
    // an NA go element by element.  Entries never outnumber the positions
    // read, so the unconditional store stays inside the entry vector.
    constexpr long B = 64;
    for (; k + B <= t; k += B) {
      const s_int *p = v + k;
      uint64_t bits = 0;
      bool na = false;
      for (long q = 0; q < B; q++) {
        bits |= static_cast<uint64_t>(p[q] != 0) << q;
        na |= p[q] == S_INT_NA;
      }
      if (na) {
        for (long q = 0; q < B; q++) one(k + q, p[q]);
        continue;
      }
      if (bits == ~uint64_t{0}) {
        w.run(k + 1, B);
        continue;
      }
      w.close();
      if (!bits) continue;
      s_int *out = w.out;
      long e = w.n;
      for (long q = 0; q < B; q++) {
        out[e] = k + q + 1;
        e += static_cast<long>((bits >> q) & 1);
      }
      w.n = e;
      w.len += __builtin_popcountll(bits);
      s_int last = k + 64 - __builtin_clzll(bits);
      if (last > w.top) w.top = last;
    }
  }
  for (long j = m == 0 ? 0 : k % m; k < t; k++, j++) {
    if (j == m) j = 0;
    one(k, v[j]);
  }
  finish(r, iv, w);
  r->max = t;
  return r;
}

long find_match(const char *text, s_object *names, int exact) {
  if (!text || !*text || !names || names->mode != S_MODE_CHARACTER) return -1;
  size_t len = std::strlen(text);
  long prefix = -1, nprefix = 0;
  char **nm = names->value.Char;
  for (long i = 0; i < names->length; i++) {
    const char *s = nm[i];
    if (!s) continue;
    if (s == text || std::strcmp(s, text) == 0) return i;
    if (std::strncmp(s, text, len) == 0) {
      prefix = i;
      nprefix++;
    }
  }
  if (!exact && nprefix <= 1) return prefix;
  return -1;
}

ix *char_index(s_object *s, long n, s_object *names, int exact, s_evaluator *ev) {
  ix *r = alcix(ev);
  if (absent(names) || names->mode == S_MODE_NULL || names->length == 0) {
    names = alcvec(S_MODE_CHARACTER, n, ev);
  } else if (names->mode != S_MODE_CHARACTER) {
    names = coevec(names, S_MODE_CHARACTER, 0, 1, ev);
  }
  bool own = false;  // names is our private copy, free to grow
  long counter = n;
  s_object *iv = entry_vector(r, s->length, ev);
  run_writer w(iv->value.Long);
  for (long k = 0; k < s->length; k++) {
    const char *text = s->value.Char[k];
    long p = find_match(text, names, exact);
    if (p < 0) {
      if (!own) {
        // Copy so the names of the object itself never grow.
        s_object *c = alcvec(S_MODE_CHARACTER, names->length, ev);
        std::memcpy(c->value.Char, names->value.Char, sizeof(char *) * names->length);
        names = c;
        own = true;
      }
      if (names->length < counter) {
        long old = names->length;
        append_data(names, old, counter - old, nullptr, ev);
      }
      const char *t = text ? text : "";
      char *tp = const_cast<char *>(t);
      // An empty text never matches, so each gets a position of its own.
      append_data(names, names->length, 1, &tp, ev);
      counter++;
      p = counter - 1;
    }
    w.pos(p + 1);
  }
  finish(r, iv, w);
  r->max = counter;
  r->names = names;
  r->names_copied = own;
  return r;
}

int int_cmp(const void *a, const void *b) {
  s_int x = *static_cast<const s_int *>(a), y = *static_cast<const s_int *>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

ix *neg_index(ix *excl, long n, s_evaluator *ev) {
  s_int *e = excl->i->value.Long;
  long k = excl->i->length;
  std::sort(e, e + k);
  ix *r = alcix(ev);
  s_object *iv = entry_vector(r, 2 * k + 2, ev);
  run_writer w(iv->value.Long);
  s_int prev = -1;
  bool beyond = false;
  for (long j = 0; j < k; j++) {
    s_int p = e[j];
    if (p >= n) {
      beyond = true;
      break;
    }
    if (p > prev + 1) w.run(prev + 2, p - prev - 1);  // positions prev+1 .. p-1 from 0
    if (p > prev) prev = p;
  }
  (void)beyond;
  if (prev + 1 < n) {
    w.run(prev + 2, n - prev - 1);
    finish(r, iv, w);
    r->max = n;
  } else {
    finish(r, iv, w);
    r->max = w.top;
  }
  dealc_ix(excl, 1, ev);
  return r;
}

ix *int_index(s_object *s, long n, s_evaluator *ev) {
  const s_int *v = s->value.Long;
  long m = s->length;
  if (int_index_shortcut && m == 1 && v[0] > 0 && v[0] != S_INT_NA) {
    ix *r = alcix(ev);
    r->i = s;
    r->len = 1;
    r->max = v[0];
    r->scalar = 1;
    return r;
  }
  // Positive positions with no two consecutive ascending ones are already in
  // the entry encoding: use the subscript as it stands, with no copy (a
  // long subscript is read here in full before any element is touched).
  long clean = 0;  // the entries before the first that stops the shortcut
  s_int top = 0;
  if (m > 0 && !stops_shortcut(v[0], -2)) {
    top = v[0];
    clean = clean_end(v, m, 1, &top);
    if (clean == m) {
      ix *r = alcix(ev);
      r->i = s;
      r->len = m;
      r->max = top;
      return r;
    }
  }
  ix *r = alcix(ev);
  s_object *iv = entry_vector(r, m, ev);
  run_writer w(iv->value.Long);
  long nneg = 0, nother = 0;
  // Writes the entries from k to end, each a single position (positive, not
  // NA, not one past the entry before it), after a position or an NA just
  // written: they go over as they stand.
  auto stretch = [&](long k, long end, s_int most) {
    w.close();
    std::memcpy(w.out + w.n, v + k, static_cast<size_t>(end - 1 - k) * sizeof(s_int));
    w.n += end - 1 - k;
    w.start = v[end - 1];
    w.count = 1;
    w.len += static_cast<s_int>(end - k);
    if (most > w.top) w.top = most;
    nother += end - k;
  };
  long k = 0, next_look = 0, gap = 0;
  if (clean > 1) {
    w.pos(v[0]);
    nother++;
    stretch(1, clean, top);
    k = clean;
  }
  while (k < m) {
    // One by one up to the next look for a stretch.
    for (const long until = std::min(m, std::max(next_look, k + 1)); k < until; k++) {
      s_int p = v[k];
      if (p == S_INT_NA) {
        nother++;
        if (!nneg) w.na();
      } else if (p < 0) {
        nneg++;
      } else if (p > 0) {
        nother++;
        if (!nneg) w.pos(p);
      }
    }
    if (k + 1 >= m) continue;
    // After an NA or a position that did not extend a run, the single
    // positions that follow are written in one move.  Where there are none
    // or only a few (consecutive positions close together), they are
    // looked for less and less often.
    const s_int p = v[k - 1];
    long end = k;
    s_int most = 0;
    if (!nneg && p != 0 && (p == S_INT_NA || w.count == 1) && !stops_shortcut(v[k], p))
      end = clean_end(v, m, k, &most);
    if (end - k >= 32) {
      gap = 0;
    } else {
      gap = gap ? std::min<long>(2 * gap, 4096) : 16;
    }
    if (end > k) {
      stretch(k, end, most);
      k = end;
    }
    next_look = k + 1 + gap;
  }
  if (nneg) {
    if (nother) {
      dealc_ix(r, 1, ev);
      S_error_ev(ev, "Only 0's may be mixed with negative subscripts");
    }
    long j = 0;
    for (long k = 0; k < m; k++)
      if (v[k] < 0) iv->value.Long[j++] = -(v[k] + 1);  // no overflow for the most negative integer
    iv->length = j;
    r->i = iv;
    r->allocd = 1;
    return neg_index(r, n, ev);
  }
  finish(r, iv, w);
  r->max = w.top;
  return r;
}

ix *vec_index(s_object *s, long n, s_object *names, int replacing, s_object *x, s_evaluator *ev) {
  switch (s->mode) {
    case S_MODE_LOGICAL:
      return lgl_index(s, n, ev);
    case S_MODE_CHARACTER:
      if (absent(names) && x) names = get_names(x);
      return char_index(s, n, names, replacing, ev);
    case S_MODE_MISSING:
      return full_index(n, ev);
    case S_MODE_INTEGER:
      return int_index(s, n, ev);
    default:
      break;
  }
  s_object *c = nullptr;
  if (s_is_atomic_mode(s->mode) && s->mode != S_MODE_RAW) c = coevec(s, S_MODE_INTEGER, 0, 1, ev);
  if (absent(c) || (s->mode != S_MODE_NULL && c->mode != S_MODE_INTEGER))
    S_error_ev(ev, "Invalid mode \"%s\" for vector subscript", token_name(s->mode, ev));
  return int_index(c, n, ev);
}

ix *make_index(s_object *x, s_object **subs, long count, int replacing, int use_names, int no_dim,
               s_evaluator *ev) {
  s_object *data = is_structure(x) ? x_data_slot(x, nullptr, ev) : x;
  if (absent(data)) return &null_ix;
  long n = data->length;
  // The names of a plain list are made afresh from every component's
  // header at each call.  A replacement by positions or a mask does not
  // use them (each component written keeps its own name, and positions
  // past the end get none), so they are not made: x[i] <- v in a loop over
  // a long list otherwise walked the whole list at every assignment.
  bool skip_names = use_names && replacing && count == 1 && !is_structure(x) && s_has_components(x->mode) &&
                    !absent(subs[0]) && !is_structure(subs[0]) &&
                    (subs[0]->mode == S_MODE_LOGICAL || subs[0]->mode == S_MODE_INTEGER ||
                     subs[0]->mode == S_MODE_NUMERIC);
  s_object *names = use_names && !skip_names ? get_names(x) : nullptr;
  s_object *dim = nullptr;
  if (!(count <= 1 && no_dim)) dim = get_dim(x, ev);
  ix *r = nullptr;
  if (count == 0) {
    r = full_index(n, ev);
  } else if (count >= 2 || (count == 1 && !no_dim && !replacing && dim && !null_value(dim) &&
                            dim->length == 1)) {
    if (!dim || null_value(dim))
      S_error_ev(ev, "No dim attribute for array subset of object of class \"%s\"", class_name(x));
    if (dim->length != count)
      S_error_ev(ev, "Using %ld subscripts for %ld-way array", count, dim->length);
    r = arr_index(subs, count, dim, get_dimnames(x, ev), replacing, ev);
  } else {
    s_object *s = subs[0];
    if (absent(s) && s && s->mode == S_MODE_MISSING) {
      r = full_index(n, ev);
    } else {
      if (s->mode > S_MODE_CHARACTER && class_is(s, "regularExpression")) {
        // A pattern subscript selects the elements of x that match it.
        typedef s_object *(*matcher)(s_object *, s_object *, s_object *, s_object *);
        static matcher reg_match = nullptr;
        if (!reg_match) reg_match = reinterpret_cast<matcher>(get_entry("s_reg_match", ev));
        if (!reg_match) S_error_ev(ev, "No regular matching entry point loaded with this process");
        s_object *yes = alcvec(S_MODE_LOGICAL, 1, ev);
        yes->value.Long[0] = 1;
        bool counted = s_has_counted_data(x) && s_data_arena(x->value.Long)->ref_count >= 0;
        if (counted) s_data_arena(x->value.Long)->ref_count++;
        try {
          s = reg_match(s, x, yes, yes);
        } catch (...) {
          if (counted) s_data_arena(x->value.Long)->ref_count--;
          throw;
        }
        if (counted) s_data_arena(x->value.Long)->ref_count--;
      }
      if (is_structure(s) && is_structure(x)) {
        ix *m = mat_index(n, get_dim(x, ev), s, ev);
        if (m != &null_ix) r = m;
      }
      if (!r) {
        if (is_structure(s)) s = x_data_slot(s, nullptr, ev);
        if (absent(s)) return &null_ix;
        r = vec_index(s, n, names, replacing, x, ev);
      }
    }
  }
  if (use_names && absent(r->names)) r->names = names ? names : S_void;
  // The names of a plain list are made afresh from its components; when the
  // subscript took a copy of them to extend, they are nobody's.
  if (r->names_copied && names && names != r->names && !is_structure(x) &&
      s_has_components(x->mode) && names->mode == S_MODE_CHARACTER && !names->frame &&
      names->Type == S_HDR_ORDINARY && !names->map && names->value.Char &&
      get_ref_count(names, ev) == 0 && !S_is_removable_char(names, ev) &&
      !(ev->_S_options && ev->_S_options->Check))
    S_free_values(names, S_FRAME_NOT_KNOWN, 1, ev);
  if (is_structure(x) && (class_is(x, "matrix") || class_is(x, "array"))) {
    long first = x->length > 0 ? x->value.tree[0]->length : 0;
    if (r->max > first) {
      s_int mx = r->max;
      dealc_ix(r, 1, ev);
      S_error_ev(ev, "Array subscript (%ld) out of bounds, should be at most %ld", mx, first);
    }
  }
  return r;
}

void DIX(ix *r) {
  std::fprintf(stderr, "ix struct 0x%lx: len=%ld, max=%ld, allocd=%s\n",
               static_cast<unsigned long>(reinterpret_cast<uintptr_t>(r)), r->len, r->max,
               r->allocd ? "T" : "F");
  if (r->i && r->i != S_void) {
    for (long k = 0; k < r->i->length; k++) std::fprintf(stderr, " %ld", r->i->value.Long[k]);
    std::fprintf(stderr, "\n");
  } else {
    std::fprintf(stderr, "No i component\n");
  }
  if (r->nd > 0) {
    std::fprintf(stderr, "%ld d components: {\n", r->nd);
    for (s_int k = 0; k < r->nd; k++) DIX(r->d[k]);
    std::fprintf(stderr, "}\n");
  }
  std::fprintf(stderr, "End of ix struct 0x%lx\n",
               static_cast<unsigned long>(reinterpret_cast<uintptr_t>(r)));
  std::fflush(stderr);
}
