/*
 * stl.cpp — seasonal-trend decomposition by loess (STL).
 *
 * An inner loop alternates loess smoothing of the cycle-subseries (giving
 * the seasonal component, after a low-pass filter removes what leaked into
 * it) and loess smoothing of the deseasonalised series (the trend); an outer
 * loop recomputes bisquare robustness weights from the remainder.  Loess is
 * evaluated at every jump-th point and interpolated linearly in between.
 * All real arithmetic is single precision; WORK is the only scratch space.
 */
#include <algorithm>
#include <cmath>

#include "core/interface/fortran_util.h"
#include "stats/timeseries/stl.h"
#include "stats/timeseries/ts_args.h"

// Loess fit at position xs from the window nleft..nright; ok = 0 when the
// weights vanish.
void stlest_(float *y_, f_int *n_, f_int *len_, f_int *ideg, float *xs_, float *ys, f_int *nleft_,
             f_int *nright_, float *w_, f_int *userw, float *rw_, f_int *ok) {
  const long n = *n_, len = *len_, nleft = *nleft_, nright = *nright_;
  const float xs = *xs_;
  const float *y = y_ - 1, *rw = rw_ - 1;
  float *w = w_ - 1;
  const float range = static_cast<float>(n) - 1.0f;
  float h = std::max(xs - static_cast<float>(nleft), static_cast<float>(nright) - xs);
  if (len > n) h += static_cast<float>((len - n) / 2);
  const float h9 = 0.999f * h, h1 = 0.001f * h;
  float a = 0;
  for (long j = nleft; j <= nright; j++) {
    w[j] = 0;
    const float r = std::fabs(static_cast<float>(j) - xs);
    if (r <= h9) {
      if (r <= h1) {
        w[j] = 1;
      } else {
        const float q = r / h;
        const float t = 1 - q * q * q;
        w[j] = t * t * t;
      }
      if (*userw) w[j] *= rw[j];
      a += w[j];
    }
  }
  if (a <= 0) {
    *ok = 0;
    return;
  }
  *ok = 1;
  for (long j = nleft; j <= nright; j++) w[j] /= a;
  if (h > 0 && *ideg > 0) {
    a = 0;
    for (long j = nleft; j <= nright; j++) a += w[j] * static_cast<float>(j);
    float b = xs - a, c = 0;
    for (long j = nleft; j <= nright; j++) {
      const float d = static_cast<float>(j) - a;
      c += w[j] * d * d;
    }
    if (std::sqrt(c) > 0.001f * range) {
      b /= c;
      for (long j = nleft; j <= nright; j++) w[j] *= b * (static_cast<float>(j) - a) + 1;
    }
  }
  float s = 0;
  for (long j = nleft; j <= nright; j++) s += w[j] * y[j];
  *ys = s;
}

// Loess of a whole series with jumps; res is scratch of n values.
void stless_(float *y_, f_int *n_, f_int *len_, f_int *ideg, f_int *njump, f_int *userw,
             float *rw, float *ys_, float *res) {
  const long n = *n_, len = *len_;
  const float *y = y_ - 1;
  float *ys = ys_ - 1;
  if (n < 2) {
    ys[1] = y[1];
    return;
  }
  if (*njump < 1) ts_args::bad("stless", "the jump", *njump, "must be at least 1");
  const long nj = std::min<long>(*njump, n - 1);
  f_int nleft = 1, nright = n, ok = 0;
  auto fit = [&](long i) {
    float xs = static_cast<float>(i);
    stlest_(y_, n_, len_, ideg, &xs, &ys[i], &nleft, &nright, res, userw, rw, &ok);
    if (!ok) ys[i] = y[i];
  };
  if (len >= n) {
    nleft = 1;
    nright = n;
    for (long i = 1; i <= n; i += nj) fit(i);
  } else if (nj == 1) {
    const long nsh = (len + 1) / 2;
    nleft = 1;
    nright = len;
    for (long i = 1; i <= n; i++) {
      if (i > nsh && nright != n) {
        nleft++;
        nright++;
      }
      fit(i);
    }
  } else {
    const long nsh = (len + 1) / 2;
    for (long i = 1; i <= n; i += nj) {
      if (i < nsh) {
        nleft = 1;
        nright = len;
      } else if (i >= n - nsh + 1) {
        nleft = n - len + 1;
        nright = n;
      } else {
        nleft = i - nsh + 1;
        nright = len + i - nsh;
      }
      fit(i);
    }
  }
  if (nj == 1) return;
  for (long i = 1; i <= n - nj; i += nj) {
    const float delta = (ys[i + nj] - ys[i]) / static_cast<float>(nj);
    for (long j = i + 1; j <= i + nj - 1; j++) ys[j] = ys[i] + delta * static_cast<float>(j - i);
  }
  const long k = ((n - 1) / nj) * nj + 1;
  if (k != n) {
    fit(n);  // with the last window
    if (k != n - 1) {
      const float delta = (ys[n] - ys[k]) / static_cast<float>(n - k);
      for (long j = k + 1; j <= n - 1; j++) ys[j] = ys[k] + delta * static_cast<float>(j - k);
    }
  }
}

