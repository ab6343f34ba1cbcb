/*
 * barplot.cpp — bar charts (zbarpl_): one bar per column of a matrix of
 * heights, stacked or side by side, vertical or horizontal, filled, hatched
 * or outlined, with names, a legend and the value axis; chains to title,
 * which returns the bar centres.  barset_ lays the bars out and finds the
 * value range; bardrw_ draws the outlines.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/interface/fortran_util.h"
#include "graphics/plot/frame.h"

extern "C" {
// Draws a bar chart and passes the bar centres on to title, which returns them. The entry reads
// its arguments from three directories, brings the heights into a matrix, and has barset_ compute
// the layout before any axis can be set up, since the axis limits come from it. Fills are drawn
// first, outlines over them, then legend, names and axes. The layout step can overwrite the
// heights with running sums, and the drawing steps use these as the edges of the components.
// Horizontal charts use the same layout, with the two coordinates exchanged at drawing time.
S_EXPORT f_int zbarpl_(f_int *w);
S_EXPORT void barset_(float *heights, const f_int *NC, const f_int *NB, const f_int *G, const float *space,
                      const f_int *nspace, const float *width, const f_int *nwidth, float *s, float *w, float *lo,
                      float *hi, float *x0, float *x1, float *m, const float *start, float *centres,
                      const f_int *blocks);
S_EXPORT void bardrw_(const float *heights, const f_int *NC, const f_int *NB, const float *s, const float *w,
                      const float *x0, const float *x1, const float *m, const f_int *inside, const f_int *horiz);
S_EXPORT void legndz_(const f_int *n, const float *angle, const float *density, const float *colour,
                      const float *fill, const float *lty, const float *lwd, const float *symbol, const char *chars,
                      const f_int *labels, const float *x, const float *y, const f_int *nxy, const f_int *columns,
                      const float *background, f_charlen clen);
S_EXPORT void bnamez_(const void *, const void *, const f_int *n, const f_int *horizontal, const float *at,
                      const float *pos, const f_int *labels);
}

using plot::W;

namespace {

// Holds the state that plot::reentry needs when zbarpl_ is called again with *w of 1 or 2.
plot::Saved barplot_state;

/* A line between two value positions along or across the bars, exchanged when horizontal. */
void edge(float a, float v1, float v2, bool horiz) {
  // a is the place along the row of bars and v1, v2 are values. Passing the opposite of the
  // chart's direction therefore gives a line along the row, which is how the baseline is drawn.
  float x[2] = {a, a}, y[2] = {v1, v2};
  const f_int two = 2;
  if (horiz) linesz_(y, x, &two);
  else linesz_(x, y, &two);
}

/* The component directory of a structure argument. */
long structure_dir(long e) {
  f_int p = e, r;
  coehis_(&p, &r);
  return W(r + 3);
}

}  // namespace

/* Bar spaces, widths, centres and the value range; with blocks the heights become running sums. */
void barset_(float *heights, const f_int *NC, const f_int *NB, const f_int *G, const float *space,
             const f_int *nspace, const float *width, const f_int *nwidth, float *s, float *w, float *lo, float *hi,
             float *x0, float *x1, float *m, const float *start, float *centres, const f_int *blocks) {
  const f_int nb = *NB, nc = *NC;
  for (f_int i = 0; i < nb; i++) {
    // With two spaces and grouped bars, the first bar of each group takes the second space and the
    // others the first. For G = 2 and spaces 0, 1, the bars get 1, 0, 1, 0.
    if (*nspace == 2 && *G > 1) s[i] = i % *G == 0 ? space[1] : space[0];
    else s[i] = space[i % std::max<f_int>(1, *nspace)];
    w[i] = width[i % std::max<f_int>(1, *nwidth)];
  }
  float sum = 0;
  for (f_int i = 0; i < nb; i++) sum += w[i];
  *m = nb > 0 ? sum / (float)nb : 1;
  float p = *start;
  for (f_int i = 0; i < nb; i++) {
    // Spaces are multiples of the mean width, widths are absolute. Two bars of width 1 with space
    // 0.2 end at 1.2 and 2.4 and have centres 0.7 and 1.9; x1 adds one more space and becomes 2.6.
    p = p + s[i] * *m + w[i];
    centres[i] = p - w[i] / 2;
  }
  *x0 = *start;
  *x1 = p + (nb > 0 ? s[0] : 0) * *m;
  if (*blocks) {
    for (f_int j = 0; j < nb; j++) {
      // Positive and negative components pile up separately, away from zero on either side: 3, -2,
      // 4 becomes 3, -2, 7. The heights are overwritten, so running this twice on the same array
      // would add them up again.
      float pos = 0, neg = 0;
      for (f_int i = 0; i < nc; i++) {
        float &h = heights[j * nc + i];
        if (h >= 0) h = pos += h;
        else h = neg += h;
      }
    }
  }
  *lo = 0, *hi = 0;
  // The search starts from 0 on both sides, so the range contains the baseline even when all
  // heights have the same sign.
  for (f_int i = 0; i < nb * nc; i++) *lo = std::min(*lo, heights[i]), *hi = std::max(*hi, heights[i]);
}

