/*
 * annotate.cpp — routines that add to the current plot or read from the
 * device: text labels (ztext_), legends (zlegen_), polygons (zpolyg_),
 * segments and arrows (zsegme_, arrows_) and the locator (zrdpen_).
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/interface/fortran_util.h"
#include "graphics/device/graphics.h"
#include "graphics/plot/frame.h"

extern "C" {
// Turns interpreter calls into marks on a plot that is already set up, or into coordinates read
// back from the device. Each call whose *w is 1 or 2 goes to plot::reentry; otherwise a
// plot::Frame collects the arguments, start_par runs, and only then is anything drawn. Coordinates
// are log-transformed before drawing on log axes, and the locator undoes that on its results.
// Colour, character size, clipping and user coordinates live in the shared array AM, so a routine
// that changes them puts the old values back before it finishes. Segments and arrows share one
// drawing routine that works on plain arrays.
S_EXPORT f_int ztext_(f_int *w);
S_EXPORT f_int zlegen_(f_int *w);
S_EXPORT f_int zpolyg_(f_int *w);
S_EXPORT f_int zsegme_(f_int *w);
S_EXPORT f_int zrdpen_(f_int *w);
S_EXPORT void arrows_(const float *x1, const float *y1, const float *x2, const float *y2, const f_int *n1,
                      const f_int *n2, const f_int *n3, const f_int *n4, const float *size, const f_int *open,
                      const f_int *rel, const float *col, const f_int *ncol);
S_EXPORT void legndz_(const f_int *n, const float *angle, const float *density, const float *colour,
                      const float *fill, const float *lty, const float *lwd, const float *symbol, const char *chars,
                      const f_int *labels, const float *x, const float *y, const f_int *nxy, const f_int *columns,
                      const float *background, f_charlen clen);
}

using plot::W;

namespace {

// One state per entry point, so that a later call with *w equal to 1 or 2 resumes the routine that
// saved it and not a neighbour.
plot::Saved text_state, legend_state, polygon_state, segments_state, rdpen_state;

// Replaces the values by their logarithms, and leaves an empty vector alone so that logtrn_ is not
// called with a count of 0.
void log_in_place(std::vector<float> &v) {
  f_int n = (f_int)v.size();
  if (n > 0) logtrn_(v.data(), &n);
}
// The axis type is a character code stored in a float, hence the two casts; 'l' marks a
// logarithmic axis.
bool xlog() { return (char)(int)AM(G_XAXT) == 'l'; }
bool ylog() { return (char)(int)AM(G_YAXT) == 'l'; }

// Fetches an argument as mode 3 (real) and copies it out, so the result can be changed and can
// outlive the Vec. A caller that passes naok as true has to deal with missing values itself, as
// arrows_ does for zsegme_.
std::vector<float> reals_of(plot::Frame &f, long e, bool naok) {
  plot::Vec v = f.vec(e, 3, naok);
  return std::vector<float>(v.r(), v.r() + v.n());
}

}  // namespace

/* Labels written at points of the current plot. */
f_int ztext_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, text_state);
  plot::Frame f(*w, text_state, {"x", "y", "labels", "col", "cex", "PAR"});
  plot::Reals x, y;
  bool times;
  float tsp[3];
  if (f.xy(f.find("x", true), "y", true, &x, &y, &times, tsp)) return 3;
  long e_lab = f.find("labels", true), e_col = f.find("col", true), e_cex = f.find("cex", true);
  plot::Vec lab;
  if (e_lab) lab = f.vec(e_lab, 11, true);
  plot::Vec colv = f.vec(e_col, 2, false);
  std::vector<float> cexv = e_cex ? reals_of(f, e_cex, false) : std::vector<float>();
  f.start_par();
  if (f.check_unused()) return 3;
  // Without labels the count is 1, not 0: each point is then labelled with its own index, and the
  // modulo below stays valid.
  long nlab = e_lab ? lab.n() : 1;
  long n = std::max({x.n(), y.n(), nlab});
  // Every vector is taken in rotation: an empty one has nothing to give.
  if (n >= 1) {
    if (x.n() == 0) return f.error("x has length 0");
    if (y.n() == 0) return f.error("y has length 0");
    if (nlab == 0) return f.error("labels has length 0");
    if (e_col && colv.n() == 0) return f.error("col has length 0");
    if (e_cex && cexv.empty()) return f.error("cex has length 0");
  }
  if (xlog()) log_in_place(x.v);
  if (ylog()) log_in_place(y.v);
  // These three are put back after the loop. The character size is kept as the ratio G_CEX / G_CSC
  // because that is the form spcexz_ takes.
  float xpd0 = AM(G_XPD), cex0 = AM(G_CEX) / AM(G_CSC), col0 = AM(G_COL);
  grz::set_xpd(1);
  long mode = e_lab ? lab.mode() : 0;
  for (long i = 0; i < n; i++) {
    float px = x.v[(size_t)(i % x.n())], py = y.v[(size_t)(i % y.n())];
    if (grz::missing(px) || grz::missing(py)) continue;
    long li = i % nlab;
    // Absent labels (mode 0) and strings (mode 5) have no numeric cell to test. For the other
    // modes a missing label skips the point, but the index still advances, so later points keep
    // their own labels and colours.
    if (mode != 0 && mode != 5) {
      const void *cell = mode == 3 ? (const void *)&lab.r()[li] : (const void *)&lab.w()[li];
      f_int m = mode;
      if (nnatst_(cell, &m)) continue;
    }
    AM(G_COL) = e_col ? (float)colv.w()[i % colv.n()] : (float)(long)col0;
    float cx = e_cex ? cexv[(size_t)(i % (long)cexv.size())] : cex0;
    spcexz_(&cx);
    f_int index = i + 1;
    // The label mode selects the drawing call: 0 writes the index, 1 writes the index only where
    // the label is true, 2 an integer, 3 a real and 5 a string. With logical labels T, F, T over
    // three points, the numbers 1 and 3 appear.
    switch (mode) {
      case 0: intz_(&px, &py, &index); break;
      case 1:
        if (lab.w()[li]) intz_(&px, &py, &index);
        break;
      case 2: {
        f_int v = lab.w()[li];
        intz_(&px, &py, &v);
        break;
      }
      case 3: realz_(&px, &py, &lab.r()[li]); break;
      case 5: {
        std::string s = lab.s(li);
        textz_(&px, &py, s.c_str(), (f_charlen)s.size());
        break;
      }
      default: break;
    }
  }
  grz::set_xpd(xpd0 > 0.5f ? 1 : 0);
  AM(G_COL) = col0;
  spcexz_(&cex0);
  return f.finish();
}

