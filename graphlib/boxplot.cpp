/*
 * boxplot.cpp — box plots from statistics computed beforehand: five
 * summary values per box, an optional confidence interval of the median,
 * counts and outliers, on a position axis from 0 to 100.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/builtins/attributes.h"
#include "core/evaluator/errors.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"
#include "graphlib/grzlib.h"

using namespace gr;

// Draws box plots through S_bxp, which gathers the call's arguments, the z statistics and the
// style list into a bxp_args, checks their sizes, scales the axes, then draws boxes, axis,
// outliers, names and title in that order. grz_bxxvz places a box on the 0 to 100 axis and keeps
// its scale and gap in two file-level values, so a call with flag 0 must come before calls with
// another flag for the same widths. grz_nbxnz draws a single box from seven values and puts the
// graphical state back as it goes. S_boxplot checks its arguments and then reports that there is
// no data.
GRZ_EXPORT s_object *S_title(s_object *call, s_object *args, s_evaluator *ev);
long get_single_col_mode(void);

namespace {
// Axis units per unit of box width, and the gap beside a box in axis units. They belong to the
// widths of the last flag 0 call; with another width vector or box count, flag 0 must be passed
// again.
float bx_scale = 1, bx_gap = 0; /* kept between calls of grz_bxxvz */

void vline(float x, float y0, float y1) { grz_xtickz(&x, 1, y0, y1); }
void hline(float y, float x0, float x1) { grz_ytickz(&y, 1, x0, x1); }
bool given(s_object *o) { return o && o->length > 0; }
// Makes the colour of a parameter group current. Mind the order: get_rgba_group returns alpha
// last, getColor takes it first.
void colour_group(int first) {
  long r, g, b, a;
  get_rgba_group(first, &r, &g, &b, &a);
  set_col_from_rgb(getColor(a, r, g, b));
}
}  // namespace

// Centre and half width of box i, counted from 0. The nbox + 1 gaps together take half the sum of
// the widths, and boxes plus gaps fill 100. Two boxes of width 1: T = 2, a = 1/3, f = 33.3, gap
// 11.1; the centres are 27.8 and 72.2 with half width 16.7, and the last gap ends at 100. The
// widths must have a positive sum, since f divides by it.
GRZ_EXPORT void grz_bxxvz(long nbox, long i, const float *w, long flag, float *centre, float *half) {
  if (flag == 0) {
    double T = 0;
    for (long j = 0; j < nbox; j++) T += w[j];
    double a = T / (2.0 * nbox + 2);
    double f = 100 / (T + (nbox + 1) * a);
    bx_scale = (float)f, bx_gap = (float)(a * f);
  }
  double x = bx_gap;
  // Steps over the boxes to the left, each with the gap that follows it; bx_gap alone is the left
  // edge of box 0.
  for (long j = 0; j < i; j++) x += bx_scale * w[j] + bx_gap;
  *half = bx_scale * w[i] * 0.5f;
  *centre = (float)(x + *half);
}

// Position for equal boxes without any width vector or kept state: a box is 2a wide and a gap a.
// Three boxes give a = 10, half width 10 and centres 20, 50 and 80.
GRZ_EXPORT void grz_bxxfz(long nbox, long i, float *centre, float *half) {
  float a = 100.0f / (3.0f * nbox + 1);
  *half = a;
  *centre = 2 * a + 3 * a * i;
}

// Sets the position axis to 0 to 100 and the y axis to the range yr. A y style of 'd' leaves the y
// scaling as it stands.
void grz_bxintz(const float *yr, long ncol, long) {
  if (ncol < 1) return;
  long lx, ly, ll;
  get_lab(&lx, &ly, &ll);
  grz_stdaxz(1, ' ', 1, 2, 0, 100);
  char yaxs = get_yaxs();
  if (yaxs != 'd') {
    // A blank style is scaled as 'e'. The style read beforehand is then written back, except for
    // 'x'.
    grz_stdaxz(2, yaxs == ' ' ? 'e' : yaxs, ly, 2, yr[0], yr[1]);
    if (yaxs != 'x') set_yaxs(yaxs);
  }
}

