/*
 * plot.cpp — routines that draw data: the scatter plot (zplot_, chaining
 * to axes), points and lines added to a plot (zlines_), columns of matrices
 * (zmatpl_: matplot, matlines, matpoints) and text in the margins (zmtext_).
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/interface/fortran_util.h"
#include "graphics/device/pch.h"
#include "graphics/plot/frame.h"

extern "C" {
// Draws data on plots for several S functions, with plot::Frame finding the arguments of a call
// and ending it with an error, a finish or a chained call. A control word of 1 or 2 goes straight
// to plot::reentry with the routine's own saved state; other values start a new Frame. Routines
// that begin a plot compute ranges, call beginz_, set the scales and then chain to axes. Routines
// that add to a plot read the axis types already in force and transform their data to match.
// Series are drawn by typlot_, which takes its marks, line types and colours from the graphics
// parameters set just before it.
S_EXPORT f_int zplot_(f_int *w);
S_EXPORT f_int zlines_(f_int *w);
S_EXPORT f_int zmatpl_(f_int *w);
S_EXPORT f_int zmtext_(f_int *w);
S_EXPORT void typlot_(const float *x, const float *y, const f_int *n, const char *type, f_charlen len);
S_EXPORT void timaxz_(const f_int *axis, const char *style, const float *start, const float *end, const float *f,
                      const f_int *mode, f_charlen len);
}

using plot::W;

namespace {

plot::Saved plot_state, lines_state, matplot_state, mtext_state;

// Replaces the values by their logarithms through logtrn_. An empty vector is skipped, as it may
// have no storage to point to.
void log_in_place(std::vector<float> &v) {
  f_int n = (f_int)v.size();
  if (n > 0) logtrn_(v.data(), &n);
}

/* Sets an axis's user range from data lo .. hi without drawing (standard or logarithmic). */
void scale_axis(f_int axis, bool log, float lo, float hi, f_int n) {
  const f_int mode = 2;
  if (log) logaxz_(&axis, " ", &lo, &hi, &n, &mode, 1);
  else stdaxz_(&axis, " ", &lo, &hi, &n, &mode, 1);
}

/* The first two values of xlim or ylim; false when there are fewer. */
bool limits(plot::Frame &f, long e, float *lo, float *hi) {
  plot::Vec v = f.vec(e, 3, false);
  if (v.n() < 2) return false;
  *lo = v.r()[0], *hi = v.r()[1];
  return true;
}

void parse_log(const std::string &log, bool *xlog, bool *ylog) {
  *xlog = *ylog = false;
  // Looks at no more than the first two characters, in either order: "xy" and "yx" set both flags,
  // "y" sets ylog alone, and other letters are ignored.
  for (size_t i = 0; i < 2 && i < log.size(); i++) {
    if (log[i] == 'x') *xlog = true;
    if (log[i] == 'y') *ylog = true;
  }
}

}  // namespace

