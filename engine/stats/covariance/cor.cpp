/*
 * cor.cpp — centred cross-products of the columns of one or two data
 * matrices under the missing-value codes 0 to 3, with or without
 * observation weights, and the counts of present values behind them.
 *
 * Every sum over the rows is formed in blocks of 256 consecutive rows: each
 * block is summed from 0 in row order and the block sums are added in block
 * order to a total from 0.  That order fixes the rounding of every result.
 * The cross-products keep it while working on one block at a time: the
 * block is copied row by row into a small buffer and all pairs of columns
 * are summed from that buffer while it is in cache, each pair on its own
 * running sum in row order.  The routines do not divide by a denominator;
 * the S code does, with the counts returned here.
 */
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/builtins/na.h"
#include "core/connections/error_text.h"
#include "core/connections/newio.h"
#include "core/interface/arg_check.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/object.h"
#include "stats/covariance/covariance.h"

namespace {

constexpr long kBlock = 256;

// Formats a message into the evaluator's error stream, copies it into the
// error buffer and raises it; does not return.  Without a scratch error
// stream (the top level writes errors straight to the terminal) the message
// is formatted locally instead.
[[noreturn]] void cov_fail(const char *fmt, long value) {
  s_evaluator *ev = S_evaluator;
  if (ev->_error_file != nullptr && ev->_error_file != S_newio_stderr) {
    S_newio_fprintf(ev->_error_file, fmt, value);
    set_error_buf(ev);
    Recover(ev->_error_buf, nullptr, ev);
  }
  char buf[512];
  std::snprintf(buf, sizeof buf, fmt, value);
  Recover(buf, nullptr, ev);
}

void check_code(long code) {
  if (static_cast<unsigned long>(code) > 3)  // negative codes fail as well
    cov_fail("Value of nacode %ld is not one of legal values (0, 1, 2, 3)", code);
}

inline bool missing(double v) { return v != v; }

// True when v carries the engine's NA bits rather than another NaN.
inline bool is_na_bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b == 0x7fffffff7fffffffULL;
}

// Blocked sum of column c (length n), each term weighted when w is given.
double blocked_sum(long n, const double *c, const double *w) {
  double total = 0;
  long k = 0;
  for (long b = 0; b <= n / kBlock; ++b) {  // the last block may be empty
    const long e = (k + kBlock < n) ? k + kBlock : n;
    double s = 0;
    if (w)
      for (; k < e; ++k) s += c[k] * w[k];
    else
      for (; k < e; ++k) s += c[k];
    total += s;
  }
  return total;
}

// Sweeps the column means out of the n by p matrix x, present values only.
// counts gets the present count of each column; hasna (when given) is set
// for the columns in which some missing value was the NA value.  With w
// the means are weighted, the divisor being the weight of the present rows.
void sweep_na(long n, long p, double *x, const double *w, s_int *counts, char *hasna) {
  for (long i = 0; i < p; ++i) {
    double *c = x + n * i;
    long count = n;
    double total = 0, divisor = 1.0;
    long k = 0;
    for (long b = 0; b <= n / kBlock; ++b) {
      const long k0 = k, e = (k + kBlock < n) ? k + kBlock : n;
      double s = 0;
      if (w)
        for (; k < e; ++k) s += w[k] * c[k];
      else
        for (; k < e; ++k) s += c[k];
      if (s != s) {  // only a block with a NaN sum is summed again
        s = 0;
        for (long r = k0; r < e; ++r) {
          const double v = c[r];
          if (missing(v)) {
            --count;
            if (w) divisor -= w[r];
            if (hasna && is_na_bits(v)) hasna[i] = 1;
          } else {
            s += w ? w[r] * v : v;
          }
        }
      }
      total += s;
    }
    counts[i] = count;
    double mean;
    if (count == 0)
      mean = 0;
    else if (w)
      mean = (count == n) ? total : total / divisor;
    else
      mean = total / static_cast<double>(count);
    if (count == n) {
      for (long r = 0; r < n; ++r) c[r] -= mean;
    } else {
      for (long r = 0; r < n; ++r) c[r] = missing(c[r]) ? 0.0 : c[r] - mean;
    }
  }
}

