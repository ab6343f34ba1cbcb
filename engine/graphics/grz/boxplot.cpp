/*
 * boxplot.cpp — box plots: the scale (bxintz_), labels under the boxes
 * (bxlabz_), names beside or under bars (bnamez_) and one box with its
 * whiskers, staples, median and notch (nbxnz_).  Box statistics are seven
 * values: upper extreme, upper hinge, upper notch, median, lower notch,
 * lower hinge, lower extreme.
 */
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/interface/fortran/fortran.h"
#include "core/interface/fortran_util.h"
#include "graphics/grz/grz.h"

extern "C" {
S_EXPORT void bxintz_(const float *stats, const f_int *nbox, const f_int *m);
S_EXPORT void bxlabz_(const f_int *labels, const f_int *n, const f_int *numbered, const float *widths);
S_EXPORT void bnamez_(const void *, const void *, const f_int *n, const f_int *horizontal, const float *at,
                      const float *pos, const f_int *labels);
S_EXPORT void nbxnz_(const float *st, const float *x, const float *h, const float *fill, const f_int *medline,
                     const f_int *medpoint, const float *medlwd, const float *medcol, const float *medpch,
                     const f_int *notch, const float *notchcol, const float *notchangle, const float *notchden,
                     const f_int *polynotch, const float *g, const float *wlty, const float *slty,
                     const float *staple, const float *hook);
}

/* Scales for a box plot: x 0 .. 100, y over all the statistics. */
void bxintz_(const float *stats, const f_int *nbox, const f_int *m) {
  // Without boxes neither axis is touched.
  if (*nbox < 1) return;
  const f_int one = 1, two = 2, scale_only = 2;
  const float zero = 0, hundred = 100;
  stdaxz_(&one, " ", &zero, &hundred, &one, &scale_only, 1);
  float yaxs = AM(G_YAXS);
  // With style 'd' the y axis keeps its present limits; only x has been rescaled.
  if ((int)yaxs == 'd') return;
  float lo, hi;
  rangem_(stats, m, m, nbox, &lo, &hi);
  f_int laby = (f_int)AM(G_LAB + 1);
  // A blank style becomes 'e' for this call. stdaxz_ reads just the first character.
  char style[2] = {(int)yaxs == ' ' ? 'e' : (char)(int)yaxs, 0};
  stdaxz_(&two, style, &lo, &hi, &laby, &scale_only, 1);
  // stdaxz_ writes the style slot, so the caller's style is put back, except for 'x', where the
  // stored result stands.
  if ((int)yaxs != 'x') AM(G_YAXS) = yaxs;
}

/* Box numbers or labels under the boxes. */
void bxlabz_(const f_int *labels, const f_int *n, const f_int *numbered, const float *widths) {
  bool forced = !(AM(G_XPD) > 0.5f);
  if (forced) grz::set_xpd(1);
  float y;
  const f_int side = 1;
  float line = AM(G_MGP + 1);
  zmtouz_(&side, &line, &y);
  for (f_int k = 1; k <= *n; k++) {
    float c, h;
    // A first width that is not positive selects equal boxes through bxxfz_, and the other widths
    // are then not read. Otherwise started is 0 for the first box and 1 afterwards, so boxes are
    // visited in ascending order.
    if (!(widths[0] > 0)) {
      bxxfz_(n, &k, &c, &h);
    } else {
      f_int started = k == 1 ? 0 : 1;
      bxxvz_(n, &k, widths, &started, &c, &h);
    }
    if (*numbered) {
      intz_(&c, &y, &k);
    } else {
      const char *s = fort_char(labels[k - 1]);
      textz_(&c, &y, s, (f_charlen)std::strlen(s));
    }
  }
  if (forced) grz::set_xpd(0);
}

