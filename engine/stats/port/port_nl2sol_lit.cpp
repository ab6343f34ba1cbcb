/*
 * port_nl2sol_lit.cpp — the NL2SOL iteration core without bounds.
 *
 * The caller supplies f, the gradient, the yield vector and a first-order
 * term of the Hessian: either a packed matrix HC (at IV(71)) or the factor R
 * of the Jacobian with Q'r (at IV(78), IV(77)), R's columns possibly
 * pivoted (pivot vector at IV(76)).  Model 1 is the first-order term alone,
 * stepped by Levenberg-Marquardt on R when R is there; model 2 adds the
 * secant term S and is stepped by Moré-Hebden on D^-1 (HC + S) D^-1.  The
 * assessment decides between the models each iteration.  An initial S and
 * the covariance basis may come from finite-difference Hessians (df7hes_).
 *
 * Storage from IV(42): L (PP), S (PP), X0 (P), STEP (P), the last good step
 * (P), DIG (P), W (4P + 7; its first P values keep the previous gradient),
 * H (PP).  L also holds the first-order term of the base point while an
 * initial S is differenced, and the Hessian step's factor otherwise; the
 * last-good-step block holds H STEP between an accepted step and the
 * update that follows.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "stats/port/port.h"

#define IV(k) iv[(k) - 1]
#define V(k) v[(k) - 1]

namespace {

inline double *at(double *v, f_int loc) { return v + loc - 1; }
inline long tri(long i) { return i * (i - 1) / 2; }

// The first-order term in natural order, packed: HC itself, or R'R with the
// pivots undone.
void first_order(f_int p, f_int *iv, double *v, double *hc) {
  const long pp = p * (p + 1) / 2;
  if (IV(71) > 0) {
    const double *h = at(v, IV(71));
    for (long k = 0; k < pp; k++) hc[k] = h[k];
    return;
  }
  std::vector<double> rr(pp);
  dl7sqr_(&p, rr.data(), at(v, IV(78)));  // R'R in the order of R's columns
  if (IV(76) <= 0) {
    for (long k = 0; k < pp; k++) hc[k] = rr[k];
    return;
  }
  const f_int *piv = iv + IV(76) - 1;
  for (long i = 1; i <= p; i++)
    for (long j = 1; j <= i; j++) {
      long a = piv[i - 1], b = piv[j - 1];
      if (a < b) std::swap(a, b);
      hc[tri(a) + b - 1] = rr[tri(i) + j - 1];
    }
}

// y = (first-order term) x, natural order.
void first_order_times(f_int p, f_int *iv, double *v, const double *x, double *y) {
  std::vector<double> hc(p * (p + 1) / 2);
  first_order(p, iv, v, hc.data());
  ds7lvm_(&p, y, hc.data(), x);
}

// Factors the packed matrix at a into L and estimates its reciprocal
// condition number; IV(74) = 1 when well conditioned, -1 otherwise.
void factor_covariance(f_int p, f_int *iv, double *v, const double *a, bool is_factor) {
  double *l = at(v, IV(42));
  const long pp = p * (p + 1) / 2;
  f_int irc = 0;
  if (is_factor) {
    for (long k = 0; k < pp; k++) l[k] = a[k];
  } else {
    const f_int one = 1;
    dl7srt_(&one, &p, l, a, &irc);
  }
  IV(74) = -1;
  V(53) = 0;
  if (irc != 0) return;
  std::vector<double> w1(p), w2(p);
  double big = dl7svx_(&p, l, w1.data(), w2.data());
  double small = dl7svn_(&p, l, w1.data(), w2.data());
  if (!(big > 0)) return;
  V(53) = small / big;
  const f_int k3 = 3;
  IV(74) = V(53) > std::sqrt(dr7mdc_(&k3)) ? 1 : -1;
}

}  // namespace

/* The NL2SOL iteration core without bounds. */
void dg7lit_(double *d, double *g, f_int *iv, const f_int *liv, const f_int *lv, const f_int *p, const f_int *ps,
             double *v, double *x, double *y) {
  (void)ps;
  const f_int np = *p, pp = np * (np + 1) / 2;
  f_int i = IV(1);
  double *step, *x0;
  f_int irt = 0;
  if (i == 1) {
    if (IV(35) == 0) goto assess;
    if (IV(35) > 0) goto fd_phase;
    IV(1) = IV(2) != 0 ? 63 : 2;
    return;
  }
  if (i == 2) {
    IV(33) = -1;
    IV(34) = -1;
    if (IV(35) > 0) goto fd_phase;
    IV(74) = 0;
    if (IV(71) <= 0 && IV(78) <= 0) {
      IV(1) = 1400;
      return;
    }
    if (IV(2) != 0) {
      IV(1) = 65;
      return;
    }
    {
      double *dg = at(v, IV(37));
      for (f_int k = 0; k < np; k++) dg[k] = g[k] / d[k];
      V(1) = dv2nrm_(&np, dg);
      IV(56) = -std::labs(IV(56));
    }
    if (IV(55) != 0) goto endrun;
    if (IV(35) == 0) goto update;
    IV(35) = 0;
    V(13) = V(10);
    if (IV(25) <= 2) goto newiter;
    // the initial S by finite differences, from the first-order term here
    first_order(np, iv, v, at(v, IV(42)));
    IV(13) = IV(15);
    IV(15) = IV(25) > 3 ? 1 : -1;
    IV(55) = 70;
    goto fd_phase;
  }
  // Fresh start, storage call or restart.
  if (i == 0) {
    const f_int one = 1;
    divset_(&one, iv, liv, lv, v);
  }
  i = IV(1);
  if (i == 12 || i == 13) IV(4) += np * (3 * np + 19) / 2 + 7;
  {
    const f_int one = 1;
    dparck_(&one, d, iv, liv, lv, p, v);
  }
  i = IV(1);
  if (i > 14) return;
  if (i >= 3 && i <= 8) goto assess;
  if (i == 9 || i == 11) {
    if (V(10) < V(13)) {
      V(16) = 1;
      goto newiter_nolimit;
    }
    goto evallimit;
  }
  if (i == 10) goto newiter;
  if (i == 12 || i == 13) {
    f_int l = IV(42);
    IV(62) = l + pp;
    IV(43) = IV(62) + pp;
    IV(40) = IV(43) + np;
    IV(41) = IV(40) + np;
    IV(37) = IV(41) + np;
    IV(65) = IV(37) + np;
    IV(56) = IV(65) + 4 * np + 7;
    IV(47) = IV(56) + pp;
    if (i == 13) {
      IV(1) = 14;
      return;
    }
  }
  IV(31) = 0;
  IV(6) = 1;
  IV(30) = 1;
  IV(7) = 1;
  IV(35) = -1;
  IV(11) = 2;
  IV(2) = 0;
  IV(55) = 0;
  IV(8) = 0;
  IV(26) = IV(52) = IV(53) = IV(74) = 0;
  IV(64) = 0;
  V(9) = 0;
  V(5) = 0;
  V(8) = V(35) / (1 + V(21));
  IV(5) = 1;
  if (IV(76) > 0) {
    f_int *piv = iv + IV(76) - 1;
    for (f_int k = 0; k < np; k++) piv[k] = k + 1;
  }
  if (IV(62) < 0) return;
  if (IV(25) > 1) IV(5) = 2;
  if (IV(25) != 1 && IV(25) != 2) {
    double *s = at(v, IV(62));
    for (f_int k = 0; k < pp; k++) s[k] = 0;
  }
  IV(1) = 1;
  return;

newiter:
  if (IV(31) >= IV(18)) {
    IV(1) = 10;
    return;
  }
newiter_nolimit:
  IV(31)++;
  step = at(v, IV(40));
  if (IV(31) > 1) {
    double s2 = 0;
    for (f_int k = 0; k < np; k++) s2 += (d[k] * step[k]) * (d[k] * step[k]);
    double t = V(16) * std::sqrt(s2);
    if (V(16) < 1 || t > V(8)) V(8) = t;
  }
  x0 = at(v, IV(43));
  for (f_int k = 0; k < np; k++) x0[k] = x[k];
  V(13) = V(10);
  IV(29) = 4;
  IV(56) = -std::labs(IV(56));
  IV(64) = IV(5);
evallimit:
  if (IV(6) >= IV(17) + IV(52)) {
    IV(1) = 9;
    if (V(10) >= V(13)) return;
    IV(55) = 9;
    goto gradreq;
  }
stepcomp: {
  step = at(v, IV(40));
  x0 = at(v, IV(43));
  if (IV(5) == 1 && IV(78) > 0 && IV(77) > 0) {
    std::vector<f_int> ident;
    const f_int *piv;
    if (IV(76) > 0) {
      piv = iv + IV(76) - 1;
    } else {
      ident.resize(np);
      for (f_int k = 0; k < np; k++) ident[k] = k + 1;
      piv = ident.data();
    }
    std::vector<double> w(np * (np + 1) / 2 + 4 * np);
    const f_int ierr = IV(75);
    dl7mst_(d, g, &ierr, piv, &IV(34), &np, at(v, IV(77)), at(v, IV(78)), step, v, w.data());
    IV(56) = -std::labs(IV(56));
    IV(33) = -1;
  } else {
    double *h = at(v, std::labs(IV(56)));
    if (IV(56) < 0) {
      first_order(np, iv, v, h);
      if (IV(5) == 2) {
        const double *s = at(v, IV(62));
        for (f_int k = 0; k < pp; k++) h[k] += s[k];
      }
      const f_int m1 = -1;
      ds7dmp_(&np, h, h, d, &m1);
      IV(56) = std::labs(IV(56));
      IV(33) = -1;
    }
    std::vector<double> w(4 * np + 7);
    dg7qts_(d, at(v, IV(37)), h, &IV(33), at(v, IV(42)), &np, step, v, w.data());
  }
  if (IV(29) == 6) goto assess;
  IV(2) = 0;
  if (V(2) <= 0 || (IV(29) == 5 && V(16) > 1 && V(7) <= 1.2 * V(11))) goto assess;
  for (f_int k = 0; k < np; k++) x[k] = x0[k] + step[k];
  IV(6)++;
  IV(1) = 1;
  return;
}

assess: {
  step = at(v, IV(40));
  x0 = at(v, IV(43));
  int rstrst = IV(9) == 2 ? 2 : 3;
  V(17) = drldst_(&np, d, x, x0);
  da7sst_(iv, liv, lv, v);
  double *lg = at(v, IV(41));
  switch (IV(9)) {
    case 1:
      for (f_int k = 0; k < np; k++) x[k] = x0[k];
      break;
    case 2:
      for (f_int k = 0; k < np; k++) lg[k] = step[k];
      break;
    case 3:
      for (f_int k = 0; k < np; k++) {
        step[k] = lg[k];
        x[k] = x0[k] + step[k];
      }
      V(17) = drldst_(&np, d, x, x0);
      IV(9) = rstrst;
      break;
    default: break;
  }
  double *vsave = at(v, IV(60));
  if (IV(12) != 0) {
    IV(56) = -std::labs(IV(56));
    IV(64) += 2;
    for (int k = 0; k < 9; k++) v[k] = vsave[k];
  }
  f_int code = IV(29);
  if (code >= 0 && code <= 4) {
    double e = V(7) - V(11);
    std::vector<double> ss(np);
    ds7lvm_(&np, ss.data(), at(v, IV(62)), step);
    double q = 0.5 * dd7tpr_(&np, step, ss.data());
    if (IV(5) == 1) q = -q;
    if (std::fabs(e) <= std::fabs(e + q) * V(45)) {
      if (code >= 2) goto accept;
      V(8) = V(16) * V(2);
      goto evallimit;
    }
    IV(5) = 3 - IV(5);
    if (code >= 3) goto accept;
    IV(56) = -std::labs(IV(56));
    IV(64) += 2;
    for (int k = 0; k < 9; k++) vsave[k] = v[k];
    goto evallimit;
  }
  if (code == 5) {
    V(8) = V(16) * V(2);
    goto evallimit;
  }
  if (code == 6) {
    V(8) = V(36);
    goto stepcomp;
  }
  if (code >= 7 && code <= 12) {
    IV(55) = code - 4;
    if (V(10) >= V(13) || IV(13) == 14) goto endrun;
    IV(13) = 14;
    goto accept;
  }
  IV(1) = 64;
  return;
}

accept:
  IV(26) = IV(67) = 0;
  step = at(v, IV(40));
  if (IV(29) == 3) {  // H STEP for the radius tests of the update
    double *hs = at(v, IV(41));
    first_order_times(np, iv, v, step, hs);
    if (IV(5) == 2) {
      std::vector<double> ss(np);
      ds7lvm_(&np, ss.data(), at(v, IV(62)), step);
      for (f_int k = 0; k < np; k++) hs[k] += ss[k];
    }
  }
  {
    double *w = at(v, IV(65));
    for (f_int k = 0; k < np; k++) w[k] = g[k];
  }
gradreq:
  IV(30)++;
  IV(1) = 2;
  return;

update: {
  step = at(v, IV(40));
  double *g0 = at(v, IV(65));
  std::vector<double> yy(np), t(np), u(np), w(np), wch(np), ss(np);
  for (f_int k = 0; k < np; k++) yy[k] = g[k] - g0[k];
  if (IV(29) == 3) {
    double *hs = at(v, IV(41));
    for (f_int k = 0; k < np; k++) t[k] = (hs[k] - yy[k]) / d[k];
    if (dv2nrm_(&np, t.data()) <= V(1) * V(29) || dd7tpr_(&np, g, step) < V(4) * V(30)) V(16) = V(23);
  }
  for (f_int k = 0; k < np; k++) y[k] = g[k] - y[k];
  double *s = at(v, IV(62));
  ds7lvm_(&np, ss.data(), s, step);
  double sts = std::fabs(dd7tpr_(&np, step, ss.data())), sty = std::fabs(dd7tpr_(&np, step, y));
  double size = 1.0;
  if (sts > 0 && sty < sts) size = sty / sts;
  first_order_times(np, iv, v, step, wch.data());
  for (f_int k = 0; k < np; k++) wch[k] += y[k];
  V(55) = size;
  ds7lup_(s, &V(47), &np, &size, step, u.data(), w.data(), wch.data(), &V(56), y);
  goto newiter;
}

endrun: {
  f_int c = IV(55);
  if (c <= 6 && IV(57) != 0 && IV(74) == 0 && IV(67) <= 0 && IV(26) <= 0) {
    if (std::labs(IV(15)) <= 2) {
      // the covariance basis from a finite-difference Hessian at x
      if (IV(9) == 0) IV(9) = 2;
      IV(35) = 0;
      goto fd_phase;
    }
    if (IV(71) > 0 || IV(78) <= 0 || IV(76) > 0) {
      std::vector<double> hc(pp);
      first_order(np, iv, v, hc.data());
      factor_covariance(np, iv, v, hc.data(), false);
    } else {
      factor_covariance(np, iv, v, at(v, IV(78)), true);  // L = R'
    }
  }
  IV(55) = 0;
  IV(35) = 0;
  IV(1) = c;
  return;
}

fd_phase:
  df7hes_(d, g, &irt, iv, liv, lv, p, v, x);
  if (irt == 2) {
    IV(53)++;
    IV(30)++;
    IV(7) = IV(53) + IV(6) + 1;
    IV(1) = 2;
    return;
  }
  if (irt == 1) {
    IV(52)++;
    IV(6)++;
    IV(1) = 1;
    return;
  }
  // the difference Hessian is done
  if (IV(55) == 70) {
    IV(55) = IV(35) = IV(52) = IV(53) = 0;
    IV(15) = IV(13);
    if (IV(74) > 0) {
      const double *h = at(v, IV(74));
      const double *hc = at(v, IV(42));
      double *s = at(v, IV(62));
      for (f_int k = 0; k < pp; k++) s[k] = h[k] - hc[k];
    }
    IV(74) = 0;
    goto newiter;
  }
  {
    f_int c = IV(55);
    if (IV(74) > 0) factor_covariance(np, iv, v, at(v, IV(74)), false);
    IV(55) = 0;
    IV(35) = 0;
    IV(1) = c;
    return;
  }
}