// Moving average of length len over n values (n − len + 1 results).
void stlma_(float *x, f_int *n_, f_int *len_, float *ave) {
  const long n = *n_, len = *len_, newn = n - len + 1;
  const float flen = static_cast<float>(len);
  float v = 0;
  for (long i = 0; i < len; i++) v += x[i];
  ave[0] = v / flen;
  for (long j = 1; j < newn; j++) {
    v = v - x[j - 1] + x[j + len - 1];
    ave[j] = v / flen;
  }
}

// Moving averages of lengths np, np and 3.
void stlfts_(float *x, f_int *n_, f_int *np, float *trend, float *work) {
  f_int n1 = *n_, n2 = *n_ - *np + 1, n3 = *n_ - 2 * *np + 2, three = 3;
  stlma_(x, &n1, np, trend);
  stlma_(trend, &n2, np, work);
  stlma_(work, &n3, &three, trend);
}

// Loess of each cycle-subseries, extended one value at each end.
void stlss_(float *y, f_int *n_, f_int *np_, f_int *ns, f_int *isdeg, f_int *nsjump, f_int *userw,
            float *rw, float *season, float *work1, float *work2, float *work3, float *work4) {
  const long n = *n_, np = *np_;
  for (long j = 1; j <= np; j++) {
    const long k = (n - j) / np + 1;
    for (long i = 1; i <= k; i++) work1[i - 1] = y[(i - 1) * np + j - 1];
    if (*userw)
      for (long i = 1; i <= k; i++) work3[i - 1] = rw[(i - 1) * np + j - 1];
    f_int K = k, ok = 0;
    stless_(work1, &K, ns, isdeg, nsjump, userw, work3, work2 + 1, work4);
    float xs = 0;
    f_int nleft = 1, nright = std::min<long>(*ns, k);
    stlest_(work1, &K, ns, isdeg, &xs, &work2[0], &nleft, &nright, work4, userw, work3, &ok);
    if (!ok) work2[0] = work2[1];
    xs = static_cast<float>(k + 1);
    nleft = std::max<long>(1, k - *ns + 1);
    nright = k;
    stlest_(work1, &K, ns, isdeg, &xs, &work2[k + 1], &nleft, &nright, work4, userw, work3, &ok);
    if (!ok) work2[k + 1] = work2[k];
    for (long m = 1; m <= k + 2; m++) season[(m - 1) * np + j - 1] = work2[m - 1];
  }
}

// Bisquare weights from the residuals, scaled by six times their median.
void strwts_(float *y, f_int *n_, float *fit, float *rw) {
  const long n = *n_;
  for (long i = 0; i < n; i++) rw[i] = std::fabs(y[i] - fit[i]);
  f_int mid[2] = {n / 2 + 1, 0};
  mid[1] = n - mid[0] + 1;
  f_int two = 2;
  psort_(rw, n_, mid, &two);
  const float cmad = 3.0f * (rw[mid[0] - 1] + rw[mid[1] - 1]);
  const float c9 = 0.999f * cmad, c1 = 0.001f * cmad;
  for (long i = 0; i < n; i++) {
    const float r = std::fabs(y[i] - fit[i]);
    if (r <= c1) {
      rw[i] = 1;
    } else if (r <= c9) {
      const float q = r / cmad;
      rw[i] = (1 - q * q) * (1 - q * q);
    } else {
      rw[i] = 0;
    }
  }
}