/* A legend box: one row per string with its box, mark, character and line sample. */
f_int zlegen_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, legend_state);
  std::vector<std::string> kw = {"x",   "y",   "legend", "angle", "density", "fill",       "col",
                                 "lty", "lwd", "marks",  "pch",   "ncol",    "background", "PAR"};
  plot::Frame f(*w, legend_state, kw);
  plot::Reals x, y;
  bool times;
  float tsp[3];
  if (f.xy(f.find("x", true), "y", false, &x, &y, &times, tsp)) return 3;
  long e_leg = f.find("legend", true);
  if (!e_leg) return f.error("missing argument legend ");
  plot::Vec leg = f.vec(e_leg, 5, false);
  long e_angle = f.find("angle", true), e_density = f.find("density", true), e_fill = f.find("fill", true);
  long e_col = f.find("col", true), e_lty = f.find("lty", true), e_lwd = f.find("lwd", true);
  long e_marks = f.find("marks", true), e_pch = f.find("pch", true), e_ncol = f.find("ncol", true);
  long e_bg = f.find("background", true);
  auto arg = [&](long e, float dflt) { return e ? reals_of(f, e, false) : std::vector<float>(1, dflt); };
  std::vector<float> angle = arg(e_angle, 45);
  // The default density depends on what else was given: an angle alone implies shading at 5, a
  // fill without an angle implies 0, and with neither the value is -99.
  std::vector<float> density = arg(e_density, e_angle ? 5.0f : e_fill ? 0.0f : -99.0f);
  std::vector<float> fill = arg(e_fill, 1), lty = arg(e_lty, 99999), lwd = arg(e_lwd, 99999);
  std::vector<float> marks = arg(e_marks, -1);
  std::vector<float> col = e_col ? reals_of(f, e_col, false) : std::vector<float>();
  std::string pch = e_pch ? f.str_first(e_pch, "") : "";
  f_int ncol = (f_int)f.int_first(e_ncol, 2, 1);
  float background = (float)f.int_first(e_bg, 2, 0);
  f.start_par();
  // The default colour is read only now, after start_par, while the other defaults are constants
  // and can be set earlier.
  if (!e_col) col.assign(1, AM(G_COL));
  long n = leg.n();
  // Stretches an argument to one value per legend row by taking it in rotation: two colours 2, 5
  // over three rows give 2, 5, 2. An empty argument gives zeros, which also avoids a modulo by
  // zero.
  auto rows = [&](const std::vector<float> &v) {
    std::vector<float> r((size_t)n);
    for (long i = 0; i < n; i++) r[(size_t)i] = v.empty() ? 0 : v[(size_t)i % v.size()];
    return r;
  };
  std::vector<float> A = rows(angle), D = rows(density), C = rows(col), F = rows(fill), LT = rows(lty),
                     LW = rows(lwd), M = rows(marks);
  if (xlog()) log_in_place(x.v);
  if (ylog()) log_in_place(y.v);
  // At least one element is allocated, so data() has storage behind it even when there are no
  // legend strings.
  std::vector<f_int> labels((size_t)std::max<long>(n, 1), 0);
  for (long i = 0; i < n; i++) labels[(size_t)i] = leg.w()[i];
  // Only complete pairs count as positions, so the shorter of x and y decides; with no pair at all
  // the call ends in the error below.
  f_int N = n, nxy = (f_int)std::min(x.n(), y.n());
  if (nxy < 1) return f.error("missing argument x ");
  legndz_(&N, A.data(), D.data(), C.data(), F.data(), LT.data(), LW.data(), M.data(), pch.c_str(), labels.data(),
          x.data(), y.data(), &nxy, &ncol, &background, (f_charlen)pch.size());
  return f.finish();
}

