/*
 * fexbounds.cpp — bounds on the longest and shortest paths through the rest
 * of the network of Fisher's exact test, for a sub-table given only by its
 * margins (rows a_1 >= ... >= a_na, columns b_1 >= ... >= b_nb, total T).
 *
 * The path length of a completion y is Gamma - sum log y_ij!, so the
 * longest path needs the minimum of sum log y! (dfexminil_ by a search over
 * candidate distributions of the last row around their expected values,
 * settled early by the even-split test dfexminmal_; dfexmini_ estimates it
 * in one pass) and the shortest path its maximum (dfexmaxi_ by a
 * depth-first search over the vertex tables that pair a line with the
 * first line of the other margin).  Each receives Gamma in `val` and
 * lowers it by the bound.
 *
 * The published routines work in fixed arrays (10 values per margin, 400
 * candidates, 200 pending problems, 20 search levels) and trust that every
 * rounded candidate is feasible; here the lists grow as needed and every
 * candidate range is clipped to what its row and columns can hold.
 */
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/evaluator/errors.h"
#include "stats/distributions/fishexact.h"

namespace {

using Vec = std::vector<long>;
using vdist::fex_lfact;

double f(long i) { return fex_lfact(i); }

double sum_f(const Vec &v) {
  double s = 0;
  for (long x : v) s += f(x);
  return s;
}

// The even-split test: true and S when splitting each column as evenly as
// possible over the rows is compatible with the row totals.
bool minmal(const Vec &a, const Vec &b, double &S) {
  const long na = static_cast<long>(a.size()), nb = static_cast<long>(b.size());
  if (na == 0) return false;
  if (a[0] > nb + a[na - 1]) return false;
  Vec q(nb), t(nb);
  long Q = 0;
  for (long j = 0; j < nb; j++) {
    q[j] = b[j] / na;
    t[j] = b[j] - q[j] * na;
    Q += q[j];
  }
  long running = 0;
  for (long i = 1; i <= na - 1; i++) {
    long u = Q;
    for (long j = 0; j < nb; j++)
      if (t[j] >= i) u++;
    running += u - a[i - 1];
    if (running < 0) return false;
  }
  S = 0;
  for (long j = 0; j < nb; j++) S += t[j] * f(q[j] + 1) + (na - t[j]) * f(q[j]);
  return true;
}

void swap_rule(Vec &a, Vec &b) {
  if (a.size() < b.size() || (a.size() == b.size() && a.back() > b.back())) std::swap(a, b);
}

// What column j (0-based, j >= 1) can take of a row total A when the
// columns before it must hold the rest.
void feasible(long A, const Vec &b, long j, long &lo, long &hi) {
  long before = 0;
  for (long l = 0; l < j; l++) before += b[l];
  lo = A - before > 0 ? A - before : 0;
  hi = A < b[j] ? A : b[j];
}

// Clips a candidate range for column j to what is feasible.
void clip(long &L, long &U, long A, const Vec &b, long j) {
  long lo, hi;
  feasible(A, b, j, lo, hi);
  if (L < lo) L = lo;
  if (U > hi) U = hi;
}

// A rounded distribution of the row total A over the columns.
Vec lastr(long A, const Vec &b, long na, long T) {
  const long nb = static_cast<long>(b.size());
  Vec e(nb, 0);
  for (long j = nb; j >= 2; j--) {
    const double P = static_cast<float>(A + 1) * static_cast<float>(b[j - 1] + 1);
    long ej = static_cast<long>(std::trunc(
        0.5 * (P / (T + (j - 1) * (na - 1) + 1) - 1 +
               static_cast<double>(j - 1 + A) * (na - 1 + b[j - 1]) / (j - 1 + T + na - 1)) + 0.5));
    long lo, hi;
    feasible(A, b, j - 1, lo, hi);
    if (ej < lo) ej = lo;  // clipped into the feasible range
    if (ej > hi) ej = hi;
    e[j - 1] = ej;
    A -= ej;
    T -= b[j - 1];
  }
  e[0] = A;
  return e;
}

struct Candidates {
  std::vector<Vec> all;  // every candidate, numbered consecutively
  long lo = 0, hi = -1;  // 0-based range of the final ones
};

long range_lo(double P, long T, long jm1, long na) {
  const double eps = 9.999999747378752e-05;
  return static_cast<long>(std::trunc(P / (T + jm1 * (na - 1) + 1) - eps));
}
long range_hi(long A, long b, long T, long jm1, long na) {
  return static_cast<long>(std::trunc(static_cast<double>(A + jm1) * (na - 1 + b) / (jm1 + na - 1 + T)));
}

Candidates llastr(long A, const Vec &b, long na, long T) {
  const long nb = static_cast<long>(b.size());
  Candidates c;
  {
    const double P = static_cast<float>(A + 1) * static_cast<float>(b[nb - 1] + 1);
    long L = range_lo(P, T, nb - 1, na), U = range_hi(A, b[nb - 1], T, nb - 1, na);
    clip(L, U, A, b, nb - 1);
    for (long x = L; x <= U; x++) {
      Vec v(nb, 0);
      v[nb - 1] = x;
      v[0] = A - x;
      c.all.push_back(v);
    }
  }
  long prev_lo = 0, prev_hi = static_cast<long>(c.all.size()) - 1;
  long Tj = T;
  for (long j = nb - 1; j >= 2; j--) {
    Tj -= b[j];  // T minus the totals of columns j+1..nb (1-based)
    const long start = static_cast<long>(c.all.size());
    for (long p = prev_lo; p <= prev_hi; p++) {
      const long Ap = c.all[p][0];
      const double P = static_cast<float>(Ap + 1) * static_cast<float>(b[j - 1] + 1);
      long L = range_lo(P, Tj, j - 1, na), U = range_hi(Ap, b[j - 1], Tj, j - 1, na);
      clip(L, U, Ap, b, j - 1);
      for (long x = L; x <= U; x++) {
        Vec v = c.all[p];
        v[j - 1] = x;
        v[0] = Ap - x;
        c.all.push_back(v);
      }
    }
    prev_lo = start;
    prev_hi = static_cast<long>(c.all.size()) - 1;
  }
  c.lo = prev_lo;
  c.hi = prev_hi;
  return c;
}

// Sum of log y! at the mode of a 2 x 2 table.
double mode_2x2(const Vec &a, const Vec &b, long T) {
  const long m = (a[0] + 1) * (b[0] + 1) / (T + 2);
  return f(m) + f(a[0] - m) + f(b[0] - m) + f(b[1] - a[0] + m);
}

double minil(Vec a, Vec b, long T) {
  if (a.size() <= 1) return sum_f(b);
  if (b.size() == 1) return sum_f(a);
  if (a.size() * b.size() <= 4) return mode_2x2(a, b, T);
  struct Problem {
    Vec a, b;
    long T;
    double acc;
  };
  double best = 1e10;
  std::vector<Problem> pending;
  Problem cur{std::move(a), std::move(b), T, 0};
  for (;;) {
    double S;
    if (minmal(cur.a, cur.b, S) || minmal(cur.b, cur.a, S)) {
      if (cur.acc + S < best) best = cur.acc + S;
    } else if (cur.a.size() <= 1 || cur.b.size() <= 1) {
      const double v = cur.acc + (cur.a.size() <= 1 ? sum_f(cur.b) : sum_f(cur.a));
      if (v < best) best = v;
    } else {
      swap_rule(cur.a, cur.b);
      const long na = static_cast<long>(cur.a.size());
      const long A = cur.a.back();
      Candidates c = llastr(A, cur.b, na, cur.T);
      if (na == 3 && cur.b.size() == 2) {
        for (long i = c.lo; i <= c.hi; i++) {
          const Vec &x = c.all[i];
          const long b1 = cur.b[0] - x[0], b2 = cur.b[1] - x[1], a1 = cur.a[0];
          const long m = (b1 + 1) * (a1 + 1) / (cur.T - cur.a[2] + 2);
          const double v = cur.acc + f(x[0]) + f(x[1]) + f(m) + f(a1 - m) + f(b1 - m) + f(b2 - a1 + m);
          if (v < best) best = v;
        }
      } else {
        for (long i = c.lo; i <= c.hi; i++) {
          const Vec &x = c.all[i];
          Problem p{Vec(cur.a.begin(), cur.a.end() - 1), cur.b, cur.T - A, cur.acc};
          for (size_t j = 0; j < x.size(); j++) {
            p.b[j] -= x[j];
            p.acc += f(x[j]);
          }
          pending.push_back(std::move(p));
        }
      }
    }
    if (pending.empty()) return best;
    cur = std::move(pending.back());
    pending.pop_back();
  }
}

double mini(Vec a, Vec b, long T) {
  if (a.size() <= 1) return sum_f(b);
  if (b.size() == 1) return sum_f(a);
  double total = 0;
  while (a.size() > 1) {
    if (a.size() * b.size() <= 4 && a.size() == 2 && b.size() == 2) return total + mode_2x2(a, b, T);
    double S;
    if (minmal(a, b, S) || minmal(b, a, S)) return total + S;
    swap_rule(a, b);
    if (b.size() == 1) return total + sum_f(a);
    const long A = a.back();
    Vec e = lastr(A, b, static_cast<long>(a.size()), T);
    total -= 0.00001;
    for (size_t j = 0; j < b.size(); j++) {
      total += f(e[j]);
      b[j] -= e[j];
    }
    T -= A;
    a.pop_back();
  }
  return total + sum_f(b);
}

// Removes element i of v.
Vec reduce(const Vec &v, long i) {
  Vec r(v);
  r.erase(r.begin() + i);
  return r;
}

// Replaces element i of v by w and moves it down to keep v descending; w
// goes before the values equal to it.
Vec revise(const Vec &v, long w, long i) {
  Vec r = reduce(v, i);
  size_t pos = 0;
  while (pos < r.size() && r[pos] > w) pos++;
  r.insert(r.begin() + static_cast<long>(pos), w);
  return r;
}

double maxi(const Vec &a, const Vec &b, double val) {
  if (a.size() <= 1) return 0;
  if (b.size() == 1) return val - sum_f(a);
  if (a.size() * b.size() <= 4) {
    if (a[0] <= b[0]) return val - f(a[0]) - f(b[1]) - f(b[0] - a[0]);
    return val - f(b[0]) - f(a[1]) - f(a[0] - b[0]);
  }
  struct Level {
    Vec R, C;
    double acc;
    bool rows;  // orientation
    long cur, last;
  };
  auto choose = [](Level &L) {
    const long nr = static_cast<long>(L.R.size()), nc = static_cast<long>(L.C.size());
    if (L.R[0] > L.C[0]) {
      if (nr < nc) { L.rows = true; L.last = nr; } else { L.rows = false; L.last = nc - 1; }
    } else if (L.R[0] < L.C[0]) {
      if (nr > nc) { L.rows = false; L.last = nc; } else { L.rows = true; L.last = nr - 1; }
    } else {
      if (nr > nc) { L.rows = false; L.last = nc - 1; } else { L.rows = true; L.last = nr - 1; }
    }
    L.cur = 1;
  };
  double best = 0;
  std::vector<Level> levels;
  levels.push_back(Level{a, b, 0, true, 1, 1});
  choose(levels[0]);
  for (;;) {
    Level &L = levels.back();
    // Pair the chosen line with the first line of the other margin.
    const long i = L.cur - 1;
    const long r = L.rows ? L.R[i] : L.R[0];
    const long c = L.rows ? L.C[0] : L.C[i];
    const long cell = r < c ? r : c;
    Vec R, C;
    const long ri = L.rows ? i : 0, ci = L.rows ? 0 : i;
    if (r == c) {
      R = reduce(L.R, ri);
      C = reduce(L.C, ci);
    } else if (r < c) {
      R = reduce(L.R, ri);
      C = revise(L.C, c - r, ci);
    } else {
      R = revise(L.R, r - c, ri);
      C = reduce(L.C, ci);
    }
    const double acc = L.acc + f(cell);
    if (R.size() <= 1 || C.size() <= 1) {
      const double sum = acc + (R.size() == 1 ? sum_f(C) : 0) + (R.size() != 1 && C.size() == 1 ? sum_f(R) : 0);
      if (sum > best) {
        if (val - sum <= 0.0001) return 0;
        best = sum;
      }
      // The level that made the leaf tries no further index; back-track.
      levels.pop_back();
      bool resumed = false;
      while (!levels.empty()) {
        Level &P = levels.back();
        const Vec &tot = P.rows ? P.R : P.C;
        long j = P.cur + 1;
        while (j <= P.last && tot[j - 1] == tot[j - 2]) j++;
        if (j <= P.last) {
          P.cur = j;
          resumed = true;
          break;
        }
        levels.pop_back();
      }
      if (!resumed) return val - best;
    } else {
      Level next{std::move(R), std::move(C), acc, true, 1, 1};
      choose(next);
      levels.push_back(std::move(next));
    }
  }
}

Vec to_vec(const f_int *v, f_int n) { return Vec(v, v + (n > 0 ? n : 0)); }

}  // namespace

