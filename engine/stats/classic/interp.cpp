/*
 * interp.cpp — bivariate interpolation of z values given at scattered
 * points: at a list of output points (idbvip_) or on a rectangular grid
 * (idsfft_).  Partial derivatives at each data point come from the normals
 * of the planes through it and pairs of its nearest neighbours (idpdrv_);
 * inside each triangle a bivariate quintic joins the data with continuous
 * first derivatives, beyond a border segment a polynomial quintic along it
 * and cubic away from it extrapolates, and in a wedge at a hull vertex the
 * vertex's quadratic Taylor polynomial does (idptip_).  idsfft_ also offers
 * the plain linear interpolant (idplin_) and NA outside the data area.
 *
 * Integer work IWK (1-based): 1 NCP, 2 NDP, 3 NIP or NXI, 4 NYI, 5 NT,
 * 6 NL; triangles from 16; from 6*NDP+1 the triangulation's work, then the
 * grid counts or the location tables; border from 24*NDP+1; neighbours
 * from 27*NDP+1; from max(31, 27+NCP)*NDP+1 the region codes of the output
 * points or the grid point order.  Real work WK: five derivatives per point.
 *
 * Modes 2 and 3 take what an earlier call left in the work arrays; every
 * count and index read from there is checked against NDP and the array
 * sizes first, so a stale or foreign array gives "Bad input values".
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/interface/arg_check.h"
#include "stats/classic/classic.h"
#include "stats/classic/interp.h"

// Both drivers work in the same order: validate the arguments and any stored work arrays,
// triangulate in mode 1, give the output points their regions, estimate derivatives into wk, then
// evaluate. The smooth evaluator fits a polynomial only when the region code differs from idpi_
// and otherwise reuses g_poly, so output points grouped by region cost one fit per region. That
// pair is file-wide state keyed by the region code alone, not by the data. Each driver therefore
// sets idpi_ to 0, which is no region's code, before evaluating, and two runs must not overlap.
f_int idpi_;

namespace {

// Positive when b is counterclockwise of a: (1,0) and (0,1) give 1. Callers pass the ends of an
// edge relative to a point, so positive means the point is left of the edge and 0 means it is on
// the edge's line.
inline double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

[[noreturn]] void bad_input() { vclassic::fail("Error: interp: Bad input values"); }

/* Offsets (0-based) into IWK. */
struct layout {
  // The blocks abut exactly. With ndp 10 there are at most 2*10-5 = 15 triangles, whose 45 entries
  // fill offsets 15 to 59, and work() starts at 60. At most ndp border segments of three entries
  // each fill 24*ndp up to 27*ndp.
  f_int ndp, ncp;
  f_int ipt() const { return 15; }
  f_int work() const { return 6 * ndp; }
  f_int ipl() const { return 24 * ndp; }
  f_int ipc() const { return 27 * ndp; }
  // For ncp above 3 this scratch lies inside the neighbour table: with ncp 5 the table runs from
  // 27*ndp to 32*ndp. It is free only until the neighbours are written.
  f_int iwp() const { return 30 * ndp; }
  f_int tail() const { return std::max<f_int>(31, 27 + ncp) * ndp; }
};

