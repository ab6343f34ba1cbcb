/*
 * approx.cpp — linear or step interpolation of a function given at sorted
 * abscissae.  The new points are visited in ascending order through the
 * ordering permutation of a sorted copy, so one forward scan of the data
 * serves them all; results are written back in the callers' order.
 *
 * New points that arrive already in order (the common case) take a single
 * pass that checks the order and makes the values together, writing the
 * ordering permutation (then the identity; callers may read it, as after a
 * sort) beside them.  At the first descent that pass stops and the sorted
 * route starts over, the sort rewriting the whole permutation; a value
 * depends only on its own point and the scan position reached for it, so
 * the outcome is the same as checking first.  In linear mode that pass
 * takes the points four at a time (two without AVX), and when all lie
 * inside an interval their quotients come from one division of as many
 * lanes (the same correctly rounded quotient; the subtractions, products
 * and sum are the scalar ones in the same order, so every value is the same
 * double).
 */
#include <immintrin.h>

#include "core/interface/arg_check.h"
#include "core/interface/fortran_util.h"
#include "stats/smoothing/smoothing.h"

namespace {

// The value at v once the forward scan has stopped at i (1-based).
[[gnu::always_inline]] inline double approx_value(const double *x, const double *y, f_int n, f_int rule, double f,
                           f_int i, double v) {
  auto X = [&](f_int k) { return x[k - 1]; };
  auto Y = [&](f_int k) { return y[k - 1]; };
  double r;
  if (v == X(i)) {
    r = Y(i);
  } else if (i == 1) {
    if (rule == 1) vsmooth::set_na(&r);
    else if (rule == 2) r = Y(1);
    else r = Y(1) + (v - X(1)) * (Y(2) - Y(1)) / (X(2) - X(1));
  } else if (i == n && v > X(n)) {
    if (rule == 1) vsmooth::set_na(&r);
    else if (rule == 2) r = Y(n);
    else r = Y(n) + (v - X(n)) * (Y(n) - Y(n - 1)) / (X(n) - X(n - 1));
  } else {
    const double a = f < 0 ? (v - X(i - 1)) / (X(i) - X(i - 1)) : f;
    r = (1 - a) * Y(i - 1) + a * Y(i);
  }
  return r;
}

// Whether the value at v, the scan stopped at i, is the weighted pair of
// knots i - 1 and i (not a knot's own value nor an end rule).
[[gnu::always_inline]] inline bool interior(const double *x, f_int n, f_int i, double v) {
  return !(v == x[i - 1]) && i != 1 && !(i == n && v > x[n - 1]);
}

// Four points in ascending order from xout[k] (and above xout[k - 1] when
// k > 0): the scan moved on for each, their values written and their places
// k + 1 ... k + 4 in the ordering permutation (place01 and place23 hold them,
// two lanes each), the four quotients of interior
// points from one four-lane division.  False, with nothing written, when the
// four are not in order.
//
// The order is checked lane by lane (a lane fails where !(previous <= point),
// as for a NaN).  When the last of the four is at most the last knot, no scan
// can pass the last knot, so the scans need not count against n.  The four
// are all interior when the first scan stopped past knot 1, the last before
// knot n, and no point equals the knot its scan stopped at; else each point
// is tested on its own.  The knot pairs of the four are read as adjacent
// pairs and sorted into lanes.
[[gnu::target("avx"), gnu::always_inline]] inline bool four_in_order(
    const double *x, const double *y, f_int n, const double *xout, f_int k, f_int rule,
    double *yout, f_int *order, __m128i place01, __m128i place23, f_int &i) {
  const __m256d v = _mm256_loadu_pd(xout + k);
  if (k > 0) {
    if (_mm256_movemask_pd(_mm256_cmp_pd(_mm256_loadu_pd(xout + k - 1), v, _CMP_NLE_UQ))) return false;
  } else if (!(xout[0] <= xout[1]) || !(xout[1] <= xout[2]) || !(xout[2] <= xout[3])) {
    return false;
  }
  const double v0 = xout[k], v1 = xout[k + 1], v2 = xout[k + 2], v3 = xout[k + 3];
  f_int i0, i1, i2, i3;
  if (v3 <= x[n - 1]) {
    while (v0 > x[i - 1]) ++i;
    i0 = i;
    while (v1 > x[i - 1]) ++i;
    i1 = i;
    while (v2 > x[i - 1]) ++i;
    i2 = i;
    while (v3 > x[i - 1]) ++i;
    i3 = i;
  } else {
    while (i < n && v0 > x[i - 1]) ++i;
    i0 = i;
    while (i < n && v1 > x[i - 1]) ++i;
    i1 = i;
    while (i < n && v2 > x[i - 1]) ++i;
    i2 = i;
    while (i < n && v3 > x[i - 1]) ++i;
    i3 = i;
  }
  if (i0 > 1) {
    const __m128d x0 = _mm_loadu_pd(x + i0 - 2), x1 = _mm_loadu_pd(x + i1 - 2);
    const __m128d x2 = _mm_loadu_pd(x + i2 - 2), x3 = _mm_loadu_pd(x + i3 - 2);
    const __m256d x02 = _mm256_insertf128_pd(_mm256_castpd128_pd256(x0), x2, 1);
    const __m256d x13 = _mm256_insertf128_pd(_mm256_castpd128_pd256(x1), x3, 1);
    const __m256d xl = _mm256_unpacklo_pd(x02, x13), xr = _mm256_unpackhi_pd(x02, x13);
    const bool inside = i3 < n ? !_mm256_movemask_pd(_mm256_cmp_pd(v, xr, _CMP_EQ_OQ))
                               : interior(x, n, i0, v0) && interior(x, n, i1, v1) &&
                                     interior(x, n, i2, v2) && interior(x, n, i3, v3);
    if (inside) {
      const __m128d y0 = _mm_loadu_pd(y + i0 - 2), y1 = _mm_loadu_pd(y + i1 - 2);
      const __m128d y2 = _mm_loadu_pd(y + i2 - 2), y3 = _mm_loadu_pd(y + i3 - 2);
      const __m256d y02 = _mm256_insertf128_pd(_mm256_castpd128_pd256(y0), y2, 1);
      const __m256d y13 = _mm256_insertf128_pd(_mm256_castpd128_pd256(y1), y3, 1);
      const __m256d yl = _mm256_unpacklo_pd(y02, y13), yr = _mm256_unpackhi_pd(y02, y13);
      const __m256d a = _mm256_div_pd(_mm256_sub_pd(v, xl), _mm256_sub_pd(xr, xl));
      _mm256_storeu_pd(yout + k, _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(1.0), a), yl),
                                               _mm256_mul_pd(a, yr)));
      goto placed;
    }
  }
  yout[k] = approx_value(x, y, n, rule, -1.0, i0, v0);
  yout[k + 1] = approx_value(x, y, n, rule, -1.0, i1, v1);
  yout[k + 2] = approx_value(x, y, n, rule, -1.0, i2, v2);
  yout[k + 3] = approx_value(x, y, n, rule, -1.0, i3, v3);
