/*
 * titles.cpp — the title, axes and axis entries: titles and axis labels in
 * the margins in their element colours, expansions, fonts and rotations;
 * both standard axes with the box; one axis on any side with chosen tick
 * positions, labels, a logarithmic or normal-probability scale.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"
#include "graphlib/grzlib.h"

using namespace gr;

namespace {

// Reads title, label and axis arguments, checks whether each text has room in its margin, and
// hands the drawing to the grz_ routines. S_title and S_axes both run process_titles_axes and
// differ in whether axes are drawn by default; S_axis works separately and builds one axis from
// its own arguments. Both paths apply inline graphics parameters with S_process_par first and pass
// the saved ones back to it at the end. In process_titles_axes, kept_text also resets colour,
// font, size and rotation after an element, so its style does not reach the next.
bool single_col() { return graph_get_ptr()->single_col_par_mode != 0; }

void element_style(int rgba, float cex, float font, float srt) {
  // When single_col() holds, nothing is set: size, font and rotation stay as they are too, not
  // just the colour.
  if (single_col()) return;
  long r, g, b, a;
  get_rgba_group(rgba, &r, &g, &b, &a);
  set_colrgba(r, g, b, a);
  set_am(G_COL, 1);
  set_cex(cex), set_font(font), set_srt(srt);
}

// keep() must run before the first put_back(), which can then be repeated because it leaves the
// kept values alone. Each index of v must mean the same setting in both methods.
struct kept_text {
  kept_colour kc;
  float v[5];
  void keep() {
    kc.keep();
    v[0] = get_font(), v[1] = get_pch(), v[2] = get_adj(), v[3] = get_srt(), v[4] = get_cex();
  }
  void put_back() const {
    set_font(v[0]), set_pch(v[1]), set_adj(v[2]), set_srt(v[3]), set_cex(v[4]);
    kc.put_back();
  }
};

// Gives "" for an empty vector or a null string, never a null pointer, so callers can let null
// mean that the argument was not given.
const char *first_string(s_object *a, s_evaluator *ev) {
  s_object *s = coevec(a, S_MODE_CHARACTER, 1, 0, ev);
  return s->length > 0 && s->value.Char[0] ? s->value.Char[0] : "";
}

// Stays silent when err is negative or the text is empty, so main="" in a narrow margin gives no
// warning.
void warn_room(const char *what, const char *text) {
  if ((long)get_err() >= 0 && text && *text) S_warning("%s", what);
}

s_object *process_titles_axes(s_object *call, s_object *args, s_evaluator *ev, int mode) {
  const char *main = nullptr, *sub = nullptr, *xlab = nullptr, *ylab = nullptr;
  long axes = mode == 1, from_plot = 0;
  bool axes_given = false;
  for (long i = 0; i < args->length; i++) {
    s_object *a = arg_el(args, i);
    const char *t = tag_of(a);
    auto take = [&](const char *&slot, const char *key) {
      // An empty string still fills the slot, so a second main is caught even if the first was "".
      if (slot) S_error("%s argument given twice", key);
      slot = first_string(a, ev);
    };
    if (!std::strcmp(t, "main")) take(main, "main");
    else if (!std::strcmp(t, "sub")) take(sub, "sub");
    else if (!std::strcmp(t, "xlab")) take(xlab, "xlab");
    else if (!std::strcmp(t, "ylab")) take(ylab, "ylab");
    else if (!std::strcmp(t, "axes")) {
      if (axes_given) S_error("axes argument given twice");
      axes_given = true;
      // A zero-length value keeps the default that mode chose.
      axes = a->length > 0 ? logical_value(a, call, ev) : axes;
    } else if (!std::strcmp(t, "callingFromPlot")) {
      from_plot = (long)get_dvalue(a);
    }
  }
  kept_text kt;
  // Kept before the inline parameters are applied, so put_back() returns to the settings from
  // before the call.
  kt.keep();
  s_object *saved = S_process_par(call, args, ev, 1);
  float mar[4], oma[4], m1, m2, m3;
  get_mar(&mar[0], &mar[1], &mar[2], &mar[3]);
  get_oma(&oma[0], &oma[1], &oma[2], &oma[3]);
  get_mgp(&m1, &m2, &m3);
  float mex = get_mex();
  if (main) {
    float v = (get_cexmain() / 1.5f) / mex;
    float line = std::min((oma[2] + mar[2]) - 1.5f * v, 2 * v);
    if (line > 0) {
      element_style(G_COLMAIN, get_cexmain(), get_fontmain(), get_srtmain());
      grz_mtextz(3, main, line);
      kt.put_back();
    } else {
      warn_room("No room for main title", main);
    }
  }
  if (sub) {
    float v = get_cexsub() / mex;
    if (mar[0] - v >= v + m1) {
      element_style(G_COLSUB, get_cexsub(), get_fontsub(), get_srtsub());
      grz_mtextz(1, sub, v + m1);
      kt.put_back();
    } else {
      warn_room("No room for subtitle", sub);
    }
  }
  float vl = get_cexlab() / mex;
  if (xlab) {
    // Unlike the subtitle, the label may use the outer margin: with vl = 1 and m1 = 3, mar[0] +
    // oma[0] must reach 4.
    if (mar[0] - vl + oma[0] >= m1) {
      element_style(G_COLLAB, get_cexlab(), get_fontlab(), get_srtlab());
      grz_mtextz(1, xlab, m1);
      kt.put_back();
    } else {
      warn_room("No room for xlab", xlab);
    }
  }
  if (ylab) {
    if (mar[1] - vl + oma[1] >= m1) {
      element_style(G_COLLAB, get_cexlab(), get_fontlab(), get_srtlab());
      grz_mtextz(2, ylab, m1);
      kt.put_back();
    } else {
      warn_room("No room for ylab", ylab);
    }
  }
  kt.put_back();
  if (from_plot) set_lty(1), set_lwd(1);
  if (axes) {
    float v = get_cexaxis() / mex;
    for (int side = 1; side <= 2; side++) {
      float m = side == 1 ? mar[0] : mar[1];
      char t = side == 1 ? get_xaxt() : get_yaxt();
      long lg = side == 1 ? get_xlog() : get_ylog();
      // Tick labels at line m2 need v lines of the inner margin: with m2 = 1 and v = 1, a margin
      // below 2 skips this side only, and the other side is still tried.
      if (m2 > m - v) {
        if ((long)get_err() >= 0) S_warning(side == 1 ? "No room for X-axis" : "No room for Y-axis");
        continue;
      }
      // The log setting is tested before the axis type, so it overrides 's' and 't'. A type that
      // matches no branch draws no axis.
      if (lg || t == 'l') {
        element_style(G_COLAXIS, get_cexaxis(), get_fontaxis(), get_srtaxis());
        grz_laxisz(side, 1, 1);
      } else if (t == 's') {
        grz_saxisz(side, 1, 1);
      } else if (t == 't') {
        grz_taxisz(side, 1, 1);
      }
      kt.put_back();
    }
    if (!single_col()) {
      long r, g, b, a;
      get_rgba_group(G_COLFG, &r, &g, &b, &a);
      set_colrgba(r, g, b, a);
    }
    // Reached even when both sides were skipped for lack of room.
    if (bound.boxz) bound.boxz();
  }
  S_process_par(call, arg_el(saved, 0), ev, 0);
  kt.put_back();
  return S_void;
}

}  // namespace

// A zero-length vector of another mode still counts as given, so callers that need a value check
// the length as well.
int arg_not_null(s_object *x) { return x && x->mode != S_MODE_NULL; }

namespace {
const char *const title_names[] = {"main", "sub", "xlab", "ylab", "axes", "callingFromPlot", nullptr};
// Gives false when the head of the call is not a plain name, and the callers then skip their
// argument name check.
bool called_as(s_object *call, const char *name) {
  return call && call->length > 0 && call->value.tree[0] && call->value.tree[0]->mode == S_MODE_NAME &&
         !std::strcmp(call->value.tree[0]->value.name, name);
}
}  // namespace

GRZ_EXPORT s_object *S_title(s_object *call, s_object *args, s_evaluator *ev) {
  gr::colour_warnings_once once;
  /* the plot functions that draw their titles here (barplot, pie...) pass
     their whole argument list: only title's own call is checked */
  if (called_as(call, "title")) check_arg_names(args, title_names, nullptr);
  // With mode 2 the axes are drawn only if the axes argument asks for them.
  return process_titles_axes(call, args, ev, 2);
}
GRZ_EXPORT s_object *S_axes(s_object *call, s_object *args, s_evaluator *ev) {
  gr::colour_warnings_once once;
  if (called_as(call, "axes")) check_arg_names(args, title_names, nullptr);
  return process_titles_axes(call, args, ev, 1);
}

