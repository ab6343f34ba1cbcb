/*
 * contour.cpp — contour lines of a gridded function by marching squares
 * (cont2z_), the joining of a batch of segments into polylines (zcnctz_),
 * and the pairing of the crossings of a saddle cell (zzspzz_).
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "core/interface/fortran/fortran.h"
#include "graphics/grz/grz.h"

// Traces contour lines cell by cell and draws them in batches. For each level, cont2z_ finds where
// the level crosses the four edges of a grid cell, turns the crossings into one or two segments
// and stores their ends in a stack buffer. When the buffer runs short, and again at the end of the
// level, zcnctz_ has join_segments chain the batch into polylines and draws them. A cell crossed
// on all four edges is ambiguous, and zzspzz_ settles it from the surrounding heights. Batches are
// joined separately, so a long contour can be drawn and labelled in several pieces.
extern "C" S_EXPORT void cont2z_(const float *x, const f_int *nx, const float *y, const f_int *ny, const float *z,
                                 const f_int *ldz, const float *levels, const f_int *nlevels, const float *labcex);
extern "C" S_EXPORT void zcnctz_(const float *level, float *X, float *Y, f_int *n, const float *labcex);
extern "C" S_EXPORT void zzspzz_(const float *level, const float *z, const f_int *i, const f_int *j,
                                 const f_int *nx, const f_int *ldz, const f_int *ny, f_int *pairing);

namespace grz {

/* Joins n/2 segments (points 2k, 2k+1) into polylines within tolerances tx, ty, in the
 * order of the buffer: each polyline grows at both ends from its first segment.  A used
 * segment is marked in its own flag, so segments anywhere on or off the plot take part. */
void join_segments(const float *X, const float *Y, long n, float tx, float ty,
                   const std::function<void(const float *, const float *, long)> &emit) {
  long ns = n / 2;
  std::vector<char> used((size_t)ns, 0);
  // The polyline starts in the middle and can gain at most ns - 1 points, all of which may go to
  // one end. Head then reaches 2 and tail 2 ns + 1, both inside the array.
  std::vector<float> px((size_t)(2 * ns + 4)), py((size_t)(2 * ns + 4));
  auto near = [&](float ax, float ay, float bx, float by) {
    return std::fabs(ax - bx) <= tx && std::fabs(ay - by) <= ty;
  };
  for (long s = 0; s < ns; s++) {
    if (used[(size_t)s] || missing(X[2 * s])) continue;
    used[(size_t)s] = 1;
    long head = ns + 1, tail = ns + 2;  // the polyline is px[head .. tail]
    px[(size_t)head] = X[2 * s], py[(size_t)head] = Y[2 * s];
    px[(size_t)tail] = X[2 * s + 1], py[(size_t)tail] = Y[2 * s + 1];
    for (bool joined = true; joined;) {
      joined = false;
      // Segments before s are already used or missing, so the scan starts after s. It restarts
      // after each join, because the moved end may now meet a segment that was passed over
      // earlier.
      for (long c = s + 1; c < ns; c++) {
        if (used[(size_t)c] || missing(X[2 * c])) continue;
        float Px = X[2 * c], Py = Y[2 * c], Qx = X[2 * c + 1], Qy = Y[2 * c + 1];
        float hx = px[(size_t)head], hy = py[(size_t)head], ex = px[(size_t)tail], ey = py[(size_t)tail];
        // The end that touches the polyline is dropped and the other end is added, so the shared
        // point is stored once. A closed contour ends on a point within tolerance of its first.
        if (near(Px, Py, hx, hy)) {
          --head, px[(size_t)head] = Qx, py[(size_t)head] = Qy;
        } else if (near(Px, Py, ex, ey)) {
          ++tail, px[(size_t)tail] = Qx, py[(size_t)tail] = Qy;
        } else if (near(Qx, Qy, ex, ey)) {
          ++tail, px[(size_t)tail] = Px, py[(size_t)tail] = Py;
        } else if (near(Qx, Qy, hx, hy)) {
          --head, px[(size_t)head] = Px, py[(size_t)head] = Py;
        } else {
          continue;
        }
        used[(size_t)c] = 1;
        joined = true;
        break;
      }
    }
    emit(&px[(size_t)head], &py[(size_t)head], tail - head + 1);
  }
}

}  // namespace grz

