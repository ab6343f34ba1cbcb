/*
 * ace.cpp — alternating conditional expectations: transformations ty of a
 * response and tx of each predictor maximising the fraction of variance of
 * ty explained by the sum of the tx.  Each conditional expectation is a
 * smooth of the partial residuals against one variable, by the variable's
 * type: super smoother (ordered, periodic), its monotone version, a
 * straight line, or group means.  Data are single precision; sums are
 * accumulated in double.  The smoother copy here (acesupsmu_/acesmooth_)
 * keeps data and its scale, floor, interpolation and bass power in single
 * precision with window statistics in double; windows are clamped to the
 * data.  Several solutions can be asked for, each orthogonal (weighted) to
 * the response transformations before it.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "stats/additive/ace.h"

AceParms aceparms_ = {6, 20, 3, 0.0f, 0.0f, 1.0e20f};
float acespans_[3] = {0.05f, 0.2f, 0.5f};
float aceconsts_[3] = {1.0e20f, 1.0e-7f, 1.0e-3f};

namespace {

struct WindowD {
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

}  // namespace

namespace vace {

// Running-lines smooth in single-precision data (see supsmooth8_).
void smooth(f_int n, const float *x, const float *y, const float *w, float span, f_int iper,
            float vsmlsq, float *smo, float *acvr) {
  if (n < 1) return;
  const bool periodic = iper == 2 || iper == -2;
  auto X = [&](f_int i) { return x[i - 1]; };
  auto Y = [&](f_int i) { return y[i - 1]; };
  auto W = [&](f_int i) { return w[i - 1]; };
  f_int ibw = (f_int)(0.5f * span * (float)n + 0.5f);
  if (ibw < 2) ibw = 2;
  if (2 * ibw + 1 > n) ibw = (n - 1) / 2;
  WindowD win;
  for (f_int i = 1; i <= 2 * ibw + 1; ++i) {
    f_int j = i;
    float xti = 0;
    if (periodic) {
      j = i - ibw - 1;
      if (j < 1) {
        j += n;
        xti = X(j) - 1.0f;
      } else {
        xti = X(j);
      }
    } else {
      xti = X(j);
    }
    win.add(xti, Y(j), W(j));
  }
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
    const double a = win.var > vsmlsq ? win.cvar / win.var : 0;
    smo[j - 1] = (float)(a * ((double)X(j) - win.xm) + win.ym);
    if (iper > 0) {
      double h = win.fbw > 0 ? 1 / win.fbw : 0;
      if (win.var > vsmlsq) h += ((double)X(j) - win.xm) * ((double)X(j) - win.xm) / win.var;
      acvr[j - 1] = 0;
      const double d = 1 - W(j) * h;
      if (d > 0) acvr[j - 1] = (float)(std::fabs((double)Y(j) - smo[j - 1]) / d);
      else if (j > 1) acvr[j - 1] = acvr[j - 2];
    }
  }
  for (f_int j = 1; j <= n;) {
    const f_int j0 = j;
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

// The super smoother in single-precision data with the given span and
// constant tables (see supsupsmu8_).
void supsmu(f_int n, const float *x, const float *y, const float *w, f_int iper, float span,
            float alpha, float *smo, float *sc, const float *spans, const float *consts) {
  if (n < 1) return;
  if (x[n - 1] <= x[0]) {
    float sy = 0, sw = 0;
    for (f_int j = 0; j < n; ++j) {
      sy += w[j] * y[j];
      sw += w[j];
    }
    const float a = sw > 0 ? sy / sw : 0.0f;
    for (f_int j = 0; j < n; ++j) smo[j] = a;
    return;
  }
  f_int i = n / 4, j = 3 * i;
  if (i < 1) i = 1;
  if (j < 1) j = 1;
  float scale = x[j - 1] - x[i - 1];
  while (scale <= 0) {
    if (j < n) ++j;
    if (i > 1) --i;
    scale = x[j - 1] - x[i - 1];
  }
  const float vsmlsq = (consts[2] * scale) * (consts[2] * scale);
  f_int jper = iper;
  if (iper == 2 && (x[0] < 0 || x[n - 1] > 1)) jper = 1;
  if (jper < 1 || jper > 2) jper = 1;
  auto col = [&](int c) { return sc + (c - 1) * n; };
  if (span > 0) {
    smooth(n, x, y, w, span, jper, vsmlsq, smo, sc);
    return;
  }
  float h;
  for (int k = 1; k <= 3; ++k) {
    smooth(n, x, y, w, spans[k - 1], jper, vsmlsq, col(2 * k - 1), col(7));
    smooth(n, x, col(7), w, spans[1], -jper, vsmlsq, col(2 * k), &h);
  }
  for (f_int jj = 0; jj < n; ++jj) {
    float resmin = consts[0];
    for (int k = 1; k <= 3; ++k)
      if (col(2 * k)[jj] < resmin) {
        resmin = col(2 * k)[jj];
        col(7)[jj] = spans[k - 1];
      }
    if (alpha > 0 && alpha <= 10 && resmin < col(6)[jj] && resmin > 0)
      col(7)[jj] += (spans[2] - col(7)[jj]) *
                    std::pow(std::max(consts[1], resmin / col(6)[jj]), 10.0f - alpha);
  }
  smooth(n, x, col(7), w, spans[1], -jper, vsmlsq, col(2), &h);
  for (f_int jj = 0; jj < n; ++jj) {
    float &s = col(2)[jj];
    if (s <= spans[0]) s = spans[0];
    if (s >= spans[2]) s = spans[2];
    float f = s - spans[1];
    if (f >= 0) {
      f /= spans[2] - spans[1];
      col(4)[jj] = (1 - f) * col(3)[jj] + f * col(5)[jj];
    } else {
      f = -f / (spans[1] - spans[0]);
      col(4)[jj] = (1 - f) * col(3)[jj] + f * col(1)[jj];
    }
  }
  smooth(n, x, col(4), w, spans[0], -jper, vsmlsq, smo, &h);
}

}  // namespace vace

void acesmooth_(f_int *n, float *x, float *y, float *w, float *span, f_int *iper,
                float *vsmlsq, float *smo, float *acvr) {
  vace::smooth(*n, x, y, w, *span, *iper, *vsmlsq, smo, acvr);
}

void acesupsmu_(f_int *n, float *x, float *y, float *w, f_int *iper, float *span, float *alpha,
                float *smo, float *sc) {
  vace::supsmu(*n, x, y, w, *iper, *span, *alpha, smo, sc, acespans_, aceconsts_);
}

// Unweighted pool-adjacent-violators in place: nondecreasing result.
void acemontne_(float *x, f_int *n_) {
  const f_int n = *n_;
  std::vector<double> val;
  std::vector<f_int> len;
  for (f_int i = 0; i < n; ++i) {
    val.push_back(x[i]);
    len.push_back(1);
    while (val.size() > 1 && val[val.size() - 2] > val.back()) {
      const size_t b = val.size() - 1;
      val[b - 1] = (val[b - 1] * len[b - 1] + val[b] * len[b]) / (double)(len[b - 1] + len[b]);
      len[b - 1] += len[b];
      val.pop_back();
      len.pop_back();
    }
  }
  f_int k = 0;
  for (size_t b = 0; b < val.size(); ++b)
    for (f_int r = 0; r < len[b]; ++r) x[k++] = (float)val[b];
}

// Sorts v(ii..jj) increasingly, carrying a along: quicksort with a
// median-of-three pivot, the larger part stacked (64 entries, enough for
// any n that fits in memory), short segments by straight insertion.
void acesort_(float *v, f_int *a, f_int *ii, f_int *jj) {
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
      // stack the larger part, go on with the smaller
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
      const float t = v[i];
      const f_int ta = a[i];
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

// Smoother of one variable by its type, x sorted with missing values last.
void acesmothr_(f_int *type, f_int *n_, float *x, float *y, float *w, float *smo, float *scr) {
  const f_int n = *n_;
  const float big = aceparms_.big;
  f_int np = n;
  {
    double sy = 0, sw = 0;
    while (np > 0 && x[np - 1] >= big) {
      sy += (double)w[np - 1] * y[np - 1];
      sw += w[np - 1];
      --np;
    }
    const float m = sw > 0 ? (float)(sy / sw) : 0.0f;
    for (f_int j = np; j < n; ++j) smo[j] = m;
  }
  if (np <= 0) return;
  const f_int t = *type;
  if (t >= 5) {
    for (f_int j = 0; j < np;) {
      // (the run holds j itself, also when x[j] is not a number)
      f_int k = j + 1;
      double sy = (double)w[j] * y[j], sw = w[j];
      while (k < np && x[k] == x[j]) {
        sy += (double)w[k] * y[k];
        sw += w[k];
        ++k;
      }
      const float m = sw > 0 ? (float)(sy / sw) : 0.0f;
      for (f_int r = j; r < k; ++r) smo[r] = m;
      j = k;
    }
  } else if (t == 4) {
    double sxy = 0, sxx = 0, sx = 0, sy = 0, sw = 0;
    for (f_int j = 0; j < np; ++j) {
      sxy += (double)w[j] * x[j] * y[j];
      sxx += (double)w[j] * x[j] * x[j];
      sx += (double)w[j] * x[j];
      sy += (double)w[j] * y[j];
      sw += w[j];
    }
    // cross-products about the means, so that y need not be centred
    const double den = sw > 0 ? sxx - sx * sx / sw : 0;
    const double a = den > 0 ? (sxy - sx * sy / sw) / den : 0;
    const double xm = sw > 0 ? sx / sw : 0;
    for (f_int j = 0; j < np; ++j) smo[j] = (float)(a * (x[j] - xm));
  } else {
    vace::supsmu(np, x, y, w, t, aceparms_.span, aceparms_.alf, smo, scr, acespans_,
                 aceconsts_);
    if (t == 3) {
      float *inc = scr, *dec = scr + n;
      for (f_int j = 0; j < np; ++j) {
        inc[j] = smo[j];
        dec[j] = smo[np - 1 - j];
      }
      f_int m = np;
      acemontne_(inc, &m);
      acemontne_(dec, &m);
      double e1 = 0, e2 = 0;
      for (f_int j = 0; j < np; ++j) {
        e1 += ((double)smo[j] - inc[j]) * ((double)smo[j] - inc[j]);
        e2 += ((double)smo[j] - dec[np - 1 - j]) * ((double)smo[j] - dec[np - 1 - j]);
      }
      for (f_int j = 0; j < np; ++j) smo[j] = e2 <= e1 ? dec[np - 1 - j] : inc[j];
    }
  }
}

// Initial scaling: each predictor column times its weighted least-squares
// coefficient for ty, found by conjugate gradients.
void acescale_(f_int *p_, f_int *n_, float *w, double *sw_, float *ty, float *tx, float *eps,
               f_int *maxit, float *r, float *sc) {
  const f_int p = *p_, n = *n_;
  const double sw = *sw_;
  float *c = sc, *cold = sc + p, *g = sc + 2 * p, *d = sc + 3 * p, *dold = sc + 4 * p;
  auto TX = [&](f_int j, f_int i) -> float & { return tx[j + i * n]; };
  for (f_int i = 0; i < p; ++i) c[i] = 0;
  f_int nit = 0;
  for (;;) {
    ++nit;
    for (f_int i = 0; i < p; ++i) cold[i] = c[i];
    double h = 0;
    for (f_int it = 1; it <= p; ++it) {
      for (f_int j = 0; j < n; ++j) {
        double s = 0;
        for (f_int i = 0; i < p; ++i) s += (double)c[i] * TX(j, i);
        r[j] = (float)((ty[j] - s) * w[j]);
      }
      double s = 0;
      for (f_int i = 0; i < p; ++i) {
        double gi = 0;
        for (f_int j = 0; j < n; ++j) gi += (double)r[j] * TX(j, i);
        g[i] = (float)(-2 * gi / sw);
        s += (double)g[i] * g[i];
      }
      if (s <= 0) break;
      if (it == 1) {
        for (f_int i = 0; i < p; ++i) d[i] = -g[i];
        h = s;
      } else {
        const double gamma = s / h;
        h = s;
        for (f_int i = 0; i < p; ++i) d[i] = (float)(-g[i] + gamma * dold[i]);
      }
      double num = 0, den = 0;
      for (f_int j = 0; j < n; ++j) {
        double u = 0;
        for (f_int i = 0; i < p; ++i) u += (double)d[i] * TX(j, i);
        num += u * r[j];
        den += w[j] * u * u;
      }
      const double delta = den > 0 ? num / den : 0;
      for (f_int i = 0; i < p; ++i) {
        c[i] = (float)(c[i] + delta * d[i]);
        dold[i] = d[i];
      }
    }
    double v = 0;
    for (f_int i = 0; i < p; ++i) v = std::max(v, (double)std::fabs(c[i] - cold[i]));
    if (v < *eps || nit >= *maxit) break;
  }
  for (f_int i = 0; i < p; ++i)
    for (f_int j = 0; j < n; ++j) TX(j, i) *= c[i];
}