// NI passes of the inner loop; work is (n + 2·np) × 5.
void onestp_(float *y, f_int *n_, f_int *np_, f_int *ns, f_int *nt, f_int *nl, f_int *isdeg,
             f_int *itdeg, f_int *ildeg, f_int *nsjump, f_int *ntjump, f_int *nljump, f_int *ni,
             f_int *userw, float *rw, float *season, float *trend, float *work) {
  const long n = *n_, np = *np_, ld = n + 2 * np;
  float *w1 = work, *w2 = work + ld, *w3 = work + 2 * ld, *w4 = work + 3 * ld, *w5 = work + 4 * ld;
  f_int ldn = ld, no = 0;
  for (long pass = 0; pass < *ni; pass++) {
    for (long i = 0; i < n; i++) w1[i] = y[i] - trend[i];
    stlss_(w1, n_, np_, ns, isdeg, nsjump, userw, rw, w2, w3, w4, w5, season);
    stlfts_(w2, &ldn, np_, w3, w1);
    stless_(w3, n_, nl, ildeg, nljump, &no, w4, w1, w5);
    for (long i = 0; i < n; i++) season[i] = w2[np + i] - w1[i];
    for (long i = 0; i < n; i++) w1[i] = y[i] - season[i];
    stless_(w1, n_, nt, itdeg, ntjump, userw, rw, trend, w3);
  }
}

void stl_(float *y, f_int *n_, f_int *np, f_int *ns, f_int *nt, f_int *nl, f_int *isdeg,
          f_int *itdeg, f_int *ildeg, f_int *nsjump, f_int *ntjump, f_int *nljump, f_int *ni,
          f_int *no, float *rw, float *season, float *trend, float *work) {
  static const char routine[] = "stl";
  const long n = *n_;
  // Each cycle-subseries must hold a value: a period longer than the series
  // would read past its end.  Loess is evaluated every jump-th point, so a
  // jump below 1 would never advance.
  if (n < 1) ts_args::bad(routine, "the length of the series", n, "must be at least 1");
  if (std::max<long>(2, *np) > n)
    ts_args::bad(routine, "the period", *np, "must not exceed the length of the series (a period below 2 counts as 2)");
  if (*nsjump < 1) ts_args::bad(routine, "the seasonal jump", *nsjump, "must be at least 1");
  if (*ntjump < 1) ts_args::bad(routine, "the trend jump", *ntjump, "must be at least 1");
  if (*nljump < 1) ts_args::bad(routine, "the low-pass jump", *nljump, "must be at least 1");
  ts_args::need(routine, y, n, "y");
  ts_args::need(routine, rw, n, "rw");
  ts_args::need(routine, season, n, "season");
  ts_args::need(routine, trend, n, "trend");
  ts_args::need(routine, work, (n + 2.0 * std::max<long>(2, *np)) * 5, "work");
  auto odd3 = [](long s) {
    s = std::max<long>(3, s);
    return s % 2 == 0 ? s + 1 : s;
  };
  f_int newns = odd3(*ns), newnt = odd3(*nt), newnl = odd3(*nl), newnp = std::max<long>(2, *np);
  f_int userw = 0;
  for (long i = 0; i < n; i++) trend[i] = 0;
  for (long k = 1;; k++) {
    onestp_(y, n_, &newnp, &newns, &newnt, &newnl, isdeg, itdeg, ildeg, nsjump, ntjump, nljump,
            ni, &userw, rw, season, trend, work);
    if (k > *no) break;
    for (long i = 0; i < n; i++) work[i] = trend[i] + season[i];
    strwts_(y, n_, work, rw);
    userw = 1;
  }
  if (*no <= 0)
    for (long i = 0; i < n; i++) rw[i] = 1;
}
