// Scattered-data triangulation and interpolation: the square, Delaunay
// triangles against SciPy, point location codes, reproduction of linear
// data, NA outside the hull, modes 2 and 3, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "core/evaluator/errors.h"
#include "stats/classic/classic.h"
#include "stats/classic/interp.h"
#include "classic_tables.h"

namespace {

struct Tri {
  f_int nt = 0, nl = 0;
  std::vector<f_int> ipt, ipl;
};

Tri triangulate(std::vector<float> x, std::vector<float> y) {
  f_int n = (f_int)x.size();
  Tri t;
  t.ipt.resize(6 * n);
  t.ipl.resize(6 * n);
  std::vector<f_int> iwl(18 * n), iwp(n);
  std::vector<float> wk(n);
  idtang_(&n, x.data(), y.data(), &t.nt, t.ipt.data(), &t.nl, t.ipl.data(), iwl.data(), iwp.data(),
          wk.data());
  return t;
}

double signed_area(const std::vector<float> &x, const std::vector<float> &y, const f_int *v) {
  return ((double)x[v[1] - 1] - x[v[0] - 1]) * ((double)y[v[2] - 1] - y[v[0] - 1]) -
         ((double)x[v[2] - 1] - x[v[0] - 1]) * ((double)y[v[1] - 1] - y[v[0] - 1]);
}

TEST(Triangulation, SquareGivesTwoTriangles) {
  std::vector<float> x = {0, 1, 1, 0}, y = {0, 0, 1, 1};
  Tri t = triangulate(x, y);
  EXPECT_EQ(t.nt, 2);
  EXPECT_EQ(t.nl, 4);
  for (int k = 0; k < 2; ++k) EXPECT_GT(signed_area(x, y, &t.ipt[3 * k]), 0);
}

void expect_delaunay(const double *px, const double *py, int n, const long *tri, int ntri) {
  std::vector<float> x(px, px + n), y(py, py + n);
  Tri t = triangulate(x, y);
  std::set<std::array<long, 3>> got, want;
  for (f_int k = 0; k < t.nt; ++k) {
    std::array<long, 3> v = {t.ipt[3 * k], t.ipt[3 * k + 1], t.ipt[3 * k + 2]};
    EXPECT_GT(signed_area(x, y, &t.ipt[3 * k]), 0);
    std::sort(v.begin(), v.end());
    got.insert(v);
  }
  for (int k = 0; k < ntri; ++k) want.insert({tri[3 * k], tri[3 * k + 1], tri[3 * k + 2]});
  EXPECT_EQ(got, want);
  // the border runs around the hull: each segment's end is the next one's start
  for (f_int l = 0; l < t.nl; ++l) EXPECT_EQ(t.ipl[3 * l + 1], t.ipl[3 * ((l + 1) % t.nl)]);
}

TEST(Triangulation, MatchesDelaunay) {
  expect_delaunay(DT_X, DT_Y, 20, DT_TRI, sizeof(DT_TRI) / sizeof(DT_TRI[0]) / 3);
  expect_delaunay(DT2_X, DT2_Y, 300, DT2_TRI, sizeof(DT2_TRI) / sizeof(DT2_TRI[0]) / 3);
}

TEST(Triangulation, Refusals) {
  EXPECT_THROW(triangulate({0, 1, 2}, {0, 1, 0}), s_unwind);
  EXPECT_THROW(triangulate({0, 1, 2, 3}, {0, 0, 0, 0}), s_unwind);       // all on a line
  EXPECT_THROW(triangulate({0, 1, 1, 0, 1}, {0, 0, 1, 1, 1}), s_unwind);  // a repeated point
  f_int n = 4, ncp = 4;
  std::vector<float> x = {0, 1, 1, 0}, y = {0, 0, 1, 1};
  std::vector<f_int> ipc(100);
  EXPECT_THROW(idcldp_(&n, x.data(), y.data(), &ncp, ipc.data()), s_unwind);
  f_int n30 = 30, ncp26 = 26;
  std::vector<float> x30(30), y30(30);
  EXPECT_THROW(idcldp_(&n30, x30.data(), y30.data(), &ncp26, ipc.data()), s_unwind);
}

TEST(Triangulation, PointLocation) {
  std::vector<float> x = {0, 1, 1, 0}, y = {0, 0, 1, 1};
  Tri t = triangulate(x, y);
  f_int n = 4;
  std::vector<f_int> iwk(100);
  std::vector<float> wk(100);
  auto locate = [&](float px, float py) {
    f_int code;
    idlctn_(&n, x.data(), y.data(), &t.nt, t.ipt.data(), &t.nl, t.ipl.data(), &px, &py, &code,
            iwk.data(), wk.data());
    return code;
  };
  idlc_[0] = 0;
  const f_int inside = locate(0.25f, 0.5f);
  EXPECT_TRUE(inside == 1 || inside == 2);
  const f_int ntl = t.nt + t.nl;
  const f_int strip = locate(0.5f, -3.0f);  // beside the middle of the bottom edge
  EXPECT_GT(strip, ntl);
  EXPECT_EQ(strip / ntl, strip % ntl);
  const f_int wedge = locate(-2.0f, -2.0f);  // beyond the corner (0, 0)
  EXPECT_GT(wedge, ntl);
  EXPECT_EQ(wedge % ntl, wedge / ntl % t.nl + 1);
  const f_int il2 = wedge % ntl;
  EXPECT_EQ(t.ipl[3 * (il2 - 1)], 1);  // the wedge's common end point is (0, 0)
}

// Grid interpolation through idsfft_; returns zi.
std::vector<float> grid(f_int md, f_int ncp, std::vector<float> &xd, std::vector<float> &yd,
                        std::vector<float> &zd, std::vector<float> &xi, std::vector<float> &yi,
                        std::vector<f_int> &iwk, std::vector<float> &wk, f_int miss) {
  f_int ndp = (f_int)xd.size(), nx = (f_int)xi.size(), ny = (f_int)yi.size();
  std::vector<float> zi(nx * ny);
  idsfft_(&md, &ncp, &ndp, xd.data(), yd.data(), zd.data(), &nx, &ny, xi.data(), yi.data(),
          zi.data(), iwk.data(), wk.data(), &miss);
  return zi;
}

TEST(Interpolation, LinearDataReproducedAndModes) {
  std::vector<float> xd(DT_X, DT_X + 20), yd(DT_Y, DT_Y + 20), zd(20);
  for (int i = 0; i < 20; ++i) zd[i] = 2 + 3 * xd[i] - 1.5f * yd[i];
  std::vector<float> xi, yi;
  for (int k = 0; k <= 12; ++k) xi.push_back(-0.1f + 1.2f * k / 12);
  for (int k = 0; k <= 10; ++k) yi.push_back(-0.1f + 1.2f * k / 10);
  for (f_int ncp : {0, 4}) {
    const f_int need = std::max<f_int>(31, 27 + ncp) * 20 + 13 * 11;
    std::vector<f_int> iwk(need);
    std::vector<float> wk(5 * 20);
    std::vector<float> z1 = grid(1, ncp, xd, yd, zd, xi, yi, iwk, wk, 0);
    int inside = 0, outside = 0;
    for (int iy = 0; iy < 11; ++iy)
      for (int ix = 0; ix < 13; ++ix) {
        const float v = z1[13 * iy + ix];
        if (std::isnan(v)) {
          ++outside;
          EXPECT_EQ(ncp, 0);
          continue;
        }
        ++inside;
        EXPECT_NEAR(v, 2 + 3 * xi[ix] - 1.5f * yi[iy], 2e-4) << ncp << " " << ix << " " << iy;
      }
    EXPECT_GT(inside, 50);
    if (ncp == 0) {
      EXPECT_GT(outside, 0);  // the grid reaches past the hull
    }
    std::vector<float> z2 = grid(2, ncp, xd, yd, zd, xi, yi, iwk, wk, 0);
    std::vector<float> z3 = grid(3, ncp, xd, yd, zd, xi, yi, iwk, wk, 0);
    for (size_t k = 0; k < z1.size(); ++k) {
      EXPECT_TRUE((std::isnan(z1[k]) && std::isnan(z2[k])) || z1[k] == z2[k]);
      EXPECT_TRUE((std::isnan(z1[k]) && std::isnan(z3[k])) || z1[k] == z3[k]);
    }
    // mode 3 with another grid size, or with the stored counts spoiled, is refused
    std::vector<float> xs(xi.begin(), xi.end() - 1);
    EXPECT_THROW(grid(3, ncp, xd, yd, zd, xs, yi, iwk, wk, 0), s_unwind);
    std::vector<f_int> spoiled = iwk;
    spoiled[4] = 1000;  // NT
    EXPECT_THROW(grid(3, ncp, xd, yd, zd, xi, yi, spoiled, wk, 0), s_unwind);
    spoiled = iwk;
    spoiled[15] = 99;  // a vertex number beyond NDP
    EXPECT_THROW(grid(2, ncp, xd, yd, zd, xi, yi, spoiled, wk, 0), s_unwind);
  }
}

TEST(Interpolation, MissOutsideAndPoints) {
  std::vector<float> xd(DT_X, DT_X + 20), yd(DT_Y, DT_Y + 20), zd(20);
  for (int i = 0; i < 20; ++i) zd[i] = std::sin(3 * xd[i]) + yd[i] * yd[i];
  std::vector<float> xi = {-1, 0.5f, 2}, yi = {0.5f};
  std::vector<f_int> iwk(31 * 20 + 3);
  std::vector<float> wk(100);
  std::vector<float> extrap = grid(1, 4, xd, yd, zd, xi, yi, iwk, wk, 0);
  EXPECT_FALSE(std::isnan(extrap[0]));
  std::vector<float> na = grid(1, 4, xd, yd, zd, xi, yi, iwk, wk, 1);
  EXPECT_TRUE(std::isnan(na[0]) && std::isnan(na[2]));
  EXPECT_EQ(na[1], extrap[1]);
  // the data points themselves are reproduced, at output points too
  f_int md = 1, ncp = 4, ndp = 20, nip = 20;
  std::vector<f_int> iw(31 * 20 + 20);
  std::vector<float> w(8 * 20), zi(20);
  idbvip_(&md, &ncp, &ndp, xd.data(), yd.data(), zd.data(), &nip, xd.data(), yd.data(), zi.data(),
          iw.data(), w.data());
  for (int i = 0; i < 20; ++i) EXPECT_NEAR(zi[i], zd[i], 1e-4);
  f_int bad = 26;
  EXPECT_THROW(idbvip_(&md, &bad, &ndp, xd.data(), yd.data(), zd.data(), &nip, xd.data(), yd.data(),
                       zi.data(), iw.data(), w.data()),
               s_unwind);
}

TEST(Interpolation, TwentySixNeighboursRefused) {
  std::vector<float> xd(DT2_X, DT2_X + 30), yd(DT2_Y, DT2_Y + 30), zd(30, 1.0f);
  std::vector<float> xi = {0.0f}, yi = {0.0f};
  std::vector<f_int> iwk(60 * 30);
  std::vector<float> wk(5 * 30);
  EXPECT_THROW(grid(1, 26, xd, yd, zd, xi, yi, iwk, wk, 0), s_unwind);
  std::vector<float> ok = grid(1, 25, xd, yd, zd, xi, yi, iwk, wk, 0);  // 25 is accepted
  EXPECT_NEAR(ok[0], 1.0f, 1e-5);
}

TEST(Interpolation, IdenticalPointsEvenWithDifferentValues) {
  std::vector<float> xd = {0, 1, 1, 0, 1}, yd = {0, 0, 1, 1, 1}, zd = {1, 2, 3, 4, 9};
  std::vector<float> xi = {0.5f}, yi = {0.5f};
  std::vector<f_int> iwk(40 * 5);
  std::vector<float> wk(50);
  EXPECT_THROW(grid(1, 0, xd, yd, zd, xi, yi, iwk, wk, 0), s_unwind);
}

// The triangulation's insertion order and the neighbour lists come from
// faster searches; these direct scans (every pair, a selection sort, a scan
// of all points in index order) say what they must give, ties included.
struct DirectOrder {
  std::vector<f_int> order;  // 1-based points in insertion order (before the third is moved)
  std::vector<float> key;
};

DirectOrder direct_order(const std::vector<float> &x, const std::vector<float> &y) {
  const f_int n = (f_int)x.size();
  f_int p1 = 0, p2 = 0;
  double best = -1;
  for (f_int i = 0; i < n; ++i)
    for (f_int j = i + 1; j < n; ++j) {
      const double dx = (double)x[j] - x[i], dy = (double)y[j] - y[i], d = dx * dx + dy * dy;
      if (best < 0 || d < best) best = d, p1 = i, p2 = j;
    }
  DirectOrder r;
  r.order = {p1 + 1, p2 + 1};
  for (f_int i = 0; i < n; ++i)
    if (i != p1 && i != p2) r.order.push_back(i + 1);
  const double xm = ((double)x[p1] + x[p2]) / 2, ym = ((double)y[p1] + y[p2]) / 2;
  r.key.assign(n, 0);
  for (f_int k = 2; k < n; ++k) {
    const double dx = x[r.order[k] - 1] - xm, dy = y[r.order[k] - 1] - ym;
    r.key[k] = (float)(dx * dx + dy * dy);
  }
  for (f_int k = 2; k < n - 1; ++k) {
    f_int m = k;
    for (f_int j = k + 1; j < n; ++j)
      if (r.key[j] < r.key[m]) m = j;
    std::swap(r.key[k], r.key[m]);
    std::swap(r.order[k], r.order[m]);
  }
  return r;
}

std::vector<f_int> direct_neighbours(const std::vector<float> &x, const std::vector<float> &y,
                                     f_int ncp) {
  const f_int n = (f_int)x.size();
  std::vector<f_int> out;
  for (f_int i = 0; i < n; ++i) {
    std::vector<f_int> sel;
    std::vector<double> d;
    auto d2 = [&](f_int j) {
      const double dx = x[j] - (double)x[i], dy = y[j] - (double)y[i];
      return dx * dx + dy * dy;
    };
    for (f_int j = 0; j < n; ++j) {
      if (j == i) continue;
      if ((f_int)sel.size() < ncp) {
        sel.push_back(j + 1);
        d.push_back(d2(j));
        continue;
      }
      const f_int far = (f_int)(std::max_element(d.begin(), d.end()) - d.begin());
      if (d2(j) < d[far]) sel[far] = j + 1, d[far] = d2(j);
    }
    // all on one line through the point: the farthest gives way to the
    // nearest point off that line
    auto off = [&](f_int j) {
      return ((double)x[sel[0] - 1] - x[i]) * ((double)y[j] - y[i]) -
                 ((double)y[sel[0] - 1] - y[i]) * ((double)x[j] - x[i]) != 0;
    };
    bool line = true;
    for (f_int k = 1; k < ncp; ++k) line = line && !off(sel[k] - 1);
    if (ncp >= 2 && line) {
      f_int best = -1;
      for (f_int j = 0; j < n; ++j)
        if (j != i && std::find(sel.begin(), sel.end(), j + 1) == sel.end() && off(j) &&
            (best < 0 || d2(j) < d2(best)))
          best = j;
      sel[std::max_element(d.begin(), d.end()) - d.begin()] = best + 1;
    }
    out.insert(out.end(), sel.begin(), sel.end());
  }
  return out;
}

TEST(Triangulation, OrderAndNeighboursAsDirectScans) {
  std::vector<std::pair<std::vector<float>, std::vector<float>>> sets;
  std::vector<float> x, y;
  for (int a = 0; a < 30; ++a)  // a square lattice: equal distances everywhere
    for (int b = 0; b < 25; ++b) x.push_back(a), y.push_back(b);
  sets.push_back({x, y});
  x.clear(), y.clear();
  for (int a = 0; a < 16; ++a)  // a triangular lattice
    for (int b = 0; b < 16; ++b) x.push_back(a + (b % 2) * 0.5f), y.push_back(b * 0.8660254f);
  sets.push_back({x, y});
  x.clear(), y.clear();
  unsigned s = 12345;
  auto next = [&] { return (s = s * 1103515245u + 12345u) >> 8; };
  for (int i = 0; i < 1500; ++i) x.push_back((next() % 100000) / 1e5f), y.push_back((next() % 100000) / 1e5f);
  sets.push_back({x, y});
  // the searches by blocks of indices and grid cells at the edges of
  // what rounding allows: points clustered along a thin band, a lattice
  // taken in a scattered order (equal distances everywhere), a small spread
  // far from the origin (coordinates a few float steps apart), and
  // coordinates of very different scales
  std::vector<std::pair<std::vector<float>, std::vector<float>>> more(4);
  for (int i = 0; i < 600; ++i) {
    const float u = (next() % 100000) / 1e5f, v = (next() % 100000) / 1e5f;
    more[0].first.push_back(i % 3 ? u : 100 * u), more[0].second.push_back(0.001f * v);
    more[1].first.push_back((i * 37) % 40), more[1].second.push_back((i * 37) / 40);
    more[2].first.push_back(1e6f + 100 * u), more[2].second.push_back(-3e5f + 50 * v);
    more[3].first.push_back(1e-30f * u), more[3].second.push_back(1e30f * v);
  }
  for (auto &[px, py] : more) {  // the neighbours alone (repeated points make no triangulation)
    f_int n = (f_int)px.size();
    for (f_int ncp : {3, 25}) {
      std::vector<f_int> ipc(ncp * n);
      idcldp_(&n, px.data(), py.data(), &ncp, ipc.data());
      EXPECT_EQ(ipc, direct_neighbours(px, py, ncp)) << ncp;
    }
  }
  for (auto &[px, py] : sets) {
    f_int n = (f_int)px.size();
    std::vector<f_int> ipt(6 * n), ipl(6 * n), iwl(18 * n), iwp(n);
    std::vector<float> wk(n);
    f_int nt, nl;
    idtang_(&n, px.data(), py.data(), &nt, ipt.data(), &nl, ipl.data(), iwl.data(), iwp.data(), wk.data());
    DirectOrder d = direct_order(px, py);
    // idtang_ moves the first point off the first pair's line to third place
    std::vector<f_int> got(iwp.begin(), iwp.end()), want = d.order;
    auto third = std::find(want.begin(), want.end(), got[2]);
    ASSERT_NE(third, want.end());
    std::rotate(want.begin() + 2, third, third + 1);
    EXPECT_EQ(got, want);
    for (f_int k = 2; k < n; ++k) EXPECT_EQ(wk[k], d.key[k]) << k;
    for (f_int l = 0; l < nl; ++l) {  // each border segment names the triangle holding it
      const f_int *t = &ipt[3 * (ipl[3 * l + 2] - 1)];
      bool found = false;
      for (int k = 0; k < 3; ++k) found |= t[k] == ipl[3 * l] && t[(k + 1) % 3] == ipl[3 * l + 1];
      EXPECT_TRUE(found) << l;
    }
    for (f_int ncp : {2, 4, 9}) {
      std::vector<f_int> ipc(ncp * n);
      idcldp_(&n, px.data(), py.data(), &ncp, ipc.data());
      EXPECT_EQ(ipc, direct_neighbours(px, py, ncp)) << ncp;
    }
  }
}

}  // namespace
