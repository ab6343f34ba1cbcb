/*
 * ppsmooth.cpp — the smoothing helpers of projection pursuit: the
 * single-precision copy of the super smoother (data, spans and the final
 * values in single precision, the running-window statistics in double),
 * the quicksort that carries a companion array, the pooling of close
 * abscissae and the derivative estimate of a smooth built on it.
 *
 * The running-lines windows are clamped to the data (2 ibw + 1 <= n).
 * The derivative walk needs three pooled blocks; with one block the
 * derivative is 0 and with two it is the slope between them.
 */
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/interface/arg_check.h"
#include "stats/additive/pp.h"

float spans_[3] = {0.05f, 0.2f, 0.5f};
float consts_[3] = {1e20f, 1e-7f, 0.001f};

namespace {

// Weighted window of a running-lines smooth, in double precision.
struct Window {
  double xm = 0, ym = 0, var = 0, cvar = 0, fbw = 0;
  void add(double xt, double yt, double wt) {
    const double old = fbw;
    fbw += wt;
    if (fbw > 0) {
      xm = (old * xm + wt * xt) / fbw;
      ym = (old * ym + wt * yt) / fbw;
    }
    const double t = old > 0 ? fbw * wt * (xt - xm) / old : 0;
    var += t * (xt - xm);
    cvar += t * (yt - ym);
  }
  void remove(double xo, double yo, double wo) {
    const double old = fbw;
    fbw -= wo;
    const double t = fbw > 0 ? old * wo * (xo - xm) / fbw : 0;
    var -= t * (xo - xm);
    cvar -= t * (yo - ym);
    if (fbw > 0) {
      xm = (old * xm - wo * xo) / fbw;
      ym = (old * ym - wo * yo) / fbw;
    }
  }
};

// The robust spread of sorted x used by the smoother and the derivative.
float spread(f_int n, const float *x) {
  f_int i = n / 4, j = 3 * i;
  if (i < 1) i = 1;  // fewer than four points: start from the first
  if (j < 1) j = 1;
  float scale = x[j - 1] - x[i - 1];
  while (scale <= 0) {
    if (j < n) ++j;
    if (i > 1) --i;
    scale = x[j - 1] - x[i - 1];
    if (j == n && i == 1 && scale <= 0) break;
  }
  return scale;
}

}  // namespace

// Running-lines smooth of y on x with a fixed span (single-precision copy).
void ppsmooth_(f_int *n_, float *x, float *y, float *w, float *span, f_int *iper, float *vsmlsq,
               float *smo, float *acvr) {
  const f_int n = *n_;
  if (n < 1) return;
  const bool periodic = *iper == 2 || *iper == -2;
  auto X = [&](f_int i) { return x[i - 1]; };
  auto Y = [&](f_int i) { return (double)y[i - 1]; };
  auto W = [&](f_int i) { return (double)w[i - 1]; };
  f_int ibw = (f_int)(0.5f * *span * (float)n + 0.5f);
  if (ibw < 2) ibw = 2;
  if (2 * ibw + 1 > n) ibw = (n - 1) / 2;  // the window must fit in the data
  Window win;
  for (f_int i = 1; i <= 2 * ibw + 1; ++i) {
    f_int j = i;
    float xti = X(j);
    if (periodic) {
      j = i - ibw - 1;
      if (j < 1) {
        j += n;
        xti = X(j) - 1.0f;
      } else {
        xti = X(j);
      }
    }
    win.add(xti, Y(j), W(j));
  }
  const double floor = *vsmlsq;
  for (f_int j = 1; j <= n; ++j) {
    f_int out = j - ibw - 1, in = j + ibw;
    bool shift = true;
    float xto = 0, xti = 0;
    if (periodic) {
      if (out < 1) {
        out += n;
        xto = X(out) - 1.0f;
        xti = X(in);
      } else if (in > n) {
        in -= n;
        xti = X(in) + 1.0f;
        xto = X(out);
      } else {
        xto = X(out);
        xti = X(in);
      }
    } else if (out >= 1 && in <= n) {
      xto = X(out);
      xti = X(in);
    } else {
      shift = false;
    }
    if (shift) {
      win.remove(xto, Y(out), W(out));
      win.add(xti, Y(in), W(in));
    }
    const double a = win.var > floor ? win.cvar / win.var : 0;
    smo[j - 1] = (float)(a * ((double)X(j) - win.xm) + win.ym);
    if (*iper > 0) {
      double h = win.fbw > 0 ? 1 / win.fbw : 0;
      if (win.var > floor) h += ((double)X(j) - win.xm) * ((double)X(j) - win.xm) / win.var;
      acvr[j - 1] = 0;
      const double d = 1 - W(j) * h;
      if (d > 0)
        acvr[j - 1] = (float)(std::fabs(Y(j) - (double)smo[j - 1]) / d);
      else if (j > 1)
        acvr[j - 1] = acvr[j - 2];
    }
  }
  for (f_int j = 1; j <= n;) {  // tie runs share the weighted mean of their fits
    f_int j0 = j;
    while (j < n && X(j + 1) <= X(j)) ++j;
    if (j > j0) {
      double sy = 0, fbw = 0;
      for (f_int i = j0; i <= j; ++i) {
        sy += W(i) * smo[i - 1];
        fbw += W(i);
      }
      const float m = fbw > 0 ? (float)(sy / fbw) : 0.0f;
      for (f_int i = j0; i <= j; ++i) smo[i - 1] = m;
    }
    ++j;
  }
}

