/*
 * cdfest.cpp — nonparametric estimate of a lifetime distribution function
 * from exact, right-, left- and interval-censored observations, each
 * possibly truncated (cdfsss_, cdfest_).
 *
 * The estimate puts probability only on the inner intervals of the data
 * (between a left end and the next right end of the sorted, slightly
 * perturbed observation ends).  When the data allow it the product-limit
 * estimate is computed, forward, backward or both, with Greenwood standard
 * errors; otherwise the self-consistency (EM) estimate over the inner
 * intervals, with standard errors from the inverse of the observed
 * information.  Everything lives in the caller's work arrays (layout in the
 * comments below; offsets count from 1).
 *
 * Sums over an observation's range of intervals use prefix sums and range
 * updates by difference arrays, so one EM step costs O(n + m) rather than
 * O(n·m).
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "stats/lifedata/lifedata.h"
#include "stats/survival/argcheck.h"

#include "core/evaluator/errors.h"

S_EXPORT void cdfsss_(f_int *ivec, float *y, float *codes, float *weights, float *ty,
                      float *tcodes, f_int *n, double *dwork, float *rwork, f_int *iwork,
                      float *eps, float *lower, float *upper, float *fhat, float *se,
                      float *conv);
S_EXPORT void cdfest_(float *y, f_int *ny, float *codes, float *weights, float *ty, f_int *nty,
                      float *tcodes, f_int *n, f_int *nstart, double *dwork, float *rwork,
                      f_int *iwork, f_int *level, f_int *maxit, float *eps, f_int *maxdim,
                      float *lower, float *upper, float *fhat, float *se, f_int *m, float *conv,
                      f_int *sefl, f_int *ierr);
S_EXPORT void points_(float *a, float *b, float *f, float *s, f_int *flag, f_int *m, float *xout,
                      float *fout, float *sout, f_int *nout);
S_EXPORT void cdfmat_();
S_EXPORT void cdfgra_();
S_EXPORT void sortr_(float *values, f_int *n, f_int *index);

void cdfmat_() {}
void cdfgra_() {}

namespace {

float dk(int k, float v) { return std::max(k * 1e-5f, std::fabs(k * 1e-5f * v)); }

struct Est {
  // inputs
  float *y, *codes, *w, *ty, *tcodes;
  f_int ny, nty, n;
  // work views
  double *pold, *pnew;         // dwork(1..m), dwork(n+2..)
  float *rw;                   // rwork
  f_int *q, *r, *tlo, *thi, *idx;
  f_int m = 0;
  double Wt = 0;
  std::vector<double> P, C;  // prefix sums and range coefficients (scratch of the EM)

  float Y1(f_int i) const { return y[i]; }
  float Yn(f_int i) const { return y[i + (ny - 1) * n]; }
  float T1(f_int i) const { return ty[i]; }
  float Tn(f_int i) const { return ty[i + (nty - 1) * n]; }
  f_int code(f_int i) const { return ld_code(codes[i]); }
  f_int tcode(f_int i) const { return ld_code(tcodes[i]); }
  f_int Lobs(f_int j) const { return idx[j - 1]; }      // observation (1-based) opening interval j
  f_int Robs(f_int j) const { return idx[m + j - 1]; }  // and closing it

  // Checks of step 1; 0 when all pass.
  f_int check(float eps) const {
    if (n < 1) return 1;
    if (ny != 1 && ny != 2) return 2;
    if (nty < 0 || nty > 2) return 3;
    if (!(eps >= 0 && eps <= 0.1f)) return 4;
    for (f_int i = 0; i < n; ++i) {
      if (!(w[i] >= 0)) return 5;
      const f_int c = code(i);
      if (c == 0) continue;
      if (c < 0 || c > 5) return 6;
      if (c == 4) {
        if (ny != 2) return 9;
        if (!(Yn(i) > Y1(i))) return 8;
      } else if (!(std::fabs(Y1(i) - Yn(i)) / std::max(0.001f, Y1(i)) <= 0.001f)) {
        return 7;
      }
      if (nty >= 1) {
        const f_int t = tcode(i);
        if (t < 1 || t > 4) return 10;
        if (t == 4) {
          if (nty != 2) return 13;
          if (!(Tn(i) > T1(i))) return 12;
        } else if (t == 2 || t == 3) {
          if (!(std::fabs(T1(i) - Tn(i)) / std::max(0.001f, T1(i)) <= 0.001f)) return 11;
        }
      }
    }
    return 0;
  }

  float &Lend(f_int i) { return rw[5 * n + 5 + i]; }      // rwork(5n+6 ..)
  float &Rend(f_int i) { return rw[6 * n + 5 + i]; }      // rwork(6n+6 ..)

  // Inner intervals (step 2): fills lower/upper, Lobs/Robs, q and r; returns m.
  void intervals(float *lower, float *upper, double *tmp) {
    for (f_int i = 0; i < n; ++i) {
      const f_int c = code(i);
      if (c == 0 || (f_int)(w[i] + 0.01f) == 0) {
        Lend(i) = Rend(i) = 1e31f;
        continue;
      }
      switch (c) {
        case 2: Lend(i) = Y1(i) + dk(2, Y1(i)); Rend(i) = 1e30f; break;
        case 3: Lend(i) = -1e30f; Rend(i) = Yn(i) - dk(2, Yn(i)); break;
        case 4: Lend(i) = Y1(i) + dk(3, Y1(i)); Rend(i) = Yn(i) - dk(3, Yn(i)); break;
        default: Lend(i) = Y1(i) - dk(1, Y1(i)); Rend(i) = Yn(i) + dk(1, Yn(i)); break;
      }
    }
    f_int n2 = 2 * n;
    // Scratch: the sort's 2 x n2 words, then which end comes at each place
    // in sorted order, then the ends' values in that order.
    std::unique_ptr<uint64_t[]> own;
    uint64_t *scratch = lifedata_scratch(4 * (size_t)n2, own);
    f_int *order = reinterpret_cast<f_int *>(scratch + 2 * n2);
    float *sv = reinterpret_cast<float *>(scratch + 3 * n2);
    lifedata_sort_ends(&Lend(0), n2, order, sv, scratch);
    // Scan; the pair (Lobs, Robs) of interval j goes to idx(2j-1), idx(2j).
    m = 0;
    f_int pending = 0;
    for (f_int k = 0; k < n2; ++k) {
      const f_int e = order[k];
      const float v = sv[k];
      if (v >= 1e31f) continue;
      if (e <= n) {
        pending = e;
      } else if (pending != 0) {
        lower[m] = (&Lend(0))[pending - 1];
        upper[m] = v;
        idx[2 * m] = pending;
        idx[2 * m + 1] = e - n;
        ++m;
        pending = 0;
      }
    }
    // First and last interval inside each observation, in one more pass over
    // the sorted ends: lower() and upper() ascend with j, and the ends come
    // in ascending order, so the count of intervals with lower(j) < L(i)
    // (with upper(j) <= R(i)) only grows along the pass.  a is that count for
    // a left end: q(i) = a + 1 (0 when a = m); b the count for a right end:
    // r(i) = max(a + 1, b), one less than the first later interval ending
    // above R(i).  q holds a until the end of the pass.
    for (f_int k = 0, a = 0, b = 0; k < n2; ++k) {
      const f_int e = order[k];
      const float v = sv[k];
      if (e <= n) {
        while (a < m && lower[a] < v) ++a;
        q[e - 1] = a;
      } else {
        while (b < m && upper[b] <= v) ++b;
        r[e - n - 1] = b;
      }
    }
    for (f_int i = 0; i < n; ++i) {
      const f_int a = q[i];
      if (a >= m) {
        q[i] = 0;
        r[i] = m;
        continue;
      }
      q[i] = a + 1;
      r[i] = std::max(a + 1, r[i]);
    }
    for (f_int j = 0; j < m; ++j) tmp[j] = (double)idx[2 * j + 1];  // de-interleave
    for (f_int j = 0; j < m; ++j) idx[j] = idx[2 * j];
    for (f_int j = 0; j < m; ++j) idx[m + j] = (f_int)tmp[j];
  }

  // Truncation windows (step 3); 16 when an observation reaches outside its window.
  f_int windows(const float *lower, const float *upper) {
    for (f_int i = 0; i < n; ++i) {
      float lo = -1e32f, hi = 1e32f;
      if (nty >= 1 && Lend(i) < 1e31f) {
        switch (tcode(i)) {
          case 2: hi = T1(i) + dk(4, T1(i)); break;
          case 3: lo = Tn(i) - dk(4, Tn(i)); break;
          case 4: lo = T1(i) - dk(4, T1(i)); hi = Tn(i) + dk(4, Tn(i)); break;
          default: break;
        }
      }
      if (nty >= 1) {
        if (Lend(i) < lo || Rend(i) > hi) return 16;
        const f_int a = (f_int)(std::lower_bound(lower, lower + m, lo) - lower);
        tlo[i] = a >= m ? 1 : a + 1;
        const f_int b = (f_int)(std::upper_bound(upper + tlo[i], upper + m, hi) - upper);
        thi[i] = b;
      } else {
        tlo[i] = 1;
        thi[i] = m;
      }
    }
    return 0;
  }

  // One product-limit pass over counts (entries, deaths = d1 + d2, removals).
  void pass(bool forward, const float *entries, const float *d1, const float *d2,
            const float *removals, f_int limit, float *fhat, float *se) {
    double Y = 0, S = 1, V = 0;
    for (f_int s = 0; s < m; ++s) {
      const f_int k = forward ? s + 1 : m - s;
      Y += entries[k];
      const double D = (double)d1[k] + (double)d2[k];
      if (Y > 0) S *= 1 - D / Y;
      double e = 0;
      if ((Y - D) * Y > 0) {
        V += D / ((Y - D) * Y);
        e = std::sqrt(S * S * V);
      }
      if (forward && k >= limit) {
        fhat[k - 1] = (float)std::fabs(1 - S);
        se[k - 1] = (float)e;
      } else if (!forward && k < limit && k != 1) {
        fhat[k - 2] = (float)S;
        se[k - 2] = (float)e;
      }
      Y -= D + removals[k];
    }
  }

  // Product-limit path (step 5): 0 done, 16 refused, negative when abandoned.
  f_int product_limit(float *fhat, float *se) {
    // counts indexed 1..m+1 in rwork: left, right, exact, entries low, entries high
    float *left = rw - 1, *right = rw + n, *exact = rw + 2 * n + 1, *elow = rw + 3 * n + 2,
          *ehigh = rw + 4 * n + 3;
    for (f_int k = 1; k <= m + 1; ++k) left[k] = right[k] = exact[k] = elow[k] = ehigh[k] = 0;
    for (f_int j = 0; j < m; ++j) fhat[j] = 5.0f, se[j] = 7.0f;
    f_int jmax = 1, jmin = m;
    bool lc = false, rc = false, ht = false, lt = false, other = false;
    for (f_int i = 0; i < n; ++i) {
      if (q[i] == 0 || (q[i] == 1 && r[i] == m)) continue;
      const f_int a = q[i], b = r[i], tl = tlo[i], th = thi[i];
      const float wi = w[i];
      if (a < tl || th < b) return 16;
      ehigh[th] += wi;
      elow[tl] += wi;
      if (th != m) ht = true;
      if (tl != 1) lt = true;
      if (a == 1 && b > 1) {
        left[b + 1] += wi;
        jmax = std::max(jmax, b);
        lc = true;
      } else if (b == m && a < b) {
        right[a - 1] += wi;
        jmin = std::min(jmin, a);
        rc = true;
      } else if (a == b) {
        exact[a] += wi;
      } else {
        other = true;
      }
    }
    if (other) return -25;
    if (lc && lt) return -22;
    if ((rc && ht) || (lt && ht)) return -23;
    if (lc && rc && jmax + 1 >= jmin) return -24;
    if (!ht) pass(true, elow, exact, left, right, jmax, fhat, se);
    if (!lt) {
      if (!rc) jmin = m + 1;
      pass(false, ehigh, exact, right, left, jmin, fhat, se);
    }
    fhat[m - 1] = 1;
    se[m - 1] = 0;
    return 0;
  }

  // Prefix sums of p into P (P[0] = 0).
  void prefix(const double *p) {
    P.assign(m + 1, 0.0);
    for (f_int j = 0; j < m; ++j) P[j + 1] = P[j] + p[j];
  }
  double range(f_int a, f_int b) const { return P[b] - P[a - 1]; }  // Σ p(a..b)

  // One self-consistency step from pold into pnew.
  void em_step() {
    prefix(pold);
    C.assign(m + 2, 0.0);
    const double scale = nty == 0 ? Wt : 1;
    for (f_int i = 0; i < n; ++i) {
      if (q[i] <= 0 || r[i] <= 0) continue;
      const double s = range(q[i], r[i]);
      if (s > 0) {
        const double c = (double)w[i] / (s * scale);
        C[q[i]] += c;
        C[r[i] + 1] -= c;
      }
      if (nty >= 1) {  // mass of the intervals outside the window, by the window's probability
        const double t = range(tlo[i], thi[i]);
        if (t > 0) {
          const double c = (double)w[i] / t;
          C[1] += c;
          C[tlo[i]] -= c;
          C[thi[i] + 1] += c;
          C[m + 1] -= c;
        }
      }
    }
    double acc = 0, sum = 0;
    for (f_int j = 1; j <= m; ++j) {
      acc += C[j];
      pnew[j - 1] = pold[j - 1] * acc;
      sum += pnew[j - 1];
    }
    if (nty >= 1)
      for (f_int j = 0; j < m; ++j) pnew[j] = divckd(pnew[j], sum);
  }

  static double divckd(double a, double b) {
    if (a == 0) return 0;
    const float la = std::log10(std::fabs(1.0f / (float)a)), lb = std::log10(std::fabs((float)b));
    if ((f_int)la + (f_int)lb > 31) return 0;
    return a / b;
  }

  // Gradient of the weighted log-likelihood at p (p(m) = 1 - the others) into g.
  void gradient(const double *p, float *g) {
    prefix(p);
    C.assign(m + 2, 0.0);
    double base = 0;
    for (f_int i = 0; i < n; ++i) {
      if (q[i] <= 0) continue;
      const double wi = w[i], s = range(q[i], r[i]);
      const double t = nty >= 1 ? range(tlo[i], thi[i]) : 1;
      if (r[i] == m) base -= wi / s;
      if (nty >= 1 && thi[i] == m) base += wi / t;
      C[q[i]] += wi / s;
      C[r[i] + 1] -= wi / s;
      if (nty >= 1) {
        C[tlo[i]] -= wi / t;
        C[thi[i] + 1] += wi / t;
      }
    }
    double acc = 0;
    for (f_int j = 1; j <= m; ++j) {
      acc += C[j];
      g[j - 1] = (j < m && p[j - 1] > 0) ? (float)(base + acc) : 0.0f;
    }
  }

  // Small-probability check on pnew; true when an interval was removed.
  bool small_check() {
    if (m <= 2) return false;
    float *g = rw;  // rwork(1..m)
    gradient(pnew, g);
    f_int jb = 0;
    float gb = -1;
    for (f_int j = 0; j < m - 1; ++j)
      if (std::fabs(g[j]) >= gb) {
        gb = std::fabs(g[j]);
        jb = j;
      }
    if (gb >= 1.01f && pnew[jb] <= 1 / Wt) {
      pnew[jb] = 0;
      g[jb] = 0;
      return true;
    }
    return false;
  }
};

// Cholesky inversion in place of a packed lower triangle of order k; 1 when a pivot fails.
int invpx(float *a, f_int k) {
  auto A = [a](f_int i, f_int j) -> float & { return a[i * (i - 1) / 2 + j - 1]; };  // i >= j
  std::vector<double> L((size_t)k * (k + 1) / 2);
  auto Lr = [&L](f_int i, f_int j) -> double & { return L[(size_t)(i * (i - 1) / 2 + j - 1)]; };
  int fail = 0;
  for (f_int i = 1; i <= k; ++i) {
    for (f_int j = 1; j <= i; ++j) {
      double s = A(i, j);
      for (f_int l = 1; l < j; ++l) s -= Lr(i, l) * Lr(j, l);
      if (j < i) {
        Lr(i, j) = s * Lr(j, j);  // the reciprocal of the diagonal factor is stored
      } else {
        const float aii = A(i, i);
        if (!(aii + (float)(0.0625 / (double)k * s) > aii)) fail = 1;  // negligible or negative pivot
        Lr(i, i) = s > 0 ? 1 / std::sqrt(s) : 0;
      }
    }
  }
  // Inverse of the factor (lower triangular), then A⁻¹ = L⁻ᵀ L⁻¹.
  std::vector<double> Li(L.size(), 0.0);
  auto Lir = [&Li](f_int i, f_int j) -> double & { return Li[(size_t)(i * (i - 1) / 2 + j - 1)]; };
  for (f_int j = 1; j <= k; ++j) {
    Lir(j, j) = Lr(j, j);
    for (f_int i = j + 1; i <= k; ++i) {
      double s = 0;
      for (f_int l = j; l < i; ++l) s += Lr(i, l) * Lir(l, j);
      Lir(i, j) = -s * Lr(i, i);
    }
  }
  for (f_int i = 1; i <= k; ++i)
    for (f_int j = 1; j <= i; ++j) {
      double s = 0;
      for (f_int l = i; l <= k; ++l) s += Lir(l, i) * Lir(l, j);
      A(i, j) = (float)s;
    }
  return fail;
}

}  // namespace

void points_(float *a, float *b, float *f, float *s, f_int *flag, f_int *m, float *xout,
             float *fout, float *sout, f_int *nout) {
  const survival::ArgCheck check("points");
  const double mm = check.size(m, "m");
  check(a, mm, "a");
  check(b, mm, "b");
  check(f, mm, "f");
  check(s, mm, "s");
  check(flag, 1, "flag");
  check(xout, mm, "xout");
  check(fout, mm, "fout");
  check(sout, mm, "sout");
  check(nout, 1, "nout");
  *nout = 0;
  for (f_int j = 1; j <= *m; ++j) {
    if (!(f[j - 1] > 0)) continue;
    float fp, sp;
    if (j == 1) {
      fp = f[0];
      sp = *flag == 1 ? s[0] : 0;
    } else {
      const float db = b[j - 1] - b[j - 2];
      const float h = db <= 0 ? 1 : (a[j - 2] - b[j - 2]) / db / 2;
      fp = h * f[j - 2] + (1 - h) * f[j - 1];
      sp = h * s[j - 2] + (1 - h) * s[j - 1];
    }
    if (fp > 0 && fp < 1) {
      xout[*nout] = b[j - 1];
      fout[*nout] = fp;
      sout[*nout] = sp;
      ++*nout;
    }
  }
}

void cdfest_(float *y, f_int *ny, float *codes, float *weights, float *ty, f_int *nty,
             float *tcodes, f_int *n, f_int *nstart, double *dwork, float *rwork, f_int *iwork,
             f_int *level, f_int *maxit, float *eps, f_int *maxdim, float *lower, float *upper,
             float *fhat, float *se, f_int *mout, float *conv, f_int *sefl, f_int *ierr) {
  // Every size comes from ny, nty, n and maxdim: the vectors they size are
  // checked before anything is read.  A ny or nty out of range is reported
  // through ierr; the columns are checked as far as they will be read.
  const survival::ArgCheck check("cdfest");
  const double nn = check.size(n, "n");
  check(ny, 1, "ny");
  check(nty, 1, "nty");
  check(nstart, 1, "nstart");
  check(level, 1, "level");
  check(maxit, 1, "maxit");
  check(maxdim, 1, "maxdim");
  const double nyy = *ny == 2 ? 2 : 1, ntyy = *nty == 1 || *nty == 2 ? *nty : 0;
  const double md = *maxdim > 0 ? static_cast<double>(*maxdim) : 0;
  check(y, nn * nyy, "y");
  check(codes, nn, "codes");
  check(weights, nn, "weights");
  if (ntyy > 0) {
    check(ty, nn * ntyy, "ty");
    check(tcodes, nn, "tcodes");
  }
  check(dwork, 2 * nn + 2, "dwork");
  const double rw = 7 * nn + 5, rw2 = nn + 1 + md * (md + 1) / 2;
  check(rwork, rw > rw2 ? rw : rw2, "rwork");
  check(iwork, 6 * nn + 2, "iwork");
  check(eps, 1, "eps");
  check(lower, nn + 1, "lower");
  check(upper, nn + 1, "upper");
  check(fhat, nn + 1, "fhat");
  check(se, nn + 1, "se");
  check(mout, 1, "m");
  check(conv, 1, "conv");
  check(sefl, 1, "sefl");
  check(ierr, 1, "ierr");
  *ierr = 0;
  *sefl = 1;
  *conv = 0;
  const f_int N = *n;
  Est E{y, codes, weights, ty, tcodes, *ny, *nty, N, dwork, dwork + N + 1, rwork, iwork,
        iwork + N + 1, iwork + 2 * N + 2, iwork + 3 * N + 2, iwork + 4 * N + 2, 0, 0.0, {}, {}};
  if ((*ierr = E.check(*eps)) != 0) return;
  E.intervals(lower, upper, dwork);
  const f_int m = E.m;
  *mout = m;
  if (m == 0) {
    *ierr = 14;
    return;
  }
  if (*nstart >= 1 && *nstart != m) {
    *ierr = 15;
    return;
  }
  if ((*ierr = E.windows(lower, upper)) != 0) return;
  if (*level > 1) cdfgra_();
  f_int pl = -1;
  if (*nstart <= 0) {
    pl = E.product_limit(fhat, se);
    if (pl == 16) {
      *ierr = 16;
      return;
    }
  }
  if (pl == 0 && *level > 1) {  // probabilities of the product-limit estimate, for the gradient
    for (f_int j = 0; j < m; ++j) E.pnew[j] = fhat[j] - (j > 0 ? fhat[j - 1] : 0.0f);
  }
  if (pl != 0) {  // self-consistency (EM) path
    *sefl = 0;
    double A = 0, B = 0;
    E.Wt = 0;
    for (f_int i = 0; i < N; ++i) {
      const f_int c = ld_code(codes[i]);
      if (c == 0) continue;
      E.Wt += weights[i];
      if (c != 3) A += weights[i];
      if (c != 2) B += weights[i];
    }
    const double tol = std::min(A, B) * (double)*eps / E.Wt;
    for (f_int j = 0; j < m; ++j)
      E.pold[j] = *nstart >= 1 ? (double)fhat[j] : (double)(1.0f / (float)m);
    const f_int mx = *maxit;
    for (f_int it = 1; it <= mx; ++it) {
      const int phase = it >= mx - 50 ? 3 : it >= mx - 100 ? 2 : 1;
      const f_int every = phase == 1 ? 10 : phase == 2 ? 5 : 2;
      E.em_step();
      if (it > 9 && it % every == 1) E.small_check();
      double big = 0;
      for (f_int j = 0; j < m; ++j) big = std::max(big, std::fabs(E.pold[j] - E.pnew[j]));
      for (f_int j = 0; j < m; ++j) E.pold[j] = E.pnew[j];
      if (it == mx) *conv = (float)big;
      if (big <= tol) break;
    }
    for (;;) {  // polish until the check removes nothing
      E.em_step();
      const bool removed = E.small_check();
      for (f_int j = 0; j < m; ++j) E.pold[j] = E.pnew[j];
      if (!removed) break;
    }
    double cum = 0;
    for (f_int j = 0; j < m; ++j) {
      cum += E.pnew[j];
      fhat[j] = (float)cum;
    }
    // Standard errors from the observed information of the free probabilities.
    const double *p = E.pnew;
    f_int mp = 0, last = 0;
    for (f_int j = 0; j < m; ++j)
      if ((float)p[j] > 1e-15f) ++mp, last = j + 1;
    const f_int k = mp - 1;
    if (k > 0 && k <= *maxdim) {
      float *H = rwork + N + 1;  // packed information matrix, rwork(n+2 ..)
      for (f_int t = 0; t < k * (k + 1) / 2; ++t) H[t] = 0;
      std::vector<f_int> param(m + 1, 0);  // free parameter of each interval (0 when none)
      std::vector<f_int> cnt(m + 1, 0);    // free parameters among intervals 1..j
      f_int a = 0;
      for (f_int j = 1; j <= m; ++j) {
        if ((float)p[j - 1] > 1e-15f && j != last) param[j] = ++a;
        cnt[j] = a;
      }
      std::vector<double> d(k + 1);
      auto add = [&](f_int lo, f_int hi, double c) {  // c·d·dᵀ for the range lo..hi
        const bool has_last = lo <= last && last <= hi;
        const f_int a1 = cnt[lo - 1] + 1, a2 = cnt[hi];
        for (f_int b = 1; b <= k; ++b)
          d[b] = (b >= a1 && b <= a2 ? 1.0 : 0.0) - (has_last ? 1.0 : 0.0);
        for (f_int b = 1; b <= k; ++b) {
          if (d[b] == 0) continue;
          for (f_int c2 = 1; c2 <= b; ++c2)
            if (d[c2] != 0) H[b * (b - 1) / 2 + c2 - 1] += (float)(c * d[b] * d[c2]);
        }
      };
      E.prefix(p);
      for (f_int i = 0; i < N; ++i) {
        if (E.q[i] <= 0) continue;
        const float s = (float)E.range(E.q[i], E.r[i]);
        if (s != 0) add(E.q[i], E.r[i], weights[i] / ((double)s * s));
        if (*nty >= 1) {
          const float t = (float)E.range(E.tlo[i], E.thi[i]);
          if (t != 0) add(E.tlo[i], E.thi[i], -weights[i] / ((double)t * t));
        }
      }
      if (invpx(H, k)) *ierr = 22;
      double acc = 0;
      for (f_int b = 1; b <= k; ++b) {  // variance of the cumulative sums
        for (f_int c2 = 1; c2 < b; ++c2) acc += 2 * (double)H[b * (b - 1) / 2 + c2 - 1];
        acc += H[b * (b + 1) / 2 - 1];
        se[b - 1] = (float)std::sqrt(std::max(0.0, acc));
      }
      for (f_int j = k; j < m; ++j) se[j] = 0;
      for (f_int j = 1; j <= m - 1; ++j) {  // from free parameters to intervals
        if (!((float)p[j - 1] <= 1e-15f)) continue;
        for (f_int t = m - 1; t > j; --t) se[t - 1] = se[t - 2];
        se[j - 1] = j == 1 ? 0 : se[j - 2];
      }
    } else {
      for (f_int j = 0; j < m; ++j) se[j] = 0;
      *ierr = k > *maxdim ? 21 : 23;
    }
    *sefl = (*ierr == 21 || *ierr == 22) ? 0 : 1;
    cdfmat_();
  }
  if (*level > 1) E.gradient(E.pnew, rwork);
  // Result rows: the data values between which the estimate stays at fhat(j).
  f_int cnt = m;
  const bool open = upper[m - 1] >= 1e29f;
  for (f_int j = 1; j <= m - 1; ++j) {
    lower[j - 1] = E.Yn(E.Robs(j) - 1);
    upper[j - 1] = E.Y1(E.Lobs(j + 1) - 1);
  }
  if (open) {
    cnt = m - 1;
  } else {
    lower[m - 1] = E.Yn(E.Robs(m) - 1);
    upper[m - 1] = 1e29f;
  }
  const f_int c1 = (f_int)(codes[E.Lobs(1) - 1] + 0.001f);
  if (c1 == 1 || c1 == 4 || c1 == 5) {  // a leading row from -1e29 with F = 0
    const float first = E.Y1(E.Lobs(1) - 1);
    for (f_int j = cnt; j >= 1; --j) {
      lower[j] = lower[j - 1];
      upper[j] = upper[j - 1];
      fhat[j] = fhat[j - 1];
      se[j] = se[j - 1];
    }
    lower[0] = -1e29f;
    upper[0] = first;
    fhat[0] = se[0] = 0;
    ++cnt;
  }
  *mout = cnt;
}

void cdfsss_(f_int *ivec, float *y, float *codes, float *weights, float *ty, float *tcodes,
             f_int *n, double *dwork, float *rwork, f_int *iwork, float *eps, float *lower,
             float *upper, float *fhat, float *se, float *conv) {
  survival::ArgCheck("cdfsss")(ivec, 10, "ivec");
  f_int m = 0, sefl = 0, ierr = 0;
  cdfest_(y, &ivec[0], codes, weights, ty, &ivec[1], tcodes, n, &ivec[3], dwork, rwork, iwork,
          &ivec[4], &ivec[5], eps, &ivec[6], lower, upper, fhat, se, &m, conv, &sefl, &ierr);
  ivec[7] = m;
  ivec[8] = sefl ? 1 : 0;
  ivec[9] = ierr;
}