// Writes zx, zy, zxx, zxy, zyy for each point into pd, from ncp 1-based neighbour numbers per
// point in ipc. Some pair of neighbours must not be collinear with the point, since the summed nz
// is the divisor in both passes.
void idpdrv_(f_int ndp, const float *xd, const float *yd, const float *zd, f_int ncp,
            const f_int *ipc, float *pd) {
  std::vector<double> dx(ncp), dy(ncp), dz(ncp);
  for (f_int i = 0; i < ndp; ++i) {
    const double x0 = xd[i], y0 = yd[i];
    const f_int *nb = ipc + ncp * i;
    for (f_int k = 0; k < ncp; ++k) {
      dx[k] = xd[nb[k] - 1] - x0;
      dy[k] = yd[nb[k] - 1] - y0;
    }
    // sums of the oriented plane normals for the values v (z, zx or zy)
    auto normals = [&](const std::vector<double> &v, double *snx, double *sny, double *snz) {
      *snx = *sny = *snz = 0;
      for (f_int a = 0; a < ncp - 1; ++a)
        for (f_int b = a + 1; b < ncp; ++b) {
          // Cross product of the two neighbour vectors. Neighbours at (1,0) rising 2 and (0,1)
          // rising 3 give the normal (-2, -3, 1), hence zx = 2 and zy = 3 below.
          double nx = dy[a] * v[b] - v[a] * dy[b], ny = v[a] * dx[b] - dx[a] * v[b];
          double nz = dx[a] * dy[b] - dy[a] * dx[b];
          // A pair collinear with the point spans no plane over x and y, so it has no slope to
          // add.
          if (nz == 0) continue;
          // The sign depends on the order of the pair. Turning every normal upward keeps them from
          // cancelling, and as nz is twice the triangle's area, larger triangles weigh more.
          if (nz < 0) {
            nx = -nx;
            ny = -ny;
            nz = -nz;
          }
          *snx += nx;
          *sny += ny;
          *snz += nz;
        }
    };
    double nx, ny, nz;
    for (f_int k = 0; k < ncp; ++k) dz[k] = (double)zd[nb[k] - 1] - zd[i];
    normals(dz, &nx, &ny, &nz);
    const double zx = -nx / nz, zy = -ny / nz;
    float *p = pd + 5 * i;
    p[0] = (float)zx;
    p[1] = (float)zy;
  }
  // the second derivatives need every point's first derivatives
  std::vector<double> dzx(ncp), dzy(ncp);
  for (f_int i = 0; i < ndp; ++i) {
    const double x0 = xd[i], y0 = yd[i];
    const f_int *nb = ipc + ncp * i;
    for (f_int k = 0; k < ncp; ++k) {
      dx[k] = xd[nb[k] - 1] - x0;
      dy[k] = yd[nb[k] - 1] - y0;
      // The same construction as above, with zx and zy in the place of z: the slopes of zx give
      // zxx and zxy, those of zy give zyx and zyy.
      dzx[k] = (double)pd[5 * (nb[k] - 1)] - pd[5 * i];
      dzy[k] = (double)pd[5 * (nb[k] - 1) + 1] - pd[5 * i + 1];
    }
    double nxx = 0, nxy = 0, nyx = 0, nyy = 0, nz = 0;
    for (f_int a = 0; a < ncp - 1; ++a)
      for (f_int b = a + 1; b < ncp; ++b) {
        double z = dx[a] * dy[b] - dy[a] * dx[b];
        if (z == 0) continue;
        // Flips the four sums and nz together, so nz accumulates the absolute value of z.
        const double s = z < 0 ? -1.0 : 1.0;
        nxx += s * (dy[a] * dzx[b] - dzx[a] * dy[b]);
        nxy += s * (dzx[a] * dx[b] - dx[a] * dzx[b]);
        nyx += s * (dy[a] * dzy[b] - dzy[a] * dy[b]);
        nyy += s * (dzy[a] * dx[b] - dx[a] * dzy[b]);
        nz += s * z;
      }
    float *p = pd + 5 * i;
    p[2] = (float)(-nxx / nz);
    // zxy from zx and zyx from zy are separate estimates that may differ; their mean is stored,
    // hence the factor 2.
    p[3] = (float)(-(nxy + nyx) / (2 * nz));
    p[4] = (float)(-nyy / nz);
  }
}

/* Coefficients of the polynomial of the region idpi_ names. */
struct poly {
  // Kinds 1 and 2 use ap to dp, which map x, y offsets from (x0, y0) to u, v, and the table p.
  // Kind 3 uses only x0, y0 and the derivatives in the last row, and leaves p as the previous
  // region left it.
  f_int kind = 0;  // 1 triangle, 2 strip, 3 wedge
  double x0, y0, ap, bp, cp, dp;
  double p[6][6];  // p[j][k]: coefficient of u^j v^k
  double z, zx, zy, zxx, zxy, zyy;
};
poly g_poly;

/* The five derivatives of point q turned into u, v derivatives. */
void transform(const float *pd, f_int q, double a, double b, double c, double d, double out[5]) {
  // Chain rule for x = x0 + a*u + b*v, y = y0 + c*u + d*v. The results come in the order zu, zv,
  // zuu, zuv, zvv, the order the coefficient routines index.
  const float *p = pd + 5 * (q - 1);
  const double zx = p[0], zy = p[1], zxx = p[2], zxy = p[3], zyy = p[4];
  out[0] = a * zx + c * zy;
  out[1] = b * zx + d * zy;
  out[2] = a * a * zxx + 2 * a * c * zxy + c * c * zyy;
  out[3] = a * b * zxx + (a * d + b * c) * zxy + c * d * zyy;
  out[4] = b * b * zxx + 2 * b * d * zxy + d * d * zyy;
}