// Blocked cross-products: out(i, j) (row-major pa by pb) = blocked sum over
// the rows of a(k, i) * b(k, j) (times w(k) when given).  When upper is set
// a and b are the same matrix and only j >= i is formed.
void cross_products(long n, long pa, const double *a, long pb, const double *b,
                    const double *w, bool upper, std::vector<double> &out) {
  out.assign(static_cast<size_t>(pa * pb), 0.0);
  if (pa <= 0 || pb <= 0) return;
  std::vector<double> ra(static_cast<size_t>(kBlock * pa)), rb;
  if (!upper) rb.resize(static_cast<size_t>(kBlock * pb));
  std::vector<double> part(static_cast<size_t>(pa * pb));
  long k = 0;
  for (long blk = 0; blk <= n / kBlock; ++blk) {
    const long len = (k + kBlock < n) ? kBlock : n - k;
    for (long i = 0; i < pa; ++i) {  // the block, row by row
      const double *c = a + n * i + k;
      for (long r = 0; r < len; ++r) ra[r * pa + i] = c[r];
    }
    if (!upper)
      for (long j = 0; j < pb; ++j) {
        const double *c = b + n * j + k;
        for (long r = 0; r < len; ++r) rb[r * pb + j] = c[r];
      }
    std::fill(part.begin(), part.end(), 0.0);
    for (long r = 0; r < len; ++r) {
      const double *xa = &ra[r * pa];
      const double *xb = upper ? xa : &rb[r * pb];
      const double wk = w ? w[k + r] : 0.0;
      for (long i = 0; i < pa; ++i) {
        const double xi = xa[i];
        double *pr = &part[i * pb];
        const long j0 = upper ? i : 0;
        if (w)
          for (long j = j0; j < pb; ++j) pr[j] += (xi * xb[j]) * wk;
        else
          for (long j = j0; j < pb; ++j) pr[j] += xi * xb[j];
      }
    }
    for (size_t t = 0; t < out.size(); ++t) out[t] += part[t];
    k += len;
  }
}

// Column sums of the centred matrix into its first p elements; returns them.
std::vector<double> store_column_sums(long n, long p, double *x, const double *w) {
  std::vector<double> s(static_cast<size_t>(p > 0 ? p : 0));
  for (long i = 0; i < p; ++i) {
    s[i] = blocked_sum(n, x + n * i, w);
    x[i] = s[i];  // every column up to i is summed already
  }
  return s;
}

long missing_total(long n, long p, const s_int *counts) {
  long t = 0;
  for (long i = 0; i < p; ++i) t += n - counts[i];
  return t;
}

// Present weights of the columns: 1 minus the weight of the missing rows.
void present_weights(long n, long p, const double *x, const double *w, double *pw) {
  for (long i = 0; i < p; ++i) {
    double m = 0;
    const double *c = x + n * i;
    for (long r = 0; r < n; ++r)
      if (missing(c[r])) m += w[r];
    pw[i] = 1 - m;
  }
}

// Rows where both columns are present, and 1 minus the weight of the others.
void pair_count(long n, const double *a, const double *b, const double *w, s_int *cnt,
                double *pw) {
  long c = 0;
  double m = 0;
  for (long r = 0; r < n; ++r) {
    if (missing(a[r]) || missing(b[r])) {
      if (w) m += w[r];
    } else {
      ++c;
    }
  }
  *cnt = c;
  if (pw) *pw = 1 - m;
}

void column_counts(long n, long p, const double *x, s_int *counts) {
  for (long i = 0; i < p; ++i) {
    long c = n;
    for (long r = 0; r < n; ++r)
      if (missing(x[n * i + r])) --c;
    counts[i] = c;
  }
}

