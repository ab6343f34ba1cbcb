/*
 * binning.cpp — vectorised kernels: positions among sorted breaks, interval
 * numbers, tabulation by integer codes, raw vectors from text, and case
 * conversion.
 *
 * The tabulating kernels skip codes that fall outside their counts vector
 * (and NA codes), so a bad code never writes outside the caller's storage;
 * the object form `s_tabulate` reports such a code as an error instead.
 */
#include "core/builtins/binning.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "core/builtins/attributes.h"
#include "core/builtins/na.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"

namespace {

// The position of v given j, the number of leading breaks not above it.
double position(const double *b, long nb, long j, double v) {
  if (j == 0) return 0;
  if (j < nb) return static_cast<double>(j) + (v - b[j - 1]) / (b[j] - b[j - 1]);
  return v > b[nb - 1] ? static_cast<double>(nb + 1) : static_cast<double>(nb);
}

s_int int_value_of(s_object *x, s_evaluator *ev) { return long_value(x, nullptr, ev); }

// Whether the breaks are sorted increasingly with no NaN among them: then
// the count of leading breaks below (or not above) a value, which the scan
// from the first break finds, is found by bisection instead — the same
// count in log(nbreaks) steps.  Unsorted breaks keep the scan.
bool sorted_breaks(const double *b, long nb) {
  for (long k = 0; k + 1 < nb; k++)
    if (!(b[k] <= b[k + 1])) return false;
  return nb < 1 || b[0] == b[0];
}
// Leading breaks not greater than v / less than v, of sorted breaks.
long count_not_above(const double *b, long nb, double v) { return std::upper_bound(b, b + nb, v) - b; }
long count_below(const double *b, long nb, double v) { return std::lower_bound(b, b + nb, v) - b; }

}  // namespace

void binning(double *x, s_int *pn, double *breaks, s_int *pnb) {
  long n = *pn, nb = *pnb;
  const bool sorted = sorted_breaks(breaks, nb);
  for (long i = 0; i < n; i++) {
    double v = x[i];
    if (v != v) continue;  // NA and NaN stay
    long j = 0;
    if (sorted) j = count_not_above(breaks, nb, v);
    else
      while (j < nb && breaks[j] <= v) j++;
    x[i] = position(breaks, nb, j, v);
  }
}

double binary_search(const double *b, long nb, double x) {
  if (nb < 1 || x < b[0]) return 0;
  if (x > b[nb - 1]) return static_cast<double>(nb + 1);
  if (x == b[0]) {  // on the first break: the leading breaks equal to it count
    long j = 0;
    while (j < nb && b[j] <= x) j++;
    return position(b, nb, j, x);
  }
  long lo = 0, hi = nb - 1;  // b[lo] < x <= b[hi]
  while (hi - lo > 1) {
    long mid = (lo + hi) / 2;
    if (b[mid] < x) lo = mid;
    else hi = mid;
  }
  long j = hi;  // breaks b[0..lo] are below x; count those equal to it too
  while (j < nb && b[j] <= x) j++;
  return position(b, nb, j, x);
}

void S_binning3(double *x, s_int *pn, double *b, s_int *pnb, s_int *include_extreme,
                s_int *left_closed) {
  long n = *pn, nb = *pnb;
  const bool sorted = sorted_breaks(b, nb);
  for (long i = 0; i < n; i++) {
    double v = x[i];
    if (v != v) continue;
    if (*left_closed) {
      if (nb < 1 || v < b[0] || v >= b[nb - 1]) {
        x[i] = *include_extreme && nb >= 1 && v == b[nb - 1] ? static_cast<double>(nb - 1) : dNA;
        continue;
      }
      long j = 0;
      if (sorted) j = count_not_above(b, nb, v);
      else
        while (!(v < b[j])) j++;
      x[i] = static_cast<double>(j);
    } else {
      long j = 0;
      if (sorted) j = count_below(b, nb, v);
      else
        while (j < nb && v > b[j]) j++;
      if (j > 0 && j < nb) x[i] = static_cast<double>(j);
      else if (j == 0 && *include_extreme && nb >= 1 && v == b[0]) x[i] = 1;
      else x[i] = dNA;
    }
  }
}

void tabulate(s_int *counts, s_int *codes, s_int *pn) {
  // Codes index the counts from 0; without the counts' length we can only
  // refuse negative codes here.
  for (long i = 0; i < *pn; i++)
    if (codes[i] >= 0 && codes[i] != S_integer_NA) counts[codes[i]]++;
}

void S_tabulate(s_int *pn, s_int *codes, s_int *counts) {
  for (long i = 0; i < *pn; i++)
    if (codes[i] >= 1 && codes[i] != S_integer_NA) counts[codes[i] - 1]++;
}

void S_tabulate_weights(s_int *pn, s_int *codes, double *weights, double *sums) {
  for (long i = 0; i < *pn; i++)
    if (codes[i] >= 1 && codes[i] != S_integer_NA) sums[codes[i] - 1] += weights[i];
}

