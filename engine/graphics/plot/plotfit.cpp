/*
 * plotfit.cpp — the plot of a fitted two-way table (zplotf_): one line per
 * column and per row effect in rotated coordinates with equal units on both
 * axes, optionally a segment per large residual, labelled lines and the y
 * axis, then a chained call of title.  pltfit_ computes the segments.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/plot/frame.h"

extern "C" {
// Turns a two-way fit into line segments and draws them with labels. pltfit_ fills a segment table
// with column lines first, then row lines, then residuals, and zplotf_ uses the two counts it
// returns to tell these groups apart. zplotf_ checks the components, sizes the table, derives the
// axis ranges from it and evens out the scales before drawing. The order of the table matters to
// the labels too, since they are placed by walking it again in step with the effects. The call
// ends by chaining to title.
S_EXPORT f_int zplotf_(f_int *w);
S_EXPORT void pltfit_(const float *row, const f_int *nrow, const float *col, const f_int *ncol, const float *grand,
                      const float *w, const float *resid, const f_int *ldr, const float *cut, float *seg,
                      const f_int *cap, f_int *nseg, f_int *nlines);
}

using plot::W;

namespace {
plot::Saved plotfit_state;
// Only a NaN differs from itself, so this holds for a NaN of any bit pattern.
bool na(float v) { return v != v; }
}  // namespace

/* Segments of a two-way fit: column lines, row lines, then residuals beyond the cut-off. */
void pltfit_(const float *row, const f_int *nrow, const float *col, const f_int *ncol, const float *grand,
             const float *w, const float *resid, const f_int *ldr, const float *cut, float *seg, const f_int *cap,
             f_int *nseg, f_int *nlines) {
  float rmin, rmax, cmin, cmax;
  narang_(row, nrow, &rmin, &rmax);
  narang_(col, ncol, &cmin, &cmax);
  float g = *grand, wt = *w;
  long k = 0, L = *cap;
  // The table is four columns of length L, holding x1, x2, y1 and y2. Segments beyond the capacity
  // are dropped, so the counts never exceed it.
  auto put = [&](float x1, float x2, float y1, float y2) {
    if (k >= L) return;
    seg[k] = x1, seg[k + L] = x2, seg[k + 2 * L] = y1, seg[k + 3 * L] = y2;
    k++;
  };
  // A cell with effects r and c lies at x = r - c(wr + 1) and y = r + c(wr + 1) + g, so its height
  // is the fitted value g + r + c + wrc. With g = 10, r = 2, c = 3 and w = 0.5 this is x = -4, y =
  // 18. For a fixed c both coordinates are linear in r, so the two extremes of the row effects
  // give the whole line.
  for (f_int j = 0; j < *ncol; j++) {
    float c = col[j];
    if (na(c)) continue;
    float a = c * (wt * rmin + 1), b = c * (wt * rmax + 1);
    put(rmin - a, rmax - b, rmin + a + g, rmax + b + g);
  }
  for (f_int i = 0; i < *nrow; i++) {
    float r = row[i];
    if (na(r)) continue;
    float e = wt * r + 1;
    put(r - e * cmin, r - e * cmax, r + e * cmin + g, r + e * cmax + g);
  }
  *nlines = (f_int)k;
  if (*cut >= 0) {
    for (f_int i = 0; i < *nrow; i++)
      for (f_int j = 0; j < *ncol; j++) {
        float res = resid[i + (long)j * *ldr];
        if (na(res) || na(row[i]) || na(col[j])) continue;
        // The interaction term is taken out of the residual first. With res = 5, r = 2, c = 3 and
        // w = 0.5, d is 5 - 3 = 2, and the segment rises vertically from the fitted value by 2.
        float d = res - row[i] * wt * col[j];
        // Written as a negated comparison so that a NaN difference is skipped as well. The test is
        // strict: d = 2 is drawn for a cut-off of 1 but not for 2.
        if (!(std::fabs(d) > *cut)) continue;
        float h = col[j] * (row[i] * wt + 1);
        float x = row[i] - h, y = row[i] + h + g;
        put(x, x, y, y + d);
      }
  }
  *nseg = (f_int)k;
}

