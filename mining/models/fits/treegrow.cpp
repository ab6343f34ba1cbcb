/*
 * treegrow.cpp — the grower of array trees.
 *
 * The tree is grown depth first from an explicit stack of pending nodes
 * (no recursion, so a long chain of splits cannot exhaust the C stack).
 * Each pending node owns a segment of one list of row indices; a split
 * partitions its segment stably in place.  The rows claimed so far are the
 * rows written plus one per pending node, so a node splits only when two
 * more rows fit in the slots: the tree never outgrows the arrays.
 *
 * Deviances: regression, the weighted sum of squares about the weighted
 * mean; classification, -2 * sum over classes of w_c * log(w_c / W) with
 * w_c the class weights.  A numeric predictor is cut at the midpoint of two
 * neighbouring distinct values (a cut that cannot lie strictly between them
 * is not offered); rows below the cut go left.  A factor predictor sends a
 * set of levels left: for regression and two-class responses the present
 * levels are ordered by mean (or share of the first class) and cut along
 * that order, which gives the best set; for more classes every subset of
 * the present levels but the last is visited in Gray-code order.  Equal
 * scores go to the first candidate and the lower-numbered predictor.
 */
#include "treegrow.h"

#include "dqkexception.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {
const long kMaxLevels = 32;
const long kMaxClasses = 128;
const double kMaxTable = 1 << 22;  // largest total weight the i log i table covers (32 MB)
const long kMaxNumber = 4611686018427387903L;  // 2^62 - 1: children of larger numbers would overflow

double xlogx(double v) { return v > 0 ? v * std::log(v) : 0.0; }

// Weighted mean and sum of squares about it, by single rows or whole groups.
struct Moments {
  double W = 0, mean = 0, dev = 0;
  // The mean moves a share t of the way from m to v; when v - m overflows
  // (values of opposite sign near the largest double) it moves by halves,
  // since the new mean lies between the two.
  static double toward(double m, double v, double t) {
    const double d = v - m;
    return std::isinf(d) && std::isfinite(v) && std::isfinite(m) ? m + 2 * (t * (v / 2 - m / 2)) : m + t * d;
  }
  void add(double w, double y) {
    if (w == 0) return;
    const double W1 = W + w, d = y - mean;
    mean = toward(mean, y, w / W1);
    dev += w * d * (y - mean);
    W = W1;
  }
  void join(const Moments& o) {
    if (o.W == 0) {
      dev += o.dev;
      return;
    }
    const double W1 = W + o.W, d = o.mean - mean;
    dev += o.dev + (W * o.W / W1) * d * d;
    mean = toward(mean, o.mean, o.W / W1);
    W = W1;
  }
};

// The deviance of a set of class weights.
double classDeviance(const double* c, long L) {
  double s = 0, W = 0;
  for (long j = 0; j < L; ++j) s += xlogx(c[j]), W += c[j];
  const double d = -2 * (s - xlogx(W));
  return d > 0 ? d : 0.0;  // a pure set has deviance 0, never -0 or a rounding below it
}

// The midpoint of a < b when it lies strictly between them, else NaN.
double cutBetween(double a, double b) {
  double m = (a + b) / 2;
  if (std::isinf(m) && std::isfinite(a) && std::isfinite(b)) m = a / 2 + b / 2;
  return (a != m && b != m && a < b) ? m : NAN;
}

char* label(const char* text) {
  char* s = strdup(text);
  if (!s) DQK_ThrowException("out of memory for a split label");
  return s;
}

struct Split {
  double score = HUGE_VAL;
  long var = -1;
  double cut = 0;
  std::uint64_t right = 0;  // factor: levels that go right
  std::uint64_t left = 0;   // factor: present levels that go left
};

struct Grower {
  const double* x;
  long ld;
  const double* y;
  const double* w;
  const long* ncat;
  long p, L, minsize, mincut;
  double mindev;

