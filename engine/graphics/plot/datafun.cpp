/*
 * datafun.cpp — old-style routines that compute without drawing: distances
 * between the rows of a matrix (zdist_), a nearest-neighbour drawing order
 * of x-y points (zxysor_ with xysort_), and an interpolating cubic spline
 * evaluated on a fine grid (zsplin_).
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/interface/fortran_util.h"
#include "graphics/plot/frame.h"
#include "stats/classic/classic.h"

extern "C" {
S_EXPORT f_int zdist_(f_int *w);
S_EXPORT f_int zxysor_(f_int *w);
S_EXPORT f_int zsplin_(f_int *w);
S_EXPORT void xysort_(float *x, f_int *n, float *y, f_int *ny, f_int *idx, f_int *nidx);
}

using plot::W;

namespace {

// Kept between calls because a call with word 1 or 2 comes without an argument frame. What the
// last Frame of that routine recorded here is all reentry has to work from.
plot::Saved dist_state, xysort_state, spline_state;

[[noreturn]] void fail(const char *line) {
  const f_int unit = 2, n = (f_int)std::string(line).size();
  ptline_(&unit, line, &n, n);
  zzabt_();
}

}  // namespace

/* Distances between the rows of x, the lower triangle by columns, with the number of rows as Size. */
f_int zdist_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, dist_state);
  plot::Frame f(*w, dist_state, {"x", "metric"});
  long ex = f.find("x", true);
  if (!ex) return f.error("missing argument x ");
  f_int p = ex, d, dim, mode = 3, naok = 1;
  // Mode 3 asks for reals, which is how the values are read through r() below.
  coemas_(&p, &d, &dim, &mode, &naok);
  plot::Vec dv{d}, mv{dim};
  // A copy, because the binary metric recodes the values in place.
  std::vector<float> x(dv.r(), dv.r() + dv.n());
  // Without a dim of two or more elements, the data is a single column: n is its length and m is
  // 1.
  long n = mv.n() >= 2 ? mv.w()[0] : dv.n(), m = mv.n() >= 2 ? mv.w()[1] : 1;
  std::string metric = f.str_first(f.find("metric", true), "euclidean");
  if (f.check_unused()) return 3;
  const char *names[4] = {"euclidean", "maximum", "manhattan", "binary"};
  long k = -1, count = 0;
  // A full name wins at once, while abbreviations are counted. "e" finds one name and is accepted,
  // "m" fits both maximum and manhattan and is refused, and an empty string fits none, so count
  // stays 0.
  for (long i = 0; i < 4; i++) {
    std::string t = names[i];
    if (t == metric) {
      k = i, count = 1;
      break;
    }
    if (!metric.empty() && t.compare(0, metric.size(), metric) == 0) k = i, count++;
  }
  if (count != 1) return f.error("Invalid metric");
  dist_metric fn = k == 0 ? diseuc_ : k == 1 ? dismax_ : k == 2 ? disman_ : disbin_;
  // The binary metric sees only presence or absence: nonzero becomes 1, zero stays 0 and a missing
  // value stays missing.
  if (k == 3)
    for (float &v : x)
      if (!grz::missing(v)) v = v != 0 ? 1.0f : 0.0f;
  // One element per pair of rows, so 4 rows give 4 * 3 / 2 = 6. With fewer than two rows the
  // result is empty and distan_ is not called.
  std::vector<float> out((size_t)std::max<long>(0, n * (n - 1) / 2));
  if (n >= 2) {
    f_int N = n, P = m;
    distan_(x.data(), &N, &P, out.data(), fn);
  }
  const long size = n;
  f.append(plot::int_vector(&size, 1), "Size");
  f.append(plot::real_vector(out.data(), (long)out.size()), "Data");
  return f.finish();
}

/* Drops points with a missing coordinate and orders the rest as a nearest-neighbour path from the first. */
void xysort_(float *x, f_int *n, float *y, f_int *ny, f_int *idx, f_int *nidx) {
  if (*n < 1) fail("Error: No data points without missing values");
  // nidx works both ways: 1 or more on entry asks for the original positions in idx, and on return
  // it holds the number of points kept.
  const bool keep = *nidx >= 1;
  long k = 0;
  float xl = 1e38f, xh = -1e38f, yl = 1e38f, yh = -1e38f;
  for (long i = 0; i < *n; i++) {
    // Compacts in place. k never passes i, so no point is overwritten before it is read.
    if (grz::missing(x[i]) || grz::missing(y[i])) continue;
    x[k] = x[i], y[k] = y[i];
    if (keep) idx[k] = i + 1;
    xl = std::min(xl, x[k]), xh = std::max(xh, x[k]), yl = std::min(yl, y[k]), yh = std::max(yh, y[k]);
    k++;
  }
  if (k == 0) fail("Error: No data points without missing values");
  // Brings y differences to the scale of x. With an x range of 10 and a y range of 2, f is 5, so
  // both full spans count as 10. If either range is zero, f stays 1 and nothing is divided by
  // zero.
  const float f = (xh > xl && yh > yl) ? (xh - xl) / (yh - yl) : 1;
  // Points before i are final. Each pass swaps the nearest remaining point into place i, and the
  // last point needs no pass because it is the only one left.
  for (long i = 1; i + 1 < k; i++) {
    float h = x[i - 1], l = y[i - 1], best = 1e38f;
    long at = i;
    for (long j = i; j < k; j++) {
      float dd = std::fabs(x[j] - h) + f * std::fabs(y[j] - l);
      // The strict comparison keeps the earliest candidate on a tie.
      if (dd < best) best = dd, at = j;
    }
    std::swap(x[i], x[at]);
    std::swap(y[i], y[at]);
    if (keep) std::swap(idx[i], idx[at]);
  }
  *n = *ny = k;
  if (keep) *nidx = k;
}