void pairwise1(long n, long p, const double *x, const double *w, s_int *counts, s_int *pc,
               double *pwm) {
  column_counts(n, p, x, counts);
  double *pw = nullptr;
  if (w) {
    pw = static_cast<double *>(S_alloc(p, sizeof(double), S_evaluator));
    present_weights(n, p, x, w, pw);
  }
  for (long i = 0; i < p; ++i) {
    pc[i + p * i] = counts[i];
    if (w) pwm[i + p * i] = pw[i];
  }
  for (long j = 0; j + 1 < p; ++j) {
    if (counts[j] == n) {
      for (long l = j + 1; l < p; ++l) {
        pc[j + p * l] = counts[l];
        if (w) pwm[j + p * l] = pw[l];
      }
    } else {
      long k = 0;
      for (; k < j; ++k)  // an earlier column with the same missing rows
        if (counts[k] == counts[j] && pc[k + p * j] == counts[j]) break;
      if (k < j) {
        for (long l = j + 1; l < p; ++l) {
          pc[j + p * l] = pc[k + p * l];
          if (w) pwm[j + p * l] = pwm[k + p * l];
        }
      } else {
        for (long l = j + 1; l < p; ++l) {
          if (counts[l] == n) {
            pc[j + p * l] = counts[j];
            if (w) pwm[j + p * l] = pw[j];
          } else {
            pair_count(n, x + n * j, x + n * l, w, &pc[j + p * l], w ? &pwm[j + p * l] : nullptr);
          }
        }
      }
    }
    for (long l = j + 1; l < p; ++l) {
      pc[l + p * j] = pc[j + p * l];
      if (w) pwm[l + p * j] = pwm[j + p * l];
    }
  }
}

void pairwise2(long n, long px, const double *x, long py, const double *y, const double *w,
               s_int *xc, s_int *yc, s_int *pc, double *pwm) {
  column_counts(n, px, x, xc);
  column_counts(n, py, y, yc);
  double *pwx = nullptr, *pwy = nullptr;
  if (w) {
    pwx = static_cast<double *>(S_alloc(px, sizeof(double), S_evaluator));
    pwy = static_cast<double *>(S_alloc(py, sizeof(double), S_evaluator));
    present_weights(n, px, x, w, pwx);
    present_weights(n, py, y, w, pwy);
  }
  for (long i = 0; i < px; ++i)
    for (long j = 0; j < py; ++j) {
      if (xc[i] == n) {
        pc[i + px * j] = yc[j];
        if (w) pwm[i + px * j] = pwy[j];
      } else if (yc[j] == n) {
        pc[i + px * j] = xc[i];
        if (w) pwm[i + px * j] = pwx[i];
      } else {
        pair_count(n, x + n * i, y + n * j, w, &pc[i + px * j], w ? &pwm[i + px * j] : nullptr);
      }
    }
}

// Marks element r missing: kind 1 the NA value, kind 2 NaN.
inline void mark(double *r, long kind) { set_na3(r, 4, kind, S_evaluator); }

const char *const kFailPlain =
    "There are %ld missing value(s) in x and/or y passed to cor or var with "
    "na.method=\"fail\".  See the help file for other options for handling missing values.";
const char *const kFail1w = "%ld x/y missing with \"fail\", see help for other options of nacode.";
const char *const kFail2w = "%ld x/y missing with \"fail\",  run help for other option of nacode.";

// The one-matrix computation, weighted when w is given.
void var1(long n, long p, double *x, const double *w, s_int *nacode, s_int *counts, s_int *pc,
          double *pwm, double *result, const char *failmsg) {
  const long code = *nacode;
  check_code(code);
  std::vector<char> hasna(static_cast<size_t>(p > 0 ? p : 0), 0);
  long effective = code;
  if (code == 0) {
    if (w)
      S_SweepMeans_weights(&n, &p, x, const_cast<double *>(w));
    else
      S_SweepMeans(&n, &p, x);
  } else {
    if (code == 3) pairwise1(n, p, x, w, counts, pc, pwm);
    sweep_na(n, p, x, w, counts, hasna.data());
    const long miss = missing_total(n, p, counts);
    if (miss == 0) {
      *nacode = 0;
      effective = 0;
    } else if (code == 1) {
      cov_fail(failmsg, miss);
    }
  }
  std::vector<double> cp;
  cross_products(n, p, x, p, x, w, true, cp);
  if (n > 0) {
    std::vector<double> s = store_column_sums(n, p, x, w);
    const double dn = static_cast<double>(n);
    for (long i = 0; i < p; ++i)
      for (long j = i; j < p; ++j) cp[i * p + j] -= w ? s[i] * s[j] : (s[i] / dn) * s[j];
  }
  for (long i = 0; i < p; ++i)
    for (long j = i; j < p; ++j) result[i + p * j] = cp[i * p + j];
  if (effective == 2 || effective == 3) {
    for (long i = 0; i < p; ++i) {
      long kind;
      if (effective == 2 && counts[i] < n)
        kind = hasna[i] ? 1 : 2;
      else if (effective == 3 && counts[i] == 0)
        kind = 1;
      else
        continue;
      for (long j = 0; j < p; ++j) {
        mark(&result[i + p * j], kind);
        mark(&result[j + p * i], kind);
      }
    }
  }
  for (long i = 0; i < p; ++i)
    for (long j = i + 1; j < p; ++j) result[j + p * i] = result[i + p * j];
}