// Passes the ranges to grz_setup as S vectors; a null xlim or ylim is replaced by a copy of the
// matching range, while a given limit goes through as it is.
GRZ_EXPORT void boxplot_setup(float *xr, float *yr, s_object *xlim, s_object *ylim, long, s_evaluator *ev) {
  s_object *x = alcvec(S_MODE_SINGLE, 2, ev), *y = alcvec(S_MODE_SINGLE, 2, ev);
  x->value.Float[0] = xr[0], x->value.Float[1] = xr[1];
  y->value.Float[0] = yr[0], y->value.Float[1] = yr[1];
  if (!xlim) xlim = copy_data(x, nullptr, ev);
  if (!ylim) ylim = copy_data(y, nullptr, ev);
  grz_setup(x, y, xlim, ylim, 1, 0);
}

// Look of the boxes, with the defaults used when the style list leaves a key out. The wex and hex
// fields are factors: staplewex multiplies the half width already scaled by boxwex, staplehex
// multiplies one hundredth of the y range. An outpch below 0 means that none was given. The colour
// pointers refer to elements of the style list and are not owned here.
struct box_style {
  float boxwex = 1, medlwd = 1, medpch = 16, whisklty = 1, staplelty = 1, staplewex = 1, staplehex = 1, outpch = -1,
        outwex = 1;
  s_object *boxcol = nullptr, *medcol = nullptr, *confcol = nullptr;
  long medchar = 0, medline = 1, confint = 0, confnotch = 0, outchar = 0, outline = 1;
};

