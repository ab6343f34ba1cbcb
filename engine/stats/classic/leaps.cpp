/*
 * leaps.cpp — all-subsets regression by leaps and bounds.  From the
 * corrected cross-products of the predictors and the response, leaps2_
 * first orders the variables by a forward selection (dropping those that
 * cannot be pivoted), then walks a tree of nodes: a node has a base set P,
 * a top set Q = P plus its free variables, and stands for every subset
 * between them.  The top regressions (Q less one free variable) come from
 * the matrix swept on Q, the base regressions (P plus the leading free
 * variables) from the matrix swept on P; a node whose top regression can
 * no longer beat the kept subsets of any size it could supply is skipped
 * with its whole subtree.  The NBEST best subsets of each size are kept in
 * lists ordered worst to best (tovanleapsstore_); for adjusted R-squared
 * and Cp one more list keeps the best over all sizes for the bound tests.
 *
 * The cross-products come in single precision as the interface gives them;
 * the sweeps are done in double precision on dense copies.
 */
#include <cstring>
#include <vector>

#include "core/interface/fortran/fortran.h"
#include "core/interface/arg_check.h"
#include "stats/classic/classic.h"
#include "stats/classic/classic2.h"

namespace {

/* Sweeps the symmetric matrix (order m, dense) on k: the other entries lose
   a(i,k)a(k,j)/p, row and column k become -a(i,k)/p and the pivot -1/p.
   Sweeping twice restores the matrix up to the sign of row and column k. */
void pivot(std::vector<double> &a, f_int m, f_int k) {
  const double p = a[k * m + k];
  for (f_int i = 0; i < m; i++) {
    if (i == k) continue;
    const double aik = a[i * m + k];
    if (aik == 0) continue;
    for (f_int j = 0; j < m; j++)
      if (j != k) a[i * m + j] -= aik * a[k * m + j] / p;
  }
  for (f_int i = 0; i < m; i++)
    if (i != k) {
      a[i * m + k] = -a[i * m + k] / p;
      a[k * m + i] = a[i * m + k];
    }
  a[k * m + k] = -1 / p;
}

struct search {
  f_int nv, n, ib, nbest, nuse, ld, m;  // m: matrix order nv + 1 (response last)
  float big, s2;
  std::vector<float> values;  // (nbest + 1) x (nv + 1) lists, slot 1 the worst
  std::vector<f_int> codes;
  std::vector<f_int> bit;  // code of each variable (0-based)

  float &val(f_int col, f_int slot) { return values[col * ld + slot - 1]; }
  float crit(double rss, f_int k) const {
    return ib == 2 ? (float)(rss / (double)(n - k)) : (float)(rss + k * (double)s2);
  }
  /* Offers a subset to its size list and, for criteria 2 and 3, to the
     overall list, each only when it beats that list's worst entry. */
  void offer(double rss, f_int code, f_int size) {
    f_int col = size, ldl = ld;
    float v = (float)rss;
    if (v < val(size - 1, 1)) tovanleapsstore_(&v, &code, &nbest, codes.data(), values.data(), &col, &ldl);
    if (ib > 1) {
      float c = crit(rss, size);
      col = nv + 1;
      if (c < val(nv, 1)) tovanleapsstore_(&c, &code, &nbest, codes.data(), values.data(), &col, &ldl);
    }
  }
  /* True when a subset of size s with residual sum of squares at least r
     could still enter the lists. */
  bool may_improve(double r, f_int s) {
    if (ib == 1) return (float)r < val(s - 1, 1);
    if (ib == 2) return val(nv, 1) > (float)(r / (double)(n - s));
    return val(nv, 1) > (float)(s * (double)s2 + r);
  }