placed:
  _mm_storeu_si128(reinterpret_cast<__m128i *>(order + k), place01);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(order + k + 2), place23);
  return true;
}

// The points from xout[k] on one at a time, each value with its place in
// the ordering permutation; false at the first point below its predecessor.
bool rest_in_order(const double *x, const double *y, f_int n, const double *xout, f_int k, f_int m,
                   f_int rule, double f, double *yout, f_int *order, f_int i) {
  for (; k < m; ++k) {
    const double v = xout[k];
    if (k > 0 && !(xout[k - 1] <= v)) return false;
    while (i < n && v > x[i - 1]) ++i;
    yout[k] = approx_value(x, y, n, rule, f, i, v);
    order[k] = k + 1;
  }
  return true;
}

// Linear interpolation of points in order four at a time (processors with
// AVX): the products, differences and sum are those of the scalar value in
// the same order, and no fused multiply-add is available to the compiler
// here, so every value is the same double.
[[gnu::target("avx")]] bool linear_in_order_avx(const double *x, const double *y, f_int n,
                                                const double *xout, f_int m, f_int rule,
                                                double *yout, f_int *order) {
  f_int i = 1, k = 0;
  // the places k + 1 ... k + 4 of the group in the permutation, two lanes each
  __m128i place01 = _mm_set_epi64x(2, 1), place23 = _mm_set_epi64x(4, 3);
  const __m128i four = _mm_set1_epi64x(4);
  for (; k + 4 <= m; k += 4) {
    if (!four_in_order(x, y, n, xout, k, rule, yout, order, place01, place23, i)) return false;
    place01 = _mm_add_epi64(place01, four);
    place23 = _mm_add_epi64(place23, four);
  }
  return rest_in_order(x, y, n, xout, k, m, rule, -1.0, yout, order, i);
}

