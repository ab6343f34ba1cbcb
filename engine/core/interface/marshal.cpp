/*
 * marshal.cpp — S_interface: the internal routine behind .C and .Fortran.
 *
 * The argument list holds the routine name, the routine's n arguments and
 * four controls (naok, the special-values control, copy, classes).  The
 * routine's interface is settled through the entry-point registry; then
 * each argument is copied only when shared (or coerced to a declared
 * class), checked for NA, NaN and infinite values, and passed as one word:
 * a pointer to its data, or for a .Fortran character argument the first
 * string with its length appended after the regular arguments.  The routine
 * writes its results into its arguments' data; the list of the argument
 * objects as it left them is the result.
 */
#include "core/evaluator/signals.h"
#include "core/interface/marshal.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtins/na.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/interface/arg_lengths.h"
#include "core/interface/arg_modes.h"
#include "core/interface/registry.h"
#include "core/interface/trampoline.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/object.h"
#include "core/memory/names.h"
#include "core/memory/quick_alloc.h"
#include "core/memory/refcount.h"

/* The class system's coercion (null when the object cannot be coerced). */
extern "C" s_object *as_class(s_object *obj, s_class *klass, int flag) __attribute__((weak));
/* The evaluator's record of the compiled routine being called, for error reports. */
extern "C" char *last_sub_name __attribute__((weak));
extern "C" long db_level __attribute__((weak));