/* Joins a batch of segments into polylines, draws and optionally labels them. */
void zcnctz_(const float *level, float *X, float *Y, f_int *n, const float *labcex) {
  float tx = AM(G_RSZ) * 0.1f / AM(G_UIN), ty = AM(G_RSZ + 1) * 0.1f / AM(G_UIN + 1);
  grz::join_segments(X, Y, *n, tx, ty, [&](const float *px, const float *py, long m) {
    f_int k = m;
    linesz_(px, py, &k);
    // The label sits at the middle of the polyline's first segment. A polyline has at least two
    // points, so px[1] exists.
    if (*labcex > 0) {
      float mx = (px[0] + px[1]) / 2, my = (py[0] + py[1]) / 2;
      realz_(&mx, &my, level);
    }
  });
  *n = 1;
}

/* Pairs the crossings of a saddle cell from the heights around it. */
void zzspzz_(const float *level, const float *z, const f_int *ip, const f_int *jp, const f_int *nxp,
             const f_int *ldz, const f_int *nyp, f_int *pairing) {
  long i = *ip, j = *jp, nx = *nxp, ny = *nyp, ld = *ldz;
  float v = *level;
  auto Z = [&](long a, long b) -> float {
    if (a < 1 || a > nx || b < 1 || b > ny) return grz::na_real();  // beyond a grid of two lines
    return z[(a - 1) + (b - 1) * ld];
  };
  float c1 = Z(i, j), c2 = Z(i + 1, j), c3 = Z(i + 1, j + 1), c4 = Z(i, j + 1);
  // A holds the outer neighbours of corners c1 and c3, B those of c2 and c4.
  float A[4] = {Z(i - 1, j), Z(i + 1, j + 2), Z(i + 2, j + 1), Z(i, j - 1)};
  float B[4] = {Z(i - 1, j + 1), Z(i, j + 2), Z(i + 2, j), Z(i + 1, j - 1)};
  // At a border the absent neighbour is replaced by the one of the same set on the opposite side
  // of the cell. With just two grid lines that one is absent too and stays NA.
  if (i == 1) A[0] = Z(i + 2, j + 1), B[0] = Z(i + 2, j);
  if (j + 1 == ny) A[1] = Z(i, j - 1), B[1] = Z(i + 1, j - 1);
  if (i + 1 == nx) A[2] = Z(i - 1, j), B[2] = Z(i - 1, j + 1);
  if (j == 1) A[3] = Z(i + 1, j + 2), B[3] = Z(i, j + 2);
  auto fillset = [](float *s, float *mx, float *mn) {
    int first = -1;
    for (int k = 0; k < 4; k++)
      if (!grz::missing(s[k])) {
        first = k;
        break;
      }
    if (first < 0) return false;
    for (int k = 0; k < 4; k++)
      if (grz::missing(s[k])) s[k] = s[first];
    *mx = *std::max_element(s, s + 4), *mn = *std::min_element(s, s + 4);
    return true;
  };
  float maxA = 0, minA = 0, maxB = 0, minB = 0;
  bool hasA = fillset(A, &maxA, &minA), hasB = fillset(B, &maxB, &minB);
  bool p;
  // Pairing 1 cuts off c2 and c4 and joins c1 to c3 through the cell; 0 does the reverse. With c1
  // = c3 = 2, c2 = c4 = 0, level 1 and every A at 0.5, the high corners can only connect through
  // the cell, so the result is 1.
  if (v < c1) {
    if (!hasA) maxA = c4;
    if (!hasB) minB = c1;
    bool r1 = hasA && v > maxA, r2 = hasB && minB > v;
    if (r1) p = true;
    else if (r2) p = false;
    else p = (std::min(c1, c3) - std::max({c2, c4, maxA})) > (std::min({c1, c3, minB}) - std::max(c2, c4));
  } else {
    if (!hasA) minA = c4;
    if (!hasB) maxB = c1;
    bool r1 = hasA && minA > v, r2 = hasB && v > maxB;
    if (r1) p = true;
    else if (r2) p = false;
    else p = (std::min({c2, c4, minA}) - std::max(c1, c3)) > (std::min(c2, c4) - std::max({c1, c3, maxB}));
  }
  *pairing = p ? 1 : 0;
}

