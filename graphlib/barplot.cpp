/*
 * barplot.cpp — bar plots: one bar per column of a height matrix with its
 * rows stacked, or every cell side by side in groups; vertical or
 * horizontal, shaded per component, outlined like a histogram, named and
 * explained by a legend.  The entry returns the bar midpoints.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtins/attributes.h"
#include "core/evaluator/errors.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"
#include "graphlib/grzlib.h"

using namespace gr;

GRZ_EXPORT s_object *S_title(s_object *call, s_object *args, s_evaluator *ev);
long get_single_col_mode(void);
void setcolor_fromrgb(int64_t *values, long i, long n);

// Writes n colour indices, each one the colour number plus 1, starting again at the first colour
// when n exceeds the length of col. The RGBA parts are looked up as well but dropped. A null or
// empty col, or n of 0, is an error, which also keeps the modulo below from dividing by zero.
GRZ_EXPORT void get_index_colors(s_object *col, float *out, long n) {
  if (!col || n == 0 || col->length == 0) S_error("get_index_colors(): internal error: 0 colors to process");
  s_object *x = coevec(col, S_MODE_ANY, 1, 0, S_evaluator);
  for (long i = 0; i < n; i++) {
    char b[128];
    convert_scol_to_name(x, i % x->length, b, sizeof b);
    long num, r, g, bl, a;
    getColorNumberAndRGBAvalues(b, &num, &r, &g, &bl, &a);
    out[i] = (float)(num + 1);
  }
}

GRZ_EXPORT void grz_rever_float(float *x, long n) {
  if (n >= 2) std::reverse(x, x + n);
}
GRZ_EXPORT void grz_rever_long(long *x, long n) {
  if (n >= 2) std::reverse(x, x + n);
}

// Turns spaces and widths into bar positions, and raw heights into stack levels, overwriting h.
// The drawing routines expect h in this form, so it runs before them. It divides by nbars and
// takes remainders by nspace, nwidth and ngroup, so none of these may be zero; S_barplot checks
// for empty plots and empty widths first.
GRZ_EXPORT void grz_barset(float *h, long nstack, long nbars, long ngroup, const float *space, long nspace, const float *width,
                long nwidth, float *sp, float *wd, float *hmin, float *hmax, float *pmin, float *pmax, float *meanw,
                float *mid, long blocks, float origin) {
  for (long i = 0; i < nbars; i++) {
    // With two spaces and real groups, space[1] goes before each group and space[0] between its
    // members: ngroup 3 and spaces {0, 1} give 1, 0, 0, 1, 0, 0. Otherwise the spaces are simply
    // recycled over the bars.
    if (nspace == 2 && ngroup > 1) sp[i] = i % ngroup == 0 ? space[1] : space[0];
    else sp[i] = space[i % nspace];
    wd[i] = width[i % nwidth];
  }
  double sum = 0;
  for (long i = 0; i < nbars; i++) sum += wd[i];
  *meanw = (float)(sum / (double)nbars);
  *pmin = origin;
  float x = origin;
  for (long i = 0; i < nbars; i++) {
    // Spaces count in mean bar widths, not user units. With widths 1, spaces 0.2 and origin 0, x
    // becomes 1.2 and then 2.4, the right edges, so the midpoints are 0.7 and 1.9. The upper limit
    // adds one more gap, giving 2.6 for two bars.
    x += *meanw * sp[i] + wd[i];
    mid[i] = x - wd[i] * 0.5f;
  }
  *pmax = x + *meanw * sp[0];
  if (blocks)
    for (long b = 0; b < nbars; b++) {
      // Positive and negative cells stack separately, away from zero on either side: 2, -1, 3, -4
      // becomes 2, -1, 5, -5. A missing cell fails both comparisons, so it stays missing and
      // leaves the running sums alone.
      float pos = 0, neg = 0;
      for (long j = 0; j < nstack; j++) {
        float &v = h[b * nstack + j];
        if (v >= 0) v = pos += v;
        else if (v < 0) v = neg += v;
      }
    }
  grz_rangem(h, nstack * nbars, nstack * nbars, 1, hmin, hmax);
  // Bars start at zero, so a range lying wholly on one side is stretched to include it: 3 to 8
  // becomes 0 to 8, and -8 to -3 becomes -8 to 0.
  if (*hmin > 0 && *hmax > 0) *hmin = 0;
  if (*hmin < 0 && *hmax < 0) *hmax = 0;
}

// Shades the cells one by one, using the stack levels from grz_barset: each piece runs from the
// previous level of the same sign to its own. It reads the user coordinates, so the plot must
// already be set up. Colours recycle over ncol, while angle and density need one entry for every
// cell.
GRZ_EXPORT void grz_bhtchz(const float *h, long nstack, long nbars, const float *mid, const float *wd, long horiz,
                int64_t *rgba, long ncol, const float *angle, const float *density) {
  kept_colour kc;
  kc.keep();
  float u[4];
  get_usr(&u[0], &u[1], &u[2], &u[3]);
  float lo = horiz ? std::min(u[0], u[1]) : std::min(u[2], u[3]);
  float hi = horiz ? std::max(u[0], u[1]) : std::max(u[2], u[3]);
  long k = 0;
  for (long b = 0; b < nbars; b++) {
    float xl = mid[b] - wd[b] / 2, xr = mid[b] + wd[b] / 2, pos = 0, neg = 0;
    // k advances in the loop header, so a cell skipped by continue still uses up its colour, angle
    // and density, and later cells keep their own.
    for (long j = 0; j < nstack; j++, k++) {
      float v = h[b * nstack + j], s0, s1;
      // For levels 2, -1, 5 the pieces are 0 to 2, -1 to 0 and 2 to 5: a negative piece hangs
      // below neg, a positive one stands on pos.
      if (v < 0) s0 = v, s1 = neg;
      else if (v > 0) s0 = pos, s1 = v;
      else continue; /* zero, or missing */
      // A zero cell on top of a stack repeats the level beneath it and has no extent, so nothing
      // is drawn for it.
      if (s0 != s1) {
        setcolor_fromrgb(rgba, k % ncol, ncol);
        // The density selects the style: above 0 hatches, exactly 0 fills solid, and a negative or
        // missing value leaves the piece unshaded.
        float d = density[k];
        if (d > 0) {
          if (horiz) grz_shadez(angle[k], d, s0, s1, xl, xr, 0, 0);
          else grz_shadez(angle[k], d, xl, xr, s0, s1, 0, 0);
        } else if (d == 0) {
          // A solid piece is cut to the plot limits in the height direction, and dropped if
          // nothing remains, as when ylim excludes it. lo and hi were ordered beforehand, so this
          // also works on a reversed axis.
          float c0 = std::max(s0, lo), c1 = std::min(s1, hi);
          if (c0 < c1) {
            if (horiz) grz_solbar(c0, c1, xl, xr);
            else grz_solbar(xl, xr, c0, c1);
          }
        }
      }
      if (v < 0) neg = v;
      if (v > 0) pos = v;
    }
  }
  kc.put_back();
}