  /* One node: base set P (code, size), top set Q, free positions k..nuse of
     `order` (1-based positions), top regression r; mats swept on P and Q. */
  void node(f_int pcode, f_int psize, f_int qcode, f_int qsize, std::vector<f_int> order,
            f_int k, double r, const std::vector<double> &base, const std::vector<double> &top,
            bool root) {
    const f_int y = nv, I = nuse;
    f_int j = 0;
    for (f_int jj = k; jj <= I - 1; jj++) {
      const f_int s = qsize - 1 - (jj - k);
      if (s < 1) break;
      if (may_improve(r, s)) {
        j = jj;
        break;
      }
    }
    if (j == 0) return;
    const f_int u = root ? I : I - 1 + k - j;
    const f_int u2 = root ? I - 1 : u;
    std::vector<double> t(I + 2, 0.0);
    for (f_int mm = k; mm <= u; mm++) {  // top regressions, kept in descending order
      const f_int v = order[mm - 1];
      const double avy = top[v * m + y], avv = top[v * m + v];
      double val_m = r - avy * avy / avv;
      f_int pos = mm;
      while (pos > k && t[pos - 1] < val_m) {
        t[pos] = t[pos - 1];
        order[pos - 1] = order[pos - 2];
        pos--;
      }
      t[pos] = val_m;
      order[pos - 1] = v;
    }
    std::vector<std::vector<double>> bases;  // the base matrix of each child
    std::vector<double> b = base;
    f_int bcode = pcode;
    for (f_int mm = k; mm <= u2; mm++) {
      const f_int v = order[mm - 1];
      bases.push_back(b);
      pivot(b, m, v);
      bcode += bit[v];
      offer(t[mm], qcode - bit[v], qsize - 1);
      offer(b[y * m + y], bcode, psize + mm - k + 1);
    }
    for (f_int mm = u2; mm >= k; mm--) {
      if (mm >= I - 1) continue;  // one free variable or none: all offered already
      const f_int v = order[mm - 1];
      f_int cp = pcode;
      for (f_int i = k; i < mm; i++) cp += bit[order[i - 1]];
      std::vector<double> ctop = top;
      pivot(ctop, m, v);
      node(cp, psize + mm - k, qcode - bit[v], qsize - 1, order, mm + 1, t[mm], bases[mm - k], ctop,
           false);
    }
  }
};

void leaps_fail(const char *msg) { vclassic::fail(msg); }

}  // namespace

/* Inserts (value, code) into the list of column `size` unless the code is
   already there: entries not above the value move up one slot. */
void tovanleapsstore_(float *value, f_int *code, f_int *nbest, f_int *codes, float *values,
                      f_int *size, f_int *ld) {
  const f_int nb = *nbest, l = *ld;
  float *v = values + (*size - 1) * l;
  f_int *c = codes + (*size - 1) * l;
  for (f_int s = 0; s < nb; s++)
    if (c[s] == *code) return;
  f_int s = 0;
  while (s + 1 < l && *value <= v[s + 1]) {
    v[s] = v[s + 1];
    c[s] = c[s + 1];
    s++;
  }
  v[s] = *value;
  c[s] = *code;
}