namespace {
// True when the object's mode holds components (lists, structures, language).
bool recursive(const s_object *h) { return h && s_has_components(h->mode); }

s_object *data_part(s_object *e) {
  return e->mode == S_MODE_STRUCTURE && e->length > 0 ? e->value.tree[0] : e;
}

// A new ordinary header with the fields of a reference header.
s_object *ordinary_header(s_object *e, s_evaluator *ev) {
  s_object *h = New_vector(ev);
  s_object *keep_frame = h->frame;
  *h = *e;
  h->Type = S_HDR_ORDINARY;
  if (!e->frame) h->frame = keep_frame;
  return h;
}

// Values of a control coerced to logical (numbers: non-zero; NA counts as true).
std::string control_flags(s_object *h, std::basic_string<s_int> &out) {
  out.clear();
  for (long i = 0; i < h->length; i++) {
    switch (h->mode) {
      case S_MODE_LOGICAL: case S_MODE_INTEGER: out.push_back(h->value.Long[i] != 0); break;
      case S_MODE_SINGLE: out.push_back(h->value.Float[i] != 0); break;
      case S_MODE_NUMERIC: out.push_back(h->value.Double[i] != 0); break;
      default: return "logical";
    }
  }
  return "";
}

// The special-values control as a number.
double number_value(s_object *h, s_evaluator *ev) {
  double v = NAN;
  if (h && h->length > 0) {
    switch (h->mode) {
      case S_MODE_LOGICAL: case S_MODE_INTEGER:
        v = h->value.Long[0] == S_INT_NA ? NAN : (double)h->value.Long[0];
        break;
      case S_MODE_SINGLE: v = h->value.Float[0]; break;
      case S_MODE_NUMERIC: v = h->value.Double[0]; break;
      default: break;
    }
  }
  if (std::isnan(v)) S_error_ev(ev, "Missing value where number needed");
  return v;
}

// Whether the data holds a missing value (every NaN counts for floating modes).
bool holds_missing(s_object *d, s_evaluator *ev) {
  long n = d->length;
  switch (d->mode) {
    case S_MODE_LOGICAL: case S_MODE_INTEGER:
      for (long i = 0; i < n; i++) if (d->value.Long[i] == S_INT_NA) return true;
      return false;
    case S_MODE_SINGLE:
      for (long i = 0; i < n; i++) if (std::isnan(d->value.Float[i])) return true;
      return false;
    case S_MODE_NUMERIC:
      for (long i = 0; i < n; i++) if (std::isnan(d->value.Double[i])) return true;
      return false;
    case S_MODE_COMPLEX:
      for (long i = 0; i < n; i++)
        if (std::isnan(d->value.Complex[i].re) || std::isnan(d->value.Complex[i].im)) return true;
      return false;
    case S_MODE_LIST:
      for (long i = 0; i < n; i++) {
        s_object *c = d->value.tree[i];
        if (!c || c == blt_in_NULL || c->mode == S_MODE_MISSING) return true;
      }
      return false;
    default:
      (void)ev;
      return false;
  }
}

// True when double data holds no NA, NaN or infinite value.  Only the
// exponent bits are looked at: adding one to an exponent of all ones
// carries into the top bit, so or-ing those sums over the data shows in
// one pass, without branches and two values at a time, whether any is not
// finite.  Clean data (the usual case, and long work vectors passed again
// and again) then skips the three checks below.
__attribute__((target_clones("avx2", "default"))) bool all_finite(const double *x, long n) {
  // Four values a vector (one AVX2 register, two SSE2 ones without), two
  // independent chains: work vectors such as the optimisers' pass through
  // here on every call.
  typedef uint64_t quad4u __attribute__((vector_size(32)));
  const uint64_t exponent = 0x7ff0000000000000ull, one = 0x0010000000000000ull;
  const quad4u e4 = {exponent, exponent, exponent, exponent}, one4 = {one, one, one, one};
  quad4u acc0 = {0, 0, 0, 0}, acc1 = {0, 0, 0, 0};
  long i = 0;
  for (; i + 8 <= n; i += 8) {
    quad4u b0, b1;
    std::memcpy(&b0, x + i, sizeof b0);
    std::memcpy(&b1, x + i + 4, sizeof b1);
    acc0 |= (b0 & e4) + one4;
    acc1 |= (b1 & e4) + one4;
  }
  acc0 |= acc1;
  uint64_t bad = acc0[0] | acc0[1] | acc0[2] | acc0[3];
  for (; i < n; i++) {
    uint64_t b;
    std::memcpy(&b, x + i, sizeof b);
    bad |= (b & exponent) + one;
  }
  return (bad >> 63) == 0;
}

// NaN values that are not NA, and infinite values, of the data.  The mode
// is decided once, outside the loops: arguments can be long vectors, and
// most hold neither (the NA test runs only for a NaN found).
long count_special(s_object *d, bool infinite, s_evaluator *ev) {
  long k = 0, n = d->length;
  switch (d->mode) {
    case S_MODE_SINGLE: {
      float *x = d->value.Float;
      for (long i = 0; i < n; i++) {
        float v = x[i];
        if (infinite) k += std::isinf(v);
        else if (std::isnan(v)) k += test_na(&v, S_MODE_SINGLE, ev) != 1;
      }
      break;
    }
    case S_MODE_NUMERIC: {
      double *x = d->value.Double;
      if (infinite) {
        for (long i = 0; i < n; i++) k += std::isinf(x[i]);
      } else {
        for (long i = 0; i < n; i++) {
          double v = x[i];
          if (std::isnan(v)) k += test_na(&v, S_MODE_NUMERIC, ev) != 1;
        }
      }
      break;
    }
    case S_MODE_COMPLEX: {
      s_complex_struct *x = d->value.Complex;
      for (long i = 0; i < n; i++) {
        s_complex_struct c = x[i];
        if (infinite) k += std::isinf(c.re) || std::isinf(c.im);
        else k += (std::isnan(c.re) || std::isnan(c.im)) && test_na(&c, S_MODE_COMPLEX, ev) != 1;
      }
      break;
    }
    default: return 0;
  }
  return k;
}

// Coercion of basic data to one of the basic classes of the interface
// aliases, by mode; null for other classes and other data.
// The mode of the data of a basic class, or -1.
long basic_mode(const s_class *want) {
  static const struct { const char *name; long mode; } basic[] = {
      {"logical", S_MODE_LOGICAL}, {"integer", S_MODE_INTEGER},     {"single", S_MODE_SINGLE},
      {"numeric", S_MODE_NUMERIC}, {"character", S_MODE_CHARACTER}, {"complex", S_MODE_COMPLEX},
      {"list", S_MODE_LIST},       {"raw", S_MODE_RAW}};
  if (!want || !want->name) return -1;
  for (auto &b : basic)
    if (std::strcmp(b.name, want->name) == 0) return b.mode;
  return -1;
}

s_object *basic_coercion(s_object *d, s_class *want, s_evaluator *ev) {
  long mode = basic_mode(want);
  if (mode < 0 || !s_is_atomic_mode(d->mode)) return nullptr;
  if (d->mode == mode) return d;
  s_object *v = coevec(d, mode, 0, 1, ev); /* (text that is no number: NA, with a warning) */
  if (v) v->Class = want;
  return v;
}

void set_last_sub_name(const char *name) {
  if (&last_sub_name && (!&db_level || db_level == 0)) last_sub_name = const_cast<char *>(name);
}

// Raises the count of an argument for the call (as incr_ref_count does:
// the header takes the frame object when it has none), directly for plain
// counted data.
inline void count_for_call(s_object *e, s_object *fobj, s_evaluator *ev) {
  if (e->frame != cons_frame && !e->map && s_has_counted_data(e) && !(ev->_S_options && ev->_S_options->Check)) {
    S_arena *a = s_data_arena(e->value.Long);
    if (a && a->Type == S_ARENA_TYPE && (!s_has_components(e->mode) || e->length == 0)) {
      if (!e->frame) e->frame = fobj;
      if (a->ref_count >= 0) a->ref_count++;
      return;
    }
  }
  incr_ref_count(e, 0, fobj, ev);
}

// Lowers a count raised for the call without releasing the data.
void lower_count(s_object *e, s_evaluator *ev) {
  if (!s_has_counted_data(e) || e->map) return;
  S_arena *a = s_data_arena(e->value.Long);
  long c = a->ref_count;
  if (c <= 0) return;
  // The count was raised for this call with the header's frame set, so
  // only the count changes; a header without one takes the general way.
  if (e->frame && a->Type == S_ARENA_TYPE) a->ref_count = (int)(c - 1);
  else set_ref_count(e, (int)(c - 1), ev);
}
}  // namespace

