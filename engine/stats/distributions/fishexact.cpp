/*
 * fishexact.cpp — the p-value of Fisher's exact test for an r x c table by
 * the network algorithm of Mehta and Patel.
 *
 * The tables with the observed margins are the paths through a network
 * whose stages are the columns (distributed from the smallest total up); a
 * node is the multiset of row totals still to be filled, keyed by its
 * digits in radix M in an open-addressing table per stage, with a sorted
 * list of past-path lengths and their multiplicities.  Bounds on the
 * longest and shortest completion (fexbounds.cpp) decide whether all, none
 * or some completions of a node are at least as extreme as the observed
 * table; in hybrid mode an undecided node meeting Cochran's conditions is
 * settled by a chi-square approximation.  All working storage is the
 * caller's; the error codes say which of it was too small.
 *
 * Both bound tests carry the same relative tolerance: a node whose
 * shortest completion ties the observed table (up to rounding) is kept
 * rather than dropped, so tables exactly as probable as the observed one
 * are always counted.  Tables the caller's arrays cannot describe (fewer
 * than 2 rows or columns, negative counts, an empty table, a radix not above
 * every row total) are refused; larger totals grow the log-factorial table.
 */
#include "core/interface/arg_check.h"
#include "stats/distributions/fishexact.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/evaluator/errors.h"
#include "stats/distributions/fortran_dist.h"

namespace {

std::vector<double> lfact_table, log_table;  // log i!, log i

}  // namespace

namespace vdist {

void fex_build_table(long n) {
  if (n < 200) n = 200;
  lfact_table.assign(n + 1, 0.0);
  log_table.assign(n + 1, 0.0);
  for (long i = 1; i <= n; i++) {
    double x = static_cast<double>(i + 1);
    lfact_table[i] = std::lgamma(x);
    log_table[i] = std::log(static_cast<double>(i));
  }
}

double fex_lfact(long i) {
  if (i < 0 || i >= static_cast<long>(lfact_table.size()))
    S_error("internal error in Fisher's exact test: log-factorial index %ld", i);
  return lfact_table[i];
}

double fex_log(long i) {
  if (i < 1 || i >= static_cast<long>(log_table.size()))
    S_error("internal error in Fisher's exact test: logarithm index %ld", i);
  return log_table[i];
}

}  // namespace vdist

using vdist::fex_lfact;
using vdist::fex_log;

void dfexsort_(f_int *src, f_int *dst, f_int *n, f_int *nz) {
  for (f_int i = 0; i < *n; i++) {
    const f_int v = src[i];
    f_int j = i;
    while (j > 0 && dst[j - 1] < v) {  // stable: equal values keep their order
      dst[j] = dst[j - 1];
      j--;
    }
    dst[j] = v;
  }
  f_int k = 0;
  while (k < *n && dst[k] >= 1) k++;
  *nz = k;
}

namespace {

// Fills rows p.. (0-based) with the amount a, greedily; the cells are
// rho - x, and s loses log cell! for every cell placed.
void fill(f_int *x, const f_int *rho, f_int q, f_int p, f_int a, double *s) {
  f_int i = p;
  while (i < q && rho[i] < a) {
    x[i] = 0;
    *s -= fex_lfact(rho[i]);
    a -= rho[i];
    i++;
  }
  if (i < q) {
    x[i] = rho[i] - a;
    *s -= fex_lfact(a);
    i++;
  }
  for (; i < q; i++) x[i] = rho[i];
}

}  // namespace

// The next daughter of a node: cells of 0..rho_i summing to n in
// decreasing lexicographic order; x = rho - cell.
void dfexgenr_(f_int *x, f_int *rho, f_int *n, f_int *q, f_int *first, f_int *done, double *s) {
  const f_int Q = *q;
  if (*first) {
    *first = 0;
    *done = 0;
    fill(x, rho, Q, 0, *n, s);
    return;
  }
  f_int after = 0;  // cells of the rows after i
  for (f_int i = Q - 1; i >= 0; i--) {
    const f_int cell = rho[i] - x[i];
    const f_int room = rho[i] < *n - after ? rho[i] : *n - after;
    *s += fex_lfact(cell);
    if (cell == room) {  // full
      after += cell;
      if (after == *n) {
        *done = 1;
        return;
      }
      continue;
    }
    f_int j = i - 1;
    while (j >= 0 && rho[j] - x[j] == 0) j--;
    if (j < 0) {
      *done = 1;
      return;
    }
    const f_int cj = rho[j] - x[j];
    *s += fex_log(cj);
    x[j] += 1;  // cell_j lowered by one
    f_int amount = 1;
    for (f_int l = j + 1; l < Q; l++) amount += rho[l] - x[l];
    // Rows j+1.. gave back their log cell! above (rows between j and i hold 0).
    fill(x, rho, Q, j + 1, amount, s);
    return;
  }
  *done = 1;
}