void leaps2_(float *a, f_int *nvp, f_int *ldap, f_int *np, f_int *ibp, f_int *nbestp, float *tolp,
             f_int *codes_out, float *crit_out, f_int *sizes_out, f_int *nout) {
  const f_int nv = *nvp, lda = *ldap, n = *np, ib = *ibp, nbest = *nbestp;
  // Codes give variable j the bit 2^(NV-j), so more than 63 variables cannot be coded.
  if (nv <= 2 || nv >= lda || nv >= n || nbest <= 0 || ib < 1 || ib > 3 || nv > 63)
    leaps_fail("Error: leaps2: Input parameter out of bounds");
  auto A = [&](f_int i, f_int j) -> float & { return a[(i - 1) + (j - 1) * lda]; };
  const f_int m = nv + 1;
  for (f_int j = 1; j <= m; j++)
    for (f_int i = j + 1; i <= m; i++) A(i, j) = A(j, i);
  const float tss = A(m, m);
  const float scaled = ib == 2 ? tss / (100.0f * (float)n) : tss / 100.0f;
  if (!(scaled > 0)) leaps_fail("Error: leaps2: Diagonal element <= 0");
  std::vector<double> tol(m);
  for (f_int j = 1; j <= m; j++) {
    const float t = *tolp * A(j, j);
    if (!(t > 0)) leaps_fail("Error: leaps2: Diagonal element <= 0");
    tol[j - 1] = t;
  }
  search s;
  s.nv = nv;
  s.n = n;
  s.ib = ib;
  s.nbest = nbest;
  s.ld = nbest + 1;
  s.m = m;
  s.big = 2.0f * (float)n * tss;
  s.s2 = 0;
  s.values.assign((size_t)(s.ld * (nv + 1)), s.big);
  s.codes.assign((size_t)(s.ld * (nv + 1)), 0);
  for (f_int c = 0; c <= nv; c++) s.val(c, s.ld) = -s.big;
  s.bit.resize(m);
  for (f_int j = 1; j <= nv; j++) s.bit[j - 1] = 1L << (nv - j);
  std::vector<double> orig((size_t)(m * m)), cur;
  for (f_int i = 0; i < m; i++)
    for (f_int j = 0; j < m; j++) orig[i * m + j] = A(i + 1, j + 1);
  cur = orig;
  // Ordering and screening: a forward selection.
  std::vector<f_int> order;
  std::vector<bool> chosen(nv, false);
  f_int code = 0;
  double rss_now = tss;
  for (f_int i = 1; i <= nv; i++) {
    f_int best = -1;
    double best_rss = 0;
    for (f_int v = 0; v < nv; v++) {
      if (chosen[v] || cur[v * m + v] < tol[v]) continue;
      const double avy = cur[v * m + nv];
      const double r = rss_now - avy * avy / cur[v * m + v];
      if ((float)r < s.val(i - 1, 1)) {
        float fv = (float)r;
        f_int cv = code + s.bit[v];
        f_int col = i, ld = s.ld;
        tovanleapsstore_(&fv, &cv, &s.nbest, s.codes.data(), s.values.data(), &col, &ld);
      }
      if (best < 0 || r < best_rss) {
        best = v;
        best_rss = r;
      }
    }
    if (best < 0) break;
    chosen[best] = true;
    order.push_back(best);
    code += s.bit[best];
    pivot(cur, m, best);
    rss_now = cur[nv * m + nv];
  }
  const f_int I = (f_int)order.size();
  s.nuse = I;
  if (I < nv) {  // the variables that could not be pivoted are left out
    const f_int two = 2, no = 0, free_w = F_OMITTED;
    const char *head = "Screen-matrix singular: Variables", *tail = " deleted";
    f_int len = (f_int)std::strlen(head);
    encs00_(head, &len, &no, len);
    for (f_int v = 0; v < nv; v++)
      if (!chosen[v]) {
        const f_int num = v + 1;
        enci00_(&num, &free_w);
      }
    len = (f_int)std::strlen(tail);
    encs00_(tail, &len, &no, len);
    prtfil_(&two);
  }
  if (I <= 2) return;
  const double rss_full = cur[nv * m + nv];
  s.s2 = (float)(2 * rss_full / (double)(n - I));
  if (ib > 1)
    for (f_int k = 1; k <= I; k++)
      for (f_int sl = 1; sl <= nbest; sl++) {
        const float v = s.val(k - 1, sl);
        if (v >= s.big) continue;
        float c = s.crit(v, k);
        f_int cv = s.codes[(k - 1) * s.ld + sl - 1];
        f_int col = nv + 1, ld = s.ld;
        if (c < s.val(nv, 1))
          tovanleapsstore_(&c, &cv, &s.nbest, s.codes.data(), s.values.data(), &col, &ld);
      }
  s.node(0, 0, code, I, order, 1, rss_full, orig, cur, true);
  f_int out = 0;
  for (f_int k = 1; k <= I; k++)
    for (f_int sl = nbest; sl >= 1; sl--) {
      const float v = s.val(k - 1, sl);
      if (v == s.big) break;
      codes_out[out] = s.codes[(k - 1) * s.ld + sl - 1];
      sizes_out[out] = k;
      if (ib == 1) crit_out[out] = 100.0f - v / (tss / 100.0f);
      else if (ib == 2) crit_out[out] = 100.0f - (v / (float)(n - k)) / (tss / (100.0f * (float)n));
      else crit_out[out] = (k * s.s2 + v) * 2.0f / s.s2 - (float)n + 1.0f;
      out++;
    }
  *nout = out;
}

/* The work arrays of the interface are not needed: the search keeps its
   matrices in storage of its own. */
void leaps_(float *a, f_int *nv, f_int *lda, f_int *n, f_int *ib, f_int *nbest, float *tol,
            f_int *codes, float *crit, f_int *sizes, f_int *nout, float *, f_int *) {
  {
    const s_arg_check check("leaps");
    const double v = check.size(nv, "nv"), ld = check.size(lda, "lda");
    check(n, 1, "n");
    check(ib, 1, "ib");
    const double nb = check.size(nbest, "nbest");
    check(a, v * ld + v + 1, "a");
    check(tol, 1, "tol");
    check(codes, nb * v, "codes");
    check(crit, nb * v, "crit");
    check(sizes, nb * v, "sizes");
    check(nout, 1, "nout");
  }
  leaps2_(a, nv, lda, n, ib, nbest, tol, codes, crit, sizes, nout);
}