// The super smoother of projection pursuit (single-precision copy).
void ppsupsmu_(f_int *n_, float *x, float *y, float *w, f_int *iper, float *span, float *alpha,
               float *smo, float *sc) {
  spans_[0] = 0.05f;
  spans_[1] = 0.2f;
  spans_[2] = 0.5f;
  consts_[0] = 1e20f;
  consts_[1] = 1e-7f;
  consts_[2] = 0.001f;
  const f_int n = *n_;
  if (n < 1) return;
  if (x[n - 1] <= x[0]) {  // constant abscissae: the weighted mean
    float sy = 0, sw = 0;
    for (f_int j = 0; j < n; ++j) {
      sy += w[j] * y[j];
      sw += w[j];
    }
    const float a = sw > 0 ? sy / sw : 0.0f;
    for (f_int j = 0; j < n; ++j) smo[j] = a;
    return;
  }
  const float big = consts_[0], sml = consts_[1], eps = consts_[2];
  const float scale = spread(n, x);
  float vsmlsq = (eps * scale) * (eps * scale);
  f_int jper = *iper;
  if (*iper == 2 && (x[0] < 0 || x[n - 1] > 1)) jper = 1;
  if (jper < 1 || jper > 2) jper = 1;
  auto col = [&](int c) { return sc + (c - 1) * n; };
  if (*span > 0) {
    ppsmooth_(n_, x, y, w, span, &jper, &vsmlsq, smo, sc);
    return;
  }
  f_int mjper = -jper;
  float mid = spans_[1], tw = spans_[0], h;
  for (int k = 1; k <= 3; ++k) {
    float s = spans_[k - 1];
    ppsmooth_(n_, x, y, w, &s, &jper, &vsmlsq, col(2 * k - 1), col(7));
    ppsmooth_(n_, x, col(7), w, &mid, &mjper, &vsmlsq, col(2 * k), &h);
  }
  for (f_int j = 0; j < n; ++j) {
    float resmin = big;
    for (int k = 1; k <= 3; ++k)
      if (col(2 * k)[j] < resmin) {
        resmin = col(2 * k)[j];
        col(7)[j] = spans_[k - 1];
      }
    if (*alpha > 0 && *alpha <= 10 && resmin < col(6)[j] && resmin > 0)
      col(7)[j] += (spans_[2] - col(7)[j]) * std::pow(std::max(sml, resmin / col(6)[j]), 10.0f - *alpha);
  }
  ppsmooth_(n_, x, col(7), w, &mid, &mjper, &vsmlsq, col(2), &h);
  for (f_int j = 0; j < n; ++j) {
    float &s = col(2)[j];
    if (s <= spans_[0]) s = spans_[0];
    if (s >= spans_[2]) s = spans_[2];
    float f = s - spans_[1];
    if (f >= 0) {
      f /= spans_[2] - spans_[1];
      col(4)[j] = (1 - f) * col(3)[j] + f * col(5)[j];
    } else {
      f = -f / (spans_[1] - spans_[0]);
      col(4)[j] = (1 - f) * col(3)[j] + f * col(1)[j];
    }
  }
  ppsmooth_(n_, x, col(4), w, &tw, &mjper, &vsmlsq, smo, &h);
}

// Sorts v(ii..jj) ascending, moving a along: median-of-three quicksort,
// the larger part stacked (64 levels), short segments by insertion.
void ppsort_(float *v, float *a, f_int *ii, f_int *jj) {
  f_int stl[64], stu[64], sp = 0;
  f_int lo = *ii - 1, hi = *jj - 1;
  auto swap = [&](f_int p, f_int q) {
    std::swap(v[p], v[q]);
    std::swap(a[p], a[q]);
  };
  for (;;) {
    while (hi - lo > 10) {
      const f_int mid = lo + (hi - lo) / 2;
      if (v[mid] < v[lo]) swap(mid, lo);
      if (v[hi] < v[lo]) swap(hi, lo);
      if (v[hi] < v[mid]) swap(hi, mid);
      const float t = v[mid];
      f_int i = lo, j = hi;
      while (i <= j) {
        while (v[i] < t) ++i;
        while (t < v[j]) --j;
        if (i <= j) swap(i++, j--);
      }
      if (j - lo > hi - i) {
        stl[sp] = lo;
        stu[sp++] = j;
        lo = i;
      } else {
        stl[sp] = i;
        stu[sp++] = hi;
        hi = j;
      }
    }
    for (f_int i = lo + 1; i <= hi; ++i) {
      const float t = v[i], ta = a[i];
      f_int j = i - 1;
      while (j >= lo && v[j] > t) {
        v[j + 1] = v[j];
        a[j + 1] = a[j];
        --j;
      }
      v[j + 1] = t;
      a[j + 1] = ta;
    }
    if (sp == 0) return;
    --sp;
    lo = stl[sp];
    hi = stu[sp];
  }
}