// Fits the 21 coefficients with j + k <= 5: six conditions at each of the three vertices, plus one
// per side that makes the derivative across the side a cubic along it. Such a cubic is fixed by
// data at the side's two ends, so neighbouring triangles agree on it.
void triangle_coefficients(const float *xd, const float *yd, const float *zd, const f_int *v,
                           const float *pd, poly &P) {
  const double x1 = xd[v[0] - 1], y1 = yd[v[0] - 1];
  const double A = xd[v[1] - 1] - x1, B = xd[v[2] - 1] - x1, C = yd[v[1] - 1] - y1,
               D = yd[v[2] - 1] - y1;
  const double dlt = A * D - B * C;
  P.x0 = x1;
  P.y0 = y1;
  // Inverse of the map that sends (0,0), (1,0), (0,1) in u, v to vertices 1, 2, 3. The divisor dlt
  // is twice the triangle's area, so the vertices must not be collinear.
  P.ap = D / dlt;
  P.bp = -B / dlt;
  P.cp = -C / dlt;
  P.dp = A / dlt;
  double d1[5], d2[5], d3[5];
  transform(pd, v[0], A, B, C, D, d1);
  transform(pd, v[1], A, B, C, D, d2);
  transform(pd, v[2], A, B, C, D, d3);
  const double z1 = zd[v[0] - 1], z2 = zd[v[1] - 1], z3 = zd[v[2] - 1];
  auto &p = P.p;
  for (auto &row : p)
    for (double &e : row) e = 0;
  p[0][0] = z1;
  p[1][0] = d1[0];
  p[0][1] = d1[1];
  p[2][0] = d1[2] / 2;
  p[1][1] = d1[3];
  p[0][2] = d1[4] / 2;
  // What the quadratic part leaves unmatched at vertex 2 in value, slope and second derivative.
  // The next three lines solve for the u^3 to u^5 terms: h1 = 1 with h2 = h3 = 0 gives 10, -15, 6,
  // which sum to 1 with slope 30 - 60 + 30 = 0. Note that p[2][0] is half of d1[2], so the slope
  // subtracts d1[2] whole.
  double h1 = z2 - p[0][0] - p[1][0] - p[2][0], h2 = d2[0] - p[1][0] - d1[2], h3 = d2[2] - d1[2];
  p[3][0] = 10 * h1 - 4 * h2 + 0.5 * h3;
  p[4][0] = -15 * h1 + 7 * h2 - h3;
  p[5][0] = 6 * h1 - 3 * h2 + 0.5 * h3;
  h1 = z3 - p[0][0] - p[0][1] - p[0][2];
  h2 = d3[1] - p[0][1] - d1[4];
  h3 = d3[4] - d1[4];
  p[0][3] = 10 * h1 - 4 * h2 + 0.5 * h3;
  p[0][4] = -15 * h1 + 7 * h2 - h3;
  p[0][5] = 6 * h1 - 3 * h2 + 0.5 * h3;
  const double lu = std::sqrt(A * A + C * C), lv = std::sqrt(B * B + D * D);
  const double thxu = std::atan2(C, A), thuv = std::atan2(D, B) - thxu;
  const double csuv = std::cos(thuv);
  // Cancels the fourth-power term of the derivative across the side v = 0; the next line does so
  // for the side u = 0. Both need the fifth-power coefficients found above.
  p[4][1] = 5 * lv * csuv / lu * p[5][0];
  p[1][4] = 5 * lu * csuv / lv * p[0][5];
  // Matches zv and zuv at vertex 2. The solution gives p[2][1] + p[3][1] = h1 and 2*p[2][1] +
  // 3*p[3][1] = h2; vertex 3 is handled alike with u and v exchanged.
  h1 = d2[1] - p[0][1] - p[1][1] - p[4][1];
  h2 = d2[3] - p[1][1] - 4 * p[4][1];
  p[2][1] = 3 * h1 - h2;
  p[3][1] = -2 * h1 + h2;
  h1 = d3[0] - p[1][0] - p[1][1] - p[1][4];
  h2 = d3[3] - p[1][1] - 4 * p[1][4];
  p[1][2] = 3 * h1 - h2;
  p[1][3] = -2 * h1 + h2;
  // Angles from the u axis to the side from vertex 2 to vertex 3, and from that side to the v
  // axis. They express the derivative across the third side in u and v.
  const double thus = std::atan2(D - C, B - A) - thxu, thsv = thuv - thus;
  const double aa = std::sin(thsv) / lu, bb = -std::cos(thsv) / lu, cc = std::sin(thus) / lv,
               dd = std::cos(thus) / lv;
  const double ac = aa * cc, ad = aa * dd, bc = bb * cc;
  const double g1 = aa * ac * (3 * bc + 2 * ad), g2 = cc * ac * (3 * ad + 2 * bc);
  // The known fourth-power terms of the derivative across the third side. The remaining unknowns
  // must cancel them.
  h1 = -aa * aa * aa * (5 * aa * bb * p[5][0] + (4 * bc + ad) * p[4][1]) -
       cc * cc * cc * (5 * cc * dd * p[0][5] + (4 * ad + bc) * p[1][4]);
  // zvv at vertex 2 fixes p[2][2] + p[3][2], and zuu at vertex 3 fixes p[2][2] + p[2][3]. The
  // third side's condition then determines p[2][2], and the other two follow by subtraction.
  h2 = d2[4] / 2 - p[0][2] - p[1][2];
  h3 = d3[2] / 2 - p[2][0] - p[2][1];
  p[2][2] = (g1 * h2 + g2 * h3 - h1) / (g1 + g2);
  p[3][2] = h2 - p[2][2];
  p[2][3] = h3 - p[2][2];
  P.kind = 1;
}

