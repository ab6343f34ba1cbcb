/*
 * twins.cpp — agglomerative nesting with five linkage methods and divisive
 * analysis.  Both keep every cluster as a contiguous run of an object
 * order and record, between neighbours in that order, the height at which
 * they were joined (the banner); a merge matrix names objects negatively
 * and earlier merge steps positively.
 *
 * Agglomeration rescans every pair of active clusters at each step (cubic
 * in n, by design) and updates the dissimilarities in place; the scan runs
 * over memory in storage order and keeps the tie rule of the row-wise scan:
 * among equal smallest dissimilarities the pair last in (l, j) order wins.
 */
#include <cmath>
#include <vector>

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

// Agglomerative nesting; kwan is indexed by object (cluster sizes).
void averl(long n, f_int *kwan, f_int *ner, double *ban, double *dys, long method, f_int *merge) {
  const long nm1 = n - 1;
  std::vector<long> reps;
  for (long i = 1; i <= n; ++i) {
    kwan[i - 1] = 1;
    ner[i - 1] = i;
    reps.push_back(i);
  }
  for (long step = 0; step < nm1; ++step) {
    const long k = reps[1];  // the smallest representative above 1
    double best = static_cast<double>(1.1f) * dys[pos1(1, k)] + 1;
    long la = -1, lb = -1;
    // Pairs (l, j), l < j: storage order is j outer, l inner; ties go to
    // the larger l, then the larger j, as in an l-outer scan with <=.
    const long nr = static_cast<long>(reps.size());
    for (long jj = 1; jj < nr; ++jj) {
      const long j = reps[jj];
      const double *col = dys + (j - 2) * (j - 1) / 2;
      for (long ll = 0; ll < jj; ++ll) {
        const long l = reps[ll];
        const double d = col[l];
        if (d < best || (d == best && (l > la || (l == la && j > lb)))) {
          best = d;
          la = l;
          lb = j;
        }
      }
    }
    merge[step] = through_rows(-la, step, merge, nm1);
    merge[step + nm1] = through_rows(-lb, step, merge, nm1);
    // B's run moves to follow A's run; the runs between rotate behind it.
    long pa = 0, pb = 0;
    for (long t = 0; t < n; ++t) {
      if (ner[t] == la) pa = t;
      if (ner[t] == lb) pb = t;
    }
    ban[pb] = best;
    const long aend = pa + kwan[la - 1], blen = kwan[lb - 1];
    if (pb != aend) {
      std::vector<f_int> on(ner + aend, ner + pb + blen);
      std::vector<double> ob(ban + aend, ban + pb + blen);
      const long mid = pb - aend;  // entries between the two runs
      for (long t = 0; t < blen; ++t) {
        ner[aend + t] = on[mid + t];
        ban[aend + t] = ob[mid + t];
      }
      for (long t = 0; t < mid; ++t) {
        ner[aend + blen + t] = on[t];
        ban[aend + blen + t] = ob[t];
      }
    }
    const double a = static_cast<double>(kwan[la - 1]), b = static_cast<double>(kwan[lb - 1]);
    const double dab = best;
    for (long q : reps) {
      if (q == la || q == lb) continue;
      const double daq = dys[pos1(la, q)], dbq = dys[pos1(lb, q)];
      double v;
      switch (method) {
        case 2: v = (daq < dbq) ? daq : dbq; break;
        case 3: v = (daq > dbq) ? daq : dbq; break;
        case 4: {
          const double qq = static_cast<double>(kwan[q - 1]);
          const double t = (a + b) + qq;
          v = std::sqrt(dab * (-(qq / t) * dab) +
                        (daq * (((a + qq) / t) * daq) + dbq * (((b + qq) / t) * dbq)));
          break;
        }
        case 5: v = (daq + dbq) * 0.5; break;
        default: v = (a / (a + b)) * daq + (b / (a + b)) * dbq; break;
      }
      dys[pos1(la, q)] = v;
    }
    kwan[la - 1] = static_cast<f_int>(a + b);
    kwan[lb - 1] = 0;
    for (size_t t = 0; t < reps.size(); ++t)
      if (reps[t] == lb) {
        reps.erase(reps.begin() + static_cast<long>(t));
        break;
      }
  }
}