// Draws one box at centre x with half width h. v holds, from low to high: lower whisker end, lower
// quartile, lower interval limit, median, upper interval limit, upper quartile, upper whisker end.
// s is the half width of the staples and k the length of their end ticks. Fills come first so that
// the median, whiskers and outline are drawn over them.
void grz_nbxnz(const float *v, const box_style &st, float x, float h, float inset, float s, float k, s_object *col,
               s_object *border, long ibox) {
  kept_colour kc;
  // The entry colour is put back between the parts below, so a part without a colour of its own
  // starts from the caller's colour and not from the previous part's.
  kc.keep();
  float keep_lty = get_lty(), keep_lwd = get_lwd(), keep_pch = get_pch();
  float s0 = v[0], s1 = v[1], clo = v[2], m = v[3], chi = v[4], s3 = v[5], s4 = v[6];
  float xl = x - h, xr = x + h;
  // Without boxcol nothing is filled, even when col is given; col only replaces the fill colour,
  // picked by box number.
  if (given(st.boxcol)) {
    auto first = [&] {
      if (given(col)) setcolor(col, ibox, col->length);
      else {
        char b[128];
        convert_scol_to_name(coevec(st.boxcol, S_MODE_ANY, 1, 0, S_evaluator), 0, b, sizeof b);
        // A first boxcol of -1, as a number or as a string, selects fully transparent white. It is
        // caught here because the resolver in the colour code reads "-1" as an unknown colour
        // name.
        if (!std::strcmp(b, "-1")) set_colrgba(255, 255, 255, 0);
        else setcolor(st.boxcol, 0, st.boxcol->length);
      }
    };
    // The fill of the lower part: with a single boxcol it is the same as the first fill, otherwise
    // col takes precedence over the second boxcol.
    auto second = [&] {
      if (st.boxcol->length < 2) first();
      else if (given(col)) setcolor(col, ibox, col->length);
      else setcolor(st.boxcol, 1, st.boxcol->length);
    };
    if (st.confint) {
      // With an interval, only the stretches where it reaches past the quartiles are filled. For
      // an upper quartile of 10 and an upper limit of 12 the bar runs from 10 to 12; with a limit
      // of 9 there is none. The comma keeps colour and bar under the same condition.
      if (chi > s3) first(), grz_solbar(xl, xr, s3, chi);
      if (s1 > clo) second(), grz_solbar(xl, xr, clo, s1);
    } else if (st.boxcol->length >= 2) {
      // Two fill colours split the box at the median, the first above it and the second below.
      first(), grz_solbar(xl, xr, m, s3);
      second(), grz_solbar(xl, xr, s1, m);
    } else {
      first(), grz_solbar(xl, xr, s1, s3);
    }
  }
  kc.put_back();
  if (st.confint) {
    if (given(st.confcol)) setcolor(st.confcol, 0, st.confcol->length);
    grz_shadez(45, 25, xl, xr, clo, chi, 0, 0);
  }
  kc.put_back();
  set_lty(1);
  // Without medcol the median takes the outline's colour: the background
  // colour would hide it on every box that is not filled.
  if (given(st.medcol)) setcolor(st.medcol, 0, st.medcol->length);
  else if (given(border)) setcolor(border, ibox, border->length);
  else if (given(col)) set_col_fromstr("black");
  // Character and line are separate switches, so the median can show as a mark, a line, both or
  // neither.
  if (st.medchar) {
    set_pch(st.medpch);
    s_int one = 1;
    // The device may have no point routine, hence the null test.
    if (bound.pointz) bound.pointz(&x, &m, &one);
    set_pch(keep_pch);
  }
  if (st.medline) {
    set_lwd(st.medlwd);
    // On a notched box the line is cut by h / 2 at both ends, which matches the inset S_bxp
    // passes. For x = 50 and h = 10 it runs from 45 to 55, from notch tip to notch tip.
    if (st.confint && st.confnotch) hline(m, xl + h / 2, xr - h / 2);
    else hline(m, xl, xr);
    set_lwd(keep_lwd);
  }
  kc.put_back();
  if (given(border)) setcolor(border, ibox, border->length);
  else if (given(col)) set_col_fromstr("black");
  set_lty(st.whisklty);
  // The whiskers run from their outer ends to the quartiles and so stay out of the box.
  vline(x, s0, s1);
  vline(x, s4, s3);
  set_lty(keep_lty);
  set_lty(st.staplelty);
  if (s > 0) hline(s0, x - s, x + s), hline(s4, x - s, x + s);
  // Short ticks at the staple ends point away from the box, in line type 1 whatever the staple's
  // own type. A staplehex of 0 makes k 0 and leaves them out.
  if (k > 0) {
    set_lty(1);
    vline(x - s, s0 - k, s0), vline(x + s, s0 - k, s0);
    vline(x - s, s4 + k, s4), vline(x + s, s4 + k, s4);
  }
  set_lty(keep_lty);
  if (st.confint && st.confnotch) {
    hline(s1, xl, xr), hline(s3, xl, xr);
    // Each side runs from quartile to interval limit, in to the median and back out. The sides
    // leave top and bottom open, which the two horizontal lines above close. A limit beyond its
    // quartile makes the side fold back on itself.
    float lx[5] = {xl, xl, xl + inset, xl, xl}, ly[5] = {s1, clo, m, chi, s3};
    grz_linesz(lx, ly, 5);
    float rx[5] = {xr, xr, xr - inset, xr, xr};
    grz_linesz(rx, ly, 5);
  } else {
    // The first corner is repeated as the fifth point to close the rectangle.
    float bxs[5] = {xl, xl, xr, xr, xl}, bys[5] = {s1, s3, s3, s1, s1};
    grz_linesz(bxs, bys, 5);
  }
  kc.put_back();
}