/* Contour lines of z at each level, by marching squares. */
void cont2z_(const float *x, const f_int *nxp, const float *y, const f_int *nyp, const float *z, const f_int *ldz,
             const float *levels, const f_int *nlevels, const float *labcex) {
  long nx = *nxp, ny = *nyp, ld = *ldz;
  bool forced = !(AM(G_XPD) > 0.5f);
  float cex = AM(G_CEX), csc = AM(G_CSC);
  if (nx >= 2 && ny >= 2) {
    // The block is split into h x values and h y values. A cell adds at most 4 points, so a
    // single-cell grid with h = 4 just fits.
    long cap = std::min<long>(8 * (nx - 1) * (ny - 1), 2000), h = cap / 2;
    const f_int mode = 3, one = 1;
    f_int words = cap;
    f_int base = jstkgt_(&words, &mode);
    float *XB = fort_real(base), *YB = XB + h;
    if (forced) grz::set_xpd(1);
    if (*labcex > 0) spcexz_(labcex);
    auto Z = [&](long a, long b) { return z[(a - 1) + (b - 1) * ld]; };
    for (f_int k = 0; k < *nlevels; k++) {
      float v = levels[k];
      f_int n = 0;
      for (long i = 1; i < nx; i++)
        for (long j = 1; j < ny; j++) {
          float c[5] = {Z(i, j), Z(i + 1, j), Z(i + 1, j + 1), Z(i, j + 1), Z(i, j)};
          float f[4];
          int b[4];
          for (int e = 0; e < 4; e++) {
            b[e] = 0;
            if (grz::missing(c[e]) || grz::missing(c[e + 1])) continue;
            float d = c[e + 1] - c[e];
            if (d != 0) {
              float t = (v - c[e]) / d;
              // Both ends count, so a level equal to a corner height marks both edges meeting
              // there. Edges 2 and 3 run backwards, hence 1 - t: f is the weight of the higher
              // grid line. With c3 = 0, c4 = 4 and level 3, t is 0.75 and f is 0.25, a point
              // nearer c4.
              if (t >= 0 && t <= 1) b[e] = 1, f[e] = e < 2 ? t : 1 - t;
            } else if (v == c[e]) {
              b[e] = 1, f[e] = 1;
            }
          }
          int kase = b[0] + 2 * b[1] + 4 * b[2] + 8 * b[3];
          auto point = [&](int e, float *px, float *py) {
            float fe = f[e];
            switch (e) {
              case 0: *px = fe * x[i] + (1 - fe) * x[i - 1], *py = y[j - 1]; break;
              case 1: *px = x[i], *py = fe * y[j] + (1 - fe) * y[j - 1]; break;
              case 2: *px = fe * x[i] + (1 - fe) * x[i - 1], *py = y[j]; break;
              default: *px = x[i - 1], *py = fe * y[j] + (1 - fe) * y[j - 1]; break;
            }
          };
          auto seg = [&](int e1, int e2) {
            point(e1, &XB[n], &YB[n]);
            point(e2, &XB[n + 1], &YB[n + 1]);
            n += 2;
          };
          // Three marked edges mean that the level passes through a corner, so the middle edge
          // repeats a neighbour's point and the two opposite edges are joined. The cases read f
          // for marked edges alone, since it is unset for the others.
          switch (kase) {
            case 3: seg(0, 1); break;
            case 5: case 7: case 13: seg(0, 2); break;
            case 6: seg(1, 2); break;
            case 9: seg(3, 0); break;
            case 10: case 11: case 14: seg(1, 3); break;
            case 12: seg(2, 3); break;
            case 15: {
              f_int pairing, ii = i, jj = j;
              zzspzz_(&v, z, &ii, &jj, nxp, ldz, nyp, &pairing);
              if (pairing) seg(2, 3), seg(0, 1);
              else seg(3, 0), seg(1, 2);
              break;
            }
            default: continue;
          }
          // Flushing above h - 8 leaves room for the next cell. zcnctz_ sets n to 1, so it must be
          // cleared here before more points are stored.
          if (n > h - 8) zcnctz_(&v, XB, YB, &n, labcex), n = 0;
        }
      if (n > 0) zcnctz_(&v, XB, YB, &n, labcex);
    }
    jstkrl_(&one);
  }
  float restore = cex / csc;
  if (*labcex > 0) spcexz_(&restore);
  if (forced && AM(G_XPD) > 0.5f) grz::set_xpd(0);
}