namespace {

// Writes the weighted pool of points lo..hi (from its first and last points).
void merge(float *x, float *y, float *w, f_int lo, f_int hi) {
  const float pw = w[lo - 1] + w[hi - 1];
  float px = 0, py = 0;
  if (pw > 0) {
    px = (x[lo - 1] * w[lo - 1] + x[hi - 1] * w[hi - 1]) / pw;
    py = (y[lo - 1] * w[lo - 1] + y[hi - 1] * w[hi - 1]) / pw;
  } else {
    px = x[lo - 1];
    py = y[lo - 1];
  }
  for (f_int i = lo; i <= hi; ++i) {
    x[i - 1] = px;
    y[i - 1] = py;
    w[i - 1] = pw;
  }
}

}  // namespace

// Pools neighbouring blocks of sorted x closer than del, in place.
void pool_(f_int *n_, float *x, float *y, float *w, float *del) {
  {
    const s_arg_check check("pool");
    const double n = check.size(n_, "n");
    check(x, n, "x");
    check(y, n, "y");
    check(w, n, "w");
    check(del, 1, "del");
  }
  const f_int n = *n_;
  const float d = *del;
  auto X = [&](f_int i) { return x[i - 1]; };
  f_int eb = 0;
  while (eb < n) {
    f_int bb = eb + 1;
    eb = bb;
    while (eb < n && X(bb) == X(eb + 1)) ++eb;
    if (eb < n && X(eb + 1) - X(eb) < d) {
      const f_int br = eb + 1;
      f_int er = br;
      while (er < n && X(er + 1) == X(br)) ++er;
      if (er < n && X(er + 1) - X(er) < X(br) - X(eb)) continue;  // the next gap is closer
      merge(x, y, w, bb, er);
      eb = er;
    }
    while (bb > 1 && X(bb) - X(bb - 1) < d) {
      f_int bl = bb - 1;
      while (bl > 1 && X(bl - 1) == X(bl)) --bl;
      merge(x, y, w, bl, eb);
      bb = bl;
    }
  }
}

// Derivative of the smooth s over sorted x, from slopes between pooled blocks.
void ppder_(f_int *n_, float *x, float *s, float *w, float *fdel, float *d, float *sc) {
  {
    const s_arg_check check("ppder");
    const double n = check.size(n_, "n");
    check(x, n, "x");
    check(s, n, "s");
    check(w, n, "w");
    check(fdel, 1, "fdel");
    check(d, n, "d");
    check(sc, 3 * n, "sc");
  }
  const f_int n = *n_;
  if (n < 1) return;
  if (x[n - 1] <= x[0]) {
    for (f_int j = 0; j < n; ++j) d[j] = 0;
    return;
  }
  float del = spread(n, x) * *fdel * 2;
  float *px = sc, *ps = sc + n, *pw = sc + 2 * n;
  for (f_int j = 0; j < n; ++j) {
    px[j] = x[j];
    ps[j] = s[j];
    pw[j] = w[j];
  }
  pool_(n_, px, ps, pw, &del);
  std::vector<std::pair<f_int, f_int>> blocks;  // 0-based first and last of each block
  for (f_int j = 0; j < n;) {
    f_int e = j;
    while (e + 1 < n && px[e + 1] == px[j]) ++e;
    blocks.push_back({j, e});
    j = e + 1;
  }
  const size_t nb = blocks.size();
  auto slope = [&](size_t a, size_t b) {
    const f_int i = blocks[a].first, k = blocks[b].first;
    return (ps[k] - ps[i]) / (px[k] - px[i]);
  };
  for (size_t k = 0; k < nb; ++k) {
    float v;
    if (nb == 1) v = 0;
    else if (k == 0) v = slope(0, 1);
    else if (k == nb - 1) v = slope(nb - 2, nb - 1);
    else v = slope(k - 1, k + 1);
    for (f_int j = blocks[k].first; j <= blocks[k].second; ++j) d[j] = v;
  }
}
