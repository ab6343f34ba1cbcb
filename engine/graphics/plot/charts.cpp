/*
 * charts.cpp — pie charts (zpie_), tables of bars (zmulba_ with mulbar_
 * and rect_) and star plots (zstars_, and zxstar_ for the key star).  Pie
 * and table charts chain to title; star plots return nothing.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/interface/fortran_util.h"
#include "graphics/plot/frame.h"

extern "C" {
S_EXPORT f_int zpie_(f_int *w);
S_EXPORT f_int zmulba_(f_int *w);
S_EXPORT f_int zstars_(f_int *w);
S_EXPORT f_int zxstar_(f_int *w);
// width and height are nr by nc matrices stored by columns. base (nr values) and centre (nc
// values) are results: zmulba_ places its row and column labels with them after the call.
S_EXPORT void mulbar_(const float *width, const float *height, const f_int *nr, const f_int *nc, float *base,
                      float *centre, const float *gap);
S_EXPORT void rect_(const float *x, const float *y, const float *w, const float *h);
S_EXPORT void piez_(const float *x, const f_int *n, const f_int *labels, const float *scale, const float *dmin,
                    const float *dmax, const f_int *explode, const float *angles, const float *densities,
                    const float *colours, const f_int *rotate);
S_EXPORT void stars_(float *x, const f_int *n, const f_int *p, const f_int *full, const f_int *scale,
                     const float *radii, const char *type, const f_int *labels, const f_int *nlab, const f_int *title,
                     const f_int *m, const f_int *byrow, f_int *nrow, f_int *ncol, f_charlen tlen);
// Takes type before radii, the other way round from stars_. The last argument of both is the
// length of the type string, passed by value.
S_EXPORT void starsy_(float *x, const f_int *n, const f_int *p, const f_int *full, const f_int *scale,
                      const char *type, const float *radii, const f_int *labels, const f_int *row, f_charlen tlen);
}

using plot::W;

namespace {

plot::Saved pie_state, mulbar_state, stars_state, xstars_state;

/* The component directory of a structure argument (a plain value becomes its "Data"). */
long structure_dir(long e) {
  f_int p = e, r;
  coehis_(&p, &r);
  return W(r + 3);
}

/* A real matrix argument: values, rows and columns. */
void matrix(long e, bool naok, std::vector<float> *v, long *nr, long *nc) {
  f_int p = e, d, dim, mode = 3, na = naok;
  coemas_(&p, &d, &dim, &mode, &na);
  // Values stay in column order, element (r, c) at r + c * nr. A plain vector has no two
  // dimensions and becomes a single column: 6 values give 6 rows and 1 column.
  plot::Vec dv{d}, mv{dim};
  v->assign(dv.r(), dv.r() + dv.n());
  *nr = mv.n() >= 2 ? mv.w()[0] : dv.n();
  *nc = mv.n() >= 2 ? mv.w()[1] : 1;
}

std::vector<f_int> numbers(long n) {
  std::vector<f_int> v((size_t)n);
  for (long i = 0; i < n; i++) v[(size_t)i] = plot::stack(std::to_string(i + 1));
  return v;
}

}  // namespace