// The two-matrix computation, weighted when w is given.
void var2(long n, long px, double *x, long py, double *y, const double *w, s_int *nacode,
          s_int *xc, s_int *yc, s_int *pc, double *pwm, double *result, const char *failmsg) {
  const long code = *nacode;
  check_code(code);
  std::vector<char> xna(static_cast<size_t>(px > 0 ? px : 0), 0),
      yna(static_cast<size_t>(py > 0 ? py : 0), 0);
  long effective = code;
  if (code == 0) {
    if (w) {
      S_SweepMeans_weights(&n, &px, x, const_cast<double *>(w));
      S_SweepMeans_weights(&n, &py, y, const_cast<double *>(w));
    } else {
      S_SweepMeans(&n, &px, x);
      S_SweepMeans(&n, &py, y);
    }
  } else {
    if (code == 3) pairwise2(n, px, x, py, y, w, xc, yc, pc, pwm);
    sweep_na(n, px, x, w, xc, xna.data());
    sweep_na(n, py, y, w, yc, yna.data());
    const long miss = missing_total(n, px, xc) + missing_total(n, py, yc);
    if (miss == 0) {
      *nacode = 0;
      effective = 0;
    } else if (code == 1) {
      cov_fail(failmsg, miss);
    }
  }
  std::vector<double> cp;
  cross_products(n, px, x, py, y, w, false, cp);
  if (n > 0) {
    std::vector<double> s = store_column_sums(n, px, x, w);
    std::vector<double> t = store_column_sums(n, py, y, w);
    const double dn = static_cast<double>(n);
    for (long i = 0; i < px; ++i)
      for (long j = 0; j < py; ++j) cp[i * py + j] -= w ? s[i] * t[j] : (s[i] / dn) * t[j];
  }
  for (long i = 0; i < px; ++i)
    for (long j = 0; j < py; ++j) result[i + px * j] = cp[i * py + j];
  if (effective == 2 || effective == 3) {
    for (long i = 0; i < px; ++i) {
      long kind = 0;
      if (effective == 2 && xc[i] < n) kind = xna[i] ? 1 : 2;
      if (effective == 3 && xc[i] == 0) kind = 1;
      if (kind)
        for (long j = 0; j < py; ++j) mark(&result[i + px * j], kind);
    }
    for (long j = 0; j < py; ++j) {
      long kind = 0;
      if (effective == 2 && yc[j] < n) kind = yna[j] ? 1 : 2;
      if (effective == 3 && yc[j] == 0) kind = 1;
      if (kind)
        for (long i = 0; i < px; ++i) mark(&result[i + px * j], kind);
    }
  }
}

}  // namespace

void S_SweepMeans(s_int *n, s_int *p, double *x) {
  {
    const s_arg_check check("S_SweepMeans");
    const double nn = check.size(n, "n"), pp = check.size(p, "p");
    check(x, nn * pp, "x");
  }
  const long nn = *n;
  for (long i = 0; i < *p; ++i) {
    double *c = x + nn * i;
    const double mean = blocked_sum(nn, c, nullptr) / static_cast<double>(nn);
    for (long r = 0; r < nn; ++r) c[r] -= mean;
  }
}

