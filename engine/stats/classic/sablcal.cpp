/*
 * sablcal.cpp — trading-day and holiday adjustment of monthly series.  Each
 * month gets a regressor per day of the week (how often the day occurs,
 * less the holidays on it, scaled by the month's length); the seasonal and
 * trend movement of those regressors is removed with the smoothers of the
 * decomposition, and the irregular component of the series is regressed on
 * them by iteratively reweighted least squares (Huber, then bisquare
 * weights) through Givens rotations.  The coefficients give a calendar
 * component for the span and the year after it.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "stats/classic/classic2.h"
#include "stats/classic/sabl.h"

namespace {

using vsabl::kTiny;

const f_int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

f_int days_in(f_int year, f_int month) {
  f_int y = year;
  return month == 2 ? 28 + mleap_(&y) : kDays[month - 1];
}

/* The span's first and last month (out-of-range months mean 1 and 12) and length. */
f_int span_length(f_int *p1, f_int y1, f_int *p2, f_int y2) {
  if (*p1 < 1 || *p1 > 12) *p1 = 1;
  if (*p2 < 1 || *p2 > 12) *p2 = 12;
  return *p2 + 12 * (y2 - y1) - *p1 + 1;
}

/* Adds one weighted observation to the triangular system R (p x p, leading
   dimension ldr), QTY. */
void regad_(float *r, f_int p, f_int ldr, float *qty, float *row, float yv) {
  auto R = [&](f_int i, f_int j) -> float & { return r[(i - 1) + (j - 1) * ldr]; };
  for (f_int j = 1; j <= p; j++) {
    const float d = row[j - 1], e = R(j, j);
    if (!(std::fabs(d) > std::fabs(e) * 1.1920929e-7f)) continue;  // 2^-23
    const float rr = std::sqrt(e * e + d * d), c = e / rr, s = d / rr;
    R(j, j) = rr;
    for (f_int l = j + 1; l <= p; l++) {
      const float a = R(j, l), b = row[l - 1];
      R(j, l) = c * a + s * b;
      row[l - 1] = c * b - s * a;
    }
    const float q = qty[j - 1];
    qty[j - 1] = c * q + s * yv;
    yv = c * yv - s * q;
  }
}

/* Back substitution; a vanishing diagonal is fatal. */
void backu_(const float *r, f_int p, f_int ldr, const float *qty, float *b) {
  auto R = [&](f_int i, f_int j) { return r[(i - 1) + (j - 1) * ldr]; };
  for (f_int j = p; j >= 1; j--) {
    if (std::fabs(R(j, j)) <= kTiny) vsabl::msg(110);
    float s = qty[j - 1];
    for (f_int l = j + 1; l <= p; l++) s -= R(j, l) * b[l - 1];
    b[j - 1] = s / R(j, j);
  }
}

/* Weighted least squares of y (m values) on the p columns of x. */
void crwls_(const float *x, const float *y, f_int m, f_int ldx, f_int p, const float *w, float *b,
           float *res) {
  std::vector<float> r((size_t)(p * p), 0.0f), qty((size_t)p, 0.0f), row((size_t)p);
  for (f_int i = 0; i < m; i++) {
    const float sw = std::sqrt(w[i]);
    for (f_int j = 0; j < p; j++) row[j] = sw * x[i + j * ldx];
    regad_(r.data(), p, p, qty.data(), row.data(), sw * y[i]);
  }
  backu_(r.data(), p, p, qty.data(), b);
  for (f_int i = 0; i < m; i++) {
    float f = 0;
    for (f_int j = 0; j < p; j++) f += b[j] * x[i + j * ldx];
    res[i] = y[i] - f;
  }
}

float median_abs(const float *r, f_int m) {
  std::vector<float> a((size_t)m);
  for (f_int i = 0; i < m; i++) a[i] = std::fabs(r[i]);
  std::sort(a.begin(), a.end());
  return xmed_(a.data(), &m);
}

}  // namespace

