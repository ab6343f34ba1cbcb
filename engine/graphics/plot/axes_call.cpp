/*
 * axes_call.cpp — titles, axes and the box of the current plot (zaxes_,
 * also reached as title through ztitle_), and one axis on any side
 * (zaxis_).  zaxes_ ends the chained calls of the routines that draw a whole
 * plot; it hands back the arguments it did not use.
 */
#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "graphics/plot/frame.h"
#include "stats/classic/classic.h"

extern "C" {
// Writes titles and axes into the margins of the current plot. The axes and title entries differ
// in their saved state and then share one routine, which places each text only if the margin has
// room, draws axes and box on request, and returns whatever arguments it did not recognise. That
// is how a plotting routine that chains here passes its own results back to the caller. The
// single-axis entry works out tick positions, labels and margin lines itself, and hands them to a
// standard axis routine or to vaxisz_. It may switch the outer margin on, and then has to switch
// it off on each way out.
S_EXPORT f_int zaxes_(f_int *w);
S_EXPORT f_int ztitle_(f_int *w);
S_EXPORT f_int zaxis_(f_int *w);
S_EXPORT void taxisz_(const f_int *side, const f_int *ticks, const f_int *labels);
}

using plot::W;

namespace {

plot::Saved axes_state, title_state, axis_state;

void margin_text(f_int side, float line, const std::string &s) {
  mtextz_(&side, &line, s.c_str(), (f_charlen)s.size());
}

// Picks the axis routine from the axis type code; a type other than 's', 't' or 'l' draws no axis.
void draw_axis(char type, f_int side, f_int ticks, f_int labels) {
  switch (type) {
    case 's': saxisz_(&side, &ticks, &labels); break;
    case 't': taxisz_(&side, &ticks, &labels); break;
    case 'l': laxisz_(&side, &ticks, &labels); break;
    default: break;
  }
}

f_int titles_and_axes(f_int *w, plot::Saved &st) {
  plot::Frame f(*w, st, {"main", "sub", "xlab", "ylab", "axes", "PAR"});
  // Reports separately whether the argument was present, because an empty string that was given
  // differs from none at all.
  auto string_arg = [&](const char *kw, bool *given) {
    long e = f.find(kw, true);
    *given = e != 0;
    return f.str_first(e, "");
  };
  bool has_main, has_sub, has_xlab, has_ylab;
  std::string main = string_arg("main", &has_main), sub = string_arg("sub", &has_sub);
  std::string xlab = string_arg("xlab", &has_xlab), ylab = string_arg("ylab", &has_ylab);
  long e_axes = f.find("axes", true);
  // Unless the argument says otherwise, axes are drawn when the call was made under the name axes
  // and left out under title.
  bool axes = e_axes ? f.int_first(e_axes, 1, 0) != 0 : f.name == "axes";
  f.start_par();

  float c = AM(G_CEX) / AM(G_CSC);
  // u is the size of one margin line, so b, l and t are the bottom, left and top margins counted
  // in lines, the unit margin_text takes. h is the character height in the same unit.
  float u = std::max(AM(G_CIN), AM(G_CIN + 1)) * AM(G_MEX) / c;
  float b = AM(G_MAI) / u, l = AM(G_MAI + 1) / u, t = AM(G_MAI + 2) / u;
  float h = c / AM(G_MEX);
  float m1 = AM(G_MGP), m2 = AM(G_MGP + 1);
  long e = (long)AM(G_ERR);
  auto warn = [&](const std::string &m) {
    // A negative G_ERR silences the warnings about missing room.
    if (e >= 0) f.warn(m);
  };
  if (has_main) {
    float big = 1.5f * c;
    spcexz_(&big);
    // The main title sits two character heights up, or lower when the top margin is tight. With h
    // = 1, a margin of 4 lines gives 2, one of 3 gives 1.5, and one of 1.5 gives 0, which counts
    // as no room.
    float at = std::min(2 * h, t - 1.5f * h);
    if (at > 0) margin_text(3, at, main);
    else if (!main.empty()) warn("No room for main title");
    spcexz_(&c);
  }
  if (has_sub) {
    // The subtitle goes one character height beyond the x label, so it needs that much more
    // margin: with h = 1 and m1 = 3, the label needs 4 lines and the subtitle 5.
    if (b - h >= h + m1) margin_text(1, h + m1, sub);
    else if (!sub.empty()) warn("No room for subtitle");
  }
  if (has_xlab) {
    if (b - h >= m1) margin_text(1, m1, xlab);
    else if (!xlab.empty()) warn("No room for xlab");
  }
  if (has_ylab) {
    if (l - h >= m1) margin_text(2, m1, ylab);
    else if (!ylab.empty()) warn("No room for ylab");
  }
  if (axes) {
    if (m2 > b - h) warn("No room for X-axis");
    else draw_axis((char)(int)AM(G_XAXT), 1, 1, 1);
    if (m2 > l - h) warn("No room for Y-axis");
    else draw_axis((char)(int)AM(G_YAXT), 2, 1, 1);
    // The box is drawn even when an axis was left out for lack of room.
    boxz_();
  }
  // The result: every argument left over, in the order given.
  for (long k = 1; k <= W(f.d + 2); k++) {
    // Entries are four words long and the first starts at f.d + 8. One whose first word is 1 is
    // not returned; the others are, such as the bar centres that zbarpl_ appends.
    long a = f.d + 4 * k + 4;
    if (W(a) != 1) f.append_entry(a);
  }
  return f.finish();
}

// Tick positions for a normal scale when distn is given without at. They are probabilities, turned
// into quantiles by qnorms_ further down, so 0.5 lands at 0.
const float normal_probabilities[16] = {0.0001f, 0.001f, 0.005f, 0.01f, 0.02f, 0.05f, 0.1f,  0.25f,
                                        0.5f,    0.75f,  0.9f,   0.95f, 0.99f, 0.995f, 0.999f, 0.9999f};

}  // namespace

