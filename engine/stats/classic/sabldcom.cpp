/*
 * sabldcom.cpp — robust seasonal decomposition by alternating smoothers.
 * The seasonal component comes from smoothing each cycle-subseries (all
 * values of one phase) across the cycles, the trend from smoothing the
 * series less the seasonal component.  A first pass starts from running
 * medians; each robustness pass then weights the points by the local size
 * of the irregular component (drwt_), so isolated outliers move neither
 * component.  dpse_ projects the seasonal component one cycle ahead.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "stats/classic/classic2.h"
#include "stats/classic/sabl.h"

namespace {

using vsabl::kTiny;

/* Weighted running medians of x (length n) with the bisquare window w,
   repeated-median lines at the ends. */
std::vector<float> runmed(const float *x, f_int n, f_int w) {
  std::vector<float> b = vsabl::bis(w), y((size_t)n);
  f_int one = 1;
  dwmm_(const_cast<float *>(x), &n, &w, b.data(), &one, y.data());
  return y;
}

/* Plain local linear smooth of x at 1..n, then extended to 0 and n+1 from
   the smoothed values: n+2 values. */
std::vector<float> smooth_extend(const std::vector<float> &sm, f_int w) {
  const f_int m = (f_int)sm.size();
  std::vector<float> out((size_t)m + 2);
  float e[1];
  vsabl::smooth(sm.data(), m, w, 0, 0, e);
  out[0] = e[0];
  vsabl::smooth(sm.data(), m, w, m + 1, m + 1, e);
  out[m + 1] = e[0];
  std::copy(sm.begin(), sm.end(), out.begin() + 1);
  return out;
}

/* The robustness weights of a (length n) with window w. */
std::vector<float> robust_weights(const float *a, f_int n, f_int w) {
  std::vector<float> b = vsabl::bis(w), rw((size_t)n);
  drwt_(const_cast<float *>(a), &n, &w, b.data(), rw.data());
  return rw;
}

}  // namespace

/* Running medians of spans min(N, SPAN): N - w + 1 values. */
void dmm_(float *x, f_int *np, f_int *span, float *y) {
  const f_int n = *np, w = std::min(n, *span);
  if (w < 1) return;
  std::vector<float> win((size_t)w);
  for (f_int i = 0; i + w <= n; i++) {
    std::copy(x + i, x + i + w, win.begin());
    std::sort(win.begin(), win.end());
    y[i] = w % 2 ? win[w / 2] : (win[w / 2 - 1] + win[w / 2]) / 2;
  }
}

/* Running means of spans min(N, SPAN): N - w + 1 values; Y may be X. */
void dma_(float *x, f_int *np, f_int *span, float *y) {
  const f_int n = *np, w = std::min(n, *span);
  if (w < 1) return;
  for (f_int i = 0; i + w <= n; i++) {  // Y(i) is written after X(i..) is read
    float s = 0;
    for (f_int j = i; j < i + w; j++) s += x[j];
    y[i] = s / (float)w;
  }
}

/* Robustness weights from absolute residuals A: the local typical size S
   (weighted running medians, then a local weighted mean), and the bisquare
   of A / (6 S). */
void drwt_(float *a, f_int *np, f_int *wp, float *bw, float *rw) {
  const f_int n = *np;
  f_int w = *wp % 2 ? *wp : *wp - 1;
  if (n < 1) return;
  std::vector<float> med((size_t)n), s((size_t)n);
  f_int zero = 0;
  dwmm_(a, np, &w, bw, &zero, med.data());
  f_int one = 1, nn = n, lin = 0;
  dwls_(med.data(), &nn, &w, bw, &one, &nn, &zero, nullptr, nullptr, &lin, s.data());
  for (f_int i = 0; i < n; i++) {
    const float c = 6 * s[i];
    if (a[i] < c) {
      const float u = a[i] / c, v = 1 - u * u;
      rw[i] = v * v;
    } else rw[i] = 0;
  }
}