namespace {
/* A line from (p1, h1) to (p2, h2) in position-height coordinates. */
void pline(float p1, float h1, float p2, float h2, long horiz) {
  // Callers give position first and height second in both orientations; swapping the arrays here
  // is all a horizontal plot needs.
  float x[2] = {p1, p2}, y[2] = {h1, h2};
  if (horiz) grz_linesz(y, x, 2);
  else grz_linesz(x, y, 2);
}
}  // namespace

// Draws the outlines: a line at each component level, the base and the sides. Edges are worked out
// again from pmin, sp and wd with the same sum as in grz_barset, so these must be the values that
// routine returned. Sides shared by touching bars are drawn once, by the bar on the right.
void grz_bardrw(const float *h, long nstack, long nbars, const float *sp, const float *wd, float pmin, float pmax,
                float meanw, long inside, long horiz, long histo) {
  kept_colour kc;
  kc.keep();
  float x = pmin, plo = 0, phi = 0;
  for (long i = 0; i < nbars; i++) {
    float x1 = x + meanw * sp[i], x2 = x1 + wd[i];
    const float *v = h + i * nstack;
    // h is const here, so the tick routines get a scratch copy through their non-const pointer.
    std::vector<float> vv(v, v + nstack);
    if (horiz) grz_xtickz(vv.data(), nstack, x1, x2);
    else grz_ytickz(vv.data(), nstack, x1, x2);
    // Starting both extremes at 0 makes the sides reach the baseline, and a bar whose cells are
    // all missing shrinks to a flat line there.
    float lo = 0, hi = 0;
    for (long j = 0; j < nstack; j++)
      if (!isna_f(v[j])) lo = std::min(lo, v[j]), hi = std::max(hi, v[j]);
    pline(x1, 0, x2, 0, horiz);
    // Without inside lines, touching bars show only the step between their tops and between their
    // bottoms: heights 3 and 5 give a line from 3 to 5.
    if (!inside && sp[i] == 0 && i > 0) {
      pline(x1, phi, x1, hi, horiz);
      pline(x1, plo, x1, lo, horiz);
    } else {
      float a = lo, b = hi;
      // With inside lines a shared side must cover the taller neighbour too, so heights 5 and 3
      // give a line from 0 to 5 at the common edge.
      if (sp[i] == 0) a = std::min(lo, plo), b = std::max(hi, phi);
      pline(x1, a, x1, b, horiz);
    }
    // The right side is left to the next bar when that one touches. Testing for the last bar first
    // keeps sp[i + 1] within the array.
    if (i == nbars - 1 || sp[i + 1] != 0) pline(x2, hi, x2, lo, horiz);
    plo = lo, phi = hi, x = x2;
  }
  // The baseline across the whole plot goes with the x axis setting and is left out for
  // histograms. It takes the foreground colour unless the device is in single colour mode.
  if (get_xaxt() != 'n') {
    if (!get_single_col_mode()) {
      long r, g, b, a;
      get_rgba_group(G_COLFG, &r, &g, &b, &a);
      set_col_from_rgb(getColor(a, r, g, b));
    }
    if (!histo) pline(pmin, 0, pmax, 0, horiz);
  }
  kc.put_back();
}

