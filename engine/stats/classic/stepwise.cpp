/*
 * stepwise.cpp — variable selection for linear regression.  Observations
 * are folded one at a time into a square-root-free triangular factorisation
 * (planar rotations): D holds the row weights, RBAR the strictly upper part
 * of the unit triangular factor by rows, THETAB the transformed response.
 * Columns are moved between positions by adjacent rotations, so the
 * residual sum of squares of every leading block of columns is read off
 * directly.  Around the factorisation sit the tables of the best subsets of
 * each size.  The driver swallocate_ lays out the caller's work arrays and
 * runs one of four searches: exhaustive, forward, backward, or Efroymson's
 * stepwise method with F-to-enter and F-to-remove.
 *
 * Positions, sizes and variable numbers are 1-based as the tables use
 * them; every routine here reports through an integer error code whose
 * bits name the offending arguments, and prints nothing.
 */
#include <cmath>

#include "core/interface/arg_check.h"
#include "stats/classic/classic2.h"

namespace {

constexpr double kEmpty = 1e35;  // residual sum of squares of an empty slot

/* Offset (0-based) of element (i, j), i < j, of RBAR for np columns. */
inline f_int rpos(f_int np, f_int i, f_int j) { return (i - 1) * (2 * np - i) / 2 + j - i - 1; }

/* Zeroes the factorisation. */
void swclear_(f_int np, f_int nrbar, double *d, double *rbar, double *thetab, double *sserr,
             f_int *ier) {
  *ier = 0;
  if (np < 1) *ier = 1;
  if (nrbar < np * (np - 1) / 2) *ier += 2;
  if (*ier != 0) return;
  for (f_int i = 0; i < np; i++) d[i] = thetab[i] = 0;
  for (f_int i = 0; i < nrbar; i++) rbar[i] = 0;
  *sserr = 0;
}

/* Folds one observation (weight w, row x, response y) in; x is overwritten. */
void swinclud_(f_int np, f_int nrbar, double w, double *x, double y, double *d, double *rbar,
              double *thetab, double *sserr, f_int *ier) {
  *ier = 0;
  if (np < 1) *ier = 1;
  if (nrbar < np * (np - 1) / 2) *ier += 2;
  if (*ier != 0) return;
  f_int next = 0;  // running position in RBAR
  for (f_int i = 1; i <= np; i++) {
    if (w == 0) return;
    const double xi = x[i - 1];
    if (xi == 0) {
      next += np - i;
      continue;
    }
    const double di = d[i - 1], dp = di + w * xi * xi, cbar = di / dp, sbar = w * xi / dp;
    d[i - 1] = dp;
    for (f_int k = i + 1; k <= np; k++, next++) {
      const double xk = x[k - 1];
      x[k - 1] = xk - xi * rbar[next];
      rbar[next] = cbar * rbar[next] + sbar * xk;
    }
    const double yk = y;
    y = yk - xi * thetab[i - 1];
    thetab[i - 1] = cbar * thetab[i - 1] + sbar * yk;
    w = cbar * w;
  }
  *sserr += w * y * y;
}

/* rss[k] = residual sum of squares of the columns in positions 1..k. */
void swss_(f_int np, const double *d, const double *thetab, double sserr, double *rss, f_int *ier) {
  *ier = np < 1 ? 1 : 0;
  if (*ier) return;
  rss[np - 1] = sserr;
  for (f_int k = np; k >= 2; k--) rss[k - 2] = rss[k - 1] + d[k - 1] * thetab[k - 1] * thetab[k - 1];
}

/* Per-position tolerances for linear dependence. */
void swtolset_(f_int np, f_int nrbar, const double *d, const double *rbar, double eps, double *tol,
              double *work, f_int *ier) {
  *ier = 0;
  if (np < 1) *ier = 1;
  if (nrbar < np * (np - 1) / 2) *ier += 2;
  if (*ier != 0) return;
  for (f_int i = 0; i < np; i++) work[i] = std::sqrt(d[i]);
  for (f_int j = 1; j <= np; j++) {
    double s = work[j - 1];
    for (f_int i = 1; i < j; i++) s += std::fabs(rbar[rpos(np, i, j)]) * work[i - 1];
    tol[j - 1] = eps * s;
  }
}

/* Moves the column in position `from` to position `to` by adjacent swaps. */
void swvmove_(f_int np, f_int nrbar, f_int *vorder, double *d, double *rbar, double *thetab,
             double *rss, f_int from, f_int to, double *tol, f_int *ier) {
  *ier = 0;
  if (np < 1) *ier = 1;
  if (nrbar < np * (np - 1) / 2) *ier += 2;
  if (from < 1 || from > np) *ier += 4;
  if (to < 1 || to > np) *ier += 8;
  if (*ier != 0 || from == to) return;
  const bool down = from < to;
  const f_int first = down ? from : from - 1, last = down ? to - 1 : to, inc = down ? 1 : -1;
  for (f_int m = first; down ? m <= last : m >= last; m += inc) {
    const double d1 = d[m - 1], d2 = d[m];
    const f_int mm1 = rpos(np, m, m + 1);
    const double X = rbar[mm1];
    if (d1 == 0 && d2 == 0) {
      // nothing to rotate
    } else if (d1 == 0 || std::fabs(X) * std::sqrt(d1) < tol[m]) {  // X counts as 0
      d[m - 1] = d2;
      d[m] = d1;
      rbar[mm1] = 0;
      for (f_int k = m + 2; k <= np; k++) {
        const f_int a = rpos(np, m, k), b = rpos(np, m + 1, k);
        const double t = rbar[a];
        rbar[a] = rbar[b];
        rbar[b] = t;
      }
      const double t = thetab[m - 1];
      thetab[m - 1] = thetab[m];
      thetab[m] = t;
    } else if (d2 == 0) {
      d[m - 1] = d1 * X * X;
      rbar[mm1] = 1.0 / X;
      for (f_int k = m + 2; k <= np; k++) rbar[rpos(np, m, k)] /= X;
      thetab[m - 1] /= X;
    } else {
      const double dp = d2 + d1 * X * X, cbar = d2 / dp, sbar = X * d1 / dp;
      d[m - 1] = dp;
      d[m] = d1 * cbar;
      rbar[mm1] = sbar;
      for (f_int k = m + 2; k <= np; k++) {
        const f_int ia = rpos(np, m, k), ib = rpos(np, m + 1, k);
        const double a = rbar[ia], b = rbar[ib];
        rbar[ia] = cbar * b + sbar * a;
        rbar[ib] = a - X * b;
      }
      const double a = thetab[m - 1], b = thetab[m];
      thetab[m - 1] = cbar * b + sbar * a;
      thetab[m] = a - X * b;
    }
    for (f_int r = 1; r < m; r++) {
      const f_int a = rpos(np, r, m), b = rpos(np, r, m + 1);
      const double t = rbar[a];
      rbar[a] = rbar[b];
      rbar[b] = t;
    }
    const f_int tv = vorder[m - 1];
    vorder[m - 1] = vorder[m];
    vorder[m] = tv;
    const double tt = tol[m - 1];
    tol[m - 1] = tol[m];
    tol[m] = tt;
    rss[m - 1] = rss[m] + d[m] * thetab[m] * thetab[m];
  }
}

/* For each candidate in positions first..last, the reduction in residual sum
   of squares if it entered next; smax/jmax the largest (first on ties). */
void swadd1_(f_int np, f_int nrbar, const double *d, const double *rbar, const double *thetab,
            f_int first, f_int last, const double *tol, double *ss, double *sxx, double *sxy,
            double *smax, f_int *jmax, f_int *ier) {
  *ier = 0;
  if (first > np) *ier = 1;
  if (last < first) *ier += 2;
  if (first < 1) *ier += 4;
  if (last > np) *ier += 8;
  if (nrbar < np * (np - 1) / 2) *ier += 16;
  *smax = 0;
  *jmax = 0;
  if (*ier != 0) return;
  for (f_int j = first; j <= last; j++) sxx[j - 1] = sxy[j - 1] = 0;
  for (f_int r = first; r <= last; r++) {
    const double dr = d[r - 1], tr = thetab[r - 1];
    sxx[r - 1] += dr;
    sxy[r - 1] += dr * tr;
    for (f_int c = r + 1; c <= last; c++) {
      const double v = rbar[rpos(np, r, c)];
      sxx[c - 1] += dr * v * v;
      sxy[c - 1] += dr * tr * v;
    }
  }
  for (f_int j = first; j <= last; j++) {
    ss[j - 1] = tol[j - 1] < std::sqrt(sxx[j - 1]) ? sxy[j - 1] * sxy[j - 1] / sxx[j - 1] : 0;
    if (ss[j - 1] > *smax) {
      *smax = ss[j - 1];
      *jmax = j;
    }
  }
}

/* For each member in positions first..last, the increase in residual sum of
   squares if it were dropped; smin/jmin the smallest. */
void swdrop1_(f_int np, f_int nrbar, const double *d, const double *rbar, const double *thetab,
             f_int first, f_int last, const double *tol, double *ss, double *work, double *smin,
             f_int *jmin, f_int *ier) {
  *ier = 0;
  if (first > np) *ier = 1;
  if (last < first) *ier += 2;
  if (first < 1) *ier += 4;
  if (last > np) *ier += 8;
  if (nrbar < np * (np - 1) / 2) *ier += 16;
  *smin = kEmpty;
  *jmin = 0;
  if (*ier != 0) return;
  for (f_int j = first; j <= last; j++) {
    const double dj = d[j - 1];
    if (std::sqrt(dj) < tol[j - 1]) {  // an exactly dependent column costs nothing
      ss[j - 1] = 0;
      *smin = 0;
      *jmin = j;
      continue;
    }
    for (f_int k = j + 1; k <= last; k++) work[k - 1] = rbar[rpos(np, j, k)];
    double y = thetab[j - 1], delta = dj;
    for (f_int i = j + 1; i <= last; i++) {
      const double x = work[i - 1], di = d[i - 1];
      if (std::fabs(x) * std::sqrt(delta) < tol[i - 1] || di == 0) continue;
      for (f_int k = i + 1; k <= last; k++) work[k - 1] -= x * rbar[rpos(np, i, k)];
      y -= x * thetab[i - 1];
      delta = delta * di / (x * x * delta + di);
    }
    ss[j - 1] = y * y * delta;
    if (ss[j - 1] < *smin) {
      *smin = ss[j - 1];
      *jmin = j;
    }
  }
}

/* The best-subset tables: ress (ir x nbest), lopt (il x nbest), bound. */
struct tables {
  f_int nvmax, nbest, ir, il;
  double *bound, *ress;
  f_int *lopt;
  double &R(f_int k, f_int b) { return ress[(b - 1) * ir + k - 1]; }
  f_int *L(f_int k, f_int b) { return lopt + (b - 1) * il + k * (k - 1) / 2; }
};

void swinitr_(f_int np, tables &t, const f_int *vorder, const double *rss, f_int *ier) {
  *ier = 0;
  if (t.nbest < 1) *ier = 1;
  if (t.nvmax < 1) *ier += 2;
  if (np < t.nvmax) *ier += 4;
  if (t.ir < t.nvmax) *ier += 8;
  if (t.il < t.nvmax * (t.nvmax + 1) / 2) *ier += 16;
  if (*ier != 0) return;
  for (f_int b = 1; b <= t.nbest; b++)
    for (f_int k = 1; k <= t.nvmax; k++) {
      f_int *l = t.L(k, b);
      if (b == 1) {
        t.R(k, 1) = rss[k - 1];
        for (f_int i = 0; i < k; i++) l[i] = vorder[i];
      } else {
        t.R(k, b) = kEmpty;
        for (f_int i = 0; i < k; i++) l[i] = 0;
      }
    }
  for (f_int k = 1; k <= t.nvmax; k++) t.bound[k - 1] = t.R(k, t.nbest);
}

/* True when every variable of the new subset occurs in the stored one. */
bool same_subset(const f_int *fresh, const f_int *stored, f_int size) {
  for (f_int i = 0; i < size; i++) {
    bool found = false;
    for (f_int j = 0; j < size && !found; j++) found = stored[j] == fresh[i];
    if (!found) return false;
  }
  return true;
}

/* Offers the subset in positions 1..size with residual sum of squares ssq. */
void swreport_(f_int size, double ssq, tables &t, const f_int *vorder) {
  if (size < 1 || size > t.nvmax || ssq >= t.bound[size - 1]) return;
  f_int c = 1;
  for (f_int b = 1; b <= t.nbest; b++)
    if (t.R(size, b) < ssq) c++;
  if (ssq > 0.9999 * t.R(size, c)) {
    if (same_subset(vorder, t.L(size, c), size)) return;
    if (c > 1 && same_subset(vorder, t.L(size, c - 1), size)) return;
  } else if (c > 1 && ssq <= 1.0001 * t.R(size, c - 1)) {
    if (same_subset(vorder, t.L(size, c - 1), size)) return;
  }
  for (f_int b = t.nbest - 1; b >= c; b--) {
    t.R(size, b + 1) = t.R(size, b);
    f_int *to = t.L(size, b + 1), *from = t.L(size, b);
    for (f_int i = 0; i < size; i++) to[i] = from[i];
  }
  t.R(size, c) = ssq;
  f_int *l = t.L(size, c);
  for (f_int i = 0; i < size; i++) l[i] = vorder[i];
  t.bound[size - 1] = t.R(size, t.nbest);
}

/* Offers the best candidates (gains ss[pos..last]) for position pos. */
void swexadd1_(f_int pos, const double *rss, tables &t, f_int *vorder, double smax, f_int jmax,
              const double *ss, double *work, f_int last) {
  if (jmax == 0 || pos < 1 || pos > t.nvmax) return;
  const double ref = pos == 1 ? rss[0] + ss[0] : rss[pos - 2];
  for (f_int j = pos; j <= last; j++) work[j - 1] = ss[j - 1];
  const f_int saved = vorder[pos - 1];
  for (f_int it = 0; it < t.nbest; it++) {
    const double ssq = ref - smax;
    if (ssq >= t.bound[pos - 1]) break;
    vorder[pos - 1] = vorder[jmax - 1];
    swreport_(pos, ssq, t, vorder);
    work[jmax - 1] = 0;
    smax = 0;
    jmax = 0;
    for (f_int j = pos; j <= last; j++)
      if (work[j - 1] > smax) {
        smax = work[j - 1];
        jmax = j;
      }
    if (jmax == 0) break;
  }
  vorder[pos - 1] = saved;
}

/* Shell sort of n integers, ascending. */
void swshell_(f_int *list, f_int n) {
  f_int incr = n;
  for (;;) {
    incr = incr / 3;
    if (incr % 2 == 0) incr++;
    for (f_int start = 0; start < incr; start++)
      for (f_int i = start + incr; i < n; i += incr) {
        const f_int v = list[i];
        f_int j = i;
        while (j >= incr && list[j - incr] > v) {
          list[j] = list[j - incr];
          j -= incr;
        }
        list[j] = v;
      }
    if (incr <= 1) break;
  }
}

/* Sorts the variable numbers of every stored subset. */
void swlsort_(tables &t) {
  if (t.nvmax < 2 || t.nbest < 1) return;
  for (f_int b = 1; b <= t.nbest; b++) {
    f_int *l = t.L(2, b);
    if (l[0] > l[1]) {
      const f_int v = l[0];
      l[0] = l[1];
      l[1] = v;
    }
    for (f_int k = 3; k <= t.nvmax; k++) swshell_(t.L(k, b), k);
  }
}

/* The factorisation and everything the searches share. */
struct model {
  f_int np, nrbar;
  double *d, *rbar, *thetab, *rss, *tol;
  f_int *vorder;
  tables t;
  double *wk;  // work area: ss, then two more columns
  f_int first, last;
  double *steps;
  f_int nsteps, maxsteps;
  void move(f_int from, f_int to) {
    f_int e;
    swvmove_(np, nrbar, vorder, d, rbar, thetab, rss, from, to, tol, &e);
  }
  void add1(f_int f, f_int l, double *smax, f_int *jmax) {
    f_int e;
    swadd1_(np, nrbar, d, rbar, thetab, f, l, tol, wk, wk + np, wk + 2 * np, smax, jmax, &e);
  }
  void drop1(f_int f, f_int l, double *smin, f_int *jmin) {
    f_int e;
    swdrop1_(np, nrbar, d, rbar, thetab, f, l, tol, wk, wk + np, smin, jmin, &e);
  }
  void exadd1(f_int pos, double smax, f_int jmax) {
    swexadd1_(pos, rss, t, vorder, smax, jmax, wk, wk + np, last);
  }
  /* Records a step; false when the record is full. */
  bool record(double var, double r, double f) {
    if (nsteps >= maxsteps) return false;
    steps[3 * nsteps] = var;
    steps[3 * nsteps + 1] = r;
    steps[3 * nsteps + 2] = f;
    nsteps++;
    return true;
  }
};

/* The argument checks shared by the searches. */
f_int search_checks(const model &m, f_int wk_need, f_int wk_limit, f_int iwk_need, f_int iwk_limit) {
  f_int ier = 0;
  if (m.first >= m.np) ier = 1;
  if (m.last <= 1) ier += 2;
  if (m.first < 1) ier += 4;
  if (m.last > m.np) ier += 8;
  if (m.nrbar < m.np * (m.np - 1) / 2) ier += 16;
  if (wk_limit < wk_need || iwk_limit < iwk_need) ier += 32;
  if (m.t.nbest > 0) {
    if (m.t.ir < m.t.nvmax) ier += 64;
    if (m.t.il < m.t.nvmax * (m.t.nvmax + 1) / 2) ier += 128;
  }
  return ier;
}

/* Exhaustive search for the best subsets of every size up to nvmax. */
f_int swxhaust_(model &m, f_int *iwk, f_int wk_limit, f_int iwk_limit) {
  const f_int nv = m.t.nvmax, first = m.first;
  f_int ier = search_checks(m, 3 * m.last, wk_limit, nv, iwk_limit);
  if (ier != 0 || m.t.nbest < 1) return ier;
  if (nv < first) return 0;  // the forced columns already fill every kept size
  for (f_int i = first; i <= nv; i++) {
    if (m.tol[i - 1] >= m.d[i - 1]) return -999;  // a leading column is dependent
    swreport_(i, m.rss[i - 1], m.t, m.vorder);
  }
  for (f_int i = first; i <= nv; i++) iwk[i - 1] = m.last;
  for (;;) {  // a new round of candidates for the last position
    double smax;
    f_int jmax;
    m.add1(nv, iwk[nv - 1], &smax, &jmax);
    m.exadd1(nv, smax, jmax);
    f_int p = nv - 1;
    for (;;) {  // walk back to the next position that can still change
      while (p >= first && iwk[p - 1] <= p) p--;
      if (p < first) {
        swlsort_(m.t);
        return 0;
      }
      const f_int newpos = iwk[p - 1];
      m.move(p, newpos);
      const f_int top = newpos - 1 < nv ? newpos - 1 : nv;
      for (f_int i = p; i <= top; i++) swreport_(i, m.rss[i - 1], m.t, m.vorder);
      for (f_int i = p; i <= nv; i++) iwk[i - 1] = newpos - 1;
      // No subset reachable from here beats the tables at size j or above.
      const double x = m.rss[newpos - 2];
      f_int jump = 0;
      for (f_int j = p; j <= nv; j++)
        if (x > m.t.bound[j - 1]) {
          jump = j;
          break;
        }
      if (jump != 0) {
        p = jump - 1;
        if (p < first) {
          swlsort_(m.t);
          return 0;
        }
        continue;
      }
      if (iwk[nv - 1] > nv) break;
      p = nv - 1;
    }
  }
}

/* The reference residual sum of squares before a column enters at size+1. */
double before(const model &m, f_int size) {
  return size == 0 ? m.rss[0] + m.wk[0] : m.rss[size - 1];
}

/* Forward selection. */
f_int swforwrd_(model &m, f_int nobs, double eps, f_int wk_limit) {
  f_int ier = search_checks(m, 3 * m.last, wk_limit, 0, 0);
  if (ier != 0) return ier;
  f_int size = m.first - 1;
  for (f_int pos = m.first; pos <= m.last; pos++) {
    double smax;
    f_int jmax;
    m.add1(size + 1, m.last, &smax, &jmax);
    if (m.t.nbest > 0) m.exadd1(size + 1, smax, jmax);
    if (jmax == 0) return 0;  // no candidate lowers the residual sum of squares
    const double r = before(m, size);
    const double ms = (r - smax) / (double)(nobs - size - 1);
    if (r * eps > ms) return -1;  // the fit is already exact
    if (!m.record((double)m.vorder[jmax - 1], r - smax, smax / ms)) return 0;
    size++;
    if (jmax != pos) m.move(jmax, pos);
  }
  return 0;
}

/* Backward elimination. */
f_int swbakwrd_(model &m, f_int nobs, f_int wk_limit) {
  f_int ier = search_checks(m, 2 * m.last, wk_limit, 0, 0);
  if (ier != 0) return ier;
  // Elimination starts from the full model: a column dependent on those
  // before it leaves rounding noise in its place, and every residual sum
  // of squares read from the factorisation would be wrong.
  for (f_int i = 1; i <= m.last; i++)
    if (m.tol[i - 1] >= m.d[i - 1]) return -999;
  for (f_int size = m.last; size >= m.first; size--) {
    double smin;
    f_int jmin;
    m.drop1(m.first, size, &smin, &jmin);
    if (jmin == 0) return 0;
    const double r = m.rss[size - 1];
    if (!m.record(-(double)m.vorder[jmin - 1], r + smin, smin / (r / (double)(nobs - size))))
      return 0;
    if (jmin < size) {
      m.move(jmin, size);
      if (m.t.nbest > 0)
        for (f_int i = jmin; i < size; i++) swreport_(i, m.rss[i - 1], m.t, m.vorder);
    }
  }
  return 0;
}

/* Efroymson's stepwise method. */
f_int swefroym_(model &m, f_int nobs, double fenter, double fout, double *eps, f_int wk_limit) {
  *eps /= 2;
  f_int ier = search_checks(m, 3 * m.last, wk_limit, 0, 0);
  if (fout > fenter || fenter <= 0) ier += 256;
  if (m.np >= nobs) ier += 512;
  if (ier != 0) return ier;
  while (!(1 + *eps > 1)) *eps *= 2;
  f_int size = m.first - 1;
  while (size < m.last) {
    double smax;
    f_int jmax;
    m.add1(size + 1, m.last, &smax, &jmax);
    if (m.t.nbest > 0) m.exadd1(size + 1, smax, jmax);
    if (jmax == 0) return 0;
    const double r = before(m, size);
    const double ms = (r - smax) / (double)(nobs - size - 1);
    if (r * *eps > ms) return -1;
    const double f = smax / ms;
    if (f < fenter) return 0;
    // The record holds 2 np steps; a search that would need more ends there.
    if (!m.record((double)m.vorder[jmax - 1], r - smax, f)) return 0;
    size++;
    if (jmax != m.first) m.move(jmax, m.first);
    while (m.first < size) {  // the column just entered cannot leave
      double smin;
      f_int jmin;
      m.drop1(m.first + 1, size, &smin, &jmin);
      if (jmin == 0) break;
      const double rs = m.rss[size - 1];
      const double fr = smin / (rs / (double)(nobs - size));
      if (!(fr < fout)) break;
      if (!m.record(-(double)m.vorder[jmin - 1], rs + smin, fr)) return 0;
      if (jmin != size) m.move(jmin, size);
      if (m.t.nbest > 0)
        for (f_int i = jmin; i < size; i++) swreport_(i, m.rss[i - 1], m.t, m.vorder);
      size--;
    }
  }
  return 0;
}

}  // namespace