long s_interface_wanted = 0;
bool s_interface_gave_component = false;

void s_settle_call_scratch(s_object *h, s_evaluator *ev) {
  S_arena *room = s_data_arena(h->value.Long);
  s_object *y = alcvec_u(h->mode, h->length, ev); /* room for four, as the room has */
  std::memcpy(y->value.Long, h->value.Long, sizeof(s_call_scratch::data));
  S_arena *a = s_data_arena(y->value.Long);
  if (a->ref_count >= 0) a->ref_count = room->ref_count;
  h->value.Long = y->value.Long;
  h->nalloc = y->nalloc;
  if (!s_quick_free_header(y, ev)) free_header(y, ev); /* h is the vector's header */
}

/* Raises "subroutine <name>: " + format, the format given the argument number. */
void intf_err(const char *format, long argno, const char *routine, s_evaluator *ev) {
  std::string f = std::string("subroutine ") + (routine ? routine : "") + ": " + format;
  char buf[1024];
  std::snprintf(buf, sizeof buf, f.c_str(), argno);
  Recover(buf, nullptr, ev);
}

/* The largest count over the object and, for a recursive object, all its components. */
long max_ref_count(s_object *obj, s_evaluator *ev) {
  stack_guard("max_ref_count");
  long c = get_ref_count(obj, ev);
  if (c < 0) return c;
  if (recursive(obj))
    for (long i = 0; i < obj->length; i++) {
      s_object *part = obj->value.tree[i];
      if (!part) continue;
      long k = max_ref_count(part, ev);
      if (k < 0) return k;
      if (k > c) c = k;
    }
  return c;
}

/* True when part shares obj's data or is (or shares the data of) one of its components. */
int is_local_slot(s_object *obj, s_object *part) {
  if (!obj || !part) return 0;
  if (part->value.Long && part->value.Long == obj->value.Long) return 1;
  if (recursive(obj))
    for (long i = 0; i < obj->length; i++) {
      s_object *c = obj->value.tree[i];
      if (c == part || (c && c->value.Long && c->value.Long == part->value.Long)) return 1;
    }
  return 0;
}