/* The baseline, the division lines of the components and the edges of each bar. */
void bardrw_(const float *heights, const f_int *NC, const f_int *NB, const float *s, const float *w, const float *x0,
             const float *x1, const float *m, const f_int *inside, const f_int *horiz) {
  const f_int nb = *NB, nc = *NC;
  const bool hz = *horiz != 0;
  edge(0, *x0, *x1, !hz);  // the line at value 0
  auto range = [&](f_int i, float *a, float *b) {
    *a = 0, *b = 0;
    for (f_int r = 0; r < nc; r++) *a = std::min(*a, heights[i * nc + r]), *b = std::max(*b, heights[i * nc + r]);
  };
  float prev_r = *x0, plo = 0, phi = 0;
  for (f_int i = 0; i < nb; i++) {
    // Repeats the layout of barset_, so s, w, x0 and m must be the values it produced; otherwise
    // the outlines miss the fills and the centres.
    float L = prev_r + s[i] * *m, R = L + w[i];
    const f_int one = 1;
    // One line across the bar at each component's height. After the summing in barset_ these are
    // the divisions of the stack and its outer end.
    for (f_int r = 0; r < nc; r++) {
      float h = heights[i * nc + r];
      if (hz) xtickz_(&h, &one, &L, &R);
      else ytickz_(&h, &one, &L, &R);
    }
    float lo, hi;
    range(i, &lo, &hi);
    bool touches = s[i] == 0 && i > 0;
    // A bar with no space before it shares its left edge with the previous bar. With inside set,
    // the edge spans both bars; without it, only the stretch where they differ is drawn. For bars
    // of height 5 and then 3, that is 0 to 5 against 3 to 5.
    if (*inside || !touches) {
      float a = lo, b = hi;
      if (touches) a = std::min(a, plo), b = std::max(b, phi);
      edge(L, a, b, hz);
    } else {
      if (phi != hi) edge(L, std::min(phi, hi), std::max(phi, hi), hz);
      if (plo != lo) edge(L, std::min(plo, lo), std::max(plo, lo), hz);
    }
    bool next_touches = i + 1 < nb && s[i + 1] == 0;
    // The right edge is left to the next bar when the two touch, so that a shared edge is not
    // drawn twice.
    if (!next_touches) edge(R, lo, hi, hz);
    prev_r = R, plo = lo, phi = hi;
  }
}

