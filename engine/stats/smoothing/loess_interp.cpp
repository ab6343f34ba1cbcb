/*
 * loess_interp.cpp — the interpolated loess surface.  Inside the leaf cell
 * that holds a point, the vertex values and slopes are joined by tensor
 * cubic Hermite interpolation (ehg128_); for two coordinates a blending
 * step replaces each edge of the leaf by the one-dimensional interpolant
 * between the nearest vertices along it, which may belong to a finer
 * neighbouring leaf, so that the surface is continuous across cells of
 * different sizes.  ehg133_ evaluates many points, ehg191_ builds the
 * explicit operator from the stored vertex influences, ehg192_ recomputes
 * the vertex values for a new response.
 */
#include <vector>

#include "stats/smoothing/loess.h"

namespace {
[[noreturn]] void fail(f_int code) { ehg182_(&code); }

inline double phi0(double h) { return (1 - h) * (1 - h) * (1 + 2 * h); }
inline double phi1(double h) { return h * h * (3 - 2 * h); }
inline double psi0(double h) { return h * (1 - h) * (1 - h); }
inline double psi1(double h) { return h * h * (h - 1); }
}  // namespace

double ehg128_(const double *z, const f_int *d_, const f_int * /*ncmax*/, const f_int *vc_,
               const f_int *a, const double *xi, const f_int *lo, const f_int *hi,
               const f_int *c, const double *v, const f_int *nvmax_, const double *vval) {
  const f_int d = *d_, vc = *vc_, nvmax = *nvmax_, d1 = d + 1;
  auto V = [&](f_int vert, f_int coord) { return v[(vert - 1) + (coord - 1) * nvmax]; };
  auto VV = [&](f_int row, f_int vert) { return vval[row + (vert - 1) * d1]; };
  // descend to the leaf, recording the path
  f_int t[20], nt = 1, j = 1;
  t[0] = 1;
  while (a[j - 1] != 0) {
    ++nt;
    if (nt > 20) fail(181);
    j = z[a[j - 1] - 1] < xi[j - 1] ? lo[j - 1] : hi[j - 1];
    t[nt - 1] = j;
  }
  const f_int *cj = c + (j - 1) * vc;
  // tensor Hermite interpolation, halving the corners one coordinate at a time
  double g[9][256];
  for (f_int ig = 1; ig <= vc; ++ig)
    for (f_int r = 0; r <= d; ++r) g[r][ig - 1] = VV(r, cj[ig - 1]);
  const f_int ll = cj[0], ur = cj[vc - 1];
  f_int lg = vc;
  for (f_int i = d; i >= 1; --i) {
    const double width = V(ur, i) - V(ll, i);
    const double h = (z[i - 1] - V(ll, i)) / width;
    if (h < -0.001 || h > 1.001) {
      const f_int one = 1;
      const bool low = h < -0.001;
      ehg184_("eval ", z, &d, &one, 5);
      if (low) ehg184_("lowerlimit ", v + (ll - 1), &d, &nvmax, 11);
      else ehg184_("upperlimit ", v + (ur - 1), &d, &nvmax, 11);
    }
    if (!(h >= -0.001 && h <= 1.001)) fail(122);
    lg /= 2;
    const double p0 = phi0(h), p1 = phi1(h), s0 = psi0(h), s1 = psi1(h);
    for (f_int ig = 0; ig < lg; ++ig) {
      g[0][ig] = p0 * g[0][ig] + p1 * g[0][ig + lg] + (s0 * g[i][ig] + s1 * g[i][ig + lg]) * width;
      for (f_int ii = 1; ii <= i - 1; ++ii) g[ii][ig] = p0 * g[ii][ig] + p1 * g[ii][ig + lg];
    }
  }
  double s = g[0][0];
  if (d != 2) return s;

  // blending for two coordinates: each edge interpolated between the
  // nearest vertices along it, possibly those of a finer neighbour
  const f_int c1 = cj[0], c2 = cj[1], c3 = cj[2], c4 = cj[3];
  struct Edge {
    f_int g0, g1, along, cutc;  // start corners, coordinate along, cut coordinate
    double cutv;
    bool upper;                 // the neighbour lies on the upper side
    f_int q0, q1;               // neighbour corners that may replace g0, g1
  };
  const Edge edges[4] = {
      {c3, c4, 1, 2, V(c4, 2), true, 1, 2},   // north
      {c1, c2, 1, 2, V(c1, 2), false, 3, 4},  // south
      {c2, c4, 2, 1, V(c4, 1), true, 1, 3},   // east
      {c1, c3, 2, 1, V(c1, 1), false, 2, 4},  // west
  };
  double val[4], cross[4];
  for (int e = 0; e < 4; ++e) {
    const Edge &E = edges[e];
    double w0 = V(c1, E.along), w1 = V(c4, E.along);
    double G0[3], G1[3];
    for (int r = 0; r < 3; ++r) {
      G0[r] = VV(r, E.g0);
      G1[r] = VV(r, E.g1);
    }
    f_int m = 0;
    for (f_int i = nt - 1; i >= 1 && m == 0; --i)
      if (a[t[i - 1] - 1] == E.cutc && xi[t[i - 1] - 1] == E.cutv) m = t[i - 1];
    if (m != 0) {
      f_int q = E.upper ? hi[m - 1] : lo[m - 1];
      for (int steps = 0; a[q - 1] != 0; ++steps) {
        if (steps > 20) fail(181);
        q = z[a[q - 1] - 1] < xi[q - 1] ? lo[q - 1] : hi[q - 1];
      }
      const f_int n0 = c[(q - 1) * vc + E.q0 - 1], n1 = c[(q - 1) * vc + E.q1 - 1];
      if (V(n0, E.along) > w0) {
        w0 = V(n0, E.along);
        for (int r = 0; r < 3; ++r) G0[r] = VV(r, n0);
      }
      if (V(n1, E.along) < w1) {
        w1 = V(n1, E.along);
        for (int r = 0; r < 3; ++r) G1[r] = VV(r, n1);
      }
    }
    const double h = (z[E.along - 1] - w0) / (w1 - w0);
    const f_int sl = E.along;           // slope row along the edge
    const f_int cr = E.along == 1 ? 2 : 1;  // slope row across it
    val[e] = phi0(h) * G0[0] + phi1(h) * G1[0] + (psi0(h) * G0[sl] + psi1(h) * G1[sl]) * (w1 - w0);
    cross[e] = phi0(h) * G0[cr] + phi1(h) * G1[cr];
  }
  const double hy = (z[1] - V(c1, 2)) / (V(c4, 2) - V(c1, 2));
  const double hx = (z[0] - V(c1, 1)) / (V(c4, 1) - V(c1, 1));
  const double sy = phi0(hy) * val[1] + phi1(hy) * val[0] +
                    (psi0(hy) * cross[1] + psi1(hy) * cross[0]) * (V(c4, 2) - V(c1, 2));
  const double sx = phi0(hx) * val[3] + phi1(hx) * val[2] +
                    (psi0(hx) * cross[3] + psi1(hx) * cross[2]) * (V(c4, 1) - V(c1, 1));
  return sy + sx - s;
}