/* The scatter plot: new plot, scales from the data, points drawn; axes and titles by a chained call. */
f_int zplot_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, plot_state);
  plot::Frame f(*w, plot_state, {"type", "xlab", "ylab", "PAR", "log", "xlim", "ylim"});
  long ex = f.find("x", true), ey = 0;
  plot::Reals x, y;
  bool times;
  float tsp[3];
  if (f.xy(ex, "y", true, &x, &y, &times, tsp, &ey)) return 3;
  std::string type = f.str_first(f.find("type", false), "points");
  long e_xlab = f.find("xlab", false), e_ylab = f.find("ylab", false);
  // The default labels depend on what f.xy found, so it must run first. For a time series the
  // horizontal axis is time and gets an empty label, while the expression given as x becomes the y
  // label.
  std::string xlab = e_xlab ? f.str_first(e_xlab, "") : (times ? "" : f.label(ex));
  std::string ylab = e_ylab ? f.str_first(e_ylab, "") : (times ? f.label(ex) : f.label(ey));
  f.start_par();
  bool xlog = false, ylog = false;
  long e_log = f.find("log", false);
  if (e_log) parse_log(f.str_first(e_log, ""), &xlog, &ylog);
  f_int lx = (f_int)AM(G_LAB), ly = (f_int)AM(G_LAB + 1);
  if (x.n() != y.n()) return f.error("Lengths of x and y must match");
  f_int n = (f_int)x.n();
  float xmin, xmax, ymin, ymax;
  const f_int fx = xlog, fy = ylog;
  // The ranges are taken from the untransformed data, with flags telling naxy2_ which axes are
  // logarithmic; the data themselves are logged only afterwards. Swapping these steps would apply
  // the logarithm twice.
  naxy2_(x.data(), y.data(), &n, &xmin, &xmax, &ymin, &ymax, &fx, &fy);
  if (xlog) log_in_place(x.v);
  if (ylog) log_in_place(y.v);
  long e_xlim = f.find("xlim", false), e_ylim = f.find("ylim", false);
  if (e_xlim && !limits(f, e_xlim, &xmin, &xmax)) return f.error("Bad Xlim");
  if (e_ylim && !limits(f, e_ylim, &ymin, &ymax)) return f.error("Bad Ylim");
  // The checks of lengths and limits return before this point, so a bad argument ends the call
  // before the new plot is begun. The scales must be set before typlot_ draws in them.
  beginz_();
  scale_axis(2, ylog, ymin, ymax, ly);
  if (times) {
    const f_int one = 1, mode = 2;
    timaxz_(&one, " ", &tsp[0], &tsp[1], &tsp[2], &mode, 1);
  } else {
    scale_axis(1, xlog, xmin, xmax, lx);
  }
  char t = type.empty() ? 'p' : type[0];
  typlot_(x.data(), y.data(), &n, &t, 1);
  // The labels are added to the call as xlab and ylab, so that the chained axes receives them
  // whether they were given or made up here.
  f.append(plot::char_vector({xlab}), "xlab");
  f.append(plot::char_vector({ylab}), "ylab");
  return f.chain("axes");
}

/* Points or lines of one series added to the current plot. */
f_int zlines_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, lines_state);
  plot::Frame f(*w, lines_state, {"PAR", "type", "mark", "x", "y"});
  f.start_par();
  long e_type = f.find("type", false), e_mark = f.find("mark", false);
  // One routine serves several S functions: called as "lines" it defaults to type l, under any
  // other name to type p. An explicit type overrides both.
  std::string type = e_type ? f.str_first(e_type, "") : (f.name == "lines" ? "l" : "p");
  long mark = e_mark ? f.int_first(e_mark, 2, 0) : 0;
  plot::Reals x, y;
  bool times;
  float tsp[3];
  if (f.xy(f.find("x", true), "y", true, &x, &y, &times, tsp)) return 3;
  if (f.check_unused()) return 3;
  if (x.n() != y.n()) return f.error("x and y have different lengths");
  // The axis type is a character code stored in a float parameter, hence the double cast. On a
  // logarithmic axis the user coordinates are logarithms, so the data must be logged before
  // drawing.
  if ((char)(int)AM(G_XAXT) == 'l') log_in_place(x.v);
  if ((char)(int)AM(G_YAXT) == 'l') log_in_place(y.v);
  char t = type.empty() ? 'p' : type[0];
  float pch = AM(G_PCH);
  if (e_mark) AM(G_PCH) = (float)mark;
  f_int n = (f_int)x.n();
  typlot_(x.data(), y.data(), &n, &t, 1);
  int code;
  // The earlier mark is put back after drawing, so that mark applies to this call alone. When
  // pch_code recognises the saved value, its low eight bits are stored; otherwise the value goes
  // back as it was.
  if (e_mark) AM(G_PCH) = pch_code(pch, &code) ? (float)(code & 255) : pch;
  return f.finish();
}