// Polynomial beyond the border segment q1 to q2, quadratic in u. Value and outward slope on the
// segment follow from the same end data as in the adjoining triangle, which keeps the first
// derivatives continuous there.
void strip_coefficients(const float *xd, const float *yd, const float *zd, f_int q1, f_int q2,
                        const float *pd, poly &P) {
  const double x1 = xd[q1 - 1], y1 = yd[q1 - 1];
  // v runs from 0 to 1 along the segment and u points to its right, outward for a counterclockwise
  // border. For (0,0) to (3,0) one unit of u is the step (0,-3). Both axes have the segment's
  // length, so dlt is its square.
  const double A = yd[q2 - 1] - y1, B = xd[q2 - 1] - x1, C = -B, D = A;
  const double dlt = A * A + B * B;
  P.x0 = x1;
  P.y0 = y1;
  P.ap = A / dlt;
  P.bp = -B / dlt;
  P.cp = B / dlt;
  P.dp = A / dlt;
  double d1[5], d2[5];
  transform(pd, q1, A, B, C, D, d1);
  transform(pd, q2, A, B, C, D, d2);
  const double z1 = zd[q1 - 1], z2 = zd[q2 - 1];
  auto &p = P.p;
  for (auto &row : p)
    for (double &e : row) e = 0;
  p[0][0] = z1;
  p[1][0] = d1[0];
  p[0][1] = d1[1];
  p[2][0] = d1[2] / 2;
  p[1][1] = d1[3];
  p[0][2] = d1[4] / 2;
  double h1 = z2 - p[0][0] - p[0][1] - p[0][2], h2 = d2[1] - p[0][1] - d1[4], h3 = d2[4] - d1[4];
  p[0][3] = 10 * h1 - 4 * h2 + 0.5 * h3;
  p[0][4] = -15 * h1 + 7 * h2 - h3;
  p[0][5] = 6 * h1 - 3 * h2 + 0.5 * h3;
  // Cubic in v for the slope zu, matching zu and zuv at both ends.
  h1 = d2[0] - p[1][0] - p[1][1];
  h2 = d2[3] - p[1][1];
  p[1][2] = 3 * h1 - h2;
  p[1][3] = -2 * h1 + h2;
  p[2][1] = 0;
  // Blends zuu from one end to the other with zero slope at both. With 4 at q1 and 2 at q2,
  // p[2][0], p[2][2], p[2][3] are 2, -3, 2, so at v = 1 zuu is 2*(2-3+2) = 2.
  p[2][3] = d1[2] - d2[2];
  p[2][2] = -1.5 * p[2][3];
  P.kind = 2;
}

double evaluate(const poly &P, double x, double y) {
  const double dx = x - P.x0, dy = y - P.y0;
  if (P.kind == 3)
    return P.z + P.zx * dx + P.zy * dy + P.zxx / 2 * dx * dx + P.zxy * dx * dy + P.zyy / 2 * dy * dy;
  const double u = P.ap * dx + P.bp * dy, v = P.cp * dx + P.dp * dy;
  double r = 0;
  // Nested Horner scheme, in v inside and u outside. Entries with j + k > 5 are not read.
  for (int j = 5; j >= 0; --j) {
    double s = 0;
    for (int k = 5 - j; k >= 0; --k) s = s * v + P.p[j][k];
    r = r * u + s;
  }
  return r;
}