/* Names beside (horizontal) or under bars. */
void bnamez_(const void *, const void *, const f_int *n, const f_int *horizontal, const float *at, const float *pos,
             const f_int *labels) {
  float ex = AM(G_1EM), ey = AM(G_1EM + 1), xpd = AM(G_XPD);
  grz::set_xpd(1);
  for (f_int i = 0; i < *n; i++) {
    const char *s = fort_char(labels[i]);
    f_charlen len = (f_charlen)std::strlen(s);
    if (*horizontal) {
      // Horizontal names end one em left of pos; the others are centred on the bar, two ems below
      // it.
      float px = *pos - ex;
      textrz_(&px, &at[i], s, len);
    } else {
      float py = *pos - 2 * ey;
      textcz_(&at[i], &py, s, len);
    }
  }
  grz::set_xpd(xpd > 0.5f ? 1 : 0);
}

namespace {
// Takes x and y values alternately, so the list needs an even length. It does not close the shape:
// callers repeat the first point at the end.
void poly(std::initializer_list<float> xy) {
  std::vector<float> x, y;
  bool ex = true;
  for (float v : xy) (ex ? x : y).push_back(v), ex = !ex;
  f_int n = (f_int)x.size();
  polyz_(x.data(), y.data(), &n);
}
void line(std::initializer_list<float> xy) {
  std::vector<float> x, y;
  bool ex = true;
  for (float v : xy) (ex ? x : y).push_back(v), ex = !ex;
  f_int n = (f_int)x.size();
  linesz_(x.data(), y.data(), &n);
}
}  // namespace

