/*
 * lsd_space.cpp — the log-spline space: integration grid, basis functions
 * in truncated-power form and as per-interval cubics, copies of spaces and
 * the starting coefficients of a fit.
 */
#include <algorithm>
#include <cmath>

#include "glmx/logspline/lsd.h"

namespace lsd {

// Builds the basis of a log-spline space from its knots and keeps spaces ready for fitting. A
// setup lays the grid and assigns observations to its intervals, then derives truncated-power
// coefficients from the knots, then expands them into one cubic per interval and sums them over
// the data. The order matters, as each stage reads what the previous one stored. The shared
// context supplies scratch arrays and the partner indices of paired observations, so it must be
// set and prepared before a setup or a start. Starting coefficients come last, because they read
// the finished basis.
LsdContext *ctx = nullptr;

void definespace(LsdSpace &s, long n, int censored) {
  // Censored data put every observation on the grid. Exact data need only the knots, the two ends
  // and about one extra point per hundred observations.
  long cap = censored ? n + 10 : n / 100 + 370;
  s.capacity = cap;
  s.ndim = s.nknots = 0;
  s.ngrid = cap;
  s.logl = 1e100;
  s.grid.assign(static_cast<size_t>(cap + 1), 0.0);
  s.basis.assign(kMaxBasis, LsdBasis());
  for (LsdBasis &b : s.basis) {
    b.tpc.assign(kKnotCap, 0.0);
    // One more than the grid capacity, because getc2 also fills the piece at index ngrid, beyond
    // the last grid point.
    b.piece.assign(static_cast<size_t>(cap + 1), LsdPiece());
  }
}

// A null src clears the score and the matrix.
void initk(const LsdSpace *src, long n, double *score, LsdMatrix &info) {
  for (long i = 0; i < n; ++i) {
    score[i] = src ? src->score[i] : 0;
    for (long j = 0; j < n; ++j) info[i][j] = src ? src->info[i][j] : 0;
  }
}

// Copies src into dst and leaves src alone. Only the used part of each array is copied, and dst
// keeps its own capacity, so it must already be allocated large enough.
void swapspace(LsdSpace &dst, const LsdSpace &src) {
  initk(&src, src.ndim, dst.score, dst.info);
  dst.ndim = src.ndim;
  dst.nknots = src.nknots;
  dst.cnorm = src.cnorm;
  dst.ngrid = src.ngrid;
  dst.logl = src.logl;
  dst.lbound = src.lbound;
  dst.rbound = src.rbound;
  dst.ltail = src.ltail;
  dst.rtail = src.rtail;
  std::copy(src.grid.begin(), src.grid.begin() + src.ngrid, dst.grid.begin());
  for (long k = 0; k < src.nknots; ++k) {
    dst.knots[k] = src.knots[k];
    dst.iknots[k] = src.iknots[k];
  }
  for (long i = 0; i < src.ndim; ++i) {
    const LsdBasis &a = src.basis[i];
    LsdBasis &b = dst.basis[i];
    std::copy(a.kpos, a.kpos + 5, b.kpos);
    b.theta = a.theta;
    b.first = a.first;
    b.last = a.last;
    b.suff = a.suff;
    std::copy(a.tpc.begin(), a.tpc.begin() + src.nknots + 2, b.tpc.begin());
    long top = std::min<long>(src.ngrid + 1, static_cast<long>(a.piece.size()));
    std::copy(a.piece.begin(), a.piece.begin() + top, b.piece.begin());
  }
}

namespace {
void getip(LsdSpace &s, LsdData &d) {
  std::vector<long> &gi = ctx->getiips;
  if (static_cast<long>(gi.size()) < s.capacity + 11) gi.assign(static_cast<size_t>(s.capacity + 11), 0);
  long n = d.n, K = s.nknots, ng = 0;
  // With exact data, the grid interval that starts at each knot (the knots
  // are grid points): where the knot's term begins, whether or not an
  // observation lies between it and the next grid point.
  long kgrid[kKnotCap];
  if (d.n != d.nexact) {
    s.grid[0] = s.lbound;
    // gi holds the index of the first observation of each interval. The values -4 and n + 4 at the
    // ends lie outside the data and are clamped to 0 and n below.
    gi[0] = -4;
    for (long i = 0; i < n; ++i) {
      s.grid[i + 1] = d.x[i];
      gi[i + 1] = i;
    }
    s.grid[n + 1] = s.rbound;
    gi[n + 1] = n + 4;
    ng = n + 2;
  } else {
    s.grid[0] = s.lbound;
    gi[0] = -4;
    s.grid[1] = s.knots[0];
    gi[1] = s.iknots[0];
    kgrid[0] = 1;
    ng = 2;
    for (long j = 1; j < K; ++j) {
      long dd = s.iknots[j] - s.iknots[j - 1];
      long m = dd / 100;
      for (long k = 1; k <= m; ++k) {
        // Splits a long stretch between knots evenly by index: 250 observations give m = 2 and
        // extra points 83 and 166 after the previous knot.
        long idx = s.iknots[j - 1] + dd * k / (m + 1);
        s.grid[ng] = d.x[idx];
        gi[ng] = idx;
        ++ng;
      }
      s.grid[ng] = s.knots[j];
      gi[ng] = s.iknots[j];
      kgrid[j] = ng;
      ++ng;
    }
    s.grid[ng] = s.rbound;
    gi[ng] = n + 4;
    ++ng;
  }
  s.ngrid = ng;
  for (long j = 0; j + 1 < ng; ++j) {
    long lo = std::max<long>(gi[j], 0), hi = std::min<long>(gi[j + 1], n);
    for (long k = lo; k < hi; ++k) d.ival[k] = j;
  }
  // From here gi is reused and maps each knot to the grid interval where its term begins. This
  // must wait until ival is filled from the old contents.
  for (long j = 0; j < K; ++j) gi[j] = d.n != d.nexact ? d.ival[s.iknots[j]] : kgrid[j];
  for (long i = 0; i < s.ndim; ++i) {
    LsdBasis &b = s.basis[i];
    long base, cnt;
    // The first function uses the first three knots, the second the last three, the third the last
    // four; the others use five consecutive knots starting at i - 3.
    if (i == 0) base = 0, cnt = 3;
    else if (i == 1) base = K - 3, cnt = 3;
    else if (i == 2) base = K - 4, cnt = 4;
    else base = i - 3, cnt = 5;
    for (long m = 0; m < 5; ++m) b.kpos[m] = m < cnt ? gi[base + m] : 0;
  }
}

// Coefficients of the function zero below s0 and constant above s3.
void getonec1(const double *s, double *out) {
  // a and dd are chosen so that beyond s[3] the cubic, quadratic and linear parts cancel, which
  // leaves a constant.
  double a = (s[2] - s[0]) * (s[0] - s[1]) / ((s[2] - s[3]) * (s[1] - s[3]));
  double dd = ((s[1] - s[3]) * a + s[1] - s[0]) / (s[2] - s[1]);
  out[0] = 1;
  out[1] = -1 - a - dd;
  out[2] = dd;
  out[3] = a;
}

void getc1(LsdSpace &s, long i) {
  long K = s.nknots;
  const double *t = s.knots;
  std::vector<double> &c = s.basis[i].tpc;
  std::fill(c.begin(), c.begin() + K + 2, 0.0);
  if (i == 0) {
    c[2] = 1;
    // Same construction as redo1 in the knot deletion, here on the first three knots: linear to
    // the left and zero beyond knot 2.
    double e = -(t[2] - t[0]) / (t[2] - t[1]);
    c[3] = e;
    c[4] = -1 - e;
    c[1] = -3 * (t[0] * t[0] + e * t[1] * t[1] + (-1 - e) * t[2] * t[2]);
    c[0] = -t[2] * c[1] - std::pow(t[2] - t[0], 3) - e * std::pow(t[2] - t[1], 3);
  } else if (i == 1) {
    c[K - 1] = 1;
    double b = (t[K - 3] - t[K - 1]) / (t[K - 1] - t[K - 2]);
    c[K] = b;
    c[K + 1] = -b - 1;
  } else if (i == 2) {
    getonec1(t + K - 4, &c[K - 2]);
  } else {
    getonec1(t + i - 3, &c[i - 1]);
    double g[4];
    getonec1(t + i - 2, g);
    // S1 and S2 are the constants that the two neighbouring functions reach at the last knot.
    // Subtracting S1 / S2 times the second cancels them, so the function is zero outside its five
    // knots.
    double S2 = 0, S1 = 0;
    for (int m = 0; m < 4; ++m) {
      S2 += g[m] * std::pow(t[K - 1] - t[i - 2 + m], 3);
      S1 += c[i - 1 + m] * std::pow(t[K - 1] - t[i - 3 + m], 3);
    }
    for (int m = 0; m < 4; ++m) c[i + m] -= S1 * g[m] / S2;
  }
}

void getc2(LsdSpace &s, LsdData &d) {
  long K = s.nknots;
  for (long i = 0; i < s.ndim; ++i) {
    LsdBasis &b = s.basis[i];
    b.first = b.kpos[0] - 1;
    b.last = b.kpos[2] + 1;
    if (i == 0) b.first = 0;
    // These two do not vanish on the right, so their pieces run to the end of the grid.
    if (i == 1 || i == 2) b.last = s.ngrid;
    if (i > 2) b.last = b.kpos[4] + 1;
    b.first = std::max<long>(b.first, 0);
    b.last = std::min<long>(b.last, s.ngrid);
    for (long j = 0; j < s.ngrid; ++j) b.piece[j] = LsdPiece();
    long cnt = i < 2 ? 3 : (i == 2 ? 4 : 5);
    long base = i == 0 ? 0 : (i == 1 ? K - 3 : (i == 2 ? K - 4 : i - 3));
    for (long j = b.first; j <= b.last; ++j) {
      LsdPiece &p = b.piece[j];
      p = LsdPiece();
      if (i == 0) {
        p.c[0] += b.tpc[0];
        p.c[1] += b.tpc[1];
      }
      for (long m = 0; m < cnt; ++m) {
        // A knot's cubic counts only from its own interval on. Expanding 2(x - 1)^3 adds 2, -6, 6
        // and -2 to c[3] down to c[0].
        if (j < b.kpos[m]) continue;
        long kn = base + m;
        double dd = b.tpc[kn + 2], c = s.knots[kn];
        p.c[3] += dd;
        p.c[2] -= 3 * dd * c;
        p.c[1] += 3 * dd * c * c;
        p.c[0] -= dd * c * c * c;
      }
    }
    double suff = 0;
    for (long a = 0; a < d.n; ++a) {
      if (d.type[a] == 4) continue;
      long j = d.ival[a];
      if (j < b.first || j > b.last) continue;
      // Sum of the basis function over the observations, weighted by their counts; those of type 4
      // are left out.
      suff += d.count[a] * pol3(b.piece[j], d.x[a]);
    }
    b.suff = suff;
  }
}
}  // namespace

void setupspace(LsdSpace &s, LsdData &d) {
  getip(s, d);
  for (long i = 0; i < s.ndim; ++i) getc1(s, i);
  getc2(s, d);
}

void startspace(LsdSpace &s, LsdData &d) {
  // Must precede setupspace, which copies both bounds into the grid.
  if (s.ltail == 1) s.lbound = d.x[0];
  if (s.rtail == 1) s.rbound = d.x[d.n - 1];
  setupspace(s, d);
  startnow(s, d);
}

int rearrange(LsdSpace &s, const LsdData &d) {
  // the distinct values of the data (x is ascending), with their indices
  std::vector<double> value;
  std::vector<long> index;
  for (long i = 0; i < d.n; ++i)
    if (value.empty() || d.x[i] > value.back()) {
      value.push_back(d.x[i]);
      index.push_back(i);
    }
  const long K = s.nknots, m = static_cast<long>(value.size());
  if (K < 1 || m < 1) return 0;
  std::vector<long> pos(static_cast<size_t>(K));
  long at = 0;
  for (long j = 0; j < K; ++j) {
    while (at < m - 1 && value[at] < s.knots[j]) ++at;  // a knot beyond the data takes the last value
    pos[j] = at;
  }
  for (int pass = 0; pass < 10; ++pass) {
    // Moves duplicates apart one step at a time where there is room: 2, 2, 2, 5 becomes 2, 2, 3, 5
    // in the first pass and 2, 3, 4, 5 in the second. The first and last positions never move.
    for (long j = 1; j <= K - 2; ++j)
      if (pos[j] == pos[j - 1] && pos[j] < pos[j + 1]) ++pos[j];
    for (long j = K - 2; j >= 1; --j)
      if (pos[j] == pos[j + 1] && pos[j] > pos[j - 1]) --pos[j];
  }
  // Some knots still share a value; the space is left unchanged.
  for (long j = 0; j + 1 < K; ++j)
    if (pos[j] == pos[j + 1]) return 0;
  for (long j = 0; j < K; ++j) {
    s.knots[j] = value[pos[j]];
    s.iknots[j] = index[pos[j]];
  }
  return 1;
}

void startnow(LsdSpace &s, const LsdData &d) {
  for (long i = 0; i < s.ndim; ++i) s.basis[i].theta = 0;
  long K = s.nknots;
  // Reads knots[1] and knots[K - 2], so at least two knots are required.
  double mL = (s.knots[0] + s.knots[1]) / 2, mR = (s.knots[K - 2] + s.knots[K - 1]) / 2;
  double sl = 0, sr = 0;
  long nl = 0, nr = 0;
  for (long i = 0; i < d.n; ++i) {
    if (d.type[i] == 4) continue;
    double v = d.x[i];
    // A paired observation counts at the midpoint of the pair; partnerof is one-based.
    if (d.type[i] == 3) v = (v + d.x[ctx->partnerof[i] - 1]) / 2;
    if (v <= mL) sl += mL - v, ++nl;
    if (v >= mR) sr += v - mR, ++nr;
  }
  // A tail without observations beyond its midpoint starts at -0.1, as a
  // tail of negligible slope does.
  if (s.ltail == 1) {
    // An exponential tail has slope one over its mean distance. A mean of 0.5 with a basis slope
    // of 4 gives sv = 2 and theta = -0.5, a tail slope of size 2.
    double sv = nl > 0 ? std::fabs(sl / nl * s.basis[0].tpc[1]) : 0;
    s.basis[0].theta = sv < 1e-10 ? -0.1 : -1 / sv;
  }
  if (s.rtail == 1) {
    // Reads the piece beyond the last grid point, which getc2 must have filled.
    double sv = nr > 0 ? std::fabs(sr / nr * s.basis[1].piece[s.ngrid].c[1]) : 0;
    s.basis[1].theta = sv < 1e-10 ? -0.1 : -1 / sv;
  }
}

void prepcontext(LsdData &d, long gridcap) {
  LsdContext &c = *ctx;
  c.getiips.assign(static_cast<size_t>(gridcap + 11), 0);
  c.pompcoef.assign(static_cast<size_t>(gridcap + 3), LsdPiece());
  c.kints.assign(static_cast<size_t>(gridcap + 3), LsdMoments());
  c.cumk0.assign(static_cast<size_t>(gridcap + 3), 0.0);
  c.setw.assign(static_cast<size_t>(gridcap + 3), 0.0);
  c.intf.assign(static_cast<size_t>(d.n + 6), 0.0);
  c.intB = LsdMatrix(kMaxBasis + 1, d.n + 6);
  c.obsindex.clear();
  c.partnerof.assign(static_cast<size_t>(d.n + 1), 0);
  long q = 0;
  for (long i = 0; i < d.n; ++i) {
    if (d.type[i] == 4) continue;
    c.obsindex.push_back(i);
    // partner lists entries for type 3 observations only, in data order, so q advances only on
    // those.
    if (d.type[i] == 3) c.partnerof[i] = d.partner[q++];
  }
  d.ival.assign(static_cast<size_t>(d.n + 1), 0);
}

}  // namespace lsd