void ehg133_(const f_int * /*n*/, const f_int *d, const f_int *vc, const f_int *nvmax,
             const f_int * /*nc*/, const f_int *ncmax, const f_int *a, const f_int *c,
             const f_int *hi, const f_int *lo, const double *v, const double *vval,
             const double *xi, const f_int *m, const double *z, double *s) {
  double delta[8];
  for (f_int i = 0; i < *m; ++i) {
    for (f_int k = 0; k < *d; ++k) delta[k] = z[i + k * *m];
    s[i] = ehg128_(delta, d, ncmax, vc, a, xi, lo, hi, c, v, nvmax, vval);
  }
}

/* L(r, j): the surface at row r of z for the response that is 1 at data
 * point j and 0 elsewhere. */
void ehg191_(const f_int *m, const double *z, double *L, const f_int *d_, const f_int *n,
             const f_int *nf_, const f_int *nv, const f_int *ncmax, const f_int *vc,
             const f_int *a, const double *xi, const f_int *lo, const f_int *hi, const f_int *c,
             const double *v, const f_int *nvmax_, double *vval2, const double *lf, f_int *lq) {
  const f_int d = *d_, d1 = d + 1, nf = *nf_, nvmax = *nvmax_;
  std::vector<double> zi(d > 0 ? d : 1);
  for (f_int j = 1; j <= *n; ++j) {
    for (f_int i2 = 0; i2 < *nv; ++i2)
      for (f_int r = 0; r < d1; ++r) vval2[r + i2 * d1] = 0;
    for (f_int i = 1; i <= *nv; ++i) {
      // scan downwards with position 1 as a sentinel
      f_int *row = lq + (i - 1);
      const f_int saved = row[0];
      row[0] = j;
      f_int p = nf;
      while (row[(p - 1) * nvmax] != j) --p;
      row[0] = saved;
      if (p > 1 || saved == j)
        for (f_int r = 0; r < d1; ++r)
          vval2[r + (i - 1) * d1] = lf[r + (i - 1) * d1 + (p - 1) * d1 * nvmax];
    }
    for (f_int r = 1; r <= *m; ++r) {
      for (f_int k = 0; k < d; ++k) zi[k] = z[(r - 1) + k * *m];
      L[(r - 1) + (j - 1) * *m] = ehg128_(zi.data(), d_, ncmax, vc, a, xi, lo, hi, c, v, nvmax_, vval2);
    }
  }
}

void ehg192_(const double *y, const f_int *d, const f_int * /*n*/, const f_int *nf,
             const f_int *nv, const f_int *nvmax, double *vval, const double *lf,
             const f_int *lq) {
  const f_int d1 = *d + 1;
  for (f_int i = 0; i < *nv; ++i)
    for (f_int r = 0; r < d1; ++r) vval[r + i * d1] = 0;
  for (f_int i = 1; i <= *nv; ++i)
    for (f_int p = 1; p <= *nf; ++p) {
      const double yy = y[lq[(i - 1) + (p - 1) * *nvmax] - 1];
      for (f_int r = 0; r < d1; ++r)
        vval[r + (i - 1) * d1] += yy * lf[r + (i - 1) * d1 + (p - 1) * d1 * *nvmax];
    }
}