/* Filled, shaded or empty polygons, one per run of vertices without NA. */
f_int zpolyg_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, polygon_state);
  plot::Frame f(*w, polygon_state, {"density", "angle", "border", "col", "PAR"});
  plot::Reals x, y;
  bool times;
  float tsp[3];
  if (f.xy(f.find("x", true), "y", true, &x, &y, &times, tsp)) return 3;
  long e_density = f.find("density", true), e_angle = f.find("angle", true);
  long e_border = f.find("border", true), e_col = f.find("col", true);
  std::vector<float> density = e_density ? reals_of(f, e_density, false) : std::vector<float>();
  std::vector<float> angle = e_angle ? reals_of(f, e_angle, false) : std::vector<float>(1, 45);
  bool border_logical = true;
  std::vector<float> border(1, 1);
  if (e_border) {
    f_int h = e_border;
    // The mode has to be asked of the argument itself, since border is turned into reals below. It
    // decides the meaning of a positive value: a logical one only switches the outline on, a
    // number is also the colour of the outline.
    border_logical = numode_(&h) == 1;
    plot::Vec v = f.vec(e_border, 11, false);
    border.clear();
    for (long i = 0; i < v.n(); i++) border.push_back(v.mode() == 3 ? v.r()[i] : (float)v.w()[i]);
  }
  std::vector<float> col = e_col ? reals_of(f, e_col, false) : std::vector<float>();
  f.start_par();
  if (f.check_unused()) return 3;
  float col0 = AM(G_COL);
  if (!e_col) col.assign(1, col0);
  // The sign of dens chooses the fill: negative is solid, positive is hatching, and 0 leaves the
  // inside empty and draws only the border. Giving an angle without a density selects hatching at
  // 5.
  float dens = e_density ? (density.empty() ? -1 : density[0]) : (e_angle ? 5.0f : -1.0f);
  float ang = angle.empty() ? 45 : angle[0];
  if (border.empty()) return f.error("Length of border argument is 0");
  if (x.n() != y.n()) return f.error("Lengths of x and y do not match");
  if (x.n() < 3) return f.error("At least 3 points required to form polygon");
  if (col.empty()) return f.error("Length of col argument is 0");
  if (xlog()) log_in_place(x.v);
  if (ylog()) log_in_place(y.v);
  long n = x.n(), i = 0, run = 0, drawn = 0;
  while (i < n) {
    while (i < n && (grz::missing(x.v[(size_t)i]) || grz::missing(y.v[(size_t)i]))) i++;
    if (i >= n) break;
    long s = i;
    while (i < n && !grz::missing(x.v[(size_t)i]) && !grz::missing(y.v[(size_t)i])) i++;
    f_int m = (f_int)(i - s);
    // The colour advances with every run, even one too short to draw, while the border value below
    // advances only for polygons that are drawn. With runs of 5, 2 and 4 vertices, the third run
    // takes the third colour but the second border value.
    AM(G_COL) = col[(size_t)(run++ % (long)col.size())];
    // The check on x.n() above counts missing vertices too, so each run has to be tested again.
    if (m < 3) continue;
    const float *px = x.data() + s, *py = y.data() + s;
    if (dens < 0) polyz_(px, py, &m);
    else if (dens > 0) {
      // Density is lines per unit of distance, so the spacing is its reciprocal: 5 gives 0.2.
      float spacing = 1 / dens;
      hatch_(px, py, &m, &spacing, &ang);
    }
    // A fill that an interrupt stopped ends the call: no border and no
    // more polygons are drawn before the interrupt is taken.
    if (gr_signal_waiting()) break;
    float b = border[(size_t)(drawn++ % (long)border.size())];
    if (b > 0) {
      if (!border_logical) AM(G_COL) = b;
      linesz_(px, py, &m);
      const f_int one = 1;
      // linesz_ leaves the outline open; this segment joins the last vertex to the first.
      segmtz_(px + m - 1, py + m - 1, px, py, &one);
    }
  }
  AM(G_COL) = col0;
  return f.finish();
}