f_int zplotf_(f_int *word) {
  if (*word == 1 || *word == 2) return plot::reentry(*word, plotfit_state);
  plot::Frame f(*word, plotfit_state, {"fit", "w", "c", "rowlab", "collab", "grid", "ylim", "PAR"});
  long e_fit = f.find("fit", true);
  if (!e_fit) return f.error("missing argument fit ");
  f_int p = e_fit, s;
  coehis_(&p, &s);
  f_int dir = W(s + 3);
  auto component = [&](const char *name) { return (long)dirfnd_(&dir, name, 0); };
  long e_row = component("row"), e_col = component("col"), e_grand = component("grand"),
       e_resid = component("resid");
  if (!e_row) return f.error("missing structure row ");
  if (!e_col) return f.error("missing structure col ");
  if (!e_grand) return f.error("missing structure grand ");
  if (!e_resid) return f.error("missing structure resid ");
  auto reals = [&](long e, bool naok) {
    plot::Vec v = f.vec(e, 3, naok);
    return std::vector<float>(v.r(), v.r() + v.n());
  };
  std::vector<float> row = reals(e_row, true), col = reals(e_col, true), resid = reals(e_resid, true);
  float grand = f.real_first(e_grand, 0);
  long e_w = f.find("w", true), e_c = f.find("c", true), e_rowlab = f.find("rowlab", true),
       e_collab = f.find("collab", true), e_grid = f.find("grid", true), e_ylim = f.find("ylim", false);
  float wt = f.real_first(e_w, 0), cut = f.real_first(e_c, -1);
  std::vector<std::string> rowlab, collab;
  auto strings = [&](long e, std::vector<std::string> *out) {
    plot::Vec v = f.vec(e, 5, false);
    for (long i = 0; i < v.n(); i++) out->push_back(v.s(i));
  };
  if (e_rowlab) strings(e_rowlab, &rowlab);
  if (e_collab) strings(e_collab, &collab);
  bool grid = f.int_first(e_grid, 1, 1) != 0;
  std::vector<float> ylim;
  if (e_ylim) ylim = reals(e_ylim, false);
  f.start_par();
  long nr = (long)row.size(), nc = (long)col.size();
  // The residuals are read as a rows-by-columns matrix: it must hold that many values.
  if (cut >= 0 && (long)resid.size() < nr * nc) return f.error("resid must have a value for each row and column");
  if (e_ylim && ylim.size() < 2) return f.error("Bad Ylim");
  // Labels are picked with a modulus on their number, so an empty vector would mean a division by
  // zero.
  if (e_rowlab && rowlab.empty()) return f.error("rowlab has length 0");
  if (e_collab && collab.empty()) return f.error("collab has length 0");
  if (!e_rowlab)
    for (long i = 0; i < nr; i++) rowlab.push_back("Row " + std::to_string(i + 1));
  if (!e_collab)
    for (long j = 0; j < nc; j++) collab.push_back("Col " + std::to_string(j + 1));
  // The largest number of segments possible: 4 rows and 3 columns give 7 lines, and up to 12
  // residuals more when the cut-off is not negative. With this capacity pltfit_ drops nothing.
  f_int cap = (f_int)(nr + nc + (cut >= 0 ? nr * nc : 0)), nseg = 0, nlines = 0;
  std::vector<float> seg((size_t)std::max<f_int>(cap, 1) * 4);
  f_int NR = (f_int)nr, NC = (f_int)nc, ldr = (f_int)std::max<long>(nr, 1);
  if (resid.empty()) resid.push_back(0);
  pltfit_(row.data(), &NR, col.data(), &NC, &grand, &wt, resid.data(), &ldr, &cut, seg.data(), &cap, &nseg,
          &nlines);
  long L = cap;
  auto X1 = [&](long k) { return seg[(size_t)k]; };
  auto X2 = [&](long k) { return seg[(size_t)(k + L)]; };
  auto Y1 = [&](long k) { return seg[(size_t)(k + 2 * L)]; };
  auto Y2 = [&](long k) { return seg[(size_t)(k + 3 * L)]; };
  float ylo, yhi;
  if (e_ylim) ylo = ylim[0], yhi = ylim[1];
  else {
    ylo = INFINITY, yhi = -INFINITY;
    for (long k = 0; k < nseg; k++) ylo = std::min(ylo, Y1(k)), yhi = std::max(yhi, Y1(k));
  }
  float xlo = INFINITY, xhi = -INFINITY;
  for (long k = 0; k < nseg; k++) {
    ylo = std::min(ylo, Y2(k)), yhi = std::max(yhi, Y2(k));
    xlo = std::min({xlo, X1(k), X2(k)}), xhi = std::max({xhi, X1(k), X2(k)});
  }
  // One hundredth of the span is added at both ends: -5 to 15 becomes -5.2 to 15.2.
  float widen = 0.01f * (xhi - xlo);
  xlo -= widen, xhi += widen;
  beginz_();
  const f_int two = 2, draw = 3;
  f_int ly = (f_int)AM(G_LAB + 1);
  stdaxz_(&two, " ", &ylo, &yhi, &ly, &draw, 1);
  AM(G_USR) = xlo, AM(G_USR + 1) = xhi;
  zscalz_();
  // G_UIN is the plot size per user unit on each axis. The axis with the larger value is stretched
  // about its middle until both agree. On a plot 6 wide and 4 high, x from 0 to 10 gives 0.6 and a
  // y span of 20 gives 0.2; x then needs a width of 30 and becomes -10 to 20.
  if (AM(G_UIN) > AM(G_UIN + 1)) {
    float width = AM(G_PIN) / AM(G_UIN + 1), m = (AM(G_USR) + AM(G_USR + 1)) / 2;
    AM(G_USR) = m - width / 2, AM(G_USR + 1) = m + width / 2;
  } else {
    float height = AM(G_PIN + 1) / AM(G_UIN), m = (AM(G_USR + 2) + AM(G_USR + 3)) / 2;
    AM(G_USR + 2) = m - height / 2, AM(G_USR + 3) = m + height / 2;
  }
  // The scales follow from the user range, so they are computed again after it changed; the
  // segments and the character sizes read below depend on them.
  zscalz_();
  float lty0 = AM(G_LTY), col0 = AM(G_COL);
  bool residuals = nseg > nlines;
  auto draw_segments = [&](long from, long to) {
    for (long k = from; k < to; k++) {
      float a = X1(k), b = Y1(k), c = X2(k), d = Y2(k);
      const f_int one = 1;
      segmtz_(&a, &b, &c, &d, &one);
    }
  };
  // With residuals present the fit lines use line type 2, and the residuals the caller's line type
  // in colour 2. Both parameters are back at their old values afterwards.
  if (residuals) AM(G_LTY) = 2;
  if (grid && nlines > 0) draw_segments(0, nlines);
  if (residuals) {
    AM(G_LTY) = lty0;
    AM(G_COL) = 2;
    draw_segments(nlines, nseg);
    AM(G_COL) = col0;
  }
  float xpd0 = AM(G_XPD), cw = AM(G_CXY), ch = AM(G_CXY + 1);
  grz::set_xpd(1);
  long k = 0;
  auto label = [&](const std::string &s, float x, float y) {
    if (!s.empty()) textlz_(&x, &y, s.c_str(), (f_charlen)s.size());
  };
  for (long j = 0; j < nc; j++) {
    if (na(col[(size_t)j])) continue;
    // A column label goes to the upper end of its line, half a character above it; a row label
    // goes to the right-hand end, half a character below.
    bool second = Y2(k) >= Y1(k);
    float x = second ? X2(k) : X1(k), y = second ? Y2(k) : Y1(k);
    label(collab[(size_t)j % collab.size()], x + cw, y + ch / 2);
    k++;
  }
  for (long i = 0; i < nr; i++) {
    if (na(row[(size_t)i])) continue;
    bool second = X2(k) >= X1(k);
    float x = second ? X2(k) : X1(k), y = second ? Y2(k) : Y1(k);
    label(rowlab[(size_t)i % rowlab.size()], x + cw, y - ch / 2);
    k++;
  }
  grz::set_xpd(xpd0 > 0.5f ? 1 : 0);
  return f.chain("title");
}