/* A pie chart of the absolute values; the title by a chained call. */
f_int zpie_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, pie_state);
  plot::Frame f(*w, pie_state,
                {"x", "names", "explode", "style", "PAR", "size", "inner", "outer", "angle", "density", "col",
                 "rotate"});
  const long args = f.d;
  long ex = f.find("x", true);
  if (!ex) return f.error("missing argument x ");
  plot::Vec x = f.vec(ex, 3, false);
  long e_names = f.find("names", true), e_explode = f.find("explode", true);
  plot::Vec names = f.vec(e_names, 5, false);
  long e_style = f.find("style", true);
  if (!e_style) return f.error("missing argument style ");
  f.start_par();
  const long n = x.n();
  f_int sd = (f_int)structure_dir(e_style);
  // Style lookups run on a copy of the style's directory, so their marks do not reach the caller's
  // list. f.d has to return to args before any error is reported or the call is chained.
  f.d = cpdir_(&sd);
  // An absent component gives one default value, but a component of length zero gives an empty
  // vector. That case is refused below, because the recycling takes a remainder by the length.
  auto reals = [&](const char *kw, float dflt) {
    long e = f.find(kw, true);
    if (!e) return std::vector<float>{dflt};
    plot::Vec v = f.vec(e, 3, false);
    return std::vector<float>(v.r(), v.r() + v.n());
  };
  std::vector<float> size = reals("size", 0.75f), inner = reals("inner", 0.3f), outer = reals("outer", 1.1f);
  std::vector<float> angle = reals("angle", 45), density = reals("density", 0), col = reals("col", 0);
  f_int rotate = f.int_first(f.find("rotate", true), 1, 1) != 0;
  f.d = args;
  if (e_names && names.n() != n) return f.error("There must be as many names as data values");
  if (size.empty() || inner.empty() || outer.empty() || angle.empty() || density.empty() || col.empty())
    return f.error("style components need at least one value");
  std::vector<f_int> explode((size_t)n, 0);
  if (e_explode) {
    f_int h = e_explode;
    // Logical values are recycled over the slices, so (T, F) with three slices moves out the first
    // and third. Other values are slice numbers from 1: a 2 with four slices sets the second flag,
    // and 0 or a number above n is an error.
    if (numode_(&h) == 1) {
      plot::Vec v = f.vec(e_explode, 1, false);
      for (long i = 0; i < n && v.n() > 0; i++) explode[(size_t)i] = v.w()[i % v.n()] != 0;
    } else {
      plot::Vec v = f.vec(e_explode, 2, false);
      for (long k = 0; k < v.n(); k++) {
        long s = v.w()[k];
        if (s < 1 || s > n) return f.error("explode value out of bounds");
        explode[(size_t)s - 1] = 1;
      }
    }
  }
  std::vector<float> A((size_t)n), D((size_t)n), C((size_t)n);
  for (long i = 0; i < n; i++) {
    // Shorter style vectors are repeated: angles 45 and 90 over three slices give 45, 90, 45. Of
    // size, inner and outer the first value alone is used.
    A[(size_t)i] = angle[(size_t)i % angle.size()];
    D[(size_t)i] = density[(size_t)i % density.size()];
    C[(size_t)i] = col[(size_t)i % col.size()];
  }
  // At least one element is kept so that data() has something to point at when there are no
  // values. The entries stay 0 when no names were given.
  std::vector<f_int> labels((size_t)std::max<long>(n, 1), 0);
  if (e_names)
    for (long i = 0; i < n; i++) labels[(size_t)i] = names.w()[i];
  beginz_();
  f_int N = n;
  piez_(x.r(), &N, labels.data(), &size[0], &inner[0], &outer[0], explode.data(), A.data(), D.data(), C.data(),
        &rotate);
  return f.chain("title");
}

/* The outline of the rectangle x -/+ w/2 by y .. y + h. */
void rect_(const float *x, const float *y, const float *w, const float *h) {
  // x is the middle of the bar and y its baseline. A negative height draws the bar downwards: y =
  // 5 and h = -2 reach down to 3. The first corner is repeated as the fifth point to close the
  // outline.
  float l = *x - *w / 2, r = *x + *w / 2, b = *y, t = *y + *h;
  float X[5] = {l, r, r, l, l}, Y[5] = {b, b, t, t, b};
  const f_int five = 5;
  linesz_(X, Y, &five);
}