f_int mleap_(f_int *year) {
  const f_int y = *year;
  return (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 1 : 0;
}

/* Day of the week, 1 Monday .. 7 Sunday. */
f_int mdow_(f_int *year, f_int *month, f_int *day) {
  const f_int mo = *month;
  const f_int b = *year + (mo - 14) / 12, a = mo - 12 * ((mo + 10) / 13);
  const f_int v = (b % 100) * 5 / 4 + (13 * a + 129) / 5 + *day + b / 400 - 2 * (b / 100) + 76;
  return ((v % 7) + 7) % 7 + 1;  // a remainder that stays non-negative for every year
}

/* The regressor matrix of the span: one row per month, columns Monday..Sunday
   (and Easter). */
void cday_(f_int *p1p, f_int *y1p, f_int *p2p, f_int *y2p, f_int *easter, float *hol, float *power,
           float *x, f_int *ldx) {
  f_int p1 = *p1p, p2 = *p2p;
  const f_int y1 = *y1p, y2 = *y2p, n = span_length(&p1, y1, &p2, y2), ld = *ldx;
  if (n <= 0) vsabl::msg(108);
  const bool est = *easter == 1;
  if (est && (y1 < 1583 || y2 > 4999)) vsabl::msg(109);
  static const float kDefault[7] = {1, 0, 1, 1, 0, 0, 1};
  const float *hw = hol[0] < 0 ? kDefault : hol;
  float d = 30.4375f, pw = *power;
  f_int one = 1;
  const f_int saved = errcm_;
  errcm_ = 0;
  ptr_(&d, &one, &pw, &d);
  if (errcm_ == 3) {
    errcm_ = 2;
    return;
  }
  errcm_ = saved;
  auto X = [&](f_int i, f_int j) -> float & { return x[(i - 1) + (j - 1) * ld]; };
  const f_int ncol = est ? 8 : 7;
  for (f_int i = 1; i <= n; i++) {
    for (f_int j = 1; j <= 7; j++) X(i, j) = 4.0f;
    if (est) X(i, 8) = 0.0f;
  }
  for (f_int y = y1; y <= y2; y++) {
    const f_int first = y == y1 ? p1 : 1, last = y == y2 ? p2 : 12;
    auto row = [&](f_int mo) { return mo + 12 * (y - y1) - p1 + 1; };
    for (f_int mo = first; mo <= last; mo++)
      for (f_int day = 29; day <= days_in(y, mo); day++) {
        f_int yy = y, mm = mo, dd = day;
        X(row(mo), mdow_(&yy, &mm, &dd)) = 5.0f;
      }
    struct holiday {
      f_int month, dow;
    };
    auto dow = [&](f_int mo, f_int day) {
      f_int yy = y, mm = mo, dd = day;
      return mdow_(&yy, &mm, &dd);
    };
    const holiday hs[7] = {
        {1, dow(1, 1)},
        {2, y <= 1970 ? dow(2, 22) : 1},
        {5, y <= 1970 ? dow(5, 30) : 1},
        {7, dow(7, 4)},
        {10, y <= 1970 ? dow(10, 12) : 1},
        {(y >= 1971 && y <= 1977) ? 10 : 11, (y >= 1971 && y <= 1977) ? 1 : dow(11, 11)},
        {12, dow(12, 25)},
    };
    for (f_int h = 0; h < 7; h++) {
      if (hs[h].month > last) break;  // later holidays of the year lie beyond the span
      if (hw[h] > kTiny && hs[h].month >= first) X(row(hs[h].month), hs[h].dow) -= hw[h];
    }
    if (est) {
      f_int yy = y, em, ed;
      meast_(&yy, &em, &ed);
      if (em >= first && em <= last) {
        X(row(em), 7) -= 1;
        X(row(em), 8) = 1;
      }
    }
    for (f_int mo = first; mo <= last; mo++) {
      const float scale = (float)days_in(y, mo) / d;
      for (f_int j = 1; j <= ncol; j++) X(row(mo), j) /= scale;
    }
  }
}

/* RC(1..N-12) = the irregular part of the regressor column RC at months 7..N-6. */
void cmp_(float *rc, float *irr, float *wt, f_int *np_, f_int *ntp, f_int *nsp) {
  const f_int n = *np_, np = 12;
  f_int nt = *ntp < 3 ? 11 : *ntp, ns = *nsp < 3 ? 15 : *nsp;
  if (nt % 2 == 0) nt--;
  if (ns % 2 == 0) ns--;
  std::vector<float> a((size_t)n), cs((size_t)(n + 24)), low((size_t)(n + 24)), w2((size_t)n),
      tr((size_t)n), tr2((size_t)n);
  for (f_int i = 0; i < n; i++) a[i] = std::fabs(irr[i]);
  for (f_int k = 1; k <= np; k++) {
    std::vector<float> ak = vsabl::phase_of(a.data(), n, k, np), sub = vsabl::phase_of(rc, n, k, np),
                       gk = vsabl::phase_of(wt, n, k, np);
    const f_int m = (f_int)sub.size();
    std::vector<float> rho((size_t)m), b = vsabl::bis(2 * ns + 1), sm((size_t)m + 2);
    f_int m_ = m, w = 2 * ns + 1;
    drwt_(ak.data(), &m_, &w, b.data(), rho.data());
    vsabl::smooth(sub.data(), m, ns, 1, m, sm.data() + 1, rho.data(), gk.data());
    std::vector<float> inner(sm.begin() + 1, sm.begin() + 1 + m);
    vsabl::smooth(inner.data(), m, ns, 0, 0, sm.data());
    vsabl::smooth(inner.data(), m, ns, m + 1, m + 1, sm.data() + m + 1);
    vsabl::phase_in(sm, cs.data(), k, np);
  }
  for (f_int i = 0; i < n; i++) rc[i] -= cs[12 + i];
  f_int len = n + 24, span = 12, two = 2;
  dma_(cs.data(), &len, &span, low.data());
  len -= 11;
  dma_(low.data(), &len, &two, low.data());
  len -= 1;
  std::vector<float> lp((size_t)n);
  vsabl::smooth(low.data(), len, nt, 7, n + 6, lp.data());
  for (f_int i = 0; i < n; i++) rc[i] += lp[i];
  for (f_int k = 1; k <= np; k++) {
    std::vector<float> ak = vsabl::phase_of(a.data(), n, k, np), rho(ak.size()),
                       b = vsabl::bis(2 * nt + 1);
    f_int m_ = (f_int)ak.size(), w = 2 * nt + 1;
    drwt_(ak.data(), &m_, &w, b.data(), rho.data());
    vsabl::phase_in(rho, w2.data(), k, np);
  }
  vsabl::smooth(rc, n, nt, 1, n, tr.data(), wt, w2.data());
  for (f_int i = 0; i < n; i++) rc[i] -= tr[i];
  vsabl::smooth(rc, n, nt, 1, n, tr2.data(), wt, w2.data());
  for (f_int i = 0; i < n - 12; i++) rc[i] = rc[i + 6] - tr2[i + 6];
}

/* Robust regression of Y (M values) on the P columns of X: least squares,
   NHUB Huber passes, NBIS bisquare passes. */
void crreg_(float *x, float *y, f_int *mp, f_int *ldx, f_int *pp, f_int *nhubp, f_int *nbisp,
            float *khubp, float *kbisp, float *b, float *stat, float *w, float *r) {
  const f_int m = *mp, p = *pp;
  f_int nhub = *nhubp, nbis = *nbisp;
  if (nhub <= 0 && nbis <= 0) {
    nhub = 5;
    nbis = 3;
  } else {
    if (nhub < 0) nhub = 5;
    if (nbis < 0) nbis = 3;
  }
  const float khub = *khubp <= 0 ? 2.0f : *khubp, kbis = *kbisp <= 0 ? 6.0f : *kbisp;
  for (f_int i = 0; i < m; i++) w[i] = 1;
  crwls_(x, y, m, *ldx, p, w, b, r);
  for (f_int it = 0; it < nhub; it++) {
    const float s = 1.5f * khub * median_abs(r, m);
    for (f_int i = 0; i < m; i++) w[i] = std::fabs(r[i]) > s ? s / std::fabs(r[i]) : 1.0f;
    crwls_(x, y, m, *ldx, p, w, b, r);
  }
  for (f_int it = 0; it < nbis; it++) {
    const float s = kbis * median_abs(r, m);
    for (f_int i = 0; i < m; i++) {
      const float ar = std::fabs(r[i]);
      if (s <= kTiny) w[i] = ar <= s ? 1.0f : 0.0f;  // an exact fit: only the exact points count
      else if (ar <= s) {
        const float u = r[i] / s, v = 1 - u * u;
        w[i] = v * v;
      } else w[i] = 0;
    }
    crwls_(x, y, m, *ldx, p, w, b, r);
  }
  // The statistic no caller reads: the weighted residual mean square.
  float ss = 0, sw = 0;
  for (f_int i = 0; i < m; i++) {
    ss += w[i] * r[i] * r[i];
    sw += w[i];
  }
  *stat = sw > p ? ss / (sw - (float)p) : 0.0f;
}

/* The robust calendar regression of the span. */
void cfit_(float *xt, f_int *p1p, f_int *y1p, f_int *p2p, f_int *y2p, f_int *easter, float *hol,
           f_int *nt, f_int *ns, float *power, float *coef, float *stat, float *fit, float *res) {
  f_int p1 = *p1p, p2 = *p2p;
  const f_int n = span_length(&p1, *y1p, &p2, *y2p);
  if (n <= 0) vsabl::msg(106);
  const bool est = *easter == 1;
  if (est && (*y1p < 1583 || *y2p > 4999)) vsabl::msg(107);
  const f_int p = est ? 7 : 6;
  std::vector<float> trend((size_t)n), seas((size_t)n), irr((size_t)n), wt((size_t)n),
      x((size_t)(n * 8));
  f_int nn = n, twelve = 12, nit = 0;
  dcom_(xt, &nn, &twelve, nt, ns, &nit, trend.data(), seas.data(), irr.data(), wt.data());
  cday_(p1p, y1p, p2p, y2p, easter, hol, power, x.data(), &nn);
  if (errcm_ == 2) return;
  float *col7 = x.data() + 6 * n;
  for (f_int d = 0; d < 6; d++) {
    float *c = x.data() + d * n;
    for (f_int i = 0; i < n; i++) c[i] -= col7[i];
    cmp_(c, irr.data(), wt.data(), &nn, nt, ns);
  }
  if (est) {
    std::copy(x.data() + 7 * n, x.data() + 8 * n, col7);
    cmp_(col7, irr.data(), wt.data(), &nn, nt, ns);
  }
  f_int m = n - 12, pp = p, nhub = 2, nbis = 1;
  float khub = 2.0f, kbis = 6.0f, b[8];
  std::vector<float> w((size_t)(m > 0 ? m : 1));
  crreg_(x.data(), irr.data() + 6, &m, &nn, &pp, &nhub, &nbis, &khub, &kbis, b, stat, w.data(), res);
  for (f_int j = 0; j < p; j++) coef[j] = b[j];
  for (f_int i = 0; i < m; i++) fit[i] = irr[6 + i] - res[i];
  if (est) coef[7] = coef[6];
  coef[6] = -(coef[0] + coef[1] + coef[2] + coef[3] + coef[4] + coef[5]);
}

/* CALC(i) = the calendar component of month i of the span. */
void ccom_(float *coef, f_int *p1p, f_int *y1p, f_int *p2p, f_int *y2p, f_int *easter, float *hol,
           float *power, float *calc) {
  f_int p1 = *p1p, p2 = *p2p;
  const f_int n = span_length(&p1, *y1p, &p2, *y2p);
  if (n <= 0) vsabl::msg(104);
  const bool est = *easter == 1;
  if (est && (*y1p < 1583 || *y2p > 4999)) vsabl::msg(105);
  std::vector<float> x((size_t)(n * 8));
  f_int nn = n;
  cday_(p1p, y1p, p2p, y2p, easter, hol, power, x.data(), &nn);
  if (errcm_ == 2) return;
  const f_int ncol = est ? 8 : 7;
  for (f_int i = 0; i < n; i++) {
    float s = 0;
    for (f_int j = 0; j < ncol; j++) s += coef[j] * x[i + j * n];
    calc[i] = s;
  }
}

/* The calendar stage: CALC for the N months and the 12 after, XC = XT - CALC. */
void sablc_(float *xt, f_int *p1p, f_int *y1p, f_int *p2p, f_int *y2p, f_int *nt, f_int *ns,
            float *power, float *, float *calc, float *xc) {
  f_int p1 = *p1p, p2 = *p2p;
  const f_int n = span_length(&p1, *y1p, &p2, *y2p);
  if (n <= 0) vsabl::msg(102);
  f_int zero = 0, y2next = *y2p + 1;
  float hol[7] = {1, 0, 1, 1, 0, 0, 1}, coef[8] = {0, 0, 0, 0, 0, 0, 0, 0}, stat;
  std::vector<float> fit((size_t)n), res((size_t)n);
  cfit_(xt, p1p, y1p, p2p, y2p, &zero, hol, nt, ns, power, coef, &stat, fit.data(), res.data());
  if (errcm_ == 2) return;
  ccom_(coef, p1p, y1p, p2p, &y2next, &zero, hol, power, calc);
  if (errcm_ == 2) return;
  for (f_int i = 0; i < n; i++) xc[i] = xt[i] - calc[i];
}