// Writes a label under each box. With number set the labels are 1, 2, 3 and so on; labels may be
// null only in that case. A first width of 0 or less selects the equal spacing of grz_bxxfz.
void grz_bxlabz(char *const *labels, long nbox, long number, const float *w) {
  kept_colour kc;
  kc.keep();
  float font = get_font(), pch = get_pch(), adj = get_adj(), srt = get_srt(), cex = get_cex();
  int xpd = get_xpd();
  if (!get_single_col_mode()) {
    colour_group(G_COLAXIS);
    set_cex(get_cexaxis());
    set_font(get_fontaxis());
  }
  // The labels lie in the margin, so clipping to the plot region is switched off while they are
  // drawn.
  if (!xpd) set_xpd(1);
  float a, b, c, y;
  get_mgp(&a, &b, &c);
  // Turns the second mgp value, the margin line for axis labels, into a y coordinate below side 1.
  grz_zmtouz(1, b, &y);
  for (long i = 0; i < nbox; i++) {
    float x, h;
    if (w[0] <= 0) grz_bxxfz(nbox, i, &x, &h);
    else grz_bxxvz(nbox, i, w, i == 0 ? 0 : 1, &x, &h);
    char buf[32];
    const char *t = labels ? labels[i] : buf;
    if (number) std::snprintf(buf, sizeof buf, "%ld", i + 1), t = buf;
    grz_textz(t, x, y);
  }
  set_font(font), set_pch(pch), set_adj(adj), set_srt(srt), set_cex(cex), set_xpd(xpd);
  kc.put_back();
}

namespace {

// What S_bxp collects before it draws. The pointers are null for arguments not given; axes_at is
// the index of the axes argument, or -1, so that it can be left out of the title's arguments.
struct bxp_args {
  s_object *ylim = nullptr, *z = nullptr, *style = nullptr, *col = nullptr, *border = nullptr, *width = nullptr,
           *srt = nullptr, *lty = nullptr, *lwd = nullptr, *stats = nullptr, *conf = nullptr, *n = nullptr,
           *names = nullptr, *out = nullptr, *group = nullptr;
  long axes = 1, axes_at = -1, varwidth = 0;
  box_style st;
};

s_object *single(s_object *a, s_evaluator *ev) { return coevec(a, S_MODE_SINGLE, 1, 0, ev); }
float num(s_object *a) { return (float)get_dvalue(a); }
// A plotting character given as text becomes the code of its first byte, so "*" is 42; unsigned
// char keeps bytes above 127 positive, since a negative outpch would count as not given. A number
// is used as it is. The numeric branch reads element 0, so callers must pass a non-empty value.
float pch_value(s_object *a, s_evaluator *ev) {
  if (a->mode == S_MODE_CHARACTER) {
    const char *s = a->length > 0 ? a->value.Char[0] : "";
    return (float)(unsigned char)(s ? s[0] : 0);
  }
  return single(a, ev)->value.Float[0];
}

// Takes the keys that may stand in the call or in the style list, and reports whether t was one of
// them. S_bxp reads the style list second, so a key given in both places ends with the style's
// value.
bool shared_key(const char *t, s_object *a, bxp_args &p, s_evaluator *ev) {
  if (!std::strcmp(t, "col")) p.col = a;
  else if (!std::strcmp(t, "border")) p.border = a;
  else if (!std::strcmp(t, "width")) p.width = single(a, ev);
  else if (!std::strcmp(t, "srt")) p.srt = single(a, ev);
  else if (!std::strcmp(t, "varwidth")) p.varwidth = get_flag(a, p.varwidth);
  else if (!std::strcmp(t, "lty")) p.lty = s_lty_to_single_index_vector(a, ev);
  else if (!std::strcmp(t, "lwd")) p.lwd = single(a, ev);
  else return false;
  return true;
}

/* The matrix of a statistics argument: its data in single precision and its two dimensions. */
s_object *matrix_of(s_object *a, const char *what, long *rows, long *cols, s_evaluator *ev) {
  if (a->mode != S_MODE_STRUCTURE) S_error("%s should be of matrix type!", what);
  s_object *dim = get_attr(a, ".Dim", 1, ev);
  if (!dim || dim->length != 2) S_error("%s should be a matrix", what);
  dim = coevec(dim, S_MODE_INTEGER, 1, 0, ev);
  *rows = dim->value.Long[0], *cols = dim->value.Long[1];
  s_object *v = coevec(a, S_MODE_SINGLE, 1, 1, ev);
  // A longer data vector is accepted; a shorter one would let the column loops read past its end.
  if (v->length < *rows * *cols) S_error("%s should be a matrix", what);
  return v;
}

}  // namespace