// Cochran's conditions for the remaining sub-table and, when they hold, the
// chi-square approximation of the probability still to count.
void dfexhybrid_(f_int *rho, f_int *c, f_int *q, f_int *m, f_int *N, double *delta, double *prob,
                 f_int *flag) {
  *flag = 0;
  long small = 0;
  for (f_int i = 0; i < *q; i++)
    for (f_int j = 0; j < *m; j++) {
      const double e = static_cast<double>(rho[i]) * c[j] / *N;
      if (e < 1) return;
      if (e < 5) small++;
    }
  if (100.0 * small / (*q * *m) >= 20) return;
  *flag = 1;
  double A = 0, B = 0;
  for (f_int i = 0; i < *q; i++) A += fex_log(rho[i]);
  for (f_int j = 0; j < *m; j++) B += fex_log(c[j]);
  double d = static_cast<double>((*q - 1) * (*m - 1));
  double z = -2 * (0.5 * ((*q - 1) * B + (*m - 1) * A - (*q * *m - 1) * std::log(static_cast<double>(*N)) +
                          1.837877 * d) + *delta);
  *prob = 1;
  if (z > 0) {
    double p;
    tovanpchisq_(&z, &d, &p);
    *prob = 1 - p;
  }
}

namespace {

constexpr f_int kEmpty = -9999;

struct Network {
  f_int ldkey, ldstp, M;
  f_int *key, *ipoin, *link, *ifrq;
  double *stp;
  f_int counter[2] = {0, 0};

  f_int &K(int s, f_int slot) { return key[s * ldkey + slot]; }
  f_int &IP(int s, f_int slot) { return ipoin[s * ldkey + slot]; }
  f_int &LN(int s, f_int e) { return link[s * ldstp + e]; }
  f_int &FQ(int s, f_int e) { return ifrq[s * ldstp + e]; }
  double &ST(int s, f_int e) { return stp[s * ldstp + e]; }

  // A new past-path entry of stage s (0-based index), or -1 when full.
  f_int take(int s) {
    if (counter[s] >= ldstp) return -1;
    return counter[s]++;
  }

  // Stores (p, f) for the daughter rows[0..q-1] in stage s; returns an error
  // code (0 when stored).
  f_int store(int s, const f_int *rows, f_int q, double p, f_int f, f_int k) {
    int64_t kv = 0;
    for (f_int j = q - 1; j >= 0; j--) {
      if (kv > (std::numeric_limits<int64_t>::max() - rows[j]) / M) return -1;
      kv = kv * M + rows[j];
    }
    const f_int home = kv % ldkey;
    f_int slot = home;
    for (;;) {
      if (K(s, slot) == kEmpty) {
        const f_int e = take(s);
        if (e < 0) return 10 * k;
        K(s, slot) = kv;
        IP(s, slot) = e;
        LN(s, e) = -1;
        ST(s, e) = p;
        FQ(s, e) = f;
        return 0;
      }
      if (K(s, slot) == kv) break;
      slot = slot + 1 == ldkey ? 0 : slot + 1;
      if (slot == home) return k;
    }
    f_int prev = -1, e = IP(s, slot);
    while (e >= 0) {
      if (std::fabs(p - ST(s, e)) <= 0.0010000000474974513) {
        FQ(s, e) += f;
        return 0;
      }
      if (ST(s, e) > p) break;
      prev = e;
      e = LN(s, e);
    }
    const f_int ne = take(s);
    if (ne < 0) return 10 * k;
    ST(s, ne) = p;
    FQ(s, ne) = f;
    LN(s, ne) = e;
    if (prev < 0) IP(s, slot) = ne;
    else LN(s, prev) = ne;
    return 0;
  }
};

}  // namespace

