/*
 * sabl.cpp — the entry layer of seasonal adjustment: the driver sabl_
 * (month-length and calendar adjustment of monthly series, an optional
 * power transformation chosen from candidates, the robust decomposition,
 * the adjusted series transformed back, and the revisions of the adjusted
 * values near the end of the series), its stage routines, and the
 * revision routines rgo_ and rev_.
 */
#include <algorithm>
#include <vector>

#include "core/interface/arg_check.h"
#include "stats/classic/classic.h"
#include "stats/classic/classic2.h"
#include "stats/classic/sabl.h"

namespace {

/* Periods out of range mean the first and last of the cycle; the length. */
f_int span_length(f_int p1, f_int y1, f_int p2, f_int y2, f_int np) {
  if (p1 < 1 || p1 > np) p1 = 1;
  if (p2 < 1 || p2 > np) p2 = np;
  return p2 + (y2 - y1) * np - p1 + 1;
}

/* The number of whole cycles of revisions: K, or 0 when there are none. */
f_int revision_cycles(f_int n, f_int np) {
  const f_int q = n / np;
  return q - 6 <= 0 ? 0 : std::min(q - 6, (f_int)5);
}

}  // namespace

/* Month-length adjustment: XM(i) = X(i) / (days of month i / 30.4375). */
void sablm_(float *x, f_int *p1p, f_int *y1p, f_int *p2p, f_int *y2p, float *xm) {
  f_int p1 = *p1p;
  if (p1 < 1 || p1 > 12) p1 = 1;
  const f_int n = span_length(*p1p, *y1p, *p2p, *y2p, 12);
  if (n <= 0) vsabl::msg(100);
  f_int year = *y1p, month = p1;
  for (f_int i = 0; i < n; i++) {
    f_int days = month == 2 ? 28 + mleap_(&year) : (month == 4 || month == 6 || month == 9 || month == 11 ? 30 : 31);
    xm[i] = x[i] / ((float)days / 30.4375f);
    if (++month > 12) {
      month = 1;
      year++;
    }
  }
}

/* The decomposition stage: TREND, SEAS (with one cycle projected beyond
   the series), IRREG, ADJ = X - SEAS and the weights WT. */
void sabld_(float *x, f_int *np_, f_int *npp, f_int *ntp, f_int *nsp, float *trend, float *seas,
            float *irreg, float *adj, float *wt) {
  const f_int n = *np_;
  f_int np = *npp < 2 ? 12 : *npp, nt = *ntp < 3 ? 11 : *ntp, ns = *nsp < 3 ? 15 : *nsp, nit = 0;
  dcom_(x, np_, &np, &nt, &ns, &nit, trend, seas, irreg, wt);
  dpse_(seas, np_, &np, &ns, seas + n);
  for (f_int i = 0; i < n; i++) adj[i] = x[i] - seas[i];
}

/* Chooses the power by CODE and transforms X into XT. */
void sablp_(float *x, f_int *np_, f_int *npp, f_int *code, float *power0, float *, float *power,
            float *xt) {
  if (*np_ < 1) vsabl::msg(161);
  static float seven[7] = {-1, -0.5f, -0.25f, 0, 0.25f, 0.5f, 1}, two[2] = {0, 1};
  float tstat[7];
  f_int k;
  if (*code == 1) {
    *power = *power0;
  } else if (*code == 2) {
    k = 2;
    pfit_(x, np_, npp, two, &k, tstat, power);
  } else {
    if (*code != 7) {
      vsabl::msg(38);
      errcm_ = 1;
    }
    k = 7;
    pfit_(x, np_, npp, seven, &k, tstat, power);
  }
  ptr_(x, np_, power, xt);
}

/* The start (RP, RY) of the revision span: the last K whole cycles. */
void rgo_(f_int *p1, f_int *y1, f_int *p2, f_int *y2, f_int *npp, f_int *rp, f_int *ry) {
  const f_int np = *npp < 2 ? 12 : *npp;
  const f_int p2b = (*p2 < 1 || *p2 > np) ? np : *p2;
  const f_int n = span_length(*p1, *y1, *p2, *y2, np);
  if (n <= 0) vsabl::msg(194);
  const f_int k = revision_cycles(n, np);
  if (k == 0) {
    errcm_ = 3;
    vsabl::msg(90);
    *rp = *ry = -1;
    return;
  }
  *ry = *y2 - k;
  *rp = p2b % np + 1;
  if (*rp == 1) (*ry)++;
}

/* Revisions: the adjusted values of the last cycles with the seasonal factor
   projected a cycle ahead against the concurrent one. */