  std::vector<long> obs;                           // segments of used rows, one per node
  // Per numeric predictor, the used rows sorted by its values (equal values
  // in row order), in segments that match those of obs: a split partitions
  // each segment stably, so a node's segment stays sorted as a sort of the
  // node's rows would leave it.
  std::vector<std::vector<long>> order;
  std::vector<long> spare;
  std::vector<double> yw;        // per row: the response and the weight, side by side
  std::vector<double> sv, syw;   // a node's values, responses and weights in sorted order
  std::vector<std::pair<double, long>> sorted;     // a segment sorted by one predictor
  std::vector<double> fdev, bdev;                  // deviances of leading and trailing runs
  std::vector<double> cl, cr, ctot;                // class weights: left, right, node
  std::vector<double> lw;                          // per level: class weights (classification)
  std::vector<Moments> lm;                         // per level: moments (regression)
  std::vector<long> lcount;
  std::vector<char> goesLeft;
  std::vector<double> ilog;                        // ilog[i] = xlogx(i), for whole-number class weights

  // Deviance of whole-number class weights through the table: the value
  // classDeviance gives, without a logarithm per class.
  double tableDeviance(const double* c) const {
    double s = 0, W = 0;
    for (long j = 0; j < L; ++j) s += ilog[(size_t)c[j]], W += c[j];
    const double d = -2 * (s - ilog[(size_t)W]);
    return d > 0 ? d : 0.0;
  }

  const double* col(long j) const { return x + j * ld; }