// Returns the box centres on the 0 to 100 axis, one per column of stats. Parameters changed by
// S_process_par and the colour are put back at the end, after the title has used them.
GRZ_EXPORT s_object *S_bxp(s_object *call, s_object *args0, s_evaluator *ev) {
  gr::colour_warnings_once once;
  kept_colour kc;
  kc.keep();
  set_xlog(0), set_ylog(0);
  s_object *args = copy_data(args0, nullptr, ev);
  check_arglist(args, ev, "bxp");
  static const char *const own[] = {"xlim",      "ylim",      "style",     "axes",       "border",      "width",
                                    "varwidth",  "boxwex",    "boxcol",    "medchar",    "medpch",      "medline",
                                    "medlwd",    "medcol",    "confint",   "confcol",    "confangle",   "confdensity",
                                    "confnotch", "whisklty",  "staplelty", "staplewex",  "staplehex",   "outchar",
                                    "outpch",    "outline",   "outwex",    "notch",      "main",        "sub",
                                    "xlab",      "ylab",      nullptr},
                           *const prefix[] = {"z", nullptr};
  check_arg_names(args, own, prefix);
  bxp_args p;
  for (long i = 0; i < args->length; i++) {
    s_object *a = arg_el(args, i);
    const char *t = tag_of(a);
    if (!std::strcmp(t, "xlim") || !std::strcmp(t, "pch")) coevec(a, S_MODE_ANY, 1, 0, ev);
    else if (!std::strcmp(t, "ylim")) p.ylim = single(a, ev);
    else if (check_argkey(t, "z")) p.z = a;
    else if (!std::strcmp(t, "style")) {
      if (a->mode != S_MODE_LIST) S_error("style mode must be list!");
      p.style = a;
    } else if (!std::strcmp(t, "axes")) p.axes = get_flag(a, p.axes), p.axes_at = i;
    else shared_key(t, a, p, ev);
  }
  // A z that is not a list leaves stats null, which is reported further down.
  if (p.z && p.z->mode == S_MODE_LIST)
    for (long i = 0; i < p.z->length; i++) {
      s_object *a = p.z->value.tree[i];
      const char *t = tag_of(a);
      if (!std::strcmp(t, "stats")) p.stats = a;
      else if (!std::strcmp(t, "conf")) p.conf = a;
      else if (!std::strcmp(t, "n")) p.n = coevec(a, S_MODE_INTEGER, 1, 0, ev);
      else if (!std::strcmp(t, "names")) p.names = coevec(a, S_MODE_CHARACTER, 1, 0, ev);
      else if (!std::strcmp(t, "out")) p.out = single(a, ev);
      else if (!std::strcmp(t, "group")) p.group = single(a, ev);
    }
  box_style &st = p.st;
  if (p.style)
    for (long i = 0; i < p.style->length; i++) {
      s_object *a = p.style->value.tree[i];
      const char *t = tag_of(a);
      auto is = [&](const char *k) { return std::strcmp(t, k) == 0; };
      if (shared_key(t, a, p, ev)) continue;
      // An empty element keeps the default; the conversions below read its first value.
      if (!given(a)) continue;
      if (is("boxwex")) st.boxwex = num(a);
      else if (is("boxcol")) st.boxcol = a;
      else if (is("medchar")) st.medchar = get_flag(a, st.medchar);
      else if (is("medpch")) st.medpch = pch_value(a, ev);
      else if (is("medline")) st.medline = get_flag(a, st.medline);
      else if (is("medlwd")) st.medlwd = num(a);
      else if (is("medcol")) st.medcol = a;
      else if (is("confint")) st.confint = get_flag(a, st.confint);
      else if (is("confcol")) st.confcol = a;
      else if (is("confnotch")) st.confnotch = get_flag(a, st.confnotch);
      else if (is("whisklty")) st.whisklty = s_lty_to_single_index_vector(a, ev)->value.Float[0];
      else if (is("staplelty")) st.staplelty = s_lty_to_single_index_vector(a, ev)->value.Float[0];
      else if (is("staplewex")) st.staplewex = num(a);
      else if (is("staplehex")) st.staplehex = num(a);
      else if (is("outchar")) st.outchar = get_flag(a, st.outchar);
      else if (is("outpch")) st.outpch = pch_value(a, ev);
      else if (is("outline")) st.outline = get_flag(a, st.outline);
      else if (is("outwex")) st.outwex = num(a);
      else if (is("confangle") || is("confdensity") || is("notch")) get_dvalue(a);
    }
  // The former parameter values are kept in saved for the second S_process_par call at the end.
  s_object *saved = S_process_par(call, args, ev, 1);
  grz_beginz();
  if (st.confint && !p.conf) S_error("Conf needed for notched boxes");
  if (!p.stats) S_error("S_bxp: NULL stats! stats should be of matrix type.");
  long rows, nbox;
  s_object *stats = matrix_of(p.stats, "stats", &rows, &nbox, ev);
  /* every box reads five values, each count, outlier group and conf column one box */
  if (rows < 5) S_error("stats should have 5 rows, not %ld", rows);
  // With no box, w would be empty and the character size below would be divided by 0.
  if (nbox < 1) S_error("stats should have a column for each box, not 0 columns");
  // Without n all boxes count as filled and are drawn.
  std::vector<long> count(nbox, 1);
  if (p.n) {
    if (p.n->length < nbox) S_error("n should give a count for each of the %ld boxes", nbox);
    for (long i = 0; i < nbox; i++) count[i] = p.n->value.Long[i];
  }
  std::vector<float> w(nbox, 1);
  if (p.width)
    for (long i = 0; i < nbox; i++) w[i] = i < p.width->length ? p.width->value.Float[i] : 1;
  else if (p.varwidth)
    for (long i = 0; i < nbox; i++) w[i] = std::sqrt((float)std::max(count[i], 1L));
  s_object *conf = nullptr;
  if (p.conf) {
    long cr, cc;
    conf = matrix_of(p.conf, "conf", &cr, &cc, ev);
    if (cr < 2 || cc < nbox) S_error("conf should be a matrix of 2 rows and %ld columns", nbox);
  }
  if (p.out) {
    if (!p.group) S_error("out needs group, the box of each outlier");
    if (p.group->length < p.out->length) S_error("group should give the box of each outlier");
    for (long i = 0; i < p.out->length; i++) {
      float g = p.group->value.Float[i];
      // Written as a negated test so that a NaN group fails it too. The fraction is cut off, so
      // 2.7 means box 2; the outlier loop relies on this check when it uses the group as an index.
      if (!(g >= 1 && (long)g <= nbox)) S_error("outlier group %g outside 1 to %ld", (double)g, nbox);
    }
  }
  /* the statistics read five per box */
  std::vector<float> sv(5 * nbox);
  // Packs the first five rows of each column. Columns lie one after another, so with 6 rows the
  // value at b = 1, r = 2 is read from 8 and stored at 7.
  for (long b = 0; b < nbox; b++)
    for (int r = 0; r < 5; r++) sv[5 * b + r] = stats->value.Float[b * rows + r];
  std::vector<float> cv;
  if (conf) {
    long cr = 0, cc = 0;
    // Called again for the row count cr, the distance between two columns of conf.
    matrix_of(p.conf, "conf", &cr, &cc, ev);
    cv.resize(2 * nbox);
    for (long b = 0; b < nbox; b++) cv[2 * b] = conf->value.Float[b * cr], cv[2 * b + 1] = conf->value.Float[b * cr + 1];
  }
  /* The y range covers the finite values only: an infinite outlier (or
   * statistic) has no place on the axis and is not drawn, as in the
   * traditional box plot; with nothing finite the scaling reports the error.
   * A box of count 0 is not drawn, and its statistics (the zeros given for
   * an empty group) do not stretch the axis either, unless no box is drawn. */
  float yr[2];
  std::vector<float> finite;
  auto take = [&finite](const float *x, long n) {
    for (long i = 0; i < n; i++)
      if (std::isfinite(x[i])) finite.push_back(x[i]);
  };
  bool drawn = std::any_of(count.begin(), count.end(), [](long c) { return c != 0; });
  for (long b = 0; b < nbox; b++)
    if (count[b] != 0 || !drawn) {
      take(sv.data() + 5 * b, 5);
      if (st.confint && !cv.empty()) take(cv.data() + 2 * b, 2);
    }
  if (p.out && p.out->length > 0) take(p.out->value.Float, p.out->length);
  if (finite.empty()) grz_rangev(sv.data(), 5 * nbox, &yr[0], &yr[1]);
  else grz_rangev(finite.data(), (long)finite.size(), &yr[0], &yr[1]);
  if (p.ylim && p.ylim->length > 0) {
    // A single ylim value sets the lower end only. The limits replace the data range even where
    // they cut it; the warnings tell the user so.
    float lo = p.ylim->value.Float[0], hi = p.ylim->length > 1 ? p.ylim->value.Float[1] : yr[1];
    if (lo > yr[0]) S_warning("Lower end of data exceeds specified ylim[0] of %g", (double)lo);
    if (hi < yr[1]) S_warning("Higher end of the data exceeds specified ylim[1] of %g", (double)hi);
    yr[0] = lo, yr[1] = hi;
  }
  grz_bxintz(yr, 1, 2);
  /* the boxes */
  float u[4];
  get_usr(&u[0], &u[1], &u[2], &u[3]);
  // Needs the scaling done by grz_bxintz: the ticks are one hundredth of the y range times
  // staplehex, so 2 for a range of 0 to 200.
  float k = (u[3] - u[2]) * 0.01f * st.staplehex;
  float csi = get_csi(), pinx = get_am(G_PIN);
  float cexp = get_cex();
  float c = std::clamp(100.0f / (float)nbox, 2.0f, 5.0f);
  // Shrinks the characters as boxes get more numerous. Ten boxes on a plot 5 inches wide give c =
  // 5 and 5 / 50 = 0.1; the size does not go above 0.3.
  set_csi(std::min(0.3f, pinx / ((float)nbox * c)));
  for (long b = 0; b < nbox; b++) {
    float x, h;
    // Must run before empty boxes are skipped: the call for box 0 sets the scale and gap the later
    // boxes use.
    grz_bxxvz(nbox, b, w.data(), b == 0 ? 0 : 1, &x, &h);
    if (count[b] == 0) continue;
    const float *s5 = &sv[5 * b];
    bool ci = st.confint && !cv.empty();
    // The -999 only fills the place of a missing interval; grz_nbxnz reads these two values when
    // confint is set, and then conf is required.
    float v[7] = {s5[0], s5[1], ci ? cv[2 * b] : -999, s5[2], ci ? cv[2 * b + 1] : -999, s5[3], s5[4]};
    h *= st.boxwex;
    grz_nbxnz(v, st, x, h, h / 2, st.staplewex * h, k, p.col, p.border, b);
  }
  set_csi(csi);
  if (p.axes) {
    grz_saxisz(2, 1, 1);
    if (!get_single_col_mode()) colour_group(G_COLFG);
    if (bound.boxz) bound.boxz();
    kc.put_back();
  }
  if (p.out && p.out->length > 0) {
    set_col_fromstr("1");
    long no = p.out->length;
    std::vector<float> xs(no), x0(no), x1(no);
    float x, h;
    // Renews scale and gap for w. Outlier groups come in any order, so the loop itself uses flag 1
    // and this call's position is not used.
    grz_bxxvz(nbox, 0, w.data(), 0, &x, &h);
    for (long i = 0; i < no; i++) {
      long g = (long)p.group->value.Float[i] - 1;
      grz_bxxvz(nbox, g, w.data(), 1, &x, &h);
      float e = st.boxwex * h * st.outwex;
      xs[i] = x, x0[i] = x - e, x1[i] = x + e;
    }
    if (st.outchar) {
      float keep_csi = get_csi(), keep_pch = get_pch();
      /* without "outpch" the outliers take the current plotting character */
      float pch = st.outpch >= 0 ? st.outpch : keep_pch;
      // Plotting marks up to 18 shrink with the number of boxes, but not below 0.11; higher
      // numbers, such as the code 42 of "*", keep the current size.
      if (pch <= 18) {
        float c2 = std::clamp(100.0f / (float)nbox, 2.0f, 10.0f);
        set_csi(std::max(0.11f, std::min(keep_csi, pinx / ((float)nbox * c2))));
      }
      set_pch(pch);
      grz_pointz(xs.data(), p.out->value.Float, no);
      set_pch(keep_pch), set_csi(keep_csi);
    }
    // A horizontal segment at the outlier's height, outwex times as wide as the drawn box. It is
    // independent of outchar, so mark and segment can appear together.
    if (st.outline) grz_segmtz(x0.data(), p.out->value.Float, x1.data(), p.out->value.Float, no);
    kc.put_back();
  }
  set_cex(cexp);
  s_object *result = alcvec(S_MODE_SINGLE, nbox, ev);
  for (long b = 0; b < nbox; b++) {
    float h;
    grz_bxxvz(nbox, b, w.data(), b == 0 ? 0 : 1, &result->value.Float[b], &h);
  }
  if (p.names) {
    if (p.names->length != nbox) S_error("Number of names should match number of boxes");
    if (p.srt && p.srt->length > 0) setsrt(p.srt, 0, 1);
    grz_bxlabz(p.names->value.Char, nbox, 0, w.data());
  }
  s_object *targs = args;
  // With the axes on, the title gets the list without its axes element; with them off, the
  // argument stays in.
  if (p.axes && p.axes_at >= 0) {
    targs = alcvec(S_MODE_LIST, args->length - 1, ev);
    for (long i = 0, j = 0; i < args->length; i++)
      if (i != p.axes_at) targs->value.tree[j++] = args->value.tree[i];
  }
  S_title(call, targs, ev);
  S_process_par(call, arg_el(saved, 0), ev, 0);
  kc.put_back();
  return result;
}