/* One smooth value at (x, y) in region iti. */
float idptip_(const float *xd, const float *yd, const float *zd, f_int nt, const f_int *ipt,
             f_int nl, const f_int *ipl, const float *pd, f_int iti, float x, float y, f_int miss) {
  const f_int ntl = nt + nl;
  // Returns before the cached region is touched, so the stored polynomial still matches idpi_.
  if (iti > ntl && miss != 0) return vclassic::single_na();
  if (iti != idpi_) {
    if (iti <= nt) {
      triangle_coefficients(xd, yd, zd, ipt + 3 * (iti - 1), pd, g_poly);
    } else {
      // A code above ntl packs two segment numbers as il1*ntl + il2. With nt 5 and nl 4, so ntl 9,
      // 20 is the strip of segment 2, 21 the wedge between segments 2 and 3, and 37 the wedge
      // between segments 4 and 1. The unpacking is exact because nl is less than ntl.
      const f_int il1 = iti / ntl, il2 = iti % ntl;
      if (il1 == il2) {
        strip_coefficients(xd, yd, zd, ipl[3 * (il1 - 1)], ipl[3 * (il1 - 1) + 1], pd, g_poly);
      } else {
        // The start of segment il2 is also the end of segment il1, the vertex the wedge opens
        // from.
        const f_int q = ipl[3 * (il2 - 1)];
        const float *p = pd + 5 * (q - 1);
        g_poly.kind = 3;
        g_poly.x0 = xd[q - 1];
        g_poly.y0 = yd[q - 1];
        g_poly.z = zd[q - 1];
        g_poly.zx = p[0];
        g_poly.zy = p[1];
        g_poly.zxx = p[2];
        g_poly.zxy = p[3];
        g_poly.zyy = p[4];
      }
    }
    idpi_ = iti;
  }
  return (float)evaluate(g_poly, x, y);
}

/* One linear value at (x, y) in region iti; NA outside the data area. */
float idplin_(const float *xd, const float *yd, const float *zd, f_int nt, const f_int *ipt, f_int iti,
             float x, float y) {
  if (iti < 1 || iti > nt) return vclassic::single_na();  // outside the data area
  const f_int *v = ipt + 3 * (iti - 1);
  const double x1 = xd[v[0] - 1], y1 = yd[v[0] - 1], x2 = xd[v[1] - 1], y2 = yd[v[1] - 1];
  const double x3 = xd[v[2] - 1], y3 = yd[v[2] - 1];
  const double z1 = zd[v[0] - 1], z2 = zd[v[1] - 1], z3 = zd[v[2] - 1];
  // Twice the triangle's area; the two quotients below are the weights of vertices 2 and 3. For
  // (0,0), (1,0), (0,1) with z 1, 3, 5, the point (0.5, 0.25) gives 1 + 0.5*2 + 0.25*4 = 3.
  const double D = (x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1);
  return (float)(z1 + ((y3 - y1) * (x - x1) - (x3 - x1) * (y - y1)) / D * (z2 - z1) +
                 ((x2 - x1) * (y - y1) - (y2 - y1) * (x - x1)) / D * (z3 - z1));
}