/* Segments, or arrows with heads at their second ends (a negative size: plain segments). */
void arrows_(const float *x1, const float *y1, const float *x2, const float *y2, const f_int *n1, const f_int *n2,
             const f_int *n3, const f_int *n4, const float *size, const f_int *open, const f_int *rel,
             const float *col, const f_int *ncol) {
  long n = std::max({*n1, *n2, *n3, *n4});
  // Each index is taken modulo its array's length, so an empty array, colours included, has to end
  // the call here before a division by zero.
  if (n < 1 || *n1 < 1 || *n2 < 1 || *n3 < 1 || *n4 < 1 || *ncol < 1) return;
  float col0 = AM(G_COL);
  auto na = [&](long i) {
    return grz::missing(x1[i % *n1]) || grz::missing(y1[i % *n2]) || grz::missing(x2[i % *n3]) ||
           grz::missing(y2[i % *n4]);
  };
  if (*size < 0) {
    // When nothing is recycled and one colour serves all, each stretch without missing values can
    // go out in a single zsegsz_ call. Otherwise the segments are drawn one by one, with the ends
    // and the colour taken in rotation.
    if (*n1 == n && *n2 == n && *n3 == n && *n4 == n && *ncol == 1) {
      AM(G_COL) = col[0];
      long i = 0;
      while (i < n) {
        while (i < n && na(i)) i++;
        long s = i;
        while (i < n && !na(i)) i++;
        f_int k = (f_int)(i - s);
        if (k > 0)
          zsegsz_(const_cast<float *>(x1 + s), const_cast<float *>(y1 + s), const_cast<float *>(x2 + s),
                  const_cast<float *>(y2 + s), &k);
      }
    } else {
      for (long i = 0; i < n; i++) {
        if (na(i)) continue;
        AM(G_COL) = col[i % *ncol];
        float a = x1[i % *n1], b = y1[i % *n2], c = x2[i % *n3], d = y2[i % *n4];
        f_int one = 1;
        zsegsz_(&a, &b, &c, &d, &one);
      }
    }
    AM(G_NEW) = 1;
  } else {
    float u[4] = {AM(G_USR), AM(G_USR + 1), AM(G_USR + 2), AM(G_USR + 3)};
    float pw = AM(G_PIN), ph = AM(G_PIN + 1);
    // For arrows the user coordinates become 0 to the plot width and 0 to its height, so that both
    // directions are measured in the same unit while the heads are drawn. The ends are rescaled to
    // match: with limits 0 to 10 and a width of 5, the value 4 becomes 2. The old limits, kept in
    // u, must be restored after the loop.
    grz::set_usr(0, pw, 0, ph);
    auto ix = [&](float v) { return (v - u[0]) * pw / (u[1] - u[0]); };
    auto iy = [&](float v) { return (v - u[2]) * ph / (u[3] - u[2]); };
    for (long i = 0; i < n; i++) {
      if (na(i)) continue;
      AM(G_COL) = col[i % *ncol];
      float a = ix(x1[i % *n1]), b = iy(y1[i % *n2]), c = ix(x2[i % *n3]), d = iy(y2[i % *n4]);
      zarowz_(&a, &b, &c, &d, size, open, rel);
    }
    grz::set_usr(u[0], u[1], u[2], u[3]);
  }
  AM(G_COL) = col0;
}

