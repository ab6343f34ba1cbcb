/*
 * stars.cpp — star plots (stars_: one star per observation in a page
 * layout; starsy_: the key star with variable names at the rays) and the
 * projection of a perspective grid point (cordm_).
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/interface/fortran/fortran.h"
#include "core/interface/fortran_util.h"
#include "graphics/grz/grz.h"
#include "graphics/plot/persp.h"

extern "C" {
S_EXPORT void stars_(float *x, const f_int *n, const f_int *p, const f_int *full, const f_int *scale,
                     const float *radii, const char *type, const f_int *labels, const f_int *nlab, const f_int *title,
                     const f_int *m, const f_int *byrow, f_int *nrow, f_int *ncol, f_charlen tlen);
S_EXPORT void starsy_(float *x, const f_int *n, const f_int *p, const f_int *full, const f_int *scale,
                      const char *type, const float *radii, const f_int *labels, const f_int *row, f_charlen tlen);
S_EXPORT void cordm_(const f_int *i, const f_int *j, f_int *ix, f_int *iy, float *px, float *py, const float *z,
                     const f_int *flag, const f_int *ld);
void typlot_(const float *x, const float *y, const f_int *n, const char *type, f_charlen len);
/* Viewing parameters of the perspective plot: eye (ex, ey, ez), half widths hx, hy, the
 * eye's distance D, grid spacings sx, sy, factors v and w, then the device scale and
 * offset in x and in y. */
__attribute__((visibility("default"))) float vars_[14];
}

namespace {
// Prints the line on unit 2 and then aborts through zzabt_. That call must not return, since the
// function is declared noreturn.
[[noreturn]] void fail(const char *line) {
  const f_int unit = 2, n = (f_int)std::strlen(line);
  ptline_(&unit, line, &n, n);
  zzabt_();
}
// Works in place: uscale_ gets each column as both input and output, so the caller's matrix is
// overwritten. Columns are contiguous, n values apart.
void scale_columns(float *x, long n, long p) {
  for (long k = 0; k < p; k++) {
    f_int nn = n;
    uscale_(x + k * n, &nn, x + k * n);
  }
}
}  // namespace

/* One star per observation, pages of nrow x ncol figures. */
void stars_(float *x, const f_int *n, const f_int *p, const f_int *full, const f_int *scale, const float *radii,
            const char *type, const f_int *labels, const f_int *nlab, const f_int *title, const f_int *m,
            const f_int *byrow, f_int *nrow, f_int *ncol, f_charlen tlen) {
  long N = *n, P = *p;
  if (N < 1 || P < 1) return;
  if (*scale) scale_columns(x, N, P);
  // A full star stops one step short of the whole turn, so the last ray does not fall on the
  // first: with P = 4 the span is 4.7124 and the step 1.5708. A half star puts its last ray at 180
  // degrees.
  float span = *full ? (float)(P - 1) * 6.2832f / (float)P : 3.1416f, aspect = *full ? 1.0f : 2.0f;
  long pts = *full ? P + 1 : P;
  setmf_(n, &aspect, m, nrow, ncol, byrow);
  float pch = AM(G_PCH);
  grz::set_usr(-0.01f, 1.01f, -0.01f, 1.01f);
  AM(G_PCH) = 46;
  std::vector<float> X((size_t)P + 1), Y((size_t)P + 1), s((size_t)P), c((size_t)P);
  // The factor 0.5 makes a value of 1 reach from the centre to the edge of the unit square. The
  // max keeps a single variable from dividing by zero.
  for (long k = 0; k < P; k++) {
    float t = (float)k * span / (float)std::max(P - 1, 1L);
    s[(size_t)k] = 0.5f * std::sin(t), c[(size_t)k] = 0.5f * std::cos(t);
  }
  const char *ttl = title ? fort_char(*title) : "";
  long page = 0, i = 0, per = *nrow * *ncol;
  const f_int one = 1;
  while (i < N) {
    // Pages are numbered only when the stars need more than one; otherwise page stays 0 and runhd_
    // leaves the number out.
    if (per < N) page++;
    beginz_();
    f_int pg = page;
    runhd_(ttl, &pg, (f_charlen)std::strlen(ttl));
    for (long f = 0; f < per && i < N; f++, i++) {
      beginz_();
      for (long k = 0; k < P; k++) {
        float v = x[i + k * N];
        // A missing value keeps its slot, so the later vertices stay on their own rays.
        if (grz::missing(v)) X[(size_t)k] = grz::na_real(), Y[(size_t)k] = 0.5f;
        else X[(size_t)k] = 0.5f + v * c[(size_t)k], Y[(size_t)k] = 0.5f + v * s[(size_t)k];
      }
      // Closes the outline; used only for a full star, where pts is P + 1.
      X[(size_t)P] = X[0], Y[(size_t)P] = Y[0];
      float cx = 0.5f, cy = 0.5f;
      if (*radii < 1) {
        pointz_(&cx, &cy, &one);
      } else {
        // With radii 2 the rays run full length, otherwise they stop at the data. A value of 0.6
        // at angle 0 ends at x = 1.0 or 0.8.
        for (long k = 0; k < P; k++) {
          if (grz::missing(x[i + k * N])) continue;
          float ex = *radii == 2 ? 0.5f + c[(size_t)k] : X[(size_t)k], ey = *radii == 2 ? 0.5f + s[(size_t)k] : Y[(size_t)k];
          segmtz_(&cx, &cy, &ex, &ey, &one);
        }
      }
      f_int np = pts;
      typlot_(X.data(), Y.data(), &np, type, tlen);
      // Labels are recycled: with three labels the fourth star takes the first again. The test
      // also keeps the modulo from a zero divisor.
      if (*nlab > 0) {
        const char *lab = fort_char(labels[i % *nlab]);
        const f_int side = 1;
        const float line = 0.75f, at = 0.5f;
        gtextz_(&side, &line, &at, lab, (f_charlen)std::strlen(lab));
      }
    }
  }
  rsetmf_();
  AM(G_PCH) = pch;
}