/* Grid counts ngp and grid point order igp of every region. */
void idgrid_(const float *xd, const float *yd, f_int nt, const f_int *ipt, f_int nl, const f_int *ipl,
            f_int nxi, f_int nyi, const float *xi, const float *yi, f_int *ngp, f_int *igp) {
  // Regions are numbered by triangle first, then the strip and wedge of each segment in turn:
  // nt+2*l-1 and nt+2*l. This is not the packed code, which idsfft_ builds from it.
  const f_int nreg = nt + 2 * nl, total = nxi * nyi;
  for (f_int j = 0; j < 2 * nreg; ++j) ngp[j] = 0;
  // Only the two end values are read, so xi and yi must be monotone, in either direction, for this
  // box to cover the grid in the border passes.
  const double gx0 = std::min(xi[0], xi[nxi - 1]), gx1 = std::max(xi[0], xi[nxi - 1]);
  const double gy0 = std::min(yi[0], yi[nyi - 1]), gy1 = std::max(yi[0], yi[nyi - 1]);
  // A point goes to the first region that accepts it. Points on shared edges pass several tests
  // and would otherwise be counted twice.
  std::vector<char> placed(total, 0);
  f_int front = 0, back = total + 1;  // last used positions (1-based)
  auto store = [&](f_int region, f_int point, bool boundary, const char *fmsg, const char *bmsg) {
    if (placed[point - 1]) return;
    if (boundary) {
      if (back - 1 < 1 || back - 1 <= front) vclassic::fail(bmsg);
      // Interior points fill igp from the front and boundary points from the back, with counts
      // mirrored likewise: with nreg 13, region 1 counts its interior points in ngp[0] and its
      // boundary points in ngp[25]. The reader must walk both ends in the same region order.
      igp[--back - 1] = point;
      ++ngp[2 * nreg - region];
    } else {
      if (front + 1 > total || front + 1 >= back) vclassic::fail(fmsg);
      igp[++front - 1] = point;
      ++ngp[region - 1];
    }
    placed[point - 1] = 1;
  };
  const char *msgA = "Error: interp: internal miscount in Fortran idgrid A";
  const char *msgB = "Error: interp: internal miscount B in Fortran idgrid B";
  const char *msgC = "Error: interp: internal miscount in Fortran idgrid C";
  const char *msgD = "Error: interp: internal miscount in Fortran idgrid D";
  for (f_int t = 1; t <= nt; ++t) {
    const f_int *v = ipt + 3 * (t - 1);
    double tx0 = xd[v[0] - 1], tx1 = tx0, ty0 = yd[v[0] - 1], ty1 = ty0;
    for (int k = 1; k < 3; ++k) {
      tx0 = std::min<double>(tx0, xd[v[k] - 1]);
      tx1 = std::max<double>(tx1, xd[v[k] - 1]);
      ty0 = std::min<double>(ty0, yd[v[k] - 1]);
      ty1 = std::max<double>(ty1, yd[v[k] - 1]);
    }
    for (f_int iy = 1; iy <= nyi; ++iy) {
      const double y = yi[iy - 1];
      if (y < ty0 || y > ty1) continue;
      for (f_int ix = 1; ix <= nxi; ++ix) {
        const double x = xi[ix - 1];
        if (x < tx0 || x > tx1) continue;
        bool outside = false, strict = true;
        for (int k = 0; k < 3 && !outside; ++k) {
          const f_int a = v[k], b = v[(k + 1) % 3];
          // Vertices run counterclockwise, so a negative value on one edge puts the point outside.
          // Zero with no negative means it lies on an edge or vertex.
          const double c = cross(xd[a - 1] - x, yd[a - 1] - y, xd[b - 1] - x, yd[b - 1] - y);
          if (c < 0) outside = true;
          if (c == 0) strict = false;
        }
        if (!outside) store(t, nxi * (iy - 1) + ix, !strict, msgA, msgB);
      }
    }
  }
  for (f_int l = 1; l <= nl; ++l) {
    const f_int a = ipl[3 * (l - 1)], b = ipl[3 * (l - 1) + 1];
    const double x1 = xd[a - 1], y1 = yd[a - 1], x2 = xd[b - 1], y2 = yd[b - 1];
    double bx0 = gx0, bx1 = gx1, by0 = gy0, by1 = gy1;
    // Trims the grid box to where the strip can lie, right of the directed segment. For (0,0) to
    // (3,0) all but the third test apply, leaving x from 0 to 3 and y up to 0.
    if (y2 >= y1) bx0 = std::max(bx0, std::min(x1, x2));
    if (y2 <= y1) bx1 = std::min(bx1, std::max(x1, x2));
    if (x2 <= x1) by0 = std::max(by0, std::min(y1, y2));
    if (x2 >= x1) by1 = std::min(by1, std::max(y1, y2));
    for (f_int iy = 1; iy <= nyi; ++iy) {
      const double y = yi[iy - 1];
      if (y < by0 || y > by1) continue;
      for (f_int ix = 1; ix <= nxi; ++ix) {
        const double x = xi[ix - 1];
        if (x < bx0 || x > bx1) continue;
        const double c = cross(x1 - x, y1 - y, x2 - x, y2 - y);
        const double s1 = (x2 - x1) * (x - x1) + (y2 - y1) * (y - y1);
        const double s2 = (x1 - x2) * (x - x2) + (y1 - y2) * (y - y2);
        // On the outer side, and between the perpendiculars at the two ends. A zero in one of the
        // three marks the strip's edge.
        if (c <= 0 && s1 >= 0 && s2 >= 0)
          store(nt + 2 * l - 1, nxi * (iy - 1) + ix, c == 0 || s1 == 0 || s2 == 0, msgC, msgD);
      }
    }
    // Relies on consecutive segments sharing a vertex: the next one starts at b and ends at q3,
    // and after the last comes the first.
    const f_int l2 = l % nl + 1;
    const f_int q3 = ipl[3 * (l2 - 1) + 1];
    const double x3 = xd[q3 - 1], y3 = yd[q3 - 1];
    bx0 = gx0;
    bx1 = gx1;
    by0 = gy0;
    by1 = gy1;
    if (y1 <= y2 && y2 <= y3) bx0 = std::max(bx0, x2);
    if (y3 <= y2 && y2 <= y1) bx1 = std::min(bx1, x2);
    if (x3 <= x2 && x2 <= x1) by0 = std::max(by0, y2);
    if (x1 <= x2 && x2 <= x3) by1 = std::min(by1, y2);
    for (f_int iy = 1; iy <= nyi; ++iy) {
      const double y = yi[iy - 1];
      if (y < by0 || y > by1) continue;
      for (f_int ix = 1; ix <= nxi; ++ix) {
        const double x = xi[ix - 1];
        if (x < bx0 || x > bx1) continue;
        const double s1 = (x1 - x2) * (x - x2) + (y1 - y2) * (y - y2);
        const double s3 = (x3 - x2) * (x - x2) + (y3 - y2) * (y - y2);
        // Beyond the perpendiculars of both segments at their shared vertex, which is the gap
        // between their strips.
        if (s1 <= 0 && s3 <= 0) store(nt + 2 * l, nxi * (iy - 1) + ix, s1 == 0 || s3 == 0, msgC, msgD);
      }
    }
  }
}