// Writes one name at each midpoint, offset from level by one em width for horizontal bars or two
// em heights for vertical ones. xpd is switched on for the duration and then restored. names must
// hold nbars entries, which S_barplot checks.
void grz_bnamez(float level, long nbars, long horiz, const float *mid, char *const *names) {
  int xpd = get_xpd();
  set_xpd(1);
  set_cex(get_cexaxis());
  set_font(get_fontaxis());
  float mw, mh;
  get_1em(&mw, &mh);
  for (long i = 0; i < nbars; i++) {
    if (horiz) grz_textrz(names[i], level - mw, mid[i]);
    else grz_textcz(names[i], mid[i], level - 2 * mh);
  }
  set_xpd(xpd);
}

// Sets up the coordinates from the position range and the height range, which trade axes when the
// bars are horizontal. A limit the user did not give is replaced by a copy of the data range for
// that axis.
GRZ_EXPORT void barplot_setup(float *prange, float *hrange, s_object *xlim, s_object *ylim, long, long horiz,
                              s_evaluator *ev) {
  s_object *x = alcvec(S_MODE_SINGLE, 2, ev), *y = alcvec(S_MODE_SINGLE, 2, ev);
  float *xs = horiz ? hrange : prange, *ys = horiz ? prange : hrange;
  x->value.Float[0] = xs[0], x->value.Float[1] = xs[1];
  y->value.Float[0] = ys[0], y->value.Float[1] = ys[1];
  if (!xlim) xlim = copy_data(x, nullptr, ev);
  if (!ylim) ylim = copy_data(y, nullptr, ev);
  grz_setup(x, y, xlim, ylim, 1, 0);
}