/* Builds the factorisation, runs the search chosen by METHOD and writes the
   result rows. */
void swstart_(double *data, double *weights, f_int *nobs, f_int *np, f_int *nvmax, f_int *nbest,
              f_int *intercept, double *eps, double *fenter, double *fout, f_int *method,
              f_int *nforced, double *rss_out, f_int *which, f_int *code_out, double *f_out,
              double *rbar, double *d, double *thetab, double *row, double *rss, double *tol,
              double *bound, double *ress, double *wk, double *steps, f_int *lopt, f_int *scratch,
              f_int *vorder, f_int *limit, f_int *ier) {
  const f_int p = *np, icpt = *intercept ? 1 : 0, npp = icpt + p, n = *nobs;
  const f_int nrbar = npp * (npp - 1) / 2, nvp = icpt + *nvmax;
  double sserr = 0;
  f_int e = 0;
  *ier = 0;
  swclear_(npp, nrbar, d, rbar, thetab, &sserr, &e);
  if (e != 0) {
    *ier = 1000 + e;
    return;
  }
  for (f_int i = 0; i < n; i++) {
    const double *r = data + i * (p + 1);
    row[0] = 1;
    for (f_int j = 0; j < p; j++) row[1 + j] = r[j];
    swinclud_(npp, nrbar, weights[i], icpt ? row : row + 1, r[p], d, rbar, thetab, &sserr, &e);
  }
  for (f_int k = 0; k < npp; k++) vorder[k] = icpt ? k : k + 1;
  swtolset_(npp, nrbar, d, rbar, *eps, tol, wk, &e);
  swss_(npp, d, thetab, sserr, rss, &e);
  model m{npp, nrbar, d, rbar, thetab, rss, tol, vorder,
          tables{nvp, *nbest, nvp, nvp * (nvp + 1) / 2, bound, ress, lopt},
          wk, icpt + *nforced + 1, npp, steps, 0, 2 * p};
  swinitr_(npp, m.t, vorder, rss, &e);
  if (e != 0) {
    *ier = (icpt ? 5000 : 8000) + e;
    return;
  }
  for (f_int i = 0; i < 3 * 2 * p; i++) steps[i] = 0;
  const f_int wk_limit = limit[0], iwk_limit = limit[1];
  f_int code;
  switch (*method) {
    case 1:
      code = swxhaust_(m, scratch, wk_limit, iwk_limit);
      if (code != 0) {
        *ier = 9000 + code;
        return;
      }
      break;
    case 2:
      code = swforwrd_(m, n, *eps, wk_limit);
      if (code != 0) {
        *ier = 10000 + code;
        return;
      }
      break;
    case 3:
      code = swbakwrd_(m, n, wk_limit);
      if (code != 0) {
        *ier = 11000 + code;
        return;
      }
      break;
    case 4:
      code = swefroym_(m, n, *fenter, *fout, eps, wk_limit);
      if (code != 0) {
        *ier = 12000 + code;
        return;
      }
      break;
    default:
      return;
  }
  f_int r = 0;
  if (*method == 1) {
    for (f_int k = m.first; k <= nvp; k++)
      for (f_int b = 1; b <= m.t.nbest; b++) {
        if (!(m.t.R(k, b) < kEmpty)) continue;
        rss_out[r] = m.t.R(k, b);
        code_out[r] = k - icpt;
        f_int *w = which + r * p;
        for (f_int j = 0; j < p; j++) w[j] = j < *nforced ? 1 : 0;
        const f_int *l = m.t.L(k, b);
        for (f_int i = m.first; i <= k; i++)
          if (l[i - 1] >= 1 && l[i - 1] <= p) w[l[i - 1] - 1] = 1;
        r++;
      }
    return;
  }
  const bool back = *method == 3;
  for (f_int j = 0; j < p; j++) scratch[j] = back ? 1 : 0;
  for (f_int s = 0; s < m.nsteps; s++) {
    const f_int var = (f_int)steps[3 * s];
    if (var == 0) break;
    const f_int v = var < 0 ? -var : var;
    if (v > p) break;
    scratch[v - 1] = var > 0 ? 1 : 0;
    code_out[r] = var;
    for (f_int j = 0; j < p; j++) which[r * p + j] = scratch[j];
    rss_out[r] = steps[3 * s + 1];
    f_out[r] = steps[3 * s + 2];
    r++;
  }
}