void S_tabulate_sum(double *x, s_int *na_rm, s_int *pn, s_int *groups, s_int *png, double *sums,
                    s_int *counts) {
  long n = *pn, ng = *png;
  int rm = static_cast<int>(*na_rm);
  for (long i = 0; i < n; i++) {
    s_int g = groups[i];
    if (g == S_integer_NA || g < 1 || g > ng) continue;
    if (x[i] == x[i]) {
      sums[g - 1] += x[i];
      counts[g - 1]++;
    } else if (!rm) {
      sums[g - 1] = dNA;
      counts[g - 1]++;
    }
  }
}

s_object *s_tabulate(s_object *codes, s_object *nbins) {
  s_evaluator *ev = S_evaluator;
  s_object *c = coevec(codes, S_MODE_INTEGER, 1, 1, ev);
  long nb = int_value_of(nbins, ev);
  if (nb < 0) nb = 0;
  s_object *r = alcvec(S_MODE_INTEGER, nb, ev);
  for (long i = 0; i < c->length; i++) {
    s_int k = c->value.Long[i];
    if (k < 1 || k > nb)  // NA codes are the largest integer: caught here too
      S_error_ev(ev, "value to be tabulated (%ld) at position %ld invalid: must be between 1 and %ld",
                 static_cast<long>(k), i, nb);
    r->value.Long[k - 1]++;
  }
  return r;
}

s_object *s_to_raw(s_object *strings, s_object *code) {
  s_evaluator *ev = S_evaluator;
  s_object *s = coevec(strings, S_MODE_CHARACTER, 1, 1, ev);
  long how = int_value_of(code, ev);
  long n = s->length;
  if (how == 1) {
    long total = 0;
    for (long i = 0; i < n; i++) total += static_cast<long>(std::strlen(s->value.Char[i]));
    s_object *r = alcvec(S_MODE_RAW, total, ev);
    unsigned char *out = reinterpret_cast<unsigned char *>(r->value.Long);
    for (long i = 0, k = 0; i < n; i++) {
      size_t len = std::strlen(s->value.Char[i]);
      std::memcpy(out + k, s->value.Char[i], len);
      k += static_cast<long>(len);
    }
    return r;
  }
  if (how == 2) {
    static signed char digit[256];
    static bool filled = false;
    if (!filled) {  // the translation table, filled on first use
      std::memset(digit, -1, sizeof digit);
      for (int c = 0; c < 10; c++) digit['0' + c] = static_cast<signed char>(c);
      for (int c = 0; c < 6; c++) digit['a' + c] = digit['A' + c] = static_cast<signed char>(10 + c);
      filled = true;
    }
    long ndig = 0;
    for (long i = 0; i < n; i++) {
      const char *t = s->value.Char[i];
      if (t[0] == '0' && t[1] == 'x') t += 2;
      for (; *t; t++) {
        if (digit[static_cast<unsigned char>(*t)] < 0) S_error_ev(ev, "non-hex character in string %ld", i + 1);
        ndig++;
      }
    }
    s_object *r = alcvec(S_MODE_RAW, (ndig + 1) / 2, ev);
    unsigned char *out = reinterpret_cast<unsigned char *>(r->value.Long);
    std::memset(out, 0, (ndig + 1) / 2);
    long d = 0;
    for (long i = 0; i < n; i++) {
      const char *t = s->value.Char[i];
      if (t[0] == '0' && t[1] == 'x') t += 2;
      for (; *t; t++, d++) {
        int v = digit[static_cast<unsigned char>(*t)];
        out[d / 2] |= static_cast<unsigned char>(d % 2 ? v : v << 4);
      }
    }
    return r;
  }
  if (how == 3) S_error_ev(ev, "Sorry,haven't implemented octal coding yet");
  S_error_ev(ev, "got code %ld, only 1 (bytes), 2(hex), and 3(octal) valid", how);
}

s_object *s_case_convert(s_object *strings, s_object *code) {
  s_evaluator *ev = S_evaluator;
  long how = int_value_of(code, ev);
  if (how != 0 && how != 1)
    S_error_ev(ev, "code %d not understood (0=> to lower, 1=> to upper)", static_cast<int>(how));
  // A character argument comes back from coevec as itself: write the
  // converted texts into a new vector, never into the caller's object.
  s_object *in = coevec(strings, S_MODE_CHARACTER, 1, 1, ev);
  long n = in->length;
  s_object *s = alcvec(S_MODE_CHARACTER, n, ev);
  for (long i = 0; i < n; i++) {
    const char *t = in->value.Char[i];
    s->value.Char[i] = const_cast<char *>(t);
    if (t == s_na_string) continue;
    // Texts may be shared with other objects: convert a copy.
    char *c = c_s_cpy(t, ev);
    for (char *q = c; *q; q++) {
      int ch = static_cast<unsigned char>(*q);
      *q = static_cast<char>(how == 0 ? std::tolower(ch) : std::toupper(ch));
    }
    s->value.Char[i] = c;
  }
  return s;
}
