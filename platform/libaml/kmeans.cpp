/*
 * kmeans.cpp — the k-means iterations behind aml::AbstractKMeans, working
 * on the caller's blocks through its accessors.
 *
 * Each chunk is divided by the input scaling and joined to the retained
 * rows (each with its weight; a slot of weight 0 is empty).  Weighted Lloyd
 * passes run over that set from the current centres: assign every row to
 * its nearest centre (strictly nearer wins, so ties go to the lower
 * centre), move every centre to the weighted mean of its rows (a centre
 * without rows stays), and stop as soon as a pass leaves every centre where
 * it was or after getMaxIterations() passes.  The sizes and within-cluster
 * sums of squares are those of the set at the final centres.
 *
 * The retained set then summarises what was seen: each cluster gets a share
 * of the slots in proportion to its weight (at least one while slots
 * remain), filled with evenly spaced rows of that cluster, whose weights
 * together carry the cluster's whole weight.  A row is kept at most
 * getMaxTimeToRetainPoints() times; a cluster with no row left to keep is
 * carried by its centre.  With one chunk and no retained rows the result
 * is plain Lloyd k-means on that chunk.
 *
 * wrapup copies out centres, sizes and sums of squares and answers 1 when a
 * cluster is empty, 2 when the centres still moved after the last chunk's
 * passes, else 0.
 */
#include "aml.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace aml {