/* The key star: row `row` of x with the variable names at the rays. */
void starsy_(float *x, const f_int *n, const f_int *p, const f_int *full, const f_int *scale, const char *type,
             const float *radii, const f_int *labels, const f_int *row, f_charlen tlen) {
  long N = *n, P = *p;
  if (N < 1 || P < 1) return;
  if (*scale) scale_columns(x, N, P);
  float span = *full ? (float)(P - 1) * 6.2832f / (float)P : 3.1416f, aspect = *full ? 1.0f : 2.0f;
  float step = span / (float)std::max(P - 1, 1L);
  // Takes a 1-based ray number and returns the width in inches of the longest line of its label.
  auto width = [&](long k) {
    float w;
    f_int mm;
    lenstz_(fort_char(labels[k - 1]), &w, &mm, 511);
    return w;
  };
  // The first ray points right; the two candidates for wl are the rays nearest to pointing left in
  // a full star. P = 5 gives rays 3 and 4, P = 8 gives ray 5 twice.
  float w1 = width(1), wl = std::max(width(P / 2 + 1 <= P ? P / 2 + 1 : P), width((P + 1) / 2 + 1 <= P ? (P + 1) / 2 + 1 : P));
  float pty = AM(G_PTY), mai[4] = {AM(G_MAI), AM(G_MAI + 1), AM(G_MAI + 2), AM(G_MAI + 3)};
  float xpd = AM(G_XPD), srt = AM(G_SRT), adj = AM(G_ADJ), pch = AM(G_PCH);
  if (w1 + wl > AM(G_FIN)) fail("Error: Labels too long for figure");
  arpltz_(&aspect);
  // The left and right margins become exactly the label widths.
  AM(G_MAI + 1) = wl, AM(G_MAI + 3) = w1;
  zzpltz_();
  // Stored directly because set_usr runs zscalz_ next, which covers both changes.
  AM(G_XPD) = 1;
  grz::set_usr(-0.01f, 1.01f, -0.01f, 1.01f);
  AM(G_PCH) = 46;
  beginz_();
  std::vector<float> X((size_t)P + 1), Y((size_t)P + 1);
  long r = *row - 1;
  const f_int one = 1;
  for (long k = 0; k < P; k++) {
    float v = x[r + k * N];
    if (grz::missing(v)) {
      X[(size_t)k] = grz::na_real(), Y[(size_t)k] = 0.5f;
      continue;
    }
    float t = (float)k * step;
    X[(size_t)k] = 0.5f + 0.5f * std::cos(t) * v, Y[(size_t)k] = 0.5f + 0.5f * std::sin(t) * v;
    if (*radii != 0) {
      float cx = 0.5f, cy = 0.5f;
      segmtz_(&cx, &cy, &X[(size_t)k], &Y[(size_t)k], &one);
    }
    float deg = t * 360 / 6.2832f;
    // Labels on the left half are turned by 180 degrees to stay readable and end at the ray's tip:
    // a ray at 135 degrees gets -45 and adjustment 1. textz_ reads the adjustment, so it must be
    // set first.
    if (std::cos(t) < 0) AM(G_SRT) = AM(G_CRT) = deg - 180, AM(G_ADJ) = 1;
    else AM(G_SRT) = AM(G_CRT) = deg, AM(G_ADJ) = 0;
    zcsizz_();
    const char *lab = fort_char(labels[k]);
    textz_(&X[(size_t)k], &Y[(size_t)k], lab, (f_charlen)std::strlen(lab));
  }
  X[(size_t)P] = X[0], Y[(size_t)P] = Y[0];
  f_int np = *full ? P + 1 : P;
  typlot_(X.data(), Y.data(), &np, type, tlen);
  for (int i = 0; i < 4; i++) AM(G_MAI + i) = mai[i];
  zzpltz_();
  char t[2] = {(char)(int)pty, 0};
  spptyz_(t, 1);
  grz::set_xpd(xpd > 0.5f ? 1 : 0);
  AM(G_SRT) = AM(G_CRT) = srt;
  zcsizz_();
  AM(G_ADJ) = adj, AM(G_PCH) = pch;
}

/* Projects grid point (i, j) of z for the perspective plot. */
void cordm_(const f_int *i, const f_int *j, f_int *ix, f_int *iy, float *px, float *py, const float *z,
            const f_int *flag, const f_int *ld) {
  float ex = vars_[0], ey = vars_[1], ez = vars_[2], hx = vars_[3], hy = vars_[4], D = vars_[5];
  float sx = vars_[6], sy = vars_[7], v = vars_[8], w = vars_[9];
  float zz = z[(*i - 1) + (*j - 1) * *ld];
  float gx = (float)(*i - 1) * sx - hx, gy = (float)(*j - 1) * sy - hy;
  // Perspective factor: 1 for points level with the origin as seen from the eye, larger for nearer
  // ones. D = 10 and a dot product of 50 give 2. The dot product must stay below D * D.
  float c = D * D / (D * D - (gx * ex + gy * ey + zz * ez));
  *px = c * w * (gy * ex - gx * ey);
  *py = v * (ez + c * (zz - ez));
  // With a zero flag ix and iy are left untouched.
  if (*flag) {
    *ix = persp::raster(vars_[10] * *px + vars_[11]);
    *iy = persp::raster(vars_[12] * *py + vars_[13]);
  }
}
