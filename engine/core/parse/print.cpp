/*
 * print.cpp — printing of vectors, matrices and time series (see print.h).
 *
 * The layouts are built as text first and then written in one piece to the
 * output; the widths come from one pass over the elements with the number
 * statistics (numsize) updated incrementally.  Decimal digits of a number
 * are taken to `digits` significant digits with its decimal exponent, as
 * the C library's %e conversion rounds them, under the "C" conventions.
 */
#include "core/parse/print.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <locale.h>
#include <vector>

#include "core/connections/newio.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/hooks.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/parse/unlex.h"

// Values are printed in two passes: lenitem_ measures the elements and gathers number statistics
// in a pair of numsize records, then pritem writes them with the finished records, so numbers
// sharing a record share notation and decimals. The vector, matrix and time series layouts run
// both passes and return a string; the entry points unwrap the data, read the settings and pass
// that string to write_out, or store the element texts instead. Both passes consult the flag
// below, so it must not change between them: nonzero writes TRUE and FALSE, zero T and F.
int print_TRUE_as_TRUE_not_T = 1;

namespace {

const char *const month[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Created at the first call and kept, so cfmt and numstat can switch to it for every number
// without building it again.
locale_t c_locale() {
  static locale_t loc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

// uselocale affects the calling thread only, and the old locale must be put back before returning.
// w and p fill the two stars of the format, field width and precision.
std::string cfmt(const char *format, int w, int p, double v) {
  locale_t old = uselocale(c_locale());
  char b[512];
  std::snprintf(b, sizeof b, format, w, p, v);
  uselocale(old);
  return b;
}

// NA is one particular NaN bit pattern, so the bits are compared: a floating comparison with a NaN
// is false even against itself.
bool double_is_na(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  return bits == 0x7fffffff7fffffffULL;
}

// Needs the float as stored: widening it to double changes the pattern, and double_is_na would not
// match the result either.
bool single_is_na(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return bits == 0x7ff00001U;
}

// right puts the blanks in front. A text longer than width comes back uncut, so a narrow field
// lengthens the line but loses no characters; width counts bytes.
std::string pad(const std::string &s, int width, bool right) {
  if (static_cast<int>(s.size()) >= width) return s;
  std::string blanks(static_cast<size_t>(width) - s.size(), ' ');
  return right ? blanks + s : s + blanks;
}

// A complex element is missing when either part is numeric NA.
bool complex_is_na(const s_complex_struct &z) { return double_is_na(z.re) || double_is_na(z.im); }

double real_at(s_object *x, long i) { return x->mode == S_MODE_SINGLE ? x->value.Float[i] : x->value.Double[i]; }

/* Width of element i; numbers update the records. */
int lenitem_(s_object *x, long i, numsize *ns, int digits, bool quote) {
  switch (x->mode) {
    case S_MODE_LOGICAL: {
      s_int v = x->value.Long[i];
      if (v == S_INT_NA) return 2;
      if (!print_TRUE_as_TRUE_not_T) return 1;
      return v ? 4 : 5;
    }
    case S_MODE_INTEGER: {
      s_int v = x->value.Long[i];
      if (v == S_INT_NA) return 2;
      return static_cast<int>(std::to_string(v).size());
    }
    case S_MODE_SINGLE: case S_MODE_NUMERIC: {
      double v = real_at(x, i);
      if (std::isnan(v)) {  // NA is written "NA"; any other NaN "NaN", as pritem() does
        bool na = x->mode == S_MODE_SINGLE ? single_is_na(x->value.Float[i]) : double_is_na(v);
        return na ? 2 : 3;
      }
      if (std::isinf(v)) return v > 0 ? 3 : 4;
      // numstat returns the width that suits all numbers of the record so far, not v alone: after
      // 123, the value 0.5 yields 5, the room for 123.0.
      return numstat(digits, ns, v);
    }
    case S_MODE_CHARACTER: {
      const char *s = x->value.Char[i];
      int n = static_cast<int>(unlex_len(s));
      // The missing string is known by its address, not its text, so an ordinary string reading NA
      // gets quotes and the missing one does not. prcitem makes the same test, and the two must
      // agree.
      if (quote && s != s_na_string) n += 2;
      return n;
    }
    case S_MODE_RAW: return 2;  // two hexadecimal digits per byte
    case S_MODE_COMPLEX: {
      s_complex_struct z = x->value.Complex[i];
      if (complex_is_na(z)) return 2;
      if (std::isnan(z.re) || std::isnan(z.im)) return 3;  // "NaN"
      if (std::isinf(z.re) || std::isinf(z.im)) return 3;
      numstat(digits, &ns[0], z.re);
      // The imaginary part is measured without its sign, because pritem writes the sign itself.
      // The 2 added below are that sign and the closing i: 1.5-2i takes 3 + 1 + 2 = 6.
      numstat(digits, &ns[1], std::fabs(z.im));
      return ns[0].width + ns[1].width + 2;
    }
    default: return 0;
  }
}

std::string prnum_(int width, const numsize *ns, double x) {
  // Every NaN that is not NA prints as "NaN": the sign bit of a NaN carries no meaning (the
  // processor's own 0/0 already has it set).
  if (std::isnan(x)) return pad("NaN", width, true);
  if (std::isinf(x)) return pad(x > 0 ? "Inf" : "-Inf", width, true);
  if (x == 0) x = 0;  // a zero of either sign prints as 0
  // right and sig come from all numbers of the record, so x can show more decimals than it needs:
  // with 0.25 in the record, 3 prints as 3.00.
  if (ns->kind == 'f') return cfmt("%*.*f", width, ns->right, x);
  return cfmt("%*.*e", width, ns->sig - 1, x);
}

std::string prcitem(const char *s, int width, bool quote, bool right) {
  std::string text;
  bool q = quote && s != s_na_string;
  unlex_append(text, s, q ? '"' : 0);
  return pad(text, width, right);
}

std::string pritem(s_object *x, long i, int width, numsize *ns, bool quote, bool right) {
  switch (x->mode) {
    case S_MODE_LOGICAL: {
      s_int v = x->value.Long[i];
      if (v == S_INT_NA) return pad("NA", width, true);
      const char *t = print_TRUE_as_TRUE_not_T ? (v ? "TRUE" : "FALSE") : (v ? "T" : "F");
      return pad(t, width, true);
    }
    case S_MODE_INTEGER: {
      s_int v = x->value.Long[i];
      return pad(v == S_INT_NA ? "NA" : std::to_string(v), width, true);
    }
    case S_MODE_SINGLE: case S_MODE_NUMERIC: {
      if (x->mode == S_MODE_SINGLE ? single_is_na(x->value.Float[i]) : double_is_na(x->value.Double[i]))
        return pad("NA", width, true);
      return prnum_(width, ns, real_at(x, i));
    }
    case S_MODE_CHARACTER: return prcitem(x->value.Char[i], width, quote, right);
    case S_MODE_RAW: {
      static const char hex[] = "0123456789abcdef";
      unsigned char b = reinterpret_cast<const unsigned char *>(x->value.Long)[i];
      return pad(std::string{hex[b >> 4], hex[b & 15]}, width, true);
    }
    case S_MODE_COMPLEX: {
      s_complex_struct z = x->value.Complex[i];
      if (complex_is_na(z)) return pad("NA", width, true);
      // a not-a-number that is not missing, as for the other numbers
      if (std::isnan(z.re) || std::isnan(z.im)) return pad("NaN", width, true);
      if (std::isinf(z.re) || std::isinf(z.im)) return pad("Inf", width, true);
      // The imaginary part gets whatever the field leaves, so surplus width falls between the sign
      // and its digits: at width 8, 1.5-2i has two blanks before the 2.
      int wr = ns[0].width, wi = width - wr - 2;
      std::string s = prnum_(wr, &ns[0], z.re);
      // A negative zero counts as plus, in line with prnum_, which drops the sign of a zero.
      s += std::signbit(z.im) && z.im != 0 ? '-' : '+';
      s += prnum_(wi, &ns[1], std::fabs(z.im));
      s += 'i';
      return pad(s, width, true);
    }
    default: return pad("", width, true);
  }
}

/* The data of x (a structure's ".Data" component). */
s_object *data_of(s_object *x) {
  // A structure with no component named .Data yields its first component. Other objects, null and
  // an empty structure included, come back as they are.
  if (x && x->mode == S_MODE_STRUCTURE) {
    for (long i = 0; i < x->length; i++) {
      s_object *c = x->value.tree[i];
      if (c && c->name && !std::strcmp(c->name, ".Data")) return c;
    }
    if (x->length >= 1) return x->value.tree[0];
  }
  return x;
}

s_object *component_named(s_object *x, const char *name) {
  if (!x || x->mode != S_MODE_STRUCTURE) return nullptr;
  for (long i = 0; i < x->length; i++) {
    s_object *c = x->value.tree[i];
    if (c && c->name && !std::strcmp(c->name, name)) return c;
  }
  return nullptr;
}

/* Writes a finished layout on the engine's standard output. */
void write_out(const std::string &s) {
  S_newio_initialize();
  if (!S_newio_stdout) {
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fflush(stdout);
    return;
  }
  S_newio_fwrite(s.data(), 1, s.size(), S_newio_stdout);
  S_newio_fflush(S_newio_stdout);
}

// A minus sign counts too, as the time labels need: -5 gives 2.
int digits_of(long v) { return static_cast<int>(std::to_string(v).size()); }

}  // namespace

/* ---- number statistics ----------------------------------------------------- */

int numstat(int digits, numsize *ns, double x) {
  // Holding digits to 1 to 22 keeps the %e text well inside buf and the final width at 30 or less,
  // which fits the char it is stored in.
  if (digits < 1) digits = 1;
  if (digits > 22) digits = 22;
  int point, s;
  bool neg = std::signbit(x) && x != 0;
  if (std::isnan(x) || std::isinf(x)) {
    s = 3;
    point = 0;
  } else if (x == 0) {
    s = 1;
    point = 1;
  } else {
    // decimal digits to `digits` significant digits and the point position
    char buf[64];
    locale_t old = uselocale(c_locale());
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, std::fabs(x));
    uselocale(old);
    char *ep = std::strchr(buf, 'e');
    // The exponent is taken from the rounded text, so a carry is counted: 99.97 at 3 digits
    // becomes 1.00e+02, which leaves s at 1 and point at 3, the width of 100.
    int expo = std::atoi(ep + 1);
    std::string mant;
    for (char *p = buf; p < ep; p++)
      if (*p >= '0' && *p <= '9') mant.push_back(*p);
    while (mant.size() > 1 && mant.back() == '0') mant.pop_back();
    s = static_cast<int>(mant.size());
    point = expo + 1;
  }
  // From here the fields only grow, so the record suits every number it has seen and its width
  // never shrinks from call to call.
  if (neg) ns->neg = 1;
  if (s > ns->sig) ns->sig = s;
  int left = point > 0 ? point : 0;
  if (left > ns->left) ns->left = left;
  // s - point is the number of decimals: 123.456 has s 6 and point 3 and needs 3, while 1200 has s
  // 2 and point 4 and adds none.
  if (s - point > ns->right) ns->right = s - point;
  int e = point - 1;
  if (e < 0) e = -e;
  int ew = e > 999 ? 4 : e > 99 ? 3 : 2;
  if (ew > ns->expw) ns->expw = ew;
  // Exponent form counts the sign, the digits, a point if there is more than one digit, the
  // exponent's digits, and 2 for the e and the exponent's sign.
  int sci = ns->neg + ns->sig + (ns->sig > 1 ? 1 : 0) + ns->expw + 2;
  int fixed = ns->neg + (ns->left > 1 ? ns->left : 1) + ns->right + (ns->right > 0 ? 1 : 0);
  // Fixed notation wins a tie. 123.456 alone needs 7 against 11 and stays fixed; 1e10 needs 11
  // against 5 and becomes 1e+10. Since maxima are compared, one large value can switch every
  // number of the record.
  ns->kind = fixed <= sci ? 'f' : 'e';
  ns->width = static_cast<char>(fixed <= sci ? fixed : sci);
  return ns->width;
}

// Must run before a new group of numbers is measured, or the maxima of the previous group carry
// over. A record that gets no finite number stays fixed with width 0.
void zero_numsize(numsize *ns, int count) {
  for (int i = 0; i < count; i++) ns[i] = numsize{0, 0, 0, 0, 0, 'f', 0};
}

// Measured up from the whole number below, so a negative x gives no negative result: -0.25 yields
// 0.75.
double frac(double x) { return x - std::floor(x); }
long S_pr_round(double x) { return static_cast<long>(x + 0.5); }

void window_size(long *width, long *length, s_evaluator *ev) {
  print_settings ps = print_settings_from(ev);
  *width = ps.width;
  *length = ps.page;
}

print_settings print_settings_from(s_evaluator *ev) {
  print_settings ps;
  if (!ev) ev = S_evaluator;
  if (ev && ev->_S_options) {
    long w = ev->_S_options->p_width & ~(3L << 62);
    // A width outside 1 to 99999, after the two top bits are cleared, leaves the default in place.
    if (w > 0 && w < 100000) ps.width = static_cast<int>(w);
    // more than 22 digits print as 22 (a count beyond an int must not wrap)
    if (ev->_S_options->N_digits > 0) ps.digits = static_cast<int>(std::min(ev->_S_options->N_digits, 22L));
    // pages only in an interactive session
    long len = ev->_S_options->p_length & ~(3L << 62);
    // Standard input decides, so redirecting only the output does not turn pages off.
    if (isatty(0) && len > 0) ps.page = len;
  }
  return ps;
}

// For numbers, ns must already hold the statistics of all values this one is to line up with; it
// sets notation and decimals, while width only pads.
std::string format_element(s_object *x, long i, int width, numsize *ns, bool quote, bool right, s_evaluator *) {
  return pritem(x, i, width, ns, quote, right);
}

/* ---- vectors ------------------------------------------------------------------ */

std::string print_vector_text(s_object *x, const print_settings &ps, s_evaluator *) {
  x = data_of(x);
  std::string out;
  // A null or empty x gives an empty text.
  long n = x ? x->length : 0;
  const int W = ps.width;
  const long P = ps.page > 0 ? ps.page : 0x7fffffff;
  numsize ns[2];
  long first = 0;
  while (first < n) {
    zero_numsize(ns, 2);
    int w = 0, L = 0, b = 1;
    long last = first;  // one past the last element of this page
    for (long i = first; i < n; i++) {
      if ((i & 0xfff) == 0 && SignalPending) process_signal();  // a long vector takes an interrupt
      // The digits of the element number plus two brackets and a blank. i only rises, so L ends up
      // wide enough for every label of the page.
      L = static_cast<int>(std::to_string(i + 1).size()) + 3;
      int wi = lenitem_(x, i, ns, ps.digits, ps.quote);
      if (wi > w) w = wi;
      if (w > W - L) w = W - L;
      if (w < 1) w = 1;
      // b items and the b - 1 blanks between them must fit in W - L. For 30 two-digit integers at
      // W 80, L is 5 and b is 76 / 3 = 25, a line of 5 + 50 + 24 = 79.
      b = (W - L + 1) / (w + 1);
      if (b < 1) b = 1;
      last = i + 1;
      // Measuring stops once the elements fill P lines, so each page gets its own widths. A wide
      // element can lower b suddenly, hence >= and not ==.
      if ((last - first) >= static_cast<long>(b) * P) break;
    }
    // numbers take the common width of the page
    int common = x->mode == S_MODE_NUMERIC || x->mode == S_MODE_SINGLE ? ns[0].width
                 : x->mode == S_MODE_COMPLEX                           ? ns[0].width + ns[1].width + 2
                                                                       : 0;
    if (common > w && common <= W - L) w = common;
    for (long i = first; i < last; i += b) {
      if (SignalPending) process_signal();
      std::string label = "[" + std::to_string(i + 1) + "] ";
      out += pad(label, L, true);
      long stop = i + b < last ? i + b : last;
      for (long k = i; k < stop; k++) {
        if (k > i) out.push_back(' ');
        out += pritem(x, k, w, ns, ps.quote, ps.right);
      }
      out.push_back('\n');
    }
    first = last;
  }
  return out;
}

/* ---- matrices ------------------------------------------------------------------- */

namespace {
// Numbers stand in where labels are absent, not character or too few: [3,] for the third row, [,3]
// for the third column.
std::string label_at(s_object *labels, long i, bool row) {
  if (labels && labels->mode == S_MODE_CHARACTER && i < labels->length) return labels->value.Char[i];
  return row ? "[" + std::to_string(i + 1) + ",]" : "[," + std::to_string(i + 1) + "]";
}

/* One block of rows r0..r1 of a matrix, in column blocks that fit. */
void prmatrix2(std::string &out, s_object *x, long nrow, long ncol, long r0, long r1, s_object *rl, s_object *cl,
                  const print_settings &ps) {
  const int W = ps.width;
  int R = 0;
  for (long r = r0; r < r1; r++) {
    int l = static_cast<int>(label_at(rl, r, true).size());
    if (l > R) R = l;
  }
  std::vector<int> width(static_cast<size_t>(ncol));
  // one record per column, or one for all (its numbers gathered first)
  std::vector<numsize> ns(ps.one_numsize ? 2 : static_cast<size_t>(ncol) * 2);
  auto record = [&](long c) { return &ns[ps.one_numsize ? 0 : static_cast<size_t>(c) * 2]; };
  // A shared record must see every column before the first width is set, since later columns could
  // still widen it. Measuring again below leaves its maxima as they are.
  if (ps.one_numsize) {
    zero_numsize(record(0), 2);
    for (long c = 0; c < ncol; c++)
      for (long r = r0; r < r1; r++) lenitem_(x, c * nrow + r, record(0), ps.digits, ps.quote);
  }
  for (long c = 0; c < ncol; c++) {
    numsize *cs = record(c);
    if (!ps.one_numsize) zero_numsize(cs, 2);
    int w = static_cast<int>(label_at(cl, c, false).size());
    if (w < 1) w = 1;
    for (long r = r0; r < r1; r++) {
      // The data lie column by column, so the step between columns is the full nrow, not the size
      // of this block of rows.
      int wi = lenitem_(x, c * nrow + r, cs, ps.digits, ps.quote);
      if (wi > w) w = wi;
    }
    // the numbers take the common width of their record
    int common = x->mode == S_MODE_NUMERIC || x->mode == S_MODE_SINGLE ? cs[0].width
                 : x->mode == S_MODE_COMPLEX                           ? cs[0].width + cs[1].width + 2
                                                                       : 0;
    // This matters for a shared record: a column holding only NA measures 2 but still gets the
    // width of the other columns.
    if (common > w) w = common;
    width[static_cast<size_t>(c)] = w;
  }
  long c0 = 0;
  bool first_block = true;
  while (c0 < ncol) {
    int used = R + 1;
    long c1 = c0;
    // used counts the row labels and one blank per column, and must stay below W: with R 4 and
    // columns of width 9 at W 80, seven fit (5 + 70 = 75).
    while (c1 < ncol && used + width[static_cast<size_t>(c1)] + 1 < W) {
      used += width[static_cast<size_t>(c1)] + 1;
      c1++;
    }
    int rw = R;
    if (c1 == c0) {  // not even one column fits: cut the row labels, print it anyway
      if (rw > W / 2 - 1) rw = W / 2 - 1;
      if (rw < 0) rw = 0;
      // Taking one column regardless of its width moves c0 on; otherwise the outer loop would not
      // end.
      c1 = c0 + 1;
    }
    if (!first_block) out.push_back('\n');
    first_block = false;
    out += std::string(static_cast<size_t>(rw), ' ') + " ";
    for (long c = c0; c < c1; c++) out += pad(label_at(cl, c, false), width[static_cast<size_t>(c)], true) + " ";
    out.push_back('\n');
    for (long r = r0; r < r1; r++) {
      std::string lab = label_at(rl, r, true);
      if (static_cast<int>(lab.size()) > rw) lab.resize(static_cast<size_t>(rw));
      out += pad(lab, rw, true) + " ";
      for (long c = c0; c < c1; c++) {
        if (c > c0) out.push_back(' ');
        out += pritem(x, c * nrow + r, width[static_cast<size_t>(c)], record(c), ps.quote, ps.right);
      }
      out.push_back('\n');
    }
    c0 = c1;
  }
}
}  // namespace

std::string print_matrix_text(s_object *data, long nrow, long ncol, s_object *row_labels, s_object *col_labels,
                              const print_settings &ps, s_evaluator *ev) {
  std::string out;
  if (nrow < 1 || ncol < 1) return out;
  if (!s_is_atomic_mode(data->mode) || data->mode == S_MODE_NULL)
    S_error_ev(ev, "System error: invalid mode in prmatrix");
  // Dividing avoids the overflow that nrow * ncol could have. Two rows by three columns over 5
  // values give 5 / 3 = 1, less than 2, and stop here.
  if (nrow > data->length / ncol)  // never read beyond the data
    S_error_ev(ev, "matrix dimensions (%ld by %ld) exceed the %ld data values", nrow, ncol, data->length);
  long P = ps.page < 2 ? 2 : ps.page;
  // One line of each page goes to the column header. P is at least 2, so the loop below always
  // advances.
  long block = P - 1;
  for (long r0 = 0; r0 < nrow; r0 += block) {
    long r1 = r0 + block < nrow ? r0 + block : nrow;
    prmatrix2(out, data, nrow, ncol, r0, r1, row_labels, col_labels, ps);
  }
  return out;
}

/* A matrix with no rows or no columns, as the prompt shows it: the column
 * header alone (in blocks that fit the line) when it has columns, the row
 * labels under an empty header when it has rows, and its extents when it
 * has neither. */
std::string print_empty_matrix_text(s_object *data, long nrow, long ncol, s_object *row_labels,
                                    s_object *col_labels, const print_settings &ps) {
  std::string out;
  if (nrow == 0 && ncol > 0) {
    prmatrix2(out, data, 0, ncol, 0, 0, row_labels, col_labels, ps);
    return out;
  }
  if (ncol == 0 && nrow > 0) {
    long P = ps.page < 2 ? 2 : ps.page;
    for (long r0 = 0; r0 < nrow; r0 += P - 1) {
      long r1 = r0 + (P - 1) < nrow ? r0 + (P - 1) : nrow;
      int R = 0;
      for (long r = r0; r < r1; r++) R = std::max(R, static_cast<int>(label_at(row_labels, r, true).size()));
      // Long labels are held to about half the line here in every case, whereas prmatrix2 cuts
      // them only when no column fits.
      if (R > ps.width / 2 - 1) R = std::max(0, ps.width / 2 - 1);
      out += std::string(static_cast<size_t>(R), ' ') + " \n";
      for (long r = r0; r < r1; r++) {
        std::string lab = label_at(row_labels, r, true);
        if (static_cast<int>(lab.size()) > R) lab.resize(static_cast<size_t>(R));
        out += pad(lab, R, true) + " \n";
      }
    }
    return out;
  }
  return "<" + std::to_string(nrow) + " x " + std::to_string(ncol) + " matrix>\n";
}

/* ---- time series ------------------------------------------------------------------ */

std::string print_ts_text(s_object *x, double start, double end, double frequency, const print_settings &ps,
                          s_evaluator *) {
  std::string out;
  long n = x->length;
  const int W = ps.width;
  // Cycles and periods are counted in whole numbers: times or a frequency
  // beyond what those hold exactly print the values as a plain vector.
  const double kWhole = 1e15;
  // Written as a negated "less than" so that a NaN among the three also takes this way.
  if (!(std::fabs(start) < kWhole && std::fabs(end) < kWhole && frequency < kWhole))
    return print_vector_text(x, ps, nullptr);
  long s = static_cast<long>(std::floor(start)), e = static_cast<long>(std::floor(end));
  long f = static_cast<long>(std::floor(frequency + 0.5));
  if (f < 1) f = 1;
  // Zero-based period of the first value, rounded because a start such as 1990.0833 is not exactly
  // a twelfth. A quarterly start of 1990.25 gives 1, the second quarter.
  long v = static_cast<long>(std::floor(frac(start) * f + 0.5));
  int labw = std::max(digits_of(s), digits_of(e));
  // Items are at least as wide as the period headers: 1Q to 4Q, three letters of a month, or the
  // digits of f.
  int itemw = f == 4 ? 2 : f == 12 ? 3 : digits_of(f);
  numsize ns[2];
  zero_numsize(ns, 2);
  for (long i = 0; i < n; i++) {
    int w = lenitem_(x, i, ns, ps.digits, ps.quote);
    if (w > itemw) itemw = w;
  }
  if ((x->mode == S_MODE_NUMERIC || x->mode == S_MODE_SINGLE) && ns[0].width > itemw) itemw = ns[0].width;
  // Each item has a blank before it, and the label ends in a colon. With four-digit years and
  // items of width 5 at W 80, 75 / 6 = 12 periods fit.
  long u = (W - labw - 1) / (itemw + 1);
  if (u < 1) u = 1;
  if (f < 4) {
    if (u < n) {
      // Below four periods a line holds several cycles; cutting u to a multiple of f makes each
      // line start at the same period.
      u = f * (u / f);
      if (u < 1) u = 1;
    }
  } else if (u > f) {
    // From four periods on, a line holds at most one cycle. If u is below f, the cycle is cut into
    // blocks of u periods, and each block runs through all the cycles.
    u = f;
  }
  long k = u / f;
  if (k < 1) k = 1;
  // Only every k-th cycle is a label, so the last one may be shorter than e: from 95 to 103 in
  // steps of 10 only 95 is printed, and 2 columns do.
  if (k >= 2) labw = std::max(digits_of(s), digits_of(s + k * ((e - s) / k)));
  labw += 1;
  long per_line = f < 4 ? u : u;  // positions on a line
  const long P = ps.page > 0 ? ps.page : 0x7fffffff;
  // positions counted from the first period of cycle s
  long blocks = f >= 4 ? (f + u - 1) / u : 1;
  // With fewer values than periods in a cycle, only the blocks holding the
  // periods of the values, v to v + n - 1 taken round the cycle, are
  // printed: the others would be headers over empty lines (and, for a high
  // frequency, a flood of them).
  std::vector<long> wanted;
  if (f >= 4 && n < f) {
    const long a = v % f, b = a + n - 1;  // b may pass the end of the cycle
    for (long bl = a / u; bl <= std::min(b, f - 1) / u; bl++) wanted.push_back(bl);
    // Periods past the end of the cycle start again at 0. With f 12, u 5, v 11 and n 3 they are
    // 11, 0 and 1: block 2 comes from the loop above, block 0 from this one. The bound a / u keeps
    // a block from being listed twice.
    if (b >= f)
      for (long bl = 0; bl <= (b - f) / u && bl < a / u; bl++) wanted.push_back(bl);
    std::sort(wanted.begin(), wanted.end());
  } else {
    for (long bl = 0; bl < blocks; bl++) wanted.push_back(bl);
  }
  for (long bl : wanted) {
    long p0 = f >= 4 ? bl * u : 0;
    long p1 = f >= 4 ? std::min(f, p0 + u) : per_line;
    long lines = 0;
    for (long c = s; c <= e; c += k) {
      if (lines % P == 0 && f > 1) {
        out += std::string(static_cast<size_t>(labw), ' ');
        for (long p = p0; p < p1; p++) {
          long period = p % f;
          if (f == 4) out += " " + pad(std::to_string(period + 1), itemw - 1, true) + "Q";
          else if (f == 12) out += " " + pad(month[period], itemw, true);
          else out += " " + pad(std::to_string(period + 1), itemw, true);
        }
        out.push_back('\n');
      }
      lines++;
      out += pad(std::to_string(c), labw - 1, true) + ":";
      long base = (c - s) * f;  // position of this line's first period
      for (long p = p0; p < p1; p++) {
        // Index into the data. Positions before the first value are negative and left blank; the
        // first one past the end closes the line. With a quarterly start of 1990.25, v is 1, so
        // the first quarter of 1990 gives -1 and that of 1991 gives 4 - 1 = 3.
        long idx = base + p - v;
        if (f < 4) idx = base + (p - p0) - v;
        if (idx >= n) break;
        out.push_back(' ');
        if (idx < 0) out += std::string(static_cast<size_t>(itemw), ' ');
        else out += pritem(x, idx, itemw, ns, ps.quote, ps.right);
      }
      out.push_back('\n');
    }
  }
  return out;
}

/* ---- entry points ------------------------------------------------------------------ */

void pratom(s_object **xp, s_object **outp, s_int *quote) {
  s_object *x = data_of(*xp);
  print_settings ps = print_settings_from(nullptr);
  ps.quote = quote && *quote;
  s_object *out = outp ? *outp : nullptr;
  // A non-empty character vector in *outp replaces printing: it receives the texts, unquoted and
  // padded to one width, as many as it has room for.
  if (out && out->length > 0 && out->mode == S_MODE_CHARACTER) {
    numsize ns[2];
    zero_numsize(ns, 2);
    int w = 0;
    for (long i = 0; i < x->length; i++) w = std::max(w, lenitem_(x, i, ns, ps.digits, false));
    for (long i = 0; i < x->length && i < out->length; i++)
      out->value.Char[i] = c_s_cpy(pritem(x, i, w, ns, false, false).c_str(), S_evaluator);
    return;
  }
  write_out(print_vector_text(x, ps, S_evaluator));
}

s_object *s_pratom(s_object *x, s_object *print, s_object *quote, s_evaluator *ev) {
  x = data_of(x);
  print_settings ps = print_settings_from(ev);
  ps.quote = quote && quote->length > 0 && quote->value.Long[0] != 0 && quote->value.Long[0] != S_INT_NA;
  // An absent or empty print means yes, and so does NA, which is nonzero; for quote above, NA
  // means no.
  bool do_print = !print || print->length == 0 || print->value.Long[0] != 0;
  if (do_print) {
    write_out(print_vector_text(x, ps, ev));
    return x;
  }
  numsize ns[2];
  zero_numsize(ns, 2);
  int w = 0;
  for (long i = 0; i < x->length; i++) w = std::max(w, lenitem_(x, i, ns, ps.digits, false));
  s_object *r = alcvec(S_MODE_CHARACTER, x->length, ev);
  for (long i = 0; i < x->length; i++) r->value.Char[i] = c_s_cpy(pritem(x, i, w, ns, false, false).c_str(), ev);
  return r;
}

void prmatrix(s_object **xp, s_object **rl, s_object **cl, s_int *quote, s_int *right) {
  s_object *x = *xp;
  s_object *data = data_of(x);
  s_object *dim = component_named(x, ".Dim");
  // Without two extents nothing is written, and no error is raised.
  if (!dim || dim->length < 2) return;
  long nrow = dim->value.Long[0], ncol = dim->value.Long[1];
  print_settings ps = print_settings_from(nullptr);
  ps.quote = quote && *quote;
  ps.right = right && *right;
  write_out(print_matrix_text(data, nrow, ncol, rl ? *rl : nullptr, cl ? *cl : nullptr, ps, S_evaluator));
}

void prts(s_object **xp, s_int *quote) {
  s_object *x = *xp;
  s_object *tsp = component_named(x, ".Tsp");
  // Start, end and frequency are read as doubles below, so mode and length are checked first.
  if (!tsp || tsp->mode != S_MODE_NUMERIC || tsp->length < 3) S_error("Improper time series (ts) object");
  print_settings ps = print_settings_from(nullptr);
  ps.quote = quote && *quote;
  write_out(print_ts_text(data_of(x), tsp->value.Double[0], tsp->value.Double[1], tsp->value.Double[2], ps, S_evaluator));
}

void S_print_rts(s_object **xp, char **col_labels, s_int *np, s_int *width, s_int *offset, s_int *digits, s_int *quote,
                 double *tsp, double *eps) {
  s_object *x = data_of(*xp);
  print_settings ps = print_settings_from(nullptr);
  ps.quote = quote && *quote;
  long n = *np;
  double f = tsp[2];
  long fl = static_cast<long>(f + 0.5);
  if (fl < 1) fl = 1;
  int intw = digits_of(static_cast<long>(std::floor(tsp[0] + (n - 1) / f)));
  if (intw < 1) intw = 1;
  // decimal digits of the labels
  int d = 0;
  double lab = tsp[0];
  // Each step moves the point one place until the start time is whole within eps: 1990.25 takes 2
  // steps, so labels get 2 decimals.
  while (d < *digits && std::fabs(lab - std::floor(lab + 0.5)) > *eps) {
    lab *= 10;
    d++;
  }
  // If the digits run out while lab is still below 1, counting goes on to the first nonzero digit,
  // so a tiny start is not labelled with zeros alone.
  if (d >= *digits)
    while (std::fabs(lab) < 1 && lab != 0) {
      lab *= 10;
      d++;
    }
  numsize ns[2];
  zero_numsize(ns, 2);
  int itemw = static_cast<int>(*width);
  for (long i = 0; i < n && i < x->length; i++) itemw = std::max(itemw, lenitem_(x, i, ns, ps.digits, ps.quote));
  long cols = (ps.width - d - intw - 1) / (itemw + 1);
  if (cols < 1) cols = 1;
  if (fl >= 4 && cols > fl) cols = fl;
  // With fl of 4 or more, cols is at most fl here, so per comes out as fl: a line holds one whole
  // cycle, whatever the page width.
  long per = std::max(1L, cols / fl) * (fl >= 4 ? fl : 1);
  if (fl < 4) per = cols;
  std::string out;
  const long P = ps.page > 0 ? ps.page : 0x7fffffff;
  long lines = 0;
  int labw = intw + (d > 0 ? d + 1 : 0) + 1;
  // Starting at -*offset reserves blank positions before the first value, which puts the values
  // under their own period headers.
  for (long first = -*offset; first < n; first += per) {
    if (lines % P == 0) {
      out += std::string(static_cast<size_t>(labw), ' ');
      for (long p = 0; p < per && p < fl; p++) out += " " + pad(col_labels[p % fl], itemw, true);
      out.push_back('\n');
    }
    lines++;
    // This comes to tsp[0] + first / f + eps. floor and the cast below both cut downwards, so eps
    // lifts a time that rounding left just short: 1990.9999999 would otherwise be labelled 1990.
    double value = tsp[0] - (*offset + 1.0) / f + (first + *offset + 1.0) / f + *eps;
    char b[64];
    if (d == 0) {
      std::snprintf(b, sizeof b, "%*d:", intw, static_cast<int>(std::floor(value)));
    } else {
      double ip = std::floor(value);
      long fr = static_cast<long>((value - ip) * std::pow(10.0, d));
      // The zero padding keeps the place of the decimals: with d 2, a fraction of 5 hundredths is
      // written .05 and not .5.
      std::snprintf(b, sizeof b, "%*d.%0*ld:", intw, static_cast<int>(ip), d, fr);
    }
    out += b;
    for (long p = 0; p < per; p++) {
      long idx = first + p;
      if (idx >= n) break;
      out.push_back(' ');
      if (idx < 0) out += std::string(static_cast<size_t>(itemw), ' ');
      else out += pritem(x, idx, itemw, ns, ps.quote, ps.right);
    }
    out.push_back('\n');
  }
  write_out(out);
}

void s_set_print_TRUE_as_TRUE_not_T(s_int *value) {
  // value is both input and result: the old setting goes back in it, and a negative value asks
  // without changing anything.
  long old = print_TRUE_as_TRUE_not_T;
  if (*value >= 0) print_TRUE_as_TRUE_not_T = static_cast<int>(*value);
  *value = old;
}