/* The decomposition: TREND, SEAS, IRREG and the weights WT of the last pass. */
void dcom_(float *x, f_int *np_, f_int *npp, f_int *ntp, f_int *nsp, f_int *nitp, float *trend,
           float *seas, float *irreg, float *wt) {
  const f_int n = *np_;
  const f_int np = *npp < 2 ? 12 : *npp;
  if (n < 3 * np) vsabl::msg(120);
  const f_int nit = *nitp < 1 ? 2 : *nitp;
  f_int nt = *ntp < 3 ? 11 : *ntp, ns = *nsp < 3 ? 15 : *nsp;
  if (nt % 2 == 0) {
    nt--;
    vsabl::msg(32);
  }
  if (ns % 2 == 0) {
    ns--;
    vsabl::msg(34);
  }
  // First trend estimate: medians and means of span NP, then means of 3.
  std::vector<float> e1((size_t)n), dt((size_t)n), d((size_t)n), r((size_t)n), rs((size_t)n);
  f_int span = np, three = 3, n1 = n, n2 = n - np + 1, n3 = n - 2 * np + 2;
  dmm_(x, &n1, &span, e1.data());
  dma_(e1.data(), &n2, &span, e1.data());
  dma_(e1.data(), &n3, &three, e1.data());
  const f_int l = n - 2 * np;  // positions NP+1..N-NP
  for (f_int i = 0; i < l; i++) dt[i] = x[np + i] - e1[i];
  // First seasonal estimate, phase by phase; each phase gains one value at either end.
  for (f_int k = 1; k <= np; k++) {
    std::vector<float> sub = vsabl::phase_of(dt.data(), l, k, np);
    const f_int m = (f_int)sub.size();
    std::vector<float> med = runmed(sub.data(), m, ns), sm((size_t)m);
    vsabl::smooth(med.data(), m, ns, 1, m, sm.data());
    vsabl::phase_in(smooth_extend(sm, ns), seas, k, np);
  }
  auto trend_of = [&](const float *dd, const float *rho, const float *guard) {
    // TREND from D, and the trend of D - TREND added to it.
    std::vector<float> t1((size_t)n), t2((size_t)n);
    if (rho) {
      vsabl::smooth(dd, n, nt, 1, n, t1.data(), rho, guard);
    } else {
      std::vector<float> med = runmed(dd, n, nt);
      vsabl::smooth(med.data(), n, nt, 1, n, t1.data());
    }
    for (f_int i = 0; i < n; i++) r[i] = dd[i] - t1[i];
    if (rho) {
      vsabl::smooth(r.data(), n, nt, 1, n, t2.data(), rho, guard);
    } else {
      std::vector<float> med = runmed(r.data(), n, nt);
      vsabl::smooth(med.data(), n, nt, 1, n, t2.data());
    }
    for (f_int i = 0; i < n; i++) trend[i] = t1[i] + t2[i];
  };
  for (f_int i = 0; i < n; i++) d[i] = x[i] - seas[i];
  trend_of(d.data(), nullptr, nullptr);
  for (f_int i = 0; i < n; i++) irreg[i] = d[i] - trend[i];
  std::vector<float> a((size_t)n), cs((size_t)(n + 2 * np)), low((size_t)(n + 2 * np)),
      w2((size_t)n);
  for (f_int pass = 1; pass <= nit; pass++) {
    for (f_int i = 0; i < n; i++) a[i] = std::fabs(irreg[i]);
    std::vector<float> w1 = robust_weights(a.data(), n, 2 * ns + 1);
    for (f_int i = 0; i < n; i++) dt[i] = x[i] - trend[i];
    for (f_int k = 1; k <= np; k++) {
      std::vector<float> ak = vsabl::phase_of(a.data(), n, k, np);
      std::vector<float> sub = vsabl::phase_of(dt.data(), n, k, np);
      std::vector<float> gk = vsabl::phase_of(w1.data(), n, k, np);
      const f_int m = (f_int)sub.size();
      std::vector<float> rho = robust_weights(ak.data(), m, 2 * ns + 1), sm((size_t)m);
      vsabl::smooth(sub.data(), m, ns, 1, m, sm.data(), rho.data(), gk.data());
      vsabl::phase_in(smooth_extend(sm, ns), cs.data(), k, np);
    }
    // Low-pass filter of CS: means of NP (and of 2 when NP is even), then a smooth.
    f_int len = n + 2 * np, two = 2;
    dma_(cs.data(), &len, &span, low.data());
    len = len - np + 1;
    if (np % 2 == 0) {
      dma_(low.data(), &len, &two, low.data());
      len--;
    }
    const f_int off = (np + 1) / 2;
    std::vector<float> lp((size_t)n);
    vsabl::smooth(low.data(), len, nt, off + 1, len - off, lp.data());
    for (f_int i = 0; i < n; i++) {
      seas[i] = cs[np + i] - lp[i];
      a[i] = std::fabs(dt[i] - seas[i]);
    }
    for (f_int k = 1; k <= np; k++) {
      std::vector<float> ak = vsabl::phase_of(a.data(), n, k, np);
      vsabl::phase_in(robust_weights(ak.data(), (f_int)ak.size(), 2 * nt + 1), w2.data(), k, np);
    }
    std::vector<float> w = robust_weights(a.data(), n, 2 * nt + 1);
    std::copy(w.begin(), w.end(), wt);
    for (f_int i = 0; i < n; i++) d[i] = x[i] - seas[i];
    trend_of(d.data(), wt, w2.data());
    for (f_int i = 0; i < n; i++) irreg[i] = x[i] - trend[i] - seas[i];
  }
}

/* The seasonal values of the NP positions after the series. */
void dpse_(float *seas, f_int *np_, f_int *npp, f_int *nsp, float *proj) {
  const f_int n = *np_;
  const f_int np = *npp < 2 ? 12 : *npp;
  if (n < np) vsabl::msg(140);
  f_int ns = *nsp < 3 ? 15 : *nsp;
  if (ns % 2 == 0) ns--;
  for (f_int j = 1; j <= np; j++) {
    const f_int k = (n + j - 1) % np + 1;
    std::vector<float> sub = vsabl::phase_of(seas, n, k, np);
    const f_int m = (f_int)sub.size();
    vsabl::smooth(sub.data(), m, ns, m + 1, m + 1, proj + j - 1);
  }
}