  // The used rows sorted by numeric predictor j: the order a stable sort of
  // each node's rows by their values gives.
  void presort(long j) {
    const double* v = col(j);
    sorted.resize(obs.size());
    for (size_t l = 0; l < obs.size(); ++l) sorted[l] = {v[obs[l]], obs[l]};
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const std::pair<double, long>& a, const std::pair<double, long>& b) { return a.first < b.first; });
    order[(size_t)j].resize(obs.size());
    for (size_t l = 0; l < obs.size(); ++l) order[(size_t)j][l] = sorted[l].second;
  }

  // Splits the sorted segment of every numeric predictor as the node's
  // rows split: the rows that go left first, each side in its order.
  void partitionOrders(long start, long n) {
    spare.resize((size_t)n);
    for (long j = 0; j < p; ++j) {
      if (ncat[j] != 0) continue;
      long* o = order[(size_t)j].data() + start;
      long nl = 0, nr = 0;
      for (long l = 0; l < n; ++l)
        if (goesLeft[(size_t)o[l]]) o[nl++] = o[l];
        else spare[(size_t)nr++] = o[l];
      std::copy(spare.begin(), spare.begin() + nr, o + nl);
    }
  }

  // Best cut of a numeric predictor over the node's rows, which start at
  // `start` in the sorted segments.  The rows' values, responses and
  // weights are gathered once, in sorted order, into sequential buffers.
  void numeric(long j, long start, long n, Split& best) {
    const double* v = col(j);
    const long* o = order[(size_t)j].data() + start;
    sv.resize((size_t)n);
    syw.resize(2 * (size_t)n);
    for (long l = 0; l < n; ++l) {
      const long i = o[l];
      sv[(size_t)l] = v[i];
      syw[2 * (size_t)l] = yw[2 * (size_t)i];
      syw[2 * (size_t)l + 1] = yw[2 * (size_t)i + 1];
    }
    const double* ry = syw.data();  // y at ry[2 l], w at ry[2 l + 1]
    if (L == 0) {
      // Every entry the cuts read is written below (no clearing needed).
      if (fdev.size() < (size_t)n + 1) fdev.resize((size_t)n + 1), bdev.resize((size_t)n + 1);
      fdev[0] = bdev[(size_t)n] = 0.0;
      // The running moments from the front and from the back, side by
      // side (two independent chains of additions).
      Moments f, b;
      for (long l = 0; l < n; ++l) {
        const long e = n - 1 - l;
        f.add(ry[2 * l + 1], ry[2 * l]);
        fdev[(size_t)l + 1] = f.dev;
        b.add(ry[2 * e + 1], ry[2 * e]);
        bdev[(size_t)e] = b.dev;
      }
      for (long l = mincut; l <= n - mincut; ++l) {
        const double c = cutBetween(sv[(size_t)l - 1], sv[(size_t)l]);
        if (std::isnan(c)) continue;
        const double s = fdev[(size_t)l] + bdev[(size_t)l];
        if (s < best.score) best.score = s, best.var = j, best.cut = c;
      }
      return;
    }
    std::fill(cl.begin(), cl.end(), 0.0);
    cr = ctot;
    double hl = 0, hr = 0, WL = 0, WR = 0;
    for (long c = 0; c < L; ++c) hr += xlogx(cr[(size_t)c]), WR += cr[(size_t)c];
    for (long l = 0; l < n; ++l) {
      if (l >= mincut && n - l >= mincut) {
        const double c = cutBetween(sv[(size_t)l - 1], sv[(size_t)l]);
        if (!std::isnan(c)) {
          const double s = -2 * (hl - xlogx(WL) + hr - xlogx(WR));
          if (s < best.score) best.score = s, best.var = j, best.cut = c;
        }
      }
      const size_t k = (size_t)((long)ry[2 * l] - 1);
      const double wi = ry[2 * l + 1];
      hl += xlogx(cl[k] + wi) - xlogx(cl[k]);
      hr += xlogx(cr[k] - wi) - xlogx(cr[k]);
      cl[k] += wi;
      cr[k] -= wi;
      WL += wi;
      WR -= wi;
    }
  }

  // Best set of levels of a factor predictor over the segment.
  void factor(long j, const long* seg, long n, Split& best) {
    const long K = ncat[j];
    const double* v = col(j);
    lcount.assign((size_t)K, 0);
    if (L == 0) lm.assign((size_t)K, Moments());
    else lw.assign((size_t)(K * L), 0.0);
    for (long l = 0; l < n; ++l) {
      const long i = seg[l];
      const long k = (long)v[i] - 1;
      ++lcount[(size_t)k];
      if (L == 0) lm[(size_t)k].add(w[i], y[i]);
      else lw[(size_t)(k * L + (long)y[i] - 1)] += w[i];
    }
    std::vector<long> present;
    for (long k = 0; k < K; ++k)
      if (lcount[(size_t)k] > 0) present.push_back(k);
    const long P = (long)present.size();
    if (P < 2) return;
    std::uint64_t all = 0;
    for (long k : present) all |= std::uint64_t(1) << k;
    auto consider = [&](double s, std::uint64_t leftSet) {
      if (s < best.score) best.score = s, best.var = j, best.left = leftSet, best.right = all & ~leftSet;
    };
    auto sideDeviance = [&](std::uint64_t set, double* c) {
      std::fill(c, c + L, 0.0);
      for (long k : present)
        if (set >> k & 1)
          for (long q = 0; q < L; ++q) c[q] += lw[(size_t)(k * L + q)];
      return classDeviance(c, L);
    };
    if (L == 0 || L <= 2) {
      // Present levels along their mean (regression) or first-class share.
      std::vector<double> key((size_t)K, 0.0);
      for (long k : present) {
        if (L == 0) {
          key[(size_t)k] = lm[(size_t)k].mean;
        } else {
          double W = 0;
          for (long q = 0; q < L; ++q) W += lw[(size_t)(k * L + q)];
          key[(size_t)k] = W > 0 ? lw[(size_t)(k * L)] / W : 0.0;
        }
      }
      std::stable_sort(present.begin(), present.end(), [&](long a, long b) { return key[(size_t)a] < key[(size_t)b]; });
      std::vector<Moments> head((size_t)P + 1), tail((size_t)P + 1);
      if (L == 0) {
        for (long t = 0; t < P; ++t) head[(size_t)t + 1] = head[(size_t)t], head[(size_t)t + 1].join(lm[(size_t)present[(size_t)t]]);
        for (long t = P - 1; t >= 0; --t) tail[(size_t)t] = tail[(size_t)t + 1], tail[(size_t)t].join(lm[(size_t)present[(size_t)t]]);
      }
      std::uint64_t leftSet = 0;
      long nl = 0;
      for (long t = 1; t < P; ++t) {
        const long k = present[(size_t)t - 1];
        leftSet |= std::uint64_t(1) << k;
        nl += lcount[(size_t)k];
        if (nl < mincut || n - nl < mincut) continue;
        if (L == 0) consider(head[(size_t)t].dev + tail[(size_t)t].dev, leftSet);
        else consider(sideDeviance(leftSet, cl.data()) + sideDeviance(all & ~leftSet, cr.data()), leftSet);
      }
      return;
    }
    // Every subset of the first P - 1 present levels as the left side.
    // With whole-number weights of a modest total every sum of class
    // weights is exact in any order, so the two sides' class weights
    // are carried from one subset to the next (one level moves per step)
    // instead of being summed afresh: the same deviances, P times fewer
    // additions, which keeps a 32-level factor within reach.
    bool exact = true;
    double total = 0;
    for (long l = 0; l < n && exact; ++l) {
      const double wi = w[seg[l]];
      exact = wi == std::floor(wi);
      total += wi;
    }
    // ... and their logarithms come from a table of i log i.
    exact = exact && total <= kMaxTable;
    if (exact && ilog.size() <= (size_t)total) {
      const size_t from = ilog.size();
      ilog.resize((size_t)total + 1);
      for (size_t i = from; i < ilog.size(); ++i) ilog[i] = xlogx((double)i);
    }
    const std::uint64_t steps = (std::uint64_t(1) << (P - 1)) - 1;
    std::uint64_t leftSet = 0;
    long nl = 0;
    if (exact) {
      std::fill(cl.begin(), cl.end(), 0.0);
      sideDeviance(all, cr.data());
    }
    for (std::uint64_t s = 1; s <= steps; ++s) {
      const int b = __builtin_ctzll(s);
      const long k = present[(size_t)b];
      const std::uint64_t bit = std::uint64_t(1) << k;
      const double* lk = lw.data() + k * L;
      if (leftSet & bit) {
        leftSet &= ~bit, nl -= lcount[(size_t)k];
        if (exact)
          for (long q = 0; q < L; ++q) cl[(size_t)q] -= lk[q], cr[(size_t)q] += lk[q];
      } else {
        leftSet |= bit, nl += lcount[(size_t)k];
        if (exact)
          for (long q = 0; q < L; ++q) cl[(size_t)q] += lk[q], cr[(size_t)q] -= lk[q];
      }
      if (nl < mincut || n - nl < mincut) continue;
      if (exact) consider(tableDeviance(cl.data()) + tableDeviance(cr.data()), leftSet);
      else consider(sideDeviance(leftSet, cl.data()) + sideDeviance(all & ~leftSet, cr.data()), leftSet);
    }
  }
};

