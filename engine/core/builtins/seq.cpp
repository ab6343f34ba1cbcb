/*
 * seq.cpp — from:to sequences and repetition.
 *
 * Numeric end points that are whole numbers give an integer sequence; the
 * end is moved away from zero by a few units in the last place of single
 * precision before truncation, so an end point that is whole up to
 * rounding is still reached.  Otherwise the sequence is numeric, with unit
 * steps from the start and a length rounded the same way.
 */
#include "core/builtins/seq.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/builtins/arith_support.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"

namespace {

// The decisions of colonp, read by colonx.
bool isint = false;
// Only colonp writes these, so each colonx call must follow its own colonp, with no other colonp
// in between. ifrm and ib drive the integer fill, f and b the numeric one; it serves only to work
// out n.
s_int ifrm = 0, it = 0, ib = 1;
double b = 1.0, f = 0.0, t = 0.0, n = 0.0;

// The slack is relative, one part in 2^52, and lies only on the side away from zero: 3 + 2^-51
// passes, while a value just under 3 has floor 2 and counts as fractional. NaN and infinities fail
// the first test.
bool is_whole(double x) {
  double m = std::fabs(x);
  return m <= 9223372036854775808.0 && (m - std::floor(m)) <= m * 0x1p-52;
}

}  // namespace

void colonp(long *mode, long *length, s_evaluator *ev, double from, double to) {
  f = from;
  t = to;
  if (is_whole(from) && is_whole(to)) {
    isint = true;
    // Equal end points take step -1, which is harmless because n is then 1.
    ib = to > from ? 1 : -1;
    ifrm = from == 0 ? 0 : static_cast<s_int>(from > 0 ? std::floor(from + 0.5) : -std::floor(-from + 0.5));
    double e = to + (to >= 0 ? 5.9604644775390625e-7 : -5.9604644775390625e-7);
    // Clamping comes before the cast because converting a double outside the integer range is
    // undefined.
    if (e >= 9223372036854775807.0) it = INT64_MAX;
    else if (e <= -9223372036854775808.0) it = INT64_MIN;
    else it = static_cast<s_int>(e);
    // For 5:2, it is 2 and ib is -1, so n = (2 - 5) / -1 + 1 = 4.
    n = std::trunc((static_cast<double>(it) - static_cast<double>(ifrm)) / static_cast<double>(ib)) + 1;
    *mode = S_MODE_INTEGER;
  } else {
    isint = false;
    b = to > from ? 1.0 : -1.0;
    // For 4.5:2 this is 2.5 + 1 plus the slack, truncated to 3: 4.5, 3.5, 2.5. The slack keeps the
    // last element when the subtraction lands just below a whole number.
    n = std::trunc((to - from) / b + 1 + 5.9604644775390625e-6);
    *mode = S_MODE_NUMERIC;
  }
  // An infinite end point also stops here, before the cast to long.
  if (n > 9223372036854775807.0 || n > 1e18) S_error_ev(ev, "Result too long");
  *length = static_cast<long>(n);
}

void colonx(long count, void *data, s_object *) {
  if (isint) {
    s_int *p = static_cast<s_int *>(data);
    for (long i = 0; i < count; i++) p[i] = ifrm + i * ib;
  } else {
    double *p = static_cast<double *>(data);
    // Each element is computed from its index, not from the previous one, so rounding errors do
    // not build up.
    for (long i = 0; i < count; i++) p[i] = f + static_cast<double>(i) * b;
  }
}

s_object *S_colon(s_object *call, s_object *args, s_evaluator *ev) {
  if (!args || args->length != 2) S_error_ev(ev, "zero long argument to ':'");
  s_object *x = bi::data_part(args->value.tree[0], ev);
  s_object *y = bi::data_part(args->value.tree[1], ev);
  // Two integer arguments skip colonp, since doubles can't hold every 64-bit integer exactly.
  if (x && y && x->mode == S_MODE_INTEGER && y->mode == S_MODE_INTEGER) {
    if (x->length < 1 || y->length < 1) S_error_ev(ev, "zero long argument to ':'");
    if (x->length > 1 || y->length > 1) {
      char buf[120];
      std::snprintf(buf, sizeof buf, "argument to ':' has length %ld, using first value",
                    x->length > 1 ? x->length : y->length);
      Warning(buf, call, ev);
    }
    s_int a = x->value.Long[0], z = y->value.Long[0];
    if (a == S_INT_NA || z == S_INT_NA) S_error_ev(ev, "missing value not allowed in :");
    // The difference of two 64-bit integers can overflow 64 bits, so it is taken in 128. For 7:3
    // the length is 7 - 3 + 1 = 5.
    __int128 len = (z >= a ? static_cast<__int128>(z) - a : static_cast<__int128>(a) - z) + 1;
    if (len > 1000000000000000000) S_error_ev(ev, "Result too long");
    s_object *r = alcvec_u(S_MODE_INTEGER, static_cast<long>(len), ev);
    s_int step = z >= a ? 1 : -1;
    for (long i = 0; i < static_cast<long>(len); i++) r->value.Long[i] = a + i * step;
    return r;
  }
  auto numeric_ok = [ev](s_object *d) {
    return d && s_is_atomic_mode(d->mode) && bi::common_mode(d->mode, S_MODE_NUMERIC, ev) == S_MODE_NUMERIC;
  };
  if (!numeric_ok(x)) S_error_ev(ev, "First argument isn't a number");
  if (!numeric_ok(y)) S_error_ev(ev, "Second argument isn't a number");
  double from = bi::double_arg(x, ev), to = bi::double_arg(y, ev);
  long mode = 0, length = 0;
  colonp(&mode, &length, ev, from, to);
  s_object *r = alcvec_u(mode, length, ev);
  // value.Long only supplies the address; colonx writes doubles there when colonp chose numeric
  // mode.
  colonx(length, r->value.Long, r);
  return r;
}