/* Bands of bars, one per row, columns as wide as their widest bar; the baselines dashed. */
void mulbar_(const float *width, const float *height, const f_int *nrp, const f_int *ncp, float *base, float *centre,
             const float *gap) {
  const long nr = *nrp, nc = *ncp;
  const float g = *gap;
  // hi and lo start at 0, so the baseline lies inside its band even if all heights have one sign.
  // Heights 3, -1 and 2 give hi 3, lo -1 and a band of 4.
  std::vector<float> cw((size_t)nc, 0), hi((size_t)nr, 0), lo((size_t)nr, 0);
  float S = 0, T = 0;
  for (long c = 0; c < nc; c++) {
    for (long r = 0; r < nr; r++) cw[(size_t)c] = std::max(cw[(size_t)c], width[r + c * nr]);
    S += cw[(size_t)c];
  }
  for (long r = 0; r < nr; r++) {
    for (long c = 0; c < nc; c++)
      hi[(size_t)r] = std::max(hi[(size_t)r], height[r + c * nr]), lo[(size_t)r] = std::min(lo[(size_t)r], height[r + c * nr]);
    T += hi[(size_t)r] - lo[(size_t)r];
  }
  // The plot is stretched by the share g in both directions, and the extra is divided evenly as
  // gaps between columns and rows, with half a gap at each edge.
  grz::set_usr(0, S * (1 + g), 0, T * (1 + g));
  const float cg = nc > 0 ? S * g / (float)nc : 0, bg = nr > 0 ? T * g / (float)nr : 0;
  float at = 0;
  for (long c = 0; c < nc; c++) {
    // Widest bars 2 and 3 with g = 0.2 give S = 5, a plot 6 wide and gaps of 0.5. The centres fall
    // at 1.25 and 4.25, and the last bar ends at 5.75, half a gap from the edge.
    at += c == 0 ? cg / 2 + cw[0] / 2 : cw[(size_t)c - 1] / 2 + cg + cw[(size_t)c] / 2;
    centre[c] = at;
  }
  // Rows are laid from the top down, so the first row is the highest band. top is the upper edge
  // of the next band; lo is zero or negative, so adding it moves down past the bars below the
  // baseline before the gap is taken off.
  float top = T * (1 + g) - bg / 2;
  for (long r = 0; r < nr; r++) {
    base[r] = top - hi[(size_t)r];
    top = base[r] + lo[(size_t)r] - bg;
  }
  for (long r = 0; r < nr; r++)
    for (long c = 0; c < nc; c++) rect_(&centre[c], &base[r], &width[r + c * nr], &height[r + c * nr]);
  // The line type is saved because the baselines are drawn with type 2, and put back so that it
  // does not carry over into later drawing.
  float lty = AM(G_LTY);
  AM(G_LTY) = 2;
  const f_int one = 1;
  const float x0 = 0, x1 = S * (1 + g);
  for (long r = 0; r < nr; r++) ytickz_(&base[r], &one, &x0, &x1);
  AM(G_LTY) = lty;
}

/* A table of bars with row and column labels; the title by a chained call. */
f_int zmulba_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, mulbar_state);
  plot::Frame f(*w, mulbar_state, {"width", "height", "rowlab", "collab", "gap", "PAR"});
  long e_w = f.find("width", true);
  if (!e_w) return f.error("missing argument width ");
  long e_h = f.find("height", true);
  if (!e_h) return f.error("missing argument height ");
  std::vector<float> W_, H;
  long wr, wc, hr, hc;
  matrix(e_w, false, &W_, &wr, &wc);
  matrix(e_h, false, &H, &hr, &hc);
  long e_rl = f.find("rowlab", true), e_cl = f.find("collab", true);
  plot::Vec rl = f.vec(e_rl, 5, false), cl = f.vec(e_cl, 5, false);
  float gap = f.real_first(f.find("gap", true), 0.2f);
  f.start_par();
  // mulbar_ indexes both matrices with one set of dimensions, so they must have the same shape,
  // not just the same length. Negative widths are refused below, while heights may be negative.
  if (wr != hr || wc != hc) return f.error("width and height do not match");
  for (float v : W_)
    if (v < 0) return f.error("widths must be non-negative");
  std::vector<float> base((size_t)wr), centre((size_t)wc);
  beginz_();
  const f_int nr = wr, nc = wc;
  mulbar_(W_.data(), H.data(), &nr, &nc, base.data(), centre.data(), &gap);
  // Both rotations are saved once and restored after each set of labels. zcsizz_ follows each
  // change of them, including the restoring ones.
  float srt = AM(G_SRT), crt = AM(G_CRT);
  const float line = 1;
  if (e_rl) {
    AM(G_SRT) = AM(G_CRT) = 90;
    zcsizz_();
    const f_int side = 2;
    // A wrong number of labels is no error: extra ones are dropped and rows without one stay
    // blank. The same holds for the column labels.
    for (long i = 0; i < std::min(rl.n(), wr); i++) {
      std::string s = rl.s(i);
      gtextz_(&side, &line, &base[(size_t)i], s.c_str(), (f_charlen)s.size());
    }
    AM(G_SRT) = srt, AM(G_CRT) = crt;
    zcsizz_();
  }
  if (e_cl) {
    AM(G_SRT) = AM(G_CRT) = 0;
    zcsizz_();
    const f_int side = 1;
    for (long j = 0; j < std::min(cl.n(), wc); j++) {
      std::string s = cl.s(j);
      gtextz_(&side, &line, &centre[(size_t)j], s.c_str(), (f_charlen)s.size());
    }
    AM(G_SRT) = srt, AM(G_CRT) = crt;
    zcsizz_();
  }
  return f.chain("title");
}

