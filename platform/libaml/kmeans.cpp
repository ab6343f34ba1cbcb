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
 * What was seen is then kept in two forms: the retained set holds the rows
 * nearest to a second centre (the likeliest to change cluster), each at
 * most getMaxTimeToRetainPoints() times; every other row joins a summary of
 * its cluster (weight, mean and sum of squares about the mean, pooled
 * exactly), which takes part in later passes as one weighted row.  With one
 * chunk the result is plain Lloyd k-means on that chunk.
 *
 * wrapup copies out centres, sizes and sums of squares and answers 1 when a
 * cluster is empty, 2 when the centres still moved after the last chunk's
 * passes, else 0.
 *
 * Speed: the working set is held column by column, and the distances of
 * four rows are computed at once, one row in each vector lane, every lane
 * summing its columns in the same order as the row-by-row loop (so the
 * results are the same bits); each pass sums the rows of the centres in
 * row order as it assigns them, and the last pass's assignment serves the
 * results, since a pass that moves no centre leaves the distances as they
 * were.
 */
#include "aml.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace aml {

namespace {
// The nearest centre of row x (row-major centres c, k x p; the row's value
// j at x[j * ld]) and its squared distance: each distance sums its columns
// in order, and only a strictly nearer centre wins, so ties go to the lower
// centre.
inline long nearest(const double* x, long ld, const double* c, long k, long p, double& best) {
  long win = 0;
  best = 0;
  for (long j = 0; j < p; ++j) {
    double d = x[j * ld] - c[j];
    best += d * d;
  }
  for (long i = 1; i < k; ++i) {
    const double* ci = c + i * p;
    double d2 = 0;
    for (long j = 0; j < p; ++j) {
      double d = x[j * ld] - ci[j];
      d2 += d * d;
    }
    if (d2 < best) {
      best = d2;
      win = i;
    }
  }
  return win;
}

// Four rows at a time, one in each lane: every lane does the arithmetic of
// nearest() in the same order, so the results are the same bits.
typedef double V4 __attribute__((vector_size(32)));
typedef long long L4 __attribute__((vector_size(32)));
// Four unaligned doubles read as one vector.
typedef double V4u __attribute__((vector_size(32), aligned(8), may_alias));
#define LOAD4(p) (*reinterpret_cast<const V4u*>(p))
// The squared distances of rows r to r + 3 of D (p columns of N rows) to
// the centre ci, summed over the columns in order.
// (Written into d2, not returned: a vector returned by value would be
// passed differently with and without AVX.)
[[gnu::always_inline]] inline void distances4(const double* D, long N, long r, const double* ci, long p, V4& d2) {
  d2 = (V4){0, 0, 0, 0};
  for (long j = 0; j < p; ++j) {
    V4 d = LOAD4(D + j * N + r) - ci[j];
    d2 += d * d;
  }
}

// The nearest centre of every row of the column-major working set D
// (N rows, column j at D + j * N) with its squared distance.  With `sum`,
// each block of rows also adds its weighted rows to its centres' sums and
// weights (cw), row by row in order, as a separate pass would.
__attribute__((target_clones("avx2", "default")))
void assignRows(const double* D, long N, long p, const double* c, long k, long* label, double* dist,
                const double* w, double* sum, double* cw) {
  long r = 0;
  for (; r + 4 <= N; r += 4) {
    V4 best;
    distances4(D, N, r, c, p, best);
    L4 win = {0, 0, 0, 0};
    for (long i = 1; i < k; ++i) {
      V4 d2;
      distances4(D, N, r, c + i * p, p, d2);
      L4 nearer = d2 < best;
      best = nearer ? d2 : best;
      win = nearer ? (L4){i, i, i, i} : win;
    }
    for (int l = 0; l < 4; ++l) {
      label[r + l] = win[l];
      dist[r + l] = best[l];
    }
    if (sum)
      for (long q = r; q < r + 4; ++q) {
        const long i = label[q];
        const double wr = w[q];
        cw[i] += wr;
        double* si = sum + i * p;
        for (long j = 0; j < p; ++j) si[j] += wr * D[j * N + q];
      }
  }
  for (; r < N; ++r) {
    label[r] = nearest(D + r, N, c, k, p, dist[r]);
    if (sum) {
      const long i = label[r];
      const double wr = w[r];
      cw[i] += wr;
      double* si = sum + i * p;
      for (long j = 0; j < p; ++j) si[j] += wr * D[j * N + r];
    }
  }
}

// The squared distance of every row of D to its nearest centre other than
// its own (label), for rows [from, N): the smallest of the other centres'
// distances taken in order, each computed as nearest() does.
__attribute__((target_clones("avx2", "default")))
void secondNearest(const double* D, long N, long from, long p, const double* c, long k, const long* label,
                   double* second) {
  long r = from;
  for (; r + 4 <= N; r += 4) {
    V4 s = {INFINITY, INFINITY, INFINITY, INFINITY};
    const L4 own = {label[r], label[r + 1], label[r + 2], label[r + 3]};
    for (long i = 0; i < k; ++i) {
      V4 d2;
      distances4(D, N, r, c + i * p, p, d2);
      L4 take = (d2 < s) & (own != (L4){i, i, i, i});
      s = take ? d2 : s;
    }
    for (int l = 0; l < 4; ++l) second[r + l] = s[l];
  }
  for (; r < N; ++r) {
    double s = INFINITY;
    for (long i = 0; i < k; ++i) {
      if (i == label[r]) continue;
      const double* ci = c + i * p;
      double d2 = 0;
      for (long j = 0; j < p; ++j) {
        double d = D[j * N + r] - ci[j];
        d2 += d * d;
      }
      s = std::min(s, d2);
    }
    second[r] = s;
  }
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
  if ((long)packWeight_.size() != k || (long)packMean_.size() != k * p) {
    packWeight_.assign((size_t)k, 0.0);
    packSS_.assign((size_t)k, 0.0);
    packMean_.assign((size_t)(k * p), 0.0);
  }

  // The working set, column-major (column j at D + j * N): the packed
  // summaries, the occupied retained slots, then the chunk; from[] records
  // where each row came from.
  std::vector<long> from;  // -1 - cluster for a summary, the slot for a retained row
  for (long i = 0; i < k; ++i)
    if (packWeight_[(size_t)i] > 0) from.push_back(-1 - i);
  const long nPack = (long)from.size();
  const double* w0 = getRetainedSetWeightPtr(0);
  for (long r = 0; r < R; ++r)
    if (w0[r] > 0) from.push_back(r);
  const long m = (long)from.size(), N = m + n;
  // Every element of these is written before it is read.
  std::unique_ptr<double[]> D(new double[(size_t)(N * p)]), dist(new double[(size_t)N]);
  std::unique_ptr<long[]> label(new long[(size_t)N]);
  std::vector<double> w((size_t)N, 1.0), spread((size_t)N, 0.0);
  std::vector<long> times((size_t)N, 0);
  const double* rs = getRetainedSetPtr(0, 0);
  for (long a = 0; a < m; ++a) {
    const long f = from[(size_t)a];
    if (f < 0) {
      const long i = -1 - f;
      for (long j = 0; j < p; ++j) D[(size_t)(j * N + a)] = packMean_[(size_t)(i * p + j)];
      w[(size_t)a] = packWeight_[(size_t)i];
      spread[(size_t)a] = packSS_[(size_t)i];
    } else {
      for (long j = 0; j < p; ++j) D[(size_t)(j * N + a)] = rs[f + j * R];
      w[(size_t)a] = w0[f];
      times[(size_t)a] = retainedTimes_[(size_t)f];
    }
  }
  const double* x = X.readPtr();
  for (long j = 0; j < p; ++j) {
    const double* xc = x + j * n;
    double* dc = D.get() + j * N + m;
    const double sj = s[j];
    for (long r = 0; r < n; ++r) dc[r] = xc[r] / sj;
  }

  // Weighted Lloyd passes on row-major centres: each pass assigns every row
  // and sums the rows of each centre in row order.
  double* cp = getCentersPtr(0, 0);
  std::vector<double> c((size_t)(k * p)), sum((size_t)(k * p)), cw((size_t)k);
  for (long i = 0; i < k; ++i)
    for (long j = 0; j < p; ++j) c[(size_t)(i * p + j)] = cp[i + j * k];
  // Assigns the rows, then moves the centres to their means; true when one
  // of them moved.
  auto pass = [&]() {
    std::fill(sum.begin(), sum.end(), 0.0);
    std::fill(cw.begin(), cw.end(), 0.0);
    assignRows(D.get(), N, p, c.data(), k, label.get(), dist.get(), w.data(), sum.data(), cw.data());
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
  for (long it = 0; it < maxIter && moved; ++it) moved = pass();
  if (moved) {  // passes used up: would another pass still move a centre?
    std::vector<double> keep = c;
    moved = pass();
    c = keep;
  }
  moving_ = moved;
  // The labels and distances are those of the final centres: either the
  // last pass left every centre where it was (equal values, so the same
  // distances), or the check pass assigned from the centres kept.

  // Results so far: centres back into the caller's block, the sizes and
  // the sums of squares (a summary adds its spread about its own mean).
  for (long i = 0; i < k; ++i)
    for (long j = 0; j < p; ++j) cp[i + j * k] = c[(size_t)(i * p + j)];
  double* size = getClusterSizePtr(0);
  double* wss = getWithinSSPtr(0);
  for (long i = 0; i < k; ++i) size[i] = wss[i] = 0;
  for (long r = 0; r < N; ++r) {
    size[label[(size_t)r]] += w[(size_t)r];
    wss[label[(size_t)r]] += w[(size_t)r] * dist[(size_t)r] + spread[(size_t)r];
  }
  getComputedNRow() += (double)n;

  // Rows kept one by one: those nearest to a second centre (the likeliest
  // to change cluster later), each at most getMaxTimeToRetainPoints() times.
  std::vector<long> keepRows;
  if (R > 0 && k > 1) {
    std::vector<std::pair<double, long>> margin;
    std::unique_ptr<double[]> second(new double[(size_t)N]);
    secondNearest(D.get(), N, nPack, p, c.data(), k, label.get(), second.get());
    for (long r = nPack; r < N; ++r) {
      if (times[(size_t)r] >= getMaxTimeToRetainPoints()) continue;
      margin.push_back({second[(size_t)r] - dist[(size_t)r], r});
    }
    if ((long)margin.size() > R) {
      std::nth_element(margin.begin(), margin.begin() + R, margin.end());
      margin.resize((size_t)R);
    }
    for (auto& e : margin) keepRows.push_back(e.second);
    std::sort(keepRows.begin(), keepRows.end());
  }
  // Everything else joins its cluster's summary (pooled weight, mean and
  // sum of squares about the mean).
  std::fill(packWeight_.begin(), packWeight_.end(), 0.0);
  std::fill(packSS_.begin(), packSS_.end(), 0.0);
  std::fill(packMean_.begin(), packMean_.end(), 0.0);
  size_t next = 0;
  for (long r = 0; r < N; ++r) {
    if (next < keepRows.size() && keepRows[next] == r) {
      ++next;
      continue;
    }
    const long i = label[(size_t)r];
    const double wr = w[(size_t)r], W = packWeight_[(size_t)i], W1 = W + wr;
    if (!(wr > 0)) continue;
    double* M = &packMean_[(size_t)(i * p)];
    double d2 = 0;
    for (long j = 0; j < p; ++j) {
      double d = D[(size_t)(j * N + r)] - M[j];
      d2 += d * d;
      M[j] += wr / W1 * d;
    }
    packSS_[(size_t)i] += spread[(size_t)r] + (W > 0 ? wr * W / W1 * d2 : 0.0);
    packWeight_[(size_t)i] = W1;
  }
  if (R < 1) return;
  double* rw = getRetainedSetWeightPtr(0);
  double* rrow = getRetainedSetPtr(0, 0);
  for (long a = 0; a < R; ++a) {
    rw[a] = 0;
    retainedTimes_[(size_t)a] = 0;
    for (long j = 0; j < p; ++j) rrow[a + j * R] = 0;
  }
  for (size_t a = 0; a < keepRows.size(); ++a) {
    const long r = keepRows[a];
    for (long j = 0; j < p; ++j) rrow[(long)a + j * R] = D[(size_t)(j * N + r)];
    rw[a] = w[(size_t)r];
    retainedTimes_[a] = times[(size_t)r] + 1;
  }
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
