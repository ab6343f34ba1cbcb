/*
 * lsd_add.cpp — knot addition: candidate locations between the knots on the
 * weighted scale of the distinct observation values, the Rao score statistic
 * of the extra basis function at the current fit, the bracketing refinement
 * and the starting coefficients of the larger model.
 */
#include <algorithm>
#include <cmath>

#include "glmx/logspline/lsd.h"

namespace lsd {

// Turns t into a fractional index on v, clamped to 0 and m - 1. The values must rise strictly
// because their gap is the divisor. With v = 1, 3, 7 and t = 4 the result is (4 - 3) / 4 + 1 =
// 1.25.
double dlocation(const double *v, long m, double t) {
  if (t <= v[0]) return 0;
  if (t >= v[m - 1]) return static_cast<double>(m - 1);
  for (long i = 1; i < m; ++i)
    if (v[i] > t) return (t - v[i - 1]) / (v[i] - v[i - 1]) + static_cast<double>(i - 1);
  return static_cast<double>(m - 1);
}

// Inverse of dlocation: s = 1.25 on 1, 3, 7 gives 0.75 * 3 + 0.25 * 7 = 4.
double getkk(const double *v, long m, double s) {
  if (s <= 0) return v[0];
  if (s >= m - 1) return v[m - 1];
  long i = static_cast<long>(std::floor(s));
  double f = s - static_cast<double>(i);
  return (1 - f) * v[i] + f * v[i + 1];
}

// Cumulative weight at position s, clamped because findl passes -1 and findr m + 1 as bracket
// ends. For intloc 1 it is the middle of the step at floor(s): W = 1, 3, 6 and s = 1.25 give (3 +
// 1) / 2 = 2.
double loctosum(const double *W, long m, long intloc, double s) {
  s = std::min(s, static_cast<double>(m - 1));
  if (intloc == 1) {
    long i = static_cast<long>(std::floor(s));
    return i >= 1 ? (W[i] + W[i - 1]) / 2 : W[0] / 2;
  }
  if (s <= 0) return W[0];
  if (s >= m - 1) return W[m - 1];
  long i = static_cast<long>(std::floor(s));
  double f = s - static_cast<double>(i);
  return (1 - f) * W[i] + f * W[i + 1];
}

double sumtoloc(const double *W, long m, long intloc, double w) {
  if (w <= W[0]) return 0;
  if (intloc == 1) {
    for (long i = 1; i <= m - 2; ++i)
      if (W[i] >= w) return static_cast<double>(i);
    return static_cast<double>(m - 1);
  }
  if (w >= W[m - 1]) return static_cast<double>(m - 1);
  for (long i = 1; i <= m - 2; ++i)
    if (W[i] >= w) return (w - W[i - 1]) / (W[i] - W[i - 1]) + static_cast<double>(i - 1);
  return static_cast<double>(m - 1);
}

// Splits the bracket at half its weight, or at half its length when that point is within 0.01 of
// an end. A result of -1 means too narrow to split, and callers must test for it before getkk.
double findy(const double *W, long m, long intloc, double a, double b) {
  double y = sumtoloc(W, m, intloc, (loctosum(W, m, intloc, a) + loctosum(W, m, intloc, b)) / 2);
  y = std::clamp(y, 0.0, static_cast<double>(m - 1));
  if (!(y - a > 0.01 && b - y > 0.01)) {
    y = (a + b) / 2;
    if (!(y - a > 0.01 && b - y > 0.01)) return -1;
  }
  if (intloc != 0) y = std::floor(y);
  return y;
}

namespace {
struct Locs {
  const double *v;
  const double *W;
  long m;
  long intloc;
  double dist, mind;
};

// The bracket below the first knot ends where the weight mind is still free beneath the knot, with
// one position of slack, and never beyond the knot.
double findl(const Locs &L, double t0, double &lo, double &hi) {
  double e = dlocation(L.v, L.m, t0);
  if (L.dist > e) return -1;
  double f = sumtoloc(L.W, L.m, L.intloc, loctosum(L.W, L.m, L.intloc, e) - L.mind) + 1;
  if (f < 0) return -1;
  lo = -1;
  hi = std::min(e, f);
  if (lo >= hi) return -1;
  return findy(L.W, L.m, L.intloc, lo, hi);
}

double findr(const Locs &L, double t, double &lo, double &hi) {
  double e = dlocation(L.v, L.m, t);
  if (e > L.m - 1 - L.dist) return -1;
  double f = sumtoloc(L.W, L.m, L.intloc, loctosum(L.W, L.m, L.intloc, e) + L.mind) - 1;
  if (f >= L.m - 1) return -1;
  lo = std::max(f, e);
  hi = static_cast<double>(L.m + 1);
  return findy(L.W, L.m, L.intloc, lo, hi);
}

// Both ends move inward by the weight mind, which is why the gap must hold twice dist.
double findm(const Locs &L, double a, double b, double &lo, double &hi) {
  double f = dlocation(L.v, L.m, a), g = dlocation(L.v, L.m, b);
  if (2 * L.dist > g - f) return -1;
  lo = std::max(sumtoloc(L.W, L.m, L.intloc, loctosum(L.W, L.m, L.intloc, f) + L.mind) - 1, f);
  hi = std::min(g, sumtoloc(L.W, L.m, L.intloc, loctosum(L.W, L.m, L.intloc, g) - L.mind) + 1);
  if (lo >= hi) return -1;
  return findy(L.W, L.m, L.intloc, lo, hi);
}

// Adds d * (x - c)^3 expanded, with p.c[k] the coefficient of x^k: d = 1 and c = 2 add -8, 12, -6,
// 1.
void addterm(LsdPiece &p, double d, double c) {
  p.c[3] += d;
  p.c[2] -= 3 * d * c;
  p.c[1] += 3 * d * c * c;
  p.c[0] -= d * c * c * c;
}

// Starting coefficients of p after a knot went in at gap g, from the fit in
// work; false when the re-expression system is singular.
bool betaadd(LsdSpace &p, const LsdSpace &work, long g) {
  long D = p.ndim, oK = work.nknots;
  std::vector<double> v(static_cast<size_t>(oK + 3), 0.0);
  for (long j = 0; j < oK + 2; ++j)
    for (long k = 0; k < work.ndim; ++k) v[j] += work.basis[k].theta * work.basis[k].tpc[j];
  // A zero coefficient for the new knot makes the larger model start from the old curve. Knot g
  // owns entry g + 2.
  v.insert(v.begin() + g + 2, 0.0);
  long n = D + 3;
  LsdMatrix M(n, n);
  for (long k = 0; k < D; ++k)
    for (long j = 0; j < n; ++j) M[k][j] = p.basis[k].tpc[j];
  // Unit rows square the system; they absorb the constant and the last two knot terms, which no
  // theta receives.
  M[D][0] = 1;
  M[D + 1][D + 1] = 1;
  M[D + 2][D + 2] = 1;
  if (!luinverse(M, n)) return false;
  for (long k = 0; k < D; ++k) {
    double s = 0;
    for (long l = 0; l < n; ++l) s += M[l][k] * v[l];
    p.basis[k].theta = s;
  }
  return true;
}
}  // namespace

// Tests a knot at t without refitting. It relies on the context and p.info left by the last
// pompall call in mode 1, so no other evaluation may come between.
double rao(LsdSpace &p, LsdData &d, double t) {
  LsdContext &c = *ctx;
  long K = p.nknots, D = p.ndim, ng = p.ngrid, NI = ng - 1;
  double s1 = p.knots[K - 2], s2 = p.knots[K - 1];
  // The weights co cancel the cubic and quadratic terms right of all three points, so the new
  // function ends as a straight line. For t = 1, s1 = 2, s2 = 4 they are 1, -1.5, 0.5, with sum 0
  // and moment 1 - 3 + 2 = 0.
  double kn[3] = {t, s1, s2};
  double co[3] = {1, (t - s2) / (s2 - s1), (s1 - t) / (s2 - s1)};
  long pos[3];
  for (int q = 0; q < 3; ++q) {
    pos[q] = ng - 1;
    for (long j = 1; j < ng; ++j)
      if (p.grid[j] >= kn[q]) {
        pos[q] = j;
        break;
      }
  }
  long first = std::max<long>(std::min(pos[0] - 1, pos[1]), 0), last = ng + 1;
  std::vector<LsdPiece> np(static_cast<size_t>(ng + 2));
  for (long j = first; j <= last; ++j)
    for (int q = 0; q < 3; ++q)
      if (pos[q] <= j) addterm(np[j], co[q], kn[q]);
  // r is the grid interval that t cuts in two, or -1 when t coincides with a grid point and
  // nothing is split.
  long r;
  if (p.grid[1] > t) {
    r = 0;
  } else {
    r = ng - 2;
    for (long j = 1; j <= ng - 3; ++j) {
      if (t == p.grid[j]) {
        r = -1;
        break;
      }
      if (p.grid[j + 1] > t) {
        r = j;
        break;
      }
    }
  }
  // np[r] lacks the cube at t, so the part of interval r right of t needs its own piece.
  LsdPiece rc;
  for (int q = 0; q < 3; ++q)
    if (t >= kn[q]) addterm(rc, co[q], kn[q]);
  LsdMoments left, right;
  if (r >= 0) {
    const LsdPiece &pc = c.pompcoef[r];
    if (r == 0) {
      if (p.ltail == 1) l1int(left, pc, 1, 1, t);
      else l2int(left, pc, 1, p.lbound, t);
    } else if (r == ng - 2) {
      l2int(left, pc, 1, p.grid[r], t);
    } else {
      m1int(left, 1, pc, 2, p.grid[r], t);
    }
    for (int m = 0; m < 7; ++m) right.m[m] = c.kints[r].m[m] - left.m[m];
  }
  auto nval = [&](long a) {
    long j = d.ival[a];
    if (j == r && d.x[a] >= t) return pol3(rc, d.x[a]);
    return pol3(np[j], d.x[a]);
  };
  auto inN = [&](long j) { return first <= j && j <= last; };
  double suff = 0;
  for (long a = 0; a < d.n; ++a) {
    if (d.type[a] == 4 || !inN(d.ival[a])) continue;
    suff += d.count[a] * nval(a);
  }
  // Integrals of N against the basis functions, N with itself, and N.
  std::vector<double> u(static_cast<size_t>(D + 1), 0.0);
  double total = 0;
  for (long j = first; j <= std::min(last, NI - 1); ++j) {
    const LsdMoments &k = (j == r) ? left : c.kints[j];
    for (long i = 0; i < D; ++i) {
      const LsdBasis &b = p.basis[i];
      if (b.first <= j && j <= b.last) u[i] += mat3(k, b.piece[j], np[j]);
    }
    u[D] += mat3(k, np[j], np[j]);
    total += inp3(k, np[j]);
  }
  if (r >= 0) {
    if (inN(r))
      for (long i = 0; i < D; ++i) {
        const LsdBasis &b = p.basis[i];
        if (b.first <= r && r <= b.last) u[i] += mat3(right, b.piece[r], rc);
      }
    u[D] += mat3(right, rc, rc);
    total += inp3(right, rc);
  }
  double sN = 0;
  if (std::fabs(c.nw) > 1e-10) {
    // ctheta is the reciprocal of the total mass here, so EN is a mean under the fit. cuu[i] holds
    // -nw times the mean of basis i, which makes u[i] nw times a covariance.
    double EN = total * c.ctheta;
    for (long i = 0; i < D; ++i) u[i] = c.nw * u[i] * c.ctheta + c.cuu[i] * EN;
    u[D] = c.nw * (u[D] * c.ctheta - EN * EN);
    sN = -c.nw * EN;
  } else {
    std::fill(u.begin(), u.end(), 0.0);
  }
  if (d.n == d.nexact) {
    sN += suff;
  } else {
    std::vector<double> pre(static_cast<size_t>(NI + 1), 0.0);
    double acc = 0;
    for (long j = 0; j < NI; ++j) {
      if (inN(j)) acc += inp3(c.kints[j], np[j]);
      pre[j + 1] = acc;
    }
    long nk = static_cast<long>(c.obsindex.size());
    std::vector<double> dsum(static_cast<size_t>(D + 1), 0.0);
    for (long k = 0; k < nk; ++k) {
      long o = c.obsindex[k];
      double e;
      // For a censored entry e is the mean of the new function over its set: a type 0 entry at o =
      // 2 with NI = 5 takes pre[5] - pre[3], intervals 3 and 4.
      switch (d.type[o]) {
        case 1: e = inN(d.ival[o]) ? nval(o) : 0; break;
        case 0: e = (pre[NI] - pre[o + 1]) / c.intf[k]; break;
        case 2: e = pre[o + 1] / c.intf[k]; break;
        default: e = (pre[c.partnerof[o]] - pre[o + 1]) / c.intf[k]; break;
      }
      sN += d.count[o] * e;
      if (d.type[o] == 1) continue;
      for (long i = 0; i < D; ++i) dsum[i] += d.count[o] * e * c.intB[i][k];
      dsum[D] += d.count[o] * e * e;
    }
    // The set sums of the products, through the interval weights of the fit.
    for (long j = first; j <= std::min(last, NI - 1); ++j) {
      double w = c.setw[j];
      if (w == 0) continue;
      const LsdMoments &k = c.kints[j];
      for (long i = 0; i < D; ++i) {
        const LsdBasis &b = p.basis[i];
        if (b.first <= j && j <= b.last) dsum[i] -= w * mat3(k, b.piece[j], np[j]);
      }
      dsum[D] -= w * mat3(k, np[j], np[j]);
    }
    for (long i = 0; i <= D; ++i) u[i] += dsum[i];
  }
  // The statistic from the extended information matrix.
  LsdMatrix ext(D + 1, D + 1);
  for (long i = 0; i < D; ++i) {
    for (long j = 0; j < D; ++j) ext[i][j] = p.info[i][j];
    ext[i][D] = ext[D][i] = u[i];
  }
  ext[D][D] = u[D];
  // The other scores are zero at the maximum, so only the last entry is filled. The result is sN
  // squared over the variance the old functions leave unexplained: info 4, u = (2, 3) and sN = 2
  // give 4 / (3 - 1) = 2.
  std::vector<double> rhs(static_cast<size_t>(D + 1), 0.0);
  rhs[D] = sN;
  lusolve2(ext, D + 1, rhs.data());
  std::vector<double> z(u.begin(), u.begin() + D);
  double q = 0;
  if (lusolve2(p.info, D, z.data())) {
    for (long i = 0; i < D; ++i) q += u[i] * z[i];
    // A function nearly in the span of the old ones leaves only rounding noise as divisor and
    // scores 0.
    if (std::fabs((u[D] - q) / u[D]) < 1e-13) return 0;
  }
  return sN * rhs[D];
}

// Returns -1 with no knot added when fewer than two distinct values remain or no gap offers a
// place; otherwise 1, with thetas that are only a start for iter.
int adddim(LsdSpace &p, LsdSpace &work, LsdData &d, double mind, long verbose, long intloc) {
  swapspace(work, p);
  long K = p.nknots;
  long lo = 0, hi = d.n - 1;
  while (lo <= hi && d.type[lo] == 2) ++lo;
  while (hi >= lo && d.type[hi] == 0) --hi;
  std::vector<double> v, W;
  for (long i = lo; i <= hi; ++i) {
    double w = d.type[i] == 1 ? std::fabs(static_cast<double>(d.count[i])) : std::fabs(d.count[i] * 0.5);
    if (!v.empty() && std::fabs(d.x[i] - v.back()) <= kEpsiron) {
      W.back() += w;
    } else {
      v.push_back(d.x[i]);
      W.push_back(w);
    }
  }
  long m = static_cast<long>(v.size());
  if (m < 2) return -1;
  for (long i = 1; i < m; ++i) W[i] += W[i - 1];
  // Each sum becomes the middle of its step: counts 1, 2, 3 sum to 1, 3, 6 and become 0.5, 2, 4.5.
  // The copy keeps the old W[i - 1] readable.
  if (intloc == 0) {
    std::vector<double> c(W);
    W[0] = c[0] / 2;
    for (long i = 1; i < m; ++i) W[i] = (c[i - 1] + c[i]) / 2;
  }
  Locs L{v.data(), W.data(), m, intloc, intloc != 0 ? 1.0 : 0.4, mind};
  double best = -1, bestloc = -1, blo = 0, bhi = 0;
  long bg = -1;
  for (long g = 0; g <= K; ++g) {
    double lo2 = 0, hi2 = 0, s;
    if (g == 0) s = findl(L, p.knots[0], lo2, hi2);
    else if (g == K) s = findr(L, p.knots[K - 1], lo2, hi2);
    else s = findm(L, p.knots[g - 1], p.knots[g], lo2, hi2);
    if (s < 0) continue;
    double r = rao(p, d, getkk(v.data(), m, s));
    if (r > best) best = r, bestloc = s, blo = lo2, bhi = hi2, bg = g;
  }
  if (bg < 0) return -1;
  // Each round tries the middle of both halves and moves to a better one, taking the lower when
  // both improve. A half too narrow to split counts as no gain.
  while (bhi >= blo + L.dist) {
    double y1 = findy(W.data(), m, intloc, bestloc, bhi);
    double r1 = y1 < 0 ? best : rao(p, d, getkk(v.data(), m, y1));
    double y2 = findy(W.data(), m, intloc, blo, bestloc);
    double r2 = y2 < 0 ? best : rao(p, d, getkk(v.data(), m, y2));
    if (best >= r1 && best >= r2) break;
    if (r2 > best) {
      bhi = bestloc;
      bestloc = y2;
      best = r2;
    } else {
      blo = bestloc;
      bestloc = y1;
      best = r1;
    }
  }
  // The knot's observation index by the rule of the starting knots: the
  // first observation above it, so that the observations below the knot
  // lie in the grid intervals before it and are evaluated with the pieces
  // that hold for them.
  double t = getkk(v.data(), m, bestloc);
  long idx = lastKnotIndex(d);
  for (long i = 0; i < d.n; ++i)
    if (d.x[i] > t) {
      idx = i;
      break;
    }
  for (long k = K; k > bg; --k) {
    p.knots[k] = p.knots[k - 1];
    p.iknots[k] = p.iknots[k - 1];
  }
  p.knots[bg] = t;
  p.iknots[bg] = idx;
  p.nknots = K + 1;
  p.ndim = K;
  if (verbose > 0) lsdprint("add(%12.6g), rao =%12.6g ", t, best);
  // Must precede betaadd, which reads the new tpc rows of p beside the old fit in work.
  setupspace(p, d);
  // A singular re-expression starts the larger model afresh.
  if (!betaadd(p, work, bg)) startnow(p, d);
  return 1;
}

}  // namespace lsd