void S_SweepMeans_NA(s_int *n, s_int *p, double *x, s_int *counts) {
  {
    const s_arg_check check("S_SweepMeans_NA");
    const double nn = check.size(n, "n"), pp = check.size(p, "p");
    check(x, nn * pp, "x");
    check(counts, pp, "counts");
  }
  sweep_na(*n, *p, x, nullptr, counts, nullptr);
}

void S_SweepMeans_weights(s_int *n, s_int *p, double *x, double *w) {
  {
    const s_arg_check check("S_SweepMeans_weights");
    const double nn = check.size(n, "n"), pp = check.size(p, "p");
    check(x, nn * pp, "x");
    check(w, nn, "w");
  }
  const long nn = *n;
  for (long i = 0; i < *p; ++i) {
    double *c = x + nn * i;
    const double mean = blocked_sum(nn, c, w);
    for (long r = 0; r < nn; ++r) c[r] -= mean;
  }
}

void S_SweepMeans_NA_weights(s_int *n, s_int *p, double *x, double *w, s_int *counts) {
  {
    const s_arg_check check("S_SweepMeans_NA_weights");
    const double nn = check.size(n, "n"), pp = check.size(p, "p");
    check(x, nn * pp, "x");
    check(w, nn, "w");
    check(counts, pp, "counts");
  }
  sweep_na(*n, *p, x, w, counts, nullptr);
}

void S_PairwiseNotmissing1_NA(s_int *n, s_int *p, double *x, s_int *counts, s_int *pcounts) {
  {
    const s_arg_check check("S_PairwiseNotmissing1_NA");
    const double nn = check.size(n, "n"), pp = check.size(p, "p");
    check(x, nn * pp, "x");
    check(counts, pp, "counts");
    check(pcounts, pp * pp, "pcounts");
  }
  pairwise1(*n, *p, x, nullptr, counts, pcounts, nullptr);
}

void S_PairwiseNotmissing2_NA(s_int *n, s_int *px, double *x, s_int *py, double *y,
                              s_int *xcounts, s_int *ycounts, s_int *pcounts) {
  {
    const s_arg_check check("S_PairwiseNotmissing2_NA");
    const double nn = check.size(n, "n"), nx = check.size(px, "px"), ny = check.size(py, "py");
    check(x, nn * nx, "x");
    check(y, nn * ny, "y");
    check(xcounts, nx, "xcounts");
    check(ycounts, ny, "ycounts");
    check(pcounts, nx * ny, "pcounts");
  }
  pairwise2(*n, *px, x, *py, y, nullptr, xcounts, ycounts, pcounts, nullptr);
}

void S_PairwiseNotmissing1_NA_weights(s_int *n, s_int *p, double *x, double *w, s_int *counts,
                                      s_int *pcounts, double *pweights) {
  {
    const s_arg_check check("S_PairwiseNotmissing1_NA_weights");
    const double nn = check.size(n, "n"), pp = check.size(p, "p");
    check(x, nn * pp, "x");
    check(w, nn, "w");
    check(counts, pp, "counts");
    check(pcounts, pp * pp, "pcounts");
    check(pweights, pp * pp, "pweights");
  }
  pairwise1(*n, *p, x, w, counts, pcounts, pweights);
}

void S_PairwiseNotmissing2_NA_weights(s_int *n, s_int *px, double *x, s_int *py, double *y,
                                      double *w, s_int *xcounts, s_int *ycounts, s_int *pcounts,
                                      double *pweights) {
  {
    const s_arg_check check("S_PairwiseNotmissing2_NA_weights");
    const double nn = check.size(n, "n"), nx = check.size(px, "px"), ny = check.size(py, "py");
    check(x, nn * nx, "x");
    check(y, nn * ny, "y");
    check(w, nn, "w");
    check(xcounts, nx, "xcounts");
    check(ycounts, ny, "ycounts");
    check(pcounts, nx * ny, "pcounts");
    check(pweights, nx * ny, "pweights");
  }
  pairwise2(*n, *px, x, *py, y, w, xcounts, ycounts, pcounts, pweights);
}