/* Columns of one matrix against the columns of another, each pair with its own type, mark, line and colour. */
f_int zmatpl_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, matplot_state);
  plot::Frame f(*w, matplot_state, {"x", "y", "type", "pch", "lty", "col", "PAR", "log", "xlim", "ylim"});
  bool matplot = f.name == "matplot";
  long ex = f.find("x", true);
  if (!ex) return f.error("missing argument x ");
  long ey = f.find("y", true);
  if (!ey) return f.error("missing argument y ");
  // Coerces an argument to a matrix and copies its values into v, so that taking logarithms later
  // changes the copy and not the argument. The first two entries of dim become the row and column
  // counts.
  auto matrix = [&](long e, std::vector<float> *v, long *nr, long *nc) {
    f_int p = e, de, dim, mode = 3, naok = 1;
    coemas_(&p, &de, &dim, &mode, &naok);
    plot::Vec dv{de}, mv{dim};
    v->assign(dv.r(), dv.r() + dv.n());
    *nr = mv.w()[0], *nc = mv.w()[1];
  };
  std::vector<float> X, Y;
  long xr, xc, yr, yc;
  matrix(ex, &X, &xr, &xc);
  matrix(ey, &Y, &yr, &yc);
  long e_type = f.find("type", false), e_pch = f.find("pch", false);
  long e_lty = f.find("lty", false), e_col = f.find("col", false);
  std::string type = e_type ? f.str_first(e_type, "p") : "p";
  // Marks used when pch is not given: the first column gets 1, the tenth 0, the eleventh a, and
  // the 37th starts again at 1.
  std::string pch_chars = "1234567890abcdefghijklmnopqrstuvwxyz";
  std::vector<long> pch_ints;
  if (e_pch) {
    f_int h = e_pch;
    // A character pch supplies one character per column from its first string; any other mode is
    // read as integer codes, which take precedence in the drawing loop.
    if (numode_(&h) == 5) pch_chars = f.str_first(e_pch, "");
    else {
      plot::Vec v = f.vec(e_pch, 2, false);
      pch_ints.assign(v.w(), v.w() + v.n());
    }
  }
  std::vector<float> lty = {1, 2, 3, 4, 5}, col = {1, 2, 3, 4};
  if (e_lty) {
    plot::Vec v = f.vec(e_lty, 3, false);
    lty.assign(v.r(), v.r() + v.n());
  }
  if (e_col) {
    plot::Vec v = f.vec(e_col, 3, false);
    col.assign(v.r(), v.r() + v.n());
  }
  f.start_par();
  // The drawing loop passes one row count for both columns of a pair, so with unequal counts
  // typlot_ would read past the end of the shorter one.
  if (xr != yr) return f.error("Number of rows differs for X and Y");
  if (f.name == "matlines" && !e_type) type.assign(1, 'l');
  if (matplot) {
    bool xlog = false, ylog = false;
    long e_log = f.find("log", false);
    if (e_log) parse_log(f.str_first(e_log, ""), &xlog, &ylog);
    float xmin, xmax, ymin, ymax;
    f_int nx = (f_int)X.size(), ny = (f_int)Y.size(), fx = xlog, fy = ylog;
    naran2_(X.data(), &nx, &xmin, &xmax, &fx);
    naran2_(Y.data(), &ny, &ymin, &ymax, &fy);
    f_int lx = (f_int)AM(G_LAB), ly = (f_int)AM(G_LAB + 1);
    if (xlog) log_in_place(X);
    if (ylog) log_in_place(Y);
    long e_xlim = f.find("xlim", false), e_ylim = f.find("ylim", false);
    if (e_xlim && !limits(f, e_xlim, &xmin, &xmax)) return f.error("Bad Xlim");
    if (e_ylim && !limits(f, e_ylim, &ymin, &ymax)) return f.error("Bad Ylim");
    beginz_();
    scale_axis(2, ylog, ymin, ymax, ly);
    scale_axis(1, xlog, xmin, xmax, lx);
  } else {
    if ((char)(int)AM(G_XAXT) == 'l') log_in_place(X);
    if ((char)(int)AM(G_YAXT) == 'l') log_in_place(Y);
  }
  // The loop overwrites these three parameters for each column, so they are saved here and
  // restored after it.
  float pch0 = AM(G_PCH), lty0 = AM(G_LTY), col0 = AM(G_COL);
  long ncol = std::max(xc, yc);
  f_int nr = (f_int)xr;
  // The matrix with fewer columns is reused in turn: one x column against three y columns draws
  // three series over the same x. The tests on xc and yc keep a matrix without columns from
  // causing a division by zero in the moduli.
  for (long k = 0; k < ncol && xc > 0 && yc > 0; k++) {
    char t = type.empty() ? 'p' : type[(size_t)k % type.size()];
    if (!pch_ints.empty()) AM(G_PCH) = (float)(pch_ints[(size_t)k % pch_ints.size()] & 255);
    else if (!pch_chars.empty()) AM(G_PCH) = (float)(unsigned char)pch_chars[(size_t)k % pch_chars.size()];
    if (!lty.empty()) AM(G_LTY) = lty[(size_t)k % lty.size()];
    if (!col.empty()) AM(G_COL) = col[(size_t)k % col.size()];
    // Columns lie one after another in storage. With 10 rows and 3 x columns, k = 4 gives column 1
    // and so starts at element 10.
    const float *px = X.data() + (k % xc) * xr, *py = Y.data() + (k % yc) * yr;
    typlot_(px, py, &nr, &t, 1);
  }
  int code0;
  AM(G_PCH) = pch_code(pch0, &code0) ? (float)(code0 & 255) : pch0;
  AM(G_LTY) = lty0;
  AM(G_COL) = col0;
  if (matplot) return f.chain("axes");
  return f.finish();
}