/* x-y points put in a drawing order. */
f_int zxysor_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, xysort_state);
  plot::Frame f(*w, xysort_state, {"order"});
  plot::Reals x, y;
  bool times;
  float tsp[3];
  if (f.xy(f.find("x", true), "y", true, &x, &y, &times, tsp)) return 3;
  bool order = f.int_first(f.find("order", true), 1, 0) != 0;
  if (f.check_unused()) return 3;
  if (x.n() != y.n()) return f.error("Lengths of x and y must match");
  f_int n = (f_int)x.n(), ny = n, nidx = order ? n : 0;
  std::vector<f_int> idx((size_t)std::max<long>(n, 1));
  xysort_(x.data(), &n, y.data(), &ny, idx.data(), &nidx);
  // n is now the number of points kept, so the results can be shorter than the input.
  f.append(plot::real_vector(x.data(), n), "x");
  f.append(plot::real_vector(y.data(), n), "y");
  if (order) {
    std::vector<long> o(idx.begin(), idx.begin() + n);
    f.append(plot::int_vector(o.data(), n), "order");
  }
  return f.finish();
}

/* An interpolating cubic spline through sorted points, evaluated on a fine grid. */
f_int zsplin_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, spline_state);
  plot::Frame f(*w, spline_state, {"x", "y", "n", "periodic", "boundary", "xmin", "xmax"});
  plot::Reals x, y;
  bool times;
  float tsp[3];
  if (f.xy(f.find("x", true), "y", false, &x, &y, &times, tsp)) return 3;
  if (x.n() != y.n()) return f.error("Lengths of x and y do not match");
  const long m = x.n();
  if (m < 3) return f.error("Cannot fit spline to fewer than 3 points");
  {
    f_int nn = (f_int)m;
    // The duplicate test compares neighbours only, and the xmin and xmax defaults take the first
    // and last x, so both depend on this sort.
    sortpr_(x.data(), &nn, y.data());
  }
  for (long i = 1; i < m; i++)
    if (x.v[(size_t)i] == x.v[(size_t)i - 1]) return f.error("Duplicate x points not allowed");
  long npts = f.int_first(f.find("n", true), 2, 3 * m);
  f_int periodic = f.int_first(f.find("periodic", true), 1, 0) != 0;
  float boundary = f.real_first(f.find("boundary", true), 0);
  float xmin = f.real_first(f.find("xmin", true), x.v[0]), xmax = f.real_first(f.find("xmax", true), x.v[(size_t)m - 1]);
  if (f.check_unused()) return 3;
  if (periodic) {
    // The mismatch is measured relative to the first y, or absolutely when that is 0. With 100 and
    // 100.005 it is 0.00005, within the tolerance.
    float y1 = y.v[0], yn = y.v[(size_t)m - 1], dd = y1 == 0 ? 1 : y1;
    if (std::fabs((y1 - yn) / dd) > 1e-4f) return f.error("First y value must match last y value for periodic data");
  }
  std::vector<float> diag((size_t)m + 1), rhs((size_t)m + 1);
  // Twice the larger of the two counts: 10 points with the default n of 30 give room for 60.
  f_int room = 2 * std::max<long>(m, npts), nn = (f_int)m, np = (f_int)npts;
  std::vector<float> ox((size_t)room), oy((size_t)room);
  spline_(x.data(), y.data(), &nn, diag.data(), rhs.data(), &boundary, &periodic, &xmin, &xmax, &np, ox.data(),
          oy.data(), &room);
  // After spline_, room is read as the number of points produced, held within the buffer's size.
  f_int k = std::max<f_int>(0, std::min(room, (f_int)ox.size()));
  rever_(ox.data(), &k);
  rever_(oy.data(), &k);
  f.append(plot::real_vector(ox.data(), k), "x");
  f.append(plot::real_vector(oy.data(), k), "y");
  return f.finish();
}