void dfexminil_(f_int *a, f_int *b, f_int *na, f_int *nb, f_int *T, double *val) {
  *val -= minil(to_vec(a, *na), to_vec(b, *nb), *T);
}

void dfexmini_(f_int *a, f_int *b, f_int *na, f_int *nb, f_int *T, double *val) {
  *val -= mini(to_vec(a, *na), to_vec(b, *nb), *T);
}

void dfexmaxi_(f_int *a, f_int *b, f_int *na, f_int *nb, double *val) {
  *val = maxi(to_vec(a, *na), to_vec(b, *nb), *val);
}

void dfexminmal_(f_int *a, f_int *b, f_int *na, f_int *nb, double *v, f_int *ok) {
  double S;
  *ok = minmal(to_vec(a, *na), to_vec(b, *nb), S) ? 1 : 0;
  if (*ok) *v = -S;
}

void dfexchange_(f_int *a, f_int *b, f_int *na, f_int *nb) {
  const f_int n = *na > *nb ? *na : *nb;
  for (f_int i = 0; i < n; i++) std::swap(a[i], b[i]);
  std::swap(*na, *nb);
}

void dfexlastr_(f_int *A, f_int *b, f_int *na, f_int *nb, f_int *e, f_int *T) {
  Vec r = lastr(*A, to_vec(b, *nb), *na, *T);
  for (size_t j = 0; j < r.size(); j++) e[j] = r[j];
}