void S_Var1_NA(s_int *n, s_int *p, double *x, s_int *nacode, s_int *counts, s_int *pcounts,
               double *result) {
  const s_arg_check check("S_Var1_NA");
  const double nn = check.size(n, "n"), pp = check.size(p, "p");
  check(x, nn * pp, "x");
  check(nacode, 1, "nacode");
  check(counts, pp, "counts");
  check(pcounts, pp * pp, "pcounts");
  check(result, pp * pp, "result");
  var1(*n, *p, x, nullptr, nacode, counts, pcounts, nullptr, result, kFailPlain);
}

void S_Var2_NA(s_int *n, s_int *px, double *x, s_int *py, double *y, s_int *nacode,
               s_int *xcounts, s_int *ycounts, s_int *pcounts, double *result) {
  const s_arg_check check("S_Var2_NA");
  const double nn = check.size(n, "n"), nx = check.size(px, "px"), ny = check.size(py, "py");
  check(x, nn * nx, "x");
  check(y, nn * ny, "y");
  check(nacode, 1, "nacode");
  check(xcounts, nx, "xcounts");
  check(ycounts, ny, "ycounts");
  check(pcounts, nx * ny, "pcounts");
  check(result, nx * ny, "result");
  var2(*n, *px, x, *py, y, nullptr, nacode, xcounts, ycounts, pcounts, nullptr, result,
       kFailPlain);
}

void S_Var1_NA_weights(s_int *n, s_int *p, double *x, s_int *weighted, double *w, s_int *nacode,
                       s_int *counts, s_int *pcounts, double *pweights, double *result) {
  {
    const s_arg_check check("S_Var1_NA_weights");
    const double nn = check.size(n, "n"), pp = check.size(p, "p");
    check(x, nn * pp, "x");
    check(weighted, 1, "weighted");
    check(nacode, 1, "nacode");
    check(counts, pp, "counts");
    check(pcounts, pp * pp, "pcounts");
    check(result, pp * pp, "result");
    if (*weighted != 0) {
      check(w, nn, "w");
      check(pweights, pp * pp, "pweights");
    }
  }
  if (*weighted == 0) {
    S_Var1_NA(n, p, x, nacode, counts, pcounts, result);
    return;
  }
  var1(*n, *p, x, w, nacode, counts, pcounts, pweights, result, kFail1w);
}

void S_Var2_NA_weights(s_int *n, s_int *px, double *x, s_int *py, double *y, s_int *weighted,
                       double *w, s_int *nacode, s_int *xcounts, s_int *ycounts, s_int *pcounts,
                       double *pweights, double *result) {
  {
    const s_arg_check check("S_Var2_NA_weights");
    const double nn = check.size(n, "n"), nx = check.size(px, "px"), ny = check.size(py, "py");
    check(x, nn * nx, "x");
    check(y, nn * ny, "y");
    check(weighted, 1, "weighted");
    check(nacode, 1, "nacode");
    check(xcounts, nx, "xcounts");
    check(ycounts, ny, "ycounts");
    check(pcounts, nx * ny, "pcounts");
    check(result, nx * ny, "result");
    if (*weighted != 0) {
      check(w, nn, "w");
      check(pweights, nx * ny, "pweights");
    }
  }
  if (*weighted == 0) {
    S_Var2_NA(n, px, x, py, y, nacode, xcounts, ycounts, pcounts, result);
    return;
  }
  var2(*n, *px, x, *py, y, w, nacode, xcounts, ycounts, pcounts, pweights, result, kFail2w);
}

double dot_prod_simp(double *a, double *b, long n) {
  double s = 0;
  for (long k = 0; k < n; ++k) s += a[k] * b[k];
  return s;
}

void S_cov_inner_prod(double *x, s_int *n, s_int *p, double *result) {
  {
    const s_arg_check check("S_cov_inner_prod");
    const double nn = check.size(n, "n"), pp = check.size(p, "p");
    check(x, nn * pp, "x");
    check(result, pp * pp, "result");
  }
  const long nn = *n, pp = *p;
  for (long i = 0; i < pp; ++i)
    for (long j = 0; j <= i; ++j) {
      const double v = dot_prod_simp(x + nn * i, x + nn * j, nn);
      result[i + pp * j] = v;
      result[j + pp * i] = v;
    }
}