namespace {
// copy_data of a plain logical, integer or double vector (not mapped, the
// storage unchecked): the same header and data, written out directly.
s_object *plain_copy(s_object *h, s_evaluator *ev) {
  s_object *c = New_vector(ev);
  c->frame = nullptr;
  c->Class = h->Class;
  c->mode = h->mode;
  c->length = h->length;
  c->nalloc = h->nalloc;
  if (c->nalloc == 0) c->nalloc = 1;
  if (c->nalloc < c->length) c->nalloc = c->length;
  if (h->name && h->name[0]) c->name = const_cast<char *>(make_name(h->name, ev)->text);
  /* A small block is taken from the kept blocks directly: the data is
   * written here, so only the room past it is zeroed (as a new block's
   * would be); anything else the general way, which zeroes the block. */
  long bytes = c->nalloc * static_cast<long>(sizeof(s_int));
  char *data = bytes >= 16 && bytes <= 512 && s_quick_alloc_ok(bytes, ev)
                   ? s_quick_kept_block(bytes, S_WHY_ATOMIC, ev)
                   : nullptr;
  if (data) {
    long have = h->value.Long && h->length > 0 ? h->length : 0;
    if (have) std::memcpy(data, h->value.Long, static_cast<size_t>(have) * sizeof(s_int));
    if (have < c->nalloc)
      std::memset(data + have * sizeof(s_int), 0, static_cast<size_t>(c->nalloc - have) * sizeof(s_int));
    c->value.Long = reinterpret_cast<s_int *>(data);
    return c;
  }
  c->value.Long = static_cast<s_int *>(S_alloc_values_u(h->mode, c->nalloc, ev));
  if (h->value.Long && h->length > 0)
    std::memcpy(c->value.Long, h->value.Long, static_cast<size_t>(h->length) * sizeof(s_int));
  return c;
}

inline bool plain_copy_applies(const s_object *h, s_evaluator *ev) {
  return !h->map && (h->mode == S_MODE_LOGICAL || h->mode == S_MODE_INTEGER || h->mode == S_MODE_NUMERIC) &&
         !(ev->_S_options && ev->_S_options->Check);
}
}  // namespace

/* The object to pass: a copy when wanted and the data is shared, else the object itself. */
s_object *copy_for_subroutine(s_object *obj, int want_copy, int quick, s_evaluator *ev) {
  s_object *e = obj;
  bool copied = false;
  if (want_copy) {
    // (an atomic vector's count read off its arena, as get_ref_count would)
    long count = !e->map && s_is_atomic_mode(e->mode) && s_has_counted_data(e)
                     ? s_data_arena(e->value.Long)->ref_count
                 : recursive(e) ? max_ref_count(e, ev)
                                : get_ref_count(e, ev);
    if (count < 0 || count + (quick ? 1 : 0) >= 2) {
      e = plain_copy_applies(e, ev) ? plain_copy(e, ev) : copy_data(e, nullptr, ev);
      copied = true;
    }
  }
  if (!copied && e->Type == S_HDR_REFERENCE) e = ordinary_header(e, ev);
  if (e->mode == S_MODE_CHARACTER && e->value.Char) S_set_arena_why(e, 2, ev);
  return e;
}

/* Makes an argument object safe to return into storage frame `frame`. */
s_object *inspect_result(s_object *x, long frame, s_evaluator *ev) {
  stack_guard("inspect_result");
  if (!x) return x;
  if (s_is_atomic_mode(x->mode) && x->mode != S_MODE_CHARACTER) return x;
  long old = ev->_cur_frame;
  if (x->mode == S_MODE_CHARACTER) {
    long owner = get_storage_frame(x, ev);
    if (!x->value.Char || owner >= frame) return x;
    if (owner >= 1) {
      set_alloc(owner, ev);
      for (long i = 0; i < x->length; i++) x->value.Char[i] = c_s_cpy(x->value.Char[i], ev);
      set_alloc(old, ev);
      return x;
    }
    s_object *y = alcvec(S_MODE_CHARACTER, x->length, ev);
    for (long i = 0; i < x->length; i++) y->value.Char[i] = c_s_cpy(x->value.Char[i], ev);
    y->name = x->name;
    y->Class = x->Class;
    return y;
  }
  if (recursive(x)) {
    long owner = get_storage_frame(x, ev);
    if (owner >= frame || !x->value.tree) return x;
    s_object *y = alcvec(x->mode, x->length, ev);
    y->name = x->name;
    y->Class = x->Class;
    for (long i = 0; i < x->length; i++) y->value.tree[i] = inspect_result(x->value.tree[i], frame, ev);
    return y;
  }
  return x;
}