/* Lays out the caller's work arrays and runs the selection. */
void swallocate_(double *data, double *weights, f_int *nobs, f_int *np, f_int *nvmax, f_int *nbest,
                 f_int *intercept, double *eps, double *fenter, double *fout, f_int *method,
                 f_int *nforced, double *dwork, f_int *iwork, double *rss_out, f_int *which,
                 f_int *code_out, double *f_out, f_int *ier) {
  {
    const s_arg_check check("swallocate");
    const double n = check.size(nobs, "nobs"), pd = check.size(np, "np");
    check(data, (pd + 1) * n, "data");
    check(weights, n, "weights");
    check(nvmax, 1, "nvmax");
    check(nbest, 1, "nbest");
    check(intercept, 1, "intercept");
    check(eps, 1, "eps");
    check(fenter, 1, "fenter");
    check(fout, 1, "fout");
    check(method, 1, "method");
    check.size(nforced, "nforced");
    const double m = pd + 1, v = m + 1, w = m * v / 2, nb = *nbest < 1 ? 1 : *nbest;
    check(dwork, w + 7 * v + v * nb + w + 3 * v + 6 * pd, "dwork");
    check(iwork, w * nb + 3 * m + v, "iwork");
    const double sizes = *nvmax < 1 ? 1 : *nvmax > *np ? pd : *nvmax;
    const double nr = *method == 1 ? nb * sizes : 2 * pd;
    check(rss_out, nr, "rss");
    check(which, nr * pd, "which");
    check(code_out, nr, "code");
    check(f_out, nr, "f");
    check(ier, 1, "ier");
  }
  const f_int p = *np, m = p + 1, v = m + 1, w = m * v / 2, nb = *nbest < 1 ? 1 : *nbest;
  if (p < 1 || *nobs < 1) {  // no column to lay the work arrays out for
    *ier = 1001;
    return;
  }
  double *rbar = dwork, *d = rbar + w, *thetab = d + v, *row = thetab + v, *rss = row + v,
         *tol = rss + v, *bound = tol + v, *ress = bound + v, *wk = ress + v * nb,
         *steps = wk + w + 3 * v;
  f_int *lopt = iwork, *scratch = lopt + w * nb, *vorder = scratch + 3 * m;
  f_int limit[2] = {3 * p + (p + 1) * (p + 2) / 2 + 3, 3 * p + 3};
  swstart_(data, weights, nobs, np, nvmax, nbest, intercept, eps, fenter, fout, method, nforced,
           rss_out, which, code_out, f_out, rbar, d, thetab, row, rss, tol, bound, ress, wk, steps,
           lopt, scratch, vorder, limit, ier);
}
