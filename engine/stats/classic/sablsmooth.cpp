/*
 * sablsmooth.cpp — the smoothers of the seasonal adjustment procedure over
 * equally spaced positions 1..N: a weighted local linear or local mean fit
 * with optional robustness and guard weights (dwls_, with the linear
 * correction linew_), a weighted running median (dwmm_) whose ends may be
 * repeated-median lines (segl_), and the weighted median they all fall back
 * on (athaf_).  Near an end the neighbourhood stays the first (or last)
 * 2h+1 points while the bisquare weights stay centred on the target, their
 * half-length growing as the target moves outward; a series shorter than
 * the window uses all its points everywhere.
 */
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "stats/classic/classic2.h"
#include "stats/classic/sabl.h"

namespace {

using vsabl::kTiny;

/* The weighted median walk over values already ordered: x and w are indexed
   by the entries of order (1-based). */
float wmedian(const float *x, const float *w, const f_int *order, float half, f_int m) {
  float sum = 0;
  f_int ic = -1;
  for (f_int i = 0; i < m; i++) {
    const float wi = w[order[i] - 1];
    if (wi <= kTiny) continue;
    sum += wi;
    if (sum >= half) {
      ic = i;
      break;
    }
  }
  if (ic < 0) {  // rounding kept the sum below HALF: the last weighted point
    for (f_int i = m - 1; i >= 0; i--)
      if (w[order[i] - 1] > kTiny) return x[order[i] - 1];
    return m > 0 ? x[order[0] - 1] : 0.0f;
  }
  const f_int c = order[ic] - 1;
  f_int p = -1, q = -1;
  for (f_int i = ic - 1; i >= 0 && p < 0; i--)
    if (w[order[i] - 1] > kTiny) p = order[i] - 1;
  for (f_int i = ic + 1; i < m && q < 0; i++)
    if (w[order[i] - 1] > kTiny) q = order[i] - 1;
  if (p < 0 || q < 0 || ic == m - 1) return x[c];
  const float b = (sum - half) / w[c];
  return ((1 - b) * x[q] + b * x[p] + x[c]) / 2;
}

/* Weighted median of the values v with weights w (any order). */
float wmedian_of(const std::vector<float> &v, const std::vector<float> &w, float half) {
  const f_int m = (f_int)v.size();
  std::vector<f_int> order((size_t)m);
  std::iota(order.begin(), order.end(), (f_int)1);
  std::stable_sort(order.begin(), order.end(), [&](f_int a, f_int b) { return v[a - 1] < v[b - 1]; });
  return wmedian(v.data(), w.data(), order.data(), half, m);
}

/* Weighted median of x(lo..lo+cnt-1) with weights wt, HALF half their sum. */
float plain_median(const float *x, f_int lo, f_int cnt, const float *wt) {
  std::vector<float> v(x + lo - 1, x + lo - 1 + cnt), w(wt, wt + cnt);
  return wmedian_of(v, w, std::accumulate(w.begin(), w.end(), 0.0f) / 2);
}

/* The fit at target t from the points lo..lo+cnt-1 with weights wt.
   `line` applies the local linear correction; `short_rule` uses the
   fall-back test of a series shorter than the window. */
float local_fit(const float *x, f_int n, f_int lo, f_int cnt, const float *wt, f_int t, bool rob,
                const float *rho, const float *guard, bool line, bool short_rule) {
  std::vector<float> v(wt, wt + cnt);
  if (rob) {
    float sv = 0, sg = 0;
    for (f_int i = 0; i < cnt; i++) {
      v[i] *= rho[lo - 1 + i];
      sv += v[i];
    }
    if (short_rule) {
      for (f_int i = 0; i < n; i++) sg += guard[i];
      if (sg * sv <= kTiny * (float)n * (float)n) return plain_median(x, lo, cnt, wt);
    } else {
      for (f_int i = 0; i < cnt; i++) sg += guard[lo - 1 + i];
      if (sv <= kTiny * (float)cnt || sg <= kTiny * (float)cnt) return plain_median(x, lo, cnt, wt);
    }
  }
  const float s = std::accumulate(v.begin(), v.end(), 0.0f);
  for (float &e : v) e /= s;
  if (line) {
    std::vector<float> pos((size_t)cnt), out((size_t)cnt);
    for (f_int i = 0; i < cnt; i++) pos[i] = (float)(lo + i);
    float tf = (float)t;
    linew_(pos.data(), v.data(), &cnt, &tf, out.data());
    v.swap(out);
  }
  // The weights sum to 1, so the fit is taken about the first value: a
  // constant stretch then comes back exactly, without rounding.
  const float ref = x[lo - 1];
  float y = 0;
  for (f_int i = 0; i < cnt; i++) y += v[i] * (x[lo - 1 + i] - ref);
  return ref + y;
}

}  // namespace