namespace {
// Character data handed to compiled code is the call's own: a .C routine
// may write into the strings it is given (as mktempx does), and the strings
// of a vector may be shared with other vectors or be constant texts (the
// "TRUE", "FALSE" and "NA" of a coercion from logical).  Each string passed
// (every one for .C, the first for .Fortran) is replaced by a copy of its
// own: made in the frame that holds the vector's data when that is this
// call's or an evaluation frame's (so the vector never points into storage
// that goes before it does); a vector held elsewhere (the session's,
// permanent or a database's data, or constant data) is first copied into
// this call's frame.
void own_strings(s_object *&e, s_object *&d, bool fortran, s_evaluator *ev) {
  if (d->mode != S_MODE_CHARACTER || d->length < 1 || !d->value.Char) return;
  long cur = ev->_cur_frame;
  long owner = !d->map && s_has_counted_data(d) ? get_storage_frame(d, ev) : S_FRAME_PERMANENT;
  if (owner != cur && owner < 1) {
    if (e == d) {
      e = d = copy_data(d, nullptr, ev);
    } else {
      e = copy_data(e, nullptr, ev);
      d = data_part(e);
    }
    owner = cur;
  }
  long n = fortran ? 1 : d->length;
  if (owner != cur) set_alloc(owner, ev);
  for (long i = 0; i < n; i++) d->value.Char[i] = c_s_cpy(d->value.Char[i] ? d->value.Char[i] : "", ev);
  if (owner != cur) set_alloc(cur, ev);
  S_set_arena_why(d, 2, ev);
}

constexpr long scratch_limit = 256; /* words of scratch space for the copies */

// The values of argument i + 1 (d its data) checked: missing values unless
// the routine allows them, NaN and infinite values unless the
// special-values control does, each an error naming the argument.
inline __attribute__((always_inline)) void check_values(s_object *d, long i, const s_entry_point *ep,
                                                      double special, const char *routine, s_evaluator *ev) {
  const bool naok = ep->ep_naok && ep->ep_naok[i];
  // Only floating data can hold NaN or infinite values.
  bool floating = d->mode == S_MODE_NUMERIC || d->mode == S_MODE_SINGLE || d->mode == S_MODE_COMPLEX;
  // Missing values allowed, and special values too (or none possible):
  // nothing to look for, so long work vectors passed on every call of an
  // optimiser's loop are not read here at all.
  if (naok && (!floating || special == 1)) return;
  bool clean = d->mode == S_MODE_NUMERIC && all_finite(d->value.Double, d->length);
  if (!clean && !naok && holds_missing(d, ev))
    intf_err("Missing values in argument %ld", i + 1, routine, ev);
  if (!clean && floating && special != 1) {
    long k = count_special(d, false, ev);
    if (k) {
      char f[96];
      std::snprintf(f, sizeof f, "%ld NaN value(s) in argument %%ld", k);
      intf_err(f, i + 1, routine, ev);
    }
    if (!std::isinf(special)) {
      k = count_special(d, true, ev);
      if (k) {
        char f[96];
        std::snprintf(f, sizeof f, "%ld Inf value(s) in argument %%ld", k);
        intf_err(f, i + 1, routine, ev);
      }
    }
  }
}

// The scratch way of a quick .C call whose value is component `wanted`
// alone: it and every other argument are plain logical, integer or double
// data (no class to coerce to, nothing mapped), each of the others either
// shared data, copied into the scratch space for the call alone (the copies
// small enough together for it), or data that only the quick call's slot
// holds (a new vector), passed as it is and given back with the slot.  The
// arguments are taken in order and their values checked as the full way
// checks them (the wanted one's before its copy, which holds the same
// values, is made by the caller).  At the first argument that does not
// qualify, false, with nothing done but checks the full way makes again;
// else true with every word and length set but the wanted argument's.
bool scratch_pass(s_object **a, long n, long wanted, const s_entry_point *ep, double special,
                  const char *routine, const char *modes, s_int *scratch, long *words, long *lengths,
                  s_evaluator *ev) {
  if (ev->_S_options && ev->_S_options->Check) return false;
  long used = 0;
  s_object copy_header;
  for (long i = 0; i < n; i++) {
    s_object *e = a[i + 1];
    if (!e || e->map || !(e->mode == S_MODE_LOGICAL || e->mode == S_MODE_INTEGER || e->mode == S_MODE_NUMERIC) ||
        !s_has_counted_data(e))
      return false;
    s_class *want = ep->ep_Classes ? ep->ep_Classes[i] : nullptr;
    if (want && want != s_ANY_class && want != e->Class) return false;
    s_object *d = e;
    if (i != wanted - 1) {
      if (ep->ep_copy && !ep->ep_copy[i]) return false;
      S_arena *ar = s_data_arena(e->value.Long);
      if (!ar || ar->Type != S_ARENA_TYPE) return false;
      // the test copy_for_subroutine makes
      int q = !(e->Type == S_HDR_REFERENCE && e->frame == ev->_Local_data) ? 1 : 0;
      long count = ar->ref_count;
      if (count < 0 || count + q >= 2) {
        /* a copy for the routine alone: the same data in scratch space */
        if (used + e->length > scratch_limit) return false;
        /* (check_values reads the mode, the length and the data alone) */
        copy_header.mode = e->mode;
        copy_header.length = e->length;
        copy_header.value.Long = scratch + used;
        if (e->length <= 4) {
          for (long j = 0; j < e->length; j++) scratch[used + j] = e->value.Long[j];
        } else {
          std::memcpy(scratch + used, e->value.Long, static_cast<size_t>(e->length) * sizeof(s_int));
        }
        used += e->length;
        d = &copy_header;
      } else if (q != 0 || count != 1) {
        return false; /* else: data its slot alone holds, written in place, released with the slot */
      }
    }
    if (modes) s_check_arg_mode(modes, i, d->mode, d->length, routine, ev);
    check_values(d, i, ep, special, routine, ev);
    words[i] = (long)d->value.Long;
    lengths[i] = d->length;
  }
  return true;
}
}  // namespace