// Refuse a result of `count` elements that no vector can hold.
[[noreturn]] static void rep_too_long(double count, s_evaluator *ev) {
  S_error_ev(ev, "Trying to allocate a vector with too many elements (%.0f)", count);
}

s_object *S_rep(s_object *call, s_object *args, s_evaluator *ev) {
  (void)call;
  if (!args || args->length != 2) S_error_ev(ev, "rep() takes 2 arguments");
  s_object *x = bi::data_part(args->value.tree[0], ev);
  // An empty x comes back before times is looked at, so a bad times raises no error in that case.
  if (!x || x->length == 0) return x ? x : blt_in_NULL;
  s_object *td = bi::data_part(args->value.tree[1], ev);
  s_object *times = td && s_is_atomic_mode(td->mode) ? bi::convert(td, S_MODE_INTEGER, ev) : nullptr;
  if (!times || times->length < 1) S_error_ev(ev, "argument \"times\" can't be made integer");
  long n = x->length;
  if (times->length != 1 && times->length != n)
    S_error_ev(ev, "rep.int() only defined for length(times)==1 or length(x)");
  long total = 0;
  // All counts are checked before any arithmetic, so the code below need only guard against totals
  // that are too large.
  for (long i = 0; i < times->length; i++) {
    s_int k = times->value.Long[i];
    if (k == S_INT_NA) S_error_ev(ev, "No missing values allowed in \"times\"");
    if (k < 0) S_error_ev(ev, "Negative values in \"times\" meaningless");
  }
  size_t width;
  switch (x->mode) {
    case S_MODE_LOGICAL: case S_MODE_INTEGER: case S_MODE_NUMERIC: case S_MODE_CHARACTER:
      width = 8;
      break;
    case S_MODE_SINGLE:
      width = 4;
      break;
    case S_MODE_COMPLEX:
      width = 16;
      break;
    default:
      S_error_ev(ev, "rep.int() cannot handle mode %s", bi::mode_name(x->mode, ev));
  }
  if (times->length == 1) {
    // Dividing the limit avoids overflowing the product, and the test for a positive count avoids
    // dividing by zero.
    if (times->value.Long[0] > 0 && n > (1L << 60) / times->value.Long[0]) {
      // the count asked for, from times as given (a count past the largest
      // integer is saturated by the conversion), which may not fit a long
      double t = td->mode == S_MODE_NUMERIC && td->length >= 1 ? td->value.Double[0]
                                                                : static_cast<double>(times->value.Long[0]);
      rep_too_long(static_cast<double>(n) * t, ev);
    }
    total = n * times->value.Long[0];
  } else {
    for (long i = 0; i < n; i++) {
      // On overflow total holds a wrapped value, so the count for the message is summed afresh in
      // double.
      if (__builtin_add_overflow(total, times->value.Long[i], &total)) {
        // the sum of the counts, which does not fit a long
        double sum = 0;
        for (long j = 0; j < n; j++) sum += static_cast<double>(times->value.Long[j]);
        rep_too_long(sum, ev);
      }
    }
  }
  s_object *r = alcvec_u(x->mode, total, ev);
  const char *src = reinterpret_cast<const char *>(x->value.Long);
  char *dst = reinterpret_cast<char *>(r->value.Long);
  long pos = 0;
  if (times->length == 1) {
    // Whole copies of x are laid end to end: with n = 2 and times 3, pos is 0, 2, 4.
    for (s_int k = 0; k < times->value.Long[0]; k++, pos += n)
      std::memcpy(dst + width * static_cast<size_t>(pos), src, width * static_cast<size_t>(n));
  } else {
    // Here pos counts output cells: (a, b) with times (2, 1) gives a, a, b, and a zero count drops
    // its element. The counts add up to total, so r is filled exactly.
    for (long i = 0; i < n; i++)
      for (s_int k = 0; k < times->value.Long[i]; k++, pos++)
        std::memcpy(dst + width * static_cast<size_t>(pos), src + width * static_cast<size_t>(i), width);
  }
  // memcpy copied only the string pointers, so r shares them with x until each is replaced by the
  // result of c_s_cpy.
  if (x->mode == S_MODE_CHARACTER)
    for (long i = 0; i < total; i++) r->value.Char[i] = c_s_cpy(r->value.Char[i], ev);
  return r;
}