/* Equivalent weights of a weighted least-squares line evaluated at T. */
void linew_(float *p, float *w, f_int *mp, float *t, float *v) {
  const f_int m = *mp;
  if (m == 1) {
    v[0] = w[0];
    return;
  }
  float pbar = 0, s = 0;
  for (f_int j = 0; j < m; j++) pbar += w[j] * p[j];
  for (f_int j = 0; j < m; j++) s += w[j] * (p[j] - pbar) * (p[j] - pbar);
  if (std::fabs(s) > kTiny) {
    for (f_int j = 0; j < m; j++) v[j] = w[j] * (1 + (*t - pbar) / s * (p[j] - pbar));
  } else {
    for (f_int j = 0; j < m; j++) v[j] = w[j];
  }
}

/* Fitted values at the targets T1..T2 (which may lie outside 1..N). */
void dwls_(float *x, f_int *np, f_int *wlen, float *bw, f_int *t1p, f_int *t2p, f_int *robp,
           float *rho, float *guard, f_int *linp, float *y) {
  const f_int n = *np, h = (*wlen - 1) / 2, w = 2 * h + 1, t1 = *t1p, t2 = *t2p;
  const bool rob = *robp != 0, lin = *linp != 0;
  if (t2 < t1 || n < 1) return;
  if (n < w) {  // every target uses all the points
    for (f_int t = t1; t <= t2; t++) {
      const f_int tc = t < 1 ? 1 : (t > n ? n : t);
      const f_int k = (t >= 1 && t <= n) ? 2 * h + 1 - std::min(t, n + 1 - t) : 2 * h;
      const std::vector<float> b = vsabl::bis(2 * k + 1);
      std::vector<float> wt((size_t)n);
      for (f_int j = 1; j <= n; j++) wt[j - 1] = b[k + j - tc];
      y[t - t1] = local_fit(x, n, 1, n, wt.data(), t, rob, rho, guard, lin, true);
    }
    return;
  }
  const f_int lo = std::max(t1, h + 1), hi = std::min(t2, n - h);
  if (lo <= hi) {
    if (!rob) {  // the normalised window weights serve every interior target
      float s = 0;
      for (f_int i = 0; i < w; i++) s += bw[i];
      std::vector<float> nw(bw, bw + w);
      for (float &e : nw) e /= s;
      for (f_int t = lo; t <= hi; t++) {
        const float ref = x[t - h - 1];
        float v = 0;
        for (f_int i = 0; i < w; i++) v += nw[i] * (x[t - h - 1 + i] - ref);
        y[t - t1] = ref + v;
      }
    } else {
      for (f_int t = lo; t <= hi; t++)
        y[t - t1] = local_fit(x, n, t - h, w, bw, t, true, rho, guard, lin, false);
    }
  }
  const f_int steps = std::max(h + 1 - t1, t2 - (n - h));
  for (f_int s = 1; s <= steps; s++) {
    const f_int m = std::min(2 * h + 2 * s + 1, 4 * h + 1);
    const std::vector<float> b = vsabl::bis(m);
    const f_int right = n - h + s, left = h + 1 - s;
    if (right >= t1 && right <= t2)
      y[right - t1] = local_fit(x, n, n - 2 * h, w, b.data(), right, rob, rho, guard, lin, false);
    if (left >= t1 && left <= t2)
      y[left - t1] = local_fit(x, n, 1, w, b.data() + (m - w), left, rob, rho, guard, lin, false);
  }
}

/* The weighted median of X(ORDER(1..M)) with weights W, HALF half their sum. */
float athaf_(float *x, float *w, f_int *order, float *half, f_int *m) {
  return wmedian(x, w, order, *half, *m);
}