namespace {

// The arguments gathered from the call, the style list and optargs. A null pointer means the
// argument was not given, and S_barplot then picks the default; the flags start at their defaults
// here.
struct bar_args {
  s_object *height = nullptr, *xlim = nullptr, *ylim = nullptr, *optargs = nullptr, *style = nullptr,
           *col = nullptr, *names = nullptr, *legend = nullptr, *angle = nullptr, *density = nullptr,
           *lty = nullptr, *lwd = nullptr, *marks = nullptr, *pch = nullptr, *width = nullptr, *space = nullptr;
  long inside = 1, beside = 0, horiz = 0, blocks = 1, histo = 0, axes = 1, erase = 1;
};

s_object *single(s_object *a, s_evaluator *ev) { return own_copy(coevec(a, S_MODE_SINGLE, 1, 0, ev), ev); }

// Collects the arguments of the call itself. Branch order matters, since the first match wins. The
// names tested here must agree with the two lists S_barplot passes to check_arg_names. Values for
// border and the sb and db arguments are converted but not kept.
void read_main(s_object *args, bar_args &p, s_evaluator *ev) {
  for (long i = 0; i < args->length; i++) {
    s_object *a = arg_el(args, i);
    const char *t = tag_of(a);
    if (!a || a->length == 0) continue; /* an empty value counts as absent */
    auto exact = [&](const char *k) { return std::strcmp(t, k) == 0; };
    auto prefix = [&](const char *k) { return check_argkey(t, k) != 0; };
    if (prefix("height")) p.height = own_copy(a, ev);
    else if (exact("xlim")) p.xlim = single(a, ev);
    else if (exact("ylim")) p.ylim = single(a, ev);
    else if (prefix("optargs")) p.optargs = a;
    else if (exact("style")) p.style = a;
    else if (exact("col")) p.col = a;
    else if (exact("border")) coevec(a, S_MODE_ANY, 1, 0, ev);
    else if (prefix("names")) p.names = own_copy(a, ev);
    else if (prefix("legend")) p.legend = a;
    else if (prefix("angle")) p.angle = single(a, ev);
    else if (exact("sbangle") || exact("dbangle") || exact("sbdensity") || exact("dbdensity")) single(a, ev);
    else if (prefix("density")) p.density = density_integers(a, ev);
    else if (exact("lty")) p.lty = s_lty_to_single_index_vector(a, ev);
    else if (exact("lwd")) p.lwd = single(a, ev);
    else if (exact("marks")) p.marks = single(a, ev);
    else if (exact("pch")) p.pch = coevec(a, S_MODE_CHARACTER, 1, 0, ev);
    else if (prefix("width")) p.width = single(a, ev);
    else if (exact("space")) p.space = single(a, ev);
  }
}

// Reads the style list after the direct arguments, so its col, density, angle and space replace
// those given in the call. The flags such as beside, horiz and histo can be set only here. A style
// that is not a list is ignored.
void read_style(s_object *style, bar_args &p, s_evaluator *ev) {
  if (!style || style->mode != S_MODE_LIST) return;
  for (long i = 0; i < style->length; i++) {
    s_object *a = style->value.tree[i];
    const char *t = tag_of(a);
    auto exact = [&](const char *k) { return std::strcmp(t, k) == 0; };
    auto prefix = [&](const char *k) { return check_argkey(t, k) != 0; };
    if (exact("col")) p.col = a;
    else if (prefix("density")) p.density = density_integers(a, ev);
    else if (prefix("inside")) p.inside = get_flag(a, p.inside);
    else if (exact("beside")) p.beside = get_flag(a, p.beside);
    else if (prefix("horiz")) p.horiz = get_flag(a, p.horiz);
    else if (exact("blocks")) p.blocks = get_flag(a, p.blocks);
    else if (prefix("histo")) p.histo = get_flag(a, p.histo);
    else if (exact("axes")) p.axes = get_flag(a, p.axes);
    else if (exact("angle")) p.angle = single(a, ev);
    else if (prefix("erase")) p.erase = get_flag(a, p.erase);
    else if (exact("space")) p.space = single(a, ev);
  }
}

// Reads width, names and legend from the optargs list, matching the tags in full. It runs last, so
// a value here wins over the direct argument, after a warning.
void read_optargs(s_object *opt, bar_args &p, s_evaluator *ev) {
  if (!opt || opt->mode != S_MODE_LIST) return;
  for (long i = 0; i < opt->length; i++) {
    s_object *a = opt->value.tree[i];
    const char *t = tag_of(a);
    if (!std::strcmp(t, "width")) {
      if (p.width) S_warning("width argument given twice");
      p.width = single(a, ev);
    } else if (!std::strcmp(t, "names")) {
      if (p.names) S_warning("names argument given twice");
      p.names = own_copy(a, ev);
    } else if (!std::strcmp(t, "legend")) {
      if (p.legend) S_warning("legend argument given twice");
      p.legend = a;
    }
  }
}

/* n floats from v (cyclically) or d each. */
std::vector<float> cyc(s_object *v, long n, float d) {
  // A null or empty v leaves the default everywhere; otherwise {1, 2} with n of 5 gives 1, 2, 1,
  // 2, 1.
  std::vector<float> out(n, d);
  if (v && v->length > 0) {
    s_object *f = v->mode == S_MODE_SINGLE ? v : coevec(v, S_MODE_SINGLE, 1, 0, S_evaluator);
    for (long i = 0; i < n; i++) out[i] = f->value.Float[i % f->length];
  }
  return out;
}

}  // namespace

