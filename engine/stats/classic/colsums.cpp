/*
 * colsums.cpp — sums, means and sums of squared deviations of every column
 * or row of a matrix stored by columns (S_colSums, S_rowSS, ... ), the .C
 * routines behind colSums, rowMeans, colVars and their kin.
 *
 * Every sum over a column or row is formed in blocks of 256 consecutive
 * values: each block is summed into a fresh partial that is then added to the
 * running total.  Besides bounding the growth of rounding error, the block
 * partial is where a missing value shows: without removal, a NaN partial ends
 * the column or row, and a scan of its values decides between NA (the NA bit
 * pattern occurs) and NaN.  Inside a block the values are added in four
 * interleaved partials, so the contiguous column sums run at memory speed;
 * the column sums take up to five neighbouring columns at a time, their
 * loads interleaved, so that several memory streams are in flight instead of one
 * (each column still adds its values in the same order).
 *
 * Integer sums test each addition for overflow; an overflowing column or row
 * gets the integer NA and the call warns once.
 */
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/interface/arg_check.h"
#include "core/evaluator/errors.h"
#include "stats/classic/classic.h"

namespace {

constexpr long BLOCK = 256;
constexpr uint64_t NA_BITS = 0x7fffffff7fffffffULL;
constexpr uint64_t NAN_BITS = 0xfff8000000000000ULL;

double from_bits(uint64_t b) {
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}
bool is_na_pattern(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b == NA_BITS;
}

/* Sum of n values x[0], x[stride], ... in one block. */
inline double block_plain(const double *x, long n, long stride, double scale = 1) {
  if (scale != 1) {  // the rescaled second attempt of an overflowing line
    double s = 0;
    for (long i = 0; i < n; ++i) s += x[i * stride] * scale;
    return s;
  }
  if (stride == 1) {
    double a0 = 0, a1 = 0, a2 = 0, a3 = 0;
    long i = 0;
    for (; i + 4 <= n; i += 4) {
      a0 += x[i];
      a1 += x[i + 1];
      a2 += x[i + 2];
      a3 += x[i + 3];
    }
    for (; i < n; ++i) a0 += x[i];
    return (a0 + a1) + (a2 + a3);
  }
  double s = 0;
  for (long i = 0; i < n; ++i) s += x[i * stride];
  return s;
}

/* Blocked sums of C neighbouring columns of n values, ld apart, at once:
 * each column's blocks and four partials are formed exactly as
 * block_plain and sum_plain form them, only the columns' loads are
 * interleaved.  nan[c] tells whether a block partial of column c was NaN
 * (sum_checked's test). */
template <int C> void sum_columns(const double *x, long n, long ld, double *total, bool *nan) {
  for (int c = 0; c < C; ++c) {
    total[c] = 0;
    nan[c] = false;
  }
  for (long b = 0; b < n; b += BLOCK) {
    const long len = n - b < BLOCK ? n - b : BLOCK;
    double a[C][4] = {};
    long i = 0;
    for (; i + 4 <= len; i += 4)
      for (int c = 0; c < C; ++c) {
        const double *p = x + c * ld + b + i;
        // each column's line 4 KB ahead is asked for early: the hardware's
        // own prefetching stops at the page's end
        __builtin_prefetch(p + 512);
        a[c][0] += p[0];
        a[c][1] += p[1];
        a[c][2] += p[2];
        a[c][3] += p[3];
      }
    for (int c = 0; c < C; ++c) {
      for (long k = i; k < len; ++k) a[c][0] += x[c * ld + b + k];
      const double part = (a[c][0] + a[c][1]) + (a[c][2] + a[c][3]);
      if (std::isnan(part)) nan[c] = true;
      total[c] += part;
    }
  }
}

/* The blocked sums of columns j0..j0+k−1 (k <= 5) of a matrix with nrow rows. */
void sum_column_group(const double *x, long nrow, long j0, int k, double *total, bool *nan) {
  const double *p = x + j0 * nrow;
  switch (k) {
    case 5: return sum_columns<5>(p, nrow, nrow, total, nan);
    case 4: return sum_columns<4>(p, nrow, nrow, total, nan);
    case 3: return sum_columns<3>(p, nrow, nrow, total, nan);
    case 2: return sum_columns<2>(p, nrow, nrow, total, nan);
    default: return sum_columns<1>(p, nrow, nrow, total, nan);
  }
}

/* The width of the group of columns that starts at column j of ncol: the
 * columns are taken in as few groups of at most five as will do, their
 * widths as equal as can be, so that no group streams only one or two
 * columns while others stream four (ten columns go as 5 + 5, not
 * 4 + 4 + 2: a group of two runs at little more than half the speed). */
int group_width(long j, long ncol) {
  const long groups_left = (ncol - j + 4) / 5;
  return (int)((ncol - j + groups_left - 1) / groups_left);
}

/* One column or row: n values from x with the given stride. */
struct line {
  const double *x;
  long n, stride;
  double scale = 1;  // a power of two the values are multiplied by (exact)
  double at(long i) const { return scale == 1 ? x[i * stride] : x[i * stride] * scale; }
};

/* Power of two near the largest finite magnitude among the line's values
 * (NaN values passed over); 0 when some value is infinite or none is
 * nonzero.  Dividing by it brings the values near 1 without rounding. */
double line_magnitude(const line &L) {
  double big = 0;
  for (long i = 0; i < L.n; ++i) {
    const double v = std::fabs(L.x[i * L.stride]);
    if (std::isinf(v)) return 0;
    if (v > big) big = v;
  }
  if (!(big > 0)) return 0;
  int e;
  std::frexp(big, &e);
  return std::ldexp(1.0, e - 1);  // 2^1023 at most: its reciprocal is normal
}

/* The line seen with its values divided by the power of two p. */
line scaled(const line &L, double p) { return line{L.x, L.n, L.stride, 1 / p}; }

/* NA when the line holds the NA bit pattern, else NaN. */
double check_line(const line &L) {
  for (long i = 0; i < L.n; ++i)
    if (is_na_pattern(L.at(i))) return from_bits(NA_BITS);
  return from_bits(NAN_BITS);
}

/* Blocked sum without inspection. */
double sum_plain(const line &L) {
  double total = 0;
  for (long b = 0; b < L.n; b += BLOCK) {
    const long len = L.n - b < BLOCK ? L.n - b : BLOCK;
    total += block_plain(L.x + b * L.stride, len, L.stride, L.scale);
  }
  return total;
}

/* Blocked sum that stops at a NaN block partial; false then. */
bool sum_checked(const line &L, double *total) {
  double t = 0;
  for (long b = 0; b < L.n; b += BLOCK) {
    const long len = L.n - b < BLOCK ? L.n - b : BLOCK;
    const double part = block_plain(L.x + b * L.stride, len, L.stride, L.scale);
    if (std::isnan(part)) return false;
    t += part;
  }
  *total = t;
  return true;
}

/* Blocked sum over the values that are not NaN; m receives their number. */
double sum_skip(const line &L, long *m) {
  double total = 0;
  long count = 0;
  for (long b = 0; b < L.n; b += BLOCK) {
    const long end = L.n - b < BLOCK ? L.n : b + BLOCK;
    double part = 0;
    for (long i = b; i < end; ++i) {
      const double v = L.at(i);
      if (!std::isnan(v)) {
        part += v;
        ++count;
      }
    }
    total += part;
  }
  *m = count;
  return total;
}

double line_sum_once(const line &L, bool mean, bool na_rm);
double line_ss_once(const line &L, s_int divisor, bool checked, bool na_rm);

/* A sum, mean or sum of squares that overflowed although every value is
 * finite (1e308 + 1e308 - 1e308, the squares of 1e155) is formed again
 * from the values divided by a power of two near the largest, and
 * multiplied back: the result is then Inf only when it is beyond range. */
double line_sum(const line &L, bool mean, bool na_rm) {
  const double r = line_sum_once(L, mean, na_rm);
  if (std::isfinite(r) || is_na_pattern(r)) return r;
  const double p = line_magnitude(L);
  if (p == 0) return r;
  return line_sum_once(scaled(L, p), mean, na_rm) * p;
}

double line_ss(const line &L, s_int divisor, bool checked, bool na_rm) {
  const double r = line_ss_once(L, divisor, checked, na_rm);
  if (std::isfinite(r) || is_na_pattern(r)) return r;
  const double p = line_magnitude(L);
  if (p == 0) return r;
  const double s = line_ss_once(scaled(L, p), divisor, checked, na_rm);
  return std::isfinite(s) ? s * p * p : r;
}

/* Sum or mean of one line with the missing-value rules. */
double line_sum_once(const line &L, bool mean, bool na_rm) {
  if (na_rm) {
    long m;
    const double t = sum_skip(L, &m);
    return mean ? t / (double)m : t;
  }
  double t;
  if (!sum_checked(L, &t)) return check_line(L);
  return mean ? t / (double)L.n : t;
}

/* Second pass: S1 = Σ(x − mean), S2 = Σ(x − mean)², blocked, skipping NaN
 * values when skip is set; returns the corrected S2 − S1²/m. */
double deviations(const line &L, double mean, double m, bool skip) {
  double s1 = 0, s2 = 0;
  for (long b = 0; b < L.n; b += BLOCK) {
    const long end = L.n - b < BLOCK ? L.n : b + BLOCK;
    double p1 = 0, p2 = 0;
    for (long i = b; i < end; ++i) {
      const double v = L.at(i);
      if (skip && std::isnan(v)) continue;
      const double d = v - mean;
      p1 += d;
      p2 += d * d;
    }
    s1 += p1;
    s2 += p2;
  }
  return s2 - s1 * s1 / m;
}

double apply_divisor(double ss, double m, s_int divisor) {
  if (divisor == 0) return ss;
  if (divisor == 1) return ss / (m - 1);
  return ss / m;
}

/* Sum of squared deviations of one line (checked: the missing-value rules). */
double line_ss_once(const line &L, s_int divisor, bool checked, bool na_rm) {
  double total, m;
  if (checked && na_rm) {
    long used;
    total = sum_skip(L, &used);
    m = (double)used;
  } else if (checked) {
    if (!sum_checked(L, &total)) return check_line(L);
    m = (double)L.n;
  } else {
    total = sum_plain(L);
    m = (double)L.n;
  }
  const double mean = total / m;
  return apply_divisor(deviations(L, mean, m, checked && na_rm), m, divisor);
}

line column(s_int nrow, const double *x, s_int j) { return line{x + j * nrow, nrow, 1}; }
line row(s_int nrow, s_int ncol, const double *x, s_int i) { return line{x + i, ncol, nrow}; }

/* Integer sum of n values with stride; NA on overflow (flagged) or, unless
 * the NA elements are skipped, on an NA element when check_na is set. */
s_int int_line(const s_int *x, long n, long stride, bool check_na, bool na_rm, bool *overflow) {
  s_int total = 0;
  for (long i = 0; i < n; ++i) {
    const s_int v = x[i * stride];
    if (check_na && v == S_INT_NA) {
      if (na_rm) continue;
      return S_INT_NA;
    }
    if (__builtin_add_overflow(total, v, &total)) {
      *overflow = true;
      return S_INT_NA;
    }
  }
  return total;
}

void overflow_warning(bool overflow) {
  if (overflow) S_warning("NAs generated by integer overflow");
}

/* Blocked sum of the weights; refuses a NaN sum. */
double SumWeights(s_int n, const double *w) {
  const double s = sum_plain(line{w, n, 1});
  if (std::isnan(s)) S_error("Missing values found in weights");
  return s;
}

/* Weighted blocked sums over one column: T = Σ w x (NaN x skipped when
 * skip, their weights summed into *wm); false when, not skipping, a block
 * partial is NaN. */
bool weighted_total(const line &L, const double *w, bool skip, double *t, double *wm) {
  double total = 0, missing = 0;
  for (long b = 0; b < L.n; b += BLOCK) {
    const long end = L.n - b < BLOCK ? L.n : b + BLOCK;
    double part = 0, mpart = 0;
    for (long i = b; i < end; ++i) {
      const double v = L.at(i);
      if (skip && std::isnan(v)) {
        mpart += w[i];
        continue;
      }
      part += w[i] * v;
    }
    if (!skip && std::isnan(part)) return false;
    total += part;
    missing += mpart;
  }
  *t = total;
  *wm = missing;
  return true;
}

}  // namespace