f_int zaxes_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, axes_state);
  return titles_and_axes(w, axes_state);
}

f_int ztitle_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, title_state);
  return titles_and_axes(w, title_state);
}

/* One axis: standard, at given positions, with given labels, on a normal scale, in the outer margin. */
f_int zaxis_(f_int *w) {
  if (*w == 1 || *w == 2) {
    if (axis_state.set || *w == 1) {
      // an error may end the call while the outer margin is switched on
      if (AM(G_OMO) > 0.5f) {
        const f_int off = 0;
        spomoz_(&off);
      }
    }
    return plot::reentry(*w, axis_state);
  }
  plot::Frame f(*w, axis_state, {"side", "at", "labels", "ticks", "distn", "line", "pos", "outer", "PAR"});
  long e_side = f.find("side", true), e_at = f.find("at", true), e_lab = f.find("labels", true);
  long e_ticks = f.find("ticks", true), e_distn = f.find("distn", true), e_line = f.find("line", true);
  long e_pos = f.find("pos", true), e_outer = f.find("outer", true);
  if (!e_side) return f.error("missing argument side ");
  long side = f.int_first(e_side, 2, 0);
  std::vector<float> at;
  if (e_at) {
    plot::Vec v = f.vec(e_at, 3, false);
    at.assign(v.r(), v.r() + v.n());
  }
  bool ticks = f.int_first(e_ticks, 1, 1) != 0;
  std::string distn;
  if (e_distn) distn = f.str_first(e_distn, "");
  bool outer = f.int_first(e_outer, 1, 0) != 0;
  float line_given = e_line ? f.real_first(e_line, 0) : 0;
  float pos = e_pos ? f.real_first(e_pos, 0) : 0;
  f.start_par();
  if (f.check_unused()) return 3;
  if (side < 1 || side > 4) return f.error("Side must equal 1 2 3 or 4");
  bool omo_on = false;
  const f_int on = 1, off = 0;
  // omo_on records that this call switched the outer margin on; if it was on already, it is left
  // on at the end.
  if (outer && !(AM(G_OMO) > 0.5f)) {
    spomoz_(&on);
    omo_on = true;
  }
  auto fail = [&](const std::string &m) {
    if (omo_on) spomoz_(&off);
    return f.error(m);
  };
  float m2 = AM(G_MGP + 1), m3 = AM(G_MGP + 2);
  // Odd sides (1, 3) carry the x axis and even sides the y axis. pos is a coordinate on the other
  // axis, so perp decides whether its logarithm is needed.
  bool xside = side % 2 == 1;
  char type = (char)(int)AM(xside ? G_XAXT : G_YAXT), perp = (char)(int)AM(xside ? G_YAXT : G_XAXT);
  f_int L = (f_int)AM(G_LAB + 2);
  float line = e_line ? line_given : m3;
  if (e_pos) {
    float v = perp == 'l' ? std::log10(pos) : pos;
    f_int s = -side;
    // The position given by pos is converted to a margin line here and so takes precedence over
    // line.
    zutomz_(&v, &s, &line);
  }
  f_int sd = side;
  if (e_distn) {
    const std::string normal = "normal ";
    // Any non-empty leading part of the word is accepted, such as "n" or "norm".
    bool ok = !distn.empty() && distn.size() <= normal.size() && normal.compare(0, distn.size(), distn) == 0;
    if (!ok) {
      if (omo_on) spomoz_(&off);
      omo_on = false;
      fort_encode_clear();
      std::string m = "Distribution " + distn + " not recognized";
      const f_int n = (f_int)m.size(), q = 0, unit = 2;
      encs00_(m.data(), &n, &q, n);
      prtfil_(&unit);
      zzabt_();
    }
    if (!e_at) at.assign(normal_probabilities, normal_probabilities + 16);
  } else if (!e_at) {
    // Moves the axis to the requested line and keeps the distance between labels and axis. With m2
    // = 1, m3 = 0 and line = 2, the labels go to 3 and the axis to 2. Both parameters are restored
    // after drawing.
    AM(G_MGP + 1) = m2 - m3 + line;
    AM(G_MGP + 2) = line;
    bool labels = true;
    if (e_lab) {
      plot::Vec v = f.vec(e_lab, 1, true);
      labels = v.n() > 0 && v.w()[0] == 1;
    }
    if (ticks || labels) draw_axis(type, sd, ticks ? 1 : 0, labels ? 1 : 0);
    AM(G_MGP + 1) = m2;
    AM(G_MGP + 2) = m3;
    if (omo_on) spomoz_(&off);
    return f.finish();
  }
  // Given positions (or the default probabilities), sorted, labels alongside.
  long lab_mode = 0;  // 0 absent, 1 logical, 2 integer, 3 real, 5 character
  std::vector<long> lab_words;
  std::vector<float> lab_reals;
  if (e_lab) {
    f_int h = e_lab;
    long m = numode_(&h);
    // Mode 4 and modes without their own handling are read as reals.
    lab_mode = m == 4 ? 3 : m;
    if (lab_mode != 1 && lab_mode != 2 && lab_mode != 3 && lab_mode != 5) lab_mode = 3;
    plot::Vec v = f.vec(e_lab, (f_int)lab_mode, lab_mode != 5 && lab_mode != 1 ? true : false);
    if (lab_mode == 3) lab_reals.assign(v.r(), v.r() + v.n());
    else lab_words.assign(v.w(), v.w() + v.n());
  }
  long n = (long)at.size();
  if (lab_mode == 0 || lab_mode == 1) {
    std::sort(at.begin(), at.end());
  } else {
    long nl = lab_mode == 3 ? (long)lab_reals.size() : (long)lab_words.size();
    // This has to come before the reordering, which indexes the labels by position number.
    if (nl != n) return fail("Number of labels must match number of positions");
    std::vector<long> idx((size_t)n);
    std::iota(idx.begin(), idx.end(), 0);
    // Sorts an index instead of the positions, so that each label moves with its position: at 30,
    // 10, 20 with labels a, b, c becomes 10, 20, 30 with b, c, a. Equal positions keep the order
    // given.
    std::stable_sort(idx.begin(), idx.end(), [&](long a, long b) { return at[(size_t)a] < at[(size_t)b]; });
    std::vector<float> a2((size_t)n), r2;
    std::vector<long> w2;
    for (long i = 0; i < n; i++) {
      a2[(size_t)i] = at[(size_t)idx[(size_t)i]];
      if (lab_mode == 3) r2.push_back(lab_reals[(size_t)idx[(size_t)i]]);
      else w2.push_back(lab_words[(size_t)idx[(size_t)i]]);
    }
    at = a2;
    lab_reals = r2;
    lab_words = w2;
  }
  if (type == 'l' || e_distn) {
    // The labels must be copied before the positions are transformed, or the axis would show
    // logarithms or quantiles: a tick at 100 moves to 2 but is still labelled 100.
    if (lab_mode == 0) {
      lab_mode = 3;
      lab_reals = at;
    }
    for (auto &v : at) v = type == 'l' && !e_distn ? std::log10(v) : qnorms_(&v);
  }
  if (lab_mode == 0) {
    lab_mode = 1;
    lab_words.assign(1, 1);
  }
  float labline = m2 - m3 + line;
  f_int N = n, code;
  std::vector<float> values((size_t)std::max<long>(n, 1), 0);
  std::vector<f_int> labs((size_t)std::max<long>(n, 1), 0);
  if (lab_mode == 1) {
    // The size of code tells what to write: 11 the positions, 12 the reals in values, 13 the
    // strings in labs. A negative sign means no ticks, and 0 means ticks without labels.
    bool first = !lab_words.empty() && lab_words[0] == 1;
    if (first) code = ticks ? 11 : -11;
    else if (ticks) code = 0;
    else {
      if (omo_on) spomoz_(&off);
      return f.finish();
    }
  } else if (lab_mode == 5) {
    if ((long)lab_words.size() != n) return fail("Number of labels does not match number of positions");
    for (long i = 0; i < n; i++) labs[(size_t)i] = lab_words[(size_t)i];
    code = ticks ? 13 : -13;
  } else {
    if (lab_mode == 2)
      for (long v : lab_words) lab_reals.push_back((float)v);
    if ((long)lab_reals.size() != n) return fail("Number of labels does not match number of positions");
    for (long i = 0; i < n; i++) values[(size_t)i] = lab_reals[(size_t)i];
    code = ticks ? 12 : -12;
  }
  vaxisz_(&sd, &labline, &line, at.data(), values.data(), labs.data(), &N, &L, &code);
  if (omo_on) spomoz_(&off);
  return f.finish();
}
