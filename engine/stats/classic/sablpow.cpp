/*
 * sablpow.cpp — choice of the power transformation for seasonal
 * adjustment.  For each candidate power the series is transformed, a crude
 * trend (running medians and means, then a local linear smooth) and crude
 * seasonal midmeans are removed, and the dependence of the seasonal effect
 * on the trend level is measured by a resistant correlation: a line through
 * nine group centres, residuals winsorised at three times their one-sided
 * medians, then the t value of the least-squares correlation.  The power
 * with the smallest |t| wins.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "stats/classic/classic2.h"
#include "stats/classic/sabl.h"

namespace {

/* Least-squares line of y on x with its correlation. */
void line_(const float *x, const float *y, f_int m, float *a, float *b, float *r) {
  if (m <= 1) {
    *a = 0;
    *b = 1;
    *r = 1;
    return;
  }
  float mx = 0, my = 0;
  for (f_int i = 0; i < m; i++) {
    mx += x[i];
    my += y[i];
  }
  mx /= (float)m;
  my /= (float)m;
  float sxy = 0, sxx = 0, syy = 0;
  for (f_int i = 0; i < m; i++) {
    sxy += (x[i] - mx) * (y[i] - my);
    sxx += (x[i] - mx) * (x[i] - mx);
    syy += (y[i] - my) * (y[i] - my);
  }
  if (sxx > 0 && syy > 0) {
    *b = sxy / sxx;
    *a = my - *b * mx;
    *r = sxy / std::sqrt(sxx * syy);
  } else {
    *b = 0;
    *a = my;
    *r = 0;
  }
}

/* The 25% trimmed mean of v (sorted here). */
float midmean(std::vector<float> v) {
  std::sort(v.begin(), v.end());
  f_int n = (f_int)v.size();
  float alpha = 0.25f;
  return trmn_(v.data(), &n, &alpha);
}

/* Fitted values of a line through nine group centres (x ascending). */
void line9_(const float *x, const float *y, f_int m, float *f) {
  float a, b, r;
  if (m <= 9) {
    line_(x, y, m, &a, &b, &r);
  } else {
    float cx[9], cy[9];
    f_int start = 0;
    for (f_int g = 1; g <= 9; g++) {
      const f_int end = (2 * m * g + 9) / 18;
      cx[g - 1] = midmean(std::vector<float>(x + start, x + end));
      cy[g - 1] = midmean(std::vector<float>(y + start, y + end));
      start = end;
    }
    line_(cx, cy, 9, &a, &b, &r);
  }
  for (f_int j = 0; j < m; j++) f[j] = a + b * x[j];
}

/* Seasonal midmeans of d (length n) by phase, the first value of phase 1. */
void midmeans(const float *d, f_int n, f_int np, f_int *count, float *mid) {
  for (f_int k = 1; k <= np; k++) {
    std::vector<float> v = vsabl::phase_of(d, n, k, np);
    count[k - 1] = (f_int)v.size();
    mid[k - 1] = v.empty() ? 0.0f : midmean(v);
  }
}

}  // namespace

/* The resistant correlation statistic of Y on X (X sorted, Y reordered and
   winsorised in place). */
void prreg_(float *x, float *y, f_int *mp, float *t) {
  const f_int m = *mp;
  std::vector<f_int> idx((size_t)m);
  bsorti_(x, mp, idx.data());
  std::vector<float> yy(y, y + m), f((size_t)m), res((size_t)m);
  for (f_int i = 0; i < m; i++) y[i] = yy[idx[i] - 1];
  line9_(x, y, m, f.data());
  for (f_int i = 0; i < m; i++) res[i] = y[i] - f[i];
  sort0_(res.data(), mp);
  std::vector<float> pos, neg;
  for (float r : res) (r >= 0 ? pos : neg).push_back(r);
  const bool up = !pos.empty(), down = !neg.empty();
  f_int np = (f_int)pos.size(), nn = (f_int)neg.size();
  const float u = up ? 3 * xmed_(pos.data(), &np) : 0, l = down ? 3 * xmed_(neg.data(), &nn) : 0;
  for (f_int j = 0; j < m; j++) {
    if (up && y[j] - f[j] > u) y[j] = f[j] + u;
    if (down && y[j] - f[j] < l) y[j] = f[j] + l;
  }
  float a, b, r;
  line_(x, y, m, &a, &b, &r);
  *t = r * std::sqrt((float)(m - 2) / (1 - r * r));
}

/* For each period of the cycle, the count of values of D and their midmean. */
void mmidn_(float *d, f_int *p1, f_int *y1, f_int *p2, f_int *y2, f_int *npp, f_int *count,
            float *mid) {
  const f_int np = *npp < 2 ? 12 : *npp;
  const f_int n = *p2 + (*y2 - *y1) * np - *p1 + 1;
  for (f_int k = 1; k <= np; k++) {
    std::vector<float> v;
    for (f_int i = 1; i <= n; i++)
      if ((*p1 + i - 2) % np + 1 == k) v.push_back(d[i - 1]);
    count[k - 1] = (f_int)v.size();
    mid[k - 1] = v.empty() ? 0.0f : midmean(v);
  }
}

/* Chooses POWER among the candidates; TSTAT gets each tried candidate's t. */
void pfit_(float *x, f_int *np_, f_int *npp, float *powers, f_int *npow, float *tstat,
           float *power) {
  if (*npow < 1) vsabl::msg(166);
  const f_int np = *npp < 2 ? 12 : *npp, n = *np_;
  if (n < 3 * np) vsabl::msg(162);
  const f_int m = n - 2 * np + 2;
  float big = 0;
  for (f_int i = 0; i < n; i++) big = std::max(big, std::fabs(x[i]));
  std::vector<float> z((size_t)n), t((size_t)n), mm((size_t)n), tr((size_t)m), d((size_t)m),
      e((size_t)m), g((size_t)m), s((size_t)np), c((size_t)np);
  for (f_int i = 0; i < n; i++) z[i] = big > 0 ? x[i] / big : x[i];
  std::vector<f_int> count((size_t)np);
  float best = 0;
  for (f_int i = 0; i < *npow; i++) {
    float p = powers[i];
    const f_int saved = errcm_;
    errcm_ = 0;
    ptr_(z.data(), np_, &p, t.data());
    const bool failed = errcm_ == 3;
    if (!failed) errcm_ = saved;
    if (failed) {  // the data cannot take this power: 1, and the search ends
      *power = 1;
      return;
    }
    f_int span = np, n2 = n - np + 1;
    dmm_(t.data(), np_, &span, mm.data());
    dma_(mm.data(), &n2, &span, mm.data());
    vsabl::smooth(mm.data(), m, 2 * np + 1, 1, m, tr.data());
    for (f_int j = 0; j < m; j++) d[j] = t[j + np - 1] - tr[j];
    midmeans(d.data(), m, np, count.data(), s.data());
    float tbar = 0, sbar = 0;
    for (f_int j = 0; j < m; j++) tbar += tr[j];
    tbar /= (float)m;
    for (f_int k = 0; k < np; k++) sbar += s[k];
    sbar /= (float)np;
    for (f_int k = 0; k < np; k++) c[k] = s[k] - sbar;
    for (f_int j = 0; j < m; j++) {
      const f_int k = j % np;
      e[j] = d[j] - s[k];
      g[j] = (tr[j] - tbar) * c[k];
    }
    f_int mm_ = m;
    float tv;
    prreg_(g.data(), e.data(), &mm_, &tv);
    tstat[i] = tv;
    if (i == 0 || std::fabs(tv) < best) {
      *power = powers[i];
      best = std::fabs(tv);
    }
  }
}
