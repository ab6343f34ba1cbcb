/*
 * twins.cpp — agglomerative nesting with five linkage methods and divisive
 * analysis.  Both keep every cluster as a contiguous run of an object
 * order and record, between neighbours in that order, the height at which
 * they were joined (the banner); a merge matrix names objects negatively
 * and earlier merge steps positively.
 *
 * Agglomeration merges, at each step, the pair a scan of every pair of
 * active clusters would find (the smallest dissimilarity; among equals the
 * pair last in (l, j) order) and updates the dissimilarities in place.  The
 * scan itself would cost n^2 per step; instead each column of the packed
 * vector keeps its smallest live value and where it lies, a step compares
 * the columns only, and a merge repairs the few columns it changed, so the
 * same merges, heights and orders cost about n^2 in all.  A step at which
 * no pair qualifies (the dissimilarities left undefined, as Ward's update
 * of infinite values leaves them, or all above the scan's starting value
 * 1.1 d(1, k) + 1, as strongly negative ones lie) is an error in agnes's
 * name.
 *
 * Divisive analysis moves, one at a time, the object whose average
 * dissimilarity to the rest of its run most exceeds its average to the
 * splinter group.  Each object's two sums are kept from move to move (one
 * term each a move), and only the objects whose kept value lies within
 * rounding of the largest are summed afresh in position order, as a scan
 * of every object would sum them: the same object moves, at a cost of the
 * run's length a move rather than its square.  When every dissimilarity is
 * one value, every object ties at every move, and the partial sums of that
 * value stand for all the sums: a split then costs its moves alone.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/evaluator/hooks.h"
#include "core/memory/object.h"
#include "stats/cluster/cl_args.h"
#include "stats/cluster/cluster.h"
#include "stats/cluster/silhouette.h"

namespace {

// 0-based position of pair (a, b) (objects 1-based) in the vector with
// leading zero.
inline long pos1(long a, long b) {
  if (a == b) return 0;
  if (a > b) return (a - 2) * (a - 1) / 2 + b;
  return (b - 2) * (b - 1) / 2 + a;
}

// Follows a merge entry through the earlier rows that contain it.
long through_rows(long value, long rows, const f_int *merge, long nm1) {
  for (long r = 0; r < rows; ++r)
    if (merge[r] == value || merge[r + nm1] == value) value = r + 1;
  return value;
}

// The error of a step at which no pair qualifies.
[[noreturn]] void no_pair(long step, bool undefined) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "agnes: no pair to merge at step %ld: %s", step,
                undefined ? "the dissimilarities left are undefined (Ward's update of infinite ones)"
                          : "dissimilarities must not be negative");
  Recover(buf, nullptr, S_evaluator);
}

// New d(A+B, q) of linkage method M from d(A, q), d(B, q), the sizes a, b
// and q of A, B and q, and d(A, B).
template <long M>
inline double linkage(double daq, double dbq, double a, double b, double dab, double qq) {
  if constexpr (M == 2) {
    return (daq < dbq) ? daq : dbq;
  } else if constexpr (M == 3) {
    return (daq > dbq) ? daq : dbq;
  } else if constexpr (M == 4) {
    const double t = (a + b) + qq;
    return std::sqrt(dab * (-(qq / t) * dab) +
                     (daq * (((a + qq) / t) * daq) + dbq * (((b + qq) / t) * dbq)));
  } else if constexpr (M == 5) {
    return (daq + dbq) * 0.5;
  } else {
    return (a / (a + b)) * daq + (b / (a + b)) * dbq;
  }
}

// The pairs (l, j), l < j, of column j lie together in the packed vector;
// for each column the smallest value over live l and the largest l holding
// it (0: none).  Missing values never win: every comparison with them fails.
struct Columns {
  double *dys;
  std::vector<unsigned char> live;
  std::vector<double> cv;
  std::vector<long> cl;
  Columns(double *d, long n)
      : dys(d), live(n + 1, 1), cv(n + 1, std::numeric_limits<double>::infinity()), cl(n + 1, 0) {
    live[0] = 0;
  }
  double *column(long j) const { return dys + (j - 2) * (j - 1) / 2; }  // column(j)[l] = d(l, j)
  void rescan(long j) {
    const double *c = column(j);
    double m = std::numeric_limits<double>::infinity();
    long at = 0;
    for (long l = 1; l < j; ++l)
      if (c[l] <= m && live[l]) {
        m = c[l];
        at = l;
      }
    cv[j] = m;
    cl[j] = at;
  }
  // Column q (above A) lost B and holds v, the new d(A, q).
  void repair(long q, long la, long lb, double v) {
    if (cl[q] == lb) {
      rescan(q);
    } else if (cl[q] == la) {
      if (v <= cv[q])
        cv[q] = v;
      else
        rescan(q);
    } else if (v < cv[q] || (v == cv[q] && la > cl[q])) {
      cv[q] = v;
      cl[q] = la;
    }
  }
};

// The merge of B into A: d(A, q) by method M for every other representative
// q (reps, increasing), and the columns repaired.  Three stretches of q, as
// the pairs lie: below A both in the columns of A and B; between A and B,
// d(A, q) in column q and d(q, B) in column B; above B both in column q.
template <long M>
void fold(Columns &c, const std::vector<long> &reps, const f_int *kwan, long la, long lb,
          double dab) {
  const double a = static_cast<double>(kwan[la - 1]), b = static_cast<double>(kwan[lb - 1]);
  double *ca = la > 1 ? c.column(la) : nullptr;
  const double *cb = c.column(lb);
  const long nr = static_cast<long>(reps.size());
  const long *rp = reps.data();
  long qi = 0;
  for (; rp[qi] < la; ++qi) {
    const long q = rp[qi];
    ca[q] = linkage<M>(ca[q], cb[q], a, b, dab, static_cast<double>(kwan[q - 1]));
  }
  for (++qi; rp[qi] < lb; ++qi) {
    const long q = rp[qi];
    if (qi + 32 < nr) __builtin_prefetch(c.column(rp[qi + 32]) + la, 1);
    double &daq = c.column(q)[la];
    daq = linkage<M>(daq, cb[q], a, b, dab, static_cast<double>(kwan[q - 1]));
    c.repair(q, la, lb, daq);
  }
  for (++qi; qi < nr; ++qi) {
    const long q = rp[qi];
    if (qi + 32 < nr) {  // the columns of later q lie far apart: fetch them early
      __builtin_prefetch(c.column(rp[qi + 32]) + la, 1);
      __builtin_prefetch(c.column(rp[qi + 32]) + lb, 0);
    }
    double *cq = c.column(q);
    cq[la] = linkage<M>(cq[la], cq[lb], a, b, dab, static_cast<double>(kwan[q - 1]));
    c.repair(q, la, lb, cq[la]);
  }
  if (la > 1) c.rescan(la);
}

// Agglomerative nesting; kwan is indexed by object (cluster sizes).
//
// The pair chosen at each step is the smallest dissimilarity, the last in
// (l, j) order among equals, as a scan of every pair with <= from the
// running minimum gives.  Instead of that scan, the columns keep their
// smallest values (Columns); the step picks the best column (smallest
// value, then larger l, then larger j: the same pair), and a merge of B
// into A repairs only what it changed: column A is rescanned, a column
// above A takes the new d(A, q) when it wins and is rescanned only when its
// holder was B, or was A and d(A, q) grew.
void averl_(long n, f_int *kwan, f_int *ner, double *ban, double *dys, long method, f_int *merge) {
  const long nm1 = n - 1;
  std::vector<long> reps(n), where(n + 1);  // representatives; where a run starts
  std::vector<f_int> name(n + 1);           // merge-matrix name of the cluster of representative i
  Columns c(dys, n);
  for (long i = 1; i <= n; ++i) {
    kwan[i - 1] = 1;
    ner[i - 1] = i;
    reps[i - 1] = i;
    where[i] = i - 1;
    name[i] = -i;
  }
  for (long j = 2; j <= n; ++j) c.rescan(j);
  for (long step = 0; step < nm1; ++step) {
    if (SignalPending) process_signal();  // each merge is a safe point for an interrupt
    const long nr = static_cast<long>(reps.size());
    double best = std::numeric_limits<double>::infinity();
    long la = 0, lb = 0;
    for (long jj = 1; jj < nr; ++jj) {
      const long j = reps[jj], l = c.cl[j];
      if (l == 0) continue;
      const double v = c.cv[j];
      if (la == 0 || v < best || (v == best && (l > la || (l == la && j > lb)))) {
        best = v;
        la = l;
        lb = j;
      }
    }
    // The scan's running minimum starts at 1.1 d(1, k) + 1, k the smallest
    // representative above 1: no pair qualifies when every value is
    // missing, or all lie above that start (negative dissimilarities).
    const double start = static_cast<double>(1.1f) * dys[pos1(1, reps[1])] + 1;
    if (la == 0 || !(best <= start)) no_pair(step + 1, la == 0);
    merge[step] = name[la];
    merge[step + nm1] = name[lb];
    name[la] = static_cast<f_int>(step + 1);
    // B's run moves to follow A's run; the runs between rotate behind it
    // (a run starts with its representative).
    const long pa = where[la], pb = where[lb];
    ban[pb] = best;
    const long aend = pa + kwan[la - 1], blen = kwan[lb - 1];
    if (pb != aend) {
      std::rotate(ner + aend, ner + pb, ner + pb + blen);
      std::rotate(ban + aend, ban + pb, ban + pb + blen);
      for (long t = aend + blen; t < pb + blen; ++t)
        if (c.live[ner[t]]) where[ner[t]] += blen;
    }
    c.live[lb] = 0;
    switch (method) {
      case 2: fold<2>(c, reps, kwan, la, lb, best); break;
      case 3: fold<3>(c, reps, kwan, la, lb, best); break;
      case 4: fold<4>(c, reps, kwan, la, lb, best); break;
      case 5: fold<5>(c, reps, kwan, la, lb, best); break;
      default: fold<1>(c, reps, kwan, la, lb, best); break;
    }
    kwan[la - 1] += kwan[lb - 1];
    kwan[lb - 1] = 0;
    reps.erase(std::lower_bound(reps.begin(), reps.end(), lb));
  }
}

// Largest dissimilarity among the objects at positions ja..jb (0-based).
double supcl_(const double *dys, long ja, long jb, const f_int *ner) {
  double d = 0;
  for (long j = ja; j < jb; ++j)
    for (long l = j + 1; l <= jb; ++l) {
      const double v = dys[pos1(ner[j], ner[l])];
      if (v > d) d = v;
    }
  return d;
}

// The splinter search's value of the object at position t of the run ja..jb
// whose first nr positions remain: its average dissimilarity to the other
// remaining objects less its average to the splinter group, summed in
// position order.
inline double splinter_value(const double *dys, const f_int *ner, long ja, long nr, long jb,
                             long t) {
  const long ns = jb - ja + 1 - nr;
  double sr = 0, ss = 0;
  for (long u = ja; u < ja + nr; ++u)
    if (u != t) sr += dys[pos1(ner[t], ner[u])];
  for (long u = ja + nr; u <= jb; ++u) ss += dys[pos1(ner[t], ner[u])];
  return sr / static_cast<double>(nr - 1) - ss / static_cast<double>(ns);
}

// The sums of the splinter search kept from move to move, by object: the
// dissimilarities to the remaining objects (sr) and to the splinter group
// (ss), each updated by one term a move, and the sum of their magnitudes
// over the run (mag), which bounds how far the kept sums can lie from sums
// taken afresh.  The kept sums only preselect: the objects whose kept value
// lies within that bound of the largest get their value summed afresh in
// position order, and the largest of those (the first among equals) is the
// object a scan of every object would take, at a cost of the run's length a
// move instead of its square.
struct SplinterSums {
  std::vector<double> sr, ss, mag;
  explicit SplinterSums(long n) : sr(n + 1), ss(n + 1), mag(n + 1) {}
};

// Divisive analysis; kwan is indexed by position (run lengths).
void splyt_(long n, f_int *kwan, f_int *ner, double *ban, const double *dys, f_int *merge) {
  const long nm1 = n - 1, len = n * (n - 1) / 2 + 1;
  for (long i = 0; i < n; ++i) {
    ner[i] = i + 1;
    ban[i] = 0;
    kwan[i] = 0;
  }
  kwan[0] = n;
  double h0 = 0;
  for (long t = 0; t < len; ++t)
    if (dys[t] > h0) h0 = dys[t];
  // When every dissimilarity is one finite value c, so is every run's, and
  // the sums the search takes need no pass over the pairs: a sum of k of
  // them in position order is the k-th partial sum of c, the same for
  // every object, so every object ties and the first in position order is
  // the one a scan takes (each split then costs a move's shifts, not the
  // run's pairs).
  const double c = len > 1 ? dys[1] : 0;
  bool one_value = len > 1 && std::isfinite(c);
  for (long t = 1; t < len && one_value; ++t) one_value = dys[t] == c;
  std::vector<double> csum;  // csum[k]: c added k times from 0, in order
  if (one_value) {
    csum.resize(n);
    for (long k = 1; k < n; ++k) csum[k] = csum[k - 1] + c;
  }
  auto D = [dys](long a, long b) { return dys[pos1(a, b)]; };
  long splits = 0, ja = 0;
  std::vector<f_int> tmp(n);
  // The object at position at moves to position last, those between it
  // moving forward; returns it.
  auto move_back = [&](long at, long last) {
    const f_int o = ner[at];
    for (long t = at; t < last; ++t) ner[t] = ner[t + 1];
    ner[last] = o;
    return o;
  };
  // The object at position last sinks into the splinter group after it
  // (up to hi), which stays in increasing order.
  auto sink = [&](long last, long hi) {
    for (long t = last; t < hi && ner[t + 1] < ner[t]; ++t) {
      const f_int w = ner[t];
      ner[t] = ner[t + 1];
      ner[t + 1] = w;
    }
  };
  // The end of a split of the run lo..hi into nr remaining objects and ns
  // splinter objects after them: the part of the smaller first object goes
  // first; returns the first part's length, the run lengths recorded.
  auto part = [&](long lo, long hi, long nr, long ns) {
    const long L = hi - lo + 1;
    long first = nr;
    if (ner[lo] > ner[lo + nr]) {  // splinter group to the front
      long t = 0;
      for (long u = lo + nr; u <= hi; ++u) tmp[t++] = ner[u];
      for (long u = lo; u < lo + nr; ++u) tmp[t++] = ner[u];
      for (long u = 0; u < L; ++u) ner[lo + u] = tmp[u];
      first = ns;
    }
    kwan[lo] = first;
    kwan[lo + first] = L - first;
    return first;
  };
  SplinterSums sums(n);
  std::vector<long> cand;
  while (splits < nm1) {
    if (ja >= n) ja = 0;
    const long L = kwan[ja];
    if (L <= 1) {
      ja += (L < 1) ? 1 : L;
      continue;
    }
    const long jb = ja + L - 1;
    double height = (splits == 0) ? h0 : 0;
    long first;
    if (L == 2) {
      if (splits != 0) height = supcl_(dys, ja, jb, ner);
      kwan[ja] = 1;
      kwan[jb] = 1;
      first = 1;
    } else if (one_value) {
      // The first object starts the splinter group; each move takes the
      // first remaining object while its value, the same for all, is
      // positive (a rounding of the partial sums can make it so).
      if (splits != 0) height = c > 0 ? c : 0;
      move_back(ja, jb);
      long nr = L - 1, ns = 1;
      while (nr > 1) {
        if (SignalPending) process_signal();  // each move of the splinter search is a safe point
        const double dd = csum[nr - 1] / static_cast<double>(nr - 1) -
                          csum[ns] / static_cast<double>(ns);
        if (!(dd > 0)) break;
        const long last = ja + nr - 1;
        move_back(ja, last);
        --nr;
        ++ns;
        sink(last, jb);
      }
      first = part(ja, jb, nr, ns);
    } else {
      // The splinter group starts with the object farthest from the rest;
      // each object's sum starts its kept sums.  One pass over the pairs
      // (u outer, t < u inner) adds every object's dissimilarities in
      // position order and finds the run's diameter.
      for (long t = ja; t <= jb; ++t) {
        sums.sr[ner[t]] = 0;
        sums.ss[ner[t]] = 0;
        sums.mag[ner[t]] = 0;
      }
      double diam = 0;
      for (long u = ja + 1; u <= jb; ++u) {
        const f_int ou = ner[u];
        double su = sums.sr[ou], mu = sums.mag[ou];
        for (long t = ja; t < u; ++t) {
          const f_int ot = ner[t];
          const double v = D(ot, ou), a = std::fabs(v);
          if (v > diam) diam = v;
          sums.sr[ot] += v;
          sums.mag[ot] += a;
          su += v;
          mu += a;
        }
        sums.sr[ou] = su;
        sums.mag[ou] = mu;
      }
      if (splits != 0) height = diam;
      double big = -1, total = 0;
      long at = ja;
      for (long t = ja; t <= jb; ++t) {
        const double s = sums.sr[ner[t]];
        total += sums.mag[ner[t]];
        if (s > big) {
          big = s;
          at = t;
        }
      }
      // Kept sums serve only runs of finite dissimilarities; others are
      // scanned afresh at every move.
      const bool kept = std::isfinite(total);
      auto move_out = [&](f_int o, long end) {  // o leaves the remaining ja..end-1
        if (!kept) return;
        for (long u = ja; u < end; ++u) {
          const f_int q = ner[u];
          const double v = D(q, o);
          sums.sr[q] -= v;
          sums.ss[q] += v;
        }
      };
      move_out(move_back(at, jb), jb);
      // Rounding bound of a value from kept sums against one summed afresh:
      // both lie within (terms + moves) units of the magnitudes' sum.
      const double unit = 4.0 * static_cast<double>(2 * L + 8) * std::numeric_limits<double>::epsilon();
      long nr = L - 1, ns = 1;  // remaining ja..ja+nr-1, splinter after it
      while (nr > 1) {
        if (SignalPending) process_signal();  // each move of the splinter search is a safe point
        double dmax = -1;
        long mt = ja;
        const double dr = static_cast<double>(nr - 1), dsn = static_cast<double>(ns);
        if (kept) {
          // Preselect by the kept sums, then take the first largest value
          // summed afresh among the preselected (every other lies below).
          double lo = -std::numeric_limits<double>::infinity();
          for (long t = ja; t < ja + nr; ++t) {
            const f_int q = ner[t];
            const double v = sums.sr[q] / dr - sums.ss[q] / dsn;
            const double e = unit * sums.mag[q] * (1 / dr + 1 / dsn);
            if (v - e > lo) lo = v - e;
          }
          cand.clear();
          for (long t = ja; t < ja + nr; ++t) {
            const f_int q = ner[t];
            const double v = sums.sr[q] / dr - sums.ss[q] / dsn;
            const double e = unit * sums.mag[q] * (1 / dr + 1 / dsn);
            if (v + e >= lo) cand.push_back(t);
          }
          for (long t : cand) {
            const double dd = splinter_value(dys, ner, ja, nr, jb, t);
            if (dd > dmax) {
              dmax = dd;
              mt = t;
            }
          }
        } else {
          for (long t = ja; t < ja + nr; ++t) {
            const double dd = splinter_value(dys, ner, ja, nr, jb, t);
            if (dd > dmax) {
              dmax = dd;
              mt = t;
            }
          }
        }
        if (!(dmax > 0)) break;
        const long last = ja + nr - 1;
        const f_int o = move_back(mt, last);
        --nr;
        ++ns;
        move_out(o, ja + nr);
        sink(last, jb);
      }
      first = part(ja, jb, nr, ns);
    }
    ban[ja + first] = height;
    ++splits;
    ja += first;
  }
  std::vector<char> used(n, 0);
  for (long step = 0; step < nm1; ++step) {
    double best = h0;
    long at = -1;
    for (long t = 1; t < n; ++t)
      if (!used[t] && ban[t] <= best) {
        best = ban[t];
        at = t;
      }
    if (at < 1) break;  // (never: every height lies at or below h0)
    used[at] = 1;
    merge[step] = through_rows(-ner[at - 1], step, merge, nm1);
    merge[step + nm1] = through_rows(-ner[at], step, merge, nm1);
  }
}

// Agglomerative or divisive coefficient from the banner.
double banag_(long n, const double *ban) {
  double h = 0;
  for (long t = 1; t < n; ++t)
    if (ban[t] > h) h = ban[t];
  double sum = 0;
  for (long k = 1; k <= n; ++k) {
    const long k1 = (k == n) ? n : k + 1;
    const long k2 = (k == 1) ? 2 : k;
    const double b1 = ban[k1 - 1], b2 = ban[k2 - 1];
    sum = (sum + 1) - ((b1 < b2) ? b1 : b2) / h;
  }
  return sum / static_cast<double>(n);
}

}  // namespace

void twins_(f_int *nn, f_int *jpp, double *x, double *dys, double *dys2, f_int *jdyss,
            double *valmd, f_int *jtmd, f_int *ndyst, f_int *jalg, f_int *method, f_int *kwan,
            f_int *ner, double *ban, double *coef, f_int *merge) {
  const vcluster::Args need("twins");
  const long n = need.size(nn, "nn"), p = need.size(jpp, "jpp");
  {
    const double dn = static_cast<double>(n);
    need(jdyss, 1, "jdyss");
    if (*jdyss == 0) {
      need(x, dn * p, "x");
      need(valmd, p, "valmd");
      need(jtmd, p, "jtmd");
      need(ndyst, 1, "ndyst");
    }
    need(dys, dn * (dn - 1) / 2 + 1, "dys");
    need(dys2, dn * (dn - 1) / 2 + 1, "dys2");
    need(jalg, 1, "jalg");
    need(method, 1, "method");
    need(kwan, dn, "kwan");
    need(ner, dn, "ner");
    need(ban, dn, "ban");
    need(coef, 1, "coef");
    need(merge, 2 * (dn - 1), "merge");
  }
  if (*jdyss != 0) {
    *jpp = 1;
  } else {
    f_int halt = 0;
    dysta4_(nn, jpp, x, dys, ndyst, jtmd, valmd, &halt);
    if (halt != 0) {
      *jdyss = -1;
      return;
    }
  }
  const long len = n * (n - 1) / 2 + 1;
  for (long t = 0; t < len; ++t) dys2[t] = dys[t];
  if (n < 2) return;
  if (*jalg == 2) {
    splyt_(n, kwan, ner, ban, dys, merge);
  } else {
    averl_(n, kwan, ner, ban, dys, *method, merge);
  }
  *coef = banag_(n, ban);
}