void dfishexact_(f_int *table, f_int *nrow, f_int *ncol, double *pre, f_int *M, f_int *ldkey,
                 f_int *ldstp, f_int *hybrid, f_int *key, f_int *ipoin, f_int *link, f_int *ifrq,
                 double *stp, f_int *ierr) {
  {
    const s_arg_check check("dfishexact");
    const double r = check.size(nrow, "nrow"), c = check.size(ncol, "ncol");
    const double lk = check.size(ldkey, "ldkey"), ls = check.size(ldstp, "ldstp");
    check(table, r * c, "table");
    check(pre, 1, "pre");
    check(M, 1, "M");
    check(hybrid, 1, "hybrid");
    check(key, 2 * lk, "key");
    check(ipoin, 2 * lk, "ipoin");
    check(link, 2 * ls, "link");
    check(ifrq, 2 * ls, "ifrq");
    check(stp, 2 * ls, "stp");
    check(ierr, 1, "ierr");
  }
  const f_int R = *nrow, C = *ncol;
  if (R < 2 || C < 2) S_error("Fisher's exact test needs at least 2 rows and 2 columns (got %ld by %ld)", (long)R, (long)C);
  if (*ldkey < 1 || *ldstp < 1) S_error("Fisher's exact test: work sizes must be positive");
  std::vector<f_int> rows(R, 0), cols(C, 0);
  f_int N = 0;
  for (f_int j = 0; j < C; j++)
    for (f_int i = 0; i < R; i++) {
      const f_int v = table[j * R + i];
      if (v < 0) S_error("Fisher's exact test: negative count %ld in the table", (long)v);
      rows[i] += v;
      cols[j] += v;
      N += v;
    }
  if (N < 1) S_error("Fisher's exact test: the table is empty");
  vdist::fex_build_table(N);
  *ierr = 0;
  f_int Rmax = 0;
  for (f_int r : rows) Rmax = r > Rmax ? r : Rmax;
  double obs = 0, Kc = -fex_lfact(N);
  for (f_int j = 0; j < C; j++) {
    obs += fex_lfact(cols[j]);
    for (f_int i = 0; i < R; i++) obs -= fex_lfact(table[j * R + i]);
  }
  for (f_int r : rows) Kc += fex_lfact(r);
  if (*M == 0) *M = Rmax % 2 == 0 ? Rmax + 11 : Rmax + 12;
  if (*M <= Rmax) S_error("Fisher's exact test: key radix %ld must exceed every row total", (long)*M);
  // Column totals in descending order and their prefix quantities (1-based k).
  std::vector<f_int> cs(C);
  f_int nz, Cn = C;
  dfexsort_(cols.data(), cs.data(), &Cn, &nz);
  std::vector<f_int> Nk(C + 1, 0);
  std::vector<double> Lk(C + 1, 0), Gk(C + 1, 0);
  for (f_int k = 1; k <= C; k++) {
    Nk[k] = Nk[k - 1] + cs[k - 1];
    Lk[k] = fex_lfact(Nk[k]);
    Gk[k] = Gk[k - 1] + fex_lfact(cs[k - 1]);
  }
  Network net{*ldkey, *ldstp, *M, key, ipoin, link, ifrq, stp};
  for (f_int i = 0; i < 2 * *ldkey; i++) key[i] = kEmpty;
  *pre = 0;
  const double obs_tol = obs * 1.0000100135803223;

  f_int k = C;
  int I = static_cast<int>(C % 2);  // 0-based stage columns
  int G = 1 - I;
  std::vector<f_int> x(R), xs(R), node(R);
  // Expands a node with past-path list `entries`; returns an error code.
  auto expand = [&](const f_int *rho, f_int q, const std::vector<std::pair<double, f_int>> &entries) -> f_int {
    f_int n = cs[k - 1];
    double s = fex_lfact(n);
    f_int first = 1, done = 0;
    std::vector<f_int> rho_v(rho, rho + q);
    for (;;) {
      dfexgenr_(x.data(), rho_v.data(), &n, &q, &first, &done, &s);
      if (done) return 0;
      f_int qq = q, qd;
      dfexsort_(x.data(), xs.data(), &qq, &qd);
      double v = Lk[k - 1];
      for (f_int i = 0; i < qd; i++) v -= fex_lfact(xs[i]);
      double longest, shortest;
      if (k - 1 == 1) {
        longest = shortest = v;
      } else {
        longest = shortest = Gk[k - 1];
        f_int nb = k - 1, T = Nk[k - 1];
        if (*hybrid == 0) dfexminil_(xs.data(), cs.data(), &qd, &nb, &T, &longest);
        else dfexmini_(xs.data(), cs.data(), &qd, &nb, &T, &longest);
        dfexmaxi_(xs.data(), cs.data(), &qd, &nb, &shortest);
      }
      for (const auto &[p, f] : entries) {
        const double pp = p + s;
        if (pp + longest <= obs_tol) {
          *pre += f * std::exp(v + pp + Kc);
        } else if (pp + shortest > obs_tol) {  // tolerance: ties are kept
          // no completion counts
        } else {
          if (*hybrid != 0) {
            double delta = obs - pp - v, prob = 0;
            f_int flag = 0, nb = k - 1, T = Nk[k - 1];
            dfexhybrid_(xs.data(), cs.data(), &qd, &nb, &T, &delta, &prob, &flag);
            if (flag) {
              *pre += f * std::exp(v + pp + Kc) * prob;
              continue;
            }
          }
          const f_int e = net.store(G, xs.data(), qd, pp, f, k);
          if (e) return e;
        }
      }
    }
  };
  {
    std::vector<std::pair<double, f_int>> root{{0.0, 1}};
    if ((*ierr = expand(rows.data(), R, root))) return;
  }
  std::vector<std::pair<double, f_int>> entries;
  f_int slot = *ldkey;  // after the root the scan stands at the end
  for (;;) {
    if (slot >= *ldkey) {
      net.counter[I] = 0;
      if (net.counter[G] == 0) break;
      k--;
      std::swap(I, G);
      slot = 0;
      continue;
    }
    f_int kv = net.K(I, slot);
    if (kv == kEmpty) {
      slot++;
      continue;
    }
    net.K(I, slot) = kEmpty;
    f_int q = 0;
    while (kv > 0) {
      node[q++] = kv % *M;
      kv /= *M;
    }
    *nrow = q;
    entries.clear();
    for (f_int e = net.IP(I, slot); e >= 0; e = net.LN(I, e)) entries.emplace_back(net.ST(I, e), net.FQ(I, e));
    if ((*ierr = expand(node.data(), q, entries))) return;
    slot++;
  }
}