GRZ_EXPORT s_object *S_barplot(s_object *call, s_object *args0, s_evaluator *ev) {
  gr::colour_warnings_once once;
  kept_colour kc;
  kc.keep();
  // The line type and width are noted before in-line parameters take effect, because the legend is
  // drawn with these earlier values.
  float keep_lty = get_lty(), keep_lwd = get_lwd();
  s_object *args = copy_data(args0, nullptr, ev);
  check_arglist(args, ev, "barplot");
  static const char *const own[] = {"xlim",      "ylim",    "style", "border", "sbangle", "dbangle", "sbdensity",
                                    "dbdensity", "marks",   "space", "main",   "sub",     "xlab",    "ylab",
                                    "axes",      nullptr},
                           *const prefix[] = {"height", "optargs", "names", "legend", "angle", "density", "width",
                                              nullptr};
  check_arg_names(args, own, prefix);
  // Bars start at zero, which a log scale cannot show, so both axes are made linear and a log axis
  // type falls back to the standard one.
  set_xlog(0), set_ylog(0);
  if (get_xaxt() == 'l') set_xaxt('s');
  if (get_yaxt() == 'l') set_yaxt('s');
  bar_args p;
  read_main(args, p, ev);
  read_style(p.style, p, ev);
  read_optargs(p.optargs, p, ev);
  // Applies the in-line graphics parameters and keeps the old ones in saved; the same function
  // with a last argument of 0 puts them back.
  s_object *saved = S_process_par(call, args, ev, 1);
  /* a refused call leaves the in-line parameters as it found them */
  char problem[200] = "";
  auto refuse = [&]() {
    S_process_par(call, arg_el(saved, 0), ev, 0);
    S_error("%s", problem);
  };
  float origin = 0;
  std::vector<float> widths;
  if (p.width) widths.assign(p.width->value.Float, p.width->value.Float + p.width->length);
  /* a missing or infinite width or space leaves no position for the bars */
  for (float w : widths)
    if (!std::isfinite(w)) {
      std::snprintf(problem, sizeof problem, "bar widths must be finite numbers, not NA or infinite");
      refuse();
    }
  if (p.space)
    for (long i = 0; i < p.space->length; i++)
      if (!std::isfinite(p.space->value.Float[i])) {
        std::snprintf(problem, sizeof problem, "bar spaces must be finite numbers, not NA or infinite");
        refuse();
      }
  // For a histogram, width holds the break points. Breaks 1, 3, 6 give origin 1 and widths 2 and
  // 3. The loop must run upwards, because each step reads the next break before it is overwritten.
  // A single break leaves no widths and is rejected further down.
  if (p.histo) {
    if (!p.width) S_error("NULL width");
    origin = widths.empty() ? 0 : widths[0];
    for (size_t i = 0; i + 1 < widths.size(); i++) widths[i] = widths[i + 1] - widths[i];
    if (!widths.empty()) widths.pop_back();
  }
  long nrow = 0, ncol = 0;
  std::vector<float> h;
  if (p.height) {
    if (p.height->mode != S_MODE_STRUCTURE) S_error("height should be of matrix type!");
    s_object *dim = get_attr(p.height, ".Dim", 1, ev);
    if (!dim || dim->length != 2) S_error("height should be a matrix");
    dim = coevec(dim, S_MODE_INTEGER, 1, 0, ev);
    nrow = dim->value.Long[0], ncol = dim->value.Long[1];
    s_object *hv = coevec(p.height, S_MODE_SINGLE, 1, 1, ev);
    h.assign(hv->value.Float, hv->value.Float + std::min(hv->length, nrow * ncol));
    // Cells the data does not supply become zero, so h has exactly nrow * ncol entries.
    h.resize(nrow * ncol, 0);
    /* a missing height is an empty bar, but an infinite one has no top to
       draw, and with no height at all there is no range to scale to */
    bool any = false;
    for (size_t i = 0; i < h.size(); i++) {
      if (std::isinf(h[i])) {
        std::snprintf(problem, sizeof problem, "bar height %ld is infinite or beyond single precision", (long)i + 1);
        refuse();
      }
      if (!std::isnan(h[i])) any = true;
    }
    // An empty matrix passes this test and is reported by the nbx check instead.
    if (!h.empty() && !any) {
      std::snprintf(problem, sizeof problem, "barplot needs at least one height that is not NA");
      refuse();
    }
  }
  long nbars, nstack, ngroup;
  // A 3 by 4 matrix gives 12 single bars in groups of 3 with beside, else 4 bars of 3 stacked
  // cells. A one-column matrix becomes one bar per row instead of a single stack. In every case
  // nbars * nstack equals nrow * ncol, the length of h.
  if (p.beside) nbars = nrow * ncol, nstack = 1, ngroup = nrow;
  else if (ncol == 1) nbars = nrow, nstack = 1, ngroup = 1;
  else nbars = ncol, nstack = nrow, ngroup = 1;
  long nbx = nbars * nstack;
  if (nbx == 0) S_error("internal error: nbx = 0, need to have at least one bar to plot");
  std::vector<float> dens = cyc(p.density, nbx, 5);
  long nrgba;
  std::vector<int64_t> rgba;
  std::vector<float> cindex(nbx, 1);
  if (p.col && p.col->length > 0) {
    nrgba = p.col->length;
    rgba.resize(nrgba);
    get_rgba_colors(p.col, rgba.data(), nrgba);
    // Only as many colour indices are looked up as there are cells; a shorter colour list is
    // recycled.
    long m = std::min(nrgba, nbx);
    std::vector<float> first(m);
    get_index_colors(p.col, first.data(), m);
    for (long i = 0; i < nbx; i++) cindex[i] = first[i % m];
  } else {
    nrgba = nbx;
    // getColor takes alpha first, so the default is opaque black for every cell.
    rgba.assign(nbx, getColor(255, 0, 0, 0));
  }
  /* a component in the background colour is left unshaded; the index is the
   * colour's number code plus one, so this never holds for the background */
  for (long i = 0; i < nbx; i++)
    if (cindex[i] == 99999) dens[i] = -1;
  // -1 marks an unshaded cell. These flags decide whether shading, outlines, the legend and the
  // final baseline are drawn. A missing density is not -1, so it counts as shaded here, although
  // grz_bhtchz draws nothing for it.
  bool anyShaded = false, noMinusOne = true, noneHatched = true;
  for (float d : dens) {
    if (d != -1) anyShaded = true;
    if (d == -1) noMinusOne = false;
    if (d > 0) noneHatched = false;
  }
  s_object *names = nullptr;
  if (p.names) {
    names = coevec(p.names, S_MODE_CHARACTER, 0, 0, ev);
    if (!names || names->mode != S_MODE_CHARACTER) S_error("Cannot convert names to character vector");
    // An empty names vector is accepted and simply draws no names.
    if (names->length != 0 && names->length != nbars)
      S_error("internal error: Wrong number of bar names, nbars = %ld, nnames = %ld", nbars, names->length);
  }
  std::vector<float> space = p.space && p.space->length > 0
                                 ? std::vector<float>(p.space->value.Float, p.space->value.Float + p.space->length)
                                 : std::vector<float>(nbars, 0.2f);
  if (!p.width) widths.assign(nbars, 1);
  // This also protects the recycling of widths in grz_barset, which would divide by zero on an
  // empty vector.
  if (widths.empty()) S_error("NULL width");
  s_object *result = alcvec(S_MODE_SINGLE, nbars, ev);
  // grz_barset writes the midpoints straight into the result, and the shading and the names read
  // them from there.
  float *mid = result->value.Float;
  std::vector<float> sp(nbars), wd(nbars);
  float hmin, hmax, pmin, pmax, meanw;
  grz_barset(h.data(), nstack, nbars, ngroup, space.data(), (long)space.size(), widths.data(), (long)widths.size(),
             sp.data(), wd.data(), &hmin, &hmax, &pmin, &pmax, &meanw, mid, p.blocks, origin);
  float pr[2] = {pmin, pmax}, hr[2] = {hmin, hmax};
  // The plot must be set up after the ranges are known and before shading, which reads the user
  // coordinates.
  barplot_setup(pr, hr, p.xlim, p.ylim, nbars, p.horiz, ev);
  grz_beginz();
  std::vector<float> ang = cyc(p.angle, nbx, 45);
  if (anyShaded)
    grz_bhtchz(h.data(), nstack, nbars, mid, wd.data(), p.horiz, rgba.data(), nrgba, ang.data(), dens.data());
  kc.put_back();
  // When every cell is filled solid, the fills alone show the bars and the normal outline is
  // skipped.
  bool solid_only = noMinusOne && noneHatched;
  if (!solid_only)
    grz_bardrw(h.data(), nstack, nbars, sp.data(), wd.data(), pmin, pmax, meanw, p.inside, p.horiz, p.histo);
  bool erased = false;
  // A solid histogram gets its outline in the background colour at line width 2 instead, so that
  // touching bars stay visibly apart. Colour and width are restored straight afterwards.
  if (p.erase && p.histo && solid_only) {
    long r, g, b, a;
    get_rgba_group(G_COLBG, &r, &g, &b, &a);
    set_am(G_COL, 0);
    set_colrgba(r, g, b, a);
    float lw = get_lwd();
    set_lwd(2);
    grz_bardrw(h.data(), nstack, nbars, sp.data(), wd.data(), pmin, pmax, meanw, p.inside, p.horiz, p.histo);
    set_lwd(lw);
    kc.put_back();
    erased = true;
  }
  if (p.legend && anyShaded) {
    s_object *leg = coevec(p.legend, S_MODE_CHARACTER, 1, 0, ev);
    long nleg = leg->length;
    if (nleg > nbx) S_error("More legends than bar components");
    float u[4];
    get_usr(&u[0], &u[1], &u[2], &u[3]);
    // The legend starts 30 percent in from the right edge, at the top: limits 0 to 10 put it at 7.
    float lx = u[1] - (u[1] - u[0]) * 0.3f, ly = u[3];
    std::vector<float> lt = cyc(p.lty, nbx, 0), lw = cyc(p.lwd, nbx, -1), mk = cyc(p.marks, nbx, -1);
    std::vector<float> la = ang, ld = dens;
    std::vector<int64_t> fill = rgba;
    std::vector<char *> texts(leg->value.Char, leg->value.Char + nleg);
    if (!p.horiz) {
      std::reverse(la.begin(), la.end()), std::reverse(ld.begin(), ld.end());
      std::reverse(lt.begin(), lt.end()), std::reverse(lw.begin(), lw.end());
      std::reverse(fill.begin(), fill.end()), std::reverse(texts.begin(), texts.end());
    }
    std::vector<int64_t> lc(std::max(nleg, 1L));
    // Entries beyond the last fill colour repeat that colour. fill is never empty at this point,
    // so the index cannot go below 0.
    for (long i = 0; i < nleg; i++) lc[i] = fill[std::min(i, (long)fill.size() - 1)];
    std::string chars;
    if (p.pch)
      for (long i = 0; i < p.pch->length; i++) {
        const char *s = p.pch->value.Char[i];
        // Only the first character of each pch string is used; a null or empty string becomes a
        // blank, so later ones keep their places.
        chars += s && *s ? s[0] : ' ';
      }
    // The last colour passed to the legend is opaque white, or the background colour if the
    // outlines were drawn with it.
    long r = 255, g = 255, b = 255, a = 255;
    if (erased) get_rgba_group(G_COLBG, &r, &g, &b, &a);
    kc.put_back();
    set_lty(keep_lty), set_lwd(keep_lwd);
    if (nleg > 0)
      grz_legndz(nleg, la.data(), ld.data(), fill.data(), (long)fill.size(), lc.data(), lt.data(), lw.data(),
                 mk.data(), chars, texts.data(), &lx, &ly, 1, 1, getColor(a, r, g, b));
  }
  if (names && names->length > 0) {
    float u[4];
    get_usr(&u[0], &u[1], &u[2], &u[3]);
    // Names sit just beyond the lowest level, but never below the lower plot limit, so a ylim that
    // cuts off the bars does not push them away.
    float level = std::max(hmin, p.horiz ? u[0] : u[2]);
    if (get_xaxt() != 'n') {
      if (!get_single_col_mode()) {
        long r, g, b, a;
        get_rgba_group(G_COLAXIS, &r, &g, &b, &a);
        set_col_from_rgb(getColor(a, r, g, b));
      }
      grz_bnamez(level, nbars, p.horiz, mid, names->value.Char);
    }
    kc.put_back();
  }
  if (p.axes) {
    float tck = get_tck();
    // The tick length is made negative whatever sign the user set, and put back after the axes.
    // Only a histogram gets an axis along the positions; the height axis is drawn in both cases.
    set_tck(-std::fabs(tck));
    if (p.histo) grz_saxisz(p.horiz ? 2 : 1, 1, 1);
    grz_saxisz(p.horiz ? 1 : 2, 1, 1);
    set_tck(tck);
  }
  // Shading may have covered the baseline, and with solid fills grz_bardrw was not called at all,
  // so the line is drawn here on top.
  if (!p.histo && anyShaded && get_xaxt() != 'n') {
    if (!get_single_col_mode()) {
      long r, g, b, a;
      get_rgba_group(G_COLFG, &r, &g, &b, &a);
      set_col_from_rgb(getColor(a, r, g, b));
    }
    pline(pmin, 0, pmax, 0, p.horiz);
    kc.put_back();
  }
  // The in-line parameters are undone before the titles are drawn; S_title receives the full
  // argument list and finds its own there.
  S_process_par(call, arg_el(saved, 0), ev, 0);
  S_title(call, args, ev);
  kc.put_back();
  return result;
}