GRZ_EXPORT s_object *S_boxplot(s_object *call, s_object *args0, s_evaluator *ev) {
  gr::colour_warnings_once once;
  kept_colour kc;
  kc.keep();
  set_xlog(0), set_ylog(0);
  s_object *args = copy_data(args0, nullptr, ev);
  check_arglist(args, ev, "boxplot");
  static const char *const known[] = {
      "x",         "xlim",      "ylim",    "pch",       "col",       "width",     "varwidth", "names",
      "plot",      "notch",     "boxwex",  "boxcol",    "medchar",   "medpch",    "medline",  "medlwd",
      "medcol",    "confint",   "confcol", "confangle", "confdensity", "confnotch", "whisklty", "staplelty",
      "staplewex", "staplehex", "outchar", "outpch",    "outline",   "outwex",    "lty",      "lwd"};
  for (long i = 0; i < args->length; i++) {
    s_object *a = arg_el(args, i);
    const char *t = tag_of(a);
    // The value is converted just so that an unsuitable one is noticed here.
    if (check_argkey(t, "range")) {
      if (given(a)) get_dvalue(a);
    } else if (!std::strcmp(t, "style")) {
      if (a->mode != S_MODE_LIST) S_error("style mode must be list!");
      for (long j = 0; j < a->length; j++) {
        s_object *e = a->value.tree[j];
        if ((!std::strcmp(tag_of(e), "col") || !std::strcmp(tag_of(e), "density")) && given(e))
          coevec(e, S_MODE_ANY, 1, 0, ev);
      }
    } else {
      for (const char *k : known)
        if (!std::strcmp(t, k)) {
          if (!std::strcmp(k, "lty") && given(a)) s_lty_to_single_index_vector(a, ev);
          break;
        }
    }
  }
  S_process_par(call, args, ev, 1);
  S_error("no data");
  return nullptr;
}