namespace {
// The nearest centre of row x (row-major centres c, k x p) and its squared
// distance.
inline long nearest(const double* x, const double* c, long k, long p, double& best) {
  long win = 0;
  best = 0;
  for (long j = 0; j < p; ++j) {
    double d = x[j] - c[j];
    best += d * d;
  }
  for (long i = 1; i < k; ++i) {
    const double* ci = c + i * p;
    double d2 = 0;
    for (long j = 0; j < p; ++j) {
      double d = x[j] - ci[j];
      d2 += d * d;
    }
    if (d2 < best) {
      best = d2;
      win = i;
    }
  }
  return win;
}

// A small seeded generator (splitmix64) for the choice of starting rows.
struct Mix {
  unsigned long long s;
  unsigned long long next() {
    unsigned long long z = (s += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
};
}  // namespace

bool AbstractKMeans::initCenters(const AbstractDoubleMatrix& C) {
  const long k = getK(), p = getNCol();
  if (k < 1 || p < 1 || C.getNRow() != k || C.getNCol() != p) return false;
  const double* src = C.readPtr();
  double* c = getCentersPtr(0, 0);
  std::memcpy(c, src, sizeof(double) * (size_t)(k * p));
  moving_ = false;
  return true;
}

bool AbstractKMeans::initCenters(const AbstractDoubleMatrix& X, unsigned long seed) {
  const long k = getK(), p = getNCol(), n = X.getNRow();
  if (k < 1 || p < 1 || X.getNCol() != p || n < k) return false;
  std::vector<long> rows((size_t)n);
  for (long r = 0; r < n; ++r) rows[(size_t)r] = r;
  if (getCenterInitializedScheme() == 0) {  // k distinct rows at random
    Mix g{seed};
    for (long i = 0; i < k; ++i) {
      long j = i + (long)(g.next() % (unsigned long long)(n - i));
      std::swap(rows[(size_t)i], rows[(size_t)j]);
    }
  }  // any other scheme: the first k rows
  const double* x = X.readPtr();
  const double* s = getInputScalingPtr(0);
  double* c = getCentersPtr(0, 0);
  for (long i = 0; i < k; ++i)
    for (long j = 0; j < p; ++j) c[i + j * k] = x[rows[(size_t)i] + j * n] / s[j];
  moving_ = false;
  return true;
}

void AbstractKMeans::rowBind(const AbstractDoubleMatrix& X) {
  const long k = getK(), p = getNCol(), n = X.getNRow(), R = getNRowOfRetainedSet();
  if (X.getNCol() != p) throw AmlError{"the chunk does not match the number of variables"};
  if (k < 1 || p < 1) throw AmlError{"no centres to fit"};
  const double* s = getInputScalingPtr(0);
  for (long j = 0; j < p; ++j)
    if (!(s[j] > 0) || !std::isfinite(s[j])) throw AmlError{"the input scaling must be positive and finite"};
  if ((long)retainedTimes_.size() != R) retainedTimes_.assign((size_t)R, 0);

  // The working set, row-major: the occupied retained slots, then the chunk.
  std::vector<long> slot;  // retained slot of each working row, -1 for chunk rows
  const double* w0 = R > 0 ? getRetainedSetWeightPtr(0) : nullptr;
  for (long r = 0; r < R; ++r)
    if (w0[r] > 0) slot.push_back(r);
  const long m = (long)slot.size(), N = m + n;
  std::vector<double> D((size_t)(N * p)), w((size_t)N, 1.0);
  if (m > 0) {
    const double* rs = getRetainedSetPtr(0, 0);
    for (long a = 0; a < m; ++a) {
      for (long j = 0; j < p; ++j) D[(size_t)(a * p + j)] = rs[slot[(size_t)a] + j * R];
      w[(size_t)a] = w0[slot[(size_t)a]];
    }
  }
  const double* x = X.readPtr();
  for (long j = 0; j < p; ++j) {
    const double* xc = x + j * n;
    const double sj = s[j];
    for (long r = 0; r < n; ++r) D[(size_t)((m + r) * p + j)] = xc[r] / sj;
  }

  // Weighted Lloyd passes on row-major centres.
  double* cp = getCentersPtr(0, 0);
  std::vector<double> c((size_t)(k * p)), sum((size_t)(k * p)), cw((size_t)k);
  for (long i = 0; i < k; ++i)
    for (long j = 0; j < p; ++j) c[(size_t)(i * p + j)] = cp[i + j * k];
  std::vector<long> label((size_t)N);
  std::vector<double> dist((size_t)N);
  auto assign = [&]() {
    for (long r = 0; r < N; ++r) label[(size_t)r] = nearest(&D[(size_t)(r * p)], c.data(), k, p, dist[(size_t)r]);
  };
  // Moves the centres to their means; true when one of them moved.
  auto update = [&]() {
    std::fill(sum.begin(), sum.end(), 0.0);
    std::fill(cw.begin(), cw.end(), 0.0);
    for (long r = 0; r < N; ++r) {
      const long i = label[(size_t)r];
      const double wr = w[(size_t)r];
      cw[(size_t)i] += wr;
      const double* xr = &D[(size_t)(r * p)];
      double* si = &sum[(size_t)(i * p)];
      for (long j = 0; j < p; ++j) si[j] += wr * xr[j];
    }
    bool moved = false;
    for (long i = 0; i < k; ++i) {
      if (!(cw[(size_t)i] > 0)) continue;
      for (long j = 0; j < p; ++j) {
        double v = sum[(size_t)(i * p + j)] / cw[(size_t)i];
        if (v != c[(size_t)(i * p + j)]) moved = true;
        c[(size_t)(i * p + j)] = v;
      }
    }
    return moved;
  };
  bool moved = true;
  const long maxIter = getMaxIterations();
  for (long it = 0; it < maxIter && moved; ++it) {
    assign();
    moved = update();
  }
  if (moved) {  // passes used up: would another pass still move a centre?
    std::vector<double> keep = c;
    assign();
    moved = update();
    c = keep;
  }
  moving_ = moved;
  assign();

  // Results of this chunk: centres back into the caller's block, the sizes
  // and sums of squares of the working set.
  for (long i = 0; i < k; ++i)
    for (long j = 0; j < p; ++j) cp[i + j * k] = c[(size_t)(i * p + j)];
  double* size = getClusterSizePtr(0);
  double* wss = getWithinSSPtr(0);
  for (long i = 0; i < k; ++i) size[i] = wss[i] = 0;
  for (long r = 0; r < N; ++r) {
    size[label[(size_t)r]] += w[(size_t)r];
    wss[label[(size_t)r]] += w[(size_t)r] * dist[(size_t)r];
  }
  getComputedNRow() += (double)n;
  if (R < 1) return;

  // The new retained set: slots shared among the clusters by weight.
  std::vector<long> times((size_t)N, 0);
  for (long a = 0; a < m; ++a) times[(size_t)a] = retainedTimes_[(size_t)slot[(size_t)a]];
  const long maxTimes = getMaxTimeToRetainPoints();
  double total = 0;
  for (long i = 0; i < k; ++i) total += size[i];
  std::vector<long> quota((size_t)k, 0);
  long used = 0;
  for (long i = 0; i < k; ++i)
    if (size[i] > 0) {
      quota[(size_t)i] = std::max(1L, (long)std::floor((double)R * size[i] / total));
      used += quota[(size_t)i];
    }
  while (used > R) {  // too many: take from the largest shares
    long big = 0;
    for (long i = 1; i < k; ++i)
      if (quota[(size_t)i] > quota[(size_t)big]) big = i;
    --quota[(size_t)big];
    --used;
  }
  std::vector<std::vector<long>> eligible((size_t)k);
  for (long r = 0; r < N; ++r)
    if (times[(size_t)r] < maxTimes) eligible[(size_t)label[(size_t)r]].push_back(r);
  std::vector<double> newRows((size_t)(R * p), 0.0), newW((size_t)R, 0.0);
  std::vector<long> newTimes((size_t)R, 0);
  long at = 0;
  for (long i = 0; i < k && at < R; ++i) {
    const long q = quota[(size_t)i];
    if (q < 1) continue;
    const std::vector<long>& e = eligible[(size_t)i];
    if (e.empty()) {  // nothing left to keep: the centre carries the cluster
      for (long j = 0; j < p; ++j) newRows[(size_t)(at + j * R)] = c[(size_t)(i * p + j)];
      newW[(size_t)at] = size[i];
      newTimes[(size_t)at] = maxTimes;
      ++at;
      continue;
    }
    const long take = std::min(q, (long)e.size());
    for (long t = 0; t < take; ++t) {
      const long r = e[(size_t)((t * (long)e.size()) / take)];
      for (long j = 0; j < p; ++j) newRows[(size_t)(at + j * R)] = D[(size_t)(r * p + j)];
      newW[(size_t)at] = size[i] / (double)take;
      newTimes[(size_t)at] = times[(size_t)r] + 1;
      ++at;
    }
  }
  std::memcpy(getRetainedSetPtr(0, 0), newRows.data(), sizeof(double) * (size_t)(R * p));
  std::memcpy(getRetainedSetWeightPtr(0), newW.data(), sizeof(double) * (size_t)R);
  retainedTimes_ = newTimes;
}

int AbstractKMeans::wrapup(double* centres, double* sizes, double* withinSS) {
  const long k = getK(), p = getNCol();
  if (k < 1 || p < 1) return 1;
  std::memcpy(centres, getCentersPtr(0, 0), sizeof(double) * (size_t)(k * p));
  std::memcpy(sizes, getClusterSizePtr(0), sizeof(double) * (size_t)k);
  std::memcpy(withinSS, getWithinSSPtr(0), sizeof(double) * (size_t)k);
  for (long i = 0; i < k; ++i)
    if (!(sizes[i] > 0)) return 1;
  return moving_ ? 2 : 0;
}

}  // namespace aml