/* Checks what modes 2 and 3 read from an earlier call: counts and indices. */
void check_stored(const f_int *iwk, const layout &L, f_int nout, bool grid) {
  const f_int ndp = L.ndp, nt = iwk[4], nl = iwk[5];
  // These limits keep the later reads inside their blocks: triangles end by 6*ndp, and the
  // 2*(nt+2*nl) grid counts need at most 8*ndp-10 of the 18*ndp work entries.
  if (nt < 1 || nt > 2 * ndp - 5 || nl < 3 || nl > ndp) bad_input();
  for (f_int i = 0; i < 3 * nt; ++i)
    if (iwk[L.ipt() + i] < 1 || iwk[L.ipt() + i] > ndp) bad_input();
  for (f_int l = 0; l < nl; ++l) {
    const f_int *s = iwk + L.ipl() + 3 * l;
    if (s[0] < 1 || s[0] > ndp || s[1] < 1 || s[1] > ndp || s[2] < 1 || s[2] > nt) bad_input();
  }
  for (f_int i = 0; i < L.ncp * ndp; ++i)
    if (iwk[L.ipc() + i] < 1 || iwk[L.ipc() + i] > ndp) bad_input();
  const f_int *tail = iwk + L.tail();
  if (grid) {
    const f_int *ngp = iwk + L.work();
    const f_int nreg = nt + 2 * nl;
    f_int sum = 0;
    for (f_int j = 0; j < 2 * nreg; ++j) {
      if (ngp[j] < 0 || ngp[j] > nout) bad_input();
      sum += ngp[j];
    }
    // The evaluation loops consume igp by these counts from both ends, so a sum above nout would
    // run them past the array.
    if (sum > nout) bad_input();
    for (f_int i = 0; i < nout; ++i)
      if (tail[i] < 1 || tail[i] > nout) bad_input();
  } else {
    for (f_int i = 0; i < nout; ++i) {
      const f_int c = tail[i];
      if (c >= 1 && c <= nt) continue;
      // Accepts a packed code only if it names a segment with itself, or with its successor,
      // wrapping from nl to 1. Codes from nt+1 to ntl name no region.
      const f_int ntl = nt + nl, il1 = c / ntl, il2 = c % ntl;
      if (c <= ntl || il1 < 1 || il1 > nl || !(il2 == il1 || il2 == il1 % nl + 1)) bad_input();
    }
  }
}

/* Triangulation (and, for ncp > 0, neighbours) into the work arrays. */
void setup(f_int *ndp, float *xd, float *yd, f_int ncp, f_int *iwk, float *wk, const layout &L) {
  // Must precede the neighbour search, whose table can cover the scratch at iwp(). The triangle
  // and segment counts land in iwk[4] and iwk[5].
  idtang_(ndp, xd, yd, &iwk[4], iwk + L.ipt(), &iwk[5], iwk + L.ipl(), iwk + L.work(),
          iwk + L.iwp(), wk);
  if (ncp > 0) {
    f_int n = ncp;
    idcldp_(ndp, xd, yd, &n, iwk + L.ipc());
  }
}

}  // namespace

void idbvip_(f_int *md, f_int *ncp, f_int *ndp, float *xd, float *yd, float *zd, f_int *nip,
             float *xi, float *yi, float *zi, f_int *iwk, float *wk) {
  if (*md < 1 || *md > 3 || *ncp < 2 || *ncp >= *ndp || *ndp < 4 || *nip < 1) bad_input();
  // Tested before check_stored, because the layout of every later block depends on ndp and ncp.
  if (*md >= 2 && (*ncp != iwk[0] || *ndp != iwk[1])) bad_input();
  if (*md == 3 && *nip != iwk[2]) bad_input();
  const layout L{*ndp, *ncp};
  if (*md == 1) {
    iwk[0] = *ncp;
    iwk[1] = *ndp;
  } else {
    // Only mode 3 reuses the region codes. Mode 2 passes 0 and so skips them, as it computes new
    // ones for its own points.
    check_stored(iwk, L, *md == 3 ? *nip : 0, false);
  }
  iwk[2] = *nip;
  if (*md == 1) setup(ndp, xd, yd, *ncp, iwk, wk, L);
  const f_int nt = iwk[4], nl = iwk[5];
  f_int *codes = iwk + L.tail();
  if (*md <= 2) {
    idlc_[0] = 0;
    f_int ntv = nt, nlv = nl;
    for (f_int i = 0; i < *nip; ++i)
      idlctn_(ndp, xd, yd, &ntv, iwk + L.ipt(), &nlv, iwk + L.ipl(), &xi[i], &yi[i], &codes[i],
              iwk + L.work(), wk);
  }
  // Runs in every mode, so new zd values take effect with a reused triangulation. It comes after
  // setup and idlctn_ because they are handed the same wk.
  idpdrv_(*ndp, xd, yd, zd, *ncp, iwk + L.ipc(), wk);
  idpi_ = 0;
  for (f_int i = 0; i < *nip; ++i)
    zi[i] = idptip_(xd, yd, zd, nt, iwk + L.ipt(), nl, iwk + L.ipl(), wk, codes[i], xi[i], yi[i], 0);
}

