/*
 * arith.cpp — arithmetic of `timeDate` and `timeSpan` objects: sums and
 * differences of time objects, products, quotients and shifts by numbers,
 * range, sum and cumulative sum, rounding to local midnight, and
 * conversion to and from fractional day numbers.
 *
 * Operands recycle (one length a multiple of the other); an NA element
 * (either component NA) gives NA; results are normalised by the result's
 * class.  Results that leave the range of the 64-bit integers become NA
 * instead of wrapping.
 */
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "stats/timedate/timedate.h"

using timedate::fail;
using timedate::is_class;

namespace {

// Just below 2^63 (about 9.22e18), so a double of smaller magnitude can be cast to a 64-bit
// integer without overflow.
const double LIMIT = 9.0e18;

// The pattern has all exponent bits set and a non-zero fraction, so it is a NaN: std::isnan and
// std::isfinite detect it like any other NaN. memcpy moves the bits without breaking the aliasing
// rules.
double na_double() {
  const uint64_t b = 0x7fffffff7fffffffULL;
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

bool is_na(s_int d, s_int m) { return d == S_INT_NA || m == S_INT_NA; }

/* Normalises a pair by class; false when it cannot be represented. */
bool normalise(bool span, s_int *d, s_int *m) {
  // The classes differ in the sign of the milliseconds. The pair (0, -1000) stays as it is for a
  // span, but becomes (-1, 86399000) for a time, whose milliseconds count up from the start of the
  // day.
  if (span) return adjust_span(d, m);
  return adjust_time(d, m);
}

/* The values of a numeric argument as doubles (integers converted). */
bool numbers_of(s_object *x, double **out, long *n) {
  if (!x) return false;
  // Numeric data is handed out in place, not copied, so callers must treat *out as read-only.
  if (x->mode == S_MODE_NUMERIC) {
    *out = x->value.Double;
    *n = x->length;
    return true;
  }
  if (x->mode == S_MODE_INTEGER) {
    // At least one element is requested, so an empty integer vector still yields a usable pointer
    // with *n = 0.
    double *d = static_cast<double *>(S_alloc(x->length > 0 ? x->length : 1, sizeof(double), S_evaluator));
    for (long i = 0; i < x->length; ++i)
      d[i] = x->value.Long[i] == S_INT_NA ? na_double() : (double)x->value.Long[i];
    *out = d;
    *n = x->length;
    return true;
  }
  return false;
}

bool is_na_double(double v) { return std::isnan(v); }

/* The first value of a logical flag; false when the argument is unusable. */
bool flag_of(s_object *x, bool *value) {
  // Only a missing, non-logical or empty argument is unusable; an NA flag is accepted and reads as
  // false.
  if (!x || x->mode != S_MODE_LOGICAL || x->length < 1) return false;
  *value = x->value.Long[0] != 0 && x->value.Long[0] != S_INT_NA;
  return true;
}

/* The first string of a character argument, or null. */
const char *string_of(s_object *x) {
  if (!x || x->mode != S_MODE_CHARACTER || x->length < 1 || !x->value.Char[0]) return nullptr;
  return x->value.Char[0];
}

// The zero tests come first because they keep % from dividing by zero. Lengths 6 and 3 pass, 6 and
// 4 do not; an empty operand passes and the callers then return an empty result.
bool recycles(long n, long m) { return n == 0 || m == 0 || n % m == 0 || m % n == 0; }

/* Fractional day number with the sign rule of spans; false for NA or an
 * out-of-range millisecond value. */
bool fraction_day(s_int d, s_int m, double *f) {
  // These bounds are the range ms_to_fraction accepts once the sign is removed, so its return
  // value needs no check below. The fraction takes the sign of the milliseconds: (-1, -43200000)
  // gives -1.5, while (-1, 43200000) gives -0.5.
  if (is_na(d, m) || m > 86400999 || m < -86400999) return false;
  double fr;
  ms_to_fraction(m < 0 ? -m : m, &fr);
  *f = m < 0 ? (double)d - fr : (double)d + fr;
  return true;
}

/* (day, ms) of a fractional day number; false for NA, infinite or huge. */
bool from_fraction(double w, s_int *d, s_int *m) {
  // The bound keeps the cast to s_int in range and leaves room for a fraction: doubles just under
  // 1e15 are still 0.125 apart.
  if (!std::isfinite(w) || std::fabs(w) > 1e15) return false;
  // Rounding down keeps the remainder in 0 to 1, as ms_from_fraction requires. -1.5 becomes day -2
  // and 43200000 ms; for a span, normalise later turns that into (-1, -43200000).
  double fl = std::floor(w);
  s_int ms;
  // A fraction just under 1 can round up to a full 86400000 ms, so callers must still normalise
  // the pair to carry it into the day.
  if (!ms_from_fraction(&ms, w - fl)) return false;
  *d = (s_int)fl;
  *m = ms;
  return true;
}

// The caller fills the new object through *d and *m, then returns the object itself.
s_object *create(bool span, long n, s_int **d, s_int **m) {
  return span ? tspan_create_new(n, d, m) : time_create_new(n, d, m);
}

}  // namespace

// Computes x + sign * y on days and milliseconds separately, then normalises. The result class
// comes from cls, not from the operands, because the difference of two dates may be wanted as a
// span.
S_EXPORT s_object *time_time_add(s_object *x, s_object *y, s_object *sign, s_object *cls) {
  s_int *xd, *xm, *yd, *ym;
  long nx = 0, ny = 0;
  if (!time_get_pieces(x, nullptr, &xd, &xm, &nx, nullptr, nullptr, nullptr) ||
      !time_get_pieces(y, nullptr, &yd, &ym, &ny, nullptr, nullptr, nullptr))
    fail("Invalid time argument in C function time_time_add");
  if (!recycles(nx, ny))
    fail("Length of longer operand is not a multiple of length of shorter in C function time_time_add");
  double *sv;
  long ns;
  if (!numbers_of(sign, &sv, &ns) || ns < 1) fail("Problem extracting sign argument in C function time_time_add");
  const char *cn = string_of(cls);
  if (!cn) fail("Problem extracting class argument in C function time_time_add");
  // Left unset on the unknown-class branch, so the code relies on fail not returning.
  bool span;
  if (std::strcmp(cn, "timeDate") == 0)
    span = false;
  else if (std::strcmp(cn, "timeSpan") == 0)
    span = true;
  else
    fail("Unknown class argument in C function time_time_add");
  long n = (nx == 0 || ny == 0) ? 0 : (nx > ny ? nx : ny);
  s_int *rd, *rm;
  s_object *res = create(span, n, &rd, &rm);
  if (!res) fail("Could not create return object in C function time_time_add");
  double s = sv[0];
  for (long i = 0; i < n; ++i) {
    // NA is stored first, so every continue below leaves this element NA.
    rd[i] = rm[i] = S_INT_NA;
    s_int a = xd[i % nx], b = xm[i % nx], c = yd[i % ny], e = ym[i % ny];
    if (is_na_double(s) || is_na(a, b) || is_na(c, e)) continue;
    // With sign -1, (5, 1000) and (3, 2000) give (2, -1000), which normalises to (1, 86399000).
    double dd = std::trunc((double)a + (double)c * s), mm = std::trunc((double)b + (double)e * s);
    // Written as a negated less-than so that a NaN, for instance from 0 times an infinite sign, is
    // refused as well; casting it would be undefined.
    if (!(std::fabs(dd) < LIMIT) || !(std::fabs(mm) < LIMIT)) continue;
    s_int d = (s_int)dd, m = (s_int)mm;
    if (!normalise(span, &d, &m)) continue;
    rd[i] = d;
    rm[i] = m;
  }
  return res;
}

// Sums and differences stay in integer days and milliseconds, so a large day number costs no
// precision in the clock part. Products and quotients go through a fractional day number and are
// rounded to the millisecond.
S_EXPORT s_object *time_num_op(s_object *x, s_object *nums, s_object *op) {
  s_int *xd, *xm;
  long nx = 0;
  if (!time_get_pieces(x, nullptr, &xd, &xm, &nx, nullptr, nullptr, nullptr))
    fail("Invalid time argument in C function time_num_op");
  double *v;
  long nv;
  if (!numbers_of(nums, &v, &nv)) fail("Problem extracting numeric argument in C function time_num_op");
  if (!recycles(nx, nv))
    fail("Length of longer operand is not a multiple of length of shorter in C function time_num_op");
  const char *o = string_of(op);
  if (!o) fail("Problem extracting operation argument in C function time_num_op");
  // Only the first character of the operator string is examined.
  char oc = o[0];
  if (oc != '*' && oc != '+' && oc != '-' && oc != '/') fail("Unknown operator in C function time_num_op");
  bool span;
  if (is_class(x, "timeDate"))
    span = false;
  else if (is_class(x, "timeSpan"))
    span = true;
  else
    fail("Unknown class on first argument in C function time_num_op");
  long n = (nx == 0 || nv == 0) ? 0 : (nx > nv ? nx : nv);
  s_int *rd, *rm;
  s_object *res = create(span, n, &rd, &rm);
  if (!res) fail("Could not create return object in C function time_num_op");
  for (long i = 0; i < n; ++i) {
    rd[i] = rm[i] = S_INT_NA;
    s_int d = xd[i % nx], m = xm[i % nx];
    double w = v[i % nv];
    // An infinite number gives NA too, so dividing by infinity does not yield zero.
    if (is_na(d, m) || !std::isfinite(w)) continue;
    s_int nd, nm;
    if (oc == '+' || oc == '-') {
      if (std::fabs(w) > 1e15) continue;
      // The number is split into whole days rounded down and a non-negative remainder. Adding
      // -0.25 to (10, 0) uses fl = -1 and fm = 64800000, giving (9, 64800000).
      double fl = std::floor(w);
      s_int fm;
      if (!ms_from_fraction(&fm, w - fl)) continue;
      s_int fd = (s_int)fl;
      if (oc == '+') {
        if (__builtin_add_overflow(d, fd, &nd) || __builtin_add_overflow(m, fm, &nm)) continue;
      } else {
        // The milliseconds may go negative here: (10, 0) minus 0.25 gives (10, -21600000), which
        // normalise turns into (9, 64800000).
        if (__builtin_sub_overflow(d, fd, &nd) || __builtin_sub_overflow(m, fm, &nm)) continue;
      }
    } else {
      // A span of (1, 43200000) is 1.5 days; times 2 it is 3.0 and comes back as (3, 0).
      double f;
      if (!fraction_day(d, m, &f)) continue;
      if (oc == '/' && w == 0) continue;
      double r = oc == '*' ? f * w : f / w;
      if (!from_fraction(r, &nd, &nm)) continue;
    }
    if (!normalise(span, &nd, &nm)) continue;
    rd[i] = nd;
    rm[i] = nm;
  }
  return res;
}

// Returns two elements, the minimum and then the maximum, found in one pass.
S_EXPORT s_object *time_range(s_object *x, s_object *narm) {
  s_int *xd, *xm;
  long n = 0;
  if (!time_get_pieces(x, nullptr, &xd, &xm, &n, nullptr, nullptr, nullptr))
    fail("Invalid time argument in C function time_range");
  bool rm_na;
  if (!flag_of(narm, &rm_na)) fail("Problem extracting data from second argument in C function time_range");
  bool span;
  if (is_class(x, "timeDate"))
    span = false;
  else if (is_class(x, "timeSpan"))
    span = true;
  else
    fail("Unknown class on first argument in C function time_range");
  s_int *rd, *rm;
  s_object *res = create(span, 2, &rd, &rm);
  if (!res) fail("Could not create return object in C function time_range");
  // These NAs remain as the result when x is empty or when every element is NA and NAs are being
  // removed.
  rd[0] = rm[0] = rd[1] = rm[1] = S_INT_NA;
  bool seen = false;
  for (long i = 0; i < n; ++i) {
    if (is_na(xd[i], xm[i])) {
      if (!rm_na) {
        // The bounds may already hold values from earlier elements, so they are reset before
        // returning.
        rd[0] = rm[0] = rd[1] = rm[1] = S_INT_NA;
        return res;
      }
      continue;
    }
    if (!seen) {
      rd[0] = rd[1] = xd[i];
      rm[0] = rm[1] = xm[i];
      seen = true;
      continue;
    }
    // Days are compared first and milliseconds break ties. This orders spans correctly only if
    // they are normalised, with both parts of the same sign.
    if (xd[i] > rd[1] || (xd[i] == rd[1] && xm[i] > rm[1])) {
      rd[1] = xd[i];
      rm[1] = xm[i];
    }
    if (xd[i] < rd[0] || (xd[i] == rd[0] && xm[i] < rm[0])) {
      rd[0] = xd[i];
      rm[0] = xm[i];
    }
  }
  return res;
}

S_EXPORT s_object *time_sum(s_object *x, s_object *narm, s_object *cum) {
  s_int *xd, *xm;
  long n = 0;
  if (!time_get_pieces(x, nullptr, &xd, &xm, &n, nullptr, nullptr, nullptr))
    fail("Invalid time argument in C function time_sum");
  bool cumulative, rm_na = false;
  if (!flag_of(cum, &cumulative)) fail("Problem extracting second argument in C function time_sum");
  // The NA flag is neither read nor checked for a cumulative sum, where an NA always spoils the
  // rest of the result.
  if (!cumulative && !flag_of(narm, &rm_na)) fail("Problem extracting third argument in C function time_sum");
  bool span;
  if (is_class(x, "timeDate"))
    span = false;
  else if (is_class(x, "timeSpan"))
    span = true;
  else
    fail("Unknown class on first argument in C function time_sum");
  s_int *rd, *rm;
  s_object *res = create(span, cumulative ? n : 1, &rd, &rm);
  if (!res) fail("Could not create return object in C function time_sum");
  // Normalising after each addition keeps the running milliseconds within one day, so they do not
  // build up over a long series; an overflow of the day count is reported as false.
  auto add = [&](s_int *d, s_int *m, s_int ad, s_int am) {
    if (__builtin_add_overflow(*d, ad, d) || __builtin_add_overflow(*m, am, m)) return false;
    return normalise(span, d, m);
  };
  if (!cumulative) {
    // The total starts at zero, so an empty input, or one with only removed NAs, sums to (0, 0)
    // and not to NA.
    s_int d = 0, m = 0;
    for (long i = 0; i < n; ++i) {
      if (is_na(xd[i], xm[i])) {
        if (rm_na) continue;
        d = m = S_INT_NA;
        break;
      }
      if (!add(&d, &m, xd[i], xm[i])) {
        d = m = S_INT_NA;
        break;
      }
    }
    rd[0] = d;
    rm[0] = m;
    return res;
  }
  s_int d = 0, m = 0;
  for (long i = 0; i < n; ++i) {
    // The NA test must come first so that add never sees the NA code as a number. Once an element
    // fails, no later total can be known: the whole tail becomes NA and a single warning is given.
    if (is_na(xd[i], xm[i]) || !add(&d, &m, xd[i], xm[i])) {
      for (long k = i; k < n; ++k) rd[k] = rm[k] = S_INT_NA;
      timedate::warn("Found NA value in cumsum");
      break;
    }
    rd[i] = d;
    rm[i] = m;
  }
  return res;
}

// The clock is cleared between the two zone conversions, so the midnight found is the zone's and
// not that of GMT. Returns 0 for an NA or unconvertible input, and the outputs must then not be
// used.
S_EXPORT int date_floor(s_int day, s_int ms, const zone_record *zone, s_int *out_day, s_int *out_ms) {
  date_time_fields r;
  if (!timedate::fields_from_jms(day, ms, &r) || !GMT_to_zone(&r, zone)) return 0;
  r.hour = r.minute = r.second = r.ms = 0;
  if (!GMT_from_zone(&r, zone)) return 0;
  return timedate::jms_from_fields(&r, out_day, out_ms);
}

// A reading exactly at local midnight is returned unchanged; any other moves to the next local
// midnight.
S_EXPORT int date_ceil(s_int day, s_int ms, const zone_record *zone, s_int *out_day, s_int *out_ms) {
  date_time_fields r;
  if (!timedate::fields_from_jms(day, ms, &r) || !GMT_to_zone(&r, zone)) return 0;
  if (r.hour != 0 || r.minute != 0 || r.second != 0 || r.ms != 0) {
    // add_offset steps through the day number, so month ends, year ends and the 1752 gap are
    // handled: 2 September 1752 15:00 moves to the 14th, and clearing the clock gives its
    // midnight.
    if (!add_offset(&r, 86400)) return 0;
    r.hour = r.minute = r.second = r.ms = 0;
  }
  if (!GMT_from_zone(&r, zone)) return 0;
  return timedate::jms_from_fields(&r, out_day, out_ms);
}

namespace {

// Shared body of time_floor and time_ceiling. The zone is looked up once for the whole vector, and
// an unknown zone stops the call, whereas an element that cannot be rounded only becomes NA.
s_object *round_days(s_object *x, s_object *zones, bool ceiling) {
  const char *name = ceiling ? "time_ceiling" : "time_floor";
  char msg[120];
  s_int *xd, *xm;
  long n = 0;
  const char *zone = nullptr;
  if (!timedate::is_class(x, "timeDate") || !time_get_pieces(x, nullptr, &xd, &xm, &n, nullptr, &zone, nullptr)) {
    std::snprintf(msg, sizeof msg, "Invalid argument in C function %s", name);
    fail(msg);
  }
  const zone_record *z = find_zone(zone, zones);
  if (!z) {
    std::snprintf(msg, sizeof msg, "Unknown or unreadable time zone in C function %s", name);
    fail(msg);
  }
  s_int *rd, *rm;
  s_object *res = time_create_new(n, &rd, &rm);
  if (!res) {
    std::snprintf(msg, sizeof msg, "Could not create new time object in c function %s", name);
    fail(msg);
  }
  for (long i = 0; i < n; ++i) {
    s_int d, m;
    // d and m are meaningful only when ok is non-zero, which is why both stores below test it.
    int ok = ceiling ? date_ceil(xd[i], xm[i], z, &d, &m) : date_floor(xd[i], xm[i], z, &d, &m);
    rd[i] = ok ? d : S_INT_NA;
    rm[i] = ok ? m : S_INT_NA;
  }
  return res;
}

}  // namespace

S_EXPORT s_object *time_floor(s_object *x, s_object *zones) { return round_days(x, zones, false); }

S_EXPORT s_object *time_ceiling(s_object *x, s_object *zones) { return round_days(x, zones, true); }

// The pair (1, 21600000) gives 1.25. An element with an NA part or with milliseconds out of range
// gives NA.
S_EXPORT s_object *time_to_numeric(s_object *x) {
  s_int *xd, *xm;
  long n = 0;
  if (!time_get_pieces(x, nullptr, &xd, &xm, &n, nullptr, nullptr, nullptr))
    fail("Invalid argument in C function time_to_numeric");
  s_object *res = alcvec(S_MODE_NUMERIC, n, S_evaluator);
  if (!res) fail("Problem allocating return vector in c function time_to_numeric");
  for (long i = 0; i < n; ++i) {
    double f;
    res->value.Double[i] = fraction_day(xd[i], xm[i], &f) ? f : na_double();
  }
  return res;
}

// The class decides how a negative number is stored: -0.25 becomes (-1, 64800000) as a timeDate
// and (0, -21600000) as a timeSpan.
S_EXPORT s_object *time_from_numeric(s_object *nums, s_object *cls) {
  const char *cn = string_of(cls);
  double *v;
  long n;
  if (!cn || !numbers_of(nums, &v, &n)) fail("Problem extracting input in c functino time_from_numeric");
  bool span;
  if (std::strcmp(cn, "timeDate") == 0)
    span = false;
  else if (std::strcmp(cn, "timeSpan") == 0)
    span = true;
  else
    fail("Unknown class argument in C function time_from_numeric");
  s_int *rd, *rm;
  s_object *res = create(span, n, &rd, &rm);
  if (!res) fail("Could not create return object in c function time_from_numeric");
  for (long i = 0; i < n; ++i) {
    s_int d, m;
    // The order matters: from_fraction sets d and m only on success, and normalise reads them.
    if (!from_fraction(v[i], &d, &m) || !normalise(span, &d, &m)) {
      rd[i] = rm[i] = S_INT_NA;
    } else {
      rd[i] = d;
      rm[i] = m;
    }
  }
  return res;
}