/* One star per row of a matrix, many to a page. */
f_int zstars_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, stars_state);
  plot::Frame f(*w, stars_state,
                {"x", "full", "scale", "radius", "type", "labels", "head", "max", "byrow", "nrow", "ncol", "PAR"});
  long ex = f.find("x", true);
  if (!ex) return f.error("missing argument x ");
  std::vector<float> x;
  long n, m;
  matrix(ex, true, &x, &n, &m);
  f_int full = f.int_first(f.find("full", true), 1, 1) != 0, scale = f.int_first(f.find("scale", true), 1, 1) != 0;
  float radius = (float)f.int_first(f.find("radius", true), 2, 1);
  std::string type = f.str_first(f.find("type", true), "l");
  long e_labels = f.find("labels", true);
  plot::Vec lv = f.vec(e_labels, 5, false);
  long e_head = f.find("head", true);
  // A given head is used as it stands, otherwise the label of x serves as the title.
  std::string head = e_head ? f.str_first(e_head, "") : f.label(ex);
  if (head.compare(0, 2, "..") == 0) head.clear();  // an element of "..." has no label of its own
  // max defaults to the number of rows. nrow and ncol are 0 when not given, and stars_ receives
  // them through pointers it may write to.
  f_int max = f.int_first(f.find("max", true), 2, n), byrow = f.int_first(f.find("byrow", true), 1, 0) != 0;
  f_int nrow = f.int_first(f.find("nrow", true), 2, 0), ncol = f.int_first(f.find("ncol", true), 2, 0);
  f.start_par();
  // Star plots end without a chained call, so leftover arguments are refused here; zpie_ and
  // zmulba_, which chain to title, make no such check.
  if (f.check_unused()) return 3;
  std::vector<f_int> labels = e_labels ? std::vector<f_int>(lv.w(), lv.w() + lv.n()) : numbers(n);
  // This also catches a matrix without rows, for which numbers(n) yields no labels.
  if (labels.empty()) return f.error("labels must have at least one string");
  f_int N = n, M = m, nl = (f_int)labels.size(), title = plot::stack(head);
  // Just the first letter of type counts, so "line" works like "l", and an empty string falls back
  // to 'l'.
  char t = type.empty() ? 'l' : type[0];
  stars_(x.data(), &N, &M, &full, &scale, &radius, &t, labels.data(), &nl, &title, &max, &byrow, &nrow, &ncol, 1);
  return f.finish();
}

/* The key star of one row, its rays labelled with the column names. */
f_int zxstar_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, xstars_state);
  plot::Frame f(*w, xstars_state, {"x", "full", "scale", "radius", "type", "collab", "sample", "PAR"});
  long ex = f.find("x", true);
  if (!ex) return f.error("missing argument x ");
  std::vector<float> x;
  long n, m;
  matrix(ex, true, &x, &n, &m);
  f_int full = f.int_first(f.find("full", true), 1, 1) != 0, scale = f.int_first(f.find("scale", true), 1, 1) != 0;
  // radius is read as a logical here and becomes 1 or 0, while zstars_ reads it as an integer.
  float radius = f.int_first(f.find("radius", true), 1, 1) != 0 ? 1.0f : 0.0f;
  std::string type = f.str_first(f.find("type", true), "l");
  long e_cl = f.find("collab", true);
  plot::Vec cl = f.vec(e_cl, 5, false);
  f_int sample = f.int_first(f.find("sample", true), 2, 1);
  f.start_par();
  if (f.check_unused()) return 3;
  // Unlike the labels of zmulba_, these must match the columns exactly, one for each ray. Without
  // them the rays are numbered from 1 to m.
  if (e_cl && cl.n() != m) return f.error("Wrong number of column labels");
  if (sample < 1 || sample > n) return f.error("sample must be a row number from 1 to " + std::to_string(n));
  std::vector<f_int> labels = e_cl ? std::vector<f_int>(cl.w(), cl.w() + cl.n()) : numbers(m);
  f_int N = n, M = m;
  char t = type.empty() ? 'l' : type[0];
  // The whole matrix goes along with the row number, not the chosen row by itself. sample stays
  // 1-based, as checked above.
  starsy_(x.data(), &N, &M, &full, &scale, &t, &radius, labels.data(), &sample, 1);
  return f.finish();
}