// One pass over new points in ascending order, writing each value and the
// identity permutation in order (the permutation a sort of points already in
// order gives); false (with part of yout and order written) at the first
// point below its predecessor.  In linear mode two points at a time, so two
// interior points share one two-lane division (four and a four-lane
// division where the processor has AVX).
bool approx_in_order(const double *x, const double *y, f_int n, const double *xout, f_int m,
                     f_int rule, double f, double *yout, f_int *order) {
  static const bool avx = __builtin_cpu_supports("avx");
  if (f < 0 && avx) return linear_in_order_avx(x, y, n, xout, m, rule, yout, order);
  f_int i = 1;  // 1-based position in the data
  f_int k = 0;
  if (f < 0) {
    for (; k + 2 <= m; k += 2) {
      const double v0 = xout[k], v1 = xout[k + 1];
      if ((k > 0 && !(xout[k - 1] <= v0)) || !(v0 <= v1)) return false;
      while (i < n && v0 > x[i - 1]) ++i;
      const f_int i0 = i;
      while (i < n && v1 > x[i - 1]) ++i;
      const f_int i1 = i;
      if (interior(x, n, i0, v0) && interior(x, n, i1, v1)) {
        const __m128d v = _mm_set_pd(v1, v0);
        const __m128d xl = _mm_set_pd(x[i1 - 2], x[i0 - 2]), xr = _mm_set_pd(x[i1 - 1], x[i0 - 1]);
        const __m128d yl = _mm_set_pd(y[i1 - 2], y[i0 - 2]), yr = _mm_set_pd(y[i1 - 1], y[i0 - 1]);
        const __m128d a = _mm_div_pd(_mm_sub_pd(v, xl), _mm_sub_pd(xr, xl));
        const __m128d r = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(_mm_set1_pd(1.0), a), yl), _mm_mul_pd(a, yr));
        _mm_storeu_pd(yout + k, r);
      } else {
        yout[k] = approx_value(x, y, n, rule, f, i0, v0);
        yout[k + 1] = approx_value(x, y, n, rule, f, i1, v1);
      }
      order[k] = k + 1;
      order[k + 1] = k + 2;
    }
  }
  return rest_in_order(x, y, n, xout, k, m, rule, f, yout, order, i);
}

// New points out of order: the permutation that sorts a copy of them, then
// one forward scan of the data visiting the points through it.  Kept out of
// line: where a NaN point meets an NA ordinate the value is whichever of
// the two NaNs the compiled instruction keeps, which follows how the
// compiler arranges the arithmetic; out of line that does not depend on the
// passes inlined beside it.
[[gnu::noinline]] void approx_sorted(const double *x, const double *y, f_int n, const double *xout, f_int *m_,
                                     f_int rule, const double *f, double *yout, f_int *order) {
  const f_int m = *m_;
  for (f_int j = 0; j < m; ++j) yout[j] = xout[j];
  sortl8_(yout, m_, order);
  f_int i = 1;  // 1-based position in the data
  for (f_int j = 0; j < m; ++j) {
    const f_int k = order[j] - 1;
    const double v = xout[k];
    while (i < n && v > x[i - 1]) ++i;
    yout[k] = approx_value(x, y, n, rule, *f, i, v);
  }
}

}  // namespace

void approx8_(double *x, double *y, f_int *n_, double *xout, f_int *m_, f_int *rule_, double *f,
              double *yout, f_int *order) {
  {
    const s_arg_check check("approx8");
    const double n = check.size(n_, "n"), m = check.size(m_, "m");
    check(x, n, "x");
    check(y, n, "y");
    check(xout, m, "xout");
    check(rule_, 1, "rule");
    check(f, 1, "f");
    check(yout, m, "yout");
    check(order, m, "order");
  }
  const f_int n = *n_, m = *m_;
  if (m < 1) return;
  // one point cannot be extrapolated linearly: it serves as the nearest end
  const f_int rule = (*rule_ == 3 && n < 2) ? 2 : *rule_;
  if (n >= 1 && approx_in_order(x, y, n, xout, m, rule, *f, yout, order)) return;
  if (n < 1) {  // no data: nothing to interpolate from
    bool sorted = true;
    for (f_int j = 1; j < m && sorted; ++j) sorted = xout[j - 1] <= xout[j];
    if (sorted) {
      for (f_int j = 0; j < m; ++j) order[j] = j + 1;
    } else {
      for (f_int j = 0; j < m; ++j) yout[j] = xout[j];
      sortl8_(yout, m_, order);
    }
    for (f_int j = 0; j < m; ++j) vsmooth::set_na(&yout[j]);
    return;
  }
  approx_sorted(x, y, n, xout, m_, rule, f, yout, order);
}