void S_col_CHECK(s_int *nrow, double *col, double *result) { *result = check_line(line{col, *nrow, 1}); }

void S_row_CHECK(s_int *nrow, s_int *ncol, double *row_start, double *result) {
  *result = check_line(line{row_start, *ncol, *nrow});
}

// The sizes, the matrix and the result of a row or column sum with flags
// (each flag one value); result holds a value per row (rows) or column.
static void check_sums(const char *routine, s_int *nrow, s_int *ncol, const void *x, const void *result,
                       bool rows, s_int *mean, s_int *na_rm) {
  const s_arg_check check(routine);
  const double r = check.size(nrow, "nrow"), c = check.size(ncol, "ncol");
  check(x, r * c, "x");
  check(result, rows ? r : c, "result");
  if (mean) check(mean, 1, "mean");
  if (na_rm) check(na_rm, 1, "na_rm");
}

void S_colSums(s_int *nrow, s_int *ncol, double *x, double *result, s_int *mean) {
  check_sums("S_colSums", nrow, ncol, x, result, false, mean, nullptr);
  for (s_int j = 0; j < *ncol;) {
    const int k = group_width(j, *ncol);
    double t[5];
    bool nan[5];
    sum_column_group(x, *nrow, j, k, t, nan);
    for (int c = 0; c < k; ++c) result[j + c] = *mean ? t[c] / (double)*nrow : t[c];
    j += k;
  }
}