namespace {
// Control k of the argument list (1 naok, 2 special values, 3 copy, 4
// classes), after the routine's n arguments; null when not given.
inline s_object *interface_control(s_object *args, long n, long extra, long k) {
  return n + k <= args->length - 1 && extra > k ? args->value.tree[n + k] : nullptr;
}

// What a call works with: the routine's registered record and the record
// with the call's settings merged over it (the same one without settings),
// the special-values control and the routine's name.
struct call_record {
  s_entry_point *reg, *ep;
  double special;
  const char *routine;
  const char *modes; /* the declared modes, when the checking mode checks them */
};

// The call's record past its settings: the special-values control read,
// the routine's name checked, its record found and, for a call with
// settings or one to a record not yet looked over or called with this
// many arguments, merged (and the count checked).
inline __attribute__((always_inline)) call_record routine_record(s_object *args, long n, long extra, long kind,
                                                                 const intf_call_settings *settings,
                                                                 s_evaluator *ev) {
  s_object *c = interface_control(args, n, extra, 2);
  /* (the usual control, a logical constant, read directly as number_value reads it) */
  double special = !c ? 0
                   : c->mode == S_MODE_LOGICAL && c->length > 0 && c->value.Long[0] != S_INT_NA
                       ? static_cast<double>(c->value.Long[0])
                       : number_value(c, ev);
  s_object *name_obj = args->value.tree[0];
  if (!name_obj || name_obj->mode != S_MODE_CHARACTER || name_obj->length < 1)
    S_error_ev(ev, "The routine name for .C or .Fortran must be a character string");
  const char *routine = name_obj->value.Char[0];
  s_entry_point *reg = s_get_entry_point(routine, (s_interface_type)kind, ev);
  /* The prototype's count and kind always, its modes unless turned off
   * (checked before a first call fixes the routine's argument count). */
  const char *modes = s_check_interface_call(reg, routine, n, ev);
  bool own = settings && (settings->copy || settings->naok || settings->classes);
  s_entry_point *ep = !own && reg->ep_found_interface_data != ep_found_DIDNT_LOOK && reg->ep_nargs == n
                          ? reg
                          : s_merge_call_settings(reg, (s_interface_type)kind, n, settings, ev);
  return {reg, ep, special, routine, modes};
}

// routine_record for a call outside a quick call: the controls naok, copy
// and classes read first, each an error when malformed.
__attribute__((noinline)) call_record record_with_settings(s_object *args, long n, long extra, long kind,
                                                           s_evaluator *ev) {
  std::basic_string<s_int> naok, copy;
  intf_call_settings settings{};
  std::basic_string<const char *> classes;
  s_object *c = interface_control(args, n, extra, 1);
  if (c && c->length > 0) {
    if (!control_flags(c, naok).empty()) S_error_ev(ev, "naok= must be logical");
    settings.naok = naok.data();
    settings.nnaok = (long)naok.size();
  }
  c = interface_control(args, n, extra, 3);
  if (c && c->length > 0) {
    if (!control_flags(c, copy).empty()) S_error_ev(ev, "copy= must be logical");
    settings.copy = copy.data();
    settings.ncopy = (long)copy.size();
  }
  c = interface_control(args, n, extra, 4);
  if (c && c->length > 0) {
    if (c->mode != S_MODE_CHARACTER) S_error_ev(ev, "classes= must be character");
    for (long i = 0; i < c->length; i++) classes.push_back(c->value.Char[i]);
    settings.classes = classes.data();
    settings.nclasses = (long)classes.size();
  }
  return routine_record(args, n, extra, kind, &settings, ev);
}
}  // namespace