f_int zsegme_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, segments_state);
  plot::Frame f(*w, segments_state, {"x1", "y1", "x2", "y2", "size", "open", "rel", "col", "PAR"});
  long e[4];
  const char *names[4] = {"x1", "y1", "x2", "y2"};
  for (int k = 0; k < 4; k++) e[k] = f.find(names[k], true);
  long e_size = f.find("size", true), e_open = f.find("open", true), e_rel = f.find("rel", true);
  long e_col = f.find("col", true);
  for (int k = 0; k < 4; k++)
    if (!e[k]) return f.error(std::string("missing argument ") + names[k] + " ");
  std::vector<float> v[4];
  // Missing values are let through here because arrows_ skips any segment that has one.
  for (int k = 0; k < 4; k++) v[k] = reals_of(f, e[k], true);
  float size = f.real_first(e_size, 0.2f);
  f_int open = f.int_first(e_open, 1, 0) != 0, rel = f.int_first(e_rel, 1, 0) != 0;
  std::vector<float> col = e_col ? reals_of(f, e_col, false) : std::vector<float>();
  f.start_par();
  if (f.check_unused()) return 3;
  // Elements 0 and 2 hold the x values of the two ends, 1 and 3 the y values.
  if (xlog()) log_in_place(v[0]), log_in_place(v[2]);
  if (ylog()) log_in_place(v[1]), log_in_place(v[3]);
  // The same entry serves both function names; under the name segments a negative size sends
  // arrows_ to its headless branch, whatever size was given.
  if (f.name == "segments") size = -1;
  if (!e_col) col.assign(1, AM(G_COL));
  f_int n[4], nc = (f_int)col.size();
  for (int k = 0; k < 4; k++) n[k] = (f_int)v[k].size();
  arrows_(v[0].data(), v[1].data(), v[2].data(), v[3].data(), &n[0], &n[1], &n[2], &n[3], &size, &open, &rel,
          col.data(), &nc);
  return f.finish();
}

/* The locator: points marked on the device, optionally drawn as they come. */
f_int zrdpen_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, rdpen_state);
  plot::Frame f(*w, rdpen_state, {"n", "type", "noclick", "PAR"});
  long e_n = f.find("n", true), e_type = f.find("type", true), e_noclick = f.find("noclick", true);
  long n = f.int_first(e_n, 2, 500);
  std::string type = f.str_first(e_type, "n");
  bool noclick = f.int_first(e_noclick, 1, 0) != 0;
  f.start_par();
  if (f.check_unused()) return 3;
  if (n < 0) return f.error("Number of points must not be negative");
  // One element is kept even for n equal to 0, because the noclick request still passes both
  // buffers to zrdpnz_.
  std::vector<float> x((size_t)std::max<long>(n, 1)), y((size_t)std::max<long>(n, 1));
  char t = type.empty() ? 'n' : type[0];
  f_int count = 0, m = 0;
  if (noclick) {
    m = 0;
    zrdpnz_(x.data(), y.data(), &count, &m);
  } else if (t == 'n') {
    m = n;
    // An m of 0 is what the noclick request passes, so asking for no points must not reach
    // zrdpnz_.
    if (n > 0) zrdpnz_(x.data(), y.data(), &count, &m);
  } else {
    float xpd0 = AM(G_XPD);
    grz::set_xpd(1);
    // Points are requested one at a time so that each can be drawn before the next is read. A
    // request that yields nothing ends the loop, and count then covers just the points already
    // read.
    for (long i = 0; i < n; i++) {
      f_int got = 0, one = 1;
      zrdpnz_(&x[(size_t)i], &y[(size_t)i], &got, &one);
      if (got < 1) break;
      count = i + 1;
      f_int k1 = 1, k2 = 2;
      const float *px = &x[(size_t)i], *py = &y[(size_t)i];
      switch (t) {
        case 'p': pointz_(px, py, &k1); break;
        case 'l':
          // Lines join the new point to the one before it, so the first point has none.
          if (i > 0) linesz_(px - 1, py - 1, &k2);
          break;
        case 'b':
          if (i > 0) dlinez_(px - 1, py - 1, &k2);
          pointz_(px, py, &k1);
          break;
        case 'o':
          if (i > 0) linesz_(px - 1, py - 1, &k2);
          pointz_(px, py, &k1);
          break;
        default: break;
      }
    }
    grz::set_xpd(xpd0 > 0.5f ? 1 : 0);
  }
  if (count > 0) {
    // On log axes the device gives logarithms, so they are raised back to data values: 2 becomes
    // 100. This has to wait until drawing is over, because the loop above draws from the same
    // arrays in plot coordinates.
    for (long i = 0; i < count; i++) {
      if (xlog()) x[(size_t)i] = std::pow(10.0f, x[(size_t)i]);
      if (ylog()) y[(size_t)i] = std::pow(10.0f, y[(size_t)i]);
    }
    f.append(plot::real_vector(x.data(), count), "x");
    f.append(plot::real_vector(y.data(), count), "y");
    if (noclick) {
      // m went in by address as 0; what it holds after the call is returned as n.
      long first = m;
      f.append(plot::int_vector(&first, 1), "n");
    }
  }
  return f.finish();
}