void S_rowSums(s_int *nrow, s_int *ncol, double *x, double *result, s_int *mean) {
  check_sums("S_rowSums", nrow, ncol, x, result, true, mean, nullptr);
  for (s_int i = 0; i < *nrow; ++i) {
    const double t = sum_plain(row(*nrow, *ncol, x, i));
    result[i] = *mean ? t / (double)*ncol : t;
  }
}

void S_colSums_NA(s_int *nrow, s_int *ncol, double *x, double *result, s_int *mean, s_int *na_rm) {
  check_sums("S_colSums_NA", nrow, ncol, x, result, false, mean, na_rm);
  if (*na_rm) {
    for (s_int j = 0; j < *ncol; ++j) result[j] = line_sum(column(*nrow, x, j), *mean, true);
    return;
  }
  // line_sum without removal, a group of columns at a time
  for (s_int j = 0; j < *ncol;) {
    const int k = group_width(j, *ncol);
    double t[5];
    bool nan[5];
    sum_column_group(x, *nrow, j, k, t, nan);
    for (int c = 0; c < k; ++c)
      result[j + c] = nan[c]                    ? check_line(column(*nrow, x, j + c))
                      : !std::isfinite(t[c]) ? line_sum(column(*nrow, x, j + c), *mean, false)
                      : *mean                ? t[c] / (double)*nrow
                                             : t[c];
    j += k;
  }
}