void idsfft_(f_int *md, f_int *ncp, f_int *ndp, float *xd, float *yd, float *zd, f_int *nxi,
             f_int *nyi, float *xi, float *yi, float *zi, f_int *iwk, float *wk, f_int *miss) {
  {
    const s_arg_check check("idsfft");
    check(md, 1, "md");
    // Sizes are held as double, so the products below are not formed in f_int arithmetic.
    const double nc = check.size(ncp, "ncp"), nd = check.size(ndp, "ndp");
    const double nx = check.size(nxi, "nxi"), ny = check.size(nyi, "nyi");
    check(xd, nd, "xd");
    check(yd, nd, "yd");
    check(zd, nd, "zd");
    check(xi, nx, "xi");
    check(yi, ny, "yi");
    check(zi, nx * ny, "zi");
    check(iwk, (nc + 27 > 31 ? nc + 27 : 31) * nd + nx * ny, "iwk");
    check(wk, 5 * nd, "wk");
    check(miss, 1, "miss");
  }
  // ncp 0 selects the linear interpolant. 1 is rejected because a plane through a point needs a
  // pair of neighbours.
  if (*md < 1 || *md > 3 || *ncp < 0 || *ncp == 1 || *ncp >= *ndp || *ndp < 4 || *nxi < 1 ||
      *nyi < 1)
    bad_input();
  if (*md >= 2 && (*ncp != iwk[0] || *ndp != iwk[1])) bad_input();
  if (*md == 3 && (*nxi != iwk[2] || *nyi != iwk[3])) bad_input();
  const layout L{*ndp, *ncp};
  const f_int total = *nxi * *nyi;
  if (*md == 1) {
    iwk[0] = *ncp;
    iwk[1] = *ndp;
  } else {
    check_stored(iwk, L, *md == 3 ? total : 0, *md == 3);
  }
  iwk[2] = *nxi;
  iwk[3] = *nyi;
  if (*md == 1) setup(ndp, xd, yd, *ncp, iwk, wk, L);
  const f_int nt = iwk[4], nl = iwk[5], nreg = nt + 2 * nl;
  f_int *ngp = iwk + L.work(), *igp = iwk + L.tail();
  if (*md <= 2) idgrid_(xd, yd, nt, iwk + L.ipt(), nl, iwk + L.ipl(), *nxi, *nyi, xi, yi, ngp, igp);
  if (*ncp != 0) idpdrv_(*ndp, xd, yd, zd, *ncp, iwk + L.ipc(), wk);
  idpi_ = 0;
  for (f_int i = 0; i < total; ++i) vclassic::set_na(&zi[i]);  // a point no region holds stays NA
  f_int front = 0, back = total;
  const f_int ntl = nt + nl;
  for (f_int j = 1; j <= nreg; ++j) {
    f_int code = j;
    if (j > nt) {
      // Turns the running number into the packed code. With nt 5 and nl 4, j = 8 gives 2 and 2,
      // code 20; j = 9 gives 2 and 3, code 21; j = 13 gives 4 and 5, wrapped to 1, code 37.
      const f_int il1 = (j - nt + 1) / 2;
      f_int il2 = (j - nt + 2) / 2;
      if (il2 > nl) il2 = 1;
      code = il1 * ntl + il2;
    }
    auto value = [&](f_int point) {
      // Undoes the numbering of idgrid_, where x varies fastest: with nxi 4, point 6 is ix 1, iy
      // 1, both 0-based.
      const f_int ix = (point - 1) % *nxi, iy = (point - 1) / *nxi;
      zi[point - 1] = *ncp != 0 ? idptip_(xd, yd, zd, nt, iwk + L.ipt(), nl, iwk + L.ipl(), wk, code,
                                         xi[ix], yi[iy], *miss)
                                : idplin_(xd, yd, zd, nt, iwk + L.ipt(), code, xi[ix], yi[iy]);
    };
    // front and back carry over between regions, so a region must consume its full counts even
    // when its points come out NA.
    for (f_int c = 0; c < ngp[j - 1]; ++c) value(igp[front++]);
    for (f_int c = 0; c < ngp[2 * nreg - j]; ++c) value(igp[--back]);
  }
}