/* The bar chart; a chained call of title returns the centres. */
f_int zbarpl_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, barplot_state);
  plot::Frame f(*w, barplot_state,
                {"height", "optargs", "style", "PAR", "width", "names", "legend", "space", "inside", "beside",
                 "horiz", "angle", "density", "col", "blocks", "histo", "axes", "erase", "xlim", "ylim"});
  // f.find searches the directory in f.d. It is pointed at optargs and then at style to read their
  // components, and this value brings it back to the call's own arguments.
  const long args = f.d;
  long e_height = f.find("height", true);
  if (!e_height) return f.error("missing argument height ");
  long e_opt = f.find("optargs", true);
  if (!e_opt) return f.error("missing argument optargs ");
  long e_style = f.find("style", true);
  if (!e_style) return f.error("missing argument style ");
  f.start_par();
  auto reals = [&](long e, std::vector<float> dflt) {
    if (!e) return dflt;
    plot::Vec v = f.vec(e, 3, false);
    return std::vector<float>(v.r(), v.r() + v.n());
  };
  f_int od = (f_int)structure_dir(e_opt);
  f.d = cpdir_(&od);
  std::vector<float> width = reals(f.find("width", true), {1});
  long e_names = f.find("names", true), e_legend = f.find("legend", true);
  plot::Vec names = f.vec(e_names, 5, false), legend = f.vec(e_legend, 5, false);
  f_int sd = (f_int)structure_dir(e_style);
  f.d = cpdir_(&sd);
  std::vector<float> space = reals(f.find("space", true), {0.2f});
  auto logical = [&](const char *kw, bool dflt) { return f.int_first(f.find(kw, true), 1, dflt) != 0; };
  bool inside = logical("inside", true), beside = logical("beside", false), horiz = logical("horiz", false);
  std::vector<float> angle = reals(f.find("angle", true), {45}), density = reals(f.find("density", true), {5});
  std::vector<float> col = reals(f.find("col", true), {0});
  bool blocks = logical("blocks", true), histo = logical("histo", false), axes = logical("axes", true);
  bool erase = logical("erase", true);
  // The limits, the appended centres and the chained call all refer to the call's own arguments,
  // so f.d has to be restored before them.
  f.d = args;
  if (width.empty() || space.empty() || angle.empty() || density.empty() || col.empty())
    return f.error("width, space, angle, density and col need at least one value");
  float start = 0;
  if (histo) {
    if (width.size() < 2) return f.error("width needs at least two break points");
    // For a histogram, width holds break points: 0, 10, 15 gives a start of 0 and widths 10 and 5.
    // With no space between bars, the centres are 5 and 12.5.
    start = width[0];
    std::vector<float> d;
    for (size_t i = 1; i < width.size(); i++) d.push_back(width[i] - width[i - 1]);
    width = d;
  }
  // The heights as a matrix: a "Dim" of two values gives rows and columns, anything else one row.
  plot::Vec hv = f.vec(e_height, 3, false);
  std::vector<float> heights(hv.r(), hv.r() + hv.n());
  long r = 1, c = (long)heights.size();
  if (W(e_height + 1) == 6) {
    f_int dir = W(e_height + 3);
    long de = dirfnd_(&dir, "Dim", 3);
    if (de) {
      plot::Vec dv = f.vec(de, 2, false);
      if (dv.n() == 2) r = dv.w()[0], c = dv.w()[1];
    }
  }
  // The loops below index the heights by rows and columns, so the product has to match the number
  // of values.
  if (r * c != (long)heights.size()) return f.error("height has the wrong number of values for its Dim");
  // Side by side, every cell becomes a bar of one component and G is the group size. A 2 by 3
  // matrix gives 6 bars in groups of 2; stacked, it gives 3 bars of 2 components.
  f_int NB = beside ? r * c : c, NC = beside ? 1 : r, G = beside ? r : 1;
  const long total = (long)NB * NC;
  std::vector<float> den((size_t)total), clr((size_t)total), lclr((size_t)total), ang((size_t)total);
  bool all_filled = true, all_solid = true;
  for (long i = 0; i < total; i++) {
    den[(size_t)i] = density[(size_t)i % density.size()];
    clr[(size_t)i] = col[(size_t)i % col.size()];
    ang[(size_t)i] = angle[(size_t)i % angle.size()];
    if (clr[(size_t)i] == 0 || den[(size_t)i] > 0) all_solid = false;
    // Colour 0 or density -1 means the component is not filled. Both are reduced to density -1,
    // the mark tested from here on, and the component takes the current colour in the legend. With
    // the default col of 0, the chart is outlines only.
    if (clr[(size_t)i] == 0 || den[(size_t)i] == -1) {
      all_filled = false;
      den[(size_t)i] = -1;
      lclr[(size_t)i] = AM(G_COL);
    } else {
      lclr[(size_t)i] = clr[(size_t)i];
    }
  }
  bool some_filled = false;
  for (long i = 0; i < total; i++) some_filled = some_filled || den[(size_t)i] != -1;
  // Must precede the copy of NB labels near the end, which relies on this count.
  if (e_names && names.n() != NB) return f.error("Wrong number of bar names");
  // The legend takes the first legend.n() entries of the fill arrays, so it cannot be longer than
  // they are.
  if (some_filled && e_legend && legend.n() > total) return f.error("More legends than bar components");
  std::vector<float> s((size_t)NB), wd((size_t)NB), centres((size_t)NB);
  float lo, hi, x0, x1, m;
  f_int nspace = (f_int)space.size(), nwidth = (f_int)width.size(), blk = blocks;
  barset_(heights.data(), &NC, &NB, &G, space.data(), &nspace, width.data(), &nwidth, s.data(), wd.data(), &lo, &hi,
          &x0, &x1, &m, &start, centres.data(), &blk);
  float xr[2] = {x0, x1}, yr[2] = {lo, hi};
  // The layout is in terms of bars and values; a horizontal chart has its values on x. The swap
  // comes before xlim and ylim are applied, so those refer to the axes as seen on the plot.
  if (horiz) std::swap(xr, yr);
  long e_xlim = f.find("xlim", false), e_ylim = f.find("ylim", false);
  if (e_xlim) {
    plot::Vec v = f.vec(e_xlim, 3, false);
    if (v.n() < 2) return f.error("Bad Xlim");
    xr[0] = v.r()[0], xr[1] = v.r()[1];
  }
  if (e_ylim) {
    plot::Vec v = f.vec(e_ylim, 3, false);
    if (v.n() < 2) return f.error("Bad Ylim");
    yr[0] = v.r()[0], yr[1] = v.r()[1];
  }
  beginz_();
  const f_int one = 1, two = 2, mode = 2;
  f_int lx = (f_int)AM(G_LAB), ly = (f_int)AM(G_LAB + 1);
  stdaxz_(&one, " ", &xr[0], &xr[1], &lx, &mode, 1);
  stdaxz_(&two, " ", &yr[0], &yr[1], &ly, &mode, 1);
  beginz_();
  f_int hz = horiz, ins = inside;
  if (some_filled) {
    bhtchz_(heights.data(), &NC, &NB, centres.data(), wd.data(), &hz, nullptr, clr.data(), ang.data(), den.data());
    edge(0, x0, x1, !horiz);
  }
  // Outlines are left out only when every component is filled and solid; they come after the fills
  // so as not to be covered.
  if (!(all_filled && all_solid)) bardrw_(heights.data(), &NC, &NB, s.data(), wd.data(), &x0, &x1, &m, &ins, &hz);
  // A solid histogram has no outlines to separate its touching bars, so its edges are drawn in
  // colour 0 with line width 2. Colour and width are put back afterwards.
  if (erase && histo && all_filled && all_solid) {
    float c0 = AM(G_COL), w0 = AM(G_LWD);
    AM(G_COL) = 0, AM(G_LWD) = 2;
    bardrw_(heights.data(), &NC, &NB, s.data(), wd.data(), &x0, &x1, &m, &ins, &hz);
    AM(G_COL) = c0, AM(G_LWD) = w0;
  }
  if (some_filled && e_legend && legend.n() > 0) {
    f_int nl = (f_int)legend.n();
    std::vector<float> A(ang.begin(), ang.begin() + nl), D(den.begin(), den.begin() + nl),
        L(lclr.begin(), lclr.begin() + nl), C(clr.begin(), clr.begin() + nl);
    std::vector<f_int> labels(legend.w(), legend.w() + nl);
    // In a vertical stack the first component is at the bottom, so the rows are reversed to put it
    // last in the legend. All five arrays have to be reversed together.
    if (!horiz) {
      std::reverse(A.begin(), A.end()), std::reverse(D.begin(), D.end());
      std::reverse(L.begin(), L.end()), std::reverse(C.begin(), C.end());
      std::reverse(labels.begin(), labels.end());
    }
    std::vector<float> lty((size_t)nl, 0), lwd((size_t)nl, -1), mark((size_t)nl, -1);
    float u1 = AM(G_USR), u2 = AM(G_USR + 1), u4 = AM(G_USR + 3);
    // The legend is anchored 30 percent of the plot width in from the right and at the top: limits
    // 0 to 10 give x = 7.
    float lxp = u2 - 0.3f * (u2 - u1), background = 0;
    f_int nxy = 1, columns = 1;
    legndz_(&nl, A.data(), D.data(), L.data(), C.data(), lty.data(), lwd.data(), mark.data(), "", labels.data(),
            &lxp, &u4, &nxy, &columns, &background, 0);
  }
  if (e_names) {
    std::vector<f_int> labels(names.w(), names.w() + NB);
    // Names are placed at the low end of the values, but not below the axis limit when that cuts
    // the bars short.
    float pos = horiz ? std::max(lo, AM(G_USR)) : std::max(lo, AM(G_USR + 2));
    bnamez_(nullptr, nullptr, &NB, &hz, centres.data(), &pos, labels.data());
  }
  if (axes) {
    float tck = AM(G_TCK);
    // The tick length is forced negative for these axes whatever its sign was, and then restored.
    AM(G_TCK) = -std::fabs(tck);
    const f_int side_pos = horiz ? 2 : 1, side_val = horiz ? 1 : 2;
    // Only a histogram has a numeric scale along the bars; other charts get just the value axis.
    if (histo) saxisz_(&side_pos, &one, &one);
    saxisz_(&side_val, &one, &one);
    AM(G_TCK) = tck;
  }
  f.append(plot::real_vector(centres.data(), NB), "center");
  return f.chain("title");
}