/* One box with whiskers, staples, median and an optional notch. */
void nbxnz_(const float *st, const float *x, const float *h, const float *fill, const f_int *medline,
            const f_int *medpoint, const float *medlwd, const float *medcol, const float *medpch,
            const f_int *notch, const float *notchcol, const float *notchangle, const float *notchden,
            const f_int *polynotch, const float *gp, const float *wlty, const float *slty, const float *staple,
            const float *hook) {
  float UX = st[0], UH = st[1], UN = st[2], MD = st[3], LN = st[4], LH = st[5], LX = st[6];
  // h is half the box width. g is how far a polygonal notch cuts in from each side at the median:
  // edges 0 and 10 with g = 2 leave a waist from 2 to 8.
  float xl = *x - *h, xr = *x + *h, g = *gp;
  float lty = AM(G_LTY), lwd = AM(G_LWD), col = AM(G_COL), pch = AM(G_PCH);
  bool nt = *notch != 0, pn = *polynotch != 0;
  // 1. the body
  if (fill[0] >= 0) {
    AM(G_COL) = fill[0];
    // One solid body suffices if there is no notch, or a straight one without its own colour or
    // shading. A negative fill[0] skips the body; a nonnegative fill[1] colours the part above the
    // median separately.
    if (!nt || (*notchcol < 0 && *notchden < 0 && !pn)) {
      if (fill[1] >= 0) {
        solbar_(&xl, &xr, &LH, &MD);
        AM(G_COL) = fill[1];
        solbar_(&xl, &xr, &MD, &UH);
      } else {
        solbar_(&xl, &xr, &LH, &UH);
      }
    } else if (*notchcol >= 0 || *notchden >= 0) {
      // The notch band is left empty for step 2 to paint. With hinges 10 and 20 and notch limits
      // 12 and 18, bars cover 10 to 12 and 18 to 20. The tests drop a bar when the notch reaches
      // or passes its hinge.
      if (LN > LH) solbar_(&xl, &xr, &LH, &LN);
      if (fill[1] >= 0) AM(G_COL) = fill[1];
      if (UH > UN) solbar_(&xl, &xr, &UN, &UH);
    } else {
      if (fill[1] >= 0) {
        // The lower half narrows to the waist at the median and the next polygon mirrors it above,
        // so the two colours meet along the median.
        poly({xl, LH, xl, LN, xl + g, MD, xr - g, MD, xr, LN, xr, LH, xl, LH});
        AM(G_COL) = fill[1];
        poly({xl, UH, xl, UN, xl + g, MD, xr - g, MD, xr, UN, xr, UH, xl, UH});
      } else {
        poly({xl, UH, xl, UN, xl + g, MD, xl, LN, xl, LH, xr, LH, xr, LN, xr - g, MD, xr, UN, xr, UH, xl, UH});
      }
    }
    AM(G_COL) = col;
  }
  // 2. the notch
  if (nt) {
    // Shading takes precedence over a solid notch. A nonnegative notchcol then colours the shading
    // lines; otherwise they keep the colour in force.
    if (*notchden > 0) {
      if (*notchcol >= 0) AM(G_COL) = *notchcol;
      if (pn) {
        float px[7] = {xl, xl + g, xl, xr, xr - g, xr, xl}, py[7] = {UN, MD, LN, LN, MD, UN, UN};
        f_int seven = 7;
        // hatch_ is given a spacing rather than a density: 20 lines per unit become 0.05.
        float sp = 1 / *notchden;
        hatch_(px, py, &seven, &sp, notchangle);
      } else {
        const float zero = 0;
        shadez_(notchangle, notchden, &xl, &xr, &LN, &UN, &zero, &zero);
      }
    } else if (*notchcol >= 0) {
      AM(G_COL) = *notchcol;
      if (pn) poly({xl, UN, xl + g, MD, xl, LN, xr, LN, xr - g, MD, xr, UN, xl, UN});
      else solbar_(&xl, &xr, &LN, &UN);
    }
    AM(G_COL) = col;
  }
  // 3. the median
  AM(G_LTY) = 1;
  AM(G_COL) = *medcol;
  const f_int one = 1;
  if (*medpoint) {
    AM(G_PCH) = *medpch;
    pointz_(x, &MD, &one);
    AM(G_PCH) = pch;
  }
  if (*medline) {
    AM(G_LWD) = *medlwd;
    // On a polygonal notch the median line is shortened to the waist, so it does not stick out
    // past the cut-in sides.
    float a = pn && nt ? xl + g : xl, b = pn && nt ? xr - g : xr;
    ytickz_(&MD, &one, &a, &b);
    AM(G_LWD) = lwd;
  }
  // 4. whiskers
  AM(G_COL) = col;
  AM(G_LTY) = *wlty;
  xtickz_(x, &one, &UX, &UH);
  xtickz_(x, &one, &LX, &LH);
  // 5. staples and hooks
  AM(G_LTY) = *slty;
  float s = *staple, o = *hook;
  // s is half the staple width, and zero or less omits hooks as well. Hooks turn back from the
  // staple ends towards the box: an upper extreme of 30 with o = 1 gives strokes from 29 to 30,
  // drawn with line type 1.
  if (s > 0) {
    float a = *x - s, b = *x + s;
    ytickz_(&UX, &one, &a, &b);
    ytickz_(&LX, &one, &a, &b);
    if (o > 0) {
      AM(G_LTY) = 1;
      float u0 = UX - o, l0 = LX + o;
      xtickz_(&a, &one, &u0, &UX);
      xtickz_(&b, &one, &u0, &UX);
      xtickz_(&a, &one, &l0, &LX);
      xtickz_(&b, &one, &l0, &LX);
    }
  }
  // 6. the outline
  AM(G_LTY) = lty;
  // The outline comes last, over fills and shading, in the restored line type. A polygonal notch
  // needs two separate bent sides plus the hinge lines; a straight notch keeps the plain
  // rectangle.
  if (nt && pn) {
    ytickz_(&UH, &one, &xl, &xr);
    ytickz_(&LH, &one, &xl, &xr);
    line({xl, UH, xl, UN, xl + g, MD, xl, LN, xl, LH});
    line({xr, UH, xr, UN, xr - g, MD, xr, LN, xr, LH});
  } else {
    line({xl, UH, xl, LH, xr, LH, xr, UH, xl, UH});
  }
}