// Largest dissimilarity among the objects at positions ja..jb (0-based).
double supcl(const double *dys, long ja, long jb, const f_int *ner) {
  double d = 0;
  for (long j = ja; j < jb; ++j)
    for (long l = j + 1; l <= jb; ++l) {
      const double v = dys[pos1(ner[j], ner[l])];
      if (v > d) d = v;
    }
  return d;
}

// Divisive analysis; kwan is indexed by position (run lengths).
void splyt(long n, f_int *kwan, f_int *ner, double *ban, const double *dys, f_int *merge) {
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
  auto D = [dys](long a, long b) { return dys[pos1(a, b)]; };
  long splits = 0, ja = 0;
  std::vector<f_int> tmp(n);
  while (splits < nm1) {
    if (ja >= n) ja = 0;
    const long L = kwan[ja];
    if (L <= 1) {
      ja += (L < 1) ? 1 : L;
      continue;
    }
    const long jb = ja + L - 1;
    const double height = (splits == 0) ? h0 : supcl(dys, ja, jb, ner);
    long first;
    if (L == 2) {
      kwan[ja] = 1;
      kwan[jb] = 1;
      first = 1;
    } else {
      // The splinter group starts with the object farthest from the rest.
      double big = -1;
      long at = ja;
      for (long t = ja; t <= jb; ++t) {
        double s = 0;
        for (long u = ja; u <= jb; ++u)
          if (u != t) s += D(ner[t], ner[u]);
        if (s > big) {
          big = s;
          at = t;
        }
      }
      {
        const f_int o = ner[at];
        for (long t = at; t < jb; ++t) ner[t] = ner[t + 1];
        ner[jb] = o;
      }
      long nr = L - 1, ns = 1;  // remaining ja..ja+nr-1, splinter after it
      while (nr > 1) {
        double dmax = -1;
        long mt = ja;
        for (long t = ja; t < ja + nr; ++t) {
          double sr = 0, ss = 0;
          for (long u = ja; u < ja + nr; ++u)
            if (u != t) sr += D(ner[t], ner[u]);
          for (long u = ja + nr; u <= jb; ++u) ss += D(ner[t], ner[u]);
          const double dd = sr / static_cast<double>(nr - 1) - ss / static_cast<double>(ns);
          if (dd > dmax) {
            dmax = dd;
            mt = t;
          }
        }
        if (!(dmax > 0)) break;
        const f_int o = ner[mt];
        const long last = ja + nr - 1;
        for (long t = mt; t < last; ++t) ner[t] = ner[t + 1];
        ner[last] = o;
        --nr;
        ++ns;
        // Sink into the splinter group, which stays in increasing order.
        for (long t = last; t < jb && ner[t + 1] < ner[t]; ++t) {
          const f_int w = ner[t];
          ner[t] = ner[t + 1];
          ner[t + 1] = w;
        }
      }
      first = nr;
      if (ner[ja] > ner[ja + nr]) {  // splinter group to the front
        long t = 0;
        for (long u = ja + nr; u <= jb; ++u) tmp[t++] = ner[u];
        for (long u = ja; u < ja + nr; ++u) tmp[t++] = ner[u];
        for (long u = 0; u < L; ++u) ner[ja + u] = tmp[u];
        first = ns;
      }
      kwan[ja] = first;
      kwan[ja + first] = L - first;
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
    used[at] = 1;
    merge[step] = through_rows(-ner[at - 1], step, merge, nm1);
    merge[step + nm1] = through_rows(-ner[at], step, merge, nm1);
  }
}

// Agglomerative or divisive coefficient from the banner.
double coefficient(long n, const double *ban) {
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
  const long n = *nn;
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
    splyt(n, kwan, ner, ban, dys, merge);
  } else {
    averl(n, kwan, ner, ban, dys, *method, merge);
  }
  *coef = coefficient(n, ban);
}