GRZ_EXPORT s_object *S_axis(s_object *call, s_object *args0, s_evaluator *ev) {
  gr::colour_warnings_once once;
  s_object *args = copy_data(args0, nullptr, ev);
  check_arglist(args, ev, "axis");
  static const char *const keys_[] = {"side", "at", "labels", "ticks", "distn", "line", "pos", "outer", nullptr};
  check_arg_names(args, nullptr, keys_);
  s_object *saved = S_process_par(call, args, ev, 1);
  long side = 0;
  bool has_side = false, ticks = true, outer = false;
  s_object *at = nullptr, *labels = nullptr, *distn = nullptr, *line = nullptr, *pos = nullptr;
  static const char *const keys[] = {"side", "at", "labels", "ticks", "distn", "line", "pos", "outer"};
  for (long i = 0; i < args->length; i++) {
    s_object *a = arg_el(args, i);
    const char *t = tag_of(a);
    int k = -1;
    // The first key that matches wins, so the order of keys must agree with the case numbers
    // below.
    for (int j = 0; j < 8 && k < 0; j++)
      if (check_argkey(t, keys[j])) k = j;
    switch (k) {
      case 0:
        side = (long)get_dvalue(a);
        has_side = true;
        break;
      case 1:
        // The positions are sorted and rescaled in place further down, so they need a vector of
        // their own.
        if (arg_not_null(a)) at = copy_data(coevec(a, S_MODE_SINGLE, 1, 0, ev), nullptr, ev);
        break;
      case 2:
        if (arg_not_null(a)) labels = copy_data(a, nullptr, ev);
        break;
      case 3: ticks = logical_value(a, call, ev); break;
      case 4:
        if (arg_not_null(a) && a->length > 0) distn = coevec(a, S_MODE_CHARACTER, 1, 0, ev);
        break;
      case 5:
        if (arg_not_null(a)) line = coevec(a, S_MODE_SINGLE, 1, 0, ev);
        break;
      case 6:
        if (arg_not_null(a)) pos = coevec(a, S_MODE_SINGLE, 1, 0, ev);
        break;
      case 7: outer = logical_value(a, call, ev); break;
      default: break;
    }
  }
  if (!has_side) S_error("internal error: side not specified");
  if (side < 1 || side > 4) S_error("side should be between 1 and 4");
  if (outer) set_omo(1);
  bool xa = side % 2 != 0;
  bool this_log = xa ? (get_xaxt() == 'l' || get_xlog()) : (get_yaxt() == 'l' || get_ylog());
  // The other axis matters only for pos, which is a coordinate along it.
  bool other_log = xa ? (get_yaxt() == 'l' || get_ylog()) : (get_xaxt() == 'l' || get_xlog());
  char this_type = xa ? get_xaxt() : get_yaxt();
  float m1, m2, m3;
  get_mgp(&m1, &m2, &m3);
  float ln = line && line->length > 0 ? line->value.Float[0] : m3;
  if (pos && pos->length > 0) {
    float p = pos->value.Float[0];
    // On a logarithmic axis, coordinates are in log10 units, so pos = 100 becomes 2.
    if (other_log) p = std::log10(p);
    long s = -side;
    // Side and line go in by address and are read back afterwards, so pos overrides line. The log
    // flags and axis type were already taken from the requested side.
    grz_zutomz(&s, &ln, p);
    side = s;
  }
  bool normal = false;
  if (distn) {
    const char *d = distn->value.Char[0] ? distn->value.Char[0] : "";
    if (!check_argkey(d, "normal")) S_error("specified 'distn' must be 'normal'.");
    normal = true;
    if (!at) {
      static const float probs[16] = {0.0001f, 0.001f, 0.005f, 0.01f, 0.02f, 0.05f, 0.1f, 0.25f,
                                      0.5f,    0.75f,  0.9f,   0.95f, 0.99f, 0.995f, 0.999f, 0.9999f};
      // The default probabilities are copied into a fresh vector because the quantile step
      // overwrites at.
      at = alcvec(S_MODE_SINGLE, 16, ev);
      std::copy(probs, probs + 16, at->value.Float);
    }
  }
  long lx, ly, llen;
  get_lab(&lx, &ly, &llen);
  if (!at) {
    // Moves the axis to line ln and keeps the labels at their usual distance from it: mgp (3, 1,
    // 0) with line = 2 becomes (3, 3, 2). It is set back straight after drawing.
    set_mgp(m1, m2 - m3 + ln, ln);
    bool lab = true;
    if (labels) lab = logical_value(labels, call, ev);
    if (this_type == 's' && !this_log) grz_saxisz(side, ticks, lab);
    else if (this_type == 't') grz_taxisz(side, ticks, lab);
    else if (this_type == 'l' || this_log) grz_laxisz(side, ticks, lab);
    set_mgp(m1, m2, m3);
  } else {
    long n = at->length;
    bool logical_labels = !labels || labels->mode == S_MODE_LOGICAL;
    if (logical_labels) {
      // No label is tied to a particular position here, so the positions can be sorted alone.
      S_sort_float(at->value.Float, n);
    } else {
      // Must come before the reordering, which indexes labels with positions from at.
      if (labels->length != n) S_error("Number of labels must match number of positions");
      std::vector<long> order(n);
      std::iota(order.begin(), order.end(), 0L);
      // Sorts indices so labels can follow their positions: at 3, 1, 2 gives order 1, 2, 0, and
      // labels c, a, b become a, b, c. Equal positions keep their given order.
      std::stable_sort(order.begin(), order.end(),
                       [&](long a, long b) { return at->value.Float[a] < at->value.Float[b]; });
      long m = labels->mode;
      if (m != S_MODE_INTEGER && m != S_MODE_CHARACTER && m != S_MODE_SINGLE && m != S_MODE_NUMERIC)
        S_error("labels has unsupported class (%s), please convert it to character data", token_name(m, ev));
      if (m == S_MODE_NUMERIC) labels = copy_data(coevec(labels, S_MODE_SINGLE, 1, 0, ev), nullptr, ev), m = 3;
      std::vector<float> a2(n);
      for (long k = 0; k < n; k++) a2[k] = at->value.Float[order[k]];
      if (m == S_MODE_CHARACTER) {
        std::vector<char *> s(n);
        for (long k = 0; k < n; k++) s[k] = labels->value.Char[order[k]];
        std::copy(s.begin(), s.end(), labels->value.Char);
      } else if (m == S_MODE_INTEGER) {
        std::vector<s_int> s(n);
        for (long k = 0; k < n; k++) s[k] = labels->value.Long[order[k]];
        std::copy(s.begin(), s.end(), labels->value.Long);
      } else {
        std::vector<float> s(n);
        for (long k = 0; k < n; k++) s[k] = labels->value.Float[order[k]];
        std::copy(s.begin(), s.end(), labels->value.Float);
      }
      std::copy(a2.begin(), a2.end(), at->value.Float);
    }
    if (this_log || normal) {
      // labels absent or TRUE: the positions as given, not their logarithms
      // or quantiles (the scale the ticks are placed on)
      bool label_all = !labels || (labels->mode == S_MODE_LOGICAL && labels->length > 0 && labels->value.Long[0]);
      // Must precede the loop below, which overwrites at: positions 10 and 100 on a log axis are
      // placed at 1 and 2 but labelled 10 and 100. The labels are then numeric and take the last
      // branch.
      if (label_all) labels = copy_data(at, nullptr, ev);
      // If the axis is logarithmic and distn is also given, the logarithm is used. A probability
      // of 0.5 otherwise maps to quantile 0.
      for (long k = 0; k < n; k++)
        at->value.Float[k] = this_log ? std::log10(at->value.Float[k]) : (float)S_qnorm(at->value.Float[k]);
    }
    float labline = m2 - m3 + ln;
    std::vector<char *> empty(n, nullptr);
    if (!labels || labels->mode == S_MODE_LOGICAL) {
      bool lab = !labels || (labels->length > 0 && labels->value.Long[0]);
      // The code passed on is 11 when positions label themselves, 12 for numeric labels and 13 for
      // text; a negative sign means no ticks, and 0 means ticks without labels. With neither,
      // nothing is drawn.
      long code = lab ? 11 : 0;
      if (!ticks) code = -code;
      if (lab || ticks)
        grz_vaxisz(side, at->value.Float, at->value.Float, empty.data(), n, llen, labline, ln, ticks || lab ? code : 0);
    } else if (labels->mode == S_MODE_CHARACTER) {
      if (labels->length != n) S_error("Number of labels does not match number of positions");
      grz_vaxisz(side, at->value.Float, at->value.Float, labels->value.Char, n, llen, labline, ln, ticks ? 13 : -13);
    } else {
      s_object *v = coevec(labels, S_MODE_SINGLE, 1, 0, ev);
      if (v->length != n) S_error("Number of labels does not match number of positions");
      grz_vaxisz(side, at->value.Float, v->value.Float, empty.data(), n, llen, labline, ln, ticks ? 12 : -12);
    }
  }
  if (outer) set_omo(0);
  S_process_par(call, arg_el(saved, 0), ev, 0);
  return S_void;
}