void S_rowSums_NA(s_int *nrow, s_int *ncol, double *x, double *result, s_int *mean, s_int *na_rm) {
  check_sums("S_rowSums_NA", nrow, ncol, x, result, true, mean, na_rm);
  for (s_int i = 0; i < *nrow; ++i) result[i] = line_sum(row(*nrow, *ncol, x, i), *mean, *na_rm);
}

void S_colSums_long(s_int *nrow, s_int *ncol, s_int *x, s_int *result) {
  check_sums("S_colSums_long", nrow, ncol, x, result, false, nullptr, nullptr);
  bool overflow = false;
  for (s_int j = 0; j < *ncol; ++j) result[j] = int_line(x + j * *nrow, *nrow, 1, false, false, &overflow);
  overflow_warning(overflow);
}

void S_rowSums_long(s_int *nrow, s_int *ncol, s_int *x, s_int *result) {
  check_sums("S_rowSums_long", nrow, ncol, x, result, true, nullptr, nullptr);
  bool overflow = false;
  for (s_int i = 0; i < *nrow; ++i) result[i] = int_line(x + i, *ncol, *nrow, false, false, &overflow);
  overflow_warning(overflow);
}

void S_colSums_long_NA(s_int *nrow, s_int *ncol, s_int *x, s_int *result, s_int *na_rm) {
  check_sums("S_colSums_long_NA", nrow, ncol, x, result, false, nullptr, na_rm);
  bool overflow = false;
  for (s_int j = 0; j < *ncol; ++j)
    result[j] = int_line(x + j * *nrow, *nrow, 1, true, *na_rm, &overflow);
  overflow_warning(overflow);
}

void S_rowSums_long_NA(s_int *nrow, s_int *ncol, s_int *x, s_int *result, s_int *na_rm) {
  check_sums("S_rowSums_long_NA", nrow, ncol, x, result, true, nullptr, na_rm);
  bool overflow = false;
  for (s_int i = 0; i < *nrow; ++i) result[i] = int_line(x + i, *ncol, *nrow, true, *na_rm, &overflow);
  overflow_warning(overflow);
}

void S_colSS(s_int *nrow, s_int *ncol, double *x, double *result, s_int *divisor) {
  for (s_int j = 0; j < *ncol; ++j) result[j] = line_ss(column(*nrow, x, j), *divisor, false, false);
}

void S_rowSS(s_int *nrow, s_int *ncol, double *x, double *result, s_int *divisor) {
  for (s_int i = 0; i < *nrow; ++i) result[i] = line_ss(row(*nrow, *ncol, x, i), *divisor, false, false);
}