// The candidate matrix holds 400 rows of 10 entries, column-major.
void dfexllastr_(f_int *A, f_int *b, f_int *na, f_int *nb, f_int *T, f_int *lo, f_int *hi,
                 f_int *cand) {
  if (*nb > 10) S_error("dfexllastr: more than 10 columns");
  Candidates c = llastr(*A, to_vec(b, *nb), *na, *T);
  if (c.all.size() > 400) S_error("dfexllastr: more than 400 candidate rows");
  for (size_t i = 0; i < c.all.size(); i++)
    for (size_t j = 0; j < c.all[i].size(); j++) cand[j * 400 + i] = c.all[i][j];
  *lo = c.lo + 1;
  *hi = c.hi + 1;
}

// Level vectors of dfexmaxi_'s published form: 10 values per level, column l.
void dfexreduce_(f_int *M, f_int *i, f_int *n, f_int *l) {
  f_int *src = M + (*l - 1) * 10, *dst = M + *l * 10;
  for (f_int k = 0, o = 0; k <= *n; k++)
    if (k != *i - 1) dst[o++] = src[k];
}

void dfexrevise_(f_int *M, f_int *v, f_int *i, f_int *n, f_int *l) {
  Vec cur = to_vec(M + (*l - 1) * 10, *n);
  Vec r = revise(cur, *v, *i - 1);
  for (size_t k = 0; k < r.size(); k++) M[*l * 10 + k] = r[k];
}