/* Text in a margin of the plot or of the outer region. */
f_int zmtext_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, mtext_state);
  plot::Frame f(*w, mtext_state, {"text", "side", "line", "outer", "at", "PAR"});
  long e_text = f.find("text", true), e_side = f.find("side", true), e_line = f.find("line", true);
  long e_outer = f.find("outer", true), e_at = f.find("at", true);
  if (!e_text) return f.error("missing argument text ");
  plot::Vec text = f.vec(e_text, 5, false);
  f_int side = (f_int)f.int_first(e_side, 2, 3);
  float line = f.real_first(e_line, 0);
  bool outer = f.int_first(e_outer, 1, 0) != 0;
  std::vector<float> at;
  if (e_at) {
    plot::Vec v = f.vec(e_at, 3, false);
    at.assign(v.r(), v.r() + v.n());
  }
  f.start_par();
  if (f.check_unused()) return 3;
  if (side < 1 || side > 4) return f.error("side should be between 1 and 4");
  // Without at, only the first string is written, and the placing along the side is left to
  // otextz_ or mtextz_. An empty text vector draws nothing.
  if (!e_at) {
    if (text.n() > 0) {
      std::string s = text.s(0);
      if (outer) otextz_(&side, &line, s.c_str(), (f_charlen)s.size());
      else mtextz_(&side, &line, s.c_str(), (f_charlen)s.size());
    }
    return f.finish();
  }
  if ((long)at.size() != text.n()) return f.error("Lengths of text and at should be the same");
  const f_int on = 1, off = 0;
  if (outer) spomoz_(&on);
  // Odd sides run along the x axis and even sides along the y axis, so that axis decides whether
  // the positions must be logged. The earlier check of side keeps it within 1 to 4.
  if ((char)(int)AM(side % 2 == 1 ? G_XAXT : G_YAXT) == 'l') log_in_place(at);
  for (size_t i = 0; i < at.size(); i++) {
    std::string s = text.s((long)i);
    gtextz_(&side, &line, &at[i], s.c_str(), (f_charlen)s.size());
  }
  if (outer) spomoz_(&off);
  return f.finish();
}