void S_colSS_NA(s_int *nrow, s_int *ncol, double *x, double *result, s_int *divisor, s_int *na_rm) {
  const s_arg_check check("S_colSS_NA");
  const double rows = check.size(nrow, "nrow"), cols = check.size(ncol, "ncol");
  check(x, rows * cols, "x");
  check(result, cols, "result");
  check(divisor, 1, "divisor");
  check(na_rm, 1, "na_rm");
  for (s_int j = 0; j < *ncol; ++j) result[j] = line_ss(column(*nrow, x, j), *divisor, true, *na_rm);
}

void S_rowSS_NA(s_int *nrow, s_int *ncol, double *x, double *result, s_int *divisor, s_int *na_rm) {
  const s_arg_check check("S_rowSS_NA");
  const double rows = check.size(nrow, "nrow"), cols = check.size(ncol, "ncol");
  check(x, rows * cols, "x");
  check(result, rows, "result");
  check(divisor, 1, "divisor");
  check(na_rm, 1, "na_rm");
  for (s_int i = 0; i < *nrow; ++i)
    result[i] = line_ss(row(*nrow, *ncol, x, i), *divisor, true, *na_rm);
}

void S_colSums_NA_weights(s_int *nrow, s_int *ncol, double *x, s_int *nweights, double *weights,
                          double *result, s_int *mean, s_int *na_rm) {
  if (*nweights == 0) return S_colSums_NA(nrow, ncol, x, result, mean, na_rm);
  if (*nweights != *nrow) S_error("Length of weights vector must equal n");
  const double W = *mean ? SumWeights(*nrow, weights) : 0.0;
  for (s_int j = 0; j < *ncol; ++j) {
    const line L = column(*nrow, x, j);
    double t, wm;
    if (!weighted_total(L, weights, *na_rm != 0, &t, &wm)) {
      result[j] = check_line(L);
      continue;
    }
    if (!*mean) {
      result[j] = t;
    } else if (*na_rm) {
      result[j] = W == wm ? from_bits(NAN_BITS) : t / (W - wm);
    } else {
      result[j] = W == 0 ? from_bits(NAN_BITS) : t / W;
    }
  }
}

void S_colSS_NA_weights(s_int *nrow, s_int *ncol, double *x, s_int *nweights, double *weights,
                        double *result, s_int *divide, s_int *na_rm) {
  const s_arg_check check("S_colSS_NA_weights");
  const double rows = check.size(nrow, "nrow"), cols = check.size(ncol, "ncol");
  check(x, rows * cols, "x");
  check(result, cols, "result");
  check(divide, 1, "divide");
  check(na_rm, 1, "na_rm");
  check(weights, check.size(nweights, "nweights"), "weights");
  if (*nweights == 0) return S_colSS_NA(nrow, ncol, x, result, divide, na_rm);
  if (*nweights != *nrow) S_error("Length of weights vector must equal n");
  const double W = SumWeights(*nrow, weights);
  for (s_int j = 0; j < *ncol; ++j) {
    const line L = column(*nrow, x, j);
    if (!*na_rm && W == 0) {
      result[j] = check_line(L);
      continue;
    }
    double t, wm;
    if (!weighted_total(L, weights, *na_rm != 0, &t, &wm)) {
      result[j] = check_line(L);
      continue;
    }
    const double wu = *na_rm ? W - wm : W;
    if (*na_rm && W == wm) {
      result[j] = from_bits(NAN_BITS);
      continue;
    }
    // second pass about the weighted mean, over the values divided by p
    auto weighted_ss = [&](const line &M, double mn) {
      double s1 = 0, s2 = 0;
      for (long b = 0; b < M.n; b += BLOCK) {
        const long end = M.n - b < BLOCK ? M.n : b + BLOCK;
        double p1 = 0, p2 = 0;
        for (long i = b; i < end; ++i) {
          const double v = M.at(i);
          if (*na_rm && std::isnan(v)) continue;
          const double d = v - mn;
          p1 += weights[i] * d;
          p2 += weights[i] * d * d;
        }
        s1 += p1;
        s2 += p2;
      }
      const double ss = s2 - s1 * s1 / wu;
      return *divide ? ss / wu : ss;
    };
    double r = weighted_ss(L, t / wu);
    if (!std::isfinite(r)) {
      // squares beyond range although the values are finite: again on the
      // values divided by a power of two near the largest
      const double p = line_magnitude(L);
      double ts, wms;
      if (p != 0 && weighted_total(scaled(L, p), weights, *na_rm != 0, &ts, &wms)) {
        const double q = weighted_ss(scaled(L, p), ts / wu);
        if (std::isfinite(q)) r = q * p * p;
      }
    }
    result[j] = r;
  }
}