/* .C and .Fortran: marshal the arguments, call the routine, return the argument list. */
s_object *S_interface(s_object *call, s_object *args, s_evaluator *ev) {
  (void)call;
  long wanted = s_interface_wanted; /* this call's own wish, read once */
  s_interface_wanted = 0;
  s_interface_gave_component = false;
  long op = ev->_sys_index;
  long kind = op & 3;
  long extra = (op >> 2) & 0xff;
  if (extra == 0) extra = 5;
  long n = args ? args->length - extra : -1;
  if ((kind != INTF_FORTRAN && kind != INTF_C) || n < 0 || args->mode != S_MODE_LIST || extra < 1)
    S_error_ev(ev, "Invalid argument list in .C or .Fortran (index %ld)", op);
  bool fortran = kind == INTF_FORTRAN;
  bool quick = ev->_Nframe > 0 && ev->_Nframe == ev->_quick_frame;

  s_object **a = args->value.tree;
  /* the routine's record, its name and the special-values control; the
   * controls of the call's own settings are read outside a quick call */
  call_record rec = quick ? routine_record(args, n, extra, kind, nullptr, ev)
                          : record_with_settings(args, n, extra, kind, ev);
  s_entry_point *reg = rec.reg, *ep = rec.ep;
  double special = rec.special;
  const char *routine = rec.routine;
  const char *symbol = ep->ep_symbol_name;
  const char *modes = rec.modes;

  // The call's words and argument lengths: on the stack for the usual few
  // arguments, so that a loop of calls leaves nothing in the frame.
  // Every word and length the routine is given is set below.
  constexpr long few = 16;
  long words_few[2 * few + 1], lengths_few[few + 1];
  std::vector<long> words_many, lengths_many;
  long *words = words_few, *lengths = lengths_few;
  if (n > few) {
    words_many.assign(fortran ? 2 * n + 1 : n + 1, 0);
    lengths_many.assign(n + 1, 0);
    words = words_many.data();
    lengths = lengths_many.data();
  }
  long nhidden = 0;

  /* Only component `wanted` of the value asked for (.C(...)[[k]]): when
   * every other argument is plain data that would be copied, those copies
   * are made in scratch space for the call alone, and the component is the
   * value. */
  static_assert(sizeof(s_int) == sizeof(double), "scratch words hold any of the plain modes");
  alignas(16) s_int scratch[scratch_limit];
  s_object *comps_few[few];
  bool scratch_mode = quick && wanted >= 1 && wanted <= n && n <= few && !fortran &&
                      scratch_pass(a, n, wanted, ep, special, routine, modes, scratch, words, lengths, ev);
  s_object *result = nullptr;
  s_object **comps = comps_few;
  if (scratch_mode) {
    /* the wanted argument as the full way takes it, its values checked */
    long i = wanted - 1;
    s_object *e = a[wanted];
    if (s_is_call_scratch(e)) s_settle_call_scratch(e, ev); /* it is the value */
    bool copyflag = ep->ep_copy ? ep->ep_copy[i] != 0 : true;
    int q = !(e->Type == S_HDR_REFERENCE && e->frame == ev->_Local_data) ? 1 : 0;
    e = copy_for_subroutine(e, copyflag, q, ev);
    comps[i] = e;
    count_for_call(e, ev->_Local_data, ev);
    words[i] = (long)e->value.Long;
    lengths[i] = e->length;
  } else {
    result = alcvec(S_MODE_LIST, n, ev);
    comps = result->value.tree;
  }

  for (long i = 0; i < n && !scratch_mode; i++) {
    s_object *e = a[i + 1];
    if (quick && s_is_call_scratch(e)) s_settle_call_scratch(e, ev); /* it joins the list */
    s_object *d = data_part(e);
    s_class *want = ep->ep_Classes ? ep->ep_Classes[i] : nullptr;
    bool copyflag = ep->ep_copy ? ep->ep_copy[i] != 0 : true;
    /* A quick call's slot for an evaluated argument holds a count of its
     * own on the data, as the argument of .C's frame would outside a quick
     * call: its count is then read as that argument's, so that a value
     * nothing else holds (a new vector from as.double(x)) is passed
     * unchanged and only shared data is copied. */
    int q = quick && !(e->Type == S_HDR_REFERENCE && e->frame == ev->_Local_data) ? 1 : 0;
    if (want && want != s_ANY_class && want != d->Class) {
      if (e->mode == S_MODE_STRUCTURE) {
        e = copy_for_subroutine(e, 1, q, ev);
        d = data_part(e);
      } else {
        d = copy_for_subroutine(e, 1, q, ev);
      }
      // Data of a basic mode declared as another basic class is coerced to
      // that class's mode: the class system takes an integer vector for a
      // numeric one as it stands (integer extends numeric), and the routine
      // would read its integers as doubles.
      long mode = basic_mode(want);
      s_object *v = mode >= 0 && s_is_atomic_mode(d->mode) && d->mode != mode ? basic_coercion(d, want, ev)
                    : as_class                                                 ? as_class(d, want, 0)
                                                                               : basic_coercion(d, want, ev);
      if (!v)
        S_error_ev(ev, "can't coerce object of class \"%s\" to class \"%s\"", d->Class ? d->Class->name : "NULL",
                   want->name);
      v->name = d->name;
      if (v != e) {
        if (e->mode == S_MODE_STRUCTURE) {
          e->value.tree[0] = v;
          d = v;
        } else {
          e = v;
          d = v;
        }
      } else {
        d = v;
      }
    } else {
      if (e->mode == S_MODE_STRUCTURE) {
        if (copyflag && max_ref_count(d, ev) != 0) {
          e = copy_data(e, nullptr, ev);
          d = data_part(e);
        } else if (e->Type == S_HDR_REFERENCE) {
          e = ordinary_header(e, ev);
        }
      } else {
        e = copy_for_subroutine(e, copyflag, q, ev);
        d = e;
      }
      if (fortran) {
        if (!s_is_atomic_mode(d->mode)) intf_err("Argument %ld is not a Fortran mode", i + 1, routine, ev);
        if (d->length < 1) intf_err("Argument %ld has zero length", i + 1, routine, ev);
      }
    }
    own_strings(e, d, fortran, ev);
    comps[i] = e;
    count_for_call(e, ev->_Local_data, ev);

    if (modes) s_check_arg_mode(modes, i, d->mode, d->length, routine, ev);
    check_values(d, i, ep, special, routine, ev);
    if (d->mode == S_MODE_CHARACTER && fortran) {
      if (d->length > 1) S_warning_ev(ev, "Only passing first element of vector of strings to Fortran subroutine");
      const char *s = d->length > 0 ? d->value.Char[0] : "";
      words[i] = (long)s;
      words[n + nhidden++] = (long)std::strlen(s);
      lengths[i] = -1;
    } else {
      words[i] = (long)d->value.Long;
      lengths[i] = d->length;
    }
  }

  set_last_sub_name(routine);
  {
    // The routine may ask how long the vectors it was given are.
    s_arg_lengths_frame given(words, lengths, n);
    // The registry's record holds the address the load table gives for the
    // symbol (it is cleared when a library is closed); else it is looked up.
    do_call_registered(ep->ep_func, symbol, words, n + nhidden, ev);
  }
  set_last_sub_name(nullptr);

  long frame = ev->_cur_frame;
  /* (in scratch mode only the wanted argument has a component) */
  for (long k = scratch_mode ? wanted - 1 : 0; k < (scratch_mode ? wanted : n); k++) {
    s_object *e = comps[k];
    if (!e) continue;
    lower_count(e, ev);
    if ((!ep->ep_copy || ep->ep_copy[k]) && !(s_is_atomic_mode(e->mode) && e->mode != S_MODE_CHARACTER))
      comps[k] = inspect_result(e, frame, ev);
  }
  if (ep != reg) s_release_call_record(ep, reg);
  if (scratch_mode) {
    s_interface_gave_component = true;
    return comps[wanted - 1];
  }
  return result;
}