void rev_(float *xc, f_int *p1, f_int *y1, f_int *p2, f_int *y2, f_int *npp, f_int *nt, f_int *ns,
          float *power, f_int *ry, f_int *flag, float *revs) {
  f_int np = *npp < 2 ? 12 : *npp;
  const f_int p2b = (*p2 < 1 || *p2 > np) ? np : *p2;
  const f_int n = span_length(*p1, *y1, *p2, *y2, np);
  if (n <= 0) vsabl::msg(190);
  const f_int o = np * (*y2 - *ry) + p2b - p2b % np;
  if (o <= 0 || n - o < 3 * np) vsabl::msg(192);
  std::vector<float> s((size_t)(n + np)), w((size_t)(n + np)), trend((size_t)n), irreg((size_t)n);
  f_int l = n, nit = 0;
  for (bool first = true;; first = false) {
    dcom_(xc, &l, &np, nt, ns, &nit, trend.data(), s.data(), irreg.data(), w.data());
    if (!first) dpse_(s.data(), &l, &np, ns, w.data() + l);
    if (n - l >= o) break;
    l -= np;
  }
  f_int cnt = n - l;
  std::vector<float> a((size_t)cnt), b((size_t)cnt);
  for (f_int i = 0; i < cnt; i++) {
    a[i] = xc[l + i] - w[l + i];
    b[i] = xc[l + i] - s[l + i];
  }
  ptri_(a.data(), &cnt, power, a.data());
  ptri_(b.data(), &cnt, power, b.data());
  float lowest = a[0];
  for (f_int i = 0; i < cnt; i++) lowest = std::min({lowest, a[i], b[i]});
  if (*flag == 1 && lowest > 0) {
    for (f_int i = 0; i < cnt; i++) revs[i] = 100 * (b[i] / a[i] - 1);
  } else {
    for (f_int i = 0; i < cnt; i++) revs[i] = a[i] - b[i];
    *flag = 0;
  }
}

/* The revisions stage. */
void sablr_(float *xc, f_int *p1, f_int *y1, f_int *p2, f_int *y2, f_int *np, f_int *nt, f_int *ns,
            float *power, f_int *flag, float *revs) {
  f_int rp, ry;
  rgo_(p1, y1, p2, y2, np, &rp, &ry);
  if (errcm_ > 1) return;
  *flag = 1;
  rev_(xc, p1, y1, p2, y2, np, nt, ns, power, &ry, flag, revs);
}

/* The driver.  On return REV is 0 when no revisions were made, 1 when REVS
   holds percentage revisions and 2 when it holds differences (adjusted
   values not all positive). */
void sabl_(float *x, f_int *p1, f_int *y1, f_int *p2, f_int *y2, f_int *np_, f_int *npp,
           f_int *nrev, float *powers, f_int *npow, f_int *cal, f_int *nt, f_int *ns, f_int *rev,
           float *power, float *tstat, float *xm, float *xt, float *trend, float *calc, float *seas,
           float *irreg, float *adj, float *wt, float *revs) {
  {
    const s_arg_check check("sabl");
    const double nn = check.size(np_, "n");
    check(x, nn, "x");
    check(p1, 1, "p1");
    check(y1, 1, "y1");
    check(p2, 1, "p2");
    check(y2, 1, "y2");
    check(npp, 1, "np");
    const double period = *npp < 2 ? 12 : *npp;
    check(nrev, 1, "nrev");
    const double k = check.size(npow, 1, "npow");
    check(powers, k, "powers");
    check(cal, 1, "cal");
    check(nt, 1, "nt");
    check(ns, 1, "ns");
    check(rev, 1, "rev");
    check(power, 1, "power");
    check(tstat, k, "tstat");
    check(xm, nn, "xm");
    check(xt, nn, "xt");
    check(trend, nn, "trend");
    check(calc, nn + period, "calc");
    check(seas, nn + period, "seas");
    check(irreg, nn, "irreg");
    check(adj, nn, "adj");
    check(wt, nn, "wt");
    check(revs, 5 * period, "revs");
  }
  errcm_ = 0;
  const f_int n = *np_, np = *npp < 2 ? 12 : *npp;
  const bool calendar = *npp == 12 && *cal != 0;
  // The calendar and revision stages count the series by its periods and
  // years; a length that disagrees would make them read past X.
  if ((calendar || *rev != 0) && span_length(*p1, *y1, *p2, *y2, np) != n)
    vclassic::fail("Error: series length does not match its periods and years (in sabl)");
  if (*rev != 0) {
    f_int rp, ry;
    rgo_(p1, y1, p2, y2, npp, &rp, &ry);
    if (errcm_ == 3) *rev = 0;
    else *nrev = revision_cycles(span_length(*p1, *y1, *p2, *y2, np), np) * np;
  }
  if (calendar) sablm_(x, p1, y1, p2, y2, xm);
  else std::copy(x, x + n, xm);
  if (*npow != 1) pfit_(xm, np_, npp, powers, npow, tstat, power);
  else *power = powers[0];
  ptr_(xm, np_, power, xt);
  std::vector<float> xc((size_t)n);
  if (calendar) {
    float ignored = 0;
    sablc_(xt, p1, y1, p2, y2, nt, ns, power, &ignored, calc, xc.data());
    if (errcm_ == 2) return;
  } else {
    std::copy(xt, xt + n, xc.begin());
    std::fill(calc, calc + n + np, 0.0f);
  }
  sabld_(xc.data(), np_, npp, nt, ns, trend, seas, irreg, adj, wt);
  ptri_(adj, np_, power, adj);
  if (*rev != 0) {
    f_int flag = 1;
    sablr_(xc.data(), p1, y1, p2, y2, npp, nt, ns, power, &flag, revs);
    *rev = flag == 1 ? 1 : 2;
  }
}