void checkInputs(const Grower& g, const long* use, long n) {
  for (long i = 0; i < n; ++i) {
    if (!use[i]) continue;
    if (!(std::isfinite(g.w[i]) && g.w[i] >= 0))
      DQK_ThrowException("case weights must be finite and not negative (row %ld)", i + 1);
    if (g.L > 0) {
      const double c = g.y[i];
      if (!(c >= 1 && c <= (double)g.L && c == std::floor(c)))
        DQK_ThrowException("class codes of the response must lie between 1 and %ld", g.L);
    } else if (!std::isfinite(g.y[i])) {
      DQK_ThrowException("the response has a missing or infinite value in row %ld", i + 1);
    }
    for (long j = 0; j < g.p; ++j) {
      const double v = g.col(j)[i];
      const long K = g.ncat[j];
      if (std::isnan(v)) DQK_ThrowException("predictor %ld has a missing value in row %ld", j + 1, i + 1);
      if (K > 0 && !(v >= 1 && v <= (double)K && v == std::floor(v)))
        DQK_ThrowException("the codes of predictor %ld must lie between 1 and %ld", j + 1, K);
    }
  }
}
}  // namespace

void tree_grow(const double* x, const long* ldx, const double* y, const double* w, const long* ncat, const long* use,
               const long* n_, const long* p_, long* nodes, long* vars, char** lsplit, char** rsplit, long* counts,
               double* dev, double* yval, double* yprob, const long* minsize, const long* mincut, const double* mindev,
               const long* slots_, long* nnode, long* where) {
  const long n = *n_, p = *p_, slots = *slots_;
  if (n < 0 || p < 0) DQK_ThrowException("invalid tree data: %ld rows, %ld predictors", n, p);
  if (*ldx < n) DQK_ThrowException("Invalid X matrix.");
  if (slots < 1) DQK_ThrowException("a tree needs at least one node slot");
  if (*mincut < 1) DQK_ThrowException("minimum child size must be at least 1");
  const long L = ncat[p];
  if (L < 0 || L > kMaxClasses) DQK_ThrowException("factor response cannot have more than %ld levels", kMaxClasses);
  for (long j = 0; j < p; ++j)
    if (ncat[j] < 0 || ncat[j] > kMaxLevels)
      DQK_ThrowException("no factor predictor can have more than %ld levels", kMaxLevels);

  Grower g;
  g.x = x;
  g.ld = *ldx;
  g.y = y;
  g.w = w;
  g.ncat = ncat;
  g.p = p;
  g.L = L;
  g.minsize = *minsize;
  g.mincut = *mincut;
  g.mindev = *mindev;
  checkInputs(g, use, n);
  for (long i = 0; i < n; ++i)
    if (use[i]) g.obs.push_back(i);
  g.cl.assign((size_t)L, 0.0);
  g.cr.assign((size_t)L, 0.0);
  g.ctot.assign((size_t)L, 0.0);
  g.goesLeft.assign((size_t)n, 0);
  g.yw.resize(2 * (size_t)n);
  for (long i = 0; i < n; ++i) g.yw[2 * (size_t)i] = y[i], g.yw[2 * (size_t)i + 1] = w[i];
  g.order.resize((size_t)p);
  for (long j = 0; j < p; ++j)
    if (ncat[j] == 0) g.presort(j);

  // Per row of the tree, what routing needs: the exact cut, the levels
  // that go right, and the row of the right child.
  std::vector<double> cut((size_t)slots, 0.0);
  std::vector<std::uint64_t> rightLevels((size_t)slots, 0);
  std::vector<long> rightRow((size_t)slots, 0);
  struct Pending {
    long number, start, count, parent;  // parent: row whose right child this is, else -1
  };
  std::vector<Pending> stack{{1, 0, (long)g.obs.size(), -1}};
  long row = 0;
  while (!stack.empty()) {
    const Pending t = stack.back();
    stack.pop_back();
    const long r = row++;
    if (t.parent >= 0) rightRow[(size_t)t.parent] = r;
    long* seg = g.obs.data() + t.start;
    const long m = t.count;
    nodes[r] = t.number;
    counts[r] = m;
    vars[r] = 0;
    std::free(lsplit[r]);
    std::free(rsplit[r]);
    lsplit[r] = rsplit[r] = nullptr;
    Moments node;
    if (L == 0) {
      for (long l = 0; l < m; ++l) node.add(w[seg[l]], y[seg[l]]);
      dev[r] = node.dev;
      yval[r] = node.mean;
    } else {
      std::fill(g.ctot.begin(), g.ctot.end(), 0.0);
      for (long l = 0; l < m; ++l) g.ctot[(size_t)((long)y[seg[l]] - 1)] += w[seg[l]];
      double W = 0;
      long top = 0;
      for (long c = 0; c < L; ++c) {
        W += g.ctot[(size_t)c];
        if (g.ctot[(size_t)c] > g.ctot[(size_t)top]) top = c;
      }
      for (long c = 0; c < L; ++c) yprob[r * L + c] = W > 0 ? g.ctot[(size_t)c] / W : 0.0;
      dev[r] = classDeviance(g.ctot.data(), L);
      yval[r] = (double)(top + 1);
    }
    const bool room = row + (long)stack.size() + 2 <= slots;
    bool leaf = !room || m < g.minsize || g.mindev * dev[0] > dev[r] || t.number > kMaxNumber || dev[r] <= 0;
    Split best;
    if (!leaf) {
      for (long j = 0; j < p; ++j) {
        if (ncat[j] == 0) g.numeric(j, t.start, m, best);
        else g.factor(j, seg, m, best);
      }
      // A split must lower the deviance by more than rounding can.
      leaf = best.var < 0 || !(best.score < dev[r] * (1 - 1e-12));
    }
    if (!leaf) {
      const double* v = g.col(best.var);
      const bool isFactor = ncat[best.var] > 0;
      long nl = 0;
      for (long l = 0; l < m; ++l) {
        const long i = seg[l];
        const bool left = isFactor ? !(best.right >> ((long)v[i] - 1) & 1) : v[i] < best.cut;
        g.goesLeft[(size_t)i] = left;
        nl += left;
      }
      leaf = nl == 0 || nl == m;  // a cut next to an infinite value can send every row one way
    }
    if (leaf) {
      for (long l = 0; l < m; ++l) where[seg[l]] = r + 1;
      continue;
    }
    long nl = 0;
    {
      std::vector<long> rightPart;
      rightPart.reserve((size_t)m);
      for (long l = 0; l < m; ++l)
        if (g.goesLeft[(size_t)seg[l]]) seg[nl++] = seg[l];
        else rightPart.push_back(seg[l]);
      std::copy(rightPart.begin(), rightPart.end(), seg + nl);
    }
    g.partitionOrders(t.start, m);
    vars[r] = best.var + 1;
    if (ncat[best.var] == 0) {
      char buf[64];
      cut[(size_t)r] = best.cut;
      std::snprintf(buf, sizeof buf, "<%.6g", best.cut);
      lsplit[r] = label(buf);
      std::snprintf(buf, sizeof buf, ">%.6g", best.cut);
      rsplit[r] = label(buf);
    } else {
      char lb[kMaxLevels + 2], rb[kMaxLevels + 2];
      long a = 0, b = 0;
      lb[a++] = rb[b++] = ':';
      for (long k = 0; k < ncat[best.var]; ++k) {
        if (best.left >> k & 1) lb[a++] = (char)('a' + k);
        if (best.right >> k & 1) rb[b++] = (char)('a' + k);
      }
      lb[a] = rb[b] = 0;
      rightLevels[(size_t)r] = best.right;
      lsplit[r] = label(lb);
      rsplit[r] = label(rb);
    }
    stack.push_back({2 * t.number + 1, t.start + nl, m - nl, r});
    stack.push_back({2 * t.number, t.start, nl, -1});
  }
  *nnode = row;

  // Rows left out of the fit are dropped down the tree; a missing value
  // stops a row at the node that asks for it.
  for (long i = 0; i < n; ++i) {
    if (use[i]) continue;
    long r = 0;
    while (vars[r] != 0) {
      const long j = vars[r] - 1;
      const double v = g.col(j)[i];
      if (std::isnan(v)) break;
      bool right;
      if (ncat[j] > 0) {
        const long k = (long)v - 1;
        right = k >= 0 && k < ncat[j] && (rightLevels[(size_t)r] >> k & 1);
      } else {
        right = !(v < cut[(size_t)r]);
      }
      r = right ? rightRow[(size_t)r] : r + 1;
    }
    where[i] = r + 1;
  }
}