/* The weighted repeated-median line of the neighbourhood of T, at T. */
float segl_(float *x, f_int *np, f_int *mp, float *bw, f_int *tp) {
  const f_int n = *np, m = *mp, k = (m - 1) / 2, t = *tp;
  if (n < 2) return x[0];
  f_int lo, hi;
  if (t <= n / 2) {
    lo = 1;
    hi = std::min(t + k, n);
  } else {
    lo = std::max((f_int)1, t - k);
    hi = n;
  }
  const f_int cnt = hi - lo + 1;
  std::vector<float> wt((size_t)cnt), xv((size_t)cnt), pv((size_t)cnt), slope((size_t)cnt);
  float total = 0;
  for (f_int j = lo; j <= hi; j++) {
    const f_int bi = k + j - t;
    wt[j - lo] = (bi >= 0 && bi < m) ? bw[bi] : 0.0f;
    xv[j - lo] = x[j - 1];
    pv[j - lo] = (float)j;
    total += wt[j - lo];
  }
  std::vector<float> sv, sw;
  for (f_int a = lo; a <= hi; a++) {
    sv.clear();
    sw.clear();
    for (f_int j = lo; j <= hi; j++)
      if (j != a) {
        sv.push_back((x[a - 1] - x[j - 1]) / (float)(a - j));
        sw.push_back(wt[j - lo]);
      }
    slope[a - lo] = wmedian_of(sv, sw, (total - wt[a - lo]) / 2);
  }
  const float b = wmedian_of(slope, wt, total / 2);
  const float my = wmedian_of(xv, wt, total / 2), mt = wmedian_of(pv, wt, total / 2);
  return b * ((float)t - mt) + my;
}

/* Weighted running medians at all N positions; ENDS > 0 puts repeated-median
   lines at the ends. */
void dwmm_(float *x, f_int *np, f_int *wlen, float *bw, f_int *ends, float *y) {
  const f_int n = *np, h = (*wlen - 1) / 2, w = 2 * h + 1;
  const bool lines = *ends > 0;
  if (n < 1) return;
  std::vector<float> out((size_t)n);
  if (n < w) {
    for (f_int i = 1; i <= n; i++) {
      f_int k = 2 * h + 1 - std::min(i, n + 1 - i), m = 2 * k + 1;
      std::vector<float> b = vsabl::bis(m);
      if (lines) {
        out[i - 1] = segl_(x, np, &m, b.data(), &i);
      } else {
        std::vector<float> wt((size_t)n);
        for (f_int j = 1; j <= n; j++) wt[j - 1] = b[k + j - i];
        out[i - 1] = plain_median(x, 1, n, wt.data());
      }
    }
  } else {
    for (f_int i = h + 1; i <= n - h; i++) out[i - 1] = plain_median(x, i - h, w, bw);
    for (f_int s = 1; s <= h; s++) {
      f_int m = 2 * h + 2 * s + 1, right = n - h + s, left = h + 1 - s;
      std::vector<float> b = vsabl::bis(m);
      if (lines) {
        out[right - 1] = segl_(x, np, &m, b.data(), &right);
        out[left - 1] = segl_(x, np, &m, b.data(), &left);
      } else {
        out[right - 1] = plain_median(x, n - 2 * h, w, b.data());
        out[left - 1] = plain_median(x, 1, w, b.data() + (m - w));
      }
    }
  }
  std::copy(out.begin(), out.end(), y);
}

namespace vsabl {

std::vector<float> phase_of(const float *x, f_int n, f_int k, f_int np) {
  std::vector<float> v;
  for (f_int i = k; i <= n; i += np) v.push_back(x[i - 1]);
  return v;
}

void phase_in(const std::vector<float> &v, float *x, f_int k, f_int np) {
  for (size_t j = 0; j < v.size(); j++) x[k - 1 + (f_int)j * np] = v[j];
}

void smooth(const float *x, f_int n, f_int w, f_int t1, f_int t2, float *y, const float *rho,
            const float *guard, f_int lin) {
  if (w % 2 == 0) w--;
  std::vector<float> b = bis(w);
  f_int rob = rho ? 1 : 0;
  dwls_(const_cast<float *>(x), &n, &w, b.data(), &t1, &t2, &rob, const_cast<float *>(rho),
        const_cast<float *>(guard), &lin, y);
}

}  // namespace vsabl
